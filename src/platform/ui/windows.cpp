// Window classes, windows, Z order, foreground, lookup and paint invalidation.
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "platform/clock.h"
#include "ui/ui_internal.h"

namespace plat::ui {
namespace {

// Guarded by mu(), like the window map. Both Z counters start at the same middle value: raising a
// window takes the next number up from z_counter, and lowering one takes the next number down from
// z_bottom. The two ranges move apart and never meet, and the unsigned Z has room below.
struct WindowGlobals {
  std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  // RegisterClass hands out 0xC000 up to 0xFFFE and then refuses. An atom is not given out again
  // after its class is unregistered.
  ATOM next_atom = 0xC000;
  // Raised before use, so the first window gets serial 1. Serials are not reused, so the handle of
  // a destroyed window never comes to name a newer one in the same process.
  uint32_t next_serial = 0;
  uint64_t z_counter = uint64_t{1} << 40;
  uint64_t z_bottom = uint64_t{1} << 40;
  HWND local_foreground = nullptr;
};

// Created on first use and never deleted, so threads still running while the process exits can use
// it. The caller holds mu() for every access to its fields.
WindowGlobals& wg() {
  static WindowGlobals* globals = new WindowGlobals;
  return *globals;
}

// Each thread has its own focus window. The handle may outlive its window when another thread
// destroys it, so GetFocus checks it again before returning it.
thread_local HWND t_focus = nullptr;

// Folds A to Z only; every other character must match exactly. The result is the key of the class
// map, so registering, finding and removing a class all have to go through it.
std::u16string lower(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return r;
}

// The process id fills the upper 32 bits and the serial sits above four zero bits. Process 0x1234
// with serial 3 gives 0x0000123400000030, from which any process can read the owner and find_local
// can take the serial back out.
HWND make_handle(uint32_t serial) {
  const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(getpid())) << 32) |
                     (static_cast<uint64_t>(serial) << 4);
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

// The client area is the full window size, with no border or caption taken off: a rect of
// 10,20,110,70 gives right 100 and bottom 50.
RECT client_of(const Window& w) {
  RECT r;
  r.right = w.rect.right - w.rect.left;
  r.bottom = w.rect.bottom - w.rect.top;
  return r;
}

// Signal 0 delivers nothing and only tests that the process exists. EPERM means that it exists
// under another user. Ids of 0 or less are refused first, since kill would take them as process
// groups.
bool pid_alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Adds a rectangle (client coordinates, null: all) to the update area. Caller holds mu().
void invalidate_locked(Window& w, const RECT* rect, bool erase) {
  RECT client = client_of(w);
  RECT r = client;
  // The rectangle is clipped to the client area. One that lies wholly outside adds nothing and
  // must not set needs_paint.
  if (rect && !IntersectRect(&r, rect, &client)) return;
  // The pending area is one bounding rectangle: 0,0,10,10 joined with 90,90,100,100 becomes
  // 0,0,100,100. With nothing pending, the old w.update is stale and has to be replaced, not
  // joined.
  if (w.needs_paint) {
    RECT u;
    UnionRect(&u, &w.update, &r);
    w.update = u;
  } else {
    w.update = r;
  }
  w.needs_paint = true;
  // One request to erase holds for the whole pending area, even when later calls pass false, until
  // the area is taken or validated.
  w.erase = w.erase || erase;
  // The owner may be asleep on its queue's condition, or, if it pumps the display, in
  // display_wait(), which the condition does not end. Hence the second wake-up.
  if (w.queue) {
    w.queue->cv.notify_all();
    if (w.queue->display_thread) display_wake();
  }
}

void destroy_tree(HWND hwnd);

}  // namespace

bool names_equal(const std::u16string& a, const std::u16string& b) { return lower(a) == lower(b); }

std::u16string to_u16(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Compares the process part only, so true does not mean that the window still exists; find_local
// answers that. A null handle has process part 0 and is not local.
bool is_local_handle(HWND hwnd) { return handle_pid(hwnd) == getpid(); }

pid_t handle_pid(HWND hwnd) {
  return static_cast<pid_t>(static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hwnd)) >> 32));
}

