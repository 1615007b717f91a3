// Merging guidance objects that lie close together in walking mode.
#include "voice/walk_objects.h"

#include "guide/link_info.h"
#include "voice/prompt_rules.h"

using namespace prompt_rules;

namespace {

// Decides whether two walking-mode objects close together become one, and carries the decision
// out. The test weighs the gap and the kinds of both objects and changes neither; its -1, 0 or 1
// is the result the apply step takes to rewrite the slot.
bool short_walk_object(const TmqGuideCommon& c) {
  const int s = guide_object::sub_kind(c);
  return c.type == 8 && (s == 0 || s == 2 || s == 7);
}

}  // namespace

int tmq_voice_WalkMergeTest(TmqVoiceGuide* vg, const TmqGuideObject* x, const TmqGuideObject* p) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || x == nullptr) return 0;
  const TmqRouteRingEntry* e = ring_entry_of(w, *x);
  const int g = gap_before(e != nullptr ? tmq_gd_RingEntryLevel(e) : 1, true);
  if (p != nullptr && g >= x->common.gap) {
    // A previous object with exactly one sub-entry is judged by that entry instead of by its own
    // type.
    const bool onlySub = with_sub_entries(*p) && p->subCount == 1;
    if (short_walk_object(onlySub ? p->subs[0].common : p->common)) return -1;
  }
  if (destination(*x) && x->common.gap < 30) return -1;
  if (waypoint(*x) && x->common.gap < 25) return -1;
  if (!with_sub_entries(*x) && x->common.gap <= 10) return 1;
  return 0;
}

int tmq_voice_ApplyWalkMerge(TmqVoiceGuide* vg, TmqGuideObject* x, int slot, int result) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || x == nullptr || slot < 0 || slot >= kGuideAheadSlots) return -1;
  TmqGuideObject& p = object(w, slot);
  if (result < 0) {
    tmq_voice_RemoveEvents(vg, slot);
    // The sum must precede the copy, which overwrites the slot's gap: 40 before and 8 now leave
    // 48.
    x->common.gap += p.common.gap;
    p = *x;
  } else if (result > 0) {
    p.toRing = x->toRing;
    p.innerLength = static_cast<uint16_t>(p.innerLength + x->common.gap);
    // Times count from a common start, so timeAhead 50 and 62 add 12.
    p.innerTime = static_cast<uint16_t>(p.innerTime + x->common.timeAhead - p.common.timeAhead);
  }
  return 0;
}
