// The list box: a page of rows over an embedded item view. The list keeps the
// current and the focused item and asks its owner for the item count; the
// item view pages. The run-time list shares its instance and operations.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/control_factory.h"
#include "ui/controls/control_host.h"

using namespace tmq_ui_class;

namespace {

// The item view record inside a list record, and the list's own fields.
constexpr int32_t kListView = 96;
// Offsets count from the start of the list record. The four extra bytes fill 948 to 951, just
// before the row gap, and the record ends at 964, where the first row template begins.
constexpr int32_t kListExtra = 948;
constexpr int32_t kListRowGap = 952;
constexpr int32_t kListIndentMode = 954;
constexpr int32_t kListOptionBits = 956;
constexpr int32_t kListFocusApart = 958;
constexpr int32_t kListRecordSize = 964;
constexpr uint32_t kMarqueePeriod = 500;  // ms between scroller ticks unless configured
constexpr uint32_t kMarqueeHold = 200;
constexpr uint32_t kSelectMask = 3u << TMQ_UI_LIST_SELECT_SHIFT;
// The touch and key code test only for mode 2, kSelectAtPress, so modes 0, 1 and 3 all select at
// release.
constexpr uint32_t kSelectAtRelease = 1;

TmqListBox* L(TmqUiHandle h) { return inst<TmqListBox>(h); }
// The item view lives in a byte block inside the list instance and its handle is the address of
// that block. It therefore needs no null check once the list is known, and it must not be used
// after the list is gone.
TmqUiHandle block_handle(uint8_t* block) { return reinterpret_cast<TmqUiHandle>(block); }
TmqUiHandle view_of(TmqListBox* l) { return block_handle(l->view); }
TmqItemViewOps* view_ops(TmqListBox* l) { return ops<TmqItemViewOps>(view_of(l)); }

TmqUiHandle list_GetItemView(TmqUiHandle h) { return L(h) != nullptr ? view_of(L(h)) : nullptr; }

// The count is asked through the item view because list_SetDataSource hands the count provider to
// the view.
int32_t count_of(TmqListBox* l) { return tmq_ui_ItemViewGetCount(view_of(l)); }

// The index clamped to the items: below 0 is none, past the last is the last.
int32_t clamp_index(TmqListBox* l, int32_t index) {
  // With 5 items, -3 gives -1, 7 gives 4 and 2 stays 2. With no items, index 0 gives count - 1,
  // which is again -1 for none.
  const int32_t count = count_of(l);
  if (index < 0) return -1;
  return index >= count ? count - 1 : index;
}

// Moves the shown window by whole pages until it holds the index; the view
// clamps the first index it is given.
void bring_into_view(TmqListBox* l, int32_t index) {
  TmqUiHandle view = view_of(l);
  const int32_t page = view_ops(l)->GetPageSize(view);
  int32_t first = view_ops(l)->GetFirstIndex(view);
  // With a page of 4 starting at 0, index 9 moves the start to 4 and then 8, where 9 fits. The
  // test for a positive page is needed because steps of 0 would never end the loops.
  if (page > 0) {
    while (index < first) first -= page;
    while (index >= first + page) first += page;
  } else {
    first = index;
  }
  view_ops(l)->SetFirstIndex(view, first);
}

// Fits the list and its item view to the shown rows (with the rows built).
void resize_to_rows(TmqUiHandle h, TmqListBox* l);

int32_t list_IsEnabled(TmqUiHandle h) {
  TmqListBox* l = L(h);
  if (l == nullptr) return 0;
  // An empty list reports itself disabled although its enabled bit stays set. It becomes usable
  // again as soon as there are items, without a call to list_SetEnabled.
  return (l->widget.state & TMQ_UI_ENABLED) != 0 && count_of(l) != 0 ? 1 : 0;
}

// The item view follows the list's enabled state.
int32_t list_SetEnabled(TmqUiHandle h, int32_t flag) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Compares the stored bit, not IsEnabled, which also depends on the item count. Both sides are
  // reduced to true or false, so any nonzero flag means enabled and the toggle below cannot go the
  // wrong way.
  if (((l->widget.state & TMQ_UI_ENABLED) != 0) != (flag != 0)) {
    l->widget.state ^= TMQ_UI_ENABLED;
    l->widget.state |= TMQ_UI_DIRTY;
    // show_focus returns early for a disabled list, so the scroller has to let go of its label
    // here.
    if (flag == 0) tmq_ui_ListDetachMarquee(h);
  }
  TmqUiHandle view = view_of(l);
  // The flag is passed on even when the list's own bit did not change, which brings a view that
  // had drifted apart back in line.
  return tmq_ui_Ops(view)->SetEnabled(view, flag);
}

int32_t list_GetCurrentIndex(TmqUiHandle h) { return L(h) != nullptr ? L(h)->current : -1; }

int32_t list_SetCurrentIndex(TmqUiHandle h, int32_t index) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // The comparison uses the index before clamping. With 5 items and item 4 current, asking for 9
  // yields 4 again but still marks the list dirty. Asking for 4 does nothing, not even scroll;
  // list_ShowIndex does that.
  if (index != l->current) {
    l->current = clamp_index(l, index);
    if (l->current >= 0) bring_into_view(l, l->current);
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  // Runs even when the current item did not change, so a focus that had moved elsewhere returns to
  // the current item unless the two are kept apart.
  if ((l->flags & TMQ_UI_LIST_FOCUS_APART) == 0) l->focused = l->current;
  return 0;
}