std::shared_ptr<Window> find_local(HWND hwnd) {
  const uint64_t v = reinterpret_cast<uintptr_t>(hwnd);
  // Handles made here have their low four bits clear, so a value with any of them set is refused,
  // as is a handle of another process. Null fails the process test, which lets callers pass an
  // empty parent or focus handle.
  if ((v & 0xF) != 0 || static_cast<pid_t>(v >> 32) != getpid()) return nullptr;
  auto it = windows().find(static_cast<uint32_t>((v & 0xFFFFFFFFu) >> 4));
  if (it == windows().end() || it->second->destroyed) return nullptr;
  return it->second;
}

RECT screen_rect(const Window& w) {
  RECT r = w.rect;
  // Each rect is relative to its parent's top left corner. A child at 5,5 in a parent at 100,50
  // starts at 105,55 on the screen. The walk ends at a top-level window or at a parent that is no
  // longer live.
  for (auto p = find_local(w.parent); p; p = find_local(p->parent)) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  return r;
}

// The returned pointers keep the windows in memory, but their fields are still guarded by mu(), so
// the caller keeps the lock while it reads them.
std::vector<std::shared_ptr<Window>> local_top_levels() {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& [serial, w] : windows())
    if (!w->destroyed && !w->parent) out.push_back(w);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->z > b->z; });
  return out;
}

// A null class or title matches anything. Class names ignore ASCII case while titles must match
// exactly. The topmost match wins, and hidden windows count too.
HWND local_find(const std::u16string* cls, const std::u16string* title) {
  std::lock_guard<std::mutex> lock(mu());
  for (auto& w : local_top_levels()) {
    if (cls && !names_equal(w->cls->name, *cls)) continue;
    if (title && w->title != *title) continue;
    return w->handle;
  }
  return nullptr;
}

// Returns handles and not pointers, so the caller can work through the list without the lock; a
// window may be gone by the time its handle is used.
std::vector<HWND> local_enum() {
  std::lock_guard<std::mutex> lock(mu());
  std::vector<HWND> out;
  for (auto& w : local_top_levels()) out.push_back(w->handle);
  return out;
}

// Returns whether the window was visible before, not whether the call worked: false may mean an
// unknown handle or a window that was hidden.
bool local_show(HWND hwnd, int cmd) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  const bool was = w->visible;
  // Every command other than hiding and minimizing counts as showing; there are no separate
  // minimized or maximized states.
  const bool show = !(cmd == SW_HIDE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED);
  w->visible = show;
  // Only the change from hidden to visible asks for a full repaint; showing a visible window again
  // leaves its update area alone.
  if (show && !was) invalidate_locked(*w, nullptr, true);
  // The two no-activate commands show the window where it stands in the Z order, and a child's Z
  // is not touched here.
  if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && !w->parent) w->z = ++wg().z_counter;
  if (!show && was) screen_dirty();
  return was;
}

namespace {
// The caller must not hold mu(): this function locks it, and sending a message can run a window
// procedure that locks it again.
void notify_activation(HWND target, int state, HWND other) {
  bool own_thread = false;
  auto me = current_queue();
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(target);
    own_thread = w && w->queue == me;
  }
  if (own_thread) SendMessage(target, WM_ACTIVATE, static_cast<WPARAM>(state), reinterpret_cast<LPARAM>(other));
  else PostMessage(target, WM_ACTIVATE, static_cast<WPARAM>(state), reinterpret_cast<LPARAM>(other));
}
}  // namespace

// Raises the window, records it locally and in the session's shared record, then tells the old and
// the new foreground windows. The lock covers only the local state, because notify_activation
// takes it again.
bool local_set_foreground(HWND hwnd) {
  HWND old = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(hwnd);
    if (!w) return false;
    w->z = ++wg().z_counter;
    old = wg().local_foreground;
    wg().local_foreground = hwnd;
  }
  const uint64_t shared = ipc_read_foreground();
  // The shared record wins over the local one, since the last foreground window may belong to
  // another process. Its deactivation is then posted to that process.
  if (shared) old = reinterpret_cast<HWND>(static_cast<uintptr_t>(shared));
  ipc_write_foreground(reinterpret_cast<uintptr_t>(hwnd));
  // Sent to windows of the calling thread, posted to any other: the caller may
  // be a transport thread that must not wait for the window's thread.
  if (old != hwnd) {
    // The old window hears of its deactivation before the new one is activated, and each gets the
    // other's handle. Setting the current foreground window again sends neither message but still
    // raises it.
    if (old) notify_activation(old, WA_INACTIVE, hwnd);
    notify_activation(hwnd, WA_ACTIVE, old);
  }
  display_raise();
  return true;
}

