// The SDL2 back-end on SDL's dummy video driver: mouse as touch, keys as
// virtual-key codes, closing the window as WM_CLOSE.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui.h"
#include "ui_test_support.h"

using namespace plat;

namespace {

std::vector<MSG> g_input;

LRESULT input_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST && m != WM_CHAR) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
      m == WM_CLOSE) {
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    g_input.push_back(msg);
  }
  return DefWindowProc(h, m, w, l);
}

void push_button(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void push_motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

void push_key(Uint32 type, SDL_Keycode k) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

TEST(SdlDisplay, MouseActsAsTouchAndKeysArriveAsVirtualKeys) {
  ui_test::use_private_runtime();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  DisplayConfig c;
  c.backend = DisplayBackend::sdl;
  c.width = 320;
  c.height = 240;
  display_configure(c);
  display_reset();
  ui_test::register_class(u"SdlWin", input_proc);
  HWND h = CreateWindow(u"SdlWin", u"Sdl", WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  ui_test::pump_until([] { return false; }, 50);  // opens the SDL window
  if (display_backend() != DisplayBackend::sdl) GTEST_SKIP() << "SDL's dummy video driver is unavailable";
  g_input.clear();
  push_motion(5, 5);  // no touch yet: ignored
  push_button(SDL_MOUSEBUTTONDOWN, 30, 40);
  push_motion(35, 45);
  push_button(SDL_MOUSEBUTTONUP, 36, 46);
  push_motion(50, 50);  // released: ignored
  push_key(SDL_KEYDOWN, SDLK_RETURN);
  push_key(SDL_KEYUP, SDLK_RETURN);
  push_key(SDL_KEYDOWN, SDLK_a);
  push_key(SDL_KEYDOWN, SDLK_F6);
  ASSERT_TRUE(ui_test::pump_until([] { return g_input.size() >= 7; }, 3000)) << g_input.size();
  struct Want {
    UINT msg;
    WPARAM wp;
    int x, y;
  };
  const Want want[] = {{WM_LBUTTONDOWN, 1, 30, 40}, {WM_MOUSEMOVE, 1, 35, 45}, {WM_LBUTTONUP, 0, 36, 46},
                       {WM_KEYDOWN, VK_RETURN, -1, -1}, {WM_KEYUP, VK_RETURN, -1, -1}, {WM_KEYDOWN, 'A', -1, -1},
                       {WM_KEYDOWN, VK_F6, -1, -1}};
  ASSERT_EQ(g_input.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(g_input[i].message, want[i].msg) << i;
    EXPECT_EQ(g_input[i].wParam, want[i].wp) << i;
    if (want[i].x >= 0) {
      EXPECT_EQ(GET_X_LPARAM(g_input[i].lParam), want[i].x) << i;
      EXPECT_EQ(GET_Y_LPARAM(g_input[i].lParam), want[i].y) << i;
    }
  }
  // The wheel: a notch away from the user is +120 in the high word, towards -120.
  g_input.clear();
  for (int y : {1, -2}) {
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = y;
    w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&w);
  }
  ASSERT_TRUE(ui_test::pump_until([] { return g_input.size() >= 2; }, 3000)) << g_input.size();
  EXPECT_EQ(g_input[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
  EXPECT_EQ(static_cast<int16_t>(HIWORD(g_input[0].wParam)), 120);
  EXPECT_EQ(static_cast<int16_t>(HIWORD(g_input[1].wParam)), -240);
  // Drawing and presenting work with the window open.
  HDC dc = GetDC(h);
  RECT r{0, 0, 320, 240};
  FillRect(dc, &r, GetStockObject(GRAY_BRUSH));
  ReleaseDC(h, dc);
  EXPECT_EQ(from_rgb565(display_pixel(100, 100)), from_rgb565(rgb565(RGB(128, 128, 128))));
  // Closing the SDL window closes the main window.
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  EXPECT_TRUE(ui_test::pump_until([&] { return !IsWindow(h); }, 3000));
  display_reset();
}

}  // namespace
