// The address-book search pages: S7 lists the entries of one group, narrowed
// by a typed name, with address or district, distance and direction from
// the vehicle; S71 chooses the group ("全部", "未分组" and the groups in
// cells of four a row), narrowed by a typed group name.
#include <cstdio>

#include "hmi/input/candidates.h"
#include "hmi/input/history_dropdown.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/category_pages/category_kit.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace cat_kit;

namespace {

// S71 stores the chosen group number in the shared input state and goes back; S7 reads that number
// and searches the address book with it and the typed text. Rows are not kept here: each row fill
// asks the services by index, so a search has to run before the list is refreshed. S7 notes the
// group it last used in lastGroup, and on return compares the two to decide whether the list keeps
// its place. S71 lays out two fixed cells followed by the groups that pass the name filter.
enum : int32_t { kReturn = 1, kExit = 2, kGroup1 = 3, kGroup2 = 4 };
// Ids from 102 up carry a group index: cell 105 stands for index 3 of the filtered list.
enum : int32_t { kAllCell = 100, kUngroupedCell = 101, kFirstGroupCell = 102 };
constexpr int32_t kOrderByName = 2, kOrderByMatch = 4;
constexpr int32_t kGroupUnits = 20;
constexpr uint8_t kMaxKeyword = 8;
constexpr int32_t kDescribeOption = 3342335;
constexpr int32_t kPlaceUnits = 128;
constexpr uint32_t kSelectorLayer = 2013021;

const BindEntry kS7Widgets[] = {
    {kReturn, "btnReturn", kHandler},           {kExit, "btnExit", kHandler},
    {kGroup1, "btnSwitchCity1", kHandler},      {kGroup2, "btnSwitchCity2", kHandler},
    {kResultList, "lstSearchResults", kNoHandler}, {kKeywordBox, "edtSBAddrBook", kHandler},
    {kKeyboardTouch, "btnSBAddrBook", kHandler}, {kNoResults, "imgNoResults", kHidden},
};
const BindEntry kS71Widgets[] = {
    {kReturn, "btnReturn", kHandler},
    {kExit, "btnExit", kHandler},
    {kKeywordBox, "edtSearchKeyWords", kHandler},
    {kKeyboardTouch, "btnSearchKeyWords", kHandler},
    {kResultList, "lstDistricts", kNoHandler},
    {kNoResults, "imgNoResults", kHidden},
};

// Returns a reference, so an assignment to group() changes the number that both pages read.
int16_t& group() { return in().addressBookGroup; }

// The group's own index: a filtered index goes through the group filter.
int16_t own_group(int16_t g) {
  // A negative number is no index and passes through unchanged; only real indices are translated
  // from the filtered list.
  return g < 0 ? g : static_cast<int16_t>(Ask(cs().groupOfFiltered, static_cast<int32_t>(g), static_cast<int32_t>(g)));
}

// The two fixed choices are tested first because they are not indices the service could look up.
// When the lookup fails, out stays the empty string set at the start.
void group_name(int16_t g, char16_t* out, int32_t units) {
  out[0] = 0;
  if (g == kGroupAll) return Copy(out, units, u"全部");
  if (g == kGroupNone) return Copy(out, units, u"未分组");
  char16_t name[kGroupUnits + 1] = {};
  // The service is told kGroupUnits although the buffer has one unit more, which leaves room for
  // the terminator below.
  if (Ask(cs().groupName, -1, static_cast<int32_t>(g), static_cast<char16_t*>(name), kGroupUnits) == 0) {
    name[kGroupUnits] = 0;  // a name that fills the field has no terminator
    Copy(out, units, name);
  }
}

// Works on focus changes: the label starts scrolling when its button has just received the focus
// and stops when another widget has it. Without any focused widget it is left as it is. The type
// check comes first because the handle is then used through the label's own operations.
void scroll_label(const char* label, const char* button, TmqUiHandle focused, int32_t lastId) {
  TmqUiHandle l = W(label), b = W(button);
  if (l == nullptr || tmq_ui_TypeOf(l) != TMQ_CTL_LABEL) return;
  auto* ops = reinterpret_cast<TmqLabelOps*>(l);
  if (focused != nullptr && focused == b) {
    // This runs on each draw; without the comparison with the previous id the scrolling would
    // start over every time.
    if (IdOf(b) != lastId) ops->StartScroll(l, 0);
  } else if (focused != nullptr) {
    ops->StopScroll(l);
  }
}

// Both fixed cells are always present, so a zero or negative count still gives two cells.
void set_groups(int32_t count) {
  ch().allCell = 1;
  ch().ungroupedCell = 1;
  // Five groups give 7 cells, and GetRowCount rounds up to (7 + 3) / 4 = 2 rows.
  ch().cells = (count > 0 ? count : 0) + 2;
}

}  // namespace

