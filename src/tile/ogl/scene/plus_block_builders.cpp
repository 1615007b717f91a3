#include "tile/ogl/scene/plus_block_builders.h"

#include <algorithm>
#include <cmath>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/line_builder.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/line_records.h"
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
  if (cls == kClassRoad && (!part2.has(kStartWidth, 8) || part2.i32(kStartWidth) <= 0 || part2.i32(kEndWidth) <= 0 ||
                            code == kExcludedRoadCode))
    return 0;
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
      // Lane markings follow the road once the line builder leaves its lane store.
      const TmqGlSceneOps* ops = r->glScene.ops;
      return ops != nullptr && ops->lineFeature != nullptr ? ops->lineFeature(visit, r, cursor) : 0;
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
  l->lowestLevel = std::min<int8_t>(std::min<int8_t>(l->lowestLevel, 0), level);
  l->highestLevel = std::max<int8_t>(std::max<int8_t>(l->highestLevel, 0), level);

  double x = 0, y = 0;
  tmq_tile_DegToWebMercator(rd_i32(part1.data + kGlPlusPointX) / kTmqUnitsPerDegree,
                            rd_i32(part1.data + kGlPlusPointY) / kTmqUnitsPerDegree, &x, &y);
  const float px = static_cast<float>(x - l->originX), py = static_cast<float>(y - l->originY);
  const float z = tmq_gl_LevelHeight(r, tmq_gl_PlusPointLevel(part1.data));
  double heading = 0;
  if (cursor->group.word == kClassPointObject) {
    const ByteSpan part2 = Part2(cursor, rec.i16(kPart2Count));
    heading = part2.i16(kHeading) * kPi / 180.0;
  }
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
  const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
  for (int i = 0; i < 6; ++i) b.fillList[i] = quad[i];
  b.fillCount += 6;
  l->vertexCount += 4;
  *ctx->bytesUsed += kGlPointQuadBytes;
  return 0;
}
