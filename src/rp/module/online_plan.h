// Online route planning: the plan request handed to the host's online route
// service, its answer taken back on the service's thread through the reply
// callback, and the readers of what the answer carried (route descriptors,
// reply information). The planning thread waits for the answer on the
// channel's event with the online time-out; every channel field is touched
// under the channel lock by both sides, and a reply to an older request is
// ignored.
#pragma once

#include <cstdint>
#include <string>

#include "rp/module/module_state.h"
#include "util/geo_types.h"

// Status codes of online planning.
inline constexpr int32_t kOnlineNoChannel = 31;
inline constexpr int32_t kOnlineTimedOut = 59;
inline constexpr int32_t kOnlineNoRoute = 73;

// The host's online route service, by the operations the module uses.
struct TmqOnlineService {
  void* context = nullptr;
  void (*stop)(void* context, int32_t how) = nullptr;                       // operation 2
  void (*setMode)(void* context, int32_t flag) = nullptr;                   // operation 17
  // Operation 22: the request, its serial and its request code.
  int32_t (*submitPlan)(void* context, const TmqRouteRequest* request, uint32_t serial, uint32_t code) = nullptr;
  int32_t (*submitRequest)(void* context, const uint8_t* record, int32_t size, uint8_t* out,
                           int32_t* outSize) = nullptr;                      // operation 23
  int32_t (*passThrough)(void* context, int32_t a, int32_t b) = nullptr;    // operation 24
  int32_t (*truckParams)(void* context, const uint8_t* params) = nullptr;   // operation 25
  int32_t (*roadChoice)(void* context, int32_t a, int32_t b) = nullptr;     // operation 26
};
// The service the module talks to (null: none); kept by the caller.
void tmq_hc_rp_SetOnlineService(const TmqOnlineService* service);
// Whether a service with a plan operation is set.
bool tmq_hc_rp_HasOnlineService();
// Service mode flag of the service (operation 17).
void tmq_hc_rp_SetServiceMode(int32_t flag);
// Milliseconds the planning thread waits for an answer.
void tmq_hc_rp_SetOnlineTimeout(uint32_t ms);

// A route descriptor of the answer (88 bytes).
namespace online_descriptor {
inline constexpr int kSize = 88;
inline constexpr int kRouteId = 0;   // int32
inline constexpr int kKind = 4;      // int32
inline constexpr int kFlags = 8;     // uint32
inline constexpr int kOption2 = 12;  // int32, the second option word
inline constexpr int kKindMask = 16; // uint32
inline constexpr int kDataSet = 20;  // 8-bit text, 32 bytes
inline constexpr int kDataSetSize = 32;
inline constexpr int kWord52 = 52;   // bit 0 route flag, bits 0-2 backup kind
inline constexpr int kValue = 56;    // int32
inline constexpr int kByte60 = 60;
inline constexpr int kName = 64;     // UTF-16, 12 characters
}  // namespace online_descriptor
inline constexpr int32_t kOnlineRoutesMax = 4;
inline constexpr int32_t kReplyInfoSize = 36;

// An answer of the service as the reply callback reads it.
struct TmqOnlineReply {
  uint32_t serial = 0;
  int32_t status = 0;
  int32_t recordCount = 0;           // route descriptors carried (0: no route data)
  int32_t recordSize = 0;            // bytes per record; at most 88 of each are kept
  const uint8_t* records = nullptr;  // recordCount x recordSize bytes
  uint8_t info[kReplyInfoSize] = {};
};
// The reply callback (the service's thread): the reply status, 22 for no
// reply, -1 for a reply to another request or outside online mode.
int32_t tmq_hc_rp_OnlineReply(int32_t type, const TmqOnlineReply* reply);

// The request code a planning run hands the service: 0x18F7, with 0x200 for
// a vehicle kind, 0x400 with plan option 0x20, 0x6000 and 0xA000 for route
// following's two planning switches, cut to 16 bits.
uint32_t tmq_hc_rp_OnlineRequestCode(const TmqHcRpState& state);

// Hands the request to the service and waits for the answer: the run status
// (0; 31 no channel; 33 no service; 59 no answer in time; 73 no route; the
// point codes the service reported; the service's own status).
int32_t tmq_hc_rp_RunOnlinePlan(TmqHcRpState* state, bool firstTry);

