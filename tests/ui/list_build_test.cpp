// A list box with rows built from its row template's layer: the copies per
// row, the rows filled and drawn for the shown items, and touches on rows, on
// their inner widgets and on the item view.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/class_support.h"
#include "ui/model/layout_record.h"
#include "ui/ui_events.h"
#include "ui/widget_fixture.h"
#include "util/byte_io.h"

namespace uitest {
namespace {

// A widget handle points at its own function table, so the cast alone gives the list's calls.
// Nothing checks the type, so only a list's handle may be passed.
TmqListBoxOps* List(TmqUiHandle h) { return reinterpret_cast<TmqListBoxOps*>(h); }
TmqLayerOps* Layer(TmqUiHandle h) { return reinterpret_cast<TmqLayerOps*>(h); }

// The list record: the common header, the item view record, the list's own
// fields and one row template.
constexpr size_t kListView = 96;
// Offsets count from the start of the whole record. The view's record begins at 96, so its page
// size lies at 936 and its row capacity at 940, just ahead of the list's own fields.
constexpr size_t kViewPageSize = kListView + 840;
constexpr size_t kViewRowCapacity = kListView + 844;
constexpr size_t kRowGap = 952;
constexpr size_t kTemplateCount = 960;
constexpr size_t kFirstTemplate = 964;
constexpr size_t kTemplateSize = 324;
// The row pitch is 20 + 5 = 25. Three rows start at y 0, 25 and 50 and end at 70, the height given
// to the list; the pixel and touch positions in the tests below rest on these numbers.
constexpr int16_t kRowHeight = 20, kGap = 5;
constexpr uint32_t kLink = 77;

void put_rect(uint8_t* p, int16_t x, int16_t y, int16_t w, int16_t h) {
  wr_i16(p, x);
  wr_i16(p + 2, y);
  wr_i16(p + 4, w);
  wr_i16(p + 6, h);
}

// The buffer starts as zeros, so a field not written here reads as 0. The row count goes into both
// the page size and the row capacity; a test that needs them to differ overwrites one afterwards.
std::vector<uint8_t> ListRecord(uint32_t rows) {
  std::vector<uint8_t> r(kFirstTemplate + kTemplateSize, 0);
  put_rect(r.data() + tmq_layout::kBounds, 0, 0, 80, 70);
  wr_u32(r.data() + tmq_layout::kTypeWord, TMQ_CTL_LIST_BOX);
  // The view spans x 85 to 94, five pixels right of the 80 wide rows, so a touch or a redraw
  // rectangle can be told apart as belonging to the rows or to the view.
  put_rect(r.data() + kListView + tmq_layout::kBounds, 85, 0, 10, 70);
  wr_u32(r.data() + kViewPageSize, rows);
  wr_u32(r.data() + kViewRowCapacity, rows);
  wr_u16(r.data() + kRowGap, kGap);
  wr_u32(r.data() + kTemplateCount, 1);
  uint8_t* row = r.data() + kFirstTemplate;
  put_rect(row + tmq_layout::kBounds, 0, 0, 80, kRowHeight);
  wr_u32(row + tmq_layout::kTypeWord, TMQ_CTL_STATE_BUTTON);
  return r;
}

// The callbacks are plain functions without a context pointer, so they share their data with the
// tests through globals. Both list fixtures set the count in SetUp, as a value left by an earlier
// test would change the rows shown.
int32_t g_count = 0;
std::vector<std::pair<int32_t, TmqUiHandle>> g_filled;
std::vector<int32_t> g_selected, g_parts;
int32_t Count() { return g_count; }
// Keeps the row handle with the item index, so a test can check which row was given which item and
// in what order.
int32_t FillRow(int32_t index, TmqUiHandle row) {
  g_filled.emplace_back(index, row);
  return 0;
}
int32_t OnSelect(TmqUiHandle, TmqUiHandle, int32_t index) {
  g_selected.push_back(index);
  return 0;
}
int32_t OnPart(TmqUiHandle, TmqUiHandle, int32_t kind) {
  g_parts.push_back(kind);
  return 0;
}
// Gives the inner box a click of its own, so that a touch on it can be told from a touch on the
// bare row.
int32_t InnerClick(TmqUiHandle) { return 1; }

// Builds a list of three rows in a fixed order: list, template layer, the layer's widgets, rows,
// then data source and handlers. The widgets must be in the layer before the rows are built,
// because the copies are made from what it holds at that moment.
class BuiltLists : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    g_count = 2;
    g_filled.clear();
    g_selected.clear();
    g_parts.clear();
    record_ = ListRecord(3);
    list_ = Make(TMQ_CTL_LIST_BOX, record_.data());
    ASSERT_NE(list_, nullptr);
    // The template layer: a red mark and a blue button-like box with its own click.
    layer_ = MakeAt(TMQ_CTL_LAYER, 0, 0, 80, kRowHeight);
    // The layer and the inner box get focus index -1 and only the mark gets 0. One numbered widget
    // per row makes the rows count 0, 1, 2 and leaves 3 for the page-down button.
    tmq_ui_SetFocusIndex(layer_, -1);
    mark_ = MakeAt(TMQ_CTL_IMAGE_BOX, 5, 3, 10, 10);
    const TmqImageRef red = Fill(kRed);
    tmq_ui_Ops(mark_)->SetImageRef(mark_, &red);
    tmq_ui_Widget(mark_)->binding = kLink;
    tmq_ui_SetFocusIndex(mark_, 0);
    inner_ = MakeAt(TMQ_CTL_IMAGE_BOX, 60, 3, 10, 10);
    tmq_ui_SetFocusIndex(inner_, -1);
    const TmqImageRef blue = Fill(kBlue);
    tmq_ui_Ops(inner_)->SetImageRef(inner_, &blue);
    tmq_ui_Ops(inner_)->SetClickHandler(inner_, InnerClick);
    // The mark goes in first, so GetWidget(layer, 0) finds it in the copies as well as in the
    // template.
    Layer(layer_)->AddWidget(layer_, mark_);
    Layer(layer_)->AddWidget(layer_, inner_);
    ASSERT_EQ(tmq_ui_ListBuildRows(list_, record_.data(), layer_), 0);
    const TmqListDataSource source{Count, FillRow, {0, 0}};
    List(list_)->SetDataSource(list_, &source);
    List(list_)->SetSelectHandler(list_, OnSelect);
    List(list_)->SetPartHandler(list_, OnPart);
  }
  // Goes from an item index to its row and from there to the row's content layer. The result is
  // null for an index without a row on the page, and the tests use it unchecked, so they ask only
  // for rows that exist.
  TmqUiHandle RowLayer(int32_t i) {
    TmqUiHandle row = tmq_ui_ListRowOfIndex(list_, i);
    return row != nullptr ? tmq_ui_class::inst<TmqStateButton>(row)->firstChild : nullptr;
  }
  // Sends the event to the list rather than to a row, so the list's own search for the touched row
  // is tested too. The qualified name is needed because this method hides the free function of the
  // same name.
  int32_t Touch(uint16_t state, int16_t x, int16_t y) {
    const TmqUiEvent e = uitest::Touch(state, x, y);
    return tmq_ui_Ops(list_)->HandleInput(list_, &e);
  }
  std::vector<uint8_t> record_;
  TmqUiHandle list_ = nullptr, layer_ = nullptr, mark_ = nullptr, inner_ = nullptr;
};

