// Road-ahead view data: rotation from the approach heading, the turned extent of the
// road ahead, the route link index, the automatic scale with its DPI bounds and its
// hysteresis, and degenerate rectangles and cameras that once divided by zero. Also
// the tile placement and GL label anchors the tile canvas uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tile/module/road_ahead.h"
#include "tile/module/tile_placement.h"

namespace {

constexpr int32_t kPx = 411084000, kPy = 80568000;  // Sha Tin

TmqLinkAhead Ahead(int32_t cell, int16_t link, uint32_t flags = 0) {
  TmqLinkAhead l{};
  l.cell_id = cell;
  l.link = link;
  l.flags = flags;
  return l;
}

TEST(RoadAheadView, RotationFromTheApproachHeading) {
  const struct {
    int32_t heading, rotation;
  } cases[] = {{0, 90}, {90, 0}, {91, 359}, {180, 270}, {270, 180}, {359, 91}, {360, 90}};
  for (const auto& c : cases) EXPECT_EQ(tmq_tile_RoadAheadRotation(c.heading), c.rotation) << c.heading;
}

// A straight road drawn north to the guidance point, 1000 units a step:
//
//     P (guidance point, end of link 2)
//     |
//     b  link 2
//     |
//     a  link 1, matched at its first point
//     |
//     V  vehicle
struct DrawnRoad {
  std::vector<std::vector<int32_t>> shapes;
};
int ReadShape(void* host, const TmqLinkAhead* l, int32_t* out, int32_t capacity) {
  const auto& shape = static_cast<DrawnRoad*>(host)->shapes.at(static_cast<size_t>(l->link - 1));
  const int n = static_cast<int>(shape.size() / 2);
  if (n > capacity) return -1;
  std::copy(shape.begin(), shape.end(), out);
  return n;
}

TEST(RoadAheadView, ExtentOfTheRoadAheadTurnedAboutTheGuidancePoint) {
  DrawnRoad road{{{kPx, kPy - 3000, kPx, kPy - 2000}, {kPx, kPy - 2000, kPx + 500, kPy - 1000, kPx, kPy}}};
  const TmqLinkAhead links[] = {Ahead(7, 1), Ahead(7, 2), Ahead(7, 3)};
  TmqRoadAheadRecord rec{};
  rec.cell = 7;
  rec.link = 2;
  rec.x = kPx;
  rec.y = kPy;
  TmqRoadAheadMatch m{kPx, kPy - 3500, 1, 7, 1, 0, 2, true};
  TmqRoadAheadExtent e{};
  // Heading north: angle 90 - 0 turns north onto east.
  const int below = tmq_tile_RoadAheadExtent(&rec, 0, &m, links, 3, ReadShape, &road, &e);
  EXPECT_EQ(below, 0);
  // Unturned (angle 0): the extremes are the vehicle (south), P (north) and the bend (east).
  EXPECT_EQ(e.values[kExtMinY], kPy - 3500);
  EXPECT_EQ(e.values[kExtMaxY], kPy);
  EXPECT_EQ(e.values[kExtMaxX], kPx + 500);
  EXPECT_EQ(e.points[kExtMaxX][1], kPy - 1000);
  EXPECT_EQ(e.points[kExtMinY][1], kPy - 3500);
  // Turned by 180 degrees the guidance point lies below the vehicle's turned point.
  EXPECT_EQ(tmq_tile_RoadAheadExtent(&rec, 180, &m, links, 3, ReadShape, &road, &e), 1);
  EXPECT_EQ(e.points[kExtMinX][0], kPx + 500);  // the bend, turned to the west
  // Not matched: only the vehicle's point is fed, as it is.
  m.mode = 2;
  tmq_tile_RoadAheadExtent(&rec, 0, &m, links, 3, ReadShape, &road, &e);
  EXPECT_EQ(e.values[kExtMinY], kPy - 3500);
  EXPECT_EQ(e.values[kExtMaxY], kPy - 3500);
}

TEST(RoadAheadView, RouteLinkIndexWithinItsSegment) {
  const TmqLinkAhead links[] = {Ahead(1, 1), Ahead(1, 2), Ahead(1, 3), Ahead(2, 1), Ahead(1, 2), Ahead(2, 2)};
  const int32_t starts[] = {0, 3};
  TmqRoadAheadLinkList route{links, 6, starts, 2, 0};
  const struct {
    int32_t cell, link, segment, hint, index;
  } cases[] = {{1, 2, 0, 0, 1},  {1, 2, 1, 3, 4},   {1, 2, 1, 5, 4},  {2, 2, 1, -9, 5},
               {2, 1, 0, 0, -1}, {1, 1, 0, 2, 0},   {1, 1, 2, 0, -1}, {1, 3, 0, 99, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(tmq_tile_FindRouteLinkIndex(&route, c.cell, c.link, c.segment, c.hint), c.index)
        << c.cell << "/" << c.link << " segment " << c.segment << " hint " << c.hint;
}

class RoadAheadScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_ = TmqRoadAheadRecord{};
    rec_.x = kPx;
    rec_.y = kPy;
    rec_.aheadX = kPx;
    rec_.aheadY = kPy - 5000;
    rec_.distance = 80;
    tmq_tile_ClearExtent(&ext_);
    tmq_tile_TrackExtremes(&ext_, kPx - 2000, kPy - 3000, kPx - 2000, kPy - 3000);
    tmq_tile_TrackExtremes(&ext_, kPx + 300, kPy, kPx + 300, kPy);
    in_ = TmqRoadAheadScaleInput{&rec_, &ext_, 30, 0, 0, 399, 239, 200, 120, 800, 480, 90, 90, 0, 60, 0, false};
  }
  TmqRoadAheadRecord rec_{};
  TmqRoadAheadExtent ext_{};
  TmqRoadAheadScaleInput in_{};
};

TEST_F(RoadAheadScaleTest, TwoDAtTheGuidancePointIs1500) {
  rec_.distance = 0;
  for (int32_t rotation : {0, 30, 200}) {
    in_.rotation = rotation;
    EXPECT_EQ(tmq_tile_RoadAheadScale(&in_), 1500);
  }
}

TEST_F(RoadAheadScaleTest, ScaleStaysWithinTheDpiBounds) {
  const struct {
    int32_t pitch;
    int32_t spread;  // map units of the road ahead
    int32_t low, high;
  } cases[] = {{0, 10, 1015, 6766}, {0, 40000000, 1015, 6766}, {40, 10, 270, 6766}, {40, 40000000, 270, 6766}};
  for (const auto& c : cases) {
    in_.pitch = c.pitch;
    rec_.aheadY = kPy - c.spread;
    tmq_tile_ClearExtent(&ext_);
    tmq_tile_TrackExtremes(&ext_, kPx - c.spread, kPy - c.spread, kPx - c.spread, kPy - c.spread);
    tmq_tile_TrackExtremes(&ext_, kPx + c.spread, kPy, kPx + c.spread, kPy);
    for (int32_t rotation = 0; rotation < 360; rotation += 45) {
      in_.rotation = rotation;
      const int32_t s = tmq_tile_RoadAheadScale(&in_);
      EXPECT_GE(s, c.low) << "pitch " << c.pitch << " rotation " << rotation;
      EXPECT_LE(s, c.high) << "pitch " << c.pitch << " rotation " << rotation;
    }
  }
  // A long road ahead at a wide spread reaches the upper bound in 2-D.
  in_.pitch = 0;
  in_.rotation = 90;
  EXPECT_EQ(tmq_tile_RoadAheadScale(&in_), 6766);
}

// Sizes and view values from the host that used to be divisors.
TEST_F(RoadAheadScaleTest, DegenerateRectanglesAndCamerasGiveTheLowerBound) {
  struct Case {
    const char* what;
    void (*change)(TmqRoadAheadScaleInput*);
    int32_t expected;
  };
  const Case cases[] = {
      {"simple mode, centre row on the bottom edge", [](TmqRoadAheadScaleInput* i) {
         i->simpleMode = true;
         i->centreRow = i->bottom;
       }, 1015},
      {"simple mode, north-up, centre row on the bottom edge", [](TmqRoadAheadScaleInput* i) {
         i->simpleMode = true;
         i->rotation = 0;
         i->centreRow = i->bottom;
       }, 1015},
      {"2-D, north-up, room above the bottom 0", [](TmqRoadAheadScaleInput* i) {
         i->rotation = 0;
         i->top = i->bottom = i->centreRow = 239;
       }, 1015},
      {"2-D, centre column on the right edge", [](TmqRoadAheadScaleInput* i) {
         i->rotation = 0;
         i->centreColumn = i->right;
         i->centreRow = i->bottom;
       }, 1015},
      {"2-D, screen of width 0", [](TmqRoadAheadScaleInput* i) { i->screenWidth = 0; }, 1015},
      {"2-D, screen of height 0", [](TmqRoadAheadScaleInput* i) { i->screenHeight = 0; }, 1015},
      {"2-D, DPI 0 (start-up density)", [](TmqRoadAheadScaleInput* i) {
         i->dpiX = i->dpiY = 0;
         i->centreRow = i->bottom;
       }, 1500},
      {"3-D, field of view 0", [](TmqRoadAheadScaleInput* i) {
         i->pitch = 40;
         i->fieldOfView = 0;
       }, 270},
      {"3-D, camera rows meeting the horizon", [](TmqRoadAheadScaleInput* i) {
         i->pitch = 89;
         i->fieldOfView = 2;
         i->top = i->bottom = i->centreRow = 0;
       }, 270},
  };
  for (const auto& c : cases) {
    SetUp();
    c.change(&in_);
    const int32_t s = tmq_tile_RoadAheadScale(&in_);
    if (c.expected == 270 || c.expected == 1015) {
      EXPECT_GE(s, c.expected) << c.what;
      EXPECT_LE(s, 6766) << c.what;
    } else {
      EXPECT_GE(s, c.expected) << c.what;
    }
  }
  EXPECT_EQ(tmq_tile_RoadAheadScale(nullptr), 1500);
}

TEST(RoadAheadView, HysteresisKeepsTheLastScaleNearTheGuidancePoint) {
  const struct {
    int32_t fresh, last, distance;
    bool twoD, cameraSet;
    int32_t kept;
  } cases[] = {{1000, 800, 100, true, true, 800},  {1000, 600, 100, true, true, 1000},
               {1000, 700, 50, true, true, 700},   {1000, 1200, 50, true, true, 1000},
               {1000, 800, 101, true, true, 1000}, {1000, 800, 50, false, true, 1000},
               {1000, 800, 50, true, false, 1000}};
  for (const auto& c : cases)
    EXPECT_EQ(tmq_tile_RoadAheadHysteresis(c.fresh, c.last, 70, c.distance, c.twoD, c.cameraSet), c.kept)
        << c.fresh << " after " << c.last << " at " << c.distance << " m";
}

TEST(TilePlacement, TileToScreenAndTileCentres) {
  const TmqTilePass pass{256, 10, 20, 5, 7};
  int32_t x = 0, y = 0;
  tmq_tile_TileToScreen(&pass, 11, 21, &x, &y);
  EXPECT_EQ(x, 251);
  EXPECT_EQ(y, 7);
  tmq_tile_TileCentrePixel(256, 0, 0, &x, &y);
  EXPECT_EQ(x, 127);
  EXPECT_EQ(y, 128);

  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, 256);
  // The same grid and zoom: the centre of the tile itself.
  tmq_tile_TileCentreToGrid(&grid, &grid, 12, 12, 3340, 2200, &x, &y);
  EXPECT_LE(std::abs(x - 127), 1);
  EXPECT_LE(std::abs(y - 128), 1);
  // One zoom level finer: the raster tile's centre is a corner of a finer tile.
  tmq_tile_TileCentreToGrid(&grid, &grid, 13, 12, 3340, 2200, &x, &y);
  EXPECT_TRUE(x <= 1 || x >= 254) << x;
  EXPECT_TRUE(y <= 1 || y >= 254) << y;
}

