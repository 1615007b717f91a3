// Map windows: creation of every pixel type, index reuse, clearing, clipping,
// rectangle copies, row flips, the double-buffer swap and scroll, and resizing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tile/render/render.h"
#include "tile/view/view.h"

namespace {

class RenderWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { r_ = std::make_unique<TmqTileRenderer>(); }
  void TearDown() override { tmq_tile_CloseAllWindows(r_.get()); }

  TmqMapWindow& W(int index) { return r_->windows[index]; }
  // Pixel (x, y) of a window as an integer of its bytes (low byte first).
  uint32_t Get(int index, int x, int y) {
    const TmqMapWindow& w = W(index);
    const int bpp = static_cast<int>((w.flags >> kWindowBytesPerPixelShift) & 0x1F);
    const uint8_t* p = w.pixelBuffer + static_cast<ptrdiff_t>(y) * w.stride + static_cast<ptrdiff_t>(x) * bpp;
    uint32_t v = 0;
    for (int i = 0; i < bpp; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
  }
  void Set(int index, int x, int y, uint32_t v) {
    const TmqMapWindow& w = W(index);
    const int bpp = static_cast<int>((w.flags >> kWindowBytesPerPixelShift) & 0x1F);
    uint8_t* p = w.pixelBuffer + static_cast<ptrdiff_t>(y) * w.stride + static_cast<ptrdiff_t>(x) * bpp;
    for (int i = 0; i < bpp; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Fills a window with distinct values: (y << 10) | x, cut to the pixel size.
  void Pattern(int index) {
    for (int y = 0; y < W(index).height; ++y)
      for (int x = 0; x < W(index).width; ++x) Set(index, x, y, static_cast<uint32_t>(y) << 10 | static_cast<uint32_t>(x));
  }
  uint32_t PatternAt(int index, int x, int y) {
    const uint32_t v = static_cast<uint32_t>(y) << 10 | static_cast<uint32_t>(x);
    const int bpp = static_cast<int>((W(index).flags >> kWindowBytesPerPixelShift) & 0x1F);
    return bpp == 4 ? v : v & ((1u << (8 * bpp)) - 1);
  }

  std::unique_ptr<TmqTileRenderer> r_;
};

struct TypeCase {
  int32_t type;
  int bytes;
  int storedType;
  int colourOrder;
  uint32_t red;  // 0xFF0000FF (opaque red) in the window's format
};

TEST_F(RenderWindowsTest, EveryPixelTypeIsCreatedWithItsDepthAndColourOrder) {
  const TypeCase cases[] = {{2, 2, 2, 0, 0xF800}, {3, 3, 3, 0, 0x0000FF}, {4, 4, 4, 0, 0xFF0000FF},
                            {20, 3, 3, 1, 0xFF0000}, {21, 4, 4, 1, 0xFFFF0000}};
  for (const TypeCase& c : cases) {
    const int index = tmq_tile_CreateWindow(r_.get(), 7, 5, c.type, 2, nullptr);
    ASSERT_GT(index, 0) << c.type;
    TmqMapWindowInfo info{};
    ASSERT_EQ(tmq_tile_GetWindowInfo(r_.get(), index, &info), 0);
    EXPECT_EQ(info.inUse, 1);
    EXPECT_EQ(info.pixelType, c.storedType);
    EXPECT_EQ(info.bytesPerPixel, c.bytes);
    EXPECT_EQ(info.colourOrder, c.colourOrder);
    EXPECT_EQ(info.createFlags, 2);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.windowId, index);
    EXPECT_EQ(info.stride, 7 * c.bytes);
    EXPECT_EQ(info.clip[2], 6);
    EXPECT_EQ(info.clip[3], 4);
    ASSERT_EQ(tmq_tile_ClearWindow(r_.get(), 0xFF0000FFu, index), 0);
    EXPECT_EQ(Get(index, 0, 0), c.red) << c.type;
    EXPECT_EQ(Get(index, 6, 4), c.red) << c.type;
  }
}

TEST_F(RenderWindowsTest, CreationRefusesBadSizesTypesAndFlags) {
  struct Bad {
    int32_t w, h, type;
    uint32_t flags;
    int expected;
  };
  const Bad cases[] = {{0, 10, 2, 1, -3},  {-5, 10, 2, 1, -3},     {10, 0, 2, 1, -3},     {70000, 10, 2, 1, -3},
                       {10, 10, 5, 1, -8}, {10, 10, 1, 1, -8},     {10, 10, 2, 0, -8},    {10, 10, 2, 8, -8},
                       {10, 10, 2, 32, -8}, {10, 10, 30, 1, -8}};
  for (const Bad& c : cases) {
    EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), c.w, c.h, c.type, c.flags, nullptr), c.expected)
        << c.w << "x" << c.h << " type " << c.type << " flags " << c.flags;
  }
  EXPECT_EQ(tmq_tile_CreateWindow(nullptr, 10, 10, 2, 1, nullptr), -2);
  EXPECT_EQ(tmq_tile_BytesPerPixel(21), 4);
  EXPECT_EQ(tmq_tile_BytesPerPixel(5), -8);
  EXPECT_EQ(tmq_tile_BytesPerPixel(110), 2);
  EXPECT_EQ(tmq_tile_BytesPerPixel(100), 3);
}

