// Engine creation parameters, core initialisation, engine creation and
// destruction, and the core lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"

using TmqHandle = void*;  // thread, event, mapping (platform objects)
using TmqWnd = void*;     // a window of the platform layer
using TmqLock = void*;    // a critical section of the OS-service pool

// Host file and memory functions (the same forms as the platform service
// table's slots 21 to 26, 29 and 30).
using TmqAllocFn = void* (*)(size_t size);
using TmqFreeFn = void (*)(void* block);
using TmqFileOpenFn = void* (*)(const char* path, const char* mode);
using TmqFileReadFn = size_t (*)(void* buffer, size_t size, size_t count, void* file);
using TmqFileWriteFn = size_t (*)(const void* buffer, size_t size, size_t count, void* file);
using TmqFileSeekFn = int (*)(void* file, int32_t offset, int origin);
using TmqFileTellFn = int32_t (*)(void* file);
using TmqFileCloseFn = int (*)(void* file);

// The host's allocation and file functions handed to tmq_hc_InitCore (the
// start-up fills them at stage 5). Nine words: eight functions and a spare.
struct TmqHostServices {
  TmqAllocFn alloc;
  TmqFreeFn free;
  TmqFileOpenFn open;
  TmqFileReadFn read;
  TmqFileWriteFn write;
  TmqFileSeekFn seek;
  TmqFileTellFn tell;
  TmqFileCloseFn close;
  void* spare;
};

// Host coordinate transform of the launcher (datum conversion); its record
// form belongs to the map-view module.
using TmqCoordTransformFn = int (*)(void* record, int mode);

// Creation flag bits.
enum : uint32_t {
  TMQ_CF_RENDER_WINDOWS_MASK = 0x3,
  TMQ_CF_FURTHER_WINDOW_MASK = 0xC,
  TMQ_CF_DEPTH_SHIFT = 4,
  TMQ_CF_DEPTH_MASK = 0x3F0,
  TMQ_CF_ALT_PIXEL_TYPES = 0x400,
  TMQ_CF_NO_WORKER = 0x800,        // no worker thread, core lock or locking wrappers
  TMQ_CF_PRESET_ARENA = 0x1000,
  TMQ_CF_EVENTS_MODULE = 0x4000,
  TMQ_CF_TRANSIT = 0x10000,
  TMQ_CF_MEMORY_SHIFT = 17,        // bits 17-18: 0 keep, 1 heap, 2 virtual, 3 shared arena
  TMQ_CF_MEMORY_MASK = 0x60000,
  TMQ_CF_SENSOR_QUEUE = 0x200000,
  TMQ_CF_GDI_SURFACE = 0x400000,
  TMQ_CF_MAP_SWITCH = 0x800000,
  TMQ_CF_GL_VIEW = 0x2000000,
  TMQ_CF_ONLINE = 0x4000000,
  TMQ_CF_TOP_BIT = 0x8000000,
  TMQ_CF_DATA_LOCKS = 0x10000000,
  TMQ_CF_CATALOG_MODE = 0x20000000,
  TMQ_CF_SCRATCH_BLOCK = 0x40000000,
  TMQ_CF_EXTRA_USER_RECORD = 0x80000000u,
  TMQ_CF_DEFAULT = 0x9000904,
};

// Memory models (creation flag bits 17-18, and the model argument of
// tmq_hc_InitCore).
enum TmqMemoryModel : int {
  TMQ_MEM_KEEP = 0,
  TMQ_MEM_HEAP = 1,
  TMQ_MEM_VIRTUAL = 2,
  TMQ_MEM_SHARED_ARENA = 3,
};

