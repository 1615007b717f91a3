// The route store and its flat forms: export buffer sizes and binding, the
// route block written and read back, and damaged inputs that must leave the
// stored route as it was.
#include "rp/record/route_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hml/porting.h"
#include "rp/record/route_layout.h"
#include "util/byte_io.h"

namespace {

// A link entry of the given length and node.
TmqRouteLink make_link(int16_t index, int32_t length, int32_t x, bool flagged = false) {
  TmqRouteLink l;
  l.linkIndex = index;
  l.nodeIndex = static_cast<int16_t>(index + 1);
  // The length sits above the low five bits: a length of 10 gives 10 * 32 + 3 = 323. A word of 31
  // or less therefore means length 0, which the damaged-block cases below rely on.
  l.word1 = (static_cast<uint32_t>(length) << 5) | 3;
  // The top bit is the flag that tmq_rp_HasFlaggedLinkAhead is tested with further down.
  l.word2 = 100u | (2u << 19) | (flagged ? 1u << 31 : 0);
  l.nodeX = x, l.nodeY = -x;
  l.cellId = 4000u + static_cast<uint32_t>(index);
  return l;
}

// Fills the store with segments of the given link counts (links numbered on).
void fill_route(TmqRouteStore* s, const std::vector<int32_t>& counts) {
  // Runs on across the segments, so each link gets its own number (t + 1) and length (10 + t), and
  // a link that lands in the wrong place shows up. Nothing is bounds-checked here: the counts must
  // fit the store's segments and links.
  int32_t t = 0;
  s->head.segmentCount = static_cast<int16_t>(counts.size());
  s->head.planFlags = 0x8;
  for (size_t i = 0; i < counts.size(); ++i) {
    TmqRouteSegment& seg = s->segments[i];
    // Drops the flags and state of an earlier fill. Segments past the new count keep their old
    // contents, as do links past the new total.
    seg = TmqRouteSegment{};
    seg.startX = static_cast<int32_t>(1000 * i), seg.endX = static_cast<int32_t>(1000 * i + 999);
    tmq_rp_SetSegStartNodeId(seg, static_cast<uint16_t>(77 + i));
    // An empty segment shares its first link with the next one: counts {3, 0, 5} give 0, 3, 3.
    seg.firstLink = t;
    tmq_rp_SetSegLinkCount(seg, counts[i]);
    for (int32_t k = 0; k < counts[i]; ++k, ++t) s->links[t] = make_link(static_cast<int16_t>(t + 1), 10 + t, t);
  }
  s->linksUsed = static_cast<int16_t>(t);
  s->valid = 1;
}

// The stored route as comparable bytes (its block).
std::vector<uint8_t> block_of(const TmqRouteStore& s) {
  // The area is exactly the announced size, so every use of this helper also checks that the size
  // and the bytes written agree. The checks are EXPECT because gtest's ASSERT cannot be used in a
  // function that returns a value.
  std::vector<uint8_t> out(static_cast<size_t>(tmq_rp_GetRouteBlockSize(&s)));
  int64_t n = 0;
  EXPECT_EQ(tmq_rp_WriteRoute(&s, nullptr, out.data(), static_cast<int64_t>(out.size()), &n), kRpOk);
  EXPECT_EQ(n, static_cast<int64_t>(out.size()));
  return out;
}

// Each test gets a new store with a waypoint limit W of 3, which allows up to four segments.
class RouteRecord : public ::testing::Test {
 protected:
  void SetUp() override { tmq_rp_InitRouteStore(&store, 3); }
  TmqRouteStore store;
};

TEST_F(RouteRecord, CapacityFollowsWaypointLimit) {
  const struct {
    int32_t w;
    // The capacity doubles from 2048 with each waypoint and stops growing at 8192.
    int16_t capacity;
  } cases[] = {{0, 2048}, {1, 4096}, {2, 8192}, {8, 8192}};
  for (const auto& c : cases) {
    TmqRouteStore s;
    tmq_rp_InitRouteStore(&s, c.w);
    EXPECT_EQ(s.linkCapacity, c.capacity) << c.w;
    // W waypoints between start and goal split the route into W + 1 legs.
    EXPECT_EQ(s.segments.size(), static_cast<size_t>(c.w + 1));
  }
}

TEST_F(RouteRecord, ExportSizesAndEndWord) {
  fill_route(&store, {10});
  std::vector<uint8_t> buf(400);
  TmqRoute head;
  // One segment and ten links need 20 + 72 + 10 * 24 = 332 bytes, so 331 is one byte short.
  EXPECT_EQ(tmq_rp_ExportRoute(&store, &head, buf.data(), 331), kRpBufferTooSmall);
  ASSERT_EQ(tmq_rp_ExportRoute(&store, &head, buf.data(), 332), kRpOk);
  EXPECT_EQ(rd_u32(buf.data() + route_export::kMagicWord), route_export::kMagic);
  EXPECT_EQ(rd_u32(buf.data() + route_export::kSizeWord), 332u);
  EXPECT_EQ(rd_u32(buf.data() + route_export::kEndOffset), 332u);
  EXPECT_EQ(head.segmentCount, 1);

  // A route without links is not exported even with segments.
  store.linksUsed = 0;
  // The buffer is large enough and the segment count is still 1, so the refusal can only come from
  // the missing links.
  EXPECT_EQ(tmq_rp_ExportRoute(&store, &head, buf.data(), 400), kRpBadArgument);
}

TEST_F(RouteRecord, BindNeedsMoreThanHeaderAndSegments) {
  TmqRoute head;
  head.segmentCount = 1;
  std::vector<uint8_t> buf(200, 0);
  // 92 bytes are the 20-byte header and one 72-byte segment. Even with a link count of zero the
  // length must be greater than that, not equal. The buffer is all zeros, so binding does not look
  // for the magic word; that check is seen in the import test.
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, buf.data(), 92), kRpBadArgument);
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, buf.data(), 93), kRpOk);
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, buf.data(), 19), kRpBadArgument);
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, nullptr, 93), kRpBadArgument);
  // A segment counting 3 links needs 72 more bytes.
  wr_u32(buf.data() + route_export::kHeaderSize + route_segment::kNodeWord, 3u << 18);
  // Once links are counted the length may end flush with the last one: 163 bytes are refused, 164
  // accepted.
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, buf.data(), 92 + 71), kRpBadArgument);
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, buf.data(), 92 + 72), kRpOk);
}

