// The layer layouts and the first page's UI resource check through the real
// page manager, on the UI package the tool writes from data/ui/; and the
// plug-in state block's start, stop and progress operations with its volume
// word.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/core_block.h"
#include "core/startup/links.h"
#include "core/startup/resource_sets.h"
#include "hml/picture.h"
#include "platform/script.h"
#include "plugin/plugin_state.h"
#include "shell_fixture.h"
#include "uipack_writer.h"

namespace shelltest {
namespace {

class LayoutsTest : public PageManagerShellTest {
 protected:
  // The shell's default set and the resource libraries of stage 11.
  void StartWithLibraries() {
    WriteDefaultSet();
    ASSERT_EQ(tmq_hmi_OnLifeCycle(11, ctx_, nullptr), 1);
  }
  void WritePackage(const std::string& description) {
    uipack::Package package;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(description, &package, &error)) << error;
    ASSERT_TRUE(uipack::WritePackage(package, Res("NaviLayer.lay"), &error)) << error;
  }
  // The page manager the engine library starts with, made as the start-up
  // makes it.
  void MakePageManager() {
    tmq_ui_InstallPageManager();
    TmqStartupLinks* links = tmq_sys_StartupLinks();
    manager_.reset(new uint8_t[links->pageManagerSize()]);
    ctx_->pageManager = reinterpret_cast<TmqPageManager*>(manager_.get());
    ASSERT_EQ(links->initPageManager(ctx_->pageManager), 0);
  }
  // Stage 12, then the page manager's set-up (slot 29), which ends the
  // start-up when it fails.
  int LoadLayouts() {
    EXPECT_EQ(tmq_hmi_OnLifeCycle(12, ctx_, ctx_->pageManager), 1);
    auto setUp = reinterpret_cast<TmqPmCompleteSetupFn>(tmq_sys_PageManagerOps()->op[TMQ_PM_COMPLETE_SETUP]);
    return setUp();
  }
  const int16_t* LayerIds() { return tmq_hmi_Resources()->sets.layerIds; }

  std::unique_ptr<uint8_t[]> manager_;
};

// The package statements, then the page descriptions in name order, as the
// build writes the device's package.
std::string DefaultDescription() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(NAVI_SOURCE_DIR "/data/ui/layouts"))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  files.insert(files.begin(), NAVI_SOURCE_DIR "/data/ui/NaviLayer.txt");
  std::string description;
  for (const std::filesystem::path& f : files) {
    const std::vector<uint8_t> text = ReadBytes(f.string());
    description.append(text.begin(), text.end()).append("\n");
  }
  return description;
}

// The default package loads as layer layout 0, the page manager completes its
// set-up on it, and the first page's check finds "D04.lay" and the check
// picture: the start-up goes on to the map, shown by the start screen while no
// page is open.
TEST_F(LayoutsTest, TheDefaultPackageIsLoadedAndPassesTheFirstPageCheck) {
  StartWithLibraries();
  WritePackage(DefaultDescription());
  MakePageManager();
  ASSERT_EQ(LoadLayouts(), 0);
  EXPECT_EQ((std::vector<int16_t>(LayerIds(), LayerIds() + 6)), (std::vector<int16_t>{0, -1, -1, -1, -1, -1}));
  EXPECT_EQ(tmq_hmi_CheckUiResources(ctx_->pageManager), 1);
  tmq_hmi_Settings()[hmi_set::kStartupState] = 0;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
  EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kStartupState], 0);
  EXPECT_TRUE(tmq_sys_ShowsStartScreen());
  // The set switch selects the layer package of the set.
  TmqResourceSetRequest day{0, 0, 0, 0};
  EXPECT_EQ(tmq_hmi_SwitchResourceSet(&day), 0);
}

// The page manager the start-up makes answers a scripted run's probes: the
// page on top by its layout name, and its controls' screen rectangles.
TEST_F(LayoutsTest, TheStartUpsPageManagerAnswersTheScriptProbes) {
  StartWithLibraries();
  WritePackage(DefaultDescription());
  plat::script_clear_probes();
  MakePageManager();
  ASSERT_EQ(LoadLayouts(), 0);
  const plat::ScriptProbes probes = plat::script_probes();
  ASSERT_NE(probes.top_page, nullptr);
  ASSERT_NE(probes.control_rect, nullptr);
  EXPECT_EQ(probes.top_page(), "") << "no page yet";
  using PushFn = void* (*)(const char* layout, const void* descriptor);
  ASSERT_NE(reinterpret_cast<PushFn>(tmq_sys_PageManagerOps()->op[3])("D04.lay", nullptr), nullptr);
  EXPECT_EQ(probes.top_page(), "D04");
  plat::RECT r;
  ASSERT_TRUE(probes.control_rect("lblCheck", &r));
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{0, 0, 800, 480}));
  plat::script_clear_probes();
}

