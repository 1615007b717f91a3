// Cell operations of the engine instance over the data engine's readers.
#include "core/routes/cell_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dal/data_path/cell_listing.h"
#include "dal/base/grid.h"
#include "dal/road_network/link_mapping.h"
#include "util/byte_io.h"

namespace record_block {
inline constexpr int kHeaderSize = 32;
inline constexpr int kKind = 4;    // uint32
inline constexpr int kCount = 24;  // uint32
inline constexpr int kRecordSize = 28;  // uint32
inline constexpr uint32_t kKindValue = 11;
}  // namespace record_block

int32_t tmq_hc_ParseItemList(int32_t cell, int32_t group, int32_t* itemCapacity, TmqCellLinkItem* items,
                             int32_t* pointCapacity, TmqMapPoint* points) {
  const int32_t itemCap = itemCapacity && items ? std::max(*itemCapacity, 0) : 0;
  if (itemCap > 0) std::memset(items, 0, sizeof(*items) * itemCap);
  if (pointCapacity && points && *pointCapacity > 0) std::memset(points, 0, sizeof(*points) * *pointCapacity);
  if (itemCapacity) *itemCapacity = 0;
  if (pointCapacity) *pointCapacity = 0;
  if (group < 1) return -1;
  std::vector<TmqLinkRef> refs(static_cast<size_t>(itemCap));
  int32_t count = itemCap;
  const int r = tmq_dal_parse_item_list(cell, group, &count, refs.empty() ? nullptr : refs.data());
  if (r < 0) return -1;
  for (int32_t i = 0; i < count && i < itemCap; ++i) {
    items[i].directionWord = refs[i].code & 0x7FFFFu;
    items[i].value = static_cast<uint32_t>(refs[i].cell_id);
  }
  if (itemCapacity) *itemCapacity = r > 0 ? r - 1 : 0;
  return r;
}

int tmq_hc_CellHasData(int32_t cell, int* flag) { return tmq_dal_cell_has_data(cell, flag); }

int32_t tmq_hc_CellAtLevel(int32_t level, int32_t cell, int32_t* out) {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int own = tmq_dal_cell_rect(cell, &x0, &y0, &x1, &y1);
  int32_t id = cell;
  if (own != level) id = tmq_dal_cell_id_at(level, x0, y0, nullptr);
  if (out) *out = id;
  return id;
}

int32_t tmq_hc_ParseRecordBlock(const void* block, int32_t blockSize, int32_t capacity, void* items) {
  if (block == nullptr || blockSize < record_block::kHeaderSize) return 0;
  ByteSpan s(static_cast<const uint8_t*>(block), static_cast<size_t>(blockSize));
  if (s.u32(record_block::kKind) != record_block::kKindValue) return 0;
  const uint32_t count = s.u32(record_block::kCount);
  const uint32_t size = s.u32(record_block::kRecordSize);
  if (uint64_t{count} * size > s.size - record_block::kHeaderSize) return 0;
  if (items == nullptr) return static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
  const uint32_t n = capacity > 0 ? std::min(static_cast<uint32_t>(capacity), count) : 0;
  auto* out = static_cast<uint8_t*>(items);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* item = out + size_t{i} * kTmqRecordBlockItemSize;
    std::memset(item, 0, kTmqRecordBlockItemSize);
    std::memcpy(item, s.data + record_block::kHeaderSize + size_t{i} * size,
                std::min<uint32_t>(size, kTmqRecordBlockItemSize));
  }
  return static_cast<int32_t>(n);
}
