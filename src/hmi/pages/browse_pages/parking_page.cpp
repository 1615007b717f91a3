// The parking page B06: the search around the destination, the list rows,
// the detail modes, the map fitted to the lots of the list page, the
// markers, and the map view put back on exit unless a route was chosen.
#include "hmi/pages/browse_pages/parking_page.h"

#include <cstdio>
#include <iterator>

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/browse_pages/result_list.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/texts/regional_texts.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

// The one state object of the page, kept between creation, activation and exit and reachable from
// outside through tmq_hmi_B06_State. Zero initialisation leaves selected at 0, which is a valid
// index, so the state means "nothing chosen" only after OnInit has set it to -1.
TmqParkingPage g_b06{};

constexpr uint32_t kPanelBackground = 2012141;
constexpr uint32_t kParkingBit = 1u << 0;
constexpr int32_t kCategoryTableParking = 2;
constexpr PlaceActionIds kPlaceIds{kB06Started, kB06AddrBook, kB06Passed, kB06SetAs};
constexpr ListPageButtons kButtons{kPlaceIds, kB06Return, kB06Exit, kB06More};
constexpr int32_t kColourRow = 9;

const shared_ui::BindEntry kWidgets[] = {
    {kB06Return, "btnReturn", shared_ui::kHandler},
    {kB06Exit, "btnExit", shared_ui::kHandler},
    {kB06Started, "btnStarted", shared_ui::kHandler},
    {kB06AddrBook, "btnAddrBook", shared_ui::kHandler},
    {kB06Passed, "btnPassed", shared_ui::kHandler},
    {kB06More, "btnMore", shared_ui::kHandler},
    {kB06SetAs, "btnSetAs", shared_ui::kHandler},
    {kPanelBackground, "imgBGPPoi", shared_ui::kHandler},
    {kB06ResultList, "lstlstSearchResults", shared_ui::kNoHandler},
};

using Row = ResultRow;
// Fetches one lot into row and reports success. There is no upper bound test here: an index past
// the end is refused only if the service answers it with a non-zero status. After false the
// contents of row must not be used.
bool read_result(int32_t index, Row& row) {
  TmqBrowseServices& s = services();
  if (index < 0 || s.parkingResult == nullptr) return false;
  if (s.parkingResult(index, &row.result, &row.distance, &row.direction, row.area, row.road) != 0) return false;
  // Ends the three texts whatever the service wrote, so a name that fills its buffer loses its
  // last unit instead of running on into the next field.
  row.result.name[kNameUnits - 1] = row.area[kNameUnits - 1] = row.road[kNameUnits - 1] = 0;
  return true;
}
TmqUiHandle item_view() { return result_item_view(); }

// Works out the flag that DrawResultItem hands to draw_row_direction. While kParkingBit is set the
// answer is false and the position fix is not read; otherwise ranges 1 and 2 and a saved browse
// mode of 1 rule arrows out as well. What remains needs a valid fix with a speed strictly above
// kArrowSpeed.
bool use_arrows() {
  TmqBrowseFix fix{};
  const int32_t range = services().nearbyRange != nullptr ? services().nearbyRange() : 0;
  if ((g_b06.flags & kParkingBit) != 0 || range == 1 || range == 2 || g_b06.savedBrowseMode == 1) return false;
  return services().rawFix != nullptr && services().rawFix(&fix) == 0 && fix.valid != 0 && fix.speed > kArrowSpeed;
}

void install_b06_hooks() {
  install_hooks(tmq_hmi_B06_OnMapTap, tmq_hmi_B06_OnMapTouch, tmq_hmi_B06_OnDragEnd, tmq_hmi_B06_OnDragStart);
}

// These three adapt the page's functions to the callback signatures setup_result_list takes; the
// select callback drops both widget handles and passes on the index.
int32_t list_count() { return tmq_hmi_B06_GetResultCount(); }
int32_t list_fill(int32_t index, TmqUiHandle row) { return tmq_hmi_B06_DrawResultItem(index, row); }
int32_t list_select(TmqUiHandle, TmqUiHandle, int32_t index) { return tmq_hmi_B06_OnResultClick(index); }

// Starts from the centre stored in the state and replaces it only when the parking bit, a route
// and a successful destination query come together. With a stored {100, 200} and a destination
// {300, 400}, status 0 gives {300, 400} and any other status leaves {100, 200}.
void search_centre(int32_t* point) {
  point[0] = g_b06.searchCentre[0];
  point[1] = g_b06.searchCentre[1];
  // Around the route's destination; without a planned route the planner's
  // destination is no place to search (a page opened alone stays where the
  // map is rather than showing the land around an old or unset point).
  if ((g_b06.flags & kParkingBit) != 0 && has_route() && services().routeDestination != nullptr) {
    // A separate buffer, so a failed query that has already written something cannot disturb the
    // stored centre in point.
    int32_t dest[2];
    if (services().routeDestination(dest) == 0) point[0] = dest[0], point[1] = dest[1];
  }
}

}  // namespace

