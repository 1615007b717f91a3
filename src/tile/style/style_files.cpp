/*
 * Fills the map style tables from two binary files, one for symbols and one for rendering. Each
 * file is read whole, its header stamp picks a parser, and a directory of marker, count and offset
 * leads to the sections, which are decoded field by field into fixed-capacity arrays. The symbol
 * file must come first, because it sets the format flag the render parser uses for its symbol
 * records. If either load fails, built-in defaults are written. A separate reload replaces
 * classes, glyph sets and frames from another image, after which the files' own sections for these
 * are skipped.
 */
#include "tile/style/style_files.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tile/style/style_format.h"
#include "tile/style/style_lookup.h"
#include "util/byte_io.h"

namespace sf = style_format;

namespace {

// Raised in dirtyMask before the shield frames are rewritten.
inline constexpr uint32_t kDirtyShieldFrames = 0x20;
inline constexpr uint32_t kRenderModeGl = 2;
// Equals the highest size code that can be read, so taking the minimum works from the first text
// style on.
inline constexpr int kSmallestTextUnset = 127;
inline constexpr int kSevenBits = 0x7F;
inline constexpr int kElevenBits = 0x7FF;

// Seek and read over a whole-file image with a file's semantics: a seek to a
// negative offset fails, one past the end succeeds and then reads nothing; a read
// of n records yields the complete records that are left.
class ImageCursor {
 public:
  ImageCursor(const uint8_t* data, size_t size) : file_(data, size) {}

  // The position may lie past the end of the image; the next Read then finds nothing left.
  bool Seek(int64_t offset) {
    if (offset < 0) return false;
    pos_ = static_cast<uint64_t>(offset);
    return true;
  }

  // Up to `count` records of `record_size` bytes; `got` is how many were complete.
  ByteSpan Read(int64_t count, int record_size, int64_t* got) {
    *got = 0;
    if (count <= 0 || record_size <= 0) return ByteSpan();
    const uint64_t left = pos_ < file_.size ? file_.size - pos_ : 0;
    // Only complete records count: with 25 bytes left, a request for 5 records of 10 bytes yields
    // 2.
    const int64_t whole = static_cast<int64_t>(
        std::min<uint64_t>(left / static_cast<uint64_t>(record_size), static_cast<uint64_t>(count)));
    *got = whole;
    ByteSpan out = file_.sub(static_cast<int64_t>(pos_), whole * record_size);
    // A short read moves to the end of the image, so the partial record is skipped and later reads
    // yield nothing. The maximum keeps a position that was already past the end.
    pos_ = whole < count ? std::max<uint64_t>(pos_, file_.size) : pos_ + static_cast<uint64_t>(whole * record_size);
    return out;
  }

  // A file shorter than the header gives a shorter span rather than one reaching beyond the data.
  ByteSpan header() const { return file_.sub(0, std::min<int64_t>(sf::kHeaderSize, file_.size)); }

