// The HMI data blocks: one zeroed allocation that holds the block directory,
// the HMI state records and the three HMI service tables, hung on the global
// context at start-up stage 6 and freed at stage 22.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "core/engine_creation.h"
#include "core/startup/resource_sets.h"

using TmqFn = void (*)();

// Block numbers of tmq_hmi_GetDataBlock.
enum : int {
  TMQ_HMI_BLOCK_CONFIG = 1,
  TMQ_HMI_BLOCK_BITMAP_IDS = 2,
  TMQ_HMI_BLOCK_STATE = 3,
  TMQ_HMI_BLOCK_PAGES_A = 4,
  TMQ_HMI_BLOCK_EMPTY = 5,
  TMQ_HMI_BLOCK_PAGES_B = 6,
  TMQ_HMI_BLOCK_SERVICES = 7,
  TMQ_HMI_BLOCK_STRINGS = 8,
  TMQ_HMI_BLOCK_HOOKS = 9,
  TMQ_HMI_BLOCK_OUTSIDE = 10,
  TMQ_HMI_BLOCK_PAGE_TABLE = 11,
  TMQ_HMI_BLOCK_PLUGIN_STATE = 12,
};

// Entries of the HMI state (block 3) the shell uses.
enum : int {
  TMQ_HMI_ENTRY_MAIN = 0,
  TMQ_HMI_ENTRY_DEBUG_TEXTS = 1,
  TMQ_HMI_ENTRY_DATA_VERSION = 2,
  TMQ_HMI_ENTRY_PAGE_WIDE = 7,
  TMQ_HMI_ENTRY_VERSION = 8,
  TMQ_HMI_ENTRY_RUNTIME = 9,
  TMQ_HMI_ENTRY_PAGE_10 = 10,
  TMQ_HMI_ENTRY_RESOURCES = 11,
  TMQ_HMI_ENTRY_UI_CACHES = 14,
  TMQ_HMI_ENTRY_HWR_CONTEXT = 15,  // the recogniser's context, when one is reserved
  TMQ_HMI_ENTRY_GL = 476,
  TMQ_HMI_ENTRY_EXTRA = 672,
  TMQ_HMI_ENTRY_COUNT = 673,
};

inline constexpr int TMQ_HMI_SERVICE_SLOTS = 72;
inline constexpr int TMQ_HMI_STRING_SLOTS = 19;
inline constexpr int TMQ_HMI_OUTSIDE_SLOTS = 5;
inline constexpr int TMQ_PLUGIN_HOOK_WORDS = 117;
inline constexpr int TMQ_BITMAP_ID_WORDS = 144;
inline constexpr int TMQ_PAGE_TABLE_ENTRIES = 122;

struct TmqHmiServiceApi {
  TmqFn slot[TMQ_HMI_SERVICE_SLOTS];
};
struct TmqHmiStringApi {
  TmqFn slot[TMQ_HMI_STRING_SLOTS];
};
struct TmqHmiOutsideApi {
  TmqFn slot[TMQ_HMI_OUTSIDE_SLOTS];
};
struct TmqPluginHooks {
  TmqFn hook[TMQ_PLUGIN_HOOK_WORDS];
};
// One entry of the all-pages table: the page's nine handlers (the widget
// toolkit fills them and gives them their forms).
struct TmqPageTableEntry {
  TmqFn layoutName, onInit, onCommand, onActivate, onInput, onBeforeDraw, onAfterDraw, onExit, pageName;
};
struct TmqPageTable {
  TmqPageTableEntry entry[TMQ_PAGE_TABLE_ENTRIES];
};

// The page services' widget handles (entry 14): the widget and layer caches by
// resource id and the widgets the pages save. Borrowed handles, never freed.
inline constexpr int TMQ_HMI_WIDGET_CACHE_SLOTS = 400;
inline constexpr int TMQ_HMI_LAYER_CACHE_SLOTS = 60;
inline constexpr int TMQ_HMI_SAVED_WIDGETS = 250;
struct TmqHmiUiCaches {
  void* widgets[TMQ_HMI_WIDGET_CACHE_SLOTS];  // slot i: id 2012000 + i
  void* layers[TMQ_HMI_LAYER_CACHE_SLOTS];    // slot i: id 2013000 + i
  void* saved[TMQ_HMI_SAVED_WIDGETS];
};

