#include "mapc/road_network.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "formats/car_reach_marks.h"
#include "mapc/byte_buf.h"
#include "mapc/car_reach.h"
#include "mapc/map_grid.h"
#include "mapc/osm_tags.h"
#include "mapc/road_graph.h"

namespace mapc {

namespace {

constexpr std::size_t kNetEntrySize = 12;
constexpr std::size_t kNodeSize = 16;
constexpr std::size_t kNodeLinkSize = 8;
constexpr std::size_t kBorderLinkSize = 8;
constexpr std::size_t kTurnPairSize = 4;
constexpr std::size_t kMaxNodePairs = 31;       // node word bits 11-15
constexpr std::size_t kMaxPairIndex = 0xFFF;    // link word bits 16-27
constexpr uint32_t kClassTollBit = 1u << 14;    // network word 0: a tolled link
constexpr std::size_t kExtAt = kBlockHeaderSize;  // extended header at +52
constexpr int kMaxNodeLinks = 31;                  // node word 2 bits 6-10
constexpr std::size_t kMaxNodeLinkIndex = 0x3FFF;  // node word 3 bits 0-13
constexpr std::size_t kMaxCount = 32767;
constexpr uint32_t kMaxLength = (1u << 19) - 1;    // network word 1 bits 5-23
constexpr double kEarthRadius = 6371008.8;


double to_rad(int32_t units) { return units / kUnitsPerDegree * M_PI / 180.0; }

int32_t cell_id32(const CellKey& k) { return static_cast<int32_t>(cell_id(k.level, k.col, k.row)); }

struct NodeLinkEntry {
  int link;
  int other;  // node index in the cell
  int orientation;
};

struct Node {
  MapPoint at;
  int number = 0;
  int side = -1;  // border side, -1 = not a border node
  CellKey partner{};
  int partner_node = -1;  // node index in the partner cell
  std::vector<NodeLinkEntry> links;
};

// A turn pair: node numbers before and after the via node.
using TurnPair = std::pair<int16_t, int16_t>;

struct CellNet {
  std::vector<uint32_t> pieces;  // link i + 1 is pieces[i]
  std::map<int, std::set<TurnPair>> pairs;  // via node index -> its turn pairs
  std::vector<Node> nodes;
  std::map<uint64_t, int> by_pos;  // position -> node index
  std::set<uint64_t> barriers;     // positions of barriers closed to cars
  std::vector<int> link_start, link_end;  // node index of each link's ends
  std::vector<int> order;          // node indexes by node number - 1
  std::vector<uint8_t> reach;      // car-reach marks of each link (road cells only)
};

int node_at(CellNet& c, const MapPoint& p) {
  auto [it, fresh] = c.by_pos.emplace(point_key(p), static_cast<int>(c.nodes.size()));
  if (fresh) {
    Node n;
    n.at = p;
    c.nodes.push_back(n);
  }
  return it->second;
}

// Links of a cell, in the order of its pieces, join the nodes at their ends:
// link l + 1 leaves its start node (direction 0) and reaches its end node (1).
void join_link_ends(CellNet& net, const std::vector<LinkPiece>& pieces) {
  for (std::size_t l = 0; l < net.pieces.size(); ++l) {
    const LinkPiece& p = pieces[net.pieces[l]];
    const int s = node_at(net, p.pts.front());
    const int e = node_at(net, p.pts.back());
    net.link_start.push_back(s);
    net.link_end.push_back(e);
    net.nodes[s].links.push_back({static_cast<int>(l + 1), e, 0});
    net.nodes[e].links.push_back({static_cast<int>(l + 1), s, 1});
  }
}

// The 3-bit rank of the network entry: 0 for motorways up to 7 for the least
// important roads. The route planner weighs a link by its rank's cost per
// metre, so a road open to cars takes the rank of the roads driven at its own
// speed (100 km/h motorways, 80 trunk roads, 60 primary, 50 secondary, 40
// tertiary, 30 minor streets, 20 service roads): slip roads, living streets and
// roads with a limit of their own then weigh what they take to drive. Tracks
// and pedestrian streets (rank 7), and roads without a speed, keep their class.
uint32_t rank_of(const Road& r) {
  const int by_class = std::clamp(r.road_class - 2, 0, 7);
  if (by_class >= 7 || r.speed_kmh <= 0) return static_cast<uint32_t>(by_class);
  constexpr int kRankFloorKmh[6] = {90, 70, 55, 45, 35, 25};  // slowest speed of ranks 0..5
  int rank = 0;
  while (rank < 6 && r.speed_kmh < kRankFloorKmh[rank]) ++rank;
  return static_cast<uint32_t>(rank);
}

// Link kind (network word 1 bits 0-3). Guidance reads kinds 1, 2 and 15 as
// named roads and 3, 5 and 13 as ramps; the planner takes kinds 4 and 10 as
// special links, the cross-road search reports kinds 1 and 2, and guidance
// takes a run of kind-10 links as the inside of one junction and kind 6 as
// the side road of the named road of its name. So: 1 main roads (motorway to
// primary), 2 secondary and tertiary roads, 3 slip roads, 6 side roads (set
// by the tags, `link_kind`), 10 roundabouts, 15 minor streets, service
// roads, tracks and pedestrian streets.
uint32_t class_value_of(const Road& r) {
  constexpr uint32_t kMainRoad = 1, kSecondaryRoad = 2, kSlipRoad = 3, kRoundabout = 10, kMinorRoad = 15;
  if (r.link_kind > 0) return static_cast<uint32_t>(r.link_kind & 0xF);
  if (r.form == kFormRoundabout) return kRoundabout;
  if (r.form == kFormSlip) return kSlipRoad;
  if (r.road_class <= 4) return kMainRoad;
  if (r.road_class <= 6) return kSecondaryRoad;
  return kMinorRoad;
}

// Compass bearing (clockwise from north) in 2-degree units, 0..179, of a
// heading in 1/64 degree anticlockwise from east.
uint32_t bearing2_of(int32_t heading64) {
  const int32_t deg = ((90 - heading64 / 64) % 360 + 360) % 360;
  return static_cast<uint32_t>(deg / 2);
}

// Road ids: one per named road, one per unnamed way, from 1 in model order.
std::vector<int32_t> road_ids(const MapModel& model) {
  std::vector<int32_t> ids(model.roads.size(), 0);
  std::unordered_map<std::u16string, int32_t> named;
  int32_t next = 1;
  for (std::size_t i = 0; i < model.roads.size(); ++i) {
    const Road& r = model.roads[i];
    if (r.name.empty()) {
      ids[i] = next++;
      continue;
    }
    auto [it, fresh] = named.emplace(r.name, next);
    if (fresh) ++next;
    ids[i] = it->second;
  }
  return ids;
}

// Block header of a network-level block with an empty extended header.
void network_header(ByteBuf& b, const CellKey& key, int layer) {
  const CellRect r = cell_rect(key.level, key.col, key.row);
  b.u32(static_cast<uint32_t>(cell_id32(key)));
  b.i32(r.x0);
  b.i32(r.y0);
  b.i32(r.x1);
  b.i32(r.y1);
  b.zeros(8);
  b.u32(0);
  b.u32(0);
  b.u32(0);
  b.i16(0);
  b.i16(0);
  b.u8(static_cast<uint8_t>(layer));
  b.u8(1);
  b.i16(static_cast<int16_t>(kBlockHeaderSize + kExtendedHeaderSize));
  b.zeros(4);
  b.zeros(kExtendedHeaderSize);
}

// Heading at one end of a link: towards the first shape point at least
// kHeadingReach metres from the end node (the far end when none is), so that
// a shape point a metre from a junction does not decide the direction.
constexpr double kHeadingReach = 10.0;
int32_t end_heading(const std::vector<MapPoint>& pts, bool at_end);

}  // namespace

int32_t heading64(const MapPoint& a, const MapPoint& b) {
  const double lat = to_rad(static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2));
  const double dx = (static_cast<double>(b.x) - a.x) * std::cos(lat);
  const double dy = static_cast<double>(b.y) - a.y;
  if (dx == 0 && dy == 0) return 0;
  double deg = std::atan2(dy, dx) * 180.0 / M_PI;
  if (deg < 0) deg += 360.0;
  int32_t h = static_cast<int32_t>(std::lround(deg * 64.0));
  return h >= 360 * 64 ? h - 360 * 64 : h;
}

