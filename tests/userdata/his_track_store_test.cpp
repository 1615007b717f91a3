// The history track store: its file (missing, round trip, older version,
// damaged, interrupted writes), the full store, the local operations and the
// dirty range.
#include "his_track_fixture.h"

using namespace udtest;

TEST_F(TrackTest, MissingFileGivesAnEmptyStoreAndWritesIt) {
  Setup(20);
  EXPECT_EQ(tmq_ud_track_Load(), kHisTrackCreated);
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
  ASSERT_TRUE(Exists(kHisTrackFileName));
  const std::vector<uint8_t> file = Read(kHisTrackFileName);
  // With no deletions and no tracks the file ends where the deletion list would begin.
  EXPECT_EQ(file.size(), size_t{kHisTrackDeletionOffset}) << "header and the recording block";
  // The track block is already placed behind all 20 deletion places, at 8248 + 80 = 8328, beyond
  // the present end of the file.
  EXPECT_EQ(rd_u32(file.data() + kHisTrackTrackBlock + kHisTrackBlockOffset), 8248u + 4 * 20);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
}

TEST_F(TrackTest, RoundTripKeepsTracksRecordingAndDeletions) {
  Setup(5);
  tmq_ud_track_Load();
  ASSERT_EQ(AddTrack(u"Harbour", 3, 100), 0);
  ASSERT_EQ(AddTrack(u"Hills", 7, 200, true), 0);
  // Without an identifier the deletion below would not be listed, and there would be nothing to
  // check after the reload.
  S()->tracks[0].cloudId = 41;  // as after an export
  // Delete returns the number of tracks left, not a status.
  ASSERT_EQ(tmq_ud_track_Delete(0), 1);
  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(tmq_ud_track_AddPoint(&Far(i)), 0);
  ASSERT_EQ(tmq_ud_track_Save(), 0);
  // A copy, because the reload clears and refills the memory it comes from.
  const TmqHisTrack hills = S()->tracks[0];

  EXPECT_EQ(Reload(), kHisTrackLoaded);
  ASSERT_EQ(tmq_ud_track_GetCount(), 1);
  EXPECT_EQ(std::memcmp(&S()->tracks[0], &hills, sizeof hills), 0) << "the record comes back byte for byte";
  EXPECT_EQ(S()->deletions.count, 1);
  EXPECT_EQ(S()->deletions.ids[0], 41u);
  EXPECT_EQ(S()->recording->count, 4) << "a running recording survives a restart";
  EXPECT_TRUE(S()->recording->flags & kHisTrackRecording);
  EXPECT_EQ(S()->recording->points[3].x, Far(3).x);
  // The selection is not kept across a restart; -1 means none.
  EXPECT_EQ(S()->selected, -1);
}

TEST_F(TrackTest, CatalogueModeWritesTheSyncForm) {
  // Set before the store writes anything, so its very first file is already in this form.
  core_->flags |= TMQ_CORE_CATALOG_MODE;
  Setup(4);
  tmq_ud_track_Load();
  ASSERT_EQ(AddTrack(u"A", 2, 0), 0);
  const std::vector<uint8_t> file = Read(kHisTrackFileName);
  EXPECT_EQ(rd_u32(file.data() + kUdHeaderVersionB), 6u);
  const uint32_t next = tmq_ud_GetSyncWords(&S()->sync.job).word[kUdWordNextChange];
  EXPECT_EQ(rd_u32(file.data() + kUdHeaderSyncWords + 8), next);
  // Clears the words in memory, so the value seen after the reload can only come from the file's
  // header.
  TmqUdSyncWords none{};
  tmq_ud_SetSyncWords(&S()->sync.job, none);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_GetSyncWords(&S()->sync.job).word[kUdWordNextChange], next) << "words read back";
}

TEST_F(TrackTest, OlderVersionIsWidenedAndRewritten) {
  Setup(20);
  std::vector<TmqHisTrack> tracks(3);
  // Tracks of 5, 6 and 7 points, so a wrong record step while widening shows up in the counts.
  for (int i = 0; i < 3; ++i) tracks[i] = MakeTrack(u"Old", 5 + i, i * 10);
  tracks[1].changeNumber = 99;  // not stored by version 1/0
  Write(kHisTrackFileName, BuildFile(20, tracks, {}, MakeTrack(u"", 0, 0), 0));
  EXPECT_EQ(tmq_ud_track_Load(), kHisTrackRewritten);
  ASSERT_EQ(tmq_ud_track_GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // The lost change number is filled in as 1 for each track, the 99 included.
    EXPECT_EQ(S()->tracks[i].changeNumber, 1u);
    EXPECT_EQ(S()->tracks[i].count, 5 + i);
    EXPECT_EQ(S()->tracks[i].points[2].y, tracks[i].points[2].y);
  }
  const std::vector<uint8_t> file = Read(kHisTrackFileName);
  EXPECT_EQ(rd_u32(file.data() + kUdHeaderVersionB), 1u) << "rewritten at once in the current form";
  // The second load reports a plain load: the conversion happens once.
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 3);
}

