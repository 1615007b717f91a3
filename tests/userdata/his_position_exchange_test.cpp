// The history positions exchange: the compact image out and back in, exports
// for the cloud service, merges from the service and from a positions file,
// the server stamp, and images that are refused.
#include <zlib.h>

#include "his_position_fixture.h"

using namespace udtest;

namespace {

// Images pass in both directions here: the tests put places into memory with Hold or Add, take
// bytes from one of the two exports or from BuildFile, and feed them to
// tmq_ud_hispos_LoadFromBuffer or tmq_ud_hispos_ImportMerge. The length given to ImportMerge
// selects the source: a positive one means an image in memory, -1 a path, and 0 a server stamp
// carried in the pointer itself. Setup and then Load come before the places are touched. A test
// that needs a second, empty store removes the store file and repeats those two calls.
constexpr const char* kSharedBackup = "ZCloudTmp.qvd";

class HisPosExchangeTest : public HisPosTest {
 protected:
  // A place with a time text of its own (year 2000 + age order).
  static TmqHisPosItem Dated(const char16_t* name, int32_t x, int day, uint32_t id = 0) {
    // The y is twice the x, as in Add, so a name and one number fix a place: Dated(u"B", 20, 2)
    // lies at 20, 40.
    TmqHisPosItem e = Place(kHisPosDestination, name, x, 2 * x);
    char text[32];
    // The day takes two digits, so the texts compare in day order: day 2 gives 20200102120000,
    // which sorts before day 30 with 20200130120000.
    std::snprintf(text, sizeof text, "202001%02d120000", day);
    // Only the 14 digits are copied, without the terminator. The byte behind them, which orders
    // additions within one second, keeps the zero it got from Place.
    std::memcpy(e.stamp, text, 14);
    e.cloudId = id;
    return e;
  }
  // Puts places straight into the store, oldest first.
  void Hold(const std::vector<TmqHisPosItem>& places) {
    // The caller must pass no more places than Setup made room for. Slots behind the new count
    // keep what they held.
    for (size_t i = 0; i < places.size(); ++i) S()->entries[i] = places[i];
    S()->count = static_cast<int16_t>(places.size());
    // The array was filled without the store's own functions, so the store has to be told that its
    // memory changed.
    tmq_ud_hispos_MarkDirty(S(), S()->capacity, 0);
  }
  // The buffer gets exactly the size the store announces, and the size reported back must equal
  // it, so both calls have to agree on the byte count.
  std::vector<uint8_t> Compact() {
    std::vector<uint8_t> image(static_cast<size_t>(tmq_ud_hispos_GetFileSize()));
    int32_t n = static_cast<int32_t>(image.size());
    EXPECT_EQ(tmq_ud_hispos_ExportToBuffer(image.data(), &n, nullptr), 0);
    EXPECT_EQ(n, static_cast<int32_t>(image.size()));
    return image;
  }
  // The announced export size is only an upper bound; the image is cut to the length the export
  // reports. The call also changes the store, which loses its changed flags and its deletion list.
  std::vector<uint8_t> Export(uint32_t since, const char* selector) {
    std::vector<uint8_t> image(tmq_ud_hispos_GetExportSize(1));
    uint32_t n = static_cast<uint32_t>(image.size());
    EXPECT_EQ(tmq_ud_hispos_ExportPart(since, selector, image.data(), &n), 0);
    image.resize(n);
    return image;
  }
  // Neighbours are compared over the whole time text, and equal texts pass. With a pinned entry
  // the loop starts at index 2, so the pinned time is not measured against entry 1.
  static bool InTimeOrder() {
    const TmqHisPosState* s = S();
    for (int i = tmq_ud_hispos_PinnedFirst(s) ? 2 : 1; i < s->count; ++i)
      if (std::memcmp(s->entries[i - 1].stamp, s->entries[i].stamp, kUdTimeTextSize) > 0) return false;
    return true;
  }
  // An image as the service sends it: the live list and the places, in the
  // synchronisation form with word 2 = generation.
  static std::vector<uint8_t> ServiceImage(const std::vector<TmqHisPosItem>& places, const std::vector<uint32_t>& live,
                                           uint32_t generation) {
    // The sum leaves room for either list, and the extra 1 keeps the capacity above zero when both
    // are empty.
    std::vector<uint8_t> f = BuildFile(static_cast<int>(places.size() + live.size() + 1), places, live, 6);
    // BuildFile has already finished the header, so after this word is changed the header is built
    // once more with the same kind, length and version.
    wr_u32(f.data() + kUdHeaderSyncWords + 4 * kUdWordNextChange, generation);
    tmq_ud_BuildHeader(f.data(), "ZCloud HisPosition", kHisPosHeaderLength, 1, 6);
    return f;
  }
};

// The export works on the live entries too: places without an identifier receive one on the way.
// The copies a and b for the last comparison are therefore taken after it.
TEST_F(HisPosExchangeTest, CompactImageGivesIdentifiersAndLoadsBack) {
  Setup(8);
  tmq_ud_hispos_Load();
  Hold({Place(kHisPosStart, u"Start", 0, 0), Dated(u"A", 10, 1), Dated(u"B", 20, 2)});
  S()->entries[1].flags |= kHisPosChanged;
  uint32_t crc = 0;
  ASSERT_EQ(tmq_ud_hispos_ExportToBuffer(nullptr, nullptr, &crc), 0) << "the checksum alone";
  std::vector<uint8_t> image = Compact();
  // Three records make up the size, so the start point is in the image although the import further
  // down does not take it over.
  ASSERT_EQ(image.size(), kHisPosHeaderLength + 3 * his_pos_item::kSize);
  EXPECT_EQ(S()->entries[0].cloudId, 0u) << "a start point gets no identifier";
  EXPECT_NE(S()->entries[1].cloudId, 0u);
  EXPECT_NE(S()->entries[2].cloudId, 0u);
  EXPECT_TRUE(S()->entries[1].flags & kHisPosChanged) << "the compact export leaves the flags";
  EXPECT_TRUE(Exists(kSharedBackup)) << "memory differed from the file: backed up first";

  // The checksum without a buffer is that of the image written.
  uint32_t again = 0;
  ASSERT_EQ(tmq_ud_hispos_ExportToBuffer(nullptr, nullptr, &again), 0);
  EXPECT_EQ(again, static_cast<uint32_t>(crc32(0, image.data(), static_cast<uInt>(image.size()))));
  // A second export with nothing changed backs nothing up.
  std::filesystem::remove(Path(kSharedBackup));
  const std::vector<uint8_t> second = Compact();
  EXPECT_FALSE(Exists(kSharedBackup));
  EXPECT_EQ(std::vector<uint8_t>(second.begin() + kHisPosHeaderLength, second.end()),
            std::vector<uint8_t>(image.begin() + kHisPosHeaderLength, image.end()));

  // One byte less than the image needs is already refused.
  int32_t small = static_cast<int32_t>(image.size() - 1);
  EXPECT_EQ(tmq_ud_hispos_ExportToBuffer(image.data(), &small, nullptr), kUdBadArgument);

  // Into an empty store: everything but the start point arrives.
  const TmqHisPosItem a = S()->entries[1], b = S()->entries[2];
  // Without this, Load could fill the store from a file left by the earlier steps and the import
  // would not meet an empty one.
  std::filesystem::remove(Path(kHisPosFileName));
  Setup(8);
  tmq_ud_hispos_Load();
  ASSERT_EQ(tmq_ud_hispos_LoadFromBuffer(image.data(), static_cast<uint32_t>(image.size())), 0);
  ASSERT_EQ(tmq_ud_hispos_GetCount(), 2);
  // With the start point left out the others move down one, so record 1 of the image is now entry
  // 0. The comparison takes in flags, identifier and time text.
  EXPECT_EQ(std::memcmp(&S()->entries[0], &a, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&S()->entries[1], &b, sizeof b), 0);
}

// Gone carries identifier 70, which the image lacks, so it is removed; Local has identifier 0 and
// stays. Kept matches by 71 and takes the newer time. First is appended, so the list is not in
// time order afterwards: First of day 4 stands behind Kept of day 9.
TEST_F(HisPosExchangeTest, CompactImageIsTheAuthority) {
  Setup(8);
  tmq_ud_hispos_Load();
  // The image: "Kept" newer, a new place, and a newer pinned time with an
  // ordinary first place.
  TmqHisPosItem kept = Dated(u"Kept", 2, 9, 71);
  std::vector<uint8_t> image = BuildFile(8, {Dated(u"First", 5, 4, 80), kept}, {}, 1);
  std::memcpy(image.data() + kHisPosPinnedStamp, "20300101000000", 14);
  // The compact form's entry digest covers its stated size.
  wr_u32(image.data() + kHisPosEntryBlock + kHisPosBlockSize, 2 * his_pos_item::kSize);
  tmq_util_Md5(image.data() + tmq_ud_hispos_EntryOffset(8), 2 * his_pos_item::kSize,
               image.data() + kHisPosEntryBlock + kHisPosBlockDigest);
  // The pinned time, the block size and the entry digest all lie in the header, so it is built
  // only when they are final.
  tmq_ud_BuildHeader(image.data(), "ZCloud HisPosition", kHisPosHeaderLength, 1, 1);
  Hold({Place(kHisPosStart, u"Pinned", 0, 0), Dated(u"Gone", 1, 1, 70), Dated(u"Kept", 2, 2, 71),
        Dated(u"Local", 3, 3)});
  ASSERT_EQ(tmq_ud_hispos_LoadFromBuffer(image.data(), static_cast<uint32_t>(image.size())), 0);
  EXPECT_FALSE(tmq_ud_hispos_PinnedFirst(S())) << "the newer pinned time removes the local pinned entry";
  EXPECT_EQ(std::memcmp(S()->pinnedStamp, "20300101000000", 14), 0);
  std::vector<std::u16string> names;
  for (int i = 0; i < S()->count; ++i) names.push_back(Name(S()->entries[i]));
  EXPECT_EQ(names, (NameList{u"Kept", u"Local", u"First"})) << "Gone is not in the image; First still arrives";
  EXPECT_EQ(std::memcmp(S()->entries[0].stamp, kept.stamp, 14), 0) << "the newer place replaced the local one";
  EXPECT_EQ(S()->deletions.count, 0) << "removed without listing";

  std::vector<uint8_t> bad = image;
  // This byte belongs to the first record, so the entry digest no longer matches.
  bad[tmq_ud_hispos_EntryOffset(8)] ^= 1;
  EXPECT_EQ(tmq_ud_hispos_LoadFromBuffer(bad.data(), static_cast<uint32_t>(bad.size())), kUdCheckFailed);
  // An intact image in the synchronisation form is turned away here; ImportMerge is the call that
  // takes that form.
  std::vector<uint8_t> sync = BuildFile(8, {}, {}, 6);
  EXPECT_EQ(tmq_ud_hispos_LoadFromBuffer(sync.data(), static_cast<uint32_t>(sync.size())), kUdNotOfKind);
  EXPECT_EQ(tmq_ud_hispos_LoadFromBuffer(image.data(), kHisPosHeaderLength - 1), kUdBadArgument);
  EXPECT_EQ(tmq_ud_hispos_LoadFromBuffer(image.data(), kHisPosHeaderLength), kUdBadArgument)
      << "the entry block leaves the image";
}

TEST_F(HisPosExchangeTest, ExportForTheServiceClearsFlagsAndTakesTheChanges) {
  Setup(8);
  tmq_ud_hispos_Load();
  ASSERT_EQ(Add(kHisPosDestination, u"A", 1), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"B", 2), 0);
  // An identifier written straight into the list plays the part of a place deleted after an
  // earlier export.
  S()->deletions.ids[0] = 55;
  S()->deletions.count = 1;
  uint32_t none = 0;
  EXPECT_EQ(tmq_ud_hispos_ExportPart(0, nullptr, nullptr, &none), kUdBadArgument) << "only one of image and size";
  // With neither image nor size the call only answers whether there is something to send. It must
  // take nothing away, since the export below still has to find the flags and the identifier.
  EXPECT_EQ(tmq_ud_hispos_ExportPart(0, nullptr, nullptr, nullptr), 0) << "changes exist";
  const std::vector<uint8_t> image = Export(0, "all");
  EXPECT_EQ(rd_u32(image.data() + kUdHeaderVersionB), 6u);
  EXPECT_EQ(rd_u16(image.data() + kHisPosDeletionBlock + kHisPosBlockCount), 1);
  EXPECT_EQ(rd_u32(image.data() + kHisPosHeaderLength), 55u);
  EXPECT_EQ(rd_u16(image.data() + kHisPosEntryBlock + kHisPosBlockCount), 2);
  // The lists are packed without a gap: one identifier of 4 bytes, then two records, although the
  // store has a capacity of 8.
  EXPECT_EQ(image.size(), kHisPosHeaderLength + 4 + 2 * his_pos_item::kSize);
  for (int i = 0; i < S()->count; ++i) {
    EXPECT_FALSE(S()->entries[i].flags & kHisPosChanged) << i;
    EXPECT_NE(S()->entries[i].cloudId, 0u) << i;
  }
  EXPECT_EQ(S()->deletions.count, 0) << "sent, so emptied";
  uint32_t small = 10;
  std::vector<uint8_t> room(10);
  EXPECT_EQ(tmq_ud_hispos_ExportPart(0, "all", room.data(), &small), kUdBadArgument);

