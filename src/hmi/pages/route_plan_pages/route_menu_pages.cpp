// The route menu R (route plan, route detail, simulated drive, route share,
// cancel navigation, return trip) and the route detail list R2: the
// maneuvers of the current route with their distances, the passed ones
// marked, the remaining distance and time, a road of the route avoided or a
// maneuver opened on the map.
#include <cstdio>
#include <cstring>

#include "hmi/pages/route_plan_pages/plan_kit.h"
#include "hmi/routes/route_commands.h"
#include "hmi/settings/settings_fields.h"
#include "rp/module.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace plan_page;

namespace {

namespace hs = hmi_settings;

constexpr uint32_t kRouteTipMask = 512;
constexpr int32_t kStatePlanBegins = 4, kStatePlanDone = 6, kStatePlanFailed = 7, kStateNaviEnded = 8;
constexpr int32_t kTextAvoidFull = 127, kTextAvoidFailed = 147;
// The check is made before adding: with 58 avoided roads one more is accepted, with 59 the request
// is refused.
constexpr int32_t kAvoidLimit = 59;
constexpr uint32_t kPassedBit = 1u << 28;
// Added to the row to form the button's id. Row 0 gets 4, just above the ids 1 to 3 of the page's
// own buttons.
constexpr int32_t kAvoidButtonBase = 4;

TmqHmiRouteServices& route() { return tmq_hmi_RouteServices(); }
// A stored 0 means that no preference was set, and the recommended mode is used.
int32_t preference() {
  const uint8_t p = Setting(hs::kRoutePreference);
  return p != 0 ? p : kRpModeRecommended;
}

// ---- R ----

void r_states() {
  const bool route_exists = HasRoute();
  // Switches the route tips on only; r_init and r_activate therefore switch them off before they
  // call this.
  if (route_exists && Ask(Svc().trafficFeature, 0) != 0) Call(Svc().mapTips, kRouteTipMask);
  EnableNamed("btnRoadInfos", route_exists);
  EnableNamed("btnEmuDriving", route_exists);
  EnableNamed("btnCancelNavi", route_exists);
  // These two entries depend on the route's ends being known, not on a planned route, so they can
  // be enabled while the three above are not.
  const bool ends = tmq_hmi_HasRouteEnds() == 1;
  EnableNamed("btnGoBack", ends);
  EnableNamed("btnHearRoad", ends);
}

void r_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},     {2, "btnExit", kHandler},
                                       {3, "btnRoutePlan", kHandler},  {4, "btnRoadInfos", kHandler},
                                       {5, "btnEmuDriving", kHandler}, {6, "btnHearRoad", kHandler},
                                       {7, "btnCancelNavi", kHandler}, {8, "btnGoBack", kHandler}};
  Bind(page, tmq_hmi_R_OnCommand, kWidgets);
  Call(Svc().mapTips, 0u);
  // The traffic feature decides which widgets share the space: with it the plain picture is
  // hidden, without it the btnHearRoad button and its image.
  if (Ask(Svc().trafficFeature, 0) != 0) {
    ShowNamed("imgPicture", false);
  } else {
    ShowNamed("btnHearRoad", false);
    ShowNamed("imgHearRoad", false);
  }
  r_states();
  Focus(page, "btnReturn");
}

void r_activate(TmqUiHandle page) {
  RefreshCaches(page);
  Call(Svc().mapTips, 0u);
  // Repeated on each return to the menu, since a page opened from here may have changed or dropped
  // the route.
  r_states();
}

// ---- R2 ----

bool read_item(int32_t index, TmqRpManeuver* out) {
  *out = TmqRpManeuver{};
  // The record was zeroed first, so a failed read never leaves data of an earlier maneuver in it.
  return Svc().maneuver != nullptr && Svc().maneuver(index, out) == 0;
}
// The flags word holds the kind in bits 0 to 5, the road class in bits 6 to 9, the via number in
// bits 13 to 27 and the passed mark in bit 28. For example 0x2001 is kind 1 with via number 1.
int32_t kind_of(const TmqRpManeuver& m) { return static_cast<int32_t>(m.flags & 0x3F); }
int32_t road_class(const TmqRpManeuver& m) { return static_cast<int32_t>((m.flags >> 6) & 0xF); }
int32_t via_number(const TmqRpManeuver& m) { return static_cast<int32_t>((m.flags >> 13) & 0x7FFF); }

int32_t r2_count() { return tmq_hmi_R2_GetItemCount(); }

