// The item strip: its items from the layout record, the item a state shows by
// the highlight options, a picture family set at once, its drawing by the
// linked button's state and its copies in list rows; the owner-drawn area's
// hit test, data and drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/controls/class_support.h"
#include "ui/widget_fixture.h"
#include "uipack_writer.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;

// Strips are built from records made by the pack writer and driven through their operation tables;
// a handle points at such a table, so a cast is enough to reach a control's own methods. StripOf
// ties each item key to a picture id and a plain colour, so a single pixel tells which item was
// drawn. Drawing checks clear the window first, then draw and read pixels back. The highlight
// options and the picture table are globals that a test sets before the call that depends on them.
TmqItemStripOps* Strip(TmqUiHandle h) { return reinterpret_cast<TmqItemStripOps*>(h); }

uipack::ImageSource PictureSource(uint32_t bitmap) {
  uipack::ImageSource s;
  s.flags = TMQ_UI_IMAGE_PICTURE;
  s.picture = bitmap;
  return s;
}

class ItemStrips : public WidgetFixture {
 protected:
  // A strip 40 x 20 at (10, 10) on a green background with an item picture
  // per key.
  TmqUiHandle StripOf(const std::vector<uint32_t>& keys, uint32_t count = 0) {
    uipack::Control c;
    c.type = TMQ_CTL_ITEM_STRIP;
    c.name = "strState";
    c.bounds[0] = c.bounds[1] = 10;
    c.bounds[2] = 40;
    c.bounds[3] = 20;
    c.image.flags = TMQ_UI_IMAGE_FILL;
    c.image.fill = kGreen | kOpaque;
    // A count of 0 stands for the number of keys given.
    c.count = count != 0 ? count : static_cast<uint32_t>(keys.size());
    for (uint32_t key : keys) {
      // The id is 300 plus the key, so a test can tell the item from the picture it reports: key 2
      // is picture 302. The key also indexes kColours and must stay between 0 and 5.
      c.stripItems.push_back({key, PictureSource(300 + key)});
      // The picture is 20 wide in a strip of 40, which leaves the right half to the green
      // background.
      g_pictures[300 + key] = {20, 20, kColours[key], false};
    }
    std::string error;
    record_ = uipack::WriteRecord(c, &error);
    EXPECT_FALSE(record_.empty()) << error;
    return Make(TMQ_CTL_ITEM_STRIP, record_.data());
  }
  static constexpr uint32_t kColours[6] = {kRed, kYellow, kBlue, kGrey, kCyan, kMagenta};
  // A member, so that the bytes outlive StripOf's return; it holds the latest record only, as each
  // call replaces the one before.
  std::vector<uint8_t> record_;
};

TEST_F(ItemStrips, ItemsComeFromTheRecordBehindTheBlock) {
  TmqUiHandle s = StripOf({0, 1, 2, 3});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(tmq_ui_Item(s)->size(s, s->instance), sizeof(TmqItemStripOps) + sizeof(TmqItemStrip))
      << "the size function leaves the items out";
  EXPECT_EQ(tmq_ui_ItemStripBlockSize(4), tmq_ui_Item(s)->size(s, s->instance) + 4 * sizeof(TmqStripItem));
  // The items lie directly behind the strip's instance in the same block, with no allocation of
  // their own.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(inst<TmqItemStrip>(s)->items),
            reinterpret_cast<uint8_t*>(s) + tmq_ui_Item(s)->size(s, s->instance));
  EXPECT_EQ(Strip(s)->GetItemCount(s), 4);
  TmqStripItem item{};
  ASSERT_EQ(Strip(s)->GetItem(s, 2, &item), 0);
  EXPECT_EQ(item.key, 2u);
  EXPECT_EQ(item.image.picture, 302u);
  TmqStripItem untouched{};
  untouched.key = 77;
  // With four items, index 4 is the first one past the end.
  EXPECT_EQ(Strip(s)->GetItem(s, 4, &untouched), -1);
  EXPECT_EQ(Strip(s)->GetItem(s, -1, &untouched), -1);
  EXPECT_EQ(untouched.key, 77u) << "an index outside the items leaves the output as it was";

  TmqImageRef normal{};
  ASSERT_EQ(tmq_ui_Ops(s)->GetImageRef(s, &normal), 0);
  EXPECT_EQ(normal.picture, 300u) << "the strip's image is its normal item's";
  const TmqImageRef other = Picture(999);
  // The keys are 0 to 3 in order here, so an item's key and its index are the same number.
  EXPECT_EQ(Strip(s)->SetStateItemImage(s, 5, &other), -1);
  EXPECT_EQ(Strip(s)->SetStateItemImage(s, 3, &other), 0);
  Strip(s)->GetItem(s, 3, &item);
  EXPECT_EQ(item.image.picture, 999u);

  TmqUiHandle empty = StripOf({});
  // Without a normal item there is no image to report, yet drawing the strip still succeeds.
  EXPECT_EQ(tmq_ui_Ops(empty)->GetImageRef(empty, &normal), -1);
  Clear();
  EXPECT_EQ(tmq_ui_Ops(empty)->Draw(empty), 0);
  EXPECT_EQ(Pixel(30, 20), Rgb565(kGreen)) << "an empty strip draws only its background";
}

