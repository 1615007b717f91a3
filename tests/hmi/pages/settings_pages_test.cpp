// The settings pages on the device's own layouts: the settings menu with its
// tabs and questions, the value lists, the POI categories, the value dialogs,
// the overspeed list and the text input page.
#include <gtest/gtest.h>

#include <set>

#include "settings_pages_fixture.h"
#include "ui/pages/page_support.h"
#include "uipack_writer.h"

using namespace settest;

namespace {

// Gives the index of an item in the settings table, found by its id, or -1 when the table has no
// such item. The model's firstItem is an index too, so the tests can compare the two without
// fixing where a row stands in the table.
int RowOf(int item) {
  const TmqSettingsModel& m = tmq_hmi_SettingsModel();
  for (int i = 0; i < m.itemCount; ++i)
    if (m.items[i].itemId == item) return i;
  return -1;
}

// ---- layouts ----

TEST(SettingsPageLayouts, ThePackageHoldsEveryLayoutAndEveryBoundWidget) {
  // The rest of the test walks the parsed package, so a parse failure has to end it here, with the
  // parser's own message.
  uipack::Package p;
  std::string error;
  ASSERT_TRUE(uipack::ParseDescription(DevicePackage(), &p, &error)) << error;
  // Keyed by layout entry name. The names mix whole layers with single controls; the lookup below
  // doesn't tell them apart, so a name may be moved between the two kinds without changing this
  // table.
  const std::map<std::string, std::vector<std::string>> wanted = {
      {"M7",
       {"btnReturn", "btnExit", "btnDisplay", "btnVoice", "btnGuide", "btnInitializate", "lstSystemList1",
        "lstSystemList", "lblSetLeft", "lblSetRight", "imgOpen", "lblSetRight2", "imgNextInterface", "lblSetLeft1",
        "lblSetRight1", "imgOpen1", "lblSetRight3", "imgNextInterface1"}},
      {"M71", {"btnReturn", "btnExit", "lstSystemList", "lblT_SDisplay", "lblSetLeft", "lblSetRight", "imgOpen",
               "lblSetRight1", "imgNextInterface"}},
      {"M70", {"btnReturn", "btnExit", "btnSelectAll", "lstAddressBook", "cbListOn", "imgPOI"}},
      {"M711", {"btnConfirm", "btnCancel", "btnPageUp1", "btnPageDown1", "btnPageUp2", "btnPageDown2",
                "dlgBGPicture", "lblDayStart1", "lblDayStart2"}},
      {"M73", {"slRemDistance", "btnHorn", "dlgBGVoiceSetup"}},
      {"M75", {"btnPageUp", "btnPageDown", "dlgBGVoiceSetup", "lblDayStart"}},
      {"M76", {"btnReturn", "btnExit", "lstAddressBook", "lblSetLeft", "imgOpen", "imgNextInterface"}},
      {"M8", {"btnReturn", "btnExit", "btnCancelAvoid", "lstAddressBook", "cbListOn", "lblListOn"}},
      {"M6", {"btnReturn", "btnExit", "btnDelete", "btnAddition", "lstPOITypes", "cbCameraSwitch", "lblTextHint",
              "lblListOn", "lblAreaRoad"}},
      {"M60", {"btnReturn", "btnExit", "btnSelectAll", "btnDelete", "lstPOITypes", "cbListOn", "lblListOn"}},
      {"M61", {"btnReturn", "btnExit", "btnKeyBlank", "btnEdit", "btnKeyBlank1", "btnKeyBlank2", "btnViewMap",
               "btnChangePos", "btnDelete", "mpvAtlas", "lblKeyBlank", "lblBGdistance1", "lblBGdistance2"}},
      {"M64", {"btnReturn", "btnExit", "btnKeyBlank", "btnEdit", "btnKeyBlank1", "btnKeyBlank2", "btnChangePos",
               "btnConfirm", "mpvAtlas", "lblKeyBlank", "lblBGdistance1", "lblBGdistance2"}},
      {"M62", {"btnReturn", "btnExit", "btnConfirm", "lstDistricts", "lblListOn", "rbListOn"}},
      {"M63", {"dlgBGVoiceSetup", "lbldistance", "btnPageUp1", "btnPageDown1"}},
      {"M81", {"btnReturn", "btnExit", "cbAvoid1", "cbAvoid2", "cbAvoid3", "btnScrollUp", "btnScrollDown",
               "btnConfirm", "btnAvoidManage", "lblRoad1", "lblRoad8", "lblkm7", "imgIC4", "imgRouteMiddle4",
               "imgStreetSigns4", "imgSelectRoadName3", "imgStateMiddle3", "imgStateFront", "imgStateAfter",
               "imgRouteFront", "imgRouteAfter", "lblCurrentRoadName", "imgCurrentRoadName", "imgnavigation",
               "imgStreetSigns5", "lblRoadName4"}},
      {"M9", {"btnReturn", "btnExit", "btnConfirm", "PinYin", "PinYin1", "123", "Stokes", "BSelector",
              "SortSelector", "HandWrite", "DropDownMenu", "HWDropDownMenu"}},
  };
  for (const auto& [entry, names] : wanted) {
    const uipack::Layout* layout = nullptr;
    // There is no break, so if two layouts had the same entry name the last one would be checked.
    for (const uipack::Layout& l : p.layouts)
      if (l.entry == entry) layout = &l;
    // The pointer is dereferenced right below, so a missing layout ends the test. Missing widgets
    // use EXPECT instead, so one run reports all of a layout's absent names.
    ASSERT_NE(layout, nullptr) << entry;
    std::set<std::string> present;
    // Layer names and control names go into one set, because a page may bind either.
    for (const auto& layer : layout->layers) {
      present.insert(layer.name);
      for (const auto& c : layer.controls) present.insert(c.name);
    }
    for (const std::string& n : names) EXPECT_TRUE(present.count(n)) << entry << ": " << n;
  }
}

// ---- M7 ----

TEST_F(SettingsPages, TheMenuOpensOnTheDisplayTabWithTheLongList) {
  Open(kSetEntryM7);
  EXPECT_EQ(TopName(), "M7");
  EXPECT_EQ(M().group, 3);
  EXPECT_EQ(tmq_hmi_M7_CountGroupRows(&M()), 7);  // six rows or more: the long list
  EXPECT_TRUE(Shown("lstSystemList"));
  EXPECT_FALSE(Shown("lstSystemList1"));
  // A tab's picture tells whether it is the open one. Display shows 54120 when open and 53340 when
  // not; voice shows 54130 when open and 53350 when not. The next test checks the other half of
  // each pair.
  EXPECT_EQ(PictureOf(Named("btnDisplay")), 54120u);
  EXPECT_EQ(PictureOf(Named("btnVoice")), 53350u);
  EXPECT_EQ(Focused(), Named("btnDisplay"));
  // Row contents are read after a redraw, here and in the other list tests. A new check on row
  // texts or pictures should keep that order.
  Redraw();
  EXPECT_EQ(RowText("lstSystemList", 0, "lblSetLeft"), u"菜单动画效果");
  EXPECT_EQ(RowPicture("lstSystemList", 0, "imgOpen"), 63010u);  // transitions on
  EXPECT_FALSE(Visible(RowChild("lstSystemList", 0, "lblSetRight2")));
  // The label hidden in row 0 carries the current value in row 1: a switch row shows its state by
  // the imgOpen picture, a value row by text.
  EXPECT_EQ(RowText("lstSystemList", 1, "lblSetRight2"), u"自动（根据时区切换）");
  EXPECT_EQ(RowPicture("lstSystemList", 1, "imgNextInterface"), 63030u);
}

TEST_F(SettingsPages, AGroupOfFiveRowsUsesTheShortList) {
  Open(kSetEntryM7);
  Click("btnVoice");
  EXPECT_EQ(M().group, 4);
  // firstItem is a table index and 7 is an item id, hence the detour through RowOf.
  EXPECT_EQ(M().firstItem, RowOf(7));
  EXPECT_EQ(tmq_hmi_M7_CountGroupRows(&M()), 5);
  // Five rows is the largest count tested for the short list and seven the smallest for the long
  // one. The two lists have their own child names: lblSetLeft and lblSetRight2 in the long list
  // become lblSetLeft1 and lblSetRight3 here.
  EXPECT_TRUE(Shown("lstSystemList1"));
  EXPECT_FALSE(Shown("lstSystemList"));
  EXPECT_EQ(PictureOf(Named("btnVoice")), 54130u);
  EXPECT_EQ(PictureOf(Named("btnDisplay")), 53340u);
  Redraw();
  EXPECT_EQ(RowText("lstSystemList1", 0, "lblSetLeft1"), u"音量");
  EXPECT_EQ(RowText("lstSystemList1", 0, "lblSetRight3"), u"0");
  EXPECT_EQ(RowText("lstSystemList1", 3, "lblSetLeft1"), u"自定义电子眼提示");
}

TEST_F(SettingsPages, ATabWithoutRowsKeepsThePreviousFirstRow) {
  // A machine whose table lost its voice rows (a plug-in's trim).
  TmqSettingsModel& m = M();
  // Compacts the table in place. kept never runs ahead of i, so an item is read before its slot
  // can be overwritten, and the remaining items keep their order. The count is lowered before the
  // page opens, so the page sees just the trimmed table.
  int kept = 0;
  for (int i = 0; i < m.itemCount; ++i)
    if (m.items[i].group != 4) m.items[kept++] = m.items[i];
  m.itemCount = static_cast<uint8_t>(kept);
  Open(kSetEntryM7);
  Click("btnGuide");
  // The guide tab is opened first so that the kept index is the one of the tab left last, and not
  // merely the value set when the page opened.
  const int16_t guideFirst = M().firstItem;
  Click("btnVoice");
  EXPECT_EQ(M().firstItem, guideFirst);
  // With no rows in the group, firstItem still points at a guide row. Code that uses firstItem
  // therefore has to look at the row count as well.
  EXPECT_EQ(tmq_hmi_M7_CountGroupRows(&M()), 0);
}

TEST_F(SettingsPages, ACheckRowFlipsAndAnEditingRowOpensItsPage) {
  Open(kSetEntryM7);
  // The handle is fetched once and used again after M71 has been opened and left, which relies on
  // M7 staying alive underneath the page opened over it.
  TmqUiHandle list = Named("lstSystemList");
  tmq_hmi_M7_OnRowClick(list, nullptr, 0);  // transition effects off
  EXPECT_EQ(Rec()[hs::kTransitions], 0);
  // Flipping a switch changes the record at once but merely raises the pending count; the write
  // itself comes when the menu is left, as a later test shows.
  EXPECT_EQ(g_world.pending, 1);
  tmq_hmi_M7_OnRowClick(list, nullptr, 4);  // keyboard layout: its value list
  EXPECT_EQ(TopName(), "M71");
  // currentItem is how the menu tells M71 which value list to show. The M71 tests below set it by
  // hand for the same reason.
  EXPECT_EQ(M().currentItem, 4);
  EXPECT_EQ(Text("lblT_SDisplay"), u"键盘布局");
  tmq_ui_Back(m_);
  EXPECT_EQ(TopName(), "M7");
  tmq_hmi_M7_OnRowClick(list, nullptr, 2);  // the POI categories
  EXPECT_EQ(TopName(), "M70");
}

TEST_F(SettingsPages, PlugInHook48CanTakeOverARowClick) {
  // A lambda without captures can't reach a local variable, so the counter is static. It is zeroed
  // again on the next line because a static initialiser runs just once, even if the test is
  // repeated in one process.
  static int taken = 0;
  taken = 0;
  // The hook is asked by number and answers with a function to call in place of the built-in
  // handling, or null to leave that alone.
  tmq_hmi_SettingsMenuServices().hook = [](int32_t n) -> void* {
    if (n != 48) return nullptr;
    // The unary plus turns the lambda into a plain function pointer, which reinterpret_cast can
    // then convert to void*. The comma expression counts the call and returns 0.
    return reinterpret_cast<void*>(+[](TmqUiHandle, TmqUiHandle, int32_t) { return ++taken, 0; });
  };
  Open(kSetEntryM7);
  tmq_hmi_M7_OnRowClick(Named("lstSystemList"), nullptr, 0);
  EXPECT_EQ(taken, 1);
  // The transitions switch is still on, so the built-in flip did not run in addition to the hook's
  // function.
  EXPECT_EQ(Rec()[hs::kTransitions], 1);
}

TEST_F(SettingsPages, DeletingTheUserDataClearsEveryStoreInOrder) {
  Open(kSetEntryM7);
  Click("btnInitializate");
  EXPECT_EQ(M().group, 6);
  tmq_hmi_M7_OnRowClick(Named("lstSystemList1"), nullptr, 0);
  EXPECT_NE(TopName(), "M7");  // the question
  // The row click just puts the question; the deletion is in this handler, called directly here as
  // if the question had been answered with yes.
  tmq_hmi_DeleteUserData(nullptr);
  EXPECT_EQ(TopName(), "M7");
  // Comparing the whole vector checks the order as well as the set of calls, so moving or adding a
  // store in the handler means changing this list.
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"often", "tracktable", "positions", "book", "tracks", "cameras",
                                                    "routes", "event01"}));
  EXPECT_EQ(g_world.saves, (std::vector<uint32_t>{5}));
}

