// The online district table's file "OnlineDisTable.qvd" as the POI module
// loads it, and the district searches over what it loaded. Input: the file,
// read as it is; then the same bytes once more with the body zero-filled to
// its size and the body digest and header check made to hold, so that the
// entries and counts are read past the checks.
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

// The digest of the repaired body, which is the input's bytes past the header
// and zeros to its fixed size. Most mutations leave those bytes as some input
// before had them (the header is most of a short input), so digests are kept
// by a hash of the bytes in a fixed table, which allocates nothing (an input
// that leaves more allocations than frees is run again for leaks); a new body
// is digested whole.
uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h ^ n;
}

void BodyDigest(const std::vector<uint8_t>& file, size_t taken, uint8_t* out) {
  struct Known {
    uint64_t key = 0;
    bool set = false;
    std::array<uint8_t, 16> digest{};
  };
  static std::array<Known, 4096> known;
  const size_t body = taken > kHeader ? taken - kHeader : 0;
  const uint64_t key = Fnv1a(file.data() + kHeader, body);
  Known& k = known[key % known.size()];
  if (k.set && k.key == key) {
    std::memcpy(out, k.digest.data(), 16);
    return;
  }
  TmqMd5Context md5;
  tmq_util_Md5Init(&md5);
  tmq_util_Md5Update(&md5, file.data() + kHeader, kTmqOnlineDistrictBody);
  tmq_util_Md5Final(out, &md5);
  k.key = key;
  k.set = true;
  std::memcpy(k.digest.data(), out, 16);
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
  BodyDigest(file, taken, file.data() + 256);
  tmq_ud_BuildHeader(file.data(), tmq_ud_KindInfo(kUdKindOnlineDisTable).name, kHeader, 1, 0);
  tmq_poi_ParseOnlineDistrictFile(table, ByteSpan(file.data(), file.size()), "");
  search(table);
  return 0;
}
