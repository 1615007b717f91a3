/*
 * Builds the scene geometry of plus-block features. tmq_gl_BuildPlusFeature checks the record,
 * forms a style key from its class and code, stores the style row in the build context and then
 * hands the feature to the area, line or point builder, so the row must be set before a builder
 * runs. Once a road is built, its markings are made from the lane data left in the window scratch:
 * each marking is placed as a fraction of the road's width and sent through the same line callback
 * as a temporary record.
 */
#include "tile/ogl/scene/plus_block_builders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/line_builder.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/line_records.h"
#include "tile/ogl/scene/plus_roads.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/ogl/geometry/wide_segments.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kFixedOne = 65536;

// Plus-block record header.
constexpr int kPointCount = 0;  // signed 16-bit
constexpr int kPart2Count = 2;  // signed 16-bit
constexpr int kRecordCode = 12;
constexpr int kHeaderBytes = 24;
// Part 2 of a road and of point objects.
constexpr int kStartWidth = 0;
constexpr int kEndWidth = 4;
constexpr int kHeading = 16;     // class 6: degrees, signed 16-bit
constexpr int kSubClass16 = 18;  // class 6
constexpr int kSubClass32 = 16;  // class 11

constexpr int32_t kClassRoad = 1;
constexpr int32_t kClassMark = 2;
constexpr int32_t kClassRaised = 3;
constexpr int32_t kClassPointObject = 6;
constexpr int32_t kClassSign = 11;
constexpr uint32_t kRoadKey = 0x50000;
constexpr uint32_t kClassKeyBase = 0x40000;
constexpr int kKeyShift = 7;
constexpr uint32_t kExcludedRoadCode = 11010401;

constexpr float kHalfSize = 1.5f;
constexpr int32_t kMaxQuadPoints = 2002;

// Part 2 of the current record as far as its block reaches, or an empty span.
ByteSpan Part2(const TmqDalCell* cursor, int16_t count) {
  if (count <= 0) return ByteSpan();
  const uint8_t* p = tmq_dal_get_plus_block_part2(cursor);
  return p != nullptr ? tmq_tile_CellBlockOf(cursor, p) : ByteSpan();
}

const TmqTileView* BuildView(const TmqTileRenderer* r, const TmqTileFeatureQuery* visit) {
  return visit->windowIndex >= 0 && visit->windowIndex < kMapWindowCount ? r->windows[visit->windowIndex].view
                                                                         : nullptr;
}

}  // namespace

// The class sits in the low bits and the code starts at bit 7: class 2 with code 5 gives 0x40000 |
// 2 | 0x280 = 0x40282. Roads share one key whatever their code, and classes 6 and 11 take the code
// from part 2 instead of the record header.
uint32_t tmq_gl_PlusStyleKey(int32_t cls, uint32_t code, const uint8_t* part2, int64_t bytes) {
  const uint32_t base = static_cast<uint32_t>(cls) | kClassKeyBase;
  const ByteSpan p = part2 != nullptr && bytes > 0 ? ByteSpan(part2, static_cast<size_t>(bytes)) : ByteSpan();
  switch (cls) {
    case kClassRoad:
      return kRoadKey;
    case kClassMark:
    case kClassRaised:
      return base | (code << kKeyShift);
    case kClassPointObject:
      return base | (static_cast<uint32_t>(p.u16(kSubClass16)) << kKeyShift);
    case kClassSign:
      return base | (p.u32(kSubClass32) << kKeyShift);
    default:
      return base;
  }
}