const char* tmq_hmi_S7_GetLayoutName() { return "S7.lay"; }
const char* tmq_hmi_S7_GetPageName() { return "S7.lay"; }
const char* tmq_hmi_S71_GetLayoutName() { return "S71.lay"; }
const char* tmq_hmi_S71_GetPageName() { return "S71.lay"; }

// ---- S7 ----

void tmq_hmi_S7_SearchGroup(const char16_t* text) {
  // Null and an empty string mean the same: the whole group, ordered by name. With a typed name
  // the best matches come first.
  const bool typed = text != nullptr && text[0] != 0;
  Ask(cs().bookSearch, 0, own_group(group()), typed ? text : static_cast<const char16_t*>(nullptr));
  Call(cs().bookOrder, typed ? kOrderByMatch : kOrderByName);
}

// A negative answer counts as an empty list.
int32_t tmq_hmi_S7_GetListCount() {
  const int32_t n = Ask(cs().bookCount, 0);
  return n > 0 ? n : 0;
}

int32_t tmq_hmi_S7_FillListItem(int32_t i, TmqUiHandle row) {
  int32_t vehicle[2] = {};
  Ask(cs().vehicle, -1, static_cast<int32_t*>(vehicle));
  if (!HasContent(row)) return 0;
  int32_t at[2] = {};
  char16_t name[kNameUnits + 1] = {};
  // A failed read shows an empty name instead of a partly filled buffer.
  if (Ask(cs().bookEntry, -1, i, static_cast<int32_t*>(at), static_cast<char16_t*>(name), kNameUnits + 1) != 0)
    name[0] = 0;
  name[kNameUnits] = 0;
  // Marked with the text of the last search rather than the current input, so the marking fits the
  // entries on show even when the box has changed since.
  SetMarkedText(Child(row, "lblAddrItemName"), name, in().searchedText);
  if (TmqUiHandle area = Child(row, "lblAreaRoad")) {
    char16_t place[kPlaceUnits] = {};
    const bool named = Ask(cs().describe, -1, static_cast<const int32_t*>(at), static_cast<char16_t*>(place),
                           kPlaceUnits) >= 0;
    place[kPlaceUnits - 1] = 0;
    // A description equal to the entry's name would print the same words twice in the row, so the
    // district takes its place, as it does when there is no description.
    if (named && place[0] != 0 && !Equal(place, name)) {
      SetText(area, place);
    } else {
      char16_t district[kPlaceUnits] = {};
      const int32_t code = Ask(svc().districtAt, 0, static_cast<const int32_t*>(at));
      Call(svc().districtText, 0, code, static_cast<char16_t*>(district), kPlaceUnits);
      district[kPlaceUnits - 1] = 0;
      SetText(area, district);
    }
  }
  char16_t distance[24] = {};
  tmq_hmi_FormatSearchDistance(Ask(cs().distance, 0, static_cast<const int32_t*>(vehicle),
                                   static_cast<const int32_t*>(at)),
                               distance, 24);
  SetText(Child(row, "lblDistance"), distance);
  const int32_t d = Ask(cs().direction, 0, static_cast<const int32_t*>(vehicle), static_cast<const int32_t*>(at));
  SetText(Child(row, "lblTopArrow"), tmq_hmi_SearchDirectionText(static_cast<uint32_t>(d)));
  return 0;
}

int32_t tmq_hmi_S7_OnResultItem(int32_t i) {
  ch().lastGroup = group();
  // With a pick set in the handover the calling page is not noted. Otherwise the name of the top
  // page is taken before ChooseResult runs, which may change what is on top.
  if (ho().pick == nullptr) {
    const char* top = shared_ui::TopName();
    // At most 16 characters of the name are copied, and snprintf cuts to the buffer and terminates
    // it.
    std::snprintf(ch().callingPage, sizeof ch().callingPage, "%.16s", top);
  }
  ChooseResult(i);
  return 0;
}

