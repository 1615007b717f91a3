// The road network the compiler writes, read back through the data engine's
// cell fetch (request kinds 6 and 4): every table of every road cell is
// decoded with bounds checks and checked for consistency (link ends, node
// positions against the shape, node-link entries, border pairs in both
// directions, lengths against the shape's own length), and a hand-drawn map
// checks the exact topology of a T-junction, a one-way street and a road
// crossing a cell border.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "util/byte_io.h"
#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/near_roads.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/road_network.h"
#include "mapc/sketch_map.h"
#include "mapc/synth_town.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  TmqDalWork* work = nullptr;
  explicit Engine(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024 +
                         (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
    work = tmq_dal_current();
  }
  ~Engine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

struct Link {
  int start = 0, end = 0, heading_start = 0, heading_end = 0, level2 = 0, extra = 0;
  uint32_t topo_flags = 0;
  int32_t road_id = 0;
  uint32_t net[3] = {};
  uint32_t flags = 0;
  std::vector<mapc::MapPoint> pts;
  std::u16string name;
};
struct Node {
  int32_t x = 0, y = 0;
  uint32_t w2 = 0, w3 = 0;
  int side() const { return static_cast<int>(w2 & 3); }
  bool border() const { return (w2 >> 16) & 1; }
  int links() const { return static_cast<int>((w2 >> 6) & 0x1F); }
  int number() const { return static_cast<int>(w2 >> 17); }
  int first() const { return static_cast<int>(w3 & 0x3FFF); }
};
struct NodeLink {
  int other = 0, orientation = 0, owner = 0, link = 0;
};
struct NetCell {
  int32_t id = 0;
  int level = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<Link> links;  // [0] unused
  std::vector<Node> nodes;  // [0] unused
  std::vector<NodeLink> node_links;
  std::vector<uint16_t> border_nodes;
  std::vector<std::pair<int, int32_t>> border_links;  // (node, cell)
  int32_t neighbour[4] = {};
  uint8_t side_flag[4] = {};
  int16_t side_base[4] = {};
};

// True when [p, p + n) lies inside [begin, begin + size).
bool inside(const uint8_t* p, int64_t n, const uint8_t* begin, int32_t size) {
  return p != nullptr && begin != nullptr && p >= begin && n >= 0 && p + n <= begin + size;
}

// Reads one fetched kind-6 cell; fails the test on any table outside its block.
void read_cell(const TmqDalCell& c, NetCell& out) {
  out.id = c.cell_id;
  out.level = c.level;
  out.x0 = c.x0, out.y0 = c.y0, out.x1 = c.x1, out.y1 = c.y1;
  const int L = c.item_count, N = c.node_count, NL = c.ext_counts[1];
  ASSERT_GT(L, 0) << c.cell_id;
  ASSERT_GT(N, 0);
  ASSERT_GT(NL, 0);
  const uint8_t *b3 = c.second_data, *b5 = c.third_data;
  const int32_t n3 = c.second_size, n5 = c.third_size;
  ASSERT_TRUE(inside(c.first_table, 12LL * (L + 1), b3, n3));
  ASSERT_TRUE(inside(c.node_table, 16LL * (N + 1), b3, n3));
  ASSERT_TRUE(inside(c.node_links, 8LL * (NL + 1), b3, n3));
  ASSERT_TRUE(inside(c.value_table, 2LL * (N + 1), b3, n3));
  ASSERT_TRUE(inside(c.topology_table, 24LL * (L + 1), b5, n5));
  ASSERT_TRUE(inside(c.items, 24LL * L, c.data, c.size));
  ASSERT_NE(c.points, nullptr);
  out.links.resize(L + 1);
  for (int l = 1; l <= L; ++l) {
    Link& k = out.links[l];
    const uint8_t* t = c.topology_table + 24 * l;
    k.start = rd_i16(t), k.end = rd_i16(t + 2), k.heading_start = rd_i16(t + 4), k.heading_end = rd_i16(t + 6);
    k.level2 = rd_i16(t + 8), k.extra = rd_i16(t + 10), k.road_id = rd_i32(t + 20);
    k.topo_flags = rd_u16(t + 16);
    for (int w = 0; w < 3; ++w) k.net[w] = rd_u32(c.first_table + 12 * l + 4 * w);
    const uint8_t* r = c.items + 24 * (l - 1);
    EXPECT_EQ(rd_i16(r), l) << "record " << l << " of cell " << c.cell_id;
    const int count = rd_i16(r + 2);
    const int32_t first = rd_i32(r + 16);
    k.flags = rd_u32(r + 12);
    ASSERT_GE(count, 2);
    ASSERT_TRUE(inside(c.points + 4LL * first, 4LL * count, c.data, c.size));
    for (int p = 0; p < count; ++p) {
      mapc::MapPoint q;
      const uint8_t* e = c.points + 4LL * (first + p);
      tmq_dal_decode_point(&c, rd_u16(e), rd_u16(e + 2), &q.x, &q.y);
      k.pts.push_back(q);
    }
    const uint16_t name_at = rd_u16(r + 20);
    if (name_at != 0xFFFF) {
      ASSERT_NE(c.text, nullptr);
      for (const uint8_t* s = c.text + name_at; inside(s, 2, c.data, c.size) && rd_u16(s) != 0; s += 2)
        k.name.push_back(static_cast<char16_t>(rd_u16(s)));
      EXPECT_EQ((k.flags >> 24) & 0xFF, std::min<size_t>(k.name.size() * 2, 254));
    }
  }
  out.nodes.resize(N + 1);
  for (int n = 1; n <= N; ++n) {
    const uint8_t* p = c.node_table + 16 * n;
    out.nodes[n] = {rd_i32(p), rd_i32(p + 4), rd_u32(p + 8), rd_u32(p + 12)};
  }
  out.node_links.resize(NL + 1);
  for (int e = 1; e <= NL; ++e) {
    const uint8_t* p = c.node_links + 8 * e;
    const uint16_t w = rd_u16(p + 4);
    out.node_links[e] = {rd_u16(p + 2), w & 1, w >> 1, rd_u16(p + 6)};
  }
  for (int n = 0; n <= N; ++n) out.border_nodes.push_back(rd_u16(c.value_table + 2 * n));
  for (int s = 0; s < 4; ++s) {
    out.neighbour[s] = c.ext_values[s];
    out.side_flag[s] = c.ext_bytes[s];
    out.side_base[s] = c.ext_values2[s];
  }
  if (c.last_table != nullptr) {
    for (const uint8_t* p = c.last_table; inside(p, 8, b3, n3); p += 8) out.border_links.push_back({rd_i16(p), rd_i32(p + 4)});
  }
}

// Fetches a road cell as kind 6 (and compares its kind-4 tables); false when
// the cell has no network of its own.
bool fetch(int32_t id, NetCell& out) {
  TmqDalCell c;
  const int rc = tmq_dal_get_cell(id, 6, &c);
  if (rc != 0) {
    EXPECT_EQ(rc, kTmqDalNoData) << id;
    // Without a network of its own the cell's kind-4 fetch finds no block,
    // an empty network or its parent's, never a block it cannot read.
    TmqDalCell n;
    const int rc4 = tmq_dal_get_cell(id, 4, &n);
    EXPECT_TRUE(rc4 == 0 || rc4 == kTmqDalNoData) << id << " " << rc4;
    if (rc4 == 0) {
      if (n.cell_id == id) {
        EXPECT_EQ(n.item_count, 0) << id;
      }
      EXPECT_EQ(tmq_dal_release_cell(&n), 0);
    }
    return false;
  }
  const bool own = c.cell_id == id;
  if (own) read_cell(c, out);
  EXPECT_EQ(tmq_dal_release_cell(&c), 0);
  if (!own || ::testing::Test::HasFatalFailure()) return false;
  // Kind 4 carries the same network tables.
  TmqDalCell n;
  EXPECT_EQ(tmq_dal_get_cell(id, 4, &n), 0) << id;
  if (n.data != nullptr) {
    EXPECT_EQ(n.item_count, static_cast<int>(out.links.size()) - 1);
    EXPECT_EQ(n.ext_counts[0], static_cast<int>(out.nodes.size()) - 1);
    EXPECT_NE(n.second_table, nullptr);
    if (n.second_table != nullptr) {
      for (size_t k = 1; k < out.nodes.size(); ++k) EXPECT_EQ(rd_i32(n.second_table + 16 * k), out.nodes[k].x);
    }
    EXPECT_EQ(tmq_dal_release_cell(&n), 0);
  }
  return true;
}

double metres(const std::vector<mapc::MapPoint>& pts) {
  // Equirectangular over short pieces: plenty for a link.
  double sum = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    const double lat = (pts[i].y + pts[i - 1].y) / 2.0 / 3600000.0 * M_PI / 180.0;
    const double dx = (pts[i].x - pts[i - 1].x) / 3600000.0 * M_PI / 180.0 * std::cos(lat);
    const double dy = (pts[i].y - pts[i - 1].y) / 3600000.0 * M_PI / 180.0;
    sum += 6371008.8 * std::sqrt(dx * dx + dy * dy);
  }
  return sum;
}

