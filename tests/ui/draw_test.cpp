// The drawing facade: the UI clip and rectangle joins, symbolic windows and the
// core lock, bitmap blits, shapes compared with Cairo, copies and presenting,
// and the table's hook record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/draw/gdi_text.h"
#include "ui/draw_fixture.h"

#ifdef NAVI_HAVE_CAIRO
#include <cairo.h>
#endif

namespace uitest {
namespace {

// The comparisons use EXPECT_TRUE(a == b) because argument-dependent lookup from inside gtest's
// EXPECT_EQ would not find an operator in this unnamed namespace for a global type.
bool operator==(const TmqRect16& a, const TmqRect16& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Right and bottom edges are inclusive. An area ending at column 9 and one starting at column 10
// share no pixel and are not joined; starting at column 9 they share one column and give 0 to 19.
TEST(GfxRects, UnionJoinsOverlappingAreasOnly) {
  struct Case {
    TmqRect16 a, b;
    int joined;
    TmqRect16 out;
  } cases[] = {
      {{0, 0, 9, 9}, {10, 0, 19, 9}, 0, {}},            // touching only
      {{0, 0, 9, 9}, {9, 0, 19, 9}, 1, {0, 0, 19, 9}},  // one shared column
      {{0, 0, 9, 9}, {2, 3, 4, 5}, 1, {0, 0, 9, 9}},
      {{0, 0, 9, 9}, {0, 20, 9, 29}, 0, {}},  // rows apart
  };
  for (const Case& c : cases) {
    TmqRect16 out{};
    EXPECT_EQ(tmq_ui_UnionRect(&c.a, &c.b, &out), c.joined);
    // The output is compared only after a successful join; its content after a refused one is left
    // open.
    if (c.joined) {
      EXPECT_TRUE(out == c.out);
    }
  }
  TmqRect16 a{0, 0, 9, 9}, b{5, 5, 15, 15};
  // These two areas do overlap, so the 0 can only come from the output being the same object as an
  // input.
  EXPECT_EQ(tmq_ui_UnionRect(&a, &b, &a), 0) << "out may not be an input";
  EXPECT_EQ(tmq_ui_UnionRect(nullptr, &b, &a), 0);
}

TEST(GfxRects, IntersectKeepsASinglePixelAndRejectsEmptyCuts) {
  // With inclusive edges, a ends on the very pixel where b starts, so the cut is the single pixel
  // (9, 9) and not empty.
  TmqRect16 a{0, 0, 9, 9}, b{9, 9, 20, 20}, out{};
  EXPECT_EQ(tmq_ui_IntersectRect(&a, &b, &out), 1);
  EXPECT_TRUE(out == (TmqRect16{9, 9, 9, 9}));
  TmqRect16 c{10, 0, 20, 9};
  EXPECT_EQ(tmq_ui_IntersectRect(&a, &c, nullptr), 0);
  EXPECT_EQ(tmq_ui_IntersectRect(&a, &b, &a), 0) << "out may not be a";
  const int32_t p[4] = {0, 0, 9, 9}, q[4] = {9, 9, 20, 20};
  int32_t o[4];
  EXPECT_EQ(tmq_ui_IntersectRect32(p, q, o), 1);
  EXPECT_EQ(o[0], 9);
  EXPECT_EQ(o[3], 9);
  // The cast is there only to pass an input as the output. The call has to refuse before it
  // writes, because p is a const array.
  EXPECT_EQ(tmq_ui_IntersectRect32(p, q, const_cast<int32_t*>(p)), 0);
}

class GfxDraw : public DrawFixture {};

TEST_F(GfxDraw, ClipIsTheMainWindowThenRestoredOneLevel) {
  MakeWindow(2);
  SetClip(10, 10, 20, 20);
  // Null areas with count 0 select the whole main window, and null with count -1 brings back the
  // clip before that: 10..20, then the full window, then 10..20 again.
  ASSERT_EQ(tmq_ui_SetClipRects(nullptr, 0), 0);
  TmqRect16 clip{};
  ASSERT_EQ(tmq_ui_GetClipRect(0, &clip), 0);
  EXPECT_TRUE(clip == (TmqRect16{0, 0, kWidth - 1, kHeight - 1}));
  ASSERT_EQ(tmq_ui_SetClipRects(nullptr, -1), 0);
  ASSERT_EQ(tmq_ui_GetClipRect(0, &clip), 0);
  EXPECT_TRUE(clip == (TmqRect16{10, 10, 20, 20}));
  EXPECT_EQ(tmq_ui_GetClipRect(1, &clip), kGfxBadIndex);
  EXPECT_EQ(tmq_ui_GetClipRect(0, nullptr), kGfxBadArgument);

  // Areas that cannot be joined are skipped; negative corners start at 0.
  const TmqRect16 areas[3] = {{-5, -3, 9, 9}, {30, 30, 40, 40}, {5, 5, 15, 12}};
  // The first area is limited to {0, 0, 9, 9}. The second does not overlap it and is skipped. The
  // third does overlap, so the join becomes {0, 0, 15, 12}.
  ASSERT_EQ(tmq_ui_SetClipRects(areas, 3), 0);
  ASSERT_EQ(tmq_ui_GetClipRect(0, &clip), 0);
  EXPECT_TRUE(clip == (TmqRect16{0, 0, 15, 12}));
}

TEST_F(GfxDraw, SymbolicIdsResolveThroughTheRendererSettings) {
  const int main = MakeWindow(2), extra = MakeWindow(4);
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowDefaultBitmap), 0);
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowMain), main);
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowMap), main);
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowSecondUi), -1) << "no second UI window";
  // The fixture leaves extraRenderWindow at -1, so this id comes back unchanged rather than as -1.
  // Once the core names a window there, the same id resolves to it.
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindow32Bit), kTmqWindow32Bit);
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowAlternate), kTmqWindowAlternate);
  core_->extraRenderWindow = static_cast<int16_t>(extra);
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindow32Bit), extra);
  // A plain number passes through without a check that such a window exists; only two were made
  // here.
  EXPECT_EQ(tmq_ui_ResolveWindowId(7), 7);

  // Without a renderer only the default bitmap resolves.
  tmq_hc_map_Detach();
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowDefaultBitmap), 0);
  // Without a renderer the symbolic id is returned as it came, so a caller cannot take every
  // result for a real window number.
  EXPECT_EQ(tmq_ui_ResolveWindowId(kTmqWindowMain), kTmqWindowMain);
  // Attached again so that TearDown, which detaches the module itself, starts from the state that
  // SetUp made.
  tmq_hc_map_Attach(core_.get(), renderer_.get(), 0);
}

