// The page support layer and the widget and layer caches: look-up order by
// name, cache range and page, hit tests, images from one picture id, the host
// callback record, the day/night words, the map display flag, the storage card
// check, the background task, the binders, focus, the list services and the
// text-colour table.
#include <atomic>

#include "core/base_api.h"
#include "core/core_block.h"
#include "core/startup/startup.h"
#include "page_services_fixture.h"
#include "plugin/plugin_state.h"
#include "ui/pages/widget_cache.h"
#include "util/byte_io.h"

namespace {

using uitest::g_hostHooks;
using uitest::g_mapDisplay;
using uitest::g_viewKind;
using uitest::PageServicesTest;

// Reads the picture a widget shows in its normal state. The reference starts zeroed, so a widget
// that fills in nothing reads as picture 0.
uint32_t Picture(TmqUiHandle h) {
  TmqImageRef r{};
  tmq_ui_Ops(h)->GetImageRef(h, &r);
  return r.picture;
}

// Reads one of a button's three other state pictures: 1 focus, 2 pressed, any other number
// disabled. The handle is cast without a check, so pass buttons only; Picture above covers the
// normal state.
uint32_t ButtonPicture(TmqUiHandle h, int which) {
  auto* b = reinterpret_cast<TmqButtonOps*>(h);
  const TmqUiImageSlots& s = which == 1 ? b->focusImage : which == 2 ? b->pressedImage : b->disabledImage;
  TmqImageRef r{};
  s.get(h, &r);
  return r.picture;
}

// A cache slot is the id less 2012000, so 2012005 belongs to slot 5 and 2012399 to slot 399, the
// last one. The cache is filled by hand here, with widgets that do not carry the slot's id, so
// that each answer shows where it came from.
TEST_F(PageServicesTest, WidgetsAreFoundByNameThenThroughTheCacheRangeThenOnThePage) {
  TmqUiHandle a1 = Open("A1.lay");
  ASSERT_NE(a1, nullptr);
  TmqUiHandle ret = W(a1, "btnReturn"), zero = W(a1, "btnZero"), beyond = W(a1, "btnBeyond");
  // A stand-in in the cache slot of 2012005 shows which path answered.
  TmqUiHandle label = W(a1, "lblTitle");
  // lblTitle carries id 2012006, so getting it for 2012005 is possible only through slot 5.
  Caches()->widgets[5] = label;
  // btnReturn in slot 0 is a decoy: if 2012000 were answered from the cache, btnReturn would come
  // back instead of btnZero.
  Caches()->widgets[0] = ret;
  struct Case {
    uint32_t id;
    const char* name;
    TmqUiHandle expected;
  };
  const Case cases[] = {
      {2012005, nullptr, label},      // in range: the cache
      {2012005, "btnReturn", ret},    // a name wins over any id
      {2012000, nullptr, zero},       // slot 0 is never answered from
      {2012400, nullptr, beyond},     // beyond the range: the page
      {2012006, nullptr, label},      // an empty slot in range: the page
      {2012005, "nothing", nullptr},  // a missing name finds nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_ui_ResolveWidget(c.id, c.name), c.expected) << c.id << " " << (c.name ? c.name : "");
  // Both sides of the comparison hide lblTitle, one through slot 5 and one directly, so the label
  // ends up hidden whichever side runs first.
  ASSERT_EQ(tmq_ui_SetWidgetVisible(2012005, nullptr, 0), tmq_ui_Ops(label)->SetVisible(label, 0));
  // Slot 6 is still empty, so this id is looked up on the page and reaches lblTitle itself, the
  // widget just hidden under id 2012005.
  EXPECT_EQ(tmq_ui_IsWidgetVisible(2012006, nullptr), 0) << "the cache's stand-in was hidden";
  EXPECT_EQ(tmq_ui_IsWidgetVisible(2012005, "btnReturn"), 1);
  // The decoy in slot 0 must stay untouched: btnZero is hidden, btnReturn stays visible.
  tmq_ui_SetWidgetVisible(2012000, nullptr, 0);
  EXPECT_EQ(tmq_ui_Ops(zero)->IsVisible(zero), 0);
  EXPECT_EQ(tmq_ui_Ops(ret)->IsVisible(ret), 1);
  tmq_ui_SetWidgetEnabled(2012400, nullptr, 0);
  EXPECT_EQ(tmq_ui_IsWidgetEnabled(2012400, nullptr), 0);
  // Nothing found, nothing done.
  EXPECT_EQ(tmq_ui_SetWidgetVisible(2012399, nullptr, 1), 0);
  EXPECT_EQ(tmq_ui_IsWidgetEnabled(7, "btnMissing"), 0);
}

// Unlike widgets, a layer id inside the cached range has no second chance on the page: 2013002
// finds nothing until tmq_ui_CacheLayers has run. Ids outside the range, here 2013000 and 2013060,
// go to the page, and a name is looked up whatever the id.
TEST_F(PageServicesTest, LayersInTheirRangeComeFromTheCacheAloneEvenWhenItsSlotIsEmpty) {
  TmqUiHandle a1 = Open("A1.lay");
  ASSERT_NE(a1, nullptr);
  TmqUiHandle panel = L(a1, "layPanel");
  EXPECT_EQ(tmq_ui_ResolveLayer(2013002, nullptr), nullptr) << "the page has it, the cache does not";
  EXPECT_EQ(tmq_ui_ResolveLayer(2013060, nullptr), L(a1, "layBeyond"));
  EXPECT_EQ(tmq_ui_ResolveLayer(2013000, nullptr), L(a1, "layMain")) << "2013000 is looked up on the page";
  EXPECT_EQ(tmq_ui_ResolveLayer(1, "layPanel"), panel);
  EXPECT_EQ(tmq_ui_CacheLayers(a1), 0);
  EXPECT_EQ(tmq_ui_GetLayerByResId(2013002), panel);
  // The start-up asks through its table of modules.
  ASSERT_NE(tmq_sys_StartupLinks()->isLayerVisible, nullptr);
  EXPECT_EQ(tmq_sys_StartupLinks()->isLayerVisible(2013002, nullptr), 1);
  // The change is made by id, through the cache, and read back by name, through the page; both
  // must reach the same layer object.
  tmq_ui_SetLayerVisible(2013002, nullptr, 0);
  EXPECT_EQ(tmq_ui_IsLayerVisible(0, "layPanel"), 0);
  EXPECT_EQ(tmq_sys_StartupLinks()->isLayerVisible(0, "layPanel"), 0);
  // The page is still open at this point, so the null that follows again shows that an empty slot
  // is final for a layer in the range.
  tmq_ui_ClearLayerCache();
  EXPECT_EQ(tmq_ui_GetLayerByResId(2013002), nullptr);
}

// The first half runs before any page is opened, the second with the data blocks taken away. Every
// service must then give a neutral answer, 0 or null, rather than fail.
TEST_F(PageServicesTest, NothingAnswersWithoutAPageOrWithoutHmiBlocks) {
  EXPECT_EQ(tmq_ui_TopPage(), nullptr);
  EXPECT_EQ(tmq_ui_SetWidgetVisible(2012005, nullptr, 0), 0);
  EXPECT_EQ(tmq_ui_HitWidget(0, "btnReturn", 10, 10), 0);
  EXPECT_EQ(tmq_ui_ResetWidgetUserValue(2012005, nullptr), 0);
  TmqHmiBlocks* blocks = ctx_->hmiBlocks;
  // The pointer has to be put back before the test ends, as TearDown passes ctx_ to
  // tmq_hmi_FreeDataBlocks. The checks up to there are EXPECTs, which do not leave the function
  // early as an ASSERT would.
  ctx_->hmiBlocks = nullptr;
  EXPECT_EQ(tmq_ui_HmiCaches(), nullptr);
  EXPECT_EQ(tmq_ui_GetSavedWidget(0), nullptr);
  EXPECT_EQ(tmq_ui_GetDayNightMode(), 0);
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012005), nullptr);
  EXPECT_EQ(tmq_ui_CacheWidgets(nullptr), 0);
  EXPECT_EQ(tmq_ui_GetSavedTextColour(9, 1), 0u);
  ctx_->hmiBlocks = blocks;
}

