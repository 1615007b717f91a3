#include "util/sort.h"

#include <cstdlib>
#include <cstring>

#include "util/pinyin.h"
#include "util/strings.h"

void tmq_util_Sort(void* base, size_t count, size_t size, TmqSortCompare compare) {
  if (!base || count < 2 || size == 0 || !compare) return;
  std::qsort(base, count, size, compare);
}

void tmq_util_SwapBytes(void* a, void* b, size_t size) {
  if (a == b || !a || !b) return;
  auto* p = static_cast<unsigned char*>(a);
  auto* q = static_cast<unsigned char*>(b);
  for (size_t i = 0; i < size; ++i) {
    const unsigned char t = p[i];
    p[i] = q[i];
    q[i] = t;
  }
}

namespace {

struct Sorter {
  size_t width;
  TmqSortCompareEx cmp;
  TmqSortSwap swap;
  void* ctx;
  int compare(char* a, char* b) const { return cmp(a, b, ctx); }
  void exchange(char* a, char* b) const {
    if (a == b) return;
    if (swap)
      swap(a, b, width, ctx);
    else
      tmq_util_SwapBytes(a, b, width);
  }
};

}  // namespace

void tmq_util_QuickSortEx(void* base, size_t count, size_t width, TmqSortCompareEx compare, TmqSortSwap swap,
                          void* context) {
  if (!base || count == 0 || width == 0 || !compare || count <= 1) return;
  const Sorter s{width, compare, swap, context};
  char* lostk[30];
  char* histk[30];
  int top = 0;
  char* lo = static_cast<char*>(base);
  char* hi = lo + width * (count - 1);
  for (;;) {
    const size_t size = static_cast<size_t>(hi - lo) / width + 1;
    if (size <= 8) {
      // Selection sort of a short range: the largest goes to the end.
      while (hi > lo) {
        char* max = lo;
        for (char* p = lo + width; p <= hi; p += width)
          if (s.compare(p, max) > 0) max = p;
        s.exchange(max, hi);
        hi -= width;
      }
    } else {
      char* mid = lo + (size / 2) * width;
      if (s.compare(lo, mid) > 0) s.exchange(lo, mid);
      if (s.compare(lo, hi) > 0) s.exchange(lo, hi);
      if (s.compare(mid, hi) > 0) s.exchange(mid, hi);
      char* loguy = lo;
      char* higuy = hi;
      for (;;) {
        if (mid > loguy) {
          do {
            loguy += width;
          } while (loguy < mid && s.compare(loguy, mid) <= 0);
        }
        if (mid <= loguy) {
          do {
            loguy += width;
          } while (loguy <= hi && s.compare(loguy, mid) <= 0);
        }
        do {
          higuy -= width;
        } while (higuy > mid && s.compare(higuy, mid) > 0);
        if (higuy < loguy) break;
        s.exchange(loguy, higuy);
        if (mid == higuy) mid = loguy;
      }
      higuy += width;
      if (mid < higuy) {
        do {
          higuy -= width;
        } while (higuy > mid && s.compare(higuy, mid) == 0);
      }
      if (mid >= higuy) {
        do {
          higuy -= width;
        } while (higuy > lo && s.compare(higuy, mid) == 0);
      }
      // Push the larger range, go on with the smaller.
      if (higuy - lo >= hi - loguy) {
        if (lo < higuy) {
          lostk[top] = lo;
          histk[top] = higuy;
          ++top;
        }
        if (loguy < hi) {
          lo = loguy;
          continue;
        }
      } else {
        if (loguy < hi) {
          lostk[top] = loguy;
          histk[top] = hi;
          ++top;
        }
        if (lo < higuy) {
          hi = higuy;
          continue;
        }
      }
    }
    if (--top >= 0) {
      lo = lostk[top];
      hi = histk[top];
    } else {
      return;
    }
  }
}

int32_t tmq_util_WcsCmpNull(const char16_t* a, const char16_t* b) {
  if (!a) return -1;
  if (!b) return 1;
  for (;; ++a, ++b) {
    if (*a != *b) {
      if (*a == 0) return -1;
      if (*b == 0) return 1;
      return *a < *b ? -1 : 1;
    }
    if (*a == 0) return 0;
  }
}

