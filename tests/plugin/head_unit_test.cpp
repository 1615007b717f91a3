// The head unit's registry values, day/night message, hardware keys and the
// machine-variant re-selection, through the plug-in's window hook and hook table.
#include "plugin/head_unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base_api.h"
#include "core/engine_creation.h"
#include "core/shell.h"
#include "core/startup/host_app.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "platform/udp.h"
#include "plugin/plugin_access.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);
extern "C" int tmq_plugin_OnInitTask(int stage, TmqContext* context, void* argument);

using namespace plugintest;

namespace {

std::vector<int> g_dayNight;
std::vector<int32_t> g_commands;
std::vector<intptr_t> g_mapped;
std::vector<uint32_t> g_posted;
int g_pageManager = 0;
TmqHostApp g_host{};
int g_window = 0;
// Hands out the address of a global, a window handle that is not null and stays the same through
// all the tests.
TmqWnd MainWindow() { return &g_window; }

int RecordDayNight(int state) {
  g_dayNight.push_back(state);
  return 0;
}
// The local struct repeats the layout of the copy-data record: number, byte count, pointer to the
// body. The body starts with the four characters "V2.0" and has the command type at offset 4.
int RecordCommand(int, const void* record) {
  struct Record {
    uintptr_t dwData;
    uint32_t cbData;
    const uint8_t* body;
  };
  const auto* r = static_cast<const Record*>(record);
  EXPECT_EQ(std::memcmp(r->body, "V2.0", 4), 0);
  // The engine's command entry reads the long (72-byte) or short (40-byte)
  // record only as far as the count says.
  EXPECT_EQ(r->cbData, 72u);
  int32_t type = 0;
  std::memcpy(&type, r->body + 4, 4);
  g_commands.push_back(type);
  return 0;
}
int RecordKey(int32_t key, intptr_t) {
  g_mapped.push_back(key);
  // 7 is an answer that nothing else here gives, so a test can tell that it was passed on
  // unchanged.
  return key == 197 ? 0 : 7;  // the engine's key handler takes every key but 197
}
int RecordPost(TmqWnd, uint32_t message, uintptr_t, intptr_t) {
  g_posted.push_back(message);
  return 1;
}

// The hook tables hold untyped function pointers, so the compiler cannot check the recorders'
// signatures against the calls made through them; a changed signature must be changed here by
// hand. All tables are filled before the plug-in starts, and stage 8 supplies the window hook
// behind message().
struct HeadUnitRig {
  PluginHost host;
  TmqHmiOutsideApi outside{};
  TmqHmiServiceApi* services = nullptr;
  uint8_t settings[6464] = {};
  TmqWindowInfo info{};
  HeadUnitRig() {
    g_dayNight.clear();
    g_commands.clear();
    g_mapped.clear();
    g_posted.clear();
    outside.slot[0] = reinterpret_cast<TmqFn>(&RecordDayNight);
    outside.slot[2] = reinterpret_cast<TmqFn>(&RecordCommand);
    host.setOutside(&outside);
    host.setSettings(settings);
    host.setModule(TMQ_ID_PAGE_MANAGER, &g_pageManager);
    g_host.getMainWindow = MainWindow;
    host.setModule(TMQ_ID_HOST_APP, &g_host);
    host.port()->postMessage = RecordPost;
    host.services()->slot[42] = reinterpret_cast<TmqFn>(&RecordKey);
    // The mute and un-mute keys are configuration values, not constants, so the tests choose 0x70
    // and 0x71 themselves.
    const uint16_t mute = 0x70, unmute = 0x71;
    std::memcpy(host.config() + 1512, &mute, 2);
    std::memcpy(host.config() + 1524, &unmute, 2);
    EXPECT_EQ(tmq_plugin_Init(host.context()), 1);
    tmq_plugin_OnInitTask(8, host.context(), &info);
  }
  ~HeadUnitRig() { tmq_plugin_Uninit(host.context()); }
  intptr_t message(uint32_t m, uintptr_t wParam) { return info.hook1(nullptr, m, wParam, 0); }
};

}  // namespace

