// The simulated drive page A5 and the demonstration drive page A6. Both start
// the drive when they open and stop it when they close; their refresh keeps
// the guidance panels, the buttons and the key focus in step with the drive.
#include "hmi/pages/map_pages/sim_drive_pages.h"

#include <cstring>

#include "core/startup.h"
#include "hmi/commands/page_access.h"
#include "hmi/debug/lane_test.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/map_pages/page_common.h"
#include "hmi/pages/map_pages/track_page.h"
#include "rp/module.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using map_pages::ask;
using map_pages::call;
using map_pages::S;
using map_pages::Show;
using map_pages::ShowLayer;

// One record per page, cleared by that page's OnInit. The shared helpers take the record as an
// argument, so the two drives never mix their caches or focus memory.
TmqSimDrivePage g_a5{}, g_a6{};
bool g_onA6 = false;       // which of the two pages the map callbacks serve
uint8_t g_dragHidden = 0;  // the controls are hidden while the map is dragged

constexpr uint32_t kBtnZCode = 2012015, kBtnGpsSignal = 2012012, kBtnAddRoadCamera = 2012014,
                   kBtnTurnIndicator1 = 2012051, kBtnTurnIndicator2 = 2012143, kLblSystemTime = 2012094;
constexpr int32_t kView3d = 2;
constexpr uint8_t kDemoRouteMode = 1;
constexpr int32_t kHelpResourceSet = 5;
// Pages carry their layout names on the stack.
constexpr const char* kA6PageName = "A6.lay";

// The last column is the visibility at opening. TheAngletoolbar alone starts visible; the refresh
// decides on the others from the state of the drive.
constexpr map_pages::LayerRow kA5Layers[] = {
    {2013001, "ToolbarUnder", 0},     {2013003, "NavigationStatusBar", 0},
    {2013004, "LaneInformation", 0},  {2013005, "Highway", 0},
    {2013006, "HalfJV", 0},           {2013008, "HalfJVLane", 0},
    {2013010, "FullJV", 0},           {2013007, "HalfJVMap", 0},
    {2013009, "HalfJVMapLane", 0},    {2013011, "ElectronicEyeTip", 0},
    {2013012, "TheAngletoolbar", 1},  {2013018, "FMTwo1", 0},
    {2013019, "FMTWO2", 0},           {2013016, "RightToolbar", 0},
    {2013020, "3DDirection", 0},      {2013013, "StatusOperation", 0},
    {2013031, "Intervalvelocity", 0}, {2013032, "Intervalvelocity2", 0},
};
// The last two columns are visible and enabled. The hide buttons have the adjoining ids 7 to 11
// because the command and focus code treats them as one range.
constexpr map_pages::WidgetRow kA5Widgets[] = {
    {kA5PlayPrompt, "btnPlayPrompt", 1, 1},
    {kA5PlayPrompt1, "btnPlayPrompt1", 1, 0},
    {kA5DecSpeed, "btnDecSpeed", 1, 1},
    {kA5IncSpeed, "btnIncSpeed", 1, 1},
    {kA5Pause, "btnPause", 1, 1},
    {kA5Stop, "btnStop", 1, 1},
    {kA5ShowJv, "btnShowJv", 1, 1},
    {7, "btnHideJv1", 1, 1},
    {8, "btnHideJv2", 1, 1},
    {9, "btnHideJv3", 1, 1},
    {10, "btnHideJv4", 1, 1},
    {11, "btnHideJv5", 1, 1},
    {kA5Parking, "btnTheParkingLot", 0, 1},
    {kBtnTurnIndicator1, "btnBGTurnIndicator1", 1, 1},
    {kA5SpeedIndicator, "imgSpeedIndicator", 1, 1},
    {kA5OftenUsed, "btnOffenUsed", 1, 0},
    {16, "btnBGRemainder1", 1, 0},
    {17, "btnBGRemainder2", 1, 0},
    {18, "btnHWBGRemainder", 1, 0},
};
constexpr map_pages::LayerRow kA6Layers[] = {
    {2013003, "NavigationStatusBar", 0},
    {2013005, "Highway", 0},
    {2013006, "HalfJV", 0},
    {2013010, "FullJV", 0},
    {2013007, "HalfJVMap", 0},
    {2013011, "ElectronicEyeTip", 0},
    {2013016, "RightToolbar", 1},
    {2013012, "TheAngletoolbar", 1},
    {2013013, "StatusOperation", 0},
    {2013031, "Intervalvelocity", 0},
    {2013032, "Intervalvelocity2", 0},
};
// Ids are counted per page: 7 is btnHideJv3 here but btnHideJv1 on A5. Code shared by both pages
// therefore takes ids as arguments or goes by name.
constexpr map_pages::WidgetRow kA6Widgets[] = {
    {kA6Pause, "btnPause", 1, 1},
    {kA6Stop, "btnStop", 1, 1},
    {kA6ShowJv, "btnShowJv", 1, 1},
    {5, "btnHideJv1", 1, 1},
    {6, "btnHideJv2", 1, 1},
    {7, "btnHideJv3", 1, 1},
    {kBtnTurnIndicator1, "btnBGTurnIndicator1", 1, 0},
    {kA6OftenUsed, "btnOffenUsed", 1, 0},
    {9, "btnBGRemainder1", 1, 0},
    {10, "btnBGRemainder2", 1, 0},
    {11, "btnHWBGRemainder", 1, 0},
};
// The pause and speed state hides the guidance layers while the drive stands.
constexpr const char* kPausedHiddenLayers[] = {
    "NavigationStatusBar", "LaneInformation", "ElectronicEyeTip", "Highway",      "HalfJV",
    "HalfJVLane",          "FullJV",          "HalfJVMap",        "HalfJVMapLane"};

