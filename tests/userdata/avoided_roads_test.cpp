// The avoided-roads store: its file for the map in use, entries and their
// link runs, deletion, marks, options, damaged and foreign files, failed
// writes, backup and restore, and its table.
#include "userdata/avoid/avoided_roads.h"
#include "userdata/avoid/route_exits.h"

#include <array>
#include <vector>

#include "avoid_file_writer.h"
#include "core/api_tables.h"
#include "core/module_hooks.h"
#include "rp/module/module_state.h"
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

// Exercises the avoided-roads store through its free functions and through the bytes it leaves on
// disk. Setup fixes the capacity and must come before the other calls; Load then fills the store
// from the file, edits change it in memory, and Save writes it back. Calling Setup again followed
// by Load stands in for a restart, so what is found afterwards came from the file. Several tests
// start from a byte image made by AvoidFile, stamped with MapName because Load turns away a file
// of another map. Later tests cover planner points, single links, the shape box and drawing.
constexpr const char* kFile = "AvoidedRoads.qvd";

// The hook may be missing or may return null, and neither may reach std::string, which cannot be
// built from a null pointer.
std::string MapName() {
  const char* (*version)() = tmq_hc_Hooks()->dalMapVersionText;
  const char* n = version ? version() : nullptr;
  return n ? n : "";
}

// Reads up to 20 UTF-16 units from byte 72 of the entry and stops at the first zero. The check is
// an EXPECT because ASSERT needs a function returning void; if the fetch fails, the zeroed buffer
// gives an empty name.
std::u16string EntryName(int32_t index) {
  uint8_t e[kAvoidEntrySize] = {};
  EXPECT_EQ(tmq_ud_avoid_GetEntry(index, e), 0);
  std::u16string n;
  for (int k = 0; k < 20 && rd_u16(e + 72 + 2 * k); ++k) n += char16_t(rd_u16(e + 72 + 2 * k));
  return n;
}

class AvoidTest : public UdTest {
 protected:
  // The store lives outside the fixture, so it is released here to keep one test's entries from
  // reaching the next, and before the base class tears down its own part.
  void TearDown() override {
    tmq_ud_avoid_Release();
    UdTest::TearDown();
  }
  // Flags of an ordinary list entry. The link count is left out because AvoidFile puts it in from
  // bit 16 up.
  const uint32_t kAvoid = kAvoidAvoided | kAvoidComplete;
};

}  // namespace

TEST_F(AvoidTest, OptionsDefaults) {
  tmq_ud_avoid_Setup(4);
  TmqAvoidRoadOptions o{};
  ASSERT_EQ(tmq_ud_avoid_GetOptions(&o), 0);
  EXPECT_EQ(o.sectionLimit, 500000);
  // 0x1E is binary 11110: bits 1 to 4 start on and bit 0 off. Later tests depend on the one-mark
  // and single-link options being on until they clear them.
  EXPECT_EQ(o.bits, 0x1Eu);
  EXPECT_EQ(tmq_ud_avoid_GetOptions(nullptr), kUdBadArgument);
  EXPECT_EQ(tmq_ud_avoid_Load(), kUdOpenFailed) << "no file yet";
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 0);
  tmq_ud_avoid_Setup(0);
  // -1 means there is no store, as opposed to 0 for an empty one.
  EXPECT_EQ(tmq_ud_avoid_GetCount(), -1);
  EXPECT_EQ(tmq_ud_avoid_Load(), kUdNotReady);
  EXPECT_EQ(tmq_ud_avoid_Save(), kUdNotReady);
}

