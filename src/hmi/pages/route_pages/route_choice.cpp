// The route choice page B03: the four planned routes, one per route
// preference, with their lengths and times over the map; choosing one makes
// it the route guidance follows and goes on to the overview (or home). The
// four-route panel counts ten seconds down and then takes the focused route.
#include <cstdio>

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/route_pages/page_widgets.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/routes/route_commands.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using namespace route_pages;

TmqRoutePageServices& sv() { return tmq_hmi_RoutePageServices(); }
TmqRoutePagesState& st() { return tmq_hmi_RoutePagesState(); }

// The four route ids run in the order of kRows, because the command handler finds the row as id
// minus kRecommended: id 4 gives kRows[2]. Moving an entry in one list alone would choose the
// wrong route.
enum : int32_t { kReturn = 1, kRecommended = 2, kHighway = 3, kFewerHighways = 4, kShortest = 5, kNoAsk = 6 };
constexpr uint32_t kPanelBackground = 2012141, kLayerToolbarUnder = 2013001;
constexpr int32_t kTextClosureQuestion = 126, kTextClosureNotAvoided = 146;

// The rows in their order on the panel.
struct Row {
  int32_t preference;
  int32_t id;
  const char* button[2];  // variant 1, variant 2
  uint32_t normal, highlighted;
  uint32_t badgeNormal, badgeHighlighted;
  const char* bar[2];
  const char* badge[2];
};
constexpr Row kRows[] = {
    {kRoutePrefRecommended,
     kRecommended,
     {"btnSuggestted1", "btnSuggestted2"},
     43640,
     43680,
     43790,
     43792,
     {"imgSUCBlueGreen1", "imgSUCBlueGreen2"},
     {"imgFISuggested1", "imgFISuggested2"}},
    {kRoutePrefHighway,
     kHighway,
     {"btnHighwayPrior1", "btnHighwayPrior2"},
     43650,
     43870,
     43800,
     43802,
     {"imgHICBigRed1", "imgHICBigRed2"},
     {"imgFIHighWayPrior1", "imgFIHighWayPrior2"}},
    {kRoutePrefFewerHighways,
     kFewerHighways,
     {"btnLeastToll1", "btnLeastToll2"},
     43660,
     43880,
     43810,
     43812,
     {"imgLECOrange1", "imgLECOrange2"},
     {"imgFILeastToll1", "imgFILeastToll2"}},
    {kRoutePrefShortest,
     kShortest,
     {"btnShortest1", "btnShortest2"},
     43670,
     43890,
     43820,
     43822,
     {"imgSHCDarkBlue1", "imgSHCDarkBlue2"},
     {"imgFIShortest1", "imgFIShortest2"}},
};

int variant() { return st().routeChoiceLayout == 2 ? 2 : 1; }
const char* panel_layer() { return variant() == 1 ? "RouteSelect1" : "RouteSelect2"; }
std::string label_name(const char* stem, int row) {
  char name[32];
  // The labels of the second panel go on counting from the first: row 2, counted from 0, gives
  // lblDistance3 on panel 1 and lblDistance7 on panel 2.
  std::snprintf(name, sizeof name, "%s%d", stem, row + 1 + (variant() == 1 ? 0 : 4));
  return name;
}

// Reads an unset preference as recommended without storing it; apply_preference does the storing.
int32_t preference() {
  const int32_t p = Setting(route_set::kRoutePreference);
  return p == 0 ? kRoutePrefRecommended : p;
}
const Row& row_of_preference(int32_t p) {
  for (const Row& r : kRows)
    if (r.preference == p) return r;
  // A value outside the table gets the first row, so callers can rely on a reference into kRows
  // and work out its index from the address.
  return kRows[0];
}
// Makes the preference's planned route the one guidance follows and the one
// the map shows; a preference of 0 is stored as recommended first.
void apply_preference() {
  if (Setting(route_set::kRoutePreference) == 0) SetSetting(route_set::kRoutePreference, kRoutePrefRecommended);
  Ask(sv().selectRoute, preference());
  Ask(sv().showRouteKind, preference());
}

