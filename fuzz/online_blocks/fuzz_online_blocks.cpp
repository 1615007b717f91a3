// The online data service's block replies as the engine reads them: the reply
// body, then each block as the map's online layers take it (a raster tile
// decoded as PNG into a 256 x 256 image, and an overlay block walked record by
// record through the overlay record reader).
#include <cstdint>
#include <vector>

#include "core/online_data.h"
#include "tile/overlay/overlay_block.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/overlay/tile_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> body(data, data + size);  // its own exact allocation
  std::vector<TmqOnlineBlock> blocks;
  if (!tmq_hc_ParseOnlineBlocks(body.data(), body.size(), &blocks)) return 0;
  static std::vector<uint8_t> image(4 * 256 * 256);
  for (const TmqOnlineBlock& b : blocks) {
    std::vector<uint8_t> block(b.data, b.data + b.size);
    int32_t format = 0, w = 0, h = 0;
    tmq_tile_DecodePngTile(block.data(), static_cast<int32_t>(block.size()), image.data(),
                           static_cast<int32_t>(image.size()), &format, &w, &h);
    int64_t sum = 0;
    tmq_tile_ForEachOverlayRecord(
        ByteSpan(block.data(), block.size()), 0,
        [](void* ctx, ByteSpan span, int64_t offset, int32_t, int32_t) {
          TmqOverlayRecord rec;
          if (!tmq_tile_ReadOverlayRecord(span, offset, &rec)) return 0;
          char16_t name[kOverlayNameChars + 1];
          *static_cast<int64_t*>(ctx) += tmq_tile_OverlayName(span, rec, name, kOverlayNameChars);
          for (int32_t i = 0; i < rec.pointCount; ++i) *static_cast<int64_t*>(ctx) += tmq_tile_OverlayPoint(span, rec, i).x;
          return 0;
        },
        &sum);
  }
  return 0;
}
