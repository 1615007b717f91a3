// The HMI commands at the start-up stages, the main window's messages and
// shutdown.
#include "hmi/lifecycle/hmi_lifecycle.h"

#include <cstdio>
#include <cstring>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "core/startup_links.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/params/travel_counter.h"
#include "hmi/poi_addon/addon_name_file.h"
#include "hmi/poi_addon/poi_categories.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "hmi/reminders/plugin_list.h"
#include "hmi/reminders/update_reminder.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/services/guidance_services.h"
#include "hmi/services/one_key.h"
#include "hmi/services/shared_page_services.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/settings/settings_record.h"
#include "hmi/status/image_share.h"
#include "hmi/thematic/thematic_data.h"
#include "loc/module.h"
#include "tile/module.h"
#include "util/geodesy.h"
#include "voice/voice.h"

namespace {

namespace hs = hmi_settings;

constexpr int kHisTrackSlotSave = 10;
constexpr uint32_t kHmiShareAllSections = 0xFFFFFFFFu;

TmqUpdateInfo g_updateInfo{};

// What the installed data says of itself, from the shell's version record.
void fill_update_source() {
  TmqUpdateInfoSource& src = g_updateInfo.source;
  src = TmqUpdateInfoSource{};
  const TmqHmiVersionRecord* v = tmq_hmi_Version();
  if (v == nullptr) return;
  std::snprintf(src.dataVersion, sizeof src.dataVersion, "%.*s", static_cast<int>(sizeof src.dataVersion - 1),
                v->dataVersion);
  src.versionByte = v->updateCode;
  src.dataSize = v->totalKb;
  src.closureValue = v->closureCount;
  // The release date is the one the data set's version text carries.
  char text[64] = {};
  auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  if (base != nullptr && base->getSystemInfo != nullptr && base->getSystemInfo(1, text) == 0) {
    text[sizeof text - 1] = 0;
    tmq_hmi_ReleaseDateOfVersion(text, &src.releaseYear, &src.releaseMonth, &src.releaseDay);
  }
}

uint8_t config_u8(int at) {
  const uint8_t* c = tmq_hmi_Params().config;
  return c ? c[at] : 0;
}

void stage19_loads() {
  TmqHmiParams& p = tmq_hmi_Params();
  tmq_hmi_LoadUpdateTip();
  fill_update_source();
  tmq_hmi_LoadUpdateInfo(&g_updateInfo, p.config);
  tmq_hmi_LoadNaviParams();
  tmq_hmi_CheckBackupTip(p.settings, p.config);
  tmq_hmi_LoadReminderDays();
}

// The search pages' keyword history and the extra point list; with deferred
// loading they wait for the end of stage 20.
void search_loads() {
  tmq_hmi_LoadQueryHistory();
  tmq_hmi_LoadPluginList();
}

bool deferred_loading() { return (config_u8(hmi_cfg::kStartupFlags) & hmi_cfg::kFlagDeferred) != 0; }

void stage19_after_check() {
  tmq_hmi_SaveUpdateTip();
  if (!deferred_loading()) search_loads();
  if (!deferred_loading()) tmq_hmi_LoadNavicsData();
  tmq_hmi_OpenClosureTable();
}

// The thematic data goes into the block the data blocks sized for it.
void load_thematic_data() {
  if (TmqHmiRuntimeRecord* runtime = tmq_hmi_Runtime())
    tmq_hmi_LoadThematicData(runtime->thematicBuffer, runtime->thematicSize);
}

void stage20(int step) {
  if (step == 1) {
    if (deferred_loading()) {
      search_loads();
      load_thematic_data();
      tmq_hmi_LoadNavicsData();
    }
    return;
  }
  // The FM library in the mode that follows the vehicle.
  if (tmq_hmi_FmMode() == kHmiFmFull) tmq_hmi_LoadFmModule();
  tmq_hmi_SetJunctionPictureSize();
}

void stage21() {
  tmq_hmi_SavePendingParams();
  if (tmq_hmi_FmMode() == kHmiFmFull) tmq_hmi_UnloadFmChip();
  tmq_hmi_ApplyTrackRecording();
  tmq_hmi_CloseClosureTable();
}

void stage22() {
  tmq_hmi_CloseHwr();
  tmq_hmi_FreeThematicData();
  tmq_hmi_FreeNavicsData();
  tmq_hmi_FreePoiAddOnData();
  tmq_hmi_StopAddOnSearches();
  tmq_hmi_FreePluginList();
  tmq_hmi_CloseClosureTable();
  tmq_hmi_CloseStatusMapping();
  tmq_hmi_ReleaseRecords();
}

}  // namespace

TmqUpdateInfo& tmq_hmi_UpdateInfo() { return g_updateInfo; }

