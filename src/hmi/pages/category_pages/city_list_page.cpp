// The city list page S5: the district hierarchy in cells of four a row,
// entered level by level or searched by a typed name; a district without
// sub-districts (or any found by name) is shown on the map.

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
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace cat_kit;

namespace {

enum : int32_t { kReturn = 1, kExit = 2, kPriorLevel = 3, kPriorLevelHw = 4 };
constexpr int32_t kCellFactor = 1000;
constexpr int16_t kLowestWholeLevel = 3;
constexpr int32_t kHongKong = 852, kMacau = 853;
constexpr int32_t kMeasureHeight = 28;

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},          {kExit, "btnExit", kHandler},
    {kPriorLevel, "btnPriorLevel", kHandler},  {kPriorLevelHw, "btnSwitchCity2", kHandler},
    {kResultList, "lstDistricts", kNoHandler}, {kNoResults, "imgNoResults", kHidden},
    {kKeywordBox, "edtSearchKeyWords", kHandler}, {kKeyboardTouch, "btnSearchKeyWords", kHandler},
};

int32_t district_count() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(kCatKindDistrictList));
  // A cell's id carries its list index below the factor: cells past it are not offered.
  return n < 0 ? 0 : n > kS5MaxCells ? kS5MaxCells : n;
}

bool read_district(int32_t index, TmqDistrictInfo* out) {
  *out = TmqDistrictInfo{};
  if (Ask(svc().districtResult, -1, index, out) != 0) return *out = TmqDistrictInfo{}, false;
  out->text[sizeof out->text / sizeof out->text[0] - 1] = 0;
  return true;
}

// The cell text's height: measured at the middle height against the label.
void fit_cell_font(TmqUiHandle label, const char16_t* text) {
  int32_t normal = 0, small = 0;
  GridFontHeights(&normal, &small);
  FitLabelFont(label, text, normal, small, kMeasureHeight);
}

// After a level is listed: its first district decides whether the level
// itself is offered first as a whole.
void decide_whole_cell(int32_t code) {
  TmqDistrictInfo first{};
  read_district(0, &first);
  const bool noWhole = first.child_count > 0 || first.level > kLowestWholeLevel || code / kCellFactor == kHongKong ||
                       code / kCellFactor == kMacau;
  in().wholeDistrict = noWhole ? 0 : 1;
  ch().focusDistrict = noWhole ? first.code : code;
}

void choose(int32_t id) { ChooseResult(id % kCellFactor); }

void up_one_level() {
  hmi_input::TmqInputState& input = in();
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  ch().focusDistrict = input.districtCode;
  const int32_t left = input.districtCode;
  input.districtCode = Ask(cs().parentDistrict, 0, input.districtCode);
  const int32_t count = Ask(cs().listDistricts, 0, static_cast<const char16_t*>(nullptr), input.districtCode);
  input.wholeDistrict = 0;
  input.textPresent = 0;
  EnableId(kSearchKey, false);
  ShowId(kNoResults, count < 1);
  tmq_hmi_S5_UpdateLevelLabels();
  tmq_hmi_S5_ScrollToDistrict(left);
  tmq_ui_RefreshResultList();
  if (TmqUiHandle page = shared_ui::TopPage()) tmq_ui_PageOps(page)->SetFocus(page, nullptr);
  decide_whole_cell(input.districtCode);
  if (tmq_hmi_GetShownKeyboard() != hmi_kb::kNoKeyboard) tmq_ui_HandleKeyboardKey(static_cast<int32_t>(kKeyboardToggle));
  tmq_hmi_ClearCandidates();
  tmq_hmi_RefreshCandidateList();
}

}  // namespace

const char* tmq_hmi_S5_GetLayoutName() { return "S5.lay"; }
const char* tmq_hmi_S5_GetPageName() { return "S5.lay"; }

int32_t tmq_hmi_S5_GetRowCount() {
  const int32_t rows = (district_count() + in().wholeDistrict + 3) / 4;
  return rows < ch().lowestRows ? ch().lowestRows : rows;
}

int32_t tmq_hmi_S5_FillRow(int32_t a, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  const hmi_input::TmqInputState& input = in();
  const int32_t whole = input.wholeDistrict == 1 ? 1 : 0;
  int32_t g = 4 * a - (whole == 1 && a > 0 ? 1 : 0);
  const int32_t count = district_count();
  for (int32_t cell = 1; cell <= 4; ++cell) {
    TmqUiHandle button = nullptr, label = nullptr;
    if (!GridCell(row, cell, &button, &label)) continue;
    TmqDistrictInfo d{};
    int32_t id = 0;
    bool read = false;
    if (whole == 1 && a == 0 && cell == 1) {
      read = Ask(svc().districtInfo, -1, input.districtCode, &d) == 0;
      id = input.districtCode * kCellFactor;
    } else if (g < count) {
      read = read_district(g, &d);
      id = d.code * kCellFactor + g + whole;
      ++g;
    } else {
      EmptyGridCell(button, label);
      continue;
    }
    d.text[sizeof d.text / sizeof d.text[0] - 1] = 0;
    char16_t text[kNameUnits + 1] = {};
    Copy(text, kNameUnits + 1, d.text);
    tmq_hmi_ConvertHkMoText(text, d.code);
    SetText(label, text);
    fit_cell_font(label, text);
    tmq_ui_Item(button)->userValue = static_cast<uint32_t>(id);
    // A district that cannot be read is no cell to choose.
    shared_ui::Enable(button, read);
    tmq_ui_Ops(button)->SetClickHandler(button, read ? tmq_hmi_S5_OnDistrictCell : nullptr);
    if (read && d.code != 0 && d.code == ch().focusDistrict) {
      if (TmqUiHandle page = shared_ui::TopPage()) tmq_ui_PageOps(page)->SetFocus(page, button);
      ch().focusDistrict = 0;
    }
  }
  return 0;
}

