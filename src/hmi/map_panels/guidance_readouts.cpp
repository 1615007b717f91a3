// The readouts the map and result pages draw as rows of digit pictures:
// distance to the next maneuver, remaining distance and time, distance to the
// road notice, speed, satellite count, scale ruler and clock; the digit
// drawer they share and the binder that installs their draw handlers.
#include <cmath>
#include <cstring>
#include <string>

#include "hmi/map_panels/panel_access.h"
#include "platform/script.h"
#include "ui/pages.h"

using namespace map_panels;

namespace {

// Digit 0 of each picture set; digit d is base + 1000 d but for the exceptions.
constexpr uint32_t kDigitBase[10] = {4058000, 4071000, 4116000, 4039000, 4212000,
                                     400000,  4132000, 5632000, 5521000, 5510000};
// The values index kDigitBase, so they must keep step with the order of that table.
enum : int32_t {
  kSetRemaining = 0,
  kSetTime = 1,
  kSetManeuverLarge = 2,
  kSetClock = 3,
  kSetSatellites = 4,
  kSetManeuverSmall = 6,
  kSetSpeed = 7,
  kSetNotice = 8,
  kSetOverSpeed = 9,
};

// For example, digit 3 of set 2 is 4116000 + 3000 = 4119000. The digit is not checked here;
// tmq_hmi_DrawDigit does that before calling.
uint32_t digit_picture(int32_t set, int32_t digit) {
  // An unknown set yields digit 0 of the first set, whatever digit was asked for.
  if (set < 0 || set > 9) return kDigitBase[0];
  // These digits lie outside the regular spacing of their sets; the formula would give 5640000
  // here.
  if (set == kSetSpeed && digit == 8) return 5508000;
  if (set == kSetSpeed && digit == 9) return 5509000;
  if (set == kSetNotice && digit == 9) return 5613000;
  return kDigitBase[set] + 1000 * static_cast<uint32_t>(digit);
}

// Unit pictures of the distance readouts: "k", "m", decimal point.
struct Units {
  uint32_t k, m, point;
};
Units units_of(int32_t set) {
  switch (set) {
    case kSetRemaining:
      return {4068000, 4069000, 4070000};
    case kSetManeuverLarge:
      return {4126000, 4127000, 4128000};
    case kSetManeuverSmall:
      return {4142000, 4143000, 4144000};
    case kSetNotice:
      // The notice readout draws no unit, so it needs only the decimal point.
      return {0, 0, 5617000};
    default:
      return {0, 0, 0};
  }
}

constexpr uint32_t kTimeColon = 4081000, kTimeDash = 4082000, kClockColon = 4049000;
constexpr uint32_t kRulerCap = 919000, kRulerMiddle = 920000, kSpeedPlaceholder = 7313000;
constexpr uint32_t kScaleFeet = 2012042, kSystemTime = 2012094, kCurRoad1Image = 41030;
constexpr uint32_t kLayerStatusOperation = 2013013;

enum class Readout { kManeuver, kRemaining, kNotice };

// A distance laid out centred in the widget and drawn at its top.
void draw_distance(TmqUiHandle widget, int32_t set, int32_t metres, Readout kind) {
  const TmqUiRect b = BoundsOf(widget);
  // Callers have already rejected negative distances, so there is at least one digit.
  const TmqDistanceDigits d = tmq_hmi_DistanceDigits(metres);
  const Units u = units_of(set);
  // The width of digit 0 serves as the pitch for all digits, both for centring and for stepping.
  const int32_t dW = PictureSize(digit_picture(set, 0)).width;
  const int32_t kW = PictureSize(u.k).width, mW = PictureSize(u.m).width, pW = PictureSize(u.point).width;
  const int32_t c = d.count;
  int32_t x;
  bool midpoint = false;
  switch (kind) {
    case Readout::kManeuver:
      // Half of the space left over goes to the left of the content: in a widget 100 wide, "850"
      // with digits of 20 and an "m" of 15 leaves 25, so drawing starts 12 pixels in.
      x = !d.kilometres ? b.x + static_cast<int16_t>(b.width - c * dW - mW) / 2
          : !d.decimal  ? b.x + static_cast<int16_t>(b.width - c * dW - 2 * mW) / 2
                        : b.x + static_cast<int16_t>(b.width - c * dW - pW - kW - mW) / 2;
      break;
    case Readout::kRemaining:
      x = !d.kilometres ? b.x + static_cast<int16_t>(b.width - c * dW - mW) / 2
                        : b.x + static_cast<int16_t>(b.width - c * dW - kW - mW) / 2;
      midpoint = d.kilometres && !d.decimal;
      break;
    case Readout::kNotice:
    default:
      x = d.decimal ? b.x + static_cast<int16_t>(b.width - pW - c * dW) / 2
                    : b.x + static_cast<int16_t>(b.width - c * dW) / 2;
      midpoint = d.kilometres && !d.decimal;
      break;
  }
  // Content wider than the widget would start left of it; the start is pulled back half way, so 40
  // becomes 45 for a widget at 50.
  if (midpoint && x < b.x) x = (x + b.x) / 2;
  const int32_t surface = OverlaySurface();
  for (int32_t i = 0; i < c; ++i) {
    // When there is a decimal, it is the last digit, so the point goes in just before it.
    if (d.decimal && i == c - 1) {
      DrawPicture(u.point, x, b.y, surface);
      x += pW;
    }
    tmq_hmi_DrawDigit(set, d.digits[i], x, b.y, surface);
    // x is left at the start of the last digit, which is why the units below are placed at x + dW.
    if (i + 1 < c) x += dW;
  }
  if (kind == Readout::kNotice) return;
  if (d.kilometres) {
    const int32_t kx = x + dW;
    DrawPicture(u.k, kx, b.y, surface);
    DrawPicture(u.m, kx + kW, b.y, surface);
  } else {
    DrawPicture(u.m, x + dW, b.y, surface);
  }
}

// A scripted run's journal learns each new turn and distance the readout
// shows, with the road the turn leads into and the distance and time left
// to the destination.
void journal_shown(const TmqGuideState& g) {
  if (!plat::journal_active()) return;
  // Kept between calls because the readout is redrawn far more often than its values change; only
  // a new pair of turn and distance makes an entry.
  static int32_t lastTurn = -1, lastDistance = -1;
  const int32_t turn =
      static_cast<int32_t>(tmq_hc_rp_Field(g.viewWord, guide_word::kObjClassShift, guide_word::kObjClassMask));
  const int32_t distance = g.roadNames[0].distance;
  if (turn == lastTurn && distance == lastDistance) return;
  lastTurn = turn;
  lastDistance = distance;
  std::u16string road;
  // The name may fill its field without a terminator, so the loop is bounded by the field size as
  // well.
  for (int i = 0; i < kRoadNameUnits && g.roadNames[0].name[i] != 0; ++i) road += g.roadNames[0].name[i];
  plat::journal_event("guidance", "\"turn\":" + std::to_string(turn) + ",\"distance_m\":" + std::to_string(distance) +
                                      ",\"road\":" + plat::json_quote(road) +
                                      ",\"remaining_m\":" + std::to_string(g.destDistance) +
                                      ",\"remaining_s\":" + std::to_string(g.destTime));
}

// Shared by the large and small readouts, which differ only in their digit set. It returns 1
// whether or not anything was drawn.
int32_t maneuver_distance(TmqUiHandle widget, int32_t set) {
  const TmqGuideState* g = S().guide;
  if (g == nullptr) return 1;
  const TmqRoadNameEntry& next = g->roadNames[0];
  const uint32_t cls = next.flags & road_name::kKindMask;
  if ((next.flags & road_name::kActive) == 0 && next.viewStartDistance == 0 && (cls == 1 || cls == 2)) return 1;
  // Exactly 100000 m is still drawn, as 100 km; anything longer leaves the widget without digits.
  if (next.distance > 100000 || next.distance < 0) return 1;
  draw_distance(widget, set, next.distance, Readout::kManeuver);
  // Comes after the drawing, so distances rejected above never reach the journal.
  journal_shown(*g);
  return 1;
}

bool simulated_drive() { return Ask0(S().naviState) == 2; }

// Widgets of a handler: ids, their draw handler.
struct Binding {
  uint32_t id;
  TmqUiDrawFn draw;
};

}  // namespace

