// The stage protocol of the start-up driver, stage by stage, with a real
// recording plug-in library.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/instance.h"
#include "startup_fixture.h"

namespace startup_test {
namespace {

bool IsCoreStage(const std::string& e) {
  if (e.size() < 3 || (e[0] != 'E' && e[0] != 'P' && e[0] != 'N')) return false;
  int n = std::atoi(e.c_str() + 1);
  return n >= 13 && n <= 19 && std::isdigit(static_cast<unsigned char>(e[1]));
}

// The journal without the stages that engine creation offers (13 to 19).
std::vector<std::string> OuterJournal() {
  std::vector<std::string> out;
  for (auto& e : Journal())
    if (!IsCoreStage(e)) out.push_back(e);
  return out;
}

bool Has(const std::string& entry) {
  return std::find(Journal().begin(), Journal().end(), entry) != Journal().end();
}

using List = std::vector<std::string>;

class StageProtocol : public StartupTest {};

TEST_F(StageProtocol, FullRunWithPlugin) {
  InstallPlugin("rec_scheme", SchemePluginFile());
  ConfigurePlugin(SchemePluginFile(), {}, 0);
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_EQ(OuterJournal(),
            (List{"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7", "E8",
                  "P8", "P9", "P10", "E10", "P11", "E11", "P12", "E12", "P20", "E20", "E21", "P21",
                  "Puninit", "E22"}))
      << JournalLine();
  // Engine creation reaches its stages engine first, then the plug-in.
  std::vector<std::string> core;
  for (auto& e : Journal())
    if (IsCoreStage(e)) core.push_back(e);
  for (size_t i = 0; i + 1 < core.size(); i += 2) {
    EXPECT_EQ(core[i][0], 'E');
    EXPECT_EQ(core[i + 1], "P" + core[i].substr(1));
  }
  ASSERT_NE(Script().hostAtStage20, nullptr);
  EXPECT_NE(Script().hostPluginAtStage20.onInitTask, nullptr);
  EXPECT_EQ(tmq_hc_GetContext()->hostApp, nullptr);
  EXPECT_EQ(tmq_hc_GetContext()->pageManager, nullptr);
}

// In the blocked start-up state the whole start-up and shutdown run, but only
// an exit dialog was shown: the run answers that the start was refused.
TEST_F(StageProtocol, ABlockedStartRunsThroughAndEndsRefused) {
  static int state;
  tmq_sys_StartupLinks()->startupState = [] { return state; };
  for (int s : {0, 1, 2}) {
    SCOPED_TRACE(s);
    state = s;
    Journal().clear();
    tmq_sys_ResetInstanceForTests();
    EXPECT_EQ(RunStartup(), s == 2 ? TMQ_RUN_REFUSED : TMQ_RUN_DONE);
    EXPECT_EQ(OuterJournal(), (List{"E-2013", "E0", "E1", "E3", "E4", "E5", "E6", "E7", "E8", "E10", "E11", "E12",
                                    "E20", "E21", "E22"}))
        << JournalLine();
  }
}

TEST_F(StageProtocol, NoPluginAtAllRunsOnStubs) {
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_EQ(OuterJournal(), (List{"E-2013", "E0", "E1", "E3", "E4", "E5", "E6", "E7", "E8", "E10",
                                  "E11", "E12", "E20", "E21", "E22"}))
      << JournalLine();
  // The stub Init answered 2: the host record's plug-in table stays empty.
  const TmqPluginEntry& p = Script().hostPluginAtStage20;
  EXPECT_EQ(p.init, nullptr);
  EXPECT_EQ(p.onInitTask, nullptr);
}

struct StageCase {
  const char* name;
  std::map<int, int> engine;
  std::map<int, int> plugin;
  int initAnswer;
  bool preload;
  List expected;
  int outcome = TMQ_RUN_REFUSED;  // what the run answers: an abort refuses the start
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

class StageTable : public StartupTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageTable, FollowsTheStageTable) {
  const StageCase& c = GetParam();
  InstallPlugin("rec_scheme", SchemePluginFile());
  ConfigurePlugin(SchemePluginFile(), c.plugin, c.initAnswer);
  Script().answers = c.engine;
  Script().preloadPluginAtTableStage = c.preload;
  EXPECT_EQ(RunStartup(), c.outcome);
  EXPECT_EQ(OuterJournal(), c.expected) << JournalLine();
  // Whatever the abort, nothing of the core is left behind.
  EXPECT_EQ(tmq_hc_GetContext()->core, nullptr);
  EXPECT_EQ(tmq_hc_GetContext()->hostApp, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StageTable,
    ::testing::Values(
        StageCase{"PluginAbortsStage0", {}, {{0, -1}}, 0, true, {"E-2013", "P0"}},
        StageCase{"PluginHandlesStage0SkipsStage1",
                  {{3, -1}}, {{0, 1}}, 0, true, {"E-2013", "P0", "E3"}},
        StageCase{"EngineAbortsStage0", {{0, -1}}, {}, 0, true, {"E-2013", "P0", "E0"}},
        StageCase{"EngineNot1AtStage0SkipsStage1",
                  {{0, 0}, {3, -1}}, {}, 0, true, {"E-2013", "P0", "E0", "E3"}},
        StageCase{"PluginAbortsStage1", {}, {{1, -1}}, 0, true, {"E-2013", "P0", "E0", "P1"}},
        StageCase{"PluginHandlesStage1SkipsEngine",
                  {{3, -1}}, {{1, 1}}, 0, true, {"E-2013", "P0", "E0", "P1", "E3"}},
        StageCase{"Stage3FullAbort", {{3, -1}}, {}, 0, false, {"E-2013", "E0", "E1", "E3"}},
        StageCase{"Stage4EarlyAbort", {{4, -1}}, {}, 0, false, {"E-2013", "E0", "E1", "E3", "E4"}},
        StageCase{"Stage5EngineAbort",
                  {{5, -1}}, {}, 0, false, {"E-2013", "E0", "E1", "E3", "E4", "E5"}},
        StageCase{"Stage5PluginAbort",
                  {}, {{5, -1}}, 0, false, {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5"}},
        StageCase{"Stage6PluginAbort",
                  {}, {{6, -1}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6"}},
        StageCase{"InitAbortsWithoutUninitOrStage22",
                  {}, {}, -1, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit"}},
        StageCase{"Stage7AbortAfterHostRecord",
                  {}, {{7, -1}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7"}},
        StageCase{"Stage9PluginAbort",
                  {}, {{9, -1}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7",
                   "E8", "P8", "P9", "Puninit", "E22"}},
        StageCase{"PluginOwningWindowCreationLeavesTheEngineWithoutWindow",
                  {}, {{9, 1}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7",
                   "E8", "P8", "P9", "P11", "E11", "P12", "E12", "P20", "E20", "E21", "P21", "Puninit",
                   "E22"}, TMQ_RUN_DONE},
        StageCase{"Stage10PluginHandledSkipsPlacement",
                  {}, {{10, 5}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7",
                   "E8", "P8", "P9", "P10", "P11", "E11", "P12", "E12", "P20", "E20", "E21", "P21",
                   "Puninit", "E22"}, TMQ_RUN_DONE},
        StageCase{"Stage11PluginHandlesThenStage12Aborts",
                  {{12, -1}}, {{11, 1}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7",
                   "E8", "P8", "P9", "P10", "E10", "P11", "P12", "E12", "Puninit", "E22"}},
        StageCase{"Stage20AbortRunsShutdownButStage21",
                  {}, {{20, -1}}, 0, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7",
                   "E8", "P8", "P9", "P10", "E10", "P11", "E11", "P12", "E12", "P20", "Puninit",
                   "E22"}},
        StageCase{"InitAnswers2KeepsPluginOutOfHostStages",
                  {}, {}, 2, false,
                  {"E-2013", "E0", "E1", "E3", "E4", "E5", "P5", "E6", "P6", "Pinit", "E7", "P7",
                   "E8", "E10", "P11", "E11", "P12", "E12", "P20", "E20", "E21", "E22"}, TMQ_RUN_DONE}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

TEST_F(StageProtocol, InitAnswers2NeverReachesCoreStages) {
  InstallPlugin("rec_scheme", SchemePluginFile());
  ConfigurePlugin(SchemePluginFile(), {}, 2);
  RunStartup();
  for (int s = 13; s <= 19; ++s) EXPECT_FALSE(Has("P" + std::to_string(s))) << JournalLine();
  EXPECT_FALSE(Has("Puninit"));
}

TEST_F(StageProtocol, SecondInstanceOffersStage2AndEnds) {
  // Another holder of the instance lock: this start-up is the second one.
  plat::InstanceLock* first = plat::acquire_instance_lock(tmq_sys_EngineName());
  ASSERT_NE(first, nullptr);
  InstallPlugin("rec_scheme", SchemePluginFile());
  ConfigurePlugin(SchemePluginFile(), {}, 0);
  Script().preloadPluginAtTableStage = true;
  EXPECT_EQ(RunStartup(), TMQ_RUN_OTHER_INSTANCE);
  EXPECT_EQ(OuterJournal(), (List{"E-2013", "P0", "E0", "P1", "E1", "P2", "E2"})) << JournalLine();
  plat::release_instance_lock(first);
}

TEST_F(StageProtocol, PluginHandlingStage2EndsWithoutAskingEngine) {
  plat::InstanceLock* first = plat::acquire_instance_lock(tmq_sys_EngineName());
  ASSERT_NE(first, nullptr);
  InstallPlugin("rec_scheme", SchemePluginFile());
  ConfigurePlugin(SchemePluginFile(), {{2, 1}}, 0);
  Script().preloadPluginAtTableStage = true;
  EXPECT_EQ(RunStartup(), TMQ_RUN_OTHER_INSTANCE);
  EXPECT_EQ(OuterJournal(), (List{"E-2013", "P0", "E0", "P1", "E1", "P2"})) << JournalLine();
  plat::release_instance_lock(first);
}

TEST_F(StageProtocol, FirstInstanceHoldsTheLockForItsRun) {
  Script().answers[3] = -1;
  RunStartup();
  EXPECT_TRUE(plat::instance_lock_held(tmq_sys_EngineName()));
}

TEST_F(StageProtocol, OutsidePluginReplacesTheEntries) {
  InstallPlugin("rec_scheme", SchemePluginFile());
  InstallPlugin("rec_outside", "NaviPlugin.so");
  ConfigurePlugin(SchemePluginFile(), {}, 0);
  ConfigurePlugin("NaviPlugin.so", {}, 0);
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_EQ(OuterJournal(),
            (List{"E-2013", "E0", "E1", "E3", "E4", "E5", "N5", "E6", "N6", "Ninit", "E7", "N7", "E8",
                  "N8", "N9", "N10", "E10", "N11", "E11", "N12", "E12", "N20", "E20", "E21", "N21",
                  "Nuninit", "E22"}))
      << JournalLine();
}

TEST_F(StageProtocol, PluginMissingAnEntryPointIsRefused) {
  // The library exports three of the four entry points: it is not bound and the
  // start-up runs on the stubs (nothing is called through a null entry).
  std::string log = root_ + "/startup.log";
  plat::set_config_value("log", log.c_str());
  InstallPlugin("rec_missing", SchemePluginFile());
  ConfigurePlugin(SchemePluginFile(), {}, 0);
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_EQ(OuterJournal(), (List{"E-2013", "E0", "E1", "E3", "E4", "E5", "E6", "E7", "E8", "E10",
                                  "E11", "E12", "E20", "E21", "E22"}))
      << JournalLine();
  std::ifstream f(log);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("lacks the entry point tmq_plugin_Uninit; it is not used"), std::string::npos)
      << text;
  plat::set_config_value("log", "");
}

TEST_F(StageProtocol, OutsidePluginMissingEntryPointsIsRefused) {
  InstallPlugin("rec_scheme", SchemePluginFile());
  InstallPlugin("rec_missing", "NaviPlugin.so");  // exports none of the tmq_plugIn_ names
  ConfigurePlugin(SchemePluginFile(), {}, 0);
  TmqPluginEntry entry{};
  EXPECT_EQ(tmq_sys_LoadNaviPlugin(&entry), nullptr);
  EXPECT_EQ(entry.init, nullptr);
  EXPECT_EQ(RunStartup(), 0);
  EXPECT_TRUE(Has("P5"));
}

TmqWindowInfo g_infoAt0;
TmqCreateParams g_paramsAt6;
int Coord(void*, int) { return 0; }
int RecordingParty(int stage, TmqContext* c, void* arg) {
  if (stage == 0) g_infoAt0 = *static_cast<TmqWindowInfo*>(arg);
  if (stage == 3) return -1;  // enough seen
  return tmq_sys_DefaultLifeCycle(stage, c, arg);
}
int ParamsParty(int stage, TmqContext* c, void* arg) {
  int r = tmq_sys_DefaultLifeCycle(stage, c, arg);
  if (stage == 6) {
    g_paramsAt6 = *static_cast<TmqCreateParams*>(arg);
    return -1;
  }
  return r;
}

TEST_F(StageProtocol, LaunchRecordWordsReachTheWindowDescriptionAndCreationParameters) {
  static uint8_t block[62];
  static uint8_t preset[2 * TMQ_PRESET_BUFFER_LENGTH];
  int instance = 0, callback = 0;
  TmqLaunchRecord launch{};
  launch.coordTransform = &Coord;
  launch.instance = &instance;
  launch.launcherValue = 77;
  launch.launcherBlock = block;
  launch.callback = &callback;
  launch.presetBuffer1 = preset;
  launch.presetBuffer2 = preset + TMQ_PRESET_BUFFER_LENGTH;
  tmq_sys_Run(&launch, tmq_hc_GetContext(), 0, &ScriptedProgress, &RecordingParty);
  EXPECT_EQ(g_infoAt0.instance, &instance);
  EXPECT_EQ(g_infoAt0.launcherValue, 77u);
  EXPECT_EQ(g_infoAt0.launcherBlock, block);
  EXPECT_EQ(g_infoAt0.callback, &callback);
  EXPECT_EQ(g_infoAt0.window, nullptr);
  tmq_sys_ResetInstanceForTests();

  tmq_sys_Run(&launch, tmq_hc_GetContext(), 0, &ScriptedProgress, &ParamsParty);
  EXPECT_EQ(g_paramsAt6.coordTransform, &Coord);
  EXPECT_EQ(g_paramsAt6.presetBuffer1, preset);
  EXPECT_EQ(g_paramsAt6.presetBuffer2, preset + TMQ_PRESET_BUFFER_LENGTH);
  EXPECT_EQ(g_paramsAt6.presetLength, 0x80000u);
  EXPECT_EQ(g_paramsAt6.messageBase, 1024u);
  EXPECT_EQ(g_paramsAt6.createFlags & 0x180000u, 0x180000u);
  EXPECT_EQ(g_paramsAt6.screenWidth, 800);
  EXPECT_EQ(g_paramsAt6.screenHeight, 480);
  EXPECT_EQ(tmq_hc_GetContext()->core, nullptr);  // the abort released the core
}

TEST_F(StageProtocol, ForwardCoreStage) {
  TmqContext* c = tmq_hc_GetContext();
  EXPECT_EQ(tmq_sys_ForwardCoreStage(0, c, nullptr), -1);  // no host record
  TmqHostApp host{};
  host.lifeCycle = &ScriptedLifeCycle;
  c->hostApp = &host;
  Script().answers = {{13, 1}, {14, -1}, {15, 0}};
  EXPECT_EQ(tmq_sys_ForwardCoreStage(7, c, nullptr), 1);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(tmq_sys_ForwardCoreStage(0, c, nullptr), 1);  // no plug-in: the engine's answer
  EXPECT_EQ(tmq_sys_ForwardCoreStage(1, c, nullptr), -1);
  host.plugin.onInitTask = [](int, TmqContext*, void*) { return 7; };
  EXPECT_EQ(tmq_sys_ForwardCoreStage(2, c, nullptr), 7);  // the plug-in answers last
  EXPECT_EQ(tmq_sys_ForwardCoreStage(1, c, nullptr), -1);  // engine -1 wins at once
  EXPECT_EQ(Journal(), (List{"E13", "E14", "E15", "E14"}));
  c->hostApp = nullptr;
}

}  // namespace
}  // namespace startup_test
