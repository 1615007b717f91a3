// The map-view module: a headless drive per fix through an 800x480 window with
// recording host hooks, the frame backup of an unchanged view, re-entry, scale-level
// rules, the junction zoom, the route overview, dragging, rotation, drawing into a
// caller buffer (read back by ImageMagick when installed) and the mended faults.
#include "dal/base/grid.h"
#include "tile/module/map_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/module_hooks.h"
#include "platform/script.h"
#include "tile/render/render.h"

namespace {

// Sha Tin, along a road heading north-east (45 degrees), about 40 m per fix.
constexpr int32_t kShaTinX = 411084000;  // 114.19 E
constexpr int32_t kShaTinY = 80568000;   // 22.38 N
constexpr int32_t kStep = 1000;
constexpr double kPi = 3.141592653589793;

std::vector<std::string> g_log;
int g_reentry = -1;
bool g_reenter = false;
TmqHcMapPosition g_fix{};
int32_t g_distance = 0;
int g_end = 0;
int32_t g_routeRect[4] = {0, 0, 0, 0};

// What the host's view-parameter hook writes into the display parameters it is
// handed: road numbers on or off, a style word, host-view bit 5 cleared.
struct HostWrites {
  bool numbers;
  uint32_t styleWord;
  bool clearBit5;
};
const HostWrites* g_hostWrites = nullptr;
int g_routeMode = 0;

int ViewParamHook(uint32_t*, TmqHcMapViewBlock*, void* params, int32_t* hostView, int) {
  g_log.push_back("75");
  if (g_hostWrites != nullptr) {
    auto* d = static_cast<TmqHcMapDisplayParams*>(params);
    constexpr uint32_t kRoadNumbers = 1u << 12;  // switches C
    d->switchesC = g_hostWrites->numbers ? d->switchesC | kRoadNumbers : d->switchesC & ~kRoadNumbers;
    d->styleWord = g_hostWrites->styleWord;
    if (g_hostWrites->clearBit5 && hostView != nullptr) hostView[2] &= ~(1 << 5);
  }
  if (g_reenter) g_reentry = tmq_hc_map_Update(0);
  return 0;
}
int AfterViewHook(TmqHcMapViewBlock*, int window) {
  g_log.push_back("76:" + std::to_string(window));
  return 0;
}
int NotifyHook(int code, intptr_t a, intptr_t b, intptr_t) {
  g_log.push_back("97:" + std::to_string(code) + ":" + std::to_string(a) + ":" + std::to_string(b));
  return 0;
}
// The frame's layers: fills the window with a colour of the centre, so that a
// redraw is visible in the pixels.
int FrameDrawer(TmqHcMapState* s, int window, const int32_t*) {
  g_log.push_back("draw");
  const uint32_t colour = 0xFF000000u | static_cast<uint32_t>((s->lastX ^ s->position.x) & 0xFFFF);
  return tmq_tile_ClearWindow(s->renderer, colour, window);
}
void PositionSource(TmqHcMapPosition* p) { *p = g_fix; }
int JunctionDistance(int32_t* d, int* end) {
  *d = g_distance;
  *end = g_end;
  return 0;
}
bool g_routePlanned = true;
int RouteBounds(int32_t rect[4]) {
  if (!g_routePlanned) return -1;
  std::memcpy(rect, g_routeRect, sizeof(g_routeRect));
  return 0;
}

class MapModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(2); }
  void Build(int pixelType) {
    g_log.clear();
    g_reenter = false;
    g_reentry = -1;
    g_fix = TmqHcMapPosition{kShaTinX, kShaTinY, 45, 0, 0, 0, 1, 1};
    renderer_ = std::make_unique<TmqTileRenderer>();
    renderer_->screenWidth = 800;
    renderer_->screenHeight = 480;
    renderer_->mainWindow = 1;
    renderer_->linkedWindow = 1;
    ASSERT_EQ(tmq_tile_InitDefaults(renderer_.get()), 0);
    ASSERT_EQ(tmq_tile_CreateWindow(renderer_.get(), 800, 480, pixelType, 5, nullptr), 1);
    core_ = std::make_unique<TmqCore>();
    core_->flags = TMQ_CORE_CREATION_ENDED;
    core_->screenRect = TmqRect16{0, 0, 799, 479};
    tmq_hc_map_SetFrameDrawer(FrameDrawer);
    tmq_hc_map_SetPositionSource(PositionSource);
    TmqHcMapNeighbours n{};
    n.junctionDistance = JunctionDistance;
    n.routeBounds = RouteBounds;
    n.routeMode = [] { return g_routeMode; };
    tmq_hc_map_SetNeighbours(&n);
    tmq_hc_map_Attach(core_.get(), renderer_.get(), 0);
    s_ = tmq_hc_map_GetState();
    s_->homeX = kShaTinX;
    s_->homeY = kShaTinY;
    ASSERT_EQ(tmq_hc_map_InitRenderDefaults(s_, 800, 480), 0);
    ASSERT_EQ(tmq_hc_map_StartModule(s_), 0);
    s_->host[kMapSlotViewParamHook - kMapSlotHostFirst] = tmq_AsProc(ViewParamHook);
    s_->host[kMapSlotAfterViewHook - kMapSlotHostFirst] = tmq_AsProc(AfterViewHook);
    s_->host[kMapSlotNotify - kMapSlotHostFirst] = tmq_AsProc(NotifyHook);
    s_->mode2 &= ~(3u << 28);  // no junction zoom unless a test asks for it
  }
  void TearDown() override { Release(); }
  void Release() {
    g_hostWrites = nullptr;
    g_routeMode = 0;
    tmq_hc_map_Detach();
    tmq_hc_map_SetFrameDrawer(nullptr);
    tmq_hc_map_SetPositionSource(nullptr);
    tmq_hc_map_SetNeighbours(nullptr);
    tmq_tile_CloseAllWindows(renderer_.get());
    tmq_tile_FreeRenderer(renderer_.get());
  }
  int Count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : g_log) n += e == entry;
    return n;
  }
  std::vector<uint8_t> Pixels() const {
    TmqMapWindowInfo info{};
    tmq_tile_GetWindowInfo(renderer_.get(), 1, &info);
    return std::vector<uint8_t>(info.pixels, info.pixels + static_cast<size_t>(info.stride) * info.height);
  }

  std::unique_ptr<TmqTileRenderer> renderer_;
  std::unique_ptr<TmqCore> core_;
  TmqHcMapState* s_ = nullptr;
};

