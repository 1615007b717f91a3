// The sub-category pages S42 and S412 on one layout: the sub-entries of the
// chosen class (S412: of the S42 row that opened it, every second entry),
// narrowed by a typed name; a row goes one level deeper or to the category
// keyword search.
#include "hmi/input/candidates.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/category_pages/category_kit.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace cat_kit;

namespace {

// Runs two list pages with one set of helpers; a Variant record carries what differs, and the
// public handlers just pick the record. A text change goes from the hook to a scheduled timer,
// from there to run_search, and the found entries are read back through ClassEntry for rows and
// title. Choosing a row stores its entry index, district and keyword in shared state before the
// next page opens. S412 depends on S42 having stored subCategoryCode first, and it maps its row i
// to entry 2 * i.
enum : int32_t { kReturn = 1, kExit = 2, kSwitchCity1 = 3, kSwitchCity2 = 4 };
constexpr int16_t kDeeperLevels = 2;  // a child indicator above this opens another sub-category page

// Both pages bind this one table, with tmq_hmi_S42_OnCommand as the handler.
const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},           {kExit, "btnExit", kHandler},
    {kSwitchCity1, "btnSwitchCity1", kHandler}, {kSwitchCity2, "btnSwitchCity2", kHandler},
    {kKeywordBox, "edtSBAddrBook", kHandler},   {kKeyboardTouch, "btnSBAddrBook", kHandler},
    {kNoResults, "imgNoResults", kHidden},
};

// What tells the two pages apart.
struct Variant {
  bool second;  // S412
  int32_t (*run)();
  int32_t (*hook)(TmqUiHandle);
  void (*timer)();
  // Points into the shared choice state: choose writes it and activate compares it with the
  // current search district.
  int32_t* district;  // the search district when a row was chosen
};
// Declared ahead because the clear and timer functions use the records, while the records in turn
// need the timers' addresses.
const Variant& s42();
const Variant& s412();

// Calls the change hook by hand after the text is cleared, so the list follows the emptied text.
// When ClearKeywordText reports false, neither the hook nor the closing step runs.
int32_t clear_keyword(const Variant& v, int32_t* out) {
  if (out != nullptr) *out = 0;
  if (!ClearKeywordText()) return 1;
  SetTyping(0);
  v.hook(Id(kKeywordBox));
  ClearKeywordDone();
  return 1;
}
int32_t clear_s42(TmqUiHandle) {
  int32_t out = 0;
  clear_keyword(s42(), &out);
  return out;
}
int32_t clear_s412(TmqUiHandle) {
  int32_t out = 0;
  clear_keyword(s412(), &out);
  return out;
}

void run_timer(const Variant& v) {
  RunScheduledSearch(v.run, true);
}
// A timer callback takes no arguments, so each page has its own function to bring in its record.
void timer_s42() { run_timer(s42()); }
void timer_s412() { run_timer(s412()); }

int32_t text_changed(const Variant& v, TmqUiHandle box) {
  // Dropping the pending timer first makes quick typing restart the wait, so the search runs for
  // the latest text. This happens even when box is null.
  Call(tmq_hmi_InputServices().killSearchTimer);
  if (box == nullptr) return 0;
  hmi_input::TmqInputState& input = in();
  const int32_t length = ReadKeywordBox();
  if (LayerShownId(kHwLayer)) {
    // Recognised characters wait for the pad's OK; an emptied text lists all again.
    if (length == 0) {
      // The timer function is called directly here, without Schedule, so the top page's tag is
      // stored by hand beforehand.
      input.lastEditKind = 0xFFFF;
      tmq_hmi_PageTag(shared_ui::TopName(), input.scheduledPage);
      v.timer();
    }
    tmq_hmi_UpdateSearchState(input.searchKind);
    return 0;
  }
  Schedule(v.timer);
  return 0;
}

// The count depends on the shared search kind, which init and activate set to
// kCatKindSubCategories.
int32_t rows_s42() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(in().searchKind));
  return n > 0 ? n : 0;
}
// Two entries make one row: 6 entries give 3 rows, showing entries 0, 2 and 4. An odd count rounds
// down.
int32_t rows_s412() { return rows_s42() / 2; }

// entryIndex counts entries, not rows; the S412 caller has already doubled it.
void fill(int32_t entryIndex, TmqUiHandle row) {
  TmqDistrictInfo entry{};
  ClassEntry(0, entryIndex, &entry);
  if (!HasContent(row)) return;
  SetMarkedText(Child(row, "lblPOI"), entry.text, in().searchedText);
  shared_ui::Show(Child(row, "lblTopArrow"), false);
}

void set_title() {
  TmqDistrictInfo entry{};
  ClassEntry(0, ch().chosenEntryIndex, &entry);
  SetText("lblT_4S", entry.text);
}

// Stores the entry index, not the row number. The typed text is copied to parentKeyword before the
// page opens, because init of S412 clears the shared input text.
void choose(int32_t entryIndex, bool deeper, int32_t* district) {
  *district = SearchDistrict();
  ch().chosenEntryIndex = entryIndex;
  tmq_hmi_RecordKeyword();
  Copy(in().parentKeyword, hmi_input::kTextUnits, in().text);
  OpenCategoryPage(deeper ? "S412" : "S41");
}

