// Compressed pictures drawn and decoded through the facade's decoder hooks:
// PNG files written by Cairo, decoded by the resource layer's PNG decoder, and
// the rows written into windows and bitmaps of every pixel format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hml/hml.h"
#include "hml/hml_image.h"
#include "ui/draw_fixture.h"

#ifdef NAVI_HAVE_CAIRO
#include <cairo.h>
#endif

namespace uitest {
namespace {

// Two thin adapters over the PNG decoder go into the core's facade slots through InstallDecoders,
// and the tests then hand PNG bytes to the drawing and decoding calls. MakePicture keeps the
// expected RGBA bytes beside each PNG, so window pixels, bitmaps and buffers can be compared with
// them byte by byte. Some tests fill a slot with a lambda of their own, to feed rows or sizes that
// MakePicture does not produce. Lock order is read from g_lockTrace, where a capital letter is a
// lock taken and a small one its release.
int32_t RowDecoder(const void* data, int32_t size, TmqGfxRowFn row, void* same) {
  return tmq_hml_DecodePngRows(data, size, TQHML_SRC_MEMORY, row, same);
}
int32_t BufferDecoder(const void* data, int32_t size, uint8_t* buffer, uint32_t bufferSize, int32_t* width,
                      int32_t* height, int32_t* kind) {
  return tmq_hml_DecodePng(data, size, TQHML_SRC_MEMORY, buffer, bufferSize, width, height, kind);
}

// A test picture as straight RGBA bytes, and its PNG.
struct Picture {
  int width, height;
  std::vector<uint8_t> rgba;
  std::vector<uint8_t> png;
  // Rows are packed without padding, four bytes a pixel: in a picture 12 wide, Px(3, 2) starts at
  // byte (2 * 12 + 3) * 4 = 108. The coordinates are not checked, so they must lie inside the
  // picture.
  const uint8_t* Px(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

#ifdef NAVI_HAVE_CAIRO
// Cairo may deliver the file in several pieces, so each one is added behind the last; the closure
// is the vector that collects them.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo writes the PNG: RGB24 surfaces give 3-byte rows, ARGB32 surfaces 4-byte rows.
Picture MakePicture(int width, int height, bool alpha, uint8_t fixedAlpha = 255) {
  // Only rgba is sized here, since the loop writes it by index; png starts empty and grows in
  // Append.
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4), {}};
  cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  uint8_t* data = cairo_image_surface_get_data(s);
  // Cairo chooses the stride, so the rows of the surface are addressed through it while those of
  // rgba are addressed through the width.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* q = &p.rgba[(size_t(y) * width + x) * 4];
      // The ramps run from 0 to 255 across the picture, so width and height must be at least 2. In
      // a 5-wide picture column 2 gets 2 * 255 / 4 = 127.
      q[0] = static_cast<uint8_t>(x * 255 / (width - 1));
      q[1] = static_cast<uint8_t>(y * 255 / (height - 1));
      // The cast wraps the sum: at x + y = 37 the product 259 is stored as 3.
      q[2] = static_cast<uint8_t>((x + y) * 7);
      q[3] = alpha ? fixedAlpha : 255;
      // Cairo keeps premultiplied native-endian 0xAARRGGBB words.
      const uint32_t a = q[3];
      const uint32_t word = a << 24 | (q[0] * a / 255) << 16 | (q[1] * a / 255) << 8 | (q[2] * a / 255);
      // Copying the word as a whole keeps the machine's byte order, which is what Cairo expects in
      // memory.
      std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &word, 4);
      if (alpha && a != 255) {  // what survives the premultiplication
        // The expected bytes must lose the same precision as the file. With alpha 200 a red of 127
        // is stored as 127 * 200 / 255 = 99 and comes back as (99 * 255 + 100) / 200 = 126. The
        // alpha divides here, so fixedAlpha must not be 0.
        q[0] = static_cast<uint8_t>(((q[0] * a / 255) * 255 + a / 2) / a);
        q[1] = static_cast<uint8_t>(((q[1] * a / 255) * 255 + a / 2) / a);
        q[2] = static_cast<uint8_t>(((q[2] * a / 255) * 255 + a / 2) / a);
      }
    }
  // The pixels were written behind Cairo's back, so it has to be told before it reads the surface
  // for the PNG.
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png_stream(s, Append, &p.png);
  cairo_surface_destroy(s);
  return p;
}
#endif

