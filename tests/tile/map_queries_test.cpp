// Page queries of the map module: POI display categories and the shown-class list,
// the projection of a map polyline onto a window, the districts of a rectangle, the
// line from the vehicle to the browse centre and the release of the junction picture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "map_rig.h"
#include "tile/draw/draw.h"
#include "tile/draw/draw_settings.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"

namespace {

constexpr int32_t kX = 411084000, kY = 80568000;

int FillCategories(TmqPoiDisplayCategory* out, int32_t capacity) {
  const int32_t ids[] = {1921, 1925, 2000, 3000};
  int n = 0;
  for (int32_t id : ids) {
    if (n >= capacity) break;
    out[n] = TmqPoiDisplayCategory{};
    out[n++].classId = id;
  }
  return n;
}

class MapQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.Create(200, 100, 2);
    rig_.Start(kX, kY);
    s_ = rig_.state;
    s_->position = TmqHcMapPosition{kX, kY, 0, 0, 1, 0, 1, 1};
    tmq_hc_map_SetPoiSource(FillCategories);
  }
  void TearDown() override {
    tmq_hc_map_SetPoiSource(nullptr);
    rig_.Release();
  }
  MapRig rig_;
  std::unique_ptr<TmqTileRenderer>& renderer_ = rig_.renderer;
  std::unique_ptr<TmqCore>& core_ = rig_.core;
  TmqHcMapState* s_ = nullptr;
};

TEST_F(MapQueriesTest, PoiCategoriesFollowTheShownClassList) {
  int32_t classes[3] = {3000, 1921, 2500};
  ASSERT_EQ(tmq_hc_map_SetShownPoiClasses(classes, 3), 0);
  EXPECT_EQ(classes[0], 1921);  // sorted in the caller's array
  EXPECT_EQ(classes[2], 3000);
  ASSERT_EQ(tmq_hc_map_RebuildPoiCategoryList(), 4);
  TmqPoiDisplayCategory entry{};
  int32_t shown = -5;
  ASSERT_EQ(tmq_hc_map_GetPoiCategory(0, &entry, &shown), 0);
  EXPECT_EQ(entry.state, -1);  // the copy was taken before the state was resolved
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(tmq_hc_map_GetPoiCategory(0, &entry, nullptr), 0);
  EXPECT_EQ(entry.state, 1);  // position 1 in the shown list
  ASSERT_EQ(tmq_hc_map_GetPoiCategory(1, nullptr, &shown), 0);
  EXPECT_EQ(shown, 0);
  ASSERT_EQ(tmq_hc_map_GetPoiCategory(3, nullptr, &shown), 0);
  ASSERT_EQ(tmq_hc_map_GetPoiCategory(3, &entry, nullptr), 0);
  EXPECT_EQ(entry.state, 3);
  EXPECT_EQ(tmq_hc_map_GetPoiCategory(4, &entry, &shown), kMapBadArgument);  // index equal to the count
  int32_t listed[4] = {};
  int32_t count = 4;
  ASSERT_EQ(tmq_hc_map_ListShownPoiCategories(listed, &count, nullptr), 0);
  EXPECT_EQ(count, 2);  // 2000 is unresolved (-1), 1925 hidden
  EXPECT_EQ(listed[0], 1921);
  EXPECT_EQ(listed[1], 3000);
  ASSERT_EQ(tmq_hc_map_SetPoiCategoryState(99, 7), 0);  // outside: every entry
  count = 4;
  ASSERT_EQ(tmq_hc_map_ListShownPoiCategories(listed, &count, nullptr), 0);
  EXPECT_EQ(count, 4);
  count = 0;
  EXPECT_EQ(tmq_hc_map_ListShownPoiCategories(listed, &count, nullptr), kMapBadArgument);
  // (null, 0): all classes again.
  ASSERT_EQ(tmq_hc_map_SetShownPoiClasses(nullptr, 0), 0);
  EXPECT_EQ(s_->shownClassCount, 0);
  EXPECT_EQ(renderer_->display.word2 & 7u, 2u);
}

// The shown-class list reaches the renderer's point passes: a list draws
// only its classes, no list (or an empty one) every class.
TEST_F(MapQueriesTest, TheShownClassListDecidesWhichPoiClassesTheRendererDraws) {
  ASSERT_EQ(tmq_tile_InitMapDrawing(renderer_.get()), 0);
  EXPECT_EQ(tmq_tile_IsPointClassShown(renderer_.get(), 1301), 1) << "every class before a list";
  int32_t classes[2] = {1501, 1301};
  ASSERT_EQ(tmq_hc_map_SetShownPoiClasses(classes, 2), 0);
  struct Case {
    int32_t cls;
    int shown;
  };
  for (const Case& c : {Case{1301, 1}, Case{1501, 1}, Case{1101, 0}, Case{1302, 0}})
    EXPECT_EQ(tmq_tile_IsPointClassShown(renderer_.get(), c.cls), c.shown) << c.cls;
  for (const auto& list : {std::vector<int32_t>{}, std::vector<int32_t>{-1}}) {
    std::vector<int32_t> ids = list;
    ASSERT_EQ(tmq_hc_map_SetShownPoiClasses(ids.empty() ? classes : nullptr, ids.empty() ? 0 : -1), 0);
    EXPECT_EQ(tmq_tile_IsPointClassShown(renderer_.get(), 1101), 1) << "every class again";
  }
  tmq_tile_FreeMapDrawing(renderer_.get());
}