void init(const Variant& v, TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  BindInputPage(page, tmq_hmi_S42_OnCommand, kWidgets);
  // The title must be read before this page's own search runs, since chosenEntryIndex refers to
  // the list that the previous page left.
  set_title();
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindSubCategories;
  tmq_hmi_ClearInputText();
  input.cityCode = SearchDistrict();
  tmq_hmi_UpdateSwitchCityLabels();
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, v.second ? clear_s412 : clear_s42);
  if (Method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  RefreshMethodWidgets();
  if (v.second)
    SetUpRows(rows_s412, tmq_hmi_S412_FillListItem, ChooseRow<tmq_hmi_S412_OnListItem>, 0);
  else
    SetUpRows(rows_s42, tmq_hmi_S42_FillListItem, ChooseRow<tmq_hmi_S42_OnListItem>, 0);
  SetChangeHook(kKeywordBox, v.hook);
  SetTyping(0);
  // Running the hook once by hand starts the first search, with the text still empty, so the page
  // fills without any typing.
  v.hook(Id(kKeywordBox));
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void activate(const Variant& v, TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  RefreshCaches(page);
  tmq_hmi_ReadInputBox();
  tmq_hmi_UpdateSwitchCityLabels();
  input.searchKind = kCatKindSubCategories;
  if (tmq_hmi_GetShownKeyboard() != hmi_kb::kNoKeyboard) ShowMethodKeyboard();
  input.cityCode = SearchDistrict();
  if (NameIs(NameBelowTop(), "S4")) tmq_hmi_S4_CountClassList();
  if (Id(kKeywordBox) != nullptr) {
    tmq_hmi_ReadInputBox();
    SetTyping(0);
    // Runs the hook again on return, so the list is searched anew for the text now in the box.
    RunChangeHook(kKeywordBox);
  }
  // The stored index fits the list only while the district is the one in which the row was chosen.
  // On S412 it is halved back to a row: entry 6 is row 3.
  if (SearchDistrict() == *v.district) SetListCurrent(v.second ? ch().chosenEntryIndex / 2 : ch().chosenEntryIndex);
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_UpdateOkButton(1);
  tmq_hmi_StartCursorTimer();
}

// The local static is built on the first call, so ch() is not asked for its address during program
// start-up.
const Variant& s42() {
  static const Variant v{false, tmq_hmi_S42_RunSearch, tmq_hmi_S42_OnTextChanged, timer_s42, &ch().districtS42};
  return v;
}
const Variant& s412() {
  static const Variant v{true, tmq_hmi_S412_RunSearch, tmq_hmi_S412_OnTextChanged, timer_s412, &ch().districtS412};
  return v;
}

// The busy sign is raised before the query and taken down after it, whatever the query answers.
int32_t run_search(int32_t code) {
  Call(svc().showBusy, 1);
  const int32_t n = Ask(cs().classChildren, 0, code, static_cast<const char16_t*>(in().text));
  Call(svc().showBusy, 0);
  return n;
}

}  // namespace

const char* tmq_hmi_S42_GetLayoutName() { return "S42.lay"; }
const char* tmq_hmi_S42_GetPageName() { return "S42.lay"; }
const char* tmq_hmi_S412_GetPageName() { return "S412.lay"; }

int32_t tmq_hmi_S42_RunSearch() { return run_search(ch().chosenClassCode); }
int32_t tmq_hmi_S412_RunSearch() { return run_search(ch().subCategoryCode); }
int32_t tmq_hmi_S42_GetListCount() { return rows_s42(); }
int32_t tmq_hmi_S412_GetListCount() { return rows_s412(); }

int32_t tmq_hmi_S42_FillListItem(int32_t i, TmqUiHandle row) {
  fill(i, row);
  return 0;
}
int32_t tmq_hmi_S412_FillListItem(int32_t i, TmqUiHandle row) {
  fill(2 * i, row);
  return 0;
}

int32_t tmq_hmi_S42_OnListItem(int32_t i) {
  TmqDistrictInfo entry{};
  if (ClassEntry(0, i, &entry) != 0) return 0;
  // With a limit of 2, an entry with 3 children opens S412 and one with 2 goes to S41. The code
  // must be stored before choose opens the page, because S412 searches under it.
  const bool deeper = entry.child_count > kDeeperLevels;
  if (deeper) ch().subCategoryCode = entry.code;
  choose(i, deeper, &ch().districtS42);
  return 0;
}

// Passes false for deeper, so a row here leads to S41 whatever its child count.
int32_t tmq_hmi_S412_OnListItem(int32_t i) {
  choose(2 * i, false, &ch().districtS412);
  return 0;
}

int32_t tmq_hmi_S42_OnTextChanged(TmqUiHandle box) { return text_changed(s42(), box); }
int32_t tmq_hmi_S412_OnTextChanged(TmqUiHandle box) { return text_changed(s412(), box); }

void tmq_hmi_S42_OnInit(TmqUiHandle page) { init(s42(), page); }
void tmq_hmi_S412_OnInit(TmqUiHandle page) { init(s412(), page); }
void tmq_hmi_S42_OnActivate(TmqUiHandle page) { activate(s42(), page); }
void tmq_hmi_S412_OnActivate(TmqUiHandle page) { activate(s412(), page); }

int32_t tmq_hmi_S42_OnInput(TmqUiHandle page, const TmqUiEvent* event) { return InputPageOnInput(page, event); }

int32_t tmq_hmi_S42_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  return 0;
}

int32_t tmq_hmi_S42_OnCommand(TmqUiHandle widget) { return InputPageCommand(widget); }
