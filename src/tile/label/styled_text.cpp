// Styled text: style passes, the glyph-buffer check and the four blitters.
#include "tile/label/styled_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hml/porting.h"
#include "tile/raster/pixel_mix.h"
#include "util/byte_io.h"

// Both drawing paths get their glyphs here. Naming the porting renderer outright works like
// passing null: the cells are cleared, up to the smaller of their size and the capacity. Any other
// renderer gets the buffer uncleared and must write every cell itself. The result may be null, in
// which case the callers draw nothing.
uint8_t* tmq_tile_RenderGlyphs(TmqGlyphRenderFn render, const char16_t* text, int32_t size, int32_t capacity,
                               uint8_t* buffer) {
  if (render == nullptr || render == tmq_port_RenderTextGlyphs) {
    const int64_t bytes = tmq_tile_GlyphBytes(text, size);
    if (buffer != nullptr && bytes > 0) std::memset(buffer, 0, static_cast<size_t>(std::min<int64_t>(bytes, capacity)));
    render = tmq_port_RenderTextGlyphs;
  }
  return render(text, size, capacity, buffer);
}

namespace {

constexpr int32_t kCoverageSize = 20;  // from this size glyphs carry coverage bytes

struct Rgb {
  uint32_t r, g, b;
};
// Colours hold red in the lowest byte: 0x0000FF is pure red.
Rgb split(uint32_t c) { return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}; }
// The weights add up to 255 but the division is by 256, so results fall slightly low: 255 over 255
// at a = 128 gives 254. That is why full coverage is mostly written directly instead of mixed.
uint32_t mix(uint32_t src, uint32_t dst, uint32_t a) { return (src * a + dst * (255 - a)) / 256; }

enum class Format { k16, k24, k32, k32Argb };

// Writes colour c at coverage a (1..255) into one pixel.
void put(Format f, bool swapped, uint8_t* p, uint32_t colour, uint32_t a) {
  const Rgb c = split(colour);
  switch (f) {
    // The stored 5- and 6-bit channels are shifted up to 8 bits for mixing, so a full red of 31
    // counts as 248. The swap flag has no effect on this format.
    case Format::k16: {
      const uint16_t old = rd_u16(p);
      uint32_t r = c.r, g = c.g, b = c.b;
      if (a < 255) {
        r = mix(c.r, ((old >> 11) & 0x1F) << 3, a);
        g = mix(c.g, ((old >> 5) & 0x3F) << 2, a);
        b = mix(c.b, (old & 0x1F) << 3, a);
      }
      wr_u16(p, static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
      return;
    }
    case Format::k24: {
      // Swapped windows keep blue in the first byte and red in the third; green stays in the
      // middle.
      uint8_t* rp = swapped ? p + 2 : p;
      uint8_t* bp = swapped ? p : p + 2;
      *rp = static_cast<uint8_t>(a < 255 ? mix(c.r, *rp, a) : c.r);
      p[1] = static_cast<uint8_t>(a < 255 ? mix(c.g, p[1], a) : c.g);
      *bp = static_cast<uint8_t>(a < 255 ? mix(c.b, *bp, a) : c.b);
      return;
    }
    case Format::k32: {
      uint8_t* rp = swapped ? p + 2 : p;
      uint8_t* bp = swapped ? p : p + 2;
      if (a >= 255) {
        *rp = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), *bp = static_cast<uint8_t>(c.b);
        p[3] = 0xFF;
        return;
      }
      const uint32_t d = p[3];
      // An empty pixel has nothing to mix with, so it takes the plain colour and keeps the
      // coverage as its alpha.
      if (d == 0) {
        *rp = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), *bp = static_cast<uint8_t>(c.b);
        p[3] = static_cast<uint8_t>(a);
        return;
      }
      // A partly transparent pixel is first flattened: with alpha 128 a channel of 100 becomes 50
      // + 127 = 177. The text is then mixed over that, and the pixel ends up opaque.
      uint32_t ch[3] = {*rp, p[1], *bp};
      if (d < 255)
        for (uint32_t& v : ch) v = d * v / 256 + 255 - d;  // the pixel laid over white
      *rp = static_cast<uint8_t>(mix(c.r, ch[0], a));
      p[1] = static_cast<uint8_t>(mix(c.g, ch[1], a));
      *bp = static_cast<uint8_t>(mix(c.b, ch[2], a));
      p[3] = 0xFF;
      return;
    }
    case Format::k32Argb: {
      uint8_t src[4];
      // Swapping exchanges the red and blue bytes, so 0x0000FF becomes 0xFF0000. The coverage goes
      // into the top byte as the source alpha for the blend.
      const uint32_t word = swapped ? ((colour & 0xFF00) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF))
                                    : (colour & 0xFFFFFF);
      wr_u32(src, word | (a << 24));
      tmq_tile_BlendArgbPixel(p, src);
      return;
    }
  }
}

