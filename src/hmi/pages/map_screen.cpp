// The map screen A1: its widgets and layers, the commands of its buttons,
// the map gestures and touches, and the refresh cycle that keeps the widgets
// and the guidance overlays in step with the guidance state.
#include "hmi/pages/map_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/shell.h"
#include "core/startup.h"
#include "hmi/closures/closure_data.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/page_access.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/map_pages/map_keys.h"
#include "hmi/pages/map_pages/parking_button.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_commands.h"
#include "loc/gps_records.h"
#include "loc/module.h"
#include "platform/message.h"
#include "platform/script.h"
#include "rp/module.h"
#include "tile/module.h"
#include "tile/online.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "voice/voice.h"

namespace {

// These tables of function pointers are empty until tmq_hmi_JoinMapScreen fills them. The code
// below reaches them through ask or a null test, so the page also runs with entries left unset.
TmqMapScreenServices g_services{};
TmqMapScreenPage g_page{};
TmqMapScreenNotices g_notices{};
TmqMapScreenNoticeServices g_noticeServices{};

// A service that is not set answers the zero value of its return type: without segmentCount, for
// example, has_route sees 0 and the page behaves as if no route were planned.
template <typename R, typename... A>
R ask(R (*f)(A...), A... a) {
  return f != nullptr ? f(a...) : R{};
}

// The configuration record (the one the overlays read).
ByteSpan config() { return ByteSpan(tmq_hmi_PanelServices().config, a1_cfg::kSize); }
bool configured(int at) { return config().u8(at) != 0; }

// Settings fields the page reads and writes.
namespace a1_set {
constexpr int kRoutePreference = 1;  // 1, 2, 8, 16; 0 unset
constexpr int kAskForRange = 4;      // ask for the range before a nearby search
constexpr int kScale2d = 2034;
constexpr int kScale3d = 2035;
constexpr int kSize = 6464;
}  // namespace a1_set
// Null stands for no settings service, no settings record, or an offset at or past the record's
// end; callers must test it before they write.
uint8_t* settings_byte(int at) {
  uint8_t* s = g_services.settings != nullptr ? g_services.settings() : nullptr;
  return s != nullptr && at < a1_set::kSize ? s + at : nullptr;
}
// Missing settings read as 0, the same value as a field that is unset.
uint8_t setting(int at) {
  const uint8_t* b = settings_byte(at);
  return b != nullptr ? *b : 0;
}
bool resume_question_due();

// ---- layers and widgets ----
struct LayerBinding {
  uint32_t id;
  const char* name;
  int32_t visible;
};
constexpr LayerBinding kLayers[] = {
    {2013001, "ToolbarUnder", 0},     {2013003, "NavigationStatusBar", 0},
    {2013004, "LaneInformation", 0},  {2013005, "Highway", 0},
    {2013006, "HalfJV", 0},           {2013008, "HalfJVLane", 0},
    {2013010, "FullJV", 0},           {2013007, "HalfJVMap", 0},
    {2013009, "HalfJVMapLane", 0},    {2013011, "ElectronicEyeTip", 0},
    {2013031, "Intervalvelocity", 0}, {2013032, "Intervalvelocity2", 0},
    {2013012, "TheAngletoolbar", 1},  {2013018, "FMTwo1", 0},
    {2013019, "FMTWO2", 0},           {2013016, "RightToolbar", 0},
    {2013014, "OftenUsePopup", 0},    {2013015, "OftenUsePopup1", 0},
    {2013013, "StatusOperation", 0},
};
constexpr uint32_t kLayerToolbarUnder = 2013001, kLayerAngleToolbar = 2013012, kLayerRightToolbar = 2013016,
                   kLayerStatusOperation = 2013013;

struct WidgetBinding {
  uint32_t id;
  const char* name;
  int32_t visible;
  bool clickable;
};
// These ids are the ones OnCommand switches on. A clickable entry without a case there ends in its
// default branch, as the TNC buttons do. An entry with clickable false is bound without a handler.
constexpr WidgetBinding kWidgets[] = {
    {kA1PlayPrompt, "btnPlayPrompt", 1, true},
    {kA1PlayPrompt1, "btnPlayPrompt1", 1, true},
    {kA1Menus, "btnMenus", 1, true},
    {kA1Search, "btnSearch", 1, true},
    {kA1OftenUsed, "btnOffenUsed", 1, true},
    {kA1NearBy, "btnNearByPOI", 1, true},
    {kA1Avoid, "btnAvoid", 1, true},
    {kA1RouteButton, "btnRouteButton", 1, true},
    {kA1ShowJv, "btnShowJv", 1, true},
    {9, "btnHideJv1", 1, true},
    {10, "btnHideJv2", 1, true},
    {11, "btnHideJv3", 1, true},
    {12, "btnHideJv4", 1, true},
    {13, "btnHideJv5", 1, true},
    {kA1Parking, "btnTheParkingLot", 0, true},
    {kA1Tnc, "btnTNC", 0, true},
    {kA1Tnc1, "btnTNC1", 0, true},
    {2012140, "imgNavigation", 0, false},
    {2012051, "btnBGTurnIndicator1", 1, true},
    {2012129, "lblReRouteTips", 0, false},
    {17, "btnBGRemainder1", 1, true},
    {18, "btnBGRemainder2", 1, true},
    {19, "btnHWBGRemainder", 1, true},
};
constexpr uint32_t kImgNavigation = 2012140, kBtnZCode = 2012015, kBtnAddRoadCamera = 2012014, kLblSystemTime = 2012094,
                   kBtnTurnIndicator1 = 2012051, kBtnTurnIndicator2 = 2012143;
constexpr int32_t kTouchesForHint = 3;
constexpr int32_t kRoadClassJunctionAvoid = 2;

void show(uint32_t id, const char* name, bool on) { tmq_ui_SetWidgetVisible(id, name, on ? 1 : 0); }
// Layers by name, else by the id the page bound them with.
void show_layer(uint32_t id, const char* name, bool on) {
  if (name != nullptr)
    shared_ui::ShowLayerNamed(name, on);
  else
    shared_ui::ShowLayerId(id, on);
}

bool has_route() { return ask(g_services.segmentCount) > 0; }
bool controls_hidden() { return tmq_ui_MapScreenState()->toolbarsCollapsed != 0; }
// The guidance state the overlays draw from.
TmqGuideState& guide() {
  // Falls back to the guide copy when the panels carry no guidance state, so callers get a
  // reference and need no null test.
  TmqGuideState* g = tmq_hmi_PanelServices().guide;
  return g != nullptr ? *g : *tmq_hmi_GuideCopy();
}
uint32_t display_mode() { return tmq_hc_rp_ViewMode(guide()); }
int32_t lane_bits() { return static_cast<int32_t>(tmq_hc_rp_LaneCount(guide())); }
// A junction view is on screen: one is due and the map shows it.
bool junction_view_shown() { return display_mode() != 0 && ask(g_services.junctionViewOn) == 1; }

void set_junction_view(int32_t on) {
  if (g_services.setJunctionView) g_services.setJunctionView(on);
}
// The junction view the status-operation panel or a page above switched off.
void restore_junction_view() {
  // Two causes are remembered: slot 0 for the status-operation panel, slot 1 for command 2012001.
  // Each mark is cleared once used, so a junction view that the driver closes later with a hide
  // button is not switched on again.
  for (int32_t& restore : g_page.restoreJv)
    if (restore != 0) {
      set_junction_view(1);
      restore = 0;
    }
}
void open(const char* name) {
  if (g_services.openPage) g_services.openPage(name);
}
// The menu and search pages slide in over the map.
constexpr int kTransitionFromMap = 7;
void open_sliding(const char* name) {
  // The transition is chosen first, so that it is already in place when the page opens.
  if (g_services.setTransition) g_services.setTransition(kTransitionFromMap);
  open(name);
}
int32_t open_update_packages(TmqUiHandle) {
  open("C2");
  return 0;
}

void set_byte(uint8_t* (*where)(), uint8_t value) {
  if (uint8_t* b = where != nullptr ? where() : nullptr) *b = value;
}

// Planning kinds and answers of the route commands.
constexpr int32_t kPlanResumed = -1, kPlanAllPreferences = 7, kAllPreferences = 27;
constexpr int32_t kPlannedOverClosures = 126;
constexpr int32_t kRouteChoiceFromMap = 2;  // the route-choice page's layout variant
constexpr double kResumeStartMetres = 1000;
constexpr uint8_t kHoldAfterResume = 3;  // fixes without road questions after a resume

// The TNC indicator of the configuration: the button it shows (0 none) and
// the units digit that chose it.
struct TncIndicator {
  uint32_t id;
  int32_t units;
};
// The tens digit switches the indicator on and the units digit picks the button. 11 gives kA1Tnc,
// 12 gives kA1Tnc1, 2 gives none because its tens digit is 0, and 13 gives none because no button
// belongs to units 3.
TncIndicator tnc_indicator() {
  const int32_t value = config().u16(a1_cfg::kTncIndicator);
  const int32_t units = value % 10;
  if (value / 10 % 10 == 0) return {0, units};
  return {units == 1 ? uint32_t{kA1Tnc} : units == 2 ? uint32_t{kA1Tnc1} : 0u, units};
}

// Binds the layers and widgets first and corrects single states afterwards. The order matters: the
// bind calls carry a start visibility from the tables, so an exception set earlier would be
// overwritten.
void bind_page(TmqUiHandle page) {
  for (const LayerBinding& l : kLayers) tmq_ui_BindLayer(l.id, page, l.name, l.visible);
  tmq_ui_BindMapOverlay(page, tmq_hmi_A1_OnCommand);
  tmq_ui_BindNaviButtons(page, tmq_hmi_A1_OnCommand, 1);
  tmq_ui_BindGuidanceWidgets(page, tmq_hmi_A1_OnCommand);
  tmq_ui_BindRadioWidgets(page, tmq_hmi_A1_OnCommand);
  for (const WidgetBinding& w : kWidgets)
    tmq_ui_BindWidget(w.id, page, w.name, w.clickable ? tmq_hmi_A1_OnCommand : nullptr, w.visible, 1);
  // The remaining-distance buttons re-plan only when configured.
  const int32_t remainder = configured(a1_cfg::kRemainderButtons) ? 1 : 0;
  for (uint32_t id = kA1RemainderFirst; id <= kA1RemainderLast; ++id) tmq_ui_SetWidgetEnabled(id, nullptr, remainder);
  tmq_ui_SetupSliderWidget();
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_UpdateModeButtonImages();
  tmq_ui_BindHomeOfficeButtons();
  show(0, "imgTipsAvoid", false);
  show(kA1PlayPrompt1, nullptr, false);
  // The table binds both TNC buttons hidden, so just the configured one is shown here.
  if (const TncIndicator tnc = tnc_indicator(); tnc.id != 0) show(tnc.id, nullptr, true);
  // The backdrop of this junction view gets a handler of its own, because a long press on it opens
  // the browse page, as a long press on the map does.
  if (page != nullptr)
    if (TmqUiHandle background = tmq_ui_PageOps(page)->FindWidgetByName(page, "imgBGNJv3"))
      tmq_ui_Ops(background)->SetInputHandler(background, tmq_hmi_A1_OnJunctionViewPress);
}

// Clearing cacheValid makes the next refresh_navi_panel draw, even if the names and keys are the
// same as before.
void forget_drawn_panel() {
  g_page.cacheValid = false;
  g_page.cachedInfo = TmqMapPointInfo{};
}

// ---- the road-name hint ----
constexpr uintptr_t kTimerRoadNameHint = 20;
constexpr uint32_t kRoadNameHintMs = 5000;
uint8_t* road_name_hint_byte() {
  return g_services.roadNameHintByte != nullptr ? g_services.roadNameHintByte() : nullptr;
}
bool road_name_hint_shown() {
  const uint8_t* b = road_name_hint_byte();
  return b != nullptr && *b == 1;
}
// The byte is cleared together with the picture; if it stayed 1, restart_road_name_hint would
// bring the hint back on the next return to the page.
void stop_road_name_hint() {
  show(0, "imgSelectRoadName", false);
  if (uint8_t* b = road_name_hint_byte()) *b = 0;
  shared_ui::KillTimer(kTimerRoadNameHint);
}
void road_name_hint_expired() {
  stop_road_name_hint();
  shared_ui::RedrawTop(1);
}
// A hint still due runs five seconds from the page's start or return.
void restart_road_name_hint(bool showIt) {
  // When no hint is due, the picture is hidden at page start (showIt false) and left alone on a
  // return. When one is due, the timer starts in both cases, and the return also shows the
  // picture.
  if (!road_name_hint_shown()) {
    if (!showIt) show(0, "imgSelectRoadName", false);
    return;
  }
  shared_ui::StartTimer(kTimerRoadNameHint, kRoadNameHintMs, road_name_hint_expired);
  if (showIt) show(0, "imgSelectRoadName", true);
}
void set_fm_district() {
  if (g_services.setFmDistrict) g_services.setFmDistrict();
}

// ---- the update tip ----
// Opening the main menu while an update is pending acknowledges its tip once.
void acknowledge_update_tip() {
  const TmqMapScreenNoticeServices& s = g_noticeServices;
  // updateNotice counts as pending each time it is set; updateWord counts until the first
  // acknowledgement. The acknowledged mark stays until the services are reset.
  const bool pending = ask(s.updateNotice) != 0 || (ask(s.updateWord) != 0 && g_page.updateTipAcknowledged == 0);
  if (!pending) return;
  g_page.updateTipAcknowledged = 1;
  if (s.saveUpdateTip) s.saveUpdateTip();
}

// ---- the map-button tips ----
constexpr uint32_t kTipsWithoutRoute = 9, kTipsWithRoute = 12;
uint32_t map_tips() { return has_route() ? kTipsWithRoute : kTipsWithoutRoute; }
void hide_map_tips() {
  if (g_services.hideMapTips) g_services.hideMapTips();
}
void select_map_tips() {
  if (g_services.selectMapTips) g_services.selectMapTips(map_tips());
}

// ---- the hint ----
constexpr uintptr_t kTimerTouchWindow = 6, kTimerHint = 7;
constexpr uint32_t kTouchWindowMs = 5000, kHintMs = 2000;

// Killing its own timer makes this a single shot. With hintRunning at 0, the redraw requested here
// lets refresh_widget_states take the navigation picture away as well.
void hint_expired() {
  show(0, "lblBGTips", false);
  shared_ui::KillTimer(kTimerHint);
  g_page.hintRunning = 0;
  shared_ui::RedrawTop(1);
}
// Does nothing while a junction view is on screen. Otherwise the old timer is dropped, so the two
// seconds count from now. The picture itself is shown by refresh_widget_states, which reads
// hintRunning.
void start_hint() {
  if (junction_view_shown()) return;
  shared_ui::KillTimer(kTimerHint);
  g_page.hintRunning = 1;
  shared_ui::StartTimer(kTimerHint, kHintMs, hint_expired);
}
void stop_hint() {
  shared_ui::KillTimer(kTimerHint);
  g_page.hintRunning = 0;
}

// The pending mark is used up even when start_hint declines because a junction view is shown; the
// hint is then not made up for later.
void start_pending_hint() {
  if (g_page.hintPending != 1) return;
  start_hint();
  g_page.hintPending = 0;
}

// Touches on the map within one window of five seconds; the third starts the hint.
void touch_window_expired() {
  g_page.touchCount = 0;
  shared_ui::KillTimer(kTimerTouchWindow);
}
// Touches at 0, 1 and 2 seconds bring the count to 3: it goes back to 0 and the hint starts. A
// button command or a return to the page also sets the count to 0, so touches before and after it
// do not add up.
void count_touch() {
  ++g_page.touchCount;
  shared_ui::StartTimer(kTimerTouchWindow, kTouchWindowMs, touch_window_expired);
  if (g_page.touchCount >= kTouchesForHint) {
    g_page.touchCount = 0;
    start_hint();
  }
}

// ---- the route kind and the zoom ----
// Back from the pages that plan all four preferences at once: the route keeps
// the kind the planner stored for it, else the settings' preference.
constexpr uint32_t kAllPreferencesKind = 27;
// Acts when the current kind is 27 and a route exists. A stored kind of 8 is written to the
// settings and applied. A stored 0 or 27 names no single preference, so the settings' preference
// is applied instead, with an unset 0 first turned into 1.
void repair_route_kind() {
  const TmqMapScreenServices& s = g_services;
  if (ask(g_noticeServices.routeKind) != kAllPreferencesKind || !has_route()) return;
  uint8_t* preference = settings_byte(a1_set::kRoutePreference);
  const uint32_t stored = ask(s.storedRouteKind);
  if (stored != 0 && stored != kAllPreferencesKind) {
    if (preference != nullptr) *preference = static_cast<uint8_t>(stored & 0xFF);
    if (s.applyRouteKind) s.applyRouteKind(stored);
    return;
  }
  if (preference != nullptr && *preference == 0) *preference = 1;
  // Without a settings record the route still leaves the combined kind, with 1 as its preference.
  if (s.applyRouteKind) s.applyRouteKind(preference != nullptr ? *preference : 1);
}

// The zoom widgets follow a scale changed elsewhere; the settings keep it.
constexpr int kViewKind3d = 2;
// The 2D and 3D views keep their scales in separate settings bytes, and the current view picks
// which one is compared. An equal scale ends the work early, since this runs at every refresh.
void refresh_zoom() {
  if (g_services.scaleLevel == nullptr) return;
  uint8_t* kept = settings_byte(ask(g_services.viewKind) == kViewKind3d ? a1_set::kScale3d : a1_set::kScale2d);
  const int level = g_services.scaleLevel();
  if (kept == nullptr || level == *kept) return;
  tmq_ui_RefreshZoomWidgets();
  *kept = static_cast<uint8_t>(level);
}

// ---- toolbar geometry without a route ----
// Without a route the prompt button goes and the bottom toolbar takes its
// place; the search tip moves along with it.
struct ToolbarGeometry {
  bool toolbarKnown, toolbarMoved, tipsKnown;
  TmqUiRect toolbar, tips;  // where the layout put them
};
// The layout positions are recorded once per page build, and OnInit empties the record. All moves
// are computed from these values and not from the current bounds.
ToolbarGeometry g_geometry{};

TmqUiRect bounds_of(TmqUiHandle h) {
  TmqUiRect r{};
  tmq_ui_Ops(h)->item.GetBounds(h, &r);
  return r;
}
// Called at every refresh, so it sets no bounds when the control already stands at the target.
void move_to(TmqUiHandle h, int16_t x, int16_t y) {
  TmqUiRect r = bounds_of(h);
  if (r.x == x && r.y == y) return;
  r.x = x;
  r.y = y;
  tmq_ui_Ops(h)->item.SetBounds(h, &r);
}
// The gap left of the toolbar: wider on the large screen.
int16_t toolbar_gap() {
  constexpr uint16_t kLargeWidth = 1024, kLargeHeight = 600;
  // Both dimensions must match: 1024 by 600 gives a gap of 6, any other size 3.
  const bool large =
      config().u16(a1_cfg::kScreenWidth) == kLargeWidth && config().u16(a1_cfg::kScreenHeight) == kLargeHeight;
  return large ? 6 : 3;
}

// Takes its targets from the recorded layout, so repeated calls do not add up. If the tip was laid
// out at x 200 and the prompt button is 60 wide, the tip goes to 140 without a route and is still
// at 140 after the next refresh. While the resume question is due, nothing is moved.
void refresh_toolbar_geometry(TmqUiHandle page) {
  if (resume_question_due() || page == nullptr) return;
  const bool route = has_route();
  TmqUiHandle prompt = tmq_ui_PageOps(page)->FindWidgetByName(page, "btnPlayPrompt");
  TmqUiHandle toolbar = tmq_ui_FindLayerById(page, kLayerToolbarUnder);
  TmqUiHandle tips = tmq_ui_PageOps(page)->FindWidgetByName(page, "imgTipsFind");
  ToolbarGeometry& g = g_geometry;
  // This has to happen before the moves below; afterwards the bounds would no longer be the
  // layout's.
  if (toolbar != nullptr && !g.toolbarKnown) {
    g.toolbar = bounds_of(toolbar);
    g.toolbarKnown = true;
  }
  if (tips != nullptr && !g.tipsKnown) {
    g.tips = bounds_of(tips);
    g.tipsKnown = true;
  }
  // Without a prompt button the width is 0, so the tip keeps its layout position.
  const TmqUiRect button = prompt != nullptr ? bounds_of(prompt) : TmqUiRect{};
  if (!route) {
    show(kA1PlayPrompt, nullptr, false);
    show(kA1PlayPrompt1, nullptr, false);
    if (toolbar != nullptr && prompt != nullptr) {
      move_to(toolbar, static_cast<int16_t>(button.x - toolbar_gap()), g.toolbar.y);
      g.toolbarMoved = true;
    }
  } else {
    // The toolbar goes back just when this function had moved it.
    if (toolbar != nullptr && g.toolbarMoved) move_to(toolbar, g.toolbar.x, g.toolbar.y);
    g.toolbarMoved = false;
  }
  if (tips != nullptr) move_to(tips, static_cast<int16_t>(route ? g.tips.x : g.tips.x - button.width), g.tips.y);
}

// ---- the widget states of each refresh ----
// The engine build the text describes moves the key focus to the hide button
// of every junction view; the other builds only after "btnShowJv" (or while a
// junction button holds the focus) and only when that button is gone.
bool build_a() {
  const int32_t scheme = tmq_hmi_PanelServices().scheme;
  return scheme == 0 || scheme == TMQ_SCHEME_D003G004;
}
// Tells refresh_widget_states whether the key focus may jump to a hide button. Outside build A, a
// request by kA1ShowJv counts, or an earlier junction focus with no command since, and the show
// button must already be hidden.
bool hide_button_takes_focus() {
  if (build_a()) return true;
  const bool asked = g_page.lastCommand == kA1ShowJv || (g_page.lastCommand == 0 && g_page.focusedJvButton != 0);
  return asked && !tmq_ui_IsWidgetVisible(kA1ShowJv, nullptr);
}

// Under a junction view the button for units 1 goes away in every mode; the one for units 2 goes
// in mode 3 and stays in the others.
void refresh_tnc_indicator(bool jv, uint32_t mode) {
  const TncIndicator tnc = tnc_indicator();
  if (tnc.id == 0) {
    // Both buttons are hidden when the tens digit is 0. A value such as 13, switched on but
    // without a button, leaves them as they are.
    if (config().u16(a1_cfg::kTncIndicator) / 10 % 10 == 0) {
      show(kA1Tnc, nullptr, false);
      show(kA1Tnc1, nullptr, false);
    }
    return;
  }
  show(tnc.id, nullptr, !jv || (mode != 3 && tnc.units != 1));
}

// A minimise button along the top edge gives way to a full-screen junction view.
constexpr int16_t kTopEdgeRows = 20;
// Concerns a button whose top is above row 20: y 19 is handled, y 20 is left alone. A
// configuration value above 1 also leaves the button as it is.
void refresh_minimise_button(bool jv, uint32_t mode) {
  if (config().u8(a1_cfg::kMinimiseButton) > 1) return;
  TmqUiHandle button = tmq_ui_ResolveWidget(0, "btnMinimize");
  if (button == nullptr || tmq_ui_Item(button)->bounds.y >= kTopEdgeRows) return;
  tmq_ui_Ops(button)->SetVisible(button, jv && mode == 3 ? 0 : 1);
}

// Runs from OnBeforeDraw after the guidance panel. The mode, junction-view and hidden-controls
// values are read once at the top, so the decisions below agree with each other. Later steps may
// override earlier ones, so their order is part of the result.
void refresh_widget_states() {
  const bool jv = junction_view_shown();
  const uint32_t mode = display_mode();
  const bool timed = tmq_ui_IsTimedDayNightMode() != 0;
  const bool hidden = controls_hidden();
  const TmqGuideState& g = guide();

  // hintRunning alone decides about this picture here, so the hint code has to change the flag and
  // not just the widget.
  show(kImgNavigation, nullptr, g_page.hintRunning == 1);
  show(kBtnZCode, nullptr, !(hidden && !timed));
  // Low three bits hold one field and the next three another. With a kind other than 1007, word
  // 0x09 (fields 1 and 1) hides the camera button, while 0x19 (fields 1 and 3) leaves it.
  const bool noticeHidesCamera = (g.noticeWord & 0x7) != 0 && g.noticeKind != 1007 && ((g.noticeWord >> 3) & 0x7) != 3;
  show(kBtnAddRoadCamera, nullptr, !((hidden && !timed) || noticeHidesCamera));
  // The two prompt buttons stand in for each other: one with the controls shown, the other with
  // them hidden, and neither under a junction view.
  if (jv) {
    show(kA1PlayPrompt, nullptr, false);
    show(kA1PlayPrompt1, nullptr, false);
  } else {
    show(kA1PlayPrompt, nullptr, !hidden);
    show(kA1PlayPrompt1, nullptr, hidden);
  }
  // Offered when a junction view is due but switched off on the map.
  show(kA1ShowJv, nullptr, mode != 0 && ask(g_services.junctionViewOn) == 0);
  // The right toolbar gives way just to a junction view of mode 3, the bottom toolbar to one of
  // any mode and also to hidden controls.
  show_layer(kLayerRightToolbar, nullptr, !(jv && mode == 3));
  show_layer(kLayerToolbarUnder, nullptr, !(jv || hidden));
  // A junction view that is due ends the road-name hint, even if the map does not show the view.
  if (mode != 0 && road_name_hint_shown()) stop_road_name_hint();
  refresh_zoom();
  if (timed) {
    const bool plain = !has_route() && !jv;
    show(0, "imgBGRemainder3", plain);
    show(kLblSystemTime, nullptr, plain);
  }
  if (jv) {
    // The popup and a junction view are not kept on screen together: here the view closes the
    // popup, and opening the popup in OnCommand switches the view off.
    if (tmq_ui_IsOftenUsedPopupShown()) tmq_ui_ShowOftenUsedPopup(0);
    show(kLblSystemTime, nullptr, false);
    show_layer(kLayerAngleToolbar, nullptr, mode != 3);
    show(kA1OftenUsed, nullptr, mode != 3);
  } else if (!tmq_ui_IsOftenUsedPopupShown()) {
    // Skipped while the popup is open, because OnCommand hid the angle toolbar and the clock for
    // it; showing them here would undo that at the next refresh.
    show_layer(kLayerAngleToolbar, nullptr, true);
    show(kA1OftenUsed, nullptr, true);
    show(kLblSystemTime, nullptr, true);
  }
  const int32_t segments = ask(g_services.segmentCount);
  for (uint32_t id : {uint32_t{kA1PlayPrompt}, uint32_t{kA1PlayPrompt1}, uint32_t{kA1Avoid}})
    tmq_ui_SetWidgetEnabled(id, nullptr, segments != 0 ? 1 : 0);
  tmq_hmi_UpdateParkingButton(kA1Parking);
  // The focus is moved when the count is exactly 1. lastCommand is consumed at the end of this
  // block, so one button press moves the focus once.
  if (segments == 1) {
    TmqUiHandle page = tmq_ui_TopPage();
    // A hide button has just been pressed and disappears with its view, so the focus passes to the
    // button that brings the view back.
    if (g_page.lastCommand >= kA1HideJvFirst && g_page.lastCommand <= kA1HideJvLast) {
      tmq_ui_FocusWidget(page, kA1ShowJv, "btnShowJv");
      g_page.focusedJvButton = kA1ShowJv;
    } else if (mode != 0 && hide_button_takes_focus()) {
      struct Hide {
        int32_t id;
        const char* name;
      };
      const bool lanes = lane_bits() != 0;
      // The mode and the lanes pick the button. Mode 1 gives 13 with lanes and 9 without; mode 3
      // gives 11 either way; the remaining modes give 12 with lanes and 10 without.
      const Hide h = mode == 1   ? (lanes ? Hide{13, "btnHideJv5"} : Hide{9, "btnHideJv1"})
                     : mode == 3 ? Hide{11, "btnHideJv3"}
                                 : (lanes ? Hide{12, "btnHideJv4"} : Hide{10, "btnHideJv2"});
      // The focus is set when the target changes, not at each refresh; otherwise it would be
      // pulled back after every key move to another button.
      if (g_page.focusedJvButton != h.id) tmq_ui_FocusWidget(page, static_cast<uint32_t>(h.id), h.name);
      g_page.focusedJvButton = h.id;
    }
    g_page.lastCommand = 0;
  }
  // Must follow the prompt-button steps above, since without a route it hides both buttons again.
  refresh_toolbar_geometry(tmq_ui_TopPage());
  show(0, "imgNEW", false);
  refresh_tnc_indicator(jv, mode);
  refresh_minimise_button(jv, mode);
}

// ---- the navigation panel, redrawn when what it shows changed ----
bool same_text(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kTmqPlaceUnits; ++i) {
    // Compares up to the first zero unit or the full width of the field, so a name that fills the
    // field without a terminator is still handled, and leftovers behind a terminator do not count
    // as a change.
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}
bool same_names(const TmqMapPointInfo& a, const TmqMapPointInfo& b) {
  return same_text(a.province, b.province) && same_text(a.city, b.city) && same_text(a.district, b.district) &&
         same_text(a.road, b.road);
}

// Draws when the names or any of the five keys differ from the last drawn state. A new input that
// affects the panel must be added both to the comparison and to the stored keys, or the panel
// keeps showing the old state.
void refresh_navi_panel(TmqUiHandle page, const TmqMapPointInfo& info) {
  const int32_t aux = ask(g_services.auxFlag);
  const int32_t mode = static_cast<int32_t>(display_mode());
  const int32_t jv = ask(g_services.junctionViewOn);
  const int32_t hidden = controls_hidden() ? 1 : 0;
  const int32_t lanes = lane_bits();
  const bool changed = !g_page.cacheValid || !same_names(info, g_page.cachedInfo) || aux != g_page.keyAux ||
                       mode != g_page.keyMode || jv != g_page.keyJv || hidden != g_page.keyHidden ||
                       lanes != g_page.keyLanes;
  if (!changed) return;
  tmq_hmi_UpdateNaviPanel(page, aux == 0 ? 1 : 0, &info);
  g_page.cachedInfo = info;
  g_page.cacheValid = true;
  g_page.keyAux = aux, g_page.keyMode = mode, g_page.keyJv = jv, g_page.keyHidden = hidden, g_page.keyLanes = lanes;
}

// ---- the map callbacks ----
// The browse page over the map, from a long press; the map then switches into
// browse mode.
int32_t before_browse() {
  // Shared by the host's long-press callback and by OnJunctionViewPress.
  open("B1");
  g_page.browseFromMap = 1;
  if (g_services.showBrowseTips) g_services.showBrowseTips();
  return 0;
}
// The host hands the gesture kind as its third argument.
int32_t gesture_callback(int32_t, int32_t, int32_t kind) { return tmq_hmi_A1_OnGesture(kind); }
int32_t touch_callback(const TmqUiEvent* event) { return tmq_hmi_A1_OnMapTouch(event); }
// The casts hide the signatures, so position decides the role: browse is the fourth argument,
// gesture the fifth and touch the sixth.
void register_map_callbacks() {
  tmq_ui_SetHostCallbacks(0, 0, nullptr, reinterpret_cast<void*>(&before_browse),
                          reinterpret_cast<void*>(&gesture_callback), reinterpret_cast<void*>(&touch_callback), nullptr,
                          nullptr);
}

// ---- the modules ----
// The engine build from the library's name "V5D00kG00(k+1)": k; 0 unknown.
int32_t engine_scheme() { return tmq_hmi_A1_EngineScheme(tmq_sys_EngineName()); }
int32_t segment_count() { return tmq_hc_rp_GetRouteStatus(); }
int32_t junction_view_on() { return tmq_hc_map_GetRouteViewFlag(); }
void set_route_view(int32_t on) { tmq_hc_map_SetRouteViewFlag(on); }
// The vehicle's position record of positioning, under its lock.
bool vehicle_position(TmqHcPosition* out) {
  constexpr int kLocSlotPosition = 12;
  auto* loc = tmq_hc_Module<TmqHcLocApi>(TMQ_ID_LOC);
  auto get = reinterpret_cast<int (*)(TmqHcPosition*, int32_t*)>(
      loc != nullptr ? tmq_hmi_ModuleSlot(loc->slot[kLocSlotPosition]) : nullptr);
  *out = TmqHcPosition{};
  // The output is zeroed before the call. A missing module, a missing slot and a non-zero answer
  // all count as no position.
  return get != nullptr && get(out, nullptr) == 0;
}
// A position in a known state gives its speed.
int32_t vehicle_speed(double* kmh) {
  TmqHcPosition p{};
  // The three match bits must not be 0; otherwise the speed counts as unknown, 0 is returned and
  // kmh keeps the caller's value.
  if (!vehicle_position(&p) || ((p.packed >> kPosMatchShift) & 7u) == 0) return 0;
  *kmh = p.shownSpeed;
  return 1;
}
// Returns the four level bits, or -1 without a position. As -1 is not class 2, the avoid button
// then opens the page for whole roads.
int32_t vehicle_road_class() {
  TmqHcPosition p{};
  return vehicle_position(&p) ? static_cast<int32_t>((p.packed >> kPosLevelShift) & 0xFu) : -1;
}
int32_t aux_flag() { return tmq_hc_loc_GetAuxFlag(); }
void repeat_prompt() { tmq_hc_voice_RepeatGuidance(); }
int32_t plan_route(int32_t kind, int32_t flags, int32_t mode) {
  return tmq_hmi_PlanRoute(kind, flags, mode, nullptr, nullptr);
}
int32_t plugin_gesture(int32_t kind) {
  constexpr int kHookGesture = 73;
  auto hook = reinterpret_cast<intptr_t (*)(intptr_t)>(tmq_hmi_Hook(kHookGesture));
  // Just a hook that is present and answers 0 has handled the gesture; with no hook the answer is
  // 1 and OnGesture goes on.
  return hook != nullptr && hook(kind) == 0 ? 0 : 1;
}
uint32_t tick_count() { return tmq_ui_GetTickCount(); }
void show_browse_tips() {
  constexpr uint32_t kBrowseTips = 16;
  tmq_hmi_HideMapTips();
  tmq_hmi_SelectMapTips(kBrowseTips);
}

// The resumed route.
int32_t update_code() {
  const TmqHmiVersionRecord* v = tmq_hmi_Version();
  return v != nullptr ? v->updateCode : 0;
}
uint8_t* resume_prompt_byte() {
  TmqHmiRuntimeRecord* r = tmq_hmi_Runtime();
  return r != nullptr ? &r->resumeRequest : nullptr;
}
uint32_t route_kind() { return tmq_hc_rp_GetRouteKey(); }
void hand_back_route_kind(uint32_t kind) { tmq_hc_rp_SwitchRouteKind(kind); }
// The parameters are saved last, after the route and the plan points have been dropped.
void clear_planning() {
  constexpr uint32_t kAllPoints = 255;
  tmq_hc_rp_DiscardRoute();
  tmq_hc_rp_ClearPlanPoints(kAllPoints);
  tmq_hc_rp_SaveParams();
}
int32_t vehicle_start(TmqPlanPoint* out) {
  // Without a GPS fix there is no start point; OnResumeContinue then skips the planning
  // altogether.
  if (tmq_hc_loc_HasGpsFix(0) == 0) return 0;
  int32_t point[2] = {};
  constexpr int kVehicle = 0;
  if (tmq_hc_map_GetCenter(kVehicle, point) != 0) return 0;
  out->x = point[0];
  out->y = point[1];
  return 1;
}
void copy_start(TmqPlanPoint* out) { tmq_hc_rp_CopyStart(out); }
void set_start(const TmqPlanPoint* p) {
  const TmqMapPoint point{p->x, p->y};
  // An empty name is passed on as null, not as an empty text.
  tmq_hc_rp_SetStart(&point, p->name[0] != 0 ? p->name : nullptr);
}
int32_t route_preference() { return setting(a1_set::kRoutePreference); }
void broadcast(const char16_t* name) {
  const plat::UINT message = plat::RegisterWindowMessage(name);
  // RegisterWindowMessage gives the same number to every program that registers this name and 0 on
  // failure, when nothing is posted.
  if (message != 0) plat::PostMessage(plat::HWND_BROADCAST, message, 0, 0);
}
void close_box() { tmq_ui_GoBack(); }
void play_transition() { tmq_hmi_PlayPageTransition(); }
void wait_background_task() { tmq_ui_JoinBackgroundTask(); }
int32_t open_page(const char* name) { return tmq_hmi_OpenNamedPage(name); }

// ---- the start-up notices ----
constexpr int32_t kUpdateBoxKind = 11, kUpdateBoxMs = 5000;
constexpr int32_t kBoxStyleStop = 16, kBoxStyleInformation = 48;
constexpr int32_t kTextUpdateMessage = 68, kTextUpdateWarning = 69;
constexpr int32_t kReminderAfterMonths = 4, kBackupAfterStarts = 5;
constexpr int32_t kBackgroundClosure = 1, kBackgroundPosition = 0;
constexpr int32_t kResumeBoxStyle = 32, kResumeBoxKind = 4, kTextResume = 67, kResumeBoxMs = 10000;

void save_settings() {
  if (g_noticeServices.saveSettings) g_noticeServices.saveSettings();
}

uint8_t get_byte(uint8_t* (*where)()) {
  const uint8_t* b = where != nullptr ? where() : nullptr;
  return b != nullptr ? *b : 0;
}

// The first month count that qualifies is 5, since the test is "greater than 4"; the backup below
// already qualifies at 5 starts. Both need their configuration switch on, their wish flag set and
// not to have been raised yet in this run.
bool reminder_due() {
  const TmqMapScreenNotices& n = g_notices;
  return configured(a1_cfg::kUpgradeReminder) && n.monthsSinceUpdate > kReminderAfterMonths && n.reminderWanted == 1 &&
         n.reminderDone == 0;
}
bool backup_due() {
  const TmqMapScreenNotices& n = g_notices;
  return configured(a1_cfg::kBackupPrompt) && n.backupCounter >= kBackupAfterStarts && n.backupWanted == 1 &&
         n.backupDone == 0;
}
bool resume_question_due() {
  return configured(a1_cfg::kResumePrompt) && get_byte(g_noticeServices.resumePromptByte) == 1;
}
bool notice_due() {
  return g_notices.closureUpdate || g_notices.messageCode != 0 || resume_question_due() || reminder_due() ||
         backup_due();
}

// The data update's code of this run's data check, taken once.
void take_update_code() {
  // OnInit can run again when the page is rebuilt; the mark keeps an update already told from
  // being told a second time.
  if (g_notices.messageTaken) return;
  g_notices.messageTaken = 1;
  g_notices.messageCode = static_cast<uint8_t>(ask(g_noticeServices.updateCode));
  // New closure data of this data set waits to be taken in: page D71 shows its
  // load and then tells the result itself.
  if (tmq_hmi_ClosureUpdatePending(g_notices.messageCode)) {
    g_notices.closureUpdate = 1;
    // Drops the hundreds digit, which the closure page reports itself: 110 becomes 10 and still
    // gets a message box, 100 becomes 0 and gets none.
    g_notices.messageCode %= 100;
  }
}

// A run that ended in guidance: the planner keeps its route kind, or, with
// the plug-in in another mode, the planning session is cleared.
constexpr int32_t kPluginModeKeepsRoute = 3;
// Acts when the marker says the last run ended in guidance. It then clears the resume byte, so the
// question is not asked for a route already settled here.
void settle_resumed_route() {
  const TmqMapScreenNoticeServices& s = g_noticeServices;
  if (ask(s.resumeMarker) != 1) return;
  if (ask(s.pluginMode) == kPluginModeKeepsRoute) {
    if (s.handBackRouteKind) s.handBackRouteKind(ask(s.routeKind));
  } else if (s.clearPlanning) {
    s.clearPlanning();
  }
  set_byte(s.resumePromptByte, 0);
}

// The first notice due, raised once; false in the steady state.
bool raise_notice() {
  // The order of the tests is the priority, and one notice is raised per call. A branch removes
  // its own cause before returning true, so the next call reaches the next notice; the resume
  // question instead stays due until its byte is cleared by an answer.
  TmqMapScreenNotices& n = g_notices;
  const TmqMapScreenNoticeServices& s = g_noticeServices;
  if (n.closureUpdate) {
    if (s.closureHook) s.closureHook();
    // The page is opened before its background work starts.
    open("D71");
    n.closureUpdate = 0;
    if (s.startBackgroundTask) s.startBackgroundTask(kBackgroundClosure);
    return true;
  }
  if (n.messageCode != 0) {
    int32_t style = 0, text = 0;
    tmq_hmi_A1_UpdateMessageBox(n.messageCode, &style, &text);
    if (s.showMessage) s.showMessage(style, kUpdateBoxKind, text, kUpdateBoxMs, tmq_ui_GoBack, open_update_packages);
    n.messageCode = 0;
    // Telling about an update also withdraws the resume question of this run.
    set_byte(s.resumePromptByte, 0);
    return true;
  }
  if (reminder_due()) {
    open("D4");
    // The flags change before the settings are saved, so the saved state follows the reminder just
    // shown.
    n.reminderWanted = 0;
    n.reminderDone = 1;
    save_settings();
    return true;
  }
  if (backup_due()) {
    open("D5");
    n.backupWanted = 0;
    n.backupDone = 1;
    save_settings();
    return true;
  }
  if (resume_question_due()) {
    if (s.showMessage)
      s.showMessage(kResumeBoxStyle, kResumeBoxKind, kTextResume, kResumeBoxMs, tmq_hmi_A1_OnResumeContinue,
                    tmq_hmi_A1_OnResumeCancel);
    // OnResumeContinue and OnResumeCancel wait for this task before they act.
    if (s.startBackgroundTask) s.startBackgroundTask(kBackgroundPosition);
    if (s.promptDestination) s.promptDestination();
    return true;
  }
  return false;
}

void show_message(int32_t style, int32_t kind, int32_t textNumber, int32_t timeoutMs, TmqUiClickFn first,
                  TmqUiClickFn second) {
  tmq_ui_ShowTimedMessageBox(style, 0, kind, nullptr, tmq_hmi_LoadString(textNumber), timeoutMs, 0, first, second,
                             nullptr, nullptr);
}
void save_navi_settings() { tmq_hmi_SaveNaviParams(kHmiSaveSettings); }
void start_background_task(int32_t mode) { tmq_ui_StartBackgroundTask(static_cast<uintptr_t>(mode)); }

}  // namespace