TEST_F(BuiltLists, EachRowButTheLastGetsACopyOfTheTemplateLayer) {
  // The list asks Count() for the number of items, so changing the global is enough and the data
  // source need not be set again.
  g_count = 3;
  for (int32_t i = 0; i < 3; ++i) {
    TmqUiHandle row = tmq_ui_ListRowOfIndex(list_, i);
    ASSERT_NE(row, nullptr) << i;
    TmqUiRect b{};
    tmq_ui_Ops(row)->item.GetBounds(row, &b);
    EXPECT_EQ(b.y, i * (kRowHeight + kGap)) << i;
    EXPECT_EQ(b.height, kRowHeight);
    EXPECT_EQ(tmq_ui_Ops(row)->GetParent(row), list_);
    TmqUiHandle layer = RowLayer(i);
    TmqUiHandle mark = Layer(layer)->GetWidget(layer, 0);
    tmq_ui_Ops(mark)->item.GetBounds(mark, &b);
    EXPECT_EQ(b.y, 3 + i * (kRowHeight + kGap)) << "the row's widgets move with its layer";
    EXPECT_EQ(tmq_ui_Ops(mark)->GetFocusIndex(mark), i) << "focus indexes are numbered row by row";
  }
  EXPECT_NE(RowLayer(0), layer_);
  // Three rows need only two copies. From here on layer_, mark_ and inner_ are the widgets of the
  // third row, and a change to them shows there and not in the other rows.
  EXPECT_EQ(RowLayer(2), layer_) << "the last row uses the template itself";
  // The row layers carry no link, so their widgets' links are cleared.
  EXPECT_EQ(tmq_ui_GetBinding(Layer(RowLayer(0))->GetWidget(RowLayer(0), 0)), 0u);
  EXPECT_EQ(tmq_ui_ListRowOfIndex(list_, 3), nullptr);
  TmqUiHandle down = reinterpret_cast<TmqItemViewOps*>(List(list_)->GetItemView(list_))
                         ->GetPageDownButton(List(list_)->GetItemView(list_));
  EXPECT_EQ(tmq_ui_Ops(down)->GetFocusIndex(down), 3) << "the page-down button follows the last row";

  // A layout asking for more rows than a list can count builds none.
  std::vector<uint8_t> huge = ListRecord(3);
  // Only the capacity is raised while the page size stays 3, so the refusal must come from the
  // capacity. The failed build leaves the list without a first row.
  wr_u32(huge.data() + kViewRowCapacity, 0x20000000u);
  TmqUiHandle big = Make(TMQ_CTL_LIST_BOX, huge.data());
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(tmq_ui_ListBuildRows(big, huge.data(), layer_), TMQ_UI_BAD_STATE);
  EXPECT_EQ(tmq_ui_ListRowOfIndex(big, 0), nullptr);
  EXPECT_EQ(tmq_ui_ListBuildRows(list_, nullptr, layer_), TMQ_UI_BAD_STATE);
  EXPECT_EQ(tmq_ui_ListBuildRows(list_, record_.data(), nullptr), TMQ_UI_BAD_STATE);
}

