// The UI object model: item and widget slots, dirty marking, bad handles,
// image references, hit tests, input handling with press tracking, focus and
// touch rules, cloning and area operations.
#include "ui_fixture.h"

namespace {

using uitest::Key;
using uitest::MakeControl;
using uitest::Record;
using uitest::Touch;
using uitest::UiTest;

using ModelTest = UiTest;

// Handles lead straight to the operation table. BadHandlesGiveNeutralValues relies on this when it
// casts the address of a table to a handle.
TmqWidgetOps* Ops(TmqUiHandle h) { return tmq_ui_Ops(h); }

// The size passed to GetName includes the terminator. btnConfirm has 10 characters, so size 11 is
// the smallest that succeeds, while size 10 stores 9 characters, ends the string and reports
// TMQ_UI_BAD_STATE. A caller that ignores the status still gets a usable, shortened name.
TEST_F(ModelTest, GetNameCutsToTheBufferAndSaysSo) {
  uipack::Control c = MakeControl(TMQ_CTL_BLANK_AREA, "btnConfirm", 0, 0, 10, 10);
  TmqUiHandle h = Make(TMQ_CTL_BLANK_AREA, Record(c));
  ASSERT_NE(h, nullptr);
  struct Case {
    int16_t size;
    const char* text;
    int32_t status;
  } cases[] = {{8, "btnConf", TMQ_UI_BAD_STATE},
               {10, "btnConfir", TMQ_UI_BAD_STATE},
               {11, "btnConfirm", 0},
               {32, "btnConfirm", 0}};
  for (const Case& k : cases) {
    char buffer[40];
    // With the buffer full of x, a terminator that GetName failed to write would show up as extra
    // characters; a stray zero on the stack could hide that.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(Ops(h)->item.GetName(h, buffer, k.size), k.status) << k.size;
    EXPECT_STREQ(buffer, k.text) << k.size;
  }
  char buffer[4];
  // No room at all is treated like a missing buffer. It has a different status from a cut name, so
  // callers can tell the two apart.
  EXPECT_EQ(Ops(h)->item.GetName(h, buffer, 0), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(Ops(h)->item.GetName(h, nullptr, 4), TMQ_UI_NULL_ARGUMENT);
}

TEST_F(ModelTest, CreationTakesTheRecordHeader) {
  uipack::Control c = MakeControl(TMQ_CTL_BLANK_AREA, "blkArea", 12, 34, 56, 78);
  c.userValue = 2012042;
  c.subType = 5;
  c.themed = true;
  c.alpha = 0xE4;  // only the low 7 bits count
  c.binding = 9;
  // Slot 0 comes back as the focus index, slot 1 as the left neighbour and slot 4 as the one
  // below. The right neighbour is not set here and must read as -1.
  c.focus[0] = 3;
  c.focus[1] = 1;
  c.focus[4] = 7;
  c.image = {TMQ_UI_IMAGE_PICTURE, 0, 0x112233, 4501};
  TmqUiHandle h = Make(TMQ_CTL_BLANK_AREA, Record(c));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Ops(h)->item.GetUserValue(h), 2012042u);
  EXPECT_EQ(Ops(h)->item.GetType(h), TMQ_CTL_BLANK_AREA);
  EXPECT_EQ(Ops(h)->item.GetSubType(h), 5);
  EXPECT_NE(tmq_ui_Item(h)->typeBits & TMQ_UI_THEMED_BIT, 0u);
  TmqUiRect b{};
  EXPECT_EQ(Ops(h)->item.GetBounds(h, &b), 0);
  EXPECT_EQ(b.x, 12);
  EXPECT_EQ(b.height, 78);
  // 0xE4 & 0x7F is 0x64, so the stored alpha is 100 and the top bit of the record byte is dropped.
  EXPECT_EQ(Ops(h)->GetAlpha(h), 0x64);
  EXPECT_EQ(Ops(h)->GetFocusIndex(h), 3);
  EXPECT_EQ(Ops(h)->GetFocusLeft(h), 1);
  EXPECT_EQ(Ops(h)->GetFocusRight(h), -1);
  EXPECT_EQ(Ops(h)->GetFocusDown(h), 7);
  EXPECT_EQ(tmq_ui_GetBinding(h), 9u);
  EXPECT_EQ(Ops(h)->IsVisible(h), 1);
  EXPECT_EQ(Ops(h)->IsEnabled(h), 1);
  // Filling a widget from its record must not count as a change, or a new widget would start dirty
  // and the setter tests would prove nothing.
  EXPECT_EQ(Ops(h)->IsDirty(h), 0);
  EXPECT_EQ(tmq_ui_IsWidgetFocusableFlag(h), 1);
  // A live widget with no window assigned answers -1023, while a handle without an instance
  // answers 0, so the two states stay distinct.
  EXPECT_EQ(Ops(h)->GetWindowId(h), -1023);
  TmqImageRef image{};
  Ops(h)->GetImageRef(h, &image);
  EXPECT_EQ(image.picture, 4501u);
  EXPECT_EQ(image.fill, 0x112233u);
}

// The picture id reads as 0 unless the picture flag is set: flags TMQ_UI_IMAGE_FILL with id 1201
// give 0. The last case checks that an id using all 32 bits survives unsigned.
TEST_F(ModelTest, PictureIdIsReadOnlyWithThePictureFlag) {
  struct Case {
    uint16_t flags;
    uint32_t picture;
    uint32_t read;
  } cases[] = {{TMQ_UI_IMAGE_PICTURE, 1201, 1201}, {TMQ_UI_IMAGE_FILL, 1201, 0}, {3, 4294967295u, 4294967295u}};
  for (const Case& k : cases) {
    uipack::Control c = MakeControl(TMQ_CTL_BLANK_AREA, "blk", 0, 0, 1, 1);
    c.image = {k.flags, 7, 0xFF, k.picture, 9, 3, 4};
    std::vector<uint8_t> r = Record(c);
    TmqImageRef ref{};
    // The image reference starts at byte 52 of the control record. This offset has to move along
    // with the record layout that Record writes.
    ASSERT_EQ(tmq_ui_LoadImageRef(r.data() + 52, &ref), 0);
    EXPECT_EQ(ref.picture, k.read) << k.flags;
    // The other members are taken over whatever the flags say; the picture id alone depends on
    // them.
    EXPECT_EQ(ref.second, 7);
    EXPECT_EQ(ref.extra, 9u);
    EXPECT_EQ(ref.height, 4);
  }
  TmqImageRef ref{};
  EXPECT_EQ(tmq_ui_LoadImageRef(nullptr, &ref), TMQ_UI_NULL_ARGUMENT);
}

TEST_F(ModelTest, SettersMarkDirtyOnlyOnChangeAndSetDirtyClimbs) {
  TmqUiHandle root = Make(TMQ_CTL_LAYER), mid = Make(TMQ_CTL_LAYER), leaf = Make(TMQ_CTL_BLANK_AREA);
  tmq_ui_SetParent(mid, root);
  tmq_ui_SetParent(leaf, mid);
  // Unchanged values leave the dirty bit alone.
  Ops(leaf)->SetVisible(leaf, 1);
  // A widget made without a record starts visible and enabled, with alpha 0 and empty bounds, so
  // these four setters store what is already there.
  Ops(leaf)->SetEnabled(leaf, 1);
  Ops(leaf)->SetAlpha(leaf, 0);
  TmqUiRect same{};
  Ops(leaf)->item.SetBounds(leaf, &same);
  EXPECT_EQ(Ops(leaf)->IsDirty(leaf), 0);
  // A change marks the widget only.
  Ops(leaf)->SetVisible(leaf, 0);
  EXPECT_EQ(Ops(leaf)->IsDirty(leaf), 1);
  EXPECT_EQ(Ops(mid)->IsDirty(mid), 0);
  // This brings the whole chain back to clean, so the marks found on mid and root below can come
  // only from SetDirty(1).
  Ops(leaf)->SetDirty(leaf, 0);
  // SetDirty(1) marks every ancestor; SetDirty(0) only the widget.
  Ops(leaf)->SetDirty(leaf, 1);
  EXPECT_EQ(Ops(mid)->IsDirty(mid), 1);
  EXPECT_EQ(Ops(root)->IsDirty(root), 1);
  Ops(leaf)->SetDirty(leaf, 0);
  EXPECT_EQ(Ops(leaf)->IsDirty(leaf), 0);
  EXPECT_EQ(Ops(mid)->IsDirty(mid), 1);
  // The root is found by climbing the parents, and a widget without a parent is its own root.
  EXPECT_EQ(tmq_ui_GetRoot(leaf), root);
  EXPECT_EQ(tmq_ui_GetRoot(root), root);
}

TEST_F(ModelTest, BadHandlesGiveNeutralValues) {
  TmqUiHandle good = Make(TMQ_CTL_BLANK_AREA);
  // A handle whose word 0 is null: the table of a real widget without its instance.
  TmqWidgetOps bare = *Ops(good);
  // The change is made on a copy, so the real widget keeps its instance. The function pointers in
  // the copy still work, which lets each call reach its own check for a missing instance.
  bare.item.instance = nullptr;
  auto* empty = reinterpret_cast<TmqUiHandle>(&bare);
  // There is no common failure value to test for: alpha answers 100, focus indices -1, visibility
  // and type TMQ_UI_BAD_STATE, and the user value 0. Code that draws or moves the focus can go on
  // with these values.
  EXPECT_EQ(bare.GetAlpha(empty), 100);
  EXPECT_EQ(bare.GetFocusIndex(empty), -1);
  EXPECT_EQ(bare.GetFocusUp(empty), -1);
  EXPECT_EQ(bare.IsVisible(empty), TMQ_UI_BAD_STATE);
  EXPECT_EQ(bare.item.GetUserValue(empty), 0u);
  EXPECT_EQ(bare.item.GetType(empty), TMQ_UI_BAD_STATE);
  EXPECT_EQ(bare.item.GetSubType(empty), 0);
  EXPECT_EQ(bare.GetWindowId(empty), 0);
  EXPECT_EQ(bare.GetParent(empty), nullptr);
  EXPECT_EQ(bare.SetVisible(empty, 0), TMQ_UI_BAD_STATE);
  EXPECT_EQ(bare.Draw(empty), 0);
  EXPECT_EQ(bare.Refresh(nullptr), TMQ_UI_BAD_STATE);
  EXPECT_EQ(tmq_ui_IsTransparent(empty), 1);
  EXPECT_EQ(tmq_ui_GetChainLength(empty), 0u);
  // A null handle and a handle with a null instance are reported differently, and the handle is
  // judged first: the output pointer is null in both calls, yet the second gives TMQ_UI_BAD_STATE.
  EXPECT_EQ(tmq_ui_GetWidgetData(nullptr, nullptr), TMQ_UI_NULL_ARGUMENT);
  EXPECT_EQ(tmq_ui_GetWidgetData(empty, nullptr), TMQ_UI_BAD_STATE);
}

// Shifts the id in place and returns 1 for mapped, so a looked-up colour (1005) is easy to tell
// from a stored one (5).
int32_t MapTheme(uint32_t* id) {
  *id += 1000;
  return 1;
}

// The lookup on reading follows the fill flag of the image and not the themed bit of the widget.
// The picture reference leaves the themed bit set but its fill stays 5; the fill reference clears
// the bit and its fill still reads as 1005.
TEST_F(ModelTest, ExplicitFillColourIsPlainAndThemeLookupFollowsTheFlag) {
  TmqUiServices s{};
  s.mapThemedId = MapTheme;
  tmq_ui_SetServices(&s);
  TmqUiHandle h = Make(TMQ_CTL_BLANK_AREA);
  tmq_ui_SetThemedColours(h, 1);
  TmqImageRef picture{TMQ_UI_IMAGE_PICTURE, 0, 5, 77, 0, 0, 0};
  Ops(h)->SetImageRef(h, &picture);
  EXPECT_NE(tmq_ui_Item(h)->typeBits & TMQ_UI_THEMED_BIT, 0u) << "a picture keeps the themed bit";
  EXPECT_EQ(Ops(h)->IsDirty(h), 1);
  TmqImageRef out{};
  Ops(h)->GetImageRef(h, &out);
  EXPECT_EQ(out.fill, 5u) << "no fill flag: no lookup";
  tmq_ui_SetOpaque(h, 0);
  TmqImageRef fill{TMQ_UI_IMAGE_FILL, 0, 5, 0, 0, 0, 0};
  Ops(h)->SetImageRef(h, &fill);
  EXPECT_EQ(tmq_ui_Item(h)->typeBits & TMQ_UI_THEMED_BIT, 0u);
  EXPECT_EQ(tmq_ui_IsTransparent(h), 1) << "a new image clears the opaque flag";
  Ops(h)->GetImageRef(h, &out);
  EXPECT_EQ(out.fill, 1005u);
  // The lookup works on the copy handed out. If it wrote back to the widget, a second read would
  // map 1005 again and give 2005.
  EXPECT_EQ(tmq_ui_Widget(h)->image.fill, 5u) << "the stored colour stays";
}

// The last point inside is position plus size minus one: 10 + 30 - 1 = 39 across and 20 + 40 - 1 =
// 59 down. Points at 40 or 60 therefore miss, as do those one short of the top left corner.
TEST_F(ModelTest, HitTestCoversTheInclusiveBounds) {
  TmqUiHandle h = Make(TMQ_CTL_BLANK_AREA);
  TmqUiRect b{10, 20, 30, 40};
  Ops(h)->item.SetBounds(h, &b);
  struct Case {
    int16_t x, y;
    bool hit;
  } cases[] = {{10, 20, true}, {39, 59, true}, {40, 20, false}, {10, 60, false}, {9, 20, false}, {25, 19, false}};
  for (const Case& k : cases) EXPECT_EQ(Ops(h)->HitTest(h, k.x, k.y) == h, k.hit) << k.x << "," << k.y;
  Ops(h)->SetVisible(h, 0);
  // The point (15, 25) lies within the bounds, so the null result is due to the widget being
  // hidden.
  EXPECT_EQ(Ops(h)->HitTest(h, 15, 25), nullptr);
}

// The counters live in the shared g_input, because handlers are plain function pointers and cannot
// carry state of their own.
int32_t CountClick(TmqUiHandle) { return ++uitest::g_input.clicks; }
// Counts first and compares afterwards, so the handler runs once more than keepFor says: with
// keepFor 2 the third call is the one that clears keep.
int32_t CountPress(TmqUiHandle, int32_t* keep) {
  ++uitest::g_input.presses;
  *keep = uitest::g_input.presses <= uitest::g_input.keepFor ? 1 : 0;
  return 55;
}

// Provides one widget with both a click and a press handler, fed from the scripted event queue and
// clock in g_input. A press can thus end as a click, as repeated press calls or as nothing, and
// the counters tell which it was.
class PressTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    uitest::InstallScriptedInput();
    widget_ = Make(TMQ_CTL_BLANK_AREA);
    // Of the points used in these tests, (10, 10) and (50, 20) fall inside this area and (150, 20)
    // outside.
    TmqUiRect b{0, 0, 100, 50};
    Ops(widget_)->item.SetBounds(widget_, &b);
    Ops(widget_)->SetClickHandler(widget_, CountClick);
    Ops(widget_)->SetPressHandler(widget_, CountPress);
  }
  TmqUiHandle widget_ = nullptr;
};