// ---- the drive's state ----
bool controls_hidden() { return tmq_ui_MapScreenState()->toolbarsCollapsed != 0; }
// The record set for the panels comes first, so buttons and panels judge the same guidance; the
// HMI's own copy serves when none is set.
TmqGuideState& guide() {
  TmqGuideState* g = tmq_hmi_PanelServices().guide;
  return g != nullptr ? *g : *tmq_hmi_GuideCopy();
}
// 0 means there is no junction to show; 1, 3 and the remaining values select the form of the view
// and with it the hide button.
int32_t display_mode() { return static_cast<int32_t>(tmq_hc_rp_ViewMode(guide())); }
bool lanes() { return tmq_hc_rp_LaneCount(guide()) != 0; }
// Needs both the junction and the flag, because the flag can stay on while no junction is near.
bool junction_view_shown() { return display_mode() != 0 && ask(S().junctionViewOn) == 1; }
bool paused() { return ask(S().simPaused) == 1; }

void set_page_id(TmqUiHandle page, int32_t id) {
  if (TmqUiItem* item = tmq_ui_Item(page)) item->userValue = static_cast<uint32_t>(id);
}
// The name of the page below the drive page, "" without one.
const char* page_below(const char* name) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  TmqUiHandle below = m != nullptr ? tmq_ui_FindPageBelow(m, name) : nullptr;
  // The empty string lets callers compare the name or look at its first letter without a test for
  // null.
  return below != nullptr ? tmq_ui_Item(below)->name : "";
}
void refresh_shared_widgets() {
  tmq_ui_SetupSliderWidget();
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_BindHomeOfficeButtons();
  tmq_ui_UpdateModeButtonImages();
}
void focus(uint32_t id, const char* name) { tmq_ui_FocusWidget(tmq_ui_TopPage(), id, name); }
// Compares widget handles, not names, and answers false when there is no top page or the name
// resolves to no widget.
bool has_focus(const char* name) {
  TmqUiHandle top = tmq_ui_TopPage();
  TmqUiHandle w = tmq_ui_ResolveWidget(0, name);
  return top != nullptr && w != nullptr && tmq_ui_PageOps(top)->GetFocusedWidget(top) == w;
}

// ---- the map callbacks ----
// The controls the drag hides on each page.
void show_drag_controls(bool on) {
  // The map callbacks are told no page, so g_onA6 picks the set of controls.
  if (g_onA6) {
    for (const char* layer : {"TheAngletoolbar", "RightToolbar"}) ShowLayer(0, layer, on);
    for (const char* widget : {"btnOffenUsed", "btnPause", "btnStop"}) Show(0, widget, on);
    return;
  }
  // btnPlayPrompt1 is hidden for the drag but not brought back at its end; the running refresh
  // chooses which of the two prompt buttons is due.
  Show(0, "btnPlayPrompt", on);
  if (!on) Show(0, "btnPlayPrompt1", false);
  for (const char* layer : {"TheAngletoolbar", "ToolbarUnder", "RightToolbar"}) ShowLayer(0, layer, on);
  Show(0, "btnOffenUsed", on);
}
// The map's callbacks in the host's forms.
int tap_while_browsing(const TmqPoint16*) {
  // Drops mouse messages still waiting, so that they are not handled after the tap.
  call(S().flushMouse);
  return 0;
}
int touch(const TmqUiEvent* event) { return tmq_hmi_SimDrive_OnMapTouch(event); }
int drag_end(int, int, int, int) { return tmq_hmi_SimDrive_OnDragEnd(); }
int drag_start(int) { return tmq_hmi_SimDrive_OnDragStart(); }
// The callbacks are passed as untyped pointers, so the compiler cannot check them: each one's
// signature and place in the list must match what the host calls. The page flag is set first
// because the callbacks depend on it.
void register_map_callbacks(bool a6) {
  g_onA6 = a6;
  tmq_ui_SetHostCallbacks(0, 0, reinterpret_cast<void*>(&tap_while_browsing), nullptr, nullptr,
                          reinterpret_cast<void*>(&touch), reinterpret_cast<void*>(&drag_end),
                          reinterpret_cast<void*>(&drag_start));
}