namespace {

// Destroys the children first, then the window. The child handles are collected under the lock and
// handled after its release, since every WM_DESTROY runs a window procedure that may call back
// into these services.
void destroy_tree(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> lock(mu());
    for (auto& [serial, w] : windows())
      if (!w->destroyed && w->parent == hwnd) children.push_back(w->handle);
  }
  for (HWND c : children) destroy_tree(c);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::shared_ptr<Window> w;
  {
    std::lock_guard<std::mutex> lock(mu());
    // Looked up again because the WM_DESTROY handler may itself have destroyed the window; the
    // rest must run once, or the class count would drop twice.
    w = find_local(hwnd);
    if (!w) return;
    w->destroyed = true;
    // UnregisterClass refuses a class while this count is above 0.
    if (w->cls) w->cls->windows--;
    auto& q = *w->queue;
    // Timers and posted messages for the window go with it, so the owner's queue does not deliver
    // them to a dead handle.
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   q.posted.end());
    // The map lets go of the window here; the local pointer w keeps it in memory for the
    // visibility test at the end.
    windows().erase(w->serial);
    if (wg().local_foreground == hwnd) wg().local_foreground = nullptr;
    if (t_focus == hwnd) t_focus = nullptr;
    q.cv.notify_all();
    if (q.display_thread) display_wake();
  }
  // The shared record is cleared only if it still names this window, so that another window's
  // later claim is kept.
  if (ipc_read_foreground() == reinterpret_cast<uintptr_t>(hwnd)) ipc_write_foreground(0);
  if (w->visible) screen_dirty();
}

}  // namespace
}  // namespace plat::ui

namespace plat {
using namespace plat::ui;

// Returns 0 on any refusal, including a name that is already registered in another case: "Main"
// and "MAIN" are the same class.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !wc->lpszClassName[0]) return 0;
  if (wc->cbWndExtra < 0 || wc->cbWndExtra > 1024 || wc->cbClsExtra < 0) return 0;
  std::lock_guard<std::mutex> lock(mu());
  // The name is copied into the class, which lets the caller's pointers be cleared in the stored
  // structure below.
  const std::u16string name = wc->lpszClassName;
  const std::u16string key = lower(name);
  if (wg().classes.count(key)) return 0;
  if (wg().next_atom == 0xFFFF) return 0;
  auto cls = std::make_shared<WindowClass>();
  cls->wc = *wc;
  cls->name = name;
  cls->wc.lpszClassName = nullptr;  // the caller's buffer may go away
  cls->wc.lpszMenuName = nullptr;
  cls->atom = wg().next_atom++;
  wg().classes[key] = cls;
  return cls->atom;
}

bool UnregisterClass(const char16_t* class_name, void* /*instance*/) {
  if (!class_name) return false;
  std::lock_guard<std::mutex> lock(mu());
  auto it = wg().classes.find(lower(class_name));
  // A class with live windows stays registered; destroy_tree lowers the count as each window goes.
  if (it == wg().classes.end() || it->second->windows > 0) return false;
  wg().classes.erase(it);
  return true;
}

bool GetClassInfo(void* /*instance*/, const char16_t* class_name, WNDCLASS* out) {
  if (!class_name || !out) return false;
  std::lock_guard<std::mutex> lock(mu());
  auto it = wg().classes.find(lower(class_name));
  if (it == wg().classes.end()) return false;
  *out = it->second->wc;
  // Points into the class's own copy of the name, so it is good only while the class stays
  // registered.
  out->lpszClassName = it->second->name.c_str();
  return true;
}