int tmq_gl_BuildPlusFeature(TmqTileFeatureQuery* visit, TmqTileRenderer* r, TmqDalCell* cursor) {
  if (visit == nullptr || r == nullptr || cursor == nullptr || visit->userData == nullptr) return TMQ_GL_LINE_BAD;
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, kHeaderBytes) || rec.i16(kPointCount) <= 0) return 0;
  const ByteSpan part2 = Part2(cursor, rec.i16(kPart2Count));
  const int32_t cls = cursor->group.word;
  const uint32_t code = rec.u32(kRecordCode);
  // A road without two positive widths is passed over with 0, not reported as an error, and gets
  // neither a surface nor markings.
  if (cls == kClassRoad && (!part2.has(kStartWidth, 8) || part2.i32(kStartWidth) <= 0 || part2.i32(kEndWidth) <= 0 ||
                            code == kExcludedRoadCode))
    return 0;
  // The four bytes from offset 16 cover what both classes read: the 32-bit sub-class of class 11,
  // or the 16-bit heading and the 16-bit sub-class at 18 of class 6.
  if ((cls == kClassPointObject || cls == kClassSign) && !part2.has(kSubClass32, 4)) return 0;
  const uint32_t key = tmq_gl_PlusStyleKey(cls, code, part2.data, static_cast<int64_t>(part2.size));
  auto* ctx = static_cast<TmqGlBuildContext*>(visit->userData);
  const TmqStyleTables* t = r->style;
  if (t == nullptr || ctx->styleIndex == nullptr) return TMQ_GL_PLUS_NO_STYLE;
  switch (cursor->group.type) {
    case kGlPlusArea: {
      const int32_t row = tmq_gl_ClassStyleRow(t, key);
      if (row < 0) return TMQ_GL_PLUS_NO_STYLE;
      *ctx->styleIndex = row;
      return tmq_gl_BuildAreaFeature(visit, r, cursor);
    }
    case kGlPlusRoad: {
      const TmqTileView* v = BuildView(r, visit);
      const TmqDrawRule* rule = tmq_tile_FindFeatureRule(t, v != nullptr ? v->ruleRow16 : 0, key,
                                                         v != nullptr ? v->scaleStep : 0, kStyleKindLine);
      if (rule == nullptr || rule->classValue != key) return TMQ_GL_PLUS_NO_STYLE;
      *ctx->styleIndex = static_cast<int32_t>(rule - t->rules);
      const TmqGlSceneOps* ops = r->glScene.ops;
      const int built = ops != nullptr && ops->lineFeature != nullptr ? ops->lineFeature(visit, r, cursor) : 0;
      // The markings follow the road the line builder left its lane data of.
      const int32_t lanes = tmq_gl_PlusLaneEntries(part2), markings = tmq_gl_PlusMarkingEntries(part2);
      if (built != 0 || lanes == 0 || markings == 0) return built;
      // The marking entries follow the lane entries in part 2, so the lane count gives their
      // offset.
      return tmq_gl_BuildLaneMarkings(visit, r, cursor, rec, part2, kGlPlusEntries + lanes * kGlPlusEntryBytes);
    }
    case kGlPlusPoint: {
      const TmqClassRecord* entry = tmq_tile_FindClassEntry(t, key);
      if (entry == nullptr || entry->classValue != key) return TMQ_GL_PLUS_NO_STYLE;
      *ctx->styleIndex = static_cast<int32_t>(entry - t->classes);
      return tmq_gl_BuildPointQuad(visit, r, cursor);
    }
    default:
      return TMQ_GL_PLUS_NO_STYLE;
  }
}

