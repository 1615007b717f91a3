// The my-data pages on the device's own layouts: the address-book menu,
// groups, entry pages, data management, reminder and deletion pages, driven
// through their handlers over the engine's address book in memory.
#include "mydata_pages_fixture.h"

#include <array>
#include <filesystem>

#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/settings/settings_fields.h"
#include "core/shell/config_fields.h"
#include "util/byte_io.h"

namespace mydatatest {
namespace {

// ---- address-book menu ----

TEST_F(MyDataPages, AnEmptyBookShowsTheHintAndDisablesSearchAndDelete) {
  ASSERT_TRUE(OpenByName("M5"));
  EXPECT_TRUE(Visible(Named("lblTextHint")));
  EXPECT_FALSE(Enabled(Named("btnSearch")));
  EXPECT_FALSE(Enabled(Named("btnDelete")));
  AddEntry(u"Home", 100, 200);
  // The entry went straight into the store, so the page has to be activated again to look at the
  // count.
  Activate();
  EXPECT_FALSE(Visible(Named("lblTextHint")));
  EXPECT_TRUE(Enabled(Named("btnSearch")));
  EXPECT_TRUE(Enabled(Named("btnDelete")));
}

TEST_F(MyDataPages, TheMenuButtonsOpenTheirPagesAndReturnPlaysTheMapTransition) {
  ASSERT_TRUE(OpenByName("M5"));
  const std::pair<const char*, const char*> cases[] = {{"btnSearch", "S7"},        {"btnPacketSwitching", "M51"},
                                                       {"btnBroadcastSettings", "M52"}, {"btnDataManagement", "M53"},
                                                       {"btnDelete", "M57"}};
  for (const auto& [button, page] : cases) {
    Click(button);
    // OpenByName logs both the test's openings and the page's own, so the last name is the one the
    // button asked for.
    EXPECT_EQ(g.opened.back(), page) << button;
    tmq_ui_Back(m_);
    ASSERT_EQ(TopName(), "M5");
  }
  Click("btnReturn");
  EXPECT_EQ(g.transitions.back(), 8) << "the map lies below M5";
  EXPECT_EQ(TopName(), "A1");
}

// The metres are cut and not rounded: 999.9 stays "999m" instead of tipping over to the kilometre
// form. From 1000 on one decimal is shown, so 12345 gives "12.3km".
TEST_F(MyDataPages, DistancesAreMetresBelowAKilometreElseKilometresWithTenths) {
  const std::pair<double, std::u16string> cases[] = {
      {0, u"0m"}, {999.9, u"999m"}, {1000, u"1.0km"}, {1049, u"1.0km"}, {12345, u"12.3km"}};
  for (const auto& [metres, text] : cases) {
    char16_t out[24];
    tmq_hmi_FormatDistance(metres, out, 24);
    EXPECT_EQ(std::u16string(out), text) << metres;
  }
}

TEST_F(MyDataPages, AnEntryRowShowsNameAddressDistanceAndDirection) {
  AddEntry(u"Office", 1500, 0, -2, u"Main Road 1");
  AddEntry(u"Park", 8, 0);
  ASSERT_TRUE(OpenByName("M5"));
  TmqUiHandle row = Row("layEntryRow");
  ASSERT_NE(row, nullptr);
  // The view is sorted by name: Office, Park.
  ASSERT_EQ(tmq_hmi_AddressRow(0, row), 1);
  EXPECT_EQ(RowText(row, "lblPOIName"), u"Office");
  EXPECT_EQ(RowText(row, "lblAreaRoad"), u"Main Road 1");
  EXPECT_EQ(RowText(row, "lblDistance"), u"1.5km");
  EXPECT_EQ(RowText(row, "lblTopArrow"), u"东北") << "1500 % 9 = 6 in the test's compass";
  // One template row serves all indices, so this call overwrites the texts of Office. From here on
  // the row's buttons act for Park as well.
  tmq_hmi_AddressRow(1, row);
  EXPECT_EQ(RowText(row, "lblAreaRoad"), u"") << "M5 shows an empty address";
  EXPECT_EQ(RowText(row, "lblTopArrow"), u"西南");
  // The row's buttons: planning to the entry, its details.
  TmqUiHandle go = tmq_ui_FindChildByName(row, "btnLoge");
  tmq_ui_Ops(go)->GetClickHandler(go)(go);
  ASSERT_EQ(g.planned.size(), 1u);
  EXPECT_EQ(g.planned[0], u"Park");
  TmqUiHandle more = tmq_ui_FindChildByName(row, "btnListOn");
  EXPECT_EQ(more->GetUserValue(more), 18u);
  tmq_ui_Ops(more)->GetClickHandler(more)(more);
  EXPECT_EQ(g.opened.back(), "M56");
  EXPECT_EQ(S().currentEntry, 1);
  EXPECT_STREQ(S().opener, "M5");
}

// ---- groups ----

TEST_F(MyDataPages, GroupRowsCountTheirEntriesWithBadgesOfOneTwoOrThreeDigits) {
  const int16_t food = AddGroup(u"Food");
  AddEntry(u"A", 1, 1, food);
  AddEntry(u"B", 2, 2);
  ASSERT_TRUE(OpenByName("M51"));
  TmqUiHandle row = Row("layGroupRow");
  ASSERT_NE(row, nullptr);
  // Row 0 is all entries, row 1 the ungrouped ones, and real groups start at row 2. A and B
  // together give 2, B alone gives 1, and A in Food gives 1.
  const std::tuple<int32_t, std::u16string, std::u16string> rows[] = {
      {0, u"T17", u"2"}, {1, u"T18", u"1"}, {2, u"Food", u"1"}};
  for (const auto& [index, label, count] : rows) {
    tmq_hmi_GroupRow(index, row);
    EXPECT_EQ(RowText(row, "lblPOIName"), label);
    EXPECT_EQ(RowText(row, "lblPOINumber"), count);
    // The row of all entries has no details to open, since it stands for no group.
    EXPECT_EQ(Enabled(tmq_ui_FindChildByName(row, "btnDetails")), index != 0);
  }
  // A badge is a left end, one middle piece for each digit after the first, and a right end. So 9
  // takes two pictures, 10 takes three, and 100 takes four, which fills the output array.
  const std::pair<int32_t, std::vector<uint32_t>> badges[] = {{0, {54850, 54870}},
                                                             {9, {54850, 54870}},
                                                             {10, {54850, 54860, 54870}},
                                                             {100, {54850, 54860, 54860, 54870}}};
  for (const auto& [count, pictures] : badges) {
    uint32_t out[4];
    const int32_t n = tmq_hmi_BadgePictures(count, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + n), pictures) << count;
  }
  // Selecting a row opens the entries of its filter.
  const std::pair<int32_t, int16_t> filters[] = {{0, -1}, {1, -2}, {2, 0}};
  // The filter of a real group is its row minus 2, so row 2 gives group 0. The two fixed rows have
  // the negative filters -1 and -2.
  for (const auto& [index, filter] : filters) {
    Select(index);
    EXPECT_EQ(g.opened.back(), "M58");
    EXPECT_EQ(S().groupFilter, filter);
    tmq_ui_Back(m_);
  }
}

TEST_F(MyDataPages, ANewGroupIsNamedAfterTheNextNumberAndReservedNamesAreRefused) {
  ASSERT_TRUE(OpenByName("M51"));
  const int16_t first = AddGroup(u"One");
  // The proposed name takes the number after the stored one and not the count of groups: with a
  // single group numbered 4 the proposal ends in 5, not 2.
  tmq_ud_addr_SetCategorySeq(first, 4);
  Click("btnAddition");
  EXPECT_EQ(g.opened.back(), "M9");
  EXPECT_EQ(S().textRequest.mode, kMyInputNewGroup);
  EXPECT_EQ(std::u16string(S().textRequest.initial), u"分组5");
  // Reserved and existing names keep the input page open.
  for (const char16_t* name : {u"T17", u"T18", u"One"}) {
    EXPECT_EQ(Type(name), 1);
    EXPECT_TRUE(BoxShown());
    EXPECT_NE(BoxText().find(u"T50"), std::u16string::npos);
    // Closes the message box alone, so the input page below is ready for the next name.
    tmq_ui_Back(m_);
  }
  // An empty text is the numbered name; the group gets the next number.
  EXPECT_EQ(Type(u""), 0);
  ASSERT_EQ(tmq_ud_addr_GetCategoryCount(), 2);
  char16_t name[20];
  tmq_ud_addr_GetCategory(1, name, 20, nullptr);
  EXPECT_EQ(std::u16string(name), u"分组5");
  int32_t number = 0;
  tmq_ud_addr_GetCategorySeq(1, &number);
  EXPECT_EQ(number, 5);
}

TEST_F(MyDataPages, NineteenGroupsAreAsManyAsTheAdditionButtonAllows) {
  // The names run from "Ga" to "Gs", as the nineteen groups need names that differ.
  for (int i = 0; i < 19; ++i) AddGroup((u"G" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str());
  ASSERT_TRUE(OpenByName("M51"));
  Click("btnAddition");
  EXPECT_TRUE(BoxShown());
  EXPECT_NE(BoxText().find(u"T49"), std::u16string::npos);
  // The log already holds M51 from the opening above, so what counts is that no M9 follows it.
  EXPECT_TRUE(g.opened.empty() || g.opened.back() != "M9");
}

TEST_F(MyDataPages, DeletingAGroupUngroupsItsEntriesAndReturnsToTheGroupList) {
  const int16_t food = AddGroup(u"Food");
  AddGroup(u"Fuel");
  AddEntry(u"A", 1, 1, food);
  ASSERT_TRUE(OpenByName("M51"));
  // Row 2 is the first real group, Food, because the two fixed rows come before it.
  tmq_hmi_M51_DetailsRow(2);
  ASSERT_EQ(TopName(), "M511");
  EXPECT_EQ(Text("lblName"), u"Food");
  EXPECT_EQ(Text("lblAddressNumber"), u"地址个数：1");
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(TopName(), "M51");
  EXPECT_EQ(tmq_ud_addr_GetCategoryCount(), 1);
  // The entry survives its group: A is now found under the ungrouped filter, while Fuel is the one
  // group left.
  EXPECT_EQ(Names(-2), std::vector<std::u16string>{u"A"});
  ASSERT_FALSE(g.events.empty());
  EXPECT_EQ(Last(), std::make_pair(8, 1));
}

TEST_F(MyDataPages, RenamingAGroupToItsOwnNameIsAcceptedAndAnotherGroupsNameRefused) {
  AddGroup(u"Food");
  AddGroup(u"Fuel");
  ASSERT_TRUE(OpenByName("M51"));
  tmq_hmi_M51_DetailsRow(2);
  Click("btnRename");
  EXPECT_EQ(std::u16string(S().textRequest.initial), u"Food");
  EXPECT_EQ(Type(u"Fuel"), 1);
  tmq_ui_Back(m_);
  // The refusal left the input page open, so the same request can be answered again once the box
  // is closed.
  EXPECT_EQ(Type(u"Food"), 0) << "its own name: accepted, nothing changes";
  EXPECT_TRUE(g.events.empty());
  // The previous answer closed the input page, yet the request still has its callback, so this
  // renames the group without another click.
  EXPECT_EQ(Type(u"Meals"), 0);
  ASSERT_FALSE(g.events.empty());
  // Renaming from the details page M511 raises 4, 2, whereas the entries page M58 raises 8, 2 for
  // its rename. A listener for group changes meets both pairs.
  EXPECT_EQ(Last(), std::make_pair(4, 2));
  EXPECT_EQ(tmq_ud_addr_FindCategory(u"Meals"), 0);
}

TEST_F(MyDataPages, TheGroupEntriesPageRenamesItsGroupAndMenuShowsAllEntriesAgain) {
  const int16_t food = AddGroup(u"Food");
  AddEntry(u"A", 1, 1, food);
  AddEntry(u"B", 2, 2);
  ASSERT_TRUE(OpenByName("M5"));
  ASSERT_TRUE(OpenByName("M51"));
  // Selecting the row sets the group filter and opens M58, which takes its title and the right to
  // rename from that filter.
  Select(2);
  ASSERT_EQ(TopName(), "M58");
  EXPECT_EQ(Text("lblDynamicShow"), u"Food");
  EXPECT_TRUE(Enabled(Named("btnRenameGroup")));
  Click("btnRenameGroup");
  EXPECT_EQ(Type(u"T17"), 1) << "the all-entries name is reserved";
  tmq_ui_Back(m_);
  EXPECT_EQ(Type(u"Meals"), 0);
  EXPECT_EQ(Last(), std::make_pair(8, 2));
  // Back on M5 the filter is all entries again.
  tmq_ui_Back(m_);
  // The first step back left M58 for the group list, and this one uncovers M5. The filter is put
  // back to -1 when M5 is activated, so Activate has to follow.
  tmq_ui_Back(m_);
  ASSERT_EQ(TopName(), "M5");
  Activate();
  EXPECT_EQ(S().groupFilter, -1);
  EXPECT_EQ(tmq_ud_addr_GetCount(0), 2);
  // The ungrouped filter cannot be renamed.
  S().groupFilter = -2;
  ASSERT_TRUE(OpenByName("M58"));
  EXPECT_EQ(Text("lblDynamicShow"), u"T18");
  EXPECT_FALSE(Enabled(Named("btnRenameGroup")));
}

// ---- entry pages ----

class EntryPages : public MyDataPages {
 protected:
  // Searches the view by name because the position depends on the sort order. A failed assertion
  // in here ends just this helper, so a test that relies on the page checks TopName afterwards.
  void OpenDetails(const char16_t* name) {
    ASSERT_TRUE(OpenByName("M5"));
    const int32_t n = tmq_ud_addr_GetCount(0);
    for (int32_t p = 0; p < n; ++p) {
      TmqAddressEntry e{};
      tmq_ud_addr_GetViewEntry(p, &e);
      if (std::u16string(e.name) == name) {
        // Calls the list's handler directly with null handles; the position in the view is all it
        // gets from the test.
        tmq_hmi_AddressSelect(nullptr, nullptr, p);
        return;
      }
    }
    FAIL() << "no entry";
  }
};

TEST_F(EntryPages, DetailsShowTheEntryAndRenameRefusesAnotherEntrysName) {
  const int16_t food = AddGroup(u"Food");
  AddEntry(u"Home", 123, 456, food);
  AddEntry(u"Work", 7, 8);
  // A centre other than 0, 0 is set before the page opens, so that the check at the end can tell a
  // restored view from one that was merely cleared.
  g.centre[1][0] = 11;
  g.centre[1][1] = 22;
  OpenDetails(u"Home");
  ASSERT_EQ(TopName(), "M56");
  EXPECT_EQ(Text("lblKeyBlank1"), u"Home");
  EXPECT_EQ(Text("lblKeyBlank2"), u"Food");
  EXPECT_EQ(Text("lblKeyBlank3"), u"无声");
  EXPECT_EQ(Text("lblZCode"), u"Z码：");
  // The code service turns 123, 456 into "012300456", and the page spreads it over three labels.
  // Joining them checks the digits without fixing where the text is split.
  EXPECT_EQ(Text("lblZCode1") + Text("lblZCode2") + Text("lblZCode3"), u"012300456");
  EXPECT_EQ(g.centre[1][0], 123) << "the small map is centred on the entry";
  EXPECT_EQ(g.scale, 2);
  EXPECT_EQ(S().embeddedMap, 1);
  Click("btnEdit");
  // Another entry's name is refused, while the entry's own name is accepted below. The duplicate
  // check therefore has to leave out the entry being edited.
  EXPECT_EQ(Type(u"Work"), 1);
  EXPECT_NE(BoxText().find(u"T36"), std::u16string::npos);
  tmq_ui_Back(m_);
  EXPECT_EQ(Type(u"Home"), 0) << "its own name";
  EXPECT_EQ(Type(u"Home2"), 0);
  EXPECT_EQ(Names(-1), (std::vector<std::u16string>{u"Home2", u"Work"}));
  EXPECT_EQ(Last(), std::make_pair(4, 2));
  // Leaving puts the map view back.
  tmq_ui_Back(m_);
  // Opening moved the centre to the entry and the scale from 7 to 2; closing has to undo both,
  // since the main map uses the same view.
  EXPECT_EQ(g.centre[1][0], 11);
  EXPECT_EQ(g.scale, 7);
  EXPECT_EQ(S().embeddedMap, 0);
}

// "View on map" hands the position picker the entry's place in the store,
// not its row in the sorted view (here they differ: Work was stored first).
TEST_F(EntryPages, ViewOnMapOpensThePickerOnTheEntryByItsStoreIndex) {
  AddEntry(u"Work", 7, 8);
  AddEntry(u"Home", 123, 456);
  OpenDetails(u"Home");
  ASSERT_EQ(TopName(), "M56");
  Click("btnViewMap");
  EXPECT_EQ(g.opened.back(), "B71");
  const TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  EXPECT_EQ(h.pickerKind, 9);
  TmqAddressEntry e{};
  // Work has store index 0 and Home index 1, but Home is row 0 of the sorted view. Handing over
  // the row would therefore yield Work here.
  ASSERT_EQ(tmq_ud_addr_GetEntry(h.addressIndex, &e), 0);
  EXPECT_EQ(std::u16string(e.name), u"Home");
  EXPECT_EQ(e.x, 123);
}

TEST_F(EntryPages, LeavingDetailsKeepsTheBrowseCentreWhenTheRunStateSaysSo) {
  AddEntry(u"Home", 123, 456);
  g.centre[1][0] = 11;
  OpenDetails(u"Home");
  // Set after the page has opened, so it affects the closing alone: the centre stays on the entry
  // at 123 and does not go back to 11.
  g.runState[0] = 1;
  tmq_ui_Back(m_);
  EXPECT_EQ(g.centre[1][0], 123);
}

TEST_F(EntryPages, DeletingFromDetailsReturnsToTheOpener) {
  AddEntry(u"Home", 1, 1);
  AddEntry(u"Work", 2, 2);
  OpenDetails(u"Work");
  Click("btnDelete");
  Press(1);
  // The details page was opened from M5, so that is where deletion leads once the question is
  // answered with button 1.
  EXPECT_EQ(TopName(), "M5");
  EXPECT_EQ(Names(-1), std::vector<std::u16string>{u"Home"});
  EXPECT_EQ(Last(), std::make_pair(4, 1));
}

TEST_F(EntryPages, TheGroupChoiceOfDetailsIsStoredWhenItCloses) {
  const int16_t food = AddGroup(u"Food");
  AddEntry(u"Home", 1, 1, food);
  OpenDetails(u"Home");
  Click("btnKeyBlank2");
  ASSERT_EQ(TopName(), "M551");
  // M551 serves both the new-entry page and the details page; 0 records that it was opened from
  // details.
  EXPECT_EQ(S().m551FromM55, 0);
  TmqUiHandle row = Row("layChoiceRow");
  tmq_hmi_M551_Row(0, row);
  // Row 0 is the ungrouped choice and groups follow from row 1, unlike the group list, where they
  // begin at row 2.
  EXPECT_EQ(RowText(row, "lblGrouping"), u"未分组");
  EXPECT_FALSE(Ticked(tmq_ui_FindChildByName(row, "rbListOn")));
  tmq_hmi_M551_Row(1, row);
  EXPECT_TRUE(Ticked(tmq_ui_FindChildByName(row, "rbListOn")));
  Select(0);
  // The choice changes just the edited copy at first. The stored entry follows when the page
  // closes, as the last check shows.
  EXPECT_EQ(S().edited.categories[0], -2);
  EXPECT_EQ(addr_flags::category_count(S().edited), 0);
  Click("btnReturn");
  EXPECT_EQ(Names(-2), std::vector<std::u16string>{u"Home"});
}

TEST_F(EntryPages, AReminderOfTheNameSpeaksItAndSilenceIsNotPlayed) {
  AddEntry(u"Home", 1, 1);
  OpenDetails(u"Home");
  Click("btnKeyBlank3");
  ASSERT_EQ(TopName(), "M552");
  Select(0);
  EXPECT_TRUE(g.prompts.empty());
  // Row 1 is the entry's own name: prompt 999 plays and the name is spoken. Row 2 plays prompt 1,
  // so the later rows are numbered from their index minus one, and row 0 is silence.
  Select(1);
  EXPECT_EQ(g.prompts, std::vector<int32_t>{999});
  EXPECT_EQ(g.spoken, std::vector<std::u16string>{u"Home"});
  Select(2);
  EXPECT_EQ(g.prompts.back(), 1);
  // Goes back to the name, because the choice in force when the page closes is the one that gets
  // stored.
  Select(1);
  Click("btnReturn");
  EXPECT_EQ(Last(), std::make_pair(4, 2));
  // Stored: details show the name as the reminder.
  ASSERT_EQ(TopName(), "M56");
  Activate();
  EXPECT_EQ(Text("lblKeyBlank3"), u"Home");
}

TEST_F(EntryPages, ANewEntryIsAddedOnlyOnConfirmAndAFullBookReportsNoAddition) {
  // M55 works on S().edited and not on an argument, so the entry has to be prepared before the
  // page opens. Category -2 marks it as ungrouped.
  S().edited = TmqAddressEntry{};
  tmq_ud_addr_CopyName(S().edited.name, u"New");
  S().edited.categories[0] = -2;
  ASSERT_TRUE(OpenByName("M55"));
  EXPECT_STREQ(tmq_hmi_M55_GetPageName(), "M55.lay");
  Click("btnReturn");
  EXPECT_TRUE(Names(-1).empty());
  // The edited entry outlives the abandoned page, so the second attempt starts from the same data.
  ASSERT_TRUE(OpenByName("M55"));
  Click("btnEdit");
  Type(u"A name longer than nineteen");
  // A name holds nineteen characters and a terminator. The text is cut after "than " with its
  // trailing blank, which is the nineteenth.
  EXPECT_EQ(std::u16string(S().edited.name), u"A name longer than ");
  Click("btnConfirm");
  EXPECT_EQ(Names(-1), std::vector<std::u16string>{u"A name longer than "});
  EXPECT_EQ(Last(), std::make_pair(4, 0));
  // A full book: nothing added, and no entry-added event.
  std::vector<uint8_t> small;
  TmqAddressBookParams p;
  p.entryCapacity = 1;
  // Lays a new book over memory local to this test and makes it the current one. With room for one
  // entry, the next addition fails.
  udtest::LayAddressBook(small, p, false);
  AddEntry(u"Only", 1, 1);
  g.events.clear();
  ASSERT_TRUE(OpenByName("M55"));
  Click("btnConfirm");
  EXPECT_EQ(Names(-1), std::vector<std::u16string>{u"Only"});
  EXPECT_TRUE(g.events.empty());
  EXPECT_EQ(TopName(), "A1");
  // The small book's memory dies with this test body, before TearDown runs, so the book has to be
  // let go here.
  tmq_ud_addr_Release();
}

// ---- data management, import, reminders, deletion ----

class DataPages : public MyDataPages {
 protected:
  void SetUp() override {
    MyDataPages::SetUp();
    // The process id keeps test processes that run side by side out of each other's exchange file.
    root_ = std::filesystem::temp_directory_path() / ("mydata-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "AddrBook");
    SetRoot(root_.string());
    TmqSysPagesServices& s = tmq_hmi_SysPagesServices();
    // Keeps the timer's procedure instead of arming a timer, so that Answer can fire it at a known
    // moment and no test has to wait.
    s.startTimer = [](uintptr_t id, uint32_t, void (*proc)()) {
      g_timer = proc;
      g_timerId = id;
      return 1;
    };
    s.killTimer = [](uintptr_t) { g_timer = nullptr; };
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not cut the teardown short.
    std::filesystem::remove_all(root_, ec);
    MyDataPages::TearDown();
  }
  void SetRoot(const std::string& root) {
    // The field is cleared first, so that a short root is not followed by the tail of a longer
    // one. A root longer than the field is cut to its size.
    std::memset(g_config + hmi_cfg::kDataRoot, 0, hmi_cfg::kRootSize);
    std::memcpy(g_config + hmi_cfg::kDataRoot, root.data(), std::min<size_t>(root.size(), hmi_cfg::kRootSize));
  }
  // The question's answer, then the continuation timer.
  void Answer(int32_t button) {
    // The answer merely schedules the continuation. The pointer is null when no timer is pending,
    // and then there is nothing to continue.
    Press(button);
    if (g_timer != nullptr) g_timer();
  }
  static inline void (*g_timer)() = nullptr;
  static inline uintptr_t g_timerId = 0;
  std::filesystem::path root_;
};

TEST_F(DataPages, ExportAndImportGoThroughTheExchangeFile) {
  const int16_t food = AddGroup(u"Food");
  AddEntry(u"Home", 1, 1, food);
  AddEntry(u"Work", 2, 2);
  ASSERT_TRUE(OpenByName("M53"));
  EXPECT_FALSE(Enabled(Named("btnImportAddressBook"))) << "no exchange file yet";
  Click("btnExportAddressBook");
  EXPECT_NE(BoxText().find(u"T41"), std::u16string::npos);
  EXPECT_TRUE(std::filesystem::exists(root_ / "AddrBook" / "AddrBook.qvd"));
  tmq_ui_Back(m_);
  // An empty book, then the file's entries chosen one by one.
  tmq_ud_addr_DeleteCategoryEntries(-1, 1);
  // The page decides on the import button when it is activated, so the file written since then
  // becomes visible here.
  Activate();
  EXPECT_TRUE(Enabled(Named("btnImportAddressBook")));
  Click("btnImportAddressBook");
  ASSERT_EQ(TopName(), "M54");
  TmqUiHandle row = Row("layImportRow");
  tmq_hmi_M54_Row(0, row);
  EXPECT_EQ(RowText(row, "lblPOIName"), u"Home");
  // The confirm button is brought up to date before drawing, so a check of its state needs this
  // call after the last selection. The picture of the select-all button changes at once.
  BeforeDraw();
  EXPECT_FALSE(Enabled(Named("btnConfirm")));
  Select(0);
  EXPECT_NE(PictureOf(Named("btnSelectAll")), 52870u);
  Select(1);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52870u) << "every row chosen";
  BeforeDraw();
  EXPECT_TRUE(Enabled(Named("btnConfirm")));
  Click("btnConfirm");
  EXPECT_EQ(TopName(), "M53") << "the import closes the list";
  EXPECT_EQ(Names(-1), (std::vector<std::u16string>{u"Home", u"Work"}));
  EXPECT_EQ(tmq_ud_addr_FindCategory(u"Food"), 0) << "the file's group is created";
  // The old groups went with the entries, so Food is made anew and receives index 0. Home joins it
  // and Work stays ungrouped.
  EXPECT_EQ(Names(0), std::vector<std::u16string>{u"Home"});
}

TEST_F(DataPages, DuplicatesAreSkippedOrReplacedAsTheDriverAnswers) {
  // Fuel is first in the exported file and Food second, while the local book later has Food at
  // index 0. An import that copied group numbers would file A wrongly, so the groups have to be
  // matched by name.
  AddGroup(u"Fuel");
  const int16_t food = AddGroup(u"Food");
  AddEntry(u"A", 1, 1, food);
  AddEntry(u"B", 2, 2);
  AddEntry(u"C", 3, 3);
  ASSERT_TRUE(OpenByName("M53"));
  Click("btnExportAddressBook");
  tmq_ui_Back(m_);
  // The local book: another order of groups, the same entries with other addresses.
  tmq_ud_addr_DeleteCategoryEntries(-1, 1);
  const int16_t localFood = AddGroup(u"Food");
  AddEntry(u"A", 1, 1, -2, u"old");
  AddEntry(u"B", 2, 2, -2, u"old");
  AddEntry(u"C", 3, 3, -2, u"old");
  Activate();
  Click("btnImportAddressBook");
  Click("btnSelectAll");
  Click("btnConfirm");
  // A: replaced; B: skipped; C and the rest replaced without asking.
  ASSERT_TRUE(BoxShown());
  EXPECT_NE(BoxText().find(u"“A”T44"), std::u16string::npos);
  // Button 1 replaces the entry in question. The import stops at each duplicate and goes on from
  // the timer, so the next box appears after Answer has fired it.
  Answer(1);
  ASSERT_TRUE(BoxShown());
  EXPECT_NE(BoxText().find(u"“B”"), std::u16string::npos);
  Answer(2);
  ASSERT_TRUE(BoxShown());
  EXPECT_NE(BoxText().find(u"“C”"), std::u16string::npos);
  // Button 3 replaces this entry and the remaining ones without asking, so no further box may
  // appear.
  Answer(3);
  EXPECT_FALSE(BoxShown());
  EXPECT_EQ(TopName(), "M53");
  TmqAddressEntry e{};
  // The exported entries have no address and the local ones say "old", so the address shows which
  // copy survived: A and C are the file's, B is the local one.
  const std::pair<const char16_t*, std::u16string> addresses[] = {{u"A", u""}, {u"B", u"old"}, {u"C", u""}};
  for (const auto& [name, address] : addresses) {
    ASSERT_GE(tmq_ud_addr_FindByName(name, -1), 0);
    tmq_ud_addr_GetEntry(tmq_ud_addr_FindByName(name, -1), &e);
    EXPECT_EQ(std::u16string(e.extra1), address) << std::string(name, name + 1);
  }
  EXPECT_EQ(Names(localFood), std::vector<std::u16string>{u"A"}) << "joined to the local group of that name";
  EXPECT_EQ(tmq_ud_addr_FindCategory(u"Fuel"), 1) << "the other group added";
  // Three entries remain, so the replacements took the place of their namesakes and did not add to
  // them.
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 3);
}

TEST_F(DataPages, AFullBookStopsTheImportBeforeItStarts) {
  AddEntry(u"A", 1, 1);
  ASSERT_TRUE(OpenByName("M53"));
  Click("btnExportAddressBook");
  tmq_ui_Back(m_);
  std::vector<uint8_t> small;
  TmqAddressBookParams p;
  p.entryCapacity = 1;
  // The file was written from the first book. This one has a single place, already taken by Z, so
  // the chosen entry A cannot fit.
  udtest::LayAddressBook(small, p, false);
  AddEntry(u"Z", 9, 9);
  Activate();
  Click("btnImportAddressBook");
  Select(0);
  Click("btnConfirm");
  EXPECT_NE(BoxText().find(u"T48"), std::u16string::npos);
  tmq_ud_addr_Release();
}

TEST_F(DataPages, ExportFailsRatherThanWriteATruncatedPath) {
  AddEntry(u"A", 1, 1);
  // With 125 characters of root, a path of 128 bytes has no room left for the directory and file
  // name. The path function has to refuse instead of returning a cut path that names another file.
  SetRoot(std::string(125, 'x'));
  char path[128];
  EXPECT_FALSE(tmq_hmi_ExchangeFilePath(path, sizeof path));
  ASSERT_TRUE(OpenByName("M53"));
  EXPECT_FALSE(Enabled(Named("btnImportAddressBook")));
  Click("btnExportAddressBook");
  EXPECT_NE(BoxText().find(u"T42"), std::u16string::npos);
  tmq_ui_Back(m_);
  // An empty book: nothing to export.
  tmq_ud_addr_DeleteCategoryEntries(-1, 1);
  Click("btnExportAddressBook");
  // The outcomes have messages of their own: T41 after success, T42 for a file that could not be
  // written and T43 for an empty book.
  EXPECT_NE(BoxText().find(u"T43"), std::u16string::npos);
}

TEST_F(DataPages, EmptyingTheBookLeavesTheTwoDefaultGroupsNumberedOneAndTwo) {
  AddGroup(u"Food");
  AddEntry(u"A", 1, 1);
  ASSERT_TRUE(OpenByName("M53"));
  Click("btnEmptyAddressBook");
  Press(1);
  EXPECT_EQ(TopName(), "M53");
  // Emptying removes Food too and then creates the two default groups, so the count is 2 and not
  // 3.
  EXPECT_TRUE(Names(-1).empty());
  ASSERT_EQ(tmq_ud_addr_GetCategoryCount(), 2);
  const std::pair<std::u16string, int32_t> groups[] = {{u"吃喝玩乐", 1}, {u"加油停车", 2}};
  for (int i = 0; i < 2; ++i) {
    char16_t name[20];
    int32_t number = 0;
    tmq_ud_addr_GetCategory(i, name, 20, nullptr);
    tmq_ud_addr_GetCategorySeq(i, &number);
    EXPECT_EQ(std::u16string(name), groups[i].first);
    EXPECT_EQ(number, groups[i].second);
  }
}

TEST_F(DataPages, TheReminderDistanceStaysBetweenOneAndFiveHundredMetres) {
  // Both settings must be in the record before the page opens, because it takes its initial state
  // from there.
  g_settings[hmi_settings::kBookReminder] = 1;
  wr_i16(g_settings + hmi_settings::kBookReminderDistance, 200);
  ASSERT_TRUE(OpenByName("M52"));
  EXPECT_EQ(Text("lblBGdistance"), u"200m");
  // The choices are 100, 200, 300 and 500, and Page Up goes down the scale. At either end another
  // click changes nothing, which the repeated 100 and 500 check.
  const std::pair<const char*, std::u16string> steps[] = {
      {"btnPageUp", u"100m"}, {"btnPageUp", u"100m"}, {"btnPageDown", u"200m"}, {"btnPageDown", u"300m"},
      {"btnPageDown", u"500m"}, {"btnPageDown", u"500m"}};
  for (const auto& [button, text] : steps) {
    Click(button);
    EXPECT_EQ(Text("lblBGdistance"), text) << button;
  }
  EXPECT_FALSE(Enabled(Named("btnPageDown")));
  EXPECT_TRUE(Enabled(Named("btnPageUp")));
  // Off: the distance is kept but disabled; applying writes settings and route options.
  g.optionWord = 1u | (1u << 22);
  Click("cbOpenAddressBook");
  EXPECT_FALSE(Enabled(Named("btnPageUp")));
  EXPECT_FALSE(Enabled(Named("lblBGdistance")));
  Click("btnConfirm");
  EXPECT_EQ(g_settings[hmi_settings::kBookReminder], 0);
  EXPECT_EQ(rd_i16(g_settings + hmi_settings::kBookReminderDistance), 500);
  // Bit 22 carries the reminder in the route options. Switching it off turns 1 + 4194304 into 1,
  // so the other bits have to survive.
  EXPECT_EQ(g.optionWord, 1u);
  EXPECT_EQ(g.optionDistance, 500);
  EXPECT_EQ(g.saved, std::vector<uint32_t>{1});
  EXPECT_EQ(TopName(), "A1");
}

TEST_F(DataPages, SelectedEntriesAreDeletedTogether) {
  for (const char16_t* n : {u"A", u"B", u"C", u"D"}) AddEntry(n, 1, n[0]);
  ASSERT_TRUE(OpenByName("M5"));
  ASSERT_TRUE(OpenByName("M57"));
  EXPECT_EQ(Text("lblT_Book"), u"地址簿");
  BeforeDraw();
  EXPECT_TRUE(Enabled(Named("btnSelectAll")));
  EXPECT_FALSE(Enabled(Named("btnDelete")));
  for (int r = 0; r < 4; ++r) Select(r);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52870u);
  // Selecting a marked row clears it, so four marks become three and the button no longer shows
  // that all rows are chosen.
  Select(2);
  EXPECT_EQ(PictureOf(Named("btnSelectAll")), 52860u) << "one row cleared";
  EXPECT_EQ(S().deleteSelected, 3);
  TmqUiHandle row = Row("layEntryRow");
  tmq_hmi_M57_Row(1, row);
  EXPECT_TRUE(Ticked(tmq_ui_FindChildByName(row, "cbPOIName")));
  Select(0);  // A kept too
  BeforeDraw();
  Click("btnDelete");
  Press(1);
  // With rows 2 and 0 cleared, the marks left are on B and D, and those two go in one step.
  EXPECT_EQ(Names(-1), (std::vector<std::u16string>{u"A", u"C"}));
  EXPECT_EQ(TopName(), "M57");
  // Select all twice clears every mark.
  Click("btnSelectAll");
  Click("btnSelectAll");
  EXPECT_EQ(S().deleteSelected, 0);
}

