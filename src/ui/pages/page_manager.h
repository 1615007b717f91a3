// The page manager: the one object that owns the HMI's screens. It keeps a
// stack of at most 32 pages carved in push order from its 1 MiB arena, opens,
// pops and re-activates them, routes input to the page on top, runs the redraw
// cycle, chooses the window a page draws into, holds the UI package reader and
// the screen scaling, and carries the hooks and options the host and the pages
// tune the toolkit with.
//
// The object begins with its 48 operation words as the host calls them (the
// manager knows itself: the slots act on the manager last constructed); word 0
// is the constructor. The state follows the table, then the arena.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/model/ui_types.h"
#include "ui/package/package_reader.h"
#include "ui/pages/page.h"

constexpr uint32_t TMQ_PM_SLOTS = 48;
constexpr uint32_t TMQ_PM_ARENA_SIZE = 1u << 20;
constexpr uint32_t TMQ_PM_MAX_PAGES = 32;
constexpr int16_t TMQ_UI_MAIN_WINDOW = -1023;
constexpr int16_t TMQ_UI_SCREEN_WINDOW = -1024;
constexpr int16_t TMQ_UI_NO_WINDOW = -1025;

// Option word.
constexpr uint32_t TMQ_PM_OPT_SCALING = 1u << 0;
constexpr uint32_t TMQ_PM_OPT_STICKY_PRESS = 1u << 1;
constexpr uint32_t TMQ_PM_OPT_FULL_LAST_PAGE = 1u << 2;
constexpr uint32_t TMQ_PM_OPT_FOCUS_HIGHLIGHT = 1u << 3;
constexpr uint32_t TMQ_PM_OPT_CHECKED_HIGHLIGHT = 1u << 4;
constexpr uint32_t TMQ_PM_OPT_LABEL_STYLE_SHIFT = 5;
constexpr uint32_t TMQ_PM_OPT_LABEL_STYLE_MASK = 3u << 5;
constexpr uint32_t TMQ_PM_OPT_LIST_RELEASE = 1u << 7;
constexpr uint32_t TMQ_PM_OPT_KEY_FOCUS = 1u << 8;
constexpr uint32_t TMQ_PM_OPT_DEFAULTS =
    TMQ_PM_OPT_FULL_LAST_PAGE | TMQ_PM_OPT_FOCUS_HIGHLIGHT | TMQ_PM_OPT_LABEL_STYLE_MASK;

using TmqPmFn = void (*)();
using TmqPmInputReaderFn = int32_t (*)(TmqUiEvent* out);
using TmqPmHostCallbackFn = intptr_t (*)(TmqPageManager* manager, uintptr_t a, uintptr_t b, uintptr_t c, intptr_t d);
using TmqPmPageCreatedFn = int32_t (*)(uintptr_t argument, TmqPageManager* manager);
using TmqPmDrawHookFn = int32_t (*)(TmqPageManager* manager, TmqUiHandle page);
using TmqPmDirtyAreaFn = int32_t (*)(TmqPageManager* manager, TmqUiHandle page, TmqUiRect* out);
using TmqPmModalFn = void (*)();
using TmqPmAfterClickFn = int32_t (*)(TmqUiHandle widget);
using TmqPmBlankAreaFn = int32_t (*)(void* viewServices);
using TmqPmThemeModeFn = int32_t (*)();
// Copies the whole main window onto the screen surface; the drawing facade
// installs it (nothing is presented without one).
using TmqPmPresentFn = int32_t (*)(int16_t sourceWindow, int16_t targetWindow);

struct TmqPageManagerState {
  uint8_t* arenaBase;
  uint32_t arenaSize;
  uint32_t bytesInUse;
  uint8_t header[tmq_pkg::kHeaderSize];  // the selected package's header
  TmqUiHandle pages[TMQ_PM_MAX_PAGES];   // bottom first
  uint32_t pageCount;
  char homeName[32];
  uintptr_t hookArgument;
  int16_t mainWindow;
  int16_t alternateWindow;
  int16_t orientation;
  uint32_t repeatInterval;
  int16_t targetWidth, targetHeight;
  double scaleX, scaleY;
  uint32_t options;
  uint8_t charSpacing;
  uint8_t redrawing;
  TmqUiHandle pageBeingDrawn;
  uintptr_t hostObject;
  int32_t selectedPackage;
  TmqUiPackageReader reader;
  TmqPmInputReaderFn inputReader;
  TmqPmHostCallbackFn hostCallback;
  TmqPmPageCreatedFn pageCreated;
  TmqPmDrawHookFn drawHook;
  TmqPmDirtyAreaFn dirtyAreaHook;
  TmqPmModalFn beginModal;
  TmqPmModalFn endModal;
  TmqPmAfterClickFn afterClick;
  TmqPmBlankAreaFn blankAreaHook;
  TmqUiHandle pressOwner;
  int32_t lastKey;
  int32_t focusKeyA, focusKeyB;
  TmqPmThemeModeFn themeMode;
  TmqPmPresentFn present;
  TmqPmDrawHookFn underlay;  // draws what shows under the top page before it
};

