// The category and list search pages driven through their handlers and the
// page manager: the POI category page and its sub-category and keyword
// pages, the scenic-spot search, the city list, the address-book search with
// its groups and the crossroad search.
#include "category_pages_fixture.h"

#include <memory>

#include "core/api_tables.h"
#include "poi/module/poi_module.h"
#include "support/shared_data.h"
#ifdef NAVI_HAVE_MAPC
#include "engine_test_util.h"
#include "hmi/shatin_network.h"
#endif

#include "hmi/input/keyboards.h"
#include "hmi/input/search_run.h"
#include "hmi/pages/search_pages/search_kit.h"
#include "ui/shared/page_access.h"
#include "ui/shared/shared_widgets.h"

namespace cattest {
namespace {

// OpenS4 puts this code into the page configuration. The tests see it handled apart from other
// codes: its icon is drawn as kAddOnIconClass, and its row opens S3 without storing a chosen
// class.
constexpr int kAddOnCode = 20170000;

// CategorySearch derives from this fixture as well, so a change to the tree or to OpenS4 reaches
// the S41, S42 and S412 tests too.
class PoiCategoryPage : public CategoryPages {
 protected:
  // n top-level categories 10000000 + i, each with two sub-entries.
  void MakeTree(int n) {
    // The old tree is dropped first, so a test can call MakeTree again for a second tree of
    // another size.
    g.classes.clear();
    for (int i = 0; i < n; ++i) {
      // The step of 10000 leaves room below each category for its children. For i = 8 the category
      // is 10080000 with children 10080001 and 10080002, and tests add further codes such as
      // 10000010 in between.
      const int32_t code = 10000000 + i * 10000;
      std::u16string name = u"类";
      name += static_cast<char16_t>(u'A' + i);
      g.classes.push_back(Entry(code, 1, 0, name.c_str(), 2));
      g.classes.push_back(Entry(code + 1, 2, code, (name + u"1").c_str(), 0));
      // The last argument is the child indicator that decides where a row leads. The 0 of the
      // first child leads to the keyword page S41, the 3 of this one to the sub-category page S42.
      g.classes.push_back(Entry(code + 2, 2, code, (name + u"2").c_str(), 3));
    }
  }
  // The category code is written before the page opens, so S4 finds it from the start. A failed
  // ASSERT in here leaves only this helper; the calling test goes on.
  void OpenS4() {
    wr_i32(config_.data() + search_kit::kCfgCategoryCode, kAddOnCode);
    ASSERT_NE(OpenEntry(kCatEntryS4), nullptr);
    ASSERT_EQ(TopStem(), "S4");
  }
  std::vector<std::u16string> Buttons() {
    std::vector<std::u16string> out;
    // The buttons are numbered from 1. A disabled one is reported as a dash whatever text it still
    // carries, so one comparison covers both the names and the enabled state.
    for (int i = 1; i <= 6; ++i) {
      const std::string name = "btnPOIType" + std::to_string(i);
      out.push_back(IsEnabled(name.c_str()) ? Text(name.c_str()) : u"-");
    }
    return out;
  }
};

TEST_F(PoiCategoryPage, SixCategoriesAPageAndThePageButtonsKeepTheRange) {
  // Thirteen categories at six a page make pages of 6, 6 and 1, so two presses of the down button
  // reach a last page that holds 类M alone.
  MakeTree(13);
  OpenS4();
  EXPECT_EQ(Buttons(), (std::vector<std::u16string>{u"类A", u"类B", u"类C", u"类D", u"类E", u"类F"}));
  EXPECT_FALSE(IsEnabled("btnPageUp"));
  EXPECT_TRUE(IsEnabled("btnPageDown"));
  Click("btnPageDown");
  Click("btnPageDown");
  EXPECT_EQ(Buttons(), (std::vector<std::u16string>{u"类M", u"-", u"-", u"-", u"-", u"-"}));
  EXPECT_TRUE(IsEnabled("btnPageUp"));
  EXPECT_FALSE(IsEnabled("btnPageDown"));
  // A press that still reaches the disabled button does not page past the last category.
  Click("btnPageDown");
  // The page number counts from 0, so 2 is the third page and the extra press has left it
  // unchanged.
  EXPECT_EQ(tmq_hmi_CategoryHandover().categoryPage, 2);
  // Nor does a category button without a category choose one.
  const int32_t before = tmq_hmi_CategoryHandover().chosenCategory;
  Click("btnPOIType4");
  EXPECT_EQ(tmq_hmi_CategoryHandover().chosenCategory, before);
  // S4 is closed first, so the next OpenS4 opens the page anew over the second tree.
  tmq_ui_Back(m_);

  // Exactly six categories fill one page. This is the boundary at which a page count that is one
  // too high would offer an empty second page.
  MakeTree(6);
  OpenS4();
  EXPECT_FALSE(IsEnabled("btnPageDown"));
}

TEST_F(PoiCategoryPage, ACategoryListsItsSubCategoriesWithTheirIcons) {
  MakeTree(13);
  OpenS4();
  EXPECT_EQ(tmq_hmi_S4_GetListCount(), 2);  // the first category's
  Click("btnPageDown");
  Click("btnPOIType3");
  // The index runs over all pages: page 1 with button 3 gives 1 * 6 + 2 = 8, which is 类I with code
  // 10080000.
  EXPECT_EQ(tmq_hmi_CategoryHandover().chosenCategory, 8);
  ASSERT_EQ(tmq_hmi_S4_GetListCount(), 2);
  EXPECT_EQ(Filled(tmq_hmi_S4_FillListItem, 1, "lblClassName", "lstPOITypes"), u"类I2");
  // The icon of the row's class, centred in its image.
  TmqUiHandle icon = RowChild(0, "imgPOI", "lstPOITypes");
  ASSERT_NE(icon, nullptr);
  // Filled has put list row 1 into widget row 0, so the icon read from widget row 0 belongs to
  // 类I2, code 10080002.
  EXPECT_EQ(PictureOf(icon), 10080002u);
  // The sizes are even, so the halves are exact: a picture of 20 by 10 starts 10 left of and 5
  // above the centre of the image.
  g.pictures[10080002] = {20, 10};
  EXPECT_EQ(tmq_hmi_DrawPoiClassIcon(icon), 1);
  ASSERT_EQ(g.drawn.size(), 1u);
  TmqUiRect r{};
  icon->GetBounds(icon, &r);
  EXPECT_EQ(g.drawn[0], (std::vector<int32_t>{10080002, r.x + r.width / 2 - 10, r.y + r.height / 2 - 5}));
  // A picture the service does not deliver is not drawn; the add-on category shows the icon of 20160000.
  g.drawn.clear();
  TmqImageRef ref{};
  ref.flags = 2;
  ref.picture = kAddOnCode;
  tmq_ui_Ops(icon)->SetImageRef(icon, &ref);
  // The handler returns 1 here too although nothing is drawn, so the return value does not tell
  // whether the picture was there.
  EXPECT_EQ(tmq_hmi_DrawPoiClassIcon(icon), 1);
  EXPECT_TRUE(g.drawn.empty());
  // A picture is now registered under kAddOnIconClass but none under kAddOnCode, so a draw can
  // come about only if the code is replaced.
  g.pictures[kAddOnIconClass] = {4, 4};
  tmq_hmi_DrawPoiClassIcon(icon);
  ASSERT_EQ(g.drawn.size(), 1u);
  EXPECT_EQ(g.drawn[0][0], kAddOnIconClass);
}

TEST_F(PoiCategoryPage, ACodeZeroCategoryListsTheSecondLevelLessOne) {
  // None of the second-level entries has parent 0, so matching by parent would give an empty list.
  // The page takes all three of the second level and lists one less, 3 - 1 = 2.
  g.classes = {Entry(0, 1, 0, u"全部", 0), Entry(100, 2, 5, u"甲", 0), Entry(200, 2, 6, u"乙", 0),
               Entry(300, 2, 7, u"丙", 0)};
  OpenS4();
  EXPECT_EQ(tmq_hmi_S4_GetListCount(), 2);
  // Without second-level entries the list is empty, not of a negative length.
  g.classes = {Entry(0, 1, 0, u"全部", 0)};
  // The page is already open over the former tree, so the class list is counted again before its
  // length is read.
  EXPECT_EQ(tmq_hmi_S4_CountClassList(), 0);
  EXPECT_EQ(tmq_hmi_S4_GetListCount(), 0);
}

TEST_F(PoiCategoryPage, ACategoryThatCannotBeReadIsNotOfferedAsTheWholeTree) {
  MakeTree(3);
  // This entry belongs to no top category of the tree. With the six children from MakeTree it
  // makes seven second-level entries, of which a code-zero category would list six; the expected 0
  // below rules that out.
  g.classes.push_back(Entry(900, 2, 55, u"其他", 0));
  // The number is a position among the top categories, so the second one fails. Its button stays
  // empty in place and 类C keeps the third button, which keeps button numbers and category indices
  // in step.
  g.failingTop = {1};
  OpenS4();
  EXPECT_EQ(Buttons(), (std::vector<std::u16string>{u"类A", u"-", u"类C", u"-", u"-", u"-"}));
  // Were the category chosen anyway, its list is empty rather than every second-level entry.
  tmq_hmi_CategoryHandover().chosenCategory = 1;
  EXPECT_EQ(tmq_hmi_S4_CountClassList(), 0);
}

TEST_F(PoiCategoryPage, ASubCategoryLeadsToThePageThatFitsIt) {
  MakeTree(2);
  // The two added entries become rows 2 and 3 behind the children from MakeTree. The first has a
  // high indicator but the add-on code, the second a negative indicator.
  g.classes.push_back(Entry(kAddOnCode, 2, 10000000, u"加油站", 4));
  g.classes.push_back(Entry(10000003, 2, 10000000, u"负", -1));
  OpenS4();
  ASSERT_EQ(tmq_hmi_S4_GetListCount(), 4);
  // Row 2 shows that the add-on code goes before its indicator 4. Row 1 has indicator 3 and hands
  // its class code to S42. Rows 0 and 3, with indicators 0 and -1, both go to S41 with class code
  // 0.
  const struct {
    int32_t row;
    const char* page;
    int32_t classCode;
  } cases[] = {{2, "S3", -7}, {1, "S42.lay", 10000002}, {0, "S41.lay", 0}, {3, "S41.lay", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // No entry has -7 as its code or index, so finding it afterwards proves that the handler left
    // the field alone.
    tmq_hmi_CategoryHandover().chosenClassCode = -7;
    tmq_hmi_CategoryHandover().chosenEntryIndex = -7;
    // Each page opened over S4 works on S4's list again when it opens.
    tmq_hmi_S4_CountClassList();
    tmq_hmi_S4_OnListItem(c.row);
    EXPECT_EQ(g.opened.back(), c.page);
    EXPECT_EQ(tmq_hmi_CategoryHandover().chosenClassCode, c.classCode);
    // Only the S3 case leaves the entry index as it was. The other cases store the row, and row 0
    // shows that a 0 is written too.
    EXPECT_EQ(tmq_hmi_CategoryHandover().chosenEntryIndex, c.classCode == -7 ? -7 : c.row);
    while (TopStem() != "S4") tmq_ui_Back(m_);
  }
}

TEST_F(PoiCategoryPage, BackOnThePageItsListChoosesItsOwnRowsAgain) {
  MakeTree(2);
  OpenS4();
  tmq_hmi_S4_OnListItem(1);
  ASSERT_EQ(TopStem(), "S42");
  tmq_ui_Back(m_);
  ASSERT_EQ(TopStem(), "S4");
  TmqUiHandle list = Named("lstPOITypes");
  // The handler is taken from the list widget instead of calling the S4 function by name, because
  // the test is about which handler is bound after Back. The handle is read as the list box's
  // table of operations.
  TmqListSelectFn select = reinterpret_cast<TmqListBoxOps*>(list)->GetSelectHandler(list);
  ASSERT_NE(select, nullptr);
  // S4's second row leads to S42 again (S42's own choice would open S412 for it).
  select(list, nullptr, 1);
  EXPECT_EQ(TopStem(), "S42");
  EXPECT_EQ(tmq_hmi_CategoryHandover().chosenClassCode, 10000002);
}

TEST_F(PoiCategoryPage, TheFocusLeavesADisabledPageButton) {
  // Eight categories make two pages, so a single press of the focused down button reaches the last
  // page and disables it.
  MakeTree(8);
  OpenS4();
  tmq_ui_PageOps(Top())->SetFocus(Top(), Named("btnPageDown"));
  ASSERT_EQ(Focused(), Named("btnPageDown"));
  Click("btnPageDown");  // the last page: the focused button is disabled now
  ASSERT_FALSE(IsEnabled("btnPageDown"));
  // The after-draw handler is called by hand here. Once it has run, the focus must be on the up
  // button, which is the one still enabled on the last page.
  tmq_hmi_S4_OnAfterDraw(Top());
  EXPECT_EQ(Focused(), Named("btnPageUp"));
}

// ---- the scenic-spot search ----

class ScenicSpotPage : public CategoryPages {
 protected:
  // The row tests place their records under kind 5 in g.results and g.places, the kind marked as
  // shown here.
  void OpenS9() {
    g.shownKind = 5;
    ASSERT_NE(OpenEntry(kCatEntryS9), nullptr);
    ASSERT_EQ(TopStem(), "S9");
  }
};

TEST_F(ScenicSpotPage, RowsShowNameAreaDistanceAndDirection) {
  OpenS9();
  // Distances below 1000 are shown in metres, from 1000 on in kilometres with one decimal that is
  // cut off, not rounded: 15999 gives 15.9km, not 16.0km. Directions 1 and 8 are the outermost
  // ones with a name; 0 and 9 lie just outside and give an empty arrow text.
  const struct {
    int32_t metres;
    const char16_t *near, *area, *distance;
    uint32_t direction;
    const char16_t* arrow;
  } cases[] = {
      {999, u"", u"西湖区", u"999m", 1, u"东"},          {1000, u"断桥", u"西湖区断桥", u"1.0km", 8, u"西南"},
      {1234, u"", u"西湖区", u"1.2km", 0, u""},          {15999, u"苏堤", u"西湖区苏堤", u"15.9km", 9, u""},
  };
  for (const auto& c : cases) {
    // Both lists grow together, because a row takes its name and distance from one and its area
    // and direction from the other under the same index.
    g.results[5].push_back(Result(u"西湖", c.metres));
    g.places[5].push_back(Place(u"西湖区", c.near, c.direction));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const int32_t k = static_cast<int32_t>(i);
    // Filled writes list row k into widget row 0, so the checks after it read widget row 0 in
    // every pass.
    EXPECT_EQ(Filled(tmq_hmi_S9_FillListItem, k, "lblDistance"), cases[i].distance);
    EXPECT_EQ(RowText(0, "lblAreaRoad"), cases[i].area);
    EXPECT_EQ(RowText(0, "lblTopArrow"), cases[i].arrow);
    // The arrow label stays visible in the cases without a direction too; just its text is empty.
    EXPECT_TRUE(Visible(RowChild(0, "lblTopArrow")));
  }
}

TEST_F(ScenicSpotPage, FieldsThatFillTheirRecordAreShownWholeAndNotReadPast) {
  TmqPoiResult full = Result(u"", 10);
  TmqPoiResultDetail place{};
  // The 32 characters leave no room for a terminating zero, so the code that reads a field must
  // stop at its length. Three different characters make it visible if one field runs on into
  // another.
  for (int i = 0; i < 32; ++i) full.name[i] = u'景', place.district_name[i] = u'区', place.second_name[i] = u'路';
  full.score = 10;
  g.results[5] = {full};
  g.places[5] = {place};
  OpenS9();
  // The records are set again after the page has opened, so the row is filled from them whatever
  // the opening did to the lists.
  g.results[5] = {full};
  g.places[5] = {place};
  EXPECT_EQ(Filled(tmq_hmi_S9_FillListItem, 0, "lblPOI"), std::u16string(32, u'景'));
  EXPECT_EQ(RowText(0, "lblAreaRoad"), std::u16string(32, u'区') + std::u16string(32, u'路'));
}

TEST_F(ScenicSpotPage, TypingSearchesTheSpotsAndAChoiceShowsItOrHandsItToThePicker) {
  g.results[50] = {Result(u"西湖", 100), Result(u"灵隐寺", 200), Result(u"西溪湿地", 300)};
  OpenS9();
  EXPECT_EQ(tmq_hmi_Input().searchKind, kCatKindScenic);
  *Typing() = 0;
  // Two of the three names contain 西, so the count of 0 below means that no search ran, not that
  // it found nothing. With the typing mark at 0 a search would not wait for the delay.
  shared_ui::SetText(Named("edtSearchKeyWords"), u"西");
  tmq_hmi_ReadInputBox();
  tmq_hmi_KeywordBoxChanged(Named("edtSearchKeyWords"));
  EXPECT_EQ(tmq_hmi_S9_GetListCount(), 0);  // one character does not search
  shared_ui::SetText(Named("edtSearchKeyWords"), u"西湖");
  tmq_hmi_ReadInputBox();
  tmq_hmi_KeywordBoxChanged(Named("edtSearchKeyWords"));
  ASSERT_EQ(tmq_hmi_S9_GetListCount(), 1);
  tmq_hmi_S9_OnResultItem(0);
  EXPECT_EQ(g.opened.back(), "B3");
  EXPECT_EQ(tmq_hmi_SearchHandover().chosenIndex, 0);
  tmq_ui_Back(m_);
  // With a pick function set, the choice goes to that function and no page opens. Without one, as
  // above, the same row opens B3.
  tmq_hmi_SearchHandover().pick = [](int32_t) { return ++g.picks; };
  g.opened.clear();
  tmq_hmi_S9_OnResultItem(0);
  EXPECT_EQ(g.picks, 1);
  EXPECT_TRUE(g.opened.empty());
}

TEST_F(ScenicSpotPage, WithHandwritingTheFirstReturnReopensThePad) {
  Setting(shared_set::kInputMethod) = hmi_input::kHandwriting;
  OpenS9();
  // With the layer hidden and the search-key flag set, the first Return brings the handwriting
  // layer back and stays on S9. The second finds the layer shown and leaves for A1.
  shared_ui::ShowLayerId(2013027, false);
  tmq_hmi_SearchHandover().searchKeyFlag = 1;
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "S9");
  EXPECT_TRUE(LayerShown("HandWrite"));
  EXPECT_EQ(g.transition, search_kit::kTransBack);
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "A1");
}

TEST_F(ScenicSpotPage, AClearButtonActsOnlyOnATextOrStrokes) {
  OpenS9();
  g.cleared.clear();
  // The start value 5 differs from the 0 that the handler writes, so the check on it sees that the
  // output was set even though nothing was cleared.
  int32_t out = 5;
  EXPECT_EQ(tmq_hmi_S9_OnClearKeyword(nullptr, &out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(g.cleared.empty());
  Setting(shared_set::kInputMethod) = hmi_input::kStrokes;
  // The keyword is still empty here. Pending strokes alone are enough for the button to act, and
  // the clearing is reported once with the page's search kind.
  tmq_hmi_Input().strokeCount = 2;
  tmq_hmi_S9_OnClearKeyword(nullptr, &out);
  EXPECT_EQ(tmq_hmi_Input().strokeCount, 0);
  EXPECT_EQ(g.cleared, (std::vector<int32_t>{kCatKindScenic}));
}

// ---- the category keyword search and the sub-category pages ----

class CategorySearch : public PoiCategoryPage {
 protected:
  void SetUp() override {
    PoiCategoryPage::SetUp();
    MakeTree(3);
    g.results[1] = {Result(u"中石化", 300), Result(u"中石油", 500)};
    // The delay tests are built round this 500: a wait of 200 stays below it, one of 600 goes past
    // it. A change here has to be matched in the Elapse calls.
    wr_u16(config_.data() + 468, 500);
    OpenS4();
  }
};

TEST_F(CategorySearch, TheKeywordPageSearchesTheWholeCategoryThenAfterTheDelay) {
  tmq_hmi_S4_OnListItem(0);
  ASSERT_EQ(TopStem(), "S41");
  EXPECT_EQ(tmq_ui_Item(Top())->userValue, kS41PageId);
  // Opening the page has already searched once, with an empty text. Every later count in these
  // tests includes that first search.
  ASSERT_EQ(g.classSearches.size(), 1u);
  EXPECT_EQ(g.classSearches[0].code, 10000001);
  EXPECT_EQ(g.classSearches[0].text, u"");
  EXPECT_EQ(tmq_hmi_S41_GetListCount(), 2);
  // Three keys quickly: one search, one delay after the last.
  for (const char16_t* t : {u"中", u"中石", u"中石化"}) {
    *Typing() = 1;
    // The typing mark set to 1 makes the change wait for the delay. The keys fall at 0, 200 and
    // 400, and the loop ends at 600.
    shared_ui::SetText(Named("edtSBAddrBook"), t);
    tmq_hmi_S41_OnTextChanged(Named("edtSBAddrBook"));
    Elapse(200);
  }
  // At this point the first key is 600 old and the last one 200. A delay counted from the first
  // key would have fired by now, so an unchanged count shows that each key starts it afresh.
  EXPECT_EQ(g.classSearches.size(), 1u);
  // This makes 600 since the last key, past the 500 of the delay.
  Elapse(400);
  ASSERT_EQ(g.classSearches.size(), 2u);
  EXPECT_EQ(g.classSearches[1].text, u"中石化");
  EXPECT_EQ(std::u16string(tmq_hmi_Input().searchedText), u"中石化");
  // The clear button searches at once.
  int32_t out = 0;
  tmq_hmi_S41_OnClearKeyword(nullptr, &out);
  ASSERT_EQ(g.classSearches.size(), 3u);
  EXPECT_EQ(g.classSearches[2].text, u"");
  // A page on top when the delay ends: no search.
  *Typing() = 1;
  shared_ui::SetText(Named("edtSBAddrBook"), u"加油");
  tmq_hmi_S41_OnTextChanged(Named("edtSBAddrBook"));
  // The delay is still running when B3 covers the page. When it ends, S41 is no longer on top and
  // the pending search is dropped.
  OpenBare("B3");
  Elapse(600);
  EXPECT_EQ(g.classSearches.size(), 3u);
}

TEST_F(CategorySearch, WithTheHandwritingPadOnlyAnEmptiedTextSearches) {
  tmq_hmi_S4_OnListItem(0);
  ASSERT_EQ(TopStem(), "S41");
  shared_ui::ShowLayerId(2013027, true);
  *Typing() = 1;
  shared_ui::SetText(Named("edtSBAddrBook"), u"中石");
  tmq_hmi_S41_OnTextChanged(Named("edtSBAddrBook"));
  Elapse(600);
  EXPECT_EQ(g.classSearches.size(), 1u);
  // No time passes between this change and the check after it, so the emptied text is searched at
  // once, while the two characters before it brought no search even after 600.
  shared_ui::SetText(Named("edtSBAddrBook"), u"");
  tmq_hmi_S41_OnTextChanged(Named("edtSBAddrBook"));
  EXPECT_EQ(g.classSearches.size(), 2u);
}

TEST_F(CategorySearch, ALevelThreeStandInSearchesItsFirstSubEntry) {
  g.classes.push_back(Entry(30000000, 2, 10000000, u"专", 2));
  g.classes.push_back(Entry(30010000, 3, kAddOnIconClass, u"特", 1));
  g.classes.push_back(Entry(30010001, 4, 30010000, u"特一", 0));
  g.classes.push_back(Entry(30020000, 3, kAddOnIconClass, u"空", 0));
  // The module's list is set directly, without going through S4. Counted from the end of the tree,
  // the picks are 30010000, which has the sub-entry 30010001, and 30020000, which has none.
  g.current = {g.classes[g.classes.size() - 3], g.classes.back()};
  tmq_hmi_CategoryHandover().chosenEntryIndex = 0;
  tmq_hmi_S41_RunSearch();
  EXPECT_EQ(g.classSearches.back().code, 30010001);
  // Without a sub-entry the entry is searched itself, not an empty record.
  g.current = {g.classes.back()};
  tmq_hmi_S41_RunSearch();
  EXPECT_EQ(g.classSearches.back().code, 30020000);
}

TEST_F(CategorySearch, BackOnTheKeywordPageRebuildsTheListAndFollowsTheDistrict) {
  tmq_hmi_S4_OnListItem(1);  // child indicator 3: S42
  ASSERT_EQ(TopStem(), "S42");
  ASSERT_EQ(tmq_hmi_S42_GetListCount(), 0);  // 类A2 has no entries of its own
  tmq_ui_Back(m_);
  tmq_hmi_S4_OnListItem(0);
  ASSERT_EQ(TopStem(), "S41");
  // Row 1 is stored as the choice before B3 opens, so the check on the list's current index can
  // tell a restored row from the first row.
  tmq_hmi_SearchHandover().chosenIndex = 1;
  OpenBare("B3");
  g.current.clear();  // the pages above replaced the module's list
  tmq_ui_Back(m_);
  // One search came from opening S41 and one from returning to it; the visit to S42 before that
  // added none.
  ASSERT_EQ(g.classSearches.size(), 2u);
  EXPECT_EQ(g.classSearches[1].code, 10000001);  // S4's list was rebuilt first
  TmqUiHandle list = Named("lstSearchResults");
  EXPECT_EQ(reinterpret_cast<TmqListBoxOps*>(list)->GetCurrentIndex(list), 1);
  // Another district: a new search there, kept as the page's district.
  Click("btnSwitchCity1");
  EXPECT_EQ(g.opened.back(), "S0");
  EXPECT_EQ(search_kit::SettingI32(search_kit::kSetSearchDistrict), 110100);
  // Changing the value while S0 is on top stands for the user's choice there. S41 notices the
  // difference when it is shown again.
  g.searchDistrict = 330100;
  tmq_ui_Back(m_);
  ASSERT_EQ(g.classSearches.size(), 3u);
  EXPECT_EQ(g.classSearches[2].district, 330100);
  EXPECT_EQ(tmq_hmi_Input().cityCode, 330100);
}

TEST_F(CategorySearch, SubCategoryRowsGoDeeperOrToTheKeywordSearch) {
  // The three children of 类A2 carry the indicators 3, 2 and -1, so each way a row of S42 can lead
  // is tried: deeper to S412 for the first, to S41 for the other two.
  g.classes.push_back(Entry(10000010, 3, 10000002, u"甲", 3));
  g.classes.push_back(Entry(10000011, 3, 10000002, u"乙", 2));
  g.classes.push_back(Entry(10000012, 3, 10000002, u"丙", -1));
  // Seven entries lie below 甲. S412 shows entry 2 * k in row k, so its three rows hold 子0, 子2 and
  // 子4.
  for (int i = 0; i < 7; ++i) {
    std::u16string n = u"子";
    n += static_cast<char16_t>(u'0' + i);
    g.classes.push_back(Entry(10000100 + i, 4, 10000010, n.c_str(), 0));
  }
  tmq_hmi_S4_OnListItem(1);
  ASSERT_EQ(TopStem(), "S42");
  EXPECT_EQ(Text("lblT_4S"), u"类A2");
  EXPECT_EQ(tmq_hmi_Input().searchKind, kCatKindSubCategories);
  ASSERT_EQ(tmq_hmi_S42_GetListCount(), 3);
  EXPECT_EQ(Filled(tmq_hmi_S42_FillListItem, 2, "lblPOI"), u"丙");
  // Widget row 0 still holds 丙 from the fill above, so this looks at the arrow of an entry with
  // indicator -1.
  EXPECT_FALSE(Visible(RowChild(0, "lblTopArrow")));
  // Indicator 2 and below: the keyword search; the typed text goes along as its parent keyword.
  shared_ui::SetText(Named("edtSBAddrBook"), u"");
  tmq_hmi_S42_OnListItem(1);
  EXPECT_EQ(TopStem(), "S41");
  tmq_ui_Back(m_);
  tmq_hmi_S42_OnListItem(2);
  EXPECT_EQ(TopStem(), "S41");
  tmq_ui_Back(m_);
  ASSERT_EQ(TopStem(), "S42");
  // Indicator 3: S412 over S42, every second entry of its list.
  tmq_hmi_S42_OnListItem(0);
  ASSERT_EQ(TopStem(), "S412");
  EXPECT_EQ(tmq_hmi_CategoryHandover().subCategoryCode, 10000010);
  EXPECT_EQ(Text("lblT_4S"), u"甲");
  ASSERT_EQ(tmq_hmi_S412_GetListCount(), 3);
  EXPECT_EQ(Filled(tmq_hmi_S412_FillListItem, 0, "lblPOI"), u"子0");
  EXPECT_EQ(Filled(tmq_hmi_S412_FillListItem, 1, "lblPOI"), u"子2");
  EXPECT_EQ(Filled(tmq_hmi_S412_FillListItem, 2, "lblPOI"), u"子4");
  tmq_hmi_S412_OnListItem(1);
  EXPECT_EQ(TopStem(), "S41");
  // The stored index is the one in the module's list, not the row: row 1 of S412 is entry 2. S41
  // searches by this index, so storing the row would search 子1.
  EXPECT_EQ(tmq_hmi_CategoryHandover().chosenEntryIndex, 2);
  tmq_ui_Back(m_);
  ASSERT_EQ(TopStem(), "S412");
  // The count is taken before Back and compared with greater-than, so the test asks for a new
  // search without fixing how many are run.
  const size_t searches = g.childSearches.size();
  tmq_ui_Back(m_);
  EXPECT_EQ(TopStem(), "S42");  // still under S412, searched again with its text
  EXPECT_GT(g.childSearches.size(), searches);
}

TEST_F(CategorySearch, TheSubCategoryNameFilterWaitsForTheDelay) {
  g.classes.push_back(Entry(10000010, 3, 10000002, u"加油站", 0));
  g.classes.push_back(Entry(10000011, 3, 10000002, u"停车场", 0));
  tmq_hmi_S4_OnListItem(1);
  ASSERT_EQ(tmq_hmi_S42_GetListCount(), 2);
  *Typing() = 1;
  shared_ui::SetText(Named("edtSBAddrBook"), u"停车");
  tmq_hmi_S42_OnTextChanged(Named("edtSBAddrBook"));
  // Until the delay ends the list keeps its two old rows; the name filter is applied with the
  // search that follows.
  EXPECT_EQ(tmq_hmi_S42_GetListCount(), 2);
  Elapse(600);
  ASSERT_EQ(tmq_hmi_S42_GetListCount(), 1);
  EXPECT_EQ(Filled(tmq_hmi_S42_FillListItem, 0, "lblPOI"), u"停车场");
}

// ---- the city list ----

class CityList : public CategoryPages {
 protected:
  void SetUp() override {
    CategoryPages::SetUp();
    auto add = [](const TmqDistrictInfo& d) { g.districts[d.code] = d; };
    // The data has the three shapes the page tells apart: a province whose first city has
    // districts, a city whose districts have none, and Hong Kong, whose districts lie directly
    // below the top level. The last argument is the number of children.
    add(Entry(440000, 1, 0, u"广东省", 3));
    add(Entry(440100, 2, 440000, u"广州市", 2));
    add(Entry(440101, 3, 440100, u"荔湾区", 0));
    add(Entry(440103, 3, 440100, u"越秀区", 0));
    add(Entry(440300, 2, 440000, u"深圳市", 0));
    add(Entry(440400, 2, 440000, u"珠海市", 0));
    add(Entry(852000, 1, 0, u"香港", 2));
    add(Entry(852001, 2, 852000, u"中西区", 0));
    add(Entry(852002, 2, 852000, u"湾仔区", 0));
    // The page is opened after the districts are in place, so each test starts on the top level
    // with 440000 in cell 1 and 852000 in cell 2.
    ASSERT_NE(OpenEntry(kCatEntryS5), nullptr);
    ASSERT_EQ(TopStem(), "S5");
  }
  // A row has four cells, numbered from 1, each with a button for the press and a label for the
  // name.
  TmqUiHandle Cell(int32_t row, int k) {
    return RowChild(row, ("btnDistricts" + std::to_string(k)).c_str(), "lstDistricts");
  }
  std::u16string CellText(int32_t row, int k) {
    return RowText(row, ("lblDistricts" + std::to_string(k)).c_str(), "lstDistricts");
  }
  // Clicks the cell after filling row 0 with list row r.
  int32_t CellId(int32_t r, int k) {
    tmq_hmi_S5_FillRow(r, Row(0, "lstDistricts"));
    return search_kit::IdOf(Cell(0, k));
  }
  // The row has to be filled first, because the press handler is given just the cell and the
  // cell's id depends on the list row last written into it.
  void Choose(int32_t r, int k) {
    tmq_hmi_S5_FillRow(r, Row(0, "lstDistricts"));
    tmq_hmi_S5_OnDistrictCell(Cell(0, k));
  }
};

TEST_F(CityList, TheTopLevelHasNoParentButton) {
  EXPECT_EQ(tmq_hmi_Input().searchKind, kCatKindDistrictList);
  EXPECT_FALSE(IsEnabled("btnPriorLevel"));
  EXPECT_EQ(Text("lblSwitchCity"), u"");
  ASSERT_EQ(g.districtList.size(), 2u);  // the provinces
  EXPECT_EQ(tmq_hmi_CategoryHandover().focusDistrict, 440000);
}

TEST_F(CityList, ALevelIsOfferedWholeOnlyWhenItsDistrictsEndThere) {
  // A province whose first city has districts of its own: no whole cell.
  Choose(0, 1);
  // The press on 广东省 enters the province in place: S5 stays the page and its list now holds the
  // three cities.
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440000);
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 0);
  EXPECT_TRUE(IsEnabled("btnPriorLevel"));
  EXPECT_EQ(Text("lblSwitchCity"), u"广东省");
  EXPECT_EQ(tmq_hmi_CategoryHandover().focusDistrict, 440100);
  // A city whose districts have none: the city itself first, and the focus on it.
  Choose(0, 1);
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440100);
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 1);
  tmq_hmi_S5_FillRow(0, Row(0, "lstDistricts"));
  EXPECT_EQ(CellText(0, 1), u"广州市");
  EXPECT_EQ(CellText(0, 2), u"荔湾区");
  EXPECT_EQ(Focused(), Cell(0, 1));
  EXPECT_EQ(search_kit::IdOf(Cell(0, 1)), 440100000);
  // 越秀区 is second in the district list, index 1, but the whole cell in front moves it one further,
  // so its id ends in 2. The same 2 is handed on as the chosen result below.
  EXPECT_EQ(search_kit::IdOf(Cell(0, 3)), 440103000 + 2);
  // The whole cell chooses the city (result 0); a district cell its place in the list.
  Choose(0, 1);
  EXPECT_EQ(g.opened.back(), "B3");
  EXPECT_EQ(tmq_hmi_SearchHandover().chosenIndex, 0);
  tmq_ui_Back(m_);
  Choose(0, 3);
  EXPECT_EQ(tmq_hmi_SearchHandover().chosenIndex, 2);
  tmq_ui_Back(m_);
  // Up again: the province's cities, scrolled to the city left.
  Click("btnPriorLevel");
  EXPECT_EQ(tmq_hmi_Input().districtCode, 440000);
  EXPECT_EQ(g.districtList.size(), 3u);
  EXPECT_FALSE(Shown("imgNoResults"));
}

