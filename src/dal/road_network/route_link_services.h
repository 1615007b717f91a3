// Road-network services that guidance and drawing call through the road
// network's operation table: the shape of a link and the links of a cell that
// lie in a rectangle and belong to a list of route links.
#pragma once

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
