// The label that names the vehicle's road at the bottom of the map: its text
// from the map's point information, one of three background widths for it,
// the radio and quick-mark buttons it carries, and its stand-ins on the
// junction views; and the same label on the browse and result pages.
#include <algorithm>
#include <iterator>
#include <string>

#include "hmi/map_panels/panel_access.h"
#include "ui/controls.h"
#include "ui/draw.h"

using namespace map_panels;

namespace {

// Names the road under the vehicle or the browsed point, on whichever label the current view uses.
// An update first settles which labels and buttons are visible and composes the full text, then
// lets that text choose one of three background widths. Only after the label has its new bounds
// are the buttons moved, the text rectangle set and the text fitted to the room left. Offsets
// between label and buttons are therefore measured before the resize.
constexpr const char16_t* kInertialText = u"惯性导航中...";
constexpr const char16_t* kJunctionText = u"岔路口";
// Size of the text buffers in char16_t units, terminating zero included.
constexpr int32_t kTextUnits = 128;
// Background widths (picture ids) and the label images of the same pictures.
constexpr uint32_t kPlainWidths[3] = {4327000, 4328000, 4329000};
// The width and image tables are read with one shared index, so their entries must stay in the
// same order.
constexpr uint32_t kBarWidths[3] = {4100000, 4101000, 4103000};
// Avoided-road results that name the road itself.
constexpr int32_t kAvoidResults[3] = {0, 61, 62};

// Stops at the first zero or after the given units, so a completely filled field needs no
// terminator; null gives an empty string.
std::u16string Text(const char16_t* s, int32_t units = kTmqPlaceUnits) {
  std::u16string out;
  for (int32_t i = 0; s != nullptr && i < units && s[i] != 0; ++i) out += s[i];
  return out;
}

// The province is not looked at: a point that has nothing but a province still counts as empty.
bool all_empty(const TmqMapPointInfo& p) { return p.road[0] == 0 && p.city[0] == 0 && p.district[0] == 0; }

// "%s(%s%s)" with road, city and district; mode 3 "(%s%s)" without a road.
std::u16string place_text(const TmqMapPointInfo& p, int32_t mode) {
  const std::u16string road = Text(p.road), place = Text(p.city) + Text(p.district);
  if (mode == 3) return !road.empty() ? road : u"(" + place + u")";
  if (mode == 0) return road + u"(" + place + u")";
  // Modes other than 0 and 3 leave out the brackets when there is neither city nor district.
  return place.empty() ? road : road + u"(" + place + u")";
}

std::u16string region_text(const TmqMapPointInfo& p) {
  char16_t text[kTextUnits];
  tmq_hmi_FormatRegionNotInstalled(p.province, text, kTextUnits);
  return text;
}

// The label text fitted to a width by the place-name formatter.
std::u16string fitted(const TmqMapPointInfo& p, const std::u16string& fallback, int32_t font, int32_t width,
                      int32_t mode, int32_t form) {
  // Zeroed so that a formatter that writes nothing yields an empty string.
  char16_t out[kTextUnits] = {};
  if (S().formatPlaceName != nullptr) {
    S().formatPlaceName(out, kTextUnits, &p, font, width, mode, form);
    return out;
  }
  // The fitting is by width alone: the box is as tall as any line.
  const TmqRect16 box{0, 0, static_cast<int16_t>(width > 0 ? width - 1 : 0), 1000};
  // One unit is held back for the terminating zero. If the fitting gives nothing, the text is
  // returned at full length.
  if (tmq_ui_FitText(3, fallback.c_str(), font, &box, out, kTextUnits - 1) == nullptr) return fallback;
  return out;
}

TmqTextElementOps* text_ops(TmqUiHandle w) {
  // The cast holds only for text elements; for other widgets the null result makes the inset 0 and
  // the rectangle call a no-op.
  return tmq_ui_IsTextElement(w) ? reinterpret_cast<TmqTextElementOps*>(w) : nullptr;
}

int32_t bottom_inset(TmqUiHandle w) {
  TmqUiArea insets{};
  if (TmqTextElementOps* t = text_ops(w)) t->GetTextInsets(w, &insets);
  return insets.bottom;
}

void set_text_rect(TmqUiHandle w, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const TmqUiArea rect{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                       static_cast<int16_t>(bottom)};
  if (TmqTextElementOps* t = text_ops(w)) t->SetTextRect(w, &rect);
}

// Chooses one of three backgrounds for the text and a reserved width, gives
// the label that image and width about its centre; the width chosen.
int32_t size_label(TmqUiHandle label, const std::u16string& text, const uint32_t (&widths)[3],
                   const uint32_t (&images)[3], int32_t reserved) {
  int32_t w[3];
  for (int i = 0; i < 3; ++i) w[i] = PictureSize(widths[i]).width;
  const int32_t tw = TextWidthLess1(text.c_str(), FontOf(label)) + (text.empty() ? 0 : 1);
  // With widths 200, 300 and 400 and 60 reserved, a text of 150 fails 150 < 140 but passes 150 <
  // 240 and gets the second. A text of 260 gets the third, or still the second in the medium
  // style. Nothing checks the text against the widest one; the later fitting has to shorten it.
  const int choice = tw < w[0] - reserved ? 0 : (tw < w[1] - reserved || MediumUiStyle()) ? 1 : 2;
  TmqUiRect b = BoundsOf(label);
  // Without its backing pictures the label keeps the width its layout gave it.
  if (w[choice] <= 0) return b.width;
  shared_ui::SetPicture(label, images[choice]);
  // Keeps the centre: x 100 and width 200 become x 50 at width 300, both centred on 200.
  b.x = static_cast<int16_t>(b.x + b.width / 2 - w[choice] / 2);
  b.width = static_cast<int16_t>(w[choice]);
  label->SetBounds(label, &b);
  return w[choice];
}

void move_x(TmqUiHandle w, int32_t x) {
  if (w == nullptr) return;
  TmqUiRect b = BoundsOf(w);
  b.x = static_cast<int16_t>(x);
  w->SetBounds(w, &b);
}

// The flags leave the buttons of a feature that is switched off untouched.
void hide_all(bool radio, bool quickMark) {
  shared_ui::ShowNamed("lblCurRoad", false);
  shared_ui::ShowNamed("lblCurRoad1", false);
  if (radio) {
    shared_ui::ShowNamed("btnRadio", false);
    shared_ui::ShowNamed("btnRadio1", false);
  }
  if (quickMark) {
    shared_ui::ShowNamed("btnQuickMark", false);
    shared_ui::ShowNamed("btnQuickMark1", false);
  }
}

}  // namespace

