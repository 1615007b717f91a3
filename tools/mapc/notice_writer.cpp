/*
 * Turns the model's road notices into one binary block for each finest-level cell that holds any.
 * Each notice inside the world bounds is matched to a nearby link, then filed under the cell of
 * its own position, which need not be the road's cell. The matcher computes the bounds of all
 * links once and reads them back by position, so the link map must not change while it lives. The
 * grouped notices are held as pointers into the model until their blocks are encoded.
 */
#include "mapc/notice_writer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"

namespace mapc {
namespace {

// Field offsets of a notice record.
namespace rec {
constexpr std::size_t kX = 0, kY = 4, kType = 8, kRoadCell = 16, kRoadRecord = 20, kDirection = 22, kHeading = 42;
}

// Metres per map unit along x and y near a latitude.
struct Scale {
  double kx, ky;
  // At 3,600,000 units a degree, ky is about 0.0309 m. kx shrinks with the cosine of the latitude:
  // at y = 216,000,000 (60 degrees) it is half of ky.
  explicit Scale(int32_t y) {
    const double m_per_deg = 111319.49;
    ky = m_per_deg / 3600000.0;
    kx = ky * std::cos(y / 3600000.0 * M_PI / 180.0);
  }
};

// Nearest point of segment a-b to p in metres: distance and segment
// parameter.
double segment_distance(const Scale& sc, const MapPoint& p, const MapPoint& a, const MapPoint& b, double& t) {
  const double ax = (a.x - p.x) * sc.kx, ay = (a.y - p.y) * sc.ky;
  const double bx = (b.x - p.x) * sc.kx, by = (b.y - p.y) * sc.ky;
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  // With p as the origin, t is the foot of the perpendicular, clamped to the segment. For a = (-3,
  // 4) and b = (1, 4), t = 12 / 16 = 0.75 and the distance is 4. Equal end points would divide by
  // zero, so they give t = 0.
  t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(ax + t * dx, ay + t * dy);
}

class RoadLocator {
 public:
  RoadLocator(const MapModel& model, const NetworkLinks& links) : model_(model), links_(links) {
    for (const auto& [key, list] : links_) {
      std::vector<Box>& boxes = boxes_.emplace_back();
      boxes.reserve(list.size());
      for (const CompiledLink& k : list) {
        Box b;
        for (const MapPoint& p : k.pts) {
          b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
          b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
        }
        boxes.push_back(b);
      }
    }
  }

  NoticeRoad locate(const Notice& n) const {
    NoticeRoad out;
    // The search starts at the `from` node if there is one; the record still stores the notice's
    // own position.
    const MapPoint at = n.has_from ? n.from : n.pos;
    const Scale sc(at.y);
    struct Best {
      double d = 1e18;
      const CellKey* cell = nullptr;
      std::size_t link = 0, seg = 0;
      double t = 0;
    } best[2];  // [0] open to cars, [1] any
    // Counts cells in step with links_, and must advance before the skip below or later cells
    // would get the wrong boxes.
    std::size_t cell = 0;
    for (const auto& [key, list] : links_) {
      const std::vector<Box>& boxes = boxes_[cell++];
      const CellRect r = cell_rect(key.level, key.col, key.row);
      const double gx = std::max({0.0, static_cast<double>(r.x0) - at.x, static_cast<double>(at.x) - r.x1}) * sc.kx;
      const double gy = std::max({0.0, static_cast<double>(r.y0) - at.y, static_cast<double>(at.y) - r.y1}) * sc.ky;
      // Skipping a whole cell relies on its links staying within its rectangle.
      if (std::hypot(gx, gy) > kNoticeRoadReach) continue;
      for (std::size_t l = 0; l < list.size(); ++l) {
        const CompiledLink& k = list[l];
        const bool open = model_.roads[k.road].vehicles == kVehiclesAll;
        // A link whose box lies farther than the best it could replace is
        // passed over; the margin covers the rounding of the distances.
        const Box& box = boxes[l];
        const double bx =
            std::max({0.0, static_cast<double>(box.x0) - at.x, static_cast<double>(at.x) - box.x1}) * sc.kx;
        const double by =
            std::max({0.0, static_cast<double>(box.y0) - at.y, static_cast<double>(at.y) - box.y1}) * sc.ky;
        // An open link competes for both slots, so it is measured against best[0], which is never
        // nearer than best[1].
        const double need = open ? best[0].d : best[1].d;
        if (std::max(bx, by) > need * (1 + 1e-9) + 1e-6) continue;
        for (std::size_t i = 0; i + 1 < k.pts.size(); ++i) {
          double t;
          const double d = segment_distance(sc, at, k.pts[i], k.pts[i + 1], t);
          // The strict comparison keeps the first of equal distances, so at a shared vertex the
          // earlier segment wins with t = 1.
          for (int b = open ? 0 : 1; b < 2; ++b)
            if (d < best[b].d) best[b] = {d, &key, l, i, t};
        }
      }
    }
    // An open link at 25 m beats a closed one at 3 m; with the open one at 40 m, the closed one is
    // taken.
    const Best& b = best[0].d <= kNoticeRoadReach ? best[0] : best[1];
    if (b.cell == nullptr || b.d > kNoticeRoadReach) return out;
    const CompiledLink& k = links_.at(*b.cell)[b.link];
    // Points at the key inside the link map, so the result must not outlive that map.
    out.key = b.cell;
    out.cell = static_cast<int32_t>(cell_id(b.cell->level, b.cell->col, b.cell->row));
    // Numbered from 1, since 0 means no road: link 0 is record 1.
    out.record = static_cast<int16_t>(b.link + 1);
    out.along = static_cast<double>(b.seg) + b.t;
    const MapPoint &a = k.pts[b.seg], &c = k.pts[b.seg + 1];
    const double sx = (c.x - a.x) * sc.kx, sy = (c.y - a.y) * sc.ky;
    if (n.has_to) {
      // Along when the `to` node lies ahead on the link's points.
      const double tx = (n.to.x - at.x) * sc.kx, ty = (n.to.y - at.y) * sc.ky;
      out.direction = sx * tx + sy * ty >= 0 ? 0 : 1;
    } else if (n.heading != 0) {
      // Compass heading: clockwise from north.
      const double hx = std::sin(n.heading * M_PI / 180.0), hy = std::cos(n.heading * M_PI / 180.0);
      // Heading 90 gives (1, 0), so a link running east gets 0 and one running west 1. A right
      // angle counts as along.
      out.direction = sx * hx + sy * hy >= 0 ? 0 : 1;
    } else {
      out.direction = model_.roads[k.road].oneway == kOneWayBackward ? 1 : 0;
    }
    return out;
  }

