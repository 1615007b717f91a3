// Road notices ahead of the vehicle (warning signs of the notice layer): the
// candidates found around the vehicle, the tables that rank them, and the
// announcement text composed from the phrase texts of their types.
#pragma once

#include <climits>
#include <cstdint>

#include "dal/road_network.h"
#include "voice/voice_types.h"

inline constexpr int kTmqAheadCandidates = 200;
inline constexpr int kTmqAheadSpokenTypes = 30;
inline constexpr int kTmqAheadTextChars = 256;
inline constexpr int kTmqAheadRecords = 512;
inline constexpr int32_t kTmqAheadRecordBytes = 60;
// Catalogue item of a route's preloaded objects.
inline constexpr uint32_t kTmqAheadCatalogItem = 128;
// Route-following option word: the objects ahead are announced.
inline constexpr uint32_t kTmqAheadOptionOn = 0x20;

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
// The announced notice (route following's object record): the distance word
// holds the route position, the two words after it the distance limit in
// force and the distance ahead.
inline int32_t route_position(const TmqNoticeHit& h) { return h.distance; }
inline int32_t limit(const TmqNoticeHit& h) { return h.reserved[0]; }
inline int32_t ahead(const TmqNoticeHit& h) { return h.reserved[1]; }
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

// One preloaded object: its route position (metres from the route's start)
// and its notice record.
struct TmqAheadRecord {
  int32_t routePosition;
  TmqNoticeHit notice;
};

// The preload-mode work area: a route's object list walked by route position.
struct TmqAheadPreload {
  TmqAheadRecord records[kTmqAheadRecords];
  int32_t groupTypes[kTmqAheadRecords];
  int32_t groupCount;
  int32_t count;
  int32_t previous, current;  // announced records, -1 none
  int32_t groupStart, groupEnd;
};

// The objects ahead of the engine: the mode (1 preload, 0 search) and both
// work areas; the preload area shares the search area's settings and text.
struct TmqAheadState {
  int32_t mode;
  TmqAheadArea search;
  TmqAheadPreload preload;
};

// The vehicle of one fix as the objects ahead read it.
struct TmqAheadFix {
  int32_t x = 0, y = 0;
  int32_t heading = 0;       // matched heading
  int8_t runMode = 0;        // 2: simulated drive
  int32_t matchClass = 0;    // 1, 2: on a road
  bool alongLink = false;    // the state word's direction bit (29)
  int32_t cellId = 0, linkIndex = -1;
  int32_t speedKmh = 0;      // the matched speed
  bool gpsUsable = false;
  bool auxFlag = false;      // dead reckoning: no notices
  bool routePresent = false;
  int32_t routeDriven = 0;   // metres driven along the route
};

// What the per-fix step asks of route following and the map data; null
// entries answer "no".
struct TmqAheadServices {
  void* context = nullptr;
  // The distance along the route ahead to a point lying within `corridor`
  // metres of it and at most `limit` metres ahead: 1 with `distance`, else 0.
  int (*routeDistance)(void* context, int32_t x, int32_t y, int32_t corridor, int32_t limit,
                       int32_t* distance) = nullptr;
  // 1 when the notice's links lie on the route (its first with its direction).
  int (*onRoute)(void* context, const TmqNoticeHit& notice) = nullptr;
  // 1 when a junction comes between the notice's two links.
  int (*junctionBetween)(void* context, const TmqNoticeHit& notice) = nullptr;
  // The (cell, road id) pairs of the vehicle's link: their number.
  int32_t (*linkRoadIds)(void* context, int32_t cell, int32_t link, TmqCellRoadId* pairs, int32_t capacity) = nullptr;
  // The notices around a point (radius 1200 m, tolerance 35 degrees, heading
  // -1 for none): 0 with `count` (capacity in) hits, else an error.
  int (*findNotices)(void* context, int32_t x, int32_t y, int32_t heading, TmqNoticeHit* hits,
                     int32_t* count) = nullptr;
};
// Notice search and route tests on the map data engine and the planned route
// shape (routeDistance stays empty: it needs guidance).
TmqAheadServices tmq_voice_DefaultAheadServices();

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
void tmq_voice_MergeAheadHits(TmqAheadArea* area, const TmqAheadServices* svc, bool routed, const TmqNoticeHit* hits,
                              int32_t count);
