// The saved route pages: R13 lists the saved routes of the route-scheme
// store and starts navigation with one, R14 edits one (points, mode, name,
// delete) and R12 offers load, start, rename and delete for the current one
// as a small dialog.
#include <cstring>

#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/pages/settings_pages/settings_pages.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "userdata/route.h"

using namespace plan_page;

namespace {

namespace hs = hmi_settings;

// The room a saved route is read into: one avoid point, five via points.
constexpr uint16_t kAvoidRoom = 1, kViaRoom = 5;
constexpr int32_t kTextDeleteRoute = 142, kTextNameUsed = 36;
constexpr uint32_t kRowPicture = 55060;
// Added to the row in the edit button's value and taken off again in edit_row: row 0 is stored as
// 13, row 4 as 17. The start button carries the bare row.
constexpr int32_t kEditButtonBase = 13;

// The scheme's two lists point into the arrays of the same object. A plain copy would still point
// into the one it was copied from, so this is filled in place and handed on by pointer or
// reference.
struct SchemeRead {
  TmqRouteScheme scheme;
  TmqSchemePoint avoid[kAvoidRoom];
  TmqSchemePoint vias[kViaRoom];
};

// Reads a saved route into its own arrays; false when the store has none there.
bool read_scheme(int32_t index, SchemeRead* out) {
  *out = SchemeRead{};
  // The pointers and counts have to follow the reset above, which wipes them. The counts go in as
  // the room available, and after a successful read the callers use them as the number of points
  // held.
  out->scheme.list1 = out->avoid;
  out->scheme.list2 = out->vias;
  out->scheme.count1 = kAvoidRoom;
  out->scheme.count2 = kViaRoom;
  if (tmq_ud_rs_Get(index, &out->scheme) == 0) return true;
  *out = SchemeRead{};
  // A failed read leaves the object empty again, null lists included, so nothing half read can be
  // used.
  return false;
}

// The mode sits in the kind bits of the flags. Bits of 0 mean no mode was stored and give the
// recommended one.
int32_t mode_of(const TmqRouteScheme& s) {
  const int32_t m = static_cast<int32_t>(s.flags & kSchemeKindMask);
  return m != 0 ? m : kRpModeRecommended;
}

TmqPlanPoint plan_point(const TmqSchemePoint& p) {
  TmqPlanPoint out{};
  out.x = p.x;
  out.y = p.y;
  tmq_hmi_SetPlanPointName(&out, p.name, kPlanPointNameChars - 1);
  return out;
}

// The name is zeroed whole and at most kSchemePointNameChars - 1 units are copied, so a longer
// name is cut and still ends in a zero.
void to_scheme_point(const TmqPlanPoint& p, TmqSchemePoint* out) {
  out->x = p.x;
  out->y = p.y;
  std::memset(out->name, 0, sizeof out->name);
  for (int i = 0; i < kSchemePointNameChars - 1 && i < kPlanPointNameChars && p.name[i] != 0; ++i)
    out->name[i] = p.name[i];
}

// Entries of this record may be null, so callers test each one before calling it.
TmqHmiRouteServices& route() { return tmq_hmi_RouteServices(); }
// An unnamed point is passed on with a null name rather than an empty string.
const char16_t* name_of(const TmqPlanPoint& p) { return p.name[0] != 0 ? p.name : nullptr; }

// ---- R13 ----
int32_t r13_count() { return static_cast<int16_t>(tmq_ud_rs_GetCount()); }

// The hint and the delete button are opposites: an empty store shows the first and disables the
// second.
void r13_hint() {
  const bool any = tmq_ud_rs_GetCount() > 0;
  ShowNamed("lblTextHint", !any);
  EnableNamed("btnDelete", any);
}

// R14 has no entry of the all-pages table: R13 opens it by its descriptor.
void open_r14();

// The current route, the record and the mode are all set before R14 opens, since its init takes
// the title, labels and radio button from them. A row that cannot be read changes nothing and
// opens nothing.
void open_editor(int32_t row) {
  SchemeRead r;
  if (!read_scheme(row, &r)) return;
  St().currentRoute = row;
  tmq_hmi_CopySchemeToPlan(r.scheme, &Plan());
  St().r14Mode = mode_of(r.scheme);
  open_r14();
}

// A saved route's result on R13 and R12: the saved route's mode, no backup.
void handle(int32_t result, int32_t mode) { tmq_hmi_HandlePlanResult(result, mode, nullptr); }

// The module already holds the saved start by now, so the vehicle's place goes into the record,
// becomes the target point and is passed to the planning as an explicit start.
int32_t r13_switch_start(TmqUiHandle) {
  Back();
  TmqPlanPoint& start = Plan().points[kPlanSlotStart];
  start = VehiclePlace(kPlanPointNameChars);
  tmq_hmi_SetTargetPoint(&start, start.name);
  const int32_t mode = St().savedMode;
  handle(tmq_hmi_PlanRoute(kHmiPlanFromStart, 0, mode, &start, start.name), mode);
  return 0;
}
// All points were handed to the module before the question was asked, so planning with the present
// points is enough.
int32_t r13_keep_start(TmqUiHandle) {
  Back();
  const TmqPlanPoint& start = Plan().points[kPlanSlotStart];
  tmq_hmi_SetTargetPoint(&start, start.name);
  const int32_t mode = St().savedMode;
  handle(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, mode, nullptr, nullptr), mode);
  return 0;
}

