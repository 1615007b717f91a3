// The guidance overlays fed by route following itself: a drive over a drawn
// town (east along Tai Wai Road, left into Station Road) planned and followed
// fix by fix by the engine; the panels then show what guidance reported.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include <cmath>
#include <cstring>
#include <vector>

#include "core_fixture.h"
#include "loc/module/loc_module.h"
#include "map_panels_fixture.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "support/drawn_map.h"
#include "support/gps_input.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

using namespace paneltest;

// One fix of the drive: metres along the route and guidance's state after it.
struct Sample {
  double metres;
  bool matched;
  TmqGuideState guide;
};

// The engine over the drawn town for the length of one drive.
class TownDrive : public coretest::CoreTest {
 public:
  void TestBody() override {}
  std::vector<Sample> Run() {
    std::vector<Sample> out;
    SetUp();
    drawn::Options options;
    options.metres_x = 25;
    // Tai Wai Road east, then left into Station Road (400 m north).
    const drawn::DrawnSet set = drawn::DrawnMap(R"(
                                              d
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
      a---------------------------------------b-------------c
  )",
                                                R"(
      | nodes | name         | class     |
      | abc   | Tai Wai Road | primary   |
      | bd    | Station Road | secondary |
  )",
                                                options)
                                    .compile();
    if (CreateOverDataSet(set.dir, TMQ_CF_NO_WORKER) == 0) out = Follow(set);
    TearDown();
    return out;
  }

 private:
  std::vector<Sample> Follow(const drawn::DrawnSet& set) {
    std::vector<Sample> out;
    TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
    TmqHcLocState* L = tmq_hc_loc_GetState();
    TmqVoiceQueue* q = tmq_hc_voice_GetState();
    if (s == nullptr || L == nullptr) return out;
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    const mapc::MapPoint a = set.at('a'), b = set.at('b'), d = set.at('d');
    const TmqMapPoint from{static_cast<int32_t>(a.x + (b.x - a.x) / 40), static_cast<int32_t>(a.y)};
    const TmqMapPoint to{static_cast<int32_t>(d.x), static_cast<int32_t>(d.y - (d.y - b.y) / 20)};
    if (tmq_hc_rp_SetStart(&from, u"A") != 0 || tmq_hc_rp_SetDestination(&to, u"D") != 0 || tmq_hc_rp_Plan(1, 0) != 0)
      return out;
    const double unitsX = (b.x - a.x) / 1000.0, unitsY = (d.y - b.y) / 400.0;
    const double east = (b.x - from.x) / unitsX;
    int second = 0;
    for (double m = 0; m < 1300; m += 10, ++second) {
      const bool eastward = m <= east;
      const int32_t x = static_cast<int32_t>(eastward ? from.x + m * unitsX : b.x);
      const int32_t y = static_cast<int32_t>(eastward ? from.y : b.y + (m - east) * unitsY);
      const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
      const TmqLocInput in = navi_test::gps_input(x, y, 120000 + second / 60 * 100 + second % 60, speed, 8,
                                                  static_cast<int16_t>(eastward ? 90 : 0));
      if (tmq_hc_loc_PushInput(&L->input, &in, nullptr) != 0) break;
      uint32_t status = 0;
      tmq_hc_loc_UpdateLocked(&status);
      // The prompts are not part of this drive.
      q->queuedCount = 0;
      if (q->owner != nullptr) *q->owner = 1;
      q->owner = nullptr;
      out.push_back({m, L->matched.output.linkId >= 0, s->guide});
    }
    return out;
  }
};

class MapPanelsOnDrive : public MapPanels {
 protected:
  static void SetUpTestSuite() { samples_ = TownDrive().Run(); }
  static void TearDownTestSuite() { samples_.clear(); }
  static std::vector<Sample> samples_;
};
std::vector<Sample> MapPanelsOnDrive::samples_;

std::u16string NextName(const TmqGuideState& g) { return g.roadNames[0].name; }

