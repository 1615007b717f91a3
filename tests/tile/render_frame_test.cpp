// Renderer start-up services and the frame context: host services and locks, the
// busy word, the fill work area, the parameter switch, the error record, the
// background workers on the platform's threads and the tile pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "core/core_block.h"
#include "tile/draw/draw.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_view.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/render.h"

namespace {

class RenderFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = std::make_unique<TmqTileRenderer>();
    ASSERT_EQ(tmq_tile_InitDefaults(r_.get()), 0);
    r_->mainWindow = tmq_tile_CreateWindow(r_.get(), 800, 480, 2, 5, nullptr);
    r_->linkedWindow = r_->mainWindow;
  }
  void TearDown() override {
    tmq_tile_api_Free(r_.get());
    tmq_tile_CloseAllWindows(r_.get());
    tmq_tile_FreeRenderer(r_.get());
  }
  std::unique_ptr<TmqTileRenderer> r_;
};

TEST_F(RenderFrameTest, HostServicesMissingASlotLeaveTheRendererWithoutLocks) {
  TmqTileHostServices services;
  tmq_tile_PlatformHostServices(&services);
  TmqTileHostServices partial = services;
  partial.wait = nullptr;
  ASSERT_EQ(tmq_tile_SetHostServices(r_.get(), &partial), 0);
  EXPECT_EQ(r_->flagWord & kRendererHostServices, 0u);
  EXPECT_EQ(tmq_tile_CreateLocks(r_.get(), 3), -9);
  EXPECT_EQ(tmq_tile_DeleteLocks(r_.get()), -9);
  EXPECT_EQ(tmq_tile_SetHostServices(r_.get(), nullptr), -2);
  ASSERT_EQ(tmq_tile_SetHostServices(r_.get(), &services), 0);
  EXPECT_NE(r_->flagWord & kRendererHostServices, 0u);
  EXPECT_NE(r_->serviceLock, nullptr);
  ASSERT_EQ(tmq_tile_CreateLocks(r_.get(), 1), 0);
  EXPECT_NE(r_->lock1, nullptr);
  EXPECT_EQ(r_->lock2, nullptr);
  void* first = r_->lock1;
  ASSERT_EQ(tmq_tile_CreateLocks(r_.get(), 3), 0);
  EXPECT_EQ(r_->lock1, first);  // made only when absent
  EXPECT_NE(r_->lock2, nullptr);
  EXPECT_EQ(tmq_tile_DeleteLocks(r_.get()), 0);
  EXPECT_EQ(r_->lock1, nullptr);
  TmqTileLayerDrawOps ops{};
  for (void*& slot : ops.slots) slot = &ops;
  ASSERT_EQ(tmq_tile_SetLayerDrawOps(r_.get(), &ops), 0);
  EXPECT_NE(r_->flagWord & kRendererRoadServices, 0u);
  ops.slots[12] = nullptr;
  ASSERT_EQ(tmq_tile_SetLayerDrawOps(r_.get(), &ops), 0);
  EXPECT_EQ(r_->flagWord & kRendererRoadServices, 0u);
}

TEST_F(RenderFrameTest, BusyWordCentreRowAndFillWorkArea) {
  EXPECT_EQ(tmq_tile_EnterBusy(r_.get()), 1);
  EXPECT_EQ(tmq_tile_EnterBusy(r_.get()), 0);
  EXPECT_EQ(r_->busy, 1);
  EXPECT_EQ(tmq_tile_LeaveBusy(r_.get()), 1);
  EXPECT_EQ(r_->busy, 0);
  EXPECT_EQ(tmq_tile_LeaveBusy(r_.get()), 1);
  EXPECT_EQ(r_->busy, 0);
  EXPECT_EQ(tmq_tile_SetCenterRow(r_.get(), 480), -8);
  EXPECT_EQ(tmq_tile_SetCenterRow(r_.get(), 0x8001), -8);
  EXPECT_EQ(tmq_tile_SetCenterRow(r_.get(), 479), 0);
  EXPECT_EQ(tmq_tile_CheckSurfaceId(r_.get(), 0x8000), -8);
  EXPECT_EQ(tmq_tile_CheckSurfaceId(r_.get(), 3), 0);
  int area = 0;
  EXPECT_EQ(tmq_tile_SetFillWorkArea(r_.get(), &area, tmq_tile_GetFillWorkSize() - 1), -8);
  EXPECT_EQ(tmq_tile_SetFillWorkArea(r_.get(), &area, tmq_tile_GetFillWorkSize()), 0);
  EXPECT_EQ(tmq_tile_GetFillWorkArea(r_.get()), &area);
  EXPECT_EQ(tmq_tile_SetFillWorkArea(r_.get(), nullptr, 5), 0);
  EXPECT_EQ(tmq_tile_GetFillWorkArea(r_.get()), nullptr);
  EXPECT_EQ(tmq_tile_SetFillWorkArea(nullptr, nullptr, 0), -8);
}

