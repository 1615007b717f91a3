/*
 * Matches the turn arrows of arriving lanes to the links a driver can take from the node. The
 * LaneTargets constructor files link ends by exact position, across cells. For an arriving link,
 * of() looks up its node there, measures how far each permitted exit turns, pairs arrow kinds with
 * exits and returns an entry for each lane and arrow that finds a target. append_lane_connections
 * stores such a list behind arrow bytes already in the buffer.
 */
#include "mapc/lane_connections.h"

#include <algorithm>
#include <cmath>

#include "mapc/map_grid.h"
#include "mapc/osm_tags.h"

namespace mapc {
namespace {

constexpr double kPi = 3.14159265358979323846;
// How far from the node the direction of a road is taken.
constexpr double kArriveMetres = 30.0, kLeaveMetres = 40.0;
// Coordinates count 1/3600000 degree, so a unit is about 3.1 cm north to south; east-west
// differences also need the cosine of the latitude.
constexpr double kMetresPerUnit = 111320.0 / 3600000.0;  // along a meridian

// Heading in degrees (anticlockwise from east) from the first point of `pts`
// to the point `metres` along them (or the last point).
double heading_along(const std::vector<MapPoint>& pts, double metres) {
  if (pts.size() < 2) return 0.0;
  const double c = std::cos(pts.front().y / 3600000.0 * kPi / 180.0);
  const MapPoint a = pts.front();
  MapPoint b = pts.back();
  double walked = 0.0;
  // Stops at the first vertex at or past `metres` without interpolating: with vertices 10 m and 50
  // m along, a distance of 30 takes the one at 50.
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const double dx = (pts[i].x - pts[i - 1].x) * c * kMetresPerUnit, dy = (pts[i].y - pts[i - 1].y) * kMetresPerUnit;
    walked += std::hypot(dx, dy);
    if (walked >= metres) {
      b = pts[i];
      break;
    }
  }
  if (a == b) return 0.0;
  return std::atan2((b.y - a.y) * 1.0, (b.x - a.x) * c) * 180.0 / kPi;
}

// Brought into (-180, 180].
double folded(double a) {
  while (a > 180.0) a -= 360.0;
  while (a <= -180.0) a += 360.0;
  return a;
}

// The nominal turn of an arrow bit, positive to the left.
double nominal(uint8_t bit) {
  switch (bit) {
    case kArrowSlightLeft: return 45.0;
    case kArrowLeft: return 90.0;
    case kArrowSharpLeft: return 135.0;
    case kArrowSlightRight: return -45.0;
    case kArrowRight: return -90.0;
    case kArrowSharpRight: return -135.0;
    default: return 0.0;
  }
}

uint8_t code_of(uint8_t bit) {
  return bit == kArrowReverse       ? kLaneTurnsBack
         : bit == kArrowSlightLeft  ? kLaneKeepsLeft
         : bit == kArrowSlightRight ? kLaneKeepsRight
                                    : kLaneGoesOn;
}

struct Exit {
  uint32_t key;
  double turn;  // positive to the left
};

}  // namespace

uint32_t lane_link_key(int32_t cell_id, int link) {
  return (static_cast<uint32_t>(cell_id) & 0xFFFFu) << 16 | (static_cast<uint32_t>(link) & 0xFFFFu);
}

void append_lane_connections(ByteBuf& b, std::size_t data, uint32_t word, const std::vector<LaneConnection>& connections) {
  if (connections.empty()) return;
  b.align(4);
  // Taken after the padding: a 4-byte word and three arrow bytes end at 7, so the first connection
  // starts at 8, which leaves room for (240 - 8) / 8 = 29.
  const std::size_t first = b.size() - data;
  const std::size_t room = first < kLaneDataLimit ? (kLaneDataLimit - first) / kLaneConnectionSize : 0;
  const std::size_t n = std::min({connections.size(), room, std::size_t{255}});
  for (std::size_t i = 0; i < n; ++i) {
    b.u8(connections[i].lane);
    b.u8(connections[i].code);
    b.u16(0);
    b.u32(connections[i].key);
  }
  // ORed in, so `word` must have bits 8 to 31 clear: 3 arrows and 2 connections at offset 8 give
  // 0x00080203.
  b.put_u32(data, word | static_cast<uint32_t>(n) << 8 | static_cast<uint32_t>(first) << 16);
}

