// The list box's items over its item view: the current and the focused item,
// bringing an item into view by whole pages, the shown rows cut to the row
// capacity, an empty list counting as disabled, and the item view's paging.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/class_support.h"
#include "ui/widget_fixture.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;
// Also used for the run-time list, which shares the operations of the list box called in these
// tests.
TmqListBoxOps* List(TmqUiHandle h) { return reinterpret_cast<TmqListBoxOps*>(h); }
TmqItemViewOps* View(TmqUiHandle h) { return reinterpret_cast<TmqItemViewOps*>(h); }

// The provider reads this at each call, so a test changes the number of items without telling the
// list.
int32_t g_count = 0;
int32_t CountItems() { return g_count; }

// What one call of the page handler reported. The defaulted comparison lets whole vectors of calls
// be compared in one check.
struct PageCall {
  int32_t page, pages, forward;
  bool operator==(const PageCall&) const = default;
};
std::vector<PageCall> g_pageCalls;
int32_t OnPage(uint32_t, int32_t page, int32_t pages, int32_t forward) {
  g_pageCalls.push_back({page, pages, forward});
  return 0;
}

class ListBoxes : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    g_count = 23;
    g_pageCalls.clear();
    list_ = MakeAt(TMQ_CTL_LIST_BOX, 0, 0, 200, 200);
    view_ = List(list_)->GetItemView(list_);
    ASSERT_NE(view_, nullptr);
    // With 23 items and five rows there are five pages, the last of which holds only three items.
    // Most expected numbers below follow from this.
    List(list_)->SetShownRows(list_, 5);
    const TmqListDataSource source{CountItems, nullptr, {0, 0}};
    List(list_)->SetDataSource(list_, &source);
  }
  int32_t First() { return View(view_)->GetFirstIndex(view_); }
  TmqUiHandle list_ = nullptr, view_ = nullptr;
};

// The index asked for is cut to the last item, and a negative one becomes -1. The page is then
// chosen by dividing: item 12 gives 12 / 5 * 5 = 10.
TEST_F(ListBoxes, TheCurrentItemIsClampedAndBroughtIntoViewByPages) {
  EXPECT_EQ(View(view_)->GetRowCapacity(view_), 5) << "a view without a record builds five rows";
  EXPECT_EQ(List(list_)->GetCurrentIndex(list_), -1);
  struct Case {
    int32_t fullLastPage, asked, current, first;
  };
  const Case cases[] = {
      {1, 12, 12, 10}, {1, 30, 22, 18}, {1, 3, 3, 0}, {1, -4, -1, 0}, {0, 30, 22, 20}, {1, 22, 22, 18},
  };
  for (const Case& k : cases) {
    TmqUiServices* s = tmq_ui_Services();
    // Static, because a lambda that captures anything cannot become the plain function pointer the
    // service expects.
    static int32_t full = 1;
    full = k.fullLastPage;
    s->fullLastPage = [] { return full; };
    // Both the selection and the page go back to the start, so a case cannot pass on what the one
    // before it left.
    List(list_)->SetCurrentIndex(list_, -1);
    View(view_)->SetFirstIndex(view_, 0);
    List(list_)->SetCurrentIndex(list_, k.asked);
    EXPECT_EQ(List(list_)->GetCurrentIndex(list_), k.current) << "asked " << k.asked;
    // Item 22 lies on the page starting at 20. With a full last page the start is pulled back to
    // 23 - 5 = 18, so that five rows are filled.
    EXPECT_EQ(First(), k.first) << "asked " << k.asked << " full last page " << k.fullLastPage;
    EXPECT_EQ(tmq_ui_ListGetFocusedIndex(list_), k.current) << "the focused item follows";
  }
  // The override is taken out again, so the rest of the test runs without it.
  tmq_ui_Services()->fullLastPage = nullptr;

  // ShowIndex moves the page without selecting.
  List(list_)->SetCurrentIndex(list_, 2);
  List(list_)->ShowIndex(list_, 16);
  EXPECT_EQ(First(), 15);
  EXPECT_EQ(List(list_)->GetCurrentIndex(list_), 2);
}

