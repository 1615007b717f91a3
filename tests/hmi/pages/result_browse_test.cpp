// The result browse page B01 on its layout over a result with sub-points of
// the test: the list's rows and texts, the page label and paging, the actions
// with the row's own point or the moved map, the map restored on leaving, and
// the markers and area drawn on the map.
#include <gtest/gtest.h>

#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/route_pages/result_list.h"
#include "route_pages_fixture.h"
#include "ui/controls/class_support.h"
#include "ui/pages/page_manager.h"

namespace routepages {
namespace {

TEST(ResultBrowseTexts, DistancesDirectionsAndBadges) {
  const std::pair<int32_t, const char16_t*> distances[] = {{0, u"0m"},       {999, u"999m"},   {1000, u"1.0km"},
                                                           {1050, u"1.0km"}, {1999, u"1.9km"}, {23456, u"23.4km"}};
  for (const auto& [metres, text] : distances) EXPECT_EQ(tmq_hmi_B01_FormatDistance(metres), text) << metres;
  const char16_t* const words[] = {u"", u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南", u""};
  for (uint32_t code = 0; code < 10; ++code) EXPECT_EQ(std::u16string(tmq_hmi_B01_DirectionText(code)), words[code]);
  EXPECT_EQ(tmq_hmi_B01_BadgeBitmap(0), 43110u);
  EXPECT_EQ(tmq_hmi_B01_BadgeBitmap(4), 43150u);
  EXPECT_EQ(tmq_hmi_B01_BadgeBitmap(5), 43110u);
  EXPECT_EQ(tmq_hmi_B01_BadgeBitmap(-1), 43110u);
}

TEST(ResultBrowseTexts, ASubPointNamedAfterItsParentShowsTheSuffix) {
  const struct {
    const char16_t* name;
    const char16_t* parent;
    const char16_t* shown;
  } cases[] = {
      {u"中文大学北门", u"中文大学", u"..北门"}, {u"北门中文大学", u"中文大学", u"北门中文大学"},
      {u"中文大学", u"中文大学", u".."},         {u"中文", u"中文大学", u"中文"},
      {u"中文大学北门", u"", u"中文大学北门"},
  };
  for (const auto& c : cases) {
    char16_t name[32] = {};
    std::char_traits<char16_t>::copy(name, c.name, std::char_traits<char16_t>::length(c.name));
    tmq_hmi_B01_ShortenChildName(name, 32, c.parent);
    EXPECT_EQ(std::u16string(name), c.shown);
  }
  // A one-character parent makes the name one longer: it is cut to its room.
  char16_t full[32];
  std::fill(std::begin(full), std::end(full), u'甲');
  full[31] = 0;
  char16_t guard = u'!';
  tmq_hmi_B01_ShortenChildName(full, 32, u"甲");
  EXPECT_EQ(full[31], 0);
  EXPECT_EQ(std::u16string(full).size(), 31u);
  EXPECT_EQ(std::u16string(full).substr(0, 2), u"..");
  EXPECT_EQ(guard, u'!');
}

// A triangle over a corner of the view clips into seven points: more than
// two per point of the area.
TEST(ResultBrowseArea, TheClippedAreaNeverRunsPastItsRoom) {
  const TmqMapPoint triangle[] = {{-20, 40}, {40, -20}, {120, 120}};
  const TmqMapRect view{0, 0, 100, 100};
  TmqMapPoint out[20];
  const int32_t n = tmq_hmi_B01_ClipArea(triangle, 3, view, out, 20);
  ASSERT_EQ(n, 7);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_TRUE(out[i].x >= 0 && out[i].x <= 100 && out[i].y >= 0 && out[i].y <= 100) << i;
  }
  TmqMapPoint small[7];
  std::fill(std::begin(small), std::end(small), TmqMapPoint{-1, -1});
  EXPECT_EQ(tmq_hmi_B01_ClipArea(triangle, 3, view, small, 6), 0) << "refused rather than overrun";
  EXPECT_EQ(small[6].x, -1);
}

TEST(ResultBrowseArea, TheFittedRectangleIsCentredOnTheRow) {
  const TmqMapPoint area[] = {{100, 100}, {300, 150}, {200, 400}};
  const TmqMapRect r = tmq_hmi_B01_AreaAroundCentre(area, 3, TmqMapPoint{150, 200});
  EXPECT_EQ(r.xmax, 300);
  EXPECT_EQ(r.xmin, 0);
  EXPECT_EQ(r.ymax, 400);
  EXPECT_EQ(r.ymin, 0);
}

// The area of a station and its entrances is the outline round them:
//
//      E3 . . . E4          the station S and E5 lie inside (E5 on the
//      .    S    .          edge between E1 and E2 is no corner), the
//      E1 . E5 . E2         repeated E2 counts once.
TEST(ResultBrowseArea, TheAreaOfAResultAndItsPartsIsTheOutlineRoundThem) {
  const std::vector<TmqMapPoint> points = {{50, 50}, {0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 0}, {100, 0}};
  const std::vector<TmqMapPoint> hull = tmq_hmi_B01_ConvexHull(points);
  ASSERT_EQ(hull.size(), 4u);
  const TmqMapPoint corners[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hull[i].x, corners[i].x) << i;
    EXPECT_EQ(hull[i].y, corners[i].y) << i;
  }
  // Fewer than three distinct points stay as they are; a line has no inside.
  EXPECT_EQ(tmq_hmi_B01_ConvexHull({{7, 7}, {7, 7}}).size(), 1u);
  EXPECT_EQ(tmq_hmi_B01_ConvexHull({{0, 0}, {5, 5}, {10, 10}}).size(), 2u);
  EXPECT_TRUE(tmq_hmi_B01_ConvexHull({}).empty());
}

struct Poi {
  std::vector<TmqPoiResult> rows;  // row 0 the result, then its sub-points
  std::vector<TmqPoiResultDetail> places;
  std::vector<TmqMapPoint> area;
  int32_t detailAnswer = kResultDetailComplete;
  int32_t searches = 0;
  std::vector<std::pair<TmqMapPoint, std::u16string>> planned;
  std::vector<std::pair<uint32_t, TmqMapPoint>> drawn;
  int32_t polygonPoints = 0;
};
Poi g_poi;

TmqPoiResult Row(int32_t x, int32_t y, const char16_t* name, int32_t metres) {
  TmqPoiResult r{};
  r.x = x, r.y = y, r.score = metres;
  r.x2 = x + 1, r.y2 = y + 1;
  std::char_traits<char16_t>::copy(r.name, name, std::char_traits<char16_t>::length(name));
  return r;
}

class ResultBrowse : public RoutePagesTest {
 protected:
  void SetUp() override {
    RoutePagesTest::SetUp();
    g_poi = Poi{};
    g_poi.rows = {Row(5000, 5000, u"中文大学", 999),
                  Row(5100, 5000, u"中文大学北门", 1050),
                  Row(5200, 5000, u"中文大学南门", 1999),
                  Row(5300, 5000, u"东门", 20),
                  Row(5400, 5000, u"西门", 30),
                  Row(5500, 5000, u"医院", 40),
                  Row(5600, 5000, u"车站", 50)};
    g_poi.places.resize(g_poi.rows.size());
    for (size_t i = 0; i < g_poi.places.size(); ++i) {
      std::char_traits<char16_t>::copy(g_poi.places[i].district_name, u"沙田", 2);
      g_poi.places[i].direction = static_cast<uint32_t>(i);
    }
    std::char_traits<char16_t>::copy(g_poi.places[1].second_name, u"大学道", 3);
    // A district name filling its field, with no terminator before the road.
    std::fill(std::begin(g_poi.places[2].district_name), std::end(g_poi.places[2].district_name), u'区');
    std::char_traits<char16_t>::copy(g_poi.places[2].second_name, u"路", 1);
    g_poi.area = {{4900, 4900}, {5700, 4900}, {5700, 5100}, {4900, 5100}};
    TmqResultBrowseServices& s = tmq_hmi_ResultBrowseServices();
    s.result = [](int32_t index, TmqPoiResult* out, TmqPoiResultDetail* place) {
      if (index != 0) return 22;
      *out = g_poi.rows[0];
      if (place) *place = g_poi.places[0];
      return 0;
    };
    s.subPoint = [](int32_t, int32_t k, TmqPoiResult* out, TmqPoiResultDetail* place) {
      if (k < 0 || k + 1 >= static_cast<int32_t>(g_poi.rows.size())) return 22;
      *out = g_poi.rows[static_cast<size_t>(k + 1)];
      if (place) *place = g_poi.places[static_cast<size_t>(k + 1)];
      return 0;
    };
    s.detail = [](int32_t, TmqResultBrowseDetail* d) {
      d->subPoints = static_cast<int32_t>(g_poi.rows.size()) - 1;
      d->name = u"中文大学";
      d->areaPoints = static_cast<int32_t>(g_poi.area.size());
      d->area = g_poi.area.data();
      return g_poi.detailAnswer;
    };
    s.searchAgain = [](const char16_t*, const TmqMapPoint*) {
      ++g_poi.searches;
      g_poi.detailAnswer = kResultDetailComplete;
    };
    auto plan = [](const TmqMapPoint* p, const char16_t* name) {
      g_poi.planned.push_back({*p, name != nullptr ? std::u16string(name) : u"<none>"});
    };
    s.planToPoint = plan;
    s.planFromPoint = plan;
    s.addViaPoint = plan;
    s.viewRect = [](TmqMapRect* r) { return *r = TmqMapRect{4800, 4800, 5800, 5200}, true; };
    // Ten map units to a pixel from (4800, 5200).
    s.toScreen = [](const TmqMapPoint& p, int32_t* x, int32_t* y) {
      *x = (p.x - 4800) / 10, *y = (5200 - p.y) / 10;
      return true;
    };
    s.drawPolygon = [](void*, const TmqMapPoint*, int32_t n) { g_poi.polygonPoints = n; };
    s.drawPicture = [](void*, uint32_t picture, int32_t x, int32_t y) { g_poi.drawn.push_back({picture, {x, y}}); };
    s.pictureSize = [](uint32_t, int32_t* w, int32_t* h) { return *w = 20, *h = 30, true; };
    s.drawingArea = [](int32_t* a) {
      a[0] = 0, a[1] = 0, a[2] = 75, a[3] = 480;
      return true;
    };
    g_world.viewKind = 1;
    g_world.scaleLevel = 8;
    g_world.browseMode = 0;
    g_world.centre[1][0] = 777, g_world.centre[1][1] = 888;
  }
  void OpenBrowse() {
    ASSERT_NE(OpenEntry(TMQ_B01_PAGE_ENTRY), nullptr);
    ASSERT_EQ(TopName(), "B01.lay");
  }
  int32_t Click(const char* name) { return tmq_hmi_B01_OnCommand(Named(name)); }
  TmqUiHandle List() { return Named("lstlstSearchResults"); }
  // The text of a row's child after the list drew its rows.
  std::u16string RowText(int32_t i, const char* name) {
    TmqUiHandle row = tmq_ui_class::inst<TmqListBox>(List())->rows[i];
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    TmqUiHandle w = tmq_ui_FindChildByName(content, name);
    return w != nullptr ? TextOf(w) : u"<none>";
  }
  // The picture a row's child draws, 0 when it draws none.
  uint32_t RowPicture(int32_t i, const char* name) {
    TmqUiHandle row = tmq_ui_class::inst<TmqListBox>(List())->rows[i];
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    TmqUiHandle w = tmq_ui_FindChildByName(content, name);
    TmqImageRef ref{};
    if (w == nullptr || tmq_ui_Ops(w)->GetImageRef(w, &ref) != 0) return 0;
    return (ref.flags & TMQ_UI_IMAGE_PICTURE) != 0 ? ref.picture : 0;
  }
};

TEST_F(ResultBrowse, ListsTheResultAndItsSubPointsAPageAtATime) {
  OpenBrowse();
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, TMQ_B01_PAGE_ID);
  EXPECT_EQ(tmq_hmi_B01_GetRowCount(), 7);
  EXPECT_EQ(Text("lblTitle"), u"中文大学");
  EXPECT_EQ(Text("lblPage"), u"1/2");
  EXPECT_FALSE(Enabled(Named("btnPrior")));
  EXPECT_TRUE(Enabled(Named("btnNext")));
  EXPECT_TRUE(Shown("btnSetAs"));
  EXPECT_TRUE(Shown("btnMore"));
  EXPECT_FALSE(Shown("btnStarted"));
  EXPECT_TRUE(LayerShown("Browse"));
  EXPECT_FALSE(LayerShown("Browse1"));
  // The map: 2-D north-up on the first row, fitted to the room beside the
  // panel and under the top bar, less a badge (20 by 30) round the area.
  EXPECT_EQ(g_world.viewKind, 0);
  EXPECT_EQ(g_world.centre[2][0], 5000);
  EXPECT_EQ(g_world.fittedWidth, 800 - 300 - 20);
  EXPECT_EQ(g_world.fittedHeight, 480 - 60 - 2 * 30);
  EXPECT_EQ(g_world.browseMode, 1);

