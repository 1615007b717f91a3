// The storage card that holds the map data and the program's resources: the
// digits of the setting word that choose how its loss is watched, the check
// that it is there, the three detectors of its removal and what follows a
// loss (a delayed re-check, or the removal steps that end navigation).
//
// Setting word (configuration +4; -1 turns the watch off): units digit the
// notice (1 Chinese box, 2 none, 3 "Card Removed!"), tens digit the extra
// seconds before the delayed re-check, tens or hundreds digit non-zero: probe
// again before giving up, thousands digit the detector (1 notifications armed
// per device-change message, 2 and 3 a watcher thread, other values the
// device-change messages counted), the two digits above it the shell code.
#pragma once

#include <cstdint>
#include <string>

// Thousands digit of the setting word: how the card is watched.
int tmq_plugin_GetCardWatchMode();
// Ten-thousands and hundred-thousands digits: the head unit's shell.
int tmq_plugin_GetShellCode();
// 1 when a non-empty pattern finds a file, else 0.
int tmq_plugin_FileExists(const std::string& pattern);
// 1 when the card is there: the shell's card volume where it has one, and a
// file in the data root.
int tmq_plugin_CheckCard(int shellCode);
// Slot 6 of the operation table: (0, table) -> 1 present, 0 missing.
int tmq_plugin_CheckCardOperation(int, void*);

// Modes 2 and 3: on starts the watcher thread; off stops it and waits until
// it has ended (also any evaluation that a device-change message started).
void tmq_plugin_SetCardWatch(int on);
// WM_DEVICECHANGE of the main window (UI thread).
void tmq_plugin_OnDeviceChange(uintptr_t event, intptr_t data);
// Mode 1: waits for the card's device record; a detach, or three wake-ups
// without a record of it, is a loss.
void tmq_plugin_ArmCardNotifications();
// The loss: a running simulated drive paused, then the delayed re-check or
// the removal, unless another loss handling runs.
void tmq_plugin_HandleCardLoss();
void tmq_plugin_CheckCardAfterDelay(int shellCode);
void tmq_plugin_OnCardRemoved();

// The device named in block-device records for a shell ("DSK1:" or "DSK2:").
const char* tmq_plugin_CardDeviceName(int shellCode);
