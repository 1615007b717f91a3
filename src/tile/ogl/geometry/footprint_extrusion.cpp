/*
 * Gathers extruded footprints in a batch in memory and moves full batches into the building
 * buffers. A record is filtered by its header, its bounds and its length before any point is
 * decoded, then its roof is triangulated and its walls are added. Indices are absolute positions
 * in the vertex buffer, so they depend on both the batch count and the buffer's fill, and the two
 * must change together. The extrusion flushes only to make room, so the last batch needs a flush
 * from the caller.
 */
#include "tile/ogl/geometry/footprint_extrusion.h"

#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr int64_t kFpBounds = kTmqFootprintBounds;
constexpr int64_t kFpPoints = kTmqFootprintPoints;
constexpr int32_t kVertexBytes = 12;
constexpr int32_t kInvalidRecord = -10;

}  // namespace

TmqFootprintHeader tmq_gl_ReadFootprintHeader(ByteSpan record) {
  // For example, 0x00130005 is 5 points, level 3, flagged.
  const uint32_t word = record.u32(kTmqFootprintHeader);
  TmqFootprintHeader h;
  h.points = static_cast<int32_t>(word & 0xFFFF);
  h.level = static_cast<int32_t>((word >> 16) & 0xF);
  h.flagged = ((word >> 20) & 1) != 0;
  h.height = record.i16(kTmqFootprintHeight);
  return h;
}

bool tmq_gl_FootprintShown(const TmqFootprintHeader& h, bool showFlagged, int32_t lowestLevel, int32_t levelAbove) {
  return h.height >= 1 && (!h.flagged || showFlagged) && h.level >= lowestLevel && h.level < levelAbove;
}

// Indices in a batch gathered before the reset were computed from the old fill, so that batch must
// be emptied as well.
void tmq_gl_ResetBuildingFills(TmqBuildingBuffers* buffers) {
  buffers->vertices.fill = 0;
  for (TmqBuildingBuffer& b : buffers->indices) b.fill = 0;
}

// Leaves the batch counts as they are; whoever flushes must zero them before adding more, as the
// extrusion does, or the same data is sent twice.
int32_t tmq_gl_FlushBuildingBatch(const TmqBuildingExtrusionEnv* env, TmqBuildingBatch* batch) {
  if (batch->vertexCount <= 0) return 0;
  TmqBuildingBuffers* b = env->buffers;
  const uint64_t vertexBytes = static_cast<uint64_t>(kVertexBytes) * batch->vertexCount;
  if (b->vertices.fill + vertexBytes > b->vertices.capacity) return -4;
  // All four buffers are checked before the first upload, so a refusal leaves no list without its
  // vertices.
  for (int l = 0; l < 3; ++l) {
    if (b->indices[l].fill + 2ull * batch->indexCount[l] > b->indices[l].capacity) return -4;
  }
  if (env->upload) env->upload(env->context, 0, b->vertices.fill, batch->vertices, static_cast<uint32_t>(vertexBytes));
  // Fills advance even without an upload callback, so the limits hold either way.
  b->vertices.fill += static_cast<uint32_t>(vertexBytes);
  for (int l = 0; l < 3; ++l) {
    if (batch->indexCount[l] <= 0) continue;
    const uint32_t bytes = 2u * static_cast<uint32_t>(batch->indexCount[l]);
    if (env->upload) env->upload(env->context, 1 + l, b->indices[l].fill, batch->indices[l], bytes);
    b->indices[l].fill += bytes;
  }
  return 0;
}

