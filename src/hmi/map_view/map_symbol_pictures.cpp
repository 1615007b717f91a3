// The map module's symbols from the display resource set's pictures.
#include "hmi/map_view/map_symbol_pictures.h"

#include <map>
#include <mutex>
#include <vector>

#include "hml/picture.h"
#include "tile/tile.h"
#include "tile/module.h"
#include "util/byte_io.h"

namespace {

// The resource set's pictures are little-endian RGB565 rows with this colour
// where they are transparent.
constexpr uint16_t kColourKey = 0xF81F;
// Alpha of the blit's alpha plane: 0 opaque, 32 and above not drawn.
constexpr uint8_t kOpaque = 0, kClear = 32;
// Requests served: the module's own symbols (kind 0), the renderer's icons
// (kind 2: the pieces of the road-number shields), the pictures drawn across
// a box (kind 7: label plates and their pieces) and the GL map's symbol
// textures (kind 14: the point objects of its plus blocks), all by picture id.
constexpr uint8_t kSymbolRequest = 0, kIconRequest = 2, kPieceRequest = 7, kTextureRequest = 14;

// Converted pictures by id and pixel address (a new resource set gives new
// pixels): RGB565 plane, then one alpha byte a pixel.
std::mutex g_lock;
std::map<std::pair<int32_t, const uint8_t*>, std::vector<uint8_t>> g_converted;

const std::vector<uint8_t>* converted(int32_t id, const TmqPicDescriptor& d) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto key = std::make_pair(id, static_cast<const uint8_t*>(d.data));
  if (auto it = g_converted.find(key); it != g_converted.end()) return &it->second;
  const size_t pixels = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  ByteSpan in(d.data, d.size);
  std::vector<uint8_t> out(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    const uint16_t p = in.u16(static_cast<int32_t>(2 * i));
    out[2 * i] = static_cast<uint8_t>(p & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(p >> 8);
    out[2 * pixels + i] = p == kColourKey ? kClear : kOpaque;
  }
  // A resource set swapped in leaves its old pictures behind: keep the cache small.
  if (g_converted.size() > 64) g_converted.clear();
  return &g_converted.emplace(key, std::move(out)).first->second;
}

}  // namespace

TmqHcMapSymbolSet tmq_hmi_MapSymbolSet() {
  TmqHcMapSymbolSet s{};
  for (int k = 0; k < 3; ++k) s.markers[k] = kPictureMarkerFirst + k * kPictureIdStep;
  s.notices[kNoticeSymbolObject] = kPictureNoticeObject;
  s.notices[kNoticeSymbolAnnounced] = kPictureNoticeAnnounced;
  s.notices[kNoticeSymbolCamera] = kPictureNoticeCamera;
  s.notices[kNoticeSymbolMarker] = kPictureNoticeMarker;
  s.oftenUsed = kPictureOftenUsed;
  return s;
}

int tmq_hmi_MapSymbolPicture(const TmqHcMapDrawRequest* q, int mode, TmqHcMapPictureInfo* info) {
  if (q == nullptr || info == nullptr ||
      (q->kind != kSymbolRequest && q->kind != kIconRequest && q->kind != kPieceRequest &&
       q->kind != kTextureRequest) ||
      q->value <= 0)
    return -1;
  TmqPictureApi* pictures = tmq_pic_GetService();
  TmqPicDescriptor d{};
  int32_t index = -1;
  if (pictures == nullptr || pictures->ops.get_picture == nullptr ||
      pictures->ops.get_picture(q->value, &index, 1, &d) != 0)
    return -1;
  if (d.data == nullptr || d.width <= 0 || d.height <= 0 ||
      d.size < static_cast<uint32_t>(d.width) * static_cast<uint32_t>(d.height) * 2u)
    return -1;
  info->width = d.width;
  info->height = d.height;
  info->value = q->value;
  info->resultKind = 1;
  info->blitKind = 9;
  info->stride = d.width;
  info->imageType = kImageRgb565Alpha;
  info->pixels = nullptr;
  if (mode == 0) return 0;
  const std::vector<uint8_t>* pixels = converted(q->value, d);
  info->pixels = pixels->data();
  return 0;
}

void tmq_hmi_JoinMapSymbols() {
  const TmqHcMapSymbolSet symbols = tmq_hmi_MapSymbolSet();
  tmq_hc_map_SetSymbolSet(&symbols);
  tmq_hc_map_SetPictureService(tmq_hmi_MapSymbolPicture);
}
