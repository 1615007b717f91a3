// A change of the screen size through the port layer while GL runs: the GL
// viewport follows it, on a real context (skipped without EGL).
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/context.h"
#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/port_api.h"
#include "ogl/gl_rig.h"
#include "tile/ogl.h"
#include "ui/gl.h"

namespace {

constexpr uint32_t kGlViewportQuery = 0x0BA2;  // GL_VIEWPORT
TmqTileRenderer* g_renderer = nullptr;

class GlScreenSize : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    core_->state = state_.get();
    core_->surfaceWidth = core_->surfaceHeight = 64;
    tmq_hc_GetContext()->core = core_.get();
    TmqModuleHooks* h = tmq_hc_Hooks();
    saved_ = *h;
    // The screen is the rig's renderer.
    h->getViewSize = [](int* w, int* height) {
      *w = g_renderer->screenWidth;
      *height = g_renderer->screenHeight;
    };
    h->setViewSize = [](int w, int height, uint32_t) {
      g_renderer->screenWidth = w;
      g_renderer->screenHeight = height;
    };
    h->resizeRenderWindow = [](int, int, int) { return 0; };
    h->notifyLandscape = [](int) {};
    h->markFullRedraw = [] {};
    TmqGlApi api{};
    tmq_ui_InstallGlApi(&api, 1);
    if (rig_.Start() == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    ASSERT_EQ(rig_.started, 0);
    g_renderer = rig_.renderer.get();
    tmq_hc_GetContext()->engine = &rig_.engine;
  }
  void TearDown() override {
    *tmq_hc_Hooks() = saved_;
    tmq_hc_ResetContextForTests();
  }
  std::array<int32_t, 4> GlViewport() {
    std::array<int32_t, 4> v{};
    gl::GetIntegerv(rig_.C(), kGlViewportQuery, v.data());
    return v;
  }

  gl_rig::Rig rig_;
  std::unique_ptr<TmqCore> core_ = std::make_unique<TmqCore>();
  std::unique_ptr<TmqHcState> state_ = std::make_unique<TmqHcState>();
  TmqModuleHooks saved_{};
};

TEST_F(GlScreenSize, ANewSizeSetsTheViewportOnlyWhileGlRuns) {
  ASSERT_EQ(GlViewport(), (std::array<int32_t, 4>{0, 0, 64, 64}));
  const struct {
    bool glOn;
    int width, height;
    std::array<int32_t, 4> viewport;  // as GL holds it after the change
  } cases[] = {
      {true, 48, 32, {0, 0, 48, 32}},
      {false, 40, 24, {0, 0, 48, 32}},  // GL not started: the viewport is left alone
      {true, 32, 48, {0, 0, 32, 48}},   // turned to portrait
  };
  for (const auto& c : cases) {
    core_->flags = c.glOn ? (core_->flags | TMQ_CORE_GL_ACTIVE) : (core_->flags & ~uint32_t{TMQ_CORE_GL_ACTIVE});
    ASSERT_EQ(tmq_port_SetScreenSize(c.width, c.height), 0) << c.width << "x" << c.height;
    EXPECT_EQ(GlViewport(), c.viewport) << c.width << "x" << c.height;
    if (!c.glOn) continue;
    const TmqGlState* s = rig_.S();
    EXPECT_EQ(s->surfaceWidth, c.width);
    EXPECT_EQ(s->surfaceHeight, c.height);
    EXPECT_EQ(s->viewport.width, c.width);
    EXPECT_EQ(s->viewport.height, c.height);
    EXPECT_EQ(s->viewport.y, 0);
    EXPECT_FLOAT_EQ(s->camera.aspect, static_cast<float>(c.width) / c.height);
  }
  // A size the surface cannot hold is refused before anything changes.
  core_->flags |= TMQ_CORE_GL_ACTIVE;
  EXPECT_EQ(tmq_port_SetScreenSize(80, 64), -1);
  EXPECT_EQ(GlViewport(), (std::array<int32_t, 4>{0, 0, 32, 48}));
}

}  // namespace
