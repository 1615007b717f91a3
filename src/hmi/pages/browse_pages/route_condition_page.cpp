// The route condition page B05: the highlighted preference, the countdown,
// the route fitted beside the panel, planning with the chosen preference and
// the cancel that puts the planner back as it was.
#include "hmi/pages/browse_pages/route_condition_page.h"

#include <cstdio>

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/map_pages/page_common.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/params/param_files.h"
#include "hmi/routes/route_services.h"
#include "hmi/settings/settings_fields.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

TmqRouteConditionPage g_b05{};

constexpr uint32_t kPanelBackground = 2012141;
constexpr int32_t kViewKind3dHeadingUp = 2;
constexpr int32_t kPlanClosedRoads = 126, kTextClosureAvoidFailed = 146;
constexpr int32_t kPlanReplanWithPreference = -1, kPlanPending = 8;
constexpr uint32_t kPendingSaveSettings = 1;

struct PreferenceButton {
  int32_t id;
  const char* name;
  int32_t preference;
  uint32_t highlighted, normal;
};
constexpr PreferenceButton kButtons[] = {
    {kB05Suggested, "btnSuggestted", kPreferRecommended, 44020, 43690},
    {kB05HighwayPrior, "btnHighwayPrior", kPreferHighway, 44030, 43700},
    {kB05LeastToll, "btnLeastToll", kPreferLeastToll, 44040, 43710},
    {kB05Shortest, "btnShortest", kPreferShortest, 44050, 43720},
};

const shared_ui::BindEntry kWidgets[] = {
    {kB05Return, "btnReturn", shared_ui::kHandler},
    {kB05Suggested, "btnSuggestted", shared_ui::kHandler},
    {kB05HighwayPrior, "btnHighwayPrior", shared_ui::kHandler},
    {kB05LeastToll, "btnLeastToll", shared_ui::kHandler},
    {kB05Shortest, "btnShortest", shared_ui::kHandler},
    {kB05NoAsk, "cbCondNoAsk2", shared_ui::kHandler},
    {kPanelBackground, "imgBGCondition", shared_ui::kHandler},
};

uint8_t setting(int offset) { return shared_ui::Setting(offset); }
void set_setting(int offset, int32_t value) { shared_ui::SetSetting(offset, static_cast<uint8_t>(value)); }

void normal_pictures() {
  for (const PreferenceButton& b : kButtons) tmq_ui_SetButtonImages(static_cast<uint32_t>(b.id), nullptr, b.normal);
}

void set_countdown_text(const char* text) {
  char16_t wide[8] = {};
  for (int i = 0; i < 7 && text[i] != 0; ++i) wide[i] = static_cast<char16_t>(text[i]);
  tmq_ui_SetWidgetText(0, "lblCountdown3", wide);
}

// Saves the view and switches to the 2-D north-up browse view.
void enter_2d_view(bool saveCentre) {
  TmqBrowseServices& s = services();
  g_b05.savedViewKind = s.viewKind != nullptr ? s.viewKind() : 0;
  g_b05.savedScaleLevel = static_cast<int8_t>(s.scaleLevel != nullptr ? s.scaleLevel() : 0);
  set_setting(hmi_settings::kViewKind, 0);
  if (saveCentre) centre(kBrowseCentreBrowse, g_b05.savedCentre);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  if (s.setViewKind != nullptr) s.setViewKind(0);
  g_b05.savedScaleLevel = static_cast<int8_t>(s.scaleLevel != nullptr ? s.scaleLevel() : 0);
}

