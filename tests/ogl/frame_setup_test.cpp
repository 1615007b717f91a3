// Frame set-up: display parameters, viewport, deferred texture deletion, the
// 2-D UI rectangle slots, over-pass records and the stage timers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_gl.h"
#include "gl_rig.h"

using fake_gl::FakeGl;

namespace {

// Drives the frame set-up calls and compares their return codes with the fields they leave in the
// GL state. Most cases run on a FakeGl, whose state and function slots the test sets by hand; the
// context release and viewport cases need a real context and skip when EGL gives none. Options,
// filters and budgets are set before the call under test. Params supplies one camera record, which
// the display cases vary by kind, scale and angle.
TmqGlDisplayParams Params(uint8_t kind, int32_t scale) {
  TmqGlDisplayParams p{};
  p.projectionKind = kind;
  p.mapScale = scale;
  p.fieldOfView = 60;
  p.eye[0] = 0, p.eye[1] = -500, p.eye[2] = -2000;
  p.centreX = 1000, p.centreY = 2000;
  p.worldUnitsPerPixel[0] = p.worldUnitsPerPixel[1] = 1.0f;
  p.worldUnitsPerMapUnit[0] = 0.5f, p.worldUnitsPerMapUnit[1] = 0.25f;
  p.mapUnitsPerPixel[0] = p.mapUnitsPerPixel[1] = 2.0f;
  return p;
}

TEST(GlDisplayParams, WindowFilterChoosesTheProjectionKinds) {
  // Filter 3 takes kinds 0 to 2 and filter 4 refuses 0 and 2; filter 2 takes kind 2 but not kind
  // 1.
  struct Case {
    uint8_t filter, kind;
    int expected;
  } const cases[] = {{3, 0, 0}, {3, 1, 0}, {3, 2, 0}, {4, 0, -1}, {4, 2, -1}, {2, 2, 0}, {2, 1, -1}, {0, 0, 0}};
  FakeGl g(6);
  g.S()->control.largest3DScale = 10000;
  for (const Case& c : cases) {
    g.S()->control.windowFilter = c.filter;
    const TmqGlDisplayParams p = Params(c.kind, 100);
    EXPECT_EQ(tmq_gl_InitDisplayParams(g.S(), &p, 2), c.expected) << int(c.filter) << " " << int(c.kind);
    // One state serves the whole loop, so a refusal has to clear the flag an earlier success left
    // at 1, as between {3, 2} and {4, 0}.
    EXPECT_EQ(g.S()->displayParamsValid, c.expected == 0 ? 1 : 0);
  }
}

TEST(GlDisplayParams, ScaleAboveTheLargest3DScaleIsRefused) {
  FakeGl g(6);
  g.S()->control.windowFilter = 3;
  g.S()->control.largest3DScale = 10000;
  TmqGlDisplayParams p = Params(2, 10000);
  ASSERT_EQ(tmq_gl_InitDisplayParams(g.S(), &p, 2), 0);
  p.mapScale = 10001;
  EXPECT_EQ(tmq_gl_InitDisplayParams(g.S(), &p, 2), -1);
  EXPECT_EQ(g.S()->displayParamsValid, 0);
  EXPECT_EQ(g.S()->error.set, 0);  // a window GL does not draw is not an error
  EXPECT_EQ(tmq_gl_InitDisplayParams(g.S(), nullptr, 2), -2);
}

TEST(GlDisplayParams, CopiesTheCameraAndTheDetailRings) {
  FakeGl g(6);
  TmqGlState* s = g.S();
  s->control.windowFilter = 3;
  s->control.largest3DScale = 10000;
  s->control.ringCount = 1;
  // Above its low six bits the word holds 200. The expected rectangle reaches 200 / 0.5 = 400 map
  // units to each side in x and 200 / 0.25 = 800 in y; mapUnitsPerPixel would give 400 for both.
  s->control.rings[0] = 2u | (200u << 6);
  TmqGlDisplayParams p = Params(2, 500);
  p.pitch = 30;
  p.rotation = 90;
  ASSERT_EQ(tmq_gl_InitDisplayParams(s, &p, 0), 0);
  EXPECT_EQ(s->display.pitch, 30 * 65536);
  // Sines and cosines are whole numbers in units of 1/1024: sin 90 = 1 gives 1024 and sin 30 = 0.5
  // gives 512.
  EXPECT_EQ(s->display.rotationSin, 1024);
  EXPECT_EQ(s->display.rotationCos, 0);
  EXPECT_EQ(s->display.pitchSin, 512);
  EXPECT_FLOAT_EQ(s->camera.eye[1], 500.0f);   // eye distance
  EXPECT_FLOAT_EQ(s->camera.eye[2], 2000.0f);  // depth range
  const int32_t ring[4] = {1000 - 400, 2000 - 800, 1000 + 400, 2000 + 800};
  EXPECT_EQ(std::vector<int32_t>(s->display.detailRects[0], s->display.detailRects[0] + 4),
            std::vector<int32_t>(ring, ring + 4));
  EXPECT_FLOAT_EQ(s->cameraRecord.eye[2], 500.0f);
  // 887 is 1024 x cos 30 rounded, so the expected centre is 500 x 0.577, about 289.
  EXPECT_NEAR(s->cameraRecord.centre[1], 500.0f * 512 / 887, 0.5f);  // eye distance x tan(pitch) for kind 0
}

TEST(GlDeferredDeletes, AFullQueueDeletesAtOnce) {
  FakeGl g(6);
  TmqGlState* s = g.S();
  uint32_t id = 7;
  EXPECT_EQ(tmq_gl_DeleteTexture(g.c, &id), -7);  // deferral off: at once (no entry point: nothing called)
  EXPECT_EQ(id, 0u);
  s->control.options |= kGlOptDeferredDelete;
  ASSERT_EQ(tmq_gl_SetDeferredDelete(g.c, 0x101), 0);
  EXPECT_EQ(s->deletes.deferral, 1);
  for (uint32_t i = 1; i <= kGlDeferredTextures; ++i) {
    id = i;
    ASSERT_EQ(tmq_gl_DeleteTexture(g.c, &id), 0);
    EXPECT_EQ(id, 0u);
  }
  id = 5000;
  // With the queue full this name takes the direct path, and the -7 of the missing entry point
  // tells it from a queued delete, which returns 0.
  EXPECT_EQ(tmq_gl_DeleteTexture(g.c, &id), -7);
  EXPECT_EQ(s->deletes.pending, kGlDeferredTextures);
  EXPECT_EQ(tmq_gl_FlushTextureDeletes(&g.engine), 0);
  EXPECT_EQ(s->deletes.pending, 0);
  // A flush also ends deferral, so it has to be switched on again before deletes can queue.
  EXPECT_EQ(s->deletes.deferral, 0);
  EXPECT_EQ(tmq_gl_DeleteTexture(nullptr, &id), -10);
  EXPECT_EQ(tmq_gl_SetDeferredDelete(nullptr, 1), -10);
}

TEST(GlDeferredDeletes, ReleasingTheContextFlushesTheQueue) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  TmqGlContext* c = rig.C();
  uint32_t names[3] = {};
  gl::GenTextures(c, 3, names);
  rig.S()->control.options |= kGlOptDeferredDelete;
  tmq_gl_SetDeferredDelete(c, 1);
  for (uint32_t& n : names) {
    uint32_t id = n;
    ASSERT_EQ(tmq_gl_DeleteTexture(c, &id), 0);
  }
  EXPECT_EQ(rig.S()->deletes.pending, 3);
  ASSERT_EQ(tmq_gl_ReleaseContext(&rig.engine), 0);  // flushes the queue
  EXPECT_EQ(rig.S()->deletes.pending, 0);
  EXPECT_EQ(gl::GetError(c), gl_enum::kNoError);
}