TEST(TilePlacement, LeftTurnIn16Dot16) {
  const int32_t one = 1 << 16;
  const int32_t a[2] = {0, 0}, b[2] = {one, 0}, c[2] = {0, one}, d[2] = {2 * one, 0};
  EXPECT_EQ(tmq_tile_IsLeftTurn(a, b, c), 1);
  EXPECT_EQ(tmq_tile_IsLeftTurn(a, c, b), 0);
  EXPECT_EQ(tmq_tile_IsLeftTurn(a, b, d), 0);
}

float ProjectAtDepth(double, double, float* out) {
  out[0] = out[1] = out[2] = 0;
  return 40.0f;
}

TEST(TilePlacement, GlLabelScale) {
  const TmqGlLabelLimits limits{200.0f, 1000.0f, 1.5f};
  const struct {
    bool threeD;
    float depth, scale;
  } cases[] = {{false, 5000.0f, 1.5f}, {false, 10.0f, 1.5f}, {true, 40.0f, 7.5f},
               {true, 41.0f, -1.0f},   {true, 0.0f, -1.0f},  {true, 20.0f, 15.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(tmq_tile_GlLabelScale(c.threeD, &limits, c.depth), c.scale) << c.threeD << " " << c.depth;
  const double origin[2] = {0, 0};
  float out[3];
  EXPECT_FLOAT_EQ(tmq_tile_ProjectLabelPoint(true, &limits, origin, kPx, kPy, ProjectAtDepth, out), 7.5f);
  EXPECT_FLOAT_EQ(tmq_tile_ProjectLabelPoint(true, &limits, origin, kPx, kPy, nullptr, out), -1.0f);
}


// ---- the view's frame ----

struct FakeRoad {
  TmqRoadAheadRecord record{};
  int draws = 0;
  int current = 0;
};
int CurrentLink(void* host, TmqRoadAheadRecord* r) {
  auto* f = static_cast<FakeRoad*>(host);
  ++f->current;
  *r = f->record;
  return 0;
}
int LinksAhead(void*, TmqLinkAhead* out, int32_t) {
  out[0] = Ahead(7, 1);
  out[1] = Ahead(7, 2);
  return 2;
}
int ShapeAhead(void*, TmqLinkAhead* out, int32_t) {
  out[0] = Ahead(7, 2);
  out[1] = Ahead(7, 9);
  return 2;
}
int NoShape(void*, const TmqLinkAhead*, int32_t*, int32_t) { return -1; }
int Draw(void* host, const TmqRoadAheadState*) {
  ++static_cast<FakeRoad*>(host)->draws;
  return 0;
}

class RoadAheadFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    road_.record.heading = 30;
    road_.record.cell = 7;
    road_.record.link = 2;
    road_.record.node = 4;
    road_.record.x = kPx;
    road_.record.y = kPy;
    road_.record.aheadX = kPx;
    road_.record.aheadY = kPy - 4000;
    road_.record.distance = 400;
    services_ = TmqRoadAheadServices{&road_, CurrentLink, LinksAhead, ShapeAhead, NoShape, nullptr, Draw};
    in_ = TmqRoadAheadScaleInput{nullptr, nullptr, 0, 0, 0, 199, 239, 100, 200, 800, 480, 90, 90, 0, 60, 0, true};
    state_ = std::make_unique<TmqRoadAheadState>();
  }
  int Frame(bool force = false) {
    return tmq_tile_DrawRoadAheadView(state_.get(), &services_, &in_, &road_.record, 4, 70, force);
  }
  FakeRoad road_;
  TmqRoadAheadServices services_{};
  TmqRoadAheadScaleInput in_{};
  std::unique_ptr<TmqRoadAheadState> state_;
};

