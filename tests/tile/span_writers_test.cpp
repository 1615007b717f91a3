// Border span writers and edge span writers in all three depths: run shape, end
// weights, clip walk, pixel tests, depth values, translucent passes, and a
// guard-band check that nothing is written outside the clip.
#include <gtest/gtest.h>

#include <random>

#include "tile/raster/pixel_mix.h"
#include "tile/raster/span_writers.h"
#include "tile/test_window.h"

namespace {

// The values index the function tables in BorderSpan and EdgeSpan as well as kDirNames, and the
// tests cast loop counters 0 to 3 to this type. A new order here needs the same new order in each
// of those tables.
enum Dir { kLeft, kRight, kUp, kDown };
const char* const kDirNames[] = {"left", "right", "up", "down"};

// Colours of one depth: background, fill (mark clear), border (mark set), underlay.
struct Palette {
  // Bytes per pixel: 2, 3 or 4. It selects the 16-, 24- or 32-bit writers and blends in the
  // helpers below.
  int bpp;
  uint32_t bg, fill, border, under;
};
// The mark is bit 0 of a pixel. Each background has it clear, so a marked pixel differs from the
// background even when blending leaves its colour alone: 0x001E becomes 0x001F.
const Palette kPalettes[] = {
    {2, 0x001E, 0x07E0, 0xF801, 0x39E6},
    {3, 0x804020, 0x00FF00, 0x0000FF, 0x102030},
    {4, 0xFF204080u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u},
};

// Lowest byte first, so 0x804020 is stored as 20 40 80. Cover and Level put the bytes together
// again in the same order.
void Bytes3(uint32_t v, uint8_t* out) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
}

// Calls the border writer for the depth and direction. The key is the colour that the colour-key
// test protects; the tests pass the fill colour, so a border does not eat into a road's fill.
void BorderSpan(TestWindow& t, int bpp, Dir d, int x, int y, uint32_t key, uint32_t colour, int cov) {
  TmqTileRenderer* r = t.renderer();
  uint8_t* p = t.At(x, y);
  if (bpp == 2) {
    auto k = static_cast<uint16_t>(key), c = static_cast<uint16_t>(colour);
    void (*fns[])(const TmqTileRenderer*, uint8_t*, uint16_t, uint16_t, int, int, int, int) = {
        tmq_tile_SpanLeft16, tmq_tile_SpanRight16, tmq_tile_SpanUp16, tmq_tile_SpanDown16};
    fns[d](r, p, k, c, x, y, cov, 0);
  } else if (bpp == 3) {
    uint8_t k[3], c[3];
    Bytes3(key, k);
    Bytes3(colour, c);
    void (*fns[])(const TmqTileRenderer*, uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int) = {
        tmq_tile_SpanLeft24, tmq_tile_SpanRight24, tmq_tile_SpanUp24, tmq_tile_SpanDown24};
    fns[d](r, p, k, c, x, y, cov, 0);
  } else {
    void (*fns[])(const TmqTileRenderer*, uint8_t*, uint32_t, uint32_t, int, int, int, int) = {
        tmq_tile_SpanLeft32, tmq_tile_SpanRight32, tmq_tile_SpanUp32, tmq_tile_SpanDown32};
    fns[d](r, p, key, colour, x, y, cov, 0);
  }
}

