// The store of frequently used places: defaults written when the file is
// missing, the round trip of places, damaged and short files, the older
// 112-byte form, a file with more places than the capacity, the view, swaps
// and their changed ranges, file images, export and merge, the places of an
// older address-book file, and a write cut short.
#include "userdata/often/often_used.h"

#include <zlib.h>

#include "core/api_tables.h"
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;
using namespace often_item;

namespace {

constexpr const char* kFile = "OffenUsedParams.qvd";
constexpr const char* kKindName = "Quelvard@ZCloud OffenUsed";

// One store item as raw bytes, in the layout of the often_item offsets. It starts zeroed, so a
// field a test does not write reads as an empty text, a zero number or no flags.
struct Place {
  uint8_t b[kOftenUsedItemSize] = {};
};

// Builds a place from name and position alone; number, flags, title and time text stay zero. A
// name is cut after 19 UTF-16 units.
Place Named(const std::u16string& name, int32_t x, int32_t y) {
  Place p;
  wr_i32(p.b + kX, x);
  wr_i32(p.b + kY, y);
  for (size_t i = 0; i < name.size() && i < 19; ++i) wr_u16(p.b + kName + 2 * i, name[i]);
  return p;
}

// Reads up to the first zero unit, or to the end of the field when it holds no zero, so a
// completely filled field is not read past.
std::u16string Text(const uint8_t* field) {
  std::u16string s;
  for (int i = 0; i < kOftenUsedTextUnits; ++i) {
    const char16_t c = rd_u16(field + 2 * i);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// A store file: the places in the given item size, `stored` of them, under a
// header of the given version B.
std::vector<uint8_t> FileOf(const std::vector<Place>& places, uint32_t versionB, size_t itemSize, int16_t capacity) {
  std::vector<uint8_t> f(kOftenUsedHeaderLength, 0);
  // Copies the leading itemSize bytes of each place: 112 drops the tail of the item and gives the
  // older form. itemSize must not exceed kOftenUsedItemSize, or the copy runs past the array.
  for (const Place& p : places) f.insert(f.end(), p.b, p.b + itemSize);
  const uint32_t size = uint32_t(places.size() * itemSize);
  wr_i16(f.data() + kUdFieldCount, int16_t(places.size()));
  // The capacity is passed apart from the number of places, so a header can state more places than
  // its capacity, such as ten in a file for 8.
  wr_i16(f.data() + kUdFieldCapacity, capacity);
  wr_u32(f.data() + kUdFieldOffset, kOftenUsedHeaderLength);
  wr_u32(f.data() + kUdFieldSize, size);
  tmq_util_Md5(f.data() + kOftenUsedHeaderLength, int32_t(size), f.data() + kUdFieldDigest);
  // Must come last: the header carries its own digest, so count, size and the digest of the places
  // have to be in position before it is built.
  tmq_ud_BuildHeader(f.data(), kKindName, kOftenUsedHeaderLength, 1, versionB);
  return f;
}

// The index means a slot, or a position in the view while one is built. A failed read is recorded
// without ending the test, and the place comes back zeroed.
Place Get(int32_t index) {
  Place p;
  EXPECT_EQ(tmq_ud_often_GetItem(index, p.b), 0) << index;
  return p;
}

// SetUp does not start the store: each test calls Start itself, so that it can first put a file on
// disk for the load to find.
class OftenUsedTest : public UdTest {
 protected:
  void Start(int16_t capacity = 8) {
    tmq_ud_often_Setup(capacity);
    tmq_ud_often_Load();
  }
  // Memory as the file holds it: the store reloaded from disk.
  void Reload() {
    // There is no WriteFile here, so what comes back is what earlier calls have put on disk.
    tmq_ud_often_Setup(8);
    tmq_ud_often_Load();
  }
  void TearDown() override {
    // The store is released first, while what the base fixture set up still exists. Some tests
    // have released it already, so a second release has to be harmless.
    tmq_ud_often_Release();
    UdTest::TearDown();
  }
};

}  // namespace

TEST_F(OftenUsedTest, MissingFileGivesTheDefaultRowWrittenAtOnce) {
  Start();
  // The count is the number of slots, set or not; the number of set places comes from BuildView.
  EXPECT_EQ(tmq_ud_often_GetCount(), 8);
  const std::u16string titles[8] = {u"家",        u"单位",      u"常用地点1", u"常用地点2",
                                    u"常用地点3", u"常用地点4", u"常用地点5", u"常用地点6"};
  for (int32_t i = 0; i < 8; ++i) {
    uint8_t full[kOftenUsedItemSize] = {};
    ASSERT_EQ(tmq_ud_often_GetItem(i, full), 0);
    EXPECT_EQ(Text(full + kTitle), titles[i]);
    // The whole flag word is compared, so a default place carries these two flags and no other.
    EXPECT_EQ(rd_u32(full + kFlags), kUnset | kChanged) << i;
  }
  EXPECT_EQ(tmq_ud_often_BuildView(), 0) << "no place is set";
  const std::vector<uint8_t> f = Read(kFile);
  // No WriteFile was called, so the load itself wrote the file: 128 bytes of header and 8 x 116 of
  // places, 1056 in all.
  ASSERT_EQ(f.size(), 128u + 8 * 116);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), kKindName, 128, 1, 1), 1);
  for (int32_t i = 0; i < 8; ++i) {
    // Numbers count from one and slots from zero: slot 0 carries number 1, which NumberToIndex
    // turns back into 0.
    EXPECT_EQ(rd_u32(f.data() + 128 + 116 * i + kNumber), uint32_t(i + 1));
    EXPECT_EQ(rd_u32(f.data() + 128 + 116 * i + kChangeStamp), 1u);
  }
  EXPECT_EQ(tmq_ud_often_NumberToIndex(1), 0);
}

