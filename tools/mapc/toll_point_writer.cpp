#include "mapc/toll_point_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"
#include "mapc/notice_writer.h"
#include "mapc/osm_tags.h"
#include "mapc/toll_writer.h"

namespace mapc {
namespace {

namespace rec {
constexpr std::size_t kNumber = 4, kLink = 8, kChainCount = 11, kNext = 12, kX = 16, kY = 18;
}
constexpr std::size_t kExtLinkCount = 28;

struct TollPoint {
  int link;
  double along;  // position on the link's points, for the chain's order
  int32_t number;
  MapPoint pos;
};

std::vector<uint8_t> toll_point_block(const CellKey& key, std::vector<TollPoint>& points, std::size_t link_count) {
  std::stable_sort(points.begin(), points.end(), [](const TollPoint& a, const TollPoint& b) {
    return a.link != b.link ? a.link < b.link : a.along < b.along;
  });
  ByteBuf b;
  const std::size_t ext = kBlockHeaderSize, group = kBlockHeaderSize + kExtendedHeaderSize;
  put_side_block_header(b, key, kLayerTollPoints, points.size(), true, group);
  b.put_i16(ext + kExtLinkCount, static_cast<int16_t>(link_count));
  const std::size_t first = b.size();
  b.zeros(points.size() * kTollPointRecordSize);
  const std::size_t table = b.size();
  b.zeros((link_count + 1) * 4);
  const CellRect r = cell_rect(key.level, key.col, key.row);
  const LevelSteps steps = level_steps(key.level);
  for (std::size_t v = 0; v < points.size();) {
    std::size_t end = v;
    while (end < points.size() && points[end].link == points[v].link) ++end;
    b.put_i32(table + 4 * static_cast<std::size_t>(points[v].link), static_cast<int32_t>(v + 1));
    b.put_u8(first + v * kTollPointRecordSize + rec::kChainCount, static_cast<uint8_t>(end - v));
    for (std::size_t k = v; k < end; ++k) {
      const TollPoint& p = points[k];
      const std::size_t at = first + k * kTollPointRecordSize;
      b.put_i32(at + rec::kNumber, p.number);
      b.put_i16(at + rec::kLink, static_cast<int16_t>(p.link));
      b.put_i32(at + rec::kNext, k + 1 < end ? static_cast<int32_t>(k + 2) : 0);
      b.put_u16(at + rec::kX, encode_coord(p.pos.x, r.x0, r.x1, steps.x_step, steps.shift));
      b.put_u16(at + rec::kY, encode_coord(p.pos.y, r.y0, r.y1, steps.y_step, steps.shift));
    }
    v = end;
  }
  put_side_group(b, group, kGroupTollPoints, points.size(), first);
  return std::move(b.bytes());
}

}  // namespace

void produce_toll_point_layer(const MapModel& model, const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells,
                              TollPointStats& stats) {
  std::map<CellKey, std::vector<TollPoint>> by_cell;
  std::map<std::pair<const CellKey*, int>, std::size_t> on_link;
  int32_t number = 0;
  for (const Notice& n : model.notices) {
    if (n.type != kNoticeTollBooth) continue;
    ++stats.booths;
    const NoticeRoad road = locate_notice_road(model, links, n);
    if (road.key == nullptr) {
      ++stats.off_road;
      continue;
    }
    if (++on_link[{road.key, road.record}] > kMaxTollPointsPerLink) {
      ++stats.over_limit;
      continue;
    }
    // The point on the link nearest to the booth, inside the link's cell.
    const std::vector<MapPoint>& pts = links.at(*road.key)[static_cast<std::size_t>(road.record - 1)].pts;
    const std::size_t seg = std::min(static_cast<std::size_t>(road.along), pts.size() - 1);
    const double t = road.along - static_cast<double>(seg);
    const MapPoint& a = pts[seg];
    const MapPoint& c = pts[std::min(seg + 1, pts.size() - 1)];
    const MapPoint on{static_cast<int32_t>(std::lround(a.x + (c.x - a.x) * t)),
                      static_cast<int32_t>(std::lround(a.y + (c.y - a.y) * t))};
    by_cell[*road.key].push_back({road.record, road.along, ++number, on});
    ++stats.written;
  }
  for (auto& [key, points] : by_cell) {
    cells[key].layers[kLayerTollPoints] = toll_point_block(key, points, links.at(key).size());
    ++stats.cells;
  }
}

}  // namespace mapc
