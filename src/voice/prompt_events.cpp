// The prompt windows of guidance objects and the one event list of the
// objects ahead: insertion with conflict resolution, prompt switches,
// overlap resolution, retiring, removal and suppression after a repeat.
#include "voice/prompt_events.h"

#include <algorithm>
#include <cstring>

#include "util/geometry.h"
#include "voice/prompt_rules.h"
#include "voice/voice_types.h"

using namespace prompt_event;
using namespace prompt_rules;

namespace {

// Derives the prompt windows of guidance objects and keeps the resulting events in one array on
// the voice guide. A window opens at start and closes at end, both in metres before the object, so
// start is the larger. Events are inserted by lead, the metres left until they open; each
// insertion then applies the prompt switches, which in turn resolve overlaps. Suppressed and
// spoken events can stay in the array as flagged rows. InitPromptTables has to run first, because
// the windows and distance bands are read from tables it fills.
struct BaseWindow {
  int16_t code;
  uint8_t subKind;
  int16_t start, end;
};
// Used from level 3 up. Row 0 is the now window; in the others code is end / 100, and start lies
// 50 metres further out so that it falls inside the band to be spoken: 350 is in the band from 300
// to 400.
constexpr BaseWindow kFastRoads[5] = {
    {0, 0, 45, 25}, {3, 1, 350, 300}, {5, 2, 550, 500}, {10, 3, 1050, 1000}, {20, 4, 2050, 2000}};
constexpr BaseWindow kOrdinaryRoads[5] = {
    {0, 0, 45, 25}, {1, 1, 150, 100}, {3, 2, 350, 300}, {5, 3, 550, 500}, {10, 4, 1050, 1000}};
constexpr BaseWindow kWalking[5] = {
    {0, 0, 25, 5}, {1, 1, 120, 100}, {3, 2, 320, 300}, {5, 3, 520, 500}, {10, 4, 1020, 1000}};

// Clears the whole table first, so no rows of an earlier fill stay behind the five. The level set
// here is overwritten when windows are handed out.
void fill_table(TmqPromptWindows& t, const BaseWindow (&rows)[5], int level) {
  t = TmqPromptWindows{};
  t.level = static_cast<int16_t>(level);
  t.count = 5;
  for (int i = 0; i < 5; ++i) {
    t.code[i] = rows[i].code;
    t.subKind[i] = rows[i].subKind;
    t.start[i] = rows[i].start;
    t.end[i] = rows[i].end;
  }
}

constexpr int16_t kBandUnits[3] = {0, 6, 8};
constexpr int32_t kBeyondLastBand = 184;

// Saturates instead of wrapping: 40000 becomes 32767, not a negative distance.
int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// Makes this the sole window by setting count to 1; rows behind it keep their old contents and
// must not be read.
void set_one(TmqPromptWindows& t, int code, int subKind, int32_t start, int32_t end) {
  t.count = 1;
  t.code[0] = static_cast<int16_t>(code);
  t.subKind[0] = static_cast<uint8_t>(subKind);
  t.start[0] = clamp16(start);
  t.end[0] = clamp16(end);
}
// Does not check for room. The callers here stay within the five rows of a base table.
void add(TmqPromptWindows& t, int code, int subKind, int32_t start, int32_t end) {
  const int i = t.count++;
  t.code[i] = static_cast<int16_t>(code);
  t.subKind[i] = static_cast<uint8_t>(subKind);
  t.start[i] = clamp16(start);
  t.end[i] = clamp16(end);
}
// Keeps the base windows from..to (inclusive) at the front.
void keep(TmqPromptWindows& t, int from, int to) {
  // Works from a copy, because add writes into the same rows that are being read.
  const TmqPromptWindows b = t;
  t.count = 0;
  for (int i = from; i <= to; ++i) add(t, b.code[i], b.subKind[i], b.start[i], b.end[i]);
}

void remove_at(TmqVoiceGuide* vg, int i) {
  const int n = vg->eventCount;
  if (i < 0 || i >= n) return;
  std::memmove(&vg->events[i], &vg->events[i + 1], sizeof(TmqPromptEvent) * static_cast<size_t>(n - i - 1));
  vg->eventCount = static_cast<int8_t>(n - 1);
}
// Needs a free place and an index from 0 to eventCount; insert_event checks for a full list before
// it gets here.
void insert_at(TmqVoiceGuide* vg, int i, const TmqPromptEvent& e) {
  const int n = vg->eventCount;
  std::memmove(&vg->events[i + 1], &vg->events[i], sizeof(TmqPromptEvent) * static_cast<size_t>(n - i));
  vg->events[i] = e;
  vg->eventCount = static_cast<int8_t>(n + 1);
}

// The speed of the object's route link in km/h, 20 outside the ring.
int32_t link_speed(TmqGuideWork* w, const TmqPromptEvent& e) {
  const TmqRouteRingEntry* r = ring_entry_of(w, object(w, slot(e)));
  return r != nullptr ? ring_entry::speed(*r) : 20;
}
// Metres driven while the event's prompt is spoken.
int32_t speech_distance(TmqGuideWork* w, const TmqPromptEvent& e, bool longForm) {
  // Speaking time in tenths of a second. With the speed in km/h, speed * factor / 36 gives metres:
  // 60 km/h and 52 give 86.
  int factor = 52;
  if (longForm)
    factor = 60;
  else if (kind(e) == TMQ_EVENT_SIDE_ROAD || sub_kind(e) == 0)
    factor = 13;
  else if (kind(e) == TMQ_EVENT_SLOT_SIX)
    factor = 26;
  return link_speed(w, e) * factor / 36;
}

// Whether B goes before I when they overlap.
bool takes_precedence(const TmqPromptEvent& b, const TmqPromptEvent& i) {
  // The lower kind wins, then the lower sub-kind. On a full tie B keeps its place, except between
  // two side roads.
  const int c = kind(b) == kind(i) ? sub_kind(b) - sub_kind(i) : kind(b) - kind(i);
  return c < 0 || (c == 0 && kind(i) != TMQ_EVENT_SIDE_ROAD);
}

bool window_or_early_with_sub(const TmqPromptEvent& e) {
  return sub_kind(e) != 0 && (kind(e) == TMQ_EVENT_EARLY || kind(e) == TMQ_EVENT_WINDOW);
}

// The approach event's gaps to its neighbours.
int gap_after(int level, int subKind) {
  // Metres wanted between the opening of an approach event and that of the next one.
  if (subKind != 0) return level >= 3 ? 100 : 80;
  return level == 4 ? 30 : 20;
}

// Places M to open g metres before an earlier event with room in front of
// it: the index to insert M at, or -1.
int place_earlier(TmqVoiceGuide* vg, TmqGuideWork* w, TmqPromptEvent& m, int p, int g) {
  // Searches from index p towards the front and changes M only on success.
  if (vg->eventCount >= kTmqPromptEventsMax) return -1;
  const int32_t d = distance(w, slot(m));
  for (int i = p; i >= 0; --i) {
    const TmqPromptEvent& ei = vg->events[i];
    const int32_t di = distance(w, slot(ei));
    // Gives up once the event at i closes more than three times M's start after M does.
    if ((di - ei.end) - (d - m.end) > 3 * m.start) return -1;
    int32_t prevLead = 0, prevGap = 0;
    if (i > 0) {
      const TmqPromptEvent& ep = vg->events[i - 1];
      prevLead = lead(w, ep);
      prevGap = gap_before(level(ep), false);
    }
    // The room in front of event i must hold both the gap after its predecessor and the gap g
    // behind M.
    if (lead(w, ei) - prevLead >= prevGap + g) {
      const int32_t length = m.start - m.end;
      // Opens M g metres before event i and keeps its length. With d 900, M 550 to 510, a lead of
      // 400 and g 100, M becomes 600 to 560 with code 5.
      m.start = d - lead(w, ei) + g;
      m.end = m.start - length;
      set_code(m, m.end / 100);
      return i;
    }
  }
  return -1;
}

// Returns the event count after insertion, or -1 without guidance data or an event. A full list, a
// slot above 7 or a passed window returns the old count and leaves the caller's event unchanged;
// otherwise the adjusted event is copied back.
int insert_event(TmqVoiceGuide* vg, TmqPromptEvent* caller, bool walkMode) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || caller == nullptr) return -1;
  const int n = vg->eventCount;
  TmqPromptEvent m = *caller;
  if (n >= kTmqPromptEventsMax || slot(m) > 7) return n;
  const TmqGuideObject& o = object(w, slot(m));
  const int32_t d = o.common.distanceAhead;
  // A window already passed: an approach event comes back 1 metre ahead.
  if (d - m.end <= 0) {
    if (kind(m) != TMQ_EVENT_APPROACH) return n;
    m.start = d - 1;
    m.end = d - 41;
  }
  // A window already open is moved ahead of the vehicle.
  if (d - m.start < 0) {
    int32_t ahead =
        walkMode ? walk_lead_distance(o.common.gap, level(m)) : tmq_voice_GetLeadDistance(o.common.gap, level(m));
    if (ahead <= 0) ahead = 25;
    const int32_t left = d - m.end;
    // With too little of the window left for the lead, the prompt opens almost at once. At d 320 a
    // window of 350 to 300 has 20 metres left, so ahead becomes 1 and the window 319 to 299.
    if (ahead + 20 >= left) ahead = left > 30 ? 10 : 1;
    m.start = d - ahead;
    m.end = std::max(m.start - 20, 0);
  }
  const int32_t leadM = d - m.start;
  // M goes behind the last event that opens no later, so events with equal leads keep their order
  // of insertion.
  int at = 0;
  for (int i = n - 1; i >= 0; --i) {
    if (valid_slot(vg->events[i]) && lead(w, vg->events[i]) <= leadM) {
      at = i + 1;
      break;
    }
  }
  // Side-road, slot-six and suppressed events do not count as neighbours when an approach event is
  // fitted in.
  auto usable = [](const TmqPromptEvent& e) {
    return valid_slot(e) && !suppressed(e) && kind(e) != TMQ_EVENT_SLOT_SIX && kind(e) != TMQ_EVENT_SIDE_ROAD;
  };
  // p is the nearest usable event in front, x the nearest behind. A spoken event still counts as p
  // but not as x.
  int p = -1, x = -1;
  for (int i = at - 1; i >= 0 && p < 0; --i)
    if (usable(vg->events[i])) p = i;
  for (int i = at; i < n && x < 0; ++i)
    if (usable(vg->events[i]) && !spoken(vg->events[i])) x = i;

  int pSwap = -1;  // M takes this event's place, which goes in at `at`
  // From here to the insertion an approach event is fitted between its neighbours; other kinds and
  // walking go in as they are.
  if (!walkMode && kind(m) == TMQ_EVENT_APPROACH && !suppressed(m) && (p >= 0 || x >= 0)) {
    const int lv = level(m);
    const int gb = gap_before(lv, false);
    const int ga = gap_after(lv, sub_kind(m));
    const int32_t leadP = p >= 0 ? lead(w, vg->events[p]) : 0;
    const int32_t leadX = x >= 0 ? lead(w, vg->events[x]) : 0;
    const bool nearP = p >= 0 && leadM - leadP < gb;
    const bool nearX = x >= 0 && leadX - leadM < ga;
    if (p < 0) {
      // With no usable event in front but one behind, a now approach is given up, however far off
      // the other is.
      if (sub_kind(m) == 0) {
        set_suppressed(m, true);
      } else if (nearX) {
        // Moves M to open exactly ga before X, but not behind the vehicle: leads of 200 and 250
        // with ga 100 add 50 to start, for a lead of 150.
        m.start = std::min(m.start + leadM - leadX + ga, d);
        m.end = m.start - 40;
      }
    } else if (x < 0) {
      if (nearP) {
        // Opens M exactly gb after P opens.
        m.start = d - leadP - gb;
        m.end = m.start - 40;
      }
    } else if (nearP && nearX) {
      // Too close on both sides, M has no direction to move in.
      set_suppressed(m, true);
    } else if (nearX) {
      TmqPromptEvent& ex = vg->events[x];
      // The metres missing between M and X.
      const int32_t shift = leadM + ga - leadX;
      // A now approach keeps its place and X opens later instead, as long as X's window does not
      // become empty.
      if (sub_kind(m) == 0) {
        if (ex.start - shift > ex.end)
          ex.start -= shift;
        else
          set_suppressed(m, true);
      } else if (leadM - shift - leadP >= gb) {
        m.start += shift;
        m.end += shift;
      } else if (kind(ex) == TMQ_EVENT_FAR_POINT) {
        set_suppressed(ex, true);
      } else {
        set_suppressed(m, true);
      }
    } else if (nearP) {
      TmqPromptEvent& ep = vg->events[p];
      if (sub_kind(m) == 0) {
        if (kind(ep) == TMQ_EVENT_EARLY) {
          // Lets the early event open 5 metres after M closes, provided more than 40 metres of its
          // window remain. The two then swap order.
          const int32_t start = ep.start + leadP - (d - m.end) - 5;
          if (start - ep.end > 40) {
            ep.start = start;
            set_code(ep, start / 100);
            pSwap = p;
          }
        } else {
          set_suppressed(m, true);
        }
      } else {
        // M is first tried later, keeping its gap to X and staying more than ga before its object.
        // If that fails it is tried in front of P, and last one of the two is suppressed.
        const int32_t shift = gb - leadM + leadP;
        if (leadX - shift - leadM >= ga && m.start - shift > ga) {
          m.start -= shift;
          m.end -= shift;
        } else {
          const int placed = place_earlier(vg, w, m, p, ga);
          if (placed >= 0)
            at = placed;
          else if (kind(ep) == TMQ_EVENT_FAR_POINT)
            set_suppressed(ep, true);
          else
            set_suppressed(m, true);
        }
      }
    }
  }
  if (pSwap >= 0) {
    // The copy is needed because M overwrites the row. The index p lies before at, so at still
    // holds for the insertion.
    const TmqPromptEvent moved = vg->events[pSwap];
    vg->events[pSwap] = m;
    insert_at(vg, at, moved);
  } else {
    insert_at(vg, at, m);
  }
  *caller = m;
  // May remove events, the new one included, so the count is read after this call.
  tmq_voice_ApplyPromptSwitches(vg);
  if (!fixed_slot(m)) vg->startState = TMQ_PROMPT_START_STARTED;
  return vg->eventCount;
}

}  // namespace