  tmq_ui_Ops(List())->Draw(List());
  EXPECT_EQ(RowText(0, "lblPOI"), u"中文大学");
  EXPECT_EQ(RowText(0, "lblDistance"), u"999m");
  EXPECT_EQ(RowText(1, "lblPOI"), u"..北门");
  EXPECT_EQ(RowText(1, "lblAreaRoad"), u"沙田大学道");
  EXPECT_EQ(RowText(1, "lblDistance"), u"1.0km");
  EXPECT_EQ(RowText(1, "lblEast"), u"东");
  EXPECT_EQ(RowText(2, "lblDistance"), u"1.9km");
  EXPECT_EQ(RowText(2, "lblAreaRoad"), std::u16string(32, u'区') + u"路");
  EXPECT_EQ(RowText(3, "lblPOI"), u"东门");
  EXPECT_EQ(RowText(4, "lblEast"), u"北");
  // The numbered badges: the chosen row (the result) in its own colour.
  EXPECT_EQ(RowPicture(0, "imgPOI1"), 43111u);
  EXPECT_EQ(RowPicture(1, "imgPOI1"), 43120u);
  EXPECT_EQ(RowPicture(4, "imgPOI1"), 43150u);
}

// The rows other than the current one keep the layout's text colour (white
// on the dark plates), the last row, whose labels the page keeps the colours
// of, as much as the others: it is filled once before they are kept.
TEST_F(ResultBrowse, TheRowsTextsKeepTheirLayoutsColour) {
  OpenBrowse();
  tmq_ui_Ops(List())->Draw(List());
  for (int32_t i = 1; i < 5; ++i) {
    TmqUiHandle row = tmq_ui_class::inst<TmqListBox>(List())->rows[i];
    TmqUiHandle content = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    for (const char* name : {"lblPOI", "lblAreaRoad", "lblDistance", "lblEast"}) {
      TmqUiHandle w = tmq_ui_FindChildByName(content, name);
      ASSERT_NE(w, nullptr) << i << " " << name;
      EXPECT_EQ(tmq_ui_PickLabelColor(w), 0xFFFFFFu) << "row " << i << " " << name;
    }
  }
}

