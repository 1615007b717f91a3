// Road-geometry services of the core that need no map data.
#include "core/road_geometry.h"

#include <cmath>

int32_t tmq_geo_DirectionCode(const TmqMapPoint* a, const TmqMapPoint* b, int32_t heading) {
  if (!a || !b) return -1;
  const double dx = double(a->x) - double(b->x);
  const double dy = double(a->y) - double(b->y);
  if (dx == 0 && dy == 0) return -1;
  // The axis cases ignore the heading.
  if (dy == 0) return dx > 0 ? 1 : 3;
  if (dx == 0) return dy > 0 ? 4 : 2;
  // The stored codes were made with 3.14 for pi; keep it so the sector edges
  // fall where they always have.
  double t = std::atan(dy / dx) * 180.0 / 3.14;
  if (dx < 0) t += 180.0;
  else if (dy < 0) t += 360.0;
  const int16_t h = static_cast<int16_t>(heading);
  if (h != -1) t -= h;
  int32_t l = static_cast<int32_t>(t);
  if (l < 0) l += 360;
  l = (l + 90) % 360;
  if ((l >= 0 && l <= 4) || (l >= 356 && l <= 360)) return 2;
  if (l >= 5 && l <= 85) return 5;
  if (l >= 86 && l <= 94) return 1;
  if (l >= 95 && l <= 175) return 6;
  if (l >= 176 && l <= 184) return 4;
  if (l >= 185 && l <= 265) return 7;
  if (l >= 266 && l <= 274) return 3;
  if (l >= 275 && l <= 355) return 8;
  return 0;
}