// Damaged and foreign files: the file as found is kept as ".bad", what checks
// is kept, and a sound file takes its place.
TEST_F(TrackTest, DamagedFilesAreKeptAsideAndNothingIsLost) {
  // Each case edits the bytes of a sound file and states the load status and what must be left of
  // two tracks and three recorded points.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    TmqHisTrackLoad status;
    int tracks;          // finished tracks kept
    int recordedPoints;  // points of the recording kept
  };
  // Must use the same capacity as Setup below, or the damage would land in the wrong place.
  const uint32_t trackBlock = tmq_ud_track_TrackBlockOffset(6);
  // Each block has its own digest, taken over all its entries. A bad byte in the second track
  // therefore costs both tracks but leaves the recording, and a bad deletion entry costs neither.
  // A header that does not check gives up everything.
  const Case cases[] = {
      {"header byte", [](std::vector<uint8_t>& f) { f[kUdHeaderKindName] ^= 1; }, kHisTrackRefused, 0, 0},
      {"ten bytes", [](std::vector<uint8_t>& f) { f.resize(10); }, kHisTrackRefused, 0, 0},
      {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, kHisTrackRefused, 0, 0},
      {"a track point", [&](std::vector<uint8_t>& f) { f[trackBlock + kHisTrackRecordSize + kHisTrackPoints] ^= 0x40; },
       kHisTrackDamaged, 0, 3},
      {"a recorded point", [](std::vector<uint8_t>& f) { f[kHisTrackRecordingOffset + kHisTrackPoints] ^= 1; },
       kHisTrackDamaged, 2, 0},
      {"a deleted identifier", [](std::vector<uint8_t>& f) { f[kHisTrackDeletionOffset] ^= 1; }, kHisTrackDamaged, 2,
       3},
      {"cut inside the tracks", [&](std::vector<uint8_t>& f) { f.resize(trackBlock + kHisTrackRecordSize + 100); },
       kHisTrackDamaged, 0, 3},
      {"a track count past the file",
       [](std::vector<uint8_t>& f) {
         wr_u16(f.data() + kHisTrackTrackBlock + kHisTrackBlockCount, 60000);
         // The header is built anew over the false count, so it passes and the load gets as far as
         // comparing the count with the file.
         tmq_ud_BuildHeader(f.data(), "ZCloud HistoryTrack", kHisTrackHeaderLength, 1, 1);
       },
       kHisTrackDamaged, 0, 3},
      {"cut inside the recording", [](std::vector<uint8_t>& f) { f.resize(kHisTrackRecordingOffset + 500); },
       kHisTrackDamaged, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files of the previous case must go, or a leftover \".bad\" copy could satisfy the check
    // below.
    std::filesystem::remove(Path(kHisTrackFileName));
    std::filesystem::remove(Path(std::string(kHisTrackFileName) + ".bad"));
    Setup(6);
    tmq_ud_track_Load();
    ASSERT_EQ(AddTrack(u"One", 4, 0), 0);
    ASSERT_EQ(AddTrack(u"Two", 5, 50), 0);
    S()->tracks[0].cloudId = 8;
    // One is deleted and its identifier 8 listed, which gives the deletion block an entry to
    // damage. Two and Three remain as the tracks.
    ASSERT_EQ(tmq_ud_track_Delete(0), 1);
    ASSERT_EQ(AddTrack(u"Three", 6, 90), 0);
    tmq_ud_track_StartRecording();
    for (int i = 0; i < 3; ++i) tmq_ud_track_AddPoint(&Far(i));
    ASSERT_EQ(tmq_ud_track_Save(), 0);

    std::vector<uint8_t> file = Read(kHisTrackFileName);
    c.damage(file);
    Write(kHisTrackFileName, file);
    Release();
    Setup(6);
    EXPECT_EQ(tmq_ud_track_Load(), c.status);
    // The copy must equal the damaged bytes, not the sound file from before.
    EXPECT_EQ(Read(std::string(kHisTrackFileName) + ".bad"), file) << "the file as found is kept";
    EXPECT_EQ(tmq_ud_track_GetCount(), c.tracks);
    EXPECT_EQ(S()->recording->count, c.recordedPoints);
    // A second load finding nothing wrong shows that the repaired file was written during the
    // first.
    EXPECT_EQ(Reload(), kHisTrackLoaded) << "a sound file took its place";
    EXPECT_EQ(tmq_ud_track_GetCount(), c.tracks) << "and holds what checked";
    EXPECT_EQ(S()->recording->count, c.recordedPoints);
  }
}