// The record has 250 slots, 0 to 249, and an index on either side of it gives null. The stored
// addresses are only compared, never followed, so the address of an int and the one just past it
// will do.
TEST_F(PageServicesTest, SavedWidgetsAreReadWithinTheirRecordOnly) {
  int marker = 0;
  Caches()->saved[0] = &marker;
  Caches()->saved[249] = &marker + 1;
  EXPECT_EQ(tmq_ui_GetSavedWidget(0), reinterpret_cast<TmqUiHandle>(&marker));
  EXPECT_EQ(tmq_ui_GetSavedWidget(249), reinterpret_cast<TmqUiHandle>(&marker + 1));
  EXPECT_EQ(tmq_ui_GetSavedWidget(250), nullptr);
  EXPECT_EQ(tmq_ui_GetSavedWidget(-1), nullptr);
}

// A page's "laySaved" labels lend their styles while the page lives: saved on
// its build, hidden, and dropped when the page goes.
TEST_F(PageServicesTest, APageSavesTheWidgetsOfItsSavedLayerWhileItLives) {
  // A1 has no saved layer, so slot 3 is empty and the colour look-up returns the fallback passed
  // in as its second argument.
  ASSERT_NE(Open("A1.lay"), nullptr);
  EXPECT_EQ(tmq_ui_GetSavedWidget(3), nullptr);
  EXPECT_EQ(tmq_ui_SavedWidgetColour(3, 0x123456), 0x123456u);
  TmqPageDescriptor d{};
  d.GetLayoutName = [] { return "SV.lay"; };
  TmqUiHandle sv = tmq_ui_PushPage(m_, "SV.lay", &d);
  ASSERT_NE(sv, nullptr);
  // The widgets of laySaved all have id 0; the number at the end of the name picks the slot, so
  // lblSaved3 lands in slot 3. The button named lblSaved249 shows that widgets other than labels
  // are saved too.
  EXPECT_EQ(tmq_ui_GetSavedWidget(3), W(sv, "lblSaved3"));
  // This is the first of the label's four colours. The fallback is 0 here, so the value can only
  // come from the saved widget.
  EXPECT_EQ(tmq_ui_SavedWidgetColour(3, 0), 0x0040C030u);
  EXPECT_EQ(tmq_ui_GetSavedWidget(249), W(sv, "lblSaved249"));
  EXPECT_EQ(tmq_ui_GetSavedWidget(4), nullptr);
  TmqUiHandle saved = L(sv, "laySaved");
  ASSERT_NE(saved, nullptr);
  // Only the saved layer is hidden; lblShown, in the page's other layer, stays visible.
  EXPECT_EQ(tmq_ui_Ops(saved)->IsVisible(saved), 0);
  EXPECT_NE(tmq_ui_Ops(W(sv, "lblShown"))->IsVisible(W(sv, "lblShown")), 0);
  // Going back removes the SV page, and its slots must be emptied with it, or they would keep
  // handles to widgets that no longer exist.
  tmq_ui_Back(m_);
  EXPECT_EQ(tmq_ui_GetSavedWidget(3), nullptr);
  EXPECT_EQ(tmq_ui_GetSavedWidget(249), nullptr);
}

// The service counts the edge at position plus size as inside: for x = 10 and width 20 it accepts
// 10 to 30 and refuses 9 and 31. The button is hidden first, and the hits must still be reported.
TEST_F(PageServicesTest, AHitIncludesTheFarEdgesAndIgnoresVisibility) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle ret = W(a1, "btnReturn");  // (10, 10), 20 x 20
  tmq_ui_Ops(ret)->SetVisible(ret, 0);
  EXPECT_EQ(tmq_ui_Ops(ret)->HitTest(ret, 30, 30), nullptr) << "the widget's own test misses its far edge";
  struct Case {
    int16_t x, y;
    int32_t hit;
  };
  for (const Case& c : {Case{30, 30, 1}, Case{31, 30, 0}, Case{10, 10, 1}, Case{9, 10, 0}, Case{30, 31, 0}})
    EXPECT_EQ(tmq_ui_HitWidget(0, "btnReturn", c.x, c.y), c.hit) << c.x << "," << c.y;
  // The same rule for a layer: layPanel starts at x = 300 and is 200 wide, so 500 still hits and
  // 501 does not.
  EXPECT_EQ(tmq_ui_HitLayer(0, "layPanel", 500, 100), 1);
  EXPECT_EQ(tmq_ui_HitLayer(0, "layPanel", 501, 100), 0);
}

