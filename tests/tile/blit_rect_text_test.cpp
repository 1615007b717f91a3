// Framed rectangles and host text glyph rows in windows of the three depths.
#include <gtest/gtest.h>

#include <vector>

#include "tile/blit/framed_rect.h"
#include "tile/blit/glyph_rows.h"
#include "tile/test_window.h"

namespace {

int CountColour(TestWindow& t, uint32_t v) {
  int n = 0;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) n += t.Get(x, y) == v;
  return n;
}

TEST(FramedRect, BorderLiesOutsideTheFillAndStopsAtTheClip) {
  TestWindow t(3, 20, 16, 0);
  t.win().drawClip = {0, 0, 19, 12};
  // Fill 5..10 x 4..9, border 2 wide in red, fill green, both opaque.
  ASSERT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 5, 4, 10, 9, 2, 0xFF0000FFu, 0xFF00FF00u, 0));
  EXPECT_EQ(6 * 6, CountColour(t, 0x00FF00u));
  EXPECT_EQ(10 * 10 - 6 * 6, CountColour(t, 0x0000FFu));
  EXPECT_EQ(0x0000FFu, t.Get(3, 2));
  EXPECT_EQ(0x0000FFu, t.Get(12, 11));
  EXPECT_EQ(0u, t.Get(2, 2));
  // Near the clip's bottom the border below is cut to the rows left.
  t.Fill(0);
  ASSERT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 5, 4, 10, 11, 2, 0xFF0000FFu, 0xFF00FF00u, 0));
  EXPECT_EQ(0x0000FFu, t.Get(7, 12));
  EXPECT_EQ(0u, t.Get(7, 13));
  EXPECT_EQ(0, t.ChangedOutsideClip(0));
  EXPECT_TRUE(t.GuardIntact());
}

TEST(FramedRect, EqualColoursDrawOneLargerRectangle) {
  TestWindow t(2, 20, 20, 0);
  ASSERT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 5, 5, 9, 9, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0));
  EXPECT_EQ(11 * 11, CountColour(t, 0xFFFF));
  EXPECT_EQ(0xFFFFu, t.Get(2, 2));
  EXPECT_EQ(0xFFFFu, t.Get(12, 12));
}

TEST(FramedRect, EmptyAfterClipAndNothingToDraw) {
  TestWindow t(4, 20, 20, 0);
  t.win().drawClip = {5, 0, 19, 19};
  EXPECT_EQ(-1, tmq_tile_DrawFramedRect(t.renderer(), 0, 2, 5, 8, 0, 0, 0xFF112233u, 0));  // left = right = 5
  EXPECT_EQ(0, CountColour(t, 0xFF112233u));
  EXPECT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 6, 2, 9, 8, 2, 0x00FFFFFFu, 0x00FFFFFFu, 0));
  EXPECT_EQ(-1, tmq_tile_DrawFramedRect(nullptr, 6, 2, 9, 8, 2, 0, 0, 0));
  EXPECT_EQ(-8, tmq_tile_DrawFramedRect(t.renderer(), 6, 2, 9, 8, 2, 0, 0xFF000000u, 16));
}

TEST(FramedRect, OpaqueColourIsExactIn32BitWindows) {
  // Blending an opaque colour by 255/256 used to leave 254 in every channel.
  TestWindow t(4, 4, 4, 0xFF000000u);
  ASSERT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 0, 0, 3, 3, 0, 0, 0xFFFFFFFFu, 0));
  EXPECT_EQ(0xFFFFFFFFu, t.Get(1, 1));
  // Translucent colours still blend (over the opaque black: (255 * 128) >> 8).
  t.Fill(0xFF000000u);
  ASSERT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 0, 0, 3, 3, 0, 0, 0x80FFFFFFu, 0));
  EXPECT_EQ(0xFF7F7F7Fu, t.Get(1, 1));
  // A transparent window pixel takes the colour word with its alpha.
  t.Fill(0);
  ASSERT_EQ(0, tmq_tile_DrawFramedRect(t.renderer(), 0, 0, 3, 3, 0, 0, 0x80102030u, 0));
  EXPECT_EQ(0x80102030u, t.Get(1, 1));
}

// Host text renderer of the tests: a glyph of rows 0..rows-1, each `width` pixels of
// opaque red with one half-transparent blue pixel, over 4 bytes per pixel.
struct FakeHost {
  int rows = 6, width = 5;
  std::vector<int> results;
};

