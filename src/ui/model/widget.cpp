// The base widget: visibility, enabled and dirty state, alpha, image reference,
// focus data, window, handlers and the sibling chain, with slots 5 and 8-41.
#include <cstring>

#include "ui/controls/control_host.h"
#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "util/byte_io.h"

namespace {

TmqWidget* W(TmqUiHandle h) { return tmq_ui_Widget(h); }

int32_t mark_dirty(TmqWidget* w) {
  w->state |= TMQ_UI_DIRTY;
  return 0;
}

int32_t flag_of(TmqUiHandle h, uint32_t bit) {
  TmqWidget* w = W(h);
  return w != nullptr ? ((w->state & bit) != 0 ? 1 : 0) : TMQ_UI_BAD_STATE;
}

// Stores a flag; marks the widget dirty when it changes.
int32_t set_flag(TmqUiHandle h, uint32_t bit, int32_t flag) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  const bool now = (w->state & bit) != 0;
  if (now != (flag != 0)) {
    w->state ^= bit;
    mark_dirty(w);
  }
  return 0;
}

int32_t widget_SetBounds(TmqUiHandle h, const TmqUiRect* b) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  if (std::memcmp(&w->item.bounds, b, sizeof(TmqUiRect)) != 0) {
    w->item.bounds = *b;
    mark_dirty(w);
  }
  return 0;
}

int32_t widget_IsVisible(TmqUiHandle h) { return flag_of(h, TMQ_UI_VISIBLE); }
int32_t widget_SetVisible(TmqUiHandle h, int32_t f) { return set_flag(h, TMQ_UI_VISIBLE, f); }
int32_t widget_IsEnabled(TmqUiHandle h) { return flag_of(h, TMQ_UI_ENABLED); }
int32_t widget_SetEnabled(TmqUiHandle h, int32_t f) { return set_flag(h, TMQ_UI_ENABLED, f); }
int32_t widget_IsDirty(TmqUiHandle h) { return flag_of(h, TMQ_UI_DIRTY); }

int32_t widget_SetDirty(TmqUiHandle h, int32_t flag) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  if (flag != 0) {
    w->state |= TMQ_UI_DIRTY;
  } else {
    w->state &= ~TMQ_UI_DIRTY;
  }
  if (flag == 1 && w->parent != nullptr) return tmq_ui_Ops(w->parent)->SetDirty(w->parent, 1);
  return 0;
}

int32_t widget_GetFocusIndex(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->focusIndex : -1;
}
int32_t link(TmqUiHandle h, int k) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->focusLinks[k] : -1;
}
int32_t widget_GetFocusLeft(TmqUiHandle h) { return link(h, 0); }
int32_t widget_GetFocusRight(TmqUiHandle h) { return link(h, 1); }
int32_t widget_GetFocusUp(TmqUiHandle h) { return link(h, 2); }
int32_t widget_GetFocusDown(TmqUiHandle h) { return link(h, 3); }

int32_t widget_GetAlpha(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? static_cast<int32_t>(w->state & TMQ_UI_ALPHA_MASK) : 100;
}

int32_t widget_SetAlpha(TmqUiHandle h, int32_t alpha) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  const uint32_t a = static_cast<uint32_t>(alpha) & TMQ_UI_ALPHA_MASK;
  if ((w->state & TMQ_UI_ALPHA_MASK) != a) {
    w->state = (w->state & ~TMQ_UI_ALPHA_MASK) | a;
    mark_dirty(w);
  }
  return 0;
}

int32_t widget_GetImageRef(TmqUiHandle h, TmqImageRef* out) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  *out = w->image;
  if ((out->flags & TMQ_UI_IMAGE_FILL) != 0) tmq_ui_ResolveThemedValue(h, &out->fill);
  return 0;
}

