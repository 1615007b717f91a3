// The camera table of a data set reaches the drive: engine creation opens it,
// its version is the camera data version the start-up compares, and a drive
// along a planned route, fix by fix through the location update, announces
// the cameras ahead on the route, and shows each in the guidance state with
// its distance counting down.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/base_api.h"
#include "core_fixture.h"
#include "drive_capture.h"
#include "loc/module/loc_module.h"
#include "rp/follow/follow_driver.h"
#include "rp/follow/follow_state.h"
#include "voice/camera/camera_notices.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/sketch_map.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#endif

using namespace coretest;

#ifdef NAVI_HAVE_MAPC
namespace {

namespace fs = std::filesystem;

constexpr int kCameraNoticeKind = 5;           // camera notices are asked first
constexpr int32_t kSpeedCameraPhrase = 272 + 2;  // camera kind 2
constexpr int32_t kLimit60Phrase = 210;

// Main runs 2000 m east from A to B; speed cameras facing east stand 800 m
// (M, 60 km/h) and 1400 m (N, 60 km/h) along it, and one facing west at K,
// 1100 m along, is for the other direction.
std::string drawn_main_road() {
  return "scale 20 20\nmap:\n  A" + std::string(39, '-') + "M" + std::string(14, '-') + "K" +
         std::string(14, '-') + "N" + std::string(29, '-') + "B\n" +
         "roads:\n  AMKNB name=Main class=primary\n"
         "node M highway=speed_camera direction=90 maxspeed=60\n"
         "node K highway=speed_camera direction=270 maxspeed=60\n"
         "node N highway=speed_camera direction=90 maxspeed=60\n";
}

class CameraDrive : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir_ = fs::temp_directory_path() / ("navi-camera-drive-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string err;
    ASSERT_TRUE(mapc::compile_sketch(drawn_main_road(), dir_.string(), sketch_, err)) << err;
    ASSERT_TRUE(fs::exists(dir_ / "CAMERA.QVD"));
  }
  void TearDown() override {
    CoreTest::TearDown();
    fs::remove_all(dir_);
  }
  // Map x of a point `metres` east of A.
  int32_t east(double metres) const {
    const mapc::MapPoint a = sketch_.nodes.at('A'), b = sketch_.nodes.at('B');
    return static_cast<int32_t>(a.x + metres * (b.x - a.x) / 2000.0);
  }
  int32_t road_y() const { return sketch_.nodes.at('A').y; }

  fs::path dir_;
  mapc::SketchMap sketch_;
};

}  // namespace

TEST_F(CameraDrive, CreationOpensTheCameraTableAndReportsItsVersion) {
  ASSERT_EQ(CreateOverDataSet(dir_.string(), TMQ_CF_NO_WORKER), 0);
  ASSERT_NE(tmq_voice_GetNoticeSources()->cameraTable, nullptr);
  uint32_t version = 0;
  ASSERT_EQ(tmq_hc_GetSystemInfo(2, &version), 0) << "system information record 2 is the camera version";
  uint32_t direct = 1;
  ASSERT_EQ(tmq_voice_GetCameraDataVersion(&direct), 0);
  EXPECT_EQ(version, direct);
  ASSERT_EQ(tmq_hc_Destroy(ctx_), 0);
  EXPECT_EQ(tmq_voice_GetNoticeSources()->cameraTable, nullptr) << "destruction closes the table";
}

TEST_F(CameraDrive, DriveAnnouncesEachCameraAheadOnceAndCountsItsDistanceDown) {
  ASSERT_EQ(CreateOverDataSet(dir_.string(), TMQ_CF_NO_WORKER), 0);
  TmqHcLocState* L = tmq_hc_loc_GetState();
  ASSERT_NE(L, nullptr);
  tmq_hc_loc_SetNavigationMode(kNavModeDriving);
  const TmqMapPoint from{east(50), road_y()}, to{east(1950), road_y()};
  ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
  ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"B"), 0);
  ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
  TmqHcFollowState* s = tmq_hc_rp_GetRouteState();
  ASSERT_NE(s, nullptr);

  VoiceCapture voice{kCameraNoticeKind};
  uint32_t status = 0;
  int shown = 0, shownM = 0;
  int32_t lastDistance = INT32_MAX;
  bool countsDown = true;
  for (int m = 50, second = 0; m <= 1900; m += 10, ++second) {
    const TmqLocInput in = DriveFix(east(m), road_y(), second);
    ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
    tmq_hc_loc_UpdateLocked(&status);
    voice.take_queued();
    const TmqGuideState& g = s->guide;
    if ((g.noticeWord & kNoticeSourceMask) != kNoticeCamera) continue;
    ++shown;
    EXPECT_EQ(g.noticeKind, 2) << "a speed camera, at " << m;
    EXPECT_EQ(g.noticeValue, 60) << "its limit, at " << m;
    EXPECT_EQ((g.noticeWord & kNoticeValueMask) >> kNoticeValueShift, 60u);
    ASSERT_GE(tmq_hc_rp_GetNoticeCount(), 1);
    int32_t xy[2] = {};
    ASSERT_EQ(tmq_hc_rp_GetNoticePoint(0, 1, xy), 0);
    const bool atM = std::abs(xy[0] - sketch_.nodes.at('M').x) < std::abs(xy[0] - sketch_.nodes.at('N').x);
    EXPECT_LT(xy[0] - east(m), east(800) - east(0) + 1) << "only cameras ahead are shown, at " << m;
    EXPECT_GE(xy[0], east(m) - 30) << "the camera lies ahead, at " << m;
    const double expected = (xy[0] - east(m)) * 2000.0 / (east(2000) - east(0));
    EXPECT_NEAR(g.noticeValue3, expected, 15) << "distance at " << m;
    if (atM) {
      ++shownM;
      if (g.noticeValue3 > lastDistance) countsDown = false;
      lastDistance = g.noticeValue3;
    }
  }
  EXPECT_GT(shownM, 3) << "camera M is shown on its approach";
  EXPECT_TRUE(countsDown) << "its distance only falls";
  EXPECT_GT(shown, shownM) << "camera N is shown after M";
  // A camera is announced once, when it comes into view; a more important
  // prompt waiting in the queue at that fix (guidance's own) takes its place.
  // K faces the other way and is never announced.
  const int announced = voice.heard(kCameraNoticeKind, kSpeedCameraPhrase);
  EXPECT_GE(announced, 1);
  EXPECT_LE(announced, 2);
  EXPECT_EQ(voice.heard(kCameraNoticeKind, kLimit60Phrase), announced) << "with their limit";
}
#endif
