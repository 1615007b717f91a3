// The map browse cursor page B1: binding, activation, commands on the browse
// point, the gesture hooks, the refresh of toolbars and panel, the code tip,
// the browse mark and the idle return while driving.
#include "hmi/pages/browse_pages/browse_cursor_page.h"

#include <cstring>

#include "core/startup.h"
#include "hmi/input/input_state.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/map_pages/page_common.h"
#include "hmi/pages/page_hooks.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

// The one instance of the page's state, shared by the handlers below. tmq_hmi_B1_State hands out a
// reference to it, through which tmq_hmi_ResetBrowsePages sets it back to zeros.
TmqBrowseCursorPage g_b1{};
PanelCache g_panel{};

constexpr uint32_t kImgBrowse = 2012140;
constexpr uint32_t kLayer3dDirection = 2013020, kLayerPopup = 2013014, kLayerPopup1 = 2013015,
                   kLayerStatusOperation = 2013013;
constexpr uintptr_t kTimerBrowseMark = 23;
constexpr uint32_t kBrowseMarkMs = 1000;
constexpr int32_t kViewKind3dHeadingUp = 2;
constexpr uint8_t kIdleReturnAfter = 13;  // counted seconds; the return fires above this
// With these two values a raw fix speed of 9720 counts as driving (9720 * 0.000514444 is just
// above 5.0) and 9719 does not.
constexpr double kKmhPerSpeedUnit = 0.000514444, kDrivingKmh = 5.0;
constexpr int32_t kMapTipsMask = 16;
constexpr int32_t kTransitionMapMenu = 7;
constexpr int32_t kRoadClassJunction = 2;

const shared_ui::BindEntry kWidgets[] = {
    {kB1BackToNavi, "btnBackToNavi", shared_ui::kHandler},
    {kB1SetAs, "btnSetAs", shared_ui::kHandler},
    {kB1Started, "btnStarted", shared_ui::kHandler},
    {kB1AddrBook, "btnAddrBook", shared_ui::kHandler},
    {kB1SetAs1, "btnSetAs1", shared_ui::kHandler},
    {kB1Started1, "btnStarted1", shared_ui::kHandler},
    {kB1AddrBook1, "btnAddrBook1", shared_ui::kHandler},
    {kB1Passed, "btnPassed", shared_ui::kHandler},
    {kB1Avoid, "btnAvoid", shared_ui::kHandler},
    {kB1Menus, "btnMenus", shared_ui::kHandler},
    {kB1Search, "btnSearch", shared_ui::kHandler},
    {kB1OftenUsed, "btnOffenUsed", shared_ui::kHandler},
    {kB1NearBy, "btnNearByPOI", shared_ui::kHandler},
    {kB1RouteButton, "btnRouteButton", shared_ui::kHandler},
    {kB1Tnc, "btnTNC", shared_ui::kHandler | shared_ui::kHidden},
    {kB1Tnc1, "btnTNC1", shared_ui::kHandler | shared_ui::kHidden},
    {kB1More, "btnMore", shared_ui::kHandler},
    {kB1CodeTip, "vlbTips", shared_ui::kNoHandler | shared_ui::kHidden},
    {kB1SetAs2, "btnSetAs2", shared_ui::kHandler},
    {kImgBrowse, "imgBrowse", shared_ui::kNoHandler | shared_ui::kHidden},
};

const TmqBrowseConfig& config() { return services().config; }
bool on_top() { return top_is("B1"); }

void set_page_id(TmqUiHandle page) {
  if (TmqUiItem* item = tmq_ui_Item(page)) item->userValue = TMQ_B1_PAGE_ID;
}

