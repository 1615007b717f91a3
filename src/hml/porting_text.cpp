// Porting layer: the bitmap text fonts, the symbol font and text drawing.
#include <cstring>
#include <string>

#include "hml/hml_host.h"
#include "hml/porting.h"
#include "hml/porting_internal.h"
#include "util/byte_io.h"

namespace {

// Loads glyph bitmaps from two font files into host memory and turns UTF-16 or GBK text into
// pixels or packed glyph bytes. The fonts live in T(); a load frees the old ones first, so
// pointers handed out earlier end there. tmq_port_DrawTextW prefers the UI layer's fonts and
// otherwise composes a one-bit image in T().bits for the UI's draw_bits. tmq_port_RenderTextGlyphs
// copies glyphs one after another into the caller's buffer. Text slots 0, 1 and 2 pair with the
// symbol tables of the same index.
TmqPortTextState& T() { return tmq_hml_PortState().text; }
constexpr int32_t kMaxStride = TmqPortTextState::kMaxStride;

const int32_t kRows[3] = {12, 14, 16};

int32_t font_slot(int32_t rows) { return rows == 12 ? 0 : rows == 14 ? 1 : rows == 16 ? 2 : -1; }

const TmqHmlHostOps& H() { return tmq_hml_Host(); }

// Symbol font: a 16-byte header (key-table bytes, record count), up to eight
// 16-byte size records (glyph bytes), the key table and the glyph tables.
constexpr uint32_t kSymbolHeaderSize = 16, kSymbolKeyBytes = 8, kSymbolRecordCount = 10;
constexpr uint32_t kSymbolRecordSize = 16, kSymbolGlyphBytes = 4;

bool is_ideograph(char16_t c) { return c >= kPortFullGlyphFirst && c <= kPortFullGlyphLast; }

const uint8_t* full_glyph(const uint8_t* font, int32_t rows, uint32_t code) {
  // A font starts with 128 half-width glyphs of one byte per row, which fill the room of 64 full
  // ones. Counting from 0x4DC0 skips them: at 16 rows, code 0x4E00 lies at 64 * 32 = 2048 = 128 *
  // 16.
  return font + size_t(code - 0x4DC0) * size_t(2 * rows);
}

// The symbol glyph table drawn with text font slot fi: only when the key table
// holds a key and each glyph holds the slot's rows of two bytes.
const uint8_t* symbol_table(int32_t fi) {
  if (T().symbol_tables[fi] == nullptr || T().symbol_key_bytes < 2 || T().symbol_glyph_size[fi] < 2 * kRows[fi])
    return nullptr;
  return T().symbol_tables[fi];
}

}  // namespace

// Set the mode before tmq_port_LoadTextFonts: drawing follows it at once, but the loaded fonts do
// not change. Going from 3 to 0 afterwards leaves the 12- and 14-row slots empty.
void tmq_port_SetFontMode(int32_t mode) { T().font_mode = mode; }
int32_t tmq_port_GetFontMode() { return T().font_mode; }
const uint8_t* tmq_port_TextFont(int32_t rows) {
  int32_t s = font_slot(rows);
  return s < 0 ? nullptr : T().text_font[s];
}

void port_free_symbol_font() {
  if (T().symbol_block) H().free(T().symbol_block);
  T().symbol_block = nullptr;
  T().symbol_key_bytes = 0;
  for (int i = 0; i < 8; ++i) {
    T().symbol_tables[i] = nullptr;
    T().symbol_glyph_size[i] = 0;
  }
}

void port_free_text_fonts() {
  for (auto& f : T().text_font) {
    if (f) H().free(f);
    f = nullptr;
  }
}

int32_t tmq_port_LoadTextFonts(const char* path) {
  port_free_text_fonts();
  if (T().font_mode == 5) return 0;
  int32_t size = 0;
  void* f = tmq_port_FileOpenSized(path, 1, &size);
  if (f == nullptr) return -1;
  // Mode 0 takes all three fonts, mode 3 only the 16-row one and other modes only the 14-row one,
  // matching the size codes that tmq_port_DrawTextW forces for them. Mode 5 has already returned.
  const bool want[3] = {T().font_mode == 0, T().font_mode != 3, T().font_mode == 0 || T().font_mode == 3};
  uint32_t offset = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t bytes = tmq_port_TextFontBytes(kRows[i]);
    if (want[i] && uint64_t(offset) + bytes <= uint64_t(size)) {
      auto* font = static_cast<uint8_t*>(tmq_port_Alloc2(bytes));
      if (font != nullptr) {
        if (tmq_port_FileSeekSet(f, int32_t(offset)) == 0 && tmq_port_FileRead2(font, bytes, f) == bytes) {
          T().text_font[i] = font;
        } else {
          tmq_port_Free2(font);
        }
      }
    }
    // The offset also moves past fonts that are not loaded, since the file holds the three in a
    // row. A font that is cut short leaves its slot null, and the result is still 0.
    offset += bytes;
  }
  tmq_port_FileClose2(f);
  return 0;
}

