// The shared widgets' services record as the running HMI fills it.
#include "hmi/services/shared_page_services.h"

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/outside_slots.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/map_screen.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/home_office.h"
#include "hmi/routes/route_commands.h"
#include "hmi/services/hmi_service_slots.h"
#include "hmi/services/page_draw_services.h"
#include "hmi/services/script_pages.h"
#include "loc/module.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "userdata/often.h"
#include "util/byte_io.h"
#include "voice/voice.h"

namespace {

uint8_t g_dialogRefresh = 0;
// The route overview B04 as the HMI's page table opens it.
TmqPageDescriptor g_routeOverview{};

// GBK texts of the voice prompts: two bytes a character at most.
constexpr int32_t kPromptBytes = 512;

void* plugin_hook(int32_t number) { return reinterpret_cast<void*>(tmq_sys_PluginHook(number)); }
void mark_settings(uint32_t flags) { tmq_hmi_AddPendingFlags(flags); }
const char16_t* load_string(int32_t number) { return tmq_hmi_LoadString(number); }
void play_prompt_text(const char16_t* text, int32_t kind) {
  if (text == nullptr) return;
  char gbk[kPromptBytes] = {};
  tmq_ui_WideToGbkN(text, gbk, kPromptBytes);
  gbk[kPromptBytes - 1] = 0;
  tmq_ui_PlayPromptText(gbk, kind);
}
int32_t plan_route(int32_t kind, int32_t flag, int32_t preference) {
  return tmq_hmi_PlanRoute(kind, flag, preference, nullptr, nullptr);
}
void clear_route_plan_inputs(uint32_t mask) { tmq_hc_rp_ClearPlanPoints(mask); }
void drop_route() { tmq_hc_rp_DiscardRoute(); }
void save_route_params() { tmq_hc_rp_SaveParams(); }
void refresh_result_list() { tmq_ui_RefreshResultList(); }

int32_t browse_mode() { return tmq_hc_map_GetBrowseMode(); }
void set_view_kind(int32_t kind) { tmq_hc_map_SetViewKind(kind); }
int32_t view_kind() { return tmq_hc_map_GetViewKind(); }
int32_t scale_level() { return tmq_hc_map_GetScaleLevel(); }
int32_t max_scale_level() { return tmq_hc_map_GetMaxScaleLevel(); }
// Zooming in takes the finer scale level before the current one.
void scale_down() { tmq_hc_map_PrevScaleLevel(); }
void scale_up() { tmq_hc_map_NextScaleLevel(); }
void full_redraw() { tmq_hc_map_RequestRedrawAll(1, 0); }
void voice_set_mute(int32_t mute) { tmq_hc_voice_SetMute(mute); }
int32_t voice_mute_state() { return tmq_hc_voice_IsMuted(); }
void voice_set_volume(int32_t volume) { tmq_hc_voice_SetVolume(static_cast<uint32_t>(volume < 0 ? 0 : volume)); }

// The page of that name from the HMI's page table, else its fixed handler set.
void open_page(const char* name) { tmq_hmi_OpenNamedPage(name); }
void go_home() { tmq_hmi_ToolbarGoHome(tmq_ui_GetPageManager()); }
void go_office() { tmq_hmi_ToolbarGoOffice(tmq_ui_GetPageManager()); }
void select_map_tips(int32_t group) { tmq_hmi_SelectMapTips(static_cast<uint32_t>(group)); }
// The vehicle's heading: the 9-bit angle of positioning's position record
// (its table's slot 12, which takes the location lock); 0 while there is none.
constexpr int kLocSlotPosition = 12;
constexpr uint32_t kHeadingBits = 0x1FF;
int32_t heading_degrees() {
  auto* loc = tmq_hc_Module<TmqHcLocApi>(TMQ_ID_LOC);
  auto get = reinterpret_cast<int (*)(TmqHcPosition*, int32_t*)>(
      loc != nullptr ? tmq_hmi_ModuleSlot(loc->slot[kLocSlotPosition]) : nullptr);
  TmqHcPosition p{};
  if (get == nullptr || get(&p, nullptr) != 0) return 0;
  return static_cast<int32_t>((p.packed >> kPosHeadingShift) & kHeadingBits);
}
void broadcast_state(int32_t state) { tmq_sys_BroadcastState(state); }
// The map centre (type 2) and the browse centre (type 1); 0 when answered.
int32_t map_centre(TmqSharedPoint* out) {
  int32_t point[2] = {};
  const int32_t r = tmq_hc_map_GetCenter(2, point);
  if (r == 0 && out != nullptr) *out = TmqSharedPoint{point[0], point[1]};
  return r;
}
void set_browse_centre(const TmqSharedPoint* p) {
  if (p == nullptr) return;
  const int32_t point[2] = {p->x, p->y};
  tmq_hc_map_SetCenter(1, point);
}

// Home (0) and office (1): set when the place has a position (both
// coordinates positive) and is not marked unset.
int32_t often_used_place_set(int32_t index) {
  uint8_t item[kOftenUsedCallerSize] = {};
  if (tmq_ud_often_GetItem(index, item) != 0) return 0;
  const ByteSpan place(item, sizeof item);
  const bool unset = (place.u32(often_item::kFlags) & often_item::kUnset) != 0;
  return place.i32(often_item::kX) > 0 && place.i32(often_item::kY) > 0 && !unset ? 1 : 0;
}

uint8_t g_satelliteSystem = 0;

// Per fix: the satellite system the plug-in's receiver used last becomes the
// one the GPS icon shows, unless the icon follows the settings' choice.
constexpr int kSatelliteFromSettings = 2;
void copy_plugin_state() {
  const auto* state =
      static_cast<const TmqPluginState*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE));
  const uint8_t* config = tmq_hmi_Params().config;
  if (state == nullptr || state->receiver == nullptr || config == nullptr) return;
  if (config[shared_cfg::kSatelliteVariant] == kSatelliteFromSettings) return;
  g_satelliteSystem = static_cast<const TmqPluginReceiver*>(state->receiver)->system;
}

