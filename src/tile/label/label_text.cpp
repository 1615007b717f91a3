// Map-text helpers of the labels.
#include "tile/label/label_text.h"

#include "util/maptext.h"

// Units compare by their 16-bit value, not by any language order, and a prefix comes before the
// longer text: "ab" against "abc" gives -1.
int tmq_tile_CompareText(const char16_t* a, const char16_t* b) {
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  for (int i = 0;; ++i) {
    if (a[i] != b[i]) {
      if (a[i] == 0) return -1;
      if (b[i] == 0) return 1;
      return static_cast<uint16_t>(a[i]) > static_cast<uint16_t>(b[i]) ? 1 : -1;
    }
    if (a[i] == 0) return 0;
  }
}

int tmq_tile_TextLength(const char16_t* t) {
  int n = 0;
  if (t != nullptr)
    while (t[n] != 0) ++n;
  return n;
}

int tmq_tile_TextDisplayWidth(const char16_t* t) {
  int w = 0;
  for (int i = 0; t != nullptr && t[i] != 0; ++i) w += t[i] >= 256 ? 2 : 1;
  return w;
}

int tmq_tile_CopyText(const char16_t* s, char16_t* d, int count) {
  if (s == nullptr || d == nullptr) return 0;
  // `d` needs room for count + 1 units, since the terminator follows the copied ones. A count
  // below 1 still copies one unit.
  if (count < 1) count = 1;
  int i = 0;
  for (; i < count && s[i] != 0; ++i) d[i] = s[i];
  const bool cut = s[i] != 0;
  // A cut falls on a whole character: never between the two units of one.
  if (cut && i > 0 && tmq_util_IsLeadUnit(d[i - 1])) --i;
  d[i] = 0;
  return cut ? 1 : 0;
}

void tmq_tile_AppendTextN(char16_t* d, int capacity, const char16_t* s, int limit) {
  if (d == nullptr || s == nullptr || capacity <= 0) return;
  if (limit > capacity) limit = capacity;
  if (limit <= 0) return;
  const int sl = tmq_tile_TextLength(s);
  int keep = 0;
  // The appended text has precedence: with limit 8, a 6-unit `d` and a 3-unit `s`, only 5 units of
  // `d` stay. When `s` alone reaches the limit, nothing of `d` is kept.
  if (sl < limit) {
    keep = tmq_tile_TextLength(d);
    if (keep > limit - sl) keep = limit - sl;
  }
  int n = keep;
  for (int i = 0; s[i] != 0 && n < limit; ++i) d[n++] = s[i];
  if (n >= capacity) n = capacity - 1;
  d[n] = 0;
}

void tmq_tile_NormalizeLabelText(char16_t* t) {
  int letters = 0;
  for (int i = 0; t != nullptr && t[i] != 0; ++i) {
    const char16_t u = t[i];
    letters += (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  }
  (void)letters;
}

// Fills exactly `count` units, with zeros after a shorter text. A source of `count` units or more
// leaves `d` without a terminator.
char16_t* tmq_tile_CopyWideTextN(char16_t* d, const char16_t* s, int count) {
  if (d == nullptr) return d;
  int i = 0;
  for (; s != nullptr && i < count; ++i) {
    d[i] = s[i];
    if (s[i] == 0) break;
  }
  for (; i < count; ++i) d[i] = 0;
  return d;
}

const char16_t* tmq_tile_FindWideChar(const char16_t* t, char16_t u) {
  if (t == nullptr) return nullptr;
  for (int i = 0;; ++i) {
    // The match is tested before the end, so a search for 0 finds the terminator instead of giving
    // null.
    if (t[i] == u) return t + i;
    if (t[i] == 0) return nullptr;
  }
}

int tmq_tile_TextWidth(int w, const char16_t* t, int count) {
  int total = 0;
  // Only `count` ends the sum, not a 0 unit, so it must not exceed the text's length.
  for (int i = 0; t != nullptr && i < count; ++i) total += (t[i] >= 128) ? w : w / 2;
  return total;
}
