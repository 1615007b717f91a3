// The display name of a place for the current-road labels: the road name with
// the city and district in parentheses, shortened with ".." to fit a width.
#include <algorithm>
#include <string>

#include "hmi/map_panels/panel_access.h"
#include "ui/draw.h"

using namespace map_panels;

namespace {

constexpr int32_t kFitUnits = 64;
// The district part left whole after a name that had to be shortened.
constexpr size_t kDistrictKeep = 5, kDistrictKeepShort = 3;

std::u16string units_of(const char16_t* s) {
  std::u16string out;
  for (int32_t i = 0; s != nullptr && i < kTmqPlaceUnits && s[i] != 0; ++i) out += s[i];
  return out;
}

int32_t width_of(const std::u16string& text, int32_t font) {
  TmqRect16 area{0, 0, 0, 0};
  if (text.empty() || tmq_ui_MeasureText(text.c_str(), font, &area) != 0) return 0;
  return area.right + 1;
}

// The start of the text that fits into width (mode 1), or with ".." where it
// was cut (mode 3).
std::u16string fit(const std::u16string& text, int32_t font, int32_t width, int32_t mode) {
  if (text.empty() || width <= 0) return {};
  char16_t out[kFitUnits + 1] = {};
  const TmqRect16 box{0, 0, static_cast<int16_t>(width - 1), 1000};
  if (tmq_ui_FitText(mode, text.c_str(), font, &box, out, kFitUnits + 1) == nullptr) return {};
  return out;
}

}  // namespace

bool tmq_hmi_SamePlaceName(const char16_t* a, const char16_t* b) {
  for (int i = 0; i < kTmqPlaceUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

void tmq_hmi_FormatPlaceName(char16_t* out, int32_t capacity, const TmqMapPointInfo* info, int32_t font, int32_t width,
                             int32_t mode, int32_t form) {
  if (out == nullptr || capacity <= 0) return;
  out[0] = 0;
  if (info == nullptr) return;
  auto give = [&](const std::u16string& text) {
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
    text.copy(out, n);
    out[n] = 0;
  };
  if (Ask0(S().regionMissing, info->districtCode) != 0) {
    tmq_hmi_FormatRegionNotInstalled(info->province, out, capacity);
    return;
  }
  const int32_t room = width - font / 2;
  const std::u16string sample = form == 0 ? u"(一二三四..)" : u"(一二..)";
  const std::u16string name = units_of(info->road);
  const std::u16string districts = units_of(info->city) + units_of(info->district);
  const std::u16string whole = districts.empty() ? name : name + u"(" + districts + u")";
  const auto fits = [&](const std::u16string& text) { return width_of(text, font) <= room; };
  const std::u16string alone = !name.empty() ? name : u"(" + districts + u")";
  if (mode != 0 && mode != 3 && fits(whole)) return give(whole);
  const std::u16string candidate = mode == 0 ? whole : alone;
  if (fits(candidate)) return give(candidate);
  if (candidate == alone || name.empty()) return give(fit(candidate, font, room, 3));
  // The road and its districts do not fit: a road name that fits stays whole
  // (a driver reads the place by it) and the districts are shortened into
  // the room left, or left out when hardly a unit of them would show.
  const int32_t nameWidth = width_of(name, font);
  if (nameWidth <= room) {
    std::u16string part = fit(u"(" + districts, font, room - nameWidth - width_of(u"..)", font), 1);
    if (part.size() < 2) return give(name);
    part.pop_back();
    return give(name + part + u"..)");
  }
  // Else the road name is shortened too, and a few units of the districts follow.
  std::u16string shortName = fit(name, font, room - width_of(sample, font) - font, 1);
  std::u16string part = u"(" + districts;
  const size_t keep = form == 0 ? kDistrictKeep : kDistrictKeepShort;
  if (part.size() > keep) part.resize(keep);
  give(shortName + u".." + part + u"..)");
}
