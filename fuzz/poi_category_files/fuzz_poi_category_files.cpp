// The POI category add-on files (the input is a bundle of "NAVITCBASE.dll",
// "NAVIEXTRA.dll", "NAVITCLOGIC.dll" and "NAVICS.DLL"): the tables built with
// an add-on category, handed over, the code pairs read, and the hooks that
// read them run over every category code found.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "fuzz_util.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"

namespace {
int32_t g_added = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = fuzz::FreshDir("poi_category_files");
  fuzz::FreshDir("poi_category_files");
  fuzz::WriteBundle(dir, data, size);
  tmq_hmi_ResetPoiCategories();
  tmq_hmi_ResetPoiSearchHooks();
  TmqPoiCategoryServices& s = tmq_hmi_PoiCategoryServices();
  s.dataRoot = [] { return dir; };
  s.resourceRoot = [] { return std::string(); };
  s.timedDayNight = [] { return 0; };
  s.addTable = [](TmqDistrictInfo* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) g_added += entries[i].level;
    return 0;
  };
  s.selectTable = [](int32_t) { return 0; };
  tmq_hmi_PoiHookServices().topPage = [] { return "S3"; };
  tmq_hmi_PoiHookServices().pluginNameHook = nullptr;
  TmqPoiAddOnConfig& c = tmq_hmi_PoiAddOnConfig();
  c.mode = 12;
  c.code = 20169999;
  c.name[0] = u'X';
  tmq_hmi_LoadPoiAddOnData();
  tmq_hmi_InstallPoiCategories();
  tmq_hmi_LoadNavicsData();
  std::vector<int32_t> codes;
  for (const auto* table : {&tmq_hmi_FirstCategoryTable(), &tmq_hmi_SecondCategoryTable(),
                            &tmq_hmi_SideCategoryList()})
    for (const TmqCategoryEntry& e : *table) codes.push_back(e.code);
  for (const TmqCsEntry& p : tmq_hmi_CsEntries()) codes.push_back(p.code);
  if (codes.size() > 64) codes.resize(64);
  for (int32_t code : codes) {
    tmq_hmi_BeginCategorySearch(3, code);
    int32_t list[8] = {code};
    int32_t count = 1;
    tmq_hmi_ExpandCategoryList(list, &count, 8);
    if (count < 0 || count > 8) std::abort();
    tmq_hmi_EndCategorySearch();
    TmqPoiResult r{};
    r.class_code = static_cast<uint32_t>(code);
    const char16_t name[] = u"a[b]c[d";
    for (size_t k = 0; k < sizeof name / 2; ++k) r.name[k] = name[k];
    tmq_hmi_OnPoiResult(1, &r);
    if (r.name[31] != 0) std::abort();
    // The next code, wrapping at the end of the range (a file may hold INT32_MAX).
    tmq_hmi_CompareByCsOrder(code, static_cast<int32_t>(static_cast<uint32_t>(code) + 1u));
  }
  tmq_hmi_FreeNavicsData();
  tmq_hmi_FreePoiAddOnData();
  return 0;
}
