// GL start-up on a real context: both flavours of the wrapper, the default
// state, the program of the shader path, re-initialisation and refusals.
#include <cstring>

#include "gl_rig.h"

using gl_rig::kEs1;
using gl_rig::kEs2;
using gl_rig::Rig;

namespace {

class GlStart : public ::testing::TestWithParam<int> {};

TEST_P(GlStart, StartsWithTheDefaultStateAndHooksIntoTheRenderer) {
  Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  TmqGlState* s = rig.S();
  EXPECT_EQ(rig.C()->kind, GetParam() == kEs1 ? 5 : 6);
  EXPECT_EQ(s->ready, 1);
  EXPECT_EQ(s->error.set, 0);
  EXPECT_EQ(s->viewport.width, 64);
  EXPECT_EQ(s->viewport.height, 64);
  EXPECT_EQ(s->control.readBackFormat, 2);
  EXPECT_EQ(s->control.windowFilter, 2);
  EXPECT_EQ(s->control.bottomCutRow, 64 - 40);
  EXPECT_EQ(s->light.id, gl_enum::kLight0);
  EXPECT_FLOAT_EQ(s->light.position[0], 2.0f);
  EXPECT_EQ(s->uiTextures.budget, 64 * 64 * 6);  // the UI pictures' share of the texture budget
  EXPECT_EQ(s->textures.budget, 0x1200000u - 64 * 64 * 6);
  EXPECT_EQ(s->buffers.budget, 0x200000u);
  EXPECT_EQ(s->timers[4].minimum, kGlTimerMinimumReset);
  EXPECT_NE(s->placement.word & kGlPlacementOn, 0u);
  EXPECT_EQ(s->ui.sharingMode, 1);
  EXPECT_EQ(s->ui.ready, 1);
  EXPECT_GE(s->maxTextureSize, 512);
  EXPECT_NE(rig.renderer->flagWord & kRendererGlPresent, 0u);
  EXPECT_NE(rig.renderer->glHooks.readBack, nullptr);
  EXPECT_NE(rig.renderer->glHooks.draw2DUI, nullptr);
  ASSERT_NE(rig.renderer->glLabelOps, nullptr);
  EXPECT_EQ(rig.renderer->glLabelOps->gl, &s->labelOps);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

TEST_P(GlStart, ClearedSurfaceReadsBackBlack) {
  Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  rig.ClearTo(1, 1, 1, 1);
  gl_rig::ExpectNear(rig.Pixel(5, 5), {255, 255, 255, 255}, 0);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  gl_rig::ExpectNear(rig.Pixel(5, 5), {0, 0, 0, 255}, 0);
  gl_rig::ExpectNear(rig.Pixel(63, 63), {0, 0, 0, 255}, 0);
}

TEST_P(GlStart, TwoDimensionalUiElementIsDrawnInItsRectangle) {
  Rig rig;
  gl_rig::Options o;
  o.api = GetParam();
  GL_RIG_START(rig, o);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  // A red element of 20 x 10 pixels at (8, 4), y counted from the top.
  TmqGlUiElement e{{8, 4, 20, 10}, {255, 0, 0, 255}, -1, nullptr};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &e), 0);
  gl_rig::ExpectNear(rig.Pixel(16, 8), {255, 0, 0, 255}, 2);
  gl_rig::ExpectNear(rig.Pixel(4, 8), {0, 0, 0, 255}, 0);    // left of it
  gl_rig::ExpectNear(rig.Pixel(16, 20), {0, 0, 0, 255}, 0);  // below it
  EXPECT_EQ(rig.S()->ui.rectCount, 1);
  EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, GlStart, ::testing::Values(kEs1, kEs2),
                         [](const auto& info) { return info.param == kEs1 ? "Es1" : "Es2"; });

