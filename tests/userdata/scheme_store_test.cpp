// The route-scheme store: its file, newest-first order, full stores, the
// older file's import, export and merge, damaged files and failed writes,
// and its slots in route planning's table.
#include "userdata/route/scheme_store.h"

#include <algorithm>
#include <filesystem>

#include "core/api_tables.h"
#include "rp/module/module_state.h"
#include "rp/module/rp_api.h"
#include "scheme_file_writer.h"
#include "ud_fixture.h"
#include "userdata/route/scheme_api.h"

using namespace udtest;

namespace {

// Read, Write and Path resolve this name inside the fixture's folder; a copy set aside is expected
// under the same name plus ".bad".
constexpr const char* kFile = "RPRouteSchemeParams.qvd";

// The copy is unbounded and writes no terminator, so the name must fit s.name and end at a zero
// already there. Both point lists stay as the struct's defaults; tests that need points attach
// their own arrays.
TmqRouteScheme Scheme(const std::u16string& name, uint32_t kind = 1) {
  TmqRouteScheme s;
  std::copy(name.begin(), name.end(), s.name);
  s.flags = kind | 0xF00;  // only the kind byte is taken
  s.start.x = 410000000;
  s.start.y = 80000000;
  s.destination.x = 410500000;
  s.destination.y = 80500000;
  s.value1 = 7;
  return s;
}

// Reads up to the first zero unit, so the name must be terminated.
std::u16string Name(const TmqRouteScheme& s) { return std::u16string(s.name); }

// The store is reached through free functions and outlives a test object. TearDown therefore
// releases it, before the base fixture takes down its own part.
class SchemeTest : public UdTest {
 protected:
  // Tests lay out their files before calling this, since the load reads them. The capacity has to
  // be set first because a load also rewrites a file made for another one.
  void Start(int16_t capacity = 3) {
    tmq_ud_rs_Setup(capacity);
    tmq_ud_rs_Load();
  }
  void TearDown() override {
    tmq_ud_rs_Release();
    UdTest::TearDown();
  }
  // The counts work both ways: they go in as the room of the caller's arrays and come back as the
  // points filled in. The returned scheme points into those arrays, so they must outlive it.
  // EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
  TmqRouteScheme GetScheme(int32_t index, TmqSchemePoint* l1 = nullptr, uint16_t room1 = 0,
                           TmqSchemePoint* l2 = nullptr, uint16_t room2 = 0) {
    TmqRouteScheme s;
    s.list1 = l1;
    s.count1 = room1;
    s.list2 = l2;
    s.count2 = room2;
    EXPECT_EQ(tmq_ud_rs_Get(index, &s), 0);
    return s;
  }
};

}  // namespace

TEST_F(SchemeTest, MissingFileGivesAnEmptyStoreWrittenAtOnce) {
  Start(3);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
  const std::vector<uint8_t> f = Read(kFile);
  // 148 + 12 + 876 = 1036 bytes: both areas are laid out for the full capacity even with no scheme
  // held. ASSERT stops the test here, as the reads below need the whole header.
  ASSERT_EQ(f.size(), 148u + 3 * 4 + 3 * 292);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "Quelvard@ZCloud RS", 148, 1, 1), 1);
  EXPECT_EQ(rd_u32(f.data() + 132), 148u + 12) << "scheme area behind the deletion list";
  // With no points the point area starts at 1036, exactly the file's end.
  EXPECT_EQ(rd_u32(f.data() + 140), 148u + 12 + 3 * 292);
}

