// Restriction notices of the planned route: the places on the route where
// traffic restrictions apply, each with its distance from the route start,
// the notice ahead of the vehicle picked on every fix and spoken once per
// level, and a short extra list filled from restriction items callers hand
// over. Pages read the lists through route following's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- one notice ----
struct TmqRestrictionNotice {
  uint32_t kinds = 0;
  uint32_t linkWord = 0;  // bits 2-17 the link index; bit 18 (in copies) the text came with its item
  uint32_t cellId = 0;
  int32_t distance = 0;  // metres from the route start
  int16_t value = 0;
  int16_t sequence = 0;  // of the link on the route
};
static_assert(sizeof(TmqRestrictionNotice) == 20);

// Kind bits.
inline constexpr uint32_t kRnSummary = 0x1;
inline constexpr uint32_t kRnGeneral = 0x2;
inline constexpr uint32_t kRnVehicle = 0x8;
inline constexpr uint32_t kRnTime = 0x20;
inline constexpr uint32_t kRnOwnText = 0x40;
inline constexpr uint32_t kRnNoPass = 0x80;
inline constexpr uint32_t kRnNoPass2 = 0x100;
inline constexpr uint32_t kRnExtractMarker = 0x10000000;
inline constexpr uint32_t kRnConditional = 0x20000000;
inline constexpr uint32_t kRnExtractKinds = 0x300003FE;
inline constexpr uint32_t kRnLinkWordTextBit = 1u << 18;
inline int32_t tmq_ud_rn_LinkIndex(uint32_t linkWord) { return static_cast<int32_t>((linkWord >> 2) & 0xFFFFu); }

struct TmqRnTextEntry {
  uint32_t offset = 0;
  uint32_t length = 0;  // bytes
  uint32_t flag = 0;    // 1: the text came with a restriction item
};

// The current or pending notice of a list.
inline constexpr int32_t kRnLevelNear = 2, kRnLevelFar = 1;
struct TmqRnNoticeRecord {
  int32_t index = -1;
  int32_t level = 0;
  int32_t remaining = 0;  // metres
  uint32_t kinds = 0;
  int32_t played = 0;
  int32_t severity = 0;  // 0 attention, 1 time restriction in force, 2 may not pass
  int32_t nearIndex = -1;
};
static_assert(sizeof(TmqRnNoticeRecord) == 28);

inline constexpr int32_t kRnRouteCapacity = 1000;
inline constexpr int32_t kRnExtraCapacity = 32;
inline constexpr uint32_t kRnTextAreaBytes = 40000;
inline constexpr int32_t kRnSpeechUnits = 256;
inline constexpr uint32_t kRnExtraTextBytes = 398;

struct TmqRnList {
  TmqRestrictionNotice* notices = nullptr;
  TmqRnTextEntry* texts = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  TmqRnNoticeRecord current, pending;
};

// State flags.
inline constexpr uint32_t kRnReady = 0x1, kRnBuilt = 0x2, kRnOnline = 0x4;

struct TmqRestrictNoticeState {
  uint32_t flags = 0;
  TmqRnList route;
  uint8_t* textArea = nullptr;
  uint32_t textUsed = 0;
  TmqRnList extra;
  uint8_t summary[8] = {};
  char16_t speech[kRnSpeechUnits] = {};
  void* lock = nullptr;  // the module's mutex, laid out in its memory
};

// ---- a link's restriction records (16 bytes each, kind in bits 0-2 of word 0) ----
struct TmqRnRecord {
  uint32_t word[4] = {};
};
struct TmqRnGroup {
  bool hasConditions = false;  // any of the group's five condition fields is non-zero
  std::vector<TmqRnRecord> subs;
};
struct TmqRnLinkRecords {
  std::vector<TmqRnRecord> plain;
  std::vector<TmqRnGroup> groups;
};

// The vehicle the records are judged for: its threshold value and class word.
struct TmqRnVehicle {
  int16_t thresholdValue = 0;
  uint32_t vehicleClass = 0;
};
struct TmqRnDate {
  int year = 0, month = 0, day = 0;
  int weekday = 0;  // 0 Sunday
  int hour = 0, minute = 0;
};

// Record kinds and what they report.
bool tmq_ud_rn_VehicleBanned(const TmqRnRecord& kind1, uint32_t vehicleClass);
// 0 not in force today, 1 within its dates, 2 in force today.
int tmq_ud_rn_DateInForce(const TmqRnRecord& kind2, const TmqRnDate& today);
int tmq_ud_rn_HalfHourFlags(const TmqRnRecord& kind3);
bool tmq_ud_rn_HalfHourFlagged(const TmqRnRecord& kind3, int halfHour);
// -1 no threshold, 0 the vehicle is below it, 1 it applies.
int tmq_ud_rn_ThresholdApplies(const TmqRnRecord& kind4, int16_t vehicleValue);

inline constexpr uint32_t kRnEvalVehicle = 0x1, kRnEvalTime = 0x2, kRnEvalConditional = 0x4;
uint32_t tmq_ud_rn_EvaluateLink(const TmqRnLinkRecords& records, const TmqRnVehicle& vehicle, const TmqRnDate& today);

