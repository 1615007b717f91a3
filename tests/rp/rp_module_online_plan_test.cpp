// Online route planning against a fake route service that answers on a
// thread of its own, as the host's service does.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "rp_module_fixture.h"
#include "core/module_hooks.h"
#include "rp/module/plan_request.h"
#include "rp/module/route_options.h"
#include "util/byte_io.h"

namespace {

using rp_module_test::ModuleState;

// The fake service: each submitted plan is answered from its own thread with
// the scripted replies (none: the service stays silent).
struct FakeService {
  struct Reply {
    int32_t type;
    int32_t status;
    std::vector<std::array<uint8_t, 96>> routes;  // descriptors of 96 bytes: 88 are kept
  };
  std::vector<Reply> script;
  std::thread worker;
  uint32_t lastSerial = 0;
  std::atomic<int> stops{0};
  std::atomic<int> submits{0};
  TmqRouteVehicleProfile sentVehicle;
  std::vector<uint8_t> sentRecord;

  std::atomic<uint32_t> sentCode{0};

  static int32_t submit(void* self, const TmqRouteRequest* request, uint32_t serial, uint32_t code) {
    auto* f = static_cast<FakeService*>(self);
    f->sentVehicle = request->vehicle;
    f->sentCode = code;
    f->lastSerial = serial;
    ++f->submits;
    if (f->worker.joinable()) f->worker.join();
    f->worker = std::thread([f, serial] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (const Reply& r : f->script) {
        std::vector<uint8_t> records;
        for (const auto& d : r.routes) records.insert(records.end(), d.begin(), d.end());
        TmqOnlineReply reply;
        reply.serial = serial;
        reply.status = r.status;
        reply.recordCount = static_cast<int32_t>(r.routes.size());
        reply.recordSize = 96;
        reply.records = records.empty() ? nullptr : records.data();
        for (int k = 0; k < kReplyInfoSize; ++k) reply.info[k] = static_cast<uint8_t>(k + r.status);
        tmq_hc_rp_OnlineReply(r.type, &reply);
      }
    });
    return 0;
  }
  static void stop(void* self, int32_t how) {
    if (how == 3) ++static_cast<FakeService*>(self)->stops;
  }
  static int32_t request(void* self, const uint8_t* record, int32_t size, uint8_t*, int32_t*) {
    static_cast<FakeService*>(self)->sentRecord.assign(record, record + size);
    return 0;
  }
  TmqOnlineService table() {
    TmqOnlineService t;
    t.context = this;
    t.submitPlan = submit;
    t.stop = stop;
    t.submitRequest = request;
    return t;
  }
  ~FakeService() {
    if (worker.joinable()) worker.join();
  }
};

std::array<uint8_t, 96> descriptor(int32_t id, uint32_t word52) {
  std::array<uint8_t, 96> d{};
  wr_i32(d.data() + online_descriptor::kRouteId, id);
  wr_u32(d.data() + online_descriptor::kWord52, word52);
  return d;
}

class RpOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = fake_.table();
    tmq_hc_rp_SetOnlineService(&table_);
    tmq_hc_rp_SetOnlineTimeout(2000);
    ASSERT_EQ(tmq_hc_rp_SetOnlineMode(1), 0);
  }
  void TearDown() override {
    if (fake_.worker.joinable()) fake_.worker.join();
    tmq_hc_rp_SetOnlineMode(0);
    tmq_hc_rp_SetOnlineService(nullptr);
  }
  ModuleState module_;
  FakeService fake_;
  TmqOnlineService table_;
};

