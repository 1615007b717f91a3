// The camera table "CAMERA.QVD" in its zone form, as the second notice
// source loads it. Input: the file. The cells around positions across the
// first grid cells are kept loaded (edges and corners included), every cell
// of the first rows is loaded on its own, and the item and shape tables are
// checked to stay within their bounds; a drive along the first items'
// approaches runs the notices over what was loaded.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "fuzz_util.h"
#include "voice/camera/camera_format.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/zone_cells.h"
#include "voice/camera/zone_notices.h"

namespace {

void* fuzz_alloc(std::size_t n) { return std::calloc(1, n); }
void fuzz_free(void* p) { std::free(p); }

void check(const TmqZoneSourceState* z) {
  if (z->itemCount < 0 || z->itemCount > kZoneItemRoom || z->shapeCount < 0 || z->shapeCount > kZoneShapeRoom)
    std::abort();
  for (int32_t i = 0; i < z->itemCount; ++i)
    if (z->items[i].shapeCount != 0 && z->items[i].shapeFirst + z->items[i].shapeCount > z->shapeCount) std::abort();
}

// The cells around (x, y) kept loaded, checked when they changed (the update
// leaves everything as it was when the same cells are loaded already).
void update(int32_t x, int32_t y, TmqZoneSourceState* z) {
  int32_t before[std::size(z->loaded)];
  for (size_t i = 0; i < std::size(z->loaded); ++i) before[i] = z->loaded[i].cell;
  tmq_voice_UpdateLoadedCells(x, y, z);
  for (size_t i = 0; i < std::size(z->loaded); ++i)
    if (z->loaded[i].cell != before[i]) return check(z);
}

// A few fixes along the approaches of the first loaded items through the notices.
void drive_past_items(TmqZoneSourceState* z) {
  const uint32_t options[5] = {0xC0, 0, 0, 0x40, 0x400};
  TmqCameraServices svc;
  svc.canPlay = [](void*, int32_t, int32_t) { return 1; };
  TmqZoneItem items[3];
  const int32_t n = std::min<int32_t>(z->itemCount, 3);
  for (int32_t i = 0; i < n; ++i) items[i] = z->items[i];
  int32_t utc = 120000;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k <= 4; k += 2) {
      TmqCameraFix f;
      const TmqZoneItem& it = items[i];
      f.x = static_cast<int32_t>(it.approachX + (int64_t{it.endX != 0 ? it.endX : it.cameraX} - it.approachX) * k / 4);
      f.y = static_cast<int32_t>(it.approachY + (int64_t{it.endY != 0 ? it.endY : it.cameraY} - it.approachY) * k / 4);
      f.heading = static_cast<int16_t>((450 - it.travelHeading()) % 360);
      f.gpsSpeed = 30000 * (k + 1);
      f.matchClass = 1;
      f.gpsUsable = true;
      f.utcTime = utc++;
      TmqCameraNotice notice;
      TmqCameraPhrase phrases[2];
      int32_t count = 0;
      tmq_voice_UpdateCameraNotices(f, svc, &notice, options, phrases, 2, &count);
      if (count < 0 || count > 1 || (count == 1 && phrases[0].text == nullptr)) std::abort();
      check(z);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (2u << 20)) return 0;
  const std::string dir = fuzz::FreshDir("camera_zone");
  if (!fuzz::WriteFile(dir + "/" + camera_file::kFileName, data, size)) return 0;
  tmq_voice_InitCameraNotices(dir.c_str(), fuzz_alloc, fuzz_free);
  if (TmqZoneSourceState* z = tmq_voice_GetNoticeSources()->zoneSource) {
    const int64_t w = z->cellWidth, h = z->cellHeight;
    const int64_t steps[] = {100, 20000, w / 2, w - 20000, w + 100, 2 * w - 100};
    for (int64_t dy : {int64_t{100}, h / 2, h - 100, h + 20000})
      for (int64_t dx : steps) {
        const int64_t x = z->originX + dx, y = z->originY + dy;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) continue;
        update(static_cast<int32_t>(x), static_cast<int32_t>(y), z);
      }
    // A section followed while the cells change keeps its shape points.
    for (int32_t i = 0; i < z->itemCount; ++i)
      if (z->items[i].kind() == camera_file::kKindIntervalSection && z->items[i].shapeCount > 0) {
        z->current = z->items[i];
        z->haveCurrent = true;
        break;
      }
    // Just below and left of the origin, where the origin leaves room for it.
    if (z->originX > INT32_MIN && z->originY > INT32_MIN) {
      update(z->originX - 1, z->originY - 1, z);
    }
    drive_past_items(z);
    for (int32_t cell = 0; cell < 6; ++cell) {
      z->itemCount = 0, z->shapeCount = 0, z->haveCurrent = false;
      TmqZoneCell e;
      e.cell = cell;
      tmq_voice_LoadCell(z, &e);
      check(z);
    }
    uint32_t version = 0;
    tmq_voice_GetCameraDataVersion(&version);
  }
  tmq_voice_ShutdownCameraNotices(fuzz_free);
  return 0;
}
