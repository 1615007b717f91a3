// What the window's message handler hands to the HMI commands: external
// command records (WM_COPYDATA) and hardware keys; the start-up hands it the
// map view's host callbacks. The HMI commands fill the
// table (tmq_hmi_FillHmiHooks); a null word leaves the message to the window.
#pragma once

#include <cstdint>

struct TmqHmiHooks {
  intptr_t (*onCopyData)(uintptr_t wParam, const void* copyData);  // lParam of WM_COPYDATA
  int (*mapHardwareKey)(uintptr_t key, intptr_t lParam);           // 1 when it took the key
  int (*registerMapCallbacks)();  // start-up stage 7: the map-view host callbacks; 0 on success
};

// The table (filled once, on first use).
const TmqHmiHooks* tmq_hc_HmiHooks();

// The HMI commands' filler.
void tmq_hmi_FillHmiHooks(TmqHmiHooks* hooks);
