// The per-fix location update: runs the positioning step over the newest input,
// decides whether its output becomes the engine's matched position, then (with the
// voice queue held) runs route following, the re-plan test with the nearby-road
// choice, the speed warning, the track recording and the track-point ring. Route
// following, voice and the user-data stores are reached through the update hooks;
// a missing hook skips its step.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cloud_sync.h"
#include "core/context.h"
#include "core/core_block.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/module/loc_module.h"
#include "loc/module/update_hooks.h"
#include "platform/clock.h"
#include "platform/script.h"
#include "util/geo_types.h"

namespace {

// Bits 0 to 4 of the caller's status word belong to the update: prompt suspended, re-plan fired
// and the three-bit road choice. Higher bits pass through unchanged.
constexpr uint32_t kStatusClearBits = 0x1F;
constexpr uint32_t kStatusPromptSuspended = 1u << 0;
constexpr int32_t kMinSatellites = 3;
constexpr int32_t kCountingSatellites = 4;
constexpr uint32_t kGoodFixesToStopCounting = 8;
constexpr uint32_t kRouteOptionGpsPrompt = 1u << 13;
constexpr uint32_t kSpeedHistoryGapMs = 3000;
// A speed history counts only if each entry lies within these bounds, in km/h. The -1 used for an
// unknown speed falls below them.
constexpr int32_t kSpeedHistoryMin = 21;
constexpr int32_t kSpeedHistoryMax = 300;
constexpr int32_t kShownSpeedMaxKnots = 388768;  // 200 km/h in knots x 3600
constexpr int32_t kShownSpeedSamples = 10;
constexpr double kShownSpeedStep = 10.0;
constexpr double kKnotsToKmh = 0.000514444;  // 1.852 / 3600
constexpr uint32_t kStatusReplanFired = 1u << 1;
constexpr int kStatusChoiceShift = 2;
constexpr uint32_t kStatusChoiceMask = 0x7u << kStatusChoiceShift;
constexpr int32_t kPromptKindGpsLost = 11;
constexpr int32_t kPhraseGpsLost = 320;
constexpr int32_t kPromptKindSpeed = 9;
constexpr int32_t kPhraseSpeedFar = 163;
constexpr int32_t kPhraseSpeedOver = 162;
constexpr uint32_t kFarWarningGapMs = 60000;
constexpr uint32_t kOverWarningGapMs = 180000;
constexpr uint32_t kRouteOptionLimitBit[3] = {1u << 10, 1u << 11, 1u << 12};
constexpr int32_t kSpeedUnknown = -1;
// Tells the speed warning to work out the speed and push the history itself. Any other value means
// that the caller has already done so.
constexpr int32_t kSpeedFromFix = -2;

TmqLocUpdateHooks g_hooks;

// The route store's valid flag hidden from positioning while a history track is
// current, and given back afterwards, each under the guidance lock.
class RouteHidden {
 public:
  // Hides the flag only when it can be both read and set; otherwise it could not be put back.
  explicit RouteHidden(bool hide)
      : hide_(hide && g_hooks.route_valid != nullptr && g_hooks.set_route_valid != nullptr) {
    if (!hide_) return;
    Guarded([this] {
      saved_ = g_hooks.route_valid(g_hooks.ctx);
      g_hooks.set_route_valid(g_hooks.ctx, 0);
    });
  }
  // Clearing hide_ makes a second call do nothing. The update calls this itself once the step is
  // over, and the destructor covers the early return before that point.
  void Restore() {
    if (!hide_) return;
    Guarded([this] { g_hooks.set_route_valid(g_hooks.ctx, saved_); });
    hide_ = false;
  }
  ~RouteHidden() { Restore(); }

