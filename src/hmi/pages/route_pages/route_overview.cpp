// The route overview and start page B04: the planned route on the map with
// its ends, preference, length and time, and the buttons to start guidance,
// simulate the drive, list the roads, share the route and keep it among the
// favourite routes. Guidance starts by itself after a ten-second countdown.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_tips.h"
#include "hmi/pages/route_pages/page_widgets.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/pages/search_pages/place_utilities.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using namespace route_pages;

TmqRoutePageServices& sv() { return tmq_hmi_RoutePageServices(); }
TmqRoutePagesState& st() { return tmq_hmi_RoutePagesState(); }

enum : int32_t { kNavigate = 1, kRoadList = 2, kSimulate = 3, kReturn = 4, kShare = 5, kFavourite = 6 };
constexpr uint32_t kPanelBackground = 2012141, kTipLabel = 2012140, kLayerToolbarUnder = 2013001;
constexpr uint32_t kNavigateCounting = 43960, kNavigateIdle = 43920, kFavouriteOn = 53090, kFavouriteOff = 53080;
constexpr uint32_t kShareTipsMask = 0x400;
constexpr int32_t kTextFavouriteAdded = 135, kTextFavouriteKept = 136, kTextFavouriteRemoved = 137;
// Plan slots 1 to 4 go into a saved route's first list and slot 5 into its second; fill_route_plan
// and build_saved_route both depend on this layout.
constexpr int kPlanStart = 0, kPlanFirstVia = 1, kPlanLastStoredVia = 4, kPlanSecondList = 5, kPlanDestination = 6;

// A plan point's name: its 20 units need not end in a terminator.
std::u16string name_of(const TmqPlanPoint& p) {
  // std::find returns the end when there is no terminator, so a name filling all 20 units is taken
  // whole.
  return std::u16string(p.name, std::find(std::begin(p.name), std::end(p.name), u'\0'));
}
// As the page shows it: "--" for a point without a name (no route planned).
std::u16string shown_name(const TmqPlanPoint& p) {
  const std::u16string name = name_of(p);
  return name.empty() ? u"--" : name;
}

void set_navigate_picture(uint32_t picture) { tmq_ui_SetButtonImages(kNavigate, nullptr, picture); }

int32_t preference() { return Setting(route_set::kRoutePreference); }

void show_ends() {
  TmqPlanPoint p{};
  if (Ask(sv().copyStart, &p) == 0) SetText("lblStarted", shown_name(p));
  p = TmqPlanPoint{};
  if (Ask(sv().copyDestination, &p) == 0) SetText("lblDestName", shown_name(p));
  // show_route_line writes this label too, from the stored preference, so the one called last
  // decides: show_route_line in OnInit, if its layer is visible, and this function in OnActivate.
  SetText("lblRouting_way", tmq_hmi_RoutePreferenceName(Ask(sv().planKind)));
}

struct LineStyle {
  int32_t preference;
  uint32_t badge, bar;
};
constexpr LineStyle kLines[] = {
    {kRoutePrefRecommended, 43790, 43740},
    {kRoutePrefHighway, 43800, 43750},
    {kRoutePrefShortest, 43820, 43770},
    {kRoutePrefFewerHighways, 43810, 43760},
};

void show_route_line() {
  if (!tmq_ui_IsLayerVisible(0, "layWorkSelect")) return;
  int32_t metres = 0, seconds = 0;
  for (const LineStyle& l : kLines) {
    if (l.preference != preference()) continue;
    SetText("lblRouting_way", tmq_hmi_RoutePreferenceName(l.preference));
    Ask(sv().routeFigures, l.preference, &metres, &seconds);
    tmq_ui_SetButtonImages(0, "imgFISuggested", l.badge);
    tmq_ui_SetButtonImages(0, "imgSUCBlueGreen", l.bar);
    Show("imgFISuggested", Ask(sv().routeFlagged, l.preference) == 1);
  }
  const std::u16string length = tmq_hmi_B03_FormatLength(metres);
  SetText("lblDistance3", length);
  SetText("lblDistance", length);
  SetText("lblTime", tmq_hmi_B03_RouteTimeText(metres, seconds));
}

