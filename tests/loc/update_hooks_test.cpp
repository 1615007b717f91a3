// The per-fix location update's calls into route following, the voice prompts and
// the user-data stores (through fakes installed as its hooks), the speed warning,
// the nearby-road choice after a fired re-plan test, and the positioning resets.
#include "loc/module/update_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "core/routes/route_catalog.h"
#include "loc/engine/loc_resets.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"
#include "loc/module/nearby_choice.h"
#include "platform/clock.h"
#include "platform/script.h"
#include "platform/sync.h"
#include "support/gps_input.h"

namespace {

constexpr uint32_t kDegree = 3600000;
constexpr int32_t kX = 114 * kDegree;
constexpr int32_t kY = 22 * kDegree + kDegree / 2;

using navi_test::gps_input;

// The modules the update calls, as a log of calls in order.
struct Fake {
  std::vector<std::string> calls;
  uint16_t route_valid = 1;
  std::vector<uint16_t> valid_seen_by_step;  // the valid flag while the guidance lock was held
  int32_t track = -1;
  int replan = 0;
  bool can_play = true;
  std::vector<std::pair<int32_t, int32_t>> prompts;
  int follow_result = 7;

  static Fake& of(void* ctx) { return *static_cast<Fake*>(ctx); }
  TmqLocUpdateHooks Hooks() {
    TmqLocUpdateHooks h;
    h.ctx = this;
    h.lock_route = [](void* c) { of(c).calls.push_back("lock_route"); };
    h.unlock_route = [](void* c) { of(c).calls.push_back("unlock_route"); };
    h.route_valid = [](void* c) { return of(c).route_valid; };
    h.set_route_valid = [](void* c, uint16_t v) {
      of(c).calls.push_back("set_valid " + std::to_string(v));
      of(c).route_valid = v;
    };
    h.lock_guidance = [](void* c) { of(c).calls.push_back("lock_guidance"); };
    h.unlock_guidance = [](void* c) { of(c).calls.push_back("unlock_guidance"); };
    h.traffic_update = [](void* c) { of(c).calls.push_back("traffic"); };
    h.follow_route = [](void* c, int32_t a, int32_t b) {
      of(c).calls.push_back("follow " + std::to_string(a) + "," + std::to_string(b));
      return of(c).follow_result;
    };
    h.replan_due = [](void* c, const TmqLocOutput*) {
      of(c).calls.push_back("replan");
      return of(c).replan;
    };
    h.hold_voice = [](void* c) { of(c).calls.push_back("hold_voice"); };
    h.release_voice = [](void* c) { of(c).calls.push_back("release_voice"); };
    h.voice_can_play = [](void* c, int32_t, int32_t) { return of(c).can_play ? 1 : 0; };
    h.voice_enqueue = [](void* c, int32_t kind, int32_t phrase) {
      of(c).calls.push_back("prompt " + std::to_string(phrase));
      of(c).prompts.emplace_back(kind, phrase);
    };
    h.current_track = [](void* c) { return of(c).track; };
    h.record_track = [](void* c, const TmqLocOutput*) { of(c).calls.push_back("record_track"); };
    h.check_off_track = [](void* c, const TmqLocOutput*) { of(c).calls.push_back("off_track"); };
    h.check_reminders = [](void* c) { of(c).calls.push_back("reminders"); };
    return h;
  }
  bool Called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
  int Count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
  // Position of the first call named name, -1 none.
  int At(const std::string& name) const {
    auto it = std::find(calls.begin(), calls.end(), name);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
  }
};

class UpdateHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::install_fake_clock(100000, 1772800000000);
    pos_ = std::make_unique<TmqLocState>();
    L_ = std::make_unique<TmqHcLocState>();
    ASSERT_EQ(tmq_hc_loc_Init(L_.get(), pos_.get(), TMQ_CF_NO_WORKER, ""), 0);
    tmq_hc_loc_SetState(L_.get());
    const TmqLocUpdateHooks h = fake_.Hooks();
    tmq_hc_loc_SetUpdateHooks(&h);
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  }
  void TearDown() override {
    tmq_hc_loc_SetUpdateHooks(nullptr);
    tmq_hc_SetCatalogMode(0);
    tmq_hc_loc_Uninit(L_.get());
    tmq_hc_loc_SetState(nullptr);
    plat::uninstall_fake_clock();
  }
  int Fix(int i, uint32_t* status, int32_t knots3600 = 36000) {
    const TmqLocInput in = gps_input(kX + i * 1200, kY, 120000 + i, knots3600);
    EXPECT_EQ(tmq_hc_loc_PushInput(&L_->input, &in, nullptr), 0);
    plat::fake_clock_advance(1000);
    return tmq_hc_loc_UpdateLocked(status);
  }
  void DriveUntilAccepted() {
    uint32_t status = 0;
    for (int i = 0; i < 30 && !(L_->input.flags & kLocFlagAccepted); ++i) Fix(i, &status);
    ASSERT_NE(L_->input.flags & kLocFlagAccepted, 0u);
    next_ = 30;
  }

  Fake fake_;
  std::unique_ptr<TmqLocState> pos_;
  std::unique_ptr<TmqHcLocState> L_;
  int next_ = 0;
};

