// The nearby results page B4: the category and keyword searches by the
// search range, the title, the list rows and pages, the detail modes, the
// map fitted to the list page with its markers, and the map view put back
// on exit except for what a route action or a page above changed.
#include "hmi/pages/browse_pages/nearby_results_page.h"

#include <cstdio>
#include <cstring>

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/browse_pages/result_list.h"
#include "hmi/pages/page_hooks.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

// Holds everything the page remembers between its callbacks: the selection, the search centre, the
// saved map view and the list position. tmq_hmi_B4_OnInit replaces it as a whole, runs the search
// and only then sets up the list, whose callbacks read the results back through the services by
// index. The selection is therefore an index that is read again at each use, and it may fail to
// read. Coming back from a page above goes through tmq_hmi_B4_OnActivate, which keeps this state
// and does not search again.
TmqNearbyResultsPage g_b4{};

constexpr uint32_t kNoResults = 2012140;
constexpr int32_t kCategoryTableNearby = 2;
constexpr PlaceActionIds kPlaceIds{kB4Started, kB4AddrBook, kB4Passed, kB4SetAs};
constexpr ListPageButtons kButtons{kPlaceIds, kB4Return, kB4Exit, kB4More};
constexpr int32_t kColourRow = 12;
constexpr uint32_t kRowCurrent = 43200, kRowNormal = 43070;
constexpr uint32_t kRouteSidePicture = 13160, kRouteOtherSidePicture = 13170;
constexpr int32_t kDirectionSouth = 2;
// The searches: the radius around a point, the corridor and length ahead.
constexpr int32_t kRadius = 10099, kCorridor = 80, kRouteLength = 10099;
constexpr int32_t kParkingCode = 20040000, kParkingRadius = 1000;
constexpr int32_t kRepairCode = 20130000, kRepairSecondCode = 20180000, kExtraIndexCode = 25040000;
constexpr int32_t kExtraKind = 23, kCategorySearchKind = 4, kKeywordMode = 2;
// Without the range service the search counts as around. The category search treats a value other
// than destination or route as around too.
constexpr int32_t kRangeAround = 0, kRangeDestination = 1, kRangeRoute = 2;
constexpr int32_t kKeywordUnits = 16;

// The list is bound without a command handler because its callbacks are installed separately in
// tmq_hmi_B4_OnInit. The no-results picture starts hidden, and show_search_result decides after
// each search whether it appears.
const shared_ui::BindEntry kWidgets[] = {
    {kB4Return, "btnReturn", shared_ui::kHandler},
    {kB4Exit, "btnExit", shared_ui::kHandler},
    {kB4Prior, "btnPrior", shared_ui::kHandler},
    {kB4Next, "btnNext", shared_ui::kHandler},
    {kB4Started, "btnStarted", shared_ui::kHandler},
    {kB4AddrBook, "btnAddrBook", shared_ui::kHandler},
    {kB4Passed, "btnPassed", shared_ui::kHandler},
    {kB4More, "btnMore", shared_ui::kHandler},
    {kB4SetAs, "btnSetAs", shared_ui::kHandler},
    {kResultPanel, "imgBGPPoi", shared_ui::kHandler},
    {kNoResults, "imgNoResults", shared_ui::kHandler | shared_ui::kHidden},
    {kResultList, "lstlstSearchResults", shared_ui::kNoHandler},
};

// The titles of the well-known categories.
struct KnownTitle {
  int32_t code;
  const char16_t* title;
};
// These titles replace the name the category lookup gives, unless kB4OwnCategoryTitle is set.
constexpr KnownTitle kTitles[] = {{11010000, u"餐馆"},
                                  {13080000, u"休闲娱乐"},
                                  {kParkingCode, u"停车场"},
                                  {20050000, u"加油站"},
                                  {kRepairCode, u"汽车维修店"}};

int32_t range() { return services().nearbyRange != nullptr ? services().nearbyRange() : kRangeAround; }

// The fix is fast enough for the arrows (about 10 km/h) and the search looks
// around the car.
bool use_arrows() {
  TmqBrowseFix fix{};
  // The cheap conditions come first, so the fix is read only when the search is around the car and
  // the page was not entered in browse mode 1.
  if (range() != kRangeAround || g_b4.savedBrowseMode == 1) return false;
  return services().rawFix != nullptr && services().rawFix(&fix) == 0 && fix.valid != 0 && fix.speed > kArrowSpeed;
}