// For a button the id given is the normal picture, and the next three are focus, pressed and
// disabled: 100 gives 100, 101, 102 and 103. A label takes just the id itself.
TEST_F(PageServicesTest, ButtonsTakeFourPicturesFromOneIdOtherWidgetsOne) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle ret = W(a1, "btnReturn"), label = W(a1, "lblTitle");
  EXPECT_EQ(tmq_ui_SetButtonImages(0, "btnReturn", 100), 0);
  EXPECT_EQ(Picture(ret), 100u);
  EXPECT_EQ(ButtonPicture(ret, 1), 101u);
  EXPECT_EQ(ButtonPicture(ret, 2), 102u);
  EXPECT_EQ(ButtonPicture(ret, 3), 103u);
  tmq_ui_SetButtonImages(0, "lblTitle", 100);
  EXPECT_EQ(Picture(label), 100u);
  // In contrast to the call above, this gives one picture to the focus, pressed and disabled
  // states alike, with no counting up.
  tmq_ui_SetButtonImageAll(2012005, "btnReturn", 7);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(ButtonPicture(ret, k), 7u);
  EXPECT_EQ(tmq_ui_SetWidgetImages(nullptr, 5), 0);
  // The variant that takes a handle counts up in the same way: 40 + 3 = 43 for the disabled state.
  tmq_ui_SetWidgetImages(ret, 40);
  EXPECT_EQ(ButtonPicture(ret, 3), 43u);
  tmq_ui_SetWidgetImageRef(2012007, nullptr, 43790, nullptr);
  EXPECT_EQ(Picture(W(a1, "imgMark")), 43790u);
}

// The setter returns 0 both for the label that takes the text and for the image box that cannot,
// so the result says nothing about success. That is why the label's text is read back.
TEST_F(PageServicesTest, TextsGoOnlyToTextElements) {
  TmqUiHandle a1 = Open("A1.lay");
  EXPECT_EQ(tmq_ui_SetWidgetText(2012006, nullptr, u"北京"), 0);
  char16_t text[8] = {};
  TmqUiHandle label = W(a1, "lblTitle");
  // The size passed is the buffer's 16 bytes, not its 8 characters. The buffer starts zeroed, so
  // the comparison below stops after the text.
  reinterpret_cast<TmqTextElementOps*>(label)->GetText(label, text, sizeof(text));
  EXPECT_EQ(std::u16string(text), u"北京");
  EXPECT_EQ(tmq_ui_SetWidgetText(0, "imgMark", u"x"), 0) << "an image box has no text";
}

// A reset sets the user value, which holds a widget's id, to 0xFFFFFFFF and returns 1 if a holder
// was found. Slot 5 is pointed at lblTitle beforehand: if the cache were asked, the label would
// lose its id 2012006 instead of btnReturn losing 2012005.
TEST_F(PageServicesTest, UserValuesAreResetOnThePageNeverThroughTheCache) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle ret = W(a1, "btnReturn"), label = W(a1, "lblTitle");
  Caches()->widgets[5] = label;
  EXPECT_EQ(tmq_ui_ResetWidgetUserValue(2012005, nullptr), 1);
  EXPECT_EQ(ret->GetUserValue(ret), 0xFFFFFFFFu);
  EXPECT_EQ(label->GetUserValue(label), 2012006u);
  // Slot 5 is still filled, yet the result is 0, since only widgets on the page count and none of
  // them carries the id now.
  EXPECT_EQ(tmq_ui_ResetWidgetUserValue(2012005, nullptr), 0) << "nobody holds the id any more";
  EXPECT_EQ(tmq_ui_ResetLayerUserValue(0, "layPanel"), 1);
  EXPECT_EQ(tmq_ui_GetLayerByResId(2013060), L(a1, "layBeyond"));
}

// The unary plus turns each lambda without captures into a plain function pointer, which can then
// be passed as an untyped word. The two functions return different numbers, 5 and 7, so a call
// through the record shows which one it holds.
TEST_F(PageServicesTest, HostCallbacksAreHandedOverAsEightWords) {
  auto event = +[](const TmqUiEvent*) { return 5; };
  auto none = +[] { return 7; };
  EXPECT_EQ(tmq_ui_SetHostCallbacks(0, 0, reinterpret_cast<void*>(none), nullptr, nullptr,
                                    reinterpret_cast<void*>(event), reinterpret_cast<void*>(none), nullptr),
            0);
  EXPECT_EQ(g_hostHooks.keyPress, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(g_hostHooks.tap), reinterpret_cast<void*>(none));
  EXPECT_EQ(g_hostHooks.pointer(nullptr), 5);
  EXPECT_EQ(reinterpret_cast<void*>(g_hostHooks.end), reinterpret_cast<void*>(none));
  // The fixture's host function answers 22 to a null record and leaves g_hostHooks as it was. For
  // the pointer entry to become null, clearing must therefore hand over a real record with empty
  // entries.
  EXPECT_EQ(tmq_ui_ClearHostCallbacks(), 0);
  EXPECT_EQ(g_hostHooks.pointer, nullptr);
  ctx_->hostApp = nullptr;
  EXPECT_EQ(tmq_ui_ClearHostCallbacks(), 0) << "without a host record";
}

// Only bits 0 to 4 count. 0x18 has bits 3 and 4 set and gives mode 3; 0x06 has bits 1 and 2 and
// gives 1; 0x20 has none of the five and gives 0, the same as an empty word. Modes 3 and 4 are the
// timed ones.
TEST_F(PageServicesTest, DayNightModeIsTheLowestSetBit) {
  struct Case {
    uint16_t word;
    int32_t mode, timed;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{0x18, 3, 1}, Case{0x01, 0, 0}, Case{0x06, 1, 0}, Case{0x10, 4, 1}, Case{0x20, 0, 0}}) {
    // The fixture places config_ in the data block table, so a write here is what the next call
    // reads; nothing has to be reloaded between the cases.
    wr_u16(config_.data() + hmi_ui_cfg::kDayNightMode, c.word);
    EXPECT_EQ(tmq_ui_GetDayNightMode(), c.mode) << c.word;
    EXPECT_EQ(tmq_ui_IsTimedDayNightMode(), c.timed) << c.word;
  }
}

