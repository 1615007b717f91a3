// Route keys, catalogue keys, the request's kind, the held-route lookups and
// the labels and names of alternative routes, all without road data;
// choosing and switching held routes on real roads is in
// rp_module_plan_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rp/module/alternatives.h"
#include "rp/module/plan_request.h"
#include "rp/module/route_kinds.h"
#include "rp_module_fixture.h"

namespace {

using rp_module_test::ModuleState;

TEST(RpRouteKinds, CatalogKeys) {
  const struct {
    uint32_t type, option, vehicle, kind, key;
  } cases[] = {
      {16, 0x00, 0, 2, 0x200},         // fewer highways without option bit 0: no kind code
      {16, 0x11, 0, 2, 0x20000204},    // with it, and option bit 4 into bit 29
      {1, 0x00, 0x08, 0, 0x40000001},  // vehicle bit 3 into bit 30
      {2, 0x00, 0x07, 1, 0x102},      {8, 0x10, 0, 1, 0x20000103},
      {32, 0x00, 0, 3, 0x305},        {4, 0x13, 0x08, 1, 0x100},  // any other type: only the kind argument
  };
  for (const auto& c : cases)
    EXPECT_EQ(tmq_hc_rp_CatalogKey(c.type, c.option, c.vehicle, c.kind), c.key) << c.type << "/" << c.option;
}

// The kind goes into the request's preference flags and option word, and the
// planner's transition penalty follows it.
TEST(RpRouteKinds, RequestKindAndTransitionValue) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  const struct {
    uint32_t type, option;
    int32_t transition;
  } cases[] = {{1, 2, 60000}, {2, 2, 60000}, {8, 2, 30000}, {16, 3, 30000}, {32, 2, 0}, {4, 2, 0}};
  for (const auto& c : cases) {
    tmq_hc_rp_SetRequestKind(&s, c.type);
    uint32_t type = 0, option1 = 0, option2 = 99;
    int32_t transition = -1;
    ASSERT_EQ(tmq_hc_rp_GetRequestKind(&type, &option1, &option2, &transition), 0);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(option1, c.option) << c.type;
    EXPECT_EQ(transition, c.transition) << c.type;
    EXPECT_EQ(s.planner.search.cost.transitionPenalty, c.transition / 2) << c.type;
    EXPECT_EQ(tmq_hc_rp_GetRequestKind(nullptr, nullptr, nullptr, nullptr), 0);
  }
}

// A held route of kind `kind` in scheme record i, valid, with a vehicle class.
void hold(TmqHcRpState& s, int i, uint32_t kind, uint32_t vehicle_class = 0) {
  s.schemes[i].attributes = kind | kSchemeValid | vehicle_class << 10;
  s.schemes[i].length = 1000 * (i + 1);
  s.schemes[i].time = 60 * (i + 1);
  s.schemes[i].chargeTotal = 5 + i;
  s.schemes[i].chargeCount = i;
}

