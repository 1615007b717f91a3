// Names of the guidance objects ahead: on roads where guidance can name the
// places that lie ahead on the route (at most three), the list is built on
// demand and handed to the host as road-name entries (slot 11) and as the
// phrase list that announces them (slot 12). The list lasts until the next
// full run of the route-following driver drops it.
//
// What guidance collects and what the voice module builds of it are reached
// through a seam (TmqAheadNameServices).
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"

struct TmqPhraseCode;
struct TmqPhraseItem;
struct TmqGuideEngine;

inline constexpr int32_t kAheadNamesMax = 3;
inline constexpr int32_t kAheadNamePhraseMax = 32;
inline constexpr int32_t kNamedAheadTextUnits = 128;

// A named object ahead as guidance hands it out.
struct TmqNamedAhead {
  int32_t x, y;
  int32_t distance;                     // metres; negative when guidance has none
  char16_t name[kNamedAheadTextUnits];  // 256 bytes of text
};

struct TmqAheadNameServices {
  // Collects at most `limit` named objects ahead: their number, or a
  // negative answer when guidance does not run on such a road.
  int32_t (*collect)(TmqGuideEngine* engine, int32_t limit) = nullptr;
  // Object i of the collected list: 0, -1 outside the list.
  int32_t (*get)(TmqGuideEngine* engine, int32_t index, TmqNamedAhead* out) = nullptr;
  // Releases guidance's collected list.
  void (*release)(TmqGuideEngine* engine) = nullptr;
  // The announcement of the named objects: the number of phrase codes
  // written (at most capacity).
  int32_t (*buildPhrase)(TmqGuideEngine* engine, int32_t capacity, TmqPhraseCode* codes) = nullptr;
  // The engine guidance runs on.
  TmqGuideEngine* (*engine)() = nullptr;
};
TmqAheadNameServices tmq_hc_rp_DefaultAheadNameServices();
// Null puts the defaults back.
void tmq_hc_rp_SetAheadNameServices(const TmqAheadNameServices* services);

// Builds the list when it is not there.
void tmq_hc_rp_BuildAheadNames(TmqGuideEngine* engine, TmqHcFollowState* state);
// Drops the list and guidance's collected list.
void tmq_hc_rp_FreeAheadNames(TmqGuideEngine* engine, TmqHcFollowState* state);
// The module reset's part: the list of the module's record, on the current engine.
void tmq_hc_rp_ReleaseAheadNames();
// The phrase codes announcing the list: 0 with *capacity codes written; -1
// while the guidance state does not report named objects ahead.
int32_t tmq_hc_rp_MakeAheadNamesPhrase(TmqPhraseCode* codes, int32_t* capacity);
// Slot 11: up to *count entries into dst. 0; -1 no named objects ahead
// (tested first); 22.
int32_t tmq_hc_rp_GetAheadNameEntries(TmqRoadNameEntry* dst, int32_t* count);
// Slot 12: one (text flag, value) pair per phrase code, at most 32. 0; -1; 22.
int32_t tmq_hc_rp_GetAheadNamePhrases(TmqPhraseItem* pairs, int32_t* count);