// A record whose digest holds but which the store keeps only in a sound form
// (its name without terminator, a point count above 1,000): a later partial
// write must not leave the file's digests over bytes the file does not hold.
TEST_F(TrackTest, RecordsTakenInTheirSoundFormReachTheFile) {
  std::vector<TmqHisTrack> tracks{MakeTrack(u"First", 3, 0), MakeTrack(u"Second", 3, 10)};
  // Fills every unit, leaving no room for a terminator.
  for (char16_t& u : tracks[0].name) u = u'N';
  TmqHisTrack recording = MakeTrack(u"Rec", 2, 0);
  // More points than a record can hold. BuildFile takes its digests over these bytes, so the file
  // itself checks and the load must correct the values on its own.
  recording.count = 1500;
  recording.flags = kHisTrackVisibleFlags;
  Write(kHisTrackFileName, BuildFile(4, tracks, {}, recording, 1));
  Setup(4);
  ASSERT_EQ(tmq_ud_track_Load(), kHisTrackLoaded);
  // The last unit is given up for the terminator, so 19 of the 20 units remain.
  EXPECT_EQ(S()->tracks[0].name[kHisTrackNameUnits - 1], 0);
  EXPECT_EQ(S()->recording->count, 1000);
  // Adding a track triggers the partial write. If the corrected records stayed in memory only, the
  // new digests would not match the file and the reload would report damage.
  ASSERT_EQ(AddTrack(u"Third", 2, 0), 0);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 3);
  EXPECT_EQ(S()->recording->count, 1000);
}

// The capacity moves the track block: 6 places put it 24 bytes behind the start of the deletion
// list, 8 places put it 32 bytes behind. New tracks written at the new position into the old file
// would not line up with the tracks already there.
TEST_F(TrackTest, FileOfAnotherCapacityIsRewrittenWhole) {
  struct Case {
    int written, read, tracks, kept;
  };
  // Three tracks read into 8 places become four with the new one. Five read into 3 places are cut
  // to the first three, and the new one then pushes out the oldest, leaving three.
  for (const Case& c : {Case{6, 8, 3, 4}, Case{6, 3, 5, 3}}) {
    SCOPED_TRACE(c.read);
    std::vector<TmqHisTrack> tracks;
    for (int i = 0; i < c.tracks; ++i) tracks.push_back(MakeTrack(u"Cap", 2 + i, i * 10));
    Write(kHisTrackFileName, BuildFile(c.written, tracks, {}, MakeTrack(u"", 0, 0), 1));
    Setup(c.read);
    ASSERT_EQ(tmq_ud_track_Load(), kHisTrackLoaded);
    EXPECT_EQ(tmq_ud_track_GetCount(), std::min(c.tracks, c.read));
    ASSERT_EQ(AddTrack(u"More", 4, 0), 0);
    EXPECT_EQ(Reload(), kHisTrackLoaded);
    EXPECT_EQ(tmq_ud_track_GetCount(), c.kept);
    // The added track is the last in either case.
    EXPECT_EQ(tmq_ud_track_FindByName(u"More"), c.kept - 1);
  }
}

namespace {

// An 8044-byte record of the older forms.
std::vector<uint8_t> OldRecord(const char16_t* name, int points, int flag) {
  // Count at 0, flag at 2, name at 4 and points from 44, eight bytes each: 44 + 1000 * 8 = 8044.
  std::vector<uint8_t> r(8044, 0);
  wr_u16(r.data(), static_cast<uint16_t>(points));
  wr_u16(r.data() + 2, static_cast<uint16_t>(flag));
  // The name field is 40 bytes, so a name may have 19 units at most; a longer one would run into
  // the points.
  for (int i = 0; name[i] != 0; ++i) wr_u16(r.data() + 4 + 2 * i, name[i]);
  for (int i = 0; i < points; ++i) {
    wr_u32(r.data() + 44 + 8 * i, 1000 + i);
    wr_u32(r.data() + 48 + 8 * i, 2000 + i);
  }
  return r;
}

// The old header form: the header, the recording, then `stated` tracks of which `held` are present.
std::vector<uint8_t> OldHeaderFile(uint32_t stated, int held, int recordedPoints) {
  // The stated count is written as given while only the held tracks are appended, so a file can
  // claim more than it holds.
  std::vector<uint8_t> f(96, 0);
  const std::vector<uint8_t> rec = OldRecord(u"Rec", recordedPoints, 1);
  f.insert(f.end(), rec.begin(), rec.end());
  for (int i = 0; i < held; ++i) {
    // Track i gets 2 + i points and an old flag of 1 for odd i, which lets the tests tell the
    // tracks apart and follow the shown flag.
    const std::vector<uint8_t> t = OldRecord(u"Old", 2 + i, i & 1);
    f.insert(f.end(), t.begin(), t.end());
  }
  wr_u32(f.data() + kUdOldHeaderCovered, 96);
  wr_u32(f.data() + kUdOldHeaderMagic, kUdOldMagic);
  std::memcpy(f.data() + kUdOldHeaderKindName, "Quelvard HisTrackParams", 23);
  wr_u32(f.data() + kUdOldHeaderVersion, 1);
  wr_u32(f.data() + 68, stated);
  // The order matters: the digest over the body goes to offset 80, and the header digest then
  // covers bytes 16 to 95, which include it. The other way round the header digest would be out of
  // date.
  tmq_util_Md5(f.data() + 96, static_cast<int32_t>(f.size() - 96), f.data() + 80);
  tmq_util_Md5(f.data() + 16, 80, f.data());
  return f;
}

// The parameters form with 5 places.
std::vector<uint8_t> ParamsFile(uint32_t sizeWord, int tracks, int recordedPoints) {
  constexpr int kPlaces = 5;
  // Tracks start at 88 and the recording at 108 + 5 * 8044 = 40328, so 20 bytes lie between the
  // last place and the recording. All places exist in the file, used or not.
  std::vector<uint8_t> f(108 + kPlaces * 8044 + 8044, 0);
  std::memcpy(f.data(), "Quelvard Parameters HistoryTrack", 33);
  wr_u32(f.data() + 40, sizeWord);
  wr_u32(f.data() + 44, 0x13241F5u);
  wr_u32(f.data() + 56, static_cast<uint32_t>(tracks));
  wr_u32(f.data() + 60, 88);
  for (int i = 0; i < tracks; ++i) {
    const std::vector<uint8_t> t = OldRecord(u"Par", 3, 1);
    // The caller must not ask for more than five tracks, as a sixth would overlap the recording.
    std::copy(t.begin(), t.end(), f.begin() + 88 + i * 8044);
  }
  const std::vector<uint8_t> rec = OldRecord(u"Going", recordedPoints, 0);
  std::copy(rec.begin(), rec.end(), f.begin() + 108 + kPlaces * 8044);
  return f;
}

}  // namespace

