// The road names the 2-D road drawing places into the renderer's label lists,
// and what the window draw preparation keeps of them: only a frame that draws
// the lists (its map drawn through GL) has its road drawing offer the names;
// on a drawn map the name of one road stands at its longest segment's middle
// (a numbered road: name at a third, shield at two thirds); on compiled Sha
// Tin a small pan keeps the names at their map points, a large one drops those
// that left the window, a change of scale or rotation empties the lists, and a
// tilted view places its names on the screen. Under the GL picture the roads
// offer their names without being stroked; a picture that cannot be read back
// leaves the frame to stroke and name them itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "core/core_block.h"
#include "dyna_fixture.h"
#include "render/map_render.h"
#include "shatin_suite.h"
#include "support/drawn_map.h"
#include "tile/tile.h"

namespace {

constexpr double kUnits = 3600000.0;
constexpr int32_t kScale = 10000;
constexpr uint32_t kRoadNamesOffered = 1u << 2;  // display label flags bits 2-3: road names
constexpr uint32_t kRoadNameMode = 1u;            // bits 0-1: the road-name mode, names placed

// The GL side of a frame whose map GL drew: the map (id 10) not excluded,
// drawn, and its picture read back (here: nothing to read).
int GlMapNotExcluded(TmqEngine*, int32_t) { return 1; }
int GlDrewTheMap(TmqEngine*, const TmqGlDisplayParams*, TmqMapWindow*) { return 0; }
int ReadBackNothing(TmqEngine*, TmqGlBlendTarget*) { return 0; }

int ReadBackFails(TmqEngine*, TmqGlBlendTarget*) { return -1; }

// One software frame drawn for a view; the renderer keeps its label lists.
// With glMap the frame's map is drawn through GL, and the frame draws the
// lists over it.
struct Frame {
  map_render::MapRenderer m;
  map_render::Options o;
  TmqTileRenderer* r = nullptr;
  TmqEngine engine{};
  bool glMap = true;
  int (*readBack)(TmqEngine*, TmqGlBlendTarget*) = &ReadBackNothing;
  bool Open(const std::string& dir, double lat, double lon) {
    o.dataDir = dir;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = lat, o.lon = lon, o.scale = kScale;
    std::string err;
    if (!m.Open(o, &err)) {
      ADD_FAILURE() << err;
      return false;
    }
    r = static_cast<TmqTileRenderer*>(m.renderer());
    return true;
  }
  // The frame of the options' view, drawn again with the road drawing's names on.
  void Draw() {
    std::string err;
    ASSERT_TRUE(m.Draw(o, &err)) << err;
    r->display.labelFlags |= kRoadNamesOffered | kRoadNameMode;
    if (glMap) {
      TmqTileGlHooks& h = r->glHooks;
      h.engine = &engine;
      h.excludedId = &GlMapNotExcluded;
      h.render3DLayer = &GlDrewTheMap;
      h.readBack = readBack;
      r->glScene.composeMap = 1;
    }
    const TmqTileView& v = View();
    const int32_t x = v.centreX, y = v.centreY;
    const TmqTileViewRect rect = Rect();
    tmq_tile_PrepareWindowDraw(r, m.window(), x, y, &rect, o.scale, 0, 1, 1, &View());
    ASSERT_EQ(tmq_tile_DrawRouteOnMap(r, x, y, &rect, o.scale, 0, 1, m.window()), 0);
  }
  TmqTileViewRect Rect() const {
    return TmqTileViewRect{0, 0, o.width - 1, o.height - 1, static_cast<int16_t>(o.width / 2),
                           static_cast<int16_t>(o.height / 2)};
  }
  TmqTileView& View() const { return *r->windows[m.window()].view; }
  const TmqDynaTextLists& Lists() const { return r->dynaText; }
  // The window prepared again for a view: what its preparation keeps.
  void Prepare(int32_t x, int32_t y, int32_t scale, int32_t rotation) {
    const TmqTileViewRect rect = Rect();
    tmq_tile_PrepareWindowDraw(r, m.window(), x, y, &rect, scale, rotation, 1, 1, &View());
  }
};

const TmqDynaText* NameOf(const TmqDynaTextLists& d, const std::u16string& text) {
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i)
    if (d.records[kDynaRoadNameList][i].text == text) return &d.records[kDynaRoadNameList][i];
  return nullptr;
}

