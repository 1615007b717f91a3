// The planning flow of the result and map pages: destination, start and via
// point taken from a page, planned by the route commands, followed by the
// route choice, the overview or the map.
#include "hmi/routes/plan_flow.h"

#include <cstring>

#include "core/shell.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/page_access.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/mydata_pages/mydata_pages.h"
#include "hmi/pages/route_plan_pages/route_plan_pages.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/pages/route_pages/result_browse.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/replan.h"
#include "hmi/routes/route_commands.h"
#include "hmi/routes/route_plan_record.h"
#include "hmi/services/empty_slot.h"
#include "hmi/settings/settings_fields.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace hs = hmi_settings;

namespace {

constexpr int32_t kIconStop = 16, kIconQuestion = 32;
constexpr int32_t kBoxOneButton = 0, kBoxTwoButtons = 1, kBoxClosure = 8;
constexpr int kClosureBoxSeconds = 10;
constexpr uint32_t kPartsAvoidAndVia = kHmiPartAvoid | kHmiPartVia;
constexpr uint32_t kPartsAllButStart = kHmiPartDestination | kHmiPartAvoid | kHmiPartVia;
constexpr int kNameUnits = 20;  // a via point's name: 19 characters and the terminator

TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }
TmqHmiRunState& run() { return tmq_hmi_RunState(); }

uint8_t setting(int offset) {
  const uint8_t* s = tmq_hmi_Params().settings;
  return s != nullptr ? s[offset] : 0;
}
uint8_t method() { return setting(hs::kRouteCalcMode); }
int default_preference() {
  const uint8_t p = setting(hs::kRoutePreference);
  return p != 0 ? p : 1;
}
int flow_preference() { return method() == kHmiMethodFourRoutes ? kHmiFourRouteSet : default_preference(); }

bool route_present() { return sv().routeStatus != nullptr && sv().routeStatus() > 0; }
void clear_parts(uint32_t parts) {
  if (sv().clearPlanParts) sv().clearPlanParts(parts);
}
void reset_route() {
  if (sv().resetRoute) sv().resetRoute();
}
void save_params() {
  if (sv().saveParams) sv().saveParams();
}
// The page with the handlers of its page-table entry, else the route
// commands' own; drawn anew, map first, once the touch that opened it is over.
void open(const char* page) {
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (table != nullptr && tmq_hmi_PageTableDescriptor(table, page, &d)) {
    tmq_hmi_OpenPage(&d);
  } else if (sv().openPage) {
    sv().openPage(page);
  }
  tmq_hmi_PostWindowRedraw();
}
void home() {
  if (sv().home) {
    sv().home();
  } else {
    tmq_hmi_GoHome();
  }
}
const char16_t* text(int message) {
  const char16_t* t = tmq_hmi_LoadString(message);
  return t != nullptr ? t : u"";
}

// The route before a method-1 flow, kept so that a failed check brings it back.
void save_present_route() {
  if (!route_present()) return;
  if (sv().saveRoute) sv().saveRoute();
  run().savedRoute = 1;
}
void drop_route_for_new_plan() {
  save_present_route();
  clear_parts(kPartsAvoidAndVia);
  tmq_hmi_ClearAvoidedRoads();
  reset_route();
  save_params();
}

// A one-button box: its button closes it (back one page); `then` runs after.
// The route commands' box serves where it is joined.
void (*g_afterBox)() = nullptr;
int32_t box_closed(TmqUiHandle button) {
  tmq_ui_GoBack(button);
  if (void (*then)() = g_afterBox) {
    g_afterBox = nullptr;
    then();
  }
  return 0;
}
void show_message(int message, void (*then)() = nullptr) {
  if (sv().messageBox != nullptr && then == nullptr) {
    sv().messageBox(message);
    return;
  }
  g_afterBox = then;
  tmq_ui_ShowMessageBox(kIconStop, 0, kBoxOneButton, nullptr, text(message), 1, box_closed, nullptr, nullptr, nullptr);
}

