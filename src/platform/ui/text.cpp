// Text through FreeType with the configured font (a CJK font by default):
// UTF-16 in, anti-aliased glyphs blended onto RGB565 surfaces.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/config.h"
#include "ui/ui_internal.h"

namespace plat::ui {
namespace {

// Measures and draws UTF-16 text with FreeType. Both entry points lock the shared TextState, get a
// face for the font path and pixel height, split the text into code points and walk the cached
// glyphs, adding up their advances. Faces are opened and glyphs rendered on first use, then kept.
// Face and glyph pointers lead into those caches and are used only while the lock is held.
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Glyph {
  int width = 0, height = 0;
  // top counts upwards from the baseline, so text_draw subtracts it to find the first row.
  int left = 0, top = 0;  // bitmap offset from the pen position on the baseline
  int advance = 0;
  // One byte per pixel, 0 to 255, in rows of exactly width bytes; empty for a glyph with no
  // bitmap, such as a space.
  std::vector<uint8_t> coverage;
};

struct Face {
  FT_Face face = nullptr;
  int ascender = 0;
  int height = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
};

struct TextState {
  std::mutex mu;
  FT_Library lib = nullptr;
  // Remembers a failed FT_Init_FreeType so that it is not tried again on every call.
  bool lib_failed = false;
  // Keyed by path and pixel height. Map nodes do not move, so a Face pointer stays valid as more
  // faces are added.
  std::map<std::pair<std::string, int>, Face> faces;
  std::map<std::string, bool> missing;  // fonts that failed to open, reported once
};

TextState& ts() {
  static TextState* state = new TextState;
  return *state;
}

// The first non-empty source wins: the requested path, the "font" setting, NAVI_FONT, then the
// default.
std::string font_path(const std::string& requested) {
  if (!requested.empty()) return requested;
  std::string v = plat::config_value("font", "");
  if (v.empty()) {
    if (const char* e = std::getenv("NAVI_FONT"); e && *e) v = e;
  }
  return v.empty() ? kDefaultFont : v;
}

// The face at a pixel height, opened on first use. Caller holds ts().mu.
Face* face_for(const std::string& requested, int px) {
  const std::string path = font_path(requested);
  auto key = std::make_pair(path, px);
  auto it = ts().faces.find(key);
  if (it != ts().faces.end()) return &it->second;
  // Failure is remembered by path alone, so one failed open rules out the font at every height.
  if (ts().missing.count(path)) return nullptr;
  if (!ts().lib && !ts().lib_failed) ts().lib_failed = FT_Init_FreeType(&ts().lib) != 0;
  if (!ts().lib) return nullptr;
  FT_Face f = nullptr;
  if (FT_New_Face(ts().lib, path.c_str(), 0, &f) != 0) {
    ts().missing[path] = true;
    std::fprintf(stderr, "text: cannot open font %s; text is not drawn\n", path.c_str());
    return nullptr;
  }
  if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px)) != 0) {
    FT_Done_Face(f);
    return nullptr;
  }
  Face face;
  face.face = f;
  // FreeType metrics are in 64ths of a pixel, and adding 63 before the shift rounds up: 833 (just
  // over 13 pixels) becomes 896 >> 6 = 14.
  face.ascender = static_cast<int>((f->size->metrics.ascender + 63) >> 6);
  // The descender is normally negative, so subtracting it adds the part below the baseline: 833
  // and -200 give 1033, which rounds up to 17 pixels.
  face.height = static_cast<int>((f->size->metrics.ascender - f->size->metrics.descender + 63) >> 6);
  if (face.height <= 0) face.height = px;
  return &ts().faces.emplace(key, std::move(face)).first->second;
}

// Never returns null. A glyph that fails to load or render is cached too, with no advance and no
// coverage, so callers can use the result unchecked.
const Glyph* glyph_for(Face* face, uint32_t cp) {
  auto it = face->glyphs.find(cp);
  if (it != face->glyphs.end()) return &it->second;
  Glyph g;
  FT_UInt index = FT_Get_Char_Index(face->face, cp);
  if (FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    FT_GlyphSlot slot = face->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Rounds to the nearest pixel: 474 gives 506 >> 6 = 7, and 480 gives 512 >> 6 = 8.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
      g.width = static_cast<int>(bm.width);
      g.height = static_cast<int>(bm.rows);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.coverage.resize(static_cast<size_t>(g.width) * g.height);
      for (int y = 0; y < g.height; ++y) {
        // Rows are copied one at a time because pitch can be larger than the width, and copied at
        // all because FreeType reuses the slot for the next glyph.
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
      }
    }
  }
  return &face->glyphs.emplace(cp, std::move(g)).first->second;
}