TEST_F(ResultBrowse, TheListsCurrentRowDrawsOnTheHighlightedBackground) {
  OpenBrowse();
  auto background = [this](int32_t i) {
    TmqUiHandle row = tmq_ui_class::inst<TmqListBox>(List())->rows[i];
    TmqImageRef ref{};
    if (tmq_ui_Ops(row)->GetImageRef(row, &ref) != 0) return 0u;
    return (ref.flags & TMQ_UI_IMAGE_PICTURE) != 0 ? ref.picture : 0u;
  };
  tmq_ui_Ops(List())->Draw(List());
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(background(i), 43070u) << i;
  tmq_hmi_B01_SetCurrentItem(2);
  tmq_ui_Ops(List())->Draw(List());
  EXPECT_EQ(background(1), 43070u);
  EXPECT_EQ(background(2), 43200u);
  // A new page gives the highlighted row its plain background back.
  tmq_hmi_B01_OnPageChange(0, 1, 2, 0);
  EXPECT_EQ(background(2), 43070u);
}

TEST_F(ResultBrowse, SubPointsNotLoadedYetAreSearchedAgain) {
  g_poi.detailAnswer = kResultDetailNotLoaded;
  OpenBrowse();
  EXPECT_EQ(g_poi.searches, 1);
  EXPECT_EQ(tmq_hmi_B01_GetRowCount(), 7);
}

