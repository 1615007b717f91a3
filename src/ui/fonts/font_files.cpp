// Opening the bitmap fonts, building their glyph caches from the font file or
// the cache file, and freeing them. Every count, size and offset taken from a
// file is checked against the bytes the file holds.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "hml/porting.h"
#include "ui/fonts/bitmap_fonts.h"
#include "ui/fonts/fonts_internal.h"
#include "util/byte_io.h"

namespace {

// Five fonts are kept in one static state, and a pixel size's index in this table selects its file
// name, cache size, record and code list alike. Loading closes what was open, then for each font
// reads the header, the code list and the half-width glyphs, and last fills the glyph cache from
// the ready-made cache file or, failing that, glyph by glyph from the font file. The font file
// stays open afterwards so that single glyphs can still be read. Cache sizes and the replacement
// switch are read while fonts open, so later changes wait for the next load.
constexpr int32_t kSizes[5] = {20, 24, 28, 32, 40};
const char* const kFileNames[5] = {"TMQFNT20.PRF", "TMQFNT24.PRF", "TMQFNT28.PRF", "TMQFNT32.PRF", "TMQFNT40.PRF"};

struct FontState {
  int32_t cacheSizes[5] = {8000, 8000, 8000, 8000, 8000};
  bool replacement = false;
  TmqBitmapFont records[5] = {};
  // Each entry is null or points to the record of the same index; a font that failed to open has a
  // record but no entry here.
  TmqBitmapFont* open[5] = {};
  uint16_t codeLists[5][kTmqFontCodeListSize] = {};
};

FontState& S() {
  static FontState state;
  return state;
}

// Reads n bytes at offset; false when the file does not hold them.
bool read_at(TmqBitmapFont* f, int64_t offset, void* out, int64_t n) {
  // The seek function takes a 32-bit offset, hence the INT32_MAX limit besides the file size.
  if (f->file == nullptr || offset < 0 || n < 0 || offset + n > f->fileSize || offset > INT32_MAX) return false;
  if (tmq_port_FileSeekSet(f->file, int32_t(offset)) != 0) return false;
  return tmq_port_FileRead2(out, size_t(n), f->file) == size_t(n);
}

// The code list is not freed here: it is a buffer handed in by whoever opened the font.
void free_cache(TmqBitmapFont* f) {
  delete[] f->glyphs;
  delete[] f->hits;
  f->glyphs = nullptr;
  f->hits = nullptr;
}

}  // namespace

int32_t tmq_ui_font_size_index(int32_t pixelSize) {
  for (int32_t i = 0; i < 5; ++i)
    if (kSizes[i] == pixelSize) return i;
  return -1;
}

// The file holds the header, the optional code table, the optional half-width table, then the
// glyphs in code order. For codes 19968 to 40869 at 24 x 24 with both tables, the glyphs start at
// 32 + 41804 + 36864 = 78700, and code 19969 lies at 79276. The code must be within first to last,
// or the offset points outside the glyph area.
int64_t tmq_ui_font_glyph_offset(const TmqBitmapFont* f, uint16_t code) {
  int64_t offset = kTmqFontHeaderSize;
  if (f->hasCodeTable) offset += 2 * (int64_t(f->last) - f->first + 1);
  if (f->hasHalfWidth) offset += 128 * int64_t(f->height) * (f->width / 2);
  return offset + (int64_t(code) - f->first) * f->width * f->height;
}

bool tmq_ui_font_read_glyph(TmqBitmapFont* f, uint16_t code, uint8_t* glyph) {
  return read_at(f, tmq_ui_font_glyph_offset(f, code), glyph, int64_t(f->width) * f->height);
}

int32_t tmq_ui_SetGlyphCacheSize(int32_t pixelSize, int32_t entries) {
  const int32_t i = tmq_ui_font_size_index(pixelSize);
  // An unknown size or a count outside the limits changes nothing, though the caller still gets
  // its number back.
  if (i >= 0 && entries >= 64 && entries <= 10000) S().cacheSizes[i] = entries;
  return entries;
}

int32_t tmq_ui_GetGlyphCacheSize(int32_t pixelSize) {
  const int32_t i = tmq_ui_font_size_index(pixelSize);
  return i < 0 ? -1 : S().cacheSizes[i];
}

void tmq_ui_SetGlyphReplacement(int32_t on) { S().replacement = on != 0; }