// Fills the window and band tables that the other functions read, and resets the name index, view
// flag and distance unit.
int tmq_voice_InitPromptTables(TmqVoiceGuide* vg) {
  if (work(vg) == nullptr) return -1;
  fill_table(vg->fastWindows, kFastRoads, 4);
  fill_table(vg->ordinaryWindows, kOrdinaryRoads, 2);
  fill_table(vg->walkWindows, kWalking, 2);
  TmqDistanceBands& b = vg->bands[0];
  b = TmqDistanceBands{};
  // Bands of 100 metres from 0 to 2100 with phrases 131 to 151; the band up to 2300 shares phrase
  // 151, and longer distances get 184.
  for (int i = 0; i <= 20; ++i)
    b.bands[i] = {static_cast<int16_t>(100 * i), static_cast<int16_t>(100 * i + 100), 131 + i};
  b.bands[21] = {2100, 2300, 151};
  b.bands[22] = {2300, 32767, kBeyondLastBand};
  b.count = 23;
  // The same numeric limits serve three units; DistanceBand converts the distance before
  // comparing.
  for (int t = 0; t < 3; ++t) {
    vg->bands[t] = b;
    vg->bands[t].unit = kBandUnits[t];
  }
  vg->names[0][0] = 0;
  vg->nameIndex = 0;
  vg->viewFlag = 0;
  vg->distanceUnit = 0;
  return 0;
}

