// The route-following driver and the module's hooks into the core and the
// location update.
#include "rp/follow/follow_driver.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/routes.h"
#include "guide/guide_module.h"
#include "guide/guide_work.h"
#include "guide/object_queries.h"
#include "loc/module.h"
#include "rp/follow/follow_notices.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/names_ahead.h"
#include "rp/follow/next_object.h"
#include "rp/follow/road_names.h"
#include "rp/follow/route_prompts.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "rp/module/replan.h"
#include "rp/module/waypoint_marks.h"
#include "tile/module.h"
#include "voice/camera.h"
#include "voice/objects_ahead.h"
#include "voice/voice.h"

namespace {

using guide_object::sub_kind;

// Room for one run's prompt codes. The array lives on the stack in tmq_hc_rp_FollowRoute, and this
// number is handed to tmq_hc_rp_FillPromptText as its capacity.
constexpr int32_t kPromptCodes = 32;
constexpr int32_t kPointDestination = 2;

// The one state record of route following. start() publishes its address through
// tmq_hc_rp_SetFollowState and release() withdraws the address without freeing anything; the
// route-record lock hooks read routeLock from it directly.
TmqHcFollowState g_record;

// What the core's hooks held before route following took them over.
int (*g_guidanceStart)(TmqContext*, const TmqCreateParams*) = nullptr;
void (*g_guidanceRelease)(TmqContext*) = nullptr;
// Called directly by tmq_hc_rp_RequestGuidanceRestart. The hook table's slot holds reset() by
// then, so going through the table instead would lead from reset() back into itself.
void (*g_guidanceRestart)() = nullptr;

// Nine bits hold 0 to 511. The cast gives a negative heading a defined bit pattern, so -1 becomes
// 0x1FF.
uint32_t heading_bits(int16_t heading) { return static_cast<uint32_t>(heading) & 0x1FF; }

// The change-test values of this fix in moduleFlags form.
uint32_t change_bits(uint16_t routeState, const TmqLocOutput& o) {
  using namespace follow_flag;
  // Each value is shifted to its place and cut by its mask, so an oversized one cannot spill into
  // a neighbour. A status of 0x0A000000 gives match class 2 (bits 24-26) and GPS state 1 (bits
  // 27-28).
  return ((static_cast<uint32_t>(routeState) << kSavedRouteStateShift) & kSavedRouteStateMask) |
         ((heading_bits(o.heading) << kSavedHeadingShift) & kSavedHeadingMask) |
         ((((o.status >> 24) & 7) << kSavedMatchClassShift) & kSavedMatchClassMask) |
         ((((o.status >> 27) & 3) << kSavedGpsStateShift) & kSavedGpsStateMask);
}
// Must cover exactly the fields change_bits fills. A field filled there but missing here would
// make the comparison fail whenever it is nonzero, and every such fix would be rebuilt.
constexpr uint32_t kChangeMask = follow_flag::kSavedRouteStateMask | follow_flag::kSavedHeadingMask |
                                 follow_flag::kSavedMatchClassMask | follow_flag::kSavedGpsStateMask;

// Clears the fields of the guidance state before routeTime and the ahead
// points.
void clear_fix_fields(TmqHcFollowState* s) {
  // Depends on the field order of TmqGuideState: everything declared before routeTime is zeroed,
  // routeTime and what follows survive. Moving a field across that border changes whether it
  // outlives a fix.
  std::memset(static_cast<void*>(&s->guide), 0, offsetof(TmqGuideState, routeTime));
  // Resetting the count is enough to empty the list; the old points stay in memory behind it.
  s->aheadPoints.count = 0;
}

void release_snapshot(int type) {
  if (TmqHcMapState* map = tmq_hc_map_GetState()) tmq_hc_map_ReleaseSnapshot(map, type);
}

// A hook that is not installed reads as -1, the same answer as no current track, so callers need a
// single test.
int32_t current_track() {
  int32_t (*current)() = tmq_hc_Hooks()->storesTrackCurrent;
  return current != nullptr ? current() : -1;
}

// The guidance path of a full run (steps up to the road names).
int32_t guidance_path(TmqHcFollowState* s, TmqGuideEngine* engine, int32_t kind, uint32_t previousView,
                      int32_t previousStart, int32_t previousDistance, int32_t key[3],
                      std::unique_ptr<TmqFollowObjectHead[]>& heads, int32_t* countOut) {
  TmqGuideState& g = s->guide;
  // A refresh between fixes takes up a new route, so that its first object,
  // the road after it and the route's distance and time show before the
  // first fix on it.
  if (kind == kFollowUpdate)
    tmq_gd_FollowRoute();
  else
    tmq_gd_TakeUpRoute();
  // The count is taken after guidance has moved on or taken up the route, because either step can
  // change the objects ahead.
  const int32_t count = tmq_gd_GetObjectCount(engine);
  *countOut = count;
  // At least one element is allocated, so heads.get() is a real pointer even with no objects. The
  // nothrow form turns lack of memory into a status instead of an exception.
  heads.reset(new (std::nothrow) TmqFollowObjectHead[count > 0 ? count : 1]);
  if (!heads) return kFollowNoMemory;
  const TmqLocOutput& o = engine->matched->output;
  const int matchClass = static_cast<int>((o.status >> 24) & 7);
  const bool matched = count >= 1 && (matchClass == 1 || matchClass == 2);
  tmq_hc_rp_FillRemaining(engine, &g);
  int16_t next = -1;
  // A failed query comes back with kFollowGuideError added, so its result 3 leaves as 1003 and
  // stays distinct from the driver's own codes. next keeps -1 if no next object is found.
  if (const int32_t r = tmq_hc_rp_FillNextObject(engine, &g, &next, &s->aheadPoints, heads.get(), count); r != 0)
    return kFollowGuideError + r;
  const int32_t inRange = next >= 0 ? tmq_gd_NextObjectInRange(engine) : 0;
  if (const int32_t r = tmq_hc_rp_ChooseView(engine, s, heads.get(), next, inRange, key); r != 0) return r;
  // Has to follow tmq_hc_rp_ChooseView and precede the test below: the switches act on the chosen
  // view, and road names are listed only if the view that remains is 0.
  tmq_hc_rp_SetViewMode(g, tmq_hc_rp_ApplyViewSwitches(tmq_hc_rp_ViewMode(g), s->moduleFlags));

  // Road names of the objects ahead while no view is up.
  int32_t filled = 0;
  if (matched && tmq_hc_rp_ViewMode(g) == 0) {
    const bool ring = (s->moduleFlags & follow_flag::kRingReferences) != 0;
    for (int32_t j = 0; j < count; ++j) {
      // Works on a copy, because the prompt step later reads the same heads and must see the
      // object's own data.
      TmqFollowObjectHead h = heads[j];
      const TmqGuideObject& obj = engine->work->objects.slots[j];
      // For this kind of object the name is looked up with the first sub-object's data, while the
      // position stays that of the object itself.
      if (h.common.type == 8 && sub_kind(h.common) == 1 && obj.subCount > 0) {
        const int32_t x = h.common.x, y = h.common.y;
        h.common = obj.subs[0].common;
        h.common.x = x;
        h.common.y = y;
      }
      // The count before the call is the index the next entry will take: with two names listed, a
      // successful fill leaves the new one in roadNames[2].
      const uint32_t n = tmq_hc_rp_RoadNameCount(g);
      if (tmq_hc_rp_FillRoadNames(engine, h, &g, ring ? j : -1) == 0) {
        tmq_hc_rp_MarkChainedPrompt(j, &g.roadNames[n]);
        ++filled;
      }
    }
  }
  // Reached not only when no name was found but also when a view is up or the fix is not matched,
  // since the loop is skipped then. Entry 0 is filled either way.
  if (filled == 0) {
    if (count == 0) {
      // With no object left, the destination itself becomes the entry, at the remaining distance
      // to it.
      TmqRoadNameEntry& e = g.roadNames[0];
      e.viewStartDistance = g.routeLength;
      e.distance = g.destDistance;
      e.flags = road_name::kKindDestination;
      if (const TmqPlanPoint* d = tmq_hc_rp_GetPlanDestination(); d != nullptr && tmq_hc_rp_PointSet(*d)) {
        e.x = d->x;
        e.y = d->y;
      }
      tmq_hc_rp_GetPointName(kPointDestination, 0, e.name, kRoadNameUnits);
    } else {
      // Without a next object the first one stands in; the index is valid because this branch has
      // a nonzero count.
      const int32_t index = next >= 0 ? next : 0;
      if (const int r = tmq_hc_rp_FillNextRoadNumber(engine, heads[index], nullptr, previousView, index,
                                                     previousDistance, previousStart, &g);
          r != 0)
        return kFollowGuideError + r;
      tmq_hc_rp_MarkChainedPrompt(index, &g.roadNames[0]);
    }
  }
  // Named objects ahead are not listed yet, so they are never announced.
  g.infoWord &= ~guide_word::kAheadNamesReady;
  return kFollowOk;
}

}  // namespace

