// The route-planning module's state: plan points, the route request with its
// avoid items and link penalties, the plan result record, the route-scheme
// records of route sets, and the module's life inside the engine (start-up,
// shutdown, dropping a route, announcing a route change).
//
// Passed and dropped waypoint marks live in their own field of the plan point;
// the stored forms (parameters file, snapshot) keep their 48-byte layout with
// the marks in the signs of x and y and are converted when read and written.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "rp/module/route_link_list.h"
#include "rp/module/traffic_overlay.h"
#include "rp/plan/planner.h"
#include "rp/record/route_record.h"
#include "rp/record/stored_route.h"

struct TmqCore;
struct TmqCreateParams;

// Status codes of the module.
inline constexpr int32_t kRpmOk = 0;
inline constexpr int32_t kRpmNoMemory = 3;
inline constexpr int32_t kRpmNotSet = 6;
inline constexpr int32_t kRpmSetHeld = 16;
inline constexpr int32_t kRpmNoRoute = 17;
inline constexpr int32_t kRpmBadArgument = 22;
inline constexpr int32_t kRpmNoChoice = 28;
inline constexpr int32_t kRpmRefused = 29;
inline constexpr int32_t kRpmNoHmiState = 33;
inline constexpr int32_t kRpmShortWrite = 34;
inline constexpr int32_t kRpmSeekFailed = 35;
inline constexpr int32_t kRpmFull = 37;
inline constexpr int32_t kRpmDistrictsMissing = 74;
inline constexpr int32_t kRpmImportShort = 80;
inline constexpr int32_t kRpmNoClassRow = 82;
inline constexpr int32_t kRpmNoHeldRoute = 1002;

// Waypoint marks (their own field; the stored forms carry them in the signs).
inline constexpr uint8_t kWaypointAhead = 0;
inline constexpr uint8_t kWaypointPassed = 1;   // passed, still shown
inline constexpr uint8_t kWaypointDropped = 2;  // passed and no longer part of the route

inline constexpr int kPlanPointNameChars = 20;

struct TmqPlanPoint {
  int32_t x = 0;
  int32_t y = 0;
  char16_t name[kPlanPointNameChars] = {};
  uint8_t mark = kWaypointAhead;
};

// A point is unset when x or y is 0.
inline bool tmq_hc_rp_PointSet(const TmqPlanPoint& p) { return p.x != 0 && p.y != 0; }
// A waypoint takes part in the route unless it is unset or dropped.
inline bool tmq_hc_rp_WaypointUsable(const TmqPlanPoint& p) {
  return tmq_hc_rp_PointSet(p) && p.mark != kWaypointDropped;
}

// Avoid item kinds.
inline constexpr uint8_t kAvoidLink = 0;
inline constexpr uint8_t kAvoidPoint = 1;
inline constexpr uint8_t kAvoidRoad = 2;
inline constexpr uint8_t kAvoidFilled = 2;

// An avoid item: a link (its cells and indexes on levels 1, 2, 4, 5), a point
// or a road.
struct TmqAvoidItem {
  uint8_t kind = 0;
  uint8_t filled = 0;
  int16_t penalty = 0;
  int32_t cells[4] = {};     // link: cell ids of levels 1, 2, 4, 5
  int16_t links[4] = {};     // link: link indexes in those cells
  int32_t x = 0, y = 0;      // point
  int32_t roadId = 0;        // road
  int32_t roadCell = 0;      // road
  char16_t name[20] = {};
};

// A link penalty of an alternative run: the link's identity and its band.
struct TmqLinkPenalty {
  int32_t cells[4] = {};
  int16_t links[4] = {};
  uint32_t attributes = 0;  // bits 0-5 band, bit 6 alternative run, bits 7-9 source kind
};
inline constexpr int32_t kLinkPenaltyCapacity = 3000;

// The route module's vehicle block: the dimensions, the flags and the kind of
// the vehicle the routes are planned for.
struct TmqRouteVehicleProfile {
  int16_t dims[4] = {};
  uint32_t flags = 0;
  uint16_t kind = 0;
  uint16_t spare = 0;
};

struct TmqRequestPoint {
  int32_t x = 0, y = 0;
  uint8_t passed = 0;  // the waypoint was passed (still shown)
};

