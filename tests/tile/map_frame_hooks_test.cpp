// The module's hooks around the renderer's window drawing: the host's questions
// after a window is drawn, the route overlay notifications, skipping a window while
// the snapshot path shows the backup, the draw filter and rotated symbols; and the
// GL scene path, where the GL map scene's frame draws the linked window whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "map_rig.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"
#include "tile/view/view.h"

namespace {

std::vector<std::string> g_log;
int g_answer = 1;
int Notify(int code, intptr_t, intptr_t, intptr_t) {
  g_log.push_back("97:" + std::to_string(code));
  return g_answer;
}
int Filter(intptr_t value) { return value == 42 ? 1 : 0; }
int32_t g_level = -1;
int Pictures(const TmqHcMapDrawRequest* q, int, TmqHcMapPictureInfo*) {
  g_level = q->level;
  return -1;
}

class MapFrameHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_answer = 1;
    rig_.Create(64, 48, 2);
    ASSERT_EQ(tmq_tile_CreateWindow(renderer_.get(), 64, 48, 2, 5, nullptr), 2);
    rig_.Attach();
    s_ = rig_.state;
    s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(Notify);
  }
  void TearDown() override {
    tmq_tile_api_Free(renderer_.get());  // the tile context of a test that made one
    rig_.Release();
  }
  MapRig rig_;
  std::unique_ptr<TmqTileRenderer>& renderer_ = rig_.renderer;
  std::unique_ptr<TmqCore>& core_ = rig_.core;
  TmqHcMapState* s_ = nullptr;
};

TEST_F(MapFrameHooksTest, AfterWindowDrawAsksTheHost) {
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 8), -1);  // the main window: not asked
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(2, nullptr, 8), 0);
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 1), 0);
  g_answer = 0;
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 1), -1);
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 2), 0);
  EXPECT_EQ(tmq_hc_map_AfterWindowDraw(1, nullptr, 6), -1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"97:17", "97:2", "97:2", "97:3", "97:5"}));
  // The renderer's own calls reach the hook: its codes ask nothing.
  g_log.clear();
  ASSERT_NE(renderer_->afterDraw, nullptr);
  renderer_->afterDraw(1, nullptr, 8);
  renderer_->afterDraw(1, nullptr, 0);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(MapFrameHooksTest, SnapshotPathSkipsTheWindowsWhileTheBackupIsShown) {
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), 1);
  uint8_t backup[16] = {};
  s_->backup = backup;
  s_->control |= kCtlSnapshot;
  s_->redraw = (s_->redraw & ~(3u << kRedrawGestureShift)) | (2u << kRedrawGestureShift) | kRedrawBackupValid;
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), -1);
  s_->redraw &= ~kRedrawBackupValid;
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(1, nullptr), 1);
  s_->backup = nullptr;
  // Another window: the host hears of it.
  renderer_->thirdWindow = -1;
  renderer_->linkedWindow = 1;
  EXPECT_EQ(tmq_hc_map_BeforeWindowDraw(2, nullptr), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"97:16"});
}

TEST_F(MapFrameHooksTest, DrawFilterAndRotatedSymbols) {
  EXPECT_EQ(tmq_hc_map_CallDrawFilter(0, 42), 0);  // no filter
  s_->host[89 - kMapSlotHostFirst] = tmq_AsProc(Filter);
  EXPECT_EQ(tmq_hc_map_CallDrawFilter(0, 42), -1);
  EXPECT_EQ(tmq_hc_map_CallDrawFilter(0, 7), 0);
  tmq_hc_map_SetPictureService(Pictures);
  const struct {
    int32_t sine, cosine, angle;
  } cases[] = {{1024, 0, 90}, {0, 0, 270}, {-5, 0, 270}, {10, 1024, 0}, {0, 1024, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_hc_map_DrawRotatedSymbolA(10, 10, 5, 0, c.sine, c.cosine, 1), -1);  // the picture is refused
    EXPECT_EQ(g_level, c.angle) << c.sine << "," << c.cosine;
  }
}

