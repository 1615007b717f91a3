// Road notices ahead: ranking tables, merging searches into the candidates
// and the announcement text.
#include "voice/objects_ahead.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dal/road_network.h"
#include "util/byte_io.h"
#include "util/geodesy.h"
#include "voice/voice.h"

namespace {

// MergeAheadHits drops types outside this range, and the weight tables hold one entry for each
// type in it, so widening it means resizing those tables and the count of 20 that SetAheadSettings
// checks.
constexpr int32_t kFirstType = 1001, kLastType = 1020;
// Rewritten to 1001 wherever notices enter, with 1900 kept as the mark so the origin can still be
// told.
constexpr int32_t kAliasOf1001 = 1900;
constexpr int32_t kPhraseOffset = 713;  // phrase id = type - 713
constexpr int32_t kLastTextType = 1030;
constexpr int kAheadPromptKind = 6;
constexpr int32_t kRouteCorridorMetres = 20, kRouteReachMetres = 2100;
// Indexed by type - 1001, and a lower weight wins in ChooseAhead. Type 1007, for instance, reads
// index 6 and gets 15, the heaviest entry.
constexpr int32_t kBuiltInWeights[20] = {2, 2, 2, 2, 4, 4, 15, 3, 3, 4, 4, 3, 4, 4, 3, 4, 4, 3, 3, 2};
const char16_t kPause[] = u"[W]";
constexpr int kPauseLength = 3;

// The tests run left to right and stop at the first mismatch, so a text that ends in a partial
// mark such as "[W" is not read beyond its terminator.
const char16_t* find_pause(const char16_t* s) {
  for (; *s != 0; ++s)
    if (s[0] == kPause[0] && s[1] == kPause[1] && s[1] != 0 && s[2] == kPause[2]) return s;
  return nullptr;
}

// A lower class ranks first. 255 covers the types not listed, 1007 and 2003 among them, and makes
// them lose every comparison with a listed type.
int built_in_class(int32_t t) {
  switch (t) {
    case 2001:
    case 2002:
    case 2004:
    case 2005:
    case 2007:
      return 1;
    case 2009:
    case 2010:
    case 2011:
    case 2012:
      return 2;
    case 1001:
    case 1002:
    case 1003:
    case 1004:
    case 1020:
      return 3;
    case 1008:
    case 1009:
    case 1012:
    case 1015:
    case 1018:
    case 1019:
      return 4;
    case 1005:
    case 1006:
    case 1010:
    case 1011:
    case 1013:
    case 1014:
    case 1016:
    case 1017:
      return 5;
    default:
      return 255;
  }
}

bool alive(const TmqAheadCandidate& c, int32_t state) { return c.state == state && c.passed == 0; }

// Appends up to the end of the text buffer.
void append(TmqAheadArea* a, const char16_t* s) {
  // The text must already be terminated, which is why the builders set text[0] to 0 before their
  // first append. Whatever does not fit is cut off, with one unit kept for the terminator.
  size_t n = 0;
  while (a->text[n] != 0) ++n;
  for (size_t i = 0; s[i] != 0 && n + 1 < kTmqAheadTextChars; ++i) a->text[n++] = s[i];
  a->text[n] = 0;
}

// Null for types above 1030 or without a host hook. AheadTextPart and after_first_mark both accept
// null and then yield an empty text.
const char16_t* phrase_of(TmqAheadArea* a, int32_t type) {
  if (type > kLastTextType || a->phraseText == nullptr) return nullptr;
  return a->phraseText(type - kPhraseOffset);
}

void append_part(TmqAheadArea* a, int32_t type, int part) {
  if (part == 2) {
    // Types 1002 and 1001 share one entry, so a group holding both says part 2 just once, for
    // whichever comes first. Entry 0 marks a free slot, hence the clearing in ComposeAheadText.
    // With the table full, the part is still spoken but not remembered.
    const int32_t counted = type == 1002 ? 1001 : type;
    int free = -1;
    for (int i = 0; i < kTmqAheadSpokenTypes; ++i) {
      if (a->spokenTypes[i] == counted) return;
      if (a->spokenTypes[i] == 0 && free < 0) free = i;
    }
    if (free >= 0) a->spokenTypes[free] = counted;
  }
  char16_t buffer[kTmqAheadTextChars];
  if (tmq_voice_AheadTextPart(phrase_of(a, type), part, buffer, kTmqAheadTextChars) > 0) append(a, buffer);
}

bool near_types(int32_t t) { return t >= 1001 && t <= 1004; }

}  // namespace

// A host hook replaces the built-in table completely, so the host's classes must follow the same
// order, lowest first, with 255 for types without a rank.
int32_t tmq_voice_AheadTypeClass(const TmqAheadArea* a, int32_t type) {
  if (a != nullptr && a->settings.typeClass != nullptr) return a->settings.typeClass(type);
  return built_in_class(type);
}

int32_t tmq_voice_AheadSortKey(const TmqAheadArea* a, int32_t type) {
  // Types 1001 to 1004 share key 0 and sort ahead of classes 1 and up. Equal keys leave the
  // preloaded group in road order.
  return near_types(type) ? 0 : tmq_voice_AheadTypeClass(a, type);
}

int32_t tmq_voice_AheadWeight(const TmqAheadArea* a, int32_t type) {
  // The range test guards the table index. Types outside it get 255, which is also the starting
  // bound of the search in ChooseAhead.
  if (type < kFirstType || type > kLastType) return 255;
  const int32_t* w = a != nullptr && a->settings.weights != nullptr ? a->settings.weights : kBuiltInWeights;
  return w[type - kFirstType];
}

int32_t tmq_voice_AheadLimitBySpeed(const TmqAheadArea* a, int32_t kmh) {
  if (a != nullptr && a->settings.limit != nullptr) return a->settings.limit(kmh);
  // Without a hook, 49 km/h gives 100 metres, 50 to 100 km/h gives 150, and from 101 km/h it is
  // 200.
  return kmh < 50 ? 100 : kmh < 101 ? 150 : 200;
}

int tmq_voice_IsAheadTypeGroup2(int32_t t) {
  // The same types as built-in classes 1 and 2, but independent of the host's class hook.
  // TrackAhead uses it to exempt them from its adjusted distances without a route.
  return t == 2001 || t == 2002 || t == 2004 || t == 2005 || t == 2007 || (t >= 2009 && t <= 2012) ? 1 : 0;
}

