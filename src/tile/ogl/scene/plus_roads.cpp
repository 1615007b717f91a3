/*
 * Turns the cursor's road record into a point array, levels and the cut of the two ends. The
 * reader checks the record, then part 1, then part 2, and works out an end's direction and extent
 * by projecting an offset of half the width. The points and part 2 are borrowed from the cell's
 * block, so the cell must stay loaded as long as the result is used.
 */
#include "tile/ogl/scene/plus_roads.h"

#include <cmath>

#include "dal/data_path.h"
#include "tile/draw/draw.h"
#include "tile/ogl/scene/area_builder.h"
#include "tile/ogl/scene/line_records.h"
#include "tile/view/mercator.h"
#include "util/geo_types.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPointCount = 0;  // signed 16-bit
constexpr int kPart2Count = 2;  // signed 16-bit
constexpr int kHeaderBytes = 24;
constexpr int kLaneShift = 12, kMarkingShift = 18;
// Six bits a count, so 0 to 63 entries. The entry word 0x00083000 gives 3 lanes (bits 12-17) and 2
// markings (bits 18-23).
constexpr uint32_t kEntryCountMask = 0x3F;

double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

}  // namespace

// The end point and a second point half the width away are both projected, so direction and length
// are measured in mercator metres and not in map units. A projected half width of 5 m gives an
// extent of (5 + 0.3) * 2 = 10.6 m. A zero width makes the two points equal: direction 0, extent
// 0.6 m.
void tmq_gl_PlusRoadEnd(int32_t x, int32_t y, int32_t width, int16_t angle, float* direction, float* extent) {
  double a = angle / 60.0 * kPi / 180.0;
  if (a >= kPi) a -= 2 * kPi;
  const double half = width * 0.5;
  const double ox = RoundHalfAway(std::cos(a) * half), oy = RoundHalfAway(std::sin(a) * half);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, &x0, &y0);
  tmq_tile_DegToWebMercator((x + ox) / kTmqUnitsPerDegree, (y + oy) / kTmqUnitsPerDegree, &x1, &y1);
  const double dx = x1 - x0, dy = y1 - y0;
  *direction = static_cast<float>(std::atan2(dy, dx));
  *extent = static_cast<float>((std::sqrt(dx * dx + dy * dy) + kGlMarkingHalfWidth) * 2);
}

int32_t tmq_gl_PlusLaneEntries(ByteSpan part2) {
  return static_cast<int32_t>((part2.u32(kGlPlusEntryWord) >> kLaneShift) & kEntryCountMask);
}

int32_t tmq_gl_PlusMarkingEntries(ByteSpan part2) {
  return static_cast<int32_t>((part2.u32(kGlPlusEntryWord) >> kMarkingShift) & kEntryCountMask);
}

int32_t tmq_gl_ReadPlusRoad(const TmqDalCell* cursor, TmqGlPlusRoad* out) {
  *out = TmqGlPlusRoad{};
  const ByteSpan rec = tmq_tile_CurrentRecord(cursor);
  if (!rec.has(0, kHeaderBytes)) return TMQ_GL_LINE_BAD;
  const int32_t count = rec.i16(kPointCount);
  if (count < 2) return TMQ_GL_LINE_BAD;
  if (count > kGlPlusRoadMaxPoints) return TMQ_GL_LINE_TOO_MANY;
  const uint8_t* p1 = tmq_dal_get_plus_block_part1(cursor);
  const ByteSpan part1 = p1 != nullptr ? tmq_tile_CellBlockOf(cursor, p1) : ByteSpan();
  if (!part1.has(0, static_cast<int64_t>(count) * kGlPlusPointBytes)) return TMQ_GL_LINE_BAD;
  out->count = count;
  out->points = part1.data;
  if (rec.i16(kPart2Count) > 0) {
    const uint8_t* p2 = tmq_dal_get_plus_block_part2(cursor);
    out->part2 = p2 != nullptr ? tmq_tile_CellBlockOf(cursor, p2) : ByteSpan();
  }
  const ByteSpan& p = out->part2;
  // Part 2 is optional: when it is absent or shorter than 14 bytes the road is still good, with
  // levels 0 and no ends. The entry word at byte 16 lies beyond what this test covers.
  if (!p.has(0, kGlPlusEndLevel + 1)) return 0;
  out->startLevel = static_cast<int8_t>(p.u8(kGlPlusStartLevel));
  out->endLevel = static_cast<int8_t>(p.u8(kGlPlusEndLevel));
  const int32_t w0 = p.i32(kGlPlusStartWidth), w1 = p.i32(kGlPlusEndWidth);
  // One positive width is enough for both ends to be computed; the levels read above stay set
  // either way.
  if (w0 <= 0 && w1 <= 0) return 0;
  out->hasEnds = true;
  const uint8_t* first = out->points;
  const uint8_t* last = out->points + static_cast<size_t>(count - 1) * kGlPlusPointBytes;
  tmq_gl_PlusRoadEnd(rd_i32(first + kGlPlusPointX), rd_i32(first + kGlPlusPointY), w0, p.i16(kGlPlusStartAngle), &out->directions[0],
                     &out->extents[0]);
  tmq_gl_PlusRoadEnd(rd_i32(last + kGlPlusPointX), rd_i32(last + kGlPlusPointY), w1, p.i16(kGlPlusEndAngle), &out->directions[1],
                     &out->extents[1]);
  return 0;
}
