// The search pages on their layouts over the modules of the test: the
// keyword page and its rows, the search menu, the district picker and the
// area search, the location-code page and the code keyboard, the category
// search and the history points.
#include <gtest/gtest.h>

#include <memory>

#include "hmi/input/keyboards.h"
#include "hmi/pages/category_pages/category_pages.h"
#include "search_pages_fixture.h"
#ifdef NAVI_HAVE_MAPC
#include "core/api_tables.h"
#include "engine_test_util.h"
#include "hmi/shatin_network.h"
#include "poi/module/poi_module.h"
#include "support/shared_data.h"
#endif
#include "ui/shared/page_access.h"

namespace searchtest {
namespace {

// ---- the texts the pages share ----

TEST(SearchTexts, DistancesDirectionsAndDistrictNames) {
  // Distances are cut to one decimal, not rounded: 1999 metres gives 1.9km and 12345 gives 12.3km.
  // The unit changes at exactly 1000, so 999 still prints in metres.
  const std::pair<int32_t, const char16_t*> distances[] = {
      {0, u"0m"}, {999, u"999m"}, {1000, u"1.0km"}, {1999, u"1.9km"}, {12345, u"12.3km"}};
  for (const auto& [metres, text] : distances) {
    char16_t out[24];
    tmq_hmi_FormatSearchDistance(metres, out, 24);
    EXPECT_EQ(std::u16string(out), text) << metres;
  }
  // The index is the direction code. Codes 1 to 8 have words, while 0 and 9 sit just outside that
  // range and must give an empty text rather than a read past the word table.
  const char16_t* const words[] = {u"", u"东", u"南", u"西", u"北", u"东南", u"东北", u"西北", u"西南", u""};
  for (uint32_t code = 0; code < 10; ++code) EXPECT_EQ(std::u16string(tmq_hmi_SearchDirectionText(code)), words[code]);
  // Each case pairs a district record with its grid text. A level 1 name of three characters loses
  // its last one (广东省 becomes 广东), but the longer province names stay whole, since two characters
  // of 内蒙古自治区 or 黑龙江省 would not be the name. 广州市 also has three characters and stays whole,
  // because it is level 2.
  const struct {
    TmqDistrictInfo d;
    const char16_t* shown;
  } names[] = {
      {District(440000, 1, 0, u"广东省", 21), u"广东"},
      {District(150000, 1, 0, u"内蒙古自治区", 12), u"内蒙古自治区"},
      {District(230000, 1, 0, u"黑龙江省", 13), u"黑龙江省"},
      {District(440100, 2, 440000, u"广州市", 11), u"广州市"},
  };
  for (const auto& n : names) {
    char16_t out[33];
    tmq_hmi_DistrictGridText(n.d, out, 33);
    EXPECT_EQ(std::u16string(out), n.shown);
  }
}

TEST(SearchTexts, WholeDistrictRuleCodesAndIcons) {
  // Codes 0 and 440000 have no whole entry, although both divide by 10000. The codes 10000, 40000,
  // 852000 and 853000 divide by it too and do have one, so divisibility alone does not decide.
  // City and county codes such as 440100 and 440103 have one as well.
  const std::pair<int32_t, int32_t> whole[] = {{0, 0},      {440000, 0}, {10000, 1},  {40000, 1},
                                               {852000, 1}, {853000, 1}, {440100, 1}, {440103, 1}};
  for (const auto& [code, has] : whole) EXPECT_EQ(tmq_hmi_S0_HasWholeEntry(code), has) << code;
  // A code is judged together with the code its place encodes back to. The third case begins with
  // an allowed 5 but comes back as 100000000, so it is refused. The fourth fails on its own first
  // digit, and the last is one character short of nine.
  const struct {
    const char* typed;
    const char* again;
    int32_t ok;
  } codes[] = {{"612345678", "612345678", 1},
               {"100000000", "100000000", 0},
               {"512345678", "100000000", 0},
               {"312345678", "312345678", 0},
               {"61234567", "61234567", 0}};
  for (const auto& c : codes) EXPECT_EQ(tmq_hmi_K2_CodeAcceptable(c.typed, c.again), c.ok) << c.typed;
  // The kind word packs two numbers: the kind in the low bits and a second number from bit 3 up. 2
  // | (1 << 3) is 10 and 2 | (2 << 3) is 18, the same kind with two different icons. Kind 5 has no
  // icon and gives 0.
  EXPECT_EQ(tmq_hmi_S2_KindIcon(1), 14260u);
  EXPECT_EQ(tmq_hmi_S2_KindIcon(2 | (1 << 3)), 14420u);
  EXPECT_EQ(tmq_hmi_S2_KindIcon(2 | (2 << 3)), 14270u);
  EXPECT_EQ(tmq_hmi_S2_KindIcon(3), 14280u);
  EXPECT_EQ(tmq_hmi_S2_KindIcon(5), 0u);
  char16_t site[128];
  tmq_hmi_K1_SiteText(u"北京市东城区", u"天安门", site, 128);
  EXPECT_EQ(std::u16string(site), u"北京市东城区 天安门 附近");
  // A place name that begins with a dot counts as no name. The name and the 附近 suffix are then
  // both left out, along with the spaces, and the district stands alone.
  tmq_hmi_K1_SiteText(u"北京市东城区", u".天安门", site, 128);
  EXPECT_EQ(std::u16string(site), u"北京市东城区");
}

// ---- the keyword page ----

class KeywordPage : public SearchPages {
 protected:
  // A failed ASSERT here leaves just this helper, not the test that called it, so the test goes on
  // with whatever page is on top. Read the first reported failure before the later ones.
  void OpenS1() {
    ASSERT_NE(OpenEntry(kSearchEntryS1), nullptr);
    ASSERT_EQ(TopStem(), "S1");
  }
};

TEST_F(KeywordPage, ReturnUsesTheMapTransitionOverTheMapAndBackOtherwise) {
  OpenS1();
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, kS1PageId);
  EXPECT_FALSE(Shown("imgNoResults"));
  EXPECT_FALSE(LayerShown("NoResults1"));
  // The label has its text from the start, even while the picture and the layer around it are
  // hidden.
  EXPECT_EQ(Text("lblNoResults"), u"查找无结果");
  Click("btnReturn");
  EXPECT_EQ(g_world.backs, 1);
  EXPECT_EQ(TopStem(), "A1");
  // The page underneath is the map page A1, which is what selects the uncover transition here.
  EXPECT_EQ(g_world.transition, kHmiTransitionUncoverLeft);
  // Opened from the search menu: transition 2.
  ASSERT_NE(OpenEntry(kSearchEntryS), nullptr);
  // The stack is now A1, S, S1. Return therefore lands on the search menu, and the different page
  // below changes the transition to a push.
  OpenS1();
  Click("btnReturn");
  EXPECT_EQ(g_world.transition, kHmiTransitionPushRight);
  // S1 is already gone at this point, so this presses the exit button of the search menu.
  Click("btnExit");
  EXPECT_EQ(g_world.homes, 1);
}

TEST_F(KeywordPage, ItsButtonsOpenTheMenuThePickerAndTheCodeKeyboard) {
  OpenS1();
  Click("btnSwitchCity1");
  EXPECT_EQ(TopStem(), "S0");
  // Each opened page is taken off again before the next button is pressed, because Click acts on
  // the page on top.
  tmq_ui_Back(m_);
  Click("btnZCodeLocate");
  EXPECT_EQ(TopStem(), "K2");
  tmq_ui_Back(m_);
  Click("btnOtherSearch");
  EXPECT_EQ(TopStem(), "S");
  // The list holds the three pages the buttons opened and not S1 itself, which came through
  // OpenEntry. Tests can therefore compare it exactly without counting their own set-up.
  EXPECT_EQ((std::vector<std::string>{"S0", "K2", "S"}), g_world.opened);
}

TEST_F(KeywordPage, TheSearchOptionsAreMarkedWhileThePageIsShown) {
  Config(1271) = 1;
  // This sets bits 20 to 26, so the test can see which bits the page clears as well as which it
  // leaves on. Opening clears 23, 24 and 25. Leaving clears 22 too, which marks bit 22 as the one
  // tied to the page being shown.
  g_world.options = 0x7Fu << 20;
  OpenS1();
  EXPECT_EQ(g_world.options, (1u << 20) | (1u << 21) | (1u << 22) | (1u << 26));
  tmq_ui_Back(m_);
  EXPECT_EQ(g_world.options, (1u << 20) | (1u << 21) | (1u << 26));
}

TEST_F(KeywordPage, RowsShowNameAddressDistanceAndDirection) {
  g_world.results = {Result(u"天安门", 999), Result(u"故宫", 1000), Result(u"景山", 12345)};
  TmqPoiResultDetail p{};
  // copy writes no terminating zero. The names end correctly because p was value-initialised and
  // the units after them are still zero.
  std::u16string(u"东城区").copy(p.district_name, 3);
  std::u16string(u"东长安街").copy(p.second_name, 4);
  p.direction = 5;
  g_world.places = {p, p, TmqPoiResultDetail{}};
  // Rows 0 and 1 share the same place detail, and just row 1 has an address. The difference
  // between their lblAreaRoad texts shows that an address replaces the district and road text.
  g_world.addresses = {0, 1, 0};
  OpenS1();
  Refresh();
  EXPECT_EQ(tmq_hmi_S1_GetRowCount(), 3);
  EXPECT_EQ(RowText(0, "lblPOI"), u"天安门");
  EXPECT_EQ(RowText(0, "lblAreaRoad"), u"东城区东长安街");
  EXPECT_EQ(RowText(0, "lblDistance"), u"999m");
  // Direction 5 in the place detail is the code that the shared direction table turns into 东南. Row
  // 2 has an empty detail with direction 0, so its label stays blank.
  EXPECT_EQ(RowText(0, "lblTopArrow"), u"东南");
  EXPECT_EQ(RowText(1, "lblAreaRoad"), u"长安街1号");
  EXPECT_EQ(RowText(1, "lblDistance"), u"1.0km");
  EXPECT_EQ(RowText(2, "lblPOI"), u"景山");
  EXPECT_EQ(RowText(2, "lblDistance"), u"12.3km");
  EXPECT_EQ(RowText(2, "lblTopArrow"), u"");
  EXPECT_FALSE(Visible(RowChild(0, "btnDetails")));
}

TEST_F(KeywordPage, TheExtraRowOffersMoreResultsAndIsNoResult) {
  Config(477) = 1;
  // The extra row depends on there being results: with the setting on but an empty set the count
  // stays 0, so no lone button row appears. Five results then give six rows.
  EXPECT_EQ(tmq_hmi_S1_GetRowCount(), 0);
  for (int i = 0; i < 5; ++i) g_world.results.push_back(Result(u"餐厅", 100 * i));
  OpenS1();
  Refresh();
  ASSERT_EQ(tmq_hmi_S1_GetRowCount(), 6);
  // The list shows five rows; the extra row is drawn when it comes into view.
  TmqUiHandle row = Row(0, "lstSearchResults");
  // Index 5 is drawn into the widgets of visible row 0, the way a scrolled list reuses a row. The
  // button must appear and the result widgets must go.
  tmq_hmi_S1_DrawResultRow(5, row);
  EXPECT_TRUE(Visible(RowChild(0, "btnMoreResult")));
  EXPECT_FALSE(Visible(RowChild(0, "lblPOI")));
  EXPECT_FALSE(Visible(RowChild(0, "imgPOI")));
  // A press on the extra row reads no result past the set and opens nothing.
  tmq_hmi_S1_OnResultItem(nullptr, row, 5);
  // The results have indexes 0 to 4, so index 5 is the first one that must not reach them.
  EXPECT_TRUE(g_world.opened.empty());
  // Drawing a normal result into the same widgets has to undo everything the extra row changed. If
  // the draw set visibility just for the extra row, a reused row would keep the button and lose
  // its name.
  tmq_hmi_S1_DrawResultRow(0, row);
  EXPECT_FALSE(Visible(RowChild(0, "btnMoreResult")));
  EXPECT_TRUE(Visible(RowChild(0, "lblPOI")));
  tmq_hmi_S1_OnMoreResults(RowChild(0, "btnMoreResult"));
  EXPECT_EQ(g_world.opened.back(), "D03");
}

TEST_F(KeywordPage, AChoiceOpensTheMapPageOfTheResultOrHandsItToThePicker) {
  // The member flag is the flag word's fourth byte; its low byte (the
  // engine's record flag of area results) marks no parts.
  TmqPoiResult low = Result(u"西单", 30);
  // This sets the low byte directly, whereas the third argument of Result below sets the member
  // flag. Row 1 must be treated as having parts and row 2 must not, although both flag words are
  // non-zero.
  low.flag = 1;
  g_world.results = {Result(u"天安门", 10), Result(u"中关村", 20, 1), low};
  OpenS1();
  Refresh();
  EXPECT_FALSE(Visible(RowChild(0, "imgPOI")));
  EXPECT_TRUE(Visible(RowChild(1, "imgPOI")));
  EXPECT_FALSE(Visible(RowChild(2, "imgPOI")));
  // The handler works from the index alone here, so the list and row handles can be null.
  tmq_hmi_S1_OnResultItem(nullptr, nullptr, 0);
  tmq_hmi_S1_OnResultItem(nullptr, nullptr, 1);
  tmq_hmi_S1_OnResultItem(nullptr, nullptr, 2);
  // The plain result and the one with the low byte set both open B3; the member flag leads to B01.
  // Each choice also overwrites chosenIndex, so the last one, 2, remains.
  EXPECT_EQ((std::vector<std::string>{"B3", "B01", "B3"}), g_world.opened);
  EXPECT_EQ(tmq_hmi_SearchHandover().chosenIndex, 2);
  // A page asking for a point takes the result; the marker stays hidden.
  tmq_hmi_SearchHandover().pick = [](int32_t) { return ++g_world.picks, 0; };
  // With the pick callback set the rows are drawn again, because the marker is decided while a row
  // is drawn and not when the callback is assigned.
  Refresh();
  tmq_hmi_S1_DrawResultRow(1, Row(1, "lstSearchResults"));
  EXPECT_FALSE(Visible(RowChild(1, "imgPOI")));
  tmq_hmi_S1_OnResultItem(nullptr, nullptr, 0);
  EXPECT_EQ(g_world.picks, 1);
  // The count is still the three pages from before: the callback took the choice in place of a
  // page being opened.
  EXPECT_EQ(g_world.opened.size(), 3u);
}

// Every page's list keeps its own row choice: back on S1 after the history
// points page set up its list, S1's rows are chosen by S1 (a result with a
// map page opens it; S2 would open the point page B3).
TEST_F(KeywordPage, BackOnTheKeywordPageItsListChoosesItsOwnRowsAgain) {
  // The second result carries the member flag, and that is what tells the two pages' handlers
  // apart. With a plain result both would open B3 and the test could not fail.
  g_world.results = {Result(u"天安门", 10), Result(u"中关村", 20, 1)};
  OpenS1();
  Refresh();
  ASSERT_NE(OpenEntry(kSearchEntryS2), nullptr);
  tmq_ui_Back(m_);
  ASSERT_EQ(TopStem(), "S1");
  TmqUiHandle list = Named("lstSearchResults");
  ASSERT_NE(list, nullptr);
  // The handler is read back from the list and called through it. Calling S1's function directly
  // would pass even if the list still held the handler of S2.
  TmqListSelectFn select = reinterpret_cast<TmqListBoxOps*>(list)->GetSelectHandler(list);
  ASSERT_NE(select, nullptr);
  g_world.opened.clear();
  select(list, nullptr, 1);
  EXPECT_EQ(g_world.opened, std::vector<std::string>{"B01"});
}

TEST_F(KeywordPage, TheShareLinkUsesTheSmallerModulesForLongKeywords) {
  OpenS1();
  char link[256];
  // The link is built from the shared input text, so the keyword is placed there and not passed as
  // an argument.
  std::u16string(u"ab").copy(tmq_hmi_Input().text, 2);
  EXPECT_EQ(tmq_hmi_S1_ShareLink(link, sizeof link), 5);
  // Even plain letters are percent-encoded: a is 61 and b is 62 in hexadecimal, giving %61%62.
  EXPECT_NE(std::string(link).find("?f=s&n=%61%62&z="), std::string::npos) << link;
  // Eight of the nine characters are copied over the two letters. The longer keyword lowers the
  // returned module size from 5 to 4, and the link must still fit the buffer with its terminating
  // zero.
  std::u16string(u"北京天安门广场东侧").copy(tmq_hmi_Input().text, 8);
  EXPECT_EQ(tmq_hmi_S1_ShareLink(link, sizeof link), 4);
  EXPECT_LT(std::strlen(link), sizeof link);
}

TEST_F(KeywordPage, TheClearButtonsActOnlyWhileThePageIsOnTop) {
  OpenS1();
  // The value 7 is one the handler would not leave by chance, so the 0 checked below proves that
  // it wrote the output even with nothing to clear.
  int32_t out = 7;
  EXPECT_EQ(tmq_hmi_S1_OnClearKeyword(nullptr, &out), 1);  // empty text: nothing to clear
  EXPECT_EQ(out, 0);
  std::u16string(u"天安").copy(tmq_hmi_Input().text, 2);
  // The cursor is set to match the two characters, since text and cursor together make up the
  // input state.
  tmq_hmi_Input().cursor = 2;
  EXPECT_EQ(tmq_hmi_S1_OnClearKeyword(nullptr, &out), 1);
  EXPECT_EQ(tmq_hmi_Input().text[0], 0);
  EXPECT_NE(std::find(g_world.cleared.begin(), g_world.cleared.end(), 1), g_world.cleared.end());
  ASSERT_NE(OpenEntry(kSearchEntryS), nullptr);
  // The text is written again because the clear above emptied it. With the menu on top the handler
  // returns 0, for not handled, and must leave this text alone.
  std::u16string(u"天安").copy(tmq_hmi_Input().text, 2);
  EXPECT_EQ(tmq_hmi_S1_OnClearKeyword(nullptr, &out), 0);
  EXPECT_EQ(tmq_hmi_Input().text[0], u'天');
}

TEST_F(KeywordPage, ReturningFromAnotherDistrictSearchesItThere) {
  OpenS1();
  EXPECT_EQ(tmq_hmi_Input().cityCode, 110100);
  ASSERT_NE(OpenEntry(kSearchEntryS), nullptr);
  tmq_ui_Back(m_);
  // Covering and uncovering the page with the district unchanged keeps the city code.
  EXPECT_EQ(tmq_hmi_Input().cityCode, 110100);
  // The district changes while S1 is about to be covered by another page. S1 picks it up when it
  // returns to the top, so cityCode is compared after the back step.
  g_world.searchDistrict = 310100;
  ASSERT_NE(OpenEntry(kSearchEntryS2), nullptr);
  tmq_ui_Back(m_);
  EXPECT_EQ(tmq_hmi_Input().cityCode, 310100);
}

TEST_F(KeywordPage, WithHandwritingTheFirstReturnReopensThePad) {
  // Setting 5 selects the input method. The value 3 is handwriting, while the letter keyboard test
  // further down uses 0.
  Setting(5) = 3;
  OpenS1();
  // The layer is hidden and the flag set before Return is pressed. The first press then brings the
  // pad back and stays on S1. The flag is not set again, so the second press leaves the page.
  shared_ui::ShowLayerId(2013027, false);
  tmq_hmi_SearchHandover().searchKeyFlag = 1;
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "S1");
  EXPECT_TRUE(LayerShown("HandWrite"));
  EXPECT_EQ(g_world.transition, kHmiTransitionPushRight);
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "A1");
}

