// Lookups of the GL route and model code on loaded cells: the 20-byte mesh entry
// of an id in a layer-17 cell, and the data reference of a layer record's 3-D
// model. Tables and model offsets come from map data and are checked against
// their block before use.
#include "dal/data_path.h"
#include "dal/status.h"
#include "tile/draw/draw.h"
#include "util/byte_io.h"

namespace {

constexpr int kMeshCount = 52;      // unsigned 16-bit entry count of a layer-17 cell
constexpr int kMeshTable = 56;      // signed 32-bit offset of the entry table
constexpr int kMeshEntrySize = 20;  // first field: signed 16-bit id, ascending
constexpr int kModelTable = 68;     // signed 32-bit offset of the block's model table
constexpr int kModelSize = 44;

}  // namespace

int tmq_tile_FindMeshEntry(const TmqDalCell* cell, int32_t id, const uint8_t** out) {
  if (cell == nullptr || out == nullptr || cell->kind != 17 || cell->data == nullptr) return -1;
  const ByteSpan block(cell->data, static_cast<size_t>(cell->size));
  const int32_t count = block.u16(kMeshCount);
  const int64_t table = block.i32(kMeshTable, -1);
  if (count < 1 || !block.has(table, int64_t{count} * kMeshEntrySize)) return -1;
  auto idAt = [&](int32_t i) { return block.i16(table + int64_t{i} * kMeshEntrySize); };
  if (idAt(0) == id) {
    *out = block.data + table;
    return 0;
  }
  *out = nullptr;
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t v = idAt(mid);
    if (v == id) {
      *out = block.data + table + int64_t{mid} * kMeshEntrySize;
      return 0;
    }
    if (v < id) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

int tmq_tile_GetModelBlockRef(const TmqGlLayerRecord* record, TmqDalBlockRef* out) {
  if (record == nullptr || out == nullptr) return kTmqDalBadArgument;
  *out = TmqDalBlockRef{};
  if (record->blockData == nullptr || record->blockSize <= 0 || !record->hasModel) return -1;
  switch (record->modelFlags & 3u) {
    case 0: {
      const ByteSpan block(record->blockData, static_cast<size_t>(record->blockSize));
      const int64_t at = block.i32(kModelTable, -1) + (int64_t{record->modelNumber} - 1) * kModelSize;
      if (record->modelNumber < 1 || !block.has(at, kModelSize)) return -1;
      out->data = block.data + at;
      out->size = kModelSize;
      out->in_index = 1;
      return 0;
    }
    case 1:
    case 2:
      out->in_index = 0;
      return tmq_dal_get_3d_block(record->modelNumber, 1, 0, out);
    default:
      return -1;
  }
}