// Each fix along the road moves the view, turns it heading-up and draws; the
// host hooks and notifications come in the frame's order.
TEST_F(MapModuleTest, HeadlessDriveMovesRotatesAndRedrawsPerFix) {
  ASSERT_EQ(tmq_hc_map_SetViewKind(1), 0);
  for (int fix = 0; fix < 5; ++fix) {
    g_fix.x = kShaTinX + fix * kStep;
    g_fix.y = kShaTinY + fix * kStep;
    g_log.clear();
    ASSERT_EQ(tmq_hc_map_Update(0), 0) << "fix " << fix;
    const std::vector<std::string> expected = {"75",       "97:6:1:65536",  "97:7:1:65536",  "97:8:1:65536",
                                               "97:9:1:65536", "97:10:1:65536", "draw",          "97:11:1:65536",
                                               "97:12:1:65536", "97:13:1:65536", "97:14:1:65536", "97:15:1:65536",
                                               "76:1"};
    EXPECT_EQ(g_log, expected) << "fix " << fix;
    EXPECT_EQ(s_->lastX, g_fix.x);
    EXPECT_EQ(s_->lastY, g_fix.y);
    EXPECT_EQ(tmq_hc_map_GetRotation(s_), 45);  // (450 - 45) mod 360
    int32_t centre[2] = {0, 0};
    ASSERT_EQ(tmq_hc_map_GetCenter(0, centre), 0);
    EXPECT_EQ(centre[0], g_fix.x);
    // The window's view is centred on the vehicle: its screen point is the centre point.
    int32_t col = 0, row = 0;
    ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), g_fix.x, g_fix.y, &col, &row, 1), 0);
    EXPECT_NEAR(col, 400, 1);
    EXPECT_NEAR(row, 240, 1);
  }
  EXPECT_EQ(core_->lastError.code, 0);
  EXPECT_STREQ(core_->lastError.functionName, "tmq_hc_map_Update");
}

// A scripted run's vehicle probe answers where the map shows the vehicle, in
// degrees, once the module has a position; the module's start-up installs it.
TEST_F(MapModuleTest, TheVehicleProbeAnswersTheMapsPositionInDegrees) {
  plat::script_clear_probes();
  tmq_hc_map_InstallScriptProbes();
  const plat::ScriptProbes probes = plat::script_probes();
  ASSERT_NE(probes.vehicle, nullptr);
  EXPECT_EQ(probes.top_page, nullptr) << "the map installs only its own probe";
  double lat = 0, lon = 0;
  g_fix.x = kShaTinX + 3600;  // 0.001 degree east
  g_fix.y = kShaTinY;
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  ASSERT_TRUE(probes.vehicle(&lat, &lon));
  EXPECT_NEAR(lat, 22.38, 1e-9);
  EXPECT_NEAR(lon, 114.191, 1e-9);
  Release();
  EXPECT_FALSE(probes.vehicle(&lat, &lon)) << "no map, no vehicle";
  plat::script_clear_probes();
  Build(2);
}

// The host's point transform as the traffic table hands it to the module:
// records its calls and moves the point by a fraction of a unit either way.
struct TransformCall {
  int32_t x, y, link, flag;
  void* context;
};
std::vector<TransformCall> g_transforms;
int g_transformAnswer = 0;
int MovePoint(int32_t x, int32_t y, int32_t link, int32_t flag, double* out, void* context) {
  g_transforms.push_back({x, y, link, flag, context});
  out[0] = x + 1000.4;
  out[1] = y - 2000.6;
  return g_transformAnswer;
}

// While a traffic overlay hangs on the module and the core has the host's
// point transform, the module's point conversion moves the point first (to
// the nearest whole unit): the vehicle's position with its link, other points
// with their road's link or -1; a failed transform gives (-1, -1).
TEST_F(MapModuleTest, HostPointTransformMovesPointsWhileATrafficOverlayIsAttached) {
  g_fix.link = 77;
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  auto screen = [&](int32_t x, int32_t y) {
    int32_t p[2] = {0, 0};
    EXPECT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), x, y, &p[0], &p[1], 1), 0);
    return std::vector<int32_t>{p[0], p[1]};
  };
  auto slot105 = [&](int32_t x, int32_t y) {
    const int32_t point[2] = {x, y};
    int32_t out[2] = {0, 0};
    EXPECT_EQ(tmq_hc_map_WindowPointToScreen(1, point, out), 0);
    return std::vector<int32_t>{out[0], out[1]};
  };
  auto slot47 = [&](int32_t x, int32_t y) {
    const int32_t point[2] = {x, y};
    int16_t out[2] = {0, 0};
    EXPECT_EQ(tmq_hc_map_MapToScreen(nullptr, point, out), 0);
    return std::vector<int32_t>{out[0], out[1]};
  };
  const int32_t vx = kShaTinX, vy = kShaTinY;
  const std::vector<int32_t> moved = screen(vx + 1000, vy - 2001);
  int context = 0;
  g_transforms.clear();
  g_transformAnswer = 0;
  // Neither the transform alone nor the overlay alone moves a point.
  TmqTrafficDrawHooks hooks{};
  hooks.transformPoint = MovePoint;
  hooks.transformContext = &context;
  tmq_hc_map_SetTrafficDrawHooks(&hooks);
  EXPECT_EQ(slot105(vx, vy), screen(vx, vy));
  tmq_hc_map_AttachTrafficOverlay(&context);
  tmq_hc_map_SetTrafficDrawHooks(nullptr);
  EXPECT_EQ(slot105(vx, vy), screen(vx, vy));
  EXPECT_TRUE(g_transforms.empty());

  tmq_hc_map_SetTrafficDrawHooks(&hooks);
  EXPECT_EQ(slot105(vx, vy), moved);
  EXPECT_EQ(slot47(vx, vy), (std::vector<int32_t>{static_cast<int16_t>(moved[0]), static_cast<int16_t>(moved[1])}));
  ASSERT_EQ(g_transforms.size(), 2u);
  EXPECT_EQ(g_transforms[0].link, 77) << "the vehicle's position carries its link";
  EXPECT_EQ(g_transforms[0].flag, -1);
  EXPECT_EQ(g_transforms[0].context, &context);
  // Another point: no road around it in a module without map data.
  EXPECT_EQ(slot105(vx + 5000, vy), screen(vx + 6000, vy - 2001));
  EXPECT_EQ(g_transforms.back().link, -1);
  s_->position.link = 0;
  slot105(vx, vy);
  EXPECT_EQ(g_transforms.back().link, -1) << "link 0 is none";
  g_transformAnswer = -1;
  EXPECT_EQ(slot105(vx, vy), screen(-1, -1));
  tmq_hc_map_AttachTrafficOverlay(nullptr);
  EXPECT_EQ(slot105(vx, vy), screen(vx, vy));
  g_transformAnswer = 0;
  tmq_hc_map_SetTrafficDrawHooks(nullptr);
}

