// The guidance and voice words of the HMI's service records.
#include "hmi/services/guidance_services.h"

#include <cstring>
#include <string>

#include "core/shell.h"
#include "core/startup_links.h"
#include "guide/sim.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/debug/lane_test.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_panels/panel_access.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/search_pages/place_utilities.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/routes/route_services.h"
#include "hmi/services/empty_slot.h"
#include "hmi/settings/settings_record.h"
#include "hmi/status/status_export.h"
#include "loc/module.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "voice/voice.h"

namespace {

// A voice text in GBK, two bytes a character at most.
constexpr int32_t kPromptBytes = 512;
constexpr int32_t kPromptUnits = 256;
// The priority the page services give a text they speak at once.
constexpr int kSpokenAtOnce = -2;
constexpr int kNaviSimulating = 2;
// The size of the junction pictures of the unit's data sets (the picture set
// the map module asks the data set for).
constexpr int kJunctionPictureWidth = 320;
constexpr int kJunctionPictureHeight = 240;

// ---- the HMI's copy of the guidance state ----
const TmqGuideState* guide() { return tmq_hmi_GuideCopy(); }
// Bits 14-19 of the first word: the junction view kind, 0 without a view.
uint32_t junction_bits() {
  const TmqGuideState* g = guide();
  return g != nullptr ? tmq_hc_rp_ViewMode(*g) : 0;
}
int view_kind() { return static_cast<int>(junction_bits()); }
// The guidance panel's facility list: the objects ahead of the copy, their
// flag words (facility kind in bits 3-5) and the copy's second word (bit 0:
// the objects ahead are ready).
int32_t facility_count() {
  const TmqGuideState* g = guide();
  if (g == nullptr) return 0;
  const uint32_t n = tmq_hc_rp_RoadNameCount(*g);
  return static_cast<int32_t>(n < kRoadNameEntries ? n : kRoadNameEntries);
}
int32_t facility_kind(int32_t index) {
  const TmqGuideState* g = guide();
  if (g == nullptr || index < 0 || index >= facility_count()) return 0;
  return static_cast<int32_t>(g->roadNames[index].flags);
}
int32_t facility_flags() {
  const TmqGuideState* g = guide();
  return g != nullptr ? static_cast<int32_t>(g->infoWord) : 0;
}
int objects_ahead() { return facility_count() > 0 ? 1 : 0; }

// ---- voice ----
void speak_wide(const char16_t* text, int priority) {
  if (text == nullptr || text[0] == 0) return;
  char gbk[kPromptBytes] = {};
  tmq_ui_WideToGbkN(text, gbk, kPromptBytes);
  gbk[kPromptBytes - 1] = 0;
  tmq_ui_PlayPromptText(gbk, priority);
}
// The names of the facilities ahead, spoken when the facility panel opens.
void facility_prompt() { tmq_hc_voice_SpeakKind14(); }
void speak_hmi_text(int32_t number, int32_t kind) { speak_wide(tmq_hmi_LoadString(number), kind); }
void speak_now(const char16_t* text) { speak_wide(text, kSpokenAtOnce); }
void play_queued() { tmq_hc_voice_Play(); }
void rebuild_route_prompt() { tmq_hc_voice_ClearRouteText(); }
int set_speech_parameter(int parameter, int value) {
  return tmq_voice_SetTtsParam(static_cast<uint32_t>(parameter), value);
}
// The FM transmitter's welcome for the district the vehicle entered.
void announce_district(intptr_t district) {
  char16_t text[kPromptUnits] = {};
  if (tmq_hmi_SayFmWelcome(static_cast<int32_t>(district), text, kPromptUnits) == 1) speak_wide(text, kSpokenAtOnce);
}

// The resume question's announcement of the stored destination: its district
// and name, or its district alone for a name that stands for "near a point"
// or is longer than 24 bytes; a district that begins as the name does is left
// out of the first form.
constexpr int32_t kResumeNameBytes = 24;
constexpr int32_t kResumeDistrictRadius = 100;
constexpr int32_t kResumeSameStartBytes = 4;
constexpr int kResumePromptPriority = 5;
std::string gbk_of(const std::u16string& text) {
  char out[kPromptBytes] = {};
  tmq_ui_WideToGbkN(text.c_str(), out, kPromptBytes);
  out[kPromptBytes - 1] = 0;
  return out;
}
void prompt_resume_destination() {
  TmqPlanPoint d{};
  if (tmq_hc_rp_CopyDestination(&d) != 0 || d.x == 0 || d.y == 0) return;
  const TmqSysPagesServices& sys = tmq_hmi_SysPagesServices();
  char16_t path[kPromptUnits / 4] = {};
  if (sys.districtOf != nullptr && sys.placePath != nullptr)
    sys.placePath(sys.districtOf(d.x, d.y, kResumeDistrictRadius), path, kPromptUnits / 4);
  std::u16string district = path;
  const std::u16string name(d.name, std::char_traits<char16_t>::length(d.name));
  const std::string nameBytes = gbk_of(name);
  std::u16string text;
  if (!name.empty() && name != u"...附近" && static_cast<int32_t>(nameBytes.size()) <= kResumeNameBytes) {
    if (gbk_of(district).compare(0, kResumeSameStartBytes, nameBytes, 0, kResumeSameStartBytes) == 0) district.clear();
    text = u"当前目的地为" + district + name + u"[W]是否要继续导航。";
  } else {
    text = u"当前目的地在" + district + u"[W]是否要继续导航。";
  }
  tmq_ui_PlayPromptText(gbk_of(text).c_str(), kResumePromptPriority);
}

// ---- simulated drive ----
int32_t simulating() { return tmq_hc_map_GetNaviState() == kNaviSimulating ? 1 : 0; }
int stop_simulation() { return tmq_hc_gd_SimEnd(); }
void stop_simulation_quietly() { tmq_hc_gd_SimEnd(); }
// 0 while the simulated drive runs with the map following the vehicle.
int32_t simulation_aside() { return tmq_hc_gd_SimIsPaused(); }

// A stopped simulated drive asks for the next route of the lane screenshot
// run (nothing happens without one).
int next_lane_route() {
  tmq_hmi_OpenSimulatedDrive(tmq_hmi_Config());
  return 1;
}

// ---- the route overview ----
// The route pages' map area: the whole route fitted into width x height beside
// their panel; 0, 0 gives the map the full screen and its own view back. An
// overview already shown (a scripted plan shows one on the full screen) is
// fitted again to the new area.
void set_map_area(int32_t width, int32_t height) {
  const TmqHcMapState* map = tmq_hc_map_GetState();
  if (width > 0 && height > 0 && map != nullptr && (map->overviewWord & kOverviewOn) != 0)
    tmq_hc_map_ShowRouteOverview(0, 0);
  tmq_hc_map_ShowRouteOverview(width, height);
}

// ---- positioning ----
int32_t on_highway() { return tmq_hc_loc_GetMatchFlag() & 1; }

// ---- the partner application ----
// The road notice of the guidance copy, exported to the partner application.
void send_notice(const TmqGuideState* g) {
  if (g == nullptr) return;
  TmqHmiStatusInputs in{};
  in.noticeFlags = g->noticeWord;
  in.noticeKind = static_cast<uint16_t>(g->noticeKind);
  in.noticeSpeedLimit = static_cast<uint16_t>(map_panels::NoticeLimit(*g));
  in.noticeDistance = map_panels::NoticeDistance(*g);
  tmq_hmi_SendNotice(in);
}

// ---- the position event ----
// The per-fix guidance refresh runs only while no planning flow waits for its
// result (plan-result kind 0); the event itself runs only with the pages up.
int guide_refresh_allowed() { return tmq_hmi_RunState().planResultKind == 0 ? 1 : 0; }
int resume_prompt_done() { return tmq_hmi_RunState().resumePromptDone; }

using hmi_slots::FillEmpty;

}  // namespace