TEST(PluginHeadUnit, DayNightComesFromTheRegistryAndTheHeadUnitMessage) {
  HeadUnitRig rig;
  const char key[] = "Software\\DRAVOUNE\\NAVI";
  // This call has to come before the loop, which creates the key and leaves it there.
  tmq_plugin_ApplyDayNight();  // no key: nothing
  for (uint32_t value : {0u, 1u, 2u}) {
    ASSERT_TRUE(plat::reg_set_dword(plat::RegRoot::kCurrentUser, key, "DAYNIGHT_MODE", value));
    tmq_plugin_ApplyDayNight();
  }
  // Three registry values lead to two calls only: one of them changes nothing.
  EXPECT_EQ(g_dayNight, (std::vector<int>{1, 2}));
  g_dayNight.clear();
  // Registering the same name gives the same id everywhere, which is how this test and the plug-in
  // agree on the message without a shared constant.
  const uint32_t dayNight = plat::RegisterWindowMessage(u"QZ_DAYNIGHT_MODE");
  EXPECT_EQ(rig.message(dayNight, 1), 0);
  EXPECT_EQ(rig.message(dayNight, 0), 0);
  EXPECT_EQ(rig.message(dayNight, 5), 0);  // consumed, nothing changes
  // The message's value is shifted by one on its way to the engine: 1 becomes state 2 and 0
  // becomes state 1.
  EXPECT_EQ(g_dayNight, (std::vector<int>{2, 1}));
}

TEST(PluginHeadUnit, MuteFollowsTheRegistryAndTheMuteKeysAreSwallowedWhenTheyChangeNothing) {
  HeadUnitRig rig;
  tmq_plugin_ApplyMute();
  EXPECT_EQ(rig.settings[11], 0);  // no value: not muted
  // 3 is used to show that the setting becomes 1 for it and is not a copy of the registry number.
  ASSERT_TRUE(plat::reg_set_dword(plat::RegRoot::kCurrentUser, "Software\\DRAVOUNE\\NaviSound", "Mute", 3));
  tmq_plugin_ApplyMute();
  EXPECT_EQ(rig.settings[11], 1);
  const struct {
    uint8_t muted;
    uintptr_t key;
    intptr_t answer;
    int mappedAs;  // -1: swallowed
  } cases[] = {
      {1, 0x70, 0, -1},                      // mute while muted
      {0, 0x71, 0, -1},                      // un-mute while not muted
      {1, 0x71, 0, 0x70},                    // un-mute while muted acts as the mute key
      {0, 0x70, 0, 0x70}, {0, 197, 1, 197},  // not taken by the key handler: on to the engine
  };
  for (const auto& c : cases) {
    // Cleared for each case, since an empty list is what proves that a key was swallowed.
    g_mapped.clear();
    rig.settings[11] = c.muted;
    // The window hook answers 0 for a message the plug-in handled.
    EXPECT_EQ(rig.message(plat::WM_KEYDOWN, c.key), c.answer) << c.key;
    if (c.mappedAs < 0) {
      EXPECT_TRUE(g_mapped.empty()) << c.key;
    } else {
      EXPECT_EQ(g_mapped, (std::vector<intptr_t>{c.mappedAs})) << c.key;
    }
  }
  // The last case left the sound on, so the mute key reaches the handler. Called directly, the
  // function returns the handler's own 7, which the window hook turns into 0.
  EXPECT_EQ(tmq_plugin_OnKeyCommand(0x70, 0), 7);
}

TEST(PluginHeadUnit, KeysFrom198To210BecomeExternalCommands) {
  HeadUnitRig rig;
  for (uintptr_t key = 198; key <= 210; ++key) EXPECT_EQ(rig.message(plat::WM_CHAR, key), 0) << key;
  // The thirteen keys follow no formula: 198 gives 62, 201 gives 44 and 210 gives 123. The order
  // of this list is the order of the keys.
  EXPECT_EQ(g_commands, (std::vector<int32_t>{62, 121, 122, 44, 45, 47, 52, 51, 49, 48, 46, 50, 123}));
  // These keys go straight to the command entry and are never offered to the key handler.
  EXPECT_TRUE(g_mapped.empty());
}