// Returns the units written, not counting the terminator. For "A[W]B[W]C", part 1 is "A", part 2
// is "[W]B" and part 3 is "[W]C". A part whose opening mark is missing gives 0 and an empty
// buffer.
int tmq_voice_AheadTextPart(const char16_t* text, int part, char16_t* out, int room) {
  if (out == nullptr || room <= 0) return 0;
  out[0] = 0;
  if (text == nullptr || part < 1) return 0;
  // Part 1 runs up to the first mark; part k opens with mark k - 1.
  const char16_t* from = text;
  for (int k = 1; k < part; ++k) {
    // From the second round on, the search starts after the mark already found; otherwise it would
    // find that same mark again.
    from = find_pause(k == 1 ? text : from + kPauseLength);
    if (from == nullptr) return 0;
  }
  const char16_t* to = find_pause(part == 1 ? text : from + kPauseLength);
  int n = 0;
  // When no further mark follows, the null end pointer matches no position and the copy runs to
  // the end of the text.
  for (const char16_t* c = from; *c != 0 && c != to && n + 1 < room; ++c) out[n++] = *c;
  out[n] = 0;
  return n;
}

// Drops the candidates and the selection but keeps the settings, the host hooks and the composed
// text. INT_MAX in closest means that no distance has been tracked yet.
void tmq_voice_ResetAheadArea(TmqAheadArea* a) {
  if (a == nullptr) return;
  a->selected = -1;
  a->count = 0;
  a->closest = INT_MAX;
  std::memset(a->candidates, 0, sizeof a->candidates);
}

int tmq_voice_SetAheadSettings(TmqAheadArea* a, const TmqAheadSettings* s) {
  if (a == nullptr || s == nullptr) return TMQ_VOICE_BAD_ARGUMENT;
  // The weights pointer is taken over, not the table behind it, so the table must outlive the
  // area. With a count other than 20 the remaining settings still take effect; the weights fall
  // back to the built-in ones and the caller gets an error.
  a->settings = *s;
  if (s->weightCount != 20) {
    a->settings.weights = nullptr;
    a->settings.weightCount = 0;
    return TMQ_VOICE_BAD_ARGUMENT;
  }
  return 0;
}

void tmq_voice_MergeAheadHits(TmqAheadArea* a, const TmqAheadServices* svc, bool routed, const TmqNoticeHit* hits,
                              int32_t count) {
  if (a == nullptr || hits == nullptr) return;
  // Clearing the flags first lets PurgeAheadCandidates tell which candidates this search no longer
  // returned. The two calls belong together, merge first.
  for (int i = 0; i < a->count; ++i) a->candidates[i].seen = 0;
  for (int32_t h = 0; h < count; ++h) {
    TmqNoticeHit hit = hits[h];
    // The rewrite has to come before the lookup below, because stored candidates already carry
    // type 1001 and a hit still typed 1900 would be added again on every search.
    if (notice_hit::type(hit) == kAliasOf1001) {
      notice_hit::set_type(hit, kFirstType);
      notice_hit::set_mark(hit, kAliasOf1001);
    } else if (notice_hit::type(hit) < kFirstType || notice_hit::type(hit) > kLastType) {
      continue;
    }
    int at = -1;
    for (int i = 0; i < a->count && at < 0; ++i) {
      const TmqNoticeHit& c = a->candidates[i].notice;
      // A notice counts as known only when road, cell, type and exact position all agree, so two
      // types at one point stay separate candidates.
      if (notice_hit::road_id(c) == notice_hit::road_id(hit) && c.road_cell == hit.road_cell &&
          notice_hit::type(c) == notice_hit::type(hit) && c.x == hit.x && c.y == hit.y)
        at = i;
    }
    if (at < 0) {
      if (a->count >= kTmqAheadCandidates) break;
      at = a->count++;
      a->candidates[at] = TmqAheadCandidate{};
      a->candidates[at].notice = hit;
      // Stays at the distance of the first sighting. ChooseAhead compares the current distance
      // with it and takes a candidate only once the vehicle has come nearer.
      a->candidates[at].firstDistance = hit.distance;
    }
    TmqAheadCandidate& c = a->candidates[at];
    // A passed candidate is left unseen, so the next purge removes it even though the search still
    // returns it.
    if (c.passed) continue;
    c.seen = 1;
    c.distance = hit.distance;
    int32_t along = 0;
    // The distance along the route replaces the search's own distance when the point lies within
    // 20 metres of the route and 2100 metres ahead along it. Otherwise the search distance stands.
    if (routed && svc != nullptr && svc->routeDistance != nullptr &&
        svc->routeDistance(svc->context, hit.x, hit.y, kRouteCorridorMetres, kRouteReachMetres, &along) == 1)
      c.distance = along;
  }
}

void tmq_voice_PurgeAheadCandidates(TmqAheadArea* a) {
  if (a == nullptr) return;
  // Compacts in place, which works because the write index never overtakes the read index. The
  // selection moves with its candidate: with candidates 0 to 2, number 1 unseen and 2 selected,
  // the selection becomes 1. If the selected one is dropped, it becomes -1.
  int kept = 0, selected = -1;
  for (int i = 0; i < a->count; ++i) {
    if (a->candidates[i].seen == 0) continue;
    if (a->selected == i) selected = kept;
    a->candidates[kept++] = a->candidates[i];
  }
  a->count = kept;
  a->selected = selected;
}