TEST_F(AvoidTest, LoadDeleteSaveRoundTrip) {
  // With 2, 3 and 1 links the runs start at 0, 2 and 5. Deleting "a" takes two links away, so "b"
  // moves to 0 and "c" to 3, and four links remain for the file.
  Write(kFile, AvoidFile({{u"a", kAvoid, 2}, {u"b", kAvoid | kAvoidMarked, 3}, {u"c", kAvoid, 1}}, 4, MapName()));
  tmq_ud_avoid_Setup(4);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  ASSERT_EQ(tmq_ud_avoid_GetCount(), 3);
  int32_t n = 0;
  EXPECT_EQ(tmq_ud_avoid_GetEntryLinkCount(1, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(tmq_ud_avoid_Delete(0), 0);
  EXPECT_EQ(EntryName(0), u"b");
  uint8_t e[kAvoidEntrySize];
  tmq_ud_avoid_GetEntry(1, e);
  EXPECT_EQ(rd_u32(e + avoid_entry::kFirstLink), 3u) << "the runs close up";
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  const std::vector<uint8_t> f = Read(kFile);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "AvoidedRoads Rp", 288, 1, 0), 1);
  EXPECT_EQ(rd_i16(f.data() + 228), 2);
  EXPECT_EQ(rd_u32(f.data() + 256), 4u);
  // The link table starts behind room for the full capacity, not behind the entries in use: 288 +
  // 4 * 396 = 1872, even with two entries left. Its first cell is 1001 because AvoidFile numbers
  // cells 1000 plus the original index, and "b" was entry 1.
  const size_t linkAt = 288 + 4 * 396;
  EXPECT_EQ(rd_u32(f.data() + linkAt), 1001u) << "b's links first";
  tmq_ud_avoid_Setup(4);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 2);
  EXPECT_EQ(EntryName(1), u"c");
  // Some negative indexes are commands: -2 removes the last entry, and -1 below empties the store,
  // which by then holds one. -3 has no meaning and is refused with a different code than an index
  // past the end.
  EXPECT_EQ(tmq_ud_avoid_Delete(-2), 0) << "the last";
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 1);
  EXPECT_EQ(tmq_ud_avoid_Delete(5), kUdFull);
  EXPECT_EQ(tmq_ud_avoid_Delete(-3), kUdNegativeIndex);
  tmq_ud_avoid_Delete(-1);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 0);
  // The last road deleted: the empty store saves and loads again, not damaged.
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  tmq_ud_avoid_Setup(4);
  EXPECT_EQ(tmq_ud_avoid_Load(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 0);
}

// Roads put on the list for a detour wait behind it as pending entries: not
// counted, not written, moved with their links when the list shrinks, kept by
// a commit or dropped by a discard.
TEST_F(AvoidTest, PendingEntriesWaitBehindTheList) {
  // Capacity 3 with two entries leaves exactly one slot, so the second append below has to fail.
  Write(kFile, AvoidFile({{u"a", kAvoid, 2}, {u"b", kAvoid, 1}}, 3, MapName()));
  tmq_ud_avoid_Setup(3);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  uint8_t exit[kAvoidEntrySize] = {};
  wr_u16(exit + avoid_entry::kName, u'p');
  wr_i32(exit + avoid_entry::kDistance, 1100);
  wr_u32(exit + avoid_entry::kFlags, kAvoidFromSection | kAvoidSingleLink);
  EXPECT_EQ(tmq_ud_avoid_DiscardPending(), kUdFull) << "none pending";
  ASSERT_EQ(tmq_ud_avoid_AppendPending(exit, 7, 9), 0);
  EXPECT_EQ(tmq_ud_avoid_AppendPending(exit, 7, 10), kUdFull) << "the list and the pending entry fill the store";
  EXPECT_EQ(tmq_ud_avoid_AppendPending(nullptr, 7, 10), kUdBadArgument);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 2);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 1);
  // The link lookup sees pending entries although the count leaves them out.
  EXPECT_TRUE(tmq_ud_avoid_HasLink(7, 9));
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  EXPECT_EQ(rd_i16(Read(kFile).data() + 228), 2) << "only the list is written";

  // The last entry of the list goes: the pending one moves down with its link.
  ASSERT_EQ(tmq_ud_avoid_Delete(1), 0);
  EXPECT_TRUE(tmq_ud_avoid_HasLink(7, 9));
  ASSERT_EQ(tmq_ud_avoid_CommitPending(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetPendingCount(), 0);
  ASSERT_EQ(tmq_ud_avoid_GetCount(), 2);
  EXPECT_EQ(EntryName(1), u"p");
  uint8_t e[kAvoidEntrySize];
  ASSERT_EQ(tmq_ud_avoid_GetEntry(1, e), 0);
  EXPECT_EQ(rd_u32(e + avoid_entry::kFirstLink), 2u) << "behind a's two links";
  // The record was handed in with the single-link flag and without the avoided and complete flags
  // or a link count. The store drops the first and supplies the others.
  EXPECT_EQ(rd_u32(e + avoid_entry::kFlags),
            kAvoidFromSection | kAvoidAvoided | kAvoidComplete | (1u << kAvoidLinkCountShift))
      << "an exit of the route, avoided, one link; not one added by hand";
  EXPECT_EQ(rd_i32(e + avoid_entry::kDistance), 1100);
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  tmq_ud_avoid_Setup(3);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  EXPECT_EQ(EntryName(1), u"p");
  EXPECT_TRUE(tmq_ud_avoid_HasLink(7, 9));

  // Discarded, a pending entry leaves the list and its links as they were.
  ASSERT_EQ(tmq_ud_avoid_AppendPending(exit, 7, 11), 0);
  ASSERT_EQ(tmq_ud_avoid_DiscardPending(), 0);
  EXPECT_FALSE(tmq_ud_avoid_HasLink(7, 11));
  EXPECT_TRUE(tmq_ud_avoid_HasLink(7, 9));
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 2);
  tmq_ud_avoid_Setup(0);
  EXPECT_EQ(tmq_ud_avoid_AppendPending(exit, 7, 9), kUdNotSetUp);
}