TEST_F(RenderWindowsTest, ExactlyFifteenWindowsExist) {
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), i);
  EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), -7);
  EXPECT_EQ(tmq_tile_CheckWindow(r_.get(), 0), -8);
  EXPECT_EQ(tmq_tile_CheckWindow(r_.get(), 15), 0);
  EXPECT_EQ(tmq_tile_CheckWindow(r_.get(), 16), -8);
  EXPECT_EQ(tmq_tile_CheckWindow(r_.get(), -1), -8);
}

// Closing a window that is not the highest frees its index for the next creation:
// any order of creating and closing keeps working while fewer than 15 are open.
TEST_F(RenderWindowsTest, ClosedIndicesAreHandedOutAgainInAnyOrder) {
  for (int i = 1; i <= 15; ++i) ASSERT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), i);
  ASSERT_EQ(tmq_tile_CloseWindows(r_.get(), 3), 0);
  ASSERT_EQ(tmq_tile_CloseWindows(r_.get(), 7), 0);
  EXPECT_EQ(tmq_tile_CheckWindow(r_.get(), 3), -8);
  EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), 3);
  EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), 7);
  EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), -7);
  ASSERT_EQ(tmq_tile_CloseWindows(r_.get(), 15), 0);
  EXPECT_EQ(tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr), 15);

  tmq_tile_CloseAllWindows(r_.get());
  std::mt19937 rng(7);
  std::vector<int> open;
  for (int step = 0; step < 2000; ++step) {
    if (open.size() < 15 && (open.empty() || rng() % 2 == 0)) {
      const int index = tmq_tile_CreateWindow(r_.get(), 3, 3, 4, 2, nullptr);
      ASSERT_GT(index, 0) << "step " << step << " with " << open.size() << " open";
      open.push_back(index);
    } else {
      const size_t k = rng() % open.size();
      ASSERT_EQ(tmq_tile_CloseWindows(r_.get(), open[k]), 0);
      open.erase(open.begin() + static_cast<ptrdiff_t>(k));
    }
  }
}

TEST_F(RenderWindowsTest, ClosingReleasesTheRecordButKeepsThePixelType) {
  r_->options = 1;
  const int index = tmq_tile_CreateWindow(r_.get(), 10, 10, 21, 1, nullptr);
  ASSERT_GT(index, 0);
  EXPECT_NE(W(index).depthBuffer, nullptr);  // map-drawing window with the mask option
  ASSERT_EQ(tmq_tile_CloseWindows(r_.get(), index), 0);
  EXPECT_EQ(W(index).flags & kWindowInUse, 0u);
  EXPECT_EQ(W(index).PixelType(), 4);
  EXPECT_EQ(W(index).width, 0);
  EXPECT_EQ(W(index).stride, 0);
  EXPECT_EQ(W(index).pixelBuffer, nullptr);
  EXPECT_EQ(W(index).depthBuffer, nullptr);
  EXPECT_EQ(tmq_tile_CloseWindows(r_.get(), index), 0);  // not in use: left alone
  EXPECT_EQ(tmq_tile_ClearWindow(r_.get(), 0, index), -8);
}

