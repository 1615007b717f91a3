// The user cameras while driving: the camera ahead of the vehicle, once per
// fix, its notice, and the re-arming of cameras left far behind or on a new
// route.
#include <cstdlib>
#include <cstring>

#include "userdata/camera/user_cameras.h"
#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

// Picks the camera to warn about on each vehicle fix and asks the installed callbacks for a
// notice. tmq_ud_cam_CheckNearby filters the fix, lets tmq_ud_cam_SelectAhead choose the nearest
// armed camera, then drops it if it lies behind. The passed flag, alertState and lastChosen in the
// shared store carry over between fixes, so a passed camera stays silent until it is re-armed.
TmqUserCameraNeighbours g_neighbours{};

constexpr int32_t kMapUnitsPerMetre = 33;  // the box around a camera: alert distance x 33
constexpr int32_t kReachedMetres = 30;
constexpr double kKnotsPerHourToMetres = 0.5144444444444445;
constexpr int kCameraPromptKind = 7;
constexpr uint32_t kGpsStateShift = 27, kGpsStateMask = 0x3;
constexpr int kRunModeGps = 2;

TmqUserCameraState* S() { return tmq_ud_cam_GetState(); }

void mark_passed(int i) {
  TmqUserCamera& c = S()->cameras[i];
  c.alertState = 0;
  c.flags |= kUserCameraPassed;
  tmq_ud_cam_MarkChanged(i, 1);
}

}  // namespace

TmqUserCameraNeighbours* tmq_ud_cam_Neighbours() { return &g_neighbours; }
void tmq_ud_cam_ResetNeighbours() { g_neighbours = TmqUserCameraNeighbours{}; }

int tmq_ud_cam_SelectAhead(int32_t vx, int32_t vy, TmqUserCamera* copy, bool* changed) {
  TmqUserCameraState* s = S();
  if (s->cameras == nullptr) return -1;
  int best = -1;
  int32_t bestDistance = 0;
  for (int i = 0; i < s->count; ++i) {
    TmqUserCamera& c = s->cameras[i];
    // An alert distance of 500 gives a half-width of 16500 map units. Inside it the camera can be
    // chosen, and from 33000 on either axis it is armed again. Between the two nothing changes, so
    // a vehicle near the edge does not flip the state. The 64-bit arithmetic keeps the differences
    // from overflowing.
    const int64_t g = int64_t{static_cast<int32_t>(c.flags & kUserCameraDistanceMask)} * kMapUnitsPerMetre;
    const int64_t dx = std::llabs(int64_t{vx} - c.x), dy = std::llabs(int64_t{vy} - c.y);
    if (dx < g && dy < g) {
      if (c.flags & kUserCameraPassed) continue;
      // The box is only a cheap first test; its corners lie beyond the alert distance, so the real
      // distance decides. Fractions are cut off, so 29.9 counts as 29 and marks the camera passed.
      // On a tie the lower index wins.
      const int32_t d = static_cast<int32_t>(tmq_geo_MapDistance(vx, vy, c.x, c.y));
      if (d < kReachedMetres) {
        mark_passed(i);
      } else if (d <= static_cast<int32_t>(c.flags & kUserCameraDistanceMask) && (best < 0 || d < bestDistance)) {
        best = i;
        bestDistance = d;
      }
    } else if (dx >= 2 * g || dy >= 2 * g) {
      // Far behind or far away: armed again.
      if ((c.flags & kUserCameraPassed) || c.alertState != 0) {
        c.flags &= ~kUserCameraPassed;
        c.alertState = 0;
        tmq_ud_cam_MarkChanged(i, 1);
      }
    }
  }
  if (best < 0) return -1;
  TmqUserCamera& c = s->cameras[best];
  // The distance at the first choice is kept until the camera is passed or re-armed; later fixes
  // do not replace it.
  if (c.alertState == 0) c.alertState = static_cast<uint32_t>(bestDistance) << kUserCameraAlertShift;
  if (copy != nullptr) {
    *copy = TmqUserCamera{};
    // Only the bytes before offset kFlags are copied. The copy's alertState is then set apart,
    // with the current distance in its low 16 bits.
    std::memcpy(copy, &c, user_camera::kFlags);
    copy->alertState = (c.alertState & ~0xFFFFu) | (static_cast<uint32_t>(bestDistance) & 0xFFFFu);
  }
  if (changed != nullptr) *changed = best != s->lastChosen;
  // A pass that finds no camera returns earlier and leaves lastChosen alone, so the same camera
  // found again does not count as changed.
  s->lastChosen = static_cast<int16_t>(best);
  return best;
}

// Returns 0 when a camera ahead was accepted, even if no notice was built, else -1 with copy and
// count untouched. On entry count holds a value for buildNotice, on success the number it
// returned.
int tmq_ud_cam_CheckNearby(const TmqUserCameraFix& fix, uint32_t options, TmqUserCamera* copy, int32_t* count) {
  if ((options & kUserCameraOptionA) == 0 || (options & kUserCameraOptionB) == 0) return -1;
  if (fix.runMode != kRunModeGps && !fix.gpsFix && !fix.auxiliary) return -1;
  const uint32_t gps = (fix.stateWord >> kGpsStateShift) & kGpsStateMask;
  if (gps != 1 && gps != 2) return -1;
  TmqUserCamera chosen{};
  bool changed = false;
  const int i = tmq_ud_cam_SelectAhead(fix.x, fix.y, &chosen, &changed);
  if (i < 0) return -1;
  const TmqUserCameraNeighbours& n = g_neighbours;
  // An auxiliary fix stops here, after SelectAhead has already updated the passed marks and
  // lastChosen.
  if (fix.auxiliary) return -1;
  if (n.noticeAllowed == nullptr || n.noticeAllowed(&chosen, (options & kUserCameraAllKinds) ? 1 : 0) <= 0) return -1;
  // The camera seen from the vehicle, turned by its heading: 3 behind, 7 and
  // 8 the rear quadrants.
  const TmqMapPoint vehicle{fix.x, fix.y}, camera{chosen.x, chosen.y};
  const int32_t direction = tmq_geo_DirectionCode(&camera, &vehicle, fix.heading);
  if (direction == 3 || direction == 7 || direction == 8) {
    mark_passed(i);
    return -1;
  }
  if (copy != nullptr) *copy = chosen;
  int32_t notices = 0;
  if (changed && n.canPlay != nullptr && n.buildNotice != nullptr && n.canPlay(kCameraPromptKind, 1)) {
    // A speed of 20 gives 10.29, cut to 10.
    const int32_t speed = static_cast<int32_t>(fix.speed * kKnotsPerHourToMetres);
    const int32_t distance = static_cast<int32_t>(tmq_geo_MapDistance(fix.x, fix.y, chosen.x, chosen.y));
    notices = n.buildNotice(&chosen, count != nullptr ? *count : 0, distance, speed);
  }
  if (count != nullptr) *count = notices;
  return 0;
}

// Arms every camera at once, whatever its distance, and forgets the last choice so that the next
// one counts as changed.
void tmq_ud_cam_ResetAlerts() {
  TmqUserCameraState* s = S();
  if (s->cameras == nullptr) return;
  for (int i = 0; i < s->count; ++i) {
    s->cameras[i].alertState = 0;
    s->cameras[i].flags &= ~kUserCameraPassed;
  }
  s->lastChosen = -1;
  tmq_ud_cam_MarkChanged(s->capacity, 0);
}
