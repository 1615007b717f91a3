// The online district table's file "OnlineDisTable.qvd" as the POI module
// loads it, and the district searches over what it loaded. Input: the file,
// read as it is; then the same bytes once more with the body zero-filled to
// its size and the body digest and header check made to hold, so that the
// entries and counts are read past the checks.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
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
// by the bytes, up to a few thousand of them; a new body is digested whole.
void BodyDigest(const std::vector<uint8_t>& file, size_t taken, uint8_t* out) {
  static std::unordered_map<std::string, std::array<uint8_t, 16>> known;
  const std::string key(reinterpret_cast<const char*>(file.data()) + kHeader, taken > kHeader ? taken - kHeader : 0);
  if (auto it = known.find(key); it != known.end()) {
    std::memcpy(out, it->second.data(), 16);
    return;
  }
  TmqMd5Context md5;
  tmq_util_Md5Init(&md5);
  tmq_util_Md5Update(&md5, file.data() + kHeader, kTmqOnlineDistrictBody);
  tmq_util_Md5Final(out, &md5);
  if (known.size() >= 4096) known.clear();
  std::memcpy(known[key].data(), out, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TmqOnlineDistrictTable* table = tmq_poi_OnlineDistricts();
  if (!tmq_poi_AllocOnlineDistricts(table)) return 0;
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
  tmq_poi_FreeOnlineDistricts(table);
  return 0;
}
