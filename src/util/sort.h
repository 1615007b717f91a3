// Sorting: a wrapper over qsort, a quicksort that passes a context to its
// comparator and takes a swap callback, and the typed name sort of the search
// lists.
#pragma once

#include <cstddef>
#include <cstdint>

using TmqSortCompare = int (*)(const void*, const void*);
using TmqSortCompareEx = int (*)(const void* a, const void* b, void* context);
using TmqSortSwap = void (*)(void* a, void* b, size_t size, void* context);

void tmq_util_Sort(void* base, size_t count, size_t size, TmqSortCompare compare);
void tmq_util_QuickSortEx(void* base, size_t count, size_t size, TmqSortCompareEx compare, TmqSortSwap swap,
                          void* context);
void tmq_util_SwapBytes(void* a, void* b, size_t size);

// Context of the typed sort, built on the caller's stack for one sort.
struct TmqSortContext {
  uint32_t offset_and_kind;  // low 24 bits field offset, high 8 bits match kind
  const char16_t* pattern;
  const char16_t* key;
};

// Sorts records by the field at the byte offset: type 1 by a signed 32-bit
// value, 2, 4 and 6 by how well a name (pointer to a 16-bit string) matches
// the key. 0, or 22 for another type (nothing sorted).
int32_t tmq_hc_CompareNames(const char16_t* key, int32_t type, void* base, int32_t count, int32_t size,
                            int32_t offset);
int32_t tmq_util_WcsCmpNull(const char16_t* a, const char16_t* b);

// The comparators of the typed sort (context: TmqSortContext).
int tmq_hc_CmpIntField(const void* p, const void* q, void* ctx);
int tmq_hc_KeyMatchOrder(const void* p, const void* q, void* ctx);
int tmq_hc_CmpNameByKey(const void* p, const void* q, void* ctx);
int tmq_hc_CmpNameByKeyShort(const void* p, const void* q, void* ctx);
int tmq_hc_PatternMatchOrder(const void* p, const void* q, void* ctx);
int tmq_hc_CmpNameByPattern(const void* p, const void* q, void* ctx);
int tmq_hc_CmpNameByPatternPinyin(const void* p, const void* q, void* ctx);
