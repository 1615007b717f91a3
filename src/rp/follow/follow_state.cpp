// Route following's record, its getters and the notice copies read through
// the interface table.
#include "rp/follow/follow_state.h"

#include <cstring>

#include "core/context.h"
#include "core/port_api.h"
#include "guide/guide_module.h"
#include "guide/guide_objects.h"
#include "guide/guide_params.h"
#include "guide/route_distances.h"
#include "rp/follow/follow_driver.h"
#include "rp/follow/follow_notices.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/host_callbacks.h"
#include "rp/follow/next_object.h"
#include "rp/follow/prompt_priority.h"
#include "rp/follow/road_names.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "rp/module/route_kinds.h"
#include "rp/module/waypoint_marks.h"
#include "userdata/camera.h"
#include "voice/camera.h"
#include "voice/objects_ahead.h"
#include "voice/voice.h"

namespace {

// Keeps the pointer to route following's record and serves what other modules read from it:
// guidance state, notice copies, remaining distances and the route lock. The record has to be
// installed before the module is initialised, because the options setter called there finds it
// through this pointer. Until then the plain getters answer null or zero. Resets empty the
// guidance part of the record and ask guidance to restart, while the options and the lock stay.
TmqHcFollowState* g_follow = nullptr;

// Pair 2 is accepted whatever the count, because the section driven through is kept apart from the
// counted pairs. With a count of 1, indices 0 and 2 pass and 1 fails.
bool notice_index_ok(const TmqHcFollowState* s, int32_t i) {
  return s != nullptr && (i == 2 || (i >= 0 && i < tmq_hc_rp_NoticeCountOf(*s)));
}

}  // namespace

void tmq_hc_rp_SetFollowState(TmqHcFollowState* state) {
  if (state != nullptr) {
    // The lock is the one field that outlives the wipe; without this copy the zeroed record would
    // have none, and locking would silently do nothing.
    const TmqLock lock = state->routeLock;
    std::memset(static_cast<void*>(state), 0, sizeof *state);
    state->routeLock = lock;
  }
  g_follow = state;
}

TmqHcFollowState* tmq_hc_rp_GetRouteState() { return g_follow; }
// Points into the record itself, so readers see later changes and must not keep it longer than the
// record.
TmqGuideState* tmq_hc_rp_GetGuideState() { return g_follow != nullptr ? &g_follow->guide : nullptr; }

int32_t tmq_hc_rp_GetRouteMode() {
  return g_follow != nullptr ? static_cast<int32_t>(tmq_hc_rp_ViewMode(g_follow->guide)) : 0;
}

int32_t tmq_hc_rp_IsBasicView() {
  const int32_t m = tmq_hc_rp_GetRouteMode();
  return m == 1 || m == 2 ? 1 : 0;
}

int32_t tmq_hc_rp_GetViewSwitch0() {
  return g_follow != nullptr && (g_follow->moduleFlags & follow_flag::kBasicViews) != 0 ? 1 : 0;
}

TmqFollowPicture* tmq_hc_rp_GetPictureRecord() { return g_follow != nullptr ? &g_follow->picture : nullptr; }
TmqAheadPoints* tmq_hc_rp_GetAheadPoints() { return g_follow != nullptr ? &g_follow->aheadPoints : nullptr; }

// Does nothing when the core, the record, its lock or the port function is absent. Unlocking looks
// the record up again, so the record must not be exchanged between the two calls.
void tmq_hc_rp_LockRoute(TmqCore* core) {
  if (core == nullptr || g_follow == nullptr || g_follow->routeLock == nullptr) return;
  if (core->portApi.enterLock != nullptr) core->portApi.enterLock(g_follow->routeLock);
}

void tmq_hc_rp_UnlockRoute(TmqCore* core) {
  if (core == nullptr || g_follow == nullptr || g_follow->routeLock == nullptr) return;
  if (core->portApi.leaveLock != nullptr) core->portApi.leaveLock(g_follow->routeLock);
}

TmqFollowRouteLock::TmqFollowRouteLock() { tmq_hc_rp_LockRoute(tmq_hc_GetCore()); }
TmqFollowRouteLock::~TmqFollowRouteLock() { tmq_hc_rp_UnlockRoute(tmq_hc_GetCore()); }

int32_t tmq_hc_rp_GetNoticeCount() { return g_follow != nullptr ? tmq_hc_rp_NoticeCountOf(*g_follow) : 0; }

// A null destination only tests the index: the result is 0 for a valid pair and nothing is copied.
int32_t tmq_hc_rp_GetNoticeSummary(int32_t i, TmqNoticeSummary* dst) {
  if (!notice_index_ok(g_follow, i)) return -1;
  if (dst != nullptr) *dst = g_follow->noticeSummary[i];
  return 0;
}

int32_t tmq_hc_rp_GetNoticeRecord(int32_t i, uint8_t* dst) {
  if (!notice_index_ok(g_follow, i)) return -1;
  // The destination must have room for kNoticeRecordBytes, as no size is passed in.
  if (dst != nullptr) std::memcpy(dst, g_follow->noticeRecord[i], kNoticeRecordBytes);
  return 0;
}

