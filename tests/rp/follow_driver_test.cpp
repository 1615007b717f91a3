// Route following in a created engine: the options and the guidance
// parameters they set, the notice copies, the resets, the walking direction
// warning, and a route planned on a drawn map driven fix by fix through the
// location update, with the guidance state, the road names and the prompts
// queued on the way.
#include "rp/follow/follow_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "guide/guide_module.h"
#include "guide/guide_params.h"
#include "guide/guide_work.h"
#include "loc/module/loc_module.h"
#include "rp/follow/follow_notices.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/follow_state.h"
#include "rp/follow/host_callbacks.h"
#include "rp/follow/road_names.h"
#include "rp/follow/route_prompts.h"
#include "rp/follow/route_summary.h"
#include "rp/module/module_state.h"
#include "rp/module/route_options.h"
#include "support/gps_input.h"
#include "util/geodesy.h"
#include "voice/camera/camera_types.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

#ifdef NAVI_HAVE_MAPC
#include <unistd.h>

#include <filesystem>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "support/drawn_map.h"
#include "support/shared_data.h"
#include "support/tolled_bridge_map.h"
#endif

using namespace coretest;

namespace {

// Fixture with a created engine but no map data. s_ is borrowed from the engine, so the tests
// change the live state directly and must not free it.
class FollowEngine : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
    s_ = tmq_hc_rp_GetRouteState();
    ASSERT_NE(s_, nullptr);
  }
  TmqHcFollowState* s_ = nullptr;
};

intptr_t Param(int32_t id) {
  // The start value differs from every value expected in these tests, so a read that leaves v
  // alone also fails the caller's comparison. The check inside is non-fatal because a function
  // that returns a value cannot use ASSERT.
  intptr_t v = -99;
  EXPECT_EQ(tmq_gd_GetParam(tmq_gd_ModuleEngine(), id, &v), 0) << id;
  return v;
}

TEST_F(FollowEngine, StartUpSetsTheDefaultOptionsAndTheirGuidanceParameters) {
  TmqRouteOptions o{};
  ASSERT_EQ(tmq_hc_rp_GetOptions(&o), 0);
  EXPECT_EQ(o.optFlags, 0x797FFFFFu);
  EXPECT_EQ(o.optValue1, 120);
  EXPECT_EQ(o.reminderRadius, 100);
  EXPECT_EQ(o.optPrompt, 0x1464B480u);
  // Only the low eleven bits are compared: 20 in the lower part plus bit 9, together 532. The bits
  // above are left out of the check.
  EXPECT_EQ(o.optWalk & 0x7FF, 20u | (1u << 9));
  EXPECT_EQ(tmq_hc_rp_GetOptions(nullptr), 22);
  struct Case {
    int32_t id;
    intptr_t value;
  } cases[] = {{400, 1}, {0, 100}, {2, 75},  {201, 0}, {202, 0}, {203, 0}, {204, 0},
               {105, 1}, {1, 2},   {3, 1},   {100, 1}, {101, 1}, {103, 1}, {106, 1},
               {107, 1}, {200, 0}, {109, 1}, {420, 0}, {422, 0}, {426, 0}, {428, 1}};
  for (const Case& c : cases) EXPECT_EQ(Param(c.id), c.value) << "parameter " << c.id;
  // All view switches on, options set, both planning switches on; the
  // prompt-kind table is built.
  EXPECT_EQ(s_->moduleFlags & 0xF, 0xFu);
  EXPECT_NE(s_->listFlags & list_flag::kPlanSwitch1, 0u);
  EXPECT_EQ(s_->promptKindCount, 15);
  // Route planning reads the same record through the core's hooks.
  EXPECT_EQ(tmq_hc_rp_GetOptionsRecord().optPrompt, o.optPrompt);
}

TEST_F(FollowEngine, SettingOptionsRebuildsOnlyWhenTheyChange) {
  TmqRouteOptions o{};
  ASSERT_EQ(tmq_hc_rp_GetOptions(&o), 0);
  // Planted values serve as witnesses. Setting an equal record must leave all three alone; a
  // changed record must put the position back to 0 and the picture key to -1, so that the next run
  // cannot take its input for unchanged.
  s_->lastX = 5;
  s_->lastY = 6;
  s_->pictureKey[0] = 9;
  ASSERT_EQ(tmq_hc_rp_SetOptions(&o), 0);
  EXPECT_EQ(s_->lastX, 5) << "the same record again keeps the change test";
  EXPECT_EQ(s_->pictureKey[0], 9);
  // Bits 0-3 are inverted into parameters 203, 204, 202 and 201; bit 19 into 200.
  o.optFlags &= ~((1u << 0) | (1u << 3) | (1u << 19));
  // Bits 23 to 26 hold a four-bit number that goes to parameter 1 as it is. The start-up flags
  // 0x797FFFFF hold 2 there, the value the start-up test expects. The field is cleared before the
  // 5 is put in, as OR alone would give 2 | 5 = 7.
  o.optFlags &= ~(0xFu << 23);
  o.optFlags |= 5u << 23;
  ASSERT_EQ(tmq_hc_rp_SetOptions(&o), 0);
  EXPECT_EQ(s_->lastX, 0);
  EXPECT_EQ(s_->lastY, 0);
  EXPECT_EQ(s_->pictureKey[0], -1);
  EXPECT_EQ(Param(203), 1);
  EXPECT_EQ(Param(201), 1);
  // Bit 1 was left set, so its inverted parameter stays 0 while those of the cleared bits turn to
  // 1.
  EXPECT_EQ(Param(204), 0);
  EXPECT_EQ(Param(200), 1);
  EXPECT_EQ(Param(1), 5);
  EXPECT_EQ(tmq_hc_rp_GetOptionsRecord().optFlags, o.optFlags);
  EXPECT_EQ(tmq_hc_rp_SetOptions(nullptr), 22);
}

