// Stored routes: route data files written from a readable route, loaded into
// the route record and the shape buffer and compared link by link; damaged
// counts refused with the record and the catalogue unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "core/base_api.h"
#include "core/routes/routes.h"
#include "route_file_writer.h"
#include "rp/record/route_record.h"
#include "rp/record/stored_route.h"
#include "util/byte_io.h"

namespace {

using route_files::Item;
using route_files::Link;
using route_files::Route;

TmqRouteStore* g_store = nullptr;
int g_changes = 0;

int32_t LoadIntoStore(const TmqStoredRouteImage* im) { return tmq_rp_LoadStoredRoute(g_store, im); }
int32_t MarkInStore(int32_t segment, int32_t state) { return tmq_rp_MarkSegmentState(g_store, segment, state); }
void CountChange() { ++g_changes; }

// A route of two legs: three links, then two, with shared junction points.
//
//   (0,0)--a1--(10,0)--a2--(20,0)--b--(20,10)    leg 1: links 11, 12, 13
//   (20,10)--c--(30,10)--d1--(30,20)--d2--(40,20) leg 2: links 21, 22
Route SampleRoute() {
  Route r;
  r.segments.resize(2);
  r.segments[0].startX = 1, r.segments[0].startY = 2;
  r.segments[1].startX = 20, r.segments[1].startY = 10;
  r.segments[0].links = {
      Link{11, 0x1001, 10, 0, 0x100, 0x20000, {Item{{{0, 0}, {5, 0}, {10, 0}}, u"a1", {1, 2, 3}}}},
      Link{12, 0x1001, 20, 0, 0x200, 0, {Item{{{10, 0}, {20, 0}}, u"a2 Road", {4, 5, 6}}}},
      Link{13, 0x1002, 20, 10, 0x300, 0, {Item{{{20, 0}, {20, 10}}, u"b", {7, 8, 9}}}},
  };
  r.segments[1].links = {
      Link{21, 0x2001, 30, 10, 0x400, 0, {Item{{{20, 10}, {30, 10}}, u"c", {10, 11, 12}}}},
      Link{22,
           0x2002,
           40,
           20,
           0x500,
           0,
           {Item{{{30, 10}, {30, 20}}, u"d1", {13, 14, 15}}, Item{{{30, 20}, {40, 20}}, u"d2", {16, 17, 18}}}},
  };
  r.block64 = {1, 2, 3, 4, 5};
  r.block1024 = {9, 8, 7};
  return r;
}

class RouteCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-routes-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    stem_ = dir_ + "/trip";
    tmq_rp_InitRouteStore(&store_, 1);
    g_store = &store_;
    g_changes = 0;
    ASSERT_EQ(tmq_hc_CatalogCreateSized(1, 0), 0);
    TmqStoredRouteOps ops{LoadIntoStore, MarkInStore};
    tmq_hc_SetStoredRouteOps(&ops);
    void (*const hooks[3])() = {CountChange, nullptr, nullptr};
    tmq_hc_SetRouteChangeHooks(hooks);
    ASSERT_EQ(tmq_hc_CatalogSetEntry(5, stem_.c_str()), 1);
  }
  void TearDown() override {
    tmq_hc_CatalogDestroy(nullptr);
    tmq_hc_SetStoredRouteOps(nullptr);
    tmq_hc_SetRouteChangeHooks(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    std::system(cmd.c_str());
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string dir_, stem_;
  TmqRouteStore store_;
};

// Selector of entry 5 with switch g and form 2: "trip_0_1_2.qvd".
constexpr uint32_t kSelector = 5u | (2u << kTmqSelFormShift) | kTmqSelSwitchG;

TEST_F(RouteCatalogTest, RouteAndShapesLoadAndCompareLinkByLink) {
  const Route route = SampleRoute();
  Write("trip_0_1_2.qvd", route_files::FileOf(route));
  ASSERT_EQ(tmq_hc_LoadStoredRoute(kSelector), 0);
  EXPECT_EQ(tmq_hc_GetCatalogMode(), 1);
  EXPECT_EQ(tmq_hc_GetCatalogSelector(), kSelector);
  EXPECT_EQ(g_changes, 1);

  // The route record, link by link.
  ASSERT_TRUE(store_.valid);
  ASSERT_EQ(store_.head.segmentCount, 2);
  EXPECT_EQ(store_.head.planFlags, 0x11223344u);
  size_t linkNo = 0;
  for (int s = 0; s < 2; ++s) {
    const TmqRouteSegment& seg = store_.segments[s];
    EXPECT_EQ(seg.startX, route.segments[s].startX);
    ASSERT_EQ(tmq_rp_SegLinkCount(seg), static_cast<int32_t>(route.segments[s].links.size()));
    for (size_t k = 0; k < route.segments[s].links.size(); ++k, ++linkNo) {
      const Link& want = route.segments[s].links[k];
      const TmqRouteLink& got = store_.links[seg.firstLink + k];
      EXPECT_EQ(got.linkIndex, want.index) << "link " << linkNo;
      EXPECT_EQ(got.cellId, want.cell);
      EXPECT_EQ(got.word1, want.word1);
      EXPECT_EQ(got.word2, want.word2);
      EXPECT_EQ(got.nodeX, want.nodeX);
      EXPECT_EQ(got.nodeY, want.nodeY);
    }
  }

  // The shape buffer: one table entry per link, junctions kept once.
  TmqShapeLinkEntry* links = nullptr;
  TmqMapPoint* points = nullptr;
  TmqShapeRecord* records = nullptr;
  ASSERT_EQ(tmq_hc_GetShapePoint(&links, nullptr), 5);
  const int32_t pointCount = tmq_hc_GetShapePoints(&points, nullptr);
  ASSERT_EQ(tmq_hc_GetShapeBuffer(&records, nullptr), 6);
  const std::vector<TmqMapPoint> polyline{{0, 0}, {5, 0}, {10, 0}, {20, 0}, {20, 10}, {30, 10}, {30, 20}, {40, 20}};
  ASSERT_EQ(pointCount, static_cast<int32_t>(polyline.size()));
  for (size_t i = 0; i < polyline.size(); ++i) {
    EXPECT_EQ(points[i].x, polyline[i].x) << "point " << i;
    EXPECT_EQ(points[i].y, polyline[i].y) << "point " << i;
  }
  const uint16_t firstPoints[5] = {0, 2, 3, 4, 5};
  const uint16_t recordCounts[5] = {1, 1, 1, 1, 2};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(links[j].firstPoint, firstPoints[j]) << "link " << j;
    EXPECT_EQ(links[j].recordCount, recordCounts[j]);
  }
  EXPECT_EQ(links[4].linkNumber, 22);
  EXPECT_EQ(links[4].firstRecord, 4);
  EXPECT_EQ(records[5].word0, 16u);
  EXPECT_EQ(records[5].linkRef, 18u);
  EXPECT_EQ(tmq_hc_GetSegmentShapeSize(1, nullptr), 2 * 1);
  EXPECT_EQ(tmq_hc_GetSegmentShapeSize(2, nullptr), 0);

  // Items: description, points and name; a small name buffer keeps its end.
  TmqCatalogItem desc{};
  char16_t name[16];
  TmqMapPoint pts[8];
  int32_t cap = 8;
  ASSERT_EQ(tmq_hc_ReadCatalogRecord(1, nullptr, &desc, name, 16, pts, &cap), 0);
  EXPECT_EQ(std::u16string(name), u"a2 Road");
  ASSERT_EQ(cap, 2);
  EXPECT_EQ(pts[1].x, 20);
  char16_t small[3];
  ASSERT_EQ(tmq_hc_ReadCatalogName(1, small, 3), 0);
  EXPECT_EQ(std::u16string(small), u"a2");
  EXPECT_EQ(tmq_hc_ReadCatalogRecord(6, nullptr, &desc, nullptr, 0, nullptr, nullptr), kTmqCatBadItem);

  // Data blocks: the size alone, too small a buffer, the block.
  uint8_t block[8] = {};
  EXPECT_EQ(tmq_hc_ReadCatalogItem(64, 0, nullptr), 5);
  EXPECT_EQ(tmq_hc_ReadCatalogItem(64, 4, block), 0);
  EXPECT_EQ(tmq_hc_ReadCatalogItem(64, 8, block), 5);
  EXPECT_EQ(block[4], 5);
  EXPECT_EQ(tmq_hc_ReadCatalogBlock(kSelector, 8, block), 3);
  EXPECT_EQ(block[0], 9);

  // The guidance marks a leg as driven.
  EXPECT_EQ(tmq_hc_MarkSegmentState(1), 0);
  EXPECT_EQ(tmq_rp_SegLegState(store_.segments[1]), 1);
  EXPECT_EQ(tmq_rp_SegLinkCount(store_.segments[1]), 2);
}

