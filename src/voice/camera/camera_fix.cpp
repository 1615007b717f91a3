/*
 * Copies the matched position and GPS state of the location module into one TmqCameraFix, the
 * snapshot that a camera notice update works from.
 */
#include "loc/module.h"
#include "voice/camera/camera_types.h"

void tmq_voice_ReadCameraFix(TmqCameraFix* fix, bool routePresent) {
  if (fix == nullptr) return;
  *fix = TmqCameraFix{};
  fix->routePresent = routePresent;
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  // Without a matched position the fix keeps its defaults apart from routePresent, and the speed
  // and GPS fields are not read either.
  if (m == nullptr) return;
  const TmqLocOutput& o = m->output;
  fix->x = o.x, fix->y = o.y;
  fix->heading = o.heading;
  fix->matchedSpeed = o.speed;
  fix->runMode = m->navMode;
  fix->matchClass = static_cast<int32_t>((o.status & kOutKindMask) >> kOutKindShift);
  fix->linkIndex = o.linkId;
  fix->cellId = o.cellId;
  fix->gpsSpeed = tmq_hc_loc_GetSpeed(0);
  fix->gpsUsable = tmq_hc_loc_IsGpsUsable(0) == 1;
  fix->auxFlag = tmq_hc_loc_GetAuxFlag() != 0;
  if (const TmqGpsFix* g = tmq_hc_loc_GetLastGpsFix(0)) fix->utcTime = g->utcTime;
}

TmqCameraServices tmq_voice_DefaultCameraServices() { return TmqCameraServices{}; }
