// The keyword search page S1: the driver types a keyword with one of the
// input methods, the input core searches while the text changes and the
// list under the box shows the results; the page's own buttons lead to the
// search menu, the district picker and the code keyboard, and its share code
// opens the same search on a phone.
#include <cstdio>
#include <cstring>

#include "hmi/input/candidates.h"
#include "hmi/input/handwriting_pad.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_page.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/qr/qr_bitmap.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace search_kit;

namespace {

// Sets up the keyword box, keyboard and result list and keeps them in step with the search
// district. OnInit starts with an empty keyword in the vehicle's city, while OnActivate keeps the
// typed text unless keywordReset asks for a clean start, and searches again when the district
// differs from the cityCode in the shared input state. Text changes reach the search through the
// hook on the keyword box, so a repeat search runs that hook. Keyboard keys and page buttons share
// one command handler, which offers an id to the keyboard first.
enum : int32_t {
  kReturn = 1,
  kExit = 2,
  kOtherSearch = 3,
  kOtherSearch1 = 4,
  kSwitchCity1 = 5,
  kSwitchCity2 = 6,
  kZCodeLocate = 9,
};
constexpr uint8_t kMaxKeyword = 8;
constexpr uint32_t kFourSBits = 0x1Fu << 21, kFourSOn = 1u << 21, kFourSShown = 1u << 22;
constexpr uint32_t kTipMask = 64;
constexpr int32_t kQrMargin = 2, kQrLevel = 2, kLinkBytes = 256;

const BindEntry kButtons[] = {
    {kReturn, "btnReturn", kHandler},           {kExit, "btnExit", kHandler},
    {kOtherSearch, "btnOtherSearch", kHandler}, {kOtherSearch1, "btnOtherSearch1", kHandler},
    {kSwitchCity1, "btnSwitchCity1", kHandler}, {kSwitchCity2, "btnSwitchCity2", kHandler},
    {kZCodeLocate, "btnZCodeLocate", kHandler}, {kNoResults, "imgNoResults", kHidden},
};
uint8_t method() { return shared_ui::Setting(shared_set::kInputMethod); }

void bind(TmqUiHandle page) {
  BindInputLayers(page);
  tmq_ui_BindKeyboard(page, tmq_hmi_S1_OnCommand);
  Bind(page, tmq_hmi_S1_OnCommand, kButtons);
}

void refresh_method_widgets() { RefreshMethodWidgets(); }

void hide_tips() {
  Call(tmq_ui_SharedServices()->hideMapTips);
  Call(tmq_ui_SharedServices()->selectMapTips, static_cast<int32_t>(kTipMask));
}

}  // namespace

const char* tmq_hmi_S1_GetLayoutName() { return "S1.lay"; }
const char* tmq_hmi_S1_GetPageName() { return "S1.lay"; }

// Rewrites the five-bit group and keeps the rest of the word. Bit 21 is set for either argument,
// bit 22 only for a non-zero one: from a word of 0, on = 1 gives 0x600000 and on = 0 gives
// 0x200000.
void tmq_hmi_S1_SetSearchOptions(int32_t on) {
  if (ConfigByte(kCfgFourS) == 0 || svc().searchOptions == nullptr) return;
  uint32_t word = svc().searchOptions() & ~kFourSBits;
  word |= kFourSOn;
  if (on != 0) word |= kFourSShown;
  Call(svc().setSearchOptions, word);
}

// Goes from the vehicle's position to its district and from there to the containing city. A
// missing position or a city of 0 or less ends it with the old search district kept.
void tmq_hmi_FollowCurrentCity() {
  int32_t at[2] = {};
  if (Ask(svc().centre, -1, kSearchCentreVehicle, at) != 0) return;
  const int32_t district = Ask(svc().districtAt, 0, static_cast<const int32_t*>(at));
  const int32_t city = Ask(svc().containingDistrict, 0, district, 2);
  if (city <= 0) return;
  // The stored district may be a former run's, which the POI module has not
  // been told yet: it searches in the city only once it is set there too.
  if (city == SettingI32(kSetSearchDistrict) && Ask(svc().searchDistrict, 0) == city) return;
  SetSettingI32(kSetSearchDistrict, city);
  Call(svc().setSearchDistrict, city);
  Call(svc().saveParams);
}