// Without a history track: the route-record lock spans the update, the voice queue
// is held around route following, the track records before route following runs,
// the re-plan test follows it, and the first traffic update runs once.
TEST_F(UpdateHooks, DrivingFixCallsInOrder) {
  DriveUntilAccepted();
  fake_.calls.clear();
  uint32_t status = 0;
  const int r = Fix(next_++, &status);
  const auto& c = fake_.calls;
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front(), "lock_route");
  EXPECT_EQ(c.back(), "unlock_route");
  EXPECT_EQ(r, fake_.follow_result);
  const int hold = fake_.At("hold_voice"), release = fake_.At("release_voice");
  const int record = fake_.At("record_track"), follow = fake_.At("follow 1,1"), replan = fake_.At("replan");
  ASSERT_GE(hold, 0);
  EXPECT_LT(hold, record);
  EXPECT_LT(record, follow);
  EXPECT_LT(follow, replan);
  EXPECT_LT(replan, release);
  EXPECT_TRUE(fake_.Called("reminders"));
  EXPECT_LT(fake_.At("reminders"), release);
  EXPECT_FALSE(fake_.Called("off_track"));
  EXPECT_FALSE(fake_.Called("set_valid 0"));  // no track: the route stays visible
  EXPECT_EQ(status & 0x1Eu, 0u);              // no re-plan fired
  fake_.calls.clear();
  Fix(next_++, &status);
  EXPECT_FALSE(fake_.Called("traffic"));  // only on the first accepted step
}

// Every fix the update takes from the GPS queue is journaled with the engine's
// matched position after it; an update without a new fix journals nothing.
TEST_F(UpdateHooks, EveryConsumedFixIsJournaledWithTheMatchedPosition) {
  DriveUntilAccepted();
  plat::journal_start(nullptr);
  uint32_t status = 0;
  const int fix = next_++;
  Fix(fix, &status, 36000);  // 10 knots
  EXPECT_EQ(tmq_hc_loc_UpdateLocked(&status), kLocResultNothingNew);
  const std::vector<plat::JournalEvent> events = plat::journal_events();
  plat::journal_stop();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "fix");
  const TmqLocOutput& m = L_->matched.output;
  ASSERT_TRUE(m.x != 0 || m.y != 0) << "the drive has a position";
  // No map is open: the position lies on no road.
  ASSERT_LE(m.linkId, 0);
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "\"lat\":22.500000,\"lon\":%.6f,\"speed\":18.52,\"matched_lat\":%.6f,\"matched_lon\":%.6f,"
                "\"matched\":false,\"on_route\":false,\"reroute\":%s",
                (kX + fix * 1200) / 3600000.0, m.y / 3600000.0, m.x / 3600000.0,
                (m.status & kOutReroute) != 0 ? "true" : "false");
  EXPECT_EQ(events[0].fields, expected);
}

