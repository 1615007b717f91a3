// Square model files as the GL map loads them into a slot. Input: one selector
// byte (bit 0 a ground model of pass 10, else pass 11; bit 1 the 3-D model set
// 2), then the model file. Every buffer and texture the loader hands to GL must
// lie inside the block, every sub-mesh inside the index array.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tile/ogl/model/square_models.h"
#include "tile/view/mercator.h"
#include "util/byte_io.h"

namespace {

struct Block {
  const uint8_t* begin;
  const uint8_t* end;
  uint32_t indexBytes = 0;
};

void Inside(const Block& b, const uint8_t* p, uint32_t size) {
  if (p < b.begin || p > b.end || size > static_cast<size_t>(b.end - p)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t selector = data[0];
  std::vector<uint8_t> file(data + 1, data + size);  // its own exact allocation
  Block block{file.data(), file.data() + file.size()};
  TmqSquareModelGlOps ops;
  ops.context = &block;
  ops.createBuffer = [](void* c, bool indices, const uint8_t* p, uint32_t n) {
    auto* b = static_cast<Block*>(c);
    Inside(*b, p, n);
    if (indices) b->indexBytes = n;
    return 1u;
  };
  ops.createTexture = [](void* c, int32_t, int32_t, int32_t, const uint8_t* p, uint32_t n) {
    Inside(*static_cast<Block*>(c), p, n);
    return 2u;
  };
  TmqSquareModelSlot slot;
  slot.flags = (selector & 1 ? 10u : 11u) << 20;
  tmq_tile_DegToWebMercator(7.42, 43.73, &slot.originX, &slot.originY);
  if (tmq_gl_LoadSquareModel(file.data(), static_cast<int32_t>(file.size()), &slot, selector & 2 ? 2 : 1, &ops) != 0) {
    return 0;
  }
  const uint32_t indices = block.indexBytes / 2;
  for (int32_t k = 0; k < tmq_gl_SquareSubMeshCount(slot.flags); ++k) {
    const uint32_t packed = slot.subMeshes[k].packed;
    if (3 * ((packed >> 16) + (packed & 0x7FFF)) > indices) std::abort();
  }
  if (slot.name[kTmqSquareNameLength - 1] != 0) std::abort();
  return 0;
}