TEST_F(CityList, HongKongNeverGetsAWholeCell) {
  // The two districts of Hong Kong have no children, which would earn another district its whole
  // cell. The expected 0 shows the exception for this code.
  Choose(0, 2);
  EXPECT_EQ(tmq_hmi_Input().districtCode, 852000);
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, 0);
}

TEST_F(CityList, WithTheWholeCellRowOneStartsAtIndexThree) {
  for (int i = 0; i < 6; ++i)
    g.districts[440110 + i] = Entry(440110 + i, 3, 440100, u"区", 0);
  Choose(0, 1);
  Choose(0, 1);
  ASSERT_EQ(tmq_hmi_Input().wholeDistrict, 1);
  // Two districts from the set-up and six added make 8, plus 1 for the whole cell. Adding 3 before
  // dividing by 4 rounds up: 12 / 4 = 3 rows for 9 cells.
  EXPECT_EQ(tmq_hmi_S5_GetRowCount(), (8 + 1 + 3) / 4);
  // The first cell of row 1 is place 4 overall. The whole cell takes place 0, so this one shows
  // list index 3, while its id carries the place, 3 + 1.
  EXPECT_EQ(CellId(1, 1), g.districtList[3] * 1000 + 3 + 1);
}

TEST_F(CityList, ACellThatCannotBeReadOrIndexedIsNotOffered) {
  // The failure is set after the page has opened, so both provinces are still in the list and the
  // second one fails when its row is filled. The cell beside it has to stay usable.
  g.failingDistricts = {852000};
  tmq_hmi_S5_FillRow(0, Row(0, "lstDistricts"));
  EXPECT_TRUE(Enabled(Cell(0, 1)));
  EXPECT_FALSE(Enabled(Cell(0, 2)));
  // A list longer than the cell ids can index offers its first 999 districts.
  g.districtList.assign(1200, 440300);
  EXPECT_EQ(tmq_hmi_S5_GetRowCount(), (kS5MaxCells + 3) / 4);
  tmq_hmi_S5_FillRow(249, Row(0, "lstDistricts"));
  EXPECT_EQ(search_kit::IdOf(Cell(0, 3)), 440300 * 1000 + 998);
  EXPECT_FALSE(Enabled(Cell(0, 4)));
}