int32_t widget_SetImageRef(TmqUiHandle h, const TmqImageRef* image) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  if (std::memcmp(&w->image, image, sizeof(TmqImageRef)) != 0) {
    w->image = *image;
    w->opaque = 0;
    mark_dirty(w);
  }
  // An explicitly set colour is a plain colour.
  if ((image->flags & TMQ_UI_IMAGE_FILL) != 0) w->item.typeBits &= ~TMQ_UI_THEMED_BIT;
  return 0;
}

uint32_t widget_GetUserData(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->userData : 0;
}

template <typename T, T TmqWidget::*field>
int32_t store(TmqUiHandle h, T value) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  w->*field = value;
  return 0;
}

int32_t widget_GetWindowId(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->windowId : 0;
}
TmqUiClickFn widget_GetClickHandler(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->click : nullptr;
}
TmqUiInputFn widget_GetInputHandler(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->input : nullptr;
}

TmqUiHandle widget_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqWidgetOps* ops = tmq_ui_Ops(h);
  if (h == nullptr || ops->IsVisible(h) == 0) return nullptr;
  TmqUiRect b;
  if (ops->item.GetBounds(h, &b) != 0) return nullptr;
  const int32_t px = x, py = y;
  if (px >= b.x && px <= b.x + b.width - 1 && py >= b.y && py <= b.y + b.height - 1) return h;
  return nullptr;
}

int32_t widget_Draw(TmqUiHandle h) {
  TmqWidget* w = W(h);
  if (w == nullptr || (w->state & TMQ_UI_VISIBLE) == 0) return 0;
  if (w->draw != nullptr) w->draw(h);
  return 1;
}

int32_t widget_Refresh(TmqUiHandle h) {
  if (h == nullptr) return TMQ_UI_BAD_STATE;
  const int32_t r = tmq_ui_Ops(h)->Draw(h);
  tmq_ui_Ops(h)->SetDirty(h, 0);
  return r;
}

TmqUiHandle widget_GetParent(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->parent : nullptr;
}

TmqUiArea* widget_GetRect(TmqUiHandle h, TmqUiArea* out) {
  TmqWidget* w = W(h);
  if (w == nullptr || out == nullptr) return nullptr;
  tmq_ui_BoundsToArea(&w->item.bounds, out);
  return out;
}

int32_t widget_StepInnerFocus(TmqUiHandle, TmqUiHandle, int32_t) { return 0; }

int32_t widget_SetBinding(TmqUiHandle h, TmqUiHandle pressable) {
  TmqWidget* w = W(h);
  if (w != nullptr) w->state &= ~TMQ_UI_BINDING_KEY;
  return store<uintptr_t, &TmqWidget::binding>(h, reinterpret_cast<uintptr_t>(pressable));
}

}  // namespace

TmqWidget* tmq_ui_Widget(TmqUiHandle h) { return h != nullptr ? static_cast<TmqWidget*>(h->instance) : nullptr; }

int32_t tmq_ui_GetWidgetData(TmqUiHandle h, TmqWidget** out) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (h->instance == nullptr) return TMQ_UI_BAD_STATE;
  if (out != nullptr) *out = static_cast<TmqWidget*>(h->instance);
  return 0;
}

uint32_t tmq_ui_WidgetBlockSize(TmqUiHandle, const void*) {
  return TMQ_UI_WIDGET_SLOTS * sizeof(void*) + sizeof(TmqWidget);
}

