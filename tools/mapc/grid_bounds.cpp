/*
 * Sorts the features of a map model into those the map grid can hold and those it cannot, and
 * words the result as a message. check_grid() makes one counting pass per feature list, with a
 * shared total for what fits, and grid_message() formats that report.
 */
#include "mapc/grid_bounds.h"

#include <algorithm>

#include "mapc/map_grid.h"

namespace mapc {

namespace {

bool held(const MapPoint& p) {
  return p.x >= kWorldMinX && p.x <= kWorldMaxX && p.y >= kWorldMinY && p.y <= kWorldMaxY;
}

// One point beyond the limits rejects the feature. A feature without points passes, since all_of
// is true for an empty range.
bool all_held(const std::vector<MapPoint>& points) { return std::all_of(points.begin(), points.end(), held); }

template <typename List, typename Held>
void count(const List& list, Held is_held, std::size_t& inside, std::size_t& outside) {
  for (const auto& f : list) is_held(f) ? ++inside : ++outside;
}

}  // namespace

GridReport check_grid(const MapModel& model) {
  GridReport r;
  count(model.roads, [](const Road& f) { return all_held(f.points); }, r.inside, r.roads);
  count(model.areas, [](const Area& f) { return all_held(f.ring); }, r.inside, r.areas);
  count(model.lines, [](const Line& f) { return all_held(f.points); }, r.inside, r.lines);
  // POIs and places share one counter: 2 POIs and 1 place beyond the limits give points = 3.
  count(model.pois, [](const Poi& f) { return held(f.pos); }, r.inside, r.points);
  count(model.places, [](const Place& f) { return held(f.pos); }, r.inside, r.points);
  return r;
}

std::string grid_message(const GridReport& r) {
  const std::string counts = std::to_string(r.roads) + " roads, " + std::to_string(r.areas) + " areas, " +
                             std::to_string(r.lines) + " lines and " + std::to_string(r.points) + " points";
  if (r.inside == 0)
    return "the source's data lies beyond 80 degrees of latitude, outside the map grid (80 S to 80 N): " + counts +
           ", nothing the grid can hold";
  return counts + " reach beyond 80 degrees of latitude, outside the map grid (80 S to 80 N), and are left out";
}

}  // namespace mapc