// Calls the edge writer for the depth and direction: left, right, up and down map to YA, YB, XA
// and XB. Unlike the border writers, these take the depth bias as an argument, and the fill is a
// colour they blend with.
void EdgeSpan(TestWindow& t, int bpp, Dir d, int x, int y, uint32_t fill, uint32_t border, int cov, int bias) {
  TmqTileRenderer* r = t.renderer();
  uint8_t* p = t.At(x, y);
  if (bpp == 2) {
    auto f = static_cast<uint16_t>(fill), b = static_cast<uint16_t>(border);
    void (*fns[])(const TmqTileRenderer*, uint8_t*, uint16_t, uint16_t, int, int, int, int, int) = {
        tmq_tile_EdgeSpanYA16, tmq_tile_EdgeSpanYB16, tmq_tile_EdgeSpanXA16, tmq_tile_EdgeSpanXB16};
    fns[d](r, p, f, b, x, y, cov, bias, 0);
  } else if (bpp == 3) {
    uint8_t f[3], b[3];
    Bytes3(fill, f);
    Bytes3(border, b);
    void (*fns[])(const TmqTileRenderer*, uint8_t*, const uint8_t*, const uint8_t*, int, int, int, int, int) = {
        tmq_tile_EdgeSpanYA24, tmq_tile_EdgeSpanYB24, tmq_tile_EdgeSpanXA24, tmq_tile_EdgeSpanXB24};
    fns[d](r, p, f, b, x, y, cov, bias, 0);
  } else {
    void (*fns[])(const TmqTileRenderer*, uint8_t*, uint32_t, uint32_t, int, int, int, int, int) = {
        tmq_tile_EdgeSpanYA32, tmq_tile_EdgeSpanYB32, tmq_tile_EdgeSpanXA32, tmq_tile_EdgeSpanXB32};
    fns[d](r, p, fill, border, x, y, cov, bias, 0);
  }
}

// The coverage blend of a depth, through the named blends.
uint32_t Cover(TestWindow& t, int bpp, uint32_t colour, uint32_t pixel, int cov) {
  // Expected colours come from the library's own blends, so the tests check which operands and
  // weights a span writer picks, not the blend arithmetic. Weight 0 leaves the pixel and 1024
  // gives the full colour.
  if (bpp == 2) {
    return tmq_tile_BlendCoverage16(t.renderer(), static_cast<uint16_t>(colour), static_cast<uint16_t>(pixel), cov);
  }
  if (bpp == 3) {
    uint8_t c[3], p[3], o[3];
    Bytes3(colour, c);
    Bytes3(pixel, p);
    tmq_tile_BlendCoverage24(t.renderer(), c, p, cov, o);
    return o[0] | o[1] << 8 | o[2] << 16;
  }
  return tmq_tile_BlendCoverage32(t.renderer(), colour, pixel, cov, 0);
}

// The translucency mix of a depth: the colour over the underlay at the given blend level. Expected
// values for a translucent pass apply Cover first and Level to its result.
uint32_t Level(int bpp, int level, uint32_t colour, uint32_t under) {
  if (bpp == 2) return tmq_tile_BlendLevel16(level, static_cast<uint16_t>(colour), static_cast<uint16_t>(under));
  if (bpp == 3) {
    uint8_t c[3], u[3], o[3];
    Bytes3(colour, c);
    Bytes3(under, u);
    tmq_tile_BlendLevel24(level, c, u, o);
    return o[0] | o[1] << 8 | o[2] << 16;
  }
  return tmq_tile_BlendLevel32(level, colour, under);
}

// The i-th pixel of a run that starts at (x, y) in direction d (left/up start one beyond).
void RunPixel(Dir d, int x, int y, int i, int* px, int* py) {
  *px = x;
  *py = y;
  // For a start at (20, 20), a left run covers x = 21, 20, 19 and a right run x = 20, 21, 22.
  // Backward runs therefore have their second pixel, not their first, on the start position.
  if (d == kLeft) *px = x + 1 - i;
  if (d == kRight) *px = x + i;
  if (d == kUp) *py = y + 1 - i;
  if (d == kDown) *py = y + i;
}

// Each TEST_P below runs once per palette, so it must hold in all three depths or branch on bpp.
class SpanTest : public ::testing::TestWithParam<Palette> {};

TEST_P(SpanTest, ZeroOrNegativeWidthWritesNothing) {
  const Palette& c = GetParam();
  for (int width : {0, -3}) {
    TestWindow t(c.bpp, 64, 48, c.bg);
    t.win().penBorderWidth = static_cast<int16_t>(width);
    t.win().depthFlags = kDepthWrite;
    // A row depth other than zero makes a stray depth write visible, since the depth plane is
    // expected to stay at 0.
    t.RowDepthAt(20) = 40;
    for (int d = 0; d < 4; ++d) {
      BorderSpan(t, c.bpp, Dir(d), 30, 20, c.fill, c.border, 500);
      EdgeSpan(t, c.bpp, Dir(d), 30, 20, c.fill, c.border, 500, 10);
    }
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(t.Get(x, y), c.bg);
        ASSERT_EQ(t.Depth(x, y), 0);
      }
  }
}

