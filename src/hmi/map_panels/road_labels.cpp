// The next-road labels of the guidance panel with their road-number signs
// and background widths, and the lane rows of the next junction.
#include <algorithm>
#include <cstring>

#include "hmi/map_panels/panel_access.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/pages.h"

using namespace map_panels;

namespace {

constexpr uint32_t kLaneEdge = 4625000, kLaneSeparator = 4626000, kLane = 4637000;
constexpr uint32_t kNextRoadBackgrounds[3] = {4052000, 4054000, 4055000};
constexpr uint32_t kLaneRoadBackgrounds[3] = {4621000, 4622000, 4623000};
constexpr uint32_t kStreetSigns = 2012052, kLaneSpan = 2012145, kNextRoadText = 2012144;
constexpr uint8_t kRecommended = 0x80, kSide = 0x40;
constexpr uint32_t kUnlistedLane = 46370;

// Lane pictures of arrow codes 0..32: plain, recommended; codes with bit 6
// (odd codes only): plain, recommended. 0 where the code has no picture.
struct LanePictures {
  uint32_t plain, recommended, side, sideRecommended;
};
constexpr LanePictures kLanePictures[33] = {
    {46870, 0, 0, 0},     {46430, 46420, 46450, 46440}, {46390, 46380, 0, 0}, {46570, 46560, 46630, 46620},
    {0, 46360, 0, 0},     {46510, 46500, 46530, 46520}, {46470, 46460, 0, 0}, {46670, 46660, 46730, 46720},
    {46410, 46400, 0, 0}, {46610, 46600, 46590, 46580}, {46550, 46540, 0, 0}, {46750, 46740, 46770, 46760},
    {46490, 46480, 0, 0}, {46710, 46700, 46690, 46680}, {46650, 46640, 0, 0}, {46790, 46780, 46810, 46800},
    {46830, 46820, 0, 0}, {47070, 47060, 47090, 47080}, {47030, 47020, 0, 0}, {47210, 47200, 47270, 47260},
    {47010, 47000, 0, 0}, {47150, 47140, 47170, 47160}, {47110, 47100, 0, 0}, {47310, 47300, 47370, 47360},
    {47050, 47040, 0, 0}, {47250, 47240, 47230, 47220}, {47190, 47180, 0, 0}, {47390, 47380, 47410, 47400},
    {47130, 47120, 0, 0}, {47350, 47340, 47330, 47320}, {47290, 47280, 0, 0}, {47430, 47420, 47450, 47440},
    {46890, 46880, 0, 0},
};

// The road-number sign's width with its gap, 0 without a number.
int32_t sign_width(const TmqRoadNameEntry& next) {
  if (next.roadNumber[0] == 0 || S().roadSignWidth == nullptr) return 0;
  const int32_t s = S().roadSignWidth(next.roadNumber);
  return s > 0 ? s + 5 : 0;
}

// The next road's name; text 15 of the string resource when it has none
// (written into the guide state's copy).
const char16_t* next_road_name(TmqGuideState& g) {
  TmqRoadNameEntry& next = g.roadNames[0];
  if (next.name[0] == 0 && S().loadString != nullptr) {
    const char16_t* fallback = S().loadString(15);
    for (int i = 0; fallback != nullptr && i + 1 < kRoadNameUnits && fallback[i] != 0; ++i) {
      next.name[i] = fallback[i];
      next.name[i + 1] = 0;
    }
  }
  next.name[kRoadNameUnits - 1] = 0;
  return next.name;
}

// The next-road label drawn over the smallest of three backgrounds that
// holds sign and text: the plain version on "lblNextRoad1", the lane version
// on "imgBGLaneInformation" (with its lane row).
int32_t draw_next_road(TmqUiHandle drawn, bool lanes) {
  TmqGuideState* g = S().guide;
  if (g == nullptr) return 1;
  const char16_t* name = next_road_name(*g);
  TmqUiHandle label = lanes ? tmq_ui_GetWidgetByResId(kNextRoadText) : drawn;
  if (label == nullptr || !tmq_ui_IsTextElement(label)) return 1;
  auto* text = reinterpret_cast<TmqTextElementOps*>(label);
  TmqUiArea insets{};
  text->GetTextInsets(label, &insets);
  const int32_t font = FontOf(label);
  const uint32_t colour = text->colours[0].get(label);
  TmqUiRect rect = BoundsOf(label);
  const int32_t s = sign_width(g->roadNames[0]);
  const int32_t tw = TextWidthLess1(name, font);
  const int32_t need = insets.right + tw + insets.left + s;
  const uint32_t* backgrounds = lanes ? kLaneRoadBackgrounds : kNextRoadBackgrounds;
  uint32_t background = backgrounds[2];
  for (int i = 0; i < 3; ++i)
    if (PictureSize(backgrounds[i]).width >= need) {
      background = backgrounds[i];
      break;
    }
  const Size bg = PictureSize(background);
  // Without the background pictures the label keeps its own size (its
  // bounds are reset to the background's width on every draw).
  int32_t W = bg.width > 0 ? bg.width : rect.width, backgroundHeight = bg.width > 0 ? bg.height : rect.height;
  // Styles 3 and 4 lay the label out in a rectangle of their own.
  if (TmqUiHandle layout = MediumUiStyle() ? Named("lblNextRoadl1") : nullptr) {
    rect = BoundsOf(layout);
    W = rect.width;
    if (!lanes) backgroundHeight = rect.height;
  }
  TmqUiRect sized = rect;
  sized.width = static_cast<int16_t>(W);
  label->SetBounds(label, &sized);
  const TmqUiRect origin = BoundsOf(drawn);
  const int32_t surface = OverlaySurface();
  DrawPicture(background, origin.x, origin.y, surface);

  const int32_t avail = W - insets.left - insets.right - s;
  int32_t x = rect.x + insets.left;
  if (insets.left + tw + insets.right + s < W) x += (W - insets.left - tw - insets.right - s) / 2;
  if (s > 0 && S().drawRoadSign != nullptr) {
    const int32_t signY = lanes ? rect.y : BoundsOf(tmq_ui_GetWidgetByResId(kStreetSigns)).y;
    S().drawRoadSign(g->roadNames[0].roadNumber, x, signY, surface);
  }
  const int32_t tx = x + s;
  const int32_t h = lanes ? rect.height : backgroundHeight;
  TmqRect16 box{static_cast<int16_t>(tx), static_cast<int16_t>(rect.y + insets.top), static_cast<int16_t>(tx + avail),
                static_cast<int16_t>(rect.y + insets.top + h - insets.bottom)};
  char16_t fitted[65] = {};
  if (tmq_ui_FitText(3, name, font, &box, fitted, 64) != nullptr)
    tmq_ui_DrawTextWide(surface, fitted, &box, colour, 0, font, 2);
  if (lanes) {
    const TmqUiRect span = BoundsOf(tmq_ui_GetWidgetByResId(kLaneSpan));
    tmq_hmi_DrawLanes(*g, origin.x + ((W - span.width - 7) >> 1) - 2, span.y, span.width, 2);
  }
  return 1;
}

}  // namespace

