// Core options and the module reset carried out by the real renderer, map view
// and route planning after creation.
#include <memory>

#include "core/base_api.h"
#include "dal/data_path/work_area.h"
#include "dal/status.h"
#include "core_fixture.h"
#include "rp/module/module_state.h"
#include "tile/fill/polygon_fill.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_module.h"
#include "tile/render/frame_context.h"
#include "tile/render/render.h"
#include "tile/render/renderer_setup.h"
#include "voice/camera/camera_notices.h"
#include "voice/camera/zone_cells.h"
#include "voice/objects_ahead.h"

namespace coretest {
namespace {

class ModuleOptions : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
    core_->flags |= TMQ_CORE_ONLINE;  // the route-following events module is not built
    renderer_ = static_cast<TmqTileRenderer*>(ctx_->engine->rendererRecord);
    ASSERT_NE(renderer_, nullptr);
  }
  TmqTileRenderer* renderer_ = nullptr;
};

TEST_F(ModuleOptions, DisplayFlagOptionWritesTheRenderersLowTwelveBits) {
  TmqTileDisplayFlags* f = tmq_tile_GetDisplayFlags(renderer_);
  ASSERT_NE(f, nullptr);
  f->labelCollect = 0x70000FFFu;
  EXPECT_EQ(tmq_hc_SetOption(15, 0x1ABC), 0);
  EXPECT_EQ(f->labelCollect, 0x70000ABCu) << "bits above 11 are the renderer's own";
}

TEST_F(ModuleOptions, DisplayOptionBitsSwitchTheMapViewTo3D) {
  ASSERT_EQ(tmq_hc_map_SetViewKind(0), 0);
  EXPECT_EQ(tmq_hc_SetOption(14, 0), 0);
  EXPECT_EQ(tmq_hc_map_GetViewKind(), 0) << "a zero value leaves the view";
  EXPECT_EQ(tmq_hc_SetOption(14, 0x45), 0);
  EXPECT_EQ((core_->displayOptions >> 2) & 0xFF, 0x45u);
  EXPECT_EQ(tmq_hc_map_GetViewKind(), 2);
}

TEST_F(ModuleOptions, RendererParameterAnswersWithTheRenderersStatus) {
  // Without a tile context the renderer itself answers "not ready": the option
  // reached it rather than a stand-in.
  EXPECT_EQ(tmq_hc_SetOption2(3, 1 << 20), kRenderNotReady);
}

TEST_F(ModuleOptions, ResetSuspendsDrawingAndDropsTheRoute) {
  TmqHcRpState* rp = tmq_hc_rp_GetState();
  ASSERT_NE(rp, nullptr);
  rp->selectedRoute = 1;
  tmq_hc_ResetModules(0x8, 0);
  EXPECT_EQ(renderer_->suspended, 0) << "0x8 alone leaves drawing on";
  EXPECT_EQ(rp->selectedRoute, 1) << "0x8 alone keeps the route";
  tmq_hc_ResetModules(0x10, 0);
  EXPECT_EQ(renderer_->suspended, 1);
  EXPECT_EQ(rp->selectedRoute, -1);
}

TEST_F(ModuleOptions, ReceivedDataOptionsReachTheDataEngine) {
  EXPECT_EQ(tmq_hc_SetOption(4, 0), 0);
  EXPECT_EQ(tmq_hc_SetOption(7, 0), 22);
  const char* empty = "";
  const intptr_t unnamed[2] = {reinterpret_cast<intptr_t>(empty), reinterpret_cast<intptr_t>("text")};
  EXPECT_EQ(tmq_hc_SetOption(7, reinterpret_cast<intptr_t>(unnamed)), kTmqDalBadArgument);
  const intptr_t named[2] = {reinterpret_cast<intptr_t>("Region"), reinterpret_cast<intptr_t>("text")};
  EXPECT_EQ(tmq_hc_SetOption(7, reinterpret_cast<intptr_t>(named)), kTmqDalRefused)
      << "no received-data table is open";
}

// Options 19 and 20: the ages of received tiles go to the current data-service
// object (when it takes them) and to the renderer's parameters 33 and 34.
TEST_F(ModuleOptions, TileAgesReachTheDataServiceAndTheRenderer) {
  EXPECT_EQ(tmq_hc_SetOption(19, 600), 33) << "no data-service object yet";
  struct Host {
    int32_t texture = -1, refresh = -1;
  } host;
  TmqDalDataService service{};
  service.self = &host;
  service.texture_age = [](void* self, int32_t s) { return static_cast<Host*>(self)->texture = s, 0; };
  service.refresh_age = [](void* self, int32_t s) { return static_cast<Host*>(self)->refresh = s, 0; };
  core_->currentMapObject = &service;
  // Without the tile context the renderer answers "not ready"; the object
  // has its age all the same.
  EXPECT_EQ(tmq_hc_SetOption(19, 600), kRenderNotReady);
  EXPECT_EQ(host.texture, 600);
  ASSERT_EQ(tmq_tile_api_Init(renderer_, 256, 0), 0);
  EXPECT_EQ(tmq_hc_SetOption(19, 900), 0);
  EXPECT_EQ(tmq_hc_SetOption(20, 120), 0);
  EXPECT_EQ(host.texture, 900);
  EXPECT_EQ(host.refresh, 120);
  int32_t age = 0;
  ASSERT_EQ(tmq_tile_api_GetParam(renderer_, 33, &age), 0);
  EXPECT_EQ(age, 900);
  ASSERT_EQ(tmq_tile_api_GetParam(renderer_, 34, &age), 0);
  EXPECT_EQ(age, 120);
  // An object without the operations: the renderer alone takes the age.
  TmqDalDataService plain{};
  core_->currentMapObject = &plain;
  EXPECT_EQ(tmq_hc_SetOption(20, 60), 0);
  ASSERT_EQ(tmq_tile_api_GetParam(renderer_, 34, &age), 0);
  EXPECT_EQ(age, 60);
  EXPECT_EQ(host.refresh, 120);
  core_->currentMapObject = nullptr;
  tmq_tile_api_Free(renderer_);
}