// Fills the row only when it returns true; after false its contents must not be used. The index is
// checked against the current count, so without a count service each index fails.
bool read_with(int32_t index, int32_t directionFlag, ResultRow& row) {
  TmqBrowseServices& s = services();
  if (index < 0 || index >= tmq_hmi_B4_GetResultCount() || s.nearbyResult == nullptr) return false;
  if (s.nearbyResult(index, directionFlag, &row.result, &row.distance, &row.direction, row.area, row.road) != 0)
    return false;
  // The last unit of each text is overwritten with a terminator, so a text that fills its whole
  // buffer loses its last unit but can be read as a string.
  row.result.name[kNameUnits - 1] = row.area[kNameUnits - 1] = row.road[kNameUnits - 1] = 0;
  return true;
}
// The plain reader without headings, in the form that the shared map fitting, marker and command
// helpers take as a callback.
bool read_result(int32_t index, ResultRow& row) { return read_with(index, 0, row); }

// The nearby keyword of the command state, always terminated.
void keyword(char16_t* out) { copy_name(out, handover().nearbyKeyword, kKeywordUnits + 1); }

// Tells whether the page under the top one has this name, with or without the ".lay" ending.
bool page_below_is(const char* name) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  TmqUiHandle top = tmq_ui_TopPage();
  if (m == nullptr || top == nullptr) return false;
  TmqUiHandle below = tmq_ui_FindPageBelow(m, tmq_ui_Item(top)->name);
  if (below == nullptr) return false;
  const char* n = tmq_ui_Item(below)->name;
  const size_t len = std::strlen(name);
  // The prefix must match first, which also proves that n[len] can be read. For "N2" both "N2" and
  // "N2.lay" match, while "N21" does not.
  return std::strncmp(n, name, len) == 0 && (n[len] == 0 || std::strcmp(n + len, ".lay") == 0);
}

void close_extra_index() {
  if (services().closeExtraIndex != nullptr) services().closeExtraIndex();
}

void write_page_label(int32_t page, int32_t pages) {
  char text[24];
  // The page counts from 0, so page 0 of 3 reads "1/3". The 24 bytes hold even two 11-character
  // numbers, the slash and the terminator.
  std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(page + 1), static_cast<int>(pages));
  char16_t wide[24] = {};
  // Widening unit by unit is enough because the text is only ASCII digits, signs and the slash;
  // the zeroed buffer supplies the terminator.
  for (int i = 0; text[i] != 0; ++i) wide[i] = static_cast<char16_t>(text[i]);
  tmq_ui_SetWidgetText(0, "lblPage", wide);
}

// Steps the list by a page: nothing chosen, the map fitted anew.
void step_page(int32_t direction) {
  const int32_t perPage = items_per_page();
  // With 5 rows a page and the first row at 10, next gives 15 and prior gives 5. A step back from
  // 3 gives -2, which the scroll call turns into 0.
  const int32_t first = first_index() + direction * perPage;
  set_current_item(-1);
  // Cleared before the scroll, so that rows filled for the new page do not carry the selected
  // marker.
  g_b4.selected = -1;
  scroll_list_to(first < 0 ? 0 : first);  // the list tells of the new page
  tmq_hmi_B4_SetDetailMode(0);
  // Must follow the scroll, since it works from the list's first visible index.
  tmq_hmi_B4_UpdatePriorNext();
  tmq_hmi_B4_FitMapToResults();
}

int32_t list_count() { return tmq_hmi_B4_GetResultCount(); }
int32_t list_fill(int32_t index, TmqUiHandle row) { return tmq_hmi_B4_DrawResultItem(index, row); }
int32_t list_select(TmqUiHandle, TmqUiHandle, int32_t index) { return tmq_hmi_B4_OnResultClick(index); }
int32_t list_page(uint32_t, int32_t page, int32_t pages, int32_t) {
  tmq_hmi_B4_OnListPage(page, pages);
  return 0;
}

