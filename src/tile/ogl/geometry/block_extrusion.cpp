/*
 * Turns footprint records, one call each, into the vertices and index lists of a block, and works
 * out the z scale a block is drawn with. The arrays must be sized first, because the extrusion
 * only checks for room and does not enlarge them. Each building is written behind the counts kept
 * in the payload, and those counts advance only once its roof has succeeded, so the next building
 * overwrites a dropped one. Payload and geometry therefore stay paired for a whole cell, starting
 * from zero counts.
 */
#include "tile/ogl/geometry/block_extrusion.h"

#include <algorithm>

#include "tile/ogl/geometry/footprint_extrusion.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

// Two 12-byte vertices, nine 2-byte indices (three in each list) and one 2-byte scratch entry: 24
// + 18 + 2 = 44.
constexpr uint32_t kBytesPerPoint = 44;
// Two rings of 0x7FFF points make 65,534 vertices, so indices and the slot's vertex count fit 16
// bits.
constexpr int32_t kMaxPoints = 0x7FFF;
constexpr int32_t kInvalidRecord = -10;
constexpr int32_t kMinPoints = 4;
constexpr int32_t kGrowthStep = 100;
constexpr int32_t kFlatFactor = 31;
constexpr float kFlat = 1e-7f;

void Fail(const TmqBlockExtrusionEnv* env, int32_t code) {
  if (env->recordError != nullptr) env->recordError(env->context, code);
}

}  // namespace

void tmq_gl_SizeBlockGeometry(TmqBlockGeometry* g, uint32_t bytes) {
  const int32_t c = static_cast<int32_t>(std::min<uint32_t>(bytes / kBytesPerPoint, kMaxPoints));
  g->capacity = c;
  g->vertices.assign(2 * static_cast<size_t>(c), TmqGlFloatPoint{});
  for (std::vector<uint16_t>* list : {&g->roof, &g->wallA, &g->wallB}) list->assign(3 * static_cast<size_t>(c), 0);
  g->scratch.assign(static_cast<size_t>(c), 0);
}

