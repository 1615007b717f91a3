// The route-planning module as other folders use it, without the planner and
// the search behind it (rp.h): its state, plan points and marks, route kinds and
// options, the previous route, the parameters file, re-planning and route walks.
#pragma once

// The route-planning module's state.
#include "rp/module/module_state.h"

// Plan points.
#include "rp/module/plan_points.h"

// Names of the leg ends, the passed and dropped marks of waypoints.
#include "rp/module/waypoint_marks.h"

// Avoid items of the route request.
#include "rp/module/avoid_items.h"

// Route kinds, route keys and route selection.
#include "rp/module/route_kinds.h"

// Route following's options as route planning reads them.
#include "rp/module/route_options.h"

// The previous route.
#include "rp/module/previous_route.h"

// The route parameters file "RpParams.qvd".
#include "rp/module/params_file.h"

// The route link list of the held route and the road texts, ids and codes of its links.
#include "rp/module/route_link_list.h"

// Walks along the held route.
#include "rp/module/route_walks.h"

// Reading the held route record by record: links, segments, shape items and their counts.
#include "rp/module/route_info.h"

// Counts of what the held route passes.
#include "rp/module/route_events.h"

// Re-planning requests.
#include "rp/module/replan.h"

// The plan request driver.
#include "rp/module/plan_request.h"

// The checks of the plan's points before a run.
#include "rp/module/point_checks.h"