// One digit equal to 1 among the last three makes it a warning: 210 gives the stop style because
// of its tens digit, 202 the information style.
void tmq_hmi_A1_UpdateMessageBox(int32_t code, int32_t* style, int32_t* textNumber) {
  const bool warning = code / 100 % 10 == 1 || code / 10 % 10 == 1 || code % 10 == 1;
  *style = warning ? kBoxStyleStop : kBoxStyleInformation;
  *textNumber = warning ? kTextUpdateWarning : kTextUpdateMessage;
}

// Looks in the page table first and among the fixed descriptors second. Returns 0 when neither
// knows the name or the fixed page does not open.
int32_t tmq_hmi_OpenNamedPage(const char* name, bool layoutName) {
  TmqPageDescriptor d{};
  const auto* table = static_cast<const TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (tmq_hmi_PageTableDescriptor(table, name, &d)) {
    // d is a local copy, so dropping its name function leaves the table entry as it was.
    if (layoutName) d.GetPageName = nullptr;
    return tmq_hmi_OpenPage(&d);
  }
  const TmqPageDescriptor* fixed = tmq_hmi_PageDescriptor(name);
  return fixed != nullptr && tmq_hmi_OpenPage(fixed) ? 1 : 0;
}

// Goes through the table twice: for the name "K1" first for exactly "K1.lay", then for an entry
// that starts with "K1_". An exact entry therefore wins over a variant wherever the two stand.
bool tmq_hmi_PageTableDescriptor(const TmqPageTable* table, const char* name, TmqPageDescriptor* out) {
  if (table == nullptr || name == nullptr || out == nullptr) return false;
  char pageName[sizeof(TmqUiItem::name)];
  // snprintf returns the length it needed; a value at or above the buffer size means the name was
  // cut off, and a cut name must not be looked up.
  if (std::snprintf(pageName, sizeof pageName, "%s.lay", name) >= static_cast<int>(sizeof pageName)) return false;
  auto* entries = const_cast<TmqPageTable*>(table);
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    const TmqPageEntry* e = tmq_ui_PageEntry(entries, n);
    const char* entryName = e != nullptr && e->GetPageName != nullptr ? e->GetPageName() : nullptr;
    if (entryName != nullptr && std::strcmp(entryName, pageName) == 0) return tmq_ui_PageEntryDescriptor(e, out) == 0;
  }
  // A page opened over another takes a variant name ("K1_A.lay" over the map
  // page): its entry is still found by the plain name.
  const size_t stem = std::strlen(name);
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    const TmqPageEntry* e = tmq_ui_PageEntry(entries, n);
    const char* entryName = e != nullptr && e->GetPageName != nullptr ? e->GetPageName() : nullptr;
    // The underscore right behind the stem is required: "K1" finds "K1_A.lay" but not "K10.lay".
    if (entryName != nullptr && std::strncmp(entryName, name, stem) == 0 && entryName[stem] == '_')
      return tmq_ui_PageEntryDescriptor(e, out) == 0;
  }
  return false;
}

