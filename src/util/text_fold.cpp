/*
 * Folds text one UTF-16 unit at a time and builds copying, searching and comparing on that single
 * step. ASCII capitals are lowered by arithmetic, ideographs go through tmq_util_MapChar2, and
 * other units are looked up in a pair table. Search and comparison fold both sides as they go, so
 * they need no buffer and leave their input unchanged.
 */
#include "util/text_fold.h"

namespace util_detail {
extern const TmqCharPair kFoldPairs[];
extern const int32_t kFoldPairCount;
}  // namespace util_detail

namespace {

// A lower-bound search, so kFoldPairs has to ascend by key. lo can end one past the table, which
// is why the bound is tested before the entry is read.
char16_t table_fold(char16_t ch) {
  int32_t lo = 0, hi = util_detail::kFoldPairCount;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (util_detail::kFoldPairs[mid].key < ch)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < util_detail::kFoldPairCount && util_detail::kFoldPairs[lo].key == ch ? util_detail::kFoldPairs[lo].value
                                                                                   : ch;
}

bool cjk(char16_t ch) { return (ch >= 0x3400 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF); }

}  // namespace

char16_t tmq_util_FoldChar(char16_t ch) {
  if (ch < 0x80) return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
  if (cjk(ch)) {
    const char16_t s = tmq_util_MapChar2(ch);
    return s != 0 ? s : ch;
  }
  return table_fold(ch);
}

int32_t tmq_util_FoldText(char16_t* text) {
  int32_t n = 0;
  for (; text != nullptr && *text != 0; ++text) {
    const char16_t f = tmq_util_FoldChar(*text);
    if (f != *text) {
      *text = f;
      ++n;
    }
  }
  return n;
}

int32_t tmq_util_FoldCopy(char16_t* out, int32_t capacity, const char16_t* text) {
  if (out == nullptr || capacity <= 0) return 0;
  int32_t n = 0;
  for (; text != nullptr && n < capacity - 1 && text[n] != 0; ++n) out[n] = tmq_util_FoldChar(text[n]);
  out[n] = 0;
  return n;
}

const char16_t* tmq_util_FoldFind(const char16_t* text, const char16_t* pattern) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0) return nullptr;
  const char16_t first = tmq_util_FoldChar(pattern[0]);
  for (const char16_t* t = text; *t != 0; ++t) {
    if (tmq_util_FoldChar(*t) != first) continue;
    int32_t j = 1;
    while (pattern[j] != 0 && t[j] != 0 && tmq_util_FoldChar(t[j]) == tmq_util_FoldChar(pattern[j])) ++j;
    if (pattern[j] == 0) return t;
    // The text ended inside the pattern. Later starts have even fewer units left, so none of them
    // can match.
    if (t[j] == 0) return nullptr;
  }
  return nullptr;
}

bool tmq_util_FoldEqual(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (tmq_util_FoldChar(*a) != tmq_util_FoldChar(*b)) return false;
  // At least one text has ended here, so they are equal when both have.
  return *a == *b;
}
