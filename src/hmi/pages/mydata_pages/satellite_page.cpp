// The satellite information page M3: a signal bar per satellite with its
// number, a sky plot by azimuth and elevation, the satellites used in the
// fix, the fix time, the speed and the place code of the map position, for
// GPS, BeiDou or both.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hmi/events/position_event.h"
#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "hmi/settings/settings_fields.h"
#include "ui/controls.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace my_page;

namespace {

// The satellite block: a 20-byte head and 32 entries of 8 bytes.
namespace sat_block {
constexpr int64_t kGpsInView = 4, kGpsUsed = 8, kBdInView = 10, kBdUsed = 14;
// Entry n begins at byte 20 + 8n, so entry 0 lies at 20 and entry 16, the first BeiDou one, at 148
// with its azimuth at 152.
constexpr int64_t kEntries = 20, kEntrySize = 8, kEntryCount = 32;
constexpr int64_t kNumber = 0, kUsed = 1, kElevation = 2, kAzimuth = 4, kSnr = 6;
// Entries 0 to 15 belong to GPS and 16 to 31 to BeiDou. An entry does not carry its system, so its
// index alone tells which one it is.
constexpr int32_t kBeidouFirst = 16, kPerSystem = 16;
}  // namespace sat_block

struct Satellite {
  int32_t number, used, elevation, azimuth, snr;
};
// An entry outside the block gives an all-zero satellite, which the callers take for an empty
// place: number 0 leaves its label blank and strength 0 leaves its bar unfilled.
Satellite satellite(const TmqMyDataGps& gps, int32_t entry) {
  const ByteSpan block(gps.satellites, sizeof gps.satellites);
  const int64_t at = sat_block::kEntries + sat_block::kEntrySize * entry;
  if (entry < 0 || entry >= sat_block::kEntryCount) return Satellite{};
  return Satellite{block.u8(at + sat_block::kNumber), block.u8(at + sat_block::kUsed),
                   block.i16(at + sat_block::kElevation), block.i16(at + sat_block::kAzimuth),
                   block.i16(at + sat_block::kSnr)};
}
// Satellites in view of one system, at most its 16 entries.
int32_t in_view(const TmqMyDataGps& gps, int64_t field) {
  // The limit keeps a system's loop inside its own half of the block: a GPS count of 20 would
  // otherwise run on into BeiDou entries 16 to 19.
  const int32_t n = ByteSpan(gps.satellites, sizeof gps.satellites).i16(field);
  return n < 0 ? 0 : n > sat_block::kPerSystem ? sat_block::kPerSystem : n;
}
// The count is not limited as in in_view, since it is only printed and never used as a loop bound.
int32_t used(const TmqMyDataGps& gps, int64_t field) { return ByteSpan(gps.satellites, sizeof gps.satellites).i16(field); }

// When the input cannot be read the record is cleared again, so no half-filled data remains and
// valid is 0. The page then shows dashes for the time and a speed of 0.
TmqMyDataGps read_gps() {
  TmqMyDataGps g{};
  if (Ask(Svc().gps, -1, &g) != 0) g = TmqMyDataGps{};
  return g;
}

constexpr uint32_t kColourGps = 15, kColourWeak = 16, kColourBeidou = 17, kColourNumber = 18;
constexpr uint32_t kMarkGps = 57900, kMarkWeak = 57910, kMarkBeidou = 57920, kMarkSilent = 57930;
// A bar's user value holds both its system and its entry: bar k gets k + 10 for GPS or k + 26 for
// BeiDou, and the drawing takes 11 off. GPS bar 1 is 11 and gives entry 0; BeiDou bar 1 is 27 and
// gives entry 16. The three values must change together.
constexpr int32_t kBarGpsBase = 10, kBarBeidouBase = 26, kBarEntryOffset = 11;
constexpr int32_t kDefaultTextHeight = 24;
// Counted in refreshes of the page's texts, not in seconds.
constexpr int32_t kFrozenRefreshes = 3600;

uint8_t config_mode() {
  const uint8_t* c = Config();
  return c != nullptr ? c[mydata_field::kSatelliteSystem] : 0;
}
bool manual() { return config_mode() == 2; }
// The displayed system: 0 GPS, 1 BeiDou, 2 both. In manual mode it comes from the user's stored
// setting, otherwise from the page state; a value out of range falls back to GPS.
int32_t display_mode() {
  const uint8_t* set = Settings();
  const int32_t m = manual() ? (set != nullptr ? set[mydata_field::kSatelliteDisplay] : 0) : My().satelliteMode;
  return m >= 0 && m <= 2 ? m : 0;
}

// Shows the layers of display mode m and ties the bars to their entries. It has to run again
// whenever the mode changes, because tmq_hmi_M3_DrawBar knows its satellite only by the user value
// given here.
void apply_mode(int32_t m) {
  const uint8_t c = config_mode();
  shared_ui::ShowLayerNamed("GPS_SNR", m != 2);
  shared_ui::ShowLayerNamed("GPS_BD_SNR", m == 2);
  shared_ui::ShowLayerNamed("CPSMessage", m != 2 && c != 2);
  shared_ui::ShowLayerNamed("GpsBDMessage", m == 2 && c == 1);
  shared_ui::ShowLayerNamed("GpsBDMessageManual", m == 2 && c == 2);
  shared_ui::ShowLayerNamed("MessageManual", m != 2 && c == 2);
  char name[24];
  for (int k = 1; k <= 12; ++k) {
    // With one system shown, the same twelve imgSignal bars serve GPS or BeiDou, and only the base
    // added below differs. In mode 1 bar 3 gets 29, which is entry 18.
    std::snprintf(name, sizeof name, m == 2 ? "imgGPS_SNR%d" : "imgSignal%d", k);
    if (TmqUiHandle bar = Named(name)) {
      bar->SetUserValue(bar, static_cast<uint32_t>(k + (m == 1 ? kBarBeidouBase : kBarGpsBase)));
      tmq_ui_Ops(bar)->SetDrawHandler(bar, tmq_hmi_M3_DrawBar);
    }
    if (m != 2) continue;
    std::snprintf(name, sizeof name, "imgBD_SNR%d", k);
    if (TmqUiHandle bar = Named(name)) {
      bar->SetUserValue(bar, static_cast<uint32_t>(k + kBarBeidouBase));
      tmq_ui_Ops(bar)->SetDrawHandler(bar, tmq_hmi_M3_DrawBar);
    }
  }
}

void set_text(const char* name, const char* format, int32_t value) {
  char16_t text[48];
  Format(text, 48, format, value);
  SetTextNamed(name, text);
}

// The count label: the whole text, the count alone marked in the label's own colour.
void set_count_text(const char* name, const char* format, int32_t value) {
  set_text(name, format, value);
  TmqUiHandle label = Named(name);
  // The cast to the label operations below holds only for a label control. Another kind of widget
  // keeps the plain text set above.
  if (label == nullptr || label->GetType(label) != TMQ_CTL_LABEL) return;
  char16_t whole[48], count[12];
  Format(whole, 48, format, value);
  Format(count, 12, "%d", value);
  auto* ops = reinterpret_cast<TmqLabelOps*>(label);
  ops->SetHighlightEx(label, count, ops->text.colours[2].get(label), whole, 0);
}

// Runs before each draw of the page. Each layer has its own labels, so nearly every value picks
// its label name from the mode and from whether the choice is manual.
void fill_texts() {
  const int32_t m = display_mode();
  const bool man = manual();
  const TmqMyDataGps gps = read_gps();
  if (man) {
    if (m == 2) SetTextNamed("lblModelSwitch", u"北斗+GPS");
    else SetTextNamed("lblModelSwitch1", m == 1 ? u"北斗卫星" : u"GPS卫星");
  }
  const int32_t gpsUsed = used(gps, sat_block::kGpsUsed), bdUsed = used(gps, sat_block::kBdUsed);
  if (m == 2) {
    set_text(man ? "lblSatelliteStar3" : "lblSatelliteStar2", "%d", gpsUsed);
    set_text(man ? "lblBDStar2" : "lblBDStar1", "%d", bdUsed);
  } else {
    const char* label = man ? "lblSatelliteStar4" : "lblSatelliteStar1";
    if (config_mode() == 0) set_count_text(label, "卫星颗数:%d", gpsUsed);
    else if (m == 1) set_count_text(label, "北斗卫星颗数:%d", bdUsed);
    else set_count_text(label, "GPS卫星颗数:%d", gpsUsed);
  }
  // The fix time; frozen at its first non-zero value while the configuration asks.
  const char* timeLabel = m == 2 ? (man ? "LablblTime3" : "LablblTime2") : (man ? "lblTime4" : "lblTime1");
  char16_t text[48];
  Format(text, 48, "%s:%s", "--", "--");
  const uint8_t* c = Config();
  TmqMyDataState& s = My();
  // The time words run year, month, weekday, day, hour, minute, second, so the clock starts at
  // index 4.
  const int16_t h = static_cast<int16_t>(gps.time[4]), mi = static_cast<int16_t>(gps.time[5]),
                se = static_cast<int16_t>(gps.time[6]);
  if (gps.valid == 1 && (c == nullptr || c[mydata_field::kFrozenTime] == 0)) {
    Format(text, 48, "%02d:%02d:%02d", h, mi, se);
  } else if (gps.valid == 1) {
    TmqHmiEventState& clock = tmq_hmi_EventState();
    // A time of 00:00:00 counts as not yet known and is not captured; the dashes stay until a real
    // time comes.
    if (s.frozenCaptured == 0 && (h != 0 || mi != 0 || se != 0)) {
      s.frozenCaptured = 1;
      clock.satHour = h;
      clock.satMinute = mi;
      clock.satSecond = se;
      s.frozenRefreshes = 0;
    }
    if (s.frozenCaptured != 0) {
      Format(text, 48, "%02d:%02d:%02d", clock.satHour, clock.satMinute, clock.satSecond);
      // The 3601st refresh still shows the held time but releases it, so the next one captures the
      // time current by then.
      if (++s.frozenRefreshes > kFrozenRefreshes) s.frozenCaptured = 0;
    }
  }
  SetTextNamed(timeLabel, text);
  const char* speedLabel = m == 2 ? (man ? "lblSpeed3" : "lblSpeed2") : (man ? "lblSpeed4" : "lblSpeed1");
  if (gps.valid == 1) {
    tmq_hmi_FormatSpeed(gps.speed, text, 48);
  } else {
    Format(text, 48, "%d公里/小时", 0);
  }
  SetTextNamed(speedLabel, text);
  int32_t at[2] = {};
  Ask(Svc().centre, -1, 2, at);
  char code[10] = {};
  Call(Svc().zcode, at[0], at[1], code);
  // The cleared buffer and this end mark keep the code to nine characters at most, and empty when
  // no service fills it.
  code[9] = 0;
  char16_t wide[16];
  Widen(code, wide, 16);
  SetTextNamed(m == 2 ? (man ? "lblZCode3" : "lblZCode2") : (man ? "lblZCode4" : "lblZCode1"), wide);
  char name[24];
  auto number = [&](const char* label, int32_t entry) {
    const Satellite sat = satellite(gps, entry);
    if (sat.number == 0) {
      SetTextNamed(label, u"");
    } else {
      set_text(label, "%d", sat.number);
    }
  };
  for (int k = 1; k <= 12; ++k) {
    if (m == 2) {
      std::snprintf(name, sizeof name, "lblSNR%d", k);
      number(name, k - 1);
      std::snprintf(name, sizeof name, "lblGPS%d", k);
      // BeiDou label 1 takes entry 16 and label 12 entry 27, the same entries as the bars of the
      // same numbers.
      number(name, k + 15);
    } else {
      std::snprintf(name, sizeof name, "lbldigital%d", k);
      number(name, m == 0 ? k - 1 : k + 15);
    }
  }
}

// Stores the choice in both places display_mode can read, so it holds in manual mode and
// otherwise. The layers are switched before the redraw, which then fills the labels of the new
// layer.
void change_mode(int32_t m) {
  if (uint8_t* set = Settings()) set[mydata_field::kSatelliteDisplay] = static_cast<uint8_t>(m);
  My().satelliteMode = static_cast<uint8_t>(m);
  apply_mode(m);
  Call(Svc().addPending, 1u);
  Call(Services().redrawTop);
}

int32_t m3_command(TmqUiHandle w) {
  if (w == nullptr) return -1;
  const int32_t id = IdOf(w), m = display_mode();
  switch (id) {
    case 1:
      Back();
      break;
    case 2: {
      // The number of route points is taken before a saved route is restored, so the test below
      // judges the route as it stood when the button was pressed.
      const int32_t points = Ask(Svc().routePoints, 0);
      if (Ask(Svc().routeBackup, 0) == 1) Call(Svc().restoreRoute);
      const uint8_t* set = Settings();
      if (set != nullptr && set[0] == 1 && points <= 0) Call(Svc().applyRoutePlan);
      Home(3);
      break;
    }
    case 3:
    case 5:
      // Steps back through the modes and wraps: 0, 2, 1, 0. The other pair of buttons steps
      // forward: 0, 1, 2, 0.
      change_mode(m == 0 ? 2 : m - 1);
      break;
    case 4:
    case 6:
      change_mode(m == 2 ? 0 : m + 1);
      break;
    default:
      break;
  }
  return 0;
}

void m3_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},   {2, "btnExit", kHandler},
                                       {3, "btnPageUp", kHandler},   {4, "btnPageDown", kHandler},
                                       {5, "btnPageUp1", kHandler},  {6, "btnPageDown1", kHandler}};
  TmqMyDataState& s = My();
  s.textHeight = kDefaultTextHeight;
  if (TmqUiHandle digits = Named("lbldigital1")) {
    uint8_t style[4] = {};
    reinterpret_cast<TmqTextElementOps*>(digits)->GetTextStyle(digits, style);
    // The bars' strength figures are drawn by hand, so they borrow the text height of the number
    // labels; the default stays if the layout lacks the label.
    s.textHeight = style[2];
  }
  const uint8_t* c = Config();
  // Each opening of the page drops the held time, so the freeze starts from the next valid fix.
  if (c != nullptr && c[mydata_field::kFrozenTime] != 0) s.frozenCaptured = 0;
  SetTextNamed("lblT_GpsInfo", config_mode() == 0 ? u"GPS信息" : u"卫星信息");
  Bind(page, m3_command, kWidgets);
  const int32_t m = display_mode();
  // Noted together with the apply_mode call below, so that the first draw does not apply the same
  // mode again.
  s.satelliteApplied = s.satelliteMode;
  apply_mode(m);
  if (TmqUiHandle sky = Named("imgSatellite")) tmq_ui_Ops(sky)->SetDrawHandler(sky, tmq_hmi_M3_DrawSky);
  Focus(page, "btnReturn");
}

