// The control host and factory: arena and text budget, creation of every type
// id, focus holder, radio groups, current rows, pressed reset, binding groups,
// hooks, and applying layout records to existing controls.
#include "ui_fixture.h"

namespace {

using uitest::MakeControl;
using uitest::Record;
using uitest::UiTest;

using ControlsTest = UiTest;

// The handle itself is read as the operations table, so it must not be null.
TmqWidgetOps* Ops(TmqUiHandle h) { return tmq_ui_Ops(h); }
// Valid for types whose block begins with the text element operations; the cast does not check the
// type.
TmqTextElementOps* Text(TmqUiHandle h) { return reinterpret_cast<TmqTextElementOps*>(h); }

TEST_F(ControlsTest, ArenaWithRoomForOneButton) {
  const uint32_t button = tmq_ui_ClassBlockSize(TMQ_CTL_BUTTON, nullptr);
  TmqControlHost host{};
  // Room for one and a half buttons: the first fits, the second gets null, and the refused one
  // takes nothing, so arenaUsed stays at one block.
  tmq_ui_InitControlHost(&host, arena_.data(), button + button / 2);
  EXPECT_NE(tmq_ui_CreateControl(&host, TMQ_CTL_BUTTON, nullptr, -1023, 0), nullptr);
  EXPECT_EQ(tmq_ui_CreateControl(&host, TMQ_CTL_BUTTON, nullptr, -1023, 0), nullptr);
  EXPECT_EQ(host.data.arenaUsed, button);
}

TEST_F(ControlsTest, TextBuffersKeepToTheirBudget) {
  // The text budget counts as used before a single buffer is handed out, and it is still 6400
  // after the arena has served 100 of them.
  EXPECT_EQ(tmq_ui_HostSpaceUsed(&host_), 6400u);
  struct Case {
    uint16_t count;
    uint16_t granted;
    uint32_t bytes;
  } cases[] = {{0, 32, 64}, {5, 5, 12}, {1, 1, 4}};
  for (const Case& k : cases) {
    const uint32_t before = host_.data.textUsed;
    uint16_t count = k.count;
    EXPECT_NE(host_.ops.AllocText(&host_, &count), nullptr);
    EXPECT_EQ(count, k.granted);
    EXPECT_EQ(host_.data.textUsed - before, k.bytes);
  }
  // 100 default buffers use the whole 6400-byte budget; the next fails with the
  // arena far from full.
  TmqControlHost host{};
  tmq_ui_InitControlHost(&host, arena_.data(), static_cast<uint32_t>(arena_.size()));
  for (int i = 0; i < 100; ++i) {
    uint16_t count = 0;
    ASSERT_NE(host.ops.AllocText(&host, &count), nullptr) << i;
  }
  uint16_t count = 0;
  EXPECT_EQ(host.ops.AllocText(&host, &count), nullptr);
  EXPECT_LT(host.data.arenaUsed, arena_.size() / 2);
  EXPECT_EQ(tmq_ui_HostSpaceUsed(&host), 6400u);
  // Words are not charged to the text budget, so they can still be had once it is spent, and they
  // come zeroed.
  uint32_t* words = host.ops.AllocWords(&host, 3);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[2], 0u);
}

TEST_F(ControlsTest, EveryTypeIdOfTheTableIsMadeAndStamped) {
  struct Case {
    int32_t type;
    bool made;
    uint32_t hostFlag;
  } cases[] = {{1, true, 0},
               {2, true, 0},
               {3, true, 0},
               {4, true, 0},
               {5, true, 0},
               {6, false, 0},
               {7, false, 0},
               {8, true, 0},
               {9, false, 0},
               {10, true, 0},
               {11, true, 0},
               {12, true, 0},
               {13, false, 0},
               {14, true, 0},
               {15, false, 0},
               {19, true, 0},
               {20, false, 0},
               {21, true, TMQ_UI_HOST_BLANK_AREA},
               {22, false, 0},
               {23, true, 0},
               {24, true, 0},
               {25, true, TMQ_UI_HOST_LABEL25},
               {26, true, 0},
               {27, true, 0},
               {28, true, TMQ_UI_HOST_MARQUEE},
               {29, true, 0},
               {30, true, 0},
               {31, false, 0}};
  for (const Case& k : cases) {
    TmqControlHost host{};
    // Each type gets a fresh host over the same memory, so the flags compared below were set by
    // that type alone. Three types mark their host; an id that makes no control leaves the flags
    // at 0.
    tmq_ui_InitControlHost(&host, arena_.data(), static_cast<uint32_t>(arena_.size()));
    TmqUiHandle h = tmq_ui_CreateControl(&host, k.type, nullptr, -1023, 0);
    EXPECT_EQ(h != nullptr, k.made) << k.type;
    EXPECT_EQ(host.data.flags, k.hostFlag) << k.type;
    if (h == nullptr) continue;
    EXPECT_EQ(tmq_ui_TypeOf(h), k.type);
    // The size an instance reports for itself must equal the one the factory computes from the
    // type id, since the arena is advanced by the latter.
    EXPECT_EQ(tmq_ui_Item(h)->size(h, h->instance), tmq_ui_ClassBlockSize(k.type, nullptr)) << k.type;
    if (k.type != TMQ_CTL_MARQUEE) {
      EXPECT_EQ(tmq_ui_Widget(h)->owner, &host);
    }
  }
}

