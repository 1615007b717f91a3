// The area search page S01: the driver types part of a district's name, the
// input core's area search lists the matching districts as a grid, four to
// a row, and a tap on one makes it the search district and returns past the
// district picker to the page that opened the picker.

#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace search_kit;

namespace {

enum : int32_t { kReturn = 1, kExit = 2 };
constexpr uint8_t kMaxName = 8;
constexpr int32_t kRowsWithoutKeyboard = 4, kRowsWithKeyboard = 2;
constexpr int32_t kGridFont = 28, kGridSmallFont = 24;

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler},       {kExit, "btnExit", kHandler},
    {kKeywordBox, "edtAreaFind", kHandler}, {kResultList, "lstDistricts", kNoHandler},
    {kNoResults, "imgNoResults", kHidden},
};

uint8_t method() { return shared_ui::Setting(shared_set::kInputMethod); }
int32_t count() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(kSearchKindDistricts));
  return n > 0 ? n : 0;
}

int32_t on_clear_button(TmqUiHandle button) {
  int32_t out = 0;
  tmq_hmi_S01_OnClearText(button, &out);
  return out;
}

}  // namespace

const char* tmq_hmi_S01_GetLayoutName() { return "S01.lay"; }

void tmq_hmi_S01_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  ho().searchKeyFlag = 0;
  BindInputLayers(page);
  tmq_ui_BindKeyboard(page, tmq_hmi_S01_OnCommand);
  Bind(page, tmq_hmi_S01_OnCommand, kButtons);
  tmq_hmi_InitInputBoxes();
  input.s01SharesS0 = 1;
  input.searchKind = kSearchKindDistricts;
  Call(svc().clearResults, static_cast<int32_t>(kSearchKindDistricts));
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputMaxLength(kMaxName);
  tmq_hmi_ShowKeyboardForMode(method());
  if (method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  BindClearButtons(page, on_clear_button);
  SetChangeHook(kKeywordBox, AreaTextChanged);
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(kSearchKindDistricts);
  SetUpList(tmq_hmi_S01_GetRowCount, tmq_hmi_S01_DrawRow, nullptr, 0);
  ShowId(kNoResults, false);
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void tmq_hmi_S01_OnActivate(TmqUiHandle page) {
  RefreshCaches(page);
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S01_OnInput(TmqUiHandle page, const TmqUiEvent* event) {
  const int32_t popup = tmq_hmi_InputPopupOnInput(page, event);
  return popup != -1 ? popup : 0;
}

int32_t tmq_hmi_S01_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (KeyboardTookKey(id)) return 0;
  switch (id) {
    case kReturn:
      if (count() == 0 && ReopenPadOnReturn(in().searchKind)) break;
      Back(kTransBack);
      break;
    case kExit:
      Home();
      break;
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_S01_GetRowCount() {
  const int32_t rows = (count() + 3) / 4;
  const int32_t least = tmq_hmi_GetShownKeyboard() == hmi_kb::kNoKeyboard ? kRowsWithoutKeyboard : kRowsWithKeyboard;
  return rows > least ? rows : least;
}

int32_t tmq_hmi_S01_DrawRow(int32_t r, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  const int32_t n = count();
  for (int32_t cell = 1; cell <= 4; ++cell) {
    TmqUiHandle button = nullptr, label = nullptr;
    if (!GridCell(row, cell, &button, &label)) continue;
    const int32_t index = 4 * r + cell - 1;
    TmqDistrictInfo d{};
    if (index >= n || Ask(svc().districtResult, -1, index, &d) != 0) {
      EmptyGridCell(button, label);
      continue;
    }
    char16_t text[kSearchNameUnits + 1] = {};
    tmq_hmi_DistrictGridText(d, text, kSearchNameUnits + 1);
    SetText(label, text);
    FitLabelFont(label, text, kGridFont, kGridSmallFont);
    shared_ui::Enable(button, true);
    tmq_ui_Item(button)->userValue = static_cast<uint32_t>(d.code);
    tmq_ui_Ops(button)->SetClickHandler(button, tmq_hmi_S01_OnDistrict);
  }
  return 0;
}

int32_t tmq_hmi_S01_OnDistrict(TmqUiHandle button) {
  const int32_t a = IdOf(button);
  if (ho().districtChosen != nullptr) {
    tmq_hmi_RecordKeyword();
    TmqDistrictInfo chosen{};
    chosen.code = a;
    chosen.level = 2;
    ho().districtChosen(&chosen);
    Call(svc().saveParams);
    Back();
    return 0;
  }
  Call(svc().setSearchDistrict, a);
  SetSettingI32(kSetSearchDistrict, Ask(svc().searchDistrict, a));
  tmq_hmi_RecordKeyword();
  if (ho().providerHook != nullptr) {
    ho().providerHook(0);
  } else {
    tmq_hmi_S0_InstallProvider(false);
  }
  tmq_hmi_AddKeywordToHistory();
  Call(svc().saveParams);
  // This page and the district picker close: the picker's opener is on top.
  Back();
  Back();
  return 0;
}

int32_t tmq_hmi_S01_OnClearText(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  if (!ClearKeywordText()) return 1;
  ClearKeywordDone();
  return 1;
}