// Gives -1 for an invalid pair and -2 for a null destination, an object notice or a `which`
// outside 0 to 2. The index test has to stay first, because it also proves that the record exists
// before the next line reads it.
int32_t tmq_hc_rp_GetNoticePoint(int32_t i, int32_t which, int32_t* xy) {
  if (!notice_index_ok(g_follow, i)) return -1;
  if (xy == nullptr || (g_follow->noticeSummary[i].noticeWord & kNoticeSourceMask) == kNoticeObject) return -2;
  if (which < 0 || which > 2) return -2;
  // The camera record's approach start, camera point (the approach's end) and
  // section end.
  const TmqCameraNotice n = tmq_hc_rp_CameraRecord(g_follow->noticeRecord[i]);
  const int32_t points[3][2] = {{n.approachX, n.approachY}, {n.cameraX, n.cameraY}, {n.endX, n.endY}};
  xy[0] = points[which][0], xy[1] = points[which][1];
  return 0;
}

// Runs a following step before copying, with the voice held around it, so the caller gets the
// state as that step left it. Without a record the destination stays untouched and the result is
// still kFollowOk, so callers should initialise it.
int32_t tmq_hc_rp_GetGuideInfo(int32_t, TmqGuideState* dst) {
  if (dst == nullptr) return kFollowBadArgument;
  tmq_hc_voice_Hold();
  tmq_hc_rp_FollowRoute(0, 0);
  tmq_hc_voice_Release();
  if (g_follow != nullptr) *dst = g_follow->guide;
  return kFollowOk;
}

namespace {

// Releases the guidance lock on every return path. Copying is deleted because a copy would unlock
// a second time.
class GuidanceLockGuard {
 public:
  GuidanceLockGuard() { tmq_hc_rp_GuidanceLock(); }
  ~GuidanceLockGuard() { tmq_hc_rp_GuidanceUnlock(); }
  GuidanceLockGuard(const GuidanceLockGuard&) = delete;
  GuidanceLockGuard& operator=(const GuidanceLockGuard&) = delete;
};

// Shifts a guidance error into this module's range: 0 becomes kFollowOk, 3 becomes
// kFollowGuideError + 3.
int32_t guide_result(int r) { return r == 0 ? kFollowOk : kFollowGuideError + r; }

}  // namespace

// Asks for the held route with this key first and falls back to guidance's own destination
// figures. Both outputs go back to -1 in between, so nothing a failed first lookup wrote can pass
// for a result.
int32_t tmq_hc_rp_GetRemainDistTime(int32_t routeKey, int32_t* distance, int32_t* time) {
  if (distance == nullptr || time == nullptr) return kFollowBadArgument;
  *distance = *time = -1;
  GuidanceLockGuard lock;
  if (tmq_hc_rp_GetHeldRouteDistTime(static_cast<uint32_t>(routeKey), distance, time) == 0) return kFollowOk;
  *distance = *time = -1;
  return guide_result(tmq_gd_GetDestDistTime(distance, time));
}

int32_t tmq_hc_rp_GetWaypointDistTime(int32_t index, int32_t routeKey, int32_t* distance, int32_t* time) {
  if (distance == nullptr || time == nullptr) return kFollowBadArgument;
  *distance = *time = -1;
  GuidanceLockGuard lock;
  // Only index -1 tries the held route; for other indices the route key plays no part and guidance
  // answers directly.
  if (index == -1 && tmq_hc_rp_GetHeldRouteDistTime(static_cast<uint32_t>(routeKey), distance, time) == 0)
    return kFollowOk;
  *distance = *time = -1;
  return guide_result(tmq_gd_GetWaypointDistTime(index, distance, time));
}

namespace {

// A missing engine, a failed read and a value of 0 all count as off.
bool param_on(int32_t id) {
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  intptr_t v = 0;
  return e != nullptr && tmq_gd_GetParam(e, id, &v) == 0 && v != 0;
}

uint16_t route_state() {
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  return store != nullptr ? store->valid : 0;
}

// The route's shapes as the map draws them: the route record holds links.
bool shape_buffer_empty() {
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  return store == nullptr || store->linksUsed <= 0;
}

}  // namespace

void tmq_hc_rp_ReleaseManeuverList() {
  if (g_follow == nullptr) return;
  g_follow->maneuverList = nullptr;
}

void tmq_hc_rp_ReleaseSummary() {}

