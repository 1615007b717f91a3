// Route following as other folders use it: the per-fix step, road notices,
// options, state, junction pictures, maneuver lists, names ahead and the
// route summary.
#pragma once

// The per-fix step of route following.
#include "rp/follow/follow_driver.h"

// Road notices along the drive.
#include "rp/follow/follow_notices.h"

// Route options as pages set them.
#include "rp/follow/follow_options.h"

// Route following's state.
#include "rp/follow/follow_state.h"

// Junction pictures handed out to the pages and the map module at a junction.
#include "rp/follow/junction_pictures.h"

// Maneuver lists for the route pages.
#include "rp/follow/maneuver_lists.h"

// Names of the guidance objects ahead.
#include "rp/follow/names_ahead.h"

// The route summary.
#include "rp/follow/route_summary.h"