  // Another store takes the image as the service would hand it on.
  const TmqHisPosItem a = S()->entries[0], b = S()->entries[1];
  std::filesystem::remove(Path(kHisPosFileName));
  Setup(8);
  tmq_ud_hispos_Load();
  ASSERT_EQ(tmq_ud_hispos_ImportMerge(image.data(), static_cast<int32_t>(image.size())), 0);
  ASSERT_EQ(tmq_ud_hispos_GetCount(), 2);
  EXPECT_EQ(S()->entries[0].cloudId, a.cloudId);
  EXPECT_EQ(S()->entries[1].cloudId, b.cloudId);
  EXPECT_EQ(Reload(), kHisPosLoaded) << "the merge wrote the file";
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 2);
}

// The live list names 100 to 119, so all twenty local places stay and no slot is free. New of day
// 30 pushes out identifier 100 of day 5; Old of day 1 is older than everything left and is dropped
// itself.
TEST_F(HisPosExchangeTest, ServiceMergeIntoAFullStoreDropsTheOldestOrTheIncoming) {
  Setup(20);
  tmq_ud_hispos_Load();
  std::vector<TmqHisPosItem> local;
  std::vector<uint32_t> live;
  for (int i = 0; i < 20; ++i) {
    local.push_back(Dated(std::u16string(1, u'a' + i).c_str(), i, 5 + i, 100 + i));
    live.push_back(100 + i);
  }
  // Out of order on purpose: the merge sorts.
  std::swap(local[3], local[7]);
  Hold(local);
  const TmqHisPosItem newer = Dated(u"New", 500, 30, 900);
  const TmqHisPosItem older = Dated(u"Old", 600, 1, 901);
  const std::vector<uint8_t> image = ServiceImage({newer, older}, live, 0);
  ASSERT_EQ(tmq_ud_hispos_ImportMerge(image.data(), static_cast<int32_t>(image.size())), 0);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 20);
  EXPECT_EQ(Name(View(0)), u"New") << "the newest place leads";
  // The result -3 means that no entry carries the identifier.
  EXPECT_EQ(tmq_ud_hispos_FindById(100), -3) << "the oldest local place gave way";
  EXPECT_EQ(tmq_ud_hispos_FindById(901), -3) << "the place older than everything was dropped";
  EXPECT_TRUE(tmq_ud_HasDeletedId(&S()->deletions, 100));
  EXPECT_TRUE(tmq_ud_HasDeletedId(&S()->deletions, 901)) << "listed, so that the service deletes it";
  EXPECT_TRUE(InTimeOrder());
  EXPECT_EQ(Reload(), kHisPosLoaded);

  // A local place the live list no longer holds goes, unlisted.
  live.erase(live.begin() + 5);  // 105
  // This image brings no places, only the shortened live list; being absent from that list is
  // enough to remove 105.
  const std::vector<uint8_t> next = ServiceImage({}, live, 0);
  ASSERT_EQ(tmq_ud_hispos_ImportMerge(next.data(), static_cast<int32_t>(next.size())), 0);
  EXPECT_EQ(tmq_ud_hispos_FindById(105), -3);
  EXPECT_FALSE(tmq_ud_HasDeletedId(&S()->deletions, 105));
}