TEST(PluginHeadUnit, ReselectionDeletesTheSchemeFileAndStartsTheSelector) {
  const std::string root = TempFolder("reselect");
  ASSERT_FALSE(root.empty());
  const std::string folder = root + "/NaviResFile";
  mkdir(folder.c_str(), 0755);
  const std::string started = root + "/started";
  {
    // The inner block closes the script before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream s(folder + "/Hwpicker");
    s << "#!/bin/sh\necho \"$@\" >> '" << started << "'\n";
  }
  // A file made by ofstream has no execute permission, so it must be added before the plug-in can
  // start the script.
  chmod((folder + "/Hwpicker").c_str(), 0755);
  const struct {
    uint16_t kind;
    bool reselects;
  } cases[] = {{0, true}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    HeadUnitRig rig;
    rig.host.setText(640, root);
    // The script appends, so a line left from the case before would look like a new start.
    std::remove(started.c_str());
    {
      std::ofstream f(folder + "/SYSINFO.qvd", std::ios::binary);
      // The first two bytes are the kind, low byte first, and the rest of the 18 bytes not listed
      // are zero.
      uint8_t record[18] = {static_cast<uint8_t>(c.kind), 0, 'D', '0', '0', '1'};
      f.write(reinterpret_cast<const char*>(record), sizeof record);
    }
    auto hook = reinterpret_cast<intptr_t (*)(void*, int)>(rig.host.hooks()->hook[15]);
    ASSERT_NE(hook, nullptr);
    // Only a reset of kind 1 once the settings are up re-selects.
    EXPECT_EQ(hook(nullptr, 1), -1);
    EXPECT_TRUE(std::ifstream(folder + "/SYSINFO.qvd").good());
    // The first call, made too early, leaves the file alone but does set flag 0.
    EXPECT_EQ(tmq_plugin_Flags()[0], 1);
    // From here on the same call with the same argument re-selects, which makes this value the one
    // that says the settings are up.
    rig.host.runState()[32] = 2;
    EXPECT_EQ(hook(nullptr, 1), -1);
    EXPECT_EQ(std::ifstream(folder + "/SYSINFO.qvd").good(), !c.reselects) << c.kind;
    EXPECT_EQ(tmq_plugin_Flags()[10], c.reselects ? 1 : 0);
    EXPECT_EQ(g_posted, c.reselects ? std::vector<uint32_t>{plat::WM_CLOSE} : std::vector<uint32_t>{});
    if (c.reselects) {
      std::string line;
      // The script runs as a process of its own, so its output may come later than the hook's
      // return. The loop looks up to 200 times with 10 ms between, about two seconds in all.
      for (int i = 0; i < 200 && line.empty(); ++i) {
        std::ifstream in(started);
        std::getline(in, line);
        if (line.empty()) plat::sleep_ms(10);
      }
      EXPECT_EQ(line, "ZMT_NAVI_INIT");
    }
  }
}

TEST(PluginHeadUnit, GoingToTheBackgroundSendsTheLocalNotice) {
  // The listener must be open before the hook runs, because a datagram sent to a port nobody
  // listens on is lost.
  plat::UdpSocket* listener = plat::udp_open("127.0.0.1", 7000);
  if (!listener) GTEST_SKIP() << "port 7000 is taken";
  HeadUnitRig rig;
  auto hook = reinterpret_cast<intptr_t (*)(int)>(rig.host.hooks()->hook[1]);
  EXPECT_EQ(hook(3), 0);
  uint8_t got[16] = {};
  const int32_t n = plat::udp_receive(listener, got, sizeof got, 2000);
  // Closed before the assertion, which would leave the function on failure and keep the port
  // taken.
  plat::udp_close(listener);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 5), (std::vector<uint8_t>{0xFF, 0x55, 0, 0, 0}));
}