// Gives the phrase for d, or -1 when d is zero or less or no table has the unit. The optional band
// receives the row index, -1 if there is none.
int32_t tmq_voice_DistanceBand(TmqVoiceGuide* vg, int32_t d, int* band) {
  if (band != nullptr) *band = -1;
  if (work(vg) == nullptr) return -1;
  // Unit 7 shares the bands of unit 0; BandsApart has to map it the same way.
  const int16_t u = vg->distanceUnit == 7 ? 0 : vg->distanceUnit;
  const TmqDistanceBands* t = nullptr;
  for (const TmqDistanceBands& b : vg->bands)
    if (b.unit == u && b.count > 0) {
      t = &b;
      break;
    }
  if (t == nullptr) return -1;
  const int32_t g = static_cast<int32_t>(static_cast<double>(d) * tmq_geo_LengthFactor(1, u));
  if (g <= t->bands[0].lower) return -1;
  const int count = std::min<int>(t->count, 32);
  if (g > t->bands[count - 1].upper) {
    if (band != nullptr) *band = count - 1;
    return kBeyondLastBand;
  }
  for (int i = 0; i < count; ++i)
    if (t->bands[i].lower < g && g <= t->bands[i].upper) {
      if (band != nullptr) *band = i;
      return t->bands[i].phrase;
    }
  return -1;
}

