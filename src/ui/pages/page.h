// A page: one screen of the HMI as it lives on the page manager's stack, built
// in the manager's arena from a layout blob: the page object, its copy of the
// layout's extra data, its layers with their widgets and the page's control
// host, from whose arena every widget of the page is carved.
#pragma once

#include <cstdint>

#include "ui/controls/control_host.h"
#include "ui/model/ui_types.h"

struct TmqPageManager;
using TmqPage = TmqUiItemOps;  // a page is addressed by its handle

// The handlers a page's own code supplies; every word may be null.
struct TmqPageDescriptor {
  const char* (*GetLayoutName)();                           // 0
  void (*OnInit)(TmqUiHandle page);                         // 1
  void (*OnActivate)(TmqUiHandle page);                     // 2
  int32_t (*OnInput)(TmqUiHandle page, const TmqUiEvent*);  // 3
  int32_t (*OnBeforeDraw)(TmqUiHandle page);                // 4
  void (*OnAfterDraw)(TmqUiHandle page);                    // 5
  void (*OnExit)(TmqUiHandle page);                         // 6
  const char* (*GetPageName)();                             // 7
  void (*OnHome)(TmqUiHandle page, int32_t argument);       // 8
  void (*OnBuild)(TmqUiHandle page);                        // 9
  void (*OnAfterPresent)(TmqUiHandle page);                 // 10
};

// Page flags.
constexpr uint32_t TMQ_PAGE_ORIENTATION_MASK = 0x3;
constexpr uint32_t TMQ_PAGE_LAYER_SHIFT = 2;
constexpr uint32_t TMQ_PAGE_LAYER_MASK = 0xFFu << 2;
constexpr uint32_t TMQ_PAGE_WIDGET_SHIFT = 10;
constexpr uint32_t TMQ_PAGE_WIDGET_MASK = 0xFFFFu << 10;
constexpr uint32_t TMQ_PAGE_FULL_REDRAW = 1u << 26;
constexpr uint32_t TMQ_PAGE_MOVED_TO_ALTERNATE = 1u << 27;
constexpr uint32_t TMQ_PAGE_BLEND = 1u << 28;

constexpr int16_t TMQ_PAGE_NO_POINT = -32766;

// One layer of a page and the widgets it holds, in list order.
struct TmqPageLayer {
  TmqUiHandle layer;
  TmqUiHandle* widgets;
  uint32_t count;
  uint32_t capacity;
  uint8_t owned;  // built with the first pass and hidden
};

struct TmqPageData {
  TmqUiItem item;
  TmqPageLayer* layers;
  int32_t packageIndex;  // -1: re-apply when next activated
  uint32_t flags;
  uint8_t* extra;
  uint16_t extraLength;
  int16_t windowId;
  uint8_t* arenaStart;
  uint32_t arenaSize;
  TmqControlHost host;
  TmqPageDescriptor descriptor;
  TmqUiHandle pressed;
  int16_t pressX, pressY;
  TmqPageManager* manager;
  TmqUiHandle initialFocus;
  TmqUiHandle focusScope;
  TmqUiHandle focusAnchor;
};

// The page's table: the named item's slots 0-7, then the page operations.
struct TmqPageOps {
  TmqUiItemOps item;                                                                         // 0-7
  TmqUiHandle (*GetLayer)(TmqUiHandle, uint32_t index);                                      // 8
  TmqUiHandle (*FindLayerById)(TmqUiHandle, uint32_t id);                                    // 9
  TmqUiHandle (*FindLayerByName)(TmqUiHandle, const char* name);                             // 10
  TmqUiHandle (*GetWidgetByIndex)(TmqUiHandle, uint32_t index);                              // 11
  TmqUiHandle (*FindWidgetById)(TmqUiHandle, uint32_t id);                                   // 12
  TmqUiHandle (*FindWidgetByName)(TmqUiHandle, const char* name);                            // 13
  uint32_t (*GetLayerCount)(TmqUiHandle);                                                    // 14
  uint32_t (*GetWidgetCount)(TmqUiHandle);                                                   // 15
  int32_t (*SetDescriptor)(TmqUiHandle, const TmqPageDescriptor*);                           // 16
  int32_t (*GetDescriptor)(TmqUiHandle, TmqPageDescriptor* out);                             // 17
  int32_t (*SetWidgetUserValueByName)(TmqUiHandle, const char* name, uint32_t v);            // 18
  int32_t (*AddWidgetToLayer)(TmqUiHandle, TmqUiHandle widget, const char* layer);           // 19
  int32_t (*SetFullRedraw)(TmqUiHandle, int32_t flag);                                       // 20
  int32_t (*SetFocus)(TmqUiHandle, TmqUiHandle widget);                                      // 21
  int32_t (*SetInitialFocus)(TmqUiHandle, TmqUiHandle widget);                               // 22
  TmqUiHandle (*GetFocusedWidget)(TmqUiHandle);                                              // 23
  int32_t (*ClearFocus)(TmqUiHandle, TmqUiHandle widget);                                    // 24
  TmqUiHandle (*CreateWidget)(TmqUiHandle, int32_t type, const char* name, int32_t* error);  // 25
  int32_t (*HasBlankArea)(TmqUiHandle);                                                      // 26
  int32_t (*SetCustomCreator)(TmqUiHandle, TmqUiCreateHookFn fn);                            // 27
  int32_t (*SetApplyRecordHook)(TmqUiHandle, TmqUiApplyHookFn fn);                           // 28
  int32_t (*SetFocusScope)(TmqUiHandle, TmqUiHandle layer, TmqUiHandle anchor);              // 29
  int32_t (*Reserved30)(TmqUiHandle);                                                        // 30
  int32_t (*MoveToAlternateWindow)(TmqUiHandle, int32_t flag);                               // 31
  int32_t (*SetBlendOnMain)(TmqUiHandle, int32_t flag);                                      // 32
  int32_t (*IsAlternateUnblended)(TmqUiHandle);                                              // 33
};
constexpr uint32_t TMQ_PAGE_SLOTS = 34;
static_assert(sizeof(TmqPageOps) == TMQ_PAGE_SLOTS * sizeof(void*), "the page table has 34 words");