TEST_F(MapModuleTest, UnchangedViewRestoresTheBackupWithoutDrawing) {
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  ASSERT_EQ(Count("draw"), 1);
  const std::vector<uint8_t> frame = Pixels();
  tmq_tile_ClearWindow(renderer_.get(), 0xFF0000FFu, 1);  // scribble over the window
  g_log.clear();
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  EXPECT_EQ(Count("draw"), 0);
  EXPECT_EQ(Count("75"), 1);   // the view-parameter hook still runs
  EXPECT_EQ(Count("76:1"), 1);  // and the after-view hook
  EXPECT_EQ(Pixels(), frame);
  // A moved vehicle draws again.
  g_fix.x += kStep;
  g_log.clear();
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  EXPECT_EQ(Count("draw"), 1);
}

// The view-parameter hook is handed the display parameters, not the renderer's
// display flags: a style word the host writes lands in display word 6 and its
// road-number switch in display word 0 bits 2-3, the rest of word 0 untouched
// but for the drawing kind (bits 8-11) under a route.
TEST_F(MapModuleTest, TheViewParameterHookWritesTheDisplayParameters) {
  struct Case {
    int routeMode;
    HostWrites writes;
    uint32_t drawingKind;
  } cases[] = {
      {0, {false, 0x25, false}, 0}, {0, {true, 0x31, false}, 0}, {1, {false, 0x0F, false}, 0},
      {1, {true, 0x25, true}, 2},   {2, {false, 0x31, true}, 2},
  };
  for (const Case& c : cases) {
    g_routeMode = c.routeMode;
    g_hostWrites = &c.writes;
    TmqTileDisplayFlags& f = renderer_->display;
    f.labelFlags = (f.labelFlags & ~(0xFu << 8)) | 1u | 1u << 2;  // names and numbers on
    const uint32_t before = f.labelFlags;
    const int calls = Count("75");
    tmq_hc_map_UpdateViewParams(s_);
    g_hostWrites = nullptr;
    ASSERT_EQ(Count("75"), calls + 1) << "route mode " << c.routeMode;
    EXPECT_EQ(f.word6, c.writes.styleWord) << "route mode " << c.routeMode;
    EXPECT_EQ((f.labelFlags >> 2) & 3u, c.writes.numbers ? 1u : 0u) << "route mode " << c.routeMode;
    EXPECT_EQ((f.labelFlags >> 8) & 0xFu, c.drawingKind) << "route mode " << c.routeMode;
    EXPECT_EQ(f.labelFlags & ~(3u << 2 | 0xFu << 8), before & ~(3u << 2 | 0xFu << 8)) << "route mode " << c.routeMode;
  }
}

TEST_F(MapModuleTest, ReentryFromAHostHookAnswers76) {
  g_reenter = true;
  EXPECT_EQ(tmq_hc_map_Update(0), 0);
  EXPECT_EQ(g_reentry, kMapBusy);
  g_reenter = false;
  EXPECT_EQ(s_->control & kCtlGuard, 0u);
}

TEST_F(MapModuleTest, SuspendedAndNotReady) {
  s_->control &= ~kCtlEnabled;
  EXPECT_EQ(tmq_hc_map_Update(0), kMapSkipped);
  EXPECT_EQ(s_->control & kCtlGuard, 0u);
  core_->flags = 0;
  EXPECT_EQ(tmq_hc_map_Update(0), kMapNotReady);
  EXPECT_EQ(tmq_hc_map_SuspendUpdates(0), kMapNoEvent);  // no update-done event without its creation flag
}

TEST_F(MapModuleTest, DataErrorsAreMapped) {
  const struct {
    int in, out;
  } cases[] = {{-201, 205}, {static_cast<int>(0x80041007u), 22}, {-4, 37}, {-202, 60}, {-5, 3}, {-77, -77}};
  for (const auto& c : cases) EXPECT_EQ(tmq_hc_map_MapDataError(c.in), c.out) << c.in;
}

struct ScaleCase {
  const char* what;
  int (*op)(int32_t);
  int32_t value;
  int level;
  int32_t scale;
};

TEST_F(MapModuleTest, ScaleLevelRulesOnTheDefaultTables) {
  const ScaleCase cases[] = {
      {"nearest on the midpoint", tmq_hc_map_SetScaleNearest, 7500, 2, 10000},
      {"nearest below the midpoint", tmq_hc_map_SetScaleNearest, 7499, 1, 5000},
      {"floor below the first", tmq_hc_map_SetScaleFloor, 1000, 0, 2500},
      {"floor above the last", tmq_hc_map_SetScaleFloor, 200000000, 12, 102400000},
      {"at or above", tmq_hc_map_SetScaleLevelOfScale, 10001, 3, 20000},
      {"at or above, exact first", tmq_hc_map_SetScaleLevelOfScale, 2500, 0, 2500},
      {"exact scale keeps the nearest level", tmq_hc_map_SetScale, 7000, 1, 7000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.op(c.value), 0) << c.what;
    EXPECT_EQ(tmq_hc_map_GetScaleLevel(), c.level) << c.what;
    EXPECT_EQ(tmq_hc_map_GetScale(-1), c.scale) << c.what;
  }
  ASSERT_EQ(tmq_hc_map_SetScaleLevel(0), 0);
  EXPECT_EQ(tmq_hc_map_PrevScaleLevel(), 1);
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 0);
  ASSERT_EQ(tmq_hc_map_SetScaleLevel(12), 0);
  EXPECT_EQ(tmq_hc_map_NextScaleLevel(), 1);
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 12);
  EXPECT_EQ(tmq_hc_map_SetScaleLevel(13), kMapBadArgument);
  EXPECT_EQ(tmq_hc_map_GetScale(13), -1);
  EXPECT_EQ(tmq_hc_map_GetMaxScaleLevel(), 12);
}