// Starts from a copy of the base table for the level and then trims or replaces rows by object
// type. Types without a branch keep the five base windows. On -1 the output is not touched.
int tmq_voice_GetPromptWindows(TmqVoiceGuide* vg, int level, const TmqGuideObject* object, TmqPromptWindows* out) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr || object == nullptr || out == nullptr || level < 1 || level > 4) return -1;
  const TmqGuideObject& o = *object;
  const int t = type(o), s = sub(o);
  if (t == 8 && s > 7) return -1;
  TmqPromptWindows& win = *out;
  win = level >= 3 ? vg->fastWindows : vg->ordinaryWindows;
  win.level = static_cast<int16_t>(level);
  win.objectType = static_cast<uint8_t>(t);
  win.head = o.common.head;
  const bool fast = level >= 3;
  if (t == 2 && (s == 19 || s == 20 || s == 21 || s == 25 || s == 26 || s == 27)) {
    set_one(win, 3, 1, 350, 300);
  } else if (t == 3 || (t == 8 && (s == 5 || s == 7))) {
    // Keeps the second-farthest row: 1050 to 1000 on fast roads, 550 to 500 on ordinary ones.
    keep(win, win.count - 2, win.count - 2);
  } else if (t == 5 && s == 4) {
    keep(win, 0, 0);
  } else if (t == 6 && s == 0) {
    set_one(win, 10, 3, 1050, 1000);
    // A start of 5050 lies in the range from 5000 to 5250 where the prompt builder speaks a toll
    // distance as a number.
    add(win, 50, 4, 5050, 5000);
    win.level = 4;
  } else if (t == 7) {
    win.code[0] = 0;
    win.subKind[0] = 0;
    // Only the now window changes: it opens at the waypoint distance and stays open up to the
    // object. The advance rows remain.
    win.start[0] = static_cast<int16_t>(waypoint_window(w));
    win.end[0] = 0;
  } else if (t == 8 && s == 0) {
    // Sub-kind 7 matches none of the sub-kind switches in ApplyPromptSwitches, so those cannot
    // turn this window off.
    set_one(win, fast ? 3 : 1, 7, fast ? 350 : 150, fast ? 300 : 100);
    win.level = fast ? 4 : 2;
  } else if (t == 8 && s == 1) {
    // Kinds other than 0 and 3 get a single advance window; 0 and 3 keep the four advance rows
    // without the now window.
    const int k = sub_entry_kind(o);
    if (k != 0 && k != 3)
      keep(win, 2, 2);
    else
      keep(win, 1, 4);
  } else if (t == 8 && s == 2) {
    set_one(win, 0, 7, 45, 25);
  } else if (t == 8 && s == 3) {
    set_one(win, 0, 0, 30, 0);
    if (level <= 2) {
      add(win, 3, 7, 310, 150);
      win.level = 2;
    } else if (level == 3) {
      add(win, 4, 7, 510, 150);
      win.level = 3;
    } else {
      add(win, 9, 7, 960, 300);
      win.level = 4;
    }
  } else if (t == 8 && s == 4) {
    // The window keeps its 50 metres where the distance passes the 16-bit range.
    const int32_t start = 1000 * far_point_km(w) + 350;
    // At 33 km start would be 33350, so both ends move down by 583 to 32767 and 32717. Clamping
    // them separately would leave an empty window.
    const int32_t over = std::max(start - 32767, 0);
    set_one(win, 22, 5, start - over, start - 50 - over);
  } else if (t == 8 && s == 6) {
    keep(win, 1, 3);
  } else if (t == 10 && s == 4) {
    set_one(win, 10, 3, 1050, 1000);
    win.level = 4;
  }
  return 0;
}

