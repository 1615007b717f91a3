// The guidance overlays fed by route following itself: a drive over a drawn
// town (east along Tai Wai Road, left into Station Road) planned and followed
// fix by fix by the engine; the panels then show what guidance reported.
#include <gtest/gtest.h>

#ifdef NAVI_HAVE_MAPC
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core_fixture.h"
#include "hmi/pages/map_screen.h"
#include "loc/module/loc_module.h"
#include "map_panels_fixture.h"
#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "support/drawn_map.h"
#include "support/gps_input.h"
#include "support/shared_data.h"
#include "voice/voice.h"
#include "voice/voice_internal.h"

namespace {

using namespace paneltest;

// One fix of the drive: metres along the route and guidance's state after it.
struct Sample {
  double metres;
  bool matched;
  TmqGuideState guide;
  // What the overlays' services joined to the engine answered after the fix:
  // the HMI's copy of the state, the route status, the last fix.
  TmqGuideState copy;
  int32_t routeStatus, gpsValid, satellites, speedField;
};

// A fix of a drive: the point, the course in compass degrees, metres driven.
struct Fix {
  int32_t x, y;
  int16_t course;
  double metres;
};

// The engine over a data set for the length of one drive: a route planned
// between two points and followed fix by fix.
class Drive : public coretest::CoreTest {
 public:
  void TestBody() override {}

 protected:
  std::vector<Sample> Follow(const std::string& dir, const TmqMapPoint& from, const TmqMapPoint& to,
                             const std::vector<Fix>& fixes) {
    std::vector<Sample> out;
    SetUp();
    if (CreateOverDataSet(dir, TMQ_CF_NO_WORKER) == 0) out = FollowOnEngine(from, to, fixes);
    TearDown();
    return out;
  }

