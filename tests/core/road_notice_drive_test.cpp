// The road notices reach the drive: a drawn road whose notice layer holds
// warning signs (a level crossing, traffic signals, a stop sign on a side
// road) and a speed camera, driven fix by fix through the location update
// along a planned route. The objects ahead are announced once each, at the
// distance the speed gives, with the phrase texts of their types; they show
// in the guidance state until passed; the order of camera and object notices
// follows the route options; a user camera is announced after both; the map
// view's drawing gets the objects and the cameras, and its frame shows them
// as their symbols at their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "drive_capture.h"
#include "loc/module/loc_module.h"
#include "rp/follow/follow_driver.h"
#include "rp/follow/follow_notices.h"
#include "rp/follow/follow_options.h"
#include "rp/follow/follow_state.h"
#include "userdata/camera/user_cameras.h"
#include "voice/objects_ahead.h"
#include "voice/voice.h"
#include "core/context.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/module/map_symbols.h"
#include "tile/render/window_view.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/sketch_map.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "voicepack_writer.h"
#endif

using namespace coretest;

#ifdef NAVI_HAVE_MAPC
namespace {

namespace fs = std::filesystem;

constexpr int kFirst = 5, kSecond = 6, kUser = 7;
constexpr int32_t kSpeedCameraPhrase = 272 + 2;  // camera kind 2
constexpr int32_t kLimit60Phrase = 210;
constexpr int32_t kLevelCrossing = 1008, kSignals = 1005;

// Main runs 2000 m east from A to B: a level crossing at L (600 m), a speed
// camera facing east at M (1000 m), traffic signals at T (1300 m), and a side
// road north from J (1500 m) with a stop sign 60 m up it at S.
std::string drawn_road() {
  return "scale 20 20\nmap:\n"
         "  A" + std::string(29, '-') + "L" + std::string(19, '-') + "M" + std::string(14, '-') + "T" +
         std::string(9, '-') + "J" + std::string(24, '-') + "B\n" +
         "  " + std::string(75, ' ') + "|\n" +
         "  " + std::string(75, ' ') + "|\n" +
         "  " + std::string(75, ' ') + "S\n" +
         "roads:\n  ALMTJB name=Main class=primary\n  JS name=Side class=residential\n"
         "node L railway=level_crossing\n"
         "node T highway=traffic_signals\n"
         "node S highway=stop\n"
         "node M highway=speed_camera direction=90 maxspeed=60\n";
}

// The texts of the warning-sign phrases (phrase id = type - 713).
std::vector<voicepack::VoiceSet> phrases() {
  voicepack::VoiceSet set;
  set.phrases = {{1001 - 713, voicepack::kTextOnly, u"Ahead[W]camera sign[W]slow", {}},
                 {1005 - 713, voicepack::kTextOnly, u"Ahead[W]signals[W]watch", {}},
                 {1006 - 713, voicepack::kTextOnly, u"Ahead[W]stop sign[W]stop", {}},
                 {1008 - 713, voicepack::kTextOnly, u"Ahead[W]crossing[W]slow down", {}},
                 {kSpeedCameraPhrase, voicepack::kTextOnly, u"speed camera", {}},
                 {kLimit60Phrase, voicepack::kTextOnly, u"limit 60", {}}};
  return {set};
}

struct Seen {
  int32_t at;  // metres along Main
  TmqNoticeSummary summary;
  TmqNoticeHit object;
  TmqCameraNotice camera;
};

class RoadNoticeDrive : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir_ = fs::temp_directory_path() / ("navi-notice-drive-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string err;
    ASSERT_TRUE(mapc::compile_sketch(drawn_road(), dir_.string(), sketch_, err)) << err;
    ASSERT_TRUE(voicepack::write_file((dir_ / "VOICEWAVE.VPK").string(), voicepack::package_bytes(phrases())));
    ASSERT_EQ(CreateOverDataSet(dir_.string(), TMQ_CF_NO_WORKER), 0);
    // The test's host opens files by the unit's paths, as the device's host
    // does; the voice package is opened again through it.
    ctx_->core->portApi.open = [](const char* path, const char* mode) -> void* {
      std::string p = path;
      std::replace(p.begin(), p.end(), '\\', '/');
      return std::fopen(p.c_str(), mode);
    };
    ASSERT_EQ(tmq_voice_OpenPackage(1), 0);
    tmq_hc_loc_SetNavigationMode(kNavModeDriving);
    const TmqMapPoint from{east(50), road_y()}, to{east(1950), road_y()};
    ASSERT_EQ(tmq_hc_rp_SetStart(&from, u"A"), 0);
    ASSERT_EQ(tmq_hc_rp_SetDestination(&to, u"B"), 0);
    ASSERT_EQ(tmq_hc_rp_Plan(1, 0), 0);
    state_ = tmq_hc_rp_GetRouteState();
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override {
    CoreTest::TearDown();
    fs::remove_all(dir_);
  }
  int32_t east(double metres) const {
    const mapc::MapPoint a = sketch_.nodes.at('A'), b = sketch_.nodes.at('B');
    return static_cast<int32_t>(a.x + metres * (b.x - a.x) / 2000.0);
  }
  double metres_east(int32_t x) const { return (x - east(0)) * 2000.0 / (east(2000) - east(0)); }
  int32_t road_y() const { return sketch_.nodes.at('A').y; }

  void SetCamerasFirst(bool on) {
    TmqRouteOptions o{};
    ASSERT_EQ(tmq_hc_rp_GetOptions(&o), 0);
    o.optFlags = on ? (o.optFlags | route_option::kCamerasFirst) : (o.optFlags & ~route_option::kCamerasFirst);
    ASSERT_EQ(tmq_hc_rp_SetOptions(&o), 0);
  }
  // Drives Main from `from` to `to` metres, 10 m a fix; `each` runs after every fix.
  template <typename F>
  void Drive(VoiceCapture& voice, F each, int to = 1900, int from = 50) {
    TmqHcLocState* L = tmq_hc_loc_GetState();
    ASSERT_NE(L, nullptr);
    uint32_t status = 0;
    for (int m = from; m <= to; m += 10, ++second_) {
      const int second = second_;
      const TmqLocInput in = DriveFix(east(m), road_y(), second);
      ASSERT_EQ(tmq_hc_loc_PushInput(&L->input, &in, nullptr), 0);
      tmq_hc_loc_UpdateLocked(&status);
      const size_t before = voice.all().size();
      voice.take_queued();
      each(m, voice.all().size() > before ? &voice.all().back() : nullptr);
      const TmqGuideState& g = state_->guide;
      if ((g.noticeWord & kNoticeSourceMask) != kNoticeNone) {
        Seen seen{m, {}, {}, {}};
        ASSERT_EQ(tmq_hc_rp_GetNoticeSummary(0, &seen.summary), 0);
        seen.object = tmq_hc_rp_ObjectRecord(state_->noticeRecord[0]);
        seen.camera = tmq_hc_rp_CameraRecord(state_->noticeRecord[0]);
        seen_.push_back(seen);
      }
    }
  }
  std::vector<Seen> ObjectsOf(int32_t type) const {
    std::vector<Seen> out;
    for (const Seen& s : seen_)
      if ((s.summary.noticeWord & kNoticeSourceMask) == kNoticeObject && s.summary.noticeKind == type)
        out.push_back(s);
    return out;
  }

  fs::path dir_;
  mapc::SketchMap sketch_;
  TmqHcFollowState* state_ = nullptr;
  std::vector<Seen> seen_;
  int second_ = 0;
};

bool has(const Heard* h, const std::u16string& part) {
  if (h == nullptr) return false;
  for (const std::u16string& t : h->texts)
    if (t.find(part) != std::u16string::npos) return true;
  return false;
}

}  // namespace

