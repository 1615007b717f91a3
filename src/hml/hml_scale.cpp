// RGB565 scaling and shading, in integer 16.16 fixed point without allocation.
#include "hml/hml_scale.h"

#include <cstring>

namespace {

// Scales RGB565 pictures and shades them in place. The scaling functions view the source through
// Rows, either as it is or halved, and pass it to crop_copy or bilinear_fill, which write the
// target through put. tmq_hml_ScaleImage565 only works out sizes and offsets and leaves the pixels
// to tmq_hml_ResampleSelect. Halved rows are kept in g_line, one static pair shared by all calls,
// so scaling calls that halve must not run at the same time.
uint16_t g_line[2][kHmlLineBufferPixels];

inline int32_t r5(uint16_t p) { return (p >> 11) & 31; }
inline int32_t g6(uint16_t p) { return (p >> 5) & 63; }
inline int32_t b5(uint16_t p) { return p & 31; }
// Masks instead of clamping, so a channel above its range wraps; callers have to keep red and blue
// within 31 and green within 63.
inline uint16_t pack(int32_t r, int32_t g, int32_t b) { return uint16_t((r & 31) << 11 | (g & 63) << 5 | (b & 31)); }

// Adding 1 rounds up only from three quarters: channel values 1, 2, 2, 2 give 2, while 1, 1, 2, 2
// give 1.
inline uint16_t avg4(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  return pack((r5(a) + r5(b) + r5(c) + r5(d) + 1) >> 2, (g6(a) + g6(b) + g6(c) + g6(d) + 1) >> 2,
              (b5(a) + b5(b) + b5(c) + b5(d) + 1) >> 2);
}
inline uint16_t avg2(uint16_t a, uint16_t b) {
  return pack((r5(a) + r5(b)) >> 1, (g6(a) + g6(b)) >> 1, (b5(a) + b5(b)) >> 1);
}

// u and v are 0 to 255, and the four weights add up to 65536, so four equal pixels come back
// unchanged. With u 128, v 0 and reds 10 and 20, the mix of 80 and 160 is 120, which packs as 15.
inline uint16_t bilinear(uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br, uint32_t u, uint32_t v) {
  const uint32_t w00 = (256 - u) * (256 - v), w01 = u * (256 - v), w10 = (256 - u) * v, w11 = u * v;
  auto mix = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a * w00 + b * w01 + c * w10 + d * w11 + 0x7FFF) >> 16;
  };
  uint32_t r = mix(r5(tl) * 8u, r5(tr) * 8u, r5(bl) * 8u, r5(br) * 8u);
  uint32_t g = mix(g6(tl) * 4u, g6(tr) * 4u, g6(bl) * 4u, g6(br) * 4u);
  uint32_t b = mix(b5(tl) * 8u, b5(tr) * 8u, b5(bl) * 8u, b5(br) * 8u);
  return pack(int32_t(r >> 3), int32_t(g >> 2), int32_t(b >> 3));
}

// A negative key writes every pixel; otherwise pixels equal to the key leave the target as it was.
inline void put(uint16_t* dst, uint16_t px, int32_t key) {
  if (key < 0 || px != uint16_t(key)) *dst = px;
}

// The rows of a virtual source image: the source itself, or the source
// halved along rows, columns or both. Halved rows are made on demand in the
// two line buffers (row i in buffer i & 1), so two neighbouring rows are
// available at once.
struct Rows {
  const uint16_t* src;
  int32_t sw, sh;     // source size
  bool half_x, half_y, four;  // four: 2x2 average with rounding (else pair means)
  int32_t w, h;       // virtual size
  int32_t cached[2] = {-1, -1};