TEST_F(FollowEngine, ViewSwitchesRingReferencesAndGuideOptions) {
  // The call fills in only the low three bits of the caller's word: all three switches are on, so
  // 0xF0 becomes 0xF7.
  uint32_t bits = 0xF0;
  ASSERT_EQ(tmq_hc_rp_GetViewSwitches(&bits), 0);
  EXPECT_EQ(bits, 0xF7u) << "the other bits are kept";
  bits = 0x5;
  ASSERT_EQ(tmq_hc_rp_SetViewSwitches(&bits), 0);
  EXPECT_EQ(s_->moduleFlags & 7, 5u);
  EXPECT_EQ(tmq_hc_rp_SetViewSwitches(nullptr), 22);
  ASSERT_EQ(tmq_hc_rp_SetRingReferences(3), 0);
  EXPECT_NE(s_->moduleFlags & follow_flag::kRingReferences, 0u);
  ASSERT_EQ(tmq_hc_rp_SetRingReferences(2), 0);
  EXPECT_EQ(s_->moduleFlags & follow_flag::kRingReferences, 0u);
  // The copy of the whole state lets the comparison below catch a write to any field, not just to
  // the one an option would set.
  const TmqHcFollowState before = *s_;
  EXPECT_EQ(tmq_hc_rp_SetGuideOption(7, 1), -1);
  EXPECT_EQ(tmq_hc_rp_SetGuideOption(-1, 1), -1);
  EXPECT_EQ(std::memcmp(&before, s_, sizeof before), 0) << "an unknown option changes nothing";
  ASSERT_EQ(tmq_hc_rp_SetGuideOption(2, 1), 0);
  EXPECT_EQ(Param(424), 1);
  // Options do not all end in the same place: option 2 reached guidance parameter 424, while
  // option 4 changes a bit of the list flags, which route planning reads through its own getter.
  ASSERT_EQ(tmq_hc_rp_SetGuideOption(4, 0), 0);
  EXPECT_EQ(s_->listFlags & list_flag::kPlanSwitch1, 0u);
  EXPECT_EQ(tmq_hc_rp_GetListFlags() & list_flag::kPlanSwitch1, 0u) << "route planning reads the switch";
  EXPECT_EQ(tmq_hc_rp_Unsupported(), -1);
}

TEST_F(FollowEngine, NoticeCopiesCheckTheirIndex) {
  TmqNoticeSummary sum{};
  uint8_t record[kNoticeRecordBytes];
  int32_t xy[2];
  EXPECT_EQ(tmq_hc_rp_GetNoticeCount(), 0);
  EXPECT_EQ(tmq_hc_rp_GetNoticeSummary(2, &sum), 0) << "pair 2 is always readable";
  // With a count of 0 the pairs 0 and 1 are refused, and index 3 lies past the last pair. Only
  // pair 2 is exempt from the count.
  EXPECT_EQ(tmq_hc_rp_GetNoticeSummary(0, &sum), -1);
  EXPECT_EQ(tmq_hc_rp_GetNoticeRecord(1, record), -1);
  EXPECT_EQ(tmq_hc_rp_GetNoticeRecord(3, record), -1);
  // A camera notice in pair 0: its three points.
  tmq_hc_rp_SetNoticeCountOf(*s_, 1);
  s_->noticeSummary[0].noticeWord = kNoticeCamera;
  TmqCameraNotice camera;
  camera.approachX = 1, camera.approachY = 2;
  camera.cameraX = 3, camera.cameraY = 4;
  camera.endX = 5, camera.endY = 6;
  std::memcpy(s_->noticeRecord[0], static_cast<const void*>(&camera), sizeof camera);
  EXPECT_EQ(tmq_hc_rp_GetNoticeCount(), 1);
  for (int which = 0; which < 3; ++which) {
    // The coordinates were numbered 1 to 6 in order, so point 1 must read (3, 4) and point 2 (5,
    // 6). A mix-up of points or axes would show.
    ASSERT_EQ(tmq_hc_rp_GetNoticePoint(0, which, xy), 0);
    EXPECT_EQ(xy[0], 1 + 2 * which);
    EXPECT_EQ(xy[1], 2 + 2 * which);
  }
  // The two failures are told apart: -2 means the pair exists but the point cannot be given (no
  // output, a point number past 2, or a notice that is no camera), and -1 means the pair itself is
  // outside the count.
  EXPECT_EQ(tmq_hc_rp_GetNoticePoint(0, 1, nullptr), -2);
  EXPECT_EQ(tmq_hc_rp_GetNoticePoint(0, 3, xy), -2);
  s_->noticeSummary[0].noticeWord = kNoticeObject;
  EXPECT_EQ(tmq_hc_rp_GetNoticePoint(0, 0, xy), -2) << "an object notice has no points";
  EXPECT_EQ(tmq_hc_rp_GetNoticePoint(1, 0, xy), -1);
}

// Cameras on a road running east at y = 0 (map units): the approach of each
// runs 20,000 units (about 570 m) west of the camera.
TmqCameraNotice camera_at(int32_t x, int32_t kind = 2, int32_t limit = 60) {
  TmqCameraNotice n;
  n.kind = kind, n.limit = limit;
  n.x = n.cameraX = x;
  n.y = n.cameraY = 0;
  n.approachX = x - 20000, n.approachY = 0;
  return n;
}
// Summary and record are filled from the same notice, because the tracking code reads both and
// they must describe one camera.
void put_pair(TmqHcFollowState* s, int pair, const TmqCameraNotice& n) {
  s->noticeSummary[pair] = tmq_hc_rp_CameraSummary(n);
  std::memcpy(s->noticeRecord[pair], static_cast<const void*>(&n), sizeof n);
}

