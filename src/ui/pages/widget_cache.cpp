// The HMI widget and layer caches, the binders, focus by name or id, the area
// copy between drawing windows and the text-colour table.
#include "ui/pages/widget_cache.h"

#include "core/api_tables.h"
#include "core/core_block.h"
#include "core/shell.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"

namespace {

// Resolves the HMI's numeric resource ids to widget and layer handles, through two arrays in a
// shared cache block and, where these do not decide, through a search of the top page. The fill
// functions load the arrays from one page, while the binders update a single slot and the element
// itself, so a lookup by id agrees with the last bind. The colour functions work on a text element
// resolved by handle, name or id, and keep saved colours in a table of page words. The installer
// publishes part of these functions in the HMI's service table.
constexpr int kGfxSlotCopyRectToPoint = 30;
constexpr int16_t kSecondUiWindow = -1022;
constexpr int16_t kMainUiWindow = -1023;

// The base id itself is outside the range, so slot 0 is never used by the lookups or binders; id
// base + 5 uses slot 5.
bool widget_id_cached(uint32_t id) { return id > TMQ_UI_WIDGET_ID_BASE && id <= TMQ_UI_WIDGET_ID_LAST; }
bool layer_id_cached(uint32_t id) { return id > TMQ_UI_LAYER_ID_BASE && id <= TMQ_UI_LAYER_ID_LAST; }

// The text element given, or found on the top page (by name, else by id).
TmqTextElementOps* text_element(TmqUiHandle widget, uint32_t id, const char* name) {
  // A name that is given decides alone: when the page has no such widget, the id is not tried. The
  // type check guards the cast, and a widget of another kind comes back as null, on which the
  // callers return 0.
  if (widget == nullptr) {
    TmqUiHandle page = tmq_ui_TopPage();
    widget = name != nullptr ? tmq_ui_FindWidgetByName(page, name) : tmq_ui_FindWidgetById(page, id);
  }
  return tmq_ui_IsTextElement(widget) ? reinterpret_cast<TmqTextElementOps*>(widget) : nullptr;
}

uint32_t* colour_word(int32_t row, int32_t column) {
  // Both bounds are needed because the table is flat: row 2, column 3 is word 23, and without the
  // column check row 0, column 10 would land on row 1, column 0.
  if (row < 0 || row >= TMQ_UI_COLOUR_ROWS || column < 0 || column >= TMQ_UI_COLOUR_COLUMNS) return nullptr;
  return reinterpret_cast<uint32_t*>(tmq_ui_PageWord(row * TMQ_UI_COLOUR_COLUMNS + column));
}

}  // namespace

// ---- lookup ----

TmqUiHandle tmq_ui_GetWidgetByResId(uint32_t id) {
  if (widget_id_cached(id)) {
    TmqHmiUiCaches* c = tmq_ui_HmiCaches();
    // An empty slot falls through to the page search, and what that finds is not stored in the
    // slot.
    if (c != nullptr && c->widgets[id - TMQ_UI_WIDGET_ID_BASE] != nullptr)
      return static_cast<TmqUiHandle>(c->widgets[id - TMQ_UI_WIDGET_ID_BASE]);
  }
  return tmq_ui_FindWidgetById(tmq_ui_TopPage(), id);
}

TmqUiHandle tmq_ui_GetLayerByResId(uint32_t id) {
  if (layer_id_cached(id)) {
    TmqHmiUiCaches* c = tmq_ui_HmiCaches();
    // With no page search here, a layer that joins the page after the fill stays unknown under its
    // id until it is bound or the cache is filled again.
    return c != nullptr ? static_cast<TmqUiHandle>(c->layers[id - TMQ_UI_LAYER_ID_BASE]) : nullptr;
  }
  return tmq_ui_FindLayerById(tmq_ui_TopPage(), id);
}

// ---- cache fill and clear ----

int32_t tmq_ui_ClearWidgetCache() {
  if (TmqHmiUiCaches* c = tmq_ui_HmiCaches())
    for (void*& slot : c->widgets) slot = nullptr;
  return 0;
}

