// The thematic pages P (topics), P1 (points of a topic), P2 (a topic's
// picture and description) and P3 (one point) on their device layouts,
// driven through their handlers over a written thematic data file.
#include "thematic_pages_fixture.h"

#include "hmi/events/position_event.h"
#include "hmi/pages/search_pages/search_pages.h"
#include "hmi/texts/detail_lines.h"

namespace thematictest {
namespace {

// Ids of the layers that the row and text page handlers fill, in the order P, P1, P2, P3.
constexpr uint32_t kProjectRow = 2013050, kPointRow = 2013051, kTextPage = 2013052, kPointPage = 2013053;


// ---- layouts ----

TEST_F(ThematicPages, EachPageFindsWhatItBinds) {
  // Guards the names that the handlers look up: a widget renamed in a layout file fails here by
  // name, not as an empty text in a later test.
  LoadData(Sample(), 440000);
  struct Case {
    const char* page;
    std::vector<const char*> widgets;
    uint32_t rowLayer;
    std::vector<const char*> rowWidgets;
  };
  const Case cases[] = {
      {"P", {"btnReturn", "btnExit", "btnSwitchThematic", "lstDistricts", "lblCityChoose"}, kProjectRow,
       {"lblProject", "btnDetails"}},
      {"P1", {"btnReturn", "btnExit", "lstDistricts", "lblProject"}, kPointRow,
       {"lblPOI", "lblAreaRoad", "lblDistance", "lblTopArrow", "btnDetails"}},
      {"P2", {"btnReturn", "btnExit", "btnSubjectList", "imgProjectImage", "lstDetails"}, kTextPage,
       {"lblSubjectName", "lblDetailText", "imgBoundary"}},
      {"P3", {"btnReturn", "btnExit", "btnViewMap", "btnStartNavi", "lstDetails", "imgProjectImage"}, kPointPage,
       {"lblMarkName", "lblZCode", "lblZCode1", "lblZCode2", "lblZCode3", "imgZCode", "lblPhone", "lblAddress",
        "lblDetailText", "imgBoundary", "imgBoundary1", "imgBoundary2", "imgBoundary3"}},
  };
  // The pages are opened on top of one another without closing, so each check looks at the page
  // opened last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_TRUE(OpenByName(c.page));
    EXPECT_EQ(TopName(), std::string(c.page));
    for (const char* w : c.widgets) EXPECT_NE(Named(w), nullptr) << w;
    ASSERT_NE(Row(c.rowLayer), nullptr);
    for (const char* w : c.rowWidgets) EXPECT_NE(tmq_ui_FindChildByName(Row(c.rowLayer), w), nullptr) << w;
    // A freshly opened page starts with the focus on its return button.
    EXPECT_EQ(Focused(), Named("btnReturn"));
  }
}

// ---- P ----

TEST_F(ThematicPages, TheTopicsFollowTheDistrictLevel) {
  // The label puts a shortened parent name before the district's own name: 广东省 is cut to 广东 for
  // 广州市, and 广州市 to 广州 for 荔湾区. A province stands alone with its full name.
  LoadData(Sample(), 440000);
  struct Case {
    int32_t code;
    std::vector<std::u16string> projects;
    std::u16string label;
  } cases[] = {
      {440000, {u"岭南古迹", u"湾区新城", u"美食"}, u"广东省"},  // the hidden project is left out
      {440100, {u"岭南古迹", u"美食"}, u"广东广州市"},          // the projects listing the city
      {440300, {u"湾区新城", u"美食"}, u"广东深圳市"},
      {440103, {}, u"广州荔湾区"},                               // a county lists nothing
      {150100, {u"草原"}, u"内蒙古呼和浩特市"},                  // three characters of this parent
      {110000, {u"胡同游"}, u"北京市"},
  };
  // Each case opens P anew after setting the code, since the project list is built for the
  // district that is current at that time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetCode(c.code);
    ASSERT_TRUE(OpenByName("P"));
    ASSERT_EQ(tmq_hmi_P_GetProjectCount(), static_cast<int32_t>(c.projects.size()));
    // All rows are filled into one layer, so each is read back in the same expression that filled
    // it.
    for (size_t i = 0; i < c.projects.size(); ++i)
      EXPECT_EQ((tmq_hmi_P_FillProjectRow(static_cast<int32_t>(i), Row(kProjectRow)), RowText(Row(kProjectRow), "lblProject")), c.projects[i]);
    EXPECT_EQ(CurrentRow("lstDistricts"), c.projects.empty() ? -1 : 0);
    // The label is written by the before-draw handler. The test calls that handler itself and
    // reads the label afterwards.
    tmq_hmi_P_OnBeforeDraw(Top());
    EXPECT_EQ(Text("lblCityChoose"), c.label);
    Click("btnReturn");
  }
}

TEST_F(ThematicPages, WithoutDataTheListIsEmptyAndTheLabelStillNamesTheDistrict) {
  // No LoadData here: the names in the label can come from the district service alone, not from
  // the provinces of the data file.
  SetCode(440100);
  ASSERT_TRUE(OpenByName("P"));
  EXPECT_EQ(tmq_hmi_P_GetProjectCount(), 0);
  EXPECT_EQ(CurrentRow("lstDistricts"), -1);
  tmq_hmi_P_OnBeforeDraw(Top());
  EXPECT_EQ(Text("lblCityChoose"), u"广东广州市");
}