TEST_F(ItemStrips, TheItemShownForAStateFollowsTheHighlightOptions) {
  // The second strip lacks items 4 and 5, so the same states show the fallback: with both options
  // on, state 5 gives item 5 in the full strip and item 2 in the partial one.
  TmqUiHandle s = StripOf({0, 2, 4, 5});
  TmqUiHandle partial = StripOf({0, 2});
  struct Case {
    int32_t focus, checked, state;
    // With the focus option off, states 2, 4 and 5 fall back to item 0; with only the checked
    // option off, states 4 and 5 fall back to item 2. State 1 has no item in either strip and
    // finds none, not even the normal one.
    uint32_t full, partial;  // the key each strip shows, 99 none
  } cases[] = {
      {1, 1, 0, 0, 0}, {1, 1, 1, 99, 99}, {1, 1, 2, 2, 2}, {0, 1, 2, 0, 0}, {1, 1, 4, 4, 2},
      {0, 1, 4, 0, 0}, {1, 0, 4, 2, 2},   {0, 0, 5, 0, 0}, {1, 1, 5, 5, 2}, {1, 0, 5, 2, 2},
  };
  for (const Case& k : cases) {
    g_focusHighlight = k.focus;
    g_checkedHighlight = k.checked;
    for (auto [strip, want] : {std::pair{s, k.full}, std::pair{partial, k.partial}}) {
      TmqStripItem item{};
      // The marker must survive a failed search, which is how the table's 99 matches both the
      // answer -1 and an output left alone.
      item.key = 99;
      const int32_t r = Strip(strip)->FindStateItem(strip, k.state, &item);
      EXPECT_EQ(r, want == 99 ? -1 : 0);
      EXPECT_EQ(item.key, want) << "focus " << k.focus << " checked " << k.checked << " state " << k.state;
    }
  }
}

TEST_F(ItemStrips, ANewPictureIdGivesTheStateItemsItsFamily) {
  TmqUiHandle s = StripOf({0, 1, 2, 3, 4});
  // The themed bit is set beforehand, so that the test can see the picture keep it and the fill
  // clear it.
  tmq_ui_SetThemedColours(s, 1);
  TmqImageRef r = Picture(1234);
  // The expected answer is -1 even though the item pictures do change, as the ids below show; a
  // caller cannot read it as nothing done.
  EXPECT_EQ(tmq_ui_Ops(s)->SetImageRef(s, &r), -1);
  std::vector<uint32_t> ids;
  for (int k = 0; k < 5; ++k) {
    TmqStripItem item{};
    Strip(s)->GetItem(s, k, &item);
    ids.push_back(item.image.picture);
  }
  // Picture 1234 leads to the base 1230, and items 0 to 3 get the base plus their key. Item 4 is
  // outside the family and keeps 304.
  EXPECT_EQ(ids, (std::vector<uint32_t>{1230, 1231, 1232, 1233, 304}));
  EXPECT_NE(tmq_ui_Item(s)->typeBits & TMQ_UI_THEMED_BIT, 0u) << "a picture keeps the themed colours";
  r = Fill(kRed);
  tmq_ui_Ops(s)->SetImageRef(s, &r);
  EXPECT_EQ(tmq_ui_Item(s)->typeBits & TMQ_UI_THEMED_BIT, 0u) << "a colour of its own clears them";
}