TEST_F(GfxDraw, SymbolicCallsHoldTheCoreLockNumericOnesDoNot) {
  const int w = MakeWindow(2);
  const int32_t area[4] = {0, 0, 9, 9};
  EXPECT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF0000FFu, kTmqWindowMain), 0);
  EXPECT_EQ(g_lockTrace, "Cc");
  // The trace accumulates over calls, so it is emptied before the numeric call can be judged by
  // itself.
  g_lockTrace.clear();
  EXPECT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF0000FFu, w), 0);
  EXPECT_EQ(g_lockTrace, "");
  // An id that names no window ends the call before anything is locked.
  EXPECT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF0000FFu, kTmqWindowSecondUi), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_BlitBitmap(0, 0, 1, 1, area, kTmqWindowSecondUi, 2), kGfxBadArgument);
  EXPECT_EQ(g_lockTrace, "");
  // Begin keeps the lock until End gives it back.
  EXPECT_EQ(tmq_ui_BeginWindowDraw(kTmqWindowMain), Info(w).pixels);
  EXPECT_EQ(g_coreDepth, 1);
  EXPECT_EQ(tmq_ui_EndWindowDraw(kTmqWindowMain), 0);
  EXPECT_EQ(g_coreDepth, 0);
}

TEST_F(GfxDraw, BitmapIsCutToTheClipAndDrawnFromItsOffset) {
  const int w = MakeWindow(2);
  std::vector<uint16_t> bitmap(100);
  // No value is 0 (they run from 0x0841 to at most 0x3AE7), so a copied pixel always differs from
  // the cleared window. Neighbouring pixels differ too, which exposes a shifted copy.
  for (int i = 0; i < 100; ++i) bitmap[i] = static_cast<uint16_t>(0x0841 * (1 + i % 7) + (i / 10) * 0x20);
  SetClip(0, 0, 99, 79);
  // Five columns and five rows fall off the top left, so window pixel (0, 0) shows bitmap pixel
  // (5, 5), index 55, and only a 5 by 5 corner is drawn.
  ASSERT_EQ(tmq_ui_BlitBitmap(-5, -5, 10, 10, bitmap.data(), w, 2), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint16_t expected = x < 5 && y < 5 ? bitmap[(y + 5) * 10 + (x + 5)] : 0;
      EXPECT_EQ(Get16(w, x, y), expected) << x << "," << y;
    }
  // The bitmap would end at column and row -11, so no pixel remains, and this call reports that
  // with its own code instead of 0.
  EXPECT_EQ(tmq_ui_BlitBitmap(-20, -20, 10, 10, bitmap.data(), w, 2), kGfxOutsideClip);

  // A clip inside the window cuts the bitmap on every side.
  std::vector<uint8_t> before(Info(w).pixels, Info(w).pixels + Info(w).stride * kHeight);
  // The clip leaves 4 by 3 pixels of a bitmap covering 30 to 39. Pixel (32, 32) must come from
  // index 22, so rows still advance by the full bitmap width of 10 and not by the cut width.
  SetClip(32, 32, 35, 34);
  ASSERT_EQ(tmq_ui_BlitBitmap(30, 30, 10, 10, bitmap.data(), w, 2), 0);
  for (int y = 28; y < 42; ++y)
    for (int x = 28; x < 42; ++x) {
      const bool inside = x >= 32 && x <= 35 && y >= 32 && y <= 34;
      EXPECT_EQ(Get16(w, x, y), inside ? bitmap[(y - 30) * 10 + (x - 30)] : 0) << x << "," << y;
    }
}

