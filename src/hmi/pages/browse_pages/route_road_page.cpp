// The route road page B6: stepping through the route's maneuver items, the
// point of the shown item, the result actions on the map centre, the browse
// bars while dragging, and the view kind and scale put back on exit.
#include "hmi/pages/browse_pages/route_road_page.h"

#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "poi/module.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

// The page steps through the route by one index kept in a static struct: the step buttons change
// it, and recentring the map and enabling the buttons follow from it. The result actions hand the
// map centre to the planning services and set planStarted, which OnActivate reads together with
// the route-planned flag to decide whether to leave for home. The drag hooks and OnBeforeDraw
// share the handover's mapDragging flag, which keeps bars and toolbars hidden between drag start
// and drag end. OnInit saves the view kind and scale before it changes the view, and OnExit hands
// them back.
TmqRouteRoadPage g_b6{};
PanelCache g_panel{};

constexpr int32_t kNaviSimulation = 2;
constexpr uint32_t kSideRoadSection = 1, kSideRoadMinClass = 3;
constexpr const char16_t kSideRoadSuffix[] = u"辅道";

const shared_ui::BindEntry kWidgets[] = {
    {kB6Return, "btnReturn", shared_ui::kHandler},     {kB6Exit, "btnExit", shared_ui::kHandler},
    {kB6Started, "btnStarted", shared_ui::kHandler},   {kB6AddrBook, "btnAddrBook", shared_ui::kHandler},
    {kB6Started1, "btnStarted1", shared_ui::kHandler}, {kB6AddrBook1, "btnAddrBook1", shared_ui::kHandler},
    {kB6Passed, "btnPassed", shared_ui::kHandler},     {kB6Prior, "btnPrior", shared_ui::kHandler},
    {kB6Next, "btnNext", shared_ui::kHandler},         {kB6NearBy, "btnNearByPOI", shared_ui::kHandler},
    {kB6More, "btnMore", shared_ui::kHandler},         {kB6SetAs1, "btnSetAs1", shared_ui::kHandler},
    {kB6SetAs2, "btnSetAs2", shared_ui::kHandler},
};

// An absent service and a negative count both come out as 0, so callers can compare an index with
// the result without further checks.
int32_t item_count() {
  const int32_t n = services().routeItemCount != nullptr ? services().routeItemCount() : 0;
  return n < 0 ? 0 : n;
}
// The item is zeroed first, so a bad index leaves no old data in it. The service reports success
// with 0. Both texts then get a terminator in their last unit, because a name that fills its field
// may have none.
bool read_item(int32_t index, TmqManeuverRoadItem& item) {
  item = TmqManeuverRoadItem{};
  if (index < 0 || index >= item_count() || services().routeItem == nullptr) return false;
  if (services().routeItem(index, &item) != 0) return false;
  item.text[kNameUnits - 1] = item.road[kNameUnits - 1] = 0;
  return true;
}

// Bits 6 to 9 of the attributes hold the section and bits 0 to 5 the class. 0x43 gives section 1
// and class 3 and counts as a side road; 0x42 has class 2 and 0x83 has section 2, so neither does.
bool side_road(uint32_t attributes) {
  return ((attributes >> 6) & 0xFu) == kSideRoadSection && (attributes & 0x3Fu) >= kSideRoadMinClass;
}

// The bars by the visibility of `btnMore`: the compact bar while it shows.
void show_browse_bars() {
  // The visibility of this button is the record of which bar was open, also across a drag, when
  // both bars are hidden.
  const bool more = shown("btnMore");
  show_layer("Browse2", more);
  show_layer("Browse1", !more);
}

void install_b6_hooks() {
  install_hooks(tmq_hmi_B6_OnBrowseTap, tmq_hmi_B6_OnTouch, tmq_hmi_B6_OnDragEnd, tmq_hmi_B6_OnDragStart);
}

// The map centre for a route action; a simulated drive stops first.
void route_action(int32_t id) {
  TmqBrowseServices& s = services();
  // Cleared before planning starts, so that a non-zero flag found later by OnActivate was set
  // after this action.
  tmq_hmi_SetRoutePlannedFlag(0);
  int32_t at[2];
  // The point is copied before the simulation stops, so whatever stopping does to the map cannot
  // change it.
  centre(kBrowseCentreByMode, at);
  if (s.inSimulation != nullptr && s.inSimulation() == kNaviSimulation && s.stopSimulation != nullptr)
    s.stopSimulation();
  // Only half of the condition for going home: OnActivate also wants the planned flag, so a
  // planning that fails leaves the user on this page.
  g_b6.planStarted = 1;
  if (id == kB6Started || id == kB6Started1) {
    if (s.planFromPoint != nullptr) s.planFromPoint(at, nullptr);
  } else if (id == kB6Passed) {
    if (s.addViaAndPlan != nullptr) s.addViaAndPlan(at, nullptr);
  } else if (s.planToPoint != nullptr) {
    // Reached by both kB6SetAs1 and kB6SetAs2, which make the point the destination.
    s.planToPoint(at, nullptr);
  }
}

