// The address book store: loading every file form, saving what changed, and
// the entry and category operations.
#include "userdata/addressbook/address_book.h"

#include <cstring>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "ud_fixture.h"
#include "userdata/often/often_used.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

using udtest::UdTest;

// Each test gets a book of 10 entries, 5 categories and 5 categories per entry, laid out but not
// loaded. That lets a test put a file of its own in the folder first and then call Load or Reload
// to see what the store makes of it. Reload stands for a new start of the engine: memory is
// dropped and only what the file holds comes back. Many checks therefore compare the book, or the
// file's bytes, before and after it.
class AddressBook : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    Lay(10, 5, 5);
  }
  void TearDown() override {
    tmq_ud_addr_Release();
    UdTest::TearDown();
  }
  // Never loads, unlike the default in LayAddressBook, so the file in the folder stays untouched
  // until the test asks for it.
  void Lay(int16_t entries, int16_t categories, int16_t perEntry) {
    params_ = {entries, categories, perEntry};
    udtest::LayAddressBook(buffer_, params_, false);
  }
  // A fresh engine over the same folder: lay out again and load.
  void Reload(int16_t entries = -1) {
    // A negative number keeps the present capacity. A smaller one shows how a file with more
    // entries than fit is read. The new limits also go into params_, which FileLength uses.
    Lay(entries < 0 ? params_.entryCapacity : entries, params_.categoryCapacity, params_.categoriesPerEntry);
    tmq_ud_addr_Load();
  }
  TmqAddressBookState& S() { return *tmq_ud_addr_GetState(); }

  // The list is stored as given, with repeated, unsorted or invalid indexes, so that tests can see
  // what AddEntry makes of it. Lists have at most 8 indexes.
  static TmqAddressEntry Entry(const char16_t* name, int32_t x, int32_t y, std::vector<int16_t> categories = {}) {
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, name);
    e.x = x;
    e.y = y;
    for (size_t i = 0; i < categories.size() && i < 8; ++i) e.categories[i] = categories[i];
    addr_flags::set_category_count(e, static_cast<int>(categories.size()));
    return e;
  }
  std::vector<int16_t> Categories(int32_t index) {
    const TmqAddressEntry& e = S().entries[index];
    return std::vector<int16_t>(e.categories, e.categories + addr_flags::category_count(e));
  }
  void AddCategories(std::initializer_list<const char16_t*> names) {
    // The assertion ends only this helper on failure; the test that called it goes on.
    for (const char16_t* n : names) ASSERT_EQ(tmq_ud_addr_AddCategory(n, nullptr), 0);
  }
  // The saved file has room for the full capacity, whatever the counts are. Each category slot
  // takes 72 bytes and each entry slot 256, with 4 more for one deleted identifier per slot. For 5
  // categories and 10 entries this is 212 + 380 + 2600 = 3192 bytes.
  uint32_t FileLength() const { return 212u + 76u * params_.categoryCapacity + 260u * params_.entryCapacity; }

  TmqAddressBookParams params_{};
  std::vector<uint8_t> buffer_;
};

// Gives the comparison macros a string, so that they compare the text and not the addresses of two
// arrays.
std::u16string Name(const char16_t* n) { return std::u16string(n); }

TEST_F(AddressBook, MissingFileGivesTheDefaultCategoriesAndIsWrittenWhole) {
  tmq_ud_addr_Load();
  ASSERT_EQ(tmq_ud_addr_GetCategoryCount(), 2);
  EXPECT_EQ(Name(S().categories[0].name), u"吃喝玩乐");
  EXPECT_EQ(Name(S().categories[1].name), u"加油停车");
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 0);
  const std::vector<uint8_t> file = Read(kAddrFileName);
  ASSERT_EQ(file.size(), FileLength());
  EXPECT_EQ(tmq_ud_CheckHeader(file.data(), "ZCloud AddressBook", 212, 1, 2), 1);
  EXPECT_EQ(rd_i16(file.data() + addr_file::descriptor(addr_file::kCategories) + addr_file::kCount), 2);
  // Nothing changed: a save writes nothing.
  EXPECT_EQ(tmq_ud_addr_Save(), 0);
  EXPECT_EQ(Read(kAddrFileName), file);
}

