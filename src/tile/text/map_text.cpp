// Text helpers of the map drawing.
#include "tile/text/map_text.h"

int32_t tmq_tile_WideTextLength(const char16_t* text) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Equal texts that end before count give -1, not 0: "ab" against "ab" with count 3 stops at a's
// terminator.
int tmq_tile_CompareTextN(const char* a, int32_t count, const char* b) {
  for (int32_t i = 0; i < count; ++i) {
    if (a[i] == 0) return -1;
    if (b[i] == 0) return 1;
    // The signed cast makes bytes from 0x80 up compare as negative, whatever the platform's plain
    // char is.
    const auto ca = static_cast<int8_t>(a[i]), cb = static_cast<int8_t>(b[i]);
    if (ca > cb) return -1;
    if (ca < cb) return 1;
  }
  return 0;
}

int tmq_tile_CompareWideText(const char16_t* a, const char16_t* b) {
  // Testing b alone for zero is enough, since the units are equal there and a ends too.
  size_t i = 0;
  while (a[i] == b[i] && b[i] != 0) ++i;
  if (a[i] == b[i]) return 0;
  return static_cast<uint16_t>(a[i]) < static_cast<uint16_t>(b[i]) ? -1 : 1;
}

namespace {

template <class Ch>
Ch* CopyBounded(Ch* dst, size_t capacity, const Ch* src) {
  if (dst == nullptr || capacity == 0) return dst;
  size_t n = 0;
  if (src != nullptr) {
    // Keeps one unit for the terminator: capacity 4 and "abcde" store "abc", and capacity 1 stores
    // only the zero.
    for (; n + 1 < capacity && src[n] != 0; ++n) dst[n] = src[n];
  }
  dst[n] = 0;
  return dst;
}

}  // namespace

char* tmq_tile_CopyText8(char* dst, size_t capacity, const char* src) { return CopyBounded(dst, capacity, src); }

char16_t* tmq_tile_CopyWideText(char16_t* dst, size_t capacity, const char16_t* src) {
  return CopyBounded(dst, capacity, src);
}