 private:
  template <typename F>
  static void Guarded(F f) {
    if (g_hooks.lock_guidance) g_hooks.lock_guidance(g_hooks.ctx);
    f();
    if (g_hooks.unlock_guidance) g_hooks.unlock_guidance(g_hooks.ctx);
  }
  bool hide_;
  uint16_t saved_ = 0;
};

void hold_voice() {
  if (g_hooks.hold_voice) g_hooks.hold_voice(g_hooks.ctx);
}
void release_voice() {
  if (g_hooks.release_voice) g_hooks.release_voice(g_hooks.ctx);
}
int follow_route() { return g_hooks.follow_route ? g_hooks.follow_route(g_hooks.ctx, 1, 1) : 0; }
// Without the hook nothing can play, so a speed warning ends before it records its time.
bool voice_can_play(int32_t kind) {
  return g_hooks.voice_can_play && g_hooks.voice_can_play(g_hooks.ctx, kind, 1) != 0;
}
void voice_enqueue(int32_t kind, int32_t phrase) {
  if (g_hooks.voice_enqueue) g_hooks.voice_enqueue(g_hooks.ctx, kind, phrase);
}
int32_t current_track() { return g_hooks.current_track ? g_hooks.current_track(g_hooks.ctx) : -1; }
void check_reminders() {
  if (g_hooks.check_reminders) g_hooks.check_reminders(g_hooks.ctx);
}

// A fix the step took from the GPS queue (not a redelivery of the last one) is
// journaled in a scripted run with the engine's matched position after it.
void journal_fix(const TmqHcLocState* L, int step) {
  if (!plat::journal_active() || step == kLocStepNoFix || step == kLocStepRedelivered) return;
  plat::journal_event("fix", tmq_hc_loc_FixJournalFields(L->input.lastFix, L->matched.output));
}

// The engine's creation has ended (a module running without a core has no such step).
bool creation_ended() {
  const TmqCore* core = tmq_hc_GetCore();
  return core == nullptr || (core->flags & TMQ_CORE_CREATION_ENDED) != 0;
}

// The bounds belong to the region.
bool in_region(int32_t x, int32_t y) {
  return x >= kLocRegionMinX && x <= kLocRegionMaxX && y >= kLocRegionMinY && y <= kLocRegionMaxY;
}

bool positioned(const TmqHcLocState* L) {
  const TmqGpsFix& f = L->input.lastFix;
  return (f.flags & kFixSourceMask) != 0 && f.satellites >= kMinSatellites && (L->input.flags & kLocFlagValid) != 0;
}

// Reads the state from the step's own output buffer, which may hold a result that was not taken
// over as the matched position.
bool gps_usable(const TmqHcLocState* L) {
  const uint32_t state = (L->outputBuffer.status & kOutStateMask) >> kOutStateShift;
  return (positioned(L) || state == 2) && (L->input.flags & kLocFlagAccepted) != 0;
}

// A positioned fix outside the region positioning is built for is reported, not
// silently used: counted, kept and logged.
void report_outside_region(TmqHcLocState* L) {
  const TmqGpsFix& f = L->input.lastFix;
  if (!positioned(L) || in_region(f.x, f.y)) return;
  L->fixesOutsideRegion++;
  L->lastOutsideX = f.x;
  L->lastOutsideY = f.y;
  tmq_loc_LogNull("[tmq_hc_loc_Update] fix X=%d,Y=%d at %06d outside the positioning region", f.x, f.y, f.utcTime);
}

}  // namespace

// Builds the inside of a JSON object, without braces. Positions are divided by the units per
// degree, and speed goes from knots x 3600 to km/h: 194380 is written as 100.00.
std::string tmq_hc_loc_FixJournalFields(const TmqGpsFix& fix, const TmqLocOutput& matched) {
  // Matched: the position lies on a link of a map cell. On the route: that link
  // is one of the route's (match kind class 1).
  const bool onRoad = matched.linkId > 0 && matched.cellId > 0;
  const bool onRoute = onRoad && ((matched.status & kOutKindMask) >> kOutKindShift) == 1;
  const double deg = kTmqUnitsPerDegree;
  char fields[288];
  std::snprintf(fields, sizeof fields,
                "\"lat\":%.6f,\"lon\":%.6f,\"speed\":%.2f,\"matched_lat\":%.6f,\"matched_lon\":%.6f,\"matched\":%s,"
                "\"on_route\":%s,\"reroute\":%s",
                fix.y / deg, fix.x / deg, fix.speed * kKnotsToKmh, matched.y / deg, matched.x / deg,
                onRoad ? "true" : "false", onRoute ? "true" : "false",
                (matched.status & kOutReroute) != 0 ? "true" : "false");
  return fields;
}

