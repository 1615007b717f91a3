// Road notices ahead: ranking tables, merging searches into the candidates
// and the announcement text.
#include "voice/objects_ahead.h"

#include <algorithm>
#include <cstring>

#include "voice/voice.h"

namespace {

constexpr int32_t kFirstType = 1001, kLastType = 1020;
constexpr int32_t kAliasOf1001 = 1900;
constexpr int32_t kPhraseOffset = 713;  // phrase id = type - 713
constexpr int32_t kLastTextType = 1030;
constexpr int kAheadPromptKind = 6;
constexpr int32_t kRouteCorridorMetres = 20, kRouteReachMetres = 2100;
constexpr int32_t kBuiltInWeights[20] = {2, 2, 2, 2, 4, 4, 15, 3, 3, 4, 4, 3, 4, 4, 3, 4, 4, 3, 3, 2};
const char16_t kPause[] = u"[W]";
constexpr int kPauseLength = 3;

const char16_t* find_pause(const char16_t* s) {
  for (; *s != 0; ++s)
    if (s[0] == kPause[0] && s[1] == kPause[1] && s[1] != 0 && s[2] == kPause[2]) return s;
  return nullptr;
}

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
  size_t n = 0;
  while (a->text[n] != 0) ++n;
  for (size_t i = 0; s[i] != 0 && n + 1 < kTmqAheadTextChars; ++i) a->text[n++] = s[i];
  a->text[n] = 0;
}

const char16_t* phrase_of(TmqAheadArea* a, int32_t type) {
  if (type > kLastTextType || a->phraseText == nullptr) return nullptr;
  return a->phraseText(type - kPhraseOffset);
}