double geodesic_length(const std::vector<MapPoint>& pts) {
  double sum = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double la1 = to_rad(pts[i - 1].y), la2 = to_rad(pts[i].y);
    const double dla = la2 - la1, dlo = to_rad(pts[i].x) - to_rad(pts[i - 1].x);
    const double h = std::sin(dla / 2) * std::sin(dla / 2) + std::cos(la1) * std::cos(la2) * std::sin(dlo / 2) * std::sin(dlo / 2);
    sum += 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
  }
  return sum;
}

namespace {
int32_t end_heading(const std::vector<MapPoint>& pts, bool at_end) {
  const std::size_t n = pts.size();
  const MapPoint& from = at_end ? pts[n - 1] : pts[0];
  for (std::size_t k = 1; k < n; ++k) {
    const MapPoint& to = at_end ? pts[n - 1 - k] : pts[k];
    if (k + 1 == n || geodesic_length({from, to}) >= kHeadingReach) return heading64(from, to);
  }
  return 0;
}
}  // namespace

std::set<std::pair<int64_t, int64_t>> network_dense_cells(const MapModel& model, const NetworkLimits& limits,
                                                          PlainRoadCut* cut) {
  PlainRoadCut own;
  PlainRoadCut& c = cut != nullptr ? *cut : own;
  c.stats = RoadGraphStats{};
  c.pieces = cut_road_graph(model, RoadCells({}), c.stats);
  std::map<std::pair<int64_t, int64_t>, std::size_t> links;
  for (const LinkPiece& p : c.pieces) ++links[{p.cell.col, p.cell.row}];
  std::set<std::pair<int64_t, int64_t>> dense;
  for (const auto& [cr, n] : links)
    if (n > limits.max_links) dense.insert(cr);
  return dense;
}