// A is newer in the file (day 9 against 3) and takes that time; B is older there (1 against 5) and
// stays as it is. D of day 2 fills the fourth slot, E of day 8 then replaces it, and sorting gives
// the days 5, 7, 8, 9.
TEST_F(HisPosExchangeTest, FileMergeTakesNewerPlacesAndSorts) {
  Setup(4);
  tmq_ud_hispos_Load();
  Hold({Dated(u"A", 1, 3, 41), Dated(u"B", 2, 5), Dated(u"C", 3, 7)});
  // The file states a capacity of 6 and the store has 4; a merge does not need them to be equal.
  const std::vector<uint8_t> file =
      BuildFile(6, {Dated(u"A", 1, 9, 999), Dated(u"B", 2, 1), Dated(u"D", 4, 2, 77), Dated(u"E", 5, 8)}, {}, 1);
  Write("other.qvd", file);
  const std::string path = Path("other.qvd");
  ASSERT_EQ(tmq_ud_hispos_ImportMerge(path.c_str(), -1), 0);
  std::vector<std::u16string> names;
  for (int i = 0; i < S()->count; ++i) names.push_back(Name(S()->entries[i]));
  // D is appended, then gives way to E as the oldest place of the full store.
  EXPECT_EQ(names, (NameList{u"B", u"C", u"E", u"A"})) << "oldest first";
  EXPECT_TRUE(InTimeOrder());
  const int a = tmq_ud_hispos_FindById(41);
  ASSERT_GE(a, 0) << "A keeps its own identifier";
  EXPECT_TRUE(View(a).flags & kHisPosChanged);
  EXPECT_EQ(Reload(), kHisPosLoaded);

  EXPECT_EQ(tmq_ud_hispos_ImportMerge(Path("missing.qvd").c_str(), -1), kUdOpenFailed);
  EXPECT_EQ(tmq_ud_hispos_ImportMerge(nullptr, 5), kUdBadArgument);
  // The only negative length with a meaning is -1, so -2 is refused even with a good pointer.
  EXPECT_EQ(tmq_ud_hispos_ImportMerge(file.data(), -2), kUdBadArgument);
  std::vector<uint8_t> foreign = file;
  // The 17 bytes include the terminator, so the shorter name ends there although the tail of the
  // former one remains behind it.
  std::memcpy(foreign.data() + kUdHeaderKindName, "ZCloud Oftenused", 17);
  EXPECT_EQ(tmq_ud_hispos_ImportMerge(foreign.data(), static_cast<int32_t>(foreign.size())), kUdNotOfKind);
  std::vector<uint8_t> damaged = file;
  damaged.back() ^= 1;
  EXPECT_EQ(tmq_ud_hispos_ImportMerge(damaged.data(), static_cast<int32_t>(damaged.size())), kUdCheckFailed);
}

