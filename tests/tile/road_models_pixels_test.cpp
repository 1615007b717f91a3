// The route slab and its road arrows drawn through GL on both paths (ES 2.0
// shaders, ES 1.x fixed point): the slab in the route colour with its round
// ends, the arrow quad textured with the host's arrow picture on top of it.
#include <gtest/gtest.h>

#include <vector>

#include "road_models_gl_fixture.h"
#include "tile/ogl/road_models/route_slab.h"
#include "tile/ogl/scene/gl_road_model_route.h"
#include "tile/ogl/texture/ui_textures.h"

namespace {

using road_models::ArrowHost;
using road_models::At;
using road_models::Fx;
using road_models::kSize;
using road_models::LookDown;
using road_models::P;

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

// A deck of the road structures' ground squares across the route: the
// squares mark the stencil with 24 where they lie, and the slab drawn after
// them keeps off that mark (the route square blocks lay the route there).
//
//   y 20 |      ####
//        |  ====####=================   the slab along y = 16, x 4..28
//   y 12 |      ####
//        +------x 8..12: the deck, stencil 24
TEST(RoadModelPixels, SlabKeepsOffTheGroundSquaresMark) {
  constexpr uint32_t kAlways = 0x0207, kKeep = 0x1E00, kReplace = 0x1E01;
  gl_rig::Rig rig;
  gl_rig::Options o;
  o.width = o.height = kSize;
  GL_RIG_START(rig, o);
  LookDown(rig);
  TmqGlContext* c = rig.C();
  gl::ClearColor(c, 0, 0, 0, 1);
  gl::Clear(c, gl_enum::kColorBufferBit | gl_enum::kDepthBufferBit | gl_enum::kStencilBufferBit);
  // The deck: a section 3.6 m either side of x = 10, drawn only into the stencil's mark.
  TmqSugRouteWork deck;
  ASSERT_EQ(tmq_gl_InitSugRoute(&rig.engine, &deck), 0);
  std::vector<TmqScenePoint> across = {P(10, 4), P(10, 28)};
  ASSERT_EQ(tmq_gl_PointToPolygon(rig.S(), across.data(), 2, &deck), 0);
  gl::Enable(c, gl::Enum(c, gl_enum::kStencilTest));
  gl::StencilFunc(c, gl::Enum(c, kAlways), 24, 127);
  gl::StencilOp(c, gl::Enum(c, kKeep), gl::Enum(c, kKeep), gl::Enum(c, kReplace));
  ASSERT_EQ(tmq_gl_DrawSugRouteBatch(&rig.engine, &deck), 0);
  gl::Disable(c, gl::Enum(c, gl_enum::kStencilTest));
  gl::Clear(c, gl_enum::kColorBufferBit | gl_enum::kDepthBufferBit);  // the mark stays
  TmqSugRouteWork work;
  ASSERT_EQ(tmq_gl_InitSugRoute(&rig.engine, &work), 0);
  std::vector<TmqScenePoint> section = {P(4, 16), P(28, 16)};
  ASSERT_EQ(tmq_gl_PointToPolygon(rig.S(), section.data(), 2, &work), 0);
  ASSERT_EQ(tmq_gl_DrawRouteSlabOffSquares(&rig.engine, &work), 0);
  const std::array<int, 3> slab = {240, 64, 240}, none = {0, 0, 0};
  gl_rig::ExpectRgb(At(rig, 4, 16), slab);
  gl_rig::ExpectRgb(At(rig, 10, 16), none);  // on the deck
  gl_rig::ExpectRgb(At(rig, 10, 13), none);
  gl_rig::ExpectRgb(At(rig, 20, 16), slab);
  EXPECT_EQ(gl::GetError(c), gl_enum::kNoError);
  tmq_gl_FreeSugRoute(&deck);
  tmq_gl_FreeSugRoute(&work);
}

}  // namespace
