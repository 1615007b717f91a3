// Recording the driven positions into the history track store, and the
// warning when the vehicle leaves the track it follows.
#include <cstdint>
#include <cstdio>

#include "userdata/track/his_track_store.h"
#include "userdata/ud_status.h"
#include "util/geodesy.h"

namespace {

constexpr int kSaveEvery = 128;            // points between writes of a running recording
constexpr int32_t kNearAxis = 5000;        // map units on either axis
constexpr int64_t kNearSquare = 25000001;  // squared map units
constexpr uint32_t kWarningPause = 60000;  // ms between two warnings
constexpr int kLeftTrackPromptKind = 2;
constexpr uint16_t kLeftTrackWord0 = 0xFC00;  // the phrase of a track left
constexpr uint16_t kLeftTrackWord1 = 180;

// "YYYYMMDD_hhmmss" (a five-digit year from 10000 on) from the last GPS time.
void name_from_gps_time(char16_t* name) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (auto f = tmq_ud_track_Neighbours()->gpsTime) f(&y, &mo, &d, &h, &mi, &s);
  char text[kHisTrackNameUnits + 8];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", y, mo, d, h, mi, s);
  int i = 0;
  for (; i < kHisTrackNameUnits - 1 && text[i] != 0; ++i) name[i] = static_cast<char16_t>(text[i]);
  for (; i < kHisTrackNameUnits; ++i) name[i] = 0;
}

}  // namespace

int tmq_ud_track_AddPoint(const TmqHisTrackPoint* p) {
  TmqHisTrackState* s = tmq_ud_track_GetState();
  if (p == nullptr) return kUdBadArgument;
  TmqHisTrack* r = s->recording;
  if (r == nullptr || !(r->flags & kHisTrackRecording)) return 41;
  if (r->count >= kHisTrackMaxPoints) return kUdFull;
  if (r->count > 0) {
    const TmqHisTrackPoint& last = r->points[r->count - 1];
    if (tmq_geo_MapDistance(last.x, last.y, p->x, p->y) < s->minPointDistance) return 42;
  }
  r->points[r->count++] = *p;
  s->recordingDirty = true;
  return kUdOk;
}

void tmq_ud_track_Record(const TmqHisTrackPoint* p) {
  TmqHisTrackState* s = tmq_ud_track_GetState();
  if (p == nullptr || s->recording == nullptr || !(s->recording->flags & kHisTrackRecording)) return;
  int32_t sx = 0, sy = 0;
  if (auto start = tmq_ud_track_Neighbours()->planStart; start && start(&sx, &sy) && sx == p->x && sy == p->y) return;
  TmqUdLockGuard lock;
  const int status = tmq_ud_track_AddPoint(p);
  if (status == kUdOk) {
    // Saves the recording so far; a failed write is tried again with the next one.
    if (s->recording->count % kSaveEvery == 0) tmq_ud_track_WriteFile(s, nullptr);
    return;
  }
  if (status != kUdFull) return;
  name_from_gps_time(s->recording->name);
  int goOn = 1;
  if (s->trackFull != nullptr) goOn = s->trackFull(s->recording->name, kHisTrackNameUnits);
  s->recording->name[kHisTrackNameUnits - 1] = 0;
  tmq_ud_track_FinishTrack(s->recording->name);
  if (goOn != 0) {
    tmq_ud_track_StartRecording();
    tmq_ud_track_AddPoint(p);
  }
}

int tmq_ud_track_IsNearTrack(const TmqHisTrack* t, const TmqHisTrackPoint* p) {
  if (t == nullptr || p == nullptr) return 0;
  for (int i = 0; i < t->count && i < kHisTrackMaxPoints; ++i) {
    const int64_t dx = t->points[i].x > p->x ? int64_t{t->points[i].x} - p->x : int64_t{p->x} - t->points[i].x;
    const int64_t dy = t->points[i].y > p->y ? int64_t{t->points[i].y} - p->y : int64_t{p->y} - t->points[i].y;
    if (dx < kNearAxis && dy < kNearAxis && dx * dx + dy * dy < kNearSquare) return 1;
  }
  return 0;
}

void tmq_ud_track_CheckDeviation(const TmqHisTrackPoint* p) {
  TmqHisTrackState* s = tmq_ud_track_GetState();
  if (p == nullptr || s->tracks == nullptr || s->selected < 0 || s->selected >= s->count) return;
  if (tmq_ud_track_IsNearTrack(&s->tracks[s->selected], p)) return;
  const TmqHisTrackNeighbours* n = tmq_ud_track_Neighbours();
  const uint32_t now = n->tickCount ? n->tickCount() : 0;
  if (n->voiceCanPlay == nullptr || !n->voiceCanPlay(kLeftTrackPromptKind, 1)) return;
  if (s->lastDeviationWarning != 0 && now - s->lastDeviationWarning < kWarningPause) return;
  s->lastDeviationWarning = now;
  if (n->voiceEnqueue) n->voiceEnqueue(kLeftTrackWord0, kLeftTrackWord1, kLeftTrackPromptKind);
}
