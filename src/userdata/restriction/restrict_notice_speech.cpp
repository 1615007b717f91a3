// The notice ahead of the vehicle, picked on every fix by distance and the
// road's class, and its spoken text: "前方", the distance in words and what
// applies there.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "userdata/restriction/restrict_notices.h"

namespace {

// The digits 0 to 9 take ids 248 to 257, so 7 is phrase 255. Two has a second phrase because
// Chinese uses another word for it before a unit.
constexpr int32_t kPhraseDigit = 248, kPhraseTen = 258, kPhraseHundred = 259, kPhrasePoint = 261;
constexpr int32_t kPhraseMetres = 262, kPhraseKilometres = 263, kPhraseTwo = 264;
constexpr int kPromptKind = 4;
constexpr int kCanPlayOtherKinds = 0;
// DistanceWords gives nothing below 10 metres, so a notice this close is not announced at all.
constexpr int32_t kSilentMetres = 9;

// Appends to a fixed buffer and keeps it terminated: a capacity of 4 holds three units and the
// zero. What does not fit is dropped silently.
struct Text {
  char16_t* out;
  int capacity;
  int used = 0;
  void add(const char16_t* t) {
    for (; t != nullptr && *t != 0 && used + 1 < capacity; ++t) out[used++] = *t;
    if (capacity > 0) out[used] = 0;
  }
  void unit(char16_t c) {
    if (used + 1 < capacity) out[used++] = c, out[used] = 0;
  }
  void phrase(int32_t id) {
    const TmqRestrictNoticeServices* svc = tmq_ud_rn_Services();
    if (svc->phraseText != nullptr) add(svc->phraseText(id));
  }
  // Writes straight behind the text so far, with the remaining room as limit, and advances by the
  // units written.
  void distance(int32_t metres) { used += tmq_ud_rn_DistanceWords(metres, out + used, capacity - used); }
  void digit(int d, bool twoWord) { phrase(twoWord && d == 2 ? kPhraseTwo : kPhraseDigit + d); }
};

// A notice's own text: "$4" reads as two blanks, "<" as a line break, a
// later "$" ends it.
void add_own_text(Text& t, const char16_t* text, uint32_t units) {
  // For example, "A<B$4C$D" gives A, a line break, B, two blanks and C; the last "$" ends the text
  // before D.
  for (uint32_t i = 0; i < units && text[i] != 0; ++i) {
    if (text[i] == u'$') {
      if (i + 1 < units && text[i + 1] == u'4') {
        t.add(u"  ");
        ++i;
        continue;
      }
      break;
    }
    t.unit(text[i] == u'<' ? u'\n' : text[i]);
  }
}

const char16_t* stored_text(const TmqRestrictNoticeState* s, const TmqRnTextEntry& e, uint32_t* units) {
  *units = e.length / 2;
  // Offset and length are in bytes. The result points into the state's text area, and readers are
  // bounded by `units` as well as by a zero.
  return reinterpret_cast<const char16_t*>(s->textArea + e.offset);
}

// The text of a route-list notice and the severity it gives.
void route_text(TmqRestrictNoticeState* s, TmqRnNoticeRecord& rec, Text& t) {
  // Leaves the text empty, which speak takes as nothing to say, so the notice is not marked as
  // played.
  if (rec.remaining <= kSilentMetres) return;
  t.add(u"前方");
  t.distance(rec.remaining);
  const uint32_t k = rec.kinds;
  const bool noPass = (k & (kRnNoPass | kRnNoPass2)) != 0;
  // The two no-pass bits count as one part. Two or more parts get a common sentence, since naming
  // each would make the announcement long.
  const int parts = (noPass ? 1 : 0) + ((k & kRnGeneral) != 0) + ((k & kRnTime) != 0) + ((k & kRnVehicle) != 0) +
                    ((k & kRnOwnText) != 0);
  if (parts >= 2) {
    t.add(noPass ? u"维限行路段,可能无法通行" : u"维限行路段");
    rec.severity = 2;
  } else if (noPass) {
    t.add(u"维限行路段,可能无法通行");
    rec.severity = 2;
  } else if ((k & kRnGeneral) != 0 || parts == 0) {
    // Also covers a notice with none of the known kinds, so it still gets a general warning.
    t.add(u"注意限行");
    rec.severity = 0;
  } else if ((k & kRnTime) != 0) {
    // The same notice is worded and ranked by the clock: severity 1 while the restriction applies,
    // 0 outside its hours.
    const bool active = tmq_ud_rn_TimeActiveNow(&s->route.notices[rec.index]) == 1;
    t.add(active ? u"注意时段限行" : u"时段限行,预计可通行");
    rec.severity = active ? 1 : 0;
  } else if ((k & kRnVehicle) != 0) {
    t.add(u"车辆禁行");
    rec.severity = 2;
  } else {
    t.add(u"道路");
    uint32_t units = 0;
    const char16_t* own = stored_text(s, s->route.texts[rec.index], &units);
    add_own_text(t, own, units);
    rec.severity = 2;
  }
}

void extra_text(TmqRestrictNoticeState* s, const TmqRnNoticeRecord& rec, Text& t) {
  t.add(u"前方");
  t.distance(rec.remaining);
  uint32_t units = 0;
  const char16_t* own = stored_text(s, s->extra.texts[rec.index], &units);
  // Limits the length before the fallback test. Unlike add_own_text, the loop below copies "$" and
  // "<" unchanged.
  units = std::min<uint32_t>(units, kRnExtraTextBytes / 2);
  if (units == 0 || own[0] == 0) {
    t.add(u"注意限行");
    return;
  }
  for (uint32_t i = 0; i < units && own[i] != 0; ++i) t.unit(own[i]);
}

// The pending record becomes current; it counts as spoken when it is the
// notice already spoken at the same level.
void take_pending(TmqRnList& list) {
  const TmqRnNoticeRecord before = list.current;
  TmqRnNoticeRecord now = list.pending;
  // Called on each update, this prevents repeats. A notice spoken at the far level keeps its mark
  // until it reaches the near level; the changed level then lets it be spoken once more. The
  // remaining distance is taken fresh either way.
  if (now.index >= 0 && now.index == before.index && now.level == before.level) {
    now.played = before.played;
    now.severity = before.severity;
  }
  list.current = now;
}

// Speaks the current notice of a list once. The restriction-prompt field of
// the route options is the least severity spoken; the severity is known only
// once the text is built, so the text comes first.
void speak(TmqRestrictNoticeState* s, TmqRnList& list, bool routeList) {
  TmqRnNoticeRecord& rec = list.current;
  if (rec.index < 0 || rec.played != 0) return;
  const TmqRestrictNoticeServices* svc = tmq_ud_rn_Services();
  Text t{s->speech, kRnSpeechUnits};
  t.out[0] = 0;
  if (routeList)
    route_text(s, rec, t);
  else
    extra_text(s, rec, t);
  if (t.used == 0) return;
  const int field = svc->promptField != nullptr ? svc->promptField() : 0;
  if (rec.severity < field) return;
  // When playing is not possible now, `played` stays 0 and the next update tries again with a
  // newly built distance.
  if (svc->canPlay == nullptr || svc->canPlay(kPromptKind, kCanPlayOtherKinds) == 0) return;
  // Only an accepted text counts as played, so a refused one is retried too.
  if (svc->enqueueText != nullptr && svc->enqueueText(s->speech, kPromptKind) != 0) rec.played = 1;
}

}  // namespace

