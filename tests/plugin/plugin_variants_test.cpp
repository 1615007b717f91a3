// The four builds of the plug-in library, each loaded from its file and driven
// through its exports and the tables it fills, over one table of cases; and
// the rules of the variant records that need a running GPS or card watch.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "platform/message.h"
#include "platform/window.h"
#include "plugin/plugin_records.h"
#include "plugin/plugin_state.h"
#include "plugin/plugin_variant.h"
#include "platform/ui/ui_test_support.h"
#include "plugin_host.h"
#include "ui/model/ui_types.h"

using namespace plugintest;

namespace {

// Loads each build's shared library with dlopen, runs its start-up stages over a fake engine and
// compares what its hooks answer with that build's row. A LoadedBuild resets the file-scope
// recorders, wires them into the tables the plug-in sees, then loads and initialises the library.
// The tests send window messages through info.hook1 and call the numbered hooks through the host's
// table. The recorders are shared by all instances, so one LoadedBuild must be gone before the
// next is made. The PluginVariantRules tests load no library and call the rule functions linked
// into the test program.
struct BuildCase {
  // Becomes the last part of the test name, so it must be unique among the rows and hold only
  // letters, digits and underscores, as gtest requires.
  const char* label;
  std::string path;
  const char* stamp;
  bool sensorQueue;
  const char16_t* dayNightMessage;
  const char16_t* foreignDayNightMessage;
  // True: key 198 is answered 0 and sends command 62. False: it is answered 1 and no command goes
  // out.
  bool keysToPlugin;
  bool saveHookWithholds;   // hook 41 answers the dead-reckoning flag
  bool drawsReport;         // hooks 22, 23, 24: GPS icons, report drawer, keyword code
  bool backgroundAnswered;  // hook 3 answers the last test itself
  // The dead-reckoning build answers this message too but leaves the byte at 0, so this is a
  // separate column from backgroundAnswered.
  bool topmostInFlagByte;   // "QZ_NAVI_TOPMOST" lands in flag byte 5
  bool clearsSettingsByte5;
  // Stage 20 writes the host's input parameters once, changing the pause from 30 to 5 and the
  // stroke wait from 40 to 500.
  bool setsHostInput;
  bool foregroundAtCoreReady;
};

std::string DeviceFile(const char* name) { return std::string(NAVI_DEVICE_DIR) + "/" + name; }

// Rows are filled by position. The run of bools converts into one another without a compiler
// error, so a new field has to be added at the same place in all four rows. Two rows share the
// file name VarnothSCH.so and differ by directory.
const BuildCase kBuilds[] = {
    {"DeadReckoning", DeviceFile("VarnothSCH.so"), "2205_20160704_110111", true, u"QZ_DAYNIGHT_MODE",
     u"ZMT_NAVI_LIGHT", true, true, true, true, false, false, false, true},
    {"G005", DeviceFile("V5D004G005SCH.so"), "2674_20160628_093521", false, u"QZ_DAYNIGHT_MODE", u"ZMT_NAVI_LIGHT",
     true, false, false, true, true, false, false, true},
    {"G002", DeviceFile("V5D001G002SCH.so"), "1388_20160628_093754", false, u"ZMT_NAVI_LIGHT", u"QZ_DAYNIGHT_MODE",
     true, false, false, false, false, false, true, false},
    {"Plain", std::string(NAVI_PLAIN_PLUGIN_DIR) + "/VarnothSCH.so", "2623_20160628_093150", false,
     u"ZMT_NAVI_LIGHT", u"QZ_DAYNIGHT_MODE", false, false, false, false, false, true, false, true},
};

// The callbacks are plain function pointers with no user argument, so what they record has to live
// at file scope.
std::vector<int> g_dayNight;
std::vector<int32_t> g_commands;
TmqInputParams g_input{};
int g_inputWrites = 0;

int RecordDayNight(int state) {
  g_dayNight.push_back(state);
  return 0;
}
// Reads the command type from bytes 4 to 7 of the body, so the body must hold at least 8 bytes.
// Record has to keep the field order and padding of the structure the plug-in sends; memcpy avoids
// assuming the body is aligned.
int RecordCommand(int, const void* record) {
  struct Record {
    uintptr_t dwData;
    uint32_t cbData;
    const uint8_t* body;
  };
  int32_t type = 0;
  std::memcpy(&type, static_cast<const Record*>(record)->body + 4, sizeof type);
  g_commands.push_back(type);
  return 0;
}
int GetInput(TmqInputParams* p) {
  *p = g_input;
  return 1;
}
int SetInput(const TmqInputParams* p) {
  g_input = *p;
  ++g_inputWrites;
  return 1;
}

// The page manager's top page, named as the test wants.
std::string g_topName;
// Copies the name afresh on each call, so a test can switch pages by assigning g_topName between
// two hook calls. A name longer than the buffer is cut and still terminated.
int32_t TopName(TmqUiHandle, char* buffer, int16_t size) {
  std::snprintf(buffer, static_cast<size_t>(size), "%s", g_topName.c_str());
  return 0;
}
TmqUiItemOps g_topPage{};
TmqUiHandle TopPage() { return &g_topPage; }

plat::HWND g_mainWindow = nullptr;
TmqWnd MainWindow() { return g_mainWindow; }
plat::LRESULT PlainProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}
// Registers the class on each call and ignores the result, because a test making two windows
// registers the same name twice. A null return means creation failed; the caller checks it.
plat::HWND MakeWindow(const char16_t* title) {
  plat::WNDCLASS wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"PluginBuildWindow";
  plat::RegisterClass(&wc);
  return plat::CreateWindow(u"PluginBuildWindow", title, 0, 0, 0, 80, 48, nullptr, nullptr, nullptr, nullptr);
}

