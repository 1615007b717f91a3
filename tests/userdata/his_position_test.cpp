// The history positions store: adding and re-adding places, the full store,
// the list view with a pinned first entry, deleting, the file (round trip,
// version 1/0, damaged, interrupted writes) and the take-over of "OldDest.qvd".
#include "his_position_fixture.h"

using namespace udtest;

namespace {

// Most tests change the store through its public calls and then look at it from two sides: Names
// and View run newest first, S()->entries runs oldest first. With n places and no pinned entry,
// index i is seen at position n - 1 - i. Changes stay in memory until Save, and Reload starts from
// cleared memory to show what reached the file. Identifiers are often written straight into
// entries, because a removed place is listed for deletion only if it has one.
TEST_F(HisPosTest, PlacesAreListedNewestFirstAndReAddingMovesThemUp) {
  Setup(20);
  EXPECT_EQ(tmq_ud_hispos_Load(), kHisPosCreated);
  ASSERT_EQ(Add(kHisPosWaypoint, u"Tai Wai", 100, 0), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"Sha Tin", 200), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"Sha Tin", 200), 0);
  EXPECT_EQ(Names(), (NameList{u"Sha Tin", u"Tai Wai"})) << "the same destination twice is stored once";
  const TmqHisPosItem wp = View(1);
  EXPECT_EQ(tmq_ud_hispos_Kind(wp.flags), kHisPosWaypoint);
  EXPECT_TRUE(wp.flags & kHisPosAdded);
  EXPECT_TRUE(wp.flags & kHisPosChanged);

  // A destination at the waypoint's place and under its name moves it up.
  ASSERT_EQ(Add(kHisPosDestination, u"Tai Wai", 100), 0);
  EXPECT_EQ(Names(), (NameList{u"Tai Wai", u"Sha Tin"}));
  EXPECT_EQ(tmq_ud_hispos_Kind(View(0).flags), kHisPosDestination);
  // The same name elsewhere is another place.
  ASSERT_EQ(Add(kHisPosDestination, u"Tai Wai", 999), 0);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 3);
}

TEST_F(HisPosTest, ReAddingWithTheRefreshSwitchOffChangesNothing) {
  Setup(20);
  tmq_ud_hispos_Load();
  ASSERT_EQ(Add(kHisPosDestination, u"Ma On Shan", 10), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"Fo Tan", 20), 0);
  // An old time text makes a refresh visible; the real one could show the same digits when both
  // additions fall into one second.
  std::memcpy(S()->entries[0].stamp, "20200101000000", 14);
  const TmqHisPosItem before = S()->entries[0];
  tmq_ud_hispos_SetRefreshOnReAdd(0);
  EXPECT_EQ(Add(kHisPosDestination, u"Ma On Shan", 10), 0);
  // The whole entry is compared, so flags and change number must be untouched as well.
  EXPECT_EQ(std::memcmp(&S()->entries[0], &before, sizeof before), 0) << "not even the time text";
  EXPECT_EQ(Names(), (NameList{u"Fo Tan", u"Ma On Shan"}));
  // Another kind at the same place is still taken.
  EXPECT_EQ(Add(kHisPosWaypoint, u"Ma On Shan", 10, 3), 0);
  EXPECT_EQ(Names(), (NameList{u"Ma On Shan", u"Fo Tan"}));
  EXPECT_EQ(tmq_ud_hispos_Sequence(View(0).flags), 3u);
}

TEST_F(HisPosTest, AttributesFollowTheReplaceSwitch) {
  Setup(20);
  tmq_ud_hispos_Load();
  TmqHisPosItem r = Place(kHisPosDestination, u"Shek Mun", 5, 6);
  // Bit 21 lies inside the attribute mask and apart from kind and sequence, so it can be followed
  // on its own.
  r.flags |= 1u << 21;
  ASSERT_EQ(tmq_ud_hispos_AddEntry(&r), 0);
  // Name and position equal those of the stored place, so this record matches it although its kind
  // differs. Its attribute bits are all zero.
  TmqHisPosItem again = Place(kHisPosWaypoint, u"Shek Mun", 5, 6);
  tmq_ud_hispos_SetReplaceAttributes(0);
  ASSERT_EQ(tmq_ud_hispos_AddEntry(&again), 0);
  EXPECT_EQ(View(0).flags & kHisPosAttributeMask, 1u << 21) << "kept from the stored place";
  tmq_ud_hispos_SetReplaceAttributes(1);
  // The record with bit 21 goes in once more, so the zero at the end can come only from the
  // replacement that follows it.
  ASSERT_EQ(tmq_ud_hispos_AddEntry(&r), 0);
  ASSERT_EQ(tmq_ud_hispos_AddEntry(&again), 0);
  EXPECT_EQ(View(0).flags & kHisPosAttributeMask, 0u) << "taken from the new record";
}

