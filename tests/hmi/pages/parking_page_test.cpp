// The parking page B06: row texts, the detail modes, the map fitted around
// the destination, the markers of the list page, a dragged map without the
// lot's name, and the map view put back unless a route was chosen.
#include <gtest/gtest.h>

#include "browse_pages_fixture.h"

namespace browsetest {
namespace {

class Parking : public BrowsePages {
 protected:
  int32_t Click(const char* name) { return tmq_hmi_B06_OnCommand(Named(name)); }
  static void Lots(int n) {
    g_world.lots.clear();
    for (int i = 0; i < n; ++i)
      g_world.lots.push_back({Point(5000 + 100 * i, 3000 + 100 * i, u"停车场"), 100 * (i + 1), i % 8 + 1});
  }
  TmqUiHandle Row() { return LayerNamed("Row"); }
};

TEST_F(Parking, DistancesAndDirectionsReadAsTheListShowsThem) {
  struct Case {
    int32_t metres;
    const char16_t* text;
  };
  for (const Case& c :
       {Case{0, u"0m"}, Case{999, u"999m"}, Case{1000, u"1.0km"}, Case{1950, u"1.9km"}, Case{12345, u"12.3km"}}) {
    char16_t out[16];
    tmq_hmi_B06_DistanceText(c.metres, out, 16);
    EXPECT_EQ(std::u16string(out), c.text) << c.metres;
  }
  EXPECT_EQ(std::u16string(tmq_hmi_B06_DirectionText(1)), u"东");
  EXPECT_EQ(std::u16string(tmq_hmi_B06_DirectionText(8)), u"西南");
  for (int32_t code : {0, 9, -1}) EXPECT_EQ(std::u16string(tmq_hmi_B06_DirectionText(code)), u"") << code;
  EXPECT_EQ(tmq_hmi_B06_MarkerPicture(4), 43150u);
  EXPECT_EQ(tmq_hmi_B06_MarkerPicture(7), 43110u);
}

TEST_F(Parking, ARowShowsNameAreaDistanceAndCompassWord) {
  Lots(2);
  g_world.lots[1].distance = 1950;
  g_world.lots[1].direction = 6;
  g_world.fix = {1, 50000};  // driving fast: the parking rows still use words
  Open(TMQ_B06_PAGE_ENTRY);
  ASSERT_NE(Row(), nullptr);
  tmq_hmi_B06_DrawResultItem(1, Row());
  EXPECT_EQ(Text("lblPOI"), u"停车场");
  EXPECT_EQ(Text("lblAreaRoad"), u"沙田大道");
  EXPECT_EQ(Text("lblDistance"), u"1.9km");
  EXPECT_EQ(Text("lblEast"), u"东北");
  EXPECT_FALSE(Shown("imgEast"));
  EXPECT_EQ(PictureOf(Named("imgPOI1")), 43120u);
  tmq_hmi_B06_OnResultClick(1);
  tmq_hmi_B06_DrawResultItem(1, Row());
  EXPECT_EQ(PictureOf(Named("imgPOI1")), 43121u);
}

TEST_F(Parking, TheDetailModesShowTheirButtons) {
  Lots(1);
  Open(TMQ_B06_PAGE_ENTRY);
  EXPECT_EQ(Text("lblTitle"), u"停车场");
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, TMQ_B06_PAGE_ID);
  ExpectDetailModeButtons(tmq_hmi_B06_SetDetailMode);
  // A click on a lot keeps the more-actions mode.
  tmq_hmi_B06_OnResultClick(0);
  EXPECT_EQ(tmq_hmi_B06_State().detailMode, 2);
  EXPECT_EQ(g_world.centre[kBrowseCentreByMode][0], 5000);
}

TEST_F(Parking, ASingleLotEastOfTheDestinationIsFittedSymmetrically) {
  g_world.lots = {{Point(5000 + 1000, 3000, u"停车场"), 1000, 1}};
  // Without a planned route the planner's destination (5000, 3000) is none:
  // the page opened alone keeps the map on its browse centre.
  Open(TMQ_B06_PAGE_ENTRY);
  EXPECT_EQ(g_world.centre[kBrowseCentreByMode][0], 100);
  EXPECT_EQ(g_world.centre[kBrowseCentreByMode][1], 200);
  g_world.fits.clear();
  g_world.segments = 3;
  tmq_hmi_B06_FitMapToResults();
  ASSERT_FALSE(g_world.fits.empty());
  // 2,000 wide about the destination, an eighth more each side.
  EXPECT_EQ(g_world.fits.back(), (std::vector<int32_t>{3750, 3000, 6250, 3000}));
  EXPECT_EQ(g_world.fitWidth, 800 - 40);
  EXPECT_FALSE(Shown("imgNoResults"));
  // No lot: the map is centred on the destination without a fit.
  g_world.lots.clear();
  g_world.fits.clear();
  tmq_hmi_B06_FitMapToResults();
  EXPECT_TRUE(g_world.fits.empty());
  EXPECT_EQ(g_world.centre[kBrowseCentreByMode][0], 5000);
}

TEST_F(Parking, TheMarkersOfTheListPageAreDrawnTheSelectedLast) {
  Lots(3);
  g_world.lots[2].result.x = 9000;  // off the map area, right of the panel's edge
  Open(TMQ_B06_PAGE_ENTRY);
  tmq_hmi_B06_OnResultClick(0);
  tmq_hmi_B06_DrawResultMarkers(0);
  EXPECT_EQ(g_world.markers, (std::vector<std::string>{"4312000@51,31", "4311200@50,30"}));
  // Only while B06 is on top.
  g_world.markers.clear();
  Open(TMQ_B1_PAGE_ENTRY);
  tmq_hmi_B06_DrawResultMarkers(0);
  EXPECT_TRUE(g_world.markers.empty());
}

TEST_F(Parking, ADraggedMapGetsNoNameAndARouteKeepsTheBrowseMode) {
  Lots(1);
  g_world.browseMode = 0;
  Open(TMQ_B06_PAGE_ENTRY);
  tmq_hmi_B06_OnResultClick(0);
  Click("btnSetAs");
  tmq_hmi_B06_OnDragStart(0);
  g_world.centre[kBrowseCentreByMode][0] = 5555;
  tmq_hmi_B06_OnDragEnd(0, 0, 0, 0);
  EXPECT_EQ(tmq_hmi_B06_State().cursor[0], 5555);
  Click("btnSetAs");
  ASSERT_EQ(g_world.plans.size(), 2u);
  EXPECT_EQ(g_world.plans[0].name, u"停车场");
  EXPECT_FALSE(g_world.plans[1].named);
  EXPECT_EQ(g_world.plans[1].x, 5555);
  g_world.calls.clear();
  tmq_hmi_B06_OnExit(Top());
  for (const std::string& call : g_world.calls) EXPECT_NE(call.rfind("mode", 0), 0u) << call;
}

TEST_F(Parking, LeavingWithoutARoutePutsTheViewBack) {
  Lots(1);
  g_world.browseMode = 2;
  g_world.viewKind = 1;
  g_world.scaleLevel = 9;
  Open(TMQ_B06_PAGE_ENTRY);
  g_world.calls.clear();
  Click("btnReturn");
  EXPECT_EQ(tmq_hmi_BrowseHandover().returnMarker, 0xFFFFFFFFu);
  tmq_hmi_B06_OnExit(Top());
  EXPECT_EQ(g_world.calls,
            (std::vector<std::string>{"mode2", "centre1:100,200", "view0", "scale9", "view1", "scale9"}));
}

std::u16string g_road, g_city;

TEST_F(Parking, TheCurrentRoadLabelNamesThePlaceAndHidesWhenThereIsNone) {
  TmqBrowseServices& s = tmq_hmi_BrowseServices();
  s.pointInfo = [](TmqMapPointInfo* out) {
    g_city.copy(out->city, g_city.size());
    return 0;
  };
  s.browsePlaceName = [](char16_t* out, int32_t) { g_road.copy(out, g_road.size()); };
  Open(TMQ_B06_PAGE_ENTRY);
  g_road = u"大埔道";
  g_city = u"沙田";
  Refresh();
  EXPECT_TRUE(Shown("lblCurRoad"));
  EXPECT_EQ(Text("lblCurRoad"), u"大埔道(沙田)");
  g_road.clear();
  g_city.clear();
  Refresh();
  EXPECT_FALSE(Shown("lblCurRoad"));
}

}  // namespace
}  // namespace browsetest
