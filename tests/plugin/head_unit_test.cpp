// The head unit's registry values, day/night message, hardware keys and the
// machine-variant re-selection, through the plug-in's window hook and hook table.
#include "plugin/head_unit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "core/startup/host_app.h"
#include "platform/message.h"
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
TmqWnd MainWindow() { return &g_window; }

int RecordDayNight(int state) {
  g_dayNight.push_back(state);
  return 0;
}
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
  return key == 197 ? 0 : 7;  // the engine's key handler takes every key but 197
}
int RecordPost(TmqWnd, uint32_t message, uintptr_t, intptr_t) {
  g_posted.push_back(message);
  return 1;
}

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
  tmq_plugin_ApplyDayNight();  // no key: nothing
  for (uint32_t value : {0u, 1u, 2u}) {
    ASSERT_TRUE(plat::reg_set_dword(plat::RegRoot::kCurrentUser, key, "DAYNIGHT_MODE", value));
    tmq_plugin_ApplyDayNight();
  }
  EXPECT_EQ(g_dayNight, (std::vector<int>{1, 2}));
  g_dayNight.clear();
  const uint32_t dayNight = plat::RegisterWindowMessage(u"QZ_DAYNIGHT_MODE");
  EXPECT_EQ(rig.message(dayNight, 1), 0);
  EXPECT_EQ(rig.message(dayNight, 0), 0);
  EXPECT_EQ(rig.message(dayNight, 5), 0);  // consumed, nothing changes
  EXPECT_EQ(g_dayNight, (std::vector<int>{2, 1}));
}

TEST(PluginHeadUnit, MuteFollowsTheRegistryAndTheMuteKeysAreSwallowedWhenTheyChangeNothing) {
  HeadUnitRig rig;
  tmq_plugin_ApplyMute();
  EXPECT_EQ(rig.settings[11], 0);  // no value: not muted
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
  EXPECT_EQ(tmq_plugin_OnKeyCommand(0x70, 0), 7);
}

TEST(PluginHeadUnit, KeysFrom198To210BecomeExternalCommands) {
  HeadUnitRig rig;
  for (uintptr_t key = 198; key <= 210; ++key) EXPECT_EQ(rig.message(plat::WM_CHAR, key), 0) << key;
  EXPECT_EQ(g_commands, (std::vector<int32_t>{62, 121, 122, 44, 45, 47, 52, 51, 49, 48, 46, 50, 123}));
  EXPECT_TRUE(g_mapped.empty());
}

TEST(PluginHeadUnit, ReselectionDeletesTheSchemeFileAndStartsTheSelector) {
  const std::string root = TempFolder("reselect");
  ASSERT_FALSE(root.empty());
  const std::string folder = root + "/NaviResFile";
  mkdir(folder.c_str(), 0755);
  const std::string started = root + "/started";
  {
    std::ofstream s(folder + "/Hwpicker");
    s << "#!/bin/sh\necho \"$@\" >> '" << started << "'\n";
  }
  chmod((folder + "/Hwpicker").c_str(), 0755);
  const struct {
    uint16_t kind;
    bool reselects;
  } cases[] = {{0, true}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    HeadUnitRig rig;
    rig.host.setText(640, root);
    std::remove(started.c_str());
    {
      std::ofstream f(folder + "/SYSINFO.qvd", std::ios::binary);
      uint8_t record[18] = {static_cast<uint8_t>(c.kind), 0, 'D', '0', '0', '1'};
      f.write(reinterpret_cast<const char*>(record), sizeof record);
    }
    auto hook = reinterpret_cast<intptr_t (*)(void*, int)>(rig.host.hooks()->hook[15]);
    ASSERT_NE(hook, nullptr);
    // Only a reset of kind 1 once the settings are up re-selects.
    EXPECT_EQ(hook(nullptr, 1), -1);
    EXPECT_TRUE(std::ifstream(folder + "/SYSINFO.qvd").good());
    EXPECT_EQ(tmq_plugin_Flags()[0], 1);
    rig.host.runState()[32] = 2;
    EXPECT_EQ(hook(nullptr, 1), -1);
    EXPECT_EQ(std::ifstream(folder + "/SYSINFO.qvd").good(), !c.reselects) << c.kind;
    EXPECT_EQ(tmq_plugin_Flags()[10], c.reselects ? 1 : 0);
    EXPECT_EQ(g_posted, c.reselects ? std::vector<uint32_t>{plat::WM_CLOSE} : std::vector<uint32_t>{});
    if (c.reselects) {
      std::string line;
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
  plat::UdpSocket* listener = plat::udp_open("127.0.0.1", 7000);
  if (!listener) GTEST_SKIP() << "port 7000 is taken";
  HeadUnitRig rig;
  auto hook = reinterpret_cast<intptr_t (*)(int)>(rig.host.hooks()->hook[1]);
  EXPECT_EQ(hook(3), 0);
  uint8_t got[16] = {};
  const int32_t n = plat::udp_receive(listener, got, sizeof got, 2000);
  plat::udp_close(listener);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 5), (std::vector<uint8_t>{0xFF, 0x55, 0, 0, 0}));
}
