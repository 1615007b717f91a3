// Route planning: what the folder offers to the rest of the system.
//
// record/route_record.h   the route store, its segments and link entries, the
//                         export buffer and the route block
// search/routing_cell.h   the routing cell's links, nodes and link ends
// search/costs.h          link, turn and estimate costs
// search/search_storage.h search nodes, search cells, node pool, open list
// search/link_shape.h    a point placed on a link's shape
// search/search_run.h     one search run: seeds, loop, relaxation, border
//                         crossing, end test and the path read back
// plan/leg_ends.h         leg ends from map points, route ends placed on the
//                         shapes of their links
// plan/leg_store.h        a leg's path stored into the route record; a route
//                         planned over a list of points
// plan/planner.h          the planner frame: request copy, settings, plan run
//                         with progress codes and cancel
// module/rp_module.h      the HMI core's route-planning module: plan points,
//                         avoid items, plan requests, route sets,
//                         alternatives, re-planning, the parameters file,
//                         snapshots and the interface table
#pragma once

#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"
#include "rp/plan/planner.h"
#include "rp/module/rp_module.h"
#include "rp/record/route_record.h"
#include "rp/search/costs.h"
#include "rp/search/link_shape.h"
#include "rp/search/routing_cell.h"
#include "rp/search/search_run.h"
#include "rp/search/search_storage.h"
