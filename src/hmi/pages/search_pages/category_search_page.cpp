// The configured category search page S3: the points of the category that
// the configuration names, in the current search city, narrowed by a typed
// keyword after the configured delay. The page keeps its search district at
// city level.
#include <cstdio>
#include <cstring>

#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/category_pages/category_kit.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/poi_addon/poi_search_hooks.h"
#include "poi/search_types.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/byte_io.h"

using namespace search_kit;

namespace {

enum : int32_t { kReturn = 1, kExit = 2, kSwitchCity1 = 3, kSwitchCity2 = 4 };
constexpr uint8_t kMaxKeyword = 8;
constexpr int kCityLevel = 2;
constexpr int32_t kCategoryListType = 3;  // the special entries of a category search page
constexpr int kCfgKeywordDelay = 468;  // u16 ms

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler},           {kExit, "btnExit", kHandler},
    {kSwitchCity1, "btnSwitchCity1", kHandler}, {kSwitchCity2, "btnSwitchCity2", kHandler},
    {kKeywordBox, "edtSBAddrBook", kHandler},   {kKeyboardTouch, "btnSBAddrBook", kHandler},
    {kNoResults, "imgNoResults", kHidden},
};

uint8_t method() { return shared_ui::Setting(shared_set::kInputMethod); }
uint8_t* typing_flag() { return tmq_hmi_InputServices().typingFlag; }

void show_place(TmqUiHandle row, int32_t i, const TmqPoiResult& r, const TmqPoiResultDetail& place) {
  char16_t area[65] = {};
  const int32_t at[2] = {r.x, r.y};
  if (Ask(svc().detailAt, 0, static_cast<const int32_t*>(at), static_cast<char16_t*>(area), 64) != 1) {
    if (Ask(svc().resultAddress, -1, i, static_cast<char16_t*>(area), 64) != 1) {
      Copy(area, 65, place.district_name);
      Append(area, 65, place.second_name);
    }
  }
  SetText(Child(row, "lblAreaRoad"), area);
}

void show_title() {
  // The title is UTF-16 in the configuration record.
  char16_t title[kCfgCategoryTitleUnits + 1] = {};
  const uint8_t* config = tmq_ui_SharedServices()->config;
  if (config != nullptr)
    for (int i = 0; i < kCfgCategoryTitleUnits; ++i) {
      title[i] = rd_u16(config + kCfgCategoryTitle + 2 * i);
      if (title[i] == 0) break;
    }
  // Without a configured title the layout's own stays.
  if (title[0] != 0) SetText("lblT_4S", title);
}

int32_t category_code() {
  const uint8_t* config = tmq_ui_SharedServices()->config;
  return config != nullptr ? rd_i32(config + kCfgCategoryCode) : 0;
}

int32_t on_clear_button(TmqUiHandle button) {
  int32_t out = 0;
  tmq_hmi_S3_OnClearText(button, &out);
  return out;
}

void apply_city_level(int32_t code) {
  const int32_t city = tmq_hmi_S3_CityLevel(code);
  if (city == SettingI32(kSetSearchDistrict)) return;
  SetSettingI32(kSetSearchDistrict, city);
  Call(svc().setSearchDistrict, city);
  Call(svc().saveParams);
}

void search_timer() { tmq_hmi_S3_OnSearchTimer(); }

}  // namespace

const char* tmq_hmi_S3_GetLayoutName() { return "S3.lay"; }

int32_t tmq_hmi_S3_CityLevel(int32_t code) {
  TmqDistrictInfo d{};
  if (Ask(svc().districtInfo, -1, code, &d) == 0 && d.level > kCityLevel) {
    const int32_t city = Ask(svc().containingDistrict, 0, code, kCityLevel);
    if (city > 0) return city;
  }
  return code;
}

int32_t tmq_hmi_S3_RunSearch() {
  int32_t at[2] = {};
  Ask(svc().centre, -1, kSearchCentreVehicle, at);
  Call(svc().showBusy, 1);
  // The category's special entries join its search while it runs.
  const int32_t code = category_code();
  tmq_hmi_BeginCategorySearch(kCategoryListType, code);
  const int32_t n = Ask(svc().categorySearch, 0, code, static_cast<const char16_t*>(in().text),
                        static_cast<const int32_t*>(at), Ask(svc().searchDistrict, 0));
  tmq_hmi_EndCategorySearch();
  Call(svc().showBusy, 0);
  return n;
}