TEST_F(AddressBook, EntriesAndCategoriesSurviveASaveAndReload) {
  tmq_ud_addr_Load();
  AddCategories({u"Work"});
  // "Work" is index 2 after the two defaults. The list {2, 0} is given out of order and comes back
  // as {0, 2}, since adding sorts it.
  TmqAddressEntry a = Entry(u"Casino Square", 26'563'000, 157'000'000, {2, 0});
  a.ref = -1;
  tmq_ud_addr_CopyName(a.reminderText, u"Park here");
  addr_flags::set_reminder_type(a, 3);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&a), 0);
  TmqAddressEntry b = Entry(u"沙田站", 410'000'000, 80'000'000, {1});
  ASSERT_EQ(tmq_ud_addr_AddEntry(&b), 0);
  ASSERT_EQ(tmq_ud_addr_SetCategorySeq(2, 7), 0);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  EXPECT_EQ(Read(kAddrFileName).size(), FileLength());
  // Copied by value because the reload clears and refills the memory the entries are in. The loop
  // below compares whole records, so any field the file did not carry would show up.
  const std::vector<TmqAddressEntry> before(S().entries, S().entries + 2);

  Reload();
  ASSERT_EQ(tmq_ud_addr_GetCount(1), 2);
  ASSERT_EQ(tmq_ud_addr_GetCategoryCount(), 3);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(std::memcmp(&S().entries[i], &before[i], sizeof(TmqAddressEntry)), 0) << i;
  EXPECT_EQ(Categories(0), (std::vector<int16_t>{0, 2}));
  EXPECT_EQ(Name(S().entries[1].name), u"沙田站");
  EXPECT_EQ(addr_flags::reminder_type(S().entries[0]), 3);
  int32_t seq = 0;
  ASSERT_EQ(tmq_ud_addr_GetCategorySeq(2, &seq), 0);
  EXPECT_EQ(seq, 7);
  EXPECT_EQ(S().dirtyStart, kAddrDirtyClean);
}

