// The layer: a container widget holding its widgets in z-order. It draws them
// from the bottom up, routes touches from the top down and keys to the top
// widget, and is cloned by the list controls to make one layer per row.
#include <algorithm>
#include <climits>
#include <cstring>

#include "ui/controls/class_support.h"
#include "ui/controls/control_factory.h"
#include "ui/controls/control_host.h"
#include "ui/model/layout_record.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page.h"
#include "util/byte_io.h"

using namespace tmq_ui_class;

namespace {

// Layer record fields behind the common header.
constexpr int32_t kLayerOwnerMarker = 48;
constexpr int32_t kLayerIdWord = 96;
constexpr int32_t kLayerCountWord = 104;
constexpr int32_t kLayerRecordSize = 108;
constexpr uint16_t kSpareCapacity = 10;  // widgets a built layer takes beyond its records
constexpr int32_t kRunTimeSubType = 23;
constexpr int32_t kLabelScrolling = 4;
// Sets the rows' link keys apart: link 7 becomes 1000007 in row 0 and 3000007 in row 2, so rows do
// not share a group as long as the links stay below this step.
constexpr int32_t kRowLinkStep = 1000000;

TmqLayer* LY(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_LAYER ? inst<TmqLayer>(h) : nullptr; }

bool is_toggle(TmqUiHandle w) {
  const int32_t type = tmq_ui_TypeOf(w);
  return type == TMQ_CTL_RADIO_BUTTON || type == TMQ_CTL_CHECK_BOX;
}

// The array comes from the owner's host memory, so a layer without an owner cannot hold widgets.
// On failure the old array and capacity are untouched; count is not changed in either case.
bool allocate_children(TmqLayer* l, uint16_t capacity) {
  if (l->widget.owner == nullptr) return false;
  auto* a = static_cast<TmqUiHandle*>(tmq_ui_HostAlloc(l->widget.owner, uint32_t{capacity} * sizeof(TmqUiHandle)));
  if (a == nullptr) return false;
  l->children = a;
  l->capacity = capacity;
  return true;
}

int32_t layer_SetBounds(TmqUiHandle h, const TmqUiRect* b) {
  TmqLayer* l = LY(h);
  if (h == nullptr || b == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  const TmqUiRect old = l->widget.item.bounds;
  // Just the move is passed on to the widgets: going from (10, 20) to (30, 15) shifts them by 20
  // and -5. A new width or height leaves their sizes alone.
  const auto dx = static_cast<int16_t>(b->x - old.x), dy = static_cast<int16_t>(b->y - old.y);
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiHandle c = l->children[k];
    TmqUiRect r{};
    tmq_ui_Ops(c)->item.GetBounds(c, &r);
    r.x = static_cast<int16_t>(r.x + dx);
    r.y = static_cast<int16_t>(r.y + dy);
    tmq_ui_Ops(c)->item.SetBounds(c, &r);
    // A toggle keeps the rectangle of its check mark separately, so that has to be shifted as
    // well.
    if (is_toggle(c)) {
      TmqToggleButtonOps* t = ops<TmqToggleButtonOps>(c);
      TmqUiRect check{};
      t->GetCheckRect(c, &check);
      check.x = static_cast<int16_t>(check.x + dx);
      check.y = static_cast<int16_t>(check.y + dy);
      t->SetCheckRect(c, &check);
    }
  }
  l->widget.item.bounds = *b;
  return 0;
}

int32_t layer_SetVisible(TmqUiHandle h, int32_t flag) {
  TmqLayer* l = LY(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Acts on a real change alone, which makes the flip below correct and spares the page a needless
  // pass over its layers.
  if (((l->widget.state & TMQ_UI_VISIBLE) != 0) != (flag != 0)) {
    l->widget.state ^= TMQ_UI_VISIBLE;
    l->widget.state |= TMQ_UI_DIRTY;
    // Comes after the flip because the function called here asks the layer whether it is visible.
    if (l->ownerPage != nullptr) tmq_ui_OnLayerVisibilityChanged(l->ownerPage, h);
  }
  return 0;
}

TmqUiHandle layer_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqLayer* l = LY(h);
  if (l == nullptr) return nullptr;
  for (uint16_t k = l->count; k-- > 0;) {
    TmqUiHandle c = l->children[k];
    TmqUiHandle hit = tmq_ui_Ops(c)->HitTest(c, x, y);
    // A hit on a widget that is not a touch target does not end the search, so the one beneath can
    // still be found.
    if (hit != nullptr && tmq_ui_IsTouchTarget(c) != 0) return hit;
  }
  return nullptr;
}

int32_t layer_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqLayer* l = LY(h);
  if (h == nullptr || e == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Keys go to the topmost widget and its answer is passed back; an empty layer falls through to
  // the standard handling.
  if (e->kind == TMQ_UI_EV_KEY && l->count > 0) {
    TmqUiHandle top = l->children[l->count - 1];
    return tmq_ui_Ops(top)->HandleInput(top, e);
  }
  if (e->kind == TMQ_UI_EV_TOUCH) {
    for (uint16_t k = l->count; k-- > 0;) {
      TmqUiHandle c = l->children[k];
      if (tmq_ui_IsDecoration(c) != 0) continue;  // the touch is for the widget below
      // The first widget hit takes the touch, and the answer is 1 whatever that widget returns.
      if (tmq_ui_Ops(c)->HitTest(c, e->x, e->y) != nullptr) {
        tmq_ui_Ops(c)->HandleInput(c, e);
        return 1;
      }
      if (e->state == TMQ_UI_TOUCH_RELEASE && l->widget.owner != nullptr)
        l->widget.owner->ops.ResetPressed(l->widget.owner);
    }
  }
  return tmq_ui_HandleInputStandard(h, e);
}

int32_t layer_Draw(TmqUiHandle h) {
  TmqLayer* l = LY(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  if ((l->widget.state & TMQ_UI_VISIBLE) == 0) return 0;
  // Index 0 is the bottom, so later widgets paint over earlier ones.
  for (uint16_t k = 0; k < l->count; ++k) tmq_ui_Ops(l->children[k])->Draw(l->children[k]);
  tmq_ui_Ops(h)->SetDirty(h, 0);
  return 0;
}

int32_t layer_GetWidgetCount(TmqUiHandle h) { return LY(h) != nullptr ? LY(h)->count : 0; }

int32_t layer_AddWidget(TmqUiHandle h, TmqUiHandle widget) {
  TmqLayer* l = LY(h);
  if (h == nullptr || widget == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // The array is made for the first widget, with the capacity set at creation, and does not grow:
  // once it is full, further widgets are refused. The new widget lands on top; setting its parent
  // is left to the caller.
  if (l->children == nullptr && !allocate_children(l, l->capacity)) return TMQ_UI_BAD_STATE;
  if (l->count >= l->capacity) return TMQ_UI_NULL_ARGUMENT;
  l->children[l->count++] = widget;
  return 0;
}

TmqUiHandle layer_FindWidgetById(TmqUiHandle h, uint32_t value) {
  TmqLayer* l = LY(h);
  for (uint16_t k = 0; l != nullptr && k < l->count; ++k)
    if (tmq_ui_Ops(l->children[k])->item.GetUserValue(l->children[k]) == value) return l->children[k];
  return nullptr;
}

TmqUiHandle layer_FindWidgetByName(TmqUiHandle h, const char* name) {
  TmqLayer* l = LY(h);
  if (name == nullptr) return nullptr;
  for (uint16_t k = 0; l != nullptr && k < l->count; ++k) {
    TmqUiHandle c = l->children[k];
    char buffer[32] = {};
    if (c != nullptr && tmq_ui_Ops(c)->item.GetName(c, buffer, sizeof buffer) == 0 &&
        std::strncmp(buffer, name, sizeof buffer) == 0)
      return c;
  }
  return nullptr;
}

TmqUiHandle layer_GetWidget(TmqUiHandle h, int32_t index) {
  TmqLayer* l = LY(h);
  return l != nullptr && index >= 0 && index < l->count ? l->children[index] : nullptr;
}

int32_t layer_GetLayerId(TmqUiHandle h) {
  // The owned flag is kept in the same word, so the id is cut out of the low 16 bits. -1 marks a
  // handle that is not a layer.
  return LY(h) != nullptr ? static_cast<int32_t>(LY(h)->idWord & 0xFFFFu) : -1;
}

int32_t layer_ForEachWidget(TmqUiHandle h, TmqUiRowWidgetFn fn, void* argument) {
  TmqLayer* l = LY(h);
  if (h == nullptr || fn == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // A callback answering 0 ends the walk early, which still counts as success.
  for (uint16_t k = 0; k < l->count; ++k)
    if (fn(h, l->children[k], argument, l) == 0) break;
  return 0;
}

void init_layer_data(TmqLayer* l, const uint8_t* record) {
  l->count = 0;
  l->capacity = kSpareCapacity;
  l->idWord = 0;
  if (record == nullptr) return;
  const ByteSpan r(record, kLayerRecordSize);
  const uint32_t records = r.u32(kLayerCountWord) & 0xFFFFu;
  // Four records give room for 14 widgets. The limit is applied before the narrowing: 65530
  // records plus 10 would otherwise wrap round to 4.
  l->capacity = static_cast<uint16_t>(std::min<uint32_t>(records + kSpareCapacity, UINT16_MAX));
  l->idWord = r.u32(kLayerIdWord) & 0xFFFFu;
  if (r.u32(kLayerOwnerMarker) != 0)
    l->widget.state &= ~TMQ_UI_VISIBLE;
  else
    l->widget.state |= TMQ_UI_VISIBLE;
}

// Renumbers one widget's focus index from the running base.
void offset_focus(TmqUiHandle w, int32_t* base, int32_t* highest) {
  const int32_t f = tmq_ui_Ops(w)->GetFocusIndex(w);
  // A widget with a negative focus index keeps it and does not use up a number.
  if (f < 0) return;
  const int32_t given = *base + f;
  tmq_ui_SetFocusIndex(w, static_cast<int16_t>(given));
  if (given > *highest) *highest = given;
  ++*base;
}

}  // namespace

int32_t tmq_ui_CreateLayer(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqLayerOps, TmqLayer>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqLayerOps* t = ops<TmqLayerOps>(h);
  t->widget.item.SetBounds = layer_SetBounds;
  t->widget.SetVisible = layer_SetVisible;
  t->widget.HitTest = layer_HitTest;
  t->widget.HandleInput = layer_HandleInput;
  t->widget.Draw = layer_Draw;
  t->GetWidgetCount = layer_GetWidgetCount;
  t->AddWidget = layer_AddWidget;
  t->FindWidgetById = layer_FindWidgetById;
  t->FindWidgetByName = layer_FindWidgetByName;
  t->GetWidget = layer_GetWidget;
  t->GetLayerId = layer_GetLayerId;
  t->ForEachWidget = layer_ForEachWidget;
  // Sets the capacity but makes no array; that is left to the first added widget or to
  // tmq_ui_LayerBuildWidgets.
  init_layer_data(inst<TmqLayer>(h), rec->record);
  return 0;
}

int32_t tmq_ui_LayerReapplyLayout(TmqUiHandle, const uint8_t*) { return 0; }

int32_t tmq_ui_LayerSetOwned(TmqUiHandle layer, int32_t flag) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  l->idWord = flag != 0 ? l->idWord | TMQ_UI_LAYER_OWNED : l->idWord & ~TMQ_UI_LAYER_OWNED;
  return 0;
}

int32_t tmq_ui_LayerSetOwnerPage(TmqUiHandle layer, TmqUiHandle page) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // Stores the back link without working out again which widgets below can take the focus. With a
  // null page, later changes of visibility or bounds do not reach the layers below.
  l->ownerPage = page;
  return 0;
}

namespace {

bool same_bounds(const TmqUiRect& a, const TmqUiRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void tmq_ui_SetFocusableUnder(TmqUiHandle page, TmqUiHandle layer, int32_t flag) {
  if (page == nullptr || LY(layer) == nullptr) return;
  TmqPageOps* p = tmq_ui_PageOps(page);
  TmqUiArea above{};
  tmq_ui_BoundsToArea(&tmq_ui_Widget(layer)->item.bounds, &above);
  const uint32_t count = p->GetLayerCount(page);
  for (uint32_t i = 0; i < count; ++i) {
    TmqUiHandle lower = p->GetLayer(page, i);
    if (lower == layer) return;  // only the layers below it
    TmqUiArea own{}, common{};
    if (LY(lower) == nullptr) continue;
    tmq_ui_BoundsToArea(&tmq_ui_Widget(lower)->item.bounds, &own);
    // The overlap is a quick first test. The whole bounds are passed on, because the next step
    // picks the widgets lying entirely inside them; one that sticks out stays as it is.
    if (tmq_ui_IntersectAreas(&own, &above, &common) != 0)
      tmq_ui_LayerSetFocusableInRect(lower, &tmq_ui_Widget(layer)->item.bounds, flag);
  }
}

void tmq_ui_OnLayerVisibilityChanged(TmqUiHandle page, TmqUiHandle layer) {
  if (LY(layer) == nullptr) return;
  // Showing the layer makes the widgets it covers unable to take the focus, and hiding it makes
  // them focusable again.
  tmq_ui_SetFocusableUnder(page, layer, tmq_ui_Ops(layer)->IsVisible(layer) != 0 ? 0 : 1);
}

int32_t tmq_ui_LayerNoteBoundsChange(TmqUiHandle layer, const TmqUiRect* bounds) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || bounds == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // This has to run while the layer still has its old bounds, since it frees the widgets under
  // those. tmq_ui_LayerTakeRecordBounds can then store the new bounds and block what a visible
  // layer covers there.
  if (!same_bounds(l->widget.item.bounds, *bounds) && l->ownerPage != nullptr)
    tmq_ui_SetFocusableUnder(l->ownerPage, layer, 1);
  return 0;
}

int32_t tmq_ui_LayerTakeRecordBounds(TmqUiHandle layer, const TmqUiRect* bounds) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || bounds == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (same_bounds(l->widget.item.bounds, *bounds)) return 0;
  // Stored directly, so unlike in layer_SetBounds the widgets do not move along.
  l->widget.item.bounds = *bounds;
  if (l->ownerPage != nullptr) tmq_ui_OnLayerVisibilityChanged(l->ownerPage, layer);
  return 0;
}

int32_t tmq_ui_LayerApplyRecords(TmqUiHandle layer, const uint8_t* blob, size_t size, size_t first, int32_t count) {
  TmqLayer* l = LY(layer);
  if (blob == nullptr || count <= 0) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  const ByteSpan data(blob, size);
  int32_t result = 0;
  size_t at = first;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t n = tmq_ui_LayoutRecordSize(blob, size, at);
    if (n == 0) break;  // a record the reader cannot step past ends the run
    char name[sizeof(TmqUiItem::name)] = {};
    ByteReader names(blob, size);
    // The last byte of the zeroed buffer is left out of the read, so the name has an end mark even
    // when it fills its field.
    if (!names.seek(at + tmq_layout::kName) || !names.bytes(name, sizeof name - 1)) break;
    const int32_t type =
        static_cast<int32_t>(data.u32(static_cast<int64_t>(at) + tmq_layout::kTypeWord) & TMQ_UI_TYPE_ID_MASK);
    TmqUiHandle w = layer_FindWidgetByName(layer, name);
    // The name alone is not enough, as a record of another type would have other fields. Unmatched
    // records are stepped over, and the function returns the result of the last one applied.
    if (w != nullptr && tmq_ui_TypeOf(w) == type)
      result = tmq_ui_ApplyLayoutRecordHooked(l->widget.owner, w, blob + at);
    at += n;
  }
  return result;
}