TEST_F(FollowEngine, CameraPairsFollowTheNoticesStillAhead) {
  // The second camera stands 10,000 units east of the first, so their approaches overlap: the
  // second one starts at 990,000. A vehicle at 995,000 is on both.
  constexpr int32_t kA = 1000000, kB = 1010000;
  struct Case {
    const char* what;
    int32_t previousCount;
    int32_t lastCamera;  // x of pair 0 before the fix
    int32_t newCamera;   // x of this fix's notice
    int32_t vehicleX;
    int32_t tracked;      // the tracking's answer
    int32_t pairOneAt;    // x of pair 1's camera afterwards, 0 for none
  } cases[] = {
      {"no notice last time", 0, kA, kB, kA - 5000, -1, 0},
      {"the same camera again", 1, kA, kA, kA - 5000, -1, 0},
      {"a new camera, the last still ahead", 1, kA, kB, kA - 5000, 0, kA},
      {"a new camera, the last passed", 1, kA, kB, kA + 5000, -1, 0},
      {"the same camera, the previous one kept", 2, kA, kA, kA - 5000, 0, kA},
  };
  // In the third row the vehicle at 995,000 lies between the start of the old camera's approach at
  // 980,000 and the camera at 1,000,000, so the old notice moves to pair 1 and the answer is 0. In
  // the fourth the vehicle at 1,005,000 has passed it, so the answer is -1 and pair 1 holds no
  // camera.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the summaries are emptied here. Record bytes of the case before may remain, so a pair
    // must not be taken for filled by its record alone.
    for (int p = 0; p < kNoticePairs; ++p) s_->noticeSummary[p] = TmqNoticeSummary{};
    put_pair(s_, 0, camera_at(c.lastCamera));
    if (c.previousCount == 2) put_pair(s_, 1, camera_at(c.lastCamera));
    EXPECT_EQ(tmq_hc_rp_TrackCameraNotice(s_, camera_at(c.newCamera), c.previousCount, c.vehicleX, 0), c.tracked);
    TmqCameraNotice one;
    const bool kept = tmq_hc_rp_CameraRecordOf(*s_, 1, &one);
    EXPECT_EQ(kept, c.pairOneAt != 0);
    if (kept && c.pairOneAt != 0) {
      EXPECT_EQ(one.cameraX, c.pairOneAt);
      // The distance is the vehicle's to the camera, in metres.
      const int32_t metres = tmq_geo_MapDistanceInt(c.vehicleX, 0, one.cameraX, 0);
      // The distance is held twice, in the summary and in the record, and the two have to agree
      // after each update.
      EXPECT_EQ(s_->noticeSummary[1].noticeValue3, metres);
      EXPECT_EQ(one.distance(), metres);
    }
  }
  // Off the approach (beside the road by more than its widening): not valid.
  TmqNoticeSummary sum = tmq_hc_rp_CameraSummary(camera_at(kA));
  uint8_t record[kNoticeRecordBytes] = {};
  const TmqCameraNotice n = camera_at(kA);
  std::memcpy(record, static_cast<const void*>(&n), sizeof n);
  // The vehicle is level with the same stretch of road in both calls; only the sideways offset
  // differs. 3,000 units north are about 93 m, 500 about 15 m.
  EXPECT_EQ(tmq_hc_rp_UpdateNoticeDistance(&sum, record, kA - 5000, 3000), -1);
  EXPECT_EQ(tmq_hc_rp_UpdateNoticeDistance(&sum, record, kA - 5000, 500), 0);
  // An object ahead is valid while the driven distance lies within its range
  // (the distance limit) before its route position.
  TmqNoticeHit hit{};
  notice_hit::set_type(hit, 1008);
  hit.distance = 5000;     // route position
  hit.reserved[0] = 100;   // range
  TmqNoticeSummary object = tmq_hc_rp_ObjectSummary(hit);
  EXPECT_EQ(object.noticeWord & kNoticeSourceMask, kNoticeObject);
  EXPECT_EQ(object.noticeKind, 1008);
  EXPECT_EQ(object.noticeValue2, 100);
  uint8_t objectRecord[kNoticeRecordBytes] = {};
  std::memcpy(objectRecord, &hit, sizeof hit);
  const struct {
    int32_t driven;
    int expected;
    int32_t distance;
  } objectCases[] = {{4899, -1, 0}, {4900, 0, 100}, {4960, 0, 40}, {5000, 0, 0}, {5001, -1, 0}};
  // The range is closed at both ends: it opens at 5000 - 100 = 4900 and still holds at 5000, where
  // the distance left is 0. At 4960 it is 5000 - 4960 = 40. One metre outside on either side gives
  // -1, and the distance is then not looked at.
  for (const auto& c : objectCases) {
    EXPECT_EQ(tmq_hc_rp_UpdateNoticeDistance(&object, objectRecord, 0, 0, c.driven), c.expected) << c.driven;
    if (c.expected == 0) {
      EXPECT_EQ(object.noticeValue3, c.distance) << c.driven;
    }
  }
  TmqNoticeSummary user{};
  user.noticeWord = kNoticeUserCamera;
  EXPECT_EQ(tmq_hc_rp_UpdateNoticeDistance(&user, record, kA - 5000, 500), -1) << "user cameras are not tracked";
}

TEST_F(FollowEngine, CameraSummaryCarriesKindLimitDistanceAndSectionFields) {
  TmqCameraNotice n = camera_at(1000000, 2, 80);
  // The word packs two distances: the high half, 350, goes to noticeValue2 and the low half, 420,
  // to noticeValue3.
  n.distanceWord = (350u << 16) | 420u;
  TmqNoticeSummary s = tmq_hc_rp_CameraSummary(n);
  EXPECT_EQ(s.noticeWord & kNoticeSourceMask, kNoticeCamera);
  EXPECT_EQ((s.noticeWord & kNoticeValueMask) >> kNoticeValueShift, 80u);
  EXPECT_EQ(s.noticeWord & kNoticeSubKindMask, 0u);
  EXPECT_EQ(s.noticeKind, 2);
  EXPECT_EQ(s.noticeValue, 80);
  EXPECT_EQ(s.noticeValue2, 350);
  EXPECT_EQ(s.noticeValue3, 420);
  // An interval section: its state is the sub-kind, its extra value the high half.
  n.kind = 4;
  n.sectionState = 3;
  n.sectionExtra = 7;
  s = tmq_hc_rp_CameraSummary(n);
  EXPECT_EQ((s.noticeWord & kNoticeSubKindMask) >> kNoticeSubKindShift, 3u);
  // The limit stays in the low half and the extra value is added above it: 80 + 7 * 65536 =
  // 458832. Code that wants the limit of a section has to mask it out.
  EXPECT_EQ(s.noticeValue, 80 | (7 << 16));
}

