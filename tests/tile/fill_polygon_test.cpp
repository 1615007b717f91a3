// The software polygon fill: its fixed rules, edge mode, patterns, tile seams and
// work areas, and a comparison with Cairo filling the same shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "tile/fill/fill_spans.h"
#include "tile/fill/polygon_fill.h"
#include "tile/test_window.h"
#include "tile/view/pens.h"

#ifdef NAVI_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

using Points = std::vector<TmqMapPoint>;

int Fill(TestWindow& t, const Points& p, int32_t count, uint32_t fill, int32_t outline_width = 0, uint32_t outline = 0,
         const TmqFillSeamLines* seams = nullptr) {
  return tmq_tile_FillPolygon(t.renderer(), p.data(), count, outline_width, outline, fill, 0, 0, 0, nullptr, seams, 0);
}
int Fill(TestWindow& t, const Points& p, uint32_t fill) { return Fill(t, p, static_cast<int32_t>(p.size()), fill); }

// Columns drawn on a row (pixels that differ from the background), as first..last.
std::pair<int, int> RowExtent(TestWindow& t, int y, uint32_t background) {
  int first = -1, last = -1;
  for (int x = 0; x < t.width(); ++x) {
    if (t.Get(x, y) != background) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(FillPolygon, SquareFillsRowsTopToBottomMinusOneColumnsBothEnds) {
  TestWindow t(2, 20, 20, 0);
  ASSERT_EQ(0, Fill(t, kSquare, 0xFF0000FFu));
  for (int y = 0; y < 10; ++y) EXPECT_EQ((std::pair<int, int>{0, 10}), RowExtent(t, y, 0)) << y;
  EXPECT_EQ((std::pair<int, int>{-1, -1}), RowExtent(t, 10, 0));
  EXPECT_EQ(0xF801u, t.Get(5, 5));  // red, with the drawn mark
  EXPECT_TRUE(t.GuardIntact());
}

TEST(FillPolygon, EdgeModeStopsShortAndOutlinesInTheFillColour) {
  TestWindow t(3, 20, 20, 0);
  t.renderer()->display.mapFlags |= kFillEdgeModeBit;
  ASSERT_EQ(0, Fill(t, kSquare, 0xFF00FF00u));
  EXPECT_EQ(0x00FF00u, t.Get(9, 5));               // fill stops at column 9 ...
  EXPECT_EQ(0x00FF00u, t.Get(10, 5) & 0xFFFFFEu);  // ... the outline covers the right edge
  EXPECT_EQ(0x00FF00u, t.Get(5, 10) & 0xFFFFFEu);  // and the bottom edge
  EXPECT_EQ(0u, t.Get(11, 5));
  EXPECT_NE(0u, t.renderer()->display.mapFlags & kFillEdgeModeBit);  // restored
  // A translucent fill leaves edge mode for the call: full spans, no outline.
  TestWindow h(3, 20, 20, 0);
  h.renderer()->display.mapFlags |= kFillEdgeModeBit;
  ASSERT_EQ(0, Fill(h, kSquare, 0x8000FF00u));
  EXPECT_EQ((std::pair<int, int>{0, 10}), RowExtent(h, 5, 0));
  EXPECT_EQ((std::pair<int, int>{-1, -1}), RowExtent(h, 10, 0));
  EXPECT_NE(0u, h.renderer()->display.mapFlags & kFillEdgeModeBit);
}

TEST(FillPolygon, CountsClippingAndDegenerateShapes) {
  TestWindow t(4, 20, 20, 0);
  const Points tri = {{2, 2}, {15, 4}, {6, 14}};
  EXPECT_EQ(-7, Fill(t, tri, 2, 0xFFFFFFFFu));
  Points many(4097, TmqMapPoint{1, 1});
  EXPECT_EQ(-7, Fill(t, many, 4097, 0xFFFFFFFFu));
  EXPECT_EQ(-7, Fill(t, many, -4097, 0xFFFFFFFFu));
  // Unclipped: three points are too few; clipped, the triangle closes to four.
  ASSERT_EQ(0, Fill(t, tri, -3, 0xFFFFFFFFu));
  EXPECT_EQ((std::pair<int, int>{-1, -1}), RowExtent(t, 6, 0));
  ASSERT_EQ(0, Fill(t, tri, 3, 0xFFFFFFFFu));
  EXPECT_NE((std::pair<int, int>{-1, -1}), RowExtent(t, 6, 0));
  // Four points inside the window, not clipped.
  TestWindow u(4, 20, 20, 0);
  ASSERT_EQ(0, Fill(u, kSquare, -4, 0xFFFFFFFFu));
  EXPECT_EQ((std::pair<int, int>{0, 10}), RowExtent(u, 9, 0));
  // Only horizontal edges: nothing.
  TestWindow v(4, 20, 20, 0);
  ASSERT_EQ(0, Fill(v, Points{{1, 5}, {9, 5}, {15, 5}, {3, 5}}, 0xFFFFFFFFu));
  for (int y = 0; y < 20; ++y) EXPECT_EQ((std::pair<int, int>{-1, -1}), RowExtent(v, y, 0));
  // Bad renderer and window.
  EXPECT_EQ(-2, tmq_tile_FillPolygon(nullptr, kSquare.data(), 4, 0, 0, 0xFFFFFFFFu, 0, 0, 0, nullptr, nullptr, 0));
  EXPECT_EQ(-8,
            tmq_tile_FillPolygon(t.renderer(), kSquare.data(), 4, 0, 0, 0xFFFFFFFFu, 0, 0, 0, nullptr, nullptr, 16));
  // A shape far larger than the window is clipped to it.
  TestWindow w(2, 20, 20, 0);
  ASSERT_EQ(0, Fill(w, Points{{-5000, -7000}, {9000, -100}, {300, 8000}}, 0xFFFFFFFFu));
  EXPECT_EQ(0, w.ChangedOutsideClip(0));
  EXPECT_EQ(0xFFFFu, w.Get(10, 10));
  EXPECT_TRUE(w.GuardIntact());
}

TEST(FillPolygon, HalfAlphaOverRgb565UsesSixteenThirtySeconds) {
  TestWindow t(2, 20, 20, 0x001F);
  ASSERT_EQ(0, Fill(t, kSquare, 0x7F0000FFu));  // red at alpha 127: (127 + 1) / 8 = 16
  const uint32_t d = 0x001F, s = 0xF801;
  const uint32_t sd = (d | d << 16) & 0x07E0F81Fu, ss = (s | s << 16) & 0x07E0F81Fu;
  const uint32_t r = (sd + (((ss - sd) * 16) >> 5)) & 0x07E0F81Fu;
  EXPECT_EQ(((r | r >> 16) & 0xFFFF) | 1u, t.Get(4, 4));
}

TEST(FillPolygon, TransparentFillDrawsOnlyTheOutline) {
  TestWindow t(3, 30, 30, 0);
  tmq_tile_BuildPenTables(t.renderer());
  const Points sq = {{5, 5}, {20, 5}, {20, 20}, {5, 20}, {5, 5}};
  ASSERT_EQ(0, Fill(t, sq, 5, 0x0000FF00u, 3, 0xFF0000FFu));
  EXPECT_EQ(0u, t.Get(12, 12));            // no fill
  EXPECT_NE(0u, t.Get(12, 5));             // outline on the top edge
  EXPECT_EQ(0xFEu, t.Get(5, 12) & 0xFEu);  // red channel on the left edge (the stroker clears the mark)
}

TEST(FillPolygon, SeamLinesAreGivenExplicitlyAndDrawnInTheFillColour) {
  // A tile square whose right edge lies on the cut x = 20. The array holds exactly
  // the polygon's points: nothing after them is read (AddressSanitizer checks).
  const auto drawn = [](const TmqFillSeamLines* seams, std::vector<uint32_t>* right, std::vector<uint32_t>* left) {
    TestWindow t(4, 32, 32, 0xFF000000u);
    tmq_tile_BuildPenTables(t.renderer());
    auto points = std::make_unique<TmqMapPoint[]>(5);
    const TmqMapPoint sq[5] = {{4, 4}, {20, 4}, {20, 20}, {4, 20}, {4, 4}};
    std::copy(sq, sq + 5, points.get());
    ASSERT_EQ(0, tmq_tile_FillPolygon(t.renderer(), points.get(), 5, 3, 0xFF0000FFu, 0xFF00FF00u, 0, 0, 0, nullptr,
                                      seams, 0));
    for (int x = 19; x <= 22; ++x) right->push_back(t.Get(x, 12) & 0xFFFFFFFEu);
    for (int x = 2; x <= 5; ++x) left->push_back(t.Get(x, 12) & 0xFFFFFFFEu);
  };
  std::vector<uint32_t> right, left;
  const TmqFillSeamLines seams{20, 100, -50, -60};
  drawn(&seams, &right, &left);
  // Right edge: one pixel of green on the cut, nothing red beyond it.
  EXPECT_EQ(0xFF00FF00u, right[1]);
  EXPECT_EQ(0xFF000000u, right[3]);
  for (uint32_t v : right) EXPECT_NE(0xFF0000FEu, v);
  // Left edge keeps the outline colour and width.
  EXPECT_EQ(0xFEu, left[1] & 0xFEu);
  EXPECT_EQ(0xFEu, left[2] & 0xFEu);
  // Without seam lines every edge is outlined.
  right.clear();
  left.clear();
  drawn(nullptr, &right, &left);
  EXPECT_EQ(0xFEu, right[2] & 0xFEu);
}

TEST(FillPolygon, WorkAreaSourcesAndTheRendererLock) {
  struct Host {
    int locks = 0, unlocks = 0, allocs = 0, frees = 0;
    bool fail = false;
  } host;
  TestWindow t(2, 20, 20, 0);
  TmqTileHostHooks& h = t.renderer()->hooks;
  h.host = &host;
  h.lockHandle = &host;
  h.lock = [](void* p) { ++static_cast<Host*>(p)->locks; };
  h.unlock = [](void* p) { ++static_cast<Host*>(p)->unlocks; };
  h.allocate = [](void* p, size_t n) -> void* {
    auto* hs = static_cast<Host*>(p);
    ++hs->allocs;
    return hs->fail ? nullptr : std::malloc(n);
  };
  h.release = [](void* p, void* b) {
    ++static_cast<Host*>(p)->frees;
    std::free(b);
  };
  ASSERT_EQ(0, Fill(t, kSquare, 0xFFFFFFFFu));  // allocated for the call, under the lock
  EXPECT_EQ(1, host.allocs);
  EXPECT_EQ(1, host.frees);
  EXPECT_EQ(1, host.locks);
  EXPECT_EQ(1, host.unlocks);
  host.fail = true;
  EXPECT_EQ(-4, Fill(t, kSquare, 0xFFFFFFFFu));
  EXPECT_EQ(1, host.locks);
  auto shared = std::make_unique<TmqFillWorkArea>();
  t.renderer()->fillWorkArea = shared.get();
  ASSERT_EQ(0, Fill(t, kSquare, 0xFFFFFFFFu));  // shared: locked, nothing allocated
  EXPECT_EQ(2, host.locks);
  EXPECT_EQ(2, host.unlocks);
  auto own = std::make_unique<TmqFillWorkArea>();
  t.win().fillWorkArea = own.get();
  ASSERT_EQ(0, Fill(t, kSquare, 0xFFFFFFFFu));  // the window's own: no lock
  EXPECT_EQ(2, host.locks);
  EXPECT_EQ(2, host.allocs);
}

// A pattern anchored at the window origin: a pattern six pixels wide (not a power
// of two) repeats every six window columns wherever the polygon lies, and
// transparent pattern pixels leave the window alone without shifting the rest.
TEST(FillPolygon, PatternsAreAnchoredAtTheWindowOrigin) {
  std::vector<uint8_t> pat;  // 6 x 2, kind 4: column c is grey 40 * c, column 2 transparent
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c) {
      const uint8_t v = static_cast<uint8_t>(40 * c + r);
      pat.insert(pat.end(), {v, v, v, static_cast<uint8_t>(c == 2 ? 0 : 255)});
    }
  for (int x0 : {3, 8, 13}) {
    TestWindow t(4, 40, 10, 0xFF0A0B0Cu);
    const Points box = {{x0, 1}, {x0 + 20, 1}, {x0 + 20, 8}, {x0, 8}};
    ASSERT_EQ(0,
              tmq_tile_FillPolygon(t.renderer(), box.data(), 4, 0, 0, 0, 6, 2, kPatternRgba, pat.data(), nullptr, 0));
    for (int y = 1; y < 8; ++y)
      for (int x = x0; x <= x0 + 20; ++x) {
        const int c = x % 6, r = y % 2;
        const uint32_t want = c == 2 ? 0xFF0A0B0Cu : (0xFF000000u | 0x010101u * static_cast<uint32_t>(40 * c + r)) | 1u;
        ASSERT_EQ(want, t.Get(x, y)) << x0 << ": " << x << "," << y;
      }
  }
}

#ifdef NAVI_HAVE_CAIRO

struct CairoImage {
  std::vector<uint32_t> rgb;      // straight red, green, blue (red low byte)
  std::vector<uint8_t> coverage;  // anti-aliased coverage of the shape, 0..255
};

// Cairo fills the same path (even-odd) over the same opaque background. The fill
// samples each pixel at its top-left corner, so Cairo's path is moved by half a
// pixel to sample the same points at its pixel centres.
CairoImage CairoFill(const std::vector<Points>& rings, const std::vector<uint32_t>& background, int W, int H,
                     uint32_t colour, const std::vector<uint32_t>* pattern, int pw, int ph) {
  auto path = [&](cairo_t* cr) {
    for (const Points& ring : rings) {
      cairo_move_to(cr, ring[0].x + 0.5, ring[0].y + 0.5);
      for (size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x + 0.5, ring[i].y + 0.5);
      cairo_close_path(cr);
    }
  };
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t c = background[y * W + x];
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  cairo_surface_mark_dirty(s);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_surface_t* ps = nullptr;
  if (pattern != nullptr) {
    ps = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    uint8_t* pd = cairo_image_surface_get_data(ps);
    const int pstride = cairo_image_surface_get_stride(ps);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        const uint32_t c = (*pattern)[y * pw + x], a = c >> 24;
        auto pm = [a](uint32_t ch) { return (ch * a + 127) / 255; };
        reinterpret_cast<uint32_t*>(pd + y * pstride)[x] =
            a << 24 | pm(c & 0xFF) << 16 | pm((c >> 8) & 0xFF) << 8 | pm((c >> 16) & 0xFF);
      }
    cairo_surface_mark_dirty(ps);
    cairo_set_source_surface(cr, ps, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  } else {
    cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0,
                          (colour >> 24) / 255.0);
  }
  path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  CairoImage out;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
      out.rgb.push_back(((p >> 16) & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16);
    }
  cairo_surface_destroy(s);
  if (ps != nullptr) cairo_surface_destroy(ps);
  cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
  cairo_t* mc = cairo_create(m);
  cairo_set_fill_rule(mc, CAIRO_FILL_RULE_EVEN_ODD);
  path(mc);
  cairo_fill(mc);
  cairo_destroy(mc);
  cairo_surface_flush(m);
  const uint8_t* md = cairo_image_surface_get_data(m);
  const int mstride = cairo_image_surface_get_stride(m);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) out.coverage.push_back(md[y * mstride + x]);
  cairo_surface_destroy(m);
  return out;
}

