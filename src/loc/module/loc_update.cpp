// The per-fix location update: runs the positioning step over the newest input and
// decides whether its output becomes the engine's matched position; keeps the shown
// speed, the speed history and the track-point ring of the upload.
//
// Route following, voice prompts, the speed warning and the track recording of the
// user-data stores join the update when those modules exist; until then their steps
// are left out and the update returns the positioning step's result.
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/module/loc_module.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kStatusClearBits = 0x1F;
constexpr uint32_t kStatusPromptSuspended = 1u << 0;
constexpr int32_t kMinSatellites = 3;
constexpr int32_t kCountingSatellites = 4;
constexpr uint32_t kGoodFixesToStopCounting = 8;
constexpr uint32_t kRouteOptionGpsPrompt = 1u << 13;
constexpr uint32_t kSpeedHistoryGapMs = 3000;
constexpr int32_t kSpeedHistoryMin = 21;
constexpr int32_t kSpeedHistoryMax = 300;
constexpr int32_t kShownSpeedMaxKnots = 388768;  // 200 km/h in knots x 3600
constexpr int32_t kShownSpeedSamples = 10;
constexpr double kShownSpeedStep = 10.0;
constexpr double kKnotsToKmh = 0.000514444;  // 1.852 / 3600

// The engine's creation has ended (a module running without a core has no such step).
bool creation_ended() {
  const TmqCore* core = tmq_hc_GetCore();
  return core == nullptr || (core->flags & TMQ_CORE_CREATION_ENDED) != 0;
}

bool in_region(int32_t x, int32_t y) {
  return x >= kLocRegionMinX && x <= kLocRegionMaxX && y >= kLocRegionMinY && y <= kLocRegionMaxY;
}

bool positioned(const TmqHcLocState* L) {
  const TmqGpsFix& f = L->input.lastFix;
  return (f.flags & kFixSourceMask) != 0 && f.satellites >= kMinSatellites && (L->input.flags & kLocFlagValid) != 0;
}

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

void tmq_hc_loc_SetNavigationMode(int8_t mode) {
  if (TmqHcLocState* L = tmq_hc_loc_GetState()) L->matched.navMode = mode;
}

int tmq_hc_loc_Update(uint32_t* status) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || L->positioning == nullptr || L->matched.navMode == kNavModeUnset || !creation_ended()) {
    return kLocResultNotReady;
  }
  if (L->input.flags & kLocFlagSuspended) return kLocResultSuspended;
  tmq_hc_loc_CheckPromptOption(L);
  uint32_t& flags = L->input.flags;
  if (L->matched.navMode == kNavModeSimulated) {
    const int r = tmq_loc_Step(L->positioning, &L->input.lastFix, &L->outputBuffer);
    if (!(flags & kLocFlagAccepted) && (r == kLocStepDone || r == kLocStepRedelivered)) {
      flags |= kLocFlagReaccept | kLocFlagAccepted;
    }
    return r;
  }
  if (status == nullptr) return kLocResultBadArgument;
  *status &= ~kStatusClearBits;
  if (L->promptOption & kPromptSuspended) *status |= kStatusPromptSuspended;

  const int r = tmq_loc_Step(L->positioning, &L->input.lastFix, &L->outputBuffer);
  if (r == kLocStepNoFix) return kLocResultNothingNew;
  report_outside_region(L);
  const TmqGpsFix& f = L->input.lastFix;
  switch (r) {
    case kLocStepDone:
    case kLocStepRedelivered:
      L->matched.output = L->outputBuffer;
      flags &= ~kLocFlagReaccept;
      flags |= kLocFlagAccepted;
      break;
    case kLocStepNoMatch:
      if ((flags & kLocFlagReaccept) && (f.flags & kFixGps) && !(f.flags & kFixNoValid) &&
          f.satellites >= kMinSatellites) {
        L->matched.output = L->outputBuffer;
        flags &= ~kLocFlagReaccept;
      }
      break;
    case 3:
      if (L->promptOption & kPromptSuspended) L->matched.output = L->outputBuffer;
      flags &= ~kLocFlagReaccept;
      break;
    default:
      break;
  }
  if (r != kLocStepNoMatch) flags |= kLocFlagTrafficStarted;

  int result = r;
  if (gps_usable(L)) {
    tmq_hc_loc_SmoothSpeed(L);
    if (L->upload != nullptr && L->ringAInterval > 0 && L->ringAFactor > 0) {
      result = tmq_hc_loc_RecordFixPoint(L, &L->matched.output);
    }
  }
  return result;
}

int tmq_hc_loc_UpdateLocked(uint32_t* status) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return kLocResultNotReady;
  tmq_hc_loc_Lock(L);
  const int r = tmq_hc_loc_Update(status);
  tmq_hc_loc_Unlock(L);
  return r;
}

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
  if (L != nullptr && (L->input.flags & kLocFlagAccepted)) L->input.flags |= kLocFlagReaccept;
}

void tmq_hc_loc_CheckPromptOption(TmqHcLocState* L) {
  uint32_t& w = L->promptOption;
  if (w & kPromptCounting) {
    const uint32_t sats = (L->input.flags & kLocFlagSatMask) >> kLocFlagSatShift;
    uint32_t count = (w & kPromptCountMask) >> kPromptCountShift;
    count = ((L->input.flags & kLocFlagValid) && sats >= kCountingSatellites) ? count + 1 : 0;
    w = (w & ~kPromptCountMask) | ((count << kPromptCountShift) & kPromptCountMask);
    if (count < kGoodFixesToStopCounting) return;
    w &= ~kPromptCounting;
  }
  if (tmq_loc_IsRoadFollowActive(L->positioning)) {
    if (!(w & kPromptSuspended)) {
      w |= kPromptSuspended;
      w = (L->routeOptions & kRouteOptionGpsPrompt) ? (w | kPromptSavedOption) : (w & ~kPromptSavedOption);
      L->routeOptions &= ~kRouteOptionGpsPrompt;
    }
    return;
  }
  tmq_hc_loc_ResumePromptOption(0);
}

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

int tmq_hc_loc_PushSpeedHistory(TmqHcLocState* L, int32_t speed, uint32_t now) {
  if (L->speedTick == 0) L->speedTick = now;
  const uint32_t ahead = now - L->speedTick;
  const uint32_t behind = L->speedTick - now;
  if (ahead > kSpeedHistoryGapMs && behind > kSpeedHistoryGapMs) speed = -1;
  L->speedTick = now;
  std::memmove(L->speedHistory, L->speedHistory + 1, sizeof(L->speedHistory) - sizeof(L->speedHistory[0]));
  L->speedHistory[kSpeedHistoryLength - 1] = speed;
  for (int32_t v : L->speedHistory) {
    if (v < kSpeedHistoryMin || v > kSpeedHistoryMax) return 0;
  }
  return 1;
}

void tmq_hc_loc_SmoothSpeed(TmqHcLocState* L) {
  const int32_t speed = tmq_hc_loc_ComputeSpeed(L);
  if (speed < 0 || speed > kShownSpeedMaxKnots) return;
  L->speedSum += speed;
  if (++L->speedCount < kShownSpeedSamples) return;
  const double average = static_cast<double>(L->speedSum / kShownSpeedSamples) * kKnotsToKmh;
  if (average - L->shownSpeed > kShownSpeedStep || L->shownSpeed - average > kShownSpeedStep) {
    L->shownSpeed = average;
  }
  L->speedSum = 0;
  L->speedCount = 0;
}