// Resolves a border node: (neighbour cell, node) by the side flag's rule.
std::pair<int32_t, int> across(const NetCell& c, int n) {
  const int s = c.nodes[n].side();
  if (c.side_flag[s]) {
    const int at = n + c.side_base[s];
    if (at < 0 || at >= static_cast<int>(c.border_links.size())) return {-1, 0};
    return {c.border_links[at].second, c.border_links[at].first};
  }
  return {c.neighbour[s], c.border_nodes[n]};
}

struct Network {
  std::map<int32_t, NetCell> cells;
};

// Every road cell over the model's box.
Network read_network(const mapc::MapModel& model) {
  Network net;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const auto& r : model.roads)
    for (const auto& p : r.points) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  std::vector<int32_t> ids(1 << 14);
  int count = static_cast<int>(ids.size());
  EXPECT_GT(tmq_dal_list_cells(0, 2, x0 - 10, y0 - 10, x1 + 10, y1 + 10, &count, ids.data(), 1), 0);
  ids.resize(static_cast<size_t>(std::max(count, 0)));
  for (int32_t id : ids) {
    NetCell c;
    if (fetch(id, c)) net.cells[id] = std::move(c);
    int32_t cx0, cy0, cx1, cy1;
    tmq_dal_cell_rect(id, &cx0, &cy0, &cx1, &cy1);
    const int32_t w = (cx1 - cx0) / 4, h = (cy1 - cy0) / 4;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) {
        const int32_t fine = tmq_dal_cell_id_at(1, cx0 + k * w + w / 2, cy0 + r * h + h / 2, nullptr);
        NetCell f;
        if (fetch(fine, f)) net.cells[fine] = std::move(f);
        if (::testing::Test::HasFatalFailure()) return net;
      }
  }
  return net;
}

// The ways behind each road id: one id per named road (all ways of the
// name), one per unnamed way, from 1 in model order.
std::map<int32_t, std::vector<const mapc::Road*>> ways_by_id(const mapc::MapModel& model) {
  std::map<int32_t, std::vector<const mapc::Road*>> out;
  std::map<std::u16string, int32_t> named;
  int32_t next = 1;
  for (const auto& r : model.roads) {
    int32_t id;
    if (r.name.empty()) {
      id = next++;
    } else {
      auto [it, fresh] = named.emplace(r.name, next);
      if (fresh) ++next;
      id = it->second;
    }
    out[id].push_back(&r);
  }
  return out;
}