TEST_F(RoadNoticeDrive, WarningSignsAreAnnouncedOnceAtTheirDistanceAndDroppedOncePassed) {
  VoiceCapture voice{kFirst, kSecond, kUser};
  int crossingAt = -1;
  Drive(voice, [&](int m, const Heard* h) {
    if (has(h, u"crossing")) crossingAt = m;
  });
  // Cameras are asked first by default: the signs come under the second kind.
  EXPECT_EQ(voice.heard_text(kSecond, u"Aheadcrossing[W]slow down"), 1);
  EXPECT_EQ(voice.heard_text(kSecond, u"Aheadsignals[W]watch"), 1);
  EXPECT_EQ(voice.heard_text(-1, u"stop sign"), 0) << "the stop sign stands on the side road";
  EXPECT_EQ(voice.heard_text(-1, u"camera sign"), 0) << "the camera's own sign is not spoken over the camera";
  EXPECT_GE(voice.heard_text(kFirst, u"speed camera"), 1) << "the camera comes first";
  // 36 km/h: within 100 m of the crossing.
  EXPECT_GE(crossingAt, 600 - 100);
  EXPECT_LE(crossingAt, 600 - 80);

  const std::vector<Seen> crossing = ObjectsOf(kLevelCrossing);
  ASSERT_GE(crossing.size(), 5u);
  int32_t last = INT32_MAX;
  for (const Seen& s : crossing) {
    EXPECT_LE(s.at, 600) << "dropped once passed";
    EXPECT_NEAR(s.summary.noticeValue3, 600 - s.at, 15) << "distance ahead at " << s.at;
    EXPECT_LE(s.summary.noticeValue3, last) << "counts down at " << s.at;
    last = s.summary.noticeValue3;
    EXPECT_EQ(s.summary.noticeValue2, 100) << "the distance limit of 36 km/h";
    EXPECT_NEAR(metres_east(s.object.x), 600, 5);
  }
  EXPECT_FALSE(ObjectsOf(kSignals).empty());
  EXPECT_TRUE(ObjectsOf(1006).empty());
  EXPECT_TRUE(ObjectsOf(1001).empty()) << "the camera's sign was only tracked while the camera showed";
}