 private:
  ByteSpan file_;
  uint64_t pos_ = 0;
};

// One directory entry. Present() asks for a positive marker and a positive count; callers that
// test the marker alone also accept an empty section, which then clears its table.
struct Section {
  int32_t marker = 0;
  int32_t count = 0;
  int32_t offset = 0;
  bool Present() const { return marker > 0 && count > 0; }
  // Records to read: the count cut to the capacity, nothing for a negative count.
  int64_t Wanted(int64_t capacity) const { return std::clamp<int64_t>(count, 0, capacity); }
};

Section SectionAt(ByteSpan directory, int64_t offset) {
  ByteSpan entry = directory.sub(offset, sf::kSectionSize);
  return Section{entry.i32(sf::kSectionMarker), entry.i32(sf::kSectionCount), entry.i32(sf::kSectionOffset)};
}

ByteSpan Record(ByteSpan records, int64_t index, int size) { return records.sub(index * size, size); }

TmqLineStyle DecodeLineStyle(ByteSpan r) {
  return TmqLineStyle{r.i16(sf::kLineColour), r.i16(sf::kLineWidth), r.i16(sf::kLineSecondColour),
                      r.u16(sf::kLineSpare)};
}

TmqFillStyle DecodeFillStyle(ByteSpan r) {
  TmqFillStyle s;
  s.colour = r.i16(sf::kFillColour);
  for (int i = 0; i < 5; ++i) s.unread[i] = r.u8(sf::kFillUnread + i);
  s.flag = r.u8(sf::kFillFlag);
  s.value = r.u32(sf::kFillValue);
  return s;
}

TmqTextStyle DecodeTextStyle(ByteSpan r) {
  return TmqTextStyle{r.i16(sf::kTextSize), r.i16(sf::kTextColour), r.i16(sf::kTextEffect),
                      r.i16(sf::kTextEffectValue)};
}

TmqTextureRecord DecodeTexture(ByteSpan r) {
  TmqTextureRecord t;
  t.id = r.i16(sf::kTextureId);
  t.widthOverride = r.i16(sf::kTextureWidthOverride);
  t.width = r.i16(sf::kTextureWidth);
  t.height = r.i16(sf::kTextureHeight);
  for (int i = 0; i < kTextureUnreadBytes; ++i) t.unread[i] = r.u8(sf::kTextureUnread + i);
  return t;
}

// Glyphs lie back to back in the record: byte b of glyph g is at g * kGlyphSize + b.
TmqShieldGlyphSet DecodeGlyphSet(ByteSpan r) {
  TmqShieldGlyphSet set;
  for (int g = 0; g < kStyleGlyphsPerSet; ++g) {
    for (int b = 0; b < sf::kGlyphSize; ++b) set.glyphs[g].bytes[b] = r.u8(g * sf::kGlyphSize + b);
  }
  return set;
}

TmqShieldFrame DecodeFrame(ByteSpan r) {
  return TmqShieldFrame{r.u32(sf::kFrameFlags), r.u32(sf::kFrameSizeWord), r.i16(sf::kFrameHeight),
                        r.i16(sf::kFrameWidth), r.i32(sf::kFrameImage)};
}

// A file class record widened to the table form.
TmqClassRecord DecodeClass(ByteSpan r) {
  TmqClassRecord c;
  c.classValue = r.u32(sf::kClassValue);
  c.fixedValue = r.i32(sf::kClassValueA);
  // The file stores three values and three sizes; the first of each also serves as the fixed one.
  // DecodeClassTable reads a form that stores the fixed ones separately.
  c.values[0] = c.fixedValue;
  c.values[1] = r.i32(sf::kClassValueB);
  c.values[2] = r.i32(sf::kClassValueC);
  c.fixedSize = r.i16(sf::kClassSizeA);
  c.sizes[0] = c.fixedSize;
  c.sizes[1] = r.i16(sf::kClassSizeB);
  c.sizes[2] = r.i16(sf::kClassSizeC);
  return c;
}

TmqDrawRule DecodeRule(ByteSpan r) {
  return TmqDrawRule{r.u32(sf::kRuleClass),  r.u32(sf::kRuleGroup), r.i16(sf::kRuleStyleA),
                     r.i16(sf::kRuleStyleB), r.i16(sf::kRuleWidth), r.i16(sf::kRuleLast)};
}

TmqClassStyle DecodeClassStyle(ByteSpan r) {
  return TmqClassStyle{r.u32(sf::kClassStyleClass), r.i16(sf::kClassStyleFill), 0};
}

TmqLabelRule DecodeLabelRule(ByteSpan r) {
  return TmqLabelRule{r.u32(sf::kLabelGroup), r.u32(sf::kLabelClass), r.i16(sf::kLabelStyle),
                      r.i16(sf::kLabelStylePerspective)};
}

TmqSymbolRecord DecodeWideSymbol(ByteSpan r) {
  return TmqSymbolRecord{r.u32(sf::kSymbolId), r.i16(sf::kSymbolStyleA), r.i16(sf::kSymbolWideStyleB),
                         r.i16(sf::kSymbolWideValue), r.i16(sf::kSymbolWideValue2)};
}

// The 8-byte form widened: id, A, -1, value, 0.
TmqSymbolRecord DecodeNarrowSymbol(ByteSpan r) {
  return TmqSymbolRecord{r.u32(sf::kSymbolId), r.i16(sf::kSymbolStyleA), -1, r.i16(sf::kSymbolNarrowValue), 0};
}

// Clears `table` and reads min(count, capacity) records into it; answers how many
// were read. A section that cannot be positioned keeps its table and answers -1.
template <typename T, typename Decode>
int64_t ReadTable(ImageCursor& cur, const Section& s, T* table, int capacity, int record_size, Decode decode) {
  // Only a negative offset fails here, and it does so before the table is cleared. An offset past
  // the end succeeds, clears the table and reads 0 records.
  if (!cur.Seek(s.offset)) return -1;
  std::fill(table, table + capacity, T{});
  int64_t got = 0;
  ByteSpan records = cur.Read(s.Wanted(capacity), record_size, &got);
  for (int64_t i = 0; i < got; ++i) table[i] = decode(Record(records, i, record_size));
  return got;
}

// Scale steps: min(count, 64) words; the count is kept only when all were read.
void ReadScales(ImageCursor& cur, const Section& s, int32_t* steps, uint16_t* count) {
  if (!cur.Seek(s.offset)) return;
  std::fill(steps, steps + kStyleScaleStepCapacity, 0);
  *count = 0;
  const int64_t wanted = s.Wanted(kStyleScaleStepCapacity);
  int64_t got = 0;
  ByteSpan words = cur.Read(wanted, sf::kScaleSize, &got);
  for (int64_t i = 0; i < got; ++i) steps[i] = words.i32(i * sf::kScaleSize);
  // After a short read the steps that were found stay in the array, but the count stays 0, so the
  // table counts as empty.
  if (got == wanted) *count = static_cast<uint16_t>(got);
}

// Tables whose count is kept only when every record asked for was read.
template <typename T, typename Decode>
void ReadCountedAll(ImageCursor& cur, const Section& s, T* table, uint16_t* count, int capacity, int record_size,
                    Decode decode) {
  // The position is tried first so that a negative offset keeps the old count along with the old
  // table; ReadTable then seeks to the same place again.
  if (!cur.Seek(s.offset)) return;
  *count = 0;
  const int64_t got = ReadTable(cur, s, table, capacity, record_size, decode);
  // The comparison is with the capped number, so a section larger than the table still counts as
  // complete. A section of 10 records of which the file holds 7 leaves 7 in the table and a count
  // of 0.
  if (got == s.Wanted(capacity)) *count = static_cast<uint16_t>(got);
}

// Reads one block of `size` bytes and fails if the image does not hold all of it.
bool ReadDirectory(ImageCursor& cur, int offset, int size, ByteSpan* out) {
  int64_t got = 0;
  if (!cur.Seek(offset)) return false;
  *out = cur.Read(1, size, &got);
  return got == 1;
}

void ReadColours(ImageCursor& cur, const Section& s, TmqStyleTables* t) {
  if (!cur.Seek(s.offset)) return;
  std::fill(std::begin(t->dayColours), std::end(t->dayColours), 0u);
  std::fill(std::begin(t->nightColours), std::end(t->nightColours), 0u);
  // The section holds the day colours and then as many night colours. A count of 11 gives 5 of
  // each and ignores the last word. The night read continues where the day read stopped, so if the
  // day half is cut short the night table stays zero.
  const int64_t half = s.Wanted(sf::kColourWordsMax) / 2;
  int64_t got = 0;
  ByteSpan day = cur.Read(half, sf::kColourSize, &got);
  for (int64_t i = 0; i < got; ++i) t->dayColours[i] = day.u32(i * sf::kColourSize);
  ByteSpan night = cur.Read(half, sf::kColourSize, &got);
  for (int64_t i = 0; i < got; ++i) t->nightColours[i] = night.u32(i * sf::kColourSize);
}

// Reads the symbol sections up to `last_section`. Only an unreadable directory is an error: a
// section that is absent or has a negative offset keeps its table, and a short one keeps the
// records it has.
int ParseSymbolSections(TmqStyleTables* t, const uint8_t* file, size_t size, int last_section) {
  ImageCursor cur(file, size);
  ByteSpan dir;
  if (!ReadDirectory(cur, sf::kSymbolDirectory, sf::kSymbolDirectorySize, &dir)) return kSymbolFileNoDirectory;
  auto section = [&](int i) { return SectionAt(dir, static_cast<int64_t>(i) * sf::kSectionSize); };

  // Colours and textures test the marker alone, so a section with a count of 0 clears them, while
  // the styles below keep their tables in that case.
  if (const Section s = section(sf::kSecColours); s.marker > 0) ReadColours(cur, s, t);
  if (const Section s = section(sf::kSecTextures); s.marker > 0) {
    const int64_t got = ReadTable(cur, s, t->textures, kStyleTextureCapacity, sf::kTextureSize, DecodeTexture);
    if (got >= 0) t->textureCount = static_cast<uint16_t>(got);
  }
  if (const Section s = section(sf::kSecLineStyles); s.Present()) {
    ReadTable(cur, s, t->lineStyles, kStyleLineStyleCount, sf::kLineStyleSize, DecodeLineStyle);
  }
  if (const Section s = section(sf::kSecFillStyles); s.Present()) {
    ReadTable(cur, s, t->fillStyles, kStyleFillStyleCount, sf::kFillStyleSize, DecodeFillStyle);
  }
  if (const Section s = section(sf::kSecTextStyles); s.Present()) {
    const int64_t got = ReadTable(cur, s, t->textStyles, kStyleTextStyleCount, sf::kTextStyleSize, DecodeTextStyle);
    for (int64_t i = 0; i < got; ++i) {
      // Size codes are held to 0..127 before they widen the range of text sizes. The range is
      // reset by LoadBoth, not here, and only records read from this file take part.
      const int size_code = std::clamp<int>(t->textStyles[i].size, 0, kSevenBits);
      t->largestText = static_cast<uint8_t>(std::max<int>(t->largestText, size_code));
      t->smallestText = static_cast<uint8_t>(std::min<int>(t->smallestText, size_code));
    }
  }
  // Glyph sets and frames are left alone once tmq_tile_ReloadResources has put its own in place.
  if (last_section >= sf::kSecGlyphSets && !t->tablesReplaced) {
    if (const Section s = section(sf::kSecGlyphSets); s.Present()) {
      const int64_t got = ReadTable(cur, s, t->glyphSets, kStyleGlyphSetCapacity, sf::kGlyphSetSize, DecodeGlyphSet);
      if (got >= 0) t->glyphSetCount = static_cast<uint16_t>(got);
    }
    if (const Section s = section(sf::kSecFrames); s.Present()) {
      t->dirtyMask |= kDirtyShieldFrames;
      const int64_t got = ReadTable(cur, s, t->frames, kStyleFrameCapacity, sf::kFrameSize, DecodeFrame);
      if (got >= 0) t->frameCount = static_cast<uint16_t>(got);
    }
  }
  return 0;
}

// Reads the render sections. `full` is false for the short format, which skips the class section
// and takes every symbol record in the narrow form.
int ParseRenderSections(TmqStyleTables* t, const uint8_t* file, size_t size, bool full) {
  ImageCursor cur(file, size);
  ByteSpan dir;
  if (!ReadDirectory(cur, sf::kRenderDirectory, sf::kRenderDirectorySize, &dir)) return kRenderFileNoDirectory;
  auto section = [&](int i) {
    return SectionAt(dir, sf::kRenderDirectoryLead + static_cast<int64_t>(i) * sf::kSectionSize);
  };
  const Section s2d = section(sf::kSecScales2d);
  const Section s3d = section(sf::kSecScales3d);
  // A file with fewer 2D than 3D steps is refused here, before any table has been changed.
  if (s2d.count < s3d.count) return kRenderFileFewerSteps;

  if (s2d.Present()) ReadScales(cur, s2d, t->scales2d, &t->scale2dCount);
  // The 2D steps have been read by now, so the copy takes this file's steps if it has any.
  if (!s3d.Present() || t->settings.threeDFromTwoD) {
    std::copy(std::begin(t->scales2d), std::end(t->scales2d), std::begin(t->scales3d));
  } else {
    ReadScales(cur, s3d, t->scales3d, &t->scale3dCount);
  }
  if (const Section s = section(sf::kSecClasses); full && !t->tablesReplaced && s.Present()) {
    // One record at a time: a short file keeps the records it holds.
    if (cur.Seek(s.offset)) {
      std::fill(std::begin(t->classes), std::end(t->classes), TmqClassRecord{});
      t->classCount = 0;
      const int64_t wanted = s.Wanted(kStyleClassCapacity);
      for (int64_t i = 0; i < wanted; ++i) {
        int64_t got = 0;
        ByteSpan r = cur.Read(1, sf::kClassSize, &got);
        // Once a read comes up short the cursor is at the end, so the remaining turns read nothing
        // and classCount stays at the complete records.
        if (got != 1) continue;
        const TmqClassRecord c = DecodeClass(r);
        t->classes[t->classCount++] = c;
        // The third size of each class raises the largest icon, capped at 127; it never lowers it.
        t->largestIcon =
            static_cast<uint8_t>(std::max<int>(t->largestIcon, std::clamp<int>(c.sizes[2], 0, kSevenBits)));
      }
    }
  }
  // Rules, class styles and label rules count all or nothing: if one record is missing, the
  // table's count is 0.
  if (const Section s = section(sf::kSecRules); s.Present()) {
    ReadCountedAll(cur, s, t->rules, &t->ruleCount, kStyleRuleCapacity, sf::kRuleSize, DecodeRule);
  }
  if (const Section s = section(sf::kSecClassStyles); s.Present()) {
    ReadCountedAll(cur, s, t->classStyles, &t->classStyleCount, kStyleClassStyleCapacity, sf::kClassStyleSize,
                   DecodeClassStyle);
  }
  if (const Section s = section(sf::kSecLabelRules); s.Present()) {
    ReadCountedAll(cur, s, t->labelRules, &t->labelRuleCount, kStyleLabelRuleCapacity, sf::kLabelRuleSize,
                   DecodeLabelRule);
  }
  if (const Section s = section(sf::kSecSymbols); s.Present()) {
    // newFormat comes from the symbol file's stamp, not from this file, so the symbol file has to
    // be loaded before this point.
    if (full && t->newFormat) {
      ReadCountedAll(cur, s, t->symbols, &t->symbolCount, kStyleSymbolCapacity, sf::kSymbolWideSize, DecodeWideSymbol);
    } else if (cur.Seek(s.offset)) {
      std::fill(std::begin(t->symbols), std::end(t->symbols), TmqSymbolRecord{});
      t->symbolCount = 0;
      const int64_t wanted = s.Wanted(kStyleSymbolCapacity);
      for (int64_t i = 0; i < wanted; ++i) {
        int64_t got = 0;
        ByteSpan r = cur.Read(1, sf::kSymbolNarrowSize, &got);
        if (got == 1) t->symbols[t->symbolCount++] = DecodeNarrowSymbol(r);
      }
    }
  }
  return 0;
}

uint32_t HeaderStamp(const uint8_t* file, size_t size) {
  // A short header reads as zeros, and a zero stamp is refused.
  ImageCursor cur(file, size);
  return cur.header().u32(sf::kHeaderStamp);
}

// 0 means no density is given, also for a header too short to hold one; the caller then keeps its
// scale factor.
uint16_t HeaderDensity(const uint8_t* file, size_t size) {
  ImageCursor cur(file, size);
  return cur.header().u16(sf::kHeaderDensity);
}

// Pixels to points at the vertical DPI, rounded half up.
int PixelsToPoints(const TmqStyleSettings& s, int pixels) {
  // Without a DPI there is no answer; the caller's clamp turns the -1 into 0. Otherwise 16 pixels
  // at 96 DPI give 16 * 72 / 96 = 12 points.
  if (s.dpiY <= 0) return -1;
  const float product = static_cast<float>(pixels) * 72.0f;
  return static_cast<int>(static_cast<double>(product / static_cast<float>(s.dpiY)) + 0.5);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  // The same buffer is used for the default name and then for the fallback, so each attempt starts
  // with it empty.
  out->clear();
  return plat::read_file(path.c_str(), out);
}

// The file at path, or the default then the fallback name in the data root.
bool OpenStyleFile(const char* path, const char* data_root, const char* name, const char* fallback,
                   std::vector<uint8_t>* out) {
  // A given path is the only one tried; the fallback name applies just to the data root.
  if (path != nullptr) return ReadWholeFile(path, out);
  const std::string root = data_root != nullptr ? data_root : "";
  return ReadWholeFile(root + "\\" + name, out) || ReadWholeFile(root + "\\" + fallback, out);
}

}  // namespace