// Splits metres into digits: 850 gives 8, 5, 0; 12345 gives 1, 2, 3 with the decimal flag, read as
// 12.3 km; 100500 gives 1, 0, 0 as whole kilometres. A negative value gives no digits.
TmqDistanceDigits tmq_hmi_DistanceDigits(int32_t metres) {
  TmqDistanceDigits out{};
  auto push_number = [&out](int32_t v) {
    int32_t tmp[6], n = 0;
    // The body runs at least once, so 0 still yields one digit. Digits come out lowest first and
    // are copied back in reverse.
    do {
      tmp[n++] = v % 10;
      v /= 10;
    } while (v > 0 && n < 5);
    while (n > 0) out.digits[out.count++] = tmp[--n];
  };
  if (metres < 0) return out;
  if (metres <= 999) {
    push_number(metres);
    return out;
  }
  out.kilometres = true;
  const double km = metres * 0.001;
  const int32_t k = static_cast<int32_t>(km);
  push_number(k);
  if (k < 100) {
    // The tenth is cut off, not rounded: 12.345 km gives 123, whose last digit is 3.
    out.digits[out.count++] = static_cast<int32_t>(km * 10) % 10;
    out.decimal = true;
  }
  return out;
}

int32_t tmq_hmi_DrawDigit(int32_t set, int32_t digit, int32_t x, int32_t y, int32_t surface) {
  // Returns 0 as the advance, so a caller that adds the result to x stays where it was.
  if (digit < 0 || digit > 9) return 0;
  return DrawPicture(digit_picture(set, digit), x, y, surface);
}