// The route request.
struct TmqRouteRequest {
  int32_t startX = 0, startY = 0;
  uint32_t preferenceFlags = 0;
  uint32_t option1 = 0, option2 = 0, reserved = 0;
  std::vector<TmqRequestPoint> points;    // waypoints, then the destination; at most L
  std::vector<TmqAvoidItem> items;        // capacity G; extra items are kept from the top
  int16_t avoidCount = 0;                 // items in use from index 0
  std::vector<TmqLinkPenalty> penalties;  // at most 3000
  TmqRouteVehicleProfile vehicle;
  uint16_t routeSetRequest = 0;
  int32_t firstRouteLength = 0;
  int32_t firstRouteRef = 0;
  uint32_t currentKind = 0;
};

// The plan result record.
struct TmqPlanResult {
  int32_t resultCode = 0;
  int32_t runStatus = 0;
  int16_t waypointIndex = 0;
  int16_t avoidIndex = 0;
  int16_t earlierIndex = 0;
  uint8_t pointKind = 0;
  uint8_t routeCount = 0;
  char16_t districtName[33] = {};
  uint8_t missingCount = 0;
  const int32_t* districtCodes = nullptr;
  int32_t truckMask = 0;
};

inline constexpr int32_t kSchemeCount = 4;
inline constexpr int32_t kSchemeBufferSize = 0x60000;

struct TmqMultiRouteItem {
  std::vector<uint8_t> buffer;  // the route in export form
  TmqRoute route;
  int32_t length = 0, time = 0;
  int32_t chargeTotal = 0, chargeCount = 0;
  int32_t routeCost = 0;
  uint32_t attributes = 0;  // bits 0-7 kind, 8 valid, 9 flagged link, 26 reference, 27 compared
  int32_t penaltyCount = 0;
  char16_t name[20] = {};
  int32_t value = 0;
  uint32_t labelBits = 0;
  std::vector<uint8_t> styles;  // the route's segment style block (empty: none)
};
inline constexpr uint32_t kSchemeValid = 1u << 8;
inline constexpr uint32_t kSchemeFlagged = 1u << 9;

// The label of the current route: route number, names, value, label bits.
struct TmqRouteLabel {
  int32_t routeNumber = 0;
  char16_t name[20] = {};
  int32_t value = 0;
  std::string byteName;
  uint32_t labelBits = 0;
};

// Module flag bits (`flags`).
inline constexpr uint32_t kRpfAvoidCountMask = 0x7FFF;
inline constexpr uint32_t kRpfRouteChanged = 1u << 15;
inline constexpr uint32_t kRpfPointsChanged = 1u << 16;
inline constexpr uint32_t kRpfSuspended = 1u << 19;
inline constexpr uint32_t kRpfPassedSecond = 1u << 22;
inline constexpr uint32_t kRpfHidePassed = 1u << 23;
inline constexpr uint32_t kRpfMirrorCount = 1u << 24;
inline constexpr uint32_t kRpfOnline = 1u << 25;
inline constexpr uint32_t kRpfKeepFollowing = 1u << 26;
inline constexpr uint32_t kRpfCheckRoute = 1u << 27;
inline constexpr uint32_t kRpfNoDistrictCheck = 1u << 28;
inline constexpr uint32_t kRpfTimeRules = 1u << 29;
inline constexpr uint32_t kRpfOption20 = 1u << 30;

// Type-set table entry: head (bits 0-7 type, 29-31 member count), members.
struct TmqTypeSet {
  uint32_t head;
  uint32_t members[4];
};

// Driving-side rule of a region: district codes [from, to] drive on the left.
struct TmqDriveSideRule {
  int32_t from, to;
};

// A district found at a point (what the checks need of the district database).
struct TmqPointDistrict {
  int32_t code = 0;
  int32_t listCode = 0;
  int32_t hasData = 0;
  char16_t name[33] = {};
};
// Looks up the district at a point: 1 found, 0 none.
using TmqDistrictLookupFn = int (*)(int32_t x, int32_t y, TmqPointDistrict* out);
// Whether the district's map data is installed.
using TmqDistrictInstalledFn = int (*)(int32_t code);

// Host route callback (code 0 passed waypoint, 1 cancellation).
using TmqRouteHostFn = int (*)(int32_t code, uint32_t* word);

// Clock of the module in milliseconds (the platform tick by default).
using TmqRpClockFn = uint32_t (*)();

