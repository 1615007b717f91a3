// Overlay polylines: the runs a window shows of a map polyline (clipped at the
// window's edge, thinned by the line's width), drawing into a software window,
// the order of the route items and the label-request cache.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tile/module/overlay_lines.h"
#include "tile/render/render.h"

namespace {

using Points = std::vector<int32_t>;
// The host pointer carries the vector of runs through the C-style callback. n counts points, so 2
// * n coordinates are copied out of p, and each call appends one run.
void Collect(void* host, const int32_t* p, int32_t n) { static_cast<std::vector<Points>*>(host)->emplace_back(p, p + 2 * n); }

// The view's map rectangle is the square (0, 0)-(100, 100).
const TmqViewMapRect kRect{0, 0, 100, 100};

// Gathers the emitted runs in order. The points are flat x, y pairs, so the point count is half
// the vector's size, and thin is passed for both thinning distances.
std::vector<Points> Runs(const std::vector<int32_t>& pts, int32_t thin, bool clip, bool allInside = false) {
  std::vector<Points> runs;
  tmq_tile_OverlayRuns(&kRect, pts.data(), static_cast<int32_t>(pts.size() / 2), thin, thin, clip, allInside, Collect,
                       &runs);
  return runs;
}

// Where a line leaves and enters, clipping cuts both segments at y = 100: (50, 50)-(50, 150) ends
// at (50, 100), and (50, 150)-(90, 50) is halfway down there, so the second run starts at x = 70.
// Unclipped, the outside point (50, 150) ends one run and begins the next. Thinning still keeps
// the last point: (14, 14) is only 4 from (10, 10) on each axis, and (21, 13) only 1 from (20,
// 12).
TEST(OverlayRuns, RunsOfAPolylineAcrossTheView) {
  const struct {
    const char* what;
    std::vector<int32_t> points;
    int32_t thin;
    bool clip;
    std::vector<Points> runs;
  } cases[] = {
      {"two outside points whose segment crosses", {-50, 50, 150, 50}, 0, true, {{0, 50, 100, 50}}},
      {"the same without clipping", {-50, 50, 150, 50}, 0, false, {{-50, 50, 150, 50}}},
      {"two outside points that miss", {-50, -50, -10, 150}, 0, true, {}},
      {"leaving and entering", {10, 10, 50, 50, 50, 150, 90, 50}, 0, true,
       {{10, 10, 50, 50, 50, 100}, {70, 100, 90, 50}}},
      {"leaving and entering without clipping", {10, 10, 50, 50, 50, 150, 90, 50}, 0, false,
       {{10, 10, 50, 50, 50, 150}, {50, 150, 90, 50}}},
      {"points nearer than the thinning distance", {10, 10, 11, 11, 12, 12, 13, 12, 14, 14}, 5, true,
       {{10, 10, 14, 14}}},
      {"the thinning keeps points a distance apart", {10, 10, 11, 11, 20, 12, 21, 13}, 5, true,
       {{10, 10, 20, 12, 21, 13}}},
  };
  // Comparing whole vectors checks the number and order of the runs as well as their points.
  for (const auto& c : cases) EXPECT_EQ(Runs(c.points, c.thin, c.clip), c.runs) << c.what;
  // Every point counts as inside (points in scene space).
  EXPECT_EQ(Runs({-50, 50, 150, 50}, 0, true, true), (std::vector<Points>{{-50, 50, 150, 50}}));
}

TEST(RouteItems, SortedByKeyLargestFirstKeepingEqualKeysInOrder) {
  // The first value of each item is its starting position, which tells the two items of key 9
  // apart after sorting. An unstable sort could swap tags 1 and 2.
  TmqRouteItem items[4] = {{5, {0}}, {9, {1}}, {9, {2}}, {1, {3}}};
  tmq_tile_SortRouteItems(items, 4);
  const int32_t keys[4] = {9, 9, 5, 1}, tags[4] = {1, 2, 0, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].key, keys[i]);
    EXPECT_EQ(items[i].values[0], tags[i]);
  }
}