 private:
  // The bounds of a link's points.
  struct Box {
    // Starts inverted so that the first point sets all four bounds.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  };
  const MapModel& model_;
  const NetworkLinks& links_;
  std::vector<std::vector<Box>> boxes_;  // by cell in the order of links_, by link
};

// Block header as the other layers write it (cell_builder.cpp), one group.
std::vector<uint8_t> notice_block(const CellKey& key, const std::vector<std::pair<const Notice*, NoticeRoad>>& notices) {
  ByteBuf b;
  write_block_header(b, key, kLayerNotices, 1);  // item table and count set below
  const std::size_t group = kBlockHeaderSize;
  // The records start here; the group entry and header are patched afterwards with this offset.
  const std::size_t first = b.size();
  for (const auto& [n, road] : notices) {
    const std::size_t at = b.size();
    b.zeros(kNoticeRecordSize);
    b.put_i32(at + rec::kX, n->pos.x);
    b.put_i32(at + rec::kY, n->pos.y);
    b.put_i32(at + rec::kType, n->type);
    b.put_i32(at + rec::kRoadCell, road.cell);
    b.put_i16(at + rec::kRoadRecord, road.record);
    b.put_u8(at + rec::kDirection, static_cast<uint8_t>(road.direction));
    b.put_u16(at + rec::kHeading, n->heading);
  }
  b.put_i32(group, kGroupNotice);
  b.put_i16(group + 4, kGroupNotice);
  b.put_u16(group + 6, feature_band_attrs(kFinestLevel));
  b.put_u32(group + 8, static_cast<uint32_t>(notices.size()));
  b.put_i32(group + 12, kGroupNotice);
  b.put_u32(group + 16, static_cast<uint32_t>(first));
  b.put_u32(28, static_cast<uint32_t>(first));
  // The header's count stops at 32767 while the group entry keeps the full one: 40,000 notices
  // give 32,767 here.
  b.put_i16(42, static_cast<int16_t>(std::min<std::size_t>(notices.size(), 32767)));
  return std::move(b.bytes());
}

}  // namespace

// Bounds every link anew on each call; for many notices one RoadLocator is cheaper.
NoticeRoad locate_notice_road(const MapModel& model, const NetworkLinks& links, const Notice& notice) {
  return RoadLocator(model, links).locate(notice);
}

void produce_notice_layer(const MapModel& model, std::map<CellKey, CellBlocks>& cells, NoticeStats& stats,
                          const NetworkLinks* links) {
  // A named empty map, because the locator keeps a reference to it; every notice then counts as
  // off the road.
  const NetworkLinks none;
  const RoadLocator locator(model, links ? *links : none);
  std::map<CellKey, std::vector<std::pair<const Notice*, NoticeRoad>>> by_cell;
  for (const Notice& n : model.notices) {
    // The upper bounds are exclusive: a notice exactly on one is counted as outside.
    if (n.pos.x < kWorldMinX || n.pos.x >= kWorldMaxX || n.pos.y < kWorldMinY || n.pos.y >= kWorldMaxY) {
      ++stats.outside;
      continue;
    }
    const NoticeRoad road = locator.locate(n);
    ++(road.cell != 0 ? stats.on_road : stats.off_road);
    by_cell[{kFinestLevel, cell_column(kFinestLevel, n.pos.x), cell_row(kFinestLevel, n.pos.y)}].push_back({&n, road});
  }
  for (const auto& [key, list] : by_cell) {
    // Creates the cell if it has no other layers yet, and replaces a notice block already there.
    cells[key].layers[kLayerNotices] = notice_block(key, list);
    stats.written += list.size();
  }
}

}  // namespace mapc
