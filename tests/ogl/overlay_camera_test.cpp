// The overlay camera of a GL window on a real OpenGL ES context: what it
// replaces, what it keeps, that a second one waits for the first to be
// restored, and that the restore and the next window view give back the
// window's own camera, matrices and angles, and so its picture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl_rig.h"
#include "tile/ogl/core/gl_scene_parts.h"
#include "tile/ogl/texture/tile_textures.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/view/view.h"

namespace {

constexpr int kWindow = 2;
constexpr int16_t kSide = 64;
constexpr float kSquareMetres = 16.0f;  // the ground square drawn, around the window's centre

// The window's view: one metre a pixel at its centre, the camera 55 pixels
// above the ground under a 60-degree field of view, its anchor the surface's
// middle; perspective with a pitch, else plain.
struct ViewCase {
  int16_t pitch, rotation;
};

void SetView(TmqTileView* v, ViewCase c) {
  *v = TmqTileView{};
  v->flags = 1u | (c.pitch != 0 ? kViewKindPerspective : 0u) << kViewKindShift | 1u << kViewMercatorShift;
  v->pitch = c.pitch;
  v->rotation = c.rotation;
  v->fieldOfView = 60;
  v->focalLength = 55;
  v->cameraDistance = -55;
  v->farDepth = -2000;
  v->projCentreX = v->projCentreY = kSide / 2;
  v->scale = 5000;
  v->metresPerPixelX = v->metresPerPixelY = 1.0;
  v->metresPerUnitX = v->metresPerUnitY = 0.03;
  v->unitsPerPixelXf = v->unitsPerPixelYf = 33.3f;
}

// Everything the overlay camera may touch and its restore must give back.
struct Camera {
  float modelView[16], projection[16];
  TmqGlCameraBlock block;
  float recordEye[3];
  int32_t pitch, rotation;
  bool operator==(const Camera& o) const {
    return std::memcmp(modelView, o.modelView, sizeof modelView) == 0 &&
           std::memcmp(projection, o.projection, sizeof projection) == 0 &&
           std::memcmp(&block, &o.block, sizeof block) == 0 &&
           std::memcmp(recordEye, o.recordEye, sizeof recordEye) == 0 && pitch == o.pitch && rotation == o.rotation;
  }
};

class OverlayCamera : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    gl_rig::Options o;
    o.api = GetParam();
    o.width = o.height = kSide;
    GL_RIG_START(rig_, o);
    rig_.S()->viewport = {0, 0, kSide, kSide};
    rig_.S()->control.largest3DScale = 100000;
    rig_.S()->control.windowFilter = 3;
    rig_.renderer->windows[kWindow].flags = 1u | 2u << kWindowRenderKindShift;
    rig_.renderer->windows[kWindow].view = &view_;
    scene_ = tmq_gl_SceneOf(&rig_.engine);
    ASSERT_NE(scene_, nullptr);
    const std::vector<uint8_t> white = gl_rig::Solid(4, 4, 255, 255, 255, 255);
    ASSERT_EQ(tmq_gl_CreateTileTexture(&rig_.engine, 4, 4, 4, TmqGlTileTexture{&sizeWord_, &name_}, white.data()), 0);
  }
  void TearDown() override {
    if (name_ != 0) tmq_gl_ReleaseTexture(&rig_.engine, TmqGlTileTexture{&sizeWord_, &name_});
  }

  void BeginView(ViewCase c) {
    SetView(&view_, c);
    ASSERT_EQ(tmq_gl_BeginWindowView(&rig_.engine, kWindow), 0);
  }
  Camera Now() {
    const TmqGlState* s = rig_.S();
    Camera k{};
    std::memcpy(k.modelView, s->modelView, sizeof k.modelView);
    std::memcpy(k.projection, s->projection, sizeof k.projection);
    k.block = s->camera;
    std::memcpy(k.recordEye, s->cameraRecord.eye, sizeof k.recordEye);
    k.pitch = s->display.pitch;
    k.rotation = s->display.rotation;
    return k;
  }
  bool Overlay() const { return (scene_->camera.word & kGlOverlayCamera) != 0; }

  // The white ground square through the matrices loaded, on black; the
  // surface read back, one byte a pixel (its red).
  std::vector<uint8_t> Draw() {
    TmqGlContext* c = rig_.C();
    rig_.ClearTo(0, 0, 0, 1);
    gl::Disable(c, gl_enum::kDepthTest);
    const float h = kSquareMetres / 2;
    const TmqGlQuadRect r{-h, -h, h, h};
    EXPECT_EQ(tmq_gl_DrawTileQuadBlended(&rig_.engine, &r, 0.0f, 0, 0, 4, 4, 255, sizeWord_, name_, false), 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
    gl::Finish(c);
    gl::ReadPixels(c, 0, 0, kSide, kSide, gl_enum::kRgba, gl_enum::kUnsignedByte, rgba.data());
    std::vector<uint8_t> red(rgba.size() / 4);
    for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[4 * i];
    return red;
  }
  // The lit pixels across the surface's middle: its middle row (columns) and
  // column (rows), which cross at the window's centre.
  static void Spans(const std::vector<uint8_t>& red, int* columns, int* rows) {
    *columns = *rows = 0;
    for (int i = 0; i < kSide; ++i) {
      *columns += red[static_cast<size_t>(kSide / 2) * kSide + i] > 127 ? 1 : 0;
      *rows += red[static_cast<size_t>(i) * kSide + kSide / 2] > 127 ? 1 : 0;
    }
  }

  gl_rig::Rig rig_;
  TmqTileView view_;
  TmqGlSceneParts* scene_ = nullptr;
  uint32_t sizeWord_ = 0, name_ = 0;
};