void tmq_hmi_S1_OnInit(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  input.pageMarker = 1;
  tmq_ui_Item(page)->userValue = kS1PageId;
  tmq_hmi_S1_SetSearchOptions(1);
  bind(page);
  BindClearButtons(page, ClearClick<tmq_hmi_S1_OnClearKeyword>);
  tmq_hmi_InitInputBoxes();
  ho().keywordReset = 0;
  input.searchKind = kSearchKindKeyword;
  // The search runs in the vehicle's city, also before the first fix (the
  // vehicle then stands where the map put it).
  tmq_hmi_FollowCurrentCity();
  // The city is read back from the POI module, not taken from the setting, because OnActivate
  // compares cityCode with the same answer to see whether the district moved.
  input.cityCode = Ask(svc().searchDistrict, 0);
  Call(svc().setPredictCity, input.cityCode);
  tmq_hmi_UpdateSwitchCityLabels();
  Call(svc().clearResults, static_cast<int32_t>(kSearchKindKeyword));
  tmq_hmi_ClearInputText();
  tmq_hmi_SetInputMaxLength(kMaxKeyword);
  SetChangeHook(kKeywordBox, tmq_hmi_KeywordBoxChanged);
  tmq_hmi_ShowKeyboardForMode(method());
  if (method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  refresh_method_widgets();
  tmq_hmi_UpdateSearchState(kSearchKindKeyword);
  ho().keywordListFlag = 1;
  SetUpList(tmq_hmi_S1_GetRowCount, tmq_hmi_S1_DrawResultRow, tmq_hmi_S1_OnResultItem, 0);
  ShowLayer("NoResults1", false);
  SetText("lblNoResults", u"查找无结果");
  ShowId(kNoResults, false);
  if (TmqUiHandle code = W("imgQuickMark")) tmq_ui_Ops(code)->SetDrawHandler(code, tmq_hmi_S1_DrawShareCode);
  hide_tips();
  ho().searchKeyFlag = 0;
  Focus(page, "btnReturn");
  tmq_hmi_StartCursorTimer();
}

void tmq_hmi_S1_OnActivate(TmqUiHandle page) {
  hmi_input::TmqInputState& input = in();
  ho().keywordListFlag = 1;
  tmq_ui_Item(page)->userValue = kS1PageId;
  input.pageMarker = 1;
  tmq_hmi_S1_SetSearchOptions(1);
  RefreshCaches(page);
  ShowLayer("NoResults1", false);
  tmq_hmi_UpdateSwitchCityLabels();
  // The flag is copied before it is cleared below, so one request empties the keyword once; the
  // copy is needed further down to force the list refresh.
  const bool reset = ho().keywordReset != 0;
  if (reset) {
    Call(svc().clearResults, static_cast<int32_t>(kSearchKindKeyword));
    tmq_hmi_ClearInputText();
    tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  } else {
    tmq_hmi_ReadInputBox();
  }
  ho().keywordReset = 0;
  input.searchKind = kSearchKindKeyword;
  char d03[4] = {};
  tmq_hmi_PageTag(tmq_hmi_D03_GetPageName(), d03);
  // The keyboard comes back when one is still up or when the D03 page's four-byte tag stands in
  // either of two places; otherwise just the input selectors are bound.
  if (tmq_hmi_GetShownKeyboard() != hmi_kb::kNoKeyboard || std::memcmp(ho().openerTag, d03, sizeof d03) == 0 ||
      std::memcmp(tmq_hmi_SysPagesState().returnTag, d03, sizeof d03) == 0) {
    tmq_hmi_ShowKeyboardForMode(method());
    if (method() == hmi_input::kStrokes) tmq_hmi_ResetCandidatePage();
  } else {
    tmq_ui_BindInputSelectors();
  }
  // The district may have changed on the district picker: the same keyword
  // is searched again there.
  const int32_t district = Ask(svc().searchDistrict, 0);
  // A typed version or settings code must not be searched as a keyword on return. cityCode then
  // keeps the old district, so the change is still noticed on a later activation.
  const bool hidden = tmq_hmi_CompareTypedText(input.text, hmi_search::kVersionCode) == 2 ||
                      tmq_hmi_CompareTypedText(input.text, hmi_search::kSettingsCode) == 2;
  bool changed = false;
  if (!hidden) {
    // With cityCode 10 and district 20, changed is true, the prediction city moves to 20 and the
    // hook searches again. With both at 20 and thematic rows configured the hook still runs, but
    // changed stays false unless a reset was asked for, and the list is not refreshed from here.
    changed = district != input.cityCode || reset;
    if (district != input.cityCode || ConfigByte(kCfgThematicRows) != 0) {
      // The handwriting layer is taken down while the hook runs and returns afterwards unless the
      // no-results picture is showing.
      const bool hwShown = LayerShownId(kHwLayer);
      if (hwShown) ShowLayerId(kHwLayer, false);
      input.cityCode = district;
      Call(svc().setPredictCity, district);
      if (uint8_t* typing = tmq_hmi_InputServices().typingFlag) *typing = 0;
      RunChangeHook(kKeywordBox);
      if (hwShown && !ShownId(kNoResults)) ShowLayerId(kHwLayer, true);
    }
  }
  refresh_method_widgets();
  tmq_hmi_UpdateSearchState(kSearchKindKeyword);
  const uint8_t kind = input.searchKind;
  const bool empty = kind >= 1 && kind <= 8 && Ask(svc().resultCount, 0, static_cast<int32_t>(kind)) <= 0;
  EnableId(kSearchKey, !empty);
  tmq_hmi_UpdateOkButton(2);
  if (changed)
    tmq_ui_RefreshResultList();
  else if (ConfigByte(kCfgListFocus) == 1)
    tmq_ui_SetListTopItem(-1, -1);
  hide_tips();
  ClearCandidateRow();
  if (changed) Call(tmq_hmi_InputServices().boxRedraw, static_cast<int>(hmi_input::kKeyboardBox));
  tmq_hmi_StartCursorTimer();
}

int32_t tmq_hmi_S1_OnCommand(TmqUiHandle widget) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (KeyboardTookKey(id)) return 0;
  switch (id) {
    case kReturn: {
      if (ReopenPadOnReturn(in().searchKind)) break;
      const char* below = NameBelowTop();
      Back(NameIs(below, "A1") || NameIs(below, "B1") ? kTransMapBack : kTransBack);
      break;
    }
    case kExit:
      Home();
      break;
    case kOtherSearch:
    case kOtherSearch1:
      tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
      ClearCandidateRow();
      Open("S");
      Call(svc().clearResults, static_cast<int32_t>(kSearchKindKeyword));
      Call(svc().freeResults);
      tmq_hmi_ClearInputText();
      break;
    case kSwitchCity1:
    case kSwitchCity2:
      // The keyword stays in the box here, unlike in the cases above, so OnActivate can search it
      // again in the district picked on S0.
      Call(svc().freeResults);
      Open("S0");
      break;
    case kZCodeLocate:
      Open("K2");
      break;
    default:
      break;
  }
  return 0;
}