// ---- the state refresh after pause and speed commands ----
void set_speed_buttons(bool decrease, bool increase, uint32_t picture) {
  tmq_ui_SetWidgetEnabled(kA5DecSpeed, nullptr, decrease ? 1 : 0);
  tmq_ui_SetWidgetEnabled(kA5IncSpeed, nullptr, increase ? 1 : 0);
  tmq_ui_SetButtonImageAll(kA5SpeedIndicator, nullptr, picture);
}
// Brings buttons and layers in line with the pause state that the drive reports now, so it has to
// run after the pause or speed command and not before. A6 has no speed buttons and passes false
// for speeds.
void refresh_state(TmqSimDrivePage& p, uint32_t pauseId, bool speeds) {
  if (paused()) {
    if (speeds) {
      Show(kA5PlayPrompt, nullptr, true);
      tmq_ui_SetWidgetEnabled(kA5DecSpeed, nullptr, 0);
      tmq_ui_SetWidgetEnabled(kA5IncSpeed, nullptr, 0);
    }
    tmq_ui_SetButtonImages(pauseId, nullptr, kSimResumeImage);
    for (const char* layer : kPausedHiddenLayers) ShowLayer(0, layer, false);
    // Read before the button is hidden; in the other order 0 would be saved each time and resuming
    // would not show the button here.
    p.showJvRemembered = tmq_ui_IsWidgetVisible(0, "btnShowJv");
    Show(0, "btnShowJv", false);
    return;
  }
  // Three of the nine layers hidden by a pause are shown again here; the lane and junction layers
  // are not.
  for (const char* layer : {"NavigationStatusBar", "ElectronicEyeTip", "Highway"}) ShowLayer(0, layer, true);
  if (p.showJvRemembered) Show(0, "btnShowJv", true);
  if (speeds) {
    const int32_t index = ask(S().simSpeedIndex);
    // At the slowest speed the index is -1, so slower is disabled and faster stays enabled; 1 is
    // the reverse, and 0 enables both.
    if (index < 0)
      set_speed_buttons(false, true, kSimSlowestImage);
    else if (index > 0)
      set_speed_buttons(true, false, kSimFastestImage);
    else
      set_speed_buttons(true, true, kSimBetweenImage);
  }
  tmq_ui_SetButtonImages(pauseId, nullptr, kSimPauseImage);
}

// The old state is read before the command changes it, as it decides which road labels go:
// lblCurRoad and lblCurRoad1 when pausing, lblCurRoad10 and lblCurRoad11 when resuming. The cache
// is dropped because both panels share it, and unchanged names would otherwise suppress the first
// drawing after the switch.
void toggle_pause(TmqSimDrivePage& p, uint32_t pauseId, bool speeds) {
  const bool wasPaused = paused();
  call(S().simPause, wasPaused ? 0 : 1);
  p.cacheValid = false;
  if (!wasPaused) {
    Show(0, "lblCurRoad", false);
    Show(0, "lblCurRoad1", false);
  } else {
    Show(0, "lblCurRoad10", false);
    Show(0, "lblCurRoad11", false);
  }
  refresh_state(p, pauseId, speeds);
}

