// The itinerary store: records with lists and attached data, newest first;
// its record-table file; damaged records and files; kind 0 taking over the
// route schemes; export, upload end and merge; failed writes.
#include "userdata/itinerary/itinerary_store.h"

#include "core/engine_creation.h"
#include "scheme_file_writer.h"
#include "ud_fixture.h"
#include "userdata/module/userdata_module.h"
#include "userdata/route/scheme_store.h"

using namespace udtest;

namespace {

// The copy checks no length and writes no terminator, so name must be shorter than r.name and the
// rest of that array must come zeroed from the default construction. No list pointers are set; a
// test that needs lists adds them to the returned record.
TmqItinerary Record(const std::u16string& name) {
  TmqItinerary r;
  std::copy(name.begin(), name.end(), r.name);
  r.flags = 0x5;  // caller's option bits
  r.first.x = 410000000;
  r.second.x = 410100000;
  return r;
}

// A failed Get is reported with its index but does not stop the test; the name is then read from
// the record as Get left it.
std::u16string NameAt(int32_t index) {
  TmqItinerary r;
  EXPECT_EQ(tmq_ud_it_Get(index, &r), 0) << index;
  return std::u16string(r.name);
}

class ItineraryTest : public UdTest {
 protected:
  // Gives capacity to a single kind and zero to the others, then selects it; Setup has to come
  // first because it defines which kinds exist. A failed assertion here returns from this helper
  // only, and the calling test runs on.
  void Start(int16_t capacity, int kind = 1) {
    int16_t caps[kItineraryKinds] = {};
    caps[kind] = capacity;
    tmq_ud_it_Setup(caps);
    ASSERT_EQ(tmq_ud_it_SelectKind(kind), 0);
  }
  void TearDown() override {
    tmq_ud_it_Release();
    UdTest::TearDown();
  }
};

}  // namespace

