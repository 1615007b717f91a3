// Which models of the 3-D city a tilted view draws: a building standing
// between the camera and the vehicle would hide the vehicle's road and route,
// so one whose ground box reaches below the bottom cut row is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/model/city_models.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/ogl/scene/gl_city.h"
#include "util/geo_types.h"

namespace {

// The view, seen from above (north up, 10 m a character):
//
//                  [F]        far building, 100 m ahead of the vehicle
//                   |
//                   |  road
//                   ^ V       the vehicle at the scene's centre
//                   |
//                  [N]        near building, 120 m before the camera's target,
//                   |         between the camera and the vehicle
//                   C         the camera, 200 m back and 150 m up
//                  [B]        a building behind the camera
constexpr double kLat = 22.38, kLon = 114.19;
constexpr double kEarth = 6378137.0, kPi = 3.14159265358979323846;

// A building's centre east and north of the vehicle (metres), and whether it is drawn.
struct Placed {
  const char* name;
  double east, north;
  bool drawn;
};

class TiltedModelVisibility : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<TmqGlState>();
    s_->display.projectionKind = 2;
    s_->surfaceWidth = 800;
    s_->surfaceHeight = 480;
    s_->viewport = TmqGlViewport{0, 0, 800, 480};
    s_->control.bottomCutRow = 440;
    tmq_gl_MatrixIdentity(s_->modelView);
    tmq_gl_LookAt(s_->modelView, 0, -200, 150, 0, 0, 0, 0, 0, 1);
    tmq_gl_MatrixIdentity(s_->projection);
    tmq_gl_Frustum(s_->projection, -0.4f, 0.4f, -0.24f, 0.24f, 0.5f, 5000.0f);
    s_->display.renderKind = 1;
    s_->display.coordinateMode = 1;
    s_->display.centreX = static_cast<int32_t>(std::lround(kLon * kTmqUnitsPerDegree));
    s_->display.centreY = static_cast<int32_t>(std::lround(kLat * kTmqUnitsPerDegree));
    const int16_t window[4] = {0, 0, 799, 479};
    std::copy(window, window + 4, s_->display.clip);
  }
  // A 20 m square building of the class whose centre lies east and north of the vehicle, in metres.
  TmqGlCityModelRecord Building(double east, double north, int32_t cls = 1) const {
    const double unitsEast = kTmqUnitsPerDegree * 180.0 / (kPi * kEarth);
    const double unitsNorth = unitsEast * std::cos(kLat * kPi / 180.0);
    const auto x = [&](double m) { return static_cast<int32_t>(std::lround(kLon * kTmqUnitsPerDegree + m * unitsEast)); };
    const auto y = [&](double m) { return static_cast<int32_t>(std::lround(kLat * kTmqUnitsPerDegree + m * unitsNorth)); };
    TmqGlCityModelRecord r;
    r.modelId = 1;
    r.minX = x(east - 10), r.maxX = x(east + 10), r.minY = y(north - 10), r.maxY = y(north + 10);
    r.anchorX = x(east), r.anchorY = y(north);
    r.buildingClass = cls;
    return r;
  }
  bool Visible(const TmqGlCityModelRecord& r, int32_t layerClass = 1) const {
    return tmq_gl_TiltedModelVisible(s_.get(), r, layerClass);
  }
  std::unique_ptr<TmqGlState> s_;
};

TEST_F(TiltedModelVisibility, ABuildingBeforeTheCameraIsLeftOutAndOnesAheadStand) {
  const Placed cases[] = {
      {"F ahead", 0, 100, true},
      {"V beside the vehicle", 30, 0, true},
      {"N before the camera", 0, -120, false},
      {"B behind the camera", 0, -260, false},
  };
  for (const Placed& c : cases) EXPECT_EQ(Visible(Building(c.east, c.north)), c.drawn) << c.name;
}

TEST_F(TiltedModelVisibility, RoadModelsOtherViewsAndAnOffCutAlwaysStand) {
  const TmqGlCityModelRecord near = Building(0, -120);
  EXPECT_TRUE(Visible(near, kTmqRoadModelClass));
  s_->control.bottomCutRow = -1;
  EXPECT_TRUE(Visible(near));
  s_->control.bottomCutRow = 440;
  s_->display.projectionKind = 1;
  EXPECT_TRUE(Visible(near));
}

TEST_F(TiltedModelVisibility, OnlyBuildingsThatCanReachIntoTheWindowStand) {
  s_->control.bottomCutRow = -1;
  const Placed cases[] = {
      {"ahead", 0, 100, true},
      {"far to the west", -600, 100, false},
      {"far to the east", 600, 100, false},
      {"beyond the top row", 0, 4000, false},
      // Its ground lies below the window, its walls rise into it.
      {"below the bottom row", 0, -150, true},
  };
  for (const Placed& c : cases) EXPECT_EQ(Visible(Building(c.east, c.north)), c.drawn) << c.name;
}

TEST_F(TiltedModelVisibility, AClassRowLimitsTheClassesAboveItsRow) {
  s_->control.classRowCount = 2;
  s_->control.classRows[0] = TmqGlClassRow{2, 200};  // above row 200 classes up to 2
  s_->control.classRows[1] = TmqGlClassRow{7, 480};  // elsewhere up to 7
  EXPECT_TRUE(Visible(Building(0, 100, 2)));
  EXPECT_FALSE(Visible(Building(0, 100, 3)));  // F stands above row 200
  EXPECT_TRUE(Visible(Building(30, 0, 5)));   // V stands below it
  EXPECT_FALSE(Visible(Building(30, 0, 8)));
}

}  // namespace
