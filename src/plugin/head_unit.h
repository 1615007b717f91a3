// The head unit's side of the engine window: day/night and mute from its
// registry values, its day/night message, its hardware keys, and the
// re-selection of the machine variant by the selector program.
#pragma once

#include <cstdint>
#include <string>

#include "core/port_api.h"

// The head unit's registry key of the navigation's values.
inline constexpr char kHeadUnitNaviKey[] = "Software\\DRAVOUNE\\NAVI";

// Registers "QZ_DAYNIGHT_MODE" and "APPCONSOLE2TPA"; the ids go to the work record.
void tmq_plugin_InitSharedMessages();
// "DAYNIGHT_MODE" under "Software\DRAVOUNE\NAVI": 0 day, 1 night, else nothing.
void tmq_plugin_ApplyDayNight();
// "Mute" under "Software\DRAVOUNE\NaviSound" into the HMI's mute flag and the voice module.
void tmq_plugin_ApplyMute();
// The 5-byte notice FF 55 00 00 00 to port 7000 of this unit, sent when the
// navigation goes to the background.
void tmq_plugin_SendLocalNotice();
// 1 when the message was the head unit's and is handled, else 0.
int tmq_plugin_OnWindowMessage(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
int tmq_plugin_OnKeyCommand(uintptr_t key, intptr_t lParam);
// Hook 15, at the end of a settings reset: (HMI state, reset kind); answers -1.
intptr_t tmq_plugin_OnVariantCheck(void* state, int kind);
// Deletes a scheme file that does not keep its scheme and starts the selector;
// 1 when the selector started.
int tmq_plugin_ReselectVariant();
int tmq_plugin_StartVariantSelector(const std::string& path);

// The program root (the folder of the running program) and the program
// folder (the root cut at its last backslash).
std::string tmq_plugin_ProgramRoot();
std::string tmq_plugin_GetProgramFolder();
// Push-to-talk destinations the head unit's voice assistant leaves as files.
// The flag file "<program folder>\LBSInfo\KxPtt.flg": 1 when it was there
// (its first word kept in the work record, the file deleted).
int tmq_plugin_ReadPttFlag();
inline constexpr int kPttTextMax = 512;   // bytes of GBK text a file holds
inline constexpr int kPttOutChars = 512;  // the caller's buffer: 1,024 bytes
// The destination text by the protocol family (units digit of the protocol
// code): 2 "<program root>\dest.qvd" as plain text, 4 "PttInfo.txt" beside
// the flag file once the flag file was there, any other the length-prefixed
// "dest.qvd" (1 to 512 bytes; its length word zeroed once read). Each file is
// consumed. 1 with the text in out (UTF-16, terminated, at most 511
// characters), else 0.
int tmq_plugin_ReadPttDestination(char16_t out[kPttOutChars]);
// Reads the destination and sends it to the main window as a request
// (WM_COPYDATA, wParam 0, dwData 1), which the request intake takes; 1 when
// one was sent.
int tmq_plugin_SendPttDestination();
// The console's upgrade-done notice: "NaviUpgrade" of the program folder
// replaces "Wendrolix" beside it, and the driver is told it is done.
void tmq_plugin_OnUpgradeDone();