TEST_F(AddressBook, AddingKeepsAClean_BoundedCategoryList) {
  tmq_ud_addr_Load();
  AddCategories({u"c2", u"c3", u"c4"});  // five categories
  // With five categories the valid indexes are 0 to 4. The -1 and the 7 are dropped, the second 3
  // is dropped as a repeat, and the rest is sorted, which leaves {1, 3}.
  TmqAddressEntry e = Entry(u"A", 0, 0, {3, 1, 3, -1, 7});
  ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  EXPECT_EQ(Categories(0), (std::vector<int16_t>{1, 3}));
  EXPECT_TRUE(S().entries[0].flags & addr_flags::kChanged);
  EXPECT_EQ(S().entries[0].recordId, 0u);
  EXPECT_NE(S().entries[0].modified[0], 0);
  // The per-entry limit cuts the list.
  Lay(10, 5, 2);
  tmq_ud_addr_Load();
  AddCategories({u"c2", u"c3", u"c4"});
  // The list is sorted before it is cut to the limit of 2, which gives {1, 2}. Cutting first would
  // have left {3, 4}.
  TmqAddressEntry f = Entry(u"B", 0, 0, {4, 3, 2, 1});
  ASSERT_EQ(tmq_ud_addr_AddEntry(&f), 0);
  EXPECT_EQ(Categories(0), (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(tmq_ud_addr_AddEntry(nullptr), 22);
}

TEST_F(AddressBook, CategoryRemovalMovesAndReorderingRenumberTheEntries) {
  tmq_ud_addr_Load();
  AddCategories({u"c2", u"c3", u"c4"});
  // Deleting category 1 takes it out of {0, 1, 2} and moves index 2 down to 1, giving {0, 1}.
  // Moving 2 to 4 in {2, 4} would name 4 twice, so a single 4 remains. As a source, -1 selects the
  // entries that have no category; as a target it only takes the source category away.
  const struct {
    const char* what;
    std::vector<int16_t> entry;
    int op;  // 0 delete category, 1 move category
    int a, b;
    std::vector<int16_t> after;
  } cases[] = {
      {"deleting category 1 of {0,1,2}", {0, 1, 2}, 0, 1, 0, {0, 1}},
      {"deleting category 0 of {2}", {2}, 0, 0, 0, {1}},
      {"moving 2 to 4 in {1,2}", {1, 2}, 1, 2, 4, {1, 4}},
      {"moving 2 to 4 in {2,4}", {2, 4}, 1, 2, 4, {4}},
      {"moving entries without a category to 3", {}, 1, -1, 3, {3}},
      {"moving 1 nowhere in {1,3}", {1, 3}, 1, 1, -1, {3}},
  };
  // The cases that delete a category leave four, and the loop below fills the book up to five
  // again. Each filler needs a new name because a name already in the book is refused, so the
  // letter keeps advancing across cases.
  char16_t fresh = u'a';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tmq_ud_addr_DeleteEntry(-1);
    while (tmq_ud_addr_GetCategoryCount() < 5) {
      char16_t n[3] = {u'x', fresh++, 0};
      ASSERT_EQ(tmq_ud_addr_AddCategory(n, nullptr), 0);
    }
    TmqAddressEntry e = Entry(u"E", 0, 0, c.entry);
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
    const uint32_t stamp = S().entries[0].changeStamp;
    // Adding the entry set this mark. It is cleared here so that the check below shows that the
    // category operation set it again.
    S().entries[0].flags &= ~addr_flags::kChanged;
    if (c.op == 0)
      ASSERT_EQ(tmq_ud_addr_DeleteCategory(c.a), 0);
    else
      ASSERT_EQ(tmq_ud_addr_MoveEntries(c.a, c.b), 0);
    EXPECT_EQ(Categories(0), c.after);
    EXPECT_TRUE(S().entries[0].flags & addr_flags::kChanged);
    EXPECT_GE(S().entries[0].changeStamp, stamp);
  }
  EXPECT_EQ(tmq_ud_addr_MoveEntries(0, 9), 22);
  EXPECT_EQ(tmq_ud_addr_DeleteCategory(9), 39);

  // Reordering swaps the categories and the entries' indexes with them.
  tmq_ud_addr_DeleteEntry(-1);
  TmqAddressEntry e = Entry(u"R", 0, 0, {0, 3});
  ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  char16_t first[20], third[20];
  ASSERT_EQ(tmq_ud_addr_GetCategory(0, first, 20, nullptr), 0);
  ASSERT_EQ(tmq_ud_addr_GetCategory(3, third, 20, nullptr), 0);
  // Only the first place is named. The category at index 3 changes places with the one at index 0,
  // and 1, 2 and 4 stay where they are. The entry's {0, 3} turns into {3, 0} and is sorted back to
  // {0, 3}, so the entry looks the same while its categories have changed places.
  const char16_t* order[] = {third};
  ASSERT_EQ(tmq_ud_addr_ReorderCategories(order, 1), 0);
  EXPECT_EQ(Name(S().categories[0].name), Name(third));
  EXPECT_EQ(Categories(0), (std::vector<int16_t>{0, 3}));  // the two swapped indexes
  EXPECT_EQ(Name(S().categories[3].name), Name(first));
}

TEST_F(AddressBook, CategoryNamesAreUnique) {
  tmq_ud_addr_Load();
  int16_t index = -1;
  // A refused name still fills in the index, with that of the category already holding the name.
  EXPECT_EQ(tmq_ud_addr_AddCategory(u"加油停车", &index), 38);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(tmq_ud_addr_RenameCategory(1, u"加油停车"), 38) << "renaming to its own name";
  EXPECT_EQ(tmq_ud_addr_RenameCategory(1, u"Fuel"), 0);
  EXPECT_EQ(tmq_ud_addr_FindCategory(u"Fuel"), 1);
  EXPECT_EQ(tmq_ud_addr_AddCategory(u"", nullptr), 22);
  EXPECT_EQ(tmq_ud_addr_RenameCategory(5, u"Z"), 22);
  // Three more on top of the two defaults reach the limit of 5, so the next addition fails for
  // lack of room and not because of its name.
  AddCategories({u"c2", u"c3", u"c4"});
  EXPECT_EQ(tmq_ud_addr_AddCategory(u"c5", nullptr), 37) << "full";
}

TEST_F(AddressBook, FindingEntries) {
  tmq_ud_addr_Load();
  TmqAddressEntry a = Entry(u"One", 10'000, 20'000), b = Entry(u"Two", 10'900, 20'900);
  a.recordId = 77;
  ASSERT_EQ(tmq_ud_addr_AddEntry(&a), 0);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&b), 0);
  // The two entries are 900 units apart on both axes. The far point is 2100 units from the first
  // and 1200 from the second along x, too much for either.
  const int32_t second[2] = {10'900, 20'900}, far[2] = {12'100, 20'000};
  // The search returns the first entry near enough, not the nearest: entry 1 lies exactly at this
  // point, yet 0 is the answer.
  EXPECT_EQ(tmq_ud_addr_FindByPosition(second, -1), 0) << "900 units apart is the same place";
  EXPECT_EQ(tmq_ud_addr_FindByPosition(second, 1), 1);
  EXPECT_EQ(tmq_ud_addr_FindByPosition(far, -1), -1);
  EXPECT_EQ(tmq_ud_addr_FindByName(u"Two", -1), 1);
  EXPECT_EQ(tmq_ud_addr_FindByNameAndPosition(u"Two", second), 1);
  EXPECT_EQ(tmq_ud_addr_FindByNameAndPosition(u"One", far), -1);
  // Identifier 0 means that a record has none, so looking for it gets its own code, separate from
  // the -1 for an identifier not found.
  EXPECT_EQ(tmq_ud_addr_FindByRecordId(0), -2);
  EXPECT_EQ(tmq_ud_addr_FindByRecordId(77), -1) << "adding clears the caller's id";
  EXPECT_EQ(tmq_ud_addr_FindByPosition(nullptr, -1), -1);
  EXPECT_EQ(tmq_ud_addr_FindByName(u"One", 5), -1);
}