TEST_F(ItineraryTest, RecordsWithListsAndDataRoundTrip) {
  Start(4);
  TmqItineraryPoint pts[3];
  pts[0].x = 1;
  pts[1].x = 2;
  pts[2].x = 3;
  uint8_t blob[5] = {9, 8, 7, 6, 5};
  pts[1].data = blob;
  pts[1].length = 5;
  uint16_t nums[2] = {44, 55};
  TmqItinerary a = Record(u"alpha");
  a.list1 = pts;
  a.count1 = 2;
  a.list3 = pts + 2;
  // The third list has no count field of its own: its length sits in word4 from bit
  // kItineraryList3Shift up, so this stores a length of 1.
  a.word4 = 1u << kItineraryList3Shift;
  a.numbers2 = nums;
  a.length2 = 2;
  a.first.data = blob;
  a.first.length = 2;
  ASSERT_EQ(tmq_ud_it_Add(&a), 0);
  TmqItinerary b = Record(u"beta");
  ASSERT_EQ(tmq_ud_it_Add(&b), 0);
  EXPECT_EQ(tmq_ud_it_GetCount(), 2);
  EXPECT_EQ(NameAt(0), u"beta") << "index 0 is the newest";

  const std::vector<uint8_t> f = Read("DetourItinerary.qvd");
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "Quelvard@ZCloud Itineray", 156, 1, 6), 1);
  // The deleted-identifier area follows the 156-byte header with 4 bytes per slot, so with 4 slots
  // the index starts at 172.
  EXPECT_EQ(rd_u32(f.data() + itinerary_file::kIndexOffset), 156u + 4 * 4);
  // Each slot takes 16 bytes of tables, which puts the data at 156 + 64 = 220. Record alpha needs
  // 324 fixed bytes, 192 for three points, 4 for two numbers, and 5 and 2 of attached data, 527 in
  // all; beta needs 324, giving 1071.
  EXPECT_EQ(f.size(), 156u + 16 * 4 + (324 + 3 * 64 + 4 + 5 + 2) + 324);

  // Dropping the loaded state makes the reads below depend on what reached the file.
  tmq_ud_it_Reload();
  TmqItineraryPoint l1[4], l3[1];
  uint8_t data1[8] = {}, first[1] = {};
  l1[1].data = data1;
  // Lengths and counts work both ways: the caller passes the room it has and Get replaces it with
  // the amount delivered. Here 8 becomes 5, and count1 goes from 4 to 2.
  l1[1].length = 8;
  uint16_t n2[4] = {};
  TmqItinerary got;
  got.list1 = l1;
  got.count1 = 4;
  got.list3 = l3;
  got.word4 = 1u << kItineraryList3Shift;
  got.numbers2 = n2;
  got.length2 = 4;
  got.first.data = first;
  got.first.length = 1;
  ASSERT_EQ(tmq_ud_it_Get(1, &got), 0);
  EXPECT_EQ(std::u16string(got.name), u"alpha");
  EXPECT_EQ(got.flags & 0xFF, 0x5u);
  // The store writes its own kind into the flags, beside the low byte that keeps the caller's 0x5.
  EXPECT_EQ((got.flags & kItineraryKindMask) >> kItineraryKindShift, 1u);
  EXPECT_EQ(got.count1, 2);
  EXPECT_EQ(l1[1].x, 2);
  EXPECT_EQ(l1[1].length, 5);
  EXPECT_EQ(data1[4], 5);
  EXPECT_EQ(tmq_ud_it_List3Count(got), 1);
  EXPECT_EQ(l3[0].x, 3);
  EXPECT_EQ(got.length2, 2);
  EXPECT_EQ(n2[1], 55);
  EXPECT_EQ(got.first.length, 1) << "cut to the caller's room";
  EXPECT_EQ(first[0], 9);
  EXPECT_EQ(got.count2, 0);

  // In place.
  const int32_t need = tmq_ud_it_GetRecordBufferSize(1);
  ASSERT_GT(need, 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(need));
  TmqItinerary* in = nullptr;
  // The caller passes one block instead of separate list arrays. The block must hold the whole
  // record: one byte less than the reported size is refused.
  EXPECT_EQ(tmq_ud_it_GetInPlace(1, &in, buffer.data(), need - 1), kUdNoMemory);
  ASSERT_EQ(tmq_ud_it_GetInPlace(1, &in, buffer.data(), need), 0);
  EXPECT_EQ(in->count1, 2);
  EXPECT_EQ(in->list1[1].data[2], 7);
  EXPECT_EQ(in->numbers2[0], 44);
  // Index -1 asks for the largest size over the records; that is alpha, since beta has no lists or
  // data. Index 2 is one past the last record and gives an error.
  EXPECT_EQ(tmq_ud_it_GetRecordBufferSize(-1), need) << "the largest";
  EXPECT_EQ(tmq_ud_it_GetRecordBufferSize(2), -3);
  EXPECT_EQ(tmq_ud_it_FindByName(u"alpha"), 1);
  EXPECT_EQ(tmq_ud_it_FindByName(nullptr), -22);
}

