// Window views: map and screen round trips over a whole 800x480 window in flat,
// rotated and tilted views, view requests, DPI scaling, pitch, scale steps, the
// per-level class table and the per-frame view update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "tile/render/render.h"
#include "tile/style/style_tables.h"
#include "tile/view/view.h"

namespace {

constexpr int32_t kBeijingX = 419040000;  // 116.4 E
constexpr int32_t kBeijingY = 143640000;  // 39.9 N

class RenderViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = std::make_unique<TmqTileRenderer>();
    r_->screenWidth = 800;
    r_->screenHeight = 480;
    r_->dpiX = 0;
    r_->dpiY = 0;
    ASSERT_EQ(tmq_tile_InitDefaults(r_.get()), 0);
    main_ = tmq_tile_CreateWindow(r_.get(), 800, 480, 2, 5, nullptr);
    ASSERT_EQ(main_, 1);
    r_->mainWindow = main_;
    r_->linkedWindow = main_;
  }
  void TearDown() override {
    tmq_tile_api_Free(r_.get());
    tmq_tile_CloseAllWindows(r_.get());
    tmq_tile_FreeRenderer(r_.get());
  }
  TmqTileViewRequest Request(int32_t scale, int32_t rotation, int32_t threeD, int32_t pitch) const {
    return TmqTileViewRequest{kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, scale, threeD, pitch, rotation};
  }

  std::unique_ptr<TmqTileRenderer> r_;
  int main_ = 0;
};

struct RoundTripCase {
  const char* name;
  int32_t scale;
  int32_t rotation;
  int32_t threeD;
  int32_t pitch;
};

class RenderRoundTripTest : public RenderViewTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Every pixel of the window goes to the map and back to itself; tilted views convert
// the pixels below the horizon (the ground the camera sees) and refuse the sky.
TEST_P(RenderRoundTripTest, EveryPixelComesBack) {
  const RoundTripCase& c = GetParam();
  const TmqTileViewRequest q = Request(c.scale, c.rotation, c.threeD, c.pitch);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  int64_t converted = 0, moved = 0;
  int32_t firstGroundRow = -1;
  for (int32_t row = 0; row < 480; ++row) {
    for (int32_t col = 0; col < 800; ++col) {
      int32_t x = 0, y = 0;
      if (tmq_tile_ScreenToMapInWindow(r_.get(), col, row, &x, &y, main_) != 0) continue;
      if (firstGroundRow < 0) firstGroundRow = row;
      ++converted;
      int32_t c2 = -1, r2 = -1;
      ASSERT_EQ(tmq_tile_MapToScreenInWindow(r_.get(), x, y, &c2, &r2, nullptr, main_), 0);
      if (c2 != col || r2 != row) {
        if (moved < 5) ADD_FAILURE() << c.name << ": (" << col << ", " << row << ") came back as (" << c2 << ", " << r2 << ")";
        ++moved;
      }
    }
  }
  EXPECT_EQ(moved, 0);
  if (c.threeD == 0) {
    EXPECT_EQ(converted, 800 * 480);
  } else {
    // Below the horizon every row converts whole.
    ASSERT_GE(firstGroundRow, 0);
    EXPECT_EQ(converted, int64_t{800} * (480 - firstGroundRow));
  }
}

