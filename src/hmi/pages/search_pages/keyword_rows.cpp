// The result rows of the keyword search page: the name with the keyword
// marked, the address or place, the distance and the compass direction; a
// second row look for results that are thematic points, and an extra row
// that offers more results through the share dialog. Choosing a row shows
// the result on the map or hands it to the page that asked for a point.
#include <iterator>

#include "hmi/input/input_box.h"
#include "hmi/input/keyword_history.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/texts/regional_texts.h"
#include "poi/search_types.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace search_kit;

namespace {

constexpr uint32_t kNormalRowImages = 50250, kThematicRowImages = 55060;
constexpr int32_t kAddressUnits = 64;
constexpr int32_t kHighlightRow = 5;
constexpr int16_t kLargeWidth = 1024, kLargeHeight = 600, kLargeScreenDrop = 3;

bool extra_row_configured() { return ConfigByte(kCfgQuickMark) != 0; }

void show_child(TmqUiHandle row, const char* name, bool on) { shared_ui::Show(Child(row, name), on); }
void set_child_text(TmqUiHandle row, const char* name, const char16_t* text) { SetText(Child(row, name), text); }

// The row's four state images from a base picture.
void set_row_images(TmqUiHandle row, uint32_t base) { shared_ui::SetButtonImages(row, base); }

int16_t config_u16(int offset) { return static_cast<int16_t>(shared_ui::ConfigU16(offset)); }

// The marker image placed after the drawn name, inside the label.
void place_marker(TmqUiHandle label, TmqUiHandle marker, const char16_t* name) {
  TmqUiRect b{};
  if (label->GetBounds(label, &b) != 0) return;
  const int32_t drawn = tmq_hmi_TextWidth(name, b.height, 0, Length(name));
  b.x = static_cast<int16_t>(b.x + (drawn < b.width ? drawn : b.width));
  if (config_u16(kCfgScreenWidth) == kLargeWidth && config_u16(kCfgScreenHeight) == kLargeHeight)
    b.y = static_cast<int16_t>(b.y + kLargeScreenDrop);
  marker->SetBounds(marker, &b);
}

// The place text of a normal row: the address, else the district name and
// the nearest name.
void place_text(int32_t index, const TmqPoiResultDetail& place, int32_t district, char16_t* out, int32_t units) {
  char16_t address[kAddressUnits + 1] = {};
  if (Ask(svc().resultAddress, -1, index, static_cast<char16_t*>(address), kAddressUnits) == 1) {
    Copy(out, units, address);
  } else {
    tmq_hmi_JoinAreaAndRoad(out, units, place.district_name, static_cast<int32_t>(std::size(place.district_name)),
                            place.second_name, static_cast<int32_t>(std::size(place.second_name)));
  }
  tmq_hmi_ConvertHkMoText(out, district);
}

}  // namespace

int32_t tmq_hmi_S1_GetRowCount() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(kSearchKindKeyword));
  if (n <= 0) return 0;
  return extra_row_configured() ? n + 1 : n;
}