TEST(Gl2DUIRects, SlotsAreKeptByImageKeyAndReusedWhenFull) {
  FakeGl g(6);
  TmqGlState* s = g.S();
  for (int i = 0; i < 16; ++i) {
    const TmqGlUiElement e{{i, 0, 5, 5}, {1, 2, 3, 4}, 100 + i, nullptr};
    EXPECT_EQ(tmq_gl_Get2DUIRectIdx(s, &e), i);
  }
  // Key 105 went into slot 5 above. The slot is found by key although rectangle and colour differ,
  // and the new values overwrite the old.
  TmqGlUiElement again{{40, 41, 42, 43}, {9, 9, 9, 9}, 105, nullptr};
  EXPECT_EQ(tmq_gl_Get2DUIRectIdx(s, &again), 5);
  EXPECT_EQ(s->ui.rects[5].geometry[1], 41);
  EXPECT_EQ(s->ui.rects[5].colour[0], 9);
  const TmqGlUiElement seventeenth{{1, 1, 1, 1}, {0, 0, 0, 0}, 999, nullptr};
  const int slot = tmq_gl_Get2DUIRectIdx(s, &seventeenth);
  EXPECT_GE(slot, 0);
  EXPECT_LT(slot, 16);
  EXPECT_EQ(s->ui.rects[slot].imageKey, 999);
  EXPECT_EQ(s->ui.rectCount, 16);
}

