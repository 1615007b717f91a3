// Link records of the road network and the link reference every module uses to
// name a road link.
//
// A road cell is fetched as request kind 6 (network, display and topology
// blocks) or kind 4 (network block only). Its tables are indexed by link or
// node number directly (entry 0 is never a real link or node):
//   network block   network entries (12 bytes), node records (16), node-link
//                   entries (8), the border-node table (uint16 per node), the
//                   border-link table (8), four neighbour cells, side flags and
//                   side bases
//   display block   road records (24 bytes), shape points, text area
//   topology block  topology records (24 bytes), extra entries (16 or 24)
// Every entry is read field by field and checked against the bytes of the
// block it lies in.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"
#include "util/geo_types.h"

// ---- link reference ----
// Word 0: bits 0-15 link number, 16-18 direction code (0 along the link, 1
// against it), 19-28 level code, 29-31 unused (kept by every writer).
// Word 1: the cell id.
struct TmqLinkRef {
  uint32_t code;
  int32_t cell_id;
};
static_assert(sizeof(TmqLinkRef) == 8);

inline constexpr uint32_t kTmqLinkRefLevelMask = 0x1FF80000u;
inline constexpr uint32_t kTmqLinkRefDirectionMask = 0x00070000u;

inline uint16_t tmq_link_ref_link(const TmqLinkRef& r) { return static_cast<uint16_t>(r.code & 0xFFFF); }
inline int tmq_link_ref_direction(const TmqLinkRef& r) { return static_cast<int>((r.code >> 16) & 7); }
inline int tmq_link_ref_level(const TmqLinkRef& r) { return static_cast<int>((r.code & 0x1FFFFFFFu) >> 19); }

// Appends {link, direction & 7, level & 0xFF, cell} while *count is below the
// capacity (a negative count counts as 0): 1, or 0 when the list is full.
int tmq_dal_add_link_ref(int32_t capacity, TmqLinkRef* list, int32_t* count, int32_t cell_id, int32_t link,
                         int32_t direction, int32_t level);
// Reverses the order of the list and each entry's direction (0 -> 1, other -> 0).
void tmq_dal_reverse_link_refs(TmqLinkRef* list, int32_t count);
void tmq_dal_reverse_points(TmqMapPoint* points, int32_t count);

// ---- records ----
// Node record: position, flag word (bits 0-1 border side, 2-5 a value, 6-10
// number of links, 11-15 number of turn pairs, 16 border node, 17-31 own
// number) and the word whose bits 0-13 index the node's first node-link entry
// and bits 16-27 its first turn pair.
struct TmqNodeRec {
  int32_t x;
  int32_t y;
  uint32_t flags;
  uint32_t links;
};

inline int tmq_node_side(const TmqNodeRec& n) { return static_cast<int>(n.flags & 3); }
inline int tmq_node_link_count(const TmqNodeRec& n) { return static_cast<int>((n.flags >> 6) & 0x1F); }
inline bool tmq_node_on_border(const TmqNodeRec& n) { return (n.flags >> 16) & 1; }
inline int32_t tmq_node_number(const TmqNodeRec& n) { return static_cast<int32_t>(n.flags >> 17); }
inline int32_t tmq_node_first_link(const TmqNodeRec& n) { return static_cast<int32_t>(n.links & 0x3FFF); }
inline int tmq_node_pair_count(const TmqNodeRec& n) { return static_cast<int>((n.flags >> 11) & 0x1F); }
inline int32_t tmq_node_first_pair(const TmqNodeRec& n) { return static_cast<int32_t>((n.links >> 16) & 0xFFF); }

// Node-link entry: the node at the other end, orientation (0: the link runs
// from the owning node to the other node), the owning node and the link.
struct TmqNodeLink {
  uint16_t other_node;
  uint8_t orientation;
  uint16_t owner_node;
  uint16_t link;
};

// Topology record of a link.
struct TmqLinkTopo {
  int16_t start_node;
  int16_t end_node;
  int16_t start_heading;  // 1/64 degree, the link leaving its start node
  int16_t end_heading;    // 1/64 degree, the link leaving its end node
  int16_t level2_id;
  int16_t extra_index;
  int16_t level4_id;
  int16_t level5_id;
  uint32_t flags;
  uint8_t start_value;
  uint8_t end_value;
  int32_t road_id;
};

// The tables of a fetched road cell (kind 4 or 6), with the block each lies in.
struct TmqRoadCell {
  const TmqDalCell* cell;
  int32_t link_count;
  int32_t node_count;
  int32_t node_link_count;
  const uint8_t* net_block;  // network block (layer 3)
  int32_t net_size;
  const uint8_t* network;
  const uint8_t* nodes;
  const uint8_t* node_links;
  const uint8_t* border_nodes;
  const uint8_t* border_links;
  // Turn pairs (from 1): node before and node after of each forbidden turn.
  const uint8_t* turn_pairs;
  int32_t turn_pair_count;
  // Per border side 0..3 (a node record's side code), from the extended header:
  // the neighbour cell across that side, whether the side's border links are
  // listed in the border-link table, and that side's first index in it.
  int32_t neighbour_cell[4];
  bool side_listed[4];
  int32_t side_base[4];
  const uint8_t* road_block;  // display block (layer 2), kind 6 only
  int32_t road_size;
  const uint8_t* records;
  const uint8_t* points;
  const uint8_t* text;
  const uint8_t* topo_block;  // topology block (layer 5), kind 6 only
  int32_t topo_size;
  const uint8_t* topology;
  const uint8_t* extras;
};