TEST_F(OftenUsedTest, PlacesRoundTripThroughTheFile) {
  Start();
  Place home = Named(u"Casino", 26200000, 156000000);
  ASSERT_EQ(tmq_ud_often_SetItem(0, home.b), 0);
  Place shop = Named(u"Port", 26100000, 155900000);
  ASSERT_EQ(tmq_ud_often_SetItem(4, shop.b), 0);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  Reload();
  const Place got = Get(4);
  EXPECT_EQ(Text(got.b + kName), u"Port");
  EXPECT_EQ(rd_i32(got.b + kX), 26100000);
  EXPECT_EQ(rd_u32(got.b + kFlags) & kUnset, 0u);
  const std::vector<uint8_t> f = Read(kFile);
  // Named left the number zero, yet the file has 1: setting a place does not overwrite the slot's
  // own number.
  EXPECT_EQ(rd_u32(f.data() + 128 + kNumber), 1u);
  EXPECT_NE(f[128 + kModified], 0) << "a changed place carries its time text";
  EXPECT_GT(rd_u32(f.data() + 128 + kChangeStamp), 0u);
  // Counts the two set places, not the eight slots.
  EXPECT_EQ(tmq_ud_often_BuildView(), 2);
  // Neither a temporary file nor a .bad copy is left in the folder.
  EXPECT_EQ(Listing(), std::vector<std::string>{kFile});
  // A later write of one slot keeps the file's creation time text.
  tmq_ud_often_GetCount();  // drops the view
  // With the view of two places still built, index 4 would not mean slot 4. The name is the same
  // as before, so the new position is what makes this a change.
  Place moved = Named(u"Port", 1, 2);
  ASSERT_EQ(tmq_ud_often_SetItem(4, moved.b), 0);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  const std::vector<uint8_t> g = Read(kFile);
  EXPECT_EQ(std::memcmp(g.data() + kUdHeaderCreated, f.data() + kUdHeaderCreated, kUdTimeTextSize), 0);
  // Slot 4 starts at 128 + 4 x 116 = 592.
  EXPECT_EQ(rd_i32(g.data() + 128 + 4 * 116 + kX), 1);
}