TEST_F(AddressBook, DirtyRangesJoinAndASaveWritesOnlyThem) {
  tmq_ud_addr_Load();
  TmqAddressBookState& s = S();
  // Starts from a mark without any entries, so that the ranges below are the only ones being
  // joined.
  tmq_ud_addr_MarkDirty(&s, kAddrDirtyHeaderOnly, 0);
  tmq_ud_addr_MarkDirty(&s, 5, 3);
  // Entries 5 to 7 are already marked and this one lies inside them, so nothing grows.
  tmq_ud_addr_MarkDirty(&s, 5, 1);
  EXPECT_EQ(s.dirtyStart, 5);
  EXPECT_EQ(s.dirtyRun, 3);
  // Entries 3 and 4 end right before 5, so the two ranges join into 3 to 7, a run of 5.
  tmq_ud_addr_MarkDirty(&s, 3, 2);  // touches the start
  EXPECT_EQ(s.dirtyStart, 3);
  EXPECT_EQ(s.dirtyRun, 5);
  // Only one range is kept. Entry 0 does not touch 3 to 7, so the mark widens to the whole book,
  // shown by a start equal to the entry capacity.
  tmq_ud_addr_MarkDirty(&s, 0, 1);  // apart: everything
  EXPECT_EQ(s.dirtyStart, s.entryCapacity);
  tmq_ud_addr_MarkDirty(&s, kAddrDirtyHeaderOnly, 0);

  for (int i = 0; i < 5; ++i) {
    TmqAddressEntry e = Entry(u"E", i * 5000, 0);
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  // Deleting entry 2 of 5 and editing entry 2 keeps entries 2 and 3 marked.
  EXPECT_EQ(tmq_ud_addr_DeleteEntry(2), 4);
  TmqAddressEntry changed = s.entries[2];
  changed.y = 123;
  ASSERT_EQ(tmq_ud_addr_EditEntry(2, &changed), 0);
  EXPECT_EQ(s.dirtyStart, 2);
  EXPECT_EQ(s.dirtyRun, 2);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);

  // Deleting the last entry writes no entry record: its stale bytes stay in
  // the file, only the count in the header drops.
  const uint32_t entries =
      rd_u32(Read(kAddrFileName).data() + addr_file::descriptor(addr_file::kEntries) + addr_file::kOffset);
  std::vector<uint8_t> before = Read(kAddrFileName);
  EXPECT_EQ(tmq_ud_addr_DeleteEntry(3), 3);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  std::vector<uint8_t> after = Read(kAddrFileName);
  ASSERT_EQ(after.size(), before.size());
  // Compares from the first entry record to the end of the file, so a rewritten record with
  // different bytes would be noticed.
  EXPECT_TRUE(std::equal(after.begin() + entries, after.end(), before.begin() + entries));
  EXPECT_EQ(rd_i16(after.data() + addr_file::descriptor(addr_file::kEntries) + addr_file::kCount), 3);
  Reload();
  ASSERT_EQ(tmq_ud_addr_GetCount(1), 3);
  EXPECT_EQ(S().entries[2].y, 123);
  EXPECT_EQ(S().entries[2].x, 3 * 5000);
}

TEST_F(AddressBook, DeletingTheEntriesOfACategoryWithTheCategory) {
  tmq_ud_addr_Load();
  // The last round adds a third category and replaces its entry with "Kept" in {1, 2}. Of the
  // three entries it is the only one outside category 0.
  for (auto list : {std::vector<int16_t>{0}, std::vector<int16_t>{0, 1}, std::vector<int16_t>{1}}) {
    TmqAddressEntry e = Entry(u"E", 0, 0, list);
    if (list.size() == 1 && list[0] == 1) {
      AddCategories({u"c2"});
      e = Entry(u"Kept", 0, 0, {1, 2});
    }
    ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  }
  // Set directly because added records have no identifier. The second entry keeps 0, and its
  // deletion leaves no trace in the list of deleted identifiers, so the count there is 1 for two
  // deleted entries.
  S().entries[0].recordId = 41;
  S().categories[0].recordId = 42;
  // With 1 as the second argument the category goes together with its entries. "Kept" then moves
  // from slot 2 to slot 0, and its {1, 2} becomes {0, 1} as the later categories move down.
  ASSERT_EQ(tmq_ud_addr_DeleteCategoryEntries(0, 1), 0);
  ASSERT_EQ(tmq_ud_addr_GetCount(1), 1);
  EXPECT_EQ(Name(S().entries[0].name), u"Kept");
  EXPECT_EQ(Categories(0), (std::vector<int16_t>{0, 1}));
  EXPECT_EQ(tmq_ud_addr_GetCategoryCount(), 2);
  EXPECT_EQ(Name(S().categories[0].name), u"加油停车");
  ASSERT_EQ(S().deletedEntryCount, 1);
  EXPECT_EQ(S().deletedEntryIds[0], 41u);
  ASSERT_EQ(S().deletedCategoryCount, 1);
  EXPECT_EQ(S().deletedCategoryIds[0], 42u);
  EXPECT_EQ(tmq_ud_addr_DeleteCategoryEntries(7, 0), 39);
  // The deleted ids are saved and read back.
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  Reload();
  ASSERT_EQ(S().deletedEntryCount, 1);
  EXPECT_EQ(S().deletedEntryIds[0], 41u);
  // The entry that moved into slot 0 was written although the run marked
  // before the deletion reached past the new count.
  ASSERT_EQ(tmq_ud_addr_GetCount(1), 1);
  EXPECT_EQ(Name(S().entries[0].name), u"Kept");
  EXPECT_FALSE(Exists(std::string(kAddrFileName) + ".bad"));
}