// A control made at run time takes nothing from the arena, so it has to be handed back with
// tmq_ui_FreeRunTimeControl; resetting or reusing the arena would not release it.
TEST_F(ControlsTest, RunTimeControlsComeFromTheHeapAndMarkTheHost) {
  TmqUiHandle h = tmq_ui_CreateControlAtRunTime(&host_, TMQ_CTL_BUTTON, -1023);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(host_.data.arenaUsed, 0u);
  EXPECT_NE(host_.data.flags & TMQ_UI_HOST_RUN_TIME, 0u);
  EXPECT_EQ(tmq_ui_FreeRunTimeControl(&host_, h), 0);
  TmqControlHost host{};
  tmq_ui_InitControlHost(&host, arena_.data(), 1024);
  // The last argument asks for run-time creation. Id 22 makes no control, yet the host is marked,
  // so the flag says that such a creation was tried and not that one succeeded.
  EXPECT_EQ(tmq_ui_CreateControl(&host, 22, nullptr, -1023, 1), nullptr);
  EXPECT_EQ(host.data.flags, TMQ_UI_HOST_RUN_TIME);
}

// The items follow the strip in the same arena block, but the size function counts the strip
// without them. Code that steps through the arena by that size would land on the first item, so
// the item count has to be taken into account.
TEST_F(ControlsTest, ItemStripGrowsWithItsItemCount) {
  uipack::Control c = MakeControl(TMQ_CTL_ITEM_STRIP, "strItems", 0, 0, 10, 10);
  c.count = 5;
  std::vector<uint8_t> r = Record(c);
  TmqUiHandle strip = Make(TMQ_CTL_ITEM_STRIP, r);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(tmq_ui_Item(strip)->size(strip, strip->instance), tmq_ui_ItemStripBlockSize(0))
      << "its items lie behind the block its size function counts";
  // The arena hands out blocks one behind the other, so the address of the next control shows how
  // much the strip really took: the block for five items.
  EXPECT_EQ(reinterpret_cast<TmqUiHandle>(reinterpret_cast<uint8_t*>(strip) + tmq_ui_ItemStripBlockSize(5)),
            Make(TMQ_CTL_BUTTON))
      << "the block is allocated with room for its items";
  EXPECT_EQ(tmq_ui_ItemStripBlockSize(5) - tmq_ui_ItemStripBlockSize(0), 5 * TMQ_UI_STRIP_ITEM_SIZE);
  // Without a record the item count is passed directly.
  TmqUiHandle bare = tmq_ui_CreateItemStripInArena(&host_, 3, -1023);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(reinterpret_cast<TmqItemStripOps*>(bare)->GetItemCount(bare), 3);
}

// Counts the focus-lost events that reach a widget's handler. The count is static because handlers
// are plain functions, so a test sets it to 0 before use.
struct Lost {
  static inline int count = 0;
  static int32_t Handler(TmqUiHandle, const TmqUiEvent* e) {
    if (e->kind == TMQ_UI_EV_FOCUS && e->state == TMQ_UI_FOCUS_LOST) ++count;
    return 0;
  }
};