TEST_F(CityList, AFoundDistrictIsChosenEvenWithSubDistricts) {
  shared_ui::SetText(Named("edtSearchKeyWords"), u"广州");
  tmq_hmi_ReadInputBox();
  *Typing() = 0;
  tmq_hmi_OnDistrictTextChanged(hmi_input::kKeyboardBox);
  // The one match, 广州市, has two districts below it. Without a typed text a press would enter it,
  // as in the tests above; with the text present it is taken as the choice and B3 opens.
  ASSERT_EQ(g.districtList, (std::vector<int32_t>{440100}));
  ASSERT_EQ(tmq_hmi_Input().textPresent, 1);
  Choose(0, 1);
  EXPECT_EQ(g.opened.back(), "B3");
}

// ---- the address-book search ----

class AddressBookSearch : public CategoryPages {
 protected:
  void OpenS7() {
    ASSERT_NE(OpenEntry(kCatEntryS7), nullptr);
    ASSERT_EQ(TopStem(), "S7");
  }
};

TEST_F(AddressBookSearch, EntriesOfTheGroupWithTheirPlaces) {
  // The returned group id is passed to the first entry, while the second entry gets none. Listing
  // all groups must show both.
  const int16_t work = AddGroup(u"公司");
  AddEntry(u"北京站", 11600000, 3990900, work);
  AddEntry(u"天坛", 11600000, 3990000);
  // The fixture finds an address by the coordinates joined with a comma, so the key has to repeat
  // the numbers given to AddEntry exactly.
  g.described["11600000,3990900"] = u"长安街";
  g.described["11600000,3990000"] = u"天坛";
  g.districts[110101] = Entry(110101, 3, 110100, u"东城区", 0);
  tmq_hmi_Input().addressBookGroup = kGroupAll;
  OpenS7();
  EXPECT_EQ(tmq_hmi_Input().searchKind, kCatKindAddressBook);
  EXPECT_EQ(Text("lblSwitchCity"), u"全部");
  ASSERT_EQ(tmq_hmi_S7_GetListCount(), 2);
  // The rows are collected by name, so the checks do not depend on the order in which the address
  // book lists its entries.
  std::map<std::u16string, std::vector<std::u16string>> rows;
  for (int32_t i = 0; i < 2; ++i) {
    const std::u16string name = Filled(tmq_hmi_S7_FillListItem, i, "lblAddrItemName");
    rows[name] = {RowText(0, "lblAreaRoad"), RowText(0, "lblDistance")};
  }
  // The described address equals the name: the district instead.
  EXPECT_EQ(rows[u"天坛"], (std::vector<std::u16string>{u"东城区", u"0m"}));
  EXPECT_EQ(rows[u"北京站"][0], u"长安街");
  // A typed name narrows the list; clearing it lists the group again.
  shared_ui::SetText(Named("edtSBAddrBook"), u"北京");
  tmq_hmi_S7_OnTextChanged(Named("edtSBAddrBook"));
  ASSERT_EQ(tmq_hmi_S7_GetListCount(), 1);
  int32_t out = 0;
  tmq_hmi_S7_OnClearKeyword(nullptr, &out);
  EXPECT_EQ(tmq_hmi_S7_GetListCount(), 2);
  // An entry chosen is shown on the map with the page's name kept for it.
  tmq_hmi_S7_OnResultItem(1);
  EXPECT_EQ(g.opened.back(), "B3");
  EXPECT_EQ(std::string(tmq_hmi_CategoryHandover().callingPage), "S7.lay");
}