void append_part(TmqAheadArea* a, int32_t type, int part) {
  if (part == 2) {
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

int32_t tmq_voice_AheadTypeClass(const TmqAheadArea* a, int32_t type) {
  if (a != nullptr && a->settings.typeClass != nullptr) return a->settings.typeClass(type);
  return built_in_class(type);
}

int32_t tmq_voice_AheadSortKey(const TmqAheadArea* a, int32_t type) {
  return near_types(type) ? 0 : tmq_voice_AheadTypeClass(a, type);
}

int32_t tmq_voice_AheadWeight(const TmqAheadArea* a, int32_t type) {
  if (type < kFirstType || type > kLastType) return 255;
  const int32_t* w = a != nullptr && a->settings.weights != nullptr ? a->settings.weights : kBuiltInWeights;
  return w[type - kFirstType];
}

int32_t tmq_voice_AheadLimitBySpeed(const TmqAheadArea* a, int32_t kmh) {
  if (a != nullptr && a->settings.limit != nullptr) return a->settings.limit(kmh);
  return kmh < 50 ? 100 : kmh < 101 ? 150 : 200;
}

int tmq_voice_IsAheadTypeGroup2(int32_t t) {
  return t == 2001 || t == 2002 || t == 2004 || t == 2005 || t == 2007 || (t >= 2009 && t <= 2012) ? 1 : 0;
}

int tmq_voice_AheadTextPart(const char16_t* text, int part, char16_t* out, int room) {
  if (out == nullptr || room <= 0) return 0;
  out[0] = 0;
  if (text == nullptr || part < 1) return 0;
  // Part 1 runs up to the first mark; part k opens with mark k - 1.
  const char16_t* from = text;
  for (int k = 1; k < part; ++k) {
    from = find_pause(k == 1 ? text : from + kPauseLength);
    if (from == nullptr) return 0;
  }
  const char16_t* to = find_pause(part == 1 ? text : from + kPauseLength);
  int n = 0;
  for (const char16_t* c = from; *c != 0 && c != to && n + 1 < room; ++c) out[n++] = *c;
  out[n] = 0;
  return n;
}

void tmq_voice_ResetAheadArea(TmqAheadArea* a) {
  if (a == nullptr) return;
  a->selected = -1;
  a->count = 0;
  a->closest = INT_MAX;
  std::memset(a->candidates, 0, sizeof a->candidates);
}

int tmq_voice_SetAheadSettings(TmqAheadArea* a, const TmqAheadSettings* s) {
  if (a == nullptr || s == nullptr) return TMQ_VOICE_BAD_ARGUMENT;
  a->settings = *s;
  if (s->weightCount != 20) {
    a->settings.weights = nullptr;
    a->settings.weightCount = 0;
    return TMQ_VOICE_BAD_ARGUMENT;
  }
  return 0;
}

void tmq_voice_MergeAheadHits(TmqAheadArea* a, TmqVoiceGuide* vg, const TmqNoticeHit* hits, int32_t count) {
  if (a == nullptr || hits == nullptr) return;
  for (int i = 0; i < a->count; ++i) a->candidates[i].seen = 0;
  const bool routed = vg != nullptr && tmq_gd_HasRoute(vg->guide);
  for (int32_t h = 0; h < count; ++h) {
    TmqNoticeHit hit = hits[h];
    if (notice_hit::type(hit) == kAliasOf1001) {
      notice_hit::set_type(hit, kFirstType);
      notice_hit::set_mark(hit, kAliasOf1001);
    } else if (notice_hit::type(hit) < kFirstType || notice_hit::type(hit) > kLastType) {
      continue;
    }
    int at = -1;
    for (int i = 0; i < a->count && at < 0; ++i) {
      const TmqNoticeHit& c = a->candidates[i].notice;
      if (notice_hit::road_id(c) == notice_hit::road_id(hit) && c.road_cell == hit.road_cell &&
          notice_hit::type(c) == notice_hit::type(hit) && c.x == hit.x && c.y == hit.y)
        at = i;
    }
    if (at < 0) {
      if (a->count >= kTmqAheadCandidates) break;
      at = a->count++;
      a->candidates[at] = TmqAheadCandidate{};
      a->candidates[at].notice = hit;
      a->candidates[at].firstDistance = hit.distance;
    }
    TmqAheadCandidate& c = a->candidates[at];
    if (c.passed) continue;
    c.seen = 1;
    c.distance = hit.distance;
    int32_t along = 0;
    if (routed &&
        tmq_voice_RouteDistanceToPoint(vg, hit.x, hit.y, kRouteCorridorMetres, kRouteReachMetres, &along) == 1)
      c.distance = along;
  }
}

void tmq_voice_PurgeAheadCandidates(TmqAheadArea* a) {
  if (a == nullptr) return;
  int kept = 0, selected = -1;
  for (int i = 0; i < a->count; ++i) {
    if (a->candidates[i].seen == 0) continue;
    if (a->selected == i) selected = kept;
    a->candidates[kept++] = a->candidates[i];
  }
  a->count = kept;
  a->selected = selected;
}

const char16_t* tmq_voice_ComposeAheadText(TmqAheadArea* a) {
  if (a == nullptr) return nullptr;
  bool any = false;
  for (int i = 0; i < a->count; ++i) any = any || a->candidates[i].state == TMQ_AHEAD_CHOSEN;
  if (!any) return nullptr;
  std::memset(a->spokenTypes, 0, sizeof a->spokenTypes);
  a->text[0] = 0;
  if (a->canPlay == nullptr || a->canPlay(kAheadPromptKind, 1) != 1) {
    for (int i = 0; i < a->count; ++i)
      if (alive(a->candidates[i], TMQ_AHEAD_CHOSEN)) a->candidates[i].state = TMQ_AHEAD_DONE;
    return nullptr;
  }
  TmqAheadCandidate* s = a->selected >= 0 && a->selected < a->count ? &a->candidates[a->selected] : nullptr;
  TmqAheadCandidate* t = nullptr;
  if (s != nullptr && alive(*s, TMQ_AHEAD_CHOSEN)) {
    const int32_t st = notice_hit::type(s->notice);
    append_part(a, st, 1);
    if (near_types(st)) {
      for (int i = 0; i < a->count; ++i) {
        TmqAheadCandidate& c = a->candidates[i];
        if (!alive(c, TMQ_AHEAD_CHOSEN)) continue;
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
    char16_t* at = a->text + (p - a->text);
    size_t rest = 0;
    while (at[kPauseLength + rest] != 0) ++rest;
    std::memmove(at, at + kPauseLength, (rest + 1) * sizeof(char16_t));
  }
  return a->text;
}
