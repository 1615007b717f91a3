// The search pages' shared steps over the page manager, the page on top and
// the settings record.
#include "hmi/pages/search_pages/search_kit.h"

#include <cstdio>
#include <cstring>

#include "core/startup.h"
#include "hmi/input/candidates.h"
#include "hmi/input/keyboards.h"
#include "hmi/input/search_run.h"
#include "hmi/input/stroke_input.h"
#include "hmi/map_view/page_transitions.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace search_kit {

namespace {
// BindInputLayers takes only the id and the name from these entries. The hidden state comes from
// its own argument.
const BindEntry kInputLayers[] = {
    {2013021, "BSelector", kHidden},  {2013022, "SortSelector", kHidden}, {2013023, "PinYin", kHidden},
    {2013024, "PinYin1", kHidden},    {2013025, "123", kHidden},          {2013026, "Stokes", kHidden},
    {kHwLayer, "HandWrite", kHidden}, {2013029, "DropDownMenu", kHidden}, {2013030, "HWDropDownMenu", kHidden},
};
}  // namespace

void BindInputLayers(TmqUiHandle page) {
  for (const BindEntry& l : kInputLayers) shared_ui::BindLayer(l.id, page, l.name, false);
}

void RefreshMethodWidgets() {
  tmq_hmi_InputModeIcon();
  tmq_hmi_UpdateSortButtonIcon();
  tmq_hmi_SelectSortButton(shared_ui::Setting(shared_set::kSortOrder));
  tmq_hmi_SelectInputModeButton(shared_ui::Setting(shared_set::kInputMethod));
}

hmi_input::TmqInputState& in() { return tmq_hmi_Input(); }

namespace {
uint8_t method() { return shared_ui::Setting(shared_set::kInputMethod); }
}  // namespace

int32_t AreaTextChanged(TmqUiHandle box) {
  // Id() answers null when the page on top lacks the handwriting box. The null test keeps a null
  // box from matching that null, so it counts as the keyboard box.
  return tmq_hmi_OnAreaTextChanged(box != nullptr && box == Id(kHwTextBox) ? hmi_input::kHandwritingBox
                                                                           : hmi_input::kKeyboardBox);
}

bool ClearKeywordText() {
  // In the strokes method an empty text still goes on, because strokes can be waiting that have
  // not become text yet.
  if (in().text[0] == 0 && method() != hmi_input::kStrokes) return false;
  if (method() == hmi_input::kStrokes) tmq_hmi_ClearStrokeInput();
  tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditClear));
  tmq_hmi_ShowKeyboardForMode(method());
  return true;
}

void ClearKeywordDone() {
  // The key is only ever switched off here. A text that is not empty leaves its state alone.
  if (in().text[0] == 0) EnableId(kSearchKey, false);
  ClearCandidateRow();
}

void ClearCandidateRow() {
  tmq_hmi_ClearCandidates();
  tmq_hmi_RefreshCandidateList();
}

bool KeyboardTookKey(int32_t id) {
  // The keyboard handler answers 0 when it took the key, the reverse of this function's own
  // result.
  if (tmq_ui_HandleKeyboardKey(id) != 0) return false;
  if (static_cast<uint32_t>(id) == kSearchKey) ho().searchKeyFlag = 1;
  return true;
}

bool ReopenPadOnReturn(int32_t kind) {
  // The search key flag stays 1 after the pad reopens. It is the visible pad that makes the next
  // Return fail this test, so that the page can then close.
  if (method() != hmi_input::kHandwriting || ho().searchKeyFlag != 1 || LayerShownId(kHwLayer)) return false;
  ShowLayerId(kHwLayer, true);
  tmq_hmi_UpdateSearchState(kind);
  Transition(kTransBack);
  return true;
}

bool NameIs(const char* pageName, const char* stem) {
  if (pageName == nullptr || stem == nullptr) return false;
  const size_t n = std::strlen(stem);
  // A matching prefix proves the name has at least n characters, so the rest can be read. With the
  // stem "S1", "S1.lay" leaves ".lay" and matches, while "S10.lay" leaves "0.lay" and does not.
  if (std::strncmp(pageName, stem, n) != 0) return false;
  return pageName[n] == 0 || std::strcmp(pageName + n, ".lay") == 0;
}

