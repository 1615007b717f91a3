// Window messages and per-thread message queues.
//
// Every thread that creates a window or asks for messages gets a queue. Posted
// messages wait in it; a message sent from another thread (or another process)
// is delivered while the receiving thread is inside any message retrieval
// (GetMessage, PeekMessage with or without filters, or while it waits in its
// own SendMessage). Message numbers keep their documented values: WM_USER (1024)
// is the base of the system's own messages, registered messages are 0xC000 and
// above and carry the same number in every process of the user.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/export.h"

namespace plat {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;

// A window handle. The value names the owning process and the window within it,
// so a handle found in another process can be used from this one.
struct HWND__;
using HWND = HWND__*;

// Sends or posts to every top-level window of every process of the user.
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(uintptr_t{0xFFFF});

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};

struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t time = 0;  // tick count when the message was queued
  POINT pt;
};

// lParam of WM_COPYDATA: a block handed to the receiver for the time of the call
// (copied across processes).
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// Timer procedure: (window, WM_TIMER, timer id, tick count).
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, uint32_t);

// ---- message numbers ----
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_XBUTTONDOWN = 0x020B;
inline constexpr UINT WM_XBUTTONUP = 0x020C;
inline constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
inline constexpr UINT WM_MOUSELAST = 0x020D;
inline constexpr UINT WM_HIBERNATE = 0x03FF;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// First number handed out by RegisterWindowMessage.
inline constexpr UINT WM_REGISTERED_FIRST = 0xC000;
inline constexpr UINT WM_REGISTERED_LAST = 0xFFFF;

// ---- virtual-key codes (wParam of WM_KEYDOWN / WM_KEYUP) ----
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;  // VK_F1 + n - 1 is Fn, up to F24
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_F13 = 0x7C;
inline constexpr UINT VK_F14 = 0x7D;
inline constexpr UINT VK_F24 = 0x87;

// ---- PeekMessage remove flags ----
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// ---- SendMessageTimeout flags ----
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Helpers for packing coordinates into lParam.
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFFu) |
                                                   ((static_cast<uint32_t>(hi) & 0xFFFFu) << 16)));
}
inline constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }
inline constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFFu); }
inline constexpr int16_t GET_X_LPARAM(LPARAM v) { return static_cast<int16_t>(static_cast<uintptr_t>(v) & 0xFFFFu); }
inline constexpr int16_t GET_Y_LPARAM(LPARAM v) {
  return static_cast<int16_t>((static_cast<uintptr_t>(v) >> 16) & 0xFFFFu);
}

// ---- retrieval ----
// Waits for a message of the calling thread. hwnd null: any window of the thread
// and thread messages; first/last 0/0: any message. Returns 0 for WM_QUIT, and 0
// as well when hwnd names a window that no longer exists (so a loop bound to a
// destroyed main window ends); otherwise nonzero. Sent messages are delivered
// while waiting.
PLAT_API int GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Like GetMessage without waiting; remove is PM_REMOVE or PM_NOREMOVE. Returns
// true when a message was found. Pending sent messages are delivered first.
PLAT_API bool PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Waits at most timeout_ms for a message to become available (0xFFFFFFFF: no
// limit); delivers sent messages meanwhile. True when something is queued.
PLAT_API bool WaitMessage(uint32_t timeout_ms = 0xFFFFFFFFu);
// Turns key presses into WM_CHAR for printable keys. Returns true when it posted one.
PLAT_API bool TranslateMessage(const MSG* msg);
// Calls the window procedure (or the timer procedure of a WM_TIMER that carries one).
PLAT_API LRESULT DispatchMessage(const MSG* msg);

// ---- posting and sending ----
// Queues a message for the window's thread (or every top-level window of every
// process for HWND_BROADCAST). Returns false for an unknown window.
PLAT_API bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues a thread message (hwnd null) for a thread of this process.
PLAT_API bool PostThreadMessage(uint32_t thread_id, UINT msg, WPARAM wParam, LPARAM lParam);
// Ends the calling thread's message loop: GetMessage answers WM_QUIT once the
// posted messages before it are taken.
PLAT_API void PostQuitMessage(int exit_code);
// Calls the window procedure on the window's thread and returns its result; the
// caller keeps delivering messages sent to it while it waits. 0 for an unknown window.
PLAT_API LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage that gives up after timeout_ms (measured on the platform tick
// count, so the fake clock drives it when installed). Returns true and stores
// the window procedure's answer in *result when the call completed in time; a
// message that timed out before the target took it is dropped.
PLAT_API bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                 uint32_t timeout_ms, LRESULT* result);
// SendMessageTimeout to a window of this process that also gives up as soon as
// give_up reads true (looked at every few milliseconds while it waits): a
// thread asked to stop is not held by a window thread that takes no messages
// any more, e.g. one that is shutting down and waiting for this thread. A
// message not yet taken when it gives up is dropped. False then, and for
// broadcasts and windows of other processes.
PLAT_API bool SendMessageTimeoutUnless(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t timeout_ms,
                                       const std::atomic<bool>& give_up, LRESULT* result);
// True while the calling thread is inside a window procedure called for a
// message sent from another thread or process.
PLAT_API bool InSendMessage();
// Lets the sender of the message being handled continue with the given result.
PLAT_API bool ReplyMessage(LRESULT result);

// Identifier of the calling thread as used by PostThreadMessage (the kernel
// thread id).
PLAT_API uint32_t message_thread_id();

// ---- registered messages ----
// The same name (compared ignoring ASCII case) gives the same number, 0xC000 or
// above, in every process of the user. 0 on failure.
PLAT_API UINT RegisterWindowMessage(const char16_t* name);

// ---- timers ----
// Starts or restarts a timer. hwnd set: the timer belongs to that window and id;
// a WM_TIMER (wParam id, lParam proc) is produced for the window's thread after
// every elapse of ms. hwnd null: a thread timer with a fresh id. Elapse times
// come from the platform tick count, so the fake clock drives them. Returns the
// timer id, 0 on failure.
PLAT_API uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT ms, TIMERPROC proc);
PLAT_API bool KillTimer(HWND hwnd, uintptr_t id);

}  // namespace plat
