// The item view (a scrolling frame with its two page buttons, track and thumb)
// and the list box built around one, as far as the factory and the layout
// application reach them: their elements are made from the records embedded
// in the control's own record, in blocks inside the control's instance.
#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"

using namespace tmq_ui_class;

namespace {

// Element records inside an item view record.
constexpr int32_t kViewUpButton = 96;
constexpr int32_t kViewDownButton = 320;
constexpr int32_t kViewTrack = 544;
constexpr int32_t kViewThumb = 692;
// The item view record inside a list record.
constexpr int32_t kListView = 96;

TmqUiHandle block_handle(uint8_t* block) { return reinterpret_cast<TmqUiHandle>(block); }

TmqUiHandle view_Up(TmqUiHandle h) {
  TmqItemView* v = inst<TmqItemView>(h);
  return v != nullptr ? block_handle(v->upButton) : nullptr;
}
TmqUiHandle view_Down(TmqUiHandle h) {
  TmqItemView* v = inst<TmqItemView>(h);
  return v != nullptr ? block_handle(v->downButton) : nullptr;
}
TmqUiHandle view_Thumb(TmqUiHandle h) {
  TmqItemView* v = inst<TmqItemView>(h);
  return v != nullptr ? block_handle(v->thumb) : nullptr;
}
TmqUiHandle list_GetItemView(TmqUiHandle h) {
  TmqListBox* l = inst<TmqListBox>(h);
  return l != nullptr ? block_handle(l->view) : nullptr;
}

}  // namespace

int32_t tmq_ui_CreateItemView(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqItemViewOps, TmqItemView>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqItemViewOps* t = ops<TmqItemViewOps>(h);
  t->GetPageUpButton = view_Up;
  t->GetPageDownButton = view_Down;
  t->GetThumb = view_Thumb;
  TmqItemView* v = inst<TmqItemView>(h);
  if (create_element(tmq_ui_CreateButton, v->upButton, rec, h, kViewUpButton, TMQ_CTL_BUTTON) == nullptr ||
      create_element(tmq_ui_CreateButton, v->downButton, rec, h, kViewDownButton, TMQ_CTL_BUTTON) == nullptr ||
      create_element(tmq_ui_CreateLabel, v->track, rec, h, kViewTrack, TMQ_CTL_LABEL) == nullptr ||
      create_element(tmq_ui_CreateLabel, v->thumb, rec, h, kViewThumb, TMQ_CTL_LABEL) == nullptr)
    return TMQ_UI_BASE_FAILED;
  return 0;
}

TmqUiHandle tmq_ui_ItemViewTrack(TmqUiHandle view) {
  if (tmq_ui_TypeOf(view) != TMQ_CTL_ITEM_VIEW) return nullptr;
  return block_handle(inst<TmqItemView>(view)->track);
}

int32_t tmq_ui_CreateListBox(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqListBoxOps, TmqListBox>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  ops<TmqListBoxOps>(h)->GetItemView = list_GetItemView;
  if (create_element(tmq_ui_CreateItemView, inst<TmqListBox>(h)->view, rec, h, kListView, TMQ_CTL_ITEM_VIEW) == nullptr)
    return TMQ_UI_BASE_FAILED;
  return 0;
}

int32_t tmq_ui_CreateRunList(const TmqUiCreateRecord* rec) { return tmq_ui_CreateListBox(rec); }

int32_t tmq_ui_ListReapplyRows(TmqUiHandle, const uint8_t*) { return 0; }

// The row the page context remembers for this list loses its focused look;
// the pressed or focused row becomes the list's active row.
int32_t tmq_ui_ListActivateRow(TmqUiHandle list, TmqUiHandle row) {
  if (list == nullptr || row == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqControlHost* host = tmq_ui_Widget(row)->owner;
  if (host == nullptr) return 0;
  TmqUiHandle previous = tmq_ui_FindCurrentRow(host, list);
  if (previous != nullptr && previous != row) {
    TmqUiEvent lost{};
    lost.kind = TMQ_UI_EV_FOCUS;
    lost.state = TMQ_UI_FOCUS_LOST;
    tmq_ui_Ops(previous)->HandleInput(previous, &lost);
  }
  tmq_ui_Ops(row)->SetDirty(row, 1);
  tmq_ui_SetCurrentRow(host, row);
  return 0;
}
