// The point browse page B5: the point by its source, the map and track
// sources with their crosswise bindings, the whole track fitted into view,
// the page's own address-book entry, and the map view restored in order.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"
#include "hmi/events/position_event.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "util/zcode.h"

namespace browsetest {
namespace {

class PointBrowse : public BrowsePages {
 protected:
  int32_t Click(const char* name) { return tmq_hmi_B5_OnCommand(Named(name)); }
  // A track of the points (pairs of x, y), the header claiming `claimed` points.
  static void Track(std::initializer_list<int32_t> xy, uint32_t claimed) {
    g_world.track = TmqBrowseTrack{};
    g_world.track.countAndFlags = claimed << 16 | 0x8000u;
    int i = 0;
    for (int32_t v : xy) g_world.track.xy[i++] = v;
  }
};

TEST_F(PointBrowse, TheMapItselfGetsNoTipNoNearbyAndTheOtherLabelsOfEachPair) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceMap;
  tmq_hmi_BrowseServices().config.quickMark = 1;
  Open(TMQ_B5_PAGE_ENTRY);
  EXPECT_FALSE(Shown("vlbTips"));
  EXPECT_FALSE(Shown("btnNearByPOI"));
  EXPECT_EQ(PictureOf(Named("btnReturn")), 40110u);
  EXPECT_EQ(Id("lblCurRoad1"), 2012113u);
  EXPECT_EQ(Id("lblCurRoad"), 2012114u);
  EXPECT_EQ(Id("btnQuickMark1"), 2012163u);
  EXPECT_EQ(Id("btnQuickMark"), 2012164u);
  // The point is the browse centre, named by the place-name service.
  const TmqPoiResult p = tmq_hmi_B5_GetPoint();
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(std::u16string(p.name), u"某路");
  Click("btnSetAs2");
  ASSERT_EQ(g_world.plans.size(), 1u);
  EXPECT_EQ(g_world.plans[0].name, u"某路");
}

TEST_F(PointBrowse, AnAlertPointShowsItsNameAndCodeInTheTip) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceAlert;
  tmq_hmi_BrowseHandover().alertPoint = Point(300, 400, u"测速");
  Open(TMQ_B5_PAGE_ENTRY);
  EXPECT_EQ(Text("vlbTips"), u"测速\r\nZ码:ABC 123 XYZ");
  EXPECT_TRUE(Shown("btnNearByPOI"));
  EXPECT_EQ(Id("lblCurRoad"), 2012113u);
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 300);
}

// The thematic point page hands its point over by the service (1: there is one).
TEST_F(PointBrowse, TheThematicPointIsThePointShownAndPlanned) {
  tmq_hmi_BrowseHandover().pointSource = 0;
  tmq_hmi_Input().searchKind = kB5SearchKindThematic;
  tmq_hmi_BrowseServices().thematicPoint = [](TmqPoiResult* out) {
    *out = Point(411000000, 80600000, u"圓洲角公園");
    return 1;
  };
  Open(TMQ_B5_PAGE_ENTRY);
  const TmqPoiResult p = tmq_hmi_B5_GetPoint();
  EXPECT_EQ(p.x, 411000000);
  EXPECT_EQ(std::u16string(p.name), u"圓洲角公園");
  EXPECT_EQ(g_world.centre[kBrowseCentreBrowse][0], 411000000);
  Click("btnSetAs2");
  ASSERT_EQ(g_world.plans.size(), 1u);
  EXPECT_EQ(g_world.plans[0].name, u"圓洲角公園");
  // No point to hand over: nothing is shown in its place.
  tmq_hmi_BrowseServices().thematicPoint = [](TmqPoiResult* out) {
    *out = Point(5, 5, u"旧");
    return 0;
  };
  EXPECT_EQ(tmq_hmi_B5_GetPoint().x, 0);
  tmq_hmi_Input().searchKind = 0;
}

TEST_F(PointBrowse, ATrackIsFittedWithAnEighthOfMarginWhereItIsNarrow) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceTrack;
  // x spans 10,000,000 to the first point's east; y 40,000,000 to its north.
  Track({50000000, 50000000, 60000000, 90000000, 55000000, 60000000}, 3);
  Open(TMQ_B5_PAGE_ENTRY);
  ASSERT_EQ(g_world.fits.size(), 1u);
  // Symmetric about the first point: x 40M..60M (20M wide, +2.5M each side),
  // y 10M..90M (80M high, no margin).
  EXPECT_EQ(g_world.fits[0], (std::vector<int32_t>{37500000, 10000000, 62500000, 90000000}));
  EXPECT_EQ(g_world.fitWidth, 800);
  EXPECT_EQ(g_world.centre[kBrowseCentreByMode][0], 50000000);
  tmq_hmi_B5_OnExit(Top());
  EXPECT_EQ(g_world.trackCleared, 0);
}

TEST_F(PointBrowse, ATrackHeaderClaimingMorePointsThanTheBufferHoldsIsBounded) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceTrack;
  Track({1000, 1000}, 0xFFFF);
  for (int32_t i = 1; i < kBrowseTrackPoints; ++i) {
    g_world.track.xy[2 * i] = 1000 + i;
    g_world.track.xy[2 * i + 1] = 1000;
  }
  tmq_hmi_B5_FitTrack();
  ASSERT_EQ(g_world.fits.size(), 1u);
  EXPECT_LT(g_world.fits[0][2], 1000 + 2 * kBrowseTrackPoints);
  // A track without points is not fitted.
  Track({}, 0);
  tmq_hmi_B5_FitTrack();
  EXPECT_EQ(g_world.fits.size(), 1u);
}