void Collect(intptr_t user, const int32_t* p, int32_t n, int window) {
  auto* runs = reinterpret_cast<std::vector<std::vector<int32_t>>*>(user);
  runs->emplace_back(p, p + 2 * n);
  runs->back().push_back(window);
}

TEST_F(MapQueriesTest, ProjectedPolylineCrossingTheWindowIsOneClippedRun) {
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  const int32_t* w = s_->widenedRect;
  ASSERT_LT(w[0], w[2]);
  const int32_t midY = (w[1] + w[3]) / 2;  // the rectangle's north edge comes first
  const int32_t points[4] = {w[0] - 1000, midY, w[2] + 1000, midY};
  int32_t out[4];
  std::vector<std::vector<int32_t>> runs;
  ASSERT_EQ(tmq_hc_map_ProjectPolyline(points, out, 2, Collect, reinterpret_cast<intptr_t>(&runs), 1), 0);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 5u);  // two points and the window
  EXPECT_LT(runs[0][0], runs[0][2]);
  EXPECT_EQ(runs[0][4], 1);
  EXPECT_EQ(tmq_hc_map_ProjectPolyline(points, out, 0, Collect, 0, 1), kMapBadArgument);
  EXPECT_EQ(tmq_hc_map_ProjectPolyline(points, out, 2, nullptr, 0, 1), kMapBadArgument);
  int32_t codes[4], count = 0;
  EXPECT_EQ(tmq_hc_map_FindDistrictsInRect(w, 2, codes, &count), kMapBadArgument);
}

TEST_F(MapQueriesTest, CentreLineWhileBrowsingAndDragging) {
  TmqHcMapCenterLine line{};
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  EXPECT_EQ(tmq_hc_map_GetCenterDistance(1, &line), -1);  // not browsing, no destination
  EXPECT_EQ(line.distance, -1);
  ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  s_->browseX = kX + 32400;  // about 1 km east
  s_->browseY = kY;
  ASSERT_EQ(tmq_hc_map_GetCenterDistance(1, &line), 0);
  EXPECT_NEAR(line.distance, 925, 40);
  ASSERT_EQ(tmq_hc_map_DragMap(1, 100, 50), 0);
  EXPECT_EQ(tmq_hc_map_GetCenterDistance(1, &line), 45);
  EXPECT_EQ(tmq_hc_map_GetCenterDistance(1, nullptr), kMapBadArgument);
}

// Not browsing, the line runs from the vehicle to the last point of the current
// history track; a current track without points, or none, leaves no target here.
TEST_F(MapQueriesTest, CentreLineTowardsTheCurrentTrack) {
  static std::vector<int32_t> points;
  points = {kX - 3000, kY, kX + 6000, kY};
  TmqHcMapUserData ud{};
  ud.trackCurrentIndex = [] { return int32_t{0}; };
  ud.trackInfo = [](int32_t index, TmqHcMapTrackInfo* out) {
    if (index != 0) return 22;
    *out = {static_cast<uint32_t>(points.size() / 2) << 16, points.data()};
    return 0;
  };
  tmq_hc_map_SetUserData(&ud);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  TmqHcMapCenterLine line{};
  ASSERT_EQ(tmq_hc_map_GetCenterDistance(1, &line), 0);
  EXPECT_EQ(line.distance, -1);
  EXPECT_GT(line.second[0], line.first[0]) << "the track ends east of the vehicle";
  EXPECT_NEAR(line.second[1], line.first[1], 1);
  points.clear();
  EXPECT_EQ(tmq_hc_map_GetCenterDistance(1, &line), -1);
  tmq_hc_map_SetUserData(nullptr);
}

TEST_F(MapQueriesTest, JunctionPictureReleaseByType) {
  const struct {
    int type;
    bool buffer, routeView;
    uint32_t stateAfter;
    bool bufferAfter;
  } cases[] = {{3, true, true, 2, false}, {1, true, true, 1, true},   {1, false, true, 2, false},
               {2, true, true, 2, true},  {2, true, false, 2, false}, {0, true, true, 0, false}};
  for (const auto& c : cases) {
    s_->redraw = (s_->redraw & ~3u) | 1u;
    if (c.buffer && !s_->junctionPixels) {
      s_->junctionPixels = static_cast<uint16_t*>(std::calloc(4, 2));
      s_->junctionPixelsWidth = s_->junctionPixelsHeight = 2;
    }
    s_->mode2 = c.routeView ? (s_->mode2 | kMode2RouteView) : (s_->mode2 & ~kMode2RouteView);
    tmq_hc_map_ReleaseSnapshot(s_, c.type);
    EXPECT_EQ(s_->redraw & 3u, c.stateAfter) << "type " << c.type;
    EXPECT_EQ(s_->junctionPixels != nullptr, c.bufferAfter) << "type " << c.type;
    tmq_hc_map_ReleaseJunctionPicture(s_);
  }
}

}  // namespace