TEST_F(KeywordPage, TheNoResultsLayerClosesOnAPressOutsideItsLocateButton) {
  OpenS1();
  shared_ui::ShowLayerNamed("NoResults1", true);
  // This point lies on the locate button. The handler returns 0 so that the press goes on to the
  // button, and the layer has to stay open for it.
  const TmqUiEvent onLocate = uitest::Touch(TMQ_UI_TOUCH_PRESS, 300, 262);
  EXPECT_EQ(tmq_hmi_S1_OnInput(Top(), &onLocate), 0);
  EXPECT_TRUE(LayerShown("NoResults1"));
  const TmqUiEvent elsewhere = uitest::Touch(TMQ_UI_TOUCH_PRESS, 20, 300);
  // A press elsewhere closes the layer and returns 1, which keeps the same press from also acting
  // on what lies beneath.
  EXPECT_EQ(tmq_hmi_S1_OnInput(Top(), &elsewhere), 1);
  EXPECT_FALSE(LayerShown("NoResults1"));
  EXPECT_EQ(tmq_hmi_S1_OnInput(Top(), &elsewhere), 0);  // closed: the press goes on
}

// ---- the search menu ----

TEST_F(SearchPages, TheMenuRecordsWhereThePointWillComeFrom) {
  ASSERT_NE(OpenEntry(kSearchEntryS), nullptr);
  // Opening the menu asks for the keyword to be reset, before any button is pressed.
  EXPECT_EQ(tmq_hmi_SearchHandover().keywordReset, 1);
  // Each button leaves a marker in the shared input state. It says which kind of search the point
  // comes from, and the page opened next does not have to be told separately.
  const struct {
    const char* button;
    const char* page;
    uint8_t marker;
  } cases[] = {{"btnSBAddrBooks", "S7", 9}, {"btnSBHistories", "S2", 16}, {"btnSBCities", "S5", 4},
               {"btnSBClassify", "S4", 1},  {"btnSBCrossRoads", "S8", 8}, {"btnSBLandscape", "S9", 5}};
  for (const auto& c : cases) {
    // Cleared in each round, so that the check below sees the transition of this click and not the
    // one left by the round before.
    g_world.transition = kHmiTransitionNone;
    Click(c.button);
    EXPECT_EQ(g_world.opened.back(), c.page);
    EXPECT_EQ(tmq_hmi_Input().pageMarker, c.marker) << c.button;
    EXPECT_EQ(g_world.transition, kHmiTransitionPushLeft);
    // The name is recorded in g_world.opened whether or not a page really comes on top. Stepping
    // back without this test could take the menu itself off the stack and break the next round.
    if (TopStem() != "S") tmq_ui_Back(m_);
  }
  EXPECT_EQ(tmq_hmi_Input().addressBookGroup, -1);
  // The map button with a pick callback set opens no page.
  const size_t opened = g_world.opened.size();
  tmq_hmi_SearchHandover().pick = [](int32_t) { return ++g_world.picks, 0; };
  Click("btnSBMap");
  // The marker is set even when the callback takes over, so the receiver can still tell that the
  // point comes from the map.
  EXPECT_EQ(tmq_hmi_Input().pageMarker, 17);
  EXPECT_EQ(g_world.picks, 1);
  EXPECT_EQ(g_world.opened.size(), opened);
  g_world.transition = kHmiTransitionNone;
  Click("btnReturn");
  // Return on the menu chooses no transition of its own; the value set two lines above stays.
  EXPECT_EQ(g_world.transition, kHmiTransitionNone);
  EXPECT_EQ(g_world.backs, 1);
}