void restore_view() {
  TmqBrowseServices& s = services();
  if (s.setViewKind != nullptr) s.setViewKind(g_b05.savedViewKind);
  set_setting(hmi_settings::kViewKind, g_b05.savedViewKind);
  if (g_b05.savedViewKind == kViewKind3dHeadingUp) {
    if (s.setViewKind != nullptr) s.setViewKind(0);
    if (s.setScaleLevel != nullptr) s.setScaleLevel(g_b05.savedScaleLevel);
    if (s.setViewKind != nullptr) s.setViewKind(kViewKind3dHeadingUp);
  } else {
    set_setting(hmi_settings::kScale2d, g_b05.savedScaleLevel);
    if (s.setScaleLevel != nullptr) s.setScaleLevel(g_b05.savedScaleLevel);
  }
}

void install_b05_hooks() { install_hooks(nullptr, nullptr, tmq_hmi_B05_OnDragEnd, tmq_hmi_B05_OnDragStart); }

bool no_ask_ticked() {
  TmqUiHandle box = tmq_ui_ResolveWidget(kB05NoAsk, nullptr);
  if (box == nullptr || (tmq_ui_Item(box)->typeBits & TMQ_UI_TYPE_ID_MASK) != TMQ_CTL_CHECK_BOX) return false;
  return reinterpret_cast<TmqToggleButtonOps*>(box)->GetChecked(box) == 1;
}

void proceed(int32_t preference) {
  if (no_ask_ticked()) {
    set_setting(hmi_settings::kRouteCalcMode, kRouteChoiceNever);
    set_setting(hmi_settings::kRoutePreference, preference);
  }
  TmqBrowseServices& s = services();
  if (setting(hmi_settings::kDirectGuidance) != 0) {
    if (s.finishTrackAndShowMap != nullptr) s.finishTrackAndShowMap();
    if (s.goHome != nullptr) s.goHome();
  } else {
    open("B04");
  }
}

void copy_start_to_target() {
  int32_t start[2] = {0, 0};
  if (services().routeStart != nullptr && services().routeStart(start) == 0 && services().setTargetPoint != nullptr)
    services().setTargetPoint(start);
}

}  // namespace

TmqRouteConditionPage& tmq_hmi_B05_State() { return g_b05; }

const char* tmq_hmi_B05_GetLayoutName() { return "B05.lay"; }

void tmq_hmi_B05_StartCountdown() {
  g_b05.countdown = kB05CountdownSeconds;
  if (tmq_ui_ResolveWidget(0, "lblCountdown3") == nullptr) return;
  set_countdown_text("(10)");
  shared_ui::StartTimer(kB05CountdownTimer, 1000, tmq_hmi_B05_OnCountdownTimer);
}

void tmq_hmi_B05_StopCountdown() {
  set_countdown_text(" ");
  shared_ui::KillTimer(kB05CountdownTimer);
}

void tmq_hmi_B05_OnCountdownTimer() {
  if (tmq_ui_ResolveWidget(0, "lblCountdown3") == nullptr) return;
  g_b05.countdown -= 1;
  char text[16];
  std::snprintf(text, sizeof text, "(%d)", static_cast<int>(g_b05.countdown));
  set_countdown_text(text);
  if (g_b05.countdown <= 0) {
    TmqUiHandle suggested = tmq_ui_FindWidgetById(tmq_ui_TopPage(), kB05Suggested);
    set_countdown_text(" ");
    shared_ui::KillTimer(kB05CountdownTimer);
    if (suggested != nullptr) tmq_hmi_B05_OnCommand(suggested);
  } else {
    shared_ui::StartTimer(kB05CountdownTimer, 1000, tmq_hmi_B05_OnCountdownTimer);
  }
  shared_ui::RedrawTop(0);
}