TmqParkingPage& tmq_hmi_B06_State() { return g_b06; }

const char* tmq_hmi_B06_GetLayoutName() { return "B06.lay"; }

void tmq_hmi_B06_DistanceText(int32_t metres, char16_t* out, int32_t units) { distance_text(metres, out, units); }

const char16_t* tmq_hmi_B06_DirectionText(int32_t code) { return direction_text(code); }

uint32_t tmq_hmi_B06_MarkerPicture(int32_t place) { return marker_picture(place); }

// A negative count from the service becomes 0, so the paging and marker code can treat it as an
// empty list.
int32_t tmq_hmi_B06_GetResultCount() {
  const int32_t n = services().parkingCount != nullptr ? services().parkingCount() : 0;
  return n < 0 ? 0 : n;
}

// Change the mode through this function: writing detailMode directly would leave the buttons
// showing the previous mode until OnActivate applies it again.
void tmq_hmi_B06_SetDetailMode(int32_t mode) {
  g_b06.detailMode = mode;
  show_detail_buttons(mode, kPlaceIds, kB06More);
}

// Two indices matter here: current_item() is the list's current row and sets the background and
// text state, while selected is the chosen lot and shifts the marker picture by
// kRowSelectedOffset. Both pictures are set before the lot is read, so a failed read still leaves
// them right but does not touch the texts.
int32_t tmq_hmi_B06_DrawResultItem(int32_t index, TmqUiHandle row) {
  const bool arrows = use_arrows();
  const bool current = index == current_item();
  if (row != nullptr) shared_ui::SetPicture(row, current ? kRowCurrentPicture : kRowNormalPicture);
  const int32_t place = place_of(index);
  row_picture(row, "imgPOI1", tmq_hmi_B06_MarkerPicture(place) + (index == g_b06.selected ? kRowSelectedOffset : 0));
  Row r;
  if (!read_result(index, r)) return 0;
  draw_row_texts(row, r, kColourRow, current);
  draw_row_direction(row, r, arrows, kColourRow, current);
  return 0;
}

int32_t tmq_hmi_B06_OnResultClick(int32_t index) {
  g_b06.selected = index;
  // Forgets the map position remembered from a tap; otherwise OnActivate would prefer it to the
  // lot just chosen.
  g_b06.cursor[0] = g_b06.cursor[1] = 0;
  // Mode 2 survives the choice of another lot, so the additional actions stay open; modes 0 and 1
  // both end as 1.
  tmq_hmi_B06_SetDetailMode(g_b06.detailMode == 2 ? 2 : 1);
  Row r;
  if (read_result(index, r) && services().setCentre != nullptr) {
    const int32_t at[2] = {r.result.x, r.result.y};
    services().setCentre(kBrowseCentreByMode, at);
  }
  if (services().redrawAll != nullptr) services().redrawAll();
  return 0;
}

// Next needs at least one lot after the current page. With first 5 and 5 rows per page, 10 lots
// give 9 >= 10 and disable it, while 11 lots give 10 >= 10 and enable it. An empty list gives -1
// on the left and disables it too.
void tmq_hmi_B06_UpdatePriorNext() {
  const int32_t first = first_index(), perPage = items_per_page();
  tmq_ui_SetWidgetEnabled(0, "btnPrior", first > 0 ? 1 : 0);
  tmq_ui_SetWidgetEnabled(0, "btnNext", tmq_hmi_B06_GetResultCount() - 1 >= first + perPage ? 1 : 0);
}

void tmq_hmi_B06_FitMapToResults() {
  int32_t centreAt[2];
  search_centre(centreAt);
  fit_map_to_results(centreAt, tmq_hmi_B06_GetResultCount(), read_result);
}

void tmq_hmi_B06_DrawResultMarkers(int32_t window) {
  draw_result_markers(window, TMQ_B06_PAGE_ID, tmq_hmi_B06_GetResultCount(), g_b06.selected, read_result);
}