// The low bits are cut off, not rounded: 127 in all three channels gives 15, 31 and 15, which is
// 0x7BEF. Each channel must be at most 255, or it would spill into its neighbour.
uint16_t Pack565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

class GfxImages : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    tmq_hml_ResetForTests();
  }
  // The slots hold functions of different signatures in one procedure type, so a replacement must
  // keep the parameter list of the adapter whose slot it takes. SetUp does not call this, which
  // lets a test run with the slots empty.
  void InstallDecoders() {
    core_->gfxApi.slot[kGfxSlotRowDecoder] = tmq_AsProc(RowDecoder);
    core_->gfxApi.slot[kGfxSlotBufferDecoder] = tmq_AsProc(BufferDecoder);
  }
  int Draw(int32_t x, int32_t y, const Picture& p, int window) {
    return tmq_ui_DrawBitmapLocked(x, y, p.png.data(), static_cast<int32_t>(p.png.size()), window);
  }
};

TEST_F(GfxImages, WithoutDecodersNothingIsDrawn) {
  const int w = MakeWindow(2);
  const uint8_t junk[8] = {};
  EXPECT_EQ(tmq_ui_DrawBitmapLocked(0, 0, junk, 8, w), kGfxNoRowDecoder);
  EXPECT_EQ(tmq_ui_DecodeImage(
                junk, 8, [](intptr_t, const uint8_t*, int32_t, int32_t, int32_t) { return 0; }, 0),
            kGfxNotReady);
  EXPECT_EQ(tmq_ui_DecodeImageToBuffer(junk, 8, nullptr, 0, nullptr, nullptr, nullptr), kGfxNoDecoder);
  uint16_t pixels[4];
  EXPECT_EQ(tmq_ui_DecodeImageToBitmap(core_.get(), junk, 8, pixels, 2, 2), kGfxNoDecoder);
  // The row decoder is still missing at this point, so the different answer shows that the window
  // is judged first.
  EXPECT_EQ(tmq_ui_DrawBitmapLocked(0, 0, junk, 8, kTmqWindowSecondUi), kGfxBadArgument);
}

#ifdef NAVI_HAVE_CAIRO
TEST_F(GfxImages, RowsLandInEveryPixelFormat) {
  InstallDecoders();
  const Picture p = MakePicture(12, 9, false);
  struct Case {
    int pixelType;
    uint32_t flags;
  } cases[] = {{2, 5}, {3, 5}, {4, 5}};
  for (const Case& c : cases) {
    const int w = MakeWindow(c.pixelType, kWidth, kHeight, c.flags);
    ASSERT_EQ(Draw(20, 30, p, w), 0) << c.pixelType;
    const TmqMapWindowInfo info = Info(w);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* s = p.Px(x, y);
        const uint8_t* d = At(w, 20 + x, 30 + y);
        if (c.pixelType == 2) {
          EXPECT_EQ(Get16(w, 20 + x, 30 + y), Pack565(s[0], s[1], s[2])) << x << "," << y;
        } else {
          // Only red and blue change places with the window's colour order; green is the middle
          // byte either way.
          const bool bgr = info.colourOrder != 0;
          EXPECT_EQ(d[bgr ? 2 : 0], s[0]);
          EXPECT_EQ(d[1], s[1]);
          EXPECT_EQ(d[bgr ? 0 : 2], s[2]);
          if (c.pixelType == 4) {
            EXPECT_EQ(d[3], 255);
          }
        }
      }
    // The picture covers columns 20 to 31 and rows 30 to 38, so these three pixels are its nearest
    // neighbours on the left, on the right and below.
    EXPECT_FALSE(Drawn(w, 19, 30));
    EXPECT_FALSE(Drawn(w, 32, 30));
    EXPECT_FALSE(Drawn(w, 20, 39));
  }
}