// ---- the district picker ----

class DistrictPicker : public SearchPages {
 protected:
  // Builds a small tree of districts: 10000 is a municipality with two districts, and 440000 is a
  // province with two cities, of which 440100 has two counties. The arguments are code, level,
  // parent, name and number of children. Keep that number in step with the entries when adding
  // one.
  void SetUp() override {
    SearchPages::SetUp();
    auto add = [](const TmqDistrictInfo& d) { g_world.districts[d.code] = d; };
    add(District(10000, 1, 0, u"北京市", 2));
    add(District(440000, 1, 0, u"广东省", 2));
    add(District(10100, 2, 10000, u"东城区", 0));
    add(District(10200, 2, 10000, u"西城区", 0));
    add(District(440100, 2, 440000, u"广州市", 2));
    add(District(440300, 2, 440000, u"深圳市", 0));
    add(District(440103, 3, 440100, u"荔湾区", 0));
    add(District(440104, 3, 440100, u"越秀区", 0));
    // Tests that need another starting level overwrite this before they open the picker.
    g_world.searchDistrict = 440100;
  }
  void OpenS0() {
    ASSERT_NE(OpenEntry(kSearchEntryS0), nullptr);
    ASSERT_EQ(TopStem(), "S0");
  }
  // Cells are numbered from 1 and rows from 0; a row has four cells. The texts are filled when the
  // list is drawn, so call Refresh before reading them.
  std::u16string Cell(int32_t row, int cell) {
    const std::string name = "lblDistricts" + std::to_string(cell);
    return RowText(row, name.c_str(), "lstDistricts");
  }
  // The button carries the code of its district as its user value, which is how a choice can be
  // made from the button handle alone.
  TmqUiHandle CellButton(int32_t row, int cell) {
    const std::string name = "btnDistricts" + std::to_string(cell);
    return RowChild(row, name.c_str(), "lstDistricts");
  }
};

TEST_F(DistrictPicker, ShowsTheLevelOfTheSearchDistrictAndGoesUp) {
  OpenS0();
  // The picker opens on the parent of the search district, so that the district appears among its
  // siblings: 440100 leads to the level of 440000.
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440000);
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 0);  // a province has no whole entry
  EXPECT_EQ(Text("lblSwitchCity"), u"广东省");
  EXPECT_TRUE(IsEnabled("btnPriorLevel"));
  Refresh();
  EXPECT_EQ(Cell(0, 1), u"广州市");
  EXPECT_EQ(Cell(0, 2), u"深圳市");
  EXPECT_EQ(Cell(0, 3), u"");
  // A cell with no district is disabled as well as blank, so that focus and presses cannot reach
  // it.
  EXPECT_FALSE(Enabled(CellButton(0, 3)));
  // Up to the provinces: no level above, both level buttons off, the labels empty.
  Click("btnPriorLevel");
  EXPECT_EQ(tmq_hmi_Input().districtCode, 0);
  EXPECT_FALSE(IsEnabled("btnPriorLevel"));
  EXPECT_FALSE(IsEnabled("btnSwitchCity2"));
  EXPECT_EQ(Text("lblSwitchCity"), u"");
  EXPECT_EQ(Text("lblHWSwitchCity"), u"");
  Refresh();
  EXPECT_EQ(Cell(0, 1), u"北京");  // province names keep two characters
  EXPECT_EQ(Cell(0, 2), u"广东");
}

