// The route-following events module: brings the data of an outside
// traffic-information provider into route following. With a route it merges
// the provider's route items and traffic segments into one table ordered by
// distance along the route, keeps an overall traffic code for the route
// ahead, announces traffic items as the vehicle approaches them and asks for
// fresh data periodically. It exists only when the core was created with the
// events-module flag; its interface table is TmqHcTrafficApi (registry id 10).
//
// The provider's data callback may come from another thread: it locates the
// delivered segments on the route and only sets the data-arrived bit under the
// module lock; everything else runs on the UI thread inside route following.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "guide/traffic/road_report.h"
#include "guide/traffic/traffic_records.h"

struct TmqModuleHooks;
struct TmqPhraseCode;

inline constexpr int kTrafficMarks = 128;
inline constexpr int kRouteTrafficEntries = 128;
inline constexpr int kTrafficPromptChars = 256;
inline constexpr uint32_t kTrafficTimerId = 75895;
inline constexpr int kTrafficThresholds = 8;
inline constexpr int32_t kTrafficPhraseAhead = 325;

// Results.
inline constexpr int kTrafficNoModuleState = 3;
inline constexpr int kTrafficNoRoute = 17;
inline constexpr int kTrafficBadArgument = 22;
inline constexpr int kTrafficNoProvider = 29;
inline constexpr int kTrafficNoHmiState = 33;
inline constexpr int kTrafficNothingToRepeat = 43;
inline constexpr int kTrafficNoNewData = 60;
inline constexpr int kTrafficRouteTrafficOff = 73;

// Traffic codes of the route ahead.
enum : int {
  kTrafficCodeNone = 0,
  kTrafficCodeSlow = 1,
  kTrafficCodeCongested = 2,
  kTrafficCodeClosed = 3,
  kTrafficCodeClear = 4,
  kTrafficCodeSevere = 5,
  kTrafficCodeIncident = 6,
  kTrafficCodeNoData = 7,
};

// Flags word bits.
inline constexpr uint32_t kTfSettingsDefaulted = 1u << 0;
inline constexpr uint32_t kTfStateWordSet = 1u << 1;
inline constexpr uint32_t kTfRoutePresent = 1u << 2;
inline constexpr uint32_t kTfStarted = 1u << 3;
inline constexpr int kTfCodeShift = 4;
inline constexpr uint32_t kTfCodeMask = 0xFu << kTfCodeShift;
inline constexpr uint32_t kTfGuard = 1u << 8;
inline constexpr uint32_t kTfCodePending = 1u << 9;
inline constexpr uint32_t kTfRefreshRequested = 1u << 10;
inline constexpr uint32_t kTfNothingLeft = 1u << 11;
inline constexpr uint32_t kTfDataArrived = 1u << 12;
inline constexpr uint32_t kTfMerged = 1u << 13;

// State word bits.
inline constexpr uint32_t kTsDrawOff = 1u << 0;
inline constexpr uint32_t kTsDrawOn = 1u << 1;
inline constexpr uint32_t kTsPlanner = 1u << 2;
inline constexpr int kTsRefreshShift = 3;  // bits 3-14: route refresh interval (s)
inline constexpr int kTsReportShift = 15;  // bits 15-26: road report interval (s)
inline constexpr uint32_t kTsIntervalMask = 0xFFF;
inline constexpr uint32_t kTsDrawOnRoute = 1u << 27;
inline constexpr uint32_t kTsDrawOffRoute = 1u << 28;

// Route-traffic entry flag bits.
inline constexpr uint32_t kRtItemIndexMask = 0x3FFF;
inline constexpr uint32_t kRtHasItem = 1u << 14;
inline constexpr int kRtSegmentShift = 15;
inline constexpr uint32_t kRtHasSegment = 1u << 29;
inline constexpr uint32_t kRtItemFlag = 1u << 30;

struct TmqGuideTrafficSettings {
  uint32_t word;
  int32_t thresholds[kTrafficThresholds];
  int16_t sizes[kTrafficThresholds];
  uint32_t levelWords[4];
  int32_t nearSearch, farSearch, nearRadius, farRadius, eventCount;
};

struct TmqTrafficMark {
  int32_t start, end;
  int32_t x, y;
  uint32_t flags;  // bits 0-3 stage 1-3 (4 = reached), bits 4-5 kind
};

struct TmqRouteTraffic {
  uint32_t flags;  // kRt* bits
  int32_t start, end;
  int32_t x, y;
};

