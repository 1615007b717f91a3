// A route stand-in for the matching tests: the route service's shape buffer over a
// list of drawn links, installed for the stand-in's lifetime.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dal/road_network/route_service.h"
#include "road_data_util.h"

struct RouteStandIn {
  std::vector<TmqDalRouteShapeEntry> entries;
  TmqDalRouteService service{this, [](void* self, const TmqDalRouteShapeEntry** out) {
                               auto* r = static_cast<RouteStandIn*>(self);
                               *out = r->entries.data();
                               return static_cast<int32_t>(r->entries.size());
                             }};
  RouteStandIn(std::initializer_list<road_data::DrawnEngine::Link> links) {
    for (const auto& l : links)
      entries.push_back({0, static_cast<uint32_t>(l.link) | (static_cast<uint32_t>(l.direction) << 16), l.cell});
    tmq_dal_set_route_service(&service);
  }
  RouteStandIn(const RouteStandIn&) = delete;
  RouteStandIn& operator=(const RouteStandIn&) = delete;
  ~RouteStandIn() { tmq_dal_set_route_service(nullptr); }
};