// Answers 0 and does nothing when S1 is not on top, otherwise 1, even if there was no text to
// clear. The results are dropped only once the text is empty; with characters left they stay and
// the list is drawn again.
int32_t tmq_hmi_S1_OnClearKeyword(TmqUiHandle, int32_t* out) {
  if (IdOf(shared_ui::TopPage()) != static_cast<int32_t>(kS1PageId)) return 0;
  if (out != nullptr) *out = 0;
  if (!ClearKeywordText()) return 1;
  hmi_input::TmqInputState& input = in();
  EnableId(kSearchKey, false);
  if (input.text[0] == 0) {
    tmq_hmi_ClearInputText();
    Call(svc().clearResults, static_cast<int32_t>(kSearchKindKeyword));
  }
  ShowId(kNoResults, false);
  tmq_ui_RefreshResultList();
  tmq_hmi_UpdateSearchState(input.searchKind);
  ClearCandidateRow();
  return 1;
}

// The input popups see the event first, and any answer but -1 is final. After that a touch press
// or key down closes the NoResults1 layer and is answered with 1. A touch on btnZCodeLocate is the
// exception: the layer stays and the answer is 0, so the button can still act.
int32_t tmq_hmi_S1_OnInput(TmqUiHandle page, const TmqUiEvent* event) {
  const int32_t popup = tmq_hmi_InputPopupOnInput(page, event);
  if (popup != -1) return popup;
  if (event == nullptr || !LayerShown("NoResults1")) return 0;
  const bool press = (event->kind == TMQ_UI_EV_TOUCH && event->state == TMQ_UI_TOUCH_PRESS) ||
                     (event->kind == TMQ_UI_EV_KEY && event->state == TMQ_UI_KEY_DOWN);
  if (!press) return 0;
  if (event->kind == TMQ_UI_EV_TOUCH) {
    TmqUiHandle locate = W("btnZCodeLocate");
    TmqUiRect b{};
    if (locate != nullptr && locate->GetBounds(locate, &b) == 0 && event->x >= b.x && event->x < b.x + b.width &&
        event->y >= b.y && event->y < b.y + b.height)
      return 0;
  }
  ShowLayer("NoResults1", false);
  return 1;
}