// The overlay bit of the map module's display record, which is read and written
// whole: it holds list pointers among its words.
TEST_F(PageServicesTest, MapDisplayFlagFollowsTheFlagOrTheViewKind) {
  struct Case {
    uint8_t off;
    int32_t flag;
    int view;
    uint32_t before, after;
  };
  // The bit concerned is 0x10 of switchesC, and the other bits must survive: 0x01 becomes 0x11
  // when it is set, 0x13 becomes 0x03 when it is cleared. With the configuration's off byte set,
  // the word stays 0x01 even though the flag is 1.
  const Case cases[] = {
      {0, 1, 0, 0x01, 0x11},  // set by the flag
      {0, 0, 2, 0x01, 0x11},  // set by view kind 2
      {0, 0, 1, 0x13, 0x03},  // cleared
      {1, 1, 0, 0x01, 0x01},  // switched off by the configuration
  };
  for (const Case& c : cases) {
    config_[hmi_ui_cfg::kMapDisplayFlagOff] = c.off;
    g_viewKind = c.view;
    g_mapDisplay.switchesC = c.before;
    // A value in another field of the record, which would be lost if the service wrote back a
    // fresh record instead of the one it had read.
    g_mapDisplay.displayValue2 = 99.5f;
    tmq_ui_SetMapDisplayFlag(c.flag);
    EXPECT_EQ(g_mapDisplay.switchesC, c.after) << int(c.off) << " " << c.flag << " " << c.view;
    EXPECT_EQ(g_mapDisplay.displayValue2, 99.5f) << "the rest of the record is written back as read";
  }
  ctx_->hostApp = nullptr;
  tmq_ui_SetMapDisplayFlag(1);  // no host record: nothing happens
}

// These are globals because the handler, the plug-in function and the hook are plain function
// pointers, and a lambda that captures cannot become one.
int g_cardAnswer = 1;
int g_removed = 0;
int g_hookAnswer = 1;

TEST_F(PageServicesTest, AMissingCardIsMarkedAndHandled) {
  // The counting handler also keeps the test process alive: with none set, a missing card ends the
  // process, as the next test shows.
  tmq_ui_SetCardRemovedHandler([] { return ++g_removed; });
  TmqPluginTable table{};
  table.op[TMQ_PLUGIN_OP_CHECK_CARD] = reinterpret_cast<TmqPluginFn>(+[](int, void*) { return g_cardAnswer; });
  TmqPluginState state{};
  state.table = &table;
  auto* runtime = tmq_hmi_Runtime();
  struct Case {
    bool plugin;
    int hook;  // -1 none
    int card;
    int removed;
  };
  // The hook runs before the check: 0 from it ends the matter, anything else here lets the card be
  // asked for. Only the low 16 bits of the card's answer count, so 0x10000 reads as 0, no card.
  const Case cases[] = {
      {true, -1, 0x10000, 1},  // the low 16 bits say no card
      {true, -1, 1, 0},        // a card
      {true, 0, 0, 0},         // the hook handled it
      {true, 1, 0, 1},         // the hook left it to the check
      {false, -1, 0, 0},       // no plug-in state
  };
  for (const Case& c : cases) {
    g_removed = 0;
    // The mark is cleared for every case, so that a 1 left by an earlier case cannot pass for the
    // result of this one.
    runtime->cardMissing = 0;
    g_cardAnswer = c.card;
    g_hookAnswer = c.hook;
    // The last case has hook -1, so the loop itself leaves hook 19 empty for the tests that
    // follow.
    tmq_hmi_Hooks()->hook[19] =
        c.hook < 0 ? nullptr : reinterpret_cast<TmqFn>(+[](TmqPluginHooks*) { return g_hookAnswer; });
    ctx_->pluginState = c.plugin ? &state : nullptr;
    tmq_ui_CheckStorageCard();
    EXPECT_EQ(g_removed, c.removed) << c.hook << " " << c.card;
    EXPECT_EQ(runtime->cardMissing, c.removed);
  }
  // The state and its table are local variables, so the context must let go of them before the
  // function returns.
  ctx_->pluginState = nullptr;
  tmq_ui_SetCardRemovedHandler(nullptr);
}

uint8_t g_exitConfig[1648] = {};

// The threadsafe style runs the test binary again as a child for the statement that exits. The
// exit happens in the child, and the parent goes on to check the exit code and put the
// configuration back.
TEST_F(PageServicesTest, WithoutAHandlerOfItsOwnAMissingCardEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  TmqPluginTable table{};
  table.op[TMQ_PLUGIN_OP_CHECK_CARD] = reinterpret_cast<TmqPluginFn>(+[](int, void*) { return 0; });
  TmqPluginState state{};
  state.table = &table;
  ctx_->pluginState = &state;
  // Digit 2 of configuration byte 1229: no message box before the end.
  g_exitConfig[1229] = 2;
  // The configuration function is kept and put back because the start-up links are shared by the
  // whole process and TearDown does not reset this entry.
  const auto savedConfig = tmq_sys_StartupLinks()->config;
  tmq_sys_StartupLinks()->config = [] { return static_cast<const uint8_t*>(g_exitConfig); };
  EXPECT_EXIT(tmq_ui_CheckStorageCard(), ::testing::ExitedWithCode(0), "");
  tmq_sys_StartupLinks()->config = savedConfig;
  ctx_->pluginState = nullptr;
}

// Atomic because the background task counts them up while the test's own thread reads them.
std::atomic<int> g_loads{0};
std::atomic<int> g_switches{0};

// Argument 1 runs the closure loader, argument 0 the positioning and route step. The busy count
// and the status word are checked inside the loader, the one moment when the task is sure to be
// running, and again after the join, when both must be back at 0.
TEST_F(PageServicesTest, TheBackgroundTaskCountsItselfBusyAndIsJoined) {
  tmq_ui_SetClosureLoader([](void* state, const uint8_t* config) {
    EXPECT_NE(state, nullptr);
    EXPECT_NE(config, nullptr);
    EXPECT_EQ(tmq_ui_GetBusyCount(), 1);
    EXPECT_EQ(*tmq_ui_PageWord(TMQ_UI_TASK_STATUS_WORD), TMQ_UI_TASK_RUNNING);
    return ++g_loads;
  });
  ASSERT_NE(tmq_ui_StartBackgroundTask(1), nullptr);
  // The results may be read only after the join; before it the task may not have started.
  tmq_ui_JoinBackgroundTask();
  EXPECT_EQ(g_loads, 1);
  EXPECT_EQ(tmq_ui_GetBusyCount(), 0);
  EXPECT_EQ(*tmq_ui_PageWord(TMQ_UI_TASK_STATUS_WORD), 0);
  // The argument word, unlike the status word, keeps its value after the task has ended.
  EXPECT_EQ(*tmq_ui_PageWord(TMQ_UI_TASK_ARGUMENT_WORD), 1);
  // Argument 0: positioning is asked, and without valid input the route
  // module switches to its route's kind.
  auto* loc = tmq_hc_Module<TmqHcLocApi>(TMQ_ID_LOC);
  auto* rp = tmq_hc_Module<TmqHcRpApi>(TMQ_ID_HC_RP);
  ASSERT_NE(loc, nullptr);
  ASSERT_NE(rp, nullptr);
  // The replaced slots belong to module tables that outlive this test, so the originals are kept
  // here and put back at the end.
  const TmqProc savedLoc = loc->slot[9], savedKey = rp->slot[20], savedSwitch = rp->slot[23];
  loc->slot[9] = reinterpret_cast<TmqProc>(+[](int16_t*, int16_t* valid, void*, void*, void*, void*) {
    *valid = 0;
    return 0;
  });
  // The 77 from slot 20 must arrive unchanged as the argument of slot 23, which ties the two calls
  // together.
  rp->slot[20] = reinterpret_cast<TmqProc>(+[] { return 77u; });
  rp->slot[23] = reinterpret_cast<TmqProc>(+[](uint32_t key) {
    EXPECT_EQ(key, 77u);
    return ++g_switches;
  });
  ASSERT_NE(tmq_ui_StartBackgroundTask(0), nullptr);
  tmq_ui_JoinBackgroundTask();
  EXPECT_EQ(g_switches, 1);
  // Still 1 from the first run: argument 0 does not call the loader.
  EXPECT_EQ(g_loads, 1);
  loc->slot[9] = savedLoc;
  rp->slot[20] = savedKey;
  rp->slot[23] = savedSwitch;
  tmq_ui_SetClosureLoader(nullptr);
  tmq_ui_JoinBackgroundTask();  // nothing to join
}

