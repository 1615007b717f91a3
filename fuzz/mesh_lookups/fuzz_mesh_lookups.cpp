// Mesh tables of layer-17 cells and the inline model tables of GL layer blocks,
// as the mesh and model lookups read them. Input: the block; its first two 16-bit
// values (when present) are looked up as mesh ids, beside a few fixed ids, and
// models 1 to 4 and the number from its third 16-bit value as inline models.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dal/data_path/model_index.h"
#include "tile/draw/draw.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> block(data, data + size);  // its own exact allocation
  const uint8_t* begin = block.data();
  const uint8_t* end = begin + block.size();
  std::vector<int32_t> ids = {0, 1, -1, 0x7FFF, -0x8000};
  std::vector<int32_t> models = {-1, 0, 1, 2, 3, 4};
  if (size >= 6) {
    ids.push_back(rd_i16(data));
    ids.push_back(rd_i16(data + 2));
    models.push_back(rd_i16(data + 4));
  }
  TmqDalCell cell{};
  cell.kind = 17;
  cell.data = begin;
  cell.size = static_cast<int32_t>(block.size());
  for (int32_t id : ids) {
    const uint8_t* entry = nullptr;
    if (tmq_tile_FindMeshEntry(&cell, id, &entry) == 0) {
      // A found entry of 20 bytes lies wholly inside the block.
      if (entry == nullptr || entry < begin || entry + 20 > end) std::abort();
    }
  }
  TmqGlLayerRecord record;
  record.blockData = begin;
  record.blockSize = static_cast<int32_t>(block.size());
  record.hasModel = true;
  for (uint8_t flags : {0, 3}) {  // inline models and none (1 and 2 are held by the data engine)
    record.modelFlags = flags;
    for (int32_t n : models) {
      record.modelNumber = n;
      TmqDalBlockRef ref{};
      if (tmq_tile_GetModelBlockRef(&record, &ref) == 0) {
        if (ref.data == nullptr || ref.size < 0 || ref.data < begin || ref.data + ref.size > end) std::abort();
      }
    }
  }
  return 0;
}