// Each draw call returns the width to step by, and the function returns the x behind the last
// digit. 7 hours and 5 minutes come out as 07:05.
int32_t tmq_hmi_DrawClockDigits(int32_t set, int32_t hours, int32_t minutes, int32_t x, int32_t y, int32_t surface) {
  if (hours < 0) hours = 0;
  if (hours < 10) {
    x += tmq_hmi_DrawDigit(set, 0, x, y, surface);
    x += tmq_hmi_DrawDigit(set, hours, x, y, surface);
  } else {
    // Above 99 hours a third digit appears and widens the row; the remaining-time readout avoids
    // this by switching to dashes first.
    if (hours > 99) x += tmq_hmi_DrawDigit(set, hours / 100 % 10, x, y, surface);
    x += tmq_hmi_DrawDigit(set, hours / 10 % 10, x, y, surface);
    x += tmq_hmi_DrawDigit(set, hours % 10, x, y, surface);
  }
  x += DrawPicture(set == kSetClock ? kClockColon : kTimeColon, x, y, surface);
  x += tmq_hmi_DrawDigit(set, minutes / 10 % 10, x, y, surface);
  x += tmq_hmi_DrawDigit(set, minutes % 10, x, y, surface);
  return x;
}

int32_t tmq_hmi_DrawManeuverDistanceLarge(TmqUiHandle w) { return maneuver_distance(w, kSetManeuverLarge); }
int32_t tmq_hmi_DrawManeuverDistanceSmall(TmqUiHandle w) { return maneuver_distance(w, kSetManeuverSmall); }

int32_t tmq_hmi_DrawRemainingDistance(TmqUiHandle w) {
  const TmqGuideState* g = S().guide;
  if (g != nullptr && g->destDistance >= 0) draw_distance(w, kSetRemaining, g->destDistance, Readout::kRemaining);
  return 1;
}