// A unit's first start: the user folder does not exist yet when the stores
// load, so the empty store cannot be written then. A route saved once the
// folder is there is kept, and found again after a restart.
TEST_F(SchemeTest, StoreStartedBeforeItsFolderExistsKeepsTheFirstRouteSaved) {
  std::filesystem::remove_all(dir_);
  Start(3);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
  EXPECT_FALSE(Exists(kFile));
  std::filesystem::create_directory(dir_);
  const TmqRouteScheme a = Scheme(u"first");
  ASSERT_EQ(tmq_ud_rs_Add(&a), 0);
  EXPECT_TRUE(Exists(kFile));
  // Loading again stands for the restart: what is found afterwards has come from the file, not
  // from memory.
  tmq_ud_rs_Load();
  ASSERT_EQ(tmq_ud_rs_GetCount(), 1);
  EXPECT_EQ(Name(GetScheme(0)), u"first");
}

TEST_F(SchemeTest, AddGetNewestFirstAndReload) {
  Start(3);
  TmqSchemePoint pts[2];
  pts[0].x = 11;
  pts[1].x = 22;
  TmqRouteScheme a = Scheme(u"first", 2);
  a.list2 = pts;
  a.count2 = 2;
  ASSERT_EQ(tmq_ud_rs_Add(&a), 0);
  TmqRouteScheme b = Scheme(u"second", 8);
  b.list1 = pts;
  b.count1 = 1;
  ASSERT_EQ(tmq_ud_rs_Add(&b), 0);
  ASSERT_EQ(tmq_ud_rs_GetCount(), 2);
  tmq_ud_rs_Load();  // from the file
  ASSERT_EQ(tmq_ud_rs_GetCount(), 2);
  TmqSchemePoint l1[4], l2[4];
  TmqRouteScheme got = GetScheme(0, l1, 4, l2, 4);
  EXPECT_EQ(Name(got), u"second");
  EXPECT_EQ(got.flags, 8u) << "only the kind byte";
  EXPECT_EQ(got.count1, 1);
  EXPECT_EQ(got.count2, 0);
  EXPECT_EQ(l1[0].x, 11);
  // Two points are stored but there is room for one: the call still succeeds and count2 comes back
  // as 1.
  got = GetScheme(1, l1, 4, l2, 1);
  EXPECT_EQ(Name(got), u"first");
  EXPECT_EQ(got.count2, 1) << "cut to the caller's room";
  EXPECT_EQ(l2[0].x, 11);
  // The newest scheme has index 0, so "first" is at 1. A mere prefix of a name does not match.
  EXPECT_EQ(tmq_ud_rs_FindByName(u"first"), 1);
  EXPECT_EQ(tmq_ud_rs_FindByName(u"firs"), -1);
  // 148 + 584 + 168 = 900 bytes: an export is sized by the 2 schemes held, not the capacity of 3,
  // and has no room for a deletion list.
  EXPECT_EQ(tmq_ud_rs_GetExportSize(), int32_t(148 + 2 * 292 + 3 * 56));
  TmqRouteScheme none;
  EXPECT_EQ(tmq_ud_rs_Get(2, &none), kUdBadArgument);
  EXPECT_EQ(tmq_ud_rs_Get(-1, &none), kUdBadArgument);
  EXPECT_EQ(tmq_ud_rs_Add(nullptr), kUdBadArgument);
}

TEST_F(SchemeTest, FullStoreDropsTheOldestAndRemembersItsIdentifier) {
  Start(2);
  TmqRouteScheme a = Scheme(u"a"), b = Scheme(u"b"), c = Scheme(u"c");
  tmq_ud_rs_Add(&a);
  tmq_ud_rs_Add(&b);
  std::vector<uint8_t> image(static_cast<size_t>(tmq_ud_rs_GetExportSize()));
  // Without this export "a" would have no identifier, and the deletion list records identifiers.
  ASSERT_EQ(tmq_ud_rs_Export(image.data(), static_cast<int32_t>(image.size()), nullptr), 0) << "gives identifiers";
  const uint32_t idOfA = GetScheme(1).cloudId;
  ASSERT_NE(idOfA, 0u);
  // With both places taken, adding "c" pushes out "a" at index 1, and "b" moves from 0 to 1.
  ASSERT_EQ(tmq_ud_rs_Add(&c), 0);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 2);
  EXPECT_EQ(Name(GetScheme(0)), u"c");
  EXPECT_EQ(Name(GetScheme(1)), u"b");
  EXPECT_EQ(tmq_ud_rs_DeletedCount(), 1);
  tmq_ud_rs_Load();
  EXPECT_EQ(tmq_ud_rs_DeletedCount(), 1) << "the deletion list is in the file";
}

