// The crossroad search pages S8 and S81 on one layout: the roads of a typed
// name in the search district, then the roads that cross the chosen one; a
// crossing chosen is shown on the map.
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

enum : int32_t { kReturn = 1, kExit = 2, kSwitchCity1 = 3, kSwitchCity2 = 4 };
constexpr int32_t kRowUnits = 3 * kNameUnits + 4;

const BindEntry kWidgets[] = {
    {kReturn, "btnReturn", kHandler},           {kExit, "btnExit", kHandler},
    {kSwitchCity1, "btnSwitchCity1", kHandler}, {kSwitchCity2, "btnSwitchCity2", kHandler},
    {kKeywordBox, "edtSBAddrBook", kHandler},   {kKeyboardTouch, "btnSBAddrBook", kHandler},
    {kNoResults, "imgNoResults", kHidden},
};

int32_t road_count() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(kCatKindRoads));
  return n > 0 ? n : 0;
}

// Result i's name and its place texts, each terminated within its field.
void read_road(int32_t i, char16_t* name, char16_t* district, char16_t* near) {
  TmqPoiResult r{};
  TmqPoiResultDetail place{};
  if (Ask(svc().result, -1, i, &r, &place) != 0) r = TmqPoiResult{}, place = TmqPoiResultDetail{};
  for (int k = 0; k < kNameUnits; ++k) name[k] = r.name[k], district[k] = place.district_name[k], near[k] = place.second_name[k];
  name[kNameUnits] = district[kNameUnits] = near[kNameUnits] = 0;
}

void show_row(TmqUiHandle row, char16_t* text) {
  tmq_hmi_ConvertHkMoText(text, SearchDistrict());
  SetText(Child(row, "lblAddrItemName"), text);
}

void clear_roads() {
  Call(svc().clearResults, static_cast<int32_t>(kCatKindRoads));
}

void common_clear(int32_t* out) {
  if (out != nullptr) *out = 0;
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  if (Method() == hmi_input::kStrokes) tmq_hmi_ClearStrokeInput();
  tmq_hmi_ShowKeyboardForMode(Method());
  ShowId(kNoResults, false);
}

void before_draw() {
  tmq_hmi_InputPageOnBeforeDraw();
  DisableSortKey();
  tmq_hmi_MirrorSwitchCityButtons();
}

}  // namespace

const char* tmq_hmi_S8_GetLayoutName() { return "S8.lay"; }
const char* tmq_hmi_S8_GetPageName() { return "S8.lay"; }
const char* tmq_hmi_S81_GetPageName() { return "S81.lay"; }

int32_t tmq_hmi_S8_RunSearch() {
  Call(svc().showBusy, 1);
  const int32_t n = Ask(cs().searchRoads, 0, static_cast<const char16_t*>(in().text), SearchDistrict());
  Call(svc().showBusy, 0);
  tmq_ui_RefreshResultList();
  return n;
}

int32_t tmq_hmi_S81_RunSearch() {
  if (ch().firstRoad < 0) return 0;
  Call(svc().showBusy, 1);
  const int32_t n = Ask(cs().searchCrossings, 0, ch().firstRoad, static_cast<const char16_t*>(in().text));
  Call(svc().showBusy, 0);
  tmq_ui_RefreshResultList();
  return n;
}

int32_t tmq_hmi_S8_GetListCount() { return road_count(); }

namespace {

// Row i of a road list: "road(district)", or with the crossing road first
// "crossing(district)_road".
int32_t fill_road_row(int32_t i, TmqUiHandle row, bool crossingFirst) {
  if (!HasContent(row)) return 0;
  char16_t name[kNameUnits + 1], district[kNameUnits + 1], near[kNameUnits + 1];
  read_road(i, name, district, near);
  char16_t text[kRowUnits] = {};
  Append(text, kRowUnits, crossingFirst ? near : name);
  Append(text, kRowUnits, u"(");
  Append(text, kRowUnits, district);
  Append(text, kRowUnits, crossingFirst ? u")_" : u")");
  if (crossingFirst) Append(text, kRowUnits, name);
  show_row(row, text);
  return 0;
}

}  // namespace