TmqMapScreenNotices& tmq_hmi_MapScreenNotices() { return g_notices; }
TmqMapScreenNoticeServices& tmq_hmi_MapScreenNoticeServices() { return g_noticeServices; }

TmqMapScreenServices& tmq_hmi_MapScreenServices() { return g_services; }
// Empties the page state, the notices and the recorded geometry along with both service tables;
// tmq_hmi_JoinMapScreen has to run again before the page has its services back.
void tmq_hmi_ResetMapScreenServices() {
  g_services = TmqMapScreenServices{};
  g_page = TmqMapScreenPage{};
  g_notices = TmqMapScreenNotices{};
  g_noticeServices = TmqMapScreenNoticeServices{};
  g_geometry = ToolbarGeometry{};
}
TmqMapScreenPage& tmq_hmi_MapScreenPage() { return g_page; }

const char* tmq_hmi_A1_GetLayoutName() { return "A1.lay"; }

int32_t tmq_hmi_A1_EngineScheme(const char* name) {
  constexpr const char* kPrefix = "V5D00";
  constexpr size_t kDigit = 5;  // right behind the prefix
  // The length test comes before the digit is read, so a name that is just the prefix gives 0.
  if (name == nullptr || std::strlen(name) <= kDigit || std::strncmp(name, kPrefix, kDigit) != 0) return 0;
  // "V5D003G004" has '3' at index 5 and gives 3; a digit outside 1 to 4 gives 0, the unknown
  // build.
  const char digit = name[kDigit];
  return digit >= '1' && digit <= '4' ? digit - '0' : 0;
}

