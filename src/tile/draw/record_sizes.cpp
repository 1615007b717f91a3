// Record sizes of the variable-size map records, for the data engine's walk of a
// cell's record groups.
#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "util/byte_io.h"

namespace {

// The fields that give a variable-size record its size.
constexpr int kKind4BodyBytes = 8;     // layer 1, kind 4: 16-bit bytes behind the 12-byte head
constexpr int kKind21EntryCount = 4;   // layers 17/27, kind 21: 32-bit count of 12-byte entries after the first
constexpr int kKind22EntryCount = 20;  // layers 17/27, kind 22: 16-bit count of 8-byte entries after the first three

}  // namespace

int32_t tmq_tile_RecordSizeHook(int32_t layer, int32_t kind, const uint8_t* record) {
  if (record == nullptr) return 0;
  const uint32_t w0 = rd_u32(record);
  switch (layer) {
    case 0:
      if (kind == 1 || kind == 2) return static_cast<int32_t>(((w0 & 0xFFFF) + 3) * 4 + ((w0 & 0x3F0000u) ? 8 : 0));
      return 0;
    case 1:
      if (kind == 3) return 8;
      if (kind == 4) return rd_i16(record + kKind4BodyBytes) + 12;
      return 0;
    case 2: return kind == 5 ? 24 : 0;
    case 3: return kind == 11 ? 40 : 0;
    case 8: return kind == 12 ? 24 : 0;
    case 17:
    case 27:
      if (kind == 20) return 32;
      if (kind == 21) return (rd_i32(record + kKind21EntryCount) + 1) * 12;
      if (kind == 22) return (rd_u16(record + kKind22EntryCount) + 3) * 8;
      return 0;
    case 21:
    case 30: return (kind == 14 || kind == 15) ? static_cast<int32_t>(((w0 & 0xFFFF) + 6) * 4) : 0;
    case 22: {
      const int32_t n = static_cast<int32_t>((w0 >> 12) & 0xFFu);
      if (kind == 18 || kind == 28) return ((n * 2 + 3) & ~3) + 4;
      return ((n * 4 + 3) & ~3) + 4;
    }
    case 23: return kind == 17 ? 32 : 0;
    default: return 0;
  }
}

int tmq_tile_InstallRecordSizeHook() {
  TmqDalWork* work = tmq_dal_current();
  if (work == nullptr) return -1;
  tmq_dal_open_data_set(work);
  work->record_size[0] = tmq_tile_RecordSizeHook;
  work->record_size[1] = nullptr;
  work->record_size[2] = nullptr;
  return 0;
}
