// The category and list search pages' shared steps.
#include "hmi/pages/category_pages/category_kit.h"

#include <cstring>

#include "core/startup.h"
#include "hmi/input/candidates.h"
#include "hmi/input/input_services.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/keyword_history.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

TmqCategoryServices g_services{};
TmqCategoryHandover g_handover{};

int32_t poll(TmqUiEvent* event) { return tmq_sys_PollInput(event); }

}  // namespace

TmqCategoryHandover& tmq_hmi_CategoryHandover() { return g_handover; }
TmqCategoryServices& tmq_hmi_CategoryServices() { return g_services; }
void tmq_hmi_ResetCategoryPages() {
  g_services = TmqCategoryServices{};
  g_handover = TmqCategoryHandover{};
}

void tmq_hmi_JoinTexts(char16_t* out, int32_t units, const char16_t* a, const char16_t* b) {
  if (out == nullptr || units <= 0) return;
  out[0] = 0;
  search_kit::Append(out, units, a != nullptr ? a : u"");
  search_kit::Append(out, units, b != nullptr ? b : u"");
}

namespace cat_kit {

TmqCategoryServices& cs() { return g_services; }
TmqCategoryHandover& ch() { return g_handover; }

uint8_t Method() { return shared_ui::Setting(shared_set::kInputMethod); }
uint8_t* TypingFlag() { return tmq_hmi_InputServices().typingFlag; }
void SetTyping(uint8_t value) {
  if (uint8_t* t = TypingFlag()) *t = value;
}
bool Typing() {
  const uint8_t* t = TypingFlag();
  return t != nullptr && *t == 1;
}

void BindInputPage(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* widgets, size_t count) {
  tmq_ui_ClearLayerCache();
  BindInputLayers(page);
  tmq_ui_BindKeyboard(page, handler);
  Bind(page, handler, widgets, count);
}

void ShowMethodKeyboard() {
  if (Method() == hmi_input::kStrokes) tmq_hmi_ResetStrokeInput();
  tmq_hmi_ShowKeyboardForMode(Method());
}

void DisableSortKey() {
  EnableId(kSortKey, false);
  if (TmqUiHandle arrow = Id(kSortArrowKey)) shared_ui::SetButtonImages(arrow, kSortArrowPicture);
}

void SetUpRows(int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle),
               int32_t (*select)(TmqUiHandle, TmqUiHandle, int32_t), int32_t forwarding) {
  tmq_ui_SetupListWidget(kResultList, tmq_ui_GetListCurrentItem(kResultList, 1), count, fill, 0, 0, select, poll,
                         forwarding);
}

void Schedule(void (*timer)()) {
  tmq_hmi_PageTag(shared_ui::TopName(), in().scheduledPage);
  TmqInputServices& s = tmq_hmi_InputServices();
  if (Typing() && s.startSearchTimer != nullptr)
    s.startSearchTimer(shared_ui::ConfigU16(kCfgSearchDelay), timer);
  else
    timer();
}

bool StillScheduled() {
  Call(tmq_hmi_InputServices().killSearchTimer);
  char top[4] = {};
  tmq_hmi_PageTag(shared_ui::TopName(), top);
  return std::memcmp(top, in().scheduledPage, sizeof top) == 0;
}

void FinishRun(int32_t count, bool topItem) {
  hmi_input::TmqInputState& input = in();
  const bool byDistance = shared_ui::Setting(shared_set::kSortOrder) != 0;
  Call(cs().setOrdering, byDistance ? hmi_search::kByDistance : hmi_search::kSuggested);
  ShowId(kNoResults, count < 1);
  if (topItem) tmq_ui_SetListTopItem(-1, -1);
  tmq_ui_RefreshResultList();
  tmq_hmi_UpdateSearchState(input.searchKind);
  if (Typing()) Call(svc().redraw);
}

void RunScheduledSearch(int32_t (*run)(), bool topItem) {
  if (!StillScheduled()) return;
  hmi_input::TmqInputState& input = in();
  Copy(input.historyKeyword, hmi_input::kTextUnits, input.text);
  const int32_t count = run();
  Copy(input.searchedText, hmi_input::kTextUnits, input.text);
  FinishRun(count, topItem);
}

