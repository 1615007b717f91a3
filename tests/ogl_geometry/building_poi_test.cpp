// Building names of the 3-D city: which drawn models the detail rings admit,
// and what a kept building POI holds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core_block.h"
#include "ogl_geometry/window_view_fixture.h"
#include "tile/dyna/dyna.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/model/model_format.h"
#include "tile/ogl/scene/gl_city.h"
#include "tile/render/window_view.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

namespace {

// A drawable model header with a name behind it and a height of 20 m.
std::vector<uint8_t> Model(const char* name) {
  const size_t n = std::strlen(name);
  std::vector<uint8_t> m(kDrawHeaderSize + ((n + 3) & ~size_t{3}), 0);
  wr_i32(m.data() + kDrawHeight, 20 * 65536);
  wr_u32(m.data() + kDrawName, 1u | static_cast<uint32_t>(n) << 1 | static_cast<uint32_t>(kDrawHeaderSize) << 7);
  wr_u16(m.data() + kDrawClass, kTmqPackedModelClass);
  std::memcpy(m.data() + kDrawHeaderSize, name, n);
  return m;
}

class BuildingPoiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::make_unique<TmqGlState>();
    city_ = std::make_unique<TmqGlCity>();
    const int32_t visible[4] = {-1000, -1000, 1000, 1000};
    std::memcpy(state_->display.visibleRect, visible, sizeof visible);
  }
  // Ring i: class limit and half size around (0, 0).
  void Ring(int i, uint32_t limit, int32_t half) {
    state_->control.rings[i] = limit;
    const int32_t r[4] = {-half, -half, half, half};
    std::memcpy(state_->display.detailRects[i], r, sizeof r);
    state_->control.ringCount = static_cast<int16_t>(i + 1);
  }
  TmqGlCityModelRecord Record(int32_t buildingClass, int32_t x, int32_t y) {
    TmqGlCityModelRecord r;
    r.modelId = 1, r.anchorX = x, r.anchorY = y;
    r.minX = x - 10, r.maxX = x + 11, r.minY = y - 20, r.maxY = y + 21;
    r.buildingClass = buildingClass;
    return r;
  }
  std::unique_ptr<TmqGlState> state_;
  std::unique_ptr<TmqGlCity> city_;
};

TEST_F(BuildingPoiTest, TheFirstRingThatHoldsTheClassAndTheAnchorAdmits) {
  Ring(0, 3, 100);
  Ring(1, 7, 500);
  const std::vector<uint8_t> m = Model("Tower");
  struct Case {
    int32_t cls, x;
    int kept;
  } cases[] = {
      {5, 50, 1},   // beyond the inner ring's class, inside the outer ring
      {2, 50, 1},   // inside the inner ring
      {5, 600, 0},  // outside both
      {8, 50, 0},   // above every ring's class
  };
  for (const Case& c : cases) {
    city_->poiCount = 0;
    const TmqGlCityModelRecord r = Record(c.cls, c.x, 0);
    EXPECT_EQ(tmq_gl_AddBuildRect(state_.get(), city_.get(), &r, m.data()), 0);
    EXPECT_EQ(city_->poiCount, c.kept) << c.cls << " at " << c.x;
  }
}

TEST_F(BuildingPoiTest, WithoutRingsNothingIsLabelled) {
  const std::vector<uint8_t> m = Model("Tower");
  const TmqGlCityModelRecord r = Record(1, 0, 0);
  EXPECT_EQ(tmq_gl_AddBuildRect(state_.get(), city_.get(), &r, m.data()), 0);
  EXPECT_EQ(city_->poiCount, 0);
}

TEST_F(BuildingPoiTest, AKeptPoiHoldsTheCentreHeightAndName) {
  const std::vector<uint8_t> m = Model("Sha Tin Hall");  // 12 bytes
  const TmqGlCityModelRecord r = Record(2, 0, 0);
  ASSERT_EQ(tmq_gl_AddBuildPoi(state_.get(), city_.get(), -1, &r, m.data()), 0);
  ASSERT_EQ(city_->poiCount, 1);
  const TmqGlBuildingPoi& p = city_->pois[0];
  EXPECT_EQ(p.x, 0);  // (-10 + 11) >> 1
  EXPECT_EQ(p.y, 0);  // (-20 + 21) >> 1
  EXPECT_FLOAT_EQ(p.height, 20.0f);
  EXPECT_EQ(p.value, -1);
  EXPECT_EQ(p.buildingClass, 2);
  EXPECT_STREQ(p.name, "Sha Tin Hall");
  EXPECT_EQ(p.name[12], 0);
  EXPECT_EQ(p.name[13], 0);
  // A model without a name, or whose centre lies outside the view, is passed over.
  const std::vector<uint8_t> unnamed = Model("");
  EXPECT_EQ(tmq_gl_AddBuildPoi(state_.get(), city_.get(), -1, &r, unnamed.data()), 0);
  const TmqGlCityModelRecord far = Record(2, 5000, 0);
  EXPECT_EQ(tmq_gl_AddBuildPoi(state_.get(), city_.get(), -1, &far, m.data()), 0);
  EXPECT_EQ(city_->poiCount, 1);
}