// The steps share one cache and depend on their order: a result of 1 means the request was new and
// replaced the cached one, 0 that the cached rectangle already covered it.
TEST(LabelRequests, SameOrInnerRequestLeavesTheBitClear) {
  TmqTileRenderer r;
  TmqLabelRequestCache cache;
  TmqLabelRequest q{3, 0x00F00140u, {0, 0, 799, 479}, 0};
  EXPECT_EQ(tmq_tile_UpdateLabelRequest(&r, &cache, 7, &q), 1);
  EXPECT_NE(r.flagWord & kRendererLabelRequest, 0u);
  // This call must clear the bit that the first one set, not merely leave it alone.
  EXPECT_EQ(tmq_tile_UpdateLabelRequest(&r, &cache, 7, &q), 0);
  EXPECT_EQ(r.flagWord & kRendererLabelRequest, 0u);
  // The second field differs from the one in q, yet the request still counts as covered.
  TmqLabelRequest inner{3, 0, {10, 10, 700, 400}, 0};
  EXPECT_EQ(tmq_tile_UpdateLabelRequest(&r, &cache, 7, &inner), 0);
  TmqLabelRequest larger{3, 0, {0, 0, 1023, 599}, 0};
  EXPECT_EQ(tmq_tile_UpdateLabelRequest(&r, &cache, 7, &larger), 1);
  EXPECT_EQ(cache.rect[2], 1023);  // the larger rectangle is the cached one now
  // Covered again, since 799 x 479 lies within the cached 1023 x 599.
  EXPECT_EQ(tmq_tile_UpdateLabelRequest(&r, &cache, 7, &q), 0);
  EXPECT_EQ(tmq_tile_UpdateLabelRequest(&r, &cache, 8, &q), 1);  // another key c
}

TEST(OverlayPolyline, SoftwareWindowChecks) {
  auto r = std::make_unique<TmqTileRenderer>();
  r->mainWindow = r->linkedWindow = 1;
  ASSERT_EQ(tmq_tile_InitDefaults(r.get()), 0);
  ASSERT_EQ(tmq_tile_CreateWindow(r.get(), 64, 64, 4, 5, nullptr), 1);
  ASSERT_EQ(tmq_tile_ClearWindow(r.get(), 0xFFFFFFFFu, 1), 0);
  TmqMapWindowInfo info{};
  ASSERT_EQ(tmq_tile_GetWindowInfo(r.get(), 1, &info), 0);
  // A copy of the cleared window, against which the later checks tell whether anything was drawn.
  const std::vector<uint8_t> before(info.pixels, info.pixels + info.stride * info.height);
  const int32_t pts[4] = {0, 0, 10, 10};
  int32_t buffer[4];
  const int texture = 1;
  // Passing a texture to a software window is refused with -3, and the pixels stay untouched.
  EXPECT_EQ(tmq_tile_DrawOverlayPolyline(r.get(), pts, buffer, 2, 0xFF0000FFu, 0xFF000000u, 3, 1, &texture, 1, 0, 1),
            -3);
  EXPECT_EQ(std::vector<uint8_t>(info.pixels, info.pixels + info.stride * info.height), before);
  EXPECT_EQ(tmq_tile_DrawOverlayPolyline(r.get(), pts, buffer, 1, 0, 0, 3, 1, nullptr, 1, 0, 1), -2);
  EXPECT_EQ(tmq_tile_DrawOverlayPolyline(r.get(), pts, nullptr, 2, 0, 0, 3, 1, nullptr, 1, 0, 1), -2);
  // Window 9 was never created, hence -8; the two calls above fail with -2 for a single point and
  // for a null buffer.
  EXPECT_EQ(tmq_tile_DrawOverlayPolyline(r.get(), pts, buffer, 2, 0, 0, 3, 1, nullptr, 1, 0, 9), -8);
  // A single point is no error here, unlike in the overlay call.
  EXPECT_EQ(tmq_tile_DrawScreenPolyline(r.get(), pts, 1, 0, 0, 3, 1, 1), 0);
  EXPECT_EQ(tmq_tile_DrawScreenPolyline(r.get(), pts, 2, 0, 0, 3, 1, 9), -8);
  // A screen line across the window changes its pixels.
  const int32_t line[4] = {2, 32, 61, 32};
  EXPECT_EQ(tmq_tile_DrawScreenPolyline(r.get(), line, 2, 0xFF0000FFu, 0xFF000000u, 3, 5, 1), 0);
  EXPECT_NE(std::vector<uint8_t>(info.pixels, info.pixels + info.stride * info.height), before);
  tmq_tile_CloseAllWindows(r.get());
  tmq_tile_FreeRenderer(r.get());
}

}  // namespace
