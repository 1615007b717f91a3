// The address book's view: searching by category and name (text or pinyin
// initials), the sort modes with their tie-breaks, and the category filter.
#include <cstdio>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "textdata.h"
#include "ud_fixture.h"
#include "userdata/addressbook/address_book.h"
#include "util/pinyin.h"

namespace {

// Runs the address book's search, sorting and category filter against a store laid out in a buffer
// the fixture owns. Entries go in through Add, a search builds the view, and View reads it back as
// a list of store indexes to compare with results worked out by hand. The store and the pinyin
// table are reached through free functions and outlive a test object, so SetUp and TearDown load
// and release them around each test. A search has to come first: until then there is no view for
// View to read.
class AddressView : public udtest::UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    udtest::LayAddressBook(buffer_, {10, 5, 5});
    // Initials of the few characters the names use.
    const std::string table = dir_ + "/NAVIPY.QVD";
    std::string err;
    ASSERT_TRUE(textdata::WritePinyinTable({{u'金', "J"}, {u'银', "Y"}, {u'沙', "S"}, {u'田', "T"}}, table, &err))
        << err;
    ASSERT_EQ(tmq_util_LoadPinyinFile(table.c_str()), 0);
  }
  // Undoes SetUp in reverse order, with the base fixture last.
  void TearDown() override {
    tmq_util_UnloadPinyinData();
    tmq_ud_addr_Release();
    UdTest::TearDown();
  }
  // Store indexes follow the order of the calls, starting at 0, and the expected views rely on
  // that. A failed ASSERT here leaves only this helper, not the calling test.
  void Add(const char16_t* name, int32_t x, int32_t y, std::vector<int16_t> categories = {}) {
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, name);
    e.x = x;
    e.y = y;
    for (size_t i = 0; i < categories.size(); ++i) e.categories[i] = categories[i];
    addr_flags::set_category_count(e, static_cast<int>(categories.size()));
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }
  std::vector<int> View() {
    std::vector<int> v;
    // Without a view the count is -1, so the loop never runs and the result is empty, just as for
    // a search with no hits. Check the count to tell the two apart.
    for (int p = 0; p < tmq_ud_addr_GetCount(0); ++p) v.push_back(tmq_ud_addr_ViewToIndex(static_cast<int16_t>(p)));
    return v;
  }
  std::vector<uint8_t> buffer_;
};

TEST_F(AddressView, SearchesByCategoryAndName) {
  Add(u"Beta", 0, 0, {0});
  Add(u"金银岛", 0, 0, {1});
  Add(u"Alpha", 0, 0);
  Add(u"沙田", 0, 0, {0, 1});
  EXPECT_EQ(tmq_ud_addr_GetCount(0), -1) << "no view before a search";
  EXPECT_EQ(tmq_ud_addr_Search(-1, u"", 0, nullptr), 4);
  EXPECT_EQ(View(), (std::vector<int>{0, 1, 2, 3})) << "store order in mode 0, ascending";
  const struct {
    const char* what;
    // -1 takes entries of any category, -2 those that have none.
    int16_t category;
    const char16_t* pattern;
    int type;
    std::vector<int> view;
  } cases[] = {
      {"category 0", 0, nullptr, 0, {0, 3}},
      {"without a category", -2, nullptr, 0, {2}},
      {"initials JY", -1, u"jy", 0, {1}},
      {"initials ST inside category 1", 1, u"ST", 0, {3}},
      {"text, exact", -1, u"eta", 2, {0}},
      {"text, loose subsequence", -1, u"Aa", 2, {2}},
      {"a non-ASCII pattern with type 1 matches nothing", -1, u"金", 1, {}},
      {"a non-ASCII pattern with type 0 is text", -1, u"银", 0, {1}},
      {"a category out of range", 5, nullptr, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tmq_ud_addr_Search(c.category, c.pattern, c.type, nullptr), static_cast<int>(c.view.size()));
    EXPECT_EQ(View(), c.view);
  }
  // The initials match at position 0 as an exact match.
  ASSERT_EQ(tmq_ud_addr_Search(-1, u"jy", 0, nullptr), 1);
  // Keys are addressed by store index, not by view position: the only hit is at position 0, but
  // its key is in slot 1. The second word holds the exact-match bit 8 and, in bits 9 to 14, the
  // match position.
  const uint32_t flags = reinterpret_cast<const uint32_t*>(tmq_ud_addr_GetState()->viewKeys + 8 * 1)[1];
  EXPECT_TRUE(flags & (1u << 8));
  EXPECT_EQ((flags >> 9) & 0x3F, 0u);
}