TEST_F(ItineraryTest, LimitsUpdateAndDelete) {
  Start(2);
  TmqItinerary a = Record(u"a"), b = Record(u"b"), c = Record(u"c");
  ASSERT_EQ(tmq_ud_it_Add(&a), 0);
  ASSERT_EQ(tmq_ud_it_Add(&b), 0);
  EXPECT_EQ(tmq_ud_it_Add(&c), kUdFull);
  std::vector<TmqItineraryPoint> many(200);
  c.list1 = many.data();
  c.count1 = 200;
  EXPECT_EQ(tmq_ud_it_Update(0, &c), kUdBadArgument) << "longer than the read window";
  TmqItinerary out;
  EXPECT_EQ(tmq_ud_it_Get(-1, &out), kUdNegativeIndex);
  // An index past the end returns the same code as an Add to a full store, so kUdFull alone does
  // not tell which of the two happened.
  EXPECT_EQ(tmq_ud_it_Get(2, &out), kUdFull);

  const std::vector<uint8_t> before = Read("DetourItinerary.qvd");
  // Built with the same values as the record at index 0, which is still b because the oversized
  // update was refused.
  TmqItinerary same = Record(u"b");
  EXPECT_EQ(tmq_ud_it_Update(0, &same), 0);
  EXPECT_EQ(Read("DetourItinerary.qvd"), before) << "an unchanged record writes nothing";
  TmqItinerary renamed = Record(u"b2");
  EXPECT_EQ(tmq_ud_it_Update(0, &renamed), 0);
  EXPECT_EQ(NameAt(0), u"b2");

  // Deleting a record with a cloud identifier lists it for the next export.
  std::vector<uint8_t> image(tmq_ud_it_GetExportSize());
  uint32_t size = static_cast<uint32_t>(image.size());
  ASSERT_EQ(tmq_ud_it_ExportPart(0, nullptr, image.data(), &size), 0);
  // The export hands out cloud identifiers provisionally; state 1 reports a successful upload and
  // makes them stay, which the Get below relies on.
  ASSERT_EQ(tmq_ud_it_SetSyncState(1), 0);
  TmqItinerary check;
  ASSERT_EQ(tmq_ud_it_Get(1, &check), 0);
  const uint32_t id = check.cloudId;
  ASSERT_NE(id, 0u);
  EXPECT_EQ(tmq_ud_it_FindByCloudId(id), 1);
  EXPECT_EQ(tmq_ud_it_FindByCloudId(0), -2);
  EXPECT_EQ(tmq_ud_it_Delete(1), 0);
  const std::vector<uint8_t> f = Read("DetourItinerary.qvd");
  EXPECT_EQ(rd_i16(f.data() + itinerary_file::kDeletedCount), 1);
  // The deleted identifiers start directly after the 156-byte header, so the first one is at
  // offset 156.
  EXPECT_EQ(rd_u32(f.data() + 156), id);
  EXPECT_EQ(tmq_ud_it_Delete(-2), kUdNegativeIndex);
  // Index -1 deletes all remaining records, so the next Delete finds nothing; -2 and below are
  // plain errors.
  EXPECT_EQ(tmq_ud_it_Delete(-1), 0);
  EXPECT_EQ(tmq_ud_it_Delete(0), kUdNothing);
}

TEST_F(ItineraryTest, DamagedRecordsAndFiles) {
  Start(3);
  TmqItinerary a = Record(u"a"), b = Record(u"b");
  tmq_ud_it_Add(&a);
  tmq_ud_it_Add(&b);
  std::vector<uint8_t> f = Read("DetourItinerary.qvd");
  const size_t dataAt = 156 + 16 * 3;
  f[dataAt + 10] ^= 1;  // a byte of record "a" (the oldest, first in the data area)
  Write("DetourItinerary.qvd", f);
  tmq_ud_it_Reload();
  // Damage inside one record does not reject the file: both records still count, and the check
  // fails only when that record is read.
  ASSERT_EQ(tmq_ud_it_GetCount(), 2);
  TmqItinerary out;
  EXPECT_EQ(tmq_ud_it_Get(1, &out), kUdCheckFailed);
  EXPECT_EQ(NameAt(0), u"b");
  EXPECT_EQ(tmq_ud_it_FindByName(u"a"), -1) << "a damaged record is skipped";
  tmq_ud_it_Flush();
  EXPECT_EQ(Read("DetourItinerary.qvd"), f) << "kept as it was, not lost";

  // With 3 slots the tables end at 156 + 48 = 204, so 200 bytes cut the file inside them. Such a
  // file is set aside whole under .bad and replaced by an empty one with a valid header.
  std::vector<uint8_t> cut(f.begin(), f.begin() + 200);
  Write("DetourItinerary.qvd", cut);
  tmq_ud_it_Reload();
  EXPECT_EQ(tmq_ud_it_GetCount(), 0);
  EXPECT_EQ(Read("DetourItinerary.qvd.bad"), cut);
  EXPECT_EQ(tmq_ud_CheckHeader(Read("DetourItinerary.qvd").data(), "Quelvard@ZCloud Itineray", 156, 1, 6), 1);
}

