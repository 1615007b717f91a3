// The simulated-drive module: the pages' side of the drive. The engine half
// moves the vehicle; this side keeps the speed rows and options, saves and
// restores the real position and the map's modes around the drive, and paces
// the steps: a thread of its own posts one step message per interval to the
// engine window (the step then runs on the UI thread), or, when the core has
// its worker thread, task 12 steps and posts itself again.
#include "guide/sim/sim_drive_module.h"

#include <algorithm>
#include <atomic>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/base_api_roads.h"
#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "core/task_api.h"
#include "guide/guide_module.h"
#include "guide/sim_drive.h"
#include "loc/module.h"
#include "platform/handle.h"
#include "rp/follow.h"
#include "rp/module.h"
#include "tile/module.h"
#include "userdata/addressbook.h"
#include "voice/camera.h"
#include "voice/voice.h"

namespace {

// State word.
constexpr uint32_t kIntervalMask = 0x7FFF;
// Bit 15 sits directly above the 15 interval bits, so the longest interval the word can hold is
// 32767 ms.
constexpr uint32_t kActive = 1u << 15;
// Set while the end pause is still to come. The step that first meets the route's end clears it; a
// repeat or a stop sets it again.
constexpr uint32_t kArrivalPauseDue = 1u << 16;
constexpr int kEndPauseShift = 17;
// Fourteen bits, 17 to 30, so the end pause can be at most 16383 ms.
constexpr uint32_t kEndPauseMask = 0x3FFFu << kEndPauseShift;
constexpr uint32_t kRepeat = 1u << 31;
constexpr uint32_t kDefaultEndPause = 2000;

// Flag word.
constexpr uint32_t kResetSpeedAtStart = 1u << 0;
constexpr uint32_t kMapUpdate = 1u << 1;
constexpr uint32_t kInitialised = 1u << 2;
constexpr int kSpeedIndexShift = 3;
// Five bits allow an index up to 31, whatever the number of rows in the settings, so readers go
// through row().
constexpr uint32_t kSpeedIndexMask = 0x1Fu << kSpeedIndexShift;
constexpr uint32_t kRunning = 1u << 8;
constexpr int kPhaseShift = 9;
constexpr uint32_t kPhaseMask = 3u << kPhaseShift;
constexpr int kPriorityShift = 11;
constexpr uint32_t kPriorityMask = 7u << kPriorityShift;

// Options word of slots 2 and 3.
constexpr uint32_t kOptRepeat = 1u << 0;
// The options word carries the same values as the state and flag words but at other bit positions,
// so slots 2 and 3 must move each field by shift and mask and cannot copy a word whole.
constexpr uint32_t kOptResetSpeed = 1u << 1;
constexpr uint32_t kOptMapUpdate = 1u << 2;
constexpr int kOptEndPauseShift = 3;
constexpr uint32_t kOptEndPauseMask = 0x3FFFu << kOptEndPauseShift;
constexpr int kOptPriorityShift = 17;
constexpr uint32_t kOptPriorityMask = 7u << kOptPriorityShift;

// Saved word.
constexpr int kSavedHeadingShift = 16;
// Above the 16-bit link id lie the heading in bits 16 to 24, the navi state in bits 25 and 26 and
// the browse mode in bits 27 and 28.
constexpr int kSavedNaviShift = 25;
constexpr int kSavedBrowseShift = 27;

// Notice options during the drive, and after it.
constexpr int kNoticesSimulated = 3;
constexpr int kNoticesNormal = 1;

// Modules reset at start (selector of tmq_hc_ResetModules).
constexpr uint32_t kResetForDrive = 32;
// The pacing thread waits this much longer than the end pause for a step.
constexpr uint32_t kStepWaitSlack = 8000;
// The interval the thread's next round waits after the arrival pause is taken.
constexpr int kArrivalTick = 10;
// SimIsActive demands this navi state, so code that leaves another one in place during a drive
// halts the stepping.
constexpr int kNaviFollowing = 2;

// Shared by the caller's side and the pacing thread. The thread reads the two words with load() in
// its loop, and through them it learns of a stop, a pause or a new interval.
TmqSimDriveState g_state{};

TmqCore* core() { return tmq_hc_GetCore(); }
bool has_core_state() {
  const TmqCore* c = core();
  return c != nullptr && c->state != nullptr;
}
bool has_worker() {
  const TmqCore* c = core();
  return c != nullptr && c->workerThread != nullptr;
}

// Scoped core lock. With `take` false or without a core it locks nothing, and the destructor
// unlocks just the core that the constructor locked.
class CoreLock {
 public:
  explicit CoreLock(bool take = true) : core_(take ? core() : nullptr) {
    if (core_ != nullptr) tmq_hc_Lock(core_);
  }
  ~CoreLock() {
    if (core_ != nullptr) tmq_hc_Unlock(core_);
  }
  CoreLock(const CoreLock&) = delete;
  CoreLock& operator=(const CoreLock&) = delete;