TEST_F(FollowEngine, ResetEmptiesTheGuidanceStateAndArmsTheWalkingCheck) {
  // Each field below gets a value that differs from its reset value first, so the checks after the
  // reset cannot pass on what start-up left behind.
  tmq_hc_rp_SetViewMode(s_->guide, 4);
  s_->guide.routeLength = 1234;
  s_->lastX = s_->lastY = 7;
  s_->refTime = 0;
  s_->wrongWayDistance = 12;
  s_->moduleFlags |= follow_flag::kResetPending;
  tmq_hc_rp_ResetGuideState(s_);
  EXPECT_EQ(tmq_hc_rp_GetRouteMode(), 0);
  EXPECT_EQ(s_->guide.routeLength, -1);
  EXPECT_EQ(s_->guide.routeTime, -1);
  EXPECT_EQ(s_->lastX, 0);
  // Here -1 means armed: the next walking fix stores its time. A 0 would mean that the check is
  // over.
  EXPECT_EQ(s_->refTime, -1);
  EXPECT_EQ(s_->wrongWayDistance, 0);
  EXPECT_EQ(s_->moduleFlags & follow_flag::kResetPending, 0u);
  // The start-up keeps options already set.
  TmqRouteOptions o{};
  tmq_hc_rp_GetOptions(&o);
  o.optValue1 = 33;
  ASSERT_EQ(tmq_hc_rp_SetOptions(&o), 0);
  // Start-up is run a second time on the state in use. The changed option value must survive it,
  // so defaults go only into a state whose options are not yet set.
  tmq_hc_rp_InitModule(tmq_gd_ModuleEngine(), s_);
  EXPECT_EQ(s_->options.optValue1, 33);
}

TEST_F(FollowEngine, GuideInfoCopiesTheStateAndSwitchedOffFollowingTouchesNothing) {
  EXPECT_EQ(tmq_hc_rp_GetGuideInfo(0, nullptr), 22);
  TmqGuideState g{};
  ASSERT_EQ(tmq_hc_rp_GetGuideInfo(0, &g), 0);
  EXPECT_EQ(std::memcmp(&g, &s_->guide, sizeof g), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  L->input.flags &= ~kLocFlagFollowRoute;
  // A full run clears this field, so the 77 still there afterwards shows that even a forced run
  // stopped before it touched the state.
  s_->guide.noticeKind = 77;
  EXPECT_EQ(tmq_hc_rp_FollowRoute(kFollowForced, 0), kFollowSwitchedOff);
  EXPECT_EQ(s_->guide.noticeKind, 77);
}

TEST_F(FollowEngine, VoiceRouteTextSlotsSilenceAndRearmTheStartPrompt) {
  s_->startPromptOwner = 0;
  tmq_hc_voice_SilenceRoutePrompt();
  // The field works as a mark: 1 keeps the start prompt from being queued, 0 lets it come.
  // Silencing and cancelling set it, clearing the route text takes it back.
  EXPECT_EQ(s_->startPromptOwner, 1) << "the start prompt stays silent";
  tmq_hc_voice_ClearRouteText();
  EXPECT_EQ(s_->startPromptOwner, 0) << "the start prompt may come again";
  // Route planning's cancellation through the core's hooks.
  tmq_hc_rp_CancelRoutePrompts(0);
  EXPECT_EQ(s_->startPromptOwner, 1);
}

TEST_F(FollowEngine, WalkingWarnsOfTheWrongDirectionAfterTheTimeAndDistance) {
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  ASSERT_NE(q, nullptr);
  // A walker without a route; the window is centred on bearing 0 and the
  // walker's heading 270 reads as 180 in that convention.
  TmqMatchedPos m{};
  m.navMode = kNavModeWalking;
  m.output.status = 2u << 27;  // GPS state 2
  m.output.heading = 270;
  TmqGuideEngine engine{};
  engine.matched = &m;
  constexpr int32_t kX = 409000000, kY = 80000000;
  // About 62 metres north.
  constexpr int32_t kStep = 2000;
  struct Case {
    int32_t afterMs;
    bool warns;
  } cases[] = {{9000, false}, {9500, true}};
  // Both cases walk the same distance, which is over the 50 m checked below, so time alone
  // decides. After 9000 ms nothing is said, after 9500 ms the warning comes.
  for (const Case& c : cases) {
    s_->refTime = -1;
    s_->wrongWayDistance = 0;
    q->queuedCount = 0;
    m.output.x = kX, m.output.y = kY;
    m.output.lastDrTime = 1000;
    tmq_hc_rp_FillPromptText(s_, &engine, &m, nullptr, 0);
    EXPECT_EQ(s_->refTime, 1000) << "the check is armed";
    // The walked distance is measured from the last position held in the state. FillPromptText is
    // called directly here, so the test has to set that position itself before it moves the
    // walker.
    s_->lastX = kX, s_->lastY = kY;
    m.output.y = kY + kStep;
    m.output.lastDrTime = 1000 + c.afterMs;
    tmq_hc_rp_FillPromptText(s_, &engine, &m, nullptr, 0);
    EXPECT_GT(s_->wrongWayDistance, 50.0);
    if (c.warns) {
      ASSERT_EQ(q->queuedCount, 1) << c.afterMs;
      EXPECT_EQ(q->codes[0].value, route_phrase::kWrongDirection);
      EXPECT_EQ(q->queuedIndex, tmq_hc_rp_PromptKindIndex(kRoutePromptKind));
      EXPECT_EQ(s_->refTime, 0) << "one warning per route";
    } else {
      EXPECT_EQ(q->queuedCount, 0) << c.afterMs;
      // Too early is not the end of the check: the start time stays, so a later fix can still
      // warn.
      EXPECT_EQ(s_->refTime, 1000);
    }
  }
  // A heading inside the window ends the check without a warning.
  s_->refTime = -1;
  q->queuedCount = 0;
  // As heading 270 reads as 180, heading 90 reads as 0, the centre of the window. The second call
  // comes 29 seconds after the first, long past the time limit, and still must not warn.
  m.output.heading = 90;
  m.output.lastDrTime = 1000;
  tmq_hc_rp_FillPromptText(s_, &engine, &m, nullptr, 0);
  m.output.lastDrTime = 30000;
  tmq_hc_rp_FillPromptText(s_, &engine, &m, nullptr, 0);
  EXPECT_EQ(s_->refTime, 0);
  EXPECT_EQ(q->queuedCount, 0);
  // Leaving the route is said once until the walker is back on it.
  m.output.status |= 1u << 8;
  tmq_hc_rp_FillPromptText(s_, &engine, &m, nullptr, 0);
  ASSERT_EQ(q->queuedCount, 1);
  EXPECT_EQ(q->codes[0].value, route_phrase::kMayHaveLeftRoute);
  // The queue keeps the address of the mark that belongs to this prompt. The player writes through
  // it, so the off-route prompt has a mark apart from that of the start prompt.
  EXPECT_EQ(q->owner, &s_->offRouteOwner);
}

#ifdef NAVI_HAVE_MAPC

// What the voice queue held after a fix: taken away as the player would.
struct Heard {
  int32_t kindIndex;
  std::vector<TmqPhraseCode> codes;
};

// The item kind is compared too, because an item of another kind may carry the same number without
// being this phrase.
bool Says(const Heard& h, int32_t phrase) {
  for (const TmqPhraseCode& c : h.codes)
    if (c.itemKind == TMQ_ITEM_PHRASE_ID && c.value == phrase) return true;
  return false;
}

// Fixture for drives on a small drawn map. Drive compiles the map, creates the engine over it and
// plans the route, and must come first, since FixAt relies on the points and pointers it sets.
// FixAt then pushes one position, runs the location update and moves what was queued for the voice
// into heard_.
class FollowDrive : public CoreTest {
 protected:
  void Drive() {
    drawn::Options options;
    // Between a and b lie 40 columns, which at 25 m each give the 1,000 m that FixAt divides by.
    // Changing the drawing or this scale means changing FixAt too.
    options.metres_x = 25;
    set_ = drawn::DrawnMap(R"(
                          f
                          |
                          |
      a-------------------e-------------------b-------------c
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              |
                                              d
  )",
                           R"(
      | nodes | name        | class   |
      | aebc  | Main Street | primary |
      | ef    | North Lane  | primary |
      | bd    | Side Street | primary |
  )",
                           options)
               .compile();
    ASSERT_EQ(CreateOverDataSet(set_.dir, TMQ_CF_NO_WORKER), 0);
    s_ = tmq_hc_rp_GetRouteState();
    ASSERT_NE(s_, nullptr);
    L_ = tmq_hc_loc_GetState();
    q_ = tmq_hc_voice_GetState();
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    a_ = set_.at('a'), b_ = set_.at('b'), d_ = set_.at('d');
    // The route starts 1000 / 40 = 25 m east of a and ends 400 / 20 = 20 m north of d, clear of
    // the ends of the roads. Its length is about 975 + 380 = 1,355 m, so the drives that stop at
    // 1,300 m do not reach the destination.
    from_ = {static_cast<int32_t>(a_.x + (b_.x - a_.x) / 40), static_cast<int32_t>(a_.y)};
    to_ = {static_cast<int32_t>(d_.x), static_cast<int32_t>(d_.y + (b_.y - d_.y) / 20)};
    ASSERT_EQ(tmq_hc_rp_SetStart(&from_, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&to_, u"D"), 0);
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  }

  // One fix `metres` along the route (east to b, then south).
  void FixAt(double metres, int second) {
    // Map units per metre for each axis, taken from the drawn points. The first leg, from the
    // start to b, is 975 m long; at 1,000 m the vehicle is therefore 25 m south of b with course
    // 180.
    const double unitsX = (b_.x - a_.x) / 1000.0, unitsY = (b_.y - d_.y) / 400.0;
    const double east = (b_.x - from_.x) / unitsX;
    mapc::MapPoint p;
    int16_t course;
    if (metres <= east) {
      p = {static_cast<int32_t>(from_.x + metres * unitsX), from_.y};
      course = 90;
    } else {
      p = {b_.x, static_cast<int32_t>(b_.y - (metres - east) * unitsY)};
      course = 180;
    }
    const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
    // The time is written as decimal hours, minutes and seconds, so seconds past 59 must carry
    // into the minutes: second 75 gives 120000 + 100 + 15 = 120115.
    TmqLocInput in = navi_test::gps_input(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                                          120000 + second / 60 * 100 + second % 60, speed);
    TmqGpsFix fix;
    // The payload is a byte buffer, so the fix is copied out, given its course and copied back
    // before the input is pushed.
    std::memcpy(&fix, in.payload, sizeof fix);
    fix.course = course;
    std::memcpy(in.payload, &fix, sizeof fix);
    ASSERT_EQ(tmq_hc_loc_PushInput(&L_->input, &in, nullptr), 0);
    uint32_t status = 0;
    tmq_hc_loc_UpdateLocked(&status);
    // The queue is emptied as if the prompt had been played. Writing 1 through the owner tells the
    // code that queued it that it was said; without this a prompt meant to come once could be
    // queued again. The owner is then dropped so that it is not marked a second time.
    if (q_->queuedCount > 0) {
      heard_.push_back({q_->queuedIndex, {q_->codes, q_->codes + q_->queuedCount}});
      q_->queuedCount = 0;
      if (q_->owner != nullptr) *q_->owner = 1;
      q_->owner = nullptr;
    }
  }

  drawn::DrawnSet set_;
  TmqHcFollowState* s_ = nullptr;
  TmqHcLocState* L_ = nullptr;
  TmqVoiceQueue* q_ = nullptr;
  mapc::MapPoint a_, b_, d_;
  TmqMapPoint from_{}, to_{};
  std::vector<Heard> heard_;
};