void tmq_hc_rp_MarkChainedPrompt(int32_t, TmqRoadNameEntry* e) {
  if (e != nullptr) e->flags &= ~(road_name::kChainValid | road_name::kChainIndexMask);
}

void tmq_hc_rp_RequestGuidanceRestart() {
  if (g_guidanceRestart != nullptr) g_guidanceRestart();
}

// Runs in three stages: leave if following is switched off, rebuild the guidance state under the
// route lock if the fix changed or the run is forced, then let the map check the district. The
// second parameter is not used. Errors travel in status rather than by early return, so that the
// clean-up at the end of the rebuild is reached.
int32_t tmq_hc_rp_FollowRoute(int32_t kind, int32_t) {
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (s == nullptr || L == nullptr || (L->input.flags & kLocFlagFollowRoute) == 0) return kFollowSwitchedOff;
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  const TmqLocOutput& o = L->matched.output;
  // Taken before the flag may be hidden for a history track. This copy feeds the change test and
  // is what gets written back at the end.
  const uint16_t routeState = store != nullptr ? store->valid : 0;

  // A fix without change rebuilds nothing.
  const bool unchanged = kind != kFollowForced && o.x == s->lastX && o.y == s->lastY &&
                         (s->moduleFlags & kChangeMask) == change_bits(routeState, o);
  int32_t status = kFollowOk;
  // -2 marks a key that must not be stored. A rebuild starts from -1, and a single element of -2
  // at the end leaves the earlier pictureKey in place.
  int32_t key[3] = {-2, -2, -2};
  const uint32_t startView = tmq_hc_rp_ViewMode(s->guide);
  if (!unchanged) {
    // Lives to the end of this block, so the district announcement further down runs after it is
    // gone.
    TmqFollowRouteLock lock;
    const bool track = current_track() != -1;
    key[0] = key[1] = key[2] = -1;
    // Start and distance of the view on show must be read now, because the clearing and the new
    // run overwrite entry 0. They count as 0 if no view was up.
    const int32_t previousStart = startView != 0 ? s->guide.roadNames[0].viewStartDistance : 0;
    const int32_t previousDistance = startView != 0 ? s->guide.roadNames[0].distance : 0;
    // The old count tells the notice step which pairs still hold something from the last run.
    // Zeroing the stored one means a run without a notice ends at 0.
    const int32_t previousNotices = tmq_hc_rp_NoticeCountOf(*s);
    tmq_hc_rp_SetNoticeCountOf(*s, 0);
    clear_fix_fields(s);
    tmq_hc_rp_FreeAheadNames(engine, s);
    std::unique_ptr<TmqFollowObjectHead[]> heads;
    int32_t count = 0;
    // Between fixes guidance may not have met positioning yet.
    if (engine != nullptr && engine->matched == nullptr) tmq_gd_BindRoute();
    const bool guide = routeState == 1 && !track && engine != nullptr && engine->matched != nullptr;
    if (track && store != nullptr) {
      // While a history track is current the route is hidden from guidance. There must be no
      // return between here and the block that writes routeState back, or the route would stay
      // invalid.
      tmq_hc_rp_GuidanceLock();
      store->valid = 0;
      tmq_hc_rp_GuidanceUnlock();
    }
    if (guide) {
      status = guidance_path(s, engine, kind, startView, previousStart, previousDistance, key, heads, &count);
    } else if (kind == kFollowUpdate && engine != nullptr) {
      // Guidance still follows the vehicle (and notices a route that ends).
      tmq_gd_FollowRoute();
    }
    if (status == kFollowOk) {
      // Prompts: the route's own, then the road notices ahead.
      TmqPhraseCode codes[kPromptCodes];
      // The source bits are dropped on each rebuild and set again only if one of the checks below
      // finds a notice; otherwise the last notice would seem to go on.
      s->guide.noticeWord &= ~kNoticeSourceMask;
      if (!track && engine != nullptr)
        tmq_hc_rp_FillPromptText(s, engine, guide ? heads.get() : nullptr, codes, kPromptCodes);
      tmq_hc_rp_RunNoticeChecks(s, previousNotices, o.x, o.y, routeState == 1 && !track);
    }
    if (status == kFollowOk && key[0] != -2 && key[1] != -2 && key[2] != -2)
      std::memcpy(s->pictureKey, key, sizeof key);
    // A failed run must not leave half-filled fields. The position and change bits are stored on
    // success only, so the next call is compared with the last good run.
    if (status != kFollowOk) clear_fix_fields(s);
    if (status == kFollowOk) {
      s->lastX = o.x;
      s->lastY = o.y;
      s->moduleFlags = (s->moduleFlags & ~kChangeMask) | change_bits(routeState, o);
      // Raised only on the step from no view to a view, not on each fix while one stays up.
      if (startView == 0 && tmq_hc_rp_ViewMode(s->guide) != 0) tmq_hc_map_SetRouteViewFlag(1);
    }
    // Snapshot 0 is kept only while view 3, view 4 or one of the pattern views is up; with any
    // other view it is released.
    const uint32_t view = tmq_hc_rp_ViewMode(s->guide);
    if (view != 3 && view != 4 && (view < view_mode::kFirstPattern || view > view_mode::kLastPattern))
      release_snapshot(0);
    if (track && store != nullptr) {
      tmq_hc_rp_GuidanceLock();
      store->valid = routeState;
      tmq_hc_rp_GuidanceUnlock();
    }
  }
  // The map's district check: a new district is announced (route option bit
  // 9); on a fix without change only a prompt not yet spoken is queued again.
  tmq_hc_map_AnnounceDistrictChange(unchanged ? nullptr : tmq_hc_map_GetState(), s->options.optFlags);
  return status;
}

