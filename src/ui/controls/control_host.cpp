// The control host: arena allocation, text buffers, focus holder, radio groups,
// current rows, present callback, hooks and binding groups.
#include "ui/controls/control_host.h"

#include <cstring>

#include "core/port_api.h"
#include "ui/controls/control_classes.h"
#include "ui/model/ui_model.h"

namespace {

// Blocks in the arena start on this boundary so that the pointers inside
// controls are aligned; the arena counts the padding as used.
constexpr uint32_t kArenaAlign = alignof(void*);

TmqControlHostData* D(TmqControlHost* host) { return host != nullptr ? &host->data : nullptr; }

bool is_blank_area(TmqUiHandle w) { return tmq_ui_TypeOf(w) == TMQ_CTL_BLANK_AREA; }

void send_focus_lost(TmqUiHandle w) {
  TmqUiEvent lost{};
  lost.kind = TMQ_UI_EV_FOCUS;
  lost.state = TMQ_UI_FOCUS_LOST;
  tmq_ui_Ops(w)->HandleInput(w, &lost);
}

int32_t host_SetFocus(TmqControlHost* host, TmqUiHandle widget) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqUiHandle old = d->focus;
  d->focus = widget;
  if (widget != nullptr && !is_blank_area(widget)) tmq_ui_Ops(widget)->SetDirty(widget, 1);
  if (old != nullptr && old != widget && !is_blank_area(old)) {
    tmq_ui_Ops(old)->SetDirty(old, 1);
    send_focus_lost(old);
  }
  return 0;
}

void* host_AllocText(TmqControlHost* host, uint16_t* count) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return nullptr;
  const uint32_t capacity = count != nullptr && *count != 0 ? *count : d->defaultCapacity;
  const uint32_t bytes = (capacity * 2 + 3) & ~3u;
  const uint32_t budget = static_cast<uint32_t>(d->textSlots) * d->defaultCapacity * 2;
  if (budget < d->textUsed + bytes) return nullptr;
  void* buffer = tmq_ui_HostAlloc(host, bytes);
  if (buffer != nullptr) {
    d->textUsed += bytes;
    if (count != nullptr) *count = static_cast<uint16_t>(capacity);
  }
  return buffer;
}

uint32_t* host_AllocWords(TmqControlHost* host, uint16_t count) {
  return static_cast<uint32_t*>(tmq_ui_HostAlloc(host, static_cast<uint32_t>(count) * 4));
}

// Puts a widget showing the pressed state back to released.
bool release_pressed(TmqUiHandle w) {
  if (w == nullptr || tmq_ui_GetButtonState(w) != TMQ_UI_BUTTON_PRESSED) return false;
  tmq_ui_Ops(w)->SetDirty(w, 1);
  tmq_ui_SetButtonState(w, TMQ_UI_BUTTON_RELEASED);
  return true;
}

int32_t host_ResetPressed(TmqControlHost* host) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return 0;
  bool changed = false;
  if (d->focus != nullptr && !is_blank_area(d->focus)) changed |= release_pressed(d->focus);
  for (int32_t i = 0; i < d->checkedCount; ++i) changed |= release_pressed(d->checkedRadios[i]);
  return changed ? 1 : 0;
}

int32_t host_Present(TmqControlHost* host, const TmqUiArea* area, int32_t flag) {
  TmqControlHostData* d = D(host);
  if (d == nullptr || d->present == nullptr) return TMQ_UI_BAD_STATE;
  return d->present(d->presentUser, area, flag);
}

}  // namespace

int32_t tmq_ui_InitControlHost(TmqControlHost* host, void* arena, uint32_t size) {
  if (host == nullptr) return TMQ_UI_NULL_ARGUMENT;
  tmq_ui_InitHostData(host);
  host->ops.SetFocus = host_SetFocus;
  host->ops.AllocText = host_AllocText;
  host->ops.AllocWords = host_AllocWords;
  host->ops.ResetPressed = host_ResetPressed;
  host->ops.Present = host_Present;
  host->ops.Alloc = tmq_ui_HostAlloc;
  tmq_ui_SetHostArena(host, arena, size);
  return 0;
}

int32_t tmq_ui_InitHostData(TmqControlHost* host) {
  if (host == nullptr) return TMQ_UI_BAD_STATE;
  host->data = TmqControlHostData{};
  host->data.textSlots = 100;
  host->data.defaultCapacity = 32;
  return 0;
}

int32_t tmq_ui_SetHostArena(TmqControlHost* host, void* base, uint32_t size) {
  if (host == nullptr) return TMQ_UI_NULL_ARGUMENT;
  host->data.arenaBase = static_cast<uint8_t*>(base);
  host->data.arenaSize = size;
  host->data.arenaUsed = 0;
  host->data.checkedCount = 0;
  return 0;
}

