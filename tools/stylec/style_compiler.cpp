/*
 * Turns the text of a style description into two binary images and writes them to disk. Each line
 * is split into words and handed to ParseLine, which checks it and adds to one shared Style.
 * Styles refer to each other by table index, so a name has to be declared on an earlier line than
 * its use. After the last line, WriteSymbolFile and WriteRenderFile encode the Style into
 * sections, and Assemble puts a header and a directory in front of them. The first error ends the
 * compile and reaches the caller through the error string.
 */
#include "stylec/style_compiler.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "tile/style/style_format.h"
#include "tile/style/style_tables.h"
#include "util/byte_io.h"

namespace stylec {
namespace {

namespace sf = style_format;

// Both ends belong to the range: "from 500 upto 2000" holds 500 and 2000. With neither word given
// it holds every scale step.
struct Range {
  int64_t from = 0;
  int64_t upto = INT64_MAX;
  bool Contains(int64_t scale) const { return scale >= from && scale <= upto; }
};

// The flag is kept apart from the value because black is 0 as well once its alpha is cut off.
struct Colour {
  bool none = false;
  uint32_t abgr = 0;  // red in the low byte, alpha on top
};

// A line style record as the drawing reads it: colour index, width, pattern kind
// (0 plain, 1 dashed, 5 tick marks, 20 two-colour) and tick pattern id.
struct Line {
  int colour, width, kind, ticks;
};
inline constexpr int kLineDashed = 1;
inline constexpr int kLineTicks = 5;
inline constexpr int kLineTwoColour = 20;
struct Fill {
  int colour;
};
// effect_value is the colour index of the halo or outline, or -1 when the style has no effect.
struct Text {
  int size, colour, effect, effect_value;
};
// flags and size are packed bit fields, put together at the end of the frame branch of ParseLine.
struct Frame {
  uint32_t flags, size;
  int height, width, image;
};
// line and outline index Style::lines, with -1 for no outline. One class may have several entries
// with different ranges; their order in the description decides which one ExpandGroups takes.
struct Draw {
  uint32_t cls;
  int line, outline, width;
  Range range;
};
struct Area {
  uint32_t cls;
  int fill;
};
struct Label {
  uint32_t cls;
  int text, perspective;
  Range range;
};
struct ClassRec {
  uint32_t cls;
  int32_t values[3];
  int16_t sizes[3];
};
struct Symbol {
  uint32_t id;
  int line, outline, shape, texture;
};

// One road-shield piece: its width, height and picture.
struct ShieldGlyph {
  uint16_t width = 0, height = 0;
  int32_t image = 0;
};
using ShieldSet = std::array<ShieldGlyph, kStyleGlyphsPerSet>;

// Everything declared so far. An entry's position in its vector is the index that other entries
// and the written files use, so the style tables may be appended to but not reordered. The order
// of draws and labels matters too, since the first match of a class wins.
struct Style {
  uint32_t stamp = sf::kStampAlpha;
  uint16_t density = 0;
  std::vector<int32_t> scales2d, scales3d;
  std::vector<std::pair<Colour, Colour>> colours;
  std::map<std::string, int> colour_names, line_names, fill_names, text_names;
  std::vector<Line> lines;
  std::vector<Fill> fills;
  std::vector<Text> texts;
  std::vector<Frame> frames;
  std::vector<ShieldSet> shield_sets;
  // -1 means that no "hidden" line was read; WriteRenderFile then refuses drawing and label rules.
  int hidden_line = -1, hidden_text = -1;
  std::vector<Draw> draws;
  std::vector<Area> areas;
  std::vector<Label> labels;
  std::vector<ClassRec> classes;
  std::vector<Symbol> symbols;
};

// Reads the words of one line from left to right. It keeps a reference to the vector, which must
// outlive it. The readers record their own error and return false, so callers can chain them with
// || and just return.
class Parser {
 public:
  Parser(const std::vector<std::string>& words, int line_no, std::string* error)
      : w_(words), line_(line_no), error_(error) {}