 private:
  TmqCore* core_;
};

int speed_index() { return static_cast<int>((g_state.flagWord & kSpeedIndexMask) >> kSpeedIndexShift); }
// Bits of the index above the fifth are masked off, so a large value cannot spill into the running
// bit or the phase.
void set_speed_index(int i) {
  g_state.flagWord =
      (g_state.flagWord & ~kSpeedIndexMask) | ((static_cast<uint32_t>(i) << kSpeedIndexShift) & kSpeedIndexMask);
}
int phase() { return static_cast<int>((g_state.flagWord & kPhaseMask) >> kPhaseShift); }
// The value is shifted in unmasked: it must lie in 0 to 3, or it would change the priority bits
// above.
void set_phase(int p) {
  g_state.flagWord = (g_state.flagWord & ~kPhaseMask) | (static_cast<uint32_t>(p) << kPhaseShift);
}
uint32_t end_pause() { return (g_state.stateWord & kEndPauseMask) >> kEndPauseShift; }
int priority() { return static_cast<int>((g_state.flagWord & kPriorityMask) >> kPriorityShift); }
bool running() { return (g_state.flagWord & kRunning) != 0; }

// The row in use, kept inside the settings' rows.
int row() {
  // A row count of 0 counts as one row and a count beyond the arrays as kSimRows. With three rows,
  // a stored index of 7 gives row 2.
  const int count = std::clamp<int>(g_state.settings.rowCount, 1, kSimRows);
  return std::clamp(speed_index(), 0, count - 1);
}
// At least 1, because a step returns this value and SimStepAndUpdate takes only results above 0 as
// a step that was made.
int row_interval() { return std::max<int>(1, g_state.settings.intervals[row()]); }
void set_interval(int ms) {
  g_state.stateWord = (g_state.stateWord & ~kIntervalMask) | (static_cast<uint32_t>(ms) & kIntervalMask);
}
void set_active(bool on) { g_state.stateWord = on ? g_state.stateWord | kActive : g_state.stateWord & ~kActive; }

// Sets three rows and the standard options. It leaves the interval, active, arrival-pause, running
// and phase bits alone, so filling in defaults during a drive does not disturb it.
void fill_defaults() {
  TmqSimDriveSettings& s = g_state.settings;
  s = TmqSimDriveSettings{};
  const int16_t speeds[] = {10, 40, 90}, steps[] = {5, 15, 25}, intervals[] = {800, 500, 300};
  for (int i = 0; i < 3; ++i) {
    s.speeds[i] = speeds[i];
    s.stepDistances[i] = steps[i];
    s.intervals[i] = intervals[i];
  }
  s.rowCount = 3;
  s.startRow = 1;
  // The mask 0x1FFFF keeps bits 0 to 16: the interval, the active bit and the arrival-pause bit.
  g_state.stateWord = (g_state.stateWord & 0x1FFFFu) | (kDefaultEndPause << kEndPauseShift) | kRepeat;
  // Reset at start, map update, initialised, speed index 1, priority level 2.
  g_state.flagWord = (g_state.flagWord & (kRunning | kPhaseMask)) | 0xFu | (2u << kPriorityShift);
}
// Defaults are filled on first use. SimReset clears the initialised bit, so the next call after it
// gets them anew.
void ensure_defaults() {
  if (!(g_state.flagWord & kInitialised)) fill_defaults();
}

void sleep_ms(uint32_t ms) {
  const TmqCore* c = core();
  if (ms > 0 && c != nullptr && c->portApi.sleep != nullptr) c->portApi.sleep(ms);
}
// The message number is the core's base plus `offset`: 1 asks for a step and carries the phase, 2
// follows the end of a drive.
void post_to_engine_window(uint32_t offset, uintptr_t first) {
  const TmqCore* c = core();
  if (c != nullptr && c->state != nullptr && c->portApi.postMessage != nullptr)
    c->portApi.postMessage(c->notifyWindow, c->state->messageBase + offset, first, 0);
}

// Points into the live positioning state, so writes through it change the matched fix itself. Null
// without that state, which callers must check.
TmqLocOutput* matched() {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  return L != nullptr ? &L->matched.output : nullptr;
}

void refresh_map() {
  if (auto tick = tmq_hc_Hooks()->mapUpdateTick) tick();
}

// Notice options and both notice states, for the drive (3) or after it (1).
void set_notices(int mode) {
  tmq_voice_SetCameraNoticeOption(mode);
  tmq_voice_SetZoneNoticeOption(mode);
  tmq_voice_ResetCameraNotice(0);
  tmq_voice_ResetZoneNotice(0);
}

// Guidance taken up again on the route after the waypoint flags changed.
void restart_route_side() {
  tmq_hc_rp_RestartGuidance();
  const TmqCore* c = core();
  tmq_ud_addr_CheckReminders(c != nullptr ? c->engine : nullptr);
  tmq_hc_rp_ResetNotices(1);
}

// The route's start point with the link there, as the drive's first fix.
void place_at_route_start(TmqGuideEngine* e) {
  TmqLocOutput* o = matched();
  if (o == nullptr || e == nullptr || e->route == nullptr || e->route->head.segmentCount < 1 ||
      e->route->segments.empty())
    return;
  const TmqRouteSegment& first = e->route->segments[0];
  // The status outlives the wipe below; all other fields start from zero or are set here.
  const uint32_t status = o->status;
  *o = TmqLocOutput{};
  o->status = status;
  o->roadClass = -1;
  o->x = first.startX;
  o->y = first.startY;
  // Both ids stay -1 if the lookup writes nothing, and the fix then names no link.
  int32_t cell = -1, link = -1;
  tmq_hc_NearestLinkAt(o->x, o->y, &cell, &link);
  o->cellId = cell;
  o->linkId = static_cast<int16_t>(link);
}

// Runs `step` under the core's route-record lock (without one, unlocked).
template <typename Step>
void under_route_lock(Step step) {
  TmqCore* c = core();
  // The lock handle is read once, so the leave below is made on the same lock as the enter.
  TmqLock lock = c != nullptr && c->state != nullptr ? c->state->routeLock1 : nullptr;
  if (lock != nullptr && c->portApi.enterLock != nullptr) c->portApi.enterLock(lock);
  step();
  if (lock != nullptr && c->portApi.leaveLock != nullptr) c->portApi.leaveLock(lock);
}

// Guidance on the route from the fix just written, under the route lock.
void follow_once() {
  under_route_lock([] { tmq_gd_FollowRoute(); });
}

void set_thread_priority() {
  const TmqCore* c = core();
  if (g_state.thread != nullptr && c != nullptr && c->portApi.setThreadPriority != nullptr)
    c->portApi.setThreadPriority(g_state.thread, priority());
}

// The event is made before the thread, whose loop resets and waits on it. If the thread cannot be
// created the event is closed again, so on failure both handles are null.
bool create_pacing() {
  const TmqCore* c = core();
  if (c == nullptr || c->portApi.createEvent == nullptr || c->portApi.createThread == nullptr) return false;
  g_state.event = c->portApi.createEvent(0, 1);
  if (g_state.event == nullptr) return false;
  g_state.thread = c->portApi.createThread(tmq_hc_gd_SimThread, nullptr);
  if (g_state.thread == nullptr) {
    if (c->portApi.closeEvent != nullptr) c->portApi.closeEvent(g_state.event);
    g_state.event = nullptr;
    return false;
  }
  // Applies a priority chosen through the options before there was a thread to give it to.
  set_thread_priority();
  return true;
}

// Ends the pacing thread and frees both handles. The running bit must be clear beforehand: the
// thread's loop ends on that bit alone, and the wait here has no time limit. Handles are nulled,
// so a second call does nothing.
void close_pacing() {
  const TmqCore* c = core();
  if (c == nullptr) return;
  // Wakes a thread that is waiting for its step. Otherwise the join would last until that wait
  // times out, 10000 ms with the default end pause.
  if (g_state.event != nullptr && c->portApi.setEvent != nullptr) c->portApi.setEvent(g_state.event);
  if (g_state.thread != nullptr) {
    if (c->portApi.wait != nullptr) c->portApi.wait(g_state.thread, plat::kInfinite);
    if (c->portApi.closeThread != nullptr) c->portApi.closeThread(g_state.thread);
  }
  // Closed only after the join, since the thread may use the event until it returns.
  if (g_state.event != nullptr && c->portApi.closeEvent != nullptr) c->portApi.closeEvent(g_state.event);
  g_state.thread = nullptr;
  g_state.event = nullptr;
}

using tmq_api::put;

// Core task 12: one step; the phase goes to the host with the task's message.
int worker_step(uint32_t, int* drive_state) {
  const int r = tmq_hc_gd_SimStepAndUpdate();
  if (drive_state != nullptr) *drive_state = phase();
  return r;
}
int worker_running() { return running() && tmq_hc_gd_SimIsActive(); }
// SimStop comes first because it puts back the real position and clears the running bit. It keeps
// the handles when the engine's stop reports an error, so they are closed here before SimReset
// forgets them.
void stop_at_destruction(TmqContext*) {
  if (running()) tmq_hc_gd_SimStop();
  close_pacing();
  tmq_hc_gd_SimReset();
}

}  // namespace

