// The plan run: progress codes, the bound on the request's points, and plans
// that fail or are cancelled part-way leaving the previous route whole.
#include "rp/plan/planner.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"

namespace {

using road_data::DrawnEngine;

struct Progress {
  std::vector<int32_t> codes;
  TmqRpPlanner* cancel_at_leg_start = nullptr;
  static void record(void* self, int32_t code) {
    auto* p = static_cast<Progress*>(self);
    p->codes.push_back(code);
    if (code == kRpProgressLegStarted && p->cancel_at_leg_start != nullptr)
      tmq_rp_RequestCancel(p->cancel_at_leg_start);
  }
};

class Planning : public ::testing::Test {
 protected:
  void SetUp() override {
    // The street gh is entered only through a turn that is forbidden.
    d = std::make_unique<DrawnEngine>(drawn::DrawnMap(R"(
        a----b----c----g----h
        |         |
        d----e----f
    )",
                                                      "| nodes |\n| abc |\n| ad |\n| def |\n| cf |\n| cg |\n| gh |\n"
                                                      "no_straight_on c-g-h\n"));
    ASSERT_TRUE(d->engine);
    tmq_rp_InitRouteStore(&store, 2);
    ASSERT_EQ(tmq_rp_Init(&planner, &store), 0);
    planner.progress = &Progress::record;
    planner.progressContext = &progress;
  }
  TmqMapPoint at(char node) const {
    const mapc::MapPoint p = d->set.at(node);
    return {p.x, p.y};
  }
  TmqRpRequest request(char start, std::vector<char> points) const {
    TmqRpRequest r;
    r.start = at(start);
    for (char c : points) r.points.push_back(at(c));
    r.preferenceFlags = kRpFlagPlainLength;
    return r;
  }
  std::unique_ptr<DrawnEngine> d;
  TmqRouteStore store;
  TmqRpPlanner planner;
  Progress progress;
};

TEST_F(Planning, ProgressCodesOfAPlan) {
  const TmqRpRequest r = request('a', {'c', 'e'});
  ASSERT_EQ(tmq_rp_Plan(&planner, &r), 0);
  EXPECT_EQ(progress.codes, (std::vector<int32_t>{1, 3, 5, 4, 3, 5, 4, 2}));
  EXPECT_EQ(store.head.segmentCount, 2);
  EXPECT_EQ(store.head.planFlags, kRpFlagPlainLength);
  EXPECT_EQ(store.planOptions.preferenceFlags, kRpFlagPlainLength);
  EXPECT_GT(store.linksUsed, 1);
}

// More points than the copy holds (W + 1) are refused before anything is copied.
TEST_F(Planning, RequestBeyondWaypointLimitIsRefused) {
  const TmqRpRequest ok = request('a', {'b', 'c', 'e'});
  EXPECT_EQ(tmq_rp_CopyRequest(&planner, &ok), 0);
  const TmqRpRequest too_many = request('a', {'b', 'c', 'f', 'e'});
  EXPECT_EQ(tmq_rp_CopyRequest(&planner, &too_many), -1);
  EXPECT_EQ(planner.copy.points.size(), 3u);
  EXPECT_EQ(tmq_rp_Plan(&planner, &too_many), -1);
}

// A later leg that fails, or a cancel, leaves the previous route whole.
TEST_F(Planning, FailedOrCancelledPlanKeepsPreviousRoute) {
  const TmqRpRequest first = request('a', {'c'});
  ASSERT_EQ(tmq_rp_Plan(&planner, &first), 0);
  const int16_t links = store.linksUsed;
  const TmqRouteLink last = store.links[links - 1];

  progress.codes.clear();
  const TmqRpRequest unreachable = request('a', {'e', 'h'});
  EXPECT_EQ(tmq_rp_Plan(&planner, &unreachable), kRpNoRoute);
  // The failing leg reports "leg finished" before the plan reports failure.
  EXPECT_EQ(progress.codes, (std::vector<int32_t>{1, 3, 5, 4, 3, 4, 0}));
  EXPECT_EQ(store.valid, 1);
  EXPECT_EQ(store.linksUsed, links);
  EXPECT_EQ(store.links[links - 1].cellId, last.cellId);
  EXPECT_EQ(store.links[links - 1].linkIndex, last.linkIndex);

  progress.codes.clear();
  progress.cancel_at_leg_start = &planner;
  const TmqRpRequest again = request('a', {'e'});
  EXPECT_EQ(tmq_rp_Plan(&planner, &again), kRpCancelled);
  EXPECT_EQ(progress.codes, (std::vector<int32_t>{1, 3, 10, 10}));  // the leg's, then the plan's
  EXPECT_EQ(store.linksUsed, links);
  EXPECT_EQ(planner.search.cancel, 0);
}

// A cancel request left over from before (no search ran to consume it) does
// not abort the next plan.
TEST_F(Planning, CancelIsClearedPerPlan) {
  tmq_rp_RequestCancel(&planner);
  const TmqRpRequest r = request('a', {'e'});
  EXPECT_EQ(tmq_rp_Plan(&planner, &r), 0);
  EXPECT_EQ(store.head.segmentCount, 1);
  EXPECT_EQ(planner.search.cancel, 0);
}

TEST_F(Planning, Settings) {
  EXPECT_EQ(tmq_rp_SetTransitionPenalty(&planner, 30000), 1);
  EXPECT_EQ(planner.search.cost.transitionPenalty, 15000);
  EXPECT_EQ(tmq_rp_SetTransitionPenalty(&planner, -1), 0);
  const struct {
    TmqRpVehicle vehicle;
    uint8_t truck;
  } cases[] = {
      {{{0, 0, 300, 0}, 0, 8}, 1},
      {{{0, 0, 0, 0}, 0, 8}, 0},
      {{{0, 0, 300, 0}, 0, 1}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_rp_SetVehicle(&planner, &c.vehicle), 0);
    EXPECT_EQ(planner.search.cost.truck, c.truck);
  }
  EXPECT_EQ(planner.vehicle.dims[2], 30000);
  const TmqRpVehicle tall{{400, -400, 0, 0}, 0, 8};
  EXPECT_EQ(tmq_rp_SetVehicle(&planner, &tall), 0);
  EXPECT_EQ(planner.vehicle.dims[0], 32767);  // saturated, not wrapped
  EXPECT_EQ(planner.vehicle.dims[1], -32768);
  EXPECT_EQ(tmq_rp_SetVehicle(&planner, nullptr), -1);
  EXPECT_EQ(planner.search.cost.truck, 0);
}

}  // namespace
#endif