// Bad arguments, a store switched off, a capacity of 1 and a released store are refused in turn. A
// refused addition must leave no trace, which is why On stands alone in the list after the first
// group.
TEST_F(HisPosTest, RefusedAdditions) {
  Setup(20);
  tmq_ud_hispos_Load();
  const TmqHisPosPoint p{1, 2};
  EXPECT_EQ(Add(kHisPosStart, u"Home", 1), kUdBadArgument) << "start points are not stored";
  EXPECT_EQ(tmq_ud_hispos_AddDestination(kHisPosDestination, nullptr, 0, &p), kUdBadArgument);
  EXPECT_EQ(tmq_ud_hispos_AddDestination(kHisPosDestination, u"", 0, &p), kUdBadArgument);
  EXPECT_EQ(tmq_ud_hispos_AddDestination(kHisPosDestination, u"X", 0, nullptr), kUdBadArgument);
  EXPECT_EQ(tmq_ud_hispos_AddEntry(nullptr), kUdBadArgument);
  tmq_ud_hispos_SetEnabled(0);
  EXPECT_EQ(Add(kHisPosDestination, u"Off", 7), -1);
  tmq_ud_hispos_SetEnabled(1);
  EXPECT_EQ(Add(kHisPosDestination, u"On", 8), 0);
  EXPECT_EQ(Names(), (NameList{u"On"}));
  // A name of 40 units is cut to 31 and terminated.
  const std::u16string longName(40, u'n');
  ASSERT_EQ(Add(kHisPosDestination, longName.c_str(), 9), 0);
  EXPECT_EQ(Name(View(0)), std::u16string(31, u'n'));

  Setup(1);
  tmq_ud_hispos_Load();
  EXPECT_EQ(Add(kHisPosDestination, u"One", 1), -1) << "a list of one place keeps nothing";
  // TearDown releases the same state once more, so Release has to cope with a store that is
  // already released.
  tmq_ud_hispos_Release(S());
  EXPECT_EQ(Add(kHisPosDestination, u"None", 1), kUdNotReady);
}

TEST_F(HisPosTest, FullStoreDropsTheOldestAndListsItsIdentifier) {
  Setup(20);
  tmq_ud_hispos_Load();
  // The names run from PA to PT and fill the 20 slots exactly, so the next addition has to drop
  // one.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Add(kHisPosDestination, (u"P" + std::u16string(1, u'A' + i)).c_str(), i), 0);
  // PA is the oldest. Without an identifier it would be dropped too, but the deletion list would
  // stay empty.
  S()->entries[0].cloudId = 501;  // as after an export
  ASSERT_EQ(Add(kHisPosDestination, u"New", 100), 0);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 20);
  EXPECT_EQ(Name(View(0)), u"New");
  EXPECT_EQ(Name(View(19)), u"PB") << "PA was dropped";
  ASSERT_EQ(S()->deletions.count, 1);
  EXPECT_EQ(S()->deletions.ids[0], 501u);
  EXPECT_EQ(tmq_ud_hispos_FindById(501), -3);
  // The store holds 20 places again, so index 3 is seen at 20 - 1 - 3 = 16.
  S()->entries[3].cloudId = 77;
  EXPECT_EQ(tmq_ud_hispos_FindById(77), 16);
  // The value 0 marks a place without an identifier. It gets an answer of its own and is not
  // matched with the many entries that hold 0.
  EXPECT_EQ(tmq_ud_hispos_FindById(0), -1);
}