TEST_F(DataPages, TheSelectionListsMarkNoMoreThanTheirFiveHundredRows) {
  std::vector<uint8_t> big;
  TmqAddressBookParams p;
  p.entryCapacity = 600;
  udtest::LayAddressBook(big, p, false);
  // Appends a different code point from 0x4E00 on to each name, which gives 501 distinct names
  // without any digits.
  for (int i = 0; i < 501; ++i) AddEntry((u"E" + std::u16string(1, static_cast<char16_t>(0x4E00 + i))).c_str(), i, i);
  ASSERT_TRUE(OpenByName("M57"));
  Click("btnSelectAll");
  // The marks hold 500 rows while the list has 501, so selecting all has to stop at the limit. Row
  // 500 is the first one without a mark.
  EXPECT_EQ(S().deleteSelected, 500);
  Select(500);  // beyond the marks: ignored
  EXPECT_EQ(S().deleteSelected, 500);
  tmq_ui_Back(m_);
  // The import list of a file of 501 entries shows and marks 500.
  ASSERT_TRUE(OpenByName("M53"));
  Click("btnExportAddressBook");
  tmq_ui_Back(m_);
  Activate();
  Click("btnImportAddressBook");
  ASSERT_EQ(TopName(), "M54");
  EXPECT_EQ(S().importCount, 500);
  Click("btnSelectAll");
  EXPECT_EQ(S().importSelected, 500);
  tmq_ud_addr_Release();
}

