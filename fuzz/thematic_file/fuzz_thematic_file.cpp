// The thematic data file "NAVISUB.QVD" (the input is the file): sized, loaded
// into its block, every province selected, filtered and searched.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "fuzz_util.h"
#include "dal/aux_db/district_db.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/thematic/thematic_data.h"
#include "hmi/thematic/thematic_districts.h"
#include "util/byte_io.h"

// The input becomes the thematic file under the folder that the config record names, and is sized
// from that config before anything is loaded. A successful load is walked through at most four
// provinces: projects are filtered by province first, then read back by row, then points are
// filtered and districts searched. The block is declared outside the load, so it is still alive
// when the thematic data is freed at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::FreshDir("thematic");
  static std::vector<uint8_t> config(hmi_cfg::kRecordSize, 0), settings(hmi_settings::kSize, 0);
  static bool once = [] {
    std::snprintf(reinterpret_cast<char*>(config.data() + hmi_cfg::kProgramRoot), hmi_cfg::kRootSize, "%s",
                  folder.c_str());
    config[hmi_cfg::kThematicData] = 1;
    TmqThematicServices& s = tmq_hmi_ThematicServices();
    // Zeroes the last four digits whatever level is asked for: 110105 gives 110000.
    s.districtAtLevel = [](int32_t code, int32_t) { return code / 10000 * 10000; };
    s.districtInfo = [](int32_t code, TmqDistrictInfo* out) {
      *out = TmqDistrictInfo{};
      out->code = code;
      // 110000 is reported as level 1, 110105 as level 2.
      out->level = code % 10000 == 0 ? 1 : 2;
      return true;
    };
    s.zcodeToPlace = nullptr;
    return true;
  }();
  (void)once;
  tmq_hmi_Params().config = config.data();
  tmq_hmi_Params().settings = settings.data();
  std::FILE* f = std::fopen((folder + "/NAVISUB.QVD").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const uint32_t bytes = tmq_hmi_GetThematicDataSize(config.data());
  // A block of at most 256 KB: the load clears its city area, which a header can make megabytes.
  if (bytes == 0 || bytes > (256u << 10)) return 0;
  std::vector<uint8_t> block(bytes);
  if (tmq_hmi_LoadThematicData(block.data(), bytes)) {
    for (int32_t i = 0; i < tmq_hmi_ThematicProvinceCount() && i < 4; ++i) {
      const int32_t code = rd_i32(tmq_hmi_ThematicProvince(i));
      tmq_hmi_FilterThematicProjects(code, true);
      for (int32_t r = 0; r < 4; ++r) tmq_hmi_ReadProjectDistricts(tmq_hmi_GetFilteredProject(r));
      int32_t count = 0;
      tmq_hmi_FilterProjectPoints(rd_i32(tmq_hmi_ThematicProject(0) ? tmq_hmi_ThematicProject(0) : data), code, &count);
      // Rows run from -2 up to and including count, so indexes below the first row and one past
      // the last are asked for too.
      for (int32_t r = -2; r < count + 1; ++r) tmq_hmi_GetThematicPoint(r);
      std::vector<TmqDistrictInfo> items(200);
      int32_t n = 200;
      tmq_hmi_SearchThematicDistricts(kThematicMatching, u"a", &n, items.data());
      // n carries the capacity in and the result count out, so it must be set back to 200 before
      // the second search.
      n = 200;
      tmq_hmi_SearchThematicDistricts(code, nullptr, &n, items.data());
      if (n < 0 || n > 200) std::abort();
    }
  }
  tmq_hmi_FreeThematicData();
  return 0;
}