TEST_F(TrackTest, OlderFileForms) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    TmqHisTrackLoad status;
    int tracks, recordedPoints;
  };
  std::vector<uint8_t> badDigest = OldHeaderFile(2, 2, 4);
  // The last byte belongs to the second track, so only the digest over the body fails.
  badDigest.back() ^= 1;
  // The file of 25 tracks is refused for its count, not for want of places: further down, five
  // tracks go into a store of three and are accepted.
  const Case cases[] = {
      {"old header form", OldHeaderFile(2, 2, 4), kHisTrackConverted, 2, 4},
      {"old header form of 25 tracks", OldHeaderFile(25, 25, 0), kHisTrackRefused, 0, 0},
      {"old header form, tracks missing", OldHeaderFile(3, 2, 0), kHisTrackRefused, 0, 0},
      {"old header form, digest", badDigest, kHisTrackRefused, 0, 0},
      {"parameters form", ParamsFile(48352, 3, 2), kHisTrackConverted, 3, 2},
      {"parameters form, every place taken", ParamsFile(48352, 5, 0), kHisTrackConverted, 5, 0},
      {"parameters form, size word", ParamsFile(48353, 3, 2), kHisTrackRefused, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path(std::string(kHisTrackFileName) + ".bad"));
    Write(kHisTrackFileName, c.file);
    Setup(20);
    EXPECT_EQ(tmq_ud_track_Load(), c.status);
    EXPECT_EQ(tmq_ud_track_GetCount(), c.tracks);
    EXPECT_EQ(S()->recording->count, c.recordedPoints);
    // Whether recording goes on follows from the points, not the old flag: the parameters form has
    // flag 0 and resumes with two points, while the old header form has flag 1 and does not resume
    // with none.
    EXPECT_EQ(bool(S()->recording->flags & kHisTrackRecording), c.recordedPoints > 0) << "recording goes on";
    EXPECT_EQ(Read(std::string(kHisTrackFileName) + ".bad"), c.file) << "the file as found is kept";
    // The numbering of changes starts at 1 when tracks were taken over and stays at 0 when there
    // were none.
    EXPECT_EQ(tmq_ud_GetSyncWords(&S()->sync.job).word[kUdWordNextChange], c.tracks > 0 ? 1u : 0u);
    if (c.tracks > 0) {
      EXPECT_EQ(S()->tracks[0].changeNumber, 1u);
      // Converted tracks count as local changes.
      EXPECT_TRUE(S()->tracks[0].flags & kHisTrackChanged);
      EXPECT_EQ(S()->tracks[0].points[1].y, 2001);
    }
    EXPECT_EQ(Reload(), kHisTrackLoaded) << "written in the current form";
    EXPECT_EQ(tmq_ud_track_GetCount(), c.tracks);
  }
  // The shown flag comes from bit 0 of the old flag.
  Write(kHisTrackFileName, OldHeaderFile(2, 2, 0));
  // Of the two tracks, the first has old flag 0 and the second 1.
  Setup(20);
  ASSERT_EQ(tmq_ud_track_Load(), kHisTrackConverted);
  EXPECT_FALSE(S()->tracks[0].flags & kHisTrackShown);
  EXPECT_TRUE(S()->tracks[1].flags & kHisTrackShown);
  EXPECT_EQ(std::u16string(S()->tracks[1].name), u"Old");
  // A capacity below the number of tracks takes the first ones.
  Write(kHisTrackFileName, OldHeaderFile(5, 5, 0));
  Setup(3);
  ASSERT_EQ(tmq_ud_track_Load(), kHisTrackConverted);
  EXPECT_EQ(tmq_ud_track_GetCount(), 3);
  // The third track was written with 2 + 2 = 4 points, so the first three were kept in order.
  EXPECT_EQ(S()->tracks[2].count, 4);
}