int32_t tmq_ui_InitWidgetOps(TmqWidgetOps* t) {
  if (t == nullptr) return TMQ_UI_NULL_ARGUMENT;
  t->item.SetBounds = widget_SetBounds;
  t->IsVisible = widget_IsVisible;
  t->SetVisible = widget_SetVisible;
  t->IsEnabled = widget_IsEnabled;
  t->SetEnabled = widget_SetEnabled;
  t->IsDirty = widget_IsDirty;
  t->SetDirty = widget_SetDirty;
  t->GetFocusIndex = widget_GetFocusIndex;
  t->GetFocusLeft = widget_GetFocusLeft;
  t->GetFocusRight = widget_GetFocusRight;
  t->GetFocusUp = widget_GetFocusUp;
  t->GetFocusDown = widget_GetFocusDown;
  t->GetAlpha = widget_GetAlpha;
  t->SetAlpha = widget_SetAlpha;
  t->GetImageRef = widget_GetImageRef;
  t->SetImageRef = widget_SetImageRef;
  t->GetUserData = widget_GetUserData;
  t->SetUserData = store<uint32_t, &TmqWidget::userData>;
  t->GetWindowId = widget_GetWindowId;
  t->SetWindowId = store<int32_t, &TmqWidget::windowId>;
  t->GetClickHandler = widget_GetClickHandler;
  t->SetClickHandler = store<TmqUiClickFn, &TmqWidget::click>;
  t->GetInputHandler = widget_GetInputHandler;
  t->SetInputHandler = store<TmqUiInputFn, &TmqWidget::input>;
  t->SetDrawHandler = store<TmqUiDrawFn, &TmqWidget::draw>;
  t->HitTest = widget_HitTest;
  t->HandleInput = tmq_ui_HandleInputStandard;
  t->Draw = widget_Draw;
  t->Refresh = widget_Refresh;
  t->GetParent = widget_GetParent;
  t->GetRect = widget_GetRect;
  t->SetPressHandler = store<TmqUiPressFn, &TmqWidget::press>;
  t->StepInnerFocus = widget_StepInnerFocus;
  t->SetBinding = widget_SetBinding;
  t->SetNotifyHandler = store<TmqUiNotifyFn, &TmqWidget::notify>;
  return 0;
}