TEST_F(AddressBookSearch, TheGroupChoiceListsAllNoneAndTheGroups) {
  // The groups are numbered from 0 in this order, which makes group 3 餐厅, the group the first
  // entry is put into.
  for (const char16_t* n : {u"家", u"公司", u"朋友", u"餐厅", u"加油"}) AddGroup(n);
  AddEntry(u"北京站", 1, 2, 3);
  AddEntry(u"天坛", 3, 4);
  tmq_hmi_Input().addressBookGroup = kGroupAll;
  OpenS7();
  Click("btnSwitchCity1");
  ASSERT_EQ(TopStem(), "S71");
  // Two fixed cells, all and not grouped, come before the five groups. Seven cells at four a row
  // need (7 + 3) / 4 = 2 rows.
  EXPECT_EQ(tmq_hmi_CategoryHandover().cells, 7);
  ASSERT_EQ(tmq_hmi_S71_GetRowCount(), 2);
  tmq_hmi_S71_FillRow(0, Row(0, "lstDistricts"));
  auto cell = [&](int k) { return RowText(0, ("lblDistricts" + std::to_string(k)).c_str(), "lstDistricts"); };
  EXPECT_EQ(cell(1), u"全部");
  EXPECT_EQ(cell(2), u"未分组");
  EXPECT_EQ(cell(3), u"家");
  EXPECT_EQ(cell(4), u"公司");
  tmq_hmi_S71_FillRow(1, Row(0, "lstDistricts"));
  EXPECT_EQ(cell(3), u"加油");
  EXPECT_FALSE(Enabled(RowChild(0, "btnDistricts4", "lstDistricts")));
  // The cell of group 3 (id 105): S7 lists that group again.
  TmqUiHandle group3 = RowChild(0, "btnDistricts2", "lstDistricts");
  // The id is 100 plus the place of the cell. Group 3 follows the two fixed cells at place 5, the
  // second cell of row 1.
  EXPECT_EQ(search_kit::IdOf(group3), 105);
  tmq_hmi_S71_OnGroupCell(group3);
  EXPECT_EQ(TopStem(), "S7");
  EXPECT_EQ(tmq_hmi_Input().addressBookGroup, 3);
  EXPECT_EQ(Text("lblSwitchCity"), u"餐厅");
  EXPECT_EQ(tmq_hmi_S7_GetListCount(), 1);
  // The group name filter narrows the cells; Back on S71 clears it.
  Click("btnSwitchCity1");
  shared_ui::SetText(Named("edtSearchKeyWords"), u"公");
  tmq_hmi_S71_OnTextChanged(Named("edtSearchKeyWords"));
  // The filter leaves 公司 alone of the groups, but the two fixed cells stay: 2 + 1 = 3.
  EXPECT_EQ(tmq_hmi_CategoryHandover().cells, 3);
  Click("btnReturn");
  EXPECT_EQ(TopStem(), "S7");
  EXPECT_EQ(tmq_ud_addr_GetFilteredCategoryCount(), -1);  // no filter
}

