#include "guide/traffic/traffic_map.h"

#include <cstring>

#include "guide/traffic/traffic_module.h"

namespace {

TmqTrafficStylesFn g_sink = nullptr;

int hand_over(const uint16_t (*entries)[2]) { return g_sink != nullptr ? g_sink(kTrafficStyleCount, entries) : 0; }

}  // namespace

void tmq_hc_gd_SetTrafficStylesSink(TmqTrafficStylesFn fn) { g_sink = fn; }

int32_t tmq_hc_gd_StyleStepOf(int32_t scale) {
  if (scale <= 1500) return 100;
  if (scale <= 3000) return 200;
  if (scale < 7501) return 500;
  if (scale < 10001) return 1000;
  return 0;
}

int tmq_hc_gd_ScaleStep(int32_t scale) {
  TmqTrafficState* s = tmq_hc_gd_GetState();
  if (s == nullptr) return kTrafficNoModuleState;
  if (!(s->flags & kTfStateWordSet)) return kTrafficNoHmiState;
  const int32_t step = tmq_hc_gd_StyleStepOf(scale);
  if (step == s->scaleStep) return kTrafficStepUnchanged;
  s->scaleStep = step;
  uint16_t styles[kTrafficStyleCount][2];
  std::memcpy(styles, s->levelStyles, sizeof styles);
  for (auto& entry : styles) entry[1] = static_cast<uint16_t>(entry[1] + step);
  if (hand_over(styles) == 0) return 0;
  hand_over(s->levelStyles);
  return kTrafficStylesRefused;
}
