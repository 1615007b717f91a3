// The map module's host parameter record in the core.
#include "core/map_host_params.h"

#include <cstring>

#include "core/core_block.h"
#include "core/engine_creation.h"

namespace {

constexpr int kSlotSetHostParams = 101;
constexpr int kSlotGetHostParams = 102;
constexpr int kFirstHighSlot = 101;

}  // namespace

int tmq_hc_SetMapHostParams(const TmqProc* record) {
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return TMQ_ERR_NOT_READY;
  tmq_hc_Lock(core);
  if (record && !(core->flags & TMQ_CORE_HOST_PARAMS_FIXED))
    std::memcpy(core->mapApi.hostParams, record, sizeof(core->mapApi.hostParams));
  const bool empty = core->mapApi.hostParams[0] == nullptr;
  tmq_hc_Unlock(core);
  return empty ? TMQ_ERR_NO_HOST_PARAMS : 0;
}

int tmq_hc_GetMapHostParams(TmqProc* record) {
  if (!record) return TMQ_ERR_BAD_ARGUMENT;
  TmqCore* core = tmq_hc_GetCore();
  if (!core) return TMQ_ERR_NOT_READY;
  tmq_hc_Lock(core);
  std::memcpy(record, core->mapApi.hostParams, sizeof(core->mapApi.hostParams));
  tmq_hc_Unlock(core);
  return 0;
}

void tmq_hc_InstallMapHostParams(TmqHcMapApi* table) {
  if (!table) return;
  // Both operations take the core lock themselves, so the locking pass leaves
  // them direct.
  table->slotHigh[kSlotSetHostParams - kFirstHighSlot] = tmq_AsProc(tmq_hc_SetMapHostParams);
  table->slotHigh[kSlotGetHostParams - kFirstHighSlot] = tmq_AsProc(tmq_hc_GetMapHostParams);
}