// Builds the announcement in the area's own text buffer and marks what it spoke as done. The
// returned pointer stays meaningful until the next text is built. Null means there is nothing to
// say.
const char16_t* tmq_voice_ComposeAheadText(TmqAheadArea* a) {
  if (a == nullptr) return nullptr;
  bool any = false;
  for (int i = 0; i < a->count; ++i) any = any || a->candidates[i].state == TMQ_AHEAD_CHOSEN;
  if (!any) return nullptr;
  std::memset(a->spokenTypes, 0, sizeof a->spokenTypes);
  a->text[0] = 0;
  // When the host cannot play the prompt now, the chosen candidates count as announced, so the
  // notice is dropped rather than spoken late.
  if (a->canPlay == nullptr || a->canPlay(kAheadPromptKind, 1) != 1) {
    for (int i = 0; i < a->count; ++i)
      if (alive(a->candidates[i], TMQ_AHEAD_CHOSEN)) a->candidates[i].state = TMQ_AHEAD_DONE;
    return nullptr;
  }
  TmqAheadCandidate* s = a->selected >= 0 && a->selected < a->count ? &a->candidates[a->selected] : nullptr;
  TmqAheadCandidate* t = nullptr;
  if (s != nullptr && alive(*s, TMQ_AHEAD_CHOSEN)) {
    const int32_t st = notice_hit::type(s->notice);
    // The selected type supplies the opening part for the whole group; the other members add only
    // their part 2.
    append_part(a, st, 1);
    if (near_types(st)) {
      for (int i = 0; i < a->count; ++i) {
        TmqAheadCandidate& c = a->candidates[i];
        if (!alive(c, TMQ_AHEAD_CHOSEN)) continue;
        // With a near type selected, all near types are spoken first, and the remaining types
        // follow in the second pass. If there are none, t stays null and the text ends without a
        // closing part.
        if (near_types(notice_hit::type(c.notice))) {
          append_part(a, notice_hit::type(c.notice), 2);
          c.state = TMQ_AHEAD_DONE;
        } else {
          t = &c;
        }
      }
    } else {
      t = s;
    }
  }
  if (t != nullptr) {
    for (int i = 0; i < a->count; ++i) {
      TmqAheadCandidate& c = a->candidates[i];
      if (!alive(c, TMQ_AHEAD_CHOSEN)) continue;
      append_part(a, notice_hit::type(c.notice), 2);
      c.state = TMQ_AHEAD_DONE;
      // Moves along to the last candidate spoken, because the closing part 3 must come from that
      // one's phrase.
      t = &c;
    }
    if (!t->passed) {
      append_part(a, notice_hit::type(t->notice), 3);
      t->state = TMQ_AHEAD_DONE;
    }
  }
  if (a->text[0] == 0) return nullptr;
  // Part 1 and the first part 2 join without a pause.
  if (const char16_t* p = find_pause(a->text)) {
    // Only the first mark is cut: "A[W]B[W]C" becomes "AB[W]C". The ranges overlap, hence memmove,
    // and the extra unit carries the terminator.
    char16_t* at = a->text + (p - a->text);
    size_t rest = 0;
    while (at[kPauseLength + rest] != 0) ++rest;
    std::memmove(at, at + kPauseLength, (rest + 1) * sizeof(char16_t));
  }
  return a->text;
}

// ---- the per-fix step ----
namespace {

constexpr int32_t kSearchRadius = 1200, kSearchTolerance = 35;
constexpr int32_t kNoRouteLimit = 20;           // metres: without a route only notices this near count
// ChooseAhead asks the route up to 50 metres beyond the limit but accepts up to 35, so at a limit
// of 150 it queries to 200 and takes reach distances up to 185.
constexpr int32_t kReachMargin = 50, kReachTaken = 35;
constexpr int32_t kGroupSpread = 25;            // metres either side of the nearest one
constexpr int32_t kPassedPercent = 98, kPassedMetres = 5;
constexpr int32_t kApproachSteps = 4;
constexpr int32_t kRoadPairs = 20;
constexpr int32_t kPreloadGroupSpan = 35, kPreloadRepeatGap = 34;
constexpr int32_t kType1007 = 1007;

TmqAheadState g_state;

bool same_point(const TmqNoticeHit& n, int32_t x, int32_t y) { return n.x == x && n.y == y; }

// The distance at which the candidate is reached: with a route along it.
int reach(const TmqAheadCandidate& c, const TmqAheadFix& fix, const TmqAheadServices& svc, int32_t limit,
          int32_t* distance) {
  return tmq_voice_AheadRouteDistance(c, fix, svc, limit, distance);
}

// Whether the candidate lies on the vehicle's road in its direction (no route).
bool on_own_road(const TmqAheadCandidate& c, const TmqAheadFix& fix, const TmqAheadServices& svc) {
  // Notice direction 0 applies along the link's points.
  if (c.notice.direction != (fix.alongLink ? 0 : 1)) return false;
  // Without a link or a way to list its roads, the notice cannot be tied to the vehicle's road and
  // does not qualify.
  if (svc.linkRoadIds == nullptr || fix.linkIndex < 0) return false;
  TmqCellRoadId pairs[kRoadPairs];
  // Bounds the count by the local array, whatever number the service reports.
  const int32_t n = std::min(svc.linkRoadIds(svc.context, fix.cellId, fix.linkIndex, pairs, kRoadPairs), kRoadPairs);
  for (int32_t i = 0; i < n; ++i)
    if (pairs[i].cell_id == c.notice.road_cell && pairs[i].road_id == notice_hit::road_id(c.notice)) return true;
  return false;
}

// Gives 255 when no unpassed candidate has the state, so an empty group ranks behind every real
// class.
int32_t lowest_class(const TmqAheadArea* a, int32_t state) {
  int32_t best = 255;
  for (int i = 0; i < a->count; ++i)
    if (alive(a->candidates[i], state))
      best = std::min(best, tmq_voice_AheadTypeClass(a, notice_hit::type(a->candidates[i].notice)));
  return best;
}

// Passed or out of range: the chosen and announced candidates are done, the
// held ones come back for a reselect.
bool finish_group(TmqAheadArea* a, const TmqNoticeHit* keep) {
  // A true result obliges the caller to run ReselectAhead, since the held candidates are chosen
  // again but none of them is selected yet. Candidates at the point of keep are left untouched.
  bool reselect = false;
  for (int i = 0; i < a->count; ++i) {
    TmqAheadCandidate& c = a->candidates[i];
    if (keep != nullptr && same_point(c.notice, keep->x, keep->y)) continue;
    if ((c.state == TMQ_AHEAD_CHOSEN || c.state == TMQ_AHEAD_DONE) && c.passed == 0) {
      c.passed = 1;
      if (c.state == TMQ_AHEAD_CHOSEN) c.state = TMQ_AHEAD_DONE;
    } else if (c.state == TMQ_AHEAD_HELD) {
      c.state = TMQ_AHEAD_CHOSEN;
      reselect = true;
    }
  }
  return reselect;
}

int32_t speed_limit(const TmqAheadArea* a, const TmqAheadFix& fix) { return tmq_voice_AheadLimitBySpeed(a, fix.speedKmh); }

TmqPhraseCode text_code(const char16_t* text) {
  // The code carries the address of the text, not a copy. Callers pass the area's buffer, so the
  // phrase has to be used before the next announcement overwrites it.
  return TmqPhraseCode{TMQ_PHRASE_TEXT, TMQ_ITEM_TEXT, 0, reinterpret_cast<intptr_t>(text)};
}

// Record fields of a preloaded object (little-endian, 60 bytes).
namespace ahead_record {
// Offsets follow the stored record, not the order of TmqNoticeHit: the mark, for instance, sits
// right after the type. The last field starts at 4 + 52 = 56 and ends the record at 60 bytes.
constexpr size_t kRoutePosition = 0, kNotice = 4;
constexpr size_t kX = kNotice + 0, kY = kNotice + 4, kType = kNotice + 8, kMark = kNotice + 12;
constexpr size_t kRoadId = kNotice + 16, kCell = kNotice + 20, kLink = kNotice + 24, kDirection = kNotice + 26;
constexpr size_t kValue23 = kNotice + 27, kValue24 = kNotice + 28, kValue28 = kNotice + 32;
constexpr size_t kValue32 = kNotice + 36, kValue34 = kNotice + 38, kValue40 = kNotice + 40, kHeading = kNotice + 42;
constexpr size_t kDistance = kNotice + 44, kReserved0 = kNotice + 48, kReserved1 = kNotice + 52;
}  // namespace ahead_record

// Applying it twice changes nothing, as the second call finds 1001. The preloaded update relies on
// this, since it runs over the same stored records on each fix.
void alias_type(TmqNoticeHit& n) {
  if (notice_hit::type(n) == kAliasOf1001) {
    notice_hit::set_type(n, kFirstType);
    notice_hit::set_mark(n, kAliasOf1001);
  }
}

// Preloaded records of classes 1 and 2 and those without a class are neither announced nor allowed
// to start or join a group.
bool skipped_class(const TmqAheadArea* a, int32_t type) {
  const int32_t k = tmq_voice_AheadTypeClass(a, type);
  return k == 1 || k == 2 || k == 255;
}

// The text of a phrase after its first pause mark up to the next one (mark
// kept); false when the text has no mark.
bool after_first_mark(const char16_t* text, char16_t* out, int room, bool* closed) {
  out[0] = 0;
  if (text == nullptr) return false;
  const char16_t* p = find_pause(text);
  if (p == nullptr) return false;
  const char16_t* from = p;
  // "A[W]B[W]C" gives "[W]B" with closed true; "A[W]B" gives the same text with closed false,
  // which tells the caller to add a mark itself.
  const char16_t* next = find_pause(p + kPauseLength);
  *closed = next != nullptr;
  int n = 0;
  for (const char16_t* c = from; *c != 0 && c != next && n + 1 < room; ++c) out[n++] = *c;
  out[n] = 0;
  return true;
}

}  // namespace

