/*
 * Builds a core, a host record and a real main window around fake page-manager operations that
 * write each call as text into one shared record. Set-up ends by pumping the queue and emptying
 * that record, so a test that queues messages and pumps again reads only what its own messages
 * caused. Tear-down removes the window and its class while the core still exists, then detaches
 * and frees the host record, and releases the core last.
 */
#include "window_fixture.h"

#include <cstdlib>
#include <cstring>

#include "core/port_api.h"
#include "core/startup/main_window.h"
#include "core/startup/startup.h"
#include "platform/message.h"
#include "platform/window.h"

namespace startup_test {

PmRecord& Pm() {
  static PmRecord r;
  return r;
}

namespace {
int Redraw(int full) {
  Pm().calls.push_back("redraw" + std::to_string(full));
  return 0;
}
int Dispatch(const TmqUiEvent* e) {
  std::string s = "input k" + std::to_string(e->kind) + " s" + std::to_string(e->state);
  if (e->kind == TMQ_EV_KEY)
    s += " key" + std::to_string(e->key);
  else
    s += " " + std::to_string(e->x) + "," + std::to_string(e->y);
  Pm().calls.push_back(s);
  return Pm().dispatchAnswer;
}
intptr_t Raw(TmqWnd, uint32_t message, uintptr_t, intptr_t) {
  Pm().calls.push_back("raw " + std::to_string(message));
  return 0;
}
int Life(int, TmqContext*, void*) { return 1; }
}  // namespace

void WindowTest::SetUp() {
  StartupTest::SetUp();
  // The record is a function static that outlives each test, so a dispatchAnswer of 0 set by one
  // test would otherwise carry over into the next.
  Pm() = PmRecord{};
  TmqContext* c = tmq_hc_GetContext();
  ASSERT_EQ(tmq_hc_InitCore(c, TMQ_MEM_HEAP, nullptr), 0);
  TmqPortApi* port = static_cast<TmqPortApi*>(tmq_hc_GetModule(c, TMQ_ID_PORT));
  ASSERT_NE(port, nullptr);
  port->postMessage = &tmq_sys_PostMessage;
  port->sendMessage = &tmq_sys_SendMessage;
  port->peekMessage = &tmq_sys_PeekMessage;
  port->getMessage = &tmq_sys_GetMessage;
  host_ = static_cast<TmqHostApp*>(std::calloc(1, sizeof(TmqHostApp)));
  c->hostApp = host_;
  ASSERT_EQ(tmq_sys_InitHostApp(), 0);
  host_->windowInfo = &info_;
  host_->lifeCycle = &Life;
  host_->messageBase = TMQ_WM_USER;
  pm_.op[TMQ_PM_REDRAW] = reinterpret_cast<TmqFn>(&Redraw);
  pm_.op[TMQ_PM_DISPATCH_INPUT] = reinterpret_cast<TmqFn>(&Dispatch);
  pm_.op[TMQ_PM_RAW_MESSAGE] = reinterpret_cast<TmqFn>(&Raw);
  c->pageManager = reinterpret_cast<TmqPageManager*>(&pm_);
  ASSERT_EQ(tmq_sys_CreateMainWindow(host_, 800, 480), 1);
  window_ = info_.window;
  ASSERT_NE(window_, nullptr);
  Pump();  // the first paint
  Pm().calls.clear();
}

void WindowTest::TearDown() {
  TmqContext* c = tmq_hc_GetContext();
  // A test that closes the window itself sets window_ to null, which keeps it from being destroyed
  // twice.
  if (window_) plat::DestroyWindow(static_cast<plat::HWND>(window_));
  if (info_.classAtom) plat::UnregisterClass(info_.className, info_.instance);
  c->pageManager = nullptr;
  // Cleared before the free, so the core holds no dangling host pointer while it is released.
  c->hostApp = nullptr;
  std::free(host_);
  tmq_hc_ReleaseCore(c);
  StartupTest::TearDown();
}

void WindowTest::Pump() {
  plat::MSG m;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
    plat::TranslateMessage(&m);
    plat::DispatchMessage(&m);
  }
}

}  // namespace startup_test
