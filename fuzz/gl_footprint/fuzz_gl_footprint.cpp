// Building footprint records of map layer 30 as the view's extrusion reads them.
// Input: a selector byte (bit 0 flagged buildings shown, bits 1-2 how many
// records of the input go into one batch: 1, 2, 8 or 64), then the record. Every
// index the batch holds must name a vertex of the batch or the buffers, and the
// batch must stay inside its limits.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gl_fan.h"
#include "tile/ogl/geometry/footprint_extrusion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t selector = data[0];
  const std::vector<uint8_t> record(data + 1, data + size);  // its own exact allocation
  static const int kRepeats[4] = {1, 2, 8, 64};
  auto batch = std::make_unique<TmqBuildingBatch>();
  TmqBuildingBuffers buffers;
  buffers.vertices.capacity = kTmqBuildingVertexCapacity;
  for (auto& b : buffers.indices) b.capacity = kTmqBuildingIndexCapacity;
  TmqBuildingExtrusionEnv env;
  env.buffers = &buffers;
  env.triangulate = fuzz::FanTriangles;
  env.showFlagged = selector & 1;
  // Indices already checked: the vertices only grow (a flush moves the
  // batch's into the buffers), so an index once valid stays valid and each
  // repeat checks only what it added, or the whole batch after a flush.
  int32_t checked[3] = {0, 0, 0};
  uint32_t flushed = buffers.vertices.fill;
  for (int n = 0; n < kRepeats[(selector >> 1) & 3]; ++n) {
    bool stop = false;
    tmq_gl_ExtrudeBuildingFeature(&env, batch.get(), ByteSpan(record.data(), record.size()), &stop);
    if (batch->vertexCount < 0 || batch->vertexCount > kTmqBatchVertices) std::abort();
    const int64_t vertices = buffers.vertices.fill / 12 + batch->vertexCount;
    if (buffers.vertices.fill != flushed) {
      flushed = buffers.vertices.fill;
      checked[0] = checked[1] = checked[2] = 0;
    }
    for (int l = 0; l < 3; ++l) {
      if (batch->indexCount[l] < 0 || batch->indexCount[l] > kTmqBatchIndices) std::abort();
      if (batch->indexCount[l] < checked[l]) checked[l] = 0;
      for (int32_t i = checked[l]; i < batch->indexCount[l]; ++i) {
        if (batch->indices[l][i] >= vertices && vertices <= 0xFFFF) std::abort();
      }
      checked[l] = batch->indexCount[l];
    }
    if (stop) break;
  }
  tmq_gl_FlushBuildingBatch(&env, batch.get());
  return 0;
}
