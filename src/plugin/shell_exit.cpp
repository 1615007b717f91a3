/*
 * Tells the head unit's shell that navigation is leaving and then ends the process. The shell code
 * picks which messages go out; they are posted before the end is attempted, since nothing runs
 * after it succeeds. The saving variant writes its data first and then takes the same path.
 * Stopping the engine timers is a separate call that neither exit path makes.
 */
#include "plugin/shell_exit.h"

#include "core/api_tables.h"
#include "core/context.h"
#include "core/port_api.h"
#include "core/startup.h"
#include "platform/message.h"
#include "platform/process_end.h"
#include "platform/thread.h"
#include "plugin/dead_reckoning/dr_state.h"
#include "plugin/plugin_access.h"
#include "plugin/plugin_variant.h"

namespace {

const char16_t kExitNotice[] = u"CAR_NAVI_REQ_SHELL_EXIT_SUCCESS:";
constexpr uintptr_t kExitNoticeWParam = 1;
constexpr uintptr_t kFirstEngineTimer = 1;
constexpr uintptr_t kLastEngineTimer = 18;
constexpr uint32_t kEndRetryMs = 100;
constexpr int kEndRetriesPatient = 10;  // 11 tries in all
// The shells' own messages and their wParam.
constexpr uint32_t kShell26Msg = 2128, kShell31Msg = 1167, kShell33Msg = 2026;
constexpr uint32_t kShell47MsgA = 2161, kShell47MsgB = 2156;
constexpr uintptr_t kShellWParam2 = 2;

// Null when the host table or its getter is absent; both callers then skip their window work.
TmqWnd main_window() {
  auto* host = static_cast<TmqHostApp*>(tmq_plugin_GetInterface(TMQ_ID_HOST_APP));
  return host && host->getMainWindow ? host->getMainWindow() : nullptr;
}

void exit_notice() { tmq_plugin_Broadcast(plat::RegisterWindowMessage(kExitNotice), kExitNoticeWParam, 0); }

}  // namespace

void tmq_plugin_Broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Message number 0 means no message, so a notice whose registration yielded 0 is dropped.
  if (message != 0) plat::PostMessage(plat::HWND_BROADCAST, message, wParam, lParam);
}

bool tmq_plugin_EndOwnProcess(int retries) {
  // The wait comes before each retry, not the first try: retries 0 means one attempt without
  // delay, and a negative count makes none.
  for (int i = 0; i <= retries; ++i) {
    if (i > 0) plat::sleep_ms(kEndRetryMs);
    if (plat::process_end_self(0)) return true;
  }
  return false;
}

void tmq_plugin_KillTimers() {
  TmqPortApi* port = tmq_plugin_PortApi();
  TmqWnd window = main_window();
  if (!port || !port->killTimer || !window) return;
  for (uintptr_t id = kFirstEngineTimer; id <= kLastEngineTimer; ++id) port->killTimer(window, 0, id);
}

void tmq_plugin_ExitToShell(int shellCode) {
  switch (shellCode) {
    case 18:
    case 27:
    case 32: {
      exit_notice();
      TmqPortApi* port = tmq_plugin_PortApi();
      // Queued ahead of the end attempt below, so the window still has a quit message if that
      // attempt fails.
      if (TmqWnd window = main_window(); port && port->postMessage && window)
        port->postMessage(window, plat::WM_QUIT, 0, 0);
      break;
    }
    case 22:
      exit_notice();
      // Blocks the caller for up to 10 x 100 ms = 1 s when every try fails.
      tmq_plugin_EndOwnProcess(kEndRetriesPatient);
      return;
    case 26:
      tmq_plugin_Broadcast(kShell26Msg, kShellWParam2, 0);
      break;
    case 31:
      tmq_plugin_Broadcast(kShell31Msg, 0, 0);
      break;
    case 33:
      tmq_plugin_Broadcast(kShell33Msg, kShellWParam2, 0);
      break;
    case 47:
      tmq_plugin_Broadcast(kShell47MsgA, 0, 0);
      tmq_plugin_Broadcast(kShell47MsgB, 0, 0);
      break;
    default:
      break;
  }
  // Codes without a case arrive here too, ending the process with no notice.
  tmq_plugin_EndOwnProcess(0);
}

void tmq_plugin_SaveAndExitToShell(int shellCode) {
  // The process ends without its close: what the close would keep is kept
  // here, wherever it can still be written.
  if (tmq_plugin_Variant().deadReckoning) tmq_plugin_SaveDrLocator(false);
  tmq_plugin_SaveNaviParams(kSaveAllParamParts);
  tmq_plugin_ExitToShell(shellCode);
}
