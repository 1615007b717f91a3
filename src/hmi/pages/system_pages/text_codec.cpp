// UTF-8 and UTF-16 conversions of the system pages.
#include "hmi/pages/system_pages/text_codec.h"

namespace sys_text {

// Converts zero-terminated text between UTF-16 and UTF-8 in buffers the caller owns. Both
// converters walk the source once, decode one code point at a time and hold back one slot of the
// output for the terminator. Null input counts as empty text, and a null or zero-sized output
// returns 0 with nothing written.
int32_t Length(const char16_t* text) {
  int32_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

int32_t ToUtf8(const char16_t* text, char* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  int32_t n = 0;
  for (int32_t i = 0; text != nullptr && text[i] != 0; ++i) {
    uint32_t c = text[i];
    // Reading text[i + 1] stays in bounds, since at worst it is the terminator, which is no low
    // surrogate. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    char bytes[4];
    int32_t len;
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      len = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      len = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      len = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      len = 4;
    }
    if (n + len > capacity - 1) break;
    for (int32_t k = 0; k < len; ++k) out[n++] = bytes[k];
  }
  out[n] = 0;
  return n;
}

int32_t FromUtf8(const char* text, char16_t* out, int32_t capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  int32_t n = 0;
  while (*p != 0 && n < capacity - 1) {
    uint32_t c = *p;
    int32_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
      out[n++] = 0xFFFD;
      ++p;
      continue;
    }
    // Drops the length marker of the lead byte: E6 with two bytes to follow keeps E6 & 0x0F = 6.
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    int32_t k = 1;
    for (; k <= extra; ++k) {
      // A terminator inside a cut sequence fails this test too, so the loop never reads past the
      // end.
      if ((p[k] & 0xC0) != 0x80) break;
      c = (c << 6) | (p[k] & 0x3F);
    }
    if (k <= extra) {
      out[n++] = 0xFFFD;
      // Skips the lead and the k - 1 good bytes after it; the byte that broke the sequence is
      // decoded afresh.
      p += k;
      continue;
    }
    p += extra + 1;
    if (c >= 0x10000) {
      if (n + 2 > capacity - 1) break;
      c -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(c);
    }
  }
  out[n] = 0;
  return n;
}

}  // namespace sys_text
