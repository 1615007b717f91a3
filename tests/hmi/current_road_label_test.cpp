// The label naming the vehicle's road on the map pages: its text from the
// point information, the background chosen for it and the buttons it carries,
// its stand-ins on the junction views, and the browse pages' form.
#include "map_panels_fixture.h"

namespace {

using namespace paneltest;

TmqMapPointInfo Place(const char16_t* road, const char16_t* city, const char16_t* district,
                      const char16_t* province = u"广东省") {
  TmqMapPointInfo p{};
  p.districtCode = 440100;
  SetName(p.road, road, kTmqPlaceUnits);
  SetName(p.city, city, kTmqPlaceUnits);
  SetName(p.district, district, kTmqPlaceUnits);
  SetName(p.province, province, kTmqPlaceUnits);
  return p;
}

class CurrentRoadLabel : public MapPanels {
 protected:
  void Features(bool radio, bool quickMark) {
    g_world.radio = radio ? 1 : 0;
    panelConfig_[panel_cfg::kQuickMark] = quickMark ? 1 : 0;
  }
};

TEST_F(CurrentRoadLabel, TheBackgroundFitsTheTextAndTheButtonsMoveWithIt) {
  Features(true, true);
  const TmqMapPointInfo place = Place(u"A", u"B", u"");
  tmq_hmi_UpdateNaviPanel(Top(), 1, &place);
  // "A(B)" is 40 pixels; with 20 pixels of buttons and gaps it needs the
  // middle bar background (70), centred where the label was.
  TmqUiHandle label = Named("lblCurRoad");
  EXPECT_TRUE(Visible(label));
  EXPECT_FALSE(Visible(Named("lblCurRoad1"))) << "bar variant 0";
  EXPECT_EQ(PictureOf(label), 41010u);
  EXPECT_EQ(Bounds(label).x, 15);
  EXPECT_EQ(Bounds(label).width, 70);
  EXPECT_EQ(Bounds(Named("btnRadio")).x, 17);
  EXPECT_EQ(Bounds(Named("btnQuickMark")).x, 75);
  EXPECT_EQ(TextOf(label), u"A(B)");
  EXPECT_TRUE(Enabled(Named("btnRadio")));

  // A long name takes the large background and is shortened to the room left.
  const TmqMapPointInfo longer = Place(u"Tai Po Road", u"Sha", u"Tin");
  g_world.fmStations = 0;
  tmq_hmi_UpdateNaviPanel(Top(), 1, &longer);
  EXPECT_EQ(PictureOf(label), 41030u);
  EXPECT_EQ(Bounds(label).width, 90);
  const std::u16string shown = TextOf(label);
  EXPECT_LT(shown.size(), std::u16string(u"Tai Po Road(ShaTin)").size());
  EXPECT_EQ(shown.substr(0, 3), u"Tai");
  EXPECT_FALSE(Enabled(Named("btnRadio"))) << "no FM stations for the district";
}

TEST_F(CurrentRoadLabel, WithoutTheRadioThePlainBackgroundsAndTheUiStyleRule) {
  Features(false, true);
  const TmqMapPointInfo place = Place(u"A", u"B", u"");
  tmq_hmi_UpdateNaviPanel(Top(), 1, &place);
  TmqUiHandle label = Named("lblCurRoad");
  EXPECT_EQ(PictureOf(label), 43280u) << "40 pixels and 12 reserved: the middle of 40 / 60 / 80";
  // Styles 3 and 4 keep the middle background for a name that needs the large one.
  const uint16_t style3 = 1u << 3;
  std::memcpy(panelConfig_.data() + panel_cfg::kUiStyles, &style3, sizeof style3);
  const TmqMapPointInfo longer = Place(u"Tai Po Road", u"Sha", u"Tin");
  tmq_hmi_UpdateNaviPanel(Top(), 1, &longer);
  EXPECT_EQ(PictureOf(label), 43280u);
  EXPECT_EQ(Bounds(label).width, 60);
}

TEST_F(CurrentRoadLabel, InertialPositioningAndMissingRegionsNameNoRoad) {
  Features(true, true);
  const TmqMapPointInfo place = Place(u"A", u"B", u"");
  tmq_hmi_UpdateNaviPanel(Top(), 0, &place);
  EXPECT_EQ(TextOf(Named("lblCurRoad")), u"惯性导航中...");
  EXPECT_FALSE(Visible(Named("btnRadio")));
  EXPECT_FALSE(Visible(Named("btnQuickMark")));
  EXPECT_EQ(PictureOf(Named("lblCurRoad")), 43290u) << "no bar backgrounds while inertial";

  g_world.regionMissing = 1;
  const TmqMapPointInfo far = Place(u"A", u"B", u"", u"内蒙古");
  tmq_hmi_UpdateNaviPanel(Top(), 1, &far);
  // The region text (20 pixels a character) shortened to the 70 pixels left.
  EXPECT_EQ(TextOf(Named("lblCurRoad")), u"未安..");
  char16_t text[64];
  tmq_hmi_FormatRegionNotInstalled(u"内蒙古", text, 64);
  EXPECT_EQ(std::u16string(text), u"未安装该区域（内蒙古）地图");
  tmq_hmi_FormatRegionNotInstalled(u"广东省", text, 64);
  EXPECT_EQ(std::u16string(text), u"未安装该区域（广东）地图");
  tmq_hmi_FormatRegionNotInstalled(u"黑龙江省", text, 8);
  EXPECT_EQ(std::u16string(text), u"未安装该区域（") << "cut to the capacity";
}

TEST_F(CurrentRoadLabel, NoPlaceHidesTheLabelsAndTheirButtons) {
  Features(true, true);
  const TmqMapPointInfo none = Place(u"", u"", u"", u"广东省");
  tmq_hmi_UpdateNaviPanel(Top(), 1, &none);
  for (const char* name : {"lblCurRoad", "lblCurRoad1", "btnRadio", "btnRadio1", "btnQuickMark", "btnQuickMark1",
                           "lblCurRoad2", "lblCurRoad4"})
    EXPECT_FALSE(Visible(Named(name))) << name;
}

TEST_F(CurrentRoadLabel, JunctionViewsUseTheirOwnLabels) {
  Features(true, true);
  const TmqMapPointInfo place = Place(u"A", u"B", u"");
  shared_ui::ShowLayerId(TMQ_LAYER_FULL_JV, true);
  SetView(3);
  tmq_hmi_UpdateNaviPanel(Top(), 1, &place);
  EXPECT_FALSE(Visible(Named("lblCurRoad"))) << "hidden under a view";
  TmqUiHandle full = Named("lblCurRoad4");
  EXPECT_TRUE(Visible(full));
  EXPECT_EQ(PictureOf(full), 43280u) << "40 pixels need more than the small width of 40";
  EXPECT_EQ(TextOf(full), u"A(B)");
  shared_ui::ShowLayerId(TMQ_LAYER_FULL_JV, false);
  shared_ui::ShowLayerId(TMQ_LAYER_HALF_JV, true);
  SetView(1);
  tmq_hmi_UpdateNaviPanel(Top(), 1, &place);
  EXPECT_TRUE(Visible(Named("lblCurRoad2")));
  EXPECT_EQ(TextOf(Named("lblCurRoad2")), u"A(B)");
}

TEST_F(CurrentRoadLabel, TheBrowsePagesNameTheRoadThePlaceOrTheAvoidedRoad) {
  const TmqMapPointInfo place = Place(u"", u"Sha", u"Tin");
  tmq_hmi_UpdateBrowsePanel(Top(), 0, 3, &place);
  TmqUiHandle label = Named("lblCurRoad");
  EXPECT_EQ(PictureOf(label), 43290u) << "(ShaTin) with the quick-mark button needs the large background";
  EXPECT_EQ(Bounds(Named("btnQuickMark")).x, 10 + 80 - 10);
  EXPECT_EQ(TextOf(label).substr(0, 4), u"(Sha");

  struct Case {
    int32_t result;
    std::u16string avoided;
    const char16_t* road;
    std::u16string text;
  } cases[] = {
      {61, u"Lion Rock", u"Tai Po", u"Lion Rock"}, {5, u"Lion Rock", u"Tai Po", u"Tai Po"}, {0, u"", u"", u"岔路口"}};
  for (const Case& c : cases) {
    g_world.avoidResult = c.result;
    g_world.avoidedRoad = c.avoided;
    const TmqMapPointInfo p = Place(c.road, u"", u"");
    tmq_hmi_UpdateBrowsePanel(Top(), 0, 2, &p);
    EXPECT_EQ(TextOf(label), c.text) << c.result;
  }
  // The search kind 19 hides the quick-mark buttons; the page's own labels
  // hide the radio buttons.
  g_world.searchKind = 19;
  tmq_hmi_UpdateBrowsePanel(Top(), 1, 4, &place);
  EXPECT_FALSE(Visible(Named("btnQuickMark")));
  EXPECT_FALSE(Visible(Named("btnRadio")));
  EXPECT_TRUE(Visible(Named("lblCurRoad10")));
  EXPECT_EQ(TextOf(Named("lblCurRoad10")), u"(ShaT..") << "80 pixels into 80 less the font's gap";
  // No place at all hides the labels.
  const TmqMapPointInfo none = Place(u"", u"", u"");
  tmq_hmi_UpdateBrowsePanel(Top(), 1, 4, &none);
  EXPECT_FALSE(Visible(Named("lblCurRoad10")));
}

}  // namespace

