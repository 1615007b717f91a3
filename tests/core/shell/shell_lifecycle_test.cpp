// The shell's answers to the life-cycle stages.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/core_block.h"
#include "core/shell/hmi_config.h"
#include "core/startup/links.h"
#include "core/startup/resource_sets.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "shell_fixture.h"
#include "support/scratch_dir.h"
#include "util/byte_io.h"
#include "voice/voice.h"

namespace shelltest {
namespace {

// A runtime folder of the test's own for the broadcasts of stage 7; the
// process's folder comes back afterwards, since the test's is removed with it
// and a later start-up would find no instance lock there.
class PrivateRuntime {
 public:
  explicit PrivateRuntime(const std::string& folder) : saved_(plat::runtime_dir()) {
    plat::InitOptions options;
    options.runtime_dir = folder.c_str();
    plat::init(&options);
  }
  ~PrivateRuntime() {
    plat::InitOptions options;
    options.runtime_dir = saved_.c_str();
    plat::init(&options);
  }

 private:
  std::string saved_;
};

std::u16string Wide(const char* utf8) { return plat::utf8_to_utf16(utf8); }

TEST(LifeCycle, StagesOutsideTheProtocolAnswerZero) {
  for (int stage : {-2013, -1, 23, 1000}) EXPECT_EQ(tmq_hmi_OnLifeCycle(stage, nullptr, nullptr), 0) << stage;
  for (int stage : {0, 1, 2, 9}) EXPECT_EQ(tmq_hmi_OnLifeCycle(stage, nullptr, nullptr), 1) << stage;
}

// Without a configuration container the start-up stops at stage 3 with the
// failure box, and the run ends cleanly.
TEST(LifeCycle, MissingConfigurationShowsTheFailureBoxAndEndsTheRun) {
  // The instance lock in a runtime folder of the test's own: no other run is found.
  const std::string folder = navi_test::ScratchDir((std::filesystem::temp_directory_path() /
                                                    ("navi_shell_run_" + std::to_string(getpid())))
                                                       .string());
  ::chmod(folder.c_str(), 0700);
  PrivateRuntime runtime(folder);
  tmq_hc_ResetContextForTests();
  tmq_sys_ResetInstanceForTests();
  tmq_sys_ResetStartupLinks();
  plat::msgbox_set_headless(true);
  plat::msgbox_clear_records();
  tmq_hmi_InstallShell();
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  EXPECT_EQ(tmq_sys_Run(nullptr, tmq_hc_GetContext(), 0, links->progress, links->lifeCycle), TMQ_RUN_REFUSED);
  const auto boxes = plat::msgbox_records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Wide(kHmiTextConfigBroken));
  EXPECT_EQ(boxes[0].caption, Wide(kHmiTextCaption));
  EXPECT_EQ(tmq_hc_GetContext()->core, nullptr);
  tmq_hmi_FreeConfig();
  tmq_sys_ResetStartupLinks();
  tmq_sys_ResetInstanceForTests();
  tmq_hc_ResetContextForTests();
}

using LifeCycleStages = ShellTest;

TEST_F(LifeCycleStages, PathsPatchLevelAndBlockedFirstPage) {
  Boot("user_root \"\\NaviUser\"\n");
  char fields[6][128] = {};
  char camera[16] = {};
  TmqPathRecord r{};
  r.fieldLength = 128;
  r.dataRoot = fields[0];
  r.programRoot = fields[1];
  r.paramFolder = fields[2];
  r.userDataFolder = fields[3];
  r.paramsRoot = fields[4];
  r.cameraFile = camera;
  // The map file is there; the voice data is not built yet and does not stop the start-up.
  WriteBytes(dir_ + "/navimap.qvd", MapFileBytes());
  EXPECT_EQ(tmq_hmi_OnLifeCycle(14, ctx_, &r), 1);
  EXPECT_EQ(std::string(fields[0]), dir_);
  EXPECT_EQ(std::string(fields[2]), "\\NaviUser\\NaviParamsFile");
  EXPECT_EQ(std::string(fields[4]), "\\NaviUser");
  EXPECT_STREQ(camera, "vavidede.qvd");
  // Without the map file the start-up stops with the check's text.
  std::filesystem::remove(dir_ + "/navimap.qvd");
  EXPECT_EQ(tmq_hmi_OnLifeCycle(14, ctx_, &r), -1);
  ASSERT_FALSE(plat::msgbox_records().empty());
  EXPECT_EQ(plat::msgbox_records().back().text, Wide("地图文件不匹配,系统不能正常运行！"));

  // Patch level: a patch of the data version with a count lets the core open
  // the extra POI set (word 0).
  WriteText(dir_ + "/patches.ver", "1512A01,2,4096,\n");
  std::strcpy(tmq_hmi_Version()->dataVersion, "1512A01");
  int32_t word = 1;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(15, ctx_, &word), 1);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(tmq_hmi_Version()->patchCount, 2);
  EXPECT_EQ(tmq_hmi_Version()->totalKb, 4u);
  // The stage runs before the data engine opens: without a data version yet
  // it compares with the one of the data set's version file, and a patch of
  // another version keeps the extra set closed.
  for (const auto& [set_version, want] : {std::pair{"1512A01 Sha Tin", 0}, std::pair{"1601B02 Sha Tin", 1}}) {
    SCOPED_TRACE(set_version);
    std::vector<uint8_t> sts(2304, 0);
    std::memcpy(sts.data() + 192, set_version, std::strlen(set_version));
    WriteBytes(dir_ + "/NAVISTS.QVD", sts);
    tmq_hmi_Version()->dataVersion[0] = 0;
    word = 7;
    EXPECT_EQ(tmq_hmi_OnLifeCycle(15, ctx_, &word), 1);
    EXPECT_EQ(word, want);
    EXPECT_EQ(tmq_hmi_Version()->dataVersion[0], 0) << "the data engine's version is taken later";
  }
  std::filesystem::remove(dir_ + "/NAVISTS.QVD");