void tmq_ud_rn_Thresholds(int roadClass, int32_t* nearMetres, int32_t* farMetres) {
  // Classes 2 and 3 warn earlier than the rest. The default also serves -1, which Update passes
  // when no road class is available.
  switch (roadClass) {
    case 2:
      *nearMetres = 1000, *farMetres = 2000;
      break;
    case 3:
      *nearMetres = 500, *farMetres = 1000;
      break;
    default:
      *nearMetres = 300, *farMetres = 500;
      break;
  }
}

TmqRnNoticeRecord tmq_ud_rn_SelectAhead(const TmqRnList& list, int32_t routeDistance, int roadClass) {
  int32_t nearM = 0, farM = 0;
  tmq_ud_rn_Thresholds(roadClass, &nearM, &farM);
  TmqRnNoticeRecord r;
  // Relies on notices sorted by rising distance. At route distance 1000 on class 3, notices at
  // 900, 1400 and 1800 leave -100, 400 and 800 metres: the first is passed, the second is near,
  // and the search ends there.
  for (int32_t i = 0; i < list.count; ++i) {
    const int32_t remaining = list.notices[i].distance - routeDistance;
    if (remaining < 1) continue;
    if (remaining <= nearM) {
      r.index = i, r.level = kRnLevelNear, r.nearIndex = i;
    } else if (remaining <= farM) {
      r.index = i, r.level = kRnLevelFar;
    } else {
      // The nearest notice ahead is still too far, and later ones lie further on.
      break;
    }
    r.remaining = remaining;
    r.kinds = list.notices[i].kinds;
    break;
  }
  return r;
}