int32_t tmq_ui_LayerOffsetFocus(TmqUiHandle layer, int32_t* focusBase, int32_t* highest) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || focusBase == nullptr || highest == nullptr) return TMQ_UI_NULL_ARGUMENT;
  *highest = -1;
  // The layer itself comes first, then its widgets from the bottom up, sharing one running base.
  // If none has a focus index, highest stays at -1.
  offset_focus(layer, focusBase, highest);
  for (uint16_t k = 0; k < l->count; ++k) offset_focus(l->children[k], focusBase, highest);
  return 0;
}

TmqUiHandle tmq_ui_CloneLayer(TmqUiHandle layer, int32_t row, int32_t* focusBase, int32_t* highest) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return nullptr;
  TmqUiHandle copy = tmq_ui_CloneWidget(layer);
  if (copy == nullptr) return nullptr;
  TmqLayer* c = inst<TmqLayer>(copy);
  // The copy needs an array of its own: its widgets are clones and must not be written into the
  // original's array.
  c->children = nullptr;
  if (l->count > 0 && !allocate_children(c, l->count)) return nullptr;
  // No spare room is left, so a widget added to the copy later is refused.
  c->capacity = l->count;
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiHandle w = tmq_ui_CloneControl(l->children[k]);
    if (w == nullptr) return nullptr;
    TmqLabel* label = nullptr;
    const int32_t type = tmq_ui_TypeOf(w);
    const bool isLabel = type == TMQ_CTL_LABEL || type == TMQ_CTL_LABEL25 || type == TMQ_CTL_IMAGE_LABEL;
    if (isLabel && tmq_ui_GetLabelData(w, &label) == 0 && label != nullptr && label->textMode == kLabelScrolling)
      tmq_ui_ClearLabelScroller(w);
    TmqWidget* wd = tmq_ui_Widget(w);
    const auto link = static_cast<int32_t>(wd->binding);
    // A negative row asks for a copy with its links unchanged, and links of 0 or less are left as
    // they are. With link 7, row 2146 still fits (2147000007) and row 2147 does not.
    if (row >= 0 && link > 0) {
      // A row's key beyond the keys' 32-bit range names no group: the copy is left unbound.
      const int64_t rowKey = int64_t{link} + (int64_t{row} + 1) * kRowLinkStep;
      wd->binding = rowKey <= INT32_MAX ? static_cast<uintptr_t>(rowKey) : 0;
      tmq_ui_RegisterBinding(wd->owner, w);
    }
    c->children[k] = w;
  }
  // Set after the last widget is stored, so the copy does not claim widgets before they are in its
  // array.
  c->count = l->count;
  // Renumbering is for callers that pass a base of 0 or more; otherwise the focus indexes stay as
  // cloned and highest is not written.
  if (focusBase != nullptr && *focusBase >= 0) {
    int32_t top = -1;
    tmq_ui_LayerOffsetFocus(copy, focusBase, &top);
    if (highest != nullptr) *highest = top;
  }
  return copy;
}

