// Display parameters, feature scales and render options of the map module: records
// read back change nothing, list contents are noticed through their CRC-32, and the
// module keeps copies of every list and of render option 3's value, so a caller's
// record may go away right after the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "map_rig.h"
#include "ogl/fake_gl.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/draw/draw_settings.h"
#include "tile/draw/label_pass.h"
#include "tile/label/label_engine.h"
#include "tile/module/map_module.h"
#include "tile/render/render.h"

namespace {

class MapDisplayParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.Create(320, 240, 2);
    rig_.Attach();
    s_ = rig_.state;
    tmq_hc_map_SetRedrawStage(s_, 0);
  }
  void TearDown() override {
    if (drawing_) tmq_tile_FreeMapDrawing(renderer_.get());
    rig_.Release();
  }
  // The map drawing started, so that the map has its label engine.
  TmqLabelEngine* StartLabelEngine() {
    drawing_ = tmq_tile_InitMapDrawing(renderer_.get()) == 0;
    return drawing_ ? tmq_tile_MapLabelEngine(renderer_.get()) : nullptr;
  }
  bool drawing_ = false;
  MapRig rig_;
  std::unique_ptr<TmqTileRenderer>& renderer_ = rig_.renderer;
  std::unique_ptr<TmqCore>& core_ = rig_.core;
  TmqHcMapState* s_ = nullptr;
};

TEST_F(MapDisplayParamsTest, RenderOptionThreeKeepsACopyOfTheCallersValue) {
  auto record = std::make_unique<int32_t[]>(2);
  record[0] = 0x1A5;
  record[1] = 777;
  ASSERT_EQ(tmq_hc_map_SetRenderOption(3, record.get()), 0);
  record[1] = -1;
  record.reset();  // the caller's record is gone
  ASSERT_NE(tmq_hc_map_RenderOptionValue(), nullptr);
  EXPECT_EQ(*tmq_hc_map_RenderOptionValue(), 777);
  EXPECT_EQ(tmq_hc_map_RenderOptionWord() & 0x1FFu, 0x1A5u);

  const int32_t two[2] = {0xABCDE, 5};
  ASSERT_EQ(tmq_hc_map_SetRenderOption(2, two), 0);
  int32_t back[2] = {};
  ASSERT_EQ(tmq_hc_map_GetRenderOption(2, back), 0);
  EXPECT_EQ(back[0], 0xABCDE);
  EXPECT_EQ(back[1], 5);
  EXPECT_EQ(tmq_hc_map_RenderOptionWord() & 0x1FFu, 0x1A5u);  // type 2 leaves type 3's bits
  EXPECT_EQ(tmq_hc_map_GetRenderOption(3, back), -1);
  EXPECT_EQ(tmq_hc_map_GetRenderOption(1, back), -1);
  EXPECT_EQ(tmq_hc_map_SetRenderOption(4, two), -1);
  EXPECT_EQ(tmq_hc_map_SetRenderOption(3, nullptr), kMapBadArgument);
}

TEST_F(MapDisplayParamsTest, DisplayListsAreCopiedAndTheirContentIsCompared) {
  TmqHcMapDisplayParams d{};
  ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
  auto l1 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{11, 12, 13});
  auto l2 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{21, 22});
  auto l3 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{31, 32, 33, 34});
  auto l4 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>(kList4Count, 4));
  auto l5 = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{51, 52, 53, 54});
  d.list1 = l1->data();
  d.list2 = l2->data();
  d.list3 = l3->data();
  d.list4 = l4->data();
  d.list5 = l5->data();
  d.counts = 3u | (2u << 16);
  d.switchesD = (d.switchesD & 0x3FFFFu) | (4u << 18);
  d.counts45 = kList4Count | (3u << 16) | (2u << 24);
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  const uint32_t digest = tmq_hc_map_DisplayListsDigest(&d);
  l1.reset();
  l2.reset();
  l3.reset();
  l4.reset();
  l5.reset();  // the caller's lists are gone: the renderer still reads the module's copies
  ASSERT_EQ(renderer_->classPriorityCount, 4);
  EXPECT_EQ(renderer_->classPriority[3], 34);
  EXPECT_EQ(renderer_->engineClassPriority[1], 22);

  // The record read back is the one in force: setting it changes nothing.
  TmqHcMapDisplayParams back{};
  ASSERT_EQ(tmq_hc_map_GetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_DisplayListsDigest(&back), digest);
  ASSERT_EQ(back.list5[3], 54);
  tmq_hc_map_SetRedrawStage(s_, 0);
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 0);

  // Only a list's content changes (same reference and count): noticed by the CRC-32.
  std::vector<int32_t> l3b = {31, 32, 33, 35};
  back.list3 = l3b.data();
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  tmq_hc_map_SetRedrawStage(s_, 0);
  l3b[3] = 36;
  ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  EXPECT_EQ(renderer_->classPriority[3], 36);
  EXPECT_EQ(tmq_hc_map_SetDisplayParams(nullptr), kMapBadArgument);
}

