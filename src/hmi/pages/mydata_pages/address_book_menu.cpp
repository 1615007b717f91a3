// The address-book menu M5 with every entry, the group list M51, one group
// M511 and the entries of a group M58. The lists are views the store builds;
// every change is a store operation followed by the store's save.
#include <cstring>

#include "hmi/pages/mydata_pages/mydata_kit.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace my_page;

namespace {

constexpr int32_t kIconStop = 16, kIconQuestion = 48;
constexpr int32_t kTextAll = 17, kTextUngrouped = 18, kTextDeleteGroup = 37, kTextTooManyGroups = 49,
                  kTextGroupNameUsed = 50;
constexpr uint32_t kTitleBook = 54820, kTitleGroup = 55490;
constexpr uint32_t kRowButton = 55060;
// Added to a row's index before it is stored as its button's user value, and taken off again in
// open_row and details. The btnLoge button of a row carries the bare index instead.
constexpr int32_t kRowButtonBase = 17, kDetailsBase = 100;
constexpr uint32_t kBadgeLeft = 54850, kBadgeDigit = 54860, kBadgeRight = 54870;

// Indexed by the direction service's answer: 1 to 4 are east, south, west and north, 5 to 8
// southeast, northeast, northwest and southwest. Entry 0 is the blank that tmq_hmi_AddressRow uses
// for an answer outside 0 to 8.
const char16_t* const kDirections[9] = {u"", u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南"};

// The filter shared by the pages here, returned by reference so that callers can assign to it.
// From 0 up it is a group's position in the list; kMyAllEntries and kMyUngrouped select the two
// rows that are not groups.
int16_t& filter() { return My().groupFilter; }

// A negative count from the store becomes 0, so the list length and the height worked out from it
// cannot go below zero.
int32_t view_count() { return book::Count(0) > 0 ? book::Count(0) : 0; }

// The filter's view: a group position turned into its index first.
int32_t build_filter_view() {
  // GroupIndex is applied to real group positions alone; the two special filters reach BuildView
  // unchanged. The view is sorted after it is built, and the result is the count BuildView gave.
  const int16_t f = filter();
  const int32_t n = book::BuildView(f >= 0 ? static_cast<int16_t>(book::GroupIndex(f)) : f);
  book::Sort();
  return n;
}

// The name the title shows for the filter.
void filter_name(char16_t* out, int32_t capacity) {
  // CopyName is given its limit without the terminator, hence capacity - 1, while GroupName is
  // given the size of the whole array.
  const int16_t f = filter();
  if (f == kMyAllEntries) {
    CopyName(out, Text(kTextAll), capacity - 1);
  } else if (f == kMyUngrouped) {
    CopyName(out, Text(kTextUngrouped), capacity - 1);
  } else {
    book::GroupName(f, out, capacity);
  }
}

// Runs before each draw of M5 and M58, so the title follows a changed filter or a renamed group
// without either page having to update it.
void title_for_filter() {
  const bool group = filter() >= 0;
  shared_ui::SetPicture(Named("imgT_Book"), group ? kTitleGroup : kTitleBook);
  ShowNamed("Label3", group);
  if (group) {
    char16_t name[21] = {};
    book::GroupName(filter(), name, 21);
    SetTextNamed("Label3", name);
  }
}

// A press on the list's rows or the search results takes the key focus away.
int32_t unfocus_on_list(TmqUiHandle page, const TmqUiEvent* e, bool touchOnly) {
  // M58 passes touchOnly and reacts to a touch press alone; M5 accepts whatever IsPress counts as
  // a press.
  const bool press = touchOnly ? e != nullptr && e->kind == TMQ_UI_EV_TOUCH && e->state == TMQ_UI_TOUCH_PRESS
                               : IsPress(e);
  if (!press || page == nullptr) return 0;
  bool inside = false;
  if (TmqUiHandle l = List(kMyListId)) {
    TmqUiRect r{};
    l->GetBounds(l, &r);
    const int32_t rowHeight = RowHeight(kMyListId);
    // The area ends below the last existing entry: with 3 rows of 60 pixels it covers 180 pixels
    // from the list's top, so a press on the blank part under a short list keeps the focus.
    inside = e->x >= r.x && e->x < r.x + r.width && e->y >= r.y && e->y < r.y + view_count() * rowHeight;
  }
  if (!inside) inside = tmq_ui_HitLayer(0, "SearchResults", e->x, e->y) != 0;
  if (inside) {
    TmqPageOps* ops = tmq_ui_PageOps(page);
    ops->ClearFocus(page, ops->GetFocusedWidget(page));
  }
  return 0;
}

// ---- the entry row ----
int32_t plan_row(TmqUiHandle button) {
  // The button's value is the entry's index in the current view. Copy answers 0 on success; when
  // the entry cannot be read, no planning is requested.
  TmqAddressEntry e{};
  if (book::Copy(IdOf(button), &e) == 0) Ask(Svc().planTo, 0, e.x, e.y, static_cast<const char16_t*>(e.name));
  return 0;
}
int32_t open_row(TmqUiHandle button) {
  const int32_t position = IdOf(button) - kRowButtonBase;
  My().currentEntry = static_cast<int16_t>(position);
  std::snprintf(My().opener, sizeof My().opener, "%s", TopPageName());
  Open("M56");
  return 0;
}

}  // namespace

// Cuts off rather than rounds: 999.9 gives "999m", 1000 gives "1.0km".
void tmq_hmi_FormatDistance(double metres, char16_t* out, int32_t capacity) {
  if (metres < 1000) {
    Format(out, capacity, "%d%s", static_cast<int>(metres), "m");
  } else {
    // Whole hundreds of metres are tenths of a kilometre: 12345 gives 123, shown as "12.3km".
    const int tenths = static_cast<int>(metres / 100);
    Format(out, capacity, "%d.%d%s", tenths / 10, tenths % 10, "km");
  }
}

// Fills one row for both M5 and M58, telling them apart by the top page's name. It answers 0 and
// leaves the row untouched when there is no row or the entry cannot be copied.
int32_t tmq_hmi_AddressRow(int32_t index, TmqUiHandle row) {
  TmqAddressEntry e{};
  if (row == nullptr || book::Copy(index, &e) != 0) return 0;
  // On M5 an entry without an address sets the address label to the empty text; on another page
  // the label keeps what it had.
  const bool keepEmptyAddress = std::strcmp(TopPageName(), "M5") != 0;
  ChildText(row, "lblPOIName", e.name);
  if (AddressOf(e)[0] != 0 || !keepEmptyAddress) ChildText(row, "lblAreaRoad", AddressOf(e));
  // Without a vehicle position neither the distance nor the direction label is written.
  int32_t vx = 0, vy = 0;
  if (Ask(Svc().vehicle, -1, &vx, &vy) == 0) {
    char16_t text[24];
    tmq_hmi_FormatDistance(Ask(Svc().distance, 0.0, vx, vy, e.x, e.y), text, 24);
    ChildText(row, "lblDistance", text);
    const int32_t d = Ask(Svc().direction, 0, vx, vy, e.x, e.y);
    ChildText(row, "lblTopArrow", kDirections[d >= 0 && d <= 8 ? d : 0]);
  }
  if (TmqUiHandle go = Child(row, "btnLoge")) {
    go->SetUserValue(go, static_cast<uint32_t>(index));
    tmq_ui_Ops(go)->SetClickHandler(go, plan_row);
  }
  TmqUiHandle more = Child(row, "btnListOn");
  // Scheme 3 gives the rows of M5 a second button that opens the entry's details. Row and button
  // take the height of the row picture, keeping their position and width; if the picture's size
  // cannot be read, the bounds stay as they are.
  if (more != nullptr && My().scheme == 3 && std::strcmp(TopPageName(), "M5") == 0) {
    int32_t w = 0, h = 0;
    if (Ask(Svc().imageSize, -1, kRowButton, &w, &h) == 0) {
      TmqUiRect r{};
      row->GetBounds(row, &r);
      r.height = static_cast<int16_t>(h);
      row->SetBounds(row, &r);
      more->GetBounds(more, &r);
      r.height = static_cast<int16_t>(h);
      more->SetBounds(more, &r);
    }
    shared_ui::SetPicture(row, kRowButton);
    shared_ui::Show(more, true);
    shared_ui::Enable(more, true);
    shared_ui::SetButtonImages(more, kRowButton + 1);
    // Row 4 stores 21, from which open_row gets 4 back.
    more->SetUserValue(more, static_cast<uint32_t>(index + kRowButtonBase));
    tmq_ui_Ops(more)->SetClickHandler(more, open_row);
  }
  return 1;
}

int32_t tmq_hmi_AddressSelect(TmqUiHandle, TmqUiHandle, int32_t index) {
  My().currentEntry = static_cast<int16_t>(index);
  // The opener is noted before M56 opens, while the list page is still the top one. A name longer
  // than the buffer is cut and still terminated.
  std::snprintf(My().opener, sizeof My().opener, "%s", TopPageName());
  Open("M56");
  return 0;
}

// ---- M5 ----
namespace {

void m5_view() {
  // Entering or coming back to M5 drops a group filter chosen on M51. The view has to be rebuilt
  // with it, because M58 fills the same view with the entries of one group.
  filter() = kMyAllEntries;
  book::BuildView(kMyAllEntries);
  book::Sort();
  const bool any = book::Count(0) > 0;
  EnableNamed("btnSearch", any);
  EnableNamed("btnDelete", any);
}

void m5_init(TmqUiHandle page) {
  // The ids tie each widget to its case in tmq_hmi_M5_OnCommand, so the two must change together.
  // The list gets no command handler; its rows answer through the callbacks given to SetupList.
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},          {2, "btnExit", kHandler},
                                       {3, "btnSearch", kHandler},          {4, "btnPacketSwitching", kHandler},
                                       {5, "btnBroadcastSettings", kHandler}, {6, "btnDataManagement", kHandler},
                                       {7, "btnDelete", kHandler},          {kMyListId, "lstDistricts", kNoHandler}};
  Bind(page, tmq_hmi_M5_OnCommand, kWidgets);
  // The view must exist before SetupList, since the row count and the row contents are read from
  // it.
  m5_view();
  SetupList(kMyListId, view_count, tmq_hmi_AddressRow, tmq_hmi_AddressSelect);
  ShowNamed("lblTextHint", view_count() == 0);
  Focus(page, "btnReturn");
}

