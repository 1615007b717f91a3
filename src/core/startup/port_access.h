// The start-up's road to the platform: through the platform service table of
// the core when it exists (so a test or a host that replaces a slot is obeyed),
// straight to the platform layer before that.
#pragma once

#include <cstdint>

#include "core/engine_creation.h"

struct TmqPortApi;

TmqPortApi* tmq_sys_Port();
uint32_t tmq_sys_PortTick();
void tmq_sys_PortSleep(uint32_t milliseconds);
int tmq_sys_PortPeek(void* message, TmqWnd window, uint32_t first, uint32_t last, uint32_t remove);
int tmq_sys_PortPost(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