TEST_F(ItemStrips, TheStripDrawsTheItemOfItsLinkedButtonsState) {
  TmqUiHandle s = StripOf({0, 1, 2, 3});
  TmqUiHandle button = MakeAt(TMQ_CTL_BUTTON, 0, 50, 20, 20);
  struct Case {
    TmqUiHandle linked;
    int32_t state;
    uint32_t item;
  } cases[] = {{nullptr, 1, kRed}, {button, 0, kRed}, {button, 1, kYellow}, {button, 2, kBlue}, {button, 3, kGrey}};
  for (const Case& k : cases) {
    // The link is the button's handle stored as an integer; 0 means no linked button. In the first
    // case the button is in state 1 but not linked, and the strip still shows its normal item.
    tmq_ui_Widget(s)->binding = reinterpret_cast<uintptr_t>(k.linked);
    tmq_ui_SetButtonState(button, k.state);
    // Without this the colour of the case before could pass for the one expected now.
    Clear();
    EXPECT_EQ(tmq_ui_Ops(s)->Draw(s), 0);
    // The item's picture covers columns 10 to 29 of the strip's 10 to 49, so column 15 reads the
    // item and column 40 the background.
    EXPECT_EQ(Pixel(15, 15), Rgb565(k.item)) << "state " << k.state;
    EXPECT_EQ(Pixel(40, 15), Rgb565(kGreen)) << "the background beside the item";
  }
  // A label is not a button: the strip shows its normal item.
  TmqUiHandle label = MakeAt(TMQ_CTL_LABEL, 0, 50, 20, 20);
  tmq_ui_Widget(s)->binding = reinterpret_cast<uintptr_t>(label);
  Clear();
  tmq_ui_Ops(s)->Draw(s);
  EXPECT_EQ(Pixel(15, 15), Rgb565(kRed));
}

TEST_F(ItemStrips, ACopiedRowLayerOwnsItsStripsItems) {
  TmqUiHandle layer = MakeAt(TMQ_CTL_LAYER, 0, 0, 100, 40);
  TmqUiHandle s = StripOf({0, 2});
  ASSERT_EQ(reinterpret_cast<TmqLayerOps*>(layer)->AddWidget(layer, s), 0);
  // An image box's own fields are not a text: its copy keeps them as they are.
  TmqUiHandle box = MakeAt(TMQ_CTL_IMAGE_BOX, 60, 0, 20, 20);
  inst<TmqImageBox>(box)->secondImage = Picture(0x7777, 0x1234, 0x5678);
  ASSERT_EQ(reinterpret_cast<TmqLayerOps*>(layer)->AddWidget(layer, box), 0);
  const uint32_t textBefore = host_.data.textUsed;
  TmqUiHandle copy = tmq_ui_CloneLayer(layer, 0, nullptr, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(host_.data.textUsed, textBefore) << "no text buffers for widgets without texts";
  // Widgets keep the order in which they were added: the strip is 0 and the box 1.
  TmqUiHandle boxCopy = reinterpret_cast<TmqLayerOps*>(copy)->GetWidget(copy, 1);
  ASSERT_NE(boxCopy, nullptr);
  EXPECT_EQ(
      std::memcmp(&inst<TmqImageBox>(boxCopy)->secondImage, &inst<TmqImageBox>(box)->secondImage, sizeof(TmqImageRef)),
      0);
  TmqUiHandle c = reinterpret_cast<TmqLayerOps*>(copy)->GetWidget(copy, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, s);
  // The copy's instance and item pointers must lead into its own block. If they were copied as
  // they stand, they would still point at the template, and a change to one row would show in all
  // of them.
  EXPECT_EQ(c->instance, reinterpret_cast<uint8_t*>(c) + sizeof(TmqItemStripOps));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(inst<TmqItemStrip>(c)->items),
            reinterpret_cast<uint8_t*>(c) + sizeof(TmqItemStripOps) + sizeof(TmqItemStrip));
  EXPECT_EQ(Strip(c)->GetItemCount(c), 2);
  const TmqImageRef other = Picture(305);
  // The new picture gets a colour that no key uses, so white can come only from the change made to
  // the copy.
  g_pictures[305] = {20, 20, kWhite, false};
  Strip(c)->SetStateItemImage(c, 0, &other);
  TmqStripItem item{};
  Strip(s)->GetItem(s, 0, &item);
  EXPECT_EQ(item.image.picture, 300u) << "the template's items stay as they were";
  Clear();
  tmq_ui_Ops(c)->Draw(c);
  EXPECT_EQ(Pixel(15, 15), Rgb565(kWhite));
  // Both strips draw at the same place, so the copy's pixels have to go before the template is
  // checked.
  Clear();
  tmq_ui_Ops(s)->Draw(s);
  EXPECT_EQ(Pixel(15, 15), Rgb565(kRed));
}

