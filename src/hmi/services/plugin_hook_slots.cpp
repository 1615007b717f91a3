// The HMI's words that hand a step to the head-unit plug-in's hook table
// first: the event hook of the pages (slot 50), the busy picture (12, 13), the
// keyword box (24), the re-planning steps (21, 25), the status-line clock and
// the satellite readout (11, 31), the default values (65) and the click on a
// search result (37) and the extra point list's file name (75). An empty hook
// answers -1, "not handled": the HMI then does its own step. Beside them the
// words of the head unit's integration: the extra point list's look-ups, the
// engine build's scheme, the host's option mask and the head-unit light byte;
// the handwriting pad's point and stroke hooks (28, 36); and the category
// list a category search hands the POI module (its code-list hook).
#include "hmi/services/plugin_hook_slots.h"

#include <cstdint>
#include <cstring>

#include "core/startup.h"
#include "core/startup_links.h"
#include "dal/aux_db.h"
#include "hmi/commands/place_actions.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_services.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_menu.h"
#include "hmi/settings/settings_record.h"
#include "hmi/services/empty_slot.h"
#include "poi/module.h"
#include "tile/module.h"
#include "util/zcode.h"

namespace {

constexpr intptr_t kNotHandled = -1;

enum : int {
  kHookClock = 11,
  kHookShowBusy = 12,
  kHookHideBusy = 13,
  kHookPositionReplan = 21,
  kHookKeywordBox = 24,
  kHookReplanNotice = 25,
  kHookSatellite = 31,
  kHookResultClick = 37,
  kHookEvent = 50,
  kHookDefaultValue = 65,
  kHookPluginListName = 75,
};

// Calls the hook with the words given; -1 when the plug-in left it empty.
template <typename... A>
intptr_t hook(int slot, A... args) {
  TmqFn fn = tmq_sys_PluginHook(slot);
  if (fn == nullptr) return kNotHandled;
  return reinterpret_cast<intptr_t (*)(A...)>(fn)(args...);
}

int32_t event_hook(int32_t event, int32_t value) { return static_cast<int32_t>(hook(kHookEvent, event, value)); }
int place_event_hook(int event, int value) { return event_hook(event, value); }
void page_event_hook(int32_t event, int32_t value) { event_hook(event, value); }

// The busy-picture hooks are handed the hook table, which they do not read.
int show_busy() { return static_cast<int>(hook(kHookShowBusy, static_cast<void*>(nullptr))); }
int hide_busy() { return static_cast<int>(hook(kHookHideBusy, static_cast<void*>(nullptr))); }

// The keyword hook reads the typed text from the HMI state's input record itself.
int keyword_box() {
  return static_cast<int>(hook(kHookKeywordBox, static_cast<void*>(nullptr), static_cast<void*>(nullptr),
                               intptr_t{0}, intptr_t{0}));
}

int position_replan(const char* page, int mask, uint32_t status) {
  return static_cast<int>(hook(kHookPositionReplan, page, mask, status));
}
int replan_notice(int answer, int automatic, int ask) {
  return static_cast<int>(hook(kHookReplanNotice, answer, automatic, ask));
}

int32_t clock_hook(int32_t* hours, int32_t* minutes) { return static_cast<int32_t>(hook(kHookClock, hours, minutes)); }
int32_t satellite_hook(const TmqUiRect* bounds) { return static_cast<int32_t>(hook(kHookSatellite, bounds)); }

// Any answer other than -1 is the default value.
int default_value(int kind, int index, int32_t* out) {
  const intptr_t v = hook(kHookDefaultValue, kind, index);
  if (v == kNotHandled) return -1;
  if (out != nullptr) *out = static_cast<int32_t>(v);
  return 0;
}

int32_t result_click(TmqUiHandle list, TmqUiHandle row, int32_t index) {
  return static_cast<int32_t>(hook(kHookResultClick, list, row, index));
}

// The pad's hooks: 0 when the plug-in took the point or draws the strokes.
int pad_point(int32_t x, int32_t y) { return static_cast<int>(hook(hmi_pad::kHookPadPoint, x, y)); }
int pad_draw() { return static_cast<int>(hook(hmi_pad::kHookPadDraw)); }

// ---- the POI module's category-list hook as the pages see it ----
// The POI module keeps a code-list editor without an answer; the pages hand
// over filters that answer. A page's filter runs through the trampoline; a
// hook the POI module had before is handed back to the page wrapped, so that
// putting it back restores it as it was.
using PoiCodesHook = void (*)(int32_t* codes, int32_t* count, int32_t limit);
TmqCategoryListHook g_pageFilter = nullptr;
PoiCodesHook g_wrapped = nullptr;
void run_page_filter(int32_t* codes, int32_t* count, int32_t limit) {
  if (g_pageFilter != nullptr) g_pageFilter(codes, count, limit);
}
int32_t run_wrapped(int32_t* codes, int32_t* count, int32_t limit) {
  if (g_wrapped != nullptr) g_wrapped(codes, count, limit);
  return 0;
}
TmqCategoryListHook category_list_hook() {
  TmqPoiHooks h{};
  tmq_poi_GetHooks(&h);
  if (h.edit_codes == nullptr) return nullptr;
  if (h.edit_codes == &run_page_filter) return g_pageFilter;
  g_wrapped = h.edit_codes;
  return &run_wrapped;
}
void set_category_list_hook(TmqCategoryListHook filter) {
  TmqPoiHooks h{};
  tmq_poi_GetHooks(&h);
  if (filter == nullptr) {
    h.edit_codes = nullptr;
  } else if (filter == &run_wrapped) {
    h.edit_codes = g_wrapped;
  } else {
    g_pageFilter = filter;
    h.edit_codes = &run_page_filter;
  }
  tmq_poi_SetHooks(&h);
}

// ---- the extra point list ----

int plugin_list_name(char* name) { return static_cast<int>(hook(kHookPluginListName, name)); }
// The map centre by the browse mode (map slot 57, type 2).
int map_centre(int32_t* x, int32_t* y) {
  int32_t p[2] = {};
  const int r = tmq_hc_map_GetCenter(2, p);
  if (r == 0) {
    *x = p[0];
    *y = p[1];
  }
  return r;
}
int32_t district_at(int32_t x, int32_t y) {
  int32_t code = 0;
  return tmq_dal_get_district_at_point(x, y, &code) == 0 && code > 0 ? code : -1;
}
int32_t level_one(int32_t code) {
  int32_t out = 0;
  return code > 0 && tmq_poi_GetDistrictAtLevel(code, 1, &out) == 0 ? out : -1;
}
int location_to_point(const char* code, int32_t* x, int32_t* y) {
  return code != nullptr ? tmq_zcode_ToPlace(code, x, y) : -1;
}

// ---- the head unit ----

// The engine builds by their scheme: 1 D001G002, 2 D002G003, 3 D003G004, 4 D004G005; 0 another.
int engine_scheme() {
  const char* name = tmq_sys_EngineName();
  if (name == nullptr) return 0;
  const char* schemes[] = {"D001G002", "D002G003", "D003G004", "D004G005"};
  for (int i = 0; i < 4; ++i)
    if (std::strstr(name, schemes[i]) != nullptr) return i + 1;
  return 0;
}

// With map dragging configured the host application takes only the first five
// input options (its option mask, 63 at start, becomes 31).
constexpr uint32_t kHostOptionsWithDragging = 31;
int limit_host_options() {
  TmqHostApp* host = tmq_sys_HostApp();
  if (host == nullptr || host->getInputParams == nullptr || host->setInputParams == nullptr) return 0;
  TmqInputParams params{};
  if (host->getInputParams(&params) != 1) return 0;
  params.flags = kHostOptionsWithDragging;
  return host->setInputParams(&params);  // 1 written
}

// The command state's head-unit light byte takes the menu's is-day flag.
void set_light_state(int32_t state) { tmq_hmi_Params().dayNightState = static_cast<uint8_t>(state); }

using hmi_slots::FillEmpty;

}  // namespace

