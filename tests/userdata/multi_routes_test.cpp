// The multi-route file: a planned set stored and taken back for the same
// request and map, refused for another or when damaged; duplicates; and
// route planning taking a set back from the file when it no longer holds it.
#include "userdata/route/multi_routes.h"

#include <cstring>

#include "rp/module/route_sets.h"
#include "rp/module/stored_forms.h"
#include "rp/record/route_record.h"
#include "two_leg_route.h"
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

constexpr const char* kFile = "MultiRoutes.qvd";

// A route of two legs whose links start at `base` (hand-made route store).
TmqMultiRouteItem Item(int32_t base, uint32_t kind) {
  TmqRouteStore st;
  tmq_rp_InitRouteStore(&st, 2);
  FillTwoLegRoute(&st, base, 30);
  TmqMultiRouteItem r;
  r.buffer.assign(kMultiRouteArea, 0);
  EXPECT_EQ(tmq_rp_ExportRoute(&st, &r.route, r.buffer.data(), kMultiRouteArea), 0);
  r.length = 510 + base % 7;
  r.time = 40;
  r.attributes = kind | kSchemeValid | kSchemeFlagged;
  r.penaltyCount = 2;
  return r;
}

struct RpState {
  TmqHcRpState s;
  RpState() {
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    tmq_hc_rp_InitState(&s, &params);
    s.schemes.assign(kSchemeCount, TmqMultiRouteItem{});
    s.dataSetName = "SHATIN";
  }
};

}  // namespace

TEST_F(UdTest, MultiRoutesRoundTrip) {
  RpState a;
  a.s.schemes[0] = Item(410800000, 1);
  a.s.schemes[1] = Item(410900000, 2);
  const uint32_t id = tmq_ud_mr_RequestId(a.s.setDigest, a.s.dataSetName);
  ASSERT_EQ(tmq_ud_mr_SaveSet(&a.s, id, 4), 0) << "two valid items of four";
  const std::vector<uint8_t> f = Read(kFile);
  ASSERT_EQ(f.size(), 276u + 2 * 0x60010);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "Quelvard@Rp TmpMR", 276, 1, 0), 1);
  EXPECT_EQ(rd_i16(f.data() + 266), 2);
  EXPECT_EQ(rd_u32(f.data() + 272), 0x60010u);
  EXPECT_EQ(tmq_ud_mr_PeekRequestId(), id);

  RpState b;
  EXPECT_EQ(tmq_ud_mr_LoadSet(&b.s, id + 1), 0) << "another request";
  ASSERT_EQ(tmq_ud_mr_LoadSet(&b.s, id), 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(b.s.schemes[k].buffer, a.s.schemes[k].buffer) << k;
    EXPECT_EQ(b.s.schemes[k].attributes, a.s.schemes[k].attributes) << k;
    EXPECT_EQ(b.s.schemes[k].length, a.s.schemes[k].length) << k;
    EXPECT_EQ(b.s.schemes[k].route.segmentCount, 2) << k;
  }
  EXPECT_EQ(b.s.schemes[2].attributes & kSchemeValid, 0u);
  TmqRouteStore st;
  tmq_rp_InitRouteStore(&st, 2);
  EXPECT_EQ(tmq_rp_ImportRoute(&st, &b.s.schemes[1].route, b.s.schemes[1].buffer.data(), kMultiRouteArea), 0);
  EXPECT_EQ(st.links[0].nodeX, 410900000);

  EXPECT_NE(tmq_ud_mr_RequestId(a.s.setDigest, "MONACO"), id) << "another map is another request";
}

TEST_F(UdTest, MultiRoutesDamagedFilesChangeNothing) {
  RpState a;
  a.s.schemes[0] = Item(410800000, 1);
  ASSERT_EQ(tmq_ud_mr_SaveSet(&a.s, 77, 1), 0);
  const std::vector<uint8_t> good = Read(kFile);
  std::vector<std::vector<uint8_t>> bad = {good, good, good, std::vector<uint8_t>(good.begin(), good.end() - 1),
                                           std::vector<uint8_t>(good.begin(), good.begin() + 200)};
  bad[0][276 + 30] ^= 1;           // a byte of the route
  bad[1][276 + 0x60000] ^= 1;      // its digest
  wr_i16(bad[2].data() + 266, 9);  // a count beyond four, header digest redone
  tmq_ud_BuildHeader(bad[2].data(), "Quelvard@Rp TmpMR", 276, 1, 0);
  for (size_t i = 0; i < bad.size(); ++i) {
    Write(kFile, bad[i]);
    RpState b;
    b.s.schemes[3] = Item(410000000, 8);
    EXPECT_EQ(tmq_ud_mr_LoadSet(&b.s, 77), 0) << i;
    EXPECT_NE(b.s.schemes[3].attributes & kSchemeValid, 0u) << "items untouched " << i;
  }
}

