/*
 * Turns the area records of map cells into filled triangles, and for some classes vertical walls,
 * in a layer's vertex pool and index batches. A record is decoded and filtered by floor, given a
 * style, texture and level, then projected to Web Mercator relative to the layer origin. The
 * resulting closed outline is cut at its self-crossings into simple rings, and each usable ring is
 * triangulated and appended. The layer, its count of bytes used and the window scratch are shared
 * by these steps, so their order matters: the outline is stored before filling, which changes it
 * in place. The entry point puts the layer back when no vertex was added.
 */
#include "tile/ogl/scene/area_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/line_styles.h"
#include "tile/ogl/geometry/wide_segments.h"
#include "tile/ogl/scene/layer_batches.h"
#include "tile/ogl/scene/line_builder.h"
#include "tile/ogl/scene/line_params.h"
#include "tile/ogl/scene/line_records.h"
#include "tile/ogl/scene/triangulate.h"
#include "tile/ogl/scene/window_scratch.h"
#include "tile/renderer.h"
#include "tile/style/style_lookup.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

// Serves both as a distance and as a bound on cross products, whose size grows with the lengths
// involved.
constexpr double kTolerance = 1e-7;
constexpr int8_t kLowestLevel = -100;
constexpr int8_t kHighestLevel = 100;
// Texture coordinates are 16.16 fixed point: 1.5 is stored as 98304.
constexpr double kFixedOne = 65536.0;

// Area records.
constexpr int kCountWord = 0;  // bits 0-15 the count (kinds 1 and 14)
constexpr int kRefU = 4;
constexpr int kRefV = 6;
constexpr int kPlainPoints = 12;
constexpr int kFloorClass = 12;
constexpr int kFloorSwitch = 20;
constexpr int kFloorPoints = 24;
constexpr int kPlusCount = 0;  // signed 16-bit
constexpr int kPlusTypeWord = 12;
constexpr int kFloorShift = 16;
constexpr uint32_t kFloorMask = 0xF;
// The bit just above the four floor bits, 16 to 19, of the same word.
constexpr uint32_t kFloorOnlyBit = 1u << 20;
constexpr uint32_t kCountMask = 0xFFFF;
// Plus-block points.
constexpr int kPlusX = kGlPlusPointX;
constexpr int kPlusY = kGlPlusPointY;
constexpr int kPlusLevel = 8;

// Floor word of the renderer (the draw settings' layer flags) and its override.
constexpr uint32_t kFloorsOff = 1u << 8;
constexpr int kFloorLowShift = 11;
// Low and high floor are four bits each, at 11 to 14 and 15 to 18.
constexpr int kFloorHighShift = 15;
constexpr uint32_t kFloorOverride = 1u << 31;

// Class styles: two 9-bit sizes and a pattern id from bit 18 in the texture word.
constexpr uint32_t kSizeMask = 0x1FF;
constexpr int kSecondSizeShift = 9;
constexpr int kPatternShift = 18;

// Classes of plus-block areas.
constexpr int32_t kClassOverlay = 22;
constexpr int32_t kPlusClassRaised = 3;
constexpr int32_t kPlusClassPlatform = 10;
constexpr int32_t kPlusClassPaved = 9;
constexpr int32_t kPlusClassIsland = 12;
constexpr uint32_t kRaisedTypeWord = 6;
constexpr float kRaisedWall = 0.3f;
constexpr float kPlatformWall = 0.5f;
constexpr float kPavedTextureWidth = 3.2f;
constexpr float kPavedTextureHeight = 1.6f;

constexpr uint32_t kVertexBytes = sizeof(TmqGlVertex);
constexpr uint32_t kIndexBytes = sizeof(uint32_t);
// Bytes a ring may need per point. While triangulating, a point takes a vertex, three 16-bit
// indices and a 16-bit work entry; afterwards it takes a vertex and at most three 32-bit indices.
// Both fit in 40.
constexpr uint32_t kRingBytesPerPoint = 40;