TEST_F(BuiltLists, DrawingFillsTheRowsOfItemsAndHidesTheOthers) {
  Clear();
  // Drawing is what fills the rows: FillRow runs once for each shown item, in index order. With
  // two items and three rows, the third is not filled.
  EXPECT_EQ(tmq_ui_Ops(list_)->Draw(list_), 1);
  ASSERT_EQ(g_filled.size(), 2u);
  EXPECT_EQ(g_filled[0], std::make_pair(0, tmq_ui_ListRowOfIndex(list_, 0)));
  EXPECT_EQ(g_filled[1], std::make_pair(1, tmq_ui_ListRowOfIndex(list_, 1)));
  // The mark covers y 3 to 12 in its row, so y 6 hits it in the first row, 31 (6 + 25) in the
  // second and 56 (6 + 50) in the third. The inner box covers x 60 to 69, which x 63 hits.
  EXPECT_EQ(Pixel(8, 6), Rgb565(kRed));
  EXPECT_EQ(Pixel(8, 31), Rgb565(kRed));
  EXPECT_EQ(Pixel(63, 31), Rgb565(kBlue));
  EXPECT_NE(Pixel(8, 56), Rgb565(kRed)) << "the row past the last item is hidden";
  EXPECT_EQ(tmq_ui_Ops(RowLayer(2))->IsVisible(RowLayer(2)), 0);

  // With more items the third row is shown again.
  g_count = 5;
  g_filled.clear();
  tmq_ui_Ops(list_)->Draw(list_);
  EXPECT_EQ(g_filled.size(), 3u);
  EXPECT_EQ(Pixel(8, 56), Rgb565(kRed));
  // With five items and three rows the last page starts at 5 - 3 = 2 and shows items 2, 3 and 4.
  // Stepping by whole pages would start at 3 and leave a row empty.
  List(list_)->SetCurrentIndex(list_, 4);
  g_filled.clear();
  tmq_ui_Ops(list_)->Draw(list_);
  ASSERT_FALSE(g_filled.empty());
  EXPECT_EQ(g_filled.front().first, 2) << "the second page starts at a full page (full last page)";
}

