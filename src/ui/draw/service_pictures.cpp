#include "ui/draw/service_pictures.h"

#include <cstring>

#include "core/context.h"
#include "hml/picture.h"
#include "tile/tile.h"
#include "ui/draw/gfx.h"
#include "util/byte_io.h"

namespace {

// Picture formats of the descriptor's first format byte.
constexpr uint8_t kCodedPicture = 2;

bool fetch_id(uint64_t id, TmqPicDescriptor* d) {
  TmqContext* c = tmq_hc_GetContext();
  TmqPictureApi* pictures = c != nullptr ? c->pictureApi : nullptr;
  if (pictures == nullptr || pictures->ops.get_picture == nullptr) return false;
  if (id > INT32_MAX) return false;
  *d = TmqPicDescriptor{};
  int32_t index = -1;
  return pictures->ops.get_picture(static_cast<int32_t>(id), &index, 1, d) == 0 && d->data != nullptr &&
         d->width > 0 && d->height > 0;
}

bool fetch(uint32_t bitmap, TmqPicDescriptor* d) { return fetch_id(uint64_t{bitmap} * kUiPictureIdScale, d); }

// Stored RGB565 rows: at least width x height pixels.
bool stored_pixels(const TmqPicDescriptor& d) {
  return d.f0 != kCodedPicture && d.size >= static_cast<uint32_t>(d.width) * static_cast<uint32_t>(d.height) * 2u;
}

uint16_t pixel_at(const TmqPicDescriptor& d, int32_t x, int32_t y) {
  const ByteSpan bytes(d.data, d.size);
  return bytes.u16((int64_t{y} * d.width + x) * 2);
}

bool has_key(const TmqPicDescriptor& d) {
  const int64_t n = int64_t{d.width} * d.height;
  const ByteSpan bytes(d.data, d.size);
  for (int64_t i = 0; i < n; ++i)
    if (bytes.u16(2 * i) == kUiPictureColourKey) return true;
  return false;
}

}  // namespace

int32_t tmq_ui_DrawServicePicture(uint32_t bitmap, int32_t x, int32_t y, int32_t window, int32_t* opaque) {
  const uint64_t id = uint64_t{bitmap} * kUiPictureIdScale;
  return id > INT32_MAX ? -1 : tmq_ui_DrawServicePictureById(static_cast<uint32_t>(id), x, y, window, opaque);
}

int32_t tmq_ui_DrawServicePictureById(uint32_t id, int32_t x, int32_t y, int32_t window, int32_t* opaque) {
  TmqPicDescriptor d{};
  if (!fetch_id(id, &d)) return -1;
  if (d.f0 == kCodedPicture) {
    if (opaque != nullptr) *opaque = d.f1 == 0 ? 1 : 0;
    return tmq_ui_DrawBitmapLocked(x, y, d.data, static_cast<int32_t>(d.size), window) < 0 ? -1 : 0;
  }
  if (!stored_pixels(d)) return -1;
  if (d.f1 != 0) {
    // A picture with an alpha kind carries its own transparency.
    if (opaque != nullptr) *opaque = 0;
    return tmq_ui_BlitBitmapAlphaKind(x, y, d.width, d.height, d.data, static_cast<int8_t>(d.f1), window) < 0 ? -1
                                                                                                              : 0;
  }
  // Plain RGB565: the key colour is transparent.
  const bool keyed = has_key(d);
  if (opaque != nullptr) *opaque = keyed ? 0 : 1;
  return tmq_ui_BlitBitmapKeyed(x, y, d.width, d.height, d.data, kUiPictureColourKey, window) < 0 ? -1 : 0;
}

int32_t tmq_ui_ServicePictureHit(uint32_t bitmap, int32_t x, int32_t y) {
  TmqPicDescriptor d{};
  if (!fetch(bitmap, &d) || !stored_pixels(d) || d.f1 != 0) return 1;
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
  return pixel_at(d, x, y) != kUiPictureColourKey ? 1 : 0;
}

int32_t tmq_ui_ServicePictureSizeById(uint32_t id, int32_t* width, int32_t* height) {
  TmqPicDescriptor d{};
  if (!fetch_id(id, &d)) return -1;
  if (width != nullptr) *width = d.width;
  if (height != nullptr) *height = d.height;
  return 0;
}

const uint16_t* tmq_ui_ServicePicturePixels(uint32_t id, int32_t* width, int32_t* height) {
  TmqPicDescriptor d{};
  if (!fetch_id(id, &d) || !stored_pixels(d) || d.f1 != 0) return nullptr;
  if (width != nullptr) *width = d.width;
  if (height != nullptr) *height = d.height;
  return reinterpret_cast<const uint16_t*>(d.data);
}