// Called on entry, on return and before each draw. Both labels get the same text, but each scrolls
// only with the focus on its own button.
void tmq_hmi_S7_UpdateGroupLabels() {
  char16_t text[kGroupUnits + 8] = {};
  group_name(group(), text, kGroupUnits + 8);
  SetText("lblSwitchCity", text);
  SetText("lblHWSwitchCity", text);
  TmqUiHandle page = shared_ui::TopPage();
  TmqUiHandle focused = page != nullptr ? tmq_ui_PageOps(page)->GetFocusedWidget(page) : nullptr;
  scroll_label("lblSwitchCity", "btnSwitchCity1", focused, ch().focusedId);
  scroll_label("lblHWSwitchCity", "btnSwitchCity2", focused, ch().focusedId);
  // Stored after both scroll checks, which need the previous id. When the focus moves from button
  // 1 to button 3, this pass sees 3 against 1 and starts scrolling; the next sees 3 against 3 and
  // lets it run.
  if (focused != nullptr) ch().focusedId = IdOf(focused);
}

int32_t tmq_hmi_S7_OnTextChanged(TmqUiHandle box) {
  // A search still waiting on the timer is dropped, since this function searches at once.
  Call(tmq_hmi_InputServices().killSearchTimer);
  if (box == nullptr) return 0;
  hmi_input::TmqInputState& input = in();
  if (!ReadTypedKeyword()) return 0;
  tmq_hmi_S7_SearchGroup(input.text);
  // Kept in step with the list: FillListItem marks the names with this text.
  Copy(input.searchedText, hmi_input::kTextUnits, input.text);
  // The notice needs a typed name; a group that is simply empty shows none.
  ShowId(kNoResults, input.text[0] != 0 && tmq_hmi_S7_GetListCount() < 1);
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_ui_RefreshResultList();
  return 0;
}

// Answers 1 on each path, also when there was nothing to clear.
int32_t tmq_hmi_S7_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  hmi_input::TmqInputState& input = in();
  if (!ClearKeywordText()) return 1;
  // With handwriting and text still left in the box, the list is not searched again and
  // searchedText keeps the text the list belongs to.
  if (!(Method() == hmi_input::kHandwriting && input.text[0] != 0)) {
    Copy(input.searchedText, hmi_input::kTextUnits, input.text);
    tmq_hmi_S7_SearchGroup(input.text);
  }
  // Applies on each path that gets here, so the list is ordered by name even where the search
  // above chose the order by match.
  Call(cs().bookOrder, kOrderByName);
  ShowId(kNoResults, false);
  tmq_ui_RefreshResultList();
  ClearKeywordDone();
  return 1;
}

void tmq_hmi_S7_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  ch().lastGroup = group();
  BindInputPage(page, tmq_hmi_S7_OnCommand, kS7Widgets);
  DisableSortKey();
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindAddressBook;
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputMaxLength(kMaxKeyword);
  SetChangeHook(kKeywordBox, tmq_hmi_S7_OnTextChanged);
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, ClearClick<tmq_hmi_S7_OnClearKeyword>);
  if (Method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  tmq_hmi_InputModeIcon();
  tmq_hmi_UpdateSortButtonIcon();
  tmq_hmi_SelectInputModeButton(Method());
  // The row functions are in place before the first search, which lists the whole group because no
  // text is given.
  SetUpRows(tmq_hmi_S7_GetListCount, tmq_hmi_S7_FillListItem, ChooseRow<tmq_hmi_S7_OnResultItem>, 0);
  tmq_hmi_S7_SearchGroup(nullptr);
  tmq_hmi_UpdateSearchState(kCatKindAddressBook);
  tmq_hmi_S7_UpdateGroupLabels();
  ho().searchKeyFlag = 0;
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void tmq_hmi_S7_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  // Read before the next line overwrites it. The group button stored the old number here before
  // S71 opened, so a difference means that another group was chosen there.
  const int16_t before = ch().lastGroup;
  ch().lastGroup = group();
  const bool changed = before != group();
  RefreshCaches(page);
  // Stored before the labels are updated, so a group button that already has the focus on return
  // does not count as newly focused and starts no scrolling.
  if (TmqUiHandle focused = tmq_ui_PageOps(page)->GetFocusedWidget(page)) ch().focusedId = IdOf(focused);
  tmq_hmi_S7_UpdateGroupLabels();
  input.searchKind = kCatKindAddressBook;
  tmq_hmi_ReadInputBox();
  bool none = false;
  if (input.text[0] == 0) {
    tmq_hmi_S7_SearchGroup(nullptr);
  } else {
    tmq_hmi_S7_SearchGroup(input.text);
    // With handwriting the notice stays off even if the list is empty.
    none = Method() != hmi_input::kHandwriting && tmq_hmi_S7_GetListCount() < 1;
  }
  ShowId(kNoResults, none);
  if (tmq_hmi_GetShownKeyboard() == hmi_kb::kNoKeyboard)
    tmq_ui_BindInputSelectors();
  else
    ShowMethodKeyboard();
  if (Method() == hmi_input::kHandwriting) ShowLayerId(kSelectorLayer, false);
  tmq_hmi_SetSortIcons(hmi_kb::kMethodArrows, 1);
  tmq_hmi_RefreshInputAfterHistory();
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_UpdateOkButton(1);
  // A place in the old group's list means nothing in the new one, so the list is reset. With the
  // same group it returns to the entry last chosen.
  if (changed) {
    TmqUiHandle list = Id(kResultList);
    if (list != nullptr && tmq_ui_TypeOf(list) == TMQ_CTL_LIST_BOX) reinterpret_cast<TmqListBoxOps*>(list)->Reset(list);
  } else {
    tmq_ui_SetListTopItem(-1, ho().chosenIndex);
  }
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S7_OnInput(TmqUiHandle page, const TmqUiEvent* event) { return InputPageOnInput(page, event); }

int32_t tmq_hmi_S7_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  DisableSortKey();
  tmq_hmi_MirrorSwitchCityButtons();
  tmq_hmi_S7_UpdateGroupLabels();
  return 0;
}

