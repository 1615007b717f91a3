/*
 * Gathers flat-coloured triangles and hands them to GL together. A caller takes vertex room,
 * writes the coordinates there, then adds triangles with the base index it was given; a flush
 * draws the runs and empties the batch. Taking room can itself flush, so the triangles of one
 * group must be added before room for the next is taken.
 */
#include "tile/ogl/model/colour_batch.h"

#include <algorithm>
#include <cstring>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_enums.h"
#include "tile/ogl/model/model_drawing.h"

namespace {

constexpr size_t kIndexable = 65536;  // vertices a 16-bit index reaches

size_t VertexCount(const TmqGlColourBatch& b) { return b.positions.size() / 3; }

}  // namespace

float* tmq_gl_BatchVertices(TmqGlContext* c, TmqGlColourBatch* b, int32_t count, uint16_t* base) {
  if (b == nullptr || count < 1 || static_cast<size_t>(count) > kIndexable) return nullptr;
  // With 65,000 vertices held, a request for 600 would reach 65,600, so the batch is drawn first
  // and the new vertices start at index 0.
  if (VertexCount(*b) + static_cast<size_t>(count) > kIndexable) tmq_gl_FlushColourBatch(c, b);
  const size_t first = VertexCount(*b);
  *base = static_cast<uint16_t>(first);
  // Growing may move the array, so a pointer from an earlier call is no longer valid.
  b->positions.resize(3 * (first + static_cast<size_t>(count)));
  return b->positions.data() + 3 * first;
}

void tmq_gl_BatchTriangles(TmqGlColourBatch* b, const uint8_t colour[4], const void* indices, int32_t count,
                           uint16_t base, int32_t vertices) {
  if (b == nullptr || indices == nullptr || count < 3) return;
  // Alpha is forced to 255 before the search, so colours that differ only in alpha share a run.
  const uint8_t opaque[4] = {colour[0], colour[1], colour[2], 255};
  auto run = std::find_if(b->runs.begin(), b->runs.end(),
                          [&](const TmqGlColourBatch::Run& r) { return std::memcmp(r.colour, opaque, 4) == 0; });
  if (run == b->runs.end()) {
    b->runs.push_back(TmqGlColourBatch::Run{{opaque[0], opaque[1], opaque[2], opaque[3]}, {}});
    run = b->runs.end() - 1;
  }
  const auto* bytes = static_cast<const uint8_t*>(indices);
  for (int32_t t = 0; t + 2 < count; t += 3) {
    uint16_t corner[3];
    std::memcpy(corner, bytes + 2 * static_cast<size_t>(t), sizeof corner);
    if (corner[0] >= vertices || corner[1] >= vertices || corner[2] >= vertices) continue;
    for (const uint16_t i : corner) run->indices.push_back(static_cast<uint16_t>(base + i));
  }
}

void tmq_gl_FlushColourBatch(TmqGlContext* c, TmqGlColourBatch* b) {
  if (b == nullptr) return;
  const bool any = std::any_of(b->runs.begin(), b->runs.end(), [](const auto& r) { return !r.indices.empty(); });
  // Without a context nothing is drawn, yet the batch is still emptied below.
  if (c != nullptr && any) {
    tmq_gl_SetPositionArray(c, gl_enum::kFloat, static_cast<int32_t>(3 * sizeof(float)), b->positions.data());
    for (const TmqGlColourBatch::Run& r : b->runs) {
      if (r.indices.empty()) continue;
      tmq_gl_SetDrawColour(c, r.colour);
      gl::DrawElements(c, gl::Enum(c, gl_enum::kTriangles), static_cast<int32_t>(r.indices.size()),
                       gl::Enum(c, gl_enum::kUnsignedShort), r.indices.data());
      ++b->drawCalls;
    }
    tmq_gl_ResetPositionArray(c);
  }
  b->positions.clear();
  // The runs themselves stay, so the colour order carries over to the next batch.
  for (TmqGlColourBatch::Run& r : b->runs) r.indices.clear();
}
