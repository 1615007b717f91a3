// The traffic-condition blocks of a cell as received from the data engine: the
// class block (the class record of each traffic segment) and the line block (the
// polylines), current and older layouts. Every field is read by name through the
// bounds-checked reader; offsets, counts and point runs are checked against the
// block before use, so a damaged block yields fewer features, never a read outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "tile/traffic/traffic_settings.h"
#include "util/byte_io.h"
#include "util/geo_types.h"

// Class block fields.
inline constexpr int32_t kTrafficClassStamp = 64;
inline constexpr int32_t kTrafficClassCount = 108;  // low 24 bits
inline constexpr int32_t kTrafficClassRecords = 112;
inline constexpr int32_t kTrafficClassRecordSize = 8;

// Line block header fields.
inline constexpr int32_t kTrafficLineMajor = 56;
inline constexpr int32_t kTrafficLineMinor = 60;
inline constexpr int32_t kTrafficLineOldFlags = 96;  // older layout: bit 1 16-bit points
inline constexpr int32_t kTrafficLineCell = 100;
inline constexpr int32_t kTrafficLinePoints = 104;
inline constexpr int32_t kTrafficLineFeatures = 108;
inline constexpr int32_t kTrafficLinePresent = 112;
inline constexpr int32_t kTrafficLineFeatureCount = 116;
inline constexpr int32_t kTrafficLineFormat = 120;      // current layout; older layout: group table offset
inline constexpr int32_t kTrafficLineGroupCount = 124;  // older layout, low 24 bits
inline constexpr int32_t kTrafficLineHeaderSize = 128;
inline constexpr uint32_t kTrafficFormatPoints16 = 1;   // bits 0-1
inline constexpr uint32_t kTrafficFormatDefaultClass = 1u << 18;

inline constexpr int32_t kTrafficFeatureSize = 8;
inline constexpr int32_t kTrafficOldFeatureSize = 12;
inline constexpr int32_t kTrafficGroupSize = 12;
inline constexpr uint32_t kTrafficFeatureDefaultClass = 1u << 30;
inline constexpr uint32_t kTrafficFeatureJoinFlag = 1u << 31;
inline constexpr int32_t kTrafficMaxLinePoints = 2002;

struct TmqTrafficClassBlock {
  uint32_t stamp = 0;
  int32_t count = 0;  // records that lie inside the block
  const TmqTrafficClass* records = nullptr;  // copied out, aligned
};

// A feature of a line block: class id, first point and point count (all checked:
// the points lie inside the block).
struct TmqTrafficFeature {
  uint32_t classId;
  uint32_t word;       // current layout: the entry's second word; older: the point-count word
  int32_t pointOffset;  // from the block start
  int32_t pointCount;
};

struct TmqTrafficLineBlock {
  ByteSpan data;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t cellId = 0;
  int32_t pointArea = 0;
  int32_t featureTable = 0;
  int32_t featureCount = 0;  // entries that lie inside the block
  uint32_t format = 0;
  bool points16 = false;
  bool older = false;
  int32_t groupTable = 0;
  int32_t groupCount = 0;  // groups that lie inside the block
  bool usable = false;     // the presence word and the feature count are both non-zero

  int32_t PointSize() const { return points16 ? 4 : 8; }
};

// Parses the header of a line block; false when it is too short for its header.
bool tmq_tile_ReadTrafficLineBlock(const uint8_t* data, int32_t size, TmqTrafficLineBlock* out);
// Feature i (0 <= i < featureCount); false when its entry or its points leave the block.
bool tmq_tile_ReadTrafficFeature(const TmqTrafficLineBlock& block, int32_t i, TmqTrafficFeature* out);
// Point j of a feature's run as stored: (x, y) map units, or (u, v) 16-bit values.
void tmq_tile_ReadTrafficPoint(const TmqTrafficLineBlock& block, int32_t offset, int32_t j, int32_t* x, int32_t* y);
struct TmqTrafficGroup {
  uint32_t word;
  int32_t first;
  int32_t last;
};
bool tmq_tile_ReadTrafficGroup(const TmqTrafficLineBlock& block, int32_t i, TmqTrafficGroup* out);
// Parses a class block into `storage` (capacity records); false when it is too short for its header.
bool tmq_tile_ReadTrafficClassBlock(const uint8_t* data, int32_t size, TmqTrafficClass* storage, int32_t capacity,
                                    TmqTrafficClassBlock* out);
// The same into `storage`, sized to the block's records first; a null block
// (none held) parses as an empty one.
void tmq_tile_ReadTrafficClasses(const uint8_t* data, int32_t size, std::vector<TmqTrafficClass>* storage,
                                 TmqTrafficClassBlock* out);
