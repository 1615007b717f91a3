// Display resource sets: file naming, the loads with what exists (the rest
// reported absent), and the set switch.
#include "core/startup/resource_sets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/startup/colour_table.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "hml/picture.h"
#include "platform/file.h"
#include "support/hml_fixtures.h"
#include "util/byte_io.h"

namespace {

uint8_t g_config[1648];
const uint8_t* Config() { return g_config; }

std::vector<std::string> g_layouts;
int LoadLayout(const char* path) {
  g_layouts.push_back(path);
  return plat::file_exists(path) ? static_cast<int>(g_layouts.size()) + 10 : -5;
}
int g_selectedLayer = -100;
int SelectLayer(int id) {
  g_selectedLayer = id;
  return 0;
}

class ResourceSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-ressets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    mkdir((root_ + "/NaviResFile").c_str(), 0700);
    std::memset(g_config, 0, sizeof(g_config));
    std::memcpy(g_config + TMQ_CFG_PROGRAM_ROOT, root_.c_str(), root_.size());
    wr_u16(g_config + 0, 800);
    wr_u16(g_config + 2, 480);
    tmq_sys_StartupLinks()->config = &Config;
    tmq_hmi_ResetResourceIds(&ids_);
    area_.assign(tmq_pic_BufferSize(800, 480, 4096) + 16, 0);
    large_.assign(8192, 0);
    ids_.pictureArea = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(area_.data()) + 7) & ~uintptr_t(7));
    ids_.pictureAreaSize = static_cast<uint32_t>(area_.size() - 8);
    ids_.largeBuffer = large_.data();
    ids_.largeCapacity = static_cast<uint32_t>(large_.size());
    g_layouts.clear();
  }
  void TearDown() override {
    tmq_pic_Close();
    tmq_pic_Detach();
    tmq_hmi_SetSwitchMarker(nullptr);
    tmq_sys_ResetStartupLinks();
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  // The engine's path of a resource file, and the host path the test writes.
  std::string Res(const std::string& name) const { return root_ + "\\NaviResFile\\" + name; }
  std::string Host(const std::string& name) const { return root_ + "/NaviResFile/" + name; }
  std::string root_;
  TmqHmiResourceIds ids_{};
  std::vector<uint8_t> area_, large_;
};

TEST_F(ResourceSetsTest, NamesFollowTheSchemeSetting) {
  std::memcpy(g_config + TMQ_CFG_SCHEME, "D003G004", 8);
  g_config[TMQ_CFG_SCHEME_PLUGIN] = 1;
  char path[512];
  struct Case {
    uint8_t naming;
    bool layer;
    int index;
    const char* name;
  } cases[] = {
      {0, true, 0, "NaviLayer.lay"},         {0, false, 3, "QuelvardNaviMain3.dll"},
      {1, true, 2, "LAYER2D003G004.lay"},    {1, false, 5, "HELPMAIND003G004.dll"},
      {2, true, 5, "HELPLAYERD003G004.lay"}, {2, false, 5, "HELPMAIND003G004.dll"},
      {2, true, 4, "NaviLayer4.lay"},        {2, false, 0, "QuelvardNaviMain.dll"},
  };
  for (const Case& c : cases) {
    g_config[TMQ_CFG_RES_SCHEME_NAMING] = c.naming;
    ASSERT_EQ(tmq_hmi_ResourcePath(c.layer, c.index, path, sizeof(path)), 0);
    EXPECT_EQ(std::string(path), Res(c.name)) << int(c.naming) << " " << c.index;
  }
  EXPECT_EQ(tmq_hmi_ResourcePath(true, 6, path, sizeof(path)), -1);
  EXPECT_EQ(tmq_hmi_ResourcePath(true, 0, path, 8), -1);
}