// Lends the focus colour to a row's two labels as their normal colour. One saved colour serves
// both labels and, on reset, all four rows, so the labels are expected to share a normal colour. A
// second highlight of the same row before a reset would save the focus colour in its place.
void set_row_highlight(const std::string& length, const std::string& time, bool reset) {
  if (!reset) {
    st().savedLabelColour = NormalColour(length.c_str());
    const uint32_t focus = FocusColour(length.c_str());
    SetNormalColour(length.c_str(), focus);
    SetNormalColour(time.c_str(), focus);
  } else {
    SetNormalColour(length.c_str(), st().savedLabelColour);
    SetNormalColour(time.c_str(), st().savedLabelColour);
  }
}

void highlight_row(const Row& r, int index) {
  tmq_ui_SetButtonImages(static_cast<uint32_t>(r.id), nullptr, r.highlighted);
  set_row_highlight(label_name("lblDistance", index), label_name("lblTime", index), false);
  for (const char* badge : r.badge) tmq_ui_SetWidgetImageRef(0, badge, r.badgeHighlighted, nullptr);
}

void reset_highlight() {
  for (int i = 3; i >= 0; --i) tmq_ui_SetButtonImages(static_cast<uint32_t>(kRows[i].id), nullptr, kRows[i].normal);
  // bind_widgets highlights a row on panel 1 alone, so panel 2 has no saved colour to put back.
  if (variant() == 1)
    for (int i = 0; i < 4; ++i) {
      char length[32], time[32];
      std::snprintf(length, sizeof length, "lblDistance%d", i + 1);
      std::snprintf(time, sizeof time, "lblTime%d", i + 1);
      set_row_highlight(length, time, true);
    }
  for (const Row& r : kRows)
    for (const char* badge : r.badge) tmq_ui_SetWidgetImageRef(0, badge, r.badgeNormal, nullptr);
}

void bind_layers(TmqUiHandle page) {
  tmq_ui_ClearLayerCache();
  tmq_ui_BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", 0);
  // The layout holds both panels; the opener's choice is shown alone.
  tmq_ui_SetLayerVisible(0, "RouteSelect1", variant() == 1 ? 1 : 0);
  tmq_ui_SetLayerVisible(0, "RouteSelect2", variant() == 2 ? 1 : 0);
}

void bind_widgets(TmqUiHandle page) {
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B03_OnCommand);
  const int v = variant() - 1;
  tmq_ui_BindWidget(kReturn, page, v == 0 ? "btnReturn1" : "btnReturn2", tmq_hmi_B03_OnCommand, 1, 1);
  for (const Row& r : kRows)
    tmq_ui_BindWidget(static_cast<uint32_t>(r.id), page, r.button[v], tmq_hmi_B03_OnCommand, 1, 1);
  if (v == 0) tmq_ui_BindWidget(kNoAsk, page, "cbCondNoAsk1", tmq_hmi_B03_OnCommand, 1, 1);
  tmq_ui_BindWidget(kPanelBackground, page, v == 0 ? "imgBGCondition1" : "imgBGCondition2", tmq_hmi_B03_OnCommand, 1,
                    1);
  tmq_ui_RefreshZoomWidgets();
  const Row& current = row_of_preference(preference());
  // The focus decides more than looks: when the countdown ends, the timer hands the focused widget
  // to the command handler, so the stored preference's row is taken unless the focus has moved.
  tmq_ui_FocusWidget(page, static_cast<uint32_t>(current.id), nullptr);
  if (v == 0) highlight_row(current, static_cast<int>(&current - kRows));
}

// The map is drawn beside the panel while no other page narrowed it.
void narrow_map() { NarrowMap(1); }
void install_gesture_hooks() { InstallDragHooks(nullptr, nullptr); }

