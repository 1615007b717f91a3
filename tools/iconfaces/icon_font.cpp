// The icon font (see icon_font.h).
#include "icon_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace iconfaces {

// Works a line at a time and takes the first quoted text as the name: `"home": e900,` gives home =
// 0xE900. The map is cleared first; on false it still holds the entries read before the bad line.
// A name that comes twice keeps its last code.
bool ParseCodepoints(const std::string& text, std::map<std::string, uint32_t>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const size_t open = line.find('"');
    if (open == std::string::npos) continue;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    const size_t colon = line.find(':', close);
    // The first character after the closing quote that is no blank must be the colon, so a quoted
    // text followed by anything else is skipped instead of failing the table.
    if (colon == std::string::npos || line.find_first_not_of(" \t", close + 1) != colon) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    std::string value = line.substr(colon + 1);
    // Dropping the comma and the carriage return here lets the last entry (no comma) and files
    // with CRLF line ends pass the whole-text test below.
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }),
                value.end());
    char* end = nullptr;
    const unsigned long code = value.empty() ? 0 : std::strtoul(value.c_str(), &end, 16);
    // The order matters: end is still null when value is empty, so the empty test has to come
    // before *end is read.
    if (name.empty() || value.empty() || *end != '\0' || code == 0 || code > 0x10FFFF) {
      *error = "line " + std::to_string(number) + ": \"name\": hex code point";
      return false;
    }
    (*out)[name] = static_cast<uint32_t>(code);
  }
  if (out->empty()) {
    *error = "no icon code points";
    return false;
  }
  return true;
}

// The rows keep their order in the file. On false, out holds the rows before the bad one, so a
// caller should use it only after true.
bool ParseIconTable(const std::string& text, std::vector<IconPicture>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Holds every id a row claims. Ids are multiples of 10, so a face at 120 claims 120 to 123 and
  // cannot reach a picture at 130; a clash means two rows gave the same ID.
  std::map<uint32_t, int> seen;
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    // Cutting at the mark allows a comment after a row too; a line left without a word is skipped
    // below but still counted in number.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string id, size, name, colour, extra;
    if (!(words >> id)) continue;
    auto bad = [&](const std::string& what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    IconPicture e;
    e.line = number;
    if (id == "face") {
      e.face = true;
      // For a face the first word was only the keyword, so id is read again from the fourth word
      // and the number check below serves both forms. A word that still reads into extra makes the
      // row too long.
      if (!(words >> e.layout >> e.widget >> id >> e.name) || (words >> extra))
        return bad("face LAYOUT WIDGET ID NAME");
    } else if (!(words >> size >> name >> colour) || (words >> extra)) {
      return bad("ID SIZE NAME text|focus|dim");
    }
    char* end = nullptr;
    const unsigned long long v = std::strtoull(id.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, hence the test of the first character.
    // Too many digits give its largest value, which the upper limit rejects.
    if (*end != '\0' || v == 0 || v >= 6000000 || v % 10 != 0 || id[0] == '-')
      return bad("picture id " + id + ": a multiple of 10 below 6000000");
    e.id = static_cast<uint32_t>(v);
    // A face row keeps size 0 and neither colour flag; its look depends on the widget it names.
    if (!e.face) {
      const long s = std::strtol(size.c_str(), &end, 10);
      if (*end != '\0' || s < 4 || s > 256) return bad("size " + size + ": 4 to 256");
      if (colour != "text" && colour != "focus" && colour != "dim")
        return bad("colour " + colour + ": text, focus or dim");
      e.size = static_cast<int32_t>(s);
      e.name = name;
      e.focus = colour == "focus";
      e.dim = colour == "dim";
    }
    // A face takes its id and the three after it.
    for (uint32_t k = 0; k < (e.face ? 4u : 1u); ++k)
      if (!seen.emplace(e.id + k, number).second) return bad("picture " + id + " named twice");
    out->push_back(std::move(e));
  }
  return true;
}

// Owns the FreeType handles. The face must go before the library, since FT_Done_FreeType also
// frees the faces opened from it and the handle would then dangle. Either may be null when Open
// was not called or failed early.
struct IconFont::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::map<std::string, uint32_t> codes;
  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
};

IconFont::IconFont() : impl_(std::make_unique<Impl>()) {}
// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
IconFont::~IconFont() = default;