int32_t tmq_hmi_DrawNoticeDistance(TmqUiHandle w) {
  const TmqGuideState* g = S().guide;
  if (g != nullptr && NoticeDistance(*g) >= 0) draw_distance(w, kSetNotice, NoticeDistance(*g), Readout::kNotice);
  return 1;
}

int32_t tmq_hmi_DrawRemainingTime(TmqUiHandle w) {
  const TmqGuideState* g = S().guide;
  if (g == nullptr || g->destTime < 0) return 1;
  // Less than a minute counts as a full one, so 45 seconds show as 00:01 instead of 00:00.
  const int32_t t = g->destTime > 60 ? g->destTime : 60;
  // Leftover seconds are dropped: 3725 seconds give 1 hour and 2 minutes.
  const int32_t hours = t / 3600, minutes = t / 60 % 60;
  const TmqUiRect b = BoundsOf(w);
  const int32_t colonW = PictureSize(kTimeColon).width;
  const int32_t surface = OverlaySurface();
  if (hours < 100) {
    const int32_t dW = PictureSize(digit_picture(kSetTime, 0)).width;
    // The centring assumes exactly four digits and a colon, which holds because hours is below 100
    // here.
    tmq_hmi_DrawClockDigits(kSetTime, hours, minutes, b.x + static_cast<int16_t>(b.width - (4 * dW + colonW)) / 2, b.y,
                            surface);
    return 1;
  }
  // From 100 hours on, the readout shows --:-- centred by the width of the dash picture.
  const int32_t dashW = PictureSize(kTimeDash).width;
  int32_t x = b.x + static_cast<int16_t>(b.width - (4 * dashW + colonW)) / 2;
  for (int i = 0; i < 4; ++i) {
    x += DrawPicture(kTimeDash, x, b.y, surface);
    if (i == 1) x += DrawPicture(kTimeColon, x, b.y, surface);
  }
  return 1;
}

int32_t tmq_hmi_DrawSpeed(TmqUiHandle w) {
  const TmqGuideState* g = S().guide;
  if (g == nullptr) return 1;
  int32_t speed;
  // Notice kind 14 takes the speed from GPS, or 0 without a valid fix; the other kinds use the
  // speed carried by the notice.
  if (g->noticeKind == 14)
    speed = Ask0(S().gpsValid) == 1 ? static_cast<int32_t>(Ask0(S().gpsSpeedField) * 0.0005144444444444444) : 0;
  else
    speed = NoticeSpeed(*g);
  // Driving exactly at the limit still uses the normal digits; only a higher speed switches the
  // set.
  const int32_t set = NoticeLimit(*g) < speed ? kSetOverSpeed : kSetSpeed;
  // Above 999, tmq_hmi_DistanceDigits would change to its kilometre form, which makes no sense for
  // a speed.
  if (speed > 999) return 1;
  const TmqUiRect b = BoundsOf(w);
  const int32_t surface = OverlaySurface();
  // With the inertial flag set or in a simulated drive, a fixed picture centred both ways replaces
  // the digits.
  if (Ask0(S().inertialFlag) != 0 || simulated_drive()) {
    const Size p = PictureSize(kSpeedPlaceholder);
    DrawPicture(kSpeedPlaceholder, b.x + (b.width - p.width) / 2, b.y + (b.height - p.height) / 2, surface);
    return 1;
  }
  const TmqDistanceDigits d = tmq_hmi_DistanceDigits(speed);
  const int32_t dW = PictureSize(digit_picture(set, 0)).width;
  int32_t x = b.x + static_cast<int16_t>(b.width - d.count * dW) / 2;
  for (int32_t i = 0; i < d.count; ++i, x += dW) tmq_hmi_DrawDigit(set, d.digits[i], x, b.y, surface);
  return 1;
}

