// The nearby-road choice of the location module: when the re-plan test fires, the
// roads beside the matched one are gathered (from positioning, or from the host's
// road service) and a pair of differing roads is chosen, so that route planning can
// move positioning onto the first or the second.
#pragma once

#include <cstdint>

#include "platform/handle.h"

inline constexpr int kNearbyChoiceMax = 5;

// One nearby road as the choice keeps it.
struct TmqHcNearbyRoad {
  uint32_t road;    // passed back to the road service or positioning unchanged
  uint32_t second;  // ditto
  char16_t name[32];
  uint8_t flag;  // 0: a road of its own choice class
  uint8_t kind;  // 1 and 2, and 6, are the two sides of a parallel-road pair
  uint8_t third;
  uint8_t level;  // 3: a choice class of its own
  int16_t index;  // position in the list
};
static_assert(sizeof(TmqHcNearbyRoad) == 80);

// Choice codes (bits 2-4 of the update's status word).
inline constexpr int kNearbyNoChoice = 0;
inline constexpr int kNearbyLevel3 = 1;
inline constexpr int kNearbyFlag0 = 2;
inline constexpr int kNearbyParallelSide = 3;
inline constexpr int kNearbyParallelMain = 4;

inline constexpr int kNearbyTooFew = 50;

// What a request to the host's road service carries.
struct TmqNearbyRequest {
  int32_t x, y;
  int32_t bearing;  // compass degrees
  int32_t speed;    // km/h
  int32_t utcTime;  // hhmmss x 1000
  int32_t zero;
};

// The answer callback the host calls: phase 0 delivers roads (stride bytes apart);
// a call without roads ends the answer.
using TmqNearbyAnswerFn = intptr_t (*)(int32_t phase, void* core, const void* roads, int32_t stride, int32_t count,
                                       int32_t request_id);
using TmqNearbyRequestFn = int32_t (*)(const TmqNearbyRequest* request, TmqNearbyAnswerFn answer, void* core,
                                       int32_t* request_id);

struct TmqHcNearbyChoice {
  TmqHcNearbyRoad roads[kNearbyChoiceMax] = {};
  int16_t count = 0;
  int16_t first = -1, second = -1;
  // The host's road service.
  TmqNearbyRequestFn request = nullptr;
  int32_t requestId = 0;
  uint32_t waitMs = 0;
  plat::Handle event = nullptr;
};

// Picks the pair from the entries held (steps 2-5 of the choice): the code, with
// first and second set; count 0 when there is no choice.
int tmq_hc_loc_PickNearbyPair(TmqHcNearbyChoice* c);
// The whole choice: gathers the roads, then picks the pair.
int tmq_hc_loc_ChooseNearbyRoad(void* core);
intptr_t tmq_hc_loc_OnNearbyRoads(int32_t phase, void* core, const void* roads, int32_t stride, int32_t count,
                                  int32_t request_id);
// Moves positioning (online 0) or the online data service onto the first or the
// second choice: 0, or 50 with fewer than two roads held.
int tmq_hc_loc_SwitchRoad(void* core, int take_first, int online);
// Option 10 (request function) and option 21 (wait time-out; creates the event).
void tmq_hc_loc_SetNearbyRoadService(TmqNearbyRequestFn request);
void tmq_hc_loc_SetNearbyRoadWait(uint32_t wait_ms);
