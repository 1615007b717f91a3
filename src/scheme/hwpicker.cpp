// The selector's state, buttons and choice.
#include "scheme/hwpicker.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/config.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "scheme/sysinfo_record.h"

namespace {

HwpickerState g_state;

struct ButtonLayout {
  int16_t left, top, right, bottom;
};
// The four buttons, top to bottom, in client pixels.
constexpr ButtonLayout kButtonLayout[TMQ_SCHEME_COUNT] = {
    {101, 102, 697, 164}, {101, 176, 697, 238}, {101, 249, 697, 311}, {101, 322, 697, 384}};

// Button faces: each state its own colours, the button's number and scheme.
constexpr plat::COLORREF kFaceColour[HWPICKER_FACES] = {plat::RGB(32, 72, 140), plat::RGB(230, 140, 20),
                                                        plat::RGB(60, 110, 190), plat::RGB(110, 110, 110)};

plat::HBITMAP MakeFace(int index, int state) {
  const int w = kButtonLayout[index].right - kButtonLayout[index].left;
  const int h = kButtonLayout[index].bottom - kButtonLayout[index].top;
  plat::HBITMAP bmp = plat::CreateCompatibleBitmap(nullptr, w, h);
  if (bmp == nullptr) return nullptr;
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  plat::HGDIOBJ old = plat::SelectObject(dc, bmp);
  plat::RECT r{0, 0, w, h};
  plat::HBRUSH brush = plat::CreateSolidBrush(kFaceColour[state]);
  plat::FillRect(dc, &r, brush);
  plat::DeleteObject(brush);
  plat::HFONT font = plat::CreateFontPx(30);
  plat::HGDIOBJ old_font = font ? plat::SelectObject(dc, font) : nullptr;
  plat::SetBkMode(dc, plat::TRANSPARENT);
  plat::SetTextColor(dc, plat::RGB(255, 255, 255));
  const std::u16string label = plat::utf8_to_utf16(std::to_string(index + 1) + "   " + tmq_scheme_NameForChoice(index));
  plat::DrawText(dc, label.c_str(), static_cast<int>(label.size()), &r,
                 plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  if (font) {
    plat::SelectObject(dc, old_font);
    plat::DeleteObject(font);
  }
  plat::SelectObject(dc, old);
  plat::DeleteDC(dc);
  return bmp;
}

// The background: a heading that asks for the map edition and a support line.
void PaintBackground(plat::HDC dc, int width, int height) {
  plat::RECT all{0, 0, width, height};
  plat::HBRUSH brush = plat::CreateSolidBrush(plat::RGB(12, 24, 48));
  plat::FillRect(dc, &all, brush);
  plat::DeleteObject(brush);
  plat::HFONT font = plat::CreateFontPx(32);
  plat::HGDIOBJ old_font = font ? plat::SelectObject(dc, font) : nullptr;
  plat::SetBkMode(dc, plat::TRANSPARENT);
  plat::SetTextColor(dc, plat::RGB(255, 255, 255));
  const char16_t heading[] = u"请选择与本机相符的地图版本";
  plat::RECT top{0, 30, width, 90};
  plat::DrawText(dc, heading, -1, &top, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  const char16_t support[] = u"选择后导航将以所选版本启动";
  plat::RECT bottom{0, 400, width, 460};
  plat::DrawText(dc, support, -1, &bottom, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
  if (font) {
    plat::SelectObject(dc, old_font);
    plat::DeleteObject(font);
  }
}

void ReleaseBitmaps() {
  for (int i = 0; i < g_state.count; ++i) {
    for (plat::HBITMAP& face : g_state.buttons[i].faces) {
      if (face != nullptr) plat::DeleteObject(face);
      face = nullptr;
    }
  }
}

void SetCloseEvent() {
  if (g_state.closeEvent == nullptr) return;
  plat::set_event(g_state.closeEvent);
  plat::close_handle(g_state.closeEvent);
  g_state.closeEvent = nullptr;
}

// Ends the program: event set, bitmaps released once, window gone, quit posted.
void EndProgram() {
  if (g_state.ending) return;
  g_state.ending = true;
  SetCloseEvent();
  ReleaseBitmaps();
  if (g_state.window != nullptr) plat::DestroyWindow(g_state.window);
  g_state.window = nullptr;
  plat::PostQuitMessage(0);
}

void SetStates(int index, uint8_t state) {
  for (int i = 0; i < g_state.count; ++i) {
    HwpickerButton& b = g_state.buttons[i];
    if (b.present && (b.state == 1 || b.state == 2)) b.state = 0;
  }
  if (index >= 0 && index < g_state.count && g_state.buttons[index].present) g_state.buttons[index].state = state;
  if (g_state.window != nullptr) plat::InvalidateRect(g_state.window, nullptr, true);
}

// The navigation program of this installation, when it runs: waits until it
// has ended. Processes of another installation's program are not awaited.
void AwaitNavigation(const std::string& program) {
  const std::string host = plat::process_program_path(program.c_str());
  if (host.empty()) return;
  char* real = ::realpath(host.c_str(), nullptr);
  const std::string target = real != nullptr ? real : host;
  std::free(real);
  for (const plat::ProcessEntry& e : plat::process_snapshot()) {
    if (!plat::process_name_matches(e.exe_name, "Varnoth.exe") || e.host_path != target) continue;
    plat::Handle p = plat::process_open(e.pid);
    if (p == nullptr) return;
    plat::wait(p, plat::kInfinite);
    plat::close_handle(p);
    return;
  }
}

}  // namespace

HwpickerState& Hwpicker_State() { return g_state; }

void Hwpicker_ResetState() {
  ReleaseBitmaps();
  if (g_state.closeEvent != nullptr) plat::close_handle(g_state.closeEvent);
  g_state = HwpickerState();
}

bool Hwpicker_IsRestartCommand(const char* command_line) {
  if (command_line == nullptr) return false;
  return strcasecmp(command_line, HWPICKER_RESTART_ARG) == 0;
}

void Hwpicker_OnCreate() {
  std::memset(g_state.buttons, 0, sizeof g_state.buttons);
  g_state.count = 0;
  for (int i = 0; i < TMQ_SCHEME_COUNT; ++i) {
    HwpickerButton& b = g_state.buttons[i];
    for (int s = 0; s < HWPICKER_FACES; ++s) b.faces[s] = MakeFace(i, s);
    b.left = kButtonLayout[i].left;
    b.top = kButtonLayout[i].top;
    b.right = kButtonLayout[i].right;
    b.bottom = kButtonLayout[i].bottom;
    b.present = 1;
    b.state = 0;
    ++g_state.count;
  }
  g_state.closeEvent = plat::create_event(false, false, g_state.eventName);
}

void Hwpicker_Paint(plat::HDC dc, int width, int height) {
  PaintBackground(dc, width, height);
  plat::HDC src = plat::CreateCompatibleDC(dc);
  for (int i = 0; i < g_state.count; ++i) {
    const HwpickerButton& b = g_state.buttons[i];
    if (!b.present) continue;
    plat::HBITMAP face = b.state >= 1 && b.state <= 3 ? b.faces[b.state] : nullptr;
    if (face == nullptr) face = b.faces[0];
    if (face == nullptr) continue;
    plat::HGDIOBJ old = plat::SelectObject(src, face);
    plat::BitBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, src, 0, 0, plat::SRCCOPY);
    plat::SelectObject(src, old);
  }
  plat::DeleteDC(src);
}

int Hwpicker_HitButton(int x, int y) {
  for (int i = 0; i < g_state.count; ++i) {
    const HwpickerButton& b = g_state.buttons[i];
    if (b.present && b.left <= x && x <= b.right && b.top <= y && y <= b.bottom) return i;
  }
  return -1;
}

void Hwpicker_PressButton(int index) { SetStates(index, 1); }
void Hwpicker_ReleaseButton(int index) { SetStates(index, 2); }

int Hwpicker_WriteSysInfo(const char* name, uint16_t kind) {
  const std::string path = g_state.ownFolder + "\\SYSINFO.qvd";
  const auto bytes = tmq_scheme_EncodeSysInfo(kind, name);
  // Replaced safely: the reader sees the old record or the new one, never a torn one.
  return plat::write_file_safely(path.c_str(), bytes.data(), bytes.size()) ? 1 : 0;
}

std::string Hwpicker_NavigationProgram(const std::string& own_folder) {
  std::string folder = own_folder;
  const size_t at = folder.find("NaviResFile");
  if (at != std::string::npos) folder.resize(at);
  return folder + "Varnoth.exe";
}

void Hwpicker_ApplyChoice(int index) {
  char name[TMQ_SYSINFO_SCHEME_SIZE] = {};
  std::snprintf(name, sizeof name, "%s", tmq_scheme_NameForChoice(index));
  if (Hwpicker_WriteSysInfo(name, TMQ_SYSINFO_KIND_CHOSEN) == 0) {
    plat::MessageBox(plat::GetForegroundWindow(), u"无法保存方案号文件!", u"ERROR_TIP", plat::MB_OK);
    return;
  }
  if (g_state.restart) {
    const std::string program = Hwpicker_NavigationProgram(g_state.ownFolder);
    AwaitNavigation(program);
    plat::Handle p = plat::process_start(program.c_str(), {});
    if (p != nullptr) plat::close_handle(p);
  }
  SetCloseEvent();
  plat::HWND nav = plat::FindWindow(u"QUELVARD_NAVIGATION", u"Varnoth");
  for (int i = 0; nav == nullptr && i < HWPICKER_WINDOW_RETRIES; ++i) {
    plat::sleep_ms(g_state.windowRetryMs);
    nav = plat::FindWindow(u"QUELVARD_NAVIGATION", u"Varnoth");
  }
  if (nav != nullptr) {
    plat::sleep_ms(g_state.windowShowDelayMs);
    plat::ShowWindow(nav, plat::SW_SHOWNORMAL);
  }
  if (index == 1) {
    const plat::UINT msg = plat::RegisterWindowMessage(u"KVX_NAVI_NET");
    plat::PostMessage(nav != nullptr ? nav : plat::HWND_BROADCAST, msg, 1, 0);
  }
  EndProgram();
}

int Hwpicker_ProbeCard(const std::string& folder) {
  ++g_state.probeCounter;
  char path[600];
  std::snprintf(path, sizeof path, "%s\\emptyFile_%d.txt", folder.c_str(), g_state.probeCounter);
  FILE* f = plat::file_open(path, "a+b");
  if (f == nullptr) return 1;
  std::fclose(f);
  plat::delete_file(path);
  return 0;
}

plat::LRESULT Hwpicker_WndProc(plat::HWND hwnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (msg) {
    case plat::WM_CREATE: {
      g_state.window = hwnd;
      std::string self = plat::module_file_name(nullptr);
      const size_t cut = self.find_last_of("\\/");
      g_state.ownFolder = cut == std::string::npos ? std::string() : self.substr(0, cut);
      Hwpicker_OnCreate();
      plat::ShowWindow(hwnd, plat::SW_SHOWNORMAL);
      plat::UpdateWindow(hwnd);
      return 0;
    }
    case plat::WM_ERASEBKGND:
      return 1;
    case plat::WM_PAINT: {
      plat::PAINTSTRUCT ps;
      plat::HDC dc = plat::BeginPaint(hwnd, &ps);
      plat::RECT client;
      plat::GetClientRect(hwnd, &client);
      const int w = client.right - client.left, h = client.bottom - client.top;
      plat::HDC mem = plat::CreateCompatibleDC(dc);
      plat::HBITMAP off = plat::CreateCompatibleBitmap(dc, w, h);
      plat::HGDIOBJ old = plat::SelectObject(mem, off);
      Hwpicker_Paint(mem, w, h);
      plat::BitBlt(dc, 0, 0, w, h, mem, 0, 0, plat::SRCCOPY);
      plat::SelectObject(mem, old);
      plat::DeleteObject(off);
      plat::DeleteDC(mem);
      plat::EndPaint(hwnd, &ps);
      return 0;
    }
    case plat::WM_LBUTTONDOWN: {
      const int hit = Hwpicker_HitButton(plat::LOWORD(static_cast<uintptr_t>(lParam)),
                                         plat::HIWORD(static_cast<uintptr_t>(lParam)));
      if (hit >= 0) {
        g_state.pressed = hit;
        Hwpicker_PressButton(hit);
      }
      return 0;
    }
    case plat::WM_LBUTTONUP: {
      const int hit = Hwpicker_HitButton(plat::LOWORD(static_cast<uintptr_t>(lParam)),
                                         plat::HIWORD(static_cast<uintptr_t>(lParam)));
      const int pressed = g_state.pressed;
      if (hit >= 0 && hit == pressed) Hwpicker_ApplyChoice(hit);
      if (!g_state.ending) Hwpicker_ReleaseButton(pressed);
      return 0;
    }
    case HWPICKER_WM_DEVICECHANGE:
      if (wParam == HWPICKER_DEVICE_REMOVE_COMPLETE && Hwpicker_ProbeCard(g_state.ownFolder) == 1) EndProgram();
      return 0;
    case plat::WM_DESTROY:
      g_state.window = nullptr;  // being destroyed already
      EndProgram();
      return 0;
    case plat::WM_CLOSE:
      EndProgram();
      return 0;
    default:
      return plat::DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

plat::HWND Hwpicker_CreateWindow(void* instance) {
  g_state.instance = instance;
  plat::WNDCLASS wc;
  wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
  wc.lpfnWndProc = &Hwpicker_WndProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH));
  wc.lpszClassName = HWPICKER_CLASS;
  plat::WNDCLASS known;
  if (!plat::GetClassInfo(instance, HWPICKER_CLASS, &known) && plat::RegisterClass(&wc) == 0) return nullptr;
  plat::HDC screen = plat::GetDC(nullptr);
  g_state.screenWidth = plat::GetDeviceCaps(screen, plat::HORZRES);
  g_state.screenHeight = plat::GetDeviceCaps(screen, plat::VERTRES);
  plat::ReleaseDC(nullptr, screen);
  return plat::CreateWindow(HWPICKER_CLASS, HWPICKER_TITLE, plat::WS_VISIBLE, 0, 0, g_state.screenWidth,
                            g_state.screenHeight, nullptr, nullptr, instance, nullptr);
}

int Hwpicker_WinMain(void* instance, const char* command_line) {
  plat::HWND existing = plat::FindWindow(HWPICKER_CLASS, HWPICKER_TITLE);
  if (existing != nullptr) {
    plat::SetForegroundWindow(existing);
    return 0;
  }
  // The command line is known before the window is made, so no tap can miss it.
  g_state.restart = Hwpicker_IsRestartCommand(command_line);
  if (Hwpicker_CreateWindow(instance) == nullptr) return 0;
  plat::MSG msg;
  while (plat::GetMessage(&msg, nullptr, 0, 0) > 0) {
    plat::TranslateMessage(&msg);
    plat::DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}