void install_b4_hooks() {
  install_hooks(tmq_hmi_B4_OnBrowseTap, tmq_hmi_B4_OnTouch, tmq_hmi_B4_OnDragEnd, tmq_hmi_B4_OnDragStart);
}

// The category-list hook found before a repair search, held until that search ends. Null means
// that none was installed or none could be read.
TmqCategoryListHook g_keptHook = nullptr;

}  // namespace

TmqNearbyResultsPage& tmq_hmi_B4_State() { return g_b4; }

const char* tmq_hmi_B4_GetLayoutName() { return "B4.lay"; }

// A negative count becomes 0, so callers can use the result directly as an upper bound for
// indexes.
int32_t tmq_hmi_B4_GetResultCount() {
  const int32_t n = services().nearbyCount != nullptr ? services().nearbyCount() : 0;
  return n < 0 ? 0 : n;
}

// Gives a zeroed result when nothing is selected or the selected row can no longer be read.
TmqPoiResult tmq_hmi_B4_GetPoint() {
  ResultRow r;
  if (g_b4.selected >= 0 && read_result(g_b4.selected, r)) return r.result;
  return TmqPoiResult{};
}

void tmq_hmi_B4_GetSearchCentre(int32_t* point) {
  const int32_t r = range();
  TmqBrowseServices& s = services();
  // The parking flag outranks the range. If the destination cannot be read, control falls through:
  // the parking search may still end at the vehicle, while the destination range ends at the saved
  // search centre.
  if (((g_b4.flags & kB4ParkingNearDestination) != 0 || r == kRangeDestination) && s.routeDestination != nullptr &&
      s.routeDestination(point) == 0)
    return;
  // A search around the car follows the vehicle only if the page was entered in browse mode 0;
  // otherwise the centre saved in the page state applies.
  if (r == kRangeRoute || (r == kRangeAround && g_b4.savedBrowseMode == 0)) {
    centre(kBrowseCentreVehicle, point);
    return;
  }
  point[0] = g_b4.searchCentre[0];
  point[1] = g_b4.searchCentre[1];
}

// Stands in as the category-list hook during a repair search, widening it to two fixed classes and
// the add-on classes. It returns -1 only for null pointers; a capacity below 1 is a success with
// no codes.
int32_t tmq_hmi_B4_RepairClassFilter(int32_t* out, int32_t* count, int32_t capacity) {
  if (out == nullptr || count == nullptr) return -1;
  *count = 0;
  if (capacity < 1) return 0;
  int32_t n = 0;
  for (int32_t code : {kRepairCode, kRepairSecondCode})
    if (n < capacity) out[n++] = code;
  if (n < capacity && services().addonClassCodes != nullptr) {
    const int32_t added = services().addonClassCodes(out + n, capacity - n);
    // The reported number is cut to the room left. With capacity 10, two fixed codes and 3 add-on
    // codes give 5; a report of 20 would count as 8, making 10.
    if (added > 0) n += added < capacity - n ? added : capacity - n;
  }
  *count = n;
  return 0;
}

namespace {
// The search of the category by the range, with the extra-index search for
// the code that has one.
int32_t run_category_search(const TmqNearbyCategory& category) {
  TmqBrowseServices& s = services();
  // This one code runs two searches, the ordinary one and then the extra index. The number
  // returned is that of the extra search alone, not a sum, and is 0 when the extra service is
  // null.
  const bool extra = category.code == kExtraIndexCode;
  const int32_t last = extra ? 1 : 0;
  const int32_t r = range();
  int32_t found = 0, at[2] = {0, 0};
  if (r == kRangeRoute) {
    if (s.searchAlongRoute != nullptr) found = s.searchAlongRoute(&category, nullptr, 0, kCorridor, kRouteLength, last);
    if (extra)
      found = s.extraSearchAlongRoute != nullptr ? s.extraSearchAlongRoute(kExtraKind, kCorridor, kRouteLength) : 0;
    return found;
  }
  if (r == kRangeDestination) {
    // An unreadable destination gives the point 0, 0 here, whereas tmq_hmi_B4_GetSearchCentre
    // would fall back to another centre.
    if (s.routeDestination == nullptr || s.routeDestination(at) != 0) at[0] = at[1] = 0;
  } else {
    tmq_hmi_B4_GetSearchCentre(at);
  }
  if (s.searchNearPoint != nullptr) found = s.searchNearPoint(&category, nullptr, 0, at, kRadius, last);
  if (extra) found = s.extraSearchNearPoint != nullptr ? s.extraSearchNearPoint(kExtraKind, at, kRadius) : 0;
  return found;
}

// Common end of the searches: it must run after the results are in place, because the refreshed
// list asks for their count and rows again. The count passes through to the caller.
int32_t show_search_result(int32_t found) {
  show_id(kNoResults, found < 1);
  tmq_ui_RefreshResultList();
  return found;
}
}  // namespace