TEST_F(RouteRecord, ExportImportRoundTrip) {
  // The empty middle leg checks that a segment without links survives the trip and does not shift
  // the links of the leg after it.
  fill_route(&store, {3, 0, 5});
  const std::vector<uint8_t> before = block_of(store);
  std::vector<uint8_t> buf(static_cast<size_t>(tmq_rp_ExportSize(3, 8)));
  TmqRoute head;
  ASSERT_EQ(tmq_rp_ExportRoute(&store, &head, buf.data(), static_cast<int64_t>(buf.size())), kRpOk);
  EXPECT_EQ(tmq_rp_BindRouteBuffer(&head, buf.data(), static_cast<int64_t>(buf.size())), kRpOk);
  TmqRouteStore other;
  tmq_rp_InitRouteStore(&other, 3);
  ASSERT_EQ(tmq_rp_ImportRoute(&other, &head, buf.data(), static_cast<int64_t>(buf.size())), kRpOk);
  EXPECT_EQ(block_of(other), before);
  // Three links of the first leg plus none of the second.
  EXPECT_EQ(other.segments[2].firstLink, 3);
}

// Damaged export buffers: each is refused and the stored route stays whole.
TEST_F(RouteRecord, ImportRefusesDamagedBuffersAndKeepsRoute) {
  fill_route(&store, {2, 3});
  std::vector<uint8_t> good(static_cast<size_t>(tmq_rp_ExportSize(2, 5)));
  TmqRoute head;
  ASSERT_EQ(tmq_rp_ExportRoute(&store, &head, good.data(), static_cast<int64_t>(good.size())), kRpOk);

  TmqRouteStore target;
  tmq_rp_InitRouteStore(&target, 3);
  // Differs from the exported route in both segment and link count, so even a partly applied
  // import would change its block.
  fill_route(&target, {4});
  const std::vector<uint8_t> kept = block_of(target);

  // The word of the second segment that carries the link count from bit 18 up. The cases overwrite
  // the whole word, so its low 18 bits become zero as well.
  const size_t seg1_word = route_export::kHeaderSize + route_segment::kSize + route_segment::kNodeWord;
  struct Case {
    const char* what;
    int16_t segments;
    int64_t length;
    size_t at;        // byte to change (SIZE_MAX: none)
    uint32_t value;   // 32-bit value written there
  } cases[] = {
      {"length shorter than the size word", 2, static_cast<int64_t>(good.size()) - 1, SIZE_MAX, 0},
      {"bad magic", 2, static_cast<int64_t>(good.size()), route_export::kMagicWord, 0x12345678},
      {"size word beyond the buffer", 2, static_cast<int64_t>(good.size()), route_export::kSizeWord, 0x7FFFFFF0},
      {"segment counting more links than the buffer holds", 2, static_cast<int64_t>(good.size()), seg1_word, 40u << 18},
      {"segment counting fewer links than the size word", 2, static_cast<int64_t>(good.size()), seg1_word, 1u << 18},
      {"more segments than the head of the buffer", 3, static_cast<int64_t>(good.size()), SIZE_MAX, 0},
      {"segment count beyond the waypoint limit", 5, static_cast<int64_t>(good.size()), SIZE_MAX, 0},
      {"empty buffer", 2, 0, SIZE_MAX, 0},
  };
  // The target is not refilled between cases, so it must come through all of them unchanged.
  for (const Case& c : cases) {
    std::vector<uint8_t> buf = good;
    if (c.at != SIZE_MAX) wr_u32(buf.data() + c.at, c.value);
    // The head travels apart from the buffer, so a wrong segment count is set here and not in the
    // bytes.
    TmqRoute h = head;
    h.segmentCount = c.segments;
    EXPECT_NE(tmq_rp_ImportRoute(&target, &h, buf.data(), c.length), kRpOk) << c.what;
    EXPECT_EQ(target.valid, 1) << c.what;
    EXPECT_EQ(block_of(target), kept) << c.what;
  }
}

