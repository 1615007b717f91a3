// The item view: the paging frame of a list with its two page buttons, track
// and thumb. It knows the item count (through its owner's provider), the first
// shown item and the page size, and scrolls by whole pages clamped to the items.
#include <algorithm>

#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

// Element records and fields of an item view record.
constexpr int32_t kViewUpButton = 96;
// The element records follow one another without gaps: a button record takes 224 bytes (96 to 320,
// 320 to 544) and a label record 148 (544 to 692, 692 to 840), so resizing one moves the offsets
// after it.
constexpr int32_t kViewDownButton = 320;
constexpr int32_t kViewTrack = 544;
constexpr int32_t kViewThumb = 692;
constexpr int32_t kViewPageSize = 840;
constexpr int32_t kViewRowCapacity = 844;
constexpr int32_t kViewRepeatInterval = 848;
constexpr int32_t kViewExtraValue = 850;
constexpr int32_t kViewRecordSize = 852;
constexpr int32_t kDefaultRowCapacity = 5;
constexpr uint16_t kDefaultRepeatInterval = 200;
// Raised by the setters and at creation, and lowered in view_Draw once the view is visible, so a
// change made while it is hidden still refreshes the buttons later.
constexpr uint32_t kRelayout = 1u << 0;

TmqItemView* V(TmqUiHandle h) { return inst<TmqItemView>(h); }
TmqItemView* view_of(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_ITEM_VIEW ? V(h) : nullptr; }
TmqUiHandle block_handle(uint8_t* block) { return reinterpret_cast<TmqUiHandle>(block); }

TmqUiHandle view_Up(TmqUiHandle h) { return V(h) != nullptr ? block_handle(V(h)->upButton) : nullptr; }
TmqUiHandle view_Down(TmqUiHandle h) { return V(h) != nullptr ? block_handle(V(h)->downButton) : nullptr; }
TmqUiHandle view_Thumb(TmqUiHandle h) { return V(h) != nullptr ? block_handle(V(h)->thumb) : nullptr; }

int32_t view_GetFirstIndex(TmqUiHandle h) { return V(h) != nullptr ? V(h)->firstIndex : 0; }
int32_t view_GetPageSize(TmqUiHandle h) { return V(h) != nullptr ? V(h)->pageSize : 0; }
int32_t view_GetRowCapacity(TmqUiHandle h) { return V(h) != nullptr ? V(h)->rowCapacity : 0; }