TEST_F(ListBoxes, AnEmptyListCountsAsDisabledAndSelectsNothing) {
  EXPECT_EQ(tmq_ui_Ops(list_)->IsEnabled(list_), 1);
  g_count = 3;
  EXPECT_EQ(tmq_ui_Ops(list_)->IsEnabled(list_), 1) << "a list shorter than a page is enabled";
  tmq_ui_Ops(list_)->SetEnabled(list_, 0);
  EXPECT_EQ(tmq_ui_Ops(list_)->IsEnabled(list_), 0);
  // The view has no setting of its own changed here; it takes over the state that was set on the
  // list.
  EXPECT_EQ(tmq_ui_Ops(view_)->IsEnabled(view_), 0) << "the item view follows the list";
  tmq_ui_Ops(list_)->SetEnabled(list_, 1);
  EXPECT_EQ(tmq_ui_Ops(view_)->IsEnabled(view_), 1);
  g_count = 0;
  EXPECT_EQ(tmq_ui_Ops(list_)->IsEnabled(list_), 0) << "no items: it takes no focus";
  List(list_)->SetCurrentIndex(list_, 0);
  EXPECT_EQ(List(list_)->GetCurrentIndex(list_), -1);
  const TmqListDataSource none{};
  List(list_)->SetDataSource(list_, &none);
  // The provider function would answer 23 again, so the 0 below shows that the list no longer asks
  // it.
  g_count = 23;
  EXPECT_EQ(tmq_ui_ItemViewGetCount(view_), 0) << "without a provider there are no items";
}

TEST_F(ListBoxes, ShownRowsAreCutToTheRowCapacityAndModesKept) {
  List(list_)->SetShownRows(list_, 9);
  // Nine rows are asked for but the view has built only five, so the page is cut to 5; a smaller
  // number is taken as it is.
  EXPECT_EQ(View(view_)->GetPageSize(view_), 5);
  List(list_)->SetShownRows(list_, 3);
  EXPECT_EQ(View(view_)->GetPageSize(view_), 3);
  EXPECT_EQ(tmq_ui_ListGetSelectMode(list_), 1) << "the select handler runs at the release by default";
  List(list_)->SetSelectMode(list_, 2);
  EXPECT_EQ(tmq_ui_ListGetSelectMode(list_), 2);
  List(list_)->SetInnerMode(list_, 1);
  EXPECT_EQ(tmq_ui_ListIsInnerMode(list_), 1);
  EXPECT_EQ(tmq_ui_ListGetSelectMode(list_), 2);

  // The focused item stays apart when the list says so.
  inst<TmqListBox>(list_)->flags |= TMQ_UI_LIST_FOCUS_APART;
  List(list_)->SetCurrentIndex(list_, 4);
  // Nothing was focused before, and with this flag the new current item 4 does not carry the focus
  // along, so it stays at -1.
  EXPECT_EQ(tmq_ui_ListGetFocusedIndex(list_), -1);
}

TEST_F(ListBoxes, TheItemViewPagesWithinTheItems) {
  tmq_ui_ItemViewSetPageHandler(view_, OnPage);
  struct Case {
    int32_t asked, first;
    PageCall call;
  };
  // 23 items, 5 a page, five pages.
  const Case cases[] = {{5, 5, {1, 5, 1}}, {10, 10, {2, 5, 1}}, {0, 0, {0, 5, 0}}, {20, 18, {4, 5, 1}}};
  for (const Case& k : cases) {
    g_pageCalls.clear();
    tmq_ui_ItemViewScrollTo(view_, k.asked);
    EXPECT_EQ(First(), k.first) << "asked " << k.asked;
    EXPECT_EQ(g_pageCalls, std::vector<PageCall>{k.call}) << "asked " << k.asked;
  }
  g_pageCalls.clear();
  // The last item is 22, so 23 is the first index refused. The row stays and the handler is not
  // called.
  tmq_ui_ItemViewScrollTo(view_, 23);
  EXPECT_EQ(First(), 18) << "past the items nothing changes";
  EXPECT_TRUE(g_pageCalls.empty());

  tmq_ui_ItemViewUpdateButtons(view_);
  TmqUiHandle up = View(view_)->GetPageUpButton(view_), down = View(view_)->GetPageDownButton(view_);
  EXPECT_EQ(tmq_ui_ItemViewAtLastPage(view_), 1);
  EXPECT_EQ(tmq_ui_Ops(up)->IsEnabled(up), 1);
  EXPECT_EQ(tmq_ui_Ops(down)->IsEnabled(down), 0) << "the last page is shown";
  tmq_ui_ItemViewScrollTo(view_, 0);
  // The buttons do not follow the scrolling by themselves in this test; their state is worked out
  // again by this call.
  tmq_ui_ItemViewUpdateButtons(view_);
  EXPECT_EQ(tmq_ui_Ops(up)->IsEnabled(up), 0);
  EXPECT_EQ(tmq_ui_Ops(down)->IsEnabled(down), 1);

  // A page size of 0 scrolls without telling of pages.
  View(view_)->SetPageSize(view_, 0);
  g_pageCalls.clear();
  tmq_ui_ItemViewScrollTo(view_, 7);
  EXPECT_EQ(First(), 7);
  EXPECT_TRUE(g_pageCalls.empty());
}