// Crafted files: each must be refused with its status, the stored route, the
// mode and the current selector untouched.
TEST_F(RouteCatalogTest, DamagedCountsAndSizesAreRefused) {
  const Route route = SampleRoute();
  using Mutate = std::function<std::vector<uint8_t>()>;
  auto withRoute = [&](const std::function<void(std::vector<uint8_t>&)>& f) {
    return [&route, f] {
      std::vector<uint8_t> p = route_files::RoutePayload(route);
      f(p);
      return route_files::FileOf({{1, 1, 1, p}, {2, 2, 2, route_files::ShapePayload(route)}});
    };
  };
  auto withShape = [&](const std::function<void(std::vector<uint8_t>&)>& f) {
    return [&route, f] {
      std::vector<uint8_t> p = route_files::ShapePayload(route);
      f(p);
      return route_files::FileOf({{1, 1, 1, route_files::RoutePayload(route)}, {2, 2, 2, p}});
    };
  };
  struct Case {
    const char* what;
    Mutate file;
    int32_t status;
  };
  const Case cases[] = {
      {"segment count beyond the segment records", withRoute([](auto& p) { route_files::Put16(p, 0, 3); }),
       kTmqCatBadItem},
      {"negative segment count", withRoute([](auto& p) { route_files::Put16(p, 0, 0x8000); }), kTmqCatBadItem},
      {"segment link count beyond the links present",
       withRoute([](auto& p) { route_files::Put32(p, 16 + 64, 200u << 18); }), kTmqCatBadItem},
      {"shape link count unlike the route's", withShape([](auto& p) { route_files::Put16(p, 2, 4); }), kTmqCatBadItem},
      {"item count beyond the records and descriptions", withShape([](auto& p) { route_files::Put16(p, 4, 0xFFFF); }),
       kTmqCatBadItem},
      {"point count beyond the point area", withShape([](auto& p) { route_files::Put32(p, 24 + 40 + 72 + 12, 1000); }),
       kTmqCatBadItem},
      {"point area outside the item", withShape([](auto& p) { route_files::Put32(p, 16, 0x7FFFFFF0); }),
       kTmqCatBadItem},
      {"route item larger than the file",
       [&] {
         auto f = route_files::FileOf(route);
         route_files::Put32(f, 100 + 60 + 4 * 12 + 16, 40000);  // four directory entries
         return f;
       },
       kTmqCatBadItem},
      {"no shape item",
       [&] {
         return route_files::FileOf({{1, 1, 1, route_files::RoutePayload(route)}});
       },
       kTmqCatBadItem},
      {"empty directory", [&] { return route_files::FileOf(std::vector<route_files::FileItem>{}); },
       kTmqCatEmptyDirectory},
      {"short header", [&] { return std::vector<uint8_t>(120, 0); }, kTmqCatShortHeader},
  };
  // A good route first, so that a refused load has something to keep.
  Write("trip_0_0.qvd", route_files::FileOf(route));
  ASSERT_EQ(tmq_hc_LoadStoredRoute(5), 0);
  tmq_hc_SetCatalogMode(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("trip_0_1_2.qvd", c.file());
    EXPECT_EQ(tmq_hc_LoadStoredRoute(kSelector), c.status);
    EXPECT_EQ(tmq_hc_GetCatalogMode(), 0);
    EXPECT_EQ(tmq_hc_GetCatalogSelector(), 0u);
    EXPECT_EQ(store_.head.segmentCount, 2);
    EXPECT_EQ(store_.links[4].linkIndex, 22);
    EXPECT_EQ(tmq_hc_GetShapePoints(nullptr, nullptr), 0);
  }
  EXPECT_EQ(tmq_hc_LoadStoredRoute(6), kTmqCatMissing);
  EXPECT_EQ(tmq_hc_LoadStoredRoute(5 | kTmqSelSwitchF), kTmqCatNoFile);
}

