// The label variants: the map callout sized to its text, placed over its map
// or screen point and drawn as a bubble of pieces; the image label's display
// states with their pictures, text colours and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ui/controls/class_support.h"
#include "ui/draw/gfx.h"
#include "ui/ui_events.h"
#include "ui/widget_fixture.h"

namespace uitest {
namespace {

using tmq_ui_class::inst;

// The event starts zeroed, so the fields not named here, such as the touch position, are 0.
TmqUiEvent Key(uint16_t state, int32_t key) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_KEY;
  e.state = state;
  e.key = key;
  return e;
}

TmqUiEvent Focus(uint16_t state) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_FOCUS;
  e.state = state;
  return e;
}

// The fake map view: map units are tenths of screen pixels; points with a
// negative coordinate lie outside the view.
int32_t g_centreX = 0, g_centreY = 0;
// A point outside the view answers -1 and leaves the outputs untouched. Otherwise 500 becomes 50,
// so the map anchor 500, 500 should put a callout where the screen anchor 50, 50 does.
int32_t MapToScreen(int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  if (x < 0 || y < 0) return -1;
  *sx = x / 10;
  *sy = y / 10;
  return 0;
}
// A test moves the centre through the two globals. A callout anchored exactly there is treated as
// fixed.
int32_t MapCentre(int32_t* x, int32_t* y) {
  *x = g_centreX;
  *y = g_centreY;
  return 0;
}
// 7, 8 matches no position worked out from an anchor in these tests, so finding it in the bounds
// shows that the callout was put at the reference point.
int32_t ReferencePoint(int16_t* x, int16_t* y) {
  *x = 7;
  *y = 8;
  return 0;
}
// These are the answers of the calloutStyle and topPageOnAlternate services. SetUp resets both, so
// a test changes only the one it is about.
int32_t g_style = 0, g_alternate = 0;

// Pictures drawn as their squares cut to the drawing clip.
int32_t DrawClippedPicture(uint32_t bitmap, int32_t x, int32_t y, int32_t window, int32_t* opaque) {
  // An unknown bitmap fails with -1 before anything is recorded, so g_drawn lists only pictures
  // that exist.
  auto it = g_pictures.find(bitmap);
  if (it == g_pictures.end()) return -1;
  // The position is recorded before clipping, so a piece partly or wholly off the screen still
  // appears with the coordinates it was given.
  g_drawn.push_back(std::to_string(bitmap) + "@" + std::to_string(x) + "," + std::to_string(y));
  TmqRect16 clip{};
  tmq_ui_GetClipRect(0, &clip);
  // The edges are inclusive, hence the - 1: a picture 10 wide at x 14 covers columns 14 to 23.
  const int32_t area[4] = {std::max<int32_t>(x, clip.left), std::max<int32_t>(y, clip.top),
                           std::min<int32_t>(x + it->second.width - 1, clip.right),
                           std::min<int32_t>(y + it->second.height - 1, clip.bottom)};
  // When picture and clip do not meet, a left edge lies beyond its right one or a top beyond its
  // bottom, and the fill is skipped. The call still succeeds.
  if (area[0] <= area[2] && area[1] <= area[3]) tmq_ui_FillWindowArea(area, 0, 0, it->second.colour | kOpaque, window);
  *opaque = it->second.transparent ? 0 : 1;
  return 0;
}