TEST_F(BuiltLists, TouchesOnRowsSelectTheirItems) {
  // In y, 10 lies in the first row (0 to 19), 35 in the second (25 to 44) and 60 in the third (50
  // to 69), which has no item here. The two lists hold the expected calls after the press and
  // after the release.
  struct Case {
    int32_t mode;
    int16_t pressY, releaseY, x;
    std::vector<int32_t> selectedAtPress, selected;
    int32_t current;
  };
  const Case cases[] = {
      {1, 35, 35, 30, {}, {1}, 1},   // at the release on the pressed row
      {2, 10, 10, 30, {0}, {0}, 0},  // at the press
      {1, 10, 35, 30, {}, {}, -1},   // released on another row
      {1, 35, 35, 63, {}, {}, 1},    // the inner widget with its own click
      {1, 60, 60, 30, {}, {}, -1},   // the row past the last item
  };
  for (const Case& c : cases) {
    g_selected.clear();
    // The current item is reset to -1 for each case, so an expected -1 proves that the touch
    // changed nothing. The case at x 63 makes item 1 current without a call to the select handler,
    // because the inner box has its own click.
    List(list_)->SetCurrentIndex(list_, -1);
    List(list_)->SetSelectMode(list_, c.mode);
    tmq_ui_Ops(list_)->Draw(list_);
    Touch(TMQ_UI_TOUCH_PRESS, c.x, c.pressY);
    EXPECT_EQ(g_selected, c.selectedAtPress) << c.pressY << " mode " << c.mode;
    Touch(TMQ_UI_TOUCH_RELEASE, c.x, c.releaseY);
    EXPECT_EQ(g_selected, c.selected) << c.pressY << "->" << c.releaseY << " x " << c.x;
    EXPECT_EQ(List(list_)->GetCurrentIndex(list_), c.current) << c.pressY << "->" << c.releaseY << " x " << c.x;
  }
  List(list_)->SetSelectMode(list_, 1);
  // x 88 lies inside the item view (85 to 94), so the touch goes to the view and not to the row at
  // that height. Exactly one part call is expected for the press and release together.
  Touch(TMQ_UI_TOUCH_PRESS, 88, 30);
  Touch(TMQ_UI_TOUCH_RELEASE, 88, 30);
  EXPECT_EQ(g_parts, std::vector<int32_t>{4}) << "the item view calls the part handler";

  g_count = 0;
  g_selected.clear();
  EXPECT_EQ(Touch(TMQ_UI_TOUCH_PRESS, 30, 10), 0) << "an empty list takes no touches";
  EXPECT_TRUE(g_selected.empty());
}

TEST_F(BuiltLists, TheFocusedItemsRowLooksFocusedAndBecomesTheActiveRow) {
  g_count = 3;
  // Setting the current index does not change the looks by itself. The draw that follows gives the
  // focused look to the new row and takes it from the old one, so each check of a button state
  // comes after a draw.
  List(list_)->SetCurrentIndex(list_, 1);
  tmq_ui_Ops(list_)->Draw(list_);
  TmqUiHandle row0 = tmq_ui_ListRowOfIndex(list_, 0), row1 = tmq_ui_ListRowOfIndex(list_, 1);
  EXPECT_EQ(tmq_ui_GetButtonState(row1), TMQ_UI_BUTTON_RELEASED) << "the focused look";
  EXPECT_EQ(tmq_ui_GetButtonState(row0), 0);
  EXPECT_EQ(tmq_ui_FindCurrentRow(&host_, list_), row1);
  List(list_)->SetCurrentIndex(list_, 0);
  tmq_ui_Ops(list_)->Draw(list_);
  EXPECT_EQ(tmq_ui_GetButtonState(row1), 0) << "the old row is reset at the next draw";
  EXPECT_EQ(tmq_ui_GetButtonState(row0), TMQ_UI_BUTTON_RELEASED);
  // The focused index is corrected during the draw, when the list finds that there are no items
  // left.
  g_count = 0;
  tmq_ui_Ops(list_)->Draw(list_);
  EXPECT_EQ(tmq_ui_ListGetFocusedIndex(list_), -1) << "an empty list has no focused item";
}