namespace {

// A missing file reads as an empty string, so the tables below can use "" for a file that is gone.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // plug-in opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
// The length is passed separately from the text so that it can be wrong on purpose. For the
// 40-character text below a true prefix is 40 and the file has 44 bytes; after reading, the prefix
// is 0 and the text stays.
std::string Prefixed(int32_t length, const std::string& text) {
  std::string b(4, '\0');
  std::memcpy(&b[0], &length, 4);
  return b + text;
}
// Drops the high byte of each unit, so it suits ASCII texts only.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

}  // namespace

// The push-to-talk files by the protocol family: the program root holds
// "dest.qvd" (plain text in family 2, length-prefixed otherwise), the program
// folder above it "LBSInfo" (family 4, with its flag file). Each file is
// consumed when read; a bad length leaves the file as it is.
TEST(PluginHeadUnit, PushToTalkDestinationsAreReadAndConsumedByTheFamily) {
  const std::string base = TempFolder("ptt");
  ASSERT_FALSE(base.empty());
  const std::string root = base + "/Navi";
  mkdir(root.c_str(), 0755);
  mkdir((base + "/LBSInfo").c_str(), 0755);
  const std::string dest = root + "/dest.qvd", flag = base + "/LBSInfo/KxPtt.flg", info = base + "/LBSInfo/PttInfo.txt";
  const std::string text = "(TNC,9,3,22.38843,114.19873,Fo Tan Road)";
  // 512 is the longest length taken; with its prefix the file has 516 bytes, which is how the
  // checks below pick out this case.
  const std::string full(512, 'A');
  const struct {
    uint16_t code;
    std::string destFile, flagFile, infoFile;  // what lies there before ("" none)
    const char* read;                          // the text read, null none
    std::string destAfter;                     // what dest.qvd holds after ("" gone)
    bool flagKept, infoKept;
  } cases[] = {
      {3, Prefixed(static_cast<int32_t>(text.size()), text), "", "", text.c_str(), Prefixed(0, text), false, false},
      {3, Prefixed(0, text), "", "", nullptr, Prefixed(0, text), false, false},        // consumed before
      {103, Prefixed(600, text), "", "", nullptr, Prefixed(600, text), false, false},  // too long: kept
      {3, Prefixed(-5, text), "", "", nullptr, Prefixed(-5, text), false, false},
      {3, Prefixed(512, full), "", "", nullptr, Prefixed(0, full), false, false},  // read, cut to 511 below
      {2, text, "", "", text.c_str(), "", false, false},
      {4, "", "", text, nullptr, "", false, true},  // no flag: the text waits
      {4, "", std::string("\x07\0\0\0", 4), text, text.c_str(), "", false, false},
  };
  for (const auto& c : cases) {
    HeadUnitRig rig;
    // The texts are read with the engine's GBK conversion.
    TmqHcBaseApi strings{};
    tmq_hc_base_InstallApi(&strings, 1);
    rig.host.setModule(TMQ_ID_BASE, &strings);
    TmqHmiVersionRecord version{};
    // The folder is given with a backslash although the rest of the path is a host path, so the
    // plug-in has to bring it into host form before it finds the files.
    std::snprintf(version.programFolder, sizeof version.programFolder, "%s\\Navi", base.c_str());
    rig.host.setStateEntry(8, &version);
    std::memcpy(rig.host.config() + 1214, &c.code, 2);
    // All cases share one folder, so whatever the case before left must go first.
    std::remove(dest.c_str());
    std::remove(flag.c_str());
    std::remove(info.c_str());
    if (!c.destFile.empty()) WriteAll(dest, c.destFile);
    if (!c.flagFile.empty()) WriteAll(flag, c.flagFile);
    if (!c.infoFile.empty()) WriteAll(info, c.infoFile);
    char16_t out[kPttOutChars];
    const int got = tmq_plugin_ReadPttDestination(out);
    if (c.read) {
      ASSERT_EQ(got, 1) << c.code;
      EXPECT_EQ(Narrow(out), c.read) << c.code;
    } else if (c.destFile.size() == 516) {
      ASSERT_EQ(got, 1);
      EXPECT_EQ(Narrow(out), full.substr(0, 511)) << "a full text loses its last character to the terminator";
    } else {
      EXPECT_EQ(got, 0) << c.code;
    }
    EXPECT_EQ(ReadAll(dest), c.destAfter) << c.code;
    EXPECT_EQ(std::ifstream(flag).good(), c.flagKept) << c.code;
    EXPECT_EQ(std::ifstream(info).good(), c.infoKept) << c.code;
    if (!c.flagFile.empty()) {
      // The flag file holds a four-byte number, low byte first: 07 00 00 00 is stored as 7.
      EXPECT_EQ(tmq_plugin_Work()->pttFlag, 7);
    }
  }
}

