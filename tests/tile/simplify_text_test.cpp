// Douglas-Peucker simplification (against GEOS on random polylines) and the text
// helpers of the map drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tile/raster/simplify.h"
#include "tile/text/map_text.h"

#ifdef NAVI_HAVE_GEOS
#include <geos_c.h>
#endif

// Found by argument lookup from the standard algorithms: global, like the point type.
static bool operator==(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }
static std::ostream& operator<<(std::ostream& os, const TmqMapPoint& p) { return os << "(" << p.x << "," << p.y << ")"; }

namespace {

std::vector<TmqMapPoint> Simplified(std::vector<TmqMapPoint> pts, int tolerance) {
  int32_t n = static_cast<int32_t>(pts.size());
  EXPECT_EQ(tmq_tile_SimplifyPolyline(pts.data(), &n, tolerance), 1);
  pts.resize(static_cast<size_t>(n));
  return pts;
}

TEST(Simplify, EdgeCases) {
  EXPECT_EQ(Simplified({{0, 0}, {5, 5}, {10, 10}}, 1), (std::vector<TmqMapPoint>{{0, 0}, {10, 10}}));
  // Exactly one pixel from the chord is not more than the tolerance.
  EXPECT_EQ(Simplified({{0, 0}, {5, 1}, {10, 0}}, 1).size(), 2u);
  EXPECT_EQ(Simplified({{0, 0}, {5, 2}, {10, 0}}, 1).size(), 3u);
  // Equal greatest distance: the earlier point is taken first (and the later one
  // then lies on its own sub-chord's far side).
  EXPECT_EQ(Simplified({{0, 0}, {3, 5}, {7, 5}, {10, 0}}, 1),
            (std::vector<TmqMapPoint>{{0, 0}, {3, 5}, {7, 5}, {10, 0}}));
  int32_t far = -1;
  double d2 = 0;
  std::vector<TmqMapPoint> tie{{0, 0}, {3, 5}, {7, 5}, {10, 0}};
  tmq_tile_FarthestFromChord(tie.data(), 0, 3, &far, &d2);
  EXPECT_EQ(far, 1);
  EXPECT_DOUBLE_EQ(d2, 25);
  tmq_tile_FarthestFromChord(tie.data(), 0, 1, &far, &d2);
  EXPECT_EQ(d2, -1);
  // A closed polyline: the chord has zero length and everything between is dropped.
  EXPECT_EQ(Simplified({{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}, 1).size(), 2u);
  // Two points or fewer are left alone.
  EXPECT_EQ(Simplified({{0, 0}, {0, 0}}, 1).size(), 2u);
  EXPECT_EQ(Simplified({{3, 4}}, 1).size(), 1u);
  int32_t zero = 0;
  EXPECT_EQ(tmq_tile_SimplifyPolyline(nullptr, &zero, 1), 1);
}

#ifdef NAVI_HAVE_GEOS
// Random polylines whose every step climbs no steeper than 45 degrees with x
// growing: every point between two others then projects inside their chord, so
// the line distance used here and GEOS's segment distance agree.
TEST(Simplify, AgreesWithGeosDouglasPeucker) {
  GEOSContextHandle_t geos = GEOS_init_r();
  std::mt19937 rng(21);
  int compared = 0;
  for (int n = 0; n < 400; ++n) {
    int count = 3 + static_cast<int>(rng() % 200);
    int tolerance = 1 + static_cast<int>(rng() % 6);
    std::vector<TmqMapPoint> pts;
    int x = 0, y = static_cast<int>(rng() % 100);
    for (int k = 0; k < count; ++k) {
      pts.push_back({x, y});
      int dx = 1 + static_cast<int>(rng() % 12);
      x += dx;
      y += static_cast<int>(rng() % (2 * dx + 1)) - dx;
    }
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(count), 2);
    for (int k = 0; k < count; ++k) GEOSCoordSeq_setXY_r(geos, seq, static_cast<unsigned>(k), pts[k].x, pts[k].y);
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, seq);
    GEOSGeometry* simple = GEOSSimplify_r(geos, line, tolerance);
    const GEOSCoordSequence* out = GEOSGeom_getCoordSeq_r(geos, simple);
    unsigned out_n = 0;
    GEOSCoordSeq_getSize_r(geos, out, &out_n);
    std::vector<TmqMapPoint> want;
    for (unsigned k = 0; k < out_n; ++k) {
      double gx, gy;
      GEOSCoordSeq_getXY_r(geos, out, k, &gx, &gy);
      want.push_back({static_cast<int32_t>(gx), static_cast<int32_t>(gy)});
    }
    GEOSGeom_destroy_r(geos, simple);
    GEOSGeom_destroy_r(geos, line);
    ASSERT_EQ(Simplified(pts, tolerance), want) << "polyline " << n << " tolerance " << tolerance;
    ++compared;
  }
  GEOS_finish_r(geos);
  EXPECT_EQ(compared, 400);
}
#endif

