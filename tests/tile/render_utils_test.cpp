// Coordinate, date and district utilities of the renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <vector>

#include "tile/render/render.h"

namespace {

struct WeekCase {
  int32_t year, month, day, week;
};

TEST(RenderDates, GpsWeeksCountFromTheSixthOfJanuary1980) {
  const WeekCase cases[] = {{1980, 1, 6, 1},  {1980, 1, 12, 1}, {1980, 1, 13, 2},  {1980, 1, 5, 0},
                            {2000, 2, 30, 0}, {2023, 13, 1, 0}, {2023, 0, 1, 0},   {2023, 4, 31, 0},
                            {1979, 12, 31, 0}, {2000, 2, 29, 1052}, {2024, 1, 7, 2297}};  // GPS weeks 1051 and 2296, counted from 1
  for (const WeekCase& c : cases) {
    EXPECT_EQ(tmq_tile_GpsWeekOfDate(c.year, c.month, c.day), c.week) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(RenderDates, MonthLengthsFollowTheLeapRule) {
  EXPECT_EQ(tmq_tile_DaysInMonth(1900, 2), 28);
  EXPECT_EQ(tmq_tile_DaysInMonth(2000, 2), 29);
  EXPECT_EQ(tmq_tile_DaysInMonth(2024, 2), 29);
  EXPECT_EQ(tmq_tile_DaysInMonth(2023, 8), 31);
  EXPECT_EQ(tmq_tile_DaysInMonth(2023, 9), 30);
  EXPECT_EQ(tmq_tile_DaysInMonth(2023, 7), 31);
  EXPECT_EQ(tmq_tile_DaysInMonth(2023, 6), 30);
  EXPECT_EQ(tmq_tile_DaysInMonth(2023, 13), 31);
}

TEST(RenderDistricts, CountyCodesAreCoveredByTheirProvinceCityAndPrefix) {
  const int32_t county = 11010523;
  EXPECT_EQ(tmq_tile_DistrictCodeCovers(11, county), 0);
  EXPECT_EQ(tmq_tile_DistrictCodeCovers(1101, county), 0);
  EXPECT_EQ(tmq_tile_DistrictCodeCovers(110105, county), 0);
  EXPECT_EQ(tmq_tile_DistrictCodeCovers(county, county), 0);
  for (int32_t other : {12, 10, 1102, 110106, 5}) EXPECT_NE(tmq_tile_DistrictCodeCovers(other, county), 0) << other;
  EXPECT_NE(tmq_tile_DistrictCodeCovers(5, 5000000), 0);  // shorter than a county code
  EXPECT_NE(tmq_tile_DistrictCodeCovers(county, 11), 0);
  // Extreme codes answer a difference without overflowing.
  EXPECT_NE(tmq_tile_DistrictCodeCovers(INT32_MIN, INT32_MAX), 0);
}

TEST(RenderDistricts, EngineAndWindowFiltersLeaveOutOrKeepOnly) {
  auto r = std::make_unique<TmqTileRenderer>();
  const int32_t codes[] = {11};
  r->districtCodes = codes;
  EXPECT_EQ(tmq_tile_IsDistrictShown(r.get(), 11010523), 1);  // count 0: no filter
  r->engine.districtFilterCount = -1;
  EXPECT_EQ(tmq_tile_IsDistrictShown(r.get(), 11010523), 1);
  EXPECT_EQ(tmq_tile_IsDistrictShown(r.get(), 12010523), 0);
  r->engine.districtFilterCount = 1;
  EXPECT_EQ(tmq_tile_IsDistrictShown(r.get(), 11010523), 0);
  EXPECT_EQ(tmq_tile_IsDistrictShown(r.get(), 12010523), 1);
  EXPECT_EQ(tmq_tile_IsDistrictShownInWindow(r.get(), 11010523, 2), -1);  // the engine filter decides
  const int32_t window[] = {1201, 44};
  r->windows[2].districtFilter = {-2, window};
  EXPECT_EQ(tmq_tile_IsDistrictShownInWindow(r.get(), 12010523, 2), 1);
  EXPECT_EQ(tmq_tile_IsDistrictShownInWindow(r.get(), 44990000, 2), 1);
  EXPECT_EQ(tmq_tile_IsDistrictShownInWindow(r.get(), 11010523, 2), 0);
  EXPECT_EQ(tmq_tile_IsDistrictShownInWindow(r.get(), 11010523, 40), -1);
}

TEST(RenderCoordinates, CodeOriginModeAddsTheOriginAndSavesTheInput) {
  TmqTilePosition p{0, 0, 9, 4, 1, 1, 1};
  EXPECT_EQ(tmq_tile_ConvertCoordinate(nullptr, 3, &p), 0);
  EXPECT_EQ(p.x, 333700);
  EXPECT_EQ(p.y, 237300);
  EXPECT_EQ(p.savedX, 0);
  EXPECT_EQ(p.savedY, 0);
  EXPECT_EQ(p.savedThird, 9);
  EXPECT_EQ(tmq_tile_ConvertCoordinate(nullptr, 3, nullptr), -1);
  int32_t x = 0, y = 0;
  tmq_tile_ToCodeOrigin(333701, 237299, &x, &y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -1);
  tmq_tile_FromCodeOrigin(1, -1, &x, nullptr);
  EXPECT_EQ(x, 333701);
}

int g_prepareCalls = 0;
int g_prepareFailures = 0;
int32_t g_week = 0;
int Converter(int32_t mode, int32_t x, int32_t y, int32_t, int32_t week, int32_t, uint32_t* outX, uint32_t* outY) {
  if (mode == 0) {
    ++g_prepareCalls;
    return g_prepareFailures-- > 0 ? 1 : 0;
  }
  g_week = week;
  *outX = static_cast<uint32_t>(x + 1024);  // one 1/1024 second east
  *outY = static_cast<uint32_t>(y);
  return 0;
}
int GpsDate(int32_t* y, int32_t* m, int32_t* d) {
  *y = 1980, *m = 1, *d = 13;
  return 0;
}

TEST(RenderCoordinates, TheDatumConverterIsPreparedOnceAndAnswersFromTheCodeOrigin) {
  auto r = std::make_unique<TmqTileRenderer>();
  TmqTilePosition p{1000000, 2000000, 0, 0, 0, 0, 0};
  EXPECT_EQ(tmq_tile_ConvertCoordinate(r.get(), 1, &p), 0);  // no converter: unchanged
  EXPECT_EQ(p.x, 1000000);
  r->engine.datumConverter = Converter;
  r->engine.gpsDate = GpsDate;
  g_prepareCalls = 0;
  g_prepareFailures = 1;  // the first preparation fails, the second succeeds
  ASSERT_EQ(tmq_tile_ConvertCoordinate(r.get(), 1, &p), 0);
  EXPECT_EQ(g_prepareCalls, 2);
  EXPECT_EQ(g_week, 2);
  EXPECT_NE(r->flagWord & kRendererConverterLatch, 0u);
  EXPECT_EQ(p.x, static_cast<int32_t>((static_cast<int64_t>(1000000 * 1.024) + 1024) * 0.9765625 + 333700));
  EXPECT_EQ(p.savedX, 1000000);
  ASSERT_EQ(tmq_tile_ConvertCoordinate(r.get(), 1, &p), 0);
  EXPECT_EQ(g_prepareCalls, 2);  // latched
  EXPECT_EQ(tmq_tile_ConvertCoordinateUnlatched(r.get(), 1, &p), 0);
  EXPECT_EQ(g_prepareCalls, 3);
  // Both preparations failing: -1, the latch cleared and the position kept.
  r->flagWord &= ~kRendererConverterLatch;
  g_prepareFailures = 2;
  TmqTilePosition q{5, 6, 0, 0, 0, 0, 0};
  EXPECT_EQ(tmq_tile_ConvertCoordinate(r.get(), 1, &q), -1);
  EXPECT_EQ(q.x, 5);
  EXPECT_EQ(r->flagWord & kRendererConverterLatch, 0u);
}

// Route:  S(0,0) --- (100,0) --- (100,100) --- E(200,100), then a second segment far away.
TEST(RenderRoute, DistanceToTheRouteWalksItsPieces) {
  auto r = std::make_unique<TmqTileRenderer>();
  EXPECT_EQ(tmq_tile_DistanceToRoute(r.get(), 0, 0, 1.0), kNoRouteDistance);
  const int32_t shape[] = {100, 0, 100, 100};
  const TmqTileRouteSegment segments[] = {{0, 0, 200, 100, shape, 4}, {5000, 5000, 6000, 5000, nullptr, 1}};
  TmqTileRoute route{1, 2, segments};
  r->engine.route = &route;
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 50, 30, 0.0), 30.0);
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 130, 50, 0.0), 30.0);
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 150, 140, 0.0), 40.0);
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 5500, 5010, 0.0), 10.0);
  // Within the threshold the first near piece answers at once.
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 50, 30, 100.0), 30.0);
  route.state = 0;
  EXPECT_EQ(tmq_tile_DistanceToRoute(r.get(), 50, 30, 0.0), kNoRouteDistance);
}