TEST_F(SchemeTest, UpdateAndDelete) {
  Start(4);
  // Added in this order, "c" ends at index 0, "b" at 1 and "a" at 2, so index 1 below is "b".
  for (const char16_t* n : {u"a", u"b", u"c"}) {
    TmqRouteScheme s = Scheme(n);
    tmq_ud_rs_Add(&s);
  }
  const std::vector<uint8_t> before = Read(kFile);
  TmqRouteScheme same = Scheme(u"b");
  EXPECT_EQ(tmq_ud_rs_Update(1, &same), 0);
  EXPECT_EQ(Read(kFile), before) << "identical content writes nothing";
  TmqRouteScheme changed = Scheme(u"b2");
  EXPECT_EQ(tmq_ud_rs_Update(1, &changed), 0);
  TmqRouteScheme got = GetScheme(1);
  EXPECT_EQ(Name(got), u"b2");
  EXPECT_EQ(got.flags & kSchemeChanged, 0u) << "no cloud identifier yet: not flagged";
  // Index 3 is within the capacity of 4 but past the 3 schemes held; the limit is the count.
  EXPECT_EQ(tmq_ud_rs_Update(3, &changed), kUdBadArgument);

  EXPECT_EQ(tmq_ud_rs_Delete(7), 0) << "out of range: nothing";
  EXPECT_EQ(tmq_ud_rs_GetCount(), 3);
  // Removes "b2"; "a" closes the gap and moves from index 2 to 1.
  EXPECT_EQ(tmq_ud_rs_Delete(1), 0);
  EXPECT_EQ(Name(GetScheme(1)), u"a");
  // Index -1 empties the whole store, unlike other indices out of range, which change nothing.
  EXPECT_EQ(tmq_ud_rs_Delete(-1), 0);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
  tmq_ud_rs_Load();
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
}

TEST_F(SchemeTest, OlderVersionAndOtherCapacityAreRewritten) {
  SchemeSpec s;
  s.kind = 2;  // the older numbering: 8
  s.name = u"old";
  s.list1 = {{1, 2, u"p"}};
  // Capacity 5 and version 1/0, against the 3 and 1/1 the store works with.
  Write(kFile, SchemeFile({s}, 5, {}, 0));
  Start(3);
  ASSERT_EQ(tmq_ud_rs_GetCount(), 1);
  TmqSchemePoint l1[2];
  TmqRouteScheme got = GetScheme(0, l1, 2);
  EXPECT_EQ(got.flags & kSchemeKindMask, 8u);
  EXPECT_EQ(got.count1, 1);
  // No scheme was added or changed since Start, so the load itself did the rewriting.
  const std::vector<uint8_t> f = Read(kFile);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "Quelvard@ZCloud RS", 148, 1, 1), 1) << "rewritten as 1/1";
  EXPECT_EQ(rd_i16(f.data() + 130), 3) << "in the configured capacity";
}

TEST_F(SchemeTest, DamagedRecordsAreKeptAsideAndTheStoreStartsEmpty) {
  SchemeSpec s;
  s.name = u"x";
  std::vector<uint8_t> f = SchemeFile({s}, 3);
  // The record starts at 160 and its name at byte 4, so this byte is in the name's fourth
  // character. The record's checksum covers bytes 0 to 267 and is not renewed, so it no longer
  // fits.
  f[148 + 12 + 10] ^= 1;  // a byte of the first record's name; the header still checks
  tmq_ud_BuildHeader(f.data(), "Quelvard@ZCloud RS", 148, 1, 1);
  Write(kFile, f);
  Start(3);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
  EXPECT_EQ(Read(std::string(kFile) + ".bad"), f);
  EXPECT_EQ(tmq_ud_CheckHeader(Read(kFile).data(), "Quelvard@ZCloud RS", 148, 1, 1), 1);
}