int32_t tmq_port_LoadSymbolFont(const char* path) {
  port_free_symbol_font();
  int32_t size = 0;
  void* f = tmq_port_FileOpenSized(path, 1, &size);
  if (f == nullptr) return -1;
  uint8_t hdr[kSymbolHeaderSize];
  bool ok = size >= int32_t(kSymbolHeaderSize) && tmq_port_FileRead2(hdr, sizeof hdr, f) == sizeof hdr;
  const ByteSpan header(hdr, ok ? sizeof hdr : 0);
  const uint32_t key_bytes = header.u16(kSymbolKeyBytes);
  const uint32_t records = header.u16(kSymbolRecordCount) < 8 ? header.u16(kSymbolRecordCount) : 8;
  int32_t glyph[8] = {};
  for (uint32_t i = 0; ok && i < records; ++i) {
    uint8_t rec[kSymbolRecordSize];
    ok = tmq_port_FileRead2(rec, sizeof rec, f) == sizeof rec;
    if (ok) glyph[i] = ByteSpan(rec, sizeof rec).u16(kSymbolGlyphBytes);
  }
  // The header and the size records are followed by the key table and the eight glyph tables.
  const uint64_t keys = key_bytes / 2;
  // total is the key table plus one glyph per key in each table: 100 keys with 24- and 32-byte
  // glyphs take 200 + 2400 + 3200 = 5800 bytes. Tables without a size record keep glyph size 0 and
  // add nothing.
  uint64_t total = key_bytes;
  for (int i = 0; i < 8; ++i) total += keys * uint64_t(glyph[i]);
  const uint64_t start = kSymbolHeaderSize + uint64_t(kSymbolRecordSize) * records;
  // A key table of an odd byte count does not hold whole keys: a damaged file.
  if (!ok || total == 0 || key_bytes % 2 != 0 || start + total > uint64_t(size) || total > 0x7FFFFFF0ull) {
    tmq_port_FileClose2(f);
    return -1;
  }
  auto* block = static_cast<uint8_t*>(tmq_port_Alloc2(uint32_t(total) + 2));
  // The block is published only after it was read in full. A failure leaves no symbol font at all,
  // because the old one was freed at the top.
  if (block == nullptr || tmq_port_FileRead2(block, size_t(total), f) != total) {
    if (block) tmq_port_Free2(block);
    tmq_port_FileClose2(f);
    return -1;
  }
  tmq_port_FileClose2(f);
  T().symbol_block = block;
  T().symbol_key_bytes = int32_t(key_bytes);
  const uint8_t* p = block + key_bytes;
  for (int i = 0; i < 8; ++i) {
    T().symbol_tables[i] = glyph[i] ? p : nullptr;
    T().symbol_glyph_size[i] = glyph[i];
    p += keys * uint64_t(glyph[i]);
  }
  return 0;
}

const uint16_t* tmq_port_SymbolKeys(int32_t* count) {
  if (count) *count = T().symbol_key_bytes / 2;
  return reinterpret_cast<const uint16_t*>(T().symbol_block);
}

const uint8_t* tmq_port_SymbolGlyphs(int32_t table, int32_t* glyph_size) {
  if (table < 0 || table > 7) return nullptr;
  if (glyph_size) *glyph_size = T().symbol_glyph_size[table];
  return T().symbol_tables[table];
}

int32_t tmq_port_FindKeyIndex(uint16_t code) {
  if (T().symbol_block == nullptr || T().symbol_key_bytes < 2) return 0;
  const ByteSpan keys(T().symbol_block, size_t(T().symbol_key_bytes));
  const int32_t n = T().symbol_key_bytes / 2;
  for (int32_t i = 0; i < n; ++i)
    if (keys.u16(2 * i) == code) return i;
  // An unknown code gets index 0, the same as the first key, so callers cannot tell the two apart
  // and use the first symbol's glyph for it.
  return 0;
}

