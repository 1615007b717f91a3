// Route following's interface table: what each installation writes into
// each slot, the route-record lock around the wrapped slots, the host's
// callback words and the worker hand-over of slot 4.
#include "rp/follow/follow_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/api_tables.h"
#include "core/task_api.h"
#include "core_fixture.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/host_callbacks.h"
#include "rp/follow/junction_pictures.h"
#include "rp/follow/maneuver_lists.h"
#include "rp/follow/prompt_priority.h"
#include "rp/follow/road_names.h"
#include "rp/follow/route_summary.h"
#include "userdata/restriction/restrict_notices.h"

namespace {

// Slots whose direct entry is the operation itself; every other operation
// slot is wrapped in the route-record lock.
const std::set<int> kDirectOperations = {4,  7,  8,  9,  10, 13, 14, 21, 22, 26, 27,
                                         28, 29, 30, 31, 32, 33, 34, 35, 37, 39, 42};
// Slots the lock-taking installation writes.
std::set<int> locking_slots() {
  std::set<int> s;
  for (int i = 0; i <= 12; ++i) s.insert(i);
  for (int i : {15, 21, 22}) s.insert(i);
  for (int i = 45; i <= 54; ++i) s.insert(i);
  return s;
}
bool callback_slot(int i) { return i >= kRouteCallbackFirstSlot && i < kRouteCallbackFirstSlot + kRouteCallbackCount; }

TEST(FollowApi, DirectInstallationByCase) {
  TmqRpApi t = {};
  tmq_hc_rp_InstallFollowApi(&t, 1);
  // The operation slots named by their own functions.
  const struct {
    int slot;
    TmqProc fn;
  } operations[] = {
      {4, tmq_AsProc(tmq_hc_rp_AvoidManeuver)},      {7, tmq_AsProc(tmq_hc_rp_GetOptions)},
      {8, tmq_AsProc(tmq_hc_rp_SetOptions)},         {9, tmq_AsProc(tmq_hc_rp_GetPromptKinds)},
      {10, tmq_AsProc(tmq_hc_rp_SetPromptKinds)},    {13, tmq_AsProc(tmq_hc_rp_SetViewSwitches)},
      {14, tmq_AsProc(tmq_hc_rp_GetViewSwitches)},   {21, tmq_AsProc(tmq_hc_rp_SetRouteCallbacks)},
      {22, tmq_AsProc(tmq_hc_rp_GetRouteCallbacks)}, {26, tmq_AsProc(tmq_hc_rp_GetNoticeCount)},
      {27, tmq_AsProc(tmq_hc_rp_GetNoticeSummary)},  {28, tmq_AsProc(tmq_hc_rp_GetNoticeRecord)},
      {29, tmq_AsProc(tmq_hc_rp_SetRingReferences)}, {34, tmq_AsProc(tmq_hc_rp_GetNoticePoint)},
      {42, tmq_AsProc(tmq_hc_rp_Unsupported)},
  };
  for (const auto& c : operations) EXPECT_EQ(t.slot[c.slot], c.fn) << c.slot;
  // The wrapped slots hold wrappers, not the operations.
  const struct {
    int slot;
    TmqProc fn;
  } wrapped[] = {
      {1, tmq_AsProc(tmq_hc_rp_GetManeuverCount)}, {15, tmq_AsProc(tmq_hc_rp_GetPictureBitmap)},
      {36, tmq_AsProc(tmq_hc_rp_GetPictureIds)},   {43, tmq_AsProc(tmq_hc_rp_GetNextManeuvers)},
      {48, tmq_AsProc(tmq_hc_rp_GetSummaryCount)}, {52, tmq_AsProc(tmq_hc_rp_GetSummaryRoads)},
      {41, tmq_AsProc(tmq_hc_rp_SetGuideOption)},  {40, tmq_AsProc(tmq_hc_rp_GetCurrentRoadName)},
  };
  for (const auto& c : wrapped) {
    EXPECT_NE(t.slot[c.slot], nullptr) << c.slot;
    EXPECT_NE(t.slot[c.slot], c.fn) << c.slot;
  }
  for (int i = 0; i < kFollowApiSlots; ++i) {
    if (callback_slot(i))
      EXPECT_EQ(t.slot[i], nullptr) << i;
    else
      EXPECT_NE(t.slot[i], nullptr) << i;
  }
  // The restriction store is not there: its slots answer -1.
  for (int slot : {30, 31, 32, 33, 35, 37, 39}) EXPECT_EQ(reinterpret_cast<int32_t (*)()>(t.slot[slot])(), -1) << slot;
}

TEST(FollowApi, LockTakingInstallationOverwritesItsSlotsOnly) {
  TmqRpApi direct = {};
  tmq_hc_rp_InstallFollowApi(&direct, 1);
  TmqRpApi t = direct;
  tmq_hc_rp_InstallFollowApi(&t, 0);
  const std::set<int> locking = locking_slots();
  for (int i = 0; i < kFollowApiSlots; ++i) {
    if (locking.count(i))
      EXPECT_NE(t.slot[i], direct.slot[i]) << i;
    else
      EXPECT_EQ(t.slot[i], direct.slot[i]) << i;
  }
  EXPECT_EQ(t.slot[13], tmq_AsProc(tmq_hc_rp_SetViewSwitches));  // kept
  EXPECT_EQ(t.slot[38], direct.slot[38]);                        // the route-lock wrapper stays
  for (int i = 16; i <= 20; ++i) EXPECT_EQ(t.slot[i], nullptr);
}

int g_enters = 0, g_leaves = 0;
void count_enter(TmqLock) { ++g_enters; }
void count_leave(TmqLock) { ++g_leaves; }
int32_t host_event(int32_t, void*, intptr_t, intptr_t) { return 0; }

class FollowApiCore : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InitCore();
    state = std::make_unique<TmqHcFollowState>();
    tmq_hc_rp_SetFollowState(state.get());
    tmq_hc_rp_InstallFollowApi(&core_->rpApi, 1);
  }
  void TearDown() override {
    tmq_hc_rp_SetFollowState(nullptr);
    CoreTest::TearDown();
  }
  template <typename F>
  F slot(int i) {
    return reinterpret_cast<F>(core_->rpApi.slot[i]);
  }
  std::unique_ptr<TmqHcFollowState> state;
};