// Empties the guidance results for a fresh start. The second count and the charge summary are
// dropped only while parameters 424 and 425 are on; otherwise their earlier values stay in the
// record.
void tmq_hc_rp_ResetGuideState(TmqHcFollowState* s) {
  if (s == nullptr) return;
  tmq_hc_rp_ReleaseManeuverList();
  s->maneuverCount = 0;
  s->moduleFlags &= ~follow_flag::kFirstListComplete;
  if (param_on(424)) s->listFlags &= ~(list_flag::kSecondCountMask | list_flag::kSecondCountValid);
  if (param_on(425)) {
    tmq_hc_rp_ReleaseSummary();
    s->chargeTotal = 0;
    s->summaryCount = 0;
    s->listFlags &= ~(list_flag::kChargesComputed | list_flag::kSummaryBuilt);
  }
  // A store in state 1 that holds no links has nothing to follow, so the route is discarded and
  // the steps below, including clearing kResetPending, are skipped.
  if (route_state() == 1 && shape_buffer_empty()) {
    tmq_hc_rp_DiscardRoute();
    return;
  }
  tmq_hc_rp_RequestGuidanceRestart();
  std::memset(static_cast<void*>(&s->guide), 0, sizeof s->guide);
  s->lastX = s->lastY = 0;
  // Must follow the wipe: -1 marks time and length as unknown, where the zeros left by it would
  // read as real values.
  s->guide.routeTime = s->guide.routeLength = -1;
  s->aheadPoints.count = 0;
  // The saved route state goes too: before the first fix the position stays
  // 0, and the next refresh would find nothing changed and leave the emptied
  // state shown.
  s->moduleFlags &= ~(follow_flag::kResetPending | follow_flag::kSavedRouteStateMask);
  s->refTime = -1;
  s->offRouteOwner = 0;
  s->refBearing = 0;
  s->wrongWayDistance = 0;
}

void tmq_hc_rp_ResetRouteFollowingState() { tmq_hc_rp_ResetGuideState(g_follow); }

// Holds a requested reset back until the route store is in a state other than 0. A reset that runs
// to its end clears kResetPending, so one request gives one reset.
void tmq_hc_rp_ResetIfPending(TmqGuideEngine*) {
  if (g_follow != nullptr && (g_follow->moduleFlags & follow_flag::kResetPending) != 0 && route_state() != 0)
    tmq_hc_rp_ResetGuideState(g_follow);
}

void tmq_hc_rp_RestartGuidance() {
  tmq_hc_rp_ReleaseManeuverList();
  tmq_hc_rp_RequestGuidanceRestart();
}

// The user cameras' alerts are reset only when `all` is non-zero; the other three resets happen on
// each call.
void tmq_hc_rp_ResetNotices(int32_t all) {
  if (all != 0) tmq_ud_cam_ResetAlerts();
  // The objects ahead and the camera notices forget what they announced.
  tmq_voice_ResetObjectsAhead();
  tmq_voice_ResetCameraSources();
  tmq_voice_ResetZoneNotice(0);
}

namespace {

// Guidance's waypoint hooks in the forms it calls them.
int announced_waypoint(TmqGuideObject* waypoint, char16_t*) {
  if (waypoint != nullptr) tmq_hc_rp_NoteWaypointPrompt(waypoint->common.type, waypoint->common.head);
  return 0;
}
void passed_waypoint(int32_t, int32_t last) { tmq_hc_rp_OnWaypointPassed(last); }
// The host hears of the object whose prompt was built.
void report_object(TmqGuideObject* object) {
  if (object != nullptr) tmq_hc_rp_ReportObject(&object->common);
}

}  // namespace

void tmq_hc_rp_InitModule(TmqGuideEngine* engine, TmqHcFollowState* s) {
  if (s == nullptr) return;
  // Renewed on each call, since the block belongs to the engine passed in; null without one.
  s->guideParams = engine != nullptr ? static_cast<void*>(tmq_gd_GetParamBlock(engine)) : nullptr;
  // Start-up values are set once. A later call, for example with another engine, skips this block
  // and so keeps the options and view switches that pages have chosen.
  if ((s->moduleFlags & follow_flag::kOptionsSet) == 0) {
    // The start-up record sets every field (the walking word keeps its
    // unused bits as ones).
    tmq_hc_rp_DefaultOptions(&s->options);
    tmq_hc_rp_ResetNotices(1);
    // Passing the record's own address skips the comparison and the rebuild, so only the
    // parameters are written.
    tmq_hc_rp_SetOptions(&s->options);
    s->listFlags |= list_flag::kPlanSwitch1 | list_flag::kPlanSwitch2;
    s->moduleFlags |= follow_flag::kViewSwitches | follow_flag::kOptionsSet;
  }
  if (engine != nullptr) {
    tmq_gd_SetParam(engine, 108, 0);
    // Callbacks travel as integers, so the compiler cannot check their signatures; each must match
    // the form in which guidance calls that parameter. They stand outside the start-up block so
    // that each engine passed in receives them.
    tmq_gd_SetParam(engine, 302, reinterpret_cast<intptr_t>(&tmq_hc_rp_MergeRoadNumber));
    tmq_gd_SetParam(engine, 304, reinterpret_cast<intptr_t>(&tmq_hc_rp_ChooseViewPicture));
    // Route planning hears of announced and passed waypoints.
    tmq_gd_SetParam(engine, 305, reinterpret_cast<intptr_t>(&announced_waypoint));
    tmq_gd_SetParam(engine, 306, reinterpret_cast<intptr_t>(&passed_waypoint));
    tmq_gd_SetParam(engine, 307, reinterpret_cast<intptr_t>(&report_object));
  }
  tmq_hc_rp_BuildPromptKinds();
}