// The external-route button of the configuration, or none.
const char* tnc_button() {
  // The tens digit says whether there is a button at all, the units digit which one: 11 gives
  // btnTNC, 12 gives btnTNC1, while 2 (tens digit 0) and 13 (no such button) give none.
  const int16_t mode = config().externalRouteButton;
  if (mode / 10 % 10 == 0) return nullptr;
  return mode % 10 == 1 ? "btnTNC" : mode % 10 == 2 ? "btnTNC1" : nullptr;
}
// The minimise button sits high enough to be covered by the drag.
bool minimise_hidden_on_drag() {
  // A mode above 1 rules the button out before its widget is looked up. Otherwise its top edge
  // decides: y 19 is hidden during a drag, y 20 stays. Drag start and drag end both ask here, so
  // the button that was hidden is the one shown again.
  if (config().minimiseMode > 1) return false;
  TmqUiHandle b = tmq_ui_ResolveWidget(0, "btnMinimize");
  return b != nullptr && tmq_ui_Item(b)->bounds.y < 20;
}

void bind_layers(TmqUiHandle page) {
  tmq_ui_ClearLayerCache();
  shared_ui::BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", true);
  shared_ui::BindLayer(kLayerAngleToolbar, page, "TheAngletoolbar", true);
  shared_ui::BindLayer(kLayerRightToolbar, page, "RightToolbar", true);
  // Without a view-kind service the layer counts as not wanted. tmq_hmi_B1_OnBeforeDraw tests the
  // same condition again at each draw, so a change of view while the page is open is followed.
  shared_ui::BindLayer(kLayer3dDirection, page, "3DDirection",
                       services().viewKind != nullptr && services().viewKind() == kViewKind3dHeadingUp);
  shared_ui::BindLayer(kLayerPopup, page, "OftenUsePopup", false);
  shared_ui::BindLayer(kLayerPopup1, page, "OftenUsePopup1", false);
  shared_ui::BindLayer(kLayerStatusOperation, page, "StatusOperation", false);
  show_layer("Browse", false);
  show_layer("Browse1", false);
  show_layer("Browse2", true);
}

void shared_setup() {
  tmq_ui_SetupSliderWidget();
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_BindHomeOfficeButtons();
  tmq_ui_UpdateModeButtonImages();
}

void bind_widgets(TmqUiHandle page) {
  tmq_ui_BindMapOverlay(page, tmq_hmi_B1_OnCommand);
  tmq_ui_BindNaviButtons(page, tmq_hmi_B1_OnCommand, 1);
  tmq_ui_NoPageHook(page, tmq_hmi_B1_OnCommand);
  tmq_ui_ClearWidgetCache();
  shared_ui::BindAll(page, tmq_hmi_B1_OnCommand, kWidgets);
  shared_setup();
  // Avoiding needs a route. The state is worked out again in tmq_hmi_B1_OnActivate, because a
  // route can come or go while another page covers this one.
  tmq_ui_SetWidgetEnabled(kB1Avoid, nullptr, has_route() ? 1 : 0);
  // Must follow BindAll, whose table marks both external-route buttons hidden; at most the
  // configured one is brought back.
  if (const char* tnc = tnc_button()) show(tnc, true);
}

void install_b1_hooks() {
  install_hooks(tmq_hmi_B1_OnMapTap, tmq_hmi_B1_OnMapTouch, tmq_hmi_B1_OnDragEnd, tmq_hmi_B1_OnDragStart);
}

// The low bit is forced on because tmq_hmi_B1_OnBeforeDraw hides the image whenever the tick is 0:
// a port tick of 0 is stored as 1, and 1000 as 1001. The value therefore serves as a flag and may
// be one tick late.
void show_browse_mark() {
  g_b1.browseMarkTick = tmq_sys_PortTick() | 1u;  // never 0 once shown
  show_id(kImgBrowse, true);
  shared_ui::StartTimer(kTimerBrowseMark, kBrowseMarkMs, tmq_hmi_B1_OnBrowseMarkTimer);
}