int32_t tmq_hmi_S5_OnDistrictCell(TmqUiHandle button) {
  hmi_input::TmqInputState& input = in();
  const int32_t id = IdOf(button);
  if (id < 0) return 0;
  const int32_t code = id / kCellFactor;
  const int32_t index = id % kCellFactor - (input.wholeDistrict == 1 ? 1 : 0);
  if (code == input.districtCode || input.textPresent != 0) {
    choose(id);
    return 0;
  }
  TmqDistrictInfo d{};
  if (!read_district(index, &d)) return 0;
  if (d.child_count <= 0) {
    choose(id);
    return 0;
  }
  Ask(cs().listDistricts, 0, static_cast<const char16_t*>(nullptr), code);
  input.districtCode = code;
  decide_whole_cell(code);
  tmq_hmi_S5_UpdateLevelLabels();
  tmq_ui_RefreshResultList();
  return 0;
}

void tmq_hmi_S5_UpdateLevelLabels() {
  const int32_t code = in().districtCode;
  char16_t name[64] = {};
  if (code > 0) Call(svc().districtText, 1, code, static_cast<char16_t*>(name), 64);
  SetText("lblSwitchCity", name);
  SetText("lblHWSwitchCity", name);
  Enable("btnPriorLevel", code > 0);
  Enable("btnSwitchCity2", code > 0);
}

void tmq_hmi_S5_ScrollToDistrict(int32_t code) {
  const int32_t count = district_count();
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    TmqDistrictInfo d{};
    if (read_district(i, &d) && d.code == code) {
      found = i;
      break;
    }
  }
  found += in().wholeDistrict == 1 ? 1 : 0;
  ShowListRow(found / 4);
}

int32_t tmq_hmi_S5_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  hmi_input::TmqInputState& input = in();
  if (input.text[0] == 0 && Method() != hmi_input::kStrokes) return 1;
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  if (Method() == hmi_input::kStrokes) {
    tmq_hmi_ClearStrokeInput();
    tmq_hmi_ShowKeyboardForMode(hmi_input::kStrokes);
  } else if (Method() != hmi_input::kHandwriting) {
    tmq_hmi_ShowKeyboardForMode(Method());
  }
  SetTyping(0);
  tmq_hmi_OnDistrictTextChanged(hmi_input::kKeyboardBox);
  if (input.text[0] == 0) EnableId(kSearchKey, false);
  tmq_hmi_ClearCandidates();
  tmq_hmi_RefreshCandidateList();
  return 1;
}

void tmq_hmi_S5_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  BindInputPage(page, tmq_hmi_S5_OnCommand, kWidgets);
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindDistrictList;
  Call(svc().clearResults, static_cast<int32_t>(kCatKindDistrictList));
  tmq_hmi_ClearInputText();
  input.districtCode = 0;
  input.wholeDistrict = 0;
  input.districtResearch = 0;
  tmq_hmi_S5_UpdateLevelLabels();
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, ClearClick<tmq_hmi_S5_OnClearKeyword>);
  tmq_hmi_InputModeIcon();
  tmq_hmi_SelectInputModeButton(Method());
  SetUpRows(tmq_hmi_S5_GetRowCount, tmq_hmi_S5_FillRow, nullptr, 1);
  SetTyping(0);
  tmq_hmi_OnDistrictTextChanged(hmi_input::kKeyboardBox);
  // The box's own hook is the district search of this page.
  SetChangeHook(kKeywordBox, [](TmqUiHandle) { return tmq_hmi_OnDistrictTextChanged(hmi_input::kKeyboardBox); });
  TmqDistrictInfo first{};
  read_district(0, &first);
  ch().focusDistrict = first.code;
  tmq_hmi_UpdateSearchState(kCatKindDistrictList);
  input.textPresent = 0;
  ho().searchKeyFlag = 0;
  tmq_hmi_StartCursorTimer();
}

void tmq_hmi_S5_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  RefreshCaches(page);
  input.searchKind = kCatKindDistrictList;
  tmq_hmi_ReadInputBox();
  if (input.districtResearch == 1) {
    input.districtResearch = 0;
    if (Id(kKeywordBox) != nullptr) {
      SetTyping(0);
      tmq_hmi_OnDistrictTextChanged(hmi_input::kKeyboardBox);
    }
  }
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_UpdateOkButton(1);
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S5_OnInput(TmqUiHandle page, const TmqUiEvent* event) { return InputPageOnInput(page, event); }

int32_t tmq_hmi_S5_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  DisableSortKey();
  tmq_hmi_MirrorButtonImages("lblSwitchCity", "btnPriorLevel");
  tmq_hmi_MirrorButtonImages("lblHWSwitchCity", "btnSwitchCity2");
  return 0;
}

int32_t tmq_hmi_S5_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (KeyboardTookKey(id)) return 0;
  switch (id) {
    case kReturn:
      ReturnOrReopenPad(kCatKindDistrictList);
      break;
    case kExit:
      Home();
      break;
    case kPriorLevel:
    case kPriorLevelHw:
      up_one_level();
      break;
    default:
      break;
  }
  return 0;
}