// Corners and clip are both inclusive. The top byte of the colour acts as the coverage of the
// whole box, so a half-transparent background mixes with the map beneath.
void fill_box(Format f, bool swapped, const TmqMapWindow& w, const TmqWindowRect& clip, int32_t x0, int32_t y0,
              int32_t x1, int32_t y1, uint32_t colour) {
  const uint32_t alpha = colour >> 24;
  if (alpha == 0) return;  // no alpha: no background
  const int bpp = w.PixelType();
  for (int32_t y = y0 > clip.top ? y0 : clip.top; y <= y1 && y <= clip.bottom; ++y)
    for (int32_t x = x0 > clip.left ? x0 : clip.left; x <= x1 && x <= clip.right; ++x)
      put(f, swapped, w.pixelBuffer + static_cast<int64_t>(y) * w.stride + static_cast<int64_t>(x) * bpp,
          colour & 0xFFFFFF, alpha);
}

// Draws the background box and then the glyphs over it. It does no checks of its own on the
// buffer: the caller must have made sure that the glyphs fit and that the format matches the
// window's pixel type.
void blit(Format f, TmqTextTarget* t, int32_t x, int32_t y, int32_t w, int32_t s, uint32_t colour,
          uint32_t background, const uint8_t* glyphs, const char16_t* text) {
  const TmqMapWindow& win = *t->window;
  const bool swapped = ((win.flags >> kWindowSwapShift) & 3u) != 0;
  const TmqWindowRect& clip = t->textClip;
  fill_box(f, swapped, win, clip, x, y, x + w - 1, y + s - 1, background);
  const int32_t row0 = y > clip.top ? y : clip.top;
  const int32_t row1 = y + s - 1 < clip.bottom ? y + s - 1 : clip.bottom;
  if (row0 > row1) return;
  const int bpp = win.PixelType();  // pixel types 2, 3 and 4 are 2, 3 and 4 bytes wide
  const bool bits = s < kCoverageSize;
  int32_t pen = x;
  int64_t at = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    // The pen only moves right, so once it is past the clip no later character can show.
    if (pen > clip.right) break;
    const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
    const int32_t row_bytes = bits ? (adv + 7) / 8 : adv;
    const uint8_t* g = glyphs + at;
    // The read position moves on even for characters left of the clip, or the later ones would be
    // drawn from the wrong cells. At size 16 an 'A' takes 16 rows of 1 byte, a character from 128
    // up 16 rows of 2 bytes.
    at += static_cast<int64_t>(row_bytes) * s;
    if (pen + adv - 1 >= clip.left) {
      // First and last visible column of the glyph: with the pen at 10 and the clip starting at
      // 13, drawing begins at column 3.
      const int32_t c0 = pen < clip.left ? clip.left - pen : 0;
      const int32_t c1 = pen + adv - 1 > clip.right ? clip.right - pen : adv - 1;
      for (int32_t row = row0; row <= row1; ++row) {
        const uint8_t* src = g + static_cast<int64_t>(row - y) * row_bytes;
        uint8_t* dst = win.pixelBuffer + static_cast<int64_t>(row) * win.stride;
        for (int32_t col = c0; col <= c1; ++col) {
          // Column 10 of a 1-bit row is byte 1, mask 0x20. Set bits count as full coverage, so
          // both glyph kinds share the code below.
          const uint32_t a = bits ? ((src[col >> 3] & (0x80 >> (col & 7))) ? 255u : 0u) : src[col];
          if (a == 0) continue;
          put(f, swapped, dst + static_cast<int64_t>(pen + col) * bpp, colour & 0xFFFFFF, a);
        }
      }
    }
    pen += adv;
  }
}

}  // namespace