TEST_F(FollowDrive, GuidanceStateFollowsTheDrive) {
  ASSERT_NO_FATAL_FAILURE(Drive());
  int32_t lastDest = -1;
  bool sawSideStreet = false, sawArrow = false;
  int second = 0;
  for (double m = 0; m < 1300; m += 10) {
    ASSERT_NO_FATAL_FAILURE(FixAt(m, second++));
    const TmqGuideState& g = s_->guide;
    // Until the position is matched to a link there is no guidance to compare, so such fixes are
    // skipped.
    if (L_->matched.output.linkId < 0) continue;
    EXPECT_GT(g.routeLength, 1000) << m;
    EXPECT_LE(g.destDistance, g.routeLength) << m;
    EXPECT_LE(g.destTime, g.routeTime) << m;
    if (lastDest >= 0) {
      EXPECT_LE(g.destDistance, lastDest) << m;
    }
    lastDest = g.destDistance;
    // The count is tested first, since the first entry has a meaning only when there is at least
    // one.
    if (tmq_hc_rp_RoadNameCount(g) >= 1 && std::u16string(g.roadNames[0].name) == u"Side Street") {
      sawSideStreet = true;
      EXPECT_GT(g.roadNames[0].distance, 0) << m;
      // The turn the guidance screen shows: right (turn class 2) into it.
      EXPECT_EQ(tmq_hc_rp_Field(g.viewWord, guide_word::kObjClassShift, guide_word::kObjClassMask), 2u) << m;
    }
    if (tmq_hc_rp_GetRouteMode() == 1) sawArrow = true;
    // Comparing a double for equality works here because m grows in steps of 10, which are exact.
    // At another step the block might be skipped without notice.
    if (m == 500) {
      // The interface's distance left is guidance's, as the state holds it.
      int32_t dist = 0, time = 0;
      EXPECT_EQ(tmq_hc_rp_GetRemainDistTime(0, nullptr, &time), 22);
      ASSERT_EQ(tmq_hc_rp_GetRemainDistTime(0, &dist, &time), 0);
      EXPECT_EQ(dist, g.destDistance);
      // Waypoint index -1 stands for the destination, so it returns the same distance as the call
      // for the whole route.
      EXPECT_EQ(tmq_hc_rp_GetWaypointDistTime(-1, 0, &dist, &time), 0);
      EXPECT_EQ(dist, g.destDistance);
      EXPECT_EQ(tmq_hc_rp_GetWaypointDistTime(0, 0, &dist, nullptr), 22);
    }
  }
  EXPECT_TRUE(sawSideStreet) << "the road after the turn is named";
  EXPECT_TRUE(sawArrow) << "the turn arrow is shown close to the junction";
  // The route-start prompt is said once, first, under the guidance kind; the
  // turn is announced later.
  ASSERT_FALSE(heard_.empty());
  EXPECT_TRUE(Says(heard_[0], route_phrase::kStart));
  EXPECT_EQ(heard_[0].kindIndex, tmq_hc_rp_PromptKindIndex(kRoutePromptKind));
  int starts = 0, turns = 0;
  for (const Heard& h : heard_) {
    starts += Says(h, route_phrase::kStart) ? 1 : 0;
    turns += Says(h, 96) ? 1 : 0;  // turn right
  }
  EXPECT_EQ(starts, 1);
  // The start may be said only once, but a turn may be announced more than once on the way to it,
  // so here only a lower bound is checked.
  EXPECT_GE(turns, 1);
  // The entries of single objects through the interface.
  TmqRoadNameEntry e{};
  EXPECT_EQ(tmq_hc_rp_GetObjectEntry(0, nullptr), 22);
  EXPECT_EQ(tmq_hc_rp_GetObjectEntry(-1, &e), 63);
  // The count itself is one past the last valid index. It gets a code of its own, different from
  // that of a negative index.
  EXPECT_EQ(tmq_hc_rp_GetObjectEntry(tmq_hc_rp_GetObjectCount(), &e), 37);
  char16_t first[8];
  EXPECT_EQ(tmq_hc_rp_GetObjectNames(nullptr, nullptr, 8), 22);
  EXPECT_EQ(tmq_hc_rp_GetObjectNames(first, nullptr, 0), 63);
  // The name of the road at the drive's end.
  char16_t road[64];
  ASSERT_EQ(tmq_hc_rp_GetCurrentRoadName(road, 64), 0);
  EXPECT_EQ(std::u16string(road), u"Side Street");
  // The length includes the terminator: 5 leaves room for the four letters of "Side" and the
  // closing zero.
  ASSERT_EQ(tmq_hc_rp_GetCurrentRoadName(road, 5), 0);
  EXPECT_EQ(std::u16string(road), u"Side") << "cut at the caller's length";
  EXPECT_EQ(tmq_hc_rp_GetCurrentRoadName(road, 0), 22);
}

