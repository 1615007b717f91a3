// Text measuring, fitting and drawing of the facade (slots 10-14, 58-62): in
// the renderer's text mode glyph advances are fixed (half the size below code
// 128, else the size) and runs are drawn by the renderer's text drawing; in
// GDI mode they are measured and drawn through the windows' GDI surfaces.
// Texts are aligned in an area, wrapped into lines and drawn with a character
// spacing; GBK texts are converted into the facade's text buffer first.
#include "ui/draw/text_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tile/tile.h"
#include "ui/draw/gdi_text.h"
#include "ui/draw/gfx.h"
#include "ui/draw/window_ids.h"
#include "util/textconv.h"

namespace {

// Right wins over centre and bottom over vertical centre when both are set, because the drawing
// tests them in that order.
constexpr uint32_t kAlignCentre = 1u << 0, kAlignVCentre = 1u << 1, kAlignRight = 1u << 2, kAlignBottom = 1u << 3;
constexpr uint32_t kWrap = 1u << 4;
constexpr int kStackLines = 32;  // line table entries kept on the stack
constexpr char16_t kEllipsis[] = u"..";

// The one text buffer of the facade (the UI thread under the core lock).
char16_t g_text[kTmqTextScratch];

// The mode bits are masked and compared as a whole. Without a core the answer is false, so
// measuring falls back to the fixed widths.
bool GdiMode() {
  const TmqCore* core = tmq_hc_GetCore();
  return core != nullptr && (core->flags & kCoreTextModeBits) == kCoreTextModeGdi;
}

// Counts UTF-16 units, so a surrogate pair counts as two. The text must not be null.
int32_t Length(const char16_t* t) {
  int32_t n = 0;
  while (t[n] != 0) ++n;
  return n;
}

// Size 16 gives 8 for 'A' and 16 for a Chinese character; an odd size rounds the half down, 15 to
// 7.
int32_t CharWidthFixed(char16_t c, int32_t size) { return c < 128 ? size / 2 : size; }

// The width of one character in the current mode; -1 when GDI fails.
int32_t CharWidth(char16_t c, int32_t size, int window) {
  if (!GdiMode()) return CharWidthFixed(c, size);
  const char16_t one[2] = {c, 0};
  TmqRect16 a{0, 0, 0, 0};
  if (tmq_ui_GdiMeasureText(one, size, &a, window) != 0) return -1;
  // The measured rectangle is inclusive, hence the + 1.
  return a.right - a.left + 1;
}

int MainWindow() {
  const TmqTileRenderer* r = tmq_ui_Renderer();
  return r != nullptr ? r->mainWindow : 0;
}

// Measures count characters of text (-1: to the terminator).
int MeasureRun(const char16_t* text, int32_t count, int32_t* width, int32_t* height, int32_t wrap, int32_t size,
               int32_t spacing, int window) {
  if (count < 0) count = Length(text);
  // The wrap width matters for line breaks alone: this measures one long run and does not break it
  // into lines.
  if (!GdiMode()) return tmq_ui_MeasureRunFixed(text, count, width, height, wrap, size, spacing);
  return tmq_ui_MeasureRunGdi(text, count, width, height, wrap, size, window);
}

// Draws count characters at (x, y), one character at a time when spaced.
void DrawRun(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* text, int32_t count, uint32_t colour,
             uint32_t background, int32_t size, int window) {
  char16_t part[kTmqTextScratch];
  // The drawing calls take a terminated string without a count, so the run is copied and closed
  // here. Runs are cut to 1023 units to leave room for the terminator.
  count = std::min<int32_t>(count, kTmqTextScratch - 1);
  std::memcpy(part, text, sizeof(char16_t) * count);
  part[count] = 0;
  // Blank lines of a wrapped text arrive with count 0 and end here.
  if (count == 0) return;
  if (GdiMode()) {
    // The rectangle is inclusive and 16 bits wide, so the far corner is start + size - 1.
    const TmqRect16 area{int16_t(x), int16_t(y), int16_t(x + width - 1), int16_t(y + height - 1)};
    tmq_ui_GdiDrawText(part, &area, colour, background, size, 0, window);
  } else {
    tmq_tile_DrawTextAtPixelsInWindow(tmq_ui_Renderer(), 0, x, y, part, colour, background, size, window);
  }
}

void DrawRunSpaced(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* text, int32_t count,
                   uint32_t colour, uint32_t background, int32_t size, int32_t spacing, int window) {
  // Without spacing the whole run goes out in one call.
  if (spacing == 0) return DrawRun(x, y, width, height, text, count, colour, background, size, window);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t w = CharWidthFixed(text[i], size);
    DrawRun(x, y, w, height, text + i, 1, colour, background, size, window);
    // The gap follows every character but the last: at size 16 with spacing 2, "AB" is drawn at x
    // and x + 10 and ends at x + 18.
    x += w + (i + 1 < count ? spacing : 0);
  }
}

