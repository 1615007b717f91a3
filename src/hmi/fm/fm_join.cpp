// The FM transmitter joined to the running program: the district lookups of
// the POI module and the map, the plug-in's two hooks, the main-window timers,
// the panel's widgets on the map page, and the services the shared map
// toolbar, the position event and the bottom bar ask of the feature.
#include "hmi/fm/fm_join.h"

#include <cstdint>
#include <cstring>

#include "core/startup_links.h"
#include "dal/aux_db.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/services/empty_slot.h"
#include "poi/module.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

// Plug-in hooks of the feature: 38 may tune the station itself, 71 may keep
// the panel from asking the transmitter; both answer -1 when not handled.
constexpr int kHookTune = 38;
constexpr int kHookStatus = 71;
// Vehicle position of the map module (slot 57, type 0).
constexpr int kVehiclePoint = 0;
// Guidance bits 14..19 of the first word: a route view is up.
constexpr uint32_t kRouteViewBits = 0x3Fu << 14;

constexpr int kKeyFocusByte = 1263;
constexpr uint32_t kStatusBar = 2012113, kStatusBarAlt = 2012114;
constexpr int32_t kLabelRows[2] = {2012151, 2012156};
constexpr int32_t kFrequencyRows[2] = {2012152, 2012157};
constexpr int32_t kNameRows[2] = {2012154, 2012159};

uint8_t* settings() { return tmq_hmi_Params().settings; }
int mode() { return tmq_hmi_FmMode(); }

intptr_t plugin_hook(int slot, intptr_t argument, bool withArgument) {
  TmqFn fn = tmq_sys_PluginHook(slot);
  if (fn == nullptr) return -1;
  if (withArgument) return reinterpret_cast<intptr_t (*)(intptr_t)>(fn)(argument);
  return reinterpret_cast<intptr_t (*)()>(fn)();
}

// ---- what the feature asks of the modules ----

int district_record(int32_t code, int32_t* self, int32_t* parent) {
  if (code <= 0) return 0;
  TmqDistrictInfo d{};
  int32_t words[4] = {};
  // The tree's root (level 0) holds the provinces and is no district of its own.
  if (tmq_poi_GetDistrictInfo(code, &d, words) != 0 || d.level <= 0) return 0;
  *self = d.code;
  *parent = d.parent;
  return 1;
}

int32_t vehicle_district() {
  int32_t point[2] = {};
  if (tmq_hc_map_GetCenter(kVehiclePoint, point) != 0) return -1;
  int32_t code = 0;
  return tmq_dal_get_district_at_point(point[0], point[1], &code) == 0 && code > 0 ? code : -1;
}

int route_view_active() {
  TmqGuideState g{};
  if (tmq_hc_rp_GetGuideInfo(0, &g) != 0) return 0;
  uint32_t first = 0;
  std::memcpy(&first, &g, sizeof first);
  return (first & kRouteViewBits) != 0 && tmq_hc_map_GetRouteViewFlag() == 1 ? 1 : 0;
}

// The hook takes the hook table, which it does not read.
int plugin_allows_status() { return static_cast<int>(plugin_hook(kHookStatus, 0, true)); }
int plugin_tune(const TmqFmStation* station) {
  return static_cast<int>(plugin_hook(kHookTune, reinterpret_cast<intptr_t>(station), true));
}

void on_panel_timer() { tmq_hmi_OnRadioPanelTimer(); }
void on_blink_timer() { tmq_hmi_OnRadioBlinkTimer(); }
// A panel without a configured display time stays until a choice or a tap
// beside it.
void start_timer(int id, int ms) {
  if (ms <= 0) {
    shared_ui::KillTimer(static_cast<uintptr_t>(id));
    return;
  }
  if (id == kHmiFmPanelTimer) shared_ui::StartTimer(static_cast<uintptr_t>(id), static_cast<uint32_t>(ms), on_panel_timer);
  if (id == kHmiFmBlinkTimer) shared_ui::StartTimer(static_cast<uintptr_t>(id), static_cast<uint32_t>(ms), on_blink_timer);
}
void stop_timer(int id) { shared_ui::KillTimer(static_cast<uintptr_t>(id)); }

// ---- the panel on the map page ----