// The route plan from the planner: start, via points, destination; entry 7
// (a via point waiting to be placed) is kept.
void fill_route_plan() {
  TmqPlanPoint* plan = st().plan;
  for (int i = kPlanStart; i <= kPlanDestination; ++i) plan[i] = TmqPlanPoint{};
  Ask(sv().copyStart, &plan[kPlanStart]);
  // n runs from 0 to 4 and fills slots 1 to 5. A failed copy clears its slot again, so nothing
  // half written is taken for a via point.
  for (int n = 0; n + kPlanFirstVia < kPlanDestination; ++n)
    if (Ask(sv().copyVia, n, &plan[kPlanFirstVia + n]) != 0) plan[kPlanFirstVia + n] = TmqPlanPoint{};
  Ask(sv().copyDestination, &plan[kPlanDestination]);
}

// Refreshes the two ends and the first two via points and leaves slots 3 to 5 as they are. p is
// cleared before each copy, so a copy that writes nothing empties its slot.
void sync_route_plan() {
  TmqPlanPoint* plan = st().plan;
  TmqPlanPoint p{};
  Ask(sv().copyStart, &p);
  plan[kPlanStart] = p;
  for (int n = 0; n < 2; ++n) {
    p = TmqPlanPoint{};
    Ask(sv().copyVia, n, &p);
    plan[kPlanFirstVia + n] = p;
  }
  p = TmqPlanPoint{};
  Ask(sv().copyDestination, &p);
  plan[kPlanDestination] = p;
}

// "start--destination", at most the name's room.
std::u16string default_name() {
  // Uses the bare names, not the shown ones: two unnamed ends give just "--". The length is cut
  // later, in build_saved_route.
  std::u16string name = name_of(st().plan[kPlanStart]);
  name += u"--";
  name += name_of(st().plan[kPlanDestination]);
  return name;
}

TmqSchemePoint scheme_point(const TmqPlanPoint& p) {
  TmqSchemePoint s{};
  s.x = p.x;
  s.y = p.y;
  // Copies the raw units, with or without a terminator; the plan point's name must be at least as
  // long as the record's.
  std::memcpy(s.name, p.name, sizeof s.name);
  return s;
}
// A point with either coordinate 0 counts as empty.
bool both_set(const TmqPlanPoint& p) { return p.x != 0 && p.y != 0; }

// The saved-route record of the current plan, with room for its lists.
struct SavedRoute {
  // build_saved_route points the scheme's lists at the arrays below, so the struct has to stay
  // where it was built: a copy would still point into the original.
  TmqRouteScheme scheme;
  TmqSchemePoint vias[kPlanLastStoredVia];
  TmqSchemePoint second[1];
};
void build_saved_route(const char16_t* name, SavedRoute* out) {
  *out = SavedRoute{};
  TmqRouteScheme& r = out->scheme;
  const std::u16string text = name != nullptr && name[0] != 0 ? std::u16string(name) : default_name();
  // A name that fills the room gets no terminator; a shorter one is ended by the zeros the record
  // starts with.
  const size_t n = text.size() < static_cast<size_t>(kPlanPointNameChars) ? text.size() : kPlanPointNameChars;
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), r.name);
  r.flags = static_cast<uint32_t>(preference()) & kSchemeKindMask;
  const TmqPlanPoint* plan = st().plan;
  r.start = scheme_point(plan[kPlanStart]);
  r.destination = scheme_point(plan[kPlanDestination]);
  r.list1 = out->vias;
  for (int i = kPlanFirstVia; i <= kPlanLastStoredVia; ++i)
    if (both_set(plan[i])) {
      out->vias[i - kPlanFirstVia] = scheme_point(plan[i]);
      // The count is the highest filled slot, not the number of filled ones: with slots 1 and 3
      // set it is 3 and vias[1] stays zero, so the positions are kept.
      r.count1 = static_cast<uint16_t>(i);
    }
  r.list2 = out->second;
  out->second[0] = scheme_point(plan[kPlanSecondList]);
  r.count2 = both_set(plan[kPlanSecondList]) ? 1 : 0;
}