// The core's allocator is replaced by one that hands out a single 16-byte block and refuses
// anything larger, which shows that a refusal reaches the caller as null. Both the allocation and
// the release must pass 0 for keep.
TEST_F(PageServicesTest, QrCodeMemoryComesFromTheCoreUnderItsLock) {
  auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  ASSERT_NE(base, nullptr);
  static int allocs = 0, frees = 0;
  static uint8_t block[16];
  const auto savedAlloc = base->coreAlloc;
  const auto savedFree = base->coreFree;
  base->coreAlloc = [](uint32_t size, int keep) -> void* {
    EXPECT_EQ(keep, 0);
    ++allocs;
    return size <= sizeof(block) ? block : nullptr;
  };
  base->coreFree = [](void* b, int keep) {
    EXPECT_EQ(b, block);
    EXPECT_EQ(keep, 0);
    ++frees;
  };
  EXPECT_EQ(tmq_ui_Alloc(16), block);
  EXPECT_EQ(tmq_ui_Alloc(17), nullptr);
  // The core takes a 32-bit size, and 2 to the power 33 cut to 32 bits is 0, which the replacement
  // would gladly serve. The request must be refused before it gets there, so only two allocations
  // are counted below.
  EXPECT_EQ(tmq_ui_Alloc(size_t{1} << 33), nullptr) << "too large for the core's allocator";
  tmq_ui_Free(block);
  EXPECT_EQ(allocs, 2);
  EXPECT_EQ(frees, 1);
  // The module's table is shared, so its own functions have to return before another test
  // allocates.
  base->coreAlloc = savedAlloc;
  base->coreFree = savedFree;
}

// ---- caches and binders ----

TEST_F(PageServicesTest, CachingAPageFillsEverySlotFromThatPage) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle k1 = Open("K1_A.lay");
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(tmq_ui_CacheWidgets(a1), 0) << "the page given, not the top page";
  EXPECT_EQ(Caches()->widgets[0], W(a1, "btnZero")) << "slot 0 is filled";
  EXPECT_EQ(Caches()->widgets[5], W(a1, "btnReturn"));
  EXPECT_EQ(Caches()->widgets[399], nullptr);
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012005), W(a1, "btnReturn"));
  // Slot 0 holds btnZero, but it is not used for the answer, and the top page K1_A has no widget
  // with this id, so the result is null.
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012000), nullptr) << "2012000 always asks the top page";
  tmq_ui_ClearWidgetCache();
  // With the slots empty, the same id now falls through to the top page.
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012005), W(k1, "btnKey"));
}

// A bind first takes the id from its present holder, then gives it to the named widget, sets that
// widget's click handler, visibility and enabled state, and stores it in the id's cache slot.
// Without the first step two widgets of this page would answer to one id.
TEST_F(PageServicesTest, BindingStripsTheIdFromItsHolderOnTheTopPage) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle label = W(a1, "lblTitle"), ret = W(a1, "btnReturn");
  auto click = +[](TmqUiHandle) { return 3; };
  tmq_ui_BindWidget(2012005, a1, "lblTitle", click, 0, 0);
  EXPECT_EQ(ret->GetUserValue(ret), 0xFFFFFFFFu);
  EXPECT_EQ(label->GetUserValue(label), 2012005u);
  EXPECT_EQ(Caches()->widgets[5], label);
  EXPECT_EQ(tmq_ui_Ops(label)->IsVisible(label), 0);
  EXPECT_EQ(tmq_ui_Ops(label)->IsEnabled(label), 0);
  EXPECT_EQ(tmq_ui_Ops(label)->GetClickHandler(label), click);
  EXPECT_EQ(tmq_ui_FindWidgetById(a1, 2012005), label);
  // A name the page lacks still strips the id and leaves the cache alone.
  tmq_ui_BindWidget(2012005, a1, "btnMissing", nullptr, 1, 1);
  // After this failed bind no widget on the page carries 2012005, while slot 5 still points at the
  // label, so the cache and the page disagree until the next bind or clear.
  EXPECT_EQ(label->GetUserValue(label), 0xFFFFFFFFu);
  EXPECT_EQ(Caches()->widgets[5], label);
  // An id outside the range is set but not cached.
  tmq_ui_BindWidget(7, a1, "btnReturn", nullptr, 1, 1);
  EXPECT_EQ(ret->GetUserValue(ret), 7u);
  EXPECT_EQ(tmq_ui_GetWidgetByResId(7), ret);
  // Id 7 has no slot, so every slot is searched to show that btnReturn was not stored in a wrong
  // one.
  for (void* slot : Caches()->widgets) EXPECT_NE(slot, ret);
  tmq_ui_BindLayer(2013005, a1, "layPanel", 0);
  // Layer ids in the range are answered from the cache alone, so this result proves that the bind
  // filled the slot.
  EXPECT_EQ(tmq_ui_GetLayerByResId(2013005), L(a1, "layPanel"));
  EXPECT_EQ(tmq_ui_IsLayerVisible(2013005, nullptr), 0);
}

