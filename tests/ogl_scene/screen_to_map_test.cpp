// Screen to map on a renderer whose GL is up: a window showing the GL map
// scene converts through the scene's view record, a window GL draws through
// its GL camera, any other view by its projection kind; and a tilted GL
// window's pixel goes back to the map point GL drew there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ogl/fake_gl.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/ogl/scene/gl_map_scene.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/render/render.h"
#include "tile/view/view.h"

namespace {

constexpr int32_t kShaTinX = 411084000;  // 114.19 E
constexpr int32_t kShaTinY = 80568000;   // 22.38 N

// A renderer with the map window of an 800 x 480 screen, the GL map scene
// started on it (which hands the renderer its GL hooks).
struct GlRenderer {
  fake_gl::FakeGl g{6};
  TmqGlMapScene scene;
  int window = 0;

  GlRenderer() {
    TmqTileRenderer* r = g.renderer.get();
    r->screenWidth = 800, r->screenHeight = 480;
    r->dpiX = r->dpiY = 0;
    EXPECT_EQ(tmq_tile_InitDefaults(r), 0);
    window = tmq_tile_CreateWindow(r, 800, 480, 2, 5, nullptr);
    r->mainWindow = r->linkedWindow = window;
    r->pitch = 50;
    tmq_gl_StartMapScene(&g.engine, r, &scene);
    g.S()->viewport = {0, 0, 800, 480};
    g.S()->control.largest3DScale = 100000;
    g.S()->control.windowFilter = 3;  // every projection kind
  }
  ~GlRenderer() {
    tmq_gl_StopMapScene(&g.engine, g.renderer.get(), &scene);
    tmq_tile_CloseAllWindows(g.renderer.get());
    tmq_tile_FreeRenderer(g.renderer.get());
  }
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  TmqMapWindow& Window() { return g.renderer->windows[window]; }
  TmqTileView* View() { return Window().view; }
  // The window's view as the map page sets it: its centre at the vehicle's pixel.
  void SetView(int32_t rotation, int32_t threeD) {
    const TmqTileViewRequest q{kShaTinX, kShaTinY, 0, 0, 799, 479, 399, 274, 5000, threeD, 50, rotation};
    ASSERT_EQ(tmq_tile_SetWindowView(g.renderer.get(), &q, window), 0);
  }
  void SetRenderKind(uint32_t kind) {
    Window().flags = (Window().flags & ~(3u << kWindowRenderKindShift)) | kind << kWindowRenderKindShift;
  }
};

struct Answer {
  int result;
  int32_t x, y;
};
bool operator==(const Answer& a, const Answer& b) { return a.result == b.result && a.x == b.x && a.y == b.y; }
std::ostream& operator<<(std::ostream& o, const Answer& a) {
  return o << a.result << " (" << a.x << ", " << a.y << ")";
}

template <typename F>
Answer Convert(F f, int32_t sx, int32_t sy) {
  Answer a{0, 0, 0};
  a.result = f(sx, sy, &a.x, &a.y);
  return a;
}

// The dispatch: by the window's GL scene bits, then its render kind, then the
// view's projection kind; the exact form skips the scene bits; a copy of the
// window's view, and a renderer whose GL has stopped, keep the view's own camera.
TEST(ScreenToMapDispatch, GlSceneBitsThenGlWindowThenProjectionKind) {
  GlRenderer rig;
  // The GL camera puts a pixel 1 m east and 1 m north of the last: unlike any software view here.
  TmqGlState* s = rig.g.S();
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_Ortho(s->projection, -400.0f, 400.0f, -240.0f, 240.0f, -1.0f, 1.0f);
  struct Case {
    const char* name;
    int32_t rotation, threeD;
    uint32_t kind;
    int (*software)(const TmqTileView*, int32_t, int32_t, int32_t*, int32_t*);
  };
  const Case cases[] = {
      {"plain", 0, 0, kViewKindPlain, &tmq_tile_ScreenToMapPlain},
      {"rotated", 40, 0, kViewKindRotated, &tmq_tile_ScreenToMapRotated},
      {"perspective", 40, 1, kViewKindPerspective, &tmq_tile_ScreenToMapPerspective},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.SetView(c.rotation, c.threeD);
    TmqTileView* v = rig.View();
    ASSERT_EQ(v->Kind(), c.kind);
    const auto dispatch = [&](int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
      return tmq_tile_ScreenToMap(v, sx, sy, x, y);
    };
    const auto exact = [&](int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
      return tmq_tile_ScreenToMapExact(v, sx, sy, x, y);
    };
    const auto software = [&](int32_t sx, int32_t sy, int32_t* x, int32_t* y) { return c.software(v, sx, sy, x, y); };
    const auto glWindow = [&](int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
      return tmq_gl_WindowScreenToMap(&rig.g.engine, v, sx, sy, x, y);
    };
    const auto record = [&](int32_t sx, int32_t sy, int32_t* x, int32_t* y) {
      return tmq_gl_ScreenToMap(static_cast<float>(sx), static_cast<float>(sy), x, y, &rig.scene.view);
    };
    constexpr int32_t kX = 620, kY = 400;
    ASSERT_NE(Convert(glWindow, kX, kY), Convert(software, kX, kY));

    // A software window.
    rig.SetRenderKind(0);
    rig.Window().extra[0] = 0;
    EXPECT_EQ(Convert(dispatch, kX, kY), Convert(software, kX, kY));
    EXPECT_EQ(Convert(exact, kX, kY), Convert(software, kX, kY));
    // A window of buffer objects, and one drawn layer by layer.
    for (const uint32_t kind : {2u, 1u}) {
      rig.SetRenderKind(kind);
      EXPECT_EQ(Convert(dispatch, kX, kY), Convert(glWindow, kX, kY)) << "render kind " << kind;
      EXPECT_EQ(Convert(exact, kX, kY), Convert(glWindow, kX, kY)) << "render kind " << kind;
      EXPECT_TRUE(tmq_tile_ScreenToMapByGl(v));
    }
    // A copy of the window's view is no window's.
    const TmqTileView copy = *v;
    int32_t x = 0, y = 0, sx = 0, sy = 0;
    ASSERT_EQ(c.software(&copy, kX, kY, &sx, &sy), 0);
    EXPECT_EQ(tmq_tile_ScreenToMap(&copy, kX, kY, &x, &y), 0);
    EXPECT_EQ(x, sx);
    EXPECT_EQ(y, sy);
    EXPECT_FALSE(tmq_tile_ScreenToMapByGl(&copy));
    // The GL scene on the window: its view record, which no frame has made valid yet.
    for (const uint32_t bit : {3u, 7u}) {
      rig.Window().extra[0] = 1u << bit;
      EXPECT_EQ(Convert(dispatch, kX, kY), Convert(record, kX, kY)) << "bit " << bit;
      EXPECT_EQ(Convert(dispatch, kX, kY).result, TMQ_GL_VIEW_INVALID) << "bit " << bit;
      EXPECT_EQ(Convert(exact, kX, kY), Convert(glWindow, kX, kY)) << "bit " << bit;
    }
    rig.Window().extra[0] = 1u << 2 | 1u << 8;  // bits beside the scene's
    EXPECT_EQ(Convert(dispatch, kX, kY), Convert(glWindow, kX, kY));
    rig.Window().extra[0] = 0;
  }
  // The record of a tilted frame answers for a window that shows the scene,
  // whatever camera GL has loaded since.
  rig.SetView(40, 1);
  rig.SetRenderKind(2);
  ASSERT_EQ(tmq_gl_BeginComposedWindowView(&rig.g.engine, rig.window, true), 0);
  tmq_gl_MatrixIdentity(s->modelView);
  tmq_gl_MatrixIdentity(s->projection);
  tmq_gl_Ortho(s->projection, -400.0f, 400.0f, -240.0f, 240.0f, -1.0f, 1.0f);
  rig.Window().extra[0] = 1u << 4;
  Answer want{0, 0, 0};
  want.result = tmq_gl_ScreenToMap(620, 400, &want.x, &want.y, &rig.scene.view);
  ASSERT_EQ(want.result, 0);
  Answer got{0, 0, 0};
  got.result = tmq_tile_ScreenToMap(rig.View(), 620, 400, &got.x, &got.y);
  EXPECT_EQ(got, want);
  Answer window{0, 0, 0};
  window.result = tmq_gl_WindowScreenToMap(&rig.g.engine, rig.View(), 620, 400, &window.x, &window.y);
  EXPECT_NE(got, window);
  rig.Window().extra[0] = 0;
  // GL stopped: a window still marked GL keeps the view's own camera.
  rig.SetRenderKind(2);
  tmq_gl_StopMapScene(&rig.g.engine, rig.g.renderer.get(), &rig.scene);
  EXPECT_FALSE(tmq_tile_ScreenToMapByGl(rig.View()));
  int32_t x = 0, y = 0, sx = 0, sy = 0;
  ASSERT_EQ(tmq_tile_ScreenToMapPerspective(rig.View(), 620, 400, &sx, &sy), 0);
  ASSERT_EQ(tmq_tile_ScreenToMap(rig.View(), 620, 400, &x, &y), 0);
  EXPECT_EQ(x, sx);
  EXPECT_EQ(y, sy);
}

// A tilted window of buffer objects, its camera and view record set up as the
// frame sets them: a map point GL puts on a pixel comes back from that pixel
// within the map units the pixel covers, through the view record (the window
// showing the GL scene), through the window's GL camera, and through the
// in-window conversion a tap takes.
TEST(ScreenToMapDispatch, TiltedGlWindowRoundTripsThroughItsGlCamera) {
  GlRenderer rig;
  for (const int32_t rotation : {0, 35, 200}) {
    SCOPED_TRACE(::testing::Message() << "rotation " << rotation);
    rig.SetView(rotation, 1);
    rig.SetRenderKind(2);
    TmqTileView* v = rig.View();
    ASSERT_EQ(v->Kind(), kViewKindPerspective);
    ASSERT_EQ(tmq_gl_BeginComposedWindowView(&rig.g.engine, rig.window, true), 0);
    ASSERT_NE(rig.scene.view.flags & kGlViewValid, 0u);
    int tested = 0;
    for (const int32_t du : {-4000, 0, 3000, 9000})
      for (const int32_t dv : {-2500, 0, 5000, 15000}) {
        const int32_t mx = v->centreX + du, my = v->centreY + dv;
        float fx = 0, fy = 0, depth = 0;
        if (tmq_gl_MapToScreen(mx, my, 0, &fx, &fy, &depth, &rig.scene.view) != 0) continue;
        const int32_t sx = static_cast<int32_t>(fx), sy = static_cast<int32_t>(fy);
        if (sx < 1 || sx >= 799 || sy <= rig.scene.view.HorizonRow() + 5 || sy >= 479) continue;
        ++tested;
        // The map units of the pixel there: to its neighbour diagonally.
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(sx), static_cast<float>(sy), &ax, &ay, &rig.scene.view), 0);
        ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(sx + 1), static_cast<float>(sy + 1), &bx, &by, &rig.scene.view),
                  0);
        const double pixel = std::hypot(bx - ax, by - ay);
        const auto near = [&](const char* how, int result, int32_t x, int32_t y) {
          ASSERT_EQ(result, 0) << how;
          EXPECT_LE(std::hypot(x - mx, y - my), 1.5 * pixel)
              << how << " at " << sx << ", " << sy << ": " << x - mx << ", " << y - my << " of " << pixel;
        };
        int32_t x = 0, y = 0;
        rig.Window().extra[0] = 1u << 3;
        int result = tmq_tile_ScreenToMap(v, sx, sy, &x, &y);
        near("view record", result, x, y);
        rig.Window().extra[0] = 0;
        result = tmq_tile_ScreenToMap(v, sx, sy, &x, &y);
        near("GL camera", result, x, y);
        result = tmq_tile_ScreenToMapInWindow(rig.g.renderer.get(), sx, sy, &x, &y, rig.window);
        near("in window", result, x, y);
      }
    EXPECT_GE(tested, 6);
  }
}

}  // namespace