int tmq_hmi_QueueVoicePrompt(int kind, int phrase, const char* text, int priority) {
  TmqPhraseItem item{};
  char16_t wide[kPromptUnits] = {};
  if (kind == 1) {
    if (text == nullptr || text[0] == 0) return -1;
    tmq_ui_GbkToWideN(text, wide, kPromptUnits);
    wide[kPromptUnits - 1] = 0;
    item = TmqPhraseItem{1, reinterpret_cast<intptr_t>(wide)};
  } else if (kind == 0) {
    item = TmqPhraseItem{0, phrase};
  } else {
    return -1;
  }
  return tmq_hc_voice_PlayPhrases(&item, 1, priority);
}

void tmq_hmi_SetJunctionPictureSize() {
  tmq_hc_map_SetJunctionPictureSize(kJunctionPictureWidth, kJunctionPictureHeight);
}

void tmq_hmi_JoinGuidanceServices() {
  TmqSharedServices* shared = tmq_ui_SharedServices();
  FillEmpty(shared->voiceFacilityPrompt, facility_prompt);
  FillEmpty(shared->facilityCount, facility_count);
  FillEmpty(shared->facilityKind, facility_kind);
  FillEmpty(shared->facilityFlags, facility_flags);
  FillEmpty(shared->speakHmiText, speak_hmi_text);

  TmqHmiEventServices& events = tmq_hmi_EventServices();
  FillEmpty(events.guideRefreshAllowed, guide_refresh_allowed);
  FillEmpty(events.resumePromptDone, resume_prompt_done);

  FillEmpty(tmq_hmi_RefreshServices().queuePrompt, tmq_hmi_QueueVoicePrompt);
  FillEmpty(tmq_hmi_CommandServices().stopSimulation, stop_simulation);
  FillEmpty(tmq_hmi_KeyServices().playClick, tmq_ui_PlayClickPrompt);

  TmqMapPanelServices& panels = tmq_hmi_PanelServices();
  FillEmpty(panels.highwayFlag, on_highway);
  FillEmpty(panels.simulationShown, simulation_aside);
  FillEmpty(panels.sendNotice, send_notice);
  FillEmpty(panels.overlaySurface, tmq_hmi_GetMapSurface);

  TmqMapViewServices& view = tmq_hmi_MapViewServices();
  FillEmpty(view.announceDistrict, announce_district);
  FillEmpty(view.guideJunctionBits, junction_bits);
  FillEmpty(view.guideObjectsAhead, objects_ahead);
  FillEmpty(view.guideViewKind, view_kind);

  FillEmpty(tmq_hmi_MapScreenNoticeServices().playQueuedPrompts, play_queued);
  FillEmpty(tmq_hmi_MapScreenNoticeServices().promptDestination, prompt_resume_destination);

  FillEmpty(tmq_hmi_RoutePageServices().setMapArea, set_map_area);

  TmqRoutePlanPageServices& plan = tmq_hmi_RoutePlanPageServices();
  FillEmpty(plan.speak, speak_now);
  FillEmpty(plan.simulating, simulating);
  FillEmpty(plan.stopSimulation, stop_simulation_quietly);

  TmqSettingsPagesServices& settings = tmq_hmi_SettingsPagesServices();
  FillEmpty(settings.playClick, tmq_ui_PlayClickPrompt);
  FillEmpty(settings.rebuildRoutePrompt, rebuild_route_prompt);
  FillEmpty(tmq_hmi_SettingsServices().setSpeechParameter, set_speech_parameter);

  if (TmqStartupLinks* links = tmq_sys_StartupLinks()) FillEmpty(links->openSimulatedDrive, next_lane_route);
}
