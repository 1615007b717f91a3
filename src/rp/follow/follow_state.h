// Route following's state: the guidance state the per-fix driver fills (next
// object, junction view, road names, notices, distances and times), the
// notice pairs, the route options, the maneuver-list and summary caches, the
// prompt-kind table, the walking checks and the route-record lock. One record
// per engine; its getters, the two resets of guidance state and the
// module's start-up.
#pragma once

#include <cstdint>

#include "core/core_block.h"
#include "rp/module/route_options.h"

struct TmqGuideEngine;

// Status codes of route following.
inline constexpr int32_t kFollowOk = 0;
inline constexpr int32_t kFollowNoMemory = 3;
inline constexpr int32_t kFollowBadArgument = 22;
inline constexpr int32_t kFollowNoHmiState = 33;
inline constexpr int32_t kFollowSwitchedOff = 73;
inline constexpr int32_t kFollowGuideError = 1000;  // + guidance's result

inline constexpr int kRoadNameEntries = 3;
inline constexpr int kRoadNumberUnits = 8;
inline constexpr int kRoadNameUnits = 32;
inline constexpr int kAheadPointsMax = 8;
inline constexpr int kNoticePairs = 3;
inline constexpr int kNoticeRecordBytes = 92;        // camera notice record
inline constexpr int kObjectNoticeRecordBytes = 56;  // object notice record
inline constexpr int kPromptKindsMax = 32;
inline constexpr int kPromptTextUnits = 128;
inline constexpr int kDistrictCacheEntries = 3;
inline constexpr int kSummaryItems = 200;
inline constexpr int kSummaryItemBytes = 100;

// One road-name entry of the guidance state: the object it describes, its
// names and the distances to it.
struct TmqRoadNameEntry {
  int32_t x, y;
  // Bits 0-2 kind, 3-5 place subtype, 6 the object's active bit, 7 names
  // split, 8 chainValid, 9-13 chainIndex, 14-19 class.
  uint32_t flags;
  char16_t roadNumber[kRoadNumberUnits];
  char16_t name[kRoadNameUnits];
  char16_t name2[kRoadNameUnits];
  int32_t viewStartDistance;  // metres to the object when its view came up
  int32_t distance;           // metres to the object now
};

// Fields of TmqRoadNameEntry::flags.
namespace road_name {
inline constexpr uint32_t kKindMask = 0x7;
inline constexpr int kSubtypeShift = 3;
inline constexpr uint32_t kSubtypeMask = 0x7u << kSubtypeShift;
inline constexpr uint32_t kActive = 1u << 6;
inline constexpr uint32_t kSplit = 1u << 7;
inline constexpr uint32_t kChainValid = 1u << 8;
inline constexpr int kChainIndexShift = 9;
inline constexpr uint32_t kChainIndexMask = 0x1Fu << kChainIndexShift;
inline constexpr int kClassShift = 14;
inline constexpr uint32_t kClassMask = 0x3Fu << kClassShift;
// Kinds.
inline constexpr uint32_t kKindRoad = 0;
inline constexpr uint32_t kKindDestination = 1;
inline constexpr uint32_t kKindWaypoint = 2;
inline constexpr uint32_t kKindPlace0 = 3;  // 3-5: type-11 sub-kinds 0-2
inline constexpr uint32_t kKindType8Sub7 = 6;
}  // namespace road_name

// The 20-byte notice summary: noticeWord .. noticeValue3 of the guidance
// state.
struct TmqNoticeSummary {
  // Bits 0-2 source (0 none, 1 camera, 2 object ahead, 3 user camera), 3-5
  // camera sub-kind (kind 4), 6-13 the camera's 8-bit value.
  uint32_t noticeWord;
  int32_t noticeKind;
  int32_t noticeValue;
  int32_t noticeValue2;
  int32_t noticeValue3;
};
static_assert(sizeof(TmqNoticeSummary) == 20);

// Notice sources of noticeWord bits 0-2.
inline constexpr uint32_t kNoticeSourceMask = 0x7;
inline constexpr uint32_t kNoticeNone = 0;
inline constexpr uint32_t kNoticeCamera = 1;
inline constexpr uint32_t kNoticeObject = 2;
inline constexpr uint32_t kNoticeUserCamera = 3;
inline constexpr int kNoticeSubKindShift = 3;
inline constexpr uint32_t kNoticeSubKindMask = 0x7u << kNoticeSubKindShift;
inline constexpr int kNoticeValueShift = 6;
inline constexpr uint32_t kNoticeValueMask = 0xFFu << kNoticeValueShift;