// [base + offset, base + offset + n) when it lies wholly inside [block, block +
// size), else null; the offset is checked before any pointer is formed.
inline const uint8_t* tmq_dal_span_in(const uint8_t* block, int32_t size, const uint8_t* base, int64_t offset,
                                      int64_t n) {
  if (block == nullptr || base == nullptr || size <= 0 || offset < 0 || n < 0) return nullptr;
  const auto b = reinterpret_cast<uintptr_t>(block), t = reinterpret_cast<uintptr_t>(base);
  if (t < b || t - b > static_cast<uintptr_t>(size)) return nullptr;
  const int64_t at = static_cast<int64_t>(t - b) + offset;
  if (at > size - n) return nullptr;
  return block + at;
}

// Reads the table pointers of a fetched kind-4 or kind-6 cell; false for other kinds.
bool tmq_dal_road_cell(const TmqDalCell* cell, TmqRoadCell* out);
// Entries by number; null (or false) when the number is out of range or the
// entry does not lie wholly inside its block.
const uint8_t* tmq_dal_road_record(const TmqRoadCell* rc, int32_t link);
const uint8_t* tmq_dal_link_net(const TmqRoadCell* rc, int32_t link);
bool tmq_dal_link_topo(const TmqRoadCell* rc, int32_t link, TmqLinkTopo* out);
bool tmq_dal_node_rec(const TmqRoadCell* rc, int32_t node, TmqNodeRec* out);
bool tmq_dal_node_link(const TmqRoadCell* rc, int32_t index, TmqNodeLink* out);
// Turn pair by index (from 1): the node numbers before and after the via node.
bool tmq_dal_turn_pair(const TmqRoadCell* rc, int32_t index, int16_t* before, int16_t* after);
// Whether the node's turn pairs forbid driving from node `before` over it to
// node `after` (node numbers of the cell). A pair outside the table forbids
// nothing.
bool tmq_dal_turn_forbidden(const TmqRoadCell* rc, const TmqNodeRec& via, int32_t before, int32_t after);
// Extra entry of a link (16 or 24 bytes, by topology flag bit 14), with its size.
const uint8_t* tmq_dal_link_extra_entry(const TmqRoadCell* rc, int32_t link, int32_t* entry_size);

// ---- link information ----
struct TmqLinkInfo {
  int32_t cell_id;
  int16_t link;
  int16_t level2_id, level4_id, level5_id;
  int16_t start_node, end_node;
  int16_t point_count;
  uint32_t attr_a;  // 0-11 record flags, 12-15 topology flags 0-3, 24-30 name length (<= 38), 31 record flag 12
  uint32_t attr_b;  // 0-7 start value, 8-15 end value, 16-18 network attribute, 19/20 network word 2 value 2/3
  int32_t road_id;
  int32_t length;  // metres
  TmqMapRect box;
  TmqMapPoint* points;
  uint8_t name[40];  // UTF-16, always ends in a 16-bit 0: at most 38 bytes of text, cut between characters
};

// Reads link `link` of the kind-6 cell: the info (may be null), its name when
// name_flag is non-zero, its shape into points (capacity in *point_count, the
// number written out; both may be null). 0; -1 for a link number out of
// range; the fetch status.
int tmq_dal_read_link(int32_t link, int32_t cell_id, TmqLinkInfo* info, int name_flag, TmqMapPoint* points,
                      int32_t* point_count);
// The node records at the start and at the end of a link (kind-4 cell): 0, -1
// when no node-link entry names the link, or the fetch status.
int tmq_dal_get_node_links(int32_t cell_id, int32_t link, TmqNodeRec* start, TmqNodeRec* end);
// Road id of a link of the kind-6 cell; -1 when the cell cannot be fetched or
// the number is out of range.
int32_t tmq_dal_get_link_road_id(int32_t cell_id, int32_t link);
// Road class (flags bits 12-15) of a road record of the kind-12 cell; 1 when
// the cell cannot be fetched or the number is out of range.
int tmq_dal_get_road_class(int32_t cell_id, int32_t record);
// Attribute of a link: from its extra entry when the cell holds its own road
// data, else the "BranchNo=" number of the display road's attribute text; -1 when none.
int32_t tmq_dal_get_link_attr(int32_t cell_id, int32_t link);
// The two values of a link's extra entry: 0, 210 link out of range, 205 no entry.
int tmq_dal_get_link_extra(const TmqDalCell* cell, int32_t link, int16_t* value1, int16_t* value2);
// Text of a link's extra entry in the text area, or null.
const uint8_t* tmq_dal_get_link_extra_text(const TmqDalCell* cell, int32_t link);
// Topology start and end values (sign-extended) and, for a 24-byte extra
// entry, its flag bit 8; all 0 when the cell or link cannot be read.
void tmq_dal_get_link_side_bytes(int32_t cell_id, int32_t link, int32_t* start_value, int32_t* end_value,
                                 int32_t* flag);
// Topology value at the point's place along the link, interpolated between the
// start and end values; -1 when it cannot be had.
int32_t tmq_dal_interpolate_link_value(void* unused, int32_t x, int32_t y, int32_t cell_id, int32_t link);
