// Road names and road-number shields of the newer label layout from the GL
// label blocks the GL map scene prepares: each road-name record offers one or
// more placements of its name (a chain of segments with a position and direction
// per character), each shield record a chain of anchor positions; the first
// placements that lie in the view and win the placement test are kept.
#pragma once

#include <cstdint>

#include "tile/label/gl_label_draw.h"

// One GL label block. Offsets of records and chain links count from `data`; every
// read is checked against `dataSize`.
struct TmqGlLabelBlock {
  double origin[2] = {};  // spherical-Mercator metres
  const uint8_t* data = nullptr;
  int64_t dataSize = 0;
  uint32_t flags = 0;  // bit 0 ready, bits 1-3 holds labels, 4-17 road-name records, 18-31 shield records
  const uint32_t* roadOffsets = nullptr;
  const uint32_t* shieldOffsets = nullptr;
  int RoadCount() const { return static_cast<int>((flags >> 4) & 0x3FFFu); }
  int ShieldCount() const { return static_cast<int>(flags >> 18); }
};
inline constexpr int kGlLabelBlockCount = 4;
inline constexpr uint32_t kGlLabelBlockReady = 1u << 0;

// Record layouts inside a block's data.
namespace gl_label_record {
// Road name: class, route-name flag, character count, two spare bytes, the text
// (padded to 4 bytes), then the first segment.
inline constexpr int kRoadClass = 0, kRoadRouteFlag = 4, kRoadCount = 5, kRoadText = 8;
// Shield: class, text length, two spare bytes, the number (padded to 4 bytes),
// then the first position.
inline constexpr int kShieldClass = 0, kShieldLength = 4, kShieldText = 8;
// A chain link: the offset of the next one (0: the last), then three floats per
// position (x, y from the block origin, z); road segments add a 16-bit direction
// per character after the positions.
inline constexpr int kNext = 0, kPositions = 4, kPositionSize = 12, kDirectionSize = 2;
inline constexpr int kMaxLinks = 256;  // a chain longer than this (or looping) is cut
inline int64_t PaddedText(int64_t units) { return (2 * units + 3) & ~int64_t{3}; }
}  // namespace gl_label_record

// Road names (display-flag bits 0-1) and shields (bits 2-3) of the ready blocks
// holding labels, into the label set's lists while they have room. 0 always;
// nothing without the GL projection.
int tmq_tile_newlabel_CollectGlBlocks(TmqGlLabelDraw* draw, const TmqTileView* view, const TmqGlLabelBlock* blocks,
                                      int count);