// The consistency of every cell's tables and of the border pairs.
void check_network(const Network& net, const mapc::MapModel& model) {
  ASSERT_FALSE(net.cells.empty());
  const auto ways = ways_by_id(model);
  std::map<std::u16string, std::set<int32_t>> ids_by_name;
  size_t border = 0;
  for (const auto& [id, c] : net.cells) {
    const int L = static_cast<int>(c.links.size()) - 1, N = static_cast<int>(c.nodes.size()) - 1;
    std::vector<std::set<int>> touching(N + 1);
    for (int l = 1; l <= L; ++l) {
      const Link& k = c.links[l];
      ASSERT_GE(k.start, 1) << "cell " << id << " link " << l;
      ASSERT_LE(k.start, N);
      ASSERT_GE(k.end, 1);
      ASSERT_LE(k.end, N);
      touching[k.start].insert(l);
      touching[k.end].insert(l);
      // The link's ends are its nodes.
      EXPECT_EQ(k.pts.front().x, c.nodes[k.start].x) << "cell " << id << " link " << l;
      EXPECT_EQ(k.pts.front().y, c.nodes[k.start].y);
      EXPECT_EQ(k.pts.back().x, c.nodes[k.end].x);
      EXPECT_EQ(k.pts.back().y, c.nodes[k.end].y);
      // Length in metres, within the rounding to whole metres.
      const uint32_t len = (k.net[1] & 0xFFFFFF) >> 5;
      EXPECT_NEAR(len, metres(k.pts), 1.0 + metres(k.pts) * 0.003) << "cell " << id << " link " << l;
      // The road record's bits 4-5 (read as the direction of travel by the
      // drawing and the map matcher) equal the network's one-way code.
      EXPECT_EQ((k.flags >> 4) & 3, k.net[2] & 3) << "cell " << id << " link " << l;
      EXPECT_EQ(k.topo_flags & 0xF, (k.flags >> 12) & 0xF) << "road class in the topology flags";
      EXPECT_EQ(k.level2, c.level == 2 ? l : 0);
      EXPECT_EQ(k.extra, 0);
      EXPECT_GE(k.heading_start, 0);
      EXPECT_LT(k.heading_start, 360 * 64);
      // Link kind from the form and road class (roundabouts 10, slip roads
      // 3, main roads 1, secondary and tertiary 2, the rest 15: never kind 4);
      // compass bearings in 2-degree units of travel arriving at either end:
      // along the link at its end node (the reverse of the heading there),
      // against it at its start node.
      const uint32_t road_class = (k.flags >> 12) & 0xF;
      const uint32_t form = k.flags & 0xF;
      const uint32_t link_kind = form == 1   ? 10
                                 : form == 2 ? 3
                                 : road_class <= 4 ? 1
                                 : road_class <= 6 ? 2
                                                   : 15;
      EXPECT_EQ(k.net[1] & 0xF, link_kind) << "cell " << id << " link " << l;
      auto bearing2 = [](int h) { return static_cast<uint32_t>(((90 - h / 64) % 360 + 360) % 360 / 2); };
      EXPECT_EQ(k.net[2] >> 24, (bearing2(k.heading_end) + 90) % 180);
      EXPECT_EQ((k.net[2] >> 16) & 0xFF, (bearing2(k.heading_start) + 90) % 180);
      EXPECT_GT(k.road_id, 0);
      if (!k.name.empty()) ids_by_name[k.name].insert(k.road_id);
      // The link's way (one of the ways of its road id) gives its one-way
      // code, speed byte, class and name.
      auto w = ways.find(k.road_id);
      ASSERT_NE(w, ways.end()) << "cell " << id << " link " << l << " road id " << k.road_id;
      bool matches = false;
      for (const mapc::Road* r : w->second)
        matches = matches || (static_cast<uint32_t>(r->oneway) == (k.net[2] & 3) &&
                              static_cast<uint32_t>(r->vehicles) == ((k.net[2] >> 4) & 0xF) &&
                              static_cast<uint32_t>(r->access) == ((k.net[0] >> 6) & 0xF) &&
                              static_cast<uint32_t>(std::min(r->speed_kmh, 255)) == k.net[1] >> 24 &&
                              static_cast<uint32_t>(r->road_class) == ((k.flags >> 12) & 0xF) &&
                              r->name.substr(0, 127) == k.name);
      EXPECT_TRUE(matches) << "cell " << id << " link " << l << " one-way " << (k.net[2] & 3) << " speed "
                           << (k.net[1] >> 24);
    }
    for (int n = 1; n <= N; ++n) {
      const Node& node = c.nodes[n];
      EXPECT_EQ(node.number(), n);
      // Link count: one entry per link end at the node (a loop counts twice).
      int ends = 0;
      for (int l : touching[n]) ends += (c.links[l].start == n) + (c.links[l].end == n);
      EXPECT_EQ(node.links(), ends) << "cell " << id << " node " << n;
      // Its node-link entries name exactly the links that touch it.
      std::set<int> named;
      for (int e = node.first(); e < node.first() + node.links(); ++e) {
        ASSERT_GE(e, 1);
        ASSERT_LT(e, static_cast<int>(c.node_links.size()));
        const NodeLink& nl = c.node_links[e];
        EXPECT_EQ(nl.owner, n);
        ASSERT_GE(nl.link, 1);
        ASSERT_LE(nl.link, L);
        const Link& k = c.links[nl.link];
        if (nl.orientation == 0) {
          EXPECT_EQ(k.start, n);
          EXPECT_EQ(nl.other, k.end);
        } else {
          EXPECT_EQ(k.end, n);
          EXPECT_EQ(nl.other, k.start);
        }
        named.insert(nl.link);
      }
      EXPECT_EQ(named, touching[n]) << "cell " << id << " node " << n;
      if (!node.border()) continue;
      ++border;
      // The node lies on its side; the partner lies at the same position and
      // points back.
      const int s = node.side();
      const int32_t on = s == 0 ? c.x0 : s == 1 ? c.y0 : s == 2 ? c.x1 : c.y1;
      EXPECT_EQ(s % 2 == 0 ? node.x : node.y, on) << "cell " << id << " node " << n << " side " << s;
      const auto [pid, pn] = across(c, n);
      // The border-link table agrees with the neighbour id and border-node
      // table wherever the side has a single neighbour.
      if (!c.side_flag[s]) {
        ASSERT_LT(n, static_cast<int>(c.border_links.size()));
        EXPECT_EQ(c.border_links[n].second, pid);
        EXPECT_EQ(c.border_links[n].first, pn);
      }
      auto it = net.cells.find(pid);
      ASSERT_NE(it, net.cells.end()) << "cell " << id << " node " << n << " continues in " << pid;
      const NetCell& o = it->second;
      ASSERT_GE(pn, 1);
      ASSERT_LT(pn, static_cast<int>(o.nodes.size()));
      EXPECT_EQ(o.nodes[pn].x, node.x);
      EXPECT_EQ(o.nodes[pn].y, node.y);
      ASSERT_TRUE(o.nodes[pn].border());
      EXPECT_EQ(o.nodes[pn].side(), (s + 2) % 4);
      const auto back = across(o, pn);
      EXPECT_EQ(back.first, id);
      EXPECT_EQ(back.second, n);
    }
  }
  // One-way ways give one-way links.
  size_t oneway_links = 0;
  for (const auto& [id, c] : net.cells)
    for (size_t l = 1; l < c.links.size(); ++l) oneway_links += (c.links[l].net[2] & 3) ? 1 : 0;
  if (std::any_of(model.roads.begin(), model.roads.end(), [](const mapc::Road& r) { return r.oneway != mapc::kTwoWay; })) {
    EXPECT_GT(oneway_links, 0u);
  }
  // A named road keeps one id in every cell.
  for (const auto& [name, ids] : ids_by_name) EXPECT_EQ(ids.size(), 1u) << mapc::utf16_to_utf8(name);
  // Every named road of the model is in the network.
  std::set<std::u16string> names;
  for (const auto& [id, c] : net.cells)
    for (size_t l = 1; l < c.links.size(); ++l) names.insert(c.links[l].name);
  for (const auto& r : model.roads) {
    if (!r.name.empty() && r.points.size() >= 2) {
      EXPECT_TRUE(names.count(r.name.substr(0, 127))) << mapc::utf16_to_utf8(r.name);
    }
  }
  (void)border;
}

