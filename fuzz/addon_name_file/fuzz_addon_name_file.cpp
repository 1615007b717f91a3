// The add-on POI file "NAVIPLUGIN.QVD" as the name searches read it: four
// bytes of district code, then the file. Opened, then every search form run
// on that district's city and on the first index entries: a result always
// carries a terminated name, and the counts never pass the 200 records a
// city's block holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "hmi/poi_addon/addon_name_file.h"
#include "util/byte_io.h"
#include "util/geo_types.h"

namespace {

int32_t g_district = 0;
int32_t DistrictAt(int32_t, int32_t) { return g_district; }
int Level(int32_t code) { return code >= 100000 ? 2 : 1; }
int32_t City(int32_t code) { return code / 100; }
// Turns the first two characters into a point, 1000 units per character value: "AB" gives (65000,
// 66000), which lies inside the search square used below.
int CodeToPoint(const char* code, int32_t* x, int32_t* y) {
  *x = static_cast<int32_t>(code[0]) * 1000;
  *y = static_cast<int32_t>(code[1]) * 1000;
  return 0;
}

void Check(int32_t count, const TmqPoiResult* out, int32_t capacity) {
  // The count is checked before the loop uses it as an index limit.
  if (count < 0 || count > capacity || count > addon_file::kBlockRecords) std::abort();
  for (int32_t i = 0; out != nullptr && i < count; ++i)
    if (out[i].name[31] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader rd(ByteSpan{data, size});
  g_district = rd.i32();
  // Fewer than four bytes stop here, so size - 4 below cannot wrap round.
  if (!rd.ok()) return 0;
  static const std::string dir = fuzz::FreshDir("addon_name_file");
  const std::string path = dir + "/" + kHmiAddOnNameFile;
  fuzz::WriteFile(path, data + 4, size - 4);
  TmqAddOnNameServices& s = tmq_hmi_AddOnNameServices();
  s.districtAt = DistrictAt;
  s.districtLevel = Level;
  s.cityOf = City;
  s.codeToPoint = CodeToPoint;
  if (tmq_hmi_OpenAddOnNameFile(path.c_str()) != 0) return 0;
  const TmqAddOnNameFile& f = tmq_hmi_AddOnNameFile();
  const int32_t category = ByteSpan(f.header.data(), f.header.size()).i32(addon_file::kCategory);
  // Eight records more than a block holds, so a search returning 201 to 208 results is caught by
  // the count check instead of being hidden by the capacity.
  static TmqPoiResult out[addon_file::kBlockRecords + 8];
  const TmqMapPoint at{0, 0};
  const TmqMapPoint area[4] = {{-100000, -100000}, {200000, -100000}, {200000, 200000}, {-100000, 200000}};
  // Round -1 uses the district from the input, which the index need not contain; rounds 0 to 2
  // take the code at the start of each index entry.
  for (int e = -1; e < 3 && e < f.entries; ++e) {
    const int32_t district =
        e < 0 ? g_district : ByteSpan(f.index.data(), f.index.size()).i32(e * addon_file::kEntrySize);
    g_district = district;
    const int32_t n = tmq_hmi_ExtSearchByName(nullptr, kAddOnMatchText, category, district);
    if (n < 0 || n > addon_file::kBlockRecords) std::abort();
    for (int32_t i = 0; i < n; ++i) {
      TmqPoiResult r{};
      tmq_hmi_ExtGetResult(i, &r);
      if (r.name[31] != 0) std::abort();
      char16_t detail[addon_file::kDetailSize / 2];
      // The detail text is checked only when the read returns 1, and its last unit must then be
      // zero.
      if (tmq_hmi_ExtReadDetail(i, detail) == 1 && detail[addon_file::kDetailSize / 2 - 1] != 0) std::abort();
    }
    int32_t count = 0;
    const int32_t capacity = static_cast<int32_t>(sizeof out / sizeof out[0]);
    if (tmq_hmi_ExtSearchNear(&at, 100000, category, u"a", kAddOnMatchContains, &count, out, capacity) == 0)
      Check(count, out, capacity);
    if (tmq_hmi_ExtSearchInArea(area, 4, category, nullptr, 0, &count, out, capacity) == 0) Check(count, out, capacity);
  }
  tmq_hmi_CloseAddOnNameFile();
  return 0;
}