TEST_F(GfxDraw, AlphaKindPicksTheBitmapFormat) {
  const int w = MakeWindow(2);
  // Format 30: an RGB565 plane and a weight plane; weight 0 copies, 32 keeps the window.
  const uint16_t plane[2] = {0xF800, 0x07E0};
  // Two pixels take six bytes: two 16-bit colours first, then one weight byte for each pixel.
  uint8_t format30[6];
  std::memcpy(format30, plane, 4);
  format30[4] = 0;
  format30[5] = 32;
  EXPECT_EQ(tmq_ui_BlitBitmapAlphaKind(0, 0, 2, 1, format30, 7, w), 0);
  EXPECT_EQ(Get16(w, 0, 0), 0xF800);
  EXPECT_EQ(Get16(w, 1, 0), 0) << "weight 32 leaves the window pixel";
  EXPECT_EQ(tmq_ui_BlitBitmapAlphaKind(0, 0, 2, 1, format30, 7, kTmqWindowSecondUi), kGfxBadArgument);
  // Unlike the plain blit, which returns kGfxOutsideClip here, this entry point turns a fully
  // clipped bitmap into success. A bad window is still an error.
  EXPECT_EQ(tmq_ui_BlitBitmapAlphaKind(-50, -50, 2, 1, format30, 7, w), 0) << "outside the clip still 0";
}