int32_t tmq_hmi_B4_SearchByCategory() {
  TmqBrowseServices& s = services();
  // The parking search skips the range, the handed-over category and the hook, and leaves lastCode
  // untouched.
  if ((g_b4.flags & kB4ParkingNearDestination) != 0) {
    int32_t dest[2] = {0, 0};
    if (s.routeDestination == nullptr || s.routeDestination(dest) != 0) dest[0] = dest[1] = 0;
    const int32_t found =
        s.searchCategoryNearPoint != nullptr ? s.searchCategoryNearPoint(kParkingCode, dest, kParkingRadius) : 0;
    return show_search_result(found);
  }
  TmqNearbyCategory category{};
  const TmqBrowseHandover& h = handover();
  int32_t got = -1;
  if (h.nearbyRequest != 0) {
    // The code is set before the lookup, so an external request whose lookup fails is still
    // searched by its bare code. Only a category chosen by index needs a successful lookup.
    category.code = h.nearbyCode;
    got = s.categoryByCode != nullptr ? s.categoryByCode(h.nearbyCode, &category) : -1;
  } else if (s.categoryByIndex != nullptr) {
    got = s.categoryByIndex(h.nearbyCategoryTable, h.nearbyCategoryIndex, &category);
  }
  if (got != 0 && h.nearbyRequest == 0) return show_search_result(0);  // no category to search
  category.name[kNameUnits - 1] = 0;
  // tmq_hmi_B4_ShowTitle takes the category from here when there is no external request, so the
  // search has to run before the title is written.
  g_b4.lastCode = category.code;
  const bool repair = category.code == kRepairCode;
  if (repair && s.setCategoryListHook != nullptr) {
    // The old hook is read before the new one is set. From here to the restore below there must be
    // no early return, or the repair filter would stay installed for other searches.
    g_keptHook = s.categoryListHook != nullptr ? s.categoryListHook() : nullptr;
    s.setCategoryListHook(tmq_hmi_B4_RepairClassFilter);
  }
  if (s.beginCategorySearch != nullptr) s.beginCategorySearch(kCategorySearchKind, category.code);
  const int32_t found = run_category_search(category);
  if (s.endCategorySearch != nullptr) s.endCategorySearch();
  // Only the hook replaced here is put back; other searches keep the
  // installed one.
  if (repair && s.setCategoryListHook != nullptr) s.setCategoryListHook(g_keptHook);
  return show_search_result(found);
}

int32_t tmq_hmi_B4_SearchByKeyword(const char16_t* text) {
  TmqBrowseServices& s = services();
  char16_t word[kKeywordUnits + 1] = {};
  copy_name(word, text, kKeywordUnits + 1);
  int32_t found = 0;
  const int32_t r = range();
  if (r == kRangeRoute) {
    if (s.searchAlongRoute != nullptr)
      found = s.searchAlongRoute(nullptr, word, kKeywordMode, kCorridor, kRouteLength, 0);
  } else {
    // The keyword search starts from the saved search centre and does not ask for the vehicle's
    // position, unlike the category search around the car.
    int32_t at[2] = {g_b4.searchCentre[0], g_b4.searchCentre[1]};
    if (r == kRangeDestination && (s.routeDestination == nullptr || s.routeDestination(at) != 0)) at[0] = at[1] = 0;
    if (s.searchNearPoint != nullptr) found = s.searchNearPoint(nullptr, word, kKeywordMode, at, kRadius, 0);
  }
  return show_search_result(found);
}