TEST_F(DistrictPicker, AProvinceIsEnteredACityOrMunicipalityTaken) {
  g_world.searchDistrict = 440000;  // the province itself: its level shows the provinces
  OpenS0();
  EXPECT_EQ(tmq_hmi_Input().districtCode, 0);
  Refresh();
  ASSERT_EQ(Cell(0, 2), u"广东");
  // Choosing a province goes one level down and stays on the page, but it already makes the
  // province the search district.
  tmq_hmi_S0_OnDistrict(CellButton(0, 2));
  EXPECT_EQ(TopStem(), "S0");
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440000);
  EXPECT_EQ(g_world.searchDistrict, 440000);
  Refresh();
  ASSERT_EQ(Cell(0, 1), u"广州市");  // no whole entry inside a province
  // A city with sub-districts is entered too; its grid starts with the whole entry.
  tmq_hmi_S0_OnDistrict(CellButton(0, 1));
  // 440100 has children in the tree, so choosing it opens its level and does not yet take it.
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440100);
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 1);
  Refresh();
  EXPECT_EQ(Cell(0, 1), u"全市");
  EXPECT_EQ(Cell(0, 2), u"荔湾区");
  // The same cell now means something else: the level has a whole entry, so cell 1 is the city
  // itself. Choosing it sets the search district, stores it in the settings and closes the picker.
  tmq_hmi_S0_OnDistrict(CellButton(0, 1));
  EXPECT_EQ(g_world.searchDistrict, 440100);
  EXPECT_EQ(SettingI32(2028), 440100);
  EXPECT_GE(g_world.saves, 1);
  EXPECT_EQ(TopStem(), "A1");
}

TEST_F(DistrictPicker, AMunicipalityIsTakenByItsWholeEntry) {
  g_world.searchDistrict = 10100;
  OpenS0();
  // 10100 is a district of the municipality 10000. That code has a whole entry, so the real
  // districts move one cell on, to cells 2 and 3.
  EXPECT_EQ(tmq_hmi_Input().districtCode, 10000);
  Refresh();
  EXPECT_EQ(Cell(0, 1), u"全市");
  EXPECT_EQ(Cell(0, 2), u"东城区");
  EXPECT_EQ(Cell(0, 3), u"西城区");
  tmq_hmi_S0_OnDistrict(CellButton(0, 1));
  EXPECT_EQ(g_world.searchDistrict, 10000);
  EXPECT_EQ(TopStem(), "A1");
}

TEST_F(DistrictPicker, ANameWiderThanItsCellGetsTheSmallerFont) {
  // The long name becomes the third child of 440100. With the whole entry in cell 1 and the
  // districts in code order it lands in cell 4, the last one of row 0.
  g_world.districts[440105] = District(440105, 3, 440100, u"一个名字非常非常长的行政区", 0);
  g_world.searchDistrict = 440103;
  OpenS0();
  Refresh();
  auto font = [](TmqUiHandle label) {
    uint8_t style[4] = {};
    reinterpret_cast<TmqTextElementOps*>(label)->GetTextStyle(label, style);
    // Byte 2 of the style is the font size: 28 is normal and 24 is the smaller one. The short name
    // in the same row keeps 28, so the choice is made for each cell.
    return style[2];
  };
  ASSERT_EQ(Cell(0, 2), u"荔湾区");
  EXPECT_EQ(font(RowChild(0, "lblDistricts2", "lstDistricts")), 28);
  ASSERT_EQ(Cell(0, 4), u"一个名字非常非常长的行政区");
  EXPECT_EQ(font(RowChild(0, "lblDistricts4", "lstDistricts")), 24);
}

TEST_F(DistrictPicker, GoingUpFocusesTheDistrictLeft) {
  g_world.searchDistrict = 440103;
  OpenS0();
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440100);
  Click("btnPriorLevel");
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440000);
  // The level that was left is remembered as the district to focus. The focus itself has to wait
  // for the redraw, since the cells are not filled before that.
  EXPECT_EQ(tmq_hmi_SearchHandover().focusDistrict, 440100);
  Refresh();
  EXPECT_EQ(Focused(), CellButton(0, 1));
  // Drawing uses the request up: the code moves to savedFocusDistrict and focusDistrict returns to
  // 0, so a later redraw does not pull the focus back.
  EXPECT_EQ(tmq_hmi_SearchHandover().savedFocusDistrict, 440100);
  EXPECT_EQ(tmq_hmi_SearchHandover().focusDistrict, 0);
}

TEST_F(DistrictPicker, TheCurrentAreaStaysOnceAtTheTopOfTheRecentList) {
  g_world.districtAtPoint = 440104;
  // Recent: 深圳, 北京, 广州 (third), with their codes.
  const int32_t entry = tmq_hmi_FindHistoryEntry("S0");
  ASSERT_GE(entry, 0);
  // The recent list is written straight into the history table of S0. Each keyword slot holds the
  // district name at kLetters, two bytes a character, and its code at kNames; slot k lies k *
  // kKeywordSize further on.
  uint8_t* e = g_world.historyTable.data() + entry * hmi_history::kEntrySize;
  const std::pair<const char16_t*, int32_t> recent[] = {{u"深圳市", 440300}, {u"北京市", 10000}, {u"广州市", 440100}};
  for (int k = 0; k < 3; ++k) {
    uint8_t* name = e + hmi_history::kLetters + k * hmi_history::kKeywordSize;
    for (int i = 0; recent[k].first[i] != 0; ++i) wr_u16(name + 2 * i, recent[k].first[i]);
    wr_i32(e + hmi_history::kNames + k * hmi_history::kKeywordSize, recent[k].second);
  }
  OpenS0();
  // The point lies in county 440104, but the current area is its city, 440100. It is already
  // stored at index 2, counted from 0.
  EXPECT_EQ(tmq_hmi_SearchHandover().currentAreaCode, 440100);
  EXPECT_EQ(tmq_hmi_SearchHandover().currentAreaIndex, 2);
  EXPECT_EQ(tmq_hmi_Input().specialRow, 2);  // the drop-down's own row
  EXPECT_EQ(tmq_hmi_Input().specialValue, 440100);
  tmq_hmi_S0_InstallProvider(true);
  char16_t text[32];
  // Row 0 is the current area and the stored entries follow it, one row later: row 2 shows stored
  // entry 1, 北京市. Row 3 would show entry 2, which is the current area again, so it stays blank.
  ASSERT_EQ(tmq_hmi_S0_GetRecentText(0, text, 32), 0);
  EXPECT_EQ(std::u16string(text), u"广州市");
  tmq_hmi_S0_GetRecentText(2, text, 32);
  EXPECT_EQ(std::u16string(text), u"北京市");
  tmq_hmi_S0_GetRecentText(3, text, 32);
  EXPECT_EQ(std::u16string(text), u"");  // the current area is not shown twice
  // Picking row 0 moves the city from third place to the front and shifts the other two down,
  // keeping their order. The name and the code must move together, so the loop checks both.
  tmq_hmi_S0_PickRecent(0);
  const std::pair<std::u16string, int32_t> expected[] = {{u"广州市", 440100}, {u"深圳市", 440300}, {u"北京市", 10000}};
  for (int k = 0; k < 3; ++k) {
    char16_t name[32] = {};
    int32_t code = 0;
    ASSERT_EQ(tmq_hmi_S0_RecentEntry(k, name, &code), 1);
    EXPECT_EQ(std::u16string(name), expected[k].first);
    EXPECT_EQ(code, expected[k].second);
  }
  // There is no fourth entry, and the call reports that with 0 even when both output pointers are
  // null.
  EXPECT_EQ(tmq_hmi_S0_RecentEntry(3, nullptr, nullptr), 0);
  EXPECT_EQ(g_world.searchDistrict, 440100);
  EXPECT_EQ(TopStem(), "A1");
}

TEST_F(DistrictPicker, TheRecentListRefusesAnotherOwnerAndRowsPastIt) {
  g_world.districtAtPoint = 440104;
  OpenS0();
  tmq_hmi_S0_InstallProvider(true);
  char16_t text[32];
  // Rows past the five entries read nothing.
  tmq_hmi_S0_PickRecent(6);
  // Row 0 is the current area and rows 1 to 5 are the stored entries, so row 6 is the first one
  // past the end. Staying on S0 shows that nothing was picked.
  EXPECT_EQ(TopStem(), "S0");
  ASSERT_NE(OpenEntry(kSearchEntryS), nullptr);
  // The provider is still installed, but its page is covered, so it refuses with -1 and does not
  // answer for another page.
  EXPECT_EQ(tmq_hmi_S0_GetRecentText(0, text, 32), -1);
}

