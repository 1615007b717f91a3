// The driving prompt of the due event: a distance phrase, the phrases of
// the object, and a chained second object joined by a linking phrase; the
// approach and slot-six prompts; the arrival at the destination.
#include <algorithm>

#include "voice/object_phrases.h"
#include "voice/prompt_rules.h"
#include "voice/voice.h"

using namespace prompt_event;
using namespace prompt_rules;

namespace {

// Builds the phrase codes of one prompt into the caller's array, for driving and walking alike.
// build_phrases picks the due event, puts a distance phrase in front of the object's own phrases,
// and may link a second object behind them. The two public functions at the end differ in the
// walking flag they pass. Building is not a plain query: it stores the last prompt position, and
// an arrival prompt can cancel the route.
constexpr int32_t kBeyondLastBand = 184;

// Appends to an array the caller owns. Once n reaches capacity further phrases are dropped
// silently, so n stays a valid count.
struct Prompt {
  TmqPhraseCode* codes;
  int capacity;
  int n = 0;
  uint16_t mode;
  void id(int32_t phrase, uint16_t m, uint8_t optional = 0) {
    if (n < capacity) codes[n++] = TmqPhraseCode{m, TMQ_ITEM_PHRASE_ID, optional, phrase};
  }
};

// The distance phrase of d: the spoken number for a toll point just beyond
// 5 km, else the phrase of its band. The band phrase, 0 for the number, -1
// when d names no phrase.
int32_t distance_phrase(TmqVoiceGuide* vg, const TmqGuideObject& o, int32_t d, Prompt& p) {
  // 5200 m becomes "5 kilometres" plus phrase 265. The returned 0 matches none of the band phrases
  // tested later, so the prompt goes on to the object.
  if (type(o) == 6 && d > 5000 && d < 5250) {
    p.n += tmq_voice_NumberPhrase(p.mode, d, 0, p.codes + p.n, p.capacity - p.n);
    p.id(265, 1);
    return 0;
  }
  const int32_t phrase = tmq_voice_DistanceBand(vg, d, nullptr);
  if (phrase >= 0) p.id(phrase, p.mode);
  return phrase;
}

// Decides whether phrase 156 may close the prompt; the kinds refused here include a junction whose
// first sub-entry is of type 8, kind 5.
bool plain_distance_object(const TmqGuideObject& o) {
  if (type(o) == 6 || type(o) == 3 || is(o, 10, 4) || is(o, 8, 5) || is(o, 8, 6)) return false;
  if (with_sub_entries(o) && o.subCount > 0) {
    const TmqGuideCommon& c = o.subs[0].common;
    if (c.type == 8 && guide_object::sub_kind(c) == 5) return false;
  }
  return true;
}

}  // namespace

// How near, in metres, a second object must be to be linked to the prompt of this event. A plain
// object gives 650 at level 3, 700 at level 4 and 400 below; without an event the 0 rules out
// linking.
int32_t tmq_voice_FollowOnRange(TmqVoiceGuide* vg, const TmqPromptEvent* event, int level) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || event == nullptr) return 0;
  const TmqGuideObject& o = object(w, slot(*event));
  const int at = level == 3 ? 0 : level == 4 ? 1 : 2;
  static const int32_t kFar[3] = {1350, 1400, 1300}, kMiddle[3] = {1350, 1400, 800}, kNear[3] = {650, 700, 400};
  if (type(o) == 6 || is(o, 10, 4)) return kFar[at];
  if (type(o) == 3 || is(o, 8, 5)) return kMiddle[at];
  return kNear[at];
}

