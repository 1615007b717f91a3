// The guidance words of the HMI's records: the guidance panel's facility list
// and the junction-view words are read from the HMI's copy of the guidance
// state, the position event's refresh follows the planning flow, and words
// another part joined first are kept.
#include "hmi/services/guidance_services.h"

#include <gtest/gtest.h>

#include "hmi/events/position_event.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/routes/route_services.h"
#include "rp/follow.h"
#include "ui/shared/shared_widgets.h"

namespace {

class GuidanceServices : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    tmq_ui_SetSharedServices(nullptr);
    tmq_hmi_EventServices().guideRefreshAllowed = nullptr;
    tmq_hmi_EventServices().resumePromptDone = nullptr;
    TmqMapViewServices& v = tmq_hmi_MapViewServices();
    v.guideJunctionBits = nullptr;
    v.guideObjectsAhead = nullptr;
    v.guideViewKind = nullptr;
    *tmq_hmi_GuideCopy() = TmqGuideState{};
    tmq_hmi_RunState() = TmqHmiRunState{};
  }
  static TmqSharedServices* S() { return tmq_ui_SharedServices(); }
};

TEST_F(GuidanceServices, FacilityListAndJunctionWordsComeFromTheGuideCopy) {
  tmq_hmi_JoinGuidanceServices();
  const TmqMapViewServices& v = tmq_hmi_MapViewServices();
  ASSERT_NE(S()->facilityCount, nullptr);
  EXPECT_EQ(S()->facilityCount(), 0);
  EXPECT_EQ(v.guideObjectsAhead(), 0);
  EXPECT_EQ(v.guideJunctionBits(), 0u);

  TmqGuideState& g = *tmq_hmi_GuideCopy();
  // Two facilities ahead, the first a service area (kind 1 in bits 3-5), the
  // objects ready (bit 0 of the second word), a junction view of kind 2.
  g.roadNames[0].flags = 1u << road_name::kSubtypeShift | 2u;
  g.roadNames[1].flags = 3u << road_name::kSubtypeShift;
  g.roadNames[2].flags = 1u << road_name::kSubtypeShift;  // beyond the count: not a facility
  tmq_hc_rp_SetRoadNameCount(g, 2);
  g.infoWord |= guide_word::kAheadNamesReady;
  tmq_hc_rp_SetViewMode(g, 2);

  EXPECT_EQ(S()->facilityCount(), 2);
  EXPECT_EQ((S()->facilityKind(0) >> 3) & 7, 1);
  EXPECT_EQ((S()->facilityKind(1) >> 3) & 7, 3);
  EXPECT_EQ(S()->facilityKind(2), 0);
  EXPECT_EQ(S()->facilityKind(-1), 0);
  EXPECT_EQ(S()->facilityFlags() & 1, 1);
  EXPECT_EQ(v.guideObjectsAhead(), 1);
  EXPECT_EQ(v.guideJunctionBits(), 2u);
  EXPECT_EQ(v.guideViewKind(), 2);

  // A count above the entries the copy holds is cut to them.
  tmq_hc_rp_SetRoadNameCount(g, 200);
  EXPECT_EQ(S()->facilityCount(), kRoadNameEntries);
}

TEST_F(GuidanceServices, PositionEventRefreshWaitsForThePlanningFlow) {
  tmq_hmi_JoinGuidanceServices();
  const TmqHmiEventServices& e = tmq_hmi_EventServices();
  ASSERT_NE(e.guideRefreshAllowed, nullptr);
  EXPECT_EQ(e.guideRefreshAllowed(), 1);
  tmq_hmi_RunState().planResultKind = 1;
  EXPECT_EQ(e.guideRefreshAllowed(), 0);
  tmq_hmi_RunState().planResultKind = 2;
  EXPECT_EQ(e.guideRefreshAllowed(), 0);

  EXPECT_EQ(e.resumePromptDone(), 0);
  tmq_hmi_RunState().resumePromptDone = 1;
  EXPECT_EQ(e.resumePromptDone(), 1);
}

int32_t joined_count() { return 7; }

TEST_F(GuidanceServices, KeepsWordsJoinedBefore) {
  S()->facilityCount = joined_count;
  tmq_hmi_JoinGuidanceServices();
  EXPECT_EQ(S()->facilityCount, &joined_count);
  EXPECT_NE(S()->facilityKind, nullptr);
  EXPECT_NE(S()->speakHmiText, nullptr);
  EXPECT_NE(S()->voiceFacilityPrompt, nullptr);
}

}  // namespace