int tmq_tile_ParseSymbolFile(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t /*stamp*/) {
  if (tables == nullptr) return kSymbolFileNoTables;
  return ParseSymbolSections(tables, file, size, sf::kSecFrames);
}

// The short format stops after the text styles, so glyph sets and frames keep what they held.
int tmq_tile_ParseSymbolFileV2(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t /*stamp*/) {
  if (tables == nullptr) return kSymbolFileNoTables;
  return ParseSymbolSections(tables, file, size, sf::kSecTextStyles);
}

int tmq_tile_ParseRenderFile(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t /*stamp*/) {
  if (tables == nullptr) return kRenderFileNoTables;
  return ParseRenderSections(tables, file, size, true);
}

int tmq_tile_ParseRenderFileV2(TmqStyleTables* tables, const uint8_t* file, size_t size, uint32_t /*stamp*/) {
  if (tables == nullptr) return kRenderFileNoTables;
  return ParseRenderSections(tables, file, size, false);
}

// Picks the parser by stamp and then derives the scale factor and the widest line. The classic and
// alpha stamps set newFormat; the short one leaves it as it was. An unknown stamp gives
// kSymbolFileRefused and reads no section.
int tmq_tile_LoadSymbolImage(TmqStyleTables* t, const uint8_t* file, size_t size) {
  if (t == nullptr) return kSymbolFileNoTables;
  const uint32_t stamp = HeaderStamp(file, size);
  int result = kSymbolFileRefused;
  if (stamp == sf::kStampClassic) {
    t->newFormat = false;
    result = tmq_tile_ParseSymbolFile(t, file, size, stamp);
  } else if (stamp == sf::kStampAlpha) {
    t->newFormat = true;
    result = tmq_tile_ParseSymbolFile(t, file, size, stamp);
  } else if (stamp == sf::kStampShort) {
    result = tmq_tile_ParseSymbolFileV2(t, file, size, stamp);
  }
  if (result == 0) {
    // The scale factor has to be set before the widest line, which is multiplied by it in GL mode.
    // At 192 DPI a file made for 96 gives 2.
    if (const uint16_t density = HeaderDensity(file, size); density != 0) {
      t->scaleFactor = static_cast<float>(t->settings.dpiX) / static_cast<float>(density);
    }
    int widest = 0;
    for (const TmqLineStyle& s : t->lineStyles) {
      // Only line styles with both colours set, neither of them negative, take part in the widest
      // line.
      if (s.colour >= 0 && s.secondColour >= 0) widest = std::max<int>(widest, s.width);
    }
    if (t->settings.renderMode == kRenderModeGl) {
      // In GL mode the width is scaled and rounded: 15 at a factor of 1.5 is 22.5 and becomes 23.
      widest = static_cast<int>(static_cast<float>(widest) * t->scaleFactor + 0.5f);
    }
    t->widestLine = static_cast<uint16_t>(std::clamp(widest, 0, kElevenBits));
  }
  if (!t->newFormat) {
    // Old files give text sizes as codes; the smallest becomes a size in points.
    const int pixels = tmq_tile_GetFontSize(t, t->smallestText);
    // With a font size of 16 pixels and 96 DPI the smallest text becomes 12 points, held to 0..127
    // like the codes.
    t->smallestText = static_cast<uint8_t>(std::clamp(PixelsToPoints(t->settings, pixels), 0, kSevenBits));
  }
  return result;
}