TEST_F(ControlsTest, FocusHolderMarksAndTellsTheOldOne) {
  TmqUiHandle button = Make(TMQ_CTL_BUTTON), list = Make(TMQ_CTL_LIST_BOX), blank = Make(TMQ_CTL_BLANK_AREA);
  for (TmqUiHandle h : {button, list, blank}) Ops(h)->SetInputHandler(h, Lost::Handler);
  Lost::count = 0;
  host_.ops.SetFocus(&host_, button);
  // Taking the focus marks a widget dirty, so the button is cleaned here; the mark checked after
  // the next call can then come only from losing the focus.
  Ops(button)->SetDirty(button, 0);
  host_.ops.SetFocus(&host_, list);
  EXPECT_EQ(Ops(button)->IsDirty(button), 1);
  EXPECT_EQ(Lost::count, 1);
  EXPECT_EQ(Ops(list)->IsDirty(list), 1);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), list);
  // A blank area is neither marked nor told.
  host_.ops.SetFocus(&host_, blank);
  // The move from the list to the blank area raises the count to 2, as the list is told. The move
  // from the blank area back to the button adds nothing.
  EXPECT_EQ(Ops(blank)->IsDirty(blank), 0);
  host_.ops.SetFocus(&host_, button);
  EXPECT_EQ(Lost::count, 2) << "only the list was told";
  EXPECT_EQ(Ops(blank)->IsDirty(blank), 0);
  // ClearFocus with another widget leaves the holder.
  tmq_ui_ClearFocus(&host_, list);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), button);
  // A null widget means whoever holds the focus: the button is told, which makes 3, and the holder
  // becomes null. A blank area holding the focus is left in place by the same call.
  tmq_ui_ClearFocus(&host_, nullptr);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), nullptr);
  EXPECT_EQ(Lost::count, 3);
  host_.ops.SetFocus(&host_, blank);
  tmq_ui_ClearFocus(&host_, nullptr);
  EXPECT_EQ(tmq_ui_GetFocus(&host_), blank) << "a blank area keeps the focus";
}

// The group comes from the record's "group" word; without a record the button would have no group
// of its own to be tested by.
TmqUiHandle Radio(ControlsTest* t, TmqControlHost* host, int32_t group) {
  uipack::Control c = MakeControl(TMQ_CTL_RADIO_BUTTON, "rbOption", 0, 0, 10, 10);
  c.words.emplace_back("group", static_cast<uint32_t>(group));
  std::vector<uint8_t> r = Record(c);
  (void)t;
  return tmq_ui_CreateControl(host, TMQ_CTL_RADIO_BUTTON, r.data(), -1023, 0);
}

TEST_F(ControlsTest, ASlidersRecordGivesItsThumbAndRange) {
  // A volume slider from the UI package: its track picture, its thumb (a
  // whole button record inside the slider's) and its range.
  uipack::Control c = MakeControl(TMQ_CTL_SLIDER, "slVolume", 100, 50, 300, 40);
  c.image.flags = 2;
  c.image.picture = 88500;
  uipack::Control thumb = MakeControl(TMQ_CTL_BUTTON, "btnThumb", 100, 50, 24, 40);
  thumb.image.flags = 2;
  thumb.image.picture = 88510;
  c.elements.emplace_back("thumb", thumb);
  c.words.emplace_back("minimum", 2);
  c.words.emplace_back("maximum", 12);
  c.words.emplace_back("value", 7);
  std::vector<uint8_t> r = Record(c);
  ASSERT_FALSE(r.empty());
  // The thumb is created along with the slider from the record nested in it, so the one call
  // yields both, and the thumb keeps its own picture and size rather than the track's.
  TmqUiHandle h = tmq_ui_CreateControl(&host_, TMQ_CTL_SLIDER, r.data(), -1023, 0);
  ASSERT_NE(h, nullptr);
  auto* ops = reinterpret_cast<TmqSliderOps*>(h);
  EXPECT_EQ(ops->GetRangeMin(h), 2);
  EXPECT_EQ(ops->GetRangeMax(h), 12);
  EXPECT_EQ(ops->GetSliderValue(h), 7);
  TmqUiHandle t = ops->GetSliderThumb(h);
  ASSERT_NE(t, nullptr);
  TmqImageRef face{};
  tmq_ui_Ops(t)->GetImageRef(t, &face);
  EXPECT_EQ(face.picture, 88510u);
  TmqUiRect b{};
  tmq_ui_Ops(t)->item.GetBounds(t, &b);
  EXPECT_EQ(b.width, 24);
  EXPECT_EQ(b.height, 40);
  // A slider has no such element as a view.
  c.elements.emplace_back("view", thumb);
  std::string error;
  // The writer refuses an element the type does not have: it returns an empty record and names the
  // element in the error, so callers test for emptiness.
  EXPECT_TRUE(uipack::WriteRecord(c, &error).empty());
  EXPECT_NE(error.find("view"), std::string::npos);
}