TEST_F(ResourceSetsTest, WhatExistsLoadsAndTheRestStaysAbsent) {
  // Only the main library and two layer layouts are there.
  ASSERT_TRUE(
      hmlfix::WritePicturePackage(Host("QuelvardNaviMain.dll"), {{100, 1, 1, std::vector<uint8_t>(30, 7), 0, 0, 0}}));
  std::fclose(std::fopen(Host("NaviLayer.lay").c_str(), "w"));
  std::fclose(std::fopen(Host("HelpLayer.lay").c_str(), "w"));
  EXPECT_EQ(tmq_hmi_LoadMainResources(&ids_, g_config), 0);
  EXPECT_EQ(ids_.libraryIds[0], 0);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(ids_.libraryIds[i], -1) << i;

  // Without a page manager that loads layouts nothing loads: 10.
  EXPECT_EQ(tmq_hmi_LoadLayerLayouts(nullptr, g_config, &ids_), 10);
  TmqPageManagerOps pm{};
  pm.op[TMQ_PM_LOAD_LAYOUT] = reinterpret_cast<TmqFn>(&LoadLayout);
  pm.op[TMQ_PM_SELECT_LAYER] = reinterpret_cast<TmqFn>(&SelectLayer);
  EXPECT_EQ(tmq_hmi_LoadLayerLayouts(&pm, g_config, &ids_), 0);
  ASSERT_EQ(g_layouts.size(), 6u);
  EXPECT_EQ(g_layouts[5], Res("HelpLayer.lay"));
  EXPECT_EQ(ids_.layerIds[0], 11);
  EXPECT_EQ(ids_.layerIds[1], -1);
  EXPECT_EQ(ids_.layerIds[5], 16);

  // Nothing at all: the main resources fail with 10.
  tmq_pic_Close();
  tmq_pic_Detach();
  unlink(Host("QuelvardNaviMain.dll").c_str());
  EXPECT_EQ(tmq_hmi_LoadMainResources(&ids_, g_config), 10);
}

TEST_F(ResourceSetsTest, SwitchSelectsTheSetAndRefusesIndexesBeyondSix) {
  uint32_t marker = 0;
  tmq_hmi_SetSwitchMarker(&marker);
  TmqPageManagerOps pm{};
  pm.op[TMQ_PM_SELECT_LAYER] = reinterpret_cast<TmqFn>(&SelectLayer);
  ids_.layerIds[2] = 42;
  TmqResourceSetRequest bad{6, 1, 0, 0};
  g_selectedLayer = -100;
  EXPECT_EQ(tmq_hmi_SwitchResourceSetOf(&pm, &ids_, &bad), 1);
  EXPECT_EQ(marker, 1u);
  EXPECT_EQ(g_selectedLayer, -100);
  TmqResourceSetRequest good{2, 0, 0, 0};
  EXPECT_EQ(tmq_hmi_SwitchResourceSetOf(&pm, &ids_, &good), 0);
  EXPECT_EQ(g_selectedLayer, 42);
}

std::vector<std::string> g_styleLoads;
int LoadStyles(const char* symbol, const char* render) {
  g_styleLoads.push_back(symbol);
  g_styleLoads.push_back(render);
  return 0;
}

TEST_F(ResourceSetsTest, StyleFilesLoadOnlyWhenTheSetHasThem) {
  TmqHostApp app{};
  app.mapTable[TMQ_MAPW_LOAD_STYLES] = reinterpret_cast<TmqFn>(&LoadStyles);
  TmqContext* context = tmq_hc_GetContext();
  TmqHostApp* saved = context->hostApp;
  context->hostApp = &app;
  g_styleLoads.clear();
  // Set 2 has no files: the map view's loader is not asked (it would fall
  // back to its built-in styles).
  EXPECT_EQ(tmq_hmi_LoadStyleResources(2), -1);
  EXPECT_TRUE(g_styleLoads.empty());
  std::fclose(std::fopen((root_ + "/quelvardnavisymbol2.dll").c_str(), "w"));
  std::fclose(std::fopen((root_ + "/quelvardnavirender2.dll").c_str(), "w"));
  EXPECT_EQ(tmq_hmi_LoadStyleResources(2), 0);
  EXPECT_EQ(g_styleLoads,
            (std::vector<std::string>{root_ + "\\quelvardnavisymbol2.dll", root_ + "\\quelvardnavirender2.dll"}));
  context->hostApp = saved;
}

}  // namespace