TEST_F(RoadNoticeDrive, TheOptionBitsOrderCameraAndObjectNotices) {
  SetCamerasFirst(false);
  VoiceCapture voice{kFirst, kSecond, kUser};
  Drive(voice, [](int, const Heard*) {});
  EXPECT_EQ(voice.heard_text(kFirst, u"crossing"), 1) << "objects first: the first kind";
  EXPECT_EQ(voice.heard_text(kFirst, u"signals"), 1);
  EXPECT_GE(voice.heard_text(kSecond, u"speed camera"), 1) << "the camera under the second kind";
  // The camera's own sign is an object ahead too: shown once the camera's
  // notice gave way (spoken only when no guidance prompt waits at that fix).
  EXPECT_FALSE(ObjectsOf(1001).empty());
}

TEST_F(RoadNoticeDrive, AUserCameraBesideTheRouteIsAnnouncedAndPlacedOnIt) {
  // A user speed camera 15 m north of Main at 1700 m.
  TmqUserCamera camera{};
  camera.kind = 2;
  camera.x = east(1700);
  camera.y = road_y() + (sketch_.nodes.at('A').y - sketch_.nodes.at('S').y) / 4;
  camera.speedLimit = 60;
  camera.flags = kUserCameraDefaultDistance;
  ASSERT_EQ(tmq_ud_cam_Add(&camera), 0);
  VoiceCapture voice{kFirst, kSecond, kUser};
  Drive(voice, [](int, const Heard*) {});
  EXPECT_EQ(voice.heard_text(kUser, u"speed camera"), 1);
  int shown = 0;
  for (const Seen& s : seen_) {
    if ((s.summary.noticeWord & kNoticeSourceMask) != kNoticeUserCamera) continue;
    ++shown;
    EXPECT_LT(s.at, 1700);
    EXPECT_EQ(s.summary.noticeKind, 2);
  }
  // The notice point is the camera's place on the route.
  const double unitsPerMetreY = std::abs(sketch_.nodes.at('A').y - sketch_.nodes.at('S').y) / 60.0;
  for (const Seen& s : seen_)
    if ((s.summary.noticeWord & kNoticeSourceMask) == kNoticeUserCamera) {
      EXPECT_LT(std::abs(s.camera.y - road_y()), 2 * unitsPerMetreY) << "at " << s.at;
    }
  EXPECT_GT(shown, 0);
}