TEST_F(RenderFrameTest, DayNightChangeAsksForStylesAndARedraw) {
  r_->redraw = 0;
  ASSERT_EQ(tmq_tile_SetDayNight(0, r_.get()), 0);
  EXPECT_EQ(r_->redraw, 0);
  ASSERT_EQ(tmq_tile_SetDayNight(1, r_.get()), 0);
  EXPECT_EQ(r_->redraw, 1);
  EXPECT_EQ(r_->dayNight, 1);
  EXPECT_EQ((r_->flagWord >> kRendererStyleStateShift) & 3u, 1u);
  EXPECT_EQ(r_->busy, 0);
  EXPECT_EQ(tmq_tile_SetHostCallbackA(r_.get(), nullptr), -1);
  EXPECT_EQ(tmq_tile_GetSettings(r_.get())->screenWidth, 800);
  EXPECT_EQ(tmq_tile_GetDisplayFlags(r_.get())->word6, 20001u);
  EXPECT_EQ((r_->display.labelFlags >> 24) & 0x3Fu, 9u);
}

TEST_F(RenderFrameTest, TileSizesMustBePowersOfTwoFrom256) {
  EXPECT_EQ(tmq_tile_api_Init(r_.get(), 384, 0), -3);
  EXPECT_EQ(tmq_tile_api_Init(r_.get(), 128, 0), -3);
  EXPECT_EQ(tmq_tile_api_Init(r_.get(), 0, 0), -3);
  EXPECT_EQ(r_->context, nullptr);
  int32_t out = 0;
  EXPECT_EQ(tmq_tile_api_GetParam(r_.get(), 1, &out), -2);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 1, 5), -2);
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 512, 0), 0);
  EXPECT_EQ(r_->context->tileSize, 512);
  EXPECT_GT(r_->context->ownWindow, 0);
  EXPECT_EQ(r_->windows[r_->context->ownWindow].width, 512);
  EXPECT_EQ(tmq_tile_GetTileRowBytes(r_.get()), 2048);
  EXPECT_GE(r_->context->labelCapacity, 128);
  EXPECT_EQ(r_->context->option, kInitialOptionWord);
  EXPECT_EQ(tmq_tile_ScaleToZoomLevel(r_.get(), 0), -3);  // refused: the log of 0
  EXPECT_GT(tmq_tile_ScaleToZoomLevel(r_.get(), 10000), 0);
}

TEST_F(RenderFrameTest, WorkersOnlyInBufferObjectModeAndAtMostTwo) {
  EXPECT_EQ(tmq_tile_api_WorkerCount(r_.get(), 3), 0);  // no host services
  TmqTileHostServices services;
  tmq_tile_PlatformHostServices(&services);
  ASSERT_EQ(tmq_tile_SetHostServices(r_.get(), &services), 0);
  EXPECT_EQ(tmq_tile_api_WorkerCount(r_.get(), 3), 0);  // software mode
  r_->renderMode = 1;
  EXPECT_EQ(tmq_tile_api_WorkerCount(r_.get(), 2), 0);
  r_->renderMode = 2;
  EXPECT_EQ(tmq_tile_api_WorkerCount(r_.get(), 3), 2);
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 3), 0);
  EXPECT_EQ((r_->context->flags >> kContextWorkerShift) & 7u, 2u);
  EXPECT_EQ(r_->context->ownWindow, -1);
  for (const TmqTileJob& job : r_->context->jobs) {
    ASSERT_GT(job.window, 0);
    EXPECT_EQ(r_->windows[job.window].workArea, nullptr);  // handed in later
    EXPECT_EQ(tmq_tile_GetWindowRenderKind(r_.get(), job.window), 2);
  }
  EXPECT_EQ(tmq_tile_GetGlWorkerHeapSize(2, 1), 0x1000000u);
  EXPECT_EQ(tmq_tile_GetGlWorkerHeapSize(2, 2), 0x1000000u);
  EXPECT_EQ(tmq_tile_GetGlWorkerHeapSize(1, 2), 0u);
  // The vertex buffer is taken on demand and given back while the GL buffers are idle.
  EXPECT_EQ(r_->context->vertexBuffer, nullptr);
  ASSERT_EQ(tmq_tile_AcquireVertexBuffer(r_.get()), 0);
  EXPECT_NE(r_->context->vertexBuffer, nullptr);
  EXPECT_EQ(r_->context->vertexCapacity, 32767);
  const TmqWindowRect rect{0, 0, 799, 479};
  EXPECT_EQ(tmq_tile_DrawTilePass(r_.get(), 1, 1, &rect, 400, 240, 10000, 0, 0), 0);
  ASSERT_EQ(tmq_tile_ReleaseVertexBuffer(r_.get()), 0);
  EXPECT_EQ(tmq_tile_DrawTilePass(r_.get(), 1, 1, &rect, 400, 240, 10000, 0, 0), 3);
  // Shutdown wakes the workers and waits for them.
  ASSERT_EQ(tmq_tile_api_Free(r_.get()), 0);
  EXPECT_EQ(r_->context, nullptr);
  ASSERT_EQ(tmq_tile_DeleteLocks(r_.get()), 0);
}