// The id is taken away on the top page K1_A but given out on A1. Afterwards both btnReturn and
// lblTitle on A1 carry 2012005, and the cache slot decides that the label answers.
TEST_F(PageServicesTest, TheReleaseLooksAtTheTopPageAndTheBindAtThePageGiven) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle k1 = Open("K1_A.lay");
  TmqUiHandle key = W(k1, "btnKey"), ret = W(a1, "btnReturn"), label = W(a1, "lblTitle");
  tmq_ui_BindWidget(2012005, a1, "lblTitle", nullptr, 1, 1);
  EXPECT_EQ(key->GetUserValue(key), 0xFFFFFFFFu) << "the top page's holder gives the id up";
  EXPECT_EQ(ret->GetUserValue(ret), 2012005u) << "the page bound on is not searched";
  EXPECT_EQ(label->GetUserValue(label), 2012005u);
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012005), label);
}

TEST_F(PageServicesTest, FocusGoesToTheNamedWidgetElseTheId) {
  TmqUiHandle a1 = Open("A1.lay");
  EXPECT_EQ(tmq_ui_FocusWidget(a1, 0, "btnMissing"), 0);
  tmq_ui_FocusWidget(a1, 2012400, nullptr);
  EXPECT_EQ(tmq_ui_PageOps(a1)->GetFocusedWidget(a1), W(a1, "btnBeyond"));
  // The id and the name point at different widgets, btnBeyond and btnReturn, and the name decides.
  tmq_ui_FocusWidget(a1, 2012400, "btnReturn");
  EXPECT_EQ(tmq_ui_PageOps(a1)->GetFocusedWidget(a1), W(a1, "btnReturn"));
}

TEST_F(PageServicesTest, GoBackPopsTheTopPage) {
  Open("A1.lay");
  Open("K1_A.lay");
  EXPECT_EQ(tmq_ui_GoBack(), 0);
  ASSERT_NE(tmq_ui_TopPage(), nullptr);
  EXPECT_STREQ(tmq_ui_Item(tmq_ui_TopPage())->name, "A1");
}

// One recorded call of the graphics module's copy function: the two windows, the source area and
// the target point. The area's right and bottom are the last pixels inside it, not one past them.
struct CopyCall {
  int from, to;
  TmqRect16 area;
  int32_t x, y;
};
std::vector<CopyCall> g_copies;

// The page is copied from window -1023 to -1022 and the label back the other way. The target point
// is the area's own top left corner, so the pixels keep their place.
TEST_F(PageServicesTest, AWidgetsAreaIsCopiedBetweenWindowsInPlace) {
  TmqUiHandle a1 = Open("A1.lay");
  auto* gfx = tmq_hc_Module<TmqGfxApi>(TMQ_ID_GFX);
  ASSERT_NE(gfx, nullptr);
  const TmqProc saved = gfx->slot[30];
  g_copies.clear();
  gfx->slot[30] = reinterpret_cast<TmqProc>(+[](int from, const TmqRect16* area, int to, const int32_t* point) {
    g_copies.push_back({from, to, *area, point[0], point[1]});
    return 0;
  });
  EXPECT_EQ(tmq_ui_CopyWidgetArea(a1, -1023, -1022), 0);
  EXPECT_EQ(tmq_ui_RestoreWidgetArea(W(a1, "lblTitle")), 0);
  // The slot is put back before the ASSERT below, which would leave the function early and let the
  // replacement stay in the shared table.
  gfx->slot[30] = saved;
  ASSERT_EQ(g_copies.size(), 2u);
  EXPECT_EQ(g_copies[0].from, -1023);
  EXPECT_EQ(g_copies[0].to, -1022);
  EXPECT_EQ(g_copies[0].area.right, 799);
  EXPECT_EQ(g_copies[0].area.bottom, 479);
  EXPECT_EQ(g_copies[1].from, -1022);
  EXPECT_EQ(g_copies[1].to, -1023);
  EXPECT_EQ(g_copies[1].area.left, 40);
  EXPECT_EQ(g_copies[1].area.top, 10);
  // The label is at (40, 10) and 100 by 20 in size, so its last pixels are 40 + 100 - 1 = 139 and
  // 10 + 20 - 1 = 29.
  EXPECT_EQ(g_copies[1].area.right, 139);
  EXPECT_EQ(g_copies[1].area.bottom, 29);
  EXPECT_EQ(g_copies[1].x, 40);
  EXPECT_EQ(g_copies[1].y, 10);
  EXPECT_EQ(tmq_ui_CopyWidgetArea(nullptr, -1023, -1022), -1);
}

// ---- lists ----

TmqItemViewOps* ViewOps(TmqUiHandle list, TmqUiHandle* view) {
  *view = reinterpret_cast<TmqListBoxOps*>(list)->GetItemView(list);
  // A handle points at the object's operation table, so the caller gets the same pointer twice:
  // typed, to call through, and plain, to pass as the first argument of those calls.
  return reinterpret_cast<TmqItemViewOps*>(*view);
}

// The result list of the page, set up with ten items and four rows.
TmqUiHandle ResultListOfTen(TmqUiHandle page) {
  // The page serves only to find the handle. The set-up call takes an id and no page, so the page
  // must be the one on top when this helper is used.
  TmqUiHandle list = tmq_ui_PageOps(page)->FindWidgetByName(page, "lstResult");
  EXPECT_NE(list, nullptr);
  tmq_ui_SetupListWidget(
      TMQ_UI_RESULT_LIST_ID, 4, +[] { return 10; }, nullptr, 0, 0, nullptr, nullptr, 0);
  return list;
}

TEST_F(PageServicesTest, ListSetUpSettlesAnUnsetRepeatIntervalInTheConfiguration) {
  TmqUiHandle d7 = Open("D7.lay");
  ASSERT_NE(d7, nullptr);
  TmqUiHandle list = W(d7, "lstResult");
  ASSERT_NE(list, nullptr);
  static int32_t items = 9;
  auto count = +[] { return items; };
  auto reader = +[](TmqUiEvent*) { return 0; };
  tmq_ui_SetupListWidget(TMQ_UI_RESULT_LIST_ID, 3, count, nullptr, 0, 0, nullptr, reader, 1);
  // The fixture's configuration is all zeros, and a repeat interval of 0 counts as unset: the
  // set-up takes 300 and writes it to the configuration as well as to the item view.
  EXPECT_EQ(rd_u16(config_.data() + hmi_ui_cfg::kListRepeat), 300);
  TmqItemView* view = static_cast<TmqItemView*>(reinterpret_cast<TmqListBoxOps*>(list)->GetItemView(list)->instance);
  EXPECT_EQ(view->repeatInterval, 300);
  EXPECT_EQ(static_cast<TmqListBox*>(list->instance)->shownRows, 3);
  EXPECT_EQ(tmq_ui_ItemViewGetCount(reinterpret_cast<TmqListBoxOps*>(list)->GetItemView(list)), 9);
  EXPECT_NE(tmq_ui_ListIsInnerMode(list), 0);
  // An interval that is already configured is kept and passed on to the view, not replaced by 300.
  wr_u16(config_.data() + hmi_ui_cfg::kListRepeat, 120);
  tmq_ui_SetupListWidget(TMQ_UI_RESULT_LIST_ID, 2, count, nullptr, 0, 0, nullptr, reader, 0);
  EXPECT_EQ(view->repeatInterval, 120);
  tmq_ui_SetupListWidget(2012999, 2, count, nullptr, 0, 0, nullptr, reader, 0);  // no such list: nothing
}