int32_t tmq_ui_LayerSetWidgetsParent(TmqUiHandle layer, TmqUiHandle parent) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  for (uint16_t k = 0; k < l->count; ++k) tmq_ui_SetParent(l->children[k], parent);
  return 0;
}

int32_t tmq_ui_LayerSetWidgetsLink(TmqUiHandle layer, uintptr_t value) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  for (uint16_t k = 0; k < l->count; ++k)
    tmq_ui_Ops(l->children[k])->SetBinding(l->children[k], reinterpret_cast<TmqUiHandle>(value));
  return 0;
}

int32_t tmq_ui_LayerClearToggles(TmqUiHandle layer) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  for (uint16_t k = l->count; k-- > 0;) {
    TmqUiHandle w = l->children[k];
    if (!is_toggle(w)) continue;
    tmq_ui_SetToggleChecked(w, 0);
    // Pressed and released fall back to 0 after the uncheck; a button in another state keeps it.
    const int32_t state = tmq_ui_GetButtonState(w);
    if (state == TMQ_UI_BUTTON_PRESSED || state == TMQ_UI_BUTTON_RELEASED) tmq_ui_SetButtonState(w, 0);
  }
  return 0;
}

int32_t tmq_ui_LayerSetTogglePress(TmqUiHandle layer, int32_t state) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  for (uint16_t k = l->count; k-- > 0;)
    if (is_toggle(l->children[k])) tmq_ui_SetButtonState(l->children[k], state);
  return 0;
}