// Each map update hands the current scale to the traffic styles of the map.
std::vector<int32_t> g_styleScales;
TEST_F(MapModuleTest, UpdateHandsTheScaleToTheTrafficStyles) {
  TmqModuleHooks* hooks = tmq_hc_Hooks();
  const auto saved = hooks->eventsScaleStep;
  g_styleScales.clear();
  hooks->eventsScaleStep = [](int32_t scale) { g_styleScales.push_back(scale); };
  int32_t handed[2] = {};
  const int levels[2] = {0, 5};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(tmq_hc_map_SetScaleLevel(levels[i]), 0);
    EXPECT_EQ(tmq_hc_map_Update(0), 0);
    ASSERT_FALSE(g_styleScales.empty());
    handed[i] = g_styleScales.back();
    EXPECT_EQ(handed[i], tmq_hc_map_GetScale(-1)) << "level " << levels[i];
  }
  hooks->eventsScaleStep = saved;
  EXPECT_LT(handed[0], handed[1]);
}

struct ZoomStep {
  int32_t distance;
  int end;
  int level;
  int32_t scale;
};

TEST_F(MapModuleTest, JunctionZoomAt450200And80MetresAndBack) {
  s_->mode2 = (s_->mode2 & ~(3u << 28)) | (1u << 28);
  s_->flags &= ~kFlagRoadZoom;
  g_fix.roadKind = 0;
  g_fix.matchClass = 1;
  s_->position = g_fix;
  ASSERT_EQ(tmq_hc_map_SetScaleLevel(6), 0);
  const ZoomStep steps[] = {
      {450, 0, 3, 17500},  // 20000 + trunc(50 x 10000 x -0.005)
      {200, 0, 2, 7500},   // 10000 - 2500
      {80, 0, 1, 5000},
      {2000, 0, 1, 5000},  // passed: the leaving phase starts here
      {1900, 0, 1, 6000},  // 100 m after it: trunc(50 x 5000 x 0.004)
      {1500, 0, 6, 200000},  // 500 m after it the user's level returns
  };
  for (const auto& st : steps) {
    g_distance = st.distance;
    g_end = st.end;
    tmq_hc_map_RunJunctionZoom(s_);
    EXPECT_EQ(tmq_hc_map_GetScaleLevel(), st.level) << st.distance;
    EXPECT_EQ(s_->currentScale, st.scale) << st.distance;
  }
}

// A user level change during the zoom: a user level of 1 disengages the zoom at
// once; a zoom-out press at level 2 between its scales only removes the
// interpolation and freezes the levels, the next press changes the level.
TEST_F(MapModuleTest, UserLevelChangesDuringTheJunctionZoom) {
  s_->mode2 = (s_->mode2 & ~(3u << 28)) | (1u << 28);
  s_->flags &= ~kFlagRoadZoom;
  g_fix.roadKind = 0;
  g_fix.matchClass = 1;
  s_->position = g_fix;
  g_end = 0;
  ASSERT_EQ(tmq_hc_map_SetScaleLevel(1), 0);
  g_distance = 450;
  tmq_hc_map_StepJunctionZoom();
  EXPECT_EQ(s_->zoom.flags, 0u);
  EXPECT_EQ(s_->zoom.restoreLevel, -1);
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 1);

  ASSERT_EQ(tmq_hc_map_SetScaleLevel(6), 0);
  g_distance = 200;
  tmq_hc_map_StepJunctionZoom();
  ASSERT_EQ(tmq_hc_map_GetScaleLevel(), 2);
  ASSERT_EQ(s_->currentScale, 7500);
  const struct {
    const char* what;
    int level;
    int32_t scale;
    bool override;
  } presses[] = {{"first zoom-out press", 2, 10000, true}, {"second press", 3, 20000, true}};
  for (const auto& p : presses) {
    EXPECT_EQ(tmq_hc_map_NextScaleLevel(), 0) << p.what;
    EXPECT_EQ(tmq_hc_map_GetScaleLevel(), p.level) << p.what;
    EXPECT_EQ(s_->currentScale, p.scale) << p.what;
    EXPECT_EQ((s_->zoom.flags & 4u) != 0, p.override) << p.what;
  }
  // Frozen by the override: nearer to the junction the level stays.
  g_distance = 80;
  tmq_hc_map_StepJunctionZoom();
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 3);
}

TEST_F(MapModuleTest, RouteOverviewOnAndOff) {
  ASSERT_EQ(tmq_hc_map_SetScaleLevel(4), 0);
  const int32_t browse[2] = {kShaTinX + 5, kShaTinY + 5};
  tmq_hc_map_SetCenter(1, browse);
  const int32_t routeRect[4] = {kShaTinX - 36000, kShaTinY - 36000, kShaTinX + 36000, kShaTinY + 36000};
  std::memcpy(g_routeRect, routeRect, sizeof(routeRect));
  const struct {
    int32_t width, height;
    int result;
    bool on;
  } cases[] = {
      {800, 480, 0, true},   // on
      {800, 480, -1, true},  // a second time: refused
      {0, 480, 0, false},    // off: the saved view returns
      {0, 0, -1, false},     // off again: refused
      {-5, 480, -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tmq_hc_map_ShowRouteOverview(c.width, c.height), c.result) << c.width << "x" << c.height;
    EXPECT_EQ((s_->overviewWord & kOverviewOn) != 0, c.on);
    if (c.on) {
      EXPECT_EQ(tmq_hc_map_GetBrowseMode(), 1);
      EXPECT_EQ(s_->browseX, kShaTinX);
    }
  }
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 4);
  EXPECT_EQ(tmq_hc_map_GetBrowseMode(), 0);
  EXPECT_EQ(s_->browseX, browse[0]);
  // Without a planned route the overview is refused and the map stays.
  g_routePlanned = false;
  EXPECT_EQ(tmq_hc_map_ShowRouteOverview(800, 480), -1);
  g_routePlanned = true;
  EXPECT_EQ(s_->overviewWord & kOverviewOn, 0u);
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 4);
  EXPECT_EQ(tmq_hc_map_GetBrowseMode(), 0);
  EXPECT_EQ(s_->browseX, browse[0]);
}

struct RotationCase {
  int kind;
  int32_t heading;
  int32_t rotation;
};