// The guidance state route following fills on every full run.
struct TmqGuideState {
  // Bits 0-6 objCodeA, 7-13 objCodeB, 14-19 viewMode, 20-25 viewMode2, 26-31
  // objClass.
  uint32_t viewWord;
  // Bit 0 aheadNamesReady, 19-23 laneCount, 24-31 roadNameCount.
  uint32_t infoWord;
  uint8_t lanes[16];
  TmqRoadNameEntry roadNames[kRoadNameEntries];
  uint32_t noticeWord;
  int32_t noticeKind;
  int32_t noticeValue;
  int32_t noticeValue2;
  int32_t noticeValue3;
  // Kept across full runs from here on.
  int32_t routeTime;     // -1: still to be fetched
  int32_t routeLength;   // metres, -1: still to be fetched
  int32_t destTime;      // never above routeTime
  int32_t destDistance;  // never above routeLength
  int32_t wayTime;
  int32_t wayDistance;
  uint8_t restriction[28];
};

// Fields of the view and info words.
namespace guide_word {
inline constexpr int kObjCodeAShift = 0;
inline constexpr int kObjCodeBShift = 7;
inline constexpr uint32_t kObjCodeMask = 0x7F;
inline constexpr int kViewModeShift = 14;
inline constexpr int kViewMode2Shift = 20;
inline constexpr uint32_t kViewModeMask = 0x3F;
inline constexpr int kObjClassShift = 26;
inline constexpr uint32_t kObjClassMask = 0x3F;
inline constexpr uint32_t kAheadNamesReady = 1u << 0;
inline constexpr int kLaneCountShift = 19;
inline constexpr uint32_t kLaneCountMask = 0x1F;
inline constexpr int kRoadNameCountShift = 24;
inline constexpr uint32_t kRoadNameCountMask = 0xFF;
}  // namespace guide_word

// A field of `mask` at `shift` in a word.
inline uint32_t tmq_hc_rp_Field(uint32_t word, int shift, uint32_t mask) { return (word >> shift) & mask; }
inline void tmq_hc_rp_SetField(uint32_t& word, int shift, uint32_t mask, uint32_t value) {
  word = (word & ~(mask << shift)) | ((value & mask) << shift);
}

inline uint32_t tmq_hc_rp_ViewMode(const TmqGuideState& g) {
  return tmq_hc_rp_Field(g.viewWord, guide_word::kViewModeShift, guide_word::kViewModeMask);
}
inline void tmq_hc_rp_SetViewMode(TmqGuideState& g, uint32_t mode) {
  tmq_hc_rp_SetField(g.viewWord, guide_word::kViewModeShift, guide_word::kViewModeMask, mode);
}
inline uint32_t tmq_hc_rp_ViewMode2(const TmqGuideState& g) {
  return tmq_hc_rp_Field(g.viewWord, guide_word::kViewMode2Shift, guide_word::kViewModeMask);
}
inline void tmq_hc_rp_SetViewMode2(TmqGuideState& g, uint32_t mode) {
  tmq_hc_rp_SetField(g.viewWord, guide_word::kViewMode2Shift, guide_word::kViewModeMask, mode);
}
inline uint32_t tmq_hc_rp_RoadNameCount(const TmqGuideState& g) {
  return tmq_hc_rp_Field(g.infoWord, guide_word::kRoadNameCountShift, guide_word::kRoadNameCountMask);
}
inline void tmq_hc_rp_SetRoadNameCount(TmqGuideState& g, uint32_t n) {
  tmq_hc_rp_SetField(g.infoWord, guide_word::kRoadNameCountShift, guide_word::kRoadNameCountMask, n);
}
inline uint32_t tmq_hc_rp_LaneCount(const TmqGuideState& g) {
  return tmq_hc_rp_Field(g.infoWord, guide_word::kLaneCountShift, guide_word::kLaneCountMask);
}

// The objects-ahead point list the map draws.
struct TmqAheadPoints {
  int16_t count;  // 0-8
  struct {
    int32_t x, y;
  } points[kAheadPointsMax];
  uint8_t kinds[kAheadPointsMax];  // 1 type 4, 2 type 5, else 0
  uint8_t flags[kAheadPointsMax];  // 1 when the object's class byte is 0
};