// The host keeps one slot for each group with a checked button. Checking b in group 7 replaces a
// in slot 0, so the count stays 1. Groups 1, 2 and 3 then fill the other slots, and group 9 is
// refused.
TEST_F(ControlsTest, RadioGroupsKeepOneCheckedButtonEachAndAtMostFour) {
  auto toggle = [](TmqUiHandle h) { return reinterpret_cast<TmqToggleButtonOps*>(h); };
  TmqUiHandle a = Radio(this, &host_, 7), b = Radio(this, &host_, 7);
  ASSERT_EQ(tmq_ui_RadioGroup(a), 7);
  toggle(a)->SetChecked(a, 1);
  toggle(b)->SetChecked(b, 1);
  EXPECT_EQ(toggle(a)->GetChecked(a), 0);
  EXPECT_EQ(toggle(b)->GetChecked(b), 1);
  EXPECT_EQ(host_.data.checkedCount, 1);
  EXPECT_EQ(tmq_ui_FindCheckedRadio(&host_, 7), 0);
  for (int32_t group : {1, 2, 3}) {
    TmqUiHandle r = Radio(this, &host_, group);
    EXPECT_EQ(tmq_ui_CheckRadio(&host_, r), 0);
  }
  TmqUiHandle fifth = Radio(this, &host_, 9);
  EXPECT_EQ(tmq_ui_CheckRadio(&host_, fifth), TMQ_UI_BAD_STATE);
  // The toggle call does not pass the refusal on, so its 0 is no proof that the host recorded the
  // button. tmq_ui_FindCheckedRadio tells: -1 for group 9, while group 7 keeps slot 0 and is not
  // pushed out.
  EXPECT_EQ(toggle(fifth)->SetChecked(fifth, 1), 0) << "the radio's own call still succeeds";
  EXPECT_EQ(tmq_ui_FindCheckedRadio(&host_, 9), -1);
  EXPECT_EQ(tmq_ui_FindCheckedRadio(&host_, 7), 0);
}

// The host holds the current row of at most four lists, found by the row's parent, so a row needs
// its parent set first.
TEST_F(ControlsTest, CurrentRowsAreKeptPerList) {
  TmqUiHandle lists[5], rows[6];
  for (auto& l : lists) l = Make(TMQ_CTL_LIST_BOX);
  for (int i = 0; i < 6; ++i) {
    rows[i] = Make(TMQ_CTL_STATE_BUTTON);
    // Five rows go to a list each; the sixth shares list 0 with the first, which sets up the
    // replacement below.
    tmq_ui_SetParent(rows[i], lists[i < 5 ? i : 0]);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tmq_ui_SetCurrentRow(&host_, rows[i]), 0);
  EXPECT_EQ(tmq_ui_SetCurrentRow(&host_, rows[4]), TMQ_UI_BAD_STATE);
  EXPECT_EQ(tmq_ui_SetCurrentRow(&host_, rows[5]), 0) << "replaces the row of the same list";
  EXPECT_EQ(tmq_ui_FindCurrentRow(&host_, lists[0]), rows[5]);
  // The index is that of the list's slot, so rows[0] still answers 0 although rows[5] has taken
  // its place as the current row.
  EXPECT_EQ(tmq_ui_FindCurrentRowIndex(&host_, rows[0]), 0);
  EXPECT_EQ(tmq_ui_FindCurrentRow(&host_, lists[4]), nullptr);
}

// The reset reaches the focus holder and the checked radios. It answers 1 when it released
// something and 0 when nothing was pressed, which is why the first call comes before the states
// are set.
TEST_F(ControlsTest, ResetPressedReleasesTheHolderAndCheckedRadios) {
  TmqUiHandle button = Make(TMQ_CTL_BUTTON), radio = Radio(this, &host_, 2);
  tmq_ui_CheckRadio(&host_, radio);
  host_.ops.SetFocus(&host_, button);
  EXPECT_EQ(host_.ops.ResetPressed(&host_), 0);
  tmq_ui_SetButtonState(button, TMQ_UI_BUTTON_PRESSED);
  tmq_ui_SetButtonState(radio, TMQ_UI_BUTTON_PRESSED);
  // Cleaned after the state change, so the dirty mark checked at the end comes from the reset
  // itself.
  Ops(button)->SetDirty(button, 0);
  EXPECT_EQ(host_.ops.ResetPressed(&host_), 1);
  EXPECT_EQ(tmq_ui_GetButtonState(button), TMQ_UI_BUTTON_RELEASED);
  EXPECT_EQ(tmq_ui_GetButtonState(radio), TMQ_UI_BUTTON_RELEASED);
  EXPECT_EQ(Ops(button)->IsDirty(button), 1);
}