TEST_F(ResultBrowse, AResultWithoutSubPointsIsOnePageAndTheMapIsNotFitted) {
  g_poi.rows.resize(1);
  OpenBrowse();
  EXPECT_EQ(Text("lblPage"), u"1/1");
  EXPECT_FALSE(Enabled(Named("btnNext")));
  EXPECT_EQ(g_world.fittedWidth, 0);
}

TEST_F(ResultBrowse, TheRowsOwnPointAndNameWhileTheMapStandsOnIt) {
  OpenBrowse();
  tmq_hmi_B01_OnRowClick(2);
  EXPECT_EQ(g_world.centre[2][0], 5200);
  Click("btnSetAs");
  ASSERT_EQ(g_poi.planned.size(), 1u);
  EXPECT_EQ(g_poi.planned[0].first.x, 5201) << "the navigation point";
  EXPECT_EQ(g_poi.planned[0].second, u"中文大学南门");
  EXPECT_EQ(tmq_hmi_ResultBrowseState().destinationFromResult[0].x, 5200);
  EXPECT_EQ(tmq_hmi_ResultBrowseState().destinationFromResult[1].x, 5201);

  // The map moved (a tap or a drag): its centre, without a name.
  g_world.centre[2][0] = 6000, g_world.centre[2][1] = 6100;
  tmq_hmi_ResultBrowseState().movedCentre = {6000, 6100};
  Click("btnMore");
  EXPECT_TRUE(Shown("btnStarted"));
  Click("btnStarted");
  ASSERT_EQ(g_poi.planned.size(), 2u);
  EXPECT_EQ(g_poi.planned[1].first.x, 6000);
  EXPECT_EQ(g_poi.planned[1].second, u"<none>");
  // Back on the page the map centres on the moved point again.
  g_world.centre[2][0] = 0;
  tmq_hmi_B01_OnActivate(Top());
  EXPECT_EQ(g_world.centre[2][0], 6000);
}

