// The host application record and the start-up's shared records.
//
// TmqHostApp is how pages, the page manager and the plug-in reach the host: the
// main window and instance, the start-up callbacks, the plug-in's entry table,
// the message base, the key table, the map's touch and key interaction and three
// tables of map-view operations copied from the map-view module. The start-up
// driver allocates it through the platform service table, hangs it on the
// context (registry id 25) and frees it at shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/api_tables.h"
#include "core/context.h"
#include "core/engine_creation.h"
#include "core/ui_event.h"

// A slot of an interface table whose form belongs to another module; callers
// cast it to the form they know (void (*)() converts to and from any function
// pointer type without a warning).
using TmqFn = void (*)();

// A function as a slot of the core's tables, and a slot as a host-table word.
template <typename F>
inline TmqProc tmq_sys_AsProc(F f) {
  return reinterpret_cast<TmqProc>(reinterpret_cast<TmqFn>(f));
}
template <typename F>
inline TmqFn tmq_sys_AsFn(F f) {
  return reinterpret_cast<TmqFn>(f);
}

// Window messages the engine relies on (the platform keeps the same numbers).
enum : uint32_t {
  TMQ_WM_USER = 1024,  // message base of the engine
  TMQ_MSG_SIMDRIVE_STEP = TMQ_WM_USER + 1,
  TMQ_MSG_SIMDRIVE_OPEN = TMQ_WM_USER + 2,
  TMQ_MSG_REDRAW = TMQ_WM_USER + 3,
  TMQ_MSG_BASE5 = TMQ_WM_USER + 5,
  TMQ_MSG_POSITION = TMQ_WM_USER + 6,
  TMQ_MSG_ONE_KEY = TMQ_WM_USER + 234,
  TMQ_MSG_ONE_KEY_LOCATE = TMQ_WM_USER + 235,
};

enum : uint16_t { TMQ_EV_NONE = 0, TMQ_EV_KEY = 1, TMQ_EV_POINTER = 2 };
enum : uint16_t { TMQ_EV_PRESS = 1, TMQ_EV_RELEASE = 2, TMQ_EV_MOVE = 3 };

struct TmqPoint16 {
  int16_t x;
  int16_t y;
};

// The four entry points of a head-unit plug-in, in this order.
using TmqPluginInitFn = int (*)(TmqContext* context);
using TmqPluginUninitFn = int (*)(TmqContext* context);
using TmqPluginCreateModeFn = int (*)(int mode, void* page);
using TmqPluginInitTaskFn = int (*)(int stage, TmqContext* context, void* argument);

struct TmqPluginEntry {
  TmqPluginInitFn init;
  TmqPluginUninitFn uninit;
  TmqPluginCreateModeFn onCreateMode;
  TmqPluginInitTaskFn onInitTask;
};

// The engine's life-cycle party (stage, context, argument): 1 handled or
// succeeded, -1 abort, anything else go on.
using TmqLifeCycleFn = int (*)(int stage, TmqContext* context, void* argument);

