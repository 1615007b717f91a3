// The guidance words of the HMI's records: the guidance panel's facility list
// and the junction-view words are read from the HMI's copy of the guidance
// state, the position event's refresh follows the planning flow, and words
// another part joined first are kept.
#include "hmi/services/guidance_services.h"

#include <gtest/gtest.h>

#include "core/engine_creation.h"
#include "hmi/events/page_refresh.h"
#include "hmi/events/position_event.h"
#include "hmi/map_panels/map_panels.h"
#include "hmi/map_view/map_view_services.h"
#include "hmi/pages/map_screen.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/routes/route_services.h"
#include "rp/follow.h"
#include "rp/module/plan_points.h"
#include "rp/module/rp_module.h"
#include "ui/shared/shared_widgets.h"
#include "ui/text.h"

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

// The resume question announces the stored destination: its district and
// name; the district left out when it begins as the name does; the district
// alone for a name that stands for "near a point" or is longer than 24 bytes.
TEST_F(GuidanceServices, TheResumeQuestionAnnouncesTheStoredDestination) {
  static std::vector<std::u16string> spoken;
  spoken.clear();
  TmqHmiRefreshServices& refresh = tmq_hmi_RefreshServices();
  const TmqHmiRefreshServices savedRefresh = refresh;
  refresh.queuePrompt = [](int, int, const char* text, int priority) {
    char16_t wide[256] = {};
    tmq_ui_GbkToWideN(text, wide, 256);
    spoken.push_back(wide);
    EXPECT_EQ(priority, 5);
    return 0;
  };
  TmqSysPagesServices& sys = tmq_hmi_SysPagesServices();
  const TmqSysPagesServices savedSys = sys;
  sys.districtOf = [](int32_t, int32_t, int32_t) { return 852000; };
  sys.placePath = [](int32_t, char16_t* out, int32_t capacity) {
    const std::u16string path = u"香港沙田区";
    const size_t n = std::min<size_t>(path.size(), static_cast<size_t>(capacity - 1));
    path.copy(out, n);
    out[n] = 0;
  };
  TmqMapScreenNoticeServices& notices = tmq_hmi_MapScreenNoticeServices();
  const auto savedPrompt = notices.promptDestination;
  notices.promptDestination = nullptr;
  tmq_hmi_JoinGuidanceServices();
  ASSERT_NE(notices.promptDestination, nullptr);

  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  TmqHcRpState state;
  ASSERT_EQ(tmq_hc_rp_InitState(&state, &params), 0);
  tmq_hc_rp_SetState(&state);
  const TmqMapPoint point{409000000, 80500000};
  struct Case {
    const char16_t* name;
    const char16_t* spoken;
  };
  const Case cases[] = {
      {u"沙田大会堂", u"当前目的地为香港沙田区沙田大会堂[W]是否要继续导航。"},
      {u"香港文化博物馆", u"当前目的地为香港文化博物馆[W]是否要继续导航。"},
      {u"...附近", u"当前目的地在香港沙田区[W]是否要继续导航。"},
      {u"沙田正街沙田正街沙田正街沙", u"当前目的地在香港沙田区[W]是否要继续导航。"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tmq_hc_rp_SetDestination(&point, c.name), 0);
    spoken.clear();
    notices.promptDestination();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0], c.spoken);
  }
  // Without a stored destination nothing is said.
  ASSERT_EQ(tmq_hc_rp_ClearPlanPoints(255), 0);
  spoken.clear();
  notices.promptDestination();
  EXPECT_TRUE(spoken.empty());
  tmq_hc_rp_SetState(nullptr);
  notices.promptDestination = savedPrompt;
  sys = savedSys;
  refresh = savedRefresh;
}

}  // namespace
