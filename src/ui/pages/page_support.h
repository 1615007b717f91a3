// The page support layer: the free functions through which the pages and the
// HMI commands do their everyday work. The registry's host record and page
// manager, the HMI data blocks, the widgets and layers of the page on top by
// name or resource id, the host callback record, the day/night words of the
// configuration, memory for the QR code library, the map display flag, the
// storage card check and the HMI background task.
//
// Nothing here fails for a missing interface, page, widget or layer: setters
// do nothing and answer 0, getters answer null or 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "ui/model/ui_types.h"

struct TmqHostApp;
struct TmqHmiUiCaches;
struct TmqPageManager;

// Resource ids served by the HMI caches (the first id of each range is never
// answered from its cache).
inline constexpr uint32_t TMQ_UI_WIDGET_ID_BASE = 2012000;
inline constexpr uint32_t TMQ_UI_WIDGET_ID_LAST = 2012399;
inline constexpr uint32_t TMQ_UI_LAYER_ID_BASE = 2013000;
inline constexpr uint32_t TMQ_UI_LAYER_ID_LAST = 2013059;

// Configuration record fields the page services read (byte positions).
namespace hmi_ui_cfg {
inline constexpr int kMapDisplayFlagOff = 364;  // u8: non-zero leaves the map display flag alone
inline constexpr int kListRepeat = 1198;        // u16 ms; 0 unset
inline constexpr int kDayNightMode = 1216;      // u16 one-of word, bit k = mode k
inline constexpr int kKeyFocus = 1263;          // u8: 1 when hardware keys drive the HMI
}  // namespace hmi_ui_cfg

// ---- accessors ----
// A block of the HMI data blocks by number (1..12), through the accessor the
// blocks hang on the context; null without blocks.
void* tmq_ui_DataBlock(int number);
uint8_t* tmq_ui_HmiConfig();
// The page services' widget handles of the HMI state, or null.
TmqHmiUiCaches* tmq_ui_HmiCaches();
// Word `index` of HMI data block 4, or null outside the block.
int32_t* tmq_ui_PageWord(int index);
TmqHostApp* tmq_ui_GetHostApp();
// The saved widget at index 0..249; null outside.
TmqUiHandle tmq_ui_GetSavedWidget(int32_t index);
// A page whose layout holds the layer "laySaved" saves its widgets named
// "lblSaved<N>" there as saved widget N: the text styles and colours other pages
// copy. The page manager calls it when it builds a page, before the page's
// init; returns how many it saved.
int32_t tmq_ui_SaveLayoutWidgets(TmqUiHandle page);
// The normal text colour of saved widget `index`, or `fallback` when there is
// none or it has no text.
uint32_t tmq_ui_SavedWidgetColour(int32_t index, uint32_t fallback);
// Drops the saved widgets that lie in [begin, end), the memory of a page being
// released, so no saved handle outlives its page.
void tmq_ui_ForgetSavedWidgetsIn(const void* begin, const void* end);

// Look-ups on a page through its operations (null for a null page).
TmqUiHandle tmq_ui_FindLayerByName(TmqUiHandle page, const char* name);
TmqUiHandle tmq_ui_FindWidgetByName(TmqUiHandle page, const char* name);
TmqUiHandle tmq_ui_FindWidgetById(TmqUiHandle page, uint32_t id);
TmqUiHandle tmq_ui_FindLayerById(TmqUiHandle page, uint32_t id);
// A widget of a container by name: a layer's, or a list row's (in the row's
// content layer); null when there is none.
TmqUiHandle tmq_ui_FindChildByName(TmqUiHandle container, const char* name);
// The page on top of the page manager, or null.
TmqUiHandle tmq_ui_TopPage();

// The widget or layer of the page on top: by name when a name is given, else
// by id through the HMI caches for their ranges, else by id on the page.
TmqUiHandle tmq_ui_ResolveWidget(uint32_t id, const char* name);
TmqUiHandle tmq_ui_ResolveLayer(uint32_t id, const char* name);