  Rows(const uint16_t* s, int32_t w0, int32_t h0, bool hx, bool hy, bool rounded_four)
      : src(s), sw(w0), sh(h0), half_x(hx), half_y(hy), four(rounded_four) {
    // An odd size drops its last column or row: 5 becomes 2.
    w = hx ? w0 / 2 : w0;
    h = hy ? h0 / 2 : h0;
  }
  // Has to be checked before row() is used, since halved rows are written into line buffers of
  // fixed length.
  bool fits() const { return (!half_x && !half_y) || w <= kHmlLineBufferPixels; }
  // The returned halved row lasts until another row of the same parity is asked for, so rows 4 and
  // 5 can be held together but 4 and 6 cannot.
  const uint16_t* row(int32_t i) {
    if (!half_x && !half_y) return src + size_t(i) * size_t(sw);
    uint16_t* buf = g_line[i & 1];
    if (cached[i & 1] == i) return buf;
    cached[i & 1] = i;
    if (half_y) {
      const uint16_t* a = src + size_t(2 * i) * size_t(sw);
      const uint16_t* b = a + sw;
      if (half_x) {
        for (int32_t x = 0; x < w; ++x)
          buf[x] = four ? avg4(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1])
                        : avg2(avg2(a[2 * x], a[2 * x + 1]), avg2(b[2 * x], b[2 * x + 1]));
      } else {
        for (int32_t x = 0; x < w; ++x) buf[x] = avg2(a[x], b[x]);
      }
    } else {
      const uint16_t* a = src + size_t(i) * size_t(sw);
      for (int32_t x = 0; x < w; ++x) buf[x] = avg2(a[2 * x], a[2 * x + 1]);
    }
    return buf;
  }
};

// Does no bounds checks; the caller makes sure that the window lies inside the virtual image.
void crop_copy(Rows& rows, uint16_t* target, int32_t xo, int32_t yo, int32_t tw, int32_t th, int32_t key) {
  for (int32_t y = 0; y < th; ++y) {
    const uint16_t* s = rows.row(yo + y) + xo;
    uint16_t* d = target + size_t(y) * size_t(tw);
    for (int32_t x = 0; x < tw; ++x) put(d + x, s[x], key);
  }
}

void bilinear_fill(Rows& rows, uint16_t* target, int32_t scaled_w, int32_t scaled_h, int32_t xo, int32_t yo,
                   int32_t tw, int32_t th, int32_t key) {
  // Source distance per target pixel in 16.16. Going from 5 columns to 10 gives 26214 + 1; target
  // column 9 then lies at 235935, which is source column 3 with a fraction of 153/256.
  const uint32_t step_x = uint32_t((int64_t(rows.w - 1) * 65536) / scaled_w) + 1;
  const uint32_t step_y = uint32_t((int64_t(rows.h - 1) * 65536) / scaled_h) + 1;
  uint32_t pos_y = uint32_t(yo) * step_y;
  for (int32_t y = 0; y < th; ++y, pos_y += step_y) {
    int32_t y0 = int32_t(pos_y >> 16);
    // Holds the index inside the source however far the extra 1 per step adds up. At the last row
    // the neighbour is the row itself.
    if (y0 > rows.h - 1) y0 = rows.h - 1;
    int32_t y1 = y0 + 1 < rows.h ? y0 + 1 : y0;
    // y0 and y1 are equal or adjacent, so fetching the second row does not overwrite the first in
    // the line buffers.
    const uint16_t* top = rows.row(y0);
    const uint16_t* bottom = rows.row(y1);
    const uint32_t v = (pos_y >> 8) & 0xFF;
    uint16_t* d = target + size_t(y) * size_t(tw);
    uint32_t pos_x = uint32_t(xo) * step_x;
    for (int32_t x = 0; x < tw; ++x, pos_x += step_x) {
      int32_t x0 = int32_t(pos_x >> 16);
      if (x0 > rows.w - 1) x0 = rows.w - 1;
      int32_t x1 = x0 + 1 < rows.w ? x0 + 1 : x0;
      // The key is compared after blending, so pixels mixed from key and picture colours are
      // written.
      put(d + x, bilinear(top[x0], top[x1], bottom[x0], bottom[x1], (pos_x >> 8) & 0xFF, v), key);
    }
  }
}

}  // namespace