void m5_activate(TmqUiHandle page) {
  RefreshCaches(page);
  m5_view();
  RefreshRows(kMyListId, view_count());
  ShowNamed("lblTextHint", view_count() == 0);
}

int32_t m5_input(TmqUiHandle page, const TmqUiEvent* e) { return unfocus_on_list(page, e, false); }
int32_t m5_before_draw(TmqUiHandle) {
  title_for_filter();
  return 0;
}
}  // namespace

int32_t tmq_hmi_M5_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  switch (IdOf(widget)) {
    case 1:
      // M5 itself is on top of the stack, so the page to return to is the one below it: A1 there
      // selects 8, any other page 2.
      Back(std::strcmp(NameBelowTop(), "A1") == 0 ? 8 : 2);
      break;
    case 2:
      Home(3);
      break;
    case 3:
      Open("S7");
      break;
    case 4:
      Open("M51");
      break;
    case 5:
      Open("M52");
      break;
    case 6:
      Open("M53");
      break;
    case 7:
      Open("M57");
      break;
    default:
      break;
  }
  return 0;
}

// ---- M51 ----
namespace {
// The two fixed rows come before the groups, so this list has rows even when no group exists.
int32_t m51_count() { return book::GroupCount() + 2; }
// Row 0 is all entries, row 1 the ungrouped ones, and row 5 the group at position 3.
int16_t row_filter(int32_t row) {
  return row == 0 ? kMyAllEntries : row == 1 ? kMyUngrouped : static_cast<int16_t>(row - 2);
}

// The badge: its left end, one middle image per extra digit, its right end.
int32_t draw_badge(TmqUiHandle badge) {
  // Four pictures are the most tmq_hmi_BadgePictures writes. The count comes from the badge's user
  // data, where tmq_hmi_GroupRow put it.
  uint32_t pictures[4];
  const int32_t n = tmq_hmi_BadgePictures(static_cast<int32_t>(tmq_ui_Ops(badge)->GetUserData(badge)), pictures);
  TmqUiRect r{};
  badge->GetBounds(badge, &r);
  int32_t x = r.x;
  for (int32_t i = 0; i < n; ++i) {
    Call(Svc().drawImage, x, static_cast<int32_t>(r.y), pictures[i]);
    // Reset for each picture, so that a failed size query adds nothing to x instead of repeating
    // the previous width.
    int32_t w = 0, h = 0;
    Ask(Svc().imageSize, -1, pictures[i], &w, &h);
    x += w;
  }
  return 1;
}

void m51_view() {
  // The groups are rebuilt before they are counted, which lets the delete button follow groups
  // added or removed on other pages.
  book::BuildGroups();
  EnableNamed("btnDelete", book::GroupCount() > 0);
}

int32_t details(TmqUiHandle button) { return tmq_hmi_M51_DetailsRow(IdOf(button) - kDetailsBase); }

void m51_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},
                                       {2, "btnExit", kHandler},
                                       {3, "btnAddition", kHandler},
                                       {4, "btnDelete", kHandler},
                                       {kMyListId, "lstDistricts", kNoHandler}};
  Bind(page, tmq_hmi_M51_OnCommand, kWidgets);
  m51_view();
  SetupList(kMyListId, m51_count, tmq_hmi_GroupRow, tmq_hmi_M51_Select);
  Focus(page, "btnReturn");
}