// ---- restriction items the callers hand over ----
struct TmqRestrictionItem {
  int32_t x = 0, y = 0;
  uint32_t value = 0;
  int16_t value12 = 0, value14 = 0;
  int32_t kind = 0;  // 1 restriction, 2 vehicle ban
  int32_t reserved20 = 0;
  int32_t counter[4] = {};  // the counters at 24, 28, 32 and 36 of the caller's record
  int32_t reserved40 = 0;
  int32_t textLength = 0;  // bytes
  int32_t reserved48 = 0;
  const char16_t* text = nullptr;
  int32_t routeDistance = 0;  // written: the item's place on the route
};
inline constexpr int32_t kRnItemRestriction = 1, kRnItemVehicleBan = 2;

// ---- what the notices use of their neighbours; null entries are absent ----
struct TmqRestrictNoticeServices {
  // The class of the road the vehicle is on, -1 unknown.
  int (*roadClass)();
  // The time of the GPS fix, else the local time.
  bool (*now)(TmqRnDate* out);
  int (*canPlay)(int kind, int sameKind);
  // Queues one text prompt; non-zero when the queue took it.
  int (*enqueueText)(const char16_t* text, int kind);
  const char16_t* (*phraseText)(int32_t phrase);
  // Metres along the route of a map point within `radius`; false when it is off the route.
  bool (*routeDistance)(int32_t x, int32_t y, int32_t radius, int32_t* metres);
  // The route options' restriction-prompt field (0 to 7).
  int (*promptField)();
  bool (*linkRecords)(uint32_t cellId, int32_t link, TmqRnLinkRecords* out);
  // The link's UTF-16 road name, at most `units` - 1 units; false when it has none.
  bool (*linkName)(uint32_t cellId, int32_t link, char16_t* out, int units);
  // The link's restriction text: the map data's status; `length` in/out in bytes.
  int (*linkText)(uint32_t cellId, int32_t link, void* buffer, int32_t* length);
  // The route's restriction items of the kinds in `mask`, in route order, with
  // the vehicle profile set for the extraction: the number filled; -17 without
  // a route, 0 or less none.
  int32_t (*extract)(uint32_t mask, TmqRestrictionNotice* out, int32_t capacity, uint8_t summary[8]);
  // The vehicle the link records are judged for.
  TmqRnVehicle (*vehicle)();
  // True in online-route mode; the online restriction block then gives the list.
  bool (*onlineMode)();
  // The online restriction block: with capacity -1 its size, else the bytes
  // read (below 1: none or failure).
  int32_t (*readOnlineBlock)(int32_t capacity, void* buffer);
};
TmqRestrictNoticeServices* tmq_ud_rn_Services();
void tmq_ud_rn_ResetServices();

// ---- life cycle ----
uint32_t tmq_ud_rn_GetMemorySize();
int tmq_ud_rn_Init(void* memory);
void tmq_ud_rn_Destroy();
TmqRestrictNoticeState* tmq_ud_rn_GetState();

// ---- the lists ----
inline constexpr int32_t kRnNoRoute = -17;
int32_t tmq_ud_rn_Build();
int32_t tmq_ud_rn_Update(int32_t routeDistance, TmqRnNoticeRecord* out);
int32_t tmq_ud_rn_GetCount();
int32_t tmq_ud_rn_Get(int32_t index, TmqRestrictionNotice* out);
int32_t tmq_ud_rn_GetText(int32_t index, void* buffer, int32_t* length);
int32_t tmq_ud_rn_FindInRange(int32_t from, int32_t to, int32_t* indexes, int32_t* count);
int32_t tmq_ud_rn_GetSummary(int32_t which);
int32_t tmq_ud_rn_AddItems(TmqRestrictionItem* items, int32_t count);
int32_t tmq_ud_rn_AddExtraItems(TmqRestrictionItem* items, int32_t count);
int32_t tmq_ud_rn_TimeActiveNow(const TmqRestrictionNotice* notice);
// Fills the route list from an online restriction block: 0, -1 for a block
// too short for its head or an unready module. Entries beyond the block end
// are left out; a text outside the block or the text area is dropped.
int32_t tmq_ud_rn_LoadOnlineBlock(const uint8_t* data, size_t size);

// ---- parts of the build and of the per-fix step ----
// Drops the extraction's marker and judges the vehicle items by their links'
// records; the items left, in order.
void tmq_ud_rn_FilterItems(std::vector<TmqRestrictionNotice>& items, const TmqRnVehicle& vehicle,
                           const TmqRnDate& today);
// Reduces each run of like items on one road to its first item.
void tmq_ud_rn_MergeRuns(std::vector<TmqRestrictionNotice>& items);
// Near and far distances for a road class.
void tmq_ud_rn_Thresholds(int roadClass, int32_t* nearMetres, int32_t* farMetres);
// The pending record of a list for the vehicle at `routeDistance`.
TmqRnNoticeRecord tmq_ud_rn_SelectAhead(const TmqRnList& list, int32_t routeDistance, int roadClass);
// Appends the distance in words; the number of units written.
int tmq_ud_rn_DistanceWords(int32_t metres, char16_t* out, int capacity);
