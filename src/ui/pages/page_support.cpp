// The page support layer: accessors, widgets and layers of the page on top by
// name or resource id, the host callback record, the day/night words, memory
// for the QR code library, the map display flag and the storage card check.
#include "ui/pages/page_support.h"

#include <cstdio>
#include <cstring>

#include "core/base_api.h"
#include "core/shell.h"
#include "core/startup.h"
#include "plugin/plugin_state.h"
#include "tile/module.h"
#include "ui/controls/control_classes.h"
#include "ui/model/ui_model.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/widget_cache.h"
#include "util/byte_io.h"

namespace {

// The overlay bit of the map display parameter record's switches (map slots 4 and 5).
constexpr uint32_t kMapDisplayOverlayBit = 1u << 4;
constexpr int kMapSlotReadDisplay = 4;   // host copy word of map slot 4
constexpr int kMapSlotWriteDisplay = 5;  // map slot 5
constexpr int kMapSlotViewKind = TMQ_MAPW_GET_VIEW_KIND;
constexpr int kViewKindOverlay = 2;
constexpr int kStorageCardHook = 19;

int (*g_cardRemoved)() = nullptr;

}  // namespace

namespace {

// Reads the image reference of a pair of slots, gives it the picture id and
// writes it back; the setter's result.
int32_t replace_picture(TmqUiHandle h, TmqUiImageGetFn get, TmqUiImageSetFn set, uint32_t picture) {
  if (get == nullptr || set == nullptr) return 0;
  TmqImageRef ref{};
  get(h, &ref);
  ref.picture = picture;
  return set(h, &ref);
}

int32_t set_images(TmqUiHandle h, uint32_t base, uint32_t focused, uint32_t pressed, uint32_t disabled) {
  if (h == nullptr) return 0;
  TmqWidgetOps* w = tmq_ui_Ops(h);
  int32_t result = replace_picture(h, w->GetImageRef, w->SetImageRef, base);
  if (w->item.GetType(h) != TMQ_CTL_BUTTON) return result;
  auto* b = reinterpret_cast<TmqButtonOps*>(h);
  replace_picture(h, b->focusImage.get, b->focusImage.set, focused);
  replace_picture(h, b->pressedImage.get, b->pressedImage.set, pressed);
  return replace_picture(h, b->disabledImage.get, b->disabledImage.set, disabled);
}

// 1 when the bounds hold the point, both edges included.
int32_t hit(TmqUiHandle h, int16_t x, int16_t y) {
  if (h == nullptr) return 0;
  TmqUiRect b{};
  if (h->GetBounds(h, &b) != 0) return 0;
  return x >= b.x && x <= b.x + b.width && y >= b.y && y <= b.y + b.height ? 1 : 0;
}

// A widget operation on a widget or layer found, 0 for none.
template <typename Op>
int32_t on_widget(TmqUiHandle h, Op op) {
  return h != nullptr ? op(tmq_ui_Ops(h), h) : 0;
}

// The holder of an id on the top page, by name or by id, without the caches.
int32_t reset_user_value(TmqUiHandle h) {
  if (h == nullptr) return 0;
  h->SetUserValue(h, static_cast<uint32_t>(-1));
  return 1;
}

}  // namespace

// ---- accessors ----

void* tmq_ui_DataBlock(int number) {
  TmqContext* c = tmq_hc_GetContext();
  if (c == nullptr || c->hmiBlocks == nullptr || c->hmiBlocks->accessor == nullptr) return nullptr;
  return c->hmiBlocks->accessor(c, number);
}

uint8_t* tmq_ui_HmiConfig() { return static_cast<uint8_t*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_CONFIG)); }

TmqHmiUiCaches* tmq_ui_HmiCaches() {
  auto** state = static_cast<void**>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_STATE));
  return state != nullptr ? static_cast<TmqHmiUiCaches*>(state[TMQ_HMI_ENTRY_UI_CACHES]) : nullptr;
}

int32_t* tmq_ui_PageWord(int index) {
  auto* words = static_cast<int32_t*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGES_A));
  return words != nullptr && index >= 0 && index < TMQ_HMI_PAGE_WORDS ? words + index : nullptr;
}

TmqHostApp* tmq_ui_GetHostApp() {
  return static_cast<TmqHostApp*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_HOST_APP));
}