TEST_F(BuiltLists, ShownRowsResizeTheListAndHideTheRowsBeyond) {
  // Three rows with results: the fewer rows shown take their layers (the
  // list's children) out of sight with them, and the refresh shows them again.
  g_count = 3;
  tmq_ui_ListRefreshRows(list_);
  struct Case {
    uint16_t asked;
    int16_t height;
    int32_t visibleRows;
  };
  // Two rows give 5 + 40 = 45 and one row 20, as gaps count only between rows. The 9 is cut to the
  // three built rows, 10 + 60 = 70, and comes after the 2 so that growing again is covered too.
  const Case cases[] = {{2, kGap + 2 * kRowHeight, 2}, {9, 2 * kGap + 3 * kRowHeight, 3}, {1, kRowHeight, 1}};
  TmqUiHandle view = List(list_)->GetItemView(list_);
  for (const Case& c : cases) {
    List(list_)->SetShownRows(list_, c.asked);
    TmqUiRect b{}, v{};
    tmq_ui_Ops(list_)->item.GetBounds(list_, &b);
    tmq_ui_Ops(view)->item.GetBounds(view, &v);
    EXPECT_EQ(b.height, c.height) << c.asked;
    EXPECT_EQ(v.y + v.height, b.y + b.height) << "the item view ends with the list";
    for (int32_t i = 0; i < 3; ++i) {
      // Reads the row array directly, as the hidden rows must be looked at too, whatever item
      // index they stand for.
      TmqUiHandle row = tmq_ui_class::inst<TmqListBox>(list_)->rows[i];
      EXPECT_EQ(tmq_ui_Ops(row)->IsVisible(row), i < c.visibleRows ? 1 : 0) << c.asked << " row " << i;
      TmqUiHandle layer = tmq_ui_class::inst<TmqStateButton>(row)->firstChild;
      // Only the layers of hidden rows are checked in this loop. Those of shown rows come back
      // with the refresh, which is why they are checked after it at the end of the test.
      if (i >= c.visibleRows) {
        EXPECT_EQ(tmq_ui_Ops(layer)->IsVisible(layer), 0) << c.asked << " row " << i;
      }
    }
  }
  List(list_)->SetShownRows(list_, 3);
  tmq_ui_ListRefreshRows(list_);
  for (int32_t i = 0; i < 3; ++i) {
    TmqUiHandle layer = tmq_ui_class::inst<TmqStateButton>(tmq_ui_class::inst<TmqListBox>(list_)->rows[i])->firstChild;
    EXPECT_EQ(tmq_ui_Ops(layer)->IsVisible(layer), 1) << "row " << i;
  }
}

TEST_F(BuiltLists, TheEnterKeySelectsTheFocusedItemOncePerStroke) {
  g_count = 3;
  List(list_)->SetCurrentIndex(list_, 1);
  tmq_ui_Ops(list_)->Draw(list_);
  host_.ops.SetFocus(&host_, list_);
  TmqUiEvent key{};
  key.kind = TMQ_UI_EV_KEY;
  key.key = 0;
  // Mode 1 selects when the key goes up and mode 2 when it goes down. The check after the key-up
  // expects a single entry in both modes, so mode 2 must not select a second time. In the second
  // pass the focus is already on the row, and the list still handles the key.
  for (int32_t mode : {1, 2}) {
    g_selected.clear();
    List(list_)->SetSelectMode(list_, mode);
    key.state = TMQ_UI_KEY_DOWN;
    tmq_ui_Ops(list_)->HandleInput(list_, &key);
    EXPECT_EQ(g_selected.size(), mode == 2 ? 1u : 0u) << "mode " << mode;
    key.state = TMQ_UI_KEY_UP;
    tmq_ui_Ops(list_)->HandleInput(list_, &key);
    EXPECT_EQ(g_selected, std::vector<int32_t>{1}) << "mode " << mode;
    EXPECT_EQ(tmq_ui_GetFocus(&host_), tmq_ui_ListRowOfIndex(list_, 1)) << "the row takes the focus";
  }
  key.key = 3;
  EXPECT_EQ(tmq_ui_Ops(list_)->HandleInput(list_, &key), 0) << "other keys are not handled";
}