// A power of two has a single bit set: 64 & 63 is 0, while 48 & 47 is 32. Zero is refused
// separately.
bool IsPow2(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Tests the cross product of two vectors from a common point. It also holds when they point the
// same way, or when one is zero, so spikes and repeated points pass too.
bool Collinear(double ax, double ay, double cx, double cy) { return std::fabs(cy * ax - cx * ay) < kTolerance; }

// Compares x and y only; points at different heights over one spot are near.
bool Near(const TmqGlFloatPoint& a, const TmqGlFloatPoint& b) {
  return std::fabs(static_cast<double>(a.x) - b.x) < kTolerance &&
         std::fabs(static_cast<double>(a.y) - b.y) < kTolerance;
}

// Twice the signed area of the ring (wrapping from the last point to the first).
double Shoelace(const TmqGlFloatPoint* p, int32_t n) {
  double sum = 0;
  // Positive for a counter-clockwise ring: a unit square gives 2. On a closed ring the wrapping
  // term is zero, so both closed and open rings can be passed.
  for (int32_t i = 0; i < n; ++i) {
    const TmqGlFloatPoint& a = p[i];
    const TmqGlFloatPoint& b = p[i + 1 < n ? i + 1 : 0];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  }
  return sum;
}

void TurnCounterClockwise(TmqGlFloatPoint* p, int32_t n) {
  if (Shoelace(p, n) < 0) tmq_gl_ReversePoints(p, n);
}

// Removes collinear points at the closing point of a closed ring.
int32_t TrimClosing(TmqGlFloatPoint* p, int32_t n) {
  // The append step can't see a straight run across the joint. Example: (1,0) (2,0) (2,2) (0,2)
  // (0,0) (1,0) starts in the middle of an edge; (0,0) becomes the new first and last point and n
  // drops from 6 to 5. The loop stops at 4, a triangle with its closing point.
  while (n > 4) {
    const double ax = static_cast<double>(p[1].x) - p[0].x, ay = static_cast<double>(p[1].y) - p[0].y;
    const double cx = static_cast<double>(p[n - 2].x) - p[n - 1].x, cy = static_cast<double>(p[n - 2].y) - p[n - 1].y;
    if (!Collinear(ax, ay, cx, cy)) break;
    p[0] = p[n - 2];
    --n;
    p[n - 1] = p[0];
  }
  return n;
}

int32_t Fixed(double v) { return static_cast<int32_t>(std::lround(v * kFixedOne)); }

// Vertical walls from the outline store's points: the top vertices first,
// then the bottom ones, two triangles per segment.
int AddWalls(TmqGlLayer* l, int batch, uint32_t* bytesUsed, const TmqGlFloatPoint* pts, int32_t c, float wall,
             float textureWidth, float textureHeight) {
  if (c < 2) return 0;
  // Six indices per segment and two vertices of five words per point, four bytes each: 5 points
  // need 4 * (24 + 50) = 296 bytes.
  const uint64_t need = 4ull * (6ull * static_cast<uint64_t>(c - 1) + 10ull * static_cast<uint64_t>(c));
  if (*bytesUsed + need > l->poolSize) return TMQ_GL_LAYER_FULL;
  const int32_t indices = 6 * (c - 1);
  tmq_gl_ReserveBatchIndices(l, batch, indices, 0);
  // Looked up after the reservation, since fillList is taken below as the start of the slots just
  // reserved.
  TmqGlLayerBatch& b = l->batches[batch];
  const bool textured = (b.kind & kGlBatchRepeatT) != 0 || (b.kind & kGlBatchRepeatS) != 0;
  const bool alongS = (b.kind & kGlBatchRepeatS) != 0;
  const uint32_t base = static_cast<uint32_t>(l->vertexCount);
  TmqGlVertex* top = l->vertices + base;
  // The points arrive with the wall height already in z, so taking it off again puts the bottom
  // row at the height of the area's level.
  TmqGlVertex* bottom = top + c;
  const int32_t bottomV = textured && textureHeight > 0 ? Fixed(wall / textureHeight) : 0;
  double along = 0;
  for (int32_t i = 0; i < c; ++i) {
    if (i > 0) {
      const double dx = static_cast<double>(pts[i].x) - pts[i - 1].x, dy = static_cast<double>(pts[i].y) - pts[i - 1].y,
                   dz = static_cast<double>(pts[i].z) - pts[i - 1].z;
      // The distance includes height, so the texture isn't stretched on sloping walls.
      along += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const int32_t u = alongS && textureWidth > 0 ? Fixed(along / textureWidth) : 0;
    top[i] = TmqGlVertex{pts[i].x, pts[i].y, pts[i].z, u, 0};
    bottom[i] = TmqGlVertex{pts[i].x, pts[i].y, pts[i].z - wall, u, bottomV};
  }
  uint32_t* out = b.fillList;
  // With base 100 and 5 points, the first segment has top 100 and 101 and bottom 105 and 106,
  // giving the triangles 100, 105, 106 and 100, 106, 101.
  for (int32_t i = 1; i < c; ++i) {
    const uint32_t t0 = base + static_cast<uint32_t>(i - 1), t1 = t0 + 1;
    const uint32_t b0 = t0 + static_cast<uint32_t>(c), b1 = b0 + 1;
    *out++ = t0, *out++ = b0, *out++ = b1;
    *out++ = t0, *out++ = b1, *out++ = t1;
  }
  b.fillCount += indices;
  l->vertexCount += 2 * c;
  *bytesUsed += static_cast<uint32_t>(need);
  return 0;
}

}  // namespace

// Decodes the header of one record and checks that its points lie within the given bytes.
// out->points borrows from rec, or from part1 for plus-block records, and is valid only as long as
// those bytes are. Empty or cut-off records give TMQ_GL_AREA_BAD, oversized ones
// TMQ_GL_LINE_TOO_MANY.
int32_t tmq_gl_ReadAreaRecord(int kind, ByteSpan rec, ByteSpan part1, TmqGlAreaRecord* out) {
  if (out == nullptr) return TMQ_GL_AREA_BAD;
  *out = TmqGlAreaRecord{};
  out->kind = kind;
  if (kind == kGlAreaRecordPlain || kind == kGlAreaRecordFloor) {
    const int points = kind == kGlAreaRecordPlain ? kPlainPoints : kFloorPoints;
    // The header is checked before the first read; the points need a second check once the count
    // is known.
    if (!rec.has(0, points)) return TMQ_GL_AREA_BAD;
    const uint32_t word = rec.u32(kCountWord);
    out->count = static_cast<int32_t>(word & kCountMask);
    if (out->count == 0) return TMQ_GL_AREA_BAD;
    if (out->count > kGlAreaMaxPoints) return TMQ_GL_LINE_TOO_MANY;
    if (!rec.has(points, static_cast<int64_t>(out->count) * kGlCellPointBytes)) return TMQ_GL_AREA_BAD;
    out->refU = rec.u16(kRefU);
    out->refV = rec.u16(kRefV);
    if (kind == kGlAreaRecordFloor) {
      // Example: the word 0x00130005 holds count 5, floor 3 and the floor-only bit.
      out->floor = static_cast<int32_t>((word >> kFloorShift) & kFloorMask);
      out->floorOnly = (word & kFloorOnlyBit) != 0;
      out->classCode = rec.i32(kFloorClass);
      out->floorSwitch = rec.i16(kFloorSwitch);
    }
    out->points = rec.data + points;
    return 0;
  }
  if (kind != kGlAreaRecordPlus) return TMQ_GL_AREA_BAD;
  if (!rec.has(0, kPlusTypeWord + 4)) return TMQ_GL_AREA_BAD;
  out->count = rec.i16(kPlusCount);
  // The count is signed here, so negative values are refused along with zero.
  if (out->count < 1) return TMQ_GL_AREA_BAD;
  if (out->count > kGlAreaMaxPoints) return TMQ_GL_LINE_TOO_MANY;
  if (!part1.has(0, static_cast<int64_t>(out->count) * kGlPlusPointBytes)) return TMQ_GL_AREA_BAD;
  out->refU = rec.u16(kRefU);
  out->refV = rec.u16(kRefV);
  out->typeWord = rec.u32(kPlusTypeWord);
  out->points = part1.data;
  return 0;
}

int8_t tmq_gl_PlusPointLevel(const uint8_t* point) {
  // Levels are stored in 32 bits; clamping keeps 300 at 127 instead of letting the cast wrap it to
  // 44.
  return static_cast<int8_t>(std::clamp<int32_t>(rd_i32(point + kPlusLevel), INT8_MIN, INT8_MAX));
}

bool tmq_gl_AreaTextureSize(const TmqFillStyle* s, double resolutionX, double resolutionY, float* width,
                            float* height) {
  *width = *height = 0;
  if (s == nullptr || s->flag == 0 || (s->value >> kPatternShift) == 0) return false;
  // Sizes are in pixels and are scaled to layer units: 64 by 32 at a resolution of 0.5 gives 32 by
  // 16. Sizes that aren't powers of two yield no texture, and both outputs stay 0.
  const uint32_t a = s->value & kSizeMask, b = (s->value >> kSecondSizeShift) & kSizeMask;
  if (!IsPow2(a) || !IsPow2(b)) return false;
  *width = static_cast<float>(a * resolutionX);
  *height = static_cast<float>(b * resolutionY);
  return true;
}

// Appends a point and returns the new count, which can be lower than before. The array needs room
// for one point more than n, as the point is written before it is judged.
int32_t tmq_gl_AppendOutlinePoint(TmqGlFloatPoint* p, int32_t n, const TmqGlFloatPoint& q) {
  p[n++] = q;
  if (n < 3) return n;
  const double ax = static_cast<double>(p[n - 1].x) - p[n - 2].x, ay = static_cast<double>(p[n - 1].y) - p[n - 2].y;
  const double cx = static_cast<double>(p[n - 3].x) - p[n - 2].x, cy = static_cast<double>(p[n - 3].y) - p[n - 2].y;
  if (!Collinear(ax, ay, cx, cy)) return n;
  // The new point equals the one before last, so the outline ran out and straight back. Both ends
  // of the spike go: A, B, A becomes A.
  if (std::fabs((ax * ax + ay * ay) - (cx * cx + cy * cy)) < kTolerance && cx * ax >= 0 && cy * ay >= 0) return n - 2;
  // The middle point of a straight run is replaced: (0,0), (1,0), (3,0) becomes (0,0), (3,0). A
  // repeated point is merged the same way.
  p[n - 2] = p[n - 1];
  return n - 1;
}

// Triangulates one simple, unclosed ring and appends it to the batch. Zero is returned for success
// and also for a ring that yields no triangles; TMQ_GL_LAYER_FULL comes before the layer is
// changed.
int tmq_gl_AddAreaRing(TmqGlLayer* l, const TmqGlFloatPoint* ring, int32_t count, int batch, int8_t lowerLevel,
                       uint32_t* bytesUsed, const float origin[2], float textureWidth, float textureHeight) {
  if (l == nullptr || ring == nullptr || bytesUsed == nullptr || batch < 0 || batch >= l->BatchCount()) return 0;
  if (count < 3) return 0;
  const uint64_t used = *bytesUsed;
  // used is compared with the pool size first, so the unsigned subtraction can't wrap.
  if (used > l->poolSize || l->poolSize - used < static_cast<uint64_t>(kRingBytesPerPoint) * count)
    return TMQ_GL_LAYER_FULL;
  // Triangle indices and the work list lie behind the room of the new vertices.
  TmqGlVertex* v = l->vertices + l->vertexCount;
  auto* triangles = reinterpret_cast<uint16_t*>(v + count);
  auto* work = reinterpret_cast<int16_t*>(triangles + 3 * count);
  const int32_t n = tmq_tile_TriangulatePolygon(ring, count, 0, triangles, 3 * count, work, count + 1);
  if (n <= 0) return 0;
  TmqGlLayerBatch& b = l->batches[batch];
  // Five words per vertex and one per index: 10 points with 24 indices cost 4 * (50 + 24) = 296
  // bytes.
  const uint64_t charge = static_cast<uint64_t>(kIndexBytes) * (5ull * count + static_cast<uint64_t>(n));
  const bool ground = l->Group() == kGlGroupPlus &&
                      (b.featureClass == kPlusClassRaised || b.featureClass == kPlusClassIsland) && b.level > 0 &&
                      (l->state & kGlLayerStencil) != 0;
  // Room for both copies is tested up front, so the ring is never added without its ground copy.
  if (ground && used + 2 * charge > l->poolSize) return TMQ_GL_LAYER_FULL;

  const bool generated = (b.kind & kGlBatchRepeatS) != 0;
  for (int32_t i = 0; i < count; ++i) {
    const TmqGlFloatPoint& p = ring[i];
    int32_t s = 0, t = 0;
    if (generated && textureWidth > 0 && textureHeight > 0) {
      // Measured from the texture origin: x 12, origin 4 and width 16 give 0.5, stored as 32768.
      s = Fixed((static_cast<double>(p.x) - origin[0]) / textureWidth);
      t = Fixed((static_cast<double>(p.y) - origin[1]) / textureHeight);
    }
    v[i] = TmqGlVertex{p.x, p.y, p.z, s, t};
  }
  const uint32_t base = static_cast<uint32_t>(l->vertexCount);
  tmq_gl_ReserveBatchIndices(l, batch, n, 0);
  // The batch is fetched again because the reservation may have changed its fill list.
  TmqGlLayerBatch& nb = l->batches[batch];
  for (int32_t i = 0; i < n; ++i) nb.fillList[i] = base + triangles[i];
  nb.fillCount += n;
  l->vertexCount += count;
  *bytesUsed = static_cast<uint32_t>(used + charge);
  if (!ground) return 0;

  // The ground copy: the same triangles over a copy of the vertices at z 0.
  const uint32_t copy = static_cast<uint32_t>(l->vertexCount);
  uint32_t* out = tmq_gl_OpenGroundGroup(l, tmq_gl_GroundLevelGroup(lowerLevel), n);
  // The ground vertices start exactly where the temporary triangles lie, so the indices must be
  // copied before the loop below overwrites them.
  for (int32_t i = 0; i < n; ++i) out[i] = copy + triangles[i];
  TmqGlVertex* g = l->vertices + copy;
  for (int32_t i = 0; i < count; ++i) g[i] = TmqGlVertex{ring[i].x, ring[i].y, 0.0f, 0, 0};
  l->vertexCount += count;
  *bytesUsed = static_cast<uint32_t>(used + 2 * charge);
  return 0;
}

// Takes a closed outline and changes p in place. cut needs room for n - 1 points, the longest loop
// that can be split off.
int tmq_gl_FillAreaOutline(const TmqGlAreaTarget* t, TmqGlFloatPoint* p, int32_t n, TmqGlFloatPoint* cut) {
  if (t == nullptr || p == nullptr || cut == nullptr || n < 4) return 0;
  TurnCounterClockwise(p, n);
  n = TrimClosing(p, n);
  if (n < 4) return 0;
  auto add = [&](TmqGlFloatPoint* ring, int32_t k) {
    TurnCounterClockwise(ring, k);
    return tmq_gl_AddAreaRing(t->layer, ring, k, t->batch, t->lowerLevel, t->bytesUsed, t->textureOrigin,
                              t->textureWidth, t->textureHeight);
  };
  // A cut takes at least two points out and puts at most one in, so n shrinks each time and the
  // repeated search ends.
  bool again = true;
  while (again) {
    again = false;
    // Example: the bow tie (0,0) (2,2) (2,0) (0,2) (0,0) has edges 0 and 2 crossing at (1,1). The
    // ring (1,1) (2,2) (2,0) is added, and (0,0) (1,1) (0,2) (0,0) goes on as the rest.
    for (int32_t e = 2; e <= n - 2 && !again; ++e) {
      const int32_t last = e == n - 2 ? 1 : 0;  // the closing edge meets the first edge at p(0)
      for (int32_t m = e - 2; m >= last; --m) {
        TmqGlFloatPoint x;
        const int rc = tmq_gl_IntersectSegmentsF(&p[e], &p[e + 1], &p[m], &p[m + 1], &x);
        // Overlapping edges have no single crossing to cut at. The filling stops here, and rings
        // added earlier stay.
        if (rc == kTmqSegmentsOverlap) return 0;
        if (rc == kTmqSegmentsApart) continue;
        // The loop from the crossing back to it becomes a ring of its own.
        int32_t k = 0;
        // A crossing that falls on a corner of the loop isn't added again, which would give the
        // ring a repeated point.
        if (!Near(x, p[m + 1]) && !Near(x, p[e])) cut[k++] = x;
        for (int32_t i = m + 1; i <= e; ++i) cut[k++] = p[i];
        if (k >= 3) {
          const int added = add(cut, k);
          if (added != 0) return added;
        }
        // The rest goes on through the crossing; points near the junction are cleaned.
        int32_t w = m + 1;
        auto put = [&](const TmqGlFloatPoint& q) {
          if (w < m + 3)
            w = tmq_gl_AppendOutlinePoint(p, w, q);
          else
            p[w++] = q;
        };
        if (!Near(x, p[m]) && !Near(x, p[e + 1])) put(x);
        // Reading and writing share the array. After the crossing, w is at most m + 2 while i
        // starts at m + 3 or later, so no unread point is overwritten.
        for (int32_t i = e + 1; i < n; ++i) put(p[i]);
        n = TrimClosing(p, w);
        if (n < 4) return 0;
        again = true;
        break;
      }
    }
  }
  // The closing point is left out, as rings are passed on unclosed. A loop that was cut off may
  // wind the other way, hence the turn inside add.
  return add(p, n - 1);
}

const TmqFillStyle* tmq_gl_ClassStyleOfRow(const TmqStyleTables* t, int32_t row) {
  if (t == nullptr || row < 0 || row >= t->classStyleCount) return nullptr;
  return tmq_tile_GetFillStyle(t, t->classStyles[row].fillStyle);
}

int32_t tmq_gl_ClassStyleRow(const TmqStyleTables* t, uint32_t featureClass) {
  if (t == nullptr) return -1;
  // The first matching row wins; -1, for no match, is accepted by tmq_gl_ClassStyleOfRow and gives
  // null.
  for (int32_t i = 0; i < t->classStyleCount; ++i)
    if (t->classStyles[i].classValue == featureClass) return i;
  return -1;
}

namespace {

int BuildArea(TmqTileFeatureQuery* visit, TmqTileRenderer* r, TmqDalCell* cursor, TmqGlBuildContext* ctx,
              TmqGlWindowScratch* scratch) {
  const int kind = cursor->group.type;
  TmqGlLayer* l = ctx->layer;

  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  ByteSpan part1;
  if (kind == kGlAreaRecordPlus) {
    // Without this part the span stays empty and the record is refused as bad.
    const uint8_t* p1 = tmq_dal_get_plus_block_part1(cursor);
    if (p1 != nullptr) {
      const ByteSpan block = tmq_tile_CellBlockOf(cursor, p1);
      // The span runs from the points to the end of their block, so the count check in
      // tmq_gl_ReadAreaRecord can't pass points beyond it.
      part1 = block.sub(p1 - block.data, static_cast<int64_t>(block.size) - (p1 - block.data));
    }
  }
  TmqGlAreaRecord a;
  const int32_t read = tmq_gl_ReadAreaRecord(kind, rec, part1, &a);
  if (read != 0) return read;
  const int32_t featureClass = cursor->group.word;

  // Every area lies at least partly at level 0.
  l->lowestLevel = std::min<int8_t>(l->lowestLevel, 0);
  l->highestLevel = std::max<int8_t>(l->highestLevel, 0);

  // Records with a floor switch of 0 or less skip the floor filter altogether.
  if (kind == kGlAreaRecordFloor && a.floorSwitch > 0) {
    const TmqMapDrawSettings& s = tmq_tile_DrawSettings(r);
    const uint32_t f = s.layerFlags;
    if ((f & kFloorsOff) != 0) return TMQ_GL_AREA_BAD;
    if ((s.modeFlags & kFloorOverride) == 0 && a.floorOnly) return TMQ_GL_AREA_BAD;
    // The range is half open: low 1 and high 4 let floors 1, 2 and 3 through. Hidden floors return
    // the same code as bad records.
    if (a.floor < static_cast<int32_t>((f >> kFloorLowShift) & kFloorMask)) return TMQ_GL_AREA_BAD;
    if (a.floor >= static_cast<int32_t>((f >> kFloorHighShift) & kFloorMask)) return TMQ_GL_AREA_BAD;
  }

  // The style and its texture.
  const TmqFillStyle* style = tmq_gl_ClassStyleOfRow(r->style, ctx->styleIndex != nullptr ? *ctx->styleIndex : -1);
  // Overlay areas look up a style by their own class code and keep the row's style if there is
  // none.
  if (kind == kGlAreaRecordFloor && featureClass == kClassOverlay) {
    const TmqFillStyle* own = tmq_tile_FindClassStyle(r->style, static_cast<uint32_t>(a.classCode));
    if (own != nullptr) style = own;
  }
  if (style == nullptr) return 0;
  float textureWidth = 0, textureHeight = 0;
  const bool textured = tmq_gl_AreaTextureSize(style, l->resolutionX, l->resolutionY, &textureWidth, &textureHeight);
  // Paved areas use a fixed texture size in place of the one derived from the pattern's pixels.
  if (textured && kind == kGlAreaRecordPlus && featureClass == kPlusClassPaved)
    textureWidth = kPavedTextureWidth, textureHeight = kPavedTextureHeight;
  float wall = 0;
  if (kind == kGlAreaRecordPlus && featureClass == kPlusClassRaised && a.typeWord == kRaisedTypeWord)
    wall = kRaisedWall;
  if (kind == kGlAreaRecordPlus && featureClass == kPlusClassPlatform) wall = kPlatformWall;

  // The texture origin: the reference point relative to the layer origin.
  int32_t mx = 0, my = 0;
  tmq_dal_decode_point(cursor, a.refU, a.refV, &mx, &my);
  double wx = 0, wy = 0;
  tmq_tile_DegToWebMercator(mx / kTmqUnitsPerDegree, my / kTmqUnitsPerDegree, &wx, &wy);
  // Ring points are relative to the layer origin too, so it cancels out in the texture coordinates
  // and the pattern stays tied to the reference point.
  scratch->textureOrigin[0] = static_cast<float>(wx - l->originX);
  scratch->textureOrigin[1] = static_cast<float>(wy - l->originY);

  // Levels: plus-block areas lie between their highest and lowest point.
  int8_t higher = 0, lower = 0;
  if (kind == kGlAreaRecordPlus) {
    // Starts from the first point instead of 0, so an area wholly above or below ground keeps its
    // true range.
    higher = lower = tmq_gl_PlusPointLevel(a.points);
    for (int32_t i = 1; i < a.count; ++i) {
      const int8_t level = tmq_gl_PlusPointLevel(a.points + static_cast<size_t>(i) * kGlPlusPointBytes);
      higher = std::max(higher, level);
      lower = std::min(lower, level);
    }
  }
  // Batches lie on the drawn levels, -100 to 100.
  const int8_t level = tmq_gl_RoundLevel(std::clamp<int8_t>(higher, kLowestLevel, kHighestLevel));
  const int8_t lowerLevel = tmq_gl_RoundLevel(std::clamp<int8_t>(lower, kLowestLevel, kHighestLevel));
  visit->scratch = static_cast<uint8_t>(level);
  // A batch above or below 0 must lie within the record's levels to be drawn.
  l->lowestLevel = std::min(l->lowestLevel, lowerLevel);
  l->highestLevel = std::max(l->highestLevel, level);

  const uint32_t batchKind = textured ? kGlTexturedAreaBatchKind : kGlAreaBatchKind;
  // Areas with the same style, level and kind share a batch; a new one is opened only if none is
  // found.
  int batch = tmq_gl_FindLayerBatch(l, style, level, batchKind, 0);
  if (batch < 0) batch = tmq_gl_AddLayerBatch(l, style, static_cast<uint32_t>(featureClass), level, batchKind, 0);
  if (batch < 0) return TMQ_GL_LAYER_FULL;

  // The points, cleaned while they are appended.
  TmqGlFloatPoint* pts = scratch->points;
  int32_t n = 0;
  const size_t stride = kind == kGlAreaRecordPlus ? kGlPlusPointBytes : kGlCellPointBytes;
  const uint8_t* prev = nullptr;
  auto point = [&](const uint8_t* q) {
    TmqGlFloatPoint f;
    if (kind == kGlAreaRecordPlus) {
      const double x = rd_i32(q + kPlusX), y = rd_i32(q + kPlusY);
      double ex = 0, ey = 0;
      tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &ex, &ey);
      // The wall height is added here, so the filled top lies at the upper edge of the walls.
      f = {static_cast<float>(ex - l->originX), static_cast<float>(ey - l->originY),
           tmq_gl_LevelHeight(r, tmq_gl_PlusPointLevel(q)) + wall};
    } else {
      int32_t x = 0, y = 0;
      tmq_dal_decode_point(cursor, rd_u16(q + kGlCellPointX), rd_u16(q + kGlCellPointY), &x, &y);
      double ex = 0, ey = 0;
      tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &ex, &ey);
      f = {static_cast<float>(ex - l->originX), static_cast<float>(ey - l->originY), 0.0f};
    }
    return f;
  };
  for (int32_t i = 0; i < a.count; ++i) {
    const uint8_t* q = a.points + static_cast<size_t>(i) * stride;
    // Stored points that repeat byte for byte are skipped before the projection; near repeats are
    // left to the append step.
    if (prev != nullptr && std::memcmp(prev, q, kind == kGlAreaRecordPlus ? kGlPlusPointBytes : kGlCellPointBytes) == 0)
      continue;
    prev = q;
    n = tmq_gl_AppendOutlinePoint(pts, n, point(q));
  }
  // Outlines stored without their closing point are closed here, so that the
  // last point stays part of the area.
  if (n >= 3 && !Near(pts[0], pts[n - 1])) n = tmq_gl_AppendOutlinePoint(pts, n, pts[0]);
  // Fewer than four points, the closing one included, enclose nothing.
  if (n < 4) return 0;
  TurnCounterClockwise(pts, n);
  n = TrimClosing(pts, n);
  if (n < 4) return 0;

  // The outline store keeps the outline for the wall and outline builders.
  bool stored = false;
  // Must happen before the fill, which rewrites pts. The extra point in the size test accounts for
  // the header. If there is no room, the area is still filled but gets no walls.
  if ((tmq_tile_ClassOutlineWidth(style) >= 1 || wall >= kTolerance) && scratch->outlineStore != nullptr &&
      static_cast<int64_t>(n + 1) * static_cast<int64_t>(sizeof(TmqGlFloatPoint)) < scratch->outlineStoreSize) {
    const TmqGlOutlineHeader h{higher, lower, n};
    std::memcpy(scratch->outlineStore, &h, sizeof(h));
    std::memcpy(scratch->outlineStore + sizeof(h), pts, sizeof(TmqGlFloatPoint) * static_cast<size_t>(n));
    stored = true;
  }

  const TmqGlAreaTarget target{
      l, ctx->bytesUsed, batch, lowerLevel, scratch->textureOrigin, textureWidth, textureHeight};
  const int filled = tmq_gl_FillAreaOutline(&target, pts, n, scratch->cutRing);
  if (filled != 0) return filled;
  // Walls follow the uncut outline, so they are read from the store; n still matches it, because
  // the fill received its own copy of the count.
  if (wall > kTolerance && stored) {
    const auto* walls = reinterpret_cast<const TmqGlFloatPoint*>(scratch->outlineStore + sizeof(TmqGlOutlineHeader));
    return AddWalls(l, batch, ctx->bytesUsed, walls, n, wall, textureWidth, textureHeight);
  }
  return 0;
}

}  // namespace