TmqSimDriveState* tmq_hc_gd_SimGetState() { return &g_state; }

// Nulls the thread and event handles without closing them, so close_pacing has to run first if
// they exist.
void tmq_hc_gd_SimReset() {
  g_state.settings = TmqSimDriveSettings{};
  g_state.savedX = g_state.savedY = 0;
  g_state.savedCell = g_state.savedWord = 0;
  g_state.thread = g_state.event = nullptr;
  g_state.stateWord = 0;
  g_state.flagWord = 0;
  g_state.savedNavMode = 0;
}

int tmq_hc_gd_SimGetSettings(TmqSimDriveSettings* out) {
  if (out == nullptr) return kSimBadArgument;
  if (!has_core_state()) return kSimNoCoreState;
  ensure_defaults();
  *out = g_state.settings;
  return kSimOk;
}

int tmq_hc_gd_SimSetSettings(const TmqSimDriveSettings* in) {
  if (in == nullptr) return kSimBadArgument;
  if (!has_core_state()) return kSimNoCoreState;
  // Fills the options before the caller's rows go in. Left for later, the first ensure_defaults
  // call would overwrite these rows.
  ensure_defaults();
  // Taken over unchecked: row() bounds the row count and row_interval() raises an interval below 1
  // to 1 whenever they are used.
  g_state.settings = *in;
  g_state.flagWord |= kInitialised;
  return kSimOk;
}

