// Road links as guidance reads them: the link record from a drawn map, turn
// angles and classes at a real crossing, compass sectors, road levels and
// the polyline measures.
#include "guide/link_info.h"

#include <gtest/gtest.h>

#include <cmath>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"
#endif

namespace {

TEST(LinkClasses, TurnClassesOfTurnAngles) {
  const struct {
    int32_t angle;
    int cls;
  } cases[] = {{10, kTurnStraight}, {11, kTurnSlightLeft}, {45, kTurnSlightLeft},   {46, kTurnLeft},
               {158, kTurnLeft},    {159, kTurnU},         {180, kTurnU},           {190, kTurnSharpRight},
               {300, kTurnRight},   {350, kTurnStraight},  {315, kTurnSlightRight}, {361, kTurnNone},
               {-1, kTurnNone},     {0, kTurnStraight}};
  for (const auto& c : cases) EXPECT_EQ(tmq_gd_TurnClass(c.angle), c.cls) << c.angle;
}

TEST(LinkClasses, CompassSectorsOfHeadings) {
  const struct {
    int32_t heading;
    int sector;
  } cases[] = {{21, 1},  {22, 6},  {112, 7}, {158, 7}, {159, 3}, {201, 3}, {225, 8},
               {300, 5}, {-10, 1}, {90, 4},  {270, 2}, {360, 1}, {361, 0}};
  for (const auto& c : cases) EXPECT_EQ(tmq_gd_DirectionClass(c.heading), c.sector) << c.heading;
}

TEST(LinkClasses, RoadLevelsBySpeedAndClassSpeeds) {
  EXPECT_EQ(tmq_gd_LevelBySpeed(49), 1);
  EXPECT_EQ(tmq_gd_LevelBySpeed(50), 2);
  EXPECT_EQ(tmq_gd_LevelBySpeed(79), 2);
  EXPECT_EQ(tmq_gd_LevelBySpeed(80), 3);
  TmqRouteLink l;
  l.word1 = 1000u << 5;
  l.word2 = 360;  // 1000 m in 36 s: 100 km/h
  EXPECT_EQ(tmq_gd_RouteLinkLevel(&l), 3);
  l.word2 = 0;  // no time: taken at 60 km/h
  EXPECT_EQ(tmq_gd_RouteLinkLevel(&l), 2);
  l.word2 |= 1u << 22;
  EXPECT_EQ(tmq_gd_RouteLinkLevel(&l), 4);
  EXPECT_EQ(tmq_gd_ClassSpeed(0), 100);
  EXPECT_EQ(tmq_gd_ClassSpeed(6), 10);
  EXPECT_EQ(tmq_gd_ClassSpeed(9), 8);
  // Turn angles: the first link's heading at its end reversed, then the second's.
  EXPECT_EQ(tmq_gd_TurnAngleOf(0, 180, 1, 90, 270, 0), 90);
  EXPECT_EQ(tmq_gd_TurnAngleOf(0, 180, 1, 0, 180, 0), 0);
  EXPECT_EQ(tmq_gd_TurnAngleOf(0, 180, 0, 0, 180, 0), 180);
}

TEST(LinkClasses, PolylineMeasures) {
  EXPECT_EQ(tmq_gd_ISqrt(16), 4);
  EXPECT_EQ(tmq_gd_ISqrt(17), 4);
  EXPECT_EQ(tmq_gd_ISqrt(0), 0);
  EXPECT_EQ(tmq_gd_PointDistance(0, 0, 3000, 4000), 5000);
  EXPECT_NEAR(tmq_gd_Atan2Heading(0, 1), M_PI / 2, 1e-9);
  EXPECT_NEAR(tmq_gd_Atan2Heading(-1, -1), 5 * M_PI / 4, 1e-9);
  EXPECT_EQ(tmq_gd_Atan2Heading(0, 0), 0);
  TmqMapPoint line[] = {{0, 0}, {3000, 0}};
  EXPECT_EQ(tmq_gd_ClipPolylineAtLength(2, line, 2200.0), 2);
  EXPECT_EQ(line[1].x, 2200);
  // A shape due north is at 90 degrees, not truncated to 89.
  TmqMapPoint north[] = {{0, 0}, {0, 1000}, {0, 2000}};
  EXPECT_EQ(tmq_gd_PolylineHeading(3, north), 90);
  TmqMapPoint bend[] = {{0, 0}, {1000, 0}, {1000, 1000}};
  const double h = tmq_gd_PolylineHeading(3, bend);
  EXPECT_GT(h, 0);
  EXPECT_LT(h, 45);
  EXPECT_EQ(tmq_gd_PolylineHeading(1, bend), 0);
}

#ifdef NAVI_HAVE_MAPC
using guide_test::GuideRig;

const char* kCross = R"(
        n
        |
    w---x---e
        |
        s
)";
const char* kCrossRoads = "| nodes | name |\n| wxe | Main |\n| nxs | Cross |\n";