TEST_F(RouteRecord, BlockSizeAndShortArea) {
  fill_route(&store, {2, 1});
  const int32_t size = tmq_rp_GetRouteBlockSize(&store);
  // A 16-byte head, the segments, then for each leg a 4-byte link count followed by its links: 16
  // + 144 + 52 + 28 = 240.
  EXPECT_EQ(size, 16 + 72 * 2 + (4 + 24 * 2) + (4 + 24 * 1));
  std::vector<uint8_t> area(static_cast<size_t>(size));
  EXPECT_EQ(tmq_rp_WriteRoute(&store, nullptr, area.data(), size - 1, nullptr), kRpStorageFull);
  EXPECT_EQ(tmq_rp_WriteRoute(&store, nullptr, area.data(), size, nullptr), kRpOk);
}

// Damaged route blocks: each is refused with its code, and the route in the
// store is the one that was there before (it used to be half overwritten).
TEST_F(RouteRecord, ReadRefusesDamagedBlocksAndKeepsRoute) {
  fill_route(&store, {2, 3});
  const std::vector<uint8_t> good = block_of(store);
  // The store now holds three legs while the damaged blocks describe two, so a segment or link
  // copied before the refusal would show.
  fill_route(&store, {1, 1, 1});
  const std::vector<uint8_t> kept = block_of(store);
  // For legs of 2 and 3 links the first count lies at 160 and the second at 160 + 4 + 48 = 212.
  // The zero-length case aims at the very last link, so a reader that stored legs as it checked
  // them would already have overwritten the first.
  const size_t counts_at = 16 + 72 * 2;
  const size_t second_count = counts_at + 4 + 24 * 2;
  struct Case {
    const char* what;
    size_t at;
    int width;  // 2 or 4
    uint32_t value;
    int64_t length;
    // Bad contents give kRpBadArgument; a count or length that does not fit the store or the area
    // gives kRpStorageFull.
    int32_t code;
  } cases[] = {
      {"segment count W + 2", route_head::kSegmentCount, 2, 5, -1, kRpBadArgument},
      {"segment count 0", route_head::kSegmentCount, 2, 0, -1, kRpBadArgument},
      {"link of length 0", counts_at + 4 + route_link::kWord1, 4, 31, -1, kRpBadArgument},
      {"last leg with a zero-length link", second_count + 4 + 24 * 2 + route_link::kWord1, 4, 0, -1, kRpBadArgument},
      {"link count beyond the capacity", second_count, 4, 9000, -1, kRpStorageFull},
      {"link count beyond the area", second_count, 4, 4, -1, kRpStorageFull},
      {"area one byte short", SIZE_MAX, 0, 0, static_cast<int64_t>(good.size()) - 1, kRpStorageFull},
      {"area shorter than the head", SIZE_MAX, 0, 0, 15, kRpStorageFull},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buf = good;
    if (c.width == 2) wr_u16(buf.data() + c.at, static_cast<uint16_t>(c.value));
    if (c.width == 4) wr_u32(buf.data() + c.at, c.value);
    // A negative length stands for the whole buffer.
    const int64_t len = c.length < 0 ? static_cast<int64_t>(buf.size()) : c.length;
    // The -1 asks for no leg to be kept.
    EXPECT_EQ(tmq_rp_ReadRoute(&store, nullptr, -1, buf.data(), len, nullptr), c.code) << c.what;
    EXPECT_EQ(store.valid, 1) << c.what;
    EXPECT_EQ(block_of(store), kept) << c.what;
  }
  int64_t n = 0;
  // The undamaged block is accepted by the same store, so the refusals above came from the damage
  // alone.
  ASSERT_EQ(tmq_rp_ReadRoute(&store, nullptr, -1, good.data(), static_cast<int64_t>(good.size()), &n), kRpOk);
  EXPECT_EQ(n, static_cast<int64_t>(good.size()));
  EXPECT_EQ(block_of(store), good);
}

