// The camera table "CAMERA.QVD" as the engine opens it at start-up, in grid
// form (or whatever form its header claims). Input: the file. The cells of
// the first grid rows and columns are loaded, the search runs on the
// approach of every camera loaded, the loaded cameras are drawn, and the
// table is closed and reopened.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/camera_table.h"

namespace {

namespace cf = camera_file;

// Runs the camera table through its whole life in one pass: start-up, loading cells, searching,
// drawing, closing, reopening and shutdown. The engine's callbacks are replaced by fixed answers,
// and made-up position fixes stand in for a drive. One table state is shared by all steps, so its
// fill count is reset wherever a cell is to be loaded into an empty buffer.
void* fuzz_alloc(std::size_t n) { return std::calloc(1, n); }
void fuzz_free(void* p) { std::free(p); }

TmqCameraServices services() {
  TmqCameraServices s;
  s.canPlay = [](void*, int32_t, int32_t) { return 1; };
  s.isTextMode = [](void*) { return 1; };
  s.phraseText = [](void*, int32_t, char16_t* out, int32_t cap) {
    // Writes at most 40 letters and keeps room for the terminator: a cap of 10 gives nine letters
    // and a zero at index 9, a cap of 41 or more puts the zero at index 40.
    for (int32_t i = 0; i + 1 < cap && i < 40; ++i) out[i] = u'x';
    out[cap < 41 ? cap - 1 : 40] = 0;
    return 40;
  };
  s.linkClass = [](void*, int32_t, int32_t, int32_t* c, int32_t* a) {
    *c = 2, *a = 0;
    return 0;
  };
  s.markOnRoute = [](void*, TmqCameraRecord* c, int32_t n, int32_t) {
    // Marks every other record, so marked and unmarked cameras are both present in a list of two
    // or more.
    for (int32_t i = 0; i < n; i += 2) c[i].second = 1;
  };
  s.routeFlags = [](void*) { return kRouteFlagOverSpeedWords; };
  return s;
}

TmqCameraFix fix_at(int32_t x, int32_t y, int32_t bearing, bool route) {
  TmqCameraFix f;
  f.x = x, f.y = y;
  // Turns a clockwise bearing from north into a counter-clockwise angle from east: 0 becomes 90,
  // 90 becomes 0. The added 360 is needed because % keeps the sign: 500 gives -50, then 310.
  f.heading = static_cast<int16_t>(((450 - bearing) % 360 + 360) % 360);
  f.matchedSpeed = 60000;
  f.gpsSpeed = 116640;
  f.matchClass = 1;
  f.linkIndex = 1;
  f.gpsUsable = true;
  f.routePresent = route;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2u << 20)) return 0;
  const std::string dir = fuzz::FreshDir("camera_grid");
  if (!fuzz::WriteFile(dir + "/" + cf::kFileName, data, size)) return 0;
  tmq_voice_InitCameraNotices(dir.c_str(), fuzz_alloc, fuzz_free);
  if (TmqCameraTableState* t = tmq_voice_GetCameraTable()) {
    for (int32_t row = 0; row < 2; ++row)
      for (int32_t col = 0; col < 4; ++col) {
        // Each cell starts from an empty buffer, so after the loops the table holds only what the
        // last cell left.
        t->fill = 0;
        const int32_t x = cf::kGridMinX + col * cf::kCellWidth + cf::kCellWidth / 2;
        const int32_t y = cf::kGridMinY + row * cf::kCellHeight + cf::kCellHeight / 2;
        if (tmq_voice_LoadCameraCell(t, x, y) > kCameraBufferRecords) std::abort();
      }
    // At most 16 records are copied, because the updates below work on the same table while the
    // loop runs.
    const std::vector<TmqCameraRecord> loaded(t->records, t->records + std::min(t->fill, 16));
    const TmqCameraServices svc = services();
    uint32_t options[5] = {kOptionCameraNotices | kOptionAllCameraKinds, 0, 0, kOptionTruckLimits, 0};
    for (const TmqCameraRecord& r : loaded)
      for (bool route : {false, true}) {
        // The midpoint between approach and camera is summed in 64 bits, as two coordinates of
        // 2000000000 would overflow 32.
        const int32_t x = static_cast<int32_t>((int64_t{r.approachX} + r.cameraX) / 2);
        const int32_t y = static_cast<int32_t>((int64_t{r.approachY} + r.cameraY) / 2);
        TmqCameraNotice notice;
        TmqCameraPhrase phrases[4];
        int32_t count = 0;
        tmq_voice_UpdateTableCameras(t, fix_at(x, y, r.heading1, route), svc, &notice, options, phrases, 4, &count);
        // There is room for four phrases, so a third one would be seen here without writing past
        // the array.
        if (count < 0 || count > 2) std::abort();
        if (t->candidateCount > kCameraCandidateLimit || t->loadedCount > kCameraBufferRecords) std::abort();
      }
    // Near a corner of the first cell: its neighbours load too.
    bool changed = false;
    tmq_voice_LoadCamerasAround(
        t, fix_at(cf::kGridMinX + cf::kCellWidth - 100, cf::kGridMinY + cf::kCellHeight - 100, 45, false), svc,
        &changed);
    // The rectangle spans the full 32-bit range, so no camera position falls outside it.
    const int32_t rect[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    tmq_voice_DrawTableCameras(
        t, [](void*, const TmqCameraNotice&, int32_t, int32_t) {},
        [](void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
          *sx = x / 65536, *sy = y / 65536;
          return 0;
        },
        rect, rect, 3, 4, 10, nullptr);
    uint32_t version = 0;
    tmq_voice_GetCameraDataVersion(&version);
    tmq_voice_CloseCameraTable();
    tmq_voice_ReopenCameraTable();
    t->fill = 0;
    tmq_voice_LoadCameraCell(t, cf::kGridMinX + cf::kCellWidth / 2, cf::kGridMinY + cf::kCellHeight / 2);
  }
  // Runs even when no table was opened, to pair with the start-up call.
  tmq_voice_ShutdownCameraNotices(fuzz_free);
  return 0;
}