// A run of width 4 has three pixels of plain border colour and a fourth that is blended with the
// background by coverage and marked.
TEST_P(SpanTest, BorderRunHasPlainBodyAndCoveredFarEnd) {
  const Palette& c = GetParam();
  for (int cov : {0, 300, 1024}) {
    for (int d = 0; d < 4; ++d) {
      TestWindow t(c.bpp, 100, 60, c.bg);
      t.win().penBorderWidth = 4;
      t.RowDepthAt(20) = 40;
      t.win().depthFlags = kDepthWrite;
      BorderSpan(t, c.bpp, Dir(d), 50, 20, c.fill, c.border, cov);
      bool backward = d == kLeft || d == kUp;
      // Coverage counts towards the far end in forward runs and away from it in backward runs.
      // With coverage 300 the far pixel gets weight 300 going right or down, and 724 going left or
      // up.
      int w_far = backward ? 1024 - cov : cov;
      int changed = 0;
      for (int i = 0; i < 4; ++i) {
        int x, y;
        RunPixel(Dir(d), 50, 20, i, &x, &y);
        uint32_t want = i < 3 ? c.border : (Cover(t, c.bpp, c.border, c.bg, w_far) | 1u);
        EXPECT_EQ(t.Get(x, y), want) << kDirNames[d] << " cov " << cov << " i " << i;
        // Border pixels take the depth of their own row less 10, so a vertical run follows the row
        // depths as it moves. Row 20 at depth 40 stores 30.
        EXPECT_EQ(t.Depth(x, y), static_cast<int16_t>(t.RowDepthAt(y) - 10));
        ++changed;
      }
      // All four run pixels already differ from the background, so one stray write anywhere in the
      // window would raise the count to five.
      int differing = 0;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) differing += t.Get(x, y) != c.bg;
      EXPECT_LE(differing, changed);
      EXPECT_TRUE(t.GuardIntact());
    }
  }
}

// With width 2 the far end is pixel 1. Its weight is 0 going right or down, which only sets the
// mark, and 1024 going left or up, which gives the full border colour.
TEST_P(SpanTest, CoverageZeroMarksOrFillsTheFarPixel) {
  const Palette& c = GetParam();
  for (int d = 0; d < 4; ++d) {
    TestWindow t(c.bpp, 40, 40, c.bg);
    t.win().penBorderWidth = 2;
    BorderSpan(t, c.bpp, Dir(d), 20, 20, c.fill, c.border, 0);
    int x, y;
    RunPixel(Dir(d), 20, 20, 1, &x, &y);
    if (d == kRight || d == kDown) {
      EXPECT_EQ(t.Get(x, y), c.bg | 1u) << kDirNames[d];
    } else {
      EXPECT_EQ(t.Get(x, y), c.border) << kDirNames[d];
    }
  }
}