TEST_F(BuiltLists, TheRedrawRectangleCoversTheViewAndTheDirtyRows) {
  tmq_ui_Ops(list_)->Draw(list_);
  TmqUiHandle row2 = tmq_ui_ListRowOfIndex(list_, 2);
  // Moves the third row far below the others, so that its part in the rectangle shows clearly in
  // the bottom edge.
  const TmqUiRect far{0, 200, 80, kRowHeight};
  tmq_ui_Ops(row2)->item.SetBounds(row2, &far);
  // All rows are marked clean first, so the rectangle comes from the view alone. Its edges are
  // inclusive: the right one is 85 + 10 - 1 = 94, and the dirty row later gives 200 + 20 - 1 =
  // 219.
  for (int32_t i = 0; i < 3; ++i)
    tmq_ui_Ops(tmq_ui_ListRowOfIndex(list_, i))->SetDirty(tmq_ui_ListRowOfIndex(list_, i), 0);
  TmqUiArea a{};
  ASSERT_NE(tmq_ui_Ops(list_)->GetRect(list_, &a), nullptr);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.right, 94) << "the item view lies right of the rows";
  EXPECT_LT(a.bottom, 200) << "clean rows add nothing";
  tmq_ui_Ops(row2)->SetDirty(row2, 1);
  tmq_ui_Ops(list_)->GetRect(list_, &a);
  EXPECT_EQ(a.bottom, 200 + kRowHeight - 1) << "a dirty row widens the rectangle";
}

