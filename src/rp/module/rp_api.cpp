// The route-planning module's interface table and its core hooks.
#include "rp/module/rp_api.h"

#include <new>
#include <string>

#include "core/api_tables.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "core/task_api.h"
#include "dal/aux_db.h"
#include "platform/file.h"
#include "rp/follow/host_callbacks.h"
#include "rp/follow/names_ahead.h"
#include "rp/module/alternatives.h"
#include "rp/module/avoid_items.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/map_drawing.h"
#include "rp/module/online_import.h"
#include "rp/module/online_plan.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "rp/module/point_checks.h"
#include "rp/module/previous_route.h"
#include "rp/module/replan.h"
#include "rp/module/route_display.h"
#include "rp/module/route_event_items.h"
#include "rp/module/route_events.h"
#include "rp/module/route_hit_test.h"
#include "rp/module/route_info.h"
#include "rp/module/route_kinds.h"
#include "rp/module/route_link_list.h"
#include "rp/module/route_queries.h"
#include "rp/module/route_sets.h"
#include "rp/module/route_traffic.h"
#include "rp/module/route_walks.h"
#include "rp/module/snapshot.h"
#include "rp/module/truck_params.h"
#include "rp/module/waypoint_marks.h"
#include "rp/plan/route_links.h"
#include "userdata/route.h"