TEST_F(RpOnline, AnswersAreMappedToPlanCodes) {
  struct Case {
    const char* what;
    std::vector<FakeService::Reply> script;
    int32_t expected;
    int32_t routes;
  };
  const std::vector<Case> cases = {
      {"two routes", {{0, 0, {descriptor(4711, 1), descriptor(4712, 0)}}}, 0, 2},
      {"a point fault", {{0, 104, {}}}, 10, 0},
      {"a later point fault", {{0, 110, {}}}, 67, 0},
      {"complete without a route", {{1, 0, {}}}, kOnlineNoRoute, 0},
      {"parts first, then the end", {{3, 0, {descriptor(9, 0)}}, {2, 5, {}}}, 5, 1},
      {"the service's own code", {{0, 250, {}}}, 250, 0},
  };
  for (const Case& c : cases) {
    fake_.script = c.script;
    EXPECT_EQ(tmq_hc_rp_RunOnlinePlan(&module_.state, true), c.expected) << c.what;
    if (fake_.worker.joinable()) fake_.worker.join();
    EXPECT_EQ(tmq_hc_rp_ReceivedRouteCount(), c.routes) << c.what;
  }
  // The last answer with routes: their identifiers and flags by number.
  fake_.script = cases[0].script;
  ASSERT_EQ(tmq_hc_rp_RunOnlinePlan(&module_.state, true), 0);
  fake_.worker.join();
  EXPECT_EQ(tmq_hc_rp_GetRouteId(1), 4711);
  EXPECT_EQ(tmq_hc_rp_GetRouteId(2), 4712);
  EXPECT_EQ(tmq_hc_rp_GetRouteId(3), 0);
  EXPECT_EQ(tmq_hc_rp_GetRouteFlag(1), 1);
  EXPECT_EQ(tmq_hc_rp_GetRouteFlag(2), 0);
  uint8_t info[kReplyInfoSize] = {};
  ASSERT_NE(tmq_hc_rp_GetReplyInfo(info, kReplyInfoSize), nullptr);
  EXPECT_EQ(info[35], 35);
  EXPECT_EQ(tmq_hc_rp_GetReplyInfo(info, kReplyInfoSize - 1), nullptr);
  EXPECT_EQ(tmq_hc_rp_NoOp(), -1);
}

TEST_F(RpOnline, SilenceTimesOutAndALateAnswerChangesNothing) {
  tmq_hc_rp_SetOnlineTimeout(50);
  fake_.script.clear();
  EXPECT_EQ(tmq_hc_rp_RunOnlinePlan(&module_.state, true), kOnlineTimedOut);
  EXPECT_EQ(fake_.stops.load(), 1);
  // The answer to that request arrives after all: it is not the current one
  // once the next request went out.
  fake_.worker.join();
  const uint32_t late = fake_.lastSerial;
  fake_.script = {{0, 0, {descriptor(77, 0)}}};
  ASSERT_EQ(tmq_hc_rp_RunOnlinePlan(&module_.state, true), 0);
  fake_.worker.join();
  TmqOnlineReply stale;
  stale.serial = late;
  stale.status = 104;
  EXPECT_EQ(tmq_hc_rp_OnlineReply(0, &stale), -1);
  EXPECT_EQ(tmq_hc_rp_GetRouteId(1), 77);
  EXPECT_EQ(tmq_hc_rp_OnlineReply(0, nullptr), kRpmBadArgument);
}

