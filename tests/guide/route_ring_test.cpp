// The route-link ring: pushes and pops in the fixed array, the kept passed
// entries, walking and finding entries.
#include "guide/route_ring.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The link number fills the whole of w[1], and all bits not set here stay 0. With the default
// speed of 36 an entry's time equals its metres.
TmqRouteRingEntry entry_of(int32_t link, int32_t metres = 10, int32_t speed = 36) {
  TmqRouteRingEntry e{};
  e.w[0] = 77;
  e.w[1] = static_cast<uint32_t>(link);
  ring_entry::set_length(e, metres);
  ring_entry::put(e.w[2], 22, 8, static_cast<uint32_t>(speed));
  return e;
}

int push(TmqRouteRing* r, TmqRouteRingEntry e) { return tmq_gd_RingPush(r, &e); }

std::unique_ptr<TmqRouteRing> empty_ring() {
  auto r = std::make_unique<TmqRouteRing>();
  *r = TmqRouteRing{};
  // The three pointers point into the ring's own array, so they are set after the assignment; a
  // copied ring would still point into the old one.
  r->head = r->first = r->end = r->entries;
  return r;
}

// A ring with `live` live entries behind `passed` popped ones, starting at slot `at`.
std::unique_ptr<TmqRouteRing> ring_with(int32_t passed, int32_t live, int32_t at = 0) {
  auto r = empty_ring();
  r->head = r->first = r->end = r->entries + at;
  // Links are numbered from 1 in push order. The pop in the loop lowers the bound as well: for 1
  // passed and 499 live, link 500 goes in after link 1 is popped, and the loop ends there.
  for (int32_t i = 0; i < passed + live; ++i) {
    // Fill beyond 499 live entries by popping as we go.
    if (r->count == kTmqRingSlots - 1) tmq_gd_RingPop(r.get()), --passed;
    EXPECT_EQ(push(r.get(), entry_of(i + 1)), 0) << i;
  }
  // Only the pops not already made while filling remain, since passed was counted down there.
  for (int32_t i = 0; i < passed; ++i) tmq_gd_RingPop(r.get());
  return r;
}

// With all 500 slots used, a push overwrites the oldest passed entry only if more than 32 are
// kept: 33 gives way, 32 refuses.
TEST(RouteRing, PushKeepsPassedEntriesUntilTheArrayIsFull) {
  const struct {
    const char* what;
    int32_t passed, live;
    int result;
    bool head_moves;
  } cases[] = {
      {"499 live entries refuse", 1, 499, -1, false},
      {"all slots used, 33 passed kept: the oldest passed goes", 33, 467, 0, true},
      {"all slots used, 32 passed kept: refused", 32, 468, -1, false},
      {"all slots used, 10 live: the oldest passed goes", 490, 10, 0, true},
      {"room left: nothing dropped", 0, 20, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = ring_with(c.passed, c.live);
    ASSERT_EQ(r->count, c.live);
    const TmqRouteRingEntry* head = r->head;
    const int32_t length = r->length;
    // 25 metres differs from the 10 of the filled entries, so dropping a passed entry must leave
    // the live length alone.
    EXPECT_EQ(push(r.get(), entry_of(999, 25)), c.result);
    EXPECT_EQ(r->head != head, c.head_moves);
    if (c.result == 0) {
      EXPECT_EQ(r->length, length + 25);
      EXPECT_EQ(ring_entry::link(*tmq_gd_RingLast(r.get())), 999);
    } else {
      EXPECT_EQ(r->count, c.live);
    }
  }
}

// 500 entries from slot 499 fill the array around to slot 498, so end meets head again.
TEST(RouteRing, HeadInTheLastSlotWrapsToTheFirst) {
  auto r = ring_with(33, 467, kTmqRingSlots - 1);
  ASSERT_EQ(r->head, r->entries + kTmqRingSlots - 1);
  ASSERT_EQ(r->end, r->head);
  EXPECT_EQ(push(r.get(), entry_of(5)), 0);
  EXPECT_EQ(r->head, r->entries);
}

// Here too head equals end, as in a full ring, yet head must stay.
TEST(RouteRing, FirstPushIntoAClearedRingDropsNothing) {
  auto r = empty_ring();
  EXPECT_EQ(push(r.get(), entry_of(1, 100, 50)), 0);
  EXPECT_EQ(r->head, r->entries);
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->length, 100);
  // 3600 / 50 gives 72.
  EXPECT_EQ(r->time, 100 * 36 / 50);
}

TEST(RouteRing, PopMovesLengthsToThePassedSums) {
  auto r = empty_ring();
  EXPECT_EQ(tmq_gd_RingPop(r.get()), -1);
  push(r.get(), entry_of(1, 100, 36));
  push(r.get(), entry_of(2, 50, 36));
  EXPECT_EQ(tmq_gd_RingPop(r.get()), 0);
  EXPECT_EQ(r->length, 50);
  EXPECT_EQ(r->passedLength, 100);
  EXPECT_EQ(r->passedTime, 100);
  EXPECT_EQ(ring_entry::link(*tmq_gd_RingFirst(r.get())), 2);
  // The popped entry stays behind the current one.
  EXPECT_EQ(ring_entry::link(*tmq_gd_RingPrev(r.get(), r->first)), 1);
  // Head is the oldest kept entry, so nothing lies before it.
  EXPECT_EQ(tmq_gd_RingPrev(r.get(), r->head), nullptr);
}

// Links 1 to 7 sit in slots 497, 498, 499, 0, 1, 2 and 3; the first two are popped.
TEST(RouteRing, WalkingAndFinding) {
  auto r = ring_with(2, 5, kTmqRingSlots - 3);
  // Live entries are links 3..7; link 3 sits in the array's last slot.
  TmqRouteRingEntry* in_last_slot = r->entries + kTmqRingSlots - 1;
  ASSERT_EQ(ring_entry::link(*in_last_slot), 3);
  EXPECT_EQ(tmq_gd_RingNext(r.get(), in_last_slot), r->entries);
  EXPECT_EQ(tmq_gd_RingNext(r.get(), tmq_gd_RingLast(r.get())), nullptr);
  EXPECT_EQ(tmq_gd_RingAt(r.get(), r->count), nullptr);
  EXPECT_EQ(tmq_gd_RingAt(r.get(), -1), nullptr);
  EXPECT_EQ(ring_entry::link(*tmq_gd_RingAt(r.get(), 4)), 7);
  EXPECT_EQ(tmq_gd_RingIndexOf(r.get(), r->entries), 1);
  EXPECT_EQ(tmq_gd_RingIndexOf(r.get(), r->head), -1);  // passed, not live
  EXPECT_EQ(tmq_gd_RingFind(r.get(), 0x8000, 77, 3, -1), 0);
  // Link 3 has live index 0, so a search from index 2 misses it.
  EXPECT_EQ(tmq_gd_RingFind(r.get(), 2, 77, 3, -1), -1);
  // The entries hold 0 for the last argument's value: 0 matches, 1 does not, and -1 accepts
  // either.
  EXPECT_EQ(tmq_gd_RingFind(r.get(), 0, 77, 6, 0), 3);
  EXPECT_EQ(tmq_gd_RingFind(r.get(), 0, 77, 6, 1), -1);
  // A start index beyond the 5 live entries finds nothing.
  EXPECT_EQ(tmq_gd_RingFind(r.get(), 9, 77, 6, -1), -1);
  EXPECT_EQ(tmq_gd_FindRouteLink(nullptr, 0, 77, 6, -1), -1);
  EXPECT_EQ(tmq_gd_GetRouteLink(nullptr, 0), nullptr);
}

}  // namespace
