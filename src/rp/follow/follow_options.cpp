// Route options and the guidance parameters they set.
#include "rp/follow/follow_options.h"

#include <cstring>

#include "core/context.h"
#include "guide/guide_module.h"
#include "guide/guide_params.h"
#include "guide/guide_update.h"
#include "rp/follow/follow_state.h"
#include "tile/module.h"

namespace {

// Turns the route options record into numbered guidance parameters and keeps a few switches that
// pages set directly. Storing a record that differs first drops what was remembered under the old
// one, then the parameters are written again from the stored copy. Each parameter goes through one
// helper that answers -1 without a guidance engine; the options setter ignores that answer, so the
// record is kept either way.
int set(int32_t id, intptr_t value) {
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  return e != nullptr ? tmq_gd_SetParam(e, id, value) : -1;
}
intptr_t bit(uint32_t word, int n) { return (word >> n) & 1; }
// For options whose set bit switches something off: bit 0 set makes parameter 203 zero, bit 0
// clear makes it 1.
intptr_t inverted(uint32_t word, int n) { return bit(word, n) ^ 1; }

}  // namespace

void tmq_hc_rp_DefaultOptions(TmqRouteOptions* o) { *o = tmq_hc_rp_DefaultRouteOptions(); }

int32_t tmq_hc_rp_GetOptions(TmqRouteOptions* dst) {
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return kFollowNoHmiState;
  if (dst == nullptr) return kFollowBadArgument;
  *dst = s->options;
  return kFollowOk;
}

int32_t tmq_hc_rp_SetOptions(const TmqRouteOptions* options) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return kFollowNoHmiState;
  if (options == nullptr) return kFollowBadArgument;
  // tmq_hc_rp_InitModule passes the module's own record, which has nothing to compare or copy and
  // needs only its parameters written.
  const bool own = options == &s->options;
  if (!own) {
    if (std::memcmp(options, &s->options, sizeof *options) != 0) {
      s->lastX = s->lastY = 0;
      if (TmqHcMapState* map = tmq_hc_map_GetState()) tmq_hc_map_ReleaseSnapshot(map, 0);
      s->pictureKey[0] = s->pictureKey[1] = s->pictureKey[2] = -1;
    }
    s->options = *options;
  }
  const TmqRouteOptions& o = s->options;
  const uint32_t f = o.optFlags;
  set(400, 1);
  set(0, 100);
  set(2, 75);
  set(203, inverted(f, 0));
  set(204, inverted(f, 1));
  set(202, inverted(f, 2));
  set(201, inverted(f, 3));
  set(104, 0);
  set(105, bit(f, 8));
  set(1, (f >> 23) & 0xF);
  set(3, bit(f, 14));
  set(100, bit(f, 15));
  set(101, bit(f, 16));
  set(103, bit(f, 17));
  set(106, bit(f, 18));
  set(107, bit(f, 27));
  set(200, inverted(f, 19));
  set(109, bit(f, 20));
  set(420, o.optPrompt & 0x7);
  set(422, bit(f, 31));
  set(426, bit(o.optWalk, 8));
  set(428, bit(o.optWalk, 9));
  // Comes after the last parameter so that the objects are rebuilt from the full new set.
  if (!own)
    if (TmqGuideEngine* e = tmq_gd_ModuleEngine()) tmq_gd_ApplyOptions(e);
  // Keeps a later tmq_hc_rp_InitModule from putting the start-up record over these options.
  s->moduleFlags |= follow_flag::kOptionsSet;
  return kFollowOk;
}

int32_t tmq_hc_rp_SetViewSwitches(const uint32_t* bits) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return kFollowNoHmiState;
  if (bits == nullptr) return kFollowBadArgument;
  s->moduleFlags = (s->moduleFlags & ~follow_flag::kViewSwitches) | (*bits & follow_flag::kViewSwitches);
  return kFollowOk;
}

// The caller's word is read as well as written, since its bits outside the switches are kept, so
// it must be initialised.
int32_t tmq_hc_rp_GetViewSwitches(uint32_t* bits) {
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return kFollowNoHmiState;
  if (bits == nullptr) return kFollowBadArgument;
  *bits = (*bits & ~follow_flag::kViewSwitches) | (s->moduleFlags & follow_flag::kViewSwitches);
  return kFollowOk;
}

int32_t tmq_hc_rp_SetRingReferences(int32_t on) {
  if (TmqHcFollowState* s = tmq_hc_rp_GetRouteState()) {
    // Only bit 0 counts: 3 switches the references on, 2 switches them off.
    if (on & 1)
      s->moduleFlags |= follow_flag::kRingReferences;
    else
      s->moduleFlags &= ~follow_flag::kRingReferences;
  }
  return kFollowOk;
}

int32_t tmq_hc_rp_SetGuideOption(int32_t which, intptr_t value) {
  // The -1 entries hold the places of 4 and 5, which are flags in the record and return before the
  // table is read.
  static constexpr int32_t kParams[] = {423, 4, 424, 425, -1, -1, 427};
  if (which < 0 || which > 6) return -1;
  if (which == 4 || which == 5) {
    if (TmqHcFollowState* s = tmq_hc_rp_GetRouteState()) {
      const uint32_t b = which == 4 ? list_flag::kPlanSwitch1 : list_flag::kPlanSwitch2;
      s->listFlags = (value & 1) ? (s->listFlags | b) : (s->listFlags & ~b);
    }
    return kFollowOk;
  }
  TmqFollowRouteLock lock;
  return set(kParams[which], value);
}

int32_t tmq_hc_rp_Unsupported() { return -1; }