int tmq_tile_LoadRenderImage(TmqStyleTables* t, const uint8_t* file, size_t size) {
  if (t == nullptr) return kRenderFileNoTables;
  const uint32_t stamp = HeaderStamp(file, size);
  // Both stamps lead to the same parser; what tells their symbol records apart is newFormat, which
  // is not set here.
  if (stamp == sf::kStampClassic || stamp == sf::kStampAlpha) return tmq_tile_ParseRenderFile(t, file, size, stamp);
  if (stamp == sf::kStampShort) return tmq_tile_ParseRenderFileV2(t, file, size, stamp);
  return kRenderFileBadStamp;
}

int tmq_tile_LoadSymbolFile(TmqStyleTables* tables, const char* path, const char* data_root) {
  if (tables == nullptr) return kSymbolFileNoTables;
  std::vector<uint8_t> file;
  if (!OpenStyleFile(path, data_root, sf::kSymbolFileName, sf::kSymbolFileFallback, &file)) return kSymbolFileRefused;
  // The parsers copy every value into the tables, so the file buffer may go when this returns.
  return tmq_tile_LoadSymbolImage(tables, file.data(), file.size());
}

int tmq_tile_LoadRenderFile(TmqStyleTables* tables, const char* path, const char* data_root) {
  if (tables == nullptr) return kRenderFileNoTables;
  std::vector<uint8_t> file;
  if (!OpenStyleFile(path, data_root, sf::kRenderFileName, sf::kRenderFileFallback, &file)) {
    return kRenderFileCannotOpen;
  }
  return tmq_tile_LoadRenderImage(tables, file.data(), file.size());
}

