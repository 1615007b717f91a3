// The words of the HMI's outside service table (HMI data block 10) that the
// head-unit plug-in calls: a status cycle of the status export, the external
// command entry and the end of the FM panel.
#include "hmi/commands/outside_slots.h"

#include "core/shell.h"
#include "hmi/commands/dispatcher.h"
#include "hmi/commands/ext_command.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/status/status_export.h"
#include "platform/message.h"
#include "ui/pages.h"

namespace {

enum : int { kOutsideStatus = 1, kOutsideCommand = 2, kOutsideEndFmPanel = 3 };

// The plug-in's command record is the WM_COPYDATA record of a command with
// wParam 0x9999 (its first word is not read): the same gates and the same run.
int outside_command(int, const plat::COPYDATASTRUCT* record) {
  if (record == nullptr || record->lpData == nullptr) return kHmiExtRefused;
  return tmq_hmi_OnCopyData(kHmiCopyDataCommand, record->lpData, record->cbData);
}

}  // namespace

void tmq_hmi_FillOutsideSlots() {
  auto* table = static_cast<TmqHmiOutsideApi*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_OUTSIDE));
  if (table == nullptr) return;
  auto put = [table](int slot, TmqFn fn) {
    if (table->slot[slot] == nullptr) table->slot[slot] = fn;
  };
  put(kOutsideStatus, reinterpret_cast<TmqFn>(&tmq_hmi_CollectStatus));
  put(kOutsideCommand, reinterpret_cast<TmqFn>(&outside_command));
  put(kOutsideEndFmPanel, reinterpret_cast<TmqFn>(&tmq_hmi_ResetFmTuning));
}
