/*
 * Converts zero-terminated text between UTF-16 and GBK or UTF-8, into buffers of the caller. The
 * GBK directions use two lookup tables, one indexed by lead and trail byte and one by UTF-16 unit,
 * while the UTF-8 directions work on the bits. The string converters share one shape: a null
 * destination or a capacity below 1 returns at once, a null source gives an empty string, and the
 * loop keeps one place free for the terminator.
 */
#include "util/textconv.h"

namespace util_detail {
extern const uint16_t kGbkToUtf16[126 * 191];
extern const uint16_t kUtf16ToGbk[65536];
}  // namespace util_detail

using util_detail::kGbkToUtf16;
using util_detail::kUtf16ToGbk;

char16_t tmq_port_GbkCodeToWcs(uint16_t code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return u'?';
  // The table has one row of 191 trail values per lead byte: 0x8140 gives index 0, 0x8240 gives
  // 191, and 0xFEFE gives 125 * 191 + 190 = 24065, the last entry.
  return static_cast<char16_t>(kGbkToUtf16[(lead - 0x81) * 191 + (trail - 0x40)]);
}

uint16_t tmq_port_WcsToGbkCode(char16_t unit) {
  if (unit < 0x80) return unit;
  return kUtf16ToGbk[unit];
}

char16_t* tmq_port_GbkToWcs(const char* source, char16_t* dst, int32_t capacity) {
  if (!dst || capacity < 1) return dst;
  int32_t n = 0;
  if (source) {
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    while (*s && n < capacity - 1) {
      const unsigned b = *s;
      if (b < 0x80) {
        dst[n++] = static_cast<char16_t>(b);
        ++s;
      } else if (b == 0x80 || b == 0xFF) {
        dst[n++] = u'?';
        ++s;
      } else {
        const unsigned t = s[1];
        // Stepping over two bytes in this case would pass the terminator and go on reading beyond
        // the text.
        if (t == 0) {
          dst[n++] = u'?';  // lone lead byte before the terminator
          break;
        }
        dst[n++] = (t < 0x40 || t == 0xFF) ? u'?' : static_cast<char16_t>(kGbkToUtf16[(b - 0x81) * 191 + (t - 0x40)]);
        s += 2;
      }
    }
  }
  dst[n] = 0;
  return dst;
}

char* tmq_port_WcsToGbk(const char16_t* source, char* dst, int32_t capacity) {
  if (!dst || capacity < 1) return dst;
  int32_t n = 0;
  if (source) {
    for (const char16_t* s = source; *s; ++s) {
      const char16_t u = *s;
      uint16_t code = u < 0x80 ? u : kUtf16ToGbk[u];
      if (u >= 0xD800 && u <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) ++s;  // one "?" per pair
      if (code == 0) code = '?';
      if (code < 0x100) {
        if (n + 1 > capacity - 1) break;
        dst[n++] = static_cast<char>(code);
      } else {
        // The two bytes are written together or not at all: with capacity 4 and n at 2, 4 > 3 ends
        // the loop before a lone lead byte is left in dst.
        if (n + 2 > capacity - 1) break;
        dst[n++] = static_cast<char>(code >> 8);
        dst[n++] = static_cast<char>(code & 0xFF);
      }
    }
  }
  dst[n] = 0;
  return dst;
}

char16_t* tmq_port_Utf8ToWcsN(const char* source, int32_t capacity, char16_t* dst) {
  if (!dst || capacity < 1) return dst;
  int32_t n = 0;
  if (source) {
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    while (*s && n < capacity - 1) {
      const unsigned b = *s++;
      unsigned v;
      if (b < 0x80) {
        v = b;
      } else if (b >= 0xC1 && b <= 0xDF) {
        // A sequence cut off by the terminator is dropped, and s stays on the zero byte instead of
        // moving past it.
        if (!*s) break;
        v = ((b & 0x1F) << 6) | (*s++ & 0x3F);
      } else {
        if (!*s) break;
        const unsigned c1 = *s++;
        if (!*s) break;
        const unsigned c2 = *s++;
        v = ((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
      }
      dst[n++] = static_cast<char16_t>(v & 0xFFFF);
    }
  }
  dst[n] = 0;
  return dst;
}

char* tmq_port_WcsToUtf8N(const char16_t* source, int32_t capacity, char* dst) {
  if (!dst || capacity < 1) return dst;
  int32_t n = 0;
  if (source) {
    for (const char16_t* s = source; *s; ++s) {
      const unsigned u = *s;
      if (u < 0x80) {
        if (n + 1 > capacity - 1) break;
        dst[n++] = static_cast<char>(u);
      } else if (u < 0x800) {
        if (n + 2 > capacity - 1) break;
        dst[n++] = static_cast<char>(0xC0 | (u >> 6));
        dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        if (n + 3 > capacity - 1) break;
        // The unit is split into 4, 6 and 6 bits: U+4E2D gives E4 B8 AD.
        dst[n++] = static_cast<char>(0xE0 | (u >> 12));
        dst[n++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
  }
  dst[n] = 0;
  return dst;
}