void step(int32_t by) {
  const int32_t next = g_b6.index + by;
  // The buttons are disabled at the ends; a key press there changes nothing.
  if (next < 0 || next >= item_count()) return;
  // Stored before the two calls below, since both read the index from the state.
  g_b6.index = next;
  tmq_hmi_B6_CentreOnItem();
  tmq_hmi_B6_UpdatePrevNext();
}

}  // namespace

TmqRouteRoadPage& tmq_hmi_B6_State() { return g_b6; }

const char* tmq_hmi_B6_GetLayoutName() { return "B6.lay"; }

TmqPoiResult tmq_hmi_B6_GetPoint() {
  TmqPoiResult point{};
  TmqManeuverRoadItem item;
  if (!read_item(g_b6.index, item)) return point;
  point.x = item.x;
  point.y = item.y;
  char16_t road[kNameUnits] = {};
  // The suffix is added to a local copy, so the merge below gets the road name already marked.
  copy_name(road, item.road, kNameUnits);
  if (side_road(item.attributes)) {
    // The suffix goes on as far as the name's room allows.
    int32_t n = 0;
    while (n < kNameUnits - 1 && road[n] != 0) ++n;
    // n stops at kNameUnits - 1 at the latest, which keeps the terminator written after the loop
    // inside the array. A name one unit short of full takes only the first character of the
    // suffix.
    for (int i = 0; kSideRoadSuffix[i] != 0 && n < kNameUnits - 1; ++i) road[n++] = kSideRoadSuffix[i];
    road[n] = 0;
  }
  tmq_poi_MergeNames(point.name, kNameUnits, road, item.text);
  point.name[kNameUnits - 1] = 0;
  return point;
}

// If the item cannot be read, the map stays where it is.
void tmq_hmi_B6_CentreOnItem() {
  TmqManeuverRoadItem item;
  if (!read_item(g_b6.index, item) || services().setCentre == nullptr) return;
  const int32_t at[2] = {item.x, item.y};
  services().setCentre(kBrowseCentreBrowse, at);
}

void tmq_hmi_B6_UpdatePrevNext() {
  const int32_t count = item_count();
  // With five items, index 0 enables only the next button and index 4 only the previous one; with
  // one item both are off. The test on count matters for an index above 0 left over when the route
  // has no items.
  tmq_ui_SetWidgetEnabled(kB6Prior, nullptr, g_b6.index > 0 && count >= 1 ? 1 : 0);
  tmq_ui_SetWidgetEnabled(kB6Next, nullptr, g_b6.index < count - 1 && count > 0 ? 1 : 0);
}

void tmq_hmi_B6_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  invalidate(g_panel, true);
  g_b6 = TmqRouteRoadPage{};
  // Read after the reset, which would wipe it, and before the view kind is set to 0 below, or
  // OnExit would restore 0 instead of the user's choice.
  g_b6.savedViewKind = s.viewKind != nullptr ? s.viewKind() : 0;
  g_b6.savedScaleLevel = s.scaleLevel != nullptr ? s.scaleLevel() : 0;
  shared_ui::SetSetting(hmi_settings::kViewKind, 0);
  if (s.setViewKind != nullptr) s.setViewKind(0);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  // The index is taken unchecked. Outside the range, read_item refuses it and the map is not
  // recentred.
  g_b6.index = handover().routeItemIndex;
  // Emptied before this page binds its own layers, as the widget cache is before the widgets, so
  // no entry of the page before stays behind.
  tmq_ui_ClearLayerCache();
  shared_ui::BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", false);
  shared_ui::BindLayer(kLayerRightToolbar, page, "RightToolbar", true);
  show_layer("Browse1", false);
  show_layer("Browse2", true);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B6_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B6_OnCommand, kWidgets);
  tmq_hmi_BindGuidanceDrawCallbacks();
  tmq_hmi_B6_CentreOnItem();
  tmq_hmi_B6_UpdatePrevNext();
  show("lblBGTips", false);
  install_b6_hooks();
  // The key focus starts on btnSetAs2 while Browse2 is up; kB6More moves it to btnSetAs1 when
  // Browse1 takes over.
  if (shared_ui::KeyFocus()) focus("btnSetAs2");
}