void tmq_hc_loc_SetNavigationMode(int8_t mode) {
  if (TmqHcLocState* L = tmq_hc_loc_GetState()) L->matched.navMode = mode;
}

// The table is copied, so the caller's struct need not outlive the call, though ctx and the
// functions must. Null clears every hook.
void tmq_hc_loc_SetUpdateHooks(const TmqLocUpdateHooks* hooks) { g_hooks = hooks ? *hooks : TmqLocUpdateHooks{}; }
const TmqLocUpdateHooks& tmq_hc_loc_GetUpdateHooks() { return g_hooks; }

// Takes neither the location lock nor the route lock; tmq_hc_loc_UpdateLocked wraps it in both.
// The result starts as the step's code and may be replaced by that of route following and then of
// the track-point ring.
int tmq_hc_loc_Update(uint32_t* status) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || L->positioning == nullptr || L->matched.navMode == kNavModeUnset || !creation_ended()) {
    return kLocResultNotReady;
  }
  if (L->input.flags & kLocFlagSuspended) return kLocResultSuspended;
  // Runs before the step because its kPromptSuspended flag is read afterwards, for the status word
  // and for step result 3.
  tmq_hc_loc_CheckPromptOption(L);
  uint32_t& flags = L->input.flags;
  if (L->matched.navMode == kNavModeSimulated) {
    const int r = tmq_loc_Step(L->positioning, &L->input.lastFix, &L->outputBuffer);
    // A simulated drive marks its first successful step as accepted and also asks for
    // reacceptance, so a later real step without a match may still hand over its output.
    if (!(flags & kLocFlagAccepted) && (r == kLocStepDone || r == kLocStepRedelivered)) {
      flags |= kLocFlagReaccept | kLocFlagAccepted;
    }
    journal_fix(L, r);
    if (g_hooks.follow_route == nullptr) return r;
    hold_voice();
    // The first argument is 0 here and 1 in a real drive.
    const int result = g_hooks.follow_route(g_hooks.ctx, 0, 1);
    check_reminders();
    release_voice();
    return result;
  }
  // Tested after the simulated branch, which doesn't use status and may be called with null.
  if (status == nullptr) return kLocResultBadArgument;
  *status &= ~kStatusClearBits;
  if (L->promptOption & kPromptSuspended) *status |= kStatusPromptSuspended;

  // Read once, so that hiding the route and the choice of branch further down agree within one
  // update.
  const bool track_current = current_track() != -1;
  RouteHidden route(track_current);
  const int r = tmq_loc_Step(L->positioning, &L->input.lastFix, &L->outputBuffer);
  // Nothing is held yet except the hidden route flag, which the destructor of route gives back.
  if (r == kLocStepNoFix) return kLocResultNothingNew;
  report_outside_region(L);
  // A reference into the state, so it shows the fix as the step left it.
  const TmqGpsFix& f = L->input.lastFix;
  switch (r) {
    case kLocStepDone:
    case kLocStepRedelivered:
      // A successful step replaces the matched position, marks the input accepted and uses up a
      // pending reaccept request.
      L->matched.output = L->outputBuffer;
      flags &= ~kLocFlagReaccept;
      flags |= kLocFlagAccepted;
      break;
    case kLocStepNoMatch:
      // Without a match the old matched position normally stays. After a reaccept request, one GPS
      // fix that is not flagged kFixNoValid and has at least 3 satellites may replace it, and the
      // request is then cleared.
      if ((flags & kLocFlagReaccept) && (f.flags & kFixGps) && !(f.flags & kFixNoValid) &&
          f.satellites >= kMinSatellites) {
        L->matched.output = L->outputBuffer;
        flags &= ~kLocFlagReaccept;
      }
      break;
    case 3:
      // This result is taken over only while road following has the GPS prompt suspended, but it
      // ends a reaccept request in either case.
      if (L->promptOption & kPromptSuspended) L->matched.output = L->outputBuffer;
      flags &= ~kLocFlagReaccept;
      break;
    default:
      break;
  }
  // Must come before route following, the re-plan test and the speed warning, which need the real
  // route flag and not the hidden one.
  route.Restore();
  journal_fix(L, r);
  if (r != kLocStepNoMatch) {
    // Fires once, at the first step that gives anything but no match. The flag is set even when
    // the hook is missing, so a hook installed later isn't called for it.
    if (!(flags & kLocFlagTrafficStarted) && g_hooks.traffic_update) g_hooks.traffic_update(g_hooks.ctx);
    flags |= kLocFlagTrafficStarted;
  }

  // Everything from here to release_voice runs with the queue held, so a return added in between
  // would leave it held.
  hold_voice();
  int result = r;
  const TmqLocOutput* out = &L->matched.output;
  if (!track_current) {
    if (!(f.flags & kFixNoValid) && (L->routeOptions & kRouteOptionGpsPrompt) && voice_can_play(kPromptKindGpsLost)) {
      voice_enqueue(kPromptKindGpsLost, kPhraseGpsLost);
    }
    // Recording needs a step that matched and a track that isn't switched off by the input mode.
    if (r != kLocStepNoMatch && !(flags & kLocFlagTrackOff) && g_hooks.record_track) {
      g_hooks.record_track(g_hooks.ctx, out);
    }
    if (flags & kLocFlagFollowRoute) {
      result = follow_route();
      if (g_hooks.replan_due && g_hooks.replan_due(g_hooks.ctx, out)) {
        *status |= kStatusReplanFired;
        // The choice goes into bits 2 to 4. With a choice of 3 and the re-plan bit set, the word
        // gains 12 + 2 = 14.
        const uint32_t choice = static_cast<uint32_t>(tmq_hc_loc_ChooseNearbyRoad(tmq_hc_GetCore()));
        *status = (*status & ~kStatusChoiceMask) | ((choice << kStatusChoiceShift) & kStatusChoiceMask);
      }
      // The history is pushed inside this call. In the branch below it is pushed here in the
      // update, because the off-track check needs the result too.
      tmq_hc_loc_CheckSpeedWarning(L, kSpeedFromFix);
    }
  } else if (flags & kLocFlagFollowRoute) {
    // An unusable position pushes -1, which blocks the off-track check and the warning until that
    // entry has left the history.
    const int32_t speed =
        gps_usable(L) ? static_cast<int32_t>(tmq_hc_loc_ComputeSpeed(L) * kKnotsToKmh) : kSpeedUnknown;
    const int c = tmq_hc_loc_PushSpeedHistory(L, speed, plat::tick_count());
    if (c == 1 && g_hooks.check_off_track) {
      // The core's lock is held for the off-track check alone and released before route following.
      TmqCore* core = tmq_hc_GetCore();
      if (core != nullptr) tmq_port_LockObject(&core->sync);
      g_hooks.check_off_track(g_hooks.ctx, out);
      if (core != nullptr) tmq_port_UnlockObject(&core->sync);
    }
    result = follow_route();
    // Passes the speed itself and not kSpeedFromFix, which would push the same fix a second time.
    if (c == 1) tmq_hc_loc_CheckSpeedWarning(L, speed);
  }
  if (gps_usable(L)) {
    tmq_hc_loc_SmoothSpeed(L);
    // A point is recorded only with an upload target and with both the interval and the factor
    // above 0. Its result then replaces the one from route following.
    if (L->upload != nullptr && L->ringAInterval > 0 && L->ringAFactor > 0) {
      result = tmq_hc_loc_RecordFixPoint(L, &L->matched.output);
    }
  }
  if (positioned(L) && (flags & kLocFlagFollowRoute)) check_reminders();
  release_voice();
  return result;
}