TEST_F(HisPosExchangeTest, ServerStampBelowTheGenerationSortsAndWrites) {
  Setup(8);
  tmq_ud_hispos_Load();
  // The two are held in the wrong time order, so their order later tells whether a sort has run.
  Hold({Dated(u"Late", 1, 9), Dated(u"Early", 2, 1)});
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  TmqUdSyncWords w{};
  w.word[kUdWordNextChange] = 10;
  tmq_ud_SetSyncWords(&S()->sync.job, w);
  intptr_t stamp = 12;
  // With a length of 0 the pointer is the number, not an address. The generation is 10, so 12
  // leaves the order alone, while 4 below it makes the store sort and write.
  ASSERT_EQ(tmq_ud_hispos_ImportMerge(reinterpret_cast<const void*>(stamp), 0), 0);
  EXPECT_EQ(tmq_ud_GetSyncWords(&S()->sync.job).word[kUdWordServerStamp], 12u);
  EXPECT_EQ(Name(S()->entries[0]), u"Late") << "at or above word 2: only word 0 changes";
  stamp = 4;
  ASSERT_EQ(tmq_ud_hispos_ImportMerge(reinterpret_cast<const void*>(stamp), 0), 0);
  EXPECT_EQ(Name(S()->entries[0]), u"Early") << "below word 2: sorted";
  // A stamp of 0 looks the same as a null pointer and is refused.
  EXPECT_EQ(tmq_ud_hispos_ImportMerge(nullptr, 0), kUdBadArgument);
  uint32_t out = 0;
  EXPECT_EQ(tmq_ud_hispos_GetSyncStamp(&out), 0);
  EXPECT_EQ(out, 10u) << "word 2 outside the catalogue mode";
  EXPECT_EQ(Reload(), kHisPosLoaded);
  EXPECT_EQ(Name(S()->entries[0]), u"Early") << "and written";
}

}  // namespace
