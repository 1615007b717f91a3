// Hand-over of a plan to an outside route service (a fake one that keeps the
// record it was given): the record's fields, the limits on points and area
// items, and a plan that neither touches the route nor sends progress.
#include "rp/plan/route_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/byte_io.h"

namespace {

struct FakeService {
  TmqRpRouteService service;
  TmqRpRouteServiceOps ops;
  std::vector<uint8_t> record;
  int32_t answer = 0x1234;
  int32_t calls = 0;
  static inline FakeService* current = nullptr;
  FakeService() {
    ops.plan = &plan;
    service.ops = &ops;
    current = this;
  }
  static int32_t plan(TmqRpRouteService* s, uint8_t* record) {
    FakeService* self = current;
    EXPECT_EQ(s, &self->service);
    self->record.assign(record, record + rp_service::kSize);
    ++self->calls;
    return self->answer;
  }
};

struct ServiceTest : ::testing::Test {
  void SetUp() override {
    tmq_rp_InitRouteStore(&store, 2);
    ASSERT_EQ(tmq_rp_Init(&planner, &store), 0);
  }
  TmqRouteStore store;
  TmqRpPlanner planner;
  FakeService fake;
};

TEST_F(ServiceTest, RecordFields) {
  TmqRpRequest r;
  r.start = {-5, 7};
  for (int i = 0; i < 200; ++i) r.points.push_back({i, -i});
  r.preferenceFlags = 0x3F;
  r.option1 = 0x11, r.option2 = 0x22;
  r.routeSetRequest = 3;
  r.avoidRecords = {{1, 100, 200}, {9, 1, 2}, {1, 300, 400}};
  const TmqRpVehicle v{{1, 0, 0, 0}, 0x40, 8};
  ASSERT_EQ(tmq_rp_SetVehicle(&planner, &v), 0);
  // Dimensions as the request copy holds them (x 100).
  const int16_t held[4] = {250, -250, 0, 399};
  std::copy(held, held + 4, planner.vehicle.dims);
  std::vector<uint8_t> rec(rp_service::kSize, 0xAA);
  ASSERT_EQ(tmq_rp_BuildServiceRequest(&planner, &r, rec.data()), 0);
  using namespace rp_service;
  EXPECT_EQ(rd_u32(&rec[kMagic0]), 2003u);
  EXPECT_EQ(rd_u32(&rec[kMagic1]), 28120u);
  EXPECT_EQ(rd_u32(&rec[kMagic2]), 3u);
  EXPECT_EQ(rd_i32(&rec[kStartX]), -5);
  EXPECT_EQ(rd_i16(&rec[kRouteSetRequest]), 3);
  EXPECT_EQ(rd_u32(&rec[kTransitionPenalty]), 30000u);
  EXPECT_EQ(rd_u32(&rec[kPointCount]), 128u);  // 200 points pass as 128
  EXPECT_EQ(rd_i32(&rec[kPoints + kPointSize * 127 + 4]), -127);
  EXPECT_EQ(rd_u32(&rec[kPreferenceFlags]), 0x3Bu);  // bit 2 is not passed on
  EXPECT_EQ(rd_u32(&rec[kOption2]), 0x22u);
  const int16_t dims[4] = {2, -2, 0, 3};  // stored x 100, passed / 100 toward zero
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rd_i16(&rec[kDimensions + 2 * k]), dims[k]) << k;
  EXPECT_EQ(rd_u32(&rec[kVehicleFlags]), 0x40u);
  EXPECT_EQ(rd_u16(&rec[kVehicleKind]), 8u);
  EXPECT_EQ(rd_u32(&rec[kAreaItemCount]), 2u);  // kinds 1 and 2 only; slot 1 stays empty
  EXPECT_EQ(rd_i32(&rec[kAreaItems + kAreaItemSize * 2]), 300);
  EXPECT_EQ(rd_i32(&rec[kAreaItems + kAreaItemSize * 1]), 0);
  EXPECT_EQ(rd_u32(&rec[kFlag]), 0u);
  // A planner avoid list passes no area items.
  r.plannerAvoidList = true;
  ASSERT_EQ(tmq_rp_BuildServiceRequest(&planner, &r, rec.data()), 0);
  EXPECT_EQ(rd_u32(&rec[kAreaItemCount]), 0u);
  EXPECT_EQ(tmq_rp_ServiceRelay(0, rec.data()), 0);
  EXPECT_EQ(tmq_rp_ServiceRelay(0, nullptr), -1);
}

// With a service attached a plan returns the service's status and leaves the
// route and the progress callback alone; detached, delegation refuses.
TEST_F(ServiceTest, PlanHandsOverAndLeavesRoute) {
  std::vector<int32_t> codes;
  planner.progress = [](void* c, int32_t code) { static_cast<std::vector<int32_t>*>(c)->push_back(code); };
  planner.progressContext = &codes;
  TmqRpRequest r;
  r.start = {1, 2};
  r.points = {{3, 4}, {5, 6}};
  EXPECT_EQ(tmq_rp_DelegatePlan(&planner, &r, 1, -1, 0, kRpServiceCodePlan, &tmq_rp_ServiceRelay), -1);
  ASSERT_EQ(tmq_rp_AttachRouteService(&planner, &fake.service), 0);
  store.valid = 1;
  store.head.segmentCount = 1;
  EXPECT_EQ(tmq_rp_Plan(&planner, &r), 0x1234);
  EXPECT_EQ(fake.calls, 1);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(store.valid, 1);
  EXPECT_EQ(store.head.segmentCount, 1);
  using namespace rp_service;
  EXPECT_EQ(rd_u32(&fake.record[kServiceCode]), 215u);
  EXPECT_EQ(rd_i16(&fake.record[kPositionValue]), -1);
  EXPECT_EQ(rd_u32(&fake.record[kFlag]), 1u);
  EXPECT_EQ(rd_u32(&fake.record[kPointCount]), 2u);
  EXPECT_EQ(rd_i32(&fake.record[kPoints + kPointSize]), 5);
  ASSERT_EQ(tmq_rp_AttachRouteService(&planner, nullptr), 0);
  TmqRpRouteServiceOps no_plan;
  TmqRpRouteService broken{&no_plan};
  tmq_rp_AttachRouteService(&planner, &broken);
  EXPECT_EQ(tmq_rp_DelegatePlan(&planner, &r, 1, -1, 0, kRpServiceCodePlan, nullptr), -1);
  EXPECT_EQ(tmq_rp_AttachRouteService(nullptr, nullptr), -1);
}

}  // namespace
