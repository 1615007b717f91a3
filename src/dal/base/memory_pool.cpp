#include "dal/base/memory_pool.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "dal/base/file_access.h"

namespace {

constexpr int kBusyTimeoutMs = 2000;

size_t fields_size() { return (sizeof(TmqDalPool) + 15) / 16 * 16; }

void coalesce(TmqDalPool* p, int32_t id) {
  int32_t g = p->gap_index;
  int32_t lo = g, hi = g;
  while (lo > 0 && p->entries[lo - 1].state != 1) --lo;
  while (hi + 1 < p->count && p->entries[hi + 1].state != 1) ++hi;
  if (lo == hi) return;
  uint8_t* start = p->entries[lo].start;
  uint8_t* end = p->entries[hi].start + p->entries[hi].size;
  p->entries[lo] = TmqDalPoolEntry{start, static_cast<int32_t>(end - start), static_cast<int16_t>(id), 0};
  int32_t removed = hi - lo;
  std::memmove(&p->entries[lo + 1], &p->entries[hi + 1], sizeof(TmqDalPoolEntry) * (p->count - hi - 1));
  p->count -= removed;
  p->gap_index = lo;
  p->low_end = start;
  p->high_end = end;
  p->gap_bytes = end - start;
}

int find_entry(const TmqDalPool* p, const uint8_t* ptr) {
  int lo, hi;  // inclusive range of the half to search
  if (ptr < p->low_end) lo = 0, hi = p->gap_index - 1;
  else lo = p->gap_index + 1, hi = p->count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (p->entries[mid].start == ptr) return mid;
    if (p->entries[mid].start < ptr) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

// Clears the part of [from, to) that was never handed out and takes it out of
// the unused span: a hand-out at the low end eats the span from below, one at
// the high end from above.
void clear_first_use(TmqDalPool* p, uint8_t* from, uint8_t* to) {
  uint8_t* lo = std::max(from, p->unused_low);
  uint8_t* hi = std::min(to, p->unused_high);
  if (lo >= hi) return;
  std::memset(lo, 0, static_cast<size_t>(hi - lo));
  if (hi == p->unused_high) p->unused_high = lo;
  else p->unused_low = hi;
  if (p->unused_low > p->unused_high) p->unused_low = p->unused_high;
}

}  // namespace

int64_t tmq_pool_overhead(int32_t m) {
  return static_cast<int64_t>(fields_size()) + static_cast<int64_t>(m) * static_cast<int64_t>(sizeof(TmqDalPoolEntry));
}

TmqDalPool* tmq_pool_from_area(void* area) { return static_cast<TmqDalPool*>(area); }

int tmq_pool_init(void* area, int64_t size, int32_t m) {
  if (area == nullptr || m < 1 || size <= tmq_pool_overhead(m) ||
      reinterpret_cast<uintptr_t>(area) % alignof(TmqDalPool) != 0)
    return kTmqPoolBadInit;
  // Only the fields and the table are cleared here; the heap is cleared as
  // it is first handed out (an open of a large heap touches what it uses).
  std::memset(area, 0, static_cast<size_t>(tmq_pool_overhead(m)));
  auto* p = new (area) TmqDalPool();
  p->area = static_cast<uint8_t*>(area);
  p->area_size = size;
  p->capacity = m;
  p->count = 1;
  p->entries = reinterpret_cast<TmqDalPoolEntry*>(p->area + fields_size());
  uint8_t* heap = p->area + tmq_pool_overhead(m);
  uintptr_t end = reinterpret_cast<uintptr_t>(p->area) + static_cast<uintptr_t>(size);
  end &= ~static_cast<uintptr_t>(3);
  heap = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(heap) + 3) & ~static_cast<uintptr_t>(3));
  p->low_end = heap;
  p->high_end = reinterpret_cast<uint8_t*>(end);
  p->gap_bytes = p->high_end - p->low_end;
  p->entries[0] = TmqDalPoolEntry{p->low_end, static_cast<int32_t>(p->gap_bytes), -1, 0};
  p->gap_index = 0;
  p->last_id = -1;
  p->unused_low = p->low_end;
  p->unused_high = p->high_end;
  return 0;
}