// Odd sizes round down, so 15 gives 7 for the narrow characters. Each UTF-16 unit is measured by
// itself, so a surrogate pair takes two full advances.
int32_t tmq_tile_GlyphAdvance(char16_t c, int32_t size) { return c < 128 ? size / 2 : size; }

// Uses the same advances as the pen in the blitters, so the background box ends where the last
// glyph does. A null text has width 0.
int32_t tmq_tile_MeasureStyledText(const char16_t* text, int32_t size) {
  int32_t w = 0;
  for (const char16_t* c = text; c != nullptr && *c != 0; ++c) w += tmq_tile_GlyphAdvance(*c, size);
  return w;
}

// Must follow the cell layout the blitters read, as the fit check relies on it. "AB" takes 2 * 16
// * 1 = 32 bytes at size 16, and 2 * 20 * 10 = 400 at size 20, where coverage bytes begin.
int64_t tmq_tile_GlyphBytes(const char16_t* text, int32_t size) {
  int64_t n = 0;
  for (const char16_t* c = text; c != nullptr && *c != 0; ++c) {
    const int32_t adv = tmq_tile_GlyphAdvance(*c, size);
    n += static_cast<int64_t>(size) * (size < kCoverageSize ? (adv + 7) / 8 : adv);
  }
  return n;
}

int tmq_tile_RenderTextImage(TmqTextTarget* t, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
                             uint32_t background, int32_t s) {
  if (text == nullptr) return -2;
  if (t == nullptr || t->window == nullptr) return -2;
  const TmqWindowRect& clip = t->textClip;
  if (x > clip.right || y > clip.bottom || y + s < clip.top) return 0;
  const int32_t w = tmq_tile_MeasureStyledText(text, s);
  if (x + w < clip.left) return 0;
  // The glyphs must fit the buffer: s rows per character of (advance + 7) / 8
  // bytes (1-bit glyphs) or advance bytes (coverage glyphs).
  if (t->glyphBuffer == nullptr || tmq_tile_GlyphBytes(text, s) > t->glyphBufferSize) return 0;
  Format f;
  // The format is settled before beforeText runs, so the -3 return cannot leave that callback
  // without its afterText.
  switch (t->window->PixelType()) {
    case 2: f = Format::k16; break;
    case 3: f = Format::k24; break;
    case 4: f = (t->window->flags & kWindowArgb) ? Format::k32Argb : Format::k32; break;
    default: return -3;
  }
  if (t->beforeText && t->callbackData) t->beforeText(t->callbackData);
  const uint8_t* glyphs = tmq_tile_RenderGlyphs(t->renderGlyphs, text, s, t->glyphBufferSize, t->glyphBuffer);
  if (glyphs != nullptr) blit(f, t, x, y, w, s, colour, background, glyphs, text);
  // Runs even when no glyphs came back, to match the beforeText call. Neither callback is made
  // while callbackData is null.
  if (t->afterText && t->callbackData) t->afterText(t->callbackData);
  return 0;
}

