// The lane screenshot run's words: the voice module's phrase texts and its
// prompt-text callback, the saved routes of the route-scheme store planned
// one after the other, the simulated drive and the map page's junction-view
// layers.
#include "hmi/services/lane_test_services.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/shell.h"
#include "guide/sim.h"
#include "hmi/commands/page_access.h"
#include "hmi/debug/lane_test.h"
#include "hmi/debug/screenshot_cases.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_panels/panel_access.h"
#include "hmi/pages/map_pages/sim_drive_pages.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/services/empty_slot.h"
#include "hmi/settings/settings_fields.h"
#include "rp/follow.h"
#include "ui/draw.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "ui/text.h"
#include "userdata/route.h"
#include "util/zcode.h"
#include "voice/voice.h"

namespace {

constexpr uint32_t kPromptColour = 0xFF0000FF;
constexpr int32_t kPromptFont = 28;
constexpr uint32_t kPromptAlignment = 3;
constexpr int kSimOptionBit = 1;
constexpr uint16_t kAvoidRoom = 1, kViaRoom = 5;
// The preference of a saved route that names none.
constexpr int kRecommendedMode = 1;

// The prompt-text callback the run replaced; prompts outside a run go to it.
TmqVoiceTakePromptFn g_previousTakePrompt = nullptr;

// While the run is on, every prompt's text is collected instead of spoken
// (non-zero: the voice module plays nothing).
int take_prompt(TmqPhraseItem* items, int32_t count, int32_t zero, uint8_t** lastUsed, uint8_t* bufferA,
                uint8_t* bufferB, int32_t capacity) {
  if (!tmq_hmi_LaneTestState().running) {
    return g_previousTakePrompt != nullptr
               ? g_previousTakePrompt(items, count, zero, lastUsed, bufferA, bufferB, capacity)
               : 0;
  }
  TmqPromptPiece pieces[TMQ_VOICE_MAX_CODES];
  const int32_t n = items != nullptr ? std::clamp<int32_t>(count, 0, TMQ_VOICE_MAX_CODES) : 0;
  for (int32_t i = 0; i < n; ++i) {
    const bool text = items[i].textFlag == 1;
    pieces[i] = TmqPromptPiece{0, text ? reinterpret_cast<const char16_t*>(items[i].value) : nullptr,
                               text ? -1 : static_cast<int32_t>(items[i].value)};
  }
  tmq_hmi_CollectPromptText(pieces, n);
  return 1;
}

void install_prompt_collector() {
  TmqVoiceHostCallbacks host{};
  if (tmq_hc_voice_GetHostCallbacks(&host) != 0 || host.takePrompt == &take_prompt) return;
  g_previousTakePrompt = host.takePrompt;
  host.takePrompt = &take_prompt;
  tmq_hc_voice_SetHostCallbacks(&host);
}

void close_pages() { tmq_hmi_GoHome(); }

// The run starts without a route or plan points of an earlier drive: the
// screenshot runs' test-start reset where the map page joins installed it.
void reset_for_test() {
  if (void (*shared)() = tmq_hmi_ScreenshotCaseServices().resetForTest) {
    shared();
    return;
  }
  close_pages();
  TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  if (r.routeStatus != nullptr && r.routeStatus() > 0 && r.resetRoute != nullptr) r.resetRoute();
  if (r.clearPlanParts != nullptr) r.clearPlanParts(kHmiPartAll);
}

void clear_simulation_bit() {
  uint32_t options = 0;
  if (tmq_hc_gd_SimGetOptions(&options) == 0) tmq_hc_gd_SimSetOptions(options & ~uint32_t{kSimOptionBit});
}

int32_t route_count() { return tmq_ud_rs_GetCount(); }

std::string gbk_of(const char16_t* text) {
  char out[2 * kSchemeNameChars + 2] = {};
  tmq_ui_WideToGbkN(text, out, static_cast<int32_t>(sizeof out));
  out[sizeof out - 1] = 0;
  return out;
}

std::string location_code(const TmqSchemePoint& p) {
  char code[16] = {};
  return tmq_zcode_FromPlace(p.x, p.y, code) != nullptr ? std::string(code) : std::string();
}

TmqPlanPoint plan_point(const TmqSchemePoint& p) {
  TmqPlanPoint out{};
  out.x = p.x;
  out.y = p.y;
  for (int i = 0; i < kSchemePointNameChars - 1 && i < kPlanPointNameChars - 1 && p.name[i] != 0; ++i)
    out.name[i] = p.name[i];
  return out;
}
const char16_t* name_of(const TmqPlanPoint& p) { return p.name[0] != 0 ? p.name : nullptr; }

// Plans saved route `index` as the run's next route: its name and the
// location codes of its ends go to the log; 0 when planned.
int plan_test_route(int32_t index, TmqLaneTestState* state) {
  TmqRouteScheme scheme{};
  TmqSchemePoint avoid[kAvoidRoom] = {}, vias[kViaRoom] = {};
  scheme.list1 = avoid;
  scheme.list2 = vias;
  scheme.count1 = kAvoidRoom;
  scheme.count2 = kViaRoom;
  if (tmq_ud_rs_Get(index, &scheme) != 0) return -1;
  if (state != nullptr) {
    state->routeName = gbk_of(scheme.name);
    state->startCode = location_code(scheme.start);
    state->endCode = location_code(scheme.destination);
  }
  TmqHmiRouteServices& r = tmq_hmi_RouteServices();
  if (r.clearPlanParts != nullptr) r.clearPlanParts(kHmiPartAvoid | kHmiPartVia);
  int mode = static_cast<int>(scheme.flags & kSchemeKindMask);
  if (mode == 0) mode = kRecommendedMode;
  if (uint8_t* settings = tmq_hmi_Settings()) settings[hmi_settings::kRoutePreference] = static_cast<uint8_t>(mode);
  const TmqPlanPoint start = plan_point(scheme.start), destination = plan_point(scheme.destination);
  if (r.setStart != nullptr) r.setStart(&start, name_of(start));
  if (r.setDestination != nullptr) r.setDestination(&destination, name_of(destination));
  for (uint16_t k = 0; k < scheme.count2 && k < kViaRoom; ++k) {
    const TmqPlanPoint v = plan_point(vias[k]);
    if (r.appendVia != nullptr) r.appendVia(&v, name_of(v));
  }
  const int result = tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, mode, nullptr, nullptr);
  if (result == 0) close_pages();
  return result;
}

