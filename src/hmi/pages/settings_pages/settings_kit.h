// What the settings pages share: their state and services, rows' children by
// name, the row pictures, GBK texts on labels and opening a page by its entry.
#pragma once

#include <cstdint>

#include "hmi/pages/settings_pages/settings_pages.h"
#include "hmi/pages/system_pages/page_kit.h"

namespace set_page {

using shared_ui::BindEntry;
using shared_ui::kHandler;
using shared_ui::kHidden;
using shared_ui::kNoHandler;
using sys_page::Ask;
using sys_page::Call;

inline TmqSettingsPagesState& State() { return tmq_hmi_SettingsPagesState(); }
inline TmqSettingsPagesServices& Services() { return tmq_hmi_SettingsPagesServices(); }
inline TmqSettingsModel& Model() { return tmq_hmi_SettingsModel(); }
inline TmqSettingsMenuServices& ModelServices() { return tmq_hmi_SettingsMenuServices(); }
uint8_t* Record();
const uint8_t* Config();

// A widget of a list row's content by name (null when absent).
TmqUiHandle Child(TmqUiHandle row, const char* name);
// The picture of a row of that kind and state (0: none).
uint32_t RowPicture(uint8_t kind, uint8_t state);
void SetGbk(TmqUiHandle widget, const char* gbk);
void SetChecked(TmqUiHandle toggle, bool checked);
bool IsChecked(TmqUiHandle toggle);
void SetPicture(TmqUiHandle widget, uint32_t picture);
void Show(TmqUiHandle widget, bool visible);
void Enable(TmqUiHandle widget, bool enabled);
// The list's selected row to -1 and its rows drawn again.
void ClearListSelection(TmqUiHandle list);
void ResetList(TmqUiHandle list);
// The settings record marked for the deferred save.
void MarkPending();
// HMI text n ("" without the string service).
const char16_t* Text(int32_t number);
// Plug-in hook n or null.
void* Hook(int32_t n);
// Opens a page from a descriptor with the page manager.
int32_t OpenDescriptor(const TmqPageDescriptor& d);

}  // namespace set_page