HWND CreateWindowEx(uint32_t ex_style, const char16_t* class_name, const char16_t* title, uint32_t style, int x,
                    int y, int width, int height, HWND parent, void* menu, void* instance, void* param) {
  if (!class_name) return nullptr;
  auto queue = current_queue();
  auto w = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> lock(mu());
    auto it = wg().classes.find(lower(class_name));
    if (it == wg().classes.end()) return nullptr;
    // A parent has to be a live window of this process; a handle from another process makes the
    // creation fail.
    if (parent && !find_local(parent)) return nullptr;
    // Keeps the serial within its part of the handle: the largest, 2^27, shifted left by four is
    // 2^31 and still fits in the lower 32 bits.
    if (wg().next_serial >= (1u << 27)) return nullptr;
    w->serial = ++wg().next_serial;
    w->handle = make_handle(w->serial);
    w->cls = it->second;
    // Each window has its own copy of the procedure, so replacing it through SetWindowLongPtr
    // affects neither the class nor its other windows.
    w->proc = it->second->wc.lpfnWndProc;
    w->title = to_u16(title);
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT) width = screen_width();
    if (height == CW_USEDEFAULT) height = screen_height();
    x = clampc(x), y = clampc(y);
    // With the origin within 2^24 and the extents within 2^20, x + width cannot overflow an int.
    // Negative extents become 0.
    width = std::clamp(width, 0, 1 << 20), height = std::clamp(height, 0, 1 << 20);
    w->rect = RECT{x, y, x + width, y + height};
    w->style = style;
    w->ex_style = ex_style;
    w->parent = parent;
    w->instance = instance;
    w->id = reinterpret_cast<intptr_t>(menu);
    // Extra bytes are kept as 8-byte cells, rounded up: cbWndExtra 12 gives (12 + 7) / 8 = 2
    // cells, reached at offsets 0 and 8.
    w->extra.assign(static_cast<size_t>((it->second->wc.cbWndExtra + 7) / 8), 0);
    w->queue = queue;
    w->z = ++wg().z_counter;
    it->second->windows++;
    // The window has to be in the map before WM_CREATE is sent, as the handler may already use its
    // handle with the other calls.
    windows()[w->serial] = w;
    // With an interactive display, a thread that creates a top-level window becomes one that pumps
    // the window-system events.
    if (!parent && display_interactive()) queue->display_thread = true;
  }
  HWND h = w->handle;
  if (!parent) ipc_start_listener();

  // Carries the position and size after defaults and clamping, so WM_CREATE sees what the window
  // really got.
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = style;
  cs.lpszName = title;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  // The head unit's window system has no non-client messages: WM_CREATE only.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (style & WS_VISIBLE) {
    {
      std::lock_guard<std::mutex> lock(mu());
      // The WM_CREATE handler may have destroyed the window, so it is looked up again. Until this
      // point it stays hidden even if the style asks for WS_VISIBLE.
      if (auto live = find_local(h)) {
        live->visible = true;
        invalidate_locked(*live, nullptr, true);
      }
    }
    if (!parent && !(ex_style & 0x08000000u /* no-activate */)) local_set_foreground(h);
  }
  // The activation messages run handlers too, so the handle is returned only if the window has
  // survived them.
  return IsWindow(h) ? h : nullptr;
}

bool DestroyWindow(HWND hwnd) {
  auto me = current_queue();
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(hwnd);
    // Only the owning thread destroys a window; once that thread has ended
    // any thread may, or the window and its class would stay for good.
    if (!w || (w->queue != me && w->queue && w->queue->alive)) return false;
  }
  destroy_tree(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) {
  if (!hwnd || hwnd == HWND_BROADCAST) return false;
  if (is_local_handle(hwnd)) {
    std::lock_guard<std::mutex> lock(mu());
    return find_local(hwnd) != nullptr;
  }
  // The owning process is asked. An unreachable peer gives -1, which reads as "no window".
  return ipc_window_op(hwnd, 1, 0) == 1;
}

bool IsWindowVisible(HWND hwnd) {
  if (is_local_handle(hwnd)) {
    std::lock_guard<std::mutex> lock(mu());
    // A window counts as visible only if it and all its parents are. A hidden parent, or a parent
    // that cannot be found, makes the answer false.
    for (auto w = find_local(hwnd); w; w = find_local(w->parent)) {
      if (!w->visible) return false;
      if (!w->parent) return true;
    }
    return false;
  }
  return ipc_window_op(hwnd, 4, 0) == 1;
}