// ---- the refresh ----
void redraw_browse_panel(TmqUiHandle page, TmqSimDrivePage& p, int32_t mode) {
  TmqMapPointInfo info{};
  // Without a point the panel keeps what it shows, and the cache stays as it is.
  if (S().pointInfo == nullptr || S().pointInfo(&info) != 0) return;
  // Redraws when a name or the drag state has changed. The mode needs no key, since each page
  // passes a fixed one: 0 from A5 and 1 from A6.
  if (p.cacheValid && map_pages::SameNames(info, p.cachedInfo) && p.keyHidden == g_dragHidden) return;
  tmq_hmi_UpdateBrowsePanel(page, 1, mode, &info);
  p.cachedInfo = info;
  p.cacheValid = true;
  p.keyHidden = g_dragHidden;
}
void redraw_navi_panel(TmqUiHandle page, TmqSimDrivePage& p) {
  TmqMapPointInfo info{};
  // Unlike the browse panel, this one goes on with an empty record when no point reader is set, as
  // it also has the junction state to show.
  if (S().pointInfo != nullptr) S().pointInfo(&info);
  const int32_t mode = display_mode(), jv = ask(S().junctionViewOn);
  // Opening the junction view on the same road leaves the names equal but turns jv from 0 to 1,
  // which is enough for a redraw.
  if (p.cacheValid && map_pages::SameNames(info, p.cachedInfo) && p.keyMode == mode && p.keyJv == jv) return;
  tmq_hmi_UpdateNaviPanel(page, 1, &info);
  p.cachedInfo = info;
  p.cacheValid = true;
  p.keyMode = mode;
  p.keyJv = jv;
}

void paused_refresh(bool cameraButton) {
  if (tmq_ui_IsTimedDayNightMode()) {
    ShowLayer(0, "SystemTime", !g_dragHidden);
    Show(kLblSystemTime, nullptr, !g_dragHidden);
    Show(0, "imgBGRemainder3", !g_dragHidden);
  }
  // Leaves before the toolbars, because the lines below would bring back layers that the drag has
  // just hidden.
  if (g_dragHidden) return;
  if (cameraButton) Show(kBtnAddRoadCamera, nullptr, ask(S().viewKind) != kView3d);
  ShowLayer(0, "RightToolbar", true);
  ShowLayer(0, "ToolbarUnder", !controls_hidden());
}

// The buttons of a running drive that the map screen lays out alike.
void running_refresh(bool promptButtons) {
  const bool jv = junction_view_shown();
  const int32_t mode = display_mode();
  const bool hidden = controls_hidden();
  const bool timed = tmq_ui_IsTimedDayNightMode() != 0;
  // A junction view closes the often-used popup and hides the clock label; mode 3 also takes away
  // the angle toolbar and the often-used button. Without a junction view these come back, unless
  // the popup is open.
  if (jv) {
    if (tmq_ui_IsOftenUsedPopupShown()) tmq_ui_ShowOftenUsedPopup(0);
    Show(kLblSystemTime, nullptr, false);
    ShowLayer(0, "TheAngletoolbar", mode != 3);
    Show(0, "btnOffenUsed", mode != 3);
  } else if (!tmq_ui_IsOftenUsedPopupShown()) {
    ShowLayer(0, "TheAngletoolbar", true);
    Show(0, "btnOffenUsed", true);
    Show(kLblSystemTime, nullptr, true);
  }
  // Has to follow the block above, which may have just shown the clock label. In timed day and
  // night mode the SystemTime layer takes its place.
  if (timed) {
    Show(kLblSystemTime, nullptr, false);
    Show(0, "imgBGRemainder3", false);
    ShowLayer(0, "SystemTime", !hidden);
  }
  if (promptButtons) {
    // At most one of the two is visible: btnPlayPrompt with the toolbars out, btnPlayPrompt1 with
    // them collapsed, and neither during a junction view.
    Show(kA5PlayPrompt, nullptr, !jv && !hidden);
    Show(kA5PlayPrompt1, nullptr, !jv && hidden);
  }
  // Offered when there is a junction to show and its view is switched off.
  Show(0, "btnShowJv", mode != 0 && ask(S().junctionViewOn) == 0);
  // Goes away only when the toolbars are collapsed outside timed mode; in timed mode it stays even
  // then.
  Show(kBtnZCode, nullptr, !(hidden && !timed));
  ShowLayer(0, "RightToolbar", !(jv && mode == 3));
  ShowLayer(0, "ToolbarUnder", !(jv || hidden));
}

