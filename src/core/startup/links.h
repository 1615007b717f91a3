// What the start-up takes from modules that are built elsewhere: the engine's
// life-cycle party and progress callback, the page manager, the modal-input
// bracket and the drawing-surface query. Each has a small default here so that
// the engine starts, runs its loop and shuts down on its own; the real module
// installs its functions into this table before TMQ_DLL_MAIN runs the start-up,
// and the driver itself stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/startup/host_app.h"

// The page manager begins with its 48 operations. The forms of the slots the
// host calls (the page manager knows itself through the context).
struct TmqPageManagerOps {
  TmqFn op[48];
};
enum : int {
  TMQ_PM_RELEASE = 1,
  TMQ_PM_SET_HOME = 2,
  TMQ_PM_OPEN_PAGE = 4,
  TMQ_PM_HOME = 7,
  TMQ_PM_TOP_PAGE = 8,
  TMQ_PM_RAW_MESSAGE = 11,
  TMQ_PM_DISPATCH_INPUT = 12,
  TMQ_PM_SET_CREATE_MODE = 13,
  TMQ_PM_SET_CONTEXT = 14,
  TMQ_PM_REDRAW = 15,
  TMQ_PM_SET_WINDOW_ID = 18,
  TMQ_PM_COMPLETE_SETUP = 29,
  TMQ_PM_SET_WINDOW = 40,
};
using TmqPmReleaseFn = int (*)();
using TmqPmTopPageFn = void* (*)();  // the page on top, or null
using TmqPmRawMessageFn = intptr_t (*)(TmqWnd window, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam);
using TmqPmDispatchInputFn = int (*)(const TmqUiEvent* event);
using TmqPmSetCreateModeFn = int (*)(TmqPluginCreateModeFn entry);
using TmqPmSetContextFn = int (*)(TmqContext* context);
using TmqPmRedrawFn = int (*)(int full);
using TmqPmSetWindowIdFn = int (*)(int id);
using TmqPmCompleteSetupFn = int (*)();
using TmqPmSetWindowFn = int (*)(TmqWnd window);

// The drawing facade's slot 0 resets the clip rectangles when called with (0, 0).
using TmqGfxResetClipFn = int (*)(const void* areas, int count);  // null areas: the whole main window

struct TmqRect32 {
  int32_t left, top, right, bottom;
};

struct TmqStartupLinks {
  // The engine's own life-cycle party and progress callback.
  TmqLifeCycleFn lifeCycle;
  TmqProgressFn progress;
  // Frees the configuration record after the run.
  void (*freeConfig)();
  // Page manager: its size and its initialisation (0 success).
  size_t (*pageManagerSize)();
  int (*initPageManager)(TmqPageManager* manager);
  // Brackets of a loop that reads input directly.
  void (*beginModalInput)();
  void (*endModalInput)();
  // Area of a drawing surface (-1023 the main one); 0 on success.
  int (*getWindowArea)(TmqRect32* out, int windowId);
  // Converts the engine's narrow texts (GBK) to UTF-16; at most
  // capacity-1 units and a terminator; answers the units written.
  int (*textToWide)(const char* text, char16_t* out, int capacity);
  // The configuration record (1648 bytes, read by byte position) once loaded;
  // null before: every setting then reads 0.
  const uint8_t* (*config)();
  // A slot of the plug-in's hook table, or null.
  TmqFn (*pluginHook)(int slot);
  // A byte of the HMI state that the host reads and writes (TmqHostStateByte).
  uint8_t* (*stateByte)(int which);
  // The last pointer event kept by the HMI message handler, and whether it is set.
  TmqUiEvent* (*pointerRecord)(uint8_t** valid);
  // The name of the page on top of the page manager's stack, or null.
  const char* (*topPageName)();
  // Fills the all-pages table and the page services of the HMI service table
  // in freshly made HMI data blocks; may be null.
  void (*fillHmiTables)(void* pageTable, void* serviceTable);