// Picks the title in a fixed order: the keyword, the well-known title of the code, the looked-up
// category name, and last a general title.
void tmq_hmi_B4_ShowTitle() {
  char16_t word[kKeywordUnits + 1];
  keyword(word);
  if (word[0] != 0) {
    tmq_ui_SetWidgetText(0, "lblTitle", word);
    return;
  }
  TmqBrowseServices& s = services();
  const TmqBrowseHandover& h = handover();
  TmqNearbyCategory category{};
  category.code = h.nearbyRequest != 0 ? h.nearbyCode : g_b4.lastCode;
  // A failed lookup empties the name only, so a well-known title can still be found by the code.
  if (s.categoryByCode == nullptr || s.categoryByCode(category.code, &category) != 0) category.name[0] = 0;
  category.name[kNameUnits - 1] = 0;
  const char16_t* title = category.name;
  if ((g_b4.flags & kB4OwnCategoryTitle) == 0)
    for (const KnownTitle& k : kTitles)
      if (k.code == category.code) title = k.title;
  // Without a keyword or a known category the list still has a title.
  tmq_ui_SetWidgetText(0, "lblTitle", title[0] != 0 ? title : u"查找结果");
}

// The mode and the buttons change together here, so setting detailMode directly would leave the
// buttons showing the old mode.
void tmq_hmi_B4_SetDetailMode(int32_t mode) {
  g_b4.detailMode = mode;
  show_detail_buttons(mode, kPlaceIds, kB4More);
}

int32_t tmq_hmi_B4_DrawResultItem(int32_t index, TmqUiHandle row) {
  const bool arrows = use_arrows();
  const bool current = index == current_item();
  if (row != nullptr) shared_ui::SetPicture(row, current ? kRowCurrent : kRowNormal);
  // Remembered so that tmq_hmi_B4_OnListPage can take the highlight off this row when the page
  // changes.
  if (current) g_b4.currentRow = row;
  // The marker follows the row's place on the page, not its index in the results. It is set before
  // the result is read, so a row that fails to read still gets its picture.
  row_picture(row, "imgPOI1", marker_picture(place_of(index)) + (index == g_b4.selected ? kRowSelectedOffset : 0));
  ResultRow r;
  if (!read_with(index, arrows ? 1 : 0, r)) return 0;
  draw_row_texts(row, r, kColourRow, current);
  if (range() == kRangeRoute) {
    // Along the route the arrow widget shows the side of the road instead of a heading: direction
    // 2 gives picture 13160, any other value 13170. The label beside it is hidden.
    row_show(row, "imgEast", true);
    row_show(row, "lblEast", false);
    row_picture(row, "imgEast", r.direction == kDirectionSouth ? kRouteSidePicture : kRouteOtherSidePicture);
    return 0;
  }
  draw_row_direction(row, r, arrows, kColourRow, current);
  return 0;
}

int32_t tmq_hmi_B4_OnResultClick(int32_t index) {
  ResultRow r;
  if (!read_result(index, r)) return 0;  // a row without a result chooses nothing
  g_b4.selected = index;
  // Zero coordinates mean no remembered cursor, so a later return to the page does not go back to
  // a point tapped before this choice.
  g_b4.cursor[0] = g_b4.cursor[1] = 0;
  // Detail mode 2 survives the choice of another row; the other modes become 1.
  tmq_hmi_B4_SetDetailMode(g_b4.detailMode == 2 ? 2 : 1);
  const int32_t at[2] = {r.result.x, r.result.y};
  if (services().setCentre != nullptr) services().setCentre(kBrowseCentreByMode, at);
  if (services().redrawAll != nullptr) services().redrawAll();
  return 0;
}

void tmq_hmi_B4_OnListPage(int32_t page, int32_t pages) {
  if (g_b4.currentRow != nullptr) shared_ui::SetPicture(g_b4.currentRow, kRowNormal);
  // The limits are applied in this order so that the page always ends in 0 to pages - 1. Page 5 of
  // 3 becomes 2 and is shown as "3/3".
  if (pages < 1) pages = 1;
  if (page < 0) page = 0;
  if (page >= pages) page = pages - 1;
  write_page_label(page, pages);
  // 0 is a single page, 1 the first, 2 a middle one and 3 the last. Pages 0, 1 and 2 of 3 give 1,
  // 2 and 3; tmq_hmi_B4_OnAfterDraw sets the paging buttons from it.
  g_b4.pagePosition = pages == 1 ? 0 : page == 0 ? 1 : page == pages - 1 ? 3 : 2;
}

