// The null-tolerant GBK and UTF-16 string functions, field taking, character
// grouping, display widths and the code conversions (the shared utilities'
// own, as the base services use them).
#include <cstring>

#include "ui/text/text_utils.h"
#include "util/maptext.h"
#include "util/strings.h"
#include "util/textconv.h"

// Measures, compares, copies, splits, groups and converts 8-bit and UTF-16 text for the pages. The
// functions keep no state and allocate nothing: results go into buffers the caller owns. Those
// with a size parameter count the terminator in it, whereas the plain copy and append forms rely
// on the caller for enough room. Most of the UTF-16 work and the GBK conversions are handed to
// shared utilities, with null checks added here where a function makes them.
int32_t tmq_ui_StrLen(const char* text) { return text ? int32_t(std::strlen(text)) : 0; }

// Two nulls are equal, and a null sorts before every string, even an empty one.
int32_t tmq_ui_StrCompare(const char* a, const char* b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return std::strcmp(a, b);
}

// A null source empties the destination, whereas tmq_ui_StrAppend leaves it as it was.
char* tmq_ui_StrCopy(char* destination, const char* source) {
  if (destination == nullptr) return nullptr;
  if (source == nullptr) {
    destination[0] = 0;
    return destination;
  }
  return std::strcpy(destination, source);
}

char* tmq_ui_StrAppend(char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) return destination;
  return std::strcat(destination, source);
}

// Feeding the result back in walks a list: "12,,7" gives "12", "" and "7". After the last field
// the result stays on the terminator, so further calls give empty fields. A null destination skips
// a field.
const char* tmq_ui_TakeField(const char* source, char separator, char* destination, uint16_t size) {
  if (destination != nullptr && size > 0) std::memset(destination, 0, size);
  if (source == nullptr) return nullptr;
  const char* end = std::strchr(source, separator);
  // strchr finds the terminator when asked for 0; without this test the result would point past
  // the end of the text.
  const bool found = end != nullptr && separator != 0;
  if (!found) end = source + std::strlen(source);
  if (destination != nullptr && size > 0) {
    // With size 4 the field "12345" is cut to "123", terminated by the zeroing above. The return
    // value still skips the whole field.
    const size_t n = size_t(end - source) < size_t(size) ? size_t(end - source) : size_t(size) - 1;
    std::memcpy(destination, source, n);
  }
  return found ? end + 1 : end;
}

// Groups of 3 turn "123456" into "123 456 " with a trailing blank if size is at least 9. A
// groupLength of 0 or less copies plainly. The output runs ahead of the input, so the buffers must
// not overlap.
char* tmq_ui_GroupCharacters(int32_t groupLength, const char* source, char* destination, int32_t size) {
  if (source == nullptr || destination == nullptr || size <= 0) return nullptr;
  int32_t n = 0, in_group = 0;
  for (const char* p = source; *p && n < size - 1; ++p) {
    destination[n++] = *p;
    // The blank after a full group, when the buffer has room for it.
    if (groupLength > 0 && ++in_group == groupLength) {
      in_group = 0;
      if (n < size - 1) destination[n++] = ' ';
    }
  }
  destination[n] = 0;
  return destination;
}

void tmq_ui_FormatZcodeGroups(char* code, int32_t size) {
  // Looking at 10 bytes is enough to tell exactly 9 from more. Grouped text is 11 long, so a
  // second call changes nothing.
  if (code == nullptr || size <= 11 || strnlen(code, 10) != 9) return;
  char groups[12];
  std::memcpy(groups, code, 3);
  groups[3] = ' ';
  std::memcpy(groups + 4, code + 3, 3);
  groups[7] = ' ';
  std::memcpy(groups + 8, code + 6, 3);
  groups[11] = 0;
  std::memset(code, 0, size_t(size));
  std::memcpy(code, groups, sizeof groups);
}

int32_t tmq_ui_TextLength(const char16_t* text) { return tmq_util_WcsLen(text); }
int32_t tmq_ui_WideLength(const char16_t* text) { return tmq_util_WcsLen(text); }

int32_t tmq_ui_WideCompare(const char16_t* a, const char16_t* b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return tmq_util_WcsCmp(a, b);
}

char16_t* tmq_ui_WideAppend(char16_t* destination, const char16_t* source) {
  if (destination == nullptr || source == nullptr) return destination;
  tmq_util_WcsCopy(destination + tmq_util_WcsLen(destination), source);
  return destination;
}