int32_t tmq_hmi_S3_GetRowCount() {
  const int32_t n = Ask(svc().resultCount, 0, static_cast<int32_t>(in().searchKind));
  return n > 0 ? n : 0;
}

int32_t tmq_hmi_S3_DrawResultRow(int32_t i, TmqUiHandle row) {
  if (!HasContent(row)) return 0;
  TmqPoiResult r{};
  TmqPoiResultDetail place{};
  if (Ask(svc().result, -1, i, &r, &place) != 0) r = TmqPoiResult{}, place = TmqPoiResultDetail{};
  SetText(Child(row, "lblPOI"), r.name);
  shared_ui::Show(Child(row, "imgPOI"), tmq_poi_HasMembers(r));
  show_place(row, i, r, place);
  char16_t distance[24] = {};
  tmq_hmi_FormatSearchDistance(r.score, distance, 24);
  SetText(Child(row, "lblDistance"), distance);
  SetText(Child(row, "lblTopArrow"), tmq_hmi_SearchDirectionText(place.direction & 0xFF));
  return 0;
}

int32_t tmq_hmi_S3_OnResultItem(TmqUiHandle list, TmqUiHandle row, int32_t i) {
  Choose(i);
  tmq_hmi_RecordKeyword();
  if (svc().categoryClickHook != nullptr && svc().categoryClickHook(list, row, i) == 0) return 0;
  if (Pick()) return 0;
  Open("B3");
  // Opened inside the list's touch: the map and the new page are drawn anew
  // once the touch is over.
  tmq_hmi_PostWindowRedraw();
  return 0;
}

int32_t tmq_hmi_S3_OnTextChanged(TmqUiHandle) {
  Call(tmq_hmi_InputServices().killSearchTimer);
  hmi_input::TmqInputState& input = in();
  tmq_hmi_ReadInputBox();
  if (input.text[0] != 0) {
    EnableId(kSearchKey, true);
  } else {
    tmq_hmi_ClearInputText();
    EnableId(kSearchKey, false);
    if (uint8_t* t = typing_flag()) *t = 0;
  }
  if (LayerShownId(kHwLayer) && input.text[0] != 0) {
    tmq_hmi_UpdateSearchState(input.searchKind);
    return 0;
  }
  tmq_hmi_PageTag(shared_ui::TopName(), input.scheduledPage);
  uint8_t* t = typing_flag();
  if (t != nullptr && *t == 1 && tmq_hmi_InputServices().startSearchTimer != nullptr)
    tmq_hmi_InputServices().startSearchTimer(shared_ui::ConfigU16(kCfgKeywordDelay), search_timer);
  else
    tmq_hmi_S3_OnSearchTimer();
  return 0;
}

void tmq_hmi_S3_OnSearchTimer() {
  Call(tmq_hmi_InputServices().killSearchTimer);
  hmi_input::TmqInputState& input = in();
  char top[4] = {};
  tmq_hmi_PageTag(shared_ui::TopName(), top);
  if (std::memcmp(top, input.scheduledPage, sizeof top) != 0) return;
  Copy(input.historyKeyword, hmi_input::kTextUnits, input.text);
  const int32_t n = tmq_hmi_S3_RunSearch();
  Copy(input.searchedText, hmi_input::kTextUnits, input.text);
  ShowId(kNoResults, n < 1);
  tmq_ui_SetListTopItem(-1, -1);
  tmq_ui_RefreshResultList();
  tmq_hmi_UpdateSearchState(input.searchKind);
  uint8_t* t = typing_flag();
  if (t != nullptr && *t == 1) Call(svc().redraw);
}

int32_t tmq_hmi_S3_OnClearText(TmqUiHandle, int32_t* out) {
  if (out != nullptr) *out = 0;
  if (!ClearKeywordText()) return 1;
  if (uint8_t* t = typing_flag()) *t = 0;
  RunChangeHook(kKeywordBox);
  ClearKeywordDone();
  return 1;
}