// The code tip: the location code of the point the page was opened for.
void show_code_tip() {
  TmqUiHandle tip = tmq_ui_ResolveWidget(kB1CodeTip, nullptr);
  // The caller has to show the widget first; on a hidden tip this returns without setting text or
  // moving the centre.
  if (tip == nullptr || !shared_ui::IsVisible(tip)) return;
  TmqBrowseHandover& h = handover();
  int32_t at[2];
  char16_t line[40] = {};
  bool valid = false;
  // A one-key point brings its own position, from which the code is computed. Otherwise the
  // position is the browse centre and the text comes from the input buffer.
  if (h.oneKeyPoint == 1) {
    at[0] = h.oneKeyPosition[0];
    at[1] = h.oneKeyPosition[1];
    valid = code_line(at, line, 40);
  } else {
    // The code typed on the code keyboard, as typed.
    centre(kBrowseCentreBrowse, at);
    char typed[16] = {};
    const char16_t* text = tmq_hmi_Input().text;
    // Copies at most 15 characters, so the zeroed last byte stays as terminator. A unit outside
    // ASCII becomes '?', rather than being cut down to a byte that could pass for a letter or
    // digit.
    for (int i = 0; i + 1 < static_cast<int>(sizeof typed) && text[i] != 0; ++i)
      typed[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    valid = format_code_line(typed, line, 40);
  }
  // A code that is not nine letters and digits gets no tip.
  if (!valid) {
    shared_ui::Show(tip, false);
    return;
  }
  set_tip(line, at);
  // Puts the map centre on the tip's point, so that the commands, which read the centre by mode,
  // act on the place the tip names.
  if (services().setCentre != nullptr) services().setCentre(kBrowseCentreByMode, at);
}

// Common path of the "set as" and "start" buttons: reads the point under the cursor, describes it
// and hands both to the given planning service. Without a describing service the name stays empty
// and planning still goes ahead; without a planning service nothing happens.
void set_as(void (*plan)(const int32_t*, const char16_t*)) {
  int32_t point[2];
  centre(kBrowseCentreByMode, point);
  char16_t name[20] = {};
  if (services().describePosition != nullptr) services().describePosition(point, kDescribeRadii, name, 20);
  name[19] = 0;
  if (plan != nullptr) plan(point, name);
}

void open_with_transition(const char* name) {
  tmq_hmi_SetPageTransition(kTransitionMapMenu);
  open(name);
}

// Layout 1 uses the second popup layer, any other value the first.
uint32_t popup_layer() { return config().popupLayout == 1 ? kLayerPopup1 : kLayerPopup; }
void focus_popup_layer() {
  if (!shared_ui::KeyFocus()) return;
  shared_ui::RestrictFocus(tmq_ui_ResolveLayer(popup_layer(), nullptr), nullptr);
}

// Two independent signs of driving: a valid fix at or above the speed limit, or a nonzero
// auxiliary flag. A missing, failed or slow fix does not settle the matter; the flag is still
// asked.
bool driving() {
  TmqBrowseFix fix{};
  if (services().rawFix != nullptr && services().rawFix(&fix) == 0 && fix.valid != 0 &&
      fix.speed * kKmhPerSpeedUnit >= kDrivingKmh)
    return true;
  return services().auxFlag != nullptr && services().auxFlag() != 0;
}

}  // namespace

TmqBrowseCursorPage& tmq_hmi_B1_State() { return g_b1; }

const char* tmq_hmi_B1_GetLayoutName() { return "B1.lay"; }

void tmq_hmi_B1_ResetIdle() { g_b1.idleCounter = 0; }

