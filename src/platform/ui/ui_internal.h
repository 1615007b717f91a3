// Shared state of the window, message, transport and display services. Private
// to the platform library.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace plat::ui {

struct ThreadQueue;

// A message sent to another thread (or process) and its answer. The sender
// waits on its own queue's condition so that it keeps delivering messages sent
// to it meanwhile.
struct SentCall {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  bool started = false;
  bool done = false;
  bool failed = false;     // the target vanished or the transport failed
  bool abandoned = false;  // the sender gave up (time-out)
  std::shared_ptr<ThreadQueue> waiter;
  // Remote WM_COPYDATA: the sender's block, copied so that it outlives a time-out.
  std::vector<uint8_t> copy_data;
  uintptr_t copy_tag = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  uintptr_t id = 0;
  uint32_t interval = 0;
  uint32_t due = 0;  // tick count of the next elapse
  TIMERPROC proc = nullptr;
};

struct ThreadQueue {
  uint32_t thread_id = 0;  // plat::current_thread_id() of the owner
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentCall>> incoming;
  std::condition_variable cv;
  bool quit = false;
  int quit_code = 0;
  std::vector<Timer> timers;
  // Calls being handled on this thread, innermost last (ReplyMessage, InSendMessage).
  std::vector<std::shared_ptr<SentCall>> handling;
  bool display_thread = false;  // pumps the SDL events
};

struct WindowClass {
  WNDCLASS wc;
  std::u16string name;
  ATOM atom = 0;
  int windows = 0;
};

struct Window {
  HWND handle = nullptr;
  uint32_t serial = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::u16string title;
  RECT rect;  // screen coordinates
  uint32_t style = 0;
  uint32_t ex_style = 0;
  bool visible = false;
  bool enabled = true;
  bool destroyed = false;
  HWND parent = nullptr;
  void* instance = nullptr;
  intptr_t id = 0;
  intptr_t user_data = 0;
  std::vector<intptr_t> extra;
  std::shared_ptr<ThreadQueue> queue;
  bool needs_paint = false;
  bool erase = false;
  RECT update;
  uint64_t z = 0;  // higher is nearer the top
};

// Everything below is guarded by mu().
std::mutex& mu();
std::map<uint32_t, std::shared_ptr<Window>>& windows();  // by serial

// The calling thread's queue (created on first use).
std::shared_ptr<ThreadQueue> current_queue();
// The live local window behind a handle, or null. Caller holds mu().
std::shared_ptr<Window> find_local(HWND hwnd);
// A window's rectangle in screen coordinates: its own moved by its
// parents'. Caller holds mu().
RECT screen_rect(const Window& w);
// Whether a handle names a window of this process (by its process part).
bool is_local_handle(HWND hwnd);
pid_t handle_pid(HWND hwnd);
// Local top-level windows, topmost first. Caller holds mu().
std::vector<std::shared_ptr<Window>> local_top_levels();

// Sends from this thread to a local window, waiting as SendMessage does.
// timeout_ms 0xFFFFFFFF: no limit. Returns false on failure or time-out.
// give_up, when given, ends the wait as a time-out would once it reads true.
bool send_local(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, uint32_t timeout_ms, LRESULT* result,
                const std::atomic<bool>* give_up = nullptr);
// Waits (delivering incoming sends) until call->done, the time-out or give_up
// reads true; marks the call abandoned on time-out or give-up. Caller holds the lock.
bool wait_for_call(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& me,
                   const std::shared_ptr<SentCall>& call, uint32_t timeout_ms,
                   const std::atomic<bool>* give_up = nullptr);
// Wakes the thread that waits for a finished call. Caller holds mu().
void finish_call(const std::shared_ptr<SentCall>& call);

// Local parts of the window services the transport calls on behalf of peers.
bool local_post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void local_broadcast_post(UINT msg, WPARAM wp, LPARAM lp);
HWND local_find(const std::u16string* cls, const std::u16string* title);
bool local_show(HWND hwnd, int cmd);
bool local_set_foreground(HWND hwnd);
std::vector<HWND> local_enum();

// ---- transport (ipc.cpp) ----
// Starts this process's peer listener (once). False when the runtime folder is unusable.
bool ipc_start_listener();
bool ipc_post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Posts to every top-level window of every other process.
void ipc_broadcast_post(UINT msg, WPARAM wp, LPARAM lp);
// Sends to every other process's top-level windows, each within timeout_ms.
void ipc_broadcast_send(UINT msg, WPARAM wp, LPARAM lp, uint32_t timeout_ms);
// Runs a remote send on a helper thread; finishes the call when the answer comes.
void ipc_send_async(const std::shared_ptr<SentCall>& call, uint32_t timeout_ms);
HWND ipc_find(const std::u16string* cls, const std::u16string* title);
// Window operation on another process's window: kind 1 is-window, 2 show(cmd),
// 3 set-foreground, 4 visible, 5 raise, 6 window rectangle (into *rect).
// -1 when the peer cannot be reached.
int ipc_window_op(HWND hwnd, int kind, int arg, RECT* rect = nullptr);
std::vector<HWND> ipc_enum();
// The session's foreground window record (shared file), 0 when none.
uint64_t ipc_read_foreground();
void ipc_write_foreground(uint64_t hwnd);

// ---- display (display.cpp) ----
struct Surface {
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels
  uint16_t* pixels = nullptr;  // RGB565 surfaces
  // 24- and 32-bit surfaces (device-independent bitmaps): blue, green, red[, x]
  // bytes, rows byte_stride apart; pixels is null then.
  uint8_t* bytes = nullptr;
  int bytes_per_pixel = 2;
  int byte_stride = 0;
};
// The screen framebuffer (opened with the configuration on first use).
Surface screen_surface();
// Held by every drawing call while it writes a surface, the screen's included.
// A reader of the screen on another thread (a snapshot) takes it before the
// display's own lock, the order drawing takes them in, so it never copies a
// frame half drawn.
std::mutex& drawing_lock();
// Marks the screen changed; the display thread presents it.
void screen_dirty();
// Pumps SDL events into messages for the main window (display thread only).
// Returns true when it queued something.
bool display_pump();
bool display_interactive();  // true with the SDL back-end
// The display thread's wait for window-system events (at most ms, -1 for a
// while): false when there is no window to wait on. Any thread may wake it.
bool display_wait(int64_t ms);
void display_wake();
void display_raise();

// Takes the window's update area for BeginPaint (the whole client area when
// nothing is pending) and marks it valid; also gives the window's screen rectangle.
bool take_update(HWND hwnd, RECT* update, RECT* window_rect, bool* erase);
// The window's rectangle on the screen (children offset by their parents).
bool window_screen_rect(HWND hwnd, RECT* rect);

// Coordinates are kept within +-2^24 so that sums of origins, offsets and
// extents never overflow.
inline int clampc(int v) { return v < -(1 << 24) ? -(1 << 24) : (v > (1 << 24) ? (1 << 24) : v); }
inline RECT clampr(const RECT& r) { return RECT{clampc(r.left), clampc(r.top), clampc(r.right), clampc(r.bottom)}; }

// Case-insensitive (ASCII) comparison of UTF-16 names.
bool names_equal(const std::u16string& a, const std::u16string& b);
std::u16string to_u16(const char16_t* s);

}  // namespace plat::ui