TEST_F(ThematicPages, RowsOpenThePointListAndDetailsOpenTheProjectPage) {
  LoadData(Sample(), 440000);
  ASSERT_TRUE(OpenByName("P"));
  // Row 2 under the whole province is 美食, the fourth project of the file, because the hidden one
  // before it has no row.
  tmq_hmi_P_OnProjectRow(2);
  EXPECT_EQ(tmq_hmi_ThematicPagesState().selectedProjectRow, 2);
  EXPECT_EQ(TopName(), "P1");
  EXPECT_EQ(Text("lblProject"), u"美食");
  Click("btnReturn");
  EXPECT_EQ(TopName(), "P");
  // Return and exit record different transitions, 2 here and 3 for the exit button below.
  EXPECT_EQ(g.transitions.back(), 2);
  // The details button carries its row; a negative one does nothing.
  tmq_hmi_P_FillProjectRow(1, Row(kProjectRow));
  TmqUiHandle details = tmq_ui_FindChildByName(Row(kProjectRow), "btnDetails");
  ASSERT_NE(details, nullptr);
  // The button is clicked through its own handler with the row number that the fill stored in it,
  // so this also covers the storing.
  tmq_ui_Ops(details)->GetClickHandler(details)(details);
  EXPECT_EQ(TopName(), "P2");
  EXPECT_EQ(tmq_hmi_ThematicPagesState().selectedProjectRow, 1);
  // P2 can be entered from more than one page, so the opener leaves its name as the page to return
  // to.
  EXPECT_STREQ(tmq_hmi_ThematicPagesState().returnPage, "P");
  Click("btnExit");
  EXPECT_EQ(g.transitions.back(), 3);
  ASSERT_TRUE(OpenByName("P"));
  // The row travels as an unsigned user value. -1 is stored as 0xFFFFFFFF and has to read back as
  // a negative row, which opens nothing.
  details->SetUserValue(details, static_cast<uint32_t>(-1));
  g.opened.clear();
  EXPECT_EQ(tmq_hmi_P_OnDetailsButton(details), 0);
  EXPECT_TRUE(g.opened.empty());
}

TEST_F(ThematicPages, TheSwitchOpensThePickerAndItsChoiceComesBackToTheList) {
  LoadData(Sample(), 440000);
  ASSERT_TRUE(OpenByName("P"));
  TmqUiHandle l = Named("lstDistricts");
  // Selects the last of three topics. The district chosen later has one topic, so this selection
  // cannot survive and must be clamped to row 0.
  reinterpret_cast<TmqListBoxOps*>(l)->SetCurrentIndex(l, 2);
  // Cleared first, so that the check below proves the click set it.
  tmq_hmi_Input().searchKind = 0;
  Click("btnSwitchThematic");
  EXPECT_EQ(TopName(), "S0");
  EXPECT_EQ(tmq_hmi_Input().searchKind, kThematicKindDistricts);
  TmqThematicPagesState& st = tmq_hmi_ThematicPagesState();
  // The state holds the hooks while the picker is open. The provider fills the picker's recent
  // list and the chosen hook decides on a district: it returns 0 to refuse it and 1 to take it.
  ASSERT_EQ(st.pickerProvider, &tmq_hmi_P_InstallHistoryProvider);
  ASSERT_NE(st.pickerChosen, nullptr);
  // The picker finds them in the search pages' hand-over.
  EXPECT_EQ(tmq_hmi_SearchHandover().districtChosen, st.pickerChosen);
  EXPECT_NE(tmq_hmi_SearchHandover().providerHook, nullptr);
  // A province is not taken: the picker stays.
  TmqDistrictInfo province{};
  DistrictInfo(150000, &province);
  EXPECT_EQ(st.pickerChosen(&province), 0);
  EXPECT_EQ(TopName(), "S0");
  // A city is: saved, recorded among the recent districts, back on P with
  // its projects; the selection moves onto the new last row.
  TmqDistrictInfo city{};
  DistrictInfo(150100, &city);
  // Taking the city does everything in one call: it sets the code, saves the settings once,
  // records the district and closes the picker, which activates P again.
  EXPECT_EQ(st.pickerChosen(&city), 1);
  EXPECT_EQ(tmq_hmi_GetThematicCode(), 150100);
  EXPECT_EQ(g.saves, 1);
  EXPECT_EQ(TopName(), "P");
  EXPECT_EQ(tmq_hmi_P_GetProjectCount(), 1);
  EXPECT_EQ(CurrentRow("lstDistricts"), 0);
  // Activation cleared the picker's hooks.
  EXPECT_EQ(st.pickerProvider, nullptr);
  EXPECT_EQ(st.pickerChosen, nullptr);
  EXPECT_EQ(tmq_hmi_SearchHandover().districtChosen, nullptr);
  EXPECT_EQ(tmq_hmi_SearchHandover().providerHook, nullptr);
  // The entry is filed under the page below the picker, not under the picker S0 that was on top
  // when the district was chosen.
  const int32_t entry = tmq_hmi_FindHistoryEntry("P.lay");
  ASSERT_GE(entry, 0);
  const uint8_t* e = history_.data() + static_cast<size_t>(entry) * hmi_history::kEntrySize;
  // The letters field holds the first character of the newest name, and the names field begins
  // with that district's code as a 32-bit number.
  EXPECT_EQ(rd_u16(e + hmi_history::kLetters), u'呼');
  EXPECT_EQ(rd_i32(e + hmi_history::kNames), 150100);
}

