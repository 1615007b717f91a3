// Line and road records of a map cell as the GL line builder reads them:
// counts and limits, levels and ramps, the driving direction and the class the
// styles are looked up by.
#include "tile/ogl/scene/line_records.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "util/byte_io.h"

namespace {

// Cell points 0..n-1 with x = 10 i.
std::vector<uint8_t> CellPoints(int n) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  for (int i = 0; i < n; ++i) w.u16(static_cast<uint16_t>(10 * i)), w.u16(7);
  return out;
}

std::vector<uint8_t> Plain(int count, int header, int points) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.u16(static_cast<uint16_t>(count));
  while (out.size() < static_cast<size_t>(header)) w.u8(0);
  const std::vector<uint8_t> p = CellPoints(points);
  out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Road(int count, uint32_t flags, int32_t first, bool newer = false, int8_t s = 0, int8_t e = 0) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.u16(77);
  w.i16(static_cast<int16_t>(count));
  for (int i = 0; i < 8; ++i) w.u8(0);
  w.u32(flags);
  w.i32(first);
  if (newer) {
    for (int i = 0; i < 10; ++i) w.u8(0);
    w.i8(s);
    w.i8(e);
  }
  return out;
}

struct Reader {
  std::vector<uint8_t> cell = CellPoints(10);
  std::vector<uint8_t> reversed = std::vector<uint8_t>(4 * 2001);
  std::vector<uint8_t> rec;  // kept: the record's points are read in place
  TmqGlLineRecord r{};
  int32_t Read(int kind, std::vector<uint8_t> record, int32_t cls = 12, TmqGlRoadLevelFn levels = nullptr) {
    rec = std::move(record);
    return tmq_gl_ReadLineRecord(kind, ByteSpan(rec.data(), rec.size()), ByteSpan(cell.data(), cell.size()), cls,
                                 levels, nullptr, reversed.data(), static_cast<int32_t>(reversed.size()), &r);
  }
  uint16_t X(int i) const { return rd_u16(r.points + 4 * i); }
};

TEST(LineRecords, PlainRecordsCountsAndLimits) {
  Reader rd;
  ASSERT_EQ(rd.Read(kGlLineRecordPlain, Plain(3, 12, 3)), 0);
  EXPECT_EQ(rd.r.count, 3);
  EXPECT_EQ(rd.X(2), 20);
  EXPECT_EQ(rd.r.transition, 0);
  ASSERT_EQ(rd.Read(kGlLineRecordPlainLong, Plain(2, 24, 2)), 0);
  EXPECT_EQ(rd.X(1), 10);
  // A single point is read (the builder refuses it later); none is a bad record.
  EXPECT_EQ(rd.Read(kGlLineRecordPlain, Plain(1, 12, 1)), 0);
  EXPECT_EQ(rd.Read(kGlLineRecordPlain, Plain(0, 12, 0)), TMQ_GL_LINE_BAD);
  EXPECT_EQ(rd.Read(kGlLineRecordPlain, Plain(2002, 12, 1)), TMQ_GL_LINE_TOO_MANY);
  // Points past the record's end.
  EXPECT_EQ(rd.Read(kGlLineRecordPlain, Plain(5, 12, 3)), TMQ_GL_LINE_BAD);
  EXPECT_EQ(rd.Read(kGlLineRecordPlain, {1}), TMQ_GL_LINE_BAD);
  EXPECT_EQ(rd.Read(9, Plain(3, 12, 3)), TMQ_GL_LINE_BAD);
}