void tmq_hmi_BindRecords() {
  TmqHmiParams& p = tmq_hmi_Params();
  p.config = tmq_hmi_Config();
  p.settings = nullptr;
  tmq_hmi_Params();  // takes the data blocks' settings record (its own without them)
  std::memset(p.root, 0, sizeof p.root);
  if (p.config != nullptr) std::strncpy(p.root, tmq_hmi_CfgText(hmi_cfg::kUserRoot), sizeof p.root - 1);
  tmq_hmi_BindClosureState();
  tmq_hmi_BindSharedRecords();
}

void tmq_hmi_ReleaseRecords() {
  TmqHmiParams& p = tmq_hmi_Params();
  p.config = nullptr;
  p.settings = nullptr;  // the next use takes the record the data blocks then hold
  tmq_hmi_ReleaseSharedRecords();
}

void tmq_hmi_OnStage(int stage, int step) {
  // The records are taken anew at every stage: the shell may have made the
  // configuration and the data blocks again since the last one.
  if (stage != 22) tmq_hmi_BindRecords();
  switch (stage) {
    case 11:
      tmq_hmi_CheckNaviParams();
      tmq_hmi_InstallDrPageServices();
      break;
    case 16:  // the add-on category, the POI search hooks, then the category tables they read
      tmq_hmi_StartAddOnSearches(tmq_hmi_Params().config);
      tmq_hmi_InstallPoiSearchHooks();
      tmq_hmi_LoadPoiAddOnData();
      tmq_hmi_InstallPoiCategories();
      break;
    case 18:
      tmq_hmi_OpenHwr();
      if (!deferred_loading()) load_thematic_data();
      break;
    case 19:
      if (step == 0)
        stage19_loads();
      else
        stage19_after_check();
      break;
    case 20:
      stage20(step);
      break;
    case 21:
      stage21();
      break;
    case 22:
      stage22();
      break;
    default:
      break;
  }
}

intptr_t tmq_hmi_OnWindowTimer(uintptr_t timerId) {
  if (timerId != kHmiTimerId) return 1;
  tmq_hmi_OnTimerTick();
  return 0;
}

intptr_t tmq_hmi_OnPositionMessage() { return tmq_hmi_HandlePositionEvent(); }

void tmq_hmi_OnOneKeyWindowMessage(int message) { tmq_hmi_OnOneKeyMessage(static_cast<uint32_t>(message)); }

void tmq_hmi_OnFrameDrawn() {
  tmq_hmi_CreateImageShare(kHmiShareAllSections, nullptr);
  tmq_hmi_AnnounceIfChanged();
}

int tmq_hmi_ApplyTrackRecording() {
  const uint8_t* s = tmq_hmi_Params().settings;
  if (s == nullptr || s[hs::kTrackRecording] == 0) return 0;
  auto* track = tmq_hc_Module<TmqHisTrackApi>(TMQ_ID_HIS_TRACK);
  auto save = track ? reinterpret_cast<int (*)()>(tmq_hmi_ModuleSlot(track->slot[kHisTrackSlotSave])) : nullptr;
  if (save == nullptr) return 0;
  save();
  return 1;
}