// Two roads, each drawn as a long segment and a short one: the plain road's
// name goes to the long segment's middle; the numbered road (G9) has its name
// at a third and its shield at two thirds of that segment, where a third and
// two thirds of its whole length fall.
//
//   a------------------------------b--c     Long Road
//
//   d------------------------------e--f     Tolo Highway, G9
TEST(RoadPassLabels, NamesStandAtTheirRoadsChosenPoints) {
  drawn::Options rows;
  rows.metres_x = 50;   // a..b 1.5 km: the name and the shield fit apart on it
  rows.metres_y = 200;  // the roads 400 m apart, their labels well apart
  const drawn::DrawnSet set = drawn::DrawnMap(R"(
      a------------------------------b--c

      d------------------------------e--f
  )", R"(
      | nodes | name         | class   | ref |
      | abc   | Long Road    | primary |     |
      | def   | Tolo Highway | primary | G9  |
  )", rows).compile();
  ASSERT_FALSE(set.dir.empty());
  const mapc::MapPoint a = set.at('a'), b = set.at('b'), d = set.at('d'), e = set.at('e');
  Frame f;
  ASSERT_TRUE(f.Open(set.dir, (a.y + d.y) / 2 / kUnits, (a.x + b.x) / 2 / kUnits));
  dyna_fixture::AddShieldSets(f.r->style);  // the default style has no G-series shields
  f.Draw();
  const TmqDynaTextLists& lists = f.Lists();
  const int32_t slack = 40;  // map units (about a metre): the records' cell-relative points
  const TmqDynaText* plain = NameOf(lists, u"Long Road");
  ASSERT_NE(plain, nullptr);
  EXPECT_NEAR(plain->anchorX, (a.x + b.x) / 2, slack);
  EXPECT_NEAR(plain->anchorY, (a.y + b.y) / 2, slack);
  const TmqDynaText* numbered = NameOf(lists, u"Tolo Highway");
  ASSERT_NE(numbered, nullptr);
  EXPECT_NEAR(numbered->anchorX, d.x + (e.x - d.x) / 3, slack);
  EXPECT_NEAR(numbered->anchorY, d.y + (e.y - d.y) / 3, slack);
  ASSERT_EQ(lists.counts[kDynaShieldList], 1);
  const TmqDynaText& shield = lists.records[kDynaShieldList][0];
  EXPECT_EQ(std::u16string(shield.text), u"G9");
  EXPECT_NEAR(shield.anchorX, d.x + 2 * (e.x - d.x) / 3, slack);
  // Each label is centred on its anchor's screen point.
  int32_t sx = 0, sy = 0;
  ASSERT_EQ(tmq_tile_MapToScreen(&f.View(), plain->anchorX, plain->anchorY, &sx, &sy), 0);
  EXPECT_NEAR((plain->box.left + plain->box.right) / 2, sx, 1);
  EXPECT_NEAR((plain->box.top + plain->box.bottom) / 2, sy, 1);
  EXPECT_EQ(lists.roadPass.names, 2);
  EXPECT_EQ(lists.roadPass.shields, 1);
}

// The two roads of the GL frame tests, 200 m apart, and the screen points of
// a road's middle and of the ground between them, a quarter of the way along.
struct TwoRoads {
  drawn::DrawnSet set;
  Frame f;
  int32_t rx = 0, ry = 0, gx = 0, gy = 0;
  void Open() {
    drawn::Options rows;
    rows.metres_x = 50;
    rows.metres_y = 200;
    set = drawn::DrawnMap(R"(
      a------------------------------b

      d------------------------------e
  )", R"(
      | nodes | name         | class   |
      | ab    | Long Road    | primary |
      | de    | Short Street | primary |
  )", rows).compile();
    ASSERT_FALSE(set.dir.empty());
    const mapc::MapPoint a = set.at('a'), b = set.at('b'), d = set.at('d');
    ASSERT_TRUE(f.Open(set.dir, (a.y + d.y) / 2 / kUnits, (a.x + b.x) / 2 / kUnits));
    f.Draw();
    const int32_t along = a.x + (b.x - a.x) / 4;
    ASSERT_EQ(tmq_tile_MapToScreen(&f.View(), along, a.y, &rx, &ry), 0);
    ASSERT_EQ(tmq_tile_MapToScreen(&f.View(), along, (a.y + d.y) / 2, &gx, &gy), 0);
  }
  // Whether the window shows a stroke at the road's point (it differs from the ground).
  bool RoadStroked() const {
    const map_render::Image now = f.m.Pixels();
    return !std::equal(now.At(rx, ry), now.At(rx, ry) + 3, now.At(gx, gy));
  }
};