// Each case must end the same way: the bytes found on disk are moved unchanged to the .bad name,
// and a valid file of defaults takes their place.
TEST_F(OftenUsedTest, UnreadableFilesAreKeptAsideAndReplacedByTheDefaults) {
  std::vector<Place> eight(8, Named(u"x", 1, 2));
  const std::vector<uint8_t> good = FileOf(eight, 1, 116, 8);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"header only half there", std::vector<uint8_t>(good.begin(), good.begin() + 64)});
  cases.push_back({"places cut short", std::vector<uint8_t>(good.begin(), good.end() - 50)});
  std::vector<uint8_t> badHeader = good;
  // Byte 30 lies within the 128-byte header, so the places and their digest stay intact and the
  // header check alone must refuse the file.
  badHeader[30] ^= 1;
  cases.push_back({"header digest broken", badHeader});
  std::vector<Place> ten(10, Named(u"y", 1, 2));
  std::vector<uint8_t> tenBroken = FileOf(ten, 1, 116, 8);
  // The flipped byte is the last of the tenth place, beyond the eight the store has room for. The
  // digest covers all ten, so the file must still be refused.
  tenBroken.back() ^= 1;
  cases.push_back({"more places than room, digest broken", tenBroken});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(kFile, c.bytes);
    Start();
    EXPECT_EQ(Read(kFile + std::string(".bad")), c.bytes) << "the damaged file is kept aside";
    EXPECT_EQ(Text(Get(0).b + kTitle), u"家");
    EXPECT_EQ(tmq_ud_CheckHeader(Read(kFile).data(), kKindName, 128, 1, 1), 1);
    // Clears the case away, so that a .bad file found in the next round comes from that round.
    tmq_ud_often_Release();
    std::filesystem::remove(Path(kFile + std::string(".bad")));
  }
}

TEST_F(OftenUsedTest, OlderFormIsWidenedAndWrittenBack) {
  std::vector<Place> places(8);
  for (int i = 0; i < 8; ++i) {
    // Every slot gets its own position, so reading the places with the wrong item size would show
    // up as a wrong x in slot 7.
    places[size_t(i)] = Named(u"old", 100 + i, 200 + i);
    wr_u32(places[size_t(i)].b + kNumber, uint32_t(i + 1));
  }
  // Version B 0 together with 112-byte items makes the older form; the current one is version B 1
  // with 116.
  Write(kFile, FileOf(places, 0, 112, 8));
  Start();
  EXPECT_EQ(rd_i32(Get(7).b + kX), 107);
  // The load alone has rewritten the file. Slot 7 moves from 128 + 7 x 112 = 912 to 128 + 7 x 116
  // = 940.
  const std::vector<uint8_t> f = Read(kFile);
  // The widened places get the same first change stamp as a fresh default row.
  EXPECT_EQ(rd_u32(f.data() + 128 + 7 * 116 + kChangeStamp), 1u);
  ASSERT_EQ(f.size(), 128u + 8 * 116);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), kKindName, 128, 1, 1), 1);
  EXPECT_EQ(rd_i32(f.data() + 128 + 7 * 116 + kX), 107);
}

TEST_F(OftenUsedTest, MorePlacesThanTheCapacityAreReadWhenAllCheck) {
  std::vector<Place> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(Named(u"p", i + 1, 1));
  // Count and capacity are both ten here, while the store is set up for eight.
  Write(kFile, FileOf(ten, 1, 116, 10));
  Start();
  EXPECT_EQ(tmq_ud_often_GetCount(), 8);
  // The first eight places are kept in order, so slot 7 holds x = 8; the ninth and tenth are
  // dropped.
  EXPECT_EQ(rd_i32(Get(7).b + kX), 8);
  // The first write rewrites the whole file in the store's own layout.
  Place p = Named(u"q", 5, 5);
  tmq_ud_often_SetItem(0, p.b);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  // The size falls from 128 + 10 x 116 = 1288 to 1056 bytes, so the two surplus places are gone
  // from disk as well.
  EXPECT_EQ(Read(kFile).size(), 128u + 8 * 116);
}