int32_t tmq_ui_LoadImageRef(const uint8_t* field, TmqImageRef* out) {
  if (field == nullptr || out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  using namespace tmq_layout;
  const ByteSpan f(field, kImageSourceSize);
  out->flags = f.u16(kImgFlags);
  out->second = f.u16(kImgSecond);
  out->fill = f.u32(kImgFill);
  if ((out->flags & TMQ_UI_IMAGE_PICTURE) != 0) {
    // The picture id is written in decimal in the 12-byte text (strtol-like,
    // base 10, ending at the field's end when it has no terminator).
    int32_t i = 0;
    const uint8_t* s = field + kImgName;
    while (i < kImgNameSize && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < kImgNameSize && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    uint32_t v = 0;
    for (; i < kImgNameSize && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    out->picture = negative ? 0u - v : v;
  }
  out->extra = f.u32(kImgExtra);
  out->width = f.u16(kImgWidth);
  out->height = f.u16(kImgHeight);
  return 0;
}

int32_t tmq_ui_InitWidgetData(TmqUiHandle h, const uint8_t* record) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  w->item.size = tmq_ui_WidgetBlockSize;
  w->state = (w->state & ~(TMQ_UI_ENGAGED | TMQ_UI_FOCUS_WRAPS)) | TMQ_UI_VISIBLE | TMQ_UI_ENABLED | TMQ_UI_FOCUSABLE;
  w->opaque = 0;
  w->chainLength = 0;
  w->binding = 0;
  w->state &= ~TMQ_UI_BINDING_KEY;
  if (record == nullptr) return 0;
  using namespace tmq_layout;
  const ByteSpan r(record, kHeaderSize);
  w->focusIndex = r.i16(kFocusIndex);
  for (int k = 0; k < 4; ++k) w->focusLinks[k] = r.i16(kFocusIndex + 2 + 2 * k);
  w->state = (w->state & ~TMQ_UI_ALPHA_MASK) | (r.u8(kAlpha) & TMQ_UI_ALPHA_MASK);
  w->binding = r.u32(kBinding);
  if (w->binding != 0) w->state |= TMQ_UI_BINDING_KEY;
  tmq_ui_LoadImageRef(record + kImage, &w->image);
  w->opaque = 0;
  return 0;
}

int32_t tmq_ui_AttachWidget(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  TmqWidget* w = W(static_cast<TmqUiHandle>(rec->table));
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  w->owner = rec->owner;
  w->parent = rec->parent;
  w->windowId = rec->windowId;
  return 0;
}

int32_t tmq_ui_CreateWidgetBase(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  TmqUiCreateRecord item = *rec;
  if (item.instance == nullptr && item.table != nullptr)
    item.instance = static_cast<uint8_t*>(item.table) + TMQ_UI_WIDGET_SLOTS * sizeof(void*);
  if (tmq_ui_CreateItem(&item) != 0) return TMQ_UI_BASE_FAILED;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  tmq_ui_InitWidgetOps(tmq_ui_Ops(h));
  tmq_ui_InitWidgetData(h, rec->record);
  return tmq_ui_AttachWidget(rec);
}

TmqUiHandle tmq_ui_CloneWidget(TmqUiHandle h) {
  TmqWidget* w = W(h);
  if (w == nullptr || w->owner == nullptr || w->item.size == nullptr) return nullptr;
  const uint32_t size = w->item.size(nullptr, w);
  auto* copy = static_cast<uint8_t*>(tmq_ui_HostAlloc(w->owner, size));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, h, size);
  auto* c = reinterpret_cast<TmqUiHandle>(copy);
  c->instance = copy + (static_cast<uint8_t*>(h->instance) - reinterpret_cast<uint8_t*>(h));
  return c;
}

int32_t tmq_ui_SetParent(TmqUiHandle h, TmqUiHandle parent) {
  return store<TmqUiHandle, &TmqWidget::parent>(h, parent);
}
int32_t tmq_ui_SetFocusIndex(TmqUiHandle h, int16_t index) { return store<int16_t, &TmqWidget::focusIndex>(h, index); }

int32_t tmq_ui_ClearOpaque(TmqUiHandle h) { return store<uint8_t, &TmqWidget::opaque>(h, 0); }
int32_t tmq_ui_SetOpaque(TmqUiHandle h, int32_t hasTransparency) {
  return store<uint8_t, &TmqWidget::opaque>(h, hasTransparency != 0 ? 0 : 1);
}
int32_t tmq_ui_IsTransparent(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w == nullptr || w->opaque == 0 ? 1 : 0;
}

TmqUiHandle tmq_ui_GetNext(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->next : nullptr;
}

int32_t tmq_ui_SetNext(TmqUiHandle h, TmqUiHandle next) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  w->next = next;
  w->chainLength = 1 + (next != nullptr ? tmq_ui_GetChainLength(next) : 0);
  return 0;
}