// ---- the crossroad search ----

class CrossroadSearch : public CategoryPages {
 protected:
  void SetUp() override {
    CategoryPages::SetUp();
    wr_u16(config_.data() + 468, 500);
    // Roads and their places, and likewise crossings and theirs, are matched by index, so an entry
    // added to one list needs its partner in the other.
    g.roads = {Result(u"中山路", 0), Result(u"中山大道", 0)};
    g.roadPlaces = {Place(u"越秀区", u"", 0), Place(u"天河区", u"", 0)};
    g.crossings = {Result(u"北京路", 0), Result(u"解放路", 0)};
    g.crossingPlaces = {Place(u"越秀区", u"公园前", 0), Place(u"越秀区", u"纪念堂", 0)};
    ASSERT_NE(OpenEntry(kCatEntryS8), nullptr);
    ASSERT_EQ(TopStem(), "S8");
  }
  void Type(const char16_t* text) {
    *Typing() = 1;
    shared_ui::SetText(Named("edtSBAddrBook"), text);
    RunHook();
  }
  // Runs the change hook of the keyword box. Type calls it with the typing mark at 1, so the
  // search waits for the delay; a test that sets the mark to 0 gets its result at once.
  void RunHook() { search_kit::RunChangeHook(search_kit::kKeywordBox); }
};

