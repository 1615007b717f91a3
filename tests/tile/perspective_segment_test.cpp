// Thick segments of a perspective window: hexagon corners projected through the
// camera, ends too narrow on screen made 5 pixels wide, unprojectable segments
// refused, and the per-row depths of the rows a segment covers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tile/raster/thick_segment.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"
#include "tile/view/view.h"

namespace {

class PerspectiveSegment : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = std::make_unique<TestWindow>(2, 800, 480, 0);
    r_ = t_->renderer();
    ASSERT_EQ(tmq_tile_BuildPenTables(r_), 0);
    TmqTileViewRect rect{0, 0, 799, 479, 400, 360};
    tmq_tile_InitViewRecord(r_, 114 * 3600000, 22 * 3600000, &rect, 10000, 0, 1, 45, &view_, nullptr);
    ASSERT_EQ(view_.Kind(), kViewKindPerspective);
    t_->win().rowWidthsOn = 1;
    tmq_tile_SetPen(r_, 0x0000FF, 1, 0, 0, 0x00FF00, 0);
  }
  // A segment between two view-plane points on the ground.
  TmqThickSegment Segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    TmqThickSegment s{};
    s.x0 = x0;
    s.y0 = y0;
    s.z0 = view_.cameraDistance;
    s.x1 = x1;
    s.y1 = y1;
    s.z1 = view_.cameraDistance;
    return s;
  }
  std::unique_ptr<TestWindow> t_;
  TmqTileRenderer* r_ = nullptr;
  TmqTileView view_;
};

TEST_F(PerspectiveSegment, NearEndsKeepTheirProjectedCornersFarEndsAreThickened) {
  const int32_t near = view_.planeQuad[3].y;  // bottom row of the visible ground
  const int32_t far = view_.planeQuad[0].y;   // top row
  ASSERT_GT(far, near);
  // Pen width 1: level width 17 on the ground.
  TmqThickSegment s = Segment(view_.planeOriginX, near, view_.planeOriginX, far);
  int32_t px = 0, py = 0;
  tmq_tile_ProjectPointF(&view_, view_.planeOriginX, near, view_.cameraDistance, &px, &py, nullptr, nullptr);
  ASSERT_EQ(tmq_tile_SetupThickSegment(r_, &view_, &s), 0);
  EXPECT_EQ(s.x0, px);
  EXPECT_EQ(s.y0, py);
  EXPECT_EQ(s.startWidth, 17);
  EXPECT_EQ(s.startThin, 0);
  EXPECT_GE(std::abs(s.cornerA.x - s.cornerB.x), 5);
  // The far end, 1:10,000 near the horizon, is narrower than 5 pixels on screen.
  EXPECT_EQ(s.endThin, 1);
  EXPECT_EQ(s.endWidth, 5);
  EXPECT_LE(std::abs(std::abs(s.cornerC.x - s.cornerD.x) - 5), 1);
  EXPECT_LT(s.y1, s.y0);  // the far end is higher on the screen

  // A segment wholly behind the camera cannot be placed.
  TmqThickSegment behind = Segment(0, -1000000, 100, -1000000);
  EXPECT_EQ(tmq_tile_SetupThickSegment(r_, &view_, &behind), -1);
}

TEST_F(PerspectiveSegment, RowDepthsFollowTheSegment) {
  const int32_t near = view_.planeQuad[3].y;
  const int32_t far = (view_.planeQuad[0].y + near) / 2;
  TmqThickSegment s = Segment(view_.planeOriginX, near, view_.planeOriginX, far);
  ASSERT_EQ(tmq_tile_SetupThickSegment(r_, &view_, &s), 0);
  for (int y = 0; y < 480; ++y) t_->RowDepthAt(y) = 1;
  tmq_tile_SetSegmentRowDepths(r_, &view_, &s, view_.planeOriginX, near, view_.planeOriginX, far);
  const int32_t top = std::max(std::min(s.y0, s.y1), 0), bottom = std::min(std::max(s.y0, s.y1), 479);
  ASSERT_LT(top, bottom);
  // Deeper (more negative camera depth) towards the top of the screen, even values only.
  for (int32_t y = top; y < bottom; ++y) {
    EXPECT_EQ(t_->RowDepthAt(y) & 1, 0) << y;
    EXPECT_LE(t_->RowDepthAt(y), t_->RowDepthAt(y + 1) + 2) << y;
  }
  EXPECT_LT(t_->RowDepthAt(top), 0);
  EXPECT_EQ(t_->RowDepthAt(0), 1);  // rows above the segment stay untouched

  // Fixed-depth mode writes the fixed depth, raised to -32000.
  t_->win().depthFlags = kDepthFixedMode;
  t_->win().fixedDepth = -32001;
  tmq_tile_SetSegmentRowDepths(r_, &view_, &s, view_.planeOriginX, near, view_.planeOriginX, far);
  EXPECT_EQ(t_->RowDepthAt(bottom), -32000);
  EXPECT_EQ(t_->RowDepthAt(top), -32000);
}

}  // namespace