// A cancel from another thread ends the wait for an answer that is not coming:
// the service is told to stop, the run ends with 73, and the answer that
// arrives afterwards is ignored.
TEST_F(RpOnline, CancelEndsTheWaitForAnAnswer) {
  tmq_hc_rp_SetOnlineTimeout(60000);
  fake_.script.clear();
  std::atomic<int32_t> result{-100};
  std::thread planning([&] { result = tmq_hc_rp_RunOnlinePlan(&module_.state, true); });
  for (int i = 0; i < 60000 && fake_.submits.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(fake_.submits.load(), 1);
  EXPECT_EQ(tmq_hc_rp_CancelPlan(), 0);
  planning.join();
  EXPECT_EQ(result.load(), kOnlineNoRoute);
  EXPECT_EQ(fake_.stops.load(), 1);
  fake_.worker.join();
  TmqOnlineReply late;
  late.serial = fake_.lastSerial;
  late.status = 0;
  EXPECT_EQ(tmq_hc_rp_OnlineReply(0, &late), -1);
  // Nothing in flight: a cancel changes nothing.
  EXPECT_EQ(tmq_hc_rp_CancelPlan(), 0);
  EXPECT_EQ(fake_.stops.load(), 1);
}

TEST_F(RpOnline, MissingDimensionsComeFromTheAlternateVehicle) {
  TmqHcRpState& s = module_.state;
  s.request.vehicle.dims[2] = 0;
  s.request.vehicle.dims[3] = 1;
  wr_i16(s.altVehicleRecord + 4, 35);
  wr_i16(s.altVehicleRecord + 6, 42);
  fake_.script = {{0, 0, {}}};
  ASSERT_EQ(tmq_hc_rp_RunOnlinePlan(&s, true), 0);
  EXPECT_EQ(fake_.sentVehicle.dims[2], 35);
  EXPECT_EQ(fake_.sentVehicle.dims[3], 42);
  EXPECT_EQ(s.request.vehicle.dims[2], 0);  // the request keeps its own
  EXPECT_EQ(s.request.vehicle.dims[3], 1);
}

// The request code the service receives carries the vehicle kind, plan
// option 0x20 and route following's two planning switches (both on while
// route following is absent, as its start-up leaves them).
TEST_F(RpOnline, RequestCodeCarriesThePlanningSwitches) {
  TmqModuleHooks saved = *tmq_hc_Hooks();
  static uint32_t list_flags = 0;
  struct Case {
    const char* what;
    bool following;
    uint32_t list;
    uint16_t vehicleKind;
    bool option20;
    uint32_t code;
  };
  const Case cases[] = {
      {"route following absent", false, 0, 0, false, 0xF8F7},
      {"both switches off", true, 0, 0, false, 0x18F7},
      {"first switch", true, kListFlagPlanSwitch1, 0, false, 0x78F7},
      {"second switch", true, kListFlagPlanSwitch2, 0, false, 0xB8F7},
      {"a truck with option 0x20", true, 0, 8, true, 0x1EF7},
  };
  TmqHcRpState& s = module_.state;
  for (const Case& c : cases) {
    list_flags = c.list;
    tmq_hc_Hooks()->routeListFlags = c.following ? +[] { return list_flags; } : nullptr;
    s.request.vehicle.kind = c.vehicleKind;
    s.flags = c.option20 ? (s.flags | kRpfOption20) : (s.flags & ~kRpfOption20);
    EXPECT_EQ(tmq_hc_rp_OnlineRequestCode(s), c.code) << c.what;
    fake_.script = {{0, 0, {}}};
    ASSERT_EQ(tmq_hc_rp_RunOnlinePlan(&s, true), 0) << c.what;
    if (fake_.worker.joinable()) fake_.worker.join();
    EXPECT_EQ(fake_.sentCode.load(), c.code) << c.what;
  }
  *tmq_hc_Hooks() = saved;
}

// Online, routes come from the data set the service names in its first
// route; without a name the engine's data set stands, or an empty text when
// the caller asks for the service's only.
TEST_F(RpOnline, DataSetNameFollowsTheService) {
  TmqHcRpState& s = module_.state;
  s.dataSetName = "SHATIN";
  struct Case {
    const char* what;
    std::string sent;
    std::string named;  // flag 0
    std::string only;   // flag 1
  };
  const std::string long_name(40, 'N');
  const Case cases[] = {
      {"a name", "HK-ONLINE", "HK-ONLINE", "HK-ONLINE"},
      {"a name filling its field", long_name, long_name.substr(0, 32), long_name.substr(0, 32)},
      {"no name", "", "SHATIN", ""},
  };
  for (const Case& c : cases) {
    auto d = descriptor(1, 0);
    // The field is 32 bytes; a longer name runs into the next field unterminated.
    for (size_t k = 0; k < c.sent.size() && 20 + k < 52; ++k) d[20 + k] = static_cast<uint8_t>(c.sent[k]);
    fake_.script = {{0, 0, {d}}};
    ASSERT_EQ(tmq_hc_rp_RunOnlinePlan(&s, true), 0) << c.what;
    if (fake_.worker.joinable()) fake_.worker.join();
    EXPECT_EQ(tmq_hc_rp_GetDataSetName(0), c.named) << c.what;
    EXPECT_EQ(tmq_hc_rp_GetDataSetName(1), c.only) << c.what;
  }
  ASSERT_EQ(tmq_hc_rp_SetOnlineMode(0), 0);
  EXPECT_EQ(tmq_hc_rp_GetDataSetName(1), "SHATIN");
}

TEST_F(RpOnline, RequestRecordCarriesAvoidPointsThenRoadIds) {
  std::vector<TmqPlanPoint> avoid(6);
  for (int i = 0; i < 6; ++i) avoid[i].x = 410000000 + i, avoid[i].y = 80000000 + i;
  const uint32_t roads[] = {0, 501, 0, 502, 0, 503};
  TmqPlanPoint start{410100000, 80100000}, destination{410200000, 80200000};
  TmqPlanPoint via{410150000, 80150000};
  TmqOnlineParams p;
  p.start = &start;
  p.destination = &destination;
  p.waypoints = &via;
  p.waypointCount = 1;
  p.avoidPoints = avoid.data();
  p.avoidCount = 6;
  p.roadItems = roads;
  p.roadItemCount = 3;
  p.options = (16u << 4) | 2u | 4u;
  uint8_t out[64];
  int32_t size = sizeof out;
  ASSERT_EQ(tmq_hc_rp_SendOnlineRequest(&p, out, &size), 0);
  namespace r = online_request;
  ASSERT_EQ(fake_.sentRecord.size(), static_cast<size_t>(r::kSize));
  const uint8_t* b = fake_.sentRecord.data();
  EXPECT_EQ(rd_u32(b + r::kAreaCount), 9u);
  EXPECT_EQ(rd_i32(b + r::kAreaItems + 5 * r::kAreaItemSize), 410000005);
  EXPECT_EQ(rd_u32(b + r::kAreaItems + 6 * r::kAreaItemSize + 8), 501u);
  EXPECT_EQ(rd_u32(b + r::kAreaItems + 8 * r::kAreaItemSize + 8), 503u);
  EXPECT_EQ(rd_i32(b + r::kAreaItems + 8 * r::kAreaItemSize), 0);
  EXPECT_EQ(rd_u32(b + r::kPointCount), 2u);
  EXPECT_EQ(rd_i32(b + r::kRoutePoints + 8), 410200000);  // the destination after the waypoint
  EXPECT_EQ(rd_u32(b + r::kCode), 0x18F7u | 0x400u);
  EXPECT_EQ(rd_u32(b + r::kKind), 16u);
  EXPECT_EQ(rd_u32(b + r::kKindBits), 1u | 2u | 16u);
  EXPECT_EQ(rd_u32(b + r::kTransition), 30000u);
  EXPECT_EQ(rd_u32(b + r::kTail), 1u);
  size = 0;
  EXPECT_EQ(tmq_hc_rp_SendOnlineRequest(&p, out, &size), kRpmBadArgument);
  tmq_hc_rp_SetOnlineService(nullptr);
  size = 64;
  EXPECT_EQ(tmq_hc_rp_SendOnlineRequest(&p, out, &size), kRpmNoHmiState);
}

TEST_F(RpOnline, ModeSwitchWaitsForNoRoute) {
  TmqHcRpState& s = module_.state;
  EXPECT_EQ(tmq_hc_rp_GetOnlineMode(), 1);
  s.store.valid = 1;
  EXPECT_EQ(tmq_hc_rp_SetOnlineMode(0), -1);
  s.store.valid = 0;
  EXPECT_EQ(tmq_hc_rp_SetOnlineMode(0), 0);
  EXPECT_EQ(tmq_hc_rp_GetOnlineMode(), 0);
  // Offline the route readers answer 0 and replies are refused.
  EXPECT_EQ(tmq_hc_rp_GetRouteId(1), 0);
  TmqOnlineReply reply;
  EXPECT_EQ(tmq_hc_rp_OnlineReply(0, &reply), -1);
}

}  // namespace