  // The first message is kept, so a caller that fails again after a failed reader does not hide
  // the real cause. This relies on the string being empty at the start, which compile_style sees
  // to.
  bool Fail(const std::string& what) {
    if (error_->empty()) *error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  bool More() const { return i_ < w_.size(); }
  bool Word(std::string* out) {
    if (!More()) return Fail("missing value after '" + (w_.empty() ? std::string() : w_.back()) + "'");
    *out = w_[i_++];
    return true;
  }
  bool Int(int64_t* out, int64_t lo, int64_t hi) {
    std::string s;
    if (!Word(&s)) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so 010 reads as 8.
    const long long v = std::strtoll(s.c_str(), &end, 0);
    // An empty parse and trailing characters, as in "12px", are refused. On overflow strtoll
    // returns the end of its own range, which lies outside the limits passed by the callers, so
    // such a number fails here too.
    if (end == s.c_str() || *end != '\0' || v < lo || v > hi) return Fail("bad number '" + s + "'");
    *out = v;
    return true;
  }
  // A name of the map, or '-' (-1) where allowed.
  bool Name(const std::map<std::string, int>& names, const char* kind, bool dash_ok, int* out) {
    std::string s;
    if (!Word(&s)) return false;
    // Where no dash is allowed, "-" is looked up like any other name.
    if (dash_ok && s == "-") return (*out = -1, true);
    auto it = names.find(s);
    if (it == names.end()) return Fail(std::string("unknown ") + kind + " '" + s + "'");
    *out = it->second;
    return true;
  }

 private:
  const std::vector<std::string>& w_;
  // Starts at 1 because word 0 is the directive, which ParseLine reads itself.
  size_t i_ = 1;
  int line_;
  std::string* error_;
};

// Reorders the written RGB into the stored ABGR. "#FF8000" gets alpha 0xFF and becomes 0xFF0080FF;
// "#FF800040" is shifted right by 8 to get the same RGB, takes alpha 0x40 and becomes 0x400080FF.
bool ParseColour(Parser& p, Colour* out) {
  std::string s;
  if (!p.Word(&s)) return false;
  if (s == "none") return (*out = Colour{true, 0}, true);
  if (s.size() != 7 && s.size() != 9) return p.Fail("colour '" + s + "' is not #RRGGBB or #RRGGBBAA");
  if (s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
    return p.Fail("colour '" + s + "' is not #RRGGBB or #RRGGBBAA");
  }
  // The checks above leave six or eight hexadecimal digits, so stoul cannot throw and the value
  // fits 32 bits.
  const uint32_t v = static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
  const uint32_t rgb = s.size() == 7 ? v : v >> 8;
  const uint32_t alpha = s.size() == 7 ? 0xFFu : (v & 0xFFu);
  const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  *out = Colour{false, (alpha << 24) | (b << 16) | (g << 8) | r};
  return true;
}

// Optional "from S" and "upto S" after the positional values.
bool ParseRange(Parser& p, const std::string& key, Range* r, bool* used) {
  // For any other word the result is true with *used false, which tells the caller to try its own
  // options. False means a bad or absent number after "from" or "upto".
  int64_t v = 0;
  *used = true;
  if (key == "from") return p.Int(&v, 0, INT32_MAX) && ((r->from = v), true);
  if (key == "upto") return p.Int(&v, 0, INT32_MAX) && ((r->upto = v), true);
  *used = false;
  return true;
}

// Gives the name the index its entry is about to get, which is the table's present size. It does
// not append the entry: the caller must push it directly afterwards, or the next name would
// receive the same index.
template <typename T>
bool Declare(Parser& p, std::map<std::string, int>& names, std::vector<T>& table, const std::string& name, int cap,
             const char* kind) {
  if (names.count(name) != 0) return p.Fail(std::string("duplicate ") + kind + " '" + name + "'");
  if (static_cast<int>(table.size()) >= cap) {
    return p.Fail(std::string("more ") + kind + " styles than the table holds (" + std::to_string(cap) + ")");
  }
  names[name] = static_cast<int>(table.size());
  return true;
}

// Carries out one directive, chosen by the first word. A failing line may leave st partly changed,
// as the scale steps do, because compile_style gives up the whole Style on false.
bool ParseLine(const std::vector<std::string>& w, int line_no, Style& st, std::string* error) {
  Parser p(w, line_no, error);
  const std::string& d = w[0];
  int64_t v = 0;
  std::string name, key;
  if (d == "stamp") {
    if (!p.Int(&v, 0, UINT32_MAX)) return false;
    if (v != sf::kStampClassic && v != sf::kStampShort && v != sf::kStampAlpha) return p.Fail("unknown stamp");
    // The stamp is looked at when the files are written, not while parsing, so this line may stand
    // anywhere in the description; the last one counts.
    st.stamp = static_cast<uint32_t>(v);
  } else if (d == "density") {
    if (!p.Int(&v, 0, UINT16_MAX)) return false;
    st.density = static_cast<uint16_t>(v);
  } else if (d == "scales2d" || d == "scales3d") {
    auto& steps = d == "scales2d" ? st.scales2d : st.scales3d;
    while (p.More()) {
      // Steps start at 1 because scale 0 marks the default group in the render file.
      if (!p.Int(&v, 1, INT32_MAX)) return false;
      // The comparison also covers steps from an earlier line of the same directive, so a list can
      // be split: "scales2d 500 1000" and then "scales2d 2000" give three steps.
      if (!steps.empty() && v <= steps.back()) return p.Fail("scale steps must increase");
      steps.push_back(static_cast<int32_t>(v));
    }
    if (steps.size() > kStyleScaleStepCapacity) return p.Fail("more scale steps than the table holds (64)");
  } else if (d == "colour") {
    Colour day, night;
    if (!p.Word(&name) || !ParseColour(p, &day) || !ParseColour(p, &night)) return false;
    if (!Declare(p, st.colour_names, st.colours, name, kStyleColourCount, "colour")) return false;
    st.colours.push_back({day, night});
  } else if (d == "line") {
    Line l{};
    if (!p.Word(&name) || !p.Name(st.colour_names, "colour", true, &l.colour) || !p.Int(&v, 0, INT16_MAX)) {
      return false;
    }
    l.width = static_cast<int>(v);
    // The kinds exclude each other; the last of dashed, twocolour and ticks on the line sets the
    // record's kind.
    while (p.More()) {
      if (!p.Word(&key)) return false;
      if (key == "dashed") {
        l.kind = kLineDashed;
      } else if (key == "twocolour") {
        l.kind = kLineTwoColour;
      } else if (key == "ticks") {
        if (!p.Int(&v, 0, INT16_MAX)) return false;
        l.kind = kLineTicks;
        l.ticks = static_cast<int>(v);
      } else {
        // A road's edge is the outline style of its draw rule; the line record has
        // no field for a second colour.
        return p.Fail("unknown line option '" + key + "' (a road's edge colour goes in an outline line)");
      }
    }
    if (!Declare(p, st.line_names, st.lines, name, kStyleLineStyleCount, "line")) return false;
    st.lines.push_back(l);
  } else if (d == "fill") {
    Fill f{};
    if (!p.Word(&name) || !p.Name(st.colour_names, "colour", true, &f.colour)) return false;
    if (!Declare(p, st.fill_names, st.fills, name, kStyleFillStyleCount, "fill")) return false;
    st.fills.push_back(f);
  } else if (d == "text") {
    Text t{0, 0, 0, -1};
    if (!p.Word(&name) || !p.Int(&v, 0, INT16_MAX) || !p.Name(st.colour_names, "colour", true, &t.colour)) {
      return false;
    }
    t.size = static_cast<int>(v);
    while (p.More()) {
      if (!p.Word(&key)) return false;
      if (key == "halo" || key == "outline") {
        // Halo and outline share the two effect fields, so a later option replaces an earlier one.
        t.effect = key == "halo" ? kTextEffectHalo : kTextEffectOutline;
        if (!p.Name(st.colour_names, "colour", false, &t.effect_value)) return false;
      } else {
        return p.Fail("unknown text option '" + key + "'");
      }
    }
    if (!Declare(p, st.text_names, st.texts, name, kStyleTextStyleCount, "text")) return false;
    st.texts.push_back(t);
  } else if (d == "frame") {
    Frame f{0, 0, 16, 16, -1};
    // A building-label plate keeps its text area in the same words: the anchor
    // and the area's x in the flag word, its y (the margin's bits), width and
    // height (the largest text width's bits) in the size word.
    int64_t kind = 0, mode = 0, variant = 0, chars = 0, margin = 0, maxwidth = 0, anchor = 0, textx = 0, textwidth = 0;
    // Two pairs of keys are two names for one field, margin with texty and maxwidth with
    // textheight; if both are given, the later one counts.
    while (p.More()) {
      if (!p.Word(&key)) return false;
      bool ok = true;
      if (key == "kind")
        ok = p.Int(&kind, 0, 15);
      else if (key == "mode")
        ok = p.Int(&mode, 0, 1);
      else if (key == "variant")
        ok = p.Int(&variant, 0, 1);
      else if (key == "chars")
        ok = p.Int(&chars, 0, 63);
      else if (key == "margin" || key == "texty")
        ok = p.Int(&margin, 0, 1023);
      else if (key == "maxwidth" || key == "textheight")
        ok = p.Int(&maxwidth, 0, 1023);
      else if (key == "anchor")
        ok = p.Int(&anchor, 0, 1023);
      else if (key == "textx")
        ok = p.Int(&textx, 0, 1023);
      else if (key == "textwidth")
        ok = p.Int(&textwidth, 0, 1023);
      else if (key == "height")
        ok = p.Int(&v, 0, INT16_MAX) && ((f.height = static_cast<int>(v)), true);
      else if (key == "width")
        ok = p.Int(&v, 0, INT16_MAX) && ((f.width = static_cast<int>(v)), true);
      else if (key == "image")
        ok = p.Int(&v, -1, INT32_MAX) && ((f.image = static_cast<int>(v)), true);
      else
        return p.Fail("unknown frame option '" + key + "'");
      // The failed reader has already set the message.
      if (!ok) return false;
    }
    // The limits given to Int keep each value inside its own bits: kind 0-3, mode 4, variant 5,
    // anchor 6-15, chars 16-21, textx 22-31. Raising a limit would spill into the next field. Kind
    // 2, mode 1 and chars 5 give 2 + 16 + 0x50000 = 0x50012. The shifts are done in 64 bits, so a
    // large textx does not overflow a signed int.
    f.flags = static_cast<uint32_t>(kind | (mode << 4) | (variant << 5) | (anchor << 6) | (chars << 16) | (textx << 22));
    // Three fields of ten bits: margin 8 and maxwidth 200 give 8 + (200 << 20) = 0x0C800008.
    f.size = static_cast<uint32_t>(margin | (textwidth << 10) | (maxwidth << 20));
    if (st.frames.size() >= kStyleFrameCapacity) return p.Fail("more frames than the table holds (128)");
    st.frames.push_back(f);
  } else if (d == "shield") {
    // The pieces of the road-number shields: the caps of the S family and of
    // the others, the leading letters, the direction letters, and the digits
    // (after a leading S, second place, tail), digit k taking the picture
    // image + 1000 k.
    struct Piece {
      const char* name;
      int entry, count;
    };
    static constexpr Piece kPieces[] = {{"left-s", 0, 1},   {"left-g", 1, 1},      {"right-s", 2, 1},
                                        {"right-g", 3, 1},  {"lead-s", kGlyphLeadingS, 1},
                                        {"lead-g", kGlyphLeadingOther, 1},        {"e", kGlyphDirectionE, 1},
                                        {"n", kGlyphDirectionN, 1},               {"s", kGlyphDirectionS, 1},
                                        {"w", kGlyphDirectionW, 1},               {"digits-s", kGlyphSDigits, 10},
                                        {"digits", kGlyphSecondDigits, 10},       {"digits-tail", kGlyphTailDigits, 10}};
    constexpr int32_t kDigitImageStep = 1000;
    int64_t set = 0, width = 0, height = 0, image = 0;
    std::string piece;
    if (!p.Int(&set, 0, kStyleGlyphSetCapacity - 1) || !p.Word(&piece)) return false;
    const Piece* found = nullptr;
    for (const Piece& k : kPieces)
      if (piece == k.name) found = &k;
    if (found == nullptr) return p.Fail("unknown shield piece '" + piece + "'");
    // The upper limit for the image leaves room for digit 9, whose picture number is 9000 higher
    // and must still fit an int32_t.
    if (!p.Int(&width, 1, UINT16_MAX) || !p.Int(&height, 1, UINT16_MAX) ||
        !p.Int(&image, 1, INT32_MAX - 9 * kDigitImageStep))
      return false;
    // Sets may be declared in any order. Declaring set 2 first also creates sets 0 and 1, with all
    // their pieces zero until other lines fill them.
    if (st.shield_sets.size() <= static_cast<size_t>(set)) st.shield_sets.resize(static_cast<size_t>(set) + 1);
    // A single piece runs once. A digit piece with image 5000 fills ten neighbouring entries with
    // the pictures 5000, 6000 and so on up to 14000, all of the same width and height.
    for (int k = 0; k < found->count; ++k)
      st.shield_sets[static_cast<size_t>(set)][static_cast<size_t>(found->entry + k)] =
          ShieldGlyph{static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                      static_cast<int32_t>(image + int64_t{k} * kDigitImageStep)};
  } else if (d == "hidden") {
    if (!p.Name(st.line_names, "line", false, &st.hidden_line) ||
        !p.Name(st.text_names, "text", false, &st.hidden_text)) {
      return false;
    }
  } else if (d == "draw") {
    Draw r{0, 0, -1, 0, {}};
    // Class 0 is refused here and for labels because ExpandGroups uses it for the catch-all rule.
    if (!p.Int(&v, 1, UINT32_MAX) || !p.Name(st.line_names, "line", false, &r.line)) return false;
    r.cls = static_cast<uint32_t>(v);
    while (p.More()) {
      bool used = false;
      // The range words are tried first; a word that is not one of them falls through to the
      // options of this directive.
      if (!p.Word(&key) || !ParseRange(p, key, &r.range, &used)) return false;
      if (used) continue;
      if (key == "outline") {
        if (!p.Name(st.line_names, "line", true, &r.outline)) return false;
      } else if (key == "width") {
        if (!p.Int(&v, 0, INT16_MAX)) return false;
        r.width = static_cast<int>(v);
      } else {
        return p.Fail("unknown draw option '" + key + "'");
      }
    }
    // There is no capacity check here: the number of rules depends on the scale steps, which may
    // come later in the description. WriteRenderFile checks after expanding.
    st.draws.push_back(r);
  } else if (d == "area") {
    Area a{};
    if (!p.Int(&v, 0, UINT32_MAX) || !p.Name(st.fill_names, "fill", false, &a.fill)) return false;
    a.cls = static_cast<uint32_t>(v);
    if (st.areas.size() >= kStyleClassStyleCapacity) return p.Fail("more areas than the table holds (256)");
    st.areas.push_back(a);
  } else if (d == "label") {
    Label l{0, 0, -1, {}};
    if (!p.Int(&v, 1, UINT32_MAX) || !p.Name(st.text_names, "text", false, &l.text)) return false;
    l.cls = static_cast<uint32_t>(v);
    while (p.More()) {
      bool used = false;
      if (!p.Word(&key) || !ParseRange(p, key, &l.range, &used)) return false;
      if (used) continue;
      if (key != "perspective") return p.Fail("unknown label option '" + key + "'");
      if (!p.Name(st.text_names, "text", false, &l.perspective)) return false;
    }
    // Without a "perspective" option the label uses its normal text style there too, so -1 does
    // not reach the file.
    if (l.perspective < 0) l.perspective = l.text;
    st.labels.push_back(l);
  } else if (d == "class") {
    ClassRec c{};
    if (!p.Int(&v, 0, UINT32_MAX)) return false;
    c.cls = static_cast<uint32_t>(v);
    // If the word is absent, Word has already recorded its message and this one is dropped by
    // Fail.
    if (!p.Word(&key) || key != "values") return p.Fail("class: expected 'values'");
    for (int32_t& x : c.values) {
      if (!p.Int(&v, INT32_MIN, INT32_MAX)) return false;
      x = static_cast<int32_t>(v);
    }
    if (!p.Word(&key) || key != "sizes") return p.Fail("class: expected 'sizes'");
    for (int16_t& x : c.sizes) {
      if (!p.Int(&v, -1, 127)) return false;
      x = static_cast<int16_t>(v);
    }
    if (st.classes.size() >= kStyleClassCapacity) return p.Fail("more class records than the table holds (512)");
    st.classes.push_back(c);
  } else if (d == "symbol") {
    Symbol s{0, 0, -1, 0, 0};
    if (!p.Int(&v, 0, UINT32_MAX) || !p.Name(st.line_names, "line", false, &s.line)) return false;
    s.id = static_cast<uint32_t>(v);
    while (p.More()) {
      if (!p.Word(&key)) return false;
      bool ok = true;
      if (key == "outline")
        ok = p.Name(st.line_names, "line", true, &s.outline);
      else if (key == "shape")
        ok = p.Int(&v, 0, INT16_MAX) && ((s.shape = static_cast<int>(v)), true);
      else if (key == "texture")
        ok = p.Int(&v, 0, INT16_MAX) && ((s.texture = static_cast<int>(v)), true);
      else
        return p.Fail("unknown symbol option '" + key + "'");
      if (!ok) return false;
    }
    // Unique ids also make the output repeatable, since the std::sort by id in WriteRenderFile
    // gives no fixed order to equal ones.
    for (const Symbol& o : st.symbols) {
      if (o.id == s.id) return p.Fail("duplicate symbol " + std::to_string(s.id));
    }
    if (st.symbols.size() >= kStyleSymbolCapacity) return p.Fail("more symbols than the table holds (512)");
    st.symbols.push_back(s);
  } else {
    return p.Fail("unknown directive '" + d + "'");
  }
  return true;
}

// ---- writing ----

struct SectionOut {
  // Kept apart from count because a section can be present with no entries, as the textures are,
  // which is not the same as an absent one.
  bool present = false;
  int32_t count = 0;
  std::vector<uint8_t> bytes;
};

// Keeps the low 16 bits: -1 is stored as 0xFFFF, and a shield width above 32767 keeps its bit
// pattern.
void Put16(std::vector<uint8_t>& b, int v) { ByteWriter(&b).i16(static_cast<int16_t>(v)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { ByteWriter(&b).u32(v); }

// Lays out the header, directory_lead zero bytes, one directory entry per section and then the
// data of the present sections in order. Offsets count from the start of the file: with two
// present sections of 8 and 12 bytes they are data_start and data_start + 8. An absent section
// gets an entry of zeros and its bytes are dropped.
std::vector<uint8_t> Assemble(uint32_t stamp, uint16_t density, int directory_lead,
                              const std::vector<SectionOut>& secs) {
  const size_t data_start = sf::kHeaderSize + directory_lead + secs.size() * sf::kSectionSize;
  std::vector<uint8_t> file(data_start, 0);
  static constexpr char kName[] = "Varnoth map style";
  // The terminator is not copied; bytes of the header that are not set stay zero from the fill
  // above.
  std::copy(kName, kName + sizeof(kName) - 1, file.begin());
  wr_u16(file.data() + sf::kHeaderDensity, density);
  wr_u32(file.data() + sf::kHeaderStamp, stamp);
  for (size_t i = 0; i < secs.size(); ++i) {
    // Worked out afresh on each pass, because the insert below can move the buffer and leave an
    // older pointer dangling.
    uint8_t* entry = file.data() + sf::kHeaderSize + directory_lead + i * sf::kSectionSize;
    wr_i32(entry + sf::kSectionMarker, secs[i].present ? 1 : 0);
    wr_i32(entry + sf::kSectionCount, secs[i].present ? secs[i].count : 0);
    // Has to come before the insert: at this moment the file size is the place where the section's
    // bytes will begin.
    wr_i32(entry + sf::kSectionOffset, secs[i].present ? static_cast<int32_t>(file.size()) : 0);
    if (secs[i].present) file.insert(file.end(), secs[i].bytes.begin(), secs[i].bytes.end());
  }
  return file;
}

std::vector<uint8_t> WriteSymbolFile(const Style& st) {
  const bool alpha = st.stamp == sf::kStampAlpha;
  // The length is fixed here and not changed afterwards, so the references to single sections
  // taken below stay valid.
  std::vector<SectionOut> secs(st.stamp == sf::kStampShort ? 5 : sf::kSymbolSections);
  SectionOut& colours = secs[sf::kSecColours];
  colours.present = true;
  colours.count = static_cast<int32_t>(st.colours.size() * 2);
  // All day colours come first, then all night colours. With three colours the count is 6, and the
  // night form of colour 1 is entry 1 + 3 = 4.
  for (int night = 0; night < 2; ++night) {
    for (const auto& c : st.colours) {
      const Colour& col = night ? c.second : c.first;
      // Files without alpha store 0x00BBGGRR and mark "no colour" as all ones.
      const uint32_t word = alpha ? (col.none ? 0u : col.abgr) : (col.none ? 0xFFFFFFFFu : col.abgr & 0xFFFFFFu);
      // An opaque "#FF8000" is written as 0xFF0080FF with alpha and as 0x000080FF without.
      Put32(colours.bytes, word);
    }
  }
  secs[sf::kSecTextures].present = true;  // no textures: the table is cleared
  SectionOut& lines = secs[sf::kSecLineStyles];
  lines.present = !st.lines.empty();
  lines.count = static_cast<int32_t>(st.lines.size());
  for (const Line& l : st.lines) {
    Put16(lines.bytes, l.colour), Put16(lines.bytes, l.width), Put16(lines.bytes, l.kind), Put16(lines.bytes, l.ticks);
  }
  SectionOut& fills = secs[sf::kSecFillStyles];
  fills.present = !st.fills.empty();
  fills.count = static_cast<int32_t>(st.fills.size());
  for (const Fill& f : st.fills) {
    Put16(fills.bytes, f.colour);
    // The colour takes 2 bytes; these 6 and the 4 below fill the record up to 12.
    fills.bytes.insert(fills.bytes.end(), 6, 0);
    Put32(fills.bytes, 0);
  }
  SectionOut& texts = secs[sf::kSecTextStyles];
  texts.present = !st.texts.empty();
  texts.count = static_cast<int32_t>(st.texts.size());
  for (const Text& t : st.texts) {
    Put16(texts.bytes, t.size), Put16(texts.bytes, t.colour), Put16(texts.bytes, t.effect);
    Put16(texts.bytes, t.effect_value);
  }
  // The directory is shorter under the short stamp, so this check and the one for the frames keep
  // the index inside it.
  if (secs.size() > sf::kSecGlyphSets) {
    SectionOut& glyphs = secs[sf::kSecGlyphSets];
    glyphs.present = !st.shield_sets.empty();
    glyphs.count = static_cast<int32_t>(st.shield_sets.size());
    for (const ShieldSet& set : st.shield_sets)
      for (const ShieldGlyph& g : set)
        Put16(glyphs.bytes, g.width), Put16(glyphs.bytes, g.height), Put32(glyphs.bytes, static_cast<uint32_t>(g.image));
  }
  if (secs.size() > sf::kSecFrames) {
    SectionOut& frames = secs[sf::kSecFrames];
    frames.present = !st.frames.empty();
    frames.count = static_cast<int32_t>(st.frames.size());
    for (const Frame& f : st.frames) {
      Put32(frames.bytes, f.flags), Put32(frames.bytes, f.size);
      Put16(frames.bytes, f.height), Put16(frames.bytes, f.width), Put32(frames.bytes, static_cast<uint32_t>(f.image));
    }
  }
  return Assemble(st.stamp, st.density, 0, secs);
}

// One group of rules per scale step (0 the default group): first the catch-all
// of class 0 that draws nothing, then per class the first entry whose range holds
// the step's scale (the default group takes each class's first entry).
template <typename Entry, typename Emit>
void ExpandGroups(const Style& st, const std::vector<Entry>& entries, Emit emit) {
  // The 3-D steps get no groups of their own; just the 2-D steps are expanded.
  std::vector<int64_t> groups{0};
  groups.insert(groups.end(), st.scales2d.begin(), st.scales2d.end());
  for (int64_t group : groups) {
    // A null entry tells emit to write the catch-all. It goes out for every group, also when there
    // are no entries.
    emit(nullptr, static_cast<uint32_t>(group));
    std::vector<uint32_t> done;
    for (const Entry& e : entries) {
      if (std::find(done.begin(), done.end(), e.cls) != done.end()) continue;
      // A class is marked done after this test, so a later entry of the class still gets its turn.
      // With steps 1000 and 5000 and class 7 given first "upto 1000", then "from 1001", group 0
      // and group 1000 take the first entry and group 5000 the second.
      if (group != 0 && !e.range.Contains(group)) continue;
      done.push_back(e.cls);
      emit(&e, static_cast<uint32_t>(group));
    }
  }
}

// Encodes the rule side of the Style. On false, *out is left as it was.
bool WriteRenderFile(const Style& st, std::vector<uint8_t>* out, std::string* error) {
  std::vector<SectionOut> secs(sf::kRenderSections);
  SectionOut& s2 = secs[sf::kSecScales2d];
  s2.present = !st.scales2d.empty();
  s2.count = static_cast<int32_t>(st.scales2d.size());
  for (int32_t s : st.scales2d) Put32(s2.bytes, static_cast<uint32_t>(s));
  SectionOut& s3 = secs[sf::kSecScales3d];
  s3.present = !st.scales3d.empty();
  s3.count = static_cast<int32_t>(st.scales3d.size());
  for (int32_t s : st.scales3d) Put32(s3.bytes, static_cast<uint32_t>(s));
  if (st.scales2d.size() < st.scales3d.size()) return (*error = "fewer 2-D than 3-D scale steps", false);

  SectionOut& classes = secs[sf::kSecClasses];
  classes.present = st.stamp != sf::kStampShort && !st.classes.empty();
  classes.count = static_cast<int32_t>(st.classes.size());
  for (const ClassRec& c : st.classes) {
    Put32(classes.bytes, c.cls);
    for (int32_t v : c.values) Put32(classes.bytes, static_cast<uint32_t>(v));
    for (int16_t v : c.sizes) Put16(classes.bytes, v);
    // Pads the record to 24 bytes: 4 for the class, 12 for the values, 6 for the sizes and these
    // 2.
    Put16(classes.bytes, 0);
  }

  // The catch-all of each group points at these styles, so without them an index of -1 would be
  // written.
  if ((!st.draws.empty() || !st.labels.empty()) && (st.hidden_line < 0 || st.hidden_text < 0)) {
    return (*error = "drawing and label rules need a 'hidden' line and text style", false);
  }
  SectionOut& rules = secs[sf::kSecRules];
  // The class comes before the group here, while the label records below have the group first.
  ExpandGroups(st, st.draws, [&](const Draw* d, uint32_t group) {
    Put32(rules.bytes, d ? d->cls : 0), Put32(rules.bytes, group);
    Put16(rules.bytes, d ? d->line : st.hidden_line), Put16(rules.bytes, d ? d->outline : -1);
    Put16(rules.bytes, d ? d->width : 0), Put16(rules.bytes, 0);
    ++rules.count;
  });
  // The catch-alls were emitted even without any draw line; clearing present makes Assemble leave
  // them out.
  rules.present = !st.draws.empty();
  // The catch-alls count towards the capacity. Two scale steps and five classes shown at all
  // scales make 3 groups of 6, so 18 rules.
  if (rules.count > kStyleRuleCapacity) {
    return (
        *error = "the scale steps expand to " + std::to_string(rules.count) + " drawing rules; the table holds 1024",
        false);
  }
  SectionOut& areas = secs[sf::kSecClassStyles];
  areas.present = !st.areas.empty();
  areas.count = static_cast<int32_t>(st.areas.size());
  for (const Area& a : st.areas) Put32(areas.bytes, a.cls), Put16(areas.bytes, a.fill), Put16(areas.bytes, 0);
  SectionOut& labels = secs[sf::kSecLabelRules];
  ExpandGroups(st, st.labels, [&](const Label* l, uint32_t group) {
    Put32(labels.bytes, group), Put32(labels.bytes, l ? l->cls : 0);
    Put16(labels.bytes, l ? l->text : st.hidden_text), Put16(labels.bytes, l ? l->perspective : st.hidden_text);
    ++labels.count;
  });
  labels.present = !st.labels.empty();
  if (labels.count > kStyleLabelRuleCapacity) {
    return (*error = "the scale steps expand to " + std::to_string(labels.count) + " label rules; the table holds 2048",
            false);
  }
  SectionOut& symbols = secs[sf::kSecSymbols];
  std::vector<Symbol> sorted = st.symbols;
  // Sorts a copy, since st is const and its symbols stay in the order of the description.
  std::sort(sorted.begin(), sorted.end(), [](const Symbol& a, const Symbol& b) { return a.id < b.id; });
  symbols.present = !sorted.empty();
  symbols.count = static_cast<int32_t>(sorted.size());
  for (const Symbol& s : sorted) {
    Put32(symbols.bytes, s.id), Put16(symbols.bytes, s.line);
    // The record length depends on the stamp: 12 bytes with outline and texture, 8 without.
    if (st.stamp == sf::kStampAlpha) {
      Put16(symbols.bytes, s.outline), Put16(symbols.bytes, s.shape), Put16(symbols.bytes, s.texture);
    } else {
      Put16(symbols.bytes, s.shape);  // the 8-byte form has no outline and no texture
    }
  }
  *out = Assemble(st.stamp, 0, sf::kRenderDirectoryLead, secs);
  return true;
}

bool IsColourWord(const std::string& w) {
  return (w.size() == 7 || w.size() == 9) && w[0] == '#' &&
         w.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

// Words of a line; a word starting with '#' that is not a colour begins a comment.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // Extraction skips all white space, including the carriage return that getline leaves on a line
  // ending in CR LF.
  for (std::string w; in >> w;) {
    // "#F00" has too few digits for a colour and so starts a comment; "colour red #F00" then fails
    // with a missing value after 'red'. A comment beginning with six or eight hexadecimal digits
    // directly after the '#' is taken as a colour.
    if (w[0] == '#' && !IsColourWord(w)) break;
    words.push_back(w);
  }
  return words;
}

}  // namespace

bool compile_style(const std::string& text, CompiledStyle* out, std::string* error) {
  error->clear();
  Style st;
  std::istringstream in(text);
  int line_no = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // source text.
    ++line_no;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (!ParseLine(words, line_no, st, error)) return false;
  }
  // Set before the render file is tried, so after a failure *out may hold a symbol file without
  // its partner. Use *out just when the result is true.
  out->symbol_file = WriteSymbolFile(st);
  return WriteRenderFile(st, &out->render_file, error);
}

bool compile_style_file(const std::string& path, const std::string& out_dir, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return (*error = "cannot read " + path, false);
  std::stringstream text;
  text << in.rdbuf();
  CompiledStyle style;
  if (!compile_style(text.str(), &style, error)) {
    *error = path + ": " + *error;
    return false;
  }
  // Reached when both images are built, so an error in the description leaves existing files
  // alone. If the second file fails, the first has already been replaced.
  for (const auto& [name, bytes] :
       {std::pair{sf::kSymbolFileName, &style.symbol_file}, std::pair{sf::kRenderFileName, &style.render_file}}) {
    const std::string target = out_dir + "/" + name;
    // Opening does not create directories, so out_dir has to exist; otherwise the error below is
    // reported.
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!file) return (*error = "cannot write " + target, false);
  }
  return true;
}

}  // namespace stylec