// Reads the code points before touching FreeType, then opens the first face of the font file. It
// may be called again: the library is kept and the former face closed.
bool IconFont::Open(const std::string& fontFile, const std::string& codepointFile, std::string* error) {
  std::ifstream in(codepointFile, std::ios::binary);
  if (!in) {
    *error = "cannot read the icon code points " + codepointFile;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  // The parser's message knows only the line number, so the file's name is put before it here.
  if (!ParseCodepoints(text.str(), &impl_->codes, &why)) {
    *error = codepointFile + ": " + why;
    return false;
  }
  if (impl_->lib == nullptr && FT_Init_FreeType(&impl_->lib) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  if (impl_->face != nullptr) FT_Done_Face(impl_->face), impl_->face = nullptr;
  if (FT_New_Face(impl_->lib, fontFile.c_str(), 0, &impl_->face) != 0) {
    *error = "cannot open the icon font " + fontFile;
    return false;
  }
  return true;
}

// Asks the code point table alone; Render can still fail for a known name when the font has no
// glyph for its code.
bool IconFont::Has(const std::string& name) const { return impl_->codes.count(name) != 0; }

// Needs a successful Open. The glyph slot belongs to the face and is overwritten by the next load,
// so the coverage is copied into out, which is touched only once the glyph has rendered.
bool IconFont::Render(const std::string& name, int32_t size, IconMask* out, std::string* error) {
  if (impl_->face == nullptr) {
    *error = "the icon font is not open";
    return false;
  }
  const auto it = impl_->codes.find(name);
  if (it == impl_->codes.end()) {
    *error = "no icon " + name + " in the icon font";
    return false;
  }
  if (size < 4 || size > 256) {
    *error = "icon size " + std::to_string(size) + " outside 4..256";
    return false;
  }
  FT_Face f = impl_->face;
  const FT_UInt glyph = FT_Get_Char_Index(f, it->second);
  // Glyph 0 is the font's "missing" shape and would draw a box, so it counts as a failure. Width 0
  // in FT_Set_Pixel_Sizes means the same as the height. The copy below reads one byte a pixel,
  // which only the grey mode provides.
  if (glyph == 0 || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(size)) != 0 ||
      FT_Load_Glyph(f, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0 ||
      f->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
    *error = "icon " + name + " cannot be rendered";
    return false;
  }
  out->size = size;
  out->coverage.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
  // The icons are drawn on their em square from the baseline up: the square
  // spans the ascender, so the bitmap's top lies bitmap_top rows below it.
  const FT_GlyphSlot g = f->glyph;
  // FreeType gives the ascender in 1/64 pixel; adding 32 before the shift rounds it to the nearest
  // pixel.
  const int32_t ascender = static_cast<int32_t>((f->size->metrics.ascender + 32) >> 6);
  // The clamp keeps the baseline in the lower half of the square. With size 24, ascender 24 and
  // bitmap_top 21, the bitmap starts at row 3.
  const int32_t top = std::clamp(ascender, size / 2, size) - g->bitmap_top;
  const int32_t left = g->bitmap_left;
  for (uint32_t r = 0; r < g->bitmap.rows; ++r) {
    const int32_t y = top + static_cast<int32_t>(r);
    if (y < 0 || y >= size) continue;
    // Rows are pitch bytes apart, which can differ from the width.
    const uint8_t* src = g->bitmap.buffer + static_cast<ptrdiff_t>(r) * g->bitmap.pitch;
    for (uint32_t c = 0; c < g->bitmap.width; ++c) {
      const int32_t x = left + static_cast<int32_t>(c);
      if (x >= 0 && x < size) out->coverage[static_cast<size_t>(y) * size + x] = src[c];
    }
  }
  return true;
}

// Keeps the top 5, 6 and 5 bits of the channels: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
uint16_t Rgb565(uint32_t rgb) {
  return static_cast<uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

// pixels must already hold w * h values. Ink and picture are mixed in the 5-6-5 channels, so full
// coverage gives exactly Rgb565(rgb).
void BlendMask(const IconMask& mask, int32_t x, int32_t y, uint32_t rgb, int32_t w, int32_t h,
               std::vector<uint16_t>* pixels) {
  const uint16_t ink = Rgb565(rgb);
  const uint32_t ir = ink >> 11, ig = (ink >> 5) & 63, ib = ink & 31;
  for (int32_t r = 0; r < mask.size; ++r) {
    const int32_t py = y + r;
    if (py < 0 || py >= h) continue;
    for (int32_t c = 0; c < mask.size; ++c) {
      const int32_t px = x + c;
      const uint32_t a = mask.coverage[static_cast<size_t>(r) * mask.size + c];
      if (px < 0 || px >= w || a == 0) continue;
      uint16_t& d = (*pixels)[static_cast<size_t>(py) * w + px];
      const uint32_t dr = d >> 11, dg = (d >> 5) & 63, db = d & 31;
      // Adding 127 rounds to the nearest step: ink 31 over 0 at coverage 128 is (3968 + 127) / 255
      // = 16.
      d = static_cast<uint16_t>(((ir * a + dr * (255 - a) + 127) / 255) << 11 |
                                ((ig * a + dg * (255 - a) + 127) / 255) << 5 | ((ib * a + db * (255 - a) + 127) / 255));
    }
  }
}

// Uses a hard edge, 127 staying key and 128 becoming ink, because a blended edge pixel would no
// longer equal the key and would show as a fringe.
std::vector<uint16_t> KeyedPicture(const IconMask& mask, uint32_t rgb, uint16_t key) {
  std::vector<uint16_t> out(mask.coverage.size(), key);
  const uint16_t ink = Rgb565(rgb);
  for (size_t i = 0; i < out.size(); ++i)
    if (mask.coverage[i] >= 128) out[i] = ink;
  return out;
}

}  // namespace iconfaces