uint32_t WindowRgb(TestWindow& t, int bpp, int x, int y) {
  const uint32_t v = t.Get(x, y);
  if (bpp == 2) return ((v >> 8) & 0xF8) | ((v >> 3) & 0xFC) << 8 | ((v & 0x1F) << 3) << 16;
  return v & 0xFFFFFF;
}

// The rings joined into one point list (each ring closed, then back to the first
// ring's start, so that under the even-odd rule the joins cancel).
Points Join(const std::vector<Points>& rings) {
  Points all;
  for (const Points& r : rings) {
    all.insert(all.end(), r.begin(), r.end());
    all.push_back(r[0]);
  }
  return all;
}

struct Shape {
  const char* name;
  std::vector<Points> rings;
};

std::vector<Shape> Shapes() {
  std::vector<Shape> s;
  s.push_back({"convex", {{{20, 8}, {70, 12}, {95, 50}, {60, 80}, {15, 60}}}});
  s.push_back({"concave", {{{10, 10}, {90, 10}, {90, 30}, {40, 30}, {60, 75}, {10, 75}}}});
  s.push_back({"star", {{{60, 5}, {80, 80}, {10, 30}, {110, 30}, {40, 80}}}});
  s.push_back({"hole", {{{8, 6}, {112, 6}, {112, 84}, {8, 84}}, {{30, 25}, {30, 60}, {85, 60}, {85, 25}}}});
  s.push_back({"clipped", {{{-30, 40}, {60, -25}, {150, 45}, {70, 130}}}});
  s.push_back({"sliver", {{{5, 3}, {115, 12}, {6, 9}}}});
  return s;
}

