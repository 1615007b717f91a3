// The nearby pages joined to the engine: their entries of the all-pages
// table, the services over the route module, the map view, the POI
// module's category tables and its search of the POI types near a point or
// along the route, the nearby results page's range and category sources,
// and the result tip's hooks of the main window and of the browse pages.
#include <cstring>

#include "core/shell.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/category_pages/category_pages.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/nearby_pages/nearby_kit.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/poi_addon/poi_categories.h"
#include "poi/module.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"

using namespace nearby;

namespace {

constexpr int32_t kCentreByMode = 2;
constexpr int32_t kPoiAccessNearby = 2;
constexpr uint8_t kStartupComplete = 2;

// ---- pages ----
// The pages open with their all-pages table entries; N2 opened from N is
// named after its layout.
int32_t open_page(const char* name) { return tmq_hmi_OpenNamedPage(name, std::strcmp(name, "N2") == 0); }
int32_t poll_input(TmqUiEvent* out) { return tmq_sys_PollInput(out); }

// ---- route planning and the map ----
int32_t destination(TmqNearbyPlanPoint* out) {
  TmqPlanPoint p{};
  if (tmq_hc_rp_CopyDestination(&p) != 0) return -1;
  *out = TmqNearbyPlanPoint{};
  out->x = p.x;
  out->y = p.y;
  static_assert(kPlanPointNameChars == kNearbyPlanNameUnits, "the plan point's name fits the page's");
  // The plan point's name need not be terminated: the last unit stays 0.
  CopyText(out->name, p.name, kNearbyPlanNameUnits);
  return 0;
}
int32_t map_centre(int32_t* point) { return tmq_hc_map_GetCenter(kCentreByMode, point); }

// ---- the POI category tables ----
// Kind 0 is the nearby page's category list (the module's level-0 filter),
// kind 1 the top-level classes (its level-1 filter); either is read from the
// module's filtered view, after the filter of that kind. Table flag 0 reads the types of the last type
// search from the module's district results.
int32_t category_count(int32_t kind) {
  const int32_t n = tmq_poi_FilterListDistricts(kind == 0 ? 0 : 1, nullptr, 0);
  return n > 0 ? n : 0;
}

void copy_entry(const TmqDistrictInfo& in, TmqNearbyClassEntry* out) {
  *out = TmqNearbyClassEntry{};
  out->code = in.code;
  out->level = in.level;
  out->childCount = in.child_count;
  out->parent = in.parent;
  constexpr size_t kInUnits = sizeof(in.text) / sizeof(in.text[0]);
  CopyText(out->name, in.text, kInUnits < kNearbyNameUnits ? kInUnits : kNearbyNameUnits);
}

int32_t category_entry(int32_t tableFlag, int32_t kind, int32_t index, TmqNearbyClassEntry* out) {
  if (out == nullptr || index < 0) return -1;
  // The view holds what the last filter chose: filter by the asked kind first.
  if (tableFlag != 0) category_count(kind);
  TmqDistrictInfo d{};
  if (tmq_poi_FetchListDistrict(tableFlag == 0 ? 0 : 1, 0, index, &d) != 0) return -1;
  copy_entry(d, out);
  return 0;
}

// The types of one class whose POIs lie in the area: the module's search
// below the class code.
int32_t search_types_near(int32_t code, const int32_t* point, int32_t radius) {
  const TmqMapPoint at{point[0], point[1]};
  return tmq_poi_FindDistrictsWithPois(nullptr, 0, &at, code, 0, radius, 0, 0);
}
int32_t search_types_along_route(int32_t code, int32_t width, int32_t length) {
  return tmq_poi_FindDistrictsWithPois(nullptr, 0, nullptr, code, 0, width, length, 0);
}

// ---- the nearby results page's category sources ----
void to_category(const TmqNearbyClassEntry& e, TmqNearbyCategory* out) {
  *out = TmqNearbyCategory{};
  out->code = e.code;
  static_assert(sizeof out->name == sizeof e.name, "a category name fits the results page's");
  CopyText(out->name, e.name, kNearbyNameUnits);
}
int32_t category_by_index(int32_t table, int32_t index, TmqNearbyCategory* out) {
  TmqNearbyClassEntry e{};
  if (category_entry(table == 0 ? 0 : 1, 0, index, &e) != 0) return -1;
  to_category(e, out);
  return 0;
}
int32_t category_by_code(int32_t code, TmqNearbyCategory* out) {
  TmqDistrictInfo d{};
  if (tmq_poi_GetListDistrictInfo(0, code, &d) != 0) return -1;
  TmqNearbyClassEntry e{};
  copy_entry(d, &e);
  to_category(e, out);
  return 0;
}

// ---- the result tip ----
void toggle_tip_on_input(const TmqUiEvent* event) {
  if (event != nullptr) tmq_hmi_ToggleResultTip(event, 0);
}
void show_result_tip(int32_t textNumber) {
  tmq_hmi_SetResultTipText(tmq_hmi_LoadString(textNumber));
  tmq_hmi_ToggleResultTip(nullptr, 1);
}

void join_page(int entry, const char* (*layout)(), void (*init)(TmqUiHandle), void (*activate)(TmqUiHandle),
               TmqUiClickFn command, int32_t (*input)(TmqUiHandle, const TmqUiEvent*),
               int32_t (*beforeDraw)(TmqUiHandle), void (*afterDraw)(TmqUiHandle), void (*exit)(TmqUiHandle)) {
  const TmqPageEntry handlers{layout, init, command, activate, input, beforeDraw, afterDraw, exit, layout};
  tmq_ui_SetPageHandlers(entry, &handlers);
}

}  // namespace