TEST(RpRouteKinds, RouteKeysAndHeldRoutes) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  ASSERT_EQ(s.schemes.size(), 4u);
  // Two alternatives held, the second selected.
  s.planType = s.heldPlanType = 1;
  hold(s, 0, 1);
  hold(s, 1, 1);
  s.result.routeCount = 2;
  s.selectedRoute = 1;
  EXPECT_EQ(tmq_hc_rp_GetRouteKey(), 1u | 2u << 8);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 1 << 8), 0);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 2 << 8), 1);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 3 << 8), -1);  // beyond the held routes
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1), -1);           // no route named
  int32_t distance = 0, time = 0;
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteDistTime(1 | 2 << 8, &distance, &time), 0);
  EXPECT_EQ(distance, 2000);
  EXPECT_EQ(time, 120);
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteDistTime(1 | 3 << 8, &distance, &time), 1);
  int32_t charge = 0;
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteCharges(1, &charge, 1), 0);
  EXPECT_EQ(charge, 6);
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteCharges(1, &charge, 0), 0);
  EXPECT_EQ(charge, 1);
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteCharges(1, nullptr, 0), kRpmBadArgument);
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteCharges(4, &charge, 0), kRpmBadArgument);
  s.schemes[1].attributes |= kSchemeFlagged;
  EXPECT_EQ(tmq_hc_rp_RouteHasFlaggedLink(1 | 2 << 8), 1);
  EXPECT_EQ(tmq_hc_rp_RouteHasFlaggedLink(1 | 1 << 8), 0);
  EXPECT_EQ(tmq_hc_rp_RouteHasFlaggedLink(1 | 3 << 8), 0);

  // Held route kinds are numbered from 1.
  uint32_t type = 0, option = 0;
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteKind(0, &type, &option), -3);
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteKind(3, &type, &option), -3);
  ASSERT_EQ(tmq_hc_rp_GetHeldRouteKind(2, &type, &option), 0);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(option, 2u);
  hold(s, 0, 16);
  ASSERT_EQ(tmq_hc_rp_GetHeldRouteKind(1, &type, &option), 0);
  EXPECT_EQ(option, 3u);
  s.schemes[0].attributes &= ~kSchemeValid;
  EXPECT_EQ(tmq_hc_rp_GetHeldRouteKind(1, &type, &option), -1);

  // Vehicle-class mode: the class of the selection in bits 11-17, found by
  // the class field among the first two records.
  s.request.vehicle.kind = 12;
  s.planType = s.heldPlanType = 1;
  hold(s, 0, 1, 4);
  hold(s, 1, 1, 8);
  s.selectedRoute = 8;
  EXPECT_EQ(tmq_hc_rp_GetRouteKey(), 1u | 8u << 11);
  EXPECT_EQ(tmq_hc_rp_GetShownRouteKey(), 1u | 8u << 11);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 8 << 11), 1);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 4 << 11), 0);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 6 << 11), -1);
  s.schemes[0].attributes |= 1u << 18;  // not a class route
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 1 | 4 << 11), -1);

  // A set shown kind by kind holds no route count: records by kind.
  s.request.vehicle.kind = 0;
  s.result.routeCount = 0;
  s.selectedRoute = -1;
  s.planType = 27;
  hold(s, 2, 16);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 16), 2);
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 8), -1);
  EXPECT_EQ(tmq_hc_rp_GetShownRouteKey(), 1u);
  // A single held type with nothing selected names no record.
  s.planType = 16;
  EXPECT_EQ(tmq_hc_rp_FindHeldRoute(s, 16), -1);
}

// Slot 23's refusals before anything changes.
TEST(RpRouteKinds, SwitchRefusals) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(0), -1);  // no plan type
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(2), -1);
  s.planType = 1;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(2), kRpmNoChoice);  // a single type
  s.planType = 27;
  s.result.routeCount = 2;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(2), 1);  // alternatives are chosen, not switched
  s.result.routeCount = 0;
  s.planType = 1;
  s.request.vehicle.kind = 3;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(1 | 4 << 11), 1);  // class routes only for kind 12
  s.request.vehicle.kind = 12;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(1 | 4 << 11), kRpmNoChoice);  // nothing selected
  s.selectedRoute = 4;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(1), kRpmBadArgument);  // no class in the key
  EXPECT_EQ(s.heldPlanType, 0);
  ModuleState bare(20, 20, 74, 0);
  bare.state.planType = 27;
  EXPECT_EQ(tmq_hc_rp_SwitchRouteKind(2), kRpmRefused);  // no scheme records
  EXPECT_EQ(tmq_hc_rp_SelectRoute(27 | 1 << 8), kRpmBadArgument);
}

TEST(RpRouteKinds, BrowseModeAndPlanTypes) {
  ModuleState m;
  EXPECT_EQ(tmq_hc_rp_GetBrowseMode(), 0);
  uint8_t type = 9, chosen = 9;
  m.state.planType = 27;
  m.state.heldPlanType = 2;
  tmq_hc_rp_GetPlanTypes(&type, &chosen);
  EXPECT_EQ(type, 27);
  EXPECT_EQ(chosen, 2);
}