TEST_F(AvoidTest, ChangeEntryAndOneMark) {
  Write(kFile, AvoidFile({{u"a", kAvoid | kAvoidMarked, 1}, {u"b", kAvoid | kAvoidMarked, 1}}, 4, MapName()));
  tmq_ud_avoid_Setup(4);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  uint8_t e[kAvoidEntrySize];
  tmq_ud_avoid_GetEntry(1, e);
  // Both entries are marked in the file, so the second mark must have been dropped while loading.
  EXPECT_EQ(rd_u32(e + avoid_entry::kFlags) & kAvoidMarked, 0u) << "with option bit 2 only the first stays marked";
  // This replaces the whole flag word and so clears the avoided bit as well. A mark on an entry
  // that is not avoided is refused.
  wr_u32(e + avoid_entry::kFlags, kAvoidMarked);
  EXPECT_EQ(tmq_ud_avoid_ChangeEntry(1, e), kAvoidNotAvoided);
  wr_u32(e + avoid_entry::kFlags, kAvoidMarked | kAvoidAvoided);
  wr_u16(e + avoid_entry::kName, u'z');
  ASSERT_EQ(tmq_ud_avoid_ChangeEntry(1, e), 0);
  EXPECT_EQ(EntryName(1), u"z");
  tmq_ud_avoid_GetEntry(0, e);
  EXPECT_EQ(rd_u32(e + avoid_entry::kFlags) & kAvoidMarked, 0u) << "the earlier mark moved";
  // Shifting binds tighter than masking, so this takes bits 16 to 30. Losing the mark must leave
  // the entry's link count of 1 untouched.
  EXPECT_EQ(rd_u32(e + avoid_entry::kFlags) >> 16 & 0x7FFF, 1u);
}