int32_t tmq_hmi_S8_FillListItem(int32_t i, TmqUiHandle row) { return fill_road_row(i, row, false); }

int32_t tmq_hmi_S81_FillListItem(int32_t i, TmqUiHandle row) { return fill_road_row(i, row, true); }

int32_t tmq_hmi_S8_OnListItem(int32_t i) {
  ch().firstRoad = i;
  ch().keyboardAtRoad = tmq_hmi_GetShownKeyboard();
  tmq_hmi_RecordKeyword();
  OpenCategoryPage("S81");
  return 0;
}

int32_t tmq_hmi_S81_OnResultItem(int32_t i) {
  ChooseResult(i);
  return 0;
}

int32_t tmq_hmi_S8_OnTextChanged(TmqUiHandle box) {
  Call(tmq_hmi_InputServices().killSearchTimer);
  if (box == nullptr) return 0;
  hmi_input::TmqInputState& input = in();
  tmq_hmi_ReadInputBox();
  const int32_t length = tmq_hmi_TextLength(input.text);
  if (length >= 2) {
    EnableId(kSearchKey, true);
    if (LayerShownId(kHwLayer)) {
      tmq_hmi_UpdateSearchState(input.searchKind);
      return 0;
    }
    Schedule(tmq_hmi_S8_OnSearchTimer);
    return 0;
  }
  clear_roads();
  if (length == 0) {
    ShowMethodKeyboard();
    tmq_hmi_ClearInputText();
  }
  tmq_hmi_UpdateSearchState(input.searchKind);
  ShowId(kNoResults, false);
  EnableId(kSearchKey, false);
  tmq_ui_RefreshResultList();
  return 0;
}

void tmq_hmi_S8_OnSearchTimer() {
  RunScheduledSearch(tmq_hmi_S8_RunSearch, true);
}

int32_t tmq_hmi_S81_OnTextChanged(TmqUiHandle box) {
  Call(tmq_hmi_InputServices().killSearchTimer);
  if (box == nullptr) return 0;
  hmi_input::TmqInputState& input = in();
  tmq_hmi_ReadInputBox();
  const bool empty = input.text[0] == 0;
  if (!empty) {
    EnableId(kSearchKey, true);
  } else {
    Copy(input.searchedText, hmi_input::kTextUnits, input.text);
    EnableId(kSearchKey, false);
    SetTyping(0);
  }
  if (LayerShownId(kHwLayer) && !empty) {
    tmq_hmi_UpdateSearchState(input.searchKind);
    return 0;
  }
  Schedule(tmq_hmi_S81_OnSearchTimer);
  return 0;
}

void tmq_hmi_S81_OnSearchTimer() {
  RunScheduledSearch(tmq_hmi_S81_RunSearch, false);
}

int32_t tmq_hmi_S8_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  hmi_input::TmqInputState& input = in();
  if (input.text[0] == 0 && Method() != hmi_input::kStrokes) return 1;
  common_clear(out);
  if (input.text[0] == 0) {
    tmq_hmi_ClearInputText();
    clear_roads();
    EnableId(kSearchKey, false);
  }
  tmq_ui_RefreshResultList();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_ClearCandidates();
  tmq_hmi_RefreshCandidateList();
  return 1;
}

int32_t tmq_hmi_S81_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  hmi_input::TmqInputState& input = in();
  if (input.text[0] == 0 && Method() != hmi_input::kStrokes) return 1;
  common_clear(out);
  SetTyping(0);
  RunChangeHook(kKeywordBox);
  ClearKeywordDone();
  return 1;
}

// The input core's box, keyboard and search services, which no start-up step
// installs yet: without them nothing typed reaches the box.
static void install_input_services() {
  if (tmq_hmi_InputServices().boxExists == nullptr) tmq_hmi_InstallInputPageServices();
}