// ---- satellites ----

struct Painted {
  std::vector<std::array<int32_t, 3>> images;  // x, y, picture
  std::vector<std::array<int32_t, 5>> fills;   // left, top, right, bottom, colour
  std::vector<std::u16string> numbers;
};
// Global because the drawing services are lambdas without captures. SetUp empties it for each
// test.
inline Painted g_drawn;

// Replaces the drawing services with recorders and writes satellite data straight into the
// position block the page reads, so a test can compare input bytes with drawn rectangles.
class SatellitePage : public MyDataPages {
 protected:
  void SetUp() override {
    MyDataPages::SetUp();
    g_drawn = Painted{};
    TmqMyDataServices& m = tmq_hmi_MyDataServices();
    m.drawImage = [](int32_t x, int32_t y, uint32_t p) { g_drawn.images.push_back({x, y, static_cast<int32_t>(p)}); };
    m.fillRect = [](int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) {
      g_drawn.fills.push_back({l, t, r, b, static_cast<int32_t>(c)});
    };
    m.drawNumber = [](const char16_t* text, const TmqUiRect*, uint32_t, int32_t) { g_drawn.numbers.push_back(text); };
    // The saved colour of an entry stands for itself, so a fill names its entry.
    m.savedColour = [](int32_t entry) { return static_cast<uint32_t>(entry); };
    // Adds 100, so a pending save appears in g.saved as 101 and cannot be taken for a direct save
    // of part 1.
    m.addPending = [](uint32_t bits) { g.saved.push_back(100 + bits); };
  }
  // Satellite entry e of the block: number, used, elevation, azimuth, SNR.
  static void Put(int e, int number, int used, int elevation, int azimuth, int snr) {
    // Entries start at byte 20 and take 8 bytes each. GPS uses entries 0 to 15 and BeiDou starts
    // at 16, so the first BeiDou entry lies at 20 + 8 * 16 = 148.
    uint8_t* b = g.gps.satellites + 20 + 8 * e;
    b[0] = static_cast<uint8_t>(number);
    b[1] = static_cast<uint8_t>(used);
    wr_i16(b + 2, static_cast<int16_t>(elevation));
    wr_i16(b + 4, static_cast<int16_t>(azimuth));
    wr_i16(b + 6, static_cast<int16_t>(snr));
  }
  static void InView(int gps, int beidou) {
    wr_i16(g.gps.satellites + 4, static_cast<int16_t>(gps));
    wr_i16(g.gps.satellites + 10, static_cast<int16_t>(beidou));
  }
};