using InitFn = int (*)(TmqContext*);
using InitTaskFn = int (*)(int, TmqContext*, void*);
using HookFn = intptr_t (*)();

// One build loaded from its file, initialised over a stand-in engine.
struct LoadedBuild {
  // These records are handed to the plug-in by address. As members they outlive the destructor's
  // body, so they still exist while Uninit runs.
  PluginHost host;
  TmqHmiOutsideApi outside{};
  TmqPageManagerOps pageManager{};
  TmqHostApp app{};
  // The plug-in works on this very array, so a test can set a byte before a hook call and read the
  // plug-in's change afterwards.
  uint8_t settings[6464] = {};
  TmqWindowInfo info{};
  void* library = nullptr;
  InitFn uninit = nullptr;
  InitTaskFn initTask = nullptr;

  // A constructor cannot use gtest's ASSERT macros, so a failed load just returns early and leaves
  // info zeroed. Each test must therefore check ready() before using the hooks or the state.
  explicit LoadedBuild(const BuildCase& c) {
    g_dayNight.clear();
    g_commands.clear();
    g_input = TmqInputParams{};
    // Differs from the 5 and 500 that one build writes at stage 20, so a write and its absence can
    // be told apart.
    g_input.pauseMs = 30;
    g_input.strokeWaitMs = 40;
    g_inputWrites = 0;
    g_topName.clear();
    g_topPage.GetName = &TopName;
    // The cast drops the signature, so the compiler cannot notice a recorder whose parameters no
    // longer match the slot.
    outside.slot[0] = reinterpret_cast<TmqFn>(&RecordDayNight);
    outside.slot[2] = reinterpret_cast<TmqFn>(&RecordCommand);
    pageManager.op[TMQ_PM_TOP_PAGE] = reinterpret_cast<TmqFn>(&TopPage);
    app.getInputParams = &GetInput;
    app.setInputParams = &SetInput;
    host.setOutside(&outside);
    host.setSettings(settings);
    host.setModule(TMQ_ID_PAGE_MANAGER, &pageManager);
    host.setModule(TMQ_ID_HOST_APP, &app);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the exports out of the global scope, which matters because the builds export the same
    // tmq_plugin names.
    library = dlopen(c.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    auto init = reinterpret_cast<InitFn>(dlsym(library, "tmq_plugin_Init"));
    uninit = reinterpret_cast<InitFn>(dlsym(library, "tmq_plugin_Uninit"));
    initTask = reinterpret_cast<InitTaskFn>(dlsym(library, "tmq_plugin_OnInitTask"));
    if (!init || !uninit || !initTask || dlsym(library, "tmq_plugin_OnCreateMode") == nullptr) return;
    EXPECT_EQ(init(host.context()), 1);
    // Stage 8 fills info with the two window hooks that message() and the tests call.
    initTask(8, host.context(), &info);
  }
  ~LoadedBuild() {
    // Uninit is code inside the library, so it has to run before dlclose can unmap it.
    if (uninit) uninit(host.context());
    if (library) dlclose(library);
  }
  bool ready() const { return library && uninit && initTask && info.hook1 && info.hook2; }
  TmqPluginState* state() { return static_cast<TmqPluginState*>(host.context()->pluginState); }
  uint8_t* flags() { return state()->flags; }
  // Reads the table at call time without a range check. The caller casts the result to the
  // signature of that slot.
  TmqFn hook(int slot) { return host.hooks()->hook[slot]; }
  intptr_t message(uint32_t m, uintptr_t wParam) { return info.hook1(nullptr, m, wParam, 0); }
};

// The fixture holds nothing; each test makes its own LoadedBuild, so state from one test does not
// reach the next.
class PluginBuild : public ::testing::TestWithParam<BuildCase> {};

}  // namespace

