// Field layout of the road network's records as they lie in a cell's blocks:
// one namespace per record kind with its size, the byte offset of each field
// and an inline reader per field. Every road-network reader takes its fields
// from here, so a layout change is made in one place.
//
// The readers take a pointer to a whole record that the caller has already
// checked against its block (tmq_dal_span_in, or a table lookup that does).
#pragma once

#include <cstdint>

#include "dal/base/cell_block_layout.h"
#include "util/byte_io.h"

// Road record (TmqLinkGeom), 24 bytes: a link's shape, box and texts.
namespace road_rec {
inline constexpr int kSize = 24;
inline constexpr int kLink = 0;         // int16 link number
inline constexpr int kPointCount = 2;   // int16 number of shape points
inline constexpr int kBoxMin = 4;       // uint16 x, uint16 y, cell-relative
inline constexpr int kBoxMax = 8;       // uint16 x, uint16 y, cell-relative
inline constexpr int kFlags = 12;       // uint32 flags word
inline constexpr int kNameLength = 15;  // uint8, the flags word's top byte
inline constexpr int kFirstPoint = 16;  // int32 index into the shape-point array
inline constexpr int kNameOffset = 20;  // uint16 into the text area, 0xFFFF none
inline constexpr int kAttrOffset = 22;  // uint16 into the text area, 0xFFFF none
inline constexpr int kLinkId = 20;      // int32 over both text offsets: the link's identifier word

inline constexpr uint16_t kNoText = 0xFFFF;

inline int16_t link(const uint8_t* r) { return rd_i16(r + kLink); }
inline int16_t point_count(const uint8_t* r) { return rd_i16(r + kPointCount); }
inline uint16_t box_min_x(const uint8_t* r) { return rd_u16(r + kBoxMin); }
inline uint16_t box_min_y(const uint8_t* r) { return rd_u16(r + kBoxMin + 2); }
inline uint16_t box_max_x(const uint8_t* r) { return rd_u16(r + kBoxMax); }
inline uint16_t box_max_y(const uint8_t* r) { return rd_u16(r + kBoxMax + 2); }
inline uint32_t flags(const uint8_t* r) { return rd_u32(r + kFlags); }
inline uint8_t name_length(const uint8_t* r) { return r[kNameLength]; }
inline int32_t first_point(const uint8_t* r) { return rd_i32(r + kFirstPoint); }
inline uint16_t name_offset(const uint8_t* r) { return rd_u16(r + kNameOffset); }
inline uint16_t attr_offset(const uint8_t* r) { return rd_u16(r + kAttrOffset); }
inline int32_t link_id(const uint8_t* r) { return rd_i32(r + kLinkId); }
// Flags bits 4-5: the direction of travel (0 both ways, 1 along, 2 against,
// 3 closed). A link's level code is its cell's level.
inline int32_t travel_code(const uint8_t* r) { return static_cast<int32_t>((flags(r) >> 4) & 3); }
// Flags bits 12-15: the road class.
inline int road_class(const uint8_t* r) { return static_cast<int>((flags(r) >> 12) & 0xF); }
}  // namespace road_rec

// Shape point: two uint16 cell-relative coordinates.
namespace shape_point {
inline constexpr int kSize = 4;
inline constexpr int kX = 0;
inline constexpr int kY = 2;
inline uint16_t x(const uint8_t* p) { return rd_u16(p + kX); }
inline uint16_t y(const uint8_t* p) { return rd_u16(p + kY); }
}  // namespace shape_point