TmqAheadState* tmq_voice_GetAheadState() { return &g_state; }
TmqAheadArea* tmq_voice_GetAheadSearchArea() { return &g_state.search; }
TmqAheadPreload* tmq_voice_GetAheadPreloadArea() { return &g_state.preload; }

void tmq_voice_InitObjectsAhead() {
  // This also clears the host hooks and settings held in the search area, so they have to be
  // installed after this call. The reset below then sets the fields whose empty value is not 0,
  // such as the selection.
  std::memset(static_cast<void*>(&g_state), 0, sizeof g_state);
  tmq_voice_ResetAheadArea(&g_state.search);
}

void tmq_voice_ResetObjectsAhead() {
  // In preloaded mode the records stay loaded and only the progress along them is forgotten;
  // otherwise the searched candidates go.
  if (g_state.mode == 1) {
    TmqAheadPreload& p = g_state.preload;
    p.previous = p.current = p.groupStart = p.groupEnd = -1;
  } else {
    tmq_voice_ResetAheadArea(&g_state.search);
  }
}

// Leaves preloaded mode and starts the search afresh. The records remain in memory, but
// UpdateObjectsAhead no longer looks at them.
void tmq_voice_ResetObjectsAheadIfSet() {
  if (g_state.mode != 1) return;
  g_state.mode = 0;
  tmq_voice_ResetAheadArea(&g_state.search);
}

int32_t tmq_voice_DecodeAheadList(TmqAheadPreload* p, const uint8_t* bytes, int32_t size) {
  if (p == nullptr) return 0;
  // Zeroed before any check, so a failed decode leaves an empty list and not the old one.
  p->count = 0;
  if (bytes == nullptr || size <= 0) return 0;
  // A trailing partial record is ignored: 130 bytes give two records. A block with more records
  // than fit is refused as a whole, not cut short.
  const int32_t n = size / kTmqAheadRecordBytes;
  if (n > kTmqAheadRecords) return 0;
  const ByteSpan all(bytes, static_cast<size_t>(size));
  for (int32_t i = 0; i < n; ++i) {
    const ByteSpan r = all.sub(static_cast<size_t>(i) * kTmqAheadRecordBytes, kTmqAheadRecordBytes);
    TmqAheadRecord& out = p->records[i];
    using namespace ahead_record;
    out.routePosition = r.i32(kRoutePosition);
    TmqNoticeHit& h = out.notice;
    h = TmqNoticeHit{};
    h.x = r.i32(kX), h.y = r.i32(kY);
    h.value8 = r.i32(kType), h.value36 = r.i32(kMark);
    h.value12 = r.i32(kRoadId), h.road_cell = r.i32(kCell);
    h.road_record = r.i16(kLink);
    h.direction = static_cast<int8_t>(r.u8(kDirection));
    h.value23 = static_cast<int8_t>(r.u8(kValue23));
    h.value24 = r.i32(kValue24), h.value28 = r.i32(kValue28);
    h.value32 = r.i16(kValue32), h.value34 = r.u16(kValue34), h.value40 = r.i16(kValue40);
    h.heading = r.u16(kHeading);
    h.distance = r.i32(kDistance);
    h.reserved[0] = r.i32(kReserved0), h.reserved[1] = r.i32(kReserved1);
  }
  p->count = n;
  return n;
}

int tmq_voice_LoadAheadList(TmqAheadItemReader read) {
  // The mode changes even when reading fails. The list is then empty, and UpdateObjectsAhead
  // passes on the 1 that UpdatePreloadedAhead returns for it instead of falling back to searching.
  g_state.mode = 1;
  TmqAheadPreload& p = g_state.preload;
  p.count = 0;
  p.groupCount = 0;
  p.previous = p.current = p.groupStart = p.groupEnd = -1;
  if (read == nullptr) return 0;
  constexpr int32_t kRoom = kTmqAheadRecords * kTmqAheadRecordBytes;
  static uint8_t block[kRoom];
  const int32_t got = read(kTmqAheadCatalogItem, kRoom, block);
  // A size that is negative or larger than the block is discarded, leaving the count at 0.
  if (got > 0 && got <= kRoom) tmq_voice_DecodeAheadList(&p, block, got);
  return 0;
}

