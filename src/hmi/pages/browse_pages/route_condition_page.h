// The route condition page B05: before a route is planned it asks by which
// condition (recommended, highway first, least toll, shortest); after ten
// seconds without input the recommended route is planned. The map behind it
// shows the start, the via points and the destination.
#pragma once

#include <cstdint>

#include "hmi/pages/page_hooks.h"
#include "ui/model.h"

inline constexpr int TMQ_B05_PAGE_ENTRY = 9;

enum : int32_t {
  kB05Return = 1,
  kB05Suggested = 2,
  kB05HighwayPrior = 3,
  kB05LeastToll = 4,
  kB05Shortest = 5,
  kB05NoAsk = 6,
};

// Route preferences.
enum : int32_t { kPreferRecommended = 1, kPreferHighway = 2, kPreferShortest = 8, kPreferLeastToll = 16 };
// The route-choice prompt byte of the settings.
enum : uint8_t { kRouteChoiceAfter = 0, kRouteChoiceBefore = 1, kRouteChoiceNever = 2 };
inline constexpr int32_t kB05CountdownSeconds = 10;
inline constexpr uintptr_t kB05CountdownTimer = 9;

struct TmqRouteConditionPage {
  int32_t countdown;
  int32_t savedCentre[2];
  int32_t savedViewKind;
  int32_t savedScaleLevel;  // the 2-D level
  uint8_t routeBackedUp;    // the planning flow backed up the route it replaced
  int32_t pendingPreference;
};
TmqRouteConditionPage& tmq_hmi_B05_State();

TMQ_HMI_PAGE_HOOKS(B05);
TMQ_HMI_PAGE_DRAW_HOOKS(B05);
int tmq_hmi_B05_OnDragStart(int kind);
int tmq_hmi_B05_OnDragEnd(int zero, int a, int b, int c);
void tmq_hmi_B05_OnCountdownTimer();
void tmq_hmi_B05_StartCountdown();
void tmq_hmi_B05_StopCountdown();
// The start, the via points, the destination and the first plan point
// fitted into the map beside the panel.
void tmq_hmi_B05_FitRoute();
// Plans with the preference and goes on to the overview or home.
void tmq_hmi_B05_OpenOverview(int32_t preference);
int32_t tmq_hmi_B05_OnClosureAvoid(TmqUiHandle);
int32_t tmq_hmi_B05_OnClosureKeep(TmqUiHandle);
void tmq_hmi_JoinRouteConditionPage();
