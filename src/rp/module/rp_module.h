// The route-planning module of the HMI core: what the room offers.
//
// module_state.h   the module's state, plan points, avoid items, the route
//                  request, start-up and shutdown, dropping a route
// plan_points.h    start, destination, waypoints and avoid points (slots 0-16)
// waypoint_marks.h names of leg ends, passed marks, route cancellation
// avoid_items.h    avoid items and their hand-over to the search
// catalog_routes.h routes of the data catalogue by their kind's catalogue key
// point_checks.h   distance, link and district checks of the plan points
// plan_request.h   the plan request driver (slot 28) and its result record
// route_sets.h     route sets of several kinds and the route choice
// route_kinds.h    route keys, route selection, kind switching and suspension
// alternatives.h   alternative routes with link penalties in the search
// replan.h         re-plan due test, re-plan from position, avoid a route link
// route_queries.h  route link cursor, route extent, distance of a link
// route_link_list.h the route link list; road names, numbers, ids and
//                  attribute codes of route links
// route_hit_test.h whether a tap hits a held route
// route_info.h    route records one by one, plan options, date, callbacks
// route_options.h  route following's options and planning switches
// route_notices.h  the re-plan prompt, the route event notice, notice resets
// route_walks.h    road ids ahead, shape along roads, item-walk helpers
// online_plan.h   online route planning through the host's route service
// params_file.h    the route parameters file "RpParams.qvd"
// previous_route.h the kept previous route, comparison box and way back
// draw_routes.h    drawing held routes and the comparison view into windows
// snapshot.h       route snapshots in caller buffers
// stored_forms.h   byte layouts of plan points, items, penalties, request
// truck_params.h   the request's vehicle record and derived truck parameters
// traffic_overlay.h the traffic overlay of a catalogue route (online transport)
// route_traffic.h  the overlay on the module state and the platform timers
// rp_api.h         the interface table (registry id 5) and the core hooks
#pragma once

#include "rp/module/alternatives.h"
#include "rp/module/avoid_items.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/draw_routes.h"
#include "rp/module/module_state.h"
#include "rp/module/online_plan.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "rp/module/point_checks.h"
#include "rp/module/previous_route.h"
#include "rp/module/replan.h"
#include "rp/module/route_events.h"
#include "rp/module/route_hit_test.h"
#include "rp/module/route_info.h"
#include "rp/module/route_kinds.h"
#include "rp/module/route_link_list.h"
#include "rp/module/route_notices.h"
#include "rp/module/route_options.h"
#include "rp/module/route_queries.h"
#include "rp/module/route_sets.h"
#include "rp/module/route_traffic.h"
#include "rp/module/route_walks.h"
#include "rp/module/rp_api.h"
#include "rp/module/snapshot.h"
#include "rp/module/stored_forms.h"
#include "rp/module/traffic_overlay.h"
#include "rp/module/truck_params.h"
#include "rp/module/waypoint_marks.h"
