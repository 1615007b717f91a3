// The result browse page's list of the result and its sub-points, their
// texts, the map fitted to the result's area and the markers drawn on the map
// after every frame.
#include "hmi/pages/route_pages/result_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/shell.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/route_pages/page_widgets.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "hmi/params/param_files.h"
#include "hmi/texts/regional_texts.h"
#include "poi/detail_access.h"
#include "poi/module.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/clip.h"

namespace {

using namespace route_pages;

TmqResultBrowseServices& sv() { return tmq_hmi_ResultBrowseServices(); }
TmqResultBrowseState& st() { return tmq_hmi_ResultBrowseState(); }
TmqRoutePageServices& map() { return tmq_hmi_RoutePageServices(); }

constexpr uint32_t kRowNormal = 43070, kRowCurrent = 43200;
constexpr uint32_t kPanelBackground = 2012141;
constexpr int32_t kColourRow = 12;
constexpr int32_t kSkyMargin = 15, kView3d = 2, kCentreMap = 2, kCentreVehicle = 0;
constexpr uint32_t kMarkerPictureScale = 100;
// The position in this array is the colour column: tmq_hmi_B01_SaveRowColours stores under it and
// tmq_hmi_B01_DrawRow reads with the literals 0 to 3. Reordering the names means changing those
// literals.
constexpr const char* kRowLabels[] = {"lblPOI", "lblAreaRoad", "lblDistance", "lblEast"};

// A name field's text: it need not end in a terminator.
template <size_t N>
std::u16string bounded(const char16_t (&text)[N]) {
  return std::u16string(text, std::find(text, text + N, u'\0'));
}

// Widens byte by byte, so the text must be plain 7-bit characters; UTF-8 sequences would come out
// as separate wrong units.
std::u16string ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// Looks on the top page, so the answer is null while a page without this list is in front. Callers
// take null as "nothing to do", which lets them run from hooks at such times.
TmqUiHandle list() {
  TmqUiHandle page = tmq_ui_TopPage();
  TmqUiHandle w = page != nullptr ? tmq_ui_FindWidgetById(page, kResultListId) : nullptr;
  return w != nullptr && w->GetType(w) == TMQ_CTL_LIST_BOX ? w : nullptr;
}
TmqListBoxOps* list_ops(TmqUiHandle l) { return reinterpret_cast<TmqListBoxOps*>(l); }
TmqItemViewOps* view_of(TmqUiHandle l, TmqUiHandle* view) {
  *view = l != nullptr ? list_ops(l)->GetItemView(l) : nullptr;
  return *view != nullptr ? reinterpret_cast<TmqItemViewOps*>(*view) : nullptr;
}

// The row's child widget of that name in its content layer.
TmqUiHandle child(TmqUiHandle row, const char* name) {
  // The type check protects the cast below: GetFirstChild is reached through the state button's
  // operations, and another widget type need not have them.
  if (row == nullptr || row->GetType(row) != TMQ_CTL_STATE_BUTTON) return nullptr;
  TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
  return tmq_ui_FindChildByName(content, name);
}
void set_child_text(TmqUiHandle w, const std::u16string& text) {
  if (w != nullptr && tmq_ui_IsTextElement(w)) reinterpret_cast<TmqTextElementOps*>(w)->SetText(w, text.c_str());
}

// False means there is no detail service, and *answer is then left as the caller set it. True
// means just that the service was asked; whether the detail is complete is in *answer. In both
// cases *d holds no stale values.
bool read_detail(TmqResultBrowseDetail* d, int32_t* answer) {
  *d = TmqResultBrowseDetail{};
  if (sv().detail == nullptr) return false;
  *answer = sv().detail(st().resultIndex, d);
  return true;
}

bool to_screen(const TmqMapPoint& p, int32_t* x, int32_t* y) {
  return sv().toScreen != nullptr && sv().toScreen(p, x, y);
}

void draw_badge(void* window, const TmqMapPoint& p, uint32_t badge, const int32_t* area, int32_t margin) {
  int32_t x = 0, y = 0;
  if (!to_screen(p, &x, &y)) return;
  // The point must lie strictly inside the area, with margin taken off the top. With area {0, 0,
  // 800, 480} and margin 60, y = 60 is dropped and y = 61 is drawn.
  if (!(area[0] < x && x < area[2] && area[1] + margin < y && y < area[3])) return;
  const uint32_t picture = badge * kMarkerPictureScale;
  int32_t w = 0, h = 0;
  if (sv().pictureSize != nullptr && !sv().pictureSize(picture, &w, &h)) return;
  // The picture is centred on the point horizontally: at x = 100 and width 30 it is placed at 85.
  // Without a size service the width and height count as 0.
  if (sv().drawPicture) sv().drawPicture(window, picture, x - w / 2, y - h);
}

}  // namespace

