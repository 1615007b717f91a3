// The road-ahead view of a GL frame: the third window's picture goes onto the
// GL surface over the drawing rectangle while the GL picture stays there, and
// into the linked window's pixels once the GL picture was read back into them.
#include <gtest/gtest.h>

#include <memory>

#include "gl_rig.h"
#include "tile/module/map_module.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"

namespace {

constexpr int kSize = 64;
constexpr uint16_t kRed565 = 0xF800;

struct ThirdViewRig {
  gl_rig::Rig rig;
  std::unique_ptr<TmqCore> core = std::make_unique<TmqCore>();
  TmqHcMapState* s = nullptr;

  // The main (linked) window 1 and the third window 2, whose pixels are red.
  bool Set() {
    TmqTileRenderer* r = rig.renderer.get();
    r->screenWidth = r->screenHeight = kSize;
    if (tmq_tile_InitDefaults(r) != 0) return false;
    r->mainWindow = r->linkedWindow = 1;
    if (tmq_tile_CreateWindow(r, kSize, kSize, 2, 5, nullptr) != 1) return false;
    if (tmq_tile_CreateWindow(r, kSize, kSize, 2, 5, nullptr) != 2) return false;
    r->thirdWindow = 2;
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(r, 2, &info);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) reinterpret_cast<uint16_t*>(info.pixels + y * info.stride)[x] = kRed565;
    core->flags = TMQ_CORE_CREATION_ENDED;
    core->screenRect = TmqRect16{0, 0, kSize - 1, kSize - 1};
    tmq_hc_map_Attach(core.get(), r, 0);
    s = tmq_hc_map_GetState();
    if (s == nullptr || tmq_hc_map_InitRenderDefaults(s, kSize, kSize) != 0) return false;
    const int32_t area[4] = {32, 0, kSize - 1, 31};
    std::copy(area, area + 4, s->view.drawRect);
    return true;
  }
  ~ThirdViewRig() {
    tmq_hc_map_Detach();
    tmq_tile_CloseAllWindows(rig.renderer.get());
    tmq_tile_FreeRenderer(rig.renderer.get());
  }
  void BlackScreen() {
    rig.ClearTo(0, 0, 0, 1);
    tmq_gl_Begin2DProjection(&rig.engine);
  }
  uint16_t LinkedPixel(int x, int y) {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(rig.renderer.get(), 1, &info);
    return reinterpret_cast<const uint16_t*>(info.pixels + y * info.stride)[x];
  }
};

TEST(GlRoadAheadView, TheSingleUpdaterDrawsTheThirdWindowThroughGlWhileTheGlPictureStaysOnTheSurface) {
  ThirdViewRig t;
  GL_RIG_START(t.rig);
  ASSERT_TRUE(t.Set());
  t.BlackScreen();
  (void)tmq_hc_map_UpdateViewSingle(t.s, 0, 0, 0, 1);
  gl_rig::ExpectRgb(t.rig.Pixel(40, 10), {255, 0, 0}, 8);  // inside the drawing rectangle
  gl_rig::ExpectRgb(t.rig.Pixel(10, 10), {0, 0, 0}, 0);
  gl_rig::ExpectRgb(t.rig.Pixel(40, 40), {0, 0, 0}, 0);

  // Read back into the window's pixels, the GL picture needs nothing on the surface;
  // nor does a host that draws the third window itself, nor the software path.
  struct Case {
    const char* what;
    uint8_t readBack;
    uint32_t hostFlags;
    int gl;
  } cases[] = {{"GL picture read back", 1, 0, 1}, {"the host's own third window", 0, kHostViewOwnThird, 1},
               {"software", 0, 0, 0}};
  for (const Case& c : cases) {
    t.rig.renderer->glScene.windowHoldsGlPicture = c.readBack;
    t.s->hostView[kHostViewFlags] = static_cast<int32_t>(c.hostFlags);
    t.BlackScreen();
    (void)tmq_hc_map_UpdateViewSingle(t.s, 0, 0, 0, c.gl);
    gl_rig::ExpectRgb(t.rig.Pixel(40, 10), {0, 0, 0}, 0);
  }
}

TEST(GlRoadAheadView, TheLinkedUpdaterPutsTheViewOnTheSurfaceOrInTheReadBackPixels) {
  ThirdViewRig t;
  GL_RIG_START(t.rig);
  ASSERT_TRUE(t.Set());
  // The linked window copies the third window's view at its screen position.
  TmqTileViewRequest view{411084000, 80568000, 0, 0, kSize - 1, kSize - 1, kSize / 2, kSize / 2, 10000, 0, 0, 0};
  ASSERT_EQ(tmq_tile_SetWindowView(t.rig.renderer.get(), &view, 2), 0);
  t.s->redraw = (t.s->redraw | kRedrawFull) & ~kRedrawThirdView;
  t.s->thirdDrawCount = 0;
  t.BlackScreen();
  ASSERT_EQ(tmq_hc_map_UpdateViewLinked(t.s, 0, 0, 0, 1), 0);
  gl_rig::ExpectRgb(t.rig.Pixel(40, 10), {255, 0, 0}, 8);
  gl_rig::ExpectRgb(t.rig.Pixel(10, 10), {0, 0, 0}, 0);
  EXPECT_NE(t.LinkedPixel(40, 10), kRed565);  // the linked window's pixels untouched

  t.rig.renderer->glScene.windowHoldsGlPicture = 1;
  t.BlackScreen();
  ASSERT_EQ(tmq_hc_map_UpdateViewLinked(t.s, 0, 0, 0, 1), 0);
  gl_rig::ExpectRgb(t.rig.Pixel(40, 10), {0, 0, 0}, 0);
  EXPECT_EQ(t.LinkedPixel(40, 10), kRed565);  // composed into the read-back pixels
  EXPECT_NE(t.LinkedPixel(10, 10), kRed565);
}

}  // namespace