int32_t m3_before_draw(TmqUiHandle) {
  TmqMyDataState& s = My();
  // Only configuration 1 follows satelliteMode here. The comparison spares the layers and bars
  // from being set up anew at each draw.
  if (config_mode() == 1 && s.satelliteMode != s.satelliteApplied) {
    apply_mode(s.satelliteMode);
    s.satelliteApplied = s.satelliteMode;
  }
  fill_texts();
  return 0;
}

}  // namespace

void tmq_hmi_FormatSpeed(int32_t speed, char16_t* out, int32_t capacity) {
  const double kmh = speed * 1.852 / 3600;
  // Cuts to tenths without rounding: a speed of 36000 gives 18.52, then 185, shown as 18.5. The
  // tiny addition keeps a product that falls just under a whole tenth from losing it.
  const int32_t tenths = static_cast<int32_t>(kmh * 10 + 1e-9);
  Format(out, capacity, "%d.%d公里/小时", tenths / 10, tenths % 10);
}

void tmq_hmi_SkyPoint(int32_t cx, int32_t cy, int32_t r, int32_t azimuth, int32_t elevation, int32_t* x,
                      int32_t* y) {
  constexpr double kDegree = 3.14159265358979323846 / 180;
  // Azimuth runs clockwise from north, the angle counter-clockwise from east: 90 becomes 0, and
  // 180 becomes -90, then 270.
  int32_t angle = 90 - azimuth;
  if (angle < 0) angle += 360;
  // A satellite at the zenith falls on the centre and one on the horizon at half of r. With centre
  // (100, 100), r 80, azimuth 90 and elevation 0 the point is (140, 100). The y term is subtracted
  // because screen rows grow downwards.
  const double radius = r * std::cos(elevation * kDegree) * 0.5;
  *x = cx + static_cast<int32_t>(radius * std::cos(angle * kDegree));
  *y = cy - static_cast<int32_t>(radius * std::sin(angle * kDegree));
}