void tmq_hmi_S8_OnInit(TmqUiHandle page) {
  install_input_services();
  hmi_input::TmqInputState& input = in();
  ch().firstRoad = -1;
  BindInputPage(page, tmq_hmi_S8_OnCommand, kWidgets);
  tmq_hmi_InitInputBoxes();
  tmq_hmi_ClearInputText();
  input.searchKind = kCatKindRoads;
  clear_roads();
  input.cityCode = SearchDistrict();
  tmq_hmi_UpdateSwitchCityLabels();
  SetChangeHook(kKeywordBox, tmq_hmi_S8_OnTextChanged);
  ShowMethodKeyboard();
  BindClearButtons(page, ClearClick<tmq_hmi_S8_OnClearKeyword>);
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(kCatKindRoads);
  SetUpRows(tmq_hmi_S8_GetListCount, tmq_hmi_S8_FillListItem, ChooseRow<tmq_hmi_S8_OnListItem>, 0);
  ho().searchKeyFlag = 0;
  ShowId(kNoResults, false);
  DisableSortKey();
  tmq_hmi_StartCursorTimer();
  Focus(page, "btnReturn");
}

void tmq_hmi_S8_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  RefreshCaches(page);
  input.searchKind = kCatKindRoads;
  tmq_hmi_UpdateSwitchCityLabels();
  tmq_hmi_ReadInputBox();
  if (tmq_hmi_GetShownKeyboard() == hmi_kb::kNoKeyboard)
    tmq_ui_BindInputSelectors();
  else
    ShowMethodKeyboard();
  if (SearchDistrict() == input.cityCode) {
    Ask(cs().leaveCrossings, 0);
  } else {
    input.cityCode = SearchDistrict();
    SetTyping(0);
    RunChangeHook(kKeywordBox);
  }
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_UpdateOkButton(2);
  tmq_ui_RefreshResultList();
  SetListCurrent(ch().firstRoad);
  tmq_hmi_StartCursorTimer();
}

void tmq_hmi_S81_OnInit(TmqUiHandle page) {
  install_input_services();
  hmi_input::TmqInputState& input = in();
  BindInputPage(page, tmq_hmi_S81_OnCommand, kWidgets);
  tmq_hmi_InitInputBoxes();
  input.searchKind = kCatKindRoads;
  tmq_hmi_UpdateSwitchCityLabels();
  tmq_hmi_ClearInputText();
  SetChangeHook(kKeywordBox, tmq_hmi_S81_OnTextChanged);
  SetChangeHook(kHwTextBox, tmq_hmi_S81_OnTextChanged);
  SetTyping(0);
  tmq_hmi_S81_OnTextChanged(Id(kKeywordBox));
  const bool keyboard = ch().keyboardAtRoad != hmi_kb::kNoKeyboard;
  if (keyboard)
    ShowMethodKeyboard();
  else
    tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, ClearClick<tmq_hmi_S81_OnClearKeyword>);
  RefreshMethodWidgets();
  SetUpRows(tmq_hmi_S8_GetListCount, tmq_hmi_S81_FillListItem, ChooseRow<tmq_hmi_S81_OnResultItem>, 0);
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_ui_SetListTopItem(-1, -1);
  DisableSortKey();
  Focus(page, keyboard ? "btnReturn" : "lstSearchResults");
  tmq_hmi_StartCursorTimer();
}

void tmq_hmi_S81_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  RefreshCaches(page);
  input.searchKind = kCatKindRoads;
  tmq_hmi_ReadInputBox();
  if (tmq_hmi_GetShownKeyboard() != hmi_kb::kNoKeyboard) ShowMethodKeyboard();
  if (SearchDistrict() != input.cityCode) {
    // S8 searches the new district.
    Back();
    return;
  }
  tmq_hmi_UpdateSwitchCityLabels();
  RefreshMethodWidgets();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_UpdateOkButton(1);
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S8_OnBeforeDraw(TmqUiHandle) {
  before_draw();
  return 0;
}

int32_t tmq_hmi_S8_OnCommand(TmqUiHandle widget) {
  // The road list's switch-city buttons open the picker as it stands.
  return InputPageCommand(widget, {true, [] { ReturnOrReopenPad(kCatKindRoads); }, [] { Open("S0"); }});
}

int32_t tmq_hmi_S81_OnCommand(TmqUiHandle widget) { return InputPageCommand(widget); }