TEST_P(PluginBuild, StampsAndStartUpStagesAreTheBuilds) {
  const BuildCase& c = GetParam();
  LoadedBuild b(c);
  ASSERT_TRUE(b.ready()) << c.path << ": " << dlerror();
  auto stamp = reinterpret_cast<const char* (*)()>(b.state()->table->op[TMQ_PLUGIN_OP_BUILD_STAMP]);
  auto version = reinterpret_cast<const char* (*)()>(b.state()->table->op[TMQ_PLUGIN_OP_INTERFACE_VERSION]);
  EXPECT_STREQ(stamp(), c.stamp);
  EXPECT_STREQ(version(), "201406");

  // Zeroed first, so bit 0x200000 can only come from the plug-in's stage 6.
  TmqCreateParams params{};
  b.initTask(6, b.host.context(), &params);
  EXPECT_EQ((params.createFlags & 0x200000u) != 0, c.sensorQueue);

  b.initTask(20, b.host.context(), nullptr);
  EXPECT_EQ(g_inputWrites, c.setsHostInput ? 1 : 0);
  EXPECT_EQ(g_input.pauseMs, c.setsHostInput ? 5 : 30);
  EXPECT_EQ(g_input.strokeWaitMs, c.setsHostInput ? 500 : 40);

  // The per-fix step answers 1 in every build.
  EXPECT_EQ(b.info.hook2(nullptr, 1030, 0, 0), 1);
}

TEST_P(PluginBuild, DayNightMessageAndHardwareKeys) {
  const BuildCase& c = GetParam();
  LoadedBuild b(c);
  ASSERT_TRUE(b.ready()) << c.path;
  // The foreign name goes first, while the record is still empty; sent second, it could not be
  // checked with a plain empty test.
  b.message(plat::RegisterWindowMessage(c.foreignDayNightMessage), 1);
  EXPECT_TRUE(g_dayNight.empty()) << "the other family's day/night message is not this build's";
  b.message(plat::RegisterWindowMessage(c.dayNightMessage), 1);
  EXPECT_EQ(g_dayNight, std::vector<int>{2}) << "wParam 1 selects night";

  // Key 198 is the head unit's first command key: a plug-in command where
  // keys go to the plug-in, the engine's own key otherwise (answer 1).
  const intptr_t answer = b.message(plat::WM_KEYDOWN, 198);
  if (c.keysToPlugin) {
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(g_commands, std::vector<int32_t>{62});
  } else {
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(g_commands.empty());
  }
}

TEST_P(PluginBuild, HooksBehindTheTable) {
  const BuildCase& c = GetParam();
  LoadedBuild b(c);
  ASSERT_TRUE(b.ready()) << c.path;
  // Slot 2 serves as the sample of a slot the plug-in has not filled. Builds without a given hook
  // hold this same pointer there, and calling it answers -1.
  const TmqFn empty = b.hook(2);
  // The GPS icons, the keyword code and the report drawer are the
  // dead-reckoning build's; the others leave them to the engine.
  EXPECT_EQ(b.hook(22) != empty, c.drawsReport);
  EXPECT_EQ(b.hook(23) != empty, c.drawsReport);
  EXPECT_EQ(b.hook(24) != empty, c.drawsReport);
  using IconsFn = intptr_t (*)(const TmqFn*, intptr_t, void*);
  EXPECT_EQ(reinterpret_cast<IconsFn>(b.hook(22))(nullptr, 0, nullptr), c.drawsReport ? 0 : -1);
  using KeywordFn = intptr_t (*)(void*, void*, intptr_t, intptr_t);
  // Both a filled and an unfilled slot answer -1 here, so only the pointer comparison above tells
  // the builds apart.
  EXPECT_EQ(reinterpret_cast<KeywordFn>(b.hook(24))(nullptr, nullptr, 0, 0), -1) << "no code typed";
  using FrameFn = intptr_t (*)(void*, void*, int32_t, void*, int32_t, int32_t, int32_t);
  EXPECT_EQ(reinterpret_cast<FrameFn>(b.hook(23))(nullptr, nullptr, 0, nullptr, 0, 0, 0), -1);

  // Hook 41 withholds saves only in the dead-reckoning build, with flag byte 3 at 0.
  b.flags()[kFlagDeadReckoning] = 0;
  EXPECT_EQ(reinterpret_cast<intptr_t (*)(int)>(b.hook(41))(0xFFFF), c.saveHookWithholds ? 0 : -1);

  b.settings[5] = 7;
  b.flags()[kFlagDrConfirmPage] = 0;
  // The answer is -1 in all builds although the hook has done work: it sets the confirm-page flag
  // and, in the plain build, clears settings byte 5 from 7 to 0.
  EXPECT_EQ(reinterpret_cast<intptr_t (*)(void*, int)>(b.hook(15))(nullptr, 0), -1);
  EXPECT_EQ(b.flags()[kFlagDrConfirmPage], 1);
  EXPECT_EQ(b.settings[5], c.clearsSettingsByte5 ? 0 : 7);
}

