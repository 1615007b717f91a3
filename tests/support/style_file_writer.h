// An independent writer of the symbol and render files, made from the format
// description alone (it shares no code with the style compiler or the loader):
// header of 48 bytes (design density at 36, version stamp at 44), a directory of
// 12-byte entries {marker, count, offset} and the sections' records. Sections are
// laid out last-first, the reverse of what the compiler does, and any entry can
// be overridden to build damaged or unusual files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace style_fixture {

inline constexpr uint32_t kClassicStamp = 201012221;
inline constexpr uint32_t kShortStamp = 201106131;
inline constexpr uint32_t kAlphaStamp = 201211131;

// A directory entry as written; unset fields take what the records give.
struct EntryOverride {
  bool set_marker = false;
  int32_t marker = 0;
  bool set_count = false;
  int32_t count = 0;
  bool set_offset = false;
  int32_t offset = 0;
};

struct Texture {
  int16_t id, width_override, width, height;
};
struct Line {
  int16_t colour, width, second;
};
struct Fill {
  int16_t colour;
  uint8_t flag;
  uint32_t value;
};
struct Text {
  int16_t size, colour, effect, value;
};
struct Frame {
  uint32_t flags, size;
  int16_t height, width;
  int32_t image;
};

struct SymbolFile {
  uint32_t stamp = kAlphaStamp;
  uint16_t density = 0;
  int sections = 7;                  // entries in the directory (5 for the short stamp)
  std::vector<uint32_t> day, night;  // written day first; count = both
  std::vector<Texture> textures;
  std::vector<Line> lines;
  std::vector<Fill> fills;
  std::vector<Text> texts;
  std::vector<std::array<uint8_t, 320>> glyph_sets;
  std::vector<Frame> frames;
  std::map<int, EntryOverride> overrides;  // by section number
};

struct ClassRecord {
  uint32_t cls;
  int32_t a, b, c;
  int16_t size_a, size_b, size_c;
};
struct Rule {
  uint32_t cls, band;
  int16_t a, b, width, last;
};
struct ClassStyle {
  uint32_t cls;
  int16_t fill;
};
struct LabelRule {
  uint32_t band, cls;
  int16_t text, perspective_text;
};
struct Symbol {
  uint32_t id;
  int16_t a, b, value, value2;
};

struct RenderFile {
  uint32_t stamp = kAlphaStamp;
  bool wide_symbols = true;  // 12-byte symbol records, else 8-byte (id, a, value)
  std::vector<int32_t> scales2d, scales3d;
  std::vector<ClassRecord> classes;
  std::vector<Rule> rules;
  std::vector<ClassStyle> class_styles;
  std::vector<LabelRule> labels;
  std::vector<Symbol> symbols;
  std::map<int, EntryOverride> overrides;
};

std::vector<uint8_t> write_symbol_file(const SymbolFile& file);
std::vector<uint8_t> write_render_file(const RenderFile& file);

}  // namespace style_fixture