TEST_F(BuiltLists, UpAndDownMoveRowByRowAndTheCurrentItemFollows) {
  g_count = 3;
  tmq_ui_Ops(list_)->Draw(list_);
  // Direction 2 moves down a row and 1 moves up. The starting widget is passed in, and the list
  // itself stands for a focus that is on none of the rows.
  auto move = [&](TmqUiHandle from, int32_t direction) {
    return tmq_ui_Ops(list_)->StepInnerFocus(list_, from, direction);
  };
  EXPECT_EQ(move(list_, 2), 1) << "a focus off the page starts at the first row";
  EXPECT_EQ(tmq_ui_ListGetFocusedIndex(list_), 0);
  struct Case {
    int32_t direction, focused;
  };
  // The steps form one walk, 0 to 1 to 2 and back to 1 and 0. Each starts from the focus left by
  // the one before, so their order matters.
  const Case cases[] = {{2, 1}, {2, 2}, {1, 1}, {1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(move(tmq_ui_GetFocus(&host_), c.direction), 1);
    EXPECT_EQ(tmq_ui_ListGetFocusedIndex(list_), c.focused);
    EXPECT_EQ(List(list_)->GetCurrentIndex(list_), c.focused) << "the current item follows";
    EXPECT_EQ(tmq_ui_GetFocus(&host_), tmq_ui_ListRowOfIndex(list_, c.focused));
  }
  g_count = 0;
  EXPECT_EQ(move(list_, 2), 0) << "an empty list takes no focus";
}

// ---- the rows' text scroller ----

std::vector<uintptr_t> g_timerIds, g_killedTimers;
// The fake clock moves only when a test adds to it, so the scrolling does not depend on real time.
uint32_t g_clock = 0;

class ScrollingRows : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    g_count = 3;
    g_timerIds.clear();
    g_killedTimers.clear();
    g_clock = 1000;
    TmqUiServices* s = tmq_ui_Services();
    s->tickCount = [] { return g_clock; };
    // The fake timer records the id and never calls back; a test runs the tick itself. It returns
    // the number of entries so far, so the first timer is 1 and the result is never 0.
    s->setTimer = [](uintptr_t, uintptr_t id, uint32_t, void (*)(uintptr_t)) -> uintptr_t {
      g_timerIds.push_back(id);
      return g_timerIds.size();
    };
    s->killTimer = [](uintptr_t, uintptr_t timer) { g_killedTimers.push_back(timer); };
  }
  // A list of three rows whose template layer holds a scrolling label with
  // a text wider than itself, linked to its row.
  TmqUiHandle ListWithScrollingRows(int32_t type) {
    record_ = ListRecord(3);
    // ListRecord writes the list box type, so the word is replaced to keep the record in step with
    // the type created below.
    wr_u32(record_.data() + tmq_layout::kTypeWord, static_cast<uint32_t>(type));
    TmqUiHandle list = Make(type, record_.data());
    TmqUiHandle layer = MakeAt(TMQ_CTL_LAYER, 0, 0, 80, kRowHeight);
    tmq_ui_Widget(layer)->binding = kLink;
    TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 0, 0, 40, kRowHeight);
    const uint8_t style[4] = {0, 0, kFont, 0};
    auto* text = reinterpret_cast<TmqTextElementOps*>(label);
    text->SetTextStyle(label, style);
    text->SetText(label, u"AAAAAAAAAAAA");
    reinterpret_cast<TmqLabelOps*>(label)->SetTextMode(label, 4);
    scroller_ = Make(TMQ_CTL_MARQUEE);
    // The label must hold its scroller before the rows are built, because the build finds it there
    // and hands it to the list.
    tmq_ui_class::inst<TmqLabel>(label)->scroller = scroller_;
    Layer(layer)->AddWidget(layer, label);
    // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns a handle.
    EXPECT_EQ(tmq_ui_ListBuildRows(list, record_.data(), layer), 0);
    const TmqListDataSource source{Count, FillRow, {0, 0}};
    List(list)->SetDataSource(list, &source);
    return list;
  }
  static TmqUiHandle RowLabel(TmqUiHandle list, int32_t i) {
    TmqUiHandle layer = tmq_ui_class::inst<TmqStateButton>(tmq_ui_ListRowOfIndex(list, i))->firstChild;
    return Layer(layer)->GetWidget(layer, 0);
  }
  TmqMarquee* M() { return tmq_ui_class::inst<TmqMarquee>(scroller_); }
  std::vector<uint8_t> record_;
  TmqUiHandle scroller_ = nullptr;
};