int32_t tmq_hmi_S1_OnBeforeDraw(TmqUiHandle) {
  tmq_hmi_InputPageOnBeforeDraw();
  tmq_hmi_MirrorSwitchCityButtons();
  return 0;
}

void tmq_hmi_S1_OnAfterDraw(TmqUiHandle) {
  PlayTransition();
  // The page's drawing covered the pad: the strokes written on it go back on top.
  tmq_hmi_RedrawPadStrokes();
}

void tmq_hmi_S1_OnExit(TmqUiHandle) { tmq_hmi_S1_SetSearchOptions(0); }

// The result is not used as a length: DrawShareCode passes it on as the module size of the code.
int32_t tmq_hmi_S1_ShareLink(char* out, int32_t capacity) {
  return tmq_hmi_D03_Link(in().text, SettingI32(kSetSearchDistrict), out, capacity);
}

int32_t tmq_hmi_S1_DrawShareCode(TmqUiHandle image) {
  if (image == nullptr) return 0;
  char link[kLinkBytes];
  const int32_t moduleSize = tmq_hmi_S1_ShareLink(link, sizeof link);
  int side = 0;
  uint16_t* pixels = tmq_hmi_QrEncodeToBitmap(moduleSize, kQrMargin, kQrLevel, link, &side);
  if (pixels != nullptr && side > 0) {
    TmqUiRect b{};
    image->GetBounds(image, &b);
    // Centres the bitmap and gives the image its size: x 10, width 200 and side 150 become x 35
    // and width 150. At the next draw with the same side the difference is 0, so the image does
    // not wander.
    b.x = static_cast<int16_t>(b.x + (b.width - side) / 2);
    b.y = static_cast<int16_t>(b.y + (b.height - side) / 2);
    b.width = b.height = static_cast<int16_t>(side);
    image->SetBounds(image, &b);
    Call(svc().drawBitmap, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y), static_cast<int32_t>(side),
         static_cast<const uint16_t*>(pixels));
  }
  // The pixels are freed here, so drawBitmap must be finished with them when it returns. Both
  // calls also run when no bitmap was made.
  tmq_hmi_QrClearCache();
  tmq_hmi_QrFreeBitmap(&pixels);
  return 1;
}