int32_t tmq_port_DrawTextW(int32_t x, int32_t y, const char16_t* text, uint32_t colour, int32_t background,
                           int32_t size_code, int32_t slot) {
  if (text == nullptr) return 0;
  const TmqPortUiOps& ui = port_ui();
  int32_t bitmap_height = size_code == 5 ? 20 : size_code == 10 ? 24 : size_code == 20 ? 28
                        : size_code == 30 ? 32 : size_code == 35 ? 40 : 0;
  // The UI layer's font wins when it has one for the height, and T().bits then stays as it was.
  // Otherwise the size code falls through to the built-in fonts: code 10 in mode 3 becomes 30, the
  // 16-row font at scale 2.
  if (bitmap_height && ui.bitmap_font && ui.draw_glyph_run) {
    void* font = ui.bitmap_font(bitmap_height);
    if (font != nullptr) return ui.draw_glyph_run(x, y, text, font, colour, background, slot);
  }
  if (T().font_mode != 0) {
    if (size_code >= 10) size_code = T().font_mode == 3 ? 30 : 20;
    else size_code = T().font_mode == 3 ? 3 : 2;
  }
  int32_t fi, s;
  switch (size_code) {
    case 1: fi = 0; s = 1; break;
    case 2: fi = 1; s = 1; break;
    case 3: fi = 2; s = 1; break;
    case 10: fi = 0; s = 2; break;
    case 20: fi = 1; s = 2; break;
    case 30: fi = 2; s = 2; break;
    default: fi = 1; s = 1; break;
  }
  const uint8_t* font = T().text_font[fi];
  if (font == nullptr) return 0;
  const int32_t h = kRows[fi];
  int32_t n = 0, width = 0;
  // At most 256 characters are taken. With 16 rows at scale 2 that is 256 * 32 = 8192 pixels, the
  // width T().bits is sized for.
  for (; n < 256 && text[n]; ++n) width += text[n] < 128 ? s * h / 2 : s * h;
  // Rows are rounded up to an even byte count: width 20 needs 3 bytes and gets 4, width 16 stays
  // at 2.
  const int32_t stride = (((width + 7) / 8) + 1) & ~1;
  const int32_t rows = s * h;
  uint8_t* const bits = T().bits;
  std::memset(bits, 0, size_t(stride) * size_t(rows));
  const uint8_t* sym = symbol_table(fi);
  const uint8_t* last_full = full_glyph(font, h, kPortFullGlyphLast);
  int32_t pen = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    const bool half = c < 128;
    const int32_t gw = half ? h / 2 : h;  // glyph width in font pixels
    const uint8_t* glyph;
    int32_t bytes_per_row;
    if (half) {
      glyph = font + size_t(c) * size_t(h);
      bytes_per_row = 1;
    } else if (is_ideograph(c)) {
      glyph = full_glyph(font, h, c);
      bytes_per_row = 2;
    } else if (sym != nullptr) {
      glyph = sym + size_t(tmq_port_FindKeyIndex(uint16_t(c))) * size_t(T().symbol_glyph_size[fi]);
      bytes_per_row = 2;
    } else {
      // Without a symbol table the font's last full-width glyph stands in, where
      // tmq_port_RenderTextGlyphs leaves a blank cell.
      glyph = last_full;
      bytes_per_row = 2;
    }
    for (int32_t r = 0; r < h; ++r) {
      const uint8_t* src = glyph + r * bytes_per_row;
      for (int32_t px = 0; px < gw; ++px) {
        // Bits run from the left, most significant first. A set pixel becomes an s by s block,
        // OR-ed in because neighbouring glyphs can share a byte: half-width glyphs of 12 rows are
        // 6 pixels wide.
        if (!(src[px >> 3] & (0x80 >> (px & 7)))) continue;
        for (int32_t dy = 0; dy < s; ++dy)
          for (int32_t dx = 0; dx < s; ++dx) {
            const int32_t bx = pen + px * s + dx;
            bits[size_t(r * s + dy) * size_t(stride) + size_t(bx >> 3)] |= uint8_t(0x80 >> (bx & 7));
          }
      }
    }
    pen += gw * s;
  }
  T().bits_w = width;
  T().bits_h = rows;
  T().bits_stride = stride;
  if (ui.draw_bits == nullptr) return 0;
  return ui.draw_bits(x, y, width, rows, bits, stride, colour, background, slot & 0xFFFF);
}

