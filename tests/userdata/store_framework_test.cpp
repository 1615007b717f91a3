// The store framework: synchronisation words and change numbers, export
// selection, merges, the dirty range, and loading and writing store headers.
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

// Checks sync words, merges, dirty ranges and store headers by setting inputs by hand and
// comparing exact results. The word tests build a job from four numbers, run one step and read all
// four words back. Later tests write store files through the fixture and reopen them, since a
// header is accepted or refused on the way in. The last group ties a fake store to a sync job and
// counts what reaches the store and how often the lock is taken.
TmqUdSyncWords W(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return TmqUdSyncWords{{a, b, c, d}}; }

struct Job {
  TmqSyncJob job{};
  Job(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { tmq_ud_SetSyncWords(&job, W(a, b, c, d)); }
  TmqUdSyncWords words() const { return tmq_ud_GetSyncWords(&job); }
};

bool Same(const TmqUdSyncWords& x, const TmqUdSyncWords& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

}  // namespace

TEST(UdSyncWords, ChangeNumbers) {
  Job j(0, 0, 0, 0);
  const uint32_t first = tmq_ud_NextChangeNumber(&j.job);
  EXPECT_EQ(first, 1u) << "the skip number 0 is never given";
  EXPECT_EQ(tmq_ud_NextChangeNumber(&j.job), first) << "two changes before a sync share a number";
  struct Case {
    TmqUdSyncWords in;
    uint32_t next;
  };
  // The results fit one rule: a number in word 2 that is already above words 0 and 1 is reused,
  // otherwise the larger of words 0 and 1 plus one is given. So 9, 5, 2 gives 10, while 1, 1, 7
  // gives the waiting 7 again.
  for (const Case& c :
       {Case{W(0, 5, 2, 0), 6}, Case{W(9, 5, 2, 0), 10}, Case{W(3, 3, 3, 3), 4}, Case{W(1, 1, 7, 0), 7}}) {
    Job k(c.in.word[0], c.in.word[1], c.in.word[2], c.in.word[3]);
    EXPECT_EQ(tmq_ud_NextChangeNumber(&k.job), c.next);
  }
}

TEST(UdSyncWords, SuccessfulSyncMakesAllWordsEqual) {
  Job j(10, 4, 7, 4);
  j.job.jobState = 0;  // the download ended with 0
  tmq_ud_EndUploadWords(&j.job, 1);
  EXPECT_TRUE(Same(j.words(), W(10, 10, 10, 10)));
  EXPECT_EQ(tmq_ud_NextChangeNumber(&j.job), 11u);

  // A failed download with a good upload settles just the upload side: words 1 and 3 move up to
  // word 2, which is 7, and word 0 keeps its 10.
  Job k(10, 4, 7, 4);
  k.job.jobState = TMQ_SYNC_FAILED;
  tmq_ud_EndUploadWords(&k.job, 1);
  EXPECT_TRUE(Same(k.words(), W(10, 7, 7, 7)));
  Job failed(10, 4, 7, 4);
  tmq_ud_EndUploadWords(&failed.job, 0);
  EXPECT_TRUE(Same(failed.words(), W(10, 4, 7, 4)));
}

TEST(UdSyncWords, ExportSelection) {
  Job j(0, 3, 8, 3);
  struct Case {
    uint32_t since;
    const char* selector;
    int status;
    uint32_t threshold;
  };
  // Word 2 is 8, the newest local change. A caller that already has 5 gets 5 back as the
  // threshold, one that has 8 or more gets kUdNothing, and "all" puts the threshold at 0 so that
  // older records go out too.
  const Case cases[] = {
      {0, "all", 0, 0}, {0, "", 0, 3}, {5, nullptr, 0, 5}, {8, nullptr, kUdNothing, 0}, {9, nullptr, kUdNothing, 0},
  };
  for (const Case& c : cases) {
    uint32_t t = 99;
    EXPECT_EQ(tmq_ud_CheckExportRange(&j.job, c.since, c.selector, &t), c.status) << c.since;
    if (c.status == 0) {
      EXPECT_EQ(t, c.threshold);
    }
  }
  Job none(0, 0, 0, 0);
  EXPECT_EQ(tmq_ud_CheckExportRange(&none.job, 0, "all", nullptr), kUdNothing);
  // The threshold is exclusive: change number 6 passes a threshold of 5 and 5 itself does not. The
  // first argument must hold as well, whatever the number.
  EXPECT_TRUE(tmq_ud_RecordExported(true, 6, 5));
  EXPECT_FALSE(tmq_ud_RecordExported(true, 5, 5));
  EXPECT_FALSE(tmq_ud_RecordExported(false, 9, 5));
}

TEST(UdSyncWords, MergeWords) {
  std::vector<uint8_t> image(156, 0);
  wr_u32(image.data() + kUdHeaderVersionA, 1);
  wr_u32(image.data() + kUdHeaderVersionB, 6);
  wr_u32(image.data() + kUdHeaderSyncWords + 8, 20);  // incoming generation
  // Word 2 is ahead of word 1 here, so a local change is waiting. The merge has to keep it newer
  // than the incoming generation 20, and therefore moves word 2 to 21 while words 1 and 3 stay at
  // 2.
  Job j(2, 2, 5, 2);
  EXPECT_EQ(tmq_ud_MergeImageWords(&j.job, image.data()), 20u);
  EXPECT_TRUE(Same(j.words(), W(20, 2, 21, 2)));
  uint32_t changeNumber = 3;
  // The record's own number must follow word 2: left at 3 it would fall below a threshold of 20
  // and no longer be exported.
  tmq_ud_MergeFlaggedRecord(&j.job, 20, &changeNumber);
  EXPECT_EQ(changeNumber, 21u);

  Job fresh(0, 0, 0, 0);
  tmq_ud_MergeImageWords(&fresh.job, image.data());
  EXPECT_TRUE(Same(fresh.words(), W(20, 20, 20, 20)));

  wr_u32(image.data() + kUdHeaderVersionB, 1);  // an older header
  Job old(0, 0, 0, 0);
  tmq_ud_MergeImageWords(&old.job, image.data());
  EXPECT_TRUE(Same(old.words(), W(1, 1, 1, 1)));
}

TEST(UdMerge, NewerStampAndCapacity) {
  const uint8_t older[16] = "20240101000000";
  const uint8_t newer[16] = "20240101000001";
  EXPECT_TRUE(tmq_ud_IncomingIsNewer(older, newer));
  EXPECT_FALSE(tmq_ud_IncomingIsNewer(newer, older));
  EXPECT_FALSE(tmq_ud_IncomingIsNewer(newer, newer)) << "equal stamps keep the local record";
  EXPECT_TRUE(tmq_ud_MergeFits(1, 2, 3));
  EXPECT_FALSE(tmq_ud_MergeFits(1, 1, 3));

  uint32_t room[2];
  // The list uses the caller's array, with 0 entries so far and room for 2. The repeated 7 has to
  // succeed without taking a second slot, or 8 would no longer fit.
  TmqUdDeletedIds deleted{room, 0, 2};
  EXPECT_TRUE(tmq_ud_AddDeletedId(&deleted, 7));
  EXPECT_TRUE(tmq_ud_AddDeletedId(&deleted, 7));
  EXPECT_TRUE(tmq_ud_AddDeletedId(&deleted, 8));
  EXPECT_FALSE(tmq_ud_AddDeletedId(&deleted, 9)) << "full";
  EXPECT_TRUE(tmq_ud_HasDeletedId(&deleted, 8));
  EXPECT_FALSE(tmq_ud_HasDeletedId(&deleted, 9));
}

TEST(UdDirtyRange, Joins) {
  constexpr int32_t kCap = 8, kAll = 8;
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> marks;
    int32_t first, count;
  };
  // Ranges join when they touch, with first plus count as the exclusive end: 2 and 2 ends at 4,
  // where the next mark starts, giving 2 and 3. Marks at 2 and 5 leave 3 and 4 untouched between
  // them, which one range cannot express, so everything is marked. A first of -1 clears the range.
  const Case cases[] = {
      {"one", {{2, 1}}, 2, 1},
      {"same start keeps the larger count", {{2, 3}, {2, 1}}, 2, 3},
      {"joins behind", {{2, 2}, {4, 1}}, 2, 3},
      {"joins in front", {{3, 2}, {1, 2}}, 1, 4},
      {"apart: everything", {{2, 1}, {5, 1}}, kAll, 0},
      {"all stays all", {{kAll, 0}, {1, 1}}, kAll, 0},
      {"cleared", {{2, 1}, {-1, 0}}, -1, 0},
  };
  for (const Case& c : cases) {
    TmqUdDirtyRange r;
    for (auto [f, n] : c.marks) tmq_ud_MarkChanged(&r, f, n, kCap, kAll);
    EXPECT_EQ(r.first, c.first) << c.what;
    if (c.first != kAll) {
      EXPECT_EQ(r.count, c.count) << c.what;
    }
  }
  // With one record, index 0 already covers the store, so first becomes 1, the marker value passed
  // as the last argument.
  TmqUdDirtyRange single;
  tmq_ud_MarkChanged(&single, 0, 1, 1, 1);
  EXPECT_EQ(single.first, 1) << "a capacity of one marks everything";
}