TEST_F(CrossroadSearch, TheSecondCharacterStartsTheDelayedRoadSearch) {
  Type(u"中");
  Elapse(600);
  // A single character starts no search even after the delay, and the picture for no results stays
  // hidden, since nothing has been looked for yet.
  EXPECT_EQ(g.roadSearches, 0);
  EXPECT_FALSE(Shown("imgNoResults"));
  Type(u"中山");
  EXPECT_EQ(g.roadSearches, 0);
  Elapse(600);
  ASSERT_EQ(g.roadSearches, 1);
  ASSERT_EQ(tmq_hmi_S8_GetListCount(), 2);
  EXPECT_EQ(Filled(tmq_hmi_S8_FillListItem, 1, "lblAddrItemName"), u"中山大道(天河区)");
}

TEST_F(CrossroadSearch, TheCrossingRoadsOfTheChosenRoad) {
  Type(u"中山");
  Elapse(600);
  // The keyboard is put away before the road is chosen, and S81 must not bring it back: it opens
  // with the focus on its list instead of the text box.
  tmq_hmi_ShowKeyboardForMode(hmi_kb::kNoKeyboard);
  tmq_hmi_S8_OnListItem(1);
  ASSERT_EQ(TopStem(), "S81");
  EXPECT_EQ(g.crossingRoad, 1);
  ASSERT_EQ(tmq_hmi_S8_GetListCount(), 2);  // every road crossing it
  EXPECT_EQ(tmq_hmi_GetShownKeyboard(), hmi_kb::kNoKeyboard);
  EXPECT_EQ(Focused(), Named("lstSearchResults"));
  // The row is put together as nearby name, district in brackets, an underscore and the crossing
  // road.
  EXPECT_EQ(Filled(tmq_hmi_S81_FillListItem, 0, "lblAddrItemName"), u"公园前(越秀区)_北京路");
  // A typed name narrows them; clearing it lists them all again at once.
  *Typing() = 0;
  shared_ui::SetText(Named("edtSBAddrBook"), u"解放");
  RunHook();
  EXPECT_EQ(tmq_hmi_S8_GetListCount(), 1);
  int32_t out = 0;
  tmq_hmi_S81_OnClearKeyword(nullptr, &out);
  EXPECT_EQ(tmq_hmi_S8_GetListCount(), 2);
  tmq_hmi_S81_OnResultItem(1);
  EXPECT_EQ(g.opened.back(), "B3");
  tmq_ui_Back(m_);
  // Back on S8 in the same district: its road list again, on the chosen road, without a new search.
  Click("btnReturn");
  ASSERT_EQ(TopStem(), "S8");
  // The return is counted apart from the searches: the road list is restored once while the number
  // of road searches stays at 1.
  EXPECT_EQ(g.roadsBack, 1);
  EXPECT_EQ(g.roadSearches, 1);
  TmqUiHandle list = Named("lstSearchResults");
  EXPECT_EQ(reinterpret_cast<TmqListBoxOps*>(list)->GetCurrentIndex(list), 1);
}