// Remaining metres, remaining seconds and the number of maneuvers. r2_activate compares these
// three with the stored ones to decide whether the page has to be redrawn.
void snapshot(int32_t out[3]) {
  out[0] = out[1] = 0;
  if (Svc().remaining != nullptr) Svc().remaining(preference(), &out[0], &out[1]);
  out[2] = r2_count();
}

void r2_labels() {
  TmqPlanPoint d{};
  if (route().copyDestination) route().copyDestination(&d);
  // Ends the name in case the service filled the whole field.
  d.name[kPlanPointNameChars - 1] = 0;
  SetTextNamed("lblDestName", d.name);
  ShowNamed("lblDestName", d.name[0] != 0);
  int32_t metres = 0, seconds = 0;
  if (Svc().remaining != nullptr) Svc().remaining(preference(), &metres, &seconds);
  SetTextNamed("lblDistance", tmq_hmi_R2_FormatDistance(metres).c_str());
  SetTextNamed("lblTime", tmq_hmi_R2_FormatTime(seconds).c_str());
}

// Never answers less than 1, so tmq_hmi_R2_TopRow can divide by it even when the list or its
// instance is missing.
int32_t visible_rows() {
  TmqUiHandle l = shared_ui::WidgetById(kRpListId);
  if (l == nullptr) return 1;
  const auto* box = static_cast<const TmqListBox*>(tmq_ui_Ops(l)->item.instance);
  return box != nullptr && box->rowCount > 0 ? box->rowCount : 1;
}

// Reads firstUpcoming, so tmq_hmi_R2_FirstUpcoming has to run before it.
void position_list() {
  const int32_t top = tmq_hmi_R2_TopRow(r2_count(), visible_rows(), St().firstUpcoming);
  tmq_ui_SetListTopItem(static_cast<int32_t>(kRpListId), top);
}

int32_t open_maneuver(int32_t row) {
  St().routeChanged = 1;
  // The row is stored before B6 opens, as the page gets no argument of its own.
  St().chosenManeuver = static_cast<int16_t>(row);
  Open("B6");
  return 0;
}

// Replans the route without the road of the button's row. The broadcast of the beginning is
// followed by exactly one of done or failed, and the busy picture is shown just around the
// planning call.
int32_t avoid_road(TmqUiHandle button) {
  const int32_t row = IdOf(button) - kAvoidButtonBase;
  // Tested before anything is changed, so a full list leaves the simulation and the route as they
  // were.
  if (Ask(Svc().avoidedRoadCount, 0) >= kAvoidLimit) {
    Note(kIconStop, Text(kTextAvoidFull));
    return 0;
  }
  St().routeChanged = 1;
  if (Ask(Svc().simulating, 0) == 1) Call(Svc().stopSimulation);
  tmq_hc_rp_SelectRoute(static_cast<uint32_t>(preference()));
  // The present route is put aside before the new planning starts; savedRoute is set only once
  // that planning has succeeded.
  tmq_hc_rp_SavePreviousRoute();
  Call(Svc().broadcast, kStatePlanBegins);
  Call(route().busyPicture, 1);
  const int32_t r = Ask(Svc().avoidManeuver, -1, row);
  // Taken away before the result is looked at, so that it goes on failure as well and does not lie
  // over the next page or note.
  Call(route().busyPicture, 0);
  if (r == 0) {
    Call(Svc().broadcast, kStatePlanDone);
    tmq_hmi_RunState().savedRoute = 1;
    Open("B02");
  } else {
    Call(Svc().broadcast, kStatePlanFailed);
    Note(kIconStop, Text(kTextAvoidFailed));
  }
  return 0;
}

// Undoes the offset of 11 that r2_fill adds to the row for these buttons.
int32_t row_button(TmqUiHandle button) { return open_maneuver(IdOf(button) - 11); }

// The maneuver kinds' pictures (0: none).
uint32_t picture_of(const TmqRpManeuver& m) {
  // Indexed by kind 0 to 16. Kind 10 has no picture, and kinds above 16 are turned away before the
  // table is read.
  static const uint32_t kPictures[17] = {14280, 14270, 14260, 14290, 14310, 14350, 14330, 14320, 14340,
                                         14300, 0,     14380, 14360, 14370, 14400, 14410, 14390};
  const int32_t k = kind_of(m);
  if (k < 0 || k > 16) return 0;
  // Kind 1 with via number 1 has a picture of its own; other via numbers use the table entry of
  // kind 1.
  if (k == 1 && via_number(m) == 1) return 14420;
  return kPictures[k];
}

