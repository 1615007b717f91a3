// Guidance as a module of the engine: started by engine creation with the
// route options guidance begins with, and run on every fix the location
// update matches through its route-following hook. The simulated drive
// (sim/) and the route-following events module with the traffic along the
// route (traffic/) are modules of their own.
#include "guide/guide_module.h"

#include <atomic>
#include <new>

#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "guide/guide_params.h"
#include "guide/guide_update.h"
#include "guide/prompt_events.h"
#include "guide/route_follow.h"
#include "guide/route_options.h"
#include "loc/module.h"
#include "rp/module.h"

namespace {

TmqGuideEngine g_engine;
TmqCore* g_core = nullptr;
// The route changed (or none was followed yet): the next fix restarts
// guidance on it.
bool g_restart = true;
// The route changed since route following last took one up (planning may
// run on the worker thread; the steps run on the fix's thread).
std::atomic<bool> g_newRoute{true};
TmqRouteFollowSteps g_steps{};
void (*g_trafficStep)() = nullptr;

void route_changed() {
  g_restart = true;
  g_newRoute = true;
}

// The route store and the matched position exist once route planning and
// positioning have started; the route store tells guidance of every change.
void bind() {
  TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  if (store != g_engine.route) {
    g_engine.route = store;
    g_restart = true;
    g_newRoute = true;
  }
  if (store != nullptr) {
    TmqRouteChangedFn* free_slot = nullptr;
    bool found = false;
    for (TmqRouteChangedFn& fn : store->changedCallbacks) {
      if (fn == route_changed) found = true;
      if (fn == nullptr && free_slot == nullptr) free_slot = &fn;
    }
    if (!found && free_slot != nullptr) *free_slot = route_changed;
  }
  TmqHcLocState* L = tmq_hc_loc_GetState();
  g_engine.matched = L != nullptr ? &L->matched : nullptr;
}

void unbind() {
  if (TmqRouteStore* store = tmq_hc_rp_GetRouteStore())
    for (TmqRouteChangedFn& fn : store->changedCallbacks)
      if (fn == route_changed) fn = nullptr;
  g_engine.route = nullptr;
  g_engine.matched = nullptr;
}

class RouteLock {
 public:
  RouteLock() : lock_(g_core != nullptr && g_core->state != nullptr ? g_core->state->routeLock1 : nullptr) {
    if (lock_ != nullptr && g_core->portApi.enterLock != nullptr) g_core->portApi.enterLock(lock_);
  }
  ~RouteLock() {
    if (lock_ != nullptr && g_core->portApi.leaveLock != nullptr) g_core->portApi.leaveLock(lock_);
  }
  RouteLock(const RouteLock&) = delete;
  RouteLock& operator=(const RouteLock&) = delete;

 private:
  TmqLock lock_;
};

// The location update's route-following step (run with the voice queue
// held): the update, then the due prompt is queued. Its result is not used.
int follow_route(void*, int32_t, int32_t) {
  RouteLock lock;
  tmq_gd_FollowRoute();
  if (g_steps.perFix != nullptr) g_steps.perFix();
  if (const auto queue = tmq_gd_GetPromptEvents().queueDuePrompt) queue();
  return 0;
}

void install_follow(bool on) {
  TmqLocUpdateHooks h = tmq_hc_loc_GetUpdateHooks();
  h.follow_route = on ? follow_route : nullptr;
  tmq_hc_loc_SetUpdateHooks(&h);
}

uint32_t state_size() { return sizeof(TmqGuideWork); }

int start(TmqContext* context, const TmqCreateParams* params) {
  if (context == nullptr || context->engine == nullptr || context->engine->guidanceState == nullptr) return -1;
  g_core = context->core;
  g_engine = TmqGuideEngine{};
  g_engine.work = new (context->engine->guidanceState) TmqGuideWork{};
  g_engine.maxViaPoints = static_cast<int16_t>(params != nullptr && params->countG > 0 ? params->countG : 0);
  tmq_gd_SetEngine(&g_engine);
  if (const int r = tmq_gd_Init(&g_engine); r != 0) return r;
  const TmqGuideRouteOptions defaults = tmq_gd_DefaultRouteOptions();
  tmq_gd_ApplyRouteOptions(&g_engine, &defaults, 0);
  // Route planning announces no exits of its own.
  tmq_gd_SetParam(&g_engine, 108, 0);
  g_restart = true;
  g_newRoute = true;
  install_follow(true);
  return 0;
}

void release(TmqContext*) {
  install_follow(false);
  unbind();
  tmq_gd_Shutdown(&g_engine);
  tmq_gd_SetEngine(nullptr);
  g_engine = TmqGuideEngine{};
  g_core = nullptr;
}

}  // namespace

void tmq_gd_SetFollowSteps(const TmqRouteFollowSteps* steps) { g_steps = steps ? *steps : TmqRouteFollowSteps{}; }

void tmq_gd_RunPerFixSteps() {
  if (g_steps.perFix != nullptr) g_steps.perFix();
  if (g_trafficStep != nullptr) g_trafficStep();
}

void tmq_gd_SetTrafficStep(void (*step)()) { g_trafficStep = step; }

TmqGuideEngine* tmq_gd_ModuleEngine() { return g_engine.work != nullptr ? &g_engine : nullptr; }

void tmq_gd_BindRoute() {
  if (g_engine.work != nullptr) bind();
}

namespace {

// A route taken up between fixes, before the vehicle's run mode on it was
// known for sure: the next fix checks the mode.
bool g_takenUpBetweenFixes = false;

// The matched position's run mode of walking navigation.
constexpr int32_t kWalkingRunMode = 1;
bool walks(int32_t mode) { return mode == kWalkingRunMode; }

// Takes up the route that changed: guidance restarts on it (from the
// vehicle when it is matched onto a road, else from the route's start).
int take_up() {
  if (g_newRoute.exchange(false)) {
    // A route is taken up as its guidance data open: guidance walks or
    // drives by the run mode the route was planned in. Start-up ran before
    // positioning existed and could not copy it.
    g_engine.work->runMode = g_engine.matched != nullptr ? g_engine.matched->navMode : 0;
    if (g_steps.newRoute != nullptr) g_steps.newRoute();
  }
  if (!g_restart) return 0;
  const int r = tmq_gd_Restart(&g_engine);
  if (r == 0) g_restart = false;
  return r;
}

}  // namespace

int tmq_gd_FollowRoute() {
  if (g_engine.work == nullptr) return -1;
  bind();
  if (!tmq_gd_HasRoute(&g_engine)) {
    g_restart = true;
    return tmq_gd_Update(&g_engine);
  }
  if (g_takenUpBetweenFixes) {
    g_takenUpBetweenFixes = false;
    const int32_t mode = g_engine.matched != nullptr ? g_engine.matched->navMode : 0;
    if (walks(mode) != walks(g_engine.work->runMode)) g_newRoute = g_restart = true;
  }
  if (g_newRoute || g_restart) return take_up();
  return tmq_gd_Update(&g_engine);
}

int tmq_gd_TakeUpRoute() {
  if (g_engine.work == nullptr) return -1;
  bind();
  if (!tmq_gd_HasRoute(&g_engine)) return kGuideNoRoute;
  if (!g_newRoute && !g_restart) return 0;
  g_takenUpBetweenFixes = true;
  return take_up();
}

void tmq_guide_FillCoreHooks(TmqModuleHooks* h) {
  h->guidanceStateSize = state_size;
  h->guidanceStart = start;
  h->guidanceRelease = release;
  h->routeFollowingReset = [] { g_restart = true; };
}