namespace {

// Loads the symbol file and, only if that worked, the render file; a failure of either ends with
// the built-in defaults. `from_interface` decides whether a successful load is announced through
// styleChanged.
int LoadBoth(TmqStyleTables* t, const char* symbol_path, const char* render_path, const char* data_root,
             bool from_interface) {
  // The parsers only widen these ranges, so they start afresh for each load; otherwise values of
  // an earlier style would linger.
  t->largestIcon = 0;
  t->smallestText = kSmallestTextUnset;
  t->largestText = 0;
  bool ok = tmq_tile_LoadSymbolFile(t, symbol_path, data_root) == 0;
  if (ok) ok = tmq_tile_LoadRenderFile(t, render_path, data_root) == 0;
  if (t->largestIcon == 0) t->largestIcon = 64;
  if (t->smallestText == kSmallestTextUnset) t->smallestText = 8;
  if (t->largestText == 0) t->largestText = 40;
  // Set for the defaults as well, so this state does not tell whether the files were read.
  t->styleState = 1;
  if (ok) {
    if (from_interface) t->styleChanged = true;
    return 0;
  }
  // The defaults overwrite single entries and counts without clearing the arrays, so entries
  // beyond them keep what a partial load or an earlier style left there.
  tmq_tile_SetDefaultSymbolTables(t);
  tmq_tile_SetDefaultRenderTables(t);
  return kStyleFilesDefaults;
}

}  // namespace