// Engine creation parameters; tmq_hc_InitCreateParams writes the defaults.
struct TmqCreateParams {
  TmqWnd mainWindow;
  TmqWnd notifyWindow;
  TmqCoordTransformFn coordTransform;
  void* presetBuffer1;
  void* presetBuffer2;
  uint32_t presetLength;
  const char* unitIdText;  // required
  void* hmiRecordB;        // required
  uint32_t messageBase;    // 0 means 0x515644
  uint32_t dataHeapSize;   // default 0xD00000
  uint32_t dataValue;
  int16_t hisTrackCapacity;    // 20
  int16_t oftenUsedCapacity;   // 8
  int16_t hisPosCapacity;      // 20
  int16_t userCameraCapacity;  // 500
  int16_t addressBookCapacity; // 500
  int16_t countC;              // 20
  int16_t countD;              // 5
  int16_t avoidRoadCapacity;   // 0
  int16_t countE;              // 10
  int16_t countF;              // 500
  int16_t countG;              // 2
  int16_t countH;              // 1
  int16_t countI;              // 32
  int16_t screenWidth;
  int16_t screenHeight;
  int16_t colorDepth;          // 16
  int16_t surfaceWidth;
  int16_t surfaceHeight;
  uint32_t createFlags;        // TMQ_CF_DEFAULT
  uint32_t displayFlags;
  // The itinerary kinds, laid out only in the user-data catalogue mode
  // (TMQ_CF_CATALOG_MODE): the list capacity of each of the six kinds (0: no
  // such kind, the default), the size class of kind 0 and the one the other
  // kinds share.
  int16_t itineraryCapacity[6];
  int16_t itinerarySchemeSizeClass;
  int16_t itinerarySizeClass;
};

// Progress callback (step 0 to 10) and stage callback (phase 0 to 6, which the
// start-up turns into life-cycle stages 13 to 19). The stage callback answers
// -1 to abort creation.
using TmqProgressFn = void (*)(int step, TmqContext* context, void* argument);
using TmqStageFn = int (*)(int step, TmqContext* context, void* argument);

// Status codes of the core.
enum : int {
  TMQ_OK = 0,
  TMQ_ERR_STAGE = 1,
  TMQ_ERR_NO_MEMORY = 3,
  TMQ_ERR_RENDER_WINDOW = 21,
  TMQ_ERR_BAD_ARGUMENT = 22,
  TMQ_ERR_NO_MESSAGE_SLOTS = 23,
  TMQ_ERR_NO_HOST_PARAMS = 25,
  TMQ_ERR_BAD_PATHS = 26,
  TMQ_ERR_SLOT_CHANGED = 28,
  TMQ_ERR_NO_STATE = 29,
  TMQ_ERR_CONVERSION = 30,
  TMQ_ERR_NO_WORKER = 31,
  TMQ_ERR_NOT_READY = 33,
  TMQ_ERR_INDEX = 37,
  TMQ_ERR_NOTHING = 43,
  TMQ_ERR_OPEN = 201,
  TMQ_ERR_READ = 202,
};

// Fills the defaults; a null record is ignored.
void tmq_hc_InitCreateParams(TmqCreateParams* params);

// Allocates the core block (with the OS-service object behind it) and installs
// every interface table with direct operations. model is used when services is
// null or lacks allocate/free. 0, 22 (null context) or 3 (no memory).
int tmq_hc_InitCore(TmqContext* context, int model, const TmqHostServices* services);
// Frees the core block and clears the context's core field.
void tmq_hc_ReleaseCore(TmqContext* context);

// Screen set-up, engine instance and HMI-core state. 0, 3 or 21.
int tmq_hc_InitEngine(TmqContext* context, const TmqCreateParams* params);
// Builds the engine; 0 or a status (see the core's status codes).
int tmq_hc_Create(TmqContext* context, TmqCreateParams* params, TmqProgressFn progress,
                  TmqStageFn stage);
// Stops the modules and frees the engine; always 0.
int tmq_hc_Destroy(TmqContext* context);

// The core lock (absent with TMQ_CF_NO_WORKER: then these do nothing).
void tmq_hc_Lock(TmqCore* core);
void tmq_hc_Unlock(TmqCore* core);
// Enter/leave a given lock; both answer 0. Handed to the data engine.
int tmq_hc_LockCallback(TmqLock lock);
int tmq_hc_UnlockCallback(TmqLock lock);

// The core's allocation pair for module work areas (preset arena, then the
// platform table's allocate/free).
void* tmq_hc_Alloc(size_t size);
void tmq_hc_Free(void* block);
void tmq_hc_SetPresetArena(TmqCore* core, void* buffer1, void* buffer2, uint32_t length);