TEST_P(PluginBuild, BackgroundTestAndTopmostFlag) {
  const BuildCase& c = GetParam();
  LoadedBuild b(c);
  ASSERT_TRUE(b.ready()) << c.path;
  auto background = reinterpret_cast<intptr_t (*)(uint8_t*)>(b.hook(3));
  // 0x55 is neither answer the hook writes, so it shows whether out was touched at all. It is put
  // back before each query.
  uint8_t out = 0x55;
  // Start-up pages count as in front until the map page has come up once.
  g_topName = "M1";
  EXPECT_EQ(background(&out), 0);
  EXPECT_EQ(out, 0);
  // This query also ends the start-up rule, so the later ones depend on the paint flag and the
  // last test. Moving it would change their results.
  g_topName = "A1";
  out = 0x55;
  EXPECT_EQ(background(&out), 0);
  EXPECT_EQ(out, 0);
  // A paint since the last query is in front, and the paint is used up.
  b.flags()[kFlagForeground] = 1;
  out = 0x55;
  EXPECT_EQ(background(&out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(b.flags()[kFlagForeground], 0);
  // The last test: without the top-most flag at 1 and the window in front the
  // navigation is behind; builds without the flag leave it to the engine.
  out = 0x55;
  if (c.backgroundAnswered) {
    EXPECT_EQ(background(&out), 0);
    EXPECT_EQ(out, 1);
  } else {
    EXPECT_EQ(background(&out), -1);
    EXPECT_EQ(out, 0x55);
  }

  b.flags()[kFlagTopmost] = 0;
  EXPECT_EQ(b.message(plat::RegisterWindowMessage(u"QZ_NAVI_TOPMOST"), 0), c.backgroundAnswered ? 0 : 1);
  EXPECT_EQ(b.message(plat::RegisterWindowMessage(u"QZ_NAVI_TOPMOST"), 1), c.backgroundAnswered ? 0 : 1);
  // The last message carried 1, so a build that keeps the state in this byte now shows 1.
  EXPECT_EQ(b.flags()[kFlagTopmost], c.topmostInFlagByte ? 1 : 0);
}

TEST_P(PluginBuild, MainWindowToTheFrontAndTheTopmostMessage) {
  const BuildCase& c = GetParam();
  // The foreground window is the display's: a display of this test's own.
  const std::string runtime = ui_test::use_private_runtime();
  plat::HWND other = MakeWindow(u"Other");
  g_mainWindow = MakeWindow(u"Navigation");
  ASSERT_TRUE(other && g_mainWindow);
  {
    // The inner scope unloads the plug-in before the windows it was given are destroyed.
    LoadedBuild b(c);
    ASSERT_TRUE(b.ready()) << c.path;
    b.app.getMainWindow = &MainWindow;
    // Puts the other window in front first, so that finding the main window there afterwards is
    // the work of stage 18.
    plat::SetForegroundWindow(other);
    b.initTask(18, b.host.context(), nullptr);
    EXPECT_EQ(plat::GetForegroundWindow() == g_mainWindow, c.foregroundAtCoreReady);

    auto background = reinterpret_cast<intptr_t (*)(uint8_t*)>(b.hook(3));
    uint8_t out = 0x55;
    g_topName = "A1";
    // Only uses up the start-up rule; the answer does not matter here.
    background(&out);
    // The head unit says top-most: the window comes to the front and counts as in front.
    plat::SetForegroundWindow(other);
    b.message(plat::RegisterWindowMessage(u"QZ_NAVI_TOPMOST"), 1);
    out = 0x55;
    if (c.backgroundAnswered) {
      EXPECT_EQ(plat::GetForegroundWindow(), g_mainWindow);
      EXPECT_EQ(background(&out), 0);
      EXPECT_EQ(out, 0);
      plat::SetForegroundWindow(other);
      // The top-most state is still 1, yet out becomes 1: being in front needs both that state and
      // the foreground window.
      EXPECT_EQ(background(&out), 0);
      EXPECT_EQ(out, 1) << "another window in front";
    } else {
      EXPECT_EQ(plat::GetForegroundWindow(), other);
      EXPECT_EQ(background(&out), -1);
    }
  }
  plat::DestroyWindow(g_mainWindow);
  plat::DestroyWindow(other);
  g_mainWindow = nullptr;
  // With an error code remove_all reports a failure instead of throwing, so a leftover folder does
  // not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
}

INSTANTIATE_TEST_SUITE_P(Builds, PluginBuild, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<BuildCase>& info) { return info.param.label; });

// Outside the dead-reckoning build, which gives 200 throughout, the rows fit (tens digit + 1) x
// 1000 ms with the sign ignored: 3020 has tens digit 2 and gives 3000, 90 gives 10000, -1 gives
// 1000. INT32_MIN ends in 48 and gives 5000; it is listed because it cannot be negated in 32 bits.
TEST(PluginVariantRules, CardReprobePause) {
  struct Case {
    TmqPluginVariantKind kind;
    int32_t settingWord;
    uint32_t pauseMs;
  } cases[] = {
      {TmqPluginVariantKind::kG005, 3020, 3000},         {TmqPluginVariantKind::kDeadReckoning, 3020, 200},
      {TmqPluginVariantKind::kG002, 12001, 1000},        {TmqPluginVariantKind::kPlain, 90, 10000},
      {TmqPluginVariantKind::kG005, -1, 1000},           {TmqPluginVariantKind::kDeadReckoning, 12090, 200},
      {TmqPluginVariantKind::kG005, INT32_MIN, 5000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_plugin_CardReprobePauseMs(tmq_plugin_VariantOf(c.kind), c.settingWord), c.pauseMs)
        << static_cast<int>(c.kind) << " " << c.settingWord;
}

// The dead-reckoning rows depend on the input mode: 1 gives 3500 ms, 0 and 2 send nothing. The
// other rows follow the flags whatever the mode: 0, 1 and 11 give 3500 ms, while 21, 31 and 120
// give 1000 ms.
TEST(PluginVariantRules, PositionStepAfterPush) {
  struct Case {
    TmqPluginVariantKind kind;
    int inputMode;
    uint8_t protocolFlags;
    uint32_t timeoutMs;  // 0: no message
  } cases[] = {
      {TmqPluginVariantKind::kDeadReckoning, 0, 0, 0},    {TmqPluginVariantKind::kDeadReckoning, 1, 20, 3500},
      {TmqPluginVariantKind::kDeadReckoning, 2, 20, 0},   {TmqPluginVariantKind::kG005, 0, 0, 3500},
      {TmqPluginVariantKind::kG005, 0, 21, 1000},         {TmqPluginVariantKind::kG005, 1, 11, 3500},
      {TmqPluginVariantKind::kG002, 0, 31, 1000},         {TmqPluginVariantKind::kPlain, 0, 1, 3500},
      {TmqPluginVariantKind::kPlain, 2, 120, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tmq_plugin_PositionStepTimeoutMs(tmq_plugin_VariantOf(c.kind), c.inputMode, c.protocolFlags),
              c.timeoutMs)
        << static_cast<int>(c.kind) << " mode " << c.inputMode << " flags " << int(c.protocolFlags);
}

TEST(PluginVariantRules, TheLinkedRecordIsTheDeadReckoningBuild) {
  const TmqPluginVariant& v = tmq_plugin_Variant();
  EXPECT_EQ(v.kind, TmqPluginVariantKind::kDeadReckoning);
  // Compares addresses, so the linked variant has to be the table's own record and not an equal
  // copy.
  EXPECT_EQ(&v, &tmq_plugin_VariantOf(TmqPluginVariantKind::kDeadReckoning));
  EXPECT_STREQ(tmq_plugin_VariantOf(TmqPluginVariantKind::kG005).libraryName, "V5D004G005SCH");
  EXPECT_STREQ(tmq_plugin_VariantOf(TmqPluginVariantKind::kG002).libraryName, "V5D001G002SCH");
}