bool TopIs(const char* stem) { return NameIs(shared_ui::TopName(), stem); }

TmqUiHandle PageBelowTop() {
  TmqPageManager* m = tmq_ui_GetPageManager();
  TmqUiHandle top = m != nullptr ? tmq_ui_GetTopPage(m) : nullptr;
  if (top == nullptr) return nullptr;
  // One byte longer than the item's field and zeroed, so a name that fills the whole field still
  // ends in a terminator.
  char name[sizeof(TmqUiItem::name) + 1] = {};
  std::memcpy(name, tmq_ui_Item(top)->name, sizeof(TmqUiItem::name));
  return tmq_ui_FindPageBelow(m, name);
}

// The text points into the lower page's item, so use it before that page closes.
const char* NameBelowTop() {
  TmqUiHandle below = PageBelowTop();
  return below != nullptr ? tmq_ui_Item(below)->name : "";
}

void Transition(int32_t kind) { Call(svc().setTransition, kind); }

void Open(const char* name, int32_t transition) {
  // The transition applies to the next page change and so must be set before the page opens. With
  // 0, a kind set earlier stays in force.
  if (transition != 0) Transition(transition);
  Ask(svc().openPage, 0, name);
}

void Back(int32_t transition) {
  if (transition != 0) Transition(transition);
  Call(svc().back);
}

void Home() {
  Transition(kTransHome);
  Call(svc().home);
}

bool ReturnOrExit(int32_t id, int32_t backTransition) {
  return tmq_hmi_ReturnOrExit(id, [=] { Back(backTransition); }, [] { Home(); });
}

void PlayTransition() { tmq_hmi_PlayPageTransition(); }

// True means the opener has taken the point, so the caller must not open its own page. The
// callback's result is not looked at.
bool Pick() {
  if (ho().pick == nullptr) return false;
  ho().pick(0);
  return true;
}

// Both records hold 16 bits, so the index must not exceed 32767.
void Choose(int32_t index) {
  ho().chosenIndex = static_cast<int16_t>(index);
  tmq_hmi_BrowseHandover().itemIndex = static_cast<int16_t>(index);
}

TmqUiHandle W(const char* name) { return shared_ui::WidgetByName(name); }
TmqUiHandle Id(uint32_t id) { return shared_ui::WidgetById(id); }
int32_t IdOf(TmqUiHandle widget) {
  TmqUiItem* item = widget != nullptr ? tmq_ui_Item(widget) : nullptr;
  return item != nullptr ? static_cast<int32_t>(item->userValue) : -1;
}
void Show(const char* name, bool on) { shared_ui::Show(W(name), on); }
void ShowId(uint32_t id, bool on) { shared_ui::Show(Id(id), on); }
bool Shown(const char* name) { return shared_ui::IsVisible(W(name)); }
bool ShownId(uint32_t id) { return shared_ui::IsVisible(Id(id)); }
void Enable(const char* name, bool on) { shared_ui::Enable(W(name), on); }
void EnableId(uint32_t id, bool on) { shared_ui::Enable(Id(id), on); }
void SetText(TmqUiHandle widget, const char16_t* text) {
  // The cast is valid for text elements only, hence the test. A null widget is skipped, so callers
  // may name labels that a page lacks.
  if (widget != nullptr && tmq_ui_IsTextElement(widget))
    reinterpret_cast<TmqTextElementOps*>(widget)->SetText(widget, text);
}
void SetText(const char* name, const char16_t* text) { SetText(W(name), text); }
void ShowLayer(const char* name, bool on) { shared_ui::ShowLayerNamed(name, on); }
bool LayerShown(const char* name) { return shared_ui::IsVisible(shared_ui::LayerByName(name)); }
void ShowLayerId(uint32_t id, bool on) { shared_ui::ShowLayerId(id, on); }
bool LayerShownId(uint32_t id) { return shared_ui::LayerIdVisible(id); }

void Bind(TmqUiHandle page, TmqUiClickFn handler, const BindEntry* entries, size_t count) {
  shared_ui::BindAll(page, handler, entries, count);
}

