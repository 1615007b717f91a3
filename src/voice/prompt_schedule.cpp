// Scheduling the prompt events of one guidance object (approach, slot-six,
// far-point, window, early, single, exit and side-road events) and, per fix,
// selecting the event that is due by distance and speed.
#include <algorithm>

#include "guide/link_info.h"
#include "voice/prompt_events.h"
#include "voice/prompt_rules.h"

using namespace prompt_event;
using namespace prompt_rules;

namespace {

// Flags such as suppressed, chained and spoken start clear, so callers set the ones they need
// before inserting the event.
TmqPromptEvent make_event(int slot, int level, int kind, int code, int subKind, int32_t start, int32_t end) {
  TmqPromptEvent e{0, start, end};
  set_slot(e, slot);
  set_level(e, level);
  set_kind(e, kind);
  set_code(e, code);
  set_sub_kind(e, subKind);
  return e;
}

// Holds what the scheduling steps for one object share. It owns nothing, and its const methods
// still change the event list behind vg. walkMode chooses both the insert function and the lead
// table.
struct Scheduler {
  TmqVoiceGuide* vg;
  TmqGuideWork* w;
  int slot;
  bool walkMode;

  TmqGuideObject& obj() const { return object(w, slot); }
  int insert(TmqPromptEvent e) const {
    return walkMode ? tmq_voice_InsertWalkEvent(vg, &e) : tmq_voice_InsertEvent(vg, &e);
  }
  int lead_distance(int32_t gap, int level) const {
    return walkMode ? walk_lead_distance(gap, level) : tmq_voice_GetLeadDistance(gap, level);
  }

  // The farthest window whose end still lies ahead of the vehicle, or -1.
  int farthest_ahead(const TmqPromptWindows& win) const {
    const int32_t d = obj().common.distanceAhead;
    // Higher indexes are farther out. A window whose end equals the current distance counts as
    // passed.
    for (int i = win.count - 1; i >= 0; --i)
      if (win.end[i] < d) return i;
    return -1;
  }

  void approach_events(const TmqPromptWindows& win) const {
    const int k = farthest_ahead(win);
    for (int i = win.count - 1; i >= 0; --i) {
      TmqPromptEvent e =
          make_event(slot, win.level, TMQ_EVENT_APPROACH, win.code[i], win.subKind[i], win.start[i], win.end[i]);
      // Passed windows stay in the list as suppressed events instead of being left out. select()
      // ignores that mark in mode 1, the mode that picks approach events.
      if (i > k || win.subKind[i] == 0) set_suppressed(e, true);
      insert(e);
    }
  }

  void fixed_events(const TmqPromptWindows& win, int kind) const {
    // Unlike approach events, passed windows are not inserted at all; with -1 the loop does
    // nothing.
    for (int i = farthest_ahead(win); i >= 0; --i)
      insert(make_event(slot, win.level, kind, win.code[i], win.subKind[i], win.start[i], win.end[i]));
  }