int32_t tmq_hmi_S7_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  // Keyboard keys are handled first and never reach the page's own buttons below.
  if (KeyboardTookKey(id)) return 0;
  switch (id) {
    case kReturn:
      // When the handwriting pad was closed by the search key, Return brings the pad back and the
      // page stays open; only otherwise does it go back a page.
      if (Method() == hmi_input::kHandwriting && ho().searchKeyFlag == 1 && !LayerShownId(kHwLayer)) {
        ShowLayerId(kHwLayer, true);
        tmq_hmi_UpdateSearchState(in().searchKind);
        Transition(kTransBack);
      } else {
        Back(kTransBack);
      }
      break;
    case kExit:
      Home();
      break;
    case kGroup1:
    case kGroup2:
      ch().lastGroup = group();
      OpenCategoryPage("S71");
      break;
    default:
      break;
  }
  return 0;
}

// ---- S71 ----

int32_t tmq_hmi_S71_GetRowCount() { return (ch().cells + 3) / 4; }

int32_t tmq_hmi_S71_FillRow(int32_t a, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  const TmqCategoryHandover& h = ch();
  // The number of fixed cells ahead of the groups, subtracted below to turn a cell position into a
  // group index.
  const int32_t leading = (h.allCell == 1 ? 1 : 0) + (h.ungroupedCell == 1 ? 1 : 0);
  for (int32_t k = 1; k <= 4; ++k) {
    TmqUiHandle button = nullptr, label = nullptr;
    if (!GridCell(row, k, &button, &label)) continue;
    // k counts from 1 and j from 0: the third cell of row 1 is position 4 + 3 - 1 = 6.
    const int32_t j = 4 * a + k - 1;
    // The last row may be only partly used. With 7 cells, position 7 in row 1 is past the end and
    // is emptied.
    if (j >= h.cells) {
      EmptyGridCell(button, label);
      continue;
    }
    char16_t text[kGroupUnits + 8] = {};
    int32_t id = 0;
    if (j == 0 && h.allCell == 1) {
      Copy(text, kGroupUnits + 8, u"全部");
      id = kAllCell;
    } else if (j == (h.allCell == 1 ? 1 : 0) && h.ungroupedCell == 1) {
      Copy(text, kGroupUnits + 8, u"未分组");
      id = kUngroupedCell;
    } else {
      // Position 6 behind two fixed cells is group index 4 and gets id 106, from which OnGroupCell
      // subtracts 102 to return to 4.
      group_name(static_cast<int16_t>(j - leading), text, kGroupUnits + 8);
      id = j - leading + kFirstGroupCell;
    }
    // The text size by the number of characters against the label's width.
    if (tmq_ui_IsTextElement(label)) {
      auto* ops = reinterpret_cast<TmqTextElementOps*>(label);
      uint8_t style[4] = {};
      // The whole style is read first and written back with one byte changed, so its other
      // settings survive.
      ops->GetTextStyle(label, style);
      TmqUiRect b{};
      label->GetBounds(label, &b);
      const int32_t chars = Length(text, kGroupUnits + 8);
      const bool small = shared_ui::ConfigU16(kCfgScreenWidth) == 748 && shared_ui::ConfigU16(kCfgScreenHeight) == 350;
      int32_t size = small ? 24 : 28;
      // In a label 120 wide, five characters at 28 need 140, so the size drops to 24. The next
      // test asks whether half the characters, rounded up, fit at 24: 3 * 24 = 72 does, so 24
      // stays. In a label 60 wide it does not, and 20 is used.
      if (chars * size >= b.width) size = 24;
      if (b.width < (chars + 1) / 2 * 24) size = 20;
      style[2] = static_cast<uint8_t>(size);
      ops->SetTextStyle(label, style);
    }
    shared_ui::Enable(button, true);
    SetMarkedText(label, text, in().text);
    // The id travels in the button itself, since one click handler serves all cells.
    tmq_ui_Item(button)->userValue = static_cast<uint32_t>(id);
    tmq_ui_Ops(button)->SetClickHandler(button, tmq_hmi_S71_OnGroupCell);
  }
  return 0;
}

