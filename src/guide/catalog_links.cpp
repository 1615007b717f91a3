// Road links of a stored route of the data catalogue, as guidance reads
// them: the entry's catalogue record stands for the road cell, and the link's
// headings come from its shape and the shapes of its neighbours on the route.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/routes.h"
#include "guide/link_info.h"

namespace {

// The catalogue record's flag word F and point word G.
namespace cat_flags {
inline constexpr uint32_t kClassMask = 0x7;  // bits 0-2: the road class
inline constexpr int kKindShift = 3;         // bits 3-6: the link kind
inline constexpr uint32_t kKindMask = 0xF;
inline constexpr int kOnewayShift = 7;  // bits 7-8
inline constexpr uint32_t kOnewayMask = 0x3;
inline constexpr int kLevel4Bit = 9;
inline constexpr int kLengthShift = 10;  // bits 10-28: metres
inline constexpr uint32_t kLengthMask = 0x7FFFF;
inline constexpr int kMarksShift = 30;  // bits 30-31: the level-3 marks of word C
}  // namespace cat_flags
namespace cat_points {
inline constexpr uint32_t kCountMask = 0x3FF;  // bits 0-9
inline constexpr int kLinkClassShift = 26;     // bits 26-29
inline constexpr uint32_t kLinkClassMask = 0xF;
}  // namespace cat_points

// Word positions of the guidance record.
inline constexpr int kWordBLengthShift = 4;
inline constexpr int kWordBSpeedShift = 24;
inline constexpr int kWordARoadClassShift = 4;
inline constexpr int kWordALevel4Shift = 16;
inline constexpr int kWordCPointsShift = 10;
inline constexpr uint32_t kWordCPointsMask = 0x3FF;
inline constexpr int kWordCMarksShift = 26;

// How far along the route a heading looks, in map units; the points a heading
// is taken from.
inline constexpr double kHeadingReach = 2200.0;
inline constexpr int32_t kHeadingPoints = 512;

// The entry's shape from its catalogue record (at most kHeadingPoints).
std::vector<TmqMapPoint> entry_shape(int32_t entryIndex) {
  std::vector<TmqMapPoint> points(kHeadingPoints);
  int32_t n = kHeadingPoints;
  if (tmq_hc_ReadCatalogRecord(entryIndex, nullptr, nullptr, nullptr, 0, points.data(), &n) != 0 || n < 0) n = 0;
  points.resize(static_cast<size_t>(std::min(n, kHeadingPoints)));
  return points;
}

double piece(const TmqMapPoint& a, const TmqMapPoint& b) {
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// The heading at the start of `points`, the polyline continued into the
// neighbouring entries of the route (behind the entry when the walk runs
// against the route's order) until `reach` map units are collected.
double heading_ahead(const TmqGuideExpansion* list, int32_t entryIndex, bool backwards, double collected,
                     std::vector<TmqMapPoint> points) {
  const bool against = tmq_gd_EntryAgainst(list->entries[entryIndex]) != 0;
  // The shape's own end leads on to the next entry when it is driven along
  // its direction; against it, or walked backwards, to the one before.
  const int32_t step = backwards != against ? -1 : 1;
  for (int32_t k = entryIndex + step;
       collected < kHeadingReach && k >= 0 && k < list->entryCount &&
       static_cast<int32_t>(points.size()) < kHeadingPoints;
       k += step) {
    std::vector<TmqMapPoint> next = entry_shape(k);
    if (next.size() < 2) break;
    // The neighbour runs on from the end of what is collected.
    const TmqMapPoint& end = points.back();
    if (piece(end, next.back()) < piece(end, next.front())) std::reverse(next.begin(), next.end());
    for (size_t i = 1; i < next.size() && collected < kHeadingReach &&
                       static_cast<int32_t>(points.size()) < kHeadingPoints;
         ++i) {
      collected += piece(points.back(), next[i]);
      points.push_back(next[i]);
    }
  }
  return tmq_gd_PolylineHeading(static_cast<int32_t>(points.size()), points.data());
}

}  // namespace

void tmq_gd_CatalogLinkHeadings(const TmqGuideExpansion* list, int32_t entryIndex, double* startOut, double* endOut) {
  if (startOut) *startOut = -1.0;
  if (endOut) *endOut = -1.0;
  if (list == nullptr || entryIndex < 0 || entryIndex >= list->entryCount) return;
  std::vector<TmqMapPoint> points = entry_shape(entryIndex);
  // Repeated points carry no direction.
  points.erase(std::unique(points.begin(), points.end(),
                           [](const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  if (points.size() < 2) return;
  double length = 0;
  for (size_t i = 1; i < points.size() && length < kHeadingReach; ++i) length += piece(points[i - 1], points[i]);
  if (startOut) *startOut = heading_ahead(list, entryIndex, false, length, points);
  std::reverse(points.begin(), points.end());
  if (endOut) *endOut = heading_ahead(list, entryIndex, true, length, points);
}

int tmq_gd_ReadCatalogLinkInfo(const TmqGuideExpansion* list, int32_t entryIndex, TmqGuideLinkInfo* info) {
  if (list == nullptr || info == nullptr || entryIndex < 0 || entryIndex >= list->entryCount) return -1;
  TmqCatalogItem record{};
  if (const int32_t r = tmq_hc_ReadCatalogRecord(entryIndex, nullptr, &record, nullptr, 0, nullptr, nullptr); r != 0)
    return r;
  const TmqShapeRecord& e = list->entries[entryIndex];
  std::memset(info, 0, sizeof *info);
  const uint32_t f = record.flags, g = record.pointWord;
  info->cellId = static_cast<uint32_t>(tmq_gd_EntryCell(e));
  info->level1Index = static_cast<int16_t>(tmq_gd_EntryLink(e));
  const uint32_t roadClass = f & cat_flags::kClassMask;
  info->wordA = ((g >> cat_points::kLinkClassShift) & cat_points::kLinkClassMask) |
                (roadClass << kWordARoadClassShift) | (((f >> cat_flags::kLevel4Bit) & 1) << kWordALevel4Shift);
  const auto speed = static_cast<uint32_t>(tmq_gd_ClassSpeed(static_cast<int32_t>(roadClass)));
  info->wordB = ((f >> cat_flags::kKindShift) & cat_flags::kKindMask) |
                (((f >> cat_flags::kLengthShift) & cat_flags::kLengthMask) << kWordBLengthShift) |
                ((speed & 0xFF) << kWordBSpeedShift);
  info->wordC = ((f >> cat_flags::kOnewayShift) & cat_flags::kOnewayMask) |
                ((g & cat_points::kCountMask & kWordCPointsMask) << kWordCPointsShift) |
                (((f >> cat_flags::kMarksShift) & 3) << kWordCMarksShift);
  double start = -1.0, end = -1.0;
  tmq_gd_CatalogLinkHeadings(list, entryIndex, &start, &end);
  info->startHeading = static_cast<int16_t>(start);
  info->endHeading = static_cast<int16_t>(end);
  return 0;
}