int tmq_voice_AheadRouteDistance(const TmqAheadCandidate& c, const TmqAheadFix& fix, const TmqAheadServices& svc,
                                 int32_t limit, int32_t* distanceOut) {
  int32_t d = 0;
  if (!fix.routePresent) {
    // Without a route this is the straight distance, handed out even when it exceeds the limit.
    // With a route, distanceOut is written only on success.
    d = tmq_geo_MapDistanceInt(fix.x, fix.y, c.notice.x, c.notice.y);
    if (distanceOut != nullptr) *distanceOut = d;
    return d <= limit ? 1 : 0;
  }
  if (svc.routeDistance == nullptr ||
      svc.routeDistance(svc.context, c.notice.x, c.notice.y, kRouteCorridorMetres, limit, &d) != 1 || d > limit)
    return 0;
  if (distanceOut != nullptr) *distanceOut = d;
  return 1;
}

int32_t tmq_voice_ChooseAhead(TmqAheadArea* a, const TmqAheadFix& fix, const TmqAheadServices& svc, int32_t L) {
  if (a == nullptr) return -1;
  const bool routed = fix.routePresent;
  // With a route, nothing is chosen unless the match class is 1 or 2. Candidates chosen earlier
  // keep their state.
  if (routed && fix.matchClass != 1 && fix.matchClass != 2) return -1;
  if (!routed) L = kNoRouteLimit;
  bool qualifies[kTmqAheadCandidates] = {};
  for (int i = 0; i < a->count; ++i) {
    TmqAheadCandidate& c = a->candidates[i];
    c.offRoute = 0;
    // Held and announced candidates cannot start a new group. One that is no nearer than at its
    // first sighting is skipped too, which leaves out notices the vehicle is moving away from.
    const bool considered = c.passed == 0 && (c.state == TMQ_AHEAD_NEW || c.state == TMQ_AHEAD_CHOSEN) &&
                            c.distance <= L && c.distance < c.firstDistance;
    if (!considered) continue;
    if (routed) {
      // Being off the route closes the candidate, whereas one that is merely out of reach below is
      // excluded for this fix alone and tried again on the next.
      if (svc.onRoute == nullptr || svc.onRoute(svc.context, c.notice) == 0) {
        c.passed = 1;
        c.state = TMQ_AHEAD_DONE;
        c.offRoute = 1;
        continue;
      }
      int32_t d = 0;
      if (reach(c, fix, svc, L + kReachMargin, &d) == 1 && d <= L + kReachTaken)
        qualifies[i] = true;
      else
        c.offRoute = 1;
    } else {
      qualifies[i] = fix.gpsUsable && on_own_road(c, fix, svc);
    }
  }
  int32_t nearest = -1, chosen = -1, best = 255;
  for (int i = 0; i < a->count; ++i) {
    if (!qualifies[i]) continue;
    const TmqAheadCandidate& c = a->candidates[i];
    const int32_t type = notice_hit::type(c.notice);
    // Without a route, a near type for which the junction service returns nonzero cannot be the
    // nearest one, but it can still be chosen by weight.
    const bool nearOk = routed || !near_types(type) || svc.junctionBetween == nullptr ||
                        svc.junctionBetween(svc.context, c.notice) == 0;
    if (nearOk && (nearest < 0 || c.distance < a->candidates[nearest].distance)) nearest = i;
    const int32_t w = tmq_voice_AheadWeight(a, type);
    // A later candidate must be strictly nearer and no heavier to take over. A lighter one farther
    // off gets its chance in the group pass below.
    if (w <= best && (chosen < 0 || c.distance < a->candidates[chosen].distance)) {
      chosen = i;
      best = w;
    }
  }
  // Reached with a qualifying candidate only if all the weights exceed 255, which a host table may
  // hold.
  if (chosen < 0) chosen = nearest;
  if (chosen < 0) return -1;
  a->candidates[chosen].state = TMQ_AHEAD_CHOSEN;
  // The group is centred on the nearest notice, not the chosen one. With one of weight 4 at 90
  // metres and one of weight 2 at 110, the second is 20 metres away, joins the group and takes
  // over as chosen.
  const int32_t nearDistance = a->candidates[nearest >= 0 ? nearest : chosen].distance;
  const int32_t groupReach = routed ? L + kGroupSpread : kNoRouteLimit + kGroupSpread;
  for (int i = 0; i < a->count; ++i) {
    TmqAheadCandidate& c = a->candidates[i];
    // Type 1007 is closed without being announced. The test stands before the one for the chosen
    // index, so it covers that candidate as well.
    if (notice_hit::type(c.notice) == kType1007) {
      c.passed = 1;
      c.state = TMQ_AHEAD_DONE;
      continue;
    }
    if (i == chosen || c.passed != 0 || c.state == TMQ_AHEAD_DONE || c.offRoute != 0 ||
        c.distance >= c.firstDistance || std::abs(c.distance - nearDistance) > kGroupSpread)
      continue;
    if (reach(c, fix, svc, groupReach, nullptr) != 1) continue;
    c.state = TMQ_AHEAD_CHOSEN;
    if (tmq_voice_AheadWeight(a, notice_hit::type(c.notice)) <
        tmq_voice_AheadWeight(a, notice_hit::type(a->candidates[chosen].notice)))
      chosen = i;
  }
  return chosen;
}

int32_t tmq_voice_ReselectAhead(TmqAheadArea* a, const TmqAheadFix& fix, const TmqAheadServices& svc) {
  if (a == nullptr) return -1;
  const int32_t L = speed_limit(a, fix);
  // Starting at 256 lets a candidate of class 255 be picked when there is nothing better. Among
  // equal classes the farthest one wins.
  int32_t best = -1, bestClass = 256;
  for (int i = 0; i < a->count; ++i) {
    TmqAheadCandidate& c = a->candidates[i];
    if (!alive(c, TMQ_AHEAD_CHOSEN)) continue;
    // A held candidate may have gone out of reach while it waited; it is closed here so that it is
    // not announced late.
    if (reach(c, fix, svc, L, nullptr) != 1) {
      c.state = TMQ_AHEAD_DONE;
      c.passed = 1;
      continue;
    }
    const int32_t k = tmq_voice_AheadTypeClass(a, notice_hit::type(c.notice));
    if (k < bestClass || (k == bestClass && c.distance > a->candidates[best].distance)) {
      best = i;
      bestClass = k;
    }
  }
  return best;
}

