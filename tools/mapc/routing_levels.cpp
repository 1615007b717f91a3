#include "mapc/routing_levels.h"

#include <unordered_map>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"
#include "mapc/osm_tags.h"
#include "mapc/road_graph.h"

namespace mapc {

namespace {

constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kTopoLevel4 = 12;
constexpr std::size_t kTopoLevel5 = 14;
constexpr std::size_t kTopoTableAt = kBlockHeaderSize;  // extended header +0: the topology table
constexpr std::size_t kMaxLinks = 32767;


int32_t cell_id32(const CellKey& k) { return static_cast<int32_t>(cell_id(k.level, k.col, k.row)); }

// The cell of `level` holding cell `k` (grids nest: a finer cell lies in one
// coarser cell).
CellKey cell_at_level(const CellKey& k, int level) {
  const CellRect r = cell_rect(k.level, k.col, k.row);
  return CellKey{level, cell_column(level, r.x0), cell_row(level, r.y0)};
}

bool same_cell(const CellKey& a, const CellKey& b) { return a.level == b.level && a.col == b.col && a.row == b.row; }

// The expansion table block of one cell; `links` are its links by number.
std::vector<uint8_t> expansion_block(const CellKey& key, const std::vector<const LevelLink*>& links,
                                     const std::vector<LevelLink>& lower, std::size_t& entries) {
  const CellRect r = cell_rect(key.level, key.col, key.row);
  ByteBuf b;
  b.u32(static_cast<uint32_t>(cell_id32(key)));
  b.i32(r.x0);
  b.i32(r.y0);
  b.i32(r.x1);
  b.i32(r.y1);
  b.zeros(8);
  b.u32(static_cast<uint32_t>(kBlockHeaderSize));  // item table right behind the header
  b.u32(0);                                        // no points
  b.u32(0);                                        // no texts
  b.i16(0);                                        // no record groups
  b.i16(static_cast<int16_t>(links.size()));
  b.u8(static_cast<uint8_t>(kLayerExpansion));
  b.u8(0);   // no extended header
  b.i16(static_cast<int16_t>(kBlockHeaderSize));  // an empty group table
  b.zeros(4);
  b.zeros(kEntrySize);  // entry 0
  int32_t first = 1;
  for (const LevelLink* l : links) {
    b.i32(static_cast<int32_t>(l->parts.size()));
    b.i32(first);
    first += static_cast<int32_t>(l->parts.size());
  }
  b.zeros(kEntrySize);  // entry link count + 1: positions count from 1
  for (const LevelLink* l : links)
    for (std::size_t p : l->parts) {
      const LevelLink& part = lower[p];
      b.u16(static_cast<uint16_t>(part.link));
      b.u8(0);
      b.u8(0);  // direction code: the parts run along the road, as the link does
      b.i32(cell_id32(part.cell));
      ++entries;
    }
  return std::move(b.bytes());
}

// Writes a road link's level-4 and level-5 numbers into its topology record.
bool set_coarse_ids(std::vector<uint8_t>& topo, int link, int16_t level4, int16_t level5) {
  ByteView v(topo);
  uint32_t table = 0;
  if (!v.u32(kTopoTableAt, table)) return false;
  const std::size_t at = table + kTopologyRecordSize * static_cast<std::size_t>(link);
  if (!v.has(at, kTopologyRecordSize)) return false;
  topo[at + kTopoLevel4] = static_cast<uint8_t>(level4 & 0xFF);
  topo[at + kTopoLevel4 + 1] = static_cast<uint8_t>((level4 >> 8) & 0xFF);
  topo[at + kTopoLevel5] = static_cast<uint8_t>(level5 & 0xFF);
  topo[at + kTopoLevel5 + 1] = static_cast<uint8_t>((level5 >> 8) & 0xFF);
  return true;
}

}  // namespace

int routing_level_of(int road_class) {
  switch (road_class) {
    case kRcMotorway: return 5;
    case kRcTrunk: return 4;
    case kRcPrimary: return 3;
    default: return 2;
  }
}

std::vector<LevelLink> build_level_links(const MapModel& model, const std::vector<LevelLink>& lower, int level) {
  auto qualifies = [&](const LevelLink& l) {
    return l.road < model.roads.size() && l.pts.size() >= 2 &&
           routing_level_of(model.roads[l.road].road_class) >= level;
  };
  // Link ends of the level's roads at each position: a run passes only
  // positions with exactly two (the road going on).
  std::unordered_map<uint64_t, int> ends;
  for (const LevelLink& l : lower)
    if (qualifies(l)) {
      ++ends[point_key(l.pts.front())];
      ++ends[point_key(l.pts.back())];
    }
  std::vector<LevelLink> out;
  std::map<CellKey, int> numbers;
  LevelLink cur;
  bool open = false;
  auto close = [&] {
    if (!open) return;
    cur.link = ++numbers[cur.cell];
    out.push_back(std::move(cur));
    cur = LevelLink{};
    open = false;
  };
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const LevelLink& l = lower[i];
    if (!qualifies(l)) {
      close();
      continue;
    }
    const CellKey c = cell_at_level(l.cell, level);
    const bool joins = open && cur.road == l.road && same_cell(cur.cell, c) && cur.pts.back() == l.pts.front() &&
                       ends[point_key(l.pts.front())] == 2 && cur.base_links + l.base_links <= kMaxBaseLinks &&
                       cur.pts.size() + l.pts.size() - 1 <= kMaxRunPoints && !(l.pts.back() == cur.pts.front());
    if (!joins) close();
    if (!open) {
      cur.road = l.road;
      cur.cell = c;
      cur.pts = l.pts;
      cur.parts = {i};
      cur.base_links = l.base_links;
      open = true;
    } else {
      cur.pts.insert(cur.pts.end(), l.pts.begin() + 1, l.pts.end());
      cur.parts.push_back(i);
      cur.base_links += l.base_links;
    }
  }
  close();
  return out;
}

