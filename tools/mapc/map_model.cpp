/*
 * Converts text between UTF-8 and UTF-16, shortens it without splitting characters, and builds a
 * road's attribute text. The functions keep no state and return new strings; road_attr_text relies
 * on cut_utf16 to bound the road number.
 */
#include "mapc/map_model.h"

namespace mapc {

std::u16string utf8_to_utf16(const std::string& s) {
  std::u16string out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < n) {
    unsigned char c = byte(i);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      bool ok = i + len <= n;
      // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
      char32_t v = c & (0x7F >> len);
      for (std::size_t k = 1; ok && k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) ok = false;
        else v = (v << 6) | (byte(i + k) & 0x3F);
      }
      if (ok) {
        cp = v;
      } else {
        // Only the lead byte is consumed on failure, so a valid character right after a broken
        // sequence still gets decoded.
        len = 1;
        cp = 0xFFFD;
      }
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // Four-byte forms can reach past U+10FFFF, which a surrogate pair cannot express.
      out.push_back(u'\uFFFD');
    }
  }
  return out;
}

std::string utf16_to_utf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low surrogate was used up with the high one and must not be written again.
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Checking the last kept unit is enough, since a pair spans just two units; the result may be one
// unit shorter than the limit.
std::u16string cut_utf16(const std::u16string& s, std::size_t max_units) {
  if (s.size() <= max_units) return s;
  std::size_t n = max_units;
  // A high surrogate at the cut would lose its partner.
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] < 0xDC00) --n;
  return s.substr(0, n);
}

std::string cut_utf8(const std::string& s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  // s[n] is the first byte dropped, and it exists because the string is longer than the limit. A
  // two-byte character cut at 1 steps back to 0 and yields an empty string.
  std::size_t n = max_bytes;
  // Step back over continuation bytes to the start of the character at the cut.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::u16string road_attr_text(const Road& road) {
  std::u16string a;
  // The number is cut before the brackets go on, so the closing one survives. Both parts join
  // without a separator, as in RouteNo=[G2]BranchNo=[15].
  if (!road.route_no.empty()) a += u"RouteNo=[" + cut_utf16(road.route_no, 60) + u"]";
  if (!road.branch_no.empty()) a += u"BranchNo=[" + road.branch_no + u"]";
  return a;
}

}  // namespace mapc