// What the page manager cannot read: a missing package leaves every layer id
// at -1 and the set-up fails (the start-up ends there); a damaged one fails
// the set-up too; a package without "D04.lay" leaves only the exit dialog D05.
TEST_F(LayoutsTest, MissingDamagedOrIncompletePackagesAreRefused) {
  StartWithLibraries();
  struct Case {
    const char* name;
    int file;  // 0 none, 1 truncated default, 2 without D04
    bool setUp;
    int check;
  } cases[] = {{"missing", 0, false, 0}, {"truncated", 1, false, 0}, {"without D04", 2, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Res("NaviLayer.lay").c_str());
    if (c.file == 1) {
      WritePackage(DefaultDescription());
      std::vector<uint8_t> bytes = ReadBytes(Res("NaviLayer.lay"));
      bytes.resize(24);
      WriteBytes(Res("NaviLayer.lay"), bytes);
    } else if (c.file == 2) {
      WritePackage("package\nsize 800 480\nlayout D05\npage 17456 D05 800 480\nlayer 1 layDialog 0 0 800 480\n");
    }
    MakePageManager();
    EXPECT_EQ(LoadLayouts() == 0, c.setUp);
    EXPECT_EQ(LayerIds()[0], c.file == 0 ? -1 : 0);
    if (c.setUp) {
      EXPECT_EQ(tmq_hmi_CheckUiResources(ctx_->pageManager), c.check);
      tmq_hmi_Settings()[hmi_set::kStartupState] = 0;
      EXPECT_EQ(tmq_hmi_OnLifeCycle(20, ctx_, nullptr), 1);
      EXPECT_EQ(tmq_hmi_Settings()[hmi_set::kStartupState], 2);
      EXPECT_NE(tmq_sys_StartupNotice().find("D05"), std::string::npos);
    }
    reinterpret_cast<TmqPmReleaseFn>(tmq_sys_PageManagerOps()->op[TMQ_PM_RELEASE])();
    ctx_->pageManager = nullptr;
  }
}

// ---- the plug-in state block ----

std::vector<std::string> g_calls;
uint32_t g_voiceVolume = 0;
int PluginStart() {
  g_calls.push_back("start");
  return 0;
}
int PluginStop() {
  g_calls.push_back("stop");
  return 0;
}
void PluginProgress(int step, TmqContext*, void* argument) {
  g_calls.push_back("progress " + std::to_string(step) + (argument ? " with argument" : ""));
}
uint32_t GetVolume() { return g_voiceVolume; }
int SetVolume(uint32_t volume) {
  g_calls.push_back("volume " + std::to_string(volume));
  return 0;
}

class PluginStateTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_calls.clear();
    table_ = TmqPluginTable{};
    voice_ = TmqPluginVoice{};
    state_ = TmqPluginState{};
    state_.table = &table_;
    state_.voice = &voice_;
  }
  void TearDown() override {
    ctx_->pluginState = nullptr;
    ShellTest::TearDown();
  }
  void Start(const std::string& config) {
    Boot(config);
    ctx_->core->voiceApi.slot[12] = tmq_AsProc(&SetVolume);
    ctx_->core->voiceApi.slot[13] = tmq_AsProc(&GetVolume);
    ctx_->pluginState = &state_;
  }
  TmqPluginTable table_{};
  TmqPluginVoice voice_{};
  TmqPluginState state_{};
};

// With the volume handed over (configuration 368 = 2) the last loads keep the
// voice module's volume in the plug-in state and start the plug-in; the stop
// stops it and gives the volume back.
TEST_F(PluginStateTest, StartAndStopRunThePlugInAndHandTheVolumeOver) {
  table_.op[TMQ_PLUGIN_OP_START] = reinterpret_cast<TmqPluginFn>(&PluginStart);
  table_.op[TMQ_PLUGIN_OP_STOP] = reinterpret_cast<TmqPluginFn>(&PluginStop);
  struct Case {
    int32_t mode;
    uint32_t kept;
    std::vector<std::string> calls;
  } cases[] = {{2, 7, {"start", "stop", "volume 7"}}, {1, 0, {"start", "stop"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_calls.clear();
    voice_.volume = 0;
    g_voiceVolume = 7;
    tmq_hmi_FreeDataBlocks(ctx_);
    tmq_hmi_FreeConfig();
    Start("@368 i32 " + std::to_string(c.mode) + "\n");
    EXPECT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
    EXPECT_EQ(voice_.volume, c.kept);
    g_voiceVolume = 99;  // the volume changed meanwhile: the stop puts the kept one back
    EXPECT_EQ(tmq_hmi_OnLifeCycle(21, ctx_, nullptr), 1);
    EXPECT_EQ(g_calls, c.calls);
  }
}

// Without a stop operation nothing is handed back; without a table or a block
// nothing of the plug-in is called.
TEST_F(PluginStateTest, AbsentOperationsAreSkipped) {
  Start("@368 i32 2\n");
  g_voiceVolume = 5;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
  EXPECT_EQ(voice_.volume, 5u);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(21, ctx_, nullptr), 1);
  state_.table = nullptr;
  state_.voice = nullptr;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(21, ctx_, nullptr), 1);
  ctx_->pluginState = nullptr;
  EXPECT_EQ(tmq_hmi_OnLifeCycle(19, ctx_, nullptr), 1);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(21, ctx_, nullptr), 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(tmq_plugin_StateOperation(&state_, TMQ_PLUGIN_OP_COUNT), nullptr);
  EXPECT_EQ(tmq_plugin_StateOperation(&state_, -1), nullptr);
}

// The plug-in's progress operation takes every progress step in place of the
// progress bar; without a bar configured the steps only wait.
TEST_F(PluginStateTest, ProgressGoesToThePlugInWhenTheBarIsConfigured) {
  table_.op[TMQ_PLUGIN_OP_PROGRESS] = reinterpret_cast<TmqPluginFn>(&PluginProgress);
  Start("");
  int value = 0;
  tmq_hmi_OnStartProgress(5, ctx_, &value);
  tmq_hmi_OnStartProgress(11, ctx_, nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"progress 5 with argument", "progress 11"}));
  g_calls.clear();
  tmq_hmi_FreeDataBlocks(ctx_);
  tmq_hmi_FreeConfig();
  ASSERT_EQ(LoadConfigText("screen_width 800\nscreen_height 480\n"), 0);
  tmq_hmi_OnStartProgress(5, ctx_, nullptr);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
}  // namespace shelltest