struct TmqPageManager {
  TmqPmFn ops[TMQ_PM_SLOTS];
  TmqPageManagerState state;
  alignas(16) uint8_t arena[TMQ_PM_ARENA_SIZE];
};

size_t tmq_ui_PageManagerSize();
// Constructs the object (zeroed first) and makes it the manager the table's
// slots act on; 100001 for null.
int32_t tmq_ui_InitPageManager(TmqPageManager* manager);
// The manager last constructed (null after its release).
TmqPageManager* tmq_ui_GetPageManager();

// ---- the operations of the table, with the manager given ----
int32_t tmq_ui_ReleasePageManager(TmqPageManager* m);
int32_t tmq_ui_SetHomePageName(TmqPageManager* m, const char* name);
TmqUiHandle tmq_ui_PushPage(TmqPageManager* m, const char* layoutName, const TmqPageDescriptor* descriptor);
TmqUiHandle tmq_ui_OpenPage(TmqPageManager* m, const TmqPageDescriptor* descriptor);
TmqUiHandle tmq_ui_BackToPage(TmqPageManager* m, const char* name);
TmqUiHandle tmq_ui_Back(TmqPageManager* m);
TmqUiHandle tmq_ui_Home(TmqPageManager* m);
TmqUiHandle tmq_ui_GetTopPage(TmqPageManager* m);
int32_t tmq_ui_SetHostCallback(TmqPageManager* m, TmqPmHostCallbackFn fn);
intptr_t tmq_ui_CallHostCallback(TmqPageManager* m, uintptr_t a, uintptr_t b, uintptr_t c, intptr_t d);
int32_t tmq_ui_DispatchInput(TmqPageManager* m, const TmqUiEvent* event);
int32_t tmq_ui_SetPageCreatedHook(TmqPageManager* m, TmqPmPageCreatedFn fn);
int32_t tmq_ui_SetPageCreatedHookArg(TmqPageManager* m, uintptr_t argument);
int32_t tmq_ui_RedrawAndPresent(TmqPageManager* m, int32_t full);
int32_t tmq_ui_Redraw(TmqPageManager* m, int32_t full, int32_t present);
int16_t tmq_ui_GetDrawWindowId(TmqPageManager* m);
int32_t tmq_ui_SetMainWindowId(TmqPageManager* m, int16_t id);
int32_t tmq_ui_RefreshScreenLayout(TmqPageManager* m);
int32_t tmq_ui_GetOrientation(TmqPageManager* m);
int32_t tmq_ui_SetRepeatInterval(TmqPageManager* m, uint32_t ms);
int32_t tmq_ui_SetInputReader(TmqPageManager* m, TmqPmInputReaderFn fn);
int32_t tmq_ui_IsPageOnStack(TmqPageManager* m, const char* name);
TmqUiHandle tmq_ui_FindPage(TmqPageManager* m, const char* name);
TmqUiHandle tmq_ui_FindPageBelow(TmqPageManager* m, const char* name);
int32_t tmq_ui_SetTargetSize(TmqPageManager* m, int16_t width, int16_t height);
int32_t tmq_ui_SetScaling(TmqPageManager* m, int32_t on);
int32_t tmq_ui_LoadLayerLayout(TmqPageManager* m, const char* path);
int32_t tmq_ui_LoadLayoutIndexes(TmqPageManager* m);
int32_t tmq_ui_SelectLayoutPackage(TmqPageManager* m, int32_t index);
int32_t tmq_ui_PageManagerHasLayout(TmqPageManager* m, int32_t package, const char* layout, const char* control);
int32_t tmq_ui_SetDrawHook(TmqPageManager* m, TmqPmDrawHookFn fn);
// Called before the top page is drawn (after the draw hook let it draw).
int32_t tmq_ui_SetUnderlay(TmqPageManager* m, TmqPmDrawHookFn fn);
int32_t tmq_ui_SetDirtyAreaHook(TmqPageManager* m, TmqPmDirtyAreaFn fn);
int32_t tmq_ui_SetStickyPress(TmqPageManager* m, int32_t on);
int32_t tmq_ui_SetFullLastPage(TmqPageManager* m, int32_t on);
int32_t tmq_ui_SetFocusHighlight(TmqPageManager* m, int32_t on);
int32_t tmq_ui_SetLabelVariantStyle(TmqPageManager* m, int32_t style);
int32_t tmq_ui_SetBeginModalInputHook(TmqPageManager* m, TmqPmModalFn fn);
int32_t tmq_ui_SetEndModalInputHook(TmqPageManager* m, TmqPmModalFn fn);
int32_t tmq_ui_SetHostObject(TmqPageManager* m, uintptr_t object);
int32_t tmq_ui_SetCheckedHighlight(TmqPageManager* m, int32_t on);
int32_t tmq_ui_SetAfterClickHook(TmqPageManager* m, TmqPmAfterClickFn fn);
int32_t tmq_ui_SetBlankAreaDrawHook(TmqPageManager* m, TmqPmBlankAreaFn fn);
int32_t tmq_ui_SetAlternateWindowId(TmqPageManager* m, int16_t id);
int32_t tmq_ui_CopyWindow(TmqPageManager* m, int16_t source, int16_t target);
int32_t tmq_ui_SetOption(TmqPageManager* m, int32_t kind, uintptr_t value);