TEST(UdKindFields, ExportImageRoundTrip) {
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kUdKindOftenUsed);
  std::vector<uint8_t> image(k.headerLength + 232, 0);
  // The body must be in place before the header is built, because the header carries a check over
  // it; the varying bytes make misplaced data visible.
  for (size_t i = k.headerLength; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  Job j(4, 3, 6, 3);
  tmq_ud_BuildExportHeader(image.data(), kUdKindOftenUsed, &j.job, 2, 8, 232);
  TmqUdKindFields f{};
  uint32_t b = 0;
  ASSERT_EQ(tmq_ud_CheckImage(image.data(), image.size(), kUdKindOftenUsed, &f, &b), 0);
  EXPECT_EQ(b, 6u);
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(f.capacity, 8);
  EXPECT_EQ(f.offset, k.headerLength);
  EXPECT_EQ(f.size, 232u);
  uint32_t w[4];
  tmq_ud_HeaderSyncWords(image.data(), w);
  EXPECT_EQ(w[2], 6u);

  std::vector<uint8_t> damaged = image;
  damaged.back() ^= 1;
  EXPECT_EQ(tmq_ud_CheckImage(damaged.data(), damaged.size(), kUdKindOftenUsed, nullptr, nullptr), kUdCheckFailed);
  EXPECT_EQ(tmq_ud_CheckImage(image.data(), image.size() - 1, kUdKindOftenUsed, nullptr, nullptr), kUdBadArgument)
      << "truncated body";
  EXPECT_EQ(tmq_ud_CheckImage(image.data(), 100, kUdKindOftenUsed, nullptr, nullptr), kUdNotOfKind);
  EXPECT_EQ(tmq_ud_CheckImage(image.data(), image.size(), kUdKindUserCamera, nullptr, nullptr), kUdNotOfKind);
}