// Window procedure form of the platform (also the form of the plug-in's window
// hooks and the HMI message handler).
using TmqWndProcFn = intptr_t (*)(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The input filter gets the hook's answer as fifth argument.
using TmqInputFilterFn = intptr_t (*)(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                      intptr_t previous);

// The launcher's record handed to TMQ_DLL_MAIN: sixteen words, read only.
struct TmqLaunchRecord {
  TmqCoordTransformFn coordTransform;  // 0
  void* instance;                      // 1
  uintptr_t launcherValue;             // 2 (passed through)
  const uint8_t* launcherBlock;        // 3: 62 bytes, passed through
  void* callback;                      // 4: launcher callback
  uintptr_t unused[9];                 // 5-13
  void* presetBuffer1;                 // 14
  void* presetBuffer2;                 // 15: starts where buffer 1 ends
};
static_assert(sizeof(TmqLaunchRecord) == 16 * sizeof(void*), "sixteen words");

inline constexpr size_t TMQ_LAUNCHER_BLOCK_SIZE = 62;
inline constexpr uint32_t TMQ_PRESET_BUFFER_LENGTH = 0x80000;

// The main-window description kept by the start-up driver for the whole run.
struct TmqWindowInfo {
  const char16_t* className;     // 1: into the shared section
  const char16_t* title;         // 2: into the shared section
  void* brush;                   // 3
  void* instance;                // 4
  uintptr_t launcherValue;       // 5
  void* icon;                    // 6
  void* callback;                // 7
  TmqWnd window;                 // 8
  TmqWndProcFn hmiHandler;       // 9
  TmqWndProcFn hook1;            // 10
  TmqInputFilterFn inputFilter;  // 11
  TmqWndProcFn hook2;            // 12
  const uint8_t* launcherBlock;  // 13
  uint16_t classAtom;            // 14
  intptr_t result;               // 15: window-procedure result word
};

// The eight input hooks of the map interaction; a hook answering nonzero has
// taken over.
struct TmqInputHooks {
  int (*keyPress)(const TmqUiEvent* event);
  int (*keyRelease)(const TmqUiEvent* event);
  int (*tap)(const TmqPoint16* point);
  int (*noScroll)();
  int (*gesture)(int zero1, int zero2, int gesture);
  int (*pointer)(const TmqUiEvent* event);
  int (*end)(int zero, int a, int b, int c);
  int (*start)(int kind);  // 2 key scroll, 16 stroke; nonzero vetoes
};

// The input parameters exchanged by service words 8 and 9.
struct TmqInputParams {
  uint32_t flags;
  int16_t maxStep;
  int16_t stopBits;
  int16_t pauseMs;
  int16_t longPressMs;
  int16_t strokeWaitMs;
  int16_t stepIncrement;
};

// Input flag bits.
enum : uint32_t {
  TMQ_IN_LONG_PRESS = 0x2,
  TMQ_IN_GESTURE = 0x4,
  TMQ_IN_STROKE = 0x10,
  TMQ_IN_TRACK = 0x20,
  TMQ_IN_DEFAULT_FLAGS = 63,
};
// Input modes.
enum : int16_t { TMQ_MODE_NONE = 0, TMQ_MODE_POINTER = 1, TMQ_MODE_KEY = 2, TMQ_MODE_STROKE = 3 };

inline constexpr int TMQ_STROKE_CAPACITY = 1024;
inline constexpr int TMQ_TRACK_CAPACITY = 512;
inline constexpr int TMQ_KEY_TABLE_SIZE = 72;

using TmqPollFn = int (*)(TmqUiEvent* event);

// Item 10: what the map pages call for their input.
struct TmqHostInputServices {
  int (*onMapInput)(const TmqUiEvent* event);
  intptr_t (*mapOp65)(intptr_t a, intptr_t b, intptr_t c);
  TmqFn gfxSlot0;
  int (*mapOp19)();
  int (*isDragActive)();
  int32_t (*keyTable)[2];
  int32_t keyCount;
};

// Item 11: the state of the map interaction.
struct TmqInputState {
  int16_t mode;
  int16_t active;
  int16_t step;
  int16_t word;
  uint32_t flags;
  int16_t maxStep;
  int16_t stopBits;
  int16_t pauseMs;
  int16_t longPressMs;
  int16_t strokeWaitMs;
  int16_t stepIncrement;
  int32_t strokeCount;
  TmqPoint16* strokePoints;
  int16_t trackCount;
  int16_t trackCapacity;
  TmqPoint16* trackPoints;
  uint32_t* trackTimes;
};

inline constexpr int TMQ_MAP_TABLE_WORDS = 76;
inline constexpr int TMQ_MAP_TABLE2_WORDS = 8;
inline constexpr int TMQ_MAP_TABLE3_WORDS = 10;

struct TmqHostApp {
  // 1. service words 0-16
  TmqFn* (*getMapTable)();
  TmqFn* (*getMapTable2)();
  TmqFn* (*getMapTable3)();
  int (*setInputHooks)(const TmqInputHooks* hooks);
  int (*setMapDisplay)(const TmqProc* words13);
  int (*setInputStop)(uint32_t bits);
  int (*setPollFunction)(TmqPollFn poll);
  int (*setKeyCode)(int index, int32_t code);
  int (*getInputParams)(TmqInputParams* params);
  int (*setInputParams)(const TmqInputParams* params);
  TmqWnd (*getMainWindow)();
  void* (*getInstance)();
  void* (*getHostBlock)();
  void (*scalePoint)(int32_t* x, int32_t* y);
  void (*unscalePoint)(int32_t* x, int32_t* y);
  void (*setWndProcResult)(intptr_t value);
  intptr_t (*getWndProcResult)();
  // 2. plug-in table
  TmqPluginEntry plugin;
  // 3. start-up callbacks, input poll, window description
  TmqProgressFn progress;
  TmqLifeCycleFn lifeCycle;
  TmqPollFn poll;
  TmqWindowInfo* windowInfo;
  // 4.
  uint8_t reserved[128];
  // 5-7. map-view tables
  TmqFn mapTable[TMQ_MAP_TABLE_WORDS];
  TmqFn mapTable2[TMQ_MAP_TABLE2_WORDS];
  TmqFn mapTable3[TMQ_MAP_TABLE3_WORDS];
  // 8-9.
  TmqInputHooks hooks;
  TmqProc mapDisplay[13];  // the map page's display callbacks
  // 10-11.
  TmqHostInputServices inputServices;
  TmqInputState input;
  // 12. point buffer: the stroke list, or the track's points (first half) and
  // times (second half).
  alignas(8) uint8_t pointBuffer[4096];
  // 13.
  uint8_t hostBlock[8];
  // 14.
  uint32_t messageBase;
};

// Word numbers of the host record's map-view table (TmqHcMapApi slot in the
// comment) used by the host itself.
enum : int {
  TMQ_MAPW_GET_STATE = 0,           // slot 0 (TmqHcMapViewInfo out)
  TMQ_MAPW_SET_STATE = 1,           // slot 1
  TMQ_MAPW_SET_BROWSE = 9,          // slot 11
  TMQ_MAPW_GET_BROWSE = 10,         // slot 12
  TMQ_MAPW_SET_VIEW_KIND = 11,      // slot 13
  TMQ_MAPW_GET_VIEW_KIND = 12,      // slot 14
  TMQ_MAPW_HAS_OVERLAY_ITEMS = 17,  // slot 17
  TMQ_MAPW_REDRAW_EX = 50,          // slot 65
  TMQ_MAPW_VIEW_RECORD = 55,        // slot 61
  TMQ_MAP3_CENTER = 2,              // slot 62 (third table)
  TMQ_MAP3_DRAG = 3,                // slot 63
  TMQ_MAP3_ANIMATE = 6,             // slot 64
};
inline constexpr int TMQ_MAP_SLOT_VIEW_STAMP = 60;
inline constexpr int TMQ_MAP_SLOT_GET_HOST_PARAMS = 102;
inline constexpr int TMQ_MAP_SLOT_SET_HOST_PARAMS = 101;
inline constexpr int TMQ_MAP_SLOT_COUNT = 124;

// Forms of the map-view operations the host calls.
using TmqMapGetIntFn = int (*)();
using TmqMapSetIntFn = int (*)(int value);
using TmqMapStateFn = int (*)(void* record);
// The map-state operations (words 0 and 1): the state head and the map-state record.
using TmqMapStatePairFn = int (*)(void* head, void* record);
using TmqMapViewRecordFn = int32_t* (*)();
using TmqMapPointFn = int (*)(int x, int y);
using TmqMapDragFn = int (*)(int phase, int x, int y);
using TmqMapViewStampFn = int (*)(TmqPoint16* out);
using TmqMapAnimateFn = int (*)(const TmqPoint16* points, const uint32_t* times, int count, int (*pump)(void* context),
                                void* context);
using TmqMapConvertFn = int (*)(void* view, intptr_t a, intptr_t b);
using TmqMapRedrawExFn = intptr_t (*)(intptr_t a, intptr_t b, intptr_t c);

// A slot of the map-view module's table by its slot number (slots 75 to 100
// hold the host parameter record and have no operation: null). The address
// form lets tests and the module install operations.
TmqProc* tmq_sys_MapSlotRef(TmqHcMapApi* table, int slot);
TmqFn tmq_sys_MapSlot(int slot);

// Host application record services.
size_t tmq_sys_GetHostAppSize();
int tmq_sys_InitHostApp();
int tmq_sys_CopyMapApiToHost();
int tmq_sys_FindKeyIndex(int32_t code);
int tmq_sys_SetKeyCode(int index, int32_t code);
int tmq_sys_GetInputParams(TmqInputParams* params);
int tmq_sys_SetInputParams(const TmqInputParams* params);
int tmq_sys_SetInputHooks(const TmqInputHooks* hooks);
int tmq_sys_SetMapDisplay(const TmqProc* words13);
int tmq_sys_SetInputStop(uint32_t bits);
int tmq_sys_SetPollFunction(TmqPollFn poll);
TmqWnd tmq_sys_GetMainWindow();
void* tmq_sys_GetInstance();
void tmq_sys_SetWndProcResult(intptr_t value);
intptr_t tmq_sys_GetWndProcResult();
void* tmq_sys_GetHostBlock();
TmqHostInputServices* tmq_sys_GetHostInputBlock();
int tmq_sys_GetStrokeThreshold();
TmqFn* tmq_sys_GetMapTable();
TmqFn* tmq_sys_GetMapTable2();
TmqFn* tmq_sys_GetMapTable3();
// The key table of the engine's static data, and its defaults (tests).
int32_t (*tmq_sys_KeyTable())[2];
void tmq_sys_ResetKeyTable();

// The host record hung on the global context, or null.
TmqHostApp* tmq_sys_HostApp();