// A two-button question through the route commands' question, else a box of its own.
void (*g_first)() = nullptr;
void (*g_second)() = nullptr;
void ask(int message, int seconds, int boxKind, void (*first)(), void (*second)()) {
  if (sv().question != nullptr) {
    TmqHmiRouteQuestion q;
    q.message = message;
    q.seconds = seconds;
    q.defaultButton = seconds > 0 ? 1 : 0;
    q.boxKind = boxKind;
    q.first = first;
    q.second = second;
    sv().question(&q);
    return;
  }
  g_first = first;
  g_second = second;
  const TmqUiClickFn one = [](TmqUiHandle b) {
    tmq_ui_GoBack(b);
    if (g_first) g_first();
    return 0;
  };
  const TmqUiClickFn two = [](TmqUiHandle b) {
    tmq_ui_GoBack(b);
    if (g_second) g_second();
    return 0;
  };
  if (seconds > 0)
    tmq_ui_ShowTimedMessageBox(kIconQuestion, 0, boxKind, nullptr, text(message), seconds * 1000, 1, one, two, nullptr,
                               nullptr);
  else
    tmq_ui_ShowMessageBox(kIconQuestion, 0, boxKind, nullptr, text(message), 1, one, two, nullptr, nullptr);
}

// The timed closed-road question: avoid (the default) or keep the closed roads.
void ask_closure() {
  ask(kHmiPlanClosedRoads, kClosureBoxSeconds, kBoxClosure, tmq_hmi_OnClosureAvoidThenShow,
      tmq_hmi_OnClosureKeepThenShow);
}

// A failed method-1 check: the route before comes back, so does the plan.
void check_failed(int code) {
  if (run().savedRoute == 1 && sv().restoreRoute) sv().restoreRoute();
  tmq_hmi_ApplyRoutePlanToRoute();
  show_message(tmq_hmi_PlanErrorMessageId(code));
}
// The point check of method 1, before the method page plans; without one
// every plan passes.
int check_points() { return sv().checkPlanPoints != nullptr ? sv().checkPlanPoints() : 0; }

// After a run: 0 the following page, 126 the closure question, else its message.
void after_run(int result, void (*onError)()) {
  if (result == 0) {
    tmq_hmi_OpenRouteChoice();
  } else if (result == kHmiPlanClosedRoads) {
    ask_closure();
  } else {
    if (onError) onError();
    show_message(result);
  }
}

void clear_failed_plan() {
  reset_route();
  save_params();
}

// ---- the services of the pages ----
TmqPlanPoint plan_point(int32_t x, int32_t y, const char16_t* name) {
  TmqPlanPoint p{};
  p.x = x;
  p.y = y;
  if (name != nullptr) tmq_hmi_SetPlanPointName(&p, name, static_cast<int32_t>(sizeof p.name / sizeof p.name[0]) - 1);
  return p;
}
void browse_to(const int32_t* point, const char16_t* name) {
  if (point == nullptr) return;
  const TmqPlanPoint p = plan_point(point[0], point[1], name);
  tmq_ui_PlanRouteFromResult(&p, name);
}
void browse_from(const int32_t* point, const char16_t* name) {
  if (point == nullptr) return;
  const TmqPlanPoint p = plan_point(point[0], point[1], name);
  tmq_ui_SetStartAndPlan(&p, name);
}
void browse_via(const int32_t* point, const char16_t* name) {
  if (point == nullptr) return;
  const TmqPlanPoint p = plan_point(point[0], point[1], name);
  tmq_ui_SetViaPointAndPlan(&p, name);
}
void result_to(const TmqMapPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  const int32_t at[2] = {point->x, point->y};
  browse_to(at, name);
}
void result_from(const TmqMapPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  const int32_t at[2] = {point->x, point->y};
  browse_from(at, name);
}
void result_via(const TmqMapPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  const int32_t at[2] = {point->x, point->y};
  browse_via(at, name);
}

// The route a method-1 flow saved before the method page, back when the
// driver leaves that page without planning (the pages ask the flag first).
void restore_saved_route() {
  if (sv().restoreRoute) sv().restoreRoute();
}
void backup_route() {
  if (route_present() && sv().saveRoute) sv().saveRoute();
}
void apply_route_plan() { tmq_hmi_ApplyRoutePlanToRoute(); }
int32_t route_points() { return sv().routeStatus != nullptr ? sv().routeStatus() : 0; }
int32_t route_backed_up() { return run().savedRoute; }
// The run state's first byte, the route-backup flag: the address entry page
// clears it on opening and keeps the map as it is on leaving when a route was
// backed up meanwhile (a plan from the page).
uint8_t* run_state_record() { return &run().savedRoute; }
void plan_to(const TmqPlanPoint* point, const char16_t* name) { tmq_ui_PlanRouteFromResult(point, name); }

}  // namespace

void tmq_hmi_OpenRouteChoice() {
  switch (method()) {
    case kHmiMethodFourRoutes:
      open("B03");
      break;
    case kHmiMethodDefault:
      tmq_hmi_ShowPlannedRouteView();
      break;
    default:
      break;  // the method page plans by itself
  }
}