int32_t list_ShowIndex(TmqUiHandle h, int32_t index) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Only the shown window moves; the current and focused items stay. An index that clamps to none
  // leaves the page alone and still counts as success.
  const int32_t shown = clamp_index(l, index);
  if (shown < 0) return 0;
  bring_into_view(l, shown);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t list_SetDataSource(TmqUiHandle h, const TmqListDataSource* source) {
  TmqListBox* l = L(h);
  if (h == nullptr || source == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Equal sources are found by their bytes. Setting the same source again therefore causes no
  // redraw, even if the items behind it have changed.
  if (std::memcmp(&l->source, source, sizeof *source) == 0) return 0;
  l->source = *source;
  // The source is split in use: the view takes the count provider, while the fill function stays
  // with the list for tmq_ui_ListRefreshRows.
  view_ops(l)->SetCountProvider(view_of(l), source->count);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t list_SetShownRows(TmqUiHandle h, uint16_t count) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  TmqUiHandle view = view_of(l);
  const uint32_t capacity = static_cast<uint32_t>(view_ops(l)->GetRowCapacity(view));
  // Rows beyond the capacity were never built, so with a capacity of 6 a request for 10 shows 6.
  const int32_t rows = static_cast<int32_t>(std::min<uint32_t>(count, capacity));
  if (rows == view_ops(l)->GetPageSize(view)) return 0;
  // The page size has to be set before resize_to_rows, which reads the number of rows back from
  // the view.
  view_ops(l)->SetPageSize(view, rows);
  l->shownRows = static_cast<uint16_t>(rows);
  resize_to_rows(h, l);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

TmqListSelectFn list_GetSelectHandler(TmqUiHandle h) { return L(h) != nullptr ? L(h)->onSelect : nullptr; }

int32_t list_SetSelectHandler(TmqUiHandle h, TmqListSelectFn fn) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  l->onSelect = fn;
  return 0;
}

int32_t list_SetSelectMode(TmqUiHandle h, int32_t mode) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Clears the old two-bit mode before putting in the new one. Only the low two bits of the
  // argument count, so 5 is stored as 1.
  l->flags = (l->flags & ~kSelectMask) | ((static_cast<uint32_t>(mode) & 3u) << TMQ_UI_LIST_SELECT_SHIFT);
  return 0;
}

int32_t list_SetInnerMode(TmqUiHandle h, int32_t flag) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  l->flags = flag != 0 ? l->flags | TMQ_UI_LIST_INNER : l->flags & ~TMQ_UI_LIST_INNER;
  return 0;
}

// A field of the list set through a slot, marking the list dirty when it changes.
template <typename T, T TmqListBox::*field>
int32_t set_field(TmqUiHandle h, T value) {
  // The member is a template argument, so every instantiation is a plain function that fits an
  // operation slot.
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, l->*field, value);
}

int32_t list_GetExtraBytes(TmqUiHandle h, uint8_t* out) {
  TmqListBox* l = L(h);
  if (h == nullptr || out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // The caller's buffer must have room for the whole extra field; no length is passed.
  std::memcpy(out, l->extra, sizeof l->extra);
  return 0;
}

int32_t list_SetExtraBytes(TmqUiHandle h, const uint8_t* bytes) {
  TmqListBox* l = L(h);
  if (h == nullptr || bytes == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Comparing first avoids a redraw when the bytes are the same.
  if (std::memcmp(l->extra, bytes, sizeof l->extra) != 0) {
    std::memcpy(l->extra, bytes, sizeof l->extra);
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  return 0;
}

int32_t list_GetOptionBits(TmqUiHandle h) {
  return L(h) != nullptr ? static_cast<int32_t>(L(h)->flags & TMQ_UI_LIST_OPTION_BITS) : 0;
}

int32_t list_SetOptionBits(TmqUiHandle h, int32_t bits) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Only the bits under TMQ_UI_LIST_OPTION_BITS can change; others in the argument are dropped,
  // and other flags of the list keep their value.
  const uint32_t flags =
      (l->flags & ~TMQ_UI_LIST_OPTION_BITS) | (static_cast<uint32_t>(bits) & TMQ_UI_LIST_OPTION_BITS);
  return set_marking(h, l->flags, flags);
}

// Back to the first page with nothing selected; a run-time list keeps its
// focused item.
template <bool keepFocus>
int32_t list_Reset(TmqUiHandle h) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // A hidden list is not reset: it keeps its page and items, and the call still returns 0.
  if ((l->widget.state & TMQ_UI_VISIBLE) == 0) return 0;
  l->current = -1;
  if (!keepFocus) l->focused = -1;
  view_ops(l)->SetFirstIndex(view_of(l), 0);
  inst<TmqItemView>(view_of(l))->flags |= 1u;  // the paging buttons follow at the next draw
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t list_SetPartHandler(TmqUiHandle h, TmqListPartFn fn) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  l->onPart = fn;
  return 0;
}

int32_t list_SetInputReader(TmqUiHandle h, TmqUiReaderFn fn) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  return view_ops(l)->SetInputReader(view_of(l), fn);
}

int32_t list_SetPageHandler(TmqUiHandle h, TmqUiPageFn fn) {
  TmqListBox* l = L(h);
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  return tmq_ui_ItemViewSetPageHandler(view_of(l), fn);
}

void init_list(TmqListBox* l, const uint8_t* record) {
  // The defaults come first, so a list created without a record has nothing selected and selects
  // at release. The flags are assigned here and only added to below, which is why this has to
  // precede the record's bits.
  l->current = l->focused = -1;
  l->indentMode = 0;
  l->flags = kSelectAtRelease << TMQ_UI_LIST_SELECT_SHIFT;
  if (record == nullptr) return;
  const ByteSpan r(record, kListRecordSize);
  for (int32_t k = 0; k < 4; ++k) l->extra[k] = r.u8(kListExtra + k);
  l->flags |= r.u16(kListOptionBits) & TMQ_UI_LIST_OPTION_BITS;
  l->rowGap = r.u16(kListRowGap);
  l->indentMode = r.u16(kListIndentMode);
  // Only bit 0 of this byte counts; the others are ignored.
  if ((r.u8(kListFocusApart) & 1) != 0) l->flags |= TMQ_UI_LIST_FOCUS_APART;
}

}  // namespace

int32_t tmq_ui_ListGetSelectMode(TmqUiHandle list) {
  TmqListBox* l = L(list);
  return l != nullptr ? static_cast<int32_t>((l->flags & kSelectMask) >> TMQ_UI_LIST_SELECT_SHIFT) : 0;
}

int32_t tmq_ui_ListIsInnerMode(TmqUiHandle list) {
  TmqListBox* l = L(list);
  return l != nullptr && (l->flags & TMQ_UI_LIST_INNER) != 0 ? 1 : 0;
}

int32_t tmq_ui_ListGetFocusedIndex(TmqUiHandle list) { return L(list) != nullptr ? L(list)->focused : -1; }