// Fills the route-plan record and the route module side by side from the saved route, then plans
// or first asks about a distant start. A negative row is ignored.
void start_saved_route(int32_t row) {
  if (row < 0) return;
  PrepareNewPlan();
  TmqRoutePlanPagesState& s = St();
  s.currentRoute = row;
  SchemeRead r;
  if (!read_scheme(row, &r)) return;
  TmqRoutePlan& plan = Plan();
  plan = TmqRoutePlan{};
  plan.points[kPlanSlotStart] = plan_point(r.scheme.start);
  if (route().setStart) route().setStart(&plan.points[kPlanSlotStart], name_of(plan.points[kPlanSlotStart]));
  // The module gets the via points in their stored order, one append each. The kViaRoom bound
  // keeps the index inside the array whatever the count says.
  for (int k = 0; k < r.scheme.count2 && k < kViaRoom; ++k) {
    const TmqPlanPoint v = plan_point(r.vias[k]);
    if (route().appendVia) route().appendVia(&v, name_of(v));
    if (kPlanSlotFirstVia + k < kPlanSlotDestination) plan.points[kPlanSlotFirstVia + k] = v;
  }
  if (r.scheme.count1 != 0) {
    plan.points[kPlanSlotAvoid] = plan_point(r.avoid[0]);
    if (route().addAvoidPoint) route().addAvoidPoint(&plan.points[kPlanSlotAvoid], name_of(plan.points[kPlanSlotAvoid]));
  }
  plan.points[kPlanSlotDestination] = plan_point(r.scheme.destination);
  if (route().setDestination)
    route().setDestination(&plan.points[kPlanSlotDestination], name_of(plan.points[kPlanSlotDestination]));
  // Stored before the question, because both of its handlers plan with this mode after the scheme
  // read here is gone.
  s.savedMode = mode_of(r.scheme);
  const TmqPlanPoint& start = plan.points[kPlanSlotStart];
  if (StartIsAway(start)) {
    tmq_ui_ShowMessageBox(kIconInfo, 0, 4, nullptr, kDistantStart, 2, r13_switch_start, r13_keep_start, nullptr,
                          nullptr);
    return;
  }
  tmq_hmi_SetTargetPoint(&start, start.name);
  handle(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, s.savedMode, nullptr, nullptr), s.savedMode);
}

// The button's id is the row that r13_fill put into it.
int32_t start_row(TmqUiHandle button) {
  start_saved_route(IdOf(button));
  return 0;
}
int32_t edit_row(TmqUiHandle button) {
  open_editor(IdOf(button) - kEditButtonBase);
  return 0;
}