  // Works out the free distance f since the object before, adds one early or fallback event where
  // allowed, then the windows from the farthest that fits inward. At most one event per window
  // plus one is inserted.
  void window_events(const TmqPromptWindows& win) const {
    const TmqGuideObject& o = obj();
    const int level = win.level;
    const int32_t d = o.common.distanceAhead;
    // The free distance from the object before.
    int32_t f = d;
    for (int i = vg->eventCount - 1; i >= 0; --i) {
      const int s = prompt_event::slot(vg->events[i]);
      if (s >= slot) continue;
      const TmqGuideObject& p = object(w, s);
      if (approach_object(p) || is(p, 8, 2) || is(p, 8, 4)) continue;
      const int32_t pd = p.common.distanceAhead;
      // Free distance runs from the end of the earlier object's carried length: 900 m ahead, with
      // that object at 500 m carrying 100 m, leaves 300 m.
      f = d - (pd + carried(p));
      // Here the earlier stretch reaches past this object, which would make f negative, so its
      // start is used: 550 against 500 plus 100 gives 50 instead of -50.
      if (is(p, 4, 0) && p.common.valid != 0 && d < pd + carried(p)) f = d - pd;
      break;
    }
    const int c = lead_distance(o.common.gap, level);
    bool marked_before = false;
    for (int s = 0; s < slot; ++s) marked_before = marked_before || object(w, s).common.maneuver != 0;
    const bool restart = vg->startState == TMQ_PROMPT_START_RESTART;
    // Distance taken up by the prompt before. After a restart with no earlier maneuver nothing is
    // taken; a lead of 0 is replaced by 25 m driving or 2 m walking.
    const int32_t used = restart && !marked_before ? 0 : (c == 0 ? (walkMode ? 2 : 25) : c);
    const int32_t a = f - used;
    const bool stop = type(o) == 7;  // waypoint or destination
    int first = -1;
    for (int i = win.count - 1; i >= 0 && first < 0; --i) {
      if (win.subKind[i] != 0) {
        if ((type(o) == 6 && a > 5000 && a - win.start[i] > 200) || tmq_voice_BandsApart(vg, a, win.start[i]))
          first = i;
      } else {
        // A window of sub kind 0 fits if the free distance exceeds the end of the next farther
        // window, or the used distance for the farthest one. A type 7 object only needs f above 0.
        const int32_t farther = stop ? 0 : (i + 1 < win.count ? win.end[i + 1] : used);
        if (farther < f) first = i;
      }
    }
    const bool chainable = may_chain(o) && !restart && f < chain_distance(level, walkMode);
    bool made = false;
    const bool farPoint = far_point_object(object(w, kGuideFarPointSlot));
    if (!is(o, 5, 4) && !farPoint) {
      int32_t t;
      if (stop)
        t = gap_before(level, walkMode) + win.start[0];
      else
        t = restart ? c : c + used;
      if (with_sub_entries(o)) t = std::max<int32_t>(t, param0(w));
      if (f > t && (!kind2_sub_entries(o) || f < win.start[0])) {
        TmqPromptEvent e = make_event(slot, level, TMQ_EVENT_EARLY, a / 100, 6, a, c);
        set_chained(e, chainable);
        insert(e);
        made = true;
      } else if (first < 0) {
        // No window fits, so the nearest one's code is used for a fallback event. Outside repeats,
        // select() passes over the SINGLE form unless the object is the destination.
        TmqPromptEvent e = restart ? make_event(slot, level, TMQ_EVENT_PLAIN, win.code[0], win.subKind[0], f, 0)
                                   : make_event(slot, level, TMQ_EVENT_SINGLE, win.code[0], win.subKind[0], c, 0);
        if (!restart) set_chained(e, may_chain(o));
        insert(e);
        made = true;
      }
    }
    // When driving, an early event on an object with kind 2 sub-entries replaces its window
    // events.
    if (first < 0 || (!walkMode && kind2_sub_entries(o) && made)) return;
    for (int i = first; i >= 0; --i) {
      TmqPromptEvent e =
          make_event(slot, level, TMQ_EVENT_WINDOW, win.code[i], win.subKind[i], win.start[i], win.end[i]);
      // Only the object's first event may join the previous prompt; if an early or fallback event
      // was made, that one already carries the mark.
      if (i == first) set_chained(e, chainable && !made);
      if (win.subKind[i] == 0 && stop) {
        set_kind(e, TMQ_EVENT_PLAIN);
        // Shifts the final prompt closer when room is short: with used 35, start 50 and f 80, 80
        // is below 85 and the start becomes 15.
        if (destination(o) && f < used + e.start) e.start -= used;
      }
      insert(e);
    }
  }

  void exit_event(const TmqPromptWindows& win) const {
    const TmqGuideObject& o = obj();
    int w1 = -1, w0 = -1;
    // If several windows share a sub kind, the highest index wins. Sub kind 1 is preferred over 0
    // further down.
    for (int i = 0; i < win.count; ++i) {
      if (win.subKind[i] == 1) w1 = i;
      if (win.subKind[i] == 0) w0 = i;
    }
    if ((w1 < 0 && w0 < 0) || sub_count(o) < 2 || (exit_form(o) != 0 && exit_form(o) != 1)) return;
    int32_t f = lead_distance(o.common.gap, win.level);
    if (f <= 0) f = 25;
    const int32_t beyond = carried(o) - exit_distance(o);
    // Negative values lie past the point where distanceAhead is 0. With carried 400, exit distance
    // 100 and f 35, form 1 gives start -300 and end -335; form 0 gives -35 and -70.
    const int32_t start = exit_form(o) == 1 && f < beyond ? exit_distance(o) - carried(o) : -f;
    const int from = w1 >= 0 ? w1 : w0;
    insert(make_event(slot, win.level, TMQ_EVENT_EXIT, win.code[from], win.subKind[from], start, start - f));
  }