int32_t tmq_ui_GetHostData(TmqControlHost* host, TmqControlHostData** out) {
  if (host == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (out != nullptr) *out = &host->data;
  return 0;
}

void* tmq_ui_HostAlloc(TmqControlHost* host, uint32_t size) {
  TmqControlHostData* d = D(host);
  if (d == nullptr || size == 0 || d->arenaBase == nullptr) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(d->arenaBase) + d->arenaUsed;
  const uint32_t pad = static_cast<uint32_t>((kArenaAlign - at % kArenaAlign) % kArenaAlign);
  if (d->arenaUsed > d->arenaSize || pad > d->arenaSize - d->arenaUsed || size > d->arenaSize - d->arenaUsed - pad)
    return nullptr;
  uint8_t* p = d->arenaBase + d->arenaUsed + pad;
  std::memset(p, 0, size);
  d->arenaUsed += pad + size;
  return p;
}

void* tmq_ui_HeapAllocZeroed(uint32_t size) {
  if (size == 0) return nullptr;
  void* p = tmq_port_Alloc(size);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void tmq_ui_HeapFree(void* block) {
  if (block != nullptr) tmq_port_Free(block);
}

uint32_t tmq_ui_HostSpaceUsed(TmqControlHost* host) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return 0;
  const uint32_t budget = static_cast<uint32_t>(d->textSlots) * d->defaultCapacity * 2;
  return budget + d->arenaUsed - d->textUsed;
}

uint16_t tmq_ui_GetDefaultTextCapacity(TmqControlHost* host) {
  TmqControlHostData* d = D(host);
  return d != nullptr && d->defaultCapacity != 0 ? d->defaultCapacity : 32;
}

TmqUiHandle tmq_ui_GetFocus(TmqControlHost* host) { return host != nullptr ? host->data.focus : nullptr; }

int32_t tmq_ui_ClearFocus(TmqControlHost* host, TmqUiHandle widget) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqUiHandle holder = d->focus;
  if (holder != nullptr && (widget == nullptr || widget == holder) && !is_blank_area(holder)) {
    tmq_ui_Ops(holder)->SetDirty(holder, 1);
    send_focus_lost(holder);
    d->focus = nullptr;
  }
  return 0;
}

int32_t tmq_ui_FindCheckedRadio(TmqControlHost* host, int32_t group) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return -1;
  for (int32_t i = 0; i < d->checkedCount; ++i)
    if (tmq_ui_RadioGroup(d->checkedRadios[i]) == group) return i;
  return -1;
}

