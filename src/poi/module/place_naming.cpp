// Place naming: a short text that tells where a map point is, from the nearest
// POI or the nearest named road (its road number merged in front), and the
// name merge that puts a road number or branch name before a name.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "dal/road_network.h"
#include "poi/area_search.h"
#include "poi/module/poi_module.h"
#include "poi/online_module.h"
#include "util/geometry.h"

namespace {

// The POI radius is narrowed to the inscribed square's half side (1/√2).
constexpr int32_t kPoiRadiusNum = 50, kPoiRadiusDen = 71;
// The POI and road names are looked up into buffers of this many units.
constexpr int32_t kNameUnits = 32;

int32_t length16(const char16_t* s) {
  int32_t n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

// Copies src into out of `size` units, cut and terminated.
void copy_cut(char16_t* out, int32_t size, const char16_t* src) {
  if (out == nullptr || size <= 0) return;
  int32_t n = 0;
  for (; src != nullptr && src[n] != 0 && n < size - 1; ++n) out[n] = src[n];
  out[n] = 0;
}

bool latin_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool same_text(const char16_t* a, const char16_t* b) {
  const int32_t n = length16(a);
  return n == length16(b) && std::equal(a, a + n, b);
}

// The straight distance in map units, clamped so that far points cannot
// overflow the integer root.
int32_t plane_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const int64_t sq = dx * dx + dy * dy;
  return tmq_geo_ISqrt(static_cast<int32_t>(std::min<int64_t>(sq, INT32_MAX)));
}

}  // namespace

char16_t* tmq_poi_MergeNames(char16_t* out, int32_t size, const char16_t* full, const char16_t* short_name) {
  if (out == nullptr || size <= 0) return out;
  if (short_name == nullptr || !latin_letter(short_name[0]) || same_text(full, short_name)) {
    copy_cut(out, size, full);
    return out;
  }
  const int32_t short_len = length16(short_name);
  const int32_t full_len = length16(full);
  // The units of the short name after its letter that the full name repeats
  // at its start are not written twice.
  int32_t skip = 0;
  while (skip + 1 < short_len && skip < full_len && short_name[skip + 1] == full[skip]) ++skip;
  int32_t n = 0;
  for (int32_t i = 0; i < short_len && n < size - 1; ++i) out[n++] = short_name[i];
  for (int32_t i = skip; i < full_len && n < size - 1; ++i) out[n++] = full[i];
  out[n] = 0;
  return out;
}

int32_t tmq_poi_NearestPoiWithin(const TmqMapPoint* point, int32_t radius, char16_t* name, int32_t name_size,
                                 int32_t* distance) {
  if (distance != nullptr) *distance = INT32_MAX;
  if (name != nullptr && name_size > 0) name[0] = 0;
  if (point == nullptr) return -1;
  const int32_t narrowed = static_cast<int32_t>(static_cast<int64_t>(radius) * kPoiRadiusNum / kPoiRadiusDen);
  TmqPoiResult found;
  int32_t count = 1;
  if (tmq_poi_FindNearPoint(point->x, point->y, narrowed, 0, nullptr, nullptr, 0, 1, &count, &found) != 0 || count < 1)
    return -1;
  copy_cut(name, name_size, found.name);
  if (distance != nullptr) *distance = plane_distance(point->x, point->y, found.x, found.y);
  return found.score;
}

int32_t tmq_poi_NearestRoadName(const TmqMapPoint* point, int32_t radius, char16_t* name, int32_t name_size,
                                int32_t* distance, int online) {
  if (distance != nullptr) *distance = INT32_MAX;
  if (name != nullptr && name_size > 0) name[0] = 0;
  if (point == nullptr) return -1;
  TmqNearRoad road{};
  int32_t count = 1;
  if (tmq_dal_find_nearest_road(point->x, point->y, radius, &count, &road) != 0 || count < 1 || road.name[0] == 0) {
    // The map names no road there: the online service may.
    if (online != 0 && tmq_poi_OnlineSearchOn() && name != nullptr && name_size > 0) {
      const uint32_t radii = static_cast<uint16_t>(std::clamp(radius, 1, 0x7FFF));
      return tmq_poi_PointQuery(kTmqOnlineAskRoad, point, radii, name, name_size * 2, nullptr, 0);
    }
    return -1;
  }
  tmq_poi_MergeNames(name, name_size, road.name, road.road_number);
  // The distance to the road's nearest segment, which the road search measured
  // (the road's end points would overstate it on a bent road).
  if (distance != nullptr) *distance = road.distance;
  return road.distance;
}

int32_t tmq_poi_DescribePosition(const TmqMapPoint* point, int32_t radii, char16_t* text, int32_t text_size,
                                 int online) {
  if (point == nullptr || text == nullptr || text_size <= 0) return -1;
  text[0] = 0;
  const int32_t poi_radius = static_cast<int16_t>(radii & 0xFFFF);
  int32_t road_radius = static_cast<int32_t>(static_cast<uint32_t>(radii) >> 16);
  if (road_radius == 0) road_radius = poi_radius;

  char16_t poi_name[kNameUnits] = {};
  char16_t road_name[kNameUnits] = {};
  const char16_t* candidate = nullptr;
  int32_t best = INT32_MAX;
  if (poi_radius >= 0) {
    // The renderer offers no lookup of a named map feature at a point, so no
    // feature can be nearer than the POI: the POI (or nothing) is the
    // candidate, and the road search is narrowed to its distance.
    const int32_t score = tmq_poi_NearestPoiWithin(point, poi_radius, poi_name, kNameUnits, nullptr);
    best = score >= 0 ? score : poi_radius;
    candidate = poi_name;
  }
  int32_t t = -1;
  bool road_chosen = false;
  if (best > 0 && road_radius > 0) {
    int32_t d = road_radius;
    if (best < d) d = best;
    t = tmq_poi_NearestRoadName(point, d, road_name, kNameUnits, nullptr, 0);
    if (t >= 0 && t < best) {
      candidate = road_name;
      road_chosen = true;
    }
  }
  copy_cut(text, text_size, candidate);
  if (text[0] != 0) {
    return road_chosen ? t : best;
  }
  const TmqPoiModuleState* st = tmq_poi_GetState();
  // Nothing on the map names the point: the online service is asked, unless
  // its point queries are switched off.
  if (online != 0 && tmq_poi_OnlineSearchOn() && (st->settings.options & kTmqPoiOptNoPointQueries) == 0) {
    const int32_t answer =
        tmq_poi_PointQuery(kTmqOnlineAskPlace, point, static_cast<uint32_t>(radii), text, text_size * 2, nullptr, 0);
    if (text[0] != 0) return answer;
    // No name: the default text, and why (nothing there, failed, timed out).
    copy_cut(text, text_size, st->default_place);
    return answer < 0 ? answer : -2;
  }
  copy_cut(text, text_size, st != nullptr ? st->default_place : nullptr);
  return -2;
}
