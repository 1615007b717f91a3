// The HMI commands' part of the engine's life: what the start-up stages load
// (parameter files, reminders, the extra point list, the FM library, the
// closure table), what the main window's messages run (the HMI timer, the
// position event, the one-key messages) and what shutdown writes and frees.
#pragma once

#include <cstdint>

#include "hmi/reminders/update_reminder.h"

// The main window's HMI timer (period: configuration byte 483, in seconds).
inline constexpr uintptr_t kHmiTimerId = 18;

// Points the parameter files and the commands at the configuration record,
// the parameter root and the settings record of the HMI data blocks.
void tmq_hmi_BindRecords();
// Lets go of them before the data blocks are freed.
void tmq_hmi_ReleaseRecords();

// A life-cycle stage as the shell hands it over (see core/hmi_hooks.h).
void tmq_hmi_OnStage(int stage, int step);

// WM_TIMER of the main window: timer 18 runs the HMI timer tick (0, handled);
// any other timer is left to the window (1).
intptr_t tmq_hmi_OnWindowTimer(uintptr_t timerId);
// Message base+6 (a new fix announced): the position event; 0.
intptr_t tmq_hmi_OnPositionMessage();
// WM_USER+234 and WM_USER+235.
void tmq_hmi_OnOneKeyWindowMessage(int message);
// After every frame of the renderer: the shared memory of the status export
// refreshed and announced when it changed.
void tmq_hmi_OnFrameDrawn();

// Shutdown: a pending history-track recording goes to the track store
// (settings byte 8). 1 when it was handed over.
int tmq_hmi_ApplyTrackRecording();

// The update reminder's record of this run.
TmqUpdateInfo& tmq_hmi_UpdateInfo();

// Fills the words of the position event, timer, parameter-file, travel and
// closure services that the engine modules and the page manager serve.
void tmq_hmi_JoinEngineSources();