TmqUiHandle tmq_ui_LayerFirstFocusable(TmqUiHandle layer, int32_t wantBlankArea) {
  TmqLayer* l = LY(layer);
  for (uint16_t k = 0; l != nullptr && k < l->count; ++k) {
    TmqUiHandle w = l->children[k];
    const bool blank = tmq_ui_TypeOf(w) == TMQ_CTL_BLANK_AREA;
    // A blank area is returned without asking whether it can take the focus, and in the other
    // search it is passed over even if it can. The lowest match in the layer wins.
    if (wantBlankArea != 0 ? blank : !blank && tmq_ui_IsFocusable(w) != 0) return w;
  }
  return nullptr;
}

int32_t tmq_ui_LayerSetFocusableInRect(TmqUiHandle layer, const TmqUiRect* rect, int32_t flag) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || rect == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqUiArea outer{};
  tmq_ui_BoundsToArea(rect, &outer);
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiArea inner{};
    tmq_ui_BoundsToArea(&tmq_ui_Widget(l->children[k])->item.bounds, &inner);
    // Full containment is needed: against a rectangle from 0 to 100, a widget from 80 to 120 is
    // left alone.
    if (tmq_ui_AreaContains(&outer, &inner) != 0) tmq_ui_SetWidgetFocusable(l->children[k], flag);
  }
  return 0;
}