TEST_F(AvoidTest, ForeignDamagedAndCutFiles) {
  tmq_ud_avoid_Setup(4);
  // This image is well formed apart from the map name, so the name alone decides the result.
  const std::vector<uint8_t> other = AvoidFile({{u"a", kAvoid, 1}}, 4, "ANOTHER MAP");
  Write(kFile, other);
  EXPECT_EQ(tmq_ud_avoid_Load(), kAvoidOtherDataSet);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 0);
  EXPECT_EQ(Read(kFile), other) << "another map's file is left in place";
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  EXPECT_EQ(Read(std::string(kFile) + ".bad"), other) << "and kept aside before this map's list replaces it";
  // Removed so that the next .bad file can only come from the damaged image.
  std::filesystem::remove(Path(std::string(kFile) + ".bad"));

  std::vector<uint8_t> damaged = AvoidFile({{u"a", kAvoid, 1}}, 4, MapName());
  // Flips one bit in the first entry's name. The digest over the entries no longer matches, while
  // the header itself is unchanged.
  damaged[288 + 72] ^= 1;
  Write(kFile, damaged);
  EXPECT_EQ(tmq_ud_avoid_Load(), kUdCheckFailed);
  EXPECT_EQ(Read(std::string(kFile) + ".bad"), damaged);

  const std::vector<uint8_t> full = AvoidFile({{u"a", kAvoid, 1}}, 4, MapName());
  // 300 bytes keep the whole 288-byte header but only 12 bytes of the first entry.
  Write(kFile, std::vector<uint8_t>(full.begin(), full.begin() + 300));
  EXPECT_EQ(tmq_ud_avoid_Load(), kUdCheckFailed);

  // More entries than the capacity: the digest over all, the first kept.
  Write(kFile, AvoidFile({{u"a", kAvoid, 1}, {u"b", kAvoid, 1}, {u"c", kAvoid, 1}}, 3, MapName()));
  // The file was laid out for capacity 3, so its links start at 288 + 3 * 396 = 1476, while a
  // store of capacity 2 would put its own at 1080.
  tmq_ud_avoid_Setup(2);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 2);
  // A run claiming more links than stored: entries from the end go.
  std::vector<uint8_t> runs = AvoidFile({{u"a", kAvoid, 1}, {u"b", kAvoid, 1}}, 2, MapName());
  // Sets b's link count to 200, although the file holds two links and has room for 2 * 64 = 128.
  wr_u32(runs.data() + 288 + 396 + 384, kAvoid | 200u << 16);
  // The digest is renewed first and the header after it, as AvoidFile does. Without this the load
  // would stop at the checksum and never reach the run lengths.
  tmq_util_Md5(runs.data() + 288, 2 * 396, runs.data() + 240);
  tmq_ud_BuildHeader(runs.data(), "AvoidedRoads Rp", 288, 1, 0);
  Write(kFile, runs);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 1);
}

TEST_F(AvoidTest, FailedSaveKeepsTheFile) {
  const std::vector<uint8_t> f = AvoidFile({{u"a", kAvoid, 1}, {u"b", kAvoid, 1}}, 4, MapName());
  Write(kFile, f);
  tmq_ud_avoid_Setup(4);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  // Makes memory differ from the file, so an unchanged file afterwards shows that the failed save
  // did not replace it.
  tmq_ud_avoid_Delete(0);
  core_->portApi.write = HalfWrite;
  EXPECT_EQ(tmq_ud_avoid_Save(), kUdWriteFailed);
  EXPECT_EQ(Read(kFile), f);
}

