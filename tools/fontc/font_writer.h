// Writes the renderer's anti-aliased bitmap fonts ("TMQFNTnn.PRF") and their
// glyph-cache files ("TMQFNTnn.PCH") from a TrueType font through FreeType.
//
// Font file: a 32-byte header ("TMQFNT" and the size at 0..7, first and last
// code at 8 and 10, glyph width and height at 12 and 14, half-width and code
// table flags at 17 and 18), the code table (every code of the range, the
// GB2312 level-1 ideographs first, then level 2, then the rest, so that the
// cache holds the most used characters), the half-width table (codes 0..127,
// h rows of h / 2 bytes) and the full glyphs (h rows of h bytes), one
// coverage byte per pixel as FreeType renders it.
//
// Glyphs sit in their cell with the baseline at row
// round(h * ascender / (ascender - descender)) and FreeType's bitmap at
// (bitmap_left, baseline - bitmap_top), clipped to the cell; half-width
// glyphs are centred, and one wider than its cell (W, M, m) is narrowed to
// the cell's width at its full height, so that a capital stays a capital.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FT_FaceRec_;

struct TmqFontcOptions {
  int32_t size = 20;
  uint16_t first = 0x4E00;
  uint16_t last = 0x9FA5;
  bool halfWidth = true;
  bool codeTable = true;
};

// Loads a glyph with FT_Load_Glyph's flags; with a width above 0, one whose
// bitmap is wider is loaded again narrowed horizontally until it fits.
bool tmq_fontc_LoadCondensed(FT_FaceRec_* face, uint32_t glyphIndex, int32_t loadFlags, int32_t width);
// The baseline row of a cell of h rows for the face.
int32_t tmq_fontc_Baseline(FT_FaceRec_* face, int32_t rows);
// Renders one code into a cell of `width` x `rows` coverage bytes (zeroed
// first); false when the face has no glyph for it.
bool tmq_fontc_RenderGlyph(FT_FaceRec_* face, uint32_t code, int32_t rows, int32_t width, uint8_t* cell);
// The code table order of a range: GB2312 level 1, level 2, then the rest.
std::vector<uint16_t> tmq_fontc_CodeOrder(uint16_t first, uint16_t last);
std::vector<uint8_t> tmq_fontc_WriteFont(FT_FaceRec_* face, const TmqFontcOptions& options);
// A cache file of the font's first `entries` codes of its code table.
std::vector<uint8_t> tmq_fontc_WriteCache(const std::vector<uint8_t>& font, int32_t entries);
// Writes TMQFNTnn.PRF (and TMQFNTnn.PCH with cache entries > 0) into the folder.
bool tmq_fontc_WriteFiles(const std::string& folder, const std::string& fontPath, const TmqFontcOptions& options,
                          int32_t cacheEntries, std::string* error);
