// The shared widgets' fixture: the controls drawn into a renderer window, a
// page manager over a UI package written by the package writer, the platform's
// window timers on a real window with the fake clock, and the services record
// with settings and configuration records of the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../platform/ui/ui_test_support.h"
#include "core/port_api.h"
#include "platform/clock.h"
#include "ui/pages/page_manager.h"
#include "ui/shared/shared_widgets.h"
#include "ui/ui_events.h"
#include "uipack_writer.h"
#include "widget_fixture.h"

namespace uitest {

inline plat::LRESULT SharedWindowProc(plat::HWND h, plat::UINT m, plat::WPARAM w, plat::LPARAM l) {
  return plat::DefWindowProc(h, m, w, l);
}

class SharedFixture : public WidgetFixture {
 protected:
  void SetUp() override {
    ui_test::use_private_runtime();
    WidgetFixture::SetUp();
    plat::install_fake_clock(1000, 1700000000000, true);
    ASSERT_TRUE(ui_test::register_class(u"SharedTestWindow", SharedWindowProc));
    hwnd_ =
        plat::CreateWindow(u"SharedTestWindow", u"Main", 0, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    // The platform's table (files, window timers) under the drawing fixture's locks.
    const TmqPortApi drawing = core_->portApi;
    tmq_port_InstallApi(&core_->portApi, 1);
    core_->portApi.enterLock = drawing.enterLock;
    core_->portApi.leaveLock = drawing.leaveLock;
    settings_.assign(shared_set::kSize, 0);
    config_.assign(shared_cfg::kSize, 0);
    services_ = TmqSharedServices{};
    services_.settings = settings_.data();
    services_.config = config_.data();
    services_.mainWindow = reinterpret_cast<uintptr_t>(hwnd_);
    memory_.reset(new uint8_t[tmq_ui_PageManagerSize()]);
    m_ = reinterpret_cast<TmqPageManager*>(memory_.get());
    ASSERT_EQ(tmq_ui_InitPageManager(m_), 0);
    tmq_ui_SetPresenter(m_, [](int16_t, int16_t) { return 0; });
  }
  void TearDown() override {
    tmq_ui_SetSharedServices(nullptr);
    tmq_ui_ReleasePageManager(m_);
    plat::DestroyWindow(hwnd_);
    plat::uninstall_fake_clock();
    WidgetFixture::TearDown();
  }
  void Install() { tmq_ui_SetSharedServices(&services_); }
  void LoadPackage(const std::string& description) {
    uipack::Package p;
    std::string error;
    ASSERT_TRUE(uipack::ParseDescription(description, &p, &error)) << error;
    const std::string path = "/tmp/navi_shared_" + std::to_string(getpid()) + ".lay";
    ASSERT_TRUE(uipack::WritePackage(p, path, &error)) << error;
    ASSERT_EQ(tmq_ui_LoadLayerLayout(m_, path.c_str()), 0);
    ASSERT_EQ(tmq_ui_LoadLayoutIndexes(m_), 0);
    std::remove(path.c_str());
  }
  TmqUiHandle Top() { return tmq_ui_GetTopPage(m_); }
  std::string TopName() { return Top() != nullptr ? tmq_ui_Item(Top())->name : ""; }
  TmqUiHandle Named(const char* name) { return tmq_ui_PageOps(Top())->FindWidgetByName(Top(), name); }
  TmqUiHandle ById(uint32_t id) { return tmq_ui_PageOps(Top())->FindWidgetById(Top(), id); }
  TmqUiHandle LayerNamed(const char* name) { return tmq_ui_PageOps(Top())->FindLayerByName(Top(), name); }
  TmqUiHandle LayerById(uint32_t id) { return tmq_ui_PageOps(Top())->FindLayerById(Top(), id); }
  static bool Visible(TmqUiHandle w) { return w != nullptr && tmq_ui_Ops(w)->IsVisible(w) != 0; }
  static bool Enabled(TmqUiHandle w) { return w != nullptr && tmq_ui_Ops(w)->IsEnabled(w) != 0; }
  static uint32_t PictureOf(TmqUiHandle w) {
    TmqImageRef r{};
    tmq_ui_Ops(w)->GetImageRef(w, &r);
    return r.picture;
  }
  static std::u16string TextOf(TmqUiHandle w) {
    char16_t buffer[128] = {};
    reinterpret_cast<TmqTextElementOps*>(w)->GetText(w, buffer, sizeof buffer);
    return buffer;
  }
  TmqUiHandle Focused() { return tmq_ui_PageOps(Top())->GetFocusedWidget(Top()); }
  // A touch press and release at the point through the page manager's input.
  void Tap(int16_t x, int16_t y) {
    const TmqUiEvent press = Touch(TMQ_UI_TOUCH_PRESS, x, y), release = Touch(TMQ_UI_TOUCH_RELEASE, x, y);
    tmq_ui_DispatchInput(m_, &press);
    tmq_ui_DispatchInput(m_, &release);
  }
  // A tap in the middle of the widget.
  void TapWidget(TmqUiHandle w) {
    ASSERT_NE(w, nullptr);
    TmqUiRect b{};
    w->GetBounds(w, &b);
    Tap(static_cast<int16_t>(b.x + b.width / 2), static_cast<int16_t>(b.y + b.height / 2));
  }
  // Moves the fake clock on and dispatches the window's due timers.
  void Elapse(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 100) {
      plat::fake_clock_advance(100);
      plat::MSG m;
      while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&m);
    }
  }

  plat::HWND hwnd_ = nullptr;
  std::vector<uint8_t> settings_, config_;
  TmqSharedServices services_{};
  std::unique_ptr<uint8_t[]> memory_;
  TmqPageManager* m_ = nullptr;
};

}  // namespace uitest