int tmq_hc_gd_SimGetOptions(uint32_t* out) {
  if (out == nullptr) return kSimBadArgument;
  if (!has_core_state()) return kSimNoCoreState;
  CoreLock lock;
  ensure_defaults();
  // With the defaults the result is 278151: 7 for the three switches, 2000 << 3 = 16000 for the
  // end pause and 2 << 17 = 262144 for the priority.
  uint32_t w = 0;
  if (g_state.stateWord & kRepeat) w |= kOptRepeat;
  if (g_state.flagWord & kResetSpeedAtStart) w |= kOptResetSpeed;
  if (g_state.flagWord & kMapUpdate) w |= kOptMapUpdate;
  w |= (end_pause() << kOptEndPauseShift) & kOptEndPauseMask;
  w |= (static_cast<uint32_t>(priority()) << kOptPriorityShift) & kOptPriorityMask;
  *out = w;
  return kSimOk;
}

int tmq_hc_gd_SimSetOptions(uint32_t w) {
  if (!has_core_state()) return kSimNoCoreState;
  CoreLock lock;
  ensure_defaults();
  // Kept so that a running thread's priority is touched only when the level really changes.
  const int old_priority = priority();
  g_state.stateWord = (w & kOptRepeat) ? g_state.stateWord | kRepeat : g_state.stateWord & ~kRepeat;
  g_state.stateWord =
      (g_state.stateWord & ~kEndPauseMask) | (((w & kOptEndPauseMask) >> kOptEndPauseShift) << kEndPauseShift);
  g_state.flagWord =
      (w & kOptResetSpeed) ? g_state.flagWord | kResetSpeedAtStart : g_state.flagWord & ~kResetSpeedAtStart;
  g_state.flagWord = (w & kOptMapUpdate) ? g_state.flagWord | kMapUpdate : g_state.flagWord & ~kMapUpdate;
  g_state.flagWord =
      (g_state.flagWord & ~kPriorityMask) | (((w & kOptPriorityMask) >> kOptPriorityShift) << kPriorityShift);
  if (priority() != old_priority) set_thread_priority();
  return kSimOk;
}

