// Route totals and the distances left.
#include "guide/route_distances.h"

#include <algorithm>

#include "guide/object_upkeep.h"

namespace {

constexpr int32_t kDefaultWalkingSpeed = 60;  // metres a minute

// Gate for all three getters: it gives the engine only when a work area and a route exist, so they
// read both without further checks.
TmqGuideEngine* ready() {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  return e != nullptr && e->work != nullptr && tmq_gd_HasRoute(e) ? e : nullptr;
}

// Seconds for a distance and a time in tenths.
int32_t seconds(const TmqGuideWork& w, int32_t metres, int32_t tenths) {
  // Run mode 1 ignores the stored time and divides by the parameter's speed in metres a minute:
  // 300 m at 60 gives 300 s. Other modes round the tenths, so 125 gives 13.
  if (w.runMode == 1) {
    const int32_t speed = static_cast<int32_t>(w.params.second & 0xFF);
    return static_cast<int32_t>(static_cast<int64_t>(metres) * 60 / (speed == 0 ? kDefaultWalkingSpeed : speed));
  }
  return (tenths + 5) / 10;
}

void put(int32_t* out, int32_t v) {
  if (out != nullptr) *out = v;
}

}  // namespace

int tmq_gd_GetRouteDistTime(int32_t* distOut, int32_t* timeOut) {
  TmqGuideEngine* e = ready();
  if (e == nullptr) return -1;
  // Must run before the totals are read from the work area.
  tmq_gd_ComputeRouteTotals(e);
  const TmqGuideWork& w = *e->work;
  put(distOut, w.routeDistance);
  put(timeOut, seconds(w, w.routeDistance, w.routeTime));
  return 0;
}

int tmq_gd_GetDestDistTime(int32_t* distOut, int32_t* timeOut) {
  TmqGuideEngine* e = ready();
  if (e == nullptr) return -1;
  const TmqGuideWork& w = *e->work;
  const int32_t last = e->route->head.segmentCount - 1;
  int32_t d = w.segmentDistances != nullptr && last >= 0 ? w.segmentDistances[last] : 0;
  int32_t t = w.segmentTimes != nullptr && last >= 0 ? w.segmentTimes[last] : 0;
  int32_t total_d = 0, total_t = 0;
  // The totals cap both figures only when the total distance is positive; otherwise what is left
  // is given as it stands.
  if (tmq_gd_GetRouteDistTime(&total_d, &total_t) == 0 && total_d > 0) {
    d = std::min(d, total_d);
    put(distOut, d);
    put(timeOut, std::min(seconds(w, d, t), total_t));
    return 0;
  }
  put(distOut, d);
  put(timeOut, seconds(w, d, t));
  return 0;
}

int tmq_gd_GetWaypointDistTime(int32_t index, int32_t* distOut, int32_t* timeOut) {
  TmqGuideEngine* e = ready();
  if (e == nullptr) return -1;
  const int32_t count = std::min<int32_t>(e->route->head.segmentCount, e->maxViaPoints + 1);
  if (index < -1 || index >= count) return -1;
  // -1 becomes the last countable segment, which is the destination unless maxViaPoints + 1 is
  // below the segment count.
  if (index == -1) index = count - 1;
  const TmqGuideWork& w = *e->work;
  if (w.segmentDistances == nullptr || w.segmentTimes == nullptr) return -1;
  put(distOut, w.segmentDistances[index]);
  put(timeOut, seconds(w, w.segmentDistances[index], w.segmentTimes[index]));
  return 0;
}