TEST_F(RenderFrameTest, TheMemoryBudgetOnlyShrinksAndNeverBelow32Megabytes) {
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 1024, 0), 0);
  int32_t budget = -1;
  ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 4, &budget), 0);
  EXPECT_EQ(budget, 0);  // outside render mode 1 no tiles are estimated
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 4, 0x1FFFFFF), -4);
  EXPECT_EQ(r_->context->error.set, 1);
  EXPECT_EQ(r_->context->error.code, -4);
  EXPECT_EQ(r_->context->error.line, 870);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 4, 0x4000000), 0);
  ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 4, &budget), 0);
  EXPECT_EQ(budget, 0);
  r_->context->budget = 0x6000000;
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 4, 0x4000000), 0);
  EXPECT_EQ(r_->context->budget, 0x4000000u);
  EXPECT_EQ(r_->context->tileCapacity, 0x4000000 / (4 * 1024));
}

TEST_F(RenderFrameTest, TheFirstErrorIsKept) {
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  tmq_tile_SetError(r_.get(), -3, 100, "first", "a.cpp");
  tmq_tile_SetError(r_.get(), -5, 200, "second", "b.cpp");
  EXPECT_EQ(r_->context->error.code, -3);
  EXPECT_EQ(r_->context->error.line, 100);
  EXPECT_STREQ(r_->context->error.message, "first");
  EXPECT_STREQ(r_->context->error.file, "a.cpp");
  char longText[300];
  std::memset(longText, 'x', sizeof longText - 1);
  longText[sizeof longText - 1] = '\0';
  tmq_tile_api_Free(r_.get());
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  EXPECT_EQ(r_->context->error.set, 0);  // a new context starts clear
  tmq_tile_SetError(r_.get(), -1, 1, longText, longText);
  EXPECT_EQ(std::strlen(r_->context->error.message), 127u);
}

TEST_F(RenderFrameTest, ParameterSwitchRefusesBadValues) {
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  TmqTileContext* c = r_->context;
  int32_t out = -1;
  c->state = (c->state & ~(0x1Fu << kFrameStateShift)) | (6u << kFrameStateShift);
  ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 512, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(tmq_tile_api_GetParam(r_.get(), 8192, &out), -1);
  EXPECT_EQ(c->error.line, 1129);
  float zero = 0.0f, nan = std::numeric_limits<float>::quiet_NaN(), two = 2.0f, negative = -1.0f;
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 128, reinterpret_cast<intptr_t>(&zero)), -3);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 128, reinterpret_cast<intptr_t>(&nan)), -3);
  EXPECT_FLOAT_EQ(c->perspective[0], 1.0f);
  const float near = c->perspective[1];
  ASSERT_EQ(tmq_tile_api_SetParam(r_.get(), 128, reinterpret_cast<intptr_t>(&two)), 0);
  EXPECT_FLOAT_EQ(c->perspective[0], 2.0f);
  EXPECT_FLOAT_EQ(c->perspective[1], near * 2.0f);
  EXPECT_FLOAT_EQ(c->perspective[2], 10.0f);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 1024, reinterpret_cast<intptr_t>(&negative)), -3);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 2048, reinterpret_cast<intptr_t>(&two)), 0);
  EXPECT_FLOAT_EQ(c->glScaleY, 2.0f);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 2, 3), 0);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 2, 2), -3);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 0x10000, 0), -2);
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 77, 0), -1);
  EXPECT_EQ(tmq_tile_api_GetParam(r_.get(), 128, nullptr), -2);
  EXPECT_EQ(tmq_tile_MarkDirty(r_.get(), 0), -3);
  EXPECT_EQ(tmq_tile_MarkDirty(r_.get(), 2), 0);
  ASSERT_EQ(tmq_tile_api_SetParam(r_.get(), 1, 15), 0);
  ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 1, &out), 0);
  EXPECT_EQ(out, 15);
  ASSERT_EQ(tmq_tile_api_SetParam(r_.get(), 8, 9), 0);
  ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 8, &out), 0);
  EXPECT_EQ(out, 9);
}

TEST_F(RenderFrameTest, ViewOptionSizesAreKeptInPixelsAndAnsweredInPoints) {
  r_->dpiY = 90;
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  TmqTileViewOptions o{};
  o.second = (50u << 2) | (100u << 9);
  o.sizes[0] = 12;
  o.sizes[1] = 24;
  ASSERT_EQ(tmq_tile_api_SetParam(r_.get(), 0x4000, reinterpret_cast<intptr_t>(&o)), 0);
  EXPECT_EQ(r_->context->viewOptions.sizes[0], 15);  // 12 points at 90 DPI
  EXPECT_EQ(r_->context->viewOptions.sizes[1], 30);
  EXPECT_FLOAT_EQ(r_->context->perspective[3], 0.5f);
  EXPECT_FLOAT_EQ(r_->context->perspective[5], 2.0f);
  TmqTileViewOptions back{};
  ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 0x4000, &back), 0);
  EXPECT_EQ(back.sizes[0], 12);
  EXPECT_EQ(back.sizes[1], 24);
  r_->dpiY = 0;  // would divide by zero
  EXPECT_EQ(tmq_tile_api_SetParam(r_.get(), 0x4000, reinterpret_cast<intptr_t>(&o)), -3);
}