// Both paths are required. With one missing the tables stay untouched, though the answer is the
// same code as when the defaults were put in.
int tmq_tile_LoadStyleFiles(TmqStyleTables* tables, const char* symbol_path, const char* render_path) {
  if (tables == nullptr || symbol_path == nullptr || render_path == nullptr) return kStyleFilesDefaults;
  return LoadBoth(tables, symbol_path, render_path, nullptr, true);
}

// Answers 0 even when the files could not be loaded and the defaults took their place; -1 is for
// null tables alone.
int tmq_tile_LoadDefaultStyleFiles(TmqStyleTables* tables, const char* data_root) {
  if (tables == nullptr) return -1;
  LoadBoth(tables, nullptr, nullptr, data_root, false);
  return 0;
}

void tmq_tile_SetDefaultSymbolTables(TmqStyleTables* t) {
  if (t == nullptr) return;
  // Files with alpha are answered as stored, so the defaults carry an opaque alpha then.
  const uint32_t alpha = t->newFormat ? 0xFF000000u : 0u;
  static constexpr uint32_t kColours[] = {0xFF00FF, 0xC28770, 0x39CEA6, 0xCE8D00, 0xFFFFFF};
  for (int i = 0; i < 5; ++i) {
    // With alpha the first colour is stored as 0xFFFF00FF, without it as 0x00FF00FF. Day and night
    // get the same five colours.
    t->dayColours[i] = kColours[i] | alpha;
    t->nightColours[i] = kColours[i] | alpha;
  }
  t->textureCount = 1;
  t->textures[0].id = 100;
  t->textures[0].widthOverride = 1;
  t->textures[0].width = 6;
  t->textures[0].height = 1;
  // Pairs of colour index and width; the indices point into the five colours above.
  static constexpr int16_t kLines[6][2] = {{0, 5}, {1, 5}, {2, 5}, {3, 9}, {3, 15}, {0, 15}};
  for (int i = 0; i < 6; ++i) {
    t->lineStyles[i].colour = kLines[i][0];
    t->lineStyles[i].width = kLines[i][1];
  }
  t->lineStyles[6].colour = 4;
  t->lineStyles[6].width = 1;
  t->lineStyles[6].secondColour = 1;
  t->fillStyles[0].colour = 0;
  t->fillStyles[0].unread[0] = 0;
  t->textStyles[0] = TmqTextStyle{3, 0, 0, -1};
  for (TmqShieldFrame* f : {&t->frames[0], &t->framesAlt[0]}) {
    // Puts 20 into bits 16 to 21 and clears the lowest four bits; all other flag bits stay as they
    // were. The next line likewise clears just the low ten bits of the size word.
    f->flags = (f->flags & ~(0xFu | (0x3Fu << 16))) | (20u << 16);
    f->size &= ~0x3FFu;
    f->height = 16;
    f->width = 16;
    f->image = -1;
  }
}