// Builds the row's text from distance, number and name, then sets style, avoid button, picture and
// map button. An unreadable maneuver or a null result leaves the row's widgets unchanged.
int32_t r2_fill(int32_t row, TmqUiHandle item) {
  TmqRpManeuver m;
  if (!read_item(row, &m)) return 0;
  double value = m.metres;
  const char16_t* unit = u"m";
  // Exactly 1000 stays in metres; kilometres begin at 1001.
  if (m.metres > 1000) value = m.metres * 0.001, unit = u"km";
  std::u16string name = m.name[0] != 0 ? std::u16string(m.name, std::char_traits<char16_t>::length(m.name)) : u"岔路口";
  const int32_t kind = kind_of(m);
  if (road_class(m) == 1 && kind >= 3 && kind <= 63) name += u"辅道";
  // Cut after the side-road suffix was added, so a long name can lose the suffix.
  if (name.size() > 31) name.resize(31);
  std::u16string shown = std::u16string(m.number, std::char_traits<char16_t>::length(m.number));
  shown += name;
  if (shown.size() > 64) shown.resize(64);
  char16_t text[128] = {};
  if (row == 0) {
    // The first row shows the bare name, without distance and without the maneuver's number.
    CopyName(text, name.c_str(), 127);
  } else {
    const int32_t f = static_cast<int32_t>(value);
    char u8[8] = {};
    std::snprintf(u8, sizeof u8, "%s", unit == std::u16string(u"km") ? "km" : "m");
    char head[32];
    // Values below 101 get one decimal, cut and not rounded: 1500 m becomes "1.5km", 50 m becomes
    // "50.0m", while 250 m becomes "250m".
    if (f < 101) {
      const int32_t decimal = static_cast<int32_t>((value - f) * 10);
      std::snprintf(head, sizeof head, "%d.%d%s ", f, decimal, u8);
    } else {
      std::snprintf(head, sizeof head, "%d%s ", f, u8);
    }
    std::u16string t(head, head + std::strlen(head));
    t += shown;
    CopyName(text, t.c_str(), 127);
  }
  ChildText(item, "lblListOn", text);
  const int32_t first = St().firstUpcoming;
  // Passed maneuvers, the next one and the later ones in the saved widgets' styles 0, 1 and 2.
  if (TmqUiHandle label = Child(item, "lblListOn"); label != nullptr) {
    // The saved widgets serve as style models. With firstUpcoming 3, rows 0 to 2 take style 0, row
    // 3 takes style 1 and the rows from 4 on take style 2.
    if (TmqUiHandle model = tmq_ui_GetSavedWidget(row < first ? 0 : row == first ? 1 : 2)) {
      uint8_t style[4] = {};
      reinterpret_cast<TmqTextElementOps*>(model)->GetTextStyle(model, style);
      reinterpret_cast<TmqTextElementOps*>(label)->SetTextStyle(label, style);
    }
  }
  // Only roads behind the next maneuver can be avoided, not the passed ones or the next one
  // itself. The upper limit 63 is the largest value the six kind bits can hold.
  const bool avoidable = row > first && kind >= 3 && kind <= 63;
  if (TmqUiHandle b = Child(item, "btnAovid")) {
    shared_ui::Show(b, avoidable);
    // The click handler receives just the button, so the row travels in its id.
    tmq_ui_Item(b)->userValue = static_cast<uint32_t>(row + kAvoidButtonBase);
    tmq_ui_Ops(b)->SetClickHandler(b, avoid_road);
  }
  shared_ui::Show(Child(item, "imgLine"), avoidable);
  // With no picture for the kind the image widget is left as it is.
  if (const uint32_t picture = picture_of(m)) shared_ui::SetPicture(Child(item, "imgPOI"), picture);
  if (TmqUiHandle b = Child(item, "btnListOn")) {
    const bool shown_here = St().scheme == 3;
    shared_ui::Show(b, shown_here);
    if (shown_here) {
      tmq_ui_Item(b)->userValue = static_cast<uint32_t>(row + 11);
      tmq_ui_Ops(b)->SetClickHandler(b, row_button);
    }
  }
  return 0;
}

int32_t r2_select(TmqUiHandle, TmqUiHandle, int32_t row) { return open_maneuver(row); }