// Gives one list item its name and its two buttons. The row travels in each button's value, so the
// click handlers need no lookup in the list. An unreadable row leaves the item untouched.
int32_t r13_fill(int32_t row, TmqUiHandle item) {
  SchemeRead r;
  if (!read_scheme(row, &r)) return 0;
  ChildText(item, "lblPOIName", r.scheme.name);
  if (TmqUiHandle go = Child(item, "btnLoge")) {
    tmq_ui_Item(go)->userValue = static_cast<uint32_t>(row);
    tmq_ui_Ops(go)->SetClickHandler(go, start_row);
  }
  if (TmqUiHandle edit = Child(item, "btnListOn")) {
    // The edit button exists for the user only with machine scheme 3; otherwise it is hidden and
    // gets no row or handler here.
    const bool shown = St().scheme == 3;
    shared_ui::Show(edit, shown);
    if (shown) {
      shared_ui::Enable(edit, true);
      shared_ui::SetButtonImages(edit, kRowPicture);
      tmq_ui_Item(edit)->userValue = static_cast<uint32_t>(row + kEditButtonBase);
      tmq_ui_Ops(edit)->SetClickHandler(edit, edit_row);
    }
  }
  return 0;
}

// Tapping the row itself does the same as its edit button.
int32_t r13_select(TmqUiHandle, TmqUiHandle, int32_t row) {
  open_editor(row);
  return 0;
}

void r13_init(TmqUiHandle page) {
  TmqRoutePlanPagesState& s = St();
  // No route is current until one is started or edited; -1 stands for none.
  s.currentRoute = -1;
  s.savedMode = kRpModeRecommended;
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnDelete", kHandler},
                                       {kRpListId, "lstDistricts", kNoHandler}};
  Bind(page, tmq_hmi_R13_OnCommand, kWidgets);
  Focus(page, "btnReturn");
  tmq_ui_StartResultListMarquee(page);
  SetupList(r13_count, r13_fill, r13_select, 1);
  r13_hint();
}

void r13_activate(TmqUiHandle page) {
  RefreshCaches(page);
  // Routes may have been deleted on a page above, so the hint and the delete button are worked out
  // again on each activation.
  r13_hint();
  tmq_ui_ScrollListToItem(static_cast<int32_t>(kRpListId), r13_count());
  tmq_ui_SetListTopItem(static_cast<int32_t>(kRpListId), St().currentRoute);
}

// ---- R14 ----

void r14_title() {
  SchemeRead r;
  // The name is read from the store each time, so a rename shows once the page is activated again.
  if (read_scheme(St().currentRoute, &r)) SetTextNamed("lblT_SDisplay", r.scheme.name);
}

void r14_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {
      {1, "btnReturn", kHandler},       {2, "btnExit", kHandler},          {3, "btnStartedName", kHandler},
      {4, "btnPassedName1", kHandler},  {5, "btnPassedName2", kHandler},   {6, "btnAvoided", kHandler},
      {7, "btnDestName", kHandler},     {8, "btnClearPassed1", kHandler},  {9, "btnClearPassed2", kHandler},
      {10, "btnClearAvoided", kHandler}, {11, "rbSuggestted", kHandler},   {12, "rbHighwayPrior", kHandler},
      {13, "rbLeastToll", kHandler},    {14, "rbShortest", kHandler},      {15, "btnRenameGroup", kHandler},
      {16, "btnDelete", kHandler}};
  Bind(page, tmq_hmi_R14_OnCommand, kWidgets);
  r14_title();
  FillPlanLabels(nullptr, false);
  CheckMode(St().r14Mode);
  Focus(page, "btnReturn");
  // Cleared on opening only. Activation leaves the flag alone, so edits made before a visit to
  // another page are still saved on leaving.
  St().r14Modified = 0;
}

void r14_activate(TmqUiHandle page) {
  RefreshCaches(page);
  r14_title();
  FillPlanLabels(nullptr, false);
  CheckMode(St().r14Mode);
}

