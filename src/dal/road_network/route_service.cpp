// The route module's service record.
#include "dal/road_network/route_service.h"

#include <atomic>

namespace {

int32_t no_route(void*, const TmqDalRouteShapeEntry** entries) {
  if (entries) *entries = nullptr;
  return 0;
}

const TmqDalRouteService kNoRoute{nullptr, no_route};
std::atomic<const TmqDalRouteService*> g_service{nullptr};

}  // namespace

void tmq_dal_set_route_service(const TmqDalRouteService* service) { g_service.store(service); }

const TmqDalRouteService* tmq_dal_route_service() {
  const TmqDalRouteService* s = g_service.load();
  return s != nullptr && s->get_shape_buffer != nullptr ? s : &kNoRoute;
}