uint32_t tmq_hmi_LanePictureOf(uint8_t code) {
  const uint8_t arrow = code & 0x3F;
  if (arrow > 32) return kUnlistedLane;
  const LanePictures& p = kLanePictures[arrow];
  const bool recommended = (code & kRecommended) != 0, side = (code & kSide) != 0;
  const uint32_t picture = side ? (recommended ? p.sideRecommended : p.side) : (recommended ? p.recommended : p.plain);
  return picture != 0 ? picture : kUnlistedLane;
}

void tmq_hmi_ReduceLanes(TmqGuideState& g) {
  // The count field reaches 31 but the state holds 16 lane codes: a larger
  // count reads as the codes there are.
  constexpr int32_t kCodes = static_cast<int32_t>(sizeof g.lanes);
  const int32_t c = std::min<int32_t>(static_cast<int32_t>(tmq_hc_rp_LaneCount(g)), kCodes);
  if (c <= 6) {
    tmq_hc_rp_SetField(g.infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask, static_cast<uint32_t>(c));
    return;
  }
  int32_t recommended = -1;
  for (int32_t i = 0; i < c; ++i)
    if ((g.lanes[i] & kRecommended) != 0) {
      recommended = i;
      break;
    }
  if (recommended < 0 || recommended < c / 2) {
    g.lanes[5] = 0;
  } else {
    std::memmove(g.lanes, g.lanes + (c - 6), 6);
    g.lanes[0] = 0;
  }
  tmq_hc_rp_SetField(g.infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask, 6);
}

void tmq_hmi_DrawLanes(TmqGuideState& g, int32_t x, int32_t y, int32_t width, int32_t mode) {
  if (tmq_hc_rp_LaneCount(g) == 0) return;
  tmq_hmi_ReduceLanes(g);
  const int32_t c = static_cast<int32_t>(tmq_hc_rp_LaneCount(g));
  const int32_t edgeW = PictureSize(kLaneEdge).width, sepW = PictureSize(kLaneSeparator).width,
                laneW = PictureSize(kLane).width;
  const bool compact = c == 6 && mode == 1;
  const int32_t surface = OverlaySurface();
  if (compact) {
    x += (width - 5 * sepW - 6 * laneW) / 2;
  } else {
    x += (width - 2 * edgeW - (c - 1) * sepW - c * laneW) / 2;
    DrawPicture(kLaneEdge, x, y, surface);
    x += edgeW;
  }
  for (int32_t i = 0; i < c; ++i) {
    DrawPicture(tmq_hmi_LanePictureOf(g.lanes[i]) * 100, x, y, surface);
    x += laneW;
    if (i + 1 < c) {
      DrawPicture(kLaneSeparator, x, y, surface);
      x += sepW;
    }
  }
  if (!compact) DrawPicture(kLaneEdge, x, y, surface);
}

int32_t tmq_hmi_DrawRoadNumberSign(TmqUiHandle w) {
  const TmqGuideState* g = S().guide;
  if (g == nullptr || g->roadNames[0].roadNumber[0] == 0 || S().drawRoadSign == nullptr) return 1;
  const TmqUiRect b = BoundsOf(w);
  S().drawRoadSign(g->roadNames[0].roadNumber, b.x, b.y, OverlaySurface());
  return 1;
}

int32_t tmq_hmi_DrawNextRoadLabel(TmqUiHandle w) { return draw_next_road(w, false); }
int32_t tmq_hmi_DrawNextRoadLaneLabel(TmqUiHandle w) { return draw_next_road(w, true); }

int32_t tmq_hmi_DrawLaneRow(TmqUiHandle w) {
  TmqGuideState* g = S().guide;
  if (g == nullptr) return 1;
  const TmqUiRect b = BoundsOf(w);
  const uint32_t id = w->GetUserValue(w);
  tmq_hmi_DrawLanes(*g, b.x, b.y, b.width, id == 2012147 ? 1 : 0);
  return 1;
}