// Hands out the live array, not a copy; insertions and removals shift its rows.
int tmq_voice_GetEventList(TmqVoiceGuide* vg, TmqPromptEvent** events, int* count) {
  if (work(vg) == nullptr) return -1;
  if (events != nullptr) *events = vg->events;
  if (count != nullptr) *count = vg->eventCount;
  return 0;
}

// Sets the count alone. Raising it exposes whatever the rows already hold.
int tmq_voice_SetEventCount(TmqVoiceGuide* vg, int count) {
  if (work(vg) == nullptr || count < 0 || count > kTmqPromptEventsMax) return -1;
  vg->eventCount = static_cast<int8_t>(count);
  return 0;
}

int tmq_voice_InsertEvent(TmqVoiceGuide* vg, TmqPromptEvent* event) { return insert_event(vg, event, false); }

// Uses the walking lead distance and skips the fitting of approach events between neighbours.
int tmq_voice_InsertWalkEvent(TmqVoiceGuide* vg, TmqPromptEvent* event) { return insert_event(vg, event, true); }

// The first event with this slot and sub-kind decides. A missing event counts as marked and gives
// 1.
int tmq_voice_IsEventMarked(TmqVoiceGuide* vg, int s, int subKind) {
  if (work(vg) == nullptr) return -1;
  for (int i = 0; i < vg->eventCount; ++i) {
    const TmqPromptEvent& e = vg->events[i];
    if (slot(e) == s && sub_kind(e) == subKind) return spoken(e) ? 1 : 0;
  }
  return 1;
}