// The window conversions use the camera the drawing uses: a map point converts to
// within three pixels of where the drawing's own transform puts it (that transform
// truncates each of its fixed-point terms).
TEST_P(RenderRoundTripTest, PointsLieWhereTheDrawingPutsThem) {
  const RoundTripCase& c = GetParam();
  const TmqTileViewRequest q = Request(c.scale, c.rotation, c.threeD, c.pitch);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  const TmqTileView* v = r_->windows[main_].view;
  int32_t worst = 0, compared = 0;
  for (int32_t row = 0; row < 480; row += 7) {
    for (int32_t col = 0; col < 800; col += 7) {
      int32_t x = 0, y = 0;
      if (tmq_tile_ScreenToMapInWindow(r_.get(), col, row, &x, &y, main_) != 0) continue;
      int32_t dc = 0, dr = 0;
      if (tmq_tile_MapToScreen(v, x, y, &dc, &dr) != 0) continue;
      worst = std::max({worst, std::abs(dc - col), std::abs(dr - row)});
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_LE(worst, 3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Views, RenderRoundTripTest,
                         ::testing::Values(RoundTripCase{"flat", 10000, 0, 0, 0},
                                           RoundTripCase{"flat fine", 1000, 0, 0, 0},
                                           RoundTripCase{"flat coarse", 2000000, 0, 0, 0},
                                           RoundTripCase{"rotated", 10000, 37, 0, 0},
                                           RoundTripCase{"tilted", 10000, 0, 1, 40},
                                           RoundTripCase{"tilted rotated", 20000, 300, 1, 60}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (ch == ' ') ch = '_';
                           return n;
                         });

TEST_F(RenderViewTest, PointsAndPixelsFollowTheVerticalDpi) {
  r_->dpiY = 90;
  EXPECT_EQ(tmq_tile_ScaleToPixels(r_.get(), 12), 15);
  EXPECT_EQ(tmq_tile_PixelsToScale(r_.get(), 15), 12);
  EXPECT_FLOAT_EQ(tmq_tile_ScaleToPixelsF(r_.get(), 8), 10.0f);
  // A DPI of 0 or below would divide by zero: refused.
  for (int32_t dpi : {0, -90}) {
    r_->dpiY = dpi;
    EXPECT_EQ(tmq_tile_ScaleToPixels(r_.get(), 12), -1);
    EXPECT_EQ(tmq_tile_PixelsToScale(r_.get(), 15), -1);
    EXPECT_FLOAT_EQ(tmq_tile_ScaleToPixelsF(r_.get(), 12), -1.0f);
  }
}

TEST_F(RenderViewTest, StartUpFillsZeroDpiAndRefusesAnEmptyScreen) {
  EXPECT_EQ(r_->dpiX, 90);
  EXPECT_EQ(r_->dpiY, 90);
  EXPECT_EQ(r_->defaultScale, 8000);
  EXPECT_EQ(r_->fieldOfView, 60);
  EXPECT_EQ(r_->pitch, 60);
  EXPECT_EQ(r_->eyeDistance, 300);
  EXPECT_NEAR(r_->pixelsPerMetre, 90 * 39.37008, 1e-9);
  for (auto [w, h] : {std::pair{0, 480}, std::pair{800, 0}, std::pair{-800, 480}}) {
    TmqTileRenderer other;
    other.screenWidth = w;
    other.screenHeight = h;
    EXPECT_EQ(tmq_tile_InitDefaults(&other), -3) << w << "x" << h;
    EXPECT_EQ(other.ready, 0);
  }
}

TEST_F(RenderViewTest, ViewsRefuseScalesAndPitchesThatDivideByZero) {
  TmqTileViewRequest q = Request(0, 0, 0, 0);
  EXPECT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), -3);
  q = Request(10000, 0, 1, 90);
  EXPECT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), -3);
  q = Request(10000, 0, 0, 0);
  q.centreColumn = 900;  // outside the rectangle
  EXPECT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), -3);
  EXPECT_EQ(tmq_tile_SetWindowView(r_.get(), &q, 9), -8);
  int32_t x = 0, y = 0;
  EXPECT_EQ(tmq_tile_ScreenToMapForView(r_.get(), &q, 1, 1, &x, &y), -3);
  EXPECT_EQ(tmq_tile_SetViewSetup(r_.get(), 1, 60, 0, 0), -3);
  EXPECT_EQ(tmq_tile_SetViewSetup(r_.get(), 1, 90, 60, 0), -3);
  EXPECT_EQ(tmq_tile_SetViewSetup(r_.get(), 1, 45, 50, 7), 0);
  EXPECT_EQ(r_->pitch, 45);
  EXPECT_EQ(r_->fieldOfView, 50);
  EXPECT_EQ(r_->threeD, 1);
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 0, 0, 1), -3);
}

