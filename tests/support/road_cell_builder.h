// Byte-level road cells for tests whose point is the bytes themselves: nodes,
// links and border tables exactly as given (damaged or hand-crafted contents
// the map compiler would never write). A road cell is three blocks: the
// network block (layer 3), the display block of road records (layer 2) and
// the topology block (layer 5), laid out from the road-cell format
// description on its own (offsets named in its .cpp), independent of the data
// engine's readers. Tests that describe a road network draw it instead
// (support/drawn_map.h).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace road_fixture {


struct Node {
  int32_t x = 0, y = 0;  // map units
  bool border = false;
  int side = 0;
  uint16_t partner = 0;  // border-node table entry: matching node in the side's neighbour
  uint8_t value = 0;     // 4-bit node value
};

struct Link {
  int16_t start = 0, end = 0;                  // node numbers
  int16_t start_heading = 0, end_heading = 0;  // 1/64 degree, leaving each node
  int32_t road = 0;
  uint32_t flags = 0x10;                              // road-record flags (bits 4-5 level 1), without the name length
  std::vector<std::pair<uint16_t, uint16_t>> points;  // cell-relative shape
  std::vector<uint8_t> name;                          // name bytes in the text area
  int name_length = -1;                               // length byte; -1: name.size()
  bool name_absent = false;                           // name offset 0xFFFF
  std::vector<uint8_t> attr;                          // attribute text bytes (UTF-16, terminated here)
  uint32_t net[3] = {0, 0, 0};                        // network entry words
  uint32_t topo_flags = 0;
  uint8_t start_value = 0, end_value = 0;
  int16_t level2 = 0, level4 = 0, level5 = 0;
  std::vector<uint8_t> extra;  // extra entry bytes (16 or 24), or none
};

struct Cell {
  int32_t id = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<Node> nodes;  // node k is nodes[k - 1]
  std::vector<Link> links;  // link k is links[k - 1]
  int32_t neighbour[4] = {-1, -1, -1, -1};
  uint8_t side_flag[4] = {0, 0, 0, 0};
  int16_t side_base[4] = {0, 0, 0, 0};
  std::vector<std::pair<int16_t, int32_t>> border_links;  // (node, cell) by table index from 0
  std::vector<uint8_t> extra_text;                        // appended behind the names in the text area
  // Road records (numbered from 1, one record group of code 5) stored in
  // reverse link order, so readers must search the group.
  bool shuffled_records = false;

  int16_t add_node(int32_t x, int32_t y) {
    nodes.push_back(Node{x, y});
    return static_cast<int16_t>(nodes.size());
  }
  Link& add_link(int16_t a, int16_t b, int32_t road, int16_t ha, int16_t hb) {
    links.push_back(Link{});
    Link& l = links.back();
    l.start = a, l.end = b, l.road = road, l.start_heading = ha, l.end_heading = hb;
    l.points = {{0, 0}, {0xFFFF, 0xFFFF}};
    return l;
  }
};

// The three blocks of a cell by layer code (2, 3 and 5).
std::map<int32_t, std::vector<uint8_t>> build_blocks(const Cell& cell);

// A sub-layer block (layer 39 or 42): an extended header, one directory entry
// of 32 bytes, then one int32 per link number from 0.
std::vector<uint8_t> sublayer_block(int32_t layer, const std::vector<int32_t>& values_by_link);
// A renumbering table: the entry count, then the new number of each old number from 1.
std::vector<uint8_t> renumber_table(const std::vector<int32_t>& new_numbers);

}  // namespace road_fixture
