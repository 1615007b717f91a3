/*
 * Walks the records of an overlay block for a callback and builds such a block from a list of
 * features. Both sides share the head and record layout, and the walker bounds the record table,
 * while the parts a record points to are left for its reader to check.
 */
#include "tile/overlay/overlay_block.h"

#include <algorithm>

#include "tile/overlay/overlay_layer.h"

int32_t tmq_tile_ForEachOverlayRecord(ByteSpan block, uint32_t skipFlags,
                                      int (*record)(void* ctx, ByteSpan block, int64_t offset, int32_t groupKind,
                                                    int32_t classCode),
                                      void* ctx) {
  if (record == nullptr || !block.has(0, kOverlayBlockHead)) return 0;
  // Whole records that fit behind the head: a block of 100 bytes has room for (100 - 8) / 32 = 2,
  // whatever count it states.
  const uint64_t room = (block.size - kOverlayBlockHead) / kOverlayRecordSize;
  const uint64_t count = std::min<uint64_t>({block.u32(0), room, kOverlayBlockMaxRecords});
  int32_t visited = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t at = kOverlayBlockHead + static_cast<int64_t>(i) * kOverlayRecordSize;
    const uint32_t type = block.u32(at + kOverlayAttr) & 0xFF;
    // Other types have no group kind and are passed over without being counted.
    if (type < kOverlayArea || type > kOverlayPoint) continue;
    const int32_t kind = 30 + static_cast<int32_t>(type);
    const uint32_t skip = kind == 31 ? 0x08u : kind == 32 ? 0x10u : 0x20u;
    if ((skipFlags & skip) != 0) continue;
    // The callback's result is not looked at, so one failing record does not stop the walk.
    record(ctx, block, at, kind, 0);
    ++visited;
  }
  return visited;
}

std::vector<uint8_t> tmq_tile_WriteOverlayBlock(const std::vector<TmqOverlayFeature>& features) {
  const size_t n = std::min<size_t>(features.size(), kOverlayBlockMaxRecords);
  std::vector<uint8_t> out(kOverlayBlockHead + n * kOverlayRecordSize, 0);
  wr_u32(out.data(), static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const TmqOverlayFeature& f = features[i];
    const size_t points = std::min<size_t>(f.points.size(), kOverlayMaxPoints);
    const size_t units = std::min<size_t>(f.name.size(), kOverlayNameChars);
    const size_t pointsAt = out.size();
    ByteWriter w(&out);
    for (size_t p = 0; p < points; ++p) w.i32(f.points[p].x), w.i32(f.points[p].y);
    const size_t nameAt = out.size();
    for (size_t c = 0; c < units; ++c) w.u16(f.name[c]);
    // Taken after the points and the name are appended, because growing the vector can move its
    // bytes and leave an earlier pointer dangling.
    uint8_t* rec = out.data() + kOverlayBlockHead + i * kOverlayRecordSize;
    wr_i16(rec + kOverlayPointCount, static_cast<int16_t>(points));
    wr_i16(rec + kOverlayNameBytes, static_cast<int16_t>(2 * units));
    wr_i32(rec + kOverlayId, f.id);
    wr_i32(rec + kOverlayId2, f.id2);
    wr_u32(rec + kOverlayAttr, f.type & 0xFF);
    // The offset counts from the start of the block; -1 marks a part the feature does not have.
    wr_i32(rec + kOverlayPointsAt, points > 0 ? static_cast<int32_t>(pointsAt) : -1);
    wr_i32(rec + kOverlayNameAt, units > 0 ? static_cast<int32_t>(nameAt) : -1);
  }
  return out;
}