TEST_F(RoadAheadFrameTest, SimpleModeSecondFrameWithNothingChangedDrawsNothing) {
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(road_.draws, 1);
  EXPECT_EQ(state_->rotation, 60);
  // The road table: the links around the route ahead, then the links ahead not in it.
  ASSERT_EQ(state_->roadCount, 3);
  EXPECT_EQ(state_->roads[2].link, 1);
  EXPECT_EQ(Frame(), -100);
  EXPECT_EQ(road_.draws, 1);
  EXPECT_EQ(Frame(true), 0);  // forced
  EXPECT_EQ(road_.draws, 2);
  in_.centreRow = 210;  // another window origin
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(road_.draws, 3);
  // Without the simple mode every frame draws.
  in_.simpleMode = false;
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(road_.draws, 5);
}

TEST_F(RoadAheadFrameTest, JunctionFormAndMissingServicesAnswerMinusOne) {
  road_.record.flags = 1;
  EXPECT_EQ(Frame(), -1);
  road_.record.flags = 0;
  services_.shapeAhead = nullptr;
  EXPECT_EQ(Frame(), -1);
  EXPECT_EQ(road_.draws, 0);
  // A junction form from the current-link service ends the refresh.
  services_.shapeAhead = ShapeAhead;
  TmqRoadAheadRecord junction = road_.record;
  road_.record.flags = 1;
  EXPECT_EQ(tmq_tile_DrawRoadAheadView(state_.get(), &services_, &in_, &junction, 4, 70, false), -1);
}