// Starts the drive without pacing it; SimBegin adds the thread or the task. The real fix and map
// modes are saved first, because the later steps overwrite them.
int tmq_hc_gd_SimStart() {
  if (running()) return kSimAlreadyRunning;
  ensure_defaults();
  g_state.flagWord |= kRunning;
  tmq_hc_ResetModules(kResetForDrive, 0);

  TmqLocOutput* o = matched();
  if (o != nullptr) {
    // Must come before place_at_route_start, which writes the route's start into this same fix.
    g_state.savedX = o->x;
    g_state.savedY = o->y;
    g_state.savedCell = static_cast<uint32_t>(o->cellId);
    // Link 7, heading 90, navi state 1 and browse mode 0 pack to 7 + 5898240 + 33554432 =
    // 39452679. The link goes in as a 16-bit pattern, so -1 is stored as 0xFFFF and comes back as
    // -1.
    g_state.savedWord = static_cast<uint16_t>(o->linkId) |
                        ((static_cast<uint32_t>(o->heading) & 0x1FFu) << kSavedHeadingShift) |
                        ((static_cast<uint32_t>(tmq_hc_map_GetNaviState()) & 3u) << kSavedNaviShift) |
                        ((static_cast<uint32_t>(tmq_hc_map_GetBrowseMode()) & 3u) << kSavedBrowseShift);
  }
  tmq_gd_BindRoute();
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  place_at_route_start(e);

  tmq_hc_rp_SyncWaypointFlags(1);
  tmq_hc_rp_SyncWaypointFlags(4);
  tmq_hc_rp_RestartGuidance();
  tmq_hc_rp_CancelRoutePrompts(0);
  const TmqCore* c = core();
  tmq_ud_addr_CheckReminders(c != nullptr ? c->engine : nullptr);
  tmq_hc_rp_ResetNotices(1);
  // Browse mode 0 and navi state 2 are what SimIsActive tests; without both, the first step would
  // return -1.
  tmq_hc_map_SetBrowseMode(0);
  tmq_hc_map_SetNaviState(kNaviFollowing);
  // Guidance takes the route up from its start before the first step.
  follow_once();

  // Without this option the drive goes on with the speed row last in use.
  if (g_state.flagWord & kResetSpeedAtStart) set_speed_index(g_state.settings.startRow);
  const int code = tmq_gd_SimStart(e);
  // The fix and the map modes have already been changed and the running bit is set, so SimStop is
  // what undoes a start that fails here.
  if (code != 0) return kSimEngineCodeBase + code;
  // Positioning hands the drive's fixes to route following as they are (a
  // failed start leaves real fixes flowing).
  if (TmqHcLocState* L = tmq_hc_loc_GetState()) {
    // Saved only once the engine has started, next to the change it belongs to; SimStop relies on
    // the simulated mode as the sign that this value is valid.
    g_state.savedNavMode = L->matched.navMode;
    L->matched.navMode = kNavModeSimulated;
  }
  g_state.stateWord |= kArrivalPauseDue;
  set_phase(kSimPhaseStarted);
  set_notices(kNoticesSimulated);
  return kSimOk;
}

// With a worker, task 12 does the stepping and no thread or event is created. The core lock covers
// the start and is released before the task is posted.
int tmq_hc_gd_SimBegin() {
  if (has_worker()) {
    int r = 0;
    {
      CoreLock lock;
      r = tmq_hc_gd_SimStart();
    }
    tmq_hc_PostTask(TMQ_TASK_SIM_STEP, 0, 0);
    return r;
  }
  const int r = tmq_hc_gd_SimStart();
  if (r != kSimOk) return r;
  // Interval and active bit are set before the thread exists, because its loop reads them at once.
  // Inactive with an interval of 0, it would spin without sleeping.
  set_interval(row_interval());
  set_active(true);
  if (!create_pacing()) return kSimThreadFailed;
  return kSimOk;
}

