// The HMI's services record of the shared widgets (message boxes, map-screen
// overlays and toolbars, keyboard): the HMI fills it once with its own
// functions and those of the engine modules, and points it at the settings and
// configuration records and the main window whenever it takes them anew.
#pragma once

#include <cstdint>

// Fills every member the HMI and the modules serve; members already filled
// (the dialog pages, the keyboard's operations) are kept.
void tmq_hmi_InstallSharedServices();
// The settings and configuration records of the parameter files and the main
// window, taken at every start-up stage; null when released.
void tmq_hmi_BindSharedRecords();
void tmq_hmi_ReleaseSharedRecords();
// The run state's dialog-refresh flag: while set, the periodic page refresh
// leaves the dialog pages alone; the message boxes clear it when they open.
uint8_t& tmq_hmi_DialogRefreshFlag();
