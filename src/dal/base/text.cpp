#include "dal/base/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename C>
size_t len_of(const C* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

template <typename C>
int32_t kmp_find(const C* text, size_t n, const C* pat, size_t m) {
  if (m == 0) return 0;
  std::vector<size_t> fail(m, 0);
  for (size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && pat[i] != pat[k]) k = fail[k - 1];
    if (pat[i] == pat[k]) ++k;
    fail[i] = k;
  }
  for (size_t i = 0, k = 0; i < n; ++i) {
    while (k > 0 && text[i] != pat[k]) k = fail[k - 1];
    if (text[i] == pat[k]) ++k;
    if (k == m) return static_cast<int32_t>(i + 1 - m);
  }
  return -1;
}

// Splits a delimited list into its fields (see the header's rules).
template <typename C>
std::vector<std::basic_string<C>> split_fields(const C* text, C delim) {
  std::vector<std::basic_string<C>> out;
  if (text == nullptr) return out;
  size_t i = 0;
  while (text[i] != 0) {
    while (text[i] == delim) ++i;
    if (text[i] == 0) break;
    std::basic_string<C> field;
    bool quoted = false;
    if (text[i] == C('"')) {
      quoted = true;
      ++i;
    }
    while (text[i] != 0 && (quoted || text[i] != delim)) {
      if (quoted && text[i] == C('"')) {
        quoted = false;
        ++i;
        continue;
      }
      field.push_back(text[i]);
      ++i;
    }
    out.push_back(field);
  }
  return out;
}

template <typename C>
int field_get(const C* text, C delim, int k, C* out, int capacity) {
  if (out != nullptr && capacity > 0) out[0] = 0;
  auto fields = split_fields(text, delim);
  if (k < 0 || k >= static_cast<int>(fields.size())) return -1;
  const auto& f = fields[static_cast<size_t>(k)];
  if (out == nullptr || capacity <= 0) return static_cast<int>(f.size());
  size_t n = f.size() < static_cast<size_t>(capacity - 1) ? f.size() : static_cast<size_t>(capacity - 1);
  for (size_t i = 0; i < n; ++i) out[i] = f[i];
  out[n] = 0;
  return static_cast<int>(n);
}

template <typename C>
bool tab_match(const C* list, const C* query, bool wide, bool unordered, uint32_t* score_out) {
  size_t qn = len_of(query);
  int64_t score = 0;
  if (qn == 0) {
    *score_out = 0;
    return true;
  }
  if (wide && unordered) {
    for (size_t i = 0; i < qn; ++i) {
      bool found = false;
      for (size_t j = 0; list[j] != 0 && !found; ++j) found = list[j] == query[i];
      if (!found) return false;
      if (i > 0) score += 200;
    }
    *score_out = static_cast<uint32_t>(score);
    return true;
  }
  int64_t prev = 0, T = 0;
  size_t i = 0, pos = 0;
  while (i < qn) {
    size_t j = pos;
    bool matched = false;
    for (;; ++j) {
      if (list[j] == 0) return false;
      if (!wide && list[j] == C('\t')) {
        i = 0;
        T = static_cast<int64_t>(j);
        pos = j + 1;
        break;
      }
      if (list[j] == query[i]) {
        matched = true;
        break;
      }
    }
    if (!matched) continue;
    int64_t m = unordered ? (T == 0 ? 0 : T + 1) : static_cast<int64_t>(j) + 1;
    score += m - T;
    if (i >= 1 && m != prev + 1) {
      if (!unordered || prev < m) score += m - prev + 100;
      else score += prev - m + 200;
    }
    if (i == 0) score += m;
    prev = m;
    pos = unordered ? j : j + 1;
    ++i;
  }
  *score_out = static_cast<uint32_t>(score);
  return true;
}

}  // namespace

int32_t tmq_dal_wcs_copy(const char16_t* src, char16_t* dst, int32_t size) {
  if (src == nullptr || dst == nullptr || size <= 0 || size > 2048) return 0;
  if (reinterpret_cast<uintptr_t>(src) % 2 != 0 || reinterpret_cast<uintptr_t>(dst) % 2 != 0) return 0;
  std::memset(dst, 0, static_cast<size_t>(size));
  size_t room = static_cast<size_t>(size) / 2;
  if (room == 0) return 0;
  size_t n = 0;
  while (src[n] != 0 && n + 1 < room) {
    dst[n] = src[n];
    ++n;
  }
  return static_cast<int32_t>(n * 2);
}

int32_t tmq_dal_wcs_bytes(const char16_t* text) { return text == nullptr ? 0 : static_cast<int32_t>(len_of(text) * 2); }