void tmq_hmi_B05_FitRoute() {
  TmqBrowseServices& s = services();
  // Only the points the planner holds (a point at 0,0 is none): a page opened
  // without a plan leaves the map where it is rather than at the origin of
  // the coordinates, thousands of kilometres away.
  Box box{};
  bool any = false;
  auto add = [&](int32_t rc, const int32_t* p) {
    if (rc != 0 || (p[0] == 0 && p[1] == 0)) return;
    if (any) extend(box, p);
    else box = box_of(p, p);
    any = true;
  };
  int32_t p[2] = {0, 0};
  if (s.routeStart != nullptr) add(s.routeStart(p), p);
  if (s.routeDestination != nullptr) add(s.routeDestination(p), p);
  const int32_t vias = s.viaCount != nullptr ? s.viaCount() : 0;
  for (int32_t i = 0; i < vias && s.via != nullptr; ++i) add(s.via(i, p), p);
  if (s.planPointCount != nullptr && s.planPointCount() > 0 && s.firstPlanPoint != nullptr)
    add(s.firstPlanPoint(p), p);
  if (!any) return;
  add_margins(box);
  const int32_t middle[2] = {static_cast<int32_t>((int64_t{box.left} + box.right) / 2),
                             static_cast<int32_t>((int64_t{box.top} + box.bottom) / 2)};
  if (s.setCentre != nullptr) s.setCentre(kBrowseCentreBrowse, middle);
  TmqUiHandle panel = tmq_ui_ResolveWidget(kPanelBackground, nullptr);
  if (panel == nullptr || s.fitScaleLevel == nullptr) return;
  const int32_t rect[4] = {box.left, box.top, box.right, box.bottom};
  s.fitScaleLevel(rect, s.config.screenWidth - tmq_ui_Item(panel)->bounds.width, s.config.screenHeight);
}

void tmq_hmi_B05_OnInit(TmqUiHandle page) {
  // The planning flow that opened the page marks the route it saved.
  g_b05.routeBackedUp = tmq_hmi_RunState().savedRoute;
  tmq_ui_ClearLayerCache();
  shared_ui::BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", false);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B05_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B05_OnCommand, kWidgets);
  tmq_ui_RefreshZoomWidgets();
  const int32_t preference = setting(hmi_settings::kRoutePreference);
  const PreferenceButton* current = &kButtons[0];
  for (const PreferenceButton& b : kButtons)
    if (b.preference == preference) current = &b;
  tmq_ui_SetButtonImages(static_cast<uint32_t>(current->id), nullptr, current->highlighted);
  tmq_ui_FocusWidget(page, static_cast<uint32_t>(current->id), current->name);
  tmq_hmi_BindGuidanceDrawCallbacks();
  enter_2d_view(true);
  tmq_hmi_B05_FitRoute();
  if (services().scaleLevel != nullptr) set_setting(hmi_settings::kScale2d, services().scaleLevel());
  show("imgJv3", false);
  tmq_ui_RefreshZoomWidgets();
  tmq_hmi_B05_StartCountdown();
  install_b05_hooks();
}

void tmq_hmi_B05_OnActivate(TmqUiHandle page) {
  enter_2d_view(false);
  set_setting(hmi_settings::kScale2d, g_b05.savedScaleLevel);
  normal_pictures();
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  tmq_hmi_B05_FitRoute();
  tmq_ui_RefreshZoomWidgets();
  install_b05_hooks();
}

int32_t tmq_hmi_B05_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  if (map_pages::IsPress(event)) {
    tmq_hmi_B05_StopCountdown();
    normal_pictures();
  }
  return 0;
}

