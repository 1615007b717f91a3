// Far objects on a long drawn motorway: the via point and the destination
// beyond the route-link ring are shown behind the route objects, never
// announced.
#include "guide/far_objects.h"

#include <gtest/gtest.h>

#include "guide/guide_update.h"
#include "guide/object_upkeep.h"
#include "guide/prompt_events.h"
#include "guide/route_follow.h"
#include "guide/route_ring.h"

#ifdef NAVI_HAVE_MAPC
#include "guide_rig.h"

namespace {

using guide_test::GuideRig;

// Two 12.5 km stretches of a trunk road (no fast road in the compiled data),
// in links of 2.5 km between short side roads.
const char* const kMotorway = R"(
    a----d----e----f----g----b----h----i----j----k----c
         |    |    |    |         |    |    |    |
         l    m    n    o         p    q    r    s
)";

drawn::DrawnMap motorway() {
  drawn::Options o;
  o.metres_x = 500;
  return drawn::DrawnMap(kMotorway,
                         "| nodes | name | class | oneway |\n| adefgbhijkc | Ring Motorway | trunk | no |\n", o);
}

// The compiled trunk road carries no level-4 marks and the data no node
// types: the route's links are given them in the route record and the
// ring's entries the mark.
struct FarRig : GuideRig {
  FarRig() : GuideRig(motorway()) { matched.output.status = 0; }
  const TmqGuideObjects& objects() const { return work->objects; }
  void mark_fast_road(int32_t toll_link = -1) {
    for (size_t k = 0; k < static_cast<size_t>(store.linksUsed); ++k) {
      TmqRouteLink& l = store.links[k];
      const uint32_t type = static_cast<int32_t>(k) == toll_link ? 7u : 0u;
      l.word2 = (l.word2 & ~(0xFu << 27)) | (1u << 22) | (type << 27);
    }
    for (TmqRouteRingEntry* e = work->ring.first; e != nullptr; e = tmq_gd_RingNext(&work->ring, e))
      ring_entry::put(e->w[2], 5, 1, 1);
  }
  const TmqGuideObject& at(int i) const { return work->objects.slots[i]; }
};

TEST(FarObjects, BeyondTheRingOnTheFastRoad) {
  FarRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("abc"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  ASSERT_LT(g.work->ring.length, 12500);
  // Off the fast road there are none.
  EXPECT_EQ(g.objects().count, 0);
  // A toll point where the second leg's first link ends, at h.
  const int32_t toll = tmq_gd_RouteSegment(&g.engine, 1).firstLink;
  g.mark_fast_road(toll);
  ASSERT_EQ(tmq_gd_RebuildObjects(&g.engine), 0);
  EXPECT_EQ(g.objects().routeCount, 0);
  ASSERT_EQ(g.objects().count, 3);
  struct Want {
    int type, sub;
    int32_t ahead;
  } want[] = {{7, 1, 12500}, {6, 0, 15000}, {7, 0, 25000}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TmqGuideObject& o = g.at(i);
    EXPECT_EQ(o.common.type, want[i].type);
    EXPECT_EQ(guide_object::sub_kind(o.common), want[i].sub);
    EXPECT_EQ(o.common.maneuver, 0);
    EXPECT_EQ(o.common.valid, 0);
    EXPECT_NEAR(o.common.distanceAhead, want[i].ahead, 60);
    EXPECT_EQ(o.common.gap, o.common.distanceAhead - (i > 0 ? g.at(i - 1).common.distanceAhead : 0));
  }
  EXPECT_NEAR(g.at(1).common.x, g.d.set.at('h').x, 2);
  EXPECT_EQ(g.at(2).common.distanceAhead, g.work->segmentDistances[1]);

  // 2 km on, the advance counts them down and builds them again.
  g.place('a', 'd', 2000);
  ASSERT_EQ(tmq_gd_Update(&g.engine), 0);
  ASSERT_EQ(g.objects().count, 3);
  EXPECT_NEAR(g.at(0).common.distanceAhead, 10500, 60);
}

TEST(FarObjects, TheTollSearchNeverEndsAtTheDestination) {
  FarRig g;
  ASSERT_TRUE(g.d.engine);
  ASSERT_TRUE(g.plan("ac"));
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  g.mark_fast_road();
  ASSERT_EQ(g.objects().count, 0);
  TmqGuideObject o;
  EXPECT_EQ(tmq_gd_BuildFarObject(&g.engine, kFarToll, &o), -1);
  ASSERT_EQ(tmq_gd_BuildFarObject(&g.engine, kFarAny, &o), 0);
  EXPECT_EQ(o.common.type, 7);
  EXPECT_EQ(guide_object::sub_kind(o.common), 0);
  EXPECT_NEAR(o.common.distanceAhead, 25000, 60);
  // Nothing lies behind the destination, though a far one is never valid.
  g.work->objects.slots[0] = o;
  g.work->objects.count = 1;
  EXPECT_EQ(tmq_gd_BuildFarObject(&g.engine, kFarAny, &o), -1);
}

}  // namespace
#endif