// Drops the events up to and including the last one of object s and renumbers the rest, for an
// object list that has moved on by s + 1 places.
int tmq_voice_RetireObjectEvents(TmqVoiceGuide* vg, int s) {
  if (work(vg) == nullptr) return -1;
  bool fixedFound = false, otherFound = false;
  auto renumber = [&] {
    for (int i = 0; i < vg->eventCount; ++i) {
      TmqPromptEvent& e = vg->events[i];
      // With s 0, slot 2 becomes 1. The mask keeps the result within five bits, and fixed slots
      // are not renumbered.
      if (!fixed_slot(e)) set_slot(e, (slot(e) - (s + 1)) & 31);
    }
  };
  // Runs from the back so that removing a fixed-slot event does not shift the rows still to be
  // visited.
  for (int i = vg->eventCount - 1; i >= 0; --i) {
    const TmqPromptEvent& e = vg->events[i];
    if (slot(e) != s) continue;
    if (fixed_slot(e)) {
      remove_at(vg, i);
      fixedFound = true;
      continue;
    }
    otherFound = true;
    if (i == vg->eventCount - 1) {
      // Nothing follows the retired event, so the whole list goes, approach events included.
      vg->eventCount = 0;
    } else {
      // This event and those in front of it go, approach events apart.
      int keepAt = 0;
      for (int j = 0; j < vg->eventCount; ++j) {
        if (j <= i && kind(vg->events[j]) != TMQ_EVENT_APPROACH) continue;
        vg->events[keepAt++] = vg->events[j];
      }
      vg->eventCount = static_cast<int8_t>(keepAt);
      renumber();
    }
    break;
  }
  // An object without events still moves the slots of the others.
  if (!otherFound && !fixedFound && s >= 0 && s <= 2) renumber();
  return 0;
}

// For an object taken out of the middle of the list: slots above s move down by one, and a started
// state becomes a restart. DropObjectEvents removes the same events but leaves slots and state
// alone.
int tmq_voice_RemoveEvents(TmqVoiceGuide* vg, int s) {
  if (work(vg) == nullptr) return -1;
  int keepAt = 0;
  for (int i = 0; i < vg->eventCount; ++i) {
    TmqPromptEvent e = vg->events[i];
    if (slot(e) == s) continue;
    if (!fixed_slot(e) && slot(e) > s) set_slot(e, slot(e) - 1);
    vg->events[keepAt++] = e;
  }
  vg->eventCount = static_cast<int8_t>(keepAt);
  if (vg->startState == TMQ_PROMPT_START_STARTED) vg->startState = TMQ_PROMPT_START_RESTART;
  return 0;
}