TEST_F(SatellitePage, SkyPointsPutNorthUpAndTheHorizonAtHalfTheRadius) {
  // With centre 100, 100 and size 100 the horizon is 50 from the centre. Azimuth 90 at elevation 0
  // gives 150, 100; at elevation 90 the point is the centre whatever the azimuth.
  const std::tuple<int32_t, int32_t, int32_t, int32_t> cases[] = {
      {90, 0, 150, 100}, {0, 0, 100, 50}, {180, 0, 100, 150}, {270, 0, 50, 100}, {45, 90, 100, 100}};
  for (const auto& [azimuth, elevation, x, y] : cases) {
    int32_t px = 0, py = 0;
    tmq_hmi_SkyPoint(100, 100, 100, azimuth, elevation, &px, &py);
    EXPECT_EQ(px, x) << azimuth << "/" << elevation;
    EXPECT_EQ(py, y) << azimuth << "/" << elevation;
  }
}

TEST_F(SatellitePage, SpeedsAreKilometresPerHourWithTheFirstDecimalTruncated) {
  // 36000 shows as 18.5, so a tenth of it is at least 1.85. Rounding would make that 1.9, while
  // the expected 1.8 proves the cut.
  const std::pair<int32_t, std::u16string> cases[] = {{36000, u"18.5公里/小时"}, {0, u"0.0公里/小时"}, {3600, u"1.8公里/小时"}};
  for (const auto& [speed, text] : cases) {
    char16_t out[32];
    tmq_hmi_FormatSpeed(speed, out, 32);
    EXPECT_EQ(std::u16string(out), text) << speed;
  }
}

