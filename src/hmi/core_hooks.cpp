// The HMI commands' hook table: the message handler hands
// them external commands and hardware keys.
#include "core/hmi_hooks.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/hardware_keys.h"
#include "hmi/commands/module_actions.h"
#include "hmi/map_view/host_callbacks.h"
#include "hmi/map_view/map_view_joins.h"
#include "platform/message.h"

namespace {

intptr_t on_copy_data(uintptr_t wParam, const void* copyData) {
  const auto* cds = static_cast<const plat::COPYDATASTRUCT*>(copyData);
  if (cds == nullptr) return kHmiExtRefused;
  return tmq_hmi_OnCopyData(wParam, cds->lpData, cds->lpData ? cds->cbData : 0);
}

int map_hardware_key(uintptr_t key, intptr_t lParam) {
  return tmq_hmi_MapHardwareKey(static_cast<int32_t>(key), lParam);
}

}  // namespace

void tmq_hmi_FillHmiHooks(TmqHmiHooks* hooks) {
  hooks->onCopyData = on_copy_data;
  hooks->mapHardwareKey = map_hardware_key;
  hooks->registerMapCallbacks = tmq_hmi_RegisterMapCallbacks;
  tmq_hmi_JoinModules();
  tmq_hmi_JoinMapView();
}