// The route record set from a polyline: one segment the distance test walks, held by
// the renderer after the caller's points are gone; fewer than 2 points clear it.
TEST(RenderRoute, SetRouteCopiesThePolylineAndClears) {
  auto r = std::make_unique<TmqTileRenderer>();
  {
    std::vector<TmqMapPoint> line = {{0, 0}, {100, 0}, {100, 100}, {200, 100}};
    ASSERT_EQ(tmq_tile_SetRoute(r.get(), line.data(), 4), 0);
    std::fill(line.begin(), line.end(), TmqMapPoint{-7, -7});
  }
  ASSERT_NE(r->engine.route, nullptr);
  EXPECT_EQ(r->engine.route->state, 1);
  EXPECT_EQ(r->engine.route->segmentCount, 1);
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 130, 50, 0.0), 30.0);
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 150, 140, 0.0), 40.0);
  const TmqMapPoint two[] = {{10, 10}, {10, 50}};
  ASSERT_EQ(tmq_tile_SetRoute(r.get(), two, 2), 0);
  EXPECT_DOUBLE_EQ(tmq_tile_DistanceToRoute(r.get(), 13, 30, 0.0), 3.0);
  for (int32_t count : {1, 0}) {
    ASSERT_EQ(tmq_tile_SetRoute(r.get(), two, 2), 0);
    EXPECT_EQ(tmq_tile_SetRoute(r.get(), two, count), 0);
    EXPECT_EQ(r->engine.route, nullptr) << count;
    EXPECT_EQ(tmq_tile_DistanceToRoute(r.get(), 10, 10, 0.0), kNoRouteDistance) << count;
  }
  ASSERT_EQ(tmq_tile_SetRoute(r.get(), two, 2), 0);
  EXPECT_EQ(tmq_tile_SetRoute(r.get(), nullptr, 5), 0);
  EXPECT_EQ(r->engine.route, nullptr);
  EXPECT_EQ(tmq_tile_SetRoute(nullptr, two, 2), -1);
}

TEST(RenderRects, OffsetMovesBothCorners) {
  TmqWindowRect rect{1, 2, 3, 4};
  EXPECT_EQ(tmq_tile_OffsetRect(&rect, 10, -1), 1);
  EXPECT_EQ(rect.left, 11);
  EXPECT_EQ(rect.right, 13);
  EXPECT_EQ(rect.top, 1);
  EXPECT_EQ(rect.bottom, 3);
  EXPECT_EQ(tmq_tile_ReturnZero(), 0);
}

}  // namespace