// The GL map scene's frame as the GL start installs it: logs the window and the
// centre of the window's view, and answers a data error.
TmqTileRenderer* g_renderer = nullptr;
int32_t g_passResult = -201;
int32_t GlFrame(TmqEngine*, int16_t window) {
  const TmqTileView* v = g_renderer->windows[window].view;
  g_log.push_back("gl:" + std::to_string(window) +
                  (v ? " " + std::to_string(v->centreX) + "," + std::to_string(v->centreY) : ""));
  return g_passResult;
}
int NotifyWithValues(int code, intptr_t a, intptr_t b, intptr_t c) {
  std::string line = "97:" + std::to_string(code);
  if (code == 4) {
    const auto* info = reinterpret_cast<const TmqMapWindowInfo*>(a);
    line += " " + std::to_string(info->width) + "x" + std::to_string(info->height) + " " + std::to_string(b) + " " +
            std::to_string(c);
  }
  g_log.push_back(line);
  return 0;
}
int DrawWindow(TmqTileRenderer*, int, int) {
  g_log.push_back("software");
  return 0;
}

TEST_F(MapFrameHooksTest, GlScenePathHandsTheFrameToTheGlPass) {
  g_renderer = renderer_.get();
  TmqEngine engine{};
  renderer_->renderMode = 1;
  renderer_->glHooks.engine = &engine;
  renderer_->glHooks.renderFrame = GlFrame;
  renderer_->drawWindow = DrawWindow;
  s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(NotifyWithValues);
  s_->control |= kCtlGlScene;
  const int32_t x = 410000000, y = 80000000;
  // The pass's data error goes to the host mapped; the frame succeeds, and of the
  // layer drawing only the frame's start and end are heard.
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, x, y, 0), 0);
  const std::string centre = std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(g_log, (std::vector<std::string>{"gl:1 " + centre, "97:4 64x48 -201 205", "97:6", "97:15"}));
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 0) << "a GL frame is not reused";
  EXPECT_EQ(s_->control & kCtlBrowseMoved, 0u) << "following the vehicle";

  // Browsing around the browse centre marks the centre taken.
  g_log.clear();
  g_passResult = 0;
  s_->mode1 |= 1u << kMode1BrowseShift;
  s_->browseX = x;
  s_->browseY = y;
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, x, y, 0), 0);
  EXPECT_EQ(g_log[1], "97:4 64x48 0 0");
  EXPECT_NE(s_->control & kCtlBrowseMoved, 0u);

  // With the host's point transform the pass draws around the moved centre,
  // until the browse centre has been taken.
  g_log.clear();
  s_->control &= ~kCtlBrowseMoved;
  TmqTrafficDrawHooks hooks{};
  hooks.transformPoint = [](int32_t px, int32_t py, int32_t, int32_t, double* out, void*) {
    out[0] = px + 10.6;
    out[1] = py - 20.2;
    return 0;
  };
  tmq_hc_map_SetTrafficDrawHooks(&hooks);
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, x, y, 0), 0);
  EXPECT_EQ(g_log[0], "gl:1 " + std::to_string(x + 11) + "," + std::to_string(y - 20));
  EXPECT_NE(s_->control & kCtlBrowseMoved, 0u);
  g_log.clear();
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, x, y, 0), 0);
  EXPECT_EQ(g_log[0], "gl:1 " + centre) << "the browse centre is taken as it is";
  // A transform that fails leaves the centre.
  s_->control &= ~kCtlBrowseMoved;
  hooks.transformPoint = [](int32_t, int32_t, int32_t, int32_t, double*, void*) { return -1; };
  tmq_hc_map_SetTrafficDrawHooks(&hooks);
  g_log.clear();
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, x, y, 0), 0);
  EXPECT_EQ(g_log[0], "gl:1 " + centre);
  tmq_hc_map_SetTrafficDrawHooks(nullptr);

  // Without the GL scene's frame the pass is not ready; the frame still succeeds.
  g_log.clear();
  renderer_->glHooks.renderFrame = nullptr;
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, x, y, 0), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"97:4 64x48 -2 -2", "97:6", "97:15"}));
  renderer_->glHooks = TmqTileGlHooks{};
  renderer_->drawWindow = nullptr;
  g_passResult = -201;
}