TEST_F(GfxImages, RowsAreClippedOnEverySide) {
  InstallDecoders();
  const Picture p = MakePicture(30, 20, false);
  const int w = MakeWindow(2);
  // Left of the window: each row starts 10 pixels into the picture.
  ASSERT_EQ(Draw(-10, 0, p, w), 0);
  EXPECT_EQ(Get16(w, 0, 0), Pack565(p.Px(10, 0)[0], p.Px(10, 0)[1], p.Px(10, 0)[2]));
  // Picture column 29 lands at 29 - 10 = 19, which makes window column 20 the first one left
  // blank.
  EXPECT_EQ(Get16(w, 19, 19), Pack565(p.Px(29, 19)[0], p.Px(29, 19)[1], p.Px(29, 19)[2]));
  EXPECT_FALSE(Drawn(w, 20, 5));

  // On the main window the UI clip applies; the decode stops below it.
  const int other = MakeWindow(2);
  // The clip set below counts for the main window only, so the test first makes sure that the
  // first window made is that one.
  ASSERT_EQ(w, renderer_->mainWindow);
  // The pixels of the first draw are wiped, or Drawn would report them as part of the second.
  std::fill(Info(w).pixels, Info(w).pixels + size_t(Info(w).stride) * kHeight, uint8_t{0});
  SetClip(45, 45, 60, 52);
  // The resource layer's decoder stops quietly when a row callback answers -1.
  ASSERT_EQ(Draw(40, 40, p, w), 0);
  // The clip's corners are inclusive. The picture covers 40 to 69 by 40 to 59, and the scan goes
  // two pixels further on each side to catch a row written outside it.
  for (int y = 38; y < 62; ++y)
    for (int x = 38; x < 72; ++x) {
      const bool inside = x >= 45 && x <= 60 && y >= 45 && y <= 52;
      EXPECT_EQ(Drawn(w, x, y), inside) << x << "," << y;
    }
  // Other windows keep their own clip.
  ASSERT_EQ(Draw(70, 60, p, other), 0);
  // The picture's last pixel lands at (70 + 29, 60 + 19), well beyond the main window's clip.
  EXPECT_TRUE(Drawn(other, 99, 79));
}

TEST_F(GfxImages, APictureBelowTheClipStopsAtItsFirstRow) {
  const int w = MakeWindow(2);
  // A lambda without captures is needed for a function pointer slot, and it can still reach a
  // static. The static outlives the test, hence the separate reset.
  static int calls;
  calls = 0;
  core_->gfxApi.slot[kGfxSlotRowDecoder] = tmq_AsProc(+[](const void*, int32_t, TmqGfxRowFn row, void*) -> int32_t {
    const uint8_t pixels[3 * 4] = {};
    for (int32_t i = 0; i < 10; ++i) {
      ++calls;
      // This decoder turns a refused row into -1, and that answer becomes the result of the draw;
      // the resource layer's decoder ends with 0 in the same case.
      if (row(pixels, i, 4, 2, nullptr) != 0) return -1;
    }
    return 0;
  });
  // The clip ends at row 20 and the picture starts at row 30, so its first row is already below
  // and the other nine are not asked for.
  SetClip(0, 0, 99, 20);
  const uint8_t data[1] = {};
  EXPECT_EQ(tmq_ui_DrawBitmapLocked(0, 30, data, 1, w), -1);
  EXPECT_EQ(calls, 1);
  // A colour type the callbacks do not take stops the decode too.
  core_->gfxApi.slot[kGfxSlotRowDecoder] = tmq_AsProc(+[](const void*, int32_t, TmqGfxRowFn row, void*) -> int32_t {
    const uint8_t pixels[16] = {};
    return row(pixels, 0, 4, 4, nullptr);
  });
  EXPECT_EQ(tmq_ui_DrawBitmapLocked(0, 0, data, 1, w), -1);
}

