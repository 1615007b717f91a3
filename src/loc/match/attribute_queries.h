// Small questions about candidate roads, the matched link and the planned route's
// link list: a link's form class, whether a link ends where only one road goes on,
// list filters by class and form, the matched segment's heading, and places in the
// route's link list.
#pragma once

#include <cstdint>

#include "dal/road_network.h"

struct TmqLocState;

// A place in the route's link list.
struct TmqLocRouteSpot {
  int16_t link;
  int16_t direction;  // travel direction bits of the entry
  int16_t code;       // direction of travel of the link
  int16_t last;       // 1 for the list's last entry
  int16_t zero;
  int16_t index;
  int32_t cell;
};

// 0 for form 10, else 1 for link attribute 1, else 4 for form 7, else -1 (also for
// a cell or link below 1 or an unreadable link).
int tmq_loc_LinkFormClass(int32_t cell, int16_t link);
// 1 when at most one link at the link's start node, or fewer than two at its end
// node, have a road class other than 1; also 1 for an unreadable link; else 0.
int tmq_loc_HasSingleWayEnd(int32_t cell, int16_t link);
// Removes, in place and in order, each readable link of road class 1 whose form is
// not 4; the new count (0 and nothing changed for a null or empty list).
int32_t tmq_loc_DropClassOneLinks(TmqLinkRef* list, int32_t* count);
// Removes each readable link whose form is not 7; the new count.
int32_t tmq_loc_KeepFormSevenLinks(TmqLinkRef* list, int32_t* count);
// Heading (degrees counter-clockwise from east, ground) and length (metres) of the
// matched link's shape segment at the matched point in the travel direction; the
// state's heading and -1 when the matched link is missing or unreadable. 0.
int tmq_loc_MatchedSegmentHeading(const TmqLocState* s, double* length, double* heading);
// The first entry of the route list with that link and cell whose travel direction
// differs from `direction`: 0 and its spot, -1 without a route or when none.
int tmq_loc_FindRouteLinkEntry(int16_t link, int32_t cell, int16_t direction, TmqLocRouteSpot* spot);
// The next place after a spot: the first later entry whose link, cell or direction
// differs; 0, or -1 at the list's end (next then holds link -1, cell -1).
int tmq_loc_NextRouteLinkEntry(const TmqLocRouteSpot& spot, TmqLocRouteSpot* next);
