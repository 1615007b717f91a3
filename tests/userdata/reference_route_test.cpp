// The reference-route file "ORouteParams.qvd": the bytes it is written with,
// read back after a restart of the store, refused for another map data set,
// kept aside when damaged, sections that do not fit skipped, a catalogue
// route without an export, a route too large for the record.
#include "userdata/route/reference_route.h"

#include <cstring>
#include <string>

#include "core/module_hooks.h"
#include "ud_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

using namespace udtest;

namespace {

const char* g_map = "SHATIN 2024";
const char* map_name() { return g_map; }

class ReferenceRouteTest : public UdTest {
 protected:
  void SetUp() override {
    UdTest::SetUp();
    saved_ = tmq_hc_Hooks()->dalMapVersionText;
    tmq_hc_Hooks()->dalMapVersionText = map_name;
    g_map = "SHATIN 2024";
  }
  void TearDown() override {
    tmq_hc_Hooks()->dalMapVersionText = saved_;
    UdTest::TearDown();
  }
  const char* (*saved_)() = nullptr;
};

template <size_t N>
std::array<uint8_t, N> filled(uint8_t v) {
  std::array<uint8_t, N> a;
  for (size_t i = 0; i < N; ++i) a[i] = static_cast<uint8_t>(v + i);
  return a;
}

// A reference route of two entries, three points, two list records each,
// one 28-byte entry and a 64-byte export.
TmqReferenceRoute sample() {
  TmqReferenceRoute r;
  r.flags = kRefValid | kRefPointListsKept | kRefMarkedLink | 0x12u | (1u << 23);
  r.distance = 4151, r.time = 353, r.chargeTotal = 12, r.chargeCount = 1;
  r.value1 = -3, r.value2 = 7;
  r.request = filled<kRefRequestSize>(1);
  r.block = filled<kRefBlockSize>(90);
  r.entries = {filled<kRefEntrySize>(10), filled<kRefEntrySize>(20)};
  r.points = {filled<kRefPointSize>(30), filled<kRefPointSize>(40), filled<kRefPointSize>(50)};
  r.list1 = {filled<kRefListRecordSize>(60), filled<kRefListRecordSize>(61)};
  r.list2 = {filled<kRefListRecordSize>(70), filled<kRefListRecordSize>(71)};
  r.items = {filled<kRefItemSize>(80)};
  r.routeHead = filled<kRefRouteHeadSize>(100);
  r.exportArea = std::vector<uint8_t>(64);
  for (size_t i = 0; i < r.exportArea.size(); ++i) r.exportArea[i] = static_cast<uint8_t>(200 + i);
  return r;
}

// An empty record with room for an export of `capacity` bytes.
TmqReferenceRoute room(size_t capacity = 64) {
  TmqReferenceRoute r;
  r.exportArea.assign(capacity, 0);
  return r;
}

TEST_F(ReferenceRouteTest, WrittenAsDocumentedAndFoundAgain) {
  const TmqReferenceRoute r = sample();
  ASSERT_EQ(tmq_ud_or_SaveParams(r, 4), 0);
  const std::vector<uint8_t> f = Read(kReferenceRouteFileName);
  // Header 580, sections from 724: entries 2 x 68, points 4 x 8 (the fourth
  // empty), list 1 2 x 48, entries 1 x 28, list 2 2 x 48, then the route.
  ASSERT_EQ(f.size(), 724u + 136 + 32 + 96 + 28 + 96 + 64);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + 100)), "SHATIN 2024");
  EXPECT_EQ(rd_i32(f.data() + 228), 4151);
  EXPECT_EQ(rd_i32(f.data() + 232), 353);
  // Scheme bits 0x12, marked link at bit 8, list-1 count 2 at bits 9-23,
  // record bit 23 at bit 25.
  EXPECT_EQ(rd_u32(f.data() + 244), 0x12u | 0x100u | (2u << 9) | (2u << 24));
  EXPECT_EQ(rd_i16(f.data() + 248), -3);
  EXPECT_EQ(f[252], 90);
  EXPECT_EQ(f[320], 1);
  EXPECT_EQ(f[320 + 28], 0) << "request bytes 28-43 are not kept";
  EXPECT_EQ(f[320 + 44], 45);
  const uint32_t offsets[] = {724, 724 + 136, 724 + 168, 724 + 264, 724 + 292, 724 + 388};
  const uint32_t sizes[] = {136, 32, 96, 28, 96, 64};
  const size_t records[] = {396, 424, 452, 480, 508, 552};
  for (int k = 0; k < 6; ++k) {
    const uint8_t* s = f.data() + records[k];
    EXPECT_EQ(rd_u32(s + 4), offsets[k]) << k;
    EXPECT_EQ(rd_u32(s + 8), sizes[k]) << k;
    EXPECT_EQ(tmq_util_Md5Check(f.data() + offsets[k], static_cast<int32_t>(sizes[k]), s + 12), 1) << k;
  }
  EXPECT_EQ(rd_i16(f.data() + 424), 4);
  EXPECT_EQ(f[536], 100);

  TmqReferenceRoute back = room();
  ASSERT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 1);
  EXPECT_NE(back.flags & kRefValid, 0u);
  EXPECT_EQ(back.flags & (kRefSchemeMask | kRefMarkedLink | kRefStoredFlagsMask),
            r.flags & (kRefSchemeMask | kRefMarkedLink | kRefStoredFlagsMask));
  EXPECT_EQ(back.distance, 4151);
  EXPECT_EQ(back.chargeTotal, 12);
  EXPECT_EQ(back.value1, -3);
  EXPECT_EQ(back.value2, 7);
  EXPECT_EQ(back.block, r.block);
  std::array<uint8_t, kRefRequestSize> kept = r.request;
  std::memset(kept.data() + 28, 0, 16);
  EXPECT_EQ(back.request, kept);
  EXPECT_EQ(back.entries, r.entries);
  ASSERT_EQ(back.points.size(), 4u);
  EXPECT_EQ(back.points[2], r.points[2]);
  EXPECT_EQ(back.list1, r.list1);
  EXPECT_EQ(back.list2, r.list2);
  EXPECT_EQ(back.items, r.items);
  EXPECT_EQ(back.routeHead, r.routeHead);
  EXPECT_EQ(back.exportArea, r.exportArea);
  EXPECT_FALSE(Exists(std::string(kReferenceRouteFileName) + ".bad"));

  // An invalid record writes nothing: the file stays.
  TmqReferenceRoute invalid = sample();
  invalid.flags &= ~kRefValid;
  invalid.distance = 1;
  EXPECT_EQ(tmq_ud_or_SaveParams(invalid, 4), 0);
  EXPECT_EQ(Read(kReferenceRouteFileName), f);
}

