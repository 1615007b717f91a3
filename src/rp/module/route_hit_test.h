// Whether a tap on the map hits one of the routes the module holds: each
// candidate route is drawn through the renderer with a point hook that
// measures the tap's distance to the drawn stretch, and the first route that
// passes within the tolerance wins.
#pragma once

#include <cstdint>

#include "rp/record/route_record.h"
#include "util/geo_types.h"

// What the hook is handed: the tapped point (cleared on a hit) and the
// tolerance, both in the drawing's units.
struct TmqRouteHit {
  const TmqMapPoint* point = nullptr;
  int32_t tolerance = 0;
};

// The point hook: a stretch of drawn points [first, end), a scratch array and
// its capacity. -1 (a hit: stop drawing) or 0.
int32_t tmq_hc_rp_HitHook(TmqRouteHit* hit, const TmqMapPoint* points, int32_t first, int32_t end,
                          TmqMapPoint* scratch, int32_t capacity);

// The renderer's route drawing with a point hook (view: the drawing view).
using TmqRouteHitDrawFn = int32_t (*)(const void* view, const TmqRouteStore* route, TmqRouteHit* hit);
// Null: the module's stand-in, which hands the route's node points to the hook
// as one stretch in map units.
void tmq_hc_rp_SetHitDrawer(TmqRouteHitDrawFn fn);

// -22 no view or count < 1; -29 route sets not configured; -1 no held plan
// type; -28 a single type without alternatives; 0 no hit. A held route i
// hit: plan type | (i + 1) << 8, or plan type | class << 11 for a vehicle's
// class routes. Without held routes: the kind (1, 2, 16, 8) of the route-set
// record hit.
int32_t tmq_hc_rp_HitTestRoutes(const TmqMapPoint* point, int32_t tolerance, int32_t count,
                                const void* view);  // slot 78
