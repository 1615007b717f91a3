// The settings pages' common steps and their state and services records.
#include "hmi/pages/settings_pages/settings_kit.h"

#include <cstring>

#include "ui/controls.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/textconv.h"

namespace {
// Holds the single state record and the single services record that the settings pages share, and
// wraps the widget, text and page-opening calls they have in common. Handlers reach both records
// by reference, so a value set by one page is seen by the next. Many of the wrappers accept a null
// widget or an unset service, which lets callers pass on the result of a name lookup directly.
TmqSettingsPagesState g_state{};
TmqSettingsPagesServices g_services{};
}  // namespace

TmqSettingsPagesState& tmq_hmi_SettingsPagesState() { return g_state; }
TmqSettingsPagesServices& tmq_hmi_SettingsPagesServices() { return g_services; }
// Assigns fresh values in place, so references handed out earlier stay valid. The member defaults
// return (scheme 3, cameraIndex and scrollingRow -1) and the service pointers become null until
// they are joined again.
void tmq_hmi_ResetSettingsPages() {
  g_state = TmqSettingsPagesState{};
  g_services = TmqSettingsPagesServices{};
}

int32_t tmq_hmi_OpenSettingsEntry(int entry) {
  TmqPageTable table{};
  tmq_ui_FillPageTableA(&table);
  TmqPageDescriptor d{};
  // A non-zero answer means there is no usable descriptor, and the caller gets 0 as for a page
  // that did not open.
  if (tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(&table, entry), &d) != 0) return 0;
  d.GetPageName = nullptr;  // named after its layout, as the engine opens its pages
  return set_page::OpenDescriptor(d);
}

namespace set_page {

uint8_t* Record() { return tmq_hmi_SettingsModelRecord(); }
const uint8_t* Config() { return ModelServices().config != nullptr ? ModelServices().config() : nullptr; }

// The page finder looks into a layer row and into a state-button row's content layer.
TmqUiHandle Child(TmqUiHandle row, const char* name) { return tmq_ui_FindChildByName(row, name); }

// The state matters for check and radio kinds only; a row that opens a page has one picture, and
// an unknown kind gives 0.
uint32_t RowPicture(uint8_t kind, uint8_t state) {
  switch (kind) {
    case kSettingsCheck:
      return state != 0 ? kSetPicCheckOn : kSetPicCheckOff;
    case kSettingsOpens:
      return kSetPicOpens;
    case kSettingsRadio:
    case kSettingsRadioOpens:
      return state != 0 ? kSetPicRadioOn : kSetPicRadioOff;
    default:
      return 0;
  }
}

void SetGbk(TmqUiHandle widget, const char* gbk) {
  if (widget == nullptr) return;
  // The converter is told the same capacity of 100 units, terminator included, so the two numbers
  // must change together.
  char16_t text[100] = {};
  tmq_port_GbkToWcs(gbk, text, 100);
  shared_ui::SetText(widget, text);
}

void SetChecked(TmqUiHandle toggle, bool checked) {
  if (toggle != nullptr) tmq_ui_SetToggleChecked(toggle, checked ? 1 : 0);
}
bool IsChecked(TmqUiHandle toggle) {
  return toggle != nullptr && reinterpret_cast<TmqToggleButtonOps*>(toggle)->GetChecked(toggle) != 0;
}

void SetPicture(TmqUiHandle widget, uint32_t picture) {
  if (widget != nullptr) shared_ui::SetPicture(widget, picture);
}
void Show(TmqUiHandle widget, bool visible) { shared_ui::Show(widget, visible); }
void Enable(TmqUiHandle widget, bool enabled) { shared_ui::Enable(widget, enabled); }

void ClearListSelection(TmqUiHandle list) {
  if (list != nullptr) reinterpret_cast<TmqListBoxOps*>(list)->SetCurrentIndex(list, -1);
}
void ResetList(TmqUiHandle list) {
  if (list != nullptr) reinterpret_cast<TmqListBoxOps*>(list)->Reset(list);
}

void MarkPending() { Call(ModelServices().markPending); }

const char16_t* Text(int32_t number) {
  // Both a missing service and a null answer end as an empty string, so callers can use the result
  // without a test.
  const char16_t* t = Ask(Services().loadString, static_cast<const char16_t*>(nullptr), number);
  return t != nullptr ? t : u"";
}

void* Hook(int32_t n) { return ModelServices().hook != nullptr ? ModelServices().hook(n) : nullptr; }

int32_t OpenDescriptor(const TmqPageDescriptor& d) {
  TmqPageManager* m = tmq_ui_GetPageManager();
  // Gives 1 only if the manager exists, the descriptor names a layout and the page really opened.
  return m != nullptr && d.GetLayoutName != nullptr && tmq_ui_OpenPage(m, &d) != nullptr ? 1 : 0;
}

}  // namespace set_page