// The provider's operation table, by position.
struct TmqTrafficProvider;
struct TmqTrafficProviderOps {
  int (*getRegistration)(TmqTrafficProvider* p, intptr_t* record, void* core);        // 0
  int (*setRegistration)(TmqTrafficProvider* p, const intptr_t* record, void* core);  // 1
  int (*request)(TmqTrafficProvider* p, int set, int a, int b, int c);                // 2
  int (*reportPosition)(TmqTrafficProvider* p, const int32_t record[7]);              // 3
  int (*status)(TmqTrafficProvider* p, int set, int32_t* out);                        // 4
  void* reserved5;
  int (*begin)(TmqTrafficProvider* p, int set);                                     // 6
  int (*end)(TmqTrafficProvider* p, int set);                                       // 7
  int32_t (*count)(TmqTrafficProvider* p, int set, int zero);                       // 8
  int (*readItem)(TmqTrafficProvider* p, int set, int32_t index, uint8_t* record);  // 9
  void* reserved10[4];
  int32_t (*roadEventCount)(TmqTrafficProvider* p, void* core);                 // 14
  int (*readRoadEvent)(TmqTrafficProvider* p, int32_t index, uint8_t* record);  // 15
  void* reserved16[12];
  int32_t (*segmentCount)(TmqTrafficProvider* p);                                   // 28
  int (*readSegment)(TmqTrafficProvider* p, int32_t index, uint8_t* record);        // 29
  int (*itemText)(TmqTrafficProvider* p, uint32_t id, char* buffer, int32_t size);  // 30
};
// The provider object the host registers (option 8): its table comes first.
struct TmqTrafficProvider {
  const TmqTrafficProviderOps* ops;
};
// Words of the provider's registration record; the last is the data callback.
inline constexpr int kTrafficRegistrationWords = 23;
using TmqTrafficDataFn = int (*)(uint8_t* segments, int32_t count, const int32_t* links, int32_t linkCount);

// A road event told without a route: its id and whether its prompt was played
// (set by the voice module).
struct TmqRoadEventMark {
  uint32_t id;
  int16_t played;
};
inline constexpr int kRoadEventMarks = 32;

struct TmqTrafficState {
  uint32_t stateWord;
  TmqGuideTrafficSettings settings;
  uint16_t levelStyles[6][2];
  int32_t scaleStep;
  uint32_t counters;  // bits 6-14 entries behind, 15-18 saved code, 19 saved valid
  uint32_t flags;     // kTf* bits, 14-22 marks, 23-31 route-traffic entries
  TmqTrafficMark marks[kTrafficMarks];
  TmqRouteTraffic routeTraffic[kRouteTrafficEntries];
  char16_t promptText[kTrafficPromptChars];
  char16_t announcementTail[kTrafficPromptChars];
  int32_t announcedDistance;
  char providerText[kTrafficProviderTextBytes];
  // The provider's records are read into these.
  uint8_t itemScratch[kTrafficItemBytes];
  uint8_t segmentScratch[2][kTrafficSegmentBytes];
  std::mutex lock;  // the flags word's data bit, the timer and the hand-over
  uintptr_t timer;
  // The core's network state (bits 0-1): 1 speaks the network phrase.
  uint32_t networkBits;
  // Without a route: the road events told (a ring, the oldest replaced) and
  // the last road report.
  TmqRoadEventMark roadMarks[kRoadEventMarks];
  int32_t roadMarkCount, roadMarkNext;
  TmqRoadReport roadReport;
};

inline int tmq_traffic_MarkCount(const TmqTrafficState* s) { return static_cast<int>((s->flags >> 14) & 0x1FF); }
inline int tmq_traffic_EntryCount(const TmqTrafficState* s) { return static_cast<int>(s->flags >> 23); }
inline int tmq_traffic_Code(const TmqTrafficState* s) {
  return static_cast<int>((s->flags & kTfCodeMask) >> kTfCodeShift);
}
inline uint32_t tmq_traffic_RefreshInterval(const TmqTrafficState* s) {
  return (s->stateWord >> kTsRefreshShift) & kTsIntervalMask;
}
inline uint32_t tmq_traffic_ReportInterval(const TmqTrafficState* s) {
  return (s->stateWord >> kTsReportShift) & kTsIntervalMask;
}

// The module state, null when the module does not exist.
TmqTrafficState* tmq_hc_gd_GetState();
// Creates the module state (engine creation with the events-module flag) and
// drops it; tests use these directly.
int tmq_hc_gd_Init();
void tmq_hc_gd_Shutdown();
// The provider the host registered (the core's option object), null when none.
TmqTrafficProvider* tmq_hc_gd_Provider();
void tmq_hc_gd_SetProvider(TmqTrafficProvider* provider);