TEST_F(MapDisplayParamsTest, SnapshotPathIsRefusedForThreeDViewKinds) {
  const struct {
    int viewKind;
    bool kept;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    tmq_hc_map_SetViewKind(c.viewKind);
    TmqHcMapDisplayParams d{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
    d.switchesD |= 1u << 14;
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
    EXPECT_EQ((s_->control & kCtlSnapshot) != 0, c.kept) << "view kind " << c.viewKind;
    EXPECT_EQ((d.switchesD & (1u << 14)) != 0, c.kept);
  }
}

// The road-number and road-name switches (switches C bits 12 and 10) set their
// label options (3: shields, 4: road names) only when they differ from the
// display's two-bit modes (display word 0 bits 2-3 and 0-1), which then take
// them. The record read back carries the names switch as set and, applied
// again, changes nothing.
TEST_F(MapDisplayParamsTest, RoadSwitchesSetTheirLabelOptionsWhenTheModesDiffer) {
  struct Modes {
    uint32_t names, numbers;
  };
  const struct {
    Modes before;      // display modes
    Modes optionsOn;   // label options 4 and 3 before
    Modes switches;    // switches C bits 10 and 12
    Modes optionsNow;  // label options 4 and 3 after
    uint32_t numbers;  // the road-number mode after
  } cases[] = {
      {{1, 1}, {1, 1}, {0, 1}, {0, 1}, 1}, {{1, 1}, {1, 1}, {1, 0}, {1, 0}, 0}, {{0, 0}, {0, 0}, {1, 1}, {1, 1}, 1},
      {{1, 1}, {0, 0}, {1, 1}, {0, 0}, 1}, {{3, 3}, {0, 0}, {1, 1}, {1, 0}, 3}, {{2, 0}, {1, 1}, {0, 0}, {0, 1}, 0},
      {{0, 2}, {1, 0}, {0, 0}, {1, 0}, 2}, {{0, 2}, {1, 0}, {0, 1}, {1, 1}, 1}, {{0, 3}, {1, 1}, {0, 0}, {1, 0}, 0},
  };
  TmqLabelEngine* e = StartLabelEngine();
  ASSERT_NE(e, nullptr);
  for (const auto& c : cases) {
    const std::string at = "modes " + std::to_string(c.before.names) + std::to_string(c.before.numbers) +
                           ", switches " + std::to_string(c.switches.names) + std::to_string(c.switches.numbers);
    uint32_t& w0 = renderer_->display.labelFlags;
    w0 = (w0 & ~0xFu) | c.before.numbers << 2 | c.before.names;
    ASSERT_EQ(tmq_tile_SetLabelOption(e, 4, c.optionsOn.names), 0);
    ASSERT_EQ(tmq_tile_SetLabelOption(e, 3, c.optionsOn.numbers), 0);
    TmqHcMapDisplayParams d{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
    d.switchesC = (d.switchesC & ~(1u << 10 | 1u << 12)) | c.switches.names << 10 | c.switches.numbers << 12;
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
    EXPECT_EQ((e->flags & kLabelFlagLines) != 0, c.optionsNow.names != 0) << at;
    EXPECT_EQ((e->flags & kLabelFlagShields) != 0, c.optionsNow.numbers != 0) << at;
    EXPECT_EQ(w0 & 3u, c.switches.names) << at;
    EXPECT_EQ((w0 >> 2) & 3u, c.numbers) << at;
    TmqHcMapDisplayParams back{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&back), 0);
    EXPECT_EQ((back.switchesC >> 10) & 1u, c.switches.names) << at;
    tmq_hc_map_SetRedrawStage(s_, 0);
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
    EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 0) << at;
    EXPECT_EQ(w0 & 0xFu, c.numbers << 2 | c.switches.names) << at;
  }
}

