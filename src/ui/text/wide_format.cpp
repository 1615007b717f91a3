// The formatted prints and the HMI's own formatter, which expands a UTF-16
// format whose %s arguments are UTF-16 strings.
#include <cstdio>
#include <cstring>

#include "ui/text/text_utils.h"
#include "util/textconv.h"

namespace {

// Expands printf-style formats into bounded narrow and UTF-16 buffers. The expander walks its
// format once, rebuilds numeric conversions as narrow ones for snprintf, handles characters and
// strings itself and appends through WideOut, which cuts silently at the capacity.
// tmq_ui_FormatWide converts its format to UTF-16 and runs that expander, while
// tmq_ui_FormatToWide prints with the C library first and converts the finished text. Arguments
// are read strictly in format order, so a conversion that prints nothing may still have to take
// its argument.
constexpr int32_t kFormatBuffer = 256;
// Counts the '%' and the conversion letter too: "%-08.3f" is 7 characters.
constexpr size_t kMaxSpec = 15;

// Appends to a bounded UTF-16 destination, always leaving room for the terminator.
struct WideOut {
  char16_t* d;
  int32_t cap, n = 0;
  void put(char16_t c) {
    if (n < cap - 1) d[n++] = c;
  }
  void put(const char16_t* s) {
    while (*s) put(*s++);
  }
  void put_narrow(const char* s) {
    while (*s) put(char16_t(uint8_t(*s++)));
  }
};

// One number printed by the C library with the conversion (at most 15
// characters; a longer one prints nothing) and appended.
template <typename T>
void put_printed(WideOut& out, const char* spec, bool too_long, T value) {
  // The caller has already taken the value from the va_list, so dropping the output here does not
  // shift later arguments.
  if (too_long) return;
  char text[128];
  std::snprintf(text, sizeof text, spec, value);
  out.put_narrow(text);
}

bool is_flag(char16_t c) { return c == u'-' || c == u'+' || c == u'0' || c == u' ' || c == u'#'; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int32_t tmq_ui_ExpandWideFormat(char16_t* destination, int32_t capacity, const char16_t* format, va_list args) {
  if (destination == nullptr || capacity <= 0) return 1;
  WideOut out{destination, capacity};
  for (const char16_t* p = format; p && *p;) {
    if (*p != u'%') {
      out.put(*p++);
      continue;
    }
    if (p[1] == u'%') {
      out.put(u'%');
      p += 2;
      continue;
    }
    // The conversion as it will reach the C library: '%', flags, width
    // and precision; 'F', 'L' and 'N' are skipped without effect.
    char spec[64];
    size_t sn = 0;
    bool too_long = false;
    auto keep = [&](char16_t c) {
      if (sn < sizeof spec - 1)
        spec[sn++] = char(c);
      else
        too_long = true;
    };
    keep(u'%');
    ++p;
    while (is_flag(*p)) keep(*p++);
    // A '*' takes its int now, ahead of the value, and is replaced by its digits: "%*d" with 5
    // becomes "%5d", so snprintf needs only the value.
    auto number = [&]() {
      if (*p == u'*') {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", va_arg(args, int));
        for (const char* d = digits; *d; ++d) keep(char16_t(*d));
        ++p;
      }
      while (is_digit(*p)) keep(*p++);
    };
    number();
    if (*p == u'.') {
      keep(*p++);
      number();
    }
    // Kept out of spec, since it only selects how the argument is read below.
    int length = 0;  // 'h' short, 'l' long
    for (;; ++p) {
      if (*p == u'F' || *p == u'L' || *p == u'N') continue;
      if (*p == u'h' && length == 0)
        length = 'h';
      else if (*p == u'l' && length == 0)
        length = 'l';
      else
        break;
    }
    const char16_t conv = *p;
    if (conv == 0) break;  // a lone '%' at the end gives nothing
    ++p;
    keep(conv);
    spec[sn] = 0;
    too_long = too_long || sn > kMaxSpec;
    switch (conv) {
      case u'd':
      case u'i':
      case u'o':
      case u'u':
      case u'x':
      case u'X':
        if (length == 0) put_printed(out, spec, too_long, va_arg(args, int));
        break;
      case u'f':
        if (length == 0) put_printed(out, spec, too_long, va_arg(args, double));
        break;
      // Nothing is printed, but the double must be consumed or the next conversion would read it.
      case u'e':
      case u'g':
      case u'G':
        (void)va_arg(args, double);
        break;
      case u'c':
      case u'C':
        if (conv == u'c' && length != 'l') {
          // The byte is sign-extended to 16 bits: 0x41 stays 0x0041, 0xB0 becomes 0xFFB0.
          out.put(char16_t(int16_t(int8_t(va_arg(args, int) & 0xFF))));
        } else if (length != 'h') {
          out.put(char16_t(va_arg(args, int) & 0xFFFF));
        } else {
          out.put(char16_t(int16_t(int8_t(va_arg(args, int) & 0xFF))));  // hC
        }
        break;
      case u's':
      case u'S':
        // Flags, width and precision have no effect on strings: "%5s" adds no padding. The narrow
        // forms only consume their pointer.
        if ((conv == u's' && length != 'h') || (conv == u'S' && length == 'l')) {
          const char16_t* s = va_arg(args, const char16_t*);
          out.put(s ? s : u"(null)");
        } else {
          (void)va_arg(args, void*);
        }
        break;
      case u'p':
      case u'n':
        (void)va_arg(args, void*);
        break;
      default:
        break;
    }
  }
  // n never exceeds capacity - 1, so the terminator fits even when the text was cut; with capacity
  // 1 it is all that is written.
  destination[out.n] = 0;
  return 1;
}

int32_t tmq_ui_FormatGbk(char* buffer, int32_t size, const char* format, ...) {
  if (buffer == nullptr || size <= 0 || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, size_t(size), format, args);
  va_end(args);
  // vsnprintf reports the untruncated length, so a cut text is answered by what was stored: 12
  // characters into size 8 gives 7.
  return n < 0 ? 0 : n < size ? n : size - 1;
}

int32_t tmq_ui_FormatToWide(char16_t* destination, int32_t capacity, const char* format, ...) {
  if (destination == nullptr || capacity <= 0 || format == nullptr) return 0;
  char gbk[kFormatBuffer] = {};
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(gbk, sizeof gbk, format, args);
  va_end(args);
  tmq_port_GbkToWcs(gbk, destination, capacity);
  // Counts the bytes of the intermediate GBK text, not UTF-16 units; a two-byte character counts
  // as 2.
  return n < 0 ? 0 : n < kFormatBuffer ? n : kFormatBuffer - 1;
}

// The format is GBK, but its %s arguments must be UTF-16. The result is 1 even if the text was
// cut.
int32_t tmq_ui_FormatWide(char16_t* destination, int32_t capacity, const char* format, ...) {
  if (destination == nullptr || format == nullptr) return 0;
  char16_t wide[kFormatBuffer] = {};
  tmq_port_GbkToWcs(format, wide, kFormatBuffer);
  va_list args;
  va_start(args, format);
  tmq_ui_ExpandWideFormat(destination, capacity, wide, args);
  va_end(args);
  return 1;
}