class LabelVariants : public WidgetFixture {
 protected:
  // The base fixture prepares the services first, and the callout's own are then put over them.
  // The other way round the base could undo them.
  void SetUp() override {
    WidgetFixture::SetUp();
    g_centreX = g_centreY = 0;
    g_style = g_alternate = 0;
    TmqUiServices* s = tmq_ui_Services();
    s->drawPicture = DrawClippedPicture;
    s->screenArea = [](TmqUiArea* out) {
      *out = TmqUiArea{0, 0, kWidth - 1, kHeight - 1};
      return 0;
    };
    s->calloutStyle = [] { return g_style; };
    s->topPageOnAlternate = [] { return g_alternate; };
    s->mainWindowId = [] { return int32_t{kTmqWindowMain}; };
    s->mapToScreen = MapToScreen;
    s->mapCentre = MapCentre;
    s->mapReferencePoint = ReferencePoint;
  }
  // These helpers view the handle as the operations of one class without checking it, so the
  // widget must have been made with the matching control type.
  static TmqLabel25Ops* C25(TmqUiHandle h) { return reinterpret_cast<TmqLabel25Ops*>(h); }
  static TmqImageLabelOps* Img(TmqUiHandle h) { return reinterpret_cast<TmqImageLabelOps*>(h); }
  // The first text element holds the buffer, with its capacity and text pointer.
  static TmqTextElement* Element(TmqUiHandle h) { return &inst<TmqTextElement>(h)[0]; }
  // A callout 60 wide and 20 high with the four bubble pieces: left cap 10,
  // fill 8, pointer 12, right cap 10 wide.
  TmqUiHandle Bubble() {
    // Each piece has its own colour, so the boundaries between pieces can be read back from the
    // pixels of a single row.
    g_pictures[101] = {10, 20, kRed, false};
    g_pictures[102] = {8, 20, kGreen, false};
    g_pictures[103] = {12, 20, kBlue, false};
    g_pictures[104] = {10, 20, kYellow, false};
    TmqUiHandle c = MakeAt(TMQ_CTL_LABEL25, 0, 0, 60, 20);
    // The temporary array exists only to give the call an address. It lasts until the end of this
    // statement.
    C25(c)->SetCalloutLeftImage(c, std::array<TmqImageRef, 1>{Picture(101, 10, 20)}.data());
    const TmqImageRef fill = Picture(102, 8, 20), pointer = Picture(103, 12, 20), right = Picture(104, 10, 20);
    C25(c)->SetCalloutFillImage(c, &fill);
    C25(c)->SetCalloutPointerImage(c, &pointer);
    C25(c)->SetCalloutRightImage(c, &right);
    return c;
  }
  // The colour runs of a row as "first-last:colour".
  std::vector<std::string> Runs(int y) {
    // The strings hold only the columns. The colour serves to split the row, and stretches of
    // pixel value 0, the cleared background, are left out.
    std::vector<std::string> runs;
    int start = 0;
    // The loop goes one past the last column, so that a run reaching the screen's edge is closed
    // too.
    for (int x = 1; x <= kWidth; ++x) {
      // The bound is tested first, so Pixel is not asked for a column beyond the row.
      if (x < kWidth && Pixel(x, y) == Pixel(start, y)) continue;
      if (Pixel(start, y) != 0) runs.push_back(std::to_string(start) + "-" + std::to_string(x - 1));
      start = x;
    }
    return runs;
  }
};