// The POI-name switch (switches D bit 13, kept inverted in display word 4 bit
// 3) sets label option 5, the POI names, only when it differs from the
// display's bit; a record read back and applied again changes nothing.
TEST_F(MapDisplayParamsTest, ThePoiNameSwitchSetsItsLabelOptionWhenTheDisplayDiffers) {
  const struct {
    uint32_t shown;      // POI names shown before (display word 4 bit 3 clear)
    uint32_t optionOn;   // label option 5 before
    uint32_t switchOn;   // switches D bit 13
    uint32_t optionNow;  // label option 5 after
  } cases[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}};
  TmqLabelEngine* e = StartLabelEngine();
  ASSERT_NE(e, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "shown " << c.shown << ", option " << c.optionOn << ", switch " << c.switchOn);
    uint32_t& w4 = renderer_->display.word4;
    w4 = (w4 & ~(1u << 3)) | (c.shown ^ 1u) << 3;
    ASSERT_EQ(tmq_tile_SetLabelOption(e, 5, c.optionOn), 0);
    TmqHcMapDisplayParams d{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
    d.switchesD = (d.switchesD & ~(1u << 13)) | c.switchOn << 13;
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
    EXPECT_EQ((e->flags & kLabelFlagPoints) != 0, c.optionNow != 0);
    EXPECT_EQ((w4 >> 3) & 1u, c.switchOn ^ 1u);
    TmqHcMapDisplayParams back{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&back), 0);
    EXPECT_EQ((back.switchesD >> 13) & 1u, c.switchOn);
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&back), 0);
    EXPECT_EQ((e->flags & kLabelFlagPoints) != 0, c.optionNow != 0);
  }
}

// The record carries the road-number mode in one switch (the mode's low bit):
// a record read back and written again, as the view-parameter hook's round
// trip of every map update does, keeps each of the four modes, and so does a
// second round trip; the switch a host turns sets mode 0 or 1.
TEST_F(MapDisplayParamsTest, TheRoundTripKeepsEveryRoadNumberMode) {
  const struct {
    uint32_t mode;
    uint32_t turned;  // the mode after the host turns the switch
  } cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    uint32_t& w0 = renderer_->display.labelFlags;
    w0 = (w0 & ~(3u << 2)) | c.mode << 2;
    for (int trip = 0; trip < 2; ++trip) {
      TmqHcMapDisplayParams d{};
      ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
      EXPECT_EQ((d.switchesC >> 12) & 1u, c.mode & 1u);
      ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
      EXPECT_EQ((w0 >> 2) & 3u, c.mode) << "trip " << trip;
    }
    TmqHcMapDisplayParams d{};
    ASSERT_EQ(tmq_hc_map_GetDisplayParams(&d), 0);
    d.switchesC ^= 1u << 12;
    ASSERT_EQ(tmq_hc_map_SetDisplayParams(&d), 0);
    EXPECT_EQ((w0 >> 2) & 3u, c.turned);
  }
}

TEST_F(MapDisplayParamsTest, FeatureScalesInPixelsAndClearedWithCountZero) {
  TmqHcMapFeatureScale items[2] = {{1, 12, 0}, {2, 36, 0}};
  ASSERT_EQ(tmq_hc_map_SetFeatureScales(items, 2), 0);
  EXPECT_EQ(items[0].pixels, 22);  // 12 points at 133 DPI
  EXPECT_EQ(items[1].pixels, 67);
  ASSERT_EQ(tmq_hc_map_SetFeatureScales(items, 0), 0);
  ASSERT_EQ(tmq_hc_map_SetFeatureScales(nullptr, 3), 0);
}

