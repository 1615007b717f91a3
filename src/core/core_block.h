// The core block, the HMI-core state and the engine instance.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/api_tables.h"
#include "core/base_api.h"
#include "core/cloud_sync.h"
#include "core/context.h"
#include "core/engine_creation.h"
#include "core/port_api.h"
#include "core/task_api.h"

struct TmqOsServices;
struct TmqGlContext;

// Core flag word bits.
enum : uint32_t {
  TMQ_CORE_DEPTH_MASK = 0x3F,
  TMQ_CORE_GDI_SURFACE = 0x2000,
  TMQ_CORE_CATALOG_MODE = 0x4000,
  TMQ_CORE_CREATING = 0x10000,
  TMQ_CORE_HOST_PARAMS_FIXED = 0x20000,
  TMQ_CORE_STARTED = 0x40000,
  TMQ_CORE_CREATION_ENDED = 0x80000,
  TMQ_CORE_SHUTTING_DOWN = 0x100000,
  TMQ_CORE_PRESET_ALLOWED = 0x200000,
  TMQ_CORE_GL_ACTIVE = 0x400000,
  TMQ_CORE_DATA_OPEN = 0x800000,
  TMQ_CORE_ONLINE = 0x1000000,
  TMQ_CORE_TOP_BIT = 0x80000000u,
};

struct TmqLastError {
  int32_t code;
  char sourceFile[32];
  char functionName[32];
  int32_t line;
  char message[32];
};

struct TmqRect16 {
  int16_t left, top, right, bottom;
};

struct TmqHcState;

// The core block: zero-filled at creation and followed directly by the
// OS-service object in the same allocation.
struct TmqCore {
  TmqWnd mainWindow;
  TmqRect16 screenRect;
  TmqRect16 clipRect;                // the drawing facade's clip, the full screen at engine set-up
  TmqRect16 savedClipRect;           // the facade's clip before its last change
  int16_t textOffsetX, textOffsetY;  // added to aligned UI texts
  void* decodeTarget;                // the record a running row decode writes through
  uint32_t scaleX;  // screen width * 1024 / surface width; 0 when equal
  uint32_t scaleY;
  // The core flag word. The worker, the task thread and the positioning
  // threads read it while the UI thread sets bits (creation ended, shutting
  // down), so every access is atomic; it keeps the word's size and place.
  std::atomic<uint32_t> flags;
  uint32_t displayOptions;
  int16_t screenWidth, screenHeight;
  void* backBuffer;
  int16_t surfaceWidth, surfaceHeight;
  uint16_t backBufferWidth, backBufferHeight;
  int16_t extraRenderWindow;
  uint32_t presetSize;
  uint8_t* presetBase;
  uint8_t* presetEnd;
  uint8_t* presetBump;
  TmqFreeFn releaseCore;
  TmqHandle workerThread;
  TmqLock dataLock, dataLock2;
  TmqLock optionLock;
  TmqLock drawLock;
  TmqWnd notifyWindow;
  TmqOsServices* osServices;
  TmqLastError lastError;
  // Interface tables in installer order.
  TmqAddressBookApi addressBookApi;  // 7
  TmqHcBaseApi baseApi;              // 20
  TmqUserCameraApi userCameraApi;    // 9
  TmqSimDriveApi simDriveApi;        // 4
  TmqGestureApi gestureApi;          // 11
  TmqGlApi glApi;                    // 1
  TmqGfxApi gfxApi;                  // 19
  TmqRpApi rpApi;                    // 2
  TmqHisPosApi hisPosApi;            // 13
  TmqHisTrackApi hisTrackApi;        // 8
  TmqHcLocApi locApi;                // 3
  TmqHcMapApi mapApi;                // 0
  TmqOftenUsedApi oftenUsedApi;      // 15
  TmqPortApi portApi;                // 17
  TmqUdFileApi udFileApi;            // 12
  TmqHcPoiApi poiApi;                // 6
  TmqHcRpApi hcRpApi;                // 5
  TmqHcTaskApi taskApi;              // 21
  TmqHcTrafficApi trafficApi;        // 10
  TmqHcVoiceApi voiceApi;            // 14
  TmqHcUtilApi utilApi;              // 18
  TmqBusApi busApi;                  // 24
  TmqAvoidRoadApi avoidRoadApi;      // 28
  TmqDataSvcApi dataSvcApi;          // 29
  TmqItineraryApi itineraryApi;      // 30
  TmqHcState* state;
  void* currentMapObject;  // received-data object (option 0)
  void* optionObject;      // option 8
  TmqSyncNoticeFn syncNotice;
  TmqSyncRecord sync;
  void* extraUserRecord;
  TmqEngine* engine;
  // The free function that matches the allocator that served the engine
  // instance, the HMI-core state and the back buffer (a memory model chosen
  // at creation must not free blocks taken before it was installed).
  TmqFreeFn engineFree;
  TmqAllocFn engineAlloc;
};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && alignof(std::atomic<uint32_t>) == alignof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the core flag word keeps the layout of a 32-bit word");

// Entry of the map-part table: {items, item count, id}, items 8 bytes each.
struct TmqMapPartEntry {
  uint8_t* items;
  int32_t itemCount;
  int32_t id;
};
struct TmqMapPartTable {
  int32_t count;
  TmqMapPartEntry* entries;  // one block: entries, then the items
};

inline constexpr size_t TMQ_PATH_FIELD = 128;
// The nearby label of the core state: a name of at most this many characters.
inline constexpr int TMQ_NEARBY_LABEL_CHARS = 20;