// "matched" says whether positioning put the fix on a road (a link of a cell),
// whatever the match kind; "on_route" whether that road is a link of the route.
TEST(FixJournal, MatchedMeansOnARoadAndOnRouteMeansARouteLink) {
  struct Case {
    int16_t link;
    int32_t cell;
    uint32_t kindClass;  // 1 route link, 2, 3 another road
    bool matched, onRoute;
  } const cases[] = {
      {-1, 0, 0, false, false},  // no road
      {0, 0, 0, false, false},
      {12, 0, 3, false, false},  // a link without its cell names no road
      {-1, 4718, 1, false, false},
      {12, 4718, 3, true, false},  // another road: matched, off the route
      {12, 4718, 2, true, false},
      {12, 4718, 0, true, false},
      {12, 4718, 1, true, true},  // a link of the route
  };
  TmqGpsFix fix{};
  fix.x = kX;
  fix.y = kY;
  for (const Case& c : cases) {
    TmqLocOutput out{};
    out.x = kX + 100;
    out.y = kY;
    out.linkId = c.link;
    out.cellId = c.cell;
    out.status = (c.kindClass << kOutKindShift) | kOutReroute;
    const std::string fields = tmq_hc_loc_FixJournalFields(fix, out);
    const std::string want = std::string("\"matched\":") + (c.matched ? "true" : "false") +
                             ",\"on_route\":" + (c.onRoute ? "true" : "false") + ",\"reroute\":true";
    EXPECT_NE(fields.find(want), std::string::npos)
        << "link " << c.link << " cell " << c.cell << " class " << c.kindClass << ": " << fields;
  }
}

TEST_F(UpdateHooks, TrafficUpdateRunsOnceOverTheDrive) {
  DriveUntilAccepted();
  uint32_t status = 0;
  for (int i = 0; i < 3; ++i) Fix(next_++, &status);
  EXPECT_EQ(fake_.Count("traffic"), 1);
}

// A current history track hides the route from positioning under the guidance lock
// and gives it back, also when the step finds nothing new; no track is recorded.
TEST_F(UpdateHooks, HistoryTrackHidesTheRouteDuringTheStep) {
  DriveUntilAccepted();
  fake_.track = 3;
  fake_.route_valid = 1;
  fake_.calls.clear();
  uint32_t status = 0;
  Fix(next_++, &status);
  const std::vector<std::string> head(fake_.calls.begin() + 1, fake_.calls.begin() + 4);
  EXPECT_EQ(head, (std::vector<std::string>{"lock_guidance", "set_valid 0", "unlock_guidance"}));
  const int restore = fake_.At("set_valid 1");
  ASSERT_GE(restore, 0);
  EXPECT_LT(restore, fake_.At("hold_voice"));
  EXPECT_EQ(fake_.route_valid, 1);
  EXPECT_FALSE(fake_.Called("record_track"));
  EXPECT_FALSE(fake_.Called("replan"));
  EXPECT_TRUE(fake_.Called("follow 1,1"));

  fake_.calls.clear();
  EXPECT_EQ(tmq_hc_loc_UpdateLocked(&status), kLocResultNothingNew);
  EXPECT_TRUE(fake_.Called("set_valid 0"));
  EXPECT_TRUE(fake_.Called("set_valid 1"));
  EXPECT_EQ(fake_.route_valid, 1);
  EXPECT_FALSE(fake_.Called("hold_voice"));
}

// With a track current and five steady speeds in 21..300 km/h the off-track check
// runs before route following.
TEST_F(UpdateHooks, OffTrackCheckAfterFiveSteadySpeeds) {
  DriveUntilAccepted();
  fake_.track = 0;
  uint32_t status = 0;
  constexpr int32_t k90Kmh = 174946;  // knots x 3600
  for (int i = 0; i < 4; ++i) Fix(next_++, &status, k90Kmh);
  EXPECT_FALSE(fake_.Called("off_track"));
  fake_.calls.clear();
  Fix(next_++, &status, k90Kmh);
  ASSERT_GE(fake_.At("off_track"), 0);
  EXPECT_LT(fake_.At("off_track"), fake_.At("follow 1,1"));
}