int32_t tmq_ui_ListClearFocus(TmqUiHandle list) {
  TmqListBox* l = L(list);
  if (list == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Only the focus is dropped; the current item stays. move_focus_by_row relies on this when the
  // focus goes to a paging button.
  l->focused = -1;
  tmq_ui_Ops(list)->SetDirty(list, 1);
  return 0;
}

// ---- rows ----
namespace {

// The count takes the last four bytes of the 964-byte list record, and the templates follow
// directly after it.
constexpr int32_t kListTemplateCount = 960;
constexpr int32_t kListFirstTemplate = 964;
constexpr int32_t kRowTemplateSize = 324;
constexpr uint32_t kSelectAtPress = 2;
constexpr int32_t kPartKind = 4;
// Row building failures: a row's layer could not be copied, a row widget not made.
constexpr int32_t kRowLayerFailed = TMQ_UI_ROW_FAILED;
constexpr int32_t kRowWidgetFailed = 100005;

// Gives -1 for any handle that is not a shown row, such as the list itself or a widget inside a
// row. notify_click uses this to tell a row from other targets.
int32_t row_position(TmqListBox* l, TmqUiHandle row) {
  for (uint16_t i = 0; i < l->shownRows && i < l->rowCount; ++i)
    if (l->rows[i] == row) return i;
  return -1;
}

int32_t first_of(TmqListBox* l) { return view_ops(l)->GetFirstIndex(view_of(l)); }

// Rows standing for an item: the shown rows up to the last item.
uint16_t live_rows(TmqListBox* l) {
  // With 10 items, the page starting at 8 and 4 rows shown, 2 items are left and 2 rows are live.
  // A start past the last item gives a negative number, which the clamp turns into 0.
  const int32_t left = count_of(l) - first_of(l);
  const int32_t shown = std::min<int32_t>(l->shownRows, l->rowCount);
  return static_cast<uint16_t>(std::clamp(left, 0, shown));
}

// The layer is the one tmq_ui_SetRowChildren attached when the rows were built. Callers must allow
// for null.
TmqUiHandle row_layer(TmqUiHandle row) {
  TmqStateButton* s = inst<TmqStateButton>(row);
  return s != nullptr ? s->firstChild : nullptr;
}

bool hits_view(TmqListBox* l, int16_t x, int16_t y) {
  TmqUiHandle view = view_of(l);
  return tmq_ui_Ops(view)->HitTest(view, x, y) != nullptr;
}

// The list answers for its rows and its item view: its own input handler
// finds the row, the widget inside it or the paging part under the touch and
// runs the select handler, which a touch handed to the row itself would skip.
TmqUiHandle list_HitTest(TmqUiHandle h, int16_t x, int16_t y) {
  TmqListBox* l = L(h);
  // A hidden list (a page's other form of the same list) takes no touch from the shown one.
  if (l == nullptr || tmq_ui_Ops(h)->IsVisible(h) == 0) return nullptr;
  // The view is asked before the rows, the same order deep_hit uses, so both agree about which
  // part lies under a point. The answer is the list's own handle, not the part's.
  if (hits_view(l, x, y)) return h;
  for (uint16_t i = 0; i < live_rows(l); ++i)
    if (tmq_ui_Ops(l->rows[i])->HitTest(l->rows[i], x, y) != nullptr) return h;
  return tmq_ui_InBounds(h, x, y) && tmq_ui_Ops(h)->IsVisible(h) != 0 ? h : nullptr;
}

// The widget inside a row under the point when it has its own click or input
// handler; else the row.
TmqUiHandle inner_target(TmqUiHandle row, int16_t x, int16_t y) {
  TmqUiHandle layer = row_layer(row);
  TmqUiHandle hit = layer != nullptr ? tmq_ui_Ops(layer)->HitTest(layer, x, y) : nullptr;
  TmqWidget* w = tmq_ui_Widget(hit);
  // w is read only after hit is known to be set. A plain label in a row has neither handler, so
  // the row is returned and the select handler can run for the touch.
  return hit != nullptr && hit != row && (w->click != nullptr || w->input != nullptr) ? hit : row;
}

// target is a row, the item view or the list itself. inner is a widget of the row that has its own
// handler, or the same handle as target when there is none.
struct TouchTarget {
  TmqUiHandle target, inner;
};

TouchTarget deep_hit(TmqUiHandle h, TmqListBox* l, int16_t x, int16_t y) {
  if (hits_view(l, x, y)) return {view_of(l), view_of(l)};
  for (uint16_t i = 0; i < live_rows(l); ++i)
    if (tmq_ui_Ops(l->rows[i])->HitTest(l->rows[i], x, y) != nullptr)
      return {l->rows[i], inner_target(l->rows[i], x, y)};
  if (tmq_ui_InBounds(h, x, y)) return {h, h};
  return {nullptr, nullptr};
}

// IsEnabled is called through the slot, so for a list this is also false when there are no items.
bool visible_enabled(TmqUiHandle h) { return tmq_ui_Ops(h)->IsVisible(h) != 0 && tmq_ui_Ops(h)->IsEnabled(h) != 0; }

// The click of a target: the part handler for the item view; for a row its
// item becomes current and focused, and the select handler runs unless an
// inner widget with its own handler took the touch.
int32_t notify_click(TmqUiHandle h, TmqUiHandle target, const TmqUiEvent* e) {
  TmqListBox* l = L(h);
  if (l == nullptr || target == nullptr || !visible_enabled(h)) return 0;
  if (target == view_of(l)) {
    if (l->onPart != nullptr) l->onPart(h, target, kPartKind);
    return 1;
  }
  const int32_t position = row_position(l, target);
  if (position < 0) return 1;
  // With the page starting at 8, a click on the second row (position 1) stands for item 9.
  const int32_t index = first_of(l) + position;
  // A click moves both indices together, even in a list that otherwise keeps the focus apart from
  // the current item.
  l->current = l->focused = index;
  tmq_ui_Ops(h)->SetDirty(h, 1);
  // The item is already current at this point; a widget with its own handler stops only the list's
  // select handler from running.
  if (inner_target(target, e->x, e->y) != target) return 1;
  if (l->onSelect != nullptr) l->onSelect(h, target, index);
  return 1;
}

int32_t handle_touch(TmqUiHandle h, TmqListBox* l, const TmqUiEvent* e) {
  // A trigger given in the event wins over the list's select mode; 0 leaves the choice to the
  // mode.
  uint16_t phase = e->trigger;
  if (phase == 0)
    phase = ((l->flags >> TMQ_UI_LIST_SELECT_SHIFT) & 3u) == kSelectAtPress ? TMQ_UI_TOUCH_PRESS : TMQ_UI_TOUCH_RELEASE;
  const TouchTarget t = deep_hit(h, l, e->x, e->y);
  if (t.target == nullptr) return 0;
  // The caller's event is const, so the chosen phase travels in a copy. The row and notify_click
  // then work from the same event.
  TmqUiEvent copy = *e;
  copy.trigger = phase;
  const bool inner = (l->flags & TMQ_UI_LIST_INNER) != 0;
  if (e->state == TMQ_UI_TOUCH_PRESS) {
    // A press between the rows belongs to no part, so nothing is remembered and the event is
    // reported as not taken.
    if (t.target == h) return 0;
    l->pressedRow = t.target;
    l->pressedInner = t.inner;
    TmqUiHandle to = inner ? t.inner : t.target;
    // The widget's handler may close the page and destroy this list. The counter is read before
    // the call and compared after it, and on a change the function returns without using h or l
    // again.
    const uint32_t closed = tmq_ui_PagesClosed();
    const int32_t r = tmq_ui_Ops(to)->HandleInput(to, &copy);
    if (tmq_ui_PagesClosed() != closed) return r;
    if (phase == TMQ_UI_TOUCH_PRESS) notify_click(h, t.target, &copy);
    return r;
  }
  if (e->state == TMQ_UI_TOUCH_RELEASE) {
    // A release counts only where the press began. Pressing row 2 and sliding to row 3, or to
    // another handled widget of the same row, gives no click; nor does a target that was disabled
    // in between.
    const bool released_on_pressed = l->pressedRow != nullptr && t.target == l->pressedRow &&
                                     t.inner == l->pressedInner && tmq_ui_Ops(t.target)->IsEnabled(t.target) != 0;
    if (released_on_pressed) {
      TmqUiHandle to = inner ? t.inner : t.target;
      const uint32_t closed = tmq_ui_PagesClosed();
      tmq_ui_Ops(to)->HandleInput(to, &copy);
      if (tmq_ui_PagesClosed() != closed) return 1;  // a widget of the row closed the page
    }
    // The remembered press is cleared before the host and the select handler run, so no later
    // event can match it again.
    l->pressedRow = l->pressedInner = nullptr;
    TmqControlHost* host = l->widget.owner;
    const int32_t r = host != nullptr ? host->ops.ResetPressed(host) : 0;
    // The click comes last: its select hook may close the page, and with it
    // this list and its rows.
    if (released_on_pressed && phase == TMQ_UI_TOUCH_RELEASE) notify_click(h, t.target, &copy);
    return r;
  }
  return 0;
}

// The Enter key acts on the focused widget: a row (or the list itself) is
// pressed or released at its centre; a paging button pages the item view and,
// at the end of the items, hands the focus to the other paging button.
constexpr int32_t kEnterKey = 0;

// Climbs to the topmost ancestor; a widget without a parent is its own root and null stays null.
// handle_key compares two roots to see whether widgets belong to the same tree.
TmqUiHandle root_of(TmqUiHandle w) {
  while (w != nullptr && tmq_ui_Ops(w)->GetParent(w) != nullptr) w = tmq_ui_Ops(w)->GetParent(w);
  return w;
}

int32_t handle_key(TmqUiHandle h, TmqListBox* l, const TmqUiEvent* e) {
  if (e->key != kEnterKey) return 0;
  // A key stroke cancels a touch press in progress, so a later release cannot click the row that
  // was held.
  l->pressedRow = l->pressedInner = nullptr;
  TmqControlHost* host = l->widget.owner;
  TmqUiHandle focus = host != nullptr ? tmq_ui_GetFocus(host) : nullptr;
  // Without a host there is no focus either, so past this test host is known to be set and is used
  // below without another check.
  if (focus == nullptr) return 0;
  TmqUiHandle view = view_of(l);
  TmqUiHandle up = view_ops(l)->GetPageUpButton(view), down = view_ops(l)->GetPageDownButton(view);
  if (focus == up || focus == down) {
    const int32_t r = tmq_ui_Ops(view)->HandleInput(view, e);
    TmqUiHandle other = focus == up ? down : up;
    // The view has just handled the key and may have reached an end. If the focused button is now
    // disabled, the focus would be stuck on it, so the other button takes over when it can.
    if (tmq_ui_Ops(focus)->IsEnabled(focus) == 0 && tmq_ui_IsFocusable(other) != 0) {
      TmqUiEvent gained{};
      gained.kind = TMQ_UI_EV_FOCUS;
      gained.state = TMQ_UI_FOCUS_GAINED;
      tmq_ui_Ops(other)->HandleInput(other, &gained);
      host->ops.SetFocus(host, other);
    }
    return r;
  }
  const bool inner = (l->flags & TMQ_UI_LIST_INNER) != 0;
  TmqUiHandle target = focus;
  if (!inner) {
    const int32_t first = first_of(l);
    // With the page starting at 8 and 3 live rows, items 8 to 10 are accepted; a focus left at 2,
    // or at -1 for none, moves to 8.
    if (l->focused < first || l->focused >= first + live_rows(l)) l->focused = first;
    target = tmq_ui_ListRowOfIndex(h, l->focused);
  }
  // Stops when no row stands for the item, or when the focused widget belongs to a different tree
  // than the list.
  if (target == nullptr || (target != h && root_of(target) != root_of(h))) return 0;
  const TmqUiRect b = tmq_ui_Widget(target)->item.bounds;
  TmqUiEvent touch{};
  touch.kind = TMQ_UI_EV_TOUCH;
  touch.state = e->state == TMQ_UI_KEY_DOWN ? TMQ_UI_TOUCH_PRESS : TMQ_UI_TOUCH_RELEASE;
  // The trigger is fixed at release whatever the select mode, so the row's own handling sees one
  // phase. The select mode is applied separately below.
  touch.trigger = TMQ_UI_TOUCH_RELEASE;
  // The centre lies inside the bounds, so inner_target can test it like a real touch. For x = 10
  // and width 101 it is 10 + 50 = 60.
  touch.x = static_cast<int16_t>(b.x + b.width / 2);
  touch.y = static_cast<int16_t>(b.y + b.height / 2);
  tmq_ui_Ops(target)->HandleInput(target, &touch);
  if (!inner) host->ops.SetFocus(host, target);
  // One click per key stroke, in the phase the select mode names.
  const bool atPress = ((l->flags >> TMQ_UI_LIST_SELECT_SHIFT) & 3u) == kSelectAtPress;
  // When selecting at release, key down makes a press, the two sides differ and the function
  // returns; key up passes on to notify_click. Without the test one stroke would click twice.
  if (atPress != (touch.state == TMQ_UI_TOUCH_PRESS)) return 1;
  return notify_click(h, target, &touch);
}

// ---- focus moves with the rows as units ----
constexpr uint32_t kDirUp = 1, kDirDown = 2;

// The list itself counts as inside, since the walk begins with w.
bool inside_list(TmqUiHandle h, TmqUiHandle w) {
  for (; w != nullptr; w = tmq_ui_Ops(w)->GetParent(w))
    if (w == h) return true;
  return false;
}

// Paging buttons are told about the focus by an event. Rows pass false, because show_focus gives
// them their focused look at the next draw.
void make_focused(TmqListBox* l, TmqUiHandle w, bool tell) {
  tmq_ui_Ops(w)->SetDirty(w, 1);
  if (tell) {
    TmqUiEvent gained{};
    gained.kind = TMQ_UI_EV_FOCUS;
    gained.state = TMQ_UI_FOCUS_GAINED;
    tmq_ui_Ops(w)->HandleInput(w, &gained);
  }
  if (l->widget.owner != nullptr) l->widget.owner->ops.SetFocus(l->widget.owner, w);
}

// Focuses the row of an item on the shown page; 0 when it is not there or disabled.
int32_t focus_row(TmqUiHandle h, TmqListBox* l, int32_t index) {
  TmqUiHandle row = tmq_ui_ListRowOfIndex(h, index);
  // An item on another page has no row here, so this step never turns the page. The live check
  // also refuses a shown row that lies past the last item.
  if (row == nullptr || index - first_of(l) >= live_rows(l) || tmq_ui_Ops(row)->IsEnabled(row) == 0) return 0;
  l->focused = l->current = index;
  list_ShowIndex(h, index);
  make_focused(l, row, false);
  return 1;
}

// The nearest candidates in the direction among the paging buttons and the
// shown rows that take the focus, with the row positions that gave them.
struct FocusCandidates {
  TmqUiHandle best = nullptr, second = nullptr;
  double bestDistance = TMQ_UI_NO_FOCUS_DISTANCE, secondDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  // A row position of -1 goes with a paging button or with no candidate.
  int32_t bestRow = -1, secondRow = -1;
  bool improved = false;
};

void offer_candidates(TmqListBox* l, TmqUiHandle from, int32_t direction, FocusCandidates* c) {
  auto offer = [&](TmqUiHandle w, int32_t position) {
    // The widget the move starts from is left out; it would otherwise compete with its neighbours.
    if (w == nullptr || w == from || tmq_ui_IsFocusable(w) == 0) return;
    // The handles from before the comparison are kept, so a difference afterwards shows that the
    // offer changed something.
    TmqUiHandle b = c->best, s = c->second;
    tmq_ui_CompareFocusCandidate(from, w, direction, &c->best, &c->bestDistance, &c->second, &c->secondDistance);
    if (c->best != b) c->bestRow = position, c->improved = true;
    if (c->second != s) c->secondRow = position, c->improved = true;
  };
  TmqUiHandle view = view_of(l);
  offer(view_ops(l)->GetPageUpButton(view), -1);
  offer(view_ops(l)->GetPageDownButton(view), -1);
  for (int32_t i = 0; i < live_rows(l); ++i) offer(l->rows[i], i);
}

int32_t move_focus_by_row(TmqUiHandle h, TmqListBox* l, TmqUiHandle from, int32_t direction) {
  const int32_t first = first_of(l), live = live_rows(l), count = count_of(l);
  TmqUiHandle view = view_of(l);
  TmqUiHandle up = view_ops(l)->GetPageUpButton(view), down = view_ops(l)->GetPageDownButton(view);
  if (from == nullptr) {
    // Focus coming from outside returns to the remembered item when it is on the page: with items
    // 8 to 11 shown, 3 becomes 8 and 10 stays. At least one row is assumed, because std::clamp
    // needs its upper bound not below the lower one.
    l->focused = std::clamp(l->focused, first, first + std::max(live, 1) - 1);
    tmq_ui_Ops(h)->SetDirty(h, 1);
    if (l->widget.owner != nullptr) l->widget.owner->ops.SetFocus(l->widget.owner, h);
    return 1;
  }
  const bool fromButton = from == up || from == down;
  // Between rows the move goes by item, not by distance. A failed step returns 0 at once and does
  // not fall through to the search below.
  if (!fromButton && inside_list(h, from)) {
    if (l->focused < first || l->focused >= first + live) return focus_row(h, l, first);
    if (direction == kDirUp && l->focused > 0) return focus_row(h, l, l->focused - 1);
    if (direction == kDirDown && l->focused < count - 1) return focus_row(h, l, l->focused + 1);
    // Reached at the first or last item and for sideways moves. The search by distance then starts
    // from the focused row, since from may have been a widget within it.
    from = tmq_ui_ListRowOfIndex(h, l->focused);
  }
  FocusCandidates c;
  offer_candidates(l, from, direction, &c);
  TmqUiHandle chosen = c.best;
  int32_t position = c.bestRow;
  // A move starting at a paging button accepts the best candidate only; other moves may fall back
  // on the second.
  if (chosen == nullptr && !fromButton) {
    chosen = c.second;
    position = c.secondRow;
  }
  if (chosen == nullptr) return 0;
  if (chosen == up || chosen == down) {
    // No row may keep the focused look while a paging button has the focus, so the item focus is
    // cleared first.
    tmq_ui_ListClearFocus(h);
    make_focused(l, chosen, true);
    return 1;
  }
  // The chosen widget is a live row here, so there is at least one and the bounds of the clamp are
  // in order.
  const int32_t index = std::clamp(first + position, first, first + live - 1);
  l->focused = l->current = index;
  list_ShowIndex(h, index);
  make_focused(l, chosen, false);
  return 1;
}

int32_t list_MoveFocus(TmqUiHandle h, TmqUiHandle from, int32_t direction) {
  TmqListBox* l = L(h);
  if (l == nullptr || count_of(l) <= 0) return 0;
  // Moves by focus index and among the rows' own widgets are not taken here.
  if (tmq_ui_IsKeyFocusMode() != 0 || (l->flags & TMQ_UI_LIST_INNER) != 0) return 0;
  return move_focus_by_row(h, l, from, direction);
}

int32_t list_HandleInput(TmqUiHandle h, const TmqUiEvent* e) {
  TmqListBox* l = L(h);
  if (h == nullptr || e == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // An input handler the page's code set takes the events first, as on every widget.
  if (l->widget.input != nullptr) return l->widget.input(h, e);
  // An empty list stops here as well, because its IsEnabled slot answers 0 without items.
  if (!visible_enabled(h)) return 0;
  if (e->kind == TMQ_UI_EV_TOUCH) return handle_touch(h, l, e);
  if (e->kind == TMQ_UI_EV_KEY) return handle_key(h, l, e);
  return tmq_ui_HandleInputStandard(h, e);
}

// The focused item's row looks focused and becomes the list's active row.
void show_focus(TmqUiHandle h, TmqListBox* l) {
  if ((l->widget.state & TMQ_UI_ENABLED) == 0) return;  // the enabled bit: an empty list loses its focus
  if (count_of(l) == 0) {
    l->focused = -1;
    return;
  }
  // A focused item on another page, or -1 for none, has no row. The scroller is then detached so
  // it does not go on running in a row that shows another item.
  TmqUiHandle row = tmq_ui_ListRowOfIndex(h, l->focused);
  if (row == nullptr) {
    tmq_ui_ListDetachMarquee(h);
    return;
  }
  tmq_ui_Ops(row)->SetDirty(row, 1);
  const int32_t state = tmq_ui_GetButtonState(row);
  // Only the plain and the selected state change; a row in any other state, such as pressed, keeps
  // its look.
  if (state == 0) tmq_ui_SetButtonState(row, TMQ_UI_BUTTON_RELEASED);
  if (state == TMQ_UI_ROW_SELECTED) tmq_ui_SetButtonState(row, TMQ_UI_ROW_SELECTED_FOCUSED);
  if (l->widget.owner != nullptr) tmq_ui_SetCurrentRow(l->widget.owner, row);
  tmq_ui_SyncRowToggles(row);
  if (l->scroller != nullptr) tmq_ui_ListAttachMarquee(h, row);
}

// The list's text scroller: window, period (500 when not positive) and hold
// time (200 when not positive).
int32_t list_ConfigureMarquee(TmqUiHandle h, uintptr_t window, int32_t period, int32_t hold) {
  TmqListBox* l = L(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // The scroller is found while the rows are built, so configuring the list earlier has no effect
  // and still returns 0.
  if (l->scroller != nullptr)
    tmq_ui_ConfigureMarquee(l->scroller, window, period > 0 ? static_cast<uint32_t>(period) : kMarqueePeriod,
                            hold > 0 ? static_cast<uint32_t>(hold) : kMarqueeHold);
  return 0;
}

// A run-time list gets no scroller, so its slot accepts the call and does nothing.
int32_t run_list_ConfigureMarquee(TmqUiHandle, uintptr_t, int32_t, int32_t) { return 0; }

void resize_to_rows(TmqUiHandle h, TmqListBox* l) {
  // The row height is taken from the first built row, so without rows there is nothing to compute
  // from.
  if (l->rowCount == 0) return;
  const int32_t rows = view_ops(l)->GetPageSize(view_of(l));
  const int32_t height = tmq_ui_Widget(l->rows[0])->item.bounds.height;
  TmqUiRect& own = l->widget.item.bounds;
  // Four rows of height 30 with a gap of 2 give 3 * 2 + 4 * 30 = 126. With no rows the sum is
  // minus one gap, which the lower limit turns into 0.
  own.height = static_cast<int16_t>(std::max(0, (rows - 1) * l->rowGap + rows * height));
  TmqUiHandle view = view_of(l);
  TmqUiRect v = tmq_ui_Widget(view)->item.bounds;
  // Keeps the view's bottom at its original offset from the list's. For a list at y 100 and a view
  // at 110, viewTop is 10, and a list height of 126 gives 100 + 126 + 10 - 110 = 126.
  v.height = static_cast<int16_t>(own.y + own.height + l->viewTop - v.y);
  tmq_ui_Ops(view)->item.SetBounds(view, &v);
  show_focus(h, l);
  for (uint16_t i = 0; i < l->rowCount; ++i) {
    tmq_ui_Ops(l->rows[i])->SetVisible(l->rows[i], i < rows ? 1 : 0);
    // A row's layer is the list's child, not the row's: a row dropped from
    // the shown ones takes its layer with it (the next refresh shows the
    // layers of the rows that hold results).
    if (i < rows) continue;
    if (TmqUiHandle layer = row_layer(l->rows[i])) tmq_ui_Ops(layer)->SetVisible(layer, 0);
  }
}

// Grows the area to include the widget's bounds and never shrinks it, so the area must already
// hold a valid start value.
void cover(TmqUiArea* area, TmqUiHandle w) {
  TmqUiArea a{};
  tmq_ui_BoundsToArea(&tmq_ui_Widget(w)->item.bounds, &a);
  tmq_ui_JoinArea(area, a);
}

// The list, its item view with the view's parts, and the shown rows marked dirty.
TmqUiArea* list_GetRect(TmqUiHandle h, TmqUiArea* out) {
  TmqListBox* l = L(h);
  if (l == nullptr || out == nullptr) return nullptr;
  tmq_ui_BoundsToArea(&l->widget.item.bounds, out);
  TmqUiHandle view = view_of(l);
  cover(out, view);
  for (TmqUiHandle part : {view_ops(l)->GetPageUpButton(view), view_ops(l)->GetPageDownButton(view),
                           tmq_ui_ItemViewTrack(view), view_ops(l)->GetThumb(view)})
    if (part != nullptr) cover(out, part);
  for (uint16_t i = 0; i < std::min<uint16_t>(l->shownRows, l->rowCount); ++i)
    if ((tmq_ui_Widget(l->rows[i])->state & TMQ_UI_DIRTY) != 0) cover(out, l->rows[i]);
  return out;
}

int32_t list_Draw(TmqUiHandle h) {
  TmqListBox* l = L(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  if (tmq_ui_Ops(h)->IsVisible(h) == 0) return 0;
  // A draw handler that returns 1 has replaced the whole drawing, including the refresh of the
  // rows; after any other result the standard drawing follows.
  if (l->widget.draw != nullptr && l->widget.draw(h) == 1) return 1;
  // The refresh sets the rows back to the plain state and show_focus then marks the focused one.
  // In the opposite order the focused look would be wiped before it is drawn.
  tmq_ui_ListRefreshRows(h);
  show_focus(h, l);
  for (uint16_t i = 0; i < std::min<uint16_t>(l->shownRows, l->rowCount); ++i) tmq_ui_Ops(l->rows[i])->Draw(l->rows[i]);
  TmqUiHandle view = view_of(l);
  tmq_ui_Ops(view)->SetUserData(view, l->widget.userData);
  // The view is drawn after the rows, so its paging parts lie on top where they overlap.
  tmq_ui_Ops(view)->Draw(view);
  return 1;
}

}  // namespace

namespace {

// One body serves both list classes. The flag decides two slots: a run-time list keeps its focused
// item on Reset and ignores ConfigureMarquee.
template <bool runTime>
int32_t create_list(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqListBoxOps, TmqListBox>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqListBoxOps* t = ops<TmqListBoxOps>(h);
  // The slots are filled only after create_widget has succeeded, because the table and the
  // instance are used from here on.
  t->widget.IsEnabled = list_IsEnabled;
  t->widget.SetEnabled = list_SetEnabled;
  t->GetRowGap = field_of<uint16_t, &TmqListBox::rowGap>;
  t->SetRowGap = set_field<uint16_t, &TmqListBox::rowGap>;
  t->GetRowIndentMode = field_of<uint16_t, &TmqListBox::indentMode>;
  t->SetRowIndentMode = set_field<uint16_t, &TmqListBox::indentMode>;
  t->GetExtraBytes = list_GetExtraBytes;
  t->SetExtraBytes = list_SetExtraBytes;
  t->GetOptionBits = list_GetOptionBits;
  t->SetOptionBits = list_SetOptionBits;
  t->Reset = list_Reset<runTime>;
  t->SetPartHandler = list_SetPartHandler;
  t->SetInputReader = list_SetInputReader;
  t->SetPageHandler = list_SetPageHandler;
  t->GetCurrentIndex = list_GetCurrentIndex;
  t->SetCurrentIndex = list_SetCurrentIndex;
  t->ShowIndex = list_ShowIndex;
  t->SetDataSource = list_SetDataSource;
  t->SetShownRows = list_SetShownRows;
  t->GetSelectHandler = list_GetSelectHandler;
  t->SetSelectHandler = list_SetSelectHandler;
  t->GetItemView = list_GetItemView;
  t->SetSelectMode = list_SetSelectMode;
  t->SetInnerMode = list_SetInnerMode;
  t->widget.HitTest = list_HitTest;
  t->widget.HandleInput = list_HandleInput;
  t->widget.Draw = list_Draw;
  t->widget.GetRect = list_GetRect;
  t->widget.StepInnerFocus = list_MoveFocus;
  t->ConfigureMarquee = runTime ? run_list_ConfigureMarquee : list_ConfigureMarquee;
  TmqListBox* l = L(h);
  // The view is built in the block inside the list, from its own record at offset 96. It must
  // exist before the lines below read its page size and bounds.
  if (create_element(tmq_ui_CreateItemView, l->view, rec, h, kListView, TMQ_CTL_ITEM_VIEW) == nullptr)
    return TMQ_UI_BASE_FAILED;
  init_list(l, rec->record);
  l->shownRows = static_cast<uint16_t>(view_ops(l)->GetPageSize(view_of(l)));
  // Remembers how far the view's top lies below the list's, for resize_to_rows to use when the
  // height changes.
  l->viewTop = static_cast<int16_t>(tmq_ui_Widget(view_of(l))->item.bounds.y - l->widget.item.bounds.y);
  return 0;
}

}  // namespace

int32_t tmq_ui_CreateListBox(const TmqUiCreateRecord* rec) { return create_list<false>(rec); }

int32_t tmq_ui_CreateRunList(const TmqUiCreateRecord* rec) { return create_list<true>(rec); }

int32_t tmq_ui_ListReapplyRows(TmqUiHandle, const uint8_t*) { return 0; }

// The row the page context remembers for this list loses its focused look;
// the pressed or focused row becomes the list's active row.
int32_t tmq_ui_ListActivateRow(TmqUiHandle list, TmqUiHandle row) {
  if (list == nullptr || row == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqControlHost* host = tmq_ui_Widget(row)->owner;
  if (host == nullptr) return 0;
  // The previous row must be looked up before tmq_ui_SetCurrentRow replaces it, or it would never
  // receive its focus-lost event. Activating the same row again sends none.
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

TmqUiHandle tmq_ui_ListRowOfIndex(TmqUiHandle list, int32_t index) {
  TmqListBox* l = L(list);
  if (l == nullptr) return nullptr;
  // With the page starting at 8 and 4 rows, item 10 is rows[2], while 7 and 12 give null. Items
  // past the end are not ruled out, so a caller that needs a real item must check live_rows too.
  const int32_t position = index - first_of(l);
  return position >= 0 && position < std::min<int32_t>(l->shownRows, l->rowCount) ? l->rows[position] : nullptr;
}

int32_t tmq_ui_ListRefreshRows(TmqUiHandle list) {
  TmqListBox* l = L(list);
  if (list == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // The page size is read again at each refresh, so a change made directly on the view reaches the
  // list here. A negative size counts as 0.
  l->shownRows = static_cast<uint16_t>(std::max(0, view_ops(l)->GetPageSize(view_of(l))));
  const int32_t first = first_of(l), count = count_of(l);
  for (uint16_t i = 0; i < std::min<uint16_t>(l->shownRows, l->rowCount); ++i) {
    TmqUiHandle row = l->rows[i];
    const int32_t state = tmq_ui_GetButtonState(row);
    // The row being held down keeps its pressed look; without this exception a redraw during the
    // touch would release it on screen.
    if (state != 0 && !(row == l->pressedRow && state == TMQ_UI_BUTTON_PRESSED)) {
      tmq_ui_SetButtonState(row, 0);
      tmq_ui_Ops(row)->SetDirty(row, 1);
    }
    tmq_ui_ClearRowToggles(row);
    TmqUiHandle layer = row_layer(row);
    // With 10 items and the page starting at 8, rows 2 and 3 have no item: their text is cleared
    // and their layers hidden, so nothing of the previous page remains.
    if (first + i > count - 1) {
      ops<TmqTextElementOps>(row)->ClearText(row);
      if (layer != nullptr) tmq_ui_Ops(layer)->SetVisible(layer, 0);
      continue;
    }
    // An earlier refresh may have hidden this layer on a short last page, so it is shown again
    // before the row is filled.
    if (layer != nullptr) tmq_ui_Ops(layer)->SetVisible(layer, 1);
    if (l->source.fill != nullptr) {
      // The fill function receives the item's index, not the row's position: on a page starting at
      // 8 the first row is asked for item 8.
      l->source.fill(first + i, row);
      tmq_ui_Ops(list)->SetDirty(list, 1);
    }
  }
  return 0;
}

int32_t tmq_ui_ListBuildRows(TmqUiHandle list, const uint8_t* record, TmqUiHandle layer) {
  TmqListBox* l = L(list);
  if (list == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (l == nullptr || record == nullptr || layer == nullptr || l->widget.owner == nullptr) return TMQ_UI_BAD_STATE;
  // Reads just the list record, up to where the templates begin; without a template there is
  // nothing to build rows from.
  if (ByteSpan(record, kListFirstTemplate).u32(kListTemplateCount) == 0) return TMQ_UI_BAD_STATE;
  TmqUiHandle view = view_of(l);
  l->shownRows = static_cast<uint16_t>(std::max(0, view_ops(l)->GetPageSize(view)));
  const int32_t capacity = std::max(0, view_ops(l)->GetRowCapacity(view));
  const uint8_t* templ = record + kListFirstTemplate;
  l->templateLayer = layer;
  tmq_ui_LayerSetWidgetsParent(layer, list);
  TmqUiRect rect = read_rect(templ + tmq_layout::kBounds);
  const int16_t height = rect.height;
  // The capacity comes from the layout: more rows than the row count can hold do not fit.
  if (capacity > UINT16_MAX) return TMQ_UI_BAD_STATE;
  // The array comes from the owning host's allocator. A null result is an error only when rows
  // were asked for, since a capacity of 0 may have nothing to allocate.
  auto* rows = static_cast<TmqUiHandle*>(
      tmq_ui_HostAlloc(l->widget.owner, static_cast<uint32_t>(capacity) * uint32_t{sizeof(TmqUiHandle)}));
  if (rows == nullptr && capacity > 0) return TMQ_UI_BAD_STATE;
  l->rows = rows;
  // The count grows by one after each finished row. If a later row fails, the list still counts
  // only complete ones.
  l->rowCount = 0;
  // The page-up button takes the list's own focus index, unless that is -1; the page-down button
  // gets its index after the loop, once the rows' highest is known.
  if (l->widget.focusIndex != -1) tmq_ui_SetFocusIndex(view_ops(l)->GetPageUpButton(view), l->widget.focusIndex);
  int32_t base = 0, highest = -1;
  for (int32_t i = 0; i < capacity; ++i) {
    // For a list at y 100 with rows of height 30 and a gap of 2, row 3 starts at 100 + 3 * 32 =
    // 196.
    rect.y = static_cast<int16_t>(l->widget.item.bounds.y + i * (height + l->rowGap));
    TmqUiHandle rowLayer = layer;
    int32_t given = -1;
    // The last row uses the given layer itself and the others use copies: 4 rows need 3 copies.
    // The original comes last so that it is still unplaced while it is being copied.
    if (i < capacity - 1) {
      rowLayer = tmq_ui_CloneLayer(layer, i, &base, &given);
      if (rowLayer == nullptr) return kRowLayerFailed;
    } else {
      tmq_ui_LayerOffsetFocus(layer, &base, &given);
    }
    highest = std::max(highest, given);
    tmq_ui_Ops(rowLayer)->item.SetBounds(rowLayer, &rect);
    tmq_ui_SetParent(rowLayer, list);
    TmqUiHandle row = tmq_ui_CreateFromLayout(l->widget.owner, TMQ_CTL_STATE_BUTTON, templ, l->widget.windowId);
    if (row == nullptr) return kRowWidgetFailed;
    tmq_ui_SetRowChildren(row, rowLayer, nullptr);
    // Widgets of the layer are linked to their row only when the layer has a positive binding;
    // otherwise their link is set to 0.
    const auto link = static_cast<int32_t>(tmq_ui_GetBinding(rowLayer));
    tmq_ui_LayerSetWidgetsLink(rowLayer, link > 0 ? reinterpret_cast<uintptr_t>(row) : 0);
    tmq_ui_SetParent(row, list);
    tmq_ui_Ops(row)->SetUserData(row, l->widget.userData);
    tmq_ui_Ops(row)->item.SetBounds(row, &rect);
    const int32_t focus = tmq_ui_Ops(rowLayer)->GetFocusIndex(rowLayer);
    if (focus >= 0) tmq_ui_SetFocusIndex(row, static_cast<int16_t>(focus));
    rows[i] = row;
    l->rowCount = static_cast<uint16_t>(i + 1);
  }
  // Puts the page-down button after everything in the rows: if the highest index given was 14, it
  // gets 15. Without any index in the rows it is left alone.
  if (highest >= 0) tmq_ui_SetFocusIndex(view_ops(l)->GetPageDownButton(view), static_cast<int16_t>(highest + 1));
  // The rows' scrolling labels share one scroller (the copies gave theirs
  // up); a run-time list has none.
  l->scroller = nullptr;
  // The search runs from the last row back, since that one holds the original layer, and stops at
  // the first scroller found. The index is lowered inside the test, so the body sees rowCount - 1
  // down to 0.
  for (uint16_t i = l->rowCount; tmq_ui_TypeOf(list) != TMQ_CTL_RUN_LIST && i-- > 0 && l->scroller == nullptr;)
    l->scroller = tmq_ui_LayerFindScroller(row_layer(rows[i]));
  return 0;
}

void tmq_ui_ListMarqueeCommand(TmqUiHandle list, int32_t command) {
  TmqListBox* l = L(list);
  if (l != nullptr && l->scroller != nullptr) tmq_ui_MarqueeCommand(l->scroller, command);
}

int32_t tmq_ui_ListAttachMarquee(TmqUiHandle list, TmqUiHandle row) {
  TmqListBox* l = L(list);
  if (l == nullptr || l->scroller == nullptr) return TMQ_UI_BAD_STATE;
  // A row without a scrolling label passes null on, which is the same call
  // tmq_ui_ListDetachMarquee makes, so the scroller leaves the row it served before.
  TmqUiHandle label = tmq_ui_LayerFindScrollingLabel(row_layer(row));
  if (label != nullptr) tmq_ui_SetParent(label, row);
  tmq_ui_AttachMarquee(l->scroller, label);
  return 0;
}

int32_t tmq_ui_ListDetachMarquee(TmqUiHandle list) {
  TmqListBox* l = L(list);
  // A list without a scroller reports a bad state; show_focus and list_SetEnabled ignore that
  // result, since for them there is nothing to stop.
  if (l == nullptr || l->scroller == nullptr) return TMQ_UI_BAD_STATE;
  tmq_ui_AttachMarquee(l->scroller, nullptr);
  return 0;
}

int32_t tmq_ui_ListOfferFocusCandidates(TmqUiHandle list, TmqUiHandle from, int32_t direction, TmqUiHandle* best,
                                        double* bestDistance, TmqUiHandle* second, double* secondDistance) {
  TmqListBox* l = L(list);
  if (l == nullptr || best == nullptr || bestDistance == nullptr || second == nullptr || secondDistance == nullptr)
    return 0;
  FocusCandidates c;
  // Starts from the caller's candidates so far, so the list's buttons and rows compete with
  // widgets offered earlier and replace them only when the comparison prefers them.
  c.best = *best, c.second = *second;
  c.bestDistance = *bestDistance, c.secondDistance = *secondDistance;
  offer_candidates(l, from, direction, &c);
  *best = c.best, *second = c.second;
  *bestDistance = c.bestDistance, *secondDistance = c.secondDistance;
  // Tells the caller whether this list changed either candidate. The row positions found on the
  // way are not passed back.
  return c.improved ? 1 : 0;
}