void tmq_hmi_ShowPlannedRouteView() {
  if (setting(hs::kDirectGuidance) == 0) {
    open("B04");
    return;
  }
  if (void (*finish)() = tmq_ui_SharedServices()->finishTrackAndShowMap) finish();
  home();
}

void tmq_ui_PlanRouteFromResult(const TmqPlanPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  run().savedRoute = 0;
  if (tmq_hmi_ConfirmSetPoint(kHmiConfirmDestination) != 0) return;  // the question's answers go on
  tmq_hmi_SetDestinationAndPlan(point, name);
}

void tmq_hmi_SetDestinationAndPlan(const TmqPlanPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  TmqPlanPoint start{};
  if (sv().copyStart == nullptr || sv().copyStart(&start) != 0 || start.x == 0 || start.y == 0)
    tmq_hmi_StartFromVehicle();
  if (method() == kHmiMethodAsk) {
    tmq_hmi_LoadRoutePlanFromRoute();
    if (route_present()) {
      if (sv().saveRoute) sv().saveRoute();
      run().savedRoute = 1;
      clear_parts(kPartsAvoidAndVia);
      tmq_hmi_ClearAvoidedRoads();
      reset_route();
      save_params();
    }
    tmq_hmi_StartFromVehicle();
    if (sv().setDestination) sv().setDestination(point, name);
    if (const int code = check_points(); code != 0) {
      check_failed(code);
      return;
    }
    open("B05");
    return;
  }
  clear_parts(kPartsAvoidAndVia);
  tmq_hmi_ClearAvoidedRoads();
  const int result = tmq_hmi_PlanRoute(kHmiPlanNewDestination, 0, flow_preference(), point, name);
  after_run(result, clear_failed_plan);
}

void tmq_ui_SetViaPointAndPlan(const TmqPlanPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  tmq_hmi_LoadRoutePlanFromRoute();
  if (method() == kHmiMethodAsk && route_present()) {
    if (sv().saveRoute) sv().saveRoute();
    run().savedRoute = 1;
    reset_route();
  }
  if (tmq_hmi_ConfirmSetPoint(kHmiConfirmVia) != 0) return;
  int set = 0;
  const int count = sv().viaCount ? sv().viaCount() : 0;
  for (int i = 0; i < count; ++i) {
    TmqPlanPoint v{};
    if (sv().copyVia && sv().copyVia(i, &v) == 0 && v.x > 0 && v.y > 0) ++set;
  }
  if (set == 1 || set == 2) {
    // The via-point pages ask which point the new one joins or replaces.
    TmqPlanPoint pending = *point;
    std::memset(pending.name, 0, sizeof pending.name);
    if (name != nullptr) tmq_hmi_SetPlanPointName(&pending, name, kNameUnits - 1);
    run().pendingVia = pending;
    open(set == 1 ? "R4" : "R41");
    return;
  }
  clear_parts(kHmiPartVia);
  if (sv().appendVia) sv().appendVia(point, name);
  tmq_ui_PlanRouteAndShow();
}

void tmq_ui_PlanRouteAndShow() {
  if (method() == kHmiMethodAsk) {
    if (const int code = check_points(); code != 0) {
      tmq_hmi_ApplyRoutePlanToRoute();
      show_message(tmq_hmi_PlanErrorMessageId(code));
      return;
    }
    tmq_hmi_StartFromVehicle();
    open("B05");
    return;
  }
  const int result = tmq_hmi_PlanRoute(kHmiPlanAgain, kHmiPlanKeepRoute, flow_preference(), nullptr, nullptr);
  after_run(result, [] { tmq_hmi_ApplyRoutePlanToRoute(); });
}

void tmq_ui_SetStartAndPlan(const TmqPlanPoint* point, const char16_t* name) {
  if (point == nullptr) return;
  TmqPlanPoint destination{};
  const bool haveDestination =
      sv().copyDestination != nullptr && sv().copyDestination(&destination) == 0 && !tmq_hmi_PointUnset(destination);
  run().savedRoute = 0;
  if (method() == kHmiMethodAsk && route_present()) {
    tmq_hmi_LoadRoutePlanFromRoute();
    drop_route_for_new_plan();
  }
  if (sv().setStart) sv().setStart(point, name);
  if (sv().setCenter) sv().setCenter(0, point->x, point->y);
  tmq_hmi_SetTargetPoint(point, name);
  run().manualStart = 1;
  if (!haveDestination) {
    tmq_ui_KeepNewStartOnly();
    return;
  }
  ask(kHmiMsgNewStartPlan, 0, kBoxTwoButtons, tmq_ui_PlanWithPresentPoints, tmq_ui_KeepNewStartOnly);
}