void look_up_favourite() {
  // The search compares the plan in the page's state, so that has to be filled first. Without
  // adding, the answer is a store index or -2.
  st().favouriteIndex = tmq_hmi_B04_FindFavourite(nullptr, 0);
  st().favouriteFlag = st().favouriteIndex >= 0 ? 1 : 0;
  tmq_ui_SetButtonImages(kFavourite, nullptr, st().favouriteFlag ? kFavouriteOn : kFavouriteOff);
}

void narrow_map() { NarrowMap(2); }
void full_map() {
  if (sv().setMapArea) sv().setMapArea(0, 0);
  // With no flag left, OnExit has no map area to restore.
  st().mapAreaFlags = 0;
}

void install_gesture_hooks() {
  InstallDragHooks([] { Show("btnReturnPOI", false); }, [] { Show("btnReturnPOI", true); });
}

void start_countdown() {
  st().startCountdown = kCountdownSeconds;
  if (!Exists("lblCountdown")) return;
  SetNormalColour("lblCountdown", FocusColour("lblCountdown"));
  StartCountdown("lblCountdown", tmq_hmi_B04_OnCountdownTimer);
}
void stop_countdown() { StopCountdown("lblCountdown"); }

// With all four kinds planned, guidance takes the kind the map shows.
void adopt_shown_route() {
  const int32_t kind = Ask(sv().planKind);
  // 0 is treated like all four kinds. A plan of a single kind is left as selected.
  if (kind == kRoutePrefAllFour || kind == 0) Ask(sv().selectRoute, Ask(sv().shownKind));
}

void store_no_ask_choice() {
  // B03 reads this setting and, finding it nonzero, goes home without opening B04.
  if (Ticked("cbNaviNoAsk")) SetSetting(route_set::kStartPrompt, 1);
}

// Compares whole names, so a longer name that merely ends in B03 does not match.
bool ends_with_layout(const char* page, const char* name) { return std::strcmp(page, name) == 0; }

// Steps back over D2 or D1 when one lies below: D2 costs one extra back and D1 two, before the
// last one at the end. With B03, D2 and B04 stacked in that order, that makes two backs, ending on
// B03.
void go_back() {
  char below[40] = {}, further[40] = {};
  const bool hasBelow = Ask(sv().pageBelow, "B04", below, static_cast<int32_t>(sizeof below)) != 0 && below[0] != 0;
  if (hasBelow) {
    Ask(sv().pageBelow, static_cast<const char*>(below), further, static_cast<int32_t>(sizeof further));
    const bool toChoice =
        ends_with_layout(below, "B03") || (ends_with_layout(below, "D2") && ends_with_layout(further, "B03"));
    // 0x80 tells OnExit to leave the map narrowed, since B03 draws it beside a panel as well. It
    // has to be set before a back closes the page.
    if (toChoice && (st().mapAreaFlags & 2)) st().mapAreaFlags |= 0x80;
    if (ends_with_layout(below, "D2")) {
      Ask(sv().back);
    } else if (ends_with_layout(below, "D1")) {
      Ask(sv().back);
      Ask(sv().back);
    }
  }
  if (Setting(route_set::kRouteChoicePrompt) == 0) Ask(sv().showRouteKind, kRoutePrefAllFour);
  Ask(sv().back);
}

void show_tip(int32_t textNumber) {
  const char16_t* text = sv().text != nullptr ? sv().text(textNumber) : nullptr;
  if (sv().showTip) sv().showTip(text != nullptr ? text : u"");
}

// Switching on looks for the route before adding it, so one already stored is not added twice. The
// index kept from that step tells a later switch-off which entry to delete.
void toggle_favourite() {
  TmqRoutePagesState& s = st();
  s.favouriteFlag = s.favouriteFlag == 0 ? 1 : 0;
  if (s.favouriteFlag == 1) {
    s.favouriteIndex = tmq_hmi_B04_FindFavourite(default_name().c_str(), 1);
    tmq_ui_SetButtonImages(kFavourite, nullptr, kFavouriteOn);
    show_tip(s.favouriteIndex == -1 ? kTextFavouriteAdded : kTextFavouriteKept);
  } else {
    // The entry just added is the store's first; an add that failed left
    // nothing to delete.
    if (s.favouriteIndex >= -1) Ask(sv().deleteFavourite, s.favouriteIndex == -1 ? 0 : s.favouriteIndex);
    s.favouriteIndex = -2;
    tmq_ui_SetButtonImages(kFavourite, nullptr, kFavouriteOff);
    show_tip(kTextFavouriteRemoved);
  }
}

}  // namespace