TEST_F(SatellitePage, BarsFillBySignalAndColourByUseAndSystem) {
  g.gps.valid = 1;
  Put(0, 5, 1, 30, 90, 50);
  Put(1, 7, 0, 30, 90, 25);
  Put(16, 9, 1, 30, 90, 60);
  ASSERT_TRUE(OpenByName("M3"));
  TmqUiHandle bar = Named("imgSignal1");
  ASSERT_NE(bar, nullptr);
  // The user value tells a bar which satellite to draw: 11 stands for entry 0. BeiDou starts 16
  // higher at 27, which stands for entry 16.
  EXPECT_EQ(bar->GetUserValue(bar), 11u);
  TmqUiRect r{};
  bar->GetBounds(bar, &r);
  tmq_hmi_M3_DrawBar(bar);
  ASSERT_EQ(g_drawn.fills.size(), 1u);
  EXPECT_EQ(g_drawn.fills[0][1], r.y) << "SNR 50 fills the whole bar";
  // The colour service returns its entry number, so 15 is the colour of a used GPS satellite, 16
  // that of one not used and 17 that of a used BeiDou satellite.
  EXPECT_EQ(g_drawn.fills[0][4], 15);
  EXPECT_EQ(g_drawn.numbers.back(), u"50");
  tmq_hmi_M3_DrawBar(Named("imgSignal2"));
  // The height follows the signal up to 50: 25 is half of it, so the fill starts halfway down and
  // reaches the bottom.
  EXPECT_EQ(g_drawn.fills[1][1], r.y + r.height / 2) << "SNR 25 fills the lower half";
  EXPECT_EQ(g_drawn.fills[1][4], 16) << "not used in the fix";
  // BeiDou bars on mode 1 take the ids from 27.
  bar->SetUserValue(bar, 27);
  tmq_hmi_M3_DrawBar(bar);
  EXPECT_EQ(g_drawn.fills[2][4], 17);
  // Without a valid fix every bar is weak; a silent satellite draws its image only.
  g.gps.valid = 0;
  bar->SetUserValue(bar, 11);
  tmq_hmi_M3_DrawBar(bar);
  EXPECT_EQ(g_drawn.fills[3][4], 16);
  Put(0, 5, 1, 30, 90, 0);
  tmq_hmi_M3_DrawBar(bar);
  // The signal is now 0, so the count stays at the four fills drawn before.
  EXPECT_EQ(g_drawn.fills.size(), 4u);
}