TEST_F(RoadNoticeDrive, TheMapViewDrawsTheObjectsAheadAndTheCameras) {
  VoiceCapture voice{kFirst, kSecond, kUser};
  static std::vector<std::pair<TmqNoticeHit, int>> objects;
  static std::vector<TmqCameraNotice> cameras;
  objects.clear();
  cameras.clear();
  const auto project = [](void*, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    *sx = x & 0x3FF;
    *sy = y & 0x1FF;
    return 0;
  };
  const auto object = [](const TmqNoticeHit& n, uint32_t, int highlight, void*) { objects.push_back({n, highlight}); };
  const auto camera = [](void*, const TmqCameraNotice& n, int32_t, int32_t) { cameras.push_back(n); };
  const int32_t mapRect[4] = {east(0), road_y() - 100000, east(2000), road_y() + 100000};
  const int32_t clip[4] = {0, 0, 1023, 511};
  bool drawnAnnounced = false;
  Drive(voice, [&](int m, const Heard*) {
    if (m != 550) return;
    tmq_hc_rp_DrawRoadNotices(object, camera, project, mapRect, clip, 0, 0, 0, nullptr);
    for (const auto& [n, highlight] : objects)
      if (notice_hit::type(n) == kLevelCrossing && highlight == 1) drawnAnnounced = true;
  });
  EXPECT_TRUE(drawnAnnounced) << "the crossing being announced is drawn highlighted";
  bool signals = false;
  for (const auto& [n, highlight] : objects) signals = signals || notice_hit::type(n) == kSignals;
  EXPECT_TRUE(signals) << "the signals ahead are a candidate too";
  bool m = false;
  for (const TmqCameraNotice& c : cameras) m = m || std::abs(metres_east(c.cameraX) - 1000) < 10;
  EXPECT_TRUE(m) << "the loaded speed camera is drawn";
}

namespace {

// Symbol pictures of the test: 12 x 12 squares of one colour each, chosen with
// equal red and blue so that the window's channel order does not matter.
constexpr int32_t kSymObject = 801, kSymAnnounced = 802, kSymCamera = 803, kSymMarker = 804;
constexpr int kSquare = 12;
uint16_t colour_of(int32_t symbol) {
  switch (symbol) {
    case kSymObject: return 0x4608;     // 40 C0 40
    case kSymAnnounced: return 0xC118;  // C0 20 C0
    case kSymCamera: return 0x2304;     // 20 60 20
    case kSymMarker: return 0x8410;     // 80 80 80
    default: return 0;
  }
}
uint16_t g_squares[4][kSquare * kSquare];
int square_pictures(const TmqHcMapDrawRequest* q, int, TmqHcMapPictureInfo* info) {
  const uint16_t c = colour_of(q->value);
  if (q->kind != 0 || c == 0) return -1;
  // The marker is smaller than the symbols it stands on.
  const int side = q->value == kSymMarker ? kSquare / 3 : kSquare;
  uint16_t* px = g_squares[q->value - kSymObject];
  std::fill(px, px + side * side, c);
  info->width = info->height = static_cast<int16_t>(side);
  info->resultKind = 1;
  info->blitKind = 9;
  info->pixels = reinterpret_cast<const uint8_t*>(px);
  info->imageType = 2;  // RGB565
  info->stride = side;
  return 0;
}

// Whether a pixel of the colour lies within `reach` pixels of (x, y) in the
// map's main window.
bool colour_near(uint16_t colour, int32_t x, int32_t y, int32_t reach) {
  const uint8_t* pixels = nullptr;
  int w = 0, h = 0, stride = 0, bpp = 0;
  if (tmq_hc_map_PaintSource(&pixels, &w, &h, &stride, &bpp) != 0) return false;
  const int r = ((colour >> 11) & 0x1F) << 3, g = ((colour >> 5) & 0x3F) << 2, b = (colour & 0x1F) << 3;
  for (int32_t row = std::max(0, y - reach); row <= std::min(h - 1, y + reach); ++row)
    for (int32_t col = std::max(0, x - reach); col <= std::min(w - 1, x + reach); ++col) {
      const uint8_t* p = pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(col) * bpp;
      if (bpp == 2) {
        if ((p[0] | p[1] << 8) == colour) return true;
      } else if (bpp >= 3 && std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8) {
        return true;
      }
    }
  return false;
}

}  // namespace