TEST_F(UdTest, StoreFileHeaderForms) {
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kUdKindOftenUsed);
  Job j(5, 5, 6, 5);
  // The older form goes first because the catalog flag, once set, stays set for the rest of the
  // test. The second pass writes over the file of the first.
  for (bool catalog : {false, true}) {
    if (catalog) core_->flags |= TMQ_CORE_CATALOG_MODE;
    std::vector<uint8_t> header(k.headerLength, 0);
    TmqUdFile* f = tmq_ud_OpenOrCreate(k.fileName, header.data());
    ASSERT_NE(f, nullptr);
    const uint8_t body[4] = {1, 2, 3, 4};
    tmq_ud_WriteKindFields(header.data(), 1, 8, k.headerLength, body, 4);
    tmq_ud_Seek(f, static_cast<int32_t>(k.headerLength), SEEK_SET);
    tmq_ud_Write(body, 4, 1, f);
    ASSERT_EQ(tmq_ud_WriteStoreHeader(f, header.data(), kUdKindOftenUsed, &j.job), 0);

    std::vector<uint8_t> read(k.headerLength);
    uint32_t versionB = 0;
    TmqUdFile* in = nullptr;
    ASSERT_EQ(tmq_ud_OpenStoreFile(k.fileName, kUdKindOftenUsed, read.data(), &versionB, &in), kUdHeaderValid);
    EXPECT_EQ(versionB, catalog ? 6u : 1u);
    uint32_t w[4];
    tmq_ud_HeaderSyncWords(read.data(), w);
    // The job's word 2 is 6 in both passes, yet the version 1 file reads back 0: the sync words
    // survive in the catalog form.
    EXPECT_EQ(w[2], catalog ? 6u : 0u);
    uint8_t got[4] = {};
    EXPECT_EQ(tmq_ud_Read(got, 4, 1, in), 1u) << "positioned at the body";
    EXPECT_EQ(got[3], 4);
    tmq_ud_Close(in);
  }
}