TEST_F(SatellitePage, WithoutAFixTheTimeIsDashesAndTheSpeedZero) {
  ASSERT_TRUE(OpenByName("M3"));
  BeforeDraw();
  EXPECT_EQ(Text("lblTime1"), u"--:--");
  // Without a fix the page shows a fixed "0", unlike the formatter, which gives "0.0" for a speed
  // of zero.
  EXPECT_EQ(Text("lblSpeed1"), u"0公里/小时");
  EXPECT_EQ(Text("lblSatelliteStar1"), u"卫星颗数:0");
  EXPECT_EQ(Text("lblT_GpsInfo"), u"GPS信息");
  g.gps.valid = 1;
  g.gps.speed = 36000;
  g.gps.time[4] = 9;
  g.gps.time[5] = 5;
  g.gps.time[6] = 7;
  // Entry 3 appears in the fourth label, since labels count from 1. Entry 0 still has number 0 and
  // its label stays empty.
  Put(3, 21, 1, 10, 10, 30);
  wr_i16(g.gps.satellites + 8, 6);
  BeforeDraw();
  EXPECT_EQ(Text("lblTime1"), u"09:05:07");
  EXPECT_EQ(Text("lblSpeed1"), u"18.5公里/小时");
  // The count comes from the word at byte 8 of the block and not from the entries: a single one is
  // filled in, yet 6 is shown.
  EXPECT_EQ(Text("lblSatelliteStar1"), u"卫星颗数:6");
  EXPECT_EQ(Text("lbldigital4"), u"21");
  EXPECT_EQ(Text("lbldigital1"), u"");
}

TEST_F(SatellitePage, AFrozenTimeIsCapturedOnceAndHeld) {
  g_config[mydata_field::kFrozenTime] = 1;
  g.gps.valid = 1;
  ASSERT_TRUE(OpenByName("M3"));
  BeforeDraw();
  EXPECT_EQ(Text("lblTime1"), u"--:--") << "00:00:00 is not captured";
  // The first time that is not all zeros is captured. The change to 13 afterwards must not show,
  // so the label stays at 12:00:00.
  g.gps.time[4] = 12;
  BeforeDraw();
  g.gps.time[4] = 13;
  BeforeDraw();
  EXPECT_EQ(Text("lblTime1"), u"12:00:00");
}

TEST_F(SatellitePage, ManualModeButtonsCycleTheDisplayModesAndKeepThemInTheSettings) {
  // Value 2 selects manual switching, in which the buttons choose the display. The display kept in
  // the settings is 2, the combined one, so the page opens on that layer.
  g_config[mydata_field::kSatelliteSystem] = 2;
  g_settings[mydata_field::kSatelliteDisplay] = 2;
  ASSERT_TRUE(OpenByName("M3"));
  EXPECT_TRUE(tmq_ui_IsLayerVisible(0, "GpsBDMessageManual"));
  EXPECT_FALSE(tmq_ui_IsLayerVisible(0, "GPS_SNR"));
  EXPECT_EQ(Named("imgBD_SNR1")->GetUserValue(Named("imgBD_SNR1")), 27u);
  // The modes run 0, 1, 2 in a ring: down from 2 gives 0, up from 0 gives 2, and up again gives 1.
  // Each step is written to the settings at once.
  Click("btnPageDown1");
  EXPECT_EQ(g_settings[mydata_field::kSatelliteDisplay], 0);
  EXPECT_TRUE(tmq_ui_IsLayerVisible(0, "MessageManual"));
  EXPECT_EQ(g.saved.back(), 101u) << "pending settings";
  Click("btnPageUp");
  EXPECT_EQ(g_settings[mydata_field::kSatelliteDisplay], 2);
  Click("btnPageUp1");
  EXPECT_EQ(g_settings[mydata_field::kSatelliteDisplay], 1);
  BeforeDraw();
  EXPECT_EQ(Text("lblModelSwitch1"), u"北斗卫星");
  // In the BeiDou display the first bar is handed over to entry 16, so its user value changes from
  // 11 to 27.
  EXPECT_EQ(Named("imgSignal1")->GetUserValue(Named("imgSignal1")), 27u);
}

TEST_F(SatellitePage, TheSkyPlotDrawsAtMostTheSixteenEntriesOfASystem) {
  g.gps.valid = 1;
  // The block claims 40 GPS satellites, but there are entries for 16. Without the limit the
  // drawing would run on into the BeiDou entries and past them.
  InView(40, 2);
  Put(0, 1, 1, 0, 90, 40);
  Put(16, 2, 1, 0, 90, 40);
  Put(17, 3, 0, 0, 90, 0);
  g_config[mydata_field::kSatelliteSystem] = 1;
  S().satelliteMode = 2;
  ASSERT_TRUE(OpenByName("M3"));
  tmq_hmi_M3_DrawSky(Named("imgSatellite"));
  // Image 0 is the sky, 1 to 16 are GPS and 17 and 18 BeiDou. The used entries 0 and 16 have a
  // mark of their own system, while the unused ones share a third picture.
  ASSERT_EQ(g_drawn.images.size(), 19u) << "the sky, 16 GPS entries and 2 BeiDou entries";
  EXPECT_EQ(g_drawn.images[0][2], 57950) << "the sky's own picture under the marks";
  EXPECT_EQ(g_drawn.images[1][2], 57900);
  EXPECT_EQ(g_drawn.images[2][2], 57930);
  EXPECT_EQ(g_drawn.images[17][2], 57920);
  EXPECT_EQ(g_drawn.images[18][2], 57930);
}

