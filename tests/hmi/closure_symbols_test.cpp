// Closed roads over the map: the scale buckets, the pens, the arrows along a
// closed section, the blinking marker and the hit list they are drawn from.
#include "hmi/closures/closure_symbols.h"

#include <gtest/gtest.h>

#include <vector>

#include "hmi/closures/closure_data.h"
#include "hmi/map_view/map_view_services.h"

namespace {

int g_level = 0;
std::vector<int32_t> g_drawn;

class ClosureSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = tmq_hmi_MapViewServices();
    TmqMapViewServices& s = tmq_hmi_MapViewServices();
    s.scaleLevel = [] { return g_level; };
    s.pictureSize = [](int32_t, int32_t* w, int32_t* h) {
      *w = 8, *h = 8;
      return 0;
    };
    s.drawPicture = [](int32_t picture, int32_t, int32_t, int) { g_drawn.push_back(picture); };
    g_drawn.clear();
    tmq_hmi_ResetClosureBlink();
  }
  void TearDown() override {
    tmq_hmi_MapViewServices() = saved_;
    tmq_hmi_ResetClosureBlink();
  }
  TmqMapViewServices saved_{};
};

TEST_F(ClosureSymbolsTest, ScaleLevelsFallIntoSevenBuckets) {
  const int levels[][2] = {{-1, 7}, {0, 7}, {1, 6}, {3, 5}, {6, 4}, {9, 3}, {11, 2}, {12, 1}, {20, 1}};
  for (const auto& l : levels) EXPECT_EQ(tmq_hmi_ScaleBucket(l[0]), l[1]) << "level " << l[0];
}

TEST_F(ClosureSymbolsTest, PensAndArrowsByBucket) {
  struct Case {
    int bucket;
    int32_t line, edge, arrow;
  };
  const Case cases[] = {{0, 0, 0, 0},     {1, 0, 0, 0},     {2, 6, 2, 71910}, {3, 6, 2, 71910}, {4, 6, 2, 71910},
                        {5, 7, 3, 68290}, {6, 9, 3, 69850}, {7, 15, 3, 71410}, {8, 0, 0, 0}};
  for (const Case& c : cases) {
    int32_t line = -1, edge = -1;
    tmq_hmi_ClosurePenWidths(c.bucket, &line, &edge);
    EXPECT_EQ(line, c.line) << "bucket " << c.bucket;
    EXPECT_EQ(edge, c.edge) << "bucket " << c.bucket;
    EXPECT_EQ(tmq_hmi_ClosureArrowBase(c.bucket), c.arrow) << "bucket " << c.bucket;
  }
}

// The arrow's picture: no direction below bucket 5, else the direction in
// steps of 10 degrees; nothing on the screen's edges.
TEST_F(ClosureSymbolsTest, ArrowPicturesFollowTheLineDirection) {
  const int32_t c95 = -89;  // cos(95 degrees) x 1024
  struct Case {
    const char* what;
    int bucket;
    int32_t x, y, sine, cosine;
    int32_t picture;
  };
  const Case cases[] = {
      {"bucket 6, 95 degrees with a negative sine: 360 - 95, step 26", 6, 100, 100, -1, c95, (69850 + 260) * 100},
      {"bucket 6, 95 degrees upwards: step 9", 6, 100, 100, 1, c95, (69850 + 90) * 100},
      {"bucket 7, straight east", 7, 100, 100, 1, 1024, 71410 * 100},
      {"bucket 4 has one picture for every direction", 4, 100, 100, -1, c95, 71910 * 100},
      {"the screen's last column", 6, 799, 100, 1, 1024, 0},
      {"beyond the last column is drawn", 6, 800, 100, 1, 1024, (69850 + 0) * 100},
      {"the first columns", 6, 1, 100, 1, 1024, 0},
      {"the last row", 6, 100, 479, 1, 1024, 0},
      {"bucket 1 has no arrows", 1, 100, 100, 1, 1024, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hmi_ClosureArrowPicture(c.bucket, c.x, c.y, c.sine, c.cosine, 800, 480), c.picture) << c.what;
}

// Three successive markers in bucket 1 blink through their phases and the
// fourth starts again; the answer tells the wide buckets from the detailed ones.
TEST_F(ClosureSymbolsTest, MarkersBlinkThroughThreePhases) {
  g_level = 12;
  const int32_t at[2] = {100, 100};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tmq_hmi_DrawClosureMarker(at, 0), 0);
  EXPECT_EQ(g_drawn, (std::vector<int32_t>{6665000, 6660000, 6656000, 6665000}));
  g_drawn.clear();
  g_level = 0;
  EXPECT_EQ(tmq_hmi_DrawClosureMarker(at, 0), 1);
  g_level = 6;
  EXPECT_EQ(tmq_hmi_DrawClosureMarker(at, 0), 1);
  EXPECT_EQ(g_drawn, (std::vector<int32_t>{6524000, 6512000}));
}

// The hit list keeps at most its capacity; without a route or closure data
// nothing of it is drawn.
TEST_F(ClosureSymbolsTest, TheHitListKeepsItsCapacity) {
  std::vector<TmqHmiClosureHit> hits(kHmiClosureHitCapacity + 20, TmqHmiClosureHit{kHmiHitContinues | (5u << 2), 77});
  tmq_hmi_SetClosureHits(hits.data(), static_cast<int32_t>(hits.size()));
  const TmqHmiClosureHit* kept = nullptr;
  EXPECT_EQ(tmq_hmi_ClosureHitList(&kept), kHmiClosureHitCapacity);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept[0].cell, 77);
  tmq_hmi_SetClosureHits(nullptr, 0);
  EXPECT_EQ(tmq_hmi_ClosureHitList(&kept), 0);
  // No route, no closure data: nothing is drawn, and the call answers 0.
  EXPECT_EQ(tmq_hmi_DrawClosureSections(0), 0);
  EXPECT_TRUE(g_drawn.empty());
}

}  // namespace