TEST_F(UdTest, DamagedStoreFileIsKeptAside) {
  const TmqUdKindInfo& k = tmq_ud_KindInfo(kUdKindUserCamera);
  std::vector<uint8_t> header(k.headerLength);
  EXPECT_EQ(tmq_ud_OpenStoreFile(k.fileName, kUdKindUserCamera, header.data(), nullptr, nullptr), kUdHeaderMissing);
  // 300 bytes of one value form no valid header. The file is moved aside under the added .bad
  // ending instead of being deleted, and its content must stay the same to the byte.
  const std::vector<uint8_t> damaged(300, 0x42);
  Write(k.fileName, damaged);
  EXPECT_EQ(tmq_ud_OpenStoreFile(k.fileName, kUdKindUserCamera, header.data(), nullptr, nullptr), kUdHeaderInvalid);
  EXPECT_FALSE(Exists(k.fileName));
  EXPECT_EQ(Read(std::string(k.fileName) + ".bad"), damaged);
  // A short file, and a store that tries an older form first.
  Write(k.fileName, std::vector<uint8_t>(20, 1));
  // The last argument false leaves an invalid file under its own name, so a reader of the older
  // form still finds it.
  EXPECT_EQ(tmq_ud_OpenStoreFile(k.fileName, kUdKindUserCamera, header.data(), nullptr, nullptr, false),
            kUdHeaderInvalid);
  EXPECT_TRUE(Exists(k.fileName));
  // A version the kind does not read is refused too.
  std::vector<uint8_t> h(k.headerLength, 0);
  tmq_ud_BuildHeader(h.data(), k.name, k.headerLength, 1, 5);
  Write(k.fileName, h);
  EXPECT_EQ(tmq_ud_OpenStoreFile(k.fileName, kUdKindUserCamera, header.data(), nullptr, nullptr), kUdHeaderInvalid);
}

namespace {

struct FakeStore {
  int exports = 0, states = 0, imports = 0;
  uint32_t lastStamp = 0;
};
uint32_t FakeSize(void*, int) { return 300; }
int FakeExport(void* s, uint32_t, const char*, uint8_t*, uint32_t* size) {
  ++static_cast<FakeStore*>(s)->exports;
  if (size) *size = 128;
  return 0;
}
int FakeState(void* s, int) { return ++static_cast<FakeStore*>(s)->states, 0; }
// With length 0 the pointer is no address but carries a number, such as 77, and must not be
// dereferenced.
int FakeImport(void* s, const void* data, int32_t length) {
  auto* f = static_cast<FakeStore*>(s);
  ++f->imports;
  if (length == 0) f->lastStamp = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  return 0;
}
constexpr TmqUdStoreOps kFakeOps{FakeSize, FakeExport, FakeState, FakeImport};

}  // namespace