TEST_F(HisPosTest, PinnedFirstEntryLeadsTheViewAndSurvivesAFullStore) {
  Setup(4);
  tmq_ud_hispos_Load();
  ASSERT_EQ(Add(kHisPosDestination, u"A", 1), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"B", 2), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"C", 3), 0);
  // A start point reaches index 0 only through a merge or an earlier file.
  S()->entries[0] = Place(kHisPosStart, u"Start", 0, 0);
  EXPECT_EQ(Names(), (NameList{u"Start", u"C", u"B"}));
  // D takes the last slot. E then finds the store full, and because index 0 is pinned the drop
  // falls on index 1, which is B.
  EXPECT_EQ(Add(kHisPosDestination, u"D", 4), 0);
  EXPECT_EQ(Add(kHisPosDestination, u"E", 5), 0);
  EXPECT_EQ(Names(), (NameList{u"Start", u"E", u"D", u"C"})) << "B, behind the pinned entry, was dropped";
  S()->entries[0].cloudId = 9;
  // The pinned entry is seen at position 0; as an ordinary place, index 0 of four would be at
  // position 3.
  EXPECT_EQ(tmq_ud_hispos_FindById(9), 0);

  // Deleting all keeps no entry, stamps the pinned time and leaves a count of 0.
  ASSERT_EQ(tmq_ud_hispos_Delete(-1), 0);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 0);
  // This time has a use later: a compact image with a newer pinned time removes the local pinned
  // entry, so the store has to note when its own one went.
  EXPECT_NE(S()->pinnedStamp[0], 0);
  EXPECT_EQ(S()->deletions.count, 0) << "the pinned entry is not listed, the others were never exported";
  EXPECT_EQ(tmq_ud_hispos_Delete(-1), 0) << "deleting all of an empty list";
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 0);
}

TEST_F(HisPosTest, DeletingByViewPosition) {
  Setup(20);
  tmq_ud_hispos_Load();
  // The character code serves as x, so A lies at 65 and B at 66, and the four differ in position
  // as well as in name.
  for (const char16_t* n : {u"A", u"B", u"C", u"D"}) ASSERT_EQ(Add(kHisPosDestination, n, n[0]), 0);
  S()->entries[1].cloudId = 12;  // B
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  // Four places have the positions 0 to 3, so 4 is just past the end. Among the negative values -1
  // stands for all places and -2 for nothing.
  EXPECT_EQ(tmq_ud_hispos_Delete(4), kUdBadArgument);
  EXPECT_EQ(tmq_ud_hispos_Delete(-2), kUdBadArgument);
  // Position 2 of four is index 4 - 1 - 2 = 1, the place given identifier 12.
  ASSERT_EQ(tmq_ud_hispos_Delete(2), 0);  // B
  EXPECT_EQ(Names(), (NameList{u"D", u"C", u"A"}));
  ASSERT_EQ(S()->deletions.count, 1);
  EXPECT_EQ(S()->deletions.ids[0], 12u);
  // The newest goes too, behind the run the first deletion marked: the
  // write takes that run as far as the list now reaches.
  ASSERT_EQ(tmq_ud_hispos_Delete(0), 0);
  EXPECT_EQ(Names(), (NameList{u"C", u"A"}));
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  EXPECT_EQ(Reload(), kHisPosLoaded);
  EXPECT_EQ(Names(), (NameList{u"C", u"A"}));
  // D had no identifier, so the second deletion listed nothing and 12 is still the only one.
  EXPECT_EQ(S()->deletions.count, 1);
}