// S0 is laid over P and then closed, so P is activated again and not opened anew. Its old
// selection, row 2, meets a list of two topics and has to end on the last valid row, 1.
TEST_F(ThematicPages, TheReturnReclampsTheSelectionOnFewerTopics) {
  LoadData(Sample(), 440000);
  ASSERT_TRUE(OpenByName("P"));
  TmqUiHandle l = Named("lstDistricts");
  reinterpret_cast<TmqListBoxOps*>(l)->SetCurrentIndex(l, 2);
  ASSERT_TRUE(OpenByName("S0"));
  SetCode(440300);
  Back();
  EXPECT_EQ(TopName(), "P");
  EXPECT_EQ(tmq_hmi_P_GetProjectCount(), 2);
  EXPECT_EQ(CurrentRow("lstDistricts"), 1);
}

TEST_F(ThematicPages, RecentDistrictsKeepFiveMostRecentFirstWithoutEmptyNames) {
  ASSERT_TRUE(OpenByName("P"));
  // The picker must be on top before the provider is installed, because the provider records the
  // top page as owner of the history.
  ASSERT_TRUE(OpenByName("S0"));
  tmq_hmi_P_InstallHistoryProvider();
  EXPECT_STREQ(tmq_hmi_Input().historyOwner, "S0");
  // After three additions the order is 150100, 440300, 440100. Adding 440100 again moves it to the
  // front and gives 440100, 150100, 440300.
  for (int32_t code : {440100, 440300, 150100, 440100})
    ASSERT_EQ((SetCode(code), tmq_hmi_P_AddRecentDistrict()), 0) << code;
  const uint8_t* e = history_.data() + static_cast<size_t>(tmq_hmi_FindHistoryEntry("P.lay")) * hmi_history::kEntrySize;
  // Each slot begins with its district code, and the slots lie kKeywordSize apart, newest first.
  auto code_at = [e](int k) { return rd_i32(e + hmi_history::kNames + k * hmi_history::kKeywordSize); };
  // The repeated district moved to the top instead of taking a second slot.
  EXPECT_EQ(code_at(0), 440100);
  EXPECT_EQ(code_at(1), 150100);
  EXPECT_EQ(code_at(2), 440300);
  EXPECT_EQ(code_at(3), 0);
  SetCode(440400);  // a district without a name
  // Refused, so the order checked above still holds for the pick that follows.
  EXPECT_EQ(tmq_hmi_P_AddRecentDistrict(), -1);
  // Picking row 2 brings it to the top and makes it the thematic district.
  EXPECT_EQ(tmq_hmi_P_PickRecentDistrict(2), 0);
  // The pick takes 440300 out of row 2 and puts it first, which pushes 440100 to row 1. The
  // first-character field has to follow the new top row.
  EXPECT_EQ(tmq_hmi_GetThematicCode(), 440300);
  EXPECT_EQ(code_at(0), 440300);
  EXPECT_EQ(code_at(1), 440100);
  EXPECT_EQ(rd_u16(e + hmi_history::kLetters), u'深');
  // The pick also closes the picker. P is now on top while S0 is still the owner, so the next two
  // calls are refused.
  EXPECT_EQ(TopName(), "P");
  EXPECT_EQ(g.saves, 0) << "a picked district is saved with the next settings save";
  // Another page on top than the owner: refused.
  EXPECT_EQ(tmq_hmi_P_PickRecentDistrict(0), -1);
  EXPECT_EQ(tmq_hmi_P_AddRecentDistrict(), -1);
}

TEST_F(ThematicPages, TheVehiclesCityBecomesTheThematicDistrictOnce) {
  // The vehicle's district is raised to its city, 440103 to 440100. That city becomes the thematic
  // district if it differs from both the search district and the present thematic one, and the
  // settings are then saved. In each other case the code stays and nothing is saved.
  struct Case {
    int32_t vehicleDistrict, search, thematic;
    bool known;
    int32_t expected;
    int saves;
  } cases[] = {
      {440103, 110000, 150100, true, 440100, 1},   // the city of the county
      {440103, 440100, 150100, true, 150100, 0},   // that is the search district
      {440103, 110000, 440100, true, 440100, 0},   // already the thematic district
      {440103, 110000, 150100, false, 150100, 0},  // no vehicle position
      {0, 110000, 150100, true, 150100, 0},        // no district there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicleDistrict);
    // The log lasts for the whole test, so the save counter is reset for each case.
    g.saves = 0;
    g.vehicleDistrict = c.vehicleDistrict;
    g.vehicleKnown = c.known;
    // The fake searchDistrict service reads this field of the settings record.
    wr_i32(hmiSettings_.data() + hmi_settings::kDistrict, c.search);
    SetCode(c.thematic);
    tmq_hmi_FollowVehicleThematicCity();
    EXPECT_EQ(tmq_hmi_GetThematicCode(), c.expected);
    EXPECT_EQ(g.saves, c.saves);
  }
}

// ---- P1 ----