TEST_F(UdTest, StoreSyncJobReachesTheStoreHooks) {
  FakeStore store;
  TmqUdStoreSync sync;
  int16_t count = 3;
  // Setup stores the address of sync.job in the core's slot, so the job must be released before
  // sync goes out of scope.
  tmq_ud_SetupStoreSync(&sync, &store, &kFakeOps, kUdSyncOftenUsed, &count);
  EXPECT_EQ(state_->syncJobs[TMQ_SYNC_SLOT_OFTEN_USED], &sync.job);
  EXPECT_EQ(sync.job.jobState, -1);
  EXPECT_EQ(sync.job.kind, kUdSyncOftenUsed);
  EXPECT_EQ(sync.job.sizeFn(sync.job.store, 1), 300u);
  uint32_t size = 0;
  EXPECT_EQ(sync.job.listFn(sync.job.store, 0, "all", nullptr, &size), 0);
  EXPECT_EQ(size, 128u);
  sync.job.mergeDoneFn(sync.job.store, 1);
  EXPECT_EQ(sync.job.progressFn(sync.job.store, 77, 0), 0);
  EXPECT_EQ(store.lastStamp, 77u);
  EXPECT_EQ(sync.job.progressFn(sync.job.store, 1234, 10), kUdBadArgument) << "a piece without a usable address";
  EXPECT_EQ(store.exports + store.states + store.imports, 3);
  // A local change cancels a queued job.
  sync.job.jobState = TMQ_SYNC_QUEUED;
  tmq_ud_ResetStoreSync(&sync);
  EXPECT_EQ(sync.job.jobState, TMQ_SYNC_IDLE);
  tmq_ud_ReleaseStoreSync(&sync);
  EXPECT_EQ(state_->syncJobs[TMQ_SYNC_SLOT_OFTEN_USED], nullptr);
  EXPECT_EQ(tmq_ud_SyncSlotOf(kUdSyncItinerary2), TMQ_SYNC_SLOT_ITINERARY0 + 2);
  EXPECT_EQ(tmq_ud_SyncSlotOf(99), -1);
}

namespace {

int g_lockDepth = 0;
std::vector<int> g_depthSeen;
int AddOne(int x) {
  g_depthSeen.push_back(g_lockDepth);
  return x + 1;
}

}  // namespace

// A store's state can outlive the core whose sync record its job was given
// (a store saved after its engine went): once released, a reset of the job
// does not reach the record.
TEST_F(UdTest, AReleasedStoreSyncLeavesTheCoresSyncRecordAlone) {
  FakeStore store;
  TmqUdStoreSync sync;
  int16_t count = 0;
  // Static so that the captureless lambda can reach it, and set back to 0 since a static keeps its
  // value if the test runs again in the same process.
  static int entered = 0;
  entered = 0;
  core_->sync.port = &core_->portApi;
  core_->sync.lock = reinterpret_cast<TmqLock>(uintptr_t{1});
  core_->portApi.enterLock = [](TmqLock) { ++entered; };
  core_->portApi.leaveLock = [](TmqLock) {};
  tmq_ud_SetupStoreSync(&sync, &store, &kFakeOps, kUdSyncOftenUsed, &count);
  tmq_ud_ResetStoreSync(&sync);
  // The counter also ran during setup, so 1 means that setup took no lock and the reset took it
  // once.
  EXPECT_EQ(entered, 1) << "a live job resets under the sync lock";
  tmq_ud_ReleaseStoreSync(&sync);
  entered = 0;
  tmq_ud_ResetStoreSync(&sync);
  EXPECT_EQ(entered, 0);
  EXPECT_EQ(sync.job.sync, nullptr);
  core_->sync.lock = nullptr;
}

TEST_F(UdTest, LockedSlotRunsUnderTheUserDataLock) {
  g_depthSeen.clear();
  core_->sync.port = &core_->portApi;
  core_->sync.lock = reinterpret_cast<TmqLock>(uintptr_t{1});
  core_->portApi.enterLock = [](TmqLock) { ++g_lockDepth; };
  core_->portApi.leaveLock = [](TmqLock) { --g_lockDepth; };
  EXPECT_EQ(TmqUdLocked<AddOne>::call(4), 5);
  // One entry of 1 shows that the function ran once and inside the lock; the depth of 0 afterwards
  // shows that the lock was given back.
  EXPECT_EQ(g_depthSeen, std::vector<int>{1});
  EXPECT_EQ(g_lockDepth, 0);
  core_->sync.lock = nullptr;
}
