// The paged result list beside the map that the parking page B06 and the
// nearby results page B4 share: the list's item view, the row texts and
// pictures, the map fitted to the results of the list page and the numbered
// markers drawn on the map.
#pragma once

#include <cstdint>

#include "hmi/pages/browse_pages/browse_common.h"
#include "poi/search_types.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"

namespace browse {

// Bits of the list pages' do-not-restore masks: the parts of the map view
// saved on entry that the exit leaves as they are.
enum : uint32_t {
  kListKeepCentre = 1u << 0,
  kListKeepBrowseMode = 1u << 1,
  kListKeepScale = 1u << 2,
  kListKeepViewKind = 1u << 3,
  kListKeep2dLevel = 1u << 4,
};

// The steps below take the page's record (`keepMask`, `level2d`,
// `searchCentre`, `savedBrowseMode`, `savedScaleLevel`, `savedViewKind`).

// The view the route actions plan in: the 2-D level, then the view saved on
// entry.
template <typename Page>
void restore_plan_view(const Page& p) {
  TmqBrowseServices& s = services();
  if (s.setViewKind != nullptr) s.setViewKind(0);
  if (s.setScaleLevel != nullptr) s.setScaleLevel(p.level2d);
  if (s.setViewKind != nullptr) s.setViewKind(p.savedViewKind);
  if (s.setScaleLevel != nullptr) s.setScaleLevel(p.savedScaleLevel);
}

// The map view saved on entry put back at the exit, but for the parts the
// page's mask keeps.
template <typename Page>
void restore_saved_view(const Page& p) {
  TmqBrowseServices& s = services();
  const uint32_t keep = p.keepMask;
  if ((keep & kListKeepBrowseMode) == 0 && s.setBrowseMode != nullptr) s.setBrowseMode(p.savedBrowseMode);
  if ((keep & kListKeepCentre) == 0 && s.setCentre != nullptr) s.setCentre(kBrowseCentreBrowse, p.searchCentre);
  if ((keep & kListKeep2dLevel) == 0) {
    if (s.setViewKind != nullptr) s.setViewKind(0);
    if (s.setScaleLevel != nullptr) s.setScaleLevel(p.level2d);
  }
  if ((keep & kListKeepViewKind) == 0 && s.setViewKind != nullptr) s.setViewKind(p.savedViewKind);
  if ((keep & kListKeepScale) == 0 && s.setScaleLevel != nullptr) s.setScaleLevel(p.savedScaleLevel);
}

// The button ids of the place actions of a list page.
struct PlaceActionIds {
  int32_t started, addressBook, passed, setAs;
};
// The buttons of detail mode `mode` (0 nothing chosen, 1 a result chosen, 2
// its further actions, `more` the button that opens them); on a choice the
// set-as button takes the key focus from the list.
void show_detail_buttons(int32_t mode, const PlaceActionIds& ids, int32_t more);
// The place actions on the point `at` named `name` (the chosen result's
// name, or null): plan from it, add it to the address book, plan through it
// or to it; the browse mode then stays at the exit. True when the id was one
// of them.
template <typename Page>
bool place_action(Page& p, int32_t id, const PlaceActionIds& ids, const int32_t* at, const char16_t* name) {
  TmqBrowseServices& s = services();
  if (id == ids.started) {
    p.keepMask |= kListKeepBrowseMode;
    p.searchCentre[0] = at[0];
    p.searchCentre[1] = at[1];
    if (s.planFromPoint != nullptr) s.planFromPoint(at, name);
  } else if (id == ids.addressBook) {
    add_to_address_book(at, name, false);
  } else if (id == ids.passed) {
    restore_plan_view(p);
    p.keepMask |= kListKeepBrowseMode;
    if (s.addViaAndPlan != nullptr) s.addViaAndPlan(at, name);
  } else if (id == ids.setAs) {
    restore_plan_view(p);
    p.keepMask |= kListKeepBrowseMode;
    if (s.planToPoint != nullptr) s.planToPoint(at, name);
  } else {
    return false;
  }
  return true;
}

// One result of a list: the point, its distance and direction code, and the
// area and road texts of its place.
struct ResultRow {
  TmqPoiResult result{};
  int32_t distance = 0, direction = 0;
  char16_t area[32] = {}, road[32] = {};
};
// Reads result `index` of a page's list; false when it cannot be read.
using ResultReader = bool (*)(int32_t index, ResultRow& row);

inline constexpr uint32_t kResultList = 2012276, kResultPanel = 2012141;
inline constexpr uint32_t kRowCurrentPicture = 64010, kRowNormalPicture = 43190;
inline constexpr uint32_t kRowSelectedOffset = 1, kMarkerSelectedOffset = 2;
inline constexpr const char* kRowLabels[] = {"lblPOI", "lblAreaRoad", "lblDistance", "lblEast"};
inline constexpr int32_t kArrowSpeed = 19438;  // knots x 3600, about 10 km/h
inline constexpr int32_t kListCategoryTableDefault = 1;

// The result list of the page on top and its item view.
TmqUiHandle result_list();
TmqUiHandle result_item_view();
int32_t first_index();
// Items on one list page; never 0, so a row's place on its page is defined.
int32_t items_per_page();
int32_t current_item();
void set_current_item(int32_t index);
// The place of a result on its list page (0 for the first row).
int32_t place_of(int32_t index);
// Scrolls the list so that the page starts at `first`.
void scroll_list_to(int32_t first);

// "%dm" below 1000 m, else "%d.%dkm" with the tenths truncated.
void distance_text(int32_t metres, char16_t* out, int32_t units);
// The compass word of a direction code 1..8, empty for other codes.
const char16_t* direction_text(int32_t code);
// The arrow picture of a direction code 1..8 (0 for other codes).
uint32_t direction_arrow(int32_t code);
// The number marker of a row's place on its list page.
uint32_t marker_picture(int32_t place);

// A row's child widget by name (the widgets of the row's layer, or of a row
// layer given itself), or null.
TmqUiHandle row_child(TmqUiHandle row, const char* name);
// A row's child widgets: text with the saved or the focus colour, picture,
// visibility.
void row_label(TmqUiHandle row, const char* name, const char16_t* text, int32_t colourRow, int32_t column,
               bool current);
void row_picture(TmqUiHandle row, const char* name, uint32_t picture);
void row_show(TmqUiHandle row, const char* name, bool on);
// Name, area and road and distance of a result row (the direction is the page's).
void draw_row_texts(TmqUiHandle row, ResultRow& r, int32_t colourRow, bool current);
// The direction column of a row: its arrow while the page shows arrows and
// the code has one, else its compass word.
void draw_row_direction(TmqUiHandle row, const ResultRow& r, bool arrows, int32_t colourRow, bool current);

// Centres the map (by the browse mode, in the 2-D north-up view) on the
// search centre and, with results, fits the scale to the results of the list
// page around it, beside the result panel.
void fit_map_to_results(const int32_t* searchCentre, int32_t count, ResultReader read);
// The markers of the list page while the page with `pageId` is on top; the
// selected result is drawn last, with its own marker.
void draw_result_markers(int32_t window, uint32_t pageId, int32_t count, int32_t selected, ResultReader read);

// Hands the list its data source and click handler, keeping its current item.
void setup_result_list(TmqUiCountFn count, int32_t (*fill)(int32_t, TmqUiHandle), TmqListSelectFn select);

void set_page_id(TmqUiHandle page, uint32_t id);
// The widget with the key focus on the page on top (null: none).
TmqUiHandle focused_widget();
// Before a list page draws: the place under the cursor, and no current row
// while Return, Prior or Next has the key focus.
void list_before_draw();

// The map view found on entry saved into the page's record (as `save_view`
// does), the browse centre as the search centre.
template <typename Page>
void save_entry_view(Page& p) {
  save_view_fields(p.savedBrowseMode, p.searchCentre, p.savedScaleLevel, p.savedViewKind, p.level2d);
}

// A list page left: the default category table, the saved map view put
// back but for the kept parts, the page id and the host callbacks cleared.
template <typename Page>
void leave_list_page(const Page& p, TmqUiHandle page) {
  TmqBrowseServices& s = services();
  if (s.selectCategoryTable != nullptr) s.selectCategoryTable(kListCategoryTableDefault);
  restore_saved_view(p);
  set_page_id(page, 0);
  tmq_ui_ClearHostCallbacks();
}

// The buttons every list page has: the place actions, Return, Exit and More.
struct ListPageButtons {
  PlaceActionIds place;
  int32_t back, home, more;
};
// A list page's common buttons: the place actions on the map centre, named
// after the chosen result; Return (the return marker set) and Exit, each
// followed by `left` (null: nothing); More opens detail mode 2. True when
// the id was one of them.
template <typename Page>
bool list_page_command(Page& p, int32_t id, const ListPageButtons& b, ResultReader read, void (*setDetailMode)(int32_t),
                       void (*left)()) {
  TmqBrowseServices& s = services();
  int32_t at[2];
  centre(kBrowseCentreByMode, at);
  ResultRow r;
  const char16_t* name = p.selected >= 0 && read(p.selected, r) ? name_at(r.result, at) : nullptr;
  if (place_action(p, id, b.place, at, name)) return true;
  if (id == b.back) {
    handover().returnMarker = 0xFFFFFFFFu;
    if (s.goBack != nullptr) s.goBack();
  } else if (id == b.home) {
    if (s.goHome != nullptr) s.goHome();
  } else if (id == b.more) {
    setDetailMode(2);
    return true;
  } else {
    return false;
  }
  if (left != nullptr) left();
  return true;
}

// Coming back to a list page: the browse centre put back, then the map
// centred on the remembered cursor when `cursorSet`, else on the chosen
// result (null: none); then a full redraw.
void recentre_list_page(const int32_t* browseCentre, bool cursorSet, const int32_t* cursor, const ResultRow* chosen);

}  // namespace browse