TEST_F(FollowDrive, AFixWithoutChangeRebuildsNothingUnlessForced) {
  ASSERT_NO_FATAL_FAILURE(Drive());
  ASSERT_NO_FATAL_FAILURE(FixAt(100, 0));
  ASSERT_NO_FATAL_FAILURE(FixAt(110, 1));
  ASSERT_NE(s_->lastX, 0);
  ASSERT_GT(s_->guide.routeLength, 0);
  // A field the full run clears shows whether it ran.
  s_->guide.noticeKind = 77;
  // Both kinds of run return 0, so the result does not tell whether anything was rebuilt; only the
  // planted 77 does.
  EXPECT_EQ(tmq_hc_rp_FollowRoute(kFollowRefresh, 1), 0);
  EXPECT_EQ(s_->guide.noticeKind, 77) << "nothing changed: nothing rebuilt";
  EXPECT_EQ(tmq_hc_rp_FollowRoute(kFollowForced, 1), 0);
  EXPECT_EQ(s_->guide.noticeKind, 0) << "a forced run rebuilds";
  // After a reset the next run fetches the route length again.
  tmq_hc_rp_ResetRouteFollowingState();
  EXPECT_EQ(s_->guide.routeLength, -1);
  ASSERT_NO_FATAL_FAILURE(FixAt(120, 2));
  EXPECT_GT(s_->guide.routeLength, 1000);
}

// Before the first fix (the vehicle where planning put it, no fix to change
// the change test), a route planned again over the one followed still gets its
// guidance at the next refresh: the reset between them leaves nothing that
// looks unchanged.
TEST_F(FollowDrive, ARoutePlannedAgainBeforeAnyFixIsGuidedAtTheNextRefresh) {
  ASSERT_NO_FATAL_FAILURE(Drive());
  ASSERT_EQ(tmq_hc_rp_FollowRoute(kFollowRefresh, 1), 0);
  ASSERT_GT(s_->guide.routeLength, 1000) << "the first route's guidance";
  // The repeated refresh comes with position and route unchanged, the situation in which a run
  // rebuilds nothing. The reset has to undo exactly this before the new plan is followed.
  ASSERT_EQ(tmq_hc_rp_FollowRoute(kFollowRefresh, 1), 0);
  tmq_hc_rp_ResetRouteFollowingState();
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  ASSERT_EQ(tmq_hc_rp_FollowRoute(kFollowRefresh, 1), 0);
  EXPECT_GT(s_->guide.routeLength, 1000);
  EXPECT_GT(s_->guide.destDistance, 1000) << "the distance left is the new route's, not 0";
  EXPECT_GE(tmq_hc_rp_RoadNameCount(s_->guide), 1u);
}

