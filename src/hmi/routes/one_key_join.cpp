// The one-key service joined to the engine: the request the head-unit plug-in
// parsed into its work record, taken over into the service's own form; the
// route commands and planning; the page manager; the main window; voice.
#include "hmi/routes/one_key_join.h"

#include <cstring>
#include <string>

#include "core/shell.h"
#include "core/startup.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/input/history_dropdown.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_services.h"
#include "hmi/services/one_key.h"
#include "hmi/settings/settings_fields.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "plugin/external_request.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"
#include "rp/module.h"
#include "ui/pages.h"
#include "util/byte_io.h"
#include "util/textconv.h"
#include "voice/voice.h"

namespace {

namespace entry = hmi_one_key_entry;

TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }
TmqPageManager* pages() { return tmq_ui_GetPageManager(); }

// The plug-in's parsed request (its work record), or null without one.
const TmqPluginRequest* plugin_request() {
  static_assert(sizeof(TmqPluginRequest) <= sizeof(TmqPluginWork::request), "the request fits the work record");
  auto* state = static_cast<TmqPluginState*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_PLUGIN_STATE));
  auto* work = state != nullptr ? static_cast<TmqPluginWork*>(state->work) : nullptr;
  return work != nullptr ? reinterpret_cast<const TmqPluginRequest*>(work->request) : nullptr;
}

void gbk_name(const char16_t* name, char* out, size_t size) {
  char16_t terminated[kRequestNameChars + 1] = {};
  std::memcpy(terminated, name, sizeof(char16_t) * kRequestNameChars);
  tmq_port_WcsToGbk(terminated, out, static_cast<int32_t>(size));
  out[size - 1] = 0;
}

// Entry n of a via or avoid list: its point, the type it is used as (0 when
// the plug-in's point is of another kind) and its name.
void put_entry(uint8_t* list, int n, const TmqPluginRequestPoint& p, int32_t pluginKind, int32_t type) {
  uint8_t* e = list + static_cast<size_t>(n) * entry::kSize;
  wr_i32(e + entry::kX, p.x);
  wr_i32(e + entry::kY, p.y);
  wr_i32(e + entry::kType, p.kind == pluginKind && (p.x != 0 || p.y != 0) ? type : 0);
  gbk_name(p.name, reinterpret_cast<char*>(e + entry::kName), entry::kNameSize);
}

// The service's form of the request, rebuilt from the plug-in's at each ask.
const TmqHmiOneKeyRequest* request() {
  const TmqPluginRequest* r = plugin_request();
  if (r == nullptr) return nullptr;
  static TmqHmiOneKeyRequest out;
  out = TmqHmiOneKeyRequest{};
  const TmqPluginRequestPoint& d = r->point[0];
  out.preferenceCode = d.preference;
  out.x = d.x;
  out.y = d.y;
  out.kind = d.kind;
  gbk_name(d.name, out.name, sizeof out.name);
  for (int i = 0; i < kHmiOneKeyEntries; ++i) {
    put_entry(out.via, i, r->point[kRequestFirstPass + i], kRequestPass, kHmiOneKeyViaType);
    put_entry(out.avoid, i, r->point[kRequestFirstAvoid + i], kRequestAvoid, kHmiOneKeyAvoidType);
  }
  return &out;
}

// Map-button tips off and a touch release through the popup filter, so that
// open popup layers close.
void close_popups() {
  tmq_hmi_SelectMapTips(0);
  TmqUiEvent release{};
  release.kind = 2;
  release.state = 2;
  tmq_hmi_FilterPopupInput(&release);
}
void restore_route() { tmq_hc_rp_RestorePreviousRoute(); }
void clear_plan_parts(int mask) { tmq_hc_rp_ClearPlanPoints(static_cast<uint32_t>(mask)); }
void reset_route() {
  tmq_hc_rp_DiscardRoute();
  tmq_hc_rp_SaveParams();
}
int background_planning() { return tmq_hmi_RunState().backgroundPlanning; }
void join_background() { tmq_ui_JoinBackgroundTask(); }
void clear_background_planning() { tmq_hmi_RunState().backgroundPlanning = 0; }
void set_home_page_name(const char* name) { tmq_ui_SetHomePageName(pages(), name); }
void home() { tmq_ui_Home(pages()); }
void redraw(int force) { tmq_ui_RedrawAndPresent(pages(), force); }
// Shown when hidden, then to the front with its owned windows.
void raise_window() {
  const auto window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  if (window == nullptr) return;
  if (!plat::IsWindowVisible(window)) plat::ShowWindow(window, plat::SW_SHOW);
  plat::SetForegroundWindow(reinterpret_cast<plat::HWND>(reinterpret_cast<uintptr_t>(window) | 1));
}
void speak(int text, int priority) {
  if (sv().speak) sv().speak(text, priority);
}
void wait(int ms) { plat::sleep_ms(ms > 0 ? static_cast<uint32_t>(ms) : 0); }
void open_page(const char* name) {
  const TmqPageDescriptor* page = tmq_hmi_PageDescriptor(name);
  const auto fn = tmq_hmi_CommandServices().openPage;
  if (page != nullptr && fn != nullptr) fn(page);
}
void start_from_vehicle() { tmq_hmi_StartFromVehicle(); }

