// Road notices ahead of the vehicle (warning signs of the notice layer): the
// candidates found around the vehicle, the tables that rank them, and the
// announcement text composed from the phrase texts of their types.
#pragma once

#include <climits>
#include <cstdint>

#include "dal/road_network/road_records.h"
#include "voice/approach_point.h"
#include "voice/prompt_events.h"

inline constexpr int kTmqAheadCandidates = 200;
inline constexpr int kTmqAheadSpokenTypes = 30;
inline constexpr int kTmqAheadTextChars = 256;

// What the host hands in (option type 1).
struct TmqAheadSettings {
  const int32_t* weights;  // per type 1001..1020, lower wins; null: the built-in table
  int32_t weightCount;     // must be 20
  int32_t (*limit)(int32_t kmh);
  int32_t (*typeClass)(int32_t type);
};

// The fields of a notice record as the notices ahead read them.
namespace notice_hit {
inline int32_t type(const TmqNoticeHit& h) { return h.value8; }
inline int32_t mark(const TmqNoticeHit& h) { return h.value36; }
inline int32_t road_id(const TmqNoticeHit& h) { return h.value12; }
inline void set_type(TmqNoticeHit& h, int32_t v) { h.value8 = v; }
inline void set_mark(TmqNoticeHit& h, int32_t v) { h.value36 = v; }
}  // namespace notice_hit

enum : int32_t {
  TMQ_AHEAD_NEW = 0,
  TMQ_AHEAD_CHOSEN = 1,
  TMQ_AHEAD_DONE = 2,  // announced or dropped
  TMQ_AHEAD_HELD = 3,
};

struct TmqAheadCandidate {
  TmqNoticeHit notice;
  int32_t firstDistance;
  int32_t distance;  // metres, along the route when there is one
  int32_t seen;
  int32_t state;
  int32_t passed;  // never cleared again
  int32_t offRoute;
};

// The search-mode work area.
struct TmqAheadArea {
  TmqAheadSettings settings;
  char16_t text[kTmqAheadTextChars];
  int32_t count;
  int32_t selected;
  int32_t limitAtSelection;
  int32_t closest;
  int32_t approachCounter;
  int32_t trackedX, trackedY;
  TmqAheadCandidate candidates[kTmqAheadCandidates];
  int32_t spokenTypes[kTmqAheadSpokenTypes];
  // The voice module's phrase texts and play test; tests replace them.
  const char16_t* (*phraseText)(int32_t phrase);
  int (*canPlay)(int kind, int sameKind);
};

// Class of a type (lower is more urgent, 255 never announced by class), its
// sort key, its weight and the distance limit of a speed.
int32_t tmq_voice_AheadTypeClass(const TmqAheadArea* area, int32_t type);
int32_t tmq_voice_AheadSortKey(const TmqAheadArea* area, int32_t type);
int32_t tmq_voice_AheadWeight(const TmqAheadArea* area, int32_t type);
int32_t tmq_voice_AheadLimitBySpeed(const TmqAheadArea* area, int32_t kmh);
int tmq_voice_IsAheadTypeGroup2(int32_t type);
// Part k of a phrase text split at its "[W]" marks into out (at most `room`
// characters with the terminator): the number of characters, 0 when the part
// does not exist.
int tmq_voice_AheadTextPart(const char16_t* text, int part, char16_t* out, int room);

void tmq_voice_ResetAheadArea(TmqAheadArea* area);
int tmq_voice_SetAheadSettings(TmqAheadArea* area, const TmqAheadSettings* settings);
// Merges a notice search into the candidates; with a route the distance
// becomes the distance along it where the notice lies beside it.
void tmq_voice_MergeAheadHits(TmqAheadArea* area, TmqVoiceGuide* vg, const TmqNoticeHit* hits, int32_t count);
void tmq_voice_PurgeAheadCandidates(TmqAheadArea* area);
// The announcement of the chosen candidates into the area's text; null when
// there is nothing to say.
const char16_t* tmq_voice_ComposeAheadText(TmqAheadArea* area);