// The key focus during a junction view: after a hide button that kept the
// focus it goes to "btnShowJv"; otherwise the hide button of the view's form
// gets it once per junction view.
struct HideButton {
  int32_t id;
  const char* name;
};
// Runs on each refresh of a running drive and acts on what the last command left in the record.
// The pick function supplies the page's own hide button, since ids and forms differ between A5 and
// A6.
void junction_focus(TmqSimDrivePage& p, int32_t showJvId, int32_t firstHide, int32_t lastHide, HideButton (*pick)()) {
  if (!shared_ui::KeyFocus()) return;
  const int32_t mode = display_mode();
  // Returns whether or not the focus was moved, so that after a hide button the latch code below
  // cannot hand the focus back to another hide button.
  if (p.lastCommand >= firstHide && p.lastCommand <= lastHide) {
    TmqUiHandle last = tmq_ui_ResolveWidget(static_cast<uint32_t>(p.lastCommand), nullptr);
    TmqUiHandle top = tmq_ui_TopPage();
    if (last != nullptr && top != nullptr && tmq_ui_PageOps(top)->GetFocusedWidget(top) == last) {
      focus(static_cast<uint32_t>(showJvId), "btnShowJv");
      p.focusedJvButton = showJvId;
      p.lastCommand = 0;
    }
    return;
  }
  // A focus resting on a btnShowJv that is now hidden would leave the keys without a visible
  // target, so it is moved even when the latch is set.
  const bool showJvHiddenFocused = !tmq_ui_IsWidgetVisible(0, "btnShowJv") && has_focus("btnShowJv");
  if (showJvHiddenFocused || p.focusLatch == 0) {
    if (mode != 0) {
      p.focusLatch = 1;
      const HideButton h = pick();
      // Skipped when this button was the last to get the focus, so a user who has moved on with
      // the keys is not pulled back.
      if (p.focusedJvButton != h.id) focus(static_cast<uint32_t>(h.id), h.name);
      p.focusedJvButton = h.id;
    }
    p.lastCommand = 0;
  }
  // The end of the junction releases the latch, and the next junction gets the focus once more.
  if (mode == 0 && p.focusLatch) {
    p.focusLatch = 0;
    p.focusedJvButton = 0;
  }
}
// Lanes matter except in mode 3: mode 1 with lanes gives 11 and without gives 7, mode 3 gives 9,
// and other modes give 10 with lanes and 8 without.
HideButton a5_hide_button() {
  const int32_t mode = display_mode();
  if (mode == 1) return lanes() ? HideButton{11, "btnHideJv5"} : HideButton{7, "btnHideJv1"};
  if (mode == 3) return {9, "btnHideJv3"};
  return lanes() ? HideButton{10, "btnHideJv4"} : HideButton{8, "btnHideJv2"};
}
// This page has three hide buttons and no separate ones for lanes, so the mode alone decides.
HideButton a6_hide_button() {
  const int32_t mode = display_mode();
  if (mode == 1) return {5, "btnHideJv1"};
  if (mode == 3) return {7, "btnHideJv3"};
  return {6, "btnHideJv2"};
}

// The status-operation panel hides the junction view while it is open and
// gives it back when it closes.
void status_panel_junction_view(TmqSimDrivePage& p) {
  constexpr uint32_t kLayerStatusOperation = 2013013;
  if (shared_ui::LayerIdVisible(kLayerStatusOperation)) {
    // Noted only when the view was on, so that closing the panel does not open a view the user had
    // switched off.
    if (ask(S().junctionViewOn)) {
      call(S().setJunctionView, 0);
      p.restoreJv[0] = 1;
    }
    return;
  }
  // Slot 0 is set just above; slot 1 is set by A5's command for the button backdrop. Either one
  // turns the view on again, and clearing it makes that happen once.
  for (int32_t& restore : p.restoreJv)
    if (restore != 0) {
      call(S().setJunctionView, 1);
      restore = 0;
    }
}

// A null widget gives -1, which matches none of the pages' buttons.
int32_t command_id(TmqUiHandle widget) {
  return widget != nullptr ? static_cast<int32_t>(tmq_ui_Item(widget)->userValue) : -1;
}

}  // namespace

TmqSimDrivePage& tmq_hmi_SimDrivePage() { return g_a5; }
TmqSimDrivePage& tmq_hmi_DemoDrivePage() { return g_a6; }

