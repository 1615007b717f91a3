// PNG and JPEG decoding against ImageMagick's decoding of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "hml_test_util.h"

using hmltest::HmlTest;
using hmltest::ReadAll;

namespace {

class ImageTest : public HmlTest {
 protected:
  void SetUp() override {
    HmlTest::SetUp();
    // The path is a build-time macro. CMake's find_program leaves a name ending in NOTFOUND when
    // it finds nothing, so that text counts as "not installed", like an empty or non-executable
    // path.
    convert_ = HML_CONVERT;
    if (convert_.empty() || convert_.find("NOTFOUND") != std::string::npos || access(convert_.c_str(), X_OK) != 0)
      GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  // Runs convert with the arguments, writing `name` in the scratch folder.
  std::string Make(const std::string& name, const std::string& args) {
    const std::string out = Path(name);
    // The command goes through a shell, hence the quotes around the output path; arguments with
    // blanks or # bring their own. EXPECT is used because ASSERT cannot return from a function
    // that yields a value.
    EXPECT_EQ(hmltest::Sh(convert_ + " " + args + " '" + out + "'"), 0) << args;
    return out;
  }
  // The prefix in front of the file name, as in PNG24:'out.png', fixes the sample layout that
  // convert writes. Without it convert picks a layout from the picture's content, and the colour
  // type under test could change.
  std::string MakeTyped(const std::string& name, const std::string& args, const std::string& type) {
    const std::string out = Path(name);
    EXPECT_EQ(hmltest::Sh(convert_ + " " + args + " " + type + ":'" + out + "'"), 0) << args;
    return out;
  }
  // ImageMagick's decoding as raw 8-bit samples ("rgb" or "rgba").
  std::vector<uint8_t> Reference(const std::string& file, const std::string& format) {
    const std::string raw = file + "." + format;
    // The raw formats have no header, so the file is exactly width * height * 3 or 4 bytes. That
    // lets the tests compare it directly with the decoder's output.
    EXPECT_EQ(hmltest::Sh(convert_ + " '" + file + "' -depth 8 " + format + ":'" + raw + "'"), 0);
    return ReadAll(raw);
  }
  std::string convert_;
};

// Drops the low bits without rounding. For 255, 128, 7 the parts are 31, 32 and 0, which gives
// 0xFC00.
uint16_t To565(const uint8_t* rgb) { return uint16_t((rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3); }

}  // namespace

TEST_F(ImageTest, PngDecodesBitExactlyLikeImageMagick) {
  struct Case {
    const char* name;
    const char* args;
    const char* type;
    int32_t colour_type;  // as reported
    const char* ref;
  } cases[] = {
      {"rgb.png", "-size 37x23 -seed 1 plasma: -depth 8", "PNG24", 2, "rgb"},
      {"rgba.png", "-size 33x21 -seed 7 plasma: -alpha set -channel A -fx j/h +channel", "PNG32", 6, "rgba"},
      {"pal8.png", "-size 33x21 -seed 4 plasma: -colors 200", "PNG8", 3, "rgb"},
      {"pal1.png", "-size 20x10 xc:red -fill blue -draw 'rectangle 0,0 9,9' -colors 2 -define png:bit-depth=1", "PNG8",
       3, "rgb"},
      {"grey.png", "-size 33x21 -seed 5 plasma: -colorspace gray -define png:color-type=0 -depth 8", "PNG", 2, "rgb"},
      {"greya.png",
       "-size 33x21 -seed 5 plasma: -colorspace gray -alpha set -channel A -fx i/w +channel "
       "-define png:color-type=4 -depth 8",
       "PNG", 6, "rgba"},
      {"interlaced.png", "-size 41x29 -seed 6 plasma: -interlace PNG -depth 8", "PNG24", 2, "rgb"},
      {"interlaced_a.png", "-size 19x13 -seed 8 plasma: -alpha set -channel A -fx i/w +channel -interlace PNG", "PNG32",
       6, "rgba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = MakeTyped(c.name, c.args, c.type);
    const std::vector<uint8_t> png = ReadAll(file);
    ASSERT_FALSE(png.empty());
    const std::vector<uint8_t> ref = Reference(file, c.ref);
    int32_t w = 0, h = 0, type = -1;
    // A null output with size 0 asks only for the dimensions and the type. The caller uses them to
    // size its buffer for the second call.
    ASSERT_EQ(tmq_hml_DecodePng(png.data(), int32_t(png.size()), TQHML_SRC_MEMORY, nullptr, 0, &w, &h, &type), 0);
    EXPECT_EQ(type, c.colour_type);
    // Palette pictures report type 3 but arrive expanded to RGB, grey ones arrive as type 2 and
    // grey with alpha as type 6. So only type 6 has four bytes per pixel.
    const size_t bpp = type == 6 ? 4 : 3;
    // Rows are packed without padding: rgb.png gives 37 * 23 * 3 = 2,553 bytes.
    ASSERT_EQ(ref.size(), size_t(w) * size_t(h) * bpp);
    std::vector<uint8_t> out(ref.size());
    ASSERT_EQ(tmq_hml_DecodePng(png.data(), int32_t(png.size()), TQHML_SRC_MEMORY, out.data(), uint32_t(out.size()),
                                &w, &h, &type),
              0);
    EXPECT_EQ(out, ref);
    // Too small an output buffer.
    EXPECT_EQ(tmq_hml_DecodePng(png.data(), int32_t(png.size()), TQHML_SRC_MEMORY, out.data(),
                                uint32_t(out.size() - 1), &w, &h, &type),
              1004);
    // Row by row gives the same bytes.
    struct Rows {
      std::vector<uint8_t> bytes;
      int32_t type = -1;
    } rows;
    // The lambda cannot capture if it is to pass as a plain callback, so the collected rows travel
    // through the user pointer.
    ASSERT_EQ(tmq_hml_DecodePngRows(png.data(), int32_t(png.size()), TQHML_SRC_MEMORY,
                                    [](const uint8_t* row, int32_t, int32_t width, int32_t t, void* u) -> int32_t {
                                      auto* r = static_cast<Rows*>(u);
                                      r->type = t;
                                      // Rows are appended in the order they arrive. The comparison
                                      // with the reference therefore also proves that they come
                                      // from top to bottom, even for the interlaced files.
                                      r->bytes.insert(r->bytes.end(), row, row + size_t(width) * (t == 6 ? 4 : 3));
                                      return 0;
                                    },
                                    &rows),
              0);
    // The type is reported with each row, and the value kept is that of the last one.
    EXPECT_EQ(rows.type, c.colour_type);
    EXPECT_EQ(rows.bytes, ref);
  }
}

TEST_F(ImageTest, UnsupportedAndDamagedPngs) {
  const std::vector<uint8_t> pal4 =
      ReadAll(MakeTyped("pal4.png", "-size 20x10 -seed 4 plasma: -colors 9 -define png:bit-depth=4", "PNG8"));
  const std::vector<uint8_t> deep = ReadAll(MakeTyped("deep.png", "-size 20x10 -seed 6 plasma: -depth 16", "PNG48"));
  const std::vector<uint8_t> good = ReadAll(MakeTyped("good.png", "-size 30x30 -seed 2 plasma:", "PNG24"));
  int32_t w, h, t;
  // Four bits per palette index and sixteen per sample are refused with 1008 already when only the
  // size is asked for, so a caller learns it before allocating.
  EXPECT_EQ(tmq_hml_DecodePng(pal4.data(), int32_t(pal4.size()), 1, nullptr, 0, &w, &h, &t), 1008);
  EXPECT_EQ(tmq_hml_DecodePng(deep.data(), int32_t(deep.size()), 1, nullptr, 0, &w, &h, &t), 1008);
  // Exactly the size of the 30 x 30 RGB picture, so the failures below come from the source data
  // and not from a short output buffer.
  std::vector<uint8_t> out(30 * 30 * 3);
  // A memory source that ends early.
  EXPECT_EQ(tmq_hml_DecodePng(good.data(), int32_t(good.size() / 2), 1, out.data(), uint32_t(out.size()), &w, &h, &t),
            1006);
  // Damaged compressed data.
  std::vector<uint8_t> bad = good;
  // The signature and the IHDR chunk take the first 33 bytes. Starting at 60 keeps the header
  // readable, and stopping 20 bytes early spares the closing IEND chunk. XOR with a non-zero value
  // changes each byte it hits.
  for (size_t i = 60; i < bad.size() - 20; i += 7) bad[i] ^= 0x5A;
  EXPECT_EQ(tmq_hml_DecodePng(bad.data(), int32_t(bad.size()), 1, out.data(), uint32_t(out.size()), &w, &h, &t), 1006);
  std::vector<uint8_t> junk(100, 0x33);
  EXPECT_EQ(tmq_hml_DecodePng(junk.data(), 100, 1, nullptr, 0, &w, &h, &t), 1006);
  // The data is good here; an unknown source kind alone gives the same code as damaged data.
  EXPECT_EQ(tmq_hml_DecodePng(good.data(), int32_t(good.size()), 7, nullptr, 0, &w, &h, &t), 1006);
  // Colours are non-negative 24-bit values, so -1 cannot be mistaken for one.
  EXPECT_EQ(tmq_hml_PngFirstColour(junk.data(), 100, 1), -1);
  // An image whose decoding needs more than the 160 KB work area fails instead of growing.
  const std::vector<uint8_t> wide = ReadAll(MakeTyped("wide.png", "-size 16000x2 gradient:red-blue", "PNG32"));
  // The size query passes, so a 0 from it does not promise that the pixels can be decoded.
  EXPECT_EQ(tmq_hml_DecodePng(wide.data(), int32_t(wide.size()), 1, nullptr, 0, &w, &h, &t), 0);
  EXPECT_EQ(w, 16000);
  // The output is large enough, which leaves the work area as the only limit. One row here takes
  // 16,000 * 4 = 64,000 bytes, against 3,200 for the 800-pixel picture below.
  std::vector<uint8_t> big(size_t(16000) * 2 * 4);
  EXPECT_EQ(tmq_hml_DecodePng(wide.data(), int32_t(wide.size()), 1, big.data(), uint32_t(big.size()), &w, &h, &t),
            1006);
  // A full-screen RGBA picture fits.
  const std::vector<uint8_t> screen = ReadAll(MakeTyped("screen.png", "-size 800x480 -seed 3 plasma: -alpha set", "PNG32"));
  // These 1,536,000 bytes belong to the caller. They are far more than the work area, so finished
  // pixels do not count against it.
  std::vector<uint8_t> pixels(800 * 480 * 4);
  EXPECT_EQ(tmq_hml_DecodePng(screen.data(), int32_t(screen.size()), 1, pixels.data(), uint32_t(pixels.size()), &w,
                              &h, &t),
            0);
}

TEST_F(ImageTest, PngFromEngineFilesAndFirstColour) {
  const std::string file = MakeTyped("icon.png", "-size 16x8 xc:'#1E90FF' -fill '#FF7F00' -draw 'rectangle 8,0 15,7' "
                                                 "-colors 2 -define png:bit-depth=1",
                                     "PNG8");
  const std::vector<uint8_t> png = ReadAll(file);
  // The answer is 0xRRGGBB and matches the colour of the left half.
  EXPECT_EQ(tmq_hml_PngFirstColour(png.data(), int32_t(png.size()), 1), 0x1E90FF);
  void* fh = tmq_hml_HostFileOpen(file.c_str(), "rb");
  ASSERT_NE(fh, nullptr);
  std::vector<uint8_t> out(16 * 8 * 3);
  int32_t w, h, t;
  EXPECT_EQ(tmq_hml_DecodePng(fh, int32_t(png.size()), TQHML_SRC_FILE, out.data(), uint32_t(out.size()), &w, &h, &t), 0);
  // Pixel 12 of the first row lies in the right half, columns 8 to 15, so its red and green come
  // from FF7F00.
  EXPECT_EQ(out[3 * 12 + 0], 0xFF);
  EXPECT_EQ(out[3 * 12 + 1], 0x7F);
  // The decoding above has moved the file position, so the test goes back to the start before it
  // decodes again.
  tmq_hml_HostFileSeek(fh, 0, 0);
  // A file that delivers fewer bytes than the size claims.
  EXPECT_EQ(tmq_hml_DecodePng(fh, int32_t(png.size()) + 4096, TQHML_SRC_FILE, out.data(), uint32_t(out.size()), &w,
                              &h, &t),
            0);  // the image ends before the missing bytes are needed
  tmq_hml_HostFileSeek(fh, 0, 0);
  // The size bounds the reading even though the file holds more. After the 33 bytes of signature
  // and header only 7 are left, fewer than the 8 that open the next chunk.
  EXPECT_EQ(tmq_hml_DecodePng(fh, 40, TQHML_SRC_FILE, out.data(), uint32_t(out.size()), &w, &h, &t), 1006);
  tmq_hml_HostFileClose(fh);
  const std::vector<uint8_t> rgb = ReadAll(MakeTyped("rgb.png", "-size 4x4 xc:red", "PNG24"));
  // A truecolour file carries no palette to take a colour from, so the answer is -1 although its
  // pixels are plain red.
  EXPECT_EQ(tmq_hml_PngFirstColour(rgb.data(), int32_t(rgb.size()), 1), -1);
  // A callback can stop the rows.
  int calls = 0;
  // The callback returns 1 on its third call, and any later row of the eight would raise the count
  // past 3. Stopping is the caller's choice and not an error, so the result is still 0.
  EXPECT_EQ(tmq_hml_DecodePngRows(png.data(), int32_t(png.size()), 1,
                                  [](const uint8_t*, int32_t, int32_t, int32_t, void* u) -> int32_t {
                                    return ++*static_cast<int*>(u) == 3;
                                  },
                                  &calls),
            0);
  EXPECT_EQ(calls, 3);
}

TEST_F(ImageTest, JpegDecodesCloseToImageMagick) {
  const std::string file = Make("photo.jpg", "-size 96x64 -seed 3 plasma: -quality 92");
  const std::vector<uint8_t> jpg = ReadAll(file);
  const std::vector<uint8_t> ref = Reference(file, "rgb");
  int32_t w = 0, h = 0;
  ASSERT_EQ(tmq_hml_JpegInfo(jpg.data(), uint32_t(jpg.size()), &w, &h), 0);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);
  ASSERT_EQ(ref.size(), size_t(w * h * 3));
  // The buffer counts pixels while the decoder takes its capacity in bytes, hence the factor 2
  // below. The picture needs 96 * 64 * 2 = 12,288 bytes, and 12,287 are refused with 1001.
  std::vector<uint16_t> px(size_t(w * h));
  EXPECT_EQ(tmq_hml_JpegToRgb565(jpg.data(), uint32_t(jpg.size()), px.data(), uint32_t(px.size() * 2 - 1), 0, &w, &h),
            1001);
  ASSERT_EQ(tmq_hml_JpegToRgb565(jpg.data(), uint32_t(jpg.size()), px.data(), uint32_t(px.size() * 2), 0, &w, &h), 0);
  // The fast integer transform differs from ImageMagick's accurate one by a
  // few levels: every channel within 2 steps of its 5- or 6-bit value, and
  // on average well within one.
  double sum = 0;
  int worst = 0;
  for (int i = 0; i < w * h; ++i) {
    // The reference is cut to 16 bits first, so the differences count in steps of the stored
    // format: 8 levels for red and blue, 4 for green.
    const uint16_t a = px[size_t(i)], b = To565(&ref[size_t(i) * 3]);
    const int d[3] = {std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                      std::abs((a & 31) - (b & 31))};
    for (int k : d) {
      sum += k;
      worst = std::max(worst, k);
    }
  }
  EXPECT_LE(worst, 2);
  // The mean runs over 96 * 64 * 3 = 18,432 channel values. It catches a small shift over the
  // whole picture, which the limit of 2 on a single value would let through.
  EXPECT_LT(sum / (w * h * 3), 0.5);
}

TEST_F(ImageTest, JpegThatIsNotRgbOrBroken) {
  const std::vector<uint8_t> grey = ReadAll(Make("grey.jpg", "-size 32x32 -seed 3 plasma: -colorspace gray"));
  const std::vector<uint8_t> cmyk = ReadAll(Make("cmyk.jpg", "-size 32x32 -seed 3 plasma: -colorspace cmyk"));
  std::vector<uint16_t> px(32 * 32);
  int32_t w, h;
  // One component or four: both are refused with 1002. The 2,048 bytes are exactly 32 * 32 * 2, so
  // capacity is not the reason.
  EXPECT_EQ(tmq_hml_JpegToRgb565(grey.data(), uint32_t(grey.size()), px.data(), 2048, 0, &w, &h), 1002);
  EXPECT_EQ(tmq_hml_JpegToRgb565(cmyk.data(), uint32_t(cmyk.size()), px.data(), 2048, 0, &w, &h), 1002);
  EXPECT_EQ(tmq_hml_JpegToRgb565Scaled(grey.data(), uint32_t(grey.size()), px.data(), 16, 16, &w, &h, 0, 0, 480, 60,
                                       230, 80, 35, 0),
            1002);
  // The size query does not look at the colour layout, so it succeeds on a file that the decoder
  // refuses.
  EXPECT_EQ(tmq_hml_JpegInfo(grey.data(), uint32_t(grey.size()), &w, &h), 0);
  std::vector<uint8_t> junk(64, 0x41);
  // Codes from 1001 up are the layer's own and those below 1000 come from libjpeg, so one return
  // value can carry both.
  const int32_t code = tmq_hml_JpegInfo(junk.data(), uint32_t(junk.size()), &w, &h);
  EXPECT_GT(code, 0);
  EXPECT_LT(code, 1000);  // the library's own message code
  EXPECT_EQ(tmq_hml_JpegToRgb565(junk.data(), uint32_t(junk.size()), px.data(), 2048, 0, &w, &h), code);
  // A truncated image still decodes (libjpeg pads it) or fails cleanly.
  const std::vector<uint8_t> photo = ReadAll(Make("p.jpg", "-size 32x32 -seed 3 plasma:"));
  // Only the first third of the file is passed on. Which outcome follows depends on where the cut
  // falls, so each allowed code is accepted.
  const int32_t rc = tmq_hml_JpegToRgb565(photo.data(), uint32_t(photo.size() / 3), px.data(), 2048, 0, &w, &h);
  EXPECT_TRUE(rc == 0 || rc < 1000 || rc == 1006) << rc;
}

TEST_F(ImageTest, LargeJpegStaysWithinTheImageArea) {
  // The interlace option makes the file progressive. Its coefficients must all be held until the
  // last scan: even with the colour channels halved both ways that is 4000 * 64 * 1.5 values of
  // two bytes, or 768,000 bytes.
  const std::vector<uint8_t> big = ReadAll(Make("big.jpg", "-size 4000x64 gradient:red-blue -interlace JPEG"));
  int32_t w, h;
  ASSERT_EQ(tmq_hml_JpegInfo(big.data(), uint32_t(big.size()), &w, &h), 0);
  std::vector<uint16_t> px(size_t(w) * size_t(h));
  const int32_t rc = tmq_hml_JpegToRgb565(big.data(), uint32_t(big.size()), px.data(), uint32_t(px.size() * 2), 0, &w, &h);
  // A progressive image of this size needs more than the 160 KB work area.
  EXPECT_NE(rc, 0);
  // The shortage may be reported as the layer's own code or as the library's message code.
  EXPECT_TRUE(rc == 1004 || rc < 1000) << rc;
  // A screen-sized baseline image decodes within it.
  const std::vector<uint8_t> screen = ReadAll(Make("screen.jpg", "-size 800x480 -seed 9 plasma: -quality 85"));
  // The new size is larger than before, 384,000 pixels against 256,000, so the buffer has to grow
  // before it is used again.
  px.assign(800 * 480, 0);
  EXPECT_EQ(tmq_hml_JpegToRgb565(screen.data(), uint32_t(screen.size()), px.data(), 800 * 480 * 2, 1, &w, &h), 0);
  EXPECT_EQ(tmq_hml_JpegToRgb565Scaled(screen.data(), uint32_t(screen.size()), px.data(), 400, 240, &w, &h, 1, 1,
                                       480, 60, 230, 80, 35, 0),
            0);
}

TEST_F(ImageTest, ScaledJpegCropsOrStretches) {
  // A horizontal gradient, 200 x 100.
  const std::string file = Make("grad.jpg", "-size 100x200 gradient:red-blue -rotate 90 -quality 95");
  const std::vector<uint8_t> jpg = ReadAll(file);
  const std::vector<uint8_t> ref = Reference(file, "rgb");
  int32_t sw = 0, sh = 0;
  auto red_at = [&](int x, int y) { return int(ref[(size_t(y) * 200 + size_t(x)) * 3]); };
  std::vector<uint16_t> t(100 * 100);
  // The target has the height of the source but half its width, so nothing is scaled and 50
  // columns fall away on each side. Target column 0 is source column 50, and column 99 is column
  // 149.
  ASSERT_EQ(tmq_hml_JpegToRgb565Scaled(jpg.data(), uint32_t(jpg.size()), t.data(), 100, 100, &sw, &sh, 0, 0, 480, 60,
                                       230, 80, 35, 0),
            0);
  // These two report the size of the source, not of the target.
  EXPECT_EQ(sw, 200);
  EXPECT_EQ(sh, 100);
  // The middle 100 columns of the 200 x 100 image.
  for (int x : {0, 50, 99}) EXPECT_NEAR((t[size_t(50 * 100 + x)] >> 11) * 8, red_at(50 + x, 50), 12) << x;
  std::vector<uint16_t> s(400 * 100);
  // A target wider than the source is stretched instead of cropped: column x comes from column x /
  // 2, so 399 reads from 199. The tolerance of 12 covers up to 7 levels lost in the 5-bit red,
  // plus the decoders' difference.
  ASSERT_EQ(tmq_hml_JpegToRgb565Scaled(jpg.data(), uint32_t(jpg.size()), s.data(), 400, 100, &sw, &sh, 0, 0, 480, 60,
                                       230, 80, 35, 0),
            0);
  for (int x : {0, 100, 250, 399}) EXPECT_NEAR((s[size_t(50 * 400 + x)] >> 11) * 8, red_at(x / 2, 50), 12) << x;
  // With the fade switched on, its first row must not lie below its last: 230 before 60 is refused
  // with 1003.
  EXPECT_EQ(tmq_hml_JpegToRgb565Scaled(jpg.data(), uint32_t(jpg.size()), s.data(), 400, 100, &sw, &sh, 0, 1, 480, 230,
                                       60, 80, 35, 0),
            1003);
}

TEST_F(ImageTest, FadeAndDither) {
  // A white picture would otherwise be stored with a single grey component, which the decoder
  // refuses with 1002.
  const std::vector<uint8_t> white = ReadAll(Make("white.jpg", "-size 64x64 xc:white -type TrueColor -quality 100"));
  std::vector<uint16_t> t(64 * 64);
  int32_t sw, sh;
  // The fade rows are given for a height of 480 and scaled to the target: 64 * 60 / 480 = 8 and 64
  // * 230 / 480 = 30. The strength is constant above row 8 and from row 30 on, and eases between
  // them.
  ASSERT_EQ(tmq_hml_JpegToRgb565Scaled(white.data(), uint32_t(white.size()), t.data(), 64, 64, &sw, &sh, 0, 1, 480, 60,
                                       230, 80, 35, 0),
            0);
  // Row 0: 80 % toward black (alpha 204): 255 - 203 = 52. From row 64*230/480 = 30 on: 35 % (alpha 89): 167.
  EXPECT_EQ(t[0], uint16_t((52 >> 3) << 11 | (52 >> 2) << 5 | (52 >> 3)));
  // The last row stands for the part after the fade: 167 becomes 20, 41 and 20 in the three
  // fields.
  EXPECT_EQ(t[size_t(63 * 64)], uint16_t((167 >> 3) << 11 | (167 >> 2) << 5 | (167 >> 3)));
  // In between the strength eases row by row.
  for (int y = 8; y < 31; ++y) EXPECT_GE(t[size_t(y * 64)] >> 11, t[size_t((y - 1) * 64)] >> 11) << y;

  // The level 130 is chosen to fall between two steps of the 5-bit red: 130 >> 3 is 16, which
  // stands for 128, and the next step stands for 136.
  const std::vector<uint8_t> grey =
      ReadAll(Make("grey.jpg", "-size 64x64 xc:'rgb(130,130,130)' -type TrueColor -quality 100"));
  std::vector<uint16_t> flat(64 * 64), dithered(64 * 64);
  int32_t w, h;
  ASSERT_EQ(tmq_hml_JpegToRgb565(grey.data(), uint32_t(grey.size()), flat.data(), 64 * 64 * 2, 0, &w, &h), 0);
  ASSERT_EQ(tmq_hml_JpegToRgb565(grey.data(), uint32_t(grey.size()), dithered.data(), 64 * 64 * 2, 1, &w, &h), 0);
  for (uint16_t p : flat) EXPECT_EQ(p, flat[0]);
  double mean = 0;
  std::set<uint16_t> distinct;
  // Dithering mixes neighbouring steps so that their average returns to the original level. The
  // mean must come near 130, though no single pixel can hold that value.
  for (uint16_t p : dithered) {
    mean += (p >> 11) * 8;
    distinct.insert(p);
  }
  mean /= dithered.size();
  EXPECT_GT(distinct.size(), 1u);
  EXPECT_NEAR(mean, 130.0, 2.0);
  // Without dithering the lost levels stay lost: the whole area sits at the step below 130.
  EXPECT_LT((flat[0] >> 11) * 8, 130);
}

TEST_F(ImageTest, RandomDamageNeverCrashes) {
  const std::vector<uint8_t> png = ReadAll(MakeTyped("f.png", "-size 40x30 -seed 2 plasma:", "PNG24"));
  const std::vector<uint8_t> jpg = ReadAll(Make("f.jpg", "-size 40x30 -seed 2 plasma:"));
  unsigned seed = 99;
  // A linear congruential generator with a fixed start, so each run damages the same bytes and a
  // failure can be repeated. The shift drops the low bits, which repeat with short periods.
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  // Four bytes per pixel leave room for RGBA, should the damage turn the colour type into one with
  // alpha. A header that claims larger dimensions must end in 1004.
  std::vector<uint8_t> out(40 * 30 * 4);
  std::vector<uint16_t> px(40 * 30);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> p = png, j = jpg;
    for (int k = 0, n = 1 + int(rnd() % 6); k < n; ++k) {
      p[rnd() % p.size()] = uint8_t(rnd());
      j[rnd() % j.size()] = uint8_t(rnd());
    }
    // Every fifth round also cuts the files short, down to as little as one byte.
    if (round % 5 == 0) {
      p.resize(1 + rnd() % p.size());
      j.resize(1 + rnd() % j.size());
    }
    int32_t w, h, t;
    const int32_t rp = tmq_hml_DecodePng(p.data(), int32_t(p.size()), 1, out.data(), uint32_t(out.size()), &w, &h, &t);
    EXPECT_TRUE(rp == 0 || rp == 1004 || rp == 1006 || rp == 1008) << rp;
    // The JPEG results are not compared, since damage can bring up many of the library's own
    // codes. What counts is that both calls return and stay within their buffers.
    tmq_hml_JpegToRgb565(j.data(), uint32_t(j.size()), px.data(), uint32_t(px.size() * 2), 1, &w, &h);
    tmq_hml_JpegToRgb565Scaled(j.data(), uint32_t(j.size()), px.data(), 20, 20, &w, &h, 1, 1, 480, 60, 230, 80, 35, 0);
  }
}
