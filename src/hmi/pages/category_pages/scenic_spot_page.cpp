// The scenic-spot search page S9: the scenic spots whose names hold the
// typed text, searched while the driver types, with their district, nearby
// name, distance and direction; a spot chosen is shown on the map.
#include "hmi/input/candidates.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/category_pages/category_kit.h"
#include "hmi/texts/regional_texts.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace cat_kit;

namespace {

// Searches scenic spots by the typed text and shows the hits as rows of the page's list.
// tmq_hmi_S9_OnInit sets the shared search kind, drops earlier results and hooks the keyword box;
// the list then draws its rows through tmq_hmi_S9_GetListCount and tmq_hmi_S9_FillListItem, which
// ask the result services afresh on each call. Text, input method and search kind live in the
// shared input state that the clear handler also works on. Init must come before activation, which
// reads the search kind but does not set it.
enum : int32_t { kReturn = 1, kExit = 2 };
constexpr uint8_t kMaxKeyword = 8;

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},
    {kExit, "btnExit", kHandler},
    {kNoResults, "imgNoResults", kHidden},
    {kKeywordBox, "edtSearchKeyWords", kHandler},
    {kHwTextBox, "edtHWKeyWords", kHandler},
    {kKeyboardTouch, "btnSearchKeyWords", kHandler},
    {kHwTouch, "btnHWKeyWords", kHandler},
};

}  // namespace

const char* tmq_hmi_S9_GetLayoutName() { return "S9.lay"; }
const char* tmq_hmi_S9_GetPageName() { return "S9.lay"; }

// A negative answer from the service counts as an empty list.
int32_t tmq_hmi_S9_GetListCount() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(kCatKindScenic));
  return n > 0 ? n : 0;
}

int32_t tmq_hmi_S9_FillListItem(int32_t i, TmqUiHandle row) {
  if (row == nullptr || !HasContent(row)) return 0;
  TmqPoiResult r{};
  TmqPoiResultDetail place{};
  // The comma puts both resets under the if: after a failed read the row is filled from zeroed
  // records, not from half-written ones.
  if (Ask(svc().result, -1, i, &r, &place) != 0) r = TmqPoiResult{}, place = TmqPoiResultDetail{};
  const int32_t district = SearchDistrict();
  // The record's texts are bounded copies: a name that fills its field has no terminator.
  char16_t name[kNameUnits + 1] = {};
  Copy(name, kNameUnits + 1, r.name);
  name[kNameUnits] = 0;
  tmq_hmi_ConvertHkMoText(name, district);
  SetMarkedText(Child(row, "lblPOI"), name, in().searchedText);
  char16_t area[2 * kNameUnits + 1] = {}, districtName[kNameUnits + 1] = {}, near[kNameUnits + 1] = {};
  // The last unit of each buffer stays 0 from its initialiser, so a name that fills all kNameUnits
  // units still ends properly.
  for (int k = 0; k < kNameUnits; ++k) districtName[k] = place.district_name[k], near[k] = place.second_name[k];
  tmq_hmi_JoinTexts(area, 2 * kNameUnits + 1, districtName, near);
  tmq_hmi_ConvertHkMoText(area, district);
  SetText(Child(row, "lblAreaRoad"), area);
  char16_t distance[24] = {};
  tmq_hmi_FormatSearchDistance(r.score, distance, 24);
  SetText(Child(row, "lblDistance"), distance);
  if (TmqUiHandle arrow = Child(row, "lblTopArrow")) {
    shared_ui::Show(arrow, true);
    // The low byte alone picks the direction text: 0x0103 would give 3.
    SetText(arrow, tmq_hmi_SearchDirectionText(place.direction & 0xFF));
  }
  return 0;
}

int32_t tmq_hmi_S9_OnResultItem(int32_t i) {
  ChooseResult(i);
  return 0;
}

int32_t tmq_hmi_S9_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  hmi_input::TmqInputState& input = in();
  // With an empty text there is nothing to clear, except for stroke input, where strokes can be
  // pending before a character reaches the text.
  if (input.text[0] == 0 && Method() != hmi_input::kStrokes) return 1;
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  if (Method() == hmi_input::kStrokes) tmq_hmi_ClearStrokeInput();
  tmq_hmi_ShowKeyboardForMode(Method());
  ShowId(kNoResults, false);
  // input refers to the shared state, so this tests the text as the edit left it. The results go
  // before tmq_ui_RefreshResultList below, so that the redrawn list no longer counts them.
  if (input.text[0] == 0) {
    Call(svc().clearResults, static_cast<int32_t>(kCatKindScenic));
    EnableId(kSearchKey, false);
  }
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_ui_RefreshResultList();
  tmq_hmi_ClearCandidates();
  tmq_hmi_RefreshCandidateList();
  return 1;
}

void tmq_hmi_S9_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  BindInputPage(page, tmq_hmi_S9_OnCommand, kWidgets);
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindScenic;
  Call(svc().clearResults, static_cast<int32_t>(kCatKindScenic));
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputMaxLength(kMaxKeyword);
  // The clear handler has an extra out parameter, so it is bound through ClearClick and not
  // directly.
  BindClearButtons(page, ClearClick<tmq_hmi_S9_OnClearKeyword>);
  SetChangeHook(kKeywordBox, tmq_hmi_KeywordBoxChanged);
  ShowMethodKeyboard();
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(kCatKindScenic);
  // By now the old results are cleared, so a first count does not bring back rows of an earlier
  // search.
  SetUpRows(tmq_hmi_S9_GetListCount, tmq_hmi_S9_FillListItem, ChooseRow<tmq_hmi_S9_OnResultItem>, 0);
  ho().searchKeyFlag = 0;
  ShowId(kNoResults, false);
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void tmq_hmi_S9_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_hmi_ReadInputBox();
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(in().searchKind);
  tmq_hmi_UpdateOkButton(2);
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S9_OnInput(TmqUiHandle page, const TmqUiEvent* event) { return InputPageOnInput(page, event); }

int32_t tmq_hmi_S9_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  return 0;
}

void tmq_hmi_S9_OnAfterDraw(TmqUiHandle) { PlayTransition(); }

int32_t tmq_hmi_S9_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  // The keyboard sees the id first, so a key it takes does not also act as a page button. Ids that
  // match neither button end in 0 as well.
  if (KeyboardTookKey(id)) return 0;
  if (id == kReturn) ReturnOrReopenPad(kCatKindScenic);
  if (id == kExit) Home();
  return 0;
}