TEST_F(RenderViewTest, ConversionsNeedAMapWindowWithAView) {
  int32_t x = 0, y = 0, c = 0, row = 0;
  EXPECT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), 1, 1, &x, &y, main_), -3);  // no view yet
  EXPECT_EQ(tmq_tile_MapToScreenInWindow(r_.get(), 1, 1, &c, &row, nullptr, main_), -3);
  EXPECT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), 1, 1, &x, &y, 7), -8);
  const int plain = tmq_tile_CreateWindow(r_.get(), 100, 100, 2, 4, nullptr);
  ASSERT_GT(plain, 0);
  const TmqTileViewRequest q{kBeijingX, kBeijingY, 0, 0, 99, 99, 50, 50, 10000, 0, 0, 0};
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, plain), 0);
  EXPECT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), 1, 1, &x, &y, plain), -3);  // not a map-drawing window
  int32_t ux = 0, uy = 0;
  EXPECT_EQ(tmq_tile_GetUnitsPerPixel(r_.get(), main_, &ux, &uy), -9);
  EXPECT_EQ(tmq_tile_GetUnitsPerPixel(r_.get(), plain, &ux, &uy), 0);
  EXPECT_GE(ux, 1);
  EXPECT_GE(uy, 1);
}

TEST_F(RenderViewTest, WindowMapRectangleIsWhatTheCornersShow) {
  const TmqTileViewRequest q = Request(10000, 0, 0, 0);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  int32_t rect[4] = {};
  ASSERT_EQ(tmq_tile_GetWindowMapRect(r_.get(), main_, rect), 0);
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), 0, 0, &x, &y, main_), 0);
  EXPECT_EQ(rect[0], x);  // left
  EXPECT_EQ(rect[1], y);  // top
  ASSERT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), 799, 479, &x, &y, main_), 0);
  EXPECT_EQ(rect[2], x);  // right
  EXPECT_EQ(rect[3], y);  // bottom
  // A window converted by the GL view has no rectangle without a GL scene.
  static_cast<uint32_t*>(tmq_tile_GetWindowExtra(r_.get(), main_))[0] |= 1u << 3;
  EXPECT_EQ(tmq_tile_GetWindowMapRect(r_.get(), main_, rect), -8);
}

TEST_F(RenderViewTest, RotationIsTakenModulo360) {
  TmqTileViewRequest q = Request(10000, -90, 0, 0);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  EXPECT_EQ(r_->windows[main_].view->rotation, 270);
  EXPECT_EQ(tmq_tile_IsViewUnchanged(r_->windows[main_].view, 10000, 270, 0, 0, 0, 60), 1);
  EXPECT_EQ(tmq_tile_IsViewUnchanged(r_->windows[main_].view, 10000, -90, 0, 0, 0, 60), 1);
  EXPECT_EQ(tmq_tile_IsViewUnchanged(r_->windows[main_].view, 12000, 270, 0, 0, 0, 60), 0);
}

TEST_F(RenderViewTest, WorldWrapBringsRequestPointsBackIntoTheWorld) {
  r_->display.mapFlags |= 1u;
  TmqTileViewRequest q = Request(100000, 0, 0, 0);
  q.x = 647999000;
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_tile_ScreenToMapForView(r_.get(), &q, 799, 240, &x, &y), 0);
  EXPECT_LT(x, -647000000);
  EXPECT_GT(x, -648000000);
  q.x = 0;
  q.y = -647999000;
  ASSERT_EQ(tmq_tile_ScreenToMapForView(r_.get(), &q, 400, 479, &x, &y), 0);
  EXPECT_LT(y, -648000000);  // y is left as it is
  r_->display.mapFlags &= ~1u;
  q.x = 647999000;
  q.y = kBeijingY;
  ASSERT_EQ(tmq_tile_ScreenToMapForView(r_.get(), &q, 799, 240, &x, &y), 0);
  EXPECT_GT(x, 648000000);
  int32_t c = 0, row = 0;
  q.x = kBeijingX;
  ASSERT_EQ(tmq_tile_MapToScreenForView(r_.get(), &q, kBeijingX, kBeijingY, &c, &row), 0);
  EXPECT_EQ(c, 400);
  EXPECT_EQ(row, 240);
}