// The place is computed from numbers alone, so no fixture is needed. The length is the page's
// share of the track, and the top spreads the rest over the possible first rows: with 23 items the
// thumb has 80 - 17 = 63 pixels to travel over 23 - 5 = 18 rows.
TEST(ItemViewThumb, TheThumbMarksTheShownPage) {
  struct Case {
    int32_t count, first, page, top, length;
  };
  // Track from y 100, 80 pixels high.
  const Case cases[] = {
      {23, 0, 5, 100, 17},   // 80 * 5 / 23 = 17
      {23, 10, 5, 135, 17},  // 100 + 10 * 63 / 18
      {23, 20, 5, 163, 17},  // a partly empty last page sits at the end
      {6, 1, 5, 140, 40},    // the ideal 66 is cut to half the track
      {1000, 0, 5, 100, 3},  // never shorter than 3
      {5, 0, 5, 100, 80},    // one page: the thumb fills the track
      {3, 2, 5, 140, 40},    // scrolled past a short list: the lower half
      {0, 0, 5, 100, 80},    // no items
      {7, 0, 0, 100, 3},     // no page size: no division by zero
      {0, 0, -1, 100, 80},   // a negative page size is none: no infinite share
      // A first row near the top of the range is past the end.
      {100, INT32_MAX, 5, 176, 4},
  };
  // For the last case the length is 80 * 5 / 100 = 4. The huge first row is cut to the end before
  // multiplying matters, which gives 100 + 76 = 176.
  for (const Case& k : cases) {
    const TmqThumbPlace p = tmq_ui_ItemViewThumbPlace(100, 80, k.count, k.first, k.page);
    EXPECT_EQ(p.top, k.top) << k.count << " items from " << k.first;
    EXPECT_EQ(p.length, k.length) << k.count << " items from " << k.first;
  }
}

TEST_F(ListBoxes, TheViewAnchorsItsLowerPartsAndDrawsTheThumbOverTheTrack) {
  TmqUiHandle view = MakeAt(TMQ_CTL_ITEM_VIEW, 180, 0, 20, 100);
  View(view)->SetPageSize(view, 5);
  View(view)->SetCountProvider(view, CountItems);
  TmqUiHandle track = tmq_ui_ItemViewTrack(view), thumb = View(view)->GetThumb(view);
  TmqUiHandle down = View(view)->GetPageDownButton(view);
  // The track is placed 60 high and the thumb at y 0 on purpose. The draw must stretch the track
  // to the view's bottom, 20 + 80 = 100, and put the thumb at the track's top with a height of 80
  // * 5 / 23 = 17.
  const TmqUiRect trackAt{180, 20, 20, 60}, downAt{180, 80, 20, 20}, thumbAt{180, 0, 20, 10};
  tmq_ui_Ops(track)->item.SetBounds(track, &trackAt);
  tmq_ui_Ops(thumb)->item.SetBounds(thumb, &thumbAt);
  tmq_ui_Ops(down)->item.SetBounds(down, &downAt);
  g_pictures[21] = {20, 80, kGrey, false};
  g_pictures[22] = {20, 17, kGreen, false};
  const TmqImageRef trackLook = Picture(21), thumbLook = Picture(22);
  tmq_ui_Ops(track)->SetImageRef(track, &trackLook);
  tmq_ui_Ops(thumb)->SetImageRef(thumb, &thumbLook);
  g_drawn.clear();
  EXPECT_EQ(tmq_ui_Ops(view)->Draw(view), 1);
  TmqUiRect r{};
  tmq_ui_Ops(down)->item.GetBounds(down, &r);
  EXPECT_EQ(r.y, 80) << "a view made without bounds anchors its parts at its bottom";
  tmq_ui_Ops(track)->item.GetBounds(track, &r);
  EXPECT_EQ(r.height, 80);
  tmq_ui_Ops(thumb)->item.GetBounds(thumb, &r);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.height, 17);
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"21@180,20", "22@180,20"})) << "the thumb over the track";
  EXPECT_EQ(tmq_ui_Ops(View(view)->GetPageUpButton(view))->IsEnabled(View(view)->GetPageUpButton(view)), 0)
      << "the first draw sets the paging buttons";

  // Four items fit on a page of five, so the thumb would fill the whole track.
  g_count = 4;
  View(view)->SetFirstIndex(view, 0);
  g_drawn.clear();
  tmq_ui_Ops(view)->Draw(view);
  EXPECT_EQ(g_drawn, std::vector<std::string>{"21@180,20"}) << "a thumb as long as the track is not drawn";
  tmq_ui_Ops(view)->SetVisible(view, 0);
  EXPECT_EQ(tmq_ui_Ops(view)->Draw(view), 0);
}