  // Walks the ring backwards from the turn and adds an event for each marked entry in range. It
  // reads the chained flags of this object's own events, so window_events has to run first.
  int side_road_events(int level) const {
    if (vg->catalogueMode != 0 || !side_roads_on(w)) return 0;
    const TmqGuideObject& self = obj();
    if (with_sub_entries(self) || is(self, 5, 4)) return 0;
    int ref = slot;
    bool chainedHere = false;
    for (int i = 0; i < vg->eventCount; ++i) {
      const TmqPromptEvent& e = vg->events[i];
      if (prompt_event::slot(e) == slot && chained(e) && kind(e) != TMQ_EVENT_SIDE_ROAD) chainedHere = true;
    }
    if (slot > 0 && chainedHere) {
      // A prompt joined to the one before is spoken there, so the warnings are measured from the
      // previous object, with the level of its ring entry.
      ref = slot - 1;
      const TmqGuideObject& r = object(w, ref);
      if (with_sub_entries(r) || is(r, 5, 4)) return 0;
      const TmqRouteRingEntry* re = ring_entry_of(w, r);
      level = re != nullptr ? tmq_gd_RingEntryLevel(re) : level;
      // The object before loses its own side-road warnings to this one.
      for (int i = vg->eventCount - 1; i >= 0; --i) {
        TmqPromptEvent& e = vg->events[i];
        if (prompt_event::slot(e) != ref) continue;
        set_aligned(e, false);
        if (kind(e) == TMQ_EVENT_SIDE_ROAD) {
          std::copy(vg->events + i + 1, vg->events + vg->eventCount, vg->events + i);
          --vg->eventCount;
        }
      }
      if (slot != 1) return -1;
    } else if (slot > 0 && destination(self)) {
      return 0;
    }
    if (level < 1 || level > 2) return -1;
    const TmqGuideObject& r = object(w, ref);
    const int turn = r.common.direction;
    if (turn < 1 || turn > 6) return -1;
    // Directions 1 to 3 test bit 30 of the entry's word, 4 to 6 test bit 31.
    const uint32_t sideBit = turn <= 3 ? 1u << 30 : 1u << 31;
    TmqRouteRing& ring = w->ring;
    TmqRouteRingEntry* at = ring_entry_of(w, r);
    if (at == nullptr) return 0;
    // Stop where the route part of the object before the reference ends.
    const TmqRouteRingEntry* stopAt = ref > 0 ? tmq_gd_RingAt(&ring, object(w, ref - 1).toRing) : nullptr;
    // m is the length driven between the entry being tested and the turn. At level 1, m = 120
    // gives a window from 153 down to 120; only values strictly between 50 and 300 qualify.
    int32_t m = ring_entry::length(*at);
    for (TmqRouteRingEntry* e = tmq_gd_RingPrev(&ring, at); e != nullptr; e = tmq_gd_RingPrev(&ring, e)) {
      if (m > 350 || e == stopAt) break;
      if (m > 50 && m < 300 && (e->w[3] & sideBit) != 0) {
        TmqPromptEvent ev = make_event(slot, level, TMQ_EVENT_SIDE_ROAD, 0, 7, m + margin(level) + 20, m);
        set_aligned(ev, true);
        insert(ev);
      }
      m += ring_entry::length(*e);
    }
    return 0;
  }
};

// Returns 0 when scheduled or when the object has no maneuver, -1 when refused, or the window
// lookup's own status.
int schedule(TmqVoiceGuide* vg, int slot, int level, bool walkMode) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || slot < 0 || slot > 7) return -1;
  const TmqGuideObject& o = object(w, slot);
  if (o.common.maneuver == 0) return 0;
  // An object is scheduled once: while any of its events is listed, a second call is refused, so
  // they must be removed before rescheduling.
  for (int i = 0; i < vg->eventCount; ++i)
    if (prompt_event::slot(vg->events[i]) == slot) return -1;
  if (ring_entry_of(w, o) == nullptr) {
    const TmqMatchedPos* mp = vg->guide->matched;
    if (mp == nullptr || mp->output.linkId < 0) return -1;
  }
  Scheduler s{vg, w, slot, walkMode};
  TmqPromptWindows win;
  if (walkMode) {
    // Works on a copy of the shared walking windows, so the values filled in below do not reach
    // vg.
    win = vg->walkWindows;
    win.level = static_cast<int16_t>(level);
    win.objectType = static_cast<uint8_t>(type(o));
    win.head = o.common.head;
  } else {
    const int r = tmq_voice_GetPromptWindows(vg, level, &o, &win);
    if (r != 0) return r;
  }
  // The comparison leaves a place for one event per window plus the early or fallback event.
  if (win.count + vg->eventCount >= kTmqPromptEventsMax) return -1;
  if (!walkMode && approach_object(o)) {
    s.approach_events(win);
  } else if (!walkMode && is(o, 8, 2)) {
    s.fixed_events(win, TMQ_EVENT_SLOT_SIX);
  } else if (is(o, 8, 4)) {
    s.fixed_events(win, TMQ_EVENT_FAR_POINT);
  } else if (with_sub_entries(o)) {
    if (!walkMode && o.subCount > 0) {
      const TmqGuideEntry& first = o.subs[0];
      const int t = first.common.type, k = guide_object::sub_kind(first.common);
      if ((t == 8 && k == 5) || t == 6 || (t == 10 && k == 4)) {
        // The windows are looked up as if the object were its first sub-entry. The change is made
        // on a copy, because the stored object still supplies the distances.
        TmqGuideObject view = o;
        view.common = first.common;
        const int r = tmq_voice_GetPromptWindows(vg, level, &view, &win);
        if (r != 0) return r;
      }
    }
    s.window_events(win);
    s.exit_event(win);
  } else {
    s.window_events(win);
    s.side_road_events(level);
  }
  return 0;
}