TEST_F(DistrictPicker, TheThematicModeListsItsOwnDistrictsAndHandsTheChoiceOver) {
  tmq_hmi_Input().searchKind = kSearchKindThematicDistricts;
  // In this mode the starting district comes from offset 2040 of the settings and not from the
  // search district. County 440103 leads to the level of its city 440100, as in the normal mode.
  wr_i32(settings_.data() + 2040, 440103);
  tmq_hmi_SearchServices().thematicDistricts = [](int32_t parent, TmqDistrictInfo* out, int32_t capacity) {
    // These checks run inside the service, when the picker asks for its list. They show the parent
    // it asks about and the buffer size it promises.
    EXPECT_EQ(parent, 440100);
    EXPECT_EQ(capacity, kSearchThematicDistricts);
    out[0] = g_world.districts[440104];
    return 1000;  // more than the buffer holds: taken as full
  };
  tmq_hmi_SearchHandover().districtChosen = [](const TmqDistrictInfo* d) {
    // Packs code and level into one number, so that a single comparison checks both: 440100 at
    // level 2 becomes 4401002.
    g_world.chosen.push_back(d->code * 10 + d->level);
    return 1;
  };
  OpenS0();
  EXPECT_EQ(tmq_hmi_Input().searchKind, kSearchKindThematicDistricts);
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440100);
  EXPECT_EQ(tmq_hmi_SearchHandover().thematicCount, kSearchThematicDistricts);
  // Just the first element of the buffer was written, although the count was taken as full. The
  // count is lowered to 1 here so that the grid does not draw the elements nobody filled.
  tmq_hmi_SearchHandover().thematicCount = 1;
  Refresh();
  EXPECT_EQ(Cell(0, 1), u"全市");
  EXPECT_EQ(Cell(0, 2), u"越秀区");
  // The whole entry goes to the opener as a city; the search district stays.
  tmq_hmi_S0_OnDistrict(CellButton(0, 1));
  EXPECT_EQ((std::vector<int32_t>{440100 * 10 + 2}), g_world.chosen);
  EXPECT_EQ(g_world.searchDistrict, 440100);
  // The picker does not close itself after the callback; what happens to the page is left to the
  // opener.
  EXPECT_EQ(TopStem(), "S0");
}

TEST_F(DistrictPicker, TheVehiclesCityBecomesTheSearchDistrictOnce) {
  g_world.districtAtPoint = 440104;
  g_world.searchDistrict = 10000;
  tmq_hmi_FollowCurrentCity();
  // The point is in county 440104, yet the search district becomes its city. The setting and the
  // search module are changed together.
  EXPECT_EQ(g_world.searchDistrict, 440100);
  EXPECT_EQ(SettingI32(2028), 440100);
  EXPECT_EQ(g_world.saves, 1);
  tmq_hmi_FollowCurrentCity();  // the same city: nothing to save
  EXPECT_EQ(g_world.saves, 1);
}

TEST_F(DistrictPicker, ACityStoredByAFormerRunIsGivenToThePoiModule) {
  // The settings read at start hold the city; the module searches elsewhere.
  g_world.districtAtPoint = 440104;
  // The stored city already equals the vehicle's city, so comparing the setting alone would find
  // nothing to do. The function must also look at the district the search module uses.
  const int32_t stored = 440100;
  // Setting(2028) is the first of the four bytes that SettingI32 reads back, hence the memcpy.
  std::memcpy(&Setting(2028), &stored, 4);
  g_world.searchDistrict = 10000;
  tmq_hmi_FollowCurrentCity();
  EXPECT_EQ(g_world.searchDistrict, 440100);
  EXPECT_EQ(SettingI32(2028), 440100);
}

#ifdef NAVI_HAVE_MAPC
// The picker over the POI module's own district services on the compiled
// Sha Tin extract.
class DistrictPickerOnShaTin : public DistrictPicker {
 protected:
  // Skipping or failing here still runs TearDown, so everything created below must be safe to find
  // missing. The engine comes first, then the POI module on top of it, and the picker's district
  // services are joined last, once there is a module to answer them.
  void SetUp() override {
    DistrictPicker::SetUp();
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    const hmitest::ShaTinNetwork* data = hmitest::sha_tin_network("hmi_route_shatin");
    ASSERT_NE(data, nullptr);
    engine_ = std::make_unique<engine_test::Engine>(data->dir, 48 << 20);
    ASSERT_EQ(tmq_poi_Init(), 0);
    tmq_hc_poi_InstallApi(&core_->poiApi, 1);
    tmq_hmi_JoinSearchDistricts(tmq_hmi_SearchServices());
  }
  void TearDown() override {
    // The engine pointer is null when the extract was absent and the test was skipped. Otherwise
    // the POI module is released while its engine still exists, and the base fixture goes last.
    if (engine_ != nullptr) {
      tmq_poi_Release();
      engine_.reset();
    }
    DistrictPicker::TearDown();
  }
  std::unique_ptr<engine_test::Engine> engine_;
};

// A level listed by the picker is read back cell by cell: every district
// below the shown parent has its name in the grid, after the whole entry.
TEST_F(DistrictPickerOnShaTin, TheGridShowsTheDistrictsOfTheShownLevel) {
  constexpr int32_t kHongKong = 852000;
  TmqDistrictInfo hk{};
  int32_t words[4] = {};
  ASSERT_EQ(tmq_poi_GetDistrictInfo(kHongKong, &hk, words), 0) << "no Hong Kong in the extract";
  TmqSearchServices& svc = tmq_hmi_SearchServices();
  // The call builds the list and returns its length; districtResult then reads it by index. The
  // records are copied out before the picker opens and asks for lists of its own.
  const int32_t count = svc.listSubDistricts(kHongKong);
  ASSERT_GT(count, 0);
  std::vector<TmqDistrictInfo> level(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_EQ(svc.districtResult(i, &level[static_cast<size_t>(i)]), 0) << i;
    EXPECT_EQ(level[static_cast<size_t>(i)].parent, kHongKong);
  }
  // With a district of Hong Kong as the search district the picker shows
  // Hong Kong's level: the whole entry first, then its districts.
  g_world.searchDistrict = level[0].code;
  OpenS0();
  EXPECT_EQ(tmq_hmi_Input().districtCode, kHongKong);
  ASSERT_EQ(tmq_hmi_Input().wholeDistrict, 1);
  Refresh();
  EXPECT_EQ(Cell(0, 1), u"全港");
  // Row 0 has four cells and the whole entry takes the first, which leaves room for three
  // districts: index 0 goes to cell 2 and index 2 to cell 4.
  for (int32_t i = 0; i < count && i < 3; ++i) {
    char16_t shown[kSearchNameUnits + 1] = {};
    tmq_hmi_DistrictGridText(level[static_cast<size_t>(i)], shown, kSearchNameUnits + 1);
    // Without this check two empty texts would compare equal and a blank grid would pass.
    EXPECT_NE(shown[0], 0);
    EXPECT_EQ(Cell(0, i + 2), std::u16string(shown)) << i;
    EXPECT_EQ(static_cast<int32_t>(tmq_ui_Item(CellButton(0, i + 2))->userValue), level[static_cast<size_t>(i)].code);
  }
}
#endif

// ---- the area search ----

TEST_F(DistrictPicker, TheAreaSearchGridAndItsChoice) {
  OpenS0();
  Click("btnAreaLocate");
  ASSERT_EQ(TopStem(), "S01");
  g_world.districtResults.clear();
  tmq_hmi_ShowKeyboardForMode(0);
  ASSERT_NE(tmq_hmi_GetShownKeyboard(), 4);
  // The result set is empty, so the row count here comes from the keyboard shown: two rows beside
  // most input modes and four in mode 4.
  EXPECT_EQ(tmq_hmi_S01_GetRowCount(), 2);
  tmq_hmi_ShowKeyboardForMode(4);
  EXPECT_EQ(tmq_hmi_S01_GetRowCount(), 4);
  g_world.districtResults = {440103, 440104};
  Refresh();
  EXPECT_EQ(RowText(0, "lblDistricts1", "lstDistricts"), u"荔湾区");
  EXPECT_EQ(RowText(0, "lblDistricts3", "lstDistricts"), u"");
  // Without a district-chosen callback the choice lands below the picker.
  tmq_hmi_S01_OnDistrict(RowChild(0, "btnDistricts2", "lstDistricts"));
  EXPECT_EQ(g_world.searchDistrict, 440104);
  EXPECT_EQ(SettingI32(2028), 440104);
  // The choice closes the area search and the picker beneath it in one step, since both served the
  // same question.
  EXPECT_EQ(TopStem(), "A1");
}

// A grid label draws its text only inside its text area: on the picker and
// on the area search each cell's label must leave its text room to show.
TEST_F(DistrictPicker, TheGridLabelsLeaveTheirTextsRoom) {
  OpenS0();
  Refresh();
  ASSERT_EQ(Cell(0, 1), u"广州市");
  for (const char* page : {"S0", "S01"}) {
    if (std::string(page) == "S01") {
      Click("btnAreaLocate");
      ASSERT_EQ(TopStem(), "S01");
      // Four results fill all four cells of the first row, so each label is drawn with a text on
      // this page.
      g_world.districtResults = {440103, 440104, 440100, 440300};
      Refresh();
      ASSERT_EQ(RowText(0, "lblDistricts1", "lstDistricts"), u"荔湾区");
    }
    for (int cell = 1; cell <= 4; ++cell) {
      const std::string name = "lblDistricts" + std::to_string(cell);
      TmqUiHandle label = RowChild(0, name.c_str(), "lstDistricts");
      ASSERT_NE(label, nullptr) << page << " " << name;
      TmqUiRect b{};
      label->GetBounds(label, &b);
      // The insets are the margins kept free on each side of the text. What remains must be more
      // than half of the label: at a width of 100, left and right may add up to at most 49.
      TmqUiArea in{};
      ASSERT_EQ(reinterpret_cast<TmqTextElementOps*>(label)->GetTextInsets(label, &in), 0);
      EXPECT_GE(in.left, 0) << page << " " << name;
      EXPECT_GE(in.top, 0) << page << " " << name;
      EXPECT_GT(b.width - in.left - in.right, b.width / 2) << page << " " << name;
      EXPECT_GT(b.height - in.top - in.bottom, b.height / 2) << page << " " << name;
    }
  }
}