// A GL frame drawn whole whose picture then cannot be read back into the
// window (GL's error for glReadPixels): the software renderer draws the view
// of that frame, so the page does not show a window without its map; the
// renderer stays in its GL render mode for the next frame.
int g_failedReads = 0;
int FailingReadBack(TmqEngine*, TmqGlBlendTarget*) {
  ++g_failedReads;
  return 0x502;
}
int32_t WholeGlFrame(TmqEngine*, int16_t) {
  g_renderer->glScene.windowFrameWhole = 1;
  g_log.push_back("gl");
  return 0;
}

// GL in render mode 2 with the frame above drawing the view whole and the
// read-back failing; the software frame's drawing logged.
void InstallFailingReadBack(TmqTileRenderer* r, TmqEngine* engine) {
  g_renderer = r;
  g_failedReads = 0;
  engine->rendererRecord = r;
  r->renderMode = 2;
  ASSERT_EQ(tmq_tile_api_Init(r, 256, 0), 0);
  r->glHooks.engine = engine;
  r->glHooks.renderFrame = WholeGlFrame;
  r->glHooks.readBack = FailingReadBack;
  r->drawWindow = DrawWindow;
}

TEST_F(MapFrameHooksTest, AGlPictureThatCannotBeReadBackIsDrawnBySoftware) {
  TmqEngine engine{};
  ASSERT_NO_FATAL_FAILURE(InstallFailingReadBack(renderer_.get(), &engine));
  renderer_->glScene.composeMap = 1;
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, 410000000, 80000000, 0), 0);
  EXPECT_EQ(g_failedReads, 1);
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(g_log.begin(), g_log.begin() + 2), (std::vector<std::string>{"gl", "software"}))
      << "then the layers over the map";
  EXPECT_EQ(renderer_->renderMode & 3u, 2u);
  EXPECT_EQ(renderer_->glScene.composeMap, 1);
  EXPECT_EQ(renderer_->glScene.windowHoldsGlPicture, 0);
  renderer_->glHooks = TmqTileGlHooks{};
  renderer_->drawWindow = nullptr;
}

// A tilted view whose GL picture cannot be read back is drawn by the software
// frame with the GL view's centre of perspective, the middle of the view area
// below the top bar, as the software frame that stands in while GL builds the
// view's meshes: the map does not jump by the rows between that middle and
// the screen's.
TEST_F(MapFrameHooksTest, ATiltedViewWhoseGlPictureCannotBeReadBackKeepsTheGlViewsCentre) {
  TmqEngine engine{};
  ASSERT_NO_FATAL_FAILURE(InstallFailingReadBack(renderer_.get(), &engine));
  renderer_->threeD = 1;
  renderer_->pitch = 40;
  const int32_t area[4] = {0, 20, 63, 47};
  std::copy(area, area + 4, s_->view.viewArea);
  s_->view.centreX = 32;
  s_->view.centreY = 40;
  ASSERT_EQ(tmq_hc_map_RenderFrame(s_, 410000000, 80000000, 0), 0);
  EXPECT_EQ(g_failedReads, 1);
  const TmqTileView* v = renderer_->windows[renderer_->mainWindow].view;
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Kind(), kViewKindPerspective);
  EXPECT_EQ(v->projCentreY, (area[1] + area[3]) >> 1);
  EXPECT_EQ(renderer_->glHooks.renderFrame, &WholeGlFrame) << "the next frame is GL's";
  renderer_->glHooks = TmqTileGlHooks{};
  renderer_->drawWindow = nullptr;
}

}  // namespace