void tmq_hmi_B4_UpdatePriorNext() {
  const int32_t first = first_index(), perPage = items_per_page();
  tmq_ui_SetWidgetEnabled(kB4Prior, nullptr, first > 0 ? 1 : 0);
  // With 12 results and 5 a page, next is enabled at first row 5 (11 >= 10) and disabled at 10 (11
  // < 15).
  tmq_ui_SetWidgetEnabled(kB4Next, nullptr, tmq_hmi_B4_GetResultCount() - 1 >= first + perPage ? 1 : 0);
}

void tmq_hmi_B4_FitMapToResults() { fit_map_to_results(g_b4.searchCentre, tmq_hmi_B4_GetResultCount(), read_result); }

void tmq_hmi_B4_DrawResultMarkers(int32_t window) {
  draw_result_markers(window, TMQ_B4_PAGE_ID, tmq_hmi_B4_GetResultCount(), g_b4.selected, read_result);
}

void tmq_hmi_B4_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  // The parking flag is set before the page opens, so it is carried over the reset; all other
  // state starts anew.
  const uint32_t parking = g_b4.flags & kB4ParkingNearDestination;
  g_b4 = TmqNearbyResultsPage{};
  g_b4.flags = parking;
  if (s.selectCategoryTable != nullptr) s.selectCategoryTable(kCategoryTableNearby);
  set_page_id(page, TMQ_B4_PAGE_ID);
  // Must be asked while the opening page still lies directly below. An external request never
  // counts as coming from N2.
  if (handover().nearbyRequest == 0 && page_below_is("N2")) g_b4.flags |= kB4OwnCategoryTitle;
  g_b4.selected = -1;
  // Comes after the reset, which would wipe the saved view, and before the search, which reads the
  // saved browse mode and search centre.
  save_entry_view(g_b4);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B4_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B4_OnCommand, kWidgets);
  tmq_hmi_BindGuidanceDrawCallbacks();
  tmq_hmi_B4_SetDetailMode(0);
  show("lblBGTips", false);
  char16_t word[kKeywordUnits + 1];
  keyword(word);
  if (word[0] == 0)
    tmq_hmi_B4_SearchByCategory();
  else
    tmq_hmi_B4_SearchByKeyword(word);
  setup_result_list(list_count, list_fill, list_select);
  tmq_ui_SetListItemHandler(kResultList, list_page);
  const int32_t count = tmq_hmi_B4_GetResultCount(), perPage = items_per_page();
  // Rounds the page count up: 12 results at 5 a page give (5 + 12 - 1) / 5 = 3. No results still
  // count as one page, so the label reads "1/1".
  tmq_hmi_B4_OnListPage(0, count > 0 ? (perPage + count - 1) / perPage : 1);
  show("lblTextHint", count <= 0);
  tmq_hmi_B4_ShowTitle();
  tmq_hmi_B4_UpdatePriorNext();
  tmq_hmi_B4_FitMapToResults();
  for (int32_t column = 0; column < 4; ++column)
    tmq_ui_SaveTextColour(nullptr, 0, kRowLabels[column], kColourRow, column);
  install_b4_hooks();
  if (TmqUiHandle view = result_item_view()) shared_ui::Show(view, false);
  focus("btnReturn");
}