// ---- the location-code page ----

class LocationCode : public SearchPages {
 protected:
  void SetUp() override {
    SearchPages::SetUp();
    // The codes are stored under the text form of a place, "x,y", so looking up a code and finding
    // the place for a code use the same table.
    g_world.codes[Key(g_world.centre[0])] = "612345678";
    g_world.codes[Key(g_world.centre[1])] = "687654321";
    g_world.districtAtPoint = 10100;
  }
};

TEST_F(LocationCode, LinesShowTheCodesAndPlaces) {
  ASSERT_NE(OpenEntry(kSearchEntryK1), nullptr);
  EXPECT_EQ(TopStem(), "K1_A");
  EXPECT_FALSE(LayerShown("ZCode"));
  EXPECT_TRUE(LayerShown("ZCode1"));
  // A code has nine characters and is spread over three boxes, three in each.
  EXPECT_EQ(Text("edtZCode8"), u"612");
  EXPECT_EQ(Text("edtZCode9"), u"345");
  EXPECT_EQ(Text("edtZCode10"), u"678");
  EXPECT_EQ(Text("edtZCode1"), u"612");  // browse mode 0: the reference point is the vehicle
  EXPECT_EQ(Text("lblSiteName2"), u"北京市东城区 天安门 附近");
  // A name too long for the label is cut; the suffix stays.
  tmq_hmi_SearchServices().describe = [](const int32_t*, char16_t* out, int32_t units) {
    std::u16string(u"一个非常非常非常非常非常非常非常长的地名").copy(out, static_cast<size_t>(units - 1));
  };
  tmq_hmi_K1_Refresh();
  const std::u16string cut = Text("lblSiteName2");
  // When the line is too long, the place name in the middle gives way: the district in front and
  // the suffix at the end are both kept.
  EXPECT_EQ(cut.substr(cut.size() - 3), u" 附近");
  EXPECT_LT(cut.size(), std::u16string(u"北京市东城区 一个非常非常非常非常非常非常非常长的地名 附近").size());
  EXPECT_EQ(cut.substr(0, 6), u"北京市东城区");
  EXPECT_FALSE(Shown("btnQuickMark2"));  // share buttons only with the quick mark
  // With no district at the point the line shows a fixed notice, and the label beside it is
  // hidden.
  g_world.districtAtPoint = 0;
  tmq_hmi_K1_Refresh();
  EXPECT_EQ(Text("lblSiteName3"), u"暂时没有位置详细信息");
  EXPECT_FALSE(Shown("lblLocate3"));
}

TEST_F(LocationCode, InABrowseModeTheFirstLineFollowsTheMapCentre) {
  g_world.browseMode = 1;
  // Puts the map centre on the second place, so the first line must show 687 while the vehicle's
  // 612 moves to the boxes starting at edtZCode4.
  g_world.centre[2][0] = g_world.centre[1][0], g_world.centre[2][1] = g_world.centre[1][1];
  ASSERT_NE(OpenEntry(kSearchEntryK1), nullptr);
  EXPECT_TRUE(LayerShown("ZCode"));
  EXPECT_FALSE(LayerShown("ZCode1"));
  EXPECT_EQ(Text("edtZCode1"), u"687");
  EXPECT_EQ(Text("edtZCode4"), u"612");
  EXPECT_EQ(uitest::SharedFixture::PictureOf(Named("imgnavigation")), 56490u);
  g_world.fix = 0;
  tmq_hmi_K1_Refresh();
  EXPECT_EQ(uitest::SharedFixture::PictureOf(Named("imgnavigation")), 57760u);
}

TEST_F(LocationCode, AnAddButtonAddsAndRemovesThePoint) {
  ASSERT_NE(OpenEntry(kSearchEntryK1), nullptr);
  Click("btnAddAddrBook2");
  ASSERT_EQ(g_world.book.size(), 1u);
  EXPECT_EQ(g_world.book[0].second, u"天安门");
  EXPECT_EQ(g_world.tips.back(), u"已添加");
  // The index is the number in the button's name. The page keeps this state for each line, and the
  // button's picture follows it.
  EXPECT_EQ(tmq_hmi_SearchHandover().inBook[2], 1);
  EXPECT_EQ(uitest::SharedFixture::PictureOf(Named("btnAddAddrBook2")), 52990u);
  // The same button now removes the point, because the page knows it is in the book. The tip and
  // the picture both switch back.
  Click("btnAddAddrBook2");
  EXPECT_TRUE(g_world.book.empty());
  EXPECT_EQ(g_world.tips.back(), u"已删除");
  EXPECT_EQ(uitest::SharedFixture::PictureOf(Named("btnAddAddrBook2")), 53100u);
}

TEST_F(LocationCode, ACodeOutOfRangeIsNotReadFromALine) {
  ASSERT_NE(OpenEntry(kSearchEntryK1), nullptr);
  TmqSearchPlace place{};
  // Argument 10 names the line whose boxes are edtZCode8 to edtZCode10; the boxes changed below
  // belong to it.
  EXPECT_EQ(tmq_hmi_K1_ReadLine(10, &place), 0);
  EXPECT_EQ(place.x, g_world.centre[0][0]);
  EXPECT_EQ(std::u16string(place.name), u"天安门");
  // The code is given a real place first. The refusal that follows therefore comes from its first
  // digit, 3, and not from a failed lookup.
  g_world.codes["3,4"] = "312345678";
  shared_ui::SetText(Named("edtZCode8"), u"312");
  EXPECT_EQ(tmq_hmi_K1_ReadLine(10, &place), -1);
  // A box holding more than its three characters cannot run past the code.
  shared_ui::SetText(Named("edtZCode9"), u"3456789012345");
  EXPECT_EQ(tmq_hmi_K1_ReadLine(10, &place), -1);
  EXPECT_EQ(tmq_hmi_K1_ReadLine(7, &place), -1);
}

// ---- the code keyboard ----

class CodeKeyboard : public SearchPages {
 protected:
  void OpenK2() {
    ASSERT_NE(OpenEntry(kSearchEntryK2), nullptr);
    ASSERT_EQ(TopStem(), "K2");
    shared_ui::ShowLayerId(2013023, true);
  }
  void Type(const char* code) {
    // Presses one button per character; the button's name ends in that character, so 6 presses
    // btnKey6 and a presses btnKeya.
    for (const char* c = code; *c != 0; ++c) Click((std::string("btnKey") + *c).c_str());
  }
};

TEST_F(CodeKeyboard, OnlyFiveToEightStartACode) {
  OpenK2();
  // The call also enables and disables the character keys according to the text typed so far, so
  // it is repeated after each change before the keys are checked.
  tmq_hmi_K2_UpdateConfirm();
  for (const char* key : {"btnKey0", "btnKey4", "btnKey9", "btnKeya", "btnKeyz"}) EXPECT_FALSE(IsEnabled(key)) << key;
  for (const char* key : {"btnKey5", "btnKey8", "btnConfirm2"}) EXPECT_TRUE(IsEnabled(key)) << key;
  // The letters l and o and the blank key stay disabled in every state checked here, also after
  // the first digit has enabled the other letters.
  for (const char* key : {"btnKeyl", "btnKeyo", "btnKeyBlank"}) EXPECT_FALSE(IsEnabled(key)) << key;
  EXPECT_FALSE(Shown("btnConfirm"));
  Type("6");
  tmq_hmi_K2_UpdateConfirm();
  EXPECT_TRUE(IsEnabled("btnKeya"));
  EXPECT_FALSE(IsEnabled("btnKeyl"));
  // Eight more characters after the 6 make the full nine, 612ab3c4d, and that is when the confirm
  // button appears.
  Type("12ab3c4d");
  tmq_hmi_K2_UpdateConfirm();
  EXPECT_TRUE(Shown("btnConfirm"));
  EXPECT_EQ(Text("lblZCode1"), u"612");
  EXPECT_EQ(Text("lblZCode2"), u"ab3");
  EXPECT_EQ(Text("lblZCode3"), u"c4d");
  Type("5");  // a tenth character is refused
  EXPECT_EQ(g_world.prompts, 1);
  EXPECT_EQ(Text("lblZCode3"), u"c4d");
  // In spite of its name this button deletes the last character. Holding delete, tried below,
  // empties the whole code and the shared input text.
  Click("btnConfirm2");
  EXPECT_EQ(Text("lblZCode3"), u"c4");
  int32_t keep = 1;
  EXPECT_EQ(tmq_hmi_K2_OnDeleteHeld(nullptr, &keep), 1);
  EXPECT_EQ(Text("lblZCode1"), u"");
  EXPECT_EQ(tmq_hmi_Input().text[0], 0);
}

