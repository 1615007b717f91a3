// The extra point list "NAVIPLUGIN.QVD": four bytes of district code (the
// district of the map centre), then the file. Loaded as at start-up with the
// positions and the extra area asked for, then every directory code of the
// first entries looked up; the records read never pass the 200 of a district.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "fuzz_util.h"
#include "hmi/hmi.h"

namespace {

int32_t g_district = 0;
int Center(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  return 1;
}
int32_t DistrictAt(int32_t, int32_t) { return g_district; }
int LocationToPoint(const char* code, int32_t* x, int32_t* y) {
  *x = static_cast<int32_t>(std::strlen(code));
  *y = 0;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader rd(ByteSpan{data, size});
  g_district = rd.i32();
  if (!rd.ok()) return 0;
  static const std::string dir = fuzz::FreshDir("plugin_list");
  fuzz::WriteFile(dir + "/" + kHmiPluginListFile, data + 4, size - 4);
  static std::vector<uint8_t> config(hmi_cfg::kRecordSize, 0);
  std::snprintf(reinterpret_cast<char*>(config.data() + hmi_cfg::kDataRoot), 128, "%s", dir.c_str());
  wr_u16(config.data() + hmi_cfg::kExtraConfigArea, 12);
  tmq_hmi_Params().config = config.data();
  TmqPluginListServices& s = tmq_hmi_PluginListServices();
  s.mapCenter = Center;
  s.districtAt = DistrictAt;
  s.locationToPoint = LocationToPoint;
  tmq_hmi_LoadPluginList();
  TmqPluginListState& st = tmq_hmi_PluginListState();
  for (int i = 0; i < 4 && st.directoryRead && i < st.entries; ++i) {
    g_district = rd_i32(st.directory + i * hmi_plugin_entry::kSize + hmi_plugin_entry::kDistrict);
    tmq_hmi_LoadPluginListDistrict(&st, 1);
    if (st.recordCount < 0 || st.recordCount > kHmiPluginMaxRecords) std::abort();
  }
  tmq_hmi_FreePluginList();
  tmq_hmi_Params().config = nullptr;
  return 0;
}
