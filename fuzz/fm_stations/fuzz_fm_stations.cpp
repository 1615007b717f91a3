// The FM station table "RURUDO.QVD": four bytes of district code to look up,
// then the table. The lookup is run for that district and for the codes the
// table's first directory entries name; every station found must carry a
// terminated name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hmi/fm/fm_stations.h"
#include "util/byte_io.h"

namespace {

void Lookup(const std::vector<uint8_t>& table, int32_t district) {
  if (table.empty()) return;
  FILE* f = fmemopen(const_cast<uint8_t*>(table.data()), table.size(), "rb");
  if (!f) return;
  TmqFmStationList list{};
  if (tmq_hmi_ReadFmStations(f, district, &list)) {
    if (!list.station[0].present) std::abort();
    for (const TmqFmStation& s : list.station)
      if (s.name[hmi_fm_station::kNameChars - 1] != 0) std::abort();
  }
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader rd(ByteSpan{data, size});
  const int32_t district = rd.i32();
  if (!rd.ok()) return 0;
  const std::vector<uint8_t> table(data + 4, data + size);
  Lookup(table, district);
  ByteSpan span{table.data(), table.size()};
  const uint32_t directory = span.u32(hmi_fm_file::kDirectoryOffset);
  for (int i = 0; i < 4; ++i) {
    const int64_t at = int64_t{directory} + int64_t{i} * hmi_fm_dir::kSize + hmi_fm_dir::kDistrict;
    if (!span.has(at, 4)) break;
    Lookup(table, span.i32(at));
  }
  return 0;
}