TEST_F(AvoidTest, BackupRestoreAndTable) {
  Write(kFile, AvoidFile({{u"a", kAvoid, 1}, {u"b", kAvoid, 1}}, 4, MapName()));
  tmq_ud_avoid_Setup(4);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  ASSERT_EQ(tmq_ud_avoid_Backup(), 0);
  EXPECT_TRUE(Exists("BKAvoidedRoads.qvd"));
  // Saving the changed list overwrites the main file, so the two entries found after Restore can
  // only come from the backup. Restore also refills memory, as no Load follows.
  tmq_ud_avoid_Delete(-1);
  ASSERT_EQ(tmq_ud_avoid_Save(), 0);
  ASSERT_EQ(tmq_ud_avoid_Restore(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 2);

  TmqAvoidRoadApi& t = core_->avoidRoadApi;
  EXPECT_EQ(t.slot[6], tmq_AsProc(tmq_ud_avoid_GetCount));
  // Slots hold untyped procedures, so each has to be cast back to its exact signature before the
  // call. A null buffer here asks for the link count alone.
  auto links = reinterpret_cast<int32_t (*)(int32_t, void*, int32_t*)>(t.slot[12]);
  int32_t count = 0;
  EXPECT_EQ(links(0, nullptr, &count), 0);
  EXPECT_EQ(count, 1);
  // The exits ahead: without a record, and without a route.
  auto change = reinterpret_cast<int32_t (*)(int32_t, const uint8_t*)>(t.slot[3]);
  EXPECT_EQ(change(1, nullptr), kExitNoBuffer);
  auto exit = reinterpret_cast<int32_t (*)(int32_t, uint8_t*)>(t.slot[2]);
  uint8_t entry[kAvoidEntrySize];
  EXPECT_EQ(exit(0, entry), kExitNoRoute);
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(t.slot[11])(), kExitNotRouteState);
  TmqAvoidRoadApi untouched{};
  // With 0 as the second argument nothing is installed, and the zeroed slots stay null.
  tmq_ud_avoid_InstallApi(&untouched, 0);
  EXPECT_EQ(untouched.slot[0], nullptr);
}

TEST_F(AvoidTest, PlannerAvoidPointsAreListedFirst) {
  Write(kFile, AvoidFile({{u"road", kAvoid, 1}}, 4, MapName()));
  tmq_ud_avoid_Setup(4);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  TmqHcRpState rp;
  tmq_hc_rp_InitState(&rp, &params);
  rp.avoidPoints[0] = TmqPlanPoint{410000000, 80000000, {u'P'}};
  rp.avoidCount = 1;
  // The planner state is used in place, not copied: setting rp.store.valid below changes the count
  // at once, and a delete shows up in rp.avoidCount. It must therefore be unset before rp goes out
  // of scope, as the last line does.
  tmq_hc_rp_SetState(&rp);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 1) << "without a route the planner's points are not listed";
  rp.store.valid = 1;
  ASSERT_EQ(tmq_ud_avoid_GetCount(), 2);
  uint8_t e[kAvoidEntrySize];
  // A fill pattern shows which bytes GetEntry writes for a planner point. With zeros, a cleared
  // byte would look like an untouched one.
  std::memset(e, 0xEE, sizeof e);
  ASSERT_EQ(tmq_ud_avoid_GetEntry(0, e), 0);
  EXPECT_EQ(rd_u16(e + avoid_entry::kName), u'P');
  EXPECT_EQ(rd_i32(e + avoid_entry::kMidpoint), 410000000);
  const uint32_t flags = rd_u32(e + avoid_entry::kFlags);
  EXPECT_EQ(flags & (kAvoidAvoided | kAvoidPlannerPoint5 | kAvoidPlannerPoint),
            kAvoidAvoided | kAvoidPlannerPoint5 | kAvoidPlannerPoint);
  EXPECT_EQ(flags & kAvoidMarked, 0u);
  EXPECT_EQ(e[0], 0xEE) << "the caller's other bytes stay";
  // Planner points take the first indexes and push the stored entries back by their number, so the
  // road moves from 0 to 1.
  EXPECT_EQ(EntryName(1), u"road");
  EXPECT_EQ(tmq_ud_avoid_ChangeEntry(0, e), kUdNegativeIndex) << "a planner point cannot be changed";
  EXPECT_EQ(tmq_ud_avoid_Delete(0), 0);
  EXPECT_EQ(rp.avoidCount, 0) << "deleted in the planner";
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 1);
  tmq_hc_rp_SetState(nullptr);
}