TEST_F(OftenUsedTest, PlaceOperations) {
  Start();
  Place a = Named(u"a", 1, 1), b = Named(u"b", 2, 2), c = Named(u"c", 3, 3);
  tmq_ud_often_SetItem(0, a.b);
  tmq_ud_often_SetItem(3, b.b);
  tmq_ud_often_SetItem(5, c.b);
  // The view lists the set slots in slot order: positions 0, 1 and 2 stand for slots 0, 3 and 5.
  ASSERT_EQ(tmq_ud_often_BuildView(), 3);
  EXPECT_EQ(Text(Get(1).b + kName), u"b") << "view index 1 is slot 3";
  Place d = Named(u"d", 4, 4);
  ASSERT_EQ(tmq_ud_often_SetItem(1, d.b), 0);
  EXPECT_EQ(Text(Get(3).b + kName), u"d") << "the set went to slot 3; the view is gone";
  // Index 1 is slot 1 again, which still has its default title.
  EXPECT_EQ(Text(Get(1).b + kTitle), u"单位");

  // A deleted place keeps name and position, leaves the view, can be set again.
  ASSERT_EQ(tmq_ud_often_Delete(5), 0);
  EXPECT_EQ(tmq_ud_often_BuildView(), 2);
  // Called for its side effect of dropping the view; otherwise index 5 would lie beyond the two
  // places in it.
  tmq_ud_often_GetCount();
  Place kept = Get(5);
  EXPECT_EQ(Text(kept.b + kName), u"c");
  EXPECT_EQ(rd_i32(kept.b + kX), 3);
  ASSERT_EQ(tmq_ud_often_SetItem(5, c.b), 0);
  EXPECT_EQ(rd_u32(Get(5).b + kFlags) & kUnset, 0u);

  // Swap exchanges position, name and the unset bit; titles stay.
  ASSERT_EQ(tmq_ud_often_Swap(0, 2), 0);
  EXPECT_EQ(Text(Get(2).b + kName), u"a");
  EXPECT_EQ(Text(Get(2).b + kTitle), u"常用地点1");
  // Slot 2 was never set, so its unset bit has moved to slot 0 along with its empty name.
  EXPECT_NE(rd_u32(Get(0).b + kFlags) & kUnset, 0u);

  struct Bad {
    int32_t index;
    const uint8_t* buffer;
  };
  uint8_t room[kOftenUsedCallerSize];
  // One below the first slot, one past the last of eight, and a null buffer with a valid index.
  for (const Bad& x : {Bad{-1, room}, Bad{8, room}, Bad{0, nullptr}}) {
    EXPECT_EQ(tmq_ud_often_GetItem(x.index, x.buffer ? room : nullptr), kUdBadArgument);
    EXPECT_EQ(tmq_ud_often_SetItem(x.index, x.buffer), kUdBadArgument);
  }
  EXPECT_EQ(tmq_ud_often_Swap(0, 8), kUdBadArgument);
  EXPECT_EQ(tmq_ud_often_Delete(-1), kUdBadArgument);
}

TEST_F(OftenUsedTest, EqualBytesOnlyClearTheUnsetBitAndTheFileLearnsOfIt) {
  Start();
  const std::vector<uint8_t> before = Read(kFile);
  // Taken with its unset flag, so the bytes handed back are exactly those the store holds.
  const Place same = Get(2);
  ASSERT_EQ(tmq_ud_often_SetItem(2, same.b), 0);
  EXPECT_EQ(rd_u32(Get(2).b + kFlags) & kUnset, 0u);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  const std::vector<uint8_t> after = Read(kFile);
  const size_t at = 128 + 2 * 116;
  // The content did not change, so time text and change stamp must stay: a later merge or export
  // would otherwise treat the place as edited.
  EXPECT_EQ(std::memcmp(after.data() + at + kModified, before.data() + at + kModified, 16), 0);
  EXPECT_EQ(rd_u32(after.data() + at + kChangeStamp), rd_u32(before.data() + at + kChangeStamp));
  Reload();
  // Clearing the bit alone must mark the slot for writing, or the file would still call the place
  // unset.
  EXPECT_EQ(rd_u32(Get(2).b + kFlags) & kUnset, 0u) << "the set place survives a restart";
}

TEST_F(OftenUsedTest, SwapsMarkANeighbourRangeOrEverything) {
  Start();
  std::vector<Place> places(8);
  for (int i = 0; i < 8; ++i) {
    places[size_t(i)] = Named(u"s", i + 1, 1);
    tmq_ud_often_SetItem(i, places[size_t(i)].b);
  }
  // Writes out the changes made by the sets, so that the next write covers no more than the swap.
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  // A range write leaves the bytes outside the range as they were: spoil a
  // slot outside it on disk, keeping the file's digest, and see it stay.
  std::vector<uint8_t> f = Read(kFile);
  f[128 + 7 * 116 + kName] = 'Z';
  Write(kFile, f);
  ASSERT_EQ(tmq_ud_often_Swap(2, 3), 0);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  EXPECT_EQ(Read(kFile)[128 + 7 * 116 + kName], 'Z') << "slots 2 and 3 only";
  // Slot 2 now has x = 4, which was slot 3's value.
  EXPECT_EQ(rd_i32(Read(kFile).data() + 128 + 2 * 116 + kX), 4);
  // Slots 2 and 5 are not neighbours, so every slot is marked, and slot 7's spoiled byte is
  // replaced from memory.
  ASSERT_EQ(tmq_ud_often_Swap(2, 5), 0);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  EXPECT_EQ(Read(kFile)[128 + 7 * 116 + kName], 's') << "all slots";
}

