// Prompt events of the guidance objects ahead: the prompt windows of an
// object, the one event list shared by all objects with its conflict and
// overlap rules, the distance bands that name a distance, the scheduling of
// an object's events and the per-fix selection of the due event.
//
// The events, the window and band tables and the prompt start state sit in
// the voice record `TmqVoiceGuide` beside guidance's work area, which they
// read (objects, ring, parameters) but do not change.
#pragma once

#include <cstdint>

#include "dal/road_network.h"
#include "guide/guide_work.h"

// ---- one prompt event ----
// flags: bits 0-4 slot, 5 chained, 6 suppressed, 7 aligned, 8 spoken, 9-14
// distance code (hundreds of metres), 15-18 window sub-kind, 19-21 road
// level, 22-25 event kind. start/end: object distances at which the window
// opens and closes (end not above start).
struct TmqPromptEvent {
  uint32_t flags;
  int32_t start;
  int32_t end;
};

enum : int {
  TMQ_EVENT_PLAIN = 0,
  TMQ_EVENT_APPROACH = 1,
  TMQ_EVENT_EARLY = 2,
  TMQ_EVENT_WINDOW = 3,
  TMQ_EVENT_FAR_POINT = 4,
  TMQ_EVENT_SLOT_SIX = 5,
  TMQ_EVENT_SIDE_ROAD = 6,
  TMQ_EVENT_SINGLE = 7,
  TMQ_EVENT_EXIT = 8,
};

namespace prompt_event {
inline uint32_t field(uint32_t f, int at, int n) { return (f >> at) & ((1u << n) - 1); }
inline void put(uint32_t& f, int at, int n, uint32_t v) {
  const uint32_t m = ((1u << n) - 1) << at;
  f = (f & ~m) | ((v << at) & m);
}
inline int slot(const TmqPromptEvent& e) { return static_cast<int>(field(e.flags, 0, 5)); }
inline bool chained(const TmqPromptEvent& e) { return field(e.flags, 5, 1) != 0; }
inline bool suppressed(const TmqPromptEvent& e) { return field(e.flags, 6, 1) != 0; }
inline bool aligned(const TmqPromptEvent& e) { return field(e.flags, 7, 1) != 0; }
inline bool spoken(const TmqPromptEvent& e) { return field(e.flags, 8, 1) != 0; }
inline int code(const TmqPromptEvent& e) { return static_cast<int>(field(e.flags, 9, 6)); }
inline int sub_kind(const TmqPromptEvent& e) { return static_cast<int>(field(e.flags, 15, 4)); }
inline int level(const TmqPromptEvent& e) { return static_cast<int>(field(e.flags, 19, 3)); }
inline int kind(const TmqPromptEvent& e) { return static_cast<int>(field(e.flags, 22, 4)); }
inline void set_slot(TmqPromptEvent& e, int v) { put(e.flags, 0, 5, static_cast<uint32_t>(v)); }
inline void set_chained(TmqPromptEvent& e, bool on) { put(e.flags, 5, 1, on ? 1 : 0); }
inline void set_suppressed(TmqPromptEvent& e, bool on) { put(e.flags, 6, 1, on ? 1 : 0); }
inline void set_aligned(TmqPromptEvent& e, bool on) { put(e.flags, 7, 1, on ? 1 : 0); }
inline void set_spoken(TmqPromptEvent& e, bool on) { put(e.flags, 8, 1, on ? 1 : 0); }
inline void set_code(TmqPromptEvent& e, int v) {
  put(e.flags, 9, 6, static_cast<uint32_t>(v < 0 ? 0 : v > 63 ? 63 : v));
}
inline void set_sub_kind(TmqPromptEvent& e, int v) { put(e.flags, 15, 4, static_cast<uint32_t>(v)); }
inline void set_level(TmqPromptEvent& e, int v) { put(e.flags, 19, 3, static_cast<uint32_t>(v)); }
inline void set_kind(TmqPromptEvent& e, int v) { put(e.flags, 22, 4, static_cast<uint32_t>(v)); }
// Approach, far-point and slot-six events keep their slot when the objects
// ahead move up.
inline bool fixed_slot(const TmqPromptEvent& e) {
  const int k = kind(e);
  return k == TMQ_EVENT_APPROACH || k == TMQ_EVENT_FAR_POINT || k == TMQ_EVENT_SLOT_SIX;
}
}  // namespace prompt_event

// ---- the prompt windows of one object, near (index 0) to far ----
inline constexpr int kTmqPromptWindowsMax = 7;
struct TmqPromptWindows {
  int16_t level;
  uint8_t objectType;
  uint8_t count;
  int16_t code[kTmqPromptWindowsMax];
  uint8_t subKind[8];
  int16_t start[8];
  int16_t end[8];
  uint32_t head;
};

// ---- distance bands: lower < d <= upper names the band's phrase ----
struct TmqDistanceBand {
  int16_t lower;
  int16_t upper;
  int32_t phrase;
};
struct TmqDistanceBands {
  int16_t unit;  // 0 metres, 6 feet, 8 yards
  int16_t count;
  TmqDistanceBand bands[32];
};