std::u16string tmq_hmi_B01_FormatDistance(int32_t metres) {
  char text[32];
  // The tenths are cut, not rounded: 999 gives "999m", 1000 gives "1.0km" and 1290 gives "1.2km".
  if (metres < 1000)
    std::snprintf(text, sizeof text, "%dm", metres);
  else
    std::snprintf(text, sizeof text, "%d.%dkm", metres / 1000, metres % 1000 / 100);
  return ascii(text);
}

const char16_t* tmq_hmi_B01_DirectionText(uint32_t code) {
  // The index is the direction code: 1 to 4 are east, south, west, north, and 5 to 8 are
  // southeast, northeast, northwest, southwest. Code 0 and codes past the table give an empty
  // text.
  static const char16_t* const kWords[] = {u"", u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南"};
  return code < std::size(kWords) ? kWords[code] : u"";
}

void tmq_hmi_B01_ShortenChildName(char16_t* name, int32_t units, const char16_t* parent) {
  // Fewer than three units could not hold ".." and a terminator. An empty parent is refused
  // because it would match every name and put ".." in front of it.
  if (name == nullptr || parent == nullptr || units < 3 || parent[0] == 0) return;
  const int32_t p = static_cast<int32_t>(std::char_traits<char16_t>::length(parent));
  int32_t n = 0;
  while (n < units && name[n] != 0) ++n;
  // The name must start with the whole parent. With parent "ABC", "ABC Gate" becomes ".. Gate",
  // while "AB Gate" stays as it is.
  if (n < p || std::char_traits<char16_t>::compare(name, parent, static_cast<size_t>(p)) != 0) return;
  // ".." and the rest, cut to the name's room: a one-character parent makes
  // the name one character longer.
  std::u16string rest(name + p, name + n);
  // The new text is built in strings of its own, since it is copied over the same buffer that the
  // rest of the name came from.
  std::u16string shortened = u".." + rest;
  if (shortened.size() > static_cast<size_t>(units - 1)) shortened.resize(static_cast<size_t>(units - 1));
  std::copy(shortened.begin(), shortened.end(), name);
  name[shortened.size()] = 0;
}

uint32_t tmq_hmi_B01_BadgeBitmap(int32_t position) {
  constexpr uint32_t kBadges[] = {43110, 43120, 43130, 43140, 43150};
  // There are five badges, for positions 0 to 4; any other position falls back to the first one.
  // Callers add 1 for the current row in the list or 2 for the current marker on the map.
  return position >= 0 && position < static_cast<int32_t>(std::size(kBadges)) ? kBadges[position] : kBadges[0];
}

bool tmq_hmi_B01_ReadRow(int32_t row, TmqPoiResult* out, TmqPoiResultDetail* place) {
  // A negative row or null out returns before anything is written. Past this check the outputs are
  // cleared, so a row that cannot be read leaves zeros unless the service itself wrote something.
  if (row < 0 || out == nullptr) return false;
  *out = TmqPoiResult{};
  if (place != nullptr) std::memset(place, 0, sizeof *place);
  const int32_t index = st().resultIndex;
  // Rows count the result itself as row 0, so row 3 is sub-point 2 of the service.
  const int32_t r = row == 0                   ? Ask(sv().result, index, out, place)
                    : sv().subPoint != nullptr ? sv().subPoint(index, row - 1, out, place)
                                               : -1;
  return r == 0;
}

void tmq_hmi_B01_ReadRowView() {
  TmqUiHandle v = nullptr;
  if (TmqItemViewOps* view = view_of(list(), &v)) {
    st().firstRow = view->GetFirstIndex(v);
    const int32_t rows = view->GetPageSize(v);
    // A list that reports no page size must not replace the last good value, which paging and
    // badge positions are computed from.
    if (rows > 0) st().rowsPerPage = rows;
  }
}

void tmq_hmi_B01_SetFirstRow(int32_t row) {
  // Paging keeps the first shown row on a row of the list.
  const int32_t last = st().rowCount > 0 ? st().rowCount - 1 : 0;
  row = std::clamp(row, 0, last);
  st().firstRow = row;
  TmqUiHandle v = nullptr;
  if (TmqItemViewOps* view = view_of(list(), &v)) view->SetFirstIndex(v, row);
}

// This is the list widget's highlighted item, which is separate from currentRow in the state:
// passing -1 removes the highlight and leaves the chosen row and its badge as they are.
void tmq_hmi_B01_SetCurrentItem(int32_t item) {
  if (TmqUiHandle l = list()) list_ops(l)->SetCurrentIndex(l, item);
}

void tmq_hmi_B01_UpdateRowCount() {
  TmqResultBrowseDetail d{};
  int32_t answer = 0;
  if (!read_detail(&d, &answer)) {
    st().rowCount = 1;
    return;
  }
  // Sub-points that are not loaded are searched for around the vehicle, and the detail is read
  // once more. If it is still not there, d is empty and the list shows the result alone.
  if (answer == kResultDetailNotLoaded) {
    int32_t centre[2] = {};
    Ask(map().getCenter, kCentreVehicle, static_cast<int32_t*>(centre));
    const TmqMapPoint vehicle{centre[0], centre[1]};
    if (sv().searchAgain) sv().searchAgain(st().searchText, &vehicle);
    read_detail(&d, &answer);
  }
  // One row is added for the result itself: 11 sub-points make 12 rows, and a count of 0 or less
  // makes 1.
  st().rowCount = (d.subPoints > 0 ? d.subPoints : 0) + 1;
}

int32_t tmq_hmi_B01_GetRowCount() { return st().rowCount; }

int32_t tmq_hmi_B01_DrawRow(int32_t row, TmqUiHandle widget) {
  TmqUiHandle l = list();
  // The list may hand over a widget that is not a filled row; without the name label there is
  // nothing to draw into.
  if (widget == nullptr || l == nullptr || child(widget, "lblPOI") == nullptr) return 0;
  TmqResultBrowseState& s = st();
  // Two selections meet in a row: the list's highlighted item decides the background and text
  // colours, while currentRow decides the badge variant.
  const bool current = row == list_ops(l)->GetCurrentIndex(l);
  tmq_ui_SetWidgetImages(widget, current ? kRowCurrent : kRowNormal);
  if (current) s.highlightedRow = widget;
  const int32_t rows = s.rowsPerPage > 0 ? s.rowsPerPage : 1;
  // C++ gives a negative remainder for a row above firstRow, so rows is added before the second
  // modulo. With firstRow 5 and 5 rows, row 3 gives -2, then 3, then position 3.
  const int32_t position = ((row - s.firstRow) % rows + rows) % rows;
  if (TmqUiHandle badge = child(widget, "imgPOI1"))
    tmq_ui_SetWidgetImages(badge, tmq_hmi_B01_BadgeBitmap(position) + (row == s.currentRow ? 1 : 0));

  TmqPoiResult record{};
  TmqPoiResultDetail place{};
  tmq_hmi_B01_ReadRow(row, &record, &place);
  // Colours the label and returns it, or null when the row has no such label; set_child_text
  // accepts the null.
  auto colour = [&](const char* name, int column) {
    TmqUiHandle w = child(widget, name);
    if (w == nullptr) return w;
    if (current)
      tmq_ui_HighlightText(w, 0, nullptr);
    else
      tmq_ui_SetTextColour(w, 0, nullptr, tmq_ui_GetSavedTextColour(kColourRow, column));
    return w;
  };
  // The conversion rewrites the text in place, so it works on a terminated copy and the record
  // stays unchanged.
  char16_t name[std::size(record.name)] = {};
  std::memcpy(name, record.name, sizeof name);
  name[std::size(name) - 1] = 0;
  tmq_hmi_ConvertHkMoText(name, record.district);
  // Row 0 is the parent itself and keeps its full name. Shortening follows the conversion because
  // it compares the converted text with parentName.
  if (row >= 1) tmq_hmi_B01_ShortenChildName(name, static_cast<int32_t>(std::size(name)), s.parentName);
  set_child_text(colour("lblPOI", 0), name);

  std::u16string area = bounded(place.district_name);
  area += bounded(place.second_name);
  // The conversion needs a writable, terminated buffer, which the joined string is copied into.
  std::vector<char16_t> areaText(area.begin(), area.end());
  areaText.push_back(0);
  tmq_hmi_ConvertHkMoText(areaText.data(), record.district);
  set_child_text(colour("lblAreaRoad", 1), areaText.data());

  // The record's score field supplies the distance in metres here.
  set_child_text(colour("lblDistance", 2), tmq_hmi_B01_FormatDistance(record.score));
  if (TmqUiHandle east = child(widget, "imgEast")) shared_ui::Show(east, false);
  TmqUiHandle direction = colour("lblEast", 3);
  if (direction != nullptr) shared_ui::Show(direction, true);
  // The low byte alone is the direction code; higher bits would push it past the word table and
  // leave the label empty.
  set_child_text(direction, tmq_hmi_B01_DirectionText(place.direction & 0xFF));
  return 0;
}

namespace {
int32_t on_row_selected(TmqUiHandle, TmqUiHandle, int32_t index) { return tmq_hmi_B01_OnRowClick(index); }
int32_t poll_input(TmqUiEvent*) { return 0; }
void page_label(int32_t page, int32_t pages) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", page, pages);
  SetText("lblPage", ascii(text));
}
}  // namespace

