// Blocks of the graphic traffic picture as the online traffic service sends them.
// Input: a mode byte (bit 0: sections without state painted; bits 1-2: 0 the
// road-state picture, 1 picture mode for area id 42, 2 both), then for the
// sub-kinds 1, 2, 4, 6, 8, 9 and 10 in turn a 16-bit little-endian length and
// the block. The road-state picture and picture mode are drawn into a 64 x 48
// RGB565 window and the hit test runs at a few points.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

constexpr int kKinds[] = {1, 2, 4, 6, 8, 9, 10};

struct Rig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> style = std::make_unique<TmqStyleTables>();
  std::vector<uint16_t> pixels = std::vector<uint16_t>(64 * 48);
  TmqTrafficSettings traffic;
  std::map<int, std::vector<uint8_t>> blocks;

  Rig() {
    TmqTileRenderer* r = renderer.get();
    r->style = style.get();
    style->dayColours[1] = 0x00FF00;
    style->lineStyles[1] = TmqLineStyle{1, 3, 0, 0};
    style->lineStyles[2] = TmqLineStyle{1, 5, 0, 0};
    style->rules[0] = TmqDrawRule{10011, 0, 1, 2, 0, 0};
    style->ruleCount = 1;
    tmq_tile_InitTrafficSettings(r, &traffic);
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | 2u << kWindowPixelTypeShift;
    w.width = 64;
    w.height = 48;
    w.stride = 128;
    w.drawWidth = 64;
    w.drawHeight = 48;
    w.drawClip = {0, 0, 63, 47};
    w.pixelBuffer = reinterpret_cast<uint8_t*>(pixels.data());
    w.workArea = &r->workArea;
  }
};

int Query(void* user, int32_t, int32_t, int sub, const uint8_t** data, int32_t* size) {
  auto* rig = static_cast<Rig*>(user);
  auto it = rig->blocks.find(sub);
  if (it == rig->blocks.end()) {
    if (sub == 3 || sub == 7) {
      static const uint8_t kEmpty[1] = {0};
      *data = kEmpty;
      *size = 0;
      return 0;
    }
    return 205;
  }
  *data = it->second.data();
  *size = static_cast<int32_t>(it->second.size());
  return 0;
}

int Decode(void*, const uint8_t*, int32_t, uint8_t* buffer, int32_t bytes, int32_t w, int32_t h, int32_t* format) {
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h * 2 > bytes) return -1;
  std::memset(buffer, 0x22, static_cast<size_t>(w) * h * 2);
  *format = 2;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static Rig rig;
  rig.blocks.clear();
  const uint8_t mode = data[0];
  size_t at = 1;
  for (int kind : kKinds) {
    if (at + 2 > size) break;
    const size_t n = rd_u16(data + at);
    at += 2;
    if (at + n > size) break;
    rig.blocks[kind].assign(data + at, data + at + n);  // each block in its own exact allocation
    at += n;
  }
  rig.traffic.flags = (mode & 1) != 0 ? kTrafficPictureZeroState : 0;
  TmqTrafficPictureState picture;
  picture.host.user = &rig;
  picture.host.query = Query;
  picture.host.pictureDecoder = Decode;
  if (tmq_tile_OpenTrafficPicture(&picture, 9, 0, nullptr, nullptr) != 0) return 0;
  TmqTileView view;
  const TmqWindowRect screen{0, 0, 63, 47};
  const int which = (mode >> 1) & 3;
  if (which != 1) {
    tmq_tile_DrawTrafficPicture(rig.renderer.get(), &rig.traffic, &picture, &view, -1, -1, &screen, 31, 23, -1,
                                nullptr, 0);
  }
  if (which != 0) {
    uint32_t stamp = 0;
    tmq_tile_DrawTrafficPicture(rig.renderer.get(), &rig.traffic, &picture, &view, -1, -1, &screen, 31, 23, 42, &stamp,
                                0);
  }
  TmqPictureHit hit;
  for (int32_t p : {0, 20, 40}) tmq_tile_HitTestTrafficPicture(&picture, 31, 23, p, p, &hit);
  tmq_tile_CloseTrafficPicture(&picture, nullptr);
  return 0;
}
