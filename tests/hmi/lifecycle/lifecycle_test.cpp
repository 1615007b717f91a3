// The HMI commands in the engine's life: the shell's own stages on the files
// the data tool writes, the HMI's parameter files loaded at stage 19 and
// written at shutdown, and the main window's HMI messages (timer 18, the
// position event, the one-key messages).
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/core_block.h"
#include "core/hmi_hooks.h"
#include "core/shell/hmi_blocks.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "core/startup/main_window.h"
#include "hmi/closures/closure_data.h"
#include "hmi/events/position_event.h"
#include "hmi/fm/fm_transmitter.h"
#include "hmi/lifecycle/hmi_lifecycle.h"
#include "hmi/params/param_files.h"
#include "hmi/services/one_key.h"
#include "hmi/settings/settings_fields.h"
#include "hmi/status/status_export.h"
#include "loc/module/loc_module.h"
#include "platform/platform/message.h"
#include "shell_fixture.h"
#include "ui/pages/page_support.h"
#include "userdata/file/ud_file_api.h"
#include "util/byte_io.h"

namespace shelltest {
namespace {

namespace hs = hmi_settings;

// A start position inside the service area (Sha Tin, map units), so that the
// stored vehicle position passes the range test of the next start.
constexpr int32_t kStartX = 114 * 3600000 + 700000;
constexpr int32_t kStartY = 22 * 3600000 + 1400000;
constexpr size_t kParamHeader = 100;  // the user-data header before the body

class HmiLifeCycle : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    tmq_hmi_ResetParams();
    tmq_hmi_ResetEventServices();
    tmq_hmi_ResetOneKey();
    tmq_sys_ResetStartupLinks();
    // The hook table is filled once per process; the resets above cleared
    // what it joined.
    tmq_hmi_JoinEngineSources();
  }
  void TearDown() override {
    if (started_) tmq_hmi_OnLifeCycle(22, ctx_, nullptr);
    tmq_ud_ResetFileSlots();
    if (ctx_->core) ctx_->core->state = nullptr;
    tmq_hmi_ResetParams();
    tmq_hmi_ResetEventServices();
    tmq_hmi_ResetOneKey();
    tmq_hmi_ResetStatusServices();
    tmq_hmi_ResetStatusExport();
    tmq_hmi_ResetClosures();
    tmq_sys_ResetStartupLinks();
    ShellTest::TearDown();
  }
  std::string Extra() const {
    return "user_root \"" + dir_ + "\"\ntimer_period 1\n@24 i32 " + std::to_string(kStartX) + "\n@28 i32 " +
           std::to_string(kStartY) + "\n@1212 u16 1\n" + extra_;
  }
  // The first start on the tool's default set, through the stages the HMI
  // commands take part in before the first page.
  void FirstStart() {
    WriteDefaultSet(Extra());
    // The engine's state, which the engine creation makes in a full start:
    // the user-data file table works only with it.
    ctx_->core->state = &coreState_;
    Start();
  }
  void Start() {
    ASSERT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), 1);
    ASSERT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
    started_ = true;
  }
  void Shutdown() {
    EXPECT_EQ(tmq_hmi_OnLifeCycle(21, ctx_, nullptr), 1);
    EXPECT_EQ(tmq_hmi_OnLifeCycle(22, ctx_, nullptr), 1);
    started_ = false;
  }
  // The next run: the configuration and the HMI data blocks made anew.
  void NextStart() {
    tmq_hmi_FreeConfig();
    Boot(Extra());
    Start();
  }
  std::string Param(const char* name) const { return dir_ + "/NaviParamsFile/" + name; }
  // A settings byte as "NaviParams.qvd" holds it.
  int StoredSetting(int at) const {
    const std::vector<uint8_t> file = ReadBytes(Param(kHmiNaviParamsFile));
    return file.size() > kParamHeader + at ? file[kParamHeader + at] : -1;
  }
  static intptr_t Send(uint32_t message, uintptr_t wParam = 0) { return tmq_hmi_WndProc(nullptr, message, wParam, 0); }

  bool started_ = false;
  std::string extra_;
  TmqHcState coreState_{};
};

