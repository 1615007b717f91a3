// Spherical-mercator conversions.
#include "tile/view/mercator.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kEarthRadius = 6378137.0;
constexpr double kMetresPerDegree = 111319.49079327357;  // R * pi / 180

}  // namespace

void tmq_tile_WebMercatorToDeg(double x, double y, double* outLon, double* outLat) {
  constexpr double kDegPerRad = 180.0 / std::numbers::pi;
  if (outLon != nullptr) *outLon = x * (1.0 / kEarthRadius) * kDegPerRad;
  // Any finite y gives a latitude within -90..90; y = 0 gives atan(1), 45 degrees, and so latitude
  // 0.
  if (outLat != nullptr) *outLat = (std::numbers::pi / 2 - 2 * std::atan(std::exp(-y / kEarthRadius))) * kDegPerRad;
}

void tmq_tile_DegToWebMercator(double lon, double lat, double* outX, double* outY) {
  if (outX != nullptr) *outX = lon * kMetresPerDegree;
  // Latitude 0 gives tan(45 degrees) = 1 and y = 0; the magnitude grows without bound towards the
  // poles.
  if (outY != nullptr) *outY = std::log(std::tan(lat * std::numbers::pi / 360 + std::numbers::pi / 4)) * kEarthRadius;
}