// Side roads drawn as a map (node numbers at the crossings, all in cell 5):
//
//   route:  1 ---- 2 ---- 3
//                  |      |
//            a:    |      d: 3-8 (not visible)
//                  6
//            b:    6 ---- 7
//            c:    9 ---- 10   (touches nothing)
TEST(RoadAheadSideRoads, ConnectedOnlyThroughTheRouteOrAnotherConnectedRoad) {
  const TmqRoadEnds route[] = {{{5, 0, 0}, 1, 2}, {{5, 0, 0}, 2, 3}};
  TmqLinkAhead roads[] = {Ahead(5, 11, kRoadVisible), Ahead(5, 12, kRoadVisible), Ahead(5, 13, kRoadVisible),
                          Ahead(5, 14), Ahead(6, 15, kRoadVisible)};
  const TmqRoadEnds ends[] = {{{5, 0, 0}, 2, 6},
                              {{5, 0, 0}, 6, 7},
                              {{5, 0, 0}, 9, 10},
                              {{5, 0, 0}, 3, 8},
                              {{6, 0, 0}, 2, 99}};  // node 2 of another cell: not the same node
  tmq_tile_MarkConnectedSideRoads(roads, ends, 5, route, 2);
  const bool connected[] = {true, true, false, false, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ((roads[i].flags & kRoadConnected) != 0, connected[i]) << "road " << i;
  // The second entry's ends name the cell in its third slot: still the same node.
  const TmqRoadEnds ends2[] = {{{5, 0, 0}, 2, 6}, {{0, 0, 5}, 6, 7}, {{5, 0, 0}, 9, 10}, {{5, 0, 0}, 3, 8},
                               {{6, 0, 0}, 2, 99}};
  tmq_tile_MarkConnectedSideRoads(roads, ends2, 5, route, 2);
  EXPECT_NE(roads[1].flags & kRoadConnected, 0u);
}

int32_t Along(const TmqRoadAheadOverlay& o, int32_t from, int32_t to) {
  int32_t sum = 0;
  for (int32_t i = from; i < to; ++i)
    sum += std::abs(o.points[i + 1][0] - o.points[i][0]) + std::abs(o.points[i + 1][1] - o.points[i][1]);
  return sum;
}

TEST(RoadAheadArrow, SectionAroundTheGuidancePoint) {
  // A straight line up the window, 50 pixels a point; the guidance point is the fifth.
  auto o = std::make_unique<TmqRoadAheadOverlay>();
  for (int i = 0; i < 10; ++i) {
    o->points[i][0] = 100;
    o->points[i][1] = 500 - 50 * i;
  }
  o->count = 10;
  o->guidance = 4;
  ASSERT_EQ(tmq_tile_MarkArrowSection(o.get(), 0, 20), 0);
  // Length 0 is 80 pixels: a point inserted 80 before the guidance point starts it.
  EXPECT_EQ(o->guidance, 5);
  EXPECT_EQ(Along(*o, o->arrowStart, o->guidance), 80);
  EXPECT_GT(o->arrowEnd, o->guidance);
  EXPECT_EQ(o->count, 12);
  // Two points or fewer: nothing to mark.
  o->count = 2;
  EXPECT_EQ(tmq_tile_MarkArrowSection(o.get(), 0, 20), -1);
}

TEST(RoadAheadArrow, InsertionsNeverPass512Points) {
  auto o = std::make_unique<TmqRoadAheadOverlay>();
  for (int i = 0; i < kMaxRoadAheadPoints; ++i) {
    o->points[i][0] = 100 + 7 * i;
    o->points[i][1] = 300;
  }
  o->count = kMaxRoadAheadPoints;
  o->guidance = 300;
  ASSERT_EQ(tmq_tile_MarkArrowSection(o.get(), 30, 9), 0);
  EXPECT_EQ(o->count, kMaxRoadAheadPoints);
  EXPECT_LE(o->arrowStart, o->guidance);
  EXPECT_GE(o->arrowEnd, o->guidance);
  EXPECT_LT(o->arrowEnd, kMaxRoadAheadPoints);
}

}  // namespace