// In a GL render mode a request is converted with the view the GL frame draws
// the map window with (a tilted one centres its perspective in the view area,
// below the page's top bar), so a tap converted from the map page's own view
// values lands where the in-window conversion of the picture puts it; only a
// window showing the GL 3-D scene refuses requests.
TEST_F(RenderViewTest, RequestsInAGlRenderModeConvertAsTheGlWindowsPicture) {
  r_->renderMode = 2;
  struct Case {
    const char* name;
    int32_t rotation, threeD, pitch;
  };
  for (const Case c : {Case{"flat", 0, 0, 0}, Case{"heading up", 70, 0, 0}, Case{"tilted", 0, 1, 50},
                       Case{"tilted and turned", 215, 1, 40}}) {
    SCOPED_TRACE(c.name);
    r_->pitch = static_cast<int16_t>(c.pitch);
    const TmqTileViewRequest q{kBeijingX, kBeijingY, 0, 70, 799, 479, 399, 325, 5000, c.threeD, c.pitch, c.rotation};
    ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
    if (c.threeD != 0) {
      EXPECT_EQ(r_->windows[main_].view->projCentreY, (70 + 479) / 2);
    }
    for (const auto& [column, row] : {std::pair{560, 330}, std::pair{100, 200}, std::pair{700, 460}}) {
      int32_t x = 0, y = 0, wx = 0, wy = 0, back = 0, backRow = 0;
      ASSERT_EQ(tmq_tile_ScreenToMapForView(r_.get(), &q, column, row, &x, &y), 0);
      ASSERT_EQ(tmq_tile_ScreenToMapInWindow(r_.get(), column, row, &wx, &wy, main_), 0);
      EXPECT_EQ(x, wx) << column << ", " << row;
      EXPECT_EQ(y, wy) << column << ", " << row;
      ASSERT_EQ(tmq_tile_MapToScreenForView(r_.get(), &q, x, y, &back, &backRow), 0);
      EXPECT_NEAR(back, column, 1);
      EXPECT_NEAR(backRow, row, 1);
    }
  }
  static_cast<uint32_t*>(tmq_tile_GetWindowExtra(r_.get(), main_))[0] |= 1u << 5;
  const TmqTileViewRequest q = Request(5000, 0, 0, 0);
  int32_t x = 0, y = 0;
  EXPECT_EQ(tmq_tile_ScreenToMapForView(r_.get(), &q, 10, 10, &x, &y), -8);
  EXPECT_EQ(tmq_tile_MapToScreenForView(r_.get(), &q, kBeijingX, kBeijingY, &x, &y), -8);
}

TEST(RenderPitch, ComputePitchIsFlatBelowTheCameraDistance) {
  EXPECT_EQ(tmq_tile_ComputePitch(300, 3.6f, 1080), 0);
  EXPECT_EQ(tmq_tile_ComputePitch(300, 3.6f, 500), 0);
  // No eye distance or factor: refused as flat instead of dividing by zero.
  EXPECT_EQ(tmq_tile_ComputePitch(0, 3.6f, 240), 0);
  EXPECT_EQ(tmq_tile_ComputePitch(300, 0.0f, 240), 0);
  // Beyond the camera distance: (90 - atan2(r, e)) - asin(r cos(atan2(r, e)) / (e k)) degrees.
  EXPECT_EQ(tmq_tile_ComputePitch(100, 1.2f, 240), -27);
  EXPECT_EQ(tmq_tile_ComputePitch(300, 3.6f, 1081), 0);
}