// The matched speed is in thousandths of a km/h. vg->guide must not be null; select() has made
// sure of that through work().
int32_t speed_kmh(TmqVoiceGuide* vg) {
  const TmqMatchedPos* mp = vg->guide->matched;
  return mp != nullptr ? mp->output.speed / 1000 : 0;
}

// Metres driven in one second, adjusted: 0 km/h gives 5, 36 gives 10, 100 gives 27 less 10, so 17,
// and the result is capped at 35.
int speed_lead(int32_t v) {
  int l = v * 1000 / 3600;
  if (l <= 0) l = 5;
  if (l > 10) l -= 10;
  return std::min(l, 35);
}
int class_lead(int roadClass) { return roadClass <= 2 ? 12 : roadClass == 3 ? 8 : 5; }

// Returns 0 for nothing due, 1 for first alone, 2 when a joined prompt follows. Mode 1 picks
// approach events and mode 2 slot-six events. Outside repeats the chosen event is marked spoken in
// the list, so the next fix does not pick it again.
int select(TmqVoiceGuide* vg, int slot, int repeat, int mode, TmqPromptEvent* first, TmqPromptEvent* second) {
  if (first != nullptr) *first = TmqPromptEvent{};
  if (second != nullptr) *second = TmqPromptEvent{};
  TmqGuideWork* w = work(vg);
  if (w == nullptr || first == nullptr) return 0;
  const int32_t v = speed_kmh(vg);
  const int sl = speed_lead(v);
  const bool routed = tmq_gd_HasRoute(vg->guide);
  for (int i = 0; i < vg->eventCount; ++i) {
    TmqPromptEvent& e = vg->events[i];
    if (!valid_slot(e)) continue;
    const TmqGuideObject& o = object(w, prompt_event::slot(e));
    const int k = kind(e);
    if (repeat) {
      if (k == TMQ_EVENT_APPROACH || k == TMQ_EVENT_SLOT_SIX) continue;
      if (destination(o) && (suppressed(e) || spoken(e))) continue;
    } else {
      if (k == TMQ_EVENT_SINGLE && !destination(o)) continue;
      if (spoken(e)) continue;
      if (mode != 1 && suppressed(e)) continue;
    }
    if (prompt_event::slot(e) != slot) continue;
    int cl;
    // The road class comes from the object's ring entry on a route. Without one only mode 1 goes
    // on, using the class of the matched link.
    if (routed) {
      const TmqRouteRingEntry* r = ring_entry_of(w, o);
      if (r == nullptr) continue;
      cl = class_lead(ring_entry::road_class(*r));
    } else if (mode == 1) {
      const TmqMatchedPos* mp = vg->guide->matched;
      if (mp == nullptr || mp->output.linkId < 0) continue;
      cl = class_lead(mp->output.roadClass);
    } else {
      continue;
    }
    const int32_t r = o.common.distanceAhead;
    const bool now = sub_kind(e) == 0;
    bool due;
    if (approach_object(o) && now)
      due = e.end <= r && r <= e.start;
    else if (mode == 1)
      due = r <= e.start + sl + cl && (!now || r >= e.end);
    else
      due = repeat || (r <= e.start + (now ? sl + cl : 0) && r >= e.end);
    if (!due) continue;
    if (mode == 1 || mode == 2) {
      if (k != (mode == 1 ? TMQ_EVENT_APPROACH : TMQ_EVENT_SLOT_SIX)) continue;
      set_spoken(e, true);
      *first = e;
      return 1;
    }
    if (k == TMQ_EVENT_APPROACH) continue;
    if (k == TMQ_EVENT_EXIT) {
      const int32_t c = carried(o);
      // Short stretches get the exit prompt only at low speed: 90 m passes at 30 km/h but not at
      // 40. A skipped event stays unspoken and can still be chosen on a later fix.
      if (!(c >= 120 || (c >= 100 && v <= 50) || (c >= 80 && c < 100 && v <= 35))) continue;
    }
    if (!repeat) set_spoken(e, true);
    *first = e;
    for (int j = i + 1; j < vg->eventCount; ++j) {
      const TmqPromptEvent& n = vg->events[j];
      if (!valid_slot(n) || kind(n) == TMQ_EVENT_SIDE_ROAD || prompt_event::slot(n) == slot) continue;
      if (approach_object(object(w, prompt_event::slot(n)))) continue;
      // The first eligible event of another object decides: if it is not chained, the search ends
      // instead of looking further.
      if (!chained(n)) return 1;
      if (second != nullptr) *second = n;
      return 2;
    }
    return 1;
  }
  return 0;
}

}  // namespace