TEST_F(PressTest, PressAndReleaseClickOnce) {
  // The release is queued before the call because HandleInput follows the press itself: it reads
  // further events until the touch ends and returns only then.
  uitest::g_input.events = {Touch(TMQ_UI_TOUCH_RELEASE, 10, 10)};
  TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 10, 10);
  EXPECT_EQ(Ops(widget_)->HandleInput(widget_, &press), 1);
  EXPECT_EQ(uitest::g_input.clicks, 1);
  // The release arrives before the first press interval has run out, so the touch becomes a click
  // and the press handler is not called.
  EXPECT_EQ(uitest::g_input.presses, 0);
  EXPECT_EQ(uitest::g_input.begins, 1);
  EXPECT_EQ(uitest::g_input.ends, 1);
  EXPECT_EQ(uitest::g_input.afterClicks, 1);
}

TEST_F(PressTest, MovingOffTheWidgetEndsWithoutAClick) {
  // The first move stays inside and keeps the press alive. The second leaves the 100 wide widget
  // and ends the tracking at once, before the release is read.
  uitest::g_input.events = {Touch(TMQ_UI_TOUCH_MOVE, 50, 20), Touch(TMQ_UI_TOUCH_MOVE, 150, 20),
                            Touch(TMQ_UI_TOUCH_RELEASE, 150, 20)};
  TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 10, 10);
  EXPECT_EQ(Ops(widget_)->HandleInput(widget_, &press), 0);
  EXPECT_EQ(uitest::g_input.clicks, 0);
  // Tracking that was begun is also ended when no click follows, so begins and ends stay paired.
  EXPECT_EQ(uitest::g_input.ends, 1);
  EXPECT_EQ(uitest::g_input.events.size(), 1u) << "the release is left for the page";
}