TEST_F(ControlsTest, BindingGroupsGiveMembersTheirPressableWidget) {
  // Makes a control whose record carries the key and enters it into the host's group for that key.
  // A key of 0 means no group; registering it still succeeds.
  auto bound = [&](int32_t type, const char* name, uint32_t key) {
    uipack::Control c = MakeControl(type, name, 0, 0, 10, 10);
    c.binding = key;
    TmqUiHandle h = Make(type, Record(c));
    EXPECT_EQ(tmq_ui_RegisterBinding(&host_, h), 0);
    return h;
  };
  TmqUiHandle label = bound(TMQ_CTL_LABEL, "lblTitle", 3);
  TmqUiHandle button = bound(TMQ_CTL_BUTTON, "btnGo", 3);
  TmqUiHandle image = bound(TMQ_CTL_IMAGE_BOX, "imgGo", 3);
  TmqUiHandle orphan = bound(TMQ_CTL_LABEL, "lblAlone", 4);
  TmqUiHandle unbound = bound(TMQ_CTL_LABEL, "lblFree", 0);
  // Until this call the binding field holds the record's key; afterwards a label or image box
  // holds the handle of the button in its group. The order of registration does not matter: the
  // label was entered before the button and finds it all the same.
  EXPECT_EQ(tmq_ui_ResolveBindings(&host_), 0);
  EXPECT_EQ(tmq_ui_GetBinding(label), reinterpret_cast<uintptr_t>(button));
  EXPECT_EQ(tmq_ui_GetBinding(image), reinterpret_cast<uintptr_t>(button));
  EXPECT_EQ(tmq_ui_GetBinding(button), 3u) << "the pressable widget keeps its key";
  // Key 4 has a label and nothing to press, so the field is cleared; a leftover 4 would otherwise
  // be taken for a handle.
  EXPECT_EQ(tmq_ui_GetBinding(orphan), 0u) << "no pressable widget: no handle, and no key read as one";
  EXPECT_EQ(tmq_ui_GetBinding(unbound), 0u);
  // A full arena refuses a new group.
  host_.data.arenaSize = host_.data.arenaUsed;
  // With the arena cut down to what is already used, the label has to come from the heap. Its key
  // 8 starts a new group, and it is the space for that group which is refused.
  TmqUiHandle late = tmq_ui_CreateControlAtRunTime(&host_, TMQ_CTL_LABEL, -1023);
  ASSERT_NE(late, nullptr);
  tmq_ui_Widget(late)->binding = 8;
  EXPECT_EQ(tmq_ui_RegisterBinding(&host_, late), TMQ_UI_BINDING_FULL);
  tmq_ui_FreeRunTimeControl(&host_, late);
}

// An answer of 1 tells the caller that *out holds the control to use, here a label whatever type
// was asked for. It builds through tmq_ui_CreateControl, below the level at which the hook is
// consulted.
int32_t HookMade(TmqControlHost* host, const uint8_t*, int32_t window, TmqUiHandle* out) {
  *out = tmq_ui_CreateControl(host, TMQ_CTL_LABEL, nullptr, window, 0);
  return 1;
}
// An answer of 0 leaves the creation to the host, and *out is left untouched.
int32_t HookDeclines(TmqControlHost*, const uint8_t*, int32_t, TmqUiHandle*) { return 0; }
// An answer of 1 means the record counts as applied, so the host does nothing more with it.
int32_t ApplyHookTakes(TmqControlHost*, TmqUiHandle, const uint8_t*) { return 1; }

TEST_F(ControlsTest, HooksCanReplaceCreationAndApplication) {
  std::vector<uint8_t> r = Record(MakeControl(TMQ_CTL_BUTTON, "btnHook", 1, 2, 3, 4));
  tmq_ui_SetCreateHook(&host_, HookMade);
  EXPECT_EQ(tmq_ui_TypeOf(tmq_ui_CreateFromLayout(&host_, TMQ_CTL_BUTTON, r.data(), -1023)), TMQ_CTL_LABEL);
  tmq_ui_SetCreateHook(&host_, HookDeclines);
  TmqUiHandle button = tmq_ui_CreateFromLayout(&host_, TMQ_CTL_BUTTON, r.data(), -1023);
  EXPECT_EQ(tmq_ui_TypeOf(button), TMQ_CTL_BUTTON);
  TmqUiHandle layer = tmq_ui_CreateLayerFromLayout(&host_, TMQ_CTL_LAYER, r.data());
  // A layer is given window 0, whereas a control keeps the window id its caller passed.
  EXPECT_EQ(Ops(layer)->GetWindowId(layer), 0);
  EXPECT_EQ(Ops(button)->GetWindowId(button), -1023);
  std::vector<uint8_t> moved = Record(MakeControl(TMQ_CTL_BUTTON, "btnHook", 50, 60, 3, 4));
  tmq_ui_SetApplyHook(&host_, ApplyHookTakes);
  EXPECT_EQ(tmq_ui_ApplyLayoutRecordHooked(&host_, button, moved.data()), 0);
  // The hooked call answers 0 whether the hook took the record or the host applied it. The bounds
  // show which: x stays at 1 under the hook and becomes 50 once the hook is removed with null.
  EXPECT_EQ(tmq_ui_Item(button)->bounds.x, 1);
  tmq_ui_SetApplyHook(&host_, nullptr);
  EXPECT_EQ(tmq_ui_ApplyLayoutRecordHooked(&host_, button, moved.data()), 0);
  EXPECT_EQ(tmq_ui_Item(button)->bounds.x, 50);
}