int tmq_gl_BuildPointQuad(TmqTileFeatureQuery* visit, TmqTileRenderer* r, TmqDalCell* cursor) {
  if (visit == nullptr || r == nullptr || cursor == nullptr || visit->userData == nullptr) return TMQ_GL_LINE_BAD;
  if (cursor->group.type != kGlPlusPoint) return 0;
  auto* ctx = static_cast<TmqGlBuildContext*>(visit->userData);
  TmqGlLayer* l = ctx->layer;
  if (l == nullptr || l->batches == nullptr || ctx->bytesUsed == nullptr || r->style == nullptr) return TMQ_GL_LINE_BAD;
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, kHeaderBytes)) return TMQ_GL_LINE_BAD;
  const int32_t count = rec.i16(kPointCount);
  if (count <= 0) return TMQ_GL_LINE_BAD;
  if (count > kMaxQuadPoints) return TMQ_GL_LINE_TOO_MANY;
  const uint8_t* p1 = tmq_dal_get_plus_block_part1(cursor);
  const ByteSpan part1 = p1 != nullptr ? tmq_tile_CellBlockOf(cursor, p1) : ByteSpan();
  if (!part1.has(0, kGlPlusPointBytes)) return TMQ_GL_LINE_BAD;
  // The first comparison keeps the subtraction from going below zero. The room is tested before a
  // batch is added or a vertex written, so a full layer is left as it was.
  if (*ctx->bytesUsed > l->poolSize || l->poolSize - *ctx->bytesUsed < kGlPointQuadBytes) return TMQ_GL_LAYER_FULL;
  const int32_t row = ctx->styleIndex != nullptr ? *ctx->styleIndex : -1;
  if (row < 0 || row >= r->style->classCount) return TMQ_GL_LINE_BAD;
  const TmqClassRecord* entry = &r->style->classes[row];

  // The level the feature built before this one left in the walk.
  const int8_t level = static_cast<int8_t>(visit->scratch);
  int batch = tmq_gl_FindLayerBatch(l, entry, level, kGlBatchPointQuad, 0);
  if (batch < 0)
    batch = tmq_gl_AddLayerBatch(l, entry, static_cast<uint32_t>(cursor->group.word), level, kGlBatchPointQuad, 0);
  if (batch < 0) return batch;
  // The range is kept to include level 0: when both bounds are 0, level 20 makes it 0 to 20 and
  // level -10 makes it -10 to 0.
  l->lowestLevel = std::min<int8_t>(std::min<int8_t>(l->lowestLevel, 0), level);
  l->highestLevel = std::max<int8_t>(std::max<int8_t>(l->highestLevel, 0), level);

  double x = 0, y = 0;
  tmq_tile_DegToWebMercator(rd_i32(part1.data + kGlPlusPointX) / kTmqUnitsPerDegree,
                            rd_i32(part1.data + kGlPlusPointY) / kTmqUnitsPerDegree, &x, &y);
  // The origin is subtracted in double and the difference narrowed afterwards: a float near
  // 12,000,000 metres moves in steps of 1 metre.
  const float px = static_cast<float>(x - l->originX), py = static_cast<float>(y - l->originY);
  const float z = tmq_gl_LevelHeight(r, tmq_gl_PlusPointLevel(part1.data));
  double heading = 0;
  if (cursor->group.word == kClassPointObject) {
    const ByteSpan part2 = Part2(cursor, rec.i16(kPart2Count));
    heading = part2.i16(kHeading) * kPi / 180.0;
  }
  // The a vector points along the heading and b a quarter turn from it, each 1.5 long, so the
  // corners form a square with sides of 3. At heading 0 the first corner is (px - 1.5, py + 1.5)
  // and the others follow counter-clockwise.
  const float ax = kHalfSize * static_cast<float>(std::cos(heading)),
              ay = kHalfSize * static_cast<float>(std::sin(heading));
  const float bx = kHalfSize * static_cast<float>(std::cos(heading + kPi / 2)),
              by = kHalfSize * static_cast<float>(std::sin(heading + kPi / 2));
  const uint32_t v = static_cast<uint32_t>(l->vertexCount);
  TmqGlVertex* out = l->vertices + v;
  out[0] = {px - ax + bx, py - ay + by, z, 0, kFixedOne};
  out[1] = {px - ax - bx, py - ay - by, z, kFixedOne, kFixedOne};
  out[2] = {px + ax - bx, py + ay - by, z, kFixedOne, 0};
  out[3] = {px + ax + bx, py + ay + by, z, 0, 0};
  tmq_gl_ReserveBatchIndices(l, batch, 6, 0);
  TmqGlLayerBatch& b = l->batches[batch];
  // Two triangles share the diagonal from the first to the third corner. The indices count from
  // the start of the layer's vertices, hence the v in each, read before the vertex count grows.
  const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
  for (int i = 0; i < 6; ++i) b.fillList[i] = quad[i];
  b.fillCount += 6;
  l->vertexCount += 4;
  *ctx->bytesUsed += kGlPointQuadBytes;
  return 0;
}