TEST_F(ItineraryTest, FailedWriteKeepsFileAndRecords) {
  Start(3);
  TmqItinerary a = Record(u"a");
  ASSERT_EQ(tmq_ud_it_Add(&a), 0);
  const std::vector<uint8_t> before = Read("DetourItinerary.qvd");
  // The failing write is installed only after the first Add, so there is a good file and one
  // record to compare with afterwards.
  core_->portApi.write = HalfWrite;
  TmqItinerary b = Record(u"b");
  EXPECT_EQ(tmq_ud_it_Add(&b), kUdWriteFailed);
  EXPECT_EQ(tmq_ud_it_GetCount(), 1);
  EXPECT_EQ(Read("DetourItinerary.qvd"), before);
}

TEST_F(ItineraryTest, KindZeroTakesOverTheRouteSchemes) {
  SchemeSpec first, second;
  first.name = u"first";
  first.list1 = {{1, 2, u"p"}};
  second.name = u"second";
  second.cloudId = 99;
  // The scheme file must exist before Start, because setting up kind 0 is what converts it.
  Write("RPRouteSchemeParams.qvd", SchemeFile({first, second}, 4, {7}));
  Start(5, 0);
  ASSERT_EQ(tmq_ud_it_GetCount(), 2);
  // File order is kept in the takeover, unlike with two Add calls, where the later record would be
  // at index 0.
  EXPECT_EQ(NameAt(0), u"first") << "the first scheme becomes index 0";
  TmqItineraryPoint l1[2];
  TmqItinerary r;
  r.list1 = l1;
  r.count1 = 2;
  ASSERT_EQ(tmq_ud_it_Get(0, &r), 0);
  EXPECT_EQ(r.count1, 1);
  EXPECT_EQ(l1[0].x, 1);
  EXPECT_EQ(tmq_ud_it_FindByCloudId(99), 1);
  const std::vector<uint8_t> f = Read("RPRouteSchemeParams.qvd");
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "Quelvard@ZCloud Itineray", 156, 1, 6), 1);
  // The scheme file's single deleted entry is carried over along with the records.
  EXPECT_EQ(rd_i16(f.data() + itinerary_file::kDeletedCount), 1);
  EXPECT_TRUE(Exists("RPRouteSchemeParams.qvd.bad")) << "the scheme file is kept";
}

