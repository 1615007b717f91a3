// The address book's exchange: import files (current, earlier and older
// forms), copies, the compact image, exports for the cloud service and merges
// from it or from an address-book file.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "address_book_fixture.h"
#include "ud_fixture.h"
#include "userdata/addressbook/address_book.h"
#include "userdata/ud_status.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

using udtest::UdTest;
using Names = std::vector<std::u16string>;

// Name of the backup that an export leaves in the test folder when the book in memory differs from
// its file. CompactImageOutAndBackIn deletes it between two exports, so finding it again could
// only mean a second backup.
constexpr const char* kSharedBackup = "ZCloudTmp.qvd";

// Each test starts with a book of 6 entries, 4 categories and 3 categories per entry, laid over
// buffer_ and loaded from the test folder. The limits are small so that a handful of records
// overflows them. Tests fill the book either through the API, where adding an entry stamps it and
// clears its identifier, or through Hold, which stores records untouched. Calling Lay again drops
// what is in memory and reads the file, which is how the tests tell saved records from unsaved
// ones.
class AddressExchange : public UdTest {
 protected:
  // The base comes first because Lay loads the book and so needs the folder that UdTest provides.
  // With no file there yet, the load writes one and gives two default categories at indexes 0 and
  // 1, so the first category a test adds gets index 2.
  void SetUp() override {
    UdTest::SetUp();
    Lay(6, 4, 3);
  }
  void TearDown() override {
    // Released while buffer_ still exists, because the engine's book is laid out in it.
    tmq_ud_addr_Release();
    UdTest::TearDown();
  }
  // Keeps the limits in params_ so that ServiceImage can return to them. The layout releases the
  // old book and refills the buffer with zeros, so references to records taken before the call
  // must not be used after it. With load false the file is not read and the caller fills the book
  // itself.
  void Lay(int16_t entries, int16_t categories, int16_t perEntry, bool load = true) {
    params_ = {entries, categories, perEntry};
    udtest::LayAddressBook(buffer_, params_, load);
  }
  TmqAddressBookState& S() { return *tmq_ud_addr_GetState(); }