int32_t tmq_hmi_S1_DrawResultRow(int32_t i, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  if (TmqUiHandle more = Child(row, "btnMoreResult")) {
    tmq_ui_Item(more)->userValue = static_cast<uint32_t>(i);
    tmq_ui_Ops(more)->SetClickHandler(more, tmq_hmi_S1_OnMoreResults);
    const bool extra = extra_row_configured() && tmq_hmi_S1_GetRowCount() == i + 1;
    shared_ui::Show(more, extra);
    for (const char* name : {"lblPOI", "lblAreaRoad", "lblDistance", "lblTopArrow", "lblAreaRoad1", "lblDistance1",
                             "lblTopArrow1", "btnDetails"})
      show_child(row, name, !extra);
    show_child(row, "imgPOI", false);
    show_child(row, "imgLine", false);
    if (extra) return 0;
  }
  TmqPoiResult r{};
  TmqPoiResultDetail place{};
  if (Ask(svc().result, -1, i, &r, &place) != 0) r = TmqPoiResult{}, place = TmqPoiResultDetail{};
  const int32_t district = Ask(svc().searchDistrict, 0);
  char16_t name[kSearchNameUnits + 1] = {};
  Copy(name, kSearchNameUnits + 1, r.name);
  tmq_hmi_ConvertHkMoText(name, district);
  char16_t keyword[hmi_input::kTextUnits] = {};
  Copy(keyword, hmi_input::kTextUnits, in().searchedText);
  tmq_hmi_ConvertHkMoText(keyword, district);

  TmqUiHandle label = Child(row, "lblPOI");
  SetText(label, name);
  if (label != nullptr && tmq_ui_TypeOf(label) == TMQ_CTL_LABEL)
    reinterpret_cast<TmqLabelOps*>(label)->SetHighlight(
        label, keyword, tmq_ui_SavedWidgetColour(kHighlightRow, tmq_ui_GetSavedTextColour(kHighlightRow, 0)));
  TmqUiHandle marker = Child(row, "imgPOI");
  const bool marked = tmq_poi_HasMembers(r) && ho().pick == nullptr;
  shared_ui::Show(marker, marked);
  if (marked && label != nullptr && marker != nullptr) place_marker(label, marker, name);

  char16_t distance[24] = {};
  tmq_hmi_FormatSearchDistance(r.score, distance, 24);
  const char16_t* direction = tmq_hmi_SearchDirectionText(place.direction & 0xFF);
  char16_t area[kAddressUnits + 1] = {};
  place_text(i, place, district, area, kAddressUnits + 1);

  int32_t thematicId = 0;
  char16_t thematicText[kAddressUnits + 1] = {};
  const bool thematic =
      ho().keywordListFlag == 1 && ConfigByte(kCfgThematicRows) == 1 &&
      Ask(svc().thematicPoint, 0, i, &thematicId, static_cast<char16_t*>(thematicText), kAddressUnits) == 1;
  if (!thematic) {
    for (const char* n : {"lblAreaRoad1", "lblDistance1", "lblTopArrow1", "imgLine", "btnDetails"})
      show_child(row, n, false);
    set_row_images(row, kNormalRowImages);
    set_child_text(row, "lblAreaRoad", area);
    set_child_text(row, "lblDistance", distance);
    set_child_text(row, "lblTopArrow", direction);
    show_child(row, "lblDistance", true);
    show_child(row, "lblTopArrow", true);
    return 0;
  }
  for (const char* n : {"lblAreaRoad", "lblDistance", "lblTopArrow"}) show_child(row, n, false);
  if (TmqUiHandle details = Child(row, "btnDetails")) {
    tmq_ui_Item(details)->userValue = static_cast<uint32_t>(thematicId);
    shared_ui::Show(details, true);
    tmq_ui_Ops(details)->SetClickHandler(details, tmq_hmi_S1_OnDetails);
  }
  show_child(row, "imgLine", true);
  set_row_images(row, kThematicRowImages);
  set_child_text(row, "lblAreaRoad1", thematicText[0] != 0 ? thematicText : area);
  set_child_text(row, "lblDistance1", distance);
  set_child_text(row, "lblTopArrow1", direction);
  show_child(row, "lblDistance1", true);
  show_child(row, "lblTopArrow1", true);
  return 0;
}

int32_t tmq_hmi_S1_OnResultItem(TmqUiHandle, TmqUiHandle, int32_t i) {
  // Past the results only the extra row is left: its button acts, not the row.
  if (i < 0 || i >= Ask(svc().resultCount, 0, static_cast<int32_t>(kSearchKindKeyword))) return 0;
  tmq_hmi_RecordKeyword();
  Choose(i);
  if (Pick()) return 0;
  TmqPoiResult r{};
  TmqPoiResultDetail place{};
  Ask(svc().result, -1, i, &r, &place);
  Open(tmq_poi_HasMembers(r) ? "B01" : "B3");
  // Opened inside the list's touch: the map and the new page are drawn anew
  // once the touch is over.
  tmq_hmi_PostWindowRedraw();
  return 0;
}

int32_t tmq_hmi_S1_OnMoreResults(TmqUiHandle) {
  ho().shareWord = 0;
  Open("D03");
  return 0;
}

int32_t tmq_hmi_S1_OnDetails(TmqUiHandle button) {
  ho().thematicOffset = IdOf(button);
  Open("P3");
  return 0;
}