// Runs when the page is created. The return marker decides between two forms: opened from one of
// the code pages, B1 shows the code tip and stays; opened from elsewhere, it shows the browse mark
// and arms the idle return.
void tmq_hmi_B1_OnInit(TmqUiHandle page) {
  TmqBrowseHandover& h = handover();
  h.idleHidden = 0;
  g_b1.popupShown = 0;
  invalidate(g_panel, true);
  set_page_id(page);
  tmq_hmi_B1_ResetIdle();
  // Kept because the hand-over word is shared and a page opened on top may change it;
  // tmq_hmi_B1_OnActivate writes this copy back.
  g_b1.savedReturnMarker = h.returnMarker;
  // The tag packs only the first four characters of a name, so these compare as "K2.l", "K2_A" and
  // "D7.l". A new layout name sharing such a start would match as well.
  const bool fromCode = h.returnMarker == tmq_hmi_BrowseTag("K2.lay") ||
                        h.returnMarker == tmq_hmi_BrowseTag("K2_A.lay") ||
                        h.returnMarker == tmq_hmi_BrowseTag("D7.lay");
  g_b1.autoReturn = fromCode ? 0 : 1;
  if (services().setBrowseMode != nullptr) services().setBrowseMode(1);
  bind_layers(page);
  bind_widgets(page);
  tmq_hmi_BindGuidanceDrawCallbacks();
  g_b1.browseMarkTick = 0;
  if (g_b1.autoReturn == 1) show_browse_mark();
  if (g_b1.autoReturn == 1) {
    show_id(kB1CodeTip, false);
  } else {
    // Shown before show_code_tip, which gives up on a hidden widget and hides it again if the code
    // is not valid.
    show_id(kB1CodeTip, true);
    set_tip_callback();
    show_code_tip();
  }
  h.addressTipMarker = 0;
  install_b1_hooks();
  tmq_hmi_HideMapTips();
  show("vlbTips1", false);
  show("lblBGTips", false);
}