int tmq_pool_lock(TmqDalPool* p, int32_t id) {
  if (!p->busy.try_lock_for(std::chrono::milliseconds(kBusyTimeoutMs))) return kTmqPoolBusy;
  p->last_id = id;
  return 0;
}

void tmq_pool_unlock(TmqDalPool* p, int32_t id) {
  p->last_id = id;
  p->busy.unlock();
}

void* tmq_pool_alloc(TmqDalPool* p, int32_t size, int high, int32_t id, int* status) {
  if (p == nullptr || size <= 0) return nullptr;
  if (size > INT32_MAX - 3) {
    if (status) *status = kTmqPoolNoRoom;
    return nullptr;
  }
  if (tmq_pool_lock(p, id) != 0) {
    if (status) *status = kTmqPoolBusy;
    return nullptr;
  }
  int32_t need = (size + 3) & ~3;
  if (p->gap_bytes < need) coalesce(p, id);
  uint8_t* block = nullptr;
  if (high) {
    for (int32_t i = p->count - 1; i > p->gap_index; --i) {
      if (p->entries[i].state == 2 && p->entries[i].size >= need) {
        p->entries[i].state = 1;
        p->entries[i].func_id = static_cast<int16_t>(id);
        block = p->entries[i].start;
        break;
      }
    }
  }
  if (block == nullptr) {
    if (p->gap_bytes < need || p->count >= p->capacity) {
      if (status) *status = kTmqPoolNoRoom;
      tmq_pool_unlock(p, id);
      return nullptr;
    }
    int32_t g = p->gap_index;
    if (high) {
      p->high_end -= need;
      block = p->high_end;
      std::memmove(&p->entries[g + 2], &p->entries[g + 1], sizeof(TmqDalPoolEntry) * (p->count - g - 1));
      p->entries[g + 1] = TmqDalPoolEntry{block, need, static_cast<int16_t>(id), 1};
      clear_first_use(p, block, block + need);
    } else {
      block = p->low_end;
      p->low_end += need;
      std::memmove(&p->entries[g + 1], &p->entries[g], sizeof(TmqDalPoolEntry) * (p->count - g));
      p->entries[g] = TmqDalPoolEntry{block, need, static_cast<int16_t>(id), 1};
      p->gap_index = g + 1;
      clear_first_use(p, block, block + need);
    }
    ++p->count;
    p->gap_bytes -= need;
    p->entries[p->gap_index] = TmqDalPoolEntry{p->low_end, static_cast<int32_t>(p->gap_bytes), -1, 0};
  }
  if (status) *status = 0;
  tmq_pool_unlock(p, id);
  return block;
}

int tmq_pool_free(TmqDalPool* p, void* pointer, int32_t id) {
  if (p == nullptr) return kTmqPoolUnknown;
  if (tmq_pool_lock(p, id) != 0) return kTmqPoolBusy;
  int i = find_entry(p, static_cast<uint8_t*>(pointer));
  if (i < 0 || p->entries[i].state != 1) {
    tmq_pool_unlock(p, id);
    return kTmqPoolUnknown;
  }
  p->entries[i].state = 2;
  coalesce(p, id);
  tmq_pool_unlock(p, id);
  return 0;
}

void* tmq_pool_split(TmqDalPool* p, void* pointer, int32_t length, int32_t id, int32_t* rest) {
  if (rest) *rest = 0;
  if (p == nullptr || length < 0) return nullptr;
  if (tmq_pool_lock(p, id) != 0) return nullptr;
  int i = find_entry(p, static_cast<uint8_t*>(pointer));
  if (i < 0 || i >= p->gap_index || p->entries[i].size <= length || p->count >= p->capacity) {
    tmq_pool_unlock(p, id);
    return nullptr;
  }
  int32_t keep = (length + 3) & ~3;
  if (keep > p->entries[i].size) keep = p->entries[i].size;
  TmqDalPoolEntry second{p->entries[i].start + keep, p->entries[i].size - keep, static_cast<int16_t>(id),
                         p->entries[i].state};
  p->entries[i].size = keep;
  p->entries[i].func_id = static_cast<int16_t>(id);
  std::memmove(&p->entries[i + 2], &p->entries[i + 1], sizeof(TmqDalPoolEntry) * (p->count - i - 1));
  p->entries[i + 1] = second;
  ++p->count;
  ++p->gap_index;
  if (rest) *rest = second.size;
  tmq_pool_unlock(p, id);
  return second.start;
}

