// The history track exchange: import files (current and the older "Navi"
// form), copies, the compact image, exports for the cloud service and merges
// from it or from a track file.
#include <zlib.h>

#include "his_track_fixture.h"

using namespace udtest;

namespace {

// Name the shared export backup takes in the scratch folder; the compact image test looks for it
// there and removes it.
constexpr const char* kSharedBackup = "ZCloudTmp.qvd";

// Adds ways to put tracks straight into the store's memory, past AddTrack, so a test can choose
// stamps and identifiers itself.
class TrackExchangeTest : public TrackTest {
 protected:
  // The day sets both the stamp and the points, so tracks of different days never look alike: day
  // 3 starts at x 3000, y 6000. An id of 0 means the track has no identifier.
  static TmqHisTrack Dated(const char16_t* name, int points, int day, uint32_t id = 0) {
    TmqHisTrack t = MakeTrack(name, points, day * 1000);
    char text[32];
    // The day must have at most two digits. A third would lengthen the text to 15 characters, and
    // the 14-byte copy below would cut off the last one. The stamp itself has no terminator.
    std::snprintf(text, sizeof text, "209901%02d120000", day);  // newer than any local change
    std::memcpy(t.stamp, text, 14);
    t.cloudId = id;
    return t;
  }
  // Replaces the list from the front without a bounds check, so the tracks must fit the capacity
  // given to Setup. Places behind the new count keep their old contents.
  void Hold(const std::vector<TmqHisTrack>& tracks) {
    for (size_t i = 0; i < tracks.size(); ++i) S()->tracks[i] = tracks[i];
    S()->count = static_cast<int16_t>(tracks.size());
    // An index equal to the capacity marks the whole list, so the next save writes every track set
    // here.
    tmq_ud_track_MarkDirty(S(), S()->capacity, 0);
  }
  std::vector<std::u16string> TrackNames() const {
    std::vector<std::u16string> out;
    for (int i = 0; i < S()->count; ++i) out.push_back(S()->tracks[i].name);
    return out;
  }
  // An image from the service: the live list and the tracks, in the
  // synchronisation form.
  static std::vector<uint8_t> ServiceImage(int capacity, const std::vector<TmqHisTrack>& tracks,
                                           const std::vector<uint32_t>& live) {
    // Version 6 is also the form the store writes in catalogue mode. The recording passed along is
    // an empty one.
    return BuildFile(capacity, tracks, live, TmqHisTrack{}, 6);
  }
};

using Names = std::vector<std::u16string>;

TEST_F(TrackExchangeTest, CopiesOpenAsImportFilesAndAreReadTrackByTrack) {
  Setup(4);
  tmq_ud_track_Load();
  Hold({Dated(u"Harbour", 3, 1), Dated(u"Hills", 5, 2)});
  const std::string copy = Path("card.qvd");
  ASSERT_EQ(tmq_ud_track_SaveAs(copy.c_str()), 0);
  // Hold marked the whole list, which reads as first == capacity, here 4. Writing a copy elsewhere
  // must not clear that, or the store's own file would never get these tracks.
  EXPECT_EQ(S()->dirty.first, 4) << "the store's own marks stay";
  ASSERT_EQ(tmq_ud_track_CheckFile(copy.c_str()), 0);
  EXPECT_EQ(tmq_ud_track_GetImportCount(), 2);
  // Filled with x units so that a missing terminator shows: a limit of 2 must yield H and a zero,
  // not H followed by leftovers.
  char16_t name[kHisTrackNameUnits] = {u'x', u'x', u'x'};
  ASSERT_EQ(tmq_ud_track_ReadImportName(0, name, 2), 0);
  EXPECT_EQ(std::u16string(name), u"H") << "one unit and the terminator";
  ASSERT_EQ(tmq_ud_track_ReadImportName(1, name, 20), 0);
  EXPECT_EQ(std::u16string(name), u"Hills");
  // A limit of 20 units passes and 21 is refused, even though only five are needed for this name.
  EXPECT_EQ(tmq_ud_track_ReadImportName(1, name, 21), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_ReadImportName(2, name, 5), kUdBadArgument);

  // Index -1 empties the store. The open import file is independent of it, so its second track can
  // still be taken afterwards.
  ASSERT_EQ(tmq_ud_track_Delete(-1), 0);
  ASSERT_EQ(tmq_ud_track_ImportTrack(1), 0);
  ASSERT_EQ(tmq_ud_track_GetCount(), 1);
  EXPECT_EQ(std::u16string(S()->tracks[0].name), u"Hills");
  EXPECT_EQ(S()->tracks[0].count, 5);
  EXPECT_EQ(S()->tracks[0].cloudId, 0u);
  EXPECT_TRUE(S()->tracks[0].flags & kHisTrackChanged);
  // One of the four places is taken, so three more imports fill the store and the next is refused.
  // The same track may be imported repeatedly; names need not be unique.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tmq_ud_track_ImportTrack(0), 0);
  EXPECT_EQ(tmq_ud_track_ImportTrack(0), kUdFull);
  EXPECT_EQ(tmq_ud_track_ImportTrack(-1), kUdBadArgument);

  // A copy whose tracks fail their digest stays open with no tracks.
  std::vector<uint8_t> bad = Read("card.qvd");
  // The last byte belongs to the last track, so one flipped bit breaks the digest over the tracks.
  bad.back() ^= 1;
  Write("card.qvd", bad);
  EXPECT_EQ(tmq_ud_track_CheckFile(copy.c_str()), kUdNotOfKind);
  EXPECT_EQ(tmq_ud_track_GetImportCount(), 0);
  EXPECT_EQ(tmq_ud_track_CheckFile(Path("none.qvd").c_str()), kUdOpenFailed);
  // A null path is not an error, unlike the path of a missing file just before.
  EXPECT_EQ(tmq_ud_track_CheckFile(nullptr), 0);
}

TEST_F(TrackExchangeTest, OlderNaviFormIsRewrittenAtItsPath) {
  Setup(10);
  tmq_ud_track_Load();
  // 7 tracks, 5 places: the most taken.
  constexpr size_t kHead = 68, kOld = kHisTrackOldRecordSize;
  std::vector<uint8_t> f(kHead + 7 * kOld, 0);
  // Copies 26 characters and the terminator.
  std::memcpy(f.data(), "Quelvard Navi HistoryTrack", 27);
  constexpr size_t kMagic = 44, kPlaces = 52, kCount = 56, kOffset = 60;
  wr_u32(f.data() + kMagic, 0xBF4EE53u);
  // Five places against a stated count of seven: the smaller number wins, and the first five
  // tracks are offered.
  wr_u16(f.data() + kPlaces, 5);
  wr_u32(f.data() + kCount, 7);
  wr_u32(f.data() + kOffset, kHead);
  constexpr size_t kOldCount = 0, kOldName = 4, kOldPoints = 44;
  // Track i is named by one letter and its first point has x = 1000 * i, so index 4 must come back
  // as E with x 4000. The second point stays zero.
  for (int i = 0; i < 7; ++i) {
    uint8_t* t = f.data() + kHead + i * kOld;
    wr_u16(t + kOldCount, 2);
    wr_u16(t + kOldName, u'A' + i);
    wr_i32(t + kOldPoints, 1000 * i);
  }
  Write("navi.qvd", f);
  ASSERT_EQ(tmq_ud_track_CheckFile(Path("navi.qvd").c_str()), 0);
  EXPECT_EQ(tmq_ud_track_GetImportCount(), 5);
  char16_t name[4];
  ASSERT_EQ(tmq_ud_track_ReadImportName(4, name, 4), 0);
  EXPECT_EQ(std::u16string(name), u"E");
  ASSERT_EQ(tmq_ud_track_ImportTrack(4), 0);
  EXPECT_EQ(S()->tracks[0].points[0].x, 4000);
  // The file on disk has been changed by now, so a caller must not pass one that has to stay as it
  // was.
  EXPECT_EQ(rd_u32(Read("navi.qvd").data() + kUdHeaderMagic), kUdMagic) << "rewritten in the current form";
  // A file of another kind is refused.
  Write("other.qvd", std::vector<uint8_t>(200, 7));
  EXPECT_EQ(tmq_ud_track_CheckFile(Path("other.qvd").c_str()), kUdNotOfKind);
}

TEST_F(TrackExchangeTest, CompactImageOutAndBackIn) {
  Setup(4);
  tmq_ud_track_Load();
  Hold({Dated(u"A", 2, 1), Dated(u"B", 3, 2)});
  // Only B is marked as changed, so that the export can be seen to clear the mark.
  S()->tracks[1].flags |= kHisTrackChanged;
  uint32_t crc = 0;
  // Without a buffer the call only computes the checksum, and the size pointer may be null as
  // well.
  ASSERT_EQ(tmq_ud_track_ExportToBuffer(nullptr, nullptr, &crc), 0);
  std::vector<uint8_t> image(static_cast<size_t>(tmq_ud_track_GetFileSize()));
  int32_t n = static_cast<int32_t>(image.size());
  ASSERT_EQ(tmq_ud_track_ExportToBuffer(image.data(), &n, nullptr), 0);
  // Both tracks were held with identifier 0; the export assigns one where it is lacking.
  EXPECT_NE(S()->tracks[0].cloudId, 0u);
  EXPECT_FALSE(S()->tracks[1].flags & kHisTrackChanged) << "the compact export clears the flags";
  EXPECT_TRUE(Exists(kSharedBackup));
  uint32_t again = 0;
  ASSERT_EQ(tmq_ud_track_ExportToBuffer(nullptr, nullptr, &again), 0);
  // The checksum-only call gives the zlib CRC-32 of the whole image. It runs after the full
  // export, so both see the same identifiers and flags.
  EXPECT_EQ(again, static_cast<uint32_t>(crc32(0, image.data(), static_cast<uInt>(image.size()))));
  std::filesystem::remove(Path(kSharedBackup));
  ASSERT_EQ(tmq_ud_track_ExportToBuffer(image.data(), &n, nullptr), 0);
  EXPECT_FALSE(Exists(kSharedBackup)) << "nothing changed: no second backup";

  // Taken by value, because Setup clears and reuses the memory that the tracks lie in. The file
  // goes too, so that only the image can bring the tracks back.
  const TmqHisTrack a = S()->tracks[0];
  std::filesystem::remove(Path(kHisTrackFileName));
  Setup(4);
  tmq_ud_track_Load();
  Hold({Dated(u"Gone", 2, 1, 55)});
  ASSERT_EQ(tmq_ud_track_LoadFromBuffer(image.data(), static_cast<uint32_t>(image.size())), 0);
  EXPECT_EQ(TrackNames(), (Names{u"A", u"B"})) << "the image is the authority";
  // Compares the entire record, so stamp, identifier and flags must survive as well as the points.
  EXPECT_EQ(std::memcmp(&S()->tracks[0], &a, sizeof a), 0);
  std::vector<uint8_t> bad = image;
  bad.back() ^= 1;
  EXPECT_EQ(tmq_ud_track_LoadFromBuffer(bad.data(), static_cast<uint32_t>(bad.size())), kUdCheckFailed);
  EXPECT_EQ(tmq_ud_track_LoadFromBuffer(image.data(), 100), kUdBadArgument);
}

TEST_F(TrackExchangeTest, ServiceExportAndMerge) {
  Setup(3);
  tmq_ud_track_Load();
  ASSERT_EQ(AddTrack(u"A", 2, 0), 0);
  ASSERT_EQ(AddTrack(u"B", 2, 50), 0);
  std::vector<uint8_t> image(tmq_ud_track_GetExportSize(1));
  // Goes in as the room in the buffer and comes back as the bytes used: the header and two
  // records, although the store has three places.
  uint32_t size = static_cast<uint32_t>(image.size());
  ASSERT_EQ(tmq_ud_track_ExportPart(0, "all", image.data(), &size), 0);
  EXPECT_EQ(size, kHisTrackHeaderLength + 2 * kHisTrackRecordSize);
  EXPECT_NE(S()->tracks[0].cloudId, 0u);
  EXPECT_FALSE(S()->tracks[0].flags & kHisTrackChanged);
  const uint32_t idA = S()->tracks[0].cloudId, idB = S()->tracks[1].cloudId;
  uint32_t none = 0;
  EXPECT_EQ(tmq_ud_track_ExportPart(0, nullptr, nullptr, &none), kUdBadArgument);

  // The live list lacks A; a local track without an identifier stays.
  ASSERT_EQ(AddTrack(u"Local", 2, 90), 0);
  // B is live and sent along, A has an identifier that the live list lacks and is dropped, and
  // Local has no identifier, so the list says nothing about it.
  const std::vector<uint8_t> in = ServiceImage(3, {Dated(u"B", 4, 20, idB)}, {idB});
  ASSERT_EQ(tmq_ud_track_ImportMerge(in.data(), static_cast<int32_t>(in.size())), 0);
  EXPECT_EQ(tmq_ud_track_FindById(idA), -1);
  EXPECT_EQ(TrackNames(), (Names{u"B", u"Local"}));
  EXPECT_EQ(Reload(), kHisTrackLoaded) << "the merge wrote the file";

  // Full with all-new incoming tracks: 37 and nothing changes.
  ASSERT_EQ(AddTrack(u"C", 2, 120), 0);
  // The live list names idB, so B is not dropped to make room and all three places stay taken.
  const std::vector<uint8_t> big = ServiceImage(6, {Dated(u"X", 2, 3, 800), Dated(u"Y", 2, 4, 801)}, {idB, 800, 801});
  EXPECT_EQ(tmq_ud_track_ImportMerge(big.data(), static_cast<int32_t>(big.size())), kUdFull);
  EXPECT_EQ(TrackNames(), (Names{u"B", u"Local", u"C"}));

  EXPECT_EQ(tmq_ud_track_ImportMerge(nullptr, 0), kUdBadArgument) << "a zero stamp";
  const std::vector<uint8_t> before = Read(kHisTrackFileName);
  // With a size of 0 the pointer is not an address but the server stamp itself, here 5; that is
  // why null counts as a zero stamp.
  ASSERT_EQ(tmq_ud_track_ImportMerge(reinterpret_cast<const void*>(intptr_t{5}), 0), 0);
  EXPECT_EQ(tmq_ud_GetSyncWords(&S()->sync.job).word[kUdWordServerStamp], 5u);
  EXPECT_EQ(Read(kHisTrackFileName), before) << "a stamp writes nothing";

  // From a file: matched by name, the local identifier kept.
  Write("tracks.qvd", BuildFile(3, {Dated(u"B", 7, 28, 4242)}, {}, TmqHisTrack{}, 1));
  // A size of -1 makes the first argument a path. The incoming B carries 4242, but the local
  // identifier wins while the seven points replace the old ones.
  ASSERT_EQ(tmq_ud_track_ImportMerge(Path("tracks.qvd").c_str(), -1), 0);
  const int b = tmq_ud_track_FindByName(u"B");
  ASSERT_GE(b, 0);
  EXPECT_EQ(S()->tracks[b].count, 7);
  EXPECT_EQ(S()->tracks[b].cloudId, idB);
  EXPECT_TRUE(S()->tracks[b].flags & kHisTrackChanged);
}

}  // namespace