// Keeps the top 5, 6 and 5 bits of the channels: 0xFF00FF becomes 0xF81F. Different 24-bit keys
// can therefore fall on the same narrowed key.
int32_t tmq_hml_NarrowKey(int32_t key) {
  if (key == -1) return -1;
  uint32_t k = uint32_t(key);
  return int32_t(((k >> 19) << 11) | (((k >> 10) & 0x3F) << 5) | ((k >> 3) & 0x1F)) & 0xFFFF;
}

// sw and sh are the size the whole picture would have after scaling, and the target is a tw by th
// window cut from it at xo, yo. Returns 0, or 1003 with the target untouched.
int32_t tmq_hml_ResampleSelect(const uint16_t* source, int32_t width, int32_t height, int32_t halve,
                               int32_t interpolate, uint16_t* target, int32_t sw, int32_t sh, int32_t xo,
                               int32_t yo, int32_t tw, int32_t th, int32_t key) {
  if (source == nullptr || target == nullptr || width <= 0 || height <= 0 || tw <= 0 || th <= 0 || xo < 0 ||
      yo < 0 || sw <= 0 || sh <= 0 || xo + tw > sw || yo + th > sh)
    return 1003;
  Rows rows(source, width, height, halve != 0, halve != 0, true);
  if (!rows.fits() || rows.w <= 0 || rows.h <= 0) return 1003;
  if (!interpolate) {
    // Without interpolation pixels are copied one to one, so the window must also fit the real or
    // halved source, whatever sw and sh say.
    if (xo + tw > rows.w || yo + th > rows.h) return 1003;
    crop_copy(rows, target, xo, yo, tw, th, key);  // CropCopy565 / HalveCrop565
  } else {
    bilinear_fill(rows, target, sw, sh, xo, yo, tw, th, key);  // BilinearCrop565 / HalveBilinearCrop565
  }
  return 0;
}

// Fills the target completely, keeps the aspect ratio and cuts the overhang evenly from both
// sides.
int32_t tmq_hml_ScaleImage565(const uint16_t* source, int32_t w, int32_t h, uint16_t* target, int32_t c,
                              int32_t d, int32_t colour_key) {
  if ((w & 1) || (h & 1)) return 1003;
  if (source == nullptr || target == nullptr || w <= 0 || h <= 0 || c <= 0 || d <= 0) return 1003;
  const int32_t key = tmq_hml_NarrowKey(colour_key);
  // Width already matches, so only rows are cut: from 100 rows to 80 the copy starts at row 10.
  if (w == c && h >= d) return tmq_hml_ResampleSelect(source, w, h, 0, 0, target, w, h, 0, (h - d) / 2, c, d, key);
  if (w >= c && h == d) return tmq_hml_ResampleSelect(source, w, h, 0, 0, target, w, h, (w - c) / 2, 0, c, d, key);
  if (w >= c && h >= d && w >= 2 * c && h >= 2 * d) {
    const int64_t g = w / 2, f = h / 2;
    // Size the halved picture takes when one side is fitted, rounded to nearest. For 800x600 to
    // 300x200 hw is 267 and hh 225; 267 would not cover 300 columns, so the width is fitted and 12
    // rows are skipped at the top.
    const int32_t hw = int32_t((int64_t(d) * g + h / 4) / f);
    const int32_t hh = int32_t((int64_t(c) * f + w / 4) / g);
    if (c == g || d == f)
      return tmq_hml_ResampleSelect(source, w, h, 1, 0, target, int32_t(g), int32_t(f),
                                    d == f ? int32_t((g - c) / 2) : 0, int32_t((f - d) / 2), c, d, key);
    if (c < hw) return tmq_hml_ResampleSelect(source, w, h, 1, 1, target, hw, d, (hw - c) / 2, 0, c, d, key);
    return tmq_hml_ResampleSelect(source, w, h, 1, 1, target, c, hh, 0, (hh - d) / 2, c, d, key);
  }
  // The same choice without halving: 640x480 to 480x400 gives sw 533 and sh 360, so the height is
  // fitted and the copy starts at column 26.
  const int32_t sw = int32_t((h / 2 + int64_t(w) * d) / h);
  const int32_t sh = int32_t((w / 2 + int64_t(h) * c) / w);
  if (c >= sw) return tmq_hml_ResampleSelect(source, w, h, 0, 1, target, c, sh, 0, (sh - d) / 2, c, d, key);
  return tmq_hml_ResampleSelect(source, w, h, 0, 1, target, sw, d, (sw - c) / 2, 0, c, d, key);
}