TEST_F(PressTest, HeldPressRepeatsThePressHandlerWhileItKeeps) {
  struct Case {
    int keepFor;
    int presses;
  } cases[] = {{0, 1}, {2, 3}};
  for (const Case& k : cases) {
    // The counters carry over from one case to the next, so the press count has to start again.
    // The clock is not reset, which is why the elapsed time is measured from start.
    uitest::g_input.presses = 0;
    uitest::g_input.keepFor = k.keepFor;
    uitest::g_input.events.clear();  // no events: the finger stays, the clock runs
    TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 10, 10);
    const uint32_t start = uitest::g_input.now;
    // For a held press the result of the press handler becomes the result of HandleInput; 55 is a
    // value nothing else here returns.
    EXPECT_EQ(Ops(widget_)->HandleInput(widget_, &press), 55);
    EXPECT_EQ(uitest::g_input.presses, k.presses);
    EXPECT_EQ(uitest::g_input.clicks, 0);
    // One interval of 200 ms (and a step) between calls.
    EXPECT_GE(uitest::g_input.now - start, static_cast<uint32_t>(200 * k.presses));
  }
}

// The clicks column is a running total. Down adds one, up adds another, and state 3 adds none, so
// the total stays at 2.
TEST_F(PressTest, KeysClickOnDownAndUpAndAnInputHandlerReplacesAll) {
  struct Case {
    uint16_t state;
    int clicks;
  } cases[] = {{TMQ_UI_KEY_DOWN, 1}, {TMQ_UI_KEY_UP, 2}, {3, 2}};
  for (const Case& k : cases) {
    TmqUiEvent e = Key(k.state, 13);
    Ops(widget_)->HandleInput(widget_, &e);
    EXPECT_EQ(uitest::g_input.clicks, k.clicks) << k.state;
  }
  // Once an input handler is set, its result is returned and the built-in handling is skipped. The
  // key down that follows would otherwise have made a third click.
  Ops(widget_)->SetInputHandler(widget_, [](TmqUiHandle, const TmqUiEvent*) { return int32_t{77}; });
  TmqUiEvent e = Key(TMQ_UI_KEY_DOWN, 13);
  EXPECT_EQ(Ops(widget_)->HandleInput(widget_, &e), 77);
  EXPECT_EQ(uitest::g_input.clicks, 2);
}

