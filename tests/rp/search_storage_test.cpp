// Search storage and the cost model: the open list's order and its full-list
// report, the search cell table, pool sizes, and the cost formulas at the
// points where 32-bit arithmetic used to wrap.
#include "rp/search/search_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rp/search/costs.h"
#include "util/geodesy.h"
#include "util/geometry.h"
#include "util/int_sqrt.h"

namespace {

TEST(SearchHeap, PopsInKeyOrderAndKeepsEqualKeysInHeapOrder) {
  TmqSearchHeap h;
  tmq_rp_HeapInit(&h, 16, 16);
  const int64_t keys[] = {50, 20, 20, 70, 10, 20};
  for (uint32_t i = 0; i < 6; ++i) ASSERT_EQ(tmq_rp_HeapPush(&h, i + 1, keys[i], 7, 0), 0);
  std::vector<uint32_t> order;
  TmqSearchHeapItem it;
  while (tmq_rp_HeapPop(&h, &it) == 0) order.push_back(it.node);
  // 10 first; the three 20s in heap order: the last one pushed moved to the
  // root by the first pop and does not sink below its equals; then 50, 70.
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 6, 2, 3, 1, 4}));
  EXPECT_EQ(tmq_rp_HeapPop(&h, &it), -1);
}

TEST(SearchHeap, DecreaseKeyMovesQueuedNodeOnly) {
  TmqSearchHeap h;
  tmq_rp_HeapInit(&h, 8, 8);
  tmq_rp_HeapPush(&h, 1, 30, 0, 0);
  tmq_rp_HeapPush(&h, 2, 40, 0, 0);
  tmq_rp_HeapDecreaseKey(&h, 2, 5);
  tmq_rp_HeapDecreaseKey(&h, 3, 1);  // not queued: nothing happens
  TmqSearchHeapItem it;
  ASSERT_EQ(tmq_rp_HeapPop(&h, &it), 0);
  EXPECT_EQ(it.node, 2u);
  EXPECT_EQ(it.key, 5u);
  ASSERT_EQ(tmq_rp_HeapPop(&h, &it), 0);
  EXPECT_EQ(it.node, 1u);
  EXPECT_EQ(tmq_rp_HeapPop(&h, &it), -1);
}

// A push into a full list is refused, counted, and changes nothing.
TEST(SearchHeap, FullListRefusesAndCounts) {
  TmqSearchHeap h;
  tmq_rp_HeapInit(&h, 2, 8);
  EXPECT_EQ(tmq_rp_HeapPush(&h, 1, 3, 0, 0), 0);
  EXPECT_EQ(tmq_rp_HeapPush(&h, 2, 1, 0, 0), 0);
  EXPECT_EQ(tmq_rp_HeapPush(&h, 3, 0, 0, 0), kRpOpenListFull);
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.dropped, 1);
  TmqSearchHeapItem it;
  ASSERT_EQ(tmq_rp_HeapPop(&h, &it), 0);
  EXPECT_EQ(it.node, 2u);
}

// Heap B, for the nodes of a special-link run, holds 256 nodes; a reset
// empties it with heap A.
TEST(SearchHeap, HeapBHolds256Nodes) {
  TmqSearchStorage s;
  ASSERT_GT(tmq_rp_AllocNodePool(&s, 40 << 20, 0), 0u);
  for (uint32_t i = 1; i <= static_cast<uint32_t>(kRpHeapBCapacity); ++i)
    ASSERT_EQ(tmq_rp_HeapPush(&s.heapB, i, i, 1, 0), 0);
  EXPECT_EQ(tmq_rp_HeapPush(&s.heapB, 1000, 1, 1, 0), kRpOpenListFull);
  EXPECT_EQ(s.heapB.dropped, 1);
  tmq_rp_ResetSearch(&s);
  EXPECT_EQ(s.heapB.count, 0);
  EXPECT_EQ(s.heapB.dropped, 0);
  EXPECT_EQ(tmq_rp_HeapPush(&s.heapB, 1000, 1, 1, 0), 0);
}