  // All entries share y = 5000, so the distance between two of them depends on x alone: x 1 and x
  // 500 are 499 units apart. An id of 0 stands for a record that has no identifier yet. The
  // category list is copied without a bound, so callers must keep it within the record's array.
  static TmqAddressEntry Entry(const char16_t* name, int32_t x, std::vector<int16_t> categories = {},
                               uint32_t id = 0, const char* stamp = "20240101120000") {
    TmqAddressEntry e{};
    tmq_ud_addr_CopyName(e.name, name);
    e.x = x;
    e.y = 5000;
    for (size_t i = 0; i < categories.size(); ++i) e.categories[i] = categories[i];
    addr_flags::set_category_count(e, static_cast<int>(categories.size()));
    e.recordId = id;
    std::memset(e.modified, 0, sizeof e.modified);
    // Copies at most the size of the field, so a stamp that fills it would have no terminator.
    std::memcpy(e.modified, stamp, strnlen(stamp, sizeof e.modified));
    return e;
  }
  static TmqAddressCategory Category(const char16_t* name, uint32_t id = 0, const char* stamp = "20240101120000") {
    TmqAddressCategory c{};
    tmq_ud_addr_CopyName(c.name, name);
    c.recordId = id;
    std::strncpy(c.modified, stamp, sizeof c.modified);
    return c;
  }
  // Puts the records into the book as they are (identifiers and stamps kept).
  void Hold(const std::vector<TmqAddressCategory>& categories, const std::vector<TmqAddressEntry>& entries) {
    // Writes straight into the engine's arrays because adding an entry through the API would clear
    // its identifier and set its stamp. There is no capacity check here: the lists must fit the
    // limits last given to Lay. Records beyond the new counts stay in the arrays but no longer
    // belong to the book.
    for (size_t i = 0; i < categories.size(); ++i) S().categories[i] = categories[i];
    S().categoryCount = static_cast<int16_t>(categories.size());
    for (size_t i = 0; i < entries.size(); ++i) S().entries[i] = entries[i];
    S().entryCount = static_cast<int16_t>(entries.size());
    // Direct writes are not noticed by the store. Without this mark a save could find nothing
    // changed and write nothing.
    tmq_ud_addr_MarkDirty(&S(), kAddrMarkEverything, 0);
  }
  // Returns the names in book order, so comparisons against it check the slot of each record as
  // well as its presence.
  Names EntryNames() {
    Names out;
    for (int i = 0; i < S().entryCount; ++i) out.push_back(S().entries[i].name);
    return out;
  }
  Names CategoryNames() {
    Names out;
    for (int i = 0; i < S().categoryCount; ++i) out.push_back(S().categories[i].name);
    return out;
  }
  std::vector<int16_t> CategoriesOf(const TmqAddressEntry& e) {
    return std::vector<int16_t>(e.categories, e.categories + addr_flags::category_count(e));
  }
  // What the service would send: the book's records in the synchronisation
  // form, with `live` (the identifiers the other side holds) as the third
  // section. Built by the export itself over a book holding those records;
  // what the local book held in memory only is lost.
  std::vector<uint8_t> ServiceImage(const std::vector<TmqAddressCategory>& categories,
                                    const std::vector<TmqAddressEntry>& entries, const std::vector<uint32_t>& live) {
    // A copy is needed because the Lay on the next line overwrites params_.
    const TmqAddressBookParams params = params_;
    // Room for 20 entries and 10 categories lets the image carry more than the local book can
    // take. The tests for a merge that does not fit depend on this.
    Lay(20, 10, 3, false);
    Hold(categories, entries);
    // The export writes the list of deleted entries as its third section. Filling that list with
    // live identifiers therefore gives the section the content that the service would send.
    for (size_t i = 0; i < live.size(); ++i) S().deletedEntryIds[i] = live[i];
    S().deletedEntryCount = static_cast<int16_t>(live.size());
    // The size goes into the export as the room available and comes back as the length used. The
    // resize below trims the image to it, so that its last byte is real content; a test flips that
    // byte to break a digest.
    uint32_t size = tmq_ud_addr_GetExportSize(0);
    std::vector<uint8_t> image(size);
    EXPECT_EQ(tmq_ud_addr_ExportPart(0, nullptr, image.data(), &size), 0);
    image.resize(size);
    // The local book again, as its file holds it.
    Lay(params.entryCapacity, params.categoryCapacity, params.categoriesPerEntry);
    return image;
  }

  TmqAddressBookParams params_{};
  std::vector<uint8_t> buffer_;
};

// Builds one entry record of the older forms at fixed coordinates, field by field at its byte
// offsets. The older record holds a single category id instead of a list, and the id is what the
// tests vary.
std::vector<uint8_t> OldEntry(const char16_t* name, int16_t categoryId) {
  std::vector<uint8_t> b(kAddrOldEntrySize, 0);
  namespace f = addr_old_entry_field;
  wr_i32(&b[f::kX], 700);
  wr_i32(&b[f::kY], 800);
  char16_t text[kAddrNameUnits] = {};
  tmq_ud_addr_CopyName(text, name);
  tmq_ud_addr_WriteText(text, &b[f::kName]);
  wr_i16(&b[f::kType], 15);
  wr_i16(&b[f::kCategoryId], categoryId);
  return b;
}