void tmq_tile_SetDefaultRenderTables(TmqStyleTables* t) {
  if (t == nullptr) return;
  // Both tables have 13 steps in rising order, which also meets the rule of the render parser that
  // there be no fewer 2D than 3D steps.
  static constexpr int32_t k2d[] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                    500000, 1000000, 5000000, 15000000, 50000000, 102400000};
  static constexpr int32_t k3d[] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                    27000, 48000, 85500, 152200, 271000, 482400};
  std::copy(std::begin(k2d), std::end(k2d), t->scales2d);
  t->scale2dCount = static_cast<uint16_t>(std::size(k2d));
  std::copy(std::begin(k3d), std::end(k3d), t->scales3d);
  t->scale3dCount = static_cast<uint16_t>(std::size(k3d));
  t->classCount = 1;
  t->classes[0] = TmqClassRecord{0, 16, {-1, -1, -1}, 20, {16, 20, 24}};
  static constexpr TmqDrawRule kRules[] = {{0, 0, 1, 1, 11, 2},     {10008, 0, 0, 1, 11, 2}, {10009, 0, 2, 2, 11, 2},
                                           {10001, 0, 0, 1, 11, 2}, {20006, 0, 3, 5, 11, 2}, {5, 0, 6, 6, 11, 2},
                                           {0, 2500, 1, 1, 11, 2}};
  std::copy(std::begin(kRules), std::end(kRules), t->rules);
  // The counts are taken from the arrays themselves, so adding a rule or a step needs no second
  // edit, as long as the table's capacity holds it.
  t->ruleCount = static_cast<uint16_t>(std::size(kRules));
  t->classStyleCount = 1;
  t->classStyles[0].classValue = 0;
  t->classStyles[0].fillStyle = -1;
  t->labelRuleCount = 1;
  t->labelRules[0] = TmqLabelRule{0, 20007, 0, 0};
  t->symbolCount = 1;
  t->symbols[0].id = 0;
  t->symbols[0].lineStyle = 0;
  t->symbols[0].outlineStyle = -1;
  t->symbols[0].value = 0;
}

namespace {

// The form used by tmq_tile_ReloadResources: the fixed value and the fixed size have fields of
// their own, followed by three 4-byte values and three 2-byte sizes.
TmqClassRecord DecodeClassTable(ByteSpan r) {
  TmqClassRecord c;
  c.classValue = r.u32(sf::kClassTableValue);
  c.fixedValue = r.i32(sf::kClassTableFixedValue);
  for (int i = 0; i < 3; ++i) c.values[i] = r.i32(sf::kClassTableValues + 4 * i);
  c.fixedSize = r.i16(sf::kClassTableFixedSize);
  for (int i = 0; i < 3; ++i) c.sizes[i] = r.i16(sf::kClassTableSizes + 2 * i);
  return c;
}

TmqPictureStyleRecord DecodePictureRecord(ByteSpan r) {
  TmqPictureStyleRecord p;
  for (int i = 0; i < sf::kPictureRecordSize; ++i) p.bytes[i] = r.u8(i);
  return p;
}

// The leading bytes are kept raw; their first word carries the flag by which
// tmq_tile_ReloadResources finds the current set. The glyphs follow directly after them.
TmqShieldGlyphSetAlt DecodeAltGlyphSet(ByteSpan r) {
  TmqShieldGlyphSetAlt set;
  for (int i = 0; i < sf::kAltGlyphHead; ++i) set.head[i] = r.u8(i);
  for (int g = 0; g < kStyleAltGlyphsPerSet; ++g) {
    for (int b = 0; b < sf::kGlyphSize; ++b) set.glyphs[g].bytes[b] = r.u8(sf::kAltGlyphHead + g * sf::kGlyphSize + b);
  }
  return set;
}

// Six groups, each of two 16-bit numbers followed by one 32-bit word.
TmqIconRecord DecodeIcon(ByteSpan r) {
  TmqIconRecord icon;
  for (int g = 0; g < 6; ++g) {
    const int at = g * sf::kIconGroupSize;
    icon.groups[g] = TmqIconRecord::Group{r.i16(at), r.i16(at + 2), r.u32(at + 4)};
  }
  return icon;
}

// One place: its entry, then min(count, capacity) records. False on an
// unreadable or negative entry, or when fewer records than the entry's count
// were read; a table whose offset cannot be positioned is skipped.
template <typename T, typename Decode>
bool ReloadPlace(ImageCursor& cur, int32_t place_offset, T* table, uint16_t* count, int capacity, int record_size,
                 Decode decode, const std::function<void()>& before_read = nullptr, int64_t* read = nullptr) {
  if (read != nullptr) *read = 0;
  ByteSpan entry;
  if (!ReadDirectory(cur, place_offset, sf::kSectionSize, &entry)) return false;
  const Section s{entry.i32(sf::kSectionMarker), entry.i32(sf::kSectionCount), entry.i32(sf::kSectionOffset)};
  // A count of 0 is accepted: the table is cleared, its count becomes 0 and the place succeeds.
  if (s.marker < 0 || s.count < 0) return false;
  if (!cur.Seek(s.offset)) return true;
  // Runs once the entry and offset are accepted but before the table changes.
  if (before_read) before_read();
  const int64_t got = std::max<int64_t>(ReadTable(cur, s, table, capacity, record_size, decode), 0);
  *count = static_cast<uint16_t>(got);
  // Reported even when the result is false, because the records read so far stay in the table and
  // the caller may have to account for them.
  if (read != nullptr) *read = got;
  // The comparison is with the entry's own count, not the capped one. An entry asking for more
  // than the capacity therefore fails, although the table has been filled.
  return got >= s.count;
}

}  // namespace