TEST_F(SchemeTest, ForeignHeaderIsLeftAloneUntilCleared) {
  // 400 bytes are more than the 148 of a header, so the content is what gets refused here, not the
  // length.
  const std::vector<uint8_t> foreign(400, 0x33);
  Write(kFile, foreign);
  Start(3);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
  TmqRouteScheme a = Scheme(u"a");
  EXPECT_EQ(tmq_ud_rs_Add(&a), kUdOpenFailed);
  EXPECT_EQ(Read(kFile), foreign);
  // Clearing is the explicit step that lets the store replace a file it did not recognise; until
  // then Add fails and leaves the file as it was.
  EXPECT_EQ(tmq_ud_rs_Clear(), 0);
  EXPECT_EQ(Read(std::string(kFile) + ".bad"), foreign) << "kept before the new file";
  EXPECT_EQ(tmq_ud_rs_Add(&a), 0);
}

TEST_F(SchemeTest, TruncatedFilesAreRefusedAndKept) {
  SchemeSpec s;
  s.name = u"x";
  s.list2 = {{1, 1, u"q"}, {2, 2, u"r"}};
  const std::vector<uint8_t> full = SchemeFile({s}, 2);
  // Cut inside the body: kept aside, an empty store written. Cut inside the
  // header: not a file of the store; it stays where it is, untouched.
  const struct {
    // The full file has 148 + 8 + 584 + 112 = 852 bytes. The cuts lose the last byte of the last
    // point's checksum, end 100 bytes into the first record, and end inside the header.
    size_t cut;
    bool keptAside;
  } cases[] = {{full.size() - 1, true}, {148 + 8 + 100, true}, {100, false}};
  for (const auto& c : cases) {
    std::vector<uint8_t> f(full.begin(), full.begin() + static_cast<ptrdiff_t>(c.cut));
    Write(kFile, f);
    std::error_code ec;
    // Removes the copy of the round before, which could otherwise be taken for this round's. The
    // error code overload does not throw.
    std::filesystem::remove(Path(std::string(kFile) + ".bad"), ec);
    Start(2);
    EXPECT_EQ(tmq_ud_rs_GetCount(), 0) << c.cut;
    EXPECT_EQ(Read(c.keptAside ? std::string(kFile) + ".bad" : std::string(kFile)), f) << c.cut;
    tmq_ud_rs_Release();
  }
}

TEST_F(SchemeTest, FailedWriteKeepsFileAndMemory) {
  Start(3);
  TmqRouteScheme a = Scheme(u"a");
  ASSERT_EQ(tmq_ud_rs_Add(&a), 0);
  const std::vector<uint8_t> before = Read(kFile);
  // Swapped in after the first Add, so that a good file and one scheme exist for the failing saves
  // to preserve.
  core_->portApi.write = HalfWrite;
  TmqRouteScheme b = Scheme(u"b");
  EXPECT_EQ(tmq_ud_rs_Add(&b), kUdWriteFailed);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 1) << "the store stays what its file says";
  EXPECT_EQ(Read(kFile), before);
  EXPECT_EQ(tmq_ud_rs_Delete(0), kUdWriteFailed);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 1);
}