// ---- tracks ----

class TrackPages : public MyDataPages {
 protected:
  void SetUp() override {
    MyDataPages::SetUp();
    tmq_ud_track_ResetNeighbours();
    TmqCreateParams params{};
    tmq_hc_InitCreateParams(&params);
    params.hisTrackCapacity = 5;
    // Called twice: with null memory it reports the bytes needed, and with the memory it lays out
    // the list. Both calls need the same parameters.
    const uint32_t size = tmq_ud_track_SetupList(tmq_ud_track_GetState(), nullptr, &params);
    // Elements of eight bytes give the list suitable alignment, and the extra one makes up for the
    // remainder lost in the division.
    track_memory_.assign(size / sizeof(uint64_t) + 1, 0);
    tmq_ud_track_SetupList(tmq_ud_track_GetState(), track_memory_.data(), &params);
  }
  void TearDown() override {
    // The engine's global track state points into track_memory_, so it has to be released before
    // the fixture frees that memory.
    tmq_ud_track_Release(tmq_ud_track_GetState());
    tmq_ud_track_ResetNeighbours();
    MyDataPages::TearDown();
  }
  // A recording of n points far apart, finished under the name.
  void Record(int points, const char16_t* name = nullptr) {
    // Without a name the recording is left open, so a test can finish it through the page's
    // button.
    ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
    for (int i = 0; i < points; ++i) {
      const TmqHisTrackPoint p{400000000 + i * 100000, 80000000 + i * 50000};
      tmq_ud_track_AddPoint(&p);
    }
    if (name != nullptr) tmq_ud_track_FinishTrack(name);
  }
  std::u16string TrackName(int index) {
    TmqHisTrackInfo info{};
    tmq_ud_track_GetInfo(static_cast<int16_t>(index), &info);
    return info.name;
  }
  std::vector<uint64_t> track_memory_;
};

TEST_F(TrackPages, AStoppedRecordingIsNamedAfterTheFixTimeOrNumbered) {
  ASSERT_TRUE(OpenByName("M2"));
  EXPECT_TRUE(Visible(Named("lblTextHint")));
  EXPECT_FALSE(Enabled(Named("btnDelete")));
  EXPECT_EQ(PictureOf(Named("btnRecTrack")), 54780u);
  Click("btnRecTrack");
  EXPECT_EQ(g_settings[hmi_settings::kTrackRecording], 1);
  EXPECT_EQ(PictureOf(Named("btnRecTrack")), 54790u);
  for (int i = 0; i < 3; ++i) {
    const TmqHisTrackPoint p{400000000 + i * 100000, 80000000};
    tmq_ud_track_AddPoint(&p);
  }
  Click("btnRecTrack");
  EXPECT_EQ(g_settings[hmi_settings::kTrackRecording], 0);
  ASSERT_EQ(tmq_ud_track_GetCount(), 1);
  // No valid fix has been set, so there is no time to name the track after and the numbered name
  // is used.
  EXPECT_EQ(TrackName(0), u"未命名1");
  EXPECT_FALSE(Visible(Named("lblTextHint")));
  EXPECT_TRUE(Enabled(Named("btnDelete")));
  // Starting and stopping each save the settings once.
  EXPECT_EQ(g.saved, (std::vector<uint32_t>{1, 1}));
  // With a valid fix: the fix time.
  g.gps.valid = 1;
  const uint16_t time[8] = {2015, 12, 4, 31, 23, 59, 58, 0};
  std::copy(time, time + 8, g.gps.time);
  Click("btnRecTrack");
  // The points come from the helper, while the stop comes from the button, because the name after
  // the fix time is given there.
  Record(2);
  Click("btnRecTrack");
  // The name takes two digits each of year, month and day, then the time. The third element of the
  // array, 4, does not appear in it.
  EXPECT_EQ(TrackName(1), u"151231_235958");
}

TEST_F(TrackPages, ARecordingOfFewerThanTwoPointsIsAbandoned) {
  ASSERT_TRUE(OpenByName("M2"));
  Click("btnRecTrack");
  const TmqHisTrackPoint p{400000000, 80000000};
  tmq_ud_track_AddPoint(&p);
  Click("btnRecTrack");
  ASSERT_TRUE(BoxShown());
  EXPECT_NE(BoxText().find(u"T35"), std::u16string::npos);
  Press(1);
  EXPECT_EQ(TopName(), "M2");
  EXPECT_EQ(g_settings[hmi_settings::kTrackRecording], 0);
  // One point does not make a track, so the recording is dropped and no empty entry remains in the
  // list.
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
  TmqHisTrackInfo info{};
  tmq_ud_track_GetInfo(-1, &info);
  EXPECT_EQ(tmq_ud_track_InfoFlags(info) & kHisTrackRecording, 0);
}

TEST_F(TrackPages, TracksAreFittedWithAnEighthAroundThem) {
  struct Case {
    std::vector<int32_t> xy;
    std::array<int32_t, 4> rect;
  } cases[] = {
      {{800, 1600, 1600, 2400}, {700, 1500, 1700, 2500}},
      {{0, 100, 8 * 3600000, 100}, {0, 100, 8 * 3600000, 100}},  // eight degrees wide, flat: no margins
      {{-1600, -800, -800, -1600}, {-1700, -1700, -700, -700}},   // west and south of zero
      {{}, {0, 0, 0, 0}},
  };
  // The coordinates are x, y pairs, so the point count is half the length. The first case spans
  // 800 each way and gains 800 / 8 = 100 on every side: 700, 1500, 1700, 2500. An empty track
  // gives an empty rectangle.
  for (const Case& c : cases) {
    int32_t rect[4];
    tmq_hmi_FitTrack(c.xy.data(), static_cast<int32_t>(c.xy.size() / 2), rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(c.rect.begin(), c.rect.end()));
  }
}

TEST_F(TrackPages, DetailsFitTheMapRenameAndDeleteTheTrack) {
  Record(3, u"First");
  Record(2, u"Second");
  ASSERT_TRUE(OpenByName("M2"));
  tmq_hmi_M2_Select(nullptr, nullptr, 1);
  ASSERT_EQ(TopName(), "M21");
  EXPECT_EQ(Text("lblKeyBlank"), u"Second");
  EXPECT_EQ(S().embeddedMap, 1);
  // The log starts with zeros, so a value here shows that the track's rectangle reached the scale
  // service.
  EXPECT_NE(g.fitRect[2], 0);
  TmqHisTrackInfo info{};
  tmq_ud_track_GetInfo(1, &info);
  EXPECT_NE(tmq_ud_track_InfoFlags(info) & kHisTrackShown, 0);
  Click("btnEdit");
  EXPECT_EQ(std::u16string(S().textRequest.initial), u"Second");
  EXPECT_EQ(Type(u"First"), 1);
  EXPECT_NE(BoxText().find(u"T36"), std::u16string::npos);
  tmq_ui_Back(m_);
  EXPECT_EQ(Type(u"Second"), 0);
  EXPECT_EQ(Type(u"A very long track name indeed"), 0);
  // Track names are cut to nineteen characters, like those of the address book.
  EXPECT_EQ(TrackName(1), u"A very long track n");
  // Deleting the last track moves the current one to the new last.
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(TopName(), "M2");
  EXPECT_EQ(tmq_ud_track_GetCount(), 1);
  // Index 1 no longer exists after the deletion, so the current track moves to 0 and does not
  // point past the end.
  EXPECT_EQ(S().currentTrack, 0);
  tmq_hmi_M2_Select(nullptr, nullptr, 0);
  Click("btnDelete");
  Press(1);
  EXPECT_EQ(S().currentTrack, 255) << "no track left";
  EXPECT_EQ(S().embeddedMap, 0);
}