// The distance digits drawn by a readout as a number: "1.3km", "476m".
std::string ReadDistance(const std::vector<uint32_t>& drawn, uint32_t digit0, uint32_t k, uint32_t m, uint32_t point) {
  std::string out;
  for (uint32_t b : drawn) {
    if (b >= digit0 && b <= digit0 + 90 && (b - digit0) % 10 == 0)
      out += static_cast<char>('0' + (b - digit0) / 10);
    else if (b == point)
      out += '.';
    else if (b == k)
      out += 'k';
    else if (b == m)
      out += 'm';
  }
  return out;
}

TEST_F(MapPanelsOnDrive, ThePanelsFollowTheDriveIntoStationRoad) {
  ASSERT_GT(samples_.size(), 100u) << "the drive ran";
  tmq_hmi_BindGuidanceDrawCallbacks();
  TmqUiHandle remaining = ById(2012122), maneuver = ById(2012115), time = ById(2012124);
  int statusBar = 0, halfView = 0, afterTurn = 0;
  uint32_t lastApproachValue = 0;
  for (const Sample& sample : samples_) {
    if (!sample.matched || sample.guide.routeLength <= 0) continue;
    g_guide = sample.guide;
    tmq_hmi_UpdateGuidancePanel(Top());
    const std::string at = std::to_string(static_cast<int>(sample.metres)) + " m";
    // The remaining distance as the readout draws it.
    uitest::g_drawn.clear();
    tmq_ui_Ops(remaining)->Draw(remaining);
    const std::string left = ReadDistance(Drawn(), 40580, 40680, 40690, 40700);
    const int32_t dest = sample.guide.destDistance;
    if (dest >= 1000) {
      EXPECT_EQ(left, std::to_string(dest / 1000) + "." + std::to_string(dest % 1000 / 100) + "km") << at;
    } else {
      EXPECT_EQ(left, std::to_string(dest) + "m") << at;
    }
    if (tmq_hc_rp_ViewMode(g_guide) == 1) {
      // Approaching the turn: the half-screen view names Station Road and its
      // bar fills over the approach.
      ++halfView;
      EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_HALF_JV}) << at;
      EXPECT_EQ(TextOf(Named("lblNJvRdInfo1")), u"Station Road") << at;
      TmqUiHandle bar = Named("pgbNJvIndicator1");
      EXPECT_EQ(BarMax(bar), static_cast<uint32_t>(g_guide.roadNames[0].viewStartDistance)) << at;
      EXPECT_GE(BarValue(bar), lastApproachValue) << at;
      lastApproachValue = BarValue(bar);
      continue;
    }
    EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_STATUS_BAR}) << at;
    TmqUiHandle bar = Named("pgbRemDistance1");
    EXPECT_EQ(BarMax(bar), static_cast<uint32_t>(g_guide.routeLength)) << at;
    EXPECT_EQ(BarValue(bar), static_cast<uint32_t>(g_guide.routeLength - dest)) << at;
    if (NextName(g_guide) == u"Station Road") {
      // Still on Tai Wai Road: the distance to the turn.
      ++statusBar;
      uitest::g_drawn.clear();
      tmq_ui_Ops(maneuver)->Draw(maneuver);
      const int32_t d = g_guide.roadNames[0].distance;
      EXPECT_EQ(ReadDistance(Drawn(), 41160, 41260, 41270, 41280), std::to_string(d) + "m") << at;
    } else if (tmq_hc_rp_RoadNameCount(g_guide) >= 1) {
      // In Station Road: the destination is next; the time left is under a minute.
      ++afterTurn;
      EXPECT_EQ(NextName(g_guide), u"D") << at;
      uitest::g_drawn.clear();
      tmq_ui_Ops(time)->Draw(time);
      EXPECT_EQ(Drawn(), (std::vector<uint32_t>{40710, 40710, 40810, 40710, 40720})) << at << ": 00:01";
    }
  }
  EXPECT_GE(statusBar, 20);
  EXPECT_GE(halfView, 5);
  EXPECT_GT(lastApproachValue, 200u) << "the bar nearly full at the turn";
  EXPECT_GE(afterTurn, 5);
}

}  // namespace
#endif