// The first start writes the parameter file with the defaults; a setting
// changed and left pending is written at shutdown and is the setting of the
// next start; without the pending mark the next start keeps what was stored.
class ShutdownSave : public HmiLifeCycle, public ::testing::WithParamInterface<bool> {};

TEST_P(ShutdownSave, PendingSettingsWrittenAtShutdownAreReadAtTheNextStart) {
  const bool pending = GetParam();
  FirstStart();
  ASSERT_EQ(tmq_hmi_Params().settings, tmq_hmi_Settings());
  const int stored = StoredSetting(hs::kRoutePreference);
  ASSERT_GT(stored, 0) << "the first start writes the file";
  EXPECT_EQ(tmq_hmi_Settings()[hs::kRoutePreference], stored);
  ASSERT_NE(stored, 16);
  tmq_hmi_Settings()[hs::kRoutePreference] = 16;
  if (pending) tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  EXPECT_EQ(StoredSetting(hs::kRoutePreference), stored) << "nothing written before shutdown";
  Shutdown();
  EXPECT_EQ(StoredSetting(hs::kRoutePreference), pending ? 16 : stored);
  NextStart();
  EXPECT_EQ(tmq_hmi_Settings()[hs::kRoutePreference], pending ? 16 : stored);
}
INSTANTIATE_TEST_SUITE_P(Pending, ShutdownSave, ::testing::Bool());

// A damaged parameter file found at stage 19 is kept aside and the defaults
// are written in its place; an intact one is read, not written again.
TEST_F(HmiLifeCycle, StartUpKeepsADamagedParameterFileAsideAndLeavesAnIntactOne) {
  FirstStart();
  Shutdown();
  std::vector<uint8_t> file = ReadBytes(Param(kHmiNaviParamsFile));
  ASSERT_GT(file.size(), kParamHeader);
  const auto written = std::filesystem::last_write_time(Param(kHmiNaviParamsFile));
  NextStart();
  EXPECT_EQ(std::filesystem::last_write_time(Param(kHmiNaviParamsFile)), written) << "intact: only read";
  Shutdown();
  file[kParamHeader + hs::kRoutePreference] ^= 0x55;  // the digest no longer matches
  WriteBytes(Param(kHmiNaviParamsFile), file);
  NextStart();
  EXPECT_EQ(ReadBytes(Param("NaviParams.qvd.bad")), file);
  EXPECT_EQ(StoredSetting(hs::kRoutePreference), tmq_hmi_Settings()[hs::kRoutePreference]);
  EXPECT_NE(ReadBytes(Param(kHmiNaviParamsFile)), file);
}

// The map-part check of stage 19 ends the start-up notice when the data set
// passes; the settings are saved at once, so the next start does not ask
// again.
TEST_F(HmiLifeCycle, APassedMapPartCheckIsSavedAtOnce) {
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check);
    extra_ = check ? "map_part_check 1\n" : "";
    std::filesystem::remove_all(dir_ + "/NaviParamsFile");
    if (check) {
      NextStart();
    } else {
      FirstStart();
    }
    EXPECT_EQ(tmq_hmi_Settings()[hs::kWarningState], check ? 0 : 1);
    EXPECT_EQ(StoredSetting(hs::kWarningState), check ? 0 : 1);
    Shutdown();
  }
}

int g_fmLoads = 0, g_fmReleases = 0, g_trackSaves = 0;
std::string g_fmPath;

