// The head unit's hardware keys: each of 80 key functions has a key code in
// the configuration; functions 0, 1 and 6 (focus, leave focus, back) are
// handled here, functions 7 and up become external commands, and any other
// key goes on to the page manager.
#pragma once

#include <cstdint>

#include "ui/model.h"

inline constexpr int kHmiKeyFunctions = 80;
inline constexpr uintptr_t kHmiRepostTimer = 2222;
inline constexpr uint32_t kHmiRepostDelayMs = 200;
inline constexpr uint32_t kHmiKeyRepeatMs = 500;
inline constexpr uint32_t kHmiKeyFlushMs = 2000;
inline constexpr uint16_t kHmiUdpNoticePort = 7000;

// Key functions handled here.
enum : int {
  kHmiKeyFocus = 0,
  kHmiKeyLeaveFocus = 1,
  kHmiKeyBack = 6,
  kHmiKeyFirstCommand = 7,
};

// How the engine build handles keys: the default scheme, or the schemes
// D001G002, D002G003 and D004G005 (no repeat filter, no deferred arrows, the
// focus key presses, back on the map asks to quit).
enum class TmqHmiKeyVariant { kDefault, kOther };
TmqHmiKeyVariant tmq_hmi_KeyVariantOf(const char* engineName);

struct TmqHmiKeyServices {
  uint32_t (*tickCount)();
  void (*flushInput)();
  void (*restartUiTimer)();
  int (*startRepostTimer)(uint32_t ms);  // timer 2222, tmq_hmi_RepostArrowKey as callback
  int (*killRepostTimer)();
  int (*postKeyDown)(int32_t key, intptr_t lParam);
  void (*playClick)();
  int (*closeMainWindow)();
  int (*windowActive)();  // the window-active flag kept from WM_ACTIVATE
  int (*sendUdpNotice)();
  int (*askQuit)();  // the quit question of the other schemes
  int (*setKeyCode)(int index, int32_t code);
  TmqUiHandle (*topPage)();
  int (*back)();
  int (*redraw)();
};
TmqHmiKeyServices& tmq_hmi_KeyServices();
// Services, timing state, focus name and switches back to the start.
void tmq_hmi_ResetKeys();
void tmq_hmi_SetKeyVariant(TmqHmiKeyVariant variant);
// The toolbar variant that defers arrow keys.
void tmq_hmi_SetDeferArrowKeys(bool on);

// The key function of a key code (the lowest entry wins), -1 when unmapped.
int tmq_hmi_FindKeyFunction(const uint8_t* config, int32_t key);
int tmq_hmi_MapKeyToCommand(int function);
// 1 consumed here, 0 the key goes on to the page manager.
int tmq_hmi_MapHardwareKey(int32_t key, intptr_t lParam);
void tmq_hmi_PressBackButton();
void tmq_hmi_RegisterHostKeys();
void tmq_hmi_RepostArrowKey();
// The 5-byte notice FF 55 00 00 00 to 127.0.0.1:7000; 0 sent.
int tmq_hmi_SendUdpNotice();