// Compiled Sha Tin: a route planned along the road of most shape points and
// driven along it, fix by fix.
TEST_F(CoreTest, FollowingARouteOnShaTin) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, st, err)) << err;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directories.
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/follow_tmp/shatin_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  // The compiled set goes when the test ends, passed or not.
  struct RemoveAtEnd {
    std::string dir;
    // A destructor is used because a failing ASSERT returns from the test body at once and would
    // skip clean-up code at its end.
    ~RemoveAtEnd() { std::filesystem::remove_all(dir); }
  } removeAtEnd{dir};
  mapc::WriteOptions opt;
  opt.version = model.version;
  opt.road_network = true;
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, opt, cs, err)) << err;
  // Fixes about 30 m apart along the main road of most shape points.
  constexpr double kUnitsPerMetre = 3600000.0 / 111320.0;
  const mapc::Road* road = nullptr;
  for (const auto& r : model.roads)
    if (r.road_class <= 4 && (road == nullptr || r.points.size() > road->points.size())) road = &r;
  ASSERT_NE(road, nullptr);
  // The first point starts the list, because the loop below compares each point with the last one
  // kept. 30 m are about 970 units. Degrees of longitude are not shortened in this test, so fixes
  // along an east-west stretch lie a little closer together on the ground.
  std::vector<mapc::MapPoint> fixes{road->points.front()};
  for (const auto& p : road->points)
    if (std::hypot(p.x - fixes.back().x, p.y - fixes.back().y) >= 30 * kUnitsPerMetre) fixes.push_back(p);
  ASSERT_GE(fixes.size(), 12u);
  // Cutting the list also moves the destination, which is the last fix that remains.
  fixes.resize(std::min<size_t>(fixes.size(), 30));

  ASSERT_EQ(CreateOverDataSet(dir, TMQ_CF_NO_WORKER), 0);
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  TmqHcLocState* L = tmq_hc_loc_GetState();
  TmqVoiceQueue* q = tmq_hc_voice_GetState();
  ASSERT_NE(s, nullptr);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  // The route starts at the second fix because each course is computed from the fix before. The
  // drive likewise begins at index 1 and stops one short of the destination.
  const TmqMapPoint from{static_cast<int32_t>(fixes[1].x), static_cast<int32_t>(fixes[1].y)};
  const TmqMapPoint to{static_cast<int32_t>(fixes.back().x), static_cast<int32_t>(fixes.back().y)};
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"B"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);

  const double kPi = 3.141592653589793;
  auto course = [&](const mapc::MapPoint& a, const mapc::MapPoint& b) {
    const double lat = a.y / 3600000.0 * kPi / 180.0;
    // The eastward difference comes first in atan2, so the angle runs clockwise from north, and it
    // is scaled by the cosine of the latitude because degrees of longitude shrink away from the
    // equator. Due west gives -90, which the next line turns into 270.
    const long c = std::lround(std::atan2((b.x - a.x) * std::cos(lat), b.y - a.y) * 180.0 / kPi);
    return static_cast<int16_t>((c % 360 + 360) % 360);
  };
  int starts = 0, guided = 0;
  int32_t lastDest = -1;
  uint32_t status = 0;
  for (size_t i = 1; i + 1 < fixes.size(); ++i) {
    const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
    const int second = static_cast<int>(i) * 3;
    const TmqLocInput in =
        navi_test::gps_input(static_cast<int32_t>(fixes[i].x), static_cast<int32_t>(fixes[i].y),
                             120000 + second / 60 * 100 + second % 60, speed, 8, course(fixes[i - 1], fixes[i]));
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
    if (q->queuedCount > 0) {
      for (int k = 0; k < q->queuedCount; ++k)
        if (q->codes[k].itemKind == TMQ_ITEM_PHRASE_ID && q->codes[k].value == route_phrase::kStart) ++starts;
      // The queue is emptied and its owner marked here as well; otherwise the start prompt would
      // be counted again at later fixes.
      q->queuedCount = 0;
      if (q->owner != nullptr) *q->owner = 1;
      q->owner = nullptr;
    }
    const TmqGuideState& g = s->guide;
    // The route length is -1 after a reset, so fixes before the first full run are left out of the
    // comparisons and of the guided count.
    if (g.routeLength <= 0) continue;
    ++guided;
    EXPECT_LE(g.destDistance, g.routeLength) << i;
    if (lastDest >= 0) {
      // Unlike on the drawn map, a growth of up to 5 is allowed between two fixes of this real
      // road.
      EXPECT_LE(g.destDistance, lastDest + 5) << i;
    }
    lastDest = g.destDistance;
    EXPECT_EQ(s->lastX, L->matched.output.x) << "the change test keeps the fix of the last full run";
  }
  EXPECT_GE(guided, 5) << "the guidance state was filled on the drive";
  EXPECT_EQ(starts, 1) << "the route start is said once";
  EXPECT_LT(lastDest, s->guide.routeLength) << "the distance left shrank";
}

TEST_F(FollowDrive, PassedWaypointReachesRoutePlanning) {
  // A waypoint on Main Street, 250 m before the turn.
  ASSERT_NO_FATAL_FAILURE(Drive());
  const TmqMapPoint via{static_cast<int32_t>(b_.x - (b_.x - a_.x) / 4), static_cast<int32_t>(b_.y)};
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&via, u"W"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  // One waypoint splits the route into two segments, from the start to it and from there to the
  // destination.
  ASSERT_EQ(tmq_hc_rp_GetRouteStore()->head.segmentCount, 2);
  const TmqHcRpState* rp = tmq_hc_rp_GetState();
  ASSERT_EQ(rp->waypointCount, 1);
  int second = 0;
  double passedAt = -1;
  bool wayShown = false;
  for (double m = 0; m < 1300 && passedAt < 0; m += 10) {
    ASSERT_NO_FATAL_FAILURE(FixAt(m, second++));
    if (rp->waypoints[0].mark != kWaypointAhead) passedAt = m;
    const TmqGuideState& g = s_->guide;
    if (passedAt < 0 && g.wayDistance > 0) {
      // The waypoint lies ahead of the destination on the same route.
      wayShown = true;
      EXPECT_LT(g.wayDistance, g.destDistance) << m;
      // From the waypoint it is 250 m to the turn and 400 m down to d. The destination lies 20 m
      // short of d, so about 630 is expected, well within the tolerance of 60.
      EXPECT_NEAR(g.destDistance - g.wayDistance, 250 + 400, 60) << m;
    }
  }
  EXPECT_TRUE(wayShown) << "the distance to the waypoint is filled";
  // Without a host callback a passed waypoint leaves the route.
  EXPECT_EQ(rp->waypoints[0].mark, kWaypointDropped) << "guidance's passed leg marks the waypoint";
  // The waypoint is 975 - 250 = 725 m from the start. The bound of 700 leaves some room for
  // guidance to count it as passed shortly before that point.
  EXPECT_GT(passedAt, 700) << "not before the vehicle reached it";
}