// A line is a slice of g_text: start and count are in characters without the line break, width in
// pixels.
struct Line {
  int32_t start, count, width;
};

// The common walk of the plain and spaced drawing (spaced: no text offset,
// characters drawn one by one).
void DrawTextIn(int id, const char16_t* text, const TmqRect16* area, const TmqRect16* extraClip, uint32_t colour,
                uint32_t background, int32_t size, int32_t spacing, bool spaced, uint32_t flags) {
  if (text == nullptr || text[0] == 0 || area == nullptr) return;
  TmqGfxWindowCall call(id);
  if (call.Bad()) return;
  TmqCore* core = tmq_hc_GetCore();
  TmqTileRenderer* r = tmq_ui_Renderer();
  if (core == nullptr || r == nullptr) return;
  // The visible part is the core's clip, cut by the extra clip if there is one and then by the
  // area. If nothing is left, the function returns before it touches the window.
  TmqRect16 clip = core->clipRect, cut{};
  if (extraClip != nullptr) {
    TmqRect16 both{};
    if (tmq_ui_IntersectRect(&clip, extraClip, &both) == 0) return;
    clip = both;
  }
  if (tmq_ui_IntersectRect(area, &clip, &cut) == 0) return;
  TmqMapWindowInfo info{};
  // Read before the clip is changed: info keeps the old clip for the last line. From the next
  // SetWindowClip on there must be no early return, or the window would keep the narrowed clip.
  if (tmq_tile_GetWindowInfo(r, call.window, &info) != 0) return;
  const int window = call.window;
  tmq_tile_SetWindowClip(r, window, cut.left, cut.top, cut.right, cut.bottom);
  // The offsets enter the aligned positions only. A text at the left or top keeps the area's own
  // edge.
  const int16_t dx = spaced ? 0 : core->textOffsetX, dy = spaced ? 0 : core->textOffsetY;
  const int32_t areaWidth = area->right - area->left + 1, areaHeight = area->bottom - area->top + 1;
  auto draw = [&](int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* t, int32_t n) {
    if (spaced)
      DrawRunSpaced(x, y, w, h, t, n, colour, background, size, spacing, window);
    else
      DrawRun(x, y, w, h, t, n, colour, background, size, window);
  };
  const int32_t length = Length(text);
  int32_t W = 0, H = 0;
  // Without flags the run starts at the corner and needs no measuring; its line breaks are not
  // interpreted. Flags with nothing but an extra pitch set are not 0 and take the measured way.
  if (flags == 0) {
    draw(area->left, area->top, areaWidth, areaHeight, text, length);
  } else if (MeasureRun(text, -1, &W, &H, areaWidth, size, spaced ? spacing : 0, window) != 0) {
    // A failed measure draws nothing.
  } else if ((flags & kWrap) != 0 && area->right + 1 < W + area->left) {
    // The estimate sets how many lines are kept: W 2000 in an area of 100 gives 19 and a table of
    // 38, W 1000 gives 9 and the minimum of 32. Lines beyond the table are not drawn.
    const int32_t estimate = static_cast<int32_t>(static_cast<double>(W) / areaWidth * 0.99);
    // Line tables of 2e entries, at least the 32 a stack table holds.
    const int32_t capacity = std::max(kStackLines, 2 * estimate);
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(capacity));
    const int32_t n = std::min<int32_t>(length, kTmqTextScratch - 1);
    // A converted GBK text may already lie in g_text, and memcpy must not copy a range onto
    // itself.
    if (text != g_text) {
      std::memcpy(g_text, text, sizeof(char16_t) * n);
      g_text[n] = 0;
    }
    int32_t i = 0;
    while (i < n && static_cast<int32_t>(lines.size()) < capacity) {
      // Each pass consumes at least one character, so the loop ends. "A\n\nB" gives three lines,
      // the middle one with count 0, while a break at the very end adds no empty line.
      Line line{i, 0, 0};
      while (i < n) {
        const char16_t c = g_text[i];
        if (c == u'\n') {
          ++i;
          break;
        }
        // A '\r' without a following '\n' is no break and is placed like other characters.
        if (c == u'\r' && i + 1 < n && g_text[i + 1] == u'\n') {
          i += 2;
          break;
        }
        int32_t cw = CharWidth(c, size, window);
        // A character that GDI cannot measure stays in the line with width 0.
        if (cw < 0) cw = 0;
        if (spaced && i + 1 < n) cw += spacing;
        // A line stays narrower than the area: with 100 pixels and size 16, six full characters
        // make 96 and the seventh would reach 112. The count test lets a first character in even
        // when it is too wide, otherwise the walk would stand still.
        if (line.count > 0 && line.width + cw >= areaWidth) break;
        line.width += cw;
        ++line.count;
        ++i;
      }
      lines.push_back(line);
    }
    // The upper half of flags is a signed extra pitch: size 16 with 0x0004 there gives 20, with
    // 0xFFFE 14.
    const int32_t pitch = H + static_cast<int16_t>(flags >> 16);
    // The extra pitch lies between lines, not after the last: three lines of height 16 with pitch
    // 20 take 56. Centred in a height of 100 they start 22 below the top.
    const int32_t block = H + pitch * (static_cast<int32_t>(lines.size()) - 1);
    int32_t y = area->top;
    if ((flags & kAlignBottom) != 0)
      y = area->bottom + dy - block;
    else if ((flags & kAlignVCentre) != 0)
      y = area->top + ((areaHeight - block) >> 1) + dy;
    for (const Line& line : lines) {
      // Lines below the visible part end the walk and lines above it are skipped, but y still
      // moves on for those.
      if (y > cut.bottom) break;
      if (y + pitch >= cut.top) {
        int32_t x = area->left;
        if ((flags & kAlignRight) != 0)
          x = area->right + dx - line.width;
        else if ((flags & kAlignCentre) != 0)
          x = area->left + ((areaWidth - line.width) >> 1) + dx;
        draw(x, y, line.width, pitch, g_text + line.start, line.count);
      }
      y += pitch;
    }
  } else {
    int32_t x = area->left, y = area->top;
    if ((flags & kAlignRight) != 0)
      x = area->right + dx - W;
    else if ((flags & kAlignCentre) != 0)
      x = dx + ((area->right - W - area->left) >> 1) + area->left;
    if ((flags & kAlignBottom) != 0)
      y = area->bottom + dy - H;
    else if ((flags & kAlignVCentre) != 0)
      y = dy + ((area->bottom - H - area->top) >> 1) + area->top;
    draw(x, y, W, H, text, length);
  }
  // Puts back the clip read above, also after a failed measure.
  tmq_tile_SetWindowClip(r, window, info.clip[0], info.clip[1], info.clip[2], info.clip[3]);
}