int32_t tmq_ui_LayerMarkDirtyInRect(TmqUiHandle layer, const TmqUiRect* rect) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || rect == nullptr) return 0;
  if ((l->widget.state & TMQ_UI_VISIBLE) == 0) {
    // A hidden layer draws nothing, so the marks on its widgets are cleared instead of adding to a
    // redraw.
    for (uint16_t k = 0; k < l->count; ++k) tmq_ui_Ops(l->children[k])->SetDirty(l->children[k], 0);
    return 0;
  }
  TmqUiArea target{};
  tmq_ui_BoundsToArea(rect, &target);
  int32_t marked = 0;
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiHandle w = l->children[k];
    if (tmq_ui_Ops(w)->IsVisible(w) == 0) continue;
    TmqUiArea own{}, common{};
    tmq_ui_BoundsToArea(&tmq_ui_Widget(w)->item.bounds, &own);
    // A widget that is already dirty counts even outside the rectangle, so the result covers both
    // old and new marks among the visible widgets.
    if ((tmq_ui_Widget(w)->state & TMQ_UI_DIRTY) != 0 || tmq_ui_IntersectAreas(&own, &target, &common) != 0) {
      tmq_ui_Ops(w)->SetDirty(w, 1);
      ++marked;
    }
  }
  return marked;
}

int32_t tmq_ui_LayerRemoveRunTimeWidgets(TmqUiHandle layer) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  while (l->count > 0) {
    TmqUiHandle top = l->children[l->count - 1];
    // Takes run-time widgets off the top until another kind appears; one lying beneath a widget of
    // another kind stays.
    if (tmq_ui_Ops(top)->item.GetSubType(top) != kRunTimeSubType) break;
    tmq_ui_FreeRunTimeControl(l->widget.owner, top);
    --l->count;
  }
  return 0;
}

namespace {

// A label of any label class in scrolling mode, and its scroller.
TmqLabel* scrolling_label(TmqUiHandle w) {
  const int32_t type = tmq_ui_TypeOf(w);
  // This test has to come first, because tmq_ui_GetLabelData accepts a control of any class. The
  // label returned may still have no scroller.
  if (type != TMQ_CTL_LABEL && type != TMQ_CTL_LABEL25 && type != TMQ_CTL_IMAGE_LABEL) return nullptr;
  TmqLabel* label = nullptr;
  if (tmq_ui_GetLabelData(w, &label) != 0 || label == nullptr || label->textMode != kLabelScrolling) return nullptr;
  return label;
}

}  // namespace

void tmq_ui_LayerControlScrollers(TmqUiHandle layer, int32_t command) {
  TmqLayer* l = LY(layer);
  // Any widget can be passed, as the command does nothing for one that is neither a scrolling
  // label nor a list box.
  for (uint16_t k = 0; l != nullptr && k < l->count; ++k) tmq_ui_LabelScrollerCommand(l->children[k], command);
}

TmqUiHandle tmq_ui_LayerFindScroller(TmqUiHandle layer) {
  TmqLayer* l = LY(layer);
  for (uint16_t k = 0; l != nullptr && k < l->count; ++k) {
    const TmqLabel* label = scrolling_label(l->children[k]);
    // A hidden or disabled label counts here, in contrast to tmq_ui_LayerFindScrollingLabel.
    if (label != nullptr && label->scroller != nullptr) return label->scroller;
  }
  return nullptr;
}

TmqUiHandle tmq_ui_LayerFindScrollingLabel(TmqUiHandle layer) {
  TmqLayer* l = LY(layer);
  for (uint16_t k = 0; l != nullptr && k < l->count; ++k) {
    TmqUiHandle w = l->children[k];
    if (scrolling_label(w) != nullptr && tmq_ui_Ops(w)->IsVisible(w) != 0 && tmq_ui_Ops(w)->IsEnabled(w) != 0) return w;
  }
  return nullptr;
}

namespace {

// The explicit focus link of a widget in a direction (up, down, left, right),
// -1 none.
int32_t focus_link(TmqUiHandle w, int32_t direction) {
  const TmqWidget* wd = tmq_ui_Widget(w);
  if (wd == nullptr) return -1;
  // The links are stored as left, right, up, down, while the directions come as 1 up, 2 down, 4
  // left and 8 right, hence the crossed indexes.
  switch (direction) {
    case 1:
      return wd->focusLinks[2];
    case 2:
      return wd->focusLinks[3];
    case 4:
      return wd->focusLinks[0];
    case 8:
      return wd->focusLinks[1];
    default:
      return -1;
  }
}

// Focus indexes grow downwards and to the right, so up and left search for smaller ones.
bool looks_lower(int32_t direction) { return direction == 1 || direction == 4; }

// fromRoot is left out as well as from: the search may start at a part inside a larger widget, and
// that widget must not be offered as the next stop.
bool is_candidate(TmqUiHandle w, TmqUiHandle from, TmqUiHandle fromRoot) {
  return w != from && w != fromRoot && tmq_ui_IsFocusable(w) != 0;
}

}  // namespace

