// The storage-card check behind slot 6 of the operation table, called as the
// engine's page support calls it.
#include "plugin/card_watch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "plugin/plugin_access.h"
#include "plugin_host.h"

extern "C" int tmq_plugin_Init(TmqContext* context);
extern "C" int tmq_plugin_Uninit(TmqContext* context);

using namespace plugintest;

TEST(PluginCard, CheckFindsAFileInTheDataRootAndTheShellsCardVolume) {
  const std::string root = TempFolder("card-root");
  ASSERT_FALSE(root.empty());
  const struct {
    int32_t settingWord;
    bool withFile;
    int present;
  } cases[] = {
      {0, true, 1},      {0, false, 0},  // an empty data root: the card is gone
      {3021, true, 1},                   // mode 3, shell 0
      {10000, true, 0},                  // shell 1 wants its card volume, which this unit lacks
      {120001, true, 1},                 // shell 12 looks at the data root only
  };
  for (const auto& c : cases) {
    PluginHost host;
    std::remove((root + "/map.dat").c_str());
    if (c.withFile) std::ofstream(root + "/map.dat") << "x";
    host.setText(plugin_cfg::kDataRoot, root);
    std::memcpy(host.config() + plugin_cfg::kSettingWord, &c.settingWord, 4);
    ASSERT_EQ(tmq_plugin_Init(host.context()), 1);
    auto* state = static_cast<TmqPluginState*>(host.context()->pluginState);
    auto check = reinterpret_cast<int (*)(int, void*)>(tmq_plugin_StateOperation(state, TMQ_PLUGIN_OP_CHECK_CARD));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(0, state->table) & 0xFFFF, c.present) << c.settingWord << " " << c.withFile;
    EXPECT_EQ(tmq_plugin_GetShellCode(), (c.settingWord / 10000) % 100);
    tmq_plugin_Uninit(host.context());
  }
  EXPECT_EQ(tmq_plugin_FileExists(""), 0);
}