const char* tmq_hmi_B04_GetLayoutName() { return "B04.lay"; }

const char16_t* tmq_hmi_RoutePreferenceName(int32_t preference) {
  switch (preference) {
    case kRoutePrefRecommended:
      return u"推荐路径";
    case kRoutePrefHighway:
      return u"高速优先";
    case kRoutePrefShortest:
      return u"距离优先";
    case kRoutePrefFewerHighways:
      return u"少走高速";
    default:
      // The all-four kind ends up here too; callers get an empty text, not null.
      return u"";
  }
}

// Returns the index of the first stored route that matches the current plan, -1 if the plan was
// added now, and -2 if it was neither found nor added.
int32_t tmq_hmi_B04_FindFavourite(const char16_t* name, int32_t add) {
  SavedRoute built{};
  build_saved_route(name, &built);
  const int32_t count = Ask(sv().favouriteCount);
  for (int32_t j = 0; j < count; ++j) {
    SavedRoute entry{};
    entry.scheme.list1 = entry.vias;
    // Before the read the counts give the room of the lists, four and one. Each entry starts from
    // fresh buffers, so nothing is left over from the one before.
    entry.scheme.count1 = kPlanLastStoredVia;
    entry.scheme.list2 = entry.second;
    entry.scheme.count2 = 1;
    // An entry that cannot be read is passed over, not treated as the end of the store.
    if (sv().readFavourite != nullptr && sv().readFavourite(j, &entry.scheme) == 0 &&
        tmq_hmi_IsSamePlace(&built.scheme, &entry.scheme, 0) != 0)
      return j;
  }
  if (add != 1) return -2;
  return sv().addFavourite != nullptr && sv().addFavourite(&built.scheme) == 0 ? -1 : -2;
}

void tmq_hmi_B04_OnInit(TmqUiHandle page) {
  Ask(sv().setBrowseMode, 1);
  tmq_ui_BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", 0);
  tmq_ui_BindMapOverlay(page, tmq_hmi_B04_OnCommand);
  const shared_ui::BindEntry widgets[] = {
      {kReturn, "btnReturn", shared_ui::kHandler},
      {kNavigate, "btnNavigate", shared_ui::kHandler},
      {kRoadList, "btnRDInfo", shared_ui::kHandler},
      {kSimulate, "btnEmuDriving", shared_ui::kHandler},
      {kPanelBackground, "imgBGAction", shared_ui::kHandler},
      {kShare, "btnObeyTMC", shared_ui::kHandler},
      {kFavourite, "btnCollection", shared_ui::kHandler},
      {kTipLabel, "lblBGTips", shared_ui::kHidden | shared_ui::kDisabled},
  };
  shared_ui::BindAll(page, tmq_hmi_B04_OnCommand, widgets);
  tmq_ui_RefreshZoomWidgets();
  tmq_ui_FocusWidget(page, kNavigate, nullptr);
  tmq_hmi_BindGuidanceDrawCallbacks();
  show_ends();
  Show("lblBGTips", false);
  fill_route_plan();
  look_up_favourite();
  narrow_map();
  tmq_hmi_HideMapTips();
  if (shared_ui::Config(shared_cfg::kQuickMark) != 0)
    tmq_hmi_SelectMapTips(kShareTipsMask);
  else
    tmq_ui_SetWidgetVisible(kShare, nullptr, 0);
  start_countdown();
  show_route_line();
  set_navigate_picture(kNavigateCounting);
  install_gesture_hooks();
}