// Pitch 30, then 0: the overlay camera has the pitch and no rotation, and the
// restore gives back exactly the matrices, camera block and angles of the
// window, also of a tilted, turned window (whose angles are not the overlay's
// defaults), and with them its picture.
TEST_P(OverlayCamera, PitchThirtyThenZeroGivesBackTheWindowsCameraExactly) {
  for (const ViewCase c : {ViewCase{0, 0}, ViewCase{40, 30}}) {
    SCOPED_TRACE(::testing::Message() << "window pitch " << c.pitch << ", rotation " << c.rotation);
    BeginView(c);
    tmq_gl_Begin3DProjection(&rig_.engine, 0);
    const Camera window = Now();
    EXPECT_EQ(window.pitch, c.pitch * 65536);
    EXPECT_EQ(window.rotation, c.rotation * 65536);
    const std::vector<uint8_t> picture = Draw();

    tmq_gl_Begin3DProjection(&rig_.engine, 30);
    EXPECT_TRUE(Overlay());
    const Camera overlay = Now();
    EXPECT_EQ(overlay.pitch, 30 * 65536);
    EXPECT_EQ(overlay.rotation, 0);
    EXPECT_NE(std::memcmp(overlay.modelView, window.modelView, sizeof window.modelView), 0);
    EXPECT_NE(Draw(), picture);

    tmq_gl_Begin3DProjection(&rig_.engine, 0);
    EXPECT_FALSE(Overlay());
    EXPECT_TRUE(Now() == window);
    EXPECT_EQ(Draw(), picture);
  }
}

// A second overlay camera while one is in force is ignored: the first one's
// camera stays, and so its picture; once restored, the same call takes effect.
TEST_P(OverlayCamera, NestedCallsAreIgnoredUntilTheCameraIsRestored) {
  BeginView({0, 0});
  tmq_gl_Begin3DProjection(&rig_.engine, 30);
  const Camera thirty = Now();
  const std::vector<uint8_t> picture = Draw();
  tmq_gl_Begin3DProjection(&rig_.engine, 60);
  tmq_gl_SetOverlayCamera(rig_.C(), rig_.S(), scene_, 10);
  EXPECT_TRUE(Now() == thirty);
  EXPECT_EQ(Draw(), picture);
  tmq_gl_Begin3DProjection(&rig_.engine, 0);
  tmq_gl_Begin3DProjection(&rig_.engine, 60);
  EXPECT_EQ(rig_.S()->display.pitch, 60 * 65536);
  EXPECT_NE(Draw(), picture);
}