int32_t tmq_ui_ClearLayerCache() {
  if (TmqHmiUiCaches* c = tmq_ui_HmiCaches())
    for (void*& slot : c->layers) slot = nullptr;
  return 0;
}

int32_t tmq_ui_CacheWidgets(TmqUiHandle page) {
  // Clearing comes before the null check, so a null page leaves an empty cache instead of handles
  // to the previous page's widgets.
  tmq_ui_ClearWidgetCache();
  TmqHmiUiCaches* c = tmq_ui_HmiCaches();
  if (c == nullptr || page == nullptr) return 0;
  for (uint32_t i = 0; i < TMQ_HMI_WIDGET_CACHE_SLOTS; ++i)
    c->widgets[i] = tmq_ui_FindWidgetById(page, TMQ_UI_WIDGET_ID_BASE + i);
  return 0;
}

int32_t tmq_ui_CacheLayers(TmqUiHandle page) {
  tmq_ui_ClearLayerCache();
  TmqHmiUiCaches* c = tmq_ui_HmiCaches();
  if (c == nullptr || page == nullptr) return 0;
  for (uint32_t i = 0; i < TMQ_HMI_LAYER_CACHE_SLOTS; ++i)
    c->layers[i] = tmq_ui_FindLayerById(page, TMQ_UI_LAYER_ID_BASE + i);
  return 0;
}

// ---- binders ----

int32_t tmq_ui_BindWidget(uint32_t id, TmqUiHandle page, const char* name, TmqUiClickFn click, int32_t visible,
                          int32_t enabled) {
  TmqUiHandle w = tmq_ui_FindWidgetByName(page, name);
  // The id's holder on the top page gives it up, so that a find by id there
  // answers at most the newly bound widget.
  tmq_ui_ResetWidgetUserValue(id, nullptr);
  // The former holder has already lost the id at this point, so a name that is missing from the
  // page still changes the top page.
  if (w == nullptr) return 0;
  // The slot is written at once because lookups prefer it to the page; an older handle there would
  // hide the new widget.
  if (widget_id_cached(id))
    if (TmqHmiUiCaches* c = tmq_ui_HmiCaches()) c->widgets[id - TMQ_UI_WIDGET_ID_BASE] = w;
  TmqWidgetOps* ops = tmq_ui_Ops(w);
  ops->item.SetUserValue(w, id);
  ops->SetVisible(w, visible);
  ops->SetEnabled(w, enabled);
  return ops->SetClickHandler(w, click);
}

// Follows the order of the widget binder: find, strip the old holder, cache, then set id and
// visibility. The result is that of SetVisible, or 0 when the name is not found.
int32_t tmq_ui_BindLayer(uint32_t id, TmqUiHandle page, const char* name, int32_t visible) {
  TmqUiHandle layer = tmq_ui_FindLayerByName(page, name);
  tmq_ui_ResetLayerUserValue(id, nullptr);
  if (layer == nullptr) return 0;
  if (layer_id_cached(id))
    if (TmqHmiUiCaches* c = tmq_ui_HmiCaches()) c->layers[id - TMQ_UI_LAYER_ID_BASE] = layer;
  TmqWidgetOps* ops = tmq_ui_Ops(layer);
  ops->item.SetUserValue(layer, id);
  return ops->SetVisible(layer, visible);
}

// ---- focus and page commands ----

int32_t tmq_ui_FocusWidget(TmqUiHandle page, uint32_t id, const char* name) {
  if (page == nullptr) return 0;
  TmqUiHandle w = name != nullptr ? tmq_ui_FindWidgetByName(page, name) : tmq_ui_FindWidgetById(page, id);
  return w != nullptr ? tmq_ui_PageOps(page)->SetFocus(page, w) : 0;
}

int32_t tmq_ui_GoBack(TmqUiHandle) {
  tmq_ui_Back(tmq_ui_GetPageManager());
  return 0;
}