namespace {

constexpr uint32_t kMarkingKeyBase = 0x60000;
constexpr uint32_t kFormMask = 0x7;
constexpr int kPositionShift = 12;
constexpr uint32_t kPositionMask = 0xFFFFF;
constexpr int kHighStyleShift = 20;
constexpr uint32_t kHighStyleMask = 0x3F;
constexpr float kMarkingWidth = 2 * kGlMarkingHalfWidth;
constexpr int32_t kMarkingClass = 19;

float Distance3(const TmqGlFloatPoint& a, const TmqGlFloatPoint& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
               dz = static_cast<double>(a.z) - b.z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The road's lane data as the marking builder reads it from the lane store.
struct LaneData {
  int32_t count = 0;
  float directions[2] = {};
  int8_t levels[2] = {};
  const TmqGlFloatPoint* centre = nullptr;
  const float* extents = nullptr;  // the two end extents, then the width at each point
};

// Copies the road's centre points behind the store's header and its end
// extents and widths over the start: false when the data does not fit.
bool TakeLaneData(TmqGlWindowScratch* s, LaneData* d) {
  // The header is copied out first, because the extents and widths written below overwrite the
  // start of the store.
  TmqGlLaneStoreHeader h;
  std::memcpy(&h, s->outlineStore, sizeof h);
  const int64_t room = s->outlineStoreSize / static_cast<int64_t>(sizeof(float)) - kGlLaneStorePointsWord;
  if (h.count < 2 || h.count > kGlAreaMaxPoints || 3 * static_cast<int64_t>(h.count) > room) return false;
  d->count = h.count;
  d->directions[0] = h.startDirection, d->directions[1] = h.endDirection;
  d->levels[0] = static_cast<int8_t>(h.startLevel), d->levels[1] = static_cast<int8_t>(h.endLevel);
  auto* words = reinterpret_cast<float*>(s->outlineStore);
  std::memcpy(words + kGlLaneStorePointsWord, s->points, sizeof(TmqGlFloatPoint) * static_cast<size_t>(h.count));
  std::memcpy(words, s->lengths, sizeof(float) * static_cast<size_t>(h.count + 2));
  d->centre = reinterpret_cast<const TmqGlFloatPoint*>(words + kGlLaneStorePointsWord);
  d->extents = words;
  return true;
}

}  // namespace

// Bits 0 to 8 of w0 go to bits 1 to 9 of the key, bit 9 of w0 to bit 0, and bits 20 to 25 of w1 to
// bits 10 to 15. With w0 = 0x203 and w1 = 0x100000 the key is 0x60000 | 0x400 | 6 | 1 = 0x60407.
uint32_t tmq_gl_LaneMarkingKey(uint32_t w0, uint32_t w1) {
  return kMarkingKeyBase | ((w1 >> kHighStyleShift) & kHighStyleMask) << 10 | (w0 & 0x1FFu) << 1 | ((w0 >> 9) & 1u);
}

// Answers where the marking's centre lies across the road, as a share of the width from one edge.
// The position is scaled to the extent less one marking width, so position 0 puts the centre half
// a marking width inside the edge. With e[0] = 10 and sp half of startWidth, the offset is 5 less
// the half width, and adding the half width back gives 5 / 10 = 0.5.
float tmq_gl_LaneMarkingFraction(int32_t j, int32_t n, int32_t sp, int32_t ep, int32_t startWidth, int32_t endWidth,
                                 const float e[2], const float* w, float t) {
  const float o = static_cast<float>(sp) / static_cast<float>(startWidth) * (e[0] - kMarkingWidth);
  const float q = static_cast<float>(ep) / static_cast<float>(endWidth) * (e[1] - kMarkingWidth);
  if (j == 0) return (o + kGlMarkingHalfWidth) / e[0];
  if (j == n - 1) return (q + kGlMarkingHalfWidth) / e[1];
  // Between the ends the offsets are first scaled from the end extents to the widths at the first
  // and last point, then interpolated by t, the share of the road's length. With extents of 10,
  // widths of 5 and both positions halfway, c is 2.5 and d is 0, which gives 0.5 again.
  const float v = w[0] / e[0] * o;
  const float d = q / e[1] * w[n - 1] - v;
  const float c = w[0] / e[0] * kGlMarkingHalfWidth + v;
  // A point of zero width gets 0, which avoids the division and puts the marking on the edge.
  return w[j] > 0 ? (t * d + c) / w[j] : 0.0f;
}

int tmq_gl_BuildLaneMarkings(TmqTileFeatureQuery* visit, TmqTileRenderer* r, TmqDalCell* cursor, ByteSpan,
                             ByteSpan part2, int32_t firstMarking) {
  if (visit == nullptr || r == nullptr || cursor == nullptr || visit->userData == nullptr || r->style == nullptr)
    return TMQ_GL_LAYER_FULL;
  auto* ctx = static_cast<TmqGlBuildContext*>(visit->userData);
  TmqGlWindowScratch* s = ctx->scratch;
  if (s == nullptr || s->outlineStore == nullptr || s->outlineStoreSize < kGlLaneStoreBytes) return TMQ_GL_LAYER_FULL;
  LaneData road;
  if (!TakeLaneData(s, &road)) return 0;
  const int32_t n = road.count;
  const float* widths = road.extents + 2;
  const int32_t startWidth = part2.i32(kGlPlusStartWidth), endWidth = part2.i32(kGlPlusEndWidth);
  if (startWidth <= 0 || endWidth <= 0) return 0;

  // The share of the road's length up to each point (the scratch's lengths
  // were copied into the store and are free again).
  float* share = s->lengths;
  double total = 0;
  share[0] = 0;
  for (int32_t j = 1; j < n; ++j) {
    total += Distance3(road.centre[j - 1], road.centre[j]);
    share[j] = static_cast<float>(total);
  }
  // Segments of 3 and 1 metres give shares of 0, 0.75 and 1. A road whose points all coincide has
  // no length and gets 0 everywhere instead of a division by zero.
  for (int32_t j = 0; j < n; ++j) share[j] = total > 0 ? static_cast<float>(share[j] / total) : 0.0f;

  const TmqGlSceneOps* ops = r->glScene.ops;
  if (ops == nullptr || ops->lineFeature == nullptr) return 0;
  const TmqTileView* view = BuildView(r, visit);
  TmqGlWidePolyline line;
  line.points = road.centre;
  line.count = n;
  line.widths = widths;
  line.width = widths[0];
  line.endNormals = road.directions;

  const int32_t markings = tmq_gl_PlusMarkingEntries(part2);
  // These three fields are borrowed for each marking piece and must be put back, since the cursor
  // still stands on the road's record.
  const uint8_t* record = cursor->group.record;
  const int16_t kind = cursor->group.type;
  const int32_t cls = cursor->group.word;
  int answer = 0;
  for (int32_t m = 0; m < markings && answer == 0; ++m) {
    const int64_t at = firstMarking + static_cast<int64_t>(m) * kGlPlusEntryBytes;
    // An entry that runs past part 2 ends the loop, since later entries lie farther on.
    if (!part2.has(at, kGlPlusEntryBytes)) break;
    const uint32_t w0 = part2.u32(at + kGlPlusEntryFirstWord), w1 = part2.u32(at + kGlPlusEntrySecondWord);
    if ((w0 & kFormMask) == 0) continue;
    const uint32_t key = tmq_gl_LaneMarkingKey(w0, w1);
    const TmqDrawRule* rule = tmq_tile_FindFeatureRule(r->style, view != nullptr ? view->ruleRow16 : 0, key,
                                                       view != nullptr ? view->scaleStep : 0, kStyleKindLine);
    // An entry is passed over when no rule has its exact key or the rule has no line style.
    // Otherwise the rule's row replaces the road's in the build context and is not put back.
    if (rule == nullptr || rule->classValue != key || rule->lineStyle < 0) continue;
    *ctx->styleIndex = static_cast<int32_t>(rule - r->style->rules);
    // With w0 = 0x00800003 the form is 3 and sp is 0x800 = 2048, which against a start width of
    // 4096 lies halfway across.
    const int32_t sp = static_cast<int32_t>(w0 >> kPositionShift), ep = static_cast<int32_t>(w1 & kPositionMask);

    // One line a piece of the strip between breaks.
    TmqGlFloatPoint* out = s->cutRing;
    int32_t kept = 0;
    auto place = [&](int32_t j, const TmqGlFloatPoint& edge) {
      // At a bend the edge point is mitred, 1 / cos(half the bend) farther
      // out: a fraction of the mitre keeps the marking its distance from the
      // edges of both segments, so it is not scaled by that length again.
      const TmqGlFloatPoint& c = road.centre[j];
      const float f = tmq_gl_LaneMarkingFraction(j, n, sp, ep, startWidth, endWidth, road.extents, widths, share[j]);
      // The centre lies midway, so twice the step from edge to centre reaches the opposite side: f
      // = 0 is this edge, 0.5 the centre, 1 the other side. With edge.x = 0, c.x = 4 and f = 0.25
      // the x is 2.
      out[kept++] = {edge.x + 2 * (c.x - edge.x) * f, edge.y + 2 * (c.y - edge.y) * f, edge.z + 2 * (c.z - edge.z) * f};
    };
    // Sends the collected piece to the line builder through the borrowed cursor and empties the
    // buffer; a piece of fewer than two points is dropped. The record lives on the stack, so the
    // cursor must not keep its address after the call.
    auto emit = [&]() {
      if (kept >= 2) {
        const TmqGlLaneMarkingRecord mark{out,
                                          kept,
                                          road.levels[0],
                                          road.levels[1],
                                          {road.directions[0], road.directions[1]},
                                          {widths[0] / road.extents[0], widths[n - 1] / road.extents[1]}};
        cursor->group.type = kGlLineRecordLaneMarking;
        cursor->group.word = kMarkingClass;
        cursor->group.record = reinterpret_cast<const uint8_t*>(&mark);
        // Of the answers only a full layer counts: it ends the markings after the current one,
        // while another failure just loses this piece.
        if (ops->lineFeature(visit, r, cursor) == TMQ_GL_LAYER_FULL) answer = TMQ_GL_LAYER_FULL;
        cursor->group.type = kind;
        cursor->group.word = cls;
        cursor->group.record = record;
      }
      kept = 0;
    };
    TmqGlEdgeWalk walk;
    for (int32_t i = 1; i < n; ++i) {
      TmqGlFloatPoint edge[2];
      if (tmq_gl_WideLineEdges(&line, i, &walk, edge) != 0) {
        emit();
        continue;
      }
      // The segment's start is placed just for the first segment of a piece, since later ones
      // continue from the last point. With four points and a break at the second segment, points 0
      // and 1 form one piece and 2 and 3 the next.
      if (kept == 0) place(i - 1, edge[0]);
      place(i, edge[1]);
    }
    // Sends the last piece, which no break has ended.
    emit();
  }
  return answer;
}