TEST(LinkInfo, LinksOfADrawnCrossing) {
  GuideRig g{drawn::DrawnMap(kCross, kCrossRoads)};
  ASSERT_TRUE(g.d.engine);
  const auto wx = g.d.link('w', 'x');
  TmqGuideLinkInfo info;
  ASSERT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(wx.cell), wx.link, &info), 0);
  EXPECT_NEAR(link_info::length(info), 40, 2);
  EXPECT_GT(link_info::speed(info), 0);
  EXPECT_EQ(link_info::kind(info), 15);  // a minor street: a named-road kind
  EXPECT_EQ(info.level1Index, wx.link);
  EXPECT_GT(link_info::point_count(info), 1);
  // Headings: the link leaves its start node eastwards when drawn from w.
  const int32_t east = wx.direction == 0 ? info.startHeading : info.endHeading;
  EXPECT_LE(std::abs(east), 1);
  char16_t name[20];
  ASSERT_EQ(tmq_gd_GetLinkName(static_cast<uint32_t>(wx.cell), wx.link, name, sizeof name), 0);
  EXPECT_EQ(std::u16string(name), u"Main");
  EXPECT_EQ(tmq_gd_GetLinkName(static_cast<uint32_t>(wx.cell), wx.link, nullptr, 4), -1);
  int32_t field = -1;
  ASSERT_EQ(tmq_gd_GetLinkAttrField(static_cast<uint32_t>(wx.cell), wx.link, 1, &field), 0);
  EXPECT_EQ(field, 15);
  EXPECT_EQ(tmq_gd_GetLinkAttrField(static_cast<uint32_t>(wx.cell), wx.link, 1, nullptr), -1);
  // Link numbers outside the cell fail.
  EXPECT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(wx.cell), 0, &info), -1);
  EXPECT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(wx.cell), 999, &info), -1);
  EXPECT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(wx.cell), wx.link, nullptr), -1);
  // The crossing node has four links.
  TmqGuideNode node;
  ASSERT_EQ(tmq_gd_ReadNodeRecord(static_cast<uint32_t>(wx.cell), g.d.node('x', wx.cell), &node), 0);
  EXPECT_EQ((node.flags >> 6) & 0x1F, 4u);
  EXPECT_EQ(tmq_gd_ReadNodeRecord(static_cast<uint32_t>(wx.cell), 0, &node), -1);
}

TEST(LinkInfo, TurnsAtADrawnCrossing) {
  GuideRig g{drawn::DrawnMap(kCross, kCrossRoads)};
  ASSERT_TRUE(g.d.engine);
  const auto wx = g.d.link('w', 'x');
  TmqGuideLinkInfo in;
  ASSERT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(wx.cell), wx.link, &in), 0);
  const struct {
    char to;
    int cls;
    int32_t angle;
  } cases[] = {{'n', kTurnLeft, 90}, {'e', kTurnStraight, 0}, {'s', kTurnRight, 270}, {'w', kTurnU, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const auto out = c.to == 'w' ? g.d.link('x', 'w') : g.d.link('x', c.to);
    TmqGuideLinkInfo next;
    ASSERT_EQ(tmq_gd_ReadLinkInfo(static_cast<uint32_t>(out.cell), out.link, &next), 0);
    int32_t angle = -1;
    int cls = -1, side = -1;
    // Arriving at x: w-x's end when drawn from w; leaving x: the other link's start when drawn from x.
    tmq_gd_TurnBetween(&in, wx.direction == 0, &next, out.direction == 1, &angle, &cls, &side);
    EXPECT_NEAR(angle, c.angle, 2);
    EXPECT_EQ(cls, c.cls);
    EXPECT_EQ(side, angle > 180 ? 1 : 0);
  }
  // The planned route's links have their compass sectors.
  ASSERT_TRUE(g.plan("wn"));
  int sector = 0;
  int32_t heading = -1;
  ASSERT_EQ(tmq_gd_GetRouteLinkAngle(&g.engine, 0, &sector, &heading), 0);
  EXPECT_EQ(sector, 1);  // east
  ASSERT_EQ(tmq_gd_GetRouteLinkAngle(&g.engine, 1, &sector, &heading), 0);
  EXPECT_EQ(sector, 4);  // north
  EXPECT_EQ(tmq_gd_GetRouteLinkAngle(&g.engine, 2, &sector, &heading), -1);
  EXPECT_GT(tmq_gd_RouteLinkSpeed(&g.engine, 0, 0), 0);
  EXPECT_EQ(tmq_gd_RouteLinkSpeed(&g.engine, 0, 5), 0);
  TmqGuideExpansion list;
  ASSERT_TRUE(tmq_gd_GetExpansion(&list));
  TmqMapPoint* points = nullptr;
  EXPECT_GE(tmq_gd_ReadEntryShape(&list, 1, &points), 2);
  ASSERT_NE(points, nullptr);
  tmq_dal_free(points);
  char16_t name[20];
  ASSERT_EQ(tmq_gd_GetEntryName(&list, 1, name, sizeof name), 0);
  EXPECT_EQ(std::u16string(name), u"Cross");
}
#endif

}  // namespace
