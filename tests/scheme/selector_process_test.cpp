// The scheme identifier with the real selector program: the identifier starts
// "Hwpicker", waits while its window is open, and returns the scheme of the
// button tapped in it.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/message.h"
#include "platform/process_list.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "scheme/scheme_id.h"
#include "scheme_fixture.h"

namespace {

using scheme_test::SchemeUnit;

struct Tapper {
  bool tapped = false;
  int polls = 0;
};

TEST_F(SchemeUnit, TheRealSelectorIsStartedAndItsChoiceEndsTheWait) {
  // The selector lies in the unit's resource folder and shares this test's
  // device root, runtime folder and headless screen.
  {
    std::ifstream src(HWPICKER_PROGRAM, std::ios::binary);
    std::ofstream(root_ + "/NaviResFile/Hwpicker", std::ios::binary) << src.rdbuf();
  }
  chmod((root_ + "/NaviResFile/Hwpicker").c_str(), 0700);
  setenv("NAVI_DEVICE_ROOT", root_.c_str(), 1);
  setenv("NAVI_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
  setenv("NAVI_DISPLAY", "headless", 1);
  WriteBytes(SysInfoPath(), {9, 0});  // damaged: the selector must ask
  ColvexOptions o;
  o.programFolder = root_ + "/";
  Tapper tapper;
  o.user = &tapper;
  // Each poll step looks for the selector's window; once it is there, the
  // third button is tapped.
  o.onPoll = [](void* user) {
    auto* t = static_cast<Tapper*>(user);
    ++t->polls;
    if (t->tapped) return;
    plat::HWND w = plat::FindWindow(u"VARNOTH", u"Machine_Select");
    if (w == nullptr) return;
    plat::PostMessage(w, plat::WM_LBUTTONDOWN, 0, plat::MAKELPARAM(400, 280));
    plat::PostMessage(w, plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(400, 280));
    t->tapped = true;
  };
  char16_t out[32] = {};
  ASSERT_EQ(Colvex_ReadOrSelectSchemeWith(o, out), 1);
  EXPECT_TRUE(tapper.tapped);
  EXPECT_GT(tapper.polls, 0);
  EXPECT_EQ(std::u16string(out), u"D003G004");
  const std::vector<uint8_t> record = ReadBytes(SysInfoPath());
  ASSERT_EQ(record.size(), 18u);
  EXPECT_EQ(record[0], 0);
  // The selector ends by itself (it looks for the navigation window a while first).
  for (const plat::ProcessEntry& e : plat::process_snapshot()) {
    if (e.host_path != root_ + "/NaviResFile/Hwpicker") continue;
    plat::Handle p = plat::process_open(e.pid);
    if (p != nullptr) {
      EXPECT_EQ(plat::wait(p, plat::kInfinite), plat::kWaitObject0);
      plat::close_handle(p);
    }
  }
}

}  // namespace