TmqUiHandle tmq_ui_GetSavedWidget(int32_t index) {
  TmqHmiUiCaches* c = tmq_ui_HmiCaches();
  if (c == nullptr || index < 0 || index >= TMQ_HMI_SAVED_WIDGETS) return nullptr;
  return static_cast<TmqUiHandle>(c->saved[index]);
}

int32_t tmq_ui_SaveLayoutWidgets(TmqUiHandle page) {
  TmqHmiUiCaches* c = tmq_ui_HmiCaches();
  TmqUiHandle layer = tmq_ui_FindLayerByName(page, "laySaved");
  if (c == nullptr || layer == nullptr) return 0;
  // The saved widgets lend their styles; they are never drawn or touched.
  reinterpret_cast<TmqWidgetOps*>(layer)->SetVisible(layer, 0);
  int32_t saved = 0;
  for (int32_t i = 0; i < TMQ_HMI_SAVED_WIDGETS; ++i) {
    char name[24];  // room for any int after the prefix
    std::snprintf(name, sizeof name, "lblSaved%d", i);
    if (TmqUiHandle w = tmq_ui_FindChildByName(layer, name)) {
      c->saved[i] = w;
      ++saved;
    }
  }
  return saved;
}

uint32_t tmq_ui_SavedWidgetColour(int32_t index, uint32_t fallback) {
  TmqUiHandle w = tmq_ui_GetSavedWidget(index);
  if (!tmq_ui_IsTextElement(w)) return fallback;
  return reinterpret_cast<TmqTextElementOps*>(w)->colours[0].get(w);
}

void tmq_ui_ForgetSavedWidgetsIn(const void* begin, const void* end) {
  TmqHmiUiCaches* c = tmq_ui_HmiCaches();
  if (c == nullptr) return;
  const auto lo = reinterpret_cast<uintptr_t>(begin), hi = reinterpret_cast<uintptr_t>(end);
  for (void*& w : c->saved)
    if (reinterpret_cast<uintptr_t>(w) >= lo && reinterpret_cast<uintptr_t>(w) < hi) w = nullptr;
}

TmqUiHandle tmq_ui_FindLayerByName(TmqUiHandle page, const char* name) {
  return page != nullptr && name != nullptr ? tmq_ui_PageOps(page)->FindLayerByName(page, name) : nullptr;
}

TmqUiHandle tmq_ui_FindWidgetByName(TmqUiHandle page, const char* name) {
  return page != nullptr && name != nullptr ? tmq_ui_PageOps(page)->FindWidgetByName(page, name) : nullptr;
}

TmqUiHandle tmq_ui_FindWidgetById(TmqUiHandle page, uint32_t id) {
  return page != nullptr ? tmq_ui_PageOps(page)->FindWidgetById(page, id) : nullptr;
}

TmqUiHandle tmq_ui_FindLayerById(TmqUiHandle page, uint32_t id) {
  return page != nullptr ? tmq_ui_PageOps(page)->FindLayerById(page, id) : nullptr;
}

TmqUiHandle tmq_ui_FindChildByName(TmqUiHandle container, const char* name) {
  if (container == nullptr || name == nullptr) return nullptr;
  // A list row is a state button holding its widgets in its content layer.
  if ((tmq_ui_TypeOf(container) & static_cast<int32_t>(TMQ_UI_TYPE_ID_MASK)) == TMQ_CTL_STATE_BUTTON)
    container = reinterpret_cast<TmqStateButtonOps*>(container)->GetFirstChild(container);
  if (container == nullptr || container->GetType(container) != TMQ_CTL_LAYER) return nullptr;
  return reinterpret_cast<TmqLayerOps*>(container)->FindWidgetByName(container, name);
}

TmqUiHandle tmq_ui_TopPage() { return tmq_ui_GetTopPage(tmq_ui_GetPageManager()); }

TmqUiHandle tmq_ui_ResolveWidget(uint32_t id, const char* name) {
  TmqUiHandle page = tmq_ui_TopPage();
  if (page == nullptr) return nullptr;
  return name != nullptr ? tmq_ui_FindWidgetByName(page, name) : tmq_ui_GetWidgetByResId(id);
}

TmqUiHandle tmq_ui_ResolveLayer(uint32_t id, const char* name) {
  TmqUiHandle page = tmq_ui_TopPage();
  if (page == nullptr) return nullptr;
  return name != nullptr ? tmq_ui_FindLayerByName(page, name) : tmq_ui_GetLayerByResId(id);
}

// ---- widgets and layers by id or name ----