TEST_F(GfxDraw, DrawingOnAMapWindowUsesTheUiClipAndRestoresItsDrawMode) {
  const int w = MakeWindow(4);
  // A known mode is set first so that the check after the fill can tell whether drawing put it
  // back.
  tmq_tile_SetWindowDrawMode(renderer_.get(), 5, w);
  SetClip(10, 10, 19, 19);
  // The area spans the whole window, so only the UI clip can limit what is drawn.
  const int32_t area[4] = {0, 0, 99, 79};
  ASSERT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF00FF00u, w), 0);
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3)
      EXPECT_EQ(Drawn(w, x, y), x >= 10 && x <= 19 && y >= 10 && y <= 19) << x << "," << y;
  EXPECT_EQ(tmq_tile_GetWindowDrawMode(renderer_.get(), w), 5);
  EXPECT_EQ(tmq_tile_GetDisplayFlags(renderer_.get())->mapFlags & (1u << 20), 0u);

  // A clip that misses the window leaves nothing to draw on, not the window's last clip.
  std::fill(Info(w).pixels, Info(w).pixels + size_t(Info(w).stride) * kHeight, uint8_t{0});
  // This clip shares no pixel with the 100 by 80 window. The three shape calls must still return 0
  // and leave every pixel clear.
  SetClip(200, 200, 300, 300);
  const int32_t line[4] = {0, 40, 99, 40};
  const int32_t triangle[6] = {0, 0, 99, 0, 50, 79};
  EXPECT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF00FF00u, w), 0);
  EXPECT_EQ(tmq_ui_DrawWindowPolyline(line, 2, 0xFF00FF00u, 0xFF00FF00u, 3, 0, w), 0);
  EXPECT_EQ(tmq_ui_FillWindowPolygon(triangle, 3, 0, 0, 0xFF00FF00u, 0, 0, 0, nullptr, w), 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ASSERT_FALSE(Drawn(w, x, y)) << x << "," << y;
}

TEST_F(GfxDraw, BorderedAreaFillsAndBlends) {
  const int w = MakeWindow(4);
  const int32_t area[4] = {20, 20, 29, 29};
  // Equal colours: the area grows by the border width and no border is drawn.
  ASSERT_EQ(tmq_ui_FillWindowArea(area, 2, 0xFF0000FFu, 0xFF0000FFu, w), 0);
  EXPECT_TRUE(Drawn(w, 18, 18));
  EXPECT_TRUE(Drawn(w, 31, 31));
  EXPECT_FALSE(Drawn(w, 17, 17));
  EXPECT_FALSE(Drawn(w, 32, 32));
  EXPECT_EQ(Get32(w, 25, 25) & 0xFFFFFF, 0x0000FFu);
  // Half-transparent white over opaque black gives about half grey.
  const int32_t half[4] = {50, 50, 59, 59};
  ASSERT_EQ(tmq_ui_FillWindowArea(half, 0, 0, 0xFF000000u, w), 0);
  // Alpha 0x80 is 128 of 255, so white over black gives about 128 in each channel. The tolerance
  // of 2 leaves room for rounding in the blend.
  ASSERT_EQ(tmq_ui_FillWindowArea(half, 0, 0, 0x80FFFFFFu, w), 0);
  const uint8_t* p = At(w, 55, 55);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], 128, 2);
  EXPECT_EQ(tmq_ui_FillWindowArea(nullptr, 0, 0, 0xFF0000FFu, w), kGfxBadArgument);
}

#ifdef NAVI_HAVE_CAIRO
// Cairo's rendering of a shape in a size x size A8 surface.
struct CairoMask {
  int width, height;
  std::vector<uint8_t> alpha;
  // Cairo may pad its rows, so pixels are found by stride and not by width.
  int stride;
  uint8_t At(int x, int y) const { return alpha[size_t(y) * stride + x]; }
};
// Runs the given drawing on a fresh surface, which Cairo starts at zero coverage, and returns a
// copy of the result. Without antialiasing the values are 0 or 255; with it, edge pixels hold
// partial coverage.
template <typename Draw>
CairoMask Mask(int width, int height, bool antialias, Draw draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  draw(cr);
  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(s);
  CairoMask m{width, height, {}, cairo_image_surface_get_stride(s)};
  const uint8_t* data = cairo_image_surface_get_data(s);
  // The bytes are copied because the data pointer dies with the surface destroyed below.
  m.alpha.assign(data, data + size_t(m.stride) * height);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return m;
}

