/*
 * Each call looks up the port module in the current context and uses its slot if that is filled,
 * or else calls the platform layer directly. Nothing is cached, so a replaced slot takes effect at
 * the next call, and the functions also work before a context exists.
 */
#include "core/startup/port_access.h"

#include "core/port_api.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/thread.h"

TmqPortApi* tmq_sys_Port() {
  TmqContext* c = tmq_hc_GetContext();
  return c ? static_cast<TmqPortApi*>(tmq_hc_GetModule(c, TMQ_ID_PORT)) : nullptr;
}

uint32_t tmq_sys_PortTick() {
  TmqPortApi* p = tmq_sys_Port();
  // Slots are tested singly, so a partly filled table is usable.
  return p && p->tickCount ? p->tickCount() : plat::tick_count();
}

void tmq_sys_PortSleep(uint32_t ms) {
  TmqPortApi* p = tmq_sys_Port();
  if (p && p->sleep)
    p->sleep(ms);
  else
    plat::sleep_ms(ms);
}

// The message must point to a plat::MSG, since the fallback casts it to that.
int tmq_sys_PortPeek(void* message, TmqWnd window, uint32_t first, uint32_t last, uint32_t remove) {
  TmqPortApi* p = tmq_sys_Port();
  if (p && p->peekMessage) return p->peekMessage(message, window, first, last, remove);
  return plat::PeekMessage(static_cast<plat::MSG*>(message), static_cast<plat::HWND>(window), first,
                           last, remove)
             ? 1
             : 0;
}

int tmq_sys_PortPost(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  TmqPortApi* p = tmq_sys_Port();
  if (p && p->postMessage) return p->postMessage(window, message, wParam, lParam);
  return plat::PostMessage(static_cast<plat::HWND>(window), message, wParam, lParam) ? 1 : 0;
}