namespace {


// Slots whose operation this module does not carry (the online service, the
// route-scheme store of the user data, route texts and walks, drawing hooks
// of the renderer) answer -1.
int32_t not_available() { return -1; }

// ---- direct operations that need a wrapper around the module's functions ----
int32_t get_plan_result(TmqPlanResult* out) {
  // The slot answers with a status, while the module's function answers with a pointer. Null
  // becomes kRpmNoHmiState and any other pointer becomes 0; the caller reads the data from *out.
  return tmq_hc_rp_GetPlanResult(out) != nullptr ? 0 : kRpmNoHmiState;
}
int32_t cancel_plan() { return tmq_hc_rp_CancelPlan(); }
int32_t same_link_near(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return tmq_rp_SameLinkNear(x1, y1, x2, y2); }
int32_t check_plan() { return tmq_hc_rp_CheckPlan(); }
int32_t links_to_next_junction(int32_t from_link, const TmqRpLinkRef* from, TmqRpLinkRef* out, int32_t capacity) {
  // With no module state the planner is passed on as null, and the answer to that is left to
  // tmq_rp_LinksToNextJunction. Any nonzero from_link counts as true.
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return tmq_rp_LinksToNextJunction(s != nullptr ? &s->planner : nullptr, from_link != 0, from, out, capacity);
}
int32_t swap_ends(uint32_t type) { return tmq_hc_rp_SwapEnds(type); }

// ---- entries of the lock-taking installation ----
int32_t post_plan(uint32_t type, uint32_t flags) {
  // The 0 below only says that the task was handed to the core. It tells nothing about the plan's
  // outcome, which the caller has to fetch later, for instance through slot 30.
  tmq_hc_PostTask(TMQ_TASK_ROUTE, type, flags);
  return 0;
}
int32_t post_swap_ends(uint32_t type) {
  // Only the type travels with this task; the second word is 0 because swapping the ends takes no
  // flags. As with post_plan, the returned 0 is not the result of the operation.
  tmq_hc_PostTask(TMQ_TASK_ROUTE_OP, type, 0);
  return 0;
}

using tmq_api::put;

// Fills the table with functions that run in the caller's own thread and take no lock here. It
// writes the whole table, so whatever a slot held before is lost.
void install_direct(TmqHcRpApi* t) {
  // The fill has to come first, since the lines below overwrite it slot by slot. Of slots 0 to
  // 113, only 40 to 52 still hold this stub at the end of the function, and tmq_hc_rp_InstallApi
  // hands those to the route-scheme store next.
  for (int i = 0; i < kHcRpSlots; ++i) t->slot[i] = tmq_AsProc(not_available);
  // These three end as null instead of the -1 stub, so a caller must test them before calling.
  t->slot[53] = t->slot[54] = t->slot[55] = nullptr;
  // The slot number is what callers rely on, not the order of these lines. Each number appears
  // once below, so the lines may be moved freely among themselves; a number used twice would
  // silently keep the later function.
  put(t, 0, tmq_hc_rp_SetStart);
  put(t, 1, tmq_hc_rp_SetDestination);
  put(t, 2, tmq_hc_rp_AddAvoidPoint);
  put(t, 3, tmq_hc_rp_AppendWaypoint);
  put(t, 4, tmq_hc_rp_ClearPlanPoints);
  put(t, 5, tmq_hc_rp_DiscardRoute);
  put(t, 6, tmq_hc_rp_ReloadParams);
  put(t, 7, tmq_hc_rp_CopyStart);
  put(t, 8, tmq_hc_rp_CopyDestination);
  put(t, 9, tmq_hc_rp_GetWaypointCount);
  put(t, 10, tmq_hc_rp_CopyWaypoint);
  put(t, 11, tmq_hc_rp_SwapWaypoints);
  put(t, 12, tmq_hc_rp_SetWaypoint);
  put(t, 13, tmq_hc_rp_InsertWaypoint);
  put(t, 14, tmq_hc_rp_GetPointCount);
  put(t, 15, tmq_hc_rp_CopyAvoidPoint);
  put(t, 16, tmq_hc_rp_SwapAvoidPoints);
  put(t, 17, tmq_hc_rp_AvoidRoads);
  put(t, 18, tmq_hc_rp_AvoidLink);
  put(t, 19, tmq_hc_rp_GetRouteStatus);
  put(t, 20, tmq_hc_rp_GetRouteKey);
  put(t, 21, tmq_hc_rp_SelectRoute);
  put(t, 22, tmq_hc_rp_GetShownRouteKey);
  put(t, 23, tmq_hc_rp_SwitchRouteKind);
  put(t, 24, tmq_hc_rp_RouteHasFlaggedLink);
  put(t, 27, check_plan);
  put(t, 28, tmq_hc_rp_Plan);
  put(t, 29, cancel_plan);
  put(t, 30, get_plan_result);
  put(t, 31, tmq_hc_rp_DetourAhead);
  put(t, 32, tmq_hc_rp_ReplanFromPosition);
  put(t, 33, swap_ends);
  put(t, 37, tmq_hc_rp_SaveParams);
  put(t, 58, tmq_hc_rp_SetDate);
  put(t, 61, tmq_hc_rp_GetAvoidRoadIds);
  put(t, 62, tmq_hc_rp_GetRequestKind);
  put(t, 63, tmq_hc_rp_SetOnlineMode);
  put(t, 64, tmq_hc_rp_GetOnlineMode);
  put(t, 70, tmq_hc_rp_WriteSnapshot);
  put(t, 71, tmq_hc_rp_LoadSnapshot);
  put(t, 72, tmq_hc_rp_GetRouteLink);
  put(t, 73, tmq_hc_rp_GetSnapshotBox);
  put(t, 74, tmq_hc_rp_GetRouteSegment);
  put(t, 79, tmq_hc_rp_ChooseAlternative);
  put(t, 80, tmq_hc_rp_SetTypeSets);
  put(t, 83, tmq_hc_rp_GetHeldRouteKind);
  put(t, 84, tmq_hc_rp_GetSnapshotSize);
  put(t, 94, tmq_hc_rp_SetTimeRestrictions);
  put(t, 95, same_link_near);
  put(t, 98, tmq_hc_rp_SetTruckCheckMask);
  put(t, 101, tmq_hc_rp_GetRouteCounts);
  put(t, 59, tmq_hc_rp_CountRestrictions);
  put(t, 104, tmq_hc_rp_CountRouteEvents);
  put(t, 60, tmq_hc_rp_ExtractResultAlt);
  put(t, 81, tmq_hc_rp_GetAllEventItems);
  put(t, 96, tmq_hc_rp_GetEventItems);
  put(t, 106, tmq_hc_rp_GetEventItemsEx);
  put(t, 88, tmq_hc_rp_GetRouteStyleCount);
  put(t, 89, tmq_hc_rp_GetRouteStyle);
  put(t, 90, tmq_hc_rp_CollectRouteAhead);
  put(t, 91, tmq_hc_rp_WalkRouteAhead);
  put(t, 76, tmq_hc_rp_GetLinkRouteDistance);
  put(t, 77, links_to_next_junction);
  put(t, 25, tmq_hc_rp_ShowPreviousRoute);
  put(t, 26, tmq_hc_rp_IsPreviousShown);
  put(t, 34, tmq_hc_rp_CompareWithPrevious);
  put(t, 35, tmq_hc_rp_SavePreviousRoute);
  put(t, 36, tmq_hc_rp_RestorePreviousRoute);
  put(t, 69, tmq_hc_rp_SetAltVehicle);
  put(t, 110, tmq_hc_rp_SetTruckParams);
  put(t, 38, tmq_hc_rp_GetRoadIdsAhead);
  put(t, 39, tmq_hc_rp_LocateItemsAhead);
  put(t, 65, tmq_hc_rp_GetPointRoutePosition);
  put(t, 66, tmq_hc_rp_GetRoutePointsAhead);
  put(t, 67, tmq_hc_rp_GetRoadAtPoint);
  put(t, 68, tmq_hc_rp_GetRoadShape);
  put(t, 87, tmq_hc_rp_GetLinkTexts);
  put(t, 92, tmq_hc_rp_GetLinkRoadIds);
  put(t, 93, tmq_hc_rp_GetRoadChainShape);
  put(t, 97, tmq_hc_rp_GetSchemeLinkTexts);
  put(t, 107, tmq_hc_rp_GetLinkAttributes);
  put(t, 56, tmq_hc_rp_GetPlanCallbacks);
  put(t, 57, tmq_hc_rp_SetPlanCallbacks);
  put(t, 75, tmq_hc_rp_GetShapeItem);
  put(t, 99, tmq_hc_rp_SetPlanOption);
  put(t, 100, tmq_hc_rp_GetReferencePosition);
  put(t, 105, tmq_hc_rp_LocateVehicle);
  put(t, 113, tmq_hc_rp_FindShapeItems);
  put(t, 82, tmq_hc_rp_NoOp);
  put(t, 85, tmq_hc_rp_GetReplyInfo);
  put(t, 86, tmq_hc_rp_GetRouteId);
  put(t, 102, tmq_hc_rp_SendOnlineRequest);
  put(t, 103, tmq_hc_rp_PlanOnline);
  put(t, 108, tmq_hc_rp_ServiceRequest);
  put(t, 109, tmq_hc_rp_GetRouteFlag);
  put(t, 111, tmq_hc_rp_ReportRoadChoice);
  put(t, 112, tmq_hc_rp_GetHeldRouteLabel);
  put(t, 78, tmq_hc_rp_HitTestRoutes);
}

// Lock-taking entries: the slots marked "core lock".
template <auto Fn>
void locked(TmqHcRpApi* t, int slot) {
  // The function is a template argument because a slot holds a bare pointer with no room for extra
  // data: each Fn gets a TmqLocked<Fn>::call of its own, while the slot stays an ordinary run-time
  // index.
  t->slot[slot] = tmq_AsProc(TmqLocked<Fn>::call);
}

// Writes only the slots named here; there is no fill of the whole table as in install_direct. A
// slot that is not named, such as 29 or 70, keeps what it held, so it has its direct function only
// if install_direct ran on the same table earlier.
void install_locked(TmqHcRpApi* t) {
  locked<tmq_hc_rp_SetStart>(t, 0);
  locked<tmq_hc_rp_SetDestination>(t, 1);
  locked<tmq_hc_rp_AddAvoidPoint>(t, 2);
  locked<tmq_hc_rp_AppendWaypoint>(t, 3);
  locked<tmq_hc_rp_ClearPlanPoints>(t, 4);
  locked<tmq_hc_rp_DiscardRoute>(t, 5);
  locked<tmq_hc_rp_ReloadParams>(t, 6);
  locked<tmq_hc_rp_CopyStart>(t, 7);
  locked<tmq_hc_rp_CopyDestination>(t, 8);
  locked<tmq_hc_rp_GetWaypointCount>(t, 9);
  locked<tmq_hc_rp_CopyWaypoint>(t, 10);
  locked<tmq_hc_rp_SwapWaypoints>(t, 11);
  locked<tmq_hc_rp_SetWaypoint>(t, 12);
  locked<tmq_hc_rp_InsertWaypoint>(t, 13);
  locked<tmq_hc_rp_GetPointCount>(t, 14);
  locked<tmq_hc_rp_CopyAvoidPoint>(t, 15);
  locked<tmq_hc_rp_SwapAvoidPoints>(t, 16);
  locked<tmq_hc_rp_AvoidRoads>(t, 17);
  locked<tmq_hc_rp_AvoidLink>(t, 18);
  locked<tmq_hc_rp_GetRouteStatus>(t, 19);
  locked<tmq_hc_rp_GetRouteKey>(t, 20);
  locked<tmq_hc_rp_SelectRoute>(t, 21);
  locked<tmq_hc_rp_GetShownRouteKey>(t, 22);
  locked<tmq_hc_rp_SwitchRouteKind>(t, 23);
  locked<tmq_hc_rp_ShowPreviousRoute>(t, 25);
  locked<tmq_hc_rp_IsPreviousShown>(t, 26);
  locked<check_plan>(t, 27);
  // Posted instead of wrapped in the lock: the caller returns at once and does not wait for the
  // plan. The direct table calls tmq_hc_rp_Plan here and so gives back the plan's own status.
  put(t, 28, post_plan);
  // Slot 29 keeps its direct operation: a plan runs on the core worker under
  // the core lock, so a cancel that waited for the lock could never reach it.
  locked<get_plan_result>(t, 30);
  locked<tmq_hc_rp_DetourAhead>(t, 31);
  locked<tmq_hc_rp_ReplanFromPosition>(t, 32);
  put(t, 33, post_swap_ends);
  locked<tmq_hc_rp_CompareWithPrevious>(t, 34);
  locked<tmq_hc_rp_SavePreviousRoute>(t, 35);
  locked<tmq_hc_rp_RestorePreviousRoute>(t, 36);
  // Puts a locked -1 stub into the listed slots. It must stay ahead of the lines below, which
  // replace 38, 39, 59 and 65 to 68 with real functions; moved after them, the loop would wipe
  // those out. Slot 48 is not in the list and keeps its earlier value.
  for (int slot : {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 50, 51, 52, 59, 65, 66, 67, 68})
    t->slot[slot] = tmq_AsProc(TmqLocked<not_available>::call);
  locked<tmq_hc_rp_GetRoadIdsAhead>(t, 38);
  locked<tmq_hc_rp_LocateItemsAhead>(t, 39);
  locked<tmq_hc_rp_GetPointRoutePosition>(t, 65);
  locked<tmq_hc_rp_GetRoutePointsAhead>(t, 66);
  locked<tmq_hc_rp_GetRoadAtPoint>(t, 67);
  locked<tmq_hc_rp_GetRoadShape>(t, 68);
  locked<tmq_hc_rp_CountRestrictions>(t, 59);
  locked<tmq_hc_rp_SaveParams>(t, 37);
  locked<tmq_hc_rp_GetAvoidRoadIds>(t, 61);
  locked<tmq_hc_rp_GetRequestKind>(t, 62);
  locked<tmq_hc_rp_SetOnlineMode>(t, 63);
  locked<tmq_hc_rp_GetOnlineMode>(t, 64);
}

// ---- the core hooks ----
uint32_t state_size() { return 64; }

// Answers 1 when a district was found and 0 otherwise; on 0 *out is left untouched.
int district_at(int32_t x, int32_t y, TmqPointDistrict* out) {
  // Starting at -1 makes a lookup that reports success without setting a code count as not found.
  // A code of 0 is accepted as a district.
  int32_t code = -1;
  if (tmq_dal_get_district_at_point(x, y, &code) != 0 || code < 0) return 0;
  *out = TmqPointDistrict{};
  out->code = out->listCode = code;
  out->hasData = 1;
  return 1;
}

std::string params_path_of(const TmqHcState* hs) {
  return hs != nullptr ? plat::host_path_in(hs->userDataFolder, kRpParamsFileName) : std::string();
}

// Builds the state, publishes it, connects the module to the rest of the engine and only then
// restores the stored plan. It returns 0 or kRpmNoMemory; a failed load of either stored route
// does not make it fail.
int start(TmqContext* context, const TmqCreateParams* params) {
  // The memory comes from the core's allocator and the object is built in it by placement new. It
  // must therefore be ended by an explicit destructor call followed by tmq_hc_Free, here and in
  // release, never by delete.
  void* block = tmq_hc_Alloc(sizeof(TmqHcRpState));
  if (block == nullptr) return kRpmNoMemory;
  TmqHcRpState* s = new (block) TmqHcRpState;
  // Nothing has been published or installed yet, so destroying and freeing the block is the whole
  // clean-up. Whatever nonzero code the initialisation gives, the core sees kRpmNoMemory.
  if (tmq_hc_rp_InitState(s, params) != 0) {
    s->~TmqHcRpState();
    tmq_hc_Free(block);
    return kRpmNoMemory;
  }
  s->districtAt = district_at;
  // Context, core and state may each be missing. The path is then empty and the start goes on.
  const TmqHcState* hs = context != nullptr && context->core != nullptr ? context->core->state : nullptr;
  s->paramsPath = params_path_of(hs);
  // Both the hook and the text it returns may be null; dataSetName then keeps the value it had
  // after initialisation.
  if (const char* (*version)() = tmq_hc_Hooks()->dalMapVersionText) {
    if (const char* name = version()) s->dataSetName = name;
  }
  // The district function, the path and the data set name are set before this point, so code that
  // gets the state through tmq_hc_rp_GetState finds them filled.
  tmq_hc_rp_SetState(s);
  // Route callbacks the host installed before the module started.
  tmq_hc_rp_JoinRouteEvents();
  tmq_hc_rp_ApplyPlanCallbacks(s);
  // This step and the next three are undone in release in the opposite order; a new one added here
  // needs its counterpart there.
  tmq_hc_rp_BindShapeBuffer(s);
  tmq_hc_rp_BindCatalog(s);
  tmq_hc_rp_InstallReplanTest(true);
  tmq_hc_rp_InstallMapDrawing(true);
  // A scripted run asks for the planned route's length.
  tmq_hc_rp_InstallScriptProbes();
  // The plan and the route held before a restart come back, and so does the
  // route kept for the way back; a missing or refused file leaves the plan
  // empty and marked changed, so that the next save writes it whole.
  if (tmq_hc_rp_LoadParamsFile(s, 0) != 0) s->flags |= kRpfRouteChanged | kRpfPointsChanged;
  tmq_hc_rp_LoadPreviousRoute();
  return 0;
}

void request_cancel() { tmq_hc_rp_CancelPlan(); }
int request(uint32_t type, uint32_t flags) { return tmq_hc_rp_Plan(type, flags); }
int operation(uint32_t type) { return tmq_hc_rp_SwapEnds(type); }
// Nothing is left to do after a route task, so the hook simply reports 0.
int32_t follow_up(uint32_t, uint32_t) { return 0; }

// Takes the state from tmq_hc_rp_GetState and ignores the context. After a failed start, or on a
// second call, there is no state and nothing happens.
void release(TmqContext*) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  // The hooks and bindings go first, while the state is still whole and published, so that none of
  // them outlives it.
  tmq_hc_rp_InstallMapDrawing(false);
  tmq_hc_rp_InstallReplanTest(false);
  tmq_hc_rp_UnbindCatalog(s);
  tmq_hc_rp_UnbindShapeBuffer(s);
  tmq_hc_rp_UninitState(s);
  // The published pointer is cleared before the memory is freed; otherwise tmq_hc_rp_GetState
  // would hand out a dangling pointer.
  tmq_hc_rp_SetState(nullptr);
  s->~TmqHcRpState();
  tmq_hc_Free(s);
}

}  // namespace