TEST_F(AddressExchange, CopiesOpenAsImportFilesAndAreReadEntryByEntry) {
  ASSERT_EQ(tmq_ud_addr_AddCategory(u"Friends", nullptr), 0);  // index 2 after the two defaults
  TmqAddressEntry a = Entry(u"Harbour", 1, {0, 2}), b = Entry(u"Hills", 2, {1});
  ASSERT_EQ(tmq_ud_addr_AddEntry(&a), 0);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&b), 0);
  const std::string copy = Path("card.qvd");
  ASSERT_EQ(tmq_ud_addr_SaveAs(copy.c_str()), 0);

  // Another book with only "Friends" (and a category of its own before it).
  ASSERT_EQ(tmq_ud_addr_Reset(), 0);
  // The reset removed the default categories too, so "Work" gets index 0 and "Friends" index 1. In
  // the copy "Friends" is index 2, which makes a mapping by name distinguishable from one by
  // index: {0, 2} in the copy has to come back as {1}.
  ASSERT_EQ(tmq_ud_addr_AddCategory(u"Work", nullptr), 0);
  ASSERT_EQ(tmq_ud_addr_AddCategory(u"Friends", nullptr), 0);
  EXPECT_EQ(tmq_ud_addr_GetImportCount(), -1) << "no import file yet";
  ASSERT_EQ(tmq_ud_addr_ImportOldFile(copy.c_str()), 0);
  EXPECT_EQ(tmq_ud_addr_GetImportCount(), 2);
  EXPECT_EQ(tmq_ud_addr_GetImportCategoryCount(), 3);
  TmqAddressEntry out{};
  ASSERT_EQ(tmq_ud_addr_ReadImportEntry(1, 0, &out), 0);
  EXPECT_EQ(std::u16string(out.name), u"Harbour");
  EXPECT_EQ(CategoriesOf(out), std::vector<int16_t>{1}) << "mapped by name; the missing category dropped";
  ASSERT_EQ(tmq_ud_addr_ReadImportEntry(1, 1, &out), 0);
  EXPECT_TRUE(CategoriesOf(out).empty()) << "none of its categories is in the book";
  ASSERT_EQ(tmq_ud_addr_ReadImportEntry(0, 0, &out), 0);
  EXPECT_TRUE(CategoriesOf(out).empty()) << "without mapping there are no categories";
  EXPECT_EQ(tmq_ud_addr_ReadImportEntry(1, 2, &out), kUdBadArgument);
  EXPECT_EQ(tmq_ud_addr_ReadImportEntry(1, 0, nullptr), kUdBadArgument);
  EXPECT_EQ(tmq_ud_addr_GetCount(1), 0) << "reading does not change the book";
  char16_t name[kAddrNameUnits] = {};
  ASSERT_EQ(tmq_ud_addr_ReadImportCategory(2, name, kAddrNameUnits), 0);
  EXPECT_EQ(std::u16string(name), u"Friends");
  ASSERT_EQ(tmq_ud_addr_ReadImportCategory(2, name, 3), 0);
  EXPECT_EQ(std::u16string(name), u"Fr") << "two units and the terminator";
  EXPECT_EQ(tmq_ud_addr_ReadImportCategory(3, name, 5), kUdBadArgument);
  EXPECT_EQ(tmq_ud_addr_ReadImportCategory(0, name, 0), kUdBadArgument);

  // A copy whose entries fail their digest stays open with no entries.
  ASSERT_EQ(tmq_ud_addr_ImportOldFile(nullptr), 0);
  std::vector<uint8_t> bad = Read("card.qvd");
  // The offset comes from the file's own header, so the flipped byte falls in the first entry's
  // name and the category section before it stays intact.
  const TmqUdSection entries = tmq_ud_ReadSection(bad.data(), kAddrHeaderLength,
                                                  addr_file::descriptor(addr_file::kEntries));
  bad[entries.offset + addr_entry_field::kName] ^= 1;
  Write("card.qvd", bad);
  // The call reports an error and still leaves a file open: the count is 0 here, not the -1 seen
  // before the first import. The failed open that follows ends that state, and reads then return
  // 1.
  EXPECT_EQ(tmq_ud_addr_ImportOldFile(copy.c_str()), kUdNotOfKind);
  EXPECT_EQ(tmq_ud_addr_GetImportCount(), 0);
  EXPECT_EQ(tmq_ud_addr_ImportOldFile(Path("none.qvd").c_str()), kUdOpenFailed);
  EXPECT_EQ(tmq_ud_addr_ReadImportEntry(1, 0, &out), 1) << "no import file is open";
  EXPECT_EQ(tmq_ud_addr_ReadImportCategory(0, name, 5), 1);
}