TEST_F(CrossroadSearch, ADistrictChangeUnderTheCrossingsReturnsToANewRoadSearch) {
  Type(u"中山");
  Elapse(600);
  tmq_hmi_S8_OnListItem(0);
  ASSERT_EQ(TopStem(), "S81");
  Click("btnSwitchCity1");
  EXPECT_EQ(g.opened.back(), "S0");
  g.searchDistrict = 440100;
  // A single Back from the picker ends on S8, not on S81, because the chosen road belongs to the
  // district just left. The road search then runs a second time, in the new district.
  tmq_ui_Back(m_);
  EXPECT_EQ(TopStem(), "S8");
  EXPECT_EQ(g.roadSearches, 2);
  EXPECT_EQ(tmq_hmi_Input().cityCode, 440100);
  // Without a chosen first road the crossing search finds nothing.
  tmq_hmi_CategoryHandover().firstRoad = -1;
  EXPECT_EQ(tmq_hmi_S81_RunSearch(), 0);
}

TEST_F(CrossroadSearch, RowTextsAreCutToTheirRoom) {
  TmqPoiResult full = Result(u"", 0);
  TmqPoiResultDetail place{};
  for (int i = 0; i < 32; ++i) full.name[i] = u'路', place.district_name[i] = u'区', place.second_name[i] = u'口';
  g.shownKind = 8;
  g.results[8] = {full};
  g.places[8] = {place};
  // Each field ends where it is full: the district does not run on into the nearby name.
  const std::u16string s81 = Filled(tmq_hmi_S81_FillListItem, 0, "lblAddrItemName");
  // The compared part is 32 + 1 + 32 + 2 = 67 characters long: the nearby name, the bracket, the
  // district and the closing bracket with the underscore. The road name behind it is left out of
  // the comparison, as it may be cut.
  EXPECT_EQ(s81.substr(0, 67), std::u16string(32, u'口') + u"(" + std::u16string(32, u'区') + u")_");
  const std::u16string s8 = Filled(tmq_hmi_S8_FillListItem, 0, "lblAddrItemName");
  EXPECT_EQ(s8.substr(0, 33), std::u16string(32, u'路') + u"(");
}

#ifdef NAVI_HAVE_MAPC
// The city list over the POI module's own district searches on the compiled
// Sha Tin extract.
class CityListOnShaTin : public CategoryPages {
 protected:
  void SetUp() override {
    // The base is set up first, so that its tear-down finds what it undoes.
    CategoryPages::SetUp();
    // The skip leaves this set-up with engine_ still null, which is what TearDown tests before it
    // releases the module.
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
    const hmitest::ShaTinNetwork* data = hmitest::sha_tin_network("hmi_route_shatin");
    ASSERT_NE(data, nullptr);
    // The shift gives 48 MiB. The engine is made before the POI module is initialised, and the two
    // are taken down in the reverse order.
    engine_ = std::make_unique<engine_test::Engine>(data->dir, 48 << 20);
    ASSERT_EQ(tmq_poi_Init(), 0);
    tmq_hc_poi_InstallApi(&core_->poiApi, 1);
    // The districts come from the module; the pages and the rest stay the test's.
    TmqSearchServices& s = tmq_hmi_SearchServices();
    s.resultCount = [](int32_t kind) { return tmq_poi_GetResultCount(kind); };
    // The module's functions need a buffer of four words that the test does not use. Their result,
    // 0 for success, is passed on as 0 or -1.
    s.districtResult = [](int32_t i, TmqDistrictInfo* out) {
      int32_t words[4] = {};
      return tmq_poi_FetchDistrictResult(i, out, words) == 0 ? 0 : -1;
    };
    s.districtInfo = [](int32_t code, TmqDistrictInfo* out) {
      int32_t words[4] = {};
      return tmq_poi_GetDistrictInfo(code, out, words) == 0 ? 0 : -1;
    };
    // When the district cannot be read, the output buffer is left as the caller handed it over.
    s.districtText = [](int32_t, int32_t code, char16_t* out, int32_t units) {
      TmqDistrictInfo d{};
      int32_t words[4] = {};
      if (tmq_poi_GetDistrictInfo(code, &d, words) == 0) search_kit::Copy(out, units, d.text);
    };
    // Joining writes the real functions into the shared table, so the test's table is copied
    // first. It is then put back whole, and just the two district functions are taken from the
    // real one.
    const TmqCategoryServices fake = tmq_hmi_CategoryServices();
    tmq_hmi_JoinCategoryPageServices();
    TmqCategoryServices& c = tmq_hmi_CategoryServices();
    const TmqCategoryServices real = c;
    c = fake;
    c.listDistricts = real.listDistricts;
    c.parentDistrict = real.parentDistrict;
    TmqInputServices& in = tmq_hmi_InputServices();
    // The input services are treated in the same way: saved, replaced by the real ones, and
    // restored except for the district search and the result count.
    const TmqInputServices keep = in;
    tmq_hmi_InstallInputPageServices();
    const auto districtSearch = in.districtSearch;
    const auto resultCount = in.resultCount;
    in = keep;
    in.districtSearch = districtSearch;
    in.resultCount = resultCount;
  }
  void TearDown() override {
    // After a skipped or failed set-up there is no engine and nothing to release. Otherwise the
    // POI module is released while the engine still exists, and the base is taken down last.
    if (engine_ != nullptr) {
      tmq_poi_Release();
      engine_.reset();
    }
    CategoryPages::TearDown();
  }
  std::unique_ptr<engine_test::Engine> engine_;
};