int32_t tmq_hmi_B01_OnPageChange(uint32_t, int32_t page, int32_t pages, int32_t) {
  TmqResultBrowseState& s = st();
  // The widget highlighted on the old page may be reused for another row, so its background is set
  // back to normal first.
  if (s.highlightedRow != nullptr) tmq_ui_SetWidgetImages(s.highlightedRow, kRowNormal);
  page_label(page + 1, pages);
  // The page counts from 0, the label from 1. Of 3 pages, 0, 1 and 2 give the states 1, 2 and 3; a
  // single page gives 0. OnAfterDraw turns the state into enabled or disabled paging buttons.
  if (page == 0)
    s.pagingState = pages == 1 ? 0 : 1;
  else
    s.pagingState = page == pages - 1 ? 3 : 2;
  return 0;
}

void tmq_hmi_B01_SetUpList() {
  tmq_ui_SetupListWidget(kResultListId, st().rowsPerPage, tmq_hmi_B01_GetRowCount, tmq_hmi_B01_DrawRow, 0, 0,
                         on_row_selected, poll_input, 0);
  // The list has the last word on how many rows it shows, so the values are read back before the
  // first row is set.
  tmq_hmi_B01_ReadRowView();
  tmq_hmi_B01_SetFirstRow(st().currentRow);
  tmq_ui_SetListItemHandler(kResultListId, tmq_hmi_B01_OnPageChange);
}

