/*
 * Turns the raw bytes of a cell's line and class blocks into checked records. The header reader
 * settles the layout and cuts the stated counts to what fits, and the feature and group readers
 * then rely on those counts and table offsets. Line data stays in the caller's bytes, which must
 * outlive the parsed block, while class records are copied into storage the caller owns.
 */
#include "tile/traffic/traffic_blocks.h"

namespace {

constexpr uint32_t kFeatureOffsetMask = 0x1FFFFF;  // bits 0-20
constexpr int kFeatureCountShift = 21;             // bits 21-29
constexpr uint32_t kFeatureCountMask = 0x1FF;
constexpr uint32_t kOldCountMask = 0x3FF;          // bits 0-9
constexpr uint32_t kOldPoints16 = 1u << 1;
constexpr uint32_t kLow24 = 0xFFFFFF;

// How many entries of `size` bytes from `offset` lie inside the span, at most `stated`.
int32_t EntriesInside(const ByteSpan& span, int64_t offset, int64_t stated, int32_t size) {
  // A partial last entry does not count: with 156 bytes, offset 128 and size 8 the room is 28 / 8
  // = 3, so a stated 5 becomes 3. An offset of -1, the mark for one above INT32_MAX, gives 0.
  if (stated <= 0 || offset < 0 || static_cast<uint64_t>(offset) > span.size) return 0;
  const int64_t room = static_cast<int64_t>(span.size - static_cast<uint64_t>(offset)) / size;
  const int64_t n = stated < room ? stated : room;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

}  // namespace

bool tmq_tile_ReadTrafficLineBlock(const uint8_t* data, int32_t size, TmqTrafficLineBlock* out) {
  *out = TmqTrafficLineBlock{};
  const ByteSpan span(data, size > 0 ? static_cast<size_t>(size) : 0);
  if (!span.has(0, kTrafficLineHeaderSize)) return false;
  out->data = span;
  out->major = span.u32(kTrafficLineMajor);
  out->minor = span.u32(kTrafficLineMinor);
  // Version 4.1 is older, 4.2 current. This must be settled before the word at kTrafficLineFormat
  // is read, which is the format in one layout and the group table offset in the other.
  out->older = out->major < 4 || (out->major == 4 && out->minor < 2);
  out->cellId = span.u32(kTrafficLineCell);
  const uint32_t points = span.u32(kTrafficLinePoints);
  const uint32_t features = span.u32(kTrafficLineFeatures);
  out->pointArea = points > INT32_MAX ? -1 : static_cast<int32_t>(points);
  out->featureTable = features > INT32_MAX ? -1 : static_cast<int32_t>(features);
  const uint32_t stated = span.u32(kTrafficLineFeatureCount);
  // Tests the stated count, not the cut one, so a usable block can still have featureCount 0.
  out->usable = span.u32(kTrafficLinePresent) != 0 && stated != 0;
  if (out->older) {
    out->points16 = (span.u32(kTrafficLineOldFlags) & kOldPoints16) != 0;
    out->featureCount = EntriesInside(span, out->featureTable, stated, kTrafficOldFeatureSize);
    const uint32_t groups = span.u32(kTrafficLineGroupCount) & kLow24;
    const uint32_t groupTable = span.u32(kTrafficLineFormat);
    out->groupTable = groupTable > INT32_MAX ? -1 : static_cast<int32_t>(groupTable);
    out->groupCount = groups != 0 ? EntriesInside(span, out->groupTable, groups, kTrafficGroupSize) : 0;
  } else {
    out->format = span.u32(kTrafficLineFormat);
    out->points16 = (out->format & 3u) == kTrafficFormatPoints16;
    out->featureCount = EntriesInside(span, out->featureTable, stated, kTrafficFeatureSize);
  }
  return true;
}

// May leave out partly filled when it returns false, so callers must not use it then.
bool tmq_tile_ReadTrafficFeature(const TmqTrafficLineBlock& block, int32_t i, TmqTrafficFeature* out) {
  if (i < 0 || i >= block.featureCount) return false;
  const ByteSpan& s = block.data;
  int64_t offset;
  if (block.older) {
    const int64_t at = block.featureTable + static_cast<int64_t>(i) * kTrafficOldFeatureSize;
    out->classId = s.u32(at);
    offset = s.u32(at + 4);
    out->word = s.u32(at + 8);
    out->pointCount = static_cast<int32_t>(out->word & kOldCountMask);
  } else {
    const int64_t at = block.featureTable + static_cast<int64_t>(i) * kTrafficFeatureSize;
    out->classId = s.u32(at);
    out->word = s.u32(at + 4);
    // Offset and count share one word: 0x600010 gives offset 16 and count 3.
    offset = out->word & kFeatureOffsetMask;
    out->pointCount = static_cast<int32_t>((out->word >> kFeatureCountShift) & kFeatureCountMask);
  }
  if (block.pointArea < 0) return false;
  // Older offsets count from the block start, current ones from the point area. With the area at
  // 136, offset 16 and three 8-byte points, the run covers bytes 152 to 175.
  const int64_t first = block.older ? offset : block.pointArea + offset;
  if (!s.has(first, static_cast<int64_t>(out->pointCount) * block.PointSize())) return false;
  out->pointOffset = static_cast<int32_t>(first);
  return true;
}

// Does not compare j with the feature's point count; the caller keeps offset and j inside a run
// that was checked before.
void tmq_tile_ReadTrafficPoint(const TmqTrafficLineBlock& block, int32_t offset, int32_t j, int32_t* x, int32_t* y) {
  const ByteSpan& s = block.data;
  const int64_t at = offset + static_cast<int64_t>(j) * block.PointSize();
  if (block.points16) {
    *x = s.u16(at);
    *y = s.u16(at + 2);
  } else {
    *x = s.i32(at);
    *y = s.i32(at + 4);
  }
}

// Checks only the group's index. The first and last feature numbers are passed on as stored, so
// the caller has to clamp them.
bool tmq_tile_ReadTrafficGroup(const TmqTrafficLineBlock& block, int32_t i, TmqTrafficGroup* out) {
  if (i < 0 || i >= block.groupCount) return false;
  const int64_t at = block.groupTable + static_cast<int64_t>(i) * kTrafficGroupSize;
  out->word = block.data.u32(at);
  out->first = block.data.i32(at + 4);
  out->last = block.data.i32(at + 8);
  return true;
}

bool tmq_tile_ReadTrafficClassBlock(const uint8_t* data, int32_t size, TmqTrafficClass* storage, int32_t capacity,
                                    TmqTrafficClassBlock* out) {
  *out = TmqTrafficClassBlock{};
  const ByteSpan span(data, size > 0 ? static_cast<size_t>(size) : 0);
  if (!span.has(0, kTrafficClassRecords)) return false;
  out->stamp = span.u32(kTrafficClassStamp);
  int32_t n = EntriesInside(span, kTrafficClassRecords, span.u32(kTrafficClassCount) & kLow24, kTrafficClassRecordSize);
  if (n > capacity) n = capacity;
  if (storage == nullptr) n = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t at = kTrafficClassRecords + static_cast<int64_t>(i) * kTrafficClassRecordSize;
    storage[i].id = span.u32(at);
    storage[i].word = span.u32(at + 4);
  }
  out->count = n;
  out->records = storage;
  return true;
}

void tmq_tile_ReadTrafficClasses(const uint8_t* data, int32_t size, std::vector<TmqTrafficClass>* storage,
                                 TmqTrafficClassBlock* out) {
  storage->clear();
  // With size 0 the parser below resets out and stops at its header check, leaving a count of 0.
  if (data == nullptr) size = 0;
  // Without this test a size below the header would give a negative difference, which turns into a
  // huge size_t. A size of 130 gives 18 / 8 = 2 records.
  if (size > kTrafficClassRecords)
    storage->resize(static_cast<size_t>(size - kTrafficClassRecords) / kTrafficClassRecordSize);
  // The records in out point into storage and stay valid only until the vector is changed, for
  // example by the next call.
  tmq_tile_ReadTrafficClassBlock(data, size, storage->data(), static_cast<int32_t>(storage->size()), out);
}
