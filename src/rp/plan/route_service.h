// Hand-over of a plan to an outside route service: while the host has
// attached a service object, a plan or re-plan packs the request into one
// fixed 2688-byte record, calls the service's plan operation with it and
// returns the service's status unchanged. The route record is neither
// cleared nor filled on this path and no progress code is sent.
#pragma once

#include <cstdint>

#include "rp/plan/planner.h"

// Fields of the service request record (little-endian).
namespace rp_service {
inline constexpr int64_t kSize = 2688;
inline constexpr int64_t kMagic0 = 0, kMagic1 = 4, kMagic2 = 8;  // 2003, 28120, 3
inline constexpr int64_t kServiceCode = 12;
inline constexpr int64_t kStartX = 16, kStartY = 20;
inline constexpr int64_t kPositionValue = 24;    // signed 16-bit
inline constexpr int64_t kRouteSetRequest = 26;  // signed 16-bit
inline constexpr int64_t kTransitionPenalty = 28;
inline constexpr int64_t kPointCount = 32;
inline constexpr int64_t kAreaItemCount = 36;
inline constexpr int64_t kPreferenceFlags = 40;
inline constexpr int64_t kOption1 = 44, kOption2 = 48;
inline constexpr int64_t kDimensions = 52;  // 4 x signed 16-bit
inline constexpr int64_t kVehicleFlags = 60;
inline constexpr int64_t kVehicleKind = 64;  // unsigned 16-bit
inline constexpr int64_t kAreaItems = 68;    // 128 x {x, y, id}
inline constexpr int64_t kAreaItemSize = 12;
inline constexpr int64_t kPoints = 1604;  // 128 x {x, y}
inline constexpr int64_t kPointSize = 8;
inline constexpr int32_t kMaxItems = 128;
inline constexpr int64_t kFlag = 2664;
inline constexpr int64_t kWord = 2680;
inline constexpr int64_t kRelay = 2684;
inline constexpr uint32_t kMagicWords[3] = {2003, 28120, 3};
}  // namespace rp_service

// The service code a plan passes.
inline constexpr uint32_t kRpServiceCodePlan = 215;

using TmqRpServiceRelayFn = int32_t (*)(int32_t code, const uint8_t* record);
using TmqRpServicePlanFn = int32_t (*)(TmqRpRouteService* service, uint8_t* record);

// The host's service object: a table of operations of which the planner calls
// the twelfth (slot 11), the plan operation.
struct TmqRpRouteServiceOps {
  void* otherOps[11] = {};
  TmqRpServicePlanFn plan = nullptr;
};
struct TmqRpRouteService {
  const TmqRpRouteServiceOps* ops = nullptr;
};

// Attaches a service (null detaches). 0; -1 without a planner.
int32_t tmq_rp_AttachRouteService(TmqRpPlanner* planner, TmqRpRouteService* service);
// Fills the record (kSize bytes) from the request and the planner's settings:
// at most 128 points; area items only without a planner avoid list. 0.
int32_t tmq_rp_BuildServiceRequest(const TmqRpPlanner* planner, const TmqRpRequest* request, uint8_t* record);
// Builds the record on the stack, writes the caller's words and calls the
// service. Its status; -1 without planner, request, service or plan operation.
int32_t tmq_rp_DelegatePlan(TmqRpPlanner* planner, const TmqRpRequest* request, int32_t flag, int16_t position_value,
                            uint32_t word, uint32_t service_code, TmqRpServiceRelayFn relay);
// The record's area item count; -1 on a null record.
int32_t tmq_rp_ServiceRelay(int32_t code, const uint8_t* record);