inline constexpr int kTmqPromptEventsMax = 32;
inline constexpr int kTmqPromptNameChars = 64;

// Prompt start state.
enum : uint8_t { TMQ_PROMPT_START_REBUILT = 0, TMQ_PROMPT_START_RESTART = 1, TMQ_PROMPT_START_STARTED = 2 };

struct TmqVoiceGuide {
  TmqGuideEngine* guide = nullptr;  // work area, route and matched position
  int8_t eventCount = 0;
  TmqPromptEvent events[kTmqPromptEventsMax] = {};
  uint8_t startState = TMQ_PROMPT_START_RESTART;
  TmqPromptWindows fastWindows = {}, ordinaryWindows = {}, walkWindows = {};
  TmqDistanceBands bands[3] = {};
  // The distance unit of the matched position (0 metres, 6 feet, 8 yards, 7
  // kilometres): positioning's matched record does not carry it yet.
  int16_t distanceUnit = 0;
  // Texts handed out as text items point into these.
  char16_t names[2][kTmqPromptNameChars] = {};
  uint8_t nameIndex = 0;
  uint8_t viewFlag = 0;  // the first object of a joined prompt has sub-entries
  char16_t viewTexts[2][2][128] = {};
  // Position of the object last prompted.
  int32_t lastPromptX = 0, lastPromptY = 0;
  // Data catalogue mode of the route (no side-road events outside 0).
  int32_t catalogueMode = 0;
  // Text mode of the phrases: -1 follows the voice module, 0 and 1 fix it.
  int8_t textMode = -1;
  // The approach point: point records around the vehicle, the one chosen
  // (its x and y are the point, both 0 for none), its distance in metres and
  // the square the records were searched in.
  TmqNearRecord pointRecords[100] = {};
  int16_t pointCount = 0;
  int16_t approachState = 0;  // 1 while the point is in range
  TmqNearRecord approachRecord = {};
  int32_t approachDistance = 0xFFFFFFF;
  uint8_t approachPassed = 0, approachLeft = 0;
  int32_t searchX = 0, searchY = 0, searchRadius = 0;
};

// ---- windows, tables and bands ----
int tmq_voice_InitPromptTables(TmqVoiceGuide* vg);
int tmq_voice_GetPromptWindows(TmqVoiceGuide* vg, int level, const TmqGuideObject* object, TmqPromptWindows* out);
// The phrase of the band of a distance in metres, or -1; the band index (or -1) into *band when given.
int32_t tmq_voice_DistanceBand(TmqVoiceGuide* vg, int32_t distance, int* band);
// Whether `far` lies in a band from 100 on and `near` in the first band or at
// least two bands below it (as `far`, 0 or less lies in no band; as `near` it
// counts as the first band).
bool tmq_voice_BandsApart(TmqVoiceGuide* vg, int32_t far, int32_t near);

// ---- the event list ----
int tmq_voice_GetEventList(TmqVoiceGuide* vg, TmqPromptEvent** events, int* count);
int tmq_voice_SetEventCount(TmqVoiceGuide* vg, int count);
int tmq_voice_InsertEvent(TmqVoiceGuide* vg, TmqPromptEvent* event);
// Walking inserts without conflict resolution and moves an open window ahead
// by the walking lead.
int tmq_voice_InsertWalkEvent(TmqVoiceGuide* vg, TmqPromptEvent* event);
int tmq_voice_IsEventMarked(TmqVoiceGuide* vg, int slot, int subKind);
int tmq_voice_RetireObjectEvents(TmqVoiceGuide* vg, int slot);
int tmq_voice_RemoveEvents(TmqVoiceGuide* vg, int slot);
int tmq_voice_DropObjectEvents(TmqVoiceGuide* vg, int slot);
int tmq_voice_ClearEvents(TmqVoiceGuide* vg);
int tmq_voice_SuppressAfterRepeat(TmqVoiceGuide* vg);
int tmq_voice_ApplyPromptSwitches(TmqVoiceGuide* vg);
int tmq_voice_ResolveOverlaps(TmqVoiceGuide* vg);

// ---- scheduling and selection ----
int tmq_voice_GetLeadDistance(int32_t gap, int level);
int tmq_voice_ScheduleObjectPrompts(TmqVoiceGuide* vg, int slot, int level);
int tmq_voice_WalkScheduleObjectPrompts(TmqVoiceGuide* vg, int slot, int level);
// 0 nothing due, 1 first filled, 2 first and a chained second filled. mode 0
// ordinary prompts, 1 approach events, 2 slot-six events.
int tmq_voice_SelectEvent(TmqVoiceGuide* vg, int slot, int repeat, int mode, TmqPromptEvent* first,
                          TmqPromptEvent* second);
int tmq_voice_WalkSelectEvent(TmqVoiceGuide* vg, int slot, int repeat, int mode, TmqPromptEvent* first,
                              TmqPromptEvent* second);
int tmq_voice_GetFollowOnObject(TmqVoiceGuide* vg, int slot);