// Level 1 gives 0 for a gap of 99, 25 for 100 and 35 for 300. The 0 marks a gap too short for a
// lead, and callers here put their own minimum in its place.
int tmq_voice_GetLeadDistance(int32_t gap, int level) {
  if (level < 1 || level > 4) return 25;
  if (gap < 100) return 0;
  if (gap >= 300) return level <= 2 ? 35 : 45;
  return 25;
}

int tmq_voice_ScheduleObjectPrompts(TmqVoiceGuide* vg, int slot, int level) { return schedule(vg, slot, level, false); }
int tmq_voice_WalkScheduleObjectPrompts(TmqVoiceGuide* vg, int slot, int level) {
  return schedule(vg, slot, level, true);
}

int tmq_voice_SelectEvent(TmqVoiceGuide* vg, int slot, int repeat, int mode, TmqPromptEvent* first,
                          TmqPromptEvent* second) {
  return select(vg, slot, repeat, mode, first, second);
}
// Walking selects by the same rules.
int tmq_voice_WalkSelectEvent(TmqVoiceGuide* vg, int slot, int repeat, int mode, TmqPromptEvent* first,
                              TmqPromptEvent* second) {
  return select(vg, slot, repeat, mode, first, second);
}

int tmq_voice_GetFollowOnObject(TmqVoiceGuide* vg, int slot) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr) return -1;
  for (int i = 0; i < vg->eventCount; ++i) {
    const TmqPromptEvent& e = vg->events[i];
    if (prompt_event::slot(e) != slot || !valid_slot(e)) continue;
    const TmqGuideObject& o = object(w, slot);
    // The object counts as announced if its event was spoken or if it lies exactly at the last
    // prompt's position.
    if (!spoken(e) && !(o.common.x == vg->lastPromptX && o.common.y == vg->lastPromptY)) continue;
    for (int j = i + 1; j < vg->eventCount; ++j) {
      const TmqPromptEvent& n = vg->events[j];
      // Unchained events are passed over here, whereas select() stops at the first one.
      if (!valid_slot(n) || !chained(n) || kind(n) == TMQ_EVENT_SIDE_ROAD) continue;
      if (approach_object(object(w, prompt_event::slot(n)))) continue;
      return prompt_event::slot(n);
    }
  }
  return -1;
}