TEST_F(ThematicPages, PointRowsShowNameAddressDistanceAndDirection) {
  // Under the city 440100 the topic 岭南古迹 is row 0, and both of its points lie in that city.
  LoadData(Sample(), 440100);
  ASSERT_TRUE(OpenByName("P"));
  tmq_hmi_P_OnProjectRow(0);  // 岭南古迹 in Guangzhou
  ASSERT_EQ(TopName(), "P1");
  ASSERT_EQ(tmq_hmi_P1_GetPointCount(), 2);
  EXPECT_EQ(CurrentRow("lstDistricts"), 0);
  struct Case {
    int32_t row, distance, direction;
    std::u16string name, address, distanceText, directionText;
  } cases[] = {
      {0, 999, 0, u"陈家祠", u"中山七路恩龙里34号", u"999m", u"东"},
      {1, 1299, 8, u"南越王墓", u"解放北路867号", u"1.2km", u"西南"},
      {1, 20050, 9, u"南越王墓", u"解放北路867号", u"20.0km", u""},
  };
  // Below 1000 the distance is shown in metres. From there it is cut, not rounded, to one decimal:
  // 1299 gives 1.2km and 20050 gives 20.0km. Direction 9 has no name and leaves the text empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    g.distance = c.distance;
    g.direction = c.direction;
    tmq_hmi_P1_FillPointRow(c.row, Row(kPointRow));
    EXPECT_EQ(RowText(Row(kPointRow), "lblPOI"), c.name);
    EXPECT_EQ(RowText(Row(kPointRow), "lblAreaRoad"), c.address);
    EXPECT_EQ(RowText(Row(kPointRow), "lblDistance"), c.distanceText);
    EXPECT_EQ(RowText(Row(kPointRow), "lblTopArrow"), c.directionText);
  }
  // A row outside the list shows empty texts.
  tmq_hmi_P1_FillPointRow(5, Row(kPointRow));
  // The layer still held the texts of the last case, so empty texts show that the fill overwrites
  // them and does not merely skip the row.
  EXPECT_EQ(RowText(Row(kPointRow), "lblPOI"), u"");
  EXPECT_EQ(RowText(Row(kPointRow), "lblAreaRoad"), u"");
}

TEST_F(ThematicPages, ThePointAndTopicPagesShowTheirHintsOnlyWithoutData) {
  // The hint must follow the number of rows, so the same pages are opened once with data and once
  // without a selected topic.
  LoadData(Sample(), 440100);
  ASSERT_TRUE(OpenByName("P"));
  tmq_hmi_P_OnProjectRow(0);  // two points in Guangzhou
  ASSERT_EQ(TopName(), "P1");
  EXPECT_FALSE(Visible(Named("lblTextHint")));
  Click("btnReturn");
  // Opened without a chosen topic (as by itself): nothing to list.
  tmq_hmi_ThematicPagesState().selectedProjectRow = -1;
  ASSERT_TRUE(OpenByName("P1"));
  // A selected row of -1 finds no project, so P1 has no points although the data file is loaded.
  ASSERT_EQ(tmq_hmi_P1_GetPointCount(), 0);
  EXPECT_TRUE(Visible(Named("lblTextHint")));
  Click("btnReturn");
  // The topic page likewise: its hint only without a topic.
  ASSERT_TRUE(OpenByName("P2"));
  EXPECT_TRUE(Visible(Named("lblTextHint")));
  Click("btnReturn");
  // Row 0 is a valid topic again, and P2 picks it up when it is opened.
  tmq_hmi_ThematicPagesState().selectedProjectRow = 0;
  ASSERT_TRUE(OpenByName("P2"));
  EXPECT_FALSE(Visible(Named("lblTextHint")));
}