// Block 4, the pages' shared 32-bit words.
inline constexpr int TMQ_HMI_PAGE_WORDS = 1024;
// The run state (entry 10): its 32-bit word counting the HMI background tasks
// that run, changed atomically.
inline constexpr int TMQ_HMI_RUN_STATE_SIZE = 1024;
inline constexpr int TMQ_HMI_RUN_BUSY_COUNTER = 1020;  // byte position
// Its start-up state byte: 2 once the map page's OnInit ran (the head-unit
// plug-in hands external navigation requests over only then).
inline constexpr int TMQ_HMI_RUN_STARTUP_STATE = 0;
inline constexpr uint8_t TMQ_HMI_RUN_MAP_ENTERED = 2;

// The settings record (entry 0; the 6464-byte record of the settings file, so
// its fields are byte positions).
namespace hmi_set {
inline constexpr int kSize = 6464;
inline constexpr int kResourceSet = 9;
inline constexpr int kTransitionEffects = 2032;
inline constexpr int kWarningShown = 2033;
inline constexpr int kStartCounter = 2059;
inline constexpr int kStartupState = 2164;  // 0 normal, 1 not yet examined, 2 blocked
inline constexpr int kDataDate = 6352;      // u32 yyyymmdd
inline constexpr int kGlActive = 6356;
inline constexpr int kDayNightMode = 6357;
inline constexpr int kLastPatchVersion = 6360;    // 8 bytes
inline constexpr int kLastPatchCount = 6368;      // u8
inline constexpr int kLastClosureVersion = 6372;  // 8 bytes
inline constexpr int kLastClosureCount = 6380;    // i32
inline constexpr int kLastCameraVersion = 6384;   // i32
inline constexpr int kReminder1 = 6388;
inline constexpr int kReminder2 = 6389;
inline constexpr int kCameraFlag = 6390;
inline constexpr int kClosureFlagA = 6391;
inline constexpr int kClosureFlagB = 6392;
inline constexpr int kPatchFlag = 6393;
inline constexpr int kMapFlag = 6394;
}  // namespace hmi_set

inline constexpr int TMQ_VERSION_TEXT = 8;  // 7 characters and a terminator

// The version and system record (entry 8).
struct TmqHmiVersionRecord {
  char unitId[128];  // the two texts the core requires
  char recordB[128];
  char programFolder[260];
  char dataSetName[32];
  char dataVersion[160];  // 7 characters, then the suffixes of the comparison
  char patchVersion[TMQ_VERSION_TEXT];
  int32_t patchCount;
  int32_t patchSize;
  char closureVersion[TMQ_VERSION_TEXT];
  int32_t closureCount;
  int32_t closureSize;
  int32_t cameraVersion;      // the camera data's version (system information record 2)
  int32_t keptCameraVersion;  // "camera.ver"
  int32_t cameraCount;
  int32_t cameraSize;
  uint8_t updateCode;  // hundreds closures, tens patches, units cameras
  uint8_t districtCode;
  uint8_t routeFlag;
  char regionName[64];
  uint32_t totalKb;        // data size shown by the version pages
  int32_t useDays;
};

// The run-time record (entry 9).
struct TmqHmiRuntimeRecord {
  int32_t headlightState;
  uint8_t* thematicBuffer;
  uint32_t thematicSize;
  uint8_t launcherBlock[62];
  uint8_t firstStarts;
  uint8_t resumeRequest;
  uint8_t firstPage;
  uint8_t trackBytes[4];
  uint8_t trackRecord[32];
  uint32_t pendingParts;
  int32_t routeMode;
  int16_t screenRect[4];
  int32_t storedVolume;
  uint8_t cardMissing;  // 1 once the storage card check found no card
};

// The page-wide record (entry 7).
struct TmqHmiPageWide {
  void* menuItems;
  int32_t menuItemCount;
  void* menuOptions;
  int32_t menuOptionCount;
  uint8_t pendingTrack;
  int16_t word;  // set to -1 with the creation parameters
  char scratch[500];
};

inline constexpr int TMQ_STRING_SLOTS = 100;
inline constexpr int TMQ_STRING_TEXT = 128;
inline constexpr int TMQ_STARTUP_PICTURES = 12;
inline constexpr int TMQ_STARTUP_TEXT_RECORDS = 4;
inline constexpr int TMQ_STARTUP_TEXT_RECORD = 112;

struct TmqHmiStringSlot {
  int32_t number;
  int32_t age;  // 0x7FFFFFFF: free
  char text[TMQ_STRING_TEXT];
};