bool ShowWindow(HWND hwnd, int cmd) {
  if (!hwnd) return false;
  if (is_local_handle(hwnd)) return local_show(hwnd, cmd);
  return ipc_window_op(hwnd, 2, cmd) == 1;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  bool moved = false, sized = false;
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(hwnd);
    if (!w) return false;
    // The parameters themselves are clamped, so the messages sent below report the values that
    // were stored.
    x = clampc(x), y = clampc(y);
    width = std::clamp(width, 0, 1 << 20), height = std::clamp(height, 0, 1 << 20);
    RECT r{x, y, x + width, y + height};
    moved = r.left != w->rect.left || r.top != w->rect.top;
    sized = (r.right - r.left) != (w->rect.right - w->rect.left) || (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    if (repaint && w->visible) invalidate_locked(*w, nullptr, true);
  }
  // Sent after the lock is released and even when nothing changed, while WM_MOVE and WM_SIZE go
  // out only for a real change. Their lParam packs two 16-bit halves: 800 by 480 travels as
  // 0x01E00320.
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, 0);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  if (sized) SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(width, height));
  return true;
}

bool SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  RECT r;
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(hwnd);
    if (!w) return false;
    // The bottom request takes a number below all earlier ones. The topmost and not-topmost
    // requests act like a plain raise, as there is no separate topmost layer. An insert_after that
    // is not a live local window leaves the Z as it was.
    if (!(flags & SWP_NOZORDER)) {
      if (insert_after == HWND_BOTTOM) w->z = --wg().z_bottom;
      else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST)
        w->z = ++wg().z_counter;
      else if (auto other = find_local(insert_after)) w->z = other->z - 1;
    }
    r = w->rect;
    if (flags & SWP_SHOWWINDOW && !w->visible) {
      w->visible = true;
      invalidate_locked(*w, nullptr, true);
    }
    if (flags & SWP_HIDEWINDOW) w->visible = false;
  }
  // The parts that the flags say to keep are filled from the current rect. With SWP_NOMOVE, cx 200
  // and cy 100, a window at 10,10 is passed on as 10,10,200,100.
  int nx = (flags & SWP_NOMOVE) ? r.left : x, ny = (flags & SWP_NOMOVE) ? r.top : y;
  int nw = (flags & SWP_NOSIZE) ? r.right - r.left : cx, nh = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
  // MoveWindow sends WM_WINDOWPOSCHANGED itself, so the line below is only for calls that change
  // neither position nor size.
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) return MoveWindow(hwnd, nx, ny, nw, nh, !(flags & SWP_NOREDRAW));
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, 0);
  return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return false;
  // Only a real handle of another process is worth a request to its owner; null and the broadcast
  // handle go on to the local lookup and fail there.
  if (hwnd && hwnd != HWND_BROADCAST && !is_local_handle(hwnd)) return ipc_window_op(hwnd, 6, 0, rect) == 1;
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  *rect = screen_rect(*w);
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return false;
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  *rect = client_of(*w);
  return true;
}

// Changes the Z order only: no activation messages, no foreground record and no repaint request
// for a local window.
bool BringWindowToTop(HWND hwnd) {
  if (!is_local_handle(hwnd)) return ipc_window_op(hwnd, 5, 0) == 1;
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  w->z = ++wg().z_counter;
  return true;
}

bool SetForegroundWindow(HWND hwnd) {
  // Bit 0 is dropped before the handle is used. Handles made here have it clear, so one ending in
  // 0x31 names the same window as the one ending in 0x30.
  hwnd = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~uintptr_t{1});
  if (!hwnd) return false;
  if (is_local_handle(hwnd)) return local_set_foreground(hwnd);
  return ipc_window_op(hwnd, 3, 0) == 1;
}

HWND GetForegroundWindow() {
  HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(ipc_read_foreground()));
  // With no shared record, the answer comes from this process's own last foreground window.
  if (!h) {
    std::lock_guard<std::mutex> lock(mu());
    h = wg().local_foreground;
    return find_local(h) ? h : nullptr;
  }
  if (is_local_handle(h)) {
    std::lock_guard<std::mutex> lock(mu());
    return find_local(h) ? h : nullptr;
  }
  // For another process's window only the process is tested, without asking it, so the window
  // itself may already be gone.
  return pid_alive(handle_pid(h)) ? h : nullptr;
}

HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  return w ? w->parent : nullptr;
}

// Returns the previous focus window. Null means either that there was none or that hwnd is not a
// live window of this process, in which case the focus stays put.
HWND SetFocus(HWND hwnd) {
  HWND old = t_focus;
  {
    std::lock_guard<std::mutex> lock(mu());
    if (hwnd && !find_local(hwnd)) return nullptr;
  }
  // Set before the messages go out, so a handler that calls GetFocus already sees the new window.
  t_focus = hwnd;
  if (old && old != hwnd) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && old != hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> lock(mu());
  return find_local(t_focus) ? t_focus : nullptr;
}

// Returns whether the window was disabled before the call; WM_ENABLE is sent only if the state
// really changes.
bool EnableWindow(HWND hwnd, bool enable) {
  bool was_disabled = false;
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(hwnd);
    if (!w) return false;
    was_disabled = !w->enabled;
    if (w->enabled == enable) return was_disabled;
    w->enabled = enable;
  }
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  return w && w->enabled;
}

bool SetWindowText(HWND hwnd, const char16_t* text) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  w->title = to_u16(text);
  return true;
}

int GetWindowText(HWND hwnd, char16_t* out, int max_count) {
  if (!out || max_count <= 0) return 0;
  out[0] = 0;
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return 0;
  // One place is kept for the terminator: with max_count 5 the title "Settings" comes back as
  // "Sett" and the result is 4.
  const int n = std::min<int>(static_cast<int>(w->title.size()), max_count - 1);
  std::copy(w->title.begin(), w->title.begin() + n, out);
  out[n] = 0;
  return n;
}

intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<intptr_t>(w->instance);
    case GWLP_ID: return w->id;
    // Visibility lives in its own flag and showing a window does not touch style, so the bit is
    // added here for a window that was shown later.
    case GWL_STYLE: return static_cast<intptr_t>(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<intptr_t>(w->ex_style);
    case GWLP_USERDATA: return w->user_data;
    default:
      // The index is a byte offset that must be a multiple of 8: offset 8 reads the second cell.
      // Any other offset, or one past the end, gives 0.
      if (index >= 0 && index % 8 == 0 && static_cast<size_t>(index / 8) < w->extra.size()) return w->extra[index / 8];
      return 0;
  }
}

// Returns the old value, so 0 can mean a failed call or an old value that was 0.
intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return 0;
  intptr_t old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is refused and the current one stays in place.
      if (!value) return 0;
      old = reinterpret_cast<intptr_t>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE: old = reinterpret_cast<intptr_t>(w->instance); w->instance = reinterpret_cast<void*>(value); return old;
    case GWLP_ID: old = w->id; w->id = value; return old;
    // Only the stored word changes: this does not show, hide or repaint the window.
    case GWL_STYLE:
      old = static_cast<intptr_t>(w->style);
      w->style = static_cast<uint32_t>(value);
      return old;
    case GWL_EXSTYLE: old = static_cast<intptr_t>(w->ex_style); w->ex_style = static_cast<uint32_t>(value); return old;
    case GWLP_USERDATA: old = w->user_data; w->user_data = value; return old;
    default:
      if (index >= 0 && index % 8 == 0 && static_cast<size_t>(index / 8) < w->extra.size()) {
        old = w->extra[index / 8];
        w->extra[index / 8] = value;
      }
      return old;
  }
}

uint32_t GetWindowThreadProcessId(HWND hwnd, uint32_t* pid) {
  if (pid) *pid = 0;
  if (!hwnd) return 0;
  // For another process the id comes straight out of the handle and no request is made. The thread
  // is unknown here, hence 0.
  if (!is_local_handle(hwnd)) {
    if (pid) *pid = static_cast<uint32_t>(handle_pid(hwnd));
    return 0;
  }
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return 0;
  if (pid) *pid = static_cast<uint32_t>(getpid());
  return w->queue->thread_id;
}