// The junction-picture record handed to the picture readers: the picture
// of the map data or the built-in pattern picture in use, and the two
// built-in picture sets of the next object.
struct TmqFollowPicture {
  int32_t pictureId;     // picture in use
  int32_t arrowVariant;  // arrow variant in use
  int32_t viewSource;    // 1 map picture of pattern code 1, 2 built-in, else the pattern code
  int32_t viewPicA, viewPicB;
  int32_t viewArrowA, viewArrowB;
};

// One district-cache entry of the view-picture choice.
struct TmqDistrictCacheEntry {
  int32_t x, y;
  int32_t district;  // district code / 1000
  int32_t stamp;     // use stamp
};

// Route following's module record.
struct TmqHcFollowState {
  // The guidance parameter block (word 1: parameter 0 in bits 0-6, 101 in
  // bit 9; word 2: parameter 421 in bits 0-7, 422-428 in bits 8-14).
  void* guideParams;
  TmqGuideState guide;
  TmqNoticeSummary noticeSummary[kNoticePairs];
  uint8_t noticeRecord[kNoticePairs][kNoticeRecordBytes];
  TmqAheadPoints aheadPoints;
  int32_t lastX, lastY;   // matched position of the last full run; 0 after a reset
  int32_t pictureKey[3];  // junction-picture key of the last full run (-1 none)
  TmqFollowPicture picture;
  int16_t startPromptOwner;  // 1 after the route-start prompt played, 0 armed
  int16_t maneuverCount;
  void* maneuverList;
  TmqRouteOptions options;
  int32_t chargeTotal;
  int32_t summaryCount;
  // Bits 0-15 maneuvers of the second list, 16 that count valid, 17 charges
  // computed, 18 summary items built, 19 second list available, 20 first
  // list available, 21-22 the two planning switches.
  uint32_t listFlags;
  // See the follow_flag constants.
  uint32_t moduleFlags;
  void* aheadNames;
  const char16_t* wayWord;  // cached text of phrase 20
  char16_t promptText[kPromptTextUnits];
  TmqDistrictCacheEntry districtCache[kDistrictCacheEntries];
  int32_t district;
  int32_t districtStamp;
  uint32_t promptKinds[kPromptKindsMax];
  int16_t promptKindCount;  // 0: not built
  int16_t offRouteOwner;
  int16_t refBearing;  // degrees
  int32_t refTime;     // ms; -1 armed, 0 off
  double wrongWayDistance;
  TmqLock routeLock;
  int32_t pictureWidth, pictureHeight;
  uint8_t summaryItems[kSummaryItems][kSummaryItemBytes];
};

// Bits of TmqHcFollowState::moduleFlags.
namespace follow_flag {
inline constexpr uint32_t kBasicViews = 1u << 0;
inline constexpr uint32_t kPatternViews = 1u << 1;
inline constexpr uint32_t kJunctionPictures = 1u << 2;
inline constexpr uint32_t kViewSwitches = 0x7;
inline constexpr uint32_t kOptionsSet = 1u << 3;
inline constexpr uint32_t kFirstListComplete = 1u << 4;
inline constexpr int kAheadNameCountShift = 5;
inline constexpr uint32_t kAheadNameCountMask = 0x7u << kAheadNameCountShift;
inline constexpr int kSavedRouteStateShift = 8;
inline constexpr uint32_t kSavedRouteStateMask = 0x7u << kSavedRouteStateShift;
inline constexpr int kSavedHeadingShift = 11;
inline constexpr uint32_t kSavedHeadingMask = 0x1FFu << kSavedHeadingShift;
inline constexpr int kSavedMatchClassShift = 20;
inline constexpr uint32_t kSavedMatchClassMask = 0x7u << kSavedMatchClassShift;
inline constexpr int kSavedGpsStateShift = 23;
inline constexpr uint32_t kSavedGpsStateMask = 0x3u << kSavedGpsStateShift;
inline constexpr uint32_t kBuiltInPictures = 1u << 25;
inline constexpr uint32_t kPictureSizeSet = 1u << 26;
inline constexpr uint32_t kResetPending = 1u << 27;
inline constexpr int kNoticeCountShift = 28;
inline constexpr uint32_t kNoticeCountMask = 0x3u << kNoticeCountShift;
inline constexpr uint32_t kRingReferences = 1u << 30;
inline constexpr uint32_t kAvoidReplanOpen = 1u << 31;
}  // namespace follow_flag

