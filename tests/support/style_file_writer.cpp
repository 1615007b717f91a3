/*
 * Serialises style descriptions into two little-endian file layouts, one for symbols and one for
 * rendering. Each writer packs its lists into one Body per section and hands the bodies to
 * assemble, which lays out the header and a directory of 12-byte entries, appends the bodies and
 * fills in the entries. A section's number is its position in the body vector, and the overrides
 * are keyed by it too.
 */
#include "support/style_file_writer.h"

#include <cstddef>

namespace style_fixture {
namespace {

void le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void le32(std::vector<uint8_t>& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
void put32_at(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The writers set count themselves, in records rather than bytes, and present() looks at it alone.
struct Body {
  int32_t count = 0;
  std::vector<uint8_t> bytes;
  bool present() const { return count > 0; }
};

// Header, the directory at 48 (after `lead` bytes) and the bodies, last first.
std::vector<uint8_t> assemble(uint32_t stamp, uint16_t density, size_t lead, const std::vector<Body>& bodies,
                              const std::map<int, EntryOverride>& overrides, const std::vector<bool>& always) {
  // The directory is reserved before any body is appended, since offsets count from the start of
  // the file. Seven sections and no lead put the first appended body at 48 + 84 = 132.
  std::vector<uint8_t> out(48 + lead + 12 * bodies.size(), 0);
  out[36] = static_cast<uint8_t>(density & 0xFF);
  out[37] = static_cast<uint8_t>(density >> 8);
  put32_at(out, 44, stamp);
  std::vector<int32_t> offsets(bodies.size(), 0);
  // Counts down to 0 without wrapping the unsigned index; section 0 ends up last in the file.
  for (size_t k = bodies.size(); k-- > 0;) {
    offsets[k] = static_cast<int32_t>(out.size());
    out.insert(out.end(), bodies[k].bytes.begin(), bodies[k].bytes.end());
  }
  for (size_t k = 0; k < bodies.size(); ++k) {
    const bool present = bodies[k].present() || always[k];
    int32_t marker = present ? 1 : 0, count = bodies[k].count, offset = present ? offsets[k] : 0;
    // Overrides replace single directory fields while the bodies stay as written, so an entry can
    // contradict its data. A key that matches no section has no effect.
    if (auto it = overrides.find(static_cast<int>(k)); it != overrides.end()) {
      if (it->second.set_marker) marker = it->second.marker;
      if (it->second.set_count) count = it->second.count;
      if (it->second.set_offset) offset = it->second.offset;
    }
    const size_t at = 48 + lead + 12 * k;
    put32_at(out, at, static_cast<uint32_t>(marker));
    put32_at(out, at + 4, static_cast<uint32_t>(count));
    put32_at(out, at + 8, static_cast<uint32_t>(offset));
  }
  return out;
}

}  // namespace

std::vector<uint8_t> write_symbol_file(const SymbolFile& f) {
  std::vector<Body> b(static_cast<size_t>(f.sections));
  // Null for a number at or beyond f.sections, so a file with fewer sections leaves out the later
  // lists even when they are filled.
  auto body = [&](int k) -> Body* { return k < f.sections ? &b[static_cast<size_t>(k)] : nullptr; };
  if (Body* s = body(0)) {
    for (uint32_t c : f.day) le32(s->bytes, c);
    for (uint32_t c : f.night) le32(s->bytes, c);
    // Day and night colours share one count: 3 and 3 give 6 records in 24 bytes.
    s->count = static_cast<int32_t>(f.day.size() + f.night.size());
  }
  if (Body* s = body(1)) {
    for (const Texture& t : f.textures) {
      le16(s->bytes, static_cast<uint16_t>(t.id)), le16(s->bytes, static_cast<uint16_t>(t.width_override));
      le16(s->bytes, static_cast<uint16_t>(t.width)), le16(s->bytes, static_cast<uint16_t>(t.height));
      s->bytes.resize(s->bytes.size() + 36, 0);
    }
    s->count = static_cast<int32_t>(f.textures.size());
  }
  if (Body* s = body(2)) {
    for (const Line& l : f.lines) {
      le16(s->bytes, static_cast<uint16_t>(l.colour)), le16(s->bytes, static_cast<uint16_t>(l.width));
      le16(s->bytes, static_cast<uint16_t>(l.second)), le16(s->bytes, 0);
    }
    s->count = static_cast<int32_t>(f.lines.size());
  }
  if (Body* s = body(3)) {
    for (const Fill& x : f.fills) {
      le16(s->bytes, static_cast<uint16_t>(x.colour));
      // Five zeros put the flag at byte 7 and the value at byte 8 of a 12-byte record.
      s->bytes.resize(s->bytes.size() + 5, 0);
      s->bytes.push_back(x.flag);
      le32(s->bytes, x.value);
    }
    s->count = static_cast<int32_t>(f.fills.size());
  }
  if (Body* s = body(4)) {
    for (const Text& t : f.texts) {
      le16(s->bytes, static_cast<uint16_t>(t.size)), le16(s->bytes, static_cast<uint16_t>(t.colour));
      le16(s->bytes, static_cast<uint16_t>(t.effect)), le16(s->bytes, static_cast<uint16_t>(t.value));
    }
    s->count = static_cast<int32_t>(f.texts.size());
  }
  if (Body* s = body(5)) {
    for (const auto& g : f.glyph_sets) s->bytes.insert(s->bytes.end(), g.begin(), g.end());
    // Counts the sets, not their bytes; the length of a set is not stored.
    s->count = static_cast<int32_t>(f.glyph_sets.size());
  }
  if (Body* s = body(6)) {
    for (const Frame& x : f.frames) {
      le32(s->bytes, x.flags), le32(s->bytes, x.size);
      le16(s->bytes, static_cast<uint16_t>(x.height)), le16(s->bytes, static_cast<uint16_t>(x.width));
      le32(s->bytes, static_cast<uint32_t>(x.image));
    }
    s->count = static_cast<int32_t>(f.frames.size());
  }
  // The colour and texture sections count as present by their marker alone.
  std::vector<bool> always(b.size(), false);
  // With no colours, section 0 still gets marker 1, count 0 and a real offset. The test on
  // b.size() covers files of fewer than two sections.
  for (size_t k = 0; k < b.size() && k < 2; ++k) always[k] = true;
  return assemble(f.stamp, f.density, 0, b, f.overrides, always);
}

std::vector<uint8_t> write_render_file(const RenderFile& f) {
  std::vector<Body> b(7);
  for (int32_t s : f.scales2d) le32(b[0].bytes, static_cast<uint32_t>(s));
  b[0].count = static_cast<int32_t>(f.scales2d.size());
  for (int32_t s : f.scales3d) le32(b[1].bytes, static_cast<uint32_t>(s));
  b[1].count = static_cast<int32_t>(f.scales3d.size());
  for (const ClassRecord& c : f.classes) {
    le32(b[2].bytes, c.cls), le32(b[2].bytes, static_cast<uint32_t>(c.a));
    le32(b[2].bytes, static_cast<uint32_t>(c.b)), le32(b[2].bytes, static_cast<uint32_t>(c.c));
    le16(b[2].bytes, static_cast<uint16_t>(c.size_a)), le16(b[2].bytes, static_cast<uint16_t>(c.size_b));
    le16(b[2].bytes, static_cast<uint16_t>(c.size_c)), le16(b[2].bytes, 0);
  }
  b[2].count = static_cast<int32_t>(f.classes.size());
  for (const Rule& r : f.rules) {
    le32(b[3].bytes, r.cls), le32(b[3].bytes, r.band);
    le16(b[3].bytes, static_cast<uint16_t>(r.a)), le16(b[3].bytes, static_cast<uint16_t>(r.b));
    le16(b[3].bytes, static_cast<uint16_t>(r.width)), le16(b[3].bytes, static_cast<uint16_t>(r.last));
  }
  b[3].count = static_cast<int32_t>(f.rules.size());
  for (const ClassStyle& c : f.class_styles) {
    le32(b[4].bytes, c.cls), le16(b[4].bytes, static_cast<uint16_t>(c.fill)), le16(b[4].bytes, 0);
  }
  b[4].count = static_cast<int32_t>(f.class_styles.size());
  for (const LabelRule& l : f.labels) {
    // The band comes before cls here, the reverse of a rule record.
    le32(b[5].bytes, l.band), le32(b[5].bytes, l.cls);
    le16(b[5].bytes, static_cast<uint16_t>(l.text)), le16(b[5].bytes, static_cast<uint16_t>(l.perspective_text));
  }
  b[5].count = static_cast<int32_t>(f.labels.size());
  for (const Symbol& s : f.symbols) {
    le32(b[6].bytes, s.id), le16(b[6].bytes, static_cast<uint16_t>(s.a));
    // Wide records take 12 bytes; narrow ones take 8 and drop b and value2.
    if (f.wide_symbols) {
      le16(b[6].bytes, static_cast<uint16_t>(s.b)), le16(b[6].bytes, static_cast<uint16_t>(s.value));
      le16(b[6].bytes, static_cast<uint16_t>(s.value2));
    } else {
      le16(b[6].bytes, static_cast<uint16_t>(s.value));
    }
  }
  b[6].count = static_cast<int32_t>(f.symbols.size());
  // The 12 lead bytes stay 0 and move the directory to 60, so the bodies start at 60 + 84 = 144.
  // No section is forced present: an empty list gives an all-zero entry unless overridden.
  return assemble(f.stamp, 0, 12, b, f.overrides, std::vector<bool>(7, false));
}

}  // namespace style_fixture
