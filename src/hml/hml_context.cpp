// Resource-layer context, initialisation, allocators and object pools.
#include <chrono>
#include <cstring>
#include <new>

#include "hml/hml_host.h"
#include "hml/hml_internal.h"
#include "hml/porting.h"
#include "hml/porting_internal.h"

namespace {

TmqHmlContext g_ctx;
bool g_initialised = false;
bool g_lock_created = false;
TmqHmlMutex* g_lock = nullptr;
TmqHmlAllocator g_default_allocator;
bool g_default_filled = false;
int32_t g_open_files[2] = {0, 0};  // open now, peak
TmqPortState g_port;

// The layer's static area: exactly the main allocator's head and budget.
constexpr uint32_t kStaticArea = hml_buffer_size(kHmlBudget);
alignas(16) uint8_t g_static_area[kStaticArea];

// ---- default allocator ----
void* default_alloc(TmqHmlAllocator*, uint32_t size) {
  if (size == 0) return nullptr;
  if (size > 0x7FFFFFF0u) {
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  void* p = tmq_hml_Host().alloc(tmq_hml_RoundUp(size));
  if (p == nullptr) tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
  return p;
}
int32_t default_free(TmqHmlAllocator*, void* block) {
  tmq_hml_Host().free(block);
  return 0;
}
int32_t default_destroy(TmqHmlAllocator*) { return 0; }
int32_t default_available(TmqHmlAllocator*) { return 2147483647; }

// ---- buffer allocator ----
HmlBufferState* buf_state(TmqHmlAllocator* a) { return static_cast<HmlBufferState*>(a->priv); }

void* buf_alloc(TmqHmlAllocator* a, uint32_t size) {
  HmlBufferState* s = buf_state(a);
  uint64_t rounded = (uint64_t(size) + (kHmlAlign - 1)) & ~uint64_t(kHmlAlign - 1);
  if (uint64_t(s->used) + rounded > s->capacity) {
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  void* p = s->data + s->used;
  s->used += uint32_t(rounded);
  s->last = uint32_t(rounded);
  return p;
}
int32_t buf_free(TmqHmlAllocator* a, void* block) {
  HmlBufferState* s = buf_state(a);
  if (block != nullptr && s->last <= s->used && block == s->data + s->used - s->last) {
    s->used -= s->last;
    s->last = 0;
  }
  return 0;
}
int32_t buf_available(TmqHmlAllocator* a) {
  HmlBufferState* s = buf_state(a);
  return int32_t(s->capacity - s->used);
}
int32_t buf_destroy(TmqHmlAllocator* a) {
  TmqHmlAllocator* parent = buf_state(a)->parent;
  if (parent != nullptr) return tmq_hml_FreeTo(parent, a);
  return 0;
}

// ---- object pool ----
HmlPoolState* pool_state(TmqHmlAllocator* a) { return static_cast<HmlPoolState*>(a->priv); }

void* pool_alloc(TmqHmlAllocator* a, uint32_t size) {
  HmlPoolState* s = pool_state(a);
  if (size != s->object_size) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  HmlPoolSlot* slot = s->free_head;
  if (slot == nullptr) {
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  if (slot->in_use) {
    tmq_hml_SetLastError(TQHML_ERR_POOL_DAMAGED);
    return nullptr;
  }
  s->free_head = slot->next;
  slot->next = nullptr;
  slot->in_use = 1;
  s->in_use++;
  return slot->data;
}
int32_t pool_free(TmqHmlAllocator* a, void* block) {
  if (a == nullptr || a->tag != TQHML_ALLOC_POOL || a->priv == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  HmlPoolState* s = pool_state(a);
  uintptr_t hdr = reinterpret_cast<uintptr_t>(block) - kHmlSlotHeader;
  uintptr_t first = reinterpret_cast<uintptr_t>(s->first);
  uintptr_t last = first + uintptr_t(s->stride) * (s->capacity - 1);
  if (block == nullptr || s->capacity == 0 || reinterpret_cast<uintptr_t>(block) < kHmlSlotHeader ||
      hdr < first || hdr > last || (hdr - first) % s->stride != 0) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return TQHML_ERR_BAD_PARAMETERS;
  }
  HmlPoolSlot* slot = reinterpret_cast<HmlPoolSlot*>(hdr);
  if (!slot->in_use) {
    tmq_hml_SetLastError(TQHML_ERR_POOL_DOUBLE_FREE);
    return TQHML_ERR_POOL_DOUBLE_FREE;
  }
  slot->in_use = 0;
  slot->next = s->free_head;
  s->free_head = slot;
  s->in_use--;
  return 0;
}
int32_t pool_available(TmqHmlAllocator* a) {
  HmlPoolState* s = pool_state(a);
  return int32_t((s->capacity - s->in_use) * s->object_size);
}
int32_t pool_destroy(TmqHmlAllocator* a) {
  TmqHmlAllocator* parent = pool_state(a)->parent;
  if (parent != nullptr) return tmq_hml_FreeTo(parent, a);
  return 0;
}

// Steps of the initialisation.
int32_t step_pool(TmqHmlAllocator** out, uint32_t object_size, uint32_t count) {
  *out = tmq_hml_NewPool(g_ctx.main_allocator, object_size, count);
  return *out ? 0 : int32_t(tmq_hml_GetLastError() ? tmq_hml_GetLastError() : TQHML_ERR_NO_MEMORY);
}

int32_t create_layer_lock() {
  g_lock = tmq_hml_CreateMutex();
  if (g_lock == nullptr) return TQHML_ERR_NO_MEMORY;
  g_lock_created = true;
  return 0;
}

}  // namespace

uint32_t tmq_hml_BufferAllocatorSize(uint32_t capacity) { return hml_buffer_size(capacity); }
uint32_t tmq_hml_PoolSize(uint32_t object_size, uint32_t count) { return hml_pool_size(object_size, count); }
uint32_t tmq_hml_BufferHeadSize() { return kHmlBufferHead; }
uint32_t tmq_hml_PoolHeadSize() { return kHmlPoolHead; }
uint32_t tmq_hml_PoolSlotHeaderSize() { return kHmlSlotHeader; }
uint32_t tmq_hml_PlainFileObjectSize() { return sizeof(HmlPlainFile); }
uint32_t tmq_hml_SubFileObjectSize() { return sizeof(HmlSubFile); }
uint32_t tmq_hml_MutexObjectSize() { return sizeof(TmqHmlMutex); }
uint32_t tmq_hml_ZipScratchCapacity() { return kHmlZipScratch; }
uint32_t tmq_hml_InitBudget() { return kHmlBudget; }

TmqHmlContext* tmq_hml_GetContext() { return &g_ctx; }
TmqPortState& tmq_hml_PortState() { return g_port; }
uint32_t tmq_hml_GetLastError() { return g_ctx.last_error; }
void tmq_hml_SetLastError(uint32_t code) { g_ctx.last_error = code; }
void tmq_hml_ClearLastError() { g_ctx.last_error = 0; }

TmqHmlAllocator* tmq_hml_DefaultAllocator() {
  if (!g_default_filled) {
    g_default_allocator.tag = TQHML_ALLOC_DEFAULT;
    g_default_allocator.alloc = default_alloc;
    g_default_allocator.free = default_free;
    g_default_allocator.destroy = default_destroy;
    g_default_allocator.available = default_available;
    g_default_allocator.priv = nullptr;
    g_default_filled = true;
  }
  return &g_default_allocator;
}

TmqHmlAllocator* tmq_hml_InitBufferAllocator(void* block, uint32_t block_size, uint32_t capacity) {
  if (block == nullptr || capacity == 0 || capacity > 0x7FFFFFF0u || block_size < hml_buffer_size(capacity)) {
    tmq_hml_FatalError("INIT BUFFER SIZE INVALID");
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  std::memset(block, 0, block_size);
  auto* a = static_cast<TmqHmlAllocator*>(block);
  auto* s = reinterpret_cast<HmlBufferState*>(static_cast<uint8_t*>(block) + sizeof(TmqHmlAllocator));
  a->tag = TQHML_ALLOC_BUFFER;
  a->alloc = buf_alloc;
  a->free = buf_free;
  a->destroy = nullptr;
  a->available = buf_available;
  a->priv = s;
  s->parent = nullptr;
  s->data = static_cast<uint8_t*>(block) + kHmlBufferHead;
  s->capacity = capacity;
  s->used = 0;
  s->last = 0;
  return a;
}

TmqHmlAllocator* tmq_hml_NewBufferAllocator(TmqHmlAllocator* parent, uint32_t capacity) {
  if (parent == nullptr || capacity == 0 || capacity > 0x7FFFFFF0u) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  uint32_t bytes = hml_buffer_size(capacity);
  void* block = tmq_hml_AllocFrom(parent, bytes);
  if (block == nullptr) return nullptr;
  TmqHmlAllocator* a = tmq_hml_InitBufferAllocator(block, bytes, capacity);
  if (a == nullptr) {
    tmq_hml_FreeTo(parent, block);
    return nullptr;
  }
  buf_state(a)->parent = parent;
  a->destroy = buf_destroy;
  return a;
}

TmqHmlAllocator* tmq_hml_NewPool(TmqHmlAllocator* parent, uint32_t object_size, uint32_t count) {
  if (parent == nullptr || object_size == 0 || count == 0 || object_size > 0x100000u || count > 0x100000u) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  uint32_t bytes = hml_pool_size(object_size, count);
  auto* block = static_cast<uint8_t*>(tmq_hml_AllocFrom(parent, bytes));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, bytes);
  auto* a = reinterpret_cast<TmqHmlAllocator*>(block);
  auto* s = reinterpret_cast<HmlPoolState*>(block + sizeof(TmqHmlAllocator));
  a->tag = TQHML_ALLOC_POOL;
  a->alloc = pool_alloc;
  a->free = pool_free;
  a->destroy = pool_destroy;
  a->available = pool_available;
  a->priv = s;
  s->parent = parent;
  s->first = block + kHmlPoolHead;
  s->object_size = object_size;
  s->rounded = tmq_hml_RoundUp(object_size);
  s->stride = s->rounded + kHmlSlotHeader;
  s->capacity = count;
  s->in_use = 0;
  // Chain the slots into the free list in address order.
  HmlPoolSlot* prev = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    auto* slot = reinterpret_cast<HmlPoolSlot*>(s->first + uintptr_t(i) * s->stride);
    slot->data = reinterpret_cast<uint8_t*>(slot) + kHmlSlotHeader;
    slot->in_use = 0;
    slot->next = nullptr;
    if (prev) prev->next = slot; else s->free_head = slot;
    prev = slot;
  }
  return a;
}

void* tmq_hml_AllocFrom(TmqHmlAllocator* a, uint32_t size) {
  if (a == nullptr || a->alloc == nullptr) {
    tmq_hml_SetLastError(TQHML_ERR_BAD_PARAMETERS);
    return nullptr;
  }
  return a->alloc(a, size);
}
int32_t tmq_hml_FreeTo(TmqHmlAllocator* a, void* block) {
  if (a == nullptr || a->free == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  return a->free(a, block);
}
int32_t tmq_hml_DestroyAllocator(TmqHmlAllocator* a) {
  if (a == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  return a->destroy ? a->destroy(a) : 0;
}
int32_t tmq_hml_Available(TmqHmlAllocator* a) {
  if (a == nullptr || a->available == nullptr) return 0;
  return a->available(a);
}

TmqHmlMutex* tmq_hml_CreateMutex() {
  void* p = g_ctx.mutex_pool ? tmq_hml_AllocFrom(g_ctx.mutex_pool, sizeof(TmqHmlMutex)) : nullptr;
  if (p == nullptr) {
    tmq_hml_SetLastError(TQHML_ERR_NO_MEMORY);
    return nullptr;
  }
  g_ctx.mutex_count++;
  return new (p) TmqHmlMutex();
}
int32_t tmq_hml_EnterCritical(TmqHmlMutex* m) {
  if (m == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  m->cs.lock();
  return 0;
}
int32_t tmq_hml_LeaveCritical(TmqHmlMutex* m) {
  if (m == nullptr) return TQHML_ERR_BAD_PARAMETERS;
  m->cs.unlock();
  return 0;
}
int32_t tmq_hml_Lock() {
  if (g_lock_created) tmq_hml_EnterCritical(g_lock);
  return 0;
}
int32_t tmq_hml_Unlock() {
  if (g_lock_created) tmq_hml_LeaveCritical(g_lock);
  return 0;
}

FILE* tmq_hml_FileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  FILE* f = tmq_hml_SysOpen(path, mode);
  if (f != nullptr) {
    if (++g_open_files[0] > g_open_files[1]) g_open_files[1] = g_open_files[0];
  }
  return f;
}
int32_t tmq_hml_FileClose(FILE* f) {
  if (f == nullptr) return -1;
  g_open_files[0]--;
  return std::fclose(f);
}
void tmq_hml_OpenFileCounts(int32_t* open_now, int32_t* peak) {
  if (open_now) *open_now = g_open_files[0];
  if (peak) *peak = g_open_files[1];
}

void tmq_hml_FatalError(const char* text) { tmq_port_DebugPopup(text ? text : "(null)"); }

uint32_t tmq_hml_GetTimeMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

int32_t tmq_hml_InitImageArea() {
  void* p = tmq_hml_AllocFrom(g_ctx.main_allocator, kHmlImageAreaSize);
  if (p == nullptr) return TQHML_ERR_NO_MEMORY;
  g_ctx.image_base = static_cast<uint8_t*>(p);
  g_ctx.image_cursor = g_ctx.image_base;
  g_ctx.image_left = int32_t(kHmlImageAreaSize);
  return 0;
}

int32_t tmq_hml_init() {
  if (g_initialised) return 0;
  tmq_hml_DefaultAllocator();
  std::memset(&g_ctx, 0, sizeof g_ctx);
  g_ctx.main_allocator = tmq_hml_InitBufferAllocator(g_static_area, sizeof g_static_area, kHmlBudget);
  if (g_ctx.main_allocator == nullptr) {
    tmq_hml_FatalError("no hml context");
    return 0;
  }
  if (tmq_hml_InitImageArea() != 0) tmq_hml_FatalError("JPEG_INIT FAILD");
  if (step_pool(&g_ctx.subfile_pool, sizeof(HmlSubFile), kHmlPoolCount) != 0) tmq_hml_FatalError("SUBFILE_INIT FAILD");
  g_ctx.open_subfiles = 0;
  if (step_pool(&g_ctx.plainfile_pool, sizeof(HmlPlainFile), kHmlPoolCount) != 0)
    tmq_hml_FatalError("RAWFILE_INIT FAILD");
  g_ctx.open_plainfiles = 0;
  g_ctx.zip_scratch = tmq_hml_NewBufferAllocator(g_ctx.main_allocator, kHmlZipScratch);
  if (g_ctx.zip_scratch == nullptr) tmq_hml_FatalError("ZIPFILE_INIT FAILD");
  // There is no separate socket layer to start here: sockets are always usable.
  if (step_pool(&g_ctx.socket_pool, kHmlSocketObject, kHmlPoolCount) != 0) {
    tmq_hml_FatalError("SOCKET_INIT FAILD");
  } else {
    g_ctx.socket_started = 1;
  }
  if (step_pool(&g_ctx.thread_pool, kHmlThreadObject, kHmlPoolCount) != 0) tmq_hml_FatalError("THREAD_INIT FAILD");
  if (step_pool(&g_ctx.mutex_pool, sizeof(TmqHmlMutex), kHmlPoolCount) != 0) tmq_hml_FatalError("MUTEX_INIT FAILD");
  if (step_pool(&g_ctx.semaphore_pool, kHmlSemaphoreObject, kHmlPoolCount) != 0)
    tmq_hml_FatalError("SEMAPHORE_INIT FAILD");
  int32_t t1 = step_pool(&g_ctx.timer_pools[0], kHmlTimerObjectA, 10);
  int32_t t2 = step_pool(&g_ctx.timer_pools[1], kHmlTimerObjectB, 200);
  if (t1 == 0 && t2 == 0 && g_ctx.timer_lock == nullptr) {
    g_ctx.timer_lock = tmq_hml_CreateMutex();
    g_ctx.timer_start = tmq_hml_GetTimeMs();
  }
  if (t1 != 0 || t2 != 0 || g_ctx.timer_lock == nullptr) tmq_hml_FatalError("TIMER_INIT FAILD");
  if (tmq_hml_Available(g_ctx.main_allocator) != 0) tmq_hml_FatalError("HML INIT MEMORY SIZE INVALID");
  g_initialised = true;
  create_layer_lock();
  return 0;
}

// Defined in hml_zip.cpp.
void hml_release_archives();

void tmq_hml_ResetForTests() {
  if (g_initialised) hml_release_archives();
  g_initialised = false;
  g_lock_created = false;
  g_lock = nullptr;
  std::memset(&g_ctx, 0, sizeof g_ctx);
  g_open_files[0] = g_open_files[1] = 0;
  g_port = TmqPortState{};
}
