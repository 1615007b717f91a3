// The HMI's part of a scripted run: opening a page of the page table by its
// name over the map page, switching the map and the pages between day and
// night colours, and typing a text into the input box of the page on top.
#include "hmi/services/script_pages.h"

#include <cstdio>
#include <cstring>

#include "core/shell.h"
#include "hmi/commands/page_access.h"
#include "hmi/params/param_files.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/input/input_state.h"
#include "core/startup.h"
#include "platform/message.h"
#include "platform/script.h"
#include "tile/module.h"
#include "ui/pages.h"
#include "ui/shared.h"
#include "util/textconv.h"

namespace {

// The map module's day/night modes.
constexpr int kMapDay = 1;
constexpr int kMapNight = 2;
// The page manager's option that names the theme-mode function.
constexpr int32_t kPmOptionThemeMode = 5;

bool g_night = false;

// Opened or changed from outside the input path: the window's redraw request
// (message base + 3; 1 redraws the map first) draws the map and the page on top.
// The probes run on the window's thread, so the request is handled before the
// probe returns: a snap that follows sees the page, not the frame before it.
constexpr uint32_t kRedrawMessage = 3;
void redraw() {
  TmqHostApp* h = tmq_sys_HostApp();
  const auto window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  if (h == nullptr || window == nullptr) return;
  plat::SendMessage(window, h->messageBase + kRedrawMessage, 1, 0);
}

int32_t theme_mode() { return g_night ? 1 : 0; }

bool name_is(const char* (*getter)(), const char* file) {
  const char* name = getter != nullptr ? getter() : nullptr;
  return name != nullptr && std::strcmp(name, file) == 0;
}

// The entry whose page name is NAME.lay, else the first whose layout is.
const TmqPageEntry* find_entry(const char* name) {
  char file[sizeof(TmqUiItem::name)];
  if (std::snprintf(file, sizeof file, "%s.lay", name) >= static_cast<int>(sizeof file)) return nullptr;
  auto* table = static_cast<TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE));
  if (table == nullptr) return nullptr;
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n)
    if (const TmqPageEntry* e = tmq_ui_PageEntry(table, n); e != nullptr && name_is(e->GetPageName, file)) return e;
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n)
    if (const TmqPageEntry* e = tmq_ui_PageEntry(table, n); e != nullptr && name_is(e->GetLayoutName, file)) return e;
  return nullptr;
}

bool open_page(const char* name) {
  if (name == nullptr) return false;
  const TmqPageEntry* e = find_entry(name);
  TmqPageDescriptor d{};
  if (e == nullptr || tmq_ui_PageEntryDescriptor(e, &d) != 0) return false;
  // Every page is opened from the map page, as its menus would; the map page
  // itself is the page at home.
  tmq_hmi_GoHome();
  char home[sizeof(TmqUiItem::name)] = {};
  tmq_hmi_TopPageName(home, sizeof home);
  if (std::strncmp(home, name, std::strlen(name)) != 0 || (home[std::strlen(name)] != 0 && home[std::strlen(name)] != '.'))
    tmq_hmi_OpenPage(&d);
  redraw();
  return true;
}

// The display resource set of the night colours: its picture library holds
// the pages' button faces and the map pages' pictures drawn for the night.
constexpr int32_t kNightResourceSet = 1;

// The pages' pictures by night come from the night set; by day from the set
// the settings chose.
void switch_pictures(bool night) {
  const uint8_t* settings = tmq_hmi_Params().settings;
  TmqResourceSetRequest request{};
  request.index = night ? kNightResourceSet : settings != nullptr ? settings[hmi_settings::kUiStyle] : 0;
  if (!night && request.index == kNightResourceSet) request.index = 0;
  tmq_hmi_SwitchResourceSet(&request);
}

bool set_night(bool night) {
  g_night = night;
  tmq_hc_map_SetDayNightMode(night ? kMapNight : kMapDay);
  switch_pictures(night);
  TmqPageManager* m = tmq_ui_GetPageManager();
  if (m == nullptr) return false;
  tmq_ui_SetOption(m, kPmOptionThemeMode, reinterpret_cast<uintptr_t>(&theme_mode));
  tmq_hc_map_RequestRedrawAll(1, 0);
  redraw();
  return true;
}

// The text is typed on the letter keyboard: another input method is left
// through the method selector's letter key first, as the driver would pick
// it. Each character goes in as the keyboard's key for it would put it.
constexpr int32_t kLetterMethodKey = 2012273;
bool type_text(const char* text) {
  if (text == nullptr) return false;
  if (shared_ui::Setting(shared_set::kInputMethod) != hmi_input::kPinyin) tmq_ui_HandleKeyboardKey(kLetterMethodKey);
  char16_t wide[hmi_input::kTextUnits] = {};
  tmq_port_Utf8ToWcsN(text, hmi_input::kTextUnits, wide);
  const int32_t before = tmq_hmi_TextLength(tmq_hmi_Input().text);
  int32_t typed = 0;
  for (int32_t i = 0; i < hmi_input::kTextUnits && wide[i] != 0; ++i, ++typed)
    tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditChar, wide[i]));
  redraw();
  return typed == 0 || tmq_hmi_TextLength(tmq_hmi_Input().text) > before;
}

}  // namespace

void tmq_hmi_InstallScriptPageProbes() {
  plat::ScriptProbes p;
  p.open_page = open_page;
  p.set_night = set_night;
  p.type_text = type_text;
  plat::script_set_probes(p);
}

int32_t tmq_hmi_ScriptThemeMode() { return theme_mode(); }