// Under the GL picture, which covers the whole window, the road drawing
// strokes nothing: with a read-back that writes no pixels the window holds its
// background where the roads run, and the names are offered all the same.
TEST(RoadPassLabels, UnderTheGlPictureTheRoadsOfferTheirNamesUnstroked) {
  TwoRoads t;
  ASSERT_NO_FATAL_FAILURE(t.Open());
  EXPECT_EQ(t.f.r->glScene.glMapRefused, 0);
  EXPECT_FALSE(t.RoadStroked()) << "a stroke lies under the GL picture at (" << t.rx << ", " << t.ry << ")";
  EXPECT_NE(NameOf(t.f.Lists(), u"Long Road"), nullptr);
  EXPECT_NE(NameOf(t.f.Lists(), u"Short Street"), nullptr);
  // The software frame after it strokes its roads again.
  t.f.glMap = false;
  t.f.r->glScene.composeMap = 0;
  t.f.Draw();
  EXPECT_TRUE(t.RoadStroked()) << "the software frame's road at (" << t.rx << ", " << t.ry << ") is stroked";
}

// A GL picture that cannot be read back is not the window's: the frame is
// refused GL and draws its map layers in software, its roads stroked and
// named by the label pass rather than offered to the lists.
TEST(RoadPassLabels, AGlPictureThatCannotBeReadBackLeavesTheFrameToDrawItsRoads) {
  TwoRoads t;
  t.f.readBack = &ReadBackFails;
  ASSERT_NO_FATAL_FAILURE(t.Open());
  EXPECT_EQ(t.f.r->glScene.glMapRefused, 1);
  EXPECT_TRUE(t.RoadStroked()) << "the road at (" << t.rx << ", " << t.ry << ") is stroked";
  EXPECT_EQ(NameOf(t.f.Lists(), u"Long Road"), nullptr);
  EXPECT_EQ(NameOf(t.f.Lists(), u"Short Street"), nullptr);
}

// The labels of the lists drawn by the frame that filled them.
int DrawnNames(const TmqDynaTextLists& d) {
  int drawn = 0;
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i)
    drawn += (d.records[kDynaRoadNameList][i].flags & kDynaDrawnLast) != 0 ? 1 : 0;
  return drawn;
}

class RoadPassLabelsShaTin : public ShaTinSuite {
 protected:
  static void SetUpTestSuite() { CompileShaTin("shatin_road_labels", mapc::WriteOptions{}); }
  static constexpr double kLat = 22.381, kLon = 114.188;
};

// The road drawing offers its names only to a frame that draws the lists: a
// frame whose map GL drew, flat or tilted; that frame's label pass then names
// no road, so each name is drawn once. A software frame alone labels its
// roads through its label pass, and the road drawing offers them nothing.
TEST_F(RoadPassLabelsShaTin, OnlyAFrameThatDrawsTheListsIsOfferedTheNames) {
  struct Case {
    const char* what;
    bool glMap;
    int32_t pitch;
    bool offered;
  };
  const Case cases[] = {{"flat, map through GL", true, 0, true},
                        {"tilted, map through GL", true, 40, true},
                        {"flat software frame", false, 0, false},
                        {"tilted software frame", false, 40, false}};
  for (const Case& c : cases) {
    Frame f;
    f.glMap = c.glMap;
    ASSERT_TRUE(f.Open(*dir_, kLat, kLon));
    f.o.pitch = c.pitch;
    f.Draw();
    const TmqDynaTextLists& d = f.Lists();
    int drawnCount = 0;
    const TmqDrawnLabel* drawn = tmq_tile_DrawnLabels(f.r, &drawnCount);
    const auto passRoadLabels =
        std::count_if(drawn, drawn + drawnCount, [](const TmqDrawnLabel& l) { return l.kind == 1 || l.kind == 2; });
    if (c.offered) {
      EXPECT_EQ(passRoadLabels, 0) << c.what << ": the label pass names no road the lists name";
      EXPECT_GT(d.roadPass.roads, 0) << c.what;
      EXPECT_GE(d.counts[kDynaRoadNameList], 3) << c.what;
      EXPECT_GE(DrawnNames(d), 3) << c.what << ": the frame draws the names it was offered";
    } else {
      EXPECT_GT(passRoadLabels, 0) << c.what << ": the label pass names the roads";
      EXPECT_EQ(d.roadPass.roads, 0) << c.what;
      EXPECT_EQ(d.counts[kDynaRoadNameList], 0) << c.what;
      EXPECT_EQ(d.counts[kDynaShieldList], 0) << c.what;
    }
  }
}