int32_t tmq_gl_ExtrudeBuildingFeature(const TmqBuildingExtrusionEnv* env, TmqBuildingBatch* batch, ByteSpan record,
                                      bool* stop) {
  if (!record.has(0, kFpPoints)) return kInvalidRecord;
  const TmqFootprintHeader header = tmq_gl_ReadFootprintHeader(record);
  const int32_t c = header.points;
  const int16_t height = header.height;
  if (!tmq_gl_FootprintShown(header, env->showFlagged, env->lowestLevel, env->levelAbove)) return 0;
  if (c < 3) return kTmqFootprintTooFew;
  // The box is passed in raw cell units, which lets a hidden building be skipped without decoding
  // its points.
  if (env->visible && !env->visible(env->context, record.u16(kFpBounds), record.u16(kFpBounds + 2),
                                    record.u16(kFpBounds + 4), record.u16(kFpBounds + 6))) {
    return 0;
  }
  // 1,334 points are 16,008 bytes and pass; 1,335 are 16,020 and stop the query. An accepted
  // building needs at most 2,668 vertices and 4,002 indices a list, so it fits an emptied batch.
  if (c * kVertexBytes > kTmqFootprintMaxBytes) {
    if (stop) *stop = true;
    return kTmqFootprintTooLong;
  }
  // The points must be in the record the count claims.
  if (!record.has(kFpPoints, 4 * static_cast<int64_t>(c))) return kInvalidRecord;
  bool full = batch->vertexCount + 2 * c > kTmqBatchVertices;
  for (int l = 0; l < 3; ++l) full = full || batch->indexCount[l] + 3 * c > kTmqBatchIndices;
  if (full) {
    const int32_t rc = tmq_gl_FlushBuildingBatch(env, batch);
    if (rc != 0) return rc;
    batch->vertexCount = 0;
    batch->indexCount[0] = batch->indexCount[1] = batch->indexCount[2] = 0;
  }
  const int32_t m = c - 1;
  const int32_t base = batch->vertexCount;
  // Must follow the flush above, which moves vertices from the batch count to the fill. With 1,200
  // bytes filled and 8 vertices batched, B is 100 + 8 = 108.
  const int32_t B = base + static_cast<int32_t>(env->buffers->vertices.fill / kVertexBytes);
  // The height factor is baked into the vertices, so a new factor needs a new extrusion. Height 20
  // at factor 50 gives 10.
  const float H = (env->heightFactor * 0.01f) * static_cast<float>(height);
  TmqGlFloatPoint* top = batch->vertices + base;
  for (int32_t i = 0; i < m; ++i) {
    int32_t x = 0, y = 0;
    const uint16_t u = record.u16(kFpPoints + 4 * i), v = record.u16(kFpPoints + 4 * i + 2);
    if (env->decodePoint) {
      env->decodePoint(env->context, u, v, &x, &y);
    } else {
      x = u, y = v;
    }
    double mx = 0, my = 0;
    tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &mx, &my);
    // The top ring goes first and is the ring the triangulation reads.
    top[i] = {static_cast<float>(mx - env->originX), static_cast<float>(my - env->originY), H};
  }
  const int32_t room = kTmqBatchIndices - batch->indexCount[0];
  const int32_t k = env->triangulate
                        ? env->triangulate(env->context, top, m, B, batch->indices[0] + batch->indexCount[0], room,
                                           batch->scratch, kTmqBatchScratchEntries)
                        : 0;
  // The vertex count has not moved yet, so the next building overwrites this top ring.
  if (k <= 0 || k > room) return 0;  // the building is dropped
  batch->indexCount[0] += k;
  for (int32_t i = 0; i < m; ++i) batch->vertices[base + m + i] = {top[i].x, top[i].y, 0};
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = i + 1 == m ? 0 : i + 1;
    // Each building starts again with list A: five walls put 18 indices in A and 12 in B, within
    // the 3c = 18 reserved.
    const int l = (i % 2 == 0) ? 1 : 2;
    uint16_t* out = batch->indices[l] + batch->indexCount[l];
    // With B = 108, m = 4 and i = 3 the wall closes the ring: 111, 115, 112, 111, 112, 108.
    const int32_t tri[6] = {B + i, B + m + i, B + m + j, B + i, B + m + j, B + j};
    for (int n = 0; n < 6; ++n) out[n] = static_cast<uint16_t>(tri[n]);
    batch->indexCount[l] += 6;
  }
  batch->vertexCount += 2 * m;
  return 0;
}