std::u16string wide(const char* gbk) {
  char16_t name[kPlanPointNameChars + 1] = {};
  tmq_port_GbkToWcs(gbk, name, kPlanPointNameChars + 1);
  return std::u16string(name);
}
void set_destination(int32_t x, int32_t y, const char* name) {
  const TmqMapPoint p{x, y};
  tmq_hc_rp_SetDestination(&p, wide(name).c_str());
}
void add_avoid_point(const TmqHmiOneKeyPoint& point) {
  const TmqMapPoint p{point.x, point.y};
  tmq_hc_rp_AddAvoidPoint(&p, wide(point.name).c_str());
}
void append_via_point(const TmqHmiOneKeyPoint& point) {
  const TmqMapPoint p{point.x, point.y};
  tmq_hc_rp_AppendWaypoint(&p, wide(point.name).c_str());
}
int plan_route(int kind, int flag, int mode) { return tmq_hmi_PlanRoute(kind, flag, mode, nullptr, nullptr); }
void set_route_preference(int preference) {
  if (uint8_t* s = tmq_hmi_Params().settings) s[hmi_settings::kRoutePreference] = static_cast<uint8_t>(preference);
}
// The timed box is the closure question (avoid or keep); others have one
// button that goes back.
void message_box(int, int text, int timeoutMs) {
  if (timeoutMs > 0)
    tmq_hmi_AskClosureQuestion();
  else if (sv().messageBox)
    sv().messageBox(text);
}
int voice_playing() { return tmq_hc_voice_IsPlaying(); }
void open_browse() { open_page("B1"); }

// The browse page opened to show the request's point: it reads the calling
// layout as the page that opened it (no idle return to the vehicle, the code
// tip shown) and the point to show.
void record_calling_layout(const char* layout) {
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  h.returnMarker = tmq_hmi_BrowseTag(layout);
  int32_t x = 0, y = 0;
  if (tmq_hmi_GetPluginPosition(&x, &y) != 1) return;
  h.oneKeyPoint = 1;
  h.oneKeyPosition[0] = x;
  h.oneKeyPosition[1] = y;
}

}  // namespace

void tmq_hmi_JoinOneKey() {
  TmqHmiOneKeyServices& s = tmq_hmi_OneKeyServices();
  s.request = request;
  s.currentPageName = tmq_hmi_GetCurrentPageName;
  s.closePopups = close_popups;
  s.restoreRoute = restore_route;
  s.clearPlanParts = clear_plan_parts;
  s.clearAvoidedRoads = tmq_hmi_ClearAvoidedRoads;
  s.resetRoute = reset_route;
  s.backgroundPlanning = background_planning;
  s.joinBackground = join_background;
  s.clearBackgroundPlanning = clear_background_planning;
  s.setHomePageName = set_home_page_name;
  s.home = home;
  s.redraw = redraw;
  s.raiseWindow = raise_window;
  s.speak = speak;
  s.wait = wait;
  s.openPage = open_page;
  s.startFromVehicle = start_from_vehicle;
  s.setDestination = set_destination;
  s.addAvoidPoint = add_avoid_point;
  s.appendViaPoint = append_via_point;
  s.planRoute = plan_route;
  s.setRoutePreference = set_route_preference;
  s.messageBox = message_box;
  s.voicePlaying = voice_playing;
  s.recordCallingLayout = record_calling_layout;
  s.openBrowse = open_browse;
}