TEST_F(PressTest, WithoutADirectReaderAPressDoesNothing) {
  // Following a press needs the reader to see the release. Without it the press is dropped before
  // tracking begins, so nothing is left open.
  tmq_ui_Services()->readInput = nullptr;
  TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, 10, 10);
  EXPECT_EQ(Ops(widget_)->HandleInput(widget_, &press), 0);
  EXPECT_EQ(uitest::g_input.begins, 0);
  TmqUiEvent release = Touch(TMQ_UI_TOUCH_RELEASE, 10, 10);
  EXPECT_EQ(Ops(widget_)->HandleInput(widget_, &release), 1);
}

TEST_F(ModelTest, EventTriggerStateDefaultsToRelease) {
  TmqUiEvent e = Touch(TMQ_UI_TOUCH_PRESS, 0, 0);
  EXPECT_EQ(tmq_ui_EventTriggerState(&e), 2);
  e.trigger = 1;
  EXPECT_EQ(tmq_ui_EventTriggerState(&e), 1);
  // The trigger is still 1 here, but it counts only for events that carry one; a focus event falls
  // back to 2.
  e.kind = TMQ_UI_EV_FOCUS;
  EXPECT_EQ(tmq_ui_EventTriggerState(&e), 2);
}

// Focus, touch and press are judged separately. A disabled button loses the focus but stays a
// touch target and pressable, while one marked not focusable loses focus and touch. A label takes
// touches only through a click handler, and then even when disabled.
TEST_F(ModelTest, FocusAndTouchRules) {
  struct Case {
    int32_t type;
    bool disabled, notFocusable, click;
    int32_t focusable, touch, pressable;
  } cases[] = {
      {TMQ_CTL_BUTTON, false, false, false, 1, 1, 1},       {TMQ_CTL_BUTTON, true, false, false, 0, 1, 1},
      {TMQ_CTL_BUTTON, false, true, false, 0, 0, 1},        {TMQ_CTL_LABEL, false, false, false, 0, 0, 0},
      {TMQ_CTL_LABEL, true, false, true, 0, 1, 0},          {TMQ_CTL_LIST_BOX, false, false, false, 1, 1, 0},
      {TMQ_CTL_BLANK_AREA, false, false, false, 1, 1, 0},   {TMQ_CTL_IMAGE_BOX, false, false, false, 0, 0, 0},
      {TMQ_CTL_STATE_BUTTON, false, false, false, 1, 1, 1}, {TMQ_CTL_EDIT_BOX, false, false, false, 0, 1, 0},
      {TMQ_CTL_SLIDER, false, false, false, 1, 1, 0},
  };
  for (const Case& k : cases) {
    TmqUiHandle h = Make(k.type);
    ASSERT_NE(h, nullptr) << k.type;
    if (k.disabled) Ops(h)->SetEnabled(h, 0);
    if (k.notFocusable) tmq_ui_SetWidgetFocusable(h, 0);
    if (k.click) Ops(h)->SetClickHandler(h, CountClick);
    if (k.type == TMQ_CTL_LIST_BOX) {
      // A list counts as enabled only while it has items.
      const TmqListDataSource items{[] { return 3; }, nullptr, {0, 0}};
      // The cast is valid only because this handle was made as a list box; other types have other
      // operations behind the common ones.
      reinterpret_cast<TmqListBoxOps*>(h)->SetDataSource(h, &items);
    }
    EXPECT_EQ(tmq_ui_IsFocusable(h), k.focusable) << k.type;
    EXPECT_EQ(tmq_ui_IsTouchTarget(h), k.touch) << k.type;
    EXPECT_EQ(tmq_ui_IsPressable(h), k.pressable) << k.type;
  }
  // An image box with its own press handler takes touches without a click handler.
  TmqUiHandle box = Make(TMQ_CTL_IMAGE_BOX);
  reinterpret_cast<TmqImageBoxOps*>(box)->SetPressHandler(box,
                                                          [](TmqUiHandle, const TmqUiEvent*) { return int32_t{0}; });
  EXPECT_EQ(tmq_ui_IsTouchTarget(box), 1);
}