TEST_F(PageServicesTest, ScrollingToACountKeepsTheLastPageFull) {
  TmqUiHandle d7 = Open("D7.lay");
  TmqUiHandle list = ResultListOfTen(d7);
  TmqUiHandle v = nullptr;
  TmqItemViewOps* view = ViewOps(list, &v);
  // The list's refresh at the end brings a shown list back to its first page;
  // a hidden one keeps the top row the scroll gave it.
  tmq_ui_Ops(list)->SetVisible(list, 0);
  // The new top row is the old one, but at most count less page size and at least 0. With 4 rows a
  // page, top 3 of 5 items moves to 5 - 4 = 1, top 5 of 10 stays, as 6 is the limit, and 3 items
  // give -1, raised to 0.
  struct Case {
    int32_t top, count, expected;
  };
  for (const Case& c : {Case{3, 5, 1}, Case{0, 10, 0}, Case{5, 10, 5}, Case{2, 3, 0}}) {
    // The top row and page size are written straight into the instance, so that each case starts
    // from a known state whatever the case before it left.
    static_cast<TmqItemView*>(v->instance)->firstIndex = c.top;
    static_cast<TmqItemView*>(v->instance)->pageSize = 4;
    tmq_ui_ScrollListToItem(-1, c.count);
    EXPECT_EQ(view->GetFirstIndex(v), c.expected) << c.top << " " << c.count;
  }
  tmq_ui_Ops(list)->SetVisible(list, 1);
  tmq_ui_ScrollListToItem(-1, 5);
  EXPECT_EQ(view->GetFirstIndex(v), 0);
  EXPECT_EQ(tmq_ui_ScrollListToItem(2012999, 5), 0);
}

TEST_F(PageServicesTest, ResultSelectionRemembersTheRowsAndPicksTheScrollPictures) {
  TmqUiHandle d7 = Open("D7.lay");
  TmqUiHandle list = W(d7, "lstResult");
  TmqUiHandle v = nullptr;
  TmqItemViewOps* view = ViewOps(list, &v);
  TmqUiHandle up = view->GetPageUpButton(v), down = view->GetPageDownButton(v);
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(tmq_ui_GetListFallbackRows(), 2);
  struct Case {
    int32_t rows;
    uint32_t upPicture, downPicture;
  };
  // The row count is compared with the compact count, 2 at first: an equal count gives the
  // pictures from 50020 and 50030, another one those from 63050 and 63060. Each is the first of
  // four, so the disabled picture is 3 higher.
  for (const Case& c : {Case{2, 50020, 50030}, Case{4, 63050, 63060}}) {
    tmq_ui_SelectResultItem(c.rows);
    EXPECT_EQ(tmq_ui_GetResultCount(), c.rows);
    EXPECT_EQ(*tmq_ui_PageWord(TMQ_UI_RESULT_ROWS_WORD), c.rows);
    EXPECT_EQ(Picture(up), c.upPicture);
    EXPECT_EQ(ButtonPicture(up, 3), c.upPicture + 3);
    EXPECT_EQ(Picture(down), c.downPicture);
    EXPECT_EQ(static_cast<TmqListBox*>(list->instance)->shownRows, c.rows);
  }
  // The setter returns the address of the stored count. With the compact count now 4, selecting 4
  // rows has to bring back the 50020 pictures.
  intptr_t* word = tmq_ui_SetListFallbackRows(4);
  EXPECT_EQ(*word, 4);
  tmq_ui_SelectResultItem(4);
  EXPECT_EQ(Picture(up), 50020u) << "the compact count now is 4";
  EXPECT_EQ(tmq_ui_GetListCurrentItem(TMQ_UI_RESULT_LIST_ID, 0), 4);
  EXPECT_EQ(tmq_ui_GetListCurrentItem(TMQ_UI_RESULT_LIST_ID, 1), 4) << "the item view's row capacity";
  tmq_ui_SetListFallbackRows(-2);
  EXPECT_EQ(tmq_ui_GetListCurrentItem(2012999, 1), -2) << "no list: the compact count, signed";
  // Puts back the count of 2 that the test found at its start.
  tmq_ui_SetListFallbackRows(2);
}

// Three cases in turn: without key focus the call leaves the current index at 3, with key focus it
// sets it to -1 whatever item is asked for, and under one engine name it sets the index asked for.
TEST_F(PageServicesTest, TheListTopItemIsClearedOnlyWhenKeysDriveTheHmi) {
  TmqUiHandle d7 = Open("D7.lay");
  TmqUiHandle list = ResultListOfTen(d7);
  auto* ops = reinterpret_cast<TmqListBoxOps*>(list);
  ops->SetCurrentIndex(list, 3);
  tmq_ui_SetListTopItem(-1, 5);
  EXPECT_EQ(ops->GetCurrentIndex(list), 3);
  config_[hmi_ui_cfg::kKeyFocus] = 1;
  tmq_ui_SetListTopItem(-1, 5);
  EXPECT_EQ(ops->GetCurrentIndex(list), -1);
  // Key focus is switched off again so that the last call depends on the engine name alone.
  config_[hmi_ui_cfg::kKeyFocus] = 0;
  // The name may be null, which a std::string cannot be built from, so an empty string is kept in
  // its place. TearDown does not reset the name, hence the restore at the end.
  const std::string saved = tmq_sys_EngineName() ? tmq_sys_EngineName() : "";
  tmq_sys_SetEngineName("V5D002G003");
  tmq_ui_SetListTopItem(-1, 5);
  EXPECT_EQ(ops->GetCurrentIndex(list), 5) << "this scheme's build sets the index";
  tmq_sys_SetEngineName(saved.c_str());
}

