// The route-plan page R1: a start, two via points, an avoid point and a
// destination picked on the keyword search, one of four route modes, and
// navigation started with them. The edits live in the HMI's route-plan
// record and reach the route module only when navigation starts. Beside it
// the planning-result handling every route-plan page shares.
#include <cstring>

#include "hmi/closures/closure_data.h"
#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "rp/module.h"
#include "ui/shared.h"
#include "userdata/route.h"

using namespace plan_page;

namespace {

namespace hs = hmi_settings;

// Ids that Bind ties to the named widgets and that the command handler switches on; 1 and 2 are
// left to ReturnOrExit. The two via picks must stay consecutive, because their slot is worked out
// by subtraction.
enum : int32_t {
  kSave = 5,
  kManager = 6,
  kStartNavi = 7,
  kPickStart = 8,
  kPickVia1 = 9,
  kPickVia2 = 10,
  kPickAvoid = 11,
  kPickDestination = 12,
  kClearVia1 = 13,
  kClearVia2 = 14,
  kClearAvoid = 15,
  kModeRecommended = 16,
  kModeHighway = 17,
  kModeLeastToll = 18,
  kModeShortest = 19,
};
constexpr int32_t kTimedBoxKind = 8, kClosureBoxMs = 10000;
constexpr int32_t kTransMenu = 2;

// ---- planning results ----

// What the closure question and its follow-up boxes carry on with.
int32_t g_resultMode = kRpModeRecommended;

// Common end of a planning that gave a usable route. The mode becomes the stored preference only
// here, so a mode merely tapped on the page, or one whose planning failed, does not change the
// setting.
void success(int32_t mode) {
  SetSetting(hs::kRoutePreference, static_cast<uint8_t>(mode));
  if (Setting(hs::kDirectGuidance) != 0) {
    Home();
  } else {
    Open("B04");
  }
}

// Acknowledging that the closures could not be avoided still carries on as a success, with the
// mode of the planning that raised the question.
int32_t closure_failed_ok(TmqUiHandle) {
  Back();
  Call(Svc().clearRouteText);
  success(g_resultMode);
  return 0;
}

// Plans a second time, now around the closures. Getting kHmiPlanClosedRoads again counts as done
// here, otherwise the driver would be asked the same question over and over.
int32_t closure_avoid(TmqUiHandle) {
  Back();
  const int32_t r = tmq_hmi_PlanRoute(kHmiPlanAvoidClosures, kHmiPlanKeepRoute, g_resultMode, nullptr, nullptr);
  if (r != 0 && r != kHmiPlanClosedRoads) {
    tmq_ui_ShowMessageBox(kIconStop, 0, 0, nullptr, Text(kTextClosureFailed), 1, closure_failed_ok, nullptr, nullptr,
                          nullptr);
    // The flag is cleared and the closure reported without waiting for the box; moving on to the
    // next page waits for closure_failed_ok.
    tmq_hmi_ClearRecalcFlag();
    tmq_hmi_TellClosureNotAvoidable();
    return 0;
  }
  success(g_resultMode);
  return 0;
}

int32_t closure_keep(TmqUiHandle) {
  Back();
  tmq_hmi_ClearRecalcFlag();
  success(g_resultMode);
  return 0;
}

// ---- R1 ----

TmqRoutePlan g_backup{};

// Three sources in falling order: the low byte of the route key while a route exists, the stored
// preference, then the recommended mode. The first two count only within 1 to 16. With a route and
// a low byte of 8 the page opens on 8; with a low byte of 0 and a preference of 2 it opens on 2.
int32_t initial_mode() {
  const uint32_t word = tmq_hc_rp_GetRouteKey() & 0xFF;
  if (HasRoute() && word >= 1 && word <= 16) return static_cast<int32_t>(word);
  const uint8_t preference = Setting(hs::kRoutePreference);
  if (preference >= 1 && preference <= 16) return preference;
  return kRpModeRecommended;
}

// Runs before each draw, so a pick or a clear needs no button update of its own. A cleared slot is
// all zero, which is why a non-zero x enables its clear button.
void update_buttons() {
  const TmqPlanPoint* p = Plan().points;
  const bool destination = tmq_hmi_PlanEndSet(p[kPlanSlotDestination]);
  EnableNamed("btnSave", destination);
  EnableNamed("btnStartNavi", destination);
  EnableNamed("btnManager", tmq_ud_rs_GetCount() > 0);
  EnableNamed("btnClearPassed1", p[kPlanSlotFirstVia].x != 0);
  EnableNamed("btnClearPassed2", p[kPlanSlotFirstVia + 1].x != 0);
  EnableNamed("btnClearAvoided", p[kPlanSlotAvoid].x != 0);
}

const char* focused_name(TmqUiHandle page) {
  TmqUiHandle w = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  return w != nullptr ? NameOf(w) : nullptr;
}

void r1_init(TmqUiHandle page) {
  TmqRoutePlanPagesState& s = St();
  s.r1Open = 1;
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler},         {2, "btnExit", kHandler},           {kSave, "btnSave", kHandler},
      {kManager, "btnManager", kHandler}, {kStartNavi, "btnStartNavi", kHandler},
      {kPickStart, "btnStartedName", kHandler},
      {kPickVia1, "btnPassedName1", kHandler},
      {kPickVia2, "btnPassedName2", kHandler},
      {kPickAvoid, "btnAvoided", kHandler},
      {kPickDestination, "btnDestName", kHandler},
      {kClearVia1, "btnClearPassed1", kHandler},
      {kClearVia2, "btnClearPassed2", kHandler},
      {kClearAvoid, "btnClearAvoided", kHandler},
      {kModeRecommended, "rbSuggestted", kHandler},
      {kModeHighway, "rbHighwayPrior", kHandler},
      {kModeLeastToll, "rbLeastToll", kHandler},
      {kModeShortest, "rbShortest", kHandler}};
  Bind(page, tmq_hmi_R1_OnCommand, kWidgets);
  EnableNamed("btnManager", tmq_ud_rs_GetCount() > 0);
  // The mode and the record are both renewed on opening, so whoever wants other values on the page
  // must set them after R1 is open, as R12's load does.
  s.routeMode = initial_mode();
  tmq_hmi_LoadRoutePlanFromRoute();
  FillPlanLabels(focused_name(page), true);
  CheckMode(s.routeMode);
  Focus(page, "btnReturn");
}