// Older files, with their forms' ways of naming categories, become current
// files at their paths (written whole or not at all) and are read from there.
TEST_F(AddressExchange, OlderFormFilesAreRewrittenAtTheirPathAndRead) {
  std::vector<uint8_t> entries;
  // The category ids are 0, 1 and 7. The book has only categories 0 and 1, so the third entry's id
  // matches nothing.
  for (auto e : {OldEntry(u"One", 0), OldEntry(u"Two", 1), OldEntry(u"Three", 7)})
    entries.insert(entries.end(), e.begin(), e.end());
  struct Form {
    const char* label;
    std::vector<uint8_t> head;
  };
  // The first older form is known by a text at the start and a number at byte 44. It gives the
  // entry count at byte 56 and the offset of the entries at byte 60, here 100, directly after the
  // head. It has no digest.
  std::vector<uint8_t> named(100, 0);
  std::strcpy(reinterpret_cast<char*>(named.data()), "Quelvard Navi Address");
  wr_u32(&named[44], 0xBF4EE53u);
  wr_i32(&named[56], 3);
  wr_u32(&named[60], 100);
  std::vector<uint8_t> headed(100, 0);
  wr_u32(&headed[20], 0x12F0A8Fu);  // the older header's magic
  wr_u32(&headed[56], 1);
  wr_i32(&headed[72], 3);
  wr_u32(&headed[76], 100);
  // The digest of the entries takes up the last 16 bytes of the 100-byte head, from 84 to 99.
  tmq_util_Md5(entries.data(), static_cast<int32_t>(entries.size()), &headed[84]);
  wr_u32(&headed[16], 100);  // the older header's own digest covers the header
  // Must come after all other header fields are set, because it covers bytes 16 to 99, including
  // the entries' digest. The result goes into bytes 0 to 15, which it does not cover.
  tmq_util_Md5(headed.data() + 16, 84, headed.data());
  for (Form form : {Form{"named", named}, Form{"header", headed}}) {
    SCOPED_TRACE(form.label);
    std::vector<uint8_t> file = form.head;
    file.insert(file.end(), entries.begin(), entries.end());

    Write("old.qvd", file);
    ASSERT_EQ(tmq_ud_addr_ImportOldFile(Path("old.qvd").c_str()), 0);
    EXPECT_EQ(tmq_ud_CheckHeader(Read("old.qvd").data(), "ZCloud AddressBook", 212, 1, 2), 1)
        << "the file is now of the current form";
    ASSERT_EQ(tmq_ud_addr_GetImportCount(), 3);
    EXPECT_EQ(tmq_ud_addr_GetImportCategoryCount(), 2) << "the book's own categories";
    const struct {
      const char16_t* name;
      std::vector<int16_t> categories;
    } rows[] = {{u"One", {0}}, {u"Two", {1}}, {u"Three", {}}};
    for (int16_t i = 0; i < 3; ++i) {
      TmqAddressEntry out{};
      ASSERT_EQ(tmq_ud_addr_ReadImportEntry(1, i, &out), 0);
      EXPECT_EQ(std::u16string(out.name), rows[i].name);
      EXPECT_EQ(CategoriesOf(out), rows[i].categories) << "an older id that is not a category index gives none";
      EXPECT_EQ(out.x, 700);
    }
    EXPECT_EQ(tmq_ud_addr_GetCount(1), 0);
  }
  // The header form's entry digest must hold; the file is left as it was.
  std::vector<uint8_t> file = headed;
  file.insert(file.end(), entries.begin(), entries.end());
  // Byte 150 is byte 50 of the first entry, as the head takes 100 bytes. The header's own digest
  // covers only the head and still holds, so the refusal comes from the entries' digest.
  file[150] ^= 1;
  Write("old.qvd", file);
  EXPECT_EQ(tmq_ud_addr_ImportOldFile(Path("old.qvd").c_str()), kUdNotOfKind);
  EXPECT_EQ(Read("old.qvd"), file);
  Write("junk.qvd", std::vector<uint8_t>(300, 0x5A));
  EXPECT_EQ(tmq_ud_addr_ImportOldFile(Path("junk.qvd").c_str()), kUdNotOfKind);
  // A count the file cannot hold is refused before anything is allocated.
  std::vector<uint8_t> huge = named;
  // This count times the record size does not fit in 32 bits, and the file has no entry bytes at
  // all.
  wr_i32(&huge[56], 0x7FFFFFFF);
  Write("huge.qvd", huge);
  EXPECT_EQ(tmq_ud_addr_ImportOldFile(Path("huge.qvd").c_str()), kUdReadFailed);
}