TEST_F(LabelVariants, ACalloutTakesItsTextBufferByItsFirstTextAndIsSizedToItsText) {
  TmqUiHandle c = Make(TMQ_CTL_LABEL25);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(tmq_ui_Item(c)->size(c, c->instance), sizeof(TmqLabel25Ops) + sizeof(TmqLabel25));
  EXPECT_EQ(host_.data.flags & TMQ_UI_HOST_LABEL25, TMQ_UI_HOST_LABEL25);
  const uint8_t style[4] = {0, 0, kFont, 0};
  C25(c)->label.text.SetTextStyle(c, style);
  // Null and empty text are both refused with the same code, so neither counts as the first text
  // that settles the buffer.
  EXPECT_EQ(C25(c)->label.text.SetText(c, nullptr), TMQ_UI_NULL_RECORD);
  EXPECT_EQ(C25(c)->label.text.SetText(c, u""), TMQ_UI_NULL_RECORD);
  // A character of the test font is 10 wide, so three take 30, and centring on the 100 wide screen
  // gives x = (100 - 30) / 2 = 35.
  struct Case {
    int chars;
    uint16_t capacity;
    int length;
    int16_t width, x;
  } cases[] = {
      {3, 128, 3, 30, 35},  // a short first text: a buffer of 128, centred on the screen
  };
  for (const Case& k : cases) {
    const std::u16string text(k.chars, u'A');
    EXPECT_EQ(C25(c)->label.text.SetText(c, text.c_str()), 0);
    EXPECT_EQ(Element(c)->capacity, k.capacity);
    EXPECT_EQ(C25(c)->label.text.GetTextLength(c), k.length);
    EXPECT_EQ(tmq_ui_Item(c)->bounds.width, k.width);
    EXPECT_EQ(tmq_ui_Item(c)->bounds.x, k.x);
  }

  // A second callout is needed because the first text decides the kind of buffer, and c already
  // has its chunk of 128.
  TmqUiHandle d = Make(TMQ_CTL_LABEL25);
  C25(d)->label.text.SetTextStyle(d, style);
  // The order of the rows matters, as each text meets the buffer left by the one before. 300
  // characters get 301 places, 400 do not fit there and move to a chunk of 128, and 129 stay in
  // that chunk. The x of 2 is (100 - 95) / 2, rounded down.
  const Case longer[] = {
      {300, 301, 300, 95, 2},  // room for the first text; at most the screen less 5, centred
      {400, 128, 127, 95, 2},  // longer than the buffer: a fresh chunk, cut to it
      {129, 128, 127, 95, 2},  // a chunk already: kept and cut
  };
  char16_t* first = nullptr;
  for (const Case& k : longer) {
    const std::u16string text(k.chars, u'A');
    EXPECT_EQ(C25(d)->label.text.SetText(d, text.c_str()), 0) << k.chars;
    EXPECT_EQ(Element(d)->capacity, k.capacity) << k.chars;
    EXPECT_EQ(C25(d)->label.text.GetTextLength(d), k.length) << k.chars;
    EXPECT_EQ(tmq_ui_Item(d)->bounds.width, k.width) << k.chars;
    EXPECT_EQ(tmq_ui_Item(d)->bounds.x, k.x) << k.chars;
    // Remembers the chunk taken by the text of 400, so that the next row can tell keeping it from
    // replacing it with another of equal size.
    if (k.chars == 400) first = Element(d)->text;
    if (k.chars == 129) {
      EXPECT_EQ(Element(d)->text, first) << "the chunk is kept";
    }
  }
}

TEST_F(LabelVariants, TheBubbleIsLaidFromItsPiecesByTheCalloutStyle) {
  TmqUiHandle c = Bubble();
  // The pointer sits 24 from the bubble's left edge, (60 - 12) / 2. In style 0 it ends just before
  // the anchor, at 38 to 49, so the bubble starts at 14. In style 1 it begins at the anchor, 50,
  // and the bubble starts at 26.
  C25(c)->SetAnchor(c, 50, 50, 1);
  // drawn lists the pieces in drawing order, and runs what remains visible. In style 0 the fills
  // at 50 and 56 overlap: stepping on to 58 would reach column 65, past the right cap's start at
  // 64, so the last one is pulled back to end at 63.
  struct Case {
    int32_t style;
    std::vector<std::string> drawn;
    std::vector<std::string> runs;
  } cases[] = {
      // Fill pieces run under the pointer, which is drawn over them; the last
      // one ends at the right cap.
      {0,
       {"101@14,30", "102@24,30", "102@32,30", "103@38,30", "102@50,30", "102@56,30", "104@64,30"},
       {"14-23", "24-37", "38-49", "50-63", "64-73"}},
      // The pointer in the middle: the fill before it stops at its left edge.
      {1,
       {"101@26,30", "102@36,30", "102@44,30", "103@50,30", "102@62,30", "102@68,30", "104@76,30"},
       {"26-35", "36-49", "50-61", "62-75", "76-85"}},
  };
  for (const Case& k : cases) {
    g_style = k.style;
    // Both the list and the pixels are cleared, as the bubble of the previous style covers some of
    // the same columns.
    g_drawn.clear();
    Clear();
    EXPECT_EQ(tmq_ui_Ops(c)->Draw(c), 1);
    EXPECT_EQ(g_drawn, k.drawn) << "style " << k.style;
    EXPECT_EQ(Runs(35), k.runs) << "style " << k.style;
    // 50 less the height of 20 gives 30, whatever the style.
    EXPECT_EQ(tmq_ui_Item(c)->bounds.y, 30) << "the bubble stands above its point";
  }
}