int32_t tmq_hmi_DrawSatelliteCount(TmqUiHandle w) {
  const TmqUiRect b = BoundsOf(w);
  // The hook gets the widget's bounds first; a return of 0 ends the drawing here, anything else
  // lets it go on.
  if (S().satelliteHook != nullptr && S().satelliteHook(&b) == 0) return 1;
  const int32_t count = Ask0(S().satelliteCount);
  if (Ask0(S().inertialFlag) != 0 || Ask0(S().gpsValid) != 1 || simulated_drive() || count <= 0) return 1;
  const int32_t dW = PictureSize(digit_picture(kSetSatellites, 0)).width;
  const int32_t surface = OverlaySurface();
  if (count < 10) {
    tmq_hmi_DrawDigit(kSetSatellites, count, b.x + (b.width - dW) / 2, b.y, surface);
    return 1;
  }
  // Each digit is centred in its own half: for a widget 40 wide and digits of 12, they start at 4
  // and 24. Counts of 100 or more show their last two digits.
  const int32_t first = b.x + (b.width / 2 - dW) / 2;
  const bool wide = CfgI16(panel_cfg::kScreenWidth) == 1024 && CfgI16(panel_cfg::kScreenHeight) == 600;
  tmq_hmi_DrawDigit(kSetSatellites, count / 10 % 10, first, b.y, surface);
  tmq_hmi_DrawDigit(kSetSatellites, count % 10, first + b.width / 2 + (wide ? 1 : 0), b.y, surface);
  return 1;
}

int32_t tmq_hmi_DrawScaleRuler(TmqUiHandle w) {
  const TmqUiRect b = BoundsOf(w);
  const int32_t surface = OverlaySurface();
  // The widget's own picture goes down first because the ruler is drawn over it.
  DrawPicture(shared_ui::PictureOf(w) * 100, b.x, b.y, surface);
  // Turns the configured ruler value into a pixel length, cut to a whole number: 200 gives 82.
  const int32_t length = static_cast<int16_t>(CfgI16(panel_cfg::kScaleRuler) * 0.41338582677165353);
  const Size cap = PictureSize(kRulerCap), middle = PictureSize(kRulerMiddle);
  // Only whole middle pieces are used: length 82 with caps of 4 and pieces of 10 gives 7 pieces,
  // so the drawn ruler is 78 wide. The width test prevents a division by zero.
  const int32_t count = middle.width > 0 ? (length - 2 * cap.width) / middle.width : 0;
  int32_t x = b.x + (b.width - length) / 2;
  // The height comes from the kScaleFeet widget, not from w, which gives only the horizontal
  // position.
  const int32_t top = BoundsOf(tmq_ui_GetWidgetByResId(kScaleFeet)).y;
  DrawPicture(kRulerCap, x, top, surface);
  x += cap.width;
  for (int32_t i = 0; i < count; ++i, x += middle.width)
    DrawPicture(kRulerMiddle, x, top + cap.height - middle.height, surface);
  // x now stands right behind the last middle piece, so the closing cap joins without a gap.
  DrawPicture(kRulerCap, x, top, surface);
  return 1;
}

