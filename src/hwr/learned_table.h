// The learned-character table: characters the user taught, kept by the
// caller and matched by their sample vectors at every recognition.
#pragma once

#include <cstdint>

namespace hwr_learned {
inline constexpr char kMagic[6] = {'A', 'I', '9', '0', 'G', 'B'};
inline constexpr int kMagicAt = 0, kCountAt = 6, kLengthAt = 8, kHeaderSize = 10;
inline constexpr int kMaxEntries = 600, kMaxLength = 63610;
inline constexpr int kEntrySize = 106;
inline constexpr int kHitsAt = 0, kMissesAt = 1, kCodeAt = 4, kClassBitsAt = 6, kVariantMaskAt = 8, kVectorAt = 10;
inline constexpr int kMaxMisses = 5;
inline constexpr int kCompactKeep = 300;
inline constexpr int kLearnedFloor = 250;
}  // namespace hwr_learned

namespace hwr {
struct TmqHwrContext;
// Removes worn entries in passes of falling miss limits; the number removed.
int32_t tmq_hwr_CompactLearnedTable(TmqHwrContext& x);
}  // namespace hwr