TEST_F(LabelVariants, AFillWithoutWidthLeavesGapsInsteadOfWalkingForever) {
  TmqUiHandle c = Bubble();
  // The width of 0 is in the image reference, while the picture itself is still 8 wide. Advancing
  // by the reference's width would never get to the right cap.
  const TmqImageRef flat = Picture(102, 0, 20);
  C25(c)->SetCalloutFillImage(c, &flat);
  C25(c)->SetAnchor(c, 50, 50, 1);
  EXPECT_EQ(tmq_ui_Ops(c)->Draw(c), 1);
  // The caps and the pointer keep the places they have in style 0. Only the fills are missing.
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"101@14,30", "103@38,30", "104@64,30"}));
}

TEST_F(LabelVariants, ACalloutFollowsItsMapPointAndIsNotDrawnOutsideTheView) {
  TmqUiHandle c = Bubble();
  const uint8_t style[4] = {0, 0, kFont, 0};
  C25(c)->label.text.SetTextStyle(c, style);
  C25(c)->label.text.colours[0].set(c, kWhite);

  // A first map anchor away from the centre: placed at the view's reference
  // point until drawn, then over its screen point at every draw.
  EXPECT_EQ(C25(c)->SetMapAnchor(c, 500, 500), 0);
  EXPECT_EQ(inst<TmqLabel25>(c)->flags & TMQ_UI_CALLOUT_FIXED, 0u);
  EXPECT_EQ(tmq_ui_Item(c)->bounds.x, 7);
  EXPECT_EQ(tmq_ui_Item(c)->bounds.y, 8);
  TmqUiArea r{};
  ASSERT_NE(tmq_ui_Ops(c)->GetRect(c, &r), nullptr);
  // The point 500, 500 is 50, 50 on the screen, which gives the same 14, 30 as the screen anchor
  // does in style 0.
  EXPECT_EQ(r.left, 14) << "not fixed: the rectangle is placed first";
  EXPECT_EQ(r.top, 30);
  C25(c)->SetMapAnchor(c, 300, 500);
  EXPECT_EQ(tmq_ui_Ops(c)->Draw(c), 1);
  // The point is now at screen x 30, so the bubble starts at 30 - 12 - 24 = -6. The bounds keep
  // the negative value.
  EXPECT_EQ(tmq_ui_Item(c)->bounds.x, -6);
  ASSERT_NE(tmq_ui_Ops(c)->GetRect(c, &r), nullptr);
  EXPECT_EQ(r.left, 0) << "cut to the screen";
  // -6 + 60 - 1 = 53: the right edge is that of the uncut bubble, and only the left one moves to
  // the screen.
  EXPECT_EQ(r.right, 53);

  // Outside the view: nothing is drawn, and Draw still answers 1.
  C25(c)->SetMapAnchor(c, -10, 500);
  g_drawn.clear();
  Clear();
  EXPECT_EQ(tmq_ui_Ops(c)->Draw(c), 1);
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(Columns(35), std::make_pair(-1, -1));

  // Anchored at the map centre the position is kept between draws.
  g_centreX = g_centreY = 900;
  // A new callout is used because c has already been anchored and drawn, and this part is about a
  // first anchor.
  TmqUiHandle d = Bubble();
  C25(d)->SetMapAnchor(d, 900, 900);
  EXPECT_NE(inst<TmqLabel25>(d)->flags & TMQ_UI_CALLOUT_FIXED, 0u);
  ASSERT_NE(tmq_ui_Ops(d)->GetRect(d, &r), nullptr);
  EXPECT_EQ(r.left, 7) << "fixed: the rectangle is the stored one";
  EXPECT_EQ(r.top, 8);
  tmq_ui_Ops(d)->Draw(d);
  // The flag lasts for one draw only, so a later GetRect places the callout anew instead of
  // returning the stored bounds.
  EXPECT_EQ(inst<TmqLabel25>(d)->flags & TMQ_UI_CALLOUT_FIXED, 0u) << "a draw clears the fixed position";
  EXPECT_EQ(tmq_ui_Ops(d)->GetRect(d, nullptr), nullptr);
}