// Topology record (TmqLinkTopo), 24 bytes, indexed by link number.
namespace topo_rec {
inline constexpr int kSize = 24;
inline constexpr int kStartNode = 0;
inline constexpr int kEndNode = 2;
inline constexpr int kStartHeading = 4;
inline constexpr int kEndHeading = 6;
inline constexpr int kLevel2Id = 8;
inline constexpr int kExtraIndex = 10;
inline constexpr int kLevel4Id = 12;
inline constexpr int kLevel5Id = 14;
inline constexpr int kFlags = 16;       // uint32
inline constexpr int kStartValue = 18;  // uint8, inside the flags word
inline constexpr int kEndValue = 19;    // uint8, inside the flags word
inline constexpr int kRoadId = 20;      // int32

inline constexpr uint32_t kLongExtras = 1u << 14;  // extra entries of 24 bytes, else 16
inline constexpr uint32_t kExtraAttr = 1u << 15;   // a 16-byte extra entry carries an attribute

inline int16_t start_node(const uint8_t* p) { return rd_i16(p + kStartNode); }
inline int16_t end_node(const uint8_t* p) { return rd_i16(p + kEndNode); }
inline int16_t start_heading(const uint8_t* p) { return rd_i16(p + kStartHeading); }
inline int16_t end_heading(const uint8_t* p) { return rd_i16(p + kEndHeading); }
inline int16_t level2_id(const uint8_t* p) { return rd_i16(p + kLevel2Id); }
inline int16_t extra_index(const uint8_t* p) { return rd_i16(p + kExtraIndex); }
inline int16_t level4_id(const uint8_t* p) { return rd_i16(p + kLevel4Id); }
inline int16_t level5_id(const uint8_t* p) { return rd_i16(p + kLevel5Id); }
inline uint32_t flags(const uint8_t* p) { return rd_u32(p + kFlags); }
inline uint8_t start_value(const uint8_t* p) { return p[kStartValue]; }
inline uint8_t end_value(const uint8_t* p) { return p[kEndValue]; }
inline int32_t road_id(const uint8_t* p) { return rd_i32(p + kRoadId); }
}  // namespace topo_rec

// Network entry (TmqLinkNet), 12 bytes: three words, indexed by link number.
namespace net_entry {
inline constexpr int kSize = 12;
inline constexpr int kWord0 = 0;  // bits 0-2 attribute, 12/13 sub-layer marks, 17-31 parent link
inline constexpr int kWord1 = 4;  // bits 5-23 length in metres, 24-31 speed byte
inline constexpr int kWord2 = 8;  // bits 0-1 one-way code, 4-7 and 12-15 values

inline uint32_t word(const uint8_t* e, int i) { return rd_u32(e + kWord0 + 4 * i); }
inline uint32_t word0(const uint8_t* e) { return rd_u32(e + kWord0); }
inline uint32_t word1(const uint8_t* e) { return rd_u32(e + kWord1); }
inline uint32_t word2(const uint8_t* e) { return rd_u32(e + kWord2); }
// Word 1 bits 5-23: the link's length in metres.
inline int32_t length(const uint8_t* e) { return static_cast<int32_t>((word1(e) & 0xFFFFFF) >> 5); }
// Word 2 bits 0-1: 1 passable only from start to end, 2 only from end to start.
inline uint32_t oneway(const uint8_t* e) { return word2(e) & 3; }
}  // namespace net_entry

// Node record (TmqNodeRec), 16 bytes, indexed by node number.
namespace node_rec {
inline constexpr int kSize = 16;
inline constexpr int kX = 0;
inline constexpr int kY = 4;
inline constexpr int kFlags = 8;
inline constexpr int kLinks = 12;

inline int32_t x(const uint8_t* p) { return rd_i32(p + kX); }
inline int32_t y(const uint8_t* p) { return rd_i32(p + kY); }
inline uint32_t flags(const uint8_t* p) { return rd_u32(p + kFlags); }
inline uint32_t links(const uint8_t* p) { return rd_u32(p + kLinks); }
}  // namespace node_rec

// Node-link entry (TmqNodeLink), 8 bytes.
namespace node_link_entry {
inline constexpr int kSize = 8;
inline constexpr int kOtherNode = 2;  // uint16
inline constexpr int kOwner = 4;      // uint16: bit 0 orientation, bits 1-15 owning node
inline constexpr int kLink = 6;       // uint16

inline uint16_t other_node(const uint8_t* p) { return rd_u16(p + kOtherNode); }
inline uint16_t owner_word(const uint8_t* p) { return rd_u16(p + kOwner); }
inline uint16_t link(const uint8_t* p) { return rd_u16(p + kLink); }
}  // namespace node_link_entry

// Turn-pair entry, 4 bytes: the node before and the node after the via node
// (node numbers of the cell) of a forbidden turn.
namespace turn_pair {
inline constexpr int kSize = 4;
inline constexpr int kBefore = 0;  // int16
inline constexpr int kAfter = 2;   // int16

inline int16_t before(const uint8_t* p) { return rd_i16(p + kBefore); }
inline int16_t after(const uint8_t* p) { return rd_i16(p + kAfter); }
}  // namespace turn_pair

// Border-link entry, 8 bytes; the border-node table holds one uint16 per node.
namespace border_link {
inline constexpr int kSize = 8;
inline constexpr int kNode = 0;  // int16 node in the neighbouring cell
inline constexpr int kCell = 4;  // int32 id of that cell
inline constexpr int kBorderNodeSize = 2;

inline int16_t node(const uint8_t* e) { return rd_i16(e + kNode); }
inline int32_t cell(const uint8_t* e) { return rd_i32(e + kCell); }
inline uint16_t border_node(const uint8_t* e) { return rd_u16(e); }
}  // namespace border_link

