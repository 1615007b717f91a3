// Guidance as a module of the engine (its part of the core's hook table is
// filled by tmq_guide_FillCoreHooks, core/module_hooks.h).
#pragma once

#include "guide/guide_work.h"

// The engine record guidance runs on once engine creation started it; null
// before.
TmqGuideEngine* tmq_gd_ModuleEngine();
// One route-following step on the current route: guidance restarts on a
// route that changed, else the per-fix update runs. The update's result;
// -1 before guidance started. The caller holds the route-record lock.
int tmq_gd_FollowRoute();