// Metres divided by km/h, times 3.6, gives seconds: 10000 m at 50 km/h is 720 s, with fractions
// cut off. At speed 0 the planner's seconds are returned, which also avoids a division by zero.
int32_t tmq_hmi_A1_RemainingTime(int32_t metres, double kmh, int32_t seconds) {
  if (kmh == 0) return seconds;
  return static_cast<int32_t>(metres / kmh * 3.6);
}

void tmq_hmi_A1_OnInit(TmqUiHandle page) {
  // The run state's start-up state: the map has been entered.
  auto* state = static_cast<void**>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_STATE));
  if (state != nullptr && state[TMQ_HMI_ENTRY_PAGE_10] != nullptr)
    static_cast<uint8_t*>(state[TMQ_HMI_ENTRY_PAGE_10])[TMQ_HMI_RUN_STARTUP_STATE] = TMQ_HMI_RUN_MAP_ENTERED;
  g_geometry = ToolbarGeometry{};  // the page's controls stand where the layout put them
  // Comes before notice_due further down, because it may clear the resume byte that notice_due
  // reads. The update code is taken before that test for the same reason.
  settle_resumed_route();
  take_update_code();
  g_page.popupShown = 0;
  forget_drawn_panel();
  if (TmqUiItem* item = tmq_ui_Item(page)) item->userValue = TMQ_A1_PAGE_ID;
  tmq_ui_ClearWidgetCache();
  tmq_ui_ClearLayerCache();
  g_page.routeChoiceOrigin = 0;
  tmq_hc_map_SetBrowseMode(0);
  g_page.touchCount = 0;
  g_page.hintRunning = 0;
  // The overlays read the configuration once the HMI data blocks exist.
  TmqMapPanelServices& panels = tmq_hmi_PanelServices();
  // Values already set are kept; just an empty configuration and an unknown scheme are filled in.
  if (panels.config == nullptr) panels.config = tmq_ui_HmiConfig();
  if (panels.scheme == 0) panels.scheme = engine_scheme();
  // The engine build's scheme chooses how the unit's keys behave.
  tmq_hmi_SetKeyVariant(tmq_hmi_KeyVariantOf(tmq_sys_EngineName()));
  bind_page(page);
  tmq_hmi_InstallMapPageKeys();
  tmq_ui_RestartUiTimer();
  tmq_hmi_BindGuidanceDrawCallbacks();
  register_map_callbacks();
  hide_map_tips();
  // The map tips are selected at the first start of the page; later starts hide them and leave it
  // at that.
  if (g_page.mapTipsShown == 0) {
    select_map_tips();
    g_page.mapTipsShown = 1;
  }
  restart_road_name_hint(false);
  // A pending hint waits while a notice is due, since the notice would cover it. The mark stays
  // set, and the next OnActivate starts the hint.
  if (!notice_due()) start_pending_hint();
  show(0, "imgNEW", false);
  refresh_toolbar_geometry(page);
  show_layer(0, "Cloudtoshare", false);
  set_fm_district();
  tmq_hmi_StartParkingButton();
}

