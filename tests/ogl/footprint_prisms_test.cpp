// Building footprints drawn as prisms: the layout of one footprint's scratch
// block, the skips and failures, and the roof and wall colours on a real GL
// context seen from above and from the side.
#include "tile/ogl/model/footprint_prisms.h"

#include <cstdlib>
#include <vector>

#include "gl_rig.h"
#include "support/footprint_records.h"

namespace {

using Ring = std::vector<std::pair<uint16_t, uint16_t>>;
// Rings are closed: the last point repeats the first, so five entries describe four corners.
const Ring kSquare = {{0, 0}, {10, 0}, {10, 6}, {0, 6}, {0, 0}};
const Ring kTriangle = {{0, 0}, {10, 0}, {0, 6}, {0, 0}};

// Fan triangulation (the test footprints are convex), allocations counted.
struct Env {
  TmqGlPrismEnv env;
  int allocations = 0;
  size_t lastSize = 0;
  bool noMemory = false;
  Env() {
    // The callbacks find their Env through this pointer. A copied Env would still point to the one
    // it was copied from, so pass it by reference.
    env.context = this;
    // Every triangle starts at corner 0, and `first` shifts the indices. Four corners with `first`
    // 0 give 0 1 2 and 0 2 3. The result is the number of indices written, here 6, or 0 with
    // nothing written when the room is too small.
    env.triangulate = [](void*, const TmqGlFloatPoint*, int32_t n, int32_t first, uint16_t* out, int32_t room,
                         uint16_t*, int32_t) -> int32_t {
      if (3 * (n - 2) > room) return 0;
      for (int32_t i = 1; i + 1 < n; ++i)
        *out++ = uint16_t(first), *out++ = uint16_t(first + i), *out++ = uint16_t(first + i + 1);
      return 3 * (n - 2);
    };
    env.allocate = [](void* c, size_t size) -> void* {
      Env* e = static_cast<Env*>(c);
      // Counted before the outcome is known, so a refused request counts as well.
      ++e->allocations;
      e->lastSize = size;
      return e->noMemory ? nullptr : std::malloc(size);
    };
    env.release = [](void*, void* block) { std::free(block); };
  }
};

// Map units are metres of the scene, centred on the map point (0, 0).
void FlatScene(TmqGlState* s) {
  s->display.coordinateMode = 0;
  s->display.centreX = s->display.centreY = 0;
  s->display.worldUnitsPerMapUnit[0] = s->display.worldUnitsPerMapUnit[1] = 1;
}

// A footprint of m corners yields 2m vertices: the roof corners at the building height first, then
// the same corners at height 0. Corner i therefore has its ground point at m + i, which the wall
// indices build on.
TEST(GlFootprintPrisms, SquareAndTriangleLayouts) {
  auto state = std::make_unique<TmqGlState>();
  FlatScene(state.get());
  Env e;
  EXPECT_EQ(tmq_gl_PrismBlockSize(4), 1192u);
  for (const Ring* ring : {&kSquare, &kTriangle}) {
    const std::vector<uint8_t> r = test_support::FootprintRecord(*ring, 10);
    // Leaves out the closing point, giving m = 4 for the square and 3 for the triangle.
    const int32_t m = static_cast<int32_t>(ring->size()) - 1;
    std::vector<uint8_t> block(tmq_gl_PrismBlockSize(m));
    TmqGlPrism p;
    tmq_gl_BuildPrism(state.get(), &e.env, ByteSpan(r.data(), r.size()), m, block.data(), &p);
    for (int i = 0; i < m; ++i) {
      EXPECT_FLOAT_EQ(p.vertices[i].z, 10.0f);
      EXPECT_FLOAT_EQ(p.vertices[m + i].z, 0.0f);
      EXPECT_FLOAT_EQ(p.vertices[m + i].x, float((*ring)[i].first));
    }
    EXPECT_EQ(p.roofCount, 3 * (m - 2));
    // Edges 0 and 2 in list A, the odd edges in list B.
    EXPECT_EQ(p.wallCount[0], 12);
    // A wall takes two triangles, or 6 indices. The square has edges 1 and 3 in list B, making 12;
    // the triangle has only edge 1, making 6.
    EXPECT_EQ(p.wallCount[1], m == 4 ? 12 : 6);
    // The wall runs from corner 2 to corner 3 % m, which wraps to 0 on the triangle. The indices
    // are 2 6 7 2 7 3 for the square and 2 5 3 2 3 0 for the triangle.
    const uint16_t edge2[6] = {2, uint16_t(m + 2), uint16_t(m + (3 % m)), 2, uint16_t(m + (3 % m)), uint16_t(3 % m)};
    // Edge 0 fills the first six places of list A, so edge 2 starts at place 6.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(p.walls[0][6 + n], edge2[n]) << m;
    EXPECT_EQ(p.walls[1][0], 1);
  }
}

// Skipped and drawn footprints both return 0; the allocation count tells them apart, 0 for a skip
// and 1 for a drawing. Refused records also allocate nothing, since they are checked before memory
// is asked for.
TEST(GlFootprintPrisms, SkipsAndFailures) {
  gl_rig::Rig rig;
  GL_RIG_START(rig);
  FlatScene(rig.S());
  Env e;
  // The window includes its lower level and excludes its upper one: levels 1 and 2 pass, 0 and 3
  // are skipped.
  e.env.lowestLevel = 1, e.env.levelAbove = 3;
  struct Case {
    std::vector<uint8_t> record;
    int32_t result;
    int allocations;
  };
  std::vector<uint8_t> cut = test_support::FootprintRecord(kSquare, 10, 1);
  // The record still announces all its points, but the last one is two bytes short.
  cut.resize(cut.size() - 2);
  const Case cases[] = {
      {test_support::FootprintRecord(kSquare, 0, 1), 0, 0},         // no height
      {test_support::FootprintRecord(kSquare, 10, 3), 0, 0},        // level above the window
      {test_support::FootprintRecord(kSquare, 10, 0), 0, 0},        // level below it
      {test_support::FootprintRecord(kSquare, 10, 1, true), 0, 0},  // flagged, not shown
      {test_support::FootprintRecord({{0, 0}, {1, 1}}, 10, 1), kTmqPrismTooFewPoints, 0},
      {cut, kTmqPrismTooFewPoints, 0},
      {std::vector<uint8_t>(10, 0), kTmqPrismTooFewPoints, 0},
      {test_support::FootprintRecord(kSquare, 10, 2), 0, 1},
  };
  for (const Case& c : cases) {
    e.allocations = 0;
    EXPECT_EQ(tmq_gl_DrawFootprintPrism(rig.C(), &e.env, ByteSpan(c.record.data(), c.record.size())), c.result);
    EXPECT_EQ(e.allocations, c.allocations);
  }
  // The last case succeeded, so a successful draw leaves an earlier error code standing.
  EXPECT_EQ(rig.S()->error.code, kTmqPrismTooFewPoints);
  // A footprint of more vertices than 16-bit indices reach is refused.
  std::vector<uint8_t> huge = test_support::FootprintRecord(kSquare, 10, 1);
  // The low 16 bits now announce 40000 points. With a roof and a ground vertex for each, that is
  // about 80000 vertices, while a 16-bit index ends at 65535.
  wr_u32(huge.data(), 40000u | (1u << 16));
  // The bytes are grown to match the announced count, so the refusal cannot come from a short
  // record.
  huge.resize(kTmqFootprintPoints + kTmqFootprintPointBytes * 40000);
  EXPECT_EQ(tmq_gl_DrawFootprintPrism(rig.C(), &e.env, ByteSpan(huge.data(), huge.size())), kTmqPrismTooFewPoints);
  e.noMemory = true;
  const std::vector<uint8_t> r = test_support::FootprintRecord(kSquare, 10, 1);
  EXPECT_EQ(tmq_gl_DrawFootprintPrism(rig.C(), &e.env, ByteSpan(r.data(), r.size())), kTmqPrismNoMemory);
}

using gl_rig::SquarePixel;

TEST(GlFootprintPrisms, RoofAndAlternatingWallColours) {
  for (const int api : {gl_rig::kEs2, gl_rig::kEs1}) {
    SCOPED_TRACE(api);
    gl_rig::Rig rig;
    gl_rig::Options o;
    o.api = api;
    GL_RIG_START(rig, o);
    TmqGlState* s = rig.S();
    TmqGlContext* c = rig.C();
    FlatScene(s);
    // In the order the state keeps them: roof blue, wall list A red, wall list B green.
    const uint8_t colours[3][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
    std::memcpy(s->buildingColours, colours, sizeof colours);
    Env e;
    const std::vector<uint8_t> r = test_support::FootprintRecord(kSquare, 10);
    struct View {
      float eye[3], up[3];
      double a, b;  // a point inside the face seen
      std::array<int, 3> colour;
    } const views[] = {
        {{0, 0, 100}, {0, 1, 0}, 5, 3, {0, 0, 255}},   // the roof
        {{0, -100, 0}, {0, 0, 1}, 5, 5, {255, 0, 0}},  // edge 0 (south), list A
        {{100, 0, 0}, {0, 0, 1}, 3, 5, {0, 255, 0}},   // edge 1 (east), list B; looking west, y runs rightwards
    };
    for (const View& v : views) {
      tmq_gl_MatrixIdentity(s->projection);
      // The view spans 32 x 32 metres. The eye stands 100 metres from the origin, so the building
      // falls well between the near plane at 1 and the far plane at 200.
      tmq_gl_MatrixOrtho(s->projection, 0, 32, 0, 32, 1, 200);
      tmq_gl_MatrixIdentity(s->modelView);
      // The up vector changes with the view because it must not be parallel to the line of sight:
      // y when looking down, z when looking from the side.
      tmq_gl_MatrixLookAt(s->modelView, v.eye[0], v.eye[1], v.eye[2], 0, 0, 0, v.up[0], v.up[1], v.up[2]);
      gl_rig::LoadUntexturedCamera(rig);
      // No depth is needed here. From the side, the near wall and the far wall behind it belong to
      // the same list and share a colour, and the other faces are seen edge-on.
      gl::Disable(c, gl_enum::kDepthTest);
      rig.ClearTo(0, 0, 0, 1);
      ASSERT_EQ(tmq_gl_DrawFootprintPrism(c, &e.env, ByteSpan(r.data(), r.size())), 0);
      gl_rig::ExpectRgb(SquarePixel(rig, v.a, v.b), v.colour);
      // The building reaches at most 10 metres along either axis of the view, so this corner must
      // keep the exact clear colour.
      gl_rig::ExpectRgb(SquarePixel(rig, 31, 31), {0, 0, 0}, 0);
    }
    EXPECT_EQ(gl::GetError(c), gl_enum::kNoError);
  }
}

}  // namespace