void tmq_voice_TrackAhead(TmqAheadArea* a, const TmqAheadFix& fix, const TmqAheadServices& svc, int32_t L,
                          int32_t* limitOut, int32_t* distanceOut, bool resetSelected) {
  if (a == nullptr || a->selected < 0 || a->selected >= a->count) return;
  const TmqAheadCandidate& sel = a->candidates[a->selected];
  const TmqNoticeHit selected = sel.notice;
  int32_t D = sel.distance;
  for (int i = 0; i < a->count; ++i) {
    const TmqAheadCandidate& c = a->candidates[i];
    // The distance followed is that of the nearest open member of the group, which need not be the
    // selected one.
    if ((c.state == TMQ_AHEAD_CHOSEN || c.state == TMQ_AHEAD_DONE) && c.passed == 0) D = std::min(D, c.distance);
  }
  int32_t T = L;
  if (!fix.routePresent && tmq_voice_IsAheadTypeGroup2(notice_hit::type(selected)) == 0) {
    // A new point restarts the approach, otherwise the counter and closest distance of the
    // previous notice would carry over.
    if (!same_point(selected, a->trackedX, a->trackedY)) {
      a->trackedX = selected.x, a->trackedY = selected.y;
      a->limitAtSelection = L;
      a->closest = INT_MAX;
      a->approachCounter = 0;
    }
    T = L + kNoRouteLimit;
    if (D >= kNoRouteLimit) {
      a->approachCounter = 0;
      D = L - D;
    } else {
      // Near the point without a route, progress is counted in fixes, not metres. With L = 100, T
      // is 120 and successive fixes give 110, 100, 90 and then 80, where it stays.
      a->approachCounter = std::min(a->approachCounter + 1, kApproachSteps);
      D = T - 10 * a->approachCounter;
    }
  }
  // Updated before the tests, so closest is below D only when an earlier fix was nearer, meaning
  // the vehicle is moving away.
  a->closest = std::min(a->closest, D);
  // The share of the limit already covered, in whole percent. With T = 150 and D = 3 it is 98,
  // which counts as passed; the 5 metre rule catches D = 4 or 5 as well.
  const int32_t P = T > 0 ? (T - D) * 100 / T : 100;
  bool reselect = false;
  if (P >= kPassedPercent || D <= kPassedMetres || a->closest < D) {
    reselect = finish_group(a, nullptr);
    D = 0;
    a->closest = INT_MAX;
    if (resetSelected) a->selected = -1;
  } else if (T < D) {
    // True when the limit shrank because the vehicle slowed down. Chosen at a limit of 150 and now
    // 120 metres away with a limit of 100, the selected notice is still ahead, so its point is
    // left open while the others finish.
    const bool shrank = D < a->limitAtSelection && D > L;
    reselect = finish_group(a, shrank ? &selected : nullptr);
    if (resetSelected) a->selected = -1;
    a->closest = INT_MAX;
  }
  if (limitOut != nullptr) *limitOut = T;
  if (distanceOut != nullptr) *distanceOut = D;
  // Runs after finish_group, whose released candidates it ranks. The result may be -1 if none is
  // still within reach.
  if (reselect) a->selected = tmq_voice_ReselectAhead(a, fix, svc);
}

int tmq_voice_UpdateObjectsAhead(TmqAheadState* state, const TmqAheadFix& fix, const TmqAheadServices& svc,
                                 TmqNoticeHit* noticeOut, uint32_t options, TmqPhraseCode* phrases,
                                 int32_t* phraseCount, bool updateOnly) {
  // phraseCount brings the room in and takes the number of codes out, so it is read before being
  // cleared. The result is 0 with a notice, -1 without one, and 1 for an empty preloaded list.
  const int32_t capacity = phraseCount != nullptr ? *phraseCount : 0;
  if (phraseCount != nullptr) *phraseCount = 0;
  if (state == nullptr || noticeOut == nullptr) return -1;
  if ((options & kTmqAheadOptionOn) == 0 || fix.auxFlag) return -1;
  // In run mode 2 movement is required in place of a usable GPS position.
  if (fix.runMode == 2 ? fix.speedKmh <= 0 : !fix.gpsUsable) return -1;
  if (state->mode == 1) {
    int32_t room = capacity;
    const int r = tmq_voice_UpdatePreloadedAhead(state, fix, noticeOut, phrases, &room, updateOnly);
    if (phraseCount != nullptr) *phraseCount = room;
    return r;
  }
  TmqAheadArea* a = &state->search;
  const int32_t L = speed_limit(a, fix);
  const int32_t heading = fix.routePresent ? -1 : fix.heading;
  TmqNoticeHit hits[kTmqAheadCandidates];
  int32_t found = kTmqAheadCandidates;
  if (svc.findNotices == nullptr || svc.findNotices(svc.context, fix.x, fix.y, heading, hits, &found) != 0 ||
      found <= 0)
    return -1;
  found = std::min(found, kTmqAheadCandidates);
  // Merge, purge and choose must run in this order: the purge needs the fresh seen flags, and it
  // shifts indices, so an index chosen before it could point at another candidate.
  tmq_voice_MergeAheadHits(a, &svc, fix.routePresent, hits, found);
  tmq_voice_PurgeAheadCandidates(a);
  const int32_t C = tmq_voice_ChooseAhead(a, fix, svc, L);
  // Negative when an announced notice outranks the new ones: announced class 3 against new class 5
  // gives -2, and the new ones are held until finish_group releases them. With nothing announced
  // it is 255 - 5 = 250, and the new one is selected.
  const int32_t G = a->count == 0 ? -1 : lowest_class(a, TMQ_AHEAD_DONE) - lowest_class(a, TMQ_AHEAD_CHOSEN);
  if (C != -1) {
    if (G < 0) {
      for (int i = 0; i < a->count; ++i)
        if (alive(a->candidates[i], TMQ_AHEAD_CHOSEN)) a->candidates[i].state = TMQ_AHEAD_HELD;
    } else {
      a->selected = C;
      const TmqNoticeHit& n = a->candidates[C].notice;
      if (!same_point(n, a->trackedX, a->trackedY)) {
        a->trackedX = n.x, a->trackedY = n.y;
        a->limitAtSelection = L;
        a->closest = INT_MAX;
      }
    }
  }
  if (a->selected < 0 || a->selected >= a->count) {
    a->selected = -1;
    return -1;
  }
  const TmqAheadCandidate& sel = a->candidates[a->selected];
  // The group was finished on an earlier fix; the selection is let go here, as tracking for an
  // announcement leaves it in place.
  if (sel.state == TMQ_AHEAD_DONE && sel.passed != 0) {
    a->selected = -1;
    return -1;
  }
  if (updateOnly) {
    tmq_voice_TrackAhead(a, fix, svc, L, nullptr, nullptr, true);
    return -1;
  }
  *noticeOut = sel.notice;
  int32_t limit = L, ahead = 0;
  // Tracking comes before composing, so a group passed on this fix is not announced, while held
  // notices it releases can be. The selection is kept because ComposeAheadText needs it.
  tmq_voice_TrackAhead(a, fix, svc, L, &limit, &ahead, false);
  noticeOut->reserved[0] = limit;
  noticeOut->reserved[1] = ahead;
  // Expressed as a position along the route: driven 5000 metres with the notice 120 ahead gives
  // 5120.
  noticeOut->distance = fix.routeDriven + ahead;
  // The text is composed before the buffer is tested, so the candidates become done even when the
  // caller takes no phrases.
  if (const char16_t* text = tmq_voice_ComposeAheadText(a); text != nullptr && phrases != nullptr && capacity > 0) {
    phrases[0] = text_code(text);
    if (phraseCount != nullptr) *phraseCount = 1;
  }
  return 0;
}

