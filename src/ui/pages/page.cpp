// The page object: its table, its build from a layout blob (layers, their
// widgets through the control factory, the link table, the initial focus),
// lookups, focus, run-time widgets and its life-cycle calls.
#include "ui/pages/page.h"

#include <cstring>

#include "ui/controls/control_classes.h"
#include "ui/controls/control_factory.h"
#include "ui/model/layout_record.h"
#include "ui/model/ui_model.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page_manager.h"
#include "util/byte_io.h"

namespace {

// The mark alone does not prove a run-time widget; tmq_ui_ReleasePageWidgets also checks that the
// widget lies outside the page's arena.
constexpr int32_t kRunTimeSubType = 23;  // the mark of a widget made at run time
constexpr uint32_t kArenaAlign = 16;
// Comparisons look at up to 32 characters, while names are stored with at most 31 taken from the
// source.
constexpr size_t kNameSize = 32;

// Rounds up by division, so the alignment need not be a power of two: 100 with 16 gives 112, and
// 96 stays 96. It works in 32 bits, so n must leave room for the addition.
uint32_t align_up(uint32_t n, uint32_t a) { return (n + a - 1) / a * a; }

// Null for a null handle and for any widget that is not a page, which is why the functions below
// test its result before touching the data.
TmqPageData* P(TmqUiHandle h) { return tmq_ui_Page(h); }

// A page block is the function table followed directly by the page data, the same placement
// tmq_ui_CreatePage falls back to when no instance is given. Neither argument is read, so the
// builder may pass nulls.
uint32_t page_block_size(TmqUiHandle, const void*) {
  return static_cast<uint32_t>(sizeof(TmqPageOps) + sizeof(TmqPageData));
}

uint32_t layer_count(const TmqPageData* d) { return (d->flags & TMQ_PAGE_LAYER_MASK) >> TMQ_PAGE_LAYER_SHIFT; }

// Replaces only the count's bits and keeps the other flags. A number too large for the field loses
// its upper bits.
void set_widget_count(TmqPageData* d, uint32_t n) {
  d->flags = (d->flags & ~TMQ_PAGE_WIDGET_MASK) | ((n << TMQ_PAGE_WIDGET_SHIFT) & TMQ_PAGE_WIDGET_MASK);
}

bool same_name(TmqUiHandle h, const char* name) {
  TmqUiItem* it = tmq_ui_Item(h);
  return it != nullptr && name != nullptr && std::strncmp(it->name, name, kNameSize) == 0;
}

TmqUiHandle pg_GetLayer(TmqUiHandle h, uint32_t index) {
  TmqPageData* d = P(h);
  return d != nullptr && index < layer_count(d) ? d->layers[index].layer : nullptr;
}

TmqUiHandle pg_FindLayerById(TmqUiHandle h, uint32_t id) {
  TmqPageData* d = P(h);
  if (d == nullptr) return nullptr;
  for (uint32_t i = 0; i < layer_count(d); ++i)
    if (tmq_ui_Item(d->layers[i].layer)->userValue == id) return d->layers[i].layer;
  return nullptr;
}

// Null page data ends the loop at once, so callers can pass the result of P unchecked.
TmqPageLayer* find_layer(TmqPageData* d, const char* name) {
  for (uint32_t i = 0; d != nullptr && i < layer_count(d); ++i)
    if (same_name(d->layers[i].layer, name)) return &d->layers[i];
  return nullptr;
}

TmqUiHandle pg_FindLayerByName(TmqUiHandle h, const char* name) {
  TmqPageLayer* l = find_layer(P(h), name);
  return l != nullptr ? l->layer : nullptr;
}

// The page's own widgets in layer order, as many as its widget count: the
// layers a list owns hold its rows' templates, which the count leaves out, so
// the walk leaves them out too (wherever they stand among the layers).
TmqUiHandle pg_GetWidgetByIndex(TmqUiHandle h, uint32_t index) {
  TmqPageData* d = P(h);
  if (d == nullptr) return nullptr;
  for (uint32_t i = 0; i < layer_count(d); ++i) {
    if (d->layers[i].owned != 0) continue;
    if (index < d->layers[i].count) return d->layers[i].widgets[index];
    // The index is made relative to the next layer. With layers of 3 widgets, an owned one of 2
    // and then one of 4, index 5 becomes 2 after the first, skips the owned layer and returns
    // widgets[2] of the last.
    index -= d->layers[i].count;
  }
  return nullptr;
}

// Walks the owned layers as well, so a lookup by id or name can return a widget of a row template
// that pg_GetWidgetByIndex never yields. The first match in layer order wins when ids or names
// repeat.
template <typename Match>
TmqUiHandle find_widget(TmqPageData* d, Match match) {
  for (uint32_t i = 0; d != nullptr && i < layer_count(d); ++i)
    for (uint32_t k = 0; k < d->layers[i].count; ++k)
      if (match(d->layers[i].widgets[k])) return d->layers[i].widgets[k];
  return nullptr;
}

TmqUiHandle pg_FindWidgetById(TmqUiHandle h, uint32_t id) {
  return find_widget(P(h), [id](TmqUiHandle w) { return tmq_ui_Item(w)->userValue == id; });
}

TmqUiHandle pg_FindWidgetByName(TmqUiHandle h, const char* name) {
  if (name == nullptr) return nullptr;
  return find_widget(P(h), [name](TmqUiHandle w) { return same_name(w, name); });
}

uint32_t pg_GetLayerCount(TmqUiHandle h) { return P(h) != nullptr ? layer_count(P(h)) : 0; }

uint32_t pg_GetWidgetCount(TmqUiHandle h) {
  return P(h) != nullptr ? (P(h)->flags & TMQ_PAGE_WIDGET_MASK) >> TMQ_PAGE_WIDGET_SHIFT : 0;
}

int32_t pg_SetDescriptor(TmqUiHandle h, const TmqPageDescriptor* desc) {
  if (desc == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (P(h) == nullptr) return TMQ_UI_BAD_STATE;
  // The structure is copied, so the caller's descriptor need not outlive the call; the functions
  // it points to must stay valid.
  P(h)->descriptor = *desc;
  return 0;
}

int32_t pg_GetDescriptor(TmqUiHandle h, TmqPageDescriptor* out) {
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (P(h) == nullptr) return TMQ_UI_BAD_STATE;
  *out = P(h)->descriptor;
  return 0;
}

// A name that is not found gives the same code as a null name.
int32_t pg_SetWidgetUserValueByName(TmqUiHandle h, const char* name, uint32_t value) {
  TmqUiHandle w = pg_FindWidgetByName(h, name);
  if (w == nullptr) return TMQ_UI_NULL_ARGUMENT;
  return w->SetUserValue(w, value);
}

// Appends a widget to a layer's list, growing the list in the page's arena.
int32_t append_widget(TmqPageData* d, TmqPageLayer* l, TmqUiHandle w) {
  // The capacity goes 4, 8, 16 and so on. The outgrown array is not handed back here, so each
  // growth takes fresh arena space.
  if (l->count == l->capacity) {
    const uint32_t capacity = l->capacity != 0 ? l->capacity * 2 : 4;
    auto* grown = static_cast<TmqUiHandle*>(tmq_ui_HostAlloc(&d->host, capacity * sizeof(TmqUiHandle)));
    // Nothing has been changed at this point, so the layer keeps its old list when the arena is
    // full.
    if (grown == nullptr) return TMQ_UI_BAD_STATE;
    if (l->count != 0) std::memcpy(grown, l->widgets, l->count * sizeof(TmqUiHandle));
    l->widgets = grown;
    l->capacity = capacity;
  }
  l->widgets[l->count++] = w;
  tmq_ui_SetParent(w, l->layer);
  // The layer keeps its own list for drawing, input and cloning as far as its
  // capacity reaches; the page's list holds every widget.
  reinterpret_cast<TmqLayerOps*>(l->layer)->AddWidget(l->layer, w);
  return 0;
}

// Puts a widget, usually one from pg_CreateWidget, under a named layer of this page. The widget
// takes over the page's window before it is appended, and an unknown layer name is refused before
// the widget is touched.
int32_t pg_AddWidgetToLayer(TmqUiHandle h, TmqUiHandle widget, const char* layerName) {
  TmqPageData* d = P(h);
  if (d == nullptr || widget == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqPageLayer* l = find_layer(d, layerName);
  if (l == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // Going through int32_t keeps the sign of the 16-bit window id: -1 becomes 0xFFFFFFFF.
  tmq_ui_Ops(widget)->SetUserData(widget, static_cast<uint32_t>(static_cast<int32_t>(d->windowId)));
  tmq_ui_Ops(widget)->SetWindowId(widget, d->windowId);
  const int32_t r = append_widget(d, l, widget);
  // Widgets of owned layers stay out of the count, which keeps it in step with the walk of
  // pg_GetWidgetByIndex.
  if (r == 0 && l->owned == 0) set_widget_count(d, pg_GetWidgetCount(h) + 1);
  return r;
}

int32_t pg_SetFullRedraw(TmqUiHandle h, int32_t flag) {
  TmqPageData* d = P(h);
  if (d == nullptr) return TMQ_UI_BAD_STATE;
  d->flags = flag != 0 ? d->flags | TMQ_PAGE_FULL_REDRAW : d->flags & ~TMQ_PAGE_FULL_REDRAW;
  return 0;
}

// Returns 1 when the focus was given and 0 when it was refused, not an error code. The widget gets
// its gained event before the host's SetFocus is called, so its handler runs while the host has
// not yet been told of the new focus.
int32_t pg_SetFocus(TmqUiHandle h, TmqUiHandle widget) {
  TmqPageData* d = P(h);
  if (d == nullptr || widget == nullptr || tmq_ui_IsFocusable(widget) == 0) return 0;
  tmq_ui_Ops(widget)->SetDirty(widget, 1);
  TmqUiEvent gained{};
  gained.kind = TMQ_UI_EV_FOCUS;
  gained.state = TMQ_UI_FOCUS_GAINED;
  tmq_ui_Ops(widget)->HandleInput(widget, &gained);
  d->host.ops.SetFocus(&d->host, widget);
  return 1;
}

// Only records the widget for tmq_ui_GetInitialFocus, replacing the builder's choice; it does not
// move the focus. Null clears the record.
int32_t pg_SetInitialFocus(TmqUiHandle h, TmqUiHandle widget) {
  if (P(h) != nullptr) P(h)->initialFocus = widget;
  return 1;
}

TmqUiHandle pg_GetFocusedWidget(TmqUiHandle h) { return P(h) != nullptr ? tmq_ui_GetFocus(&P(h)->host) : nullptr; }

int32_t pg_ClearFocus(TmqUiHandle h, TmqUiHandle widget) {
  if (P(h) != nullptr) tmq_ui_ClearFocus(&P(h)->host, widget);
  return 1;
}

// Creates a named widget without placing it. Until pg_AddWidgetToLayer puts it on a layer, lookups
// do not find it and tmq_ui_ReleasePageWidgets does not reach it, since both walk the layers'
// lists.
TmqUiHandle pg_CreateWidget(TmqUiHandle h, int32_t type, const char* name, int32_t* error) {
  int32_t ignored = 0;
  // The error pointer is optional; with none given, the codes go to a local that is thrown away.
  int32_t& err = error != nullptr ? *error : ignored;
  if (name == nullptr || name[0] == 0) {
    err = TMQ_UI_NULL_ARGUMENT;
    return nullptr;
  }
  TmqPageData* d = P(h);
  if (d == nullptr) {
    err = TMQ_UI_BAD_STATE;
    return nullptr;
  }
  // The search covers the owned layers too, so the name of a row template's widget is also taken.
  if (pg_FindWidgetByName(h, name) != nullptr) {
    err = TMQ_UI_NAME_EXISTS;
    return nullptr;
  }
  TmqUiHandle w = tmq_ui_CreateControlAtRunTime(&d->host, type, d->windowId);
  if (w == nullptr) return nullptr;
  tmq_ui_SetItemSubType(w, kRunTimeSubType);
  tmq_ui_SetItemName(w, name, static_cast<int32_t>(strnlen(name, kNameSize - 1)));
  err = 0;
  return w;
}

int32_t pg_HasBlankArea(TmqUiHandle h) { return P(h) != nullptr ? tmq_ui_HasBlankArea(&P(h)->host) : 0; }

int32_t pg_SetCustomCreator(TmqUiHandle h, TmqUiCreateHookFn fn) {
  return P(h) != nullptr ? tmq_ui_SetCreateHook(&P(h)->host, fn) : TMQ_UI_BAD_STATE;
}

int32_t pg_SetApplyRecordHook(TmqUiHandle h, TmqUiApplyHookFn fn) {
  return P(h) != nullptr ? tmq_ui_SetApplyHook(&P(h)->host, fn) : TMQ_UI_BAD_STATE;
}

// Without an anchor, the widget focused at the time of the call becomes the anchor. A null layer
// is refused with -1 and leaves the present scope in place.
int32_t pg_SetFocusScope(TmqUiHandle h, TmqUiHandle layer, TmqUiHandle anchor) {
  TmqPageData* d = P(h);
  if (d == nullptr) return TMQ_UI_BAD_STATE;
  if (layer == nullptr) return -1;
  d->focusScope = layer;
  d->focusAnchor = anchor != nullptr ? anchor : tmq_ui_GetFocus(&d->host);
  return 0;
}

int32_t pg_Reserved30(TmqUiHandle) { return 0; }

int32_t pg_MoveToAlternateWindow(TmqUiHandle h, int32_t flag) {
  TmqPageData* d = P(h);
  if (d == nullptr) return TMQ_UI_BAD_STATE;
  if (flag != 0) {
    d->flags |= TMQ_PAGE_MOVED_TO_ALTERNATE;
    // The flag is set even if the manager has no alternate window; the page then keeps its window
    // id. The id stored here is what pg_CreateWidget and pg_AddWidgetToLayer give to later
    // widgets.
    const int16_t alt = tmq_ui_GetAlternateWindowId(d->manager);
    if (alt != TMQ_UI_NO_WINDOW) d->windowId = alt;
  } else {
    d->flags &= ~TMQ_PAGE_MOVED_TO_ALTERNATE;
  }
  return 0;
}

// Blending is on from creation, as tmq_ui_CreatePage sets the flag, so this is mostly of use for
// turning it off.
int32_t pg_SetBlendOnMain(TmqUiHandle h, int32_t flag) {
  TmqPageData* d = P(h);
  if (d == nullptr) return TMQ_UI_BAD_STATE;
  d->flags = flag != 0 ? d->flags | TMQ_PAGE_BLEND : d->flags & ~TMQ_PAGE_BLEND;
  return 0;
}

int32_t pg_IsAlternateUnblended(TmqUiHandle h) {
  TmqPageData* d = P(h);
  if (d == nullptr) return 0;
  // The window test asks about the manager's top page, the blend test about the page passed in.
  return tmq_ui_TopPageUsesAlternateWindow(d->manager) != 0 && (d->flags & TMQ_PAGE_BLEND) == 0 ? 1 : 0;
}

// A widget that asks for an immediate redraw makes the manager redraw and
// present what became dirty.
int32_t page_present(uintptr_t user, const TmqUiArea*, int32_t) {
  // The user value is the page handle that tmq_ui_BuildPageFromLayout registers along with this
  // callback.
  TmqPageData* d = P(reinterpret_cast<TmqUiHandle>(user));
  return d != nullptr ? tmq_ui_RedrawAndPresent(d->manager, 0) : 0;
}

// Gathers the candidates for the initial focus across all the layers that are not owned, so one
// instance has to be passed through the whole second pass.
struct BuildNotes {
  TmqUiHandle firstPressable = nullptr;
  TmqUiHandle lowestFocus = nullptr;
  int32_t lowestIndex = 0;
};

// A list's rows come from its first row template, whose content layer the
// template names by the layer's user value.
constexpr int64_t kListTemplateCount = 960;
// Offsets are in bytes from the start of the list's record. The layer id therefore lies at 964 +
// 224 = 1188.
constexpr int64_t kListFirstTemplate = 964;
constexpr int64_t kRowContentLayer = 224;

void build_list_rows(TmqPageData* d, TmqUiHandle list, const ByteSpan& blob, size_t at, uint32_t size) {
  // The id takes four bytes from 1188, so a record under 1192 bytes cannot hold it and is left
  // without rows, as is a list with no templates.
  if (blob.u32(static_cast<int64_t>(at) + kListTemplateCount) == 0 || size < kListFirstTemplate + kRowContentLayer + 4)
    return;
  // An id of 0 means that no content layer is named, and the search below is then skipped.
  const uint32_t id = blob.u32(static_cast<int64_t>(at) + kListFirstTemplate + kRowContentLayer);
  // Layers after the one being built are not made yet: a template naming one
  // of them finds nothing.
  for (uint32_t i = 0; id != 0 && i < layer_count(d); ++i)
    if (const TmqUiItem* item = tmq_ui_Item(d->layers[i].layer); item != nullptr && item->userValue == id) {
      tmq_ui_ListBuildRows(list, blob.data + at, d->layers[i].layer);
      return;
    }
}

// Makes the widgets of one layer from its run of control records.
bool build_layer_widgets(TmqPageData* d, TmqPageLayer* l, const ByteSpan& blob, int64_t layerAt, BuildNotes* notes) {
  const uint32_t count = blob.u32(layerAt + tmq_blob::kLayerRecordCount);
  size_t at = blob.u32(layerAt + tmq_blob::kLayerFirstRecord);
  for (uint32_t k = 0; k < count; ++k) {
    // Records follow one another without an index, so each size is needed to find the next. A size
    // of 0 must end the build, or the same record would be read again and again.
    const uint32_t size = tmq_ui_LayoutRecordSize(blob.data, blob.size, at);
    if (size == 0) return false;
    const int32_t type =
        static_cast<int32_t>(blob.u32(static_cast<int64_t>(at) + tmq_layout::kTypeWord) & TMQ_UI_TYPE_ID_MASK);
    TmqUiHandle w = tmq_ui_CreateFromLayout(&d->host, type, blob.data + at, d->windowId);
    // A failure here is passed up and makes the whole page build return null; a page is never
    // handed out with part of its widgets.
    if (w == nullptr || append_widget(d, l, w) != 0) return false;
    if (type == TMQ_CTL_LIST_BOX || type == TMQ_CTL_RUN_LIST) build_list_rows(d, w, blob, at, size);
    // The binding is read as a signed number: 0 and negative values mean that the widget belongs
    // to no link group.
    if (static_cast<int32_t>(tmq_ui_GetBinding(w)) > 0 && tmq_ui_AddToLinkTable(&d->host, w) != 0) return false;
    if (notes != nullptr) {
      if (notes->firstPressable == nullptr && tmq_ui_IsPressable(w) != 0) notes->firstPressable = w;
      const int32_t index = tmq_ui_Ops(w)->GetFocusIndex(w);
      // The strict comparison keeps the earlier widget on a tie: focus indices 5, 2, 2 select the
      // first of the two with 2. Negative indices take no part.
      if (index >= 0 && (notes->lowestFocus == nullptr || index < notes->lowestIndex)) {
        notes->lowestFocus = w;
        notes->lowestIndex = index;
      }
    }
    at += size;
  }
  return true;
}

}  // namespace

// The one gate from a handle to page data. The type is checked before the cast, so a control
// handle passed by mistake yields null instead of being read as a page.
TmqPageData* tmq_ui_Page(TmqUiHandle page) {
  if (page == nullptr || page->instance == nullptr) return nullptr;
  return tmq_ui_TypeOf(page) == TMQ_CTL_PAGE ? static_cast<TmqPageData*>(page->instance) : nullptr;
}

// The host is a member of the page data, so the pointer is good only as long as the page's memory
// is.
TmqControlHost* tmq_ui_PageHost(TmqUiHandle page) { return P(page) != nullptr ? &P(page)->host : nullptr; }

int32_t tmq_ui_InitPageOps(TmqPageOps* t) {
  if (t == nullptr) return TMQ_UI_NULL_ARGUMENT;
  t->GetLayer = pg_GetLayer;
  t->FindLayerById = pg_FindLayerById;
  t->FindLayerByName = pg_FindLayerByName;
  t->GetWidgetByIndex = pg_GetWidgetByIndex;
  t->FindWidgetById = pg_FindWidgetById;
  t->FindWidgetByName = pg_FindWidgetByName;
  t->GetLayerCount = pg_GetLayerCount;
  t->GetWidgetCount = pg_GetWidgetCount;
  t->SetDescriptor = pg_SetDescriptor;
  t->GetDescriptor = pg_GetDescriptor;
  t->SetWidgetUserValueByName = pg_SetWidgetUserValueByName;
  t->AddWidgetToLayer = pg_AddWidgetToLayer;
  t->SetFullRedraw = pg_SetFullRedraw;
  t->SetFocus = pg_SetFocus;
  t->SetInitialFocus = pg_SetInitialFocus;
  t->GetFocusedWidget = pg_GetFocusedWidget;
  t->ClearFocus = pg_ClearFocus;
  t->CreateWidget = pg_CreateWidget;
  t->HasBlankArea = pg_HasBlankArea;
  t->SetCustomCreator = pg_SetCustomCreator;
  t->SetApplyRecordHook = pg_SetApplyRecordHook;
  t->SetFocusScope = pg_SetFocusScope;
  t->Reserved30 = pg_Reserved30;
  t->MoveToAlternateWindow = pg_MoveToAlternateWindow;
  t->SetBlendOnMain = pg_SetBlendOnMain;
  t->IsAlternateUnblended = pg_IsAlternateUnblended;
  return 0;
}

// Turns a block of memory into an empty page: base item first, then the page's own functions, type
// and defaults. The caller provides the table's memory, and also room for the page data right
// behind it unless the record names an instance.
int32_t tmq_ui_CreatePage(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // Works on a copy, so filling in the instance does not alter the caller's record.
  TmqUiCreateRecord r = *rec;
  auto* t = static_cast<TmqPageOps*>(rec->table);
  if (r.instance == nullptr) r.instance = t + 1;
  // Clearing has to come before tmq_ui_CreateItem, as it would otherwise wipe what that call sets
  // up in the page data.
  std::memset(r.instance, 0, sizeof(TmqPageData));
  if (tmq_ui_CreateItem(&r) != 0) return TMQ_UI_BASE_FAILED;
  tmq_ui_InitPageOps(t);
  auto* h = reinterpret_cast<TmqUiHandle>(t);
  // The type must be set before P is called below: P returns null for anything not yet typed as a
  // page.
  tmq_ui_SetItemType(h, TMQ_CTL_PAGE);
  TmqPageData* d = P(h);
  d->item.size = page_block_size;
  d->pressX = d->pressY = TMQ_PAGE_NO_POINT;
  d->flags = TMQ_PAGE_BLEND;
  d->windowId = static_cast<int16_t>(rec->windowId);
  return 0;
}

// Groups widgets that share a binding value. Groups are chained through next, the members of one
// group through members, and the group's own node holds the pressable widget that the members will
// be tied to.
int32_t tmq_ui_AddToLinkTable(TmqControlHost* host, TmqUiHandle widget) {
  const uintptr_t value = tmq_ui_GetBinding(widget);
  if (host == nullptr || widget == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const bool pressable = tmq_ui_IsPressable(widget) != 0;
  // Walks the links rather than the nodes, so when no group matches, link is left at the empty end
  // of the chain, ready for a new group to be hung there.
  TmqBindingNode** link = &host->data.groups;
  while (*link != nullptr && (*link)->key != value) link = &(*link)->next;
  TmqBindingNode* group = *link;
  // A group started by a widget that is not pressable has an empty owner place; the first
  // pressable widget to arrive fills it and needs no node of its own.
  if (group != nullptr && group->widget == nullptr && pressable) {
    group->widget = widget;
    return 0;
  }
  TmqBindingNode* node = tmq_ui_AllocBindingNode(host);
  if (node == nullptr) return TMQ_UI_BINDING_FULL;
  node->key = value;
  node->widget = widget;
  if (group == nullptr) {
    // A new group is appended: a pressable widget owns it, anything else is its first member.
    if (!pressable) {
      // The owner node is made without a widget, to be filled later. For key 7 and the order
      // label, button, button, the label creates this node and becomes its member, the first
      // button becomes the owner and the second button a further member.
      TmqBindingNode* owner = tmq_ui_AllocBindingNode(host);
      if (owner == nullptr) return TMQ_UI_BINDING_FULL;
      owner->key = value;
      owner->members = node;
      node = owner;
    }
    *link = node;
    return 0;
  }
  // Members are added at the end, so they keep the order in which the widgets were built.
  TmqBindingNode** tail = &group->members;
  while (*tail != nullptr) tail = &(*tail)->members;
  *tail = node;
  return 0;
}

// Replaces each member's binding with the handle of its group's owner. It must run after all
// widgets are in the table, because the owner may come after its members. A group that never got a
// pressable widget gives its members a null binding.
int32_t tmq_ui_ResolveLinks(TmqControlHost* host) {
  if (host == nullptr) return TMQ_UI_NULL_ARGUMENT;
  for (TmqBindingNode* g = host->data.groups; g != nullptr; g = g->next)
    for (TmqBindingNode* m = g->members; m != nullptr; m = m->members)
      tmq_ui_Ops(m->widget)->SetBinding(m->widget, g->widget);
  return 0;
}

// Lays the page out in the arena in this order: page block, copy of the extra data, layer array,
// control host memory, each part starting on a 16-byte step. It returns null on any failure, with
// the arena possibly half written; the arena remains the caller's, and the page lives inside it.
TmqUiHandle tmq_ui_BuildPageFromLayout(TmqPageManager* manager, const uint8_t* data, uint32_t dataSize,
                                       const TmqPageDescriptor* descriptor, int16_t windowId, uint8_t* arena,
                                       uint32_t freeBytes) {
  if (data == nullptr || arena == nullptr || tmq_ui_CheckLayoutBlob(data, dataSize) != 0) return nullptr;
  const ByteSpan blob(data, dataSize);
  const uint32_t layers = tmq_ui_LayoutLayerCount(data, dataSize);
  const uint32_t extraAt = blob.u32(tmq_blob::kExtraOffset);
  // Only the low 16 bits count, so the length is at most 65535 and fits the page's 16-bit field.
  const uint32_t extraLength = blob.u32(tmq_blob::kExtraLength) & 0xFFFF;
  const uint32_t pageBytes = align_up(page_block_size(nullptr, nullptr), kArenaAlign);
  const uint32_t layersAt = align_up(pageBytes + extraLength, kArenaAlign);
  // Computed in 64 bits so that a large layer count cannot wrap round and slip under the size
  // test.
  const uint64_t fixed = uint64_t{layersAt} + uint64_t{layers} * sizeof(TmqPageLayer);
  if (fixed > freeBytes) return nullptr;

  TmqUiCreateRecord rec{nullptr, nullptr, arena, nullptr, nullptr, windowId};
  // Only the page block is cleared here; the layer array is cleared further down, once its place
  // is known.
  std::memset(arena, 0, pageBytes);
  if (tmq_ui_CreatePage(&rec) != 0) return nullptr;
  auto* page = reinterpret_cast<TmqUiHandle>(arena);
  TmqPageData* d = P(page);
  const char* given = descriptor != nullptr && descriptor->GetPageName != nullptr ? descriptor->GetPageName() : nullptr;
  // A name from the descriptor wins; a missing or empty one falls back to the name stored in the
  // blob.
  if (given != nullptr && given[0] != 0) {
    tmq_ui_SetItemName(page, given, static_cast<int32_t>(strnlen(given, kNameSize - 1)));
  } else {
    const char* stored = reinterpret_cast<const char*>(data + tmq_blob::kPageName);
    tmq_ui_SetItemName(page, stored, static_cast<int32_t>(strnlen(stored, kNameSize - 1)));
  }
  d->item.userValue = blob.u32(tmq_blob::kPageId);
  d->item.bounds = TmqUiRect{0, 0, blob.i16(tmq_blob::kDesignWidth), blob.i16(tmq_blob::kDesignHeight)};
  // Or-ed in, to keep the blend flag set at creation. From here on layer_count reports the final
  // number, although the layers themselves do not exist yet.
  d->flags |= (layers << TMQ_PAGE_LAYER_SHIFT) & TMQ_PAGE_LAYER_MASK;
  d->manager = manager;
  if (descriptor != nullptr) d->descriptor = *descriptor;

  d->extra = arena + pageBytes;
  d->extraLength = static_cast<uint16_t>(extraLength);
  if (extraLength != 0) std::memcpy(d->extra, data + extraAt, extraLength);
  d->layers = reinterpret_cast<TmqPageLayer*>(arena + layersAt);
  std::memset(static_cast<void*>(d->layers), 0, layers * sizeof(TmqPageLayer));

  const uint32_t hostAt = align_up(static_cast<uint32_t>(fixed), kArenaAlign);
  // Rounding up can pass the limit that fixed still met: with fixed at 1000 and 1004 bytes free,
  // hostAt is 1008. Without this test the size passed below would wrap to a huge number.
  if (hostAt > freeBytes) return nullptr;
  tmq_ui_InitControlHost(&d->host, arena + hostAt, freeBytes - hostAt);
  d->host.data.layoutData = d->extra;
  // The copy is given together with its offset in the blob, as the copy itself starts at 0.
  d->host.data.layoutDataAt = extraAt;
  d->host.data.layoutDataLength = extraLength;
  tmq_ui_SetPresentCallback(&d->host, page_present);
  tmq_ui_SetPresentUser(&d->host, reinterpret_cast<uintptr_t>(page));
  // Called once the host is ready but before any layer or widget is made, so that creation hooks
  // set here apply to the whole page. The callback must not look up layers or widgets by name or
  // id, because the layer entries are still empty.
  if (d->descriptor.OnBuild != nullptr) d->descriptor.OnBuild(page);

  // Layers first; an owned layer builds its widgets at once and starts hidden.
  for (uint32_t i = 0; i < layers; ++i) {
    const int64_t at = tmq_ui_LayoutLayerAt(data, dataSize, i);
    TmqUiHandle layer = tmq_ui_CreateLayerFromLayout(&d->host, TMQ_CTL_LAYER, data + at);
    if (layer == nullptr) return nullptr;
    tmq_ui_Ops(layer)->SetUserData(layer, static_cast<uint32_t>(static_cast<int32_t>(windowId)));
    tmq_ui_Ops(layer)->SetWindowId(layer, windowId);
    // Stored before the widgets are built, since append_widget needs the layer as their parent.
    d->layers[i].layer = layer;
    if (blob.u32(at + tmq_layout::kOwnedMarker) != 0) {
      d->layers[i].owned = 1;
      tmq_ui_LayerSetOwned(layer, 1);
      // No notes are passed, so a widget of a row template can never become the initial focus.
      if (!build_layer_widgets(d, &d->layers[i], blob, at, nullptr)) return nullptr;
      tmq_ui_Ops(layer)->SetVisible(layer, 0);
    } else {
      tmq_ui_LayerSetOwnerPage(layer, page);
    }
  }
  // The remaining layers are filled only after every layer exists and the owned ones have their
  // widgets. A list here thus finds its row content layer wherever it stands in the blob.
  BuildNotes notes;
  uint32_t widgets = 0;
  for (uint32_t i = 0; i < layers; ++i) {
    if (d->layers[i].owned != 0) continue;
    if (!build_layer_widgets(d, &d->layers[i], blob, tmq_ui_LayoutLayerAt(data, dataSize, i), &notes)) return nullptr;
    widgets += d->layers[i].count;
  }
  set_widget_count(d, widgets);
  // The lowest focus index wins; only if no widget has one does the first pressable widget take
  // its place. With neither, the page starts without an initial focus.
  d->initialFocus = notes.lowestFocus != nullptr ? notes.lowestFocus : notes.firstPressable;
  tmq_ui_ResolveLinks(&d->host);

  // The page keeps what its widgets took and the text space they may still ask for.
  const uint32_t hostReserve = tmq_ui_HostSpaceUsed(&d->host);
  // The reserve includes space not yet taken, so it can exceed the arena even though every widget
  // was built.
  if (hostReserve > d->host.data.arenaSize) return nullptr;
  // Shrinking the host's arena to the reserve keeps later allocations, such as a growing widget
  // list, from running into memory behind the page.
  d->host.data.arenaSize = hostReserve;
  d->arenaStart = arena;
  // Rounded up so that whatever follows the page starts aligned: hostAt 1008 with a reserve of 500
  // ends at 1508 and gives 1520. tmq_ui_ReleasePageWidgets uses the same size to tell arena
  // widgets from run-time ones.
  d->arenaSize = align_up(hostAt + hostReserve, kArenaAlign);
  d->flags |= TMQ_PAGE_FULL_REDRAW;
  return page;
}

// Returns 1 in every case, even for a handle that is not a page, so the result does not tell
// whether a callback ran.
int32_t tmq_ui_CallPageOnHome(TmqUiHandle page, int32_t argument) {
  if (P(page) != nullptr && P(page)->descriptor.OnHome != nullptr) P(page)->descriptor.OnHome(page, argument);
  return 1;
}

int32_t tmq_ui_CallPageOnExit(TmqUiHandle page) {
  if (P(page) == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (P(page)->descriptor.OnExit != nullptr) P(page)->descriptor.OnExit(page);
  return 0;
}

void tmq_ui_SetPageState(TmqUiHandle page, int32_t state) {
  // Only text scrollers follow the page state: a covered page pauses them, an
  // uncovered one resumes them, a closing one stops them before its arena goes
  // (their timers would otherwise tick on freed widgets).
  TmqPageData* d = P(page);
  if (d == nullptr || (d->host.data.flags & TMQ_UI_HOST_MARQUEE) == 0) return;
  // States 0 and 1 pass through unchanged, and every other value becomes command 2.
  const int32_t command = state == 0 ? 0 : state == 1 ? 1 : 2;
  for (uint32_t i = 0; i < layer_count(d); ++i)
    for (uint32_t k = 0; k < d->layers[i].count; ++k) tmq_ui_LabelScrollerCommand(d->layers[i].widgets[k], command);
}

// Frees the widgets made at run time and leaves those built from the layout, whose memory goes
// with the arena. A host without the run-time flag has nothing to free and returns at once.
int32_t tmq_ui_ReleasePageWidgets(TmqUiHandle page) {
  TmqPageData* d = P(page);
  if (d == nullptr || (d->host.data.flags & TMQ_UI_HOST_RUN_TIME) == 0) return 1;
  for (uint32_t i = layer_count(d); i-- > 0;) {
    TmqPageLayer* l = &d->layers[i];
    // The list is compacted in place: kept never runs ahead of k, so no entry is overwritten
    // before it has been read. Layout widgets A and B around a run-time widget end up as A, B with
    // a count of 2.
    uint32_t kept = 0;
    for (uint32_t k = 0; k < l->count; ++k) {
      TmqUiHandle w = l->widgets[k];
      // Made at run time: marked so, and outside the page's own memory (a
      // layout may carry the mark too, its widgets lie in the arena).
      const auto* at = reinterpret_cast<const uint8_t*>(w);
      const bool inArena = at >= d->arenaStart && at < d->arenaStart + d->arenaSize;
      if (w->GetSubType(w) == kRunTimeSubType && !inArena) {
        // The focus and the pressed widget are dropped before the memory is freed, or later input
        // would go to a widget that is gone.
        if (tmq_ui_GetFocus(&d->host) == w) d->host.data.focus = nullptr;
        if (d->pressed == w) d->pressed = nullptr;
        tmq_ui_FreeRunTimeControl(&d->host, w);
      } else {
        l->widgets[kept++] = w;
      }
    }
    l->count = kept;
  }
  return 1;
}

// Brings a page back to the top. The descriptor's callback comes last, when the page has been
// reapplied, marked for a full redraw and had its scrollers resumed, so what it changes is
// included in that redraw.
int32_t tmq_ui_ActivatePage(TmqUiHandle page) {
  TmqPageData* d = P(page);
  if (d == nullptr) return 1;
  tmq_ui_ReapplyPageIfNeeded(d->manager, page);
  d->flags |= TMQ_PAGE_FULL_REDRAW;
  tmq_ui_SetPageState(page, 1);
  if (d->descriptor.OnActivate != nullptr) d->descriptor.OnActivate(page);
  return 1;
}

int32_t tmq_ui_SetPageOrientation(TmqUiHandle page, int32_t orientation) {
  TmqPageData* d = P(page);
  if (d == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // Only the orientation's bits are replaced; bits of the argument outside the mask are dropped
  // rather than spilling into other flags.
  d->flags = (d->flags & ~TMQ_PAGE_ORIENTATION_MASK) | (static_cast<uint32_t>(orientation) & TMQ_PAGE_ORIENTATION_MASK);
  return 0;
}

int32_t tmq_ui_GetPageOrientation(TmqUiHandle page) {
  // A handle that is not a page reports orientation 1, not 0.
  return P(page) != nullptr ? static_cast<int32_t>(P(page)->flags & TMQ_PAGE_ORIENTATION_MASK) : 1;
}

int32_t tmq_ui_SetPagePackage(TmqUiHandle page, int32_t package) {
  if (P(page) == nullptr) return TMQ_UI_NULL_ARGUMENT;
  P(page)->packageIndex = package;
  return 0;
}

// -1 stands for a handle that is not a page, which keeps it apart from package index 0.
int32_t tmq_ui_GetPagePackage(TmqUiHandle page) { return P(page) != nullptr ? P(page)->packageIndex : -1; }

uint32_t tmq_ui_GetPageArenaSize(TmqUiHandle page) { return P(page) != nullptr ? P(page)->arenaSize : 0; }

// The manager is used for redraws requested by widgets, for the alternate window and on
// activation, so it has to stay valid as long as the page refers to it.
int32_t tmq_ui_SetPageManager(TmqUiHandle page, TmqPageManager* manager) {
  if (P(page) == nullptr) return TMQ_UI_NULL_ARGUMENT;
  P(page)->manager = manager;
  return 0;
}

int32_t tmq_ui_SetOverlayMark(TmqUiHandle page, int32_t flag) {
  if (P(page) == nullptr) return TMQ_UI_NULL_ARGUMENT;
  // The mark is passed to the page's control host and is not one of the page's own flags.
  return tmq_ui_SetBlankAreaFlag(&P(page)->host, flag);
}

TmqUiHandle tmq_ui_GetInitialFocus(TmqUiHandle page) { return P(page) != nullptr ? P(page)->initialFocus : nullptr; }
