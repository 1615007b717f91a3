// Areas built by the area builder and drawn by the layer drawer on a real GL
// context: a figure-eight outline fills its two loops and leaves the gaps
// between them clear, on ES 2.0 and ES 1.x.
#include <gtest/gtest.h>

#include "ogl/gl_rig.h"
#include "ogl_scene/area_rig.h"
#include "ogl_scene/layer_surface.h"
#include "tile/ogl/scene/layer_drawer.h"
#include "tile/ogl/scene/layer_records.h"
#include "tile/render/frame_context.h"

namespace {

constexpr int kSurfaceTolerance = 8;

TEST(AreaDrawing, AFigureEightFillsBothLoopsAndNothingBetween) {
  for (int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    gl_rig::Rig rig;
    if (!layer_surface::Start(rig, api)) GTEST_SKIP() << "EGL gives no OpenGL ES context here";
    TmqTileContext tile{};
    rig.renderer->context = &tile;
    // Cell units of about 1.1 m: the loops span 0-55 m across the 64-pixel surface.
    area_rig::Rig area;
    rig.renderer->style = area.tables.get();
    area.tables->dayColours[5] = 0x00C800;  // the plain style's colour: green 200
    ASSERT_EQ(area.Build(kGlAreaRecordPlain, 100, area_rig::AreaRecord({{0, 0}, {50, 50}, {50, 0}, {0, 50}})), 0);
    TmqGlLayer& l = area.layer;
    l.key = 1;
    l.state |= kGlLayerWanted | kGlLayerReady;
    tmq_gl_UploadLayerBuffers(rig.C(), &l);
    rig.ClearTo(0, 0, 0, 1);
    ASSERT_EQ(tmq_gl_DrawLayerBatches(&rig.engine, &l, 1, kGlDrawFill, 0, 0), 0);
    const struct {
      int x, y;
      bool filled;
    } pixels[] = {{5, 28, true}, {50, 28, true}, {2, 50, true}, {28, 50, false}, {28, 5, false}, {60, 60, false}};
    for (const auto& p : pixels) gl_rig::ExpectRgb(rig.Pixel(p.x, p.y), {0, p.filled ? 200 : 0, 0}, kSurfaceTolerance);
    EXPECT_EQ(gl::GetError(rig.C()), 0u) << api;
    tmq_gl_DeleteLayerBuffers(rig.C(), &l, 1);
  }
}

}  // namespace
