// What a route costs: the charged base links of the route with the toll the
// user's vehicle pays on them, the route's toll total, and the number of
// distinct kind-47 records along it. The figures are computed from the
// route's expansion into base links and the toll tables, cached in the
// guidance work area until the route changes, and a cursor steps from one
// charged link to the next.
#pragma once

#include <cstdint>

struct TmqGuideEngine;

// The caller's vehicle (five words); the toll tables read its type, seats,
// axles and weight, the other fields pass through.
struct TmqVehicleProfile {
  uint8_t type;  // 1 truck
  uint8_t seats;
  uint8_t reserved;
  uint8_t axles;
  int32_t word1, word2;
  int32_t weight;  // kg
  int32_t word4;
};
static_assert(sizeof(TmqVehicleProfile) == 20);

// A charged link of the route.
inline constexpr uint32_t kChargePlainRule = 1u << 1;  // a fixed toll with no price per distance or stairs
struct TmqChargePoint {
  int32_t expansionIndex;  // -1 none
  int32_t distance;        // metres from the route's start to the link's start
  int32_t amount;
  uint32_t flags;  // kChargePlainRule
  int32_t segment;
  int32_t routeLink;  // within its segment
  int32_t length;     // counted metres of the link
};

inline constexpr uint32_t kSummaryCached = 1u << 31;
struct TmqRouteSummary {
  uint32_t cached;  // kSummaryCached: charge count and total are computed
  int32_t chargeCount;
  int32_t chargeTotal;
  TmqVehicleProfile vehicle;
  int32_t cursorIndex;  // -1 none
  TmqChargePoint cursor;
  uint32_t vehicleSet;  // bit 0
};

struct TmqRouteCounts {
  uint32_t cached;  // kSummaryCached
  int32_t kind47Count;
  int32_t reserved[2];
};

// A charge point as the caller receives it (nine words).
inline constexpr uint32_t kSummaryLinkAgainst = 1u << 0;
inline constexpr uint32_t kSummaryLinkShort = 1u << 1;  // a short connector
struct TmqSummaryItem {
  uint32_t cellId;
  int32_t linkIndex;
  int32_t length;  // counted metres
  int16_t segment;
  int16_t routeLink;
  int16_t expansionIndex;
  int16_t zero;
  uint32_t linkFlags;  // kSummaryLink*
  int32_t amount;
  int32_t distance;      // metres from the route's start
  uint32_t chargeFlags;  // the charge point's flags
};
static_assert(sizeof(TmqSummaryItem) == 36);

TmqRouteSummary* tmq_gd_GetSummary();
TmqRouteCounts* tmq_gd_GetRouteCounts();
// Copies the vehicle and marks it set (null clears the mark); the cached
// totals stay. -1 while the summary is off.
int tmq_gd_SetSummaryPoint(const TmqVehicleProfile* vehicle);
// The cached figures, computed on first use; 0 while the summary is off, and
// the charge figures also without a vehicle.
int32_t tmq_gd_GetRouteKind47Count();
int32_t tmq_gd_GetChargedLinkCount();
int32_t tmq_gd_GetRouteChargeTotal();
// Charge point `index` (from 0), reached by moving the cursor: 0, or -1 (off,
// totals not computed, no such charged link, unreadable entry).
int tmq_gd_GetSummaryItem(int32_t index, TmqSummaryItem* item);
// Cell, link, counted length, direction and short-connector flags, segment
// and route link of an expansion entry: 0, or -1 (no route or expansion,
// unreadable link, entry of no route link).
int tmq_gd_LocateExpansionEntry(int32_t expansionIndex, TmqSummaryItem* out);
// The charge of one base link over `length` metres: 0 with *amountOut and
// *ruleOut (1 plain rule) set, or -1 when the link has no toll id.
int tmq_gd_ChargeAtLink(const TmqVehicleProfile* vehicle, uint32_t cellId, int32_t linkIndex, int32_t length,
                        int32_t* amountOut, int* ruleOut);
// Move the cursor to the next or previous charged link: 0, or -1 past either
// end of the route.
int tmq_gd_NextChargePoint(TmqGuideEngine* engine, const TmqVehicleProfile* vehicle, TmqChargePoint* cursor);
int tmq_gd_PrevChargePoint(TmqGuideEngine* engine, const TmqVehicleProfile* vehicle, TmqChargePoint* cursor);
// Clear the summary and the counts (cursor none, vehicle and caches
// cleared) while the summary is on: 0, or -1 while it is off.
int tmq_gd_ResetSummary();
int tmq_gd_ClearSummary();
// The cleared state, also used by guidance start-up.
void tmq_gd_InitSummary(TmqRouteSummary* summary, TmqRouteCounts* counts);
int32_t tmq_gd_GetWorkAreaSize();
