/*
 * Turns one raw line record into a TmqGlLineRecord. Plain records carry their points behind the
 * header, while road records hold a start index into the cell's shared point array, so the
 * matching span is checked before a pointer is taken. A road drawn against its direction has its
 * points copied backwards and its levels swapped, after which it counts as an ordinary one-way
 * road. The upper and lower level and the transition are derived last, from the final order.
 */
#include "tile/ogl/scene/line_records.h"

#include <algorithm>
#include <cstring>

namespace {

// Plain line records: the point count first, then the points.
constexpr int kPlainCountOffset = 0;
constexpr int kPlainPointsOffset = 12;
constexpr int kPlainLongPointsOffset = 24;
// Road records.
constexpr int kRoadIdOffset = 0;
constexpr int kRoadCountOffset = 2;
constexpr int kRoadFlagsOffset = 12;
constexpr int kRoadPointIndexOffset = 16;
constexpr int kRoadStartLevelOffset = 30;
constexpr int kRoadEndLevelOffset = 31;
constexpr int kRoadNewerBytes = 32;
constexpr int kRoadBytes = 20;

// Road flag word.
constexpr int kFormShift = 0, kDirectionShift = 4, kDrawingShift = 8, kVisibilityShift = 12, kSubFormShift = 16;
constexpr uint32_t kFormMask = 0xF, kDirectionMask = 0x3, kNibble = 0xF;
constexpr uint32_t kHidden = 1;
constexpr uint32_t kAgainstDriving = 2, kOneWay = 1, kSpecialDirection = 3;
constexpr int32_t kDirectionClassLimit = 59;  // classes (modulo 100) below this carry a direction mark
constexpr int32_t kDrawingMarkClass = 50000, kDirectionMarkClass = 42000, kSubFormClass = 43000;
constexpr uint32_t kSubFormMarked = 4;

// The transition compares the rounded levels, so a small difference can vanish: 1 and 9 both round
// to 10 and give a flat line, while 0 and 1 become 0 and 10, a rising one.
void Levels(TmqGlLineRecord* r) {
  r->upperLevel = tmq_gl_RoundLevel(r->startLevel > r->endLevel ? r->startLevel : r->endLevel);
  r->lowerLevel = tmq_gl_RoundLevel(r->startLevel > r->endLevel ? r->endLevel : r->startLevel);
  const int8_t start = tmq_gl_RoundLevel(r->startLevel), end = tmq_gl_RoundLevel(r->endLevel);
  r->transition = start == end ? 0 : (start < end ? 1 : 2);
}

}  // namespace

int8_t tmq_gl_RoundLevel(int8_t level) {
  // Levels above 120 would round past the byte: they keep the highest multiple of ten.
  constexpr int kHighestLevel = 120;
  // The arithmetic runs in int, so -128 can be negated. Adding 9 before the division rounds up: 1
  // gives 10, 10 stays 10, -3 gives -10, and 125 would give 130 and is cut to 120.
  const int v = level;
  const int magnitude = std::min(((v < 0 ? -v : v) + 9) / 10 * 10, kHighestLevel);
  return static_cast<int8_t>(v < 0 ? -magnitude : magnitude);
}