// In family 4 the console's notice (wParam 23, lParam 1) reads the
// destination, whatever the message; lParam 3 is not the console's.
TEST(PluginHeadUnit, ConsoleNoticeOfFamilyFourReadsThePushToTalkFiles) {
  const std::string base = TempFolder("console");
  ASSERT_FALSE(base.empty());
  mkdir((base + "/LBSInfo").c_str(), 0755);
  // 3 comes first and must leave the files alone; 1 then consumes them. Each value gets a new rig
  // and newly written files.
  for (const intptr_t lParam : {intptr_t{3}, intptr_t{1}}) {
    HeadUnitRig rig;
    TmqHmiVersionRecord version{};
    std::snprintf(version.programFolder, sizeof version.programFolder, "%s\\Navi", base.c_str());
    rig.host.setStateEntry(8, &version);
    const uint16_t enable = 1, code = 4;
    std::memcpy(rig.host.config() + 1212, &enable, 2);
    std::memcpy(rig.host.config() + 1214, &code, 2);
    WriteAll(base + "/LBSInfo/KxPtt.flg", std::string("\x01\0\0\0", 4));
    WriteAll(base + "/LBSInfo/PttInfo.txt", "$DEST,1,0,22.38843,N,114.19873,E,Fo Tan Road,x,*26");
    EXPECT_EQ(tmq_plugin_OnWindowMessage(nullptr, 0xC321, 23, lParam), lParam == 1 ? 1 : 0);
    EXPECT_EQ(std::ifstream(base + "/LBSInfo/PttInfo.txt").good(), lParam != 1);
  }
}

// The console's upgrade-done notice copies the upgrade over the program and
// tells the driver.
TEST(PluginHeadUnit, UpgradeDoneNoticeReplacesTheProgramFile) {
  const std::string base = TempFolder("upgrade");
  ASSERT_FALSE(base.empty());
  // Without this the notice to the driver would open a message box and the test would wait for
  // someone to close it.
  plat::msgbox_set_headless(true);
  HeadUnitRig rig;
  TmqHmiVersionRecord version{};
  std::snprintf(version.programFolder, sizeof version.programFolder, "%s\\Navi", base.c_str());
  rig.host.setStateEntry(8, &version);
  // Code 104 shares its units digit with the plain 4 used for the console test above.
  const uint16_t enable = 1, code = 104;
  std::memcpy(rig.host.config() + 1212, &enable, 2);
  std::memcpy(rig.host.config() + 1214, &code, 2);
  // Both files lie in the parent of the program folder and differ in content, so the final check
  // can tell a replaced program from an untouched one.
  WriteAll(base + "/NaviUpgrade", "new program");
  WriteAll(base + "/Wendrolix", "old program");
  EXPECT_EQ(tmq_plugin_OnWindowMessage(nullptr, 0xC321, 23, 2), 1);
  EXPECT_EQ(ReadAll(base + "/Wendrolix"), "new program");
}
