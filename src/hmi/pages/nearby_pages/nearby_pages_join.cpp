// The nearby pages joined to the engine: their entries of the all-pages
// table, the services over the route module, the map view, the POI
// module's category tables and its search of the POI types near a point or
// along the route, the nearby results page's range and category sources,
// and the result tip's hooks of the main window and of the browse pages.
#include <cstring>
#include <vector>

#include "core/shell/shell.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/page_access.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/nearby_pages/nearby_kit.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/poi_addon/poi_categories.h"
#include "poi/module/poi_module.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "rp/module/route_kinds.h"
#include "tile/module/map_module.h"
#include "ui/pages/all_pages.h"
#include "ui/pages/page_support.h"

using namespace nearby;

namespace {

constexpr int32_t kCentreByMode = 2;
constexpr uint8_t kStartupComplete = 2;

// ---- pages ----
// The pages open with their all-pages table entries; N2 opened from N is
// named after its layout.
int32_t open_page(const char* name) {
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (tmq_hmi_PageTableDescriptor(table, name, &d)) {
    if (std::strcmp(name, "N2") == 0) d.GetPageName = nullptr;
    return tmq_hmi_OpenPage(&d);
  }
  const TmqPageDescriptor* fixed = tmq_hmi_PageDescriptor(name);
  return fixed != nullptr && tmq_hmi_OpenPage(fixed) ? 1 : 0;
}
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
// The module's list filter keeps every entry; the top-level classes (kind 1)
// are the entries of level 1, counted here.
const TmqPoiDistrictList* current_list() {
  const TmqPoiModuleState* s = tmq_poi_GetState();
  return s != nullptr && s->current_list != nullptr && s->current_list->count > 0 ? s->current_list : nullptr;
}
bool of_kind(const TmqDistrictInfo& e, int32_t kind) { return kind == 0 || e.level == 1; }

int32_t category_count(int32_t kind) {
  const TmqPoiDistrictList* list = current_list();
  int32_t n = 0;
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) n += of_kind(list->entries[i], kind) ? 1 : 0;
  return n;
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

// The types of the last type search, the chosen class's own.
std::vector<TmqDistrictInfo> g_types;

int32_t category_entry(int32_t tableFlag, int32_t kind, int32_t index, TmqNearbyClassEntry* out) {
  if (out == nullptr || index < 0) return -1;
  if (tableFlag == 0) {
    if (index >= static_cast<int32_t>(g_types.size())) return -1;
    copy_entry(g_types[static_cast<size_t>(index)], out);
    return 0;
  }
  const TmqPoiDistrictList* list = current_list();
  for (int32_t i = 0, n = 0; list != nullptr && i < list->count; ++i) {
    if (!of_kind(list->entries[i], kind)) continue;
    if (n++ == index) {
      copy_entry(list->entries[i], out);
      return 0;
    }
  }
  return -1;
}

// The module finds the entries of a level whose POIs lie in the area; the
// chosen class's own types are kept. (Its search below a given code looks
// the code up among the districts, which category codes are not.)
int32_t keep_types_of(int32_t code, int32_t found) {
  g_types.clear();
  for (int32_t i = 0; i < found; ++i) {
    TmqDistrictInfo d{};
    if (tmq_poi_FetchListDistrict(0, 0, i, &d) != 0) break;
    if (d.parent == code) g_types.push_back(d);
  }
  return static_cast<int32_t>(g_types.size());
}
int16_t level_below(int32_t code) {
  const TmqPoiDistrictList* list = current_list();
  for (int32_t i = 0; list != nullptr && i < list->count; ++i)
    if (list->entries[i].code == code) return static_cast<int16_t>(list->entries[i].level + 1);
  return 2;
}
int32_t search_types_near(int32_t code, const int32_t* point, int32_t radius) {
  const TmqMapPoint at{point[0], point[1]};
  const int32_t found = tmq_poi_FindDistrictsWithPois(nullptr, 0, &at, 0, level_below(code), radius, 0, 0);
  return keep_types_of(code, found);
}
int32_t search_types_along_route(int32_t code, int32_t width, int32_t length) {
  const int32_t found = tmq_poi_FindDistrictsWithPois(nullptr, 0, nullptr, 0, level_below(code), width, length, 0);
  return keep_types_of(code, found);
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
  TmqNearbyClassEntry e{};
  for (const TmqDistrictInfo& d : g_types)
    if (d.code == code) {
      copy_entry(d, &e);
      to_category(e, out);
      return 0;
    }
  for (int32_t i = 0; category_entry(1, 0, i, &e) == 0; ++i)
    if (e.code == code) {
      to_category(e, out);
      return 0;
    }
  return -1;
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
            tmq_hmi_N_OnInput, tmq_hmi_N_OnBeforeDraw, tmq_hmi_N_OnAfterDraw, tmq_hmi_N_OnExit);
  join_page(kNearbyEntryN1, tmq_hmi_N1_GetLayoutName, tmq_hmi_N1_OnInit, tmq_hmi_N1_OnActivate, tmq_hmi_N1_OnCommand,
            tmq_hmi_N1_OnInput, tmq_hmi_N1_OnBeforeDraw, tmq_hmi_N1_OnAfterDraw, tmq_hmi_N1_OnExit);
  join_page(kNearbyEntryN2, tmq_hmi_N2_GetLayoutName, tmq_hmi_N2_OnInit, tmq_hmi_N2_OnActivate, tmq_hmi_N2_OnCommand,
            tmq_hmi_N2_OnInput, tmq_hmi_N2_OnBeforeDraw, tmq_hmi_N2_OnAfterDraw, tmq_hmi_N2_OnExit);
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
