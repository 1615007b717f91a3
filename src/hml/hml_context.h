// Resource layer: context, status codes, allocators, object pools, mutexes,
// the layer lock and the C-library file counter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Status codes of the resource layer (recorded as its last error).
enum : uint32_t {
  TQHML_OK = 0,
  TQHML_ERR_JPEG_HEADER = 1000,
  TQHML_ERR_JPEG_TARGET_SMALL = 1001,
  TQHML_ERR_JPEG_NOT_RGB = 1002,
  TQHML_ERR_BAD_PARAMETERS = 1003,
  TQHML_ERR_NO_MEMORY = 1004,
  TQHML_ERR_BAD_INPUTDATA = 1005,
  TQHML_ERR_DECODE = 1006,
  TQHML_ERR_OPEN = 1007,
  TQHML_ERR_PNG_FORMAT = 1008,
  TQHML_ERR_BR_READ = 1013,
  TQHML_ERR_BR_SEEK = 1014,
  TQHML_ERR_TOO_MANY_ARCHIVES = 1015,
  TQHML_ERR_ARCHIVE_BAD = 1016,
  TQHML_ERR_ARCHIVE_TOO_MANY_ENTRIES = 1017,
  TQHML_ERR_ARCHIVE_COMPRESSED = 1018,
  TQHML_ERR_ARCHIVE_MULTIDISK = 1019,
  TQHML_ERR_POOL_DAMAGED = 1020,
  TQHML_ERR_POOL_DOUBLE_FREE = 1021,
  TQHML_ERR_NO_FILE_OBJECT = 1022,
  TQHML_ERR_ZIP64 = 1023,
  TQHML_ERR_SOCKET = 1025,
  TQHML_ERR_BR_SIZE = 10071,
  TQHML_ERR_COMPANION_STALE = 10161,
  TQHML_ERR_FILE_READ_NOT_ENOUGHT = 10241,
};

// Allocator kinds.
enum : uint32_t {
  TQHML_ALLOC_DEFAULT = 1999,
  TQHML_ALLOC_BUFFER = 3999,
  TQHML_ALLOC_POOL = 5999,
};

struct TmqHmlAllocator {
  uint32_t tag;
  void* (*alloc)(TmqHmlAllocator* self, uint32_t size);
  int32_t (*free)(TmqHmlAllocator* self, void* block);
  int32_t (*destroy)(TmqHmlAllocator* self);  // may be null
  int32_t (*available)(TmqHmlAllocator* self);
  void* priv;
};

struct TmqHmlMutex;
struct TmqHmlArchive;  // archive record (hml_zip.h)

// Sizes this build derives from its own records. Blocks handed out by the
// layer's allocators are aligned (and rounded) to kHmlAlign bytes so that the
// records placed in them, which hold pointers, are properly aligned.
constexpr uint32_t kHmlAlign = 8;
constexpr uint32_t tmq_hml_RoundUp(uint32_t n) { return (n + (kHmlAlign - 1)) & ~(kHmlAlign - 1); }

uint32_t tmq_hml_BufferAllocatorSize(uint32_t capacity);
uint32_t tmq_hml_PoolSize(uint32_t object_size, uint32_t count);
uint32_t tmq_hml_BufferHeadSize();
uint32_t tmq_hml_PoolHeadSize();
uint32_t tmq_hml_PoolSlotHeaderSize();

// Object sizes of the layer's pools, and the initialisation budget.
uint32_t tmq_hml_PlainFileObjectSize();
uint32_t tmq_hml_SubFileObjectSize();
uint32_t tmq_hml_MutexObjectSize();
uint32_t tmq_hml_ZipScratchCapacity();
uint32_t tmq_hml_InitBudget();

constexpr uint32_t kHmlImageAreaSize = 0x28000;  // 163,840 bytes
constexpr int kHmlMaxArchives = 128;
constexpr int kHmlMaxPrefixes = 4;
constexpr int kHmlPathMax = 260;          // path buffers: at most 259 bytes + terminator
constexpr int kHmlScratchSize = 8192;

struct TmqHmlArchiveSlot {
  char path[264];
  uint64_t archive_size;
  uint8_t end_record[22];
  TmqHmlAllocator* arena;
  struct TmqHmlHashTable* names;
  uint32_t reserved[4];
};

struct TmqHmlContext {
  TmqHmlAllocator* main_allocator;
  uint32_t last_error;
  uint8_t* image_base;
  uint8_t* image_cursor;
  int32_t image_left;
  TmqHmlAllocator* subfile_pool;
  int32_t open_subfiles;
  TmqHmlAllocator* plainfile_pool;
  int32_t open_plainfiles;
  int32_t archive_count;
  TmqHmlArchiveSlot archives[kHmlMaxArchives];
  char prefixes[kHmlMaxPrefixes][kHmlPathMax];
  int32_t prefix_lengths[kHmlMaxPrefixes];
  int32_t prefix_count;
  int32_t program_folder_registered;
  uint8_t scratch[kHmlScratchSize];
  TmqHmlAllocator* zip_scratch;
  TmqHmlAllocator* socket_pool;
  int32_t socket_count;
  int32_t socket_started;
  TmqHmlAllocator* thread_pool;
  int32_t thread_count;
  TmqHmlAllocator* timer_pools[2];
  int32_t timer_counts[2];
  TmqHmlMutex* timer_lock;
  uint32_t timer_start;
  uint32_t reserved[2];
  TmqHmlAllocator* mutex_pool;
  int32_t mutex_count;
  TmqHmlAllocator* semaphore_pool;
  int32_t semaphore_count;
};

int32_t tmq_hml_init();
TmqHmlContext* tmq_hml_GetContext();
uint32_t tmq_hml_GetLastError();
void tmq_hml_SetLastError(uint32_t code);
void tmq_hml_ClearLastError();

TmqHmlAllocator* tmq_hml_DefaultAllocator();
TmqHmlAllocator* tmq_hml_InitBufferAllocator(void* block, uint32_t block_size, uint32_t capacity);
TmqHmlAllocator* tmq_hml_NewBufferAllocator(TmqHmlAllocator* parent, uint32_t capacity);
TmqHmlAllocator* tmq_hml_NewPool(TmqHmlAllocator* parent, uint32_t object_size, uint32_t count);
void* tmq_hml_AllocFrom(TmqHmlAllocator* a, uint32_t size);
int32_t tmq_hml_FreeTo(TmqHmlAllocator* a, void* block);
int32_t tmq_hml_DestroyAllocator(TmqHmlAllocator* a);
int32_t tmq_hml_Available(TmqHmlAllocator* a);

TmqHmlMutex* tmq_hml_CreateMutex();
int32_t tmq_hml_EnterCritical(TmqHmlMutex* m);
int32_t tmq_hml_LeaveCritical(TmqHmlMutex* m);
int32_t tmq_hml_Lock();
int32_t tmq_hml_Unlock();

// C-library files opened through the layer, counted (current and peak).
FILE* tmq_hml_FileOpen(const char* path, const char* mode);
int32_t tmq_hml_FileClose(FILE* f);
void tmq_hml_OpenFileCounts(int32_t* open_now, int32_t* peak);

void tmq_hml_FatalError(const char* text);
uint32_t tmq_hml_GetTimeMs();

// The porting layer's state (porting_internal.h), kept with the context.
struct TmqPortState;
TmqPortState& tmq_hml_PortState();

// Tests only: forget all layer state so the next call initialises again, the
// porting layer's included. Mounted archives' arenas are released; open file
// objects must be closed and the porting layer released (tmq_port_Release) first.
void tmq_hml_ResetForTests();