int tmq_hc_gd_SimStop() {
  if (!running()) return 0;
  set_notices(kNoticesNormal);
  // A cleared bit means a step has already met the route's end, so the vehicle rests there for the
  // end pause before the position jumps back. A stop on the way does not wait.
  if (!(g_state.stateWord & kArrivalPauseDue)) sleep_ms(end_pause());

  tmq_hc_rp_SyncWaypointFlags(4);
  // The engine's result is kept to the end: it is returned, and it decides whether the pacing
  // handles are closed here.
  const int c = tmq_gd_SimStop(tmq_gd_ModuleEngine());
  TmqLocOutput* o = matched();
  if (o != nullptr) o->roadClass = -1;
  tmq_hc_rp_SyncWaypointFlags(2);
  restart_route_side();
  refresh_map();

  if (o != nullptr) {
    o->x = g_state.savedX;
    o->y = g_state.savedY;
    o->cellId = static_cast<int32_t>(g_state.savedCell);
    o->linkId = static_cast<int16_t>(g_state.savedWord & 0xFFFFu);
    o->heading = static_cast<int16_t>((g_state.savedWord >> kSavedHeadingShift) & 0x1FFu);
  }
  // Put back only while the simulated mode is still in force. After a failed engine start, or if
  // something else has changed the mode, the present value stays.
  if (TmqHcLocState* L = tmq_hc_loc_GetState(); L != nullptr && L->matched.navMode == kNavModeSimulated)
    L->matched.navMode = g_state.savedNavMode;
  tmq_hc_map_SetNaviState(static_cast<int>((g_state.savedWord >> kSavedNaviShift) & 3u));
  tmq_hc_map_SetBrowseMode(static_cast<int>((g_state.savedWord >> kSavedBrowseShift) & 3u));
  g_state.stateWord |= kArrivalPauseDue;
  set_active(false);
  // Cleared before close_pacing, which waits for a thread that leaves its loop only on this bit.
  g_state.flagWord &= ~kRunning;

  if (c == 0 && g_state.thread != nullptr) close_pacing();

  // Route following once more on the real position, the map after it.
  {
    const TmqLocUpdateHooks& h = tmq_hc_loc_GetUpdateHooks();
    if (h.hold_voice != nullptr) h.hold_voice(h.ctx);
    under_route_lock([] { tmq_hc_rp_FollowRoute(0, 0); });
    if (h.release_voice != nullptr) h.release_voice(h.ctx);
  }
  refresh_map();
  post_to_engine_window(2, 0);
  return c;
}

int tmq_hc_gd_SimEnd() {
  // Taken only with a worker, where the steps run as core tasks. Otherwise they arrive as window
  // messages and no lock is taken.
  CoreLock lock(has_worker());
  return tmq_hc_gd_SimStop();
}

// Makes one step and returns the milliseconds to the next, or -1 when the drive is not active or
// has just ended. At the route's end it may itself restart or stop the drive, so callers must
// expect the handles to be gone afterwards.
int tmq_hc_gd_SimStep() {
  // Active as the state word's bit describes it: running, following the
  // vehicle, navi state 2 (the worker's chain never refreshes the bit).
  if (!running() || !tmq_hc_gd_SimIsActive()) return -1;
  const TmqSimDriveSettings& s = g_state.settings;
  const int i = row();
  int32_t cls = 0;
  TmqGuideEngine* e = tmq_gd_ModuleEngine();
  const int r = tmq_gd_SimStep(e, s.speeds[i], s.stepDistances[i], &cls);
  // The first good step turns the phase from started to first step and the second to driving;
  // later ones leave it. The pacing thread sends the phase with each step message.
  if (r == 0) {
    if (phase() == kSimPhaseStarted)
      set_phase(kSimPhaseFirstStep);
    else if (phase() == kSimPhaseFirstStep)
      set_phase(kSimPhaseDriving);
    return row_interval();
  }
  if (r == kSimRouteEnd) {
    set_phase(kSimPhaseEnd);
    // The end is met twice. The first time clears the bit and returns a positive wait, so the
    // drive stays alive for another round; the next step finds it clear and goes on to repeat or
    // stop.
    if (g_state.stateWord & kArrivalPauseDue) {
      g_state.stateWord &= ~kArrivalPauseDue;
      // With a pacing thread a short tick is enough, since the end pause is slept later, in the
      // repeat below or in SimStop. Otherwise the pause is the returned wait, raised to at least 1
      // so that it does not read as a failed step.
      return g_state.thread != nullptr ? kArrivalTick : static_cast<int>(std::max<uint32_t>(1, end_pause()));
    }
  }
  // The end with its pause taken, or a failed step: again from the start, or
  // the drive ends.
  if (g_state.stateWord & kRepeat) {
    // Set again so that the next lap gets its own pause. If the restart below fails, the SimStop
    // at the bottom therefore does not sleep.
    g_state.stateWord |= kArrivalPauseDue;
    tmq_hc_rp_SyncWaypointFlags(4);
    if (tmq_gd_SimStop(e) == 0) {
      tmq_hc_rp_SyncWaypointFlags(3);
      restart_route_side();
      set_notices(kNoticesSimulated);
      // The fix must be back at the start before follow_once, because guidance follows the route
      // from it.
      place_at_route_start(e);
      follow_once();
      if (tmq_gd_SimStart(e) == 0) {
        // Sleeps inside the step while the pacing thread waits for the event; that wait is the end
        // pause plus 8000 ms, so it outlasts this sleep.
        if (g_state.thread != nullptr) sleep_ms(end_pause());
        set_phase(kSimPhaseStarted);
        return row_interval();
      }
    }
  }
  // Reached without repeat, or when the engine refuses to stop or to start again.
  tmq_hc_gd_SimStop();
  return -1;
}