// A software window (render kind 0) keeps the name of a building whose box
// on its screen reaches below the label row limit only.
TEST_F(BuildingPoiTest, ASoftwareWindowKeepsBuildingsReachingBelowTheLabelRowLimit) {
  window_view::Fixture w(0, 40);
  TmqGlState* s = w.s.get();
  s->control.labelRowLimit = 100;
  const int32_t visible[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  std::memcpy(s->display.visibleRect, visible, sizeof visible);
  const std::vector<uint8_t> m = Model("Tower");
  struct Case {
    const char* name;
    int32_t north;  // map units of its centre north of the view's centre
    bool kept;
  } cases[] = {{"near, rows about 230", 2000, true}, {"far, rows about 20", 80000, false}};
  for (const Case& c : cases) {
    city_->poiCount = 0;
    const TmqGlCityModelRecord r = Record(2, window_view::kCentreX, window_view::kCentreY + c.north);
    ASSERT_EQ(tmq_gl_AddBuildPoi(s, city_.get(), -1, &r, m.data()), 0) << c.name;
    EXPECT_EQ(city_->poiCount, c.kept ? 1 : 0) << c.name;
  }
}

TEST_F(BuildingPoiTest, TheListAndTheNameHaveTheirLimits) {
  const std::vector<uint8_t> m = Model("Tower");
  const TmqGlCityModelRecord r = Record(2, 0, 0);
  city_->poiCount = kGlBuildingPois;
  EXPECT_EQ(tmq_gl_AddBuildPoi(state_.get(), city_.get(), -1, &r, m.data()), TMQ_GL_FULL);
  city_->poiCount = 0;
  const std::vector<uint8_t> longName = Model("A name of forty bytes, one byte too lon");  // 39
  EXPECT_EQ(tmq_gl_AddBuildPoi(state_.get(), city_.get(), -1, &r, longName.data()), 0);
  const std::vector<uint8_t> tooLong = Model("A name of forty bytes, one byte too long");  // 40
  EXPECT_EQ(tmq_gl_AddBuildPoi(state_.get(), city_.get(), -1, &r, tooLong.data()), TMQ_GL_FULL);
  EXPECT_EQ(city_->poiCount, 1);
}

// The kept buildings handed to the label lists, emptied first: a top on the
// screen is labelled there, one above the screen on the label row limit, one
// behind the camera or beside the screen not at all.
TEST_F(BuildingPoiTest, KeptTopsOnTheScreenBecomeBuildingLabelsOfTheLists) {
  auto r = std::make_unique<TmqTileRenderer>();
  auto t = std::make_unique<TmqStyleTables>();
  t->textStyles[1] = TmqTextStyle{10, 3, 0, 0};
  t->labelRuleCount = 1;
  t->labelRules[0] = TmqLabelRule{0, 0, 1, 1};
  r->style = t.get();
  TmqTileView v;
  const TmqTileViewRect rect{0, 40, 799, 479, 400, 260};
  tmq_tile_InitViewRecord(r.get(), 0, 0, &rect, 10000, 0, 0, 0, &v, nullptr);
  void* block = std::calloc(1, tmq_gl_ContextBytes());
  ASSERT_NE(block, nullptr);
  auto* c = static_cast<TmqGlContext*>(block);
  c->state = state_.get();
  state_->control.labelRowLimit = 60;
  TmqEngine engine{};
  engine.rendererRecord = r.get();
  engine.glContext = c;
  r->dynaText.counts[kDynaPoiList] = 1;  // a record of an earlier frame
  struct Case {
    const char* name;
    int16_t x, y;
    bool onScreen;
  } cases[] = {{"Shown", 300, 200, true}, {"Above", 500, 10, true}, {"Behind", 300, 300, false},
               {"Beside", 900, 200, true}};
  city_->poiCount = 0;
  for (const Case& k : cases) {
    TmqGlBuildingPoi& p = city_->pois[city_->poiCount];
    p = TmqGlBuildingPoi{};
    p.buildingClass = 3;
    p.x = 1000 * (city_->poiCount + 1);
    std::strcpy(p.name, k.name);
    p.screenX = k.x, p.screenY = k.y;
    p.onScreen = k.onScreen;
    ++city_->poiCount;
  }
  EXPECT_EQ(tmq_gl_AddBuildPoiToDynaText(&engine, &v, city_.get()), 2);
  EXPECT_EQ(city_->namesLabelled, 2);
  ASSERT_EQ(r->dynaText.counts[kDynaPoiList], 2);
  const TmqDynaText& shown = r->dynaText.records[kDynaPoiList][0];
  const TmqDynaText& above = r->dynaText.records[kDynaPoiList][1];
  EXPECT_EQ(std::u16string(shown.text), u"Shown");
  EXPECT_EQ(shown.classCode, kBuildingClassBase + 3);
  EXPECT_EQ(shown.Kinds(), kDynaPoiPerspective);
  EXPECT_EQ((shown.box.left + shown.box.right) / 2, 300);
  EXPECT_EQ(std::u16string(above.text), u"Above");
  EXPECT_EQ((above.box.top + above.box.bottom) / 2, 60);
  std::free(block);
}

}  // namespace