// ---- widgets and layers of the page on top by id or name ----
int32_t tmq_ui_SetWidgetVisible(uint32_t id, const char* name, int32_t flag);
int32_t tmq_ui_IsWidgetVisible(uint32_t id, const char* name);
int32_t tmq_ui_SetWidgetEnabled(uint32_t id, const char* name, int32_t flag);
int32_t tmq_ui_IsWidgetEnabled(uint32_t id, const char* name);
// Only text elements (labels, buttons, edit boxes) take a text.
int32_t tmq_ui_SetWidgetText(uint32_t id, const char* name, const char16_t* text);
int32_t tmq_ui_SetLayerVisible(uint32_t id, const char* name, int32_t flag);
int32_t tmq_ui_IsLayerVisible(uint32_t id, const char* name);
// 1 when the bounds hold the point, both ends included; visibility is not consulted.
int32_t tmq_ui_HitWidget(uint32_t id, const char* name, int16_t x, int16_t y);
int32_t tmq_ui_HitLayer(uint32_t id, const char* name, int16_t x, int16_t y);
// Pictures from one picture id: the image gets p; a button's focused, pressed
// and disabled images p + 1, p + 2 and p + 3 (all p with ...ImageAll).
int32_t tmq_ui_SetButtonImages(uint32_t id, const char* name, uint32_t picture);
int32_t tmq_ui_SetButtonImageAll(uint32_t id, const char* name, uint32_t picture);
int32_t tmq_ui_SetWidgetImages(TmqUiHandle widget, uint32_t picture);
// The image reference gets the picture id, as the image of
// tmq_ui_SetButtonImages; `extra` (null from every caller) is not used.
int32_t tmq_ui_SetWidgetImageRef(uint32_t id, const char* name, uint32_t picture, const void* extra);
// The holder of the id on the page on top (by name or by id, never through
// the caches) gets the user value -1; 1 when found.
int32_t tmq_ui_ResetWidgetUserValue(uint32_t id, const char* name);
int32_t tmq_ui_ResetLayerUserValue(uint32_t id, const char* name);

// ---- host callbacks ----
// Hands the eight words to the host record's input hooks: the result of the
// host record's operation (22 for a null record), 0 without a host record.
int32_t tmq_ui_SetHostCallbacks(uintptr_t first, uintptr_t second, void* callback2, void* callback3, void* callback4,
                                void* eventCallback5, void* callback6, void* callback7);
int32_t tmq_ui_ClearHostCallbacks();

// ---- configuration words ----
// The index 0..4 of the lowest set bit of the day/night word, 0 when none.
int32_t tmq_ui_GetDayNightMode();
// 1 when one of the modes that switch by time (3, 4) is set.
int32_t tmq_ui_IsTimedDayNightMode();

// ---- memory of the QR code library ----
// From the data engine heap; the calling thread holds the core lock from a
// successful allocation until the matching free.
void* tmq_ui_Alloc(size_t size);
void tmq_ui_Free(void* block);

// ---- map display flag and storage card ----
void tmq_ui_SetMapDisplayFlag(int32_t flag);
void tmq_ui_CheckStorageCard();
// What the card check runs when the card is missing (the engine's card-removed
// handling, which ends the process; replaceable for tests). Null restores it.
void tmq_ui_SetCardRemovedHandler(int (*handler)());

// ---- background task ----
// Starts the HMI background task: a non-zero argument loads the closure data,
// 0 runs the post-start route step. The thread handle, or null.
void* tmq_ui_StartBackgroundTask(uintptr_t argument);
// Waits for the task's end and closes its handles; nothing without a task.
void tmq_ui_JoinBackgroundTask();
// The closure-data load of the HMI commands, called on the task (HMI state,
// configuration); none until that module installs it.
using TmqUiClosureLoadFn = int (*)(void* hmiState, const uint8_t* config);
void tmq_ui_SetClosureLoader(TmqUiClosureLoadFn fn);
// The HMI busy counter (tasks running), read atomically.
int32_t tmq_ui_GetBusyCount();
// Block 4 words of the background task.
inline constexpr int TMQ_UI_TASK_EVENT_WORD = 394;
inline constexpr int TMQ_UI_TASK_THREAD_WORD = 395;
inline constexpr int TMQ_UI_TASK_ARGUMENT_WORD = 396;
inline constexpr int TMQ_UI_TASK_STATUS_WORD = 397;
inline constexpr int32_t TMQ_UI_TASK_RUNNING = 255;