int g_passDraws = 0;
int PassDraw(TmqTileRenderer*, int, int) { return ++g_passDraws, 0; }

TEST_F(RenderFrameTest, TilePassKeepsItsStateAndDrawsWithoutGl) {
  r_->renderMode = 3;
  r_->drawWindow = PassDraw;
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  TmqTileContext* c = r_->context;
  const TmqWindowRect rect{0, 0, 799, 479};
  g_passDraws = 0;
  ASSERT_EQ(tmq_tile_UpdateView(r_.get(), 419040000, 143640000, 0, 0, 799, 479, 400, 240, 10000, 0, 0), 0);
  EXPECT_EQ(g_passDraws, 1);
  EXPECT_EQ(tmq_tile_GetWindowRenderKind(r_.get(), r_->mainWindow), 3);
  EXPECT_EQ(c->lastZoom, tmq_tile_ScaleToZoomLevel(r_.get(), 10000));
  EXPECT_EQ(c->state & 6u, 0u);  // cleared after a pass that drew
  ASSERT_EQ(tmq_tile_MarkDirty(r_.get(), 1), 0);
  ASSERT_EQ(tmq_tile_DrawTilePass(r_.get(), 419040000, 143640000, &rect, 400, 240, 10000, 0, 0), 0);
  EXPECT_EQ(c->dirty, 0u);
  EXPECT_EQ(tmq_tile_DrawTilePass(r_.get(), 1, 1, &rect, 400, 240, 0, 0, 0), -3);
  EXPECT_EQ(tmq_tile_DrawTilePass(r_.get(), 1, 1, &rect, 400, 240, 10000, 0, 90), -3);
  // Buffer-object mode needs the GL vertex buffer.
  r_->renderMode = 2;
  EXPECT_EQ(tmq_tile_DrawTilePass(r_.get(), 1, 1, &rect, 400, 240, 10000, 0, 0), 3);
}

// A frame whose labels are collected (step 3 or later) collects them anew when
// the display's label switches it kept (bits 0 and 2) change, and only then:
// the same switches keep the step, whatever the other bits.
TEST_F(RenderFrameTest, LabelsAreCollectedAnewOnlyWhenTheirSwitchesChange) {
  r_->renderMode = 3;
  r_->drawWindow = PassDraw;
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  TmqTileContext* c = r_->context;
  const TmqWindowRect rect{0, 0, 799, 479};
  struct Case {
    uint32_t before, after;
    int32_t step;  // the frame step after the second pass (3: the layers done, the kept state's restart)
  };
  const Case cases[] = {{0x5, 0x5, 5}, {0x1, 0x1, 5}, {0x4, 0x4, 5}, {0x6, 0x6, 5}, {0x7, 0x7, 5},
                        {0x5, 0x4, 3}, {0x5, 0x1, 3}, {0x0, 0x1, 3}, {0x1, 0x3, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.before << " -> " << k.after);
    r_->display.labelFlags = k.before;
    ASSERT_EQ(tmq_tile_DrawTilePass(r_.get(), 419040000, 143640000, &rect, 400, 240, 10000, 0, 0), 0);
    c->state = (c->state & ~(0x1Fu << kFrameStateShift)) | (5u << kFrameStateShift);
    r_->display.labelFlags = k.after;
    ASSERT_EQ(tmq_tile_DrawTilePass(r_.get(), 419040000, 143640000, &rect, 400, 240, 10000, 0, 0), 0);
    int32_t step = -1;
    ASSERT_EQ(tmq_tile_api_GetParam(r_.get(), 512, &step), 0);
    EXPECT_EQ(step, k.step);
  }
}

// The GL pass of a fake GL map scene: its result, and whether it drew the view whole.
int32_t g_glResult = 0;
int g_glFrames = 0, g_readBacks = 0;
int32_t GlPass(TmqEngine* engine, int16_t) {
  ++g_glFrames;
  static_cast<TmqTileRenderer*>(engine->rendererRecord)->glScene.windowFrameWhole = g_glResult == 0 ? 1 : 0;
  return g_glResult;
}
int16_t g_readBackTop = -1;
int g_readBackResult = 0;
int GlReadBack(TmqEngine*, TmqGlBlendTarget* t) {
  g_readBackTop = t->top;
  return ++g_readBacks, g_readBackResult;
}

