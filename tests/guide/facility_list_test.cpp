// The facility list over a planned route on a drawn map. The drawn roads
// carry no expressway marks or facility nodes, so the route record's links
// are given them; the vehicle's ring entry is marked as on the expressway.
#include "guide/facility_list.h"

#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"
#include "rp/follow/names_ahead.h"

namespace {

using guide_test::GuideRig;

// The planned route a to f runs over five links, numbered 0 (a-b) to 4 (e-f) in the tests below.
// The side lanes at b, c, d and e give the nodes between them a junction.
const char* kExpressway = R"(
    a-----b-----c-----d-----e-----f
          |     |     |     |
          g     h     i     j
)";
const char* kExpresswayRoads =
    "| nodes | name |\n| abcdef | Coast Expressway |\n| bg | Rest Lane |\n| ch | Pier Lane |\n| di | Hill Lane |\n"
    "| ej | Farm Lane |\n";

constexpr uint32_t kLevel4 = 1u << 22;

// Rewrites three fields of word2 and keeps its other bits: the level-4 bit 22, the node type in
// bits 27 to 30 and the link's time, in tenths of a second, in the low 16 bits. Neither number is
// masked before it is merged, so the type must stay within 0 to 15 and the time within 0 to 65535.
// Type 7 with time 200 on level 4 adds 0x38000000, 0x400000 and 0xC8.
void mark(TmqRouteStore& s, int32_t k, bool level4, int node_type, int32_t time) {
  TmqRouteLink& l = s.links[static_cast<size_t>(k)];
  l.word2 = (l.word2 & ~(0xFu << 27) & ~kLevel4 & ~0xFFFFu) | (level4 ? kLevel4 : 0) |
            (static_cast<uint32_t>(node_type) << 27) | static_cast<uint32_t>(time);
}

// Vehicle on a-b with a valid fix, on the expressway, and one guidance
// object `seed_distance` metres ahead whose to link is route link 0.
void drive_on_expressway(GuideRig& g, int32_t seed_distance, int32_t seed_time) {
  g.place('a', 'b', 10);
  // The step comes before the marking below because it brings the ring to the matched link, and
  // the mark goes onto that ring's first entry.
  ASSERT_EQ(g.step(), 0);
  TmqLocOutput& o = g.matched.output;
  // Only the state bits are replaced, as place() has already put the direction and the matched
  // kind into the same word.
  o.status = (o.status & ~kOutStateMask) | (2u << kOutStateShift);
  ring_entry::put(g.work->ring.first->w[2], 5, 1, 1);
  TmqGuideObject& seed = g.work->objects.slots[0];
  seed.common.distanceAhead = seed_distance;
  seed.common.timeAhead = seed_time;
  // The head starts with bits set, so a facility entry can only show a head of 0 if these bits are
  // not carried over into it.
  seed.common.head = 0x80000005u;
  // With valid at 0 the seed counts as off the ring, and distances come from the route's own link
  // lengths. The ring test below sets it to 1.
  seed.common.valid = 0;
  seed.to.word = 0;
  seed.tail = 0;
  seed.innerLength = 0;
  seed.innerTime = 0;
  g.work->objects.count = 1;
}

// The two arrays are indexed by route link, 0 to 4. `asked` is the most facilities the build may
// return and `found` the number it is expected to return.
struct Case {
  const char* what;
  bool level4[5];
  int node[5];
  int32_t asked;
  int32_t found;
};