void tmq_hmi_ShortProvinceName(const char16_t* province, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  const std::u16string name = Text(province);
  // Just these two names keep three characters, and only on an exact match. Others are cut to two,
  // so 广西壮族自治区 becomes 广西.
  const bool whole = name == u"内蒙古" || name == u"黑龙江";
  const std::u16string shortName = whole ? name : name.substr(0, 2);
  // Cuts to the capacity less one, so the terminator below always fits.
  const size_t n = std::min<size_t>(shortName.size(), static_cast<size_t>(capacity - 1));
  shortName.copy(out, n);
  out[n] = 0;
}

void tmq_hmi_FormatRegionNotInstalled(const char16_t* province, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return;
  char16_t shortName[kTmqPlaceUnits];
  tmq_hmi_ShortProvinceName(province, shortName, kTmqPlaceUnits);
  // 广东省 gives 未安装该区域（广东）地图; a null province leaves the brackets empty.
  const std::u16string text = u"未安装该区域（" + std::u16string(shortName) + u"）地图";
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
  text.copy(out, n);
  out[n] = 0;
}

void tmq_hmi_UpdateNaviPanel(TmqUiHandle, int32_t normal, const TmqMapPointInfo* info) {
  TmqUiHandle labelA = Named("lblCurRoad"), labelB = Named("lblCurRoad1");
  if (labelA == nullptr || labelB == nullptr || info == nullptr) return;
  const bool radio = Ask0(S().radioFeature) != 0, quickMark = Cfg(panel_cfg::kQuickMark) != 0;
  // With nothing to name, the junction view labels have to go too, or they would keep the last
  // road.
  if (all_empty(*info)) {
    hide_all(radio, quickMark);
    for (const char* name : {"lblCurRoad2", "lblCurRoad3", "lblCurRoad4", "lblCurRoad5", "lblCurRoad6"})
      shared_ui::ShowNamed(name, false);
    return;
  }
  const TmqGuideState* g = S().guide;
  const bool view = g != nullptr && tmq_hmi_JunctionViewActive(*g);
  const bool barImages = normal == 1 && radio && quickMark;
  const uint32_t(&widths)[3] = barImages && !view ? kBarWidths : kPlainWidths;
  const int32_t variant = Ask0(S().barVariant);
  const struct {
    TmqUiHandle label;
    const char* radio;
    const char* quickMark;
    bool visible;
  } sets[2] = {{labelA, "btnRadio", "btnQuickMark", !view && variant != 1},
               {labelB, "btnRadio1", "btnQuickMark1", !view && variant != 0}};
  // Variant 0 shows the first label with its buttons and variant 1 the second; an active junction
  // view hides both sets.
  for (const auto& set : sets) {
    shared_ui::Show(set.label, set.visible);
    if (quickMark) shared_ui::ShowNamed(set.quickMark, set.visible);
    if (radio) {
      shared_ui::ShowNamed(set.radio, set.visible);
      // The radio button can be pressed only where the district has stations.
      if (set.visible) shared_ui::Enable(Named(set.radio), Ask0(S().fmHasStations, info->districtCode) != 0);
    }
  }
  const bool missing = Ask0(S().regionMissing, info->districtCode) != 0;
  // The inertial notice wins over the missing-region notice, and that over the place.
  const std::u16string text = normal == 0 ? kInertialText : missing ? region_text(*info) : place_text(*info, 0);
  auto shown_text = [&](TmqUiHandle label, int32_t width, int32_t form) {
    // The inertial notice is shown as it is, since the formatter would build a place name from the
    // point instead.
    return normal == 0 ? text : fitted(*info, text, FontOf(label), width, 0, form);
  };
  const int32_t inset = bottom_inset(labelA);
  constexpr uint32_t kPlainImages[3] = {43270, 43280, 43290}, kBarImages[3] = {41000, 41010, 41030};

  if (LayerShown(TMQ_LAYER_FULL_JV)) {
    TmqUiHandle label = Named("lblCurRoad4");
    if (label == nullptr) return;
    shared_ui::Show(label, true);
    // This label carries no buttons, so nothing is reserved and the text gets the full width.
    const int32_t W = size_label(label, text, widths, kPlainImages, 0);
    const TmqUiRect b = BoundsOf(label);
    set_text_rect(label, b.x, b.y, b.x + W, b.y + b.height - inset);
    shared_ui::SetText(label, shown_text(label, W, 0).c_str());
    return;
  }
  const bool lanes = g != nullptr && tmq_hmi_LaneVariant(*g);
  const struct {
    uint32_t layer;
    const char* label;
  } views[2] = {{lanes ? TMQ_LAYER_HALF_JV_LANE : TMQ_LAYER_HALF_JV, lanes ? "lblCurRoad6" : "lblCurRoad2"},
                {lanes ? TMQ_LAYER_HALF_JV_MAP_LANE : TMQ_LAYER_HALF_JV_MAP, lanes ? "lblCurRoad5" : "lblCurRoad3"}};
  // The first shown layer wins and ends the update. These labels keep their layout width, so the
  // text is fitted to the present bounds.
  for (const auto& v : views) {
    if (!LayerShown(v.layer)) continue;
    TmqUiHandle label = Named(v.label);
    if (label == nullptr) return;
    shared_ui::Show(label, true);
    shared_ui::SetText(label, shown_text(label, BoundsOf(label).width, 1).c_str());
    return;
  }

  // Reads the visibility the loop above has just set.
  const bool useA = shared_ui::IsVisible(labelA);
  const auto& set = sets[useA ? 0 : 1];
  TmqUiHandle label = set.label;
  TmqUiHandle radioButton = radio ? Named(set.radio) : nullptr;
  TmqUiHandle quickButton = quickMark ? Named(set.quickMark) : nullptr;
  const TmqUiRect lb = BoundsOf(label);
  // Distances in the present layout, taken before size_label moves the label. For a label at x
  // 100, width 300, a radio button at 110 and a quick-mark button at 350, both 40 wide: g0 = 10, r
  // = 40, d = 400 - 390 = 10, q = 40, so 100 is reserved.
  int32_t d = 0, q = 0, g0 = 0, r = 0;
  if (quickButton != nullptr) {
    const TmqUiRect qb = BoundsOf(quickButton);
    d = (lb.x + lb.width) - (qb.x + qb.width);
    q = qb.width;
    g0 = FontOf(label) / 8;
  }
  if (radioButton != nullptr) {
    const TmqUiRect rb = BoundsOf(radioButton);
    g0 = rb.x - lb.x;
    r = rb.width;
  }
  const int32_t W = size_label(label, text, widths, barImages ? kBarImages : kPlainImages, g0 + r + d + q);
  const TmqUiRect sized = BoundsOf(label);
  if (radioButton != nullptr) {
    move_x(radioButton, sized.x + g0);
    // The button is hidden during inertial navigation, but its room stays reserved in the label's
    // width.
    if (normal == 0) shared_ui::Show(radioButton, false);
  }
  if (quickButton != nullptr) {
    // Restores the right margin: if the label above grows to 400 it starts at 50, and the button
    // goes to 50 + 400 - 10 - 40 = 400.
    move_x(quickButton, sized.x + W - d - q);
    if (normal == 0) shared_ui::Show(quickButton, false);
  }
  // The button's position is read back after its move; in the example the text starts at 60 + 40 +
  // 10 = 110.
  const int32_t left = (radioButton != nullptr ? BoundsOf(radioButton).x + r : sized.x) + g0;
  const int32_t room = W - r - q - g0 - d;
  set_text_rect(label, left, sized.y, left + room, sized.y + sized.height - 1 - inset);
  shared_ui::SetText(label, shown_text(label, room, 0).c_str());
}