int DrawGlyphs(void* host, const void* textA, const void*,
               int (*put_row)(TmqGlyphTarget*, const uint8_t*, int32_t, int32_t, int32_t), TmqGlyphTarget* target) {
  auto* h = static_cast<FakeHost*>(host);
  EXPECT_EQ(nullptr, textA);
  std::vector<uint8_t> row;
  for (int i = 0; i < h->width; ++i) row.insert(row.end(), {255, 0, 0, 255});
  row[4 * 1 + 0] = 0;
  row[4 * 1 + 2] = 255;
  row[4 * 1 + 3] = 128;
  for (int r = 0; r < h->rows; ++r) {
    const int result = put_row(target, row.data(), r, h->width, 4);
    h->results.push_back(result);
    if (result < 0) break;
  }
  return 7;
}

TEST(HostText, RowsAreClippedAndWrittenByTheWindowsWriter) {
  FakeHost host;
  TestWindow t(2, 12, 10, 0xFFFF);
  t.renderer()->hooks.host = &host;
  t.renderer()->hooks.drawText = DrawGlyphs;
  t.win().drawClip = {2, 3, 11, 6};
  // Origin (0, 1): rows 1, 2 lie above the clip (0), 3..6 are drawn, row 7 ends it (-1).
  EXPECT_EQ(7, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, 0, 1, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0}), host.results);
  host.rows = 8;
  host.results.clear();
  EXPECT_EQ(7, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, 0, 1, 0));
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0, -1}), host.results);
  EXPECT_EQ(0xFFFFu, t.Get(1, 4));  // left of the clip
  EXPECT_EQ(0xF800u, t.Get(2, 4));  // opaque red
  EXPECT_EQ(0xF800u, t.Get(4, 6));
  EXPECT_EQ(0xFFFFu, t.Get(2, 2));  // above the clip
  EXPECT_EQ(0xFFFFu, t.Get(5, 4));  // right of the glyph
  EXPECT_EQ(0, t.ChangedOutsideClip(0xFFFF));

  // A row whose last column lies left of the clip ends the text.
  host.results.clear();
  host.rows = 6;
  EXPECT_EQ(7, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, -5, 3, 0));
  EXPECT_EQ((std::vector<int>{-1}), host.results);
}

TEST(HostText, PixelWritersByDepthAndColourOrder) {
  struct Case {
    int bpp;
    uint32_t extra_flags;
    uint32_t background, want_opaque;
  } cases[] = {
      {2, 0, 0, 0xF800u},
      {3, 0, 0, 0x0000FFu},
      {3, 1u << kWindowSwapShift, 0, 0xFF0000u},
      {4, 0, 0xFF000000u, 0xFF0000FFu},
      {4, 1u << kWindowSwapShift, 0xFF000000u, 0xFFFF0000u},
      {4, kWindowArgb, 0xFF000000u, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.rows = 1;
    TestWindow t(c.bpp, 8, 2, c.background);
    t.win().flags |= c.extra_flags;
    t.renderer()->hooks.host = &host;
    t.renderer()->hooks.drawText = DrawGlyphs;
    EXPECT_EQ(7, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, 1, 0, 0));
    EXPECT_EQ(c.want_opaque, t.Get(1, 0)) << c.bpp << " " << c.extra_flags;
    EXPECT_NE(c.background, t.Get(2, 0)) << c.bpp;  // the half-transparent pixel mixed in
    EXPECT_EQ(c.background, t.Get(0, 0));
  }
  TestWindow t(2, 4, 4, 0);
  EXPECT_EQ(-6, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, 0, 0, 0));
  t.renderer()->hooks.drawText = DrawGlyphs;
  EXPECT_EQ(-8, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, 0, 0, 5));
  t.win().flags = kWindowInUse | 9u << kWindowPixelTypeShift;
  EXPECT_EQ(-9, tmq_tile_DrawHostText(t.renderer(), nullptr, nullptr, 0, 0, 0));
}

TEST(HostText, Glyph32WriterBlendsOverWhiteAndCopiesIntoTransparent) {
  uint8_t px[4] = {0, 0, 0, 0};
  tmq_tile_PutGlyphPixel32(px, 10, 20, 30, 100);
  EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 100}), std::vector<uint8_t>(px, px + 4));
  uint8_t half[4] = {0, 0, 0, 128};  // black at half alpha is 127 grey over white
  tmq_tile_PutGlyphPixel32(half, 255, 255, 255, 128);
  EXPECT_EQ((127 * 127 + 255 * 128) >> 8, half[0]);
  EXPECT_EQ(255, half[3]);
  uint8_t opaque[4] = {9, 9, 9, 255};
  tmq_tile_PutGlyphPixel32Bgr(opaque, 1, 2, 3, 0);
  EXPECT_EQ(9, opaque[0]);
}

}  // namespace