void m51_activate(TmqUiHandle page) {
  RefreshCaches(page);
  m51_view();
  RefreshRows(kMyListId, m51_count());
}

// A group name other than the two list names and the existing groups'.
bool group_name_free(const char16_t* name, int32_t except) {
  if (Same(name, Text(kTextAll)) || Same(name, Text(kTextUngrouped))) return false;
  // A name already in use is still accepted when it belongs to the group `except`; -1 makes no
  // such exception.
  const int32_t found = book::FindGroup(name);
  return found < 0 || found == except;
}

// Takes the text typed for a new group. The answer is 1 when the name is taken and a message was
// shown, otherwise 0, including for another input mode or when the store refuses the group.
int32_t new_group_typed(int32_t mode, const char16_t* text) {
  if (mode != kMyInputNewGroup) return 0;
  const int32_t number = book::HighestNumber() + 1;
  char16_t name[kAddrNameUnits];
  // An empty input falls back to the numbered name: with 4 as the highest number the group is
  // called "分组5".
  if (text == nullptr || text[0] == 0) {
    Format(name, kAddrNameUnits, "分组%d", number);
  } else {
    CopyName(name, text, kAddrNameUnits - 1);
  }
  if (!group_name_free(name, -1)) {
    Note(kIconStop, kTextGroupNameUsed);
    return 1;
  }
  // AddGroup answers 0 on success. The number then goes to the last group, which is the one just
  // added, and it is set for a freely typed name too; saving comes last so that it includes the
  // number.
  if (book::AddGroup(name, nullptr) == 0) {
    book::SetGroupNumber(book::GroupCount() - 1, number);
    book::Save();
  }
  return 0;
}
}  // namespace