void tmq_hmi_B01_ShowPageLabel() {
  const int32_t rows = st().rowsPerPage > 0 ? st().rowsPerPage : 1;
  const int32_t count = st().rowCount;
  // Rounds up: 12 rows at 5 per page give (12 + 4) / 5 = 3, so the label reads "1/3". It assumes
  // the first page is showing; later changes come through tmq_hmi_B01_OnPageChange.
  page_label(1, count >= 1 ? (count + rows - 1) / rows : 1);
}

void tmq_hmi_B01_UpdatePagingButtons() {
  tmq_hmi_B01_ReadRowView();
  const TmqResultBrowseState& s = st();
  tmq_ui_SetWidgetEnabled(0, "btnPrior", s.firstRow > 0 ? 1 : 0);
  // "Next" needs a row beyond this page. With 12 rows and 5 per page, firstRow 5 gives 11 >= 10
  // and the button is on; firstRow 10 gives 11 >= 15 and it is off.
  tmq_ui_SetWidgetEnabled(0, "btnNext", s.rowCount - 1 >= s.firstRow + s.rowsPerPage ? 1 : 0);
}

// Widens the area's bounding box until c is its middle, because the map is fitted around a fixed
// centre. The area must hold at least one point, as the first is read unchecked.
TmqMapRect tmq_hmi_B01_AreaAroundCentre(const TmqMapPoint* area, int32_t count, const TmqMapPoint& c) {
  int64_t xmin = area[0].x, xmax = area[0].x, ymin = area[0].y, ymax = area[0].y;
  for (int32_t i = 1; i < count; ++i) {
    xmin = std::min<int64_t>(xmin, area[i].x), xmax = std::max<int64_t>(xmax, area[i].x);
    ymin = std::min<int64_t>(ymin, area[i].y), ymax = std::max<int64_t>(ymax, area[i].y);
  }
  // Mirrors the farther edge across the centre. For x from 10 to 30 and centre 15, right is
  // max(30, 20) = 30 and left is min(10, 0) = 0, so 15 lies midway. 64-bit values keep the
  // doubling from overflowing; the result is clamped back to 32 bits.
  const int64_t right = std::max<int64_t>(xmax, 2 * int64_t{c.x} - xmin);
  const int64_t left = std::min<int64_t>(xmin, 2 * int64_t{c.x} - right);
  const int64_t top = std::max<int64_t>(ymax, 2 * int64_t{c.y} - ymin);
  const int64_t bottom = std::min<int64_t>(ymin, 2 * int64_t{c.y} - top);
  auto clampi = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return TmqMapRect{clampi(left), clampi(bottom), clampi(right), clampi(top)};
}