void tmq_hmi_B4_OnActivate(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  ResultRow r;
  const bool selected = g_b4.selected >= 0 && read_result(g_b4.selected, r);
  if (s.selectCategoryTable != nullptr) s.selectCategoryTable(kCategoryTableNearby);
  set_page_id(page, TMQ_B4_PAGE_ID);
  int32_t browseCentre[2];
  // Read before the map is fitted again below, as this is the centre the page above left behind.
  centre(kBrowseCentreBrowse, browseCentre);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  // A changed centre becomes the new search centre, except when it is just the selected result's
  // position. Otherwise choosing a row would move the centre of the search to that row.
  if ((g_b4.keepMask & kB4KeepCentre) != 0 &&
      !(selected && r.result.x == browseCentre[0] && r.result.y == browseCentre[1])) {
    g_b4.searchCentre[0] = browseCentre[0];
    g_b4.searchCentre[1] = browseCentre[1];
  }
  if (s.setScaleLevel != nullptr) s.setScaleLevel(g_b4.savedScaleLevel);
  if ((g_b4.keepMask & kB4KeepScale) != 0 && s.scaleLevel != nullptr) g_b4.savedScaleLevel = s.scaleLevel();
  if ((g_b4.keepMask & kB4KeepViewKind) != 0 && s.viewKind != nullptr) g_b4.savedViewKind = s.viewKind();
  // Cleared once applied, so that the next return keeps only what is marked after this point.
  g_b4.keepMask = 0;
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  // The row handle from before is dropped; the next drawing of the current row sets it again, and
  // tmq_hmi_B4_OnListPage skips a null one.
  g_b4.currentRow = nullptr;
  tmq_hmi_B4_SetDetailMode(g_b4.detailMode);
  tmq_hmi_B4_FitMapToResults();
  tmq_ui_RefreshZoomWidgets();
  show("lblBGTips", false);
  // A remembered cursor is one with both coordinates set.
  recentre_list_page(browseCentre, g_b4.cursor[0] != 0 && g_b4.cursor[1] != 0, g_b4.cursor, selected ? &r : nullptr);
}

int32_t tmq_hmi_B4_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  // Only an answer of 1 leaves a command for this page; any other value goes straight back to the
  // caller.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  // The shared list commands get the first chance. What they handle ends here, so only the two
  // paging buttons are left for this function.
  if (list_page_command(g_b4, id, kButtons, read_result, tmq_hmi_B4_SetDetailMode, close_extra_index)) return 0;
  if (id == kB4Prior) step_page(-1);
  if (id == kB4Next) step_page(1);
  return 0;
}

int32_t tmq_hmi_B4_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B4_OnBrowseTap(const TmqPoint16*) {
  // The tapped map centre becomes the remembered cursor, which tmq_hmi_B4_OnActivate passes on
  // when the page is shown again.
  centre(kBrowseCentreByMode, g_b4.cursor);
  if (shared_ui::KeyFocus()) focus("btnSetAs");
  if (services().flushMouse != nullptr) services().flushMouse();
  return 0;
}
int tmq_hmi_B4_OnTouch(const TmqUiEvent*) { return 0; }

int tmq_hmi_B4_OnDragStart(int) {
  list_drag_start();
  return 0;
}

int tmq_hmi_B4_OnDragEnd(int, int, int, int) {
  list_drag_end(g_b4.cursor);
  return 0;
}

int32_t tmq_hmi_B4_OnBeforeDraw(TmqUiHandle) {
  list_before_draw();
  return 0;
}

void tmq_hmi_B4_OnAfterDraw(TmqUiHandle page) {
  if (services().refreshClock != nullptr) services().refreshClock();
  const int32_t position = g_b4.pagePosition;
  // With a single page the buttons stay as tmq_hmi_B4_UpdatePriorNext left them.
  if (position == 0) return;
  tmq_ui_SetWidgetEnabled(kB4Prior, nullptr, position != 1 ? 1 : 0);
  tmq_ui_SetWidgetEnabled(kB4Next, nullptr, position != 3 ? 1 : 0);
  TmqUiHandle focused = focused_widget();
  const uint32_t id = focused != nullptr ? tmq_ui_Item(focused)->userValue : 0;
  // A focused button that has just been disabled hands the focus to its counterpart, so that key
  // operation is not stuck on the first or last page.
  if (id == kB4Prior && position == 1) tmq_ui_FocusWidget(page, kB4Next, "btnNext");
  if (id == kB4Next && position == 3) tmq_ui_FocusWidget(page, kB4Prior, "btnPrior");
}

void tmq_hmi_B4_OnExit(TmqUiHandle page) {
  // The flag outlives tmq_hmi_B4_OnInit on purpose, so it has to be cleared here; otherwise the
  // next ordinary opening would search for parking again.
  g_b4.flags &= ~kB4ParkingNearDestination;
  leave_list_page(g_b4, page);
}

void tmq_hmi_JoinNearbyResultsPage() { TMQ_HMI_JOIN_PAGE(B4, TMQ_B4_PAGE_ENTRY); }