TEST(LineRecords, RoadRecordsPointIntoTheCell) {
  Reader rd;
  ASSERT_EQ(rd.Read(kGlLineRecordRoad, Road(3, 0, 4)), 0);
  EXPECT_EQ(rd.r.count, 3);
  EXPECT_EQ(rd.X(0), 40);
  EXPECT_EQ(rd.Read(kGlLineRecordRoad, Road(1, 0, 4)), TMQ_GL_LINE_BAD);
  EXPECT_EQ(rd.Read(kGlLineRecordRoad, Road(3, 0, -1)), TMQ_GL_LINE_BAD);
  EXPECT_EQ(rd.Read(kGlLineRecordRoad, Road(3, 0, 8)), TMQ_GL_LINE_BAD);  // past the cell's points
  EXPECT_EQ(rd.Read(kGlLineRecordRoadNewer, Road(2002, 0, 0, true)), TMQ_GL_LINE_TOO_MANY);
  EXPECT_EQ(rd.Read(kGlLineRecordRoadNewer, Road(3, 0, 0)), TMQ_GL_LINE_BAD);  // too short for the levels
  // A hidden road is skipped.
  EXPECT_EQ(rd.Read(kGlLineRecordRoad, Road(3, 1u << 12, 0)), TMQ_GL_LINE_SKIP);
}

TEST(LineRecords, LevelsAndRamps) {
  Reader rd;
  const struct {
    int8_t s, e, upper, lower;
    int transition;
  } cases[] = {{0, 15, 20, 0, 1},   {15, 0, 20, 0, 2},       {-15, 0, 0, -20, 1},   {10, 10, 10, 10, 0},
               {11, 15, 20, 20, 0},  // the highest levels keep their sign: the largest multiple of ten that fits
               {0, 125, 120, 0, 1}, {127, 121, 120, 120, 0}, {-128, 0, 0, -120, 1}, {120, 0, 120, 0, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(rd.Read(kGlLineRecordRoadNewer, Road(2, 0, 0, true, c.s, c.e)), 0);
    EXPECT_EQ(rd.r.upperLevel, c.upper) << +c.s << "/" << +c.e;
    EXPECT_EQ(rd.r.lowerLevel, c.lower) << +c.s << "/" << +c.e;
    EXPECT_EQ(rd.r.transition, c.transition) << +c.s << "/" << +c.e;
  }
  // Older road records ask the renderer for their levels.
  ASSERT_EQ(rd.Read(kGlLineRecordRoad, Road(2, 0, 0), 12,
                    [](void*, int32_t id, int8_t* s, int8_t* e) {
                      *s = id == 77 ? 30 : 0;
                      *e = 0;
                      return 0;
                    }),
            0);
  EXPECT_EQ(rd.r.startLevel, 30);
  EXPECT_EQ(rd.r.transition, 2);
}

TEST(LineRecords, DrivingDirectionAndStyleClass) {
  Reader rd;
  // Against the driving direction: reversed points, swapped levels, one way.
  ASSERT_EQ(rd.Read(kGlLineRecordRoadNewer, Road(3, 2u << 4, 1, true, 0, 15)), 0);
  EXPECT_EQ(rd.X(0), 30);
  EXPECT_EQ(rd.X(2), 10);
  EXPECT_EQ(rd.r.startLevel, 15);
  EXPECT_EQ(rd.r.endLevel, 0);
  EXPECT_TRUE(rd.r.oneWay);
  EXPECT_EQ(rd.r.effectiveClass, 12);
  // Classes from 59 (modulo 100) carry no direction, unless the road form is 3 or 5.
  ASSERT_EQ(rd.Read(kGlLineRecordRoad, Road(3, 2u << 4, 1), 160), 0);
  EXPECT_FALSE(rd.r.oneWay);
  EXPECT_EQ(rd.X(0), 10);
  ASSERT_EQ(rd.Read(kGlLineRecordRoad, Road(3, (1u << 4) | 3, 1), 160), 0);
  EXPECT_TRUE(rd.r.oneWay);
  const struct {
    int kind;
    uint32_t flags;
    int32_t want;
  } classes[] = {{kGlLineRecordRoad, 1u << 8, 50012},
                 {kGlLineRecordRoad, 3u << 4, 42012},
                 {kGlLineRecordRoadNewer, 4u << 16, 43012},
                 {kGlLineRecordRoad, 4u << 16, 12}};
  for (const auto& c : classes) {
    ASSERT_EQ(rd.Read(c.kind, Road(2, c.flags, 0, c.kind == kGlLineRecordRoadNewer)), 0);
    EXPECT_EQ(rd.r.effectiveClass, c.want) << c.flags;
  }
}

}  // namespace