// The host callback is a plain function without a context argument, so what it hears is kept
// outside the fixture and has to be cleared by the test that uses it.
std::vector<std::u16string> g_reported;
int32_t heard_object(int32_t event, void* record, intptr_t, intptr_t) {
  if (event == kRouteEventObject && record != nullptr)
    g_reported.push_back(static_cast<const TmqRoadNameEntry*>(record)->name);
  return 0;
}

TEST_F(FollowDrive, TheHostHearsTheObjectReportOfAWalkedWaypoint) {
  // Walking, guidance reports the waypoint whose prompt it built to the
  // host's route callback; the route taken up in walking mode gets the
  // walking prompts.
  ASSERT_NO_FATAL_FAILURE(Drive());
  // Drive has set driving mode and planned once. The mode is changed before the second plan, so
  // that the new route is taken up as a walking one.
  tmq_hc_loc_SetNavigationMode(kNavModeWalking);
  const TmqMapPoint via{static_cast<int32_t>(b_.x - (b_.x - a_.x) / 4), static_cast<int32_t>(b_.y)};
  ASSERT_EQ(tmq_hc_rp_AppendWaypoint(&via, u"W"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  TmqRouteCallbacks cb{};
  cb.onRouteEvent = heard_object;
  ASSERT_EQ(tmq_hc_rp_SetRouteCallbacks(&cb), 0);
  g_reported.clear();
  int second = 0;
  // The time advances by two seconds before each fix, so no two fixes carry the same time. The
  // loop ends at the first report, which leaves that name at the front of the list.
  for (double m = 0; m < 1300 && g_reported.empty(); m += 5) ASSERT_NO_FATAL_FAILURE(FixAt(m, second += 2));
  ASSERT_FALSE(g_reported.empty()) << "no object report reached the host";
  EXPECT_EQ(g_reported.front(), u"W") << "the waypoint's own name";
}

// A tolled bridge between two free roads.
TEST_F(CoreTest, TheRouteSummaryOfATolledRouteAddsUpToItsCharge) {
  const drawn::DrawnSet set = drawn::tolled_bridge_map().compile();
  ASSERT_EQ(CreateOverDataSet(set.dir, TMQ_CF_NO_WORKER), 0);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  const TmqMapPoint from{static_cast<int32_t>(set.at('a').x), static_cast<int32_t>(set.at('a').y)};
  const TmqMapPoint to{static_cast<int32_t>(set.at('e').x), static_cast<int32_t>(set.at('e').y)};
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"E"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  // Off until the pages turn the summary and its charges on.
  EXPECT_EQ(tmq_hc_rp_GetSummaryCount(), 0);
  TmqGuideEngine* engine = tmq_gd_ModuleEngine();
  // Both parameters are switched on after planning: the summary is read from the route already
  // planned and needs no new plan.
  ASSERT_EQ(tmq_gd_SetParam(engine, 425, 1), 0);
  ASSERT_EQ(tmq_gd_SetParam(engine, 427, 1), 0);
  // One passage of the bridge for the planning module's vehicle (a car).
  const int32_t total = tmq_hc_rp_GetChargeTotal();
  EXPECT_EQ(total, 250);
  // Two links carry the charge but the total is 250 for one passage, so the total must not be
  // built by adding the full charge for each link.
  EXPECT_EQ(tmq_hc_rp_GetChargeCount(), 2) << "the bridge's two links";
  const int32_t n = tmq_hc_rp_GetSummaryCount();
  ASSERT_GE(n, 1);
  int32_t sum = 0, metres = 0;
  for (int32_t i = 0; i < n; ++i) {
    TmqRouteSummaryItem item;
    // The sections are added up here, independently of the total taken above, and each has to
    // carry the bridge's name, so the free roads on either side get no section.
    ASSERT_EQ(tmq_hc_rp_GetSummaryItem(i, &item), 0) << i;
    sum += item.charge;
    metres += item.distance;
    EXPECT_EQ(std::u16string(item.roadName), u"Toll Bridge");
    if (i == 0) {
      EXPECT_NEAR(item.startDistance, 220, 10);
    }
  }
  EXPECT_EQ(sum, total) << "the sections' charges add up to the route's";
  EXPECT_GE(metres, 220);
  TmqRouteSummaryItem past;
  EXPECT_EQ(tmq_hc_rp_GetSummaryItem(n, &past), 22);
}

TEST_F(FollowDrive, ACurrentHistoryTrackSuppressesGuidance) {
  ASSERT_NO_FATAL_FAILURE(Drive());
  // Six fixes 10 m apart put guidance in place first. Without road names here, their absence later
  // would prove nothing.
  for (int i = 0; i < 6; ++i) ASSERT_NO_FATAL_FAILURE(FixAt(100 + 10 * i, i));
  ASSERT_GE(tmq_hc_rp_RoadNameCount(s_->guide), 1u);
  const TmqRouteStore* store = tmq_hc_rp_GetRouteStore();
  ASSERT_EQ(store->valid, 1);
  // While a history track is current the route reads as absent: no road
  // names, no prompts; afterwards the route is there again.
  tmq_hc_Hooks()->storesTrackCurrent = [] { return int32_t{0}; };
  q_->queuedCount = 0;
  // The queue is emptied and the start prompt armed again, so a run that still saw the route would
  // have something to say. The run is forced because the position has not changed since the last
  // fix.
  s_->startPromptOwner = 0;
  ASSERT_EQ(tmq_hc_rp_FollowRoute(kFollowForced, 1), 0);
  EXPECT_EQ(tmq_hc_rp_RoadNameCount(s_->guide), 0u);
  EXPECT_EQ(q_->queuedCount, 0) << "no prompt while a track is current";
  // The stored route itself is untouched: it is only hidden while the track is current, which is
  // why it can be there again without a new plan.
  EXPECT_EQ(store->valid, 1);
}

#endif

}  // namespace