// Road level 2 (classes 0 to 2) uses limit 0, levels 3 and 4 (classes 3 to 5) use limit 1, and
// everything else, unknown roads included, uses limit 2. The limit is written even when its route
// option is off, so the return value must be checked.
int tmq_hc_loc_GetSpeedLimit(TmqHcLocState* L, int32_t* limit) {
  const int32_t group = tmq_hc_loc_GetRoadClass(&L->matched, 1, nullptr);
  const int which = group == 2 ? 0 : (group == 3 || group == 4) ? 1 : 2;
  *limit = L->speedLimits[which];
  return (L->routeOptions & kRouteOptionLimitBit[which]) ? 1 : 0;
}

// Returns 1 only when a phrase was queued. The tests run in order: full speed history, road or
// route known, limit enabled, voice free, then the speed against the limit and the time since the
// last warning.
int tmq_hc_loc_CheckSpeedWarning(TmqHcLocState* L, int32_t speed) {
  const uint32_t now = plat::tick_count();
  if (speed == kSpeedFromFix) {
    speed = gps_usable(L) ? static_cast<int32_t>(tmq_hc_loc_ComputeSpeed(L) * kKnotsToKmh) : kSpeedUnknown;
    if (tmq_hc_loc_PushSpeedHistory(L, speed, now) != 1) return 0;
  }
  const TmqCore* core = tmq_hc_GetCore();
  const uint32_t match_class = (L->matched.output.status & kOutKindMask) >> kOutKindShift;
  const bool route_valid = g_hooks.route_valid != nullptr && g_hooks.route_valid(g_hooks.ctx) != 0;
  // With an online core and no valid route, a position matched to no road (class 0 or 4) has no
  // dependable limit to warn about.
  if (core != nullptr && (core->flags & TMQ_CORE_ONLINE) && !route_valid && (match_class == 0 || match_class == 4)) {
    return 0;
  }
  int32_t limit = 0;
  if (!tmq_hc_loc_GetSpeedLimit(L, &limit) || limit <= 0) return 0;
  if (!voice_can_play(kPromptKindSpeed)) return 0;
  const double ratio = static_cast<double>(speed) / static_cast<double>(limit);
  // The two entries before the newest must exceed the threshold as well, so one fast reading
  // doesn't trigger a warning.
  const int32_t older = L->speedHistory[kSpeedHistoryLength - 3];
  const int32_t newer = L->speedHistory[kSpeedHistoryLength - 2];
  int32_t phrase = 0;
  // With a limit of 80, the far warning starts at 120 and needs both earlier entries above 80 + 40
  // = 120. The lower one starts at 82.4, so at 83 in whole km/h, and needs them above 80.
  if (ratio >= 1.5) {
    // The unsigned difference stays right when the tick counter wraps. Both warnings share one
    // tick: after either, the far phrase may follow after 60 s and the other after 180 s.
    if (L->warned && now - L->warningTick < kFarWarningGapMs) return 0;
    const int32_t far = limit + limit / 2;
    if (older <= far || newer <= far) return 0;
    phrase = kPhraseSpeedFar;
  } else if (ratio >= 1.03) {
    if (L->warned && now - L->warningTick < kOverWarningGapMs) return 0;
    if (older <= limit || newer <= limit) return 0;
    phrase = kPhraseSpeedOver;
  } else {
    return 0;
  }
  // Set only when a phrase is queued, so a refused warning doesn't delay the next one.
  L->warningTick = now;
  L->warned = true;
  voice_enqueue(kPromptKindSpeed, phrase);
  return 1;
}