TEST_F(PageServicesTest, TheResultListIsRefreshedThroughTheCacheAndTakesAnItemHandler) {
  TmqUiHandle d7 = Open("D7.lay");
  TmqUiHandle list = ResultListOfTen(d7);
  auto* ops = reinterpret_cast<TmqListBoxOps*>(list);
  TmqUiHandle v = nullptr;
  TmqItemViewOps* view = ViewOps(list, &v);
  // The list starts with item 6 current and row 4 on top, so the refresh has something to undo: no
  // current item and the first row on top.
  ops->SetCurrentIndex(list, 6);
  view->SetFirstIndex(v, 4);
  tmq_ui_RefreshResultList();
  EXPECT_EQ(ops->GetCurrentIndex(list), -1);
  EXPECT_EQ(view->GetFirstIndex(v), 0);
  auto handler = +[](uint32_t, int32_t, int32_t, int32_t) { return 1; };
  tmq_ui_SetListItemHandler(TMQ_UI_RESULT_LIST_ID, handler);
  EXPECT_EQ(static_cast<TmqItemView*>(v->instance)->pageHandler, handler);
  EXPECT_EQ(tmq_ui_SetListItemHandler(2012006, handler), 0) << "a label is not a list";
  // Without a text scroller in the list nothing is started.
  EXPECT_EQ(tmq_ui_StartResultListMarquee(d7), 0);
  EXPECT_EQ(tmq_ui_StartResultListMarquee(nullptr), 0);
}

TEST_F(PageServicesTest, ChildrenAreFoundInsideLayersOnly) {
  TmqUiHandle a1 = Open("A1.lay");
  // The search stays within the layer given: lblPanel is in layPanel, btnReturn is in layMain and
  // so is not found. A label has no children and does not find itself either.
  EXPECT_EQ(tmq_ui_FindChildByName(L(a1, "layPanel"), "lblPanel"), W(a1, "lblPanel"));
  EXPECT_EQ(tmq_ui_FindChildByName(L(a1, "layPanel"), "btnReturn"), nullptr);
  EXPECT_EQ(tmq_ui_FindChildByName(W(a1, "lblTitle"), "lblTitle"), nullptr);
  EXPECT_EQ(tmq_ui_FindChildByName(nullptr, "lblPanel"), nullptr);
}

TEST_F(PageServicesTest, ARowsWidgetsAreFoundInItsContentLayer) {
  // A list row is a state button over its own copy of the row layer: the
  // pages fill a row's labels by name.
  TmqUiHandle d7 = Open("D7.lay");
  TmqUiHandle list = W(d7, "lstResult");
  ASSERT_NE(list, nullptr);
  TmqUiHandle first = tmq_ui_ListRowOfIndex(list, 0), second = tmq_ui_ListRowOfIndex(list, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  TmqUiHandle a = tmq_ui_FindChildByName(first, "lblRow"), b = tmq_ui_FindChildByName(second, "lblRow");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Two separate widgets of the same name: if the rows shared one layer, filling the second would
  // overwrite the first.
  EXPECT_NE(a, b);
  // A row's first child is its content layer, so searching the row and searching that layer must
  // end at the same label.
  EXPECT_EQ(a, tmq_ui_FindChildByName(reinterpret_cast<TmqStateButtonOps*>(first)->GetFirstChild(first), "lblRow"));
  EXPECT_EQ(tmq_ui_FindChildByName(first, "lblPanel"), nullptr);
}

// ---- text colours ----

TEST_F(PageServicesTest, TextColoursAreSavedByRowAndColumnAndRestored) {
  TmqUiHandle a1 = Open("A1.lay");
  TmqUiHandle label = W(a1, "lblTitle");
  auto* t = reinterpret_cast<TmqTextElementOps*>(label);
  // A successful save returns the column, here 9. The table has 60 rows of 10 columns, so row 59,
  // column 9 is its last entry: 59 x 10 + 9 = 599.
  EXPECT_EQ(tmq_ui_SaveTextColour(nullptr, 2012006, nullptr, 59, 9), 9);
  EXPECT_EQ(tmq_ui_GetSavedTextColour(59, 9), 0x000011u);
  EXPECT_EQ(*tmq_ui_PageWord(599), 0x000011) << "row x 10 + column of block 4";
  // The pages' words of block 4 reach past word 599: the block must not run
  // into the records carved after it.
  EXPECT_LE(reinterpret_cast<uint8_t*>(tmq_ui_PageWord(TMQ_HMI_PAGE_WORDS - 1) + 1),
            reinterpret_cast<uint8_t*>(tmq_hmi_PagesB()));
  EXPECT_EQ(tmq_ui_PageWord(TMQ_HMI_PAGE_WORDS), nullptr);
  // Highlighting copies the label's third colour, 0x000033, over its first. The first one is then
  // lost from the label, which is why it has to be saved beforehand.
  tmq_ui_HighlightText(nullptr, 0, "lblTitle");
  EXPECT_EQ(t->colours[0].get(label), 0x000033u);
  tmq_ui_SetTextColour(label, 0, nullptr, tmq_ui_GetSavedTextColour(59, 9));
  EXPECT_EQ(t->colours[0].get(label), 0x000011u);
  EXPECT_EQ(tmq_ui_SaveTextColour(nullptr, 0, "lblMissing", 9, 4), 0);
  // Row 60 would be word 600, past the 600 entries numbered 0 to 599.
  EXPECT_EQ(tmq_ui_SaveTextColour(label, 0, nullptr, 60, 0), 0) << "beyond the table: nothing stored";
  // The column has a limit of its own: 9 x 10 + 10 = 100 lies within the table but is the word of
  // row 10, column 0.
  EXPECT_EQ(tmq_ui_GetSavedTextColour(9, 10), 0u);
  EXPECT_EQ(tmq_ui_HighlightText(nullptr, 0, "imgMark"), 0) << "not a text element";
}

// Users of this table reach a service by its slot number, so the numbers are part of the contract:
// moving a function to another slot would make them call a different one.
TEST_F(PageServicesTest, TheServiceTableCarriesThePageServices) {
  auto* services = static_cast<TmqHmiServiceApi*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_SERVICES));
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->slot[18], reinterpret_cast<TmqFn>(&tmq_ui_GetWidgetByResId));
  EXPECT_EQ(services->slot[19], reinterpret_cast<TmqFn>(&tmq_ui_GetLayerByResId));
  EXPECT_EQ(services->slot[26], reinterpret_cast<TmqFn>(&tmq_ui_BindWidget));
  EXPECT_EQ(services->slot[27], reinterpret_cast<TmqFn>(&tmq_ui_FocusWidget));
  EXPECT_EQ(services->slot[59], reinterpret_cast<TmqFn>(&tmq_ui_SetupListWidget));
  EXPECT_EQ(services->slot[66], reinterpret_cast<TmqFn>(&tmq_ui_SetListFallbackRows));
}

}  // namespace
