// Paths through drawn road networks for the matching drives: a 3 x 3 grid, and
// the path through a string of drawn nodes (each pair joined by one link), its
// points in travel order with the link each stretch runs on.
#pragma once

#include <string>
#include <vector>

#include "loc/match/link_reader.h"
#include "match_drive.h"
#include "road_data_util.h"

namespace drawn_paths {

inline constexpr char kGrid[] = R"(
  a-----------b-----------c
  |           |           |
  |           |           |
  |           |           |
  d-----------e-----------f
  |           |           |
  |           |           |
  |           |           |
  g-----------h-----------i
)";

inline std::vector<match_drive::PathPoint> PathThrough(const road_data::DrawnEngine& net, const std::string& nodes) {
  std::vector<match_drive::PathPoint> path;
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    const road_data::DrawnEngine::Link l = net.link(nodes[i], nodes[i + 1]);
    TmqMapPoint pts[kLocShapeMax];
    const int32_t n = tmq_loc_ReadShapePoints(l.cell, static_cast<int16_t>(l.link), pts, kLocShapeMax);
    EXPECT_GE(n, 2) << nodes[i] << nodes[i + 1];
    for (int32_t k = 0; k < n; ++k) {
      const TmqMapPoint p = l.direction == 0 ? pts[k] : pts[n - 1 - k];
      if (!path.empty() && k == 0) continue;
      path.push_back({p, l.cell, static_cast<int16_t>(l.link)});
    }
  }
  return path;
}

}  // namespace drawn_paths