// The renderer in buffer-object mode with the fake GL scene's pass and read-back.
bool DrawThroughFakeGl(TmqTileRenderer* r, TmqEngine* engine) {
  engine->rendererRecord = r;
  r->renderMode = 2;
  r->drawWindow = PassDraw;
  r->glHooks.engine = engine;
  r->glHooks.renderFrame = GlPass;
  r->glHooks.readBack = GlReadBack;
  return tmq_tile_api_Init(r, 256, 0) == 0;
}

// At a scale GL refuses (coarser than its largest 3-D scale) the software
// frame draws the view, though the GL pass prepared it already: the window
// keeps neither the GL picture read back of the view before nor the software
// one of a view whose meshes were still to come. Once drawn, the software
// picture of a view is kept.
TEST_F(RenderFrameTest, AViewGlRefusesAfterAGlPictureIsDrawnBySoftware) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  const int32_t x = 419040000, y = 143640000;
  auto frame = [&](int32_t scale) {
    return tmq_tile_UpdateView(r_.get(), x, y, 0, 0, 799, 479, 400, 240, scale, 0, 0);
  };
  g_passDraws = g_glFrames = g_readBacks = 0;
  // The first frame of a view whose meshes are still to come is the software one's.
  g_glResult = -1;
  ASSERT_EQ(frame(200000), 0);
  EXPECT_EQ(g_passDraws, 1);
  g_glResult = 0;
  ASSERT_EQ(frame(200000), 0);
  EXPECT_EQ(g_glFrames, 2);
  EXPECT_EQ(g_passDraws, 1) << "GL drew the view";
  ASSERT_EQ(tmq_tile_ReadBackGlWindow(r_.get(), r_->mainWindow), 0);
  EXPECT_EQ(g_readBacks, 1);

  g_glResult = -1;  // the coarser view is refused
  ASSERT_EQ(frame(500000), 0);
  EXPECT_EQ(g_glFrames, 3);
  EXPECT_EQ(g_passDraws, 2) << "the window held the GL picture of the finer view";
  ASSERT_EQ(frame(500000), 0);
  EXPECT_EQ(g_passDraws, 2) << "the software picture of the same view is kept";

  // Zoomed in and out again while GL has no meshes: each view is drawn once.
  ASSERT_EQ(frame(200000), 0);
  EXPECT_EQ(g_passDraws, 3);
  ASSERT_EQ(frame(500000), 0);
  EXPECT_EQ(g_passDraws, 4) << "the window held the software picture of the finer view";
  EXPECT_EQ(g_readBacks, 1);
  r_->glHooks = TmqTileGlHooks{};
}

// A GL picture that cannot be read back (GL's error for glReadPixels) is
// reported, and the window does not count as holding it; the same view drawn
// in the software mode is then the software frame's.
TEST_F(RenderFrameTest, AGlPictureThatCannotBeReadBackIsNotTheWindows) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  g_glResult = 0;
  g_passDraws = g_readBacks = 0;
  ASSERT_EQ(tmq_tile_UpdateView(r_.get(), 419040000, 143640000, 0, 0, 799, 479, 400, 240, 10000, 0, 0), 0);
  g_readBackResult = 0x502;  // GL_INVALID_OPERATION
  EXPECT_EQ(tmq_tile_ReadBackGlWindow(r_.get(), r_->mainWindow), kGlReadBackFailed);
  EXPECT_EQ(r_->glScene.windowHoldsGlPicture, 0);
  g_readBackResult = 0;
  EXPECT_EQ(g_passDraws, 0);
  r_->renderMode &= ~3u;
  ASSERT_EQ(tmq_tile_UpdateView(r_.get(), 419040000, 143640000, 0, 0, 799, 479, 400, 240, 10000, 0, 1), 0);
  EXPECT_EQ(g_passDraws, 1) << "the software frame drew the view";
  EXPECT_EQ(g_readBacks, 1);
  r_->glHooks = TmqTileGlHooks{};
}

// The GL picture of a tilted view goes into the window from the map's top
// row down: the rows above it keep the sky band the GL frame had the host
// draw there. A flat view's picture fills the whole window.
TEST_F(RenderFrameTest, ATiltedGlPictureLeavesTheRowsAboveItsMapToTheSky) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  g_glResult = 0;
  const struct {
    int16_t threeD, pitch, top, readFrom;
  } cases[] = {{1, 64, 50, 50}, {1, 70, 90, 90}, {0, 0, 50, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << k.pitch);
    r_->threeD = k.threeD;
    r_->pitch = k.pitch;
    ASSERT_EQ(tmq_tile_UpdateView(r_.get(), 419040000, 143640000, 0, k.top, 799, 479, 400, 330, 2700, 0, 1), 0);
    ASSERT_EQ(tmq_tile_ReadBackGlWindow(r_.get(), r_->mainWindow), 0);
    EXPECT_EQ(g_readBackTop, k.readFrom);
  }
  r_->glHooks = TmqTileGlHooks{};
}