TEST_F(OftenUsedTest, FileImagesMergeByTimeText) {
  Start();
  Place p = Named(u"img", 7, 8);
  // Number 1 belongs to slot 0, where the place is expected after the merge.
  wr_u32(p.b + kNumber, 1);
  std::memcpy(p.b + kModified, "20300101000000", 14);
  std::vector<Place> image(1, p);
  std::vector<uint8_t> f = FileOf(image, 1, 116, 8);
  ASSERT_EQ(tmq_ud_often_LoadFromBuffer(f.data(), int32_t(f.size())), 0);
  EXPECT_EQ(Text(Get(0).b + kName), u"img");
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  const std::vector<uint8_t> once = Read(kFile);
  ASSERT_EQ(tmq_ud_often_LoadFromBuffer(f.data(), int32_t(f.size())), 0);
  ASSERT_EQ(tmq_ud_often_WriteFile(), 0);
  const std::vector<uint8_t> twice = Read(kFile);
  // The first 96 bytes of the header are left out of the comparison, so differences there between
  // two writes do not count.
  EXPECT_EQ(std::vector<uint8_t>(twice.begin() + 96, twice.end()), std::vector<uint8_t>(once.begin() + 96, once.end()))
      << "the second merge of the same places changes nothing";

  std::vector<uint8_t> broken = f;
  broken.back() ^= 1;
  EXPECT_EQ(tmq_ud_often_LoadFromBuffer(broken.data(), int32_t(broken.size())), kUdCheckFailed);
  // The same places under version B 6, the form ExportPart produces. This call refuses it as
  // another kind although its digests are right.
  std::vector<uint8_t> sync = FileOf(image, 6, 116, 8);
  EXPECT_EQ(tmq_ud_often_LoadFromBuffer(sync.data(), int32_t(sync.size())), kUdNotOfKind);
  // A length that disagrees with the header is a bad argument, not a failed check as for the
  // flipped byte.
  EXPECT_EQ(tmq_ud_often_LoadFromBuffer(f.data(), int32_t(f.size()) - 1), kUdBadArgument);
  EXPECT_EQ(tmq_ud_often_LoadFromBuffer(nullptr, 500), kUdBadArgument);
}

TEST_F(OftenUsedTest, ExportImageAndMergeIntoAnotherStore) {
  Start();
  Place p = Named(u"sent", 11, 12);
  tmq_ud_often_SetItem(6, p.b);
  uint32_t size = tmq_ud_often_GetExportSize();
  std::vector<uint8_t> image(size);
  uint32_t small = size - 1;
  EXPECT_EQ(tmq_ud_often_ExportPart(0, nullptr, image.data(), &small), kUdBadArgument);
  ASSERT_EQ(tmq_ud_often_ExportPart(0, nullptr, image.data(), &size), 0);
  // One place was set, but the image carries the whole row of eight slots.
  EXPECT_EQ(size, 128u + 8 * 116);
  EXPECT_EQ(tmq_ud_CheckHeader(image.data(), kKindName, 128, 1, 6), 1);
  EXPECT_EQ(rd_u32(Get(6).b + kFlags) & kChanged, 0u) << "exported places lose the changed flag";
  uint32_t stamp = 0;
  ASSERT_EQ(tmq_ud_often_GetSyncStamp(&stamp), 0);
  // A separate variable, because the call may write to it and size is still needed as the image's
  // length for the import below.
  uint32_t room = size;
  EXPECT_EQ(tmq_ud_often_ExportPart(stamp, nullptr, image.data(), &room), kUdNothing)
      << "nothing changed after the stamp";
  ASSERT_EQ(tmq_ud_often_SetSyncState(1), 0);

  // Another device's store takes the image.
  tmq_ud_often_Release();
  // Without a file the next Start begins from defaults, so the place can only come from the image.
  std::filesystem::remove(Path(kFile));
  Start();
  ASSERT_EQ(tmq_ud_often_ImportMerge(image.data(), int32_t(size)), 0);
  EXPECT_EQ(Text(Get(6).b + kName), u"sent");
  // No WriteFile in between: the merge has to write the file itself.
  Reload();
  EXPECT_EQ(Text(Get(6).b + kName), u"sent");
  // Byte 130 is the third byte of the first place, so the digest of the places fails, not that of
  // the header.
  image[130] ^= 1;
  EXPECT_EQ(tmq_ud_often_ImportMerge(image.data(), int32_t(size)), kUdCheckFailed);

  // A whole-file image with its CRC.
  std::vector<uint8_t> whole(static_cast<size_t>(tmq_ud_often_GetFileSize()));
  int32_t n = int32_t(whole.size());
  uint32_t crc = 0;
  ASSERT_EQ(tmq_ud_often_ExportToBuffer(whole.data(), &n, &crc), 0);
  EXPECT_EQ(crc, uint32_t(crc32(0, whole.data(), uInt(whole.size()))));
  // The whole-file image has the version of the file on disk, 1, where the partial export has 6.
  EXPECT_EQ(tmq_ud_CheckHeader(whole.data(), kKindName, 128, 1, 1), 1);
  EXPECT_EQ(tmq_ud_often_ExportToBuffer(nullptr, nullptr, nullptr), kUdBadArgument);
}