// A current-form file with given versions and record sizes, each section
// holding `count` records (more than the store's capacity when asked).
std::vector<uint8_t> BuildFile(uint32_t versionB, size_t entrySize, size_t categorySize,
                               const std::vector<TmqAddressEntry>& entries,
                               const std::vector<TmqAddressCategory>& categories) {
  // The header comes first, then the categories, then the entries, with no spare slots between
  // them.
  const size_t head = 212;
  std::vector<uint8_t> cat(categories.size() * categorySize), ent(entries.size() * entrySize);
  for (size_t i = 0; i < categories.size(); ++i) {
    uint8_t full[72];
    tmq_ud_addr_EncodeCategory(categories[i], full);
    if (categorySize == 72) {
      std::memcpy(&cat[i * 72], full, 72);
    } else {  // name, recordId, modified
      // The 60-byte category lacks the 12 bytes that the 72-byte one has between name and
      // identifier. The name keeps its place, the identifier moves from 52 to 40 and the stamp
      // from 56 to 44.
      std::memcpy(&cat[i * 60], full, 40);
      std::memcpy(&cat[i * 60 + 40], full + 52, 4);
      std::memcpy(&cat[i * 60 + 44], full + 56, 16);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t full[256];
    tmq_ud_addr_EncodeEntry(entries[i], full);
    // A size of 252 copies the record without its last 4 bytes, which is how the earlier versions
    // stored an entry.
    std::memcpy(&ent[i * entrySize], full, entrySize);
  }
  std::vector<uint8_t> file(head + cat.size() + ent.size());
  uint8_t* h = file.data();
  // Fills in one section's descriptor: count, capacity, offset, length and digest. The capacity
  // equals the count, and an empty section keeps a zeroed digest.
  auto descr = [&](addr_file::Section s, size_t n, uint32_t offset, const std::vector<uint8_t>& bytes) {
    uint8_t* d = h + addr_file::descriptor(s);
    wr_i16(d + addr_file::kCount, static_cast<int16_t>(n));
    wr_i16(d + addr_file::kCapacity, static_cast<int16_t>(n));
    wr_u32(d + addr_file::kOffset, offset);
    wr_u32(d + addr_file::kBytes, static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) tmq_util_Md5(bytes.data(), static_cast<int32_t>(bytes.size()), d + addr_file::kDigest);
  };
  // The sections of deleted identifiers are empty, so each has the same offset as the section that
  // follows it.
  descr(addr_file::kDeletedCategories, 0, head, {});
  descr(addr_file::kCategories, categories.size(), head, cat);
  descr(addr_file::kDeletedEntries, 0, static_cast<uint32_t>(head + cat.size()), {});
  descr(addr_file::kEntries, entries.size(), static_cast<uint32_t>(head + cat.size()), ent);
  std::copy(cat.begin(), cat.end(), file.begin() + head);
  std::copy(ent.begin(), ent.end(), file.begin() + static_cast<long>(head + cat.size()));
  tmq_ud_BuildHeader(h, "ZCloud AddressBook", 212, 1, versionB);
  return file;
}

TmqAddressCategory Category(const char16_t* name) {
  TmqAddressCategory c{};
  tmq_ud_addr_CopyName(c.name, name);
  // A fixed identifier that is not zero, so that EarlierVersionsAreWidenedAndRewritten can see it
  // survive the change of record size.
  c.recordId = 9;
  return c;
}

TEST_F(AddressBook, EarlierVersionsAreWidenedAndRewritten) {
  for (uint32_t version : {0u, 1u}) {
    SCOPED_TRACE(version);
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, u"Old place");
    e.x = 5;
    e.categories[0] = 0;
    addr_flags::set_category_count(e, 1);
    Write(kAddrFileName, BuildFile(version, 252, version == 0 ? 60 : 72, {e}, {Category(u"Mine")}));
    Reload();
    ASSERT_EQ(tmq_ud_addr_GetCount(1), 1);
    // The entry was built with a stamp of 0, so the 1 is given by the load.
    EXPECT_EQ(S().entries[0].changeStamp, 1u);
    EXPECT_EQ(Name(S().entries[0].name), u"Old place");
    ASSERT_EQ(tmq_ud_addr_GetCategoryCount(), 1);
    EXPECT_EQ(Name(S().categories[0].name), u"Mine");
    EXPECT_EQ(S().categories[0].recordId, 9u);
    const std::vector<uint8_t> now = Read(kAddrFileName);
    ASSERT_EQ(now.size(), FileLength());
    EXPECT_EQ(tmq_ud_CheckHeader(now.data(), "ZCloud AddressBook", 212, 1, 2), 1) << "rewritten in the current form";
  }
}