TEST_F(RenderViewTest, CameraPitchStaysWithin0And70And85InBufferObjectMode) {
  const TmqWindowRect rect{0, 0, 799, 479};
  EXPECT_EQ(tmq_tile_CalcCameraPitch(r_.get(), &rect), -2);  // no frame context
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  r_->context->eyeDistance = 10;
  EXPECT_EQ(tmq_tile_CalcCameraPitch(r_.get(), &rect), 0);  // never below the horizon
  r_->context->eyeDistance = 0;
  EXPECT_EQ(tmq_tile_CalcCameraPitch(r_.get(), &rect), 0);
  r_->renderMode = 2;
  EXPECT_EQ(tmq_tile_CalcCameraPitch(r_.get(), &rect), 85);
}

TEST_F(RenderViewTest, LevelClassTableAnswersWithinItsThirtyTwoLevels) {
  r_->flagWord |= kRendererLevelClasses;
  r_->unsnappedSizes = 1;
  r_->viewWord = (r_->viewWord & ~(0x7Fu << 2)) | (5u << 2);
  r_->levelClassTable[31 * 256 + 200] = 77;
  EXPECT_EQ(tmq_tile_GetLevelClassValue(r_.get(), 200, 5 + 31), 77);
  EXPECT_EQ(tmq_tile_GetLevelClassValue(r_.get(), 200, 5 + 32), -1);
  EXPECT_EQ(tmq_tile_GetLevelClassValue(r_.get(), 256, 6), -1);
  EXPECT_EQ(tmq_tile_GetLevelClassValue(r_.get(), 200, 0), -1);
  r_->unsnappedSizes = 0;
  EXPECT_EQ(tmq_tile_GetLevelClassValue(r_.get(), 200, 36), -1);
}

TEST_F(RenderViewTest, ScaleStepsMatchWithinTheScalesBand) {
  // 2-D steps of level 1 (up to 10000) and 3-D steps across bands.
  const int32_t steps2d[] = {1000, 2000, 5000, 10000, 20000};
  const int32_t steps3d[] = {1500, 3000, 3500, 4000, 10000};
  std::copy(std::begin(steps2d), std::end(steps2d), r_->scaleSteps2d);
  std::copy(std::begin(steps3d), std::end(steps3d), r_->scaleSteps3d);
  r_->scaleSteps2dCount = 5;
  r_->scaleSteps3dCount = 5;
  // 3500 lies in the band (0, 3500]: three 3-D steps, index 2 of them; four 2-D steps of its level.
  EXPECT_EQ(tmq_tile_MatchScaleStep(r_.get(), 3500), 5000);
  // 1500: index 0 in its band -> the first 2-D step of the level.
  EXPECT_EQ(tmq_tile_MatchScaleStep(r_.get(), 1500), 1000);
  // No 2-D step of the scale's level: the scale stays as asked.
  EXPECT_EQ(tmq_tile_MatchScaleStep(r_.get(), 9000000), 9000000);
}

int g_draws = 0;
int g_after[4] = {};
int g_afterCount = 0;
int CountDraw(TmqTileRenderer*, int, int) { return ++g_draws, 0; }
void RecordAfter(int32_t, void*, int32_t code) {
  if (g_afterCount < 4) g_after[g_afterCount] = code;
  ++g_afterCount;
}