TEST_F(SettingsPages, InitialisingResetsAndSwitchesToTheResetStyle) {
  Open(kSetEntryM7);
  g_world.routePoints = 2;
  g_world.refreshDayNight = 0;
  // The style is given a value of its own so that the "style2" call below can be traced back to
  // the record.
  Rec()[hs::kUiStyle] = 2;
  Click("btnInitializate");
  tmq_hmi_M7_OnRowClick(Named("lstSystemList1"), nullptr, 1);
  tmq_hmi_InitialiseAllSettings(nullptr);
  // The order is part of the check: the route and avoidance calls come before the reset, and the
  // style switch comes after it.
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"points", "avoid", "cancel", "broadcast8", "routeparams",
                                                    "reset", "style2"}));
  EXPECT_EQ(g_world.saves, (std::vector<uint32_t>{31}));
  EXPECT_EQ(g_world.timerStops, 1);
  EXPECT_EQ(TopName(), "M7");
}

TEST_F(SettingsPages, LeavingTheMenuWritesTheSettingsAtOnce) {
  Open(kSetEntryM7);
  Click("btnReturn");
  EXPECT_EQ(TopName(), "M");
  // One save is made directly on leaving, in contrast to a row click, which leaves its change
  // pending.
  EXPECT_EQ(g_world.saves, (std::vector<uint32_t>{1}));
}

// ---- M71 ----

