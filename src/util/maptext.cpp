/*
 * Compares, searches and copies zero-ended 16-bit text, tolerating null pointers, and replaces
 * characters in place through two pair tables. The replacement walks the text, looks each
 * character up by bisection and keeps it when the lookup answers 0.
 */
#include "util/maptext.h"

namespace util_detail {
// Both tables must be in ascending key order, or the bisection misses entries.
extern const TmqCharPair kSimpToTrad[];
extern const int32_t kSimpToTradCount;
extern const TmqCharPair kTradToSimp[];
extern const int32_t kTradToSimpCount;
}  // namespace util_detail

int32_t tmq_util_MapTextIsEmpty(const char16_t* text) { return (!text || text[0] == 0) ? 1 : 0; }

int32_t tmq_util_WcsCmp2(const char16_t* a, const char16_t* b) {
  // Null sorts before any text, even an empty one, and equals only null.
  if (!a || !b) return a == b ? 0 : (!a ? -1 : 1);
  for (;; ++a, ++b) {
    if (*a != *b) return static_cast<int32_t>(*a) - static_cast<int32_t>(*b);
    if (*a == 0) return 0;
  }
}

int16_t tmq_util_MapTextCmp(const char16_t* a, const char16_t* b) {
  // Zero still means equal, but the sign holds only for differences that fit 16 bits: 0x0041
  // against 0x9000 is -36799 and comes out as 28737.
  return static_cast<int16_t>(tmq_util_WcsCmp2(a, b));
}

const char16_t* tmq_util_MapTextChr(const char16_t* text, int32_t ch) {
  if (!text) return nullptr;
  // The character is taken as a signed 8-bit value: only ASCII marks are found.
  const int32_t c = static_cast<int8_t>(ch);
  for (;; ++text) {
    // Without a match the result points at the ending zero and isn't null, so check the character
    // found.
    if (static_cast<int32_t>(*text) == c || *text == 0) return text;
  }
}

int32_t tmq_util_WcsLen2(const char16_t* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// There is no limit here: target needs room for the whole source and its zero.
char16_t* tmq_util_WcsCopy2(char16_t* target, const char16_t* source) {
  if (!target || !source) return target;
  int32_t i = 0;
  while ((target[i] = source[i]) != 0) ++i;
  return target;
}

// The capacity includes the ending zero, so 4 copies at most three characters.
char16_t* tmq_util_WcsCopyN2(char16_t* target, const char16_t* source, int32_t capacity) {
  if (!target || !source || capacity < 1) return target;
  int32_t i = 0;
  for (; i < capacity - 1 && source[i]; ++i) target[i] = source[i];
  target[i] = 0;
  return target;
}

// An empty pattern is never found. A match can't run past the text, because its ending zero
// differs from any pattern character left.
const char16_t* tmq_util_WcsStr2(const char16_t* text, const char16_t* pattern) {
  if (!text || !pattern || !pattern[0] || !text[0]) return nullptr;
  for (const char16_t* t = text; *t; ++t) {
    int32_t j = 0;
    while (pattern[j] && t[j] == pattern[j]) ++j;
    if (!pattern[j]) return t;
  }
  return nullptr;
}

// Null text empties the output, whereas the plain copy would leave it as it was.
char16_t* tmq_util_MapTextToWcs(const char16_t* text, char16_t* out) {
  if (!out) return out;
  if (!text) {
    out[0] = 0;
    return out;
  }
  return tmq_util_WcsCopy2(out, text);
}

char16_t tmq_util_PairTableSearch(char16_t ch, const TmqCharPair* table, int32_t count) {
  // The count is taken as signed 16-bit, so a table can have at most 32767 entries.
  const int32_t n = static_cast<int16_t>(count);
  if (!table || n <= 0) return 0;
  int32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    // With lo and hi adjacent, mid equals lo and the range would stop shrinking. The loop ends
    // here, and both remaining entries are tested below.
    if (mid == lo) break;
    if (table[mid].key == ch) return table[mid].value;
    if (table[mid].key < ch)
      lo = mid;
    else
      hi = mid;
  }
  if (table[hi].key == ch) return table[hi].value;
  if (table[lo].key == ch) return table[lo].value;
  return 0;
}

const TmqCharPair* tmq_util_PairTable(int which, int32_t* count) {
  if (which == 1) {
    if (count) *count = util_detail::kSimpToTradCount;
    return util_detail::kSimpToTrad;
  }
  if (which == 2) {
    if (count) *count = util_detail::kTradToSimpCount;
    return util_detail::kTradToSimp;
  }
  if (count) *count = 0;
  return nullptr;
}

char16_t tmq_util_MapChar1(char16_t ch) {
  return tmq_util_PairTableSearch(ch, util_detail::kSimpToTrad, util_detail::kSimpToTradCount);
}

char16_t tmq_util_MapChar2(char16_t ch) {
  return tmq_util_PairTableSearch(ch, util_detail::kTradToSimp, util_detail::kTradToSimpCount);
}

// One unit replaces one unit, so the text keeps its length. Returns how many characters had an
// entry.
static int32_t MapWide(char16_t* text, char16_t (*map)(char16_t)) {
  if (!text) return 0;
  int32_t n = 0;
  for (; *text; ++text) {
    const char16_t p = map(*text);
    if (p) {
      *text = p;
      ++n;
    }
  }
  return n;
}

int32_t tmq_util_MapWideChars1(char16_t* text) { return MapWide(text, tmq_util_MapChar1); }
int32_t tmq_util_MapWideChars2(char16_t* text) { return MapWide(text, tmq_util_MapChar2); }