namespace {

const TmqSortContext* Ctx(void* c) { return static_cast<const TmqSortContext*>(c); }
uint32_t FieldOffset(void* c) { return Ctx(c)->offset_and_kind & 0xFFFFFFu; }

const char16_t* NameOf(const void* rec, void* c) {
  const char16_t* name;
  std::memcpy(&name, static_cast<const char*>(rec) + FieldOffset(c), sizeof name);
  static const char16_t kEmpty[1] = {0};
  return name ? name : kEmpty;
}

int ByAddress(const void* p, const void* q) { return p < q ? -1 : (p > q ? 1 : 0); }

// Earlier hit first; a hit before no hit.
int HitOrder(const char16_t* np, const char16_t* hp, const char16_t* nq, const char16_t* hq) {
  if (hp && !hq) return -1;
  if (!hp && hq) return 1;
  if (hp && hq) {
    const auto op = hp - np, oq = hq - nq;
    if (op != oq) return op < oq ? -1 : 1;
  }
  return 0;
}

int LengthOrder(const char16_t* a, const char16_t* b) {
  const int32_t la = tmq_util_WcsLen(a), lb = tmq_util_WcsLen(b);
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

}  // namespace

int tmq_hc_CmpIntField(const void* p, const void* q, void* c) {
  int32_t a, b;
  std::memcpy(&a, static_cast<const char*>(p) + FieldOffset(c), 4);
  std::memcpy(&b, static_cast<const char*>(q) + FieldOffset(c), 4);
  if (a != b) return a < b ? -1 : 1;
  return ByAddress(p, q);
}

int tmq_hc_KeyMatchOrder(const void* p, const void* q, void* c) {
  const char16_t* np = NameOf(p, c);
  const char16_t* nq = NameOf(q, c);
  const char16_t* key = Ctx(c)->key;
  if (key && key[0]) {
    const int r = HitOrder(np, tmq_util_WcsStr(np, key), nq, tmq_util_WcsStr(nq, key));
    if (r) return r;
  }
  const char16_t* pat = Ctx(c)->pattern;
  if (pat && pat[0]) {
    const int r = HitOrder(np, tmq_util_WcsFindPinyin(np, pat), nq, tmq_util_WcsFindPinyin(nq, pat));
    if (r) return r;
  }
  return 0;
}

int tmq_hc_CmpNameByKey(const void* p, const void* q, void* c) {
  int r = tmq_hc_KeyMatchOrder(p, q, c);
  if (r) return r;
  const char16_t* np = NameOf(p, c);
  const char16_t* nq = NameOf(q, c);
  if ((r = tmq_util_WcsCmpPinyin(np, nq)) != 0) return r;
  if ((r = LengthOrder(np, nq)) != 0) return r;
  return ByAddress(p, q);
}

int tmq_hc_CmpNameByKeyShort(const void* p, const void* q, void* c) {
  int r = tmq_hc_KeyMatchOrder(p, q, c);
  if (r) return r;
  const char16_t* np = NameOf(p, c);
  const char16_t* nq = NameOf(q, c);
  if ((r = LengthOrder(np, nq)) != 0) return r;
  if ((r = tmq_util_WcsCmpPinyin(np, nq)) != 0) return r;
  return ByAddress(p, q);
}

int tmq_hc_PatternMatchOrder(const void* p, const void* q, void* c) {
  const char16_t* np = NameOf(p, c);
  const char16_t* nq = NameOf(q, c);
  const char16_t* pat = Ctx(c)->pattern;
  if (pat && pat[0]) {
    int r = HitOrder(np, tmq_util_WcsStr(np, pat), nq, tmq_util_WcsStr(nq, pat));
    if (r) return r;
    const char16_t* cp = tmq_util_WcsChr(np, pat[0]);
    const char16_t* cq = tmq_util_WcsChr(nq, pat[0]);
    r = HitOrder(np, cp, nq, cq);
    if (r) return r;
  }
  return LengthOrder(np, nq);
}

int tmq_hc_CmpNameByPattern(const void* p, const void* q, void* c) {
  const int r = tmq_hc_PatternMatchOrder(p, q, c);
  return r ? r : ByAddress(p, q);
}

int tmq_hc_CmpNameByPatternPinyin(const void* p, const void* q, void* c) {
  int r = tmq_hc_PatternMatchOrder(p, q, c);
  if (r) return r;
  if ((r = tmq_util_WcsCmpPinyin(NameOf(p, c), NameOf(q, c))) != 0) return r;
  return ByAddress(p, q);
}

int32_t tmq_hc_CompareNames(const char16_t* key, int32_t type, void* base, int32_t count, int32_t size,
                            int32_t offset) {
  TmqSortCompareEx cmp = nullptr;
  static const char16_t kEmpty[1] = {0};
  char16_t work[32] = {};
  const char16_t* pattern = nullptr;
  const int32_t kind = tmq_util_SelectNameMatcher(key ? key : kEmpty, type, work, 32, &pattern);
  TmqSortContext ctx{(static_cast<uint32_t>(offset) & 0xFFFFFFu) | (static_cast<uint32_t>(kind & 0xFF) << 24),
                     pattern ? pattern : kEmpty, key ? key : kEmpty};
  switch (type) {
    case 1: cmp = tmq_hc_CmpIntField; break;
    case 2: cmp = tmq_hc_CmpNameByKey; break;
    case 4: cmp = tmq_hc_CmpNameByPattern; break;
    case 6: cmp = (kind == 1 && ctx.key[0]) ? tmq_hc_CmpNameByKeyShort : tmq_hc_CmpNameByPatternPinyin; break;
    default: return 22;
  }
  if (!base || count <= 1 || size <= 0 || offset < 0) return 0;
  // A field must lie inside its record.
  const size_t need = static_cast<size_t>(offset) + (type == 1 ? 4 : sizeof(const char16_t*));
  if (need > static_cast<size_t>(size)) return 22;
  tmq_util_QuickSortEx(base, static_cast<size_t>(count), static_cast<size_t>(size), cmp, nullptr, &ctx);
  return 0;
}