// Characters of the route event notice, with its terminating 0.
inline constexpr int32_t kNoticeTextCapacity = 256;

// Bands of the distance-weight record of alternative runs.
inline constexpr int32_t kWeightBands = 30;

struct TmqHcRpState {
  uint32_t options = 0;  // bits 0-9 minimum point distance, 14-25 refresh interval, 29 option 0x40, 30-31 alt mode
  uint32_t replanTick = 0;
  uint8_t heldPlanType = 0, planType = 0, producedTypes = 0;
  uint8_t stateFlags = 0;  // bit 0 scheme records, bit 1 scheme buffers, bit 3 initialised
  TmqPlanPoint start, destination;
  std::vector<TmqPlanPoint> avoidPoints;  // capacity avoidCapacity
  std::vector<TmqPlanPoint> waypoints;    // capacity W
  int16_t avoidCount = 0, waypointCount = 0;
  TmqMapPoint scratchPoint{};
  std::vector<uint8_t> savedPassed;  // W marks saved around a simulated drive
  int16_t avoidCapacity = 1;
  int16_t avoidItemCapacity = 32;
  uint32_t flags = 0;
  uint8_t optionRecord[16] = {};  // date record
  TmqPlanResult result;
  std::vector<int32_t> districtCodes;  // 255
  TmqRouteRequest request;
  uint8_t requestDigest[16] = {};  // digest of the request of the held route; all 0 none
  uint8_t setDigest[16] = {};      // digest of the request of the held route set
  std::vector<TmqMultiRouteItem> schemes;
  // The request identifier whose route each slot of the multi-route backup
  // holds (0 free), and the slot the next backup starts looking from.
  uint32_t backupIds[8] = {};
  uint8_t backupCursor = 0;
  // The online route descriptors (88 bytes each) of the held set's routes.
  std::vector<std::vector<uint8_t>> onlineRoutes;
  int16_t extraAvoidItems = 0;
  int16_t announcedWaypoint = -1;
  std::vector<uint32_t> typeBits;
  const TmqTypeSet* typeSetTable = nullptr;
  int16_t typeSetCount = 0;
  const TmqTypeSet* currentTypeSet = nullptr;
  int8_t selectedRoute = -1;
  int32_t planMode = 0;
  int32_t truckMask = 0;
  uint32_t avoidKind = 7;  // bits 0-4 penalty kind of user avoid points
  int32_t straightDistance = -1;
  uint32_t overlapHigh = 716, overlapLow = 307;
  int16_t weightRow[kWeightBands] = {};  // weight of each band of the first route (alternatives)
  int32_t heldHeading = -1;
  int32_t replanCount = 0;
  int32_t lastReplanMode = 0;
  // The route event notice spoken after a re-plan (a text item points here
  // until the next notice).
  char16_t noticeText[kNoticeTextCapacity] = {};
  // The name of the data file of the request's kind backed up around a
  // catalogue plan (empty: none).
  char dataFileName[32] = {};

  // The engine's route store and planner, owned by the module.
  int32_t pointLimit = 3;  // L = W + 1
  TmqRouteStore store;
  TmqRpPlanner planner;
  int32_t lastTurnSide = 0;
  uint32_t createFlags = 0;

  // Where "RpParams.qvd" lives (host path); empty: no file.
  std::string paramsPath;
  // The data set's name the parameters file is tied to.
  std::string dataSetName;

  // Services of the neighbours, replaceable by the engine and by tests.
  TmqDistrictLookupFn districtAt = nullptr;
  TmqDistrictInstalledFn districtInstalled = nullptr;
  TmqRouteHostFn hostCallback = nullptr;
  TmqRpClockFn clock = nullptr;
  std::vector<TmqDriveSideRule> leftHandRules;
  int8_t navMode = 0;   // navigation mode of the matched position (1 walking, 2 simulated)
  TmqMapPoint matchedPos{};
  int32_t matchedHeading = -1;
  // The link the vehicle is matched on (0: none), whether it drives against
  // the link's digitised direction, and the match class (1: on the route).
  int32_t matchedCell = 0;
  int16_t matchedLink = 0;
  bool matchedAgainst = false;
  uint8_t matchClass = 0;
  int32_t routeChanges = 0;  // route-changed notices sent