const uint8_t* tmq_port_LastTextBitmap(int32_t* width, int32_t* height, int32_t* stride) {
  if (width) *width = T().bits_w;
  if (height) *height = T().bits_h;
  if (stride) *stride = T().bits_stride;
  return T().bits;
}

int32_t tmq_port_ServedTextSize(int32_t size) {
  static constexpr int32_t kSizes[] = {12, 14, 16, 20, 24, 28, 32, 40};
  const TmqPortUiOps& ui = port_ui();
  auto served = [&](int32_t s) {
    if (s <= 16) return T().text_font[font_slot(s)] != nullptr;
    return ui.bitmap_font != nullptr && ui.bitmap_font(s) != nullptr;
  };
  int32_t best = -1;
  for (int32_t s : kSizes) {
    if (!served(s)) continue;
    const int32_t d = s > size ? s - size : size - s, bd = best > size ? best - size : size - best;
    // The strict comparison keeps the smaller size on a tie: for 18, both 16 and 20 are 2 away and
    // 16 is chosen. With nothing served, the size comes back as given.
    if (best < 0 || d < bd) best = s;
  }
  return best < 0 ? size : best;
}

uint8_t* tmq_port_RenderTextGlyphs(const char16_t* text, int32_t size, int32_t capacity, uint8_t* buffer) {
  if (text == nullptr || buffer == nullptr) return buffer;
  if (size == 20 || size == 24 || size == 28 || size == 32 || size == 40) {
    const TmqPortUiOps& ui = port_ui();
    return ui.draw_font_text ? ui.draw_font_text(text, size, capacity, buffer) : buffer;
  }
  const int32_t fi = font_slot(size);
  if (fi < 0 || T().text_font[fi] == nullptr) return buffer;
  const uint8_t* font = T().text_font[fi];
  const int32_t n = 2 * size;
  int64_t offset = 0;
  for (const char16_t* p = text; *p; ++p) {
    const char16_t c = *p;
    const uint8_t* glyph;
    int32_t bytes;
    if (c < 128) {
      glyph = font + size_t(c) * size_t(size);
      bytes = n / 2;
    } else if (is_ideograph(c)) {
      glyph = full_glyph(font, size, c);
      bytes = n;
    } else if (const uint8_t* sym = symbol_table(fi)) {
      glyph = sym + size_t(tmq_port_FindKeyIndex(uint16_t(c))) * size_t(T().symbol_glyph_size[fi]);
      bytes = n;
    } else {
      // No glyph for it: a blank full-width cell keeps the following glyphs
      // where the reader, which advances a full width, looks for them.
      glyph = nullptr;
      bytes = n;
    }
    // The output stays below capacity rather than reaching it: at size 16 a capacity of 64 takes
    // one full glyph of 32 bytes, and a second, ending at 64, is left out.
    if (offset + bytes < capacity) {
      if (glyph != nullptr) std::memcpy(buffer + offset, glyph, size_t(bytes));
      else std::memset(buffer + offset, 0, size_t(bytes));
      offset += bytes;
    }
  }
  return buffer;
}

int32_t tmq_port_DrawText(int32_t x, int32_t y, const char* gbk, uint32_t colour, int32_t background,
                          int32_t size_code, int32_t slot) {
  // 256 GBK bytes give at most 256 units, so 257 leaves room for the terminator. The buffer is
  // shared between calls, so they must not overlap in time.
  static char16_t wide[257];
  if (gbk == nullptr) return 0;
  size_t len = strnlen(gbk, 256);
  port_gbk_to_utf16(gbk, len, wide, 257);
  return tmq_port_DrawTextW(x, y, wide, colour, background, size_code, slot);
}

int32_t tmq_port_MatchWord(const char* pattern, const uint8_t* data, int32_t length, int32_t start) {
  if (pattern == nullptr || data == nullptr || start < 0) return -1;
  const size_t plen = strnlen(pattern, 32);
  if (plen == 0) return -1;
  // The 64-bit index keeps the sum from overflowing near the int32 limit. Only the first 32 bytes
  // of the pattern are compared, and a match must lie wholly before length.
  for (int64_t i = start; i + int64_t(plen) <= length; ++i)
    if (std::memcmp(data + i, pattern, plen) == 0) return int32_t(i);
  return -1;
}

int32_t tmq_port_WcsLen(const char16_t* text) {
  int32_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}