// Further options 0 to 2 reach the voice module: the zone notices' speed
// allowance (not ready without their source), the objects-ahead settings (a
// weight table of other than 20 entries is refused and dropped) and the camera
// options (a null record is refused).
TEST_F(ModuleOptions, FurtherOptionsReachTheNoticeSources) {
  TmqNoticeSources* sources = tmq_voice_GetNoticeSources();
  TmqZoneSourceState* const savedZone = sources->zoneSource;
  sources->zoneSource = nullptr;
  EXPECT_EQ(tmq_hc_SetOption2(0, 3), TMQ_ERR_NOT_READY);
  auto zone = std::make_unique<TmqZoneSourceState>();
  sources->zoneSource = zone.get();
  EXPECT_EQ(tmq_hc_SetOption2(0, 3), 0);
  EXPECT_EQ(zone->limitAllowance, 3);
  sources->zoneSource = savedZone;

  const int32_t weights[20] = {5};
  TmqAheadSettings good{weights, 20, nullptr, nullptr};
  EXPECT_EQ(tmq_hc_SetOption2(1, reinterpret_cast<intptr_t>(&good)), 0);
  EXPECT_EQ(tmq_voice_GetAheadSearchArea()->settings.weights, weights);
  TmqAheadSettings short_table{weights, 5, nullptr, nullptr};
  EXPECT_EQ(tmq_hc_SetOption2(1, reinterpret_cast<intptr_t>(&short_table)), 22);
  EXPECT_EQ(tmq_voice_GetAheadSearchArea()->settings.weights, nullptr);
  EXPECT_EQ(tmq_hc_SetOption2(1, 0), 22);

  const int32_t priority[kCameraKindCount] = {1, 2, 3};
  const TmqCameraOptions options{priority, 7};
  EXPECT_EQ(tmq_hc_SetOption2(2, 0), 22);
  EXPECT_EQ(tmq_hc_SetOption2(2, reinterpret_cast<intptr_t>(&options)), 0);
  EXPECT_EQ(sources->kindPriority, priority);
  EXPECT_EQ(sources->optionWord, 7);
  const TmqCameraOptions none{nullptr, 0};
  EXPECT_EQ(tmq_hc_SetOption2(2, reinterpret_cast<intptr_t>(&none)), 0);
}

// A change of screen size (0x200) resets the map view's point-information
// district and cached place name and the renderer's view state and route key.
TEST_F(ModuleOptions, ScreenSizeResetClearsTheMapCachesAndTheRendererState) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  ASSERT_NE(s, nullptr);
  s->pointDistrict.code = 810000;
  s->pointDistrictX = s->pointDistrictY = 1000;
  const int32_t at[2] = {400, 500};
  ASSERT_EQ(tmq_hc_map_SetCachedPlaceName(at, u"Sha Tin"), 0);
  char16_t name[32] = {};
  ASSERT_EQ(tmq_hc_map_GetCachedPlaceName(at, name, 32), 0);
  renderer_->viewStateCounter = 9;
  renderer_->routeKey[0] = renderer_->routeKey[5] = 77;

  tmq_hc_ResetModules(0x200, 0);
  EXPECT_EQ(s->pointDistrict.code, 0);
  EXPECT_EQ(s->pointDistrictX, 0);
  EXPECT_EQ(tmq_hc_map_GetCachedPlaceName(at, name, 32), -1);
  EXPECT_EQ(renderer_->viewStateCounter, 0u);
  EXPECT_EQ(renderer_->routeKey[0], 0u);
  EXPECT_EQ(renderer_->routeKey[5], 0u);
}

// The renderer's drawing work areas come from the platform heap and the shared
// polygon-fill work area has a lock of the platform's.
TEST_F(ModuleOptions, RendererHostServesTheWorkAreasAndTheirLock) {
  const TmqTileHostHooks& h = renderer_->hooks;
  ASSERT_NE(h.allocate, nullptr);
  ASSERT_NE(h.release, nullptr);
  ASSERT_NE(h.lockHandle, nullptr);
  ASSERT_NE(h.lock, nullptr);
  ASSERT_NE(h.unlock, nullptr);
  void* block = tmq_tile_Alloc(renderer_, 4096);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(block)[4095], 0) << "blocks come zeroed";
  tmq_tile_Free(renderer_, block);
  h.lock(h.lockHandle);
  h.lock(h.lockHandle);  // the same thread may take it again
  h.unlock(h.lockHandle);
  h.unlock(h.lockHandle);
  // A window drawn with a polygon fill takes the work area under the lock.
  const TmqMapPoint square[4] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
  EXPECT_GE(tmq_tile_FillPolygon(renderer_, square, 4, 1, 0xFF0000, 0x00FF00, 0, 0, 4, nullptr, nullptr,
                                 renderer_->mainWindow),
            0);
}

}  // namespace
}  // namespace coretest