TEST_F(CodeKeyboard, AFoundCodeCentresTheMapAndAMissingOneSaysSo) {
  OpenK2();
  g_world.codes["5,6"] = "612345678";
  Type("612345678");
  Click("btnConfirm");
  // The order matters: the browse mode is set before the map is centred on the place found.
  EXPECT_EQ((std::vector<std::string>{"mode1", "centre1:5,6"}), g_world.mapCalls);
  EXPECT_EQ(g_world.opened.back(), "B1");
  EXPECT_EQ(std::string(tmq_hmi_SearchHandover().openerTag, 4), "K2.l");
  tmq_ui_Back(m_);
  // Clears the first code, so that the nine characters typed next are not refused as a tenth and
  // later ones.
  tmq_hmi_K2_OnDeleteHeld(nullptr, nullptr);
  Type("587654321");  // decodes, but its place encodes back out of range
  g_world.codes["7,8"] = "100000000";
  // The place found encodes back to 100000000, which starts with 1. That is the third case of the
  // code table above, and the user sees it as no result.
  Click("btnConfirm");
  ASSERT_EQ(g_world.boxes.size(), 1u);
  EXPECT_EQ(g_world.boxes[0], u"查找无结果！");
  EXPECT_EQ(TopStem(), "K2");
}

TEST_F(CodeKeyboard, ARememberedCodeIsTypedAtMostNineCharacters) {
  OpenK2();
  // A damaged history file may hold a longer text than a code.
  uint8_t list[hmi_history::kListSize] = {};
  // Fifteen characters, six more than a code has. Picking the entry must keep the first nine, so
  // the last group reads 678.
  const char16_t longCode[] = u"612345678901234";
  for (int i = 0; longCode[i] != 0; ++i) wr_u16(list + 2 * i, longCode[i]);
  tmq_hmi_Input().currentHistory = list;
  tmq_hmi_Input().selectedHistoryName = -2;
  tmq_hmi_K2_PickHistory(0);
  EXPECT_EQ(tmq_hmi_TextLength(tmq_hmi_Input().text), 9);
  EXPECT_EQ(Text("lblZCode3"), u"678");
  char16_t row[32];
  tmq_hmi_Input().currentHistory = list;
  ASSERT_EQ(tmq_hmi_K2_GetHistoryText(0, row, 32), 0);
  EXPECT_EQ(std::u16string(row).substr(0, 4), u" 612");
  // The list lives on this test's stack, so the shared pointer has to be dropped before the test
  // ends.
  tmq_hmi_Input().currentHistory = nullptr;
}

// ---- the category search ----

TEST_F(SearchPages, TheCategoryPageKeepsItsDistrictAtCityLevel) {
  g_world.districts[440000] = District(440000, 1, 0, u"广东省", 1);
  g_world.districts[440100] = District(440100, 2, 440000, u"广州市", 1);
  g_world.districts[440103] = District(440103, 3, 440100, u"荔湾区", 0);
  g_world.searchDistrict = 440103;
  // The category comes from the configuration: its number at offset 224 and its title from offset
  // 228, two bytes a character.
  wr_i32(config_.data() + 224, 20040000);
  const char16_t title[] = u"4S店";
  for (int i = 0; title[i] != 0; ++i) wr_u16(config_.data() + 228 + 2 * i, title[i]);
  g_world.results = {Result(u"奥迪4S店", 1500)};
  ASSERT_NE(OpenEntry(kSearchEntryS3), nullptr);
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, kS3PageId);
  // The search started in county 440103. Opening the page raises it to the city 440100 and stores
  // that.
  EXPECT_EQ(g_world.searchDistrict, 440100);
  EXPECT_EQ(SettingI32(2028), 440100);
  EXPECT_EQ(g_world.categoryRuns, 1);  // the first run lists the whole category
  EXPECT_EQ(g_world.category, 20040000);
  EXPECT_EQ(Text("lblT_4S"), u"4S店");
  Refresh();
  EXPECT_EQ(RowText(0, "lblDistance"), u"1.5km");
  // The plug-in takes the click; without it the point opens on B3.
  g_world.hookAnswer = 0;
  tmq_hmi_S3_OnResultItem(nullptr, nullptr, 0);
  // An answer of 0 from the hook means the click was taken, so no page opens. With 1 the page goes
  // on to its own handling.
  EXPECT_TRUE(g_world.opened.empty());
  g_world.hookAnswer = 1;
  tmq_hmi_S3_OnResultItem(nullptr, nullptr, 0);
  EXPECT_EQ(g_world.opened.back(), "B3");
  // The picker's choice of a county becomes its city.
  Click("btnSwitchCity1");
  ASSERT_EQ(TopStem(), "S0");
  TmqDistrictInfo province = g_world.districts[440000];
  // A province has no single city to fall back on, so the choice is refused with 0 and the picker
  // stays in use.
  EXPECT_EQ(tmq_hmi_S3_OnDistrictChosen(&province), 0);
  TmqDistrictInfo county = g_world.districts[440103];
  // Moves the search district away first; otherwise the 440100 checked below could simply be left
  // over from opening the page.
  g_world.searchDistrict = 440000;
  EXPECT_EQ(tmq_hmi_S3_OnDistrictChosen(&county), 1);
  EXPECT_EQ(g_world.searchDistrict, 440100);
  EXPECT_EQ(TopStem(), "S3");
  // The callback is cleared once a choice is accepted, so the next use of the picker by another
  // page does not report to S3.
  EXPECT_EQ(tmq_hmi_SearchHandover().districtChosen, nullptr);
}

TEST_F(SearchPages, ATypedKeywordIsSearchedAfterTheDelayOnThePageThatAskedForIt) {
  // The delay is read from the configuration. The 600 that Elapse lets pass is just beyond these
  // 500.
  wr_u16(config_.data() + 468, 500);
  tmq_hmi_InstallInputPageServices();
  ASSERT_NE(OpenEntry(kSearchEntryS3), nullptr);
  ASSERT_EQ(g_world.categoryRuns, 1);
  uint8_t* typing = tmq_hmi_InputServices().typingFlag;
  ASSERT_NE(typing, nullptr);
  *typing = 1;
  shared_ui::SetText(Named("edtSBAddrBook"), u"奥迪");
  tmq_hmi_S3_OnTextChanged(Named("edtSBAddrBook"));
  // Changing the text starts the delay and does not search at once, so the count is still the run
  // from opening the page.
  EXPECT_EQ(g_world.categoryRuns, 1);
  Elapse(600);
  EXPECT_EQ(g_world.categoryRuns, 2);
  EXPECT_EQ(g_world.categoryText, u"奥迪");
  // Another page on top when the delay ends: the run is dropped.
  *typing = 1;
  shared_ui::SetText(Named("edtSBAddrBook"), u"奥迪4S");
  tmq_hmi_S3_OnTextChanged(Named("edtSBAddrBook"));
  // The menu covers S3 while the delay is still running. When it ends the page is no longer on
  // top, and the count stays at 2.
  ASSERT_NE(OpenEntry(kSearchEntryS), nullptr);
  Elapse(600);
  EXPECT_EQ(g_world.categoryRuns, 2);
}

// Letters typed on the keyword page's letter keyboard run the keyword search
// from the vehicle's place (distances and their order are measured from it).
struct KeywordRun {
  int runs = 0;
  TmqMapPoint at{};
  std::u16string text;
};
// The record is global because the search service takes a plain function, and a lambda that
// captures nothing cannot reach locals of the test.
KeywordRun g_keywordRun;
TEST_F(SearchPages, TheKeywordSearchRunsFromTheVehiclesPlace) {
  tmq_hmi_JoinSearchInput();
  g_keywordRun = KeywordRun{};
  tmq_hmi_InputServices().keywordSearch = [](const char16_t* text, const TmqMapPoint* at, int32_t) {
    ++g_keywordRun.runs;
    // The point and the text are copied during the call, so that the checks do not depend on
    // pointers that belong to the caller.
    g_keywordRun.at = *at;
    g_keywordRun.text = text;
    return 0;
  };
  Setting(5) = 0;  // the letter keyboard
  ASSERT_NE(OpenEntry(kSearchEntryS1), nullptr);
  tmq_ui_SharedServices()->setInputText = tmq_hmi_SetInputText;
  // The letter keys have consecutive ids starting at A: L is 11 further on, 2012176, and Y is 24
  // further on, 2012189.
  for (int32_t key : {2012165 + ('L' - 'A'), 2012165 + ('Y' - 'A')}) ASSERT_EQ(tmq_ui_HandleKeyboardKey(key), 0);
  Elapse(1000);
  // At least one run is asked for and not exactly one, since each letter may start a search. The
  // text and place checked are those of the last.
  ASSERT_GE(g_keywordRun.runs, 1);
  EXPECT_EQ(g_keywordRun.text, u"LY");
  EXPECT_EQ(g_keywordRun.at.x, g_world.centre[kSearchCentreVehicle][0]);
  EXPECT_EQ(g_keywordRun.at.y, g_world.centre[kSearchCentreVehicle][1]);
}