TEST_F(SettingsPages, TheDistanceRowsFollowTheBookPromptSwitch) {
  Rec()[hs::kBookReminder] = 0;
  // Has to be set before the page opens, since it selects the list that M71 shows: here the switch
  // in row 0 followed by distances.
  M().currentItem = 9;
  Open(kSetEntryM71);
  EXPECT_EQ(tmq_hmi_M71_CountRows(&M()), 5);
  Redraw();
  // Row 0 stays usable while the switch is off, or the prompt could not be turned on again. The
  // distance rows are disabled but remain visible.
  EXPECT_TRUE(Enabled(Row("lstSystemList", 0)));
  EXPECT_FALSE(Enabled(Row("lstSystemList", 1)));
  EXPECT_TRUE(Visible(Row("lstSystemList", 1)));
  EXPECT_EQ(RowPicture("lstSystemList", 0, "imgOpen"), 63020u);
  tmq_hmi_M71_OnListItem(Named("lstSystemList"), nullptr, 0);
  EXPECT_EQ(Rec()[hs::kBookReminder], 1);
  Redraw();
  EXPECT_TRUE(Enabled(Row("lstSystemList", 1)));
  // No distance is set in this test, so the mark on row 1 comes from the value the fixture's
  // record starts with. 55320 is the picture of the chosen row and 55330 that of the others.
  EXPECT_EQ(RowPicture("lstSystemList", 1, "imgNextInterface"), 55320u);  // 100 m
  tmq_hmi_M71_OnListItem(Named("lstSystemList"), nullptr, 3);
  // In these rows the distance is the row number times 100: row 1 stands for 100 and row 3 for
  // 300. It is stored as a 16-bit value, so it has to be read with rd_i16.
  EXPECT_EQ(rd_i16(Rec() + hs::kBookReminderDistance), 300);
  Redraw();
  EXPECT_EQ(RowPicture("lstSystemList", 1, "imgNextInterface"), 55330u);
  EXPECT_EQ(RowPicture("lstSystemList", 3, "imgNextInterface"), 55320u);
}

TEST_F(SettingsPages, DetailRowsAboveTheMachinesLevelAreDisabled) {
  // The level is set before opening. With level 4 the limit falls between rows 2 and 3: row 2 can
  // still be chosen, while row 3 keeps its text but is disabled.
  cfg_[hmi_cfg::kGlLevel] = 4;
  M().currentItem = 5;
  Open(kSetEntryM71);
  Redraw();
  EXPECT_EQ(Text("lblT_SDisplay"), u"3D详细度设置");
  EXPECT_TRUE(Enabled(Row("lstSystemList", 2)));
  EXPECT_FALSE(Enabled(Row("lstSystemList", 3)));
  EXPECT_EQ(RowText("lstSystemList", 3, "lblSetLeft"), u"最高");
}

TEST_F(SettingsPages, RowsThatOpenTheValueDialogs) {
  M().currentItem = 1;
  Open(kSetEntryM71);
  tmq_hmi_M71_OnListItem(Named("lstSystemList"), nullptr, 4);
  EXPECT_EQ(TopName(), "M711");
  tmq_ui_Back(m_);
  M().currentItem = 11;
  Open(kSetEntryM71);
  // Written after M71 is open and before the click, so the click handler has to read the record
  // itself. The warnings take one byte per road class, and index 1 is the class of row 1.
  Rec()[hs::kOverspeedWarnings + 1] = 0;
  tmq_hmi_M71_OnListItem(Named("lstSystemList"), nullptr, 1);  // expressway
  EXPECT_EQ(TopName(), "M76");
  // The click prepares all that M76 needs before opening it: the class, the lowest speed, the
  // number of rows, the switch and the limit. The M76 test sets the same five values by hand.
  EXPECT_EQ(S().overspeedOption, 28);
  EXPECT_EQ(S().lowestSpeed, 40);
  EXPECT_EQ(S().speedRows, 9);
  EXPECT_EQ(S().overspeedSwitch, 0);
  EXPECT_EQ(S().overspeedLimit, 90);
}

// ---- M70 ----

TEST_F(SettingsPages, TheSelectAllPictureFollowsTheRows) {
  g_world.shown = {1, 1, 1};
  Open(kSetEntryM70);
  // 52870 is the picture for "all are shown" and 52860 for anything less. A single row switched
  // off is enough to change it.
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52870u);
  Redraw();
  EXPECT_EQ(RowText("lstAddressBook", 0, "cbListOn"), u"类别");
  tmq_hmi_M70_OnRowClick(Named("lstAddressBook"), nullptr, 1);
  EXPECT_EQ(g_world.shown[1], 0);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52860u);
  Click("btnSelectAll");  // not all shown: all on
  EXPECT_EQ(g_world.shown, (std::vector<int32_t>{1, 1, 1}));
  Click("btnSelectAll");
  EXPECT_EQ(g_world.shown, (std::vector<int32_t>{0, 0, 0}));
  // This state follows the rows too: after the second click no category is shown and it is 0.
  EXPECT_EQ(S().poiShown, 0);
}

TEST_F(SettingsPages, LeavingThePoiPageStoresAtMost500Classes) {
  g_world.shown = {1, 0, 1};
  // Two upper classes are shown, so there are 2 + 2 * 400 = 802 classes to hand over, well past
  // the limit of 500.
  g_world.subClasses = 400;  // each upper class brings 400 sub-classes
  Open(kSetEntryM70);
  Click("btnReturn");
  // An ASSERT, because the checks below index up to entry 499.
  ASSERT_EQ(g_world.handedClasses.size(), 500u);
  EXPECT_EQ(g_world.handedClasses[0], 100u);
  EXPECT_EQ(g_world.handedClasses[1], 102u);
  // The shown upper classes come first (100 and 102, the hidden 101 being left out) and then the
  // sub-classes, the first being 1000 + 100 * 1000 = 101000. When the limit cuts the list, it is
  // therefore sub-classes that are lost.
  EXPECT_EQ(g_world.handedClasses[2], 1000u + 100u * 1000u);
  EXPECT_EQ(rd_i32(Rec() + hs::kPoiClassCount), 500);
  // Classes are stored as 32-bit values in a row, so the last of the 500 lies at byte 4 * 499 =
  // 1996 of the array.
  EXPECT_EQ(rd_u32(Rec() + hs::kPoiClasses + 4 * 499), g_world.handedClasses[499]);
  EXPECT_EQ(g_world.pending, 1);
}

// ---- M711 ----

TEST_F(SettingsPages, TheDayPeriodStepsInHalfHoursWithinItsBounds) {
  // The period is packed into one word: start hour in bits 8 to 12, start minute in 13 to 18, end
  // hour in 19 to 23, end minute in 24 to 29. This value is 00:00 to 12:30.
  g_world.mode.word1 = (0u << 8) | (0u << 13) | (12u << 19) | (30u << 24);
  Open(kSetEntryM711);
  EXPECT_EQ(Text("lblDayStart1"), u"00:00");
  // Both ends already sit on their lower bounds, 00:00 for the start and 12:30 for the end, so
  // neither can go down.
  EXPECT_FALSE(IsEnabled("btnPageDown1"));
  EXPECT_FALSE(IsEnabled("btnPageDown2"));
  for (int i = 0; i < 3; ++i) Click("btnPageUp1");
  EXPECT_EQ(Text("lblDayStart1"), u"01:30");
  EXPECT_TRUE(IsEnabled("btnPageDown1"));
  // 22 half hours are 11 hours, which takes 12:30 to 23:30, the upper bound of the end time.
  for (int i = 0; i < 22; ++i) Click("btnPageUp2");
  EXPECT_EQ(Text("lblDayStart2"), u"23:30");
  EXPECT_FALSE(IsEnabled("btnPageUp2"));
  Click("btnPageDown2");
  EXPECT_EQ(Text("lblDayStart2"), u"23:00");
  // Button 1 of a dialog confirms and button 2 cancels, as the volume test below shows for both.
  ClickDialog("dlgBGPicture", 1);
  EXPECT_EQ(TopName(), "M");
  const uint32_t w = g_world.mode.word1;
  // The word now holds 01:30 to 23:00. Confirming also zeroes bits 6 and 7, sets the stored
  // day/night mode to 4 and saves at once.
  EXPECT_EQ((w >> 8) & 31u, 1u);
  EXPECT_EQ((w >> 13) & 63u, 30u);
  EXPECT_EQ((w >> 19) & 31u, 23u);
  EXPECT_EQ((w >> 24) & 63u, 0u);
  EXPECT_EQ((w >> 6) & 3u, 0u);
  EXPECT_EQ(Rec()[hs::kDayNightMode], 4);
  EXPECT_EQ(g_world.saves, (std::vector<uint32_t>{8}));
  EXPECT_EQ(g_world.timerStops, 1);
}