std::string temp_dir(const std::string& tag) {
  return (fs::temp_directory_path() / ("mapc_net_" + tag + "_" + std::to_string(::getpid()))).string();
}

void compile_and_check(const mapc::MapModel& model, const std::string& tag, size_t max_road_records = 0,
                       size_t* border_nodes = nullptr) {
  const std::string dir = temp_dir(tag);
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  if (max_road_records) opt.limits.max_road_records = max_road_records;
  mapc::CompileStats stats;
  std::string err;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
  EXPECT_GT(stats.network.links, 0u);
  EXPECT_EQ(stats.network.dropped_pieces, 0u);
  {
    Engine e(dir);
    ASSERT_NE(e.work, nullptr);
    const Network net = read_network(model);
    if (::testing::Test::HasFatalFailure()) return;
    size_t links = 0, border = 0;
    for (const auto& [id, c] : net.cells) {
      links += c.links.size() - 1;
      for (size_t n = 1; n < c.nodes.size(); ++n) border += c.nodes[n].border() ? 1 : 0;
    }
    EXPECT_EQ(net.cells.size(), stats.network.cells);
    EXPECT_EQ(links, stats.network.links);
    EXPECT_EQ(border, stats.network.border_nodes);
    if (border_nodes) *border_nodes = border;
    size_t split_sides = 0, levels[3] = {};
    for (const auto& [id, c] : net.cells) {
      levels[c.level]++;
      for (int s = 0; s < 4; ++s) split_sides += c.side_flag[s] ? 1 : 0;
    }
    std::printf("%s: %zu road cells (%zu of level 1), %zu links, %zu border nodes, %zu sides facing several cells, "
                "%zu corner passes\n",
                tag.c_str(), net.cells.size(), levels[1], links, border, split_sides, stats.network.corner_passes);
    check_network(net, model);
    for (int i = 0; i < e.work->cache.count; ++i) EXPECT_LE(e.work->cache.entries[i].ref_count, 0) << i;
  }
  fs::remove_all(dir);
}

// ---- a hand-drawn map with known topology ----

// x = 113.25 degrees is a level-2 cell border: A lies west of it, B east.
const char* kSketch = R"(origin 113.2495 23.05
scale 10 20
map:
A-----B-----C
      |
      D
roads:
A-B-C name="Border Road" class=primary speed=50
B-D name="Side Street" class=residential oneway=yes
)";

struct SketchCase {
  const char* what;
  char from, to;        // letters of the link's ends (or '*' for the border)
  int oneway;
  const char16_t* name;
};

TEST(RoadNetwork, SketchTopology) {
  const std::string dir = temp_dir("sketch");
  fs::remove_all(dir);
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kSketch, dir, sm, err)) << err;
  {
    Engine e(dir);
    const Network net = read_network(sm.model);
    ASSERT_FALSE(HasFatalFailure());
    check_network(net, sm.model);
    ASSERT_EQ(net.cells.size(), 2u);
    const NetCell& west = net.cells.begin()->second;
    const NetCell& east = std::next(net.cells.begin())->second;
    ASSERT_LT(west.x0, east.x0);
    // Node lookup by letter position ('*': the border node of the cell).
    auto node_of = [&](const NetCell& c, char letter) {
      for (size_t n = 1; n < c.nodes.size(); ++n) {
        if (letter == '*' ? c.nodes[n].border()
                          : (c.nodes[n].x == sm.nodes.at(letter).x || std::abs(c.nodes[n].x - sm.nodes.at(letter).x) <= 2) &&
                                std::abs(c.nodes[n].y - sm.nodes.at(letter).y) <= 2)
          return static_cast<int>(n);
      }
      return 0;
    };
    ASSERT_EQ(west.links.size(), 2u);  // A to the border
    ASSERT_EQ(east.links.size(), 4u);  // border to B, B to C, B to D
    ASSERT_EQ(west.nodes.size(), 3u);
    ASSERT_EQ(east.nodes.size(), 5u);
    const SketchCase cases[] = {
        {"west piece", 'A', '*', 0, u"Border Road"},
        {"east piece", '*', 'B', 0, u"Border Road"},
        {"on to C", 'B', 'C', 0, u"Border Road"},
        {"one-way side street", 'B', 'D', 1, u"Side Street"},
    };
    std::set<int32_t> border_road_ids;
    for (const SketchCase& k : cases) {
      SCOPED_TRACE(k.what);
      const NetCell& c = (k.from == 'A') ? west : east;
      const int a = node_of(c, k.from), b = node_of(c, k.to);
      ASSERT_GT(a, 0);
      ASSERT_GT(b, 0);
      int found = 0;
      for (size_t l = 1; l < c.links.size(); ++l)
        if (c.links[l].start == a && c.links[l].end == b) found = static_cast<int>(l);
      ASSERT_GT(found, 0);
      const Link& link = c.links[found];
      EXPECT_EQ(static_cast<int>(link.net[2] & 3), k.oneway);
      EXPECT_EQ(link.name, k.name);
      if (k.name == std::u16string(u"Border Road")) {
        border_road_ids.insert(link.road_id);
        EXPECT_EQ(link.net[1] >> 24, 50u);           // speed byte
        EXPECT_EQ((link.flags >> 12) & 0xF, 4u);     // primary
        // East-west road: heading 0 (east) leaving westwards ends, 180 the other.
        const int expect_start = link.pts.front().x < link.pts.back().x ? 0 : 180 * 64;
        EXPECT_NEAR(link.heading_start, expect_start, 64);
        EXPECT_NEAR(link.heading_end, (expect_start + 180 * 64) % (360 * 64), 64);
        // Compass bearings: east is 90 degrees (45 in 2-degree units), west 270 (135).
        const uint32_t east = 45, west = 135;
        EXPECT_NEAR(link.net[2] >> 24, expect_start == 0 ? east : west, 1);
        EXPECT_NEAR((link.net[2] >> 16) & 0xFF, expect_start == 0 ? west : east, 1);
        EXPECT_EQ(link.net[1] & 0xF, 1u) << "a primary road is a main road";
      } else {
        // Down the picture is south: 270 degrees at B, 90 back up at D.
        EXPECT_NEAR(link.heading_start, 270 * 64, 64);
        EXPECT_NEAR(link.heading_end, 90 * 64, 64);
      }
    }
    EXPECT_EQ(border_road_ids.size(), 1u);
    // B is a T-junction: three node-link entries.
    EXPECT_EQ(east.nodes[node_of(east, 'B')].links(), 3);
    // The border pair: west's right side, east's left side.
    const int wb = node_of(west, '*'), eb = node_of(east, '*');
    EXPECT_EQ(west.nodes[wb].side(), 2);
    EXPECT_EQ(east.nodes[eb].side(), 0);
    EXPECT_EQ(west.nodes[wb].x, west.x1);
    EXPECT_EQ(west.neighbour[2], east.id);
    EXPECT_EQ(east.neighbour[0], west.id);
    EXPECT_EQ(west.border_nodes[wb], eb);
    EXPECT_EQ(east.border_nodes[eb], wb);
  }
  fs::remove_all(dir);
}