int tmq_pool_merge(TmqDalPool* p, void* a, void* b, int32_t id, void** start, int32_t* size) {
  if (start) *start = nullptr;
  if (size) *size = 0;
  if (p == nullptr) return kTmqPoolUnknown;
  if (tmq_pool_lock(p, id) != 0) return kTmqPoolBusy;
  int rc = kTmqPoolBadInit;
  int i = find_entry(p, static_cast<uint8_t*>(a));
  if (i < 0) {
    rc = kTmqPoolUnknown;
  } else if (i < p->gap_index) {
    int lo = -1;
    if (i + 1 < p->gap_index && p->entries[i + 1].start == b && p->entries[i].start + p->entries[i].size == b) lo = i;
    else if (i > 0 && p->entries[i - 1].start == b && p->entries[i - 1].start + p->entries[i - 1].size == a) lo = i - 1;
    if (lo >= 0) {
      TmqDalPoolEntry merged{p->entries[lo].start, p->entries[lo].size + p->entries[lo + 1].size,
                             static_cast<int16_t>(id), p->entries[lo + 1].state};
      p->entries[lo] = merged;
      std::memmove(&p->entries[lo + 1], &p->entries[lo + 2], sizeof(TmqDalPoolEntry) * (p->count - lo - 2));
      --p->count;
      --p->gap_index;
      if (start) *start = merged.start;
      if (size) *size = merged.size;
      rc = 0;
    }
  }
  tmq_pool_unlock(p, id);
  return rc;
}

int64_t tmq_pool_gap_size(const TmqDalPool* p) { return p == nullptr ? -1 : p->entries[p->gap_index].size; }

int64_t tmq_pool_low_size(const TmqDalPool* p, int64_t* gap) {
  if (p == nullptr) return -1;
  int64_t sum = 0;
  for (int i = 0; i <= p->gap_index; ++i) sum += p->entries[i].size;
  if (gap) *gap = p->gap_bytes;
  return sum;
}

int tmq_pool_find(const TmqDalPool* p, const void* pointer) {
  if (p == nullptr) return -1;
  return find_entry(p, static_cast<const uint8_t*>(pointer));
}

std::string tmq_pool_dump_text(const TmqDalPool* p) {
  std::string out;
  if (p == nullptr) return out;
  char line[160];
  std::snprintf(line, sizeof line, "[MEM_DEBUG]PtrCount:%d\n", p->count);
  out += line;
  for (int i = 0; i < p->count; ++i) {
    const TmqDalPoolEntry& e = p->entries[i];
    const char* kind = i < p->gap_index ? "Cell data" : (i == p->gap_index ? "Free block" : "User memory");
    uint64_t s = reinterpret_cast<uintptr_t>(e.start), end = s + static_cast<uint64_t>(e.size);
    std::snprintf(line, sizeof line, "%d)%s [%016" PRIX64 "-->%016" PRIX64 "], Size:%d,PtrState:%d,FuncID:%d\n", i, kind,
                  s, end, e.size, e.state, e.func_id);
    out += line;
  }
  return out;
}

int tmq_pool_dump(TmqFile* file, const TmqDalPool* p) {
  if (p == nullptr) return 0;
  std::string text = tmq_pool_dump_text(p);
  if (file != nullptr) {
    int64_t at = tmq_file_size(file);
    if (at >= 0) tmq_file_write_at(file, at, text.data(), static_cast<int64_t>(text.size()));
  }
  return p->count;
}