struct ClearCase {
  const char* name;
  int width;
  TmqWindowRect clip;
};

// RGB565 clears write two pixels at a time where they can: the first pixel of a row
// part starting on an odd column and a last unpaired pixel are written alone.
// Exactly the clip rectangle changes.
TEST_F(RenderWindowsTest, ClearFillsExactlyTheClipRectangle) {
  const ClearCase cases[] = {{"odd start", 10, {1, 1, 8, 3}},
                             {"odd width from 0", 10, {0, 0, 6, 4}},
                             {"full width odd count", 5, {0, 0, 4, 4}},
                             {"full width even", 8, {0, 0, 7, 4}},
                             {"one pixel", 9, {4, 2, 4, 2}},
                             {"last column", 9, {8, 0, 8, 4}}};
  for (int type : {2, 3, 4}) {
    for (const ClearCase& c : cases) {
      const int index = tmq_tile_CreateWindow(r_.get(), c.width, 5, type, 2, nullptr);
      ASSERT_GT(index, 0);
      const uint32_t background = 0x5A5A5A5Au;
      std::memset(W(index).pixelBuffer, 0x5A, static_cast<size_t>(W(index).stride) * 5);
      ASSERT_EQ(tmq_tile_SetWindowClip(r_.get(), index, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom), 0);
      for (uint32_t colour : {0xFF00FF00u, 0u}) {
        ASSERT_EQ(tmq_tile_ClearWindow(r_.get(), colour, index), 0);
        const uint32_t want = tmq_tile_WindowColour(W(index), colour);
        const uint32_t bg = type == 4 ? background : background & ((1u << (8 * type)) - 1);
        for (int y = 0; y < 5; ++y) {
          for (int x = 0; x < c.width; ++x) {
            const bool inside = x >= c.clip.left && x <= c.clip.right && y >= c.clip.top && y <= c.clip.bottom;
            ASSERT_EQ(Get(index, x, y), inside ? want : bg) << c.name << " type " << type << " at " << x << "," << y;
          }
        }
      }
      tmq_tile_CloseWindows(r_.get(), index);
    }
  }
}

TEST_F(RenderWindowsTest, ClipRectanglesAreClampedAndInvertedOnesRefused) {
  const int index = tmq_tile_CreateWindow(r_.get(), 20, 10, 2, 1, nullptr);
  ASSERT_EQ(tmq_tile_SetWindowClip(r_.get(), index, 2, 3, 12, 8), 0);
  EXPECT_EQ(tmq_tile_SetWindowClip(r_.get(), index, 5, 3, 4, 8), -7);
  EXPECT_EQ(tmq_tile_SetWindowClip(r_.get(), index, 2, 9, 12, 8), -7);
  EXPECT_EQ(tmq_tile_SetWindowClip(r_.get(), index, 25, 0, 30, 5), -7);  // wholly right of the window
  EXPECT_EQ(W(index).clip.left, 2);
  EXPECT_EQ(W(index).clip.right, 12);
  ASSERT_EQ(tmq_tile_SetWindowClip(r_.get(), index, -5, -5, 100, 100), 0);
  EXPECT_EQ(W(index).clip.left, 0);
  EXPECT_EQ(W(index).clip.top, 0);
  EXPECT_EQ(W(index).clip.right, 19);
  EXPECT_EQ(W(index).clip.bottom, 9);
  EXPECT_EQ(W(index).drawClip.right, 19);  // the rasteriser's copy follows
  EXPECT_EQ(tmq_tile_SetWindowClip(r_.get(), 9, 0, 0, 1, 1), -8);
}