// Answers 1 for a touch press while the often-used popup is open or the toolbars are collapsed;
// releases, keys and null events give 0.
int32_t tmq_hmi_SimDrive_OnMapTouch(const TmqUiEvent* event) {
  if (!map_pages::IsTouchPress(event)) return 0;
  return tmq_ui_IsOftenUsedPopupShown() || controls_hidden() ? 1 : 0;
}
// The flag outlives the call: until the drag ends, refreshes read it and keep the controls hidden.
int32_t tmq_hmi_SimDrive_OnDragStart() {
  tmq_ui_SetMapDisplayFlag(0);
  g_dragHidden = 1;
  show_drag_controls(false);
  return 0;
}
int32_t tmq_hmi_SimDrive_OnDragEnd() {
  tmq_ui_SetMapDisplayFlag(1);
  g_dragHidden = 0;
  show_drag_controls(true);
  return 0;
}

// ---- A5 ----
const char* tmq_hmi_A5_GetLayoutName() { return "A5.lay"; }

// A drive still running is stopped first, and the new one starts last, when layers, widgets and
// map callbacks are in place for it.
void tmq_hmi_A5_OnInit(TmqUiHandle page) {
  call(S().simStop);
  set_page_id(page, TMQ_A5_PAGE_ID);
  g_a5 = TmqSimDrivePage{};
  g_dragHidden = 0;
  map_pages::BindLayers(page, kA5Layers);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_A5_OnCommand);
  tmq_ui_BindGuidanceWidgets(page, tmq_hmi_A5_OnCommand);
  tmq_ui_BindRadioWidgets(page, tmq_hmi_A5_OnCommand);
  map_pages::BindWidgets(page, tmq_hmi_A5_OnCommand, kA5Widgets);
  refresh_shared_widgets();
  // Follows the binding, so that it has the last word on these three buttons: they stay disabled
  // during a simulated drive.
  for (uint32_t id : {kBtnZCode, kBtnGpsSignal, kBtnAddRoadCamera}) tmq_ui_SetWidgetEnabled(id, nullptr, 0);
  Show(0, "lblCurRoad10", false);
  Show(0, "lblCurRoad11", false);
  tmq_hmi_BindGuidanceDrawCallbacks();
  register_map_callbacks(false);
  tmq_ui_FocusWidget(page, kA5DecSpeed, "btnDecSpeed");
  call(S().simStart);
}

int32_t tmq_hmi_A5_OnCommand(TmqUiHandle widget) {
  constexpr int32_t kButtonBackdrop = 2012001;
  const int32_t id = command_id(widget);
  // Noted before the toolbar gets the command, because the toolbar may take it and end the
  // function on the next line.
  if (id == kButtonBackdrop) g_a5.restoreJv[1] = 1;
  // An answer of 0 means the toolbar handled the command; lastCommand then keeps its earlier
  // value.
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  // junction_focus reads these two on the next refresh: the first tells it that a hide button was
  // pressed, the second lets it give the focus again.
  g_a5.lastCommand = id;
  g_a5.focusedJvButton = 0;
  switch (id) {
    case kA5PlayPrompt:
    case kA5PlayPrompt1:
      call(S().repeatPrompt);
      break;
    case kA5DecSpeed:
      call(S().simSlower);
      refresh_state(g_a5, kA5Pause, true);
      break;
    case kA5IncSpeed:
      call(S().simFaster);
      refresh_state(g_a5, kA5Pause, true);
      break;
    case kA5Pause:
      toggle_pause(g_a5, kA5Pause, true);
      break;
    case kA5Stop:
      // Stopped before leaving, so OnExit finds no simulation and does not stop it a second time.
      call(S().simStop);
      tmq_hmi_GoHome();
      break;
    case kA5ShowJv:
      call(S().setJunctionView, 1);
      tmq_ui_ShowOftenUsedPopup(0);
      break;
    case static_cast<int32_t>(kBtnTurnIndicator1):
    case static_cast<int32_t>(kBtnTurnIndicator2):
      // Tells OnActivate to let the drive go on when the user comes back from the route detail
      // page.
      g_a5.pausedByPage = 1;
      call(S().simPause, 1);
      call(S().openRouteDetail);
      break;
    default:
      if (id >= kA5HideJvFirst && id <= kA5HideJvLast) {
        call(S().setJunctionView, 0);
        // The pressed button belongs to the view that is closing, so the key focus moves to the
        // button that opens it again.
        if (shared_ui::KeyFocus()) focus(kA5ShowJv, "btnShowJv");
      }
      break;
  }
  return 0;
}

void tmq_hmi_A5_OnActivate(TmqUiHandle page) {
  if (ask(S().inSimulation) != 1) {
    // The drive ended while another page was on top.
    tmq_hmi_GoHome();
    return;
  }
  set_page_id(page, TMQ_A5_PAGE_ID);
  if (g_a5.pausedByPage == 1) {
    call(S().simPause, 0);
    g_a5.pausedByPage = 0;
  }
  g_a5.cacheValid = false;
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  // The page that was on top may have set callbacks of its own, so they are registered again
  // together with the page flag.
  register_map_callbacks(false);
}