// Reading with a keep index: the kept leg brings the links now in the store.
TEST_F(RouteRecord, ReadKeepsOneLegInPlace) {
  fill_route(&store, {2, 3, 1});
  const std::vector<uint8_t> saved = block_of(store);
  // The store now holds a re-planned first leg of 4 links.
  fill_route(&store, {4});
  EXPECT_EQ(tmq_rp_ReadRoute(&store, nullptr, 1, saved.data(), static_cast<int64_t>(saved.size()), nullptr),
            kRpBadArgument);  // keep index not below S of the present route
  // Leg 0 keeps the 4 links now in the store instead of the 2 saved ones, and the saved legs of 3
  // and 1 links move up behind it.
  ASSERT_EQ(tmq_rp_ReadRoute(&store, nullptr, 0, saved.data(), static_cast<int64_t>(saved.size()), nullptr), kRpOk);
  EXPECT_EQ(store.head.segmentCount, 3);
  EXPECT_EQ(store.linksUsed, 4 + 3 + 1);
  EXPECT_EQ(tmq_rp_SegLinkCount(store.segments[0]), 4);
  EXPECT_EQ(store.segments[1].firstLink, 4);
  // This link was number 2 in the saved route, hence length 10 + 2 = 12. The first fill left a
  // link of length 14 in this slot, so 12 proves that the leg was really written here.
  EXPECT_EQ(tmq_rp_LinkLength(store.links[4]), 12);  // first link of the saved second leg
}

TEST_F(RouteRecord, BlockThroughFile) {
  fill_route(&store, {2, 3});
  const std::vector<uint8_t> before = block_of(store);
  const std::string path = std::string(NAVI_TEST_BINARY_DIR) + "/rp_route_block.bin";
  void* f = tmq_port_FileOpenSized(path.c_str(), 0, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_rp_SaveRouteBlock(&store, f), static_cast<int32_t>(before.size()));
  tmq_port_FileClose2(f);
  // Emptied first, so that the route compared at the end can only have come from the file.
  tmq_rp_ClearRoute(&store);
  f = tmq_port_FileOpenSized(path.c_str(), 1, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_rp_LoadRouteBlock(&store, f), static_cast<int32_t>(before.size()));
  tmq_port_FileClose2(f);
  EXPECT_EQ(block_of(store), before);
  std::remove(path.c_str());
}

TEST_F(RouteRecord, ClearKeepsStartNodeIdsAndFlaggedLinksAhead) {
  fill_route(&store, {2, 2});
  // Replaces the last link of the second leg with a flagged one.
  store.links[3] = make_link(4, 20, 3, true);
  store.segments[1].legFlags = 1;
  EXPECT_EQ(tmq_rp_HasFlaggedLinkAhead(&store), 1);
  // The flagged link is still stored, but its leg no longer lies ahead.
  tmq_rp_SetSegLegState(store.segments[1], 1);  // passed
  EXPECT_EQ(tmq_rp_HasFlaggedLinkAhead(&store), 0);
  tmq_rp_ClearRoute(&store);
  EXPECT_EQ(store.valid, 0);
  // The start node id, 77 + 1 from the fill, outlives the clearing, while the leg's link count,
  // state and flags go back to zero.
  EXPECT_EQ(tmq_rp_SegStartNodeId(store.segments[1]), 78);
  EXPECT_EQ(tmq_rp_SegLinkCount(store.segments[1]), 0);
  EXPECT_EQ(tmq_rp_SegLegState(store.segments[1]), 0);
  EXPECT_EQ(store.segments[1].legFlags, 0);
  // A cleared store has no block at all, not even a head.
  EXPECT_EQ(tmq_rp_GetRouteBlockSize(&store), 0);
}

}  // namespace
