// Turn restrictions compiled from drawn junctions: the route search never
// takes a forbidden turn, and takes the one allowed turn of an only_* rule;
// a turn forbidden to lorries at a roundabout bars a truck alone.
#include "rp/plan/planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"

namespace {

using road_data::DrawnEngine;

// The drawn nodes the planned route passes, in order, starting with `from`:
// each route link is left at a node, which is matched to its letter.
std::string plan_nodes(const DrawnEngine& d, char from, char to, const std::string& letters,
                       uint32_t flags = kRpFlagPlainLength, const TmqRpVehicle* vehicle = nullptr) {
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner planner;
  EXPECT_EQ(tmq_rp_Init(&planner, &store), 0);
  if (vehicle != nullptr) {
    EXPECT_EQ(tmq_rp_SetVehicle(&planner, vehicle), 0);
  }
  TmqRpRequest r;
  r.start = {d.set.at(from).x, d.set.at(from).y};
  r.points = {{d.set.at(to).x, d.set.at(to).y}};
  r.preferenceFlags = flags;
  if (tmq_rp_Plan(&planner, &r) != 0) return "no route";
  std::string path(1, from);
  for (int32_t i = 0; i < store.linksUsed; ++i) {
    const TmqRouteLink& l = store.links[i];
    for (char c : letters) {
      const mapc::MapPoint p = d.set.at(c);
      if (std::abs(int64_t{p.x} - l.nodeX) < 100 && std::abs(int64_t{p.y} - l.nodeY) < 100 && path.back() != c)
        path += c;
    }
  }
  return path;
}

// a to d: the short way turns right at b; forbidding that turn (or allowing
// only straight on) sends the route on to c, from where it comes back to d by
// e or, turning at c (the plain-length search charges no turn), by b.
//   a----b----c
//        |    |
//        d----e
TEST(TurnRestrictions, RouteAvoidsAForbiddenTurn) {
  const std::string drawing = R"(
      a----b----c
           |    |
           d----e
  )";
  const struct {
    const char* rule;
    bool detour;
  } cases[] = {
      {"", false},
      {"no_right_turn a-b-d\n", true},
      {"only_straight_on a-b-c\n", true},
      {"no_left_turn d-b-c\n", false},  // a rule for another approach changes nothing
      {"no_u_turn a-b-a\n", false},
  };
  for (const auto& c : cases) {
    DrawnEngine d(drawn::DrawnMap(drawing, std::string("| nodes | name |\n| abc | Main |\n") + c.rule));
    ASSERT_TRUE(d.engine) << c.rule;
    const std::string path = plan_nodes(d, 'a', 'd', "abcde");
    if (c.detour) {
      EXPECT_TRUE(path == "abced" || path == "abcbd") << c.rule << path;
    } else {
      EXPECT_EQ(path, "abd") << c.rule;
    }
  }
}

// The same junction in the other direction: d to c turns right at b; the
// rule forbids exactly that turn, not the way back from c.
TEST(TurnRestrictions, RuleHoldsForItsApproachOnly) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c
           |    |
           d----e
  )",
                                "| nodes | name |\n| abc | Main |\nno_right_turn d-b-c\n"));
  ASSERT_TRUE(d.engine);
  EXPECT_EQ(plan_nodes(d, 'd', 'c', "abcde"), "dec");
  EXPECT_EQ(plan_nodes(d, 'c', 'd', "abcde"), "cbd");
}

// Getting round a forbidden turn by turning back. Turning back is allowed at
// any junction, here at m where a dead-end side road leaves, and the
// shortest-distance plan charges no turn: it turns back there, 40 m short of
// going round by c and e. Forbidding that U-turn leaves turning back at c or
// going round, of equal length.
//   a----b-------m-c
//        |       | |
//        |       f |
//        d---------e
TEST(TurnRestrictions, PlainLengthPlanTurnsBackAtTheNextJunction) {
  const char* drawing = R"(
      a----b-------m-c
           |       | |
           |       f |
           d---------e
  )";
  const struct {
    const char* rule;
    const char* path;
    const char* or_path;
  } cases[] = {
      {"", "abd", "abd"},
      {"no_right_turn a-b-d\n", "abmbd", "abmbd"},
      {"no_right_turn a-b-d\nno_u_turn b-m-b\n", "abmced", "abmcmbd"},
  };
  for (const auto& c : cases) {
    DrawnEngine d(drawn::DrawnMap(drawing, std::string("| nodes | name |\n| abmc | Main |\n| mf | Side |\n") + c.rule));
    ASSERT_TRUE(d.engine) << c.rule;
    const std::string path = plan_nodes(d, 'a', 'd', "abmcdef");
    EXPECT_TRUE(path == c.path || path == c.or_path) << c.rule << path;
  }
}

// A roundabout (b c f e, driven b to c to f to e) with West entering at b,
// North leaving there and Mid at c; Top and East join North and Mid.
//   x---------------y
//   |               |
//   b-------c-------d
//   |       |
//   e-------f
// (a lies west of b.) A lorry may not turn from West into North at b: the
// entries of West's link, taken where the search enters the roundabout,
// bar North for a truck while it is in the roundabout, so it goes round by
// c, d and y; a car, and a truck without the rule, turns into North at b.
TEST(TurnRestrictions, LorryTurnAtARoundaboutBarsTrucksAlone) {
  const char* drawing = R"(
      x---------------y
      |               |
  a---b-------c-------d
      |       |
      e-------f
  )";
  const char* roads =
      "| nodes | name | oneway | kind |\n| ab | West | | |\n| bx | North | | |\n| xy | Top | | |\n"
      "| yd | East | | |\n| cd | Mid | | |\n| bcf | Ring | yes | 10 |\n| feb | Ring2 | yes | 10 |\n";
  TmqRpVehicle truck;
  truck.dims[0] = 20, truck.kind = 8;
  TmqRpVehicle van;
  van.dims[0] = 20, van.kind = 1;
  const struct {
    const char* rule;
    const TmqRpVehicle* vehicle;
    const char* path;
  } cases[] = {
      {"", &truck, "abx"},
      {"hgv:no_left_turn a-b-x\n", nullptr, "abx"},
      {"hgv:no_left_turn a-b-x\n", &van, "abx"},
      {"hgv:no_left_turn a-b-x\n", &truck, "abcdyx"},
      {"hgv:no_right_turn x-b-a\n", &truck, "abx"},  // another approach's rule
  };
  for (const auto& c : cases) {
    DrawnEngine d(drawn::DrawnMap(drawing, std::string(roads) + c.rule));
    ASSERT_TRUE(d.engine) << c.rule;
    EXPECT_EQ(plan_nodes(d, 'a', 'x', "abcdefxy", kRpFlagPlainLength, c.vehicle), c.path)
        << c.rule << (c.vehicle == &truck ? " truck" : c.vehicle == &van ? " van" : " car");
  }
}

}  // namespace
#endif
