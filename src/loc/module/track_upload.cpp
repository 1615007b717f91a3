// The module's two track-point rings: ring A sampled from the matched output of
// the per-fix update, ring B from the points callers hand to slot 32. Both go to the
// host's track upload in batches.
#include <cstdlib>

#include "loc/module/loc_module.h"

namespace {

constexpr double kKnotsToMetresPerHour = 1.852 / 3600 * 1000;
constexpr int kCompassBase = 450;
constexpr int kDegrees = 360;

// Seconds of a UTC time number hhmmss within its day.
int64_t seconds_of_hhmmss(int32_t hhmmss) {
  return static_cast<int64_t>(hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 + hhmmss % 100;
}

// Days from 1970-01-01 of a civil date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

uint32_t seconds_of_time(const plat::SystemTime& t) {
  if (t.month < 1 || t.month > 12) return 0;
  const int64_t days = days_from_civil(t.year, t.month, t.day);
  return static_cast<uint32_t>(days * 86400 + t.hour * 3600 + t.minute * 60 + t.second);
}

bool start_ring(TmqHcLocState* L, TmqTrackRing* ring, bool* running, int kind, int16_t interval, int16_t factor) {
  tmq_hc_loc_TrackRingConfigure(ring, interval, factor);
  if (tmq_hc_loc_TrackRingStart(ring, kind, L->upload, true) != 0) return false;
  *running = true;
  return true;
}

}  // namespace

void tmq_hc_loc_SetTrackUpload(TmqHcLocState* L, TmqTrackUploadFn upload) {
  if (L == nullptr) return;
  L->upload = upload;
  tmq_hc_loc_TrackRingSetUpload(&L->ringA, upload);
  tmq_hc_loc_TrackRingSetUpload(&L->ringB, upload);
}

int tmq_hc_loc_SetTrackSettings(const int16_t settings[4]) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || settings == nullptr) return kLocResultNoState;
  L->ringBInterval = settings[0];
  L->ringBFactor = settings[1];
  L->ringAInterval = settings[2];
  L->ringAFactor = settings[3];
  tmq_hc_loc_ConfigureTrackRings(L);
  return 0;
}

void tmq_hc_loc_ConfigureTrackRings(TmqHcLocState* L) {
  if (L == nullptr || (L->ringAFactor < 1 && L->ringBFactor < 1)) return;
  // A running ring is reconfigured in place; an interval of 0 counts as one second.
  if (L->ringARunning && L->ringAFactor > 0) {
    tmq_hc_loc_TrackRingConfigure(&L->ringA, L->ringAInterval, L->ringAFactor);
    return;
  }
  if (L->ringBRunning && L->ringBFactor > 0) {
    tmq_hc_loc_TrackRingConfigure(&L->ringB, L->ringBInterval, L->ringBFactor);
    return;
  }
  // Ring A is made once; a second configuration never starts a second sender.
  if (!L->ringARunning) start_ring(L, &L->ringA, &L->ringARunning, kTrackUploadKindA, L->ringAInterval, L->ringAFactor);
}

int tmq_hc_loc_RecordFixPoint(TmqHcLocState* L, const TmqLocOutput* output) {
  if (L == nullptr || output == nullptr || !L->ringARunning) return 0;
  const TmqGpsFix& f = L->input.lastFix;
  TmqTrackPoint p = {};
  p.x = output->x;
  p.y = output->y;
  p.speed = static_cast<int32_t>(tmq_hc_loc_ComputeSpeed(L) * kKnotsToMetresPerHour);
  p.outputWord = static_cast<int16_t>(output->matchFresh);
  p.bearing = static_cast<int16_t>(std::abs(kCompassBase - output->heading) % kDegrees);
  p.time = seconds_of_time(L->input.inputTime);
  p.lastWord = output->lastWord;
  tmq_hc_loc_TrackRingSample(&L->ringA, p, seconds_of_hhmmss(f.utcTime));
  return 0;
}

int tmq_hc_loc_RecordTrackPoint(const TmqTrackPoint* point) {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || point == nullptr || L->ringBInterval < 1 || L->ringBFactor < 1) return kLocResultNoState;
  if (!L->ringBRunning &&
      !start_ring(L, &L->ringB, &L->ringBRunning, kTrackUploadKindB, L->ringBInterval, L->ringBFactor)) {
    return 3;
  }
  tmq_hc_loc_TrackRingSample(&L->ringB, *point, point->time);
  return 0;
}

void tmq_hc_loc_StopTrackRings(TmqHcLocState* L) {
  if (L == nullptr) return;
  tmq_hc_loc_TrackRingStop(&L->ringA);
  tmq_hc_loc_TrackRingStop(&L->ringB);
  L->ringARunning = false;
  L->ringBRunning = false;
  L->upload = nullptr;
}
