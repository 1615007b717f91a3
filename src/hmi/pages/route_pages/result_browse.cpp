// The result browse page B01: the page frame, its buttons and the map state
// it saves and restores. The list, its texts and the map markers are in
// result_list.cpp.
#include "hmi/pages/route_pages/result_browse.h"

#include <cstring>

#include "core/startup.h"
#include "hmi/input/input_state.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/route_pages/page_widgets.h"
#include "hmi/pages/route_pages/result_list.h"
#include "hmi/pages/route_pages/route_pages.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using namespace route_pages;

TmqResultBrowseServices g_services{};
TmqResultBrowseState g_state{};

TmqRoutePageServices& map() { return tmq_hmi_RoutePageServices(); }
TmqResultBrowseState& st() { return g_state; }

// A name ending in 1 is the code-tip layout's twin of the list layout's button. OnCommand sends
// both twins to the same action, so an id added for one layout needs its twin in that switch too.
enum : int32_t {
  kReturn = 1,
  kReturn1 = 2,
  kExit = 3,
  kPrior = 4,
  kNext = 5,
  kStart = 6,
  kAddressBook = 7,
  kVia = 8,
  kMore = 9,
  kSetAs = 10,
  kStart1 = 11,
  kAddressBook1 = 12,
  kVia1 = 13,
  kMore1 = 14,
  kSetAs1 = 15,
  kSwitchLayout = 16,
};
constexpr uint32_t kPanelBackground = 2012141, kTimedDayNightButton = 2012015, kTimedDayNightButton2 = 2012016;
constexpr uint32_t kListPicture = 43180, kCodeTipPicture = 43170;
constexpr int32_t kTextAddressAdded = 138, kTextAddressRefused = 139;
constexpr int32_t kCentreMap = 2, kCentreBrowse = 1;
// A set bit means that part of the map state is already dealt with, and tmq_hmi_B01_OnExit skips
// it. With flags 0 OnExit puts back browse mode, centre, scales and view; with kRestoreBrowse (2)
// alone it still puts back the other parts.
enum : uint32_t { kRestoreCentre = 1, kRestoreBrowse = 2, kRestoreViewScale = 4, kRestoreView = 8, kRestore2d = 0x10 };
constexpr uint32_t kRestoreAll = kRestoreCentre | kRestoreBrowse | kRestoreViewScale | kRestoreView | kRestore2d;

// OnCommand and tmq_hmi_B01_DrawMapMarkers recognise B01 as the top page by this userValue. OnInit
// and OnActivate write the id and OnExit writes 0, so the markers stop with the page. A null page
// is ignored.
void set_page_id(TmqUiHandle page, uint32_t id) {
  if (TmqUiItem* item = page != nullptr ? tmq_ui_Item(page) : nullptr) item->userValue = id;
}

// btnReturn1 starts hidden because the page opens in the list layout; switch_layout shows it
// later. The list is bound without a handler since its row clicks arrive through the callback
// given in tmq_hmi_B01_SetUpList.
const shared_ui::BindEntry kWidgets[] = {
    {kReturn, "btnReturn", shared_ui::kHandler},
    {kReturn1, "btnReturn1", shared_ui::kHandler | shared_ui::kHidden},
    {kExit, "btnExit", shared_ui::kHandler},
    {kPrior, "btnPrior", shared_ui::kHandler},
    {kNext, "btnNext", shared_ui::kHandler},
    {kStart, "btnStarted", shared_ui::kHandler},
    {kStart1, "btnStarted1", shared_ui::kHandler},
    {kAddressBook, "btnAddrBook", shared_ui::kHandler},
    {kAddressBook1, "btnAddrBook1", shared_ui::kHandler},
    {kVia, "btnPassed", shared_ui::kHandler},
    {kVia1, "btnPassed1", shared_ui::kHandler},
    {kMore, "btnMore", shared_ui::kHandler},
    {kMore1, "btnMore1", shared_ui::kHandler},
    {kSetAs, "btnSetAs", shared_ui::kHandler},
    {kSetAs1, "btnSetAs1", shared_ui::kHandler},
    {kSwitchLayout, "btnHideJv1", shared_ui::kHandler},
    {kPanelBackground, "imgBGPPoi", shared_ui::kNoHandler},
    {kResultListId, "lstlstSearchResults", shared_ui::kNoHandler},
};

