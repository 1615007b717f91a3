// Guidance as a module of the engine (its part of the core's hook table is
// filled by tmq_guide_FillCoreHooks, core/module_hooks.h).
#pragma once

#include "guide/guide_work.h"

// The engine record guidance runs on once engine creation started it; null
// before.
TmqGuideEngine* tmq_gd_ModuleEngine();
// Binds guidance to the current route and matched position, as the first
// route-following step does; for readers of the route before any fix (the
// route summary of the route pages).
void tmq_gd_BindRoute();
// One route-following step on the current route: guidance restarts on a
// route that changed, else the per-fix update runs. The update's result;
// -1 before guidance started. The caller holds the route-record lock.
int tmq_gd_FollowRoute();
// Takes up a route that changed without following the vehicle: guidance
// restarts on it, so that the route's objects, distances and times are there
// before the first fix on it. 0 when guidance holds the route; kGuideNoRoute
// without one; -1 before guidance started. The caller holds the
// route-record lock.
int tmq_gd_TakeUpRoute();

// What route following runs beside guidance (null entries: nothing): once
// per fix, after the route-following step and before the due guidance prompt
// is queued; and once when a new route is taken up. Engine creation fills
// them with the user-data checks.
struct TmqRouteFollowSteps {
  void (*perFix)();
  void (*newRoute)();
};
void tmq_gd_SetFollowSteps(const TmqRouteFollowSteps* steps);
// Runs the per-fix step beside guidance (route following's driver calls it).
void tmq_gd_RunPerFixSteps();
// The traffic along the route, run once per fix after the steps above (null:
// nothing); the route-following events module sets it while it exists.
void tmq_gd_SetTrafficStep(void (*step)());