TEST_F(AddressBook, MoreEntriesThanTheCapacityAreCutWhenTheirDigestHolds) {
  std::vector<TmqAddressEntry> many(8);
  for (int i = 0; i < 8; ++i) {
    tmq_ud_addr_CopyName(many[i].name, u"P");
    many[i].x = i;
  }
  // The digest in this file covers all eight records, 2048 bytes, although only five fit into the
  // book. The load has to check the three it drops as well, and it keeps the first five in their
  // order.
  Write(kAddrFileName, BuildFile(2, 256, 72, many, {Category(u"A")}));
  Reload(5);
  ASSERT_EQ(tmq_ud_addr_GetCount(1), 5);
  EXPECT_EQ(S().entries[4].x, 4);
}

TEST_F(AddressBook, DamagedFilesAreKeptAsideAndReplacedByADefaultBook) {
  TmqAddressEntry e{};
  tmq_ud_addr_CopyName(e.name, u"X");
  const std::vector<uint8_t> good = BuildFile(2, 256, 72, {e}, {Category(u"A")});
  // The expected number of categories tells two outcomes apart: 2 when the book starts over with
  // its defaults, and 0 when the file was taken for a form the store does not know. The sound file
  // is 212 + 72 + 256 = 540 bytes, so flipping its last byte or cutting 10 bytes damages the entry
  // and leaves the header whole.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int categories;  // after loading
  } cases[] = {
      {"an entry byte flipped",
       [&] {
         auto b = good;
         b.back() ^= 1;
         return b;
       }(),
       2},
      {"cut inside the entries", std::vector<uint8_t>(good.begin(), good.end() - 10), 2},
      // The magic is there but not the whole header: read as a form the
      // store does not know, so the book starts without categories.
      {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), 0},
      {"an unknown version of the current kind", BuildFile(9, 256, 72, {e}, {}), 0},
      {"empty", {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the copy left by the case before, so that the check below sees what this load put
    // aside.
    std::filesystem::remove(Path(std::string(kAddrFileName) + ".bad"));
    Write(kAddrFileName, c.bytes);
    Reload();
    EXPECT_EQ(tmq_ud_addr_GetCount(1), 0);
    EXPECT_EQ(tmq_ud_addr_GetCategoryCount(), c.categories);
    EXPECT_EQ(Read(std::string(kAddrFileName) + ".bad"), c.bytes) << "the damaged file is kept aside";
    EXPECT_EQ(Read(kAddrFileName).size(), FileLength());
  }
}

TEST_F(AddressBook, AnInterruptedSaveLeavesTheFileAsItWas) {
  tmq_ud_addr_Load();
  TmqAddressEntry e = Entry(u"Kept", 1, 2);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  const std::vector<uint8_t> saved = Read(kAddrFileName);
  TmqAddressEntry f = Entry(u"Lost", 3, 4);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&f), 0);
  // Replaced only after one good save, so there is a complete file that the failing save could
  // spoil. Entry 0 is in that file and entry 1 is not, which is why the mark starts at 1.
  core_->portApi.write = udtest::HalfWrite;
  EXPECT_EQ(tmq_ud_addr_Save(), kUdWriteFailed);
  EXPECT_EQ(Read(kAddrFileName), saved);
  EXPECT_EQ(S().dirtyStart, 1) << "what was not written stays marked";
}

// ---- the older forms ----

std::vector<uint8_t> OldEntry(const char16_t* name, int16_t type, int16_t categoryId, const char16_t* reminder) {
  std::vector<uint8_t> b(216, 0);
  namespace f = addr_old_entry_field;
  wr_i32(&b[f::kX], 100);
  wr_i32(&b[f::kY], 200);
  char16_t text[20] = {};
  tmq_ud_addr_CopyName(text, name);
  tmq_ud_addr_WriteText(text, &b[f::kName]);
  wr_i16(&b[f::kType], type);
  wr_i16(&b[f::kCategoryId], categoryId);
  tmq_ud_addr_CopyName(text, reminder);
  tmq_ud_addr_WriteText(text, &b[f::kReminderText]);
  tmq_ud_addr_CopyName(text, u"first text");
  tmq_ud_addr_WriteText(text, &b[f::kText1]);
  return b;
}
// An older category is a 4-byte id followed by 20 name units of 2 bytes each, 44 bytes in all.
// Entries refer to the id, not to the position in the list.
std::vector<uint8_t> OldCategory(int32_t id, const char16_t* name) {
  std::vector<uint8_t> b(44, 0);
  wr_i32(&b[0], id);
  char16_t text[20] = {};
  tmq_ud_addr_CopyName(text, name);
  tmq_ud_addr_WriteText(text, &b[4]);
  return b;
}