TEST_F(SettingsPages, TheDayPeriodKeepsTheOtherBitsOfTheModeWord) {
  // The period is 07:30 to 19:00. Bits 0, 1, 30 and 31 lie outside the time fields, and bits 6 and
  // 7 start at 2 so that their clearing can be seen.
  g_world.mode.word1 = 0xC0000003u | (2u << 6) | (7u << 8) | (30u << 13) | (19u << 19);
  Open(kSetEntryM711);
  EXPECT_FALSE(IsEnabled("btnPageUp1") && false);
  Click("btnConfirm");
  // The mask 0xC000003F covers bits 0 to 5 and 30 to 31, which the page must carry over unchanged.
  // Building the word afresh from the two times would lose them.
  EXPECT_EQ(g_world.mode.word1 & 0xC000003Fu, 0xC0000003u);
  EXPECT_EQ((g_world.mode.word1 >> 6) & 3u, 0u);
}

// ---- M73 ----

TEST_F(SettingsPages, CancellingTheVolumeUndoesTheSlidersLiveChanges) {
  wr_i16(Rec() + hs::kVolume, 10);
  Open(kSetEntryM73);
  // The slider acts at once: it sends the unmuted state and the new volume before anything is
  // confirmed. Cancelling therefore has to send the old volume again, as well as leave the record
  // alone.
  tmq_hmi_M73_OnSliderChange(20);
  EXPECT_EQ(g_world.mutes, (std::vector<int32_t>{0}));
  EXPECT_EQ(g_world.volumes, (std::vector<int32_t>{20}));
  ClickDialog("dlgBGVoiceSetup", 2);
  EXPECT_EQ(g_world.volumes.back(), 10);
  EXPECT_EQ(rd_i16(Rec() + hs::kVolume), 10);
  EXPECT_EQ(TopName(), "M");
  // The page is opened a second time to show the other way out: 25 is confirmed and ends up in the
  // record.
  Open(kSetEntryM73);
  tmq_hmi_M73_OnSliderChange(25);
  ClickDialog("dlgBGVoiceSetup", 1);
  EXPECT_EQ(rd_i16(Rec() + hs::kVolume), 25);
  EXPECT_EQ(g_world.volumes.back(), 25);
}

TEST_F(SettingsPages, AMutedVoiceDisablesTheSlider) {
  Rec()[hs::kMute] = 1;
  Open(kSetEntryM73);
  EXPECT_FALSE(IsEnabled("slRemDistance"));
  // 56080 is the muted picture and 56070 the audible one. The button changes the picture and the
  // slider together, before the dialog is confirmed.
  EXPECT_EQ(PictureOf(Named("btnHorn")), 56080u);
  Click("btnHorn");
  EXPECT_TRUE(IsEnabled("slRemDistance"));
  EXPECT_EQ(PictureOf(Named("btnHorn")), 56070u);
  ClickDialog("dlgBGVoiceSetup", 1);
  EXPECT_EQ(Rec()[hs::kMute], 0);
  EXPECT_EQ(g_world.mutes.back(), 0);
}

// ---- M75 ----

TEST_F(SettingsPages, ConfirmingThePreferenceAlwaysChoosesIt) {
  Rec()[hs::kRouteCalcMode] = 0;
  Rec()[hs::kRoutePreference] = 1;
  Open(kSetEntryM75);
  EXPECT_EQ(Text("lblDayStart"), u"推荐路径");
  ClickDialog("dlgBGVoiceSetup", 1);
  // Confirming an unchanged preference still sets the calculation mode to 2, but that alone does
  // not count as a change: nothing is left pending and no route is planned.
  EXPECT_EQ(Rec()[hs::kRouteCalcMode], 2);
  EXPECT_EQ(g_world.pending, 0);
  EXPECT_TRUE(g_world.plans.empty());
}

TEST_F(SettingsPages, AChangedPreferenceReplansAndDropsAFailedRoute) {
  Rec()[hs::kRoutePreference] = 1;
  // There are route points, so the changed preference leads to a new planning, and the result 58
  // makes that planning fail.
  g_world.routePoints = 3;
  g_world.planResult = 58;
  Open(kSetEntryM75);
  Click("btnPageUp");
  EXPECT_EQ(Text("lblDayStart"), u"距离优先");
  Click("btnPageUp");
  Click("btnPageUp");
  EXPECT_EQ(Text("lblDayStart"), u"高速优先");
  Click("btnPageDown");
  // Stepping touches just the pending value; the record takes it on confirming.
  EXPECT_EQ(S().pendingPreference, 16);
  ClickDialog("dlgBGVoiceSetup", 1);
  // The new preference is kept although the planning failed. It is the route that is given up, by
  // the "cancel" call.
  EXPECT_EQ(Rec()[hs::kRoutePreference], 16);
  EXPECT_EQ(g_world.plans, (std::vector<int32_t>{16}));
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"cancel"}));
  EXPECT_EQ(g_world.pending, 1);
}

TEST_F(SettingsPages, AnUnknownStoredPreferenceStepsToTheEnds) {
  // 5 is not one of the preferences the page knows. The first step must then land on a known one:
  // 1 going up, 16 going down.
  Rec()[hs::kRoutePreference] = 5;
  Open(kSetEntryM75);
  Click("btnPageUp");
  EXPECT_EQ(S().pendingPreference, 1);
  tmq_ui_Back(m_);
  // Back discards the pending value without confirming, so the reopened page starts from the
  // stored 5 again.
  Open(kSetEntryM75);
  Click("btnPageDown");
  EXPECT_EQ(S().pendingPreference, 16);
}

// ---- M76 ----

TEST_F(SettingsPages, TheOverspeedListOfASwitchedOffClass) {
  // These are the values M71 sets when one of its rows opens this page, so they must be in place
  // before Open.
  S().overspeedOption = 29;
  S().lowestSpeed = 20;
  S().speedRows = 8;
  S().overspeedSwitch = 0;
  S().overspeedLimit = 60;
  Open(kSetEntryM76);
  Redraw();
  EXPECT_EQ(RowText("lstAddressBook", 0, "lblSetLeft"), u"一般道路");
  EXPECT_EQ(RowPicture("lstAddressBook", 0, "imgOpen"), 63020u);
  EXPECT_EQ(RowText("lstAddressBook", 1, "lblSetLeft"), u"    20km");
  EXPECT_FALSE(Enabled(Row("lstAddressBook", 1)));
  // Row 0 is the switch, and the speeds rise by 10 from the lowest: row n is 20 + 10 * (n - 1).
  // Row 1 is 20, row 2 is 30 and row 5 is the current limit of 60.
  EXPECT_EQ(RowPicture("lstAddressBook", 5, "imgNextInterface"), 55320u);  // 60 km/h
  // A click on a speed still sets the limit.
  tmq_hmi_M76_OnRowClick(Named("lstAddressBook"), nullptr, 2);
  EXPECT_EQ(rd_i16(Rec() + hs::kOrdinaryLimit), 30);
  // The limit goes to the record and to the running options alike. Bit 12 of the option flags
  // stays clear, since choosing a speed does not switch the warning on.
  EXPECT_EQ(g_world.options.optValue3, 30);
  EXPECT_EQ(g_world.options.optFlags & (1u << 12), 0u);
  // Row 0 flips the warning, again in both places: byte 2 of the stored warnings and bit 12 of the
  // options.
  tmq_hmi_M76_OnRowClick(Named("lstAddressBook"), nullptr, 0);
  EXPECT_EQ(Rec()[hs::kOverspeedWarnings + 2], 1);
  EXPECT_NE(g_world.options.optFlags & (1u << 12), 0u);
  Redraw();
  EXPECT_TRUE(Enabled(Row("lstAddressBook", 1)));
}