// A list box forgets its focused item at a reset; a run-time list keeps it.
TEST_F(ListBoxes, ResetReturnsToTheFirstPage) {
  TmqUiHandle runList = MakeAt(TMQ_CTL_RUN_LIST, 0, 0, 200, 200);
  ASSERT_NE(runList, nullptr);
  List(runList)->SetShownRows(runList, 5);
  const TmqListDataSource source{CountItems, nullptr, {0, 0}};
  List(runList)->SetDataSource(runList, &source);
  struct Case {
    TmqUiHandle list;
    int32_t focusedAfter;
  };
  // Item 13 lies on the page starting at 10, so the return to 0 is a real change. Both lists lose
  // the current item; they differ only in the focused one.
  for (const Case k : {Case{list_, -1}, Case{runList, 13}}) {
    List(k.list)->SetCurrentIndex(k.list, 13);
    TmqUiHandle view = List(k.list)->GetItemView(k.list);
    EXPECT_EQ(View(view)->GetFirstIndex(view), 10);
    EXPECT_EQ(List(k.list)->Reset(k.list), 0);
    EXPECT_EQ(List(k.list)->GetCurrentIndex(k.list), -1);
    EXPECT_EQ(tmq_ui_ListGetFocusedIndex(k.list), k.focusedAfter);
    EXPECT_EQ(View(view)->GetFirstIndex(view), 0);
  }
  tmq_ui_Ops(list_)->SetVisible(list_, 0);
  // Selecting still works on a hidden list, so the 7 has to survive because the reset is refused.
  List(list_)->SetCurrentIndex(list_, 7);
  List(list_)->Reset(list_);
  EXPECT_EQ(List(list_)->GetCurrentIndex(list_), 7) << "a hidden list is not reset";

  const uint8_t extra[4] = {1, 2, 3, 4};
  uint8_t back[4] = {};
  // Cleaned first, so the dirty flag checked next can only come from setting the extra bytes.
  tmq_ui_Ops(list_)->SetDirty(list_, 0);
  List(list_)->SetExtraBytes(list_, extra);
  EXPECT_EQ(tmq_ui_Ops(list_)->IsDirty(list_), 1);
  List(list_)->GetExtraBytes(list_, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(extra, extra + 4));
  List(list_)->SetOptionBits(list_, 7);
  // Of 7, binary 111, only the two lowest bits are kept. The select mode must not change with
  // them.
  EXPECT_EQ(List(list_)->GetOptionBits(list_), 3) << "two option bits";
  EXPECT_EQ(tmq_ui_ListGetSelectMode(list_), 1) << "the option bits leave the select mode";
  List(list_)->SetRowGap(list_, 6);
  EXPECT_EQ(List(list_)->GetRowGap(list_), 6);
}

}  // namespace
}  // namespace uitest
