// The matcher's link reader over the road cells of the data engine.
#include "loc/match/link_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dal/data_path.h"
#include "core/routes.h"
#include "dal/road_network.h"
#include "loc/match/catalog_links.h"
#include "loc/geometry/loc_geometry.h"

namespace {

// The direction of travel is the one-way code of the link's network entry (the
// record flags' bits 4-5 carry the level there); 0 when the entry is missing.
uint32_t TravelCode(int32_t cell, int16_t link) {
  TmqDalHeldCell h;
  if (h.get(cell, 6) != 0) return 0;
  TmqRoadCell r;
  if (!tmq_dal_road_cell(&h.cell, &r)) return 0;
  const uint8_t* net = tmq_dal_link_net(&r, link);
  return net != nullptr ? net_entry::oneway(net) : 0;
}

}  // namespace

int tmq_loc_ReadLinkShape(int32_t cell, int16_t link, TmqLocLinkInfo* info, int with_name, TmqMapPoint* points,
                          int32_t* count) {
  // With a stored route loaded, the matcher's roads are the route's own links.
  if (tmq_hc_GetCatalogMode() != 0) {
    const int rc = tmq_loc_ReadCatalogLink(cell, link, info, with_name, points, count);
    if (rc != 0 && count != nullptr) *count = 0;
    return rc;
  }
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  // The end points come from the shape, so a caller without a buffer gets them
  // through a local one.
  TmqMapPoint local[kLocShapeMax];
  const bool decode = points != nullptr && count != nullptr;
  if (count != nullptr && points == nullptr) *count = 0;
  TmqMapPoint* buf = decode ? points : local;
  int32_t n = decode ? *count : kLocShapeMax;
  TmqLinkInfo li;
  const int rc = tmq_dal_read_link(link, cell, &li, with_name != 0 && info != nullptr, buf, &n);
  if (rc != 0) {
    if (count != nullptr) *count = 0;
    if (info != nullptr) std::memset(info, 0, sizeof *info);
    return rc;
  }
  if (decode) *count = n;
  if (info == nullptr) return 0;
  info->cell = cell;
  info->link = link;
  info->upperIds[0] = li.level2_id;
  info->upperIds[1] = li.level4_id;
  info->upperIds[2] = li.level5_id;
  info->startNode = li.start_node;
  info->endNode = li.end_node;
  info->pointCount = decode ? static_cast<int16_t>(n) : li.point_count;
  info->roadKind = static_cast<int16_t>(li.attr_a & 7);
  const uint32_t name_len = std::min<uint32_t>((li.attr_a >> 24) & 0x7F, kLocNameBytes);
  info->attr = (li.attr_a & 0xFFCFu) | (TravelCode(cell, link) << 4) | (name_len << 22);
  info->length = li.length;
  if (n > 0) {
    info->start = buf[0];
    info->end = buf[n - 1];
  }
  info->roadId = li.road_id;
  info->points = decode ? points : nullptr;
  // The stored length, bounded by the field: never bytes beyond the name.
  if (with_name != 0) std::memcpy(info->name, li.name, name_len);
  return 0;
}

int tmq_loc_ReadLinkAttr(int32_t cell, int16_t link, uint32_t* attr) {
  if (tmq_hc_GetCatalogMode() != 0) {
    TmqLocLinkInfo info;
    const int rc = tmq_loc_ReadCatalogLink(cell, link, &info, 0, nullptr, nullptr);
    if (rc == 0) *attr = info.attr;
    return rc;
  }
  // The word alone, from one look at the link's records (the fetch reads it for
  // every link near the vehicle): the record's flags and name length, the
  // topology's class bits and the network entry's one-way code.
  TmqDalHeldCell h;
  const int rc = h.get(cell, 6);
  if (rc != 0) return rc;
  TmqRoadCell r;
  const bool parsed = tmq_dal_road_cell(&h.cell, &r);
  if (!parsed || link < 1 || link > r.link_count) return -1;
  const uint8_t* rec = tmq_dal_road_record(&r, link);
  if (rec == nullptr) return -1;
  TmqLinkTopo topo{};
  tmq_dal_link_topo(&r, link, &topo);
  const uint8_t* net = tmq_dal_link_net(&r, link);
  const uint32_t travel = net != nullptr ? net_entry::oneway(net) : 0;
  const uint32_t name_len = std::min<uint32_t>(road_rec::name_length(rec), kLocNameBytes);
  *attr = (road_rec::flags(rec) & 0xFCFu) | ((topo.flags & 0xFu) << 12) | (travel << 4) | (name_len << 22);
  return 0;
}