TEST_F(DistrictPicker, WithHandwritingAndNoMatchTheAreaSearchReturnReopensThePad) {
  Setting(5) = 3;
  OpenS0();
  Click("btnAreaLocate");
  ASSERT_EQ(TopStem(), "S01");
  // With no matching district the flag makes the first Return show the pad again, as on the
  // keyword page. The second Return goes back to the picker underneath.
  g_world.districtResults.clear();
  shared_ui::ShowLayerId(2013027, false);
  tmq_hmi_SearchHandover().searchKeyFlag = 1;
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "S01");
  EXPECT_TRUE(LayerShown("HandWrite"));
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "S0");
}

// ---- the history points ----

TEST_F(SearchPages, HistoryPointsListTheStoreAndLeadToTheRecords) {
  ASSERT_NE(OpenEntry(kSearchEntryS2), nullptr);
  EXPECT_EQ(tmq_hmi_Input().searchKind, kSearchKindHistory);
  EXPECT_EQ(tmq_hmi_S2_GetRowCount(), 0);
  // There is nothing to delete in an empty store, so the button is off. The page is opened again
  // below for the filled store.
  EXPECT_FALSE(IsEnabled("btnDelete"));
  tmq_ui_Back(m_);
  // The second kind word is 2 | (1 << 3), the packed form used for the history icons.
  g_world.history = {{1, u"家"}, {2 | (1 << 3), u"公司"}};
  ASSERT_NE(OpenEntry(kSearchEntryS2), nullptr);
  EXPECT_TRUE(IsEnabled("btnDelete"));
  Refresh();
  EXPECT_EQ(RowText(1, "lblListOn", "lstPOITypes"), u"公司");
  tmq_hmi_S2_OnItem(nullptr, nullptr, 1);
  EXPECT_EQ(g_world.opened.back(), "B3");
  EXPECT_EQ(tmq_hmi_SearchHandover().chosenIndex, 1);
  Click("btnDelete");
  EXPECT_EQ(g_world.opened.back(), "R0");
  // The delete button removes nothing here. It leads to the records page and hands over the tab to
  // show.
  EXPECT_EQ(tmq_hmi_SearchHandover().recordsTab, 3);
  Click("btnReturn");
  EXPECT_EQ(g_world.transition, kHmiTransitionUncoverLeft);
}

// ---- the layouts ----

// The category pages that run under names of their own open under those
// names through the search pages' opener: S81 on S8's layout must not pop
// back to an S8 below it, and S412, which has no entry, is found at all. A
// table name of another page (S2 is listed as "S.lay") is still dropped.
TEST_F(SearchPages, PagesWithNamesOfTheirOwnKeepThemWhenOpenedByName) {
  // The handlers are joined before the table is filled, and the OnInit check below relies on both
  // having happened.
  tmq_hmi_JoinCategoryPageHandlers();
  tmq_ui_FillPageTableB(&table_);
  const struct {
    const char* name;
    const char* layout;
    const char* pageName;  // null: named after the layout
  } cases[] = {
      {"S42", "S42.lay", "S42.lay"}, {"S412", "S42.lay", "S412.lay"}, {"S81", "S8.lay", "S81.lay"},
      {"S8", "S8.lay", "S8.lay"},    {"S2", "S2.lay", nullptr},       {"K1", "K1.lay", "K1_A.lay"},  // over A1
  };
  for (const auto& c : cases) {
    TmqPageDescriptor d{};
    ASSERT_TRUE(tmq_hmi_SearchPageDescriptor(&table_, c.name, &d)) << c.name;
    ASSERT_NE(d.GetLayoutName, nullptr) << c.name;
    EXPECT_STREQ(d.GetLayoutName(), c.layout) << c.name;
    EXPECT_NE(d.OnInit, nullptr) << c.name;
    if (c.pageName == nullptr) {
      // With no page name function the page is named after its layout. S2 must come out this way,
      // since the table lists it under a different name.
      EXPECT_EQ(d.GetPageName, nullptr) << c.name;
    } else {
      ASSERT_NE(d.GetPageName, nullptr) << c.name;
      EXPECT_STREQ(d.GetPageName(), c.pageName) << c.name;
    }
  }
  // An unknown name is reported as false, so the opener can tell it from a page with an empty
  // descriptor.
  TmqPageDescriptor none{};
  EXPECT_FALSE(tmq_hmi_SearchPageDescriptor(&table_, "S99", &none));
  // The handlers are kept outside this fixture, so they are taken out again here and later tests
  // find the table as it was.
  for (int entry : {kCatEntryS4, kCatEntryS41, kCatEntryS42, kCatEntryS5, kCatEntryS7, kCatEntryS71, kCatEntryS8,
                    kCatEntryS81, kCatEntryS9})
    tmq_ui_SetPageHandlers(entry, nullptr);
}

TEST_F(SearchPages, EachLayoutHoldsWhatItsPageBinds) {
  const struct {
    int entry;
    std::vector<const char*> widgets, layers;
  } cases[] = {
      {kSearchEntryS1,
       {"btnReturn", "btnExit", "btnOtherSearch", "btnOtherSearch1", "btnSwitchCity1", "btnSwitchCity2",
        "btnZCodeLocate", "imgNoResults", "lblNoResults", "imgQuickMark", "lblSwitchCity", "lblHWSwitchCity",
        "edtSearchKeyWords", "edtHWKeyWords", "lstSearchResults", "btnHWOK"},
       {"PinYin", "PinYin1", "123", "Stokes", "BSelector", "SortSelector", "HandWrite", "DropDownMenu",
        "HWDropDownMenu", "NoResults1", "NoResults"}},
      {kSearchEntryS,
       {"btnReturn", "btnExit", "btnSBAddrBooks", "btnSBHistories", "btnSBCities", "btnSBClassify", "btnSBCrossRoads",
        "btnSBMap", "btnSBLandscape"},
       {}},
      {kSearchEntryS0,
       {"btnReturn", "btnExit", "btnPriorLevel", "btnSwitchCity2", "btnAreaLocate", "edtRecentlyUsed",
        "btnRecentlyUsed", "btnSKWArrow", "lstDistricts", "imgNoResults", "lblSwitchCity", "lblHWSwitchCity",
        "lblAreaLocate"},
       {"HandWrite", "DropDownMenu", "HWDropDownMenu"}},
      {kSearchEntryS01, {"btnReturn", "btnExit", "edtAreaFind", "lstDistricts", "imgNoResults"}, {"HandWrite"}},
      {kSearchEntryS2, {"btnReturn", "btnExit", "btnDelete", "lstPOITypes"}, {}},
      {kSearchEntryS3,
       {"btnReturn", "btnExit", "btnSwitchCity1", "btnSwitchCity2", "edtSBAddrBook", "btnSBAddrBook", "imgNoResults",
        "lstSearchResults", "lblT_4S", "lblSwitchCity", "lblHWSwitchCity"},
       {"HandWrite"}},
      {kSearchEntryK1,
       {"btnReturn",       "btnExit",       "btnZCode",       "btnZCode1",     "btnAddAddrBook", "btnAddAddrBook1",
        "btnAddAddrBook2", "btnQuickMark",  "btnQuickMark1",  "btnQuickMark2", "edtZCode1",      "edtZCode6",
        "edtZCode10",      "lblSiteName1",  "lblSiteName2",   "lblSiteName3",  "lblLocate",      "lblLocate1",
        "lblLocate3",      "imgnavigation", "imgnavigation1", "lblBGTips"},
       {"ZCode", "ZCode1"}},
      {kSearchEntryK2,
       {"btnReturn", "btnExit", "btnConfirm", "btnSKWArrow", "btnKey0", "btnKeyz", "btnKeyBlank", "btnConfirm2",
        "btnKey91", "btnKeyz1", "btnKeyBlank1", "btnConfirm3", "lblZCode1", "lblZCode2", "lblZCode3"},
       {"KeyBoard", "KeyBoard1", "HWDropDownMenu"}},
  };
  for (const auto& c : cases) {
    // Adds the entry number to each failure below; a widget name alone would not tell which page
    // lacks it.
    SCOPED_TRACE(c.entry);
    ASSERT_NE(OpenEntry(c.entry), nullptr);
    // EXPECT lets the loop run on, so one run lists all the missing widgets and layers of a page.
    // A page that does not open at all ends the test.
    for (const char* w : c.widgets) EXPECT_NE(Named(w), nullptr) << w;
    for (const char* l : c.layers) EXPECT_NE(LayerNamed(l), nullptr) << l;
    // Goes back to the map after each page, so that each layout is opened over the same page. K1
    // depends on that, because what lies below decides its form.
    tmq_ui_Back(m_);
  }
}

}  // namespace
}  // namespace searchtest