int32_t tmq_dal_wcs_compare(const char16_t* a, const char16_t* b) {
  int32_t la = tmq_dal_wcs_bytes(a), lb = tmq_dal_wcs_bytes(b);
  if (la == 0 || lb == 0) return la - lb;
  int32_t n = la < lb ? la : lb;
  // Raw bytes in memory order (the unit's little-endian byte order).
  for (int32_t i = 0; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(i % 2 == 0 ? (a[i / 2] & 0xFF) : (a[i / 2] >> 8));
    uint8_t y = static_cast<uint8_t>(i % 2 == 0 ? (b[i / 2] & 0xFF) : (b[i / 2] >> 8));
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  return la - lb;
}

int32_t tmq_dal_find_cut(const char16_t* text, const char16_t* pattern, size_t cut) {
  if (text == nullptr || pattern == nullptr) return -1;
  return kmp_find(text, len_of(text), pattern, std::min(len_of(pattern), cut));
}

int32_t tmq_dal_find_cut(const char* text, const char* pattern, size_t cut) {
  if (text == nullptr || pattern == nullptr) return -1;
  return kmp_find(text, std::strlen(text), pattern, std::min(std::strlen(pattern), cut));
}

int32_t tmq_dal_wcs_find(const char16_t* text, const char16_t* pattern) { return tmq_dal_find_cut(text, pattern, 64); }

int32_t tmq_dal_str_find(const char* text, const char* pattern) { return tmq_dal_find_cut(text, pattern, 32); }

int tmq_dal_strnicmp(const char* a, const char* b, int count) {
  for (int i = 0; i < count; ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

int tmq_dal_strcmp_opt(const char* a, const char* b, int exact) {
  if (a == nullptr || b == nullptr) return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
  int la = static_cast<int>(std::strlen(a)), lb = static_cast<int>(std::strlen(b));
  int n = (la < lb ? la : lb) + 1;
  int r = exact ? 0 : tmq_dal_strnicmp(a, b, n);
  if (exact) {
    for (int i = 0; i < n && r == 0; ++i)
      r = static_cast<int>(static_cast<unsigned char>(a[i])) - static_cast<int>(static_cast<unsigned char>(b[i]));
  }
  return r != 0 ? r : la - lb;
}

int tmq_dal_field_count(const char* text, char delimiter) {
  return static_cast<int>(split_fields(text, delimiter).size());
}
int tmq_dal_field_count_w(const char16_t* text, char16_t delimiter) {
  return static_cast<int>(split_fields(text, delimiter).size());
}
int tmq_dal_field_get(const char* text, char delimiter, int k, char* out, int capacity) {
  return field_get(text, delimiter, k, out, capacity);
}
int tmq_dal_field_get_w(const char16_t* text, char16_t delimiter, int k, char16_t* out, int capacity) {
  return field_get(text, delimiter, k, out, capacity);
}

namespace {
// The earliest place in t at which a field of list stands, into *best; false
// when some field is not in t.
template <typename C>
bool earliest_field(const C* t, const C* list, C delimiter, int32_t (*find)(const C*, const C*), int32_t* best) {
  for (const auto& f : split_fields(list, delimiter)) {
    const int32_t p = find(t, f.c_str());
    if (p < 0) return false;
    if (*best < 0 || p < *best) *best = p;
  }
  return true;
}
}  // namespace

int tmq_dal_match_name_variants(const void* text, const void* list, int wide, int delimiter, uint32_t* score) {
  if (text == nullptr || list == nullptr) return 0;
  int32_t length;
  int32_t best = -1;
  bool ok;
  if (wide) {
    const auto* t = static_cast<const char16_t*>(text);
    length = tmq_dal_wcs_bytes(t);
    ok = earliest_field(t, static_cast<const char16_t*>(list), static_cast<char16_t>(delimiter), tmq_dal_wcs_find,
                        &best);
  } else {
    const auto* t = static_cast<const char*>(text);
    length = static_cast<int32_t>(std::strlen(t));
    ok = earliest_field(t, static_cast<const char*>(list), static_cast<char>(delimiter), tmq_dal_str_find, &best);
  }
  if (!ok) best = 127;
  if (best < 0) best = 0;
  if (score) *score = static_cast<uint32_t>(length + 256 * best);
  return ok ? 1 : 0;
}

int tmq_dal_match_tab_list(const void* list, const void* query, int wide, int unordered, uint32_t* score) {
  uint32_t s = 0;
  bool ok;
  uint32_t chars = 0;
  if (list == nullptr || query == nullptr) {
    ok = false;
  } else if (wide) {
    ok = tab_match(static_cast<const char16_t*>(list), static_cast<const char16_t*>(query), true, unordered != 0, &s);
    chars = static_cast<uint32_t>(len_of(static_cast<const char16_t*>(list)));
  } else {
    ok = tab_match(static_cast<const char*>(list), static_cast<const char*>(query), false, unordered != 0, &s);
  }
  if (score) *score = !ok ? kTmqNoMatchScore : (wide ? chars + 256 * s : s);
  return ok ? 1 : 0;
}

const char16_t* tmq_dal_find_bracket_value(const char16_t* text, const char* key, int32_t* bytes) {
  if (bytes) *bytes = 0;
  if (text == nullptr || key == nullptr) return nullptr;
  size_t n = len_of(text), k = std::strlen(key);
  if (k == 0) return nullptr;
  for (size_t i = 0; i + k <= n; ++i) {
    size_t j = 0;
    while (j < k && text[i + j] == static_cast<char16_t>(static_cast<unsigned char>(key[j]))) ++j;
    if (j != k) continue;
    size_t open = i + k;
    while (open < n && text[open] != u'[') ++open;
    if (open >= n) return nullptr;
    size_t close = open + 1;
    while (close < n && text[close] != u']') ++close;
    if (bytes) *bytes = static_cast<int32_t>((close - open - 1) * 2);
    return text + open + 1;
  }
  return nullptr;
}

void tmq_dal_format_decimal(int32_t value, int digits, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(size));
  int width = digits < size ? digits : size - 1;
  if (width < 0) width = 0;
  if (value == 0) {
    for (int i = 0; i < width; ++i) buffer[i] = '0';
    return;
  }
  std::string text = std::to_string(static_cast<long long>(value));
  if (value > 0 && static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  std::memcpy(buffer, text.data(), text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1));
}