// One pass over the widgets finds the candidate and gathers the smallest and largest index. With
// target 5 and the indices 4, 1, 7 and 3, the third widget is chosen and target is rewritten to 7.
TEST_F(ModelTest, PickFocusCandidateKeepsTheBestAndTheExtremes) {
  std::vector<TmqUiHandle> widgets;
  for (int16_t index : {4, 1, 7, 3}) {
    TmqUiHandle h = Make(TMQ_CTL_BUTTON);
    tmq_ui_SetFocusIndex(h, index);
    widgets.push_back(h);
  }
  // These values carry over between the calls. The extremes start beyond any index used here, so
  // the first widget replaces both.
  int32_t target = 5, minIndex = INT32_MAX, maxIndex = -1;
  TmqUiHandle best = nullptr, minW = nullptr, maxW = nullptr, found = nullptr;
  // A return of 0 means that this widget has just become the best so far, so the last one to
  // return it is the result of the pass.
  for (TmqUiHandle h : widgets)
    if (tmq_ui_PickFocusCandidate(h, &target, 2, &best, &minIndex, &minW, &maxIndex, &maxW) == 0) found = best;
  EXPECT_EQ(found, widgets[2]);
  EXPECT_EQ(target, 7);
  EXPECT_EQ(minIndex, 1);
  EXPECT_EQ(minW, widgets[1]);
  EXPECT_EQ(maxW, widgets[2]);
  // With target -1 there is nothing to look for and the call fails; the extremes may be null in
  // that case.
  int32_t none = -1;
  EXPECT_EQ(tmq_ui_PickFocusCandidate(widgets[0], &none, 2, &best, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(ModelTest, CloneCopiesIntoTheOwnersArenaOrFails) {
  TmqUiHandle h = Make(TMQ_CTL_BLANK_AREA);
  Ops(h)->SetUserData(h, 99);
  Ops(h)->SetClickHandler(h, CountClick);
  TmqUiHandle copy = tmq_ui_CloneWidget(h);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->instance, h->instance);
  EXPECT_EQ(Ops(copy)->GetUserData(copy), 99u);
  EXPECT_EQ(Ops(copy)->GetClickHandler(copy), CountClick);
  // Writing to the copy must not show in the original, which proves that the two instances share
  // no storage for this value.
  Ops(copy)->SetUserData(copy, 5);
  EXPECT_EQ(Ops(h)->GetUserData(h), 99u);
  // An arena without room for another block.
  host_.data.arenaSize = host_.data.arenaUsed + 8;
  // Only 8 bytes are left now. A clone that does not fit must return null and leave the fill level
  // as it was, so that a failure uses up no arena space.
  const uint32_t used = host_.data.arenaUsed;
  EXPECT_EQ(tmq_ui_CloneWidget(h), nullptr);
  EXPECT_EQ(host_.data.arenaUsed, used);
}

TEST_F(ModelTest, SiblingChainCountsItsLength) {
  TmqUiHandle head = nullptr;
  TmqUiHandle a = Make(TMQ_CTL_LABEL), b = Make(TMQ_CTL_LABEL), c = Make(TMQ_CTL_LABEL);
  // Each push puts the widget before the old head, giving c, b, a. The length is counted from the
  // given widget to the end, so it is 3 from c but 1 from a.
  for (TmqUiHandle h : {a, b, c}) tmq_ui_PushFront(&head, h);
  EXPECT_EQ(head, c);
  EXPECT_EQ(tmq_ui_GetChainLength(c), 3u);
  EXPECT_EQ(tmq_ui_GetChainLength(a), 1u);
  EXPECT_EQ(tmq_ui_GetNext(c), b);
  // Word 0 holds the number of handles that follow. The end is one past the last of them: 1 + 2 =
  // 3 words from the start.
  uintptr_t list[] = {2, reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b)};
  tmq_ui_SetRedrawList(c, list);
  uintptr_t* got = nullptr;
  tmq_ui_GetRedrawList(c, &got);
  EXPECT_EQ(tmq_ui_RedrawListCount(got), 2u);
  // The end is compared with the local array, so the widget keeps the pointer itself and not a
  // copy. The array has to live as long as the list is in use.
  EXPECT_EQ(tmq_ui_RedrawListEnd(got), list + 3);
}

TEST_F(ModelTest, AreaOperations) {
  // Two areas are spanned only if they are apart on one axis and share a range on the other. The
  // shared range is cut to the overlap and the other is joined across the gap: columns 0-9 and
  // 20-29 with rows 0-9 and 2-5 give columns 0-29, rows 2-5. Overlapping or diagonal areas give 0.
  struct Span {
    TmqUiArea a, b;
    int32_t result;
    TmqUiArea out;
  } spans[] = {
      {{0, 0, 9, 9}, {0, 20, 9, 29}, 1, {0, 0, 9, 29}},
      {{0, 0, 9, 9}, {5, 5, 20, 20}, 0, {}},
      {{0, 0, 9, 9}, {20, 2, 29, 5}, 1, {0, 2, 29, 5}},
      {{0, 0, 9, 9}, {20, 20, 29, 29}, 0, {}},
  };
  for (const Span& k : spans) {
    TmqUiArea out{};
    EXPECT_EQ(tmq_ui_SpanAreas(&k.a, &k.b, &out), k.result);
    if (k.result == 1) {
      EXPECT_EQ(out.left, k.out.left);
      EXPECT_EQ(out.top, k.out.top);
      EXPECT_EQ(out.right, k.out.right);
      EXPECT_EQ(out.bottom, k.out.bottom);
    }
  }
  TmqUiArea a{0, 0, 9, 9}, b{5, 5, 20, 20}, out{};
  EXPECT_EQ(tmq_ui_IntersectAreas(&a, &b, &out), 1);
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.right, 9);
  TmqUiArea far{30, 30, 40, 40};
  EXPECT_EQ(tmq_ui_IntersectAreas(&a, &far, &out), 0);
  // The second area has its right edge left of its left edge and so covers nothing. It must not
  // count as contained, although its corners lie within a.
  TmqUiArea inner{2, 2, 3, 3}, empty{5, 5, 4, 4};
  EXPECT_EQ(tmq_ui_AreaContains(&a, &inner), 1);
  EXPECT_EQ(tmq_ui_AreaContains(&a, &empty), 0);
  EXPECT_EQ(tmq_ui_AreaContains(&a, &b), 0);
  // The bounds reach from 10 to 109 across and from 10 to 49 down. The area is replaced in place
  // by its distances from these edges: 14 - 10 = 4, 12 - 10 = 2 and 109 - 99 = 10. Its bottom edge
  // at 60 lies below 49, so that distance becomes 0 instead of negative.
  TmqUiRect bounds{10, 10, 100, 40};
  TmqUiArea text{14, 12, 99, 60};
  EXPECT_EQ(tmq_ui_RectToInsets(&bounds, &text), 0);
  EXPECT_EQ(text.left, 4);
  EXPECT_EQ(text.top, 2);
  EXPECT_EQ(text.right, 10);
  EXPECT_EQ(text.bottom, 0) << "clipped to the bounds";
  EXPECT_EQ(tmq_ui_RectToInsets(nullptr, &text), -1);
}