TEST_F(HisPosTest, AdditionsWithinOneSecondGetSequenceBytes) {
  Setup(20);
  tmq_ud_hispos_Load();
  constexpr int kDigits = 14;
  // Retried when a second boundary falls between the additions.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each attempt starts from an empty list, so positions 2, 1 and 0 are again One, Two and
    // Three.
    tmq_ud_hispos_Reset();
    ASSERT_EQ(Add(kHisPosDestination, u"One", 1), 0);
    ASSERT_EQ(Add(kHisPosDestination, u"Two", 2), 0);
    ASSERT_EQ(Add(kHisPosDestination, u"Three", 3), 0);
    const TmqHisPosItem a = View(2), b = View(1), c = View(0);
    // Comparing the first with the last is enough, since Two was added between them.
    if (std::memcmp(a.stamp, c.stamp, kDigits) != 0) continue;
    EXPECT_EQ(a.stamp[kDigits], 0);
    EXPECT_EQ(b.stamp[kDigits], 1);
    EXPECT_EQ(c.stamp[kDigits], 2);
    EXPECT_EQ(std::memcmp(a.stamp, b.stamp, kDigits), 0);
    // The 14 digits are equal, so the byte behind them decides. Comparing over kUdTimeTextSize
    // therefore keeps the order of addition even within one second.
    EXPECT_LT(std::memcmp(a.stamp, b.stamp, kUdTimeTextSize), 0);
    EXPECT_LT(std::memcmp(b.stamp, c.stamp, kUdTimeTextSize), 0);
    return;
  }
  // If no attempt met the case, the test fails instead of passing without having checked anything.
  FAIL() << "no three additions within one second";
}

// The callback is a plain function without a context argument, so what it hears goes into a
// global. The -1 values tell a callback never called from one that was given 0.
struct CallbackSeen {
  int calls = 0, kind = -1, sequence = -1;
  std::u16string name;
  TmqHisPosPoint position{};
} g_seen;
void OnAdded(int kind, const char16_t* name, int sequence, const TmqHisPosPoint* position) {
  ++g_seen.calls;
  g_seen.kind = kind;
  g_seen.sequence = sequence;
  // Name and position are copied, so the checks after Add do not depend on how long the arguments
  // live.
  g_seen.name = name;
  g_seen.position = *position;
}

TEST_F(HisPosTest, AddCallbackHearsEveryAdditionThroughTheTable) {
  Setup(20);
  tmq_ud_hispos_Load();
  TmqHisPosApi table{};
  tmq_ud_InstallHisPosApi(&table);
  using RecordFn = int (*)(TmqProc*);
  TmqProc record[kHisPosCallbackWords] = {};
  // The table holds untyped procedures, so each slot is cast back to the signature of its function
  // before the call. Slot 14 reads the callback record, slot 15 installs one and slot 1 returns
  // the count.
  ASSERT_EQ(reinterpret_cast<RecordFn>(table.slot[14])(record), 0);
  // The fixture's SetUp installed an empty record, and that is what comes back here.
  EXPECT_EQ(record[0], nullptr) << "none is installed at start";
  record[0] = tmq_AsProc(&OnAdded);
  ASSERT_EQ(reinterpret_cast<RecordFn>(table.slot[15])(record), 0);
  g_seen = CallbackSeen{};
  ASSERT_EQ(Add(kHisPosWaypoint, u"Via", 70, 2), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.kind, static_cast<int>(kHisPosWaypoint));
  EXPECT_EQ(g_seen.sequence, 2);
  EXPECT_EQ(g_seen.name, u"Via");
  EXPECT_EQ(g_seen.position.x, 70);
  EXPECT_EQ(g_seen.position.y, 140);
  using CountFn = int (*)();
  EXPECT_EQ(reinterpret_cast<CountFn>(table.slot[1])(), 1);
  EXPECT_EQ(reinterpret_cast<RecordFn>(table.slot[15])(nullptr), kUdBadArgument);
}

TEST_F(HisPosTest, RoundTripKeepsPlacesDeletionsAndThePinnedTime) {
  Setup(6);
  tmq_ud_hispos_Load();
  ASSERT_EQ(Add(kHisPosDestination, u"沙田", 10), 0);
  ASSERT_EQ(Add(kHisPosWaypoint, u"大圍", 20, 1), 0);
  std::memcpy(S()->pinnedStamp, "20251224120000", 14);
  S()->entries[0].cloudId = 4;
  // Position 1 of two is index 0, the place just given identifier 4, so that identifier moves to
  // the deletion list.
  ASSERT_EQ(tmq_ud_hispos_Delete(1), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"火炭", 30), 0);
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  const std::vector<uint8_t> file = Read(kHisPosFileName);
  // The file keeps room for a deletion list of the full capacity of 6, but holds only the two
  // places in use.
  EXPECT_EQ(file.size(), tmq_ud_hispos_EntryOffset(6) + 2 * his_pos_item::kSize);
  const TmqHisPosItem first = S()->entries[0], second = S()->entries[1];

  EXPECT_EQ(Reload(), kHisPosLoaded);
  ASSERT_EQ(tmq_ud_hispos_GetCount(), 2);
  EXPECT_EQ(std::memcmp(&S()->entries[0], &first, sizeof first), 0) << "places come back byte for byte";
  EXPECT_EQ(std::memcmp(&S()->entries[1], &second, sizeof second), 0);
  ASSERT_EQ(S()->deletions.count, 1);
  EXPECT_EQ(S()->deletions.ids[0], 4u);
  EXPECT_EQ(std::memcmp(S()->pinnedStamp, "20251224120000", 14), 0);
  // GetFileSize speaks of the compact image: the header directly followed by the places. It is
  // therefore smaller than the file measured above, which has the deletion list in between.
  EXPECT_EQ(tmq_ud_hispos_GetFileSize(), static_cast<int>(kHisPosHeaderLength + 2 * his_pos_item::kSize));
}