TEST_F(FollowApiCore, RouteLockIsTakenOnlyWhenItExists) {
  using Count = int32_t (*)();
  g_enters = g_leaves = 0;
  core_->portApi.enterLock = count_enter;
  core_->portApi.leaveLock = count_leave;
  // Without the lock the wrapped slot runs unlocked.
  EXPECT_EQ(slot<Count>(45)(), 0);
  EXPECT_EQ(g_enters, 0);
  state->routeLock = reinterpret_cast<TmqLock>(uintptr_t{0x99});
  EXPECT_EQ(slot<Count>(45)(), 0);
  EXPECT_EQ(slot<Count>(26)(), 0);  // a slot of its own operation takes no lock
  EXPECT_EQ(g_enters, 1);
  EXPECT_EQ(g_leaves, 1);
  state->routeLock = nullptr;
}

TEST_F(FollowApiCore, CallbackWordsAreNullUntilSlot21) {
  for (int i = 16; i <= 20; ++i) EXPECT_EQ(core_->rpApi.slot[i], nullptr) << i;
  TmqRouteCallbacks cb{};
  cb.onRouteEvent = host_event;
  using Set = int32_t (*)(const TmqRouteCallbacks*);
  using Get = int32_t (*)(TmqRouteCallbacks*);
  ASSERT_EQ(slot<Set>(21)(&cb), 0);
  EXPECT_EQ(core_->rpApi.slot[16], tmq_AsProc(host_event));
  TmqRouteCallbacks back{};
  ASSERT_EQ(slot<Get>(22)(&back), 0);
  EXPECT_EQ(back.onRouteEvent, host_event);
  // A second installation leaves the host's words alone.
  tmq_hc_rp_InstallFollowApi(&core_->rpApi, 1);
  tmq_hc_rp_InstallFollowApi(&core_->rpApi, 0);
  EXPECT_EQ(core_->rpApi.slot[16], tmq_AsProc(host_event));
}

TEST_F(FollowApiCore, SlotsAnswerTheirOperationsResults) {
  tmq_hc_rp_InstallFollowApi(&core_->rpApi, 0);
  using Avoid = int32_t (*)(int32_t);
  using Scheme = int32_t (*)(int32_t);
  using Item = int32_t (*)(int32_t, TmqRouteSummaryItem*);
  using Info = int32_t (*)(int32_t, TmqManeuverInfo*);
  // Slot 4 hands the request to the worker and answers 0, even for an index
  // the operation refuses.
  EXPECT_EQ(tmq_hc_rp_AvoidManeuver(-1), 22);
  EXPECT_EQ(slot<Avoid>(4)(-1), 0);
  // With the route summary off (guidance's default) the summary slots say so.
  EXPECT_EQ(slot<Scheme>(53)(1), kSummaryOff);
  EXPECT_EQ(slot<Scheme>(54)(1), kSummaryOff);
  TmqRouteSummaryItem item{};
  EXPECT_EQ(slot<Item>(50)(0, &item), kSummaryOff);
  TmqManeuverInfo info{};
  EXPECT_EQ(slot<Info>(2)(0, &info), 22);  // nothing counted yet
  EXPECT_EQ(slot<Info>(46)(0, &info), kManeuverPositionListOff);
  EXPECT_EQ(reinterpret_cast<int32_t (*)()>(core_->rpApi.slot[38])(), 0);
}

TEST_F(FollowApiCore, RestrictionSlotsServeTheNotices) {
  tmq_hc_rp_InstallFollowApi(&core_->rpApi, 0);
  using Count = int32_t (*)();
  using Add = int32_t (*)(TmqRestrictionItem*, int32_t);
  using Summary = int32_t (*)(int32_t);
  EXPECT_EQ(slot<Count>(30)(), -1);  // the notices are not laid out
  std::vector<uint8_t> memory(tmq_ud_rn_GetMemorySize());
  ASSERT_EQ(tmq_ud_rn_Init(memory.data()), 0);
  tmq_ud_rn_Services()->routeDistance = [](int32_t x, int32_t, int32_t, int32_t* m) {
    *m = x;
    return true;
  };
  EXPECT_EQ(slot<Count>(30)(), 0);
  TmqRestrictionItem items[2];
  items[0].x = 700, items[0].kind = kRnItemVehicleBan;
  items[1].x = 300, items[1].kind = kRnItemVehicleBan;
  EXPECT_EQ(slot<Add>(37)(items, 2), 0);
  EXPECT_EQ(slot<Count>(30)(), 2);
  TmqRestrictionNotice n;
  ASSERT_EQ(reinterpret_cast<int32_t (*)(int32_t, TmqRestrictionNotice*)>(core_->rpApi.slot[31])(0, &n), 0);
  EXPECT_EQ(n.distance, 300);
  EXPECT_EQ(slot<Add>(39)(nullptr, 1), -1);
  EXPECT_EQ(slot<Summary>(35)(1), 0);
  tmq_ud_rn_Destroy();
  tmq_ud_rn_ResetServices();
}

}  // namespace
