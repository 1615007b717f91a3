// The renderer's route display through the core's hooks.
#include "rp/module/route_display.h"

#include "core/module_hooks.h"
#include "rp/module/module_state.h"

namespace {

// Runs the hook under the guidance lock; -1 when the renderer does not carry it.
template <typename Hook, typename... A>
int32_t under_guidance_lock(Hook hook, A... args) {
  if (hook == nullptr) return kRouteDisplayAbsent;
  tmq_hc_rp_GuidanceLock();
  const int32_t r = hook(args...);
  tmq_hc_rp_GuidanceUnlock();
  return r;
}

}  // namespace

int32_t tmq_hc_rp_GetRouteStyleCount() { return under_guidance_lock(tmq_hc_Hooks()->routeStyleCount); }

int32_t tmq_hc_rp_GetRouteStyle(int32_t index, int32_t* start, void* record) {
  return under_guidance_lock(tmq_hc_Hooks()->routeStyleRecord, index, start, record);
}

int32_t tmq_hc_rp_CollectRouteAhead(int32_t mode, int32_t word2, int32_t word3) {
  return under_guidance_lock(tmq_hc_Hooks()->routeCollectAhead, mode, word2, word3);
}

int32_t tmq_hc_rp_WalkRouteAhead(const TmqRouteWalkHook* hook, int32_t word1, int32_t word2, int32_t word3) {
  if (hook == nullptr || hook->function == nullptr) return kRpmBadArgument;
  return under_guidance_lock(tmq_hc_Hooks()->routeWalkAhead, hook->function, hook->context, word1, word2, word3);
}
