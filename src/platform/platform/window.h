// Window classes and windows.
//
// A window belongs to the thread that created it; its procedure runs on that
// thread. Top-level windows are visible to the other processes of the user:
// FindWindow, broadcasts, SetForegroundWindow, ShowWindow, PostMessage and
// SendMessage (including WM_COPYDATA) work on windows of other processes through
// the platform's per-user runtime folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/gdi.h"
#include "platform/message.h"

namespace plat {

using ATOM = uint16_t;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(uintptr_t{1});
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(~uintptr_t{0});
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(~uintptr_t{1});
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// WM_ACTIVATE low word.
inline constexpr int WA_INACTIVE = 0;
inline constexpr int WA_ACTIVE = 1;
inline constexpr int WA_CLICKACTIVE = 2;

// GetWindowLongPtr / SetWindowLongPtr indexes.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;  // bytes of extra window words reachable with Get/SetWindowLongPtr(0, 8, ...)
  void* hInstance = nullptr;
  void* hIcon = nullptr;
  void* hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;
  const char16_t* lpszMenuName = nullptr;
  const char16_t* lpszClassName = nullptr;
};

// lParam of WM_CREATE / WM_NCCREATE.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  void* hInstance = nullptr;
  void* hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  uint32_t style = 0;
  const char16_t* lpszName = nullptr;
  const char16_t* lpszClass = nullptr;
  uint32_t dwExStyle = 0;
};

// ---- classes ----
// Registers a class for this process; class names compare ignoring ASCII case.
// Returns its atom (nonzero), 0 when the name is taken or the description is incomplete.
PLAT_API ATOM RegisterClass(const WNDCLASS* wc);
// Fails (false) while windows of the class exist.
PLAT_API bool UnregisterClass(const char16_t* class_name, void* instance);
PLAT_API bool GetClassInfo(void* instance, const char16_t* class_name, WNDCLASS* out);

// ---- windows ----
// Creates a window of a registered class on the calling thread. CW_USEDEFAULT
// for x/y gives 0, for width/height the screen size. Sends WM_CREATE (an
// answer of -1 destroys it and returns null; there are no non-client messages).
// WS_VISIBLE shows it, makes it need painting and, for a top-level window, makes
// it the foreground window.
PLAT_API HWND CreateWindowEx(uint32_t ex_style, const char16_t* class_name, const char16_t* title,
                             uint32_t style, int x, int y, int width, int height, HWND parent, void* menu,
                             void* instance, void* param);
inline HWND CreateWindow(const char16_t* class_name, const char16_t* title, uint32_t style, int x, int y,
                         int width, int height, HWND parent, void* menu, void* instance, void* param) {
  return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance, param);
}
// Sends WM_DESTROY (children first), kills its timers and drops
// its queued messages. Only the owning thread may destroy a window.
PLAT_API bool DestroyWindow(HWND hwnd);
// True for a live window of this process or of another process.
PLAT_API bool IsWindow(HWND hwnd);
PLAT_API bool IsWindowVisible(HWND hwnd);
// Works on windows of other processes too. Returns whether it was visible before.
PLAT_API bool ShowWindow(HWND hwnd, int cmd);
PLAT_API bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
PLAT_API bool SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
// Screen rectangle; works on windows of other processes too.
PLAT_API bool GetWindowRect(HWND hwnd, RECT* rect);
PLAT_API bool GetClientRect(HWND hwnd, RECT* rect);
// Raises the window to the top of the Z order (works across processes).
PLAT_API bool BringWindowToTop(HWND hwnd);
// Makes the window the foreground window of the user's session (across
// processes), raises and shows it. The lowest bit of the handle is ignored.
PLAT_API bool SetForegroundWindow(HWND hwnd);
// The foreground window of the session (possibly of another process), or null.
PLAT_API HWND GetForegroundWindow();
PLAT_API HWND GetParent(HWND hwnd);
PLAT_API HWND SetFocus(HWND hwnd);
PLAT_API HWND GetFocus();
PLAT_API bool EnableWindow(HWND hwnd, bool enable);
PLAT_API bool IsWindowEnabled(HWND hwnd);
// Title text. SetWindowText on a local window; GetWindowText copies at most
// max_count-1 units plus a terminating zero and returns the units copied.
PLAT_API bool SetWindowText(HWND hwnd, const char16_t* text);
PLAT_API int GetWindowText(HWND hwnd, char16_t* out, int max_count);
PLAT_API intptr_t GetWindowLongPtr(HWND hwnd, int index);
PLAT_API intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value);
// Thread (and, through *pid, process) that owns the window.
PLAT_API uint32_t GetWindowThreadProcessId(HWND hwnd, uint32_t* pid);

// Finds a top-level window by class and/or title (null: any), in this process
// first, then in the other processes of the user. Exact match ignoring ASCII
// case for the class, exact for the title.
PLAT_API HWND FindWindow(const char16_t* class_name, const char16_t* title);
// Calls fn for every top-level window of every process of the user, topmost
// first within a process, the foreground window first overall; stops when fn
// answers false.
using WNDENUMPROC = bool (*)(HWND, LPARAM);
PLAT_API bool EnumWindows(WNDENUMPROC fn, LPARAM lparam);

// The default handling of a message: WM_CLOSE destroys the window, WM_PAINT
// validates it, WM_ERASEBKGND fills with the class brush (answer 1), others answer 0.
PLAT_API LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PLAT_API LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- painting ----
// Adds the rectangle (null: the whole client area) to the window's update area.
// Any number of invalidations before the window's thread looks for messages give
// one WM_PAINT, produced when no posted message is pending.
PLAT_API bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
PLAT_API bool ValidateRect(HWND hwnd, const RECT* rect);
// Sends WM_PAINT at once when the window needs painting.
PLAT_API bool UpdateWindow(HWND hwnd);
PLAT_API bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);

PLAT_API int GetSystemMetrics(int index);

// ---- cross-process transport ----
// The per-user runtime folder that holds the peers' sockets and the registered
// message table: NAVI_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/navi, else
// /tmp/navi-<uid>. Created with mode 0700; a folder not owned by the user or open
// to others is refused (empty answer), and windows then stay local to the process.
PLAT_API std::string ui_runtime_dir();

}  // namespace plat
