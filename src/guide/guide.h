// Guidance: what the folder offers.
//
//   guide_work.h     the work area, the ring entry and segment records, the context
//   route_ring.h     the route-link ring's operations
//   route_follow.h   the ring against the planned route: refill, top-up, advance
//   link_info.h      road links as guidance reads them, turn angles and classes
//   guide_params.h   start-up, shutdown and the guidance parameters
#pragma once

#include "guide/guide_params.h"
#include "guide/guide_work.h"
#include "guide/link_info.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"
