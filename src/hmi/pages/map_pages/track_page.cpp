// The track display page A2. The track-records page selects the track and
// opens this page with the home page set to it; Stop, or leaving the page in
// any other way, ends the display and makes the map screen the home page again.
#include "hmi/pages/map_pages/track_page.h"

#include "core/startup.h"
#include "hmi/commands/page_access.h"
#include "hmi/config_fields.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/map_pages/page_common.h"
#include "hmi/settings/settings_fields.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using map_pages::ask;
using map_pages::call;
using map_pages::S;
using map_pages::Show;
using map_pages::ShowLayer;

// BeginTrackDisplay sets showing and end_display clears it; OnInit leaves it alone, because a
// display may already be marked as running when the page is built.
TmqTrackPage g_page{};

constexpr uint32_t kLayerOftenUsed = 2013014, kLayerOftenUsed1 = 2013015, kLayerStatus = 2013013,
                   kLayerAngleToolbar = 2013012, kLayerEyeTip = 2013011;
constexpr uint32_t kBtnZCode = 2012015, kBtnAddRoadCamera = 2012014, kLblSystemTime = 2012094;
constexpr uint32_t kMapFollowBit = 0x40;

constexpr map_pages::LayerRow kLayers[] = {
    {kLayerAngleToolbar, "TheAngletoolbar", 1}, {kLayerEyeTip, "ElectronicEyeTip", 0},
    {kLayerStatus, "StatusOperation", 0},       {2013031, "Intervalvelocity", 0},
    {2013032, "Intervalvelocity2", 0},
};
constexpr map_pages::WidgetRow kWidgets[] = {
    {kA2Menus, "btnMenus", 1, 0},
    {kA2Stop, "btnStop", 1, 1},
    {kA2OftenUsed, "btnOffenUsed", 1, 0},
    {kA2NearBy, "btnNearByPOI", 1, 1},
};

bool controls_hidden() { return tmq_ui_MapScreenState()->toolbarsCollapsed != 0; }

// The map's touch callbacks in the host's forms: nothing on the map reacts
// while the track is shown (a tap does not re-centre, a drag never starts).
int tap(const TmqPoint16*) { return 1; }
int touch(const TmqUiEvent* event) { return tmq_hmi_A2_OnMapTouch(event); }
int drag_end(int, int, int, int) { return 1; }
int drag_start(int) { return 1; }
// A1 registers its own set through the same host call, so this page registers again whenever it
// comes back on top.
void register_map_callbacks() {
  // The casts drop the signatures, so the compiler cannot catch a function in the wrong position:
  // tap is third, touch sixth, drag end seventh and drag start eighth.
  tmq_ui_SetHostCallbacks(0, 0, reinterpret_cast<void*>(&tap), nullptr, nullptr, reinterpret_cast<void*>(&touch),
                          reinterpret_cast<void*>(&drag_end), reinterpret_cast<void*>(&drag_start));
}

void refresh_shared_widgets() {
  tmq_ui_SetupSliderWidget();
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_UpdateModeButtonImages();
  tmq_ui_BindHomeOfficeButtons();
}

// Reached from the Stop command and again from OnExit. The showing flag is cleared before the
// service call, so endTrackDisplay runs once per display; the home page is set on both paths.
void end_display() {
  if (g_page.showing == 1) {
    g_page.showing = 0;
    call(S().endTrackDisplay);
  }
  tmq_hmi_SetHomePage("A1");
}

}  // namespace

TmqTrackPage& tmq_hmi_TrackPage() { return g_page; }

void tmq_hmi_A2_BeginTrackDisplay() {
  g_page.showing = 1;
  // The page manager's Home looks the name up among the pages' names, which
  // carry their layout's extension.
  tmq_hmi_SetHomePage("A2.lay");
}

const char* tmq_hmi_A2_GetLayoutName() { return "A2.lay"; }

void tmq_hmi_A2_OnInit(TmqUiHandle page) {
  g_page.cacheValid = false;
  tmq_ui_ClearWidgetCache();
  tmq_ui_ClearLayerCache();
  *tmq_hmi_GuideCopy() = TmqGuideState{};
  // The mode bits stay 0 while the track is shown; OnExit puts the configured ones back.
  call(S().setModeBits, 0u);
  call(S().setBrowseMode, 0);
  tmq_ui_BindMapOverlay(page, tmq_hmi_A2_OnCommand);
  tmq_ui_BindGuidanceWidgets(page, tmq_hmi_A2_OnCommand);
  map_pages::BindWidgets(page, tmq_hmi_A2_OnCommand, kWidgets);
  map_pages::BindLayers(page, kLayers);
  tmq_hmi_BindGuidanceDrawCallbacks();
  register_map_callbacks();
  refresh_shared_widgets();
  tmq_ui_FocusWidget(page, kA2Stop, "btnStop");
}