int32_t tmq_hmi_S3_OnDistrictChosen(const TmqDistrictInfo* d) {
  if (d == nullptr || d->level < kCityLevel) return 0;
  SetSettingI32(kSetSearchDistrict, d->code);
  Call(svc().setSearchDistrict, d->code);
  ho().districtChosen = nullptr;
  tmq_hmi_S0_InstallProvider(true);
  tmq_hmi_AddKeywordToHistory();
  apply_city_level(d->code);
  Back();
  return 1;
}

void tmq_hmi_S3_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  tmq_ui_Item(page)->userValue = kS3PageId;
  tmq_hmi_SetInputMaxLength(kMaxKeyword);
  BindInputLayers(page);
  tmq_ui_BindKeyboard(page, tmq_hmi_S3_OnCommand);
  Bind(page, tmq_hmi_S3_OnCommand, kButtons);
  input.cityCode = Ask(svc().searchDistrict, 0);
  apply_city_level(input.cityCode);
  tmq_hmi_InitInputBoxes();
  input.searchKind = kSearchKindKeyword;
  tmq_hmi_ClearInputText();
  tmq_hmi_UpdateSwitchCityLabels();
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  BindClearButtons(page, on_clear_button);
  if (method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  RefreshMethodWidgets();
  SetUpList(tmq_hmi_S3_GetRowCount, tmq_hmi_S3_DrawResultRow, tmq_hmi_S3_OnResultItem, 0);
  SetChangeHook(kKeywordBox, tmq_hmi_S3_OnTextChanged);
  if (uint8_t* t = typing_flag()) *t = 0;
  tmq_hmi_S3_OnTextChanged(Id(kKeywordBox));
  tmq_hmi_UpdateSearchState(input.searchKind);
  show_title();
  Focus(page, "btnReturn");
  ShowId(kNoResults, tmq_hmi_S3_GetRowCount() < 1);
  tmq_hmi_StartCursorTimer();
}

void tmq_hmi_S3_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  tmq_ui_Item(page)->userValue = kS3PageId;
  RefreshCaches(page);
  tmq_hmi_ReadInputBox();
  input.searchKind = kSearchKindKeyword;
  if (tmq_hmi_GetShownKeyboard() != hmi_kb::kNoKeyboard) {
    tmq_hmi_ShowKeyboardForMode(method());
    if (method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  }
  const int32_t district = Ask(svc().searchDistrict, 0);
  if (district != input.cityCode) {
    input.cityCode = district;
    if (Id(kKeywordBox) != nullptr) {
      tmq_hmi_ReadInputBox();
      tmq_hmi_S3_RunSearch();
    }
    tmq_ui_RefreshResultList();
  } else {
    tmq_ui_SetListTopItem(-1, ho().chosenIndex);
  }
  tmq_hmi_UpdateSwitchCityLabels();
  tmq_hmi_InputModeIcon();
  tmq_hmi_UpdateSortButtonIcon();
  tmq_hmi_UpdateSearchState(input.searchKind);
  tmq_hmi_UpdateOkButton(1);
  ShowId(kNoResults, tmq_hmi_S3_GetRowCount() < 1);
}

int32_t tmq_hmi_S3_OnInput(TmqUiHandle page, const TmqUiEvent* event) {
  const int32_t popup = tmq_hmi_InputPopupOnInput(page, event);
  return popup != -1 ? popup : 0;
}

void tmq_hmi_S3_OnExit(TmqUiHandle) { ho().districtChosen = nullptr; }

int32_t tmq_hmi_S3_OnCommand(TmqUiHandle widget) {
  cat_kit::InputPageActions actions;
  // The picker opens on the search district and hands the city chosen back to this page.
  actions.onSwitchCity = [] {
    SetSettingI32(kSetSearchDistrict, Ask(svc().searchDistrict, 0));
    ho().districtChosen = tmq_hmi_S3_OnDistrictChosen;
    Open("S0");
  };
  return cat_kit::InputPageCommand(widget, actions);
}
