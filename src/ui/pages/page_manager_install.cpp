// Kept apart from the toolkit's headers: the start-up's records and the
// toolkit's share some names.
#include "ui/pages/page_manager_install.h"

#include <strings.h>

#include <cstring>

#include "core/startup_links.h"
#include "ui/draw/gfx.h"

size_t tmq_ui_PageManagerSize();
int32_t tmq_ui_InitPageManager(TmqPageManager* manager);
void tmq_ui_FillHmiTables(void* pageTable, void* serviceTable);
int32_t tmq_ui_IsLayerVisible(uint32_t id, const char* name);
void tmq_ui_InstallDeviceMapView(TmqPageManager* manager);
void tmq_ui_InstallScriptProbes();
void tmq_ui_BeginModalInput();
void tmq_ui_EndModalInput();
struct TmqUiItemOps;
using TmqUiHandle = TmqUiItemOps*;
TmqUiHandle tmq_ui_TopPage();
void tmq_ui_PageNameUtf8(TmqUiHandle item, char* out, size_t size);

namespace {

int init_for_startup(TmqPageManager* manager) {
  if (tmq_ui_InitPageManager(manager) != 0) return -1;
  tmq_ui_InstallDeviceMapView(manager);
  // A scripted run asks the page manager for the page on top and its controls.
  tmq_ui_InstallScriptProbes();
  return 0;
}

// The page on top by its layout name ("A1" for "A1.lay"); null without a page.
// The start-up's map-page test reads it on the UI thread.
const char* top_page_name() {
  static char name[100];
  TmqUiHandle top = tmq_ui_TopPage();
  if (top == nullptr) return nullptr;
  tmq_ui_PageNameUtf8(top, name, sizeof name);
  const size_t n = std::strlen(name);
  if (n > 4 && strcasecmp(name + n - 4, ".lay") == 0) name[n - 4] = 0;
  return name;
}

int layer_visible(int id, const char* name) { return tmq_ui_IsLayerVisible(static_cast<uint32_t>(id), name); }

// A window's full area through the drawing facade; -1 when it knows none.
int window_area(TmqRect32* out, int window) {
  TmqRect16 a{0, 0, -1, -1};
  if (out == nullptr || tmq_ui_GetWindowFullArea(window, &a) != 0 || a.right < a.left) return -1;
  *out = TmqRect32{a.left, a.top, a.right, a.bottom};
  return 0;
}

}  // namespace

void tmq_ui_InstallPageManager() {
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  links->pageManagerSize = &tmq_ui_PageManagerSize;
  links->initPageManager = &init_for_startup;
  links->fillHmiTables = &tmq_ui_FillHmiTables;
  links->isLayerVisible = &layer_visible;
  links->topPageName = &top_page_name;
  // The map's scroll loops read input directly: the page manager holds its
  // own input reading meanwhile.
  links->beginModalInput = &tmq_ui_BeginModalInput;
  links->endModalInput = &tmq_ui_EndModalInput;
  links->getWindowArea = &window_area;
}