TEST_F(SchemeTest, ExportAndMerge) {
  Start(3);
  TmqRouteScheme a = Scheme(u"a"), b = Scheme(u"b");
  tmq_ud_rs_Add(&a);
  tmq_ud_rs_Add(&b);
  std::vector<uint8_t> small(10);
  // The export needs 148 + 584 = 732 bytes; a buffer of 10 is refused, not filled in part.
  EXPECT_EQ(tmq_ud_rs_Export(small.data(), 10, nullptr), kUdBadArgument);
  uint32_t crcOnly = 0;
  // A null buffer of size 0 is a valid call that asks for the checksum alone.
  EXPECT_EQ(tmq_ud_rs_Export(nullptr, 0, &crcOnly), 0);
  std::vector<uint8_t> image(static_cast<size_t>(tmq_ud_rs_GetExportSize()));
  uint32_t crc = 0;
  ASSERT_EQ(tmq_ud_rs_Export(image.data(), static_cast<int32_t>(image.size()), &crc), 0);
  EXPECT_EQ(crc, static_cast<uint32_t>(crc32(0, image.data(), static_cast<uInt>(image.size()))));
  EXPECT_EQ(tmq_ud_CheckHeader(image.data(), "Quelvard@ZCloud RS", 148, 1, 1), 1);
  EXPECT_EQ(rd_i16(image.data() + 100), 0);
  EXPECT_EQ(rd_u32(image.data() + 132), 148u);
  const uint32_t idA = GetScheme(1).cloudId, idB = GetScheme(0).cloudId;
  ASSERT_TRUE(idA != 0 && idB != 0);

  // Another unit: empty store, one local scheme deleted earlier (id of b).
  tmq_ud_rs_Release();
  std::filesystem::remove(Path(kFile));
  SchemeSpec local;
  local.name = u"local";
  // The local scheme has identifier 0, and the deletion list names "b", so the merge may bring in
  // "a" alone.
  Write(kFile, SchemeFile({local}, 3, {idB}));
  Start(3);
  ASSERT_EQ(tmq_ud_rs_Merge(image.data(), static_cast<int32_t>(image.size())), 0);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 2) << "local scheme without identifier stays, b stays deleted";
  EXPECT_EQ(Name(GetScheme(1)), u"a");
  // "a" is now known by its identifier and is not added a second time.
  EXPECT_EQ(tmq_ud_rs_Merge(image.data(), static_cast<int32_t>(image.size())), 0);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 2) << "merged twice: nothing new";

  std::vector<uint8_t> damaged = image;
  // In an export the first record starts at 148, right behind the header, so this hits its name
  // and breaks the record's checksum.
  damaged[148 + 8] ^= 1;
  EXPECT_EQ(tmq_ud_rs_Merge(damaged.data(), static_cast<int32_t>(damaged.size())), kUdCheckFailed);
  // One byte short of a header is a bad argument. A whole header with a body cut short or damaged
  // fails the check, and a changed header byte makes the image not of this kind.
  EXPECT_EQ(tmq_ud_rs_Merge(image.data(), 147), kUdBadArgument);
  std::vector<uint8_t> cut(image.begin(), image.end() - 1);
  EXPECT_EQ(tmq_ud_rs_Merge(cut.data(), static_cast<int32_t>(cut.size())), kUdCheckFailed);
  std::vector<uint8_t> foreign = image;
  foreign[30] ^= 1;
  EXPECT_EQ(tmq_ud_rs_Merge(foreign.data(), static_cast<int32_t>(foreign.size())), kUdNotOfKind);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 2);
}