struct CopyCase {
  const char* name;
  int32_t x, y, w, h, toX, toY;
};

// Copies within and between windows, against a copy made pixel by pixel.
TEST_F(RenderWindowsTest, RectangleCopiesMatchAPixelByPixelCopy) {
  const CopyCase cases[] = {{"down right overlap", 2, 2, 10, 6, 4, 5},   {"up left overlap", 4, 5, 10, 6, 2, 2},
                            {"full width down", 0, 0, 16, 8, 0, 3},      {"full width up", 0, 3, 16, 8, 0, 0},
                            {"source past the edge", 12, 10, 10, 10, 0, 0}, {"negative origin", -3, -2, 6, 5, 5, 5},
                            {"wholly outside", 40, 40, 5, 5, 0, 0}};
  for (int type : {2, 3, 4}) {
    for (const CopyCase& c : cases) {
      for (bool same : {true, false}) {
        const int s = tmq_tile_CreateWindow(r_.get(), 16, 12, type, 2, nullptr);
        const int d = same ? s : tmq_tile_CreateWindow(r_.get(), 16, 12, type, 2, nullptr);
        Pattern(s);
        if (!same) std::memset(W(d).pixelBuffer, 0, static_cast<size_t>(W(d).stride) * 12);
        std::vector<uint32_t> want(16 * 12);
        for (int y = 0; y < 12; ++y)
          for (int x = 0; x < 16; ++x) want[y * 16 + x] = Get(d, x, y);
        for (int y = 0; y < c.h; ++y) {
          for (int x = 0; x < c.w; ++x) {
            const int sx = c.x + x, sy = c.y + y, dx = c.toX + x, dy = c.toY + y;
            if (sx < 0 || sy < 0 || sx >= 16 || sy >= 12 || dx < 0 || dy < 0 || dx >= 16 || dy >= 12) continue;
            want[dy * 16 + dx] = PatternAt(s, sx, sy);
          }
        }
        ASSERT_EQ(tmq_tile_CopyWindowRect(r_.get(), s, c.x, c.y, c.w, c.h, d, c.toX, c.toY), 0);
        for (int y = 0; y < 12; ++y)
          for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Get(d, x, y), want[y * 16 + x]) << c.name << (same ? " same" : " two") << " type " << type
                                                      << " at " << x << "," << y;
        tmq_tile_CloseAllWindows(r_.get());
      }
    }
  }
}

TEST_F(RenderWindowsTest, CopiesBetweenDepthsOrUnknownWindowsAreRefused) {
  const int a = tmq_tile_CreateWindow(r_.get(), 8, 8, 2, 2, nullptr);
  const int b = tmq_tile_CreateWindow(r_.get(), 8, 8, 4, 2, nullptr);
  EXPECT_EQ(tmq_tile_CopyWindowRect(r_.get(), a, 0, 0, 4, 4, b, 0, 0), -8);
  // Indices from outside the record table are refused instead of read past it.
  EXPECT_EQ(tmq_tile_CopyWindowRect(r_.get(), 40, 0, 0, 4, 4, a, 0, 0), -8);
  EXPECT_EQ(tmq_tile_CopyWindowRect(r_.get(), a, 0, 0, 4, 4, -3, 0, 0), -8);
  EXPECT_EQ(tmq_tile_CopyWindowRect(r_.get(), a, 0, 0, 4, 4, 9, 0, 0), -8);  // not in use
}