// Roads that meet cell borders in awkward places: through a cell corner into
// the diagonal cell, along a border line, with a junction exactly on a
// border, starting on a border. The corner of four level-2 cells at
// (113.25, 23.0833...) degrees is the place.
TEST(RoadNetwork, BordersAndCorners) {
  const int32_t X = 407700000, Y = 83100000;  // a level-2 grid corner
  auto road = [](std::vector<mapc::MapPoint> pts, const char16_t* name, mapc::OneWay ow = mapc::kTwoWay) {
    mapc::Road r;
    r.points = std::move(pts);
    r.name = name;
    r.road_class = 7;
    r.display_class = 20;
    r.speed_kmh = 30;
    r.oneway = ow;
    return r;
  };
  struct Case {
    const char* what;
    std::vector<mapc::Road> roads;
    size_t corner_passes;
    size_t slivers = 0;  // excursions into a neighbour kept in their own cell
  };
  const Case cases[] = {
      {"diagonal through the corner", {road({{X - 900, Y + 700}, {X + 900, Y - 700}}, u"Diagonal")}, 1},
      {"diagonal the other way", {road({{X + 900, Y + 700}, {X - 900, Y - 700}}, u"Other Diagonal", mapc::kOneWayForward)}, 1},
      {"along a border line", {road({{X, Y - 5000}, {X, Y + 5000}}, u"Border Line")}, 0},
      {"junction on a border",
       {road({{X - 3000, Y - 2000}, {X, Y - 2000}, {X + 3000, Y - 2000}}, u"Main"),
        road({{X, Y - 2000}, {X, Y - 6000}}, u"Branch")},
       0},
      {"vertex on a corner", {road({{X - 800, Y - 800}, {X, Y}, {X + 800, Y - 900}}, u"Bent")}, 0},
      {"a few units past a corner", {road({{X - 900, Y + 700}, {X + 900, Y - 696}}, u"Near Corner")}, 1},
      {"ending on the edge of the world", {road({{648000000 - 3000, 1000}, {648000000, 1000}}, u"World's End")}, 0},
      {"a wiggle across a border and back",
       {road({{X - 500, Y - 3000}, {X, Y - 2000}, {X + 1, Y - 2000}, {X, Y - 1999}, {X - 500, Y - 1000}}, u"Wiggle")},
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mapc::MapModel m;
    m.version = "CORNERS";
    m.roads = c.roads;
    const std::string dir = temp_dir("corner");
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    opt.version = m.version;
    opt.road_network = true;
    mapc::CompileStats stats;
    std::string err;
    ASSERT_TRUE(mapc::compile_model(m, dir, opt, stats, err)) << err;
    EXPECT_EQ(stats.network.corner_passes, c.corner_passes);
    EXPECT_EQ(stats.network.dropped_pieces, 0u);
    EXPECT_EQ(stats.network.slivers_merged, c.slivers);
    {
      Engine e(dir);
      const Network net = read_network(m);
      ASSERT_FALSE(HasFatalFailure());
      check_network(net, m);
      // The road is one chain: every link end is a way end, a junction or a
      // border node with a partner, and following the chain from one way
      // end reaches the other.
      size_t dead_ends = 0;
      for (const auto& [id, cell] : net.cells)
        for (size_t n = 1; n < cell.nodes.size(); ++n)
          if (!cell.nodes[n].border() && cell.nodes[n].links() == 1) ++dead_ends;
      size_t way_ends = 0;
      way_ends += 2 * m.roads.size();
      if (m.roads.size() == 2) way_ends -= 1;  // the branch starts on the main road
      EXPECT_EQ(dead_ends, way_ends);
    }
    fs::remove_all(dir);
  }
}

// The default data set the build writes into the device folder carries the
// network (the program writes it by default).
TEST(RoadNetwork, DefaultDataSet) {
  const mapc::MapModel town = mapc::make_synthetic_town(1);
  std::string version;
  {
    std::ifstream in(std::string(NAVI_DEVICE_DATA_DIR) + "/NAVISTS.QVD", std::ios::binary);
    std::vector<char> head(224, 0);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    version.assign(head.data() + 192);
  }
  if (version != town.version) GTEST_SKIP() << "the default data set is the town of another seed: " << version;
  Engine e(NAVI_DEVICE_DATA_DIR);
  ASSERT_NE(e.work, nullptr);
  const Network net = read_network(town);
  ASSERT_FALSE(HasFatalFailure());
  check_network(net, town);
}

// A node takes at most 31 links (five bits of its record): a star of 32 ways
// meeting at one point is refused with a message, not written wrong.
TEST(RoadNetwork, RefusesANodeWithTooManyLinks) {
  mapc::MapModel m;
  m.version = "STAR";
  const mapc::MapPoint hub{407800000, 83000000};
  for (int k = 0; k < 32; ++k) {
    mapc::Road r;
    const double a = k * 2 * M_PI / 32;
    r.points = {hub, {hub.x + static_cast<int32_t>(2000 * std::cos(a)), hub.y + static_cast<int32_t>(2000 * std::sin(a))}};
    r.road_class = 7;
    r.display_class = 20;
    m.roads.push_back(r);
  }
  const std::string dir = temp_dir("star");
  fs::remove_all(dir);
  mapc::WriteOptions opt;
  opt.road_network = true;
  mapc::CompileStats stats;
  std::string err;
  EXPECT_FALSE(mapc::compile_model(m, dir, opt, stats, err));
  EXPECT_NE(err.find("32 links (at most 31)"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(fs::path(dir) / "NAVIMAP.QVD"));
  // One way fewer fits.
  m.roads.pop_back();
  EXPECT_TRUE(mapc::compile_model(m, dir, opt, stats, err)) << err;
  fs::remove_all(dir);
}

TEST(RoadNetwork, SyntheticTown) {
  size_t border = 0;
  compile_and_check(mapc::make_synthetic_town(1), "town", 0, &border);
  EXPECT_GT(border, 0u);
}

// Dense cells beside plain ones: level-1 road cells meet level-2 road cells,
// so a side can face several cells (side flag and border-link table).
TEST(RoadNetwork, DenseTownMixesLevels) {
  size_t border = 0;
  compile_and_check(mapc::make_synthetic_town(1), "town_dense", 6, &border);
  EXPECT_GT(border, 0u);
}

TEST(RoadNetwork, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) << err;
  compile_and_check(model, "monaco");
}

TEST(RoadNetwork, MonacoDense) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) << err;
  compile_and_check(model, "monaco_dense", 300);
}