uint32_t panel_layer() { return mode() == kHmiFmFull ? 2013018u : 2013019u; }

// The picture of the status bar (the first when it is shown, else the second).
int32_t status_bar_picture() {
  const uint32_t bar = tmq_ui_IsWidgetVisible(kStatusBar, nullptr) != 0 ? kStatusBar : kStatusBarAlt;
  TmqUiHandle w = tmq_ui_ResolveWidget(bar, nullptr);
  if (w == nullptr) return 0;
  TmqImageRef ref{};
  if (tmq_ui_Ops(w)->GetImageRef(w, &ref) != 0) return 0;
  return static_cast<int32_t>(ref.picture);
}

// The auto-listen switch and the page's two check boxes of the feature.
void set_auto_listen_switch(int on) {
  if (mode() != kHmiFmFull) return;
  tmq_ui_SetToggleCheckedById(hmi_fm_widget::kAutoListen, on ? 1 : 0);
  TmqUiHandle top = tmq_ui_TopPage();
  if (TmqUiHandle box = tmq_ui_FindWidgetByName(top, "cbAutoListen1")) tmq_ui_SetToggleChecked(box, on ? 1 : 0);
  const uint8_t* s = settings();
  if (TmqUiHandle box = tmq_ui_FindWidgetByName(top, "cbRadioNoAsl3"); box != nullptr && s != nullptr)
    tmq_ui_SetToggleChecked(box, s[hmi_settings::kFmNoPanel] != 0 ? 1 : 0);
}

void refresh_panel(int show) {
  const uint32_t layer = panel_layer();
  if (tmq_ui_ResolveLayer(layer, nullptr) == nullptr) return;
  if ((tmq_ui_IsLayerVisible(layer, nullptr) != 0) != (show != 0)) {
    tmq_ui_SetLayerVisible(layer, nullptr, show);
    tmq_hmi_RedrawTopPage();
  }
  if (show == 0) return;
  TmqFmPanelView v{};
  if (!tmq_hmi_RadioPanelView(status_bar_picture(), &v)) return;
  for (int i = 0; i < kHmiFmPanelWidgets; ++i) {
    const uint32_t id = static_cast<uint32_t>(kHmiFmPanelFirstWidget + i);
    tmq_ui_SetWidgetVisible(id, nullptr, v.visible[i]);
    tmq_ui_SetWidgetEnabled(id, nullptr, v.enabled[i]);
  }
  for (int row = 0; row < 2; ++row) {
    if (v.name[row] == nullptr) continue;
    tmq_ui_SetWidgetText(static_cast<uint32_t>(kLabelRows[row]), nullptr, v.label);
    tmq_ui_SetWidgetText(static_cast<uint32_t>(kFrequencyRows[row]), nullptr, v.frequency[row]);
    tmq_ui_SetWidgetText(static_cast<uint32_t>(kNameRows[row]), nullptr, v.name[row]);
  }
  if (v.background != 0) {
    const int32_t bg = v.visible[0] ? kHmiFmPanelFirstWidget : kHmiFmPanelFirstWidget + 1;
    tmq_ui_SetWidgetImageRef(static_cast<uint32_t>(bg), nullptr, static_cast<uint32_t>(v.background), nullptr);
  }
  if (v.blinkWidget != 0)
    tmq_ui_SetWidgetImageRef(static_cast<uint32_t>(v.blinkWidget), nullptr, static_cast<uint32_t>(v.blinkImage),
                             nullptr);
  // The focus matters only to a unit driven by its keys (configuration byte 1263).
  if (v.focus != nullptr && tmq_sys_ConfigByte(kKeyFocusByte) == 1) tmq_ui_FocusWidget(tmq_ui_TopPage(), 0, v.focus);
  if (settings() != nullptr) set_auto_listen_switch(settings()[hmi_settings::kFmAutoTune]);
  tmq_hmi_RedrawTopPage();
}

int often_used_shown() { return tmq_ui_IsOftenUsedPopupShown() != 0 ? 1 : 0; }
void hide_often_used() { tmq_ui_HideOftenUsedPopup(); }
void restart_ui_timer() { tmq_ui_RestartUiTimer(); }

// ---- the shared map toolbar's services (stations counted from 1) ----