// Stops the online plan in flight (any thread): the service is told to stop
// and the waiting planning run wakes with 73. 0.
int32_t tmq_hc_rp_CancelOnlinePlan();

// The caller's block of slots 102 and 103.
struct TmqOnlineParams {
  const TmqPlanPoint* start = nullptr;  // slot 102 reads only x and y
  const TmqPlanPoint* destination = nullptr;
  const TmqPlanPoint* waypoints = nullptr;
  int16_t waypointCount = 0;
  const TmqPlanPoint* avoidPoints = nullptr;
  int16_t avoidCount = 0;
  const uint32_t* roadItems = nullptr;  // 8 bytes each, the road id in the second word
  int16_t roadItemCount = 0;
  int16_t word = 0;
  uint32_t options = 0;  // bit 0 traffic speed, 1 option 0x10, 2 code 0x400, 3 route set, 4-11 kind, 12 mode
  const uint8_t* vehicle = nullptr;  // 16 bytes
};

namespace online_request {
inline constexpr int kSize = 2688;
inline constexpr int kCode = 12;
inline constexpr int kStart = 16;
inline constexpr int kWord = 24;
inline constexpr int kRouteSet = 26;
inline constexpr int kTransition = 28;
inline constexpr int kPointCount = 32;
inline constexpr int kAreaCount = 36;
inline constexpr int kKind = 40;
inline constexpr int kKindBits = 44;
inline constexpr int kVehicle = 52;
inline constexpr int kAreaItems = 68;  // 128 x {x, y, road id}
inline constexpr int kAreaItemSize = 12;
inline constexpr int kRoutePoints = 1604;  // 128 x {x, y}
inline constexpr int kTail = 2664;
inline constexpr int kMaxAreaItems = 128;
inline constexpr int kMaxWaypoints = 127;
// The 16-byte vehicle record it carries: four dimensions, a flag word, the kind.
inline constexpr int kVehicleSize = 16;
inline constexpr int kVehicleDims = 0;  // 4 x 16-bit
inline constexpr int kVehicleFlags = 8;
inline constexpr int kVehicleKind = 12;
}  // namespace online_request
// Builds the request record of slot 102 into out (2688 bytes).
void tmq_hc_rp_BuildOnlineRequest(const TmqHcRpState& state, const TmqOnlineParams& params, uint8_t* out);

int32_t tmq_hc_rp_SendOnlineRequest(const TmqOnlineParams* params, uint8_t* out, int32_t* outSize);  // slot 102
int32_t tmq_hc_rp_SetOnlineMode(int32_t on);      // slot 63: 0, -1 while a route is held
int32_t tmq_hc_rp_GetOnlineMode();                // slot 64
int32_t tmq_hc_rp_NoOp();                         // slot 82: -1
// The data set routes are planned on: online, the data set the service's
// first route came from; no such name gives an empty text with a non-zero
// flag and the engine's data set otherwise; offline the engine's.
std::string tmq_hc_rp_GetDataSetName(int32_t flag);
// The online or offline mode a stored plan was made in, taken back with it
// (also while a route is held); data_set, when given, becomes the online
// data-set name.
void tmq_hc_rp_RestoreOnlineMode(TmqHcRpState* state, bool on, const char* data_set);
uint8_t* tmq_hc_rp_GetReplyInfo(uint8_t* out, int32_t size);  // slot 85
int32_t tmq_hc_rp_GetRouteId(int32_t index);      // slot 86
int32_t tmq_hc_rp_GetRouteFlag(int32_t index);    // slot 109
int32_t tmq_hc_rp_ServiceRequest(int32_t a, int32_t b);    // slot 108
int32_t tmq_hc_rp_ReportRoadChoice(int32_t a, int32_t b);  // slot 111
// The number of route descriptors the last answer carried.
int32_t tmq_hc_rp_ReceivedRouteCount();
// Copies route descriptor `index` (from 0) of the last answer: false when the
// answer carried none there.
bool tmq_hc_rp_GetOnlineDescriptor(int32_t index, uint8_t* out);
// The route set of the answer has been taken: the request is no longer in flight.
void tmq_hc_rp_EndOnlineRequest();
// Whether an online request is in flight: sent, and not failed (a route set
// answered in full stays in flight until its routes are taken).
bool tmq_hc_rp_OnlineRequestInFlight();