// ---- area copy ----

int32_t tmq_ui_CopyWidgetArea(TmqUiHandle widget, int32_t fromWindow, int32_t toWindow) {
  if (widget == nullptr) return -1;
  auto* gfx = tmq_hc_Module<TmqGfxApi>(TMQ_ID_GFX);
  if (gfx == nullptr || gfx->slot[kGfxSlotCopyRectToPoint] == nullptr) return -1;
  TmqUiRect b{};
  widget->GetBounds(widget, &b);
  // The right and bottom edges are inclusive, hence the minus one: x 10 with width 100 gives 10 to
  // 109.
  const TmqRect16 area{b.x, b.y, static_cast<int16_t>(b.x + b.width - 1), static_cast<int16_t>(b.y + b.height - 1)};
  // The target point is the widget's own top left corner, so the pixels land at the same position
  // in the other window.
  const int32_t point[2] = {b.x, b.y};
  using CopyFn = int (*)(int, const TmqRect16*, int, const int32_t*);
  return reinterpret_cast<CopyFn>(gfx->slot[kGfxSlotCopyRectToPoint])(fromWindow, &area, toWindow, point);
}

int32_t tmq_ui_RestoreWidgetArea(TmqUiHandle widget) {
  return tmq_ui_CopyWidgetArea(widget, kSecondUiWindow, kMainUiWindow);
}

// ---- text colours ----

int32_t tmq_ui_HighlightText(TmqUiHandle widget, uint32_t id, const char* name) {
  TmqTextElementOps* t = text_element(widget, id, name);
  if (t == nullptr) return 0;
  auto h = reinterpret_cast<TmqUiHandle>(t);
  // Copies the element's third colour over its first. The first is lost unless it was saved
  // beforehand.
  return t->colours[0].set(h, t->colours[2].get(h));
}

int32_t tmq_ui_SetTextColour(TmqUiHandle widget, uint32_t id, const char* name, uint32_t colour) {
  TmqTextElementOps* t = text_element(widget, id, name);
  return t != nullptr ? t->colours[0].set(reinterpret_cast<TmqUiHandle>(t), colour) : 0;
}

int32_t tmq_ui_SaveTextColour(TmqUiHandle widget, uint32_t id, const char* name, int32_t row, int32_t column) {
  TmqTextElementOps* t = text_element(widget, id, name);
  if (t == nullptr) return 0;
  if (uint32_t* w = colour_word(row, column)) *w = t->colours[0].get(reinterpret_cast<TmqUiHandle>(t));
  // The column comes back even when row or column is out of range and nothing was stored.
  return column;
}

uint32_t tmq_ui_GetSavedTextColour(int32_t row, int32_t column) {
  const uint32_t* w = colour_word(row, column);
  return w != nullptr ? *w : 0;
}

// ---- the HMI service table ----

void tmq_ui_InstallPageServices(TmqHmiServiceApi* table) {
  if (table == nullptr) return;
  // The cast drops each function's signature, so a caller has to cast the slot back to the exact
  // type of the function installed there. Slots not listed keep their contents.
  auto set = [table](int slot, auto fn) { table->slot[slot] = reinterpret_cast<TmqFn>(fn); };
  set(15, &tmq_ui_GetSavedWidget);
  set(16, &tmq_ui_FindWidgetByName);
  set(17, &tmq_ui_FindLayerByName);
  set(18, &tmq_ui_GetWidgetByResId);
  set(19, &tmq_ui_GetLayerByResId);
  set(21, &tmq_ui_SetWidgetImages);
  set(22, &tmq_ui_SetWidgetVisible);
  set(24, &tmq_ui_IsWidgetVisible);
  set(25, &tmq_ui_IsWidgetEnabled);
  set(26, &tmq_ui_BindWidget);
  set(27, &tmq_ui_FocusWidget);
  set(59, &tmq_ui_SetupListWidget);
  set(66, &tmq_ui_SetListFallbackRows);
}