// A count of 5 gives 2 pictures, 42 gives 3 and 250 gives 4. Larger counts stay at 4, so `out`
// cannot overflow.
int32_t tmq_hmi_BadgePictures(int32_t count, uint32_t out[4]) {
  int32_t n = 0;
  out[n++] = kBadgeLeft;
  if (count > 9) out[n++] = kBadgeDigit;
  if (count >= 100) out[n++] = kBadgeDigit;
  out[n++] = kBadgeRight;
  return n;
}

int32_t tmq_hmi_GroupRow(int32_t index, TmqUiHandle row) {
  if (row == nullptr) return 0;
  char16_t label[kAddrNameUnits + 1] = {};
  if (index == 0) {
    CopyName(label, Text(kTextAll), kAddrNameUnits);
  } else if (index == 1) {
    CopyName(label, Text(kTextUngrouped), kAddrNameUnits);
  } else {
    book::GroupName(index - 2, label, kAddrNameUnits + 1);
  }
  TmqUiHandle name = Child(row, "lblPOIName");
  shared_ui::SetText(name, label);
  const int16_t f = row_filter(index);
  // The row holds a group position but CountIn expects the group's index, as in build_filter_view.
  const int32_t count = book::CountIn(f >= 0 ? static_cast<int16_t>(book::GroupIndex(f)) : f);
  if (TmqUiHandle badge = Child(row, "imgBGPOINumber")) {
    TmqUiRect r{}, nr{};
    badge->GetBounds(badge, &r);
    if (name != nullptr) {
      name->GetBounds(name, &nr);
      // The badge follows directly after the label's text: a name at x 40 that is 96 pixels wide
      // puts it at 136.
      r.x = static_cast<int16_t>(nr.x + Ask(Svc().textWidth, 0, name, static_cast<const char16_t*>(label)));
      badge->SetBounds(badge, &r);
    }
    tmq_ui_Ops(badge)->SetUserData(badge, static_cast<uint32_t>(count));
    tmq_ui_Ops(badge)->SetDrawHandler(badge, draw_badge);
    shared_ui::Enable(badge, tmq_ui_Ops(row)->GetUserData(row) != 1);
    // In scheme 3 the count also appears as text in a label, which is moved to the badge's left
    // edge.
    if (TmqUiHandle number = Child(row, "lblPOINumber"); number != nullptr && My().scheme == 3) {
      int32_t w = 0, h = 0;
      Ask(Svc().imageSize, -1, kBadgeDigit, &w, &h);
      TmqUiRect lr{};
      number->GetBounds(number, &lr);
      lr.x = r.x;
      uint32_t pictures[4];
      lr.width = static_cast<int16_t>(lr.width + w * (tmq_hmi_BadgePictures(count, pictures) - 2));
      number->SetBounds(number, &lr);
      char16_t digits[12];
      Format(digits, 12, "%d", count);
      shared_ui::SetText(number, digits);
    }
  }
  if (TmqUiHandle more = Child(row, "btnDetails")) {
    // The row of all entries has no details, matching the check in tmq_hmi_M51_DetailsRow.
    shared_ui::Enable(more, index != 0);
    more->SetUserValue(more, static_cast<uint32_t>(index + kDetailsBase));
    tmq_ui_Ops(more)->SetClickHandler(more, details);
  }
  return 1;
}