int32_t tmq_hmi_M3_DrawBar(TmqUiHandle bar) {
  if (bar == nullptr) return 1;
  const TmqMyDataGps gps = read_gps();
  const int32_t id = IdOf(bar);
  const Satellite sat = satellite(gps, id - kBarEntryOffset);
  TmqUiRect r{};
  bar->GetBounds(bar, &r);
  Call(Svc().drawImage, static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), shared_ui::PictureOf(bar));
  if (sat.snr <= 0) return 1;
  // The fill grows from the bottom and is full from strength 50 up. At strength 25 and height 80
  // the offset is 40, so the lower half is filled.
  const int32_t offset = sat.snr <= 50 ? static_cast<int32_t>((50 - sat.snr) * r.height * 0.02) : 0;
  // GPS bars carry 11 to 22 and BeiDou bars 27 to 38, so comparing with 26 separates them. Without
  // a valid fix every bar takes the weak colour.
  const uint32_t colour = gps.valid == 1 && sat.used != 0 ? (id > kBarBeidouBase ? kColourBeidou : kColourGps)
                                                          : kColourWeak;
  Call(Svc().fillRect, static_cast<int32_t>(r.x), r.y + offset, r.x + r.width - 1, r.y + r.height - 1,
       Ask(Svc().savedColour, colour, static_cast<int32_t>(colour)));
  char16_t text[8];
  Format(text, 8, "%02d", sat.snr);
  // Drawn after the fill so that the figure lies over it, centred in the whole bar and not in the
  // filled part.
  Call(Svc().drawNumber, static_cast<const char16_t*>(text), static_cast<const TmqUiRect*>(&r),
       Ask(Svc().savedColour, kColourNumber, static_cast<int32_t>(kColourNumber)), My().textHeight);
  return 1;
}