// A tilted GL picture, of buffer objects or of raster tiles, takes the
// software view's camera, whose perspective centre is the middle of the view
// area, not the vehicle's pixel; the symbols the pages draw over the picture in
// software (the vehicle first) go through the window's conversion, and stand
// where the picture shows their map point: the vehicle on the view's vehicle
// pixel, at every pitch and heading.
TEST_F(RenderFrameTest, TheVehicleOfATiltedGlPictureStandsOnTheViewsVehiclePixel) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  g_glResult = 0;
  const int32_t x = 419040000, y = 143640000;
  const struct {
    int16_t pitch, rotation;
    int32_t left, top, column, row;  // the map's rectangle and the vehicle's pixel
  } cases[] = {{30, 0, 0, 50, 400, 330},   {50, 90, 0, 50, 400, 330},   {65, 215, 0, 90, 400, 380},
               {72, 300, 0, 50, 400, 400}, {50, 45, 400, 50, 600, 330}, {64, 180, 0, 0, 300, 360}};
  TmqMapWindow& w = r_->windows[r_->mainWindow];
  for (const uint32_t mode : {2u, 1u}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << "render mode " << mode << ", pitch " << k.pitch << ", heading " << k.rotation
                                      << ", vehicle at " << k.column << "," << k.row);
      r_->renderMode = mode;
      r_->threeD = 1;
      r_->pitch = k.pitch;
      ASSERT_EQ(tmq_tile_UpdateView(r_.get(), x, y, k.left, k.top, 799, 479, k.column, k.row, 2700, k.rotation, 1), 0);
      const TmqTileView& v = *w.view;
      ASSERT_EQ(v.Kind(), kViewKindPerspective);
      // The GL camera of the prepared view shows the vehicle's ground point on the vehicle's pixel.
      const TmqGlViewport port{0, 0, 800, 480};
      const float plane[2] = {static_cast<float>(v.metresPerPixelX), static_cast<float>(v.metresPerPixelY)};
      float mv[16], proj[16], ground[2];
      ASSERT_TRUE(tmq_gl_ComposedTiltedCamera(&v, plane, port, mv, proj, ground));
      int16_t glColumn = 0, glRow = 0, depth = 0;
      tmq_gl_ProjectPoint(static_cast<float>((x - v.centreX) * v.metresPerUnitX),
                          static_cast<float>((y - v.centreY) * v.metresPerUnitY), 0.0f, mv, proj, &port, &glColumn,
                          &glRow, &depth);
      EXPECT_NEAR(glColumn, k.column, 1);
      EXPECT_NEAR(port.height - glRow, k.row, 1);
      // So does the window's view record of that camera, and the pixel goes back to the vehicle.
      TmqGlView record{};
      const float perUnit[2] = {static_cast<float>(v.metresPerUnitX), static_cast<float>(v.metresPerUnitY)};
      ASSERT_TRUE(tmq_gl_ComposedViewRecord(&v, perUnit, port, mv, proj, ground, &record));
      float recordColumn = 0, recordRow = 0;
      ASSERT_EQ(tmq_gl_MapToScreen(x, y, 0, &recordColumn, &recordRow, nullptr, &record), 0);
      EXPECT_NEAR(recordColumn, k.column, 1);
      EXPECT_NEAR(recordRow, k.row, 1);
      int32_t backX = 0, backY = 0;
      ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(k.column), static_cast<float>(k.row), &backX, &backY, &record), 0);
      EXPECT_NEAR(backX, x, 1.5 * record.pixelToMapX);
      EXPECT_NEAR(backY, y, 1.5 * record.pixelToMapY);
      // The picture is in the window's pixels; the pages draw over it in software.
      w.flags &= ~(3u << kWindowRenderKindShift);
      int32_t column = 0, row = 0;
      ASSERT_EQ(tmq_tile_MapToScreenSimple(r_.get(), x, y, &column, &row, r_->mainWindow), 0);
      EXPECT_NEAR(column, k.column, 1);
      EXPECT_NEAR(row, k.row, 1);
    }
  }
  r_->glHooks = TmqTileGlHooks{};
}

// The software frame that stands in while GL builds a tilted view's meshes
// (the GL pass did not draw the view whole) shows the same ground at the same
// pixels as the GL picture of that view, in either GL render mode: the tilted
// map does not jump when the stand-in comes or goes, and a press on it lands
// where it would on the GL picture. Both centre their perspective in the view
// area below the page's top bar; the software renderer's own frames (render
// mode 0) keep theirs on the screen's middle.
TmqTileView g_glFrameView;
int32_t GlPassNotWhole(TmqEngine* engine, int16_t window) {
  TmqTileRenderer* r = static_cast<TmqTileRenderer*>(engine->rendererRecord);
  g_glFrameView = *r->windows[window].view;
  r->glScene.windowFrameWhole = 0;
  return 0;
}

