// The host's switches of the traffic module: at start-up the module's state
// word gets the route refresh interval, so that traffic along the route is
// asked for and merged while a route is followed, and the road report
// interval, so that without a route the vehicle's road is reported and the
// road events around it are told; the module's other bits (drawing switches,
// planner hand-over) stay as the module set them.
#include "core/api_tables.h"
#include "core/shell/shell.h"

namespace {

// Slots of the traffic module's table.
constexpr int kTrafficSlotGetStateWord = 2;
constexpr int kTrafficSlotSetStateWord = 3;
constexpr int kRefreshShift = 3;  // bits 3-14: the route refresh interval in seconds
constexpr int kReportShift = 15;  // bits 15-26: the road report interval in seconds
constexpr uint32_t kIntervalMask = 0xFFF;

}  // namespace

int tmq_hmi_StartRouteTraffic() {
  auto* traffic = tmq_hc_Module<TmqHcTrafficApi>(TMQ_ID_TRAFFIC);
  using WordFn = int (*)(uint32_t*);
  using SetWordFn = int (*)(const uint32_t*);
  auto get = traffic ? reinterpret_cast<WordFn>(traffic->slot[kTrafficSlotGetStateWord]) : nullptr;
  auto set = traffic ? reinterpret_cast<SetWordFn>(traffic->slot[kTrafficSlotSetStateWord]) : nullptr;
  if (get == nullptr || set == nullptr) return -1;
  uint32_t word = 0;
  // Without the module (its operations answer that its state is missing) nothing is set.
  if (const int r = get(&word); r != 0) return r;
  word = (word & ~(kIntervalMask << kRefreshShift)) | ((kRouteTrafficRefreshSeconds & kIntervalMask) << kRefreshShift);
  word = (word & ~(kIntervalMask << kReportShift)) | ((kRoadReportSeconds & kIntervalMask) << kReportShift);
  return set(&word);
}
