// Name searches over the selected city: stops, lines and places whose names
// contain a text, with line numbers matched in digits or Chinese numerals and
// the parenthesised end of a line's name (its termini) left out.
#include <algorithm>
#include <cstring>
#include <vector>

#include "poi/transit/bus_queries.h"

namespace {

// Scans the stop, line and place tables from index 0 and copies out entries whose name contains
// the text, until the table ends or the caller's array is full. Names are decoded to UTF-16 and
// passed to tmq_bus_FindText. A line search also tries a second spelling of the text, made once by
// tmq_bus_ConvertNumerals, and then has tmq_bus_MatchMainName check the hit against the part
// before the parentheses. Nothing is kept between calls; the tables are those of the loaded city,
// so tmq_bus_Ready must hold first.
constexpr int32_t kPatternMax = 64;
constexpr int32_t kRunMax = 79;
constexpr char16_t kTen = u'十';
constexpr char16_t kHan[10] = {u'零', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'};

int32_t length_of(const char16_t* t) {
  int32_t n = 0;
  while (t != nullptr && t[n] != 0) ++n;
  return n;
}

// 0-9 for a Chinese numeral other than 十, else -1.
int han_digit(char16_t c) {
  for (int i = 0; i < 10; ++i)
    if (kHan[i] == c) return i;
  return -1;
}
bool is_han(char16_t c) { return c == kTen || han_digit(c) >= 0; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Knuth-Morris-Pratt search giving the index in text of the first match at or after start, or -1.
// A pattern longer than 64 units is compared by its first 64, which keeps fail within its array.
// The caller must supply the true length, because the terminator of text is not looked for.
int32_t tmq_bus_FindText(const char16_t* pattern, const char16_t* text, int32_t length, int32_t start) {
  const int32_t m = std::min(length_of(pattern), kPatternMax);
  if (m == 0 || text == nullptr || start < 0) return -1;
  // fail[i] is the length of the longest proper prefix of the pattern that also ends at i. For
  // "aab" it is 0, 1, 0; in "aaab" the mismatch at index 2 drops k from 2 to 1, and the match
  // ending at 3 returns 3 - 3 + 1 = 1.
  int32_t fail[kPatternMax];
  fail[0] = 0;
  for (int32_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = fail[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    fail[i] = k;
  }
  for (int32_t i = start, k = 0; i < length; ++i) {
    while (k > 0 && text[i] != pattern[k]) k = fail[k - 1];
    if (text[i] == pattern[k]) ++k;
    if (k == m) return i - m + 1;
  }
  return -1;
}

// Callers test for a negative result, which rejects the name. A name without a parenthesised end,
// or with one opening at index 0, returns 0 and so is accepted without a search.
int32_t tmq_bus_MatchMainName(const char16_t* pattern, const char16_t* name) {
  if (length_of(pattern) == 0 || name == nullptr) return 0;
  int32_t open = 0, close = 0, at = -1;
  for (int32_t i = length_of(name) - 1; i >= 0; --i) {
    if (name[i] == u')') ++close;
    if (name[i] == u'(') ++open;
    // Read from the right, the counts balance at the bracket opening the last group, nested ones
    // included: "12(A(B)C)" is cut at index 2. The second test stops at an opening bracket that
    // nothing closes.
    if ((open == close && open != 0) || (open > 0 && close == 0)) {
      at = i;
      break;
    }
  }
  if (at <= 0) return 0;
  return tmq_bus_FindText(pattern, name, at, 0);
}

// Returns the number of digits written, or 0 for a run that is no number. 十 gives "10", 十五 "15",
// 二十 "20" and 二十三 "23"; other runs go digit by digit, so 一零五 gives "105", and a 十 among them gives
// 0. A single 十 needs room for two units.
int32_t tmq_bus_HanToArabic(const char16_t* run, int32_t n, char16_t* out) {
  auto digit = [](char16_t c) { return static_cast<char16_t>(u'0' + han_digit(c)); };
  auto plain = [](char16_t c) { return c != kTen && c != kHan[0]; };
  if (n == 1 && run[0] == kTen) {
    out[0] = u'1', out[1] = u'0';
    return 2;
  }
  if (n == 2 && run[0] == kTen) {
    if (!plain(run[1])) return 0;
    out[0] = u'1', out[1] = digit(run[1]);
    return 2;
  }
  if (n == 2 && run[1] == kTen) {
    if (run[0] == kHan[0]) return 0;
    out[0] = digit(run[0]), out[1] = u'0';
    return 2;
  }
  if (n == 3 && run[1] == kTen) {
    if (!plain(run[0]) || !plain(run[2])) return 0;
    out[0] = digit(run[0]), out[1] = digit(run[2]);
    return 2;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (run[i] == kTen) return 0;
    out[i] = digit(run[i]);
  }
  return n;
}

// Leading zeros go first, so "015" gives 十五 and a run of zeros returns 0. Two digits are written
// with 十 (10 is 十, 20 is 二十) and may grow to three units; other lengths map digit by digit.
int32_t tmq_bus_ArabicToHan(const char16_t* run, int32_t n, char16_t* out) {
  while (n > 0 && run[0] == u'0') ++run, --n;
  if (n == 2) {
    const int x = run[0] - u'0', y = run[1] - u'0';
    int32_t k = 0;
    if (x != 1) out[k++] = kHan[x];
    out[k++] = kTen;
    if (y != 0) out[k++] = kHan[y];
    return k;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = kHan[run[i] - u'0'];
  return n;
}

// Converts the first run of numerals and copies the text around it: "A12B" becomes "A十二B" and
// returns 2, the length of the converted run rather than of out. A run mixing both kinds of
// numeral, or too little room for the terminator, returns 0 and leaves out unwritten.
int32_t tmq_bus_ConvertNumerals(const char16_t* pattern, char16_t* out, int32_t capacity) {
  const int32_t n = length_of(pattern);
  int32_t begin = 0;
  while (begin < n && !is_digit(pattern[begin]) && !is_han(pattern[begin])) ++begin;
  if (begin == n || out == nullptr) return 0;
  int32_t end = begin;
  while (end < n && end - begin < kRunMax && (is_digit(pattern[end]) || is_han(pattern[end]))) ++end;
  const bool digits = is_digit(pattern[begin]);
  for (int32_t i = begin; i < end; ++i)
    if (is_digit(pattern[i]) != digits) return 0;
  char16_t converted[2 * kRunMax];
  const int32_t k = digits ? tmq_bus_ArabicToHan(pattern + begin, end - begin, converted)
                           : tmq_bus_HanToArabic(pattern + begin, end - begin, converted);
  if (k <= 0 || begin + k + (n - end) + 1 > capacity) return 0;
  std::copy(pattern, pattern + begin, out);
  std::copy(converted, converted + k, out + begin);
  std::copy(pattern + end, pattern + n, out + begin + k);
  out[begin + k + (n - end)] = 0;
  return k;
}

// Null or empty text lists the stops without a name filter. Stops of kind -1 or -2 are left out,
// and a stop whose name, kind or id cannot be read is skipped without ending the search.
int16_t tmq_bus_FindStopsByName(const char16_t* text, TmqBusStopItem* out, int32_t capacity) {
  if (!tmq_bus_Ready() || out == nullptr || capacity < 1) return 0;
  const bool byText = length_of(text) > 0;
  const int32_t stops = tmq_bus_Context()->block.stopCount;
  int32_t n = 0;
  for (int32_t i = 0; i < stops && n < capacity; ++i) {
    TmqBusStopItem item{};
    if (tmq_bus_ReadNameUnits(tmq_bus_ReadStopName, i, item.name, 32) != 0) continue;
    if (byText && tmq_bus_FindText(text, item.name, length_of(item.name), 0) < 0) continue;
    if (tmq_bus_GetStopKind(i, &item.kind) != 0 || item.kind == -1 || item.kind == -2) continue;
    if (tmq_bus_GetStopId(i, &item.id) != 0) continue;
    out[n++] = item;
  }
  return static_cast<int16_t>(n);
}

int16_t tmq_bus_FindLinesByName(const char16_t* text, TmqBusLineItem* out, int32_t capacity) {
  if (!tmq_bus_Ready() || out == nullptr || capacity < 1) return 0;
  const bool byText = length_of(text) > 0;
  const int32_t lines = tmq_bus_Context()->block.lineCount;
  char16_t converted[2 * kRunMax + kPatternMax + 1];
  const bool hasConverted = byText && tmq_bus_ConvertNumerals(text, converted, std::size(converted)) > 0;
  int32_t n = 0;
  for (int32_t i = 0; i < lines && n < capacity; ++i) {
    TmqBusLineItem item{};
    TmqBusLineAttr attr{};
    if (tmq_bus_ReadNameUnits(tmq_bus_ReadLineName, i, item.name, 40) != 0 || tmq_bus_ReadLineAttr(i, &attr) != 0)
      continue;
    item.kind = static_cast<int16_t>(attr.kind);
    if (byText) {
      const int32_t len = length_of(item.name);
      const char16_t* used = text;
      // The text as typed is tried before its converted spelling, and used remembers which one
      // matched so that the main-name check below searches for the same characters.
      if (tmq_bus_FindText(text, item.name, len, 0) < 0) {
        if (!hasConverted || tmq_bus_FindText(converted, item.name, len, 0) < 0) continue;
        used = converted;
      }
      if (tmq_bus_MatchMainName(used, item.name) < 0) continue;
    }
    if (tmq_bus_GetLineId(i, &item.id) != 0) continue;
    item.name[39] = 0;
    out[n++] = item;
  }
  return static_cast<int16_t>(n);
}

// Unlike the stop and line searches, empty text finds nothing here. A result holds just the
// place's area and index; tmq_bus_GetPlace reads the rest.
int16_t tmq_bus_FindPlacesByName(const char16_t* text, TmqBusPlaceRef* out, int32_t capacity) {
  if (!tmq_bus_Ready() || out == nullptr || capacity < 1 || length_of(text) == 0) return 0;
  const int32_t places = tmq_bus_Context()->block.placeCount;
  int32_t n = 0;
  for (int32_t i = 0; i < places && n < capacity; ++i) {
    TmqBusPlaceRecord p{};
    if (tmq_bus_ReadPlace(i, &p) != 0) continue;
    if (tmq_bus_FindText(text, p.name, length_of(p.name), 0) >= 0) out[n++] = {p.area, p.index};
  }
  return static_cast<int16_t>(n);
}