inline TmqPageOps* tmq_ui_PageOps(TmqUiHandle page) { return reinterpret_cast<TmqPageOps*>(page); }
// The page's instance, null for a null handle or an object that is not a page.
TmqPageData* tmq_ui_Page(TmqUiHandle page);

int32_t tmq_ui_InitPageOps(TmqPageOps* table);
int32_t tmq_ui_CreatePage(const TmqUiCreateRecord* record);
// Builds the page in [arena, arena + freeBytes); null when it does not fit or
// a layer or widget cannot be made.
TmqUiHandle tmq_ui_BuildPageFromLayout(TmqPageManager* manager, const uint8_t* blob, uint32_t blobSize,
                                       const TmqPageDescriptor* descriptor, int16_t windowId, uint8_t* arena,
                                       uint32_t freeBytes);
int32_t tmq_ui_ReapplyPageLayout(TmqUiHandle page, int32_t orientation, int32_t package, const uint8_t* blob,
                                 uint32_t blobSize);
int32_t tmq_ui_ActivatePage(TmqUiHandle page);
int32_t tmq_ui_CallPageOnHome(TmqUiHandle page, int32_t argument);
int32_t tmq_ui_CallPageOnExit(TmqUiHandle page);
void tmq_ui_SetPageState(TmqUiHandle page, int32_t state);
int32_t tmq_ui_ReleasePageWidgets(TmqUiHandle page);
int32_t tmq_ui_PageHandleInput(TmqUiHandle page, const TmqUiEvent* event);
int32_t tmq_ui_PageHandleTouch(TmqUiHandle page, int32_t state, const TmqUiEvent* event);
TmqUiHandle tmq_ui_PageHitTest(TmqUiHandle page, int16_t x, int16_t y);
int32_t tmq_ui_DrawPage(TmqUiHandle page, int32_t present);
// Every visible widget of the page, without its handlers and without
// presenting (the page under an overlay page).
void tmq_ui_DrawPageWidgets(TmqUiHandle page);
// Sets the drawing facade's clip to the area, or to the whole main window
// (null). Presenting a window leaves the clip collapsed to one column, so every
// drawing pass sets its own before it draws.
int32_t tmq_ui_SetAreaClip(const TmqUiArea* area);
// True when one of the page's visible layers spans the whole page, so that
// nothing of a page below it shows.
bool tmq_ui_PageCoversScreen(TmqUiHandle page);
int32_t tmq_ui_SetPageOrientation(TmqUiHandle page, int32_t orientation);
int32_t tmq_ui_GetPageOrientation(TmqUiHandle page);
int32_t tmq_ui_SetPagePackage(TmqUiHandle page, int32_t package);
int32_t tmq_ui_GetPagePackage(TmqUiHandle page);
uint32_t tmq_ui_GetPageArenaSize(TmqUiHandle page);
int32_t tmq_ui_SetPageManager(TmqUiHandle page, TmqPageManager* manager);
int32_t tmq_ui_SetOverlayMark(TmqUiHandle page, int32_t flag);
TmqUiHandle tmq_ui_GetInitialFocus(TmqUiHandle page);
TmqControlHost* tmq_ui_PageHost(TmqUiHandle page);
// The link table of a page's control host: widgets sharing a positive link
// value; the first pressable one owns the group, the others follow it.
int32_t tmq_ui_AddToLinkTable(TmqControlHost* host, TmqUiHandle widget);
int32_t tmq_ui_ResolveLinks(TmqControlHost* host);