int32_t tmq_ui_SetWidgetVisible(uint32_t id, const char* name, int32_t flag) {
  return on_widget(tmq_ui_ResolveWidget(id, name),
                   [flag](TmqWidgetOps* w, TmqUiHandle h) { return w->SetVisible(h, flag); });
}

int32_t tmq_ui_IsWidgetVisible(uint32_t id, const char* name) {
  return on_widget(tmq_ui_ResolveWidget(id, name), [](TmqWidgetOps* w, TmqUiHandle h) { return w->IsVisible(h); });
}

int32_t tmq_ui_SetWidgetEnabled(uint32_t id, const char* name, int32_t flag) {
  return on_widget(tmq_ui_ResolveWidget(id, name),
                   [flag](TmqWidgetOps* w, TmqUiHandle h) { return w->SetEnabled(h, flag); });
}

int32_t tmq_ui_IsWidgetEnabled(uint32_t id, const char* name) {
  return on_widget(tmq_ui_ResolveWidget(id, name), [](TmqWidgetOps* w, TmqUiHandle h) { return w->IsEnabled(h); });
}

int32_t tmq_ui_SetWidgetText(uint32_t id, const char* name, const char16_t* text) {
  TmqUiHandle h = tmq_ui_ResolveWidget(id, name);
  if (!tmq_ui_IsTextElement(h)) return 0;
  return reinterpret_cast<TmqTextElementOps*>(h)->SetText(h, text);
}

int32_t tmq_ui_SetLayerVisible(uint32_t id, const char* name, int32_t flag) {
  return on_widget(tmq_ui_ResolveLayer(id, name),
                   [flag](TmqWidgetOps* w, TmqUiHandle h) { return w->SetVisible(h, flag); });
}

int32_t tmq_ui_IsLayerVisible(uint32_t id, const char* name) {
  return on_widget(tmq_ui_ResolveLayer(id, name), [](TmqWidgetOps* w, TmqUiHandle h) { return w->IsVisible(h); });
}

int32_t tmq_ui_HitWidget(uint32_t id, const char* name, int16_t x, int16_t y) {
  return hit(tmq_ui_ResolveWidget(id, name), x, y);
}

int32_t tmq_ui_HitLayer(uint32_t id, const char* name, int16_t x, int16_t y) {
  return hit(tmq_ui_ResolveLayer(id, name), x, y);
}

int32_t tmq_ui_SetButtonImages(uint32_t id, const char* name, uint32_t p) {
  return set_images(tmq_ui_ResolveWidget(id, name), p, p + 1, p + 2, p + 3);
}

int32_t tmq_ui_SetButtonImageAll(uint32_t id, const char* name, uint32_t p) {
  return set_images(tmq_ui_ResolveWidget(id, name), p, p, p, p);
}

int32_t tmq_ui_SetWidgetImages(TmqUiHandle widget, uint32_t p) { return set_images(widget, p, p + 1, p + 2, p + 3); }

int32_t tmq_ui_SetWidgetImageRef(uint32_t id, const char* name, uint32_t picture, const void*) {
  TmqUiHandle h = tmq_ui_ResolveWidget(id, name);
  if (h == nullptr) return 0;
  return replace_picture(h, tmq_ui_Ops(h)->GetImageRef, tmq_ui_Ops(h)->SetImageRef, picture);
}

int32_t tmq_ui_ResetWidgetUserValue(uint32_t id, const char* name) {
  TmqUiHandle page = tmq_ui_TopPage();
  if (page == nullptr) return 0;
  return reset_user_value(name != nullptr ? tmq_ui_FindWidgetByName(page, name) : tmq_ui_FindWidgetById(page, id));
}

int32_t tmq_ui_ResetLayerUserValue(uint32_t id, const char* name) {
  TmqUiHandle page = tmq_ui_TopPage();
  if (page == nullptr) return 0;
  return reset_user_value(name != nullptr ? tmq_ui_FindLayerByName(page, name) : tmq_ui_FindLayerById(page, id));
}

// ---- host callbacks ----

int32_t tmq_ui_SetHostCallbacks(uintptr_t first, uintptr_t second, void* cb2, void* cb3, void* cb4, void* cb5,
                                void* cb6, void* cb7) {
  TmqHostApp* host = tmq_ui_GetHostApp();
  if (host == nullptr || host->setInputHooks == nullptr) return 0;
  // The host keeps the eight words as its input hook record, word by word.
  const uintptr_t words[8] = {first,
                              second,
                              reinterpret_cast<uintptr_t>(cb2),
                              reinterpret_cast<uintptr_t>(cb3),
                              reinterpret_cast<uintptr_t>(cb4),
                              reinterpret_cast<uintptr_t>(cb5),
                              reinterpret_cast<uintptr_t>(cb6),
                              reinterpret_cast<uintptr_t>(cb7)};
  static_assert(sizeof(TmqInputHooks) == sizeof(words), "the host keeps eight words");
  TmqInputHooks hooks;
  std::memcpy(&hooks, words, sizeof(hooks));
  return host->setInputHooks(&hooks);
}