// Labels go to the route with the least value when the others are worse by
// the table's margin for its range; ties keep the first.
TEST(RpAlternativeLabels, MarginsByRange) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  struct Row {
    const char* what;
    std::vector<int32_t> time, length, lights;
    std::vector<uint32_t> bits;
  };
  const Row rows[] = {
      {"2,000 s against 2,400 s: 25% is not reached", {2000, 2400}, {5000, 5000}, {5, 5}, {0, 0}},
      {"2,000 s against 2,600 s", {2600, 2000}, {5000, 5000}, {5, 5}, {0, 1}},
      {"short trips: 180 s more", {500, 681}, {5000, 5000}, {5, 5}, {1, 0}},
      {"short trips: exactly 180 s more", {500, 680}, {5000, 5000}, {5, 5}, {0, 0}},
      {"9,000 m against 12,500 m", {900, 900}, {9000, 12500}, {5, 5}, {2, 0}},
      {"9,000 m against 12,000 m", {900, 900}, {9000, 12000}, {5, 5}, {0, 0}},
      {"40 km against 50 km: 25%", {900, 900}, {40000, 50000}, {5, 5}, {2, 0}},
      {"10 lights against 14", {900, 900}, {5000, 5000}, {10, 14}, {4, 0}},
      {"10 lights against 13", {900, 900}, {5000, 5000}, {10, 13}, {0, 0}},
      {"40 lights against 44: more than 10% needed", {900, 900}, {5000, 5000}, {40, 44}, {0, 0}},
      {"equal least values: the first", {2000, 2000, 2600}, {5000, 5000, 5000}, {5, 5, 5}, {1, 0, 0}},
      {"all three at once", {1000, 1500, 1500}, {9000, 13000, 13000}, {3, 9, 9}, {7, 0, 0}},
  };
  for (const Row& r : rows) {
    s.result.routeCount = static_cast<uint8_t>(r.time.size());
    for (size_t i = 0; i < r.time.size(); ++i) {
      s.schemes[i].time = r.time[i];
      s.schemes[i].length = r.length[i];
      s.schemes[i].chargeCount = r.lights[i];
      s.schemes[i].labelBits = 0xF0;
    }
    tmq_hc_rp_LabelRoutes(&s);
    for (size_t i = 0; i < r.time.size(); ++i)
      EXPECT_EQ(s.schemes[i].labelBits, r.bits[i]) << r.what << ", route " << i;
  }
}

// The first route is named by its kind, the others by their first label
// (each label name given once), else by their number.
TEST(RpAlternativeLabels, Names) {
  ModuleState m;
  TmqHcRpState& s = m.state;
  struct Row {
    uint32_t kind;
    bool highway;
    std::vector<uint32_t> bits;
    std::vector<std::u16string> names;
  };
  const Row rows[] = {
      {1, false, {0, 1, 0}, {u"推荐路线", u"时间较少", u"方案三"}},
      {2, true, {0, 2, 1}, {u"高速优先", u"距离较短", u"时间较少"}},
      {2, false, {0, 1, 1, 4}, {u"推荐路线", u"时间较少", u"方案三", u"红绿灯少"}},
      {8, false, {0, 0}, {u"距离优先", u"方案二"}},
      {16, false, {0, 3, 2}, {u"少走高速", u"时间较少", u"距离较短"}},
  };
  for (const Row& r : rows) {
    s.result.routeCount = static_cast<uint8_t>(r.bits.size());
    for (size_t i = 0; i < r.bits.size(); ++i) {
      s.schemes[i].attributes = r.kind | kSchemeValid;
      s.schemes[i].labelBits = r.bits[i];
    }
    tmq_hc_rp_NameRoutes(&s, r.highway);
    for (size_t i = 0; i < r.bits.size(); ++i)
      EXPECT_EQ(std::u16string(s.schemes[i].name), r.names[i]) << r.kind << ", route " << i;
  }
}

}  // namespace
