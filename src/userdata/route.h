// The route files of the user data: the route-scheme store behind route
// planning's slots 40 to 52, the multi-route file, the online routes and the
// reference-route file.
#pragma once

// The multi-route file "MultiRoutes.qvd".
#include "userdata/route/multi_routes.h"

// The five online-route files of the user-data folder ("OnlineRoute1" to "OnlineRoute5").
#include "userdata/route/online_routes.h"

// The reference-route file "ORouteParams.qvd".
#include "userdata/route/reference_route.h"

// The route-scheme store's slots 40 to 52 of the route-planning table.
#include "userdata/route/scheme_api.h"

// The records of the route-scheme store.
#include "userdata/route/scheme_records.h"

// The route-scheme store.
#include "userdata/route/scheme_store.h"
