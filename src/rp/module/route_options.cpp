// Reading route following's options through the core's hooks.
#include "rp/module/route_options.h"

#include "core/module_hooks.h"

TmqRouteOptions tmq_hc_rp_DefaultRouteOptions() {
  TmqRouteOptions o;
  o.optFlags = 0x797FFFFFu;
  o.optValue1 = 120;
  o.optValue2 = 90;
  o.optValue3 = 60;
  o.reminderRadius = 100;
  o.optPrompt = 0x1464B480u;
  // All ones, then the walking start distance 20 in the low byte, bits 8 and
  // 10 off and bit 9 on.
  o.optWalk = (0xFFFFFF00u | 20u) & ~((1u << 8) | (1u << 10));
  return o;
}

TmqRouteOptions tmq_hc_rp_GetOptionsRecord() {
  uint32_t words[5];
  int (*read)(uint32_t*) = tmq_hc_Hooks()->routeOptionWords;
  if (read == nullptr || read(words) != 0) return tmq_hc_rp_DefaultRouteOptions();
  TmqRouteOptions o;
  o.optFlags = words[0];
  o.optValue1 = static_cast<int16_t>(words[1] & 0xFFFF);
  o.optValue2 = static_cast<int16_t>(words[1] >> 16);
  o.optValue3 = static_cast<int16_t>(words[2] & 0xFFFF);
  o.reminderRadius = static_cast<int16_t>(words[2] >> 16);
  o.optPrompt = words[3];
  o.optWalk = words[4];
  return o;
}

uint32_t tmq_hc_rp_GetListFlags() {
  uint32_t (*read)() = tmq_hc_Hooks()->routeListFlags;
  return read != nullptr ? read() : (kListFlagPlanSwitch1 | kListFlagPlanSwitch2);
}