int32_t tmq_hmi_M3_DrawSky(TmqUiHandle image) {
  if (image == nullptr) return 1;
  const TmqMyDataGps gps = read_gps();
  TmqUiRect r{};
  image->GetBounds(image, &r);
  // The sky's own picture, then the satellites' marks over it.
  if (const uint32_t sky = shared_ui::PictureOf(image); sky != 0)
    Call(Svc().drawImage, static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), sky);
  const int32_t cx = r.x + r.width / 2, cy = r.y + r.height / 2;
  // Half the diagonal, which tmq_hmi_SkyPoint halves once more. A 200 by 200 picture gives 141, so
  // the horizon lies about 70 pixels from the centre.
  const int32_t radius = static_cast<int32_t>(std::sqrt(static_cast<double>(r.width * r.width + r.height * r.height))) / 2;
  const int32_t m = display_mode();
  auto draw = [&](int32_t entry) {
    const Satellite sat = satellite(gps, entry);
    int32_t x = 0, y = 0;
    tmq_hmi_SkyPoint(cx, cy, radius, sat.azimuth, sat.elevation, &x, &y);
    uint32_t mark = kMarkWeak;
    // Strength 0 is tested first, so a silent satellite gets the silent mark even if it is flagged
    // as used.
    if (sat.snr == 0) mark = kMarkSilent;
    else if (gps.valid == 1 && sat.used != 0) mark = entry >= sat_block::kBeidouFirst ? kMarkBeidou : kMarkGps;
      Call(Svc().drawImage, x, y, mark);
  };
  // Mode 0 draws the GPS loop, mode 1 the BeiDou loop and mode 2 both, BeiDou last and so on top
  // where marks overlap.
  if (m != 1)
    for (int32_t e = 0; e < in_view(gps, sat_block::kGpsInView); ++e) draw(e);
  if (m != 0)
    for (int32_t e = 0; e < in_view(gps, sat_block::kBdInView); ++e) draw(sat_block::kBeidouFirst + e);
  return 1;
}

void tmq_hmi_JoinSatellitePage() {
  // The bars' colours are those of the saved widgets the map page's layout lends.
  if (Svc().savedColour == nullptr)
    Svc().savedColour = [](int32_t entry) { return tmq_ui_SavedWidgetColour(entry, 0xFFFFFFu); };
  JoinPage(kMyEntryM3, NamedPage<"M3.lay">(m3_init, Activate, NoInput, m3_before_draw, PlayAfterDraw, NoStep),
           m3_command);
}
