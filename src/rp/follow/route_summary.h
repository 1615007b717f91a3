// The route summary: guidance's charge elements of the bound route (the
// charged links in route order) folded into at most 200 route sections, each
// with a road name and number, its length, its charge, where it starts along
// the route and the range of route link list entries it covers; the charge
// total and count of the route and of the held route schemes.
//
// What guidance computes for the summary (the charge elements, the total and
// count, the charge cache and the vehicle record it prices for) and the link
// texts and levels of the map are reached through a seam
// (TmqChargeServices), so that the folding can be driven by a recorded
// element list.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kSummaryItemMax = 200;
inline constexpr int32_t kSummaryNameUnits = 32;
inline constexpr int32_t kSummaryNumberUnits = 8;
// At most this many units of a road name are read for a section.
inline constexpr int32_t kSummaryNameRead = 20;

// Results of the summary operations.
inline constexpr int32_t kSummaryOff = 1017;      // guidance's route summary is switched off
inline constexpr int32_t kSummaryTooMany = 37;    // more than 200 sections
inline constexpr int32_t kSummaryBadScheme = -3;  // no held scheme of that number
inline constexpr int32_t kSummaryGuideError = 1000;
inline constexpr int32_t kSummaryPointError = 2000;

// One route section as the host receives it (100 bytes).
struct TmqRouteSummaryItem {
  char16_t roadName[kSummaryNameUnits];
  char16_t roadNumber[kSummaryNumberUnits];
  int32_t distance;       // metres
  int32_t charge;         // units of guidance's charge total
  int32_t startDistance;  // metres from the route's start to the section
  int16_t firstIndex;     // first route link list entry of the section
  int16_t lastIndex;      // its last charged entry
  uint32_t levelBits;     // bits 0-2 display level of the road the name belongs to
};
static_assert(sizeof(TmqRouteSummaryItem) == 100);

// A charge element as guidance hands it out (nine words).
struct TmqChargeElement {
  uint32_t cellId;
  int32_t linkIndex;
  int32_t length;       // metres
  int16_t roadSlot[2];  // kept as guidance gives them
  int16_t entryIndex;   // index in the route link list
  int16_t reserved;
  uint32_t flags;  // bit 1: the join flag
  int32_t charge;
  int32_t startDistance;  // metres from the route's start
  uint32_t kindFlags;     // bit 0 follows the previous element; bit 1 the charge-kind flag
};
static_assert(sizeof(TmqChargeElement) == 36);
inline constexpr uint32_t kChargeJoinFlag = 1u << 1;
inline constexpr uint32_t kChargeKindFlag = 1u << 1;

// A road of a section: its cell and road id.
struct TmqSummaryRoad {
  int32_t cellId;
  int32_t roadId;
};

struct TmqChargeServices {
  // Guidance parameter 425 (route summary) is on.
  int (*summaryOn)() = nullptr;
  // Drops guidance's cached charge elements: 0, or guidance's code.
  int (*resetCharges)() = nullptr;
  // Hands the 20-byte truck parameter record to guidance (null clears it): 0
  // or guidance's code.
  int (*setSummaryPoint)(const void* truck) = nullptr;
  int32_t (*elementCount)() = nullptr;
  int32_t (*chargeTotal)() = nullptr;
  int32_t (*chargeCount)() = nullptr;
  // Element i: 0, 4 or 5 read; anything else is guidance's error.
  int (*element)(int32_t index, TmqChargeElement* out) = nullptr;
  // The link's road name and number (the length written, 0 for none) and its
  // display level and 4-bit attribute (0, or -1 with both -1).
  int32_t (*roadName)(int32_t cell, int32_t link, char16_t* out, int32_t count) = nullptr;
  int32_t (*roadNumber)(int32_t cell, int32_t link, char16_t* out, int32_t count) = nullptr;
  int (*linkLevel)(int32_t cell, int32_t link, int32_t* level, int32_t* attribute) = nullptr;
  // Non-zero while the route comes from the data catalogue.
  int (*catalogMode)() = nullptr;
  // The route link list: its entry count (0 or less for none) and the cell id
  // and road id of entry i (0 with both, or non-zero when the entry cannot be
  // read, which passes it over).
  int32_t (*linkListCount)() = nullptr;
  int (*entryRoad)(int32_t index, int32_t* cell, int32_t* road) = nullptr;
  // The truck parameter record of the route-planning module (20 bytes): 0.
  int32_t (*truckParams)(void* out) = nullptr;
  // Held route schemes: their number, and the total (which 1) or count
  // (which 0) of scheme index (from 0): 0, or an error.
  int32_t (*schemeCount)() = nullptr;
  int32_t (*schemeCharges)(int32_t index, int32_t* out, int32_t which) = nullptr;
};

// The defaults: guidance, the route-planning module's link texts and list,
// the core's link levels.
TmqChargeServices tmq_hc_rp_DefaultChargeServices();
// The services the operations below use; null puts the defaults back.
void tmq_hc_rp_SetChargeServices(const TmqChargeServices* services);
const TmqChargeServices& tmq_hc_rp_ChargeServices();

// True when the shorter text occurs in the longer (equal lengths: b in a);
// false when either is empty.
bool tmq_hc_rp_NamesOverlap(const char16_t* a, const char16_t* b);
// The entry index of the last element before i with a charge (element 0's
// when none has one; 0 when i is 0 or element 0 cannot be read).
int32_t tmq_hc_rp_LastChargedIndexBefore(const TmqChargeServices& g, int32_t i);
// Folds the elements into `items`: the number of sections (with *built set),
// 0 when nothing is charged, 37 with more than 200 sections, 1000 + code when
// an element cannot be read. *built is set only when sections were written.
int32_t tmq_hc_rp_FoldCharges(const TmqChargeServices& g, TmqRouteSummaryItem* items, bool* built);

// The operations on route following's record (its summary items, count,
// total and list flags 17 and 18).
int32_t tmq_hc_rp_ResetCharges();
int32_t tmq_hc_rp_EnsureSummary();
int32_t tmq_hc_rp_BuildSummary();
int32_t tmq_hc_rp_GetSummaryCount();                                                      // slot 48
int32_t tmq_hc_rp_GetChargeTotal();                                                       // slot 49
int32_t tmq_hc_rp_GetSummaryItem(int32_t index, TmqRouteSummaryItem* dst);                // slot 50
int32_t tmq_hc_rp_GetChargeCount();                                                       // slot 51
int32_t tmq_hc_rp_GetSummaryRoads(int32_t index, TmqSummaryRoad* pairs, int32_t* count);  // slot 52
int32_t tmq_hc_rp_GetSchemeCharges(int32_t scheme, int32_t which);                        // slots 53, 54