// Runs when the page comes back to the top after being covered. It binds nothing anew but
// refreshes the layer and widget caches, restores the toolbars and closes the often-used popup.
// The marker is judged again here, without "D7.lay", so a page opened from there now gets the idle
// return and loses its tip.
void tmq_hmi_B1_OnActivate(TmqUiHandle page) {
  TmqBrowseHandover& h = handover();
  h.idleHidden = 0;
  invalidate(g_panel, false);
  set_page_id(page);
  h.returnMarker = g_b1.savedReturnMarker;
  // Only the code keyboard keeps the page from going home by itself; the
  // one-key point is not honoured once the page was covered.
  if (h.returnMarker == tmq_hmi_BrowseTag("K2.lay") || h.returnMarker == tmq_hmi_BrowseTag("K2_A.lay")) {
    g_b1.autoReturn = 0;
  } else {
    g_b1.autoReturn = 1;
    tmq_hmi_SelectMapTips(kMapTipsMask);
  }
  shared_ui::ShowLayerId(kLayerAngleToolbar, true);
  tmq_hmi_B1_ResetIdle();
  // A zero tick makes the next draw hide the browse mark, which also covers a mark whose timer ran
  // out while another page was on top.
  g_b1.browseMarkTick = 0;
  h.addressTipMarker = 0;
  show("vlbTips1", false);
  show("lblBGTips", false);
  if (services().setBrowseMode != nullptr) services().setBrowseMode(1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  shared_setup();
  show_bars();
  tmq_ui_SetWidgetEnabled(kB1Avoid, nullptr, has_route() ? 1 : 0);
  install_b1_hooks();
  tmq_ui_ShowOftenUsedPopup(0);
  g_b1.popupShown = 0;
  if (g_b1.autoReturn == 1) show_id(kB1CodeTip, false);
  if (services().redrawAll != nullptr) services().redrawAll();
}

int32_t tmq_hmi_B1_OnCommand(TmqUiHandle widget) {
  // Comes before the command is examined, so a press that take_command deals with itself also
  // restarts the idle count.
  tmq_hmi_B1_ResetIdle();
  int32_t id = 0;
  // Only a result of 1 lets the command go on with the id filled in; any other value is final and
  // is returned as it is.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  TmqBrowseServices& s = services();
  switch (id) {
    case kB1BackToNavi:
      if (s.goHome != nullptr) s.goHome();
      break;
    case kB1SetAs:
    case kB1SetAs1:
    case kB1SetAs2:
      set_as(s.planToPoint);
      break;
    case kB1Started:
    case kB1Started1:
      set_as(s.planFromPoint);
      break;
    case kB1AddrBook:
    case kB1AddrBook1:
      add_to_address_book(nullptr, nullptr, false);
      break;
    case kB1Passed: {
      int32_t point[2];
      centre(kBrowseCentreByMode, point);
      if (s.addViaAndPlan != nullptr) s.addViaAndPlan(point, nullptr);
      break;
    }
    case kB1Avoid:
      tmq_hmi_SetPageTransition(kTransitionMapMenu);
      // Road class 2 opens M81. Any other class, a failed position read (-1) or a missing service
      // opens B9.
      open(s.vehicleRoadClass != nullptr && s.vehicleRoadClass() == kRoadClassJunction ? "M81" : "B9");
      break;
    case kB1Menus:
      if (s.noteUpdateReminder != nullptr) s.noteUpdateReminder();
      open_with_transition("M");
      break;
    case kB1Search:
      open_with_transition("S1");
      break;
    case kB1OftenUsed:
      tmq_ui_ShowOftenUsedPopup(1);
      show("lblSystemTime", false);
      shared_ui::ShowLayerId(kLayerAngleToolbar, false);
      shared_ui::ShowLayerId(kLayerRightToolbar, false);
      g_b1.popupShown = 1;
      // After the popup is shown, so that with key focus in use the focus is confined to the layer
      // the configured layout displays.
      focus_popup_layer();
      break;
    case kB1NearBy:
      tmq_hmi_SetPageTransition(kTransitionMapMenu);
      open_nearby();
      focus_popup_layer();
      break;
    case kB1RouteButton:
      open_with_transition("R");
      break;
    case kB1More:
      open_full_bar("btnMore", true);
      break;
    default:  // the external-route buttons and the code tip have no action here
      break;
  }
  return 0;
}

int tmq_hmi_B1_OnMapTap(const TmqPoint16* point) {
  tmq_hmi_B1_ResetIdle();
  tap_address_icon(point, 0);
  return 0;  // the map goes on and centres on the tapped point
}

int tmq_hmi_B1_OnDragStart(int) {
  tmq_hmi_B1_ResetIdle();
  // Hides both external-route buttons without asking which is configured; tmq_hmi_B1_OnDragEnd
  // brings back only the one tnc_button names.
  if (config().externalRouteButton / 10 % 10 != 0) {
    show("btnTNC", false);
    show("btnTNC1", false);
  }
  if (minimise_hidden_on_drag()) show("btnMinimize", false);
  tmq_ui_SetMapDisplayFlag(0);
  show("btnBackToNavi", false);
  show("btnOffenUsed", false);
  hide_bars_for_drag();
  handover().addressTipMarker = 0;
  show("vlbTips1", false);
  show("lblBGTips", false);
  shared_ui::ShowLayerId(kLayerAngleToolbar, false);
  // The flag carries the drag over to drawing and idling: while it is set, tmq_hmi_B1_OnBeforeDraw
  // keeps the toolbars hidden and skips the point lookup, and tmq_hmi_B1_IdleTick does not go
  // home.
  handover().mapDragging = 1;
  return 0;
}

int tmq_hmi_B1_OnDragEnd(int, int, int, int) {
  if (const char* tnc = tnc_button()) show(tnc, true);
  if (minimise_hidden_on_drag()) show("btnMinimize", true);
  tmq_hmi_B1_ResetIdle();
  tmq_ui_SetMapDisplayFlag(1);
  show_bars();
  show("btnOffenUsed", true);
  show("btnBackToNavi", true);
  shared_ui::ShowLayerId(kLayerAngleToolbar, true);
  handover().mapDragging = 0;
  return 0;
}

// Returns 1 only for a press while the often-used popup is open, and 0 for everything else. The
// popup is not closed here but in tmq_hmi_B1_OnInput.
int tmq_hmi_B1_OnMapTouch(const TmqUiEvent* event) {
  tmq_hmi_B1_ResetIdle();
  return map_pages::IsTouchPress(event) && tmq_ui_IsOftenUsedPopupShown() ? 1 : 0;
}

// Closes the often-used popup on a press outside it and returns 1. A press on the background of
// the popup or of the status layer returns 0 and leaves it open, as does any event that is not a
// press.
int32_t tmq_hmi_B1_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  if (!map_pages::IsTouchPress(event) || !tmq_ui_IsOftenUsedPopupShown()) return 0;
  struct Part {
    const char* widget;
    uint32_t layer;
  };
  // Visibility is tested before the hit, so the background of the layout not in use cannot keep
  // the popup open.
  for (const Part& p : {Part{"imgOftenUseBackground", kLayerPopup}, Part{"imgOftenUseBackground1", kLayerPopup1},
                        Part{"imgStatusBackground", kLayerStatusOperation}})
    if (shared_ui::LayerIdVisible(p.layer) && tmq_ui_HitWidget(0, p.widget, event->x, event->y)) return 0;
  tmq_ui_ShowOftenUsedPopup(0);
  g_b1.popupShown = 0;
  return 1;
}