int32_t r14_before_draw(TmqUiHandle) {
  const TmqPlanPoint* p = Plan().points;
  auto any = [](const TmqPlanPoint& q) { return q.x != 0 || q.y != 0; };
  EnableNamed("btnClearPassed1", any(p[kPlanSlotFirstVia]));
  EnableNamed("btnClearPassed2", any(p[kPlanSlotFirstVia + 1]));
  EnableNamed("btnClearAvoided", any(p[kPlanSlotAvoid]));
  return 0;
}

int32_t r14_input(TmqUiHandle, const TmqUiEvent* e) {
  if (!IsPress(e)) return 0;
  if (const char* b = PlanButtonAt(e)) {
    FillPlanLabels(b, false);
  } else if (e->kind == TMQ_UI_EV_TOUCH) {
    FillPlanLabels(nullptr, false);
  }
  return 0;
}

void r14_exit(TmqUiHandle) { ClearPick(); }

// Builds the descriptor here, in the step order of the table pages but with no page-name function.
// Without a page manager nothing opens.
void open_r14() {
  TmqPageDescriptor d =
      PageOf(Layout<"R14.lay">, r14_init, r14_activate, r14_input, r14_before_draw, PlayAfterDraw, r14_exit, nullptr);
  if (TmqPageManager* m = tmq_ui_GetPageManager()) tmq_ui_OpenPage(m, &d);
}

// Replaces the current saved route by the record's points and the mode: the
// old form is deleted and the new one added; when the store refuses the new
// one the old form goes back in, so the driver's saved route is not lost.
void save_r14() {
  SchemeRead r;
  const int32_t index = St().currentRoute;
  // Starting from the stored form keeps what R14 does not edit, such as the name and the remaining
  // flag bits.
  if (!read_scheme(index, &r)) return;
  const TmqPlanPoint* p = Plan().points;
  to_scheme_point(p[kPlanSlotStart], &r.scheme.start);
  to_scheme_point(p[kPlanSlotDestination], &r.scheme.destination);
  uint16_t vias = 0;
  for (int k = kPlanSlotFirstVia; k <= kPlanSlotLastVia; ++k) {
    TmqSchemePoint& v = r.vias[k - kPlanSlotFirstVia];
    if (p[k].x != 0 && p[k].y != 0) {
      to_scheme_point(p[k], &v);
      // The count is the position of the last set via point, not the number of set ones. With only
      // the second set it becomes 2 and the first entry is a zero point, so the second keeps its
      // place; with none set it stays 0.
      vias = static_cast<uint16_t>(k - kPlanSlotFirstVia + 1);
    } else {
      v = TmqSchemePoint{};
    }
  }
  r.scheme.count2 = vias;
  to_scheme_point(p[kPlanSlotAvoid], &r.avoid[0]);
  r.scheme.count1 = p[kPlanSlotAvoid].x != 0 && p[kPlanSlotAvoid].y != 0 ? 1 : 0;
  // Only the kind bits are replaced by the mode; the other bits of the flags pass through.
  r.scheme.flags = (r.scheme.flags & ~kSchemeKindMask) | (static_cast<uint32_t>(St().r14Mode) & kSchemeKindMask);
  SchemeRead old;
  // The old form has to be read before the delete, after which the index no longer stands for it.
  read_scheme(index, &old);
  // If the store refuses the delete, nothing is added, so the route does not end up in the list
  // twice.
  if (tmq_ud_rs_Delete(index) != 0) return;
  if (tmq_ud_rs_Add(&r.scheme) != 0) tmq_ud_rs_Add(&old.scheme);
}

int32_t delete_r14(TmqUiHandle) {
  tmq_ud_rs_Delete(St().currentRoute);
  // The first step back closes the question and the second leaves R14. This path skips save_r14,
  // which would work on the index of the route just deleted.
  Back();
  Back();
  return 0;
}

int32_t r14_renamed(const char16_t* text, void*) {
  // The text-input request is shared with other pages, so an answer belonging to another kind of
  // request is ignored.
  if (tmq_hmi_SettingsPagesState().request.kind != kRpInputRenameRoute) return 0;
  if (text == nullptr || text[0] == 0) return 0;
  SchemeRead r;
  if (!read_scheme(St().currentRoute, &r)) return 0;
  CopyName(r.scheme.name, text, kSchemeNameChars - 1);
  // The scheme was just read from the store, so only the name changes. Point and mode edits still
  // pending on R14 are not written by a rename.
  tmq_ud_rs_Update(St().currentRoute, &r.scheme);
  return 0;
}