TmqBitmapFont* tmq_ui_OpenBitmapFont(TmqBitmapFont* font, const char* path, uint16_t* codes, int32_t cacheSize) {
  if (font == nullptr || path == nullptr || codes == nullptr) return nullptr;
  *font = TmqBitmapFont{};
  int32_t size = 0;
  font->file = tmq_port_FileOpenSized(path, 1, &size);
  if (font->file == nullptr) return nullptr;
  // Must be set before the first read_at, which checks every read against it.
  font->fileSize = size;
  font->path = path;
  uint8_t* h = font->header;
  if (!read_at(font, 0, h, kTmqFontHeaderSize)) {
    tmq_ui_close_font(font);
    return nullptr;
  }
  const ByteSpan head(h, kTmqFontHeaderSize);
  font->first = head.u16(kTmqFontFirstCode);
  font->last = head.u16(kTmqFontLastCode);
  font->width = head.u16(kTmqFontGlyphWidth);
  font->height = head.u16(kTmqFontGlyphHeight);
  font->hasHalfWidth = head.u8(kTmqFontHasHalfWidth) != 0;
  font->hasCodeTable = head.u8(kTmqFontHasCodeTable) != 0;
  // A glyph must fit the callers' 3,600-byte buffers.
  if (font->width == 0 || font->height == 0 || int64_t(font->width) * font->height > kTmqGlyphBufferSize ||
      font->first > font->last) {
    tmq_ui_close_font(font);
    return nullptr;
  }
  font->codes = codes;
  if (font->hasCodeTable) {
    const int32_t table = int32_t(font->last) - font->first + 1;
    // With 20,902 codes in the table and 2,000 entries asked for, the first 2,000 codes are taken.
    // A negative cacheSize gives a negative n, which the lines below treat as none.
    const int32_t n = std::min({cacheSize, kTmqGlyphCacheMax, table, kTmqFontCodeListSize});
    std::vector<uint8_t> raw(size_t(std::max(n, 0)) * 2);
    // If the table cannot be read, cacheSize stays 0 and the font still opens, without cached
    // glyphs.
    if (n > 0 && read_at(font, kTmqFontHeaderSize, raw.data(), int64_t(raw.size()))) {
      ByteReader r(raw.data(), raw.size());
      for (int32_t i = 0; i < n; ++i) codes[i] = r.u16();
      font->cacheSize = n;
    }
  }
  if (font->hasHalfWidth) {
    const int64_t bytes = 128 * int64_t(font->height) * (font->width / 2);
    const int64_t at = kTmqFontHeaderSize + (font->hasCodeTable ? 2 * (int64_t(font->last) - font->first + 1) : 0);
    font->halfWidth = new (std::nothrow) uint8_t[size_t(bytes)];
    // A failed read drops the table but leaves hasHalfWidth set, because the glyph offsets still
    // have to count the table's bytes.
    if (font->halfWidth != nullptr && !read_at(font, at, font->halfWidth, bytes)) {
      delete[] font->halfWidth;
      font->halfWidth = nullptr;
    }
  }
  // The counters are sized before the cache file is tried. That file can only lower cacheSize, so
  // the array stays long enough.
  if (S().replacement && font->cacheSize > 0) font->hits = new (std::nothrow) uint16_t[size_t(font->cacheSize)]();
  // Comes last because it needs the code list, cacheSize and the header fields that the glyph
  // offsets are computed from.
  tmq_ui_BuildGlyphCache(font);
  return font;
}