// Stage 19 reads the update reminder and the keyword history (or, with
// deferred loading, the end of stage 20 does); stage 20 loads the FM library
// in the mode that follows the vehicle; stage 21 frees it and hands a
// pending track recording to the track store.
TEST_F(HmiLifeCycle, StagesLoadWhatTheyOwnAndShutdownHandsItBack) {
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred" : "at stage 19");
    extra_ = std::string("@486 u8 2\n") + (deferred ? "startup_flags 10\n" : "");
    g_fmLoads = g_fmReleases = g_trackSaves = 0;
    tmq_hmi_ResetFm();
    TmqFmLibraryApi& fm = tmq_hmi_FmLibraryApi();
    fm.load = [](const char* path) -> void* {
      ++g_fmLoads;
      g_fmPath = path;
      return &g_fmLoads;
    };
    fm.resolve = [](void*, const char*) -> void* { return &g_fmReleases; };
    fm.release = [](void*) { ++g_fmReleases; };
    std::filesystem::remove_all(dir_ + "/NaviParamsFile");
    if (deferred) {
      NextStart();
    } else {
      FirstStart();
    }
    ctx_->core->hisTrackApi.slot[10] = tmq_AsProc(+[] { return ++g_trackSaves; });
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/NaviUpdateInfo.qvd"));
    EXPECT_EQ(std::filesystem::exists(Param(kHmiQueryHistoryFile)), !deferred);
    EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
    EXPECT_TRUE(std::filesystem::exists(Param(kHmiQueryHistoryFile)));
    EXPECT_EQ(g_fmLoads, 1);
    EXPECT_NE(g_fmPath.find("RuruDO.dll"), std::string::npos) << g_fmPath;
    tmq_hmi_Settings()[hs::kTrackRecording] = 1;
    Shutdown();
    EXPECT_EQ(g_fmReleases, 1);
    EXPECT_EQ(g_trackSaves, 1);
  }
  tmq_hmi_ResetFm();
}

TmqHcPosition g_vehicle{};

// Stage 19 takes the vehicle position from positioning into the map mode
// record: a position inside the service area is kept with the settings, one
// outside it resets them; positioning that knows no position yet (a zero
// point) leaves the stored one, so the settings are not lost at a start
// without a fix.
TEST_F(HmiLifeCycle, TheVehiclePositionAtStartUpIsTakenOnlyWhenKnown) {
  struct Case {
    const char* name;
    int32_t x, y;
    bool kept;
  } cases[] = {{"in the service area", kStartX + 5000, kStartY - 5000, true},
               {"none yet", 0, 0, true},
               {"far from it (Monaco)", 26640000, 157320000, true},
               {"beyond the map grid", 10 * 3600000, 85 * 3600000, false}};
  FirstStart();
  const int stored = StoredSetting(hs::kRoutePreference);
  Shutdown();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_vehicle = TmqHcPosition{};
    g_vehicle.x = c.x;
    g_vehicle.y = c.y;
    ctx_->core->locApi.slot[12] = tmq_AsProc(+[](TmqHcPosition* out, int32_t*) {
      *out = g_vehicle;
      return 0;
    });
    NextStart();
    tmq_hmi_Settings()[hs::kRoutePreference] = 16;
    tmq_hmi_AddPendingFlags(kHmiSaveSettings);
    Shutdown();
    NextStart();
    EXPECT_EQ(tmq_hmi_Settings()[hs::kRoutePreference], c.kept ? 16 : stored);
    if (c.kept && c.x != 0) {
      EXPECT_EQ(tmq_hmi_Params().mode.x, c.x);
    }
    Shutdown();
  }
}

// Timer 18 of the main window runs the HMI timer tick: a pending change is
// written once more than four seconds have passed; other timers leave it.
TEST_F(HmiLifeCycle, TimerEighteenSavesDeferredSettings) {
  FirstStart();
  tmq_hmi_InstallShell();
  const int stored = StoredSetting(hs::kRoutePreference);
  tmq_hmi_Settings()[hs::kRoutePreference] = 8;
  tmq_hmi_AddPendingFlags(kHmiSaveSettings);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Send(plat::WM_TIMER, 22), 1) << "not the HMI timer";
  for (int tick = 1; tick <= 4; ++tick) {
    EXPECT_EQ(Send(plat::WM_TIMER, kHmiTimerId), 0);
    EXPECT_EQ(StoredSetting(hs::kRoutePreference), stored) << tick;
  }
  EXPECT_EQ(Send(plat::WM_TIMER, kHmiTimerId), 0);
  EXPECT_EQ(StoredSetting(hs::kRoutePreference), 8);
  EXPECT_EQ(tmq_hmi_Params().pending, 0u);
}