TEST_F(PointBrowse, LeavingRestoresTheWholeViewInOrder) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceAlert;
  tmq_hmi_BrowseHandover().alertPoint = Point(300, 400, u"测速");
  g_world.browseMode = 2;
  g_world.viewKind = 2;
  g_world.scaleLevel = 9;
  Open(TMQ_B5_PAGE_ENTRY);
  g_world.calls.clear();
  g_world.scaleLevel = 1;
  tmq_hmi_B5_OnExit(Top());
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"scale9", "view2", "scale9", "mode2", "centre1:100,200"}));
  EXPECT_EQ(settings_[2036], 2);
  EXPECT_EQ(tmq_hmi_BrowseHandover().pointSource, 0);
}

TEST_F(PointBrowse, TheShownEntrysOwnIconGetsNoSecondTip) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceAddressBook;
  tmq_hmi_BrowseHandover().entryIndex = 3;
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  s.addressEntry = [](int32_t, TmqPoiResult* out) {
    *out = Point(4711, 200, u"家");
    return 0;
  };
  s.addressEntryWord = [](int32_t index) { return index == 3 ? 4711 : 0; };
  Open(TMQ_B5_PAGE_ENTRY);
  const TmqPoint16 tap{30, 30};
  g_world.hit = 4711;
  tmq_hmi_B5_OnMapTap(&tap);
  EXPECT_EQ(g_world.details, 0);
  EXPECT_EQ(tmq_hmi_BrowseHandover().addressTipMarker, 0);
  g_world.hit = 815;
  tmq_hmi_B5_OnMapTap(&tap);
  EXPECT_EQ(g_world.details, 1);
  EXPECT_EQ(tmq_hmi_BrowseHandover().addressTipMarker, 815);
}

TEST_F(PointBrowse, TheCommandsUseTheNameOnlyUntilTheMapIsDragged) {
  tmq_hmi_BrowseHandover().pointSource = kB5SourceAlert;
  tmq_hmi_BrowseHandover().alertPoint = Point(300, 400, u"测速");
  Open(TMQ_B5_PAGE_ENTRY);
  Click("btnStarted");
  tmq_hmi_B5_OnDragStart(0);
  EXPECT_FALSE(LayerShown("Browse2"));
  g_world.centre[kBrowseCentreByMode][0] = 333;
  tmq_hmi_B5_OnDragEnd(0, 0, 0, 0);
  EXPECT_TRUE(LayerShown("Browse2"));
  Click("btnPassed");
  ASSERT_EQ(g_world.plans.size(), 2u);
  EXPECT_EQ(g_world.plans[0].name, u"测速");
  EXPECT_FALSE(g_world.plans[1].named);
  EXPECT_EQ(tmq_hmi_B5_OnCommand(nullptr), -1);
}

TEST(BrowseBox, MirrorsAboutTheCentreAndWidensOnlyNarrowAxes) {
  struct Case {
    int32_t left, top, right, bottom, cx, cy;
    std::vector<int32_t> fitted;
  };
  const Case cases[] = {
      // Narrow in both axes: mirrored, then an eighth on each side.
      {1000, 1000, 3000, 1800, 1000, 1000, {-1500, 0, 3500, 2000}},
      // 28,800,000 wide is no longer narrow.
      {0, 0, 28800000, 0, 14400000, 0, {0, 0, 28800000, 0}},
      // Corners far from a centre near the edge of the range are clamped, not wrapped.
      {INT32_MIN + 10, 0, INT32_MAX - 10, 0, INT32_MAX - 100, 0, {INT32_MIN + 10, 0, INT32_MAX, 0}},
  };
  for (const Case& c : cases) {
    browse::Box box{c.left, c.top, c.right, c.bottom};
    const int32_t about[2] = {c.cx, c.cy};
    browse::centre_box(box, about);
    browse::add_margins(box);
    EXPECT_EQ((std::vector<int32_t>{box.left, box.top, box.right, box.bottom}), c.fitted) << c.left;
  }
}

TEST_F(PointBrowse, TheJoinedLocationCodeIsTheTipsCodeLine) {
  tmq_hmi_JoinBrowsePages();
  const int32_t hongKong[2] = {114 * 36000 + 10000, 22 * 36000 + 12000};
  char code[10] = {};
  ASSERT_EQ(tmq_hmi_BrowseServices().locationCode(hongKong, code, sizeof code), 0);
  char expected[10];
  tmq_zcode_FromPlace(hongKong[0], hongKong[1], expected);
  EXPECT_STREQ(code, expected);
  char16_t line[40];
  ASSERT_TRUE(browse::code_line(hongKong, line, 40));
  const std::string c(expected);
  EXPECT_EQ(std::u16string(line), u"Z码:" + std::u16string(c.begin(), c.begin() + 3) + u" " +
                                      std::u16string(c.begin() + 3, c.begin() + 6) + u" " +
                                      std::u16string(c.begin() + 6, c.end()));
  EXPECT_NE(tmq_hmi_BrowseServices().locationCode(hongKong, code, 9), 0);  // no room for the terminator
  tmq_hmi_ResetEventServices();
}

}  // namespace
}  // namespace browsetest
