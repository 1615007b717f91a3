// The route slab and its road arrows drawn through GL on both paths (ES 2.0
// shaders, ES 1.x fixed point): the slab in the route colour with its round
// ends, the arrow quad textured with the host's arrow picture on top of it.
#include <gtest/gtest.h>

#include <vector>

#include "ogl/gl_rig.h"
#include "road_models_fixture.h"
#include "tile/ogl/road_models/route_slab.h"
#include "tile/ogl/texture/ui_textures.h"

namespace {

using road_models::Fx;
using road_models::P;

constexpr int kSize = 64;  // pixels; the camera shows x and y 0..32 m

void LookDown(gl_rig::Rig& rig) {
  TmqGlState* s = rig.S();
  s->display.coordinateMode = 0;
  s->display.centreX = s->display.centreY = 0;
  s->display.worldUnitsPerMapUnit[0] = s->display.worldUnitsPerMapUnit[1] = 1;
  s->control.options &= ~kGlOptLightingMask;
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_MatrixOrtho(s->projection, 0, 32, 0, 32, 1, 200);
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_MatrixLookAt(s->modelView, 0, 0, 100, 0, 0, 0, 0, 1, 0);
  TmqGlContext* c = rig.C();
  if (!tmq_gl_IsEs2(c)) {
    gl::MatrixMode(c, gl_enum::kProjection);
    gl::LoadIdentity(c);
    gl::MultMatrixf(c, s->projection);
    gl::MatrixMode(c, gl_enum::kModelview);
    gl::LoadIdentity(c);
    gl::MultMatrixf(c, s->modelView);
  }
  gl::Disable(c, gl_enum::kDepthTest);
}

std::array<uint8_t, 4> At(gl_rig::Rig& rig, double x, double y) {
  return rig.Pixel(static_cast<int>(x * kSize / 32), kSize - 1 - static_cast<int>(y * kSize / 32));
}

// The host's arrow picture: 64 x 128 blue.
struct ArrowHost {
  std::vector<uint8_t> pixels = gl_rig::Solid(64, 128, 0, 0, 255, 255);
  static int Hook(void* host, const TmqGlUserTexRequest* request, TmqGlUIImage* picture) {
    if (request->textureId != kTmqArrowTextureId) return -1;
    auto* h = static_cast<ArrowHost*>(host);
    *picture = TmqGlUIImage{1, 0, 64, 128, -1, static_cast<int32_t>(h->pixels.size()), h->pixels.data()};
    return 0;
  }
};

TEST(RoadModelPixels, SlabAndArrowLieWhereTheRouteRuns) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(api);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    o.width = o.height = kSize;
    GL_RIG_START(rig, o);
    LookDown(rig);
    TmqSugRouteWork work;
    ASSERT_EQ(tmq_gl_InitSugRoute(&rig.engine, &work), 0);
    // A section along y = 16 from x = 4 to x = 28: 7.2 m wide, round ends of radius 3.6 m.
    std::vector<TmqScenePoint> section = {P(4, 16), P(28, 16)};
    ASSERT_EQ(tmq_gl_PointToPolygon(rig.S(), section.data(), 2, &work), 0);
    ArrowHost host;
    const TmqGlArrowTextureSource arrowSource{&ArrowHost::Hook, &host};
    // Arrows 4 m wide (8 m long by the picture), one every 16 m: the first at 8 m, x 12..20.
    ASSERT_EQ(tmq_gl_InitArrowModel(rig.C(), &arrowSource, work.originX, work.originY, Fx(4), Fx(16), &work.arrows), 0);
    ASSERT_EQ(tmq_gl_DrawRoadArrow(&rig.engine, 2, section.data(), &work.arrows), 0);
    ASSERT_EQ(work.arrows.vertexCount, 4);
    rig.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_DrawSugRouteBatch(&rig.engine, &work), 0);
    ASSERT_EQ(tmq_gl_DrawArrowBatch(&rig.engine, &work.arrows), 0);
    const std::array<int, 3> slab = {240, 64, 240}, arrow = {0, 0, 255}, none = {0, 0, 0};
    gl_rig::ExpectRgb(At(rig, 24, 16), slab);
    gl_rig::ExpectRgb(At(rig, 8, 13), slab);
    gl_rig::ExpectRgb(At(rig, 1.5, 16), slab);   // the round start cap
    gl_rig::ExpectRgb(At(rig, 30.5, 16), slab);  // the round end cap
    gl_rig::ExpectRgb(At(rig, 1.5, 19.2), none);  // beyond the cap's curve
    gl_rig::ExpectRgb(At(rig, 16, 22), none);
    gl_rig::ExpectRgb(At(rig, 16, 10), none);
    gl_rig::ExpectRgb(At(rig, 16, 16), arrow);
    gl_rig::ExpectRgb(At(rig, 13, 17), arrow);
    EXPECT_EQ(gl::GetError(rig.C()), gl_enum::kNoError);
    tmq_gl_FreeArrowModel(rig.C(), &work.arrows);
    tmq_gl_FreeSugRoute(&work);
  }
}

}  // namespace