int tmq_ud_rn_DistanceWords(int32_t d, char16_t* out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  Text t{out, capacity};
  out[0] = 0;
  // Distances outside 10 to 99999 metres yield an empty text and 0.
  if (d < 10 || d >= 100000) return 0;
  if (d >= 10000) {
    // The leading one is left out: 12345 reads as ten, two, kilometres. The metres are cut off,
    // not rounded.
    const int tens = d / 10000, km = d / 1000 % 10;
    if (tens != 1) t.digit(tens, false);
    t.phrase(kPhraseTen);
    if (km != 0) t.digit(km, false);
    t.phrase(kPhraseKilometres);
  } else if (d >= 1000) {
    // 2300 reads as two, point, three, kilometres, with the other word for two. 1050 has no
    // hundreds digit and reads as one kilometre.
    const int km = d / 1000, h = d / 100 % 10;
    t.digit(km, true);
    if (h != 0) {
      t.phrase(kPhrasePoint);
      t.digit(h, false);
    }
    t.phrase(kPhraseKilometres);
  } else {
    // 350 reads as three hundred, five ten, metres. From 10 to 19 the digit before ten is omitted,
    // but 110 keeps it, as d is at least 20. Single metres are dropped.
    const int h = d / 100, tens = d / 10 % 10;
    if (h != 0) {
      t.digit(h, true);
      t.phrase(kPhraseHundred);
    }
    if (tens != 0) {
      if (d >= 20) t.digit(tens, false);
      t.phrase(kPhraseTen);
    }
    t.phrase(kPhraseMetres);
  }
  t.unit(u',');
  return t.used;
}

int32_t tmq_ud_rn_TimeActiveNow(const TmqRestrictionNotice* notice) {
  const TmqRestrictNoticeServices* svc = tmq_ud_rn_Services();
  // A missing service or failed lookup gives 0, the same answer as a restriction that does not
  // apply now.
  if (notice == nullptr || svc->now == nullptr || svc->linkRecords == nullptr) return 0;
  TmqRnDate now;
  if (!svc->now(&now)) return 0;
  // Numbers the half hours of the day from 0: 14:45 gives 14 * 2 + 1 = 29.
  const int halfHour = now.hour * 2 + now.minute / 30;
  TmqRnLinkRecords records;
  if (!svc->linkRecords(notice->cellId, tmq_ud_rn_LinkIndex(notice->linkWord), &records)) return 0;
  auto flagged = [&](const TmqRnRecord& r) {
    return (r.word[0] & 0x7u) == 3 && tmq_ud_rn_HalfHourFlagged(r, halfHour);
  };
  for (const TmqRnRecord& r : records.plain)
    if (flagged(r)) return 1;
  for (const TmqRnGroup& g : records.groups)
    for (const TmqRnRecord& r : g.subs)
      if (flagged(r)) return 1;
  return 0;
}

int32_t tmq_ud_rn_Update(int32_t routeDistance, TmqRnNoticeRecord* out) {
  TmqRestrictNoticeState* s = tmq_ud_rn_GetState();
  // The ready flag is tested before the lock is touched, because the lock belongs to the state
  // being set up.
  if (s == nullptr || (s->flags & kRnReady) == 0 || out == nullptr) return -1;
  std::lock_guard<std::mutex> lock(*static_cast<std::mutex*>(s->lock));
  if ((s->flags & kRnBuilt) == 0) {
    out->index = -1;
    return -1;
  }
  const TmqRestrictNoticeServices* svc = tmq_ud_rn_Services();
  const int roadClass = svc->roadClass != nullptr ? svc->roadClass() : -1;
  s->route.pending = tmq_ud_rn_SelectAhead(s->route, routeDistance, roadClass);
  take_pending(s->route);
  // An unspoken route notice has priority. The extra list is left alone in this update, even if
  // speaking did not succeed.
  if (s->route.current.index >= 0 && s->route.current.played == 0) {
    speak(s, s->route, true);
    *out = s->route.current;
    return 0;
  }
  *out = s->route.current;
  // The extra list is handled only for its speech; `out` reports the route list's notice.
  s->extra.pending = tmq_ud_rn_SelectAhead(s->extra, routeDistance, roadClass);
  take_pending(s->extra);
  speak(s, s->extra, false);
  return 0;
}