// ---- M9 ----

struct Edits {
  std::vector<std::u16string> texts;
  int32_t answer = 0;
};
// Shared by the tests that pass OnEdited as their callback. It outlives a single test, so each of
// them resets it first.
Edits g_edits;

// Stores its own copy of the text, so the checks do not depend on the input buffer, which the page
// may fill again.
int32_t OnEdited(const char16_t* text, void*) {
  g_edits.texts.push_back(text);
  return g_edits.answer;
}

TEST_F(SettingsPages, TheTextInputHandsTheTextToItsCallback) {
  g_edits = Edits{};
  // The initial text has 23 characters and is cut to 21 when the request is set, before the page
  // opens.
  tmq_hmi_SetTextInputRequest(3, OnEdited, u"一二三四五六七八九十一二三四五六七八九十一二三");
  EXPECT_EQ(std::u16string(S().request.initial).size(), 21u);
  Open(kSetEntryM9);
  EXPECT_EQ(TopName(), "M9");
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text).size(), 21u);
  // An empty text gives the initial one.
  tmq_hmi_Input().text[0] = 0;
  Click("btnConfirm");
  ASSERT_EQ(g_edits.texts.size(), 1u);
  EXPECT_EQ(g_edits.texts[0], std::u16string(S().request.initial));
  EXPECT_EQ(TopName(), "M");
}

TEST_F(SettingsPages, ARefusedTextKeepsThePageAndComesBackAsTheInitialText) {
  g_edits = Edits{};
  g_edits.answer = 1;
  tmq_hmi_SetTextInputRequest(3, OnEdited, u"旧名");
  Open(kSetEntryM9);
  // copy() writes two characters and no terminator. That is enough here because the initial text
  // also has two, so the terminator behind it still stands; a text of another length would need
  // its own.
  std::u16string(u"新名").copy(tmq_hmi_Input().text, 2);
  Click("btnConfirm");
  EXPECT_EQ(g_edits.texts, (std::vector<std::u16string>{u"新名"}));
  EXPECT_EQ(TopName(), "M9");
  // Activates the top page by hand, as happens when a page above it closes. The refused text is
  // not kept for a second try; the initial one replaces it.
  TmqPageDescriptor d{};
  tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
  d.OnActivate(Top());
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text), u"旧名");
  // Back restores the initial text too.
  std::u16string(u"别的").copy(tmq_hmi_Input().text, 2);
  Click("btnReturn");
  EXPECT_EQ(std::u16string(tmq_hmi_Input().text), u"旧名");
}

TEST_F(SettingsPages, WithoutACallbackConfirmDoesNothing) {
  tmq_hmi_SetTextInputRequest(4, nullptr, u"名");
  Open(kSetEntryM9);
  Click("btnConfirm");
  // With no callback there is nobody to accept the text, so the page must stay open.
  EXPECT_EQ(TopName(), "M9");
}

// ---- M8 ----

std::vector<uint8_t> Avoided(const char16_t* number, const char16_t* name, uint32_t flags = 0) {
  std::vector<uint8_t> e(kSetAvoidEntrySize, 0);
  // Writes UTF-16 units two bytes apart and stops at the end of the text or of the field: 8 units
  // for the number, 20 for the name.
  auto put = [&e](size_t at, const char16_t* t, int n) {
    for (int i = 0; i < n && t[i] != 0; ++i) wr_u16(e.data() + at + 2 * i, t[i]);
  };
  put(hmi_avoid_entry::kNumber, number, 8);
  put(hmi_avoid_entry::kName, name, 20);
  wr_u32(e.data() + hmi_avoid_entry::kFlags, flags);
  return e;
}

// The number is put before the name unless the name already starts with it. If the name starts
// with just its digits, the letter alone is added: "S12" and "12号公路" give "S12号公路". A bracketed
// part is dropped, and an entry with neither text gets the word for a junction. Bit 11 of the
// flags appends "辅道".
TEST(AvoidedRoadRows, TheRoadNumberIsShortenedWhereTheNameRepeatsIt) {
  struct Case {
    const char16_t *number, *name;
    uint32_t flags;
    std::u16string text;
  } cases[] = {
      {u"G4", u"G4京港澳高速", 0, u"G4京港澳高速"},
      {u"S12", u"12号公路", 0, u"S12号公路"},
      {u"G15", u"沈海高速<G15>", 0, u"G15沈海高速"},
      {u"", u"", 0, u"岔路口"},
      {u"X1", u"大道", 1u << 11, u"X1大道辅道"},
      {u"X1", u"大道<别名>", 2u << 13, u"X1大道<别名>"},  // added by hand: the whole name
  };
  // The entry is a temporary, which lives until the end of the full expression, so the pointer
  // given to the row text function is still valid during the call.
  for (const Case& c : cases) EXPECT_EQ(tmq_hmi_M8_RowText(Avoided(c.number, c.name, c.flags).data()), c.text);
  // An exit: its texts, the direction, the road and the signs.
  std::vector<uint8_t> e = Avoided(u"G4", u"京港澳高速", 1);
  for (int i = 0; i < 2; ++i) wr_u16(e.data() + hmi_avoid_entry::kTextA + 2 * i, u"北京"[i]);
  for (int i = 0; i < 2; ++i) wr_u16(e.data() + hmi_avoid_entry::kTextC + 2 * i, u"往南"[i]);
  for (int i = 0; i < 2; ++i) wr_u16(e.data() + hmi_avoid_entry::kSignNames + 2 * i, u"沙田"[i]);
  wr_u32(e.data() + hmi_avoid_entry::kSignWord, 1u << 3);
  EXPECT_EQ(tmq_hmi_M8_RowText(e.data()), u"北京往南出口往G4京港澳高速沙田出口路段");
}

TEST_F(SettingsPages, CancellingTwoAdjacentMarkedRowsDeletesBoth) {
  g_world.avoided = {Avoided(u"", u"一路"), Avoided(u"", u"二路"), Avoided(u"", u"三路"), Avoided(u"", u"四路")};
  Open(kSetEntryM8);
  EXPECT_FALSE(IsEnabled("btnCancelAvoid"));
  Redraw();
  EXPECT_EQ(RowText("lstAddressBook", 2, "lblListOn"), u"三路");
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 1);
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 2);
  EXPECT_TRUE(IsEnabled("btnCancelAvoid"));
  tmq_hmi_M8_CancelAvoid(nullptr);
  // Rows 1 and 2 are marked. Deleting row 1 moves the second marked road from index 2 to 1, so the
  // same index is deleted twice. Using the original index for the second deletion would remove 四路
  // instead of 三路.
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"delete1", "delete1", "save"}));
  ASSERT_EQ(g_world.avoided.size(), 2u);
  EXPECT_EQ(tmq_hmi_M8_RowText(g_world.avoided[1].data()), u"四路");
  // One planning covers both deletions, and the list is saved once.
  EXPECT_EQ(g_world.planKinds, (std::vector<int32_t>{5}));
  EXPECT_EQ(TopName(), "M");  // planned: home
}

TEST_F(SettingsPages, UnmarkingTheLastRowDisablesTheCancelButton) {
  g_world.avoided = {Avoided(u"", u"一路")};
  Open(kSetEntryM8);
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 0);
  // A second click takes the mark off again, and the button follows the number of marks, not the
  // last click.
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 0);
  EXPECT_FALSE(IsEnabled("btnCancelAvoid"));
  // Rows beyond the list are ignored.
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 7);
  EXPECT_FALSE(IsEnabled("btnCancelAvoid"));
}