TEST(SearchCells, TableRegistersUpTo512AndReuses) {
  TmqSearchStorage s;
  ASSERT_GT(tmq_rp_AllocNodePool(&s, 40 << 20, 0), 0u);
  EXPECT_EQ(tmq_rp_AddSearchCell(&s, 0, 5), nullptr);
  EXPECT_EQ(tmq_rp_AddSearchCell(&s, 0xFFFFFFFFu, 5), nullptr);
  TmqSearchCell* a = tmq_rp_AddSearchCell(&s, 1000, 5);
  ASSERT_NE(a, nullptr);
  const uint32_t used = s.used;
  // Same hash slot: goes to the overflow part.
  TmqSearchCell* b = tmq_rp_AddSearchCell(&s, 1000 + 512, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(tmq_rp_FindSearchCell(&s, 1000 + 512), b);
  // Registered again: reused, no new nodes.
  EXPECT_EQ(tmq_rp_AddSearchCell(&s, 1000, 5), a);
  EXPECT_EQ(a->reused, 1);
  EXPECT_EQ(s.used, used + 5);
  for (uint32_t id = 1; s.cellCount < kRpMaxCells; ++id) tmq_rp_AddSearchCell(&s, 5000 + id, 1);
  EXPECT_EQ(tmq_rp_AddSearchCell(&s, 99999, 1), nullptr);  // the 513th cell
  tmq_rp_ResetSearch(&s);
  EXPECT_EQ(s.cellCount, 0);
  EXPECT_EQ(tmq_rp_FindSearchCell(&s, 1000), nullptr);
}

TEST(SearchCells, PoolSizeSetsMemoryClass) {
  const struct {
    int64_t heap;
    uint32_t flags;
    uint32_t size;
    uint8_t cls;
  } cases[] = {
      {450560 * 5, 0, 450560, 2},
      {450564 * 5, 0, 450564, 1},
      {614400 * 5, 0, 614400, 1},
      {614404 * 5, 0, 614404, 0},
      {0x300004LL * 5, 0, 0x300000, 0},
      {0x500000LL * 5, 0x20, 0x400000, 0},
  };
  for (const auto& c : cases) {
    TmqSearchStorage s;
    EXPECT_EQ(tmq_rp_AllocNodePool(&s, c.heap, c.flags), c.size) << c.heap;
    EXPECT_EQ(s.memoryClass, c.cls) << c.heap;
  }
}

TmqRpLink make_link(int32_t cls, int32_t length, uint32_t extra_class_bits = 0) {
  TmqRpLink l;
  l.classWord = static_cast<uint32_t>(cls) | extra_class_bits;
  l.kindWord = static_cast<uint32_t>(length) << 5 | 1;
  return l;
}

TEST(Costs, LinkCostByPreferenceAndMark) {
  TmqRpCostParams p;
  const struct {
    uint32_t flags;
    int32_t cls;
    int32_t length;
    int mark;
    int64_t cost;
  } cases[] = {
      {kRpFlagPlainLength, 0, 1000, 0, 1000},  // row 3: every class 0..6 costs its length
      {kRpFlagPlainLength, 6, 1000, 0, 1000},
      {0, 2, 1000, 0, 2000},                   // row 0, class 2: a + a * 128 / 128
      {kRpFlagFastest, 0, 1000, 0, 703},       // (1000 * 90) >> 7
      {0, 2, 1000, kRpMarkPreferred, 500},
      {0, 2, 2000, kRpMarkAvoided, 0x200000},   // x 1024 is held at the cap
      {0, 2, 100, kRpMarkAvoided, 204800},
      // A link longer than the cap is not made cheaper by its mark.
      {0, 7, 400000, kRpMarkAvoided, 400000 + ((400000LL * 1408) >> 7)},
  };
  for (const auto& c : cases) {
    tmq_rp_InitCostParams(&p, c.flags);
    const TmqRpLink link = make_link(c.cls, c.length);
    EXPECT_EQ(tmq_rp_LinkCost(p, &link, c.mark, nullptr), c.cost) << c.flags << " " << c.cls << " " << c.mark;
  }
}

// Traffic words weigh a link by its state and by how far the reported speed
// falls below its class's nominal speed (class 2: 60 km/h).
TEST(Costs, TrafficFactorByStateAndSpeed) {
  auto word = [](uint32_t speed, uint32_t state, uint32_t cls) { return speed | state << 7 | cls << 29; };
  const struct {
    const char* what;
    int32_t cls;
    uint32_t word;
    int32_t factor;
  } cases[] = {
      {"closed: weighed by the closure test, not the factor", 2, word(30, 3, 2), 128},
      {"measured for another class, main road", 2, word(30, 1, 4), 154},
      {"measured for another class, minor road", 5, word(30, 1, 4), 256},
      {"no speed", 2, word(0, 1, 2), 154},
      {"state 0", 2, word(30, 0, 2), 154},
      {"state 1, r 32", 2, word(30, 1, 2), 256},
      {"state 1, r 60", 2, word(16, 1, 2), 384},
      {"state 2, r 80", 2, word(12, 2, 2), 576},
      {"state 2, r 96", 2, word(10, 2, 2), 704},
      {"state 2, r 192", 2, word(5, 2, 2), 960},
      {"state 4, r 10: free flow", 2, word(90, 4, 2), 115},
      {"state 4, r 16", 2, word(60, 4, 2), 128},
      {"state 4, r 24", 2, word(40, 4, 2), 141},
      {"state 5, r 160", 2, word(6, 5, 2), 1216},
      {"state 5, r 192", 2, word(5, 5, 2), 1472},
      {"state 5, r 240", 2, word(4, 5, 2), 2176},
      {"state 6", 2, word(30, 6, 2), 256},
  };
  for (const auto& c : cases) {
    const uint32_t words[2] = {0, c.word};
    const TmqRpTrafficWords t{words, 2};
    EXPECT_EQ(tmq_rp_TrafficFactor(c.cls, 1, t), c.factor) << c.what;
    EXPECT_EQ(tmq_rp_TrafficCost(1280, c.cls, 1, t), 10 * c.factor) << c.what;
  }
  const uint32_t words[2] = {0, word(30, 1, 2)};
  EXPECT_EQ(tmq_rp_TrafficFactor(2, 1, {}), 128) << "no words";
  EXPECT_EQ(tmq_rp_TrafficFactor(2, 0, {words, 2}), 128) << "link index 0";
  EXPECT_EQ(tmq_rp_TrafficFactor(2, 2, {words, 2}), 128) << "link beyond the words";
  EXPECT_FALSE(tmq_rp_TrafficOpen(word(30, 3, 2)));
  EXPECT_TRUE(tmq_rp_TrafficOpen(word(30, 2, 2)));
  EXPECT_EQ(tmq_rp_LinkSpeed(60, 2, 1, {words, 2}), 30) << "twice the cost, half the speed";
  EXPECT_EQ(tmq_rp_LinkSpeed(60, 2, 1, {}), 60);
  EXPECT_EQ(tmq_rp_TrafficCost(kRpCostMax, 2, 1, {words, 2}), kRpCostMax) << "saturates";
}

// Products that used to wrap in 32 bits saturate instead.
TEST(Costs, LargeProductsSaturate) {
  TmqRpCostParams p;
  tmq_rp_InitCostParams(&p, 0);
  EXPECT_EQ(tmq_rp_ClassCost(p, 500000, 9, 0, 0), kRpCostMax);
  EXPECT_GT(tmq_rp_ClassCost(p, 500000, 8, 0, 0), 0);
  EXPECT_EQ(tmq_rp_CostAdd(kRpCostMax - 5, 100), kRpCostMax);
  EXPECT_EQ(tmq_rp_VehicleClassCost(kRpCostMax / 2, 0x2000000, 7, 0x200000), kRpCostMax);
}

// Headings in 2-degree units: bits 16-23 at the link's start, 24-31 at its end.
TmqRpLink heading_link(int32_t cls, int32_t start_h2, int32_t end_h2) {
  TmqRpLink l = make_link(cls, 100);
  l.dirWord = (static_cast<uint32_t>(start_h2) << 16) | (static_cast<uint32_t>(end_h2) << 24);
  return l;
}

TEST(Costs, TurnAnglesClassesAndUTurns) {
  TmqRpCostParams p;
  tmq_rp_InitCostParams(&p, 0);
  TmqRpLinkEnd a{1, 1, 2, 1, 0}, b{2, 2, 3, 2, 0};
  const struct {
    int32_t a_end, b_start;  // 2-degree units
    int32_t angle;
    int32_t cls;             // class of both links above 3
  } cases[] = {
      {90, 0, 0, 1},    // straight on
      {90, 45, 90, 2},
      {90, 90, 180, 4},  // straight back: a U-turn
      {90, 135, 270, 3},
  };
  for (const auto& c : cases) {
    const TmqRpLink la = heading_link(5, 0, c.a_end), lb = heading_link(5, c.b_start, 0);
    EXPECT_EQ(tmq_rp_TurnAngle(a, la, b, lb), c.angle);
    EXPECT_EQ(tmq_rp_TurnClass(a, la, b, lb, false), c.cls);
  }
  // A U-turn costs 100 before scaling in model 1 and q = 120 in model 2.
  const TmqRpLink la = heading_link(5, 0, 90), lb = heading_link(5, 90, 0);
  EXPECT_EQ(tmq_rp_TurnCost(p, a, la, b, lb), tmq_rp_ClassCost(p, 100, 3, 2, 0));
  EXPECT_EQ(tmq_rp_LoopTurnCost(p, a, la, b, lb, 0), tmq_rp_ClassCost(p, 120, 4, 2, 0));
  // No turn costs with turn side 3 or the plain-length plan.
  p.turnSide = 3;
  EXPECT_EQ(tmq_rp_TurnCost(p, a, la, b, lb), 0);
  tmq_rp_InitCostParams(&p, kRpFlagPlainLength);
  EXPECT_EQ(tmq_rp_LoopTurnCost(p, a, la, b, lb, 0), 0);
}

// The turn cost of the loop during a special-link run: none onto another
// special link, the turn out charged from the link end the run entered by.
TEST(Costs, SpecialLinkRunTurns) {
  TmqRpCostParams p;
  tmq_rp_InitCostParams(&p, kRpFlagFastest);
  // Headings in 2-degree units: arriving east (45), a link leaving south (90)
  // and one leaving east; all minor streets (class 5).
  const auto link = [](int32_t kind, uint32_t arrive, uint32_t leave_back) {
    return TmqRpLink{5, static_cast<uint32_t>(kind) | (100u << 5), (leave_back << 16) | (arrive << 24)};
  };
  const TmqRpLink east = link(3, 45, 135), south_special = link(kRpSpecialKind, 90, 0), on_east = link(3, 45, 135);
  const TmqRpLinkEnd a{1, 1, 2, 1, 0}, b{2, 2, 3, 2, 0}, c{3, 3, 4, 3, 0};
  TmqRpSpecialTurn run{kRpSpecialKind, a, east, 0};
  EXPECT_GT(tmq_rp_LoopTurnCost(p, a, east, b, south_special, 0), 0);           // a right turn, no run
  EXPECT_EQ(tmq_rp_LoopTurnCost(p, a, east, b, south_special, 0, &run), 0);     // onto a special link
  EXPECT_EQ(tmq_rp_LoopTurnCost(p, b, south_special, c, on_east, 0, &run), 0);  // out: east to east
  // A run that entered southwards turns right out of it.
  const TmqRpLink south = link(3, 90, 0);
  TmqRpSpecialTurn from_north{kRpSpecialKind, a, south, 0};
  const TmqRpLink west = link(3, 135, 45);
  EXPECT_EQ(tmq_rp_LoopTurnCost(p, b, south_special, c, west, 0, &from_north), tmq_rp_ClassCost(p, 60, 4, 2, 0));
}

TEST(Costs, EstimateIsZeroAtTheDestinationAndScaledByPreference) {
  TmqRpCostParams p;
  tmq_rp_InitCostParams(&p, kRpFlagPlainLength);
  EXPECT_EQ(tmq_rp_Heuristic(p, 1000, 1000, 1000, 1000), 0);
  const int64_t plain = tmq_rp_Heuristic(p, 0, 83000000, 36000, 83000000);
  EXPECT_GT(plain, 0);
  tmq_rp_InitCostParams(&p, kRpFlagShortest);
  EXPECT_LT(tmq_rp_Heuristic(p, 0, 83000000, 36000, 83000000), plain);
}

// The estimate's distance is the map distance, to the metre: at every scale
// step of the integer distance, across latitude bands, near the poles and
// past them, and for the roots themselves at the ends of their range.
TEST(Costs, EstimateDistanceIsTheMapDistance) {
  EXPECT_EQ(tmq_util_RootRounded(0), tmq_geo_RootU32(0));
  for (uint32_t v : {1u, 2u, 3u, 4u, 15u, 16u, 17u, 65535u, 65536u, 4294836225u, 4294836224u, 4294967295u})
    EXPECT_EQ(tmq_util_RootRounded(v), tmq_geo_RootU32(v)) << v;
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t v = rng() >> (rng() % 32);
    ASSERT_EQ(tmq_util_RootRounded(v), tmq_geo_RootU32(v)) << v;
  }
  const int32_t ys[] = {0, 1799999, 1800000, 26000000, 83000000, -83000000, 323000000, -324000000, INT32_MAX};
  const int32_t steps[] = {0, 1, 700, 40000, 300000, 3000000, 30000000, 400000000};
  for (int32_t y : ys)
    for (int32_t dx : steps)
      for (int32_t dy : steps) {
        const int32_t x0 = 409000000,
                      y1 = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} - dy, INT32_MIN, INT32_MAX));
        ASSERT_EQ(tmq_rp_EstimateDistance(x0, y, x0 + dx, y1), tmq_geo_MapDistanceInt(x0, y, x0 + dx, y1))
            << y << " " << dx << " " << dy;
      }
  for (int i = 0; i < 100000; ++i) {
    const auto coord = [&] { return static_cast<int32_t>(rng()); };
    const int32_t x0 = coord(), y0 = coord(), x1 = coord(), y1 = coord();
    ASSERT_EQ(tmq_rp_EstimateDistance(x0, y0, x1, y1), tmq_geo_MapDistanceInt(x0, y0, x1, y1));
    const auto near = [&](int32_t v) {
      return static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{v} + static_cast<int64_t>(rng() % 400000) - 200000, INT32_MIN, INT32_MAX));
    };
    const int32_t near_x = near(x0), near_y = near(y0);
    ASSERT_EQ(tmq_rp_EstimateDistance(x0, y0, near_x, near_y), tmq_geo_MapDistanceInt(x0, y0, near_x, near_y));
  }
}

}  // namespace