// The list's page arrows page its rows: a touch released on one shows the
// page before or after (the list asks for the rows as it draws them).
int32_t r2_input(TmqUiHandle, const TmqUiEvent* e) {
  if (e == nullptr || e->kind != TMQ_UI_EV_TOUCH || e->state != TMQ_UI_TOUCH_RELEASE) return 0;
  TmqUiHandle list = shared_ui::WidgetById(kRpListId);
  if (list == nullptr) return 0;
  auto* lops = reinterpret_cast<TmqListBoxOps*>(list);
  TmqUiHandle view = lops->GetItemView(list);
  if (view == nullptr) return 0;
  auto* vops = reinterpret_cast<TmqItemViewOps*>(view);
  const int32_t page = vops->GetPageSize(view), first = vops->GetFirstIndex(view);
  TmqUiHandle up = vops->GetPageUpButton(view), down = vops->GetPageDownButton(view);
  int32_t to = -1;
  // Paging down needs at least one row beyond the page. With 10 rows and a page of 6, first 0 goes
  // to 6, and from 6 there is no further step.
  if (down != nullptr && tmq_ui_InBounds(down, e->x, e->y) && first + page < r2_count()) to = first + page;
  // Paging up stops at row 0: with a page of 6, first 8 goes to 2 and first 6 goes to 0.
  if (up != nullptr && tmq_ui_InBounds(up, e->x, e->y) && first > 0) to = first > page ? first - page : 0;
  // Answers 0 when no arrow was hit or there is nowhere to go, which leaves the touch to others; 1
  // at the end reports it as used.
  if (to < 0 || page <= 0) return 0;
  tmq_ui_ItemViewScrollTo(view, to);
  tmq_ui_ItemViewUpdateButtons(view);
  // Scrolling moved the rows and the arrows were updated, so the list has to be drawn again.
  tmq_ui_Ops(list)->SetDirty(list, 1);
  return 1;
}

void r2_init(TmqUiHandle page) {
  TmqRoutePlanPagesState& s = St();
  s.firstUpcoming = 0;
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnSelectAll", kHandler},
                                       {kRpListId, "lstAddressBook", kNoHandler}};
  Bind(page, tmq_hmi_R2_OnCommand, kWidgets);
  s.chosenManeuver = -1;
  tmq_ui_StartResultListMarquee(page);
  // Has to come before the list is set up and positioned: r2_fill styles the rows by firstUpcoming
  // and position_list scrolls to it.
  tmq_hmi_R2_FirstUpcoming();
  SetupList(r2_count, r2_fill, r2_select, 1);
  // Without maneuvers (no route) there is no list to show.
  ShowNamed("lstAddressBook", r2_count() > 0);
  position_list();
  r2_labels();
  EnableNamed("btnSelectAll", Ask(Svc().avoidedRoadCount, 0) > 0);
  Focus(page, "btnReturn");
  // Cleared when the page is built, not when it is activated again, so a change made on a page
  // opened from here is still known on the way back.
  s.routeChanged = 0;
  // Taken last, so the next activation redraws only if the figures have moved since the page was
  // filled.
  snapshot(s.snapshot);
}

void r2_activate(TmqUiHandle page) {
  RefreshCaches(page);
  // The route can disappear while another page lies on top; a list without a route is left for the
  // home page.
  if (!HasRoute()) {
    Home();
    return;
  }
  int32_t now[3];
  snapshot(now);
  TmqRoutePlanPagesState& s = St();
  if (std::memcmp(now, s.snapshot, sizeof now) != 0) {
    std::memcpy(s.snapshot, now, sizeof now);
    s.firstUpcoming = 0;
    tmq_ui_RefreshResultList();
    r2_labels();
  }
  EnableNamed("btnSelectAll", Ask(Svc().avoidedRoadCount, 0) > 0);
}

}  // namespace

// Fractions are cut, not rounded. 1000 gives "1000m", 12345 gives "12.3km" (k is 12, then 123 -
// 120), 100999 gives "100.9km" and 101000 gives "101km".
std::u16string tmq_hmi_R2_FormatDistance(int32_t d) {
  char text[32];
  if (d <= 1000) {
    std::snprintf(text, sizeof text, "%dm", d);
  } else {
    const int32_t k = d / 1000;
    if (k > 100) {
      std::snprintf(text, sizeof text, "%dkm", k);
    } else {
      std::snprintf(text, sizeof text, "%d.%dkm", k, d / 100 - k * 10);
    }
  }
  return std::u16string(text, text + std::strlen(text));
}

std::u16string tmq_hmi_R2_FormatTime(int32_t t) {
  // Anything under a minute, zero and negative values included, is shown as one minute.
  if (t < 60) t = 60;
  // Seconds left over are dropped: 3725 gives 1 hour and 62 - 60 = 2 minutes.
  const int32_t h = t / 3600, m = t / 60 - h * 60;
  char digits[24];
  if (h > 0) {
    std::u16string out;
    std::snprintf(digits, sizeof digits, "%d", h);
    out.append(digits, digits + std::strlen(digits));
    out += u"小时";
    std::snprintf(digits, sizeof digits, "%d", m);
    out.append(digits, digits + std::strlen(digits));
    out += u"分";
    return out;
  }
  std::snprintf(digits, sizeof digits, "%d", m);
  std::u16string out(digits, digits + std::strlen(digits));
  out += u"分钟";
  return out;
}