// Random damage of a good route file: the load answers one of its statuses;
// a refused load keeps the stored route, and whatever loads can be walked
// through the shape accessors within their counts.
TEST_F(RouteCatalogTest, RandomDamageGivesDocumentedStatusesOnly) {
  const std::vector<uint8_t> good = route_files::FileOf(SampleRoute());
  Write("trip_0_0.qvd", good);
  ASSERT_EQ(tmq_hc_LoadStoredRoute(5), 0);
  std::mt19937 rng(7);
  std::set<int32_t> seen;
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> f = good;
    switch (rng() % 3) {
      case 0:
        for (int k = 0, n = 1 + static_cast<int>(rng() % 6); k < n; ++k)
          f[rng() % f.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        break;
      case 1: {
        static const uint32_t kExtreme[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFu, 0, 1000};
        route_files::Put32(f, (rng() % (f.size() - 3)) & ~size_t{1}, kExtreme[rng() % 6]);
        break;
      }
      default:
        f.resize(rng() % f.size());
        break;
    }
    Write("trip_0_1_2.qvd", f);
    const int32_t status = tmq_hc_LoadStoredRoute(kSelector);
    ASSERT_TRUE(status == kTmqCatOk || status == kTmqCatShortHeader || status == kTmqCatEmptyDirectory ||
                status == kTmqCatBadItem || status == kTmqCatNoMemory)
        << i << ": " << status;
    seen.insert(status);
    if (status != kTmqCatOk) {
      ASSERT_EQ(store_.head.segmentCount, 2) << i;
      continue;
    }
    TmqShapeLinkEntry* links = nullptr;
    TmqMapPoint* points = nullptr;
    TmqShapeRecord* records = nullptr;
    const int32_t linkCount = tmq_hc_GetShapePoint(&links, nullptr);
    const int32_t pointCount = tmq_hc_GetShapePoints(&points, nullptr);
    const int32_t recordCount = tmq_hc_GetShapeBuffer(&records, nullptr);
    int64_t sum = 0;
    for (int32_t k = 0; k < linkCount; ++k) {
      ASSERT_LE(int32_t{links[k].firstPoint}, pointCount) << i;
      ASSERT_LE(int32_t{links[k].firstRecord} + links[k].recordCount, recordCount) << i;
    }
    for (int32_t k = 0; k < pointCount; ++k) sum += points[k].x;
    for (int32_t k = 0; k < recordCount; ++k) sum += records[k].word0;
    (void)sum;
    // Back to the good route for the next round.
    ASSERT_EQ(tmq_hc_LoadStoredRoute(5), 0);
  }
  EXPECT_TRUE(seen.count(kTmqCatOk) && seen.count(kTmqCatBadItem) && seen.count(kTmqCatShortHeader));
}