int32_t tmq_loc_ReadShapePoints(int32_t cell, int16_t link, TmqMapPoint* points, int32_t capacity) {
  int32_t n = capacity;
  if (points == nullptr || capacity <= 0) return 0;
  if (tmq_loc_ReadLinkShape(cell, link, nullptr, 0, points, &n) != 0) return 0;
  return n;
}

int32_t tmq_loc_CopyShapePoints(const TmqMapPoint* src, int32_t n, int reversed, TmqMapPoint* dst, int32_t capacity) {
  if (src == nullptr || dst == nullptr || n <= 0 || capacity <= 0) return 0;
  const int32_t k = std::min(n, capacity);
  for (int32_t i = 0; i < k; ++i) dst[i] = reversed ? src[n - 1 - i] : src[i];
  return k;
}

int32_t tmq_loc_DedupLinkRefs(TmqLinkRef* refs, int32_t count) {
  int32_t out = 0;
  for (int32_t i = 0; i < count; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < out && !seen; ++j) seen = tmq_loc_SameLink(refs[j], refs[i]);
    if (!seen) refs[out++] = refs[i];
  }
  return out;
}

double tmq_loc_MetresBetween(TmqMapPoint a, TmqMapPoint b, double units_x, double units_y) {
  const double dx = (static_cast<double>(b.x) - a.x) / units_x, dy = (static_cast<double>(b.y) - a.y) / units_y;
  return std::sqrt(dx * dx + dy * dy);
}

double tmq_loc_PolylineMetres(const TmqMapPoint* points, int32_t n, double units_x, double units_y) {
  double sum = 0;
  for (int32_t i = 1; i < n; ++i) sum += tmq_loc_MetresBetween(points[i - 1], points[i], units_x, units_y);
  return sum;
}

namespace {

// atan(t) for t in [0, 1] by a minimax polynomial in t², within 1.7e-6 rad
// (1e-4 degrees).
inline double AtanUnit(double t) {
  const double u = t * t;
  return t * (0.99997726 +
              u * (-0.33262347 + u * (0.19354346 + u * (-0.11643287 + u * (0.05265332 + u * -0.01172120)))));
}

// A heading from the polynomial further than this (degrees) from a whole
// degree truncates to the same degree as one from atan2; nearer, atan2 decides.
constexpr double kHeadingMargin = 1e-3;

}  // namespace

// The heading is truncated to whole degrees, so the polynomial serves all but
// the headings within kHeadingMargin of a whole degree (about 0.2 %), which
// take atan2: the result is atan2's to the degree, at a fraction of its cost
// (this runs for every piece of every candidate's shape).
int32_t tmq_loc_GroundHeading(TmqMapPoint from, TmqMapPoint to, double units_x, double units_y) {
  const double dx = (static_cast<double>(to.x) - from.x) / units_x, dy = (static_cast<double>(to.y) - from.y) / units_y;
  if (dx == 0 && dy == 0) return -1;
  const double ax = std::fabs(dx), ay = std::fabs(dy);
  double r = ay > ax ? kLocHalfPi - AtanUnit(ax / ay) : AtanUnit(ay / ax);  // [0, pi/2]
  if (dx < 0) r = kLocPi - r;
  if (dy < 0) r = kLocTwoPi - r;
  const double approx = r * kLocDegPerRad;
  const double whole = std::floor(approx);
  if (approx - whole > kHeadingMargin && whole + 1 - approx > kHeadingMargin) return static_cast<int32_t>(whole);
  double deg = std::atan2(dy, dx) * kLocDegPerRad;
  if (deg < 0) deg += 360;
  const int32_t h = static_cast<int32_t>(deg);
  return h >= 360 ? h - 360 : h;
}