// Pixels more than one pixel away from Cairo's anti-aliased edge (coverage neither
// 0 nor full anywhere in the 3 x 3 neighbourhood) must be drawn exactly where Cairo
// draws them, and in Cairo's colour within the tolerance of the depth. On the
// one-pixel band along the edges the two may disagree (the filler's right ends are
// inclusive); there the number of differing pixels stays below the band's size.
void ExpectLikeCairo(TestWindow& t, int bpp, const CairoImage& ref, const std::vector<uint32_t>& background, int tol,
                     const char* what) {
  const int W = t.width(), H = t.height();
  auto partial = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    const uint8_t c = ref.coverage[y * W + x];
    return c != 0 && c != 255;
  };
  int band = 0, band_diff = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool near_edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near_edge |= partial(x + dx, y + dy);
      const uint32_t got = WindowRgb(t, bpp, x, y), want = ref.rgb[y * W + x];
      bool same = true;
      for (int ch = 0; ch < 24; ch += 8) same &= std::abs(int((got >> ch) & 0xFF) - int((want >> ch) & 0xFF)) <= tol;
      if (near_edge) {
        ++band;
        band_diff += !same;
        continue;
      }
      ASSERT_TRUE(same) << what << " bpp " << bpp << " at " << x << "," << y << std::hex << " got " << got << " want "
                        << want << " background " << background[y * W + x];
    }
  EXPECT_LT(band_diff, band / 2 + 1) << what << " bpp " << bpp;
}

