// Guidance: what the folder offers.
//
//   guide_work.h         the work area, the ring entry and segment records, the context
//   guide_objects.h      the guidance object record, its slots and the tests on objects
//   route_ring.h         the route-link ring's operations
//   route_follow.h       the ring against the planned route: refill, top-up, advance
//   link_info.h          road links as guidance reads them, turn angles and classes
//   road_stretch.h       road stretches and the membership tests
//   branch_decisions.h   same road, competing branches, sides, announced classes, forks
//   junction_analysis.h  the branches of a junction of the route
//   object_scan.h        the object scan and the junction recognizers
//   route_facilities.h   the facilities ahead on a marked road
//   guide_params.h       start-up, shutdown and the guidance parameters
//   object_upkeep.h      the objects kept current: rebuild, advance, joins, route sums
//   guide_update.h       the per-fix update, the restart and the options rebuild
//   prompt_events.h      what guidance tells the prompt scheduler
//   route_distances.h    the route total and what is left to each waypoint
//   maneuver_list.h      the turn-by-turn list of the whole route
//   upcoming_maneuvers.h the main list, the maneuvers ahead and the exit list
//   object_queries.h     what route following and drawing read of the objects
//   sim_drive.h          the simulated drive's vehicle stepped along the route
#pragma once

#include "guide/branch_decisions.h"
#include "guide/guide_objects.h"
#include "guide/guide_params.h"
#include "guide/guide_update.h"
#include "guide/guide_work.h"
#include "guide/junction_analysis.h"
#include "guide/link_info.h"
#include "guide/maneuver_list.h"
#include "guide/object_queries.h"
#include "guide/object_scan.h"
#include "guide/object_upkeep.h"
#include "guide/prompt_events.h"
#include "guide/route_distances.h"
#include "guide/road_stretch.h"
#include "guide/route_facilities.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"
#include "guide/sim_drive.h"
#include "guide/upcoming_maneuvers.h"