TEST_F(ReferenceRouteTest, RefusedForeignDamagedOrTooLarge) {
  TmqReferenceRoute back = room();
  EXPECT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 0) << "no file";
  ASSERT_EQ(tmq_ud_or_SaveParams(sample(), 4), 0);
  const std::vector<uint8_t> good = Read(kReferenceRouteFileName);

  // Another map data set: invalid, and the file is not damaged.
  g_map = "MONACO";
  back.flags = kRefValid;
  EXPECT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 0);
  EXPECT_EQ(back.flags & kRefValid, 0u);
  EXPECT_TRUE(Exists(kReferenceRouteFileName));
  g_map = "SHATIN 2024";

  // A route larger than the record's export area.
  TmqReferenceRoute small = room(32);
  EXPECT_EQ(tmq_ud_or_LoadParams(&small, 10, 4), 0);

  // A damaged byte in a section, in the route, in the header, a file cut
  // short: invalid, and the file kept aside.
  const size_t spots[] = {724 + 5, good.size() - 1, 0};
  for (size_t at : spots) {
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x40;
    Write(kReferenceRouteFileName, bad);
    std::remove(Path(std::string(kReferenceRouteFileName) + ".bad").c_str());
    back = room();
    EXPECT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 0) << at;
    EXPECT_TRUE(Exists(std::string(kReferenceRouteFileName) + ".bad")) << at;
    EXPECT_FALSE(Exists(kReferenceRouteFileName)) << at;
  }
  Write(kReferenceRouteFileName, std::vector<uint8_t>(good.begin(), good.end() - 10));
  EXPECT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 0);
}