  // What the HMI message handler hands to the HMI modules; each may be null.
  int (*startupState)();  // the settings record's start-up state (2: blocked)
  intptr_t (*onCopyData)(uintptr_t wParam, const void* record);  // external command
  int (*mapHardwareKey)(uintptr_t wParam, intptr_t lParam);      // 1 when it took the key
  void (*toggleResultTip)(const TmqUiEvent* event);
  void (*selectMapTips)(int show);
  intptr_t (*onTimer)(uintptr_t timerId);                        // the handler's answer
  int (*debugHotspotTap)(int x, int y);                          // 1 when it took the tap
  int (*pageTapHandler)(const TmqUiEvent* event);
  int (*filterPopupInput)(const TmqUiEvent* event);              // 1: handled
  intptr_t (*handlePositionEvent)();                             // new position fix
  int (*openSimulatedDrive)();
  int (*isLayerVisible)(int layerId, const char* name);
  void (*oneKeyService)(int request);                            // 1258 or 1259
  void (*debugOverlay)(uint32_t message, int x, int y);
  // The type of the control the top page reports as its current one (24 a
  // slider), or -1.
  int (*currentControlType)();
};

// The HMI state bytes the host uses.
enum TmqHostStateByte : int {
  TMQ_HS_BACKGROUND = 0,   // 1 while another full-screen program is in front
  TMQ_HS_SAVED_MAP_MODE,   // 2 or 255
  TMQ_HS_SIM_PAUSED,       // the host paused the simulated drive
  TMQ_HS_FIRST_PAGE,       // 2 once the first page is up
  TMQ_HS_ACTIVE,           // the window is active
  TMQ_HS_TIPS_HOLD,        // keep the map tips on the next release
  TMQ_HS_PRESS,            // cleared by every press
  TMQ_HS_COUNT,
};

// Configuration access (0 without a configuration).
uint8_t tmq_sys_ConfigByte(int offset);
uint16_t tmq_sys_ConfigWord16(int offset);
// A plug-in hook, or null.
TmqFn tmq_sys_PluginHook(int slot);
uint8_t* tmq_sys_StateByte(int which);

int tmq_sys_Utf8ToWide(const char* text, char16_t* out, int capacity);
// GBK (code page 936, the engine's own tables) to UTF-16 and back; the same
// bounds as above.
int tmq_sys_GbkToWide(const char* text, char16_t* out, int capacity);
int tmq_sys_WideToGbk(const char16_t* text, char* out, int capacity);

// The table the start-up uses; modules overwrite entries before the run.
TmqStartupLinks* tmq_sys_StartupLinks();
// Puts the defaults back (tests).
void tmq_sys_ResetStartupLinks();

// The widget toolkit's page manager puts itself in place of the default one
// (defined by the toolkit; the engine library calls it before the start-up).
void tmq_ui_InstallPageManager();

// The defaults.
int tmq_sys_DefaultLifeCycle(int stage, TmqContext* context, void* argument);
void tmq_sys_DefaultProgress(int step, TmqContext* context, void* argument);
size_t tmq_sys_DefaultPageManagerSize();
int tmq_sys_DefaultInitPageManager(TmqPageManager* manager);

// The page manager operations through the context (null when there is none or
// the slot is empty).
TmqPageManagerOps* tmq_sys_PageManagerOps();
// Page manager Redraw (slot 15); 0 when there is no page manager. While the
// page manager has no page open, the start screen is painted instead.
int tmq_sys_PageRedraw(int full);
// True while a page manager that keeps pages (slot 8) has none open: the
// window then shows the start screen and its input goes to the map.
bool tmq_sys_ShowsStartScreen();
// The start screen: the map module's main window copied into the window (or
// the system's name and the start-up notice without a map); a pointer drags the
// map, keys and the wheel step its scale. Input answers 1 when taken.
int tmq_sys_PaintStartScreen(int full);
int tmq_sys_StartScreenInput(const TmqUiEvent* event);
intptr_t tmq_sys_StartScreenMessage(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The life-cycle handler's log of what the start-up could not do yet, shown by
// the default page manager; one line, latest wins.
std::string tmq_sys_StartupNotice();
void tmq_sys_SetStartupNotice(const char* text);