TEST_F(LabelVariants, AFixedCalloutIsNarrowedAtTheScreensRightEdge) {
  TmqUiHandle c = Bubble();
  EXPECT_EQ(C25(c)->SetAnchor(c, 90, 50, 1), 0);
  // SetAnchor only stores the anchor. The bubble's own left edge is worked out by the placing step
  // below.
  EXPECT_EQ(tmq_ui_Item(c)->bounds.x, 90);
  EXPECT_EQ(tmq_ui_PlaceLabel25(c), 1);
  const TmqUiRect b = tmq_ui_Item(c)->bounds;
  // At full width the bubble would start at 90 - 12 - 24 = 54 and end at 113, beyond the last
  // column, 99. That start is the 54 in the sum.
  EXPECT_EQ(b.width, 34);  // 99 - 12 - 54 + 1
  EXPECT_EQ(b.x, 79);
  EXPECT_EQ(b.y, 30);
}

TEST_F(LabelVariants, WithoutAPointerPictureTheCalloutDrawsOnlyItsText) {
  TmqUiHandle c = Bubble();
  const TmqImageRef none{};
  // An empty reference takes the pointer away while the caps and the fill stay set, so the missing
  // pointer alone turns off the whole bubble.
  C25(c)->SetCalloutPointerImage(c, &none);
  const uint8_t style[4] = {0, 0, kFont, 0};
  C25(c)->label.text.SetTextStyle(c, style);
  C25(c)->label.text.colours[0].set(c, kWhite);
  C25(c)->label.text.SetText(c, u"AB");
  // The bounds are set after the text, because SetText sizes the callout to its text and would
  // replace them.
  tmq_ui_Ops(c)->item.SetBounds(c, std::array<TmqUiRect, 1>{TmqUiRect{0, 0, 20, 20}}.data());
  C25(c)->SetAnchor(c, 40, 60, 1);
  g_alternate = 1;
  // The widget starts on the other window, so that the main window found after the draw must have
  // been put there by Draw.
  tmq_ui_Widget(c)->windowId = kTmqWindowSecondUi;
  Clear();
  EXPECT_EQ(tmq_ui_Ops(c)->Draw(c), 1);
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(tmq_ui_Widget(c)->windowId, kTmqWindowMain)
      << "over an alternate-window page it draws into the main window";
  EXPECT_EQ(Pixel(30, 45), Rgb565(kWhite));
}

// ---- image label ----

class ImageLabels : public LabelVariants {
 protected:
  // Pictures and text colours go by display state: 0 normal, 1 pressed, 2 focused, 3 disabled. All
  // eight colours differ in use, so one pixel of each kind identifies the state drawn. The text
  // "AB" is 20 wide in a label of 60, which leaves picture showing to its right.
  TmqUiHandle ImageLabel() {
    g_pictures[201] = {60, 20, kRed, false};
    g_pictures[202] = {60, 20, kGreen, false};
    g_pictures[203] = {60, 20, kBlue, false};
    g_pictures[204] = {60, 20, kGrey, false};
    TmqUiHandle l = MakeAt(TMQ_CTL_IMAGE_LABEL, 0, 0, 60, 20);
    const TmqImageRef own = Picture(201), pressed = Picture(202), focused = Picture(203), disabled = Picture(204);
    tmq_ui_Ops(l)->SetImageRef(l, &own);
    Img(l)->pressedImage.set(l, &pressed);
    Img(l)->focusImage.set(l, &focused);
    Img(l)->disabledImage.set(l, &disabled);
    const uint8_t style[4] = {0, 0, kFont, 0};
    Img(l)->label.text.SetTextStyle(l, style);
    const uint32_t colours[4] = {kWhite, kYellow, kCyan, kMagenta};
    for (int k = 0; k < 4; ++k) Img(l)->label.text.colours[k].set(l, colours[k]);
    Img(l)->label.text.SetText(l, u"AB");
    return l;
  }
};