// Replaces the resource tables from one image. The first six places are required, the seventh, for
// icons, is optional and skipped when negative. It stops at the first place that fails and does
// not roll back: tables already replaced stay so.
int tmq_tile_ReloadResources(TmqStyleTables* t, const uint8_t* file, size_t size, const TmqStyleLocations* locations) {
  if (t == nullptr || file == nullptr || locations == nullptr) return -1;
  for (int i = 0; i < 6; ++i) {
    if (locations->offsets[i] < 0) return -1;
  }
  ImageCursor cur(file, size);
  const int32_t* at = locations->offsets;
  int64_t classes_read = 0;
  const bool classes_ok = ReloadPlace(cur, at[0], t->classes, &t->classCount, kStyleClassCapacity, sf::kClassTableSize,
                                      DecodeClassTable, nullptr, &classes_read);
  // Done before the result is checked, so that the largest icon also covers the records of a table
  // that was only partly read.
  for (int64_t i = 0; i < classes_read; ++i) {
    t->largestIcon =
        static_cast<uint8_t>(std::max<int>(t->largestIcon, std::clamp<int>(t->classes[i].sizes[2], 0, kSevenBits)));
  }
  if (!classes_ok) return -1;
  // The order matters: || stops at the first failure, so later places are not read.
  if (!ReloadPlace(cur, at[1], t->glyphSets, &t->glyphSetCount, kStyleGlyphSetCapacity, sf::kGlyphSetSize,
                   DecodeGlyphSet) ||
      !ReloadPlace(cur, at[2], t->frames, &t->frameCount, kStyleFrameCapacity, sf::kFrameSize, DecodeFrame,
                   [t] { t->dirtyMask |= kDirtyShieldFrames; }) ||
      !ReloadPlace(cur, at[3], t->pictureRecords, &t->pictureRecordCount, kStylePictureRecordCapacity,
                   sf::kPictureRecordSize, DecodePictureRecord) ||
      !ReloadPlace(cur, at[4], t->framesAlt, &t->frameAltCount, kStyleFrameCapacity, sf::kFrameSize, DecodeFrame)) {
    return -1;
  }
  t->currentAltGlyphSet = 0;
  const bool alt_ok = ReloadPlace(cur, at[5], t->glyphSetsAlt, &t->glyphSetAltCount, kStyleAltGlyphSetCapacity,
                                  sf::kAltGlyphSetSize, DecodeAltGlyphSet);
  // Picks the first set whose head carries the current flag, or 0 when none does. It runs before
  // alt_ok is checked so that the index fits the sets now in the table even after a short read.
  for (int i = 0; i < t->glyphSetAltCount; ++i) {
    if ((rd_u32(t->glyphSetsAlt[i].head) & kAltGlyphSetCurrent) != 0) {
      t->currentAltGlyphSet = static_cast<uint16_t>(i);
      break;
    }
  }
  if (!alt_ok) return -1;
  if (at[6] >= 0 && !ReloadPlace(cur, at[6], t->icons, &t->iconCount, kStyleIconCapacity, sf::kIconSize, DecodeIcon)) {
    return -1;
  }
  // Set only after every place succeeded; from then on the symbol and render files no longer
  // overwrite classes, glyph sets and frames from their sections.
  t->tablesReplaced = true;
  return 0;
}