// The start and the destination follow the route, their section record in
// the header's unused tail; a file without them reads back with none.
TEST_F(ReferenceRouteTest, StartAndDestinationAfterTheRoute) {
  TmqReferenceRoute r = sample();
  ASSERT_EQ(tmq_ud_or_SaveParams(r, 4), 0);
  TmqReferenceRoute back = room();
  ASSERT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 1);
  EXPECT_TRUE(back.ends.empty());

  r.ends = {filled<kRefListRecordSize>(110), filled<kRefListRecordSize>(150)};
  ASSERT_EQ(tmq_ud_or_SaveParams(r, 4), 0);
  const std::vector<uint8_t> f = Read(kReferenceRouteFileName);
  const uint32_t at = 724 + 136 + 32 + 96 + 28 + 96 + 64;
  ASSERT_EQ(f.size(), at + 96u);
  EXPECT_EQ(rd_i16(f.data() + 580), 2);
  EXPECT_EQ(rd_u32(f.data() + 580 + 4), at);
  EXPECT_EQ(rd_u32(f.data() + 580 + 8), 96u);
  EXPECT_EQ(f[at], 110);
  EXPECT_EQ(f[at + 48], 150);
  back = room();
  ASSERT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 1);
  EXPECT_EQ(back.ends, r.ends);

  // A damaged name, or a count of one: the file is kept aside.
  for (const size_t spot : {size_t{at + 60}, size_t{580}}) {
    std::vector<uint8_t> bad = f;
    if (spot == 580)
      wr_i16(bad.data() + 580, 1), wr_u32(bad.data() + 580 + 8, 48);
    else
      bad[spot] ^= 0x21;
    Write(kReferenceRouteFileName, bad);
    back = room();
    EXPECT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 0) << spot;
    EXPECT_TRUE(Exists(std::string(kReferenceRouteFileName) + ".bad")) << spot;
    std::remove(Path(std::string(kReferenceRouteFileName) + ".bad").c_str());
  }
  // Given up, the file goes.
  ASSERT_EQ(tmq_ud_or_SaveParams(r, 4), 0);
  EXPECT_TRUE(tmq_ud_or_Exists());
  EXPECT_EQ(tmq_ud_or_Remove(), 0);
  EXPECT_FALSE(tmq_ud_or_Exists());
  EXPECT_EQ(tmq_ud_or_Remove(), 0) << "nothing to delete";
}

TEST_F(ReferenceRouteTest, SectionsThatDoNotFitAreSkippedAndCatalogueRoutesHaveNoExport) {
  TmqReferenceRoute r = sample();
  ASSERT_EQ(tmq_ud_or_SaveParams(r, 4), 0);
  // One entry of room: the entries and list 2 are skipped, the rest is read.
  TmqReferenceRoute back = room();
  back.entries = {filled<kRefEntrySize>(1)};
  ASSERT_EQ(tmq_ud_or_LoadParams(&back, 1, 4), 1);
  EXPECT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0][0], 1);
  EXPECT_TRUE(back.list2.empty());
  EXPECT_EQ(back.list1, r.list1);
  EXPECT_EQ(back.exportArea, r.exportArea);
  // Fewer points than stored: the points are skipped.
  back = room();
  ASSERT_EQ(tmq_ud_or_LoadParams(&back, 10, 3), 1);
  EXPECT_TRUE(back.points.empty());

  // A catalogue route keeps no route head or export.
  r.flags |= kRefCatalogRoute;
  ASSERT_EQ(tmq_ud_or_SaveParams(r, 4), 0);
  const std::vector<uint8_t> f = Read(kReferenceRouteFileName);
  EXPECT_EQ(f.size(), 724u + 136 + 32 + 96 + 28 + 96);
  EXPECT_EQ(rd_u32(f.data() + 552 + 8), 0u);
  back = room(0);
  ASSERT_EQ(tmq_ud_or_LoadParams(&back, 10, 4), 1);
  EXPECT_NE(back.flags & kRefCatalogRoute, 0u);
  EXPECT_EQ(back.routeHead, (std::array<uint8_t, kRefRouteHeadSize>{}));
}

}  // namespace
