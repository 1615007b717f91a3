// Named point records of a map cell, as the nearest-name search reads them. Input:
// a 16-bit little-endian record count n, n 16-bit record offsets, then the cell
// block. Every offset is read as a record (point and name, into buffers of several
// sizes) and the nearest-name search runs over the block as layer 1.
#include <cstdint>
#include <vector>

#include "dal/data_path/data_path.h"
#include "tile/overlay/nearest_name.h"
#include "util/byte_io.h"

namespace {

constexpr int32_t kX = 114 * 3600000 + 684000;
constexpr int32_t kY = 22 * 3600000 + 1380000;

struct Input {
  std::vector<int32_t> offsets;
  std::vector<uint8_t> block;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const size_t n = rd_u16(data);
  if (2 + 2 * n > size) return 0;
  Input in;
  for (size_t i = 0; i < n; ++i) in.offsets.push_back(rd_u16(data + 2 + 2 * i));
  in.block.assign(data + 2 + 2 * n, data + size);
  const ByteSpan block(in.block.data(), in.block.size());
  for (int32_t offset : in.offsets) {
    for (int32_t bytes : {0, 2, 3, 16, 128}) {
      std::vector<char16_t> name(static_cast<size_t>(bytes / 2 + 1));
      uint16_t u, v;
      tmq_tile_ReadNamedPoint(block, offset, &u, &v, name.data(), bytes);
    }
  }
  TmqNamedPointSource s;
  s.user = &in;
  s.listCells = [](void*, int layer, int32_t, int32_t, int32_t, int32_t, int32_t* ids, int32_t, int32_t* count) {
    *count = layer == 1 ? 1 : 0;
    ids[0] = 1;
    return 0;
  };
  s.cellRect = [](void*, int32_t, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    *x0 = kX - 30000;
    *y0 = kY - 30000;
    *x1 = kX + 35535;
    *y1 = kY + 35535;
    return 0;
  };
  s.openCell = [](void* user, int32_t, int, TmqDalCell* cell) {
    auto* input = static_cast<Input*>(user);
    cell->data = input->block.data();
    cell->size = static_cast<int32_t>(input->block.size());
    cell->x0 = kX - 30000;
    cell->y0 = kY - 30000;
    cell->x1 = kX + 35535;
    cell->y1 = kY + 35535;
    cell->x_step = cell->y_step = 1;
    cell->shift = 0;
    return 0;
  };
  s.closeCell = [](void*, TmqDalCell*) {};
  s.nextRecord = [](void* user, TmqDalCell*, int32_t* cursor) -> int32_t {
    auto* input = static_cast<Input*>(user);
    return *cursor < static_cast<int32_t>(input->offsets.size()) ? input->offsets[(*cursor)++] : -1;
  };
  char16_t name[40];
  int32_t distance;
  tmq_tile_FindNearestName(&s, kX, kY, static_cast<int32_t>(data[0]) * 100, 40, name, &distance);
  return 0;
}