int32_t tmq_hmi_A5_OnInput(TmqUiHandle page, const TmqUiEvent* event) {
  if (map_pages::IsPress(event)) tmq_ui_HitToolbarButtons(page, event);
  return 0;
}

int32_t tmq_hmi_A5_OnBeforeDraw(TmqUiHandle page) {
  // A paused drive shows the browse panel with the place names; a running one shows guidance and
  // the junction view.
  if (paused()) {
    redraw_browse_panel(page, g_a5, 0);
    paused_refresh(true);
  } else {
    // Guidance is copied first so that the steps after it decide from the same state. The status
    // panel comes next, because it may switch the junction view that running_refresh lays the
    // buttons out for.
    ask(S().refreshGuideCopy);
    status_panel_junction_view(g_a5);
    tmq_hmi_UpdateGuidancePanel(page);
    running_refresh(true);
    junction_focus(g_a5, kA5ShowJv, kA5HideJvFirst, kA5HideJvLast, a5_hide_button);
    redraw_navi_panel(page, g_a5);
    const TmqGuideState& g = guide();
    const bool hidden = controls_hidden(), timed = tmq_ui_IsTimedDayNightMode() != 0;
    // Shown while the low three bits of the notice word are clear and the toolbars are out; timed
    // mode keeps it visible with collapsed toolbars too.
    Show(kBtnAddRoadCamera, nullptr, (g.noticeWord & 0x7) == 0 && !(hidden && !timed));
  }
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_RefreshBottomBar();
  if (tmq_hmi_TakePlayPromptFocusRequest()) focus(kA5PlayPrompt, "btnPlayPrompt");
  return 0;
}

void tmq_hmi_A5_OnAfterDraw(TmqUiHandle) {
  if (const uint8_t* config = tmq_ui_HmiConfig()) tmq_hmi_LaneScreenshotTest(config);
  tmq_hmi_PlayPageTransition();
  if (!shared_ui::KeyFocus()) return;
  // A speed button disabled at the end of the table hands the focus to the other.
  if (has_focus("btnDecSpeed") && !tmq_ui_IsWidgetEnabled(kA5DecSpeed, nullptr))
    focus(kA5IncSpeed, "btnIncSpeed");
  else if (has_focus("btnIncSpeed") && !tmq_ui_IsWidgetEnabled(kA5IncSpeed, nullptr))
    focus(kA5DecSpeed, "btnDecSpeed");
}

void tmq_hmi_A5_OnExit(TmqUiHandle) {
  // Asks first, since the drive may have ended by itself or been stopped by the stop button.
  if (ask(S().inSimulation) == 1) call(S().simStop);
  tmq_ui_ClearHostCallbacks();
}

// ---- A6 ----
const char* tmq_hmi_A6_GetLayoutName() { return "A6.lay"; }

void tmq_hmi_A6_OnInit(TmqUiHandle page) {
  g_a6 = TmqSimDrivePage{};
  g_dragHidden = 0;
  set_page_id(page, TMQ_A6_PAGE_ID);
  tmq_ui_ClearWidgetCache();
  tmq_ui_ClearLayerCache();
  // Read before the next line overwrites it; OnExit puts this value back.
  g_a6.savedRouteMode = ask(S().routeMode);
  call(S().setRouteMode, kDemoRouteMode);
  // -1 marks "nothing saved", and OnExit then leaves view kind and levels alone.
  g_a6.savedViewKind = g_a6.saved2dLevel = g_a6.saved3dLevel = -1;
  if (std::strcmp(page_below(kA6PageName), "M13.lay") == 0) {
    // The 3-D street demonstration drives in the 3-D view at level 3.
    g_a6.savedViewKind = ask(S().viewKind);
    // The scale level belongs to the view kind in force, so the code switches to 2-D to read one
    // level and to 3-D to read the other. Level 3 is set last and so changes the 3-D level alone.
    call(S().setViewKind, 0);
    g_a6.saved2dLevel = ask(S().scaleLevel);
    call(S().setViewKind, kView3d);
    shared_ui::SetSetting(shared_set::kViewMode, kView3d);
    g_a6.saved3dLevel = ask(S().scaleLevel);
    call(S().setScaleLevel, 3);
  }
  map_pages::BindLayers(page, kA6Layers);
  tmq_ui_BindMapOverlay(page, tmq_hmi_A6_OnCommand);
  tmq_ui_BindGuidanceWidgets(page, tmq_hmi_A6_OnCommand);
  map_pages::BindWidgets(page, tmq_hmi_A6_OnCommand, kA6Widgets);
  refresh_shared_widgets();
  for (uint32_t id : {kBtnZCode, kBtnAddRoadCamera, kBtnGpsSignal}) tmq_ui_SetWidgetEnabled(id, nullptr, 0);
  tmq_hmi_BindGuidanceDrawCallbacks();
  call(S().simStart);
  register_map_callbacks(true);
  Show(0, "lblCurRoad10", false);
  Show(0, "lblCurRoad11", false);
  if (shared_ui::KeyFocus()) tmq_ui_FocusWidget(page, kA6Pause, "btnPause");
}

