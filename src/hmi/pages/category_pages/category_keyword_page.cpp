// The category keyword search page S41: the POIs of the chosen category
// around the vehicle in the search district, narrowed by a typed keyword
// after the configured delay.
#include "hmi/input/candidates.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/category_pages/category_kit.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace cat_kit;

namespace {

// A change in the keyword box leads to one search function, either through the delay timer or,
// while the handwriting pad is open, by a direct call in certain cases. The search takes the
// chosen entry from a class list shared with the category pages, so on return that list is rebuilt
// before the box's change hook runs. Counts and rows then come from the results stored under the
// keyword kind. cityCode remembers the district last searched in, which is how a switch of city is
// noticed.
enum : int32_t { kReturn = 1, kExit = 2, kSwitchCity1 = 3, kSwitchCity2 = 4 };
constexpr int32_t kSideListType = 3, kStandInLevel = 3;

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},           {kExit, "btnExit", kHandler},
    {kSwitchCity1, "btnSwitchCity1", kHandler}, {kSwitchCity2, "btnSwitchCity2", kHandler},
    {kKeywordBox, "edtSBAddrBook", kHandler},   {kKeyboardTouch, "btnSBAddrBook", kHandler},
    {kNoResults, "imgNoResults", kHidden},
};

void search_timer() { tmq_hmi_S41_OnSearchTimer(); }

int32_t kind_count(int32_t kind) { return Ask(svc().resultCount, 0, kind); }

}  // namespace

const char* tmq_hmi_S41_GetLayoutName() { return "S41.lay"; }
const char* tmq_hmi_S41_GetPageName() { return "S41.lay"; }

int32_t tmq_hmi_S41_RunSearch() {
  int32_t at[2] = {};
  Ask(cs().vehicle, -1, static_cast<int32_t*>(at));
  Call(svc().showBusy, 1);
  TmqDistrictInfo entry{};
  ClassEntry(0, ch().chosenEntryIndex, &entry);
  if (entry.level == kStandInLevel && entry.parent == kAddOnIconClass) {
    // Such an entry stands for its first sub-entry; without one it is searched itself.
    const TmqDistrictInfo own = entry;
    // Loads the sub-entries as the current class list, so that index 0 in the next call means the
    // first of them.
    Ask(cs().classChildren, 0, entry.code, static_cast<const char16_t*>(nullptr));
    // The failed call may have written into entry, hence the copy taken beforehand.
    if (ClassEntry(0, 0, &entry) != 0) entry = own;
  }
  // Begin and end, like busy on and off, enclose the search. No return lies between them, and one
  // added there would leave both open.
  tmq_hmi_BeginCategorySearch(kSideListType, entry.code);
  const int32_t count = Ask(cs().classSearch, 0, static_cast<const TmqDistrictInfo*>(&entry),
                            static_cast<const char16_t*>(in().text), static_cast<const int32_t*>(at), SearchDistrict());
  tmq_hmi_EndCategorySearch();
  Call(svc().showBusy, 0);
  return count;
}

int32_t tmq_hmi_S41_GetListCount() {
  // A negative count is shown as an empty list.
  const int32_t n = kind_count(kCatKindKeyword);
  return n > 0 ? n : 0;
}

int32_t tmq_hmi_S41_OnResultItem(int32_t i) {
  ChooseResult(i);
  return 0;
}

int32_t tmq_hmi_S41_OnTextChanged(TmqUiHandle box) {
  // Each edit cancels the waiting search, so quick typing leads to one search after the last
  // change.
  Call(tmq_hmi_InputServices().killSearchTimer);
  if (box == nullptr) return 0;
  hmi_input::TmqInputState& input = in();
  const int32_t length = ReadKeywordBox();
  if (LayerShownId(kHwLayer)) {
    // With the pad open the list is searched again at once only when the box became empty or the
    // district changed. Other edits update just the search state, and the results on show stay.
    if (length == 0 || SearchDistrict() != input.cityCode) {
      input.lastEditKind = 0xFFFF;
      // Filled in by hand because the timer function is called directly here, without going
      // through Schedule.
      tmq_hmi_PageTag(shared_ui::TopName(), input.scheduledPage);
      tmq_hmi_S41_OnSearchTimer();
    }
    tmq_hmi_UpdateSearchState(input.searchKind);
    return 0;
  }
  Schedule(search_timer);
  return 0;
}

void tmq_hmi_S41_OnSearchTimer() {
  RunScheduledSearch(tmq_hmi_S41_RunSearch, true);
}