// ---- outside the table ----
TmqUiHandle tmq_ui_PopPage(TmqPageManager* m);
int32_t tmq_ui_FindPageIndex(TmqPageManager* m, const char* name);
int32_t tmq_ui_GetOption(TmqPageManager* m, int32_t kind, uintptr_t* out);
int32_t tmq_ui_IsKeyFocusMode(TmqPageManager* m);
int32_t tmq_ui_WasFocusKey(TmqPageManager* m);
int32_t tmq_ui_MapFocusKey(TmqPageManager* m, int32_t key);
int32_t tmq_ui_GetCharSpacing(TmqPageManager* m);
int32_t tmq_ui_GetThemeMode(TmqPageManager* m);
int32_t tmq_ui_MapThemedIdCurrent(TmqPageManager* m, uint32_t* id);
int16_t tmq_ui_GetMainWindowId(TmqPageManager* m);
int16_t tmq_ui_GetAlternateWindowId(TmqPageManager* m);
int32_t tmq_ui_HasAlternateWindow(TmqPageManager* m);
int32_t tmq_ui_TopPageUsesAlternateWindow(TmqPageManager* m);
int32_t tmq_ui_GetScale(TmqPageManager* m, double* x, double* y);
int32_t tmq_ui_GetScreenArea(TmqPageManager* m, TmqUiArea* out);
uint32_t tmq_ui_GetRepeatInterval(TmqPageManager* m);
TmqPmInputReaderFn tmq_ui_GetInputReader(TmqPageManager* m);
uintptr_t tmq_ui_GetHostObject(TmqPageManager* m);
int32_t tmq_ui_GetStickyPress(TmqPageManager* m);
int32_t tmq_ui_GetFullLastPage(TmqPageManager* m);
int32_t tmq_ui_GetFocusHighlight(TmqPageManager* m);
int32_t tmq_ui_GetCheckedHighlight(TmqPageManager* m);
int32_t tmq_ui_GetLabelVariantStyle(TmqPageManager* m);
int32_t tmq_ui_GetOption1(TmqPageManager* m);
int32_t tmq_ui_CallDrawHook(TmqPageManager* m, TmqUiHandle page);
int32_t tmq_ui_CallDirtyAreaHook(TmqPageManager* m, TmqUiHandle page, TmqUiRect* out);
int32_t tmq_ui_CallBlankAreaDrawHook(TmqPageManager* m, void* viewServices);
int32_t tmq_ui_ReapplyPageIfNeeded(TmqPageManager* m, TmqUiHandle page);
TmqUiPackageReader* tmq_ui_GetPackageReader(TmqPageManager* m);
// Where presenting the main window goes (the drawing facade's copy).
int32_t tmq_ui_SetPresenter(TmqPageManager* m, TmqPmPresentFn fn);
int32_t tmq_ui_PresentMainWindow(TmqPageManager* m);
// The services record of the object model, filled from the manager.
void tmq_ui_InstallPageManagerServices(TmqPageManager* m);