// The exact search wants the index itself and follows links from there; the nearest one takes the
// closest index in the direction: from 4 among 2, 6 and 9, down finds 6 and up finds 2. A hit
// returns 0 and writes the index back, and a search without a hit gives -1.
int32_t tmq_ui_LayerFindFocusByIndex(TmqUiHandle layer, TmqUiHandle from, int32_t* index, int32_t direction,
                                     TmqUiHandle* found, int32_t exact, int32_t* lowest, TmqUiHandle* lowestWidget,
                                     int32_t* highest, TmqUiHandle* highestWidget) {
  TmqLayer* l = LY(layer);
  // -1 means "no link" to the exact search; to the nearest search it is the
  // index before the first, which a move up or left from index 0 asks for, and
  // the page still needs the lowest and highest indexes to wrap around.
  if (l == nullptr || from == nullptr || index == nullptr || (exact != 0 && *index == -1)) return TMQ_UI_NULL_ARGUMENT;
  if ((l->widget.state & TMQ_UI_VISIBLE) == 0) return -1;
  if (exact != 0) {
    // Links of widgets that cannot take the focus are followed; a circle of
    // them ends once every widget could have been passed.
    for (uint32_t steps = 0; *index != -1 && steps <= l->count; ++steps) {
      TmqUiHandle w = nullptr;
      for (uint16_t k = 0; k < l->count && w == nullptr; ++k)
        if (tmq_ui_Ops(l->children[k])->GetFocusIndex(l->children[k]) == *index) w = l->children[k];
      if (w == nullptr) return -1;
      // Going down from a widget 3 that cannot take the focus and has 6 as its down link, the
      // search goes on with 6.
      if (tmq_ui_IsFocusable(w) != 0) {
        if (found != nullptr) *found = w;
        return 0;
      }
      *index = focus_link(w, direction);
    }
    return -1;
  }
  TmqUiHandle fromRoot = tmq_ui_RootBelowLayer(from);
  TmqUiHandle best = nullptr;
  int32_t bestIndex = 0;
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiHandle w = l->children[k];
    const int32_t f = tmq_ui_Ops(w)->GetFocusIndex(w);
    if (f < 0 || !is_candidate(w, from, fromRoot)) continue;
    // The lowest and highest are improved, not reset, so a caller can carry them from layer to
    // layer and must give them a start value.
    if (lowest != nullptr && f < *lowest) {
      *lowest = f;
      if (lowestWidget != nullptr) *lowestWidget = w;
    }
    if (highest != nullptr && f > *highest) {
      *highest = f;
      if (highestWidget != nullptr) *highestWidget = w;
    }
    // An exact hit ends the loop, so the lowest and highest may then be incomplete; they serve for
    // wrapping around when nothing is found.
    if (f == *index) {
      best = w, bestIndex = f;
      break;
    }
    const bool qualifies = looks_lower(direction) ? f < *index : f > *index;
    // The strict comparisons keep the widget met first when two share an index.
    const bool nearer = best == nullptr || (looks_lower(direction) ? f > bestIndex : f < bestIndex);
    if (qualifies && nearer) best = w, bestIndex = f;
  }
  if (best == nullptr) return -1;
  *index = bestIndex;
  if (found != nullptr) *found = best;
  return 0;
}

// best and second with their distances are both input and output, so the search can run over
// several layers and keep the two leading candidates. The result tells whether this layer changed
// either.
int32_t tmq_ui_LayerFindFocusByDirection(TmqUiHandle layer, TmqUiHandle from, int32_t direction, TmqUiHandle* best,
                                         double* bestDistance, TmqUiHandle* second, double* secondDistance) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || best == nullptr || bestDistance == nullptr || second == nullptr || secondDistance == nullptr ||
      (l->widget.state & TMQ_UI_VISIBLE) == 0)
    return 0;
  TmqUiHandle fromRoot = tmq_ui_RootBelowLayer(from);
  int32_t improved = 0;
  auto offer = [&](TmqUiHandle w) {
    TmqUiHandle b = *best, s = *second;
    tmq_ui_CompareFocusCandidate(from, w, direction, best, bestDistance, second, secondDistance);
    if (*best != b || *second != s) improved = 1;
  };
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiHandle w = l->children[k];
    if (!is_candidate(w, from, fromRoot)) continue;
    switch (tmq_ui_TypeOf(w)) {
      case TMQ_CTL_BLANK_AREA:
        break;
      case TMQ_CTL_LIST_BOX:
        improved |= tmq_ui_ListOfferFocusCandidates(w, from, direction, best, bestDistance, second, secondDistance);
        break;
      // The dialog itself is not offered; its buttons 1 to 4 stand in for it, without the one the
      // move starts from.
      case TMQ_CTL_DIALOG_BOX:
        for (int32_t b = 1; b <= 4; ++b) {
          TmqUiHandle button = ops<TmqDialogBoxOps>(w)->GetButton(w, b);
          if (button != nullptr && button != from && tmq_ui_IsFocusable(button) != 0) offer(button);
        }
        break;
      default:
        offer(w);
        break;
    }
  }
  return improved;
}