namespace {

// Records of the road block (layer 2) of a cell, 0 when it has none.
std::size_t road_records_of(const CellBlocks& b) {
  auto it = b.layers.find(kLayerRoads);
  if (it == b.layers.end() || it->second.size() < kBlockHeaderSize) return 0;
  return static_cast<uint16_t>(it->second[42] | (it->second[43] << 8));
}

// The cells whose network is kept in their level-1 cells: the level-2 cells
// that have level-1 cells in `cells`.
RoadCells road_cells_of(const std::map<CellKey, CellBlocks>& cells) {
  std::set<std::pair<int64_t, int64_t>> dense;
  for (const auto& kv : cells)
    if (kv.first.level == 1) dense.insert({kv.first.col / 4, kv.first.row / 4});
  return RoadCells(dense);
}

// Links of each cell, in display-class order (the road block's record order),
// with a node at each link end.
std::map<CellKey, CellNet> links_by_cell(const MapModel& model, const std::vector<LinkPiece>& pieces,
                                         const RoadCells& road_cells, NetworkStats& stats) {
  std::map<CellKey, CellNet> nets;
  for (std::size_t i = 0; i < pieces.size(); ++i) nets[pieces[i].cell].pieces.push_back(static_cast<uint32_t>(i));
  // Barriers that are points of roads, at the position their cell stores them
  // at. One on a cell border cannot close the crossing (a border node pairs
  // with one node across).
  std::unordered_set<uint64_t> road_points;
  if (!model.barriers.empty())
    for (const Road& r : model.roads)
      for (const MapPoint& p : r.points) road_points.insert(point_key(p));
  for (const Barrier& b : model.barriers) {
    if (b.pos.x < kWorldMinX || b.pos.x >= kWorldMaxX || b.pos.y < kWorldMinY || b.pos.y >= kWorldMaxY) {
      ++stats.barriers_off_road;
      continue;
    }
    const CellKey k = road_cells.at(static_cast<int64_t>(b.pos.x), static_cast<int64_t>(b.pos.y));
    auto it = nets.find(k);
    if (!road_points.count(point_key(b.pos)) || it == nets.end()) {
      ++stats.barriers_off_road;
      continue;
    }
    if (border_sides(k, b.pos) != 0) {
      ++stats.barriers_on_border;
      continue;
    }
    it->second.barriers.insert(point_key(road_cells.place(b.pos, k)));
  }
  for (auto& kv : nets) {
    CellNet& net = kv.second;
    std::stable_sort(net.pieces.begin(), net.pieces.end(), [&](uint32_t a, uint32_t b) {
      return model.roads[pieces[a].road].display_class < model.roads[pieces[b].road].display_class;
    });
    join_link_ends(net, pieces);
    for (uint64_t key : net.barriers) {
      const auto it = net.by_pos.find(key);
      if (it != net.by_pos.end() && net.nodes[it->second].links.size() >= 2) ++stats.barriers_closed;
      else ++stats.barriers_off_road;
    }
  }
  return nets;
}

// Border nodes: a node on its cell's border pairs with the node at the same
// position in the cell across that side (`across(key, side, point)`), each node
// with one partner.
template <typename Across>
void pair_border_nodes_across(std::map<CellKey, CellNet>& nets, Across across) {
  for (auto& [key, net] : nets) {
    for (const auto& [pos, idx] : net.by_pos) {
      Node& n = net.nodes[idx];
      if (n.side >= 0) continue;
      const int sides = border_sides(key, n.at);
      for (int s = 0; s < 4 && n.side < 0; ++s) {
        if (!(sides & (1 << s))) continue;
        const CellKey other = across(key, s, n.at);
        if (!(other < key) && !(key < other)) continue;  // the edge of the world
        auto it = nets.find(other);
        if (it == nets.end()) continue;
        auto at = it->second.by_pos.find(pos);
        if (at == it->second.by_pos.end()) continue;
        Node& m = it->second.nodes[at->second];
        if (m.side >= 0) continue;
        n.side = s;
        n.partner = other;
        n.partner_node = at->second;
        m.side = (s + 2) % 4;
        m.partner = key;
        m.partner_node = idx;
      }
    }
  }
}

void pair_border_nodes(std::map<CellKey, CellNet>& nets, const RoadCells& road_cells) {
  pair_border_nodes_across(nets, [&](const CellKey& k, int s, const MapPoint& p) { return road_cells.across(k, s, p); });
}

// Node numbers of one cell: border nodes first, by side and position along it.
void number_nodes(const CellKey& key, CellNet& net, NetworkStats& stats) {
  std::vector<int> border, inner;
  for (const auto& [pos, idx] : net.by_pos) (net.nodes[idx].side >= 0 ? border : inner).push_back(idx);
  std::stable_sort(border.begin(), border.end(), [&net](int a, int b) {
    const Node &na = net.nodes[a], &nb = net.nodes[b];
    if (na.side != nb.side) return na.side < nb.side;
    const int32_t ka = (na.side % 2 == 0) ? na.at.y : na.at.x, kb = (nb.side % 2 == 0) ? nb.at.y : nb.at.x;
    return ka < kb;
  });
  net.order = border;
  net.order.insert(net.order.end(), inner.begin(), inner.end());
  for (std::size_t i = 0; i < net.order.size(); ++i) net.nodes[net.order[i]].number = static_cast<int>(i + 1);
  stats.border_nodes += border.size();
  for (int idx : inner)
    if (border_sides(key, net.nodes[idx].at) != 0) ++stats.unpaired_border_nodes;
}

// Heading difference in 1/64 degree (0 .. 11520) between the directions from
// `at` to `a` and from `at` to `b`.
int32_t heading_gap(const MapPoint& at, const MapPoint& a, const MapPoint& b) {
  const int32_t d = std::abs(heading64(at, a) - heading64(at, b));
  return std::min(d, 360 * 64 - d);
}

// One end of a link at a junction.
struct LinkEndAt {
  CellKey cell;
  int link = 0;  // link number (from 1)
  int node = -1;  // node index of the end at the junction
  int other = -1;  // node index of the far end
};

// The end of one of `road`'s links that lies at `via` (within kViaReach map
// units, the nearest such position) and leaves it towards `near`: of the ends
// there, the one whose first shape point away from the junction points
// closest to `near`. False when no link of the road ends there.
constexpr int64_t kViaReach = 100;
bool link_end_towards(const std::vector<LinkPiece>& pieces, const std::vector<std::vector<uint32_t>>& road_pieces,
                      const std::map<CellKey, CellNet>& nets, const std::vector<int>& link_of,
                      std::size_t road, const MapPoint& via, const MapPoint& near, LinkEndAt& out) {
  int64_t best_d = kViaReach * kViaReach + 1;
  int32_t best_gap = 0;
  bool found = false;
  for (uint32_t pi : road_pieces[road]) {
    const LinkPiece& p = pieces[pi];
    if (p.pts.size() < 2) continue;
    for (int at_end = 0; at_end < 2; ++at_end) {
      const MapPoint& end = at_end ? p.pts.back() : p.pts.front();
      const MapPoint& next = at_end ? p.pts[p.pts.size() - 2] : p.pts[1];
      const int64_t dx = static_cast<int64_t>(end.x) - via.x, dy = static_cast<int64_t>(end.y) - via.y;
      const int64_t d = dx * dx + dy * dy;
      const int32_t gap = heading_gap(end, next, near);
      if (d > best_d || (d == best_d && gap >= best_gap)) continue;
      const CellNet& net = nets.at(p.cell);
      const int link = link_of[pi];
      best_d = d, best_gap = gap, found = true;
      out.cell = p.cell;
      out.link = link;
      out.node = at_end ? net.link_end[link - 1] : net.link_start[link - 1];
      out.other = at_end ? net.link_start[link - 1] : net.link_end[link - 1];
    }
  }
  return found;
}

// Turns the model's restrictions into turn pairs at their via nodes.
void place_restrictions(const MapModel& model, const std::vector<LinkPiece>& pieces,
                        std::map<CellKey, CellNet>& nets, NetworkStats& stats) {
  if (model.restrictions.empty() && model.barriers.empty()) return;
  std::vector<std::vector<uint32_t>> road_pieces(model.roads.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) road_pieces[pieces[i].road].push_back(static_cast<uint32_t>(i));
  std::vector<int> link_of(pieces.size(), 0);  // piece -> link number in its cell
  for (const auto& [key, net] : nets)
    for (std::size_t l = 0; l < net.pieces.size(); ++l) link_of[net.pieces[l]] = static_cast<int>(l + 1);
  std::map<CellKey, std::map<int, std::set<TurnPair>>> wanted;
  for (const TurnRestriction& r : model.restrictions) {
    LinkEndAt from, to;
    if (r.from_road >= model.roads.size() || r.to_road >= model.roads.size() ||
        !link_end_towards(pieces, road_pieces, nets, link_of, r.from_road, r.via, r.from_near, from) ||
        !link_end_towards(pieces, road_pieces, nets, link_of, r.to_road, r.via, r.to_near, to) ||
        from.cell < to.cell || to.cell < from.cell || from.node != to.node) {
      ++stats.restrictions_unplaced;
      continue;
    }
    const CellNet& net = nets.at(from.cell);
    const Node& via = net.nodes[from.node];
    if (via.side >= 0) {
      ++stats.restrictions_at_border;
      continue;
    }
    std::set<TurnPair>& pairs = wanted[from.cell][from.node];
    const int16_t before = static_cast<int16_t>(net.nodes[from.other].number);
    const int16_t after = static_cast<int16_t>(net.nodes[to.other].number);
    if (!r.only) {
      pairs.insert({before, after});
    } else {
      for (const NodeLinkEntry& e : via.links) {
        const int16_t x = static_cast<int16_t>(net.nodes[e.other].number);
        if (x != after) pairs.insert({before, x});
      }
    }
    ++stats.restrictions_written;
  }
  // A barrier closed to cars forbids every way through its node (turning
  // back in front of it stays allowed).
  for (auto& [key, net] : nets)
    for (uint64_t pos : net.barriers) {
      const auto at = net.by_pos.find(pos);
      if (at == net.by_pos.end()) continue;
      const Node& n = net.nodes[at->second];
      if (n.links.size() < 2 || n.side >= 0) continue;
      std::set<TurnPair>& pairs = wanted[key][at->second];
      for (std::size_t a = 0; a < n.links.size(); ++a)
        for (std::size_t b = 0; b < n.links.size(); ++b) {
          const int16_t before = static_cast<int16_t>(net.nodes[n.links[a].other].number);
          const int16_t after = static_cast<int16_t>(net.nodes[n.links[b].other].number);
          if (a != b && before != after) pairs.insert({before, after});
        }
    }
  for (auto& [key, by_node] : wanted) {
    CellNet& net = nets.at(key);
    std::size_t total = 0;
    for (int idx : net.order) {
      const auto it = by_node.find(idx);
      if (it == by_node.end()) continue;
      if (it->second.size() > kMaxNodePairs || total + it->second.size() > kMaxPairIndex) {
        ++stats.restrictions_over_limit;
        continue;
      }
      total += it->second.size();
      net.pairs[idx] = it->second;
    }
    stats.turn_pairs += total;
  }
}

// Marks the links off the main car network. Nodes are one across a border
// pair; a barrier closed to cars (as place_restrictions closes it) gives each
// link end at it a node of its own, so nothing passes through. Turn
// restrictions are not followed: they rarely cut a network apart, and the
// marks then err towards leaving a link usable.
void mark_car_reach(const MapModel& model, const std::vector<LinkPiece>& pieces, std::map<CellKey, CellNet>& nets,
                    NetworkStats& stats) {
  std::map<CellKey, uint32_t> base;
  uint32_t count = 0;
  for (const auto& [key, net] : nets) {
    base[key] = count;
    count += static_cast<uint32_t>(net.nodes.size());
  }
  auto node_id = [&](const CellKey& key, const CellNet& net, int idx) {
    const Node& n = net.nodes[idx];
    const uint32_t own = base[key] + static_cast<uint32_t>(idx);
    return n.side >= 0 && n.partner_node >= 0 ? std::min(own, base[n.partner] + static_cast<uint32_t>(n.partner_node))
                                              : own;
  };
  std::vector<CarLink> links;
  for (const auto& [key, net] : nets) {
    std::set<int> closed;
    for (uint64_t pos : net.barriers) {
      const auto at = net.by_pos.find(pos);
      if (at != net.by_pos.end() && net.nodes[at->second].links.size() >= 2 && net.nodes[at->second].side < 0)
        closed.insert(at->second);
    }
    for (std::size_t l = 0; l < net.pieces.size(); ++l) {
      const Road& road = model.roads[pieces[net.pieces[l]].road];
      const bool car = road.vehicles == kVehiclesAll;
      CarLink c{0, 0, car && road.oneway != kOneWayBackward, car && road.oneway != kOneWayForward};
      const int s = net.link_start[l], e = net.link_end[l];
      c.start = closed.count(s) ? count++ : node_id(key, net, s);
      c.end = closed.count(e) ? count++ : node_id(key, net, e);
      links.push_back(c);
    }
  }
  const std::vector<uint8_t> marks = car_reach_marks(count, links);
  for (uint8_t m : marks) {
    if (m & 1) ++stats.car_unreached;
    if (m & 2) ++stats.car_stranded;
  }
  std::size_t i = 0;
  for (auto& [key, net] : nets) {
    net.reach.assign(marks.begin() + static_cast<std::ptrdiff_t>(i),
                     marks.begin() + static_cast<std::ptrdiff_t>(i + net.pieces.size()));
    i += net.pieces.size();
  }
}

// Fails when the cell's links, nodes or node-link entries pass the limits of
// its tables.
bool check_cell_limits(const CellKey& key, const CellNet& net, std::string& error) {
  const std::string where = "road cell " + std::to_string(cell_id32(key));
  const std::size_t link_count = net.pieces.size(), node_count = net.nodes.size();
  std::size_t entries = 0;
  for (const Node& n : net.nodes) {
    if (n.links.size() > static_cast<std::size_t>(kMaxNodeLinks)) {
      error = where + " has a node with " + std::to_string(n.links.size()) + " links (at most 31)";
      return false;
    }
    entries += n.links.size();
  }
  if (link_count > kMaxCount || node_count > kMaxCount || entries > kMaxNodeLinkIndex) {
    error = where + " holds " + std::to_string(link_count) + " links, " + std::to_string(node_count) +
            " nodes and " + std::to_string(entries) + " node-link entries (at most 32767, 32767 and 16383)";
    return false;
  }
  return true;
}

// Layer 2: one road record per link. `stored` receives each link's shape as
// the record stores it (encoded in the cell and decoded again), which the
// lengths and headings of the other tables are measured on.
bool write_link_records(const MapModel& model, const std::vector<LinkPiece>& pieces, const CellKey& key,
                        const CellNet& net, std::vector<uint8_t>& block, std::vector<std::vector<MapPoint>>& stored,
                        BuildStats& bst, std::string& error) {
  const std::size_t link_count = net.pieces.size();
  const CellRect rect = cell_rect(key.level, key.col, key.row);
  const LevelSteps steps = level_steps(key.level);
  auto decode = [&](const EncodedPoint& e) {
    return MapPoint{static_cast<int32_t>(decode_coord(e.u, rect.x0, rect.x1, steps.x_step, steps.shift)),
                    static_cast<int32_t>(decode_coord(e.v, rect.y0, rect.y1, steps.y_step, steps.shift))};
  };
  std::vector<RoadPiece> records;
  stored.assign(link_count, {});
  records.reserve(link_count);
  for (std::size_t l = 0; l < link_count; ++l) {
    const LinkPiece& p = pieces[net.pieces[l]];
    const Road& road = model.roads[p.road];
    RoadPiece rp{&road, {}, road_flags(road)};
    for (const MapPoint& q : p.pts) {
      EncodedPoint e{encode_coord(q.x, rect.x0, rect.x1, steps.x_step, steps.shift),
                     encode_coord(q.y, rect.y0, rect.y1, steps.y_step, steps.shift)};
      if (rp.pts.empty() || !(rp.pts.back() == e)) rp.pts.push_back(e);
    }
    // Pieces keep two stored positions (road_graph.cpp); a record needs two points regardless.
    if (rp.pts.size() < 2) rp.pts.push_back(rp.pts.back());
    for (const EncodedPoint& e : rp.pts) stored[l].push_back(decode(e));
    records.push_back(std::move(rp));
  }
  return layout_roads(key, rect, records, block, bst, error);
}

// The network entries (12 bytes a link, entry 0 empty).
void put_network_entries(ByteBuf& b, const MapModel& model, const std::vector<LinkPiece>& pieces, const CellNet& net,
                         const std::vector<std::vector<MapPoint>>& stored) {
  b.zeros(kNetEntrySize);
  for (std::size_t l = 0; l < net.pieces.size(); ++l) {
    const Road& road = model.roads[pieces[net.pieces[l]].road];
    const uint32_t len = static_cast<uint32_t>(std::min<double>(std::llround(geodesic_length(stored[l])), kMaxLength));
    const uint32_t speed = static_cast<uint32_t>(std::clamp(road.speed_kmh, 0, 255));
    // Bearings (word 2): bits 24-31 for travel along the link, as it arrives
    // at its end node; bits 16-23 for travel against it, as it arrives at its
    // start node. A turn at a node is the change from the bearing arriving
    // there to the bearing of the next link leaving it (the reverse of that
    // link's arrival against its direction), so on a curved link each
    // bearing is taken at the end where the turn is made.
    const uint32_t along = (bearing2_of(end_heading(stored[l], true)) + 90) % 180;
    const uint32_t against = (bearing2_of(end_heading(stored[l], false)) + 90) % 180;
    b.u32(rank_of(road) | ((static_cast<uint32_t>(road.access) & 0xF) << 6) | (road.toll ? kClassTollBit : 0u));
    // Bit 4 marks the fast roads (motorways, not their slip roads), which
    // guidance reads as road level 4.
    const uint32_t fast = road.road_class == 2 && road.form != kFormSlip ? 1u << 4 : 0u;
    b.u32((len << 5) | (speed << 24) | fast | class_value_of(road));
    const uint32_t reach = l < net.reach.size() ? static_cast<uint32_t>(net.reach[l]) << kCarReachShift : 0u;
    b.u32((static_cast<uint32_t>(road.oneway) & 0x3) | ((static_cast<uint32_t>(road.vehicles) & 0xF) << 4) | reach |
          (against << 16) | (along << 24));
  }
}

// The node table (16 bytes a node, entry 0 empty), by node number; returns
// the number of node-link entries.
std::size_t put_node_table(ByteBuf& b, const CellNet& net) {
  b.zeros(kNodeSize);
  std::size_t first = 1, first_pair = 1;
  for (int idx : net.order) {
    const Node& n = net.nodes[idx];
    const auto p = net.pairs.find(idx);
    const std::size_t pairs = p == net.pairs.end() ? 0 : p->second.size();
    uint32_t w2 = (static_cast<uint32_t>(n.links.size()) << 6) | (static_cast<uint32_t>(pairs) << 11) |
                  (static_cast<uint32_t>(n.number) << 17);
    if (n.side >= 0) w2 |= static_cast<uint32_t>(n.side) | (1u << 16);
    b.i32(n.at.x);
    b.i32(n.at.y);
    b.u32(w2);
    b.u32((static_cast<uint32_t>(first) & 0x3FFF) | (pairs ? static_cast<uint32_t>(first_pair) << 16 : 0u));
    first += n.links.size();
    first_pair += pairs;
  }
  return first - 1;
}

// The turn-pair table (4 bytes a pair, from 1), node by node in number order;
// returns the number of pairs.
std::size_t put_turn_pairs(ByteBuf& b, const CellNet& net) {
  b.zeros(kTurnPairSize);
  std::size_t n = 0;
  for (int idx : net.order) {
    const auto p = net.pairs.find(idx);
    if (p == net.pairs.end()) continue;
    for (const TurnPair& tp : p->second) {
      b.i16(tp.first);
      b.i16(tp.second);
      ++n;
    }
  }
  return n;
}

// The node-link table (8 bytes an entry, from 1): every node's links in turn.
void put_node_links(ByteBuf& b, const CellNet& net) {
  b.zeros(kNodeLinkSize);
  for (int idx : net.order) {
    const Node& n = net.nodes[idx];
    for (const NodeLinkEntry& e : n.links) {
      b.u16(0);
      b.u16(static_cast<uint16_t>(net.nodes[e.other].number));
      b.u16(static_cast<uint16_t>(e.orientation | (n.number << 1)));
      b.u16(static_cast<uint16_t>(e.link));
    }
  }
}

// Node number of a border node's partner across its side.
int partner_number(const std::map<CellKey, CellNet>& nets, const Node& n) {
  return nets.at(n.partner).nodes[n.partner_node].number;
}

// Layer 3: the network tables behind the cell's place points (or in a block
// of their own), with the counts, neighbours and side flags in the extended
// header.
// The cell across side `side` of `k` at point `p`: a road cell, or for the
// coarse levels the cell of the same level.
using AcrossFn = std::function<CellKey(const CellKey&, int, const MapPoint&)>;

void write_network_block(const MapModel& model, const std::vector<LinkPiece>& pieces, const CellKey& key,
                         const std::map<CellKey, CellNet>& nets, const AcrossFn& across,
                         const std::vector<std::vector<MapPoint>>& stored, std::vector<uint8_t>& l3) {
  const CellNet& net = nets.at(key);
  ByteBuf b;
  if (l3.size() >= kBlockHeaderSize + kExtendedHeaderSize &&
      static_cast<int16_t>(l3[46] | (l3[47] << 8)) == static_cast<int16_t>(kBlockHeaderSize + kExtendedHeaderSize)) {
    b.raw(l3);
  } else {
    network_header(b, key, kLayerPlaces);
  }
  b.put_u8(45, 1);
  b.align(4);
  const std::size_t net_at = b.size();
  put_network_entries(b, model, pieces, net, stored);
  const std::size_t node_at_off = b.size();
  const std::size_t entries = put_node_table(b, net);
  const std::size_t node_links_at = b.size();
  put_node_links(b, net);
  b.align(4);

  // Border tables and the sides.
  std::size_t border_count = 0;
  std::set<int32_t> side_cells[4];
  for (const Node& n : net.nodes)
    if (n.side >= 0) {
      ++border_count;
      side_cells[n.side].insert(cell_id32(n.partner));
    }
  const std::size_t border_nodes_at = b.size();
  b.u16(0);
  for (int idx : net.order) {
    const Node& n = net.nodes[idx];
    b.u16(n.side >= 0 ? static_cast<uint16_t>(partner_number(nets, n)) : 0);
  }
  b.align(4);
  const std::size_t border_links_at = b.size();
  b.zeros(kBorderLinkSize);
  for (std::size_t i = 0; i < border_count; ++i) {
    const Node& n = net.nodes[net.order[i]];
    b.i16(static_cast<int16_t>(partner_number(nets, n)));
    b.u16(0);
    b.i32(cell_id32(n.partner));
  }
  b.align(4);
  const std::size_t turn_pairs_at = b.size();
  const std::size_t pair_count = put_turn_pairs(b, net);

  const std::size_t e = kExtAt;
  b.put_u32(e + 12, static_cast<uint32_t>(turn_pairs_at));
  b.put_i16(e + 34, static_cast<int16_t>(pair_count));
  b.put_u32(e + 0, static_cast<uint32_t>(net_at));
  b.put_u32(e + 4, static_cast<uint32_t>(node_at_off));
  b.put_u32(e + 8, static_cast<uint32_t>(node_links_at));
  b.put_u32(e + 20, static_cast<uint32_t>(border_nodes_at));
  b.put_u32(e + 24, static_cast<uint32_t>(border_links_at));
  b.put_i16(e + 28, static_cast<int16_t>(net.pieces.size()));
  b.put_i16(e + 30, static_cast<int16_t>(net.nodes.size()));
  b.put_i16(e + 32, static_cast<int16_t>(entries));
  const CellRect rect = cell_rect(key.level, key.col, key.row);
  const MapPoint mid{static_cast<int32_t>((static_cast<int64_t>(rect.x0) + rect.x1) / 2),
                     static_cast<int32_t>((static_cast<int64_t>(rect.y0) + rect.y1) / 2)};
  for (int s = 0; s < 4; ++s) {
    const bool split = side_cells[s].size() > 1;
    const int32_t neighbour =
        side_cells[s].size() == 1 ? *side_cells[s].begin() : cell_id32(across(key, s, mid));
    b.put_i32(e + 48 + 4 * s, neighbour);
    b.put_u8(e + 64 + s, split ? 1 : 0);
    b.put_i16(e + 68 + 2 * s, 0);
  }
  l3 = std::move(b.bytes());
}

// Layer 5: the topology table (24 bytes a link): end nodes, end headings, the
// road class (flags bits 0-3, the class the link readers report) and the road
// id of every link.
std::vector<uint8_t> topology_block(const MapModel& model, const std::vector<LinkPiece>& pieces,
                                    const std::vector<int32_t>& ids,
                                    const CellKey& key, const CellNet& net,
                                    const std::vector<std::vector<MapPoint>>& stored) {
  ByteBuf t;
  network_header(t, key, kLayerTopology);
  const std::size_t topo_at = t.size();
  t.zeros(kTopologyRecordSize);
  const std::size_t link_count = net.pieces.size();
  for (std::size_t l = 0; l < link_count; ++l) {
    const std::vector<MapPoint>& pts = stored[l];
    t.i16(static_cast<int16_t>(net.nodes[net.link_start[l]].number));
    t.i16(static_cast<int16_t>(net.nodes[net.link_end[l]].number));
    t.i16(static_cast<int16_t>(end_heading(pts, false)));
    t.i16(static_cast<int16_t>(end_heading(pts, true)));
    t.i16(static_cast<int16_t>(key.level == 2 ? l + 1 : 0));  // containing level-2 link
    t.i16(0);                                                  // extra entry
    t.i16(0);                                                  // level-4 link
    t.i16(0);                                                  // level-5 link
    t.u16(static_cast<uint16_t>(model.roads[pieces[net.pieces[l]].road].road_class & 0xF));  // flags: road class
    t.u8(0);                                                   // start value
    t.u8(0);                                                   // end value
    t.i32(ids[pieces[net.pieces[l]].road]);
  }
  t.put_u32(kExtAt + 0, static_cast<uint32_t>(topo_at));
  t.put_i16(kExtAt + 28, static_cast<int16_t>(link_count));
  return std::move(t.bytes());
}

}  // namespace

