// The truck and time sub-layer blocks of a routing cell as the route search
// reads them. Input: one selector byte (bit 0: the time sub-layer), two
// 16-bit offsets into the block where its records start and end (the per-link
// record numbers follow the end), then the block. Every link's record is
// looked up and tested against a lorry and a date (items, restriction
// entries and condition groups of its data included).
#include <cstdint>
#include <vector>

#include "rp/search/link_restrictions.h"
#include "rp/search/routing_cell.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 5;
  if (size < kHead || size > (1u << 20)) return 0;
  const bool time = data[0] & 1;
  const std::vector<uint8_t> block(data + kHead, data + size);
  const size_t first = rd_u16(data + 1), last = rd_u16(data + 3);
  if (block.empty() || first > block.size() || last > block.size()) return 0;
  TmqRpCell cell;
  cell.id = 1;
  cell.desc.flags = time ? 1 << 2 : 1 << 1;
  const uint8_t* b = block.data();
  if (time) {
    cell.desc.third_data = b, cell.desc.third_size = static_cast<int32_t>(block.size());
    cell.desc.sub42_start = b + first, cell.desc.sub42_end = b + last;
  } else {
    cell.desc.second_data = b, cell.desc.second_size = static_cast<int32_t>(block.size());
    cell.desc.sub39_start = b + first, cell.desc.sub39_end = b + last;
  }
  TmqRpVehicleValues lorry;
  lorry.value[0] = 1200, lorry.value[1] = 250, lorry.value[2] = 400, lorry.value[3] = 1800;
  lorry.flags = 0x1000000, lorry.kind = 8;
  const TmqRpDate date{2026, 4, 10};
  for (int32_t link = 0; link <= 300; ++link) {
    ByteSpan record, sub;
    if (!tmq_rp_SublayerRecord(cell, time ? kRpTimeSublayer : kRpTruckSublayer, link, &record, &sub)) continue;
    if (time) {
      tmq_rp_TimeRestricted(tmq_rp_TimeItem(record, sub), date, true);
    } else {
      tmq_rp_TruckRestricted(record, sub, link % 8, lorry, 0, date);
      tmq_rp_DimensionLimits(record, link % 8, false, lorry, 0);
      TmqRpRestrictionEntry entries[kRpMaxRestrictionEntries];
      const int32_t n = tmq_rp_CollectSpecialEntries(record, sub, lorry, date, entries, kRpMaxRestrictionEntries);
      if (n < 0 || n > kRpMaxRestrictionEntries) __builtin_trap();
      tmq_rp_EntriesName(entries, n, 1, link);
    }
  }
  return 0;
}