TEST_F(ResultBrowse, PagingClearsTheRowAndTheActionsUseTheMapCentre) {
  OpenBrowse();
  Click("btnNext");
  EXPECT_EQ(tmq_hmi_ResultBrowseState().currentRow, -1);
  EXPECT_EQ(tmq_hmi_ResultBrowseState().firstRow, 2) << "the list fills its last page";
  EXPECT_FALSE(Shown("btnSetAs"));
  EXPECT_TRUE(Enabled(Named("btnPrior")));
  EXPECT_FALSE(Enabled(Named("btnNext")));
  EXPECT_EQ(g_world.centre[2][0], 5000) << "the result's own point";
  Click("btnSetAs");
  ASSERT_EQ(g_poi.planned.size(), 1u);
  EXPECT_EQ(g_poi.planned[0].first.x, 5000);
  EXPECT_EQ(g_poi.planned[0].second, u"<none>");
  Click("btnPrior");
  EXPECT_EQ(tmq_hmi_ResultBrowseState().firstRow, 0);
  Click("btnPrior");
  EXPECT_EQ(tmq_hmi_ResultBrowseState().firstRow, 0) << "never before the first row";
}

TEST_F(ResultBrowse, ReturnRestoresTheMapASetAsActionKeepsTheBrowseMode) {
  OpenBrowse();
  Click("btnReturn");
  EXPECT_EQ(g_world.backs, 1);
  EXPECT_EQ(tmq_hmi_ResultBrowseState().returnMarker, -1);
  tmq_ui_GoBack();
  EXPECT_EQ(g_world.browseMode, 0);
  EXPECT_EQ(g_world.centre[1][0], 777);
  EXPECT_EQ(g_world.viewKind, 1);
  EXPECT_EQ(g_world.scaleLevel, 8);

  g_world.browseMode = 0;
  OpenBrowse();
  Click("btnSetAs");
  g_world.browseMode = 5;  // as the planning left it
  tmq_ui_GoBack();
  EXPECT_EQ(g_world.browseMode, 5);
}

TEST_F(ResultBrowse, ThePageWithoutAClockOfItsOwnAsksForNone) {
  static int asked = 0;
  asked = 0;
  tmq_hmi_RoutePageServices().refreshClock = [] { ++asked; };
  OpenBrowse();
  ASSERT_EQ(Named("lblSystemTime"), nullptr);
  tmq_hmi_B01_OnAfterDraw(Top());
  EXPECT_EQ(asked, 0) << "the map page's clock stands where the back key is";
}

TEST_F(ResultBrowse, TheCodeTipLayoutSwapsThePanels) {
  OpenBrowse();
  Click("btnHideJv1");
  EXPECT_FALSE(LayerShown("Browse"));
  EXPECT_TRUE(LayerShown("Browse1"));
  EXPECT_TRUE(Shown("btnReturn1"));
  EXPECT_EQ(Text("vlbTips").substr(0, 6), u"中文大学\r\n");
  EXPECT_EQ(PictureOf(Named("btnHideJv1")), 43170u);
  Click("btnHideJv1");
  EXPECT_TRUE(LayerShown("Browse"));
  EXPECT_FALSE(Shown("btnReturn1"));
}