void tmq_hmi_DrawSystemTime() {
  if (LayerShown(kLayerStatusOperation) || LayerShown(TMQ_LAYER_FULL_JV)) return;
  TmqUiHandle label = tmq_ui_GetWidgetByResId(kSystemTime);
  if (!shared_ui::IsVisible(label)) return;
  int32_t hours = 0, minutes = 0;
  // GPS time is preferred while the fix is valid, then local time; with neither source the clock
  // shows 00:00.
  if (Ask0(S().gpsValid) == 1 && S().gpsTime != nullptr)
    S().gpsTime(&hours, &minutes);
  else if (S().localTime != nullptr)
    S().localTime(&hours, &minutes);
  // The remainder keeps the sign in C++, so a second step is needed to bring negative values into
  // range: -1 becomes 23 and 25 becomes 1.
  hours = (hours % 24 + 24) % 24;
  minutes = (minutes % 60 + 60) % 60;
  // The hook gets pointers and may change the time that is drawn; a return of 0 skips the drawing.
  // Its values are not wrapped again.
  if (S().clockHook != nullptr && S().clockHook(&hours, &minutes) == 0) return;
  const TmqUiRect b = BoundsOf(label);
  int32_t y = b.y;
  TmqUiHandle road = Named("lblCurRoad1");
  // On 800 x 480 the clock moves up by one road label height for a visible label with that picture
  // and by another for an active junction view, so by two when both hold.
  if (road != nullptr && CfgI16(panel_cfg::kScreenWidth) == 800 && CfgI16(panel_cfg::kScreenHeight) == 480) {
    const int32_t h = BoundsOf(road).height;
    if (shared_ui::IsVisible(road) && shared_ui::PictureOf(road) == kCurRoad1Image) y -= h;
    if (S().guide != nullptr && ViewKind(*S().guide) != 0 && Ask0(S().routeViewFlag) == 1) y -= h;
  }
  // Goes to the main window, unlike the other readouts, which draw on the overlay surface.
  tmq_hmi_DrawClockDigits(kSetClock, hours, minutes, b.x + 20, y, TMQ_WINDOW_MAIN);
}

void tmq_hmi_DrawSystemTimeOnMapPages() {
  for (const char* name : {"A1", "A5", "A6", "B1"})
    if (shared_ui::TopIs(name)) {
      tmq_hmi_DrawSystemTime();
      return;
    }
}

// Returns how many widgets were found and bound; an absent one is skipped, so the result can be
// smaller than the table.
int32_t tmq_hmi_BindGuidanceDrawCallbacks() {
  // Several widgets share a handler, which tells them apart by the handle it is given and takes
  // its position from that widget's bounds.
  static constexpr Binding kBindings[] = {
      {2012053, tmq_hmi_DrawRoadNumberSign},
      {2012054, tmq_hmi_DrawRoadNumberSign},
      {2012055, tmq_hmi_DrawRoadNumberSign},
      {2012056, tmq_hmi_DrawRoadNumberSign},
      {2012057, tmq_hmi_DrawRoadNumberSign},
      {2012115, tmq_hmi_DrawManeuverDistanceLarge},
      {2012116, tmq_hmi_DrawManeuverDistanceLarge},
      {2012117, tmq_hmi_DrawManeuverDistanceSmall},
      {2012118, tmq_hmi_DrawManeuverDistanceSmall},
      {2012119, tmq_hmi_DrawManeuverDistanceSmall},
      {2012120, tmq_hmi_DrawManeuverDistanceSmall},
      {2012121, tmq_hmi_DrawManeuverDistanceSmall},
      {2012095, tmq_hmi_DrawNextRoadLabel},
      {2012122, tmq_hmi_DrawRemainingDistance},
      {2012123, tmq_hmi_DrawRemainingDistance},
      {2012126, tmq_hmi_DrawRemainingDistance},
      {2012124, tmq_hmi_DrawRemainingTime},
      {2012125, tmq_hmi_DrawRemainingTime},
      {2012127, tmq_hmi_DrawRemainingTime},
      {2012297, tmq_hmi_DrawSpeed},
      {2012298, tmq_hmi_DrawNoticeDistance},
      {2012086, tmq_hmi_DrawSatelliteCount},
      {2012087, tmq_hmi_DrawSatelliteCount},
      {2012040, tmq_hmi_DrawScaleRuler},
      {2012041, tmq_hmi_DrawScaleRuler},
      {2012142, tmq_hmi_DrawNextRoadLaneLabel},
      {2012146, tmq_hmi_DrawLaneRow},
      {2012147, tmq_hmi_DrawLaneRow},
  };
  int32_t bound = 0;
  for (const Binding& b : kBindings) {
    TmqUiHandle w = tmq_ui_GetWidgetByResId(b.id);
    if (w == nullptr) continue;
    tmq_ui_Ops(w)->SetDrawHandler(w, b.draw);
    ++bound;
  }
  return bound;
}