// The text area is given as left, top, right and bottom in the same coordinates as the control's
// bounds, not relative to the control. That is why left and right are worked out from x.
uipack::Control TextControl(int32_t type, const char* name, int16_t x) {
  uipack::Control c = MakeControl(type, name, x, 10, 100, 30);
  c.hasText = true;
  c.text.area[0] = static_cast<int16_t>(x + 4);
  c.text.area[1] = 12;
  c.text.area[2] = static_cast<int16_t>(x + 90);
  c.text.area[3] = 35;
  c.text.style[2] = 24;
  c.text.colours[0] = 0x11;
  c.text.colours[3] = 0x44;
  return c;
}

TEST_F(ControlsTest, ApplyingTextRecordsByType) {
  struct Case {
    int32_t type;
    bool moves;
  } cases[] = {{TMQ_CTL_BUTTON, true},
               {TMQ_CTL_EDIT_BOX, true},
               {TMQ_CTL_LABEL, true},
               {TMQ_CTL_CHECK_BOX, true},
               {TMQ_CTL_LABEL25, false}};
  // Every type takes over the text colours and style from the new record. A type 25 label keeps
  // its old bounds, so x stays 0 and its insets are not compared.
  for (const Case& k : cases) {
    TmqUiHandle h = Make(k.type, Record(MakeControl(k.type, "txtItem", 0, 0, 100, 30)));
    ASSERT_NE(h, nullptr);
    // Themed first, so that the cleared bit below is the work of the record's explicit colours.
    tmq_ui_SetThemedColours(h, 1);
    uipack::Control next = TextControl(k.type, "txtItem", 40);
    if (k.type == TMQ_CTL_CHECK_BOX) next.rects.emplace_back("check_rect", std::vector<int16_t>{1, 2, 16, 16});
    next.image = {TMQ_UI_IMAGE_PICTURE, 0, 0, 321};
    EXPECT_EQ(tmq_ui_ApplyLayoutRecord(&host_, h, Record(next).data()), 0);
    EXPECT_EQ(Text(h)->colours[0].get(h), 0x11u) << k.type;
    EXPECT_EQ(Text(h)->colours[3].get(h), 0x44u);
    EXPECT_EQ(tmq_ui_Item(h)->typeBits & TMQ_UI_THEMED_BIT, 0u) << "explicit colours are plain";
    uint8_t style[4];
    Text(h)->GetTextStyle(h, style);
    EXPECT_EQ(style[2], 24);
    EXPECT_EQ(tmq_ui_Item(h)->bounds.x, k.moves ? 40 : 0) << k.type;
    TmqUiArea insets{};
    Text(h)->GetTextInsets(h, &insets);
    if (k.moves) {
      // Insets are distances from the control's edges, with right and bottom counted from the last
      // column and row inside. For x 40: 44 - 40 = 4 and 12 - 10 = 2; then 139 - 130 = 9 and 39 -
      // 35 = 4.
      EXPECT_EQ(insets.left, 4);
      EXPECT_EQ(insets.top, 2);
      EXPECT_EQ(insets.right, 9);
      EXPECT_EQ(insets.bottom, 4);
    }
    if (k.type == TMQ_CTL_CHECK_BOX) {
      TmqUiRect check{};
      reinterpret_cast<TmqToggleButtonOps*>(h)->GetCheckRect(h, &check);
      EXPECT_EQ(check.width, 16);
    }
    if (k.type == TMQ_CTL_LABEL) {
      EXPECT_EQ(tmq_ui_Widget(h)->image.picture, 321u);
    }
    EXPECT_EQ(tmq_ui_ApplyLayoutRecord(&host_, nullptr, Record(next).data()), TMQ_UI_NULL_ARGUMENT);
  }
}