void tmq_hmi_B6_OnActivate(TmqUiHandle page) {
  invalidate(g_panel, false);
  if (services().setBrowseMode != nullptr) services().setBrowseMode(1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  // Both parts are needed: the flag alone may belong to a planning not started here, and
  // planStarted alone means that none succeeded. The early return skips the redraw of a page that
  // is being left.
  if (tmq_hmi_GetRoutePlannedFlag() != 0 && g_b6.planStarted == 1) {
    if (services().goHome != nullptr) services().goHome();
    return;
  }
  tmq_ui_RefreshZoomWidgets();
  tmq_hmi_B6_UpdatePrevNext();
  show_browse_bars();
  show("lblBGTips", false);
  install_b6_hooks();
  if (services().redrawAll != nullptr) services().redrawAll();
}

int32_t tmq_hmi_B6_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  // Any answer but 1 ends the command here and is passed on as the result; id is used only after a
  // 1.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  if (return_or_exit(id, kB6Return, kB6Exit)) return 0;
  switch (id) {
    case kB6Started:
    case kB6Started1:
    case kB6Passed:
    case kB6SetAs1:
    case kB6SetAs2:
      route_action(id);
      break;
    case kB6AddrBook:
    case kB6AddrBook1:
      add_to_address_book(nullptr, nullptr, false);
      // An earlier route action may have left this at 1; clearing it keeps the return from the
      // address book from being taken for a finished planning.
      g_b6.planStarted = 0;
      break;
    case kB6Prior:
      step(-1);
      break;
    case kB6Next:
      step(1);
      break;
    case kB6NearBy:
      open_nearby();
      break;
    case kB6More:
      show_layer("Browse1", true);
      show_layer("Browse2", false);
      // Hidden together with the compact bar, so that show_browse_bars brings back Browse1 after a
      // drag or a return to the page.
      show("btnMore", false);
      if (shared_ui::KeyFocus()) focus("btnSetAs1");
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_B6_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B6_OnBrowseTap(const TmqPoint16*) {
  if (services().flushMouse != nullptr) services().flushMouse();
  return 0;
}
int tmq_hmi_B6_OnTouch(const TmqUiEvent*) { return 0; }

int tmq_hmi_B6_OnDragStart(int) {
  tmq_ui_SetMapDisplayFlag(0);
  show("lblCurRoad", false);
  show_layer("RightToolbar", false);
  // Must run before Browse2 is hidden, because it copies that layer's state into the button. Done
  // afterwards, it would read a hidden layer, and the drag would end with Browse1 whichever bar
  // was open before.
  show("btnMore", layer_shown("Browse2"));
  show_layer("Browse1", false);
  show_layer("Browse2", false);
  // OnBeforeDraw sets the toolbar layers again on each draw; without this flag it would show them
  // in the middle of the drag.
  handover().mapDragging = 1;
  return 0;
}

// Undoes OnDragStart, with the choice of bar read back from btnMore.
int tmq_hmi_B6_OnDragEnd(int, int, int, int) {
  tmq_ui_SetMapDisplayFlag(1);
  show("lblCurRoad", true);
  show_layer("RightToolbar", true);
  show_browse_bars();
  handover().mapDragging = 0;
  return 0;
}

int32_t tmq_hmi_B6_OnBeforeDraw(TmqUiHandle page) {
  const TmqMapPointInfo info = browse_point_info();
  // The via point button is offered only while there is a route to add the point to.
  show_id(kB6Passed, has_route());
  const TmqBrowseHandover& h = handover();
  const bool drag = h.mapDragging != 0;
  // This layer also gives way to idle hiding, while the right toolbar below is hidden only by a
  // drag.
  shared_ui::ShowLayerId(kLayerToolbarUnder, h.idleHidden == 0 && !drag);
  shared_ui::ShowLayerId(kLayerRightToolbar, !drag);
  if (tmq_ui_IsTimedDayNightMode()) {
    show_layer("SystemTime", !drag);
    show("imgBGRemainder3", !drag);
  }
  tmq_ui_RefreshBottomBar();
  refresh_panel(page, g_panel, info);
  return 0;
}

void tmq_hmi_B6_OnAfterDraw(TmqUiHandle page) {
  if (services().refreshClock != nullptr) services().refreshClock();
  keep_step_focus(page, kB6Prior, kB6Next);
}

void tmq_hmi_B6_OnExit(TmqUiHandle) {
  restore_kind_and_scale(g_b6.savedViewKind, g_b6.savedScaleLevel);
  tmq_ui_ClearHostCallbacks();
}

void tmq_hmi_JoinRouteRoadPage() { TMQ_HMI_JOIN_PAGE(B6, TMQ_B6_PAGE_ENTRY); }