int tmq_hc_loc_UpdateLocked(uint32_t* status) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return kLocResultNotReady;
  // The route lock is taken before the location lock and released after it. Code that needs both
  // must keep this order, or two threads can deadlock.
  if (g_hooks.lock_route) g_hooks.lock_route(g_hooks.ctx);
  tmq_hc_loc_Lock(L);
  const int r = tmq_hc_loc_Update(status);
  tmq_hc_loc_Unlock(L);
  if (g_hooks.unlock_route) g_hooks.unlock_route(g_hooks.ctx);
  return r;
}

// Sets the flag that tmq_hc_loc_GetMatchFlag reports. It needs road class 0, a positive value and
// match class 1 or 2; otherwise the flag is cleared.
int tmq_hc_loc_UpdateMatchFlag(int16_t value) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return 0;
  const TmqLocOutput& m = L->matched.output;
  const uint32_t match_class = (m.status & kOutKindMask) >> kOutKindShift;
  const bool on = m.roadClass == 0 && value > 0 && (match_class == 1 || match_class == 2);
  L->input.flags = on ? (L->input.flags | kLocFlagOnRoad) : (L->input.flags & ~kLocFlagOnRoad);
  return on ? 1 : 0;
}

void tmq_hc_loc_RequestReaccept() {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  // Ignored until a first output has been accepted. The update uses up the request.
  if (L != nullptr && (L->input.flags & kLocFlagAccepted)) L->input.flags |= kLocFlagReaccept;
}