// ---- R12 ----

void r12_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler}, {2, "btnExit", kHandler},
                                       {3, "btnDelete", kHandler}, {4, "btnLoad", kHandler},
                                       {5, "btnStartNavi", kHandler}, {6, "btnReName", kHandler}};
  Bind(page, tmq_hmi_R12_OnCommand, kWidgets);
  Focus(page, "btnReturn");
  SaveArea(page);
}

void r12_activate(TmqUiHandle page) {
  RefreshCaches(page);
  Back();
}

void return_to(const char* name) { BackTo(name); }

int32_t r12_delete_yes(TmqUiHandle) {
  TmqRoutePlanPagesState& s = St();
  // Keeps the current route within the list after the last row goes. Of three routes with row 2
  // current, two remain and the current one becomes 1; deleting the only route gives -1, the value
  // for none.
  if (tmq_ud_rs_Delete(s.currentRoute) == 0 && s.currentRoute >= tmq_ud_rs_GetCount()) s.currentRoute -= 1;
  return_to("R13");
  return 0;
}

// After a failure of a saved route's start the module keeps its start only.
void r12_clear_after_failure() {
  if (route().clearPlanParts) route().clearPlanParts(kHmiPartDestination | kHmiPartAvoid | kHmiPartVia);
  Call(Svc().prepareAvoidRoads);
  if (route().resetRoute) route().resetRoute();
  if (route().saveParams) route().saveParams();
}

// Takes the mode from the preference setting, where r12_start put it before planning. On success
// the record is loaded from the route first, as the shared handling then moves on to another page.
void r12_result(int32_t result) {
  const int32_t mode = Setting(hs::kRoutePreference);
  if (result == 0) tmq_hmi_LoadRoutePlanFromRoute();
  tmq_hmi_HandlePlanResult(result, mode, nullptr);
  // Closed roads are not a failure: the closure question is still open and both its answers go on
  // with a route, so the module's points must stay.
  if (result != 0 && result != kHmiPlanClosedRoads) r12_clear_after_failure();
}

// Replaces just the module's start, without a name; the destination, via points and avoid point
// were handed over before the question.
int32_t r12_switch_start(TmqUiHandle) {
  Back();
  TmqPlanPoint v{};
  Vehicle(&v);
  if (route().setStart) route().setStart(&v, nullptr);
  r12_result(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, Setting(hs::kRoutePreference), nullptr, nullptr));
  return 0;
}
int32_t r12_keep_start(TmqUiHandle) {
  Back();
  r12_result(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, Setting(hs::kRoutePreference), nullptr, nullptr));
  return 0;
}

// Hands the saved route straight to the route module and leaves the record alone; r12_result fills
// that after a success. An unreadable route stops here, before the earlier plan is touched.
void r12_start() {
  SchemeRead r;
  if (!read_scheme(St().currentRoute, &r)) return;
  PrepareNewPlan();
  // Stored ahead of planning because the box handlers and r12_result read the mode back from this
  // setting.
  SetSetting(hs::kRoutePreference, static_cast<uint8_t>(mode_of(r.scheme)));
  const TmqPlanPoint start = plan_point(r.scheme.start), destination = plan_point(r.scheme.destination);
  if (route().setStart) route().setStart(&start, name_of(start));
  if (route().setDestination) route().setDestination(&destination, name_of(destination));
  if (r.scheme.count1 != 0 && r.avoid[0].x > 0 && r.avoid[0].y > 0) {
    const TmqPlanPoint a = plan_point(r.avoid[0]);
    if (route().addAvoidPoint) route().addAvoidPoint(&a, name_of(a));
  }
  // Takes the first two via points without asking the count: read_scheme zeroed the array, so a
  // missing point shows as coordinates that are not positive.
  const TmqPlanPoint v1 = plan_point(r.vias[0]), v2 = plan_point(r.vias[1]);
  if (route().appendVia) {
    // A set second point sends both, the first ahead of it to keep the driving order. Otherwise a
    // set first point goes alone, and with neither set nothing is appended.
    if (v2.x > 0 && v2.y > 0) {
      route().appendVia(&v1, name_of(v1));
      route().appendVia(&v2, name_of(v2));
    } else if (v1.x > 0 && v1.y > 0) {
      route().appendVia(&v1, name_of(v1));
    }
  }
  // Done before the question so that it holds for either answer.
  tmq_hmi_SetTargetPoint(&start, start.name);
  if (StartIsAway(start)) {
    tmq_ui_ShowMessageBox(kIconInfo, 0, 4, nullptr, kDistantStart, 2, r12_switch_start, r12_keep_start, nullptr,
                          nullptr);
    return;
  }
  r12_result(tmq_hmi_PlanRoute(kHmiPlanPresentPoints, 0, Setting(hs::kRoutePreference), nullptr, nullptr));
}