// Progress-bar state of the start-up screen.
struct TmqHmiProgress {
  int32_t headX;  // -1 before the first step
  int32_t headY;
  int32_t savedX, savedY, savedW, savedH;
  int32_t cached;  // pictures in the cache
  struct {
    int32_t descriptor;
    uint8_t* data;
    int32_t size;
  } cache[TMQ_STARTUP_PICTURES];
};

// The resource record (entry 11).
struct TmqHmiResourceRecord {
  void* startupFile;  // TmqHmlFile of the start-up resources
  int32_t startupFileSize;
  int32_t descriptors[TMQ_STARTUP_PICTURES][8];
  uint8_t startupTexts[TMQ_STARTUP_TEXT_RECORDS * TMQ_STARTUP_TEXT_RECORD];
  TmqHmiProgress progress;
  void* stringFile;  // TmqHmlFile of the string resources
  char16_t stringOutput[512];
  TmqHmiStringSlot strings[TMQ_STRING_SLOTS];
  uint8_t* pictureArea;
  uint32_t pictureAreaSize;
  TmqHmiResourceIds sets;    // layer and library ids of the display resource sets
};

// One help tip entry (block 6).
struct TmqHelpTip {
  int16_t x, y, cw, ch, w, h, a, kind;
  int32_t id;
};
inline constexpr int TMQ_HELP_TIPS = 16;
struct TmqHmiPagesB {
  char helpLayout[64];
  int32_t helpCount;
  TmqHelpTip help[TMQ_HELP_TIPS];
};

// The GL configuration record (entry 476).
struct TmqHmiGlRecord {
  int32_t active;
  uint8_t fileRecord[104];
  uint16_t* arrays[6];
  float* groups[4];
  void* block;
  uint8_t* surface;
  uint8_t* surfaceCopy;
  int32_t modeWord1;
  int32_t modeWord2;
  void* library;
  intptr_t coreWord;
  uint8_t table1[10][4];
  uint8_t table2[8][4];
  TmqFn qglEnable;
  TmqFn qglSetSurface;
  uint8_t ready;  // the GL surface record's ready flag
};

struct TmqHmiBlocks {
  void** table;  // blocks 1, 2, 3, 4, 5, 6, 7, 9, 10, 8, 11
  void* (*accessor)(TmqContext* context, int number);
};

// Size of the one allocation for a configuration (see the allocation plan);
// a recogniser context size outside 1..0xFFFFF reserves no context.
size_t tmq_hmi_DataBlocksSize(const uint8_t* config, uint32_t recogniserContextSize);
// The recogniser context size the blocks reserve: the recogniser's own when
// it lies in 1..0xFFFFF, else 0.
uint32_t tmq_hmi_ReservedHwrContextSize();
// 0, or -1 when the allocation fails.
int tmq_hmi_CreateDataBlocks(TmqContext* context, TmqCreateParams* params);
int tmq_hmi_FreeDataBlocks(TmqContext* context);
void* tmq_hmi_GetDataBlock(TmqContext* context, int number);
void tmq_hmi_SetupCreateParams(TmqCreateParams* params, void** state, const uint8_t* config);
void tmq_hmi_InstallServiceApi(TmqHmiServiceApi* table);
void tmq_hmi_InstallStringApi(TmqHmiStringApi* table);
void tmq_hmi_InstallOutsideApi(TmqHmiOutsideApi* table);
int tmq_hmi_SetHeadlightState(int state);
// Outside table slot 4: switches to the display resource set of the request
// with the HMI's own set ids and page manager; 1 for a set beyond the sets.
int tmq_hmi_SwitchResourceSet(TmqResourceSetRequest* request);
// Service slot 66: stores the value in one process-wide word and answers the
// word's address.
intptr_t* tmq_hmi_KeepProcessWord(intptr_t value);

// Typed access to the current blocks (null without blocks).
void** tmq_hmi_State();
uint8_t* tmq_hmi_Settings();
TmqHmiVersionRecord* tmq_hmi_Version();
TmqHmiRuntimeRecord* tmq_hmi_Runtime();
TmqHmiPageWide* tmq_hmi_PageWide();
TmqHmiResourceRecord* tmq_hmi_Resources();
TmqHmiGlRecord* tmq_hmi_Gl();
// The zeroed recogniser context reserved in the blocks (of
// tmq_hmi_ReservedHwrContextSize() bytes), or null when none is reserved.
void* tmq_hmi_HwrContextArea();
TmqHmiPagesB* tmq_hmi_PagesB();
TmqPluginHooks* tmq_hmi_Hooks();
// A plug-in hook (block 9), or null.
TmqFn tmq_hmi_Hook(int number);