TEST_F(AddressExchange, CompactImageOutAndBackIn) {
  ASSERT_EQ(tmq_ud_addr_AddCategory(u"Friends", nullptr), 0);
  TmqAddressEntry a = Entry(u"Harbour", 1, {2}), b = Entry(u"Hills", 2);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&a), 0);
  ASSERT_EQ(tmq_ud_addr_AddEntry(&b), 0);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  const int32_t size = tmq_ud_addr_GetFileSize();
  // The compact image holds only the records in use: 212 + 216 + 512 = 940 bytes. The stored file
  // has room for the full capacity of 6 entries and 4 categories and is larger.
  EXPECT_EQ(size, 212 + 3 * 72 + 2 * 256);
  std::vector<uint8_t> image(static_cast<size_t>(size));
  int32_t small = size - 1;
  EXPECT_EQ(tmq_ud_addr_ExportToBuffer(image.data(), &small, nullptr), kUdBadArgument);
  int32_t got = size;
  uint32_t crc = 0;
  ASSERT_EQ(tmq_ud_addr_ExportToBuffer(image.data(), &got, &crc), 0);
  EXPECT_EQ(got, size);
  EXPECT_EQ(crc, static_cast<uint32_t>(::crc32(0, image.data(), static_cast<uInt>(image.size()))));
  EXPECT_EQ(tmq_ud_CheckHeader(image.data(), "ZCloud AddressBook", 212, 1, 2), 1);
  // Entries added through the API have identifier 0, so these were assigned by the export. That
  // change after the save is also why memory no longer matched the file.
  for (int i = 0; i < S().entryCount; ++i) EXPECT_NE(S().entries[i].recordId, 0u) << "identifiers given";
  for (int i = 0; i < S().categoryCount; ++i) EXPECT_NE(S().categories[i].recordId, 0u);
  EXPECT_TRUE(Exists(kSharedBackup)) << "memory differed from the file: backed up first";
  // No change since: a second export backs nothing up again.
  std::remove(Path(kSharedBackup).c_str());
  ASSERT_EQ(tmq_ud_addr_ExportToBuffer(image.data(), &got, nullptr), 0);
  EXPECT_FALSE(Exists(kSharedBackup));
  // Read now because the Hold below overwrites the entry, and the older local copy needs the same
  // identifier to be matched.
  const uint32_t harbour = S().entries[0].recordId;

  // The image is the authority: a local entry with an identifier it does not
  // carry goes, one without an identifier stays, a newer image entry wins.
  Hold({Category(u"Friends", S().categories[2].recordId), Category(u"Own")},
       {Entry(u"Old harbour", 1, {0}, harbour, "20230101000000"), Entry(u"Gone", 9, {}, 4242), Entry(u"Mine", 3)});
  // "Old harbour" is matched by identifier and replaced in slot 0 by the newer "Harbour". "Gone"
  // drops out, "Mine" moves up to slot 1 and "Hills" is appended. "Friends" is index 2 in the
  // image but 0 here, so Harbour's {2} becomes {0}. The two default categories are appended, which
  // fills the book's 4 places exactly.
  ASSERT_EQ(tmq_ud_addr_LoadFromBuffer(image.data(), static_cast<uint32_t>(image.size())), 0);
  EXPECT_EQ(EntryNames(), (Names{u"Harbour", u"Mine", u"Hills"}));
  EXPECT_EQ(CategoryNames(), (Names{u"Friends", u"Own", u"吃喝玩乐", u"加油停车"}));
  EXPECT_EQ(CategoriesOf(S().entries[0]), std::vector<int16_t>{0}) << "through the matched category";
  EXPECT_FALSE(S().entries[0].flags & addr_flags::kChanged);
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  Lay(6, 4, 3);
  EXPECT_EQ(EntryNames(), (Names{u"Harbour", u"Mine", u"Hills"})) << "the caller's save keeps it";

  std::vector<uint8_t> bad = image;
  bad.back() ^= 1;
  EXPECT_EQ(tmq_ud_addr_LoadFromBuffer(bad.data(), static_cast<uint32_t>(bad.size())), kUdCheckFailed);
  EXPECT_EQ(tmq_ud_addr_LoadFromBuffer(image.data(), 100), kUdBadArgument);
  EXPECT_EQ(tmq_ud_addr_LoadFromBuffer(nullptr, 300), kUdBadArgument);
  bad = image;
  // Version 6 is what the service export carries, as ServiceExportAndMerge checks. The compact
  // form is version 2, and this call takes no other kind in its place.
  wr_u32(&bad[kUdHeaderVersionB], 6);
  EXPECT_EQ(tmq_ud_addr_LoadFromBuffer(bad.data(), static_cast<uint32_t>(bad.size())), kUdNotOfKind);
  EXPECT_EQ(EntryNames(), (Names{u"Harbour", u"Mine", u"Hills"})) << "refused images change nothing";
}

