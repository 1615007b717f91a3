// The HMI's words that hand a step to the head-unit plug-in's hook table
// first: the event hook of the pages (slot 50), the busy picture (12, 13), the
// keyword box (24), the re-planning steps (21, 25), the status-line clock and
// the satellite readout (11, 31), the default values (65) and the click on a
// search result (37). An empty hook answers -1, "not handled": the HMI then
// does its own step.
#include "hmi/services/plugin_hook_slots.h"

#include <cstdint>

#include "core/startup_links.h"
#include "hmi/commands/place_actions.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/input/input_services.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/routes/route_services.h"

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

template <typename T>
void fill(T*& member, T* fn) {
  if (member == nullptr) member = fn;
}

}  // namespace

void tmq_hmi_FillPluginHookSlots() {
  fill(tmq_hmi_PlaceServices().eventHook, place_event_hook);
  fill(tmq_hmi_MyDataServices().eventHook, event_hook);
  fill(tmq_hmi_RoutePlanPageServices().eventHook, event_hook);
  fill(tmq_hmi_SearchServices().eventHook, page_event_hook);
  fill(tmq_hmi_SettingsPagesServices().eventHook, page_event_hook);
  fill(tmq_hmi_SearchServices().categoryClickHook, result_click);

  TmqHmiRefreshServices& r = tmq_hmi_RefreshServices();
  fill(r.pluginShowBusy, show_busy);
  fill(r.pluginHideBusy, hide_busy);

  fill(tmq_hmi_InputServices().pluginSearchHook, keyword_box);
  fill(tmq_hmi_EventServices().pluginReplanHook, position_replan);
  fill(tmq_hmi_RouteServices().pluginReplanHook, replan_notice);

  TmqMapPanelServices& p = tmq_hmi_PanelServices();
  fill(p.clockHook, clock_hook);
  fill(p.satelliteHook, satellite_hook);
  fill(tmq_hmi_MapViewServices().pluginDefaultValue, default_value);
}