// ---- owner-drawn area ----

TmqUiHandle LeftHalfOnly(TmqUiHandle area, int16_t x, int16_t) { return x < 20 ? area : nullptr; }
int32_t g_areaDraws = 0;
// The fill takes inclusive corners, hence the - 1: an area of 40 x 20 at the origin is filled from
// (0, 0) to (39, 19).
int32_t DrawArea(TmqUiHandle area) {
  ++g_areaDraws;
  const TmqUiRect& b = tmq_ui_Item(area)->bounds;
  const int32_t a[4] = {b.x, b.y, b.x + b.width - 1, b.y + b.height - 1};
  tmq_ui_FillWindowArea(a, 0, 0, kBlue | kOpaque, tmq_ui_Widget(area)->windowId);
  return 1;
}

TEST_F(ItemStrips, AnOwnerDrawnAreaIsHitByItsOwnFunctionAndDrawnByItsHandler) {
  TmqUiHandle a = MakeAt(TMQ_CTL_CUSTOM_AREA, 0, 0, 40, 20);
  auto* t = reinterpret_cast<TmqCustomAreaOps*>(a);
  EXPECT_EQ(tmq_ui_Item(a)->size(a, a->instance), sizeof(TmqCustomAreaOps) + sizeof(TmqCustomArea));
  struct Case {
    TmqUiAreaHitFn fn;
    bool visible;
    int16_t x;
    bool hit;
  } cases[] = {{nullptr, true, 30, true},       {nullptr, true, 45, false},     {nullptr, false, 10, false},
               {LeftHalfOnly, true, 30, false}, {LeftHalfOnly, true, 10, true}, {LeftHalfOnly, true, 45, false}};
  for (const Case& k : cases) {
    // A null function brings back the base test, by which a visible area is hit inside its bounds:
    // x = 30 hits and x = 45 does not. LeftHalfOnly then refuses 30, though it lies within the
    // bounds.
    t->SetHitTestFunction(a, k.fn);
    tmq_ui_Ops(a)->SetVisible(a, k.visible ? 1 : 0);
    EXPECT_EQ(tmq_ui_Ops(a)->HitTest(a, k.x, 10), k.hit ? a : nullptr) << k.x << (k.fn ? " own" : " base");
  }
  int data = 5;
  EXPECT_EQ(t->GetAreaData(a), nullptr);
  EXPECT_EQ(t->SetAreaData(a, &data), 0);
  // The area hands back the very pointer it was given, so the caller's object has to live as long
  // as it is used through the area.
  EXPECT_EQ(t->GetAreaData(a), &data);

  tmq_ui_Ops(a)->SetDrawHandler(a, DrawArea);
  g_areaDraws = 0;
  // The handler is already set here, so a count of 0 can come only from the area being hidden.
  tmq_ui_Ops(a)->SetVisible(a, 0);
  Clear();
  tmq_ui_Ops(a)->Draw(a);
  EXPECT_EQ(g_areaDraws, 0) << "a hidden area is not drawn";
  tmq_ui_Ops(a)->SetVisible(a, 1);
  tmq_ui_Ops(a)->Draw(a);
  EXPECT_EQ(g_areaDraws, 1);
  // (39, 19) is the area's last pixel and (40, 19) the first one beyond its right edge.
  EXPECT_EQ(Pixel(39, 19), Rgb565(kBlue));
  EXPECT_EQ(Pixel(40, 19), 0);
}

}  // namespace
}  // namespace uitest