// ---- redraw building blocks ----

namespace {

bool changed(const TmqLayer* l, TmqUiHandle w) {
  // A dirty layer makes every widget in it count as changed.
  return (l->widget.state & TMQ_UI_DIRTY) != 0 || tmq_ui_Ops(w)->IsDirty(w) != 0;
}

// What a changed map viewport or label variant means: 2 a full redraw, or,
// while the top page draws on the alternate window, a flag (1 the viewport,
// 2 the label variant) and 0. -1 for every other widget.
int32_t note_special(TmqUiHandle w, TmqLayerDirtyScan* scan) {
  const int32_t type = tmq_ui_TypeOf(w);
  if (type != TMQ_CTL_BLANK_AREA && type != TMQ_CTL_LABEL25) return -1;
  // Noted before the full redraw is asked for, so the caller learns of the viewport in both cases.
  if (type == TMQ_CTL_BLANK_AREA) scan->blankArea = w;
  if (scan->alternate == 0) return 2;
  if (type == TMQ_CTL_BLANK_AREA) {
    scan->flags |= 1;
  } else {
    scan->flags |= 2;
    scan->labelVariant = w;
  }
  return 0;
}

// The screen a layer's page covers: the owner page's bounds, else the layer's.
TmqUiArea screen_of(const TmqLayer* l) {
  TmqUiArea a{};
  const TmqUiRect& b = l->ownerPage != nullptr ? tmq_ui_Item(l->ownerPage)->bounds : l->widget.item.bounds;
  tmq_ui_BoundsToArea(&b, &a);
  return a;
}

bool append_redraw(TmqUiHandle target, TmqUiHandle w) {
  TmqWidget* t = tmq_ui_Widget(target);
  uintptr_t* array = t->redrawList;
  // Slot 0 holds the number of entries and the entries follow from slot 1, so the array needs one
  // slot more than chainLength. With 2 entries the next goes to slot 3.
  if (array == nullptr || array[0] >= t->chainLength) return false;
  array[1 + array[0]] = reinterpret_cast<uintptr_t>(w);
  ++array[0];
  return true;
}

}  // namespace

namespace {

// Hands every changed widget of the layer but the map viewport and label
// variants to `take` with its area; 2 (a full redraw) as soon as one of those
// asks for it or `take` answers false, else 0.
template <typename Take>
int32_t walk_changed(const TmqLayer* l, TmqLayerDirtyScan* scan, Take take) {
  for (uint16_t k = 0; k < l->count; ++k) {
    TmqUiHandle w = l->children[k];
    if (!changed(l, w)) continue;
    const int32_t special = note_special(w, scan);
    if (special == 2) return 2;
    if (special == 0) continue;
    if (!take(w, tmq_ui_WidgetArea(w))) return 2;
  }
  return 0;
}

}  // namespace

int32_t tmq_ui_LayerDirtyBounds(TmqUiHandle layer, TmqUiArea* out, TmqLayerDirtyScan* scan) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || out == nullptr || scan == nullptr) return 0;
  // Tells the first area from the rest, since what out holds at the start is not part of the
  // result. The answer is 0 with nothing collected, 1 with the joined area in out and 2 for a full
  // redraw, when out may cover just some of the changes.
  bool collected = false;
  const int32_t full = walk_changed(l, scan, [&](TmqUiHandle, const TmqUiArea& a) {
    if (collected)
      tmq_ui_JoinArea(out, a);
    else
      *out = a;
    collected = true;
    return true;
  });
  if (full != 0) return full;
  return collected ? 1 : 0;
}

int32_t tmq_ui_LayerCollectDirty(TmqUiHandle layer, TmqUiHandle* chain, TmqLayerDirtyScan* scan) {
  TmqLayer* l = LY(layer);
  if (l == nullptr || chain == nullptr || scan == nullptr) return 0;
  const TmqUiArea screen = screen_of(l);
  const int32_t full = walk_changed(l, scan, [&](TmqUiHandle w, const TmqUiArea& a) {
    // A changed widget that covers the whole screen turns the pass into a full redraw, except
    // while the alternate window is in use.
    if (scan->alternate == 0 && tmq_ui_AreaContains(&a, &screen) != 0) return false;
    // Upper widgets end up ahead of lower ones, as each goes to the front.
    tmq_ui_PushFront(chain, w);
    return true;
  });
  if (full != 0) return full;
  // The chain can carry widgets from layers done before, so 1 does not have to mean that this
  // layer added one.
  return *chain != nullptr ? 1 : 0;
}

