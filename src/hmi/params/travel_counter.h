// The travelled-distance counter: short steps of the vehicle add up in the
// settings until 100000 map units have been driven (then two map-button tips
// are due), and the stored vehicle position of the parameter files follows
// the vehicle once it has moved far enough.
#pragma once

#include <cstdint>

inline constexpr int32_t kHmiTravelStepLimit = 100;  // longer steps are jumps, not driving
inline constexpr int32_t kHmiTravelTarget = 100000;  // the sum that completes the counter
inline constexpr int kHmiTravelSaveEvery = 100;      // counted steps between saves
inline constexpr int32_t kHmiTravelNearMove = 50;    // a large move while the fix word is low
inline constexpr int32_t kHmiTravelFarMove = 200;    // a large move in any case
inline constexpr int32_t kHmiTravelFixWordLimit = 19438;
inline constexpr int32_t kHmiTravelMoveTicks = 10;  // the move counter needed before a store
inline constexpr int32_t kHmiTravelCounterWrap = 255;
// The map-button tips the completed counter makes due (tip counters 7 and 8).
inline constexpr int kHmiTravelTipFirst = 7, kHmiTravelTipSecond = 8;
inline constexpr uint8_t kHmiTravelTipDue = 2;

// What the counter reads; a null word counts as "nothing known".
struct TmqHmiTravelServices {
  int (*fixValid)();
  int (*vehicle)(int32_t* x, int32_t* y, int32_t* fixWord);  // 1 known
  double (*distance)(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  int (*storeLocParams)();
};
TmqHmiTravelServices& tmq_hmi_TravelServices();

// The previous sample (part of the run state).
struct TmqHmiTravelSample {
  int set;
  int32_t x, y;
};
TmqHmiTravelSample& tmq_hmi_TravelSample();
void tmq_hmi_ResetTravel();

// Every HMI timer tick (force 0) and after a re-plan (page "A1", force 1).
void tmq_hmi_AccumulateTravel(const char* page, int force);
