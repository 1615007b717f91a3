// The all-pages table as the start-up fills it: empty and filled entries, the
// layout and page names by entry, the names that follow the top page or the
// help block, and a page opened from its entry.
#include "ui/pages/all_pages.h"

#include <cstring>
#include <filesystem>

#include "page_services_fixture.h"
#include "ui/pages/widget_cache.h"

namespace {

using uitest::PageServicesTest;
using AllPagesTest = PageServicesTest;

// The data block comes back as an untyped pointer, so the block id and the type in this cast have
// to agree.
TmqPageTable* Table() { return static_cast<TmqPageTable*>(tmq_ui_DataBlock(TMQ_HMI_BLOCK_PAGE_TABLE)); }

// An entry is either wholly null or wholly filled. The loop compares each of the nine words with
// the expected emptiness, so a single null word in a filled entry fails, as does a single filled
// word in an empty one.
TEST_F(AllPagesTest, EmptyEntriesAreAllNullAndFilledOnesHaveNineWords) {
  TmqPageTable* table = Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(sizeof(TmqPageTable), 122 * 9 * sizeof(void*));
  for (int n = 0; n < TMQ_UI_PAGE_ENTRIES; ++n) {
    const bool empty = n == 41 || n == 83 || n == 95 || n == 112;
    const TmqPageTableEntry& e = table->entry[n];
    const TmqFn words[9] = {e.layoutName,   e.onInit,      e.onCommand, e.onActivate, e.onInput,
                            e.onBeforeDraw, e.onAfterDraw, e.onExit,    e.pageName};
    for (TmqFn w : words) EXPECT_EQ(w == nullptr, empty) << "entry " << n;
  }
  // Valid entries run from 0 to 121; the first index past each end gives null instead of a pointer
  // outside the table.
  EXPECT_EQ(tmq_ui_PageEntry(table, 122), nullptr);
  EXPECT_EQ(tmq_ui_PageEntry(table, -1), nullptr);
}

TEST_F(AllPagesTest, EntriesNameTheirLayoutsAndPages) {
  TmqPageTable* table = Table();
  struct Case {
    int entry;
    const char* layout;
    const char* page;
  };
  // The layout and the page name are separate answers: entry 38 loads D7.lay but calls its page
  // D71.lay, and entries 67 and 71 load different layouts under the one page name M.lay. The names
  // here are those given before the test opens a page.
  const Case cases[] = {
      {0, "A0.lay", "A0.lay"},    {1, "A1.lay", "A1.lay"},    {19, "B02.lay", "B02.lay"}, {38, "D7.lay", "D71.lay"},
      {51, "M3.lay", "M3.lay"},   {56, "M58.lay", "M58.lay"}, {67, "M61.lay", "M.lay"},   {70, "M63.lay", "M631.lay"},
      {71, "M64.lay", "M.lay"},   {82, "M01.lay", "M01.lay"}, {96, "R12.lay", "R12.lay"}, {107, "S2.lay", "S.lay"},
      {117, "S8.lay", "S81.lay"}, {119, "W.lay", "W.lay"},    {120, "K1.lay", "K1.lay"},  {121, "K2.lay", "K2.lay"},
  };
  for (const Case& c : cases) {
    const TmqPageEntry* e = tmq_ui_PageEntry(table, c.entry);
    EXPECT_STREQ(e->GetLayoutName(), c.layout) << c.entry;
    EXPECT_STREQ(e->GetPageName(), c.page) << c.entry;
  }
  // Every handler of a filled entry may be called without a test for null.
  const TmqPageEntry* w = tmq_ui_PageEntry(table, 119);
  EXPECT_EQ(w->OnCommand(nullptr), 0);
  EXPECT_EQ(w->OnInput(nullptr, nullptr), 0);
  EXPECT_EQ(w->OnBeforeDraw(nullptr), 0);
}

// The name getters look at the top page on each call, so the same entry changes its answer as
// pages open. Entry 120 gives K1_A.lay while A1.lay is on top; entry 121 gives K2_A.lay while
// K1_A.lay is. With another page on top each falls back to its plain name.
TEST_F(AllPagesTest, KeyboardPagesNameTheirMapScreenFormOverTheMapPage) {
  const TmqPageEntry* k1 = tmq_ui_PageEntry(Table(), 120);
  const TmqPageEntry* k2 = tmq_ui_PageEntry(Table(), 121);
  EXPECT_STREQ(k1->GetPageName(), "K1.lay");
  ASSERT_NE(Open("A1.lay"), nullptr);
  EXPECT_STREQ(k1->GetPageName(), "K1_A.lay");
  EXPECT_STREQ(k2->GetPageName(), "K2.lay");
  ASSERT_NE(Open("K1_A.lay"), nullptr);
  EXPECT_STREQ(k1->GetPageName(), "K1.lay");
  EXPECT_STREQ(k2->GetPageName(), "K2_A.lay");
  // Opened with a page-name getter, the page carries the extension in its name.
  TmqPageDescriptor d{};
  // A lambda without captures converts to the plain function pointer the descriptor holds, and the
  // literal it returns lives for the whole program.
  d.GetLayoutName = [] { return "K1_A.lay"; };
  d.GetPageName = [] { return "K1_A.lay"; };
  TmqUiHandle named = tmq_ui_OpenPage(m_, &d);
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(tmq_ui_Item(named)->name, "K1_A.lay");
  EXPECT_STREQ(k2->GetPageName(), "K2_A.lay");
  d.GetLayoutName = [] { return "A1.lay"; };
  // Same layout as the map page but another page name: the keyboard entry must compare the page's
  // name, since a comparison of layouts would answer K1_A.lay here.
  d.GetPageName = [] { return "A1_B"; };
  ASSERT_NE(tmq_ui_OpenPage(m_, &d), nullptr);
  EXPECT_STREQ(k1->GetPageName(), "K1.lay") << "another page of the same layout";
}

// Entry 40 has no fixed name. Both of its getters read helpLayout when called, so the block has to
// be filled before the page is opened; until then the layout name is an empty string, not null.
TEST_F(AllPagesTest, TheHelpPageTakesItsLayoutFromItsBlock) {
  const TmqPageEntry* h1 = tmq_ui_PageEntry(Table(), 40);
  TmqHmiPagesB* help = tmq_hmi_PagesB();
  ASSERT_NE(help, nullptr);
  EXPECT_STREQ(h1->GetLayoutName(), "");
  std::strcpy(help->helpLayout, "A1.lay");
  EXPECT_STREQ(h1->GetLayoutName(), "A1.lay");
  EXPECT_STREQ(h1->GetPageName(), "A1.lay");
  // A field without its terminator is read within the field.
  std::memset(help->helpLayout, 'x', sizeof(help->helpLayout));
  EXPECT_EQ(std::strlen(h1->GetLayoutName()), sizeof(help->helpLayout));
}

TEST_F(AllPagesTest, APageOpensFromItsEntryAndAnEmptyEntryOpensNothing) {
  TmqPageDescriptor d{};
  ASSERT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(Table(), 1), &d), 0);
  // The nine words of an entry include no home handler, so the descriptor made from one leaves
  // OnHome null.
  EXPECT_EQ(d.OnHome, nullptr);
  TmqUiHandle a1 = tmq_ui_OpenPage(m_, &d);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(tmq_ui_TopPage(), a1);
  // The descriptor still described entry 1 before this call. After the refusal it must not open
  // that page again, which the next check tries.
  EXPECT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(Table(), 41), &d), -1);
  EXPECT_EQ(tmq_ui_OpenPage(m_, &d), nullptr) << "an empty entry's descriptor opens nothing";
  // An entry whose layout the package lacks opens nothing.
  ASSERT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(Table(), 119), &d), 0);
  EXPECT_EQ(tmq_ui_OpenPage(m_, &d), nullptr);
  // The two failed openings leave the page stack as it was, with the first page still on top.
  EXPECT_EQ(tmq_ui_TopPage(), a1);
}