void tmq_ui_PlanWithPresentPoints() {
  clear_parts(kPartsAvoidAndVia);
  tmq_hmi_ClearAvoidedRoads();
  if (method() == kHmiMethodAsk) {
    if (const int code = check_points(); code != 0) {
      clear_failed_plan();
      show_message(tmq_hmi_PlanErrorMessageId(code));
      return;
    }
    open("B05");
    return;
  }
  const int result = tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, flow_preference(), nullptr, nullptr);
  tmq_hmi_SaveNaviParams(kHmiSaveMapMode);
  if (result == 0) {
    tmq_hmi_OpenRouteChoice();
  } else if (result == kHmiPlanClosedRoads) {
    ask_closure();
  } else {
    clear_failed_plan();
    show_message(result);
  }
}

void tmq_ui_KeepNewStartOnly() {
  TmqPlanPoint start{};
  const bool haveStart = sv().copyStart != nullptr && sv().copyStart(&start) == 0;
  clear_parts(kPartsAllButStart);
  tmq_hmi_ClearAvoidedRoads();
  reset_route();
  save_params();
  home();
  if (haveStart && sv().setCenter) sv().setCenter(0, start.x, start.y);
  tmq_hmi_SaveNaviParams(kHmiSaveMapMode);
}

void tmq_hmi_OnClosureAvoidThenShow() {
  const int result = tmq_hmi_PlanRoute(kHmiPlanAvoidClosures, kHmiPlanKeepRoute, default_preference(), nullptr, nullptr);
  if (result != 0 && result != kHmiPlanClosedRoads) {
    show_message(kHmiMsgClosureAvoidFailed, [] {
      tmq_hmi_ClearRecalcFlag();
      tmq_hmi_OpenRouteChoice();
    });
    return;
  }
  tmq_hmi_OpenRouteChoice();
}

void tmq_hmi_OnClosureKeepThenShow() {
  tmq_hmi_ClearRecalcFlag();
  tmq_hmi_OpenRouteChoice();
}

void tmq_hmi_JoinPlanFlow() {
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  b.planToPoint = browse_to;
  b.planFromPoint = browse_from;
  b.addViaAndPlan = browse_via;
  TmqResultBrowseServices& r = tmq_hmi_ResultBrowseServices();
  r.planToPoint = result_to;
  r.planFromPoint = result_from;
  r.addViaPoint = result_via;
  // The method page and the satellite page put back the route the flow saved.
  using hmi_slots::FillEmpty;
  FillEmpty(b.backupRoute, backup_route);
  FillEmpty(b.restoreRoute, restore_saved_route);
  FillEmpty(b.applyRoutePlan, apply_route_plan);
  TmqMyDataServices& m = tmq_hmi_MyDataServices();
  FillEmpty(m.routePoints, route_points);
  FillEmpty(m.routeBackup, route_backed_up);
  FillEmpty(m.runState, run_state_record);
  FillEmpty(m.restoreRoute, restore_saved_route);
  FillEmpty(m.applyRoutePlan, apply_route_plan);
  // The often-used places plan as the result pages do.
  TmqRoutePlanPageServices& p = tmq_hmi_RoutePlanPageServices();
  FillEmpty(p.planTo, plan_to);
  FillEmpty(p.returnTrip, tmq_hmi_PlanReturnTrip);
  FillEmpty(p.clearPlanState, tmq_hmi_ClearPlanRunState);
  // A new plan of the route pages hands the avoided roads over and keeps them.
  FillEmpty(p.prepareAvoidRoads, tmq_hmi_HandOverAvoidRoads);
  // Cancelling the route and resetting the settings empty the avoided roads.
  FillEmpty(tmq_hmi_SettingsPagesServices().prepareAvoidRoads, tmq_hmi_PrepareAvoidRoads);
  FillEmpty(tmq_ui_SharedServices()->prepareAvoidRoads, tmq_hmi_PrepareAvoidRoads);
  // The closure answers that go on to the planned route show it as this flow does.
  FillEmpty(tmq_hmi_ClosureServices().showPlannedRoute, tmq_hmi_ShowPlannedRouteView);
  // The point-on-road question's answers continue the flow.
  sv().planAndShow = tmq_ui_PlanRouteAndShow;
  sv().setDestinationAndPlan = tmq_hmi_SetDestinationAndPlan;
}