int tmq_voice_DropObjectEvents(TmqVoiceGuide* vg, int s) {
  if (work(vg) == nullptr) return -1;
  int keepAt = 0;
  for (int i = 0; i < vg->eventCount; ++i)
    if (slot(vg->events[i]) != s) vg->events[keepAt++] = vg->events[i];
  vg->eventCount = static_cast<int8_t>(keepAt);
  return 0;
}

int tmq_voice_ClearEvents(TmqVoiceGuide* vg) {
  if (work(vg) == nullptr) return -1;
  vg->eventCount = 0;
  return 0;
}

// Sets the suppressed flag and never clears it, so switching a prompt back on does not revive
// events already in the list.
int tmq_voice_ApplyPromptSwitches(TmqVoiceGuide* vg) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr) return -1;
  for (int i = 0; i < vg->eventCount; ++i) {
    TmqPromptEvent& e = vg->events[i];
    if (suppressed(e) || !valid_slot(e)) continue;
    const int s = sub_kind(e);
    bool off = false;
    // The switch for now prompts spares approach events and objects of type 7.
    if (s == 0)
      off = switch_off(w, 0) && kind(e) != TMQ_EVENT_APPROACH && type(object(w, slot(e))) != 7;
    else if (s <= 4)
      off = switch_off(w, s);
    else if (s == 5)
      off = far_point_km(w) == 0;
    // Tested apart from the sub-kind, because a side road depends on its own switch as well.
    if (kind(e) == TMQ_EVENT_SIDE_ROAD && !side_roads_on(w)) off = true;
    if (off) set_suppressed(e, true);
  }
  return tmq_voice_ResolveOverlaps(vg);
}

// Compares each live event with the live one before it, B, and moves, shortens or suppresses one
// of the two where B's speech or window runs into the next opening. Returns -1 if a slot is
// invalid or the ring no longer matches.
int tmq_voice_ResolveOverlaps(TmqVoiceGuide* vg) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr) return -1;
  auto live = [](const TmqPromptEvent& e) { return !suppressed(e) && !spoken(e) && kind(e) != TMQ_EVENT_SINGLE; };
  const bool routed = tmq_gd_HasRoute(vg->guide);
  int b = -1;
  for (int i = 0; i < vg->eventCount; ++i) {
    const TmqPromptEvent& e = vg->events[i];
    if (!valid_slot(e)) return -1;
    // Without a route there is no ring: the approach point is followed alone.
    if (routed && ring_entry_of(w, object(w, slot(e))) == nullptr) {
      // The object has left the ring: the next fix refills it.
      vg->eventCount = 0;
      w->flags2 |= kGuideResync;
      return -1;
    }
    if (live(e)) {
      b = i;
      break;
    }
  }
  if (b < 0) return 0;
  for (int i = b + 1; i < vg->eventCount;) {
    TmqPromptEvent& ei = vg->events[i];
    if (!live(ei)) {
      ++i;
      continue;
    }
    if (!valid_slot(ei)) return -1;
    TmqPromptEvent& eb = vg->events[b];
    const TmqGuideObject& ob = object(w, slot(eb));
    // Sub-entries, or a chained event of another object further on, make the prompt longer and
    // take the 6 second estimate.
    bool longForm = with_sub_entries(ob);
    if (!longForm && sub_kind(eb) != 0 && (kind(eb) == TMQ_EVENT_EARLY || kind(eb) == TMQ_EVENT_WINDOW))
      for (int j = b + 1; j < vg->eventCount; ++j)
        if (chained(vg->events[j]) && slot(vg->events[j]) != slot(eb)) longForm = true;
    const int32_t s = speech_distance(w, eb, longForm);
    const int32_t db = ob.common.distanceAhead, di = distance(w, slot(ei));
    // Metres from now until B has been spoken, if it starts as soon as its window opens.
    const int32_t endB = lead(w, eb) + s;
    const int32_t closeB = db - eb.end;  // driven until B's window closes
    if (lead(w, ei) < std::max(endB, closeB)) {
      if (takes_precedence(eb, ei)) {
        // Keeps B's window open for its own speech: start 350 and 86 metres of speech move end
        // from 300 to 264.
        if (closeB < endB) eb.end = eb.start - s;
        // Too little of the later window would remain after B's speech. A side road lost this way
        // is marked on B by the aligned flag, which the prompt builder turns into phrase 99.
        if (di - ei.end - margin(level(ei)) < endB) {
          set_suppressed(ei, true);
          if (kind(ei) == TMQ_EVENT_SIDE_ROAD && window_or_early_with_sub(eb)) set_aligned(eb, true);
        } else if (lead(w, ei) < endB) {
          // The later event waits until B has been spoken.
          ei.start = di - endB;
        } else if (lead(w, ei) < db - eb.end) {
          // B's window closes where the next one opens.
          eb.end = db - lead(w, ei);
        }
      } else {
        // The later event wins here, so its window is first widened to at least the margin.
        ei.start = std::max(ei.start, ei.end + margin(level(ei)));
        if (lead(w, ei) < endB) {
          // The event may open at the side road's position if its start stays below code * 100 +
          // 100. For code 3 that is under 400, inside the same 100-metre band.
          if (kind(eb) == TMQ_EVENT_SIDE_ROAD && window_or_early_with_sub(ei) &&
              di - lead(w, eb) < code(ei) * 100 + 100) {
            ei.start = di - lead(w, eb);
            set_aligned(ei, true);
          } else {
            set_suppressed(eb, true);
          }
        } else if (lead(w, ei) < db - eb.end) {
          eb.end = db - lead(w, ei);
        }
      }
    }
    // A suppressed event is removed unless chained, since the long-form test looks for chained
    // events. After a removal the next event sits at i and is compared with the same B, so i does
    // not advance.
    if (suppressed(ei) && !chained(ei)) {
      remove_at(vg, i);
      continue;
    }
    b = i;
    ++i;
  }
  return 0;
}