// GBK text into the facade's buffer; null for a text of 1024 bytes or more.
const char16_t* FromGbk(const char* text) {
  if (text == nullptr) return nullptr;
  // GBK yields at most one UTF-16 unit per byte, so up to 1023 bytes fit with their terminator.
  // The result lasts until the next use of the shared buffer.
  const size_t n = strnlen(text, kTmqTextScratch);
  if (n >= static_cast<size_t>(kTmqTextScratch)) return nullptr;
  return tmq_port_GbkToWcs(text, g_text, kTmqTextScratch);
}

}  // namespace

int32_t tmq_ui_FontSizeToCode(int32_t size) {
  // Sizes that are not listed come back unchanged, 18 as 18.
  switch (size) {
    case 12:
      return 1;
    case 14:
      return 2;
    case 16:
      return 3;
    case 20:
      return 5;
    case 24:
      return 10;
    case 28:
      return 20;
    case 32:
      return 30;
    case 40:
      return 40;
    default:
      return size;
  }
}

int tmq_ui_MeasureRunFixed(const char16_t* text, int32_t count, int32_t* width, int32_t* height, int32_t wrap,
                           int32_t size, int32_t spacing) {
  if (text == nullptr || width == nullptr || height == nullptr) return -1;
  int32_t w = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t c = text[i];
    const bool crlf = c == u'\r' && i + 1 < count && text[i + 1] == u'\n';
    if (wrap != 0 && (c == u'\n' || crlf)) {
      if (crlf) ++i;
      // A break fills up the current row: with wrap 100, a width of 30 becomes 100, and a width of
      // exactly 100 becomes 200. With wrap 0 this branch is skipped, which also keeps the modulo
      // from dividing by 0, and breaks count as ordinary characters.
      w += wrap - w % wrap;
    } else {
      w += CharWidthFixed(c, size);
    }
    if (i + 1 < count) w += spacing;
  }
  *width = w;
  *height = size;
  return 0;
}