int32_t tmq_hmi_M51_Select(TmqUiHandle, TmqUiHandle, int32_t index) {
  // Set before M58 opens, because that page builds its view and its title from the filter.
  filter() = row_filter(index);
  Open("M58");
  return 0;
}

// The details of a group row. The ungrouped-entries row has no group of its
// own: M511 then shows no name and a count of 0, and the store refuses its
// deletion and renaming.
int32_t tmq_hmi_M51_DetailsRow(int32_t row) {
  if (row <= 0) return 0;
  // The two fixed rows are taken off: row 3 is the group at position 1, and the ungrouped row
  // becomes -1.
  My().currentGroup = static_cast<int16_t>(row - 2);
  std::snprintf(My().opener, sizeof My().opener, "%s", TopPageName());
  Open("M511");
  return 0;
}

int32_t tmq_hmi_M51_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) {
    // Stops one short of the capacity: with a capacity of 20, the 19th group is the last that can
    // be added.
    if (book::GroupCount() < book::GroupCapacity() - 1) {
      char16_t name[kAddrNameUnits];
      // Proposes the same name that new_group_typed falls back to when the input comes back empty.
      Format(name, kAddrNameUnits, "分组%d", book::HighestNumber() + 1);
      AskText(kMyInputNewGroup, name, new_group_typed);
    } else {
      Note(kIconStop, kTextTooManyGroups);
    }
  } else if (id == 4) {
    My().recordsKind = 4;
    Open("R0");
  }
  return 0;
}