TEST_F(GfxImages, CallersGetTheRowsWithTypeOrBytesPerPixel) {
  InstallDecoders();
  const Picture p = MakePicture(5, 4, true, 200);
  struct Seen {
    int rows = 0, width = 0, last = 0;
    uint8_t first[4] = {};
  };
  static Seen seen;
  seen = Seen{};
  auto record = [](intptr_t user, const uint8_t* row, int32_t index, int32_t width, int32_t type) -> int32_t {
    EXPECT_EQ(user, 77);
    // Copying four bytes relies on RGBA rows, which the picture's alpha of 200 ensures.
    if (index == 0) std::memcpy(seen.first, row, 4);
    ++seen.rows;
    seen.width = width;
    seen.last = type;
    return 0;
  };
  ASSERT_EQ(tmq_ui_DecodeImage(p.png.data(), int32_t(p.png.size()), record, 77), 0);
  EXPECT_EQ(seen.rows, 4);
  EXPECT_EQ(seen.width, 5);
  // 6 is PNG's colour type for RGB with alpha.
  EXPECT_EQ(seen.last, 6);
  EXPECT_EQ(seen.first[3], 200);
  EXPECT_EQ(seen.first[0], p.Px(0, 0)[0]);
  seen = Seen{};
  ASSERT_EQ(tmq_ui_DecodeImageBpp(p.png.data(), int32_t(p.png.size()), record, 77), 0);
  EXPECT_EQ(seen.last, 4) << "bytes per pixel in place of the colour type";
  EXPECT_EQ(g_lockTrace, "CcCc") << "the core lock around each decode";
}

TEST_F(GfxImages, BitmapsAndBuffersOfTheWholePicture) {
  InstallDecoders();
  UseDrawLock();
  const Picture p = MakePicture(7, 5, false);
  std::vector<uint16_t> bitmap(6 * 4, 0);
  // A 7 x 5 picture into a 6 x 4 bitmap: the bitmap's edge cuts it.
  ASSERT_EQ(tmq_ui_DecodeImageToBitmap(core_.get(), p.png.data(), int32_t(p.png.size()), bitmap.data(), 6, 4), 0);
  EXPECT_EQ(bitmap[0], Pack565(p.Px(0, 0)[0], p.Px(0, 0)[1], p.Px(0, 0)[2]));
  // Entry 23 is the last of the 6 x 4 bitmap: 3 * 6 + 5, so column 5 of row 3. The picture's
  // column 6 and row 4 are dropped.
  EXPECT_EQ(bitmap[23], Pack565(p.Px(5, 3)[0], p.Px(5, 3)[1], p.Px(5, 3)[2]));

  int32_t width = 0, height = 0, kind = 0;
  // With a null buffer the call only reports the size, from which the caller allocates 7 * 5 * 3 =
  // 105 bytes for the second call.
  ASSERT_EQ(tmq_ui_DecodeImageToBuffer(p.png.data(), int32_t(p.png.size()), nullptr, 0, &width, &height, &kind), 0);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 5);
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  ASSERT_EQ(tmq_ui_DecodeImageToBuffer(p.png.data(), int32_t(p.png.size()), rgb.data(), uint32_t(rgb.size()), &width,
                                       &height, &kind),
            0);
  // Byte 3 * 34 + 1 = 103 is the green of the last pixel, so a decode that ended early would show
  // here.
  EXPECT_EQ(rgb[3 * (7 * 4 + 6) + 1], p.Px(6, 4)[1]);
  EXPECT_EQ(g_lockTrace, "DdDdDd");

  // The temporary decode wants alpha; its release always leaves the drawing lock.
  g_lockTrace.clear();
  uint8_t* buffer = nullptr;
  int bufferKind = 0;
  EXPECT_EQ(
      tmq_ui_DecodeImageTemp(core_.get(), p.png.data(), int32_t(p.png.size()), &buffer, &bufferKind, &width, &height),
      kGfxNeedsAlpha);
  // The failed decode returns with the drawing lock still held, so the release must follow a
  // failure as well as a success.
  EXPECT_EQ(g_drawDepth, 1);
  tmq_ui_ReleaseImageTemp(buffer, bufferKind);
  EXPECT_EQ(g_lockTrace, "Dd");
  const Picture q = MakePicture(6, 3, true, 254);  // fully opaque pictures are written without alpha
  ASSERT_EQ(
      tmq_ui_DecodeImageTemp(core_.get(), q.png.data(), int32_t(q.png.size()), &buffer, &bufferKind, &width, &height),
      0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(bufferKind, 3) << "the engine heap without a picture service or data engine";
  EXPECT_EQ(std::memcmp(buffer, q.rgba.data(), q.rgba.size()), 0);
  tmq_ui_ReleaseImageTemp(buffer, bufferKind);
}