TEST_F(ControlsTest, ApplyingImageAndBarRecords) {
  TmqUiHandle box = Make(TMQ_CTL_IMAGE_BOX);
  uipack::Control img = MakeControl(TMQ_CTL_IMAGE_BOX, "imgLogo", 5, 6, 7, 8);
  img.image = {TMQ_UI_IMAGE_PICTURE, 0, 0, 1201};
  tmq_ui_ApplyLayoutRecord(&host_, box, Record(img).data());
  EXPECT_EQ(tmq_ui_Widget(box)->image.picture, 1201u);
  EXPECT_EQ(tmq_ui_Item(box)->bounds.width, 7);
  EXPECT_EQ(Ops(box)->IsDirty(box), 1);

  TmqUiHandle bar = Make(TMQ_CTL_PROGRESS_BAR);
  uipack::Control pb = MakeControl(TMQ_CTL_PROGRESS_BAR, "pgbLoad", 0, 0, 200, 20);
  const char* fields[] = {"left_cap", "segment", "right_cap", "indicator"};
  // Each part gets a picture number of its own, 100 to 103, so two parts swapped in the bar would
  // show. The names stand in the order of the operations' images array, which the loop below
  // relies on.
  for (uint32_t k = 0; k < 4; ++k) pb.images.emplace_back(fields[k], uipack::ImageSource{2, 0, 0, 100 + k});
  pb.rects.emplace_back("bar_rect", std::vector<int16_t>{2, 3, 196, 14});
  tmq_ui_ApplyLayoutRecord(&host_, bar, Record(pb).data());
  auto* p = reinterpret_cast<TmqProgressBarOps*>(bar);
  for (uint32_t k = 0; k < 4; ++k) {
    TmqImageRef out{};
    p->images[k].get(bar, &out);
    EXPECT_EQ(out.picture, 100 + k) << fields[k];
  }
  TmqUiRect r{};
  p->GetBarRect(bar, &r);
  // The bar rectangle is kept apart from the control's bounds: 196 wide inside a control of 200.
  EXPECT_EQ(r.width, 196);
  EXPECT_EQ(tmq_ui_Item(bar)->bounds.width, 200);
}

TEST_F(ControlsTest, DialogElementsComeFromTheirOwnRecords) {
  uipack::Control d = MakeControl(TMQ_CTL_DIALOG_BOX, "dlgTip", 100, 100, 400, 200);
  d.elements.emplace_back("title", TextControl(TMQ_CTL_LABEL, "lblTitle", 110));
  d.elements.emplace_back("image", MakeControl(TMQ_CTL_IMAGE_BOX, "imgTip", 120, 140, 48, 48));
  d.elements.emplace_back("button1", TextControl(TMQ_CTL_BUTTON, "btnYes", 300));
  // Bit 0 shows the image box and bit 1 the first button. The second button is made regardless and
  // can be fetched, but stays hidden.
  d.words.emplace_back("mask", 0x3);  // image box and button 1
  TmqUiHandle dlg = Make(TMQ_CTL_DIALOG_BOX, Record(d));
  ASSERT_NE(dlg, nullptr);
  auto* ops = reinterpret_cast<TmqDialogBoxOps*>(dlg);
  TmqUiHandle image = ops->GetImageBox(dlg), yes = ops->GetButton(dlg, 1);
  EXPECT_EQ(Ops(ops->GetButton(dlg, 2))->IsVisible(ops->GetButton(dlg, 2)), 0);
  EXPECT_EQ(Ops(yes)->IsVisible(yes), 1);
  // A button number the dialog does not have gives null, so the result needs a test before use.
  EXPECT_EQ(ops->GetButton(dlg, 5), nullptr);
  EXPECT_EQ(tmq_ui_Widget(yes)->parent, dlg);
  // Moved elements in a new record: each element takes its own record's bounds.
  d.elements[1].second.bounds[0] = 130;
  d.elements[2].second = TextControl(TMQ_CTL_BUTTON, "btnYes", 320);
  d.bounds[0] = 90;
  EXPECT_EQ(tmq_ui_ApplyLayoutRecord(&host_, dlg, Record(d).data()), 0);
  EXPECT_EQ(tmq_ui_Item(dlg)->bounds.x, 90);
  EXPECT_EQ(tmq_ui_Item(yes)->bounds.x, 320);
  EXPECT_EQ(tmq_ui_Item(image)->bounds.x, 130) << "the image box is not moved onto button 1";
  // Elements are not shifted along with the dialog: it moves from 100 to 90, and the title stays
  // at the 110 its own record gives.
  EXPECT_EQ(tmq_ui_Item(ops->GetTitleLabel(dlg))->bounds.x, 110);
  const char16_t title[] = u"Hello";
  EXPECT_EQ(ops->SetTitleText(dlg, title), 0);
  EXPECT_EQ(Text(ops->GetTitleLabel(dlg))->GetTextLength(ops->GetTitleLabel(dlg)), 5);
}