// The index that ends up stored can differ from the one asked for: the scroll turns a negative
// index into 0, ignores one at or past the count and may pull one near the end back to the last
// full page. The answer is 0 in these cases too.
int32_t view_SetFirstIndex(TmqUiHandle h, int32_t index) {
  TmqItemView* v = V(h);
  if (v == nullptr) return TMQ_UI_BAD_STATE;
  if (v->firstIndex == index) return 0;
  v->flags |= kRelayout;
  tmq_ui_ItemViewScrollTo(h, index);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t view_SetPageSize(TmqUiHandle h, int32_t size) {
  TmqItemView* v = V(h);
  if (v == nullptr) return TMQ_UI_BAD_STATE;
  if (v->pageSize == size) return 0;
  v->flags |= kRelayout;
  // firstIndex is left alone here; when it plus the new size runs past the count, the thumb is
  // placed at the track's end.
  v->pageSize = size;
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

TmqUiRect bounds_of(TmqUiHandle h) {
  TmqUiRect r{};
  tmq_ui_Ops(h)->item.GetBounds(h, &r);
  return r;
}

int32_t bottom_of(const TmqUiRect& r) { return r.y + r.height; }

// The page-down button and the track's end keep their distance from the
// view's bottom edge; the thumb marks the shown page on the track.
void lay_out_parts(TmqUiHandle h) {
  TmqItemView* v = V(h);
  const TmqUiRect view = bounds_of(h);
  TmqUiHandle down = view_Down(h), track = block_handle(v->track), thumb = view_Thumb(h);
  TmqUiRect d = bounds_of(down);
  // With a view bottom of 500, an offset of -10 and a height of 40 the button goes to y 450, so
  // its bottom is at 490.
  d.y = static_cast<int16_t>(bottom_of(view) + v->downBottomOffset - d.height);
  tmq_ui_Ops(down)->item.SetBounds(down, &d);
  TmqUiRect t = bounds_of(track);
  // The track keeps its top and changes its length: bottom 500, offset -60 and top 150 give 290.
  // The thumb is placed after this because it needs the new length.
  t.height = static_cast<int16_t>(bottom_of(view) + v->trackBottomOffset - t.y);
  tmq_ui_Ops(track)->item.SetBounds(track, &t);
  const TmqThumbPlace place =
      tmq_ui_ItemViewThumbPlace(t.y, t.height, tmq_ui_ItemViewGetCount(h), v->firstIndex, v->pageSize);
  TmqUiRect m = bounds_of(thumb);
  m.y = static_cast<int16_t>(place.top);
  m.height = static_cast<int16_t>(place.length);
  tmq_ui_Ops(thumb)->item.SetBounds(thumb, &m);
}

int32_t view_Draw(TmqUiHandle h) {
  TmqItemView* v = V(h);
  if (v == nullptr) return 0;
  // Runs before the visibility test, so the parts' bounds follow the view even while it is hidden.
  lay_out_parts(h);
  if ((v->widget.state & TMQ_UI_VISIBLE) == 0) return 0;
  if ((v->flags & kRelayout) != 0) {
    v->flags &= ~kRelayout;
    tmq_ui_ItemViewUpdateButtons(h);
  }
  TmqUiHandle track = block_handle(v->track), thumb = view_Thumb(h);
  for (TmqUiHandle part : {track, view_Up(h), view_Down(h)}) tmq_ui_Ops(part)->Draw(part);
  // A thumb as tall as the track means that the items fit on one page, so there is nothing to
  // scroll and it is left out.
  if (bounds_of(thumb).height < bounds_of(track).height) tmq_ui_Ops(thumb)->Draw(thumb);
  return 1;
}

// Whole pages, counting a partly filled last one.
int32_t pages_of(int32_t items, int32_t page) { return items / page + (items % page != 0 ? 1 : 0); }

}  // namespace

int32_t tmq_ui_CreateItemView(const TmqUiCreateRecord* rec) {
  const int32_t r = create_widget<TmqItemViewOps, TmqItemView>(rec);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqItemViewOps* t = ops<TmqItemViewOps>(h);
  t->GetFirstIndex = view_GetFirstIndex;
  t->SetFirstIndex = view_SetFirstIndex;
  t->GetPageSize = view_GetPageSize;
  t->SetPageSize = view_SetPageSize;
  t->GetPageUpButton = view_Up;
  t->GetPageDownButton = view_Down;
  t->GetThumb = view_Thumb;
  t->SetRepeatInterval = set_field<V, &TmqItemView::repeatInterval>;
  t->SetExtraValue = set_field<V, &TmqItemView::extraValue>;
  t->SetInputReader = set_field<V, &TmqItemView::reader>;
  t->SetCountProvider = set_field<V, &TmqItemView::countProvider>;
  t->GetRowCapacity = view_GetRowCapacity;
  t->widget.Draw = view_Draw;
  TmqItemView* v = V(h);
  if (create_element(tmq_ui_CreateButton, v->upButton, rec, h, kViewUpButton, TMQ_CTL_BUTTON) == nullptr ||
      create_element(tmq_ui_CreateButton, v->downButton, rec, h, kViewDownButton, TMQ_CTL_BUTTON) == nullptr ||
      create_element(tmq_ui_CreateLabel, v->track, rec, h, kViewTrack, TMQ_CTL_LABEL) == nullptr ||
      create_element(tmq_ui_CreateLabel, v->thumb, rec, h, kViewThumb, TMQ_CTL_LABEL) == nullptr)
    return TMQ_UI_BASE_FAILED;
  v->rowCapacity = kDefaultRowCapacity;
  if (rec->record != nullptr) {
    const ByteSpan record(rec->record, kViewRecordSize);
    v->pageSize = static_cast<int32_t>(record.u32(kViewPageSize));
    v->rowCapacity = static_cast<int32_t>(record.u32(kViewRowCapacity));
    v->repeatInterval = record.u16(kViewRepeatInterval);
    v->extraValue = record.u16(kViewExtraValue);
  }
  if (static_cast<uint32_t>(v->rowCapacity) < static_cast<uint32_t>(v->pageSize)) v->rowCapacity = v->pageSize;
  if (v->repeatInterval == 0) v->repeatInterval = kDefaultRepeatInterval;
  const int32_t bottom = bottom_of(bounds_of(h));
  // The distances are taken from the bounds the parts were created with, and are negative when a
  // part ends above the view's bottom: 490 - 500 gives -10. lay_out_parts adds them to whatever
  // bottom the view has later.
  v->downBottomOffset = static_cast<int16_t>(bottom_of(bounds_of(view_Down(h))) - bottom);
  v->trackBottomOffset = static_cast<int16_t>(bottom_of(bounds_of(block_handle(v->track))) - bottom);
  v->flags |= kRelayout;
  return 0;
}

// With ty 100, th 200, count 50, first 20 and page 10 the length is 200 * 10 / 50 = 40 and the top
// 100 + 20 * 160 / 40 = 180. At first 40 the top is 260 and the thumb ends at 300, the track's
// end.
TmqThumbPlace tmq_ui_ItemViewThumbPlace(int32_t ty, int32_t th, int32_t count, int32_t first, int32_t page) {
  const int32_t half = th / 2;
  page = std::max(page, 0);  // a negative page size shows no rows
  // When the items fit, the thumb fills the track, which view_Draw takes as the sign to leave it
  // out; a list scrolled away from 0 gets the lower half instead.
  if (count <= page) return first == 0 ? TmqThumbPlace{ty, th} : TmqThumbPlace{ty + th - half, half};
  // count > page >= 0 here, so count is at least 1 and the share is below th.
  const auto ideal = static_cast<int32_t>(static_cast<double>(th) * page / count);
  // For th 200, 12 items at 10 per page would give 166 and are cut to 100, half the track; 5000
  // items would give 0 and are raised to 3.
  const int32_t length = ideal > half ? half : std::max(ideal, 3);
  // The sum and the product are formed in 64 bits because both can pass the 32-bit range; the
  // divisor is at least 1, since count is above page.
  int32_t top = int64_t{first} + page > count
                    ? ty + th - length
                    : ty + static_cast<int32_t>(static_cast<int64_t>(first) * (th - length) / (count - page));
  if (top + length > ty + th) top = ty + th - length;
  return {top, length};
}

TmqUiHandle tmq_ui_ItemViewTrack(TmqUiHandle view) {
  if (tmq_ui_TypeOf(view) != TMQ_CTL_ITEM_VIEW) return nullptr;
  return block_handle(V(view)->track);
}

int32_t tmq_ui_ItemViewGetCount(TmqUiHandle view) {
  // The provider is asked anew on each call, so two calls can give different counts; without a
  // provider the view counts as empty.
  TmqItemView* v = view_of(view);
  return v != nullptr && v->countProvider != nullptr ? v->countProvider() : 0;
}

// With 23 items and pages of 5, index 20 lies past 18 and becomes 18 when tmq_ui_GetFullLastPage
// is on, else it stays 20. The handler gets 4 and 5 either way, since both 18 and 20 have 4 pages
// before them, counting a partly filled one.
int32_t tmq_ui_ItemViewScrollTo(TmqUiHandle view, int32_t index) {
  TmqItemView* v = view_of(view);
  if (v == nullptr) return TMQ_UI_BAD_STATE;
  const int32_t count = tmq_ui_ItemViewGetCount(view), page = v->pageSize, old = v->firstIndex;
  // An index past the items changes nothing and does not reach the handler; with no items that
  // covers index 0 as well.
  if (index >= count) return 0;
  if (index <= 0 || count < page)
    v->firstIndex = 0;
  else if (index > count - page)
    v->firstIndex = tmq_ui_GetFullLastPage() != 0 ? count - page : index;
  else
    v->firstIndex = index;
  // Without a page size there are no pages to tell of.
  if (v->pageHandler != nullptr && page > 0)
    v->pageHandler(v->widget.userData, pages_of(v->firstIndex, page), pages_of(count, page), index > old ? 1 : 0);
  return 0;
}

int32_t tmq_ui_ItemViewAtFirstPage(TmqUiHandle view) {
  TmqItemView* v = view_of(view);
  if (v == nullptr) return 1;
  return v->firstIndex != 0 && tmq_ui_ItemViewGetCount(view) != 0 ? 0 : 1;
}

int32_t tmq_ui_ItemViewAtLastPage(TmqUiHandle view) {
  TmqItemView* v = view_of(view);
  if (v == nullptr) return 1;
  const int32_t count = tmq_ui_ItemViewGetCount(view);
  // First 15 with page 5 of 23 items gives 20, below 23, so there is more to show; first 18 gives
  // 23 and is the last page.
  return static_cast<uint32_t>(v->firstIndex + v->pageSize) < static_cast<uint32_t>(count) && count != 0 ? 0 : 1;
}

int32_t tmq_ui_ItemViewUpdateButtons(TmqUiHandle view) {
  TmqItemView* v = view_of(view);
  if (v == nullptr) return TMQ_UI_BAD_STATE;
  TmqUiHandle up = view_Up(view), down = view_Down(view), thumb = view_Thumb(view);
  tmq_ui_Ops(up)->SetEnabled(up, tmq_ui_ItemViewAtFirstPage(view) == 0 ? 1 : 0);
  tmq_ui_Ops(down)->SetEnabled(down, tmq_ui_ItemViewAtLastPage(view) == 0 ? 1 : 0);
  tmq_ui_Ops(thumb)->SetVisible(thumb, tmq_ui_ItemViewGetCount(view) != 0 ? 1 : 0);
  return 0;
}

int32_t tmq_ui_ItemViewSetPageHandler(TmqUiHandle view, TmqUiPageFn fn) {
  TmqItemView* v = view_of(view);
  if (v == nullptr) return TMQ_UI_BAD_STATE;
  v->pageHandler = fn;
  return 0;
}
