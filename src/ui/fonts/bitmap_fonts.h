// The renderer's anti-aliased bitmap fonts of 20, 24, 28, 32 and 40 pixels
// ("TMQFNT20.PRF" ... "TMQFNT40.PRF", one coverage byte per pixel) and the
// glyph cache each keeps in memory: filled at start-up from the font's code
// table (or from its ready-made cache file "TMQFNTnn.PCH") and then, with
// replacement on, replacing rarely used glyphs by the ones texts need.
// Characters outside a font's range come from its half-width table (ASCII) or
// from the porting layer's symbol glyphs.
#pragma once

#include <cstdint>
#include <string>

struct TmqPortUiOps;

// Font file header fields (little-endian); the rest is not interpreted.
inline constexpr int32_t kTmqFontHeaderSize = 32;
inline constexpr int32_t kTmqFontFirstCode = 8;
inline constexpr int32_t kTmqFontLastCode = 10;
inline constexpr int32_t kTmqFontGlyphWidth = 12;
inline constexpr int32_t kTmqFontGlyphHeight = 14;
inline constexpr int32_t kTmqFontHasHalfWidth = 17;
inline constexpr int32_t kTmqFontHasCodeTable = 18;
// Cache file header fields: the code count and the two glyph dimensions.
inline constexpr int32_t kTmqGlyphCacheHeaderSize = 32;
inline constexpr int32_t kTmqGlyphCacheCount = 8;
inline constexpr int32_t kTmqGlyphCacheDim1 = 10;
inline constexpr int32_t kTmqGlyphCacheDim2 = 12;

// Glyph buffers the callers hand in hold this many bytes.
inline constexpr int32_t kTmqGlyphBufferSize = 3600;
// Codes 19968 to 40869: the size of each font's code-list buffer.
inline constexpr int32_t kTmqFontCodeListSize = 20902;
inline constexpr int32_t kTmqGlyphCacheMax = 2000;

struct TmqBitmapFont {
  uint8_t header[kTmqFontHeaderSize];
  // Header fields as read.
  uint16_t first, last, width, height;
  bool hasHalfWidth, hasCodeTable;
  void* file;  // the open font file (porting layer's file functions)
  int64_t fileSize;
  uint8_t* halfWidth;  // 128 glyphs of height rows of width / 2 bytes, or null
  int32_t cacheSize;   // entries
  uint16_t* codes;     // the code list (the font's code-list buffer)
  uint8_t* glyphs;     // cacheSize glyphs of width x height bytes
  uint16_t* hits;      // one counter per entry, with replacement on
  std::string path;    // the font file; after a cache-file attempt the cache file
};

// Cache sizes per pixel size (64 to 10,000 accepted; 8,000 at first), limited
// to 2,000 when a font opens; returns the entries given.
int32_t tmq_ui_SetGlyphCacheSize(int32_t pixelSize, int32_t entries);
int32_t tmq_ui_GetGlyphCacheSize(int32_t pixelSize);  // -1 for another size
// The replacement switch (off at first); both must be set before the fonts open.
void tmq_ui_SetGlyphReplacement(int32_t on);

// Opens the five fonts of the folder; the 40-pixel font, or null.
TmqBitmapFont* tmq_ui_LoadBitmapFonts(const char* folder);
TmqBitmapFont* tmq_ui_OpenBitmapFont(TmqBitmapFont* font, const char* path, uint16_t* codes, int32_t cacheSize);
void tmq_ui_BuildGlyphCache(TmqBitmapFont* font);
// 0; -1 no (usable) cache file; -2 no memory.
int32_t tmq_ui_LoadGlyphCacheFile(TmqBitmapFont* font);
// 0 found (glyph copied, hit counted); -1 not found, with the entry to replace
// in *freeEntry (or -1).
int32_t tmq_ui_GetGlyph(uint16_t code, TmqBitmapFont* font, uint8_t* glyph, int32_t* freeEntry);
void tmq_ui_PutGlyphInCache(int32_t entry, uint16_t code, TmqBitmapFont* font, const uint8_t* glyph);
// The glyph of any code for the font: from the cache or the file, the
// half-width table, the symbol glyphs or blank. Returns its width in pixels
// (its rows are that many bytes; the font's height rows).
int32_t tmq_ui_FontGlyph(TmqBitmapFont* font, uint16_t code, uint8_t* glyph);
uint8_t* tmq_ui_GetTextGlyphs(const char16_t* text, int32_t pixelSize, int32_t capacity, uint8_t* buffer);
// The symbol glyph of the size (square); -1 when there is no symbol table of it.
int32_t tmq_ui_GetGlyphBySize(uint16_t code, int32_t pixelSize, uint8_t* glyph);
int32_t tmq_ui_DrawGlyphRun(int32_t x, int32_t y, const char16_t* text, TmqBitmapFont* font, uint32_t colour,
                            uint32_t background, int32_t slot);
int32_t tmq_ui_FreeBitmapFonts();
// The open font of a pixel size, or null.
TmqBitmapFont* tmq_ui_BitmapFont(int32_t pixelSize);

// The font entries of the porting layer's UI operations.
void tmq_ui_FillFontPortOps(TmqPortUiOps* ops);