int32_t tmq_ui_CheckRadio(TmqControlHost* host, TmqUiHandle radio) {
  if (host == nullptr || radio == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqControlHostData* d = D(host);
  tmq_ui_Ops(radio)->SetDirty(radio, 1);
  const int32_t at = tmq_ui_FindCheckedRadio(host, tmq_ui_RadioGroup(radio));
  if (at < 0) {
    if (d->checkedCount >= TMQ_UI_HOST_LISTED) return TMQ_UI_BAD_STATE;
    d->checkedRadios[d->checkedCount++] = radio;
    return 0;
  }
  TmqUiHandle old = d->checkedRadios[at];
  if (old != radio) {
    tmq_ui_SetToggleChecked(old, 0);
    tmq_ui_Ops(old)->SetDirty(old, 1);
    d->checkedRadios[at] = radio;
  }
  return 0;
}

int32_t tmq_ui_FindCurrentRowIndex(TmqControlHost* host, TmqUiHandle row) {
  TmqControlHostData* d = D(host);
  if (d == nullptr || row == nullptr) return -1;
  TmqUiHandle list = tmq_ui_Ops(row)->GetParent(row);
  for (int32_t i = 0; i < d->currentCount; ++i)
    if (tmq_ui_Ops(d->currentRows[i])->GetParent(d->currentRows[i]) == list) return i;
  return -1;
}

int32_t tmq_ui_SetCurrentRow(TmqControlHost* host, TmqUiHandle row) {
  if (host == nullptr || row == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqControlHostData* d = D(host);
  const int32_t at = tmq_ui_FindCurrentRowIndex(host, row);
  if (at >= 0) {
    d->currentRows[at] = row;
    return 0;
  }
  if (d->currentCount >= TMQ_UI_HOST_LISTED) return TMQ_UI_BAD_STATE;
  d->currentRows[d->currentCount++] = row;
  return 0;
}

TmqUiHandle tmq_ui_FindCurrentRow(TmqControlHost* host, TmqUiHandle list) {
  TmqControlHostData* d = D(host);
  if (d == nullptr) return nullptr;
  for (int32_t i = 0; i < d->currentCount; ++i)
    if (tmq_ui_Ops(d->currentRows[i])->GetParent(d->currentRows[i]) == list) return d->currentRows[i];
  return nullptr;
}

int32_t tmq_ui_SetPresentCallback(TmqControlHost* host, TmqUiPresentFn fn) {
  if (host == nullptr) return TMQ_UI_BAD_STATE;
  host->data.present = fn;
  return 0;
}

int32_t tmq_ui_SetPresentUser(TmqControlHost* host, uintptr_t value) {
  if (host == nullptr) return TMQ_UI_BAD_STATE;
  host->data.presentUser = value;
  return 0;
}

int32_t tmq_ui_HasBlankArea(TmqControlHost* host) {
  return host != nullptr && (host->data.flags & TMQ_UI_HOST_BLANK_AREA) != 0 ? 1 : 0;
}

int32_t tmq_ui_SetBlankAreaFlag(TmqControlHost* host, int32_t flag) {
  if (host == nullptr) return TMQ_UI_BAD_STATE;
  host->data.flags =
      flag != 0 ? (host->data.flags | TMQ_UI_HOST_BLANK_AREA) : (host->data.flags & ~TMQ_UI_HOST_BLANK_AREA);
  return 0;
}

int32_t tmq_ui_HasLabel25(TmqControlHost* host) {
  return host != nullptr && (host->data.flags & TMQ_UI_HOST_LABEL25) != 0 ? 1 : 0;
}

int32_t tmq_ui_SetCreateHook(TmqControlHost* host, TmqUiCreateHookFn fn) {
  if (host == nullptr) return TMQ_UI_BAD_STATE;
  host->data.createHook = fn;
  return 0;
}

int32_t tmq_ui_CallCreateHook(TmqControlHost* host, const uint8_t* record, int32_t windowId, TmqUiHandle* out) {
  if (host == nullptr || host->data.createHook == nullptr) return 0;
  return host->data.createHook(host, record, windowId, out);
}

int32_t tmq_ui_SetApplyHook(TmqControlHost* host, TmqUiApplyHookFn fn) {
  if (host == nullptr) return TMQ_UI_BAD_STATE;
  host->data.applyHook = fn;
  return 0;
}

int32_t tmq_ui_CallApplyHook(TmqControlHost* host, TmqUiHandle widget, const uint8_t* record) {
  if (host == nullptr || host->data.applyHook == nullptr) return 0;
  return host->data.applyHook(host, widget, record);
}

TmqBindingNode* tmq_ui_AllocBindingNode(TmqControlHost* host) {
  auto* node = static_cast<TmqBindingNode*>(tmq_ui_HostAlloc(host, sizeof(TmqBindingNode)));
  if (node != nullptr) node->key = 0;
  return node;
}

int32_t tmq_ui_RegisterBinding(TmqControlHost* host, TmqUiHandle widget) {
  const uintptr_t key = tmq_ui_GetBinding(widget);
  if (host == nullptr || static_cast<int32_t>(key) <= 0) return 0;
  TmqBindingNode* group = host->data.groups;
  while (group != nullptr && group->key != key) group = group->next;
  if (group == nullptr) {
    group = tmq_ui_AllocBindingNode(host);
    if (group == nullptr) return TMQ_UI_BINDING_FULL;
    group->key = key;
    group->next = host->data.groups;
    host->data.groups = group;
  }
  if (tmq_ui_IsPressable(widget) != 0) {
    group->widget = widget;
    return 0;
  }
  TmqBindingNode* member = tmq_ui_AllocBindingNode(host);
  if (member == nullptr) return TMQ_UI_BINDING_FULL;
  member->key = key;
  member->widget = widget;
  member->next = group->members;
  group->members = member;
  return 0;
}

int32_t tmq_ui_ResolveBindings(TmqControlHost* host) {
  if (host == nullptr) return TMQ_UI_NULL_ARGUMENT;
  for (TmqBindingNode* g = host->data.groups; g != nullptr; g = g->next) {
    // A member whose group has no pressable widget is left unbound: its key
    // must not stay in the word that is read as a widget handle.
    for (TmqBindingNode* m = g->members; m != nullptr; m = m->next)
      tmq_ui_Ops(m->widget)->SetBinding(m->widget, g->widget);
  }
  return 0;
}

namespace {
uint32_t g_pages_closed = 0;  // HMI thread only
}  // namespace

uint32_t tmq_ui_PagesClosed() { return g_pages_closed; }
void tmq_ui_NotePageClosed() { ++g_pages_closed; }