void tmq_hmi_JoinNearbyPageHandlers() {
  join_page(kNearbyEntryN, tmq_hmi_N_GetLayoutName, tmq_hmi_N_OnInit, tmq_hmi_N_OnActivate, tmq_hmi_N_OnCommand,
            nearby::NoInput, nearby::NoDraw, nearby::AfterDraw, tmq_hmi_N_OnExit);
  join_page(kNearbyEntryN1, tmq_hmi_N1_GetLayoutName, tmq_hmi_N1_OnInit, tmq_hmi_N1_OnActivate, tmq_hmi_N1_OnCommand,
            tmq_hmi_N1_OnInput, nearby::NoDraw, nearby::AfterDraw, tmq_hmi_N1_OnExit);
  join_page(kNearbyEntryN2, tmq_hmi_N2_GetLayoutName, tmq_hmi_N2_OnInit, tmq_hmi_N2_OnActivate, tmq_hmi_N2_OnCommand,
            nearby::NoInput, nearby::NoDraw, nearby::AfterDraw, tmq_hmi_N2_OnExit);
}

void tmq_hmi_JoinNearbyPages() {
  TmqNearbyPagesServices& s = tmq_hmi_NearbyPagesServices();
  s.openPage = open_page;
  s.setTransition = [](int32_t kind) { tmq_hmi_SetPageTransition(kind); };
  s.playTransition = [] { tmq_hmi_PlayPageTransition(); };
  s.goBack = [] { tmq_hmi_GoBack(); };
  s.goHome = [] { tmq_hmi_GoHome(); };
  s.pollInput = poll_input;
  s.saveSettings = [] { tmq_hmi_SaveNaviParams(kHmiSaveSettings); };
  s.saveListParams = [] { tmq_hmi_SaveNaviParams(kHmiSavePoiOrder); };
  // The class order those saves keep is the nearby table's (the POI module's
  // access mode 2), whose use counts order the nearby lists.
  tmq_hmi_Params().services.getPoiOrder = [](uint8_t* out, int32_t capacity) {
    const int32_t kept = tmq_hmi_BeginPoiAccess(kPoiAccessNearby);
    const int32_t n = tmq_poi_CopyDistrictOrder(out, capacity);
    tmq_hmi_EndPoiAccess(kept);
    return n;
  };
  tmq_hmi_Params().services.setPoiOrder = [](const uint8_t* bytes, int32_t length) {
    const int32_t kept = tmq_hmi_BeginPoiAccess(kPoiAccessNearby);
    const int r = tmq_poi_RestoreDistrictOrder(bytes, length);
    tmq_hmi_EndPoiAccess(kept);
    return r;
  };
  s.markSettingsDirty = [] { tmq_hmi_AddPendingFlags(kHmiSaveSettings); };
  s.segmentCount = [] { return static_cast<int32_t>(tmq_hc_rp_GetRouteStatus()); };
  s.destination = destination;
  s.browseMode = [] { return static_cast<int32_t>(tmq_hc_map_GetBrowseMode()); };
  s.mapCentre = map_centre;
  s.selectCategoryTable = [](int32_t table) { tmq_hmi_SelectPoiCategoryTable(table); };
  s.categoryCount = category_count;
  s.categoryEntry = category_entry;
  s.searchTypesNear = search_types_near;
  s.searchTypesAlongRoute = search_types_along_route;
  s.classIcon = tmq_hmi_DrawPoiClassIcon;
  s.startupComplete = [] { return tmq_hmi_SysPagesState().startupByte == kStartupComplete; };
  // The nearby results page searches by the range and the categories of these pages.
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  b.nearbyRange = tmq_hmi_NearbyRange;
  b.categoryByIndex = category_by_index;
  b.categoryByCode = category_by_code;
  b.selectCategoryTable = s.selectCategoryTable;
  b.showResultTip = show_result_tip;
  tmq_sys_StartupLinks()->toggleResultTip = toggle_tip_on_input;
  tmq_hmi_JoinNearbyPageHandlers();
}