TEST_F(CityListOnShaTin, TheLevelsOfTheExtractAreEnteredAndLeft) {
  ASSERT_NE(OpenEntry(kCatEntryS5), nullptr);
  const int32_t top = tmq_hmi_S5_GetRowCount();
  ASSERT_GT(tmq_poi_GetResultCount(kCatKindDistrictList), 0);
  EXPECT_GT(top, 0);
  // The first top-level district with districts below it is entered in place.
  int32_t index = -1;
  TmqDistrictInfo d{};
  int32_t words[4] = {};
  // The loop tests index before it fetches another record, so d still holds the district found
  // when it ends.
  for (int32_t i = 0; i < tmq_poi_GetResultCount(kCatKindDistrictList) && index < 0; ++i)
    if (tmq_poi_FetchDistrictResult(i, &d, words) == 0 && d.child_count > 0) index = i;
  ASSERT_GE(index, 0) << "no district with districts below it";
  const int32_t code = d.code;
  // On the top level there is no whole cell, so the place is the list index itself. Index 5, for
  // example, lies in row 1, cell 2, as 5 / 4 = 1 and 5 % 4 + 1 = 2.
  tmq_hmi_S5_FillRow(index / 4, Row(0, "lstDistricts"));
  TmqUiHandle cell = RowChild(0, ("btnDistricts" + std::to_string(index % 4 + 1)).c_str(), "lstDistricts");
  ASSERT_EQ(search_kit::IdOf(cell), code * 1000 + index);
  tmq_hmi_S5_OnDistrictCell(cell);
  EXPECT_EQ(tmq_hmi_Input().districtCode, code);
  ASSERT_GT(tmq_poi_GetResultCount(kCatKindDistrictList), 0);
  TmqDistrictInfo first{};
  ASSERT_EQ(tmq_poi_FetchDistrictResult(0, &first, words), 0);
  EXPECT_EQ(first.parent, code);
  // The expected value is worked out from the extract rather than fixed: a whole cell comes when
  // the first district has no children, lies no deeper than level 3 and the district entered is
  // neither 852 nor 853.
  const bool whole = !(first.child_count > 0 || first.level > 3 || code / 1000 == 852 || code / 1000 == 853);
  EXPECT_EQ(tmq_hmi_Input().wholeDistrict, whole ? 1 : 0);
  EXPECT_TRUE(IsEnabled("btnPriorLevel"));
  EXPECT_EQ(Text("lblSwitchCity"), std::u16string(d.text));
  // Up again: the top level as it was (a province's record names the country above it).
  Click("btnPriorLevel");
  EXPECT_EQ(tmq_hmi_Input().districtCode, 0);
  EXPECT_EQ(tmq_hmi_S5_GetRowCount(), top);
  EXPECT_FALSE(IsEnabled("btnPriorLevel"));
}
#endif

// ---- the layouts ----

TEST_F(CategoryPages, EachLayoutHoldsWhatItsPageBinds) {
  // These input layers are expected on every page of the table except S4, which has no text box
  // among its widgets and is passed over in the loop.
  const std::vector<const char*> inputLayers = {"PinYin",    "PinYin1",      "123",           "Stokes",
                                                "HandWrite", "DropDownMenu", "HWDropDownMenu"};
  const struct {
    const char* page;
    std::vector<const char*> widgets, layers;
  } cases[] = {
      {"S4",
       {"btnReturn", "btnExit", "btnSwitchCity", "lblSwitchCity", "btnPOIType1", "btnPOIType6", "btnPageUp",
        "btnPageDown", "lstPOITypes"},
       {}},
      {"S9",
       {"btnReturn", "btnExit", "imgNoResults", "edtSearchKeyWords", "edtHWKeyWords", "btnSearchKeyWords",
        "btnHWKeyWords", "lstSearchResults", "btnHWOK"},
       {"BSelector", "SortSelector"}},
      {"S41",
       {"btnReturn", "btnExit", "btnSwitchCity1", "btnSwitchCity2", "edtSBAddrBook", "btnSBAddrBook", "imgNoResults",
        "lstSearchResults", "lblSwitchCity", "lblHWSwitchCity"},
       {"BSelector", "SortSelector"}},
      {"S42",
       {"btnReturn", "btnExit", "btnSwitchCity1", "btnSwitchCity2", "edtSBAddrBook", "btnSBAddrBook", "imgNoResults",
        "lstSearchResults", "lblT_4S"},
       {"BSelector", "SortSelector"}},
      {"S5",
       {"btnReturn", "btnExit", "btnPriorLevel", "btnSwitchCity2", "lstDistricts", "imgNoResults", "lblSwitchCity",
        "lblHWSwitchCity", "edtSearchKeyWords"},
       {"BSelector", "SortSelector"}},
      {"S7",
       {"btnReturn", "btnExit", "btnSwitchCity1", "btnSwitchCity2", "lstSearchResults", "edtSBAddrBook",
        "btnSBAddrBook", "imgNoResults", "lblSwitchCity", "lblHWSwitchCity"},
       {"BSelector", "SortSelector"}},
      {"S71",
       {"btnReturn", "btnExit", "edtSearchKeyWords", "btnSearchKeyWords", "lstDistricts", "imgNoResults"},
       {"BSelector1", "SortSelector1", "SortSelector2"}},
      {"S8",
       {"btnReturn", "btnExit", "btnSwitchCity1", "btnSwitchCity2", "edtSBAddrBook", "btnSBAddrBook", "imgNoResults",
        "lstSearchResults", "lblSwitchCity", "lblHWSwitchCity"},
       {"BSelector", "SortSelector"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_NE(Open(c.page), nullptr);
    for (const char* w : c.widgets) EXPECT_NE(Named(w), nullptr) << w;
    if (std::string(c.page) != "S4") {
      for (const char* l : inputLayers) EXPECT_NE(LayerNamed(l), nullptr) << l;
    }
    for (const char* l : c.layers) EXPECT_NE(LayerNamed(l), nullptr) << l;
    // Each page is closed before the next one opens, so the widgets looked up by name come from
    // the page under test.
    tmq_ui_Back(m_);
  }
  // The row widgets of each list.
  const struct {
    const char* page;
    const char* list;
    std::vector<const char*> children;
  } rows[] = {
      {"S4", "lstPOITypes", {"lblClassName", "imgPOI"}},
      {"S9", "lstSearchResults", {"lblPOI", "lblAreaRoad", "lblDistance", "lblTopArrow"}},
      {"S41", "lstSearchResults", {"lblPOI", "imgPOI", "lblAreaRoad", "lblDistance", "lblTopArrow"}},
      {"S42", "lstSearchResults", {"lblPOI", "lblTopArrow"}},
      {"S5", "lstDistricts", {"btnDistricts1", "lblDistricts1", "btnDistricts4", "lblDistricts4"}},
      {"S7", "lstSearchResults", {"lblAddrItemName", "lblAreaRoad", "lblDistance", "lblTopArrow"}},
      {"S71", "lstDistricts", {"btnDistricts1", "lblDistricts4"}},
      {"S8", "lstSearchResults", {"lblAddrItemName"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.page);
    ASSERT_NE(Open(r.page), nullptr);
    // The children are looked up in the list's first widget row, since the fill functions write
    // their texts into those by name.
    for (const char* child : r.children) EXPECT_NE(RowChild(0, child, r.list), nullptr) << child;
    tmq_ui_Back(m_);
  }
}

// S42 and S81 share one command step: return goes back, exit goes home and
// both switch-city buttons open the district picker.
TEST_F(PoiCategoryPage, TheInputPagesButtonsGoBackHomeAndToThePicker) {
  MakeTree(2);
  for (const char* page : {"S42", "S81"}) {
    SCOPED_TRACE(page);
    for (const char* button : {"btnReturn", "btnExit", "btnSwitchCity1", "btnSwitchCity2"}) {
      SCOPED_TRACE(button);
      g.opened.clear();
      // The counters are set back for every button, because the loop that closes the pages of the
      // button before goes back as well.
      g.backs = g.homes = 0;
      ASSERT_NE(Open(page), nullptr);
      ASSERT_EQ(TopStem(), page);
      Click(button);
      const std::string b = button;
      EXPECT_EQ(g.backs, b == "btnReturn" ? 1 : 0);
      EXPECT_EQ(g.homes, b == "btnExit" ? 1 : 0);
      // Both sides are truth values: S0 must be the last page opened exactly when the button's
      // name begins with btnSwitchCity. The rfind from position 0 matches at the start of the name
      // only.
      EXPECT_EQ(!g.opened.empty() && g.opened.back() == "S0", b.rfind("btnSwitchCity", 0) == 0);
      while (TopStem() == page || TopStem() == "S0") tmq_ui_Back(m_);
    }
  }
}

}  // namespace
}  // namespace cattest