int32_t tmq_hmi_B05_OnCommand(TmqUiHandle widget) {
  const uint8_t prompt = setting(hmi_settings::kRouteCalcMode);
  int32_t id = 0;
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  TmqBrowseServices& s = services();
  switch (id) {
    case kB05Return: {
      if ((prompt == kRouteChoiceBefore || prompt == kRouteChoiceNever) && !has_route()) {
        if (s.applyRoutePlan != nullptr) s.applyRoutePlan();
        if (g_b05.routeBackedUp == 1 && s.restoreRoute != nullptr) s.restoreRoute();
        int32_t start[2] = {0, 0};
        if (s.routeStart != nullptr && s.routeStart(start) == 0 && s.setCentre != nullptr)
          s.setCentre(kBrowseCentreVehicle, start);
      }
      if (s.setCentre != nullptr) s.setCentre(kBrowseCentreBrowse, g_b05.savedCentre);
      handover().returnMarker = tmq_hmi_BrowseTag("B05.lay");
      if (s.goBack != nullptr) s.goBack();
      break;
    }
    case kB05Suggested:
    case kB05HighwayPrior:
    case kB05LeastToll:
    case kB05Shortest:
      for (const PreferenceButton& b : kButtons)
        if (b.id == id) tmq_hmi_B05_OpenOverview(b.preference);
      break;
    case kB05NoAsk:
      set_setting(hmi_settings::kRouteCalcMode, kRouteChoiceNever);
      break;
    default:
      break;
  }
  if (setting(hmi_settings::kRouteCalcMode) != prompt) tmq_hmi_AddPendingFlags(kPendingSaveSettings);
  return 0;
}

void tmq_hmi_B05_OpenOverview(int32_t preference) {
  restore_view();
  set_setting(hmi_settings::kRoutePreference, preference);
  TmqBrowseServices& s = services();
  if (s.planRoute == nullptr) return;
  const int32_t result = s.planRoute(kPlanReplanWithPreference, 0, preference);
  g_b05.pendingPreference = preference;
  if (result == kPlanClosedRoads) {
    copy_start_to_target();
    if (s.askClosure != nullptr) s.askClosure(tmq_hmi_B05_OnClosureAvoid, tmq_hmi_B05_OnClosureKeep);
    return;
  }
  if (result != 0) {
    // A failure (or no planner at all) keeps the page for another choice.
    if (s.showMessage != nullptr) s.showMessage(result);
    return;
  }
  copy_start_to_target();
  proceed(preference);
}

int32_t tmq_hmi_B05_OnClosureAvoid(TmqUiHandle) {
  TmqBrowseServices& s = services();
  if (s.backupRoute != nullptr) s.backupRoute();
  const int32_t result =
      s.planRoute != nullptr ? s.planRoute(kPlanPending, 1, setting(hmi_settings::kRoutePreference)) : -1;
  if (result != 0 && result != kPlanClosedRoads) {
    if (s.showMessage != nullptr) s.showMessage(kTextClosureAvoidFailed);
    if (s.tellClosureNotAvoidable != nullptr) s.tellClosureNotAvoidable();
    return 0;
  }
  proceed(g_b05.pendingPreference);
  return 0;
}

int32_t tmq_hmi_B05_OnClosureKeep(TmqUiHandle) {
  if (services().clearRecalcFlag != nullptr) services().clearRecalcFlag();
  proceed(g_b05.pendingPreference);
  return 0;
}

int32_t tmq_hmi_B05_OnBeforeDraw(TmqUiHandle) {
  tmq_ui_RefreshBottomBar();
  if (tmq_ui_IsTimedDayNightMode()) tmq_ui_SetWidgetEnabled(kBtnZCode, nullptr, 0);
  return 0;
}

void tmq_hmi_B05_OnAfterDraw(TmqUiHandle) {
  if (services().refreshClock != nullptr) services().refreshClock();
}

void tmq_hmi_B05_OnExit(TmqUiHandle) {
  shared_ui::KillTimer(kB05CountdownTimer);
  restore_view();
  tmq_ui_ClearHostCallbacks();
}

int tmq_hmi_B05_OnDragStart(int) {
  tmq_ui_SetMapDisplayFlag(0);
  handover().mapDragging = 1;
  return 0;
}

int tmq_hmi_B05_OnDragEnd(int, int, int, int) {
  tmq_ui_SetMapDisplayFlag(1);
  handover().mapDragging = 0;
  return 0;
}

void tmq_hmi_JoinRouteConditionPage() { TMQ_HMI_JOIN_PAGE(B05, TMQ_B05_PAGE_ENTRY); }
