// Building areas for the tests of the 3-D city, drawn in steps around a point
// of Sha Tin.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mapc/building_heights.h"
#include "mapc/map_model.h"

namespace city_test {

constexpr double kUnits = 3600000.0;
// Sha Tin: 114.19 E, 22.38 N.
constexpr int32_t kX = static_cast<int32_t>(114.19 * kUnits), kY = static_cast<int32_t>(22.38 * kUnits);

// A building whose outline is the points given in steps of 32.4 map units east
// and north of (kX, kY) (about a metre: 1.002 spherical-mercator metres east,
// 1.085 north here).
inline mapc::Area Building(const std::vector<std::pair<double, double>>& steps, int16_t height, uint8_t roof = 0,
                           const std::u16string& name = u"") {
  mapc::Area a;
  for (auto [e, n] : steps)
    a.ring.push_back({kX + static_cast<int32_t>(std::lround(e * 32.4)), kY + static_cast<int32_t>(std::lround(n * 32.4))});
  a.display_class = mapc::kBuildingAreaClass;
  a.height = height;
  a.roof = roof;
  a.name = name;
  return a;
}

}  // namespace city_test
