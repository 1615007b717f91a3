// The main window: class registration and creation during start-up stages 8 to
// 10, the window procedure, the HMI shell's message handler and input filter,
// the message loop and the window-message services of the platform table.
#pragma once

#include <cstdint>

#include "core/startup/host_app.h"

int tmq_sys_CreateMainWindow(TmqHostApp* host, int width, int height);
intptr_t tmq_sys_WndProc(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
int tmq_sys_CallHostHooks(TmqWindowInfo* info, TmqWnd window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam);
bool tmq_sys_TranslateInput(uint32_t message, uintptr_t wParam, intptr_t lParam, TmqUiEvent* event);
int tmq_sys_RunMessageLoop(TmqWnd window);
intptr_t tmq_sys_PumpMessage(TmqWnd window);

int tmq_sys_PostMessage(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t tmq_sys_SendMessage(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
int tmq_sys_PeekMessage(void* message, TmqWnd window, uint32_t first, uint32_t last, uint32_t remove);
int tmq_sys_GetMessage(void* message, TmqWnd window, uint32_t first, uint32_t last);

// The HMI shell's message handler (0 handled) and input filter (always 1). Until
// the HMI shell is built they keep to what needs no HMI module: the window
// result for WM_COPYDATA and the key mapping are left to the modules that come
// with it.
intptr_t tmq_hmi_WndProc(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t tmq_hmi_InputFilter(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                             intptr_t previous);

// The shared instance section: counter, reserved word, class name and title.
struct TmqSharedSection {
  int32_t instanceCount;
  int32_t reserved;
  char16_t className[64];
  char16_t title[64];
};
static_assert(sizeof(TmqSharedSection) == 264, "the shared section is 264 bytes");
TmqSharedSection* tmq_sys_SharedSection();