TEST_F(SchemeTest, ImportsTheOlderFileWhenItsOwnIsMissing) {
  Write("RPParams.qvd", OldRpParamsV2(3, 3, {1}));
  Start(5);
  ASSERT_EQ(tmq_ud_rs_GetCount(), 2) << "record 1 has no start or destination";
  TmqSchemePoint l1[10], l2[10];
  TmqRouteScheme r0 = GetScheme(0, l1, 10, l2, 10);
  EXPECT_EQ(Name(r0), u"R0");
  EXPECT_EQ(r0.flags, 1u) << "an unknown kind becomes 1";
  // Of the two points stated for this list the second is unset and last, so it is dropped; an
  // unset point is kept just where a set one follows.
  EXPECT_EQ(r0.count1, 1);
  EXPECT_EQ(r0.count2, 3) << "the unset point between two set ones stays as a zeroed point";
  EXPECT_EQ(l2[1].x, 0);
  EXPECT_EQ(l2[2].x, 5);
  // The writer's 20-unit field already holds 19 of the 28 characters and a zero; the import
  // carries those 19 over.
  EXPECT_EQ(std::u16string(r0.destination.name).size(), 19u) << "names cut to 19 characters";
  // Index 1 is record 2 of the older file: record 1 was skipped and the file's order kept. Its
  // kind 8 is valid and stays.
  EXPECT_EQ(GetScheme(1).flags, 8u);
  EXPECT_TRUE(Exists(kFile));
  EXPECT_TRUE(Exists("RPParams.qvd")) << "the older file stays";
}

TEST_F(SchemeTest, OlderFileWithTooManyRecordsIsNotImported) {
  // The header states 1001 records while the file holds 2.
  Write("RPParams.qvd", OldRpParamsV2(2, 1001));
  Start(5);
  EXPECT_EQ(tmq_ud_rs_GetCount(), 0);
}

TEST_F(SchemeTest, SlotsOfTheRoutePlanningTable) {
  Start(3);
  TmqHcRpApi& t = core_->hcRpApi;
  // The table's slots are untyped, so each cast must repeat the function's exact signature; the
  // compiler cannot check it.
  auto count = reinterpret_cast<int32_t (*)()>(t.slot[kRsSlotGetCount]);
  auto add = reinterpret_cast<int32_t (*)(const TmqRouteScheme*)>(t.slot[kRsSlotAdd]);
  TmqRouteScheme a = Scheme(u"a");
  EXPECT_EQ(add(&a), 0);
  EXPECT_EQ(count(), 1);
  // Installing the table again must leave the scheme slots working on the same store, which still
  // holds "a".
  tmq_hc_rp_InstallApi(&t, 0);
  EXPECT_EQ(t.slot[kRsSlotGetExportSize], tmq_AsProc(tmq_ud_rs_GetExportSize)) << "slot 48 unlocked";
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(t.slot[kRsSlotGetCount])(), 1);

  // From the current plan.
  auto fromPlan = reinterpret_cast<int32_t (*)(TmqRouteScheme*)>(t.slot[kRsSlotFromCurrentPlan]);
  TmqRouteScheme out;
  EXPECT_EQ(fromPlan(&out), 16) << "no route-planning state";
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  TmqHcRpState rp;
  tmq_hc_rp_InitState(&rp, &params);
  rp.start = TmqPlanPoint{410000000, 80000000, {u'H', u'o'}};
  rp.destination = TmqPlanPoint{410100000, 80100000, {u'W'}};
  rp.waypoints[0] = TmqPlanPoint{410050000, 80050000, {u'v'}};
  rp.waypointCount = 1;
  rp.planType = 16;
  tmq_hc_rp_SetState(&rp);
  TmqSchemePoint l1[4], l2[4];
  out.list1 = l1;
  out.list2 = l2;
  // Sets the room of both lists anew, since the counts are overwritten with the points filled in.
  out.count1 = 4;
  out.count2 = 4;
  EXPECT_EQ(fromPlan(&out), 0);
  // The state is a local of this test and must be withdrawn before it goes out of scope.
  tmq_hc_rp_SetState(nullptr);
  // The name is made from both ends of the plan, "Ho" and "W", joined by "--"; the plan type 16
  // becomes the kind.
  EXPECT_EQ(Name(out), u"Ho--W");
  EXPECT_EQ(out.flags, 16u);
  EXPECT_EQ(out.count1, 0) << "no avoid points";
  EXPECT_EQ(out.count2, 1);
  EXPECT_EQ(l2[0].x, 410050000);
  EXPECT_EQ(out.list1, l1);
}