// The re-plan test firing sets status bit 1 and the nearby-road choice fills bits
// 2-4 from the roads positioning lists (kinds 0, 6 and 2: the main road of a
// parallel pair, then its side road).
TEST_F(UpdateHooks, ReplanFiringRunsTheNearbyChoice) {
  DriveUntilAccepted();
  TmqLocMatchSeam seam;
  seam.nearby_roads = [](void*, TmqLocState*, TmqLocNearbyRoads* answer, int) {
    const uint8_t kinds[3] = {0, 6, 2};
    for (int i = 0; i < 3; ++i) {
      answer->roads[i].link = static_cast<int16_t>(10 + i);
      answer->roads[i].link_kind = kinds[i];
      answer->roads[i].dir_bits = 1;
      answer->roads[i].list_index = static_cast<int16_t>(i);
    }
    return 3;
  };
  const TmqLocMatchSeam* saved = pos_->seam;
  pos_->seam = &seam;
  fake_.replan = 1;
  uint32_t status = 0xFFFFFF00u;
  Fix(next_++, &status);
  pos_->seam = saved;
  EXPECT_NE(status & 2u, 0u);
  EXPECT_EQ((status >> 2) & 7u, static_cast<uint32_t>(kNearbyParallelMain));
  EXPECT_EQ(status & 0xFFFFFF00u, 0xFFFFFF00u);  // bits above 4 untouched
  EXPECT_EQ(L_->nearby.first, 1);
  EXPECT_EQ(L_->nearby.second, 2);
  EXPECT_EQ(L_->nearby.roads[1].second & 0xFFFFu, 11u);
  fake_.replan = 0;
  Fix(next_++, &status);
  EXPECT_EQ(status & 0x1Eu, 0u);
}

// The host road service's answer: another request's answer is ignored; phase 0
// copies at most five roads; the call without roads ends the answer.
TEST_F(UpdateHooks, HostRoadServiceAnswer) {
  tmq_hc_loc_SetNearbyRoadService([](const TmqNearbyRequest*, TmqNearbyAnswerFn, void*, int32_t*) { return 0; });
  tmq_hc_loc_SetNearbyRoadWait(500);
  TmqHcNearbyRoad roads[7] = {};
  for (int i = 0; i < 7; ++i) roads[i].kind = static_cast<uint8_t>(i);
  L_->nearby.requestId = 4;
  tmq_hc_loc_OnNearbyRoads(0, nullptr, roads, sizeof(TmqHcNearbyRoad), 7, 5);
  EXPECT_EQ(L_->nearby.count, 0);
  // Entries closer together than a road record would be read past the answer: refused.
  tmq_hc_loc_OnNearbyRoads(0, nullptr, roads, 40, 7, 4);
  EXPECT_EQ(L_->nearby.count, 0);
  // A name without its terminator is cut at the record's end.
  for (char16_t& ch : roads[0].name) ch = u'x';
  tmq_hc_loc_OnNearbyRoads(0, nullptr, roads, sizeof(TmqHcNearbyRoad), 7, 4);
  EXPECT_EQ(L_->nearby.count, 5);
  EXPECT_EQ(L_->nearby.roads[4].kind, 4);
  EXPECT_EQ(L_->nearby.roads[4].index, 4);
  EXPECT_EQ(L_->nearby.roads[0].name[31], 0);
  EXPECT_FALSE(plat::event_is_signalled(L_->nearby.event));
  tmq_hc_loc_OnNearbyRoads(1, nullptr, nullptr, 0, 0, 4);
  EXPECT_TRUE(plat::event_is_signalled(L_->nearby.event));
}