TEST_F(RouteCatalogTest, FileNamesEntriesAndBuffers) {
  char name[300];
  ASSERT_EQ(tmq_hc_FormatSelectorFileName(5, name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), stem_ + "_0_0.qvd");
  ASSERT_EQ(tmq_hc_FormatSelectorFileName(static_cast<int32_t>(kSelector), name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), stem_ + "_0_1_2.qvd");
  EXPECT_EQ(tmq_hc_FormatSelectorFileName(-1, name, sizeof(name)), -1);
  // A buffer one byte short of the name and its terminator is refused, never cut.
  const int32_t exact = static_cast<int32_t>(stem_.size() + std::strlen("_0_1_2.qvd") + 1);
  EXPECT_EQ(tmq_hc_FormatSelectorFileName(static_cast<int32_t>(kSelector), name, exact), 0);
  std::memset(name, 'x', sizeof(name));
  EXPECT_EQ(tmq_hc_FormatSelectorFileName(static_cast<int32_t>(kSelector), name, exact - 1), -1);
  EXPECT_EQ(name[0], '\0');
  EXPECT_EQ(tmq_hc_FormatDataFileName(5, 1, 0, 0, name, exact), 0);
  EXPECT_EQ(std::string(name), stem_ + "_1_0.qvd");
  // Sixteen entries at most; an existing number is replaced; a stem longer
  // than its field is refused.
  for (int n = 6; n < 21; ++n) EXPECT_EQ(tmq_hc_CatalogSetEntry(n, "x"), n - 4);
  EXPECT_EQ(tmq_hc_CatalogSetEntry(21, "x"), -1);
  EXPECT_EQ(tmq_hc_CatalogSetEntry(6, "renamed"), 16);
  ASSERT_EQ(tmq_hc_FormatSelectorFileName(6, name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), "renamed_0_0.qvd");
  EXPECT_EQ(tmq_hc_CatalogSetEntry(7, std::string(128, 'a').c_str()), -1);
  EXPECT_EQ(tmq_hc_CatalogSetEntry(7, std::string(127, 'a').c_str()), 16);
  EXPECT_EQ(tmq_hc_CatalogItemCode(0x80000000u), 16);
  EXPECT_EQ(tmq_hc_CatalogItemCode(3), -1);
}