int32_t tmq_hmi_A2_OnCommand(TmqUiHandle widget) {
  // A null widget becomes -1, which matches none of the cases below.
  const int32_t id = widget != nullptr ? static_cast<int32_t>(tmq_ui_Item(widget)->userValue) : -1;
  // The shared toolbar sees the id first; an answer of 0 means it took the command and the page's
  // own buttons are skipped.
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  switch (id) {
    case kA2Stop:
      end_display();
      tmq_hmi_GoBack();
      break;
    case kA2NearBy:
      call(S().openNearby, static_cast<int32_t>(shared_ui::Setting(hmi_settings::kAskSearchRange)));
      break;
    default:
      break;
  }
  return 0;
}

void tmq_hmi_A2_OnActivate(TmqUiHandle page) {
  g_page.cacheValid = false;
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  register_map_callbacks();
  call(S().setBrowseMode, 0);
  tmq_ui_ClearWidgetCache();
  refresh_shared_widgets();
  ShowLayer(0, "StatusOperation", false);
  tmq_ui_BindLayer(kLayerEyeTip, page, "ElectronicEyeTip", 0);
}

// A release closes the often-used popup. The answer is 1 for any event, null included, so the map
// gets nothing to act on.
int32_t tmq_hmi_A2_OnMapTouch(const TmqUiEvent* event) {
  if (event != nullptr && event->kind == TMQ_UI_EV_TOUCH && event->state == TMQ_UI_TOUCH_RELEASE &&
      tmq_ui_IsOftenUsedPopupShown())
    tmq_ui_ShowOftenUsedPopup(0);
  return 1;
}

// Closes the popup on a press outside it and consumes that press. A press on one of the popup's
// own backgrounds returns 0, so its buttons still get it; a background counts while its layer is
// visible.
int32_t tmq_hmi_A2_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  if (!map_pages::IsTouchPress(event) || !tmq_ui_IsOftenUsedPopupShown()) return 0;
  struct Own {
    const char* widget;
    uint32_t layer;
  };
  for (const Own& o : {Own{"imgOftenUseBackground", kLayerOftenUsed}, Own{"imgOftenUseBackground1", kLayerOftenUsed1},
                       Own{"imgStatusBackground", kLayerStatus}})
    if (shared_ui::LayerIdVisible(o.layer) && tmq_ui_HitWidget(0, o.widget, event->x, event->y)) return 0;
  tmq_ui_ShowOftenUsedPopup(0);
  return 1;
}

int32_t tmq_hmi_A2_OnBeforeDraw(TmqUiHandle page) {
  TmqMapPointInfo info{};
  // The browse panel is redrawn when the query succeeds (0) and the names differ from the cached
  // ones, or nothing is cached yet. After a failed query the earlier text stays.
  if (S().pointInfo != nullptr && S().pointInfo(&info) == 0 &&
      (!g_page.cacheValid || !map_pages::SameNames(info, g_page.cachedInfo))) {
    tmq_hmi_UpdateBrowsePanel(page, 0, 4, &info);
    g_page.cachedInfo = info;
    g_page.cacheValid = true;
  }
  const bool hidden = controls_hidden();
  const bool timed = tmq_ui_IsTimedDayNightMode() != 0;
  // Hidden when the toolbars are collapsed, except in the timed day/night mode.
  Show(kBtnZCode, nullptr, !(hidden && !timed));
  ShowLayer(0, "ToolbarUnder", !hidden);
  // While the popup is open, the angle toolbar and the clock keep the state they have.
  if (!tmq_ui_IsOftenUsedPopupShown()) {
    ShowLayer(kLayerAngleToolbar, nullptr, true);
    Show(kLblSystemTime, nullptr, true);
  }
  ShowLayer(0, "RightToolbar", true);
  const TmqGuideState* g = tmq_hmi_PanelServices().guide;
  // Any of the low three bits counts as a notice: 0x2 hides the camera button, 0x8 does not.
  const bool notice = g != nullptr && (g->noticeWord & 0x7) != 0;
  Show(kBtnAddRoadCamera, nullptr, !notice && !(hidden && !timed));
  tmq_ui_RefreshBottomBar();
  return 0;
}

void tmq_hmi_A2_OnAfterDraw(TmqUiHandle) { tmq_hmi_DrawSystemTime(); }

void tmq_hmi_A2_OnExit(TmqUiHandle) {
  tmq_ui_ClearHostCallbacks();
  end_display();
  call(S().setMapStateFlag, kMapFollowBit, 1);
  // Two bits of the setting are used: a stored 5 gives 1.
  call(S().setModeBits, static_cast<uint32_t>(shared_ui::Config(hmi_conf::kPassedRouteMode) & 3u));
}
