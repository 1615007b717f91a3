// The HMI's probes of a scripted run: a page of the page table opened by its
// name over the map page, and day or night colours.
#pragma once

#include <cstdint>

void tmq_hmi_InstallScriptPageProbes();
// 1 while a script asked for night colours, else 0.
int32_t tmq_hmi_ScriptThemeMode();