TEST_F(MapDisplayParamsTest, GlViewScaleNeedsAGlWindow) {
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, 1), -1);      // a software window
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, -1021), -1);  // the main window by its symbolic id
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, 9), -1);
  core_->flags = 0;
  EXPECT_EQ(tmq_hc_map_SetGlViewScale(0, 0, 2.0f, 2.0f, 1), -1);
}

// The host's GL view of a GL window (slot 103): the mode is kept; mode 0 with
// camera 0 begins the flat screen projection with both scales 1.0, mode and
// camera -2 the flat projection with the host's scales, anything else the 3-D
// projection of the camera: the overlay camera at a non-zero camera's pitch,
// the window's own camera for camera 0. Scales that are not above 0 are
// refused before anything changes.
TEST_F(MapDisplayParamsTest, GlViewScaleBeginsTheHostsProjectionAndSetsTheScales) {
  ASSERT_EQ(tmq_tile_api_Init(renderer_.get(), 256, 0), 0);  // the frame context keeps the scales
  fake_gl::FakeGl gl(kGlKindShaders, 320, 240);
  TmqGlSceneParts scene;
  tmq_gl_AttachScene(&gl.engine, &scene);
  gl.engine.rendererRecord = renderer_.get();
  renderer_->glHooks.engine = &gl.engine;
  renderer_->windows[1].flags |= 2u << kWindowRenderKindShift;
  float flat[16];
  tmq_gl_MatrixIdentity(flat);
  tmq_gl_Ortho(flat, 0, 320, 0, 240, 0, 100);
  const float nan = std::nanf("");
  struct Case {
    int mode, camera;
    float sx, sy;
    int result;
    bool flat, overlay;
    float wantX, wantY;
  } const cases[] = {
      {1, 30, 2.0f, 3.0f, 0, false, true, 2.0f, 3.0f},    // the overlay camera at pitch 30
      {0, 0, 2.0f, 3.0f, 0, true, false, 1.0f, 1.0f},     // flat, the scales back to 1.0
      {-2, -2, 0.5f, 4.0f, 0, true, false, 0.5f, 4.0f},   // flat with the host's scales
      {3, 0, 1.5f, 1.5f, 0, false, false, 1.5f, 1.5f},    // the window's own camera
      {-2, 45, 1.0f, 1.0f, 0, false, true, 1.0f, 1.0f},   // only both -2 are the flat projection
      {4, 30, 0.0f, 1.0f, -1, false, false, 1.0f, 1.0f},  // refused: nothing changes
      {4, 30, 1.0f, -2.0f, -1, false, false, 1.0f, 1.0f},
      {4, 30, nan, 1.0f, -1, false, false, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", camera " << c.camera << ", scales " << c.sx << " "
                                      << c.sy);
    tmq_gl_RestoreCamera(gl.S(), &scene);
    float one = 1.0f;
    ASSERT_EQ(tmq_tile_api_SetParam(renderer_.get(), 1024, reinterpret_cast<intptr_t>(&one)), 0);
    ASSERT_EQ(tmq_tile_api_SetParam(renderer_.get(), 2048, reinterpret_cast<intptr_t>(&one)), 0);
    s_->glViewMode = 99;
    std::fill(std::begin(gl.S()->mvp), std::end(gl.S()->mvp), 7.0f);
    EXPECT_EQ(tmq_hc_map_SetGlViewScale(c.mode, c.camera, c.sx, c.sy, -1021), c.result);
    EXPECT_EQ(s_->glViewMode, c.result == 0 ? c.mode : 99);
    const bool loaded = gl.S()->mvp[0] != 7.0f;
    EXPECT_EQ(loaded, c.result == 0);
    EXPECT_EQ(std::equal(std::begin(flat), std::end(flat), gl.S()->mvp), c.flat);
    EXPECT_EQ((scene.camera.word & kGlOverlayCamera) != 0, c.overlay);
    if (c.overlay) {
      EXPECT_EQ(gl.S()->display.pitch, c.camera * 65536);
    }
    float x = 0, y = 0;
    ASSERT_EQ(tmq_tile_api_GetParam(renderer_.get(), 1024, &x), 0);
    ASSERT_EQ(tmq_tile_api_GetParam(renderer_.get(), 2048, &y), 0);
    EXPECT_FLOAT_EQ(x, c.wantX);
    EXPECT_FLOAT_EQ(y, c.wantY);
  }
  tmq_gl_AttachScene(&gl.engine, nullptr);
  renderer_->glHooks.engine = nullptr;
  tmq_tile_api_Free(renderer_.get());
}

