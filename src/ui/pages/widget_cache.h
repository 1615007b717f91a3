// The page services behind the HMI's resource ids: the widget and layer caches
// of the page being served, the binders with which a page's OnInit gives a
// named widget or layer its id, state and click handler, focus by name or id,
// the services of the result list, the text-colour table and the copying of a
// widget's area between drawing windows.
//
// The caches hold borrowed handles: a cached handle is valid only while its
// page exists, and pages refill the caches in OnActivate.
#pragma once

#include <cstdint>

#include "ui/controls/control_classes.h"
#include "ui/model/ui_types.h"

struct TmqHmiServiceApi;

// The result list, the default of the list services.
inline constexpr uint32_t TMQ_UI_RESULT_LIST_ID = 2012276;
// The text-colour table of block 4: rows of ten colour words.
inline constexpr int TMQ_UI_COLOUR_ROWS = 60;
inline constexpr int TMQ_UI_COLOUR_COLUMNS = 10;
// Block 4 word of the remembered result rows.
inline constexpr int TMQ_UI_RESULT_ROWS_WORD = 573;
// The configuration's list repeat interval when it is unset.
inline constexpr uint16_t TMQ_UI_DEFAULT_LIST_REPEAT = 300;

// ---- lookup ----
// 2012001..2012399 from a filled cache slot, else the top page by id.
TmqUiHandle tmq_ui_GetWidgetByResId(uint32_t id);
// 2013001..2013059 from the cache slot alone (null stays null), else the top
// page by id.
TmqUiHandle tmq_ui_GetLayerByResId(uint32_t id);

// ---- cache fill and clear (0) ----
int32_t tmq_ui_CacheWidgets(TmqUiHandle page);
int32_t tmq_ui_CacheLayers(TmqUiHandle page);
int32_t tmq_ui_ClearWidgetCache();
int32_t tmq_ui_ClearLayerCache();

// ---- binders ----
// Finds the named widget on the page being built, strips the id from its
// current holder on the top page, caches the widget for an id in range and
// gives it the id, visibility, enabled state and click handler.
int32_t tmq_ui_BindWidget(uint32_t id, TmqUiHandle page, const char* name, TmqUiClickFn click, int32_t visible,
                          int32_t enabled);
int32_t tmq_ui_BindLayer(uint32_t id, TmqUiHandle page, const char* name, int32_t visible);

// ---- focus and page commands ----
// The page's key focus to the widget named, else of the id; 0 when absent.
int32_t tmq_ui_FocusWidget(TmqUiHandle page, uint32_t id, const char* name);
// The page manager's Back, as a ready-made click handler; 0.
int32_t tmq_ui_GoBack(TmqUiHandle widget = nullptr);

// ---- area copy between drawing windows ----
int32_t tmq_ui_CopyWidgetArea(TmqUiHandle widget, int32_t fromWindow, int32_t toWindow);
// From the second UI window back to the main window.
int32_t tmq_ui_RestoreWidgetArea(TmqUiHandle widget);

// ---- list services (lists of the top page by id) ----
// With wantLayout and the list present: its item view's row capacity
// (unsigned 16-bit); otherwise the compact row count (signed 16-bit).
int32_t tmq_ui_GetListCurrentItem(uint32_t id, int32_t wantLayout);
// Sets the item view's repeat interval from the configuration (300 written
// there when unset), hands the list its data source, its shown rows, its
// select handler, input reader and inner mode.
int32_t tmq_ui_SetupListWidget(uint32_t id, int32_t rows, TmqUiCountFn count,
                               int32_t (*fill)(int32_t index, TmqUiHandle row), uintptr_t word2, uintptr_t word3,
                               TmqListSelectFn select, TmqUiReaderFn pollInput, int32_t flag);
int32_t tmq_ui_SetListItemHandler(uint32_t id, TmqUiPageFn handler);
// Starts the result list's text scroller on the main window.
int32_t tmq_ui_StartResultListMarquee(TmqUiHandle page);
int32_t tmq_ui_RefreshResultList();
// id -1 stands for the result list.
int32_t tmq_ui_SetListTopItem(int32_t id, int32_t index);
int32_t tmq_ui_ScrollListToItem(int32_t id, int32_t count);
int32_t tmq_ui_SelectResultItem(int32_t rows);
// The scroll buttons' pictures: 63050 and 63060 when full, else 50020 and 50030.
int32_t tmq_ui_UpdateResultListButtons(int32_t full);
void tmq_ui_SetResultCount(int32_t rows);
int32_t tmq_ui_GetResultCount();
// Sets the compact row count (initially 2) and answers its address.
intptr_t* tmq_ui_SetListFallbackRows(intptr_t rows);
int16_t tmq_ui_GetListFallbackRows();

// ---- text colours (the handle, else the top page's widget by name, else by id) ----
int32_t tmq_ui_HighlightText(TmqUiHandle widget, uint32_t id, const char* name);
int32_t tmq_ui_SetTextColour(TmqUiHandle widget, uint32_t id, const char* name, uint32_t colour);
// Stores the first colour at row, column; the column, 0 when the widget is absent.
int32_t tmq_ui_SaveTextColour(TmqUiHandle widget, uint32_t id, const char* name, int32_t row, int32_t column);
uint32_t tmq_ui_GetSavedTextColour(int32_t row, int32_t column);

// The page services of the HMI service table (slots 18, 19, 26, 27, 59, 66).
void tmq_ui_InstallPageServices(TmqHmiServiceApi* table);
