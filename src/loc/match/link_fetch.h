// Link lists for map matching: the candidate roads around a point and the links
// that meet a link at its nodes, from the road network of the map, and how two
// links connect.
//
// References carry the link's direction of travel (0 both ways, 1 start to end, 2
// end to start, 3 closed) in bits 19-20 of word 0; in connection lists bit 16 tells
// which end of the connected link lies at the shared node (0 its start, 1 its end).
#pragma once

#include <cstdint>

#include "dal/road_network.h"

inline int tmq_loc_RefTravel(const TmqLinkRef& r) { return static_cast<int>((r.code >> 19) & 3); }
inline void tmq_loc_SetRefTravel(TmqLinkRef* r, int travel) {
  r->code = (r->code & ~0x1FF80000u) | (static_cast<uint32_t>(travel & 3) << 19);
}

// Candidate links whose boxes meet the square x +- r, y +- r (map units), at most
// capacity, unusable links removed; along a stored route (catalogue mode) the
// route's own links near the square follow, a route link the map gave too taking
// that link's place. Bit 0 of the result: the map answered (even when every link
// was unusable); bit 1: route links were found; 0 none.
int tmq_loc_FetchNearbyLinks(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count, TmqLinkRef* refs);
// 1 when the link may be a candidate (an unreadable link counts as usable).
int tmq_loc_IsLinkUsable(int32_t cell, int16_t link);
// Every link at a node (at a border node the neighbour cell's links follow). 1
// links found, 5 none.
int tmq_loc_FetchConnectedLinks(int32_t cell, int16_t node, int32_t capacity, int32_t* count, TmqLinkRef* refs);
// Links at the start and end nodes of a link, by direction of travel: which 0
// predecessors (links from which this link can be entered), 1 successors (links
// that can be entered from it), -1 every link at either node; along a stored
// route the links before and after in the route's list. *count: capacity
// in, references out. *self_end: the node the references were found at (0 the
// link's start node, 1 its end node, 2 both; -1 none). 0; -1
// for a bad or closed link; the data engine's status.
int tmq_loc_GetLinkEndConnections(int16_t link, int32_t cell, int16_t which, TmqLinkRef* refs, int32_t* count,
                                  int16_t* self_end);
// 1 when A leads into B (or A is B), 2 when B leads into A, 0 when they do not
// connect in a travelable way; along a stored route by the route's order. touch
// (may be null): bit 0 set when A's end point is the shared one, bit 1 when B's is.
int tmq_loc_LinkRelation(int32_t cell_a, int16_t link_a, int32_t cell_b, int16_t link_b, int16_t* touch);