TEST_F(TrackTest, FullStoreDropsTheOldestAndListsItsIdentifier) {
  Setup(20);
  tmq_ud_track_Load();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AddTrack(u"T", 2 + i, i * 7), 0);
  // The oldest track has an identifier and the next has none, so the two drops in this test take
  // different paths.
  S()->tracks[0].cloudId = 501;
  S()->tracks[1].cloudId = 0;
  const TmqHisTrack second = S()->tracks[1];
  // The write fails, so what it would have put in the file stays pending.
  core_->portApi.write = HalfWrite;
  // The status is that of the write. The track is in memory all the same, and the oldest is
  // already gone.
  EXPECT_EQ(AddTrack(u"New", 9, 1000), kUdWriteFailed);
  EXPECT_EQ(S()->dirty.first, 20) << "the whole track block";
  EXPECT_TRUE(S()->deletionsDirty);
  core_->portApi.write = saved_write_;
  ASSERT_EQ(tmq_ud_track_Save(), 0);

  EXPECT_EQ(Reload(), kHisTrackLoaded);
  ASSERT_EQ(tmq_ud_track_GetCount(), 20);
  // The former second track has moved to the front unchanged.
  EXPECT_EQ(std::memcmp(&S()->tracks[0], &second, sizeof second), 0);
  EXPECT_EQ(tmq_ud_track_FindByName(u"New"), 19);
  EXPECT_EQ(S()->tracks[19].count, 9);
  ASSERT_EQ(S()->deletions.count, 1);
  EXPECT_EQ(S()->deletions.ids[0], 501u);
  // Dropping a track never exported lists nothing.
  ASSERT_EQ(AddTrack(u"Newer", 3, 0), 0);
  EXPECT_EQ(S()->deletions.count, 1);
}

TEST_F(TrackTest, InterruptedWriteLeavesTheOldFile) {
  Setup(8);
  tmq_ud_track_Load();
  ASSERT_EQ(AddTrack(u"Kept", 4, 0), 0);
  ASSERT_EQ(AddTrack(u"Also", 4, 30), 0);
  const std::vector<uint8_t> before = Read(kHisTrackFileName);
  // From here on writing fails part of the way through.
  core_->portApi.write = HalfWrite;
  EXPECT_EQ(AddTrack(u"Lost?", 4, 60), kUdWriteFailed);
  EXPECT_EQ(tmq_ud_track_StartRecording(), 0) << "the write status is not its result";
  // The file is unchanged byte for byte although two writes were tried, so a failed write never
  // reaches the file in place.
  EXPECT_EQ(Read(kHisTrackFileName), before);
  EXPECT_EQ(Listing(), std::vector<std::string>{kHisTrackFileName}) << "no copy left behind";
  core_->portApi.write = saved_write_;
  // One save makes up for both failures, the added track and the started recording.
  ASSERT_EQ(tmq_ud_track_Save(), 0) << "what failed is still pending";
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 3);
  EXPECT_TRUE(S()->recording->flags & kHisTrackRecording);
}

TEST_F(TrackTest, DeletingTheLastTrackRewritesOnlyTheHeader) {
  Setup(8);
  tmq_ud_track_Load();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AddTrack(u"D", 3, i * 40), 0);
  // Nothing lies behind the last track, so nothing moves and no record needs writing.
  ASSERT_EQ(tmq_ud_track_Delete(2), 2);
  EXPECT_TRUE(S()->headerPending);
  EXPECT_EQ(S()->dirty.first, kUdDirtyNone) << "no track to write";
  ASSERT_EQ(tmq_ud_track_Save(), 0);
  const std::vector<uint8_t> file = Read(kHisTrackFileName);
  EXPECT_EQ(rd_u16(file.data() + kHisTrackTrackBlock + kHisTrackBlockCount), 2);
  // The digest over three tracks no longer fits two; had the header kept the old one, this load
  // would report damage.
  EXPECT_EQ(Reload(), kHisTrackLoaded) << "the digest covers the remaining tracks";
  EXPECT_EQ(tmq_ud_track_GetCount(), 2);
  // Deleting from the middle moves the rest down and marks them.
  ASSERT_EQ(AddTrack(u"E", 3, 0), 0);
  // Tracks 1 and 2 move to places 0 and 1, which gives the range first 0, count 2.
  ASSERT_EQ(tmq_ud_track_Delete(0), 2);
  EXPECT_EQ(S()->dirty.first, 0);
  EXPECT_EQ(S()->dirty.count, 2);
  EXPECT_EQ(tmq_ud_track_Delete(5), -1);
  // Index -1 deletes all tracks and returns the 0 that are left. Doing so again returns -1, as for
  // an index out of range.
  EXPECT_EQ(tmq_ud_track_Delete(-1), 0);
  EXPECT_EQ(tmq_ud_track_Delete(-1), -1) << "no track";
}

