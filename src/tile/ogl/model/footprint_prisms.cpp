/*
 * Turns one footprint record into a prism and draws it at once. The record is checked and filtered
 * first, so a scratch block is taken only for a footprint that is to be drawn. Building fills the
 * block with two vertex rings and three index lists; drawing then sends the roof and both wall
 * lists from that same memory, each in its own building colour. The block must therefore outlive
 * the draw calls, and it is given back on the way out even when no roof came out.
 */
#include "tile/ogl/model/footprint_prisms.h"

#include <cstdlib>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/geometry/footprint_extrusion.h"
#include "tile/ogl/model/model_drawing.h"

namespace {

constexpr int32_t kLineTooFew = 2338;
constexpr int32_t kLineNoMemory = 2363;
constexpr const char* kSource = "tmq_gl_Render3DCity";
constexpr int32_t kMaxVertices = 65536;
constexpr size_t kVertexBytes = sizeof(TmqGlFloatPoint);
constexpr size_t kWorkBytes = sizeof(uint16_t) * kTmqPrismWorkEntries;

// Entries for the longer wall list: 5 edges split into 3 and 2, so each list gets room for 3 edges
// of 6 indices, 18.
size_t WallRoom(int32_t m) { return 6 * static_cast<size_t>((m + 1) / 2); }

// Rectangles that only touch along an edge or corner count as overlapping.
bool Overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

void DrawList(TmqGlContext* c, const uint8_t colour[4], const uint16_t* indices, int32_t count) {
  tmq_gl_SetDrawColour(c, colour);
  gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), count, gl::Enum(c, gl_enum::kUnsignedShort), indices);
}

}  // namespace

// Must add up the same areas, in the same order, as tmq_gl_BuildPrism lays out. The vertices come
// first, so the 16-bit lists behind them need no padding.
size_t tmq_gl_PrismBlockSize(int32_t m) {
  return 2 * static_cast<size_t>(m) * kVertexBytes + kWorkBytes + 2 * sizeof(uint16_t) * WallRoom(m) +
         sizeof(uint16_t) * 3 * static_cast<size_t>(m);
}

void tmq_gl_BuildPrism(const TmqGlState* s, const TmqGlPrismEnv* env, ByteSpan record, int32_t m, void* block,
                       TmqGlPrism* p) {
  uint8_t* at = static_cast<uint8_t*>(block);
  p->distinctPoints = m;
  p->vertices = reinterpret_cast<TmqGlFloatPoint*>(at);
  at += 2 * static_cast<size_t>(m) * kVertexBytes;
  p->work = reinterpret_cast<uint16_t*>(at);
  at += kWorkBytes;
  p->walls[0] = reinterpret_cast<uint16_t*>(at);
  p->walls[1] = p->walls[0] + WallRoom(m);
  p->roof = p->walls[1] + WallRoom(m);
  p->wallCount[0] = p->wallCount[1] = p->roofCount = 0;
  const float H = env->heightFactor * 0.01f * static_cast<float>(tmq_gl_ReadFootprintHeader(record).height);
  for (int32_t i = 0; i < m; ++i) {
    const int64_t point = kTmqFootprintPoints + kTmqFootprintPointBytes * i;
    const uint16_t u = record.u16(point + kTmqFootprintPointU), v = record.u16(point + kTmqFootprintPointV);
    int32_t x = u, y = v;
    if (env->decodePoint) env->decodePoint(env->context, u, v, &x, &y);
    float sx = 0, sy = 0;
    tmq_gl_MapToScene(s, x, y, &sx, &sy);
    p->vertices[i] = {sx, sy, H};
    // The ground point under top vertex i has index m + i; the wall triangles rely on this
    // pairing.
    p->vertices[m + i] = {sx, sy, 0};
  }
  const int32_t room = 3 * m;
  const int32_t k =
      env->triangulate ? env->triangulate(env->context, p->vertices, m, 0, p->roof, room, p->work, kTmqPrismWorkEntries)
                       : 0;
  // The wall counts are still 0 here, so a failed roof leaves a prism without any triangles.
  if (k <= 0 || k > room) return;
  p->roofCount = k;
  for (int32_t i = 0; i < m; ++i) {
    // The last edge wraps to vertex 0. For m = 4 and i = 3 the triangles are 3, 7, 4 and 3, 4, 0.
    const int32_t j = (i + 1) % m;
    // Even edges go to list 0 and odd ones to list 1. With an odd m the last and first edges both
    // land in list 0, so these two neighbours share a colour.
    const int list = i % 2;
    uint16_t* out = p->walls[list] + p->wallCount[list];
    const int32_t tri[6] = {i, m + i, m + j, i, m + j, j};
    for (int n = 0; n < 6; ++n) out[n] = static_cast<uint16_t>(tri[n]);
    p->wallCount[list] += 6;
  }
}

int32_t tmq_gl_DrawFootprintPrism(TmqGlContext* c, const TmqGlPrismEnv* env, ByteSpan record) {
  TmqGlState* s = c->state;
  // The fixed header must fit before any of its fields are read.
  if (!record.has(0, kTmqFootprintPoints)) {
    tmq_gl_SetError(s, kTmqPrismTooFewPoints, kLineTooFew, __func__, kSource);
    return kTmqPrismTooFewPoints;
  }
  const TmqFootprintHeader header = tmq_gl_ReadFootprintHeader(record);
  if (!tmq_gl_FootprintShown(header, env->showFlagged, env->lowestLevel, env->levelAbove)) return 0;
  // The points must be in the record the count claims.
  // Vertices of both rings must be reachable by 16-bit indices.
  if (header.points < 3 || 2 * (header.points - 1) > kMaxVertices ||
      !record.has(kTmqFootprintPoints, kTmqFootprintPointBytes * header.points)) {
    tmq_gl_SetError(s, kTmqPrismTooFewPoints, kLineTooFew, __func__, kSource);
    return kTmqPrismTooFewPoints;
  }
  if (env->mapRect) {
    int32_t rect[4];
    env->mapRect(env->context, record, rect);
    if (!Overlap(rect, s->display.visibleRect)) return 0;
  }
  // The last point counted is not used as a corner, since the walls close the ring by wrapping: 5
  // points give 4 corners and 8 vertices.
  const int32_t m = header.points - 1;
  const size_t size = tmq_gl_PrismBlockSize(m);
  void* block = env->allocate ? env->allocate(env->context, size) : std::malloc(size);
  if (block == nullptr) {
    tmq_gl_SetError(s, kTmqPrismNoMemory, kLineNoMemory, __func__, kSource);
    return kTmqPrismNoMemory;
  }
  TmqGlPrism p;
  tmq_gl_BuildPrism(s, env, record, m, block, &p);
  if (p.roofCount > 0) {
    tmq_gl_SetPositionArray(c, gl_enum::kFloat, static_cast<int32_t>(kVertexBytes), p.vertices);
    DrawList(c, s->buildingColours[0], p.roof, p.roofCount);
    DrawList(c, s->buildingColours[1], p.walls[0], p.wallCount[0]);
    DrawList(c, s->buildingColours[2], p.walls[1], p.wallCount[1]);
  }
  // The block goes back to the heap it came from, so allocate and release must be set or left null
  // together.
  if (env->release)
    env->release(env->context, block);
  else
    std::free(block);
  return 0;
}