TEST_F(GfxDraw, PolygonFillMatchesCairoAndStaysInsideTheClip) {
  const int w = MakeWindow(4);
  const int32_t star[] = {50, 5, 61, 35, 95, 35, 68, 55, 78, 78, 50, 62, 22, 78, 32, 55, 5, 35, 39, 35};
  SetClip(0, 0, 99, 79);
  // The count is in points, not coordinates: the 20 numbers above are 10 points.
  ASSERT_EQ(tmq_ui_FillWindowPolygon(star, 10, 0, 0, 0xFF3050F0u, 0, 0, 0, nullptr, w), 0);
  // Cairo with the even-odd rule, sampled at pixel centres.
  const CairoMask m = Mask(kWidth, kHeight, false, [&](cairo_t* cr) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, star[0], star[1]);
    for (int i = 1; i < 10; ++i) cairo_line_to(cr, star[2 * i], star[2 * i + 1]);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
  int differ = 0, covered = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool ours = Drawn(w, x, y), theirs = m.At(x, y) > 127;
      covered += theirs;
      if (ours != theirs) {
        ++differ;
        // A difference may only lie on the shape's edge (or a spike's tip).
        bool edge = false;
        // Looks at the 5 by 5 block around the pixel. A mismatch is accepted only if Cairo's mask
        // changes value within two pixels of it.
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight && (m.At(nx, ny) > 127) != theirs) edge = true;
          }
        EXPECT_TRUE(edge) << x << "," << y;
      }
    }
  // The edge test alone would accept a shape that is slightly off all along its outline, so the
  // total number of mismatches is limited too.
  EXPECT_LT(differ, covered / 8) << "of " << covered;

  // On the main window the UI clip cuts the same polygon; nothing outside it changes.
  ASSERT_EQ(w, renderer_->mainWindow);
  std::vector<uint8_t> whole(Info(w).pixels, Info(w).pixels + size_t(Info(w).stride) * kHeight);
  std::fill(Info(w).pixels, Info(w).pixels + whole.size(), uint8_t{0});
  SetClip(40, 20, 70, 50);
  // The clip may only mask the polygon, not reshape it. A pixel is expected exactly where the
  // first, unclipped fill drew one and the clip allows it.
  ASSERT_EQ(tmq_ui_FillWindowPolygon(star, 10, 0, 0, 0xFF3050F0u, 0, 0, 0, nullptr, w), 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= 40 && x <= 70 && y >= 20 && y <= 50;
      // Byte 3 of each four-byte pixel is the alpha, which the opaque fill colour makes nonzero
      // wherever the first fill drew.
      const bool before = whole[size_t(y) * Info(w).stride + size_t(x) * 4 + 3] != 0;
      EXPECT_EQ(Drawn(w, x, y), inside && before) << x << "," << y;
    }
}