TEST_F(AddressExchange, ServiceExportAndMerge) {
  // The second argument selects how the first is read: 0 means the pointer value itself is a
  // stamp, a positive number is the length of an image in memory, and -1 marks a path to a file. A
  // null pointer with 0 is refused.
  EXPECT_EQ(tmq_ud_addr_ImportMerge(nullptr, 0), kUdBadArgument);
  EXPECT_EQ(tmq_ud_addr_ImportMerge(reinterpret_cast<const void*>(intptr_t{5}), 0), 0);
  EXPECT_EQ(tmq_ud_GetSyncWords(&S().sync.job).word[0], 5u) << "a bare stamp becomes word 0";

  // The other side holds 22 (newer, in another category) and a new place.
  const std::vector<uint8_t> image =
      ServiceImage({Category(u"Friends", 11), Category(u"Trips", 12)},
                   {Entry(u"Shared", 3, {1}, 22, "20250101000000"), Entry(u"Beach", 40, {0, 1}, 23)}, {22, 23});
  Hold({Category(u"Friends", 11)},
       {Entry(u"Kept", 1, {0}, 0), Entry(u"Dropped", 2, {}, 21), Entry(u"Shared", 3, {}, 22, "20240101000000")});
  // Identifier 21 is not among the live ones {22, 23}, so "Dropped" goes. "Shared" is replaced
  // because 2025 is later than 2024, and "Beach" is appended. "Friends" matches by identifier 11
  // and "Trips" is added at index 1, so the image's category indexes happen to stay the same.
  ASSERT_EQ(tmq_ud_addr_ImportMerge(image.data(), static_cast<int32_t>(image.size())), 0);
  EXPECT_EQ(EntryNames(), (Names{u"Kept", u"Shared", u"Beach"})) << "an entry with id 0 is never deleted so";
  EXPECT_EQ(CategoryNames(), (Names{u"Friends", u"Trips"}));
  EXPECT_EQ(CategoriesOf(S().entries[1]), std::vector<int16_t>{1});
  EXPECT_EQ(CategoriesOf(S().entries[2]), (std::vector<int16_t>{0, 1}));
  Lay(6, 4, 3);
  EXPECT_EQ(EntryNames(), (Names{u"Kept", u"Shared", u"Beach"})) << "the merge wrote the file";

  // A merge that would not fit changes nothing.
  std::vector<TmqAddressEntry> many;
  // The book holds 3 entries, and 5 new ones would make 8 where 6 fit. The identifiers from 100 up
  // match no local entry, so none of them can replace one.
  for (int i = 0; i < 5; ++i) many.push_back(Entry((u"New" + std::u16string(1, char16_t(u'a' + i))).c_str(), 100 * i,
                                                   {}, 100 + static_cast<uint32_t>(i)));
  const std::vector<uint8_t> tooMany = ServiceImage({}, many, {22, 23});
  EXPECT_EQ(tmq_ud_addr_ImportMerge(tooMany.data(), static_cast<int32_t>(tooMany.size())), kUdFull);
  std::vector<TmqAddressCategory> cats;
  // Five new names beside "Friends" and "Trips" would need 7 categories where 4 fit. The merge
  // reports this with 79, not with the code for too many entries.
  for (int i = 0; i < 5; ++i) cats.push_back(Category((u"C" + std::u16string(1, char16_t(u'a' + i))).c_str()));
  const std::vector<uint8_t> tooManyCategories = ServiceImage(cats, {}, {22, 23});
  EXPECT_EQ(tmq_ud_addr_ImportMerge(tooManyCategories.data(), static_cast<int32_t>(tooManyCategories.size())), 79);
  EXPECT_EQ(EntryNames(), (Names{u"Kept", u"Shared", u"Beach"}));
  std::vector<uint8_t> bad = image;
  bad.back() ^= 1;
  EXPECT_EQ(tmq_ud_addr_ImportMerge(bad.data(), static_cast<int32_t>(bad.size())), kUdCheckFailed);

  // Exports of what changed since the last upload: nothing, then one edit.
  EXPECT_EQ(tmq_ud_addr_ExportPart(0, "", nullptr, nullptr), kUdNothing);
  // Taken while nothing has changed, this size still serves for the export after the edit below.
  // Room one byte short of it is refused even though there is nothing to send yet.
  uint32_t size = tmq_ud_addr_GetExportSize(0);
  std::vector<uint8_t> out(size);
  uint32_t tooSmall = size - 1;
  EXPECT_EQ(tmq_ud_addr_ExportPart(0, "", out.data(), &tooSmall), kUdBadArgument);
  // Editing takes a whole record, so the change is made on a copy of the current one to keep the
  // other fields.
  TmqAddressEntry edited = S().entries[0];
  tmq_ud_addr_CopyName(edited.name, u"Kept too");
  ASSERT_EQ(tmq_ud_addr_EditEntry(0, &edited), 0);
  ASSERT_EQ(tmq_ud_addr_ExportPart(0, "", nullptr, nullptr), 0);
  ASSERT_EQ(tmq_ud_addr_ExportPart(0, "", out.data(), &size), 0);
  EXPECT_EQ(tmq_ud_CheckHeader(out.data(), "ZCloud AddressBook", 212, 1, 6), 1);
  const TmqUdSection sent = tmq_ud_ReadSection(out.data(), 212, addr_file::descriptor(addr_file::kEntries));
  ASSERT_EQ(sent.count, 1) << "only the changed entry";
  TmqAddressEntry e{};
  tmq_ud_addr_DecodeEntry(out.data() + sent.offset, kAddrEntrySize, &e);
  EXPECT_EQ(std::u16string(e.name), u"Kept too");
  EXPECT_NE(e.recordId, 0u) << "given an identifier before it goes out";
  // The export itself clears the mark; it does not wait for the upload to be reported as done.
  EXPECT_FALSE(S().entries[0].flags & addr_flags::kChanged);
  // A failed upload brings back what the file holds.
  ASSERT_EQ(tmq_ud_addr_SetSyncState(0), 0);
  EXPECT_EQ(EntryNames()[0], u"Kept too") << "the export wrote the file first";
  EXPECT_EQ(tmq_ud_addr_SetSyncState(1), 0);
}