TEST_F(AddressView, SortModesAndTheirTieBreaks) {
  Add(u"Same", 410'000'000, 80'000'000);
  Add(u"Same", 410'100'000, 80'000'000);
  Add(u"Cedar", 410'050'000, 80'000'000);
  Add(u"Apple", 410'200'000, 80'000'000);
  // The entries lie 210,000, 110,000, 160,000 and 10,000 units west to east of this point by
  // index, so nearest first gives 3, 1, 2, 0.
  const int32_t here[2] = {410'210'000, 80'000'000};
  ASSERT_EQ(tmq_ud_addr_Search(-1, nullptr, 0, here), 4);
  ASSERT_EQ(tmq_ud_addr_SortEntries(2, 1), 0);
  EXPECT_EQ(View(), (std::vector<int>{3, 2, 0, 1})) << "by name, equal names by index";
  ASSERT_EQ(tmq_ud_addr_SortEntries(2, 0), 0);
  EXPECT_EQ(View(), (std::vector<int>{3, 2, 1, 0})) << "the order reverses only the tie-break";
  ASSERT_EQ(tmq_ud_addr_SortEntries(1, 1), 0);
  EXPECT_EQ(View(), (std::vector<int>{3, 1, 2, 0})) << "nearest first";
  ASSERT_EQ(tmq_ud_addr_SortEntries(0, 0), 0);
  EXPECT_EQ(View(), (std::vector<int>{3, 2, 1, 0}));
  // A refused mode must leave the current one in force.
  EXPECT_EQ(tmq_ud_addr_SortEntries(8, 1), 22);
  EXPECT_EQ(tmq_ud_addr_GetSortMode(), 0);
  // The requested mode outlives a search.
  ASSERT_EQ(tmq_ud_addr_SortEntries(2, 1), 0);
  ASSERT_EQ(tmq_ud_addr_Search(-1, nullptr, 0, nullptr), 4);
  EXPECT_EQ(View(), (std::vector<int>{3, 2, 0, 1}));
  // Without a reference point a distance sort is refused and the view stays.
  EXPECT_EQ(tmq_ud_addr_SortEntries(1, 1), 54);
  EXPECT_EQ(View(), (std::vector<int>{3, 2, 0, 1}));
  EXPECT_EQ(tmq_ud_addr_GetSortMode(), 2);
}

TEST_F(AddressView, PositionsResolveThroughTheViewAndTheFilter) {
  Add(u"One", 0, 0);
  Add(u"Two", 0, 0);
  Add(u"Three", 0, 0);
  EXPECT_EQ(tmq_ud_addr_ViewToIndex(3), 3) << "no view: a position is an index";
  TmqAddressEntry out{};
  // Unlike ViewToIndex, fetching an entry checks the range: indexes 0 to 2 exist.
  EXPECT_EQ(tmq_ud_addr_GetViewEntry(3, &out), 22);
  ASSERT_EQ(tmq_ud_addr_Search(-1, u"T", 2, nullptr), 2);
  ASSERT_EQ(tmq_ud_addr_GetViewEntry(1, &out), 0);
  EXPECT_EQ(std::u16string(out.name), u"Three");
  // Deleting through the view keeps it consistent.
  EXPECT_EQ(tmq_ud_addr_DeleteEntry(0), 1);
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 2);
  EXPECT_EQ(View(), (std::vector<int>{1}));
  EXPECT_EQ(tmq_ud_addr_ViewToIndex(1), -1);

  EXPECT_EQ(tmq_ud_addr_FilterCategories(nullptr, 0), 2);
  EXPECT_EQ(tmq_ud_addr_GetFilteredCategoryCount(), -1);
  EXPECT_EQ(tmq_ud_addr_FilteredToCategory(1), 1);
  ASSERT_EQ(tmq_ud_addr_AddCategory(u"Friends", nullptr), 0);
  EXPECT_EQ(tmq_ud_addr_FilterCategories(u"ie", 2), 1);
  // The new category has index 2 and is the filter's only hit, at position 0.
  EXPECT_EQ(tmq_ud_addr_FilteredToCategory(0), 2);
  EXPECT_EQ(tmq_ud_addr_FilteredToCategory(1), -1);
  EXPECT_EQ(tmq_ud_addr_FilteredToCategory(-1), -2);
  char16_t name[20];
  ASSERT_EQ(tmq_ud_addr_GetCategory(0, name, 20, nullptr), 0);
  EXPECT_EQ(std::u16string(name), u"Friends");
  EXPECT_EQ(tmq_ud_addr_GetCategory(1, name, 20, nullptr), 22);
  // Renaming drops the view and the filter.
  ASSERT_EQ(tmq_ud_addr_RenameCategory(2, u"Pals"), 0);
  EXPECT_EQ(tmq_ud_addr_GetCount(0), -1);
  EXPECT_EQ(tmq_ud_addr_GetFilteredCategoryCount(), -1);
}

}  // namespace