TEST_F(GfxDraw, WideLineLiesWithinCairosStrokeAndCoversItsCore) {
  const int w = MakeWindow(4);
  const int32_t a[2] = {10, 12}, b[2] = {88, 63};
  constexpr int kLineWidth = 7;
  ASSERT_EQ(tmq_ui_DrawWindowLine(a, b, 0xFF00C0FFu, 0xFF00C0FFu, kLineWidth, 0, w), 0);
  auto stroke = [&](double width, cairo_line_cap_t cap) {
    return Mask(kWidth, kHeight, true, [&](cairo_t* cr) {
      cairo_set_line_width(cr, width);
      cairo_set_line_cap(cr, cap);
      // Adding 0.5 moves Cairo's coordinates from a pixel's corner to its centre, to match integer
      // points that name whole pixels.
      cairo_move_to(cr, a[0] + 0.5, a[1] + 0.5);
      cairo_line_to(cr, b[0] + 0.5, b[1] + 0.5);
      cairo_stroke(cr);
    });
  };
  // The 7-wide line is held between a 10-wide and a 4-wide stroke, a margin of 1.5 pixels on each
  // side. Round caps on the outer one allow for extended ends, and butt caps on the inner one do
  // not demand them.
  const CairoMask outer = stroke(kLineWidth + 3, CAIRO_LINE_CAP_ROUND);
  const CairoMask inner = stroke(kLineWidth - 3, CAIRO_LINE_CAP_BUTT);
  int drawn = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (Drawn(w, x, y)) {
        ++drawn;
        EXPECT_GT(outer.At(x, y), 0) << "outside the stroke at " << x << "," << y;
      }
      // Only pixels the inner stroke covers completely must be drawn; partly covered ones may go
      // either way.
      if (inner.At(x, y) == 255) {
        EXPECT_TRUE(Drawn(w, x, y)) << "gap in the line at " << x << "," << y;
      }
    }
  // The line is about 93 long and 7 wide, roughly 650 pixels, so 400 is a loose lower limit.
  EXPECT_GT(drawn, 400);
}
#endif

TEST_F(GfxDraw, ShapesRejectMissingPointsBeforeAnything) {
  const int w = MakeWindow(4);
  const int32_t p[2] = {1, 1};
  // The symbolic id would normally take the core lock, so the empty trace checked below shows that
  // the points are examined first.
  EXPECT_EQ(tmq_ui_DrawWindowPolyline(nullptr, 2, 0, 0, 1, 0, kTmqWindowMain), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_DrawWindowPolyline(p, 0, 0, 0, 1, 0, w), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_FillWindowPolygon(nullptr, 3, 0, 0, 0, 0, 0, 0, nullptr, w), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_DrawWindowLine(p, nullptr, 0, 0, 1, 0, w), kGfxBadArgument);
  EXPECT_EQ(g_lockTrace, "");
  EXPECT_EQ(tmq_ui_GlDrawTexturedPolyline(p, 1, nullptr, 1, 1, 0, w), kGfxNotGl) << "a software window";
  const int32_t xs[2] = {1, 5};
  // These calls take x and y as separate arrays, and one array serves as both here. That leaves
  // the null pointer as the missing input.
  EXPECT_EQ(tmq_ui_DrawOverlayPolylineBitmap(xs, xs, 2, nullptr, 4, 4, 0, 0, 0, w), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_DrawOverlayPolyline(xs, nullptr, 2, 0, 0, 1, 0, 0, 0, w), kGfxBadArgument);
}

