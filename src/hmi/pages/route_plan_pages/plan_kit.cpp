// The route-plan pages' common steps and their state and services records.
#include "hmi/pages/route_plan_pages/plan_kit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/startup.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "poi/search_types.h"
#include "rp/module.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {
TmqRoutePlanPagesState g_state{};
TmqRoutePlanPageServices g_services{};
}  // namespace

TmqRoutePlanPagesState& tmq_hmi_RoutePlanPagesState() { return g_state; }
TmqRoutePlanPageServices& tmq_hmi_RoutePlanPageServices() { return g_services; }
// The records are assigned over in place, so references taken earlier from the two accessors stay
// valid. Service hooks installed before the call are lost and have to be installed again. The plan
// itself lives in another module and is reset by its own call.
void tmq_hmi_ResetRoutePlanPages() {
  g_state = TmqRoutePlanPagesState{};
  g_services = TmqRoutePlanPageServices{};
  tmq_hmi_ResetRoutePlan();
}

namespace plan_page {

namespace {

constexpr int32_t kAwayMetres = 100;
// Name length in UTF-16 units. A picked place and the start label use one less, 19; the other plan
// labels use the full 20.
constexpr int32_t kNameUnits = 20;
// Button images of the pick request's widget hook.
constexpr uint32_t kImageStart = 62950, kImageVia = 62980, kImageAvoid = 62990, kImageOther = 10660;
constexpr uint32_t kImagePlaceBase = 63820;

TmqHmiRouteServices& route() { return tmq_hmi_RouteServices(); }

// ---- the pick request ----

// The chosen place goes where the request says; 0 lets the chooser go back.
int32_t place_chosen(const TmqPoiResult* point) {
  if (point == nullptr) return 1;
  TmqRoutePlanPagesState& s = St();
  // The point is built in full before the slot is looked at, so a refused request leaves the plan
  // untouched.
  TmqPlanPoint chosen{};
  chosen.x = point->x;
  chosen.y = point->y;
  tmq_hmi_SetPlanPointName(&chosen, point->name, kNameUnits - 1);
  switch (s.pickKind) {
    case kPickPlanSlot:
    case kPickSavedRouteSlot:
      // Keeps the write inside Plan().points; the -1 that ClearPick leaves behind is refused here
      // too.
      if (s.pickSlot < 0 || s.pickSlot >= kPlanSlots) return 1;
      Plan().points[s.pickSlot] = chosen;
      // Both kinds write into the same plan array; only the saved-route kind also marks R14 as
      // modified.
      if (s.pickKind == kPickSavedRouteSlot) s.r14Modified = 1;
      return 0;
    case kPickPlace:
      // The answer of the place store is passed on, so a place that could not be stored keeps the
      // chooser open.
      return tmq_hmi_StorePickedPlace(s.pickSlot, chosen);
    default:
      return 1;
  }
}

void marker(const char* widget) {
  if (widget == nullptr) return;
  TmqUiHandle w = Named(widget);
  if (w == nullptr) return;
  const TmqRoutePlanPagesState& s = St();
  if (s.pickKind == kPickPlace) {
    // Place images lie 10 apart: slot 0 takes 63820, slot 2 takes 63840. A negative slot leaves
    // the button as it is.
    if (s.pickSlot >= 0) shared_ui::SetButtonImages(w, kImagePlaceBase + 10u * static_cast<uint32_t>(s.pickSlot));
    return;
  }
  uint32_t image = kImageOther;
  if (s.pickSlot == kPlanSlotStart) image = kImageStart;
  if (s.pickSlot == kPlanSlotFirstVia || s.pickSlot == kPlanSlotFirstVia + 1) image = kImageVia;
  if (s.pickSlot == kPlanSlotAvoid) image = kImageAvoid;
  shared_ui::SetButtonImages(w, image);
}

// The keyword search shows the place on the destination browse page, which
// hands the confirmed point to the request.
int32_t show_on_map(int32_t) {
  // Both hooks and the return page are set before B7 opens, so that the page finds them. ClearPick
  // later recognises this request by the addresses of place_chosen and show_on_map.
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  h.chooser = place_chosen;
  h.markerHook = marker;
  // The precision cuts a longer page name to the buffer, leaving room for the terminator.
  std::snprintf(h.chooserReturnPage, sizeof h.chooserReturnPage, "%.*s",
                static_cast<int>(sizeof h.chooserReturnPage - 1), St().pickReturn);
  Open("B7");
  return 0;
}

}  // namespace

// A missing settings block and an offset outside the block both read as 0, so a caller cannot tell
// them from a stored 0.
uint8_t Setting(int offset) {
  const uint8_t* s = tmq_hmi_Params().settings;
  return s != nullptr && offset >= 0 && offset < hmi_settings::kSize ? s[offset] : 0;
}
void SetSetting(int offset, uint8_t value) {
  uint8_t* s = tmq_hmi_Params().settings;
  if (s != nullptr && offset >= 0 && offset < hmi_settings::kSize) s[offset] = value;
}

void Event(int32_t event, int32_t value) { Ask(Svc().eventHook, 0, event, value); }


int32_t Vehicle(TmqPlanPoint* out) {
  *out = TmqPlanPoint{};
  // The point is zeroed first, so without a position service the caller gets 0,0 together with -1.
  return route().getCenter != nullptr ? route().getCenter(0, &out->x, &out->y) : -1;
}

TmqPlanPoint VehiclePlace(int32_t most) {
  TmqPlanPoint p{};
  Vehicle(&p);
  // Starts empty, so without a describe service the place is given an empty name.
  char16_t name[64] = {};
  if (route().describe != nullptr) route().describe(p.x, p.y, kHmiDescribeRadius, name, 64);
  tmq_hmi_SetPlanPointName(&p, name, most);
  return p;
}

// Answers false whenever the distance cannot be judged: no valid fix, no distance service or no
// vehicle position.
bool StartIsAway(const TmqPlanPoint& start) {
  if (Ask(Svc().fixValid, 0) != 1 || Svc().distance == nullptr) return false;
  TmqPlanPoint v{};
  if (Vehicle(&v) != 0) return false;
  const double metres = Svc().distance(v.x, v.y, start.x, start.y);
  // The cast drops the fraction before the comparison: 99.9 m counts as 99 and is not away, 100.0
  // m is.
  return static_cast<int64_t>(metres) >= kAwayMetres;
}

bool HasRoute() { return tmq_hc_rp_GetRouteStatus() >= 1; }

void PrepareNewPlan() {
  // The clearing takes the avoid part with it, so it has to come before the avoided-roads list is
  // handed over. A null route service skips its own step only; the later steps still run.
  if (route().clearPlanParts) route().clearPlanParts(kHmiPartAvoid | kHmiPartVia);
  Call(Svc().prepareAvoidRoads);
  if (route().resetRoute) route().resetRoute();
  if (route().saveParams) route().saveParams();
  Call(Svc().clearPlanState);
}

void OpenPick(int32_t kind, int32_t slot) {
  TmqRoutePlanPagesState& s = St();
  // Has to run before the new values are stored, since it resets kind, slot and return page.
  ClearPick();
  s.pickKind = kind;
  s.pickSlot = slot;
  // Read while the asking page is still on top; after Open the top page would be the search page.
  std::snprintf(s.pickReturn, sizeof s.pickReturn, "%s", shared_ui::TopName());
  tmq_hmi_SearchHandover().pick = show_on_map;
  Open("S1");
}

void ClearPick() {
  TmqRoutePlanPagesState& s = St();
  // The handover records are shared with other pages, so a callback is removed only if it is the
  // one installed here. A chooser or pick set by another page stays.
  if (s.pickKind != kPickNone && tmq_hmi_SearchHandover().pick == show_on_map) tmq_hmi_SearchHandover().pick = nullptr;
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  if (h.chooser == place_chosen) {
    h.chooser = nullptr;
    h.markerHook = nullptr;
  }
  s.pickKind = kPickNone;
  s.pickSlot = -1;
  s.pickReturn[0] = 0;
}

namespace {
// Ties a plan button to the label drawn for it and to the plan slot that the label shows.
struct PlanLabel {
  const char* button;
  const char* label;
  int slot;
};
// FillPlanLabels and PlanButtonAt both walk this table, so a name returned by PlanButtonAt can be
// passed straight on as the pressed button.
constexpr PlanLabel kPlanLabels[] = {{"btnStartedName", "lblStartedName", kPlanSlotStart},
                                     {"btnPassedName1", "lblPassedName1", kPlanSlotFirstVia},
                                     {"btnPassedName2", "lblPassedName2", kPlanSlotFirstVia + 1},
                                     {"btnAvoided", "lblAvoided", kPlanSlotAvoid},
                                     {"btnDestName", "lblDestName", kPlanSlotDestination}};
constexpr int kNormalColour = 1, kPressedColour = 3;

// The window pointer as the integer handed to StartScroll; 0 when the host or its getter is
// missing.
int32_t main_window() {
  TmqHostApp* host = tmq_ui_GetHostApp();
  return static_cast<int32_t>(
      reinterpret_cast<uintptr_t>(host != nullptr && host->getMainWindow != nullptr ? host->getMainWindow() : nullptr));
}

// The start button serves as the colour model for all plan labels, whichever of them is drawn.
// Without that button or its getter the colour is 0.
uint32_t text_colour(int which) {
  TmqUiHandle b = Named("btnStartedName");
  if (b == nullptr) return 0;
  auto* ops = reinterpret_cast<TmqTextElementOps*>(b);
  return ops->colours[which].get != nullptr ? ops->colours[which].get(b) : 0;
}
}  // namespace

// Each call redraws every label found on the page and skips the absent ones. At most one label
// scrolls afterwards, because the others are stopped in the same pass; null for the pressed button
// stops them all.
void FillPlanLabels(const char* pressed, bool startAddress) {
  const TmqPlanPoint* p = Plan().points;
  for (const PlanLabel& l : kPlanLabels) {
    TmqUiHandle label = Named(l.label);
    if (label == nullptr) continue;
    char16_t text[64] = {};
    const TmqPlanPoint& point = p[l.slot];
    if (l.slot == kPlanSlotStart) {
      // The start is judged by its name, not by its coordinates. An empty start without
      // startAddress gives a blank label, while the other slots then show kUnsetText.
      if (point.name[0] != 0) {
        CopyName(text, point.name, kNameUnits - 1);
      } else if (startAddress) {
        TmqPlanPoint v{};
        Vehicle(&v);
        if (route().describe != nullptr) route().describe(v.x, v.y, kHmiDescribeRadius, text, 64);
        // Ends the text even if describe filled all 64 units.
        text[63] = 0;
      }
    } else if (point.x >= 1 && point.y >= 1) {
      // A slot counts as set only with both coordinates at 1 or more; with x at 0 the unset text
      // appears even if the slot has a name.
      CopyName(text, point.name, kNameUnits);
    } else {
      CopyName(text, kUnsetText, 63);
    }
    shared_ui::SetText(label, text);
    const bool isPressed = pressed != nullptr && std::strcmp(pressed, l.button) == 0;
    auto* ops = reinterpret_cast<TmqLabelOps*>(label);
    if (ops->text.colours[1].set != nullptr)
      ops->text.colours[1].set(label, text_colour(isPressed ? kPressedColour : kNormalColour));
    if (isPressed) {
      ops->StartScroll(label, main_window());
    } else {
      ops->StopScroll(label);
    }
  }
}

void CheckMode(int32_t mode) {
  // Any mode without a button of its own below falls back to this one.
  const char* name = "rbSuggestted";
  if (mode == kRpModeHighway) name = "rbHighwayPrior";
  if (mode == kRpModeShortest) name = "rbShortest";
  if (mode == kRpModeLeastToll) name = "rbLeastToll";
  // The button is set only when it is not checked yet.
  if (TmqUiHandle r = Named(name))
    if (reinterpret_cast<TmqToggleButtonOps*>(r)->GetChecked(r) == 0) tmq_ui_SetToggleChecked(r, 1);
}

// Touches are matched by position, other presses by the focused widget. The result points into the
// static label table, so the caller never frees it; null means no visible plan button was hit.
const char* PlanButtonAt(const TmqUiEvent* e) {
  if (!IsPress(e)) return nullptr;
  for (const PlanLabel& l : kPlanLabels) {
    TmqUiHandle b = Named(l.button);
    if (b == nullptr || !shared_ui::IsVisible(b)) continue;
    if (e->kind == TMQ_UI_EV_TOUCH) {
      TmqUiRect r{};
      b->GetBounds(b, &r);
      // Left and top edges belong to the button, right and bottom do not: x 10 with width 100
      // covers 10 to 109.
      if (e->x >= r.x && e->x < r.x + r.width && e->y >= r.y && e->y < r.y + r.height) return l.button;
    } else if (TmqUiHandle page = shared_ui::TopPage(); page != nullptr &&
                                                        tmq_ui_PageOps(page)->GetFocusedWidget(page) == b) {
      return l.button;
    }
  }
  return nullptr;
}

void SetupList(int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle), TmqListSelectFn select, int32_t flag) {
  tmq_ui_SetupListWidget(kRpListId, tmq_ui_GetListCurrentItem(kRpListId, 1), count, fill, 0, 0, select, nullptr,
                         flag);
}
// A list row is a state button whose widgets lie in its content layer.
// The page finder looks into a layer row and into a state-button row's content layer.
TmqUiHandle Child(TmqUiHandle row, const char* name) { return tmq_ui_FindChildByName(row, name); }
void ChildText(TmqUiHandle row, const char* name, const char16_t* text) { shared_ui::SetText(Child(row, name), text); }

// A page may be on the stack as "R1" or as "R1.lay". The longer name is used only when the plain
// one is absent and the longer one is present; with neither on the stack the plain name is passed
// on.
void BackTo(const char* page) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m == nullptr || page == nullptr) return;
  const std::string withLayout = std::string(page) + ".lay";
  if (tmq_ui_IsPageOnStack(m, page) == 0 && tmq_ui_IsPageOnStack(m, withLayout.c_str()) != 0) {
    tmq_ui_BackToPage(m, withLayout.c_str());
  } else {
    tmq_ui_BackToPage(m, page);
  }
}

// Cutting the suffix turns "R13.lay" into "R13", the form in which the pages compare names.
std::string BelowTop() {
  std::string name = NameBelowTop();
  const size_t dot = name.find(".lay");
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace plan_page