void tmq_voice_PurgeAheadCandidates(TmqAheadArea* area);
// The announcement of the chosen candidates into the area's text; null when
// there is nothing to say.
const char16_t* tmq_voice_ComposeAheadText(TmqAheadArea* area);

// ---- the engine's objects ahead ----
TmqAheadState* tmq_voice_GetAheadState();
TmqAheadArea* tmq_voice_GetAheadSearchArea();
TmqAheadPreload* tmq_voice_GetAheadPreloadArea();
// Engine start-up: search mode, the built-in tables, no candidates.
void tmq_voice_InitObjectsAhead();
// Resets the current mode's work area (every new route).
void tmq_voice_ResetObjectsAhead();
// A cancelled or cleared route: back to search mode, the candidates reset.
void tmq_voice_ResetObjectsAheadIfSet();
// Route loading from a catalogue entry: preload mode with the entry's list
// (empty when the item is missing, unreadable or longer than 512 records).
// `read` answers the bytes read of an item, negative on failure. 0.
using TmqAheadItemReader = int32_t (*)(uint32_t type, int32_t capacity, void* buffer);
int tmq_voice_LoadAheadList(TmqAheadItemReader read);
// The preloaded list decoded from an item's bytes (60-byte records): the
// number of records taken, 0 for an item that does not fit the list.
int32_t tmq_voice_DecodeAheadList(TmqAheadPreload* preload, const uint8_t* bytes, int32_t size);

// Candidate ranking steps of the per-fix update (search mode).
int32_t tmq_voice_ChooseAhead(TmqAheadArea* area, const TmqAheadFix& fix, const TmqAheadServices& svc, int32_t limit);
void tmq_voice_TrackAhead(TmqAheadArea* area, const TmqAheadFix& fix, const TmqAheadServices& svc, int32_t limit,
                          int32_t* limitOut, int32_t* distanceOut, bool resetSelected);
int32_t tmq_voice_ReselectAhead(TmqAheadArea* area, const TmqAheadFix& fix, const TmqAheadServices& svc);
// 1 when the candidate is reached within `limit` metres (along the route when
// there is one), with the distance.
int tmq_voice_AheadRouteDistance(const TmqAheadCandidate& c, const TmqAheadFix& fix, const TmqAheadServices& svc,
                                 int32_t limit, int32_t* distanceOut);

// The per-fix step for route following. `phraseCount` holds the capacity of
// `phrases` on entry. 0 with `noticeOut` holding the object to show
// (`phraseCount` 1 when the first code is a new announcement text, else 0);
// -1 nothing (always with `updateOnly`); 1 in preload mode with an empty list.
int tmq_voice_UpdateObjectsAhead(TmqAheadState* state, const TmqAheadFix& fix, const TmqAheadServices& svc,
                                 TmqNoticeHit* noticeOut, uint32_t options, TmqPhraseCode* phrases,
                                 int32_t* phraseCount, bool updateOnly);
int tmq_voice_UpdatePreloadedAhead(TmqAheadState* state, const TmqAheadFix& fix, TmqNoticeHit* noticeOut,
                                   TmqPhraseCode* phrases, int32_t* phraseCount, bool updateOnly);

// The map view's drawing of the objects ahead: `draw` gets each object with
// its screen point (x in the low, y in the high 16 bits) and 1 for an object
// being announced. `project` turns a map point into a screen point (0 on
// success); `mapRect` x0, y0, x1, y1; `clipRect` left, top, right, bottom.
using TmqAheadDrawFn = void (*)(const TmqNoticeHit& notice, uint32_t point, int highlight, void* tag);
using TmqAheadProjectFn = int (*)(void* tag, int32_t x, int32_t y, int32_t* sx, int32_t* sy);
void tmq_voice_DrawObjectsAhead(const TmqAheadState* state, const TmqAheadFix& fix, const TmqAheadServices& svc,
                                TmqAheadDrawFn draw, TmqAheadProjectFn project, const int32_t mapRect[4],
                                const int32_t clipRect[4], int32_t dx, int32_t dy, int32_t margin, void* tag);