namespace {

// The halo of a text in one go: the eight one-pixel offset passes of the halo
// colour, applied pixel by pixel in pass order over the area they cover, from one
// rendering of the glyphs. Each pixel sees the same blends in the same order as
// eight separate passes would give it, so the result is the same; 1-bit glyphs
// blend at full coverage, where one write stands for all.
constexpr int kHaloOffsets[8][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

void blit_halo(Format f, TmqTextTarget* t, int32_t x, int32_t y, int32_t w, int32_t s, uint32_t halo,
               const uint8_t* glyphs, const char16_t* text) {
  const TmqMapWindow& win = *t->window;
  const bool swapped = ((win.flags >> kWindowSwapShift) & 3u) != 0;
  const TmqWindowRect& clip = t->textClip;
  // The halo reaches one pixel beyond the text and looks one pixel further for its neighbours. At
  // the right edge X is w + 1, so the read at X + 2 hits w + 3, the last column of q.
  const bool bits = s < kCoverageSize;
  // The text's coverage with two empty pixels on every side.
  const int32_t qw = w + 4, qh = s + 4;
  // Kept per thread so that its memory is reused from text to text; assign sets the whole area
  // back to zero each time.
  thread_local std::vector<uint8_t> q;
  q.assign(static_cast<size_t>(qw) * qh, 0);
  int32_t pen = 0;
  int64_t at = 0;
  for (const char16_t* c = text; *c != 0; ++c) {
    const int32_t adv = tmq_tile_GlyphAdvance(*c, s);
    const int32_t row_bytes = bits ? (adv + 7) / 8 : adv;
    const uint8_t* g = glyphs + at;
    at += static_cast<int64_t>(row_bytes) * s;
    for (int32_t row = 0; row < s; ++row) {
      const uint8_t* src = g + static_cast<int64_t>(row) * row_bytes;
      uint8_t* dst = q.data() + static_cast<int64_t>(row + 2) * qw + 2 + pen;
      for (int32_t col = 0; col < adv; ++col)
        dst[col] = bits ? ((src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0) : src[col];
    }
    pen += adv;
  }
  // Halo pixel (X, Y) of the area from (x - 1, y - 1) takes the pass of offset o
  // at text pixel (X - 1 - ox, Y - 1 - oy), which is q at (X + 1 - ox, Y + 1 - oy).
  int offs[8];
  // Distances from q at (X, Y) to the text pixel each pass would draw there. Offset {0, -1} gives
  // 2 * qw + 1, the pixel below: a pass shifted up inks the spot above its source.
  for (int k = 0; k < 8; ++k) offs[k] = (1 - kHaloOffsets[k][1]) * qw + (1 - kHaloOffsets[k][0]);
  // The area is one pixel larger than the text on each side, with inclusive ends, before the clip
  // cuts it.
  const int32_t x0 = x - 1 > clip.left ? x - 1 : clip.left, x1 = x + w < clip.right ? x + w : clip.right;
  const int32_t y0 = y - 1 > clip.top ? y - 1 : clip.top, y1 = y + s < clip.bottom ? y + s : clip.bottom;
  const int bpp = win.PixelType();
  if (bits) {
    // Full coverage: a halo pixel is drawn when any of its eight neighbours in the
    // text is inked. Its neighbours are the text columns X and X + 2 over rows
    // Y .. Y + 2 and the text pixels above and below it (q coordinates).
    thread_local std::vector<uint8_t> column;
    column.assign(static_cast<size_t>(qw), 0);
    for (int32_t py = y0; py <= y1; ++py) {
      const int32_t Y = py - (y - 1);
      const uint8_t* r0 = q.data() + static_cast<int64_t>(Y) * qw;
      const uint8_t* r1 = r0 + qw;
      const uint8_t* r2 = r1 + qw;
      // Joining three rows per column once leaves four lookups per halo pixel instead of eight.
      for (int32_t c = 0; c < qw; ++c) column[static_cast<size_t>(c)] = r0[c] | r1[c] | r2[c];
      uint8_t* row = win.pixelBuffer + static_cast<int64_t>(py) * win.stride;
      for (int32_t px = x0; px <= x1; ++px) {
        const int32_t X = px - (x - 1);
        // The middle pixel r1[X + 1] is left out, because no pass has a zero offset: an inked dot
        // with no inked neighbour gets no halo colour on itself.
        if ((column[static_cast<size_t>(X)] | column[static_cast<size_t>(X) + 2] | r0[X + 1] | r2[X + 1]) != 0)
          put(f, swapped, row + static_cast<int64_t>(px) * bpp, halo & 0xFFFFFF, 255);
      }
    }
    return;
  }
  for (int32_t py = y0; py <= y1; ++py) {
    uint8_t* row = win.pixelBuffer + static_cast<int64_t>(py) * win.stride;
    const uint8_t* base = q.data() + static_cast<int64_t>(py - (y - 1)) * qw;
    for (int32_t px = x0; px <= x1; ++px) {
      const uint8_t* p = base + (px - (x - 1));
      uint8_t* dst = row + static_cast<int64_t>(px) * bpp;
      // Passes add up, so none may be merged or left out. In a 24-bit window, a white halo with
      // two passes of coverage 128 takes a black channel to 127 and then to 190.
      for (int k = 0; k < 8; ++k) {
        const uint32_t a = p[offs[k]];
        if (a == 0) continue;
        put(f, swapped, dst, halo & 0xFFFFFF, a);
        if (bits) break;
      }
    }
  }
}

}  // namespace

// Kind 2 draws halo and text from one glyph rendering. Kind 5 draws only the halo that way and
// goes on to the shadow passes it shares with kind 4. Any other kind is a single pass, the only
// case that uses the frame colour.
int tmq_tile_DrawStyledText(TmqTextTarget* t, int kind, int32_t x, int32_t y, const char16_t* text, uint32_t colour,
                            uint32_t frame, uint32_t halo, int32_t size) {
  if (t == nullptr || t->window == nullptr) return -2;
  // A halo of the text's own colour would swallow the text, so it is inverted and keeps its top
  // byte: black on black gets a 0xFFFFFF halo.
  const uint32_t h = (halo & 0xFFFFFF) == (colour & 0xFFFFFF) ? (~colour & 0xFFFFFF) | (halo & 0xFF000000u) : halo;
  // The result of a pass is dropped, so an unsupported pixel type still ends in 0 here.
  auto pass = [&](int32_t px, int32_t py, uint32_t c, uint32_t bg) { tmq_tile_RenderTextImage(t, px, py, text, c, bg, size); };
  if (kind == 2 || kind == 5) {
    // The halo and (for the plain halo) the text from one rendering of the glyphs.
    if (text == nullptr) return 0;
    const TmqWindowRect& clip = t->textClip;
    const int32_t w = tmq_tile_MeasureStyledText(text, size);
    Format f;
    switch (t->window->PixelType()) {
      case 2: f = Format::k16; break;
      case 3: f = Format::k24; break;
      case 4: f = (t->window->flags & kWindowArgb) ? Format::k32Argb : Format::k32; break;
      default: return 0;
    }
    // Widened by one pixel per side, since the halo can be visible while the text itself is just
    // outside the clip. The size must be positive for the coverage area to have sensible
    // dimensions.
    const bool shown = x - 1 <= clip.right && y - 1 <= clip.bottom && y + size + 1 >= clip.top &&
                       x + w + 1 >= clip.left && size > 0;
    if (shown && t->glyphBuffer != nullptr && tmq_tile_GlyphBytes(text, size) <= t->glyphBufferSize) {
      if (t->beforeText && t->callbackData) t->beforeText(t->callbackData);
      const uint8_t* glyphs = tmq_tile_RenderGlyphs(t->renderGlyphs, text, size, t->glyphBufferSize, t->glyphBuffer);
      if (glyphs != nullptr) {
        blit_halo(f, t, x, y, w, size, h, glyphs, text);
        // The text is tested again without the extra pixel. Kind 5 leaves its text to the passes
        // below, where it has to come after the shadow. The background 0 has no alpha and so draws
        // no box.
        if (kind == 2 && x <= clip.right && y <= clip.bottom && y + size >= clip.top && x + w >= clip.left)
          blit(f, t, x, y, w, size, colour, 0, glyphs, text);
      }
      if (t->afterText && t->callbackData) t->afterText(t->callbackData);
    }
    if (kind == 2) return 0;
  }
  if (kind == 4 || kind == 5) {
    // The shadow goes first so that the text covers it. The text is then drawn twice, one pixel
    // apart, which thickens its strokes. Each pass clips, renders the glyphs and calls the
    // callbacks anew.
    pass(x + 2, y, h, 0);
    pass(x + 1, y + 1, h, 0);
    pass(x, y, colour, 0);
    pass(x + 1, y, colour, 0);
  } else {
    // The frame colour becomes the background box and shows only with a non-zero top byte:
    // 0xFF000000 is a solid black box, 0x00FFFFFF none.
    pass(x, y, colour, frame);
  }
  return 0;
}