TEST_F(ImageLabels, InputDrivesTheDisplayStateAndAPressTakesTheFocus) {
  TmqUiHandle l = ImageLabel();
  EXPECT_EQ(tmq_ui_Item(l)->size(l, l->instance), sizeof(TmqImageLabelOps) + sizeof(TmqImageLabel));
  TmqUiHandle layer = Make(TMQ_CTL_LAYER);
  // The label is put into a layer because touches and keys reach it through the layer's input
  // handling.
  ASSERT_EQ(reinterpret_cast<TmqLayerOps*>(layer)->AddWidget(layer, l), 0);
  // Each step starts from the state the previous one left, so the rows cannot be reordered. The
  // key press, for instance, needs the focus gained just before it.
  struct Step {
    TmqUiEvent event;
    int32_t state;
  } steps[] = {
      {Touch(TMQ_UI_TOUCH_PRESS, 10, 10), 1},
      {Touch(TMQ_UI_TOUCH_MOVE, 12, 10), 1},
      {Touch(TMQ_UI_TOUCH_RELEASE, 12, 10), 2},  // released as a button is: focused
      {Focus(TMQ_UI_FOCUS_LOST), 0},
      {Focus(TMQ_UI_FOCUS_GAINED), 2},
      {Key(TMQ_UI_KEY_DOWN, 0), 1},
      {Key(TMQ_UI_KEY_UP, 0), 2},
  };
  for (const Step& s : steps) {
    // Focus events concern one widget and are handed to the label directly, without going through
    // the layer.
    if (s.event.kind == TMQ_UI_EV_FOCUS)
      tmq_ui_Ops(l)->HandleInput(l, &s.event);
    else
      tmq_ui_Ops(layer)->HandleInput(layer, &s.event);
    EXPECT_EQ(Img(l)->GetLabelDisplayState(l), s.state) << "event " << s.event.kind << "/" << s.event.state;
  }
  EXPECT_EQ(tmq_ui_GetFocus(&host_), l) << "a pressed or focused label takes the page's focus";

  // Disabled: state 3 and no input; a focus loss while focused gives 3.
  EXPECT_EQ(tmq_ui_Ops(l)->SetEnabled(l, 0), 0);
  EXPECT_EQ(Img(l)->GetLabelDisplayState(l), 3);
  const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 10, 10);
  // The answer 0 says that the press was not taken, and the state stays 3.
  EXPECT_EQ(tmq_ui_Ops(l)->HandleInput(l, &press), 0);
  EXPECT_EQ(Img(l)->GetLabelDisplayState(l), 3);
  tmq_ui_Ops(l)->SetEnabled(l, 1);
  // Enabling returns to the normal state, not to the focused one the label had before it was
  // disabled.
  EXPECT_EQ(Img(l)->GetLabelDisplayState(l), 0);
  tmq_ui_Ops(l)->SetVisible(l, 0);
  EXPECT_EQ(tmq_ui_Ops(l)->HitTest(l, 10, 10), nullptr);
}

TEST_F(ImageLabels, EachStateDrawsItsPictureAndTextColour) {
  TmqUiHandle l = ImageLabel();
  struct Case {
    int32_t state;
    int32_t focusHighlight;
    uint32_t picture, text;
  } cases[] = {
      {0, 1, kRed, kWhite},    {1, 1, kGreen, kYellow},
      {2, 1, kBlue, kCyan},    {2, 0, kRed, kWhite},  // without the focus highlight a focused label looks normal
      {3, 1, kGrey, kMagenta},
  };
  for (const Case& k : cases) {
    g_focusHighlight = k.focusHighlight;
    // This comes before the state is written, because SetEnabled changes the display state itself
    // and would overwrite the value under test.
    tmq_ui_Ops(l)->SetEnabled(l, k.state == 3 ? 0 : 1);
    inst<TmqImageLabel>(l)->state = static_cast<uint8_t>(k.state);
    Clear();
    EXPECT_EQ(tmq_ui_Ops(l)->Draw(l), 1);
    // x 50 lies right of the text and shows the picture, while x 5 lies within the first letter
    // and shows the text colour.
    EXPECT_EQ(Pixel(50, 10), Rgb565(k.picture)) << "state " << k.state;
    EXPECT_EQ(Pixel(5, 10), Rgb565(k.text)) << "state " << k.state;
  }

  // Without pictures for the other states the own picture shows in each.
  TmqUiHandle bare = MakeAt(TMQ_CTL_IMAGE_LABEL, 0, 40, 60, 20);
  const TmqImageRef own = Picture(201);
  tmq_ui_Ops(bare)->SetImageRef(bare, &own);
  // The bare label has no text and only its own picture, so a state that failed to fall back to it
  // would leave the pixel cleared.
  for (uint8_t state = 0; state < 4; ++state) {
    tmq_ui_Ops(bare)->SetEnabled(bare, state == 3 ? 0 : 1);
    inst<TmqImageLabel>(bare)->state = state;
    Clear();
    tmq_ui_Ops(bare)->Draw(bare);
    EXPECT_EQ(Pixel(50, 50), Rgb565(kRed)) << "state " << int{state};
  }
  tmq_ui_Ops(bare)->SetVisible(bare, 0);
  Clear();
  EXPECT_EQ(tmq_ui_Ops(bare)->Draw(bare), 1) << "a hidden image label draws nothing and answers 1";
  EXPECT_EQ(Pixel(50, 50), 0);
}

