// Classes and window properties: registration rules, subclassing through the
// window-procedure slot, titles, extra words, Z order and the foreground window.
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "ui_test_support.h"

using namespace plat;

namespace {

// Keeps its count across tests in one process, so a test that reads it must set it to 0 first.
int g_created = 0;
// A creation parameter of 1 makes WM_CREATE return -1, which lets a test refuse creation without a
// second class. WM_USER answers 1 so that a reply can be traced to this procedure.
LRESULT base_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    ++g_created;
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
    if (cs->lpCreateParams == reinterpret_cast<void*>(1)) return -1;  // refuses creation
    return 0;
  }
  if (m == WM_USER) return 1;
  return DefWindowProc(h, m, w, l);
}
// Filled from the return value of the swap of procedures. hook_proc calls through it for every
// message, so it must be set before the window gets its next one.
WNDPROC g_previous = nullptr;
LRESULT hook_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Adds to the old answer instead of replacing it: 100 + 1 = 101 shows that both procedures ran.
  if (m == WM_USER) return 100 + CallWindowProc(g_previous, h, m, w, l);
  return CallWindowProc(g_previous, h, m, w, l);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::use_private_runtime();
    // Registered afresh by every test, also when they share a process.
    UnregisterClass(u"QUELVARD_NAVIGATION", nullptr);
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = base_proc;
    // On a 64-bit build this is room for two pointer-sized values, at offsets 0 and 8; offset 16
    // is the first one outside.
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"QUELVARD_NAVIGATION";
    atom_ = RegisterClass(&wc);
    // A fatal failure in SetUp keeps the test body from running without its class.
    ASSERT_NE(atom_, 0);
  }
  ATOM atom_ = 0;
};

TEST_F(Windows, ClassRegistrationRules) {
  WNDCLASS wc;
  wc.lpfnWndProc = base_proc;
  // The procedure is valid here, so only the clash with the fixture's class can cause the refusal.
  wc.lpszClassName = u"quelvard_navigation";
  EXPECT_EQ(RegisterClass(&wc), 0) << "names ignore case";
  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);
  // A name not used before, so the null procedure is the only reason left to refuse.
  wc.lpszClassName = u"NoProc";
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);
  WNDCLASS info;
  // Finds the fixture's registration by a third spelling, with its style unchanged by the failed
  // attempts above.
  ASSERT_TRUE(GetClassInfo(nullptr, u"Quelvard_Navigation", &info));
  EXPECT_EQ(info.lpfnWndProc, base_proc);
  EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW);
  HWND h = CreateWindow(u"QUELVARD_NAVIGATION", u"Varnoth", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(UnregisterClass(u"QUELVARD_NAVIGATION", nullptr)) << "a window of the class exists";
  EXPECT_TRUE(DestroyWindow(h));
  // Succeeds only after DestroyWindow; the same call was refused while the window existed.
  EXPECT_TRUE(UnregisterClass(u"QUELVARD_NAVIGATION", nullptr));
  EXPECT_EQ(CreateWindow(u"QUELVARD_NAVIGATION", u"x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, CreationRefusedByTheProcedureGivesNoWindow) {
  g_created = 0;
  HWND h = CreateWindow(u"QUELVARD_NAVIGATION", u"No", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        reinterpret_cast<void*>(1));
  EXPECT_EQ(h, nullptr);
  // One WM_CREATE shows that the null handle came from the procedure's refusal and not from an
  // earlier check.
  EXPECT_EQ(g_created, 1);
  EXPECT_EQ(FindWindow(u"QUELVARD_NAVIGATION", u"No"), nullptr);
}

TEST_F(Windows, PropertiesTitlesAndSubclassing) {
  HWND h = CreateWindow(u"QUELVARD_NAVIGATION", u"Varnoth", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  RECT r;
  // With all four values left to default, the window covers the screen from 0,0 to 800,480.
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 800) << "default screen width";
  EXPECT_EQ(r.bottom, 480);
  EXPECT_FALSE(IsWindowVisible(h));
  // ShowWindow returns the earlier visibility, not success: false for this window created hidden,
  // then true when it is hidden again.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  // Room for four characters and the terminator, so "Varnoth" is cut to "Varn" and the returned
  // length leaves the terminator out.
  char16_t buf[5];
  EXPECT_EQ(GetWindowText(h, buf, 5), 4);
  EXPECT_EQ(std::u16string(buf), u"Varn");
  SetWindowText(h, u"Other");
  EXPECT_EQ(FindWindow(nullptr, u"Other"), h);
  // The return value is the slot's previous content, 0 as nothing was stored yet.
  EXPECT_EQ(SetWindowLongPtr(h, 8, 77), 0);
  EXPECT_EQ(GetWindowLongPtr(h, 8), 77);
  EXPECT_EQ(GetWindowLongPtr(h, 16), 0) << "beyond the class's extra bytes";
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 1);
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<intptr_t>(hook_proc)));
  EXPECT_EQ(g_previous, base_proc);
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 101);
  MoveWindow(h, 10, 20, 100, 50, false);
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 50);
  // The two flags make the zero position and size ignored, so the window must still be at 10,20.
  SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  uint32_t pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(h, &pid), message_thread_id());
  EXPECT_EQ(pid, static_cast<uint32_t>(getpid()));
}

TEST_F(Windows, ForegroundAndZOrder) {
  HWND a = CreateWindow(u"QUELVARD_NAVIGATION", u"A", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindow(u"QUELVARD_NAVIGATION", u"B", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The visible window created last takes the foreground.
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(FindWindow(u"QUELVARD_NAVIGATION", nullptr), b) << "topmost first";
  EXPECT_TRUE(SetForegroundWindow(a));
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(FindWindow(u"QUELVARD_NAVIGATION", nullptr), a);
  DestroyWindow(a);
  // Destroying the foreground window leaves none in front; b is not promoted, though it still
  // exists.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_FALSE(SetForegroundWindow(a));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_TRUE(IsWindow(b));
}

}  // namespace