// The HMI-core state hung on the core.
struct TmqHcState {
  char programRoot[TMQ_PATH_FIELD];
  char paramFolder[TMQ_PATH_FIELD];
  char poiDataPath[TMQ_PATH_FIELD];
  char extraDataPath[TMQ_PATH_FIELD];
  char userDataFolder[TMQ_PATH_FIELD];
  char cameraFile[32];
  char paramsRoot[TMQ_PATH_FIELD];
  uint32_t pathLengths[2];
  const char* unitIdText;
  uint32_t messageBase;
  TmqLock coreLock;
  TmqLock coreLock2;
  TmqLock guidanceLock;
  TmqLock viewRectLock;
  int32_t optionWords[2];
  TmqTaskQueue* taskQueue;
  // Up to TMQ_NEARBY_LABEL_CHARS characters and the terminator.
  char16_t nearbyLabel[TMQ_NEARBY_LABEL_CHARS + 1];
  TmqSyncJob* syncJobs[TMQ_SYNC_SLOT_COUNT];
  TmqMapPartTable mapParts;
  void* eventsArea;
  void* itineraryArea;
  TmqLock moduleLocks[2];
  void* scratchBlock;
  int32_t onlineWords[2];    // options 5 and 6
  // The renderer's cache is 1 << this many bytes (0 when 32 or more) at its
  // start; zero-filled with the state. Option 13 is the route module's refresh
  // interval and does not touch it.
  uint8_t rendererCacheShift;
  TmqHandle receivedDataEvent;
  intptr_t receivedDataValue;
  uint32_t stateBits;
  uint32_t headerWords[4];
  // Route-planning record's locks and event (created with the work areas).
  TmqLock routeLock1;
  TmqLock routeLock2;
  TmqHandle routeEvent;
  // Embedded areas behind the fixed part.
  TmqTaskQueue taskQueueRecord;
};

// The path record handed to life-cycle stage 14.
struct TmqPathRecord {
  int32_t fieldLength;  // 128
  char* dataRoot;
  char* programRoot;
  char* paramFolder;
  char* poiDataPath;
  char* extraDataPath;
  char* userDataFolder;
  char* cameraFile;
  char* paramsRoot;
};

// The engine instance.
struct TmqEngine {
  char dataRoot[TMQ_PATH_FIELD];
  void* rendererRecord;
  void* guidanceState;
  void* positioningState;
  void* routeState;
  void* transitContext;
  TmqCore* core;
  uint8_t* mapViewRecord;  // points at mapView below
  uint32_t dataValue;
  void* dataHeap;
  uint32_t dataHeapSize;
  TmqCoordTransformFn coordTransform;
  void* activeMapHeader;
  void* hmiRecordB;
  alignas(8) uint8_t mapView[256];  // the map-view record; 16-bit field at byte 84 starts at -1
  TmqGlContext* glContext;          // the GL context while GL is started, else null
  // Module states follow in the same allocation.
};

// Installs every interface table in the fixed order.
void tmq_hc_InitApiTables(TmqCore* core, int flag);
// Called with each registry id just before its installer runs (diagnostics and
// tests); null switches it off.
using TmqInstallTraceFn = void (*)(uint32_t id, int flag);
void tmq_hc_SetInstallTrace(TmqInstallTraceFn trace);
// Installs the allocate/free pair of memory model 1, 2 or 3 into the platform
// table; other values keep what is installed.
void tmq_hc_ApplyMemoryModel(TmqCore* core, int model);

// Builds the path block from the path record; 0 or 26.
int tmq_hc_SetupPaths(TmqEngine* engine, TmqHcState* block, const TmqPathRecord* record);
void tmq_hc_LoadMapParts(TmqMapPartTable* table, TmqAllocFn allocate);
int tmq_hc_MapFileTest(const char* name, int mode);
int tmq_hc_CreateEngine(TmqContext* context, TmqCore* core, const TmqCreateParams* params);
// Host services handed to the renderer: timers on the core's main window.
uintptr_t tmq_hc_SetRenderTimer(uintptr_t id, uint32_t milliseconds, TmqTimerProc procedure);
int tmq_hc_KillRenderTimer(uintptr_t timer, uintptr_t id);
// Host drawing callbacks handed to the renderer: they call slots 40, 43 and 39
// of the drawing table (filled from outside its installer) under the draw lock
// when one exists; -1 while the slot is empty. The text call turns the kind it
// reports through its last argument from 6 into 4 and from anything else into
// 3 when the slot answers 0.
intptr_t tmq_hc_HostGfxText(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                            intptr_t kindOut);
intptr_t tmq_hc_HostGfxText2(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                             intptr_t a7);
intptr_t tmq_hc_HostGfxSelect(intptr_t a1, intptr_t a2);

// The core-lock wrapper of a direct operation: enters the core lock, calls the
// operation with the same arguments, leaves the lock and returns its result.
template <auto Fn>
struct TmqLocked;
template <typename R, typename... A, R (*Fn)(A...)>
struct TmqLocked<Fn> {
  static R call(A... args) {
    TmqCore* core = tmq_hc_GetCore();
    tmq_hc_Lock(core);
    if constexpr (std::is_void_v<R>) {
      Fn(args...);
      tmq_hc_Unlock(core);
    } else {
      R r = Fn(args...);
      tmq_hc_Unlock(core);
      return r;
    }
  }
};