  // The route link list of the held route, the road ids read for its entries
  // (0: not read yet) and where both come from.
  TmqRouteLinkServices linkServices;
  TmqRouteLinkList linkList;
  uint64_t linkListSignature = 0;  // of the route the list was built from; 0 none
  std::vector<int32_t> roadIdCache;
  // Entry of the route link list nearest the vehicle (mode >= 0) or the
  // route's start (mode -1): 0 and *entry, or non-zero when it cannot be
  // placed. Null: the module's own nearest-shape search from the matched
  // position.
  int32_t (*locateOnRoute)(int32_t mode, int32_t* entry) = nullptr;

  // Settings pages hand over (plan options), used in place where they are
  // tables.
  TmqMapPoint onlineRef{};  // online reference position; (0, 0) none
  std::vector<int32_t> fallbackMasks;  // fallback truck-check masks, at most 8
  uint8_t altVehicleRecord[16] = {};
  const void* altClassTable = nullptr;
  const void* weightTable = nullptr;
  const void* timePruning = nullptr;
  const void* distancePruning = nullptr;
  const void* kindNames = nullptr;
  const void* labelNames = nullptr;
  const void* numerals = nullptr;
  TmqRouteLabel label;
  // Planner callbacks: two search observers and the progress callback.
  void* planCallbacks[3] = {};
  // Set by a cancel from any thread while a request plans; cleared when the
  // next request begins. A request of several planner runs stops at the next
  // run, and a run the planner finished after the cancel counts as cancelled.
  std::atomic<bool> cancelRequested{false};
  // The held route in the terms of the core's shape buffer (built on demand).
  TmqShapeRouteView shapeView;
  // The traffic overlay of the current catalogue route, and where the road
  // list it sends comes from (cell id and road value of each shape entry of
  // the current route; null: the route has no shape).
  TmqTrafficOverlay traffic;
  void (*trafficShape)(std::vector<TmqTrafficRoadEntry>* out) = nullptr;
};

// The module's state; null before start-up and after shutdown.
TmqHcRpState* tmq_hc_rp_GetState();
void tmq_hc_rp_SetState(TmqHcRpState* state);
TmqRouteStore* tmq_hc_rp_GetRouteStore();

// Start-up: capacities from the creation parameters (null: the defaults). 0.
int32_t tmq_hc_rp_InitState(TmqHcRpState* state, const TmqCreateParams* params);
void tmq_hc_rp_UninitState(TmqHcRpState* state);
void tmq_hc_rp_ResetRoute(TmqHcRpState* state);
int32_t tmq_hc_rp_OnRouteChanged(TmqHcRpState* state);
void tmq_hc_rp_ClearSchemes(TmqHcRpState* state);
int32_t tmq_hc_rp_AvoidItemsFull(int32_t count);
int32_t tmq_hc_rp_IsSingleType(uint32_t type);
// The route head of scheme i, or null.
const TmqRoute* tmq_hc_rp_GetSchemeRoute(int32_t i);

// What route following hears of route changes, through the core's hooks;
// each is skipped while route following is absent. Route prompts are
// cancelled (kind 0 queued prompts, 1 those of a suspended route), route
// following starts again on the current route, the route-start prompt is
// re-armed at a point; the traffic along the route is brought up to date.
void tmq_hc_rp_CancelRoutePrompts(int kind);
void tmq_hc_rp_ResetRouteFollowing();
void tmq_hc_rp_RestartRouteStartPromptAt(const TmqPlanPoint& point);
void tmq_hc_rp_TrafficAlongRouteUpdate();

// The guidance lock around route changes (taken only when the core has one).
void tmq_hc_rp_GuidanceLock();
void tmq_hc_rp_GuidanceUnlock();
uint32_t tmq_hc_rp_Now(const TmqHcRpState* state);

// Cancel requests of the running plan request: Begin clears a stale one,
// Cancelled tells whether one came since.
void tmq_hc_rp_BeginPlanRequest(TmqHcRpState* state);
bool tmq_hc_rp_PlanCancelled(const TmqHcRpState* state);

// The core's shape buffer reads the held route through the module: the route
// source and a route-change hook that makes the buffer be built again. Bound
// at start-up, unbound at shutdown.
void tmq_hc_rp_BindShapeBuffer(TmqHcRpState* state);
void tmq_hc_rp_UnbindShapeBuffer(TmqHcRpState* state);