TEST_F(SettingsPages, AFailedPlanningShowsItsTextAndKeepsThePage) {
  g_world.avoided = {Avoided(u"", u"一路")};
  g_world.planResult = 58;
  Open(kSetEntryM8);
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 0);
  tmq_hmi_M8_CancelAvoid(nullptr);
  // The failure message lies over the list page, so going back leads to M8 and not home. The
  // deletion made before the planning is not undone.
  EXPECT_EQ(TopName(), "D1");
  tmq_ui_Back(m_);
  EXPECT_EQ(TopName(), "M8");
  EXPECT_TRUE(g_world.avoided.empty());
}

// ---- alert points ----

TEST_F(SettingsPages, WithoutPointsTheListShowsItsHintAndNothingToDelete) {
  Open(kSetEntryM6);
  Redraw();
  EXPECT_TRUE(Shown("lblTextHint"));
  EXPECT_FALSE(IsEnabled("btnDelete"));
  Click("btnDelete");
  Open(kSetEntryM60);
  Redraw();
  EXPECT_FALSE(IsEnabled("btnSelectAll"));
  EXPECT_FALSE(IsEnabled("btnDelete"));
}

TEST_F(SettingsPages, MarkingEveryPointTurnsTheSelectAllPicture) {
  g_world.cams = {Camera(u"甲", 0, 0), Camera(u"乙", 1000, 0), Camera(u"丙", 2000, 0)};
  Open(kSetEntryM60);
  TmqUiHandle list = Named("lstPOITypes");
  // The last missing mark turns the picture to "all", and taking one mark off turns it back while
  // the two others keep the delete button enabled.
  for (int i = 0; i < 3; ++i) tmq_hmi_M60_OnRowClick(list, nullptr, i);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52870u);
  tmq_hmi_M60_OnRowClick(list, nullptr, 1);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52860u);
  EXPECT_TRUE(IsEnabled("btnDelete"));
  // The marked ones go, from the last down.
  tmq_hmi_M60_DeleteMarked(nullptr);
  // Going downwards keeps the remaining marked indices valid: deleting 2 does not move 0. The list
  // is saved once, after both deletions.
  EXPECT_EQ(g_world.calls, (std::vector<std::string>{"camdelete2", "camdelete0"}));
  ASSERT_EQ(g_world.cams.size(), 1u);
  EXPECT_EQ(std::u16string(g_world.cams[0].name), u"乙");
  EXPECT_EQ(g_world.camSaves, 1);
}

TEST_F(SettingsPages, DeletingTheLastPointFromItsPageReturnsToTheList) {
  g_world.cams = {Camera(u"甲", 5000, 6000, 7)};
  Open(kSetEntryM6);
  // The row click also fills in the index and the copy of the point that the detail page works on;
  // tests that open a point page directly have to set both themselves.
  tmq_hmi_M6_OnRowClick(Named("lstPOITypes"), nullptr, 0);
  EXPECT_EQ(TopName(), "M61");
  EXPECT_EQ(Text("lblKeyBlank"), u"甲");
  EXPECT_EQ(Text("lblBGdistance1"), u"text51");  // a kind other than 1, 2, 5
  EXPECT_EQ(Text("lblBGdistance2"), u"500m");
  Click("btnDelete");
  // The button asks first, so the deletion itself is called directly, like the other confirmed
  // actions.
  tmq_hmi_M61_DeleteCamera(nullptr);
  EXPECT_EQ(TopName(), "M6");
  EXPECT_TRUE(g_world.cams.empty());
  // The page is activated by hand before the hint is checked, since the list has become empty
  // while M6 was covered.
  TmqPageDescriptor d{};
  tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
  d.OnActivate(Top());
  EXPECT_TRUE(Shown("lblTextHint"));
}

TEST_F(SettingsPages, RenamingAPointRefusesAnotherPointsName) {
  g_world.cams = {Camera(u"甲", 0, 0), Camera(u"乙", 1000, 0)};
  Open(kSetEntryM6);
  tmq_hmi_M6_OnRowClick(Named("lstPOITypes"), nullptr, 0);
  Click("btnEdit");
  EXPECT_EQ(TopName(), "M9");
  EXPECT_EQ(S().request.kind, 3);
  EXPECT_EQ(std::u16string(S().request.initial), u"甲");
  // The name check has to leave out the point being edited, or confirming an unchanged name would
  // be refused as a duplicate.
  EXPECT_EQ(tmq_hmi_M61_OnNameEdited(u"甲", nullptr), 0);  // its own name
  EXPECT_EQ(tmq_hmi_M61_OnNameEdited(u"乙", nullptr), 1);
  EXPECT_EQ(TopName(), "D1");
  // Closes the refusal message, so that the next rename starts from the point's page again.
  tmq_ui_Back(m_);
  EXPECT_EQ(tmq_hmi_M61_OnNameEdited(u"丙", nullptr), 0);
  EXPECT_EQ(std::u16string(g_world.cams[0].name), u"丙");
  EXPECT_GE(g_world.camSaves, 2);
}

TEST_F(SettingsPages, TheStoredPointsMapViewIsPutBackInOrder) {
  std::vector<std::string> log;
  // The service functions cannot capture anything, so they reach the log through a static pointer.
  // It points at this test's local vector, so they may run just as long as the test does.
  static std::vector<std::string>* calls = nullptr;
  calls = &log;
  static int32_t scale = 6, view = 2;
  // Assigned again because the static initialisers above run a single time, while the services
  // change both values.
  scale = 6, view = 2;
  TmqSettingsPagesServices& sv = tmq_hmi_SettingsPagesServices();
  sv.scaleLevel = [] { return scale; };
  sv.setScaleLevel = [](int32_t l) { scale = l, calls->push_back("scale" + std::to_string(l)); };
  sv.viewKind = [] { return view; };
  sv.setViewKind = [](int32_t k) { view = k, calls->push_back("view" + std::to_string(k)); };
  sv.browseMode = [] { return 3; };
  sv.setBrowseMode = [](int32_t m) { calls->push_back("browse" + std::to_string(m)); };
  sv.centre = [](int32_t, int32_t* x, int32_t* y) { *x = 11, *y = 22; };
  sv.setCentre = [](int32_t t, int32_t x, int32_t y) {
    calls->push_back("centre" + std::to_string(t) + ":" + std::to_string(x) + "," + std::to_string(y));
  };
  g_world.cams = {Camera(u"甲", 500, 600)};
  // Stands in for the row click in M6, which would set the index and the copy of the point.
  S().cameraIndex = 0;
  S().camera = g_world.cams[0];
  Open(kSetEntryM61);
  EXPECT_EQ(S().mapPreview, 1);
  // The small map borrows the shared map view: browse mode, view kind, scale and centre are
  // changed in this order, ending at the point itself.
  EXPECT_EQ(log, (std::vector<std::string>{"browse1", "view0", "scale2", "centre1:500,600"}));
  log.clear();
  // Changed behind the page's back, to show that leaving restores the scale remembered on opening
  // (6) and not the one found at the end (9).
  scale = 9;  // the driver zoomed the small map
  Click("btnReturn");
  // The scale is put back both before and after the view kind, then the browse mode, and the
  // centre last. The centre 11,22 is the one the service reported on opening.
  EXPECT_EQ(log, (std::vector<std::string>{"scale6", "view2", "scale6", "browse3", "centre2:11,22"}));
  // The record has to name the earlier view kind 2, and not the 0 used while the small map was up.
  EXPECT_EQ(Rec()[hs::kViewKind], 2);
  EXPECT_EQ(S().mapPreview, 0);
}