TEST_F(HisPosTest, CatalogueModeWritesTheSyncForm) {
  core_->flags |= TMQ_CORE_CATALOG_MODE;
  Setup(4);
  tmq_ud_hispos_Load();
  ASSERT_EQ(Add(kHisPosDestination, u"A", 1), 0);
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  const std::vector<uint8_t> file = Read(kHisPosFileName);
  // Here 6 marks the synchronisation form; the files built for the usual form carry 1.
  EXPECT_EQ(rd_u32(file.data() + kUdHeaderVersionB), 6u);
  EXPECT_EQ(Reload(), kHisPosLoaded);
  EXPECT_EQ(Names(), (NameList{u"A"}));
}

TEST_F(HisPosTest, LoadedFilesOfEveryKind) {
  Setup(5);
  std::vector<TmqHisPosItem> three = {Place(kHisPosDestination, u"A", 1, 1), Place(kHisPosWaypoint, u"B", 2, 2, 1),
                                      Place(kHisPosDestination, u"C", 3, 3)};
  std::vector<TmqHisPosItem> pinned = three;
  pinned.insert(pinned.begin(), Place(kHisPosStart, u"S1", 0, 0));
  // The later insertion goes in front, so the file holds S0, S1, A, B, C and just fills the
  // capacity of 5.
  pinned.insert(pinned.begin(), Place(kHisPosStart, u"S0", 0, 0));
  std::vector<TmqHisPosItem> seven;
  // The seven are named K to Q. A store of five keeps the first records, K to O, so P and Q are
  // missing from the expected names.
  for (int i = 0; i < 7; ++i) seven.push_back(Place(kHisPosDestination, std::u16string(1, u'K' + i).c_str(), i, i));

  std::vector<uint8_t> badDigest = BuildFile(5, three, {}, 1);
  // One bit in the first place changes after the digest was taken; the header itself stays intact.
  badDigest[tmq_ud_hispos_EntryOffset(5) + his_pos_item::kX] ^= 1;
  std::vector<uint8_t> cut = BuildFile(5, three, {8}, 1);
  // Ten bytes are missing from the last place, so the header promises more than the file holds.
  cut.resize(cut.size() - 10);
  std::vector<uint8_t> foreign = BuildFile(5, three, {}, 1);
  std::memcpy(foreign.data() + kUdHeaderKindName, "ZCloud Oftenused", 17);

  // The results fall into three groups: loaded as it stands, taken over but written anew, and not
  // taken at all. Only in the last group does the store start empty and the file as found go to
  // the ".bad" name.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    TmqHisPosLoad result;
    NameList names;
    bool keptAside;
  } cases[] = {
      {"current", BuildFile(5, three, {8}, 1), kHisPosLoaded, {u"C", u"B", u"A"}, false},
      {"sync form", BuildFile(5, three, {}, 6), kHisPosLoaded, {u"C", u"B", u"A"}, false},
      {"version 1/0, widened", BuildFile(5, three, {}, 0), kHisPosRewritten, {u"C", u"B", u"A"}, false},
      {"two start points first", BuildFile(5, pinned, {}, 1), kHisPosRewritten, {u"C", u"B", u"A"}, false},
      {"more places than the capacity",
       BuildFile(5, seven, {}, 1),
       kHisPosRewritten,
       {u"O", u"N", u"M", u"L", u"K"},
       false},
      {"entry digest fails", badDigest, kHisPosDamaged, {}, true},
      {"cut short", cut, kHisPosDamaged, {}, true},
      {"another kind", foreign, kHisPosRefused, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A file set aside by an earlier case would otherwise answer for this one.
    std::filesystem::remove(Path(std::string(kHisPosFileName) + ".bad"));
    Write(kHisPosFileName, c.file);
    Setup(5);
    EXPECT_EQ(tmq_ud_hispos_Load(), c.result);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Exists(std::string(kHisPosFileName) + ".bad"), c.keptAside) << "the file as found is kept";
    if (std::string(c.what) == "version 1/0, widened") {
      // BuildFile puts neither the added flag nor a change number into this layout, so both come
      // from the widening during Load.
      EXPECT_TRUE(View(0).flags & kHisPosAdded);
      EXPECT_EQ(S()->entries[0].changeNumber, 1u);
    }
    // Whatever was found, the file now loads as it stands.
    EXPECT_EQ(Reload(), kHisPosLoaded);
    EXPECT_EQ(Names(), c.names);
  }
}