TEST_F(TrackTest, DeletingTheLastTrackAfterOneInTheMiddleWritesWhatMoved) {
  Setup(8);
  tmq_ud_track_Load();
  // The tracks have 3, 4, 5 and 6 points, which identifies them after they move.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AddTrack(u"M", 3 + i, i * 40), 0);
  ASSERT_EQ(tmq_ud_track_Save(), 0);
  ASSERT_EQ(tmq_ud_track_Delete(1), 3);  // the two behind it move down and are marked
  // The list is now 3, 5, but the marked run still covers places 1 and 2 with only two tracks
  // left. The run must be shortened, not dropped: place 1 in the file still holds the track of 4
  // points.
  ASSERT_EQ(tmq_ud_track_Delete(2), 2);  // the last: the marked run now reaches past the list
  ASSERT_EQ(tmq_ud_track_Save(), 0);
  EXPECT_EQ(Reload(), kHisTrackLoaded) << "the track that moved reached the file";
  ASSERT_EQ(tmq_ud_track_GetCount(), 2);
  EXPECT_EQ(S()->tracks[1].count, 5);
}

TEST_F(TrackTest, ReadingAndChangingTracks) {
  Setup(8);
  tmq_ud_track_Load();
  ASSERT_EQ(AddTrack(u"Coast", 3, 0, true), 0);
  TmqHisTrackInfo info{};
  // A junk value, so that the failing call can be seen to reset the record.
  info.flagsAndCount = 0x12345678u;
  // Index -2 stands for the selected track and -1 for the recording; anything lower is refused.
  EXPECT_EQ(tmq_ud_track_GetInfo(-2, &info), kUdBadArgument) << "no track selected";
  EXPECT_EQ(tmq_ud_track_InfoCount(info), 0);
  EXPECT_EQ(tmq_ud_track_GetInfo(3, &info), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_GetInfo(-3, &info), kUdBadArgument);
  ASSERT_EQ(tmq_ud_track_Select(0), 0);
  ASSERT_EQ(tmq_ud_track_GetInfo(-2, &info), 0);
  EXPECT_EQ(tmq_ud_track_InfoCount(info), 3);
  EXPECT_EQ(tmq_ud_track_InfoFlags(info) & kHisTrackVisibleFlags, kHisTrackShown);
  // The record points into the store's own memory and holds no copy of the points, so it must not
  // be used once the tracks move or the store is released.
  EXPECT_EQ(info.points, S()->tracks[0].points);
  EXPECT_EQ(tmq_ud_track_Select(1), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_GetCurrentIndex(0), 0);
  EXPECT_EQ(tmq_ud_track_GetCurrentIndex(1), 0);

  // Renaming changes the stamp and change number; the same name and flags change nothing.
  const uint32_t change = S()->tracks[0].changeNumber;
  // Cleared by hand, since adding the track had set it; otherwise a call that changes nothing
  // could not be told from one that does.
  S()->tracks[0].flags &= static_cast<uint16_t>(~kHisTrackChanged);
  ASSERT_EQ(tmq_ud_track_SetInfo(0, &info), 0);
  EXPECT_FALSE(S()->tracks[0].flags & kHisTrackChanged);
  // Eight bytes are three units and the terminator. The t of the old name stays behind it and must
  // not matter.
  std::memcpy(info.name, u"Bay", 8);
  ASSERT_EQ(tmq_ud_track_SetInfo(0, &info), 0);
  EXPECT_EQ(tmq_ud_track_FindByName(u"Bay"), 0);
  EXPECT_EQ(tmq_ud_track_FindByName(u"Coast"), -1);
  EXPECT_EQ(tmq_ud_track_FindByName(u""), -1);
  EXPECT_TRUE(S()->tracks[0].flags & kHisTrackChanged);
  EXPECT_GE(S()->tracks[0].changeNumber, change);
  EXPECT_EQ(tmq_ud_track_SetInfo(4, &info), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_SetInfo(0, nullptr), kUdBadArgument);

  // Identifiers.
  S()->tracks[0].cloudId = 12;
  EXPECT_EQ(tmq_ud_track_FindById(12), 0);
  EXPECT_EQ(tmq_ud_track_FindById(13), -1);
  // Zero means no identifier, so it is never searched for and gets its own result, apart from -1
  // for not found.
  EXPECT_EQ(tmq_ud_track_FindById(0), -2);

  // Deleting leaves the selection; its reader checks it against the count.
  tmq_ud_track_Delete(0);
  // The selection still says 0 although the list is empty, so code using it must compare it with
  // the count first.
  EXPECT_EQ(S()->selected, 0);
  EXPECT_EQ(tmq_ud_track_GetInfo(-2, &info), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_ClearSelection(), 0);
  EXPECT_EQ(tmq_ud_track_GetCurrentIndex(0), -1);
}