TEST_F(AddressExchange, FileMergeGoesByNameAndMakesNamesUnique) {
  // This is the local book. It is saved under the book's own name first, because the other book is
  // then built in the same memory and written with SaveAs to a different path. The Lay after that
  // brings this one back.
  Hold({Category(u"Friends")}, {Entry(u"Home", 1, {0}, 31, "20240101000000"), Entry(u"Café", 2)});
  ASSERT_EQ(tmq_ud_addr_Save(), 0);
  // Another book: a newer "Home" nearby, a "Home" far away, a new category.
  Lay(6, 4, 3);
  Hold({Category(u"Trips"), Category(u"Friends")},
       {Entry(u"Home", 500, {1}, 77, "20250101000000"), Entry(u"Home", 90000, {0, 1}), Entry(u"Café", 2, {}, 0,
                                                                                                "20200101000000")});
  ASSERT_EQ(tmq_ud_addr_SaveAs(Path("other.qvd").c_str()), 0);
  Lay(6, 4, 3);
  const std::string path = Path("other.qvd");
  // The "Home" at x 500 is 499 units from the local one and newer, so it replaces it but takes
  // identifier 31, not 77. The one at 90000 is a different place and is renamed. The other "Café"
  // is at the same place but older, so the local one stays. "Friends" is index 1 there and 0 here,
  // which turns {1} into {0}.
  ASSERT_EQ(tmq_ud_addr_ImportMerge(path.c_str(), -1), 0);
  EXPECT_EQ(EntryNames(), (Names{u"Home", u"Café", u"Home(1)"}));
  EXPECT_EQ(S().entries[0].x, 500) << "the newer copy replaced it";
  EXPECT_EQ(S().entries[0].recordId, 31u) << "keeping the local identifier";
  EXPECT_EQ(S().entries[2].recordId, 0u);
  EXPECT_EQ(CategoryNames(), (Names{u"Friends", u"Trips"}));
  EXPECT_EQ(CategoriesOf(S().entries[0]), std::vector<int16_t>{0});
  EXPECT_EQ(CategoriesOf(S().entries[2]), (std::vector<int16_t>{0, 1}));
  EXPECT_TRUE(S().entries[2].flags & addr_flags::kChanged);
  EXPECT_EQ(tmq_ud_addr_ImportMerge(Path("none.qvd").c_str(), -1), kUdOpenFailed);
}

TEST_F(AddressExchange, RepeatedNamesGetNumberedSuffixes) {
  // A name holds 19 units and a terminator, so a suffix has to take the place of letters: 16
  // letters and the three units of "(1)" make 19 again. In the second row "Home(1)" is already
  // taken, so the repeated "Home" goes on to "Home(2)".
  const char16_t long19[] = u"ABCDEFGHIJKLMNOPQRS";
  const struct {
    Names in, out;
  } rows[] = {
      {{u"Home", u"Home", u"Home"}, {u"Home", u"Home(1)", u"Home(2)"}},
      {{u"Home", u"Home(1)", u"Home"}, {u"Home", u"Home(1)", u"Home(2)"}},
      {{long19, long19}, {long19, u"ABCDEFGHIJKLMNOP(1)"}},
      {{u"A", u"B"}, {u"A", u"B"}},
  };
  for (const auto& row : rows) {
    std::vector<TmqAddressEntry> entries;
    for (const auto& n : row.in) entries.push_back(Entry(n.c_str(), 1));
    Hold({}, entries);
    tmq_ud_addr_MakeNamesUnique(2);
    EXPECT_EQ(EntryNames(), row.out);
  }
}

}  // namespace