// Works from layoutMode alone, so callers set the mode first. The road labels shown here are
// settled again before every draw by tmq_hmi_B01_ShowPlaceLabels, which hides them when there is
// no place text.
void show_layout() {
  const bool list = st().layoutMode == 1;
  for (const char* layer : {"Browse", "SearchResults", "POIList"}) tmq_ui_SetLayerVisible(0, layer, list ? 1 : 0);
  tmq_ui_SetLayerVisible(0, "Browse1", list ? 0 : 1);
  // The code tip stands over the map in a layer of its own.
  tmq_ui_SetLayerVisible(0, "CodeTip", list ? 0 : 1);
  Show("lblCurRoad", list);
  Show("lblCurRoad1", !list);
  tmq_ui_SetWidgetVisible(kPanelBackground, nullptr, list ? 1 : 0);
  tmq_ui_SetButtonImages(kSwitchLayout, nullptr, list ? kListPicture : kCodeTipPicture);
}

// Set 0 hides the action buttons, set 1 shows "set as" and "more", set 2 replaces "more" with
// start, address book and via. The number is kept in the state so that OnActivate can show the
// same set again.
void show_button_set(int32_t set) {
  st().buttonSet = set;
  const bool second = set == 2, any = set != 0;
  for (const char* name : {"btnSetAs", "btnSetAs1", "imgDest", "imgDest1"}) Show(name, any);
  for (const char* name : {"btnStarted", "btnStarted1", "btnAddrBook", "btnAddrBook1", "btnPassed", "btnPassed1"})
    Show(name, second);
  for (const char* name : {"btnMore", "btnMore1"}) Show(name, set == 1);
  if (second) {
    // A via point needs a route to belong to: with no segments the two via buttons stay visible
    // but disabled.
    const bool route = Ask(map().segmentCount) > 0;
    for (const char* name : {"btnPassed", "btnPassed1"}) tmq_ui_SetWidgetEnabled(0, name, route ? 1 : 0);
  }
  // Under key operation the focus moves to the action buttons, and the list gives up its
  // highlighted item first so that a row and a button are not both marked.
  if (any && shared_ui::KeyFocus()) {
    tmq_hmi_B01_SetCurrentItem(-1);
    tmq_ui_FocusWidget(tmq_ui_TopPage(), kSetAs, nullptr);
    if (second) tmq_ui_FocusWidget(tmq_ui_TopPage(), kSetAs1, nullptr);
  }
}

// The map as the page found it, but for what the actions already handled.
void put_map_back() {
  TmqResultBrowseState& s = st();
  // The page's own scale is read before the first view change, because OnActivate needs it when
  // the user comes back. After that each saved level is set under the view it was read in:
  // saved2dScale under view 0, savedScale under savedView. Changing this order would pair a level
  // with the wrong view.
  s.pageScale = Ask(map().getScaleLevel);
  Ask(map().setViewKind, 0);
  Ask(map().setScaleLevel, s.saved2dScale);
  Ask(map().setViewKind, s.savedView);
  Ask(map().setScaleLevel, s.savedScale);
}

// The point an action uses: the row's own point and name while the map still
// stands on it, else the map centre without a name.
struct RowPoint {
  TmqMapPoint point{};
  TmqMapPoint recordPoint{}, navigationPoint{};
  char16_t name[32] = {};
  bool own = false;
};
RowPoint row_point() {
  RowPoint r;
  int32_t centre[2] = {};
  Ask(map().getCenter, kCentreMap, static_cast<int32_t*>(centre));
  r.point = {centre[0], centre[1]};
  // Every action that asks for its point also makes OnExit leave the browse mode as it is.
  st().restoreFlags |= kRestoreBrowse;
  TmqPoiResult record{};
  // The row counts as the action's point only while the map centre equals its x and y exactly.
  // After a drag the centre differs, own stays false and the callers pass the bare centre with a
  // null name.
  if (st().currentRow >= 0 && tmq_hmi_B01_ReadRow(st().currentRow, &record, nullptr) && record.x == centre[0] &&
      record.y == centre[1]) {
    r.own = true;
    r.recordPoint = {record.x, record.y};
    // The second coordinate pair is used when either of its values is non-zero. A record at (100,
    // 200) with x2 = y2 = 0 navigates to (100, 200); with x2 = 105, y2 = 198 it navigates to (105,
    // 198), while recordPoint stays (100, 200).
    r.navigationPoint = record.x2 != 0 || record.y2 != 0 ? TmqMapPoint{record.x2, record.y2} : r.recordPoint;
    r.point = r.navigationPoint;
    std::memcpy(r.name, record.name, sizeof r.name);
    r.name[std::size(r.name) - 1] = 0;
  }
  return r;
}