// Suspends the GPS prompt option while the core follows a road, and gives it back once that ends.
// While counting is on, it first waits for good fixes in a row and leaves the option alone.
void tmq_hc_loc_CheckPromptOption(TmqHcLocState* L) {
  uint32_t& w = L->promptOption;
  if (w & kPromptCounting) {
    const uint32_t sats = (L->input.flags & kLocFlagSatMask) >> kLocFlagSatShift;
    uint32_t count = (w & kPromptCountMask) >> kPromptCountShift;
    // One update without a valid input or with fewer than 4 satellites resets the count to 0. The
    // eighth good one in a row ends counting and goes on to the road-follow test.
    count = ((L->input.flags & kLocFlagValid) && sats >= kCountingSatellites) ? count + 1 : 0;
    w = (w & ~kPromptCountMask) | ((count << kPromptCountShift) & kPromptCountMask);
    if (count < kGoodFixesToStopCounting) return;
    w &= ~kPromptCounting;
  }
  if (tmq_loc_IsRoadFollowActive(L->positioning)) {
    // The route option is saved only on the change into suspension. Saving it again on later calls
    // would store the bit just cleared and lose the user's setting.
    if (!(w & kPromptSuspended)) {
      w |= kPromptSuspended;
      w = (L->routeOptions & kRouteOptionGpsPrompt) ? (w | kPromptSavedOption) : (w & ~kPromptSavedOption);
      L->routeOptions &= ~kRouteOptionGpsPrompt;
    }
    return;
  }
  tmq_hc_loc_ResumePromptOption(0);
}

// Does nothing unless the prompt is suspended, so it can be called at each update. Bit 0 of
// counting starts the wait for good fixes again before the next suspension.
void tmq_hc_loc_ResumePromptOption(int counting) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return;
  uint32_t& w = L->promptOption;
  if (!(w & kPromptSuspended)) return;
  w &= ~(kPromptSuspended | kPromptCounting);
  if (counting & 1) w |= kPromptCounting;
  L->routeOptions =
      (w & kPromptSavedOption) ? (L->routeOptions | kRouteOptionGpsPrompt) : (L->routeOptions & ~kRouteOptionGpsPrompt);
}

// Shifts the history left by one and puts the newest speed last. Returns 1 only when each entry is
// within 21 to 300 km/h, so after one bad entry it takes a full history of good ones to get there.
int tmq_hc_loc_PushSpeedHistory(TmqHcLocState* L, int32_t speed, uint32_t now) {
  if (L->speedTick == 0) L->speedTick = now;
  const uint32_t ahead = now - L->speedTick;
  const uint32_t behind = L->speedTick - now;
  // Two unsigned differences allow a tick slightly before the last one. From 1000 to 5000, ahead
  // is 4000 and behind is huge, so the speed becomes unknown; from 1000 to 900, behind is 100 and
  // the speed is kept.
  if (ahead > kSpeedHistoryGapMs && behind > kSpeedHistoryGapMs) speed = -1;
  L->speedTick = now;
  std::memmove(L->speedHistory, L->speedHistory + 1, sizeof(L->speedHistory) - sizeof(L->speedHistory[0]));
  L->speedHistory[kSpeedHistoryLength - 1] = speed;
  for (int32_t v : L->speedHistory) {
    if (v < kSpeedHistoryMin || v > kSpeedHistoryMax) return 0;
  }
  return 1;
}

// Averages ten speeds and changes the shown one only on a clear difference, so the display doesn't
// flicker. With 50 shown, an average of 58 leaves it and 61 replaces it.
void tmq_hc_loc_SmoothSpeed(TmqHcLocState* L) {
  const int32_t speed = tmq_hc_loc_ComputeSpeed(L);
  // A speed out of range is skipped without counting, so a block of ten may span more than ten
  // updates.
  if (speed < 0 || speed > kShownSpeedMaxKnots) return;
  L->speedSum += speed;
  if (++L->speedCount < kShownSpeedSamples) return;
  const double average = static_cast<double>(L->speedSum / kShownSpeedSamples) * kKnotsToKmh;
  if (average - L->shownSpeed > kShownSpeedStep || L->shownSpeed - average > kShownSpeedStep) {
    L->shownSpeed = average;
  }
  // Starts a new block whether or not the shown speed changed.
  L->speedSum = 0;
  L->speedCount = 0;
}
