// Maneuver lists for the route pages: guidance's route maneuver list (built
// on request, paged through and counted, also step by step on the core
// worker) and its position-indexed list (guidance parameter 424), handed out
// in one caller record per maneuver with its point, maneuver code, road
// number and name, display level and whether it lies behind the vehicle; the
// roads a maneuver covers; avoiding the road of a maneuver and planning again;
// the next maneuvers from the vehicle.
//
// The position-indexed list, the avoided-road store's single links and the
// route link list are reached through a seam (TmqManeuverServices).
#pragma once

#include <cstdint>

#include "rp/follow/follow_state.h"

struct TmqGuideEngine;
struct TmqManeuverItem;
struct TmqModuleHooks;
struct TmqRouteLinkList;

inline constexpr int32_t kManeuverNameUnits = 32;
inline constexpr int32_t kManeuverNumberUnits = 8;
inline constexpr int32_t kNextManeuversMax = 3;

// Results.
inline constexpr int32_t kManeuverLinkNotOnRoute = 1;
inline constexpr int32_t kManeuverListFull = 37;
inline constexpr int32_t kManeuverAvoidNoLongerMatched = 81;
inline constexpr int32_t kManeuverPositionListOff = 1016;
inline constexpr int32_t kManeuverCountTask = 8;

// Maneuver codes (bits 0-5 of infoFlags).
inline constexpr uint32_t kManeuverCodeDestination = 0;
inline constexpr uint32_t kManeuverCodeWaypoint = 1;
inline constexpr uint32_t kManeuverCodeStart = 2;
inline constexpr uint32_t kManeuverCodeOther = 10;

// One maneuver as the caller receives it (100 bytes).
struct TmqManeuverInfo {
  int32_t x, y;
  // Bits 0-5 maneuver code, 6 level code 6, 7 level code 8, 10-12 display
  // level of the maneuver's road, 13-27 waypoint index, 28 behind the vehicle.
  uint32_t infoFlags;
  char16_t roadNumber[kManeuverNumberUnits];
  char16_t roadName[kManeuverNameUnits];
  int32_t value1, value2;  // the item's distance from the list's start and from the item before
};
static_assert(sizeof(TmqManeuverInfo) == 100);

namespace maneuver_info {
inline constexpr uint32_t kCodeMask = 0x3F;
inline constexpr uint32_t kLevelCode6 = 1u << 6;
inline constexpr uint32_t kLevelCode8 = 1u << 7;
inline constexpr int kDisplayLevelShift = 10;
inline constexpr uint32_t kDisplayLevelMask = 0x7u << kDisplayLevelShift;
inline constexpr int kWaypointShift = 13;
inline constexpr uint32_t kWaypointMask = 0x7FFFu << kWaypointShift;
inline constexpr uint32_t kBehind = 1u << 28;
}  // namespace maneuver_info

// A road a maneuver covers: its cell and road id.
struct TmqManeuverRoad {
  int32_t cellId;
  int32_t roadId;
};

struct TmqManeuverServices {
  // The engine guidance runs on.
  TmqGuideEngine* (*engine)() = nullptr;
  // The position-indexed list of guidance: built (0 or guidance's code),
  // counted, item i (0, 4, 5 found), the link of item i, and whether it
  // lies behind the vehicle (0 with *behind).
  int32_t (*buildPositionList)(TmqGuideEngine* engine) = nullptr;
  int32_t (*countPositionList)(TmqGuideEngine* engine, int32_t* count) = nullptr;
  int32_t (*findPositionItem)(TmqGuideEngine* engine, int32_t index, TmqManeuverItem* item) = nullptr;
  int32_t (*positionItemLink)(TmqGuideEngine* engine, int32_t index, uint32_t* cell, int32_t* link) = nullptr;
  int32_t (*positionItemBehind)(TmqGuideEngine* engine, int32_t index, int* behind) = nullptr;
  // The avoided-road store's single links: whether one can be added (0
  // yes, 37 the list is full, other: the store cannot take single links),
  // adding one with a name, removing the last and saving.
  int32_t (*canAddAvoidLink)() = nullptr;
  int32_t (*addAvoidLink)(uint32_t cell, int32_t link, const char16_t* name) = nullptr;
  void (*removeLastAvoidLink)() = nullptr;
  void (*saveAvoidLinks)() = nullptr;
  // The route link list of the held route (null or empty when none).
  const TmqRouteLinkList* (*linkList)() = nullptr;
};
TmqManeuverServices tmq_hc_rp_DefaultManeuverServices();
// Null puts the defaults back.
void tmq_hc_rp_SetManeuverServices(const TmqManeuverServices* services);

int32_t tmq_hc_rp_PrepareManeuverLists();
int32_t tmq_hc_rp_GetManeuverCount();                                                               // slot 1
int32_t tmq_hc_rp_GetManeuverInfo(int32_t index, TmqManeuverInfo* info);                            // slot 2
int32_t tmq_hc_rp_GetManeuverRoads(int32_t index, TmqManeuverRoad* pairs, int32_t* count);          // slot 3
int32_t tmq_hc_rp_AvoidManeuver(int32_t index);                                                     // slot 4
int32_t tmq_hc_rp_GetNextManeuvers(TmqManeuverInfo* infos, int32_t* count);                         // slot 43
int32_t tmq_hc_rp_GetPositionManeuverCount();                                                       // slot 45
int32_t tmq_hc_rp_GetPositionManeuverInfo(int32_t index, TmqManeuverInfo* info);                    // slot 46
int32_t tmq_hc_rp_GetPositionManeuverRoads(int32_t index, TmqManeuverRoad* pairs, int32_t* count);  // slot 47
// The core worker's task 8: reads one more item of the route list. 8 while
// items remain, 0 at the end (the list is then released).
int32_t tmq_hc_rp_CountManeuverStep();
// Called by the avoided-road store when its entries were applied to a plan.
void tmq_hc_rp_ClearReplanRequest(void* core);

// The core worker's tasks 8 (counting) and 9 (avoiding a maneuver's road).
void tmq_hc_rp_FillManeuverHooks(TmqModuleHooks* hooks);
