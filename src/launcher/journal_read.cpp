// A small reader of JSON members, enough for the journal's event fields.
#include "launcher/journal_read.h"

#include <cstdint>

namespace launcher {
namespace {

// A reading position that the functions below share and advance: each takes up where the last one
// stopped, and a false return ends the whole lookup, so the position is not restored on failure.
// The text is held by reference and must outlive the cursor.
struct Cursor {
  const std::string& s;
  size_t i = 0;
  void ws() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool at(char c) const { return i < s.size() && s[i] == c; }
};

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hex4(Cursor& c, uint32_t* v) {
  // Checked up front so that the loop can index four characters without testing for the end.
  if (c.i + 4 > c.s.size()) return false;
  *v = 0;
  for (int k = 0; k < 4; ++k) {
    const int h = hex(c.s[c.i++]);
    if (h < 0) return false;
    *v = *v * 16 + static_cast<uint32_t>(h);
  }
  return true;
}

// Surrogates are dealt with in string_at before this is called. Example: 0xE9 takes the two-byte
// branch and becomes C3 A9.
void utf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A string literal at the cursor, unescaped.
bool string_at(Cursor& c, std::string* out) {
  if (!c.at('"')) return false;
  ++c.i;
  out->clear();
  while (c.i < c.s.size()) {
    const char ch = c.s[c.i++];
    if (ch == '"') return true;
    if (ch != '\\') {
      *out += ch;
      continue;
    }
    if (c.i >= c.s.size()) return false;
    const char e = c.s[c.i++];
    switch (e) {
      case '"': case '\\': case '/': *out += e; break;
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case 'u': {
        uint32_t cp = 0;
        if (!hex4(c, &cp)) return false;
        if (cp >= 0xD800 && cp < 0xDC00 && c.i + 6 <= c.s.size() && c.s[c.i] == '\\' && c.s[c.i + 1] == 'u') {
          c.i += 2;
          uint32_t lo = 0;
          if (!hex4(c, &lo) || lo < 0xDC00 || lo >= 0xE000) return false;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        } else if (cp >= 0xD800 && cp < 0xE000) {
          // A surrogate on its own has no UTF-8 form, so U+FFFD takes its place.
          cp = 0xFFFD;
        }
        utf8(cp, out);
        break;
      }
      default: return false;
    }
  }
  return false;
}

// Skips a value that is not looked at: a string, or anything up to the next ','
// outside brackets and strings.
bool skip_value(Cursor& c) {
  std::string ignored;
  if (c.at('"')) return string_at(c, &ignored);
  int depth = 0;
  while (c.i < c.s.size()) {
    const char ch = c.s[c.i];
    // Nested strings are consumed whole, so brackets and commas inside them do not count.
    if (ch == '"') {
      if (!string_at(c, &ignored)) return false;
      continue;
    }
    if (ch == '{' || ch == '[') ++depth;
    if (ch == '}' || ch == ']') {
      if (--depth < 0) return false;
    }
    // The comma is left for the caller to consume; in [1,2],"b" the first one is passed over at
    // depth 1.
    if (ch == ',' && depth == 0) return true;
    ++c.i;
  }
  return depth == 0;
}

}  // namespace

bool JsonStringMember(const std::string& fields, const std::string& name, std::string* out) {
  Cursor c{fields};
  std::string key;
  for (;;) {
    c.ws();
    if (c.i >= fields.size()) return false;
    if (!string_at(c, &key)) return false;
    c.ws();
    if (!c.at(':')) return false;
    ++c.i;
    c.ws();
    // The first member of that name decides; a later duplicate and the text after it are not
    // looked at. *out may hold part of the value when this fails.
    if (key == name) return c.at('"') && string_at(c, out);
    if (!skip_value(c)) return false;
    c.ws();
    if (c.i >= fields.size()) return false;
    if (!c.at(',')) return false;
    ++c.i;
  }
}

}  // namespace launcher