TEST_F(ItineraryTest, ExportUploadEndAndMerge) {
  Start(4);
  TmqItinerary a = Record(u"a"), b = Record(u"b");
  tmq_ud_it_Add(&a);
  tmq_ud_it_Add(&b);
  uint32_t size = 10;
  std::vector<uint8_t> image(tmq_ud_it_GetExportSize());
  EXPECT_EQ(tmq_ud_it_ExportPart(0, "all", image.data(), &size), kUdBadArgument) << "too small";
  EXPECT_EQ(tmq_ud_it_ExportPart(0, "all", nullptr, nullptr), 0) << "records to send";
  // Size is the room on entry and the bytes used on return, so it must be set again after the call
  // with 10.
  size = static_cast<uint32_t>(image.size());
  ASSERT_EQ(tmq_ud_it_ExportPart(0, "all", image.data(), &size), 0);
  image.resize(size);
  // A failed upload drops the export's changes: no identifiers were kept.
  ASSERT_EQ(tmq_ud_it_SetSyncState(0), 0);
  TmqItinerary r;
  tmq_ud_it_Get(0, &r);
  EXPECT_EQ(r.cloudId, 0u);
  EXPECT_NE(r.flags & kItineraryChanged, 0u);

  // Merged into another unit's store.
  tmq_ud_it_Release();
  // Release leaves the file on disk; without removing it, Start would load the old records again.
  std::filesystem::remove(Path("DetourItinerary.qvd"));
  Start(4);
  TmqItinerary local = Record(u"a");
  local.flags = 0x7;
  tmq_ud_it_Add(&local);
  // Imported from a file: matched by name, the rest added as local changes.
  Write("import.qvd", image);
  // The size argument selects the source: -1 means the pointer is a file path, a positive value is
  // the length of an image in memory, and 0 means the pointer value itself is a sync stamp.
  ASSERT_EQ(tmq_ud_it_ImportMerge(Path("import.qvd").c_str(), -1), 0);
  EXPECT_EQ(tmq_ud_it_GetCount(), 2) << "a matched by name (not older here: kept), b added";
  ASSERT_EQ(tmq_ud_it_FindByName(u"b"), 0);
  TmqItinerary added;
  tmq_ud_it_Get(0, &added);
  EXPECT_EQ(added.cloudId, 0u);
  EXPECT_NE(added.flags & kItineraryChanged, 0u);
  EXPECT_EQ(tmq_ud_it_ImportMerge(Path("missing.qvd").c_str(), -1), kUdOpenFailed);
  // From the service, the image's identifier area lists the live records:
  // this export image lists none, so its records with identifiers go again.
  ASSERT_EQ(tmq_ud_it_ImportMerge(image.data(), static_cast<int32_t>(image.size())), 0);
  EXPECT_EQ(tmq_ud_it_GetCount(), 2);
  std::vector<uint8_t> damaged = image;
  damaged.back() ^= 1;
  EXPECT_EQ(tmq_ud_it_ImportMerge(damaged.data(), static_cast<int32_t>(damaged.size())), kUdCheckFailed);
  // 100 bytes cannot even hold the 156-byte header, and this gives the same code as a flipped
  // byte.
  EXPECT_EQ(tmq_ud_it_ImportMerge(image.data(), 100), kUdCheckFailed);
  EXPECT_EQ(tmq_ud_it_ImportMerge(nullptr, 0), kUdBadArgument) << "stamp 0";
  uint32_t stamp = 0;
  EXPECT_EQ(tmq_ud_it_ImportMerge(reinterpret_cast<const void*>(uintptr_t{12}), 0), 0);
  tmq_ud_it_GetSyncStamp(&stamp);
  // The stamp is read before and after catalogue mode is switched on; only the second result is
  // checked, against the 12 passed above as a pointer value.
  core_->flags |= TMQ_CORE_CATALOG_MODE;
  tmq_ud_it_GetSyncStamp(&stamp);
  EXPECT_EQ(stamp, 12u);
}

TEST_F(ItineraryTest, TableAndNoKind) {
  int16_t none[kItineraryKinds] = {};
  tmq_ud_it_Setup(none);
  EXPECT_EQ(tmq_ud_it_GetKind(), -1);
  TmqItinerary a = Record(u"a");
  EXPECT_EQ(tmq_ud_it_Add(&a), kUdNotSetUp);
  EXPECT_EQ(tmq_ud_it_Clear(), kUdNotSetUp);
  EXPECT_EQ(tmq_ud_it_SelectKind(6), kUdBadArgument);
  EXPECT_NE(core_->itineraryApi.slot[19], nullptr);
  // The table stores untyped entries, so the cast must match the real signature. Slot 2 returns
  // the record count, which is 0 and not an error when no kind is active.
  auto count = reinterpret_cast<int32_t (*)()>(core_->itineraryApi.slot[2]);
  EXPECT_EQ(count(), 0);
}

