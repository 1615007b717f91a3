#include "util/strings.h"

#include <cstring>
#include <ctime>

namespace {

// The copies and the length work alike on narrow and wide text.
template <class C>
C* copy_text(C* dst, const C* src) {
  if (!dst || !src) return dst;
  C* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

template <class C>
C* copy_text_n(C* dst, const C* src, int32_t n) {
  if (!dst || !src || n < 1) return dst;
  int32_t i = 0;
  for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

template <class C>
int32_t text_length(const C* s) {
  if (!s) return 0;
  int32_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

char* tmq_util_StrCopy(char* dst, const char* src) { return copy_text(dst, src); }
char* tmq_util_StrCopyN(char* dst, const char* src, int32_t n) { return copy_text_n(dst, src, n); }
char16_t* tmq_util_WcsCopy(char16_t* dst, const char16_t* src) { return copy_text(dst, src); }
char16_t* tmq_util_WcsCopyN(char16_t* dst, const char16_t* src, int32_t n) { return copy_text_n(dst, src, n); }
int32_t tmq_util_StrLen(const char* s) { return text_length(s); }
int32_t tmq_util_WcsLen(const char16_t* s) { return text_length(s); }

int32_t tmq_util_StrCmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int8_t ca = static_cast<int8_t>(*a), cb = static_cast<int8_t>(*b);
    if (ca < cb) return -1;
    if (ca > cb) return 1;
    if (ca == 0) return 0;
  }
}

int32_t tmq_util_WcsCmp(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a < *b) return -1;
    if (*a > *b) return 1;
    if (*a == 0) return 0;
  }
}

const char16_t* tmq_util_WcsStr(const char16_t* text, const char16_t* pattern) {
  if (!text || !pattern) return nullptr;
  if (!pattern[0]) return text;
  const int32_t n = tmq_util_WcsLen(text), m = tmq_util_WcsLen(pattern);
  if (n == 0 || n < m) return nullptr;
  for (int32_t i = 0; i + m <= n; ++i) {
    int32_t j = 0;
    while (j < m && text[i + j] == pattern[j]) ++j;
    if (j == m) return text + i;
  }
  return nullptr;
}

const char16_t* tmq_util_WcsChr(const char16_t* text, char16_t unit) {
  if (!text) return nullptr;
  for (;; ++text) {
    if (*text == unit) return text;
    if (*text == 0) return nullptr;
  }
}

const char16_t* tmq_util_WcsIdentity(const char16_t* text) { return text; }

const char16_t* tmq_util_WcsStrLoose(const char16_t* text, const char16_t* pattern, int32_t* exact) {
  if (exact) *exact = 1;
  if (!text || !pattern) return nullptr;
  if (!pattern[0]) return text;
  const int32_t n = tmq_util_WcsLen(text), m = tmq_util_WcsLen(pattern);
  if (n == 0 || n < m) return nullptr;
  for (int32_t s = 0; s < n; ++s) {
    int32_t j = 0;
    while (j < m && s + j < n && text[s + j] == pattern[j]) ++j;
    if (j == m) return text + s;
    if (j == 0) continue;
    // Look for the remaining units in order after the mismatch; each search
    // starts at the unit that satisfied the previous one, so one text unit
    // may satisfy several equal pattern units in a row.
    int32_t p = s + j;
    for (int32_t k = j; k < m; ++k) {
      while (p < n && text[p] != pattern[k]) ++p;
      if (p >= n) return nullptr;
    }
    if (const char16_t* hit = tmq_util_WcsStr(text + s, pattern)) return hit;
    if (exact) *exact = 0;
    return text + s;
  }
  return nullptr;
}

int32_t tmq_util_StrToLong(const char* text, const char** end, int32_t base) {
  if (!text) {
    if (end) *end = text;
    return 0;
  }
  const char* p = text;
  while (*p == ' ') ++p;
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  if (base < 2 || base > 36) {
    if (end) *end = text;
    return 0;
  }
  // The full 32-bit range: up to 2^31 - 1, or 2^31 with a minus sign; beyond
  // it the value saturates while the digits are still consumed.
  const uint32_t limit = neg ? 0x80000000u : 0x7FFFFFFFu;
  uint32_t v = 0;
  bool any = false, saturated = false;
  for (;; ++p) {
    int d;
    const char c = *p;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    any = true;
    if (saturated) continue;
    const uint64_t nv = static_cast<uint64_t>(v) * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (nv > limit) {
      saturated = true;
      v = limit;
    } else {
      v = static_cast<uint32_t>(nv);
    }
  }
  if (!any) {
    if (end) *end = text;
    return 0;
  }
  if (end) *end = p;
  return neg ? static_cast<int32_t>(0u - v) : static_cast<int32_t>(v);
}

template <typename Ch>
static int32_t FormatUnsigned(uint32_t value, Ch* buf, int32_t size, int32_t base) {
  if (!buf || size < 2) return 0;
  if (base < 2 || base > 36) base = 10;
  int32_t n = 0;
  do {
    const uint32_t d = value % static_cast<uint32_t>(base);
    buf[n++] = static_cast<Ch>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= static_cast<uint32_t>(base);
  } while (value != 0 && n < size - 1);
  for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
    const Ch t = buf[i];
    buf[i] = buf[j];
    buf[j] = t;
  }
  buf[n] = 0;
  return n;
}

int32_t tmq_util_UIntToStr(uint32_t value, char* buffer, int32_t size, int32_t base) {
  return FormatUnsigned(value, buffer, size, base);
}