void set_as_start() {
  RowPoint r = row_point();
  // OnExit restores savedCentre unless kRestoreCentre is set, so overwriting it here makes the map
  // end up on the chosen start instead of where it stood when the page opened.
  st().savedCentre = r.point;
  if (r.own) {
    st().startFromResult[0] = r.recordPoint;
    st().startFromResult[1] = r.navigationPoint;
  }
  if (g_services.planFromPoint) g_services.planFromPoint(&r.point, r.own ? r.name : nullptr);
}
void set_as_via() {
  // The view and scales go back before the planning module is called. put_map_back does not set
  // the centre, which row_point reads next to decide whether the row still applies.
  put_map_back();
  RowPoint r = row_point();
  if (r.own) st().viaFromResult = r.recordPoint;
  if (g_services.addViaPoint) g_services.addViaPoint(&r.point, r.own ? r.name : nullptr);
}
void set_as_destination() {
  put_map_back();
  RowPoint r = row_point();
  if (r.own) {
    st().destinationFromResult[0] = r.recordPoint;
    st().destinationFromResult[1] = r.navigationPoint;
  }
  if (g_services.planToPoint) g_services.planToPoint(&r.point, r.own ? r.name : nullptr);
}
void add_to_address_book() {
  RowPoint r = row_point();
  // A null service counts as a refusal, as does any answer but 0, so the user gets a tip either
  // way.
  const bool added =
      g_services.addToAddressBook != nullptr && g_services.addToAddressBook(&r.point, r.own ? r.name : nullptr) == 0;
  const char16_t* text = map().text != nullptr ? map().text(added ? kTextAddressAdded : kTextAddressRefused) : nullptr;
  if (map().showTip) map().showTip(text != nullptr ? text : u"");
  Ask(map().redrawMap, 1, 0);
}

void page_through(int32_t direction) {
  TmqResultBrowseState& s = st();
  TmqPoiResult own{};
  // The map returns to the result itself, not to a row of the new page, because after paging no
  // row is chosen: currentRow becomes -1 and the action buttons are hidden.
  if (Ask(g_services.result, static_cast<int32_t>(s.resultIndex), &own, static_cast<TmqPoiResultDetail*>(nullptr)) ==
      0) {
    const int32_t centre[2] = {own.x, own.y};
    Ask(map().setCenter, kCentreMap, static_cast<const int32_t*>(centre));
  }
  Ask(map().redrawMap, 1, 1);
  tmq_hmi_B01_SetCurrentItem(-1);
  s.currentRow = -1;
  // The target may lie outside the list; tmq_hmi_B01_SetFirstRow clamps it. With 5 rows per page,
  // going back from row 3 asks for -2 and gets 0. The paging buttons are updated last since they
  // depend on the new first row.
  tmq_hmi_B01_SetFirstRow(s.firstRow + direction * s.rowsPerPage);
  show_button_set(0);
  tmq_hmi_B01_UpdatePagingButtons();
}

void switch_layout() {
  Ask(map().redrawMap, 1, 0);
  if (st().layoutMode == 1) {
    st().layoutMode = 0;
    // The tip's text is made from the current row before show_layout brings its layer up.
    tmq_hmi_B01_ShowCodeTip();
  } else {
    st().layoutMode = 1;
  }
  show_layout();
  const bool tip = st().layoutMode != 1;
  tmq_ui_SetWidgetVisible(kReturn1, nullptr, tip ? 1 : 0);
  Show("vlbTips", tip);
}

