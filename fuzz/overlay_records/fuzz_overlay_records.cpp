// Overlay records of map layer 32 (areas, lines, labelled points) as the overlay
// layer reads them. Input: a 16-bit little-endian record count n, then the block;
// records are taken at 16 + 32 i for i < n and drawn into a 64 x 64 RGB565 window
// as groups of kind 31, with a hit list.
#include <cstdint>
#include <memory>
#include <vector>

#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

struct Rig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> style = std::make_unique<TmqStyleTables>();
  std::vector<uint16_t> pixels = std::vector<uint16_t>(64 * 64);
  TmqLabelHitList hits;
  TmqTileView view;

  Rig() {
    TmqTileRenderer* r = renderer.get();
    r->style = style.get();
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | 2u << kWindowPixelTypeShift;
    w.width = w.height = 64;
    w.stride = 128;
    w.drawWidth = w.drawHeight = 64;
    w.drawClip = {0, 0, 63, 63};
    w.pixelBuffer = reinterpret_cast<uint8_t*>(pixels.data());
    w.workArea = &r->workArea;
    tmq_tile_AllocLabelHits(&hits, false);
    view.centreX = view.centreY = 32;
    view.screenCentreX = view.screenCentreY = 32;
    view.drawMapRect = {0, 0, 63, 63};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  static Rig rig;
  const int32_t n = rd_u16(data);
  std::vector<uint8_t> block(data + 2, data + size);  // its own exact allocation
  TmqOverlayContext ctx;
  ctx.renderer = rig.renderer.get();
  ctx.view = &rig.view;
  ctx.hits = &rig.hits;
  ctx.pointStyleHook = [](const TmqOverlayFeatureInfo* info, TmqOverlayStyle* s) {
    s->valueA = static_cast<int32_t>((static_cast<uint32_t>(info->id) & 0x7FFF) << 10);  // frame and placement
    return 0;
  };
  ctx.drawStyledText = [](void*, int32_t, int32_t, int32_t, const char16_t* text, uint32_t, uint32_t, uint32_t,
                          int32_t, int) {
    int32_t k = 0;
    while (text[k] != 0) ++k;  // the name handed on is terminated
    return 0;
  };
  rig.hits.hitCount = 0;
  for (int32_t i = 0; i < n && i < 4096; ++i) {
    tmq_tile_OnOverlayFeature(&ctx, ByteSpan(block.data(), block.size()), 16 + 32LL * i, 31, i);
  }
  return 0;
}