// A road avoided on its own: the question "can one be added" adds nothing,
// the store refuses while single links are off or it is full, and an added
// link is a complete, avoided single-link entry with its kind from the name
// and is written at once.
TEST_F(AvoidTest, SingleLinksAreAddedAndWrittenAtOnce) {
  tmq_ud_avoid_Setup(2);
  // Two -1 ids and no name only ask whether there is room and permission to add.
  EXPECT_EQ(tmq_ud_avoid_AddLink(-1, -1, nullptr), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 0);
  char16_t name[20] = u"沙田路";
  name[4] = 8;  // behind the name's end: the road's kind
  ASSERT_EQ(tmq_ud_avoid_AddLink(1234, 56, name), 0);
  ASSERT_EQ(tmq_ud_avoid_GetCount(), 1);
  EXPECT_EQ(EntryName(0), u"沙田路");
  uint8_t e[kAvoidEntrySize] = {};
  ASSERT_EQ(tmq_ud_avoid_GetEntry(0, e), 0);
  const uint32_t flags = rd_u32(e + avoid_entry::kFlags);
  EXPECT_EQ(flags & (kAvoidComplete | kAvoidSingleLink | kAvoidAvoided),
            kAvoidComplete | kAvoidSingleLink | kAvoidAvoided);
  EXPECT_EQ((flags & kAvoidLinkCountMask) >> kAvoidLinkCountShift, 1u);
  // The kind is reduced to a two-bit field at bits 11 and 12; kind 8 is stored there as 2, which
  // is 0x1000.
  EXPECT_EQ(flags & 0x1800u, 0x1000u) << "kind 8";
  EXPECT_EQ(rd_i32(e + avoid_entry::kBox), INT32_MAX) << "no shape without map data";
  // No Save was called, so what is in the file was written by AddLink. The link sits at 288 + 2 *
  // 396 = 1080, behind room for both entries.
  const std::vector<uint8_t> f = Read(kFile);
  ASSERT_GE(f.size(), 288u + 2 * 396 + 8);
  EXPECT_EQ(rd_i16(f.data() + 228), 1);
  EXPECT_EQ(rd_u32(f.data() + 256), 1u);
  EXPECT_EQ(rd_i32(f.data() + 288 + 2 * 396), 1234);
  EXPECT_EQ(rd_i32(f.data() + 288 + 2 * 396 + 4), 56);
  // The full length matters because the kind is read behind the name's end. The arrays are
  // zero-filled there, so these roads carry kind 0.
  const char16_t second[20] = u"第二", third[20] = u"第三";  // names are 20 characters
  ASSERT_EQ(tmq_ud_avoid_AddLink(1234, 57, second), 0);
  EXPECT_EQ(tmq_ud_avoid_AddLink(-1, -1, nullptr), kUdFull);
  EXPECT_EQ(tmq_ud_avoid_AddLink(1234, 58, third), kUdFull);
  tmq_ud_avoid_Setup(2);
  ASSERT_EQ(tmq_ud_avoid_Load(), 0);
  EXPECT_EQ(tmq_ud_avoid_GetCount(), 2) << "both survive a restart";
  EXPECT_EQ(EntryName(1), u"第二");
  TmqAvoidRoadOptions o{};
  tmq_ud_avoid_GetOptions(&o);
  o.bits &= ~uint32_t(kAvoidOptionSingleLinks);
  tmq_ud_avoid_SetOptions(&o);
  // Frees room, so that the refusal below comes from the option being off and not from a full
  // store.
  tmq_ud_avoid_Delete(-1);
  EXPECT_EQ(tmq_ud_avoid_AddLink(-1, -1, nullptr), kUdNotSetUp);
  tmq_ud_avoid_Setup(0);
  EXPECT_EQ(tmq_ud_avoid_AddLink(-1, -1, nullptr), kUdNotSetUp);
}