void moved_centre_from_map() {
  int32_t centre[2] = {};
  Ask(map().getCenter, kCentreMap, static_cast<int32_t*>(centre));
  st().movedCentre = {centre[0], centre[1]};
}
void focus_set_as() {
  if (shared_ui::KeyFocus()) tmq_ui_FocusWidget(tmq_ui_TopPage(), st().layoutMode == 1 ? kSetAs : kSetAs1, nullptr);
}
// The map centres on the tapped point: the actions use it from now on.
int32_t on_map_tap(const TmqPoint16* p) {
  TmqMapPoint m{};
  // If the screen point cannot be converted, movedCentre keeps its earlier value. A stored point
  // takes precedence over the current row when OnActivate centres the map.
  if (p != nullptr && g_services.toMap != nullptr && g_services.toMap(p->x, p->y, &m)) st().movedCentre = m;
  focus_set_as();
  return 0;
}
int32_t on_map_touch(const TmqUiEvent*) { return 0; }
// A drag leaves the map away from the row, so the new centre is remembered for OnActivate. The row
// itself stays current; row_point notices the difference by comparing coordinates.
void after_drag_end() {
  focus_set_as();
  moved_centre_from_map();
}

}  // namespace

TmqResultBrowseServices& tmq_hmi_ResultBrowseServices() { return g_services; }
TmqResultBrowseState& tmq_hmi_ResultBrowseState() { return g_state; }
// Clears the service words along with the state, so the modules have to be joined again before the
// page can read results.
void tmq_hmi_ResetResultBrowse() {
  g_services = TmqResultBrowseServices{};
  g_state = TmqResultBrowseState{};
}

const char* tmq_hmi_B01_GetLayoutName() { return "B01.lay"; }

void tmq_hmi_B01_GetPoint(TmqPoiResult* out) {
  if (out == nullptr) return;
  *out = TmqPoiResult{};
  // A failed read may have left part of a record behind, so the output is cleared again: callers
  // get a full record or zeros.
  if (st().currentRow >= 0 && !tmq_hmi_B01_ReadRow(st().currentRow, out, nullptr)) *out = TmqPoiResult{};
}

void tmq_hmi_B01_OnInit(TmqUiHandle page) {
  TmqResultBrowseState& s = st();
  // The result index is set by whoever opens the page and must survive the reset; every other word
  // starts from its default.
  const int16_t index = s.resultIndex;
  const TmqResultBrowseState fresh{};
  s = fresh;
  s.resultIndex = index;
  set_page_id(page, TMQ_B01_PAGE_ID);
  s.layoutMode = 1;
  // Browse mode and centre are read before setBrowseMode, scale and view before setViewKind(0),
  // and saved2dScale after it. OnExit relies on these being the values from before the page
  // changed anything, apart from the 2-D level, which is read under view 0.
  s.savedBrowseMode = Ask(map().getBrowseMode);
  int32_t centre[2] = {};
  Ask(map().getCenter, kCentreBrowse, static_cast<int32_t*>(centre));
  s.savedCentre = {centre[0], centre[1]};
  Ask(map().setBrowseMode, 1);
  s.savedScale = Ask(map().getScaleLevel);
  s.savedView = Ask(map().getViewKind);
  s.currentRow = 0;
  s.movedCentre = {};
  s.restoreFlags = 0;
  Ask(map().setViewKind, 0);
  s.saved2dScale = Ask(map().getScaleLevel);
  // Has to come before tmq_hmi_B01_UpdateRowCount, which may search again with this text. Text
  // that fills the field loses its last character to the terminator.
  std::memcpy(s.searchText, tmq_hmi_Input().text, sizeof s.searchText);
  s.searchText[std::size(s.searchText) - 1] = 0;
  tmq_hmi_B01_UpdateRowCount();

  tmq_ui_BindMapOverlay(page, tmq_hmi_B01_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B01_OnCommand, kWidgets);
  tmq_ui_StartResultListMarquee(page);
  tmq_hmi_BindGuidanceDrawCallbacks();
  show_button_set(1);

  // The row labels' normal colours are kept before the list is set up: its
  // first fill gives the labels the kept colours, which would be kept again
  // as they were before any was kept (black).
  tmq_hmi_B01_SaveRowColours();
  tmq_hmi_B01_SetUpList();
  tmq_hmi_B01_ShowPageLabel();
  tmq_hmi_B01_ShowTitle();
  tmq_hmi_B01_UpdatePagingButtons();
  tmq_hmi_B01_FitMap();
  // Read after FitMap, so that OnActivate returns to the fitted level and not to the one found on
  // entry.
  s.pageScale = Ask(map().getScaleLevel);
  tmq_ui_RefreshZoomWidgets();
  tmq_hmi_B01_ShowParentName();
  Show("lblBGTips", false);

  InstallMapHooks(reinterpret_cast<void*>(&on_map_tap), reinterpret_cast<void*>(&on_map_touch), nullptr,
                  after_drag_end);
  show_layout();
  tmq_ui_FocusWidget(page, kReturn, nullptr);
}