TEST_F(ModelTest, SetItemNameKeepsTheFieldTerminated) {
  TmqUiHandle h = Make(TMQ_CTL_BLANK_AREA);
  const std::string longName(40, 'n');
  // A name that is too long is cut to 31 characters and still reported as success, unlike in
  // GetName, where a cut gives TMQ_UI_BAD_STATE.
  EXPECT_EQ(tmq_ui_SetItemName(h, longName.c_str(), 40), 0);
  char buffer[40];
  EXPECT_EQ(Ops(h)->item.GetName(h, buffer, 40), 0);
  EXPECT_EQ(std::strlen(buffer), 31u);
  EXPECT_EQ(tmq_ui_SetItemName(h, "lbl", 0), TMQ_UI_NULL_ARGUMENT);
}

int32_t g_presented = 0;
// Keeps the right edge of the last area presented, which is enough to tell whose bounds were used.
int32_t Present(uintptr_t, const TmqUiArea* area, int32_t) {
  if (area != nullptr) g_presented = area->right;
  return 1;
}

// The parent's right edge is 10 + 50 - 1 = 59. The child has no bounds of its own, so 59 can come
// only from the parent.
TEST_F(ModelTest, RepaintPresentsTheParentsArea) {
  tmq_ui_SetPresentCallback(&host_, Present);
  TmqUiHandle parent = Make(TMQ_CTL_CUSTOM_AREA), child = Make(TMQ_CTL_BLANK_AREA);
  TmqUiRect b{10, 0, 50, 20};
  Ops(parent)->item.SetBounds(parent, &b);
  tmq_ui_SetParent(child, parent);
  EXPECT_EQ(tmq_ui_Repaint(child), 1);
  EXPECT_EQ(g_presented, 59);
  // The child itself stays visible; hiding the parent is enough to stop the repaint.
  Ops(parent)->SetVisible(parent, 0);
  EXPECT_EQ(tmq_ui_Repaint(child), 0) << "a hidden target draws nothing";
}

}  // namespace