void open_simulated_drive() {
  TmqSharedServices* shared = tmq_ui_SharedServices();
  if (shared == nullptr || shared->openPage == nullptr) return;
  shared->openPage("A5");
  shared_ui::RedrawTop(1);
}

void draw_prompt(const char16_t* text, const int16_t area[4]) {
  if (text == nullptr || text[0] == 0 || area == nullptr) return;
  const TmqRect16 box{area[0], area[1], area[2], area[3]};
  tmq_ui_DrawTextWide(TMQ_WINDOW_MAIN, text, &box, kPromptColour, 0, kPromptFont, kPromptAlignment);
}

// The junction view is up: the status bar with lanes while guidance shows a
// view, or one of the junction views with lanes.
int junction_view_shown() {
  using map_panels::LayerShown;
  const TmqGuideState* g = tmq_hmi_GuideCopy();
  const bool view = g != nullptr && tmq_hc_rp_ViewMode(*g) != 0;
  return (LayerShown(TMQ_LAYER_LANE_INFO) && view) || LayerShown(TMQ_LAYER_HALF_JV_LANE) ||
                 LayerShown(TMQ_LAYER_HALF_JV_MAP_LANE)
             ? 1
             : 0;
}

void press_stop() {
  TmqUiHandle page = tmq_ui_TopPage();
  TmqUiHandle stop = page != nullptr ? tmq_ui_FindWidgetByName(page, "btnStop") : nullptr;
  if (stop != nullptr) tmq_hmi_A5_OnCommand(stop);
}

using hmi_slots::FillEmpty;

}  // namespace

void tmq_hmi_JoinLaneTestServices() {
  TmqLaneTestServices& s = tmq_hmi_LaneTestServices();
  FillEmpty(s.phraseText, tmq_hc_voice_GetPhraseText);
  FillEmpty(s.installPromptCollector, install_prompt_collector);
  FillEmpty(s.closePages, close_pages);
  FillEmpty(s.resetForTest, reset_for_test);
  FillEmpty(s.clearSimulationBit, clear_simulation_bit);
  FillEmpty(s.routeCount, route_count);
  FillEmpty(s.planTestRoute, plan_test_route);
  FillEmpty(s.openSimulatedDrive, open_simulated_drive);
  FillEmpty(s.drawPrompt, draw_prompt);
  FillEmpty(s.junctionViewShown, junction_view_shown);
  FillEmpty(s.pressStop, press_stop);
}
