#include "mapc/road_model_writer.h"

#include <algorithm>
#include <cmath>

#include "mapc/byte_buf.h"
#include "mapc/city_model_writer.h"
#include "mapc/map_grid.h"
#include "mapc/road_surface_writer.h"

namespace mapc {

namespace {

constexpr int kRoadCellLevel = 2;
constexpr std::size_t kMaxLinkNumber = 32767;  // the entry's link number is signed 16-bit
constexpr std::size_t kMaxPoints = 0xFFFF;

int32_t fixed(double v) {
  return static_cast<int32_t>(std::clamp(std::round(v * 65536.0), -2147483647.0, 2147483647.0));
}

// A layer-20 block with no record groups, for a road cell without city models.
std::vector<uint8_t> empty_city_block(const CellKey& key) {
  ByteBuf b;
  write_block_header(b, key, kLayerCityModels, 0, kCityModelReserved);
  return std::move(b.bytes());
}

}  // namespace

std::vector<int32_t> road_model_points(const CellKey& cell, const std::vector<MapPoint>& shape) {
  const CellRect r = cell_rect(cell.level, cell.col, cell.row);
  const double cx = web_mercator_x((int64_t{r.x0} + r.x1) / 2), cy = web_mercator_y((int64_t{r.y0} + r.y1) / 2);
  std::vector<int32_t> out;
  for (std::size_t i = 0; i < shape.size() && out.size() / 3 < kMaxPoints; ++i) {
    if (i > 0 && shape[i].x == shape[i - 1].x && shape[i].y == shape[i - 1].y) continue;
    out.insert(out.end(), {fixed(web_mercator_x(shape[i].x) - cx), fixed(web_mercator_y(shape[i].y) - cy), 0});
  }
  return out;
}

void produce_road_model_layer(const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells, RoadModelStats& stats,
                              const std::vector<Road>& roads, const RoadSurfaces* surfaces) {
  for (const auto& [key, list] : links) {
    if (key.level != kRoadCellLevel) {
      if (!list.empty()) ++stats.fine_cells;
      continue;
    }
    // Links are numbered from 1 in list order, so the entries come sorted.
    struct Model {
      int16_t link;
      std::vector<int32_t> pts;
      bool marked;
      uint32_t square;
    };
    std::vector<Model> models;
    for (std::size_t l = 0; l < list.size() && l < kMaxLinkNumber; ++l) {
      std::vector<int32_t> pts = road_model_points(key, list[l].pts);
      const bool bridge = list[l].road < roads.size() && roads[list[l].road].bridge;
      const uint32_t square = surfaces != nullptr ? surfaces->square_of(key, static_cast<int>(l + 1)) : 0;
      if (pts.size() >= 6) models.push_back({static_cast<int16_t>(l + 1), std::move(pts), bridge, square});
    }
    if (models.empty()) continue;
    CellBlocks& blocks = cells[key];
    if (blocks.stored_raw_sizes.count(kLayerCityModels) != 0) continue;  // already packed
    std::vector<uint8_t>& layer = blocks.layers[kLayerCityModels];
    if (layer.empty()) layer = empty_city_block(key);
    ByteBuf b;
    b.raw(layer.data(), layer.size());
    b.zeros(((b.size() + 3) & ~std::size_t{3}) - b.size());
    const std::size_t table = b.size();
    b.put_u16(kRoadModelCountAt, static_cast<uint16_t>(models.size()));
    b.put_i32(kRoadModelTableAt, static_cast<int32_t>(table));
    std::size_t points = table + kRoadModelEntrySize * models.size();
    for (std::size_t i = 0; i < models.size(); ++i) {
      const std::size_t entry = table + kRoadModelEntrySize * i;
      const std::size_t count = models[i].pts.size() / 3;
      b.i16(models[i].link);
      b.u16(static_cast<uint16_t>(count));
      b.u32(models[i].square);
      stats.on_squares += models[i].square != 0 ? 1 : 0;
      b.i32(static_cast<int32_t>(points - entry));
      b.u32(0);
      b.i16(models[i].marked ? 0 : -1);
      b.i16(models[i].marked ? static_cast<int16_t>(std::min<std::size_t>(count - 1, 0x7FFF)) : -1);
      stats.marked += models[i].marked ? 1 : 0;
      points += kRoadModelPointSize * count;
      stats.points += count;
    }
    for (const auto& m : models)
      for (int32_t v : m.pts) b.i32(v);
    layer = std::move(b.bytes());
    ++stats.cells;
    stats.links += models.size();
  }
}

}  // namespace mapc