TEST_F(ItineraryTest, LocalChangeDuringAnUploadDropsTheExport) {
  Start(4);
  TmqItinerary a = Record(u"a");
  tmq_ud_it_Add(&a);
  std::vector<uint8_t> image(tmq_ud_it_GetExportSize());
  uint32_t size = static_cast<uint32_t>(image.size());
  ASSERT_EQ(tmq_ud_it_ExportPart(0, "all", image.data(), &size), 0);
  // The upload is running: the job's upload state is "M".
  TmqSyncJob* job = state_->syncJobs[TMQ_SYNC_SLOT_ITINERARY0 + 1];
  ASSERT_NE(job, nullptr);
  job->resultState = TMQ_SYNC_MERGE;
  TmqItinerary b = Record(u"b");
  ASSERT_EQ(tmq_ud_it_Add(&b), 0);
  EXPECT_NE(job->resultState, TMQ_SYNC_MERGE) << "the upload is cancelled";
  TmqItinerary r;
  // The new b took index 0, so the exported record a is now at index 1.
  ASSERT_EQ(tmq_ud_it_Get(1, &r), 0);
  EXPECT_EQ(r.cloudId, 0u) << "the export's identifiers were dropped";
  EXPECT_NE(r.flags & kItineraryChanged, 0u);
  EXPECT_EQ(tmq_ud_it_GetCount(), 2);
}

// Engine creation lays the kinds out from the creation parameters, and only
// in the user-data catalogue mode; kind 0 then takes the route schemes' file
// over, so the route-scheme store stays without capacity.
TEST_F(ItineraryTest, CreationParametersConfigureTheKinds) {
  TmqCreateParams p;
  tmq_hc_InitCreateParams(&p);
  p.itineraryCapacity[1] = 4;
  p.itineraryCapacity[5] = 2;
  ASSERT_EQ(tmq_ud_StoresSetup(nullptr, &p), 0);
  // SelectKind succeeds for a valid kind that has no capacity, so its result does not show that
  // the kind is usable; GetKind returning -1 does.
  EXPECT_EQ(tmq_ud_it_SelectKind(1), 0);
  EXPECT_EQ(tmq_ud_it_GetKind(), -1) << "no catalogue mode: no kinds";
  EXPECT_TRUE(tmq_ud_rs_Active());

  p.createFlags |= TMQ_CF_CATALOG_MODE;
  ASSERT_EQ(tmq_ud_StoresSetup(nullptr, &p), 0);
  EXPECT_TRUE(tmq_ud_rs_Active()) << "kind 0 has no capacity: the route schemes keep their file";
  for (int kind : {1, 5}) {
    ASSERT_EQ(tmq_ud_it_SelectKind(kind), 0);
    EXPECT_EQ(tmq_ud_it_GetKind(), kind);
    TmqItinerary a = Record(u"a");
    EXPECT_EQ(tmq_ud_it_Add(&a), 0) << kind;
    EXPECT_FALSE(Read(tmq_ud_it_FileName(kind)).empty()) << kind;
  }
  // The loop left kind 5 selected with one record, so c fills its second place and d is refused.
  TmqItinerary c = Record(u"c");
  EXPECT_EQ(tmq_ud_it_Add(&c), 0);
  TmqItinerary d = Record(u"d");
  EXPECT_EQ(tmq_ud_it_Add(&d), kUdFull) << "kind 5 holds two";
  for (int kind : {0, 2, 3, 4}) {
    ASSERT_EQ(tmq_ud_it_SelectKind(kind), 0);
    EXPECT_EQ(tmq_ud_it_GetKind(), -1) << kind;
  }

  p.itineraryCapacity[0] = 3;
  ASSERT_EQ(tmq_ud_StoresSetup(nullptr, &p), 0);
  EXPECT_FALSE(tmq_ud_rs_Active()) << "kind 0 takes the route schemes' file";
  tmq_ud_StoresRelease(nullptr);
}
