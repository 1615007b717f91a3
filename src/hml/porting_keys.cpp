#include "hml/porting_keys.h"

#include <mutex>

#include "platform/clock.h"

namespace {

// The unit's key table; nothing in this system fills it, so it stays zero.
const uint16_t kKeyTable[kPortKeyTableSize] = {};

struct TapGroup {
  uint16_t codes[5];
  int count;
};
// The letter groups of digit keys 24..31, the digit's own code first.
const TapGroup kTapGroups[8] = {
    {{24, 32, 33, 34}, 4}, {{25, 35, 36, 37}, 4}, {{26, 38, 39, 40}, 4},     {{27, 41, 42, 43}, 4},
    {{28, 44, 45, 46}, 4}, {{29, 47, 48, 49, 50}, 5}, {{30, 51, 52, 53}, 4}, {{31, 54, 55, 56, 57}, 5},
};
constexpr uint32_t kTapWindowMs = 1100;

struct TapState {
  std::mutex lock;
  bool any = false;
  uint16_t key = 0;
  uint32_t time = 0;
  int next = 0;  // position in the group the next press of the same key gets
};
TapState& tap_state() {
  static TapState s;
  return s;
}

}  // namespace

int32_t tmq_port_KeyIndex(uint16_t code) {
  for (int i = 0; i < kPortKeyTableSize; ++i)
    if (kKeyTable[i] == code) return i;
  return -1;
}

int32_t tmq_port_IsDigitKey(uint16_t code) { return code >= 24 && code <= 31 ? 1 : 0; }

void tmq_port_MultiTapKey(TmqPortKeyEvent* event) {
  if (event == nullptr || !tmq_port_IsDigitKey(event->code)) return;
  const uint16_t key = event->code;
  const TapGroup& group = kTapGroups[key - 24];
  const uint32_t now = plat::tick_count();
  TapState& s = tap_state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.any && s.key == key && static_cast<uint32_t>(now - s.time) < kTapWindowMs) {
    event->code = group.codes[s.next];
    s.next = (s.next + 1) % group.count;
  } else {
    event->code = group.codes[0];
    s.next = 1;
  }
  s.any = true;
  s.key = key;
  s.time = now;
}

void tmq_port_ResetMultiTap() {
  TapState& s = tap_state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.any = false;
  s.next = 0;
}