TEST(FillPolygon, ShapesMatchCairo) {
  constexpr int W = 120, H = 90;
  std::mt19937 rng(11);
  for (const Shape& shape : Shapes()) {
    for (int bpp : {2, 3, 4}) {
      for (uint32_t colour : {0xFF3080E0u, 0x7F20C040u}) {
        TestWindow t(bpp, W, H, 0);
        std::vector<uint32_t> background(W * H);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const uint32_t v = rng();
            t.Set(x, y, bpp == 2 ? (v & 0xFFFF) : (v | 0xFF000000u));
            background[y * W + x] = WindowRgb(t, bpp, x, y);
          }
        const Points all = Join(shape.rings);
        ASSERT_EQ(0, Fill(t, all, colour));
        ASSERT_TRUE(t.GuardIntact());
        const CairoImage ref = CairoFill(shape.rings, background, W, H, colour, nullptr, 0, 0);
        // RGB565: two 5-bit steps (quantisation, and the drawn mark in blue's lowest
        // bit of source and result); else the mark bit and /256 against /255.
        ExpectLikeCairo(t, bpp, ref, background, bpp == 2 ? 17 : 2, shape.name);
      }
    }
  }
}

TEST(FillPolygon, PatternFillsMatchCairo) {
  constexpr int W = 120, H = 90;
  std::mt19937 rng(3);
  for (int kind : {kPatternRgb565, kPatternRgb, kPatternRgba}) {
    for (int pw : {6, 8}) {
      const int ph = pw == 6 ? 5 : 4;
      std::vector<uint8_t> bytes;
      std::vector<uint32_t> straight;  // red low byte, alpha on top
      for (int i = 0; i < pw * ph; ++i) {
        const uint32_t v = rng();
        if (kind == kPatternRgb565) {
          const uint32_t p = v & 0xFFFF;
          bytes.insert(bytes.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8)});
          straight.push_back(((p >> 8) & 0xF8) | ((p >> 5) & 0x3F) * 4 << 8 | (p & 0x1F) * 8 << 16 | 0xFF000000u);
        } else {
          const uint32_t alphas[] = {0, 255, 255, 128, 60, 200};
          const uint32_t a = kind == kPatternRgba ? alphas[i % 6] : 255;
          bytes.insert(bytes.end(),
                       {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
          if (kind == kPatternRgba) bytes.push_back(static_cast<uint8_t>(a));
          straight.push_back((v & 0xFFFFFF) | a << 24);
        }
      }
      for (const Shape& shape : Shapes()) {
        for (int bpp : {2, 3, 4}) {
          TestWindow t(bpp, W, H, 0);
          std::vector<uint32_t> background(W * H);
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
              const uint32_t v = rng();
              t.Set(x, y, bpp == 2 ? (v & 0xFFFF) : (v | 0xFF000000u));
              background[y * W + x] = WindowRgb(t, bpp, x, y);
            }
          const Points all = Join(shape.rings);
          ASSERT_EQ(0, tmq_tile_FillPolygon(t.renderer(), all.data(), static_cast<int32_t>(all.size()), 0, 0, 0, pw, ph,
                                            kind, bytes.data(), nullptr, 0));
          const CairoImage ref = CairoFill(shape.rings, background, W, H, 0, &straight, pw, ph);
          ExpectLikeCairo(t, bpp, ref, background, bpp == 2 ? 17 : 3, shape.name);
        }
      }
    }
  }
}

#endif  // NAVI_HAVE_CAIRO

}  // namespace