TEST_F(GfxDraw, CopiesEqualAreasAndSkipsThinOrMismatchedOnes) {
  const int a = MakeWindow(2), b = MakeWindow(2);
  const int32_t area[4] = {10, 10, 19, 19};
  ASSERT_EQ(tmq_ui_FillWindowArea(area, 0, 0, 0xFF00FF00u, a), 0);
  // Both areas are 10 by 10, so the copy moves the block 40 to the right and 30 down.
  const TmqRect16 from{10, 10, 19, 19}, to{50, 40, 59, 49};
  ASSERT_EQ(tmq_ui_CopyWindowRect(a, &from, b, &to), 0);
  EXPECT_EQ(Get16(b, 50, 40), 0x07E0);
  EXPECT_EQ(Get16(b, 59, 49), 0x07E0);
  EXPECT_EQ(Get16(b, 60, 49), 0);
  EXPECT_EQ(Info(b).clip[2], kWidth - 1) << "the window clips are put back";

  // The row and its target have equal sizes, so only the height of one (top equals bottom) can
  // stop that copy. The third area is 5 by 5 against a 10 by 10 source.
  const TmqRect16 row{10, 10, 19, 10}, rowTo{0, 0, 9, 0}, other{0, 0, 4, 4};
  ASSERT_EQ(tmq_ui_CopyWindowRect(a, &row, b, &rowTo), 0);
  EXPECT_EQ(Get16(b, 0, 0), 0) << "a one-row area copies nothing";
  ASSERT_EQ(tmq_ui_CopyWindowRect(a, &from, b, &other), 0);
  EXPECT_EQ(Get16(b, 0, 0), 0) << "sizes differ: nothing";
  EXPECT_EQ(tmq_ui_CopyWindowRect(0, &from, b, &to), kGfxBadArgument) << "window 0 is a source only as -1024";

  g_lockTrace.clear();
  // One symbolic id is enough to take the lock, even though the destination is a plain number.
  ASSERT_EQ(tmq_ui_CopyWindowRect(kTmqWindowMain, &from, b, &to), 0);
  EXPECT_EQ(g_lockTrace, "Cc") << "one lock for the pair";
  const int32_t point[2] = {70, 60};
  // The point gives only the top left corner and the size comes from the source, so the last pixel
  // lands at (79, 69).
  ASSERT_EQ(tmq_ui_CopyRectToPoint(a, &from, b, point), 0);
  EXPECT_EQ(Get16(b, 79, 69), 0x07E0);
  EXPECT_EQ(tmq_ui_CopyRectToPoint(a, &from, b, nullptr), kGfxBadArgument);
}

// The rectangles are held by value, so a record stays valid after the hook returns and its
// pointers are gone.
struct PresentCall {
  int window, bits, width, height;
  TmqRect16 source, screen;
};
std::vector<PresentCall> g_presents;
std::string g_presentOrder;
// Both rectangles are dereferenced, so the caller has to pass real ones even when the copy was
// asked for with a null target area.
int RecordPresent(char tag, int window, int bits, const void*, const TmqRect16* source, int width, int height,
                  const TmqRect16* screen) {
  g_presents.push_back({window, bits, width, height, *source, *screen});
  g_presentOrder += tag;
  return 0;
}
// The hook signature has no user data, so each slot gets its own function, and the tag it adds
// shows the order of the calls.
int Before(int w, int b, const void* p, const TmqRect16* s, int wd, int h, const TmqRect16* d) {
  return RecordPresent('b', w, b, p, s, wd, h, d);
}
int Present(int w, int b, const void* p, const TmqRect16* s, int wd, int h, const TmqRect16* d) {
  return RecordPresent('p', w, b, p, s, wd, h, d);
}
int After(int w, int b, const void* p, const TmqRect16* s, int wd, int h, const TmqRect16* d) {
  return RecordPresent('a', w, b, p, s, wd, h, d);
}