TEST_F(RoadNoticeDrive, TheMapFrameShowsTheNoticeSymbolsAtTheirPlaces) {
  VoiceCapture voice{kFirst, kSecond, kUser};
  Drive(voice, [](int, const Heard*) {}, 550);
  const TmqHcMapState* map = tmq_hc_map_GetState();
  ASSERT_NE(map, nullptr);
  TmqTileRenderer* r = map->renderer;
  ASSERT_NE(r, nullptr);
  tmq_hc_map_SetPictureService(square_pictures);
  // The view over the first 2 km of Main, centred on the camera.
  const int32_t centre[2] = {east(1000), road_y()};
  const auto frame = [&] {
    ASSERT_EQ(tmq_hc_map_SetCenter(0, centre), 0);
    ASSERT_EQ(tmq_hc_map_SetScale(20000), 0);
    ASSERT_EQ(tmq_hc_map_RequestRedrawAll(1, 0), 0);
    ASSERT_EQ(tmq_hc_map_UpdateLocked(), 0);
  };
  struct Place {
    const char* what;
    int32_t metres;
    uint16_t colour;
  } places[] = {{"the crossing being announced", 600, colour_of(kSymAnnounced)},
                {"the marker of the notice shown", 600, colour_of(kSymMarker)},
                {"the signals ahead", 1300, colour_of(kSymObject)},
                {"the speed camera", 1000, colour_of(kSymCamera)}};
  const auto screen = [&](int32_t metres, int32_t* col, int32_t* row) {
    int32_t x = 0, y = 0;
    ASSERT_EQ(tmq_tile_MapToScreenSimple(r, east(metres), road_y(), &x, &y, r->mainWindow), 0);
    *col = x, *row = y;
  };

  // Without symbols in the set no notice is drawn.
  tmq_hc_map_SetSymbolSet(nullptr);
  ASSERT_NO_FATAL_FAILURE(frame());
  for (const Place& p : places) {
    int32_t col = 0, row = 0;
    ASSERT_NO_FATAL_FAILURE(screen(p.metres, &col, &row));
    EXPECT_FALSE(colour_near(p.colour, col, row, kSquare + 2)) << p.what;
  }

  TmqHcMapSymbolSet symbols{};
  symbols.notices[kNoticeSymbolObject] = kSymObject;
  symbols.notices[kNoticeSymbolAnnounced] = kSymAnnounced;
  symbols.notices[kNoticeSymbolCamera] = kSymCamera;
  symbols.notices[kNoticeSymbolMarker] = kSymMarker;
  tmq_hc_map_SetSymbolSet(&symbols);
  ASSERT_NO_FATAL_FAILURE(frame());
  for (const Place& p : places) {
    int32_t col = 0, row = 0;
    ASSERT_NO_FATAL_FAILURE(screen(p.metres, &col, &row));
    EXPECT_TRUE(colour_near(p.colour, col, row, kSquare + 2)) << p.what;
  }
  tmq_hc_map_SetSymbolSet(nullptr);
  tmq_hc_map_SetPictureService(nullptr);
}
#endif
