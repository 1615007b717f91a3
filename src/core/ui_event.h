// The input event of the unit's window: the host window procedure fills it
// and hands it to the page manager, whose pages and widgets read it. One
// 16-byte record for both sides, with the key index and the point in the same
// place.
#pragma once

#include <cstdint>

struct TmqUiEvent {
  uint16_t kind;     // 1 key, 2 pointer (touch), 5 focus
  uint16_t state;    // key: 1 down, 2 up; pointer: 1 press, 2 release, 3 move; focus: 1 gained, 2 lost
  uint16_t trigger;  // 0 from the host; the state a two-state control acts on (0 means 2, release)
  uint16_t unused;
  union {
    int32_t key;  // index in the host key table, -1 when absent
    struct {
      int16_t x;  // screen pixels
      int16_t y;
    };
  };
  uint32_t extra;
};
static_assert(sizeof(TmqUiEvent) == 16, "TmqUiEvent is 16 bytes");