TEST(RoadNetwork, ShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  // The bus roads around the station (58 service roads tagged vehicle=no,
  // most of them bus=yes, one hgv=yes) and the one pedestrian street are
  // closed to cars; check_network finds their vehicle class on every one of
  // their links.
  const auto count = [&](mapc::VehicleClass v) {
    return std::count_if(model.roads.begin(), model.roads.end(), [v](const mapc::Road& r) { return r.vehicles == v; });
  };
  EXPECT_EQ(count(mapc::kVehiclesNone), 58);
  EXPECT_EQ(count(mapc::kVehiclesTrucksOnly), 1);
  compile_and_check(model, "shatin");
}

// ---- one-way codes and vehicle classes, one road a row ----

// Parallel east-west roads 20 m apart inside one level-2 cell, one road per
// row of the table that follows the picture.
std::string rows_sketch(const std::string& table) {
  return "origin 113.26 23.07\nscale 10 20\nmap:\n"
         "A---B\nC---D\nE---F\nG---H\nI---J\nK---L\nM---N\nO---P\nQ---R\nS---T\n"
         "roads:\n" + table;
}

// The link of the sketch's road from `from` to `to` (along its points).
struct FoundLink {
  int32_t cell = 0;
  int link = 0;
  const Link* rec = nullptr;
};
FoundLink link_between(const Network& net, const mapc::SketchMap& sm, char from, char to) {
  const mapc::MapPoint a = sm.nodes.at(from), b = sm.nodes.at(to);
  auto near = [](const mapc::MapPoint& p, const mapc::MapPoint& q) {
    return std::abs(p.x - q.x) <= 2 && std::abs(p.y - q.y) <= 2;
  };
  for (const auto& [id, c] : net.cells)
    for (size_t l = 1; l < c.links.size(); ++l)
      if (near(c.links[l].pts.front(), a) && near(c.links[l].pts.back(), b)) return {id, static_cast<int>(l), &c.links[l]};
  return {};
}

// Compiles the table's sketch into the test's own folder and checks, with the
// engine open on it, the link of each case's road (from `from` to `to`).
template <class Case, size_t N, class Check>
void check_row_links(const std::string& table, const char* folder, const Case (&cases)[N], Check check) {
  const std::string dir = temp_dir(folder);
  fs::remove_all(dir);
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(rows_sketch(table), dir, sm, err)) << err;
  {
    Engine e(dir);
    const Network net = read_network(sm.model);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    check_network(net, sm.model);
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(1, k.from) + k.to);
      const FoundLink f = link_between(net, sm, k.from, k.to);
      ASSERT_NE(f.rec, nullptr);
      check(sm, net, f, k);
    }
  }
  fs::remove_all(dir);
}

// Bits 4-5 of a link's road record, where the drawing draws one-way arrows
// from and the map matcher reads the direction of travel, hold the one-way
// code of the OSM oneway tag, as the network entry and the link reader do.
TEST(RoadNetwork, OneWayBitsFollowTheOnewayTag) {
  const std::string table =
      "| nodes | oneway  | class    |\n"
      "| AB    | yes     |          |\n"
      "| CD    | 1       |          |\n"
      "| EF    | true    |          |\n"
      "| GH    | -1      |          |\n"
      "| IJ    | reverse |          |\n"
      "| KL    | no      |          |\n"
      "| MN    |         |          |\n"
      "| OP    |         | motorway |\n"
      "| QR    | no      | motorway |\n"
      "| ST    | false   | primary  |\n";
  const struct {
    char from, to;
    uint32_t code;
  } cases[] = {{'A', 'B', 1}, {'C', 'D', 1}, {'E', 'F', 1}, {'G', 'H', 2}, {'I', 'J', 2},
               {'K', 'L', 0}, {'M', 'N', 0}, {'O', 'P', 1}, {'Q', 'R', 0}, {'S', 'T', 0}};
  check_row_links(
      table, "oneway_rows", cases, [](const mapc::SketchMap&, const Network&, const FoundLink& f, const auto& k) {
        EXPECT_EQ((f.rec->flags >> 4) & 3, k.code) << "road record";
        EXPECT_EQ(f.rec->net[2] & 3, k.code) << "network entry";
        TmqLinkInfo info{};
        ASSERT_EQ(tmq_dal_read_link(f.link, f.cell, &info, 0, nullptr, nullptr), 0);
        EXPECT_EQ((info.attr_a >> 4) & 3, k.code) << "link reader";
        EXPECT_EQ((info.attr_a >> 12) & 0xF, (f.rec->flags >> 12) & 0xF) << "road class through the topology flags";
      });
}

// Ways closed to cars carry vehicle class 2 (4 when lorries may use them) in
// network word 2 bits 4-7, which route planning refuses and the nearest-link
// search leaves out; destination-only ways carry access class 3 in word 0
// bits 6-9.
TEST(RoadNetwork, WaysClosedToCarsAreNotDrivable) {
  const std::string table =
      "| nodes | access      | vehicle | motor_vehicle | motorcar | hgv | class       |\n"
      "| AB    |             | no      |               |          |     | service     |\n"
      "| CD    |             |         | no            |          |     |             |\n"
      "| EF    |             |         |               | no       |     |             |\n"
      "| GH    | no          |         |               |          |     |             |\n"
      "| IJ    | private     |         |               |          |     |             |\n"
      "| KL    | no          |         |               | yes      |     |             |\n"
      "| MN    |             | no      |               |          | yes |             |\n"
      "| OP    | destination |         |               |          |     |             |\n"
      "| QR    |             |         |               |          |     | service     |\n"
      "| ST    |             | no      | designated    |          |     | primary     |\n";
  const struct {
    char from, to;
    uint32_t vehicles, access;
  } cases[] = {{'A', 'B', 2, 0}, {'C', 'D', 2, 0}, {'E', 'F', 2, 0}, {'G', 'H', 2, 0}, {'I', 'J', 2, 0},
               {'K', 'L', 0, 0}, {'M', 'N', 4, 0}, {'O', 'P', 0, 3}, {'Q', 'R', 0, 0}, {'S', 'T', 0, 0}};
  check_row_links(table, "access_rows", cases,
                  [](const mapc::SketchMap& sm, const Network& net, const FoundLink& f, const auto& k) {
                    EXPECT_EQ((f.rec->net[2] >> 4) & 0xF, k.vehicles);
                    EXPECT_EQ((f.rec->net[0] >> 6) & 0xF, k.access);
                    // Searching at the road's middle within 5 m finds it only when cars may use it.
                    const mapc::MapPoint a = sm.nodes.at(k.from), b = sm.nodes.at(k.to);
                    int16_t link = -1;
                    int32_t cell = -1;
                    const int rc =
                        tmq_dal_find_link_near(net.cells.at(f.cell).level, (a.x + b.x) / 2, a.y, 160, &link, &cell);
                    const bool found = rc == 0 && link == f.link && cell == f.cell;
                    EXPECT_EQ(found, k.vehicles != 2 && k.vehicles != 4) << "status " << rc << " link " << link;
                  });
}