void tmq_hmi_B01_OnActivate(TmqUiHandle page) {
  TmqResultBrowseState& s = st();
  set_page_id(page, TMQ_B01_PAGE_ID);
  tmq_hmi_B01_UpdateRowCount();
  Ask(map().setViewKind, 0);
  Ask(map().setScaleLevel, s.pageScale);
  Ask(map().setBrowseMode, 1);
  // The page has changed the map again, so whatever an action or the toolbar marked as handled
  // must be restored by the next OnExit.
  s.restoreFlags = 0;
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  Show("lblBGTips", false);
  // The remembered row widget is dropped so that OnPageChange does not repaint one from the
  // earlier showing; DrawRow sets it anew.
  s.highlightedRow = nullptr;
  show_button_set(s.buttonSet);
  tmq_ui_RefreshZoomWidgets();
  tmq_hmi_B01_ShowParentName();
  TmqPoiResult record{};
  // Both coordinates must be non-zero for a moved centre to count. Without one the current row's
  // point is used, and with currentRow -1 after paging the centre is left alone.
  if (s.movedCentre.x != 0 && s.movedCentre.y != 0) {
    const int32_t centre[2] = {s.movedCentre.x, s.movedCentre.y};
    Ask(map().setCenter, kCentreMap, static_cast<const int32_t*>(centre));
  } else if (s.currentRow >= 0 && tmq_hmi_B01_ReadRow(s.currentRow, &record, nullptr)) {
    const int32_t centre[2] = {record.x, record.y};
    Ask(map().setCenter, kCentreMap, static_cast<const int32_t*>(centre));
  }
  Ask(map().redrawMap, 1, 0);
}

