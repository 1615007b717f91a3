// The highway facility panel: up to three facilities ahead (nearest at the
// bottom row) with icon, name and distance, the button of a facility with
// exits, and the exit panel of the selected row.
#include <cstdio>
#include <cstring>

#include "hmi/map_panels/panel_access.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace map_panels;

namespace {

// The widget ids of one facility row, then its two button pictures: buttonImage while the row is
// not selected, selectedImage while it is.
struct Row {
  uint32_t background, icon, name, distance, button, crossing;
  uint32_t buttonImage, selectedImage;
};
// Rows 1 (nearest, object 0) to 3.
constexpr Row kRows[3] = {
    {2012070, 2012071, 2012101, 2012102, 2012079, 2012080, 12000, 12010},
    {2012072, 2012073, 2012103, 2012104, 2012078, 2012081, 11980, 11990},
    {2012074, 2012075, 2012105, 2012106, 2012077, 2012082, 11960, 11970},
};
constexpr uint32_t kExitBackground = 2012059;
// The four widgets of one exit; show_column switches them together so that no text stays without
// its background.
struct Column {
  uint32_t background, icon, name, distance;
};
constexpr Column kFar{2012060, 2012063, 2012107, 2012110}, kMiddle{2012061, 2012064, 2012108, 2012111},
    kNear{2012062, 2012065, 2012109, 2012112};
// Exit panel backgrounds by selected row and exit count (1, 2, 3).
constexpr uint32_t kExitPanels[3][3] = {{12100, 12070, 12040}, {12090, 12060, 12030}, {12080, 12050, 12020}};
constexpr uint32_t kButtonPicture = 4242000;

TmqUiHandle W(uint32_t id) { return tmq_ui_GetWidgetByResId(id); }
void ShowId(uint32_t id, bool visible) { shared_ui::Show(W(id), visible); }

void show_column(const Column& c, bool visible) {
  for (uint32_t id : {c.background, c.icon, c.name, c.distance}) ShowId(id, visible);
}

// selected is 0 for a closed panel or a row number from 1 to 3. It indexes kExitPanels as selected
// - 1, so the caller must keep larger values out.
void fill_exit_panel(int32_t selected) {
  if (selected == 0) {
    ShowId(kExitBackground, false);
    for (const Column* c : {&kFar, &kMiddle, &kNear}) show_column(*c, false);
    return;
  }
  TmqRoadNameEntry exits[3] = {};
  int32_t count = S().fetchExits != nullptr ? S().fetchExits(exits, 3) : 0;
  // Bounds the service's answer to the array: 5 becomes 3 and -1 becomes 0.
  if (count < 0 || count > 3) count = count < 0 ? 0 : 3;
  const Column* shown[3] = {};
  int32_t columns;
  // A single exit sits in the column that goes with the selected row: row 1 near, row 2 middle,
  // row 3 far. Two exits take middle and near, except for row 3, which takes far and middle.
  if (count == 1) {
    shown[0] = selected == 1 ? &kNear : selected == 2 ? &kMiddle : &kFar;
    columns = 1;
  } else if (count == 2) {
    shown[0] = selected == 3 ? &kFar : &kMiddle;
    shown[1] = selected == 3 ? &kMiddle : &kNear;
    columns = 2;
  } else {
    shown[0] = &kFar, shown[1] = &kMiddle, shown[2] = &kNear;
    columns = 3;
  }
  // Hiding all columns first clears those left from an earlier fill with more exits.
  for (const Column* c : {&kFar, &kMiddle, &kNear}) show_column(*c, false);
  for (int32_t i = 0; i < columns; ++i) {
    show_column(*shown[i], true);
    tmq_hmi_SetFacilityName(shown[i]->name, exits[i]);
    tmq_hmi_SetFacilityDistance(shown[i]->distance, exits[i]);
  }
  TmqUiHandle background = W(kExitBackground);
  shared_ui::SetPicture(background, kExitPanels[selected - 1][columns - 1]);
  shared_ui::Show(background, true);
}

}  // namespace

uint32_t tmq_hmi_FacilityIcon(int32_t kind, int32_t column) {
  // Row 1 (column 2) 11910.., row 2 (column 1) 11870.., row 3 (column 0) 11830..
  if (kind < 1 || kind > 4 || column < 0 || column > 2) return 0;
  // Kind 3 in column 2 gives 11830 + 80 + 20 = 11930.
  return 11830 + 40 * static_cast<uint32_t>(column) + 10 * static_cast<uint32_t>(kind - 1);
}