TEST_F(AddressBook, DatedOlderFilesAreConverted) {
  std::vector<uint8_t> file(84, 0);
  std::strcpy(reinterpret_cast<char*>(file.data()), "Quelvard AddressBook parameter file");
  wr_i32(&file[44], 20081009);
  std::vector<uint8_t> cats, ents;
  for (auto c : {OldCategory(5, u"加油停车"), OldCategory(6, u"Friends"), OldCategory(7, u"Skipped")})
    cats.insert(cats.end(), c.begin(), c.end());
  // The ids 5, 6 and 7 belong to categories in this file and 99 to none. Category 5 has the name
  // of a default and becomes index 1, 6 is new and becomes index 2, and 7 is on the skipped list,
  // so its entry ends up without a category. The types 15, 14, 13, 10 and 1000 give the reminders
  // 1, 10, 9, 1 and 0, and type 1000 alone sets the mark for own text.
  const struct {
    int16_t type, category;
    int reminder;
    bool ownText;
    int16_t newCategory;  // -1: none
  } rows[] = {
      {15, 5, 1, false, 1}, {14, 6, 10, false, 2}, {13, 7, 9, false, -1}, {10, 99, 1, false, -1}, {1000, 6, 0, true, 2},
  };
  for (const auto& r : rows) {
    auto e = OldEntry(u"Place", r.type, r.category, u"Say this");
    ents.insert(ents.end(), e.begin(), e.end());
  }
  // The numbers start at byte 48 and fill the 84-byte head. Five entries of 216 bytes put the
  // categories at 84 + 1080 = 1164; their 132 bytes end at 1296, where the frequent places begin.
  wr_i32(&file[48 + 4], static_cast<int32_t>(std::size(rows)));
  wr_i32(&file[48 + 12], 84);
  wr_i32(&file[48 + 20], 3);
  wr_i32(&file[48 + 28], static_cast<int32_t>(84 + ents.size()));
  wr_i32(&file[48 + 32], static_cast<int32_t>(cats.size()));
  file.insert(file.end(), ents.begin(), ents.end());
  file.insert(file.end(), cats.begin(), cats.end());
  // Four frequent places follow the categories; the first is named.
  std::vector<uint8_t> frequent(4 * kAddrOldFrequentSize, 0);
  wr_i32(&frequent[often_old_item::kX], 300);
  wr_i32(&frequent[often_old_item::kY], 400);
  wr_u16(&frequent[often_old_item::kName], u'H');
  file.insert(file.end(), frequent.begin(), frequent.end());
  Write(kAddrFileName, file);
  // The store for frequent places has to be ready before the address book loads, because the
  // conversion hands the places over during that load. The skipped names are set before it for the
  // same reason.
  tmq_ud_often_Setup(8);
  tmq_ud_often_Load();
  static const char16_t skipped[1][20] = {u"Skipped"};
  ASSERT_EQ(tmq_ud_addr_SetSkippedCategories(skipped, 1), 0);
  tmq_ud_addr_Load();
  ASSERT_EQ(tmq_ud_addr_GetCategoryCount(), 3);
  EXPECT_EQ(Name(S().categories[2].name), u"Friends");
  ASSERT_EQ(tmq_ud_addr_GetCount(1), static_cast<int>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const TmqAddressEntry& e = S().entries[i];
    EXPECT_EQ(addr_flags::reminder_type(e), rows[i].reminder);
    EXPECT_EQ((e.flags & addr_flags::kOwnText) != 0, rows[i].ownText);
    EXPECT_EQ(Categories(static_cast<int32_t>(i)),
              rows[i].newCategory < 0 ? std::vector<int16_t>{} : std::vector<int16_t>{rows[i].newCategory});
    EXPECT_EQ(e.changeStamp, 1u);
    EXPECT_EQ(Name(e.extra1), u"first text");
  }
  EXPECT_EQ(Name(S().entries[0].reminderText), u"Say this");
  EXPECT_EQ(Name(S().entries[3].reminderText), u"") << "type 10 speaks no own text";
  uint8_t place[kOftenUsedCallerSize] = {};
  ASSERT_EQ(tmq_ud_often_GetItem(0, place), 0);
  EXPECT_EQ(rd_i32(place + often_item::kX), 300) << "the frequent places went to their store";
  EXPECT_EQ(rd_u16(place + often_item::kName), u'H');
  // This test set the store up itself, so it also releases it.
  tmq_ud_often_Release();
  EXPECT_EQ(tmq_ud_CheckHeader(Read(kAddrFileName).data(), "ZCloud AddressBook", 212, 1, 2), 1);
}