namespace {

int object_phrases(TmqVoiceGuide* vg, bool walking, const TmqGuideObject* o, int now, int follow, TmqPhraseCode* codes,
                   int capacity) {
  return walking ? tmq_voice_WalkObjectPhrases(vg, o, now, follow, codes, capacity)
                 : tmq_voice_DriveObjectPhrases(vg, o, now, follow, codes, capacity);
}

// Returns the number of codes, 0 for nothing to say. The slot may already be set when 0 is
// returned, so callers have to go by the count.
int build_phrases(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int32_t runValue, int mode,
                  int level, int* slotOut, bool walking) {
  if (slotOut != nullptr) *slotOut = -1;
  TmqGuideWork* w = work(vg);
  if (w == nullptr || codes == nullptr || capacity <= 0) return 0;
  Prompt p{codes, capacity, 0, static_cast<uint16_t>(mode)};
  TmqPromptEvent e, f;
  const TmqMatchedPos* matched = vg->guide->matched;
  if (!repeat && !walking) {
    // The approach point's prompt is built by the host.
    if (auto hook = reinterpret_cast<TmqApproachPromptHook>(w->hostWords[1])) {
      if (tmq_voice_SelectEvent(vg, kGuidePointSlot, 0, 1, &e, &f) > 0) {
        const int form = sub_kind(e) != 0 && suppressed(e) ? 2 : sub_kind(e) == 0 ? 1 : 0;
        const int r = hook(&object(w, kGuidePointSlot), form, codes, capacity);
        if (r > 0) {
          if (slotOut != nullptr) *slotOut = kGuidePointSlot;
          // The hook reports its own count, which is capped so that callers never read past the
          // array.
          return std::min(r, capacity);
        }
      }
    }
    // Comes before the search for an active maneuver: a due name change is announced alone, and
    // the function returns here even if its distance has no phrase.
    if (tmq_voice_SelectEvent(vg, kGuideNameChangeSlot, 0, 2, &e, &f) > 0) {
      if (slotOut != nullptr) *slotOut = kGuideNameChangeSlot;
      const int32_t phrase = tmq_voice_DistanceBand(vg, e.start, nullptr);
      if (phrase < 0) return 0;
      p.id(phrase, p.mode);
      p.n += tmq_voice_DriveObjectPhrases(vg, &object(w, kGuideNameChangeSlot), 0, 0, codes + p.n, capacity - p.n);
      return p.n;
    }
  }
  // The first object ahead with a maneuver wins; the far point is tried when there is none.
  int active = -1;
  for (int s = 0; s < w->objects.count && s < kGuideAheadSlots && active < 0; ++s)
    if (object(w, s).common.maneuver != 0) active = s;
  if (active < 0 && far_point_object(object(w, kGuideFarPointSlot))) active = kGuideFarPointSlot;
  if (active < 0) return 0;
  const int chosen = walking ? tmq_voice_WalkSelectEvent(vg, active, repeat, 0, &e, &f)
                             : tmq_voice_SelectEvent(vg, active, repeat, 0, &e, &f);
  if (chosen == 0) return 0;
  if (slotOut != nullptr) *slotOut = slot(e);
  // A simulated drive of 108 km/h or more is not repeated (the matched speed
  // is in metres per hour).
  if (repeat && matched != nullptr && matched->navMode == 2 && runValue / 1000 >= 108) return 0;
  if (kind(e) == TMQ_EVENT_SIDE_ROAD) {
    p.id(99, p.mode);
    return p.n;
  }
  TmqGuideObject& o = object(w, slot(e));
  vg->lastPromptX = o.common.x;
  vg->lastPromptY = o.common.y;
  // The aligned flag is set when overlaps are resolved between this event and a side-road event,
  // so phrase 99 opens this prompt.
  if (aligned(e)) p.id(99, p.mode);
  int32_t said = -1;  // the distance phrase said, -1 none
  bool distance = false;
  if (sub_kind(e) != 0) {
    // A window event speaks its nominal start, not the current distance; early events and repeats
    // use the real one. A repeated far point takes 32767 to land in the last band.
    int32_t d = kind(e) == TMQ_EVENT_EARLY ? o.common.distanceAhead : e.start;
    if (repeat) d = kind(e) == TMQ_EVENT_FAR_POINT ? 32767 : o.common.distanceAhead;
    // 90 metres falls in the first band whatever the real distance is.
    if (is(o, 8, 6) || (type(o) == 0 && o.common.direction == 4 && sub(o) == 1)) d = 90;
    if (d >= 1) {
      said = walking ? tmq_voice_DistanceBand(vg, d, nullptr) : distance_phrase(vg, o, d, p);
      if (said < 0) return 0;
      distance = true;
      // Beyond the last band the object is not named: driving says the distance phrase alone,
      // walking nothing.
      if (said == kBeyondLastBand) {
        if (repeat) tmq_voice_SuppressAfterRepeat(vg);
        return walking ? 0 : p.n;
      }
      if (walking) p.id(said, p.mode);
    }
  } else {
    // A now prompt of a junction is too late at speed.
    const bool stop = type(o) == 7;
    if (!repeat && !stop && matched != nullptr && matched->output.speed > 50000) return 0;
    // A now prompt gives way when the second event's object has sub-entries and its own has none
    // and is no waypoint.
    if (chosen == 2 && !with_sub_entries(o) && !waypoint(o) && with_sub_entries(object(w, slot(f)))) return 0;
    if (repeat && o.common.distanceAhead >= 1) {
      said = walking ? tmq_voice_DistanceBand(vg, o.common.distanceAhead, nullptr)
                     : distance_phrase(vg, o, o.common.distanceAhead, p);
      if (said < 0) return 0;
      if (walking) p.id(said, p.mode);
      distance = true;
    }
  }
  if (mode == 1) {
    vg->nameIndex = 0;
    vg->viewFlag = 0;
  }
  // Without a distance phrase the object is worded as happening now.
  p.n += object_phrases(vg, walking, &o, distance ? 0 : 1, 0, codes + p.n, capacity - p.n);
  if (chosen == 2 && (!walking || sub_kind(e) != 0)) {
    const TmqGuideObject& next = object(w, slot(f));
    // A now prompt links the second object only if that event opens at or beyond the object's gap;
    // a distance prompt skips this test.
    if ((sub_kind(e) != 0 || f.start >= next.common.gap) &&
        next.common.distanceAhead < tmq_voice_FollowOnRange(vg, &e, level)) {
      if (mode == 1) {
        vg->nameIndex = 1;
        vg->viewFlag = with_sub_entries(o) ? 1 : 0;
      }
      // The first object's optional road names make room for the second.
      while (p.n > 0 && codes[p.n - 1].optional != 0) --p.n;
      p.id(152, p.mode);
      const int more = object_phrases(vg, walking, &next, 0, 1, codes + p.n, capacity - p.n);
      // Without phrases for the second object the prompt would end on the linking phrase, so it is
      // dropped whole.
      if (more == 0) return 0;
      p.n += more;
    }
  }
  // Phrases 141 and 136 are the bands above 1000 m and 500 m, the far prompts of fast and ordinary
  // roads.
  if (!walking && ((said == 141 && level >= 3) || (said == 136 && level <= 2)) && plain_distance_object(o))
    p.id(156, p.mode, 1);
  if (repeat) tmq_voice_SuppressAfterRepeat(vg);
  if (!repeat && sub_kind(e) == 0) {
    if (destination(o)) {
      // Walking ends the route at every arrival prompt.
      if (walking || (w->flags2 & kGuideArrived) == 0) {
        w->flags2 |= kGuideArrived;
        if (vg->guide->cancelRoute != nullptr) vg->guide->cancelRoute();
        // A simulated drive (navMode 2) keeps its route valid; a missing match counts as a real
        // drive.
        if (vg->guide->route != nullptr && (matched == nullptr || matched->navMode != 2)) vg->guide->route->valid = 0;
      }
    } else if (waypoint(o)) {
      if (walking) {
        if (auto hook = reinterpret_cast<TmqWalkPromptHook>(w->hostWords[7])) hook(&o);
      } else if (auto hook = reinterpret_cast<TmqWaypointHook>(w->hostWords[5])) {
        hook(&o, vg->names[0]);
      }
    }
  }
  return p.n;
}

}  // namespace

int tmq_voice_BuildDrivePhrases(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int32_t runValue,
                                int mode, int level, int* slotOut) {
  return build_phrases(vg, codes, capacity, repeat, runValue, mode, level, slotOut, false);
}

// Walking skips the approach hook and the name-change check, and uses its own event selection and
// object phrases.
int tmq_voice_BuildWalkPhrases(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int32_t runValue,
                               int mode, int level, int* slotOut) {
  return build_phrases(vg, codes, capacity, repeat, runValue, mode, level, slotOut, true);
}