// Runs on the return from a page above. The page may find its route, scale or junction view
// changed there, so it restores the view, repairs the route kind and refreshes the zoom widgets
// instead of relying on its own earlier state.
void tmq_hmi_A1_OnActivate(TmqUiHandle page) {
  // Done before start_pending_hint below, which declines when a junction view is shown.
  restore_junction_view();
  ask(g_services.refreshGuideCopy);
  forget_drawn_panel();
  if (TmqUiItem* item = tmq_ui_Item(page)) item->userValue = TMQ_A1_PAGE_ID;
  g_page.touchCount = 0;
  // Back on the map screen, no route choice is pending from it.
  tmq_hmi_RoutePagesState().routeChoiceOrigin = 0;
  g_page.routeChoiceOrigin = 0;
  tmq_hc_map_SetBrowseMode(0);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  repair_route_kind();
  tmq_ui_SetupSliderWidget();
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_BindHomeOfficeButtons();
  tmq_ui_UpdateModeButtonImages();
  tmq_ui_RestartUiTimer();
  register_map_callbacks();
  if (!has_route()) show(kA1Parking, nullptr, false);
  restart_road_name_hint(true);
  select_map_tips();
  tmq_ui_ShowOftenUsedPopup(0);
  start_pending_hint();
  hide_map_tips();
  if (g_services.redrawMap) g_services.redrawMap();
}