bool build_road_network(const MapModel& model, std::map<CellKey, CellBlocks>& cells, NetworkStats& stats,
                        std::string& error, BuildStats* build, std::vector<NetworkLink>* links, NetworkLinks* compiled,
                        const PlainRoadCut* plain) {
  const RoadCells road_cells = road_cells_of(cells);
  // The cut depends on the model and the dense cells alone.
  const bool take_plain = plain != nullptr && !road_cells.any_dense();
  RoadGraphStats own_stats;
  std::vector<LinkPiece> own_pieces;
  if (!take_plain) own_pieces = cut_road_graph(model, road_cells, own_stats);
  const RoadGraphStats& gs = take_plain ? plain->stats : own_stats;
  const std::vector<LinkPiece>& pieces = take_plain ? plain->pieces : own_pieces;
  stats.corner_passes += gs.corner_passes;
  stats.dropped_pieces += gs.dropped_pieces;
  stats.slivers_merged += gs.slivers_merged;
  const std::vector<int32_t> ids = road_ids(model);

  std::map<CellKey, CellNet> nets = links_by_cell(model, pieces, road_cells, stats);
  pair_border_nodes(nets, road_cells);
  for (auto& [key, net] : nets) number_nodes(key, net, stats);
  place_restrictions(model, pieces, nets, stats);
  mark_car_reach(model, pieces, nets, stats);

  // Records of the road blocks this replaces or drops.
  std::size_t records_before = 0;
  BuildStats bst;
  for (const auto& [key, net] : nets) {
    if (!check_cell_limits(key, net, error)) return false;
    CellBlocks& blocks = cells[key];
    records_before += road_records_of(blocks);
    std::vector<std::vector<MapPoint>> stored;
    if (!write_link_records(model, pieces, key, net, blocks.layers[kLayerRoads], stored, bst, error)) return false;
    write_network_block(
        model, pieces, key, nets,
        [&road_cells](const CellKey& k, int s, const MapPoint& p) { return road_cells.across(k, s, p); }, stored,
        blocks.layers[kLayerPlaces]);
    blocks.layers[kLayerTopology] = topology_block(model, pieces, ids, key, net, stored);
    if (compiled != nullptr) {
      std::vector<CompiledLink>& out = (*compiled)[key];
      for (std::size_t l = 0; l < net.pieces.size(); ++l)
        out.push_back({pieces[net.pieces[l]].road, ids[pieces[net.pieces[l]].road], net.nodes[net.link_start[l]].number,
                       net.nodes[net.link_end[l]].number, stored[l]});
    }
    stats.cells++;
    stats.links += net.pieces.size();
    stats.nodes += net.nodes.size();
  }

  // Road cells whose roads all belong to their neighbours (they only touch
  // the border) keep no road block of their own.
  for (auto& [key, blocks] : cells) {
    if (nets.count(key)) continue;
    const bool road_cell = key.level == 1 || (key.level == 2 && !road_cells.dense(key.col, key.row));
    if (!road_cell) continue;
    records_before += road_records_of(blocks);
    blocks.layers.erase(kLayerRoads);
  }
  if (build != nullptr) build->road_records = build->road_records - records_before + bst.road_records;
  if (links != nullptr) {
    std::vector<int> link_of(pieces.size(), 0);
    for (const auto& [key, net] : nets)
      for (std::size_t l = 0; l < net.pieces.size(); ++l) link_of[net.pieces[l]] = static_cast<int>(l + 1);
    links->clear();
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (link_of[i] > 0) links->push_back({pieces[i].road, pieces[i].cell, link_of[i], pieces[i].pts});
  }
  return true;
}