// UTF-16 to code points; unpaired surrogates become U+FFFD.
std::vector<uint32_t> code_points(const char16_t* text, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i then
      // skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

uint16_t blend(uint16_t dst, uint16_t src, unsigned a) {
  // Full coverage needs no mixing, and returning here also keeps 255 - a from wrapping below zero.
  if (a >= 255) return src;
  const unsigned dr = dst >> 11, dg = (dst >> 5) & 0x3F, db = dst & 0x1F;
  const unsigned sr = src >> 11, sg = (src >> 5) & 0x3F, sb = src & 0x1F;
  // Adding 127 rounds to nearest: red 31 over 0 at coverage 128 is (3968 + 127) / 255 = 16.
  const unsigned r = (sr * a + dr * (255 - a) + 127) / 255;
  const unsigned g = (sg * a + dg * (255 - a) + 127) / 255;
  const unsigned b = (sb * a + db * (255 - a) + 127) / 255;
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

}  // namespace

bool text_measure(const char16_t* text, int n, int px, const std::string& face_name, SIZE* size) {
  if (!size) return false;
  *size = SIZE{};
  std::lock_guard<std::mutex> lock(ts().mu);
  Face* face = face_for(face_name, px);
  if (!face) {
    // Without a font the width is estimated at half the pixel height per UTF-16 unit: 10 units at
    // 16 pixels give 80. Layout still gets a size, although text_draw will return false.
    size->cx = n * px / 2;
    size->cy = px;
    return true;
  }
  // Set before the empty-text check, so an empty string still measures one line high.
  size->cy = face->height;
  if (!text || n <= 0) return true;
  int w = 0;
  for (uint32_t cp : code_points(text, n)) w += glyph_for(face, cp)->advance;
  size->cx = w;
  return true;
}

// y is the top of the line, not the baseline. Pixels are checked against clip alone, so clip must
// already lie within the surface; its right and bottom edges are exclusive.
bool text_draw(const Surface& s, const RECT& clip, int x, int y, const char16_t* text, int n, int px,
               const std::string& face_name, COLORREF colour) {
  if (!text || n <= 0) return true;
  std::lock_guard<std::mutex> lock(ts().mu);
  Face* face = face_for(face_name, px);
  if (!face) return false;
  const uint16_t c = rgb565(colour);
  // Blue comes first, matching the byte order in which the 24- and 32-bit branch writes d[0] to
  // d[2].
  const uint8_t channel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  int pen = x;
  const int baseline = y + face->ascender;
  for (uint32_t cp : code_points(text, n)) {
    const Glyph* g = glyph_for(face, cp);
    // With y 10, ascender 14 and top 12, the baseline is 24 and the bitmap starts at row 12.
    const int gx = pen + g->left, gy = baseline - g->top;
    for (int row = 0; row < g->height; ++row) {
      const int py = gy + row;
      if (py < clip.top || py >= clip.bottom) continue;
      const uint8_t* cov = g->coverage.data() + static_cast<size_t>(row) * g->width;
      for (int col = 0; col < g->width; ++col) {
        const int pxl = gx + col;
        if (pxl < clip.left || pxl >= clip.right || cov[col] == 0) continue;
        if (s.pixels) {
          // stride counts 16-bit pixels here, whereas byte_stride in the other branch counts
          // bytes.
          uint16_t* dst = s.pixels + static_cast<size_t>(py) * s.stride;
          dst[pxl] = blend(dst[pxl], c, cov[col]);
          continue;
        }
        // 24- and 32-bit surfaces: each colour byte blended by the coverage.
        uint8_t* d = s.bytes + static_cast<size_t>(py) * s.byte_stride + static_cast<size_t>(pxl) * s.bytes_per_pixel;
        const unsigned a = cov[col];
        // Only three bytes are written, so the fourth byte of a 32-bit pixel keeps its value.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((channel[k] * a + d[k] * (255 - a) + 127) / 255);
      }
    }
    pen += g->advance;
    if (pen > clip.right + 4096) break;  // far past anything visible
  }
  return true;
}

}  // namespace plat::ui