// ---- M511 ----
namespace {

void m511_texts() {
  const int16_t g = My().currentGroup;
  char16_t name[21] = {};
  book::GroupName(g, name, 21);
  SetTextNamed("lblName", name);
  char16_t count[32];
  // A negative position stands for no group and must not reach GroupIndex, so the count is then 0.
  Format(count, 32, "地址个数：%d", g >= 0 ? book::CountIn(static_cast<int16_t>(book::GroupIndex(g))) : 0);
  SetTextNamed("lblAddressNumber", count);
}

void m511_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler}, {2, "btnExit", kHandler},
                                       {3, "btnDelete", kHandler}, {4, "btnName", kHandler},
                                       {5, "btnRename", kHandler}};
  Bind(page, tmq_hmi_M511_OnCommand, kWidgets);
  m511_texts();
  Focus(page, "btnReturn");
}
void m511_activate(TmqUiHandle page) {
  RefreshCaches(page);
  m511_texts();
}

int32_t delete_group(TmqUiHandle) {
  // DeleteGroup works with the index, not the position. On success the remembered position is
  // reset, as it may now belong to another group or to none. The page returns to its opener
  // whether or not the deletion worked.
  if (book::DeleteGroup(book::GroupIndex(My().currentGroup)) == 0) {
    My().currentGroup = 0;
    book::Save();
    Event(8, 1);
  }
  ReturnTo(My().opener);
  return 0;
}

// Shared by M511, which renames the group whose details are shown, and M58, which renames the
// group it is filtered by. The mode decides between them; 1 means the name was refused.
int32_t rename_typed(int32_t mode, const char16_t* text, int32_t expected, int32_t event, int32_t value) {
  if (mode != expected) return 0;
  const int16_t g = mode == kMyInputRenameGroup ? My().currentGroup : filter();
  char16_t name[kAddrNameUnits];
  CopyName(name, text, kAddrNameUnits - 1);
  const bool checkReserved = mode == kMyInputRename;
  const int32_t found = book::FindGroup(name);
  // FindGroup answers an index, so the position is converted before comparing. Finding the group
  // itself is no clash, which lets an unchanged name be confirmed.
  if ((found >= 0 && found != book::GroupIndex(g)) ||
      (checkReserved && (Same(name, Text(kTextAll)) || Same(name, Text(kTextUngrouped))))) {
    Note(kIconStop, kTextGroupNameUsed);
    return 1;
  }
  // Unlike DeleteGroup, this call is given the position. The store is saved and the event sent
  // only after a successful rename.
  if (book::RenameGroup(g, name) == 0) {
    book::Save();
    Event(event, value);
  }
  return 0;
}
int32_t m511_typed(int32_t mode, const char16_t* text) { return rename_typed(mode, text, kMyInputRenameGroup, 4, 2); }
int32_t m58_typed(int32_t mode, const char16_t* text) { return rename_typed(mode, text, kMyInputRename, 8, 2); }
}  // namespace