// Simulated drive: route following (0, 1) and the reminders with the voice queue
// held; the matched position is not touched.
TEST_F(UpdateHooks, SimulatedDriveFollowsTheRoute) {
  tmq_hc_loc_SetNavigationMode(kNavModeSimulated);
  const TmqLocOutput before = L_->matched.output;
  fake_.calls.clear();
  EXPECT_EQ(tmq_hc_loc_Update(nullptr), fake_.follow_result);
  EXPECT_EQ(fake_.calls, (std::vector<std::string>{"hold_voice", "follow 0,1", "reminders", "release_voice"}));
  EXPECT_EQ(std::memcmp(&before, &L_->matched.output, sizeof before), 0);
}

// Route following off (input mode 3): no route following, re-plan or speed check.
TEST_F(UpdateHooks, RouteFollowingOff) {
  DriveUntilAccepted();
  ASSERT_EQ(tmq_hc_loc_SetInputMode(L_.get(), 3), 0);
  fake_.calls.clear();
  uint32_t status = 0;
  Fix(next_++, &status);
  EXPECT_FALSE(fake_.Called("follow 1,1"));
  EXPECT_FALSE(fake_.Called("replan"));
  EXPECT_FALSE(fake_.Called("reminders"));
  EXPECT_TRUE(fake_.Called("record_track"));
}

// The GPS prompt (phrase 320, kind 11) with route option bit 13 and a valid fix;
// the track recording off (flag bit 14) records nothing.
TEST_F(UpdateHooks, GpsPromptAndTrackOff) {
  DriveUntilAccepted();
  L_->routeOptions |= 1u << 13;
  L_->input.flags |= kLocFlagTrackOff;
  fake_.prompts.clear();
  fake_.calls.clear();
  uint32_t status = 0;
  Fix(next_++, &status);
  ASSERT_FALSE(fake_.prompts.empty());
  EXPECT_EQ(fake_.prompts.front(), std::make_pair(11, 320));
  EXPECT_FALSE(fake_.Called("record_track"));
}

// 120, 120, 125, 125 and 126 km/h on a road limited to 80 with its option bit:
// phrase 163; not again within 60 s; again after.
TEST_F(UpdateHooks, SpeedWarning) {
  L_->speedLimits[2] = 80;
  L_->routeOptions |= 1u << 12;
  struct Case {
    int32_t speeds[5];
    int32_t speed;
    int32_t phrase;  // 0: none
  } cases[] = {
      {{120, 120, 125, 125, 126}, 126, 163},
      {{83, 83, 85, 85, 85}, 85, 162},
      {{100, 100, 121, 119, 126}, 126, 0},  // 1.5 times over, but not both above 120: no warning
      {{70, 70, 79, 90, 90}, 90, 0},        // one of the two not above the limit
  };
  for (const Case& c : cases) {
    L_->warned = false;
    fake_.prompts.clear();
    for (int32_t v : c.speeds) {
      plat::fake_clock_advance(1000);
      tmq_hc_loc_PushSpeedHistory(L_.get(), v, plat::tick_count());
    }
    EXPECT_EQ(tmq_hc_loc_CheckSpeedWarning(L_.get(), c.speed), c.phrase != 0 ? 1 : 0) << c.speed;
    if (c.phrase != 0) {
      ASSERT_EQ(fake_.prompts.size(), 1u);
      EXPECT_EQ(fake_.prompts[0], std::make_pair(9, c.phrase));
    }
  }
  // The 1.5 warning is not repeated within 60 s, and is after it.
  L_->warned = false;
  for (int32_t v : {120, 120, 125, 125, 126}) tmq_hc_loc_PushSpeedHistory(L_.get(), v, plat::tick_count());
  EXPECT_EQ(tmq_hc_loc_CheckSpeedWarning(L_.get(), 126), 1);
  plat::fake_clock_advance(59000);
  EXPECT_EQ(tmq_hc_loc_CheckSpeedWarning(L_.get(), 126), 0);
  plat::fake_clock_advance(2000);
  EXPECT_EQ(tmq_hc_loc_CheckSpeedWarning(L_.get(), 126), 1);
  // Option bit clear or the voice refusing: nothing.
  plat::fake_clock_advance(200000);
  fake_.can_play = false;
  EXPECT_EQ(tmq_hc_loc_CheckSpeedWarning(L_.get(), 126), 0);
  fake_.can_play = true;
  L_->routeOptions &= ~(1u << 12);
  EXPECT_EQ(tmq_hc_loc_CheckSpeedWarning(L_.get(), 126), 0);
}

