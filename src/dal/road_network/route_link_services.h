// Road-network services that guidance and drawing call through the road
// network's operation table: the shape of a link, the links of a cell that
// lie in a rectangle and belong to a list of route links, where a link lies on
// the planned route, and the road shape around the next guidance object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dal/road_network/link_records.h"

// One match of tmq_dal_match_links_in_rect.
struct TmqRectMatch {
  int16_t record;     // road-record (link) number of the cell
  int16_t ref_index;  // index of the first reference that names it
};

// The shape and attributes of a link of a kind-6 or kind-12 cell; every
// output is optional. points: capacity in *point_count (the record's points,
// at most the capacity), the number written out; box: x0, y0, x1, y1; start
// and end values and the extra flag from the topology (kind 6 only); road
// class: flags bits 12-15; length: metres from the road cell's network entry.
// 0; -1 when the cell has no road records or the link is out of range; 210
// for another kind; the fetch status.
int tmq_dal_get_link_shape(int32_t link, int32_t cell_id, int32_t kind, TmqMapPoint* points, int32_t* point_count,
                           int16_t* start_value, int16_t* end_value, int32_t box[4], uint16_t* road_class,
                           int32_t* length, int32_t* extra_flag);

// The road records of the cell whose boxes overlap the rectangle and that a
// reference of the list names (by its level code: the link itself at level 1,
// its level-2, -4 or -5 id and containing cell otherwise), one pair per
// reference index (its first record), sorted by reference index. The result
// list holds `ref_count` pairs. 0; -1 when the cell has no topology table; the
// fetch status.
int tmq_dal_match_links_in_rect(int32_t cell_id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TmqLinkRef* refs,
                                int16_t ref_count, TmqRectMatch* results, int16_t* result_count);

// 1 when the distance from v to p is not greater than that from v to q.
int tmq_dal_nearer_first(const TmqMapPoint* v, const TmqMapPoint* p, const TmqMapPoint* q);

struct TmqDalRouteSegment;
// Position of the first route link of the segment at or after `first` whose
// link number and cell id are the given ones: 1 with *position, else 0
// (position -1).
int tmq_dal_find_in_route_segment(const TmqDalRouteSegment* segment, int32_t cell_id, int32_t link, int32_t first,
                                  int16_t* position);

// Where a link lies on the planned route (through the route module's service
// record): the segment index and the position of the route link that holds it
// (at its own level, or as part of a level-2, -4 or -5 route link); of two
// occurrences of that route link, the one driven in the given sense
// (direction 1 along the link, anything else against). 0 with the outputs;
// -1 (outputs -1) when there is no route, the link is not on it or its
// expansion cannot be had; the status of a failed link read.
int tmq_dal_find_link_on_route(int32_t cell_id, int32_t link, int32_t direction, int16_t* segment,
                               int16_t* position);

// Where guidance stands, as the shape-ahead lists read it. Bit 0 of flags
// tells the two forms apart: clear, the next guidance object (its link, the
// link's node at the object, the object's cell); set, the junction (its entry
// and exit links).
struct TmqCurrentLink {
  uint32_t flags;
  int16_t value_a;
  int16_t value_b;
  union {
    struct {
      int16_t heading;  // arrival heading, degrees anticlockwise from east
      int16_t node;
      int16_t link;
      int16_t unused;
      int32_t x, y;
      int32_t cell_id;
      int32_t distance;  // metres
      int32_t point_x, point_y;
    } object;
    struct {
      int16_t direction;
      int16_t entry_node;
      int16_t exit_node;
      int16_t entry_link;
      int16_t exit_link;
      int16_t unused[9];
      int32_t entry_cell;  // the place of the object form's point_y
      int32_t exit_cell;
    } junction;
  };
};
static_assert(offsetof(TmqCurrentLink, object.point_y) == offsetof(TmqCurrentLink, junction.entry_cell));
inline bool tmq_current_link_is_junction(const TmqCurrentLink& c) { return (c.flags & 1) != 0; }

// One link of a links-ahead or shape-ahead list. flags: bit 0 driven against
// the link, bit 1 inner link of the junction view, bits 2-3 the value 1 when
// the link does not touch the node of interest, bits 4 and 5 the start and end
// node continue in a neighbouring cell, bits 8-10 the network's 3-bit
// attribute, bits 14-17 its class value.
struct TmqLinkAhead {
  uint32_t flags;
  int16_t link;
  int16_t start_node, end_node;
  int16_t start_neighbour_node, end_neighbour_node;
  int16_t value_a;
  int32_t start_neighbour_cell, end_neighbour_cell;
  int32_t cell_id;
};
inline constexpr uint32_t kTmqAheadAgainst = 1u << 0;
inline constexpr uint32_t kTmqAheadInner = 1u << 1;
inline constexpr uint32_t kTmqAheadDetachedMask = 3u << 2;
inline constexpr uint32_t kTmqAheadDetached = 1u << 2;
inline constexpr uint32_t kTmqAheadStartAcross = 1u << 4;
inline constexpr uint32_t kTmqAheadEndAcross = 1u << 5;

// The road links of the listed cells whose boxes overlap the rectangle (road
// class 1 left out), in cell order, up to the capacity: in the object's own
// cell marked by whether they touch the object's node. A failed fetch ends the
// list, as does the object's cell without a node table; a link whose border
// node cannot be resolved is left out. The number of entries.
int32_t tmq_dal_collect_links_in_rect(const int32_t rect[4], const TmqCurrentLink* current, const int32_t* cells,
                                      int32_t cell_count, TmqLinkAhead* results, int32_t capacity);
// The road links (class 1 left out, boxes overlapping the rectangle) that
// leave the far node of an inner junction-view link of the links-ahead list,
// once per such link, with only the cell, link number and bits 2-3 (cleared)
// written. 0 when any list is absent; else the number of entries.
int32_t tmq_dal_collect_adjacent_links(const int32_t rect[4], const int32_t* cells, int32_t cell_count,
                                       const TmqLinkAhead* ahead, int32_t ahead_count, TmqLinkAhead* results,
                                       int32_t capacity);
// The road shape around the next guidance object (object form: the links in
// the rectangle) or the junction (junction form: the links adjacent to the
// junction links). The number of entries.
int32_t tmq_dal_get_shape_ahead(const int32_t rect[4], const TmqCurrentLink* current, const int32_t* cells,
                                int32_t cell_count, const TmqLinkAhead* ahead, int32_t ahead_count,
                                TmqLinkAhead* results, int32_t capacity);