bool build_routing_levels(const MapModel& model, const std::vector<NetworkLink>& road_links,
                          std::map<CellKey, CellBlocks>& cells, RoutingLevelStats& stats, std::string& error,
                          bool networks) {
  std::vector<LevelLink> levels[kLastRoutingLevel + 1];
  levels[2].reserve(road_links.size());
  for (const NetworkLink& n : road_links) {
    LevelLink l;
    l.road = n.road;
    l.cell = n.cell;
    l.link = n.link;
    l.pts = n.pts;
    levels[2].push_back(std::move(l));
  }
  // parent[L][i]: index of the level-(L+1) link holding link i of level L.
  std::vector<int64_t> parent[kLastRoutingLevel + 1];
  for (int level = kFirstRoutingLevel; level <= kLastRoutingLevel; ++level) {
    levels[level] = build_level_links(model, levels[level - 1], level);
    parent[level - 1].assign(levels[level - 1].size(), -1);
    for (std::size_t j = 0; j < levels[level].size(); ++j)
      for (std::size_t p : levels[level][j].parts) parent[level - 1][p] = static_cast<int64_t>(j);
    std::map<CellKey, std::vector<const LevelLink*>> by_cell;
    for (const LevelLink& l : levels[level]) by_cell[l.cell].push_back(&l);
    for (const auto& [key, links] : by_cell) {
      if (links.size() > kMaxLinks) {
        error = "routing level " + std::to_string(level) + " cell " + std::to_string(cell_id32(key)) + " holds " +
                std::to_string(links.size()) + " links (at most 32767)";
        return false;
      }
      cells[key].layers[kLayerExpansion] = expansion_block(key, links, levels[level - 1], stats.entries);
      ++stats.cells[level];
    }
    stats.links[level] = levels[level].size();
    if (networks && level >= 4) {
      std::vector<NetworkLink> net_links;
      net_links.reserve(levels[level].size());
      for (const LevelLink& l : levels[level]) net_links.push_back({l.road, l.cell, l.link, l.pts});
      if (!build_level_network(model, net_links, cells, stats.network[level], error)) return false;
    }
  }
  // The level-4 and level-5 links over each road link.
  for (std::size_t i = 0; i < levels[2].size(); ++i) {
    const int64_t p3 = parent[2][i];
    const int64_t p4 = p3 < 0 ? -1 : parent[3][static_cast<std::size_t>(p3)];
    const int64_t p5 = p4 < 0 ? -1 : parent[4][static_cast<std::size_t>(p4)];
    if (p4 < 0) continue;
    const int16_t id4 = static_cast<int16_t>(levels[4][static_cast<std::size_t>(p4)].link);
    const int16_t id5 = p5 < 0 ? 0 : static_cast<int16_t>(levels[5][static_cast<std::size_t>(p5)].link);
    auto it = cells.find(levels[2][i].cell);
    if (it == cells.end() || !it->second.layers.count(kLayerTopology) ||
        !set_coarse_ids(it->second.layers[kLayerTopology], levels[2][i].link, id4, id5)) {
      error = "road cell " + std::to_string(cell_id32(levels[2][i].cell)) + " has no topology record for link " +
              std::to_string(levels[2][i].link);
      return false;
    }
  }
  return true;
}

}  // namespace mapc