void BindClearButtons(TmqUiHandle page, TmqUiClickFn handler) {
  for (int i = 1; i <= 7; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "btnEmptyKeyWords%d", i);
    // A page may have fewer than seven of these buttons; missing names are passed over.
    if (TmqUiHandle clear = tmq_ui_PageOps(page)->FindWidgetByName(page, name))
      tmq_ui_Ops(clear)->SetClickHandler(clear, handler);
  }
}

namespace {
// Answers null for any other control type, because the callers cast the handle to the edit box
// operations.
TmqUiHandle edit_box(uint32_t id) {
  TmqUiHandle h = Id(id);
  return h != nullptr && tmq_ui_TypeOf(h) == TMQ_CTL_EDIT_BOX ? h : nullptr;
}
}  // namespace

void SetChangeHook(uint32_t box, int32_t (*hook)(TmqUiHandle)) {
  if (TmqUiHandle h = edit_box(box)) reinterpret_cast<TmqEditBoxOps*>(h)->SetChangeHandler(h, hook);
}

int32_t RunChangeHook(uint32_t box) {
  TmqUiHandle h = edit_box(box);
  TmqEditChangeFn fn = h != nullptr ? reinterpret_cast<TmqEditBoxOps*>(h)->GetChangeHandler(h) : nullptr;
  return fn != nullptr ? fn(h) : 0;
}

namespace {
int32_t poll(TmqUiEvent* event) { return tmq_sys_PollInput(event); }
}  // namespace

// Each page's list widget keeps its own row choice, so a page on top again
// chooses its rows with its own handler.
void SetUpList(int32_t (*count)(), int32_t (*fill)(int32_t, TmqUiHandle),
               int32_t (*click)(TmqUiHandle, TmqUiHandle, int32_t), int32_t forwarding) {
  // The current item is read from the list before the set-up and handed back to it.
  tmq_ui_SetupListWidget(kResultList, tmq_ui_GetListCurrentItem(kResultList, 1), count, fill, 0, 0, click, poll,
                         forwarding);
}

TmqUiHandle Child(TmqUiHandle row, const char* name) {
  // A row is a state button whose first child is the content layer. Names are looked up under that
  // layer, not under the row.
  if (row == nullptr || tmq_ui_TypeOf(row) != TMQ_CTL_STATE_BUTTON) return nullptr;
  TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
  return content != nullptr ? tmq_ui_FindChildByName(content, name) : nullptr;
}

bool HasContent(TmqUiHandle row) {
  return row != nullptr && tmq_ui_TypeOf(row) == TMQ_CTL_STATE_BUTTON &&
         reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row) != nullptr;
}

void FitLabelFont(TmqUiHandle label, const char16_t* text, int32_t normal, int32_t small, int32_t measureAt) {
  if (label == nullptr || !tmq_ui_IsTextElement(label)) return;
  auto* ops = reinterpret_cast<TmqTextElementOps*>(label);
  uint8_t style[4] = {};
  // The whole style is read first so that only the height in byte 2 changes and the other three
  // bytes are written back as they were.
  ops->GetTextStyle(label, style);
  TmqUiRect b{};
  label->GetBounds(label, &b);
  TmqRect16 measured{0, 0, 0, 0};
  // Both edges count: left 0 and right 99 measure 100, so a label 100 wide keeps the normal height
  // and one 99 wide takes the small one. Empty text or a failed measurement also keeps the normal
  // height.
  const bool wide = text != nullptr && text[0] != 0 &&
                    tmq_ui_MeasureText(text, measureAt != 0 ? measureAt : normal, &measured) == 0 &&
                    b.width < measured.right - measured.left + 1;
  // Written in both cases, so a label that was small for an earlier text returns to normal.
  style[2] = static_cast<uint8_t>(wide ? small : normal);
  ops->SetTextStyle(label, style);
}

bool GridCell(TmqUiHandle row, int32_t cell, TmqUiHandle* button, TmqUiHandle* label) {
  char buttonName[24], labelName[24];
  std::snprintf(buttonName, sizeof buttonName, "btnDistricts%d", cell);
  std::snprintf(labelName, sizeof labelName, "lblDistricts%d", cell);
  *button = Child(row, buttonName);
  *label = Child(row, labelName);
  // Both outputs are written even when the answer is false, and either may then be null.
  return *button != nullptr && *label != nullptr;
}