// Coming back reads the plan afresh and looks the favourite up again, but starts no new countdown,
// hence the idle picture on the start button.
void tmq_hmi_B04_OnActivate(TmqUiHandle page) {
  Ask(sv().setBrowseMode, 1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  Show("lblBGTips", false);
  narrow_map();
  sync_route_plan();
  look_up_favourite();
  show_route_line();
  show_ends();
  set_navigate_picture(kNavigateIdle);
  install_gesture_hooks();
}

int32_t tmq_hmi_B04_OnCommand(TmqUiHandle widget) {
  const int32_t id = IdOf(widget);
  if (tmq_ui_HandleMapToolbar(id) == 0) return 0;
  // Noted so that the settings are saved only when the command changed this one.
  const uint8_t startPromptBefore = Setting(route_set::kStartPrompt);
  switch (id) {
    case kNavigate:
      adopt_shown_route();
      store_no_ask_choice();
      Ask(sv().finishTrackAndShowMap);
      Ask(sv().home);
      break;
    case kRoadList:
      full_map();
      st().returnMarker = tmq_hmi_PageTagWord(tmq_hmi_B04_GetLayoutName());
      Ask(sv().openPage, "R2");
      break;
    case kSimulate: {
      full_map();
      adopt_shown_route();
      // Home comes first, then the map is centred on the start, and A5 opens last. Without a start
      // point the centre is left alone.
      Ask(sv().home);
      TmqPlanPoint start{};
      if (Ask(sv().copyStart, &start) == 0) {
        const int32_t point[2] = {start.x, start.y};
        Ask(sv().setCenter, 0, static_cast<const int32_t*>(point));
      }
      Ask(sv().openPage, "A5");
      break;
    }
    case kReturn:
      go_back();
      break;
    case kShare:
      Ask(sv().openPage, "D02");
      break;
    case kFavourite:
      toggle_favourite();
      break;
    default:
      break;
  }
  if (Setting(route_set::kStartPrompt) != startPromptBefore) Ask(sv().saveSettings);
  return 0;
}

void tmq_hmi_B04_OnCountdownTimer() {
  if (!Exists("lblCountdown")) return;
  TmqUiHandle page = tmq_ui_TopPage();
  // The start button takes the focus back at each tick, so the end of the count triggers it even
  // if the focus had moved; on B03 the focused row decides instead.
  tmq_ui_FocusWidget(page, kNavigate, nullptr);
  const int32_t left = --st().startCountdown;
  SetNormalColour("lblCountdown", FocusColour("lblCountdown"));
  ShowCount("lblCountdown", left);
  if (left < 1) {
    stop_countdown();
    TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
    if (focused != nullptr) tmq_hmi_B04_OnCommand(focused);
  }
  shared_ui::RedrawTop(0);
}

int32_t tmq_hmi_B04_OnInput(TmqUiHandle, const TmqUiEvent* event) {
  // A press ends the automatic start for good while the page lives, as OnInit is the one place
  // that starts the count.
  if (IsPress(event)) {
    set_navigate_picture(kNavigateIdle);
    stop_countdown();
  }
  return 0;
}

int32_t tmq_hmi_B04_OnBeforeDraw(TmqUiHandle) {
  BeforeRouteDraw();
  return 0;
}

// The page has no clock of its own: the clock the widget cache still holds is
// the map page's, whose place is the page's back key.
void tmq_hmi_B04_OnAfterDraw(TmqUiHandle) {
  if (shared_ui::WidgetByName("lblSystemTime") != nullptr) Ask(sv().refreshClock);
}

void tmq_hmi_B04_OnExit(TmqUiHandle) {
  TmqRoutePagesState& s = st();
  if (s.mapAreaFlags & 2) {
    // When go_back marked the way to B03, flags 0x82 become 0x03 here and 0x01 once the 2 is
    // cleared below, so the map stays narrow and B03's OnExit restores it.
    if (s.mapAreaFlags & 0x80) {
      s.mapAreaFlags = static_cast<uint8_t>((s.mapAreaFlags & ~0x80u) | 1u);
    } else if (sv().setMapArea) {
      sv().setMapArea(0, 0);
    }
    s.mapAreaFlags &= static_cast<uint8_t>(~2u);
  }
  s.viaPointsDropped = 0;
  tmq_ui_ClearHostCallbacks();
}