// A file whose deletion list lies elsewhere than where this store writes it
// (moved by another writer, digest intact): the store reads it there, and
// once it has written, its own layout holds the list, so the next load finds
// every place and every listed identifier, before and after a change.
TEST_F(HisPosTest, DeletionListFoundElsewhereIsWrittenWhereTheHeaderNamesIt) {
  Setup(4);
  std::vector<TmqHisPosItem> places = {Place(kHisPosDestination, u"A", 1, 1), Place(kHisPosDestination, u"B", 2, 2),
                                       Place(kHisPosDestination, u"C", 3, 3)};
  places[0].cloudId = 11;
  places[1].cloudId = 12;
  std::vector<uint8_t> file = BuildFile(4, places, {7, 8}, 1);
  // The list moves behind the places; the bytes where it stood are cleared.
  const uint32_t moved = static_cast<uint32_t>(file.size());
  file.resize(file.size() + 8);
  std::memcpy(file.data() + moved, file.data() + kHisPosDeletionOffset, 8);
  // The filler makes sure that a store reading at the usual place cannot find 7 and 8 there.
  std::memset(file.data() + kHisPosDeletionOffset, 0xEE, 8);
  // The identifiers moved unchanged, so their digest still holds. Only the offset differs, and
  // that requires a new header.
  wr_u32(file.data() + kHisPosDeletionBlock + kHisPosBlockOffset, moved);
  tmq_ud_BuildHeader(file.data(), "ZCloud HisPosition", kHisPosHeaderLength, 1, 1);
  Write(kHisPosFileName, file);

  EXPECT_EQ(tmq_ud_hispos_Load(), kHisPosRewritten);
  EXPECT_EQ(Names(), (NameList{u"C", u"B", u"A"}));
  ASSERT_EQ(S()->deletions.count, 2);
  EXPECT_EQ(Reload(), kHisPosLoaded) << "the rewritten file loads as it stands";
  EXPECT_EQ(S()->deletions.count, 2);

  // One place added, the oldest deleted (its identifier listed), saved.
  ASSERT_EQ(Add(kHisPosDestination, u"D", 4), 0);
  // The last view position is the oldest place, A with identifier 11.
  ASSERT_EQ(tmq_ud_hispos_Delete(static_cast<int16_t>(tmq_ud_hispos_GetCount() - 1)), 0);
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  EXPECT_EQ(Reload(), kHisPosLoaded);
  EXPECT_EQ(Names(), (NameList{u"D", u"C", u"B"}));
  ASSERT_EQ(S()->deletions.count, 3);
  // The identifiers found in the file keep their order and the new one is added behind them. B
  // still has 12 and is not listed.
  EXPECT_EQ(std::vector<uint32_t>(S()->deletions.ids, S()->deletions.ids + 3), (std::vector<uint32_t>{7, 8, 11}));
}

