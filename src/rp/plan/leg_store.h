// Storing a leg's path into the route record, and planning a route of legs.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/record/route_record.h"
#include "rp/search/search_run.h"

// The route entry of one link end of a routing cell: link and end node, length,
// travel time (tenths of a second, saturated at 0xFFFF for slow long links),
// direction, level, kinds, node attributes and the link's flag bit. The
// travel time runs at the link's own speed (its class's without one), slowed
// by the cell's traffic words when given.
TmqRouteLink tmq_rp_MakeLinkEntry(const TmqRpCell& cell, int32_t level, const TmqRpLinkEnd& end,
                                  const TmqRpLink& link, const TmqRpTrafficWords& traffic = {});

// Appends the search's path as the next segment of the staged route, with the
// leg's start and end points. 0; -1 when the route holds W + 1 segments or a
// link end cannot be read; 0x80041102 when the link table is full; a load
// status. A path without links appends no segment.
int32_t tmq_rp_StoreLegPath(TmqRouteStore* store, const TmqRpSearch& search, const TmqRpLegEnd& from,
                            const TmqRpLegEnd& to);

// Plans the legs between consecutive points (at least two, at most W + 2)
// and replaces the stored route when every leg has been found and stored;
// on any failure the stored route stays as it was. 0 or the failing status.
int32_t tmq_rp_PlanRoute(TmqRpSearch* search, TmqRouteStore* store, const std::vector<TmqRpLegEnd>& points);