TEST_F(RenderWindowsTest, RowFlipsNestAndOnlyTheOutermostTurnsTheRows) {
  const int index = tmq_tile_CreateWindow(r_.get(), 320, -240, 2, 2, nullptr);
  ASSERT_GT(index, 0);
  EXPECT_EQ(W(index).height, 240);
  uint8_t* first = W(index).pixelBuffer;
  const int32_t stride = W(index).stride;
  ASSERT_EQ(tmq_tile_BeginRowFlip(r_.get(), index), 0);
  ASSERT_EQ(tmq_tile_BeginRowFlip(r_.get(), index), 0);
  EXPECT_EQ(W(index).stride, -stride);
  EXPECT_EQ(W(index).pixelBuffer, first + static_cast<ptrdiff_t>(stride) * 239);
  ASSERT_EQ(tmq_tile_EndRowFlip(r_.get(), index), 0);
  EXPECT_EQ(W(index).stride, -stride);  // still flipped
  ASSERT_EQ(tmq_tile_EndRowFlip(r_.get(), index), 0);
  EXPECT_EQ(W(index).stride, stride);
  EXPECT_EQ(W(index).pixelBuffer, first);
  // An end without a begin leaves the rows as they are.
  ASSERT_EQ(tmq_tile_EndRowFlip(r_.get(), index), 0);
  EXPECT_EQ(W(index).stride, stride);
  EXPECT_EQ(W(index).pixelBuffer, first);
  // Drawing row 0 while flipped writes the last row in memory.
  ASSERT_EQ(tmq_tile_BeginRowFlip(r_.get(), index), 0);
  W(index).clip = {0, 0, 319, 0};
  ASSERT_EQ(tmq_tile_ClearWindow(r_.get(), 0xFFFFFFFFu, index), 0);
  ASSERT_EQ(tmq_tile_EndRowFlip(r_.get(), index), 0);
  EXPECT_EQ(Get(index, 5, 239), 0xFFFFu);
  EXPECT_EQ(Get(index, 5, 0), 0u);
  const int top = tmq_tile_CreateWindow(r_.get(), 10, 10, 2, 2, nullptr);
  EXPECT_EQ(tmq_tile_BeginRowFlip(r_.get(), top), -3);
  EXPECT_EQ(tmq_tile_EndRowFlip(r_.get(), top), -3);
  EXPECT_EQ(tmq_tile_BeginRowFlip(r_.get(), 12), -8);
}

TEST_F(RenderWindowsTest, DoubleBufferSwapsAndScrollsTheOldImage) {
  const int single = tmq_tile_CreateWindow(r_.get(), 16, 12, 4, 2, nullptr);
  EXPECT_EQ(tmq_tile_SwapBackBuffer(r_.get(), single), -3);
  EXPECT_EQ(tmq_tile_ScrollBackBuffer(r_.get(), single), -8);
  const int index = tmq_tile_CreateWindow(r_.get(), 16, 12, 4, 9, nullptr);
  ASSERT_GT(index, 0);
  TmqMapWindow& w = W(index);
  ASSERT_NE(w.secondBuffer, nullptr);
  EXPECT_EQ(w.secondBuffer, w.firstBuffer + 16 * 12 * 4);
  TmqTileView& v = *w.view;
  v.unitsPerPixelX = 10;
  v.unitsPerPixelY = 10;
  v.centreX = 1000;
  v.centreY = 2000;
  // Without a swap mark the centre is only recorded.
  EXPECT_EQ(tmq_tile_ScrollBackBuffer(r_.get(), index), -3);
  EXPECT_EQ(v.prevCentreX, 1000);
  Pattern(index);  // the frame shown from the first buffer
  ASSERT_EQ(tmq_tile_SwapBackBuffer(r_.get(), index), 0);
  EXPECT_EQ(w.pixelBuffer, w.secondBuffer);
  EXPECT_NE(v.flags & kViewBackSwapped, 0u);
  std::memset(w.pixelBuffer, 0, 16 * 12 * 4);
  // The map moved 3 pixels east and 2 north: the old image moves 3 left and 2 down.
  v.centreX = 1030;
  v.centreY = 2020;
  ASSERT_EQ(tmq_tile_ScrollBackBuffer(r_.get(), index), 0);
  EXPECT_EQ(v.prevCentreX, 1030);
  EXPECT_EQ(v.prevCentreY, 2020);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool covered = x <= 12 && y >= 2;
      ASSERT_EQ(Get(index, x, y), covered ? ((static_cast<uint32_t>(y - 2) << 10) | static_cast<uint32_t>(x + 3)) : 0u)
          << x << "," << y;
    }
  }
  // No move: the pixel pointer goes back to the other buffer.
  ASSERT_EQ(tmq_tile_ScrollBackBuffer(r_.get(), index), 0);
  EXPECT_EQ(w.pixelBuffer, w.firstBuffer);
}