// Runs for the buttons bound in bind_page and is also called directly by OnInput for the parking
// button. A null widget is refused with -1, but it still resets the touch count.
int32_t tmq_hmi_A1_OnCommand(TmqUiHandle widget) {
  g_page.touchCount = 0;
  if (widget == nullptr) return -1;
  const int32_t id = static_cast<int32_t>(tmq_ui_Item(widget)->userValue);
  if (id > 0 && g_page.hintRunning) stop_hint();
  // Has to be noted before the toolbar call, which may handle this id and return at once.
  if (id == 2012001) g_page.restoreJv[1] = 1;
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  // Recorded just for commands the shared toolbar did not take; refresh_widget_states reads it to
  // place the focus and sets it back to 0.
  g_page.lastCommand = id;
  g_page.focusedJvButton = 0;
  switch (id) {
    case kA1PlayPrompt:
    case kA1PlayPrompt1:
      if (g_services.repeatPrompt) g_services.repeatPrompt();
      // This button is the one shown while the controls are hidden; pressing it also restarts the
      // idle timer.
      if (id == kA1PlayPrompt1) tmq_ui_RestartUiTimer();
      break;
    case kA1Menus:
      acknowledge_update_tip();
      open_sliding("M");
      break;
    case kA1Search:
      open_sliding("S1");
      break;
    case kA1OftenUsed:
      tmq_ui_ShowOftenUsedPopup(1);
      show(kLblSystemTime, nullptr, false);
      // The next refreshes leave the angle toolbar hidden as long as the popup is shown.
      for (const char* layer : {"TheAngletoolbar", "RightToolbar", "Intervalvelocity", "Intervalvelocity2"})
        show_layer(0, layer, false);
      g_page.popupShown = 1;
      if (ask(g_services.junctionViewOn)) set_junction_view(0);
      break;
    case kA1RouteButton:
      open_sliding("R");
      break;
    case kA1NearBy:
      // With the ask-for-range setting on, the range page comes before the search.
      open_sliding(setting(a1_set::kAskForRange) != 0 ? "N1" : "N");
      break;
    case kA1Avoid:
      // On a road of class 2 the junction ahead is avoided, else whole roads.
      open(ask(g_services.vehicleRoadClass) == kRoadClassJunctionAvoid ? "M81" : "B9");
      break;
    case kA1Parking:
      open("B06");
      break;
    case kA1ShowJv:
      set_junction_view(1);
      tmq_ui_ShowOftenUsedPopup(0);
      break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      // The five hide buttons share one action; the id still matters afterwards, because
      // refresh_widget_states recognises it in lastCommand.
      set_junction_view(0);
      break;
    case static_cast<int32_t>(kBtnTurnIndicator1):
    case static_cast<int32_t>(kBtnTurnIndicator2):
      if (has_route()) open("R2");
      break;
    case kA1RemDistance:
    case kA1RemainderFirst:
    case kA1RemainderFirst + 1:
    case kA1RemainderLast:
      // The setting is tested again here, so the command obeys it whatever the enabled state of
      // the button.
      if (!configured(a1_cfg::kRemainderButtons)) break;
      g_page.routeChoiceVariant = kRouteChoiceFromMap;
      g_page.routeChoiceOrigin = 1;
      // The variant and the origin are set and the planning is requested before the route-choice
      // page opens.
      if (g_services.planRoute) g_services.planRoute(kPlanAllPreferences, 0, kAllPreferences);
      open("B03");
      break;
    default:  // the TNC buttons do nothing of their own
      break;
  }
  return 0;
}

