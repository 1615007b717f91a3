/*
 * Cuts a counter-clockwise polygon into triangles by walking its corners round the work list and
 * clipping each ear it meets. Every clip writes three indices and closes the gap in the list, so
 * the list holds just the vertices still in play. The ear test takes positions in that list, not
 * vertex numbers, and a round budget stops the walk when no ear turns up.
 */
#include "tile/ogl/scene/triangulate.h"

#include <cstring>

#include "tile/render/frame_context.h"

namespace {

constexpr float kConvexTolerance = 0.00001f;
constexpr const char* kSource = "tmq_tile_triangulate";
constexpr const char* kFunctionText = "undefine __FUNCTION__";
// Lines of the error record, as the tile error record has always shown them.
constexpr int32_t kLineWorkTooSmall = 113;
constexpr int32_t kLineNoEar = 129;
constexpr int32_t kLineOutputFull = 147;
constexpr int32_t kIndexRange = 0x10000;

int32_t Fail(TmqTileRenderer* r, int32_t code, int32_t line) {
  if (r != nullptr) tmq_tile_SetError(r, code, line, kFunctionText, kSource);
  return code;
}

// Cross product of (b - a) and (c - a), the turn at a towards c.
float Turn(const TmqGlFloatPoint& a, const TmqGlFloatPoint& b, const TmqGlFloatPoint& c) {
  return (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
}

}  // namespace

int tmq_tile_IsEar(const TmqGlFloatPoint* vertices, int32_t u, int32_t v, int32_t w, const int16_t* work,
                   int32_t count) {
  const TmqGlFloatPoint& a = vertices[work[u]];
  const TmqGlFloatPoint& b = vertices[work[v]];
  const TmqGlFloatPoint& c = vertices[work[w]];
  if (!(Turn(a, b, c) > kConvexTolerance)) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (i == u || i == v || i == w) continue;
    const TmqGlFloatPoint& p = vertices[work[i]];
    if (Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0 && Turn(a, b, p) >= 0) return -1;
  }
  return 0;
}

int32_t tmq_tile_TriangulatePolygon(const TmqGlFloatPoint* vertices, int32_t k, uint16_t base, uint16_t* out,
                                    int32_t outCapacity, int16_t* work, int32_t workCapacity,
                                    TmqTileRenderer* renderer) {
  // The work list needs room for k + 1 entries, and the largest index, base + k - 1, must fit 16
  // bits: base 65530 takes k up to 6.
  if (k >= workCapacity || static_cast<int64_t>(base) + k > kIndexRange)
    return Fail(renderer, TMQ_TRIANGULATE_FULL, kLineWorkTooSmall);
  if (k < 3) return 0;
  if (vertices == nullptr || out == nullptr || work == nullptr)
    return Fail(renderer, TMQ_TRIANGULATE_NOT_SIMPLE, kLineNoEar);
  for (int32_t i = 0; i < k; ++i) work[i] = static_cast<int16_t>(i);
  int32_t n = k, v = k - 1, budget = 2 * k, written = 0;
  while (n > 2) {
    // After a clip, 2n + 1 corners may be tested before the walk gives up; without this limit a
    // polygon with no ear would loop forever.
    if (budget < 0) return Fail(renderer, TMQ_TRIANGULATE_NOT_SIMPLE, kLineNoEar);
    --budget;
    const int32_t u = v < n ? v : 0;
    v = u + 1 < n ? u + 1 : 0;
    const int32_t w = v + 1 < n ? v + 1 : 0;
    if (tmq_tile_IsEar(vertices, u, v, w, work, n) != 0) continue;
    if (outCapacity < written + 3) return Fail(renderer, TMQ_TRIANGULATE_FULL, kLineOutputFull);
    out[written] = static_cast<uint16_t>(base + work[u]);
    out[written + 1] = static_cast<uint16_t>(base + work[v]);
    out[written + 2] = static_cast<uint16_t>(base + work[w]);
    // For a square 0 1 2 3 the walk starts at corner 0 and writes 3 0 1; the list becomes 1 2 3,
    // and the next round writes 1 2 3.
    std::memmove(&work[v], &work[v + 1], sizeof(int16_t) * static_cast<size_t>(n - v - 1));
    --n;
    budget = 2 * n;
    written += 3;
    // Position v now holds the old w: the next round's corner follows it.
  }
  return written;
}