int32_t g_maxTexture = 512;
void MaxTextureSize(TmqGlContext*, uint32_t, int32_t* out) { *out = g_maxTexture; }

TEST(Gl2DUIStart, SurfaceLargerThanTheLargestTextureIsRefused) {
  // A width of 800 exceeds the limit of 512 and is still accepted, while 1024 x 600 fails with -9;
  // at a limit of 256 the code is -7.
  struct Case {
    int16_t w, h;
    int32_t maxTexture;
    int expected;
  } const cases[] = {{1024, 600, 512, -9}, {800, 480, 512, 0}, {800, 480, 256, -7}};
  for (const Case& k : cases) {
    FakeGl g(6, k.w, k.h);
    g.c->funcs.slot[kGlSlotGetIntegerv] = reinterpret_cast<TmqGlProc>(&MaxTextureSize);
    g_maxTexture = k.maxTexture;
    g.S()->ui.sharingMode = 1;
    g.S()->textures.budget = 0x1200000;  // the start-up's texture budget
    EXPECT_EQ(tmq_gl_Init2DUIRender(&g.engine), k.expected) << k.w << "x" << k.h << " " << k.maxTexture;
    EXPECT_EQ(g.S()->ui.ready, k.expected == 0 ? 1 : 0);
  }
  FakeGl plain(6);
  plain.S()->ui.sharingMode = 0;  // no surface sharing: no 2-D UI on GL, no failure
  EXPECT_EQ(tmq_gl_Init2DUIRender(&plain.engine), 0);
  // A return of 0 does not mean the UI can draw; ready tells the two apart.
  EXPECT_EQ(plain.S()->ui.ready, 0);
}

TEST(GlInfoString, OverPassRecordsNeedRoomForAll) {
  FakeGl g(6);
  g.S()->overPassCount = 3;
  for (int i = 0; i < 3; ++i) std::memset(g.S()->overPass[i], 0x10 + i, kGlOverPassBytes);
  std::vector<uint8_t> out(3 * kGlOverPassBytes);
  // The last argument counts records, not bytes, and room for two of the three gives an error
  // instead of a partial copy.
  EXPECT_EQ(tmq_gl_GetInfoString(&g.engine, out.data(), 0), -3);
  EXPECT_EQ(tmq_gl_GetInfoString(&g.engine, out.data(), 2), -7);
  EXPECT_EQ(tmq_gl_GetInfoString(&g.engine, out.data(), 3), 3);
  EXPECT_EQ(out[2 * kGlOverPassBytes], 0x12);
}

TEST(GlProfile, StageTimersRunOnlyWhenProfilingIsOn) {
  FakeGl g(6);
  TmqGlState* s = g.S();
  tmq_gl_ProfileBegin(s, 5);
  tmq_gl_ProfileEnd(s, 5);
  EXPECT_EQ(s->timers[4].runs, 0u);
  s->control.options |= kGlOptProfilingOn;
  for (TmqGlStageTimer& t : s->timers) t.minimum = kGlTimerMinimumReset;
  tmq_gl_ProfileBegin(s, 5);
  tmq_gl_ProfileEnd(s, 5);
  tmq_gl_ProfileBegin(s, 4);  // stage 4 has no timer
  tmq_gl_ProfileEnd(s, 4);
  EXPECT_EQ(s->timers[4].runs, 1u);
  TmqGlStageTimer out[kGlStageTimers];
  ASSERT_EQ(tmq_gl_GetProfileStats(&g.engine, out), 0);
  EXPECT_EQ(out[4].runs, 1u);
  // Reading the statistics copies them out and then resets the timers.
  EXPECT_EQ(s->timers[4].runs, 0u);
  EXPECT_EQ(s->timers[4].minimum, kGlTimerMinimumReset);
}

TEST(GlViewport, StoredFromTheBottomWithTheAspect) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  ASSERT_EQ(tmq_gl_SetViewport(&rig.engine, 0, 0, 32, 16), 0);
  // The call counts y from the top and GL from the bottom: 64 - 0 - 16 = 48.
  EXPECT_EQ(rig.S()->viewport.y, 64 - 16);
  EXPECT_FLOAT_EQ(rig.S()->camera.aspect, 2.0f);
  int32_t v[4] = {};
  gl::GetIntegerv(rig.C(), 0x0BA2 /* viewport */, v);
  EXPECT_EQ(v[2], 32);
  EXPECT_EQ(v[3], 16);
}

}  // namespace