void tmq_hml_ResampleImage565(const uint16_t* source, int32_t w, int32_t h, uint16_t* target, int32_t c,
                              int32_t d) {
  if (source == nullptr || target == nullptr || w <= 0 || h <= 0 || c <= 0 || d <= 0) return;
  // Each axis is halved on its own, as the aspect ratio is not kept: 1000x300 to 400x200 halves
  // only the columns.
  const bool hx = w / 2 >= c, hy = h / 2 >= d;
  // Stretch565, StretchHalveRows565, StretchHalveColumns565, StretchHalveBoth565.
  Rows rows(source, w, h, hx, hy, true);
  if (!rows.fits() || rows.w <= 0 || rows.h <= 0) return;
  bilinear_fill(rows, target, c, d, 0, 0, c, d, -1);
}

// Blends the picture towards colour: start_percent above the band, a ramp inside it, end_percent
// below. Returns 1 without changes when the arguments are refused.
int32_t tmq_hml_FilterImage(uint16_t* pixels, int32_t width, int32_t height, int32_t reference_height,
                            int32_t band_start_row, int32_t band_end_row, int32_t start_percent,
                            int32_t end_percent, uint32_t colour) {
  if (pixels == nullptr || width < 10 || height < 10 || start_percent < 1 || start_percent > 100 ||
      end_percent < 1 || end_percent > 100)
    return 1;
  if (reference_height < 1) reference_height = 1;
  auto clamp_row = [&](int64_t r) { return int32_t(r < 0 ? 0 : (r > height ? height : r)); };
  // Band rows are given on the scale of reference_height: row 100 of 480 becomes row 50 in a
  // picture 240 high.
  const int32_t b1 = clamp_row(int64_t(height) * band_start_row / reference_height);
  const int32_t b2 = clamp_row(int64_t(height) * band_end_row / reference_height);
  const int32_t a1 = start_percent * 256 / 100, a2 = end_percent * 256 / 100;
  const int32_t tr = int32_t(colour >> 16) & 0xFF, tg = int32_t(colour >> 8) & 0xFF, tb = int32_t(colour) & 0xFF;
  auto fine = [&](uint16_t* row, int32_t alpha) {
    for (int32_t x = 0; x < width; ++x) {
      int32_t r = r5(row[x]), g = g6(row[x]), b = b5(row[x]);
      // The shift of 11 removes the 256 of alpha and the factor 8 of the channel: red 10 towards
      // 255 at alpha 128 adds 22400 >> 11 = 10.
      r = (r + ((alpha * (tr - r * 8)) >> 11)) & 31;
      g = (g + ((alpha * (tg - g * 4)) >> 10)) & 63;
      b = (b + ((alpha * (tb - b * 8)) >> 11)) & 31;
      row[x] = pack(r, g, b);
    }
  };
  for (int32_t y = 0; y < b1; ++y) fine(pixels + size_t(y) * size_t(width), a1);
  // The division is reached only when the band has rows, so b2 - b1 is not zero here.
  for (int32_t y = b1; y < b2; ++y) fine(pixels + size_t(y) * size_t(width), a1 + ((y - b1) * (a2 - a1)) / (b2 - b1));
  // Starts at b1 when the band is empty or reversed, so no row is shaded twice. The shifts are
  // split in two here but give the same values as fine with a2.
  for (int32_t y = b2 > b1 ? b2 : b1; y < height; ++y) {
    uint16_t* row = pixels + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      int32_t r = r5(row[x]) * 8, g = g6(row[x]) * 4, b = b5(row[x]) * 8;
      r += (a2 * (tr - r)) >> 8;
      g += (a2 * (tg - g)) >> 8;
      b += (a2 * (tb - b)) >> 8;
      row[x] = pack(r >> 3, g >> 2, b >> 3);
    }
  }
  return 0;
}
