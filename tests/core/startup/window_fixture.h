// A core, a host record, a recording page manager and the real main window, as
// the start-up leaves them before the message loop.
#pragma once

#include <string>
#include <vector>

#include "core/startup/host_app.h"
#include "core/startup/links.h"
#include "startup_fixture.h"

namespace startup_test {

struct PmRecord {
  std::vector<std::string> calls;  // "redraw0", "redraw1", "input k1 s1 key2", "raw 256"
  int dispatchAnswer = 1;
};
PmRecord& Pm();

class WindowTest : public StartupTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Dispatches everything queued for the window.
  void Pump();

  TmqHostApp* host_ = nullptr;
  TmqWindowInfo info_{};
  TmqPageManagerOps pm_{};
  TmqWnd window_ = nullptr;
};

}  // namespace startup_test