int32_t tmq_util_IntToWcs(int32_t value, char16_t* buffer, int32_t size, int32_t base) {
  if (!buffer || size < 2) return 0;
  if (value < 0 && base == 10) {
    buffer[0] = u'-';
    const uint32_t mag = 0u - static_cast<uint32_t>(value);
    if (size < 3) {
      buffer[1] = 0;
      return 1;
    }
    return 1 + FormatUnsigned(mag, buffer + 1, size - 1, base);
  }
  return FormatUnsigned(static_cast<uint32_t>(value), buffer, size, base);
}

template <typename Ch>
static Ch* WriteStamp(const TmqDateTime* t, Ch* buf, Ch separator) {
  if (!buf) return buf;
  if (!t) {
    buf[0] = 0;
    return buf;
  }
  int n = 0;
  unsigned year = t->year;
  if (year >= 10000) buf[n++] = static_cast<Ch>('0' + (year / 10000) % 10);
  buf[n++] = static_cast<Ch>('0' + (year / 1000) % 10);
  buf[n++] = static_cast<Ch>('0' + (year / 100) % 10);
  buf[n++] = static_cast<Ch>('0' + (year / 10) % 10);
  buf[n++] = static_cast<Ch>('0' + year % 10);
  auto two = [&](unsigned v) {
    v %= 100;
    buf[n++] = static_cast<Ch>('0' + v / 10);
    buf[n++] = static_cast<Ch>('0' + v % 10);
  };
  two(t->month);
  two(t->day);
  if (separator) buf[n++] = separator;
  two(t->hour);
  two(t->minute);
  two(t->second);
  buf[n] = 0;
  return buf;
}

char* tmq_util_FormatTimeStamp(const TmqDateTime* t, char* buffer) { return WriteStamp<char>(t, buffer, 0); }

char16_t* tmq_util_FormatTimeStampW(const TmqDateTime* t, char16_t* buffer, char16_t separator) {
  return WriteStamp<char16_t>(t, buffer, separator);
}

static void SystemLocalTime(TmqDateTime* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  out->year = static_cast<uint16_t>(tm.tm_year + 1900);
  out->month = static_cast<uint16_t>(tm.tm_mon + 1);
  out->day_of_week = static_cast<uint16_t>(tm.tm_wday);
  out->day = static_cast<uint16_t>(tm.tm_mday);
  out->hour = static_cast<uint16_t>(tm.tm_hour);
  out->minute = static_cast<uint16_t>(tm.tm_min);
  out->second = static_cast<uint16_t>(tm.tm_sec);
  out->milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

static TmqLocalTimeFn g_local_time = SystemLocalTime;

void tmq_util_SetLocalTimeSource(TmqLocalTimeFn fn) { g_local_time = fn ? fn : SystemLocalTime; }

char* tmq_util_GetTimeStamp(char* buffer) {
  TmqDateTime now{};
  g_local_time(&now);
  return tmq_util_FormatTimeStamp(&now, buffer);
}

int32_t tmq_util_TimeToSeconds(const TmqDateTime* t, uint32_t* seconds) {
  TmqDateTime now{};
  if (!t) {
    g_local_time(&now);
    t = &now;
  }
  int64_t m = static_cast<int64_t>(t->month) - 2;
  int64_t y = t->year;
  if (m <= 0) {
    m += 12;
    y -= 1;
  }
  const int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + (367 * m) / 12 + t->day - 719499;
  const uint64_t secs = static_cast<uint64_t>(((days * 24 + t->hour) * 60 + t->minute) * 60 + t->second);
  if (seconds) *seconds = static_cast<uint32_t>(secs);
  return 0;
}

int32_t tmq_util_FindIntInRange(const int32_t* values, int32_t first, int32_t last, int32_t value) {
  if (!values) return 0;
  const int16_t f = static_cast<int16_t>(first), l = static_cast<int16_t>(last);
  for (int i = f < 0 ? 0 : f; i <= l; ++i)
    if (values[i] == value) return 1;
  return 0;
}

int32_t tmq_util_CompareNameKeys(const char16_t* name_a, const char16_t* name_b, uint32_t* key_a, uint32_t* key_b) {
  if (!key_a || !key_b) return 0;
  const bool pa = (*key_a & 0x100u) != 0, pb = (*key_b & 0x100u) != 0;
  if (pa && !pb) return -1;
  if (pb && !pa) return 1;
  const uint32_t ra = (*key_a >> 9) & 0x3Fu, rb = (*key_b >> 9) & 0x3Fu;
  if (ra != rb) return ra < rb ? -1 : 1;
  auto cached_len = [](const char16_t* name, uint32_t* key) {
    uint32_t len = (*key & 0x1F8000u) >> 15;
    if (len == 0) {
      len = static_cast<uint32_t>(tmq_util_WcsLen(name)) & 0x3Fu;
      *key = (*key & ~0x1F8000u) | (len << 15);
    }
    return len;
  };
  const uint32_t la = cached_len(name_a, key_a), lb = cached_len(name_b, key_b);
  if (la != lb) return la < lb ? -1 : 1;
  return 0;
}

void tmq_util_BubbleSort(void* base, int32_t count, int32_t size, TmqCompareFn compare, void* swap_buffer) {
  if (!base || count < 1 || size <= 0 || !compare) return;
  unsigned char own[256];
  unsigned char* tmp = static_cast<unsigned char*>(swap_buffer);
  if (!tmp) {
    if (size > 256) return;
    tmp = own;
  }
  auto* b = static_cast<unsigned char*>(base);
  int32_t bound = count - 1;
  while (bound > 0) {
    int32_t last_swap = 0;
    for (int32_t i = 0; i < bound; ++i) {
      unsigned char* p = b + static_cast<size_t>(i) * size;
      unsigned char* q = p + size;
      if (compare(p, q) > 0) {
        std::memcpy(tmp, p, size);
        std::memcpy(p, q, size);
        std::memcpy(q, tmp, size);
        last_swap = i;
      }
    }
    bound = last_swap;
  }
}