// Handles presses and nothing else. While the popup is open the press is consumed with 1;
// otherwise 0 lets the map go on with it.
int32_t tmq_hmi_A1_OnMapTouch(const TmqUiEvent* event) {
  if (event == nullptr || event->kind != TMQ_UI_EV_TOUCH || event->state != TMQ_UI_TOUCH_PRESS) return 0;
  if (tmq_ui_IsOftenUsedPopupShown()) return 1;
  // Tested before the idle timer is restarted, so a touch made while the controls are hidden does
  // not count towards the hint.
  if (!controls_hidden()) count_touch();
  tmq_ui_RestartUiTimer();
  // An overlay feature's label under the touch is told to the journal.
  TmqLabelHit hit{};
  int32_t found = 1;
  // The hit test runs just while the journal is active, because its result is used for nothing
  // else.
  if (plat::journal_active() && tmq_tile_HitTestOverlay(event->x, event->y, &hit, &found) == 0 && found > 0)
    plat::journal_event("overlay_tap", "\"id\":" + std::to_string(hit.id) + ",\"id2\":" + std::to_string(hit.id2) +
                                           ",\"name\":" + plat::json_quote(std::u16string(hit.name)));
  return 0;
}

// Returns 1 when the gesture was taken, by the plug-in or by opening A0, and 0 while a junction
// view is due. The plug-in sees the kind as it was made, before any mirroring.
int32_t tmq_hmi_A1_OnGesture(int32_t kind) {
  if (g_services.pluginGesture && g_services.pluginGesture(kind) == 0) return 1;
  if (display_mode() != 0) return 0;
  // A mirrored screen swaps the strokes to the left and to the right.
  if (configured(a1_cfg::kMirrorGestures)) {
    constexpr int32_t kMirrored[][2] = {{1, 6}, {6, 1}, {2, 5}, {5, 2}};
    for (const auto& m : kMirrored)
      if (kind == m[0]) {
        kind = m[1];
        // Needed because the table holds each pair in both directions: without it, kind 1 would
        // become 6 and the next row would turn it back into 1.
        break;
      }
  }
  g_page.gestureKind = static_cast<uint8_t>(kind);
  // Gesture kind 0 leaves the hint pending; OnActivate starts it on the way back from A0.
  if (kind == 0) g_page.hintPending = 1;
  open("A0");
  return 1;
}

namespace {

// The status-bar and often-used backgrounds a touch may be on.
int32_t status_bar_touch(const TmqUiEvent* e) {
  // -1 tells OnInput that the touch was not dealt with here, and any other answer ends OnInput.
  // The service is called for touches outside the three backgrounds too, then with a null name.
  if (g_services.statusBarTouch == nullptr || e->kind != TMQ_UI_EV_TOUCH) return -1;
  const char* on = nullptr;
  for (const char* name : {"imgOftenUseBackground", "imgOftenUseBackground1", "imgStatusBackground"})
    if (tmq_ui_HitWidget(0, name, e->x, e->y)) {
      on = name;
      break;
    }
  return g_services.statusBarTouch(on, e->state, e->x, e->y);
}

// A press away from the radio panel, the current road and the hidden-controls
// prompt button shows the controls again (only with a radio panel configured).
bool press_restarts_idle_timer(const TmqUiEvent* e) {
  constexpr uint8_t kPanelTwo = 1, kPanelOne = 2;
  const uint8_t radio = config().u8(a1_cfg::kRadioLayer);
  const char* panel = radio == kPanelOne ? "FMTwo1" : radio == kPanelTwo ? "FMTWO2" : nullptr;
  // Without a configured radio panel, or with the touch on it, the idle timer is left to run on.
  if (panel == nullptr || tmq_ui_HitLayer(0, panel, e->x, e->y)) return false;
  constexpr uint32_t kCurrentRoad = 2012114;
  if (tmq_ui_HitWidget(kCurrentRoad, nullptr, e->x, e->y)) return false;
  const bool prompt = tmq_ui_IsWidgetVisible(kA1PlayPrompt1, nullptr) &&
                      tmq_ui_IsWidgetEnabled(kA1PlayPrompt1, nullptr) &&
                      tmq_ui_HitWidget(kA1PlayPrompt1, nullptr, e->x, e->y);
  return !prompt;
}

}  // namespace

// Turns a press that is held long enough into the browse page. It blocks while it polls the input
// itself; a release within the configured time ends it without effect, and other events read
// meanwhile are dropped. A configured time of 0 opens the page at once.
int32_t tmq_hmi_A1_OnJunctionViewPress(TmqUiHandle, const TmqUiEvent* event) {
  if (event == nullptr || event->kind != TMQ_UI_EV_TOUCH || event->state != TMQ_UI_TOUCH_PRESS) return 0;
  if (g_services.pollInput == nullptr || g_services.tickCount == nullptr) return 0;
  const uint32_t held = config().u16(a1_cfg::kLongPressMs);
  const uint32_t start = g_services.tickCount();
  // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 it gives 32
  // ms.
  while (g_services.tickCount() - start < held) {
    TmqUiEvent next{};
    if (g_services.pollInput(&next) == 1 && next.kind == TMQ_UI_EV_TOUCH && next.state == TMQ_UI_TOUCH_RELEASE)
      return 0;
  }
  before_browse();
  return 0;
}

int32_t tmq_hmi_A1_OnResumeContinue(TmqUiHandle) {
  const TmqMapScreenNoticeServices& s = g_noticeServices;
  // The task started along with the question must have ended before the vehicle's position is
  // read.
  if (s.waitBackgroundTask) s.waitBackgroundTask();
  TmqPlanPoint vehicle{}, saved{};
  const int32_t position = ask(s.vehicleStart, &vehicle);
  if (position != 0) {
    // Keeps the planner's present start point, so it can be put back if the planning fails.
    if (position == 1 && s.copyStart) s.copyStart(&saved);
    TmqPlanPoint start = vehicle, stored{};
    // A stored start 600 m from the vehicle is used as it is; one 1500 m away is dropped and the
    // vehicle's position is taken. A stored point with a zero coordinate is ignored, but not
    // dropped.
    if (position == 1 && ask(s.storedStart, &stored) == 1 && stored.x != 0 && stored.y != 0) {
      if (tmq_geo_MapDistance(stored.x, stored.y, vehicle.x, vehicle.y) < kResumeStartMetres)
        start = stored;
      else if (s.dropStoredStart)
        s.dropStoredStart();
    }
    if (position == 1 && s.setStart) s.setStart(&start);
    // Without a planning service the result is -1, which counts as a failure below.
    const int32_t planned = g_services.planRoute ? g_services.planRoute(kPlanResumed, 1, ask(s.routePreference)) : -1;
    // Two answers count as success, 0 and kPlannedOverClosures. Any other puts the saved start
    // point back, and the route is not marked as resumed.
    if (planned != 0 && planned != kPlannedOverClosures) {
      if (position == 1 && s.setStart) s.setStart(&saved);
    } else if (s.markResumed) {
      s.markResumed();
    }
  }
  // From here on the steps run with or without a position, so the question is closed and its byte
  // cleared even if nothing was planned.
  if (s.handBackRouteKind) s.handBackRouteKind(ask(s.routeKind));
  if (s.closeBox) s.closeBox();
  set_byte(s.resumePromptByte, 0);
  set_byte(s.positionHoldByte, kHoldAfterResume);
  if (s.broadcast) s.broadcast(u"NAVI_PLAN_ROAD_START");
  return 0;
}

// Waits for the background task before clearing the plan, and clears the resume byte so that the
// question does not come up again.
int32_t tmq_hmi_A1_OnResumeCancel(TmqUiHandle) {
  const TmqMapScreenNoticeServices& s = g_noticeServices;
  if (s.waitBackgroundTask) s.waitBackgroundTask();
  if (s.clearPlanning) s.clearPlanning();
  set_byte(s.resumePromptByte, 0);
  if (s.closeBox) s.closeBox();
  if (s.broadcast) s.broadcast(u"NAVI_PLAN_ROAD_END");
  return 0;
}