TEST(GlStartFailures, AContextModeOtherThanOneOrTwoIsRefused) {
  Rig rig;
  gl_rig::Options o;
  o.forceMode = 3;
  if (rig.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  EXPECT_EQ(rig.started, -1);
  EXPECT_EQ(rig.engine.glContext, nullptr);
  EXPECT_EQ(rig.renderer->flagWord & kRendererGlPresent, 0u);
  EXPECT_EQ(rig.renderer->glLabelOps, nullptr);
}

TEST(GlStartFailures, BrokenShaderBinariesEndTheStart) {
  Rig rig;
  gl_rig::Options o;
  o.binaryShaders = true;
  if (rig.Start(o) == 1) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
  EXPECT_EQ(rig.started, -1);
  EXPECT_EQ(rig.engine.glContext, nullptr);
}

TEST(GlShaders, BuiltInProgramHasItsLocations) {
  Rig rig;
  GL_RIG_START(rig);
  const TmqGlShaderProgram& p = rig.S()->shader;
  EXPECT_GT(p.program, 0);
  EXPECT_EQ(p.mvMatrix, -1);  // the built-in sources do not declare it
  EXPECT_GE(p.mvpMatrix, 0);
  EXPECT_GE(p.color, 0);
  EXPECT_GE(p.useTexture, 0);
  EXPECT_GE(p.position, 0);
  EXPECT_GE(p.texCoord0, 0);
  EXPECT_EQ(rig.S()->control.options & kGlOptShaderSourceMask, 1u);
}

TEST(GlShaders, SourceThatDoesNotCompileIsRecordedAndDeleted) {
  Rig rig;
  GL_RIG_START(rig);
  const char* bad = "void main() { this is not a shader }";
  EXPECT_EQ(tmq_gl_LoadSourceShader(rig.C(), gl_enum::kVertexShader, bad, static_cast<int32_t>(std::strlen(bad))), 0u);
  int32_t code = 0, line = 0;
  char name[64];
  ASSERT_EQ(tmq_gl_GetLastError(&rig.engine, &code, &line, nullptr, name, sizeof(name)), 0);
  EXPECT_EQ(code, -1);
  EXPECT_STREQ(name, "tmq_gl_ShaderInit");
  EXPECT_STREQ(rig.S()->error.function, "tmq_gl_LoadSourceShader");
}

TEST(GlShaders, ShaderPathOnlyForKindSixAndAbove) {
  Rig rig;
  gl_rig::Options o;
  o.api = kEs1;
  GL_RIG_START(rig, o);
  TmqGlShaderProgram p{};
  EXPECT_EQ(tmq_gl_ShaderInit(rig.C(), &p), -3);
}

TEST(GlReInit, EmptiesTheManagersAndStillDraws) {
  Rig rig;
  GL_RIG_START(rig);
  TmqGlState* s = rig.S();
  s->viewport = TmqGlViewport{1, 2, 3, 4};
  s->light.position[0] = 9.0f;
  s->textures.count = 3;
  ASSERT_EQ(tmq_gl_ReInit(&rig.engine), 0);
  EXPECT_EQ(s->textures.count, 0);
  EXPECT_EQ(s->viewport.width, 64);
  EXPECT_EQ(s->viewport.x, 0);
  EXPECT_EQ(s->light.id, gl_enum::kLight0);
  EXPECT_FLOAT_EQ(s->light.position[0], 2.0f);
  // The program of the shader path is there again: a flat element still draws.
  EXPECT_GT(s->shader.program, 0);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  TmqGlUiElement e{{0, 0, 32, 32}, {0, 255, 0, 255}, -1, nullptr};
  ASSERT_EQ(tmq_gl_Draw2DUI(&rig.engine, 1, &e), 0);
  gl_rig::ExpectNear(rig.Pixel(10, 10), {0, 255, 0, 255}, 2);
}

// The program comes from the wrapper's binaries or the built-in sources, as
// the wrapper chose, also when GL starts again: a host that set the
// shader-source bits to 0 (host binaries) through the control parameters,
// with a wrapper that gave no binaries, still gets the built-in program, and
// GL, which lists no binary format here, is never asked for binaries.
TEST(GlReInit, TheWrappersShaderChoiceStandsOverTheHosts) {
  Rig rig;
  GL_RIG_START(rig);
  int32_t formats = -1;
  gl::GetIntegerv(rig.C(), gl_enum::kNumShaderBinaryFormats, &formats);
  TmqGlControlParams record{};
  record.options = 0;
  ASSERT_EQ(tmq_gl_SetContrlParam(&rig.engine, &record, TMQ_GL_SEL_SHADER_SOURCE), 0);
  EXPECT_EQ(rig.S()->control.options & kGlOptShaderSourceMask, 0u);
  rig.S()->error.set = 0;
  ASSERT_EQ(tmq_gl_ReInit(&rig.engine), 0);
  EXPECT_EQ(rig.S()->error.set, 0) << rig.S()->error.function;
  EXPECT_GT(rig.S()->shader.program, 0);
  EXPECT_EQ(rig.S()->shader.mvMatrix, -1);  // the built-in sources'
  EXPECT_EQ(rig.S()->control.options & kGlOptShaderSourceMask, 1u);
  // The wrapper's own binaries, where GL takes none: the load refuses them and names itself.
  static const uint8_t kJunk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  rig.C()->binaryShaders = 1;
  rig.C()->vertexBinary = rig.C()->fragmentBinary = kJunk;
  rig.C()->vertexBinaryLength = rig.C()->fragmentBinaryLength = sizeof(kJunk);
  EXPECT_EQ(tmq_gl_ReInit(&rig.engine), -1);
  EXPECT_STREQ(rig.S()->error.function, "tmq_gl_LoadBinaryShader");
  if (formats == 0) {
    EXPECT_EQ(rig.S()->shader.program, 0);
  }
  rig.C()->binaryShaders = 0;
}

TEST(GlWrapper, SurfaceCanBeReplacedBySize) {
  Rig rig;
  GL_RIG_START(rig);
  EXPECT_EQ(qgl_EnableOffSurface(1, nullptr), 0);
  ASSERT_EQ(qgl_SetSurface(rig.C(), 32, 16), 0);
  EXPECT_EQ(rig.C()->surfaceWidth, 32);
  EXPECT_EQ(qgl_SetSurface(rig.C(), 0, 16), -1);
  rig.renderer->screenWidth = 32, rig.renderer->screenHeight = 16;
  ASSERT_EQ(tmq_gl_SetViewport(&rig.engine, 0, 0, 32, 16), 0);
  rig.ClearTo(0, 0, 1, 1);
  gl_rig::ExpectNear(rig.Pixel(31, 15), {0, 0, 255, 255}, 0);
}

uint32_t g_translations = 0;
uint32_t CountingTranslation(uint32_t value) {
  ++g_translations;
  return value;
}

TEST(GlEnums, EveryEnumerantPassesTheWrappersTranslation) {
  Rig rig;
  gl_rig::Options o;
  o.translate = &CountingTranslation;
  GL_RIG_START(rig, o);
  const uint32_t atStart = g_translations;
  EXPECT_GT(atStart, 10u);
  ASSERT_EQ(tmq_gl_ClearSurface(&rig.engine), 0);
  EXPECT_EQ(g_translations, atStart + 2);  // the colour and depth bits
}

}  // namespace