TEST_F(RenderFrameTest, TheStandInOfATiltedGlViewShowsItsGroundAtTheGlPicturesPixels) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  r_->glHooks.renderFrame = GlPassNotWhole;
  const int32_t x = 419040000, y = 143640000;
  const struct {
    int16_t pitch, rotation;
    int32_t top, column, row, scale;  // the map's top row, the view centre's pixel
  } cases[] = {{30, 0, 70, 400, 326, 2700}, {50, 90, 70, 400, 326, 1500}, {65, 215, 90, 400, 380, 850},
               {72, 300, 50, 400, 400, 2700}, {64, 180, 0, 300, 360, 5000}};
  TmqMapWindow& w = r_->windows[r_->mainWindow];
  const TmqGlViewport port{0, 0, 800, 480};
  for (const uint32_t mode : {2u, 1u}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(testing::Message() << "render mode " << mode << ", pitch " << k.pitch << ", heading "
                                      << k.rotation << ", map from row " << k.top << ", 1:" << k.scale);
      r_->renderMode = mode;
      r_->threeD = 1;
      r_->pitch = k.pitch;
      g_passDraws = 0;
      g_glFrameView = TmqTileView{};
      ASSERT_EQ(tmq_tile_UpdateView(r_.get(), x, y, 0, k.top, 799, 479, k.column, k.row, k.scale, k.rotation, 1), 0);
      ASSERT_EQ(g_passDraws, 1) << "the software frame stood in";
      const TmqTileView& gl = g_glFrameView;
      ASSERT_EQ(gl.Kind(), kViewKindPerspective);
      EXPECT_EQ(gl.projCentreY, (k.top + 479) >> 1) << "the GL picture centres its perspective in the view area";
      const float plane[2] = {static_cast<float>(gl.metresPerPixelX), static_cast<float>(gl.metresPerPixelY)};
      float mv[16], proj[16], ground[2];
      ASSERT_TRUE(tmq_gl_ComposedTiltedCamera(&gl, plane, port, mv, proj, ground));
      ASSERT_EQ(w.view->Kind(), kViewKindPerspective);
      int compared = 0;
      for (const int32_t dx : {-900, -300, 0, 250, 800})
        for (const int32_t dy : {-200, 0, 400, 1200, 2500}) {
          const int32_t px = x + dx * w.view->unitsPerPixelX / 4, py = y + dy * w.view->unitsPerPixelY / 4;
          int16_t glColumn = 0, glRow = 0, depth = 0;
          tmq_gl_ProjectPoint(static_cast<float>((px - gl.centreX) * gl.metresPerUnitX),
                              static_cast<float>((py - gl.centreY) * gl.metresPerUnitY), 0.0f, mv, proj, &port,
                              &glColumn, &glRow, &depth);
          int32_t column = 0, row = 0;
          if (tmq_tile_MapToScreenSimple(r_.get(), px, py, &column, &row, r_->mainWindow) != 0) continue;
          if (column < 0 || column >= 800 || row < k.top || row >= 480) continue;
          ++compared;
          EXPECT_NEAR(column, glColumn, 1) << "map offset " << dx << "," << dy;
          EXPECT_NEAR(row, port.height - glRow, 1) << "map offset " << dx << "," << dy;
        }
      EXPECT_GE(compared, 8);
    }
  }
  // The software renderer's own tilted frame keeps the screen's middle.
  r_->renderMode = 0;
  r_->pitch = 50;
  ASSERT_EQ(tmq_tile_UpdateView(r_.get(), x, y, 0, 70, 799, 479, 400, 326, 2700, 0, 1), 0);
  ASSERT_EQ(w.view->Kind(), kViewKindPerspective);
  EXPECT_EQ(w.view->projCentreY, 239);
  r_->glHooks = TmqTileGlHooks{};
}

// The GL frame of the tile pass finds the main window prepared by the map
// drawing's set-up (the view at the pass's centre and scale, the vehicle
// recorded, the work area held for the frame and released after it). An
// unchanged view is not prepared again; a view another drawer changed since
// the last pass is.
TmqTileRenderer* g_setUpRenderer = nullptr;
int32_t g_frameCentreX = 0, g_frameScale = 0;
uint32_t g_frameKind = 0;
bool g_frameHeldWorkArea = false;
int32_t SetUpPass(TmqEngine*, int16_t window) {
  TmqMapWindow& w = g_setUpRenderer->windows[window];
  g_frameCentreX = w.view->centreX;
  g_frameScale = w.view->scale;
  g_frameKind = w.RenderKind();
  g_frameHeldWorkArea = w.workArea != nullptr && w.workArea->block != nullptr;
  w.view->anchorX = 7;  // the frame's own mark on the view
  return 0;
}