TEST(MapText, LengthAndComparisons) {
  EXPECT_EQ(tmq_tile_WideTextLength(nullptr), 0);
  EXPECT_EQ(tmq_tile_WideTextLength(u""), 0);
  EXPECT_EQ(tmq_tile_WideTextLength(u"沙田"), 2);

  EXPECT_EQ(tmq_tile_CompareTextN("ABC", 2, "ABX"), 0);
  EXPECT_NE(tmq_tile_CompareTextN("ABC", 3, "ABX"), 0);
  EXPECT_NE(tmq_tile_CompareTextN("AB", 3, "AB"), 0);
  EXPECT_EQ(tmq_tile_CompareTextN("", 0, "X"), 0);
  EXPECT_NE(tmq_tile_CompareTextN("\xB0\xA1", 2, "\xB0\xA2"), 0);  // GBK bytes above 0x7F

  EXPECT_EQ(tmq_tile_CompareWideText(u"沙田站", u"沙田"), 1);
  EXPECT_EQ(tmq_tile_CompareWideText(u"沙田", u"沙田站"), -1);
  EXPECT_EQ(tmq_tile_CompareWideText(u"沙田", u"沙田"), 0);
  EXPECT_EQ(tmq_tile_CompareWideText(u"", u"a"), -1);
  EXPECT_EQ(tmq_tile_CompareWideText(u"\xFFFF", u"a"), 1);  // unsigned units
}

TEST(MapText, CopiesStayInsideTheDestination) {
  char buf[8];
  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(tmq_tile_CopyText8(buf, sizeof buf, ""), buf);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 'x');  // only the terminator
  memset(buf, 'x', sizeof buf);
  tmq_tile_CopyText8(buf, sizeof buf, nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(tmq_tile_CopyText8(nullptr, 8, "abc"), nullptr);
  // A name longer than the room is cut and terminated; the byte after the room is untouched.
  char room[5 + 1];
  room[5] = '#';
  tmq_tile_CopyText8(room, 5, "Tai Wai Station");
  EXPECT_STREQ(room, "Tai ");
  EXPECT_EQ(room[5], '#');
  tmq_tile_CopyText8(room, 0, "abc");
  EXPECT_EQ(room[0], 'T');

  char16_t wide[4] = {u'x', u'x', u'x', u'#'};
  EXPECT_EQ(tmq_tile_CopyWideText(wide, 3, u"沙田站前"), wide);
  EXPECT_EQ(std::u16string(wide), u"沙田");
  EXPECT_EQ(wide[3], u'#');
  tmq_tile_CopyWideText(wide, 3, nullptr);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(tmq_tile_CopyWideText(nullptr, 3, u"a"), nullptr);
  char16_t exact[3];
  tmq_tile_CopyWideText(exact, 3, u"ab");
  EXPECT_EQ(std::u16string(exact), u"ab");
}

}  // namespace
