// The camera and section items of a catalogue route as the route camera list
// decodes them. Input: one selector byte (bit 0: the sections item, else the
// cameras item), then the item. The next camera is then chosen and announced
// along the whole route.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>

#include "voice/camera/route_cameras.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  auto state = std::make_unique<TmqRouteCameraState>();
  const uint8_t* item = data + 1;
  const size_t n = size - 1;
  if (data[0] & 1) {
    tmq_voice_DecodeRouteSections(state.get(), item, n);
    if (state->sectionCount > kRouteSectionRoom || state->pointCount > kRoutePointRoom) std::abort();
    for (int32_t i = 0; i < state->sectionCount; ++i) {
      const TmqRouteSection& s = state->sections[i];
      if (s.shapeCount != 0 && s.shapeFirst + s.shapeCount > state->pointCount) std::abort();
    }
    return 0;
  }
  tmq_voice_DecodeRouteCameras(state.get(), item, n);
  TmqCameraServices svc;
  svc.canPlay = [](void*, int32_t, int32_t) { return 1; };
  svc.routeFlags = [](void*) { return kRouteFlagOverSpeedWords; };
  uint32_t options[5] = {0xC0, 0, 0, 0x40, 0};
  TmqCameraNotice notice;
  TmqCameraPhrase phrases[4];
  int32_t count = 0;
  TmqCameraFix fix;
  fix.matchClass = 1, fix.linkIndex = 1, fix.gpsUsable = true, fix.gpsSpeed = 100000;
  for (int32_t i = 0; i < state->cameraCount && i < 64; ++i) {
    const uint32_t pos = state->cameras[i].routePosition;
    for (int64_t back : {int64_t{1}, int64_t{50}, int64_t{400}}) {
      fix.routeDriven = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(INT32_MAX, int64_t{pos} - back)));
      fix.x = state->cameras[i].approachX, fix.y = state->cameras[i].approachY;
      tmq_voice_UpdateRouteCameras(state.get(), fix, svc, &notice, options, phrases, 4, &count);
      if (count < 0 || count > 2) std::abort();
    }
  }
  return 0;
}