int tmq_voice_UpdatePreloadedAhead(TmqAheadState* state, const TmqAheadFix& fix, TmqNoticeHit* noticeOut,
                                   TmqPhraseCode* phrases, int32_t* phraseCount, bool updateOnly) {
  const int32_t capacity = phraseCount != nullptr ? *phraseCount : 0;
  if (phraseCount != nullptr) *phraseCount = 0;
  if (state == nullptr || noticeOut == nullptr) return -1;
  TmqAheadPreload& p = state->preload;
  TmqAheadArea* a = &state->search;
  const int32_t count = std::clamp(p.count, 0, kTmqAheadRecords);
  if (count == 0) return 1;
  const int32_t V = fix.routeDriven;
  const int32_t L = speed_limit(a, fix);
  int32_t start = -1;
  for (int32_t i = 0; i < count; ++i) {
    TmqAheadRecord& r = p.records[i];
    alias_type(r.notice);
    // The walk ends at the first usable record ahead, whether or not it is within the limit, so
    // the records must be sorted by route position.
    if (r.routePosition <= V || skipped_class(a, notice_hit::type(r.notice))) continue;
    if (int64_t{r.routePosition} <= int64_t{V} + L) start = i;
    break;
  }
  if (start < 0) {
    // The walk ended without a group: a group driven past becomes the previous one.
    if (p.groupStart >= 0 && p.groupEnd >= 0 && p.groupEnd < count && p.records[p.groupEnd].routePosition <= V) {
      // Remembered so that a notice of the same type shortly after the one just passed can be
      // suppressed below.
      p.previous = p.current;
      p.current = p.groupStart = p.groupEnd = -1;
    }
    return -1;
  }
  // The group: records within 35 m of its best one.
  int32_t best = start, end = start;
  p.groupCount = 0;
  p.groupTypes[p.groupCount++] = notice_hit::type(p.records[start].notice);
  for (int32_t i = start + 1; i < count; ++i) {
    TmqAheadRecord& r = p.records[i];
    alias_type(r.notice);
    // The span is measured from the best record, which may move: with the best at 100, a record at
    // 130 of a lower class becomes the best and the group then reaches to 165.
    if (int64_t{r.routePosition} > int64_t{p.records[best].routePosition} + kPreloadGroupSpan) break;
    const int32_t type = notice_hit::type(r.notice);
    if (skipped_class(a, type)) continue;
    if (tmq_voice_AheadTypeClass(a, type) < tmq_voice_AheadTypeClass(a, notice_hit::type(p.records[best].notice)))
      best = i;
    const int32_t key = tmq_voice_AheadSortKey(a, type);
    // Insertion sort by key; stopping at an equal key puts the new type after it and so keeps road
    // order among equals.
    int32_t at = p.groupCount;
    while (at > 0 && tmq_voice_AheadSortKey(a, p.groupTypes[at - 1]) > key) --at;
    if (p.groupCount < kTmqAheadRecords) {
      std::memmove(p.groupTypes + at + 1, p.groupTypes + at, sizeof(int32_t) * static_cast<size_t>(p.groupCount - at));
      p.groupTypes[at] = type;
      ++p.groupCount;
    }
    end = i;
  }
  TmqAheadRecord& B = p.records[best];
  const int32_t bType = notice_hit::type(B.notice);
  // While one record is current, another of the same type stays silent, so a series of equal
  // notices is not announced one by one.
  if (p.current >= 0 && p.current < count && p.current != best && notice_hit::type(p.records[p.current].notice) == bType)
    return -1;
  if (p.previous >= 0 && p.previous < count && p.previous != best &&
      notice_hit::type(p.records[p.previous].notice) == bType &&
      int64_t{B.routePosition} - p.records[p.previous].routePosition <= kPreloadRepeatGap)
    return -1;
  // Positions are the catalogue's: B lies ahead, within the limit.
  const int32_t ahead = static_cast<int32_t>(int64_t{B.routePosition} - V);
  if (p.current != best) {
    B.notice.reserved[1] = ahead;
    p.current = best;
  }
  if (updateOnly) return -1;
  *noticeOut = B.notice;
  noticeOut->reserved[0] = L;
  noticeOut->reserved[1] = ahead;
  noticeOut->distance = B.routePosition;
  // Only a group that grows is announced again. Going from records 4 to 6 to 5 to 6 after passing
  // one stays silent; 5 to 7 speaks.
  const bool newGroup = p.groupStart < 0 || p.groupEnd < 0 || start < p.groupStart || end > p.groupEnd;
  if (!newGroup) return 0;
  // Stored before asking the host, so a group it refuses to play is not tried again on the next
  // fix.
  p.groupStart = start;
  p.groupEnd = end;
  if (a->canPlay == nullptr || a->canPlay(kAheadPromptKind, 1) != 1) return 0;
  a->text[0] = 0;
  char16_t part[kTmqAheadTextChars];
  const char16_t* first = phrase_of(a, p.groupTypes[0]);
  // The first phrase must contain a mark, since the opening part ends there.
  if (first == nullptr || find_pause(first) == nullptr) return -1;
  tmq_voice_AheadTextPart(first, 1, part, kTmqAheadTextChars);
  append(a, part);
  // Each type of the group once, in sort order: its text from its first mark
  // up to its next one (a mark closes a text that has none); the last type
  // keeps its closing part.
  int32_t last = -1;
  for (int32_t g = 0; g < p.groupCount; ++g) {
    bool repeated = false;
    // Equal types need not be adjacent, as 1001 and 1002 share a sort key. In 1001, 1002, 1001 the
    // last new type is at index 1, and its phrase closes the text.
    for (int32_t h = 0; h < g && !repeated; ++h) repeated = p.groupTypes[h] == p.groupTypes[g];
    if (!repeated) last = g;
  }
  for (int32_t g = 0; g <= last; ++g) {
    bool repeated = false;
    for (int32_t h = 0; h < g && !repeated; ++h) repeated = p.groupTypes[h] == p.groupTypes[g];
    if (repeated) continue;
    const char16_t* text = phrase_of(a, p.groupTypes[g]);
    bool closed = false;
    if (!after_first_mark(text, part, kTmqAheadTextChars, &closed)) return -1;
    if (g == last) {
      // The last type adds everything from its first mark on. "A[W]B[W]C" followed by "A[W]D[W]E"
      // gives "A[W]B[W]D[W]E".
      append(a, find_pause(text));
    } else {
      append(a, part);
      if (!closed) append(a, kPause);
    }
  }
  if (a->text[0] == 0) return 0;
  if (phrases != nullptr && capacity > 0) {
    phrases[0] = text_code(a->text);
    if (phraseCount != nullptr) *phraseCount = 1;
  }
  return 0;
}