TEST_P(SpanTest, ClipSkipsThePixelsBeforeItAndStopsTheWalkBeyondIt) {
  const Palette& c = GetParam();
  TestWindow t(c.bpp, 60, 60, c.bg);
  // The clip bounds are inclusive: columns and rows 10 to 49 may be written. The window is larger,
  // so pixels just outside the clip still exist and can be checked.
  t.win().drawClip = {10, 10, 49, 49};
  t.win().penBorderWidth = 3;
  // A left span at x = clip right: x + 1 is skipped, x and x - 1 are written.
  BorderSpan(t, c.bpp, kLeft, 49, 20, c.fill, c.border, 512);
  EXPECT_EQ(t.Get(50, 20), c.bg);
  EXPECT_EQ(t.Get(49, 20), c.border);
  EXPECT_NE(t.Get(48, 20), c.bg);
  // A long left span from clip left stops at the clip: nothing left of it.
  t.win().penBorderWidth = 8;
  // Width 8 from x = 11 would cover x = 12 down to 5, so the clip cuts off five pixels. The
  // matching spans at 45 would reach 52 and must stop at 49.
  BorderSpan(t, c.bpp, kLeft, 11, 30, c.fill, c.border, 512);
  EdgeSpan(t, c.bpp, kLeft, 11, 31, c.fill, c.border, 512, 10);
  BorderSpan(t, c.bpp, kUp, 30, 11, c.fill, c.border, 512);
  EdgeSpan(t, c.bpp, kUp, 31, 11, c.fill, c.border, 512, 10);
  BorderSpan(t, c.bpp, kRight, 45, 32, c.fill, c.border, 512);
  EdgeSpan(t, c.bpp, kRight, 45, 33, c.fill, c.border, 512, 10);
  BorderSpan(t, c.bpp, kDown, 32, 45, c.fill, c.border, 512);
  EdgeSpan(t, c.bpp, kDown, 33, 45, c.fill, c.border, 512, 10);
  EXPECT_EQ(t.Get(12, 30), c.border);
  // The clip cuts the run without moving its end: x = 10 is a body pixel and keeps the plain
  // border colour, because the blended end would lie at x = 5.
  EXPECT_EQ(t.Get(10, 30), c.border);
  EXPECT_EQ(t.ChangedOutsideClip(c.bg), 0);
  // An edge span whose first pixel lies right of the clip skips it and goes on.
  TestWindow e(c.bpp, 60, 60, c.bg);
  // A second window is needed because the first already holds border pixels at this position on
  // row 20.
  e.win().drawClip = {10, 10, 49, 49};
  e.win().penBorderWidth = 3;
  EdgeSpan(e, c.bpp, kLeft, 49, 20, c.fill, c.border, 512, 10);
  EXPECT_EQ(e.Get(50, 20), c.bg);
  EXPECT_EQ(e.Get(49, 20), c.border);
  EXPECT_TRUE(t.GuardIntact());
  EXPECT_TRUE(e.GuardIntact());
}

TEST_P(SpanTest, ColourKeyAndMarkedOnlyTestsKeepPixelAndDepth) {
  const Palette& c = GetParam();
  for (int d = 0; d < 4; ++d) {
    TestWindow t(c.bpp, 40, 40, c.bg);
    t.win().penBorderWidth = 3;
    t.win().depthFlags = kDepthWrite;
    t.win().pixelTestFlags = kTestColourKey;
    int x, y;
    RunPixel(Dir(d), 20, 20, 1, &x, &y);
    // The middle pixel of the run gets the key colour and a recognisable depth. The writer has to
    // step over it, leaving both values as they are.
    t.Set(x, y, c.fill);
    t.Depth(x, y) = 77;
    BorderSpan(t, c.bpp, Dir(d), 20, 20, c.fill, c.border, 512);
    EXPECT_EQ(t.Get(x, y), c.fill);
    EXPECT_EQ(t.Depth(x, y), 77);
    // Restores the colours that the border span changed, so the edge span is judged on its own.
    // The depth of 77 stays in place and is checked again.
    t.Fill(c.bg);
    t.Set(x, y, c.fill);
    EdgeSpan(t, c.bpp, Dir(d), 20, 20, c.fill, c.border, 512, 10);
    EXPECT_EQ(t.Get(x, y), c.fill);
    EXPECT_EQ(t.Depth(x, y), 77);
    // Marked-only: unmarked pixels (background has bit 0 clear) stay.
    TestWindow m(c.bpp, 40, 40, c.bg & ~1u);
    m.win().penBorderWidth = 3;
    m.win().pixelTestFlags = kTestMarkedOnly;
    BorderSpan(m, c.bpp, Dir(d), 20, 20, c.fill, c.border, 512);
    EdgeSpan(m, c.bpp, Dir(d), 20, 21, c.fill, c.border, 512, 10);
    EXPECT_EQ(m.ChangedOutsideClip(0), 0);
    // Not one pixel of this window carries the mark, so both spans must leave it entirely
    // unchanged, blended ends included.
    for (int yy = 0; yy < 40; ++yy)
      for (int xx = 0; xx < 40; ++xx) ASSERT_EQ(m.Get(xx, yy), c.bg & ~1u);
  }
}

