// Transit queries over compiled feeds: stops, platforms and lines by id, the
// lines of a stop, a line's platforms and its path between two stops, the
// stops near a point and the name searches with their numeral conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "poi/transit/bus_queries.h"
#include "transit_fixture.h"

namespace {

using namespace transit_test;
namespace fs = std::filesystem;

class TransitQueries : public TransitFiles {
 protected:
  static std::u16string IdName(int (*get)(int32_t, uint8_t*, int32_t), int32_t id) {
    uint8_t b[128] = {};
    if (get(id, b, sizeof b) != 0) return u"<failed>";
    std::u16string out;
    for (size_t i = 0; i + 1 < sizeof b && (b[i] | b[i + 1]); i += 2) out += static_cast<char16_t>(rd_u16(b + i));
    return out;
  }
};

TEST_F(TransitQueries, SampleFeedStopsLinesAndNames) {
  if (!fs::exists(kSampleFeed)) GTEST_SKIP() << "no sample feed at " << kSampleFeed;
  OpenSample();
  const int32_t stagecoach = StopId(u"Stagecoach");
  ASSERT_GT(stagecoach, 0);
  TmqBusStopInfo info{};
  ASSERT_EQ(tmq_bus_GetStop(stagecoach, &info), 0);
  EXPECT_EQ(info.id, stagecoach);
  EXPECT_EQ(info.platformCount, 1);
  EXPECT_EQ(info.linkedCount, 0);
  EXPECT_EQ(IdName(tmq_bus_GetStopName, stagecoach), u"Stagecoach Hotel & Casino (Demo)");
  EXPECT_EQ(IdName(tmq_bus_GetPlatformName, info.platforms[0].id), u"Stagecoach Hotel & Casino (Demo)");
  TmqBusPlatformInfo platform{};
  ASSERT_EQ(tmq_bus_GetPlatform(info.platforms[0].id, &platform), 0);
  EXPECT_EQ(platform.kind, info.kind);

  // Stagecoach is served by the shuttle and both directions of the city line.
  TmqBusLineItem lines[16];
  const int n = tmq_bus_GetStopLines(stagecoach, lines, 16);
  std::set<std::u16string> names;
  for (int i = 0; i < n; ++i) {
    names.insert(IdName(tmq_bus_GetLineName, lines[i].id));
    EXPECT_EQ(lines[i].kind, 1) << "buses";
  }
  EXPECT_EQ(names, (std::set<std::u16string>{u"30 Shuttle", u"40"}));
  EXPECT_EQ(n, 3);
  TmqBusLineItem atPlatform[16];
  EXPECT_EQ(tmq_bus_GetPlatformLines(info.platforms[0].id, atPlatform, 16), 3);
  EXPECT_EQ(tmq_bus_GetPlatformLines(info.platforms[0].id, atPlatform, 2), 2) << "as many as fit";

  // The stop without routes is never offered; the boarding area is no stop.
  TmqBusStopItem all[32];
  EXPECT_EQ(tmq_bus_FindStopsByName(nullptr, all, 32), 9);
  EXPECT_EQ(tmq_bus_FindStopsByName(u"", all, 4), 4) << "up to the capacity";
  EXPECT_EQ(tmq_bus_FindStopsByName(u"no routes", all, 32), 0);
  EXPECT_EQ(tmq_bus_FindStopsByName(u"Ave", all, 32), 3);

  // The shuttle's detail: Stagecoach, the airport and Stagecoach again.
  const int32_t shuttle = LineId(u"30 Shuttle");
  ASSERT_GT(shuttle, 0);
  auto detail = std::make_unique<TmqBusLineDetail>();
  ASSERT_EQ(tmq_bus_GetLineDetail(shuttle, detail.get()), 0);
  ASSERT_EQ(detail->stopCount, 3);
  EXPECT_EQ(detail->segmentCount, 2);
  EXPECT_EQ(std::u16string(detail->stops[1].name), u"Nye County Airport (Demo)");
  EXPECT_EQ(std::u16string(detail->stops[0].platforms[0].name),
            std::u16string(u"Stagecoach Hotel & Casino (Demo)").substr(0, 31))
      << "31 units and a 0";
  int16_t first = 0, last = 0;
  ASSERT_EQ(tmq_bus_GetLineServiceHours(shuttle, &first, &last), 0);
  EXPECT_EQ(first, 360);
  EXPECT_EQ(last, 22 * 60 + 50);
  TmqBusSegmentInfo seg{};
  ASSERT_EQ(tmq_bus_GetSegment(detail->segments[0].segment, &seg), 0);
  EXPECT_EQ(seg.haltsFirst, 1);

  // Unknown ids, null outputs and a closed context.
  EXPECT_EQ(tmq_bus_GetStop(0, &info), -1);
  EXPECT_EQ(tmq_bus_GetStop(stagecoach, nullptr), kBusBadList);
  EXPECT_EQ(tmq_bus_GetLineDetail(999, detail.get()), -1);
  uint8_t tiny[1];
  EXPECT_EQ(tmq_bus_GetStopName(stagecoach, tiny, 1), kBusBadList);
  EXPECT_EQ(tmq_bus_GetStopLines(0, lines, 16), 0);
  tmq_bus_Close(ctx_->engine);
  EXPECT_EQ(tmq_bus_GetStop(stagecoach, &info), kBusNotReady);
  EXPECT_EQ(tmq_bus_GetStopLines(stagecoach, lines, 16), 0);
  EXPECT_EQ(tmq_bus_FindLinesByName(nullptr, lines, 16), 0);
}

TEST_F(TransitQueries, NamesCutToTheCallersBuffer) {
  SmallFeed f;
  f.stops += "A,Central,22.38,114.19,0,\nB,Market,22.39,114.19,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,S,T,,0\n";
  f.times += "T,8:00:00,8:00:00,A,1\nT,8:10:00,8:10:00,B,2\n";
  OpenSmall(f);
  const int32_t id = StopId(u"Central");
  uint8_t b[8];
  std::fill(std::begin(b), std::end(b), 0xEE);
  ASSERT_EQ(tmq_bus_GetStopName(id, b, 6), 0);
  EXPECT_EQ(rd_u16(b), u'C');
  EXPECT_EQ(rd_u16(b + 2), u'e');
  EXPECT_EQ(rd_u16(b + 4), 0) << "the last two copied bytes are cleared";
  EXPECT_EQ(b[6], 0xEE) << "nothing beyond the size";
}

TEST_F(TransitQueries, LineNamesByDigitsOrChineseNumerals) {
  SmallFeed f;
  f.stops += "A,A,22.38,114.19,0,\nB,B,22.39,114.19,0,\n";
  f.routes += "R1,15路(A-B),,3\nR2,十五路,,3\nR3,7路(Market-十五街),,3\nR4,115路,,3\n";
  f.trips += "R1,S,T1,,0\nR2,S,T2,,0\nR3,S,T3,,0\nR4,S,T4,,0\n";
  for (const char* t : {"T1", "T2", "T3", "T4"})
    f.times += std::string(t) + ",8:00:00,8:00:00,A,1\n" + t + ",8:10:00,8:10:00,B,2\n";
  OpenSmall(f);
  struct Case {
    std::u16string text;
    std::set<std::u16string> found;
  } cases[] = {
      {u"十五", {u"15路(A-B)", u"十五路", u"115路"}},  // 15 occurs in 115
      {u"15", {u"15路(A-B)", u"十五路", u"115路"}},
      {u"Market", {}},  // only inside the parenthesised termini
      {u"十五街", {}},
      {u"7路", {u"7路(Market-十五街)"}},
      {u"", {u"15路(A-B)", u"十五路", u"7路(Market-十五街)", u"115路"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    TmqBusLineItem items[8];
    const int n = tmq_bus_FindLinesByName(c.text.c_str(), items, 8);
    std::set<std::u16string> got;
    for (int i = 0; i < n; ++i) got.insert(items[i].name);
    EXPECT_EQ(got, c.found);
  }
}

TEST(TransitNumerals, ConversionsBothWays) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"十", u"10"},      {u"十五", u"15"}, {u"二十", u"20"},   {u"二十五", u"25"},     {u"三零一", u"301"},
      {u"零五", u"05"},    {u"十十", u""},   {u"零十", u""},     {u"十零", u""},         {u"一十五十", u""},
      {u"15", u"十五"},    {u"10", u"十"},   {u"25", u"二十五"}, {u"20", u"二十"},       {u"007", u"七"},
      {u"301", u"三零一"}, {u"1五", u""},    {u"路", u""},       {u"K十五路", u"K15路"}, {u"B12X3", u"B十二X3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in.begin(), c.in.end()));
    char16_t out[128] = {};
    const int32_t k = tmq_bus_ConvertNumerals(c.in.c_str(), out, 128);
    EXPECT_EQ(k > 0 ? std::u16string(out) : std::u16string(), c.out);
  }
  EXPECT_EQ(tmq_bus_FindText(u"", u"abc", 3, 0), -1) << "an empty pattern never matches";
  EXPECT_EQ(tmq_bus_FindText(u"abab", u"abaabab", 7, 0), 3);
  EXPECT_EQ(tmq_bus_FindText(u"ab", u"abab", 4, 1), 2);
  EXPECT_EQ(tmq_bus_MatchMainName(u"A", u"15(A-B)"), -1);
  EXPECT_EQ(tmq_bus_MatchMainName(u"15", u"15(A-B)"), 0);
  EXPECT_EQ(tmq_bus_MatchMainName(u"B", u"(A-B)"), 0) << "a name that is all parentheses";
  EXPECT_EQ(tmq_bus_MatchMainName(u"B", u"AB"), 0);
}

// Stops laid out north of a point: the radius grows by its step to the
// nearest group; a group of three linked stops counts once.
TEST_F(TransitQueries, NearStopsGrowTheRadiusAndCountGroupsOnce) {
  SmallFeed f;
  f.stops +=
      "N1,North,22.393,114.19,0,\n"     // about 1,440 m
      "N2,Further,22.3984,114.19,0,\n"  // about 2,040 m
      "N3,Beyond,22.3999,114.19,0,\n"   // about 2,210 m
      "G1,Market,22.41,114.19,0,\nG2,Market,22.4105,114.19,0,\nG3,Market,22.4110,114.19,0,\n";
  f.routes += "R,1,,3\n";
  f.trips += "R,S,T,,0\n";
  f.times += "T,,,N1,1\nT,,,N2,2\nT,,,N3,3\nT,,,G1,4\nT,,,G2,5\nT,,,G3,6\n";
  OpenSmall(f);
  const int32_t x = static_cast<int32_t>(114.19 * 3.6e6), y = static_cast<int32_t>(22.38 * 3.6e6);
  std::vector<int32_t> metres;
  for (int32_t i = 0; i < 6; ++i) {
    int32_t sx = 0, sy = 0, m = 0;
    ASSERT_EQ(tmq_bus_GetStopPosition(i, &sx, &sy), 0);
    ASSERT_EQ(tmq_bus_MetreDistance(x, y, sx, sy, &m), 0);
    metres.push_back(m);
  }
  ASSERT_GT(metres[0], 1100);
  ASSERT_LT(metres[0], 2100);
  ASSERT_LT(metres[1], 2100);
  ASSERT_GT(metres[2], 2100);
  TmqBusNearStop near[10];
  int n = tmq_bus_CollectNearStops(x, y, 100, 1000, nullptr, 0, near, 10);
  ASSERT_EQ(n, 2) << "radius 100 grows to 2,100 m";
  EXPECT_EQ(near[0].stop, 0);
  EXPECT_EQ(near[0].distance, metres[0]);
  EXPECT_EQ(near[1].stop, 1);
  EXPECT_EQ(tmq_bus_CollectNearStops(x, y, 100, 0, nullptr, 0, near, 10), 0) << "no growth without a step";
  n = tmq_bus_CollectNearStops(x, y, 30000, 0, nullptr, 0, near, 10);
  ASSERT_EQ(n, 4) << "the three Market stops are one group";
  EXPECT_EQ(near[3].distance, metres[3]) << "at the least distance of its members";
  EXPECT_EQ(near[3].stop, 5) << "under the last member walked";
  EXPECT_EQ(tmq_bus_CollectNearStops(x, y, 30000, 0, u"Mark", 0, near, 10), 1);
  EXPECT_EQ(tmq_bus_CollectNearStops(x, y, 30000, 0, nullptr, 2, near, 10), 0) << "no stop of kind 2";
  EXPECT_EQ(tmq_bus_CollectNearStops(x, y, 100, 1000, nullptr, 0, nullptr, 10), kBusBadList);
  // A position across the coordinate range is far, not wrapped round to near.
  int32_t near_west = 0, far_west = 0;
  ASSERT_EQ(tmq_bus_MetreDistance(x, y, x - 1000000000, y, &near_west), 0);
  ASSERT_EQ(tmq_bus_MetreDistance(x, y, INT32_MIN, INT32_MIN, &far_west), 0);
  EXPECT_GT(far_west, near_west);
  // Stop informations: a group is listed with its members.
  TmqBusStopInfo infos[100];
  EXPECT_EQ(tmq_bus_FindStopsNear(x, y, 40000, u"Market", infos, 0, 0), 3);
  EXPECT_EQ(tmq_bus_FindStopsNear(x, y, 40000, nullptr, infos, 2, 0), 2) << "the room given";
  // Far from every stop.
  EXPECT_EQ(tmq_bus_FindStopsNear(x, y - 36000 * 400, 100, nullptr, infos, 0, 0), 0);
}

// A loop A-B-C-A and the path from C to B over the end of its segments; the
// way back along the reverse direction.
TEST_F(TransitQueries, PathsAlongALoopAndAgainstTheStoredDirection) {
  SmallFeed f;
  f.stops += "A,A,22.38,114.19,0,\nB,B,22.39,114.19,0,\nC,C,22.39,114.20,0,\nD,D,22.40,114.20,0,\n";
  f.routes += "L,Loop,,3\nX,Line,,3\n";
  f.trips += "L,S,T,,0\nX,S,X0,,0\nX,S,X1,,1\n";
  f.times += "T,,,A,1\nT,,,B,2\nT,,,C,3\nT,,,A,4\nX0,,,B,1\nX0,,,C,2\nX0,,,D,3\nX1,,,D,1\nX1,,,C,2\nX1,,,B,3\n";
  OpenSmall(f);
  auto point = [](int32_t stop) {
    TmqBusPoint p{};
    tmq_bus_GetStopPosition(stop, &p.x, &p.y);
    return p;
  };
  auto ends = [&](const TmqBusPoint* pts, int n, int32_t from, int32_t to) {
    return n >= 2 && pts[0].x == point(from).x && pts[0].y == point(from).y && pts[n - 1].x == point(to).x &&
           pts[n - 1].y == point(to).y;
  };
  const int32_t a = StopId(u"A"), b = StopId(u"B"), c = StopId(u"C"), d = StopId(u"D");
  const int32_t loop = LineId(u"Loop");
  TmqBusPoint pts[64];
  int n = tmq_bus_GetLinePathBetween(loop, c, b, pts, 64);
  EXPECT_TRUE(ends(pts, n, 2, 1)) << n;
  EXPECT_EQ(n, 3) << "C, A, B: the shared point once";
  EXPECT_EQ(pts[1].x, point(0).x);
  n = tmq_bus_GetLinePathBetween(loop, a, a, pts, 64);
  EXPECT_EQ(n, 4) << "once round the loop";
  EXPECT_EQ(tmq_bus_GetLinePathBetween(loop, a, d, pts, 64), 0) << "not on the line";
  EXPECT_EQ(tmq_bus_GetLinePathBetween(loop, c, b, pts, 2), 2) << "cut at the capacity";

  // The way back: each segment as its own points, reversed when the line
  // runs against the stored direction.
  const int32_t back = LineId(u"Line");
  std::vector<int32_t> lineIds;
  TmqBusLineItem items[8];
  const int m = tmq_bus_FindLinesByName(u"Line", items, 8);
  ASSERT_EQ(m, 2);
  for (int i = 0; i < m; ++i) {
    n = tmq_bus_GetLinePathBetween(items[i].id, c, b, pts, 64);
    if (n > 0) {
      EXPECT_TRUE(ends(pts, n, 2, 1)) << i;
    }
    n = tmq_bus_GetLinePathBetween(items[i].id, b, c, pts, 64);
    if (n > 0) {
      EXPECT_TRUE(ends(pts, n, 1, 2)) << i;
    }
  }
  EXPECT_EQ(tmq_bus_GetLinePathBetween(back, b, b, pts, 64), 0) << "equal stops on an open line";
  auto detail = std::make_unique<TmqBusLineDetail>();
  for (int i = 0; i < m; ++i) {
    ASSERT_EQ(tmq_bus_GetLineDetail(items[i].id, detail.get()), 0);
    for (int k = 0; k < detail->segmentCount; ++k) {
      TmqBusPoint shape[16];
      const int np = tmq_bus_GetSegmentShape(&detail->segments[k], shape, 16);
      EXPECT_TRUE(ends(shape, np, tmq_bus_FindStopIndex(detail->stops[k].id, &n) == 0 ? n : -1,
                       tmq_bus_FindStopIndex(detail->stops[k + 1].id, &n) == 0 ? n : -1))
          << "shapes run in travel order";
    }
  }
}

// Platforms along a line: all platforms of each station on a rail line, the
// calling platform of each stop on others.
TEST_F(TransitQueries, LinePlatformsOfStationsFillTheRoom) {
  SmallFeed f;
  f.stops +=
      "S1,One,22.38,114.19,1,\nS2,Two,22.39,114.19,1,\n"
      "P11,One 1,22.38,114.19,0,S1\nP12,One 2,22.38,114.19,0,S1\n"
      "P21,Two 1,22.39,114.19,0,S2\nP22,Two 2,22.39,114.19,0,S2\n"
      "P23,Two 3,22.39,114.19,0,S2\nP24,Two 4,22.39,114.19,0,S2\n";
  f.routes += "M,M1,,1\n";
  f.trips += "M,S,T,,0\n";
  f.times += "T,,,P11,1\nT,,,P21,2\n";
  OpenSmall(f);
  const int32_t metro = LineId(u"M1");
  TmqBusPlatformInfo out[8];
  int16_t count = -1;
  ASSERT_EQ(tmq_bus_GetLinePlatforms(metro, out, 3, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::u16string(out[0].name), u"One 1");
  EXPECT_EQ(std::u16string(out[2].name), u"Two 1");
  EXPECT_EQ(out[0].kind, 2);
  ASSERT_EQ(tmq_bus_GetLinePlatforms(metro, out, 8, &count), 0);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(tmq_bus_GetLinePlatforms(metro, out, 0, &count), kBusBadList);
  EXPECT_EQ(tmq_bus_GetLinePlatforms(0, out, 8, &count), -1);
  // A platform where no line calls is refused.
  TmqBusPlatformInfo p{};
  EXPECT_EQ(tmq_bus_GetPlatform(out[1].id, &p), -1);
  EXPECT_EQ(tmq_bus_GetPlatform(out[0].id, &p), 0);
  // The stops are the city's places; a name no place holds finds nothing; bad references fail.
  TmqBusPlaceRef refs[4];
  EXPECT_EQ(tmq_bus_FindPlacesByName(u"One", refs, 4), 1);
  EXPECT_EQ(tmq_bus_FindPlacesByName(u"Nowhere", refs, 4), 0);
  TmqBusPlace place{};
  EXPECT_EQ(tmq_bus_GetPlace(nullptr, &place), -1);
  TmqBusArea area{};
  EXPECT_EQ(tmq_bus_GetArea(-1, &area), -1);
}

}  // namespace