void tmq_voice_DrawObjectsAhead(const TmqAheadState* state, const TmqAheadFix& fix, const TmqAheadServices& svc,
                                TmqAheadDrawFn draw, TmqAheadProjectFn project, const int32_t mapRect[4],
                                const int32_t clipRect[4], int32_t dx, int32_t dy, int32_t margin, void* tag) {
  if (state == nullptr || draw == nullptr || project == nullptr || clipRect == nullptr) return;
  const auto place = [&](const TmqNoticeHit& n, int highlight) {
    int32_t sx = 0, sy = 0;
    // A nonzero result means the point has no screen position, and the notice is skipped.
    if (project(tag, n.x, n.y, &sx, &sy) != 0) return;
    sx += dx, sy += dy;
    if (sx < clipRect[0] - margin || sx > clipRect[2] + margin || sy < clipRect[1] - margin ||
        sy > clipRect[3] + margin)
      return;
    // Packs y into the high and x into the low 16 bits: (10, 20) becomes 0x0014000A. Masking x
    // keeps a negative value from spilling into y.
    const uint32_t point = (static_cast<uint32_t>(sx) & 0xFFFFu) | (static_cast<uint32_t>(sy) << 16);
    draw(n, point, highlight, tag);
  };
  const auto inMap = [&](const TmqNoticeHit& n) {
    // The corners may come in either order. Without a map rectangle no candidate is drawn, while
    // preloaded and freshly searched notices do not go through this test.
    return mapRect != nullptr && n.x >= std::min(mapRect[0], mapRect[2]) && n.x <= std::max(mapRect[0], mapRect[2]) &&
           n.y >= std::min(mapRect[1], mapRect[3]) && n.y <= std::max(mapRect[1], mapRect[3]);
  };
  if (state->mode == 1) {
    const TmqAheadPreload& p = state->preload;
    if (p.current >= 0 && p.current < std::clamp(p.count, 0, kTmqAheadRecords)) place(p.records[p.current].notice, 1);
    return;
  }
  const TmqAheadArea& a = state->search;
  if (a.count > 0) {
    for (int i = 0; i < a.count; ++i) {
      const TmqAheadCandidate& c = a.candidates[i];
      if (!inMap(c.notice)) continue;
      // Highlighting lasts from being chosen until being passed. Held candidates are drawn plain.
      const bool announcing = c.state == TMQ_AHEAD_CHOSEN || (c.state == TMQ_AHEAD_DONE && c.passed == 0);
      place(c.notice, announcing ? 1 : 0);
    }
    return;
  }
  // No candidates: the notices of a fresh search, none highlighted.
  if (svc.findNotices == nullptr) return;
  TmqNoticeHit hits[kTmqAheadCandidates];
  int32_t found = kTmqAheadCandidates;
  if (svc.findNotices(svc.context, fix.x, fix.y, fix.routePresent ? -1 : fix.heading, hits, &found) != 0) return;
  for (int32_t i = 0; i < std::min(found, kTmqAheadCandidates); ++i) place(hits[i], 0);
}

namespace {

int find_notices(void*, int32_t x, int32_t y, int32_t heading, TmqNoticeHit* hits, int32_t* count) {
  return tmq_dal_find_notices(x, y, kSearchRadius, heading, kSearchTolerance, 0, count, hits);
}
// A notice record names its second link when the notice applies between two
// links; a record without one applies on its first link alone.
TmqWalkContext walk_of(const TmqNoticeHit& n) {
  TmqWalkContext w{};
  w.start_cell = n.road_cell;
  w.start_link = n.road_record;
  w.start_direction = n.direction;
  // Both the cell and a positive link number are needed. Otherwise the target equals the start,
  // and the walk covers that one link.
  const bool second = n.value24 != 0 && n.value32 > 0;
  w.target_cell = second ? n.value24 : n.road_cell;
  w.target_link = second ? n.value32 : n.road_record;
  return w;
}
int on_route(void*, const TmqNoticeHit& n) {
  const TmqWalkContext w = walk_of(n);
  return tmq_dal_is_link_on_path(&w);
}
int junction_between(void*, const TmqNoticeHit& n) {
  const TmqWalkContext w = walk_of(n);
  return tmq_dal_walk_links(&w);
}
int32_t link_road_ids(void*, int32_t cell, int32_t link, TmqCellRoadId* pairs, int32_t capacity) {
  return tmq_dal_get_link_road_ids(cell, link, pairs, capacity);
}

}  // namespace

// Does not fill in routeDistance. A caller with a route has to supply it, because
// AheadRouteDistance reaches nothing while it is null.
TmqAheadServices tmq_voice_DefaultAheadServices() {
  TmqAheadServices svc;
  svc.findNotices = find_notices;
  svc.onRoute = on_route;
  svc.junctionBetween = junction_between;
  svc.linkRoadIds = link_road_ids;
  return svc;
}