TEST_F(UdTest, MultiRoutesFailedWriteKeepsTheOldSet) {
  RpState a;
  a.s.schemes[0] = Item(410800000, 1);
  ASSERT_EQ(tmq_ud_mr_SaveSet(&a.s, 5, 1), 0);
  const std::vector<uint8_t> old = Read(kFile);
  core_->portApi.write = HalfWrite;
  a.s.schemes[1] = Item(410900000, 2);
  EXPECT_EQ(tmq_ud_mr_SaveSet(&a.s, 6, 2), kUdWriteFailed);
  EXPECT_EQ(Read(kFile), old);
}

TEST(MultiRoutes, DuplicatesAreRemoved) {
  std::vector<TmqMultiRouteItem> items = {Item(410800000, 1), Item(410900000, 2), Item(410800000, 16),
                                          Item(411000000, 8)};
  EXPECT_TRUE(tmq_ud_mr_RouteRecordsEqual(items[0], items[2]));
  EXPECT_FALSE(tmq_ud_mr_RouteRecordsEqual(items[0], items[1]));
  EXPECT_EQ(tmq_ud_mr_RemoveDuplicates(&items, 4), 3);
  EXPECT_EQ(items[2].route.segmentCount, 2);
  EXPECT_EQ(items[2].attributes & 0xFF, 8u) << "the later routes move up";
  EXPECT_EQ(items[3].attributes & kSchemeValid, 0u);
  TmqMultiRouteItem none1, none2;
  EXPECT_TRUE(tmq_ud_mr_RouteRecordsEqual(none1, none2)) << "two routes without segments";
}

TEST_F(UdTest, RoutePlanningTakesTheSetBackFromTheFile) {
  RpState a;
  a.s.schemes[0] = Item(410800000, 1);
  a.s.schemes[1] = Item(410900000, 2);
  tmq_hc_rp_RequestDigest(a.s.request, a.s.setDigest);
  ASSERT_EQ(tmq_ud_mr_SaveSet(&a.s, tmq_ud_mr_RequestId(a.s.setDigest, a.s.dataSetName), 2), 0);
  RpState b;  // after a restart: nothing held
  EXPECT_TRUE(tmq_hc_rp_SetCacheHit(&b.s));
  EXPECT_EQ(b.s.result.routeCount, 2);
  EXPECT_EQ(b.s.schemes[1].buffer, a.s.schemes[1].buffer);
  RpState c;
  c.s.dataSetName = "MONACO";
  EXPECT_FALSE(tmq_hc_rp_SetCacheHit(&c.s)) << "planned on another map";
}

namespace {

constexpr const char* kBackup = "BKMultiRoutes.qvd";

// A held set of `routes` routes for the request named by `request` (its digest's first byte).
void HoldSet(TmqHcRpState* s, uint8_t request, int routes) {
  std::fill(std::begin(s->setDigest), std::end(s->setDigest), 0);
  s->setDigest[0] = request;
  s->schemes.assign(kSchemeCount, TmqMultiRouteItem{});
  for (int k = 0; k < routes; ++k) s->schemes[size_t(k)] = Item(410800000 + 100000 * (request * 4 + k), 1u << k);
}

// The request identifier slot c of the backup file holds, through its route:
// the route's first link cell names the request and the route.
int32_t SlotBase(const std::vector<uint8_t>& f, int c) {
  namespace b = multi_route_backup;
  const uint8_t* e = f.data() + b::kEntries + size_t(c) * b::kEntrySize;
  if (rd_u32(e + b::kEntryDataSize) == 0) return -1;
  const uint32_t at = rd_u32(e + b::kEntryOffset);
  EXPECT_EQ(at, kMultiRouteBackupHeaderLength + uint32_t(c) * kMultiRouteArea);
  EXPECT_GE(f.size(), at + size_t{kMultiRouteArea});
  EXPECT_EQ(tmq_util_Md5Check(f.data() + at, static_cast<int32_t>(kMultiRouteArea), e + b::kEntryDigest), 1) << c;
  TmqRoute head;
  head.segmentCount = rd_i16(e + b::kEntryHead);
  head.planFlags = rd_u32(e + b::kEntryHead + 4);
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, f.data() + at, kMultiRouteArea), 0) << c;
  return static_cast<int32_t>(rd_u32(e + b::kEntryFlags) & 0xFF);
}

}  // namespace