TEST_F(ResultBrowse, MarkersAreDrawnInTheDrawingAreaTheCurrentRowLast) {
  OpenBrowse();
  tmq_hmi_B01_OnRowClick(1);
  tmq_hmi_B01_DrawMapMarkers(nullptr);
  EXPECT_EQ(g_poi.polygonPoints, 4);
  // Rows 0..4 at x 20, 30, 40, 50, 60 pixels; the area ends at 75.
  ASSERT_EQ(g_poi.drawn.size(), 5u);
  EXPECT_EQ(g_poi.drawn[0].first, 4311000u);
  EXPECT_EQ(g_poi.drawn[0].second.x, 10) << "bottom centre on the point";
  EXPECT_EQ(g_poi.drawn[0].second.y, 20 - 30);
  EXPECT_EQ(g_poi.drawn[1].first, 4313000u) << "row 2, the current row waits";
  EXPECT_EQ(g_poi.drawn.back().first, (43120u + 2) * 100) << "the current row last";

  // A narrower area leaves the rows beyond it out; the 3-D sky band the rows
  // under it.
  TmqResultBrowseServices& s = tmq_hmi_ResultBrowseServices();
  s.drawingArea = [](int32_t* a) {
    a[0] = 0, a[1] = 0, a[2] = 45, a[3] = 480;
    return true;
  };
  g_poi.drawn.clear();
  tmq_hmi_B01_DrawMapMarkers(nullptr);
  EXPECT_EQ(g_poi.drawn.size(), 3u);
  g_world.viewKind = 2;
  s.skyBand = [](int32_t) { return 10; };
  g_poi.drawn.clear();
  tmq_hmi_B01_DrawMapMarkers(nullptr);
  EXPECT_TRUE(g_poi.drawn.empty()) << "all rows at y 20 lie under the band of 25";

  // Another page on top: nothing is drawn.
  g_world.viewKind = 0;
  TmqPageDescriptor other{};
  other.GetLayoutName = [] { return "B02.lay"; };
  ASSERT_NE(tmq_ui_OpenPage(m_, &other), nullptr);
  g_poi.drawn.clear();
  g_poi.polygonPoints = 0;
  tmq_hmi_B01_DrawMapMarkers(nullptr);
  EXPECT_TRUE(g_poi.drawn.empty());
  EXPECT_EQ(g_poi.polygonPoints, 0);
}

// Joined, the sky band the markers keep clear in the 3-D view is the one the
// 3-D map leaves above its horizon: 70 pixels at the finest level down to 64,
// none past the levels that have one.
TEST_F(ResultBrowse, TheJoinedSkyBandFollowsTheScaleLevel) {
  const TmqResultBrowseServices kept = tmq_hmi_ResultBrowseServices();
  tmq_hmi_JoinResultBrowse();
  const auto band = tmq_hmi_ResultBrowseServices().skyBand;
  tmq_hmi_ResultBrowseServices() = kept;
  ASSERT_NE(band, nullptr);
  const int32_t cases[][2] = {{0, 70}, {1, 68}, {3, 64}, {4, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(band(c[0]), c[1]) << "level " << c[0];
}

// Joined to the map view, the markers follow the page overlays joined before.
TEST_F(ResultBrowse, TheMapsPageOverlaysDrawTheMarkersAfterTheEarlierOnes) {
  tmq_hmi_ResetMapViewServices();
  static int earlier;
  earlier = 0;
  tmq_hmi_MapViewServices().pageOverlays = [](int) { ++earlier; };
  const TmqResultBrowseServices kept = tmq_hmi_ResultBrowseServices();
  tmq_hmi_JoinResultBrowse();
  tmq_hmi_ResultBrowseServices() = kept;
  OpenBrowse();
  tmq_hmi_MapViewServices().pageOverlays(kHmiSurfaceMain);
  EXPECT_EQ(earlier, 1);
  EXPECT_EQ(g_poi.drawn.size(), 5u);
  tmq_hmi_ResetMapViewServices();
}

}  // namespace
}  // namespace routepages