int32_t tmq_ui_LayerCollectOverlaps(TmqUiHandle layer, TmqUiHandle target, const TmqUiArea* rect, int32_t alternate,
                                    int32_t* stop, int32_t* found) {
  TmqLayer* l = LY(layer);
  if (l == nullptr) {
    if (stop != nullptr) *stop = 1;
    return 0;
  }
  TmqWidget* t = tmq_ui_Widget(target);
  if (t == nullptr || rect == nullptr || stop == nullptr || found == nullptr || t->redrawList == nullptr ||
      t->chainLength == 0)
    return 0;
  // From the top down, because what overlaps the area has to be drawn again until something opaque
  // hides the rest.
  for (uint16_t k = l->count; k-- > 0;) {
    TmqUiHandle w = l->children[k];
    const int32_t type = tmq_ui_TypeOf(w);
    if (alternate != 0 && (type == TMQ_CTL_BLANK_AREA || type == TMQ_CTL_LABEL25)) continue;
    const bool shown = tmq_ui_Ops(w)->IsVisible(w) != 0;
    const bool opaque = tmq_ui_IsTransparent(w) == 0;
    if (w == target) {
      tmq_ui_Ops(w)->SetDirty(w, 1);
      append_redraw(target, w);
      *found = 1;
      // Nothing below a visible opaque target shows through it, so the walk can end here.
      if (shown && opaque) {
        *stop = 1;
        break;
      }
      continue;
    }
    if (!shown) continue;
    const TmqUiArea own = tmq_ui_WidgetArea(w);
    TmqUiArea common{};
    if (tmq_ui_IntersectAreas(&own, rect, &common) == 0) continue;
    tmq_ui_Ops(w)->SetDirty(w, 1);
    append_redraw(target, w);
    if (opaque && tmq_ui_AreaContains(&own, rect) != 0) {
      *stop = 1;
      // The target has not come up yet, so it is hidden beneath this widget and need not be drawn.
      if (*found == 0) tmq_ui_Ops(target)->SetDirty(target, 0);
      break;
    }
  }
  // The list may already hold entries from layers above, which are counted here too.
  return static_cast<int32_t>(t->redrawList[0]);
}

// ---- building from a layout ----

namespace {

// A list's rows come from its first row template, whose content layer the
// template names by the layer's user value.
constexpr int64_t kListTemplateCount = 960;
constexpr int64_t kListFirstTemplate = 964;
constexpr int64_t kRowContentLayer = 224;

void build_list_rows(TmqUiHandle page, TmqUiHandle list, const ByteSpan& blob, size_t at, uint32_t size) {
  const auto base = static_cast<int64_t>(at);
  // The id of the row layer lies at 964 + 224 = 1188 and is 4 bytes long, so the record needs at
  // least 1192 bytes.
  if (page == nullptr || blob.u32(base + kListTemplateCount) == 0 || size < kListFirstTemplate + kRowContentLayer + 4)
    return;
  const uint32_t id = blob.u32(base + kListFirstTemplate + kRowContentLayer);
  if (id == 0) return;
  // The row layer has to be on the page by now; if it is not found, the list gets no rows here.
  TmqUiHandle rows = tmq_ui_PageOps(page)->FindLayerById(page, id);
  if (rows != nullptr) tmq_ui_ListBuildRows(list, blob.data + at, rows);
}

bool first_pressable_type(int32_t type) {
  return type == TMQ_CTL_BUTTON || type == TMQ_CTL_RADIO_BUTTON || type == TMQ_CTL_CHECK_BOX ||
         type == TMQ_CTL_LIST_BOX || type == TMQ_CTL_STATE_BUTTON;
}

}  // namespace

int32_t tmq_ui_LayerBuildWidgets(TmqUiHandle layer, TmqUiHandle page, const uint8_t* blob, size_t size, size_t first,
                                 uint32_t count, TmqLayerBuildNotes* notes) {
  TmqLayer* l = LY(layer);
  if (layer == nullptr || blob == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr || (l->children == nullptr && !allocate_children(l, l->capacity))) return TMQ_UI_BAD_STATE;
  const ByteSpan data(blob, size);
  const auto window = static_cast<int32_t>(l->widget.userData);
  int32_t lowest = INT32_MAX;
  size_t at = first;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t n = tmq_ui_LayoutRecordSize(blob, size, at);
    if (n == 0) return TMQ_UI_BAD_STATE;  // a record the reader cannot step past
    const int32_t type =
        static_cast<int32_t>(data.u32(static_cast<int64_t>(at) + tmq_layout::kTypeWord) & TMQ_UI_TYPE_ID_MASK);
    TmqUiHandle w = tmq_ui_CreateFromLayout(l->widget.owner, type, blob + at, window);
    // A record that yields no widget is stepped over and the rest are still built; a full layer,
    // by contrast, ends the build with the widgets so far in place.
    if (w != nullptr) {
      if (type == TMQ_CTL_LIST_BOX || type == TMQ_CTL_RUN_LIST) build_list_rows(page, w, data, at, n);
      tmq_ui_Ops(w)->SetUserData(w, l->widget.userData);
      tmq_ui_Ops(w)->SetDirty(w, 1);
      if (layer_AddWidget(layer, w) != 0) return TMQ_UI_NULL_ARGUMENT;
      tmq_ui_SetParent(w, layer);
      if (static_cast<int32_t>(tmq_ui_GetBinding(w)) > 0) tmq_ui_RegisterBinding(l->widget.owner, w);
      if (notes != nullptr) {
        if (notes->firstPressable == nullptr && first_pressable_type(type)) notes->firstPressable = w;
        const int32_t index = tmq_ui_Ops(w)->GetFocusIndex(w);
        // With equal indexes the widget met first stays, and one with a negative index is not
        // considered.
        if (index >= 0 && index < lowest) notes->lowestFocus = w, lowest = index;
      }
    }
    at += n;
  }
  return 0;
}