// The parts are nested two deep: the list's record holds the view's, which holds those of the two
// buttons, the track and the thumb. Applying the outer record has to walk down through both
// levels.
TEST_F(ControlsTest, ListPartsTakeTheirBoundsAndTextAreas) {
  uipack::Control list = MakeControl(TMQ_CTL_LIST_BOX, "lstResults", 0, 0, 300, 200);
  uipack::Control view = MakeControl(TMQ_CTL_ITEM_VIEW, "vlbResults", 0, 0, 280, 200);
  view.elements.emplace_back("up", MakeControl(TMQ_CTL_BUTTON, "btnUp", 280, 0, 20, 20));
  view.elements.emplace_back("down", MakeControl(TMQ_CTL_BUTTON, "btnDown", 280, 180, 20, 20));
  view.elements.emplace_back("track", MakeControl(TMQ_CTL_LABEL, "lblTrack", 280, 20, 20, 160));
  view.elements.emplace_back("thumb", MakeControl(TMQ_CTL_LABEL, "lblThumb", 280, 20, 20, 30));
  list.elements.emplace_back("view", view);
  TmqUiHandle h = Make(TMQ_CTL_LIST_BOX, Record(list));
  ASSERT_NE(h, nullptr);
  TmqUiHandle v = reinterpret_cast<TmqListBoxOps*>(h)->GetItemView(h);
  auto* vo = reinterpret_cast<TmqItemViewOps*>(v);
  EXPECT_EQ(tmq_ui_Item(vo->GetPageDownButton(v))->bounds.y, 180);
  // A record that moves every part.
  list.bounds[0] = 10;
  list.elements[0].second.bounds[0] = 11;
  // A reference into the list's own record, so the changes made through it are part of what
  // Record(list) writes. Each part has a different field changed, which ties every check below to
  // one part.
  uipack::Control& moved = list.elements[0].second;
  moved.elements[0].second.bounds[0] = 290;
  moved.elements[1].second.bounds[1] = 170;
  moved.elements[2].second.bounds[3] = 150;
  moved.elements[3].second = TextControl(TMQ_CTL_LABEL, "lblThumb", 291);
  EXPECT_EQ(tmq_ui_ApplyLayoutRecord(&host_, h, Record(list).data()), 0);
  EXPECT_EQ(tmq_ui_Item(h)->bounds.x, 10);
  EXPECT_EQ(tmq_ui_Item(v)->bounds.x, 11);
  EXPECT_EQ(tmq_ui_Item(vo->GetPageUpButton(v))->bounds.x, 290);
  EXPECT_EQ(tmq_ui_Item(vo->GetPageDownButton(v))->bounds.y, 170);
  EXPECT_EQ(tmq_ui_Item(tmq_ui_ItemViewTrack(v))->bounds.height, 150);
  TmqUiHandle thumb = vo->GetThumb(v);
  EXPECT_EQ(tmq_ui_Item(thumb)->bounds.x, 291);
  TmqUiArea insets{};
  Text(thumb)->GetTextInsets(thumb, &insets);
  // The new thumb record puts the text at 295 in a control at 291, hence 4. The thumb's text area
  // is applied as well as its bounds.
  EXPECT_EQ(insets.left, 4);
}

TEST_F(ControlsTest, TextElementTextComesFromThePagesTextSpace) {
  TmqUiHandle label = Make(TMQ_CTL_LABEL);
  // Taken after the label is made, so the growth checked below comes from setting the text.
  const uint32_t before = host_.data.textUsed;
  const char16_t text[] = u"Monaco";
  EXPECT_EQ(Text(label)->SetText(label, text), 0);
  EXPECT_GT(host_.data.textUsed, before);
  char16_t out[4];
  // The size is in bytes: 8 bytes hold three characters and the terminator. The buffer is filled
  // and terminated even though the call reports a failure.
  EXPECT_EQ(Text(label)->GetText(label, out, sizeof(out)), TMQ_UI_BAD_STATE) << "a cut text is reported";
  EXPECT_EQ(std::u16string(out), u"Mon") << "cut to the caller's buffer";
  EXPECT_EQ(Text(label)->ClearText(label), 0);
  EXPECT_EQ(Text(label)->GetTextLength(label), 0);
  // No text space left: the text is refused.
  host_.data.textSlots = 0;
  TmqUiHandle other = Make(TMQ_CTL_LABEL);
  EXPECT_EQ(Text(other)->SetText(other, text), TMQ_UI_NULL_ARGUMENT);
}

}  // namespace