void tmq_hmi_FillPluginHookSlots() {
  FillEmpty(tmq_hmi_PlaceServices().eventHook, place_event_hook);
  FillEmpty(tmq_hmi_MyDataServices().eventHook, event_hook);
  FillEmpty(tmq_hmi_RoutePlanPageServices().eventHook, event_hook);
  FillEmpty(tmq_hmi_SearchServices().eventHook, page_event_hook);
  FillEmpty(tmq_hmi_SettingsPagesServices().eventHook, page_event_hook);
  FillEmpty(tmq_hmi_SearchServices().categoryClickHook, result_click);

  TmqHmiRefreshServices& r = tmq_hmi_RefreshServices();
  FillEmpty(r.pluginShowBusy, show_busy);
  FillEmpty(r.pluginHideBusy, hide_busy);

  FillEmpty(tmq_hmi_InputServices().pluginSearchHook, keyword_box);
  FillEmpty(tmq_hmi_EventServices().pluginReplanHook, position_replan);
  FillEmpty(tmq_hmi_RouteServices().pluginReplanHook, replan_notice);

  TmqMapPanelServices& p = tmq_hmi_PanelServices();
  FillEmpty(p.clockHook, clock_hook);
  FillEmpty(p.satelliteHook, satellite_hook);
  FillEmpty(tmq_hmi_MapViewServices().pluginDefaultValue, default_value);

  TmqPadServices& pad = tmq_hmi_PadServices();
  FillEmpty(pad.pluginPoint, pad_point);
  FillEmpty(pad.pluginDraw, pad_draw);
  TmqBrowseServices& browse = tmq_hmi_BrowseServices();
  FillEmpty(browse.categoryListHook, category_list_hook);
  FillEmpty(browse.setCategoryListHook, set_category_list_hook);

  TmqPluginListServices& list = tmq_hmi_PluginListServices();
  FillEmpty(list.fileName, plugin_list_name);
  FillEmpty(list.mapCenter, map_centre);
  FillEmpty(list.districtAt, district_at);
  FillEmpty(list.levelOne, level_one);
  FillEmpty(list.locationToPoint, location_to_point);

  FillEmpty(tmq_hmi_RouteServices().engineScheme, engine_scheme);
  FillEmpty(tmq_hmi_SettingsServices().limitHostOptions, limit_host_options);
  FillEmpty(tmq_hmi_SettingsMenuServices().setLightState, set_light_state);
}