TEST_F(AllPagesTest, TheExitDialogOpensFromItsEntryInTheDevicePackage) {
  const std::string package = std::string(NAVI_DEVICE_DIR) + "/NaviResFile/NaviLayer.lay";
  if (!std::filesystem::exists(package)) GTEST_SKIP() << "no device package at " << package;
  // The fixture's manager already holds a package, so it is released and set up again before the
  // device's layers are loaded, and the layout indexes are read after those layers. Opening a page
  // by its layout name depends on all four steps.
  tmq_ui_ReleasePageManager(m_);
  ASSERT_EQ(tmq_ui_InitPageManager(m_), 0);
  ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, package.c_str()), 0);
  ASSERT_EQ(tmq_ui_LoadLayoutIndexes(m_), 0);
  TmqPageDescriptor d{};
  ASSERT_EQ(tmq_ui_PageEntryDescriptor(tmq_ui_PageEntry(Table(), 25), &d), 0);
  TmqUiHandle d0 = tmq_ui_OpenPage(m_, &d);
  ASSERT_NE(d0, nullptr);
  // The dialog's widgets by their resource ids, through the caches the page fills.
  tmq_ui_CacheLayers(d0);
  tmq_ui_CacheWidgets(d0);
  TmqUiHandle confirm = W(d0, "btnConfirm");
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012002), confirm);
  EXPECT_EQ(tmq_ui_GetLayerByResId(2013001), nullptr) << "the layer carries no user value";
  EXPECT_EQ(tmq_ui_SetWidgetText(2012001, nullptr, u"退出"), 0);
  // The hit test's right edge: x 470 still belongs to the button and 471 is the first column
  // outside it.
  EXPECT_EQ(tmq_ui_HitWidget(2012002, nullptr, 470, 350), 1);
  EXPECT_EQ(tmq_ui_HitWidget(2012002, nullptr, 471, 350), 0);
  // Static, because the click handler below is a plain function pointer and its lambda can capture
  // nothing.
  static int clicks = 0;
  // Binding files the button under a second id, 9, and gives it the click handler. The id from its
  // resource stays valid beside it, as the last check shows.
  tmq_ui_BindWidget(
      9, d0, "btnConfirm", [](TmqUiHandle) { return ++clicks; }, 1, 1);
  EXPECT_EQ(tmq_ui_GetWidgetByResId(9), confirm);
  EXPECT_EQ(tmq_ui_Ops(confirm)->GetClickHandler(confirm)(confirm), 1);
  EXPECT_EQ(tmq_ui_GetWidgetByResId(2012002), confirm) << "the cache keeps its slot until the next fill";
}

}  // namespace