int32_t ReadKeywordBox() {
  tmq_hmi_ReadInputBox();
  const int32_t length = tmq_hmi_TextLength(in().text);
  if (length < 1) {
    tmq_hmi_ClearInputText();
    EnableId(kSearchKey, false);
    SetTyping(0);
  } else {
    EnableId(kSearchKey, true);
  }
  return length;
}

bool ReadTypedKeyword() {
  const hmi_input::TmqInputState& input = in();
  tmq_hmi_ReadInputBox();
  EnableId(kSearchKey, input.text[0] != 0);
  return !(LayerShownId(kHwLayer) && Typing() && input.text[0] != 0);
}

void OpenDistrictPicker() {
  SetSettingI32(kSetSearchDistrict, SearchDistrict());
  Open("S0");
}

// The command ids of those input pages' own buttons.
enum : int32_t { kReturn = 1, kExit = 2, kSwitchCity1 = 3, kSwitchCity2 = 4 };

int32_t InputPageCommand(TmqUiHandle widget, const InputPageActions& actions) {
  if (widget == nullptr) return -1;
  const int32_t id = IdOf(widget);
  if (actions.searchKeyFlag ? KeyboardTookKey(id) : tmq_ui_HandleKeyboardKey(id) == 0) return 0;
  switch (id) {
    case kReturn:
      if (actions.onReturn != nullptr)
        actions.onReturn();
      else
        Back(kTransBack);
      break;
    case kExit:
      Home();
      break;
    case kSwitchCity1:
    case kSwitchCity2:
      if (actions.onSwitchCity != nullptr)
        actions.onSwitchCity();
      else
        OpenDistrictPicker();
      break;
    default:
      break;
  }
  return 0;
}

void ChooseResult(int32_t index) {
  Choose(index);
  tmq_hmi_RecordKeyword();
  if (Pick()) return;
  Open("B3");
  // Opened inside the list's touch: the map and the new page are drawn anew
  // once the touch is over.
  tmq_hmi_PostWindowRedraw();
}

void ReturnOrReopenPad(int32_t kind) {
  const bool none = Ask(svc().resultCount, 0, kind) == 0;
  if (none && ReopenPadOnReturn(kind)) return;
  Back(kTransBack);
}

void OpenCategoryPage(const char* name) {
  const TmqPageDescriptor d = tmq_hmi_CategoryPageDescriptor(name);
  if (d.GetLayoutName != nullptr) Ask(cs().openDescriptor, 0, &d);
}

int32_t InputPageOnInput(TmqUiHandle page, const TmqUiEvent* event) {
  const int32_t popup = tmq_hmi_InputPopupOnInput(page, event);
  return popup != -1 ? popup : 0;
}

void SetMarkedText(TmqUiHandle label, const char16_t* text, const char16_t* marked) {
  SetText(label, text);
  if (label != nullptr && tmq_ui_TypeOf(label) == TMQ_CTL_LABEL && marked != nullptr)
    reinterpret_cast<TmqLabelOps*>(label)->SetHighlight(label, marked, tmq_ui_SavedWidgetColour(5, tmq_ui_GetSavedTextColour(5, 0)));
}

int32_t ClassEntry(int32_t fromTable, int32_t index, TmqDistrictInfo* out) {
  *out = TmqDistrictInfo{};
  if (Ask(cs().classEntry, -1, fromTable, index, out) == 0) {
    out->text[sizeof out->text / sizeof out->text[0] - 1] = 0;
    return 0;
  }
  *out = TmqDistrictInfo{};
  return -1;
}

void SetListCurrent(int32_t index) {
  TmqUiHandle list = Id(kResultList);
  if (list != nullptr && tmq_ui_TypeOf(list) == TMQ_CTL_LIST_BOX)
    reinterpret_cast<TmqListBoxOps*>(list)->SetCurrentIndex(list, index);
}

void ShowListRow(int32_t row) {
  TmqUiHandle list = Id(kResultList);
  if (list != nullptr && tmq_ui_TypeOf(list) == TMQ_CTL_LIST_BOX)
    reinterpret_cast<TmqListBoxOps*>(list)->ShowIndex(list, row);
}

int32_t SearchDistrict() { return Ask(svc().searchDistrict, 0); }

}  // namespace cat_kit
