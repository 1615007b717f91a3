// The page services over real HMI data blocks (with the all-pages table and
// the service table filled through the start-up's hook), a configuration
// record, a host record and the page manager with test pages built from a UI
// package written by the package writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/shell/config_fields.h"
#include "core/shell/hmi_blocks.h"
#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_manager_install.h"
#include "tile/module.h"
#include "ui/pages/page_support.h"
#include "ui_fixture.h"

namespace uitest {

// Page A1: widgets and layers in and out of the cache ranges; K1_A: the
// keyboard page over the map page; D7: a page with a result list.
inline constexpr const char* kServicePages = R"(
package
size 800 480
layout A1
page 16689 A1 800 480
layer 2013001 layMain 0 0 800 480 user 2013000
control button 2012005 btnReturn 10 10 20 20
control label 2012006 lblTitle 40 10 100 20
  colours 0x000011 0x000022 0x000033 0x000044
control button 2012000 btnZero 10 40 20 20
control button 2012400 btnBeyond 10 70 20 20
control button 101 btnSmall 10 100 20 20
control image 2012007 imgMark 200 10 30 30
layer 2013002 layPanel 300 0 200 100 user 2013002
control label 2012008 lblPanel 300 0 100 20
layer 2013060 layBeyond 0 400 800 80 user 2013060
layout K1_A
page 1261459265 K1_A 800 480
layer 2013003 layKeys 0 0 800 480
control button 2012005 btnKey 0 0 50 50
layout D7
page 17463 D7 800 480
layer 2013010 layRow 0 0 400 50 user 2013010 owned
control label 2012100 lblRow 10 10 100 20
layer 2013011 layList 0 0 800 480
control list 2012276 lstResult 0 0 400 210
  count 4
  row_rect 0 0 400 50
  row_type 27
  row_layer 2013010
  element view itemview 0 imvResult 420 0 20 210
    page_size 4
    row_capacity 4
  end
layout SV
page 21334 SV 800 480
layer 2013012 layMainSv 0 0 800 480
control label 2012101 lblShown 10 10 100 20
layer 0 laySaved 0 0 1 1
control label 0 lblSaved3 0 0 1 1
  colours 0x0040C030 0 0 0
control button 0 lblSaved249 0 0 1 1
control label 0 lblSaved250 0 0 1 1
)";

inline TmqInputHooks g_hostHooks{};
// The map module's display record of slots 4 and 5, whole (it holds pointers).
inline TmqHcMapDisplayParams g_mapDisplay{};
inline int g_viewKind = 0;

class PageServicesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tmq_ui_InstallPageManager();
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx_, nullptr), 0);
    config_.assign(hmi_cfg::kRecordSize, 0);
    ctx_->hmiBlocks->table[0] = config_.data();
    host_ = std::make_unique<TmqHostApp>();
    host_->setInputHooks = [](const TmqInputHooks* h) {
      if (h == nullptr) return 22;
      g_hostHooks = *h;
      return 0;
    };
    host_->getMapTable = [] { return tmq_hc_GetContext()->hostApp->mapTable; };
    host_->mapTable[4] = reinterpret_cast<TmqFn>(+[](TmqHcMapDisplayParams* r) {
      *r = g_mapDisplay;
      return 0;
    });
    host_->mapTable[5] = reinterpret_cast<TmqFn>(+[](TmqHcMapDisplayParams* r) {
      g_mapDisplay = *r;
      return 0;
    });
    host_->mapTable[TMQ_MAPW_GET_VIEW_KIND] = reinterpret_cast<TmqFn>(+[] { return g_viewKind; });
    ctx_->hostApp = host_.get();
    g_hostHooks = {};
    g_mapDisplay = TmqHcMapDisplayParams{};
    g_viewKind = 0;
    memory_.reset(new uint8_t[tmq_ui_PageManagerSize()]);
    m_ = reinterpret_cast<TmqPageManager*>(memory_.get());
    ASSERT_EQ(tmq_ui_InitPageManager(m_), 0);
    uipack::Package p;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(kServicePages, &p, &error)) << error;
    ASSERT_TRUE(uipack::WritePackage(p, Path("NaviLayer.lay"), &error)) << error;
    ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, Path("NaviLayer.lay").c_str()), 0);
    ASSERT_EQ(tmq_ui_LoadLayoutIndexes(m_), 0);
  }
  void TearDown() override {
    tmq_ui_ReleasePageManager(m_);
    ctx_->hostApp = nullptr;
    tmq_hmi_FreeDataBlocks(ctx_);
    tmq_sys_StartupLinks()->fillHmiTables = nullptr;
    UiTest::TearDown();
  }

  TmqUiHandle Open(const char* layout) {
    static std::string name;
    name = layout;
    TmqPageDescriptor d{};
    d.GetLayoutName = [] { return name.c_str(); };
    return tmq_ui_OpenPage(m_, &d);
  }
  TmqUiHandle W(TmqUiHandle page, const char* name) { return tmq_ui_PageOps(page)->FindWidgetByName(page, name); }
  TmqUiHandle L(TmqUiHandle page, const char* name) { return tmq_ui_PageOps(page)->FindLayerByName(page, name); }
  TmqHmiUiCaches* Caches() { return tmq_ui_HmiCaches(); }

  TmqContext* ctx_ = nullptr;
  std::vector<uint8_t> config_;
  std::unique_ptr<TmqHostApp> host_;
  std::unique_ptr<uint8_t[]> memory_;
  TmqPageManager* m_ = nullptr;
};

}  // namespace uitest
