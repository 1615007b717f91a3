// The route commands' services and run state, and their join over the
// engine modules.
#include "hmi/routes/route_services.h"

#include "core/base_api.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/routes/replan.h"
#include "hmi/routes/route_commands.h"
#include "hmi/commands/page_access.h"
#include "hmi/events/page_refresh.h"
#include "loc/module.h"
#include "poi/module.h"
#include "rp/module.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/avoid.h"
#include "voice/voice.h"

namespace {

TmqHmiRouteServices g_services{};
TmqHmiRunState g_run{};

TmqMapPoint map_point(const TmqPlanPoint* p) { return TmqMapPoint{p->x, p->y}; }

int set_start(const TmqPlanPoint* p, const char16_t* name) {
  const TmqMapPoint m = map_point(p);
  return tmq_hc_rp_SetStart(&m, name);
}
int set_destination(const TmqPlanPoint* p, const char16_t* name) {
  const TmqMapPoint m = map_point(p);
  return tmq_hc_rp_SetDestination(&m, name);
}
int append_via(const TmqPlanPoint* p, const char16_t* name) {
  const TmqMapPoint m = map_point(p);
  return tmq_hc_rp_AppendWaypoint(&m, name);
}
int add_avoid(const TmqPlanPoint* p, const char16_t* name) {
  const TmqMapPoint m = map_point(p);
  return tmq_hc_rp_AddAvoidPoint(&m, name);
}
int clear_parts(uint32_t parts) { return tmq_hc_rp_ClearPlanPoints(parts); }
int reset_route() { return tmq_hc_rp_DiscardRoute(); }
int via_count() { return tmq_hc_rp_GetWaypointCount(); }
int copy_via(int index, TmqPlanPoint* out) {
  if (index < 0 || index > INT16_MAX) return kRpmBadArgument;
  return tmq_hc_rp_CopyWaypoint(static_cast<int16_t>(index), out);
}
int route_status() { return tmq_hc_rp_GetRouteStatus(); }
int plan_mode() { return static_cast<int>(tmq_hc_rp_GetRouteKey() & 0xFF); }
int selected_mode() { return static_cast<int>(tmq_hc_rp_GetShownRouteKey() & 0xFF); }
int select_by_mode(int mode) { return tmq_hc_rp_SelectRoute(static_cast<uint32_t>(mode)); }
// The planner's own flag bits differ from the commands': the region table
// goes through as the route check; a command that keeps the previous route
// plans tentatively from the held route, which the planner keeps as the
// previous route (the avoid confirmation compares with it, and a failure
// brings it back); without a held route it plans as usual. The closure check
// is the commands' business.
// The four-route set is never planned from the held route: the module
// refuses a set planned so.
int plan(int mode, int flags) {
  const uint32_t module = (flags & kHmiPlanRegionTable) ? kPlanCheckRoute : 0;
  if ((flags & kHmiPlanKeepRoute) && mode != kFourRouteSet) {
    const int r = tmq_hc_rp_Plan(static_cast<uint32_t>(mode), module | kPlanTentative | kPlanFromHeld);
    if (r != kRpmNoHeldRoute) return r;
  }
  return tmq_hc_rp_Plan(static_cast<uint32_t>(mode), module);
}
int reroute(int answer) { return tmq_hc_rp_ReplanFromPosition(static_cast<int16_t>(answer ? 1 : 0)); }
int plan_reverse(int mode) { return tmq_hc_rp_SwapEnds(static_cast<uint32_t>(mode)); }
int save_params() { return tmq_hc_rp_SaveParams(); }

int get_center(int kind, int32_t* x, int32_t* y) {
  int32_t p[2] = {};
  const int r = tmq_hc_map_GetCenter(kind, p);
  *x = p[0];
  *y = p[1];
  return r;
}
int set_center(int kind, int32_t x, int32_t y) {
  const int32_t p[2] = {x, y};
  return tmq_hc_map_SetCenter(kind, p);
}
int describe(int32_t x, int32_t y, int32_t radius, char16_t* name, int units) {
  if (name == nullptr || units <= 0) return 0;
  name[0] = 0;
  const TmqMapPoint p{x, y};
  tmq_poi_DescribePosition(&p, radius, name, units, 0);
  name[units - 1] = 0;
  int n = 0;
  while (name[n]) ++n;
  return n;
}
// The special road (highway, bridge, elevated or sunken road, tunnel) nearest
// the point, for the point-on-road question.
// Through the base table, which takes the core lock when the engine asks for it.
int nearest_road_point(int32_t x, int32_t y, int32_t radius, int32_t* kind, int32_t* a, int32_t* b) {
  const TmqHcBaseApi* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  if (base == nullptr || base->nearestRoadPoint == nullptr) return -1;
  const TmqMapPoint p{x, y};
  using Find = int (*)(const TmqMapPoint*, int32_t, int32_t*, int32_t*, int32_t*);
  return reinterpret_cast<Find>(base->nearestRoadPoint)(&p, radius, kind, a, b);
}
int match_class() {
  TmqHcPosition record{};
  int32_t attribute = 0;
  if (tmq_hc_loc_GetPosition(&record, &attribute) != 0) return 0;
  return static_cast<int>((record.packed >> kPosMatchShift) & 7u);
}
int avoided_count() { return tmq_ud_avoid_GetCount(); }
int delete_avoided() {
  tmq_ud_avoid_Delete(-1);
  return tmq_ud_avoid_Save();
}
int go_home() {
  const auto fn = tmq_hmi_CommandServices().home;
  return fn ? fn() : 0;
}
int redraw(int) {
  const auto fn = tmq_hmi_CommandServices().redraw;
  return fn ? fn() : 0;
}
int open_page(const char* name) {
  const TmqPageDescriptor* page = tmq_hmi_PageDescriptor(name);
  const auto fn = tmq_hmi_CommandServices().openPage;
  return page && fn ? fn(page) : 0;
}
int voice_play() { return tmq_hc_voice_Play(); }
int fix_valid() { return tmq_hc_loc_HasGpsFix(0) != 0 ? 1 : 0; }
void busy_picture(int show) {
  if (show)
    tmq_ui_ShowCentredPicture();
  else
    tmq_ui_HideCentredPicture();
}
// The busy widget of the map pages shows the text at once: the planner that
// follows holds the UI thread.
constexpr uint32_t kBusyWidget = 2012129;
void busy_text(int message) {
  const char16_t* text = tmq_hmi_LoadString(message);
  if (text == nullptr || tmq_ui_SetWidgetText(kBusyWidget, nullptr, text) != 0) return;
  tmq_ui_RedrawAndPresent(tmq_ui_GetPageManager(), 1);
}
int go_back() { return tmq_hmi_GoBack(); }

// The message boxes call back with the clicked widget; a question's handler
// left null goes back one page.
void (*g_first)() = nullptr;
void (*g_second)() = nullptr;
void (*g_ok)() = nullptr;
int32_t on_first(TmqUiHandle) {
  g_first ? g_first() : static_cast<void>(tmq_hmi_GoBack());
  return 0;
}
int32_t on_second(TmqUiHandle) {
  g_second ? g_second() : static_cast<void>(tmq_hmi_GoBack());
  return 0;
}
int32_t on_ok(TmqUiHandle) {
  g_ok ? g_ok() : static_cast<void>(tmq_hmi_GoBack());
  return 0;
}
constexpr int32_t kQuestionIcon = 32, kNoticeIcon = 16, kTwoButtons = 1, kTimedTwoButtons = 8, kOneButton = 0;
constexpr int32_t kMsPerSecond = 1000;
void question(const TmqHmiRouteQuestion* q) {
  if (q == nullptr) return;
  const char16_t* text = q->text != nullptr ? q->text : tmq_hmi_LoadString(q->message);
  if (text == nullptr) return;
  g_first = q->first;
  g_second = q->second;
  const int32_t icon = q->boxKind != 0 ? q->boxKind : kQuestionIcon;
  if (q->seconds > 0)
    tmq_ui_ShowTimedMessageBox(icon, 0, kTimedTwoButtons, nullptr, text, q->seconds * kMsPerSecond, q->defaultButton,
                               on_first, on_second, nullptr, nullptr);
  else
    tmq_ui_ShowMessageBox(icon, 0, kTwoButtons, nullptr, text, q->defaultButton, on_first, on_second, nullptr,
                          nullptr);
}
void message_box(int message) {
  const char16_t* text = tmq_hmi_LoadString(message);
  if (text == nullptr) return;
  g_ok = nullptr;
  tmq_ui_ShowMessageBox(kNoticeIcon, 0, kOneButton, nullptr, text, 0, on_ok, nullptr, nullptr, nullptr);
}
void speak(int message, int) {
  if (const char16_t* text = tmq_hmi_LoadString(message)) tmq_voice_TtsSpeak(text);
}

}  // namespace