void start_countdown() {
  st().routeChoiceCountdown = kCountdownSeconds;
  if (Exists("lblCountdown1")) StartCountdown("lblCountdown1", tmq_hmi_B03_OnCountdownTimer);
}
void stop_countdown() { StopCountdown("lblCountdown1"); }

void store_no_ask_choice() {
  // A ticked box stores 2; an empty one leaves the setting alone, so this cannot take an earlier 2
  // back.
  if (variant() == 1 && Ticked("cbCondNoAsk1")) SetSetting(route_set::kRouteChoicePrompt, 2);
}

void proceed_after_choice() {
  // A start prompt setting other than 0 (B04 stores 1 there) or an origin of 1 skips the overview
  // and goes home; otherwise B04 opens.
  if (Setting(route_set::kStartPrompt) != 0 || st().routeChoiceOrigin == 1) {
    Ask(sv().finishTrackAndShowMap);
    Ask(sv().home);
  } else {
    Ask(sv().openPage, "B04");
  }
  // OnExit applies the preference while this is nonzero; 0 marks the choice as carried out.
  st().routeChoiceOrigin = 0;
}

void open_overview() {
  // A positive answer puts the closure question first. Both of its callbacks lead on from there,
  // so the function returns without going on itself.
  if (Ask(sv().checkRouteFollowUp) > 0) {
    if (sv().closureQuestion)
      sv().closureQuestion(kTextClosureQuestion, tmq_hmi_B03_OnClosureAvoid, tmq_hmi_B03_OnClosureKeep);
    return;
  }
  proceed_after_choice();
}

}  // namespace

const char* tmq_hmi_B03_GetLayoutName() { return "B03.lay"; }

void tmq_hmi_B03_ShowRouteFigures() {
  if (!tmq_ui_IsLayerVisible(0, panel_layer())) return;
  const int v = variant() - 1;
  for (int i = 0; i < 4; ++i) {
    const Row& r = kRows[i];
    // Zeroed for each row, so a lookup that writes nothing shows 0 and not the figures of the row
    // before.
    int32_t metres = 0, seconds = 0;
    Ask(sv().routeFigures, r.preference, &metres, &seconds);
    SetText(label_name("lblDistance", i).c_str(), tmq_hmi_B03_FormatLength(metres));
    SetText(label_name("lblTime", i).c_str(), tmq_hmi_B03_RouteTimeText(metres, seconds));
    Show(r.bar[v], true);
    Show(r.badge[v], Ask(sv().routeFlagged, r.preference) == 1);
  }
}

void tmq_hmi_B03_OnInit(TmqUiHandle page) {
  Ask(sv().setBrowseMode, 1);
  // A 1 set before the page opened survives; anything else becomes 2. Either way it is nonzero, so
  // leaving the page without a choice still applies the stored preference in OnExit.
  if (st().routeChoiceOrigin != 1) st().routeChoiceOrigin = 2;
  bind_layers(page);
  bind_widgets(page);
  tmq_hmi_BindGuidanceDrawCallbacks();
  narrow_map();
  if (variant() == 1) start_countdown();
  tmq_hmi_B03_ShowRouteFigures();
  install_gesture_hooks();
}