TEST(FacilityList, FacilitiesUpToTheExpresswaysEnd) {
  const Case cases[] = {
      {"two facilities, the route's last link never one", {true, true, true, true, true}, {0, 7, 7, 0, 7}, 3, 2},
      {"asked for fewer than lie ahead", {true, true, true, true, true}, {0, 7, 7, 0, 0}, 1, 1},
      {"the expressway ends after the first", {true, true, false, true, true}, {0, 7, 0, 7, 0}, 3, 1},
      {"the seed's own to link is looked at", {true, true, true, true, true}, {7, 0, 0, 0, 0}, 3, 1},
      {"none ahead", {true, true, true, true, true}, {0, 0, 0, 0, 0}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuideRig g{drawn::DrawnMap(kExpressway, kExpresswayRoads)};
    ASSERT_TRUE(g.d.engine);
    ASSERT_TRUE(g.plan("af"));
    ASSERT_EQ(g.store.linksUsed, 5);
    // Marking has to follow planning, which fills the links. Each link gets a different time, so a
    // link skipped or counted twice shows up in timeAhead.
    for (int32_t k = 0; k < 5; ++k) mark(g.store, k, c.level4[k], c.node[k], 100 * (k + 1));
    drive_on_expressway(g, 40, 30);
    ASSERT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, c.asked), c.found);
    // Distances and times run to the end of each facility's link.
    int32_t metres = 40, tenths = 30, item = 0;
    // Worked through for the first case: the seed's 30 tenths plus 100 and 200 give 330 at link 1,
    // expected as 33 s, and link 2 brings 630, or 63 s. The loop stops once `found` items are
    // checked, so the type 7 on link 4 is never reached.
    for (int32_t k = 0; k < 5 && item < c.found; ++k) {
      metres += tmq_rp_LinkLength(g.store.links[static_cast<size_t>(k)]);
      tenths += 100 * (k + 1);
      if (c.node[k] != 7 || !c.level4[k]) continue;
      TmqGuideEntry e;
      ASSERT_EQ(tmq_gd_GetFacility(&g.engine, item, &e), 0);
      EXPECT_EQ(e.common.type, 6);
      EXPECT_EQ(e.common.direction, 7);
      EXPECT_EQ(e.common.head, 0u) << "sub-kind and link-reference bit cleared";
      EXPECT_EQ(e.common.distanceAhead, metres) << item;
      EXPECT_EQ(e.common.timeAhead, (tenths + 5) / 10) << item;
      EXPECT_EQ(e.common.x, g.store.links[static_cast<size_t>(k)].nodeX);
      ++item;
    }
    EXPECT_EQ(item, c.found);
    TmqGuideEntry e;
    EXPECT_EQ(tmq_gd_GetFacility(&g.engine, c.found, &e), -1);
    EXPECT_EQ(tmq_gd_GetFacility(&g.engine, -1, &e), -1);
    // The result is a status and not a boolean: 0 means a facility lies ahead, -1 that there is
    // none.
    EXPECT_EQ(tmq_gd_HasFacilityAhead(&g.engine), c.found > 0 ? 0 : -1);
    // Freeing also returns 0 when the list is empty, as in the last case.
    EXPECT_EQ(tmq_gd_FreeFacilityList(&g.engine), 0);
    EXPECT_EQ(tmq_gd_GetFacility(&g.engine, 0, &e), -1);
  }
}

TEST(FacilityList, TimesAreRoundedToWholeSeconds) {
  // Link 1 alone carries time, 100 tenths, so the sums are 124, 125 and 5 tenths. Halves round up:
  // 12, 13 and 1.
  const struct { int32_t seed, whole; } cases[] = {{24, 12}, {25, 13}, {-95, 1}};
  for (const auto& c : cases) {
    GuideRig g{drawn::DrawnMap(kExpressway, kExpresswayRoads)};
    ASSERT_TRUE(g.plan("af"));
    for (int32_t k = 0; k < 5; ++k) mark(g.store, k, true, k == 1 ? 7 : 0, k == 1 ? 100 : 0);
    drive_on_expressway(g, 0, c.seed);
    ASSERT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), 1);
    TmqGuideEntry e;
    ASSERT_EQ(tmq_gd_GetFacility(&g.engine, 0, &e), 0);
    EXPECT_EQ(e.common.timeAhead, c.whole) << c.seed + 100;
  }
}