// The route's name when the rename began, kept for comparison with what the driver enters.
char16_t g_r12Name[kSchemeNameChars] = {};

int32_t r12_renamed(const char16_t* text, void*) {
  // The unchanged name must be caught before the search below, which would find the route itself
  // and report its own name as used.
  if (text == nullptr || text[0] == 0 || Same(text, g_r12Name)) return 0;
  const int32_t found = tmq_ud_rs_FindByName(text);
  if (found < 0) {
    SchemeRead r;
    if (read_scheme(St().currentRoute, &r)) {
      CopyName(r.scheme.name, text, kSchemeNameChars - 1);
      tmq_ud_rs_Update(St().currentRoute, &r.scheme);
    }
    return 0;
  }
  TmqTextInputRequest& q = tmq_hmi_SettingsPagesState().request;
  // For a name already taken, the entered text is put back as the request's initial text, so it
  // can be altered rather than typed again. This is the one case that answers 1.
  CopyName(q.initial, text, kTextInputChars);
  Note(kIconStop, Text(kTextNameUsed));
  return 1;
}

}  // namespace

// Clears the plan first, so slots the saved route does not fill read as unset. The scheme's lists
// may be null, in which case their points are skipped.
void tmq_hmi_CopySchemeToPlan(const TmqRouteScheme& scheme, TmqRoutePlan* plan) {
  *plan = TmqRoutePlan{};
  plan->points[kPlanSlotStart] = plan_point(scheme.start);
  plan->points[kPlanSlotDestination] = plan_point(scheme.destination);
  // A fifth via point would land in the avoid slot; the record keeps four.
  for (int k = 0; scheme.list2 != nullptr && k < scheme.count2 && kPlanSlotFirstVia + k <= kPlanSlotLastVia; ++k)
    plan->points[kPlanSlotFirstVia + k] = plan_point(scheme.list2[k]);
  // A stored avoid point counts only with both coordinates above zero; otherwise the slot stays
  // empty and its clear button disabled.
  if (scheme.list1 != nullptr && scheme.count1 > 0 && scheme.list1[0].x > 0 && scheme.list1[0].y > 0)
    plan->points[kPlanSlotAvoid] = plan_point(scheme.list1[0]);
}

int32_t tmq_hmi_R13_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) {
    // The kind is set before R0 opens, so that the records page lists the saved routes.
    St().recordsKind = kRecordsRoutes;
    Open("R0");
  }
  return 0;
}

