// Phrases of guidance objects: the driving phrases of one object by its type
// and turn class, road names split into their main, alias and tail parts,
// the enter-road phrase of junction views, the road-end prefix, and the
// driving prompt builder that joins a distance phrase, the object's phrases
// and a chained second object.
#pragma once

#include <cstdint>

#include "voice/prompt_events.h"
#include "voice/voice_types.h"

// Host hooks of guidance parameters 301, 302 and 305 (kept in the work
// area's host words 1, 2 and 5).
using TmqApproachPromptHook = int (*)(TmqGuideObject* approach, int form, TmqPhraseCode* codes, int capacity);
using TmqRoadNameHook = int (*)(uint32_t cell, int32_t link, char16_t* buffer, int32_t size);
using TmqWaypointHook = int (*)(TmqGuideObject* waypoint, char16_t* buffer);

// The split form of a road name: main(alias,alias);tail*...
struct TmqRoadNameParts {
  uint16_t flags;  // 1 main part, 2 alias parts, 4 tail part
  int16_t aliasCount;
  char16_t main[20];
  char16_t aliases[5][20];
  char16_t tail[20];
};

int tmq_voice_SplitRoadName(const char16_t* text, TmqRoadNameParts* parts);
// which 0: the main part; otherwise the aliases joined by ",". Bytes written
// (terminator not counted), 0 when there is nothing.
int tmq_voice_RoadNamePart(int which, const char16_t* text, char16_t* buffer, int32_t size);
// 2 with a phrase, 1 with only a first part, halfSize - 2 when the buffer ran
// full, 0 on failure. The buffer holds two halves of halfSize bytes.
int tmq_voice_BuildEnterRoadPhrase(const TmqRouteRingEntry* entry, const char16_t* signText, int entryNumber,
                                   const char16_t* exitText, int32_t ignored, const char16_t* fallbackName,
                                   char16_t* buffer, int32_t halfSize);
// Drops one trailing line character (綫, 線, 线, 缐).
void tmq_voice_StripLineSuffix(char16_t* text);
int tmq_voice_HasZipperMark(const TmqGuideObject* object);

// 1 when it wrote the road-end prefix code, else 0.
int tmq_voice_RoadEndPrefix(TmqVoiceGuide* vg, const TmqGuideObject* object, int mode, int now, int follow,
                            TmqPhraseCode* out);
// The lane phrase of a turn whose first lane onto the route is a right-turn
// lane (235), else 0.
int tmq_voice_LanePhrase(const TmqGuideObject* object);
int tmq_voice_DriveObjectPhrases(TmqVoiceGuide* vg, const TmqGuideObject* object, int now, int follow,
                                 TmqPhraseCode* codes, int capacity);
// The same without the road-end prefix.
int tmq_voice_DriveTypePhrases(TmqVoiceGuide* vg, const TmqGuideObject* object, int now, int follow,
                               TmqPhraseCode* codes, int capacity);
// The walking phrases of one object; now: no distance phrase before it,
// follow: the joined second object.
int tmq_voice_WalkObjectPhrases(TmqVoiceGuide* vg, const TmqGuideObject* object, int now, int follow,
                                TmqPhraseCode* codes, int capacity);
int tmq_voice_BuildWalkPhrases(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int32_t runValue,
                               int mode, int level, int* slotOut);
// Host hook of guidance parameter 307 (host word 7): told of the walking
// object whose prompt was built.
using TmqWalkPromptHook = void (*)(TmqGuideObject* object);
// The largest distance a joined second object may have.
int32_t tmq_voice_FollowOnRange(TmqVoiceGuide* vg, const TmqPromptEvent* event, int level);
// The number of codes written (0: nothing to say) and the slot spoken about.
int tmq_voice_BuildDrivePhrases(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int32_t runValue,
                                int mode, int level, int* slotOut);

// The prompt of the due event for the guidance queries: the walking or the
// driving builder by the route's mode, on the ring entry the vehicle is on.
int tmq_voice_BuildPrompt(TmqVoiceGuide* vg, TmqPhraseCode* codes, int capacity, int repeat, int* slotOut);
// The names-ahead prompt of a level-4 road: the toll points ahead with their
// distances. The number of codes.
int tmq_voice_BuildAheadNamesPhrase(TmqVoiceGuide* vg, int capacity, TmqPhraseCode* codes);
// The voice record of the guidance that runs; the voice module's neighbour
// operations (the repeat prompt, the names ahead) use it. Null: none.
void tmq_voice_SetPromptGuide(TmqVoiceGuide* vg);
TmqVoiceGuide* tmq_voice_PromptGuide();
// The point prompt without a route: the host builds it (slot 301); without
// one there is nothing to say.
int tmq_hc_voice_NoRoutePointPrompt();
