// Untextured, unlit triangles of many models gathered into one position array
// with one index list per colour, and drawn with one draw call per colour:
// the city's buildings and trees take a few draw calls a frame instead of
// some for each model. The lists keep the order in which their triangles
// came, and the colours the order in which they first came.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl.h"

struct TmqGlColourBatch {
  struct Run {
    uint8_t colour[4];
    std::vector<uint16_t> indices;
  };
  std::vector<float> positions;  // x, y, z of every vertex taken
  std::vector<Run> runs;
  int32_t drawCalls = 0;  // made by the flushes so far
};

// Room for `count` more vertices, whose x, y, z the caller writes at the
// answer; `base` is the first one's index. A batch that cannot index them
// with 16 bits is drawn first (its runs emptied). Null when `count` is not
// 1 to 65,536.
float* tmq_gl_BatchVertices(TmqGlContext* context, TmqGlColourBatch* batch, int32_t count, uint16_t* base);
// `count` indices (whole triangles, 16-bit, unaligned) of the vertices taken
// last, `vertices` of them from `base`, into the run of `colour` (drawn
// opaque). A triangle with an index beyond those vertices is left out.
void tmq_gl_BatchTriangles(TmqGlColourBatch* batch, const uint8_t colour[4], const void* indices, int32_t count,
                           uint16_t base, int32_t vertices);
// Each run drawn in its colour from the batch's positions (client memory),
// then the batch emptied. The caller's depth, blending and texture state
// stand; no buffer object may be bound.
void tmq_gl_FlushColourBatch(TmqGlContext* context, TmqGlColourBatch* batch);