// Bits of TmqHcFollowState::listFlags.
namespace list_flag {
inline constexpr uint32_t kSecondCountMask = 0xFFFF;
inline constexpr uint32_t kSecondCountValid = 1u << 16;
inline constexpr uint32_t kChargesComputed = 1u << 17;
inline constexpr uint32_t kSummaryBuilt = 1u << 18;
inline constexpr uint32_t kSecondListAvailable = 1u << 19;
inline constexpr uint32_t kFirstListAvailable = 1u << 20;
inline constexpr uint32_t kPlanSwitch1 = 1u << 21;
inline constexpr uint32_t kPlanSwitch2 = 1u << 22;
}  // namespace list_flag

inline int32_t tmq_hc_rp_NoticeCountOf(const TmqHcFollowState& s) {
  return static_cast<int32_t>((s.moduleFlags & follow_flag::kNoticeCountMask) >> follow_flag::kNoticeCountShift);
}
inline void tmq_hc_rp_SetNoticeCountOf(TmqHcFollowState& s, int32_t n) {
  s.moduleFlags = (s.moduleFlags & ~follow_flag::kNoticeCountMask) |
                  ((static_cast<uint32_t>(n) << follow_flag::kNoticeCountShift) & follow_flag::kNoticeCountMask);
}

// ---- the record and its getters ----
// The module's record; null before the module started.
TmqHcFollowState* tmq_hc_rp_GetRouteState();
TmqGuideState* tmq_hc_rp_GetGuideState();
int32_t tmq_hc_rp_GetRouteMode();
int32_t tmq_hc_rp_IsBasicView();
int32_t tmq_hc_rp_GetViewSwitch0();
TmqFollowPicture* tmq_hc_rp_GetPictureRecord();
TmqAheadPoints* tmq_hc_rp_GetAheadPoints();

// The route-record lock, on the core's lock context; nothing when the core,
// the state or the lock is missing.
void tmq_hc_rp_LockRoute(TmqCore* core);
void tmq_hc_rp_UnlockRoute(TmqCore* core);

// Holds the route-record lock of the core's module record for a scope.
class TmqFollowRouteLock {
 public:
  TmqFollowRouteLock();
  ~TmqFollowRouteLock();
  TmqFollowRouteLock(const TmqFollowRouteLock&) = delete;
  TmqFollowRouteLock& operator=(const TmqFollowRouteLock&) = delete;
};

// ---- read-only interface operations ----
int32_t tmq_hc_rp_GetGuideInfo(int32_t lockFree, TmqGuideState* dst);
int32_t tmq_hc_rp_GetRemainDistTime(int32_t routeKey, int32_t* distance, int32_t* time);
int32_t tmq_hc_rp_GetWaypointDistTime(int32_t index, int32_t routeKey, int32_t* distance, int32_t* time);
int32_t tmq_hc_rp_GetNoticeCount();
int32_t tmq_hc_rp_GetNoticeSummary(int32_t index, TmqNoticeSummary* dst);
int32_t tmq_hc_rp_GetNoticeRecord(int32_t index, uint8_t* dst);
int32_t tmq_hc_rp_GetNoticePoint(int32_t index, int32_t which, int32_t* xy);

// ---- resets and start-up ----
void tmq_hc_rp_ResetGuideState(TmqHcFollowState* state);
void tmq_hc_rp_ResetIfPending(TmqGuideEngine* engine);
void tmq_hc_rp_RestartGuidance();
void tmq_hc_rp_ResetNotices(int32_t all);
void tmq_hc_rp_ReleaseManeuverList();
void tmq_hc_rp_ReleaseSummary();
void tmq_hc_rp_InitModule(TmqGuideEngine* engine, TmqHcFollowState* state);
// The full reset on the module's record (route planning asks for it through
// the core's hooks).
void tmq_hc_rp_ResetRouteFollowingState();

// Places the module's record (engine creation; null drops it). The record is
// zero-filled with its lock kept.
void tmq_hc_rp_SetFollowState(TmqHcFollowState* state);
