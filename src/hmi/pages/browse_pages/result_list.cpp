// The paged result list beside the map: item view access, row texts,
// the map fitted to the list page and its numbered markers.
#include "hmi/pages/browse_pages/result_list.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/texts/regional_texts.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace browse {

namespace {
// One picture for each place on a list page of the default size, so a change to
// kDefaultItemsPerPage calls for a look at this table too.
constexpr uint32_t kMarkers[] = {43110, 43120, 43130, 43140, 43150};
// Indexed by direction code - 1, like kDirections below, so both tables must keep the same order:
// code 6 gives picture 13060 and the word for northeast.
constexpr uint32_t kArrows[] = {13000, 13030, 13010, 13020, 13070, 13060, 13040, 13050};
constexpr const char16_t* kDirections[] = {u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南"};
constexpr int32_t kDefaultItemsPerPage = 5;
constexpr int32_t kViewKind3dHeadingUp = 2;
constexpr int32_t kMarker3dMarginPx = 15;
constexpr uint32_t kFocusTextColour = 0xFFFFFFu;

// Guards the casts to TmqListBoxOps below: the id is looked up on whatever page is on top, and a
// widget of another type must not be called through the list's operations.
bool is_list(TmqUiHandle w) {
  return w != nullptr && (tmq_ui_Item(w)->typeBits & TMQ_UI_TYPE_ID_MASK) == TMQ_CTL_LIST_BOX;
}
TmqItemViewOps* view_ops(TmqUiHandle v) { return reinterpret_cast<TmqItemViewOps*>(v); }
}  // namespace

TmqUiHandle result_list() { return tmq_ui_ResolveWidget(kResultList, nullptr); }
TmqUiHandle result_item_view() {
  TmqUiHandle l = result_list();
  return is_list(l) ? reinterpret_cast<TmqListBoxOps*>(l)->GetItemView(l) : nullptr;
}
int32_t first_index() {
  TmqUiHandle v = result_item_view();
  const int32_t first = v != nullptr ? view_ops(v)->GetFirstIndex(v) : 0;
  return first < 0 ? 0 : first;
}
int32_t items_per_page() {
  TmqUiHandle v = result_item_view();
  const int32_t n = v != nullptr ? view_ops(v)->GetPageSize(v) : 0;
  return n > 0 ? n : kDefaultItemsPerPage;
}
// Without a list the answer is -1, the same value set_current_item is given to mean no current
// row.
int32_t current_item() {
  TmqUiHandle l = result_list();
  return is_list(l) ? reinterpret_cast<TmqListBoxOps*>(l)->GetCurrentIndex(l) : -1;
}
void set_current_item(int32_t index) {
  TmqUiHandle l = result_list();
  if (is_list(l)) reinterpret_cast<TmqListBoxOps*>(l)->SetCurrentIndex(l, index);
}
// With a page starting at 10 and 5 items per page, index 12 gives place 2. For index 8 the
// remainder is -2, which C++ leaves negative, so a page length is added and the place is 3.
int32_t place_of(int32_t index) {
  const int32_t perPage = items_per_page();
  const int32_t place = (index - first_index()) % perPage;
  return place < 0 ? place + perPage : place;
}
void scroll_list_to(int32_t first) {
  if (TmqUiHandle v = result_item_view()) tmq_ui_ItemViewScrollTo(v, first < 0 ? 0 : first);
}

// Tenths are cut, not rounded: 1999 gives "1.9km" and 999 gives "999m". The text is plain ASCII,
// so widening it unit by unit is enough. Text that is too long is cut to fit, but `units` must be
// at least 1 because the terminator is written in any case.
void distance_text(int32_t metres, char16_t* out, int32_t units) {
  char text[24];
  if (metres < 1000)
    std::snprintf(text, sizeof text, "%dm", static_cast<int>(metres));
  else
    std::snprintf(text, sizeof text, "%d.%dkm", static_cast<int>(metres / 1000), static_cast<int>(metres % 1000 / 100));
  int32_t i = 0;
  for (; text[i] != 0 && i + 1 < units; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}
const char16_t* direction_text(int32_t code) { return code >= 1 && code <= 8 ? kDirections[code - 1] : u""; }
uint32_t direction_arrow(int32_t code) { return code >= 1 && code <= 8 ? kArrows[code - 1] : 0; }
// A place beyond the five pictures, possible when a list page holds more rows, falls back to the
// first marker rather than reading past the table.
uint32_t marker_picture(int32_t place) {
  return place >= 0 && place < static_cast<int32_t>(std::size(kMarkers)) ? kMarkers[place] : kMarkers[0];
}

// A list row is a state button whose first child is its copy of the row
// layer; the row's labels and pictures are that layer's widgets. A row layer
// given itself is searched as it is.
TmqUiHandle row_child(TmqUiHandle row, const char* name) {
  if (row == nullptr) return nullptr;
  // A state button without a child yields null here, and the row functions below then do nothing.
  TmqUiHandle content = row;
  if (tmq_ui_TypeOf(row) == TMQ_CTL_STATE_BUTTON)
    content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
  return content != nullptr ? tmq_ui_FindChildByName(content, name) : nullptr;
}

void row_label(TmqUiHandle row, const char* name, const char16_t* text, int32_t colourRow, int32_t column,
               bool current) {
  TmqUiHandle w = row_child(row, name);
  if (w == nullptr) return;
  shared_ui::SetText(w, text);
  // The colour is set on each call, not just for the current row, so a row that loses the focus
  // gets its saved colour back.
  const uint32_t colour = current ? kFocusTextColour : tmq_ui_GetSavedTextColour(colourRow, column);
  tmq_ui_SetTextColour(w, 0, nullptr, colour);
}
void row_picture(TmqUiHandle row, const char* name, uint32_t id) {
  if (TmqUiHandle w = row_child(row, name)) shared_ui::SetPicture(w, id);
}
void row_show(TmqUiHandle row, const char* name, bool on) {
  if (TmqUiHandle w = row_child(row, name)) shared_ui::Show(w, on);
}

// The name is converted in place, which is why the row is taken by non-const reference: the
// caller's copy holds the converted name afterwards.
void draw_row_texts(TmqUiHandle row, ResultRow& r, int32_t colourRow, bool current) {
  const int32_t district = static_cast<int32_t>(r.result.district);
  tmq_hmi_ConvertHkMoText(r.result.name, district);
  row_label(row, kRowLabels[0], r.result.name, colourRow, 0, current);
  char16_t areaRoad[2 * kNameUnits + 1] = {};
  tmq_hmi_JoinAreaAndRoad(areaRoad, 2 * kNameUnits + 1, r.area, kNameUnits, r.road, kNameUnits);
  tmq_hmi_ConvertHkMoText(areaRoad, district);
  row_label(row, kRowLabels[1], areaRoad, colourRow, 1, current);
  // Sixteen units hold any int32 distance: the longest text, "-2147483648m", takes 12 and a
  // terminator.
  char16_t distance[16];
  distance_text(r.distance, distance, 16);
  row_label(row, kRowLabels[2], distance, colourRow, 2, current);
}

void fit_map_to_results(const int32_t* searchCentre, int32_t count, ResultReader read) {
  TmqBrowseServices& s = services();
  if (s.setViewKind != nullptr) s.setViewKind(0);
  if (s.setCentre != nullptr) s.setCentre(kBrowseCentreByMode, searchCentre);
  // Without results the map is centred, but its scale is left alone and no redraw is asked for
  // here.
  if (count <= 0) return;
  const int32_t first = first_index(), perPage = items_per_page();
  // The box starts as the single point of the search centre, so the centre counts in the fit even
  // when all results lie to one side of it.
  Box box = box_of(searchCentre, searchCentre);
  // The last list page may be short: with first 10, 5 per page and count 12, only results 10 and
  // 11 are read. An unreadable result ends the loop, and the box keeps what it has gathered so
  // far.
  for (int32_t i = first; i < first + perPage && i < count; ++i) {
    ResultRow r;
    if (!read(i, r)) break;
    const int32_t p[2] = {r.result.x, r.result.y};
    extend(box, p);
  }
  centre_box(box, searchCentre);
  add_margins(box);
  TmqUiHandle panel = tmq_ui_ResolveWidget(kResultPanel, nullptr);
  // The scale is fitted to the part of the screen beside the panel: a screen 800 wide with a panel
  // of 300 leaves 500. Without the panel the full width is used.
  const int32_t panelWidth = panel != nullptr ? tmq_ui_Item(panel)->bounds.width : 0;
  const int32_t rect[4] = {box.left, box.top, box.right, box.bottom};
  if (s.fitScaleLevel != nullptr) s.fitScaleLevel(rect, s.config.screenWidth - panelWidth, s.config.screenHeight);
  tmq_ui_RefreshZoomWidgets();
  shared_ui::RedrawTop(1);
}

void draw_result_markers(int32_t window, uint32_t pageId, int32_t count, int32_t selected, ResultReader read) {
  TmqUiHandle top = tmq_ui_TopPage();
  // Compares with the value stored by set_page_id. Once leave_list_page has set it to 0, or
  // another page is on top, no markers are drawn.
  if (top == nullptr || tmq_ui_Item(top)->userValue != pageId) return;
  TmqBrowseServices& s = services();
  if (s.mapToScreen == nullptr || s.drawMarker == nullptr || s.mapArea == nullptr) return;
  int32_t area[4];  // left, top, right, bottom
  if (s.mapArea(area) != 0) return;
  int32_t margin = 0;
  // In this view kind the upper limit for markers moves down: a service margin of 100 becomes 115.
  // The other three edges stay as they are.
  if (s.viewKind != nullptr && s.viewKind() == kViewKind3dHeadingUp && s.topMargin3d != nullptr)
    margin = s.topMargin3d() + kMarker3dMarginPx;
  const int32_t first = first_index(), perPage = items_per_page();
  auto draw = [&](int32_t index, uint32_t offset) {
    ResultRow r;
    // Here an unreadable result, or one that does not map to the screen, is skipped alone and the
    // remaining markers are still drawn.
    if (!read(index, r)) return;
    const int32_t at[2] = {r.result.x, r.result.y};
    int32_t screen[2];
    if (s.mapToScreen(at, screen) != 0) return;
    // The comparisons are strict, so a point exactly on the edge of the area gets no marker.
    if (!(area[0] < screen[0] && screen[0] < area[2] && area[1] + margin < screen[1] && screen[1] < area[3])) return;
    // The offset is added before the scaling by 100: the third row gives 4313000, and 4313200 when
    // it is the selected one.
    s.drawMarker(window, (marker_picture(place_of(index)) + offset) * 100, screen[0], screen[1]);
  };
  for (int32_t i = first; i < first + perPage && i < count; ++i)
    if (i != selected) draw(i, 0);
  // Drawn after the others so that it lies on top where markers overlap. A selection of -1 fails
  // the first test, as first_index is never negative.
  if (selected >= first && selected < first + perPage && selected < count) draw(selected, kMarkerSelectedOffset);
}

void setup_result_list(TmqUiCountFn count, int32_t (*fill)(int32_t, TmqUiHandle), TmqListSelectFn select) {
  tmq_ui_SetupListWidget(kResultList, tmq_ui_GetListCurrentItem(kResultList, 1), count, fill, 0, 0, select, nullptr, 0);
}

void set_page_id(TmqUiHandle page, uint32_t id) {
  if (TmqUiItem* item = page != nullptr ? tmq_ui_Item(page) : nullptr) item->userValue = id;
}

TmqUiHandle focused_widget() {
  TmqUiHandle top = tmq_ui_TopPage();
  return top != nullptr ? tmq_ui_PageOps(top)->GetFocusedWidget(top) : nullptr;
}

// Arrow and word share the column, and both visibilities are set on each call so that a row drawn
// again never shows the two together. Code 0 has no arrow, so its label is shown with an empty
// text.
void draw_row_direction(TmqUiHandle row, const ResultRow& r, bool arrows, int32_t colourRow, bool current) {
  const bool arrow = arrows && direction_arrow(r.direction) != 0;
  row_show(row, "imgEast", arrow);
  row_show(row, "lblEast", !arrow);
  if (arrow)
    row_picture(row, "imgEast", direction_arrow(r.direction));
  else
    row_label(row, kRowLabels[3], direction_text(r.direction), colourRow, 3, current);
}

void show_detail_buttons(int32_t mode, const PlaceActionIds& ids, int32_t more) {
  const bool chosen = mode != 0, actions = mode == 2;
  show_id(static_cast<uint32_t>(ids.setAs), chosen);
  show_id(static_cast<uint32_t>(ids.started), actions);
  show_id(static_cast<uint32_t>(ids.addressBook), actions);
  show_id(static_cast<uint32_t>(ids.passed), actions);
  // Planning through a point needs an existing route, so without one the button stays visible but
  // disabled.
  if (actions) tmq_ui_SetWidgetEnabled(static_cast<uint32_t>(ids.passed), nullptr, has_route() ? 1 : 0);
  show_id(static_cast<uint32_t>(more), mode == 1);
  show("imgDest", chosen);
  if (chosen && shared_ui::KeyFocus()) {
    // The list gives up its current row before the button takes the focus, so the two are not
    // highlighted together.
    set_current_item(-1);
    tmq_ui_FocusWidget(tmq_ui_TopPage(), static_cast<uint32_t>(ids.setAs), "btnSetAs");
  }
}

void list_before_draw() {
  show_cursor_place(kBtnZCode, kBtnAddRoadCamera);
  if (TmqUiHandle focused = focused_widget()) {
    const char* name = tmq_ui_Item(focused)->name;
    // Matched by name because the pages sharing this code each bring their own button ids.
    if (std::strcmp(name, "btnReturn") == 0 || std::strcmp(name, "btnPrior") == 0 || std::strcmp(name, "btnNext") == 0)
      set_current_item(-1);
  }
}

void recentre_list_page(const int32_t* browseCentre, bool cursorSet, const int32_t* cursor, const ResultRow* chosen) {
  TmqBrowseServices& s = services();
  if (s.setCentre != nullptr) {
    s.setCentre(kBrowseCentreBrowse, browseCentre);
    // A remembered cursor wins over the chosen result. With neither, only the browse centre is put
    // back, and the redraw below follows in every case.
    if (cursorSet) {
      s.setCentre(kBrowseCentreByMode, cursor);
    } else if (chosen != nullptr) {
      const int32_t at[2] = {chosen->result.x, chosen->result.y};
      s.setCentre(kBrowseCentreByMode, at);
    }
  }
  if (s.redrawAll != nullptr) s.redrawAll();
}

}  // namespace browse