int32_t tmq_hmi_B1_OnBeforeDraw(TmqUiHandle page) {
  const TmqBrowseHandover& h = handover();
  const bool drag = h.mapDragging != 0;
  // During a drag the panel gets an empty record and the point under the moving cursor is not
  // looked up at each draw.
  const TmqMapPointInfo info = drag ? TmqMapPointInfo{} : browse_point_info();
  if (drag || g_b1.browseMarkTick == 0) show_id(kImgBrowse, false);
  shared_ui::ShowLayerId(kLayerToolbarUnder, h.idleHidden == 0 && !drag);
  shared_ui::ShowLayerId(kLayer3dDirection,
                         !drag && services().viewKind != nullptr && services().viewKind() == kViewKind3dHeadingUp);
  shared_ui::ShowLayerId(kLayerRightToolbar, !drag);
  if (tmq_ui_IsTimedDayNightMode()) {
    show_layer("SystemTime", !drag);
    show("imgBGRemainder3", !drag);
  }
  refresh_address_tip();
  show("imgNEW", false);
  tmq_ui_RefreshBottomBar();
  refresh_panel(page, g_panel, info);
  return 0;
}

void tmq_hmi_B1_OnAfterDraw(TmqUiHandle) { tmq_hmi_PlayPageTransition(); }

void tmq_hmi_B1_OnExit(TmqUiHandle) {
  // Otherwise the next opening from a code page would show the old one-key position, which
  // show_code_tip prefers to the typed code.
  handover().oneKeyPoint = 0;
  handover().addressTipMarker = 0;
  tmq_ui_ClearHostCallbacks();
}

void tmq_hmi_B1_OnBrowseMarkTimer() {
  // Killed before the page check, so the timer fires once even if B1 is covered by then. In that
  // case the image is left alone and tmq_hmi_B1_OnActivate sees to it.
  shared_ui::KillTimer(kTimerBrowseMark);
  if (!on_top()) return;
  show_id(kImgBrowse, false);
  shared_ui::RedrawTop(0);
}

void tmq_hmi_B1_IdleTick() {
  // The count has to be unbroken: one tick with another page on top, the return disarmed or the
  // vehicle not driving starts it again from 0.
  if (!on_top() || g_b1.autoReturn == 0 || !driving()) {
    tmq_hmi_B1_ResetIdle();
    return;
  }
  const int period = services().tickPeriod != nullptr ? services().tickPeriod() : config().tickPeriod;
  // Stops at 255 instead of wrapping in the 8-bit counter: 250 plus 10 gives 255, not 4. This
  // matters during a long drag, when counting goes on but the return below is held back.
  g_b1.idleCounter = static_cast<uint8_t>(g_b1.idleCounter + period > 255 ? 255 : g_b1.idleCounter + period);
  if (handover().mapDragging != 0) return;
  // With a period of 1 the return comes on the 14th tick; with a period of 5 the count runs 5, 10,
  // 15 and it comes on the third.
  if (g_b1.idleCounter > kIdleReturnAfter) {
    if (services().goHome != nullptr) services().goHome();
    // Clears the count so that the next tick does not ask to go home again at once if B1 is still
    // on top.
    tmq_hmi_B1_ResetIdle();
  }
}

void tmq_hmi_JoinBrowseCursorPage() { TMQ_HMI_JOIN_PAGE(B1, TMQ_B1_PAGE_ENTRY); }
