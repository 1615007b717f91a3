// Leaving navigation the way the head unit's shell expects: the shell's
// notices (registered or numbered messages broadcast to every window), the
// main window's engine timers stopped, and the own process ended at once.
#pragma once

#include <cstdint>

// The exit notice "CAR_NAVI_REQ_SHELL_EXIT_SUCCESS:" (wParam 1) and the
// shell's numbered messages, by shell code, then the end of the process.
// Returns only when ending failed (or a test's end hook answered).
void tmq_plugin_ExitToShell(int shellCode);
// The same after saving what an orderly close would have saved: the
// dead-reckoning locator to the resident flash (dead-reckoning build) and the
// navigation parameters. For callers on the UI thread.
void tmq_plugin_SaveAndExitToShell(int shellCode);
// Kills the main window's timers 1 to 18.
void tmq_plugin_KillTimers();
// Ends the own process with exit code 0, trying again up to retries more
// times, 100 ms apart; true once an attempt succeeded.
bool tmq_plugin_EndOwnProcess(int retries);
// Posts a message to every top-level window.
void tmq_plugin_Broadcast(uint32_t message, uintptr_t wParam, intptr_t lParam);
