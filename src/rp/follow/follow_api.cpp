// Route following's interface table and its lock wrappers.
#include "rp/follow/follow_api.h"

#include <type_traits>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/task_api.h"
#include "guide/guide_module.h"
#include "guide/road_names_ahead.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/host_callbacks.h"
#include "rp/follow/junction_pictures.h"
#include "rp/follow/maneuver_lists.h"
#include "rp/follow/names_ahead.h"
#include "rp/follow/prompt_priority.h"
#include "rp/follow/road_names.h"
#include "rp/follow/route_summary.h"
#include "userdata/restriction.h"

namespace {

// The distance in metres to the next road whose name differs from the
// current one, and that name.
int32_t next_road_name(int32_t* distance, char16_t* text, int32_t length) {
  // Supplies the guidance engine itself, so the slot's caller passes only the places for the
  // distance and the name.
  return tmq_gd_GetNameChangeDistance(tmq_gd_ModuleEngine(), distance, text, length);
}

// The operation under the route-record lock when the lock exists.
template <auto Fn>
struct RouteLocked;
// Result and argument types are deduced from the function, so `call` has exactly the signature of
// Fn and can stand in its slot without the caller noticing.
template <typename R, typename... A, R (*Fn)(A...)>
struct RouteLocked<Fn> {
  static R call(A... args) {
    // Fetched once, so that the lock and the unlock act on the same core.
    TmqCore* core = tmq_hc_GetCore();
    tmq_hc_rp_LockRoute(core);
    // A void function has no result to hold across the unlock, hence its own branch.
    if constexpr (std::is_void_v<R>) {
      Fn(args...);
      tmq_hc_rp_UnlockRoute(core);
    } else {
      // The result is stored first and returned after the unlock, so the work of Fn lies wholly
      // under the lock.
      R r = Fn(args...);
      tmq_hc_rp_UnlockRoute(core);
      return r;
    }
  }
};

template <auto Fn>
void op(TmqRpApi* t, int slot) {
  // Slots hold plain procedures of one common type, so nothing checks a function against its slot
  // number. The number must agree with the signature the slot's callers use.
  t->slot[slot] = tmq_AsProc(Fn);
}
template <auto Fn>
void route_locked(TmqRpApi* t, int slot) {
  t->slot[slot] = tmq_AsProc(RouteLocked<Fn>::call);
}
template <auto Fn>
void core_locked(TmqRpApi* t, int slot) {
  // Same shape as route_locked, but the wrapper takes the core lock instead of the route-record
  // lock.
  t->slot[slot] = tmq_AsProc(TmqLocked<Fn>::call);
}

// Slot 0 of the lock-taking installation: a caller that asks for no lock
// gets none, any other the core lock.
int32_t guide_info_locking(int32_t lockFree, TmqGuideState* dst) {
  // The flag is handed on as well, so the function still sees what the caller asked for.
  if (lockFree != 0) return tmq_hc_rp_GetGuideInfo(lockFree, dst);
  return TmqLocked<tmq_hc_rp_GetGuideInfo>::call(lockFree, dst);
}

// Slot 4 of the lock-taking installation: the avoid request runs on the core
// worker (task 9); the caller hears 0 at once.
int32_t post_avoid_maneuver(int32_t index) {
  // The 0 says only that the request was handed over; how the avoiding turned out does not come
  // back through this slot.
  tmq_hc_PostTask(TMQ_TASK_ROUTE_OP2, static_cast<uint32_t>(index), 0);
  return 0;
}

// The slot templates take a bare function and cannot bind an argument, so the two uses of the one
// charge function get a function each: 1 asks for the total, 0 for the count.
int32_t summary_total(int32_t scheme) { return tmq_hc_rp_GetSchemeCharges(scheme, 1); }
int32_t summary_count(int32_t scheme) { return tmq_hc_rp_GetSchemeCharges(scheme, 0); }

// Fills slots 0 to 15 and 21 to 54. Operations that read the route go under the route-record lock,
// while options, switches, callbacks and notices are entered as they are.
void install_direct(TmqRpApi* t) {
  route_locked<tmq_hc_rp_GetGuideInfo>(t, 0);
  route_locked<tmq_hc_rp_GetManeuverCount>(t, 1);
  route_locked<tmq_hc_rp_GetManeuverInfo>(t, 2);
  route_locked<tmq_hc_rp_GetManeuverRoads>(t, 3);
  // Runs at once in the caller's thread, whereas the lock-taking installation posts it to the
  // worker.
  op<tmq_hc_rp_AvoidManeuver>(t, 4);
  route_locked<tmq_hc_rp_GetRemainDistTime>(t, 5);
  route_locked<tmq_hc_rp_GetWaypointDistTime>(t, 6);
  op<tmq_hc_rp_GetOptions>(t, 7);
  op<tmq_hc_rp_SetOptions>(t, 8);
  op<tmq_hc_rp_GetPromptKinds>(t, 9);
  op<tmq_hc_rp_SetPromptKinds>(t, 10);
  route_locked<tmq_hc_rp_GetAheadNameEntries>(t, 11);
  route_locked<tmq_hc_rp_GetAheadNamePhrases>(t, 12);
  op<tmq_hc_rp_SetViewSwitches>(t, 13);
  op<tmq_hc_rp_GetViewSwitches>(t, 14);
  route_locked<tmq_hc_rp_GetPictureBitmap>(t, 15);
  // Slots 16-20 hold the host's callbacks.
  op<tmq_hc_rp_SetRouteCallbacks>(t, 21);
  op<tmq_hc_rp_GetRouteCallbacks>(t, 22);
  route_locked<tmq_hc_rp_GetObjectNames>(t, 23);
  route_locked<tmq_hc_rp_GetObjectCount>(t, 24);
  route_locked<tmq_hc_rp_GetObjectEntry>(t, 25);
  op<tmq_hc_rp_GetNoticeCount>(t, 26);
  op<tmq_hc_rp_GetNoticeSummary>(t, 27);
  op<tmq_hc_rp_GetNoticeRecord>(t, 28);
  op<tmq_hc_rp_SetRingReferences>(t, 29);
  // The tmq_ud_rn operations do not sit in one run: they take 30 to 33 and then 35, 37 and 39,
  // with other operations in the slots between.
  op<tmq_ud_rn_GetCount>(t, 30);
  op<tmq_ud_rn_Get>(t, 31);
  op<tmq_ud_rn_GetText>(t, 32);
  op<tmq_ud_rn_FindInRange>(t, 33);
  op<tmq_ud_rn_GetSummary>(t, 35);
  op<tmq_ud_rn_AddItems>(t, 37);
  op<tmq_ud_rn_AddExtraItems>(t, 39);
  op<tmq_hc_rp_GetNoticePoint>(t, 34);
  route_locked<tmq_hc_rp_GetPictureIds>(t, 36);
  route_locked<tmq_hc_rp_GetDistanceToNameChange>(t, 38);
  route_locked<tmq_hc_rp_GetCurrentRoadName>(t, 40);
  route_locked<tmq_hc_rp_SetGuideOption>(t, 41);
  // The slot gets a function of its own rather than being left as it was.
  op<tmq_hc_rp_Unsupported>(t, 42);
  route_locked<tmq_hc_rp_GetNextManeuvers>(t, 43);
  // Differs from slot 38, which gives the distance alone: this one also fills in the name.
  route_locked<next_road_name>(t, 44);
  route_locked<tmq_hc_rp_GetPositionManeuverCount>(t, 45);
  route_locked<tmq_hc_rp_GetPositionManeuverInfo>(t, 46);
  route_locked<tmq_hc_rp_GetPositionManeuverRoads>(t, 47);
  route_locked<tmq_hc_rp_GetSummaryCount>(t, 48);
  route_locked<tmq_hc_rp_GetChargeTotal>(t, 49);
  route_locked<tmq_hc_rp_GetSummaryItem>(t, 50);
  route_locked<tmq_hc_rp_GetChargeCount>(t, 51);
  route_locked<tmq_hc_rp_GetSummaryRoads>(t, 52);
  route_locked<summary_total>(t, 53);
  route_locked<summary_count>(t, 54);
}

// Writes slots 0 to 12, 15, 21, 22 and 45 to 54 only. The others, such as 13, 14 and 23 to 44,
// keep whatever the table held before.
void install_locking(TmqRpApi* t) {
  op<guide_info_locking>(t, 0);
  core_locked<tmq_hc_rp_GetManeuverCount>(t, 1);
  core_locked<tmq_hc_rp_GetManeuverInfo>(t, 2);
  core_locked<tmq_hc_rp_GetManeuverRoads>(t, 3);
  op<post_avoid_maneuver>(t, 4);
  core_locked<tmq_hc_rp_GetRemainDistTime>(t, 5);
  core_locked<tmq_hc_rp_GetWaypointDistTime>(t, 6);
  // Options, prompt kinds and, further down, the route callbacks take the core lock here, though
  // the direct installation enters them without any lock.
  core_locked<tmq_hc_rp_GetOptions>(t, 7);
  core_locked<tmq_hc_rp_SetOptions>(t, 8);
  core_locked<tmq_hc_rp_GetPromptKinds>(t, 9);
  core_locked<tmq_hc_rp_SetPromptKinds>(t, 10);
  core_locked<tmq_hc_rp_GetAheadNameEntries>(t, 11);
  core_locked<tmq_hc_rp_GetAheadNamePhrases>(t, 12);
  core_locked<tmq_hc_rp_GetPictureBitmap>(t, 15);
  core_locked<tmq_hc_rp_SetRouteCallbacks>(t, 21);
  core_locked<tmq_hc_rp_GetRouteCallbacks>(t, 22);
  // Slots 45 to 54 are the same operations as in the direct installation, so a caller finds them
  // under the same numbers whichever way the table was filled.
  core_locked<tmq_hc_rp_GetPositionManeuverCount>(t, 45);
  core_locked<tmq_hc_rp_GetPositionManeuverInfo>(t, 46);
  core_locked<tmq_hc_rp_GetPositionManeuverRoads>(t, 47);
  core_locked<tmq_hc_rp_GetSummaryCount>(t, 48);
  core_locked<tmq_hc_rp_GetChargeTotal>(t, 49);
  core_locked<tmq_hc_rp_GetSummaryItem>(t, 50);
  core_locked<tmq_hc_rp_GetChargeCount>(t, 51);
  core_locked<tmq_hc_rp_GetSummaryRoads>(t, 52);
  core_locked<summary_total>(t, 53);
  core_locked<summary_count>(t, 54);
}

}  // namespace

// Metres until the road name changes, as guidance measures it; 0 without a
// route.
int32_t tmq_hc_rp_GetDistanceToNameChange() { return tmq_gd_GetCurrentRoadDistance(tmq_gd_ModuleEngine()); }

// A nonzero `direct` chooses the functions with at most the route-record lock, 0 those that take
// the core lock or post to the worker. Installing the second kind over the first leaves the direct
// entries in the slots it does not write. A null table is ignored.
void tmq_hc_rp_InstallFollowApi(TmqRpApi* table, int direct) {
  if (table == nullptr) return;
  if (direct != 0)
    install_direct(table);
  else
    install_locking(table);
}