// Coming back to the page drops the highlight and starts no new countdown. The origin becomes 2
// even if it was 1, so from here the start prompt setting alone decides between home and B04.
void tmq_hmi_B03_OnActivate(TmqUiHandle page) {
  Ask(sv().setBrowseMode, 1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  narrow_map();
  reset_highlight();
  st().routeChoiceOrigin = 2;
  install_gesture_hooks();
}

int32_t tmq_hmi_B03_OnCommand(TmqUiHandle widget) {
  const int32_t id = IdOf(widget);
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  // Both settings are noted first so that the end of the handler saves them only after a real
  // change, including the one apply_preference makes when it turns 0 into recommended.
  const uint8_t preferenceBefore = Setting(route_set::kRoutePreference);
  const uint8_t promptBefore = Setting(route_set::kRouteChoicePrompt);
  switch (id) {
    case kReturn:
      apply_preference();
      Ask(sv().checkRouteFollowUp);
      st().returnMarker = tmq_hmi_PageTagWord(tmq_hmi_B03_GetLayoutName());
      Ask(sv().back);
      shared_ui::RedrawTop(1);
      break;
    case kRecommended:
    case kHighway:
    case kFewerHighways:
    case kShortest: {
      const Row& r = kRows[id - kRecommended];
      Ask(sv().showRouteKind, r.preference);
      SetSetting(route_set::kRoutePreference, static_cast<uint8_t>(r.preference));
      store_no_ask_choice();
      open_overview();
      break;
    }
    case kNoAsk:
      // Toggles from the value read on entry: 0 becomes 2, anything else becomes 0.
      SetSetting(route_set::kRouteChoicePrompt, promptBefore == 0 ? 2 : 0);
      break;
    default:
      break;
  }
  if (Setting(route_set::kRoutePreference) != preferenceBefore ||
      Setting(route_set::kRouteChoicePrompt) != promptBefore)
    Ask(sv().saveSettings);
  return 0;
}

void tmq_hmi_B03_OnClosureAvoid() {
  const int32_t result = sv().planRoute != nullptr
                             ? sv().planRoute(kHmiPlanAvoidClosures, kHmiPlanKeepRoute, preference())
                             : kHmiMsgClosureAvoidFailed;
  // Replaces all the flags at once, leaving the value 1 set so that OnExit resets the map area.
  st().mapAreaFlags = 1;
  // kHmiPlanClosedRoads passes as success alongside 0. Other results raise the message, and its OK
  // callback leads on, so this path returns here.
  if (result != 0 && result != kHmiPlanClosedRoads) {
    if (sv().messageBox) sv().messageBox(kTextClosureNotAvoided, tmq_hmi_B03_OnReplanFailedOk);
    Ask(sv().tellClosureNotAvoidable);
    return;
  }
  proceed_after_choice();
}

void tmq_hmi_B03_OnClosureKeep() {
  Ask(sv().clearRecalcFlag);
  proceed_after_choice();
}

void tmq_hmi_B03_OnReplanFailedOk() {
  Ask(sv().clearRecalcFlag);
  Ask(sv().rebuildRouteText);
  proceed_after_choice();
}

void tmq_hmi_B03_OnCountdownTimer() {
  if (!Exists("lblCountdown1")) return;
  // Counted down before it is shown: from ten, the first tick shows 9, and the tenth shows 0 and
  // makes the choice.
  const int32_t left = --st().routeChoiceCountdown;
  ShowCount("lblCountdown1", left);
  if (left < 1) {
    // Stopped before the command, which may open another page, so that no later tick chooses
    // again.
    stop_countdown();
    TmqUiHandle page = tmq_ui_TopPage();
    TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
    if (focused != nullptr) tmq_hmi_B03_OnCommand(focused);
  }
  shared_ui::RedrawTop(0);
}

int32_t tmq_hmi_B03_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  // A press takes the automatic choice away: the count stops and the highlight goes. Panel 2 has
  // neither, so it is left alone.
  if (variant() == 1 && IsPress(event)) {
    stop_countdown();
    reset_highlight();
  }
  return 0;
}

int32_t tmq_hmi_B03_OnBeforeDraw(TmqUiHandle) {
  BeforeRouteDraw();
  return 0;
}

void tmq_hmi_B03_OnAfterDraw(TmqUiHandle) { Ask(sv().refreshClock); }

void tmq_hmi_B03_OnExit(TmqUiHandle) {
  // Clears the value 1 alone; B04 keeps its own flags, 2 and 0x80, in the same byte.
  if (st().mapAreaFlags & 1) {
    if (sv().setMapArea) sv().setMapArea(0, 0);
    st().mapAreaFlags &= static_cast<uint8_t>(~1u);
  }
  if (st().routeChoiceOrigin != 0) apply_preference();
  tmq_ui_ClearHostCallbacks();
}