TEST_F(OftenUsedTest, AddressBookPlacesAreTakenOnlyWithoutTheStoresOwnFile) {
  uint8_t old[2 * kOftenUsedAddressBookSize] = {};
  wr_i32(old + often_old_item::kX, 9);
  wr_i32(old + often_old_item::kY, 10);
  wr_u16(old + often_old_item::kName, u'H');
  wr_u16(old + kOftenUsedAddressBookSize + often_old_item::kTitle, u'T');  // no position
  Start();                                                                 // no file: defaults
  tmq_ud_often_ImportOld(old, 2);
  Place home = Get(0);
  EXPECT_EQ(Text(home.b + kName), u"H");
  // The old record has no title, so the default one stays.
  EXPECT_EQ(Text(home.b + kTitle), u"家");
  EXPECT_EQ(rd_u32(home.b + kFlags) & kUnset, 0u);
  // A record without a position still hands over its title, but its slot remains unset.
  EXPECT_EQ(Text(Get(1).b + kTitle), u"T");
  EXPECT_NE(rd_u32(Get(1).b + kFlags) & kUnset, 0u);
  Reload();  // the store's own file now exists and checks
  EXPECT_EQ(Text(Get(0).b + kName), u"H");
  uint8_t other[kOftenUsedAddressBookSize] = {};
  wr_u16(other + often_old_item::kName, u'Q');
  tmq_ud_often_ImportOld(other, 1);
  EXPECT_EQ(Text(Get(0).b + kName), u"H") << "a loaded store keeps its places";
  EXPECT_EQ(tmq_ud_often_GetOldRecordSize(), 88);
}

TEST_F(OftenUsedTest, InterruptedWriteLeavesTheOldFileAndTheChange) {
  Start();
  const std::vector<uint8_t> before = Read(kFile);
  Place p = Named(u"lost?", 1, 1);
  tmq_ud_often_SetItem(0, p.b);
  core_->portApi.write = HalfWrite;
  // The replaced port function cuts the write short, so the new content must not have touched the
  // old file by then.
  EXPECT_EQ(tmq_ud_often_WriteFile(), kUdWriteFailed);
  EXPECT_EQ(Read(kFile), before);
  EXPECT_EQ(Text(Get(0).b + kName), u"lost?") << "the place stays in memory";
}

TEST_F(OftenUsedTest, TableSlotsReachTheStore) {
  Start();
  TmqOftenUsedApi t{};
  tmq_ud_InstallOftenUsedApi(&t);
  // The table's slots carry no signature, so each cast must match the function installed there
  // exactly.
  auto count = reinterpret_cast<int32_t (*)()>(t.slot[0]);
  auto hit = reinterpret_cast<int32_t (*)(const int32_t*, int32_t*, int32_t*, int32_t)>(t.slot[19]);
  EXPECT_EQ(count(), 8);
  const int32_t pt[2] = {10, 10};
  // A null point gives -1 and a released store -2, both distinct from 0 for no hit.
  EXPECT_EQ(hit(nullptr, nullptr, nullptr, 4), -1);
  EXPECT_EQ(hit(pt, nullptr, nullptr, 4), 0) << "nothing drawn yet";
  tmq_ud_often_Release();
  EXPECT_EQ(hit(pt, nullptr, nullptr, 4), -2);
  EXPECT_EQ(tmq_ud_often_WriteFile(), kUdNotReady);
}

