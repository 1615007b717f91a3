// Checks of drawn map pixels shared by the software and GL map tests: style
// colours as a 16-bit window shows them, colour closeness, the distance of
// a pixel from a polyline of window points and whether a map point lies in a ring.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace map_pixels {

struct Rgb {
  int r, g, b;
};

// A style colour (0xRRGGBB) as a 16-bit window shows it.
inline Rgb Through565(uint32_t hex) {
  const int r = (hex >> 19) & 31, g = (hex >> 10) & 63, b = (hex >> 3) & 31;
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

inline bool Near(const uint8_t* p, Rgb c, int tolerance = 10) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

// Colours of data/style/default.style.
inline const Rgb kMotorway = Through565(0xE8748A);
inline const Rgb kMotorwayEdge = Through565(0xB54A5E);
inline const Rgb kWater = Through565(0xAAD3DF);
inline const Rgb kWaterLine = Through565(0x7FB5CF);

// Whether (x, y) lies inside the ring of map points (even-odd rule).
template <typename Point>
bool InsideRing(const std::vector<Point>& ring, int64_t x, int64_t y) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const int64_t xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / static_cast<double>(yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Distance in pixels from (x, y) to the polyline of window points.
inline double DistanceToPolyline(double x, double y, const std::vector<std::pair<double, double>>& line) {
  double best = 1e18;
  for (size_t i = 1; i < line.size(); ++i) {
    const double ax = line[i - 1].first, ay = line[i - 1].second, dx = line[i].first - ax, dy = line[i].second - ay;
    const double len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

}  // namespace map_pixels