int32_t tmq_gl_ReadLineRecord(int kind, ByteSpan rec, ByteSpan cellPoints, int32_t featureClass,
                              TmqGlRoadLevelFn roadLevels, void* host, uint8_t* reversed, int32_t reversedCapacity,
                              TmqGlLineRecord* out) {
  if (out == nullptr) return TMQ_GL_LINE_BAD;
  *out = TmqGlLineRecord{};
  out->kind = kind;
  out->effectiveClass = featureClass;
  if (kind == kGlLineRecordPlain || kind == kGlLineRecordPlainLong) {
    if (!rec.has(kPlainCountOffset, 2)) return TMQ_GL_LINE_BAD;
    const int32_t count = rec.u16(kPlainCountOffset);
    if (count == 0) return TMQ_GL_LINE_BAD;
    if (count > kGlLineMaxPoints) return TMQ_GL_LINE_TOO_MANY;
    const int offset = kind == kGlLineRecordPlain ? kPlainPointsOffset : kPlainLongPointsOffset;
    if (!rec.has(offset, static_cast<int64_t>(count) * kGlCellPointBytes)) return TMQ_GL_LINE_BAD;
    out->points = rec.data + offset;
    out->count = count;
    Levels(out);
    return 0;
  }
  if (kind != kGlLineRecordRoad && kind != kGlLineRecordRoadNewer) return TMQ_GL_LINE_BAD;
  if (!rec.has(0, kind == kGlLineRecordRoad ? kRoadBytes : kRoadNewerBytes)) return TMQ_GL_LINE_BAD;
  const uint32_t flags = rec.u32(kRoadFlagsOffset);
  out->flagWord = flags;
  // A hidden road is answered before its points are looked at, so it is skipped even when its
  // count or index is bad.
  if (((flags >> kVisibilityShift) & kNibble) == kHidden) return TMQ_GL_LINE_SKIP;
  const int32_t count = rec.i16(kRoadCountOffset);
  const int32_t first = rec.i32(kRoadPointIndexOffset);
  if (count < 2 || first < 0) return TMQ_GL_LINE_BAD;
  if (count > kGlLineMaxPoints) return TMQ_GL_LINE_TOO_MANY;
  // The products are formed in 64 bits, because a large index times 4 would overflow 32 bits.
  if (!cellPoints.has(static_cast<int64_t>(first) * kGlCellPointBytes, static_cast<int64_t>(count) * kGlCellPointBytes))
    return TMQ_GL_LINE_BAD;
  out->points = cellPoints.data + static_cast<size_t>(first) * kGlCellPointBytes;
  out->count = count;
  if (kind == kGlLineRecordRoadNewer) {
    out->startLevel = static_cast<int8_t>(rec.u8(kRoadStartLevelOffset));
    out->endLevel = static_cast<int8_t>(rec.u8(kRoadEndLevelOffset));
  } else if (roadLevels != nullptr) {
    int8_t s = 0, e = 0;
    if (roadLevels(host, rec.u16(kRoadIdOffset), &s, &e) == 0) out->startLevel = s, out->endLevel = e;
  }

  const uint32_t form = (flags >> kFormShift) & kFormMask;
  uint32_t direction = (flags >> kDirectionShift) & kDirectionMask;
  const int32_t classInHundred = ((featureClass % 100) + 100) % 100;
  if (!(classInHundred < kDirectionClassLimit || form == 3 || form == 5)) direction = 0;
  // Whole 4-byte points change places, so each keeps its x before its y. The levels must change
  // with them: a road from 0 to 10 becomes one from 10 to 0 and falls in driving order.
  if (direction == kAgainstDriving) {
    if (reversed == nullptr || reversedCapacity < count * kGlCellPointBytes) return TMQ_GL_LINE_BAD;
    for (int32_t i = 0; i < count; ++i)
      std::memcpy(reversed + static_cast<size_t>(i) * kGlCellPointBytes,
                  out->points + static_cast<size_t>(count - 1 - i) * kGlCellPointBytes, kGlCellPointBytes);
    out->points = reversed;
    const int8_t s = out->startLevel;
    out->startLevel = out->endLevel;
    out->endLevel = s;
    direction = kOneWay;
  }
  out->oneWay = direction == kOneWay;
  // At most one offset applies, in this order of precedence: the drawing mark, the special
  // direction, the sub-form of newer records. A special direction cleared above for its class no
  // longer counts.
  if (((flags >> kDrawingShift) & kNibble) == 1)
    out->effectiveClass = featureClass + kDrawingMarkClass;
  else if (direction == kSpecialDirection)
    out->effectiveClass = featureClass + kDirectionMarkClass;
  else if (kind == kGlLineRecordRoadNewer && ((flags >> kSubFormShift) & kNibble) == kSubFormMarked)
    out->effectiveClass = featureClass + kSubFormClass;
  Levels(out);
  return 0;
}