TEST_F(GfxImages, SymbolicWindowsTakeTheCoreLockBeforeTheDrawingLock) {
  InstallDecoders();
  UseDrawLock();
  MakeWindow(2);
  const Picture p = MakePicture(4, 4, false);
  // The locks are let go in the reverse of the order in which they were taken.
  ASSERT_EQ(Draw(0, 0, p, kTmqWindowMain), 0);
  EXPECT_EQ(g_lockTrace, "CDdc");
  g_lockTrace.clear();
  ASSERT_EQ(Draw(0, 0, p, 1), 0);
  EXPECT_EQ(g_lockTrace, "Dd") << "a window index: the drawing lock only";
}
#endif

TEST_F(GfxImages, PixelWritersBlendAsDocumented) {
  // White at alpha 128 over black RGB565: each channel 127 before packing.
  uint8_t p565[2] = {0, 0};
  tmq_ui_PutPixel565(p565, 255, 255, 255, 128);
  // 255 * 128 >> 8 is 127, which packs to 15, 31 and 15; the low byte comes first in memory.
  EXPECT_EQ(p565[0] | p565[1] << 8, (15 << 11) | (31 << 5) | 15);
  uint8_t keep[2] = {0x34, 0x12};
  tmq_ui_PutPixel565(keep, 255, 255, 255, 0);
  EXPECT_EQ(keep[0], 0x34);
  // A 32-bit pixel with alpha 0 takes the source with its alpha.
  uint8_t p32[4] = {9, 9, 9, 0};
  tmq_ui_PutPixelRgba32(p32, 10, 20, 30, 100);
  EXPECT_EQ(p32[0], 10);
  EXPECT_EQ(p32[2], 30);
  EXPECT_EQ(p32[3], 100);
  uint8_t b32[4] = {9, 9, 9, 0};
  tmq_ui_PutPixelBgra32(b32, 10, 20, 30, 100);
  EXPECT_EQ(b32[0], 30);
  EXPECT_EQ(b32[2], 10);
  // Over an opaque pixel the colour blends and the alpha becomes 255.
  uint8_t o32[4] = {0, 0, 0, 255};
  tmq_ui_PutPixelRgba32(o32, 200, 100, 50, 128);
  EXPECT_EQ(o32[0], (200 * 128) >> 8);
  EXPECT_EQ(o32[3], 255);
  // Over a translucent pixel: first composed over white.
  uint8_t t32[4] = {100, 100, 100, 128};
  tmq_ui_PutPixelRgba32(t32, 200, 200, 200, 128);
  // The old pixel becomes 50 - 128 + 255 = 177 over white, and the blend is then (25600 + 177 *
  // 127) >> 8 = 187.
  EXPECT_EQ(t32[0], (200 * 128 + (100 * 128 / 256 - 128 + 255) * 127) >> 8);
  EXPECT_EQ(t32[3], 255);
  uint8_t bgr[3] = {0, 0, 0};
  tmq_ui_PutPixelBgr24(bgr, 255, 0, 0, 255);
  // Full alpha gives the source value itself; a plain 255 * 255 >> 8 would stop at 254.
  EXPECT_EQ(bgr[2], 255);
  EXPECT_EQ(bgr[0], 0);
}

TEST_F(GfxImages, ADecoderReportingAHugePictureGetsNoBuffer) {
  // A GL window is needed for the buffer path; the dimensions are checked before any buffer is asked for.
  core_->gfxApi.slot[kGfxSlotBufferDecoder] = tmq_AsProc(
      +[](const void*, int32_t, uint8_t* buffer, uint32_t, int32_t* width, int32_t* height, int32_t* kind) -> int32_t {
        *width = 0x10000;
        *height = 0x10000;
        *kind = 6;
        // Were a buffer handed over, the answer would be -9, so kGfxNoMemory below shows that the
        // call ended before that. The area 0x10000 * 0x10000 is 2 to the 32nd, which is 0 in
        // 32-bit arithmetic.
        return buffer ? -9 : 0;
      });
  uint8_t* buffer = nullptr;
  int kind = 0;
  int32_t width = 0, height = 0;
  const uint8_t data[1] = {};
  EXPECT_EQ(tmq_ui_DecodeImageTemp(core_.get(), data, 1, &buffer, &kind, &width, &height), kGfxNoMemory);
  EXPECT_EQ(buffer, nullptr);
  tmq_ui_ReleaseImageTemp(buffer, kind);
}

}  // namespace
}  // namespace uitest