const TmqFmStation* station_of(int32_t station) {
  const TmqFmStationList* list = tmq_hmi_FmState().list;
  if (list == nullptr || station < 1 || station > 2) return nullptr;
  const TmqFmStation* s = &list->station[station - 1];
  return s->present != 0 ? s : nullptr;
}
int32_t station_count() {
  const TmqFmStationList* list = tmq_hmi_FmState().list;
  if (list == nullptr || list->station[0].present == 0) return 0;
  return list->station[1].present != 0 ? 2 : 1;
}
void remember_station(int32_t station) {
  if (station_of(station) != nullptr) tmq_hmi_SetFmSelection(tmq_hmi_FmState().district, station - 1);
}
void tune_station(int32_t station) {
  if (mode() == kHmiFmFull) tmq_hmi_TuneFmStation(station_of(station));
}
void make_station_current(int32_t station) {
  if (const TmqFmStation* s = station_of(station)) tmq_hmi_FmState().simulatedFrequency = s->frequency;
}
void start_radio(int32_t silent) { tmq_hmi_ShowRadioPanel(silent); }
void show_auto_listen() {
  if (settings() != nullptr) set_auto_listen_switch(settings()[hmi_settings::kFmAutoTune]);
  tmq_hmi_RedrawTopPage();
}
int32_t panel_shown() { return tmq_ui_IsLayerVisible(panel_layer(), nullptr) != 0 ? 1 : 0; }
// Only a panel on the screen is brought up to date: the redraw that hides the
// panel asks for this too, and must not show it again.
void update_radio_panel() {
  if (tmq_hmi_IsRadioPanelShown() && panel_shown()) refresh_panel(1);
}

// ---- position event and bottom bar ----

int fm_feature() { return mode() != kHmiFmOff ? 1 : 0; }
int follows_vehicle() { return mode() == kHmiFmFull ? 1 : 0; }
int32_t has_stations(uint32_t districtCode) {
  if (mode() == kHmiFmOff) return 0;
  return tmq_hmi_GetFmStations(tmq_hmi_GetFmDistrict(static_cast<int32_t>(districtCode))) != nullptr ? 1 : 0;
}
int32_t radio_feature() { return fm_feature(); }

using hmi_slots::FillEmpty;

}  // namespace

void tmq_hmi_JoinFm() {
  TmqFmServices& f = tmq_hmi_FmServices();
  FillEmpty(f.districtRecord, district_record);
  FillEmpty(f.vehicleDistrict, vehicle_district);
  FillEmpty(f.routeViewActive, route_view_active);
  FillEmpty(f.pluginAllowsStatus, plugin_allows_status);
  FillEmpty(f.pluginTune, plugin_tune);
  FillEmpty(f.pageName, tmq_hmi_TopPageName);
  FillEmpty(f.startTimer, start_timer);
  FillEmpty(f.stopTimer, stop_timer);
  FillEmpty(f.refreshPanel, refresh_panel);
  FillEmpty(f.setAutoListenSwitch, set_auto_listen_switch);
  FillEmpty(f.oftenUsedShown, often_used_shown);
  FillEmpty(f.hideOftenUsed, hide_often_used);
  FillEmpty(f.restartUiTimer, restart_ui_timer);

  TmqSharedServices* s = tmq_ui_SharedServices();
  FillEmpty(s->fmStationCount, station_count);
  FillEmpty(s->fmRememberStation, remember_station);
  FillEmpty(s->fmTuneStation, tune_station);
  FillEmpty(s->fmMakeStationCurrent, make_station_current);
  FillEmpty(s->fmStartRadio, start_radio);
  FillEmpty(s->showFmAutoListen, show_auto_listen);
  FillEmpty(s->updateRadioPanel, update_radio_panel);
  FillEmpty(s->fmPanelShown, panel_shown);

  TmqHmiEventServices& e = tmq_hmi_EventServices();
  FillEmpty(e.fmFeature, fm_feature);
  FillEmpty(e.fmFollowsVehicle, follows_vehicle);
  FillEmpty(e.setFmDistrict, tmq_hmi_SetFmDistrict);

  TmqMapPanelServices& p = tmq_hmi_PanelServices();
  FillEmpty(p.fmHasStations, has_stations);
  FillEmpty(p.radioFeature, radio_feature);
}