int tmq_hc_gd_SimStepAndUpdate() {
  const int r = tmq_hc_gd_SimStep();
  // On -1 nothing is updated: if the drive has just ended, SimStop has already followed the route
  // and refreshed the map on the restored position.
  if (r > 0) {
    // Route following on the new fix queues its prompt with the queue held;
    // the prompt plays before the queue is let go.
    uint32_t status = 0;
    tmq_hc_voice_Hold();
    tmq_hc_loc_Update(&status);
    tmq_hc_voice_Play();
    tmq_hc_voice_Release();
    if (g_state.flagWord & kMapUpdate) refresh_map();
  }
  return r;
}

// Handles the pacing thread's message. With a worker it returns 1 and makes no step, since task 12
// does that.
int tmq_hc_gd_SimOnStepMessage() {
  if (has_worker()) return 1;
  tmq_hc_gd_SimStepAndUpdate();
  // Interval and active bit are renewed before the event is set, so the woken thread sleeps by the
  // new speed row and stops posting if the map has left following mode.
  set_interval(row_interval());
  set_active(tmq_hc_gd_SimIsActive() != 0);
  const TmqCore* c = core();
  // The step may have ended the drive, in which case SimStop has closed the event and there is no
  // thread left to wake.
  if (g_state.event == nullptr || c == nullptr || c->portApi.setEvent == nullptr) return 0;
  return c->portApi.setEvent(g_state.event);
}

int tmq_hc_gd_SimIsActive() {
  return running() && tmq_hc_map_GetBrowseMode() == 0 && tmq_hc_map_GetNaviState() == kNaviFollowing ? 1 : 0;
}

// Acts only on a change: flag 1 from browse mode 0 enters browsing, flag 0 from another mode
// leaves it. Everything else returns 0 with the map untouched, and -1 means no drive is running.
int tmq_hc_gd_SimSwitchBrowse(int flag) {
  if (!running()) return -1;
  const int browse = tmq_hc_map_GetBrowseMode();
  int mode = -1;
  if (browse == 0 && flag == 1) mode = 1;
  if (browse != 0 && flag == 0) mode = 0;
  if (mode < 0) return 0;
  // The browse mode is switched under the navi state from before the drive. Following is set again
  // afterwards, or SimIsActive would stay 0 even once browsing ends.
  tmq_hc_map_SetNaviState(static_cast<int>((g_state.savedWord >> kSavedNaviShift) & 3u));
  tmq_hc_map_SetBrowseMode(mode);
  tmq_hc_map_SetNaviState(kNaviFollowing);
  return 0;
}

int tmq_hc_gd_SimSetBrowse(int flag) {
  if (has_worker()) {
    CoreLock lock;
    const int r = tmq_hc_gd_SimSwitchBrowse(flag);
    set_active(tmq_hc_gd_SimIsActive() != 0);
    // A worker step made while browsing returns -1, so a drive that is active again gets a new
    // step posted. The pacing thread needs no such push, because it keeps polling the active bit.
    if (r == 0 && (g_state.stateWord & kActive)) tmq_hc_PostTask(TMQ_TASK_SIM_STEP, 0, 0);
    return r;
  }
  const int r = tmq_hc_gd_SimSwitchBrowse(flag);
  set_interval(row_interval());
  set_active(tmq_hc_gd_SimIsActive() != 0);
  return r;
}

// Reads only the active bit, so it also returns 1 after a drive has ended.
int tmq_hc_gd_SimIsPaused() { return (g_state.stateWord.load() & kActive) ? 0 : 1; }