int32_t tmq_gl_ExtrudeBlockFeature(const TmqBlockExtrusionEnv* env, TmqBuildingBlockSlot* p, TmqBlockGeometry* g,
                                   ByteSpan record, bool* stop) {
  if (!record.has(0, kTmqFootprintPoints)) return kInvalidRecord;
  // The origin is fixed once per payload: moving it midway would shift the buildings already
  // extruded against the later ones.
  if ((p->flags & kTmqBlockOriginSet) == 0) {
    // Vertices are relative to the centre of the cell.
    const int32_t* r = env->cellRect;
    // The sum is taken in 64 bits because two large 32-bit coordinates could overflow before the
    // halving.
    const int32_t cx = static_cast<int32_t>((int64_t{r[0]} + r[2]) >> 1);
    const int32_t cy = static_cast<int32_t>((int64_t{r[1]} + r[3]) >> 1);
    tmq_tile_DegToWebMercator(cx / kTmqUnitsPerDegree, cy / kTmqUnitsPerDegree, &p->originX, &p->originY);
    p->flags |= kTmqBlockOriginSet;
  }
  const TmqFootprintHeader header = tmq_gl_ReadFootprintHeader(record);
  if (!tmq_gl_FootprintShown(header, env->showFlagged, env->lowestLevel, env->levelAbove)) return 0;
  const int32_t c = header.points;
  if (c < kMinPoints) {
    Fail(env, kTmqFootprintTooFew);
    return kTmqFootprintTooFew;
  }
  if (!record.has(kTmqFootprintPoints, kTmqFootprintPointBytes * int64_t{c})) return kInvalidRecord;
  // The closing point repeats the first, so T distinct points form each ring: bottom at b to b + T
  // - 1, top at b + T to b + 2T - 1.
  const int32_t b = p->vertexCount, T = c - 1;
  // The arrays hold 2C vertices and 3C indices a list; a building that would
  // not fit ends the cell's build, and what was extruded before is kept.
  const bool wallsFit = p->wallACount + 3u * static_cast<uint32_t>(c) <= g->wallA.size() &&
                        p->wallBCount + 3u * static_cast<uint32_t>(c) <= g->wallB.size();
  // Half of b is the number of ring points already used. For walls, 3c indices a list is enough
  // even when T is odd: c = 4 gives three walls, two of them in one list, which is 12 indices.
  if (g->capacity < c + b / 2 || !wallsFit) {
    Fail(env, kTmqFootprintTooLong);
    if (stop != nullptr) *stop = true;
    return kTmqFootprintTooLong;
  }
  const float z = kTmqBlockHeightScale * static_cast<float>(header.height);
  TmqGlFloatPoint* v = g->vertices.data();
  for (int32_t i = 0; i < T; ++i) {
    const int64_t at = kTmqFootprintPoints + kTmqFootprintPointBytes * i;
    const uint16_t u = record.u16(at + kTmqFootprintPointU), w = record.u16(at + kTmqFootprintPointV);
    int32_t x = u, y = w;
    if (env->decodePoint != nullptr) env->decodePoint(env->context, u, w, &x, &y);
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &mx, &my);
    // The origin is subtracted in double before narrowing, since a float near 13,000,000 resolves
    // only whole metres.
    const float fx = static_cast<float>(mx - p->originX), fy = static_cast<float>(my - p->originY);
    v[b + i] = {fx, fy, 0};
    v[b + T + i] = {fx, fy, z};
  }
  // Walls go to the lists in turn, starting with the shorter list so that
  // the two stay even.
  const int32_t start = p->wallACount != p->wallBCount ? 1 : 0;
  uint32_t written[2] = {0, 0};
  for (int32_t i = 0; i < T; ++i) {
    const int32_t j = i + 1 == T ? 0 : i + 1;
    // From equal counts, A gets the odd wall and B the next one. Two buildings with T = 3 give A
    // 12 and B 6 indices, then 18 and 18.
    const int list = (start + i) % 2 == 0 ? 0 : 1;
    uint16_t* out = (list == 0 ? g->wallA.data() + p->wallACount : g->wallB.data() + p->wallBCount) + written[list];
    // Two triangles share the diagonal from top i to bottom j. With b = 0, T = 4 and i = 3, j
    // wraps to 0 and the indices are 7, 3, 0, 0, 4, 7.
    const int32_t quad[6] = {b + T + i, b + i, b + j, b + j, b + T + j, b + T + i};
    for (int n = 0; n < 6; ++n) out[n] = static_cast<uint16_t>(quad[n]);
    written[list] += 6;
  }
  // The roof count is a 16-bit field of the slot: the lists never outgrow it.
  const int32_t room = std::min<int32_t>(3 * g->capacity, UINT16_MAX) - p->roofCount;
  const int32_t k = env->triangulate != nullptr
                        ? env->triangulate(env->context, v + b + T, T, b + T, g->roof.data() + p->roofCount, room,
                                           g->scratch.data(), g->capacity)
                        : 0;
  if (k <= 0 || k > room) return 0;  // the building is dropped
  // Only here do the vertices, roof and walls written above become part of the block.
  p->vertexCount = static_cast<uint16_t>(p->vertexCount + 2 * T);
  p->roofCount = static_cast<uint16_t>(p->roofCount + k);
  p->wallACount += written[0];
  p->wallBCount += written[1];
  return 0;
}

// Each call above the flat limit advances the growth by 100, so it belongs once in a frame. At
// factor 100 the scale is 1/3, which cancels the tripled vertex height; the first call from growth
// 0 returns a tenth of that.
float tmq_gl_BlockHeightScale(int32_t factor, TmqBuildingBlockSlot* slot, bool* grew) {
  if (grew != nullptr) *grew = false;
  if (factor < kFlatFactor) return kFlat;
  float s = static_cast<float>(factor) * (1.0f / 300.0f);
  const int32_t g = slot->Growth();
  // Growth 800 becomes 900 and reports true; 900 becomes 1000, returns the full scale and reports
  // false, as do later calls.
  if (g + kGrowthStep < kTmqBlockFullGrowth) {
    slot->SetGrowth(g + kGrowthStep);
    s = static_cast<float>(g + kGrowthStep) * s * 0.001f;
    if (grew != nullptr) *grew = true;
  } else {
    slot->SetGrowth(kTmqBlockFullGrowth);
  }
  return s;
}