int32_t tmq_hmi_S71_OnGroupCell(TmqUiHandle button) {
  const int32_t id = IdOf(button);
  // The keyword is recorded before the id is examined, so also for an id that selects nothing.
  tmq_hmi_RecordKeyword();
  if (id == kAllCell)
    group() = kGroupAll;
  else if (id == kUngroupedCell)
    group() = kGroupNone;
  else if (id >= kFirstGroupCell)
    group() = static_cast<int16_t>(id - kFirstGroupCell);
  else
    return 0;
  // The group filter stays as it is: the number just stored counts within the filtered list, and
  // own_group translates it when S7 searches.
  Call(svc().back);
  return 0;
}

int32_t tmq_hmi_S71_OnTextChanged(TmqUiHandle box) {
  if (box == nullptr) return 0;
  hmi_input::TmqInputState& input = in();
  if (!ReadTypedKeyword()) return 0;
  // An empty box passes null, which lists the groups without narrowing.
  const int32_t n = Ask(cs().groupFilter, 0, static_cast<const char16_t*>(input.text[0] != 0 ? input.text : nullptr));
  set_groups(n);
  // Tests the filter's own count, because the two fixed cells keep the number of cells from ever
  // reaching zero.
  ShowId(kNoResults, input.text[0] != 0 && n < 1);
  tmq_ui_RefreshResultList();
  return 0;
}

int32_t tmq_hmi_S71_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  hmi_input::TmqInputState& input = in();
  if (!ClearKeywordText()) return 1;
  set_groups(Ask(cs().groupFilter, 0, static_cast<const char16_t*>(input.text[0] != 0 ? input.text : nullptr)));
  ShowId(kNoResults, false);
  tmq_ui_RefreshResultList();
  ClearKeywordDone();
  return 1;
}

void tmq_hmi_S71_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  BindInputPage(page, tmq_hmi_S71_OnCommand, kS71Widgets);
  shared_ui::BindLayer(2013021, page, "BSelector1", false);
  shared_ui::BindLayer(2013022, page, "SortSelector1", false);
  shared_ui::BindLayer(2013022, page, "SortSelector2", false);
  DisableSortKey();
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindGroups;
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputMaxLength(kMaxKeyword);
  // A group choice leaves its filter in place, so it is lifted here before the groups are counted
  // and the page opens with the full list.
  Ask(cs().groupFilter, 0, static_cast<const char16_t*>(nullptr));
  set_groups(Ask(cs().groupCount, 0));
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, ClearClick<tmq_hmi_S71_OnClearKeyword>);
  SetChangeHook(kKeywordBox, tmq_hmi_S71_OnTextChanged);
  if (Method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  tmq_hmi_InputModeIcon();
  tmq_hmi_UpdateSortButtonIcon();
  tmq_hmi_SelectInputModeButton(Method());
  tmq_hmi_UpdateSearchState(kCatKindGroups);
  // There is no handler for a whole row: FillRow gives each cell its own click handler.
  SetUpRows(tmq_hmi_S71_GetRowCount, tmq_hmi_S71_FillRow, nullptr, 1);
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void tmq_hmi_S71_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(in().searchKind);
  tmq_hmi_UpdateOkButton(1);
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S71_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  DisableSortKey();
  return 0;
}

int32_t tmq_hmi_S71_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  // Here 0 means that the keyboard took the key.
  if (tmq_ui_HandleKeyboardKey(id) == 0) return 0;
  if (id == kReturn) {
    // Leaving by Return stores no group, and the name filter is lifted on the way out.
    Ask(cs().groupFilter, 0, static_cast<const char16_t*>(nullptr));
    Call(svc().back);
  }
  if (id == kExit) Call(svc().home);
  return 0;
}