int32_t tmq_hmi_R2_FillRow(int32_t row, TmqUiHandle item) { return r2_fill(row, item); }

int32_t tmq_hmi_R2_GetItemCount() { return Ask(Svc().maneuverCount, 0); }

// Finds the first maneuver not yet passed by halving, which relies on the passed ones standing
// together at the front. The answer is also stored for the row styles and the list position. An
// empty list or an unpassed first maneuver gives 0.
int32_t tmq_hmi_R2_FirstUpcoming() {
  const int32_t c = r2_count();
  TmqRpManeuver m;
  int32_t answer = 0;
  if (c > 0 && read_item(0, &m) && (m.flags & kPassedBit) != 0) {
    int32_t lo = 0, hi = c - 1, probe = c / 2;
    // Entries at lo are passed; hi is the candidate. With 5 maneuvers and 0 to 2 passed, probe 2
    // moves lo to 2, probe 3 moves hi to 3, and the answer is 3. The last entry is never probed,
    // so if all are passed the answer is the last row.
    while (hi - lo > 1) {
      if (read_item(probe, &m) && (m.flags & kPassedBit) != 0) {
        lo = probe;
      } else {
        hi = probe;
      }
      probe = lo + (hi - lo + 1) / 2;
    }
    answer = hi;
  }
  St().firstUpcoming = answer;
  return answer;
}

// Arguments are the number of rows, the visible rows and the first upcoming row. A list that fits
// starts at 0.
int32_t tmq_hmi_R2_TopRow(int32_t c, int32_t v, int32_t b) {
  if (c <= v) return 0;
  const int32_t m = c - v;
  // Leaves one passed row above the upcoming one. With 20 rows and 6 visible, m is 14: row 5 gives
  // top 4, row 0 gives 0, and row 16 lies past m and gives 14.
  if (b <= m) return b > 0 ? b - 1 : 0;
  if (v > 0 && b % v == 0) return b - 1;
  return m;
}

int32_t tmq_hmi_R_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 8)) return 0;
  switch (id) {
    case 3:
      Open("R1", 1);
      break;
    case 4:
      Open("R2", 1);
      break;
    case 5:
      Open("A5");
      break;
    case 6:
      Open("D02");
      break;
    case 7:
      // Cancelling drops every part of the plan and the route before the parameters are saved, so
      // the saved state has no route either; the end of navigation is announced only after that.
      if (route().clearPlanParts) route().clearPlanParts(kHmiPartAll);
      Call(Svc().prepareAvoidRoads);
      if (route().resetRoute) route().resetRoute();
      if (route().saveParams) route().saveParams();
      Call(Svc().broadcast, kStateNaviEnded);
      Home();
      break;
    case 8:
      Call(Svc().speak, u"返航");
      // A registered return-trip service replaces the built-in planner. The menu is left only on
      // answer 0; on failure it stays open.
      if ((Svc().returnTrip != nullptr ? Svc().returnTrip() : tmq_hmi_PlanReturnTrip()) == 0) Home();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_R2_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  const std::string below = BelowTop();
  // While a simulated drive runs, the exit button takes the same path as the return button.
  if (id == 1 || (id == 2 && Ask(Svc().simulating, 0) == 1)) {
    // A5 below belongs to the route as it was, so after a change the way back leads home instead
    // of to it.
    if (St().routeChanged == 1 && below == "A5") {
      Home(3);
    } else {
      // The argument is 2 only for the return button above a page other than A1 and A5; an exit
      // during simulation passes 0.
      Back(id == 1 && below != "A1" && below != "A5" ? 2 : 0);
    }
  } else if (id == 2) {
    Home(3);
  } else if (id == 3) {
    Open("M8");
    // Visiting M8 counts as a route change whatever is done there, which decides the way back to
    // A5 above.
    St().routeChanged = 1;
  }
  return 0;
}

void tmq_hmi_JoinRouteMenuPages() {
  JoinPage(kRpEntryR, NamedPage<"R.lay">(r_init, r_activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_R_OnCommand);
  JoinPage(kRpEntryR2, NamedPage<"R2.lay">(r2_init, r2_activate, r2_input, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_R2_OnCommand);
}