// Without any hook installed the update still positions and returns the step's
// result (route following, voice and track modules absent).
TEST_F(UpdateHooks, NoHooksRunsPositioningAlone) {
  tmq_hc_loc_SetUpdateHooks(nullptr);
  uint32_t status = 0;
  for (int i = 0; i < 30 && !(L_->input.flags & kLocFlagAccepted); ++i) Fix(i, &status);
  EXPECT_NE(L_->input.flags & kLocFlagAccepted, 0u);
  EXPECT_TRUE(fake_.calls.empty());
}

TmqHcNearbyRoad road(uint8_t kind, uint8_t flag, uint8_t level, const char16_t* name) {
  TmqHcNearbyRoad e = {};
  e.kind = kind;
  e.flag = flag;
  e.level = level;
  for (int i = 0; name[i] != 0 && i < 31; ++i) e.name[i] = name[i];
  return e;
}

TEST(NearbyChoice, PairAndCode) {
  struct Case {
    const char* what;
    std::vector<TmqHcNearbyRoad> roads;
    int code, first, second;
  } cases[] = {
      {"kinds 0, 6 and 2", {road(0, 1, 0, u""), road(6, 1, 0, u""), road(2, 1, 0, u"")}, kNearbyParallelMain, 1, 2},
      {"two equal roads", {road(1, 1, 0, u"A"), road(1, 1, 0, u"A")}, kNearbyNoChoice, -1, -1},
      {"unnamed side and named main swap", {road(1, 1, 0, u""), road(6, 1, 0, u"Main")}, kNearbyParallelMain, 1, 0},
      {"flag 0 first, any differing second", {road(0, 0, 0, u"A"), road(0, 1, 0, u"B")}, kNearbyFlag0, 0, 1},
      {"level 3", {road(0, 1, 0, u"A"), road(0, 1, 3, u"B")}, kNearbyLevel3, 1, 0},
      {"one road", {road(6, 1, 0, u"A")}, kNearbyNoChoice, -1, -1},
      {"main without a side", {road(6, 1, 0, u"A"), road(0, 1, 0, u"B")}, kNearbyNoChoice, -1, -1},
  };
  for (const Case& c : cases) {
    TmqHcNearbyChoice ch;
    for (size_t i = 0; i < c.roads.size(); ++i) ch.roads[i] = c.roads[i];
    ch.count = static_cast<int16_t>(c.roads.size());
    EXPECT_EQ(tmq_hc_loc_PickNearbyPair(&ch), c.code) << c.what;
    if (c.code != kNearbyNoChoice) {
      EXPECT_EQ(ch.first, c.first) << c.what;
      EXPECT_EQ(ch.second, c.second) << c.what;
    } else {
      EXPECT_EQ(ch.count, 0) << c.what;
    }
  }
}

