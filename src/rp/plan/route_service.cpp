// Hand-over of a plan to an outside route service.
#include "rp/plan/route_service.h"

#include <algorithm>
#include <cstring>

#include "dal/data_path.h"
#include "util/byte_io.h"

namespace {

// Flags of 0x7F leave as 0x3B: bit 2 and everything from bit 6 up are dropped.
constexpr uint32_t kPassedPreferenceBits = 0x3B;  // bits 0, 1, 3, 4, 5
constexpr uint8_t kAvoidPoint = 1, kAvoidLink = 2;

}  // namespace

int32_t tmq_rp_AttachRouteService(TmqRpPlanner* planner, TmqRpRouteService* service) {
  if (planner == nullptr) return -1;
  // Only the pointer is kept, so the object must outlive its attachment. Its operations are
  // checked when a plan is handed over, not here.
  planner->service = service;
  return 0;
}

int32_t tmq_rp_BuildServiceRequest(const TmqRpPlanner* planner, const TmqRpRequest* request, uint8_t* record) {
  using namespace rp_service;
  if (planner == nullptr || request == nullptr || record == nullptr) return -1;
  // Clears the whole record first, so unused points and items read as zero, and so do the words
  // that tmq_rp_DelegatePlan adds afterwards.
  std::memset(record, 0, kSize);
  for (int k = 0; k < 3; ++k) wr_u32(record + kMagic0 + 4 * k, kMagicWords[k]);
  wr_i32(record + kStartX, request->start.x);
  wr_i32(record + kStartY, request->start.y);
  wr_u16(record + kRouteSetRequest, request->routeSetRequest);
  wr_u32(record + kTransitionPenalty, static_cast<uint32_t>(planner->search.cost.transitionPenalty) * 2);
  // Points past the 128th are dropped, and the count written is that of the points kept.
  const int32_t points = static_cast<int32_t>(std::min<size_t>(request->points.size(), kMaxItems));
  wr_u32(record + kPointCount, static_cast<uint32_t>(points));
  for (int32_t i = 0; i < points; ++i) {
    wr_i32(record + kPoints + kPointSize * i, request->points[i].x);
    wr_i32(record + kPoints + kPointSize * i + 4, request->points[i].y);
  }
  wr_u32(record + kPreferenceFlags, request->preferenceFlags & kPassedPreferenceBits);
  wr_u32(record + kOption1, request->option1);
  wr_u32(record + kOption2, request->option2);
  // Integer division drops the remainder: 1650 is passed as 16.
  for (int k = 0; k < 4; ++k) wr_i16(record + kDimensions + 2 * k, static_cast<int16_t>(planner->vehicle.dims[k] / 100));
  wr_u32(record + kVehicleFlags, planner->vehicle.flags);
  wr_u16(record + kVehicleKind, planner->vehicle.kind);
  uint32_t items = 0;
  if (!request->plannerAvoidList) {
    const int32_t n = static_cast<int32_t>(std::min<size_t>(request->avoidRecords.size(), kMaxItems));
    for (int32_t k = 0; k < n; ++k) {
      const TmqRpRequest::AvoidRecord& a = request->avoidRecords[k];
      uint8_t* slot = record + kAreaItems + kAreaItemSize * k;
      // A point item has only its position; the third word stays 0 from the clearing above.
      if (a.kind == kAvoidPoint) {
        wr_i32(slot, a.word1), wr_i32(slot + 4, a.word2);
        ++items;
      } else if (a.kind == kAvoidLink) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // A link item is placed at the middle of its cell's rectangle, not on the link, and its
        // third word names the link. The sums are 64-bit because two large coordinates can exceed
        // 32 bits.
        tmq_dal_cell_rect(a.word2, &x0, &y0, &x1, &y1);
        wr_i32(slot, static_cast<int32_t>((int64_t{x0} + x1) / 2));
        wr_i32(slot + 4, static_cast<int32_t>((int64_t{y0} + y1) / 2));
        wr_u32(slot + 8, static_cast<uint32_t>(a.word1));
        ++items;
      }
    }
  }
  wr_u32(record + kAreaItemCount, items);
  return 0;
}

int32_t tmq_rp_DelegatePlan(TmqRpPlanner* planner, const TmqRpRequest* request, int32_t flag, int16_t position_value,
                            uint32_t word, uint32_t service_code, TmqRpServiceRelayFn relay) {
  using namespace rp_service;
  if (planner == nullptr || request == nullptr || planner->service == nullptr || planner->service->ops == nullptr ||
      planner->service->ops->plan == nullptr)
    return -1;
  uint8_t record[kSize];
  // The pointers were checked above, so the result needs no test. The words below must be written
  // after this call, which clears the record.
  tmq_rp_BuildServiceRequest(planner, request, record);
  wr_i16(record + kPositionValue, position_value);
  wr_u32(record + kFlag, flag != 0 ? 1u : 0u);
  wr_u32(record + kServiceCode, service_code);
  wr_u32(record + kWord, word);
  // A function address does not fit the record's 32-bit word on a 64-bit
  // host: the word says whether a relay is offered (the relay itself is
  // tmq_rp_ServiceRelay, which the service may call directly).
  wr_u32(record + kRelay, relay != nullptr ? 1u : 0u);
  // The record lives on this stack frame, so the service must copy what it wants to keep after
  // returning.
  return planner->service->ops->plan(planner->service, record);
}

// The code argument is not used; the answer comes from the record alone.
int32_t tmq_rp_ServiceRelay(int32_t, const uint8_t* record) {
  if (record == nullptr) return -1;
  return static_cast<int32_t>(rd_u32(record + rp_service::kAreaItemCount));
}