// Moves from the bounded row, not the raw index, and returns 1 on the last row. With the default
// three rows, row 1 goes to 2 and returns 1; another call stays on 2 and returns 1 again.
int tmq_hc_gd_SimSpeedUp() {
  CoreLock lock;
  ensure_defaults();
  const int last = std::clamp<int>(g_state.settings.rowCount, 1, kSimRows) - 1;
  if (row() < last) set_speed_index(row() + 1);
  set_interval(row_interval());
  return row() == last ? 1 : 0;
}

int tmq_hc_gd_SimSpeedDown() {
  CoreLock lock;
  ensure_defaults();
  if (row() > 0) set_speed_index(row() - 1);
  // The pacing thread reads the interval at its next sleep, so the new speed needs no restart;
  // with the defaults, row 0 brings 800 ms.
  set_interval(row_interval());
  return row() == 0 ? 1 : 0;
}

int tmq_hc_gd_SimGetSpeedIndex(int32_t* count, int32_t* index) {
  ensure_defaults();
  const int n = std::clamp<int>(g_state.settings.rowCount, 1, kSimRows);
  if (count != nullptr) *count = n;
  if (index != nullptr) *index = row();
  // Tested before the last row, so settings with a single row report -1 and not 1.
  if (row() == 0) return -1;
  return row() == n - 1 ? 1 : 0;
}

// The pacing loop: post a step message, wait until the step is done, then sleep the row's
// interval. It touches neither vehicle nor map, and it returns once the running bit is clear.
uint32_t tmq_hc_gd_SimThread(void*) {
  const TmqCore* c = core();
  if (c == nullptr) return 0;
  while (g_state.flagWord.load() & kRunning) {
    // While paused it posts nothing and looks again after each interval, so a cleared active bit
    // holds the drive without ending the thread.
    if (!(g_state.stateWord.load() & kActive)) {
      sleep_ms(g_state.stateWord.load() & kIntervalMask);
      continue;
    }
    // Reset before posting. Done afterwards, it could wipe out the signal of a step that was
    // already finished, and the thread would wait until the timeout.
    if (c->portApi.resetEvent != nullptr) c->portApi.resetEvent(g_state.event);
    post_to_engine_window(1, static_cast<uintptr_t>(phase()));
    const uint32_t wait_ms = end_pause() + kStepWaitSlack;
    const int woke = c->portApi.wait != nullptr ? c->portApi.wait(g_state.event, wait_ms) : 1;
    // The interval is slept only after a wait result of 0; any other result leads straight to the
    // next round. The running bit is tested again so that the wake-up from close_pacing does not
    // cost its join another interval.
    if (woke == 0 && (g_state.flagWord.load() & kRunning)) sleep_ms(g_state.stateWord.load() & kIntervalMask);
  }
  return 0;
}

// Fills the table only for flag 1 and leaves it untouched otherwise. Callers reach the functions
// by slot number, so the numbers must not move.
void tmq_hc_gd_InstallSimDriveApi(TmqSimDriveApi* t, int flag) {
  if (t == nullptr || flag != 1) return;
  put(t, 0, tmq_hc_gd_SimGetSettings);
  put(t, 1, tmq_hc_gd_SimSetSettings);
  put(t, 2, tmq_hc_gd_SimGetOptions);
  put(t, 3, tmq_hc_gd_SimSetOptions);
  put(t, 4, tmq_hc_gd_SimBegin);
  put(t, 5, tmq_hc_gd_SimEnd);
  put(t, 6, tmq_hc_gd_SimOnStepMessage);
  put(t, 7, tmq_hc_gd_SimSetBrowse);
  put(t, 8, tmq_hc_gd_SimIsPaused);
  put(t, 9, tmq_hc_gd_SimSpeedUp);
  put(t, 10, tmq_hc_gd_SimSpeedDown);
  put(t, 11, tmq_hc_gd_SimGetSpeedIndex);
}

void tmq_sim_InstallApi(TmqSimDriveApi* table, int flag) { tmq_hc_gd_InstallSimDriveApi(table, flag); }

// Hands the core the worker's step, its test for a live drive and the clean-up at destruction. `h`
// must not be null.
void tmq_sim_FillCoreHooks(TmqModuleHooks* h) {
  h->simStep = worker_step;
  h->simRunning = worker_running;
  h->simStop = stop_at_destruction;
}