// Only stores function pointers, so it can run before any state exists; the state is created when
// the core calls routeStart.
void tmq_rp_FillCoreHooks(TmqModuleHooks* h) {
  h->routeStateSize = state_size;
  h->routeStart = start;
  h->routeRequestCancel = request_cancel;
  h->routeRequest = request;
  h->routeOperation = operation;
  h->routeFollowUp = follow_up;
  h->routeRelease = release;
  // The facade's reset (a plan, a re-plan, a route display change or a drive
  // starting): the names-ahead list of the route that was followed goes.
  // The previous-route area lives in the work area and stays.
  h->routeFacadeReset = [] { tmq_hc_rp_ReleaseAheadNames(); };
  h->routeReset = [](int) {
    TmqHcRpState* s = tmq_hc_rp_GetState();
    if (s == nullptr) return;
    // The engine's shutdown lets go of the held route: the parameters file
    // keeps it, so that it comes back at the next start.
    const TmqCore* core = tmq_hc_GetCore();
    // Read once before the reset, because the steps on both sides of it depend on it. A missing
    // core counts as not closing.
    const bool closing = core != nullptr && (core->flags & TMQ_CORE_SHUTTING_DOWN) != 0;
    // Must come before tmq_hc_rp_ResetRoute, or the file would be written from the emptied state.
    if (closing) tmq_hc_rp_SaveParamsFile(s);
    tmq_hc_rp_ResetRoute(s);
    // The reset at shutdown is not a change to be stored: with the marks cleared, the emptied
    // route is not pending for a later save. On an ordinary reset the marks stay as they are.
    if (closing) s->flags &= ~(kRpfRouteChanged | kRpfPointsChanged);
  };
  h->routeSetRefreshInterval = [](intptr_t seconds) {
    return static_cast<int>(tmq_hc_rp_SetRefreshInterval(tmq_hc_rp_GetState(), seconds));
  };
}

// A flag of 1 selects the direct functions and any other value the locking ones; a null table is
// ignored. The route-scheme store installs last in both cases, since both functions above put
// stubs into its slots.
void tmq_hc_rp_InstallApi(TmqHcRpApi* t, int flag) {
  if (t == nullptr) return;
  if (flag == 1) install_direct(t);
  else install_locked(t);
  // Slots 40 to 52 are the user data's route-scheme store.
  tmq_ud_rs_InstallApi(t, flag);
}