TEST_F(TrackTest, AddingTracksChecksItsRecord) {
  Setup(4);
  tmq_ud_track_Load();
  // One point more than a track may have. The points really exist, so only the stated count can
  // cause the refusal.
  std::vector<TmqHisTrackPoint> points(1001, TmqHisTrackPoint{5, 6});
  TmqHisTrackInfo info{};
  std::memcpy(info.name, u"X", 4);
  EXPECT_EQ(tmq_ud_track_AddTrack(nullptr), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_AddTrack(&info), kUdBadArgument) << "no points";
  info.points = points.data();
  // The pointer is set but the count in the upper half is still 0.
  EXPECT_EQ(tmq_ud_track_AddTrack(&info), kUdNegativeIndex) << "no point";
  info.flagsAndCount = 1001u << 16;
  EXPECT_EQ(tmq_ud_track_AddTrack(&info), kUdFull);
  // Exactly 1000 points are accepted, and the recording flag passed in is dropped.
  info.flagsAndCount = (1000u << 16) | kHisTrackRecording | kHisTrackShown;
  EXPECT_EQ(tmq_ud_track_AddTrack(&info), 0);
  EXPECT_EQ(S()->tracks[0].flags, kHisTrackShown | kHisTrackChanged) << "never a recording";
  EXPECT_EQ(S()->tracks[0].cloudId, 0u);
}

TEST_F(TrackTest, AbandonedRecordingStoresNothing) {
  Setup(4);
  tmq_ud_track_Load();
  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tmq_ud_track_AddPoint(&Far(i)), 0);
  TmqHisTrackInfo info{};
  ASSERT_EQ(tmq_ud_track_GetInfo(-1, &info), 0);
  // Clearing the recording flag through index -1 ends the recording without storing a track,
  // unlike FinishTrack.
  info.flagsAndCount &= ~uint32_t{kHisTrackRecording};
  ASSERT_EQ(tmq_ud_track_SetInfo(-1, &info), 0);
  EXPECT_EQ(S()->recording->count, 0) << "the points are discarded";
  EXPECT_EQ(tmq_ud_track_FinishTrack(u"Name"), 41);
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
  EXPECT_FALSE(S()->recording->flags & kHisTrackVisibleFlags);
  EXPECT_EQ(tmq_ud_track_FinishTrack(u"Name"), 41) << "not recording";
}

TEST_F(TrackTest, FinishingARecording) {
  Setup(4);
  tmq_ud_track_Load();
  ASSERT_EQ(tmq_ud_track_StartRecording(), 0);
  ASSERT_EQ(tmq_ud_track_AddPoint(&Far(0)), 0);
  // A refused name does not end the recording: the call after these two still stores its one
  // point.
  EXPECT_EQ(tmq_ud_track_FinishTrack(nullptr), kUdBadArgument);
  EXPECT_EQ(tmq_ud_track_FinishTrack(u""), kUdBadArgument);
  ASSERT_EQ(tmq_ud_track_FinishTrack(u"A name far longer than nineteen units"), 0);
  ASSERT_EQ(tmq_ud_track_GetCount(), 1);
  EXPECT_EQ(std::u16string(S()->tracks[0].name), u"A name far longer t") << "19 units and the terminator";
  EXPECT_EQ(S()->tracks[0].flags, kHisTrackChanged);
  EXPECT_EQ(S()->tracks[0].count, 1);
  EXPECT_NE(S()->tracks[0].stamp[0], 0);
  EXPECT_EQ(S()->recording->count, 0);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 1);
  // Finishing also cleared the recording in the file, so a restart does not resume it.
  EXPECT_FALSE(S()->recording->flags & kHisTrackRecording);
}

