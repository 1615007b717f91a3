// The recogniser's model: constant data compiled into the program. The
// trained part (projection, prototypes, class grouping and code tables) is
// written by tools/hwrmodel at build time; the fixed part (stroke tables, scan
// geometry) is in model_tables.cpp.
#pragma once

#include <cstdint>

namespace hwr {
inline constexpr int kClassCount = 21384;
inline constexpr int kGroupCount = 12;
inline constexpr int kMaxCumulative = 25;  // entries of a group's cumulative table
inline constexpr int kFeatureCount = 960, kPeripheralFeatures = 704, kFirstMatrixRows = 512;
inline constexpr int kSampleDims = 96, kProtoTables = 48;
inline constexpr int kTradFirst = 7197, kTradCount = 2777;  // the traditional group
inline constexpr int kTradTableCount = 16275;                // classes with a traditional code
inline constexpr int kFirstNonHan = 20988;
inline constexpr int kPairCount = 91;
inline constexpr int kProductRows = 16;  // feature values 1 to 16
inline constexpr int kStrokeTableSize = 50;
inline constexpr int kScanCount = 56, kZoneCount = 32, kCellCount = 44;

// First class index of each group, and the end.
inline constexpr int kGroupStart[kGroupCount + 1] = {0,     4108,  7197,  9974,  16275, 17983, 20988,
                                                     21057, 21076, 21193, 21304, 21379, 21384};
inline constexpr uint16_t kGroupBits[kGroupCount] = {0x0001, 0x0100, 0x0200, 0x2000, 0x0800, 0x1000,
                                                     0x0040, 0x0020, 0x0006, 0x0010, 0x0008, 0x0080};
inline constexpr uint8_t kGroupBuckets[kGroupCount] = {25, 25, 25, 25, 25, 25, 5, 3, 5, 7, 7, 3};

// Trained values, in the shapes the recogniser reads.
struct TmqHwrTrained {
  int16_t groupMask[kGroupCount];
  uint8_t bucketCount[kGroupCount];
  int16_t cumulative[kGroupCount][kMaxCumulative];  // bucketCount[g] entries used
  int32_t bias[kSampleDims];
  int16_t product[kProductRows][256];  // row v - 1: v x d(w)
  uint8_t weights1[kFirstMatrixRows][kSampleDims];
  uint8_t weights2[kFeatureCount - kFirstMatrixRows][kSampleDims];
  // Table k, byte c: class c's dimensions 2k (high nibble) and 2k + 1.
  uint8_t prototypes[kProtoTables][kClassCount];
  uint16_t simplifiedCodes[kClassCount];  // 0: a class without a character
  uint16_t tradToSimplified[kTradCount];
  uint16_t traditionalCodes[kTradTableCount];
  int16_t pairsFirst[kPairCount + 1];  // look-alike class pairs, zero-terminated
  int16_t pairsSecond[kPairCount + 1];
};

// A peripheral scan: lines scanned in from a border into one cell.
struct ScanDescriptor {
  uint16_t start;  // x + 64 y
  uint8_t cell, lines, length;
  int8_t lengthChange, nextLine, along;
};
struct ZoneDescriptor {
  uint16_t start;
  int8_t nextLine, along;
};

// Everything the recogniser reads, bound into the context at initialisation.
struct TmqHwrModel {
  const TmqHwrTrained* trained;
  const int8_t* low;   // [50] by a stroke's simplified point count
  const int8_t* high;  // [50]
  const ScanDescriptor* scans;  // [56]
  const ZoneDescriptor* zones;  // [32]
};

extern const TmqHwrTrained kHwrTrained;  // generated
const TmqHwrModel& tmq_hwr_BuiltInModel();
// The fixed tables (shared with the model tool).
extern const int8_t kStrokeLow[kStrokeTableSize];
extern const int8_t kStrokeHigh[kStrokeTableSize];
extern const ScanDescriptor kScanDescriptors[kScanCount];
extern const ZoneDescriptor kZoneDescriptors[kZoneCount];

// The class bits of a class index (by the fixed group bounds).
uint16_t tmq_hwr_ClassBits(int32_t cls);
}  // namespace hwr