// A small pan keeps the names, each at its map point: its box moves by the
// pan and lies where a fresh pass centres a name of that point. A large pan
// keeps only names still in the window.
TEST_F(RoadPassLabelsShaTin, APanKeepsTheNamesAtTheirMapPoints) {
  Frame f;
  ASSERT_TRUE(f.Open(*dir_, kLat, kLon));
  f.Draw();
  const TmqDynaTextLists& d = f.Lists();
  const int before = d.counts[kDynaRoadNameList];
  ASSERT_GE(before, 8);
  std::map<std::pair<int32_t, int32_t>, TmqDynaBox> old;
  for (int i = 0; i < before; ++i) {
    const TmqDynaText& t = d.records[kDynaRoadNameList][i];
    old[{t.anchorX, t.anchorY}] = t.box;
  }
  const TmqTileView& v = f.View();
  const int32_t ux = v.unitsPerPixelX, uy = v.unitsPerPixelY;
  const int32_t x = v.centreX + 30 * ux, y = v.centreY - 20 * uy;  // 30 px east, 20 px south
  f.Prepare(x, y, kScale, 0);
  ASSERT_TRUE(d.roadPass.reprojected);
  ASSERT_GE(d.counts[kDynaRoadNameList], before / 2);
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i) {
    const TmqDynaText& t = d.records[kDynaRoadNameList][i];
    const auto was = old.find({t.anchorX, t.anchorY});
    ASSERT_NE(was, old.end());
    EXPECT_NEAR(t.box.left - was->second.left, -30, 1) << i;
    EXPECT_NEAR(t.box.top - was->second.top, -20, 1) << i;
    int32_t sx = 0, sy = 0;
    ASSERT_EQ(tmq_tile_MapToScreen(&v, t.anchorX, t.anchorY, &sx, &sy), 0);
    EXPECT_NEAR((t.box.left + t.box.right) / 2, sx, 2) << i;
    EXPECT_NEAR((t.box.top + t.box.bottom) / 2, sy, 2) << i;
  }
  // Far away: names whose boxes left the window are dropped.
  f.Prepare(x + 700 * ux, y, kScale, 0);
  const TmqWindowRect& clip = v.screenRect;
  EXPECT_LT(d.counts[kDynaRoadNameList], before);
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i) {
    const TmqDynaBox& b = d.records[kDynaRoadNameList][i].box;
    EXPECT_TRUE(b.right >= clip.left && b.left <= clip.right && b.bottom >= clip.top && b.top <= clip.bottom) << i;
  }
}

// Another scale, rotation or day/night selection places the labels anew: the
// preparation empties the lists; the same look keeps them.
TEST_F(RoadPassLabelsShaTin, AnotherScaleOrRotationEmptiesTheLists) {
  struct Case {
    const char* what;
    int32_t scale, rotation;
    bool night;
    bool kept;
  };
  const Case cases[] = {{"same view", kScale, 0, false, true},
                        {"scale", 2 * kScale, 0, false, false},
                        {"rotation", kScale, 1, false, false},
                        {"night", kScale, 0, true, false}};
  for (const Case& c : cases) {
    Frame f;
    ASSERT_TRUE(f.Open(*dir_, kLat, kLon));
    f.Draw();
    ASSERT_GT(f.Lists().counts[kDynaRoadNameList], 0);
    if (c.night) tmq_tile_SetDayNight(1, f.r);
    f.Prepare(f.View().centreX, f.View().centreY, c.scale, c.rotation);
    EXPECT_EQ(f.Lists().counts[kDynaRoadNameList] > 0, c.kept) << c.what;
    EXPECT_EQ(f.Lists().roadPass.reprojected, c.kept) << c.what;
  }
}

// A tilted view places its names anew each frame, on the screen below the
// horizon (the names were once projected as if from a camera on the ground).
TEST_F(RoadPassLabelsShaTin, ATiltedViewPlacesItsNamesOnTheScreen) {
  Frame f;
  ASSERT_TRUE(f.Open(*dir_, kLat, kLon));
  f.o.pitch = 40;
  f.Draw();
  const TmqDynaTextLists& d = f.Lists();
  EXPECT_FALSE(d.roadPass.reprojected);
  ASSERT_GE(d.counts[kDynaRoadNameList], 3);
  const TmqWindowRect& clip = f.View().screenRect;
  for (int i = 0; i < d.counts[kDynaRoadNameList]; ++i) {
    const TmqDynaText& t = d.records[kDynaRoadNameList][i];
    const int32_t cx = (t.box.left + t.box.right) / 2, cy = t.box.bottom;
    EXPECT_TRUE(cx >= clip.left && cx <= clip.right && cy >= clip.top && cy <= clip.bottom + 40) << i;
  }
}

}  // namespace