namespace {

// The per-fix steps run whatever the driver returned. Following being switched off is a normal
// condition, so the location update gets 0 for it.
int follow_route_hook(void*, int32_t kind, int32_t locked) {
  const int32_t r = tmq_hc_rp_FollowRoute(kind, locked);
  tmq_gd_RunPerFixSteps();
  return r == kFollowSwitchedOff ? 0 : r;
}

int replan_due_hook(void*, const TmqLocOutput* output) {
  return output != nullptr && tmq_hc_rp_IsReplanDue(output->status) != 0 ? 1 : 0;
}

// The route-record lock around the whole location update.
void lock_route_record(void*) {
  // Entering and leaving test the same conditions, lock present and port function present, so that
  // neither is called without the other on a normally set up core.
  const TmqCore* core = tmq_hc_GetCore();
  if (g_record.routeLock != nullptr && core != nullptr && core->portApi.enterLock != nullptr)
    core->portApi.enterLock(g_record.routeLock);
}
void unlock_route_record(void*) {
  const TmqCore* core = tmq_hc_GetCore();
  if (g_record.routeLock != nullptr && core != nullptr && core->portApi.leaveLock != nullptr)
    core->portApi.leaveLock(g_record.routeLock);
}

// The route store's valid flag, which the location update hides from
// positioning while a history track is current, and the guidance lock it
// changes the flag under.
uint16_t route_valid(void*) {
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  return store != nullptr ? store->valid : 0;
}
void set_route_valid(void*, uint16_t valid) {
  if (TmqRouteStore* store = tmq_hc_rp_GetRouteStore()) store->valid = valid;
}
void lock_guidance(void*) { tmq_hc_rp_GuidanceLock(); }
void unlock_guidance(void*) { tmq_hc_rp_GuidanceUnlock(); }

void cancel_route_prompts(int allow) { tmq_hc_rp_CancelRoutePromptsNow(allow); }
// Guidance ends the route when it has no object left: the route-planning
// module cancels it and tells the host.
void cancel_route() { tmq_hc_rp_CancelRoute(); }
void rearm_route_prompt() { tmq_hc_rp_RestartRouteStartPrompt(tmq_gd_ModuleEngine()); }

// Starts from the hooks already in place and writes the whole table back, so fields not set here
// keep their values. Passing false empties the same slots that true fills.
void install(bool on) {
  TmqLocUpdateHooks h = tmq_hc_loc_GetUpdateHooks();
  h.follow_route = on ? follow_route_hook : nullptr;
  h.replan_due = on ? replan_due_hook : nullptr;
  h.lock_route = on ? lock_route_record : nullptr;
  h.unlock_route = on ? unlock_route_record : nullptr;
  h.route_valid = on ? route_valid : nullptr;
  h.set_route_valid = on ? set_route_valid : nullptr;
  h.lock_guidance = on ? lock_guidance : nullptr;
  h.unlock_guidance = on ? unlock_guidance : nullptr;
  tmq_hc_loc_SetUpdateHooks(&h);
  // The voice module's route-text slots silence and re-arm the start prompt.
  TmqVoiceNeighbours* n = tmq_voice_Neighbours();
  n->cancelRoutePrompts = on ? cancel_route_prompts : nullptr;
  n->rearmRoutePrompt = on ? rearm_route_prompt : nullptr;
  tmq_hc_map_SetRoadNoticeDrawing(on ? tmq_hc_rp_DrawRoadNoticesInWindow : nullptr);
  // Needs the guidance engine to exist, which is why start() lets guidance start first and
  // release() calls this before guidance is released.
  if (TmqGuideEngine* engine = tmq_gd_ModuleEngine()) engine->cancelRoute = on ? cancel_route : nullptr;
}

// Guidance starts first, and its failure is returned before anything here is set up. The state is
// then published and initialised, and only at the end are the hooks installed, so no location
// update can enter the driver with a half-built state.
int start(TmqContext* context, const TmqCreateParams* params) {
  if (g_guidanceStart != nullptr)
    if (const int r = g_guidanceStart(context, params); r != 0) return r;
  TmqCore* core = context != nullptr ? context->core : nullptr;
  // Stays null without a core or core state; the route-record lock hooks then do nothing.
  g_record.routeLock = core != nullptr && core->state != nullptr ? core->state->routeLock1 : nullptr;
  tmq_hc_rp_SetFollowState(&g_record);
  tmq_hc_rp_InitModule(tmq_gd_ModuleEngine(), &g_record);
  tmq_hc_rp_ResetGuideState(&g_record);
  tmq_hc_rp_ForgetCameraRoads();
  tmq_voice_InitObjectsAhead();
  void (*const loaded[3])() = {tmq_hc_rp_LoadCatalogueRouteNotices, nullptr, nullptr};
  tmq_hc_SetRouteChangeHooks(loaded);
  install(true);
  return 0;
}

// Undoes start() from the outside in: hooks first, so no new run begins, then the route watch,
// then the state pointer, and guidance last because the steps before still use its engine.
void release(TmqContext* context) {
  install(false);
  tmq_hc_rp_StopNoticeWatch();
  tmq_hc_SetRouteChangeHooks(nullptr);
  tmq_hc_rp_SetFollowState(nullptr);
  if (g_guidanceRelease != nullptr) g_guidanceRelease(context);
}

void reset() {
  if (tmq_hc_rp_GetRouteState() != nullptr)
    tmq_hc_rp_ResetRouteFollowingState();
  else
    tmq_hc_rp_RequestGuidanceRestart();
}

// Copies the options as raw words; follow_notices.cpp asserts that they are exactly five. On -1
// the caller's array is left untouched.
int option_words(uint32_t words[5]) {
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  if (s == nullptr) return -1;
  std::memcpy(words, &s->options, sizeof s->options);
  return 0;
}

// Without a state both plan switches read as on.
uint32_t list_flags() {
  const TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  return s != nullptr ? s->listFlags : (list_flag::kPlanSwitch1 | list_flag::kPlanSwitch2);
}

}  // namespace

// The earlier entries must be saved before they are replaced, because start(), release() and
// reset() pass on to them. Run it once per filled table: a second pass would save start() as its
// own predecessor and make it call itself.
void tmq_follow_FillCoreHooks(TmqModuleHooks* h) {
  g_guidanceStart = h->guidanceStart;
  g_guidanceRelease = h->guidanceRelease;
  g_guidanceRestart = h->routeFollowingReset;
  h->guidanceStart = start;
  h->guidanceRelease = release;
  h->routeFollowingReset = reset;
  h->routePromptsCancel = cancel_route_prompts;
  // The engine is looked up when the hook is called, not when the table is filled, as guidance has
  // not been started at that point.
  h->routeStartPromptAt = [](int32_t x, int32_t y) {
    tmq_hc_rp_RestartRouteStartPromptAtPoint(tmq_gd_ModuleEngine(), x, y);
  };
  h->routeOptionWords = option_words;
  h->routeListFlags = list_flags;
  h->routeNoticesReset = [](int keep) { tmq_voice_ResetZoneNotice(keep); };
}