namespace {

int top_page_name(char* buffer, int size) {
  TmqStartupLinks* l = tmq_sys_StartupLinks();
  // Without the shell's link the page manager's stack tells the page on top:
  // the position event runs the per-fix update only with a page to refresh.
  if (l == nullptr || l->topPageName == nullptr) {
    if (size <= 0) return 0;
    buffer[0] = 0;
    tmq_hmi_TopPageName(buffer, size);
    buffer[size - 1] = 0;
    return static_cast<int>(std::strlen(buffer));
  }
  const char* name = l->topPageName();
  if (name == nullptr || name[0] == 0 || size <= 0) return 0;
  std::strncpy(buffer, name, static_cast<size_t>(size) - 1);
  buffer[size - 1] = 0;
  return static_cast<int>(std::strlen(buffer));
}

void redraw(int full) { tmq_sys_PageRedraw(full); }

// Positioning through its table (registry id 3), which takes the location
// lock: slot 11 the per-fix update (empty while the worker runs it), 12 the
// position record, 13 the parameter store.
constexpr int kLocSlotUpdate = 11, kLocSlotPosition = 12, kLocSlotStoreParams = 13;

TmqProc loc_slot(int slot) {
  auto* loc = tmq_hc_Module<TmqHcLocApi>(TMQ_ID_LOC);
  return loc ? tmq_hmi_ModuleSlot(loc->slot[slot]) : nullptr;
}

uint32_t location_update() {
  auto update = reinterpret_cast<int (*)(uint32_t*)>(loc_slot(kLocSlotUpdate));
  uint32_t status = 0;
  return update && update(&status) == 0 ? status : 0;
}

// The vehicle position; false while positioning knows none (a zero point).
bool vehicle_record(TmqHcPosition* out) {
  auto get = reinterpret_cast<int (*)(TmqHcPosition*, int32_t*)>(loc_slot(kLocSlotPosition));
  *out = TmqHcPosition{};
  return get && get(out, nullptr) == 0 && out->x != 0 && out->y != 0;
}

int current_position(int32_t* x, int32_t* y, uint32_t* heading) {
  TmqHcPosition pos{};
  if (!vehicle_record(&pos)) return -1;
  *x = pos.x;
  *y = pos.y;
  *heading = pos.packed;
  return 0;
}

int vehicle_position(int32_t* x, int32_t* y, int32_t* fixWord) {
  TmqHcPosition pos{};
  if (!vehicle_record(&pos)) return 0;
  *x = pos.x;
  *y = pos.y;
  *fixWord = pos.lastWord;
  return 1;
}

int store_loc_params() {
  auto store = reinterpret_cast<int (*)()>(loc_slot(kLocSlotStoreParams));
  return store ? store() : -1;
}

// A damaged parameter file: the plan points and avoided roads are given up
// and a route is cancelled.
constexpr int kBroadcastRouteCancelled = 8;
int reset_plan() {
  TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  if (r.clearPlanParts) r.clearPlanParts(kHmiPartAll);
  tmq_hmi_ClearAvoidedRoads();
  if (r.routeStatus && r.routeStatus() > 0 && r.resetRoute) {
    r.resetRoute();
    tmq_sys_BroadcastState(kBroadcastRouteCancelled);
  }
  if (r.saveParams) r.saveParams();
  return 0;
}

int fix(TmqHmiFix* out) {
  *out = TmqHmiFix{};
  if (!tmq_hc_loc_HasGpsFix(0)) return 0;
  out->valid = 1;
  int32_t year = 0, month = 0, day = 0;
  tmq_hc_loc_GetGpsDate(&year, &month, &day);
  out->date = year * 10000 + month * 100 + day;
  if (const plat::SystemTime* t = tmq_hc_loc_GetGpsTime()) {
    out->hour = t->hour;
    out->minute = t->minute;
    out->second = t->second;
  }
  return 1;
}

void accumulate_travel(const char* page) { tmq_hmi_AccumulateTravel(page, 0); }

void speak(const char* text, int priority) { tmq_ui_PlayPromptText(text, priority); }

// What the parameter files store of the map view: its mode words and the
// vehicle position.
int map_mode_words(TmqHmiMapMode* out) {
  TmqHcMapModeWords w{};
  if (tmq_hc_map_GetModeWords(&w) != 0) return -1;
  out->word1 = w.mode1;
  out->word2 = w.mode2;
  out->word3 = w.reserved;
  return 0;
}

int map_position(int type, int32_t* x, int32_t* y) {
  int32_t point[2] = {};
  if (tmq_hc_map_GetCenter(type, point) != 0) return -1;
  *x = point[0];
  *y = point[1];
  return 0;
}

}  // namespace

void tmq_hmi_JoinEngineSources() {
  TmqHmiEventServices& e = tmq_hmi_EventServices();
  e.topPageName = top_page_name;
  e.redraw = redraw;
  e.locationUpdate = location_update;
  e.fix = fix;
  e.accumulateTravel = accumulate_travel;
  e.closureRecheck = tmq_hmi_ClosureRecheckAtFix;
  // The first fixes make the vehicle's city the search district.
  e.keywordStartup = tmq_hmi_FollowCurrentCity;
  tmq_hmi_JoinPositionServices();
  TmqHmiTravelServices& travel = tmq_hmi_TravelServices();
  travel.fixValid = [] { return tmq_hc_loc_HasGpsFix(0) ? 1 : 0; };
  travel.vehicle = vehicle_position;
  travel.distance = tmq_geo_MapDistance;
  travel.storeLocParams = store_loc_params;
  TmqHmiParamServices& params = tmq_hmi_Params().services;
  params.storeLocParams = store_loc_params;
  params.currentPosition = current_position;
  params.resetPlan = reset_plan;
  TmqHmiSettingsServices& settings = tmq_hmi_SettingsServices();
  settings.getModeWords = map_mode_words;
  settings.getPosition = map_position;
  TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  r.accumulateTravel = tmq_hmi_AccumulateTravel;
  r.checkRouteFollowUp = tmq_hmi_CheckRouteFollowUp;
  TmqHmiClosureServices& c = tmq_hmi_ClosureServices();
  c.topPageName = top_page_name;
  c.redraw = redraw;
  c.routeExists = r.routeStatus;
  c.speak = speak;
  c.clearRouteText = tmq_hc_voice_ClearRouteText;
}