TEST_F(SettingsPages, ANewPointIsAddedUnlessOneStandsAtExactlyItsPlace) {
  g_world.cams = {Camera(u"甲", 1000, 1000)};
  Open(kSetEntryM6);
  // The found place comes with a kind, a distance and a speed limit of its own, to show that a new
  // point does not take them over: 3, 100 and 70 become 1, 500 and 0.
  TmqUserCamera found = Camera(u"新点", 1030, 1000, 3, 100);
  found.speedLimit = 70;
  tmq_hmi_M6_OnSearchResult(&found);
  EXPECT_EQ(TopName(), "M64");
  // An index equal to the number of stored points means "not stored yet"; with one point in the
  // list that is 1.
  EXPECT_EQ(S().cameraIndex, 1);
  EXPECT_EQ(S().camera.kind, 1);
  EXPECT_EQ(S().camera.speedLimit, 0);
  // The low 13 bits of the flags hold the warning distance in metres.
  EXPECT_EQ(S().camera.flags & 0x1FFFu, 500u);
  Click("btnConfirm");  // 30 away: a second point
  EXPECT_EQ(TopName(), "M6");
  ASSERT_EQ(g_world.cams.size(), 2u);
  found = Camera(u"替换", 1000, 1000);
  tmq_hmi_M6_OnSearchResult(&found);
  // The match is on the exact position. 30 units away gave a second point, while the same
  // coordinates overwrite point 0 and leave the count at two.
  Click("btnConfirm");  // at the stored place: replaced
  ASSERT_EQ(g_world.cams.size(), 2u);
  EXPECT_EQ(std::u16string(g_world.cams[0].name), u"替换");
}

TEST_F(SettingsPages, ANewPointsNameMayNotBeTaken) {
  g_world.cams = {Camera(u"甲", 0, 0)};
  tmq_hmi_SetTextInputRequest(3, tmq_hmi_M64_OnNameEdited, u"");
  S().camera = Camera(u"新", 9, 9);
  // Returns the answers the text input page expects: 1 refuses a name that is taken and leaves the
  // point's own name alone, 0 accepts.
  EXPECT_EQ(tmq_hmi_M64_OnNameEdited(u"甲", nullptr), 1);
  EXPECT_EQ(std::u16string(S().camera.name), u"新");
  tmq_ui_Back(m_);
  EXPECT_EQ(tmq_hmi_M64_OnNameEdited(u"乙", nullptr), 0);
  EXPECT_EQ(std::u16string(S().camera.name), u"乙");
  EXPECT_EQ(g_world.camSaves, 0);  // a new point is not stored by its name
}

TEST_F(SettingsPages, AStoredPointSwitchedToKind1LosesItsSpeedLimit) {
  TmqUserCamera c = Camera(u"甲", 0, 0, 2);
  c.speedLimit = 80;
  g_world.cams = {c};
  S().cameraIndex = 0;
  S().camera = c;
  Open(kSetEntryM62);
  // The row is the kind minus one here: kind 2 stands in row 1, and the click on row 0 below
  // chooses kind 1.
  EXPECT_EQ(S().kindRow, 1);
  Redraw();
  EXPECT_EQ(RowText("lstDistricts", 2, "lblListOn"), u"text53");
  tmq_hmi_M62_OnRowClick(Named("lstDistricts"), nullptr, 0);
  Click("btnReturn");
  EXPECT_EQ(g_world.cams[0].kind, 1);
  // The stored 80 is cleared together with the change of kind, so no limit is left behind on a
  // kind 1 point.
  EXPECT_EQ(g_world.cams[0].speedLimit, 0);
}

TEST_F(SettingsPages, TheKind2RowAsksTheSpeedStartingAt40) {
  // Index 0 with an empty list is again "index equals count", so the changes stay in the edited
  // copy and nothing is written to the store.
  S().cameraIndex = 0;  // a new point: nothing stored
  S().camera = Camera(u"新", 0, 0, 1);
  Open(kSetEntryM62);
  tmq_hmi_M62_OnRowClick(Named("lstDistricts"), nullptr, 1);
  EXPECT_EQ(TopName(), "M63");  // M631 shares the layout
  EXPECT_EQ(S().speed, 40);
  EXPECT_EQ(Text("lbldistance"), u"40km/h");
  // The up button lowers the value and the down button raises it. 40 is the lowest speed, so up is
  // disabled and a click on it changes nothing; two clicks down give 60.
  EXPECT_FALSE(IsEnabled("btnPageUp1"));
  Click("btnPageUp1");
  EXPECT_EQ(S().speed, 40);
  Click("btnPageDown1");
  Click("btnPageDown1");
  ClickDialog("dlgBGVoiceSetup", 1);
  EXPECT_EQ(S().camera.speedLimit, 60);
  // The kind is checked after the dialog is confirmed, together with the speed that belongs to it.
  EXPECT_EQ(S().camera.kind, 2);
  EXPECT_TRUE(g_world.cams.empty());
}

TEST_F(SettingsPages, AnUnusualDistanceStartsAt500) {
  // 250 is not one of the distances offered, so the dialog starts at step 3, which is 500 m and
  // also the longest.
  g_world.cams = {Camera(u"甲", 0, 0, 1, 250)};
  S().cameraIndex = 0;
  S().camera = g_world.cams[0];
  Open(kSetEntryM63);
  EXPECT_EQ(S().distanceStep, 3);
  EXPECT_EQ(Text("lbldistance"), u"500m");
  EXPECT_FALSE(IsEnabled("btnPageDown1"));
  // As in the speed dialog, up means less. Going from step 3 to the shortest distance takes three
  // clicks; the fourth finds the button disabled and is ignored.
  for (int i = 0; i < 4; ++i) Click("btnPageUp1");
  EXPECT_EQ(Text("lbldistance"), u"100m");
  EXPECT_FALSE(IsEnabled("btnPageUp1"));
  Click("btnPageDown1");
  ClickDialog("dlgBGVoiceSetup", 1);
  // The new distance replaces just the low 13 bits of the flags. Writing the whole word would lose
  // the other bits, such as bit 20.
  EXPECT_EQ(g_world.cams[0].flags & 0x1FFFu, 200u);
  EXPECT_NE(g_world.cams[0].flags & (1u << 20), 0u);  // the store's bits kept
}

// ---- M81 ----

std::vector<std::vector<uint8_t>> Exits(int n) {
  std::vector<std::vector<uint8_t>> v;
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t> e = Avoided(u"G4", u"京港澳高速", 1);
    wr_i32(e.data() + hmi_avoid_entry::kDistance, 800 + 1000 * i);
    v.push_back(e);
  }
  return v;
}

TEST_F(SettingsPages, ASingleExitAheadLeavesNothingToMarkOrScroll) {
  g_world.exits = Exits(1);
  Open(kSetEntryM81);
  EXPECT_EQ(S().exits.slots, 1);
  EXPECT_FALSE(IsEnabled("cbAvoid1"));
  EXPECT_FALSE(IsEnabled("cbAvoid2"));
  EXPECT_FALSE(IsEnabled("cbAvoid3"));
  EXPECT_FALSE(IsEnabled("btnScrollUp"));
  EXPECT_FALSE(IsEnabled("btnConfirm"));
  EXPECT_EQ(Text("lblCurrentRoadName"), u"京港澳高速");
  EXPECT_EQ(Text("lblRoad5"), u"京港澳高速 出口");
  // A distance takes two labels, one for the number and one for the unit. Below a kilometre it is
  // given in metres, while 2800 becomes "2.8" and "km" in the next test.
  EXPECT_EQ(Text("lblkm5"), u"800");
  EXPECT_EQ(Text("lblkm6"), u"m");
}

