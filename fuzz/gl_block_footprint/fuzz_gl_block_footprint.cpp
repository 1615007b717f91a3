// Building footprint records of map layer 30 as the building blocks' worker
// extrudes a cell's into one block. Input: a selector byte (bit 0 flagged
// buildings shown, bits 1-2 how many records of the input go into the block:
// 1, 2, 8 or 64; bit 3 a small block of 64 points), then the record. Every
// index the block holds must name one of its vertices, and its counts must
// stay inside the arrays.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl_fan.h"
#include "tile/ogl/geometry/block_extrusion.h"

namespace {

void Check(const std::vector<uint16_t>& list, uint32_t count, int32_t vertices) {
  if (count > list.size()) std::abort();
  for (uint32_t i = 0; i < count; ++i)
    if (list[i] >= vertices) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t selector = data[0];
  const std::vector<uint8_t> record(data + 1, data + size);  // its own exact allocation
  static const int kRepeats[4] = {1, 2, 8, 64};
  static TmqBlockGeometry small, large;
  if (large.capacity == 0) {
    tmq_gl_SizeBlockGeometry(&small, 44 * 64);
    tmq_gl_SizeBlockGeometry(&large, 0x800000);
  }
  TmqBlockGeometry& g = (selector & 8) != 0 ? small : large;
  TmqBlockExtrusionEnv env;
  env.triangulate = fuzz::FanTriangles;
  env.showFlagged = selector & 1;
  env.cellRect[2] = env.cellRect[3] = 0xFFFF;
  TmqBuildingBlockSlot p;
  for (int n = 0; n < kRepeats[(selector >> 1) & 3]; ++n) {
    bool stop = false;
    tmq_gl_ExtrudeBlockFeature(&env, &p, &g, ByteSpan(record.data(), record.size()), &stop);
    if (p.vertexCount > g.vertices.size()) std::abort();
    if (stop) break;
  }
  Check(g.roof, p.roofCount, p.vertexCount);
  Check(g.wallA, p.wallACount, p.vertexCount);
  Check(g.wallB, p.wallBCount, p.vertexCount);
  return 0;
}