TEST_P(SpanTest, BorderDepthTestAndEqualDepthGuard) {
  const Palette& c = GetParam();
  // Fill pixel at the row depth: a border (z = row - bias) is refused by the depth
  // test while tolerance < bias, and by the guard otherwise.
  for (int tolerance : {5, 20}) {
    TestWindow t(c.bpp, 40, 40, c.bg);
    TmqMapWindow& w = t.win();
    w.penBorderWidth = 1;
    w.depthFlags = kDepthTest | kDepthEqualGuard | kDepthWrite;
    // The border's depth is 100 - 10 = 90 against a stored 100. With tolerance 5 it reaches 95 and
    // fails the depth test; with 20 it reaches 110 and passes, leaving the refusal to the
    // equal-depth guard.
    w.depthTolerance = static_cast<int16_t>(tolerance);
    t.RowDepthAt(20) = 100;
    t.Set(21, 20, c.fill);
    t.Depth(21, 20) = 100;
    BorderSpan(t, c.bpp, kRight, 21, 20, c.fill, c.border, 1024);
    EXPECT_EQ(t.Get(21, 20), c.fill) << "tolerance " << tolerance;
    EXPECT_EQ(t.Depth(21, 20), 100);
    // Over another border pixel of the same row the border is written.
    t.Set(22, 20, c.border);
    t.Depth(22, 20) = 90;
    // The span draws the marked fill colour instead of the border colour, so a successful write
    // can be told from the border pixel already there.
    BorderSpan(t, c.bpp, kRight, 22, 20, c.fill, c.fill | 1u, 1024);
    EXPECT_EQ(t.Get(22, 20), c.fill | 1u);
  }
}

TEST_P(SpanTest, TransparentPassMixesOnceWithTheUnderlay) {
  const Palette& c = GetParam();
  for (int d = 0; d < 4; ++d) {
    TestWindow t(c.bpp, 40, 40, c.bg);
    TmqMapWindow& w = t.win();
    t.SetUnderlay(c.under);
    w.blendSource = 1;
    // Level 128 is a partial mix, so both the span's colour and the underlay contribute to the
    // expected pixel.
    w.blendLevel = 128;
    w.penBorderWidth = 3;
    w.depthFlags = kDepthWrite;
    int x0, y0, x1, y1, x2, y2;
    RunPixel(Dir(d), 20, 20, 0, &x0, &y0);
    RunPixel(Dir(d), 20, 20, 1, &x1, &y1);
    RunPixel(Dir(d), 20, 20, 2, &x2, &y2);
    t.Depth(x2, y2) = 3;  // already mixed in this pass
    BorderSpan(t, c.bpp, Dir(d), 20, 20, c.fill, c.border, 1024);
    EXPECT_EQ(t.Get(x1, y1), Level(c.bpp, 128, c.border, c.under) | 1u) << kDirNames[d];
    bool backward = d == kLeft || d == kUp;
    // In a translucent pass the near end is blended by coverage too, with the weights reversed: at
    // coverage 1024 it is full border going left or up and plain background going right or down.
    // The mark is set after the mix, which could otherwise clear bit 0.
    EXPECT_EQ(t.Get(x0, y0), Level(c.bpp, 128, Cover(t, c.bpp, c.border, c.bg, backward ? 1024 : 0), c.under) | 1u);
    EXPECT_EQ(t.Get(x2, y2), c.bg);
    EXPECT_EQ(t.Depth(x2, y2), 3);
    t.Fill(c.bg);
    EdgeSpan(t, c.bpp, Dir(d), 20, 20, c.fill, c.border, 0, 10);
    EXPECT_EQ(t.Get(x1, y1), Level(c.bpp, 128, c.border, c.under) | 1u);
    EXPECT_EQ(t.Get(x2, y2), c.bg);
  }
}

