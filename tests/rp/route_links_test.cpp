// The planned route's links up to the next junction, and the result walk
// over a route whose links carry no marks.
#include "rp/plan/route_links.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"

namespace {

using road_data::DrawnEngine;

// The walk has to tell a junction from a plain node: three links meet at b but only two at c, so
// on the planned route a-b, b-c, c-d only b can end it before the goal.
TEST(RouteLinks, LinksToNextJunction) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c----d
           |
           e
  )",
                                "| nodes | name |\n| ab | Main |\n| bc | Main |\n| cd | Main |\n| be | Side |\n"));
  ASSERT_TRUE(d.engine);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 1);
  TmqRpPlanner p;
  ASSERT_EQ(tmq_rp_Init(&p, &store), 0);
  TmqRpRequest r;
  r.start = {d.set.at('a').x, d.set.at('a').y};
  r.points = {{d.set.at('d').x, d.set.at('d').y}};
  r.preferenceFlags = kRpFlagPlainLength;
  ASSERT_EQ(tmq_rp_Plan(&p, &r), 0);
  ASSERT_EQ(store.linksUsed, 3);
  const auto ref = [&](char from, char to) {
    const DrawnEngine::Link l = d.link(from, to);
    return TmqRpLinkRef{l.cell, l.link, l.direction};
  };
  const TmqRpLinkRef ab = ref('a', 'b'), bc = ref('b', 'c'), cd = ref('c', 'd'), eb = ref('e', 'b');
  (void)cd;
  const struct {
    const char* what;
    const TmqRpLinkRef* from;
    // True begins the walk with the named link itself, false with the link after it: for a-b the
    // first reference is a-b or b-c.
    bool from_link;
    // A result of 0 does not mean that nothing was written: behind a-b it is 0, yet the first
    // reference is b-c.
    int32_t result;
    int32_t first_link;  // of the first reference written
  } cases[] = {
      {"from the start: the junction at b ends the walk", nullptr, false, 1, ab.link},
      {"from a-b itself", &ab, true, 1, ab.link},
      {"behind b-c: only the last link is left", &bc, false, 0, 0},
      {"behind a-b", &ab, false, 0, bc.link},
      {"the last link", &cd, false, -2, 0},
      {"a link off the route", &eb, false, -2, 0},
  };
  for (const auto& c : cases) {
    // Zeroed anew for each case, so that an expected first link of 0 shows no reference was
    // written.
    TmqRpLinkRef out[4] = {};
    EXPECT_EQ(tmq_rp_LinksToNextJunction(&p, c.from_link, c.from, out, 4), c.result) << c.what;
    EXPECT_EQ(out[0].link, c.first_link) << c.what;
  }
  TmqRpLinkRef one[1];
  EXPECT_EQ(tmq_rp_LinksToNextJunction(&p, false, nullptr, one, 0), 0);  // no room before the junction
  EXPECT_EQ(tmq_rp_LinksToNextJunction(nullptr, false, nullptr, one, 1), -1);

  // No link of the drawn network carries a mark.
  TmqRpResultItem items[2];
  TmqRpRestrictionCounts counts;
  // Set only after planning, so the route under test is still the one planned above.
  p.search.cost.truck = 1;
  EXPECT_EQ(tmq_rp_ExtractResult(&p, 0xFFFF, items, 2, &counts), 0);
  EXPECT_EQ(counts.count[0], 0);
  EXPECT_EQ(tmq_rp_CountRouteRestrictions(&p, &counts), 0);
  tmq_rp_ClearRoute(&store);
  // With the route cleared the answer is -1, which keeps "no route" apart from the 0 of a route
  // without marks.
  EXPECT_EQ(tmq_rp_CountRouteRestrictions(&p, &counts), -1);
}

}  // namespace
#endif