std::vector<TmqMapPoint> tmq_hmi_B01_ConvexHull(std::vector<TmqMapPoint> points) {
  auto less = [](const TmqMapPoint& a, const TmqMapPoint& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
  auto same = [](const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; };
  // The chains below need the points ordered by x, then y, and without duplicates. Fewer than
  // three distinct points are returned as they are, so the result may be a point, a line or empty.
  std::sort(points.begin(), points.end(), less);
  points.erase(std::unique(points.begin(), points.end(), same), points.end());
  if (points.size() < 3) return points;
  // Monotone chain: the lower and the upper chain, left turns kept only.
  auto cross = [](const TmqMapPoint& o, const TmqMapPoint& a, const TmqMapPoint& b) {
    // Positive when o, a, b turn left, zero when they lie on one line. Since the loops drop the
    // middle point at <= 0, points along an edge are not kept.
    return (int64_t{a.x} - o.x) * (int64_t{b.y} - o.y) - (int64_t{a.y} - o.y) * (int64_t{b.x} - o.x);
  };
  std::vector<TmqMapPoint> hull(2 * points.size());
  size_t k = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The upper chain runs back from the last point but one. The bound lower stops it from removing
  // points of the finished lower chain.
  for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The upper chain ends on the starting point, which is already at the front, so the last entry
  // is dropped. The points (0,0), (1,1), (2,2) leave just the two ends.
  hull.resize(k - 1);
  return hull;
}

void tmq_hmi_B01_FitMap() {
  Ask(map().setViewKind, 0);
  // With the result alone there is no area to fit, and the centre and scale stay as they are.
  if (st().rowCount <= 1) return;
  TmqResultBrowseDetail d{};
  int32_t answer = 0;
  read_detail(&d, &answer);
  TmqPoiResult first{};
  tmq_hmi_B01_ReadRow(st().firstRow, &first, nullptr);
  const int32_t centre[2] = {first.x, first.y};
  // The map is centred on the first shown row, and the rectangle below is made symmetric about
  // that same point.
  Ask(map().setCenter, kCentreMap, static_cast<const int32_t*>(centre));
  if (d.areaPoints <= 0 || d.area == nullptr) return;
  const TmqMapRect r = tmq_hmi_B01_AreaAroundCentre(d.area, d.areaPoints, TmqMapPoint{first.x, first.y});
  const int32_t rect[4] = {r.xmin, r.ymin, r.xmax, r.ymax};
  // The map stands centred in the room beside the panel and under the top
  // bar (the panel's top). The badges stand on their points: the rectangle is
  // fitted into that room less half a badge on each side and a badge above
  // and below, so that every marker of the area is drawn whole.
  int32_t panelWidth = 0, panelTop = 0;
  if (TmqUiHandle panel = tmq_ui_FindWidgetById(tmq_ui_TopPage(), kPanelBackground)) {
    panelWidth = tmq_ui_Item(panel)->bounds.width;
    panelTop = tmq_ui_Item(panel)->bounds.y;
  }
  int32_t badgeWidth = 0, badgeHeight = 0;
  // The measured picture is the current row's marker, (43110 + 2) * 100 = 4311200, the variant
  // DrawMapMarkers uses with + 2. If its size is not known, no room is set aside for badges.
  const uint32_t largest = (tmq_hmi_B01_BadgeBitmap(0) + 2) * kMarkerPictureScale;
  if (sv().pictureSize == nullptr || !sv().pictureSize(largest, &badgeWidth, &badgeHeight)) badgeWidth = badgeHeight = 0;
  // On an 800 by 480 screen with a panel 300 wide starting at y = 50 and a badge of 30 by 40, the
  // room is 800 - 300 - 30 = 470 by 480 - 50 - 80 = 350.
  Ask(map().fitScaleLevel, static_cast<const int32_t*>(rect), ScreenWidth() - panelWidth - badgeWidth,
      ScreenHeight() - panelTop - 2 * badgeHeight);
  tmq_ui_RefreshZoomWidgets();
  shared_ui::RedrawTop(1);
}

int32_t tmq_hmi_B01_ClipArea(const TmqMapPoint* area, int32_t count, const TmqMapRect& view, TmqMapPoint* out,
                             int32_t room) {
  // A ring needs three points, and the work buffer must also hold the repeated first point. A hull
  // that has shrunk to a point or a line gives 0, so no polygon is drawn for it.
  if (area == nullptr || out == nullptr || count < 3 || room < count + 1) return 0;
  // The clipper walks a closed ring (the first point again at its end) and
  // hands one back with its last point also in front.
  std::vector<TmqMapPoint> ring(static_cast<size_t>(room));
  std::copy(area, area + count, ring.begin());
  ring[static_cast<size_t>(count)] = area[0];
  const int32_t n =
      tmq_geo_ClipPolygonToRectBounded(view.xmin, view.ymin, view.xmax, view.ymax, ring.data(), count + 1, out, room);
  if (n < 2) return 0;
  // Removes the extra leading point: five points returned for a rectangle become its four corners.
  // The ranges overlap, hence memmove.
  std::memmove(out, out + 1, sizeof(TmqMapPoint) * static_cast<size_t>(n - 1));
  return n - 1;
}

void tmq_hmi_B01_DrawMapMarkers(void* window) {
  TmqUiHandle top = tmq_ui_TopPage();
  // The map calls this after frames of other pages too; the page id keeps the markers to B01.
  if (top == nullptr || tmq_ui_Item(top)->userValue != TMQ_B01_PAGE_ID) return;
  const TmqResultBrowseState& s = st();

  TmqResultBrowseDetail d{};
  int32_t answer = -1;
  TmqMapRect view{};
  // An incomplete detail skips the polygon alone; the badges below are still drawn.
  if (read_detail(&d, &answer) && answer == kResultDetailComplete && d.areaPoints > 0 && d.area != nullptr &&
      sv().viewRect != nullptr && sv().viewRect(&view)) {
    // Each side of the view can add a point per crossing: room for the
    // largest clipped ring, and a ring too large for it is not drawn.
    const int32_t room = 4 * d.areaPoints + 8;
    std::vector<TmqMapPoint> clipped(static_cast<size_t>(room));
    const int32_t n = tmq_hmi_B01_ClipArea(d.area, d.areaPoints, view, clipped.data(), room);
    std::vector<TmqMapPoint> screen;
    for (int32_t i = 0; i < n; ++i) {
      int32_t x = 0, y = 0;
      if (to_screen(clipped[static_cast<size_t>(i)], &x, &y)) screen.push_back({x, y});
    }
    if (!screen.empty() && sv().drawPolygon)
      sv().drawPolygon(window, screen.data(), static_cast<int32_t>(screen.size()));
  }

  // In the 3-D view the sky band at the current scale level, plus a margin, is kept free of badges
  // at the top. Other views use no margin.
  const int32_t margin =
      Ask(map().getViewKind) == kView3d ? Ask(sv().skyBand, Ask(map().getScaleLevel)) + kSkyMargin : 0;
  // The whole screen is the default, which a drawing-area service may overwrite.
  int32_t area[4] = {0, 0, ScreenWidth(), ScreenHeight()};
  if (sv().drawingArea) sv().drawingArea(area);
  const int32_t rows = s.rowsPerPage > 0 ? s.rowsPerPage : 1;
  for (int32_t position = 0; position < rows && s.firstRow + position < s.rowCount; ++position) {
    const int32_t row = s.firstRow + position;
    // The current row is left out here and drawn after the loop, so that its larger-numbered
    // variant lies over neighbouring badges.
    if (row == s.currentRow) continue;
    TmqPoiResult record{};
    if (tmq_hmi_B01_ReadRow(row, &record, nullptr))
      draw_badge(window, {record.x, record.y}, tmq_hmi_B01_BadgeBitmap(position), area, margin);
  }
  const int32_t position = s.currentRow - s.firstRow;
  TmqPoiResult record{};
  // The current row gets a marker while it is on the shown page; with currentRow -1 or a row on
  // another page there is none.
  if (position >= 0 && position < rows && s.currentRow < s.rowCount &&
      tmq_hmi_B01_ReadRow(s.currentRow, &record, nullptr))
    draw_badge(window, {record.x, record.y}, tmq_hmi_B01_BadgeBitmap(position) + 2, area, margin);
}

void tmq_hmi_B01_ShowParentName() {
  TmqResultBrowseState& s = st();
  TmqPoiResult record{};
  tmq_hmi_B01_ReadRow(0, &record, nullptr);
  // The record's name is the fallback; a non-empty name from the detail replaces it, cut to 31
  // characters and a terminator. DrawRow uses the outcome to shorten the sub-points' names.
  std::memcpy(s.parentName, record.name, sizeof s.parentName);
  s.parentName[std::size(s.parentName) - 1] = 0;
  TmqResultBrowseDetail d{};
  int32_t answer = 0;
  if (read_detail(&d, &answer) && d.name != nullptr && d.name[0] != 0) {
    const size_t n = std::min(std::char_traits<char16_t>::length(d.name), std::size(s.parentName) - 1);
    std::copy(d.name, d.name + n, s.parentName);
    s.parentName[n] = 0;
  }
}

void tmq_hmi_B01_ShowTitle() {
  TmqPoiResult record{};
  tmq_hmi_B01_ReadRow(0, &record, nullptr);
  record.name[std::size(record.name) - 1] = 0;
  SetText("lblTitle", record.name);
  // Without a result (the page opened alone) the title bar holds no name.
  Show("lblTitle", record.name[0] != 0);
}

void tmq_hmi_B01_ShowPlaceLabels() {
  char16_t text[96] = {};
  if (sv().placeText == nullptr || !sv().placeText(text, static_cast<int32_t>(std::size(text)))) {
    // A missing text is written as the empty brackets "()", the same form as a place text with
    // nothing in it, so the single comparison below covers both cases.
    text[0] = u'(';
    text[1] = u')';
  }
  const bool shown = std::u16string(text) != u"()";
  const bool list = st().layoutMode == 1;
  Show("lblCurRoad", list && shown);
  if (list && shown) SetText("lblCurRoad", text);
  Show("lblCurRoad1", !list && shown);
  const bool share = shared_ui::Config(shared_cfg::kQuickMark) != 0;
  // Overrides what tmq_hmi_B01_UpdateShareButton set earlier in the same draw: sharing also needs
  // a place text here.
  Show("btnQuickMark", share && !list && shown);
  if (!list && shown) SetText("lblCurRoad1", text);
}

void tmq_hmi_B01_UpdateShareButton() {
  Show("btnQuickMark", st().layoutMode != 1 && shared_ui::Config(shared_cfg::kQuickMark) != 0);
}

void tmq_hmi_B01_ShowCodeTip() {
  TmqPoiResult record{};
  tmq_hmi_B01_GetPoint(&record);
  char code[32] = {};
  // Without a location-code service the buffer stays empty, and the tip shows the name and the
  // label with no code after it.
  if (sv().locationCode) sv().locationCode({record.x, record.y}, code, static_cast<int32_t>(sizeof code));
  code[sizeof code - 1] = 0;
  record.name[std::size(record.name) - 1] = 0;
  std::u16string text = record.name;
  text += u"\r\nZ码:";
  text += ascii(code);
  SetText("vlbTips", text);
}

void tmq_hmi_B01_SaveRowColours() {
  for (int c = 0; c < 4; ++c) tmq_ui_SaveTextColour(nullptr, 0, kRowLabels[c], kColourRow, c);
}

namespace {
int32_t poi_result(int32_t index, TmqPoiResult* out, TmqPoiResultDetail* place) {
  return tmq_poi_FetchResult(index, out, place);
}
int32_t poi_member(int32_t index, int32_t k, TmqPoiResult* out, TmqPoiResultDetail* place) {
  return tmq_poi_FetchMember(index, k, out, place);
}
// The POI module keeps the members of a result, not an outline of its site:
// the area is the convex hull of the result's point and its members' points,
// kept until the next detail is read.
std::vector<TmqMapPoint> g_area;
int32_t poi_detail(int32_t index, TmqResultBrowseDetail* out) {
  TmqPoiDetailEntry e{};
  // Any failure is reported as "not loaded", which makes tmq_hmi_B01_UpdateRowCount search again.
  if (tmq_poi_GetListDetail(nullptr, index, &e, nullptr) != 0) return kResultDetailNotLoaded;
  out->subPoints = e.member_count;
  std::vector<TmqMapPoint> points;
  TmqPoiResult r{};
  if (tmq_poi_FetchResult(index, &r, nullptr) == 0) points.push_back({r.x, r.y});
  for (int32_t k = 0; k < e.member_count; ++k)
    if (tmq_poi_FetchMember(index, k, &r, nullptr) == 0) points.push_back({r.x, r.y});
  // out->area points into g_area. The next call replaces the vector, so a caller must finish with
  // the area before another detail is read. The name is not filled in, which leaves
  // tmq_hmi_B01_ShowParentName with the record's name.
  g_area = tmq_hmi_B01_ConvexHull(std::move(points));
  out->areaPoints = static_cast<int32_t>(g_area.size());
  out->area = g_area.empty() ? nullptr : g_area.data();
  return kResultDetailComplete;
}
bool view_rect(TmqMapRect* out) {
  int32_t r[4] = {};
  // The map view services answer 0 for success, while this page's words answer true; the adapters
  // here translate between the two.
  if (tmq_hmi_MapViewServices().viewRect == nullptr || tmq_hmi_MapViewServices().viewRect(r) != 0) return false;
  // The map gives its last frame's corners top left first: north is the
  // larger y.
  *out = TmqMapRect{std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
  return true;
}
bool map_to_screen(const TmqMapPoint& p, int32_t* x, int32_t* y) {
  const int32_t in[2] = {p.x, p.y};
  int32_t out[2] = {};
  if (tmq_hmi_MapViewServices().mapToScreen == nullptr || tmq_hmi_MapViewServices().mapToScreen(in, out) != 0)
    return false;
  *x = out[0];
  *y = out[1];
  return true;
}
bool picture_size(uint32_t picture, int32_t* w, int32_t* h) {
  const auto fn = tmq_hmi_MapViewServices().pictureSize;
  return fn != nullptr && fn(static_cast<int32_t>(picture), w, h) == 0;
}
void draw_picture(void*, uint32_t picture, int32_t x, int32_t y) {
  if (const auto fn = tmq_hmi_MapViewServices().drawPicture) fn(static_cast<int32_t>(picture), x, y, kHmiSurfaceMain);
}
bool drawing_area(int32_t* area) {
  tmq_hmi_MapArea(area);
  return true;
}
// The sky band over the 3-D view's horizon: the default value of kind 2 at the
// scale level (the plug-in's hook first, else the built-in rows).
int32_t sky_band(int32_t scaleLevel) { return tmq_hmi_GetDefaultValue(2, scaleLevel); }
// The markers follow the overlays of the pages that joined the map's page
// overlays earlier.
void (*g_earlierOverlays)(int surface) = nullptr;
// The markers come last so that they lie over the earlier overlays. No window is passed, and
// draw_picture ignores that argument and draws on the main surface.
void result_markers(int surface) {
  if (g_earlierOverlays != nullptr) g_earlierOverlays(surface);
  tmq_hmi_B01_DrawMapMarkers(nullptr);
}
}  // namespace

// Fills just the words the POI module and the map view can serve; the other words of s are left as
// they are.
void tmq_hmi_B01_JoinModules(TmqResultBrowseServices* s) {
  s->result = poi_result;
  s->subPoint = poi_member;
  s->detail = poi_detail;
  s->viewRect = view_rect;
  s->toScreen = map_to_screen;
  s->pictureSize = picture_size;
  s->drawPicture = draw_picture;
  s->drawingArea = drawing_area;
  s->skyBand = sky_band;
  TmqMapViewServices& v = tmq_hmi_MapViewServices();
  // Joining twice must not store result_markers as its own predecessor, since it would then call
  // itself without end.
  if (v.pageOverlays != result_markers) {
    g_earlierOverlays = v.pageOverlays;
    v.pageOverlays = result_markers;
  }
}