// The map view's drawing: only set places inside the map rectangle (bounds
// included) are offered, only those the map drew become touch targets, and a
// later frame replaces the list.
TEST_F(OftenUsedTest, DrawnPlacesAreTheTouchTargets) {
  Start();
  // edge lies exactly on a corner of the map rectangle used below, and far lies outside it.
  const Place home = Named(u"家里", 1000, 2000), edge = Named(u"边上", 3000, 4000), far = Named(u"远处", 9000, 9000);
  ASSERT_EQ(tmq_ud_often_SetItem(0, home.b), 0);
  ASSERT_EQ(tmq_ud_often_SetItem(3, edge.b), 0);
  ASSERT_EQ(tmq_ud_often_SetItem(5, far.b), 0);
  ASSERT_EQ(tmq_ud_often_SetItem(6, far.b), 0);
  ASSERT_EQ(tmq_ud_often_Delete(6), 0);  // an emptied place is not drawn
  struct Screen {
    std::vector<std::pair<int32_t, int32_t>> offered;
    bool refuseSecond = false;
  } screen;
  // A map point (x, y) lies at screen (x / 10, y / 10); the icon is 20 pixels square.
  auto place = [](void* c, int32_t x, int32_t y, int32_t rect[4]) {
    auto* sc = static_cast<Screen*>(c);
    sc->offered.emplace_back(x, y);
    // Refuses before writing rect, so the store must go by the return value and not by the
    // rectangle.
    if (sc->refuseSecond && sc->offered.size() == 2) return 0;
    // The place at (1000, 2000) gets the rectangle 90, 190 to 110, 210.
    const int32_t r[4] = {x / 10 - 10, y / 10 - 10, x / 10 + 10, y / 10 + 10};
    std::copy(r, r + 4, rect);
    return 1;
  };
  const int32_t map[4] = {3000, 1000, 0, 4000};  // corners in either order
  EXPECT_EQ(tmq_ud_often_DrawOnMap(map, place, &screen), 2);
  EXPECT_EQ(screen.offered, (std::vector<std::pair<int32_t, int32_t>>{{1000, 2000}, {3000, 4000}}));
  // (110, 210) is the icon's corner and still hits, while (111, 200) is one pixel outside. (900,
  // 900) is where far would have been drawn. The second place drawn reports slot 3, not its
  // position in the drawn list.
  const struct {
    int32_t x, y, hits, slot;
  } kTouches[] = {{100, 200, 1, 0}, {110, 210, 1, 0}, {300, 400, 1, 3}, {111, 200, 0, -1}, {900, 900, 0, -1}};
  for (const auto& t : kTouches) {
    const int32_t point[2] = {t.x, t.y};
    int32_t index = -1, rect[4] = {};
    EXPECT_EQ(tmq_ud_often_HitTest(point, &index, rect, 1), t.hits) << t.x << "," << t.y;
    if (t.hits == 1) {
      EXPECT_EQ(index, t.slot);
    }
  }
  // Also empties the offered list, since the callback counts its entries to recognise the second
  // place.
  screen = Screen{{}, true};  // the next frame does not draw the second place
  EXPECT_EQ(tmq_ud_often_DrawOnMap(map, place, &screen), 1);
  const int32_t kept[2] = {100, 200}, gone[2] = {300, 400};
  // Index and rectangle may both be null when just the number of hits is wanted.
  EXPECT_EQ(tmq_ud_often_HitTest(gone, nullptr, nullptr, 4), 0);
  EXPECT_EQ(tmq_ud_often_HitTest(kept, nullptr, nullptr, 4), 1);
  // A null map draws nothing but still counts as a frame: the earlier targets are dropped.
  EXPECT_EQ(tmq_ud_often_DrawOnMap(nullptr, place, &screen), 0);
  EXPECT_EQ(tmq_ud_often_HitTest(kept, nullptr, nullptr, 4), 0);
}