void tmq_hmi_UpdateBrowsePanel(TmqUiHandle, int32_t ownLabels, int32_t mode, const TmqMapPointInfo* info) {
  TmqUiHandle labelA = Named(ownLabels != 0 ? "lblCurRoad10" : "lblCurRoad");
  TmqUiHandle labelB = Named(ownLabels != 0 ? "lblCurRoad11" : "lblCurRoad1");
  if (labelA == nullptr || labelB == nullptr || info == nullptr) return;
  if (ownLabels != 0) {
    shared_ui::ShowNamed("btnRadio", false);
    shared_ui::ShowNamed("btnRadio1", false);
  }
  TmqUiHandle quickA = Named("btnQuickMark"), quickB = Named("btnQuickMark1");
  const bool hidden = Ask0(S().toolbarsHidden) != 0;
  const int32_t variant = Ask0(S().barVariant);
  shared_ui::Show(labelA, !hidden && variant != 1);
  shared_ui::Show(quickA, !hidden && variant != 1);
  shared_ui::Show(labelB, !hidden && variant != 0);
  shared_ui::Show(quickB, !hidden && variant != 0);
  // Must follow the calls that show the buttons, as it takes them away again; the label then
  // reserves no room for one.
  if (Ask0(S().searchKind) == 19) {
    shared_ui::Show(quickA, false);
    shared_ui::Show(quickB, false);
  }
  if (hidden) return;

  std::u16string text;
  if (mode == 2) {
    char16_t name[kTmqPlaceUnits + 1] = {};
    // Without the service the result is -1, which is not among the accepted results, so the
    // point's own road is used.
    const int32_t result = S().avoidedRoadName != nullptr ? S().avoidedRoadName(name, kTmqPlaceUnits + 1) : -1;
    const bool own = std::find(std::begin(kAvoidResults), std::end(kAvoidResults), result) != std::end(kAvoidResults);
    text = own ? Text(name) : Text(info->road);
    if (text.empty()) text = kJunctionText;
  } else {
    // Mode 2 skips this test because it has the junction word to fall back on.
    if (all_empty(*info)) {
      for (TmqUiHandle w : {labelA, labelB, quickA, quickB}) shared_ui::Show(w, false);
      return;
    }
    text = place_text(*info, mode);
  }
  // Replaces the text in every mode, the avoided road's name included.
  if (Ask0(S().regionMissing, info->districtCode) != 0) text = region_text(*info);

  const bool useA = shared_ui::IsVisible(labelA);
  TmqUiHandle label = useA ? labelA : labelB;
  TmqUiHandle quick = useA ? quickA : quickB;
  const int32_t font = FontOf(label);
  int32_t k = 0;
  const bool withButton = shared_ui::IsVisible(quick);
  if (withButton) {
    const TmqUiRect lb = BoundsOf(label), qb = BoundsOf(quick);
    // Spans from the button's left edge to the label's right edge, so it covers the button and its
    // margin: label 100 to 400 and button at 350 give 50.
    k = (lb.x + lb.width) - qb.x;
  }
  constexpr uint32_t kImages[3] = {43270, 43280, 43290};
  const int32_t W = size_label(label, text, kPlainWidths, kImages, withButton ? k + font / 2 : 0);
  const TmqUiRect sized = BoundsOf(label);
  // Keeps that distance from the new right edge: a label at 50 with width 400 puts the button at
  // 50 + 400 - 50 = 400.
  if (withButton) move_x(quick, sized.x + W - k);
  const int32_t left = sized.x + (withButton ? font / 8 : 0);
  set_text_rect(label, left, sized.y, left + W - k, sized.y + sized.height - 1 - bottom_inset(labelA));
  // The avoided road's name is set unfitted, because the formatter works from the point's
  // information and would not use that name.
  if (mode == 2)
    shared_ui::SetText(label, text.c_str());
  else
    shared_ui::SetText(label, fitted(*info, text, font, W - k - font / 8, mode, 0).c_str());
}