  tmq_hmi_Settings()[hmi_set::kStartupState] = 2;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
  EXPECT_NE(tmq_sys_StartupNotice().find("D0"), std::string::npos);
}

TEST_F(LifeCycleStages, DataDateDefaultsAndStage17WithoutGl) {
  Boot();
  EXPECT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
  const uint8_t* s = tmq_hmi_Settings();
  EXPECT_EQ(s[hmi_set::kDataDate] | s[hmi_set::kDataDate + 1] << 8 | s[hmi_set::kDataDate + 2] << 16 |
                s[hmi_set::kDataDate + 3] << 24,
            20151201);
  EXPECT_GT(tmq_hmi_SettingsItemCount(), 0);  // the menu filter ran
  EXPECT_EQ(tmq_hmi_OnLifeCycle(17, ctx_, nullptr), 1);
  EXPECT_EQ(tmq_hmi_Gl()->ready, 0);
  EXPECT_EQ(tmq_hmi_Gl()->surface, nullptr);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(LifeCycleStages, InputParametersFromTheConfiguration) {
  Boot("map_dragging 1\n@472 i16 7\n@474 i16 3\n@1202 i16 0\n@1232 i16 450\n");
  std::vector<uint8_t> host(tmq_sys_GetHostAppSize(), 0);
  ctx_->hostApp = reinterpret_cast<TmqHostApp*>(host.data());
  ASSERT_EQ(tmq_hmi_ApplyInputParams(), 1);
  TmqInputParams p{};
  ASSERT_EQ(tmq_sys_GetInputParams(&p), 1);
  EXPECT_EQ(p.flags, 29u);
  EXPECT_EQ(p.maxStep, 7);
  EXPECT_EQ(p.stopBits, 3);
  EXPECT_EQ(p.longPressMs, 350);  // 0 in the configuration: the default
  EXPECT_EQ(p.strokeWaitMs, 450);
  tmq_hmi_Settings()[hmi_set::kMapFlag] = 1;  // dragging switched off by the settings
  ASSERT_EQ(tmq_hmi_ApplyInputParams(), 1);
  ASSERT_EQ(tmq_sys_GetInputParams(&p), 1);
  EXPECT_EQ(p.flags, 15u);
  ctx_->hostApp = nullptr;
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(LifeCycleStages, WidgetLogIsWrittenToTheDataRoot) {
  Boot("widget_log 1\n");
  EXPECT_EQ(tmq_hmi_WriteWidgetLog(), 0);  // the result of closing the file
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Widget.log"));
  EXPECT_EQ(tmq_hmi_IsMapPageOnTop(), 0);  // no page manager: no top page
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Route planning's control table as the first page meets it.
std::vector<std::pair<int, intptr_t>> g_rpCalls;
intptr_t g_storedPoints = 0;
uint32_t g_date[4] = {};
template <int Slot>
intptr_t RecordRp(intptr_t a) {
  g_rpCalls.push_back({Slot, a});
  return Slot == 19 ? g_storedPoints : 0;
}
int32_t TakeDate(const uint32_t* record) {
  std::memcpy(g_date, record, sizeof(g_date));
  return 0;
}

TEST_F(LifeCycleStages, StoredRouteAtTheFirstPageAndTheDataDateGoToRoutePlanning) {
  struct Case {
    const char* config;
    intptr_t stored;
    std::vector<int> slots;  // after slot 19
    int resumed;
  };
  const Case cases[] = {
      {"@478 u8 1\n", 2, {23}, 1},      // asked for and stored: resumed
      {"@478 u8 1\n", 0, {5, 4}, 0},    // none stored: dropped
      {"@478 u8 0\n", 3, {20, 23}, 0},  // stored, not asked for: kept
  };
  for (const Case& c : cases) {
    Boot(c.config);
    TmqHcRpApi& rp = ctx_->core->hcRpApi;
    rp.slot[4] = tmq_AsProc(&RecordRp<4>);
    rp.slot[5] = tmq_AsProc(&RecordRp<5>);
    rp.slot[19] = tmq_AsProc(&RecordRp<19>);
    rp.slot[20] = tmq_AsProc(&RecordRp<20>);
    rp.slot[23] = tmq_AsProc(&RecordRp<23>);
    rp.slot[58] = tmq_AsProc(&TakeDate);
    g_rpCalls.clear();
    g_storedPoints = c.stored;
    EXPECT_EQ(tmq_hmi_ResumeStoredRoute(), c.resumed) << c.config << c.stored;
    std::vector<int> slots;
    for (auto& call : g_rpCalls) slots.push_back(call.first);
    std::vector<int> expected{19};
    expected.insert(expected.end(), c.slots.begin(), c.slots.end());
    EXPECT_EQ(slots, expected) << c.config << c.stored;
    if (c.stored == 0) {
      EXPECT_EQ(g_rpCalls.back().second, 255);
    }
    EXPECT_EQ(tmq_hmi_Runtime()->resumeRequest, c.resumed);
    EXPECT_EQ(tmq_hmi_Runtime()->firstPage, 2);
    EXPECT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
    EXPECT_EQ(g_date[0], 2015u);
    EXPECT_EQ(g_date[1], 12u);
    EXPECT_EQ(g_date[2], 1u);
    EXPECT_EQ(g_date[3], 0u);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

int g_overlayItems = 0;
int OverlayItems() { return g_overlayItems; }

TEST_F(LifeCycleStages, RouteFlagFollowsTheMapsOverlayItemsAtStage18) {
  Boot();
  std::vector<uint8_t> host(tmq_sys_GetHostAppSize(), 0);
  auto* h = reinterpret_cast<TmqHostApp*>(host.data());
  ctx_->hostApp = h;
  h->mapTable[TMQ_MAPW_HAS_OVERLAY_ITEMS] = reinterpret_cast<TmqFn>(&OverlayItems);
  for (int items : {1, 0}) {
    g_overlayItems = items;
    tmq_hmi_Version()->routeFlag = 1;
    EXPECT_EQ(tmq_hmi_OnLifeCycle(18, ctx_, nullptr), 1);
    EXPECT_EQ(tmq_hmi_Version()->routeFlag, items) << items;
  }
  ctx_->hostApp = nullptr;
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

uint32_t g_mapFlags = 0;
int GetMapState(uint32_t* head, uint32_t* record) {
  head[0] = g_mapFlags;
  head[1] = 77;
  record[0] = 88;
  return 0;
}
// The record must come back as it was read.
int SetMapState(uint32_t* head, uint32_t* record) {
  g_mapFlags = head[0];
  return head[1] == 77 && record[0] == 88 ? 0 : 5;
}
TmqVoiceSettings g_voice{};
int ReadVoice(TmqVoiceSettings* v) {
  *v = g_voice;
  return 0;
}
int WriteVoice(TmqVoiceSettings* v) {
  g_voice = *v;
  return 0;
}
uint32_t g_poi[3] = {};
int ReadPoi(uint32_t* r) {
  std::memcpy(r, g_poi, sizeof g_poi);
  return 0;
}
int WritePoi(uint32_t* r) {
  std::memcpy(g_poi, r, sizeof g_poi);
  return 0;
}

// Stage 16 writes the configuration into the map view, voice and POI records
// through each module's read and write operations, keeping what it does not name.
TEST_F(LifeCycleStages, ModuleSettingsAtStage16) {
  const struct {
    const char* config;
    int16_t voiceFirst;
    uint32_t poiFirst, poiThird;
  } cases[] = {
      {"@496 u16 4\n@498 u16 9\n@500 i32 3\npoi_display 1\n", 8191, 0xFC60000Fu, 50},
      {"@496 u16 0\n@498 u16 9\n@500 i32 3\npoi_display 0\n", 11, 0xFFE0000Fu, 6},  // divisor 0: kept
  };
  for (const auto& c : cases) {
    Boot(c.config);
    std::vector<uint8_t> host(tmq_sys_GetHostAppSize(), 0);
    auto* h = reinterpret_cast<TmqHostApp*>(host.data());
    ctx_->hostApp = h;
    h->mapTable[TMQ_MAPW_GET_STATE] = reinterpret_cast<TmqFn>(&GetMapState);
    h->mapTable[TMQ_MAPW_SET_STATE] = reinterpret_cast<TmqFn>(&SetMapState);
    ctx_->core->voiceApi.slot[0] = tmq_AsProc(&ReadVoice);
    ctx_->core->voiceApi.slot[1] = tmq_AsProc(&WriteVoice);
    ctx_->core->poiApi.slot[0] = tmq_AsProc(&ReadPoi);
    ctx_->core->poiApi.slot[1] = tmq_AsProc(&WritePoi);
    g_mapFlags = 0xF0000640u;
    g_voice = TmqVoiceSettings{};
    g_voice.speed = 11;
    g_voice.heapSize = 42;
    g_poi[0] = 0xFFE0000Fu;
    g_poi[2] = 6;
    EXPECT_EQ(tmq_hmi_OnLifeCycle(16, ctx_, nullptr), 1);
    EXPECT_EQ(g_mapFlags, 0xF00011C7u) << c.config;  // 0x40 is not named: kept
    EXPECT_EQ(g_voice.speed, c.voiceFirst) << c.config;
    EXPECT_EQ(g_voice.volume, 9);
    EXPECT_EQ(g_voice.speakerBufferSize, 3 * 1024);
    EXPECT_EQ(g_voice.heapSize, 42) << "the rest of the record is the module's";
    EXPECT_EQ(g_poi[0], c.poiFirst) << c.config;
    EXPECT_EQ(g_poi[2], c.poiThird) << c.config;
    ctx_->hostApp = nullptr;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TmqProc g_rpRecord[8] = {};
intptr_t g_rpReadAnswer = 0;
int g_routeControl = 0;
intptr_t ReadRpCallbacks(TmqProc* record) {
  std::memcpy(record, g_rpRecord, sizeof g_rpRecord);
  return g_rpReadAnswer;
}
intptr_t InstallRpCallbacks(TmqProc* record) {
  std::memcpy(g_rpRecord, record, sizeof g_rpRecord);
  return 0;
}
intptr_t RouteControl(intptr_t) {
  ++g_routeControl;
  return 0;
}
void Other() {}

// Stage 7 hands route planning the route-event callback in the first word of
// its own callback record (the word route planning raises its waypoint and
// cancel events through); route planning that cannot hand the record out
// keeps it.
TEST_F(LifeCycleStages, RouteEventCallbackIsRegisteredAtStage7AndUpdatesTheFlags) {
  Boot();
  // Stage 7 announces the start to every window: only to this test's own.
  PrivateRuntime runtime(dir_ + "/run");
  TmqRpApi& rp = ctx_->core->rpApi;
  rp.slot[22] = tmq_AsProc(&ReadRpCallbacks);
  rp.slot[21] = tmq_AsProc(&InstallRpCallbacks);
  ctx_->core->hcRpApi.slot[37] = tmq_AsProc(&RouteControl);
  g_rpRecord[1] = tmq_AsProc(&Other);
  g_rpReadAnswer = 5;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(7, ctx_, nullptr), 1);
  EXPECT_EQ(g_rpRecord[0], nullptr);
  g_rpReadAnswer = 0;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(7, ctx_, nullptr), 1);
  EXPECT_EQ(g_rpRecord[1], tmq_AsProc(&Other)) << "the other words stay route planning's";
  ASSERT_EQ(g_rpRecord[0], tmq_AsProc(&tmq_hmi_OnRouteEvent));

  auto callback = reinterpret_cast<int (*)(int, uint32_t*)>(g_rpRecord[0]);
  const struct {
    int event;
    uint32_t before, after;
    int answer;
  } cases[] = {{0, 0x3, 0x1, 1}, {0, 0x0, 0x4, 1}, {1, 0x7, 0x7, 0}, {2, 0x7, 0x7, 0}};
  for (const auto& c : cases) {
    uint32_t flags = c.before;
    EXPECT_EQ(callback(c.event, &flags), c.answer) << c.event;
    EXPECT_EQ(flags, c.after) << c.event << " " << c.before;
  }
  g_routeControl = 0;
  EXPECT_EQ(callback(0, nullptr), 1);
  EXPECT_EQ(g_routeControl, 1) << "no flags: route control runs";
}

// Stage 19 clears the stored-route bit of route planning's option record.
uint32_t g_rpOptions[2] = {};
intptr_t ReadRpOptions(uint32_t* record) {
  std::memcpy(record, g_rpOptions, sizeof g_rpOptions);
  return 0;
}
intptr_t WriteRpOptions(uint32_t* record) {
  std::memcpy(g_rpOptions, record, sizeof g_rpOptions);
  return 0;
}

TEST_F(LifeCycleStages, RouteOptionLosesTheStoredRouteBit) {
  Boot();
  EXPECT_NE(tmq_hmi_ClearRouteOption(), 0) << "route planning's stand-in has no option record";
  TmqRpApi& rp = ctx_->core->rpApi;
  rp.slot[7] = tmq_AsProc(&ReadRpOptions);
  rp.slot[8] = tmq_AsProc(&WriteRpOptions);
  g_rpOptions[0] = 0x2000 | 0x11;
  g_rpOptions[1] = 0x2000;
  EXPECT_EQ(tmq_hmi_ClearRouteOption(), 0);
  EXPECT_EQ(g_rpOptions[0], 0x11u);
  EXPECT_EQ(g_rpOptions[1], 0x2000u) << "only the first word changes";
  rp.slot[7] = rp.slot[8] = nullptr;
}

// Stage 18 hands history positions the HMI's callback in the first word of its
// add-callback record; the callback tells the plug-in's event hook.
TmqProc g_hisRecord[3] = {};
intptr_t ReadHisCallback(TmqProc* r) {
  std::memcpy(r, g_hisRecord, sizeof g_hisRecord);
  return 0;
}
intptr_t WriteHisCallback(TmqProc* r) {
  std::memcpy(g_hisRecord, r, sizeof g_hisRecord);
  return 0;
}
int g_eventHook[2] = {-1, -1};
int EventHook(int a, int b) {
  g_eventHook[0] = a, g_eventHook[1] = b;
  return 7;
}

TEST_F(LifeCycleStages, HistoryPositionCallbackIsRegisteredAtStage18) {
  Boot();
  TmqHisPosApi& his = ctx_->core->hisPosApi;
  his.slot[14] = tmq_AsProc(&ReadHisCallback);
  his.slot[15] = tmq_AsProc(&WriteHisCallback);
  g_hisRecord[1] = tmq_AsProc(&Other);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(18, ctx_, nullptr), 1);
  ASSERT_EQ(g_hisRecord[0], tmq_AsProc(&tmq_hmi_OnHistoryPosition));
  EXPECT_EQ(g_hisRecord[1], tmq_AsProc(&Other));
  auto callback = reinterpret_cast<int (*)()>(g_hisRecord[0]);
  EXPECT_EQ(callback(), 0) << "no plug-in hook";
  tmq_hmi_Hooks()->hook[50] = reinterpret_cast<TmqFn>(&EventHook);
  EXPECT_EQ(callback(), 0);
  EXPECT_EQ(g_eventHook[0], 1);
  EXPECT_EQ(g_eventHook[1], 0);
  tmq_hmi_Hooks()->hook[50] = nullptr;
  his.slot[14] = his.slot[15] = nullptr;
}

// The drawing facade's callback record: the facade reads it out (slot 47) and
// takes it back (slot 48); stage 7 puts the frame-drawn step and the picture
// decoders in their words.
TmqProc g_gfxRecord[14] = {};
uint16_t g_screen[4] = {};
int g_hook23 = 0;
int ReadGfxCallbacks(TmqProc* record) {
  std::memcpy(record, g_gfxRecord, sizeof g_gfxRecord);
  return 0;
}
int InstallGfxCallbacks(TmqProc* record) {
  std::memcpy(g_gfxRecord, record, sizeof g_gfxRecord);
  return 0;
}
uint16_t* ScreenMemory(int surface) { return surface == -1023 ? g_screen : nullptr; }
int FrameHook(void*, void*, int32_t, void*, int32_t, int32_t, int32_t) { return ++g_hook23 == 1 ? 0 : 1; }

TEST_F(LifeCycleStages, DrawingFacadeGetsTheFrameStepAndThePictureDecodersAtStage7) {
  Boot();
  PrivateRuntime runtime(dir_ + "/run");
  TmqGfxApi& gfx = ctx_->core->gfxApi;
  // The facade's own record takes the decoders: the row decoder in slot 38, the
  // buffer decoder in slot 40.
  EXPECT_EQ(tmq_hmi_RegisterRenderCallbacks(), 1);
  EXPECT_EQ(gfx.slot[38], tmq_AsProc(&tmq_hmi_DecodePngRows));
  EXPECT_EQ(gfx.slot[40], tmq_AsProc(&tmq_hmi_DecodePng));
  const TmqProc present = gfx.slot[34];
  EXPECT_NE(present, nullptr) << "the facade's presenter stays";
  gfx.slot[47] = tmq_AsProc(&ReadGfxCallbacks);
  gfx.slot[48] = tmq_AsProc(&InstallGfxCallbacks);
  gfx.slot[27] = tmq_AsProc(&ScreenMemory);
  gfx.slot[28] = nullptr;  // the stand-in screen takes no lock to give back
  g_gfxRecord[1] = tmq_AsProc(&Other);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(7, ctx_, nullptr), 1);
  EXPECT_EQ(g_gfxRecord[0], tmq_AsProc(&tmq_hmi_OnMapFrameDrawn));
  EXPECT_EQ(g_gfxRecord[1], tmq_AsProc(&Other)) << "words the HMI does not fill stay the facade's";
  EXPECT_EQ(g_gfxRecord[3], tmq_AsProc(&tmq_hmi_DecodeJpegScaled));
  EXPECT_EQ(g_gfxRecord[4], tmq_AsProc(&tmq_hmi_FilterAndScaleImage));
  EXPECT_EQ(g_gfxRecord[5], tmq_AsProc(&tmq_hmi_DecodePngRows));
  EXPECT_EQ(g_gfxRecord[6], tmq_AsProc(&tmq_hmi_PngFirstColour));
  EXPECT_EQ(g_gfxRecord[7], tmq_AsProc(&tmq_hmi_DecodePng));

  // The frame step replaces the configured colour on the screen (2 x 2 here)
  // unless plug-in hook 23 answers 0.
  uint8_t* config = tmq_hmi_Config();
  wr_u16(config + hmi_cfg::kScreenWidth, 2);
  wr_u16(config + hmi_cfg::kScreenHeight, 2);
  wr_u16(config + hmi_cfg::kReplaceColour, 0xF800);
  wr_u16(config + hmi_cfg::kReplacementColour, 0x001F);
  auto frame = reinterpret_cast<int (*)(void*, void*, int32_t, void*, int32_t, int32_t, int32_t)>(g_gfxRecord[0]);
  const uint16_t before[4] = {0xF800, 0x07E0, 0xF800, 0x0000};
  std::memcpy(g_screen, before, sizeof g_screen);
  EXPECT_EQ(frame(nullptr, nullptr, 0, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(g_screen[0], 0x001F);
  EXPECT_EQ(g_screen[1], 0x07E0);
  EXPECT_EQ(g_screen[2], 0x001F);
  tmq_hmi_Hooks()->hook[23] = reinterpret_cast<TmqFn>(&FrameHook);
  std::memcpy(g_screen, before, sizeof g_screen);
  EXPECT_EQ(frame(nullptr, nullptr, 0, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(g_screen[0], 0xF800) << "hook 23 answered 0: nothing replaced";
  EXPECT_EQ(frame(nullptr, nullptr, 0, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(g_screen[0], 0x001F);
  tmq_hmi_Hooks()->hook[23] = nullptr;
  gfx.slot[47] = gfx.slot[48] = gfx.slot[27] = nullptr;
  EXPECT_EQ(gfx.slot[34], present);
}

// The frame step borrows the screen's pixels from the facade (slot 27, which
// holds the core lock) and gives them back (slot 28): another thread can take
// the core lock afterwards.
TEST_F(LifeCycleStages, FrameStepGivesTheScreenBackToTheFacade) {
  Boot();
  uint8_t* config = tmq_hmi_Config();
  wr_u16(config + hmi_cfg::kReplaceColour, 0xF800);
  wr_u16(config + hmi_cfg::kReplacementColour, 0x001F);
  ASSERT_NE(ctx_->core->gfxApi.slot[27], nullptr);
  // The core lock as engine creation makes it.
  ASSERT_EQ(ctx_->core->state, nullptr);
  TmqHcState state{};
  ASSERT_NE(ctx_->core->portApi.createLock, nullptr);
  state.coreLock = ctx_->core->portApi.createLock();
  ASSERT_NE(state.coreLock, nullptr);
  ctx_->core->state = &state;
  EXPECT_EQ(tmq_hmi_OnMapFrameDrawn(0, 16, nullptr, nullptr, 0, 0, nullptr), 0);
  std::atomic<bool> locked{false};
  std::thread other([&] {
    tmq_hc_Lock(ctx_->core);
    locked = true;
    tmq_hc_Unlock(ctx_->core);
  });
  for (int i = 0; i < 200 && !locked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!locked) {
    other.detach();  // it waits for a lock that is never given back
    FAIL() << "the core lock is still held";
  }
  other.join();
  ctx_->core->state = nullptr;
  ctx_->core->portApi.deleteLock(state.coreLock);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

intptr_t g_voiceMode[2] = {-1, -1};
intptr_t VoiceMode(intptr_t a, intptr_t b) {
  g_voiceMode[0] = a;
  g_voiceMode[1] = b;
  return 0;
}

// The first page tells the voice module it is opening before anything else.
TEST_F(LifeCycleStages, FirstPageTellsTheVoiceModule) {
  Boot();
  ctx_->core->voiceApi.slot[32] = tmq_AsProc(&VoiceMode);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
  EXPECT_EQ(g_voiceMode[0], 770);
  EXPECT_EQ(g_voiceMode[1], 0);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

std::vector<std::u16string> g_voiceTexts;
int VoiceOwnHook(int32_t phrase, const char16_t* text, char16_t* destination, int32_t* capacityInOut) {
  g_voiceTexts.push_back(u"module:" + std::u16string(text));
  if (phrase != 324 || *capacityInOut < 8) return 0;
  std::u16string rewritten = u"entered";
  std::copy(rewritten.begin(), rewritten.end(), destination);
  destination[rewritten.size()] = 0;
  *capacityInOut = static_cast<int32_t>(rewritten.size());
  return 1;
}
int PluginHook55(const char16_t* text) {
  g_voiceTexts.push_back(u"plug-in:" + std::u16string(text));
  return 0;
}

// Stage 7 puts the HMI's rewrite-text hook (voice slot 20) in front of the
// voice module's: the plug-in sees each text first, then the module's own hook
// answers with its rewrite. The mute slot keeps its operation.
TEST_F(LifeCycleStages, VoiceTextsPassThePlugInFirst) {
  Boot();
  TmqProc mute = ctx_->core->voiceApi.slot[28];
  ctx_->core->voiceApi.slot[20] = tmq_AsProc(&VoiceOwnHook);
  tmq_hmi_Hooks()->hook[55] = reinterpret_cast<TmqFn>(&PluginHook55);
  tmq_hmi_InstallVoiceTextHook();
  ASSERT_EQ(ctx_->core->voiceApi.slot[20], tmq_AsProc(&tmq_hmi_VoiceTextHook));
  EXPECT_EQ(ctx_->core->voiceApi.slot[28], mute);
  // A second installation keeps the module's hook, not the HMI's own.
  tmq_hmi_InstallVoiceTextHook();
  g_voiceTexts.clear();
  using TextHook = int (*)(int32_t, const char16_t*, char16_t*, int32_t*);
  auto hook = reinterpret_cast<TextHook>(ctx_->core->voiceApi.slot[20]);
  char16_t out[16] = {};
  int32_t room = 16;
  EXPECT_EQ(hook(324, u"you enter", out, &room), 1);
  EXPECT_EQ(std::u16string(out), u"entered");
  EXPECT_EQ(room, 7);
  room = 16;
  EXPECT_EQ(hook(-1, u"turn left", out, &room), 0);
  EXPECT_EQ(g_voiceTexts, (std::vector<std::u16string>{u"plug-in:you enter", u"module:you enter", u"plug-in:turn left",
                                                       u"module:turn left"}));
  // The voice module reads the same slot as its rewrite-text callback.
  EXPECT_EQ(reinterpret_cast<void*>(tmq_hc_voice_HostCallbacks()->rewriteText),
            reinterpret_cast<void*>(&tmq_hmi_VoiceTextHook));
  tmq_hmi_Hooks()->hook[55] = nullptr;
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

std::vector<std::string> g_layouts;
int g_selectedLayer = -100;
int LoadLayout(const char* path) {
  g_layouts.push_back(path);
  const std::string p = path;
  return p.find("HelpLayer") != std::string::npos ? -3 : static_cast<int>(g_layouts.size()) + 6;
}
int SelectLayer(int id) {
  g_selectedLayer = id;
  return 0;
}

// Stage 12 loads the six layer layouts through the page manager's loader and
// keeps their ids for the set switch; a refused layout stays absent.
TEST_F(LifeCycleStages, LayerLayoutsAtStage12GoThroughThePageManagersLoader) {
  Boot();
  tmq_hmi_InstallShell();  // the start-up reads the configuration through the shell
  TmqPageManagerOps pm{};
  pm.op[TMQ_PM_LOAD_LAYOUT] = reinterpret_cast<TmqFn>(&LoadLayout);
  pm.op[TMQ_PM_SELECT_LAYER] = reinterpret_cast<TmqFn>(&SelectLayer);
  g_layouts.clear();
  EXPECT_EQ(tmq_hmi_OnLifeCycle(12, ctx_, &pm), 1);
  ASSERT_EQ(g_layouts.size(), 6u);
  EXPECT_EQ(g_layouts[0], dir_ + "\\NaviResFile\\NaviLayer.lay");
  EXPECT_EQ(g_layouts[4], dir_ + "\\NaviResFile\\NaviLayer4.lay");
  EXPECT_EQ(g_layouts[5], dir_ + "\\NaviResFile\\HelpLayer.lay");
  const int16_t* ids = tmq_hmi_Resources()->sets.layerIds;
  EXPECT_EQ((std::vector<int16_t>(ids, ids + 6)), (std::vector<int16_t>{7, 8, 9, 10, 11, -1}));
  // The outside table's set switch selects the layer of the set.
  ctx_->pageManager = reinterpret_cast<TmqPageManager*>(&pm);
  auto* outside = static_cast<TmqHmiOutsideApi*>(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_OUTSIDE));
  TmqResourceSetRequest request{};
  request.index = 3;
  EXPECT_EQ(reinterpret_cast<int (*)(TmqResourceSetRequest*)>(outside->slot[4])(&request), 0);
  EXPECT_EQ(g_selectedLayer, 10);
  ctx_->pageManager = nullptr;
  // Without a page manager nothing is loaded and the stage still answers 1.
  g_layouts.clear();
  EXPECT_EQ(tmq_hmi_OnLifeCycle(12, ctx_, nullptr), 1);
  EXPECT_TRUE(g_layouts.empty());
  tmq_sys_ResetStartupLinks();
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The descriptor the page manager was asked to open, word by word.
std::vector<TmqFn> g_opened;
void* RecordOpen(const TmqFn* descriptor) {
  g_opened.assign(descriptor, descriptor + 11);
  return &g_opened;
}
const char* MapLayout() { return "A1.lay"; }
void MapInit(void*) {}
void MapActivate(void*) {}
int32_t MapInput(void*, const void*) { return 0; }
int32_t MapBeforeDraw(void*) { return 0; }
void MapAfterDraw(void*) {}
void MapExit(void*) {}

const char* WarningLayout() { return "W.lay"; }
const char* DataExitLayout() { return "D0.lay"; }
const char* UiExitLayout() { return "D05.lay"; }
int LacksD04(int, const char*, const char*) { return 0; }

void FillEntry(TmqPageTableEntry& e, const char* (*layout)()) {
  e = TmqPageTableEntry{};
  e.layoutName = reinterpret_cast<TmqFn>(layout);
  e.onInit = reinterpret_cast<TmqFn>(&MapInit);
  e.onActivate = reinterpret_cast<TmqFn>(&MapActivate);
  e.onInput = reinterpret_cast<TmqFn>(&MapInput);
  e.onBeforeDraw = reinterpret_cast<TmqFn>(&MapBeforeDraw);
  e.onAfterDraw = reinterpret_cast<TmqFn>(&MapAfterDraw);
  e.onExit = reinterpret_cast<TmqFn>(&MapExit);
  e.pageName = reinterpret_cast<TmqFn>(layout);
  e.onCommand = reinterpret_cast<TmqFn>(&MapExit);  // not a descriptor word
}

// Stage 20 opens the first page from its entry of the all-pages table: the
// exit dialog D0 after a failed data check, D05 when the UI package lacks
// "D04.lay", the safety warning W when the configuration does not let it be
// skipped or the driver has not ticked it off, else the map page A1. A page
// whose entry has no handlers does not open: without W the map page opens,
// without A1 the start screen says so.
TEST_F(LifeCycleStages, TheFirstPageOpensFromItsTableEntry) {
  struct Case {
    const char* name;
    uint8_t startupState, warningSwitch, warningAgain;
    bool uiComplete, warningEntry, mapEntry;
    const char* opened;  // layout of the page opened, "" for none
    const char* notice;
  };
  const Case cases[] = {
      {"data check failed", 2, 1, 0, true, true, true, "D0.lay", "exit dialog D0"},
      {"UI package incomplete", 0, 1, 0, false, true, true, "D05.lay", "exit dialog D05"},
      {"warning cannot be skipped", 0, 0, 0, true, true, true, "W.lay", "The start-up warning W is open."},
      {"warning not ticked off", 0, 1, 1, true, true, true, "W.lay", "The start-up warning W is open."},
      {"warning ticked off", 0, 1, 0, true, true, true, "A1.lay", "The map page A1 is open."},
      {"no warning page", 0, 0, 1, true, false, true, "A1.lay", "The map page A1 is open."},
      {"no map page", 0, 1, 0, true, true, false, "", "The map page A1 did not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    TmqPageManagerOps ops{};
    ops.op[4] = reinterpret_cast<TmqFn>(&RecordOpen);
    if (!c.uiComplete) ops.op[TMQ_PM_HAS_LAYOUT] = reinterpret_cast<TmqFn>(&LacksD04);
    ctx_->pageManager = reinterpret_cast<TmqPageManager*>(&ops);
    auto* table = static_cast<TmqPageTable*>(tmq_hmi_GetDataBlock(ctx_, TMQ_HMI_BLOCK_PAGE_TABLE));
    ASSERT_NE(table, nullptr);
    FillEntry(table->entry[25], DataExitLayout);
    FillEntry(table->entry[29], UiExitLayout);
    if (c.warningEntry) FillEntry(table->entry[119], WarningLayout);
    else table->entry[119] = TmqPageTableEntry{};
    if (c.mapEntry) FillEntry(table->entry[1], MapLayout);
    else table->entry[1] = TmqPageTableEntry{};
    tmq_hmi_Config()[hmi_cfg::kWarningSwitch] = c.warningSwitch;
    tmq_hmi_Settings()[hmi_set::kWarningShown] = c.warningAgain;
    tmq_hmi_Settings()[hmi_set::kStartupState] = c.startupState;
    g_opened.clear();
    EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
    ctx_->pageManager = nullptr;
    if (c.opened[0] == 0) {
      EXPECT_TRUE(g_opened.empty());
    } else {
      ASSERT_EQ(g_opened.size(), 11u);
      EXPECT_STREQ(reinterpret_cast<const char* (*)()>(g_opened[0])(), c.opened);
      // The descriptor: entry words 0, 1 and 3 to 8; the others zero.
      const TmqPageTableEntry& e = table->entry[c.opened[0] == 'A' ? 1 : c.opened[0] == 'W' ? 119
                                                  : c.opened[2] == '5'  ? 29 : 25];
      const std::vector<TmqFn> expected{e.layoutName,   e.onInit,      e.onActivate, e.onInput,
                                        e.onBeforeDraw, e.onAfterDraw, e.onExit,     e.pageName,
                                        nullptr,        nullptr,       nullptr};
      EXPECT_EQ(g_opened, expected);
    }
    const std::string notice = tmq_sys_StartupNotice();
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

uint32_t g_stateWord = 0;
int g_stateWordAnswer = 0;
std::vector<uint32_t> g_stateWordsSet;
int GetStateWord(uint32_t* out) {
  *out = g_stateWord;
  return g_stateWordAnswer;
}
int SetStateWord(const uint32_t* in) {
  g_stateWordsSet.push_back(*in);
  return 0;
}

// Stage 18 gives the traffic module's state word the route refresh interval
// (bits 3-14) and the road report interval (bits 15-26) and keeps its other
// bits; a module without its state is left alone.
TEST_F(LifeCycleStages, RouteTrafficGetsItsRefreshInterval) {
  Boot();
  TmqHcTrafficApi& traffic = ctx_->core->trafficApi;
  const TmqHcTrafficApi saved = traffic;
  traffic.slot[2] = tmq_AsProc(&GetStateWord);
  traffic.slot[3] = tmq_AsProc(&SetStateWord);
  const uint32_t others = (1u << 1) | (1u << 2) | (1u << 27) | (1u << 28);
  g_stateWord = others | (5u << 3) | (9u << 15);
  g_stateWordAnswer = 0;
  g_stateWordsSet.clear();
  EXPECT_EQ(tmq_hmi_StartRouteTraffic(), 0);
  ASSERT_EQ(g_stateWordsSet.size(), 1u);
  EXPECT_EQ(g_stateWordsSet[0], others | (kRouteTrafficRefreshSeconds << 3) | (kRoadReportSeconds << 15));
  g_stateWordAnswer = 3;  // no module state
  EXPECT_EQ(tmq_hmi_StartRouteTraffic(), 3);
  EXPECT_EQ(g_stateWordsSet.size(), 1u);
  traffic.slot[3] = nullptr;
  EXPECT_EQ(tmq_hmi_StartRouteTraffic(), -1);
  traffic = saved;
}

}  // namespace
}  // namespace shelltest