// The status bar gets each event first. After that just touch presses and key presses matter, and
// either kind ends the road-name hint. The answer is 0 so the widgets still get the press, except
// for the parking case at the end.
int32_t tmq_hmi_A1_OnInput(TmqUiHandle page, const TmqUiEvent* event) {
  if (event == nullptr) return 0;
  if (const int32_t panels = status_bar_touch(event); panels != -1) return panels;
  const bool press = (event->kind == TMQ_UI_EV_TOUCH && event->state == TMQ_UI_TOUCH_PRESS) ||
                     (event->kind == TMQ_UI_EV_KEY && event->state == TMQ_UI_KEY_DOWN);
  if (!press) return 0;
  if (press_restarts_idle_timer(event)) tmq_ui_RestartUiTimer();
  stop_road_name_hint();
  tmq_ui_HitToolbarButtons(page, event);
  // A press before the hint has started cancels it for good.
  if (g_page.hintPending) {
    g_page.hintPending = 0;
    show(kImgNavigation, nullptr, false);
  }
  // With the highway layer visible, a touch on the parking button is turned into its command here
  // and consumed, so it is not handled a second time.
  if (event->kind == TMQ_UI_EV_TOUCH && tmq_ui_IsWidgetVisible(kA1Parking, nullptr) &&
      tmq_ui_IsLayerVisible(0, "Highway") && tmq_ui_HitWidget(kA1Parking, nullptr, event->x, event->y)) {
    tmq_hmi_A1_OnCommand(tmq_ui_ResolveWidget(kA1Parking, nullptr));
    return 1;
  }
  return 0;
}

// Refreshes the data first, then the junction-view switch, then the widgets: refresh_widget_states
// and the panels read that switch, so changing it after them would leave this draw out of step. If
// the point query fails, info keeps its empty names.
int32_t tmq_hmi_A1_OnBeforeDraw(TmqUiHandle page) {
  TmqMapPointInfo info{};
  if (g_services.pointInfo) g_services.pointInfo(&info);
  ask(g_services.refreshGuideCopy);
  TmqGuideState& g = guide();
  double kmh = 0;
  // Replaces the remaining time by one worked out from the current speed; with no known speed, or
  // at 0, the planner's value stays.
  if (g_services.vehicleSpeed && g_services.vehicleSpeed(&kmh))
    g.destTime = tmq_hmi_A1_RemainingTime(g.destDistance, kmh, g.destTime);
  // The status-operation panel hides the junction view while it is open.
  if (shared_ui::LayerIdVisible(kLayerStatusOperation)) {
    if (ask(g_services.junctionViewOn)) {
      // Marked in slot 0 so that the view returns at the first refresh after the panel has closed.
      // A view that was already off is not marked and stays off.
      set_junction_view(0);
      g_page.restoreJv[0] = 1;
    }
  } else {
    restore_junction_view();
  }
  // The guidance panel is left alone while the resume question is open.
  if (get_byte(g_noticeServices.resumePromptByte) == 0) tmq_hmi_UpdateGuidancePanel(page);
  refresh_widget_states();
  tmq_hmi_UpdateNoticePanel(page);
  refresh_navi_panel(page, info);
  set_fm_district();
  tmq_ui_RefreshBottomBar();
  if (build_a() && tmq_hmi_TakePlayPromptFocusRequest()) tmq_ui_FocusWidget(page, kA1PlayPrompt, "btnPlayPrompt");
  return 0;
}

// Notices are raised after the draw, so the map is already on screen beneath the box or page they
// open. As long as one is raised, queued prompts and the page transition wait.
void tmq_hmi_A1_OnAfterDraw(TmqUiHandle page) {
  const TmqMapScreenNoticeServices& s = g_noticeServices;
  if (ask(s.resumeMarker) == 1) set_byte(s.resumePromptByte, 0);
  if (raise_notice()) {
    // A page the notice opened is drawn at once, over this one.
    if (tmq_ui_TopPage() != page) shared_ui::RedrawTop(1);
    return;
  }
  // The first draw without a notice ends the time for both reminders: one that becomes due later
  // in this run is not raised.
  g_notices.reminderDone = 1;
  g_notices.backupDone = 1;
  if (s.playQueuedPrompts) s.playQueuedPrompts();
  set_byte(s.positionHoldByte, 0);
  if (s.playTransition) s.playTransition();
}

// Takes the page's gesture and touch functions off the map, so they are not called after it has
// closed.
void tmq_hmi_A1_OnExit(TmqUiHandle) { tmq_ui_ClearHostCallbacks(); }

// Returns the map's error code unchanged and leaves the output untouched on failure; callers
// therefore pass in a record they have cleared.
int32_t tmq_hmi_MapPointInfo(TmqMapPointInfo* out) {
  TmqHcMapPointInfo map{};
  const int32_t result = tmq_hc_map_QueryPointInfo(0, &map);
  if (result != 0) return result;
  static_assert(kPointInfoNameChars == kTmqPlaceUnits, "one name width");
  // Copies the full width of each field, which is why the assertion above compares the two name
  // widths.
  out->districtCode = static_cast<uint32_t>(map.code);
  std::memcpy(out->province, map.names[0], sizeof out->province);
  std::memcpy(out->city, map.names[1], sizeof out->city);
  std::memcpy(out->district, map.names[2], sizeof out->district);
  std::memcpy(out->road, map.placeName, sizeof out->road);
  return 0;
}

// Connects the page to the real modules and registers its handlers. Services not assigned here
// keep the value they had; where that is null, ask answers 0 and the step that needs them is
// skipped.
void tmq_hmi_JoinMapScreen() {
  g_services.segmentCount = segment_count;
  g_services.junctionViewOn = junction_view_on;
  g_services.setJunctionView = set_route_view;
  g_services.vehicleSpeed = vehicle_speed;
  g_services.vehicleRoadClass = vehicle_road_class;
  g_services.auxFlag = aux_flag;
  g_services.pointInfo = tmq_hmi_MapPointInfo;
  g_services.refreshGuideCopy = tmq_hmi_RefreshGuideCopy;
  g_services.repeatPrompt = repeat_prompt;
  g_services.openPage = open_page;
  g_services.planRoute = plan_route;
  g_services.pluginGesture = plugin_gesture;
  g_services.pollInput = tmq_sys_PollInput;
  g_services.tickCount = tick_count;
  g_services.showBrowseTips = show_browse_tips;
  // Reads the pointer at each call, so a settings record set after this function has run is still
  // found.
  g_services.settings = [] { return tmq_hmi_Params().settings; };
  g_services.setTransition = tmq_hmi_SetPageTransition;
  g_services.storedRouteKind = tmq_hc_rp_GetShownRouteKey;
  g_services.applyRouteKind = [](uint32_t kind) { tmq_hc_rp_SelectRoute(kind); };
  g_services.hideMapTips = tmq_hmi_HideMapTips;
  g_services.selectMapTips = [](uint32_t mask) { tmq_hmi_SelectMapTips(mask); };
  g_services.redrawMap = [] { tmq_hc_map_RequestRedrawAll(1, 0); };
  g_services.scaleLevel = tmq_hc_map_GetScaleLevel;
  g_services.viewKind = tmq_hc_map_GetViewKind;
  g_services.statusBarTouch = tmq_hmi_OnStatusBarTouch;
  g_services.setFmDistrict = tmq_hmi_SetFmDistrict;
  tmq_hmi_JoinParkingButton();
  TmqMapScreenNoticeServices& n = g_noticeServices;
  n.showMessage = show_message;
  n.saveSettings = save_navi_settings;
  n.startBackgroundTask = start_background_task;
  n.waitBackgroundTask = wait_background_task;
  n.playTransition = play_transition;
  n.updateCode = update_code;
  n.resumePromptByte = resume_prompt_byte;
  n.routeKind = route_kind;
  n.handBackRouteKind = hand_back_route_kind;
  n.clearPlanning = clear_planning;
  n.vehicleStart = vehicle_start;
  n.copyStart = copy_start;
  n.setStart = set_start;
  n.routePreference = route_preference;
  n.broadcast = broadcast;
  n.closeBox = close_box;
  n.updateWord = [] { return tmq_hmi_Params().updateTip; };
  n.saveUpdateTip = [] { tmq_hmi_SaveUpdateTip(); };
  // The entry is built in the field order of TmqPageEntry; the layout name function fills both the
  // first and the last place.
  const TmqPageEntry handlers{tmq_hmi_A1_GetLayoutName, tmq_hmi_A1_OnInit,  tmq_hmi_A1_OnCommand,
                              tmq_hmi_A1_OnActivate,    tmq_hmi_A1_OnInput, tmq_hmi_A1_OnBeforeDraw,
                              tmq_hmi_A1_OnAfterDraw,   tmq_hmi_A1_OnExit,  tmq_hmi_A1_GetLayoutName};
  tmq_ui_SetPageHandlers(TMQ_A1_PAGE_ENTRY, &handlers);
}