namespace {

// The cell of the same level across side `side` of `k` at point `p`.
CellKey same_level_across(const CellKey& k, int side, const MapPoint& p) {
  const CellRect r = cell_rect(k.level, k.col, k.row);
  const int64_t y = std::clamp<int64_t>(p.y, r.y0, static_cast<int64_t>(r.y1) - 1);
  const int64_t x = std::clamp<int64_t>(p.x, r.x0, static_cast<int64_t>(r.x1) - 1);
  int64_t ax = x, ay = y;
  switch (side) {
    case 0:
      ax = static_cast<int64_t>(r.x0) - 1;
      break;
    case 1:
      ay = static_cast<int64_t>(r.y0) - 1;
      break;
    case 2:
      ax = r.x1;
      break;
    default:
      ay = r.y1;
      break;
  }
  return CellKey{k.level, cell_column(k.level, ax), cell_row(k.level, ay)};
}

// Border nodes of a coarse level pair across the cells of that same level.
void pair_level_border_nodes(std::map<CellKey, CellNet>& nets) { pair_border_nodes_across(nets, same_level_across); }

}  // namespace

bool build_level_network(const MapModel& model, const std::vector<NetworkLink>& links,
                         std::map<CellKey, CellBlocks>& cells, NetworkStats& stats, std::string& error) {
  std::vector<LinkPiece> pieces;
  pieces.reserve(links.size());
  std::map<CellKey, CellNet> nets;
  for (const NetworkLink& l : links) {
    CellNet& net = nets[l.cell];
    if (l.link != static_cast<int>(net.pieces.size()) + 1 || l.pts.size() < 2) {
      error = "coarse cell " + std::to_string(cell_id32(l.cell)) + ": link " + std::to_string(l.link) +
              " out of order or without two points";
      return false;
    }
    net.pieces.push_back(static_cast<uint32_t>(pieces.size()));
    pieces.push_back({l.road, l.cell, l.pts});
  }
  for (auto& [key, net] : nets) join_link_ends(net, pieces);
  pair_level_border_nodes(nets);
  for (auto& [key, net] : nets) number_nodes(key, net, stats);
  for (const auto& [key, net] : nets) {
    if (!check_cell_limits(key, net, error)) return false;
    std::vector<uint8_t>& l3 = cells[key].layers[kLayerPlaces];
    if (!l3.empty() &&
        static_cast<int16_t>(l3[46] | (l3[47] << 8)) != static_cast<int16_t>(kBlockHeaderSize + kExtendedHeaderSize)) {
      error = "coarse cell " + std::to_string(cell_id32(key)) + " has a place block without room for its network";
      return false;
    }
    std::vector<std::vector<MapPoint>> stored;
    for (uint32_t p : net.pieces) stored.push_back(pieces[p].pts);
    write_network_block(model, pieces, key, nets, same_level_across, stored, l3);
    stats.cells++;
    stats.links += net.pieces.size();
    stats.nodes += net.nodes.size();
  }
  return true;
}

}  // namespace mapc