TEST_F(MapModuleTest, RotationRules) {
  const RotationCase cases[] = {{1, 0, 90}, {1, 90, 0}, {1, 300, 150}, {2, 45, 45}, {3, 300, 0}, {0, 45, 0}};
  for (const auto& c : cases) {
    tmq_hc_map_SetViewKind(c.kind);
    s_->position.heading = c.heading;
    EXPECT_EQ(tmq_hc_map_UpdateRotation(), c.rotation) << c.kind << "/" << c.heading;
  }
  tmq_hc_map_SetViewKind(1);
  s_->position.heading = 350;
  tmq_hc_map_UpdateRotation();
  ASSERT_EQ(tmq_hc_map_SetRotation(30), 0);
  EXPECT_EQ(s_->position.heading, 20);
  EXPECT_EQ(tmq_hc_map_GetRotation(s_), 70);
  ASSERT_EQ(tmq_hc_map_SetRotation(720), 0);  // counts as 0
  EXPECT_EQ(s_->position.heading, 20);
  // The rotation is frozen during a drag.
  s_->redraw |= 2u << kRedrawGestureShift;
  s_->position.heading = 100;
  EXPECT_EQ(tmq_hc_map_UpdateRotation(), 70);
}

// Heading-up puts the direction of travel at the top of the screen for every
// heading: the point 100 m ahead lies straight above the vehicle and the previous
// fix, 100 m back, straight below. Headings are positioning's, in degrees
// anticlockwise from east; the map turns by (450 - heading) mod 360, the compass
// bearing the renderer puts at the top. North-up keeps north at the top.
TEST_F(MapModuleTest, HeadingUpPutsTheDirectionOfTravelAtTheTop) {
  const double unitsPerMetreY = 3600000.0 / 111320.0;
  const double unitsPerMetreX = unitsPerMetreY / std::cos(kShaTinY / 3600000.0 * kPi / 180.0);
  auto along = [&](int32_t heading, double metres, int32_t out[2]) {
    const double a = heading * kPi / 180.0;
    out[0] = kShaTinX + static_cast<int32_t>(std::lround(metres * std::cos(a) * unitsPerMetreX));
    out[1] = kShaTinY + static_cast<int32_t>(std::lround(metres * std::sin(a) * unitsPerMetreY));
  };
  ASSERT_EQ(tmq_hc_map_SetScale(5000), 0);
  struct Case {
    int kind;
    int32_t heading;
    int32_t towards;  // the direction, anticlockwise from east, expected at the top
  };
  const Case cases[] = {{1, 0, 0},   {1, 45, 45},   {1, 90, 90},  {1, 135, 135}, {1, 186, 186},
                        {1, 270, 270}, {1, 315, 315}, {0, 186, 90}, {0, 315, 90}};
  for (const Case& c : cases) {
    ASSERT_EQ(tmq_hc_map_SetViewKind(c.kind), 0);
    g_fix = TmqHcMapPosition{kShaTinX, kShaTinY, c.heading, 0, 0, 0, 1, 1};
    ASSERT_EQ(tmq_hc_map_Update(0), 0) << c.heading;
    int32_t ahead[2], behind[2];
    along(c.towards, 100, ahead);
    along(c.towards, -100, behind);
    int32_t col = 0, row = 0, col2 = 0, row2 = 0, vcol = 0, vrow = 0;
    ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), kShaTinX, kShaTinY, &vcol, &vrow, 1), 0);
    ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), ahead[0], ahead[1], &col, &row, 1), 0);
    ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), behind[0], behind[1], &col2, &row2, 1), 0);
    const std::string what = "kind " + std::to_string(c.kind) + " heading " + std::to_string(c.heading);
    EXPECT_NEAR(col, vcol, 2) << what;
    EXPECT_LT(row, vrow - 20) << what;
    EXPECT_NEAR(col2, vcol, 2) << what;
    EXPECT_GT(row2, vrow + 20) << what;
  }
}

TEST_F(MapModuleTest, DragKeepsTheTouchedPointUnderTheFinger) {
  ASSERT_EQ(tmq_hc_map_DragMap(1, 100, 100), kMapNotBrowsing);
  ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  int32_t touched[2];
  ASSERT_EQ(tmq_tile_ScreenToMapInWindow(renderer_.get(), 100, 100, &touched[0], &touched[1], 1), 0);
  const struct {
    int x, y;
  } path[] = {{100, 100}, {150, 100}, {180, 160}, {60, 30}};
  ASSERT_EQ(tmq_hc_map_DragMap(1, path[0].x, path[0].y), 0);
  for (size_t i = 1; i < std::size(path); ++i) {
    ASSERT_EQ(tmq_hc_map_DragMap(2, path[i].x, path[i].y), 0);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    int32_t col = 0, row = 0;
    ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), touched[0], touched[1], &col, &row, 1), 0);
    EXPECT_NEAR(col, path[i].x, 1) << i;
    EXPECT_NEAR(row, path[i].y, 1) << i;
  }
  EXPECT_EQ(tmq_hc_map_DragMap(0, 60, 30), 0);
  EXPECT_EQ(tmq_hc_map_DragMap(0, 60, 30), -1);  // no drag in progress
  EXPECT_EQ(tmq_hc_map_CenterOnScreenPoint(800, 100), -3);
  // A drag that would take the centre east of the map grid keeps the centre.
  const int32_t east[2] = {kTmqWorldMaxX - 10, kShaTinY};
  tmq_hc_map_SetCenter(1, east);
  ASSERT_EQ(tmq_hc_map_Update(0), 0);
  ASSERT_EQ(tmq_hc_map_DragMap(1, 400, 240), 0);
  EXPECT_EQ(tmq_hc_map_DragMap(2, 300, 240), -3);
  EXPECT_EQ(s_->browseX, east[0]);
}