 private:
  static std::vector<Sample> FollowOnEngine(const TmqMapPoint& from, const TmqMapPoint& to,
                                            const std::vector<Fix>& fixes) {
    std::vector<Sample> out;
    TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
    TmqHcLocState* L = tmq_hc_loc_GetState();
    TmqVoiceQueue* q = tmq_hc_voice_GetState();
    if (s == nullptr || L == nullptr) return out;
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    if (tmq_hc_rp_SetStart(&from, u"A") != 0 || tmq_hc_rp_SetDestination(&to, u"D") != 0 || tmq_hc_rp_Plan(1, 0) != 0)
      return out;
    tmq_hmi_JoinPanelModules();
    // 10 m/s: the fix time follows the metres driven.
    const int32_t speed = static_cast<int32_t>(std::lround(10 * 3600 / 0.5144444));
    for (const Fix& f : fixes) {
      const int second = static_cast<int>(f.metres / 10);
      const TmqLocInput in = navi_test::gps_input(
          f.x, f.y, 120000 + second / 3600 * 10000 + second / 60 % 60 * 100 + second % 60, speed, 8, f.course);
      if (tmq_hc_loc_PushInput(&L->input, &in, nullptr) != 0) break;
      uint32_t status = 0;
      tmq_hc_loc_UpdateLocked(&status);
      // The prompts are not part of this drive.
      q->queuedCount = 0;
      if (q->owner != nullptr) *q->owner = 1;
      q->owner = nullptr;
      tmq_hmi_RefreshGuideCopy();
      const TmqMapPanelServices& joined = tmq_hmi_PanelServices();
      out.push_back({f.metres, L->matched.output.linkId >= 0, s->guide, *joined.guide, joined.routeStatus(),
                     joined.gpsValid(), joined.satelliteCount(), joined.gpsSpeedField()});
    }
    tmq_hmi_ResetPanelServices();
    return out;
  }
};

// Tai Wai Road east for 1000 m, then left into Station Road (north).
class TownDrive : public Drive {
 public:
  std::vector<Sample> Run() {
    drawn::Options options;
    options.metres_x = 25;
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
    const mapc::MapPoint a = set.at('a'), b = set.at('b'), d = set.at('d');
    const TmqMapPoint from{static_cast<int32_t>(a.x + (b.x - a.x) / 40), static_cast<int32_t>(a.y)};
    const TmqMapPoint to{static_cast<int32_t>(d.x), static_cast<int32_t>(d.y - (d.y - b.y) / 20)};
    const double unitsX = (b.x - a.x) / 1000.0, unitsY = (d.y - b.y) / 400.0;
    const double east = (b.x - from.x) / unitsX;
    std::vector<Fix> fixes;
    for (double m = 0; m < 1300; m += 10) {
      const bool eastward = m <= east;
      fixes.push_back({static_cast<int32_t>(eastward ? from.x + m * unitsX : b.x),
                       static_cast<int32_t>(eastward ? from.y : b.y + (m - east) * unitsY),
                       static_cast<int16_t>(eastward ? 90 : 0), m});
    }
    return Follow(set.dir, from, to, fixes);
  }
};

// Compiled Sha Tin: along the main road of most shape points, fixes about
// 30 m apart (empty without the extract).
class ShaTinDrive : public Drive {
 public:
  std::vector<Sample> Run() {
    if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) return {};
    mapc::MapModel model;
    mapc::OsmReadStats stats;
    std::string error;
    if (!mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, stats, error)) return {};
    const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/panels_tmp/shatin_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    struct RemoveAtEnd {
      std::string dir;
      ~RemoveAtEnd() { std::filesystem::remove_all(dir); }
    } removeAtEnd{dir};
    mapc::WriteOptions options;
    options.version = model.version;
    options.road_network = true;
    mapc::CompileStats compiled;
    if (!mapc::compile_model(model, dir, options, compiled, error)) return {};
    const mapc::Road* road = nullptr;
    for (const auto& r : model.roads)
      if (r.road_class <= 4 && (road == nullptr || r.points.size() > road->points.size())) road = &r;
    if (road == nullptr) return {};
    constexpr double kUnitsPerMetre = 3600000.0 / 111320.0, kPi = 3.141592653589793;
    std::vector<Fix> fixes;
    mapc::MapPoint last = road->points.front();
    double metres = 0;
    for (const auto& p : road->points) {
      const double step = std::hypot(p.x - last.x, p.y - last.y) / kUnitsPerMetre;
      if (!fixes.empty() && step < 30) continue;
      const double lat = last.y / 3600000.0 * kPi / 180.0;
      const long course = std::lround(std::atan2((p.x - last.x) * std::cos(lat), p.y - last.y) * 180.0 / kPi);
      metres += step;
      fixes.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                       static_cast<int16_t>((course % 360 + 360) % 360), metres});
      last = p;
      if (fixes.size() == 40) break;
    }
    if (fixes.size() < 12) return {};
    const TmqMapPoint from{fixes[1].x, fixes[1].y}, to{fixes.back().x, fixes.back().y};
    return Follow(dir, from, to, std::vector<Fix>(fixes.begin() + 1, fixes.end() - 1));
  }
};

class MapPanelsOnDrive : public MapPanels {
 protected:
  static void SetUpTestSuite() { samples_ = TownDrive().Run(); }
  static void TearDownTestSuite() { samples_.clear(); }
  static std::vector<Sample> samples_;
};
std::vector<Sample> MapPanelsOnDrive::samples_;

// The next object's name, up to its terminator or the field's end.
std::u16string NextName(const TmqGuideState& g) {
  const char16_t* name = g.roadNames[0].name;
  return std::u16string(name, std::find(name, name + kRoadNameUnits, u'\0'));
}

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

// A remaining distance as the readouts show it: truncated metres below 1 km,
// else kilometres with the tenths truncated (below 100 km).
std::string Truncated(int32_t metres) {
  if (metres < 1000) return std::to_string(metres) + "m";
  return std::to_string(metres / 1000) + "." + std::to_string(metres % 1000 / 100) + "km";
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
    const int32_t dest = sample.guide.destDistance;
    EXPECT_EQ(ReadDistance(Drawn(), 40580, 40680, 40690, 40700), Truncated(dest)) << at;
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
  // The services joined to the engine saw the same drive.
  const Sample& mid = samples_[samples_.size() / 2];
  EXPECT_EQ(mid.copy.destDistance, mid.guide.destDistance);
  EXPECT_EQ(mid.copy.viewWord, mid.guide.viewWord);
  EXPECT_EQ(std::u16string(mid.copy.roadNames[0].name), NextName(mid.guide));
  EXPECT_GE(mid.routeStatus, 1);
  EXPECT_EQ(mid.gpsValid, 1);
  EXPECT_EQ(mid.satellites, 8);
  EXPECT_EQ(static_cast<int32_t>(mid.speedField * 0.0005144444444444444), 35) << "10 m/s (36 km/h) truncated";
  EXPECT_GE(statusBar, 20);
  EXPECT_GE(halfView, 5);
  EXPECT_GT(lastApproachValue, 200u) << "the bar nearly full at the turn";
  EXPECT_GE(afterTurn, 5);
}