HWND FindWindow(const char16_t* class_name, const char16_t* title) {
  std::u16string cls = to_u16(class_name), ttl = to_u16(title);
  // A null pointer stands for "any", which differs from an empty string: an empty title matches
  // only windows without one.
  const std::u16string* pc = class_name ? &cls : nullptr;
  const std::u16string* pt = title ? &ttl : nullptr;
  if (HWND h = local_find(pc, pt)) return h;
  return ipc_find(pc, pt);
}

bool EnumWindows(WNDENUMPROC fn, LPARAM lparam) {
  if (!fn) return false;
  // The list is a snapshot and no lock is held during the callbacks, so they may create or destroy
  // windows. A listed window may be gone when its turn comes.
  std::vector<HWND> all = local_enum();
  for (HWND h : ipc_enum()) all.push_back(h);
  if (HWND fg = GetForegroundWindow()) {
    auto it = std::find(all.begin(), all.end(), fg);
    // Moves the foreground window to the front and keeps the order of the rest: A, B, C with C in
    // the foreground becomes C, A, B.
    if (it != all.end()) std::rotate(all.begin(), it, it + 1);
  }
  for (HWND h : all)
    if (!fn(h, lparam)) break;
  return true;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
  switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint takes the update area and marks it valid. Without this pair the area would stay
      // pending for a window that does not paint itself.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      RECT client;
      {
        std::lock_guard<std::mutex> lock(mu());
        auto w = find_local(hwnd);
        if (!w) return 0;
        brush = w->cls->wc.hbrBackground;
        client = client_of(*w);
      }
      // 0 tells the sender that nothing was erased. The fill itself runs after mu() is released.
      if (!brush || !wParam) return 0;
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    default: return 0;
  }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  std::lock_guard<std::mutex> lock(mu());
  // A null handle invalidates every top-level window of this process in full, and rect is ignored.
  if (!hwnd) {
    for (auto& w : local_top_levels()) invalidate_locked(*w, nullptr, erase);
    return true;
  }
  auto w = find_local(hwnd);
  if (!w) return false;
  invalidate_locked(*w, rect, erase);
  return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  if (!rect) {
    w->needs_paint = false;
    w->erase = false;
    return true;
  }
  // Only a covering rectangle validates: the update area is kept as one rectangle.
  RECT both;
  // With 0,0,50,50 pending, validating 0,0,50,40 changes nothing and the whole area stays pending.
  if (IntersectRect(&both, rect, &w->update) && both.left == w->update.left && both.top == w->update.top &&
      both.right == w->update.right && both.bottom == w->update.bottom) {
    w->needs_paint = false;
    w->erase = false;
  }
  return true;
}

bool UpdateWindow(HWND hwnd) {
  bool need = false;
  {
    std::lock_guard<std::mutex> lock(mu());
    auto w = find_local(hwnd);
    if (!w) return false;
    // A hidden window gets no WM_PAINT, but its area stays pending. For a visible one the message
    // is sent directly, not posted.
    need = w->needs_paint && w->visible;
  }
  if (need) SendMessage(hwnd, WM_PAINT, 0, 0);
  return true;
}

bool GetUpdateRect(HWND hwnd, RECT* rect, bool /*erase*/) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  if (rect) *rect = w->needs_paint ? w->update : RECT{};
  return w->needs_paint;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return screen_width();
    case SM_CYSCREEN: return screen_height();
    default: return 0;
  }
}

}  // namespace plat

// Paint bookkeeping used by BeginPaint (gdi.cpp).
namespace plat::ui {

// The update area is in client coordinates and the window rectangle in screen coordinates. Both
// are read under the same lock that clears the flags, so an invalidation that comes during
// painting starts a new pending area and is not lost.
bool take_update(HWND hwnd, RECT* update, RECT* window_rect, bool* erase) {
  std::lock_guard<std::mutex> lock(mu());
  auto w = find_local(hwnd);
  if (!w) return false;
  *update = w->needs_paint ? w->update : client_of(*w);
  *erase = w->needs_paint && w->erase;
  w->needs_paint = false;
  w->erase = false;
  *window_rect = screen_rect(*w);
  return true;
}

}  // namespace plat::ui

namespace plat::ui {

bool window_screen_rect(HWND hwnd, RECT* rect) { return GetWindowRect(hwnd, rect); }

}  // namespace plat::ui