// Unlike opening, activation does not reload the record or the mode: points just picked and a mode
// just chosen survive the trip to another page.
void r1_activate(TmqUiHandle page) {
  RefreshCaches(page);
  FillPlanLabels(nullptr, true);
  CheckMode(St().routeMode);
}

// A press on a plan button refills the labels with that button's name, a touch elsewhere refills
// them with none, and a press of another kind off the buttons leaves them as they are.
int32_t r1_input(TmqUiHandle, const TmqUiEvent* e) {
  if (!IsPress(e)) return 0;
  if (const char* b = PlanButtonAt(e)) {
    FillPlanLabels(b, true);
  } else if (e->kind == TMQ_UI_EV_TOUCH) {
    FillPlanLabels(nullptr, true);
  }
  return 0;
}

int32_t r1_before_draw(TmqUiHandle) {
  update_buttons();
  return 0;
}

void r1_exit(TmqUiHandle) {
  ClearPick();
  St().r1Open = 0;
}

// Re-plans the record as it stands, its start the planning target.
void plan_record() {
  // The record must be applied first, because the planning below is given no points and works with
  // those the module holds.
  tmq_hmi_ApplyRoutePlanToRoute();
  const TmqPlanPoint& start = Plan().points[kPlanSlotStart];
  tmq_hmi_SetTargetPoint(&start, start.name);
  const int32_t mode = St().routeMode;
  tmq_hmi_HandlePlanResult(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, mode, nullptr, nullptr), mode, &g_backup);
}

// Only the start in the record changes; plan_record then carries it to the module with the other
// points.
int32_t switch_start(TmqUiHandle) {
  Back();
  Plan().points[kPlanSlotStart] = VehiclePlace(kPlanPointNameChars);
  plan_record();
  return 0;
}
int32_t keep_start(TmqUiHandle) {
  Back();
  plan_record();
  return 0;
}

