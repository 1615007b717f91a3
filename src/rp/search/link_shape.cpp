// Placing a point on a link's shape.
#include "rp/search/link_shape.h"

#include <vector>

#include "dal/road_network.h"
#include "util/geodesy.h"
#include "util/polyline.h"

// Reads the link's shape into a local buffer, projects the point onto it and adds up the metres
// left to the last point. Any output pointer may be null, and none is written when the read fails.
int32_t tmq_rp_PlaceOnLinkShape(int32_t link, int32_t cell_id, int32_t x, int32_t y, TmqMapPoint* on_link,
                                 int32_t* segment, int32_t* point_count, int32_t* metres_to_end) {
  std::vector<TmqMapPoint> pts(kRpMaxShapePoints);
  int32_t count = kRpMaxShapePoints;
  TmqLinkInfo info;
  if (tmq_dal_read_link(link, cell_id, &info, 0, pts.data(), &count) != 0 || count < 1 ||
      info.point_count > kRpMaxShapePoints)
    return static_cast<int32_t>(0x80041105u);
  if (point_count != nullptr) *point_count = count;
  // A caller that wants only the point count skips the projection.
  if (on_link == nullptr && segment == nullptr && metres_to_end == nullptr) return 0;
  const TmqMapPoint p{x, y};
  TmqMapPoint near{x, y};
  int32_t seg = -1;
  const int st = tmq_geo_NearestOnPolyline(count, pts.data(), &p, &near, &seg);
  if (on_link != nullptr) *on_link = near;
  if (segment != nullptr) *segment = seg;
  if (metres_to_end != nullptr) {
    double metres = 0;
    // With 5 points and seg 2, this adds the placed point to pts[3], then pts[3] to pts[4].
    // Without a segment the distance stays 0.
    if (seg >= 0 && seg + 1 < count) {
      metres = tmq_geo_MapDistance(near.x, near.y, pts[seg + 1].x, pts[seg + 1].y);
      for (int32_t k = seg + 1; k + 1 < count; ++k)
        metres += tmq_geo_MapDistance(pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y);
    }
    *metres_to_end = static_cast<int32_t>(metres + 0.5);
  }
  return st;
}