// The same drive through the map page's refresh cycle: each redraw of A1
// lays out the guidance panel of the state, the status bar on the way and
// the half-screen view naming Station Road before the turn.
TEST_F(MapPanelsOnDrive, TheMapPageShowsTheGuidancePanelOnTheDrive) {
  ASSERT_GT(samples_.size(), 100u) << "the drive ran";
  tmq_hmi_ResetMapScreenServices();
  tmq_hmi_A1_OnInit(Top());
  int statusBar = 0, halfView = 0;
  for (const Sample& sample : samples_) {
    if (!sample.matched || sample.guide.routeLength <= 0) continue;
    g_guide = sample.guide;
    EXPECT_EQ(tmq_hmi_A1_OnBeforeDraw(Top()), 0);
    const std::string at = std::to_string(static_cast<int>(sample.metres)) + " m";
    if (tmq_hc_rp_ViewMode(g_guide) == 1) {
      ++halfView;
      EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_HALF_JV}) << at;
      EXPECT_EQ(TextOf(Named("lblNJvRdInfo1")), u"Station Road") << at;
    } else {
      ++statusBar;
      EXPECT_EQ(ShownLayers(), std::vector<uint32_t>{TMQ_LAYER_STATUS_BAR}) << at;
    }
  }
  tmq_hmi_A1_OnExit(Top());
  EXPECT_GE(statusBar, 20);
  EXPECT_GE(halfView, 5);
}

class MapPanelsOnShaTin : public MapPanels {
 protected:
  static void SetUpTestSuite() { samples_ = ShaTinDrive().Run(); }
  static void TearDownTestSuite() { samples_.clear(); }
  static std::vector<Sample> samples_;
};
std::vector<Sample> MapPanelsOnShaTin::samples_;

// Real names and distances: every overlay of the page draws from each state
// of the drive, one guidance layer at a time, the readouts showing guidance's
// figures and the junction label its names.
TEST_F(MapPanelsOnShaTin, EveryOverlayDrawsFromTheStatesOfTheDrive) {
  if (!navi_test::shared_data_present("osm/shatin.osm.bz2")) GTEST_SKIP() << "no Sha Tin extract";
  ASSERT_FALSE(samples_.empty()) << "the drive ran";
  tmq_hmi_BindGuidanceDrawCallbacks();
  TmqUiHandle remaining = ById(2012122);
  int guided = 0;
  for (const Sample& sample : samples_) {
    if (!sample.matched || sample.guide.routeLength <= 0) continue;
    ++guided;
    g_guide = sample.guide;
    const std::string at = std::to_string(static_cast<int>(sample.metres)) + " m";
    tmq_hmi_UpdateGuidancePanel(Top());
    tmq_hmi_UpdateNoticePanel(Top());
    EXPECT_EQ(ShownLayers().size(), 1u) << at;
    uitest::g_drawn.clear();
    tmq_ui_Redraw(m_, 1, 0);
    uitest::g_drawn.clear();
    tmq_ui_Ops(remaining)->Draw(remaining);
    EXPECT_EQ(ReadDistance(Drawn(), 40580, 40680, 40690, 40700), Truncated(g_guide.destDistance)) << at;
    if (tmq_hmi_JunctionViewActive(g_guide) && tmq_hc_rp_ViewMode(g_guide) == 1 && g_guide.roadNames[0].name[0] != 0) {
      EXPECT_EQ(TextOf(Named("lblNJvRdInfo1")).substr(0, NextName(g_guide).size()), NextName(g_guide)) << at;
    }
  }
  EXPECT_GE(guided, 5) << "the guidance state was filled on the drive";
}

}  // namespace
#endif