void start_navigation() {
  // The backup is the module's plan before anything was cleared: a failed
  // run, whichever start it took, gives the module these points back.
  tmq_hmi_FillRoutePlan(&g_backup);
  PrepareNewPlan();
  // With a distant start nothing is planned yet: the function returns and whichever button is
  // pressed calls plan_record.
  if (StartIsAway(Plan().points[kPlanSlotStart])) {
    tmq_ui_ShowMessageBox(kIconInfo, 0, 4, nullptr, kDistantStart, 2, switch_start, keep_start, nullptr, nullptr);
    return;
  }
  plan_record();
}

// The label is looked up first, so if it is not found the point stays too and the text and the
// record keep agreeing.
void clear_slot(int slot, const char* label) {
  TmqUiHandle l = Named(label);
  if (l == nullptr) return;
  Plan().points[slot] = TmqPlanPoint{};
  shared_ui::SetText(l, kUnsetText);
}

}  // namespace

void tmq_hmi_HandlePlanResult(int32_t result, int32_t mode, const TmqRoutePlan* backup) {
  // Kept for the closure handlers, which run later from a button and receive no mode.
  g_resultMode = mode;
  if (result == 0) {
    success(mode);
    return;
  }
  if (result == kHmiPlanClosedRoads) {
    tmq_ui_ShowTimedMessageBox(kIconInfo, 0, kTimedBoxKind, nullptr, Text(kTextClosure), kClosureBoxMs, 1,
                               closure_avoid, closure_keep, nullptr, nullptr);
    return;
  }
  // The failure code doubles as the number of its text; a code with an empty text shows the
  // general one.
  const char16_t* text = Text(result);
  Note(kIconStop, text[0] != 0 ? text : Text(kTextPlanFallback));
  if (backup != nullptr) {
    // The push takes a pointer to a changeable plan while the backup is const, so it works on a
    // copy. Saved routes pass no backup and nothing is pushed for them.
    TmqRoutePlan copy = *backup;
    tmq_hmi_PushRoutePlan(&copy);
  }
}

int32_t tmq_hmi_R1_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, kTransMenu)) return 0;
  TmqRoutePlanPagesState& s = St();
  switch (id) {
    case kManager:
      Open("R13");
      break;
    case kStartNavi:
      start_navigation();
      break;
    case kPickStart:
      OpenPick(kPickPlanSlot, kPlanSlotStart);
      break;
    case kPickVia1:
    case kPickVia2:
      // Button 9 gives the first via slot and button 10 the one after it.
      OpenPick(kPickPlanSlot, kPlanSlotFirstVia + (id - kPickVia1));
      break;
    case kPickAvoid:
      OpenPick(kPickPlanSlot, kPlanSlotAvoid);
      break;
    case kPickDestination:
      OpenPick(kPickPlanSlot, kPlanSlotDestination);
      break;
    case kClearVia1:
      clear_slot(kPlanSlotFirstVia, "lblPassedName1");
      break;
    case kClearVia2:
      clear_slot(kPlanSlotFirstVia + 1, "lblPassedName2");
      break;
    case kClearAvoid:
      clear_slot(kPlanSlotAvoid, "lblAvoided");
      break;
    case kModeRecommended:
      s.routeMode = kRpModeRecommended;
      break;
    case kModeHighway:
      s.routeMode = kRpModeHighway;
      break;
    case kModeLeastToll:
      s.routeMode = kRpModeLeastToll;
      break;
    case kModeShortest:
      s.routeMode = kRpModeShortest;
      break;
    default:  // "btnSave" is bound and enabled with the destination but does nothing
      break;
  }
  return 0;
}

// Changes the working value only; the radio buttons follow when the page next runs CheckMode.
void tmq_hmi_R1_SetRouteMode(int32_t mode) { St().routeMode = mode; }
int32_t tmq_hmi_R1_GetRouteMode() { return St().routeMode; }
void tmq_hmi_R1_SetOpen(int32_t open) { St().r1Open = open; }
int32_t tmq_hmi_R1_IsOpen() { return St().r1Open; }

void tmq_hmi_JoinRoutePlanPage() {
  JoinPage(kRpEntryR1, NamedPage<"R1.lay">(r1_init, r1_activate, r1_input, r1_before_draw, PlayAfterDraw, r1_exit),
           tmq_hmi_R1_OnCommand);
}