TEST_F(RenderViewTest, UpdateViewDrawsOnlyWhenTheViewChanged) {
  g_draws = 0;
  g_afterCount = 0;
  r_->drawWindow = CountDraw;
  r_->afterDraw = RecordAfter;
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 900, 240, 10000, 0, 0), -1);
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 10000, 0, 0), 0);
  EXPECT_EQ(g_draws, 1);
  EXPECT_EQ(g_afterCount, 2);
  EXPECT_EQ(g_after[0], 8);
  EXPECT_EQ(g_after[1], 0);
  EXPECT_EQ((r_->viewState >> 7) & 3u, 2u);
  // The same view again: nothing drawn, the point still converts to the centre.
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 10000, 0, 0), 0);
  EXPECT_EQ(g_draws, 1);
  int32_t c = 0, row = 0;
  ASSERT_EQ(tmq_tile_MapToScreenInWindow(r_.get(), kBeijingX, kBeijingY, &c, &row, nullptr, main_), 0);
  EXPECT_EQ(c, 400);
  EXPECT_EQ(row, 240);
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 20000, 0, 0), 0);
  EXPECT_EQ(g_draws, 2);
  // Suspended drawing tells the host and answers -100.
  tmq_tile_SuspendDraw(r_.get());
  g_afterCount = 0;
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 20000, 0, 0), -100);
  EXPECT_EQ(g_afterCount, 1);
  EXPECT_EQ(g_after[0], -1);
  tmq_tile_ResumeDraw(r_.get());
  // The software 3-D view draws when the pitch is set.
  ASSERT_EQ(tmq_tile_SetViewSetup(r_.get(), 1, 45, 60, 0), 0);
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 20000, 0, 0), 0);
  EXPECT_EQ(g_draws, 3);
  EXPECT_EQ(r_->windows[main_].view->Kind(), kViewKindPerspective);
  EXPECT_EQ(tmq_tile_UpdateView(r_.get(), kBeijingX, kBeijingY, 0, 0, 799, 479, 400, 240, 20000, 0, 0), 0);
  EXPECT_EQ(g_draws, 3);
}

TEST_F(RenderViewTest, ComposeCopiesTheShownPartIntoAScreenWindow) {
  const int screen = tmq_tile_CreateWindow(r_.get(), 800, 480, 2, 2, nullptr);
  ASSERT_GT(screen, 0);
  const int small = tmq_tile_CreateWindow(r_.get(), 100, 100, 2, 2, nullptr);
  const TmqTileViewRequest q = Request(10000, 0, 0, 0);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  ASSERT_EQ(tmq_tile_ClearWindow(r_.get(), 0xFF0000FFu, main_), 0);
  EXPECT_EQ(tmq_tile_ComposeWindow(r_.get(), 0, 0, 799, 479, main_, small), -3);
  ASSERT_EQ(tmq_tile_ComposeWindow(r_.get(), 10, 20, 109, 119, main_, screen), 0);
  const uint16_t* px = reinterpret_cast<const uint16_t*>(r_->windows[screen].pixelBuffer);
  EXPECT_EQ(px[20 * 800 + 10], 0xF800);
  EXPECT_EQ(px[119 * 800 + 109], 0xF800);
  EXPECT_EQ(px[119 * 800 + 110], 0);
  EXPECT_EQ(px[19 * 800 + 10], 0);
}

}  // namespace

// The label band of a screen point comes from the style's bands by the point's row,
// and only in a perspective view.
TEST_F(RenderViewTest, LabelBandAtAPointOfAPerspectiveWindow) {
  auto style = std::make_unique<TmqStyleTables>();
  style->labelBandCount = 2;
  style->labelBands[0] = TmqLabelBand{5, 200};
  style->labelBands[1] = TmqLabelBand{7, 400};
  TmqStyleTables* saved = r_->style;
  r_->style = style.get();
  TmqTileViewRequest q = Request(10000, 0, 0, 0);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  EXPECT_EQ(tmq_tile_GetLabelBandAt(r_.get(), 400, 100, main_), -1);  // flat view
  q = Request(10000, 0, 1, 40);
  ASSERT_EQ(tmq_tile_SetWindowView(r_.get(), &q, main_), 0);
  EXPECT_EQ(tmq_tile_GetLabelBandAt(r_.get(), 400, 100, main_), 5);
  EXPECT_EQ(tmq_tile_GetLabelBandAt(r_.get(), 400, 300, main_), 7);
  EXPECT_EQ(tmq_tile_GetLabelBandAt(r_.get(), 400, 470, main_), 7);  // below every threshold: the last band
  EXPECT_EQ(tmq_tile_GetLabelBandAt(r_.get(), 400, 100, 14), -8);
  EXPECT_EQ(tmq_tile_GetLabelBandAt(nullptr, 400, 100, main_), -2);
  r_->style = saved;
}