// The place-name formatter the labels fit their text with (font 20: ten
// pixels a Latin character, twenty a Chinese one; the width loses ten): the road and its districts
// whole when they fit; the road alone in mode 3 or, in other modes but 0,
// when both do not fit; in mode 0 the districts shortened behind a road that
// fits whole (left out when hardly a unit of them fits), or both cut when
// the road alone is too long; a region without data.
TEST_F(CurrentRoadLabel, ThePlaceNameFormatterFitsRoadAndDistricts) {
  struct Case {
    const char* what;
    const char16_t *road, *city, *district;
    int32_t width, mode, form, missing;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"both fit", u"A", u"B", u"C", 60, 0, 0, 0, u"A(BC)"},
      {"no districts", u"Tai Po Road", u"", u"", 200, 0, 0, 0, u"Tai Po Road"},
      {"mode 3 names the road alone", u"Tai Po Road", u"Sha", u"Tin", 300, 3, 0, 0, u"Tai Po Road"},
      {"mode 3 without a road", u"", u"Sha", u"Tin", 300, 3, 0, 0, u"(ShaTin)"},
      {"mode 1 drops the districts that do not fit", u"Tai Po Road", u"Sha", u"Tin", 150, 1, 0, 0, u"Tai Po Road"},
      {"mode 1 keeps both when they fit", u"Tai Po Road", u"Sha", u"Tin", 200, 1, 0, 0, u"Tai Po Road(ShaTin)"},
      {"mode 0 shortens the districts", u"Tai Po Road", u"ShaTin", u"District", 250, 0, 0, 0,
       u"Tai Po Road(ShaTinDi..)"},
      {"mode 0 keeps a road that only just fits whole", u"Tolo Highway Tai Po Road", u"Sha", u"Tin", 250, 0, 0, 0,
       u"Tolo Highway Tai Po Road"},
      {"mode 0 cuts a road too long and keeps five district units", u"Tolo Highway Tai Po Road", u"Sha", u"Tin", 200,
       0, 0, 0, u"Tolo ..(ShaT..)"},
      {"the short form keeps three", u"Tolo Highway Tai Po Road", u"Sha", u"Tin", 200, 0, 1, 0,
       u"Tolo High..(Sh..)"},
      {"a region without map data", u"Tai Po Road", u"Sha", u"Tin", 300, 0, 0, 1, u"未安装该区域（广东）地图"},
  };
  for (const Case& c : cases) {
    g_world.regionMissing = c.missing;
    const TmqMapPointInfo place = Place(c.road, c.city, c.district);
    char16_t out[128] = {u'x'};
    tmq_hmi_FormatPlaceName(out, 128, &place, 20, c.width, c.mode, c.form);
    EXPECT_EQ(std::u16string(out), c.expected) << c.what;
  }
  g_world.regionMissing = 0;
  // The capacity bounds what is written.
  const TmqMapPointInfo place = Place(u"Tai Po Road", u"Sha", u"Tin");
  char16_t small[5] = {};
  tmq_hmi_FormatPlaceName(small, 5, &place, 20, 300, 0, 0);
  EXPECT_EQ(std::u16string(small), u"Tai ");
}