TEST(NearbyChoice, SwitchNeedsTwoRoads) {
  TmqLocState pos;
  tmq_loc_Init(&pos);
  TmqHcLocState L;
  L.positioning = &pos;
  tmq_hc_loc_SetState(&L);
  L.nearby.count = 1;
  const int16_t radius = pos.search_radius;
  EXPECT_EQ(tmq_hc_loc_SwitchRoad(nullptr, 1, 0), kNearbyTooFew);
  EXPECT_EQ(L.nearby.count, 1);
  EXPECT_EQ(pos.search_radius, radius);
  L.nearby.roads[0] = road(6, 1, 0, u"A");
  L.nearby.roads[1] = road(1, 1, 0, u"B");
  L.nearby.count = 2;
  L.nearby.first = 0;
  L.nearby.second = 1;
  EXPECT_EQ(tmq_hc_loc_SwitchRoad(nullptr, 0, 0), 0);
  EXPECT_EQ(L.nearby.count, 0);
  EXPECT_EQ(pos.manual_lock, 1);  // positioning took the manual choice
  tmq_hc_loc_SetState(nullptr);
}

// Resets: a manual choice widens the limits once (81 m becomes 121 m); choosing the
// road positioning is on, or an index outside the list, changes no road; value 0
// restores the normal limits.
TEST(LocResets, ManualChoiceAndRestore) {
  TmqLocState s;
  tmq_loc_Init(&s);
  s.search_radius = 81;
  s.accept_distance_factor = 60;
  s.match_link = 7;
  s.match_cell = 1234;
  s.matching_state = kMatchStart;
  TmqLocNearbyRoad same = {};
  same.cell = 1234;
  same.link = 7;
  same.list_index = 0;
  EXPECT_EQ(tmq_loc_Reset(&s, 0x10001, nullptr, nullptr), 0);
  EXPECT_EQ(tmq_loc_Reset(&s, 1, &same, nullptr), 1);
  EXPECT_EQ(s.search_radius, 121);
  EXPECT_EQ(s.accept_distance_factor, 90);
  EXPECT_EQ(s.lock_limit_a, 525);
  EXPECT_EQ(s.lock_limit_b, 750);
  EXPECT_EQ(s.manual_lock, 1);
  EXPECT_EQ(s.manual_lock_pending, 1);
  EXPECT_EQ(s.matching_state, kMatchStart);
  TmqLocNearbyRoad outside = same;
  outside.link = 9;
  outside.list_index = 5;
  EXPECT_EQ(tmq_loc_Reset(&s, 2, &outside, nullptr), 1);
  EXPECT_EQ(s.search_radius, 121);  // no second widening
  EXPECT_EQ(s.match_link, 7);
  EXPECT_EQ(tmq_loc_Reset(&s, 0, nullptr, nullptr), 1);
  EXPECT_EQ(s.search_radius, s.gps_search_radius);
  EXPECT_EQ(s.accept_distance_factor, s.gps_accept_factor);
  EXPECT_EQ(s.lock_limit_a, 350);
  EXPECT_EQ(s.manual_lock, 0);
  s.lock_mode = 1;
  s.search_radius = 99;
  tmq_loc_Reset(&s, 0, nullptr, nullptr);
  EXPECT_EQ(s.search_radius, 99);
}

TEST(LocResets, RoadLockAndRouteState) {
  TmqLocState s;
  tmq_loc_Init(&s);
  s.matching_state = kMatchLocked;
  s.match_kind = 16;
  s.match_link = 4;
  s.kind_distance = 50;
  TmqLocOutput matched = {};
  matched.status = (1u << 23) | (1u << 29);
  matched.toLastGrpDistance = 300;
  EXPECT_EQ(tmq_loc_ResetRouteState(&s, &matched, 1), 1);
  EXPECT_EQ(matched.status, (2u << 24) | (3u << 27) | (1u << 29));
  EXPECT_EQ(matched.toLastGrpDistance, 0);
  EXPECT_EQ(s.kind_distance, 0);
  EXPECT_EQ(s.matching_state, kMatchLocked);
  EXPECT_EQ(tmq_loc_ResetRoadLock(&s, &matched, 0), 1);
  EXPECT_EQ(s.matching_state, kMatchStart);
  EXPECT_EQ(s.prev_matching_state, kMatchLocked);
  EXPECT_EQ(s.match_kind, 0);
  EXPECT_EQ(s.match_link, -1);
  EXPECT_EQ(s.road_class, -1);
}

}  // namespace