int32_t tmq_hmi_S41_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  if (!ClearKeywordText()) return 1;
  // Set before the change hook, which starts the new search; this function runs none itself.
  SetTyping(0);
  RunChangeHook(kKeywordBox);
  ClearKeywordDone();
  return 1;
}

// chosenEntryIndex counts within the list of the page this one was opened from, so the page below
// decides which list is loaded again. Under any other page the list is left alone.
void tmq_hmi_S41_RebuildEntryList() {
  const char* below = NameBelowTop();
  const TmqCategoryHandover& h = ch();
  const hmi_input::TmqInputState& input = in();
  if (NameIs(below, "S4")) {
    tmq_hmi_S4_CountClassList();
  } else if (NameIs(below, "S42")) {
    // The parent page's keyword narrowed that list when the entry was chosen; without it the same
    // index could mean another entry.
    Ask(cs().classChildren, 0, h.chosenClassCode, static_cast<const char16_t*>(input.parentKeyword));
  } else if (NameIs(below, "S412")) {
    Ask(cs().classChildren, 0, h.subCategoryCode, static_cast<const char16_t*>(input.parentKeyword));
  }
}

void tmq_hmi_S41_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  tmq_ui_Item(page)->userValue = kS41PageId;
  BindInputPage(page, tmq_hmi_S41_OnCommand, kWidgets);
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindKeyword;
  tmq_hmi_ClearInputText();
  // Noted before the first call of OnTextChanged, which compares it with the current district.
  input.cityCode = SearchDistrict();
  tmq_hmi_UpdateSwitchCityLabels();
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, ClearClick<tmq_hmi_S41_OnClearKeyword>);
  if (Method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  RefreshMethodWidgets();
  ho().keywordListFlag = 0;
  SetUpRows(tmq_hmi_S41_GetListCount, tmq_hmi_S1_DrawResultRow, ChooseRow<tmq_hmi_S41_OnResultItem>, 0);
  SetChangeHook(kKeywordBox, tmq_hmi_S41_OnTextChanged);
  SetTyping(0);
  // Called by hand after the box was cleared, so the page lists the category before anything is
  // typed.
  tmq_hmi_S41_OnTextChanged(Id(kKeywordBox));
  tmq_hmi_UpdateSearchState(input.searchKind);
  ho().searchKeyFlag = 0;
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void tmq_hmi_S41_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  ho().keywordListFlag = 0;
  tmq_ui_Item(page)->userValue = kS41PageId;
  RefreshCaches(page);
  tmq_hmi_ReadInputBox();
  if (tmq_hmi_GetShownKeyboard() == hmi_kb::kNoKeyboard)
    tmq_ui_BindInputSelectors();
  else
    ShowMethodKeyboard();
  input.searchKind = kCatKindKeyword;
  // Worked out before the hook runs, while cityCode still holds the old district. It is brought up
  // to date only afterwards, because the hook makes the same comparison when the pad is open.
  const bool changed = SearchDistrict() != input.cityCode;
  // Has to come before the change hook, whose search looks up the chosen entry in this list.
  tmq_hmi_S41_RebuildEntryList();
  if (Id(kKeywordBox) != nullptr) {
    SetTyping(0);
    RunChangeHook(kKeywordBox);
  }
  if (changed)
    input.cityCode = SearchDistrict();
  else
    SetListCurrent(ho().chosenIndex);
  tmq_hmi_UpdateSwitchCityLabels();
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(input.searchKind);
  // The search key can be used only while there are results to show.
  EnableId(kSearchKey, kind_count(input.searchKind) > 0);
  tmq_hmi_UpdateOkButton(1);
  tmq_hmi_ClearCandidates();
  tmq_hmi_RefreshCandidateList();
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S41_OnInput(TmqUiHandle page, const TmqUiEvent* event) { return InputPageOnInput(page, event); }

int32_t tmq_hmi_S41_OnBeforeDraw(TmqUiHandle) {
  // While the pad is open the notice is left as it is; otherwise each draw sets it from the
  // current count.
  if (!LayerShownId(kHwLayer)) ShowId(kNoResults, kind_count(kCatKindKeyword) <= 0);
  tmq_hmi_InputPageOnBeforeDraw();
  tmq_hmi_MirrorSwitchCityButtons();
  return 0;
}

int32_t tmq_hmi_S41_OnCommand(TmqUiHandle widget) {
  // Return may bring the handwriting pad back when the keyword found nothing.
  return InputPageCommand(widget, {true, [] { ReturnOrReopenPad(kCatKindKeyword); }, nullptr});
}
