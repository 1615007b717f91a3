// Building areas of the area layer turned into footprint records for the extrusion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tile/ogl/geometry/footprint_extrusion.h"
#include "tile/ogl/scene/gl_buildings.h"
#include "util/byte_io.h"

namespace {

// An area record: count word, box, then the points (u, v).
std::vector<uint8_t> AreaRecord(uint32_t countWord, const std::vector<uint16_t>& points,
                                const std::vector<uint8_t>& trailer = {}) {
  // Twelve header bytes and two per coordinate: four points make 28 bytes. The count word is
  // written as given and need not match the points, which the damaged cases rely on.
  std::vector<uint8_t> r(12 + 2 * points.size());
  std::memcpy(r.data(), &countWord, 4);
  const uint16_t box[4] = {10, 20, 30, 40};
  std::memcpy(r.data() + 4, box, sizeof(box));
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!points.empty()) std::memcpy(r.data() + 12, points.data(), 2 * points.size());
  r.insert(r.end(), trailer.begin(), trailer.end());
  return r;
}

// The heights a record gives and the ring closed when it is open.
TEST(GlBuildings, HeightFromTheRecordAndTheRingClosed) {
  const std::vector<uint16_t> open = {10, 20, 30, 20, 30, 40, 10, 40};
  struct Case {
    const char* what;
    std::vector<uint8_t> area;
    int16_t height;
  };
  // Bit 16 of the count word announces eight bytes behind the points, and the height is read from
  // their start. A zero there counts as no height, so the default 12 passed in the call applies.
  const Case cases[] = {
      {"open ring, no trailer: the default", AreaRecord(4, open), 12},
      {"height 45 behind the points", AreaRecord(4 | (1u << 16), open, {45, 0, 0, 0, 0, 0, 0, 0}), 45},
      {"a zero height behind the points: the default", AreaRecord(4 | (1u << 16), open, std::vector<uint8_t>(8)), 12},
  };
  for (const Case& c : cases) {
    uint8_t out[64] = {};
    const int32_t size = tmq_gl_FootprintOfAreaRecord(ByteSpan(c.area.data(), c.area.size()), 12, out, sizeof(out));
    // Twenty bytes are five points of four bytes: the four given and the first one repeated to
    // close the ring.
    ASSERT_EQ(size, kTmqFootprintPoints + 20) << c.what;
    const ByteSpan f(out, static_cast<size_t>(size));
    const TmqFootprintHeader h = tmq_gl_ReadFootprintHeader(f);
    EXPECT_EQ(h.points, 5) << c.what;
    EXPECT_EQ(h.height, c.height) << c.what;
    // Each 32-bit read covers a whole u, v pair, so this compares the fifth point with the first.
    EXPECT_EQ(f.u32(kTmqFootprintPoints + 16), f.u32(kTmqFootprintPoints)) << c.what;
  }
}

TEST(GlBuildings, AreaRecordBecomesAFootprint) {
  const std::vector<uint16_t> square = {10, 20, 30, 20, 30, 40, 10, 40, 10, 20};
  // This ring already ends on its first point, so no sixth point is added and the size stays at 20
  // bytes of points.
  const std::vector<uint8_t> area = AreaRecord(5u, square);
  uint8_t out[64] = {};
  const int32_t size = tmq_gl_FootprintOfAreaRecord(ByteSpan(area.data(), area.size()), 12, out, sizeof(out));
  ASSERT_EQ(size, kTmqFootprintPoints + 20);
  const ByteSpan f(out, static_cast<size_t>(size));
  const TmqFootprintHeader h = tmq_gl_ReadFootprintHeader(f);
  EXPECT_EQ(h.points, 5);
  EXPECT_EQ(h.level, 0);
  EXPECT_FALSE(h.flagged);
  EXPECT_EQ(h.height, 12);
  // The fourth bounds value is the last one of the area record's box, carried over unchanged.
  EXPECT_EQ(f.u16(kTmqFootprintBounds + 6), 40);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.u16(kTmqFootprintPoints + 2 * i), square[static_cast<size_t>(i)]) << i;
}

TEST(GlBuildings, DamagedOrLongAreasAreRefused) {
  const std::vector<uint16_t> square = {10, 20, 30, 20, 30, 40, 10, 40, 10, 20};
  struct Case {
    const char* what;
    std::vector<uint8_t> area;
    int32_t room;
  };
  // Each case breaks one condition. Six counted points need 36 bytes where 32 exist; the room of
  // 19 is one byte short of the five points; the 3000 points are all present and have ample room,
  // so only the point limit can refuse them.
  const Case cases[] = {
      {"more points than the record holds", AreaRecord(6, square), 64},
      {"shorter than its header", std::vector<uint8_t>(8, 0), 64},
      {"too long for the room", AreaRecord(5, square), kTmqFootprintPoints + 19},
      {"more points than a feature may have", AreaRecord(3000, std::vector<uint16_t>(6000, 1)), 1 << 16},
      {"a trailer flag without its bytes", AreaRecord(5 | (1u << 16), square), 64},
  };
  for (const Case& c : cases) {
    // The buffer is exactly as large as the room stated, so a write past the room would also leave
    // the vector.
    std::vector<uint8_t> out(static_cast<size_t>(c.room));
    EXPECT_EQ(tmq_gl_FootprintOfAreaRecord(ByteSpan(c.area.data(), c.area.size()), 12, out.data(), c.room), 0)
        << c.what;
  }
  // An empty record is refused before the null output could matter, again with 0.
  EXPECT_EQ(tmq_gl_FootprintOfAreaRecord(ByteSpan(), 12, nullptr, 0), 0);
}

}  // namespace