TEST_F(TrackTest, ResetClearAndTheTable) {
  Setup(4);
  tmq_ud_track_Load();
  ASSERT_EQ(AddTrack(u"A", 2, 0), 0);
  S()->tracks[0].cloudId = 3;
  tmq_ud_track_Delete(0);
  ASSERT_EQ(AddTrack(u"B", 2, 0), 0);
  tmq_ud_track_StartRecording();
  tmq_ud_track_AddPoint(&Far(0));
  // Empties the tracks and the deletion list, in the file as well, but leaves the running
  // recording alone.
  ASSERT_EQ(tmq_ud_track_Reset(), 0);
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
  EXPECT_EQ(S()->deletions.count, 0);
  EXPECT_EQ(Reload(), kHisTrackLoaded);
  EXPECT_EQ(tmq_ud_track_GetCount(), 0);
  EXPECT_EQ(S()->recording->count, 1) << "the recording stays";

  // Through the table: the slots take the user-data lock.
  using Count = int (*)();
  using Add = int (*)(const TmqHisTrackInfo*);
  // The table holds the slots under one common pointer type, so each must be cast to its real
  // signature before the call.
  auto& api = core_->hisTrackApi;
  TmqHisTrackInfo info{};
  const TmqHisTrackPoint pts[2] = {{1, 2}, {3, 4}};
  std::memcpy(info.name, u"T", 4);
  info.points = pts;
  info.flagsAndCount = 2u << 16;
  EXPECT_EQ(reinterpret_cast<Add>(api.slot[30])(&info), 0);
  EXPECT_EQ(reinterpret_cast<Count>(api.slot[6])(), 1);
  EXPECT_EQ(reinterpret_cast<Count>(api.slot[22])(), 0) << "clear reloads the file";
  // The added track is still there after the reload because adding it had written the file.
  EXPECT_EQ(tmq_ud_track_GetCount(), 1);
  // One track in four places: the size counts the tracks held, not the capacity.
  EXPECT_EQ(reinterpret_cast<Count>(api.slot[19])(), static_cast<int>(kHisTrackHeaderLength + kHisTrackRecordSize))
      << "the compact image's size";
}

TEST_F(TrackTest, StoreNotSetUp) {
  // With a capacity of 0 the store gets no memory, and each call below must answer without
  // touching a list.
  Setup(0);
  EXPECT_EQ(tmq_ud_track_SetupList(S(), nullptr, &params_), 0u);
  EXPECT_EQ(tmq_ud_track_Load(), kHisTrackNoStore);
  EXPECT_EQ(tmq_ud_track_WriteFile(S(), nullptr), kUdNotReady);
  EXPECT_EQ(tmq_ud_track_Delete(0), -1);
  TmqHisTrackInfo info{};
  EXPECT_EQ(tmq_ud_track_GetInfo(-1, &info), kUdBadArgument);
  EXPECT_FALSE(Exists(kHisTrackFileName));
  params_.hisTrackCapacity = 20;
  // Asking for the size needs no memory: 20 places come to 20 * 8072 + 16136 = 177576 bytes.
  EXPECT_EQ(tmq_ud_track_SetupList(S(), nullptr, &params_), 20u * 8072 + 16136);
}

// Needs neither fixture nor track memory, as marking works on the range and the capacity alone.
TEST(HisTrackDirtyRange, Marks) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> marks;
    int first, count;
    bool header;
  };
  constexpr int kCap = 20;
  // Marks are applied in order to a fresh state. Index -1 clears, -2 asks for the header alone,
  // and -3 marks everything. Marks that touch are joined, so 3 to 4 before 5 to 6 gives first 3,
  // count 4; marks with a gap, as at 1 and 9, widen to the whole list.
  const Case cases[] = {
      {"two marks of the same start keep 3", {{4, 3}, {4, 1}}, 4, 3, false},
      {"header only when nothing is pending", {{-1, 0}, {-2, 0}}, kUdDirtyNone, 0, true},
      {"header mark leaves a range", {{2, 1}, {-2, 0}}, 2, 1, false},
      {"joins in front", {{5, 2}, {3, 2}}, 3, 4, false},
      {"apart: the whole list", {{1, 1}, {9, 1}}, kCap, 0, false},
      {"the capacity: the whole list", {{kCap, 0}}, kCap, 0, false},
      {"clean", {{3, 3}, {-1, 0}}, kUdDirtyNone, 0, false},
      {"all", {{-3, 0}}, kCap, 0, false},
  };
  for (const Case& c : cases) {
    TmqHisTrackState s;
    s.capacity = kCap;
    for (auto [i, k] : c.marks) tmq_ud_track_MarkDirty(&s, i, k);
    EXPECT_EQ(s.dirty.first, c.first) << c.what;
    // When the whole list is marked, first alone says so and the count carries no meaning.
    if (c.first != kCap) {
      EXPECT_EQ(s.dirty.count, c.count) << c.what;
    }
    EXPECT_EQ(s.headerPending, c.header) << c.what;
  }
  TmqHisTrackState one;
  one.capacity = 1;
  tmq_ud_track_MarkDirty(&one, 0, 1);
  // With one place, marking track 0 already covers everything, so first becomes the capacity, 1,
  // and not 0.
  EXPECT_EQ(one.dirty.first, 1) << "a capacity of one marks the whole list";
}