TEST_F(TrackPages, ATrackWithPointsOpensOnTheNavigationView) {
  Record(2, u"Drive");
  ASSERT_TRUE(OpenByName("M2"));
  TmqUiHandle row = Row("layTrackRow");
  tmq_hmi_TrackRow(0, row);
  EXPECT_EQ(RowText(row, "lblListOn"), u"Drive");
  TmqUiHandle more = tmq_ui_FindChildByName(row, "btnListOn");
  EXPECT_EQ(more->GetUserValue(more), 14u);
  TmqUiHandle go = tmq_ui_FindChildByName(row, "btnLoge");
  tmq_ui_Ops(go)->GetClickHandler(go)(go);
  EXPECT_EQ(g.opened.back(), "A2");
  EXPECT_EQ(S().trackDisplay, 1);
  EXPECT_EQ(tmq_ud_track_GetState()->selected, 0);
}

// ---- hidden settings ----

TEST_F(MyDataPages, HiddenSettingsRowsStepThroughTheirOptionsAndWrap) {
  // The configured value and the position of its option differ: 103 is found at position 3 of the
  // first group. Opening the page translates one into the other.
  g_config[mydata_field::kGpsReception] = 103;
  g_config[mydata_field::kGpsLog] = 77;  // no such option: the choice stays
  g_debug.group[2].selected = 1;
  wr_i32(g_config + mydata_field::kVolumeMode, 3);
  ASSERT_TRUE(OpenByName("M4"));
  EXPECT_EQ(g_debug.group[0].selected, 3);
  EXPECT_EQ(g_debug.group[1].selected, 3);
  EXPECT_EQ(g_debug.group[2].selected, 1);
  TmqUiHandle row = Row("layDebugRow");
  tmq_hmi_M4_Row(0, row);
  EXPECT_EQ(RowText(row, "lblGrouping"), u"GPS收星：103通用格式（配置103）");
  // Two options alternate; seven wrap from the last to the first.
  Select(3);
  EXPECT_EQ(g_debug.group[3].selected, 1);
  Select(3);
  EXPECT_EQ(g_debug.group[3].selected, 0);
  // Starting at 0, six selections reach position 6 and the seventh wraps to 0.
  for (int i = 0; i < 7; ++i) Select(11);
  EXPECT_EQ(g_debug.group[11].selected, 0);
  // Home applies nothing.
  Select(0);
  Click("btnExit");
  // The row was stepped on just before, so an unchanged value shows that choices are written on
  // return and not when they are made.
  EXPECT_EQ(g_config[mydata_field::kGpsReception], 103);
  EXPECT_EQ(g_config[mydata_field::kGpsLog], 77);
  EXPECT_EQ(TopName(), "A1");
}

TEST_F(MyDataPages, ReturningAppliesTheChoicesAndTheClosureExportOnlyWithItsFile) {
  ASSERT_TRUE(OpenByName("M4"));
  // The choices are set after the page has opened, because opening takes them from the
  // configuration and would overwrite them.
  g_debug.group[0].selected = 1;   // normal reception
  g_debug.group[1].selected = 4;   // windows volume
  g_debug.group[2].selected = 2;   // log
  g_debug.group[7].selected = 2;   // manual switching
  g_debug.group[9].selected = 1;   // export closures
  g_debug.group[11].selected = 3;  // 30 km
  g_debug.redrawCounter = 9;
  Click("btnReturn");
  EXPECT_EQ(g_config[mydata_field::kGpsReception], 1);
  EXPECT_EQ(rd_i32(g_config + mydata_field::kVolumeMode), 4);
  EXPECT_EQ(g_config[mydata_field::kGpsLog], 2);
  EXPECT_EQ(g_config[mydata_field::kSatelliteSystem], 2);
  EXPECT_EQ(g.pluginNotes, 1);
  EXPECT_EQ(g.closureExports, 0) << "no closure.qvd in the data root";
  EXPECT_EQ(g.options2, std::vector<int32_t>{3});
  EXPECT_EQ(g_debug.redrawCounter, 0u);
  EXPECT_EQ(TopName(), "A1");
  // The export runs at most once per run: with the file, a later return only applies.
  S().closureExported = 0;
  g.closureFile = 1;
  ASSERT_TRUE(OpenByName("M4"));
  Click("btnReturn");
  EXPECT_EQ(g.closureExports, 1);
  EXPECT_EQ(g.options2.size(), 1u) << "the export goes home without the reduction";
  ASSERT_TRUE(OpenByName("M4"));
  Click("btnReturn");
  EXPECT_EQ(g.closureExports, 1);
  // The three returns with the file absent, present and already used give 1, 1 and 2 notes: the
  // last one takes the ordinary way home again.
  EXPECT_EQ(g.options2.size(), 2u);
}

// ---- layouts ----

TEST_F(MyDataPages, ThePackageHoldsEveryLayoutAndEveryWidgetThePagesBind) {
  const std::pair<const char*, std::vector<const char*>> pages[] = {
      {"M5", {"btnReturn", "btnExit", "btnSearch", "btnPacketSwitching", "btnBroadcastSettings", "btnDataManagement",
              "btnDelete", "lstDistricts", "lblTextHint", "imgT_Book", "Label3"}},
      {"M51", {"btnReturn", "btnExit", "btnAddition", "btnDelete", "lstDistricts"}},
      {"M511", {"btnReturn", "btnExit", "btnDelete", "btnName", "btnRename", "lblName", "lblAddressNumber"}},
      {"M58", {"btnReturn", "btnExit", "btnSearch", "btnRenameGroup", "btnDelete", "lstDistricts", "lblDynamicShow"}},
      {"M52", {"btnReturn", "btnExit", "cbOpenAddressBook", "btnPageUp", "btnPageDown", "btnConfirm", "btnCancel",
               "lblBGdistance"}},
      {"M53", {"btnReturn", "btnExit", "btnImportAddressBook", "btnExportAddressBook", "btnEmptyAddressBook"}},
      {"M54", {"btnReturn", "btnExit", "btnSelectAll", "btnConfirm", "lstAddressBook"}},
      {"M57", {"btnReturn", "btnExit", "btnSelectAll", "btnDelete", "lstDistricts", "lblT_Book"}},
      {"M55", {"btnReturn", "btnExit", "btnEdit", "btnKeyBlank2", "btnKeyBlank3", "btnChangePos", "btnConfirm",
               "mpvAtlas", "lblKeyBlank1", "lblKeyBlank2", "lblKeyBlank3", "lblZCode", "lblZCode1", "lblZCode2",
               "lblZCode3"}},
      {"M56", {"btnReturn", "btnExit", "btnEdit", "btnKeyBlank1", "btnKeyBlank2", "btnKeyBlank3", "btnStartNavi",
               "btnViewMap", "btnChangePos", "btnDelete", "mpvAtlas"}},
      {"M551", {"btnReturn", "btnExit", "lstDistricts"}},
      {"M552", {"btnReturn", "btnExit", "lstDistricts"}},
      {"M3", {"btnReturn", "btnExit", "btnPageUp", "btnPageDown", "btnPageUp1", "btnPageDown1", "imgSatellite",
              "imgSignal12", "imgGPS_SNR12", "imgBD_SNR12", "lbldigital12", "lblSNR12", "lblGPS12", "lblT_GpsInfo",
              "lblSatelliteStar1", "lblSatelliteStar2", "lblSatelliteStar3", "lblSatelliteStar4", "lblBDStar1",
              "lblBDStar2", "lblTime1", "LablblTime2", "LablblTime3", "lblTime4", "lblSpeed1", "lblSpeed2",
              "lblSpeed3", "lblSpeed4", "lblZCode1", "lblZCode2", "lblZCode3", "lblZCode4", "lblModelSwitch",
              "lblModelSwitch1"}},
      {"M4", {"btnReturn", "btnExit", "lstDistricts"}},
      {"M2", {"btnReturn", "btnExit", "btnRecTrack", "btnDelete", "lstPOITypes", "lblTextHint"}},
      {"M21", {"btnReturn", "btnExit", "btnDelete", "btnEdit", "btnRecTrack", "mpvAtlas", "lblKeyBlank"}},
  };
  // The pages are opened on top of one another without going back. Checking the top name first
  // makes sure the widgets are looked up on the intended page; a page that fails to open ends the
  // test, whereas missing widgets are all reported.
  for (const auto& [page, widgets] : pages) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(OpenByName(page));
    ASSERT_EQ(TopName(), page);
    for (const char* w : widgets) EXPECT_NE(Named(w), nullptr) << w;
  }
}

}  // namespace
}  // namespace mydatatest