// Slots of TmqHcTrafficApi.
int tmq_hc_gd_GetTrafficSettings(TmqGuideTrafficSettings* out);       // 0
int tmq_hc_gd_SetTrafficSettings(const TmqGuideTrafficSettings* in);  // 1
int tmq_hc_gd_GetStateWord(uint32_t* out);                       // 2
int tmq_hc_gd_SetStateWord(const uint32_t* in);                  // 3
int tmq_hc_gd_GetTrafficCode();                                  // 6
int tmq_hc_gd_SetTrafficPending(int on);                         // 7

// Route traffic. `travelled` is the route distance already driven (metres).
int tmq_hc_gd_TrafficUpdate(int requestNow);
int tmq_hc_gd_MergeRouteTraffic(TmqTrafficState* s);
int tmq_hc_gd_FollowTraffic(int32_t travelled, int32_t total, int once);
int tmq_hc_gd_MaxTrafficLevelAhead(int32_t travelled);
int tmq_hc_gd_RequestTraffic(TmqTrafficState* s, int immediate);
void tmq_hc_gd_OnTimer();

// Without a route, per fix: the vehicle's road is reported to the provider
// when a report is due (and the step ends), then the road events it answers
// are announced, the first kind's twice and the second kind's once per
// report at most, one a step. 29 without state, provider or road reports, 1
// when the provider has no events (then it is asked again at the next
// report), else 0.
int tmq_hc_gd_RoadEvents();
// Reports the vehicle's position and road to the provider: its answer.
int tmq_hc_gd_ReportRoad(TmqTrafficState* s, const struct TmqTrafficFix& fix);

// Prompts: the traffic-code phrases (at most `capacity` codes), the prompt of
// the repeat-guidance request, the repeat of the last announcement.
int tmq_hc_gd_TrafficPhrases(TmqPhraseCode* codes, int capacity);
int tmq_hc_gd_BuildTrafficPrompt(TmqPhraseCode* codes);
int tmq_hc_gd_RepeatTrafficPrompt(TmqPhraseCode* out, int* countInOut);
// Phrase ids of a spoken distance (at most `capacity`); their count.
int tmq_hc_gd_SpokenNumberPhrases(int32_t metres, int32_t* ids, int capacity);
// The spoken distance as text followed by a comma; characters written.
int tmq_hc_gd_SpeakNumber(int32_t metres, char16_t* buffer, int size);

// What the module reads of its neighbours: the followed route and the matched
// position, the voice queue, phrase texts and text conversion. By default
// guidance's route and matched position, the voice module and the core's
// conversion; tests hand in their own (null restores the defaults).
struct TmqTrafficFix {
  bool routePresent = false;
  int matchClass = 0;     // 1: on a road link of the network
  int runMode = 0;        // 0 driving, 1 walking, 2 simulated
  int32_t speed = 0;      // metres per hour
  int32_t travelled = 0;  // route distance driven (total minus remaining)
  // For the road reports without a route.
  bool gpsUsable = false;
  int32_t x = 0, y = 0;  // the matched position, map units
  int16_t heading = 0;   // degrees
  int32_t utcHhmmss = 0;  // time of the last GPS fix
  uint32_t cellId = 0;
  int16_t linkIndex = -1;
};
struct TmqTrafficSeams {
  void (*fix)(TmqTrafficFix* out);
  void (*routeLinks)(std::vector<TmqTrafficRouteLink>* out);
  int (*canPlay)(int kind);
  int (*enqueue)(const TmqPhraseCode* codes, int count, int kind);
  const char16_t* (*phraseText)(int32_t phrase);
  int (*gbkToUtf16)(const char* source, char16_t* destination, int capacity);
  // Queues a prompt whose played flag the voice module sets (null: enqueue).
  int (*enqueueOwned)(const TmqPhraseCode* codes, int count, int kind, int16_t* owner) = nullptr;
};
// The links of a route store in route order, for locating segments.
struct TmqRouteStore;
void tmq_traffic_RouteLinksOf(const TmqRouteStore& route, std::vector<TmqTrafficRouteLink>* out);
void tmq_hc_gd_SetTrafficSeams(const TmqTrafficSeams* seams);
const TmqTrafficSeams& tmq_hc_gd_TrafficSeams();

// Provider registration (after option 8) and its data callback.
int tmq_hc_gd_RegisterProvider();
int tmq_hc_gd_OnProviderData(uint8_t* segments, int32_t count, const int32_t* links, int32_t linkCount);

// The core's hooks of the events module.
void tmq_traffic_FillCoreHooks(TmqModuleHooks* hooks);