int32_t tmq_ui_ClearHostCallbacks() {
  return tmq_ui_SetHostCallbacks(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// ---- configuration words ----

namespace {
uint16_t day_night_word() {
  const uint8_t* c = tmq_ui_HmiConfig();
  return c != nullptr ? rd_u16(c + hmi_ui_cfg::kDayNightMode) : 0;
}
}  // namespace

int32_t tmq_ui_GetDayNightMode() {
  const uint16_t w = day_night_word();
  for (int32_t k = 0; k <= 4; ++k)
    if ((w & (1u << k)) != 0) return k;
  return 0;
}

int32_t tmq_ui_IsTimedDayNightMode() { return (day_night_word() & ((1u << 3) | (1u << 4))) != 0 ? 1 : 0; }

// ---- memory of the QR code library ----

void* tmq_ui_Alloc(size_t size) {
  auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  if (base == nullptr || base->coreAlloc == nullptr || size > UINT32_MAX) return nullptr;
  return base->coreAlloc(static_cast<uint32_t>(size), 0);
}

void tmq_ui_Free(void* block) {
  auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  if (base != nullptr && base->coreFree != nullptr) base->coreFree(block, 0);
}

// ---- map display flag ----

void tmq_ui_SetMapDisplayFlag(int32_t flag) {
  const uint8_t* config = tmq_ui_HmiConfig();
  if (config != nullptr && config[hmi_ui_cfg::kMapDisplayFlagOff] != 0) return;
  TmqHostApp* host = tmq_ui_GetHostApp();
  TmqFn* map = host != nullptr && host->getMapTable != nullptr ? host->getMapTable() : nullptr;
  if (map == nullptr || map[kMapSlotReadDisplay] == nullptr || map[kMapSlotWriteDisplay] == nullptr) return;
  // The module's own record: it holds list pointers, so its size is not a
  // count of 32-bit words.
  using DisplayParamsFn = int (*)(TmqHcMapDisplayParams*);
  TmqHcMapDisplayParams params{};
  reinterpret_cast<DisplayParamsFn>(map[kMapSlotReadDisplay])(&params);
  bool on = flag != 0;
  if (!on && map[kMapSlotViewKind] != nullptr)
    on = reinterpret_cast<TmqMapGetIntFn>(map[kMapSlotViewKind])() == kViewKindOverlay;
  params.switchesC = on ? params.switchesC | kMapDisplayOverlayBit : params.switchesC & ~kMapDisplayOverlayBit;
  reinterpret_cast<DisplayParamsFn>(map[kMapSlotWriteDisplay])(&params);
}

// ---- storage card ----

void tmq_ui_SetCardRemovedHandler(int (*handler)()) { g_cardRemoved = handler; }

void tmq_ui_CheckStorageCard() {
  auto* hooks = static_cast<TmqPluginHooks*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_HOOKS));
  if (hooks != nullptr && hooks->hook[kStorageCardHook] != nullptr &&
      reinterpret_cast<int (*)(TmqPluginHooks*)>(hooks->hook[kStorageCardHook])(hooks) == 0)
    return;
  auto* state = static_cast<TmqPluginState*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PLUGIN_STATE));
  if (state == nullptr) return;
  TmqPluginFn check = tmq_plugin_StateOperation(state, TMQ_PLUGIN_OP_CHECK_CARD);
  if (check == nullptr) return;
  const int result = reinterpret_cast<int (*)(int, void*)>(check)(0, state->table);
  if ((result & 0xFFFF) != 0) return;
  auto** hmi = static_cast<void**>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_STATE));
  if (hmi != nullptr && hmi[TMQ_HMI_ENTRY_RUNTIME] != nullptr)
    static_cast<TmqHmiRuntimeRecord*>(hmi[TMQ_HMI_ENTRY_RUNTIME])->cardMissing = 1;
  (g_cardRemoved != nullptr ? g_cardRemoved : tmq_sys_OnCardRemoved)();
}