// The overlay camera sees the ground under its pitch: across the window's
// centre the square keeps its width and is foreshortened north-south by
// about the pitch's cosine.
TEST_P(OverlayCamera, TheGroundIsSeenUnderTheOverlayPitch) {
  struct Case {
    int32_t pitch;
    int minRows, maxRows;
  } const cases[] = {{0, 16, 17}, {60, 7, 10}};
  for (const Case& c : cases) {
    BeginView({0, 0});
    tmq_gl_Begin3DProjection(&rig_.engine, c.pitch);
    int columns = 0, rows = 0;
    Spans(Draw(), &columns, &rows);
    EXPECT_NEAR(columns, 16, 1) << "pitch " << c.pitch;
    EXPECT_GE(rows, c.minRows) << "pitch " << c.pitch;
    EXPECT_LE(rows, c.maxRows) << "pitch " << c.pitch;
  }
}

// A camera distance of 0 keeps the projection and the camera block and
// replaces only the model-view; a distance puts the eye there, with a depth
// range of 16 times it, in a projection of its own. Either way the restore
// gives everything back, and a pitch below 1 takes the window's pitch.
TEST_P(OverlayCamera, ACameraDistanceOfZeroKeepsTheProjection) {
  struct Case {
    int32_t distance;
    bool projectionKept;
  } const cases[] = {{0, true}, {-100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "distance " << c.distance);
    BeginView({40, 30});
    tmq_gl_Begin3DProjection(&rig_.engine, 0);
    const Camera window = Now();
    scene_->camera.distance = c.distance;
    tmq_gl_Begin3DProjection(&rig_.engine, -1);  // below 1: the window's pitch
    const Camera overlay = Now();
    EXPECT_EQ(overlay.pitch, 40 * 65536);
    EXPECT_EQ(overlay.rotation, 0);
    EXPECT_EQ(std::memcmp(overlay.projection, window.projection, sizeof window.projection) == 0, c.projectionKept);
    if (c.projectionKept) {
      EXPECT_EQ(std::memcmp(&overlay.block, &window.block, sizeof window.block), 0);
    } else {
      EXPECT_FLOAT_EQ(overlay.block.eye[0], 100.0f);
      EXPECT_FLOAT_EQ(overlay.block.eye[1], 100.0f);
      EXPECT_FLOAT_EQ(overlay.block.eye[2], 1600.0f);
      EXPECT_FLOAT_EQ(overlay.recordEye[2], 100.0f);
    }
    tmq_gl_Begin3DProjection(&rig_.engine, 0);
    EXPECT_TRUE(Now() == window);
    scene_->camera.distance = 0;
  }
}

// The next window view ends an overlay camera left in force: the next frame
// draws with the window's camera.
TEST_P(OverlayCamera, TheNextWindowViewDrawsWithTheWindowsCamera) {
  BeginView({40, 30});
  tmq_gl_Begin3DProjection(&rig_.engine, 0);
  const Camera window = Now();
  const std::vector<uint8_t> picture = Draw();
  tmq_gl_Begin3DProjection(&rig_.engine, 30);
  ASSERT_TRUE(Overlay());
  BeginView({40, 30});
  EXPECT_FALSE(Overlay());
  tmq_gl_Begin3DProjection(&rig_.engine, 0);
  EXPECT_TRUE(Now() == window);
  EXPECT_EQ(Draw(), picture);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, OverlayCamera, ::testing::Values(gl_rig::kEs1, gl_rig::kEs2),
                         [](const auto& info) { return info.param == gl_rig::kEs1 ? "Es1" : "Es2"; });

}  // namespace