// Extra entry of a link (TmqLinkExtra), 16 or 24 bytes.
namespace link_extra {
inline constexpr int kShortSize = 16;
inline constexpr int kLongSize = 24;
inline constexpr int kText = 0;    // uint32, bits 8-31 offset into the text area
inline constexpr int kValue1 = 4;  // int16
inline constexpr int kValue2 = 6;  // int16
inline constexpr int kAttr = 8;    // uint16 (short form); word with the attribute byte and flag bit 8 (long form)

inline constexpr uint32_t kNoText = 0xFFFFFF;

inline uint32_t text_offset(const uint8_t* e) { return rd_u32(e + kText) >> 8; }
inline int16_t value1(const uint8_t* e) { return rd_i16(e + kValue1); }
inline int16_t value2(const uint8_t* e) { return rd_i16(e + kValue2); }
inline uint16_t short_attr(const uint8_t* e) { return rd_u16(e + kAttr); }
inline uint8_t long_attr(const uint8_t* e) { return e[kAttr]; }
inline uint32_t long_flag(const uint8_t* e) { return (rd_u32(e + kAttr) >> 8) & 1; }
}  // namespace link_extra

// Expansion table of a kind-7 cell: 8-byte entries from the block's item-table
// offset. Entries 1 .. link count are the links' heads; the expansions follow.
namespace expansion {
inline constexpr int kSize = 8;
// Head of link k (entry k).
inline constexpr int kCount = 0;  // int32 number of expansion entries
inline constexpr int kFirst = 4;  // int32 first position; below 1: no expansion
// Expansion entry (entry first position + link count + 1 + i).
inline constexpr int kLink = 0;       // uint16 link number
inline constexpr int kDirection = 3;  // int8, low 3 bits the direction code
inline constexpr int kCell = 4;       // int32 cell id

inline int32_t count(const uint8_t* e) { return rd_i32(e + kCount); }
inline int32_t first(const uint8_t* e) { return rd_i32(e + kFirst); }
inline uint16_t link(const uint8_t* e) { return rd_u16(e + kLink); }
inline int direction(const uint8_t* e) { return e[kDirection] & 7; }
inline int32_t cell(const uint8_t* e) { return rd_i32(e + kCell); }
}  // namespace expansion

// Link mapping of a coarse cell (request kind 24, layer 30): record group g
// (1 .. group count) lists the finer links of link g as 12-byte items from the
// group's first-record offset.
namespace link_map_item {
inline constexpr int kSize = 12;
inline constexpr int kLink = 0;       // uint16 finer link number
inline constexpr int kDirection = 3;  // uint8, low 3 bits the direction bits
inline constexpr int kCell = 4;       // int32 finer cell id

inline uint16_t link(const uint8_t* e) { return rd_u16(e + kLink); }
inline int direction(const uint8_t* e) { return e[kDirection] & 7; }
inline int32_t cell(const uint8_t* e) { return rd_i32(e + kCell); }
}  // namespace link_map_item

// Junction-view cell (request kind 9, layer 7): 16-byte items numbered from 1
// at the block's item-table offset, then the exit table (16-byte exits) right
// behind item `item count`.
namespace junction_item {
inline constexpr int kSize = 16;
inline constexpr int kFirstView = 0;  // int32 index of the first view record
inline constexpr int kExitCount = 4;  // int8 number of exits
inline constexpr int kFlag = 5;       // int8 non-zero: partition lookups go to the cell's partition
inline constexpr int kFirstExit = 8;  // int32 index of the first exit in the exit table

inline int32_t first_view(const uint8_t* e) { return rd_i32(e + kFirstView); }
inline int exit_count(const uint8_t* e) { return static_cast<int8_t>(e[kExitCount]); }
inline int flag(const uint8_t* e) { return static_cast<int8_t>(e[kFlag]); }
inline int32_t first_exit(const uint8_t* e) { return rd_i32(e + kFirstExit); }
}  // namespace junction_item
namespace junction_exit {
inline constexpr int kSize = 16;
inline constexpr int kCode = 4;      // int32 the value the caller names the exit by
inline constexpr int kSelector = 8;  // int32 exit selector

inline int32_t code(const uint8_t* e) { return rd_i32(e + kCode); }
inline int32_t selector(const uint8_t* e) { return rd_i32(e + kSelector); }
}  // namespace junction_exit