// Moves come faster than the map is drawn: each converts on the picture last
// drawn, whose centre is not the browse centre the moves before it set, and
// the touched point still ends under the finger once the map is drawn; a long
// press lands on the point under the finger in the picture shown, not in the
// browse view still to be drawn. Flat and tilted.
TEST_F(MapModuleTest, TouchesLandOnThePictureShownThoughItLagsBehind) {
  for (const int kind : {0, 2}) {
    SCOPED_TRACE(::testing::Message() << "view kind " << kind);
    ASSERT_EQ(tmq_hc_map_SetBrowseMode(0), 0);
    ASSERT_EQ(tmq_hc_map_SetViewKind(kind), 0);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
    int32_t pressed[2];
    ASSERT_EQ(tmq_tile_ScreenToMapInWindow(renderer_.get(), 560, 380, &pressed[0], &pressed[1], 1), 0);
    ASSERT_EQ(tmq_hc_map_CenterOnScreenPoint(560, 380), 0);
    EXPECT_NEAR(s_->browseX, pressed[0], 2);
    EXPECT_NEAR(s_->browseY, pressed[1], 2);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    int32_t touched[2];
    ASSERT_EQ(tmq_tile_ScreenToMapInWindow(renderer_.get(), 500, 400, &touched[0], &touched[1], 1), 0);
    ASSERT_EQ(tmq_hc_map_DragMap(1, 500, 400), 0);
    for (const auto& [x, y] : {std::pair{520, 390}, std::pair{560, 370}, std::pair{600, 350}, std::pair{450, 340}})
      ASSERT_EQ(tmq_hc_map_DragMap(2, x, y), 0);
    ASSERT_EQ(tmq_hc_map_Update(0), 0);
    int32_t col = 0, row = 0;
    ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), touched[0], touched[1], &col, &row, 1), 0);
    EXPECT_NEAR(col, 450, 2);
    EXPECT_NEAR(row, 340, 2);
    EXPECT_EQ(tmq_hc_map_DragMap(0, 450, 340), 0);
  }
}

// Where a drag ends depends on its touch points alone, not on the engine's
// pace: the same drag, flat and tilted, taken with a frame after every move,
// with no frame between the moves (the picture of the press still shown), and
// with a stand-in picture before each move, the same map centre drawn by
// another camera (its centre on another row), as the software frame stands
// in for a GL frame still building its meshes. Each ends at the same view
// within a pixel, the touched point under the finger.
TEST_F(MapModuleTest, ADragEndsWhereTheFingerEndsWhateverTheEnginesPace) {
  struct Pace {
    const char* name;
    bool frameEachMove;
    int standInRows;  // rows the stand-in picture's centre lies below the view's, 0 for none
  };
  const Pace paces[] = {{"a frame after each move", true, 0},
                        {"no frame between the moves", false, 0},
                        {"a stand-in picture of another camera before each move", false, 60}};
  const std::pair<int, int> path[] = {{520, 390}, {560, 370}, {600, 350}, {520, 300}, {450, 340}};
  for (const int kind : {0, 2}) {
    std::vector<std::pair<int32_t, int32_t>> ends;
    for (const Pace& pace : paces) {
      SCOPED_TRACE(::testing::Message() << "view kind " << kind << ", " << pace.name);
      ASSERT_EQ(tmq_hc_map_SetBrowseMode(0), 0);
      ASSERT_EQ(tmq_hc_map_SetViewKind(kind), 0);
      ASSERT_EQ(tmq_hc_map_Update(0), 0);
      ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
      ASSERT_EQ(tmq_hc_map_Update(0), 0);
      int32_t touched[2];
      ASSERT_EQ(tmq_tile_ScreenToMapInWindow(renderer_.get(), 500, 400, &touched[0], &touched[1], 1), 0);
      ASSERT_EQ(tmq_hc_map_DragMap(1, 500, 400), 0);
      for (const auto& [x, y] : path) {
        if (pace.standInRows != 0) {
          const TmqTileView& shown = *renderer_->windows[1].view;
          const int32_t* a = s_->view.viewArea;
          const TmqTileViewRequest standIn{s_->browseX, s_->browseY, a[0], a[1], a[2], a[3], s_->view.centreX,
                                           s_->view.centreY + pace.standInRows, shown.scale, kind >= 2 ? 1 : 0,
                                           shown.pitch, shown.rotation};
          ASSERT_EQ(tmq_tile_SetWindowView(renderer_.get(), &standIn, 1), 0);
        }
        ASSERT_EQ(tmq_hc_map_DragMap(2, x, y), 0);
        if (pace.frameEachMove) {
          ASSERT_EQ(tmq_hc_map_Update(0), 0);
        }
      }
      EXPECT_EQ(tmq_hc_map_DragMap(0, 450, 340), 0);
      ends.emplace_back(s_->browseX, s_->browseY);
      if (pace.frameEachMove) {
        int32_t col = 0, row = 0;
        ASSERT_EQ(tmq_tile_MapToScreenSimple(renderer_.get(), touched[0], touched[1], &col, &row, 1), 0);
        EXPECT_NEAR(col, 450, 1);
        EXPECT_NEAR(row, 340, 1);
      }
    }
    int32_t ux = 0, uy = 0;
    ASSERT_EQ(tmq_tile_GetUnitsPerPixel(renderer_.get(), 1, &ux, &uy), 0);
    for (size_t i = 1; i < ends.size(); ++i) {
      EXPECT_LE(std::abs(ends[i].first - ends[0].first), ux) << "kind " << kind << ", " << paces[i].name;
      EXPECT_LE(std::abs(ends[i].second - ends[0].second), uy) << "kind " << kind << ", " << paces[i].name;
    }
  }
}

TEST_F(MapModuleTest, BrowseModeRules) {
  const int32_t old[2] = {kShaTinX + 77, kShaTinY + 77};
  tmq_hc_map_SetCenter(1, old);
  EXPECT_EQ(tmq_hc_map_SetBrowseMode(3), 0);
  EXPECT_EQ(tmq_hc_map_GetBrowseMode(), 1);
  EXPECT_EQ(s_->browseX, old[0]);
  EXPECT_EQ(tmq_hc_map_SetBrowseMode(0), 0);
  EXPECT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  EXPECT_EQ(s_->browseX, s_->position.x);  // browsing from following starts at the vehicle
  EXPECT_EQ(tmq_hc_map_SetBrowseMode(2), kMapBadArgument);
  tmq_hc_map_SetNaviState(2);
  EXPECT_EQ(tmq_hc_map_SetBrowseMode(0), kMapSimulation);
}

// Reads the 54-byte header and the rows back; independent of the writer's code.
struct Bmp {
  int32_t width, height;
  int bits;
};
Bmp ReadHeader(const uint8_t* h) {
  auto u32 = [&](int o) { return static_cast<int32_t>(h[o] | h[o + 1] << 8 | h[o + 2] << 16 | h[o + 3] << 24); };
  return Bmp{u32(18), u32(22), h[28] | h[29] << 8};
}