TEST_P(SpanTest, ScrollStripsAdmitOnlyTheirPixels) {
  const Palette& c = GetParam();
  TestWindow t(c.bpp, 40, 40, c.bg);
  TmqMapWindow& w = t.win();
  w.penBorderWidth = 10;
  w.scrollStrips = 2;
  // Strip A covers rows 0 to 4 and strip B columns 0 to 24. Row 20 lies outside A, so of the run
  // from x = 20 to 29 only 20 to 24 are admitted, by B.
  w.scrollStripA = {0, 0, 39, 4};
  w.scrollStripB = {0, 0, 24, 39};
  BorderSpan(t, c.bpp, kRight, 20, 20, c.fill, c.border, 1024);
  for (int x = 20; x < 30; ++x) EXPECT_EQ(t.Get(x, 20) != c.bg, x <= 24) << x;
}

TEST_P(SpanTest, EdgeRunBlendsInnerPixelWithFillAndOuterWithBackground) {
  const Palette& c = GetParam();
  TestWindow t(c.bpp, 100, 120, c.bg);
  TmqMapWindow& w = t.win();
  w.penBorderWidth = 3;
  // Leftwards, coverage 0: x + 1 is the fill colour marked, x the border, x - 1 the border at full weight.
  EdgeSpan(t, c.bpp, kLeft, 50, 10, c.fill, c.border, 0, 10);
  EXPECT_EQ(t.Get(51, 10), c.fill | 1u);
  EXPECT_EQ(t.Get(50, 10), c.border);
  EXPECT_EQ(t.Get(49, 10), c.border);
  // Rightwards, coverage 0: x the border, x + 1 the border, x + 2 keeps its colour but is marked.
  EdgeSpan(t, c.bpp, kRight, 50, 12, c.fill, c.border, 0, 10);
  EXPECT_EQ(t.Get(50, 12), c.border);
  EXPECT_EQ(t.Get(51, 12), c.border);
  EXPECT_EQ(t.Get(52, 12), c.bg | 1u);
  // A one-pixel run takes the first-pixel rule in every member.
  w.penBorderWidth = 1;
  // The rows are 10 apart so that the four spans cannot touch each other.
  for (int d = 0; d < 4; ++d) {
    bool backward = d == kLeft || d == kUp;
    EdgeSpan(t, c.bpp, Dir(d), 30, 40 + 10 * d, c.fill, c.border, 300, 10);
    int x, y;
    RunPixel(Dir(d), 30, 40 + 10 * d, 0, &x, &y);
    // The single pixel blends the border with the fill, not with the background. Coverage 300
    // gives the border weight 300 going left or up, and 1024 - 300 = 724 going right or down.
    EXPECT_EQ(t.Get(x, y), Cover(t, c.bpp, c.border, c.fill, backward ? 300 : 724) | 1u) << kDirNames[d];
  }
  // A downwards run takes the depth of its starting row for every pixel.
  TestWindow z(c.bpp, 20, 120, c.bg);
  z.win().penBorderWidth = 4;
  z.win().depthFlags = kDepthWrite;
  for (int y = 0; y < 120; ++y) z.RowDepthAt(y) = static_cast<int16_t>(2 * y);
  EdgeSpan(z, c.bpp, kDown, 5, 100, c.fill, c.border, 512, 10);
  // The row depth is 200 at the start and 206 at row 103, yet all four pixels store 190. Border
  // spans differ here: they follow each row.
  for (int y = 100; y < 104; ++y) EXPECT_EQ(z.Depth(5, y), 200 - 10);
}