int32_t tmq_ui_LoadGlyphCacheFile(TmqBitmapFont* font) {
  if (font == nullptr || font->path.size() < 2) return -1;
  std::string path = font->path;
  // Only the last two characters change: "TMQFNT24.PRF" becomes "TMQFNT24.PCH".
  path.replace(path.size() - 2, 2, "CH");
  // The record takes the new path even if the open fails; tmq_ui_BuildGlyphCache puts the old one
  // back when it falls back to the font file.
  font->path = path;
  int32_t size = 0;
  void* file = tmq_port_FileOpenSized(path.c_str(), 1, &size);
  if (file == nullptr) return -1;
  struct Closer {
    void* f;
    ~Closer() { tmq_port_FileClose2(f); }
  } closer{file};
  uint8_t head[kTmqGlyphCacheHeaderSize];
  if (size < kTmqGlyphCacheHeaderSize || tmq_port_FileRead2(head, sizeof head, file) != sizeof head) return -1;
  const ByteSpan h(head, sizeof head);
  const int64_t k = h.u16(kTmqGlyphCacheCount);
  const int64_t glyph = int64_t(h.u16(kTmqGlyphCacheDim1)) * h.u16(kTmqGlyphCacheDim2);
  // A cache of another glyph size, or one shorter than its codes and glyphs, is not used.
  if (glyph != int64_t(font->width) * font->height || kTmqGlyphCacheHeaderSize + k * (2 + glyph) > size) return -1;
  const int32_t m = int32_t(std::min<int64_t>({k, font->cacheSize > 0 ? font->cacheSize : 0, kTmqFontCodeListSize}));
  // All k codes are read even when only m are kept, since the glyphs begin after the whole list.
  std::vector<uint8_t> raw(size_t(k) * 2);
  if (tmq_port_FileRead2(raw.data(), raw.size(), file) != raw.size()) return -1;
  ByteReader r(raw.data(), raw.size());
  for (int32_t i = 0; i < m; ++i) font->codes[i] = r.u16();
  font->cacheSize = m;
  delete[] font->glyphs;
  font->glyphs = new (std::nothrow) uint8_t[size_t(std::max<int64_t>(m * glyph, 1))];
  if (font->glyphs == nullptr) return -2;
  // On a short read the codes and cacheSize already come from the cache file; the fallback then
  // reads those codes' glyphs from the font file.
  if (m > 0 && tmq_port_FileRead2(font->glyphs, size_t(m * glyph), file) != size_t(m * glyph)) {
    delete[] font->glyphs;
    font->glyphs = nullptr;
    return -1;
  }
  return 0;
}

void tmq_ui_BuildGlyphCache(TmqBitmapFont* font) {
  if (font == nullptr) return;
  const std::string font_path = font->path;
  const int32_t rc = tmq_ui_LoadGlyphCacheFile(font);
  // After -2 there is no second attempt, as the fallback would need glyph memory as well.
  if (rc == 0 || rc == -2) return;
  font->path = font_path;
  if (font->cacheSize <= 0) return;
  // Sorting must precede the reads, because entry i of codes and of glyphs belong together. Lookup
  // scans the list and does not need the order; ascending codes make the file reads run forward.
  std::sort(font->codes, font->codes + font->cacheSize);
  const size_t glyph = size_t(font->width) * font->height;
  delete[] font->glyphs;
  font->glyphs = new (std::nothrow) uint8_t[size_t(font->cacheSize) * glyph]();
  if (font->glyphs == nullptr) return;
  for (int32_t i = 0; i < font->cacheSize; ++i) {
    const uint16_t code = font->codes[i];
    // A code outside the font's range, or a glyph the file does not hold, stays blank.
    if (code >= font->first && code <= font->last) tmq_ui_font_read_glyph(font, code, font->glyphs + i * glyph);
  }
}

// Pointers are cleared as they are released, so closing a record twice, or one that never opened,
// does nothing.
void tmq_ui_close_font(TmqBitmapFont* f) {
  if (f->file) tmq_port_FileClose2(f->file);
  f->file = nullptr;
  delete[] f->halfWidth;
  f->halfWidth = nullptr;
  free_cache(f);
}

TmqBitmapFont* tmq_ui_LoadBitmapFonts(const char* folder) {
  // Opening overwrites each record with an empty one, so files and buffers still held must be
  // released first.
  tmq_ui_FreeBitmapFonts();
  std::string base = folder ? folder : "";
  // An empty folder is the program folder, named as the root as the porting
  // layer names the files of its own fonts.
  if (base.empty() || (base.back() != '\\' && base.back() != '/')) base += '\\';
  for (int32_t i = 0; i < 5; ++i) {
    // The initial setting of 8,000 therefore becomes 2,000 here.
    const int32_t entries = std::min(S().cacheSizes[i], kTmqGlyphCacheMax);
    S().open[i] = tmq_ui_OpenBitmapFont(&S().records[i], (base + kFileNames[i]).c_str(), S().codeLists[i], entries);
  }
  // The result tells only of the 40-pixel font; a smaller one that failed shows up as null from
  // tmq_ui_BitmapFont.
  return S().open[4];
}

TmqBitmapFont* tmq_ui_BitmapFont(int32_t pixelSize) {
  const int32_t i = tmq_ui_font_size_index(pixelSize);
  return i < 0 ? nullptr : S().open[i];
}

int32_t tmq_ui_FreeBitmapFonts() {
  for (int32_t i = 0; i < 5; ++i) {
    tmq_ui_close_font(&S().records[i]);
    S().open[i] = nullptr;
  }
  return 0;
}