// The time of the last fix (local time) and its satellites; 0 without a fix.
int gps_clock(TmqHmiClock* out) {
  const plat::SystemTime* t = tmq_hc_loc_GetGpsTime();
  const TmqGpsFix* f = tmq_hc_loc_GetLastGpsFix(0);
  if (out == nullptr || t == nullptr || f == nullptr || !tmq_hc_loc_HasGpsFix(0)) return 0;
  out->hour = static_cast<int16_t>(t->hour);
  out->minute = static_cast<int16_t>(t->minute);
  out->satellites = static_cast<int16_t>(f->satellites);
  return 1;
}

}  // namespace

uint8_t& tmq_hmi_DialogRefreshFlag() { return g_dialogRefresh; }

void tmq_hmi_BindSharedRecords() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  TmqHmiParams& p = tmq_hmi_Params();
  s->settings = p.settings;
  s->config = p.config;
  // Without a host application the window getter answers -1: no window.
  const auto window = reinterpret_cast<uintptr_t>(tmq_sys_GetMainWindow());
  s->mainWindow = window == static_cast<uintptr_t>(-1) ? 0 : window;
  // The page table is filled with the page manager's set-up.
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  TmqPageDescriptor b04{};
  if (tmq_hmi_PageTableDescriptor(table, "B04", &b04)) {
    g_routeOverview = b04;
    s->routeOverviewPage = &g_routeOverview;
  }
  // The data blocks exist from stage 6 on; the records are bound at every stage.
  tmq_hmi_FillServiceSlots();
  tmq_hmi_FillOutsideSlots();
}

void tmq_hmi_ReleaseSharedRecords() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  s->settings = nullptr;
  s->config = nullptr;
  s->routeOverviewPage = nullptr;
}

void tmq_hmi_InstallSharedServices() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  s->pluginHook = plugin_hook;
  s->markSettings = mark_settings;

  // Message boxes (the dialog pages' handler sets are joined with the system pages).
  s->dialogRefresh = &g_dialogRefresh;
  s->loadString = load_string;
  s->playPromptText = play_prompt_text;
  s->clearRecalcFlag = tmq_hmi_ClearRecalcFlag;
  s->planRoute = plan_route;
  s->tellClosureNotAvoidable = tmq_hmi_TellClosureNotAvoidable;
  s->clearRoutePlanInputs = clear_route_plan_inputs;
  s->dropRoute = drop_route;
  s->saveRouteParams = save_route_params;

  // Keyboard and input selectors beyond those the keyboard installs.
  s->refreshResultList = refresh_result_list;

  // Map screen.
  s->mapBrowseMode = browse_mode;
  s->mapSetViewKind = set_view_kind;
  s->mapViewKind = view_kind;
  s->mapScaleLevel = scale_level;
  s->mapMaxScaleLevel = max_scale_level;
  s->mapScaleDown = scale_down;
  s->mapScaleUp = scale_up;
  s->mapFullRedraw = full_redraw;
  s->playClickPrompt = tmq_ui_PlayClickPrompt;
  s->voiceSetMute = voice_set_mute;
  s->voiceMuteState = voice_mute_state;
  s->voiceSetVolume = voice_set_volume;
  s->openPage = open_page;
  s->setPageTransition = tmq_hmi_SetPageTransition;
  s->toolbarGoHome = go_home;
  s->toolbarGoOffice = go_office;
  s->planReturnTrip = tmq_hmi_PlanReturnTrip;
  s->timedDayNightMode = tmq_ui_IsTimedDayNightMode;
  s->flushInputMessages = tmq_sys_FlushInputMessages;
  s->hideMapTips = tmq_hmi_HideMapTips;
  s->selectMapTips = select_map_tips;
  s->broadcastState = broadcast_state;
  s->headingDegrees = heading_degrees;
  s->mapCentre = map_centre;
  s->mapSetBrowseCentre = set_browse_centre;
  s->mapDriveMode = tmq_hc_map_GetNaviState;  // 2 while a simulated drive moves the vehicle
  s->oftenUsedPlaceSet = often_used_place_set;
  s->fmResetTuning = tmq_hmi_ResetFmTuning;

  // The bottom bar's GPS icon: the location module's fix, and the satellite
  // system shown (GPS until a setting names another).
  s->gpsFix = [] { return static_cast<int32_t>(tmq_hc_loc_HasGpsFix(0)); };
  s->satelliteInUse = &g_satelliteSystem;
  tmq_hmi_EventServices().copyPluginState = copy_plugin_state;

  // The periodic page refresh reads the same dialog-refresh flag.
  TmqHmiRefreshServices& refresh = tmq_hmi_RefreshServices();
  refresh.dialogShown = [] { return static_cast<int>(g_dialogRefresh); };
  // And the receiver's state: its fix, and the fix's time and satellites.
  refresh.gpsValid = [] { return tmq_hc_loc_HasGpsFix(0); };
  refresh.gpsClock = gps_clock;
  tmq_hmi_BindSharedRecords();
  tmq_hmi_InstallPageDrawServices();
  // A scripted run opens pages by name and switches day and night.
  tmq_hmi_InstallScriptPageProbes();
}