// ---- turn restrictions, tunnels and tolls ----

// Heading of the direction from a to b in degrees, anticlockwise from east.
double heading_deg(const mapc::MapPoint& a, const mapc::MapPoint& b) {
  const double lat = (a.y + b.y) / 2.0 / 3600000.0 * M_PI / 180.0;
  return std::atan2(static_cast<double>(b.y) - a.y, (static_cast<double>(b.x) - a.x) * std::cos(lat)) * 180 / M_PI;
}
double angle_gap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// Every restriction of the model, read back through the engine's turn-pair
// reader at its via node: a no_* turn is forbidden, an only_* turn is the one
// way out of its approach that is not. The approach and exit links are found
// on the stored shapes (the link at the via node heading closest to the
// restriction's near point). Returns the number of restrictions checked.
size_t check_restrictions(const Network& net, const mapc::MapModel& model) {
  size_t checked = 0;
  for (const mapc::TurnRestriction& r : model.restrictions) {
    SCOPED_TRACE("restriction " + std::to_string(r.source_id));
    int32_t cell = 0;
    int via = 0;
    for (const auto& [id, c] : net.cells)
      for (size_t n = 1; n < c.nodes.size() && via == 0; ++n)
        if (!c.nodes[n].border() && std::abs(c.nodes[n].x - r.via.x) <= 3 && std::abs(c.nodes[n].y - r.via.y) <= 3)
          cell = id, via = static_cast<int>(n);
    if (via == 0) {
      ADD_FAILURE() << "no node at the via point";
      continue;
    }
    const NetCell& c = net.cells.at(cell);
    const Node& v = c.nodes[via];
    // The far node of the link at the via node heading closest to `near`.
    auto far_node = [&](const mapc::MapPoint& near) {
      int best = 0;
      double gap = 1e9;
      for (int e = v.first(); e < v.first() + v.links(); ++e) {
        const NodeLink& nl = c.node_links[e];
        const Link& k = c.links[nl.link];
        const mapc::MapPoint& next = nl.orientation == 0 ? k.pts[1] : k.pts[k.pts.size() - 2];
        const double g = angle_gap(heading_deg(r.via, next), heading_deg(r.via, near));
        if (g < gap) gap = g, best = nl.other;
      }
      return best;
    };
    const int before = far_node(r.from_near), after = far_node(r.to_near);
    TmqDalCell d;
    TmqRoadCell rc;
    TmqNodeRec rec;
    if (tmq_dal_get_cell(cell, 4, &d) != 0 || !tmq_dal_road_cell(&d, &rc) || !tmq_dal_node_rec(&rc, via, &rec)) {
      ADD_FAILURE() << "cell " << cell << " node " << via << " cannot be read";
      continue;
    }
    if (!r.only) {
      EXPECT_TRUE(tmq_dal_turn_forbidden(&rc, rec, before, after)) << before << " over " << via << " to " << after;
    } else {
      EXPECT_FALSE(tmq_dal_turn_forbidden(&rc, rec, before, after));
      for (int e = v.first(); e < v.first() + v.links(); ++e) {
        const int x = c.node_links[e].other;
        if (x != after) { EXPECT_TRUE(tmq_dal_turn_forbidden(&rc, rec, before, x)) << "only: " << x; }
      }
    }
    EXPECT_EQ(tmq_dal_release_cell(&d), 0);
    ++checked;
  }
  return checked;
}

// The turn restrictions of the real extracts: every one the reader keeps is
// written (none of their via nodes lies on a cell border) and reads back as
// its relation says.
TEST(RoadNetwork, TurnRestrictionsOfRealExtracts) {
  const struct {
    const char* file;
    size_t kept;  // restrictions with a via node whose ways end there
  } cases[] = {{"osm/monaco.osm.pbf", 27}, {"osm/shatin.osm.bz2", 57}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    if (!navi_test::shared_data_present(k.file)) GTEST_SKIP() << k.file << " is absent";
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(k.file), model, st, err)) << err;
    EXPECT_EQ(st.restrictions_kept, k.kept);
    EXPECT_EQ(model.restrictions.size(), k.kept);
    const std::string dir = temp_dir("restrictions");
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.road_network = true;
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
    EXPECT_EQ(stats.network.restrictions_written, k.kept);
    {
      Engine e(dir);
      const Network net = read_network(model);
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_EQ(check_restrictions(net, model), k.kept);
    }
    fs::remove_all(dir);
  }
}

// Tunnels carry attribute code 1 in bits 8-11 of their road record (where
// positioning finds them), tolled roads class-word bit 14 of their network
// entry (what the planner's toll options read); other roads neither.
TEST(RoadNetwork, TunnelAndTollAttributes) {
  const std::string table =
      "| nodes | tunnel | toll | class   |\n"
      "| AB    | yes    |      | primary |\n"
      "| CD    |        | yes  | primary |\n"
      "| EF    | yes    | yes  |         |\n"
      "| GH    | no     | no   |         |\n";
  const struct {
    char from, to;
    bool tunnel, toll;
  } cases[] = {{'A', 'B', true, false}, {'C', 'D', false, true}, {'E', 'F', true, true}, {'G', 'H', false, false}};
  check_row_links(table, "tunnel_rows", cases,
                  [](const mapc::SketchMap&, const Network&, const FoundLink& f, const auto& k) {
                    EXPECT_EQ((f.rec->flags >> 8) & 0xF, k.tunnel ? 1u : 0u);
                    EXPECT_EQ((f.rec->net[0] >> 14) & 1, k.toll ? 1u : 0u);
                    TmqLinkInfo info;
                    ASSERT_EQ(tmq_dal_read_link(f.link, f.cell, &info, 0, nullptr, nullptr), 0);
                    EXPECT_EQ((info.attr_a >> 8) & 0xF, k.tunnel ? 1u : 0u);
                  });
}