// The button must not be null; call this after GridCell has answered true. Clearing the handler
// removes the one left by an earlier fill.
void EmptyGridCell(TmqUiHandle button, TmqUiHandle label) {
  SetText(label, u"");
  shared_ui::Enable(button, false);
  tmq_ui_Ops(button)->SetClickHandler(button, nullptr);
}

void GridFontHeights(int32_t* normal, int32_t* small) {
  const uint16_t w = shared_ui::ConfigU16(kCfgScreenWidth), h = shared_ui::ConfigU16(kCfgScreenHeight);
  // Width and height must both match exactly. A screen of 1024 by 768 falls through to 28 and 24.
  if (w == 1024 && h == 600) {
    *normal = 32, *small = 28;
  } else if (w == 748 && h == 350) {
    *normal = 24, *small = 20;
  } else {
    *normal = 28, *small = 24;
  }
}

int32_t SettingI32(int offset) {
  const uint8_t* s = tmq_ui_SharedServices()->settings;
  if (s == nullptr) return 0;
  int32_t v = 0;
  // Copied bytewise, since the offset into the byte record need not be aligned for an int32_t.
  std::memcpy(&v, s + offset, sizeof v);
  return v;
}

void SetSettingI32(int offset, int32_t value) {
  uint8_t* s = tmq_ui_SharedServices()->settings;
  // This changes the record in memory only; saving is a separate step, as in TakeSearchDistrict.
  if (s != nullptr) std::memcpy(s + offset, &value, sizeof value);
}

uint8_t ConfigByte(int offset) { return shared_ui::Config(offset); }

void TakeSearchDistrict(int32_t code) {
  Call(svc().setSearchDistrict, code);
  // Reads the district back after setting it, so the settings keep what the service reports.
  // Without that service the code itself is stored. Saving comes last so that it includes the new
  // value.
  SetSettingI32(kSetSearchDistrict, Ask(svc().searchDistrict, code));
  Call(svc().saveParams);
}

// Never reads past the limit, so a text without a terminator answers the limit itself.
int32_t Length(const char16_t* text, int32_t limit) {
  int32_t n = 0;
  while (text != nullptr && n < limit && text[n] != 0) ++n;
  return n;
}

void Copy(char16_t* out, int32_t units, const char16_t* from) {
  if (out == nullptr || units <= 0) return;
  // Append starts at the end of the text already there, so the buffer must be emptied first. The
  // source must therefore not be the same buffer.
  out[0] = 0;
  Append(out, units, from);
}

void Append(char16_t* out, int32_t units, const char16_t* from) {
  if (out == nullptr || units <= 0) return;
  int32_t n = Length(out, units);
  // One unit is kept for the terminator. With 8 units holding 5 characters, adding "abcd" stores
  // "ab" and puts the terminator at index 7.
  for (int32_t i = 0; from != nullptr && from[i] != 0 && n < units - 1; ++i) out[n++] = from[i];
  // When the buffer had no terminator, n equals units and the last unit is overwritten with one.
  out[n < units ? n : units - 1] = 0;
}

void AppendAscii(char16_t* out, int32_t units, const char* from) {
  if (out == nullptr || units <= 0) return;
  int32_t n = Length(out, units);
  // Each byte becomes one unit. Going through uint8_t keeps byte 0xE9 as 0x00E9, where a signed
  // char would give 0xFFE9.
  for (int32_t i = 0; from != nullptr && from[i] != 0 && n < units - 1; ++i)
    out[n++] = static_cast<char16_t>(static_cast<uint8_t>(from[i]));
  out[n < units ? n : units - 1] = 0;
}

bool Equal(const char16_t* a, const char16_t* b) {
  // Length stops at its default of 256 units, so longer texts are compared by their first 256
  // only.
  const int32_t n = Length(a), m = Length(b);
  return n == m && std::memcmp(a, b, static_cast<size_t>(n) * sizeof(char16_t)) == 0;
}

}  // namespace search_kit