// The order matters: the entry view is saved before the map is fitted, the selection is cleared
// before rows are drawn with it, and the search runs before the list, the paging buttons and the
// fit ask for the result count.
void tmq_hmi_B06_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  if (s.selectCategoryTable != nullptr) s.selectCategoryTable(kCategoryTableParking);
  set_page_id(page, TMQ_B06_PAGE_ID);
  g_b06.flags |= kParkingBit;
  g_b06.selected = -1;
  g_b06.cursor[0] = g_b06.cursor[1] = 0;
  g_b06.keepMask = 0;
  save_entry_view(g_b06);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B06_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B06_OnCommand, kWidgets);
  tmq_hmi_BindGuidanceDrawCallbacks();
  tmq_hmi_B06_SetDetailMode(0);
  const int32_t found = s.searchParking != nullptr ? s.searchParking() : 0;
  show("imgNoResults", found <= 0);
  show("lblTextHint", found <= 0);
  setup_result_list(list_count, list_fill, list_select);
  tmq_ui_SetWidgetText(0, "lblTitle", (g_b06.flags & kParkingBit) != 0 ? u"停车场" : u"");
  tmq_hmi_B06_UpdatePriorNext();
  tmq_hmi_B06_FitMapToResults();
  // Stores the text colours of the four row labels under row 9, columns 0 to 3; the row drawing
  // functions are given the same row number.
  for (int32_t column = 0; column < 4; ++column)
    tmq_ui_SaveTextColour(nullptr, 0, kRowLabels[column], kColourRow, column);
  show("lblBGTips", false);
  install_b06_hooks();
  if (TmqUiHandle view = item_view()) shared_ui::Show(view, false);
  focus("btnReturn");
}

void tmq_hmi_B06_OnActivate(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  set_page_id(page, TMQ_B06_PAGE_ID);
  if (s.selectCategoryTable != nullptr) s.selectCategoryTable(kCategoryTableParking);
  int32_t browseCentre[2];
  // Read before the browse mode changes and before the fit below, so that it holds the position
  // the map had on arrival. It becomes the stored search centre and is also passed to
  // recentre_list_page.
  centre(kBrowseCentreBrowse, browseCentre);
  if (s.setBrowseMode != nullptr) s.setBrowseMode(1);
  g_b06.searchCentre[0] = browseCentre[0];
  g_b06.searchCentre[1] = browseCentre[1];
  g_b06.savedScaleLevel = s.scaleLevel != nullptr ? s.scaleLevel() : 0;
  g_b06.keepMask = 0;
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  tmq_hmi_B06_SetDetailMode(g_b06.detailMode);
  tmq_hmi_B06_FitMapToResults();
  show("lblBGTips", false);
  // A remembered cursor is any but 0, 0.
  const bool cursorSet = g_b06.cursor[0] != 0 || g_b06.cursor[1] != 0;
  Row r;
  // A remembered cursor outranks the chosen lot. With cursor {0, 0} and selected 3, lot 3 is
  // passed on if it can be read; with cursor {5, 0} a null pointer is passed instead. This runs
  // after the fit, so the final centre is not overwritten by it.
  const bool chosen = !cursorSet && g_b06.selected >= 0 && read_result(g_b06.selected, r);
  recentre_list_page(browseCentre, cursorSet, g_b06.cursor, chosen ? &r : nullptr);
}

int32_t tmq_hmi_B06_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  // A result of 1 means the command is left to the page and id is to be used; any other result is
  // returned at once.
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  list_page_command(g_b06, id, kButtons, read_result, tmq_hmi_B06_SetDetailMode, nullptr);
  return 0;
}

int32_t tmq_hmi_B06_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B06_OnMapTap(const TmqPoint16*) {
  if (shared_ui::KeyFocus()) focus("btnSetAs");
  // Keeps the map centre, not the tapped point, as the cursor. From then on it takes precedence
  // over the selection when the page is activated, until a list choice or a new OnInit clears it.
  centre(kBrowseCentreByMode, g_b06.cursor);
  if (services().flushMouse != nullptr) services().flushMouse();
  return 0;
}
int tmq_hmi_B06_OnMapTouch(const TmqUiEvent*) { return 0; }

int tmq_hmi_B06_OnDragStart(int) {
  list_drag_start();
  return 0;
}

int tmq_hmi_B06_OnDragEnd(int, int, int, int) {
  list_drag_end(g_b06.cursor);
  return 0;
}

int32_t tmq_hmi_B06_OnBeforeDraw(TmqUiHandle) {
  list_before_draw();
  return 0;
}

void tmq_hmi_B06_OnAfterDraw(TmqUiHandle) {
  if (services().refreshClock != nullptr) services().refreshClock();
}

void tmq_hmi_B06_OnExit(TmqUiHandle page) { leave_list_page(g_b06, page); }

void tmq_hmi_JoinParkingPage() { TMQ_HMI_JOIN_PAGE(B06, TMQ_B06_PAGE_ENTRY); }