TEST_F(HisPosTest, FailedWriteLeavesTheFileAndKeepsThePlacesPending) {
  Setup(5);
  tmq_ud_hispos_Load();
  ASSERT_EQ(Add(kHisPosDestination, u"Kept", 1), 0);
  ASSERT_EQ(tmq_ud_hispos_Save(), 0);
  ASSERT_EQ(Add(kHisPosDestination, u"Later", 2), 0);
  // From here the write fails, so the file must stay as the first Save left it, with Kept alone.
  core_->portApi.write = HalfWrite;
  EXPECT_EQ(tmq_ud_hispos_Save(), kUdWriteFailed);
  core_->portApi.write = saved_write_;
  // Had the failed attempt cleared the mark for unwritten places, this call could succeed without
  // writing Later, and the names after the reload would show it.
  ASSERT_EQ(tmq_ud_hispos_Save(), 0) << "the place is still pending";
  EXPECT_EQ(Reload(), kHisPosLoaded);
  EXPECT_EQ(Names(), (NameList{u"Later", u"Kept"}));
}

TEST_F(HisPosTest, OldDestinationsAreTakenOverOnce) {
  const std::vector<uint8_t> badMd5 = [] {
    std::vector<uint8_t> f = HeaderOldDest({{3, u"A"}});
    // The last byte belongs to the only record, so the digest over the records no longer fits.
    f.back() ^= 1;
    return f;
  }();
  // The first record of an old file becomes the newest place. Type 1 turns into a waypoint of
  // sequence 0, type 4 into one of sequence 1, type 3 into a destination and type 7 into no kind,
  // while a first record of type 0 is left out. Where kinds is empty, only the names are checked.
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    NameList names;
    std::vector<std::pair<uint32_t, uint32_t>> kinds;  // kind, sequence, newest first
  } cases[] = {
      {"short form",
       ShortOldDest({{1, u"One"}, {3, u"Three"}, {4, u"Four"}}),
       {u"One", u"Three", u"Four"},
       {{kHisPosWaypoint, 0}, {kHisPosDestination, 0}, {kHisPosWaypoint, 1}}},
      {"first record of type 0", ShortOldDest({{0, u"Zero"}, {3, u"A"}, {3, u"B"}}), {u"A", u"B"}, {}},
      {"header form",
       HeaderOldDest({{3, u"H1"}, {7, u"H2"}}),
       {u"H1", u"H2"},
       {{kHisPosDestination, 0}, {kHisPosNone, 0}}},
      {"short form judged by its length", ShortOldDest({{3, u"L"}}, 1), {u"L"}, {}},
      {"header digest fails", badMd5, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old file is looked at only when the store has no file of its own, so the one from the
    // previous case has to go.
    std::filesystem::remove(Path(kHisPosFileName));
    Write(kHisPosOldDestFileName, c.file);
    Setup(20);
    // The result is the same whether or not the old file could be used, so the names have to tell
    // the difference.
    EXPECT_EQ(tmq_ud_hispos_Load(), kHisPosCreated);
    EXPECT_EQ(Names(), c.names);
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(tmq_ud_hispos_Kind(View(static_cast<int>(i)).flags), c.kinds[i].first) << i;
      EXPECT_EQ(tmq_ud_hispos_Sequence(View(static_cast<int>(i)).flags), c.kinds[i].second) << i;
    }
    EXPECT_EQ(Read(kHisPosOldDestFileName), c.file) << "the old file is left as it is";
    // Once the store's own file exists the old one is not read again.
    ASSERT_EQ(tmq_ud_hispos_Delete(-1), 0);
    ASSERT_EQ(tmq_ud_hispos_Save(), 0);
    EXPECT_EQ(Reload(), kHisPosLoaded);
    EXPECT_EQ(tmq_ud_hispos_GetCount(), 0);
  }
  // A short-form file that satisfies none of the acceptance rules.
  std::filesystem::remove(Path(kHisPosFileName));
  std::vector<uint8_t> odd = ShortOldDest({{3, u"X"}}, 1);
  // With the magic value at 1 only the length could still vouch for this file, and one extra byte
  // makes it differ from what a count of 1 requires.
  odd.push_back(0);
  Write(kHisPosOldDestFileName, odd);
  Setup(20);
  EXPECT_EQ(tmq_ud_hispos_Load(), kHisPosCreated);
  EXPECT_EQ(tmq_ud_hispos_GetCount(), 0);
}

}  // namespace