TmqHmiRouteServices& tmq_hmi_RouteServices() { return g_services; }
TmqHmiRunState& tmq_hmi_RunState() { return g_run; }

void tmq_hmi_ResetRouteServices() {
  g_services = TmqHmiRouteServices{};
  g_run = TmqHmiRunState{};
}

void tmq_hmi_RouteNotice(int notice) {
  if (g_services.broadcast) g_services.broadcast(notice);
}
void tmq_hmi_RouteBusy(int show) {
  if (g_services.busyPicture) g_services.busyPicture(show);
}

void tmq_hmi_JoinRouteModules() {
  TmqHmiRouteServices& s = g_services;
  s.setStart = set_start;
  s.setDestination = set_destination;
  s.appendVia = append_via;
  s.addAvoidPoint = add_avoid;
  s.clearPlanParts = clear_parts;
  s.resetRoute = reset_route;
  s.copyStart = tmq_hc_rp_CopyStart;
  s.copyDestination = tmq_hc_rp_CopyDestination;
  s.viaCount = via_count;
  s.copyVia = copy_via;
  s.routeStatus = route_status;
  s.planMode = plan_mode;
  s.selectedMode = selected_mode;
  s.selectRouteByMode = select_by_mode;
  s.plan = plan;
  s.checkPlanPoints = tmq_hc_rp_CheckPlan;
  s.reroute = reroute;
  s.planReverse = plan_reverse;
  s.saveRoute = tmq_hc_rp_SavePreviousRoute;
  s.restoreRoute = tmq_hc_rp_RestorePreviousRoute;
  s.saveParams = save_params;
  s.getCenter = get_center;
  s.setCenter = set_center;
  s.describe = describe;
  s.matchClass = match_class;
  s.nearestRoadPoint = nearest_road_point;
  s.avoidedRoadCount = avoided_count;
  s.deleteAvoidedRoads = delete_avoided;
  s.broadcast = tmq_sys_BroadcastState;
  s.voicePlay = voice_play;
  s.speak = speak;
  s.currentPageName = tmq_hmi_GetCurrentPageName;
  s.home = go_home;
  s.redraw = redraw;
  s.openPage = open_page;
  s.fixValid = fix_valid;
  s.busyPicture = busy_picture;
  s.busyText = busy_text;
  s.question = question;
  s.messageBox = message_box;
  s.back = go_back;
}