int32_t tmq_hmi_M511_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 0)) return 0;
  if (id == 3) {
    // Nothing is deleted yet: the first button of the question runs delete_group, the second goes
    // back.
    Ask2(kIconQuestion, kTextDeleteGroup, 2, delete_group, tmq_ui_GoBack);
  } else if (id == 4 || id == 5) {
    char16_t name[kAddrNameUnits + 1] = {};
    book::GroupName(My().currentGroup, name, kAddrNameUnits + 1);
    AskText(kMyInputRenameGroup, name, m511_typed);
  }
  return 0;
}

// ---- M58 ----
namespace {

void m58_view() {
  const int32_t n = build_filter_view();
  char16_t name[21] = {};
  filter_name(name, 21);
  SetTextNamed("lblDynamicShow", name);
  EnableNamed("btnSearch", n > 0);
  EnableNamed("btnDelete", n > 0);
  // The lists of all and of ungrouped entries are not groups, so they cannot be renamed.
  EnableNamed("btnRenameGroup", filter() >= 0);
}

void m58_init(TmqUiHandle page) {
  static const BindEntry kWidgets[] = {{1, "btnReturn", kHandler},      {2, "btnExit", kHandler},
                                       {3, "btnSearch", kHandler},      {4, "btnRenameGroup", kHandler},
                                       {5, "btnDelete", kHandler},      {kMyListId, "lstDistricts", kNoHandler}};
  Bind(page, tmq_hmi_M58_OnCommand, kWidgets);
  m58_view();
  SetupList(kMyListId, view_count, tmq_hmi_AddressRow, tmq_hmi_AddressSelect);
  ShowNamed("lblTextHint", view_count() == 0);
  Focus(page, "btnReturn");
}

void m58_activate(TmqUiHandle page) {
  RefreshCaches(page);
  m58_view();
  const int32_t count = view_count();
  ShowNamed("lblTextHint", count == 0);
  RedrawList(kMyListId);
  const int32_t first = FirstRow(kMyListId);
  // Entries may have gone while another page was open. The list is pulled back so that its last
  // five rows are filled: with 12 entries left and row 9 first, row 7 becomes the first.
  if (count > 5 && first > count - 5) SetFirstRow(kMyListId, count - 5);
  const int32_t current = Current(kMyListId);
  // Keeps the selection on an existing row; with an empty view it becomes -1.
  if (current > count - 1) SetCurrent(kMyListId, count - 1);
}

int32_t m58_input(TmqUiHandle page, const TmqUiEvent* e) { return unfocus_on_list(page, e, true); }
}  // namespace

int32_t tmq_hmi_M58_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (ReturnOrExit(id, 2)) return 0;
  if (id == 3) {
    Open("S7");
  } else if (id == 4) {
    char16_t name[kAddrNameUnits + 1] = {};
    book::GroupName(filter(), name, kAddrNameUnits + 1);
    AskText(kMyInputRename, name, m58_typed);
  } else if (id == 5) {
    Open("M57");
  }
  return 0;
}

void tmq_hmi_JoinAddressBookMenus() {
  JoinPage(kMyEntryM5, NamedPage<"M5.lay">(m5_init, m5_activate, m5_input, m5_before_draw, PlayAfterDraw, NoStep),
           tmq_hmi_M5_OnCommand);
  JoinPage(kMyEntryM51, NamedPage<"M51.lay">(m51_init, m51_activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_M51_OnCommand);
  JoinPage(kMyEntryM511, NamedPage<"M511.lay">(m511_init, m511_activate, NoInput, NoDraw, PlayAfterDraw, NoStep),
           tmq_hmi_M511_OnCommand);
  // M58 borrows M5's draw step, which sets the title from the shared filter.
  JoinPage(kMyEntryM58, NamedPage<"M58.lay">(m58_init, m58_activate, m58_input, m5_before_draw, PlayAfterDraw, NoStep),
           tmq_hmi_M58_OnCommand);
}