// Keeps references to both arguments, which must outlive the object; the lists must not change
// either, since ends_ holds indexes into them.
LaneTargets::LaneTargets(const MapModel& model, const NetworkLinks& links) : model_(model), links_(links) {
  for (const auto& [key, list] : links) {
    for (std::size_t l = 0; l < list.size(); ++l) {
      const std::vector<MapPoint>& p = list[l].pts;
      if (p.size() < 2) continue;
      ends_[{p.front().x, p.front().y}].push_back({key, l, true});
      ends_[{p.back().x, p.back().y}].push_back({key, l, false});
    }
  }
}

std::vector<LaneConnection> LaneTargets::of(const CellKey& cell, std::size_t index, bool along,
                                            const std::vector<uint8_t>& arrows) const {
  std::vector<LaneConnection> out;
  const auto own = links_.find(cell);
  if (own == links_.end() || index >= own->second.size() || arrows.empty()) return out;
  const CompiledLink& arriving = own->second[index];
  if (arriving.pts.size() < 2) return out;
  std::vector<MapPoint> back(arriving.pts.begin(), arriving.pts.end());
  if (along) std::reverse(back.begin(), back.end());  // from the node back along the approach
  const MapPoint node = back.front();
  // The heading back along the approach is the reverse of travel: a road coming from the west
  // measures 180 here and 0, due east, after the half turn.
  const double arrive = folded(heading_along(back, kArriveMetres) + 180.0);
  // The links a driver can leave the node on, and the way back.
  std::vector<Exit> exits;
  int64_t back_key = -1;
  const auto at = ends_.find({node.x, node.y});
  if (at == ends_.end()) return out;
  for (const End& e : at->second) {
    const CompiledLink& k = links_.at(e.cell)[e.index];
    const OneWay way = static_cast<OneWay>(model_.roads[k.road].oneway);
    // A link starting here is left along its points, one ending here against them; a one-way road
    // that forbids that direction is no exit.
    if (e.start ? way == kOneWayBackward : way == kOneWayForward) continue;
    const uint32_t key = lane_link_key(static_cast<int32_t>(cell_id(e.cell.level, e.cell.col, e.cell.row)),
                                       static_cast<int>(e.index + 1));
    if (!(e.cell < cell) && !(cell < e.cell) && e.index == index) {
      back_key = key;
      continue;
    }
    std::vector<MapPoint> ahead(k.pts.begin(), k.pts.end());
    if (!e.start) std::reverse(ahead.begin(), ahead.end());
    // Folding keeps turns across the 180 degree seam small: arriving at 170 and leaving at -170
    // gives -340, folded to 20, a bend to the left.
    exits.push_back({key, folded(heading_along(ahead, kLeaveMetres) - arrive)});
  }
  if (exits.empty() && back_key < 0) return out;
  std::sort(exits.begin(), exits.end(), [](const Exit& a, const Exit& b) { return a.turn < b.turn; });
  // The arrow kinds named, right to left: as many kinds as exits are matched
  // in that order; otherwise each kind goes to the exit nearest its turn.
  std::vector<uint8_t> kinds;
  for (uint8_t a : arrows)
    for (int b = 0; b < 7; ++b)
      if ((a & (1u << b)) && std::find(kinds.begin(), kinds.end(), 1u << b) == kinds.end())
        kinds.push_back(static_cast<uint8_t>(1u << b));
  std::sort(kinds.begin(), kinds.end(), [](uint8_t a, uint8_t b) { return nominal(a) < nominal(b); });
  std::map<uint8_t, uint32_t> target;
  for (std::size_t i = 0; i < kinds.size() && !exits.empty(); ++i) {
    // Pairing by rank keeps arrows apart where angles would not: through and slight left with
    // exits at -30 and -5 get one each, while -5 is the nearest exit for both.
    if (kinds.size() == exits.size()) {
      target[kinds[i]] = exits[i].key;
      continue;
    }
    const Exit* best = &exits.front();
    for (const Exit& x : exits)
      if (std::abs(x.turn - nominal(kinds[i])) < std::abs(best->turn - nominal(kinds[i]))) best = &x;
    target[kinds[i]] = best->key;
  }
  for (std::size_t lane = 0; lane < arrows.size(); ++lane) {
    for (int b = 0; b < 8; ++b) {
      const uint8_t bit = static_cast<uint8_t>(1u << b);
      if (!(arrows[lane] & bit)) continue;
      uint32_t key;
      if (bit == kArrowReverse) {
        if (back_key < 0) continue;
        key = static_cast<uint32_t>(back_key);
      } else {
        const auto t = target.find(bit);
        // Happens when the way back is the only link to leave on: `target` is then empty and just
        // the reverse arrows yield connections.
        if (t == target.end()) continue;
        key = t->second;
      }
      out.push_back({static_cast<uint8_t>(lane), code_of(bit), key});
    }
  }
  return out;
}

}  // namespace mapc