char16_t* tmq_ui_WideCopy(char16_t* destination, const char16_t* source) {
  return tmq_util_WcsCopy(destination, source);
}

char16_t* tmq_ui_WideCopyN(char16_t* destination, const char16_t* source, int32_t count) {
  return tmq_util_WcsCopyN(destination, source, count);
}

const char16_t* tmq_ui_WideFind(const char16_t* text, const char16_t* pattern) {
  return tmq_util_WcsStr(text, pattern);
}

const char16_t* tmq_ui_WideFindLast(const char16_t* text, char16_t character) {
  if (text == nullptr) return nullptr;
  const char16_t* last = nullptr;
  for (const char16_t* p = text;; ++p) {
    // Tested before the end check, so a search for 0 finds the terminator.
    if (*p == character) last = p;
    if (*p == 0) break;
  }
  return last;
}

int32_t tmq_ui_MapWideChars1(char16_t* text) { return text ? tmq_util_MapWideChars1(text) : 0; }

int32_t tmq_ui_IsDigitChar(char16_t character) { return character >= u'0' && character <= u'9' ? 1 : 0; }

int32_t tmq_ui_ParseWideDecimal(const char16_t* text) {
  uint32_t value = 0;
  // No sign or blank is skipped: "12a" gives 12 and "-5" gives 0. The unsigned value wraps on
  // overflow, so "4294967297" gives 1.
  for (const char16_t* p = text; p && tmq_ui_IsDigitChar(*p); ++p) value = value * 10 + uint32_t(*p - u'0');
  return int32_t(value);
}

int16_t tmq_ui_TextDisplayWidth(const char16_t* text) {
  uint16_t width = 0;
  // A surrogate pair counts as 4, because each of its two units is 256 or above.
  for (const char16_t* p = text; p && *p; ++p) width = uint16_t(width + (*p < 256 ? 1 : 2));
  return int16_t(width);
}

int32_t tmq_ui_CharsFitting(int32_t width, int32_t fontSize) {
  // A font size below 2 has no half-width unit to divide by.
  if (width <= 0 || fontSize < 2) return 0;
  // Width 100 at size 16 gives 96 / 8 = 12; an odd size rounds its half down.
  return (width - 4) / (fontSize / 2);
}

int32_t tmq_ui_WideToGbk(const char16_t* text, char* destination) {
  if (text == nullptr || destination == nullptr) return -1;
  // The capacity passed is the worst case, 7 bytes for 3 units, and the destination must really
  // have it.
  tmq_port_WcsToGbk(text, destination, 2 * tmq_util_WcsLen(text) + 1);
  return 0;
}

int32_t tmq_ui_GbkToWide(const char* text, char16_t* destination) {
  if (text == nullptr || destination == nullptr) return -1;
  tmq_port_GbkToWcs(text, destination, int32_t(std::strlen(text)) + 1);
  return 0;
}

int32_t tmq_ui_WideToGbkN(const char16_t* text, char* destination, int32_t size) {
  if (text == nullptr || destination == nullptr || size <= 0) return -1;
  tmq_port_WcsToGbk(text, destination, size);
  return 0;
}

int32_t tmq_ui_GbkToWideN(const char* text, char16_t* destination, int32_t size) {
  if (text == nullptr || destination == nullptr || size <= 0) return -1;
  tmq_port_GbkToWcs(text, destination, size);
  return 0;
}

char16_t* tmq_ui_NarrowToWide(const char* text, char16_t* destination, int32_t size) {
  if (text == nullptr || destination == nullptr || size <= 0) return nullptr;
  int32_t n = 0;
  // The cast through uint8_t prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. Bytes
  // are widened one by one, with no GBK decoding.
  for (; n < size - 1 && text[n]; ++n) destination[n] = char16_t(uint8_t(text[n]));
  destination[n] = 0;
  return destination;
}

char* tmq_ui_WideToNarrow(const char16_t* text, char* destination, int32_t size) {
  if (text == nullptr || destination == nullptr || size <= 0) return nullptr;
  int32_t n = 0;
  // Only units below 256 keep their value; 0x4E2D is reduced to 0x2D.
  for (; n < size - 1 && text[n]; ++n) destination[n] = char(text[n] & 0xFF);
  destination[n] = 0;
  return destination;
}