int32_t tmq_hmi_R14_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  TmqRoutePlanPagesState& s = St();
  // These tables follow the widget ids in order. Id 6 gives index 3, the avoid slot, and id 14
  // gives the last mode, shortest. Reordering the ids in r14_init means reordering these too.
  static const int kSlots[] = {kPlanSlotStart, kPlanSlotFirstVia, kPlanSlotFirstVia + 1, kPlanSlotAvoid,
                               kPlanSlotDestination};
  static const int32_t kModes[] = {kRpModeRecommended, kRpModeHighway, kRpModeLeastToll, kRpModeShortest};
  if (id == 1 || id == 2) {
    // Both ways out save first, and only when something was edited. That is why return and exit
    // are handled here and not by ReturnOrExit as on the other pages.
    if (s.r14Modified == 1) save_r14();
    if (id == 1) Back(2);
    else Home(3);
  } else if (id >= 3 && id <= 7) {
    OpenPick(kPickSavedRouteSlot, kSlots[id - 3]);
  } else if (id >= 8 && id <= 10) {
    static const char* const kLabels[] = {"lblPassedName1", "lblPassedName2", "lblAvoided"};
    static const int kCleared[] = {kPlanSlotFirstVia, kPlanSlotFirstVia + 1, kPlanSlotAvoid};
    // The point is cleared and the edit noted only when the label is found, so the page and the
    // record do not drift apart.
    if (TmqUiHandle l = Named(kLabels[id - 8])) {
      Plan().points[kCleared[id - 8]] = TmqPlanPoint{};
      shared_ui::SetText(l, kUnsetText);
      s.r14Modified = 1;
    }
  } else if (id >= 11 && id <= 14) {
    s.r14Mode = kModes[id - 11];
    s.r14Modified = 1;
  } else if (id == 15) {
    char16_t title[kTextInputChars + 1] = {};
    if (TmqUiHandle t = Named("lblT_SDisplay"))
      reinterpret_cast<TmqTextElementOps*>(t)->GetText(t, title, sizeof title - sizeof title[0]);
    // GetText was given the size in bytes less one unit; setting that last unit to zero makes sure
    // the title ends.
    title[kTextInputChars] = 0;
    // The title shown becomes the initial text, and the kind given here is the one r14_renamed
    // checks for.
    tmq_hmi_SetTextInputRequest(kRpInputRenameRoute, r14_renamed, title);
    Open("M9");
  } else if (id == 16) {
    tmq_ui_ShowMessageBox(kIconQuestion, 0, 4, nullptr, Text(kTextDeleteRoute), 2, delete_r14, tmq_ui_GoBack, nullptr,
                          nullptr);
  }
  return 0;
}

int32_t tmq_hmi_R12_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 0)) return 0;
  SchemeRead r;
  switch (id) {
    case 3:
      tmq_ui_ShowMessageBox(kIconQuestion, 0, 1, nullptr, u"您确定要删除该行程吗?", 2, r12_delete_yes, tmq_ui_GoBack,
                            nullptr, nullptr);
      break;
    case 4:
      if (!read_scheme(St().currentRoute, &r)) break;
      // R1 has to be open before the copy, because its init loads the record and the mode afresh
      // and would overwrite the saved route's. When it is open already, the new values are simply
      // set and shown on going back to it.
      if (tmq_hmi_R1_IsOpen() == 0) Open("R1");
      tmq_hmi_CopySchemeToPlan(r.scheme, &Plan());
      tmq_hmi_R1_SetRouteMode(mode_of(r.scheme));
      return_to("R1");
      break;
    case 5:
      r12_start();
      break;
    case 6:
      if (!read_scheme(St().currentRoute, &r)) break;
      CopyName(g_r12Name, r.scheme.name, kSchemeNameChars - 1);
      // The request kind is 0 here; r12_renamed does not look at it, unlike the callback of R14.
      tmq_hmi_SetTextInputRequest(0, r12_renamed, r.scheme.name);
      Open("M9");
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_R13_FillRow(int32_t row, TmqUiHandle item) { return r13_fill(row, item); }

const char* tmq_hmi_R12_GetPageName() { return "R12.lay"; }

void tmq_hmi_JoinSavedRoutePages() {
  JoinPage(kRpEntryR13, NamedPage<"R13.lay">(r13_init, r13_activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_R13_OnCommand);
  JoinPage(kRpEntryR12,
           PageOf(Layout<"R12.lay">, r12_init, r12_activate, NoInput, RestoreBeforeDraw, NoStep, RestoreAtExit,
                  tmq_hmi_R12_GetPageName),
           tmq_hmi_R12_OnCommand);
}