int TwoBandDrawer(TmqHcMapState* s, int window, const int32_t*) {
  // Top half red, bottom half blue.
  tmq_tile_SetWindowClip(s->renderer, window, 0, 0, 799, 239);
  tmq_tile_ClearWindow(s->renderer, 0xFF0000FFu, window);
  tmq_tile_SetWindowClip(s->renderer, window, 0, 240, 799, 479);
  tmq_tile_ClearWindow(s->renderer, 0xFFFF0000u, window);
  tmq_tile_SetWindowClip(s->renderer, window, 0, 0, 799, 479);
  return 0;
}

class DrawToBufferTest : public MapModuleTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DrawToBufferTest, WritesABottomUpBmp) {
  const auto [pixelType, bits] = GetParam();
  Release();
  Build(pixelType);
  tmq_hc_map_SetFrameDrawer(TwoBandDrawer);
  s_->frameDrawer = TwoBandDrawer;
  EXPECT_EQ(tmq_hc_map_DrawToBuffer(nullptr, nullptr, nullptr, bits), kMapBadArgument);
  std::vector<uint8_t> header(54);
  std::vector<uint8_t> pixels(800 * 480 * (bits / 8));
  EXPECT_EQ(tmq_hc_map_DrawToBuffer(nullptr, header.data(), pixels.data(), 16), kMapBadArgument);
  ASSERT_EQ(tmq_hc_map_DrawToBuffer(nullptr, header.data(), pixels.data(), bits), 0);
  const Bmp b = ReadHeader(header.data());
  EXPECT_EQ(header[0], 'B');
  EXPECT_EQ(header[1], 'M');
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 480);
  EXPECT_EQ(b.bits, bits);
  // The first row in the buffer is the bottom row: blue; the last is red (B, G, R order).
  const size_t px = static_cast<size_t>(bits / 8);
  EXPECT_GT(pixels[0], 200);
  EXPECT_LT(pixels[2], 50);
  const size_t last = (479 * 800) * px;
  EXPECT_LT(pixels[last], 50);
  EXPECT_GT(pixels[last + 2], 200);

  if (std::system("command -v identify >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick is not installed";
  // One file per case and process: the cases run in parallel processes.
  const std::string path = ::testing::TempDir() + "map_frame_" + std::to_string(pixelType) + "_" +
                           std::to_string(bits) + "_" + std::to_string(::getpid()) + ".bmp";
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(header.data()), 54);
    f.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  }
  const std::string cmd = "convert '" + path + "' -format '%w %h %[pixel:p{10,10}] %[pixel:p{10,470}]' info:";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[256] = {};
  const size_t n = fread(out, 1, sizeof(out) - 1, p);
  pclose(p);
  const std::string text(out, n);
  EXPECT_NE(text.find("800 480"), std::string::npos) << text;
  const size_t red = text.find("(255,0,0");   // the top row
  const size_t blue = text.find("(0,0,255");  // the bottom row
  EXPECT_NE(red, std::string::npos) << text;
  EXPECT_NE(blue, std::string::npos) << text;
  EXPECT_LT(red, blue) << text;
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawToBufferTest,
                         ::testing::Values(std::pair{2, 24}, std::pair{2, 32}, std::pair{4, 24}, std::pair{4, 32}));

// ---- mended faults ----

int CountSteps(void* counter) {
  ++*static_cast<int*>(counter);
  return 1;
}
void NoSleep(uint32_t) {}
uint32_t Ticks() { return 0; }

TEST_F(MapModuleTest, AnimationWithEqualFirstAndLastValuesIsRefused) {
  tmq_hc_map_SetAnimationSleep(NoSleep, Ticks);
  const int16_t points[] = {400, 240, 300, 240, 100, 240};
  const uint32_t equal[] = {50, 60, 50};
  int steps = 0;
  EXPECT_EQ(tmq_hc_map_AnimateAlongPoints(points, equal, 3, CountSteps, &steps), kMapBadArgument);
  EXPECT_EQ(steps, 0);
  // A ratio of exactly 1.2 runs 8 steps.
  const uint32_t values[] = {0, 100, 250};  // 300 px over 250: 1.2
  ASSERT_EQ(tmq_hc_map_SetBrowseMode(1), 0);
  EXPECT_EQ(tmq_hc_map_AnimateAlongPoints(points, values, 3, CountSteps, &steps), 0);
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(tmq_hc_map_AnimateAlongPoints(points, values, 2, CountSteps, &steps), kMapBadArgument);
  tmq_hc_map_SetAnimationSleep(nullptr, nullptr);
}

TEST_F(MapModuleTest, FitScaleWithAnEmptyScreenAreaDoesNotDivideByZero) {
  const int32_t rect[4] = {kShaTinX, kShaTinY, kShaTinX + 36000, kShaTinY + 36000};
  EXPECT_EQ(tmq_hc_map_CalcFitScale(renderer_.get(), rect, 0, 480, 1.0f), INT32_MAX);
  EXPECT_EQ(tmq_hc_map_CalcFitScale(renderer_.get(), rect, 800, 0, 1.0f), INT32_MAX);
  EXPECT_EQ(tmq_hc_map_GetFitScaleLevel(rect, 0, 0), 12);
  EXPECT_EQ(tmq_hc_map_FitScaleLevel(rect, 800, 0), 0);
  EXPECT_EQ(tmq_hc_map_GetScaleLevel(), 12);
  EXPECT_EQ(tmq_hc_map_GetFitScaleLevel(nullptr, 800, 480), -1);
  // A kilometre-wide square on 800x480 needs a scale around 1:9000 at 133 dpi.
  const int32_t scale = tmq_hc_map_CalcFitScale(renderer_.get(), rect, 800, 480, 1.0f);
  EXPECT_GT(scale, 5000);
  EXPECT_LT(scale, 20000);
}

struct DayCase {
  int dayHour, dayMinute, nightHour, nightMinute, hour, minute, day;
};

TEST(MapDayNight, StartTimesIncludingARangeAcrossMidnight) {
  const DayCase cases[] = {
      {7, 0, 19, 0, 7, 0, 1},   {7, 0, 19, 0, 6, 59, 0},  {7, 0, 19, 0, 19, 0, 1},
      {7, 0, 19, 0, 19, 1, 0},  {7, 0, 19, 0, 18, 30, 1}, {20, 0, 6, 0, 23, 0, 1},
      {20, 0, 6, 0, 3, 0, 1},   {20, 0, 6, 0, 12, 0, 0},  {20, 0, 6, 0, 6, 1, 0},
  };
  for (const auto& c : cases) {
    const uint32_t mode1 = static_cast<uint32_t>(c.dayHour) << kMode1DayHourShift |
                           static_cast<uint32_t>(c.dayMinute) << kMode1DayMinuteShift |
                           static_cast<uint32_t>(c.nightHour) << kMode1NightHourShift |
                           static_cast<uint32_t>(c.nightMinute) << kMode1NightMinuteShift;
    EXPECT_EQ(tmq_hc_map_IsDayAt(mode1, c.hour, c.minute), c.day)
        << c.dayHour << "-" << c.nightHour << " at " << c.hour << ":" << c.minute;
  }
}