TEST_P(SpanTest, TwentyFourBitOnePixelSpansDifferByMember) {
  const Palette& c = GetParam();
  for (int source : {0, 1}) {
    for (int d = 0; d < 4; ++d) {
      TestWindow t(c.bpp, 40, 40, c.bg);
      t.win().penBorderWidth = 1;
      t.win().blendSource = static_cast<int16_t>(source);
      t.SetUnderlay(c.under);
      t.win().blendLevel = 0;
      // An opaque span has to work without an underlay, so the pointer is cleared for source 0.
      if (source == 0) t.win().underlay = nullptr;
      BorderSpan(t, c.bpp, Dir(d), 20, 20, c.fill, c.border, 300);
      int x, y;
      RunPixel(Dir(d), 20, 20, 0, &x, &y);
      bool backward = d == kLeft || d == kUp;
      int w_near = backward ? 300 : 724, w_far = backward ? 724 : 300;
      // The 24-bit left, right and up writers treat a one-pixel run differently from the rest:
      // opaque, they store the plain border colour; with a blend source, they use the far weight
      // where the others use the near one. For a right span at coverage 300 that is 300 instead of
      // 724.
      bool quirk = c.bpp == 3 && d != kDown;
      uint32_t want;
      if (source == 0) {
        want = quirk ? c.border : (Cover(t, c.bpp, c.border, c.bg, w_far) | 1u);
      } else {
        // Blend level 0 adds nothing of the underlay, so the expected value is the coverage blend
        // alone.
        want = Cover(t, c.bpp, c.border, c.bg, quirk ? w_far : w_near) | 1u;
      }
      EXPECT_EQ(t.Get(x, y), want) << kDirNames[d] << " source " << source;
    }
  }
}

TEST_P(SpanTest, RandomSpansNeverWriteOutsideTheClip) {
  const Palette& c = GetParam();
  // The fixed seed per depth repeats the same spans on every run, so a failure can be reproduced.
  std::mt19937 rng(static_cast<unsigned>(c.bpp));
  for (int n = 0; n < 300; ++n) {
    TestWindow t(c.bpp, 32, 24, c.bg);
    TmqMapWindow& w = t.win();
    int l = static_cast<int>(rng() % 16), tp = static_cast<int>(rng() % 12);
    // The remainders keep the right edge at 31 or less and the bottom at 23 or less, and the clip
    // holds at least one pixel, which the start positions below rely on.
    w.drawClip = {l, tp, l + static_cast<int>(rng() % (32 - l)), tp + static_cast<int>(rng() % (24 - tp))};
    // Widths run from 0 to 39, so some spans are empty and some are longer than the whole 32 by 24
    // window.
    w.penBorderWidth = static_cast<int16_t>(rng() % 40);
    w.depthFlags = kDepthWrite;
    for (int k = 0; k < 8; ++k) {
      // Starts lie inside the clip, but a left or up run begins one pixel beyond its start and may
      // still have to skip that pixel.
      int x = w.drawClip.left + static_cast<int>(rng() % (w.drawClip.right - w.drawClip.left + 1));
      int y = w.drawClip.top + static_cast<int>(rng() % (w.drawClip.bottom - w.drawClip.top + 1));
      Dir d = Dir(rng() % 4);
      BorderSpan(t, c.bpp, d, x, y, c.fill, c.border, static_cast<int>(rng() % 1025));
      EdgeSpan(t, c.bpp, d, x, y, c.fill, c.border, static_cast<int>(rng() % 1024), 10);
    }
    ASSERT_EQ(t.ChangedOutsideClip(c.bg), 0);
    ASSERT_TRUE(t.GuardIntact());
  }
}

TEST(SpanWriters32, TransparentTargetTakesTheBorderWithCoverageAlpha) {
  TestWindow t(4, 20, 20, 0);
  t.win().penBorderWidth = 2;
  BorderSpan(t, 4, kDown, 5, 5, 0xFF00FF00u, 0xFF0000FFu, 512);
  EXPECT_EQ(t.Get(5, 5), 0xFF0000FFu);
  // Over a fully transparent pixel the colour bytes are kept unscaled and coverage goes into
  // alpha: 512 of 1024 gives 0x80.
  EXPECT_EQ(t.Get(5, 6), 0x800000FFu);
}

INSTANTIATE_TEST_SUITE_P(Depths, SpanTest, ::testing::ValuesIn(kPalettes),
                         [](const ::testing::TestParamInfo<Palette>& info) {
                           // Names the instances Bits16, Bits24 and Bits32, which keeps them
                           // readable in test filters and reports.
                           return "Bits" + std::to_string(info.param.bpp * 8);
                         });

}  // namespace