TEST(FacilityList, ASeedOnTheRingStartsFromItsRingEntries) {
  GuideRig g{drawn::DrawnMap(kExpressway, kExpresswayRoads)};
  ASSERT_TRUE(g.plan("af"));
  for (int32_t k = 0; k < 5; ++k) mark(g.store, k, true, k == 2 ? 7 : 0, 0);
  drive_on_expressway(g, 40, 0);
  TmqGuideObject& seed = g.work->objects.slots[0];
  seed.common.valid = 1;
  // The seed's to link is now route link 1, so link 0 no longer adds to the distance.
  seed.to.word = 1;
  int32_t on_ring = 0;
  // Route link 1 may be spread over more than one ring entry, so the lengths of all entries that
  // refer to it are added up.
  for (const TmqRouteRingEntry* r = g.work->ring.first; r != g.work->ring.end; ++r)
    if (ring_entry::route_link(*r) == 1) on_ring += ring_entry::length(*r);
  ASSERT_GT(on_ring, 0);
  ASSERT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), 1);
  TmqGuideEntry e;
  ASSERT_EQ(tmq_gd_GetFacility(&g.engine, 0, &e), 0);
  EXPECT_EQ(e.common.distanceAhead, 40 + on_ring + tmq_rp_LinkLength(g.store.links[2]));
  // Off the ring the route's own link lengths are taken.
  seed.common.valid = 0;
  // Building again needs no free in between; the new list takes the old one's place.
  ASSERT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), 1);
  ASSERT_EQ(tmq_gd_GetFacility(&g.engine, 0, &e), 0);
  EXPECT_EQ(e.common.distanceAhead, 40 + tmq_rp_LinkLength(g.store.links[1]) + tmq_rp_LinkLength(g.store.links[2]));
}

TEST(FacilityList, OffTheExpresswayTheOldListIsFreed) {
  GuideRig g{drawn::DrawnMap(kExpressway, kExpresswayRoads)};
  ASSERT_TRUE(g.plan("af"));
  // All five links qualify here, so the 3 found below is the limit that was asked for.
  for (int32_t k = 0; k < 5; ++k) mark(g.store, k, true, 7, 10);
  drive_on_expressway(g, 40, 0);
  ASSERT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), 3);
  // The vehicle's road is of level 1-3: no list, and the old one is gone.
  ring_entry::put(g.work->ring.first->w[2], 5, 1, 0);
  EXPECT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), -1);
  EXPECT_EQ(g.work->facilityCount, 0);
  EXPECT_EQ(g.work->facilities, nullptr);
  EXPECT_EQ(tmq_gd_HasFacilityAhead(&g.engine), -1);
  // Without a valid fix or off the road.
  ring_entry::put(g.work->ring.first->w[2], 5, 1, 1);
  TmqLocOutput& o = g.matched.output;
  // The two refusals are tried one at a time: first the state is cleared with the kind intact,
  // then the state is restored and the kind cleared.
  o.status &= ~kOutStateMask;
  EXPECT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), -1);
  o.status = (o.status | (2u << kOutStateShift)) & ~kOutKindMask;
  EXPECT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), -1);
  TmqGuideEntry e;
  EXPECT_EQ(tmq_gd_GetFacility(nullptr, 0, &e), -1);
}

TEST(FacilityList, RouteFollowingNamesTheFacilitiesAheadFromTheList) {
  GuideRig g{drawn::DrawnMap(kExpressway, kExpresswayRoads)};
  ASSERT_TRUE(g.plan("af"));
  for (int32_t k = 0; k < 5; ++k) mark(g.store, k, true, k == 1 || k == 2 ? 7 : 0, 10);
  drive_on_expressway(g, 40, 0);
  const TmqAheadNameServices s = tmq_hc_rp_DefaultAheadNameServices();
  // Links 1 and 2 hold the facilities, so index 1 below is the one at the end of link 2 and index
  // 2 is already past the end.
  ASSERT_EQ(s.collect(&g.engine, 3), 2);
  TmqNamedAhead a{};
  ASSERT_EQ(s.get(&g.engine, 1, &a), 0);
  const TmqRouteLink* l = g.store.links.data();
  EXPECT_EQ(a.distance, 40 + tmq_rp_LinkLength(l[0]) + tmq_rp_LinkLength(l[1]) + tmq_rp_LinkLength(l[2]));
  EXPECT_EQ(a.x, l[2].nodeX);
  EXPECT_EQ(a.y, l[2].nodeY);
  EXPECT_EQ(a.name[0], 0) << "the drawn nodes carry no names";
  EXPECT_EQ(s.get(&g.engine, 2, &a), -1);
  // Releasing through the services frees the same list in the work area that the direct calls use.
  s.release(&g.engine);
  EXPECT_EQ(g.work->facilities, nullptr);
  EXPECT_EQ(s.get(&g.engine, 0, &a), -1);
}

}  // namespace
#endif