int32_t tmq_ui_PushFront(TmqUiHandle* head, TmqUiHandle h) {
  if (head == nullptr || h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const int32_t r = tmq_ui_SetNext(h, *head);
  if (r == 0) *head = h;
  return r;
}

int32_t tmq_ui_SetChainLength(TmqUiHandle h, uint32_t length) {
  return store<uint32_t, &TmqWidget::chainLength>(h, length);
}
uint32_t tmq_ui_GetChainLength(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->chainLength : 0;
}

int32_t tmq_ui_SetRedrawList(TmqUiHandle h, uintptr_t* array) {
  return store<uintptr_t*, &TmqWidget::redrawList>(h, array);
}
int32_t tmq_ui_GetRedrawList(TmqUiHandle h, uintptr_t** out) {
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqWidget* w = W(h);
  *out = w != nullptr ? w->redrawList : nullptr;
  return w != nullptr ? 0 : TMQ_UI_BAD_STATE;
}
uintptr_t tmq_ui_RedrawListCount(const uintptr_t* array) { return array != nullptr ? array[0] : 0; }
uintptr_t* tmq_ui_RedrawListEnd(uintptr_t* array) { return array != nullptr ? array + 1 + array[0] : nullptr; }
uintptr_t* tmq_ui_ClearWord(uintptr_t* p) {
  if (p != nullptr) *p = 0;
  return p;
}

uintptr_t tmq_ui_GetBinding(TmqUiHandle h) {
  TmqWidget* w = W(h);
  return w != nullptr ? w->binding : 0;
}

TmqUiHandle tmq_ui_LinkedWidget(TmqUiHandle h) {
  TmqWidget* w = W(h);
  if (w == nullptr || (w->state & TMQ_UI_BINDING_KEY) != 0) return nullptr;
  return reinterpret_cast<TmqUiHandle>(w->binding);
}

namespace {

// A state bit set or cleared without marking the widget dirty.
int32_t put_bit(TmqUiHandle h, uint32_t bit, int32_t flag) {
  TmqWidget* w = W(h);
  if (w == nullptr) return TMQ_UI_BAD_STATE;
  w->state = flag != 0 ? (w->state | bit) : (w->state & ~bit);
  return 0;
}

// 1 when the bit is set; 0 when clear and on a bad handle.
int32_t has_bit(TmqUiHandle h, uint32_t bit) {
  TmqWidget* w = W(h);
  return w != nullptr && (w->state & bit) != 0 ? 1 : 0;
}

}  // namespace

int32_t tmq_ui_SetWidgetFocusable(TmqUiHandle h, int32_t flag) { return put_bit(h, TMQ_UI_FOCUSABLE, flag); }
int32_t tmq_ui_IsWidgetFocusableFlag(TmqUiHandle h) { return has_bit(h, TMQ_UI_FOCUSABLE); }
int32_t tmq_ui_IsEngaged(TmqUiHandle h) { return has_bit(h, TMQ_UI_ENGAGED); }
int32_t tmq_ui_ToggleEngaged(TmqUiHandle h) { return put_bit(h, TMQ_UI_ENGAGED, has_bit(h, TMQ_UI_ENGAGED) ^ 1); }
int32_t tmq_ui_SetFocusWraps(TmqUiHandle h, int32_t flag) { return put_bit(h, TMQ_UI_FOCUS_WRAPS, flag); }
int32_t tmq_ui_GetFocusWraps(TmqUiHandle h) { return has_bit(h, TMQ_UI_FOCUS_WRAPS); }

TmqUiHandle tmq_ui_GetRoot(TmqUiHandle h) {
  TmqUiHandle at = h;
  while (at != nullptr) {
    TmqUiHandle up = tmq_ui_Ops(at)->GetParent(at);
    if (up == nullptr) return at;
    at = up;
  }
  return nullptr;
}

TmqUiHandle tmq_ui_RootBelowLayer(TmqUiHandle h) {
  TmqUiHandle at = h;
  while (at != nullptr) {
    TmqUiHandle up = tmq_ui_Ops(at)->GetParent(at);
    if (up == nullptr || tmq_ui_TypeOf(up) == TMQ_CTL_LAYER) return at;
    at = up;
  }
  return nullptr;
}

int32_t tmq_ui_Notify(TmqUiHandle h, int32_t a, void* pointer, int32_t b, int32_t c) {
  TmqWidget* w = W(h);
  if (w == nullptr || w->notify == nullptr) return 0;
  w->notify(h, a, pointer, b, c);
  return 1;
}

int32_t tmq_ui_ResolveThemedValue(TmqUiHandle h, uint32_t* value) {
  if (W(h) == nullptr || value == nullptr || static_cast<int32_t>(*value) <= 0) return 0;
  TmqUiServices* s = tmq_ui_Services();
  return s->mapThemedId != nullptr ? s->mapThemedId(value) : 0;
}

int32_t tmq_ui_SetThemedColours(TmqUiHandle h, int32_t flag) {
  TmqUiItem* it = tmq_ui_Item(h);
  if (it == nullptr) return TMQ_UI_BAD_STATE;
  it->typeBits = flag != 0 ? (it->typeBits | TMQ_UI_THEMED_BIT) : (it->typeBits & ~TMQ_UI_THEMED_BIT);
  return 0;
}
