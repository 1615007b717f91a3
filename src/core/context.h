// The engine's one global context and the interface registry.
//
// Every module reaches the rest of the system from the context: the core block,
// the engine instance, the host application record, the page manager, the
// picture service and the HMI data blocks hang on it, and tmq_hc_GetModule
// answers the interface table or service object registered under a number.
//
// The host application record's layout (TmqHostApp) lives with the start-up
// code in core/startup/host_app.h; here it is only a forward-declared pointer.
#pragma once

#include <cstddef>
#include <cstdint>

struct TmqContext;
struct TmqCore;
struct TmqEngine;
struct TmqHostApp;      // core/startup/host_app.h
struct TmqPageManager;  // the page manager of the widget toolkit
struct TmqPictureApi;   // the picture service of the location-code module
struct TmqHmiBlocks;    // the HMI data blocks

// Registry ids answered by tmq_hc_GetModule.
enum TmqModuleId : uint32_t {
  TMQ_ID_MAP = 0,           // TmqHcMapApi
  TMQ_ID_GL = 1,            // TmqGlApi
  TMQ_ID_RP = 2,            // TmqRpApi
  TMQ_ID_LOC = 3,           // TmqHcLocApi
  TMQ_ID_SIMDRIVE = 4,      // TmqSimDriveApi
  TMQ_ID_HC_RP = 5,         // TmqHcRpApi
  TMQ_ID_POI = 6,           // TmqHcPoiApi
  TMQ_ID_ADDRESS_BOOK = 7,  // TmqAddressBookApi
  TMQ_ID_HIS_TRACK = 8,     // TmqHisTrackApi
  TMQ_ID_USER_CAMERA = 9,   // TmqUserCameraApi
  TMQ_ID_TRAFFIC = 10,      // TmqHcTrafficApi
  TMQ_ID_GESTURE = 11,      // TmqGestureApi
  TMQ_ID_UD_FILE = 12,      // TmqUdFileApi
  TMQ_ID_HIS_POS = 13,      // TmqHisPosApi
  TMQ_ID_VOICE = 14,        // TmqHcVoiceApi
  TMQ_ID_OFTEN_USED = 15,   // TmqOftenUsedApi
  TMQ_ID_NONE_16 = 16,      // answers null
  TMQ_ID_PORT = 17,         // TmqPortApi
  TMQ_ID_UTIL = 18,         // TmqHcUtilApi
  TMQ_ID_GFX = 19,          // TmqGfxApi
  TMQ_ID_BASE = 20,         // TmqHcBaseApi
  TMQ_ID_TASK = 21,         // TmqHcTaskApi
  TMQ_ID_NONE_22 = 22,      // answers null
  TMQ_ID_NONE_23 = 23,      // answers null
  TMQ_ID_BUS = 24,          // TmqBusApi
  TMQ_ID_HOST_APP = 25,     // TmqHostApp (context field)
  TMQ_ID_PAGE_MANAGER = 26, // TmqPageManager (context field)
  TMQ_ID_PICTURE = 27,      // TmqPictureApi (context field)
  TMQ_ID_AVOID_ROAD = 28,   // TmqAvoidRoadApi
  TMQ_ID_DATA_SVC = 29,     // TmqDataSvcApi
  TMQ_ID_ITINERARY = 30,    // TmqItineraryApi
  TMQ_ID_OS_SERVICES = 31,  // TmqOsServices (object behind the core block)
};

// The key present in the context from program load; tmq_hc_Create copies it
// into the magic. The map-view module hands its internal record only to a
// caller that presents it.
inline constexpr uint32_t TMQ_CONTEXT_LOAD_KEY = 0x51564E31u;

using TmqGetModuleFn = void* (*)(TmqContext* context, uint32_t id);

// The one global context. All words are zero at load except the load key.
struct TmqContext {
  uint32_t loadKey;            // fixed at build time, never written
  uint32_t magic;              // written by tmq_hc_Create with the load key
  // Shared-arena memory model ("NaviMemDataMap"); cleared by tmq_hc_Create.
  void* arenaMapping;          // mapping object, null when none
  uint8_t* arenaView;          // base of the mapped view
  int32_t arenaUseCount;       // live allocations made from the arena
  uint8_t* arenaBump;          // next free byte; null until the first allocation
  TmqGetModuleFn getModule;    // tmq_hc_GetModule, set by tmq_hc_InitCore
  TmqEngine* engine;           // set by engine creation, cleared by destruction
  TmqCore* core;               // set by tmq_hc_InitCore, cleared by tmq_hc_ReleaseCore
  TmqPageManager* pageManager; // id 26
  TmqHmiBlocks* hmiBlocks;     // HMI data blocks
  void* pluginState;           // HMI data block 12
  TmqHostApp* hostApp;         // id 25
  TmqPictureApi* pictureApi;   // id 27
  void* reserved[4];           // stay zero
};

// The global context; never null.
TmqContext* tmq_hc_GetContext();
// The engine instance (null before creation) and the core block (null before
// core initialisation and after release).
TmqEngine* tmq_hc_GetEngine();
TmqCore* tmq_hc_GetCore();
// The registry: the table or object registered under id, or null.
void* tmq_hc_GetModule(TmqContext* context, uint32_t id);

// Typed registry access: tmq_hc_Module<TmqPortApi>(TMQ_ID_PORT).
template <typename T>
inline T* tmq_hc_Module(uint32_t id) {
  TmqContext* c = tmq_hc_GetContext();
  return static_cast<T*>(tmq_hc_GetModule(c, id));
}

// Puts the context back to its load state (tests only; the process normally
// never resets it).
void tmq_hc_ResetContextForTests();