// The box and midpoint of a shape: the midpoint halfway along it (at a bend
// the bend itself), the box pushed out on the midpoint's side and widened by an
// eighth each way.
TEST(AvoidShapeBox, MidpointAndBox) {
  // In the last case the path is 1600 long, so its middle is the bend at (0, 800). The box of 0 to
  // 800 each way is pushed out by 400 on that side, to x -400 to 800 and y 0 to 1200, and then
  // widened by 1200 / 8 = 150 each way. The straight line has its midpoint at the centre and is
  // only widened, by 800 / 8 = 100 in x.
  const struct {
    std::vector<int32_t> xy;
    // Lowest x, lowest y, highest x, highest y.
    std::array<int32_t, 4> box;
    std::array<int32_t, 2> mid;
  } kCases[] = {
      {{5, 5}, {5, 5, 5, 5}, {5, 5}},
      {{0, 0, 800, 0}, {-100, 0, 900, 0}, {400, 0}},
      {{0, 0, 0, 800, 800, 800}, {-550, -150, 950, 1350}, {0, 800}},
  };
  for (const auto& c : kCases) {
    int32_t box[4], mid[2];
    // The function takes a number of points, which is half the number of coordinates.
    tmq_ud_avoid_ShapeBox(c.xy.data(), int32_t(c.xy.size() / 2), box, mid);
    EXPECT_EQ((std::array<int32_t, 4>{box[0], box[1], box[2], box[3]}), c.box) << c.xy.size();
    EXPECT_EQ((std::array<int32_t, 2>{mid[0], mid[1]}), c.mid) << c.xy.size();
  }
}

// The map draws the marked entry alone when one is marked, else every entry
// carrying the mark bit, and nothing while no entry is marked.
TEST_F(AvoidTest, OnlyMarkedEntriesAreDrawn) {
  tmq_ud_avoid_Setup(3);
  const char16_t a[20] = u"甲", b[20] = u"乙";
  ASSERT_EQ(tmq_ud_avoid_AddLink(1234, 56, a), 0);
  ASSERT_EQ(tmq_ud_avoid_AddLink(1234, 57, b), 0);
  int calls = 0;
  // The lambda captures nothing and counts through the context pointer instead, so it can be
  // passed as a plain function pointer.
  auto line = [](void* context, const int32_t*, int32_t) {
    ++*static_cast<int*>(context);
    return 0;
  };
  // Without a callback, Draw only tells whether there is something to draw, as 1 or 0.
  EXPECT_EQ(tmq_ud_avoid_Draw(nullptr, nullptr), 0) << "nothing marked";
  EXPECT_EQ(tmq_ud_avoid_Draw(line, &calls), 0);
  uint8_t e[kAvoidEntrySize] = {};
  ASSERT_EQ(tmq_ud_avoid_GetEntry(1, e), 0);
  // The other flags are read and written back because ChangeEntry refuses a mark without the
  // avoided bit.
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) | kAvoidMarked);
  ASSERT_EQ(tmq_ud_avoid_ChangeEntry(1, e), 0);
  EXPECT_EQ(tmq_ud_avoid_Draw(nullptr, nullptr), 1) << "the marked entry is to be drawn";
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) & ~kAvoidMarked);
  ASSERT_EQ(tmq_ud_avoid_ChangeEntry(1, e), 0);
  EXPECT_EQ(tmq_ud_avoid_Draw(nullptr, nullptr), 0) << "the mark taken back";
  // Without the one-mark option every entry with the bit is drawn.
  TmqAvoidRoadOptions o{};
  tmq_ud_avoid_GetOptions(&o);
  o.bits &= ~uint32_t(kAvoidOptionOneMarked);
  tmq_ud_avoid_SetOptions(&o);
  ASSERT_EQ(tmq_ud_avoid_GetEntry(0, e), 0);
  wr_u32(e + avoid_entry::kFlags, rd_u32(e + avoid_entry::kFlags) | kAvoidMarked);
  ASSERT_EQ(tmq_ud_avoid_ChangeEntry(0, e), 0);
  EXPECT_EQ(tmq_ud_avoid_Draw(nullptr, nullptr), 1);
  EXPECT_EQ(tmq_ud_avoid_Draw(line, &calls), 0) << "no link shape without map data";
  // Covers both draws with a callback: the first had no marked entry, the second a marked entry
  // without a shape.
  EXPECT_EQ(calls, 0);
}
