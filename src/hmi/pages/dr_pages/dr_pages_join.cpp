// The engine's side of the dead-reckoning pages: the services of the HMI
// service table that the head-unit plug-in's page additions call (button
// pictures, enabling a widget, the parameter save and the message box).
#include "core/context.h"
#include "core/shell.h"
#include "hmi/pages/dr_pages/dr_pages.h"
#include "hmi/params/param_files.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

int save_navi_params(uint32_t parts) { return tmq_hmi_SaveNaviParams(parts); }

}  // namespace

void tmq_hmi_InstallDrPageServices() {
  auto* t = static_cast<TmqHmiServiceApi*>(tmq_hmi_GetDataBlock(tmq_hc_GetContext(), TMQ_HMI_BLOCK_SERVICES));
  if (!t) return;
  // A slot another module has filled already stays as it is.
  auto set = [t](int slot, auto fn) {
    if (!t->slot[slot]) t->slot[slot] = reinterpret_cast<TmqFn>(fn);
  };
  set(kDrServiceButtonImages, &tmq_ui_SetButtonImages);
  set(kDrServiceWidgetEnabled, &tmq_ui_SetWidgetEnabled);
  set(kDrServiceSaveParams, &save_navi_params);
  set(kDrServiceMessageBox, &tmq_ui_ShowMessageBox);
}