TEST_F(ScrollingRows, TheFocusedRowsLabelScrollsAndTheListRelaysThePagesCommands) {
  TmqUiHandle list = ListWithScrollingRows(TMQ_CTL_LIST_BOX);
  // The last row keeps the template layer and with it the original label, the one that was given
  // the scroller. The labels in the copied rows start without one until their row gets the focus.
  EXPECT_EQ(tmq_ui_class::inst<TmqListBox>(list)->scroller, scroller_) << "found in the last row's layer";
  EXPECT_EQ(tmq_ui_class::inst<TmqLabel>(RowLabel(list, 0))->scroller, nullptr) << "copies give theirs up";

  // The focused row's label takes the scroller and runs it on a timer.
  List(list)->SetCurrentIndex(list, 1);
  tmq_ui_Ops(list)->Draw(list);
  EXPECT_EQ(M()->label, RowLabel(list, 1));
  EXPECT_EQ(M()->state, TMQ_UI_SCROLL_RUNNING);
  EXPECT_EQ(tmq_ui_Widget(RowLabel(list, 1))->parent, tmq_ui_ListRowOfIndex(list, 1));
  ASSERT_EQ(g_timerIds.size(), 1u);
  EXPECT_EQ(g_timerIds[0], reinterpret_cast<uintptr_t>(scroller_));
  // The clock goes from 1000 to 1300, and the default hold is 200, so this single tick already
  // moves the text.
  g_clock += 300;  // past the hold time
  tmq_ui_MarqueeTick(g_timerIds[0]);
  EXPECT_GT(M()->offset, 0);

  // The page hands its state to each of its widgets: a list passes it on.
  tmq_ui_LabelScrollerCommand(list, 0);
  EXPECT_EQ(M()->state, TMQ_UI_SCROLL_PAUSED);
  tmq_ui_LabelScrollerCommand(list, 1);
  EXPECT_EQ(M()->state, TMQ_UI_SCROLL_RUNNING);
  // The pause and resume above have started a second timer. Cutting the list back to one entry and
  // clearing the killed timers gives the table below a known start: one timer set, none killed.
  g_timerIds.resize(1);
  g_killedTimers.clear();

  // A page layer relays the page's pause, resume and stop to the list.
  TmqUiHandle plane = MakeAt(TMQ_CTL_LAYER, 0, 0, 100, 80);
  Layer(plane)->AddWidget(plane, list);
  const struct {
    int32_t command;
    uint8_t state;
    size_t timers, killed;
  } steps[] = {{0, TMQ_UI_SCROLL_PAUSED, 1, 1}, {1, TMQ_UI_SCROLL_RUNNING, 2, 1}, {2, TMQ_UI_SCROLL_STOPPED, 2, 2}};
  for (const auto& step : steps) {
    // Pausing kills the timer, resuming sets a new one and stopping kills that one. The counts add
    // up over the steps, so they hold only in this order.
    tmq_ui_LayerControlScrollers(plane, step.command);
    EXPECT_EQ(M()->state, step.state) << "command " << step.command;
    EXPECT_EQ(g_timerIds.size(), step.timers) << "command " << step.command;
    EXPECT_EQ(g_killedTimers.size(), step.killed) << "command " << step.command;
  }

  // The focus moves to another row: the scroller follows; a focus off the
  // page and a disabled list detach it.
  List(list)->SetCurrentIndex(list, 2);
  tmq_ui_Ops(list)->Draw(list);
  EXPECT_EQ(M()->label, RowLabel(list, 2));
  EXPECT_EQ(tmq_ui_class::inst<TmqLabel>(RowLabel(list, 1))->scroller, nullptr);
  EXPECT_EQ(M()->state, TMQ_UI_SCROLL_RUNNING);
  tmq_ui_Ops(list)->SetEnabled(list, 0);
  EXPECT_EQ(M()->label, nullptr);
  EXPECT_EQ(M()->state, TMQ_UI_SCROLL_STOPPED);
  tmq_ui_Ops(list)->SetEnabled(list, 1);
  tmq_ui_Ops(list)->Draw(list);
  EXPECT_EQ(M()->label, RowLabel(list, 2));
  tmq_ui_ListClearFocus(list);
  tmq_ui_Ops(list)->Draw(list);
  EXPECT_EQ(M()->label, nullptr);
  EXPECT_EQ(M()->state, TMQ_UI_SCROLL_STOPPED);

  // The list's scroller takes its timing; 0 gives the defaults.
  EXPECT_EQ(List(list)->ConfigureMarquee(list, 9, 0, -1), 0);
  EXPECT_EQ(M()->window, 9u);
  EXPECT_EQ(M()->period, 500u);
  EXPECT_EQ(M()->hold, 200u);
}

TEST_F(ScrollingRows, ARunTimeListHasNoScroller) {
  TmqUiHandle list = ListWithScrollingRows(TMQ_CTL_RUN_LIST);
  EXPECT_EQ(tmq_ui_class::inst<TmqListBox>(list)->scroller, nullptr);
  EXPECT_EQ(tmq_ui_ListAttachMarquee(list, tmq_ui_ListRowOfIndex(list, 0)), TMQ_UI_BAD_STATE);
  // The call reports success although nothing reaches the scroller: its period stays at 500 and
  // does not become the 300 passed here.
  EXPECT_EQ(List(list)->ConfigureMarquee(list, 9, 300, 100), 0);
  EXPECT_EQ(M()->period, 500u) << "not handed to the rows' labels' scroller";
}

}  // namespace
}  // namespace uitest