TEST_F(GfxDraw, CopyToTheScreenPresentsThroughTheHooksAndCollapsesTheClip) {
  const int w = MakeWindow(2);
  g_presents.clear();
  g_presentOrder.clear();
  TmqGfxHooks hooks{};
  // The record is read first and then changed, so any field not replaced below goes back as it was
  // installed.
  ASSERT_EQ(tmq_ui_GetDrawHooks(&hooks), 0);
  EXPECT_EQ(hooks.slot[1], tmq_AsProc(tmq_ui_GdiPresent)) << "the installer's presenter";
  hooks.slot[0] = tmq_AsProc(Before);
  hooks.slot[1] = tmq_AsProc(Present);
  hooks.slot[2] = tmq_AsProc(After);
  ASSERT_EQ(tmq_ui_SetDrawHooks(&hooks), 0);
  // Hook 0 is stored in table slot 33, which the installer leaves empty.
  EXPECT_EQ(core_->gfxApi.slot[33], tmq_AsProc(Before));
  EXPECT_EQ(tmq_ui_SetDrawHooks(nullptr), kGfxBadArgument);
  EXPECT_EQ(tmq_ui_GetDrawHooks(nullptr), kGfxBadArgument);

  const TmqRect16 area{-4, 5, 300, 30};
  ASSERT_EQ(tmq_ui_CopyWindowRect(kTmqWindowMain, &area, 0, nullptr), 0);
  EXPECT_EQ(g_presentOrder, "bpa");
  ASSERT_EQ(g_presents.size(), 3u);
  const PresentCall& p = g_presents[1];
  // The hooks receive the resolved window number, not the symbolic id used in the call.
  EXPECT_EQ(p.window, w);
  EXPECT_EQ(p.bits, 16);
  EXPECT_EQ(p.width, kWidth);
  // Columns -4 to 300 are cut to 0 to 99, while rows 5 to 30 already fit and stay as they are.
  EXPECT_TRUE(p.source == (TmqRect16{0, 5, kWidth - 1, 30})) << "limited to the window";
  EXPECT_TRUE(p.screen == (TmqRect16{0, 0, kWidth - 1, kHeight - 1})) << "the clip, the whole screen";

  // Until the next clip, drawing reaches column 0 only.
  const std::vector<uint16_t> green(size_t(kWidth) * kHeight, 0x07E0);
  // No clip is set after the present, so this full-size blit still succeeds but reaches only the
  // collapsed clip.
  ASSERT_EQ(tmq_ui_BlitBitmap(0, 0, kWidth, kHeight, green.data(), w, 2), 0);
  EXPECT_TRUE(Drawn(w, 0, 40));
  EXPECT_FALSE(Drawn(w, 1, 40));
}

TEST_F(GfxDraw, InstallerFillsItsSlotsAndLeavesTheHooksEmpty) {
  TmqGfxApi table{};
  tmq_gfx_InstallApi(&table, 0);
  for (TmqProc s : table.slot) EXPECT_EQ(s, nullptr) << "flag 0 installs nothing";
  tmq_gfx_InstallApi(&table, 1);
  for (int i = 0; i < 66; ++i) {
    // Slot 34 sits between the empty ones because it holds the default presenter, which the hook
    // record shows as its slot 1.
    const bool empty = i == 33 || (i >= 35 && i <= 46) || i == 63;
    EXPECT_EQ(table.slot[i] == nullptr, empty) << i;
  }
  EXPECT_EQ(reinterpret_cast<int (*)()>(table.slot[kGfxSlotNotSupported])(), -1);
  // The offset goes to the core in the global context, which is why the fixture's core is checked
  // and not the local table.
  EXPECT_EQ(tmq_ui_SetTextOffset(3, -2), 0);
  EXPECT_EQ(core_->textOffsetX, 3);
  EXPECT_EQ(core_->textOffsetY, -2);
}

TEST_F(GfxDraw, ClearRectFillsTheAreaAndPutsTheWindowClipBack) {
  const int w = MakeWindow(2);
  const TmqRect16 area{5, 5, 9, 9};
  ASSERT_EQ(tmq_ui_ClearRect(0xFF0000FFu, &area, w), 0);
  // The lowest byte of a colour is red, so 0xFF0000FF turns into 0xF800 in RGB565.
  EXPECT_EQ(Get16(w, 5, 5), 0xF800);
  EXPECT_EQ(Get16(w, 9, 9), 0xF800);
  EXPECT_EQ(Get16(w, 10, 9), 0);
  // The fill must not leave the window clipped to the small area: its right edge is 99 again, not
  // 9.
  EXPECT_EQ(Info(w).clip[2], kWidth - 1);
  TmqRect16 full{};
  EXPECT_EQ(tmq_ui_GetWindowFullArea(kTmqWindowDefaultBitmap, &full), 0);
  EXPECT_TRUE(full == (TmqRect16{0, 0, kWidth - 1, kHeight - 1})) << "window 0 has the main window's size";
}

}  // namespace
}  // namespace uitest
