// The engine library's one export.
#include "core/shell/shell.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "platform/export.h"
#include "platform/message.h"

// Runs the whole life of the application: start-up, message loop and shutdown.
// Answers the run's outcome (TMQ_RUN_*), the launcher's exit status.
NAVI_EXPORT int TMQ_DLL_MAIN(const TmqLaunchRecord* launch) {
#ifdef TMQ_ENGINE_NAME
  tmq_sys_SetEngineName(TMQ_ENGINE_NAME);
#endif
  tmq_hmi_InstallShell();
  tmq_ui_InstallPageManager();
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  const int outcome = tmq_sys_Run(launch, tmq_hc_GetContext(), 0, links->progress, links->lifeCycle);
  if (links->freeConfig) links->freeConfig();
  plat::PostQuitMessage(0);
  return outcome;
}