// Called once a prompt has been repeated on request, to silence pending events that would soon say
// nearly the same distance again.
int tmq_voice_SuppressAfterRepeat(TmqVoiceGuide* vg) {
  TmqGuideWork* w = work(vg);
  if (w == nullptr) return -1;
  for (int i = 0; i < vg->eventCount; ++i) {
    TmqPromptEvent& e = vg->events[i];
    if (spoken(e) || suppressed(e) || !valid_slot(e)) continue;
    const TmqGuideObject& o = object(w, slot(e));
    if (type(o) == 6) {
      // The limit matches the distance up to which a toll point is spoken as a number.
      if (o.common.distanceAhead < 5250) set_suppressed(e, true);
      continue;
    }
    if (tmq_voice_BandsApart(vg, o.common.distanceAhead, e.start)) continue;
    // The arrival prompt has to survive, because building it is what ends the route.
    if (destination(o) && sub_kind(e) == 0) continue;
    set_suppressed(e, true);
  }
  return 0;
}

// True when near is at least two bands closer than far, or in the first band while far is not.
// From 620 m, band 6, a start of 350 in band 3 is apart, but 550 in band 5 is not.
bool tmq_voice_BandsApart(TmqVoiceGuide* vg, int32_t far, int32_t near) {
  if (far <= 0) return false;
  int bf = -1;
  tmq_voice_DistanceBand(vg, far, &bf);
  if (bf < 0) return false;
  const int16_t u = vg->distanceUnit == 7 ? 0 : vg->distanceUnit;
  const TmqDistanceBands* t = nullptr;
  for (const TmqDistanceBands& b : vg->bands)
    if (b.unit == u) t = t != nullptr ? t : &b;
  if (t == nullptr || t->bands[bf].lower < 100) return false;
  // A near distance of zero or less counts as the first band, since DistanceBand has no phrase for
  // it.
  int bn = 0;
  if (near > 0) {
    tmq_voice_DistanceBand(vg, near, &bn);
    if (bn < 0) return false;
  }
  return bn == 0 || bn <= bf - 2;
}