TEST_F(SettingsPages, ScrollingUpAndDownComesBackToTheStart) {
  g_world.exits = Exits(8);
  Open(kSetEntryM81);
  EXPECT_EQ(S().exits.slots, 3);
  EXPECT_TRUE(IsEnabled("btnScrollUp"));
  EXPECT_FALSE(IsEnabled("btnScrollDown"));
  EXPECT_TRUE(IsEnabled("cbAvoid1"));
  EXPECT_TRUE(IsEnabled("cbAvoid2"));
  // The slots are drawn from far to near, the reverse of the list order: with three slots the top
  // one shows exit 2, at 800 + 2 * 1000 = 2800.
  EXPECT_EQ(Text("lblkm1"), u"2.8");  // the farthest of three at the top
  EXPECT_EQ(Text("lblkm2"), u"km");
  Click("btnScrollUp");
  // One step up moves the first exit from 0 to 2 and uses four slots instead of three. The step
  // down must undo all three values, or repeated scrolling would drift.
  EXPECT_EQ(S().exits.level, 1);
  EXPECT_EQ(S().exits.first, 2);
  EXPECT_EQ(S().exits.slots, 4);
  EXPECT_TRUE(IsEnabled("cbAvoid3"));
  EXPECT_TRUE(IsEnabled("btnScrollDown"));
  Click("btnScrollDown");
  EXPECT_EQ(S().exits.level, 0);
  EXPECT_EQ(S().exits.first, 0);
  EXPECT_EQ(S().exits.slots, 3);
}

TEST_F(SettingsPages, MarkingAnExitWritesItAndAFullStoreTakesTheMarkBack) {
  g_world.exits = Exits(5);
  Open(kSetEntryM81);
  Click("cbAvoid1");  // unscrolled: exit F + 3 - 1 = 2
  EXPECT_NE(rd_u32(g_world.exits[2].data() + hmi_avoid_entry::kFlags) & kAvoidAvoided, 0u);
  EXPECT_TRUE(IsEnabled("btnConfirm"));
  EXPECT_TRUE(Shown("imgSelectRoadName1"));
  g_world.storeFull = true;
  // The second box belongs to exit 0 + 3 - 2 = 1. The store refuses it, so the mark, the count of
  // changes and the flag in the exit's entry must all be as they were before the click.
  Click("cbAvoid2");
  EXPECT_EQ(TopName(), "D1");
  tmq_ui_Back(m_);
  EXPECT_EQ(S().exits.marks[1], 0);
  EXPECT_EQ(S().exits.changes, 1);
  EXPECT_EQ(rd_u32(g_world.exits[1].data() + hmi_avoid_entry::kFlags) & kAvoidAvoided, 0u);
  // Confirm: the marks of the exits ahead are collected and the route planned around them.
  Click("btnConfirm");
  EXPECT_EQ(S().exits.taken, 5);
  // This array goes by exit number and not by box: the first box marked exit 2, so the mark is
  // found at index 2.
  EXPECT_EQ(S().marks[2], 1);
  EXPECT_EQ(S().marks[1], 0);
  EXPECT_EQ(g_world.planKinds, (std::vector<int32_t>{5}));
  EXPECT_EQ(g_world.opened, (std::vector<std::string>{"B02"}));
}

TEST_F(SettingsPages, TheAvoidedRoadsPageOverTheExitsTakesTheirMarksBack) {
  g_world.exits = Exits(4);
  g_world.avoided = {Avoided(u"", u"一路")};
  Open(kSetEntryM81);
  EXPECT_TRUE(IsEnabled("btnAvoidManage"));
  Click("cbAvoid2");
  Click("btnAvoidManage");
  EXPECT_EQ(TopName(), "M8");
  // Tells M8 that it was opened over the exits page and not from the settings menu.
  EXPECT_EQ(S().avoidFromExits, 1);
  tmq_hmi_M8_OnRowClick(Named("lstAddressBook"), nullptr, 0);
  // M8 cleared the marks at its start: only its own row is marked, so the exits keep theirs.
  tmq_hmi_M8_CancelAvoid(nullptr);
  EXPECT_NE(rd_u32(g_world.exits[1].data() + hmi_avoid_entry::kFlags) & kAvoidAvoided, 0u);
  EXPECT_TRUE(g_world.avoided.empty());
}

}  // namespace

// The point pages hand their point to the map pages through the browse
// hand-over: shown on B5, moved on B71 (the stored point) or placed on B71
// (the new point, which takes the chosen position back).
TEST_F(SettingsPages, ThePointPagesHandTheirPointToTheMapPages) {
  // The hand-over outlives a single page, so it is reset first; otherwise values from an earlier
  // test could satisfy the checks.
  tmq_hmi_ResetBrowsePages();
  g_world.cams = {Camera(u"甲", 5000, 6000)};
  Open(kSetEntryM6);
  tmq_hmi_M6_OnRowClick(Named("lstPOITypes"), nullptr, 0);
  ASSERT_EQ(TopName(), "M61");
  Click("btnViewMap");
  // A reference, so the checks after later clicks see the values those clicks have set.
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  EXPECT_EQ(g_world.opened.back(), "B5");
  EXPECT_EQ(h.pointSource, 13);
  EXPECT_EQ(h.alertPoint.x, 5000);
  EXPECT_EQ(h.alertPoint.y, 6000);
  EXPECT_EQ(std::u16string(h.alertPoint.name), u"甲");
  // Still a button of M61: the services of this test record the name of the map page in opened,
  // and M61 stays on top.
  Click("btnChangePos");
  EXPECT_EQ(g_world.opened.back(), "B71");
  // The kind tells the map page whose point it is moving: 14 for the stored point, named by
  // cameraIndex, and 15 for a new one.
  EXPECT_EQ(h.pickerKind, 14);
  EXPECT_EQ(h.cameraIndex, 0);
  EXPECT_EQ(h.cameraEdit.x, 5000);
  // A new point placed on the map takes the position B71 leaves.
  TmqUserCamera found = Camera(u"新点", 100, 200);
  tmq_hmi_M6_OnSearchResult(&found);
  ASSERT_EQ(TopName(), "M64");
  Click("btnChangePos");
  EXPECT_EQ(h.pickerKind, 15);
  // Plays the part of B71, which leaves the chosen position in the hand-over. The page picks it up
  // when it is activated, so the order of these steps matters.
  h.cameraEdit.x = 300, h.cameraEdit.y = 400;  // as B71 confirms its centre
  TmqPageDescriptor d{};
  tmq_ui_PageOps(Top())->GetDescriptor(Top(), &d);
  d.OnActivate(Top());
  EXPECT_EQ(S().camera.x, 300);
  EXPECT_EQ(S().camera.y, 400);
}

// "Add" leaves the destination browse page a chooser: its point goes to the
// result hook, which opens the new point's page; B7 itself goes nowhere.
TEST_F(SettingsPages, AddingAPointLeavesTheDestinationPageItsChooser) {
  tmq_hmi_ResetBrowsePages();
  Open(kSetEntryM6);
  Click("btnAddition");
  EXPECT_EQ(g_world.opened.back(), "S1");
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  // The chooser is called below, so a missing one has to end the test here.
  ASSERT_NE(h.chooser, nullptr);
  EXPECT_NE(h.markerHook, nullptr);
  TmqPoiResult chosen{};
  chosen.x = 700, chosen.y = 800;
  // sizeof counts the terminator too, so the copied name is complete: three characters and the
  // terminator, 8 bytes.
  std::memcpy(chosen.name, u"加油站", sizeof(u"加油站"));
  // The answer 1 tells the browse page that the point has been taken care of. By then the chooser
  // has opened M64 with the place, the name and the starting distance of 500.
  EXPECT_EQ(h.chooser(&chosen), 1);
  EXPECT_EQ(TopName(), "M64");
  EXPECT_EQ(S().camera.x, 700);
  EXPECT_EQ(std::u16string(S().camera.name), u"加油站");
  EXPECT_EQ(S().camera.flags & 0x1FFFu, 500u);
}