// The timer lambda captures nothing, so it needs a global to keep the ids in. The test empties it
// first.
std::vector<uintptr_t> g_timerIds;

TEST_F(ImageLabels, AScrollingImageLabelMovesItsTextWhilePressedOrFocused) {
  g_timerIds.clear();
  TmqUiServices* services = tmq_ui_Services();
  // The id is stored before the size is returned, so the result is at least 1 and differs between
  // starts. The callback is never run: the test watches the scroller's state, not the text moving.
  services->setTimer = [](uintptr_t, uintptr_t id, uint32_t, void (*)(uintptr_t)) -> uintptr_t {
    g_timerIds.push_back(id);
    return g_timerIds.size();
  };
  services->killTimer = [](uintptr_t, uintptr_t) {};
  TmqUiHandle l = ImageLabel();
  Img(l)->label.text.SetText(l, u"AAAAAAAAAAAA");  // 120 wide in a label of 60
  Img(l)->label.SetTextMode(l, 4);
  TmqUiHandle scroller = Make(TMQ_CTL_MARQUEE);
  // The label is given its scroller directly, and the draws below start and stop it.
  inst<TmqLabel>(l)->scroller = scroller;
  tmq_ui_Widget(l)->binding = 1;  // linked: it scrolls by its own state
  const TmqMarquee* m = inst<TmqMarquee>(scroller);
  // Going from pressed to focused keeps the scroller running without a new start. The rows
  // therefore hold two starts, the first at state 1 and the second at the last row.
  struct Step {
    uint8_t state;
    uint8_t scroller;
  } steps[] = {{0, TMQ_UI_SCROLL_STOPPED},
               {1, TMQ_UI_SCROLL_RUNNING},
               {2, TMQ_UI_SCROLL_RUNNING},
               {0, TMQ_UI_SCROLL_STOPPED},
               {2, TMQ_UI_SCROLL_RUNNING}};
  for (const Step& k : steps) {
    inst<TmqImageLabel>(l)->state = k.state;
    tmq_ui_Ops(l)->Draw(l);
    EXPECT_EQ(m->state, k.scroller) << "display state " << int{k.state};
  }
  EXPECT_EQ(m->label, l);
  EXPECT_EQ(g_timerIds.size(), 2u) << "one timer per start";
  // A paused scroller on the label is resumed by the next draw.
  tmq_ui_MarqueeCommand(scroller, 0);
  inst<TmqImageLabel>(l)->state = 0;
  tmq_ui_Ops(l)->Draw(l);
  EXPECT_EQ(m->state, TMQ_UI_SCROLL_STOPPED) << "resumed, then stopped as the label is not lit";
  tmq_ui_Widget(l)->binding = 0;
  // Without the link the display state no longer starts the scroller, so it is started by hand.
  Img(l)->label.StartScroll(l, 0);
  tmq_ui_MarqueeCommand(scroller, 0);
  tmq_ui_Ops(l)->Draw(l);
  // The display state is still 0, which stopped the scroller while the label was linked. Now the
  // draw resumes it and leaves it running.
  EXPECT_EQ(m->state, TMQ_UI_SCROLL_RUNNING) << "without a link a paused scroller only resumes";
}

}  // namespace
}  // namespace uitest