// Slots are taken round-robin from the cursor; a set already backed up is not
// written again; with every slot taken the older set under the cursor loses
// all of its slots.
TEST_F(UdTest, MultiRouteBackupTakesSlotsRoundRobin) {
  RpState a;
  HoldSet(&a.s, 1, 3);
  ASSERT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  std::vector<uint8_t> f = Read(kBackup);
  ASSERT_EQ(f.size(), kMultiRouteBackupHeaderLength + 3u * kMultiRouteArea);
  EXPECT_EQ(tmq_ud_CheckHeader(f.data(), "Quelvard@Rp BKMR", kMultiRouteBackupHeaderLength, 1, 0), 1);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(SlotBase(f, c), 1 << c) << "route " << c << " in slot " << c;
  EXPECT_EQ(SlotBase(f, 3), -1);
  EXPECT_EQ(a.s.backupCursor, 3);

  // The same set again: nothing is written (a write would fail here).
  const auto write = core_->portApi.write;
  core_->portApi.write = HalfWrite;
  EXPECT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  EXPECT_EQ(Read(kBackup), f);
  core_->portApi.write = write;

  // Sets 2 (three routes) and 3 (two routes) fill slots 3 to 7.
  const uint32_t set1 = a.s.backupIds[0];
  HoldSet(&a.s, 2, 3);
  ASSERT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  HoldSet(&a.s, 3, 2);
  ASSERT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  EXPECT_EQ(a.s.backupCursor, 0);
  // Set 4's one route takes slot 0 under the cursor: set 1 loses slots 0 to 2.
  HoldSet(&a.s, 4, 1);
  ASSERT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  const uint32_t set4 = a.s.backupIds[0];
  EXPECT_NE(set4, set1);
  EXPECT_EQ(a.s.backupIds[1], 0u);
  EXPECT_EQ(a.s.backupIds[2], 0u);
  EXPECT_NE(a.s.backupIds[3], 0u) << "set 2 keeps its slots";
  f = Read(kBackup);
  EXPECT_EQ(SlotBase(f, 0), 1);
  EXPECT_EQ(SlotBase(f, 7), 2) << "set 3's second route";
  // Set 1 again takes the freed slots 1 and 2; its third route finds none free
  // and takes slot 3 under the cursor, and set 2 loses its slots.
  HoldSet(&a.s, 1, 3);
  ASSERT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  EXPECT_EQ(a.s.backupIds[1], set1);
  EXPECT_EQ(a.s.backupIds[2], set1);
  EXPECT_EQ(a.s.backupIds[3], set1);
  EXPECT_EQ(a.s.backupIds[4], 0u);
  EXPECT_EQ(a.s.backupIds[5], 0u);
  EXPECT_EQ(a.s.backupIds[0], set4);
}

// A failed write leaves the old file and the slots' identifiers as they were.
TEST_F(UdTest, MultiRouteBackupFailedWriteKeepsTheOldBackup) {
  RpState a;
  HoldSet(&a.s, 1, 1);
  ASSERT_EQ(tmq_ud_mr_SaveBackup(&a.s), 0);
  const std::vector<uint8_t> old = Read(kBackup);
  uint32_t ids[8];
  std::memcpy(ids, a.s.backupIds, sizeof ids);
  core_->portApi.write = HalfWrite;
  HoldSet(&a.s, 2, 2);
  EXPECT_EQ(tmq_ud_mr_SaveBackup(&a.s), kUdWriteFailed);
  EXPECT_EQ(Read(kBackup), old);
  EXPECT_EQ(std::memcmp(ids, a.s.backupIds, sizeof ids), 0);
  EXPECT_EQ(a.s.backupCursor, 1);
}
