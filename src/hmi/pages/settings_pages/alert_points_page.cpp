// The user alert points: the list M6 (with the way to add one through the
// keyword search and the destination browse page), the deletion of several
// at once M60, the stored point M61 with its small map and the new point M64.
// All work on one work record and store it through the user-camera store.
#include <cstring>
#include <string_view>

#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/settings_pages/settings_kit.h"
#include "hmi/pages/system_pages/text_codec.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace set_page;

namespace {

// Lists the user's alert points and lets them be added, renamed, moved and deleted. The pages
// share State(): cameraIndex says which point is being edited and camera holds its working copy,
// filled from the store by a row click on M6 or from a search result for a new point. M61 edits
// write through to the store, while M64 gathers changes in the working copy until Confirm adds or
// replaces a point. Places are chosen on browse pages, which exchange data with these pages
// through the browse hand-over.
constexpr uint32_t kList = 2012276;
constexpr uint32_t kMapView = 2012293;
constexpr uint32_t kOptUserCameras = 1u << 21;
constexpr int32_t kIconQuestion = 48, kIconError = 16;
constexpr int32_t kTextDeleteMarked = 123, kTextDeleteOne = 55, kTextNameTaken = 36;
constexpr int32_t kTextKind1 = 51, kTextKind2 = 52, kTextKind5 = 53;
constexpr uint32_t kAllMarkedPicture = 52870, kSomeUnmarkedPicture = 52860, kResultIconPicture = 62960;
constexpr int32_t kRenameRequest = 3;
constexpr int32_t kPlaceTextUnits = 128;

TmqUserCamera& work() { return State().camera; }

int32_t count() {
  // The count is taken as a 16-bit value, the same width as the index in State(), and a negative
  // one is treated as an empty list.
  const int32_t n = static_cast<int16_t>(Ask(Services().camCount, 0));
  return n < 0 ? 0 : n;
}

bool read_point(int32_t index, TmqUserCamera* out) {
  *out = TmqUserCamera{};
  // The target is cleared before this call, so a failed read does not leave an earlier point's
  // data in it. Callers must still check the result before using the point.
  return Ask(Services().camGet, 22, index, out) == 0;
}

void store_work() {
  // An index of -1 or one equal to the count means there is no stored point to update, so the edit
  // stays in the work record.
  if (!tmq_hmi_CameraIsStored()) return;
  Ask(Services().camUpdate, 0, static_cast<int32_t>(State().cameraIndex), static_cast<const TmqUserCamera*>(&work()));
  Call(Services().camSave);
}

int32_t close_box(TmqUiHandle) { return tmq_ui_GoBack(); }

void place_text(const TmqUserCamera& p, char16_t* out, int32_t capacity) {
  // Leaves an empty text rather than an uninitialised buffer if the service writes nothing.
  out[0] = 0;
  Call(Services().describePosition, p.x, p.y, out, capacity);
}

// ---- M6 ----
enum : int32_t { k6Return = 1, k6Exit = 2, k6Delete = 3, k6Add = 4 };

void m6_hint() { sys_page::ShowNamed("lblTextHint", count() < 1); }

void m6_init(TmqUiHandle page) {
  // No point is chosen while the list is shown; with -1, tmq_hmi_CameraIsStored answers false.
  State().cameraIndex = -1;
  State().scrollingRow = -1;
  static const BindEntry kWidgets[] = {{k6Return, "btnReturn", kHandler},
                                       {k6Exit, "btnExit", kHandler},
                                       {k6Delete, "btnDelete", kHandler},
                                       {k6Add, "btnAddition", kHandler},
                                       {kList, "lstPOITypes", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M6_OnCommand, kWidgets);
  tmq_ui_SetupListWidget(kList, tmq_hmi_M6_GetCount(), tmq_hmi_M6_GetCount, tmq_hmi_M6_FillRow, 0, 0,
                         tmq_hmi_M6_OnRowClick, nullptr, 0);
  TmqRouteOptions o{};
  // The check box shows the live route option and stays unchecked when the options cannot be read.
  const bool prompts = ModelServices().getRouteOptions != nullptr && ModelServices().getRouteOptions(&o) == 0 &&
                       (o.optFlags & kOptUserCameras) != 0;
  SetChecked(sys_page::Named("cbCameraSwitch"), prompts);
  m6_hint();
  sys_page::Focus(page, "btnReturn");
}

int32_t m6_before_draw(TmqUiHandle) {
  const int32_t n = count();
  if (TmqUiHandle list = sys_page::Named("lstPOITypes")) {
    auto* ops = reinterpret_cast<TmqListBoxOps*>(list);
    // After deletions the current row may lie past the end. With 3 points left, row 4 moves to row
    // 2; with none left the index becomes -1, meaning no row.
    if (ops->GetCurrentIndex(list) >= n) {
      ops->SetCurrentIndex(list, n - 1);
      State().cameraRow = static_cast<int16_t>(n - 1);
    }
  }
  sys_page::EnableNamed("btnDelete", n > 0);
  return 0;
}

void m6_activate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  const int32_t n = count();
  if (TmqUiHandle list = sys_page::Named("lstPOITypes")) {
    auto* ops = reinterpret_cast<TmqListBoxOps*>(list);
    if (ops->GetCurrentIndex(list) > n - 1) ops->SetCurrentIndex(list, n - 1);
    const char* focused = sys_page::NameOf(tmq_ui_PageOps(page)->GetFocusedWidget(page));
    // In scheme 3 the list gives up its current row while one of these two buttons has the focus.
    if (State().scheme == 3 &&
        (std::string_view(focused) == "btnAddition" || std::string_view(focused) == "btnDelete"))
      ops->SetCurrentIndex(list, -1);
    ops->Reset(list);
  }
  m6_hint();
  State().scrollingRow = -1;
}

void m6_exit(TmqUiHandle) {
  TmqRouteOptions o{};
  if (ModelServices().getRouteOptions == nullptr || ModelServices().getRouteOptions(&o) != 0) return;
  // The flag is copied from the route options, not from the check box. The settings record is
  // marked pending only if the value differs, so leaving without a change causes no write.
  const uint8_t bit = (o.optFlags & kOptUserCameras) != 0 ? 1 : 0;
  uint8_t* s = Record();
  if (s[hmi_settings::kUserCameraPrompts] != bit) {
    s[hmi_settings::kUserCameraPrompts] = bit;
    MarkPending();
  }
}

// ---- M60 ----
enum : int32_t { k60Return = 1, k60Exit = 2, k60SelectAll = 3, k60Delete = 4 };

// Answers the limited pointCount instead of count(), so the list never has more rows than there
// are marks.
int32_t m60_count() { return State().pointCount; }

void m60_buttons() {
  TmqSettingsPagesState& st = State();
  if (TmqUiHandle b = sys_page::Named("btnSelectAll")) {
    // The picture follows allMarked, which also decides whether the next press marks or clears
    // everything.
    shared_ui::SetButtonImages(b, st.allMarked != 0 ? kAllMarkedPicture : kSomeUnmarkedPicture);
    Enable(b, st.pointCount > 0);
  }
  sys_page::EnableNamed("btnDelete", st.markedCount > 0);
}

void m60_init(TmqUiHandle page) {
  TmqSettingsPagesState& st = State();
  st.allMarked = 0;
  st.markedCount = 0;
  // Marks belong to row positions, not to points, so old ones must not survive into a new visit
  // when the list may have changed.
  std::memset(st.marks, 0, sizeof st.marks);
  // Points beyond kSetMarks have no place in the marks array and are left off this page.
  st.pointCount = count() < kSetMarks ? count() : kSetMarks;
  static const BindEntry kWidgets[] = {{k60Return, "btnReturn", kHandler},
                                       {k60Exit, "btnExit", kHandler},
                                       {k60SelectAll, "btnSelectAll", kHandler},
                                       {k60Delete, "btnDelete", kHandler},
                                       {kList, "lstPOITypes", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M60_OnCommand, kWidgets);
  tmq_ui_SetupListWidget(kList, st.pointCount, m60_count, tmq_hmi_M60_FillRow, 0, 0, tmq_hmi_M60_OnRowClick, nullptr,
                         0);
  m60_buttons();
  sys_page::Focus(page, "btnReturn");
}

void m60_activate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  State().pointCount = count() < kSetMarks ? count() : kSetMarks;
}

int32_t m60_before_draw(TmqUiHandle) {
  m60_buttons();
  return 0;
}

// ---- M61 and M64 ----
enum : int32_t {
  // Ids 1 to 6 are common to M61 and M64 so that edit_command can serve both. From 7 on the
  // numbers overlap: 7 is the map view on M61 but the position change on M64, so each page needs
  // its own command handler.
  kEdReturn = 1,
  kEdExit = 2,
  kEdRename = 3,
  kEdRename2 = 4,
  kEdKind = 5,
  kEdDistance = 6,
  k61ViewMap = 7,
  k61ChangePos = 8,
  k61Delete = 9,
  k64ChangePos = 7,
  k64Confirm = 8,
};

// Applies the 40..160 range of the M631 dialog when an edit page opens, to kind 2 only; the limit
// of other kinds is not touched.
void limit_speed() {
  TmqUserCamera& p = work();
  if (p.kind != 2) return;
  if (p.speedLimit < 40) p.speedLimit = 40;
  if (p.speedLimit > 160) p.speedLimit = 160;
}

int32_t touch_on_map(TmqUiHandle page, const TmqUiEvent* e) {
  if (e == nullptr || e->kind != TMQ_UI_EV_TOUCH) return 0;
  (void)page;
  // Answers 1 only for a touch that lands on the small map; other events, and a null one, give 0.
  return tmq_ui_HitWidget(kMapView, "mpvAtlas", e->x, e->y) != 0 ? 1 : 0;
}

void rename(TmqUiHandle, int32_t (*done)(const char16_t*, void*)) {
  // One zeroed unit more than the input length keeps the text terminated even when the name fills
  // it.
  char16_t name[kTextInputChars + 1] = {};
  for (int32_t i = 0; i < kTextInputChars && work().name[i] != 0; ++i) name[i] = work().name[i];
  // The request has to be set before M9 opens. Its kind is what the name handlers check before
  // they accept a text.
  tmq_hmi_SetTextInputRequest(kRenameRequest, done, name);
  tmq_hmi_OpenSettingsEntry(kSetEntryM9);
}

// The buttons the edit pages of a point share: the name (either button), the
// kind and the distance. True when the id was one of them.
bool edit_command(TmqUiHandle widget, int32_t id, int32_t (*nameEdited)(const char16_t*, void*)) {
  if (id == kEdRename || id == kEdRename2) {
    rename(widget, nameEdited);
  } else if (id == kEdKind) {
    tmq_hmi_OpenSettingsEntry(kSetEntryM62);
  } else if (id == kEdDistance) {
    tmq_hmi_OpenSettingsEntry(kSetEntryM63);
  } else {
    return false;
  }
  return true;
}

// The map pages take the point from the browse hand-over: mode 13 shows the
// point (B5), 14 moves the stored point and 15 places the new one (B71).
constexpr int32_t kShowPoint = 13, kMoveStored = 14, kPlaceNew = 15;
void open_browse(int32_t mode, const char* page) {
  // Kept beside the hand-over's own pickerKind so that m64_activate can tell that the hand-over
  // belongs to the placing it started.
  State().browseMode = static_cast<uint8_t>(mode);
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  const TmqUserCamera& p = work();
  if (mode == kShowPoint) {
    h.pointSource = static_cast<uint8_t>(kShowPoint);
    // Cleared first, so that the fields not set below carry nothing over from an earlier result.
    h.alertPoint = TmqPoiResult{};
    h.alertPoint.x = p.x;
    h.alertPoint.y = p.y;
    static_assert(sizeof h.alertPoint.name >= sizeof p.name, "a point's name fits the result's");
    std::memcpy(h.alertPoint.name, p.name, sizeof p.name);
  } else if (mode == kMoveStored || mode == kPlaceNew) {
    h.pickerKind = static_cast<uint8_t>(mode);
    h.cameraIndex = State().cameraIndex;
    h.cameraEdit = TmqBrowseEditPoint{};
    // The edit buffer starts at the point's present position, so if it comes back unchanged the
    // point stays where it is.
    h.cameraEdit.x = p.x;
    h.cameraEdit.y = p.y;
    static_assert(sizeof h.cameraEdit.name == sizeof p.name, "the edit buffer holds a point's name");
    std::memcpy(h.cameraEdit.name, p.name, sizeof p.name);
  }
  Ask(Services().openPage, 0, page);
}

// Back from placing the new point: it takes the position chosen there.
void m64_activate(TmqUiHandle page) {
  sys_page::Activate(page);
  const TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  // Both fields must read 15. After mode 13 or 14 the hand-over is not meant for a new point and
  // the work record keeps its position. Only the position is taken, not the name.
  if (State().browseMode == kPlaceNew && h.pickerKind == kPlaceNew) {
    work().x = h.cameraEdit.x;
    work().y = h.cameraEdit.y;
  }
}

void m61_init(TmqUiHandle page) {
  TmqSettingsPagesState& st = State();
  TmqSettingsPagesServices& s = Services();
  limit_speed();
  tmq_ui_ClearWidgetCache();
  static const BindEntry kWidgets[] = {
      {kEdReturn, "btnReturn", kHandler},      {kEdExit, "btnExit", kHandler},
      {kEdRename, "btnKeyBlank", kHandler},    {kEdRename2, "btnEdit", kHandler},
      {kEdKind, "btnKeyBlank1", kHandler},     {kEdDistance, "btnKeyBlank2", kHandler},
      {k61ViewMap, "btnViewMap", kHandler},    {k61ChangePos, "btnChangePos", kHandler},
      {k61Delete, "btnDelete", kHandler},      {kMapView, "mpvAtlas", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M61_OnCommand, kWidgets);
  tmq_hmi_M61_FillTexts();
  // Marks the map state as saved, so that m61_exit restores it once and only after this page has
  // set it up.
  st.viewSaved = 1;
  st.savedBrowse = Ask(s.browseMode, 0);
  Call(s.centre, 2, &st.savedX, &st.savedY);
  Call(s.setBrowseMode, 1);
  // The scale is read twice, before and after the switch to view kind 0, because the switch may
  // bring another level. If it was 5 before and 3 after, savedScale is 5 and saved2dScale is 3,
  // and only then is level 2 set for the small map.
  st.savedScale = Ask(s.scaleLevel, 0);
  st.savedView = Ask(s.viewKind, 0);
  Call(s.setViewKind, 0);
  st.saved2dScale = Ask(s.scaleLevel, 0);
  Call(s.setScaleLevel, 2);
  TmqUserCamera p;
  // The map keeps its centre if the point cannot be read.
  if (read_point(st.cameraIndex, &p)) Call(s.setCentre, 1, p.x, p.y);
  sys_page::Focus(page, "btnReturn");
  st.mapPreview = 1;
  tmq_hmi_MapViewState().atlas = 1;  // the map view keeps to the small map
}

void m61_activate(TmqUiHandle page) {
  sys_page::RefreshCaches(page);
  tmq_hmi_M61_FillTexts();
  TmqUserCamera p;
  // The centre comes from the store, not from the work record, so a stored position that changed
  // while another page was open is shown.
  if (read_point(State().cameraIndex, &p)) Call(Services().setCentre, 2, p.x, p.y);
  State().mapPreview = 1;
  tmq_hmi_MapViewState().atlas = 1;
}

int32_t fill_before_draw(TmqUiHandle) {
  // M62, M63 and the name input change the work record, so the labels are filled again before each
  // draw.
  tmq_hmi_M61_FillTexts();
  return 0;
}

void m61_exit(TmqUiHandle) {
  TmqSettingsPagesState& st = State();
  TmqSettingsPagesServices& s = Services();
  if (st.viewSaved == 1) {
    // Undoes m61_init in reverse: saved2dScale is set while view kind 0 is still on, then the
    // earlier view kind returns, then its own scale. Swapping these steps would give a level to
    // the wrong view.
    Call(s.setScaleLevel, st.saved2dScale);
    Call(s.setViewKind, st.savedView);
    Record()[hmi_settings::kViewKind] = static_cast<uint8_t>(Ask(s.viewKind, st.savedView));
    Call(s.setScaleLevel, st.savedScale);
    Call(s.setBrowseMode, st.savedBrowse);
    Call(s.setCentre, 2, st.savedX, st.savedY);
    st.viewSaved = 0;
  }
  st.mapPreview = 0;
  // Without this reset the map view would go on keeping to the small map after the page is gone.
  tmq_hmi_MapViewState().atlas = 0;
}

void m64_init(TmqUiHandle page) {
  limit_speed();
  tmq_ui_ClearWidgetCache();
  static const BindEntry kWidgets[] = {
      {kEdReturn, "btnReturn", kHandler},   {kEdExit, "btnExit", kHandler},         {kEdRename, "btnKeyBlank", kHandler},
      {kEdRename2, "btnEdit", kHandler},    {kEdKind, "btnKeyBlank1", kHandler},    {kEdDistance, "btnKeyBlank2", kHandler},
      {k64ChangePos, "btnChangePos", kHandler}, {k64Confirm, "btnConfirm", kHandler}, {kMapView, "mpvAtlas", kNoHandler}};
  shared_ui::BindAll(page, tmq_hmi_M64_OnCommand, kWidgets);
  tmq_hmi_M61_FillTexts();
  sys_page::Focus(page, "btnReturn");
  State().mapPreview = 1;
  tmq_hmi_MapViewState().atlas = 1;
}

void m64_exit(TmqUiHandle) {
  State().mapPreview = 0;
  tmq_hmi_MapViewState().atlas = 0;
}

// A stored point of that name other than the point itself.
bool name_taken(const char16_t* text) { return Ask(Services().camFindByName, -1, text) != -1; }

void take_name(const char16_t* text) {
  // Clearing the whole name removes the tail of a longer old one, and copying at most
  // kUserCameraNameUnits - 1 units leaves a final zero. Longer texts are cut; the text must not be
  // null.
  std::memset(work().name, 0, sizeof work().name);
  for (int32_t i = 0; i < kUserCameraNameUnits - 1 && text[i] != 0; ++i) work().name[i] = text[i];
}

bool same_name(const char16_t* a, const char16_t* b) {
  // Stops at the first zero both share, so leftovers behind it do not matter. Names that fill all
  // units without a zero also count as equal.
  for (int32_t i = 0; i < kUserCameraNameUnits; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

}  // namespace

bool tmq_hmi_CameraIsStored() {
  const int16_t i = State().cameraIndex;
  // With 4 points stored, indices 0 to 3 are stored points; 4, which a new point is given, and -1
  // are not.
  return i >= 0 && i < count();
}

int32_t tmq_hmi_M6_GetCount() { return count(); }

int32_t tmq_hmi_M6_FillRow(int32_t index, TmqUiHandle row) {
  TmqUserCamera p;
  if (!read_point(index, &p)) return 0;
  char16_t text[80];
  // A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for two units), so this
  // holds any name with its end. The conversion is needed because the name goes through %s.
  char name[3 * kUserCameraNameUnits + 1] = {};
  sys_text::ToUtf8(p.name, name, sizeof name);
  // Rows count from 0 but are shown from 1, so index 0 gives "1" before the name.
  sys_page::Format(text, 80, "%d %s", index + 1, name);
  TmqUiHandle label = Child(row, "lblListOn");
  shared_ui::SetText(label, text);
  char16_t place[kPlaceTextUnits];
  place_text(p, place, kPlaceTextUnits);
  shared_ui::SetText(Child(row, "lblAreaRoad"), place);
  return 0;
}

int32_t tmq_hmi_M6_OnRowClick(TmqUiHandle, TmqUiHandle, int32_t index) {
  State().cameraIndex = static_cast<int16_t>(index);
  // Reads straight into the work record that M61 edits; on failure M61 is not opened.
  if (!read_point(index, &work())) return 0;
  tmq_hmi_OpenSettingsEntry(kSetEntryM61);
  return 0;
}

int32_t tmq_hmi_M6_OpenMapPicker() { return Ask(Services().openPage, 0, "B7"); }

int32_t tmq_hmi_M6_OnSearchResult(const TmqUserCamera* point) {
  if (point == nullptr) return 0;
  TmqUserCamera& p = work();
  const uint32_t flags = p.flags;
  p.x = point->x;
  p.y = point->y;
  take_name(point->name);
  p.kind = 1;
  p.speedLimit = 0;
  // The distance is set to the default while the other flags already in the work record are kept.
  p.flags = (flags & ~kUserCameraDistanceMask) | kUserCameraDefaultDistance;
  // The index one past the last point marks the record as new: tmq_hmi_CameraIsStored answers
  // false, so the option pages M62 and M63 change only the work record until M64 confirms.
  State().cameraIndex = static_cast<int16_t>(count());
  tmq_hmi_OpenSettingsEntry(kSetEntryM64);
  return 0;
}

void tmq_hmi_M6_MarkResultIcon(const char* name) {
  if (name == nullptr) return;
  if (TmqUiHandle w = sys_page::Named(name)) shared_ui::SetButtonImages(w, kResultIconPicture);
}

int32_t tmq_hmi_M6_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = sys_page::IdOf(widget);
  if (sys_page::ReturnOrExit(id, 2)) return 0;
  if (id == k6Delete) tmq_hmi_OpenSettingsEntry(kSetEntryM60);
  if (id == k6Add) {
    TmqSettingsPagesState& st = State();
    // The hooks are set before S1 opens, since the pages behind it report their choice through
    // them.
    st.mapHook = tmq_hmi_M6_OpenMapPicker;
    st.resultHook = tmq_hmi_M6_OnSearchResult;
    st.widgetHook = tmq_hmi_M6_MarkResultIcon;
    // The destination browse page B7 confirms its point through the browse
    // hand-over: the point goes to the result hook, which opens M64 over B7,
    // so B7 itself goes nowhere after the choice.
    TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
    // The lambda captures nothing, so it can serve as a plain function pointer; it fetches State()
    // again when called. Without a choice or a hook it answers 1 and opens nothing.
    h.chooser = [](const TmqPoiResult* chosen) -> int32_t {
      const TmqSettingsPagesState& s = State();
      if (chosen == nullptr || s.resultHook == nullptr) return 1;
      TmqUserCamera point{};
      point.x = chosen->x;
      point.y = chosen->y;
      static_assert(sizeof point.name <= sizeof chosen->name, "a result's name fills a point's");
      std::memcpy(point.name, chosen->name, sizeof point.name);
      // A result's name may be longer than a point's, so the copy can end in mid-text; the last
      // unit is set to zero to close it.
      point.name[kUserCameraNameUnits - 1] = 0;
      s.resultHook(&point);
      return 1;
    };
    h.markerHook = st.widgetHook;
    Ask(Services().openPage, 0, "S1");
  }
  return 0;
}

int32_t tmq_hmi_M60_FillRow(int32_t index, TmqUiHandle row) {
  TmqUserCamera p;
  if (!read_point(index, &p)) return 0;
  shared_ui::SetText(Child(row, "lblListOn"), p.name);
  char16_t place[kPlaceTextUnits];
  place_text(p, place, kPlaceTextUnits);
  shared_ui::SetText(Child(row, "lblAreaRoad"), place);
  // The bound is checked before the marks array is read.
  SetChecked(Child(row, "cbListOn"), index < kSetMarks && State().marks[index] == 1);
  return 0;
}

int32_t tmq_hmi_M60_OnRowClick(TmqUiHandle list, TmqUiHandle, int32_t index) {
  TmqSettingsPagesState& st = State();
  if (index < 0 || index >= st.pointCount) return 0;
  st.marks[index] = st.marks[index] != 0 ? 0 : 1;
  // markedCount is kept in step with the marks instead of being counted anew. With 3 points and 2
  // marked, marking the third makes it 3, which equals pointCount and sets allMarked.
  st.markedCount += st.marks[index] != 0 ? 1 : -1;
  st.allMarked = st.markedCount == st.pointCount ? 1 : 0;
  m60_buttons();
  ResetList(list);
  return 0;
}

int32_t tmq_hmi_M60_DeleteMarked(TmqUiHandle) {
  TmqSettingsPagesState& st = State();
  // Goes from the last row to the first so that a deletion cannot shift the rows still to be
  // handled. With rows 1 and 3 marked, 3 goes first; starting with 1 would move the old row 3 to
  // 2.
  for (int32_t i = st.pointCount - 1; i >= 0; --i) {
    if (st.marks[i] == 0) continue;
    Call(Services().camDelete, i);
    st.marks[i] = 0;
    --st.markedCount;
  }
  // Saved once after all deletions, not for each point.
  Call(Services().camSave);
  st.pointCount = count() < kSetMarks ? count() : kSetMarks;
  st.allMarked = 0;
  return close_box(nullptr);
}

int32_t tmq_hmi_M60_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  TmqSettingsPagesState& st = State();
  const int32_t id = sys_page::IdOf(widget);
  if (sys_page::ReturnOrExit(id, 2)) return 0;
  if (id == k60SelectAll) {
    // A partly marked list is marked in full; only a fully marked one is cleared. With 1 of 3
    // marked, the press gives 3 and the next press 0.
    const uint8_t mark = st.allMarked != 0 ? 0 : 1;
    for (int32_t i = 0; i < st.pointCount; ++i) st.marks[i] = mark;
    st.markedCount = mark != 0 ? st.pointCount : 0;
    st.allMarked = mark;
    m60_buttons();
    ResetList(sys_page::Named("lstPOITypes"));
  } else if (id == k60Delete) {
    // Nothing is deleted yet: the first handler deletes the marked points, the second only closes
    // the question.
    tmq_ui_ShowMessageBox(kIconQuestion, 0, 4, nullptr, Text(kTextDeleteMarked), 1, tmq_hmi_M60_DeleteMarked,
                          close_box, nullptr, nullptr);
  }
  return 0;
}

void tmq_hmi_M61_FillTexts() {
  const TmqUserCamera& p = work();
  sys_page::SetTextNamed("lblKeyBlank", p.name);
  // Kinds other than 2 and 5 are shown with the text of kind 1.
  const int32_t text = p.kind == 2 ? kTextKind2 : p.kind == 5 ? kTextKind5 : kTextKind1;
  sys_page::SetTextNamed("lblBGdistance1", Text(text));
  char16_t distance[16];
  // The masked flags are the distance in metres, so they can be printed as they are, 300 as
  // "300m".
  sys_page::Format(distance, 16, "%dm", static_cast<int>(p.flags & kUserCameraDistanceMask));
  sys_page::SetTextNamed("lblBGdistance2", distance);
}

int32_t tmq_hmi_M61_OnNameEdited(const char16_t* text, void*) {
  if (State().request.kind != kRenameRequest || text == nullptr) return 0;
  if (!name_taken(text)) {
    take_name(text);
  } else if (!same_name(text, work().name)) {
    tmq_ui_ShowMessageBox(kIconQuestion, 0, 0, nullptr, Text(kTextNameTaken), 1, close_box, nullptr, nullptr,
                          nullptr);
    return 1;
  }
  // Reached with a new or an unchanged name; a refused one has already returned 1 and is not
  // stored.
  store_work();
  return 0;
}

int32_t tmq_hmi_M61_DeleteCamera(TmqUiHandle) {
  Call(Services().camDelete, static_cast<int32_t>(State().cameraIndex));
  // The deletion is saved before the pages close.
  Call(Services().camSave);
  sys_page::Back();  // the question
  sys_page::Back();  // M61
  return 0;
}

int32_t tmq_hmi_M61_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = sys_page::IdOf(widget);
  // The shared buttons are tried first; only ids that neither call handles reach the switch.
  if (sys_page::ReturnOrExit(id, 8) || edit_command(widget, id, tmq_hmi_M61_OnNameEdited)) return 0;
  switch (id) {
    case k61ViewMap:
      open_browse(13, "B5");
      break;
    case k61ChangePos:
      open_browse(14, "B71");
      break;
    case k61Delete:
      tmq_ui_ShowMessageBox(kIconQuestion, 0, 4, nullptr, Text(kTextDeleteOne), 1, tmq_hmi_M61_DeleteCamera,
                            close_box, nullptr, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_M64_OnNameEdited(const char16_t* text, void*) {
  if (State().request.kind != kRenameRequest || text == nullptr) return 0;
  // Unlike on M61, a name found in the store is refused even if it is the one the new point
  // already has, and an accepted one stays in the work record until Confirm.
  if (!name_taken(text)) {
    take_name(text);
    return 0;
  }
  tmq_ui_ShowMessageBox(kIconError, 0, 0, nullptr, Text(kTextNameTaken), 1, close_box, nullptr, nullptr, nullptr);
  return 1;
}

int32_t tmq_hmi_M64_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = sys_page::IdOf(widget);
  if (sys_page::ReturnOrExit(id, 8) || edit_command(widget, id, tmq_hmi_M64_OnNameEdited)) return 0;
  switch (id) {
    case k64ChangePos:
      open_browse(15, "B71");
      break;
    case k64Confirm: {
      TmqUserCamera& p = work();
      // The search may return a point that is merely near, so its coordinates are read and
      // compared before it is replaced. With no hit, a failed read or a different place, the point
      // is added.
      const int32_t near = Ask(Services().camFindByPosition, -1, p.x, p.y);
      TmqUserCamera found;
      // Only a point at exactly the same place is replaced; one nearby stays.
      if (near >= 0 && read_point(near, &found) && found.x == p.x && found.y == p.y)
        Ask(Services().camUpdate, 0, near, static_cast<const TmqUserCamera*>(&p));
      else
        Call(Services().camAdd, static_cast<const TmqUserCamera*>(&p));
      Call(Services().camSave);
      // Goes back to M6 by name, because M64 was opened on top of the search and browse pages and
      // a single step back would end up there.
      Call(Services().backToPage, "M6");
      break;
    }
    default:
      break;
  }
  return 0;
}

void tmq_hmi_JoinAlertPointPages() {
  using namespace sys_page;
  JoinPage(kSetEntryM6, NamedPage<"M6.lay">(m6_init, m6_activate, NoInput, m6_before_draw, PlayAfterDraw, m6_exit),
           tmq_hmi_M6_OnCommand);
  JoinPage(kSetEntryM60, NamedPage<"M60.lay">(m60_init, m60_activate, NoInput, m60_before_draw, PlayAfterDraw, NoStep),
           tmq_hmi_M60_OnCommand);
  // M61 and M64 share the touch and before-draw steps, but each has its own init, activate and
  // exit, as only M61 saves and restores the map's state.
  JoinPage(kSetEntryM61,
           PageOf(Layout<"M61.lay">, m61_init, m61_activate, touch_on_map, fill_before_draw, PlayAfterDraw, m61_exit,
                  Layout<"M.lay">),
           tmq_hmi_M61_OnCommand);
  JoinPage(kSetEntryM64,
           PageOf(Layout<"M64.lay">, m64_init, m64_activate, touch_on_map, fill_before_draw, PlayAfterDraw, m64_exit,
                  Layout<"M.lay">),
           tmq_hmi_M64_OnCommand);
}