TEST_F(MapModuleTest, TileKeysOfZoom20And21FitTheirSlots) {
  for (int zoom : {20, 21}) {
    const int32_t rect[4] = {kShaTinX, kShaTinY, kShaTinX + 10, kShaTinY + 10};
    std::vector<char> keys(4 * kQuadKeySlotBytes + 8, 'x');
    int32_t count = 4;
    ASSERT_EQ(tmq_hc_map_ListTileKeysInRect(rect, 0, 0, zoom, keys.data(), &count), 0);
    ASSERT_GE(count, 1);
    EXPECT_EQ(std::strlen(keys.data()), static_cast<size_t>(zoom));
    EXPECT_EQ(keys[4 * kQuadKeySlotBytes], 'x');  // nothing written past the slots
  }
  int32_t count = 1;
  char one[kQuadKeySlotBytes];
  const int32_t wide[4] = {kShaTinX, kShaTinY, kShaTinX + 3600000, kShaTinY + 3600000};
  ASSERT_EQ(tmq_hc_map_ListTileKeysInRect(wide, 0, 0, 10, one, &count), 0);
  EXPECT_EQ(count, 1);  // full: one key, count unchanged
  EXPECT_EQ(tmq_hc_map_ListTileKeysInRect(nullptr, 0, 0, 10, one, &count), 40);
}

TEST_F(MapModuleTest, ShownClassListIsCopied) {
  std::vector<int32_t> ids = {30, 10, 20};
  ASSERT_EQ(tmq_hc_map_SetShownPoiClasses(ids.data(), 3), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 30}));  // sorted in the caller's array
  ids.assign({99, 98, 97});
  ids.clear();
  ids.shrink_to_fit();  // the caller's storage is gone
  ASSERT_EQ(s_->shownClassCount, 3);
  EXPECT_EQ(s_->shownClasses[0], 10);
  EXPECT_EQ(s_->shownClasses[2], 30);
  ASSERT_EQ(tmq_hc_map_SetShownPoiClasses(nullptr, 0), 0);
  EXPECT_EQ(s_->shownClassCount, 0);
}

TEST_F(MapModuleTest, InterfaceTableAndLockWrappers) {
  TmqHcMapApi direct{}, locked{};
  tmq_hc_map_InstallApi(&direct, 1);
  locked = direct;
  tmq_hc_map_InstallApi(&locked, 0);
  for (int slot = 0; slot < kMapSlotCount; ++slot) {
    TmqProc* p = tmq_hc_map_ApiSlot(&direct, slot);
    if (slot >= kMapSlotHostFirst && slot <= kMapSlotHostLast) {
      EXPECT_EQ(p, nullptr) << slot;
      continue;
    }
    ASSERT_NE(p, nullptr) << slot;
    EXPECT_NE(*p, nullptr) << slot;
  }
  // Locked slots get wrappers, the others keep their direct operation.
  EXPECT_NE(locked.slot[kMapSlotSetBrowseMode], direct.slot[kMapSlotSetBrowseMode]);
  EXPECT_NE(locked.slot[kMapSlotUpdateNow], direct.slot[kMapSlotUpdateNow]);
  EXPECT_EQ(locked.slot[kMapSlotGetMapState], direct.slot[kMapSlotGetMapState]);
  EXPECT_EQ(locked.slot[61], direct.slot[61]);
  EXPECT_EQ(locked.slot[47], locked.slot[48] == locked.slot[47] ? locked.slot[48] : nullptr);
  auto setBrowse = reinterpret_cast<int (*)(int)>(locked.slot[kMapSlotSetBrowseMode]);
  EXPECT_EQ(setBrowse(1), 0);
  EXPECT_EQ(tmq_hc_map_GetBrowseMode(), 1);
  // Mode words round trip, the browse mode is not taken from the record.
  TmqHcMapModeWords w{};
  ASSERT_EQ(tmq_hc_map_GetModeWords(&w), 0);
  EXPECT_EQ(w.mode2 & ~(0x1FFu << kMode2HeadingShift) & ~(3u << 28), kMode2Start & ~(3u << 28));
  w.mode1 &= ~(3u << kMode1BrowseShift);
  ASSERT_EQ(tmq_hc_map_SetModeWords(&w), 0);
  EXPECT_EQ(tmq_hc_map_GetBrowseMode(), 1);
  EXPECT_EQ(tmq_hc_map_GetModeWords(nullptr), kMapBadArgument);
}

TEST(MapRendererCallbacks, RotatedSymbolAngles) {
  const struct {
    int32_t sine, cosine, angle;
  } cases[] = {{1024, 0, 90}, {0, 0, 270}, {-5, 0, 270}, {5, 1024, 0}, {0, 1024, 0}};
  for (const auto& c : cases) EXPECT_EQ(tmq_hc_map_RotatedSymbolAngle(c.sine, c.cosine), c.angle) << c.sine;
}

}  // namespace

// The started map announces its navigation state (driving) to positioning, so
// the per-fix update, which waits for a navigation mode, runs once the map is
// up; the simulated drive's own state changes are not passed on.
std::vector<int> g_naviStates;
TEST_F(MapModuleTest, TheStartedMapsNavigationStateReachesItsSink) {
  g_naviStates.clear();
  tmq_hc_map_SetNaviStateSink([](int8_t state) { g_naviStates.push_back(state); });
  ASSERT_EQ(tmq_hc_map_StartModule(s_), 0);
  EXPECT_EQ(tmq_hc_map_SetNaviState(2), 0);
  EXPECT_EQ(g_naviStates, (std::vector<int>{0}));
  tmq_hc_map_SetNaviStateSink(nullptr);
  ASSERT_EQ(tmq_hc_map_StartModule(s_), 0);
  EXPECT_EQ(g_naviStates.size(), 1u);
}