TEST_F(RenderWindowsTest, ResizeKeepsTheWindowInsideItsBuffers) {
  r_->options = 1;
  r_->thirdWindow = 1;
  r_->thirdWindowCache = 5;
  const int index = tmq_tile_CreateWindow(r_.get(), 20, 10, 2, 1, nullptr);
  ASSERT_EQ(index, 1);
  ASSERT_EQ(tmq_tile_SetWindowClip(r_.get(), index, 2, 2, 19, 9), 0);
  // Shrinking: the clip rectangle is cut to the new size, so drawing stays inside.
  ASSERT_EQ(tmq_tile_ResizeWindow(r_.get(), 8, 6, nullptr, index), 0);
  EXPECT_EQ(W(index).clip.right, 7);
  EXPECT_EQ(W(index).clip.bottom, 5);
  EXPECT_EQ(W(index).clip.left, 2);
  EXPECT_EQ(W(index).stride, 16);
  EXPECT_EQ(r_->thirdWindowCache, -1);
  ASSERT_EQ(tmq_tile_ClearWindow(r_.get(), 0xFFFFFFFFu, index), 0);
  // Growing an owned window allocates new pixels and a mask of the new size.
  ASSERT_EQ(tmq_tile_ResizeWindow(r_.get(), 100, 50, nullptr, index), 0);
  EXPECT_EQ(W(index).width, 100);
  EXPECT_EQ(W(index).stride, 200);
  W(index).depthBuffer[100 * 50 - 1] = 1;
  W(index).pixelBuffer[100 * 50 * 2 - 1] = 1;
  // A window on a caller's buffer cannot grow without one.
  std::vector<uint8_t> host(64 * 64 * 2);
  const int hosted = tmq_tile_CreateWindow(r_.get(), 32, 32, 2, 2, host.data());
  EXPECT_EQ(tmq_tile_ResizeWindow(r_.get(), 64, 64, nullptr, hosted), -8);
  EXPECT_EQ(tmq_tile_ResizeWindow(r_.get(), 64, 64, host.data(), hosted), 0);
  EXPECT_EQ(tmq_tile_ResizeWindow(r_.get(), 0, 64, nullptr, hosted), -8);
  EXPECT_EQ(tmq_tile_ResizeWindow(r_.get(), 10, 10, nullptr, 14), -1);
}

TEST_F(RenderWindowsTest, DrawModeAndRenderKindIgnoreBadIndices) {
  const int index = tmq_tile_CreateWindow(r_.get(), 4, 4, 2, 1, nullptr);
  EXPECT_EQ(tmq_tile_SetWindowDrawMode(r_.get(), 3, index), 0);
  EXPECT_EQ(tmq_tile_GetWindowDrawMode(r_.get(), index), 3);
  EXPECT_EQ(tmq_tile_SetWindowDrawMode(r_.get(), 3, 16), -8);
  EXPECT_EQ(tmq_tile_GetWindowDrawMode(r_.get(), -1), 0);
  W(index).flags |= 2u << kWindowRenderKindShift;
  EXPECT_EQ(tmq_tile_GetWindowRenderKind(r_.get(), index), 2);
  EXPECT_EQ(tmq_tile_GetWindowRenderKind(r_.get(), 99), 0);
  int32_t rect[4];
  EXPECT_EQ(tmq_tile_GetWindowMapRect(r_.get(), index, rect), -8);  // no view yet
  EXPECT_EQ(tmq_tile_GetWindowMapRect(r_.get(), index, nullptr), -2);
}

}  // namespace