int g_updates = 0;
int g_paused = 0;
std::vector<int> g_boxes;

// Message base+6 runs the position event (the per-fix update of page A1);
// the position pause holds it back. The one-key messages reach the one-key
// service.
TEST_F(HmiLifeCycle, WindowMessagesReachThePositionEventAndTheOneKeyService) {
  FirstStart();
  tmq_hmi_InstallShell();
  g_updates = 0;
  g_paused = 0;
  g_boxes.clear();
  TmqHmiEventServices& e = tmq_hmi_EventServices();
  e.topPageName = [](char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "A1");
    return 2;
  };
  e.positionPaused = [] { return g_paused; };
  e.locationUpdate = [] {
    ++g_updates;
    return uint32_t{0};
  };
  TmqHostApp* host = tmq_sys_HostApp();
  const uint32_t base = host ? host->messageBase : TMQ_WM_USER;
  Send(base + 6);
  EXPECT_EQ(g_updates, 1);
  g_paused = 1;
  Send(base + 6);
  EXPECT_EQ(g_updates, 1) << "paused";

  tmq_hmi_OneKeyServices().messageBox = [](int, int text, int) { g_boxes.push_back(text); };
  EXPECT_EQ(Send(TMQ_MSG_ONE_KEY_LOCATE), 0);
  EXPECT_EQ(g_boxes, std::vector<int>{kHmiOneKeyFailedText});
}

std::vector<uint32_t> g_sent;
int g_frames = 0;

// Every frame the renderer draws reaches the HMI's frame step, which
// refreshes the status export's shared memory and announces it once the
// start-up is complete (the refresh itself is the status export's test: the
// named memory is shared by every process of the user).
TEST_F(HmiLifeCycle, FramesReachTheStatusExport) {
  FirstStart();
  auto* hooks = const_cast<TmqHmiHooks*>(tmq_hc_HmiHooks());
  ASSERT_EQ(hooks->onFrameDrawn, &tmq_hmi_OnFrameDrawn);
  g_frames = 0;
  hooks->onFrameDrawn = [] { ++g_frames; };
  tmq_hmi_OnMapFrameDrawn(0, 16, nullptr, nullptr, 0, 0, nullptr);
  hooks->onFrameDrawn = &tmq_hmi_OnFrameDrawn;
  EXPECT_EQ(g_frames, 1);
  g_sent.clear();
  TmqHmiStatusServices& s = tmq_hmi_StatusServices();
  s.startupComplete = [] { return 0; };
  s.send = [](uint32_t code, const uint8_t*, uint32_t) {
    g_sent.push_back(code);
    return 1;
  };
  tmq_hmi_OnMapFrameDrawn(0, 16, nullptr, nullptr, 0, 0, nullptr);
  EXPECT_TRUE(g_sent.empty()) << "start-up not complete: nothing mapped or sent";
}

std::string g_loadedPath;

// The HMI background task started for a closure update runs the closure load
// of the HMI commands: the data root's closure file goes to the road-event
// table builder, and its two passes drive the percentage to 100.
TEST_F(HmiLifeCycle, TheBackgroundTaskLoadsTheClosureData) {
  FirstStart();
  auto* base = tmq_hc_Module<TmqHcBaseApi>(TMQ_ID_BASE);
  ASSERT_NE(base, nullptr);
  const auto kept = base->buildRoadEventTable;
  g_loadedPath.clear();
  base->buildRoadEventTable = [](const char* path, TmqBuildProgressFn progress) {
    g_loadedPath = path;
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t i = 0; i < 4; ++i) progress(0, 0, 4, i);
    return 0;
  };
  ASSERT_NE(tmq_ui_StartBackgroundTask(1), nullptr);
  tmq_ui_JoinBackgroundTask();
  base->buildRoadEventTable = kept;
  EXPECT_EQ(g_loadedPath, dir_ + "\\" + kHmiClosureFile);
  EXPECT_EQ(tmq_hmi_ClosureLoadPercent(), 100);
  EXPECT_EQ(tmq_hmi_ClosureState().passes, 2);
}

}  // namespace
}  // namespace shelltest