TEST_F(AddressBook, HeaderFormOlderFilesAreConvertedWhenTheirDigestsHold) {
  auto build = [](bool damage) {
    std::vector<uint8_t> ents = OldEntry(u"Home", 999, 1, u"x");
    std::vector<uint8_t> cats = OldCategory(1, u"Family");
    std::vector<uint8_t> file(160, 0);
    wr_u32(&file[20], 0x12F0A8Fu);
    std::strcpy(reinterpret_cast<char*>(&file[24]), "Quelvard AddrParams");
    wr_u32(&file[56], 1);
    wr_i32(&file[64], 1);
    wr_u32(&file[72], 160);
    tmq_util_Md5(ents.data(), static_cast<int32_t>(ents.size()), &file[80]);
    wr_i32(&file[96], 1);
    wr_u32(&file[104], static_cast<uint32_t>(160 + ents.size()));
    tmq_util_Md5(cats.data(), static_cast<int32_t>(cats.size()), &file[112]);
    file.insert(file.end(), ents.begin(), ents.end());
    file.insert(file.end(), cats.begin(), cats.end());
    // Byte 170 is byte 10 of the entry, as the head takes 160 bytes. The damage is done before the
    // digest over the file is computed below, so that one holds and only the entries' own digest
    // fails.
    if (damage) file[170] ^= 1;
    // Here the length covers the whole file, 160 + 216 + 44 = 420 bytes, and the digest runs from
    // byte 16 to the end. It is stored in the first 16 bytes and must be computed last.
    wr_u32(&file[16], static_cast<uint32_t>(file.size()));
    tmq_util_Md5(file.data() + 16, static_cast<int32_t>(file.size() - 16), file.data());
    return file;
  };
  Write(kAddrFileName, build(false));
  tmq_ud_addr_Load();
  ASSERT_EQ(tmq_ud_addr_GetCount(1), 1);
  EXPECT_EQ(addr_flags::reminder_type(S().entries[0]), 1) << "type 999";
  // The entry names category id 1, which the file calls "Family". Taken as an index, 1 would have
  // been the second default category, so the id must be looked up in the file's list.
  EXPECT_EQ(Categories(0), std::vector<int16_t>{2});
  EXPECT_EQ(Name(S().categories[2].name), u"Family");

  Write(kAddrFileName, build(true));  // the entries' digest no longer holds
  Reload();
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 0);
  EXPECT_EQ(tmq_ud_addr_GetCategoryCount(), 2);
}

TEST_F(AddressBook, ResetClearAndTheTable) {
  tmq_ud_addr_Load();
  TmqAddressEntry e = Entry(u"T", 1, 1);
  TmqAddressBookApi table{};
  tmq_ud_InstallAddressBookApi(&table);
  using AddFn = int (*)(TmqAddressEntry*);
  using CountFn = int32_t (*)(int32_t);
  using SaveFn = int (*)();
  // The slots hold untyped pointers, so each call casts to the signature of the function in that
  // slot. A wrong type here would compile and fail only when it runs.
  ASSERT_EQ(reinterpret_cast<AddFn>(table.slot[4])(&e), 0);
  EXPECT_EQ(reinterpret_cast<CountFn>(table.slot[6])(1), 1);
  EXPECT_EQ(reinterpret_cast<SaveFn>(table.slot[30])(), 0);
  EXPECT_EQ(table.slot[43], nullptr);
  using ImportFn = int (*)(const char*);
  EXPECT_EQ(reinterpret_cast<ImportFn>(table.slot[31])(Path("none.qvd").c_str()), 201);
  for (int slot = 0; slot < 56; ++slot) {
    if (slot == 43) continue;
    EXPECT_NE(table.slot[slot], nullptr) << slot;
  }
  // Clear reloads what was saved; reset empties the book and its file.
  ASSERT_EQ(tmq_ud_addr_AddEntry(&e), 0);
  EXPECT_EQ(tmq_ud_addr_Clear(), 0);
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 1);
  EXPECT_EQ(tmq_ud_addr_Reset(), 0);
  EXPECT_EQ(tmq_ud_addr_GetCategoryCount(), 0);
  // The reset left a valid file without categories. Defaults are given when the file is missing or
  // damaged, so this load does not bring them back.
  Reload();
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 0);
  EXPECT_EQ(tmq_ud_addr_GetCategoryCount(), 0) << "a reset book has no categories";
}

TEST_F(AddressBook, AStoreWithoutEntriesIsNotLaidOut) {
  // With an entry capacity of 0 the load writes no file, a save reports that the store is not
  // ready, and adding an entry reports a full book.
  Lay(0, 5, 5);
  tmq_ud_addr_Load();
  EXPECT_EQ(tmq_ud_addr_Save(), kUdNotReady);
  TmqAddressEntry e{};
  EXPECT_EQ(tmq_ud_addr_AddEntry(&e), kUdFull);
  EXPECT_FALSE(Exists(kAddrFileName));
}

}  // namespace
