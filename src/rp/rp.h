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
// plan/leg_calc.h         leg calculation: strategy by distance and memory
//                         class, retries, stage progress codes
// plan/search_areas.h     search area table and upper-level entry points
// plan/replan.h           re-planning from the vehicle position, detours
// plan/route_backup.h     backup store of a re-plan, rejoin link, ways on
//                         at a link end
// plan/route_links.h      the route's marked links and links to the next
//                         junction
// plan/route_service.h    hand-over of a plan to an outside route service
// module/rp_module.h      the HMI core's route-planning module: plan points,
//                         avoid items, plan requests, route sets,
//                         alternatives, re-planning, the parameters file,
//                         snapshots and the interface table
#pragma once

#include "rp/plan/leg_calc.h"
#include "rp/plan/leg_ends.h"
#include "rp/plan/leg_store.h"
#include "rp/plan/planner.h"
#include "rp/plan/replan.h"
#include "rp/plan/route_backup.h"
#include "rp/plan/route_links.h"
#include "rp/plan/route_service.h"
#include "rp/plan/search_areas.h"
#include "rp/module/rp_module.h"
#include "rp/record/route_record.h"
#include "rp/search/costs.h"
#include "rp/search/link_shape.h"
#include "rp/search/routing_cell.h"
#include "rp/search/search_run.h"
#include "rp/search/search_storage.h"