// ---- barriers ----

// The nodes of the network within `reach` map units of a point.
std::vector<std::pair<int32_t, int>> nodes_near(const Network& net, const mapc::MapPoint& p, int reach = 3) {
  std::vector<std::pair<int32_t, int>> out;
  for (const auto& [id, c] : net.cells)
    for (size_t n = 1; n < c.nodes.size(); ++n)
      if (std::abs(c.nodes[n].x - p.x) <= reach && std::abs(c.nodes[n].y - p.y) <= reach)
        out.push_back({id, static_cast<int>(n)});
  return out;
}

// Whether the engine's turn-pair reader forbids every way through a node
// (from one neighbour to another), and how many ways there are.
bool all_through_forbidden(const Network& net, int32_t cell, int via, size_t& ways) {
  const NetCell& c = net.cells.at(cell);
  const Node& v = c.nodes[static_cast<size_t>(via)];
  TmqDalCell d;
  TmqRoadCell rc;
  TmqNodeRec rec;
  if (tmq_dal_get_cell(cell, 4, &d) != 0) return false;
  bool all = tmq_dal_road_cell(&d, &rc) && tmq_dal_node_rec(&rc, via, &rec);
  ways = 0;
  for (int a = v.first(); all && a < v.first() + v.links(); ++a)
    for (int b = v.first(); b < v.first() + v.links(); ++b) {
      const int before = c.node_links[static_cast<size_t>(a)].other, after = c.node_links[static_cast<size_t>(b)].other;
      if (a == b || before == after) continue;
      ++ways;
      all = all && tmq_dal_turn_forbidden(&rc, rec, before, after);
    }
  EXPECT_EQ(tmq_dal_release_cell(&d), 0);
  return all;
}

// A barrier closed to cars cuts its roads into links at its node and forbids
// every way through that node to the route search (turning back stays
// allowed); a gate without an access restriction, or a bollard open to motor
// vehicles, is no node at all.
TEST(RoadNetwork, BarriersClosedToCarsForbidPassage) {
  const std::string sketch =
      "origin 113.26 23.07\nscale 10 20\nmap:\n"
      "A---B---C\nD---E---F\nG---H---I\nJ---K---L\nM---N---O\nP---Q---R\n"
      "roads:\nA-B-C\nD-E-F\nG-H-I\nJ-K-L\nM-N-O\nP-Q-R\n"
      "node B barrier=bollard\n"
      "node E barrier=gate\n"
      "node H barrier=gate access=private\n"
      "node K barrier=bollard motor_vehicle=yes\n"
      "node N barrier=lift_gate\n"
      "node Q barrier=block\n";
  const struct {
    char at;
    bool closed;
  } cases[] = {{'B', true}, {'E', false}, {'H', true}, {'K', false}, {'N', false}, {'Q', true}};
  const std::string dir = temp_dir("barriers");
  fs::remove_all(dir);
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(sketch, sm, err)) << err;
  EXPECT_EQ(sm.model.barriers.size(), 3u);
  mapc::WriteOptions opt;
  opt.version = sm.model.version;
  opt.road_network = true;
  mapc::CompileStats stats;
  ASSERT_TRUE(mapc::compile_model(sm.model, dir, opt, stats, err)) << err;
  EXPECT_EQ(stats.network.barriers_closed, 3u);
  EXPECT_EQ(stats.network.barriers_off_road + stats.network.barriers_on_border, 0u);
  EXPECT_EQ(stats.network.turn_pairs, 6u);
  {
    Engine e(dir);
    const Network net = read_network(sm.model);
    ASSERT_FALSE(HasFatalFailure());
    check_network(net, sm.model);
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(1, k.at));
      const auto at = nodes_near(net, sm.nodes.at(k.at));
      ASSERT_EQ(at.size(), k.closed ? 1u : 0u);
      if (!k.closed) continue;
      EXPECT_EQ(net.cells.at(at[0].first).nodes[static_cast<size_t>(at[0].second)].links(), 2);
      size_t ways = 0;
      EXPECT_TRUE(all_through_forbidden(net, at[0].first, at[0].second, ways));
      EXPECT_EQ(ways, 2u);
    }
  }
  fs::remove_all(dir);
}

// The barriers of the real extracts: every barrier closed to cars on a road
// node forbids every way through it, and the compile statistics account for
// every one of them.
TEST(RoadNetwork, BarriersOfRealExtracts) {
  for (const char* file : {"osm/monaco.osm.pbf", "osm/shatin.osm.bz2"}) {
    SCOPED_TRACE(file);
    if (!navi_test::shared_data_present(file)) GTEST_SKIP() << file << " is absent";
    mapc::MapModel model;
    mapc::OsmReadStats st;
    std::string err;
    ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path(file), model, st, err)) << err;
    ASSERT_FALSE(model.barriers.empty());
    const std::string dir = temp_dir("real_barriers");
    fs::remove_all(dir);
    mapc::WriteOptions opt;
    opt.version = model.version;
    opt.road_network = true;
    mapc::CompileStats stats;
    ASSERT_TRUE(mapc::compile_model(model, dir, opt, stats, err)) << err;
    const mapc::NetworkStats& ns = stats.network;
    EXPECT_GT(ns.barriers_closed, 0u);
    std::set<std::pair<int32_t, int32_t>> places;
    for (const auto& b : model.barriers) places.insert({b.pos.x, b.pos.y});
    EXPECT_EQ(ns.barriers_closed + ns.barriers_off_road + ns.barriers_on_border, places.size());
    std::printf("%s: %zu barriers closed to cars: %zu close a road, %zu on no road or at an end, %zu on a border\n",
                file, places.size(), ns.barriers_closed, ns.barriers_off_road, ns.barriers_on_border);
    {
      Engine e(dir);
      const Network net = read_network(model);
      ASSERT_FALSE(HasFatalFailure());
      size_t closed = 0;
      for (const auto& b : model.barriers) {
        for (const auto& [id, n] : nodes_near(net, b.pos)) {
          const Node& node = net.cells.at(id).nodes[static_cast<size_t>(n)];
          if (node.border() || node.links() < 2) continue;
          size_t ways = 0;
          EXPECT_TRUE(all_through_forbidden(net, id, n, ways)) << "barrier " << b.source_id;
          closed += ways > 0;
        }
      }
      EXPECT_EQ(closed, ns.barriers_closed);
    }
    fs::remove_all(dir);
  }
}

}  // namespace