int32_t tmq_hmi_B01_OnCommand(TmqUiHandle widget) {
  const int32_t id = IdOf(widget);
  // The list may have scrolled without a command, so firstRow and rowsPerPage are read from it
  // before paging uses them.
  tmq_hmi_B01_ReadRowView();
  if (tmq_ui_HandleMapToolbar(id) == 0) {
    TmqUiHandle top = tmq_ui_TopPage();
    // A toolbar key can open another page. The map is then put back at once and all flags are set,
    // so that OnExit does not change the map afterwards.
    if (top != nullptr && tmq_ui_Item(top)->userValue != TMQ_B01_PAGE_ID) {
      put_map_back();
      st().restoreFlags = kRestoreAll;
    }
    return 0;
  }
  switch (id) {
    case kReturn:
    case kReturn1:
      st().returnMarker = -1;
      Ask(map().back);
      break;
    case kExit:
      Ask(map().home);
      break;
    case kPrior:
      page_through(-1);
      break;
    case kNext:
      page_through(1);
      break;
    case kStart:
    case kStart1:
      set_as_start();
      break;
    case kAddressBook:
    case kAddressBook1:
      add_to_address_book();
      break;
    case kVia:
    case kVia1:
      set_as_via();
      break;
    case kMore:
    case kMore1:
      show_button_set(2);
      break;
    case kSetAs:
    case kSetAs1:
      set_as_destination();
      break;
    case kSwitchLayout:
      switch_layout();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_B01_OnRowClick(int32_t row) {
  TmqResultBrowseState& s = st();
  s.currentRow = row;
  // A chosen row replaces an earlier drag or tap. The centre is set to x and y, not x2 and y2,
  // because row_point compares against x and y to recognise the row.
  s.movedCentre = {};
  // An opened second set stays open when another row is chosen; from 0 or 1 the first set is
  // shown.
  show_button_set(s.buttonSet == 2 ? 2 : 1);
  TmqPoiResult record{};
  if (tmq_hmi_B01_ReadRow(row, &record, nullptr)) {
    const int32_t centre[2] = {record.x, record.y};
    Ask(map().setCenter, kCentreMap, static_cast<const int32_t*>(centre));
  }
  Ask(map().redrawMap, 1, 0);
  return 0;
}

int32_t tmq_hmi_B01_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int32_t tmq_hmi_B01_OnBeforeDraw(TmqUiHandle page) {
  // ShowPlaceLabels must follow, as it shows the same share button under the stricter condition
  // that there is a place text.
  tmq_hmi_B01_UpdateShareButton();
  tmq_hmi_B01_ShowPlaceLabels();
  if (tmq_ui_IsTimedDayNightMode()) {
    tmq_ui_SetLayerVisible(0, "SystemTime", tmq_hmi_RoutePagesState().mapDrag == 1 ? 0 : 1);
    tmq_ui_SetWidgetEnabled(kTimedDayNightButton, nullptr, 0);
    tmq_ui_SetWidgetEnabled(kTimedDayNightButton2, nullptr, 0);
  }
  TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  const int32_t f = IdOf(focused);
  // With the focus on one of these keys no list row may look selected as well.
  if (f == kReturn || f == kPrior || f == kNext) tmq_hmi_B01_SetCurrentItem(-1);
  return 0;
}

void tmq_hmi_B01_OnAfterDraw(TmqUiHandle page) {
  // Only a page with a clock of its own asks for it: the widget cache may
  // still hold the map page's, which would be drawn over the back key.
  if (shared_ui::WidgetByName("lblSystemTime") != nullptr) Ask(map().refreshClock);
  if (st().layoutMode != 1) return;
  // The state comes from tmq_hmi_B01_OnPageChange. With 0, a single page, the buttons stay as
  // tmq_hmi_B01_UpdatePagingButtons left them.
  switch (st().pagingState) {
    case 1:
      tmq_ui_SetWidgetEnabled(kPrior, nullptr, 0);
      tmq_ui_SetWidgetEnabled(kNext, nullptr, 1);
      break;
    case 2:
      tmq_ui_SetWidgetEnabled(kPrior, nullptr, 1);
      tmq_ui_SetWidgetEnabled(kNext, nullptr, 1);
      break;
    case 3:
      tmq_ui_SetWidgetEnabled(kPrior, nullptr, 1);
      tmq_ui_SetWidgetEnabled(kNext, nullptr, 0);
      break;
    default:
      break;
  }
  TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  const int32_t f = IdOf(focused);
  // Focus must not rest on a disabled key: on reaching the last page with "next" focused, it moves
  // to "previous".
  if ((f == kPrior || f == kNext) && !tmq_ui_IsWidgetEnabled(static_cast<uint32_t>(f), nullptr))
    tmq_ui_FocusWidget(page, f == kPrior ? kNext : kPrior, nullptr);
}

void tmq_hmi_B01_OnExit(TmqUiHandle page) {
  const TmqResultBrowseState& s = st();
  if ((s.restoreFlags & kRestoreBrowse) == 0) Ask(map().setBrowseMode, s.savedBrowseMode);
  if ((s.restoreFlags & kRestoreCentre) == 0) {
    const int32_t centre[2] = {s.savedCentre.x, s.savedCentre.y};
    Ask(map().setCenter, kCentreBrowse, static_cast<const int32_t*>(centre));
  }
  // The 2-D level goes first because it needs view 0; the saved view and then its own scale
  // follow, so the map ends in the view it was found in.
  if ((s.restoreFlags & kRestore2d) == 0) {
    Ask(map().setViewKind, 0);
    Ask(map().setScaleLevel, s.saved2dScale);
  }
  if ((s.restoreFlags & kRestoreView) == 0) Ask(map().setViewKind, s.savedView);
  if ((s.restoreFlags & kRestoreViewScale) == 0) {
    Ask(map().setViewKind, s.savedView);
    Ask(map().setScaleLevel, s.savedScale);
  }
  set_page_id(page, 0);
}

void tmq_hmi_JoinResultBrowse() {
  tmq_hmi_B01_JoinModules(&g_services);
  // The initialisers are positional and must follow the field order of TmqPageEntry.
  const TmqPageEntry b01{tmq_hmi_B01_GetLayoutName, tmq_hmi_B01_OnInit,  tmq_hmi_B01_OnCommand,
                         tmq_hmi_B01_OnActivate,    tmq_hmi_B01_OnInput, tmq_hmi_B01_OnBeforeDraw,
                         tmq_hmi_B01_OnAfterDraw,   tmq_hmi_B01_OnExit,  tmq_hmi_B01_GetLayoutName};
  tmq_ui_SetPageHandlers(TMQ_B01_PAGE_ENTRY, &b01);
}