TEST_F(RenderFrameTest, TheTilePassDrawsOnTheMapDrawingsSetUpOfTheMainWindow) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  r_->glHooks.renderFrame = SetUpPass;
  g_setUpRenderer = r_.get();
  r_->engine.positionX = 419040500;
  r_->engine.positionY = 143640500;
  const TmqWindowRect rect{0, 0, 799, 479};
  const int32_t x = 419040000, y = 143640000;
  TmqMapWindow& w = r_->windows[r_->mainWindow];
  ASSERT_EQ(tmq_tile_DrawTilePass(r_.get(), x, y, &rect, 400, 240, 20000, 0, 0), 0);
  EXPECT_EQ(g_frameScale, 20000);
  EXPECT_NEAR(g_frameCentreX, x, w.view->unitsPerPixelX);
  EXPECT_TRUE(g_frameHeldWorkArea);
  EXPECT_EQ(w.workArea->block, nullptr) << "released after the frame";
  EXPECT_EQ(w.workArea->refCount, 0);
  const TmqTileMapPass& pass = r_->context->mapPass;
  EXPECT_EQ(pass.passScale, 20000);
  EXPECT_EQ(pass.passScreenX, 400);
  EXPECT_EQ(pass.vehicleX, 419040500);
  EXPECT_EQ(pass.tileState & kTileRedrawRequested, 0u);

  ASSERT_EQ(tmq_tile_DrawTilePass(r_.get(), x, y, &rect, 400, 240, 20000, 0, 0), 0);
  EXPECT_EQ(w.view->anchorX, 7) << "the unchanged view is not prepared again";

  w.view->centreX += 5000;  // a software frame drew another view into the window
  ASSERT_EQ(tmq_tile_DrawTilePass(r_.get(), x, y, &rect, 400, 240, 20000, 0, 0), 0);
  EXPECT_NEAR(g_frameCentreX, x, w.view->unitsPerPixelX) << "the changed view is prepared for the pass";

  // Without a view to prepare there is no frame, and no work area is released that was not taken.
  TmqTileView* view = w.view;
  w.view = nullptr;
  g_frameScale = 0;
  EXPECT_EQ(tmq_tile_DrawTilePass(r_.get(), x, y, &rect, 400, 240, 40000, 0, 0), kDrawBadWindow);
  EXPECT_EQ(g_frameScale, 0);
  EXPECT_EQ(w.workArea->refCount, 0);
  w.view = view;
  r_->glHooks = TmqTileGlHooks{};
}

// The window of either GL render mode, flat or tilted, is prepared at the
// pass's own scale, not at the coarser 2-D style step: GL draws it with the
// software view's camera, so the window shows the ground the software frame
// and the other GL mode show at that scale.
TEST_F(RenderFrameTest, EveryGlWindowIsPreparedAtThePassScale) {
  TmqEngine engine{};
  ASSERT_TRUE(DrawThroughFakeGl(r_.get(), &engine));
  r_->glHooks.renderFrame = SetUpPass;
  g_setUpRenderer = r_.get();
  const int32_t steps[] = {1000, 2500, 5000, 10000, 20000};
  std::copy(std::begin(steps), std::end(steps), r_->scaleSteps2dStore);
  r_->scaleSteps2dCount = static_cast<int16_t>(std::size(steps));
  const struct {
    uint32_t mode;
    int16_t pitch;
    int32_t scale;
  } cases[] = {{1, 0, 1500}, {1, 50, 1500}, {1, 66, 3000}, {2, 0, 1500}, {2, 50, 1500}, {1, 0, 5000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "render mode " << k.mode << ", pitch " << k.pitch << ", 1:" << k.scale);
    r_->renderMode = k.mode;
    r_->threeD = k.pitch > 0 ? 1 : 0;
    r_->pitch = k.pitch;
    g_frameScale = 0;
    ASSERT_EQ(tmq_tile_UpdateView(r_.get(), 419040000, 143640000, 0, 50, 799, 479, 400, 330, k.scale, 0, 1), 0);
    EXPECT_EQ(g_frameKind, k.mode);
    EXPECT_EQ(r_->windows[r_->mainWindow].view->Kind() == kViewKindPerspective, k.pitch > 0);
    EXPECT_EQ(g_frameScale, k.scale) << "the frame's view is at the pass scale";
    EXPECT_EQ(r_->context->mapPass.passScale, k.scale);
  }
  r_->glHooks = TmqTileGlHooks{};
}

TEST_F(RenderFrameTest, EngineResetClearsTheViewStateAndMarksTheRouteOverlay) {
  ASSERT_EQ(tmq_tile_api_Init(r_.get(), 256, 0), 0);
  r_->viewState = 0xFFFFFFFFu;
  r_->routeKey[0] = 5;
  r_->routeKey[21] = 6;
  ASSERT_EQ(tmq_tile_OnEngineReset(0, r_.get()), 0);
  EXPECT_EQ(r_->viewState & 1u, 0u);
  EXPECT_EQ((r_->viewState >> 7) & 3u, 3u & (0xFFFFFFFFu >> 7));  // the frame counter is kept
  EXPECT_EQ(r_->routeKey[0], 0u);
  EXPECT_EQ(r_->routeKey[21], 0u);
  EXPECT_EQ(r_->context->dirty & (1u << 8), 1u << 8);
  EXPECT_EQ(tmq_tile_OnEngineReset(0, nullptr), -1);
}

}  // namespace
