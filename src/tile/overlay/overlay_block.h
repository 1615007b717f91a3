// The overlay block: the overlay records (map layer 32) of one tile of the
// overlay zoom, as the online data service delivers them under the tile's
// kind-6 quad key. Little-endian:
//   0 record count (32-bit, at most kOverlayBlockMaxRecords), 4 reserved,
//   8 the 32-byte overlay records, then their parts (map points, UTF-16
//   names) at the block offsets the records give.
// A record's group kind follows its feature type: areas 31, lines 32, points 33.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tile/renderer.h"
#include "util/byte_io.h"
#include "util/geo_types.h"

inline constexpr int kOverlayZoom = 15;
inline constexpr int32_t kOverlayBlockHead = 8;
inline constexpr uint32_t kOverlayBlockMaxRecords = 4096;

// Calls record for every record of the block whose group kind the skip flags
// keep (0x08 kind 31, 0x10 kind 32, 0x20 kind 33); a count beyond the block is
// cut to the records it holds. The number of records visited.
int32_t tmq_tile_ForEachOverlayRecord(ByteSpan block, uint32_t skipFlags,
                                      int (*record)(void* ctx, ByteSpan block, int64_t offset, int32_t groupKind,
                                                    int32_t classCode),
                                      void* ctx);

struct TmqOverlayFeature {
  uint32_t type = 0;  // 1 area, 2 line, 3 point
  int32_t id = 0;
  int32_t id2 = 0;
  std::vector<TmqMapPoint> points;
  std::u16string name;
};
// The block of the features.
std::vector<uint8_t> tmq_tile_WriteOverlayBlock(const std::vector<TmqOverlayFeature>& features);
