// Kept apart from the toolkit's headers: the start-up's records and the
// toolkit's share some names.
#include "ui/pages/page_manager_install.h"

#include "core/startup/links.h"
#include "ui/draw/gfx.h"

size_t tmq_ui_PageManagerSize();
int32_t tmq_ui_InitPageManager(TmqPageManager* manager);
void tmq_ui_FillHmiTables(void* pageTable, void* serviceTable);
int32_t tmq_ui_IsLayerVisible(uint32_t id, const char* name);
void tmq_ui_InstallDeviceMapView(TmqPageManager* manager);
void tmq_ui_InstallScriptProbes();

namespace {

int init_for_startup(TmqPageManager* manager) {
  if (tmq_ui_InitPageManager(manager) != 0) return -1;
  tmq_ui_InstallDeviceMapView(manager);
  // A scripted run asks the page manager for the page on top and its controls.
  tmq_ui_InstallScriptProbes();
  return 0;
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
  links->getWindowArea = &window_area;
}