// The topic 美食 has one point in each city, so it shows two under the province and one under either
// city. Its row changes as well: 2 under 440000, but 1 under a city, where one of the other topics
// drops out.
TEST_F(ThematicPages, APointListKeepsThePointsOfTheCity) {
  LoadData(Sample(), 440000);
  struct Case {
    int32_t code, projectRow, points;
  } cases[] = {{440000, 2, 2}, {440100, 1, 1}, {440300, 1, 1}, {440300, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetCode(c.code);
    ASSERT_TRUE(OpenByName("P"));
    tmq_hmi_P_OnProjectRow(c.projectRow);
    EXPECT_EQ(tmq_hmi_P1_GetPointCount(), c.points);
    Click("btnReturn");
  }
}

TEST_F(ThematicPages, APointRowOpensTheMapAndItsDetailsThePointPage) {
  LoadData(Sample(), 440100);
  ASSERT_TRUE(OpenByName("P"));
  tmq_hmi_P_OnProjectRow(0);
  // Choosing the row leads to the map page B3. The page learns what to show from the search kind
  // and from the item index in the browse hand-over.
  tmq_hmi_P1_OnPointRow(1);
  EXPECT_EQ(TopName(), "B3");
  EXPECT_EQ(tmq_hmi_Input().searchKind, kThematicKindPointOnB3);
  EXPECT_EQ(tmq_hmi_BrowseHandover().itemIndex, 1);
  EXPECT_EQ(tmq_hmi_ThematicPagesState().selectedPointRow, 1);
  // B3 lies on top of P1, so going back returns to the same point list.
  Back();
  // A leftover file offset makes P3 show the point at that offset instead of the selected row. The
  // details button therefore has to clear it.
  tmq_hmi_ThematicPagesState().pointOffset = 77;
  tmq_hmi_P1_FillPointRow(0, Row(kPointRow));
  TmqUiHandle details = tmq_ui_FindChildByName(Row(kPointRow), "btnDetails");
  tmq_ui_Ops(details)->GetClickHandler(details)(details);
  EXPECT_EQ(TopName(), "P3");
  EXPECT_EQ(tmq_hmi_ThematicPagesState().pointOffset, 0);
  EXPECT_EQ(tmq_hmi_ThematicPagesState().selectedPointRow, 0);
  // P3 writes its fields when a text page is drawn, so the name can be read after this call and
  // not right after opening.
  tmq_hmi_P3_DrawTextPage(Row(kPointPage), 0);
  EXPECT_EQ(Text("lblMarkName"), u"陈家祠");
}

// The browse pages ask for items by kind. The join puts the thematic source in front of the one
// already installed and passes the kinds it does not own on to that one.
TEST_F(ThematicPages, TheMapPagesReadThePointsThroughTheirSources) {
  LoadData(Sample(), 440100);
  ASSERT_TRUE(OpenByName("P"));
  tmq_hmi_P_OnProjectRow(0);
  TmqBrowseServices& b = tmq_hmi_BrowseServices();
  // Installed before the join, so this is the source that gets wrapped. The answer 7 for kind 16
  // shows that a request was passed through.
  b.itemCount = [](int32_t kind) { return kind == 16 ? 7 : 0; };
  tmq_hmi_JoinThematicPages();
  // B3's thematic kind reads P1's rows; the other kinds keep their source.
  EXPECT_EQ(b.itemCount(kThematicKindPointOnB3), 2);
  EXPECT_EQ(b.itemCount(16), 7);
  TmqPoiResult r{};
  ASSERT_EQ(b.item(kThematicKindPointOnB3, 1, &r), 0);
  EXPECT_EQ(std::u16string(r.name), u"南越王墓");
  // Row 2 lies just past the two points, so the source has to report failure.
  EXPECT_NE(b.item(kThematicKindPointOnB3, 2, &r), 0);
  // A second join does not wrap the source twice.
  tmq_hmi_JoinThematicPages();
  EXPECT_EQ(b.itemCount(16), 7);
  ASSERT_NE(b.thematicPoint, nullptr);
  EXPECT_EQ(tmq_hmi_EventServices().thematicStartup, &tmq_hmi_FollowVehicleThematicCity);
  // The join also sets an event service, which the fixture's own teardown does not list among its
  // resets.
  tmq_hmi_ResetEventServices();
}

// ---- P2 ----

TEST_F(ThematicPages, TheProjectPageCountsItsPagesAndDrawsThem) {
  // Row 0 under the province is 岭南古迹, whose description has two short paragraphs.
  LoadData(Sample(), 440000);
  ASSERT_TRUE(OpenByName("P"));
  tmq_hmi_ThematicPagesState().selectedProjectRow = 0;
  ASSERT_TRUE(OpenByName("P2"));
  // A reference to the live state, so the counts read below are those computed when P2 was opened.
  const TmqThematicPagesState& st = tmq_hmi_ThematicPagesState();
  EXPECT_EQ(std::u16string(tmq_hmi_ThematicText()), u"说明:岭南建筑。\n祠堂与园林。");
  EXPECT_EQ(st.lineCount, 2);
  // The first page has less room for text, 330 high against 370 on later pages, so the two line
  // counts are kept apart.
  EXPECT_EQ(st.firstPageLines, tmq_hmi_LinesPerArea(330, 20));
  EXPECT_EQ(st.pageLines, tmq_hmi_LinesPerArea(370, 20));
  EXPECT_EQ(tmq_hmi_P2_GetPageCount(), 1);
  g.drawn.clear();
  tmq_hmi_P2_DrawTextPage(Row(kTextPage), 0);
  // The name, then "说明:" apart from the rest of its line, then line 2.
  const std::vector<std::u16string> page0 = {u"岭南古迹", u"说明:", u"岭南建筑。", u"祠堂与园林。"};
  EXPECT_EQ(DrawnTexts(), page0);
  // The rest of the first line starts 55 to the right of the text area's left edge, 350, leaving
  // room for the caption. The next line is one line height of 30 below the first.
  EXPECT_EQ(g.drawn[2].area.left, 350 + 55);
  EXPECT_EQ(g.drawn[3].area.top, 125 + 30);
  EXPECT_TRUE(Visible(tmq_ui_FindChildByName(Row(kTextPage), "imgBoundary")));
  // On a 1024 x 600 screen the first line is drawn whole.
  g.screen[0] = 1024;
  g.screen[1] = 600;
  g.drawn.clear();
  tmq_hmi_P2_DrawTextPage(Row(kTextPage), 0);
  EXPECT_EQ(g.drawn[1].text, u"说明:岭南建筑。");
  // From a topic's page this button leads to the points of the same topic.
  Click("btnSubjectList");
  EXPECT_EQ(TopName(), "P1");
}

// Twelve short paragraphs are more than the first page holds. Paragraph k carries the character k
// places after 一, so the first line drawn on page 1 tells exactly where page 0 stopped.
TEST_F(ThematicPages, ALongDescriptionRunsOnToLaterPages) {
  std::vector<Province> v = Sample();
  std::u16string text;
  for (int k = 0; k < 12; ++k) text += u"第" + std::u16string(1, static_cast<char16_t>(u'一' + k)) + u"段。\n";
  v[2].projects[0].description = text;
  v[2].projects[1].description = u"";
  LoadData(v, 440000);
  // P is not opened in this test, so the project list that P2 reads its topic from has to be
  // filtered here.
  tmq_hmi_FilterThematicProjects(440000, true);
  // The newline after the last paragraph adds no line, so row 0 counts 12. The empty description
  // of row 1 still counts one line and one page.
  struct Case {
    int32_t row, lines, pages;
  } cases[] = {{0, 12, 2}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    tmq_hmi_ThematicPagesState().selectedProjectRow = c.row;
    ASSERT_TRUE(OpenByName("P2"));
    const TmqThematicPagesState& st = tmq_hmi_ThematicPagesState();
    EXPECT_EQ(st.lineCount, c.lines);
    EXPECT_EQ(tmq_hmi_P2_GetPageCount(), c.pages);
    Back();
  }
  // Page 1 goes on where page 0 stopped, from the top of the name's area.
  tmq_hmi_ThematicPagesState().selectedProjectRow = 0;
  ASSERT_TRUE(OpenByName("P2"));
  const int32_t first = tmq_hmi_ThematicPagesState().firstPageLines;
  // The log is emptied so that entry 0 is the first line of page 1.
  g.drawn.clear();
  tmq_hmi_P2_DrawTextPage(Row(kTextPage), 1);
  ASSERT_FALSE(g.drawn.empty());
  // A later page has no name at its head, so its text starts at 75, not at the 125 used on the
  // first page.
  EXPECT_EQ(g.drawn[0].area.top, 75);
  // If page 0 holds n lines, numbered from 0, the next one to draw is line n. A repeated or
  // skipped line would show a different character here.
  EXPECT_EQ(g.drawn[0].text.substr(0, 2), u"第" + std::u16string(1, static_cast<char16_t>(u'一' + first)));
  EXPECT_FALSE(Visible(tmq_ui_FindChildByName(Row(kTextPage), "imgBoundary")));
}

// The first page counts even when it is empty, and the remaining lines are divided over the later
// pages, rounded up. 16 lines with 5 on each page leave 11, which need 3 more pages, 4 in all; 15
// lines leave 10 and need 2. With no room on later pages the count stays at 1, and 9 lines with no
// room on the first give 1 + 3 = 4.
TEST_F(ThematicPages, PageCountsOfLayoutsWithoutRoomForLaterLines) {
  struct Case {
    int32_t lines, first, later, pages;
  } cases[] = {{0, 5, 5, 1}, {5, 5, 5, 1}, {6, 5, 5, 2}, {15, 5, 5, 3}, {16, 5, 5, 4},
               {9, 5, 0, 1}, {9, 0, 4, 4}, {3, -1, 2, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(tmq_hmi_ThematicPageCount(c.lines, c.first, c.later), c.pages)
        << c.lines << " " << c.first << " " << c.later;
}

TEST_F(ThematicPages, ThePictureIsCentredOnTheDeviceScreenAndStretchedElsewhere) {
  const std::vector<uint8_t> photo = Photo();
  ASSERT_FALSE(photo.empty());
  std::vector<Province> v = Sample();
  // These two changes land in list rows 1 and 2, since project 3 moves up past the hidden one. The
  // second picture is one byte over the limit.
  v[2].projects[1].picture = {'n', 'o', 't', ' ', 'j', 'p', 'g'};
  v[2].projects[3].picture.assign(kThematicPictureFileLimit + 1, 0xFF);
  LoadData(v, 440000);
  ASSERT_TRUE(OpenByName("P"));
  tmq_hmi_ThematicPagesState().selectedProjectRow = 0;
  ASSERT_TRUE(OpenByName("P2"));
  TmqUiHandle picture = Named("imgProjectImage");
  EXPECT_EQ(tmq_hmi_P2_DrawImage(picture), 1);
  ASSERT_EQ(g.blits.size(), 1u);
  const Blit b = g.blits[0];
  EXPECT_GT(b.width, 0);
  // The picture's box starts at 20, 80 and is 300 by 300. Half of the unused width and height goes
  // before the picture, so one 200 wide would start at 20 + 50 = 70.
  EXPECT_EQ(b.x, 20 + (300 - b.width) / 2);
  EXPECT_EQ(b.y, 80 + (300 - b.height) / 2);
  g.screen[0] = 1024;
  g.screen[1] = 600;
  tmq_hmi_P2_DrawImage(picture);
  ASSERT_EQ(g.blits.size(), 2u);
  // On another screen size the picture fills the whole box, whatever its own proportions.
  EXPECT_EQ(g.blits[1].x, 20);
  EXPECT_EQ(g.blits[1].width, 300);
  EXPECT_EQ(g.blits[1].height, 300);
  // No JPEG, a picture beyond the scratch area, no picture: nothing drawn.
  for (int32_t row : {1, 2, 3}) {
    // Row 3 is past the three visible topics, so it has no project and no picture. The handler
    // still returns 1 in all three cases, and only the unchanged blit count shows that nothing was
    // drawn.
    tmq_hmi_ThematicPagesState().selectedProjectRow = row;
    EXPECT_EQ(tmq_hmi_P2_DrawImage(picture), 1);
  }
  EXPECT_EQ(g.blits.size(), 2u);
}

// ---- P3 ----

class PointPage : public ThematicPages {
 protected:
  // Goes through P and P1, so that the point list is filtered for the topic, then picks the point
  // by its row and draws text page 0. The offset is 0 so that the row decides. The log is emptied
  // after opening and holds just that one drawing.
  void OpenPoint(int32_t projectRow, int32_t pointRow) {
    ASSERT_TRUE(OpenByName("P"));
    tmq_hmi_P_OnProjectRow(projectRow);
    tmq_hmi_ThematicPagesState().pointOffset = 0;
    tmq_hmi_ThematicPagesState().selectedPointRow = pointRow;
    ASSERT_TRUE(OpenByName("P3"));
    g.drawn.clear();
    tmq_hmi_P3_DrawTextPage(Row(kPointPage), 0);
  }
};

// The first sample point has exactly two numbers, which are split at the semicolon and set one
// under the other.
TEST_F(PointPage, TwoPhoneNumbersTakeOneHalfRowEach) {
  LoadData(Sample(), 440100);
  OpenPoint(0, 0);
  const TmqThematicPagesState& st = tmq_hmi_ThematicPagesState();
  EXPECT_EQ(st.phoneLines, 2);
  // The width works out at 52.
  EXPECT_EQ(st.phoneLabelWidth, 5 * 10 + 2);
  EXPECT_EQ(Text("lblMarkName"), u"陈家祠");
  EXPECT_EQ(Text("lblZCode"), u"Z 码:");
  // The nine characters of the Z code are spread over three fields of three.
  EXPECT_EQ(Text("lblZCode1"), u"ABC");
  EXPECT_EQ(Text("lblZCode2"), u"123");
  EXPECT_EQ(Text("lblZCode3"), u"XYZ");
  const DrawnLine* caption = DrawnText(u"电话:");
  const DrawnLine* first = DrawnText(u"020-81814559");
  const DrawnLine* second = DrawnText(u"020-81817068");
  ASSERT_TRUE(caption && first && second);
  EXPECT_EQ(caption->flags, 3u);
  // The first number takes 118 to 148 and the second starts at 148, right below it.
  EXPECT_EQ(first->area.top, 118);
  EXPECT_EQ(first->area.bottom, 118 + 30);
  EXPECT_EQ(second->area.top, 118 + 30);
  EXPECT_EQ(first->area.left, 350 + 60);  // behind the caption column
  EXPECT_TRUE(Visible(Named("imgBoundary1")));
  // The description and its caption are separate drawings on P3 as well, so both have to be in the
  // log.
  EXPECT_NE(DrawnText(u"广东民间工艺博物馆所在地。"), nullptr);
  EXPECT_NE(DrawnText(u"说明:"), nullptr);
}

// With more than two numbers there is still room for two rows. The first two stay together in the
// upper row with their semicolon, and the third goes into the lower one.
TEST_F(PointPage, ThreeNumbersKeepTheFirstTwoInTheFirstRow) {
  // Under 440300 the topic 岭南古迹 drops out, which makes 湾区新城 row 0.
  LoadData(Sample(), 440300);
  OpenPoint(0, 0);  // 湾区新城's 深圳湾
  EXPECT_NE(DrawnText(u"0755-1;0755-2"), nullptr);
  EXPECT_NE(DrawnText(u"0755-3"), nullptr);
}

// An empty phone row is closed up: the fields below it move up by the distance between the phone
// row and the address row.
TEST_F(PointPage, WithoutPhonesTheAddressAndZcodeMoveUpAsFar) {
  LoadData(Sample(), 440100);
  OpenPoint(0, 1);  // 南越王墓 has no phones and no description
  const TmqThematicPagesState& st = tmq_hmi_ThematicPagesState();
  EXPECT_EQ(st.phoneLines, 0);
  EXPECT_EQ(DrawnText(u"电话:"), nullptr);
  // The address normally stands at 184 and the phone row at 118, so the shift is 66: the Z code
  // goes from 250 to 184 and the third boundary from 284 to 218.
  const int32_t t = 184 - 118;
  EXPECT_EQ(Bounds("lblAddress").y, 118);
  EXPECT_EQ(Bounds("lblZCode").y, 250 - t);
  EXPECT_EQ(Bounds("lblZCode3").y, 250 - t);
  EXPECT_EQ(Bounds("imgBoundary3").y, 284 - t);
  EXPECT_EQ(Bounds("lblDetailText").y, 290);  // moved only with a description
  EXPECT_FALSE(Visible(Named("imgBoundary1")));
  const DrawnLine* address = DrawnText(u"解放北路867号");
  ASSERT_NE(address, nullptr);
  // The address is drawn as text besides its label being moved, so the drawing has to use the
  // shifted position too.
  EXPECT_EQ(address->area.top, 118);
  EXPECT_EQ(DrawnText(u"说明:"), nullptr) << "no description lines";
  // A point without description lines still has its first page, which carries the name, address
  // and Z code.
  EXPECT_EQ(tmq_hmi_P3_GetPageCount(), 1);
}

TEST_F(PointPage, ALongAddressTakesTwoRowsTheSecondIndentedAndCut) {
  std::vector<Province> v = Sample();
  // Longer than two rows, so the text has to be wrapped once and then cut.
  v[2].projects[0].points[0].address = u"广州市荔湾区中山七路恩龙里三十四号陈氏书院东侧大门旁边的小巷子里面一直走到底再向左转过一座石桥然后再走大约两百米就到了";
  LoadData(v, 440100);
  OpenPoint(0, 0);
  const DrawnLine* caption = DrawnText(u"地址:");
  ASSERT_NE(caption, nullptr);
  // The caption stays as high as one row, 184 to 214, even though the address takes two.
  EXPECT_EQ(caption->area.bottom, 184 + 30);
  const DrawnLine* second = nullptr;
  for (const DrawnLine& d : g.drawn)
    if (d.area.left == 350 + 10 && d.area.top == 184 + 30) second = &d;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->flags, 0u);
  // Two dots mark the place where the address was cut.
  EXPECT_EQ(second->text.substr(second->text.size() - 2), u"..");
}

// A point can be named by its place in the file instead of a row of the current list. P3 then has
// to read it from the file, even when no list is loaded.
TEST_F(PointPage, OpenedByFileOffsetItShowsThatPointWithoutAList) {
  LoadData(Sample(), 440000);
  // The offset of 深圳湾's record, as the keyword results carry it.
  tmq_hmi_FilterProjectPoints(602, 440000, nullptr);
  const TmqPoiResult* r = tmq_hmi_GetThematicPoint(0);
  ASSERT_NE(r, nullptr);
  // The handle of a listed point is its file offset. It is copied before the next filter replaces
  // the list.
  const int32_t offset = r->handle;
  tmq_hmi_FilterProjectPoints(9999, 440000, nullptr);  // no rows
  ASSERT_EQ(tmq_hmi_GetThematicPoint(0), nullptr);
  // With a nonzero offset P3 ignores the selected row.
  tmq_hmi_ThematicPagesState().pointOffset = offset;
  ASSERT_TRUE(OpenByName("P3"));
  tmq_hmi_P3_DrawTextPage(Row(kPointPage), 0);
  EXPECT_EQ(Text("lblMarkName"), u"深圳湾");
}

// The position comes from the Z code through the page service: the code of this point gives 6500
// and 9000. The same position is used as map centre and as the target of the route, together with
// the point's name.
TEST_F(PointPage, StartNavigationGoesToTheZcodesPositionAndViewMapToB5) {
  LoadData(Sample(), 440100);
  OpenPoint(0, 0);
  Click("btnStartNavi");
  EXPECT_EQ(g.browseMode, 1);
  EXPECT_EQ(g.centreKind, 2);
  EXPECT_EQ(g.planned[0], 'A' * 100);
  EXPECT_EQ(g.planned[1], 'Z' * 100);
  EXPECT_EQ(g.centre[0], g.planned[0]);
  EXPECT_EQ(g.plannedName, u"陈家祠");
  Click("btnViewMap");
  EXPECT_EQ(TopName(), "B5");
  // The search kind differs from the one P1 uses for B3, which lets the map pages tell a point
  // shown from P3 from a row of the list.
  EXPECT_EQ(tmq_hmi_Input().searchKind, kThematicKindPointOnB5);
  TmqPoiResult shown{};
  ASSERT_EQ(tmq_hmi_P3_CurrentPointResult(&shown), 1);
  EXPECT_EQ(shown.x, 'A' * 100);
  EXPECT_EQ(std::u16string(shown.name), u"陈家祠");
  // The point's own kind, 21 in the sample data, is held above the lowest four bits of the result.
  EXPECT_EQ(shown.kind >> 4, 21u);
}

// The text pages share one layer, so drawing a later page has to hide what page 0 had shown there.
TEST_F(PointPage, LaterPagesHideTheFirstPagesFields) {
  std::vector<Province> v = Sample();
  std::u16string text;
  // Fifteen paragraphs are enough to go past the first page of P3.
  for (int k = 0; k < 15; ++k) text += u"这是描述的一个段落。\n";
  v[2].projects[0].points[0].description = text;
  LoadData(v, 440100);
  OpenPoint(0, 0);
  const TmqThematicPagesState& st = tmq_hmi_ThematicPagesState();
  EXPECT_GT(tmq_hmi_P3_GetPageCount(), 1);
  // P3 uses the same page arithmetic as P2, fed with its own line counts.
  EXPECT_EQ(tmq_hmi_P3_GetPageCount(), tmq_hmi_ThematicPageCount(st.lineCount, st.firstPageLines, st.pageLines));
  g.drawn.clear();
  tmq_hmi_P3_DrawTextPage(Row(kPointPage), 1);
  for (const char* name : {"imgBoundary", "lblMarkName", "lblAddress", "lblZCode1", "imgZCode"})
    EXPECT_FALSE(Visible(Named(name))) << name;
  ASSERT_FALSE(g.drawn.empty());
  EXPECT_EQ(g.drawn[0].area.top, 75);
  // At most one drawing per text line, so a field of the first page drawn on a full later page
  // would exceed the limit.
  EXPECT_LE(static_cast<int32_t>(g.drawn.size()), st.pageLines);
}

}  // namespace
}  // namespace thematictest