// The map-state record of slots 0 and 1: read back and written again it
// changes nothing; its render mode switches the map's renderer (a full
// redraw); buffer-object drawing takes the display scale into the densities;
// the district list is copied.
TEST_F(MapDisplayParamsTest, MapStateRecordSwitchesTheRendererAndChangesNothingElseReadBack) {
  TmqHcMapStateHead head{};
  TmqHcMapViewInfo record{};
  EXPECT_EQ(tmq_hc_map_GetMapState(nullptr, &record), kMapBadArgument);
  EXPECT_EQ(tmq_hc_map_SetMapState(&head, nullptr), kMapBadArgument);
  ASSERT_EQ(tmq_hc_map_GetMapState(&head, &record), 0);
  record.switchesA = 0x9234ABCDu;
  record.switchesB = 0xC7A5C3E1u & ~(3u << 28);  // no label mode
  ASSERT_EQ(tmq_hc_map_SetMapState(&head, &record), 0);
  tmq_hc_map_SetRedrawStage(s_, 0);
  const uint32_t flags = renderer_->display.mapFlags, word2 = renderer_->display.word2;

  TmqHcMapStateHead head2{};
  TmqHcMapViewInfo back{};
  ASSERT_EQ(tmq_hc_map_GetMapState(&head2, &back), 0);
  EXPECT_EQ(back.switchesA, record.switchesA);
  EXPECT_EQ(back.switchesB, record.switchesB);
  EXPECT_EQ(head2.flags, head.flags);
  ASSERT_EQ(tmq_hc_map_SetMapState(&head2, &back), 0);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 0);
  EXPECT_EQ(renderer_->display.mapFlags, flags);
  EXPECT_EQ(renderer_->display.word2, word2);

  // Software to buffer objects and back; with the GL map scene in place the
  // software frame takes GL's picture of the map only in the GL mode.
  renderer_->glHooks.render3DLayer = [](TmqEngine*, const TmqGlDisplayParams*, TmqMapWindow*) { return 0; };
  const int32_t dpi = renderer_->dpiY;
  back.renderMode = 2;
  back.displayScale = 1.5f;
  ASSERT_EQ(tmq_hc_map_SetMapState(&head2, &back), 0);
  EXPECT_EQ(renderer_->renderMode & 3u, 2u);
  EXPECT_NE(renderer_->display.mapFlags & (1u << 19), 0u);
  EXPECT_EQ(tmq_hc_map_GetRedrawStage(s_), 1);
  EXPECT_EQ(renderer_->glScene.composeMap, 1);
  EXPECT_EQ(renderer_->dpiY, static_cast<int32_t>(dpi * 1.5f));
  EXPECT_FLOAT_EQ(s_->displayScale, 1.0f);
  ASSERT_EQ(tmq_hc_map_GetMapState(&head2, &back), 0);
  EXPECT_EQ(back.renderMode, 2);
  back.renderMode = 0;
  back.dpiY = back.dpiX = 400;
  back.displayScale = 1.0f;
  ASSERT_EQ(tmq_hc_map_SetMapState(&head2, &back), 0);
  EXPECT_EQ(renderer_->renderMode & 3u, 0u);
  EXPECT_EQ(renderer_->display.mapFlags & (1u << 19), 0u);
  EXPECT_EQ(renderer_->glScene.composeMap, 0);
  EXPECT_EQ(renderer_->dpiY, 320);  // above 320 dpi the display scale takes the rest
  EXPECT_FLOAT_EQ(s_->displayScale, 1.25f);

  auto districts = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{810000, 820000});
  back.districts = districts->data();
  back.listCount = -2;  // an exclude list
  ASSERT_EQ(tmq_hc_map_SetMapState(&head2, &back), 0);
  districts.reset();
  ASSERT_EQ(renderer_->engine.districtFilterCount, -2);
  EXPECT_EQ(renderer_->districtCodes[1], 820000);
}

}  // namespace