TEST_F(RouteCatalogTest, WithoutARouteTheShapeAccessorsAnswerNothing) {
  TmqMapPoint* points = reinterpret_cast<TmqMapPoint*>(1);
  TmqShapeRecord* records = reinterpret_cast<TmqShapeRecord*>(1);
  EXPECT_EQ(tmq_hc_GetShapePoints(&points, nullptr), 0);
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(tmq_hc_GetShapeBuffer(&records, nullptr), 0);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(tmq_hc_ReadCatalogRecord(0, nullptr, nullptr, nullptr, 0, nullptr, nullptr), kTmqCatMissing);
  EXPECT_EQ(tmq_hc_ReadCatalogItem(64, 0, nullptr), 0);
}

// Record blocks of slot 101: the counts are checked against the block.
TEST(RecordBlock, CountsAreCheckedAgainstTheBlock) {
  std::vector<uint8_t> block(32 + 3 * 100, 0);
  wr_u32(block.data() + 4, 11);
  wr_u32(block.data() + 24, 3);
  wr_u32(block.data() + 28, 100);
  for (int i = 0; i < 3; ++i) block[32 + 100 * i] = static_cast<uint8_t>(i + 1);
  std::vector<uint8_t> items(3 * kTmqRecordBlockItemSize, 0xCC);
  const int32_t size = static_cast<int32_t>(block.size());
  EXPECT_EQ(tmq_hc_ParseRecordBlock(block.data(), size, 0, nullptr), 3);
  EXPECT_EQ(tmq_hc_ParseRecordBlock(block.data(), size, 2, items.data()), 2);
  EXPECT_EQ(items[kTmqRecordBlockItemSize], 2);
  EXPECT_EQ(items[2 * kTmqRecordBlockItemSize], 0xCC);
  EXPECT_EQ(tmq_hc_ParseRecordBlock(block.data(), size - 1, 3, items.data()), 0);
  wr_u32(block.data() + 24, 0x40000000);  // count × size wraps 32 bits
  wr_u32(block.data() + 28, 0x40000000);
  EXPECT_EQ(tmq_hc_ParseRecordBlock(block.data(), size, 3, items.data()), 0);
  wr_u32(block.data() + 4, 12);
  EXPECT_EQ(tmq_hc_ParseRecordBlock(block.data(), size, 3, items.data()), 0);
  int count = 3;
  EXPECT_EQ(tmq_hc_ParseItems(block.data(), size, &count, items.data()), -1);
}

}  // namespace