int tmq_ui_MeasureRunGdi(const char16_t* text, int32_t count, int32_t* width, int32_t* height, int32_t wrap,
                         int32_t size, int window) {
  if (text == nullptr || width == nullptr || height == nullptr) return -1;
  // Without a wrap width the run is measured in one call, limited to 1023 units. With one, it goes
  // character by character, so that breaks can fill up the row.
  if (wrap == 0) {
    char16_t part[kTmqTextScratch];
    count = std::min<int32_t>(count, kTmqTextScratch - 1);
    std::memcpy(part, text, sizeof(char16_t) * count);
    part[count] = 0;
    TmqRect16 a{0, 0, 0, 0};
    if (tmq_ui_GdiMeasureText(part, size, &a, window) != 0) return -1;
    *width = a.right + 1;
    *height = a.bottom + 1;
    return 0;
  }
  int32_t w = 0, h = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t c = text[i];
    const bool crlf = c == u'\r' && i + 1 < count && text[i + 1] == u'\n';
    if (c == u'\n' || crlf) {
      if (crlf) ++i;
      w += wrap - w % wrap;
      continue;
    }
    const char16_t one[2] = {c, 0};
    TmqRect16 a{0, 0, 0, 0};
    if (tmq_ui_GdiMeasureText(one, size, &a, window) != 0) return -1;
    w += a.right - a.left + 1;
    // The height is that of the tallest character; breaks add nothing to it. On a failure the
    // outputs keep their old values.
    h = std::max<int32_t>(h, a.bottom - a.top + 1);
  }
  *width = w;
  *height = h;
  return 0;
}

int tmq_ui_MeasureTextSpaced(const char16_t* text, int32_t size, int32_t spacing, TmqRect16* area) {
  if (text == nullptr || area == nullptr) return -1;
  int32_t w = 0, h = 0;
  if (MeasureRun(text, -1, &w, &h, 0, size, spacing, MainWindow()) != 0) return -1;
  // Left and top are inputs and stay: left 10 and a width of 48 give right 57. A failed measure
  // leaves the area unchanged.
  area->right = static_cast<int16_t>(area->left + w - 1);
  area->bottom = static_cast<int16_t>(area->top + h - 1);
  return 0;
}

int tmq_ui_MeasureText(const char16_t* text, int32_t size, TmqRect16* area) {
  return tmq_ui_MeasureTextSpaced(text, size, 0, area);
}