int32_t tmq_hmi_A6_OnCommand(TmqUiHandle widget) {
  const int32_t id = command_id(widget);
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  g_a6.lastCommand = id;
  g_a6.focusedJvButton = 0;
  switch (id) {
    case kA6Pause:
      toggle_pause(g_a6, kA6Pause, false);
      break;
    case kA6Stop: {
      call(S().simStop);
      // A drive opened from a help page gives the help pages' resource set back.
      const char* below = page_below(kA6PageName);
      if (below[0] == 'H') call(S().selectResourceSet, kHelpResourceSet);
      tmq_hmi_GoBack();
      break;
    }
    case kA6ShowJv:
      call(S().setJunctionView, 1);
      break;
    default:
      if (id >= kA6HideJvFirst && id <= kA6HideJvLast) {
        call(S().setJunctionView, 0);
        tmq_ui_ShowOftenUsedPopup(0);
        if (shared_ui::KeyFocus()) focus(kA6ShowJv, "btnShowJv");
      }
      break;
  }
  return 0;
}

void tmq_hmi_A6_OnActivate(TmqUiHandle page) {
  // Goes on with the drive on every return, without the note A5 keeps of who paused it.
  call(S().simPause, 0);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  register_map_callbacks(true);
  if (shared_ui::KeyFocus()) tmq_ui_FocusWidget(page, kA6Pause, "btnPause");
}

int32_t tmq_hmi_A6_OnInput(TmqUiHandle page, const TmqUiEvent* event) { return tmq_hmi_A2_OnInput(page, event); }

int32_t tmq_hmi_A6_OnBeforeDraw(TmqUiHandle page) {
  if (paused()) {
    redraw_browse_panel(page, g_a6, 1);
    ShowLayer(0, "ToolbarUnder", !controls_hidden());
    paused_refresh(false);
  } else {
    ask(S().refreshGuideCopy);
    tmq_hmi_UpdateGuidancePanel(page);
    redraw_navi_panel(page, g_a6);
    running_refresh(false);
    // The refresh runs during a drag as well, so the drag flag is tested here too; otherwise both
    // buttons would reappear under the finger.
    const bool hide = junction_view_shown() || controls_hidden() || g_dragHidden;
    Show(0, "btnPause", !hide);
    Show(0, "btnStop", !hide);
    junction_focus(g_a6, kA6ShowJv, kA6HideJvFirst, kA6HideJvLast, a6_hide_button);
  }
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_RefreshBottomBar();
  return 0;
}

void tmq_hmi_A6_OnAfterDraw(TmqUiHandle) { tmq_hmi_PlayPageTransition(); }

void tmq_hmi_A6_OnExit(TmqUiHandle) {
  call(S().setRouteMode, g_a6.savedRouteMode);
  if (ask(S().inSimulation) == 1) call(S().simStop);
  tmq_ui_ClearHostCallbacks();
  // Restores level by level, each in its own view kind. With kind 1, 2-D level 5 and 3-D level 6
  // saved, it sets kind 0 and level 5, then kind 2 and level 6, and ends in kind 1, which also
  // goes back into the settings.
  if (g_a6.savedViewKind >= 0 && g_a6.saved2dLevel >= 0) {
    call(S().setViewKind, 0);
    call(S().setScaleLevel, g_a6.saved2dLevel);
    call(S().setViewKind, kView3d);
    call(S().setScaleLevel, g_a6.saved3dLevel);
    call(S().setViewKind, g_a6.savedViewKind);
    shared_ui::SetSetting(shared_set::kViewMode, static_cast<uint8_t>(g_a6.savedViewKind));
  }
}
