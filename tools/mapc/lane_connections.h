// Lane connections: for the lanes of a link arriving at a node, which link
// leaving the node each lane leads onto, derived from the lane's `turn:lanes`
// arrows and the directions of the roads at the node. Guidance marks the
// lanes whose connections lead onto the route.
//
// Written into a lane record's data behind the arrow bytes (lanes_writer.h):
// the data's first word carries the connection count in bits 8-15 and the
// offset of the first connection from the data's start in bits 16-31; each
// connection is 8 bytes:
//   +0 uint8 lane (0 = leftmost)   +1 uint8 code   +2 uint16 zero
//   +4 uint32 key of the link it leads onto: (cell id & 0xFFFF) << 16 | link
// Codes: 1 the lane goes on or turns onto the link, 2 it turns back (a U-turn),
// 3 it keeps left onto the link (`slight_left`), 4 it keeps right
// (`slight_right`).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "mapc/byte_buf.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr std::size_t kLaneConnectionSize = 8;
inline constexpr uint8_t kLaneGoesOn = 1, kLaneTurnsBack = 2, kLaneKeepsLeft = 3, kLaneKeepsRight = 4;

struct LaneConnection {
  uint8_t lane = 0;
  uint8_t code = 0;
  uint32_t key = 0;
};

// The link ends of a compiled network by position, to find the links that
// leave a node (in its own cell or, at a border node, in the next one).
class LaneTargets {
 public:
  LaneTargets(const MapModel& model, const NetworkLinks& links);
  // Connections of the lanes of link `index` (0-based) of cell `cell`
  // arriving at its end node (`along`) or at its start node, from the lanes'
  // arrow bytes (left to right).
  std::vector<LaneConnection> of(const CellKey& cell, std::size_t index, bool along,
                                 const std::vector<uint8_t>& arrows) const;

 private:
  struct End {
    CellKey cell;
    std::size_t index;
    bool start;  // the link starts here
  };
  const MapModel& model_;
  const NetworkLinks& links_;
  std::map<std::pair<int32_t, int32_t>, std::vector<End>> ends_;
};

// Writes the connections behind the lane data that starts at `data` (its
// arrow bytes written) and puts their count and place into its first word,
// which holds `word` so far;
// connections that would take the data beyond kLaneDataLimit are left out.
inline constexpr std::size_t kLaneDataLimit = 240;
void append_lane_connections(ByteBuf& b, std::size_t data, uint32_t word,
                             const std::vector<LaneConnection>& connections);

// Key of a link in a lane connection.
uint32_t lane_link_key(int32_t cell_id, int link);

}  // namespace mapc