char16_t* tmq_ui_FitTextSpaced(int32_t mode, const char16_t* text, int32_t size, int32_t spacing, const TmqRect16* area,
                               char16_t* destination, int32_t length) {
  if (text == nullptr || text[0] == 0 || area == nullptr || destination == nullptr || length <= 0) return nullptr;
  const int window = MainWindow();
  const int32_t n = Length(text);
  int32_t w0 = 0, h0 = 0;
  // The first character stands for the line height. If the area is too low for it, or it cannot be
  // measured, the result is an empty string and not null.
  if (MeasureRun(text, 1, &w0, &h0, 0, size, 0, window) != 0 || area->bottom - area->top + 1 < h0) {
    destination[0] = 0;
    return destination;
  }
  const bool forward = mode == 1 || mode == 3;
  // The spacing belongs to the character before the gap, so the last character of the text has
  // none.
  auto width_of = [&](int32_t i) {
    int32_t w = CharWidth(text[i], size, window);
    if (w < 0) w = 0;
    return w + (i + 1 < n ? spacing : 0);
  };
  int32_t left = area->right - area->left + 1, kept = 0;
  for (; kept < n; ++kept) {
    // Walks from the end that is kept: from the start in modes 1 and 3, else backwards from the
    // last character.
    const int32_t i = forward ? kept : n - 1 - kept;
    const int32_t w = width_of(i);
    if (left - w < 0) break;
    left -= w;
  }
  // Everything fits, so no dots are added; the copy is still limited by the destination's length.
  if (kept == n) {
    const int32_t m = std::min(n, length - 1);
    std::memcpy(destination, text, sizeof(char16_t) * m);
    destination[m] = 0;
    return destination;
  }
  bool ellipsis = false;
  if (mode == 2 || mode == 3) {
    int32_t ew = 0, eh = 0;
    MeasureRun(kEllipsis, 2, &ew, &eh, 0, size, spacing, window);
    // Gives characters back until the dots fit. At size 16 in 40 pixels, "ABCDEF" first keeps five
    // with 0 left; dropping two frees the 16 the dots need, giving "ABC.." in mode 3 and "..DEF"
    // in mode 2.
    while (ew > left && kept > 0) {
      --kept;
      left += width_of(forward ? kept : n - 1 - kept);
    }
    ellipsis = ew <= left;
  }
  if (forward) {
    // Room for the terminator and the dots comes off first. A very short destination makes m
    // negative, which the next line lifts to 0.
    const int32_t m = std::min(kept, length - 1 - (ellipsis ? 2 : 0));
    int32_t at = std::max(0, m);
    std::memcpy(destination, text, sizeof(char16_t) * at);
    if (ellipsis && at + 2 < length) {
      destination[at++] = kEllipsis[0];
      destination[at++] = kEllipsis[1];
    }
    destination[at] = 0;
  } else {
    // The kept tail in reading order, behind the ellipsis.
    int32_t at = 0;
    if (ellipsis && length > 3) {
      destination[at++] = kEllipsis[0];
      destination[at++] = kEllipsis[1];
    }
    const int32_t m = std::min(kept, length - 1 - at);
    // Copies the last m characters, so a short destination loses from the front of the tail.
    std::memcpy(destination + at, text + n - m, sizeof(char16_t) * m);
    destination[at + m] = 0;
  }
  return destination;
}

char16_t* tmq_ui_FitText(int32_t mode, const char16_t* text, int32_t size, const TmqRect16* area, char16_t* destination,
                         int32_t length) {
  return tmq_ui_FitTextSpaced(mode, text, size, 0, area, destination, length);
}

void tmq_ui_DrawTextWide(int window, const char16_t* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                         int32_t size, uint32_t flags) {
  DrawTextIn(window, text, area, nullptr, colour, background, size, 0, false, flags);
}

void tmq_ui_DrawTextClipped(int window, const char16_t* text, const TmqRect16* area, const TmqRect16* clip,
                            uint32_t colour, uint32_t background, int32_t size, uint32_t flags) {
  // A null clip draws nothing here, whereas DrawTextIn takes null as no extra clip.
  if (clip == nullptr) return;
  DrawTextIn(window, text, area, clip, colour, background, size, 0, false, flags);
}

void tmq_ui_DrawTextSpaced(int window, const char16_t* text, const TmqRect16* area, uint32_t colour,
                           uint32_t background, int32_t size, int32_t spacing, uint32_t flags) {
  DrawTextIn(window, text, area, nullptr, colour, background, size, spacing, true, flags);
}

void tmq_ui_DrawTextSpacedClipped(int window, const char16_t* text, const TmqRect16* area, const TmqRect16* clip,
                                  uint32_t colour, uint32_t background, int32_t size, int32_t spacing, uint32_t flags) {
  if (clip == nullptr) return;
  DrawTextIn(window, text, area, clip, colour, background, size, spacing, true, flags);
}

void tmq_ui_DrawTextGbk(int window, const char* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                        int32_t size, uint32_t flags) {
  // The core lock (for a symbolic window) is held from the conversion on.
  TmqGfxWindowCall call(window);
  if (call.Bad()) return;
  const char16_t* wide = FromGbk(text);
  // The window already resolved goes on, so DrawTextIn makes its own window call from that and not
  // from the caller's id.
  if (wide != nullptr) DrawTextIn(call.window, wide, area, nullptr, colour, background, size, 0, false, flags);
}

void tmq_ui_DrawTextSpacedGbk(int window, const char* text, const TmqRect16* area, uint32_t colour, uint32_t background,
                              int32_t size, int32_t spacing, uint32_t flags) {
  TmqGfxWindowCall call(window);
  if (call.Bad()) return;
  const char16_t* wide = FromGbk(text);
  if (wide != nullptr) DrawTextIn(call.window, wide, area, nullptr, colour, background, size, spacing, true, flags);
}
