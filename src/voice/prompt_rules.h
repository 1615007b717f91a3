// Small rules the prompt event list, the scheduler and the selection share:
// the object of an event, its lead, the gaps and margins by road level and
// the guidance parameters they read.
#pragma once

#include "guide/guide_objects.h"
#include "guide/route_ring.h"
#include "voice/prompt_events.h"

namespace prompt_rules {

inline TmqGuideWork* work(TmqVoiceGuide* vg) {
  return vg != nullptr && vg->guide != nullptr ? vg->guide->work : nullptr;
}
inline TmqGuideObject& object(TmqGuideWork* w, int slot) { return w->objects.slots[slot & 7]; }
inline int32_t distance(TmqGuideWork* w, int slot) { return object(w, slot).common.distanceAhead; }
// Distance still to drive until the event's window opens.
inline int32_t lead(TmqGuideWork* w, const TmqPromptEvent& e) { return distance(w, prompt_event::slot(e)) - e.start; }
inline bool valid_slot(const TmqPromptEvent& e) { return prompt_event::slot(e) <= 7; }

inline int type(const TmqGuideObject& o) { return o.common.type; }
inline int sub(const TmqGuideObject& o) { return guide_object::sub_kind(o.common); }
inline bool is(const TmqGuideObject& o, int t, int s) { return type(o) == t && sub(o) == s; }
inline bool destination(const TmqGuideObject& o) { return is(o, 7, 0) && o.common.valid == 1; }
inline bool waypoint(const TmqGuideObject& o) { return type(o) == 7 && sub(o) != 0; }
inline bool approach_object(const TmqGuideObject& o) { return is(o, 8, 3); }
inline bool far_point_object(const TmqGuideObject& o) { return is(o, 8, 4); }
inline bool with_sub_entries(const TmqGuideObject& o) { return is(o, 8, 1); }
// The fields of the sub-entry word: count, kind, exit form, exit distance.
inline int sub_count(const TmqGuideObject& o) { return static_cast<int>(o.viewKindWord & 0xFF); }
inline int sub_entry_kind(const TmqGuideObject& o) { return static_cast<int>((o.viewKindWord >> 8) & 0xF); }
inline int exit_form(const TmqGuideObject& o) { return static_cast<int>((o.viewKindWord >> 12) & 0xF); }
inline int32_t exit_distance(const TmqGuideObject& o) { return static_cast<int32_t>(o.viewKindWord >> 16); }
inline bool kind2_sub_entries(const TmqGuideObject& o) { return with_sub_entries(o) && sub_entry_kind(o) == 2; }
inline int32_t carried(const TmqGuideObject& o) { return o.innerLength; }
// An object whose first prompt may be joined to the prompt before it.
inline bool may_chain(const TmqGuideObject& o) {
  if (is(o, 5, 4)) return false;
  return !(type(o) == 8 && (sub(o) == 0 || sub(o) == 2 || sub(o) == 3));
}

inline int gap_before(int level, bool walking) {
  if (walking) return level == 1 ? 3 : level >= 3 ? 7 : 4;
  return level == 1 ? 60 : level >= 3 ? 150 : 80;
}
inline int chain_distance(int level, bool walking) {
  if (walking) return level == 4 ? 15 : level == 3 ? 12 : 10;
  return level == 4 ? 300 : level == 3 ? 250 : 200;
}
inline int margin(int level) { return level == 1 ? 13 : level == 3 ? 27 : level == 4 ? 40 : 20; }
inline int walk_lead_distance(int32_t gap, int level) {
  if (level < 1 || level > 4) return 2;
  if (gap < 100) return 0;
  if (gap >= 300) return level <= 2 ? 3 : 4;
  return 2;
}

// Guidance parameters as the prompt rules read them.
inline bool param_on(TmqGuideWork* w, int bit) { return ((w->params.flags >> bit) & 1) != 0; }
inline bool switch_off(TmqGuideWork* w, int subKind) { return param_on(w, 18 + subKind); }  // 200-204
inline bool side_roads_on(TmqGuideWork* w) { return param_on(w, 17); }                      // 109
inline int param0(TmqGuideWork* w) { return static_cast<int>(w->params.flags & 0x7F); }
inline int far_point_km(TmqGuideWork* w) { return w->params.param1; }
inline int waypoint_window(TmqGuideWork* w) { return w->params.param2; }
inline bool param400(TmqGuideWork* w) { return param_on(w, 24); }
inline bool param422(TmqGuideWork* w) { return ((w->params.second >> 8) & 1) != 0; }
inline bool param428(TmqGuideWork* w) { return ((w->params.second >> 14) & 1) != 0; }

// The ring entry an object is reached on; null when it is not in the ring.
inline TmqRouteRingEntry* ring_entry_of(TmqGuideWork* w, const TmqGuideObject& o) {
  return tmq_gd_RingAt(&w->ring, o.fromRing);
}
inline bool walking(TmqGuideWork* w) { return w->runMode == 1; }

}  // namespace prompt_rules