// The entry point for one record: line kinds go to the layer's line operation where one is set,
// area kinds to BuildArea. The build context in userData must carry a scratch, a layer with
// batches and a byte counter.
int tmq_gl_BuildAreaFeature(TmqTileFeatureQuery* visit, TmqTileRenderer* r, TmqDalCell* cursor) {
  if (visit == nullptr || r == nullptr || cursor == nullptr || visit->userData == nullptr) return TMQ_GL_AREA_BAD;
  const int kind = cursor->group.type;
  if (kind == kGlLineRecordPlain || kind == kGlLineRecordPlainLong) {
    const TmqGlSceneOps* ops = r->glScene.ops;
    return ops != nullptr && ops->lineFeature != nullptr ? ops->lineFeature(visit, r, cursor) : 0;
  }
  if (kind != kGlAreaRecordPlain && kind != kGlAreaRecordFloor && kind != kGlAreaRecordPlus) return TMQ_GL_AREA_BAD;
  auto* ctx = static_cast<TmqGlBuildContext*>(visit->userData);
  TmqGlWindowScratch* scratch = ctx->scratch;
  TmqGlLayer* l = ctx->layer;
  if (scratch == nullptr || l == nullptr || ctx->bytesUsed == nullptr || l->batches == nullptr) return TMQ_GL_AREA_BAD;
  // An area that adds nothing leaves the record as it was: no empty batch,
  // no widened levels.
  const TmqGlLayer before = *l;
  const uint32_t usedBefore = *ctx->bytesUsed;
  const int rc = BuildArea(visit, r, cursor, ctx, scratch);
  // Each step that adds geometry raises vertexCount, so an equal count means that nothing was
  // drawn. An area that ran out of room after its first ring keeps what it added, and rc reports
  // the failure either way.
  if (l->vertexCount == before.vertexCount) {
    *l = before;
    *ctx->bytesUsed = usedBefore;
  }
  return rc;
}
