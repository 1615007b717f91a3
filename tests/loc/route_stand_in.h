// A route stand-in for the matching tests: the route service's shape buffer over a
// list of drawn links, installed for the stand-in's lifetime.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dal/road_network/route_service.h"
#include "loc/match/link_reader.h"
#include "road_data_util.h"

struct RouteStandIn {
  std::vector<TmqDalRouteShapeEntry> entries;
  TmqDalRouteService service{this, [](void* self, const TmqDalRouteShapeEntry** out) {
                               auto* r = static_cast<RouteStandIn*>(self);
                               *out = r->entries.data();
                               return static_cast<int32_t>(r->entries.size());
                             }};
  // The route's segments over the same links, when a test gives them.
  std::vector<TmqDalRouteSegment> segments;
  std::vector<TmqDalRouteLink> links;
  static int32_t Segments(void* self, const TmqDalRouteSegment** out) {
    auto* r = static_cast<RouteStandIn*>(self);
    *out = r->segments.data();
    return static_cast<int32_t>(r->segments.size());
  }
  // Cuts the links into segments of the given kinds and link counts; the route
  // starts at `start`, on shape segment `shape_index` of its first link, and ends
  // at the far end of its last link.
  void Cut(std::initializer_list<std::pair<uint32_t, int32_t>> kinds_and_counts, TmqMapPoint start,
           int32_t shape_index) {
    TmqMapPoint end{};
    int32_t end_index = 0;
    if (!entries.empty()) {
      const TmqDalRouteShapeEntry& e = entries.back();
      TmqMapPoint pts[kLocShapeMax];
      const int32_t n =
          tmq_loc_ReadShapePoints(e.cell_id, static_cast<int16_t>(e.link_word & 0xFFFF), pts, kLocShapeMax);
      const bool against = ((e.link_word >> 16) & 1) != 0;
      if (n >= 2) {
        end = against ? pts[0] : pts[n - 1];
        end_index = against ? 0 : n - 2;
      }
    }
    Cut(kinds_and_counts, start, shape_index, end, end_index);
  }
  // The same, the route ending at `end`, on shape segment `end_index` of its last link.
  void Cut(std::initializer_list<std::pair<uint32_t, int32_t>> kinds_and_counts, TmqMapPoint start, int32_t shape_index,
           TmqMapPoint end, int32_t end_index) {
    links.clear();
    for (const auto& e : entries) links.push_back({e.link_word, e.cell_id});
    segments.clear();
    int32_t at = 0;
    for (const auto& [kind, count] : kinds_and_counts) {
      segments.push_back({(kind << 16) | (static_cast<uint32_t>(count) << 18), links.data() + at, start, shape_index});
      at += count;
    }
    if (!segments.empty()) {
      segments.back().end = end;
      segments.back().end_shape_index = end_index;
    }
    service.get_route = &RouteStandIn::Segments;
  }
  RouteStandIn(std::initializer_list<road_data::DrawnEngine::Link> links) {
    for (const auto& l : links)
      entries.push_back({0, static_cast<uint32_t>(l.link) | (static_cast<uint32_t>(l.direction) << 16), l.cell});
    tmq_dal_set_route_service(&service);
  }
  RouteStandIn(const RouteStandIn&) = delete;
  RouteStandIn& operator=(const RouteStandIn&) = delete;
  ~RouteStandIn() { tmq_dal_set_route_service(nullptr); }
};
