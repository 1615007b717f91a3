// Key input helpers of the porting layer: the key-index lookup and the
// multi-tap letter cycle of phone-style digit keys.
#pragma once

#include <cstdint>

inline constexpr int kPortKeyTableSize = 63;

// A key event as the multi-tap cycle sees it: the code of the key pressed.
struct TmqPortKeyEvent {
  uint16_t code;
};

// Position 0..62 of the code in the key table, or -1.
int32_t tmq_port_KeyIndex(uint16_t code);
// 1 for the digit keys 24..31, else 0.
int32_t tmq_port_IsDigitKey(uint16_t code);
// For a digit key, replaces the event's code by the next letter of the key's
// group when the same key came less than 1100 ms before, else by the group's
// first code (starting the cycle again). Other keys are left alone.
void tmq_port_MultiTapKey(TmqPortKeyEvent* event);
// Forgets the last key of the cycle (for tests).
void tmq_port_ResetMultiTap();