// Below 2 km the tenths are cut, not rounded: 1950 gives "1.9km". From 2 km on the hundreds digit
// decides: 2499 gives "2km" and 2500 gives "3km".
void tmq_hmi_FormatFacilityDistance(int32_t d, char16_t* out) {
  char text[16];
  if (d < 1000)
    std::snprintf(text, sizeof text, "%dm", d);
  else if (d < 2000)
    std::snprintf(text, sizeof text, "%d.%dkm", d / 1000, d % 1000 / 100);
  else
    std::snprintf(text, sizeof text, "%dkm", d / 1000 + (d % 1000 / 100 > 4 ? 1 : 0));
  size_t i = 0;
  for (; text[i] != 0; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

void tmq_hmi_SetFacilityName(uint32_t widgetId, const TmqRoadNameEntry& e) {
  // Room for two full names, the separator and the end mark, which the zero fill supplies.
  char16_t text[2 * kRoadNameUnits + 2] = {};
  size_t n = 0;
  for (int i = 0; i < kRoadNameUnits && e.name[i] != 0; ++i) text[n++] = e.name[i];
  if (e.name2[0] != 0) {
    text[n++] = u';';
    for (int i = 0; i < kRoadNameUnits && e.name2[i] != 0; ++i) text[n++] = e.name2[i];
  }
  shared_ui::SetText(W(widgetId), text);
}

void tmq_hmi_SetFacilityDistance(uint32_t widgetId, const TmqRoadNameEntry& e) {
  char16_t text[16];
  tmq_hmi_FormatFacilityDistance(e.distance, text);
  shared_ui::SetText(W(widgetId), text);
}

void tmq_hmi_FitFacilityName(TmqUiHandle page, uint32_t nameId, uint32_t backgroundId, int32_t withButton) {
  auto find = [page](uint32_t id) {
    return id > TMQ_UI_WIDGET_ID_BASE && id <= TMQ_UI_WIDGET_ID_LAST ? W(id) : tmq_ui_FindWidgetById(page, id);
  };
  TmqUiHandle name = find(nameId), background = find(backgroundId);
  if (name == nullptr || background == nullptr) return;
  const TmqUiRect bb = BoundsOf(background);
  TmqUiRect nb = BoundsOf(name);
  // The name may run to the background's right edge less an eighth of the font size. With
  // background x 10 and width 200, name x 50 and font 16, that leaves 10 + 200 - 50 - 2 = 158.
  int32_t width = bb.x + bb.width - nb.x - FontOf(name) / 8;
  if (withButton != 0) width -= PictureSize(kButtonPicture).width;
  nb.width = static_cast<int16_t>(width > 0 ? width : 0);
  name->SetBounds(name, &nb);
}

void tmq_hmi_FillHighwayPanel(TmqUiHandle page, const TmqGuideState& g) {
  const int32_t count = ObjectCount(g);
  // All crossing marks go off first and the loop below stops at the first entry of kind 2 or 3, so
  // a single mark shows at most.
  for (const Row& r : kRows) ShowId(r.crossing, false);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = FacilityKind(g.roadNames[i]);
    if (kind == 2 || kind == 3) {
      ShowId(kRows[i].crossing, true);
      break;
    }
  }
  // A reference into the map screen's state: the selected row number, 0 for none, lasts between
  // calls, so clearing it below also holds for later fills.
  uint8_t& selected = tmq_ui_MapScreenState()->highwayPanelSize;
  const bool facilities = (g.infoWord & guide_word::kAheadNamesReady) != 0;
  bool buttonShown = false;
  for (int32_t r = 0; r < 3; ++r) {
    const Row& row = kRows[r];
    const bool shown = count > r;
    for (uint32_t id : {row.background, row.icon, row.name, row.distance}) ShowId(id, shown);
    bool button = false;
    if (shown) {
      const TmqRoadNameEntry& e = g.roadNames[r];
      shared_ui::SetPicture(W(row.icon), tmq_hmi_FacilityIcon(FacilityKind(e), 2 - r));
      tmq_hmi_SetFacilityName(row.name, e);
      tmq_hmi_SetFacilityDistance(row.distance, e);
      button = FacilityKind(e) == 1 && facilities && !buttonShown;
    }
    ShowId(row.button, button);
    if (button) {
      buttonShown = true;
      shared_ui::SetButtonImages(W(row.button), selected == r + 1 ? row.selectedImage : row.buttonImage);
    } else if (selected == r + 1) {
      // The selected row has no button now. If row 2 was selected and its facility moves down to
      // row 1, row 1 takes the button and row 2 clears the selection here, which closes the exit
      // panel.
      selected = 0;
    }
    tmq_hmi_FitFacilityName(page, row.name, row.background, button ? 1 : 0);
  }
  fill_exit_panel(selected <= 3 ? selected : 0);
}
