// The online district table's file "OnlineDisTable.qvd" as the POI module
// loads it, and the district searches over what it loaded. Input: the file,
// read as it is; then the same bytes once more with the body zero-filled to
// its size and the header made to pass the checks, so that the entries and
// counts are read past them.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "poi/online_module.h"
#include "userdata/userdata.h"
#include "util/md5.h"

namespace {

constexpr size_t kHeader = 272;

void search(TmqOnlineDistrictTable* table) {
  TmqOnlineDistrict out[16];
  for (int32_t parent : {-1, -2, -3}) {
    int32_t count = 16;
    tmq_poi_FindDistrictsOnline(parent, nullptr, 0, 1, &count, out);
  }
  if (table->count > 0) {
    int32_t count = 16;
    tmq_poi_FindDistrictsOnline(table->entries[0].code, u"a", 2, 0, &count, out);
  }
}

// The digest of a body of zeros, that of every input no longer than the header.
const std::array<uint8_t, 16>& ZeroBodyDigest() {
  static const std::array<uint8_t, 16> digest = [] {
    const std::vector<uint8_t> zeros(kTmqOnlineDistrictBody, 0);
    std::array<uint8_t, 16> d{};
    TmqMd5Context md5;
    tmq_util_Md5Init(&md5);
    tmq_util_Md5Update(&md5, zeros.data(), kTmqOnlineDistrictBody);
    tmq_util_Md5Final(d.data(), &md5);
    return d;
  }();
  return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The table's arrays are made once: each parse starts from an empty table
  // and writes every entry it counts, and the indexes are rebuilt from those.
  TmqOnlineDistrictTable* table = tmq_poi_OnlineDistricts();
  static const bool allocated = tmq_poi_AllocOnlineDistricts(table);
  if (!allocated) return 0;
  tmq_poi_ParseOnlineDistrictFile(table, ByteSpan(data, size), "");
  // The repaired file: the input cut or padded with zeros to the full size,
  // in a buffer kept between inputs and cleared as far as the last one wrote.
  static std::vector<uint8_t> file(kHeader + kTmqOnlineDistrictBody, 0);
  static size_t dirty = file.size();
  const size_t taken = std::min(size, file.size());
  std::fill(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(dirty), 0);
  std::copy(data, data + taken, file.begin());
  dirty = std::max<size_t>(taken, kHeader);
  wr_u32(file.data() + 248, kHeader);
  wr_u32(file.data() + 252, kTmqOnlineDistrictBody);
  file[100] = 0;  // the map version "" of the loader
  // The checks of a repaired file pass by its making, and its body digest is
  // half a megabyte of hashing: only an input whose body is all zeros, whose
  // digest is known, goes through them. The others are read past them.
  if (taken <= kHeader) {
    std::memcpy(file.data() + 256, ZeroBodyDigest().data(), 16);
    tmq_ud_BuildHeader(file.data(), tmq_ud_KindInfo(kUdKindOnlineDisTable).name, kHeader, 1, 0);
    tmq_poi_ParseOnlineDistrictFile(table, ByteSpan(file.data(), file.size()), "");
  } else {
    tmq_ud_BuildHeader(file.data(), tmq_ud_KindInfo(kUdKindOnlineDisTable).name, kHeader, 1, 0);
    tmq_poi_ReadOnlineDistrictFile(table, ByteSpan(file.data(), file.size()));
  }
  search(table);
  return 0;
}
