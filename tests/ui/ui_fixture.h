// Shared set-up of the widget toolkit's tests: an engine core for the platform
// table (files, heap), a control host over an arena, scripted direct input
// with a fake clock, and control records written by the package writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/engine_creation.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/control_factory.h"
#include "ui/controls/control_host.h"
#include "ui/model/ui_model.h"
#include "ui/ui_events.h"
#include "uipack_writer.h"

namespace uitest {

// Direct input read by press tracking: each read takes the next event (or
// none) and advances the clock by the step.
struct ScriptedInput {
  std::deque<TmqUiEvent> events;
  uint32_t now = 1000;
  uint32_t step = 50;
  int begins = 0, ends = 0, clicks = 0, presses = 0, afterClicks = 0;
  int keepFor = 0;  // how many press-handler calls ask to keep going
};
inline ScriptedInput g_input;

inline int32_t ReadScripted(TmqUiEvent* out) {
  g_input.now += g_input.step;
  if (g_input.events.empty()) return 0;
  *out = g_input.events.front();
  g_input.events.pop_front();
  return 1;
}

inline TmqUiEvent Key(uint16_t state, uint32_t key) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_KEY;
  e.state = state;
  e.key = key;
  return e;
}

inline void InstallScriptedInput() {
  g_input = ScriptedInput{};
  TmqUiServices s{};
  s.readInput = ReadScripted;
  s.tickCount = [] { return g_input.now; };
  s.beginModalInput = [] { ++g_input.begins; };
  s.endModalInput = [] { ++g_input.ends; };
  s.afterClick = [](TmqUiHandle) { ++g_input.afterClicks; };
  tmq_ui_SetServices(&s);
}

inline uipack::Control MakeControl(int32_t type, const char* name, int16_t x, int16_t y, int16_t w, int16_t h) {
  uipack::Control c;
  c.type = type;
  c.name = name;
  c.bounds[0] = x;
  c.bounds[1] = y;
  c.bounds[2] = w;
  c.bounds[3] = h;
  return c;
}

inline std::vector<uint8_t> Record(const uipack::Control& c) {
  std::string error;
  std::vector<uint8_t> r = uipack::WriteRecord(c, &error);
  EXPECT_FALSE(r.empty()) << error;
  return r;
}

// A core for the platform table, a host over an arena, and a scratch folder.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TmqContext* ctx = tmq_hc_GetContext();
    TmqHostServices hs{};
    ASSERT_EQ(tmq_hc_InitCore(ctx, 1, &hs), 0);
    arena_.assign(64 * 1024, 0xCD);
    tmq_ui_InitControlHost(&host_, arena_.data(), static_cast<uint32_t>(arena_.size()));
    tmq_ui_SetServices(nullptr);
    dir_ = std::filesystem::temp_directory_path() / ("navi_ui_" + std::to_string(getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    tmq_ui_SetServices(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    tmq_hc_ReleaseCore(tmq_hc_GetContext());
    tmq_hc_ResetContextForTests();
  }
  TmqUiHandle Make(int32_t type, const std::vector<uint8_t>& record = {}) {
    return tmq_ui_CreateControl(&host_, type, record.empty() ? nullptr : record.data(), -1023, 0);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<uint8_t> arena_;
  TmqControlHost host_{};
  std::filesystem::path dir_;
};

}  // namespace uitest
