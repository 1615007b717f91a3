// Per-thread message queues: posting, sending across threads, retrieval with
// filters, timers and the thread-level parts of painting.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/script.h"
#include "platform/thread.h"
#include "ui/ui_internal.h"

namespace plat::ui {
namespace {

// Like the head unit's OS, a queue holds at most this many posted messages; a
// post beyond it fails instead of letting a stalled thread exhaust memory.
constexpr size_t kMaxPosted = 10000;
// wParam of a thread call, so that a stray post of the same number runs nothing.
constexpr WPARAM kThreadCallTag = 0x7CA11;

struct Globals {
  std::mutex mu;
  std::map<uint32_t, std::shared_ptr<Window>> windows;
  std::map<uint32_t, std::weak_ptr<ThreadQueue>> threads;  // by thread id
  uintptr_t next_thread_timer = 0x7F00;
};

Globals& g() {
  // Never destroyed: helper threads may still use it while the process exits.
  static Globals* globals = new Globals;
  return *globals;
}

uint32_t own_thread_id() {
  uint32_t id = plat::current_thread_id();
  if (id == 0) id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    std::lock_guard<std::mutex> lock(g().mu);
    queue->alive = false;
    auto it = g().threads.find(queue->thread_id);
    if (it != g().threads.end() && it->second.lock() == queue) g().threads.erase(it);
    // Senders still waiting for this thread get a failure instead of hanging.
    for (auto& call : queue->incoming) {
      call->failed = true;
      finish_call(call);
    }
    queue->incoming.clear();
  }
};

thread_local QueueHolder t_queue;

bool in_range(UINT m, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return m >= first && m <= last;
}

bool is_descendant(HWND ancestor, HWND hwnd) {
  for (int depth = 0; hwnd && depth < 64; ++depth) {
    if (hwnd == ancestor) return true;
    auto w = find_local(hwnd);
    if (!w) return false;
    hwnd = w->parent;
  }
  return false;
}

// hwnd filter: null any; (HWND)-1 thread messages only; else the window and its children.
bool hwnd_matches(HWND msg_hwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(~uintptr_t{0})) return msg_hwnd == nullptr;
  return msg_hwnd && is_descendant(filter, msg_hwnd);
}

// A function handed to a window's thread by call_on_window_thread: it runs in
// place of the window procedure, so no window sees the message.
struct ThreadCall {
  void (*fn)(void*);
  void* ctx;
};

UINT thread_call_message() {
  static const UINT id = RegisterWindowMessage(u"plat.ThreadCall");
  return id;
}

LRESULT run_proc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == thread_call_message() && wp == kThreadCallTag) {
    auto* call = reinterpret_cast<ThreadCall*>(lp);
    call->fn(call->ctx);
    return 1;
  }
  return proc ? proc(hwnd, msg, wp, lp) : 0;
}

// Runs a call sent to this thread. Entered and left with the lock held.
void deliver(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& me,
             const std::shared_ptr<SentCall>& call) {
  if (call->abandoned) return;
  call->started = true;
  auto w = find_local(call->hwnd);
  if (!w) {
    call->failed = true;
    finish_call(call);
    return;
  }
  WNDPROC proc = w->proc;
  me->handling.push_back(call);
  lock.unlock();
  LRESULT r = run_proc(proc, call->hwnd, call->msg, call->wparam, call->lparam);
  lock.lock();
  me->handling.pop_back();
  if (!call->done) {
    call->result = r;
    call->done = true;
  }
  finish_call(call);
}

// Milliseconds until the earliest timer of the queue is due (0 when one is due),
// or -1 without timers. Caller holds the lock.
int64_t ms_to_next_timer(const ThreadQueue& q, uint32_t now) {
  int64_t best = -1;
  for (const auto& t : q.timers) {
    int32_t left = static_cast<int32_t>(t.due - now);
    int64_t v = left < 0 ? 0 : left;
    if (best < 0 || v < best) best = v;
  }
  return best;
}

enum class Found { none, message, quit, bad_window };

// One pass over the sources of messages, in their order of priority: sent
// messages (delivered here), posted messages, quit, paint, timers.
Found take_one(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& me, MSG* out, HWND filter,
               UINT first, UINT last, bool remove) {
  for (;;) {
    while (!me->incoming.empty()) {
      auto call = me->incoming.front();
      me->incoming.pop_front();
      deliver(lock, me, call);
    }
    if (filter && filter != reinterpret_cast<HWND>(~uintptr_t{0}) && !find_local(filter)) return Found::bad_window;
    for (auto it = me->posted.begin(); it != me->posted.end(); ++it) {
      if (!in_range(it->message, first, last) || !hwnd_matches(it->hwnd, filter)) continue;
      if (it->hwnd && !find_local(it->hwnd)) continue;  // its window is gone
      *out = *it;
      if (remove) me->posted.erase(it);
      return Found::message;
    }
    if (me->quit && in_range(WM_QUIT, first, last)) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(me->quit_code);
      out->time = plat::tick_count();
      if (remove) me->quit = false;
      return Found::quit;
    }
    if (in_range(WM_PAINT, first, last)) {
      for (auto& [serial, w] : g().windows) {
        if (w->queue != me || w->destroyed || !w->needs_paint || !w->visible) continue;
        if (!hwnd_matches(w->handle, filter)) continue;
        *out = MSG{};
        out->hwnd = w->handle;
        out->message = WM_PAINT;
        out->time = plat::tick_count();
        return Found::message;
      }
    }
    if (in_range(WM_TIMER, first, last) && !me->timers.empty()) {
      const uint32_t now = plat::tick_count();
      for (auto& t : me->timers) {
        if (static_cast<int32_t>(now - t.due) < 0 || !hwnd_matches(t.hwnd, filter)) continue;
        *out = MSG{};
        out->hwnd = t.hwnd;
        out->message = WM_TIMER;
        out->wParam = t.id;
        out->lParam = reinterpret_cast<LPARAM>(t.proc);
        out->time = now;
        if (remove) t.due = now + t.interval;
        return Found::message;
      }
    }
    if (!me->incoming.empty()) continue;  // a send arrived while we looked
    return Found::none;
  }
}

// Waits on the queue's condition for at most the time until the next timer;
// polls while the fake clock runs (it moves without waking anyone) and while the
// display thread must pump window-system events.
// Wakes the queue's thread: its condition, and the window system's wait when
// it is the window's thread.
void wake(ThreadQueue& q) {
  q.cv.notify_all();
  if (q.display_thread) display_wake();
}

void wait_some(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& me, int64_t limit_ms) {
  int64_t ms = ms_to_next_timer(*me, plat::tick_count());
  if (limit_ms >= 0 && (ms < 0 || limit_ms < ms)) ms = limit_ms;
  // The window's thread sleeps in the window system's own wait: its events and
  // the wakes of posted messages, timers and frames end it.
  if (!plat::fake_clock_installed() && me->display_thread && display_interactive()) {
    lock.unlock();
    const bool waited = display_wait(ms);
    lock.lock();
    if (waited) return;
  }
  const bool poll = plat::fake_clock_installed() || (me->display_thread && display_interactive());
  if (poll && (ms < 0 || ms > 5)) ms = 5;
  if (ms < 0) {
    me->cv.wait(lock);
  } else {
    me->cv.wait_for(lock, std::chrono::milliseconds(ms));
  }
}

// Pumps window-system input on the display thread; the lock is dropped meanwhile.
bool pump_display(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& me) {
  if (!me->display_thread || !display_interactive()) return false;
  lock.unlock();
  bool any = display_pump();
  lock.lock();
  return any;
}

int retrieve(MSG* msg, HWND hwnd, UINT first, UINT last, bool wait, bool remove) {
  auto me = current_queue();
  std::unique_lock<std::mutex> lock(g().mu);
  MSG tmp;
  for (;;) {
    pump_display(lock, me);
    Found f = take_one(lock, me, &tmp, hwnd, first, last, remove);
    if (f == Found::message || f == Found::quit) {
      if (msg) *msg = tmp;
      return f == Found::quit ? 0 : 1;
    }
    if (f == Found::bad_window) {
      if (msg) *msg = MSG{};
      return -1;
    }
    if (!wait) return -2;
    wait_some(lock, me, -1);
  }
}

}  // namespace

std::mutex& mu() { return g().mu; }
std::map<uint32_t, std::shared_ptr<Window>>& windows() { return g().windows; }

std::shared_ptr<ThreadQueue> current_queue() {
  if (!t_queue.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->thread_id = own_thread_id();
    std::lock_guard<std::mutex> lock(g().mu);
    g().threads[q->thread_id] = q;
    t_queue.queue = q;
  }
  return t_queue.queue;
}

void finish_call(const std::shared_ptr<SentCall>& call) {
  if (call->waiter) wake(*call->waiter);
}

bool wait_for_call(std::unique_lock<std::mutex>& lock, const std::shared_ptr<ThreadQueue>& me,
                   const std::shared_ptr<SentCall>& call, uint32_t timeout_ms, const std::atomic<bool>* give_up) {
  const uint32_t start = plat::tick_count();
  for (;;) {
    if (call->done || call->failed) break;
    if (give_up && give_up->load()) {
      call->abandoned = true;
      return false;
    }
    if (!me->incoming.empty()) {
      auto in = me->incoming.front();
      me->incoming.pop_front();
      deliver(lock, me, in);
      continue;
    }
    int64_t left = -1;
    if (timeout_ms != 0xFFFFFFFFu) {
      const uint32_t elapsed = plat::tick_count() - start;
      if (elapsed >= timeout_ms) {
        call->abandoned = true;
        return false;
      }
      left = timeout_ms - elapsed;
    }
    if (left < 0 || left > 50) left = 50;  // re-check liveness now and then
    const bool poll = plat::fake_clock_installed() || give_up != nullptr;
    me->cv.wait_for(lock, std::chrono::milliseconds(poll ? std::min<int64_t>(left, 5) : left));
  }
  return call->done && !call->failed;
}

// A message to send to `hwnd`, answered to the queue `waiter`.
std::shared_ptr<SentCall> new_call(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, std::shared_ptr<ThreadQueue> waiter) {
  auto call = std::make_shared<SentCall>();
  call->hwnd = hwnd;
  call->msg = msg;
  call->wparam = wp;
  call->lparam = lp;
  call->waiter = std::move(waiter);
  return call;
}

bool send_local(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, uint32_t timeout_ms, LRESULT* result,
                const std::atomic<bool>* give_up) {
  auto me = current_queue();
  std::unique_lock<std::mutex> lock(g().mu);
  auto w = find_local(hwnd);
  if (!w) return false;
  if (w->queue == me) {
    WNDPROC proc = w->proc;
    lock.unlock();
    LRESULT r = run_proc(proc, hwnd, msg, wp, lp);
    if (result) *result = r;
    return true;
  }
  if (!w->queue || !w->queue->alive) return false;
  auto call = new_call(hwnd, msg, wp, lp, me);
  w->queue->incoming.push_back(call);
  wake(*w->queue);
  if (!wait_for_call(lock, me, call, timeout_ms, give_up)) return false;
  if (result) *result = call->result;
  return true;
}

bool local_post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard<std::mutex> lock(g().mu);
  auto w = find_local(hwnd);
  if (!w || !w->queue || !w->queue->alive || w->queue->posted.size() >= kMaxPosted) return false;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = plat::tick_count();
  w->queue->posted.push_back(m);
  wake(*w->queue);
  return true;
}

void local_broadcast_post(UINT msg, WPARAM wp, LPARAM lp) {
  std::vector<HWND> targets;
  {
    std::lock_guard<std::mutex> lock(g().mu);
    for (auto& w : local_top_levels()) targets.push_back(w->handle);
  }
  for (HWND h : targets) local_post(h, msg, wp, lp);
}

}  // namespace plat::ui

namespace plat {
using namespace plat::ui;

int GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  int r = retrieve(msg, hwnd, first, last, true, true);
  return r < 0 ? 0 : r;
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  int r = retrieve(msg, hwnd, first, last, false, (remove & PM_REMOVE) != 0);
  return r == 0 || r == 1;
}

bool WaitMessage(uint32_t timeout_ms) {
  auto me = current_queue();
  std::unique_lock<std::mutex> lock(g().mu);
  const uint32_t start = plat::tick_count();
  MSG tmp;
  for (;;) {
    pump_display(lock, me);
    if (take_one(lock, me, &tmp, nullptr, 0, 0, false) != Found::none) return true;
    int64_t left = -1;
    if (timeout_ms != 0xFFFFFFFFu) {
      const uint32_t elapsed = plat::tick_count() - start;
      if (elapsed >= timeout_ms) return false;
      left = timeout_ms - elapsed;
    }
    wait_some(lock, me, left);
  }
}

bool TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return false;
  const UINT vk = static_cast<UINT>(msg->wParam);
  char16_t ch = 0;
  if (vk >= '0' && vk <= '9') ch = static_cast<char16_t>(vk);
  else if (vk >= 'A' && vk <= 'Z') ch = static_cast<char16_t>(vk - 'A' + 'a');
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB)
    ch = static_cast<char16_t>(vk);
  if (!ch) return false;
  std::lock_guard<std::mutex> lock(g().mu);
  auto me = t_queue.queue;
  if (!me) return false;
  MSG m = *msg;
  m.message = WM_CHAR;
  m.wParam = ch;
  me->posted.push_back(m);
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, plat::tick_count());
    return 0;
  }
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::mutex> lock(g().mu);
    auto w = find_local(msg->hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    local_broadcast_post(msg, wParam, lParam);
    ipc_broadcast_post(msg, wParam, lParam);
    return true;
  }
  if (!hwnd) return PostThreadMessage(message_thread_id(), msg, wParam, lParam);
  if (is_local_handle(hwnd)) return local_post(hwnd, msg, wParam, lParam);
  return ipc_post(hwnd, msg, wParam, lParam);
}

bool PostThreadMessage(uint32_t thread_id, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (thread_id == message_thread_id()) current_queue();
  std::lock_guard<std::mutex> lock(g().mu);
  auto it = g().threads.find(thread_id);
  if (it == g().threads.end()) return false;
  auto q = it->second.lock();
  if (!q || !q->alive || q->posted.size() >= kMaxPosted) return false;
  MSG m;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = plat::tick_count();
  q->posted.push_back(m);
  wake(*q);
  return true;
}

void PostQuitMessage(int exit_code) {
  auto me = current_queue();
  std::lock_guard<std::mutex> lock(g().mu);
  me->quit = true;
  me->quit_code = exit_code;
  wake(*me);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  SendMessageTimeout(hwnd, msg, wParam, lParam, SMTO_NORMAL, 0xFFFFFFFFu, &r);
  return r;
}

bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/, uint32_t timeout_ms,
                        LRESULT* result) {
  if (result) *result = 0;
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      std::lock_guard<std::mutex> lock(g().mu);
      for (auto& w : local_top_levels()) targets.push_back(w->handle);
    }
    for (HWND h : targets) send_local(h, msg, wParam, lParam, timeout_ms, nullptr);
    // Pointers mean nothing in another process: only plain values are broadcast.
    if (msg != WM_COPYDATA) ipc_broadcast_send(msg, wParam, lParam, timeout_ms == 0xFFFFFFFFu ? 5000 : timeout_ms);
    return true;
  }
  if (!hwnd) return false;
  if (is_local_handle(hwnd)) return send_local(hwnd, msg, wParam, lParam, timeout_ms, result);

  auto me = current_queue();
  auto call = new_call(hwnd, msg, wParam, lParam, me);
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || (cds->cbData && !cds->lpData)) return false;
    call->copy_tag = cds->dwData;
    const auto* p = static_cast<const uint8_t*>(cds->lpData);
    call->copy_data.assign(p, p + cds->cbData);
  }
  ipc_send_async(call, timeout_ms);
  std::unique_lock<std::mutex> lock(g().mu);
  if (!wait_for_call(lock, me, call, timeout_ms)) return false;
  if (result) *result = call->result;
  return true;
}

bool SendMessageTimeoutUnless(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t timeout_ms,
                              const std::atomic<bool>& give_up, LRESULT* result) {
  if (result) *result = 0;
  if (give_up.load() || !hwnd || hwnd == HWND_BROADCAST || !is_local_handle(hwnd)) return false;
  return send_local(hwnd, msg, wParam, lParam, timeout_ms, result, &give_up);
}

bool InSendMessage() {
  std::lock_guard<std::mutex> lock(g().mu);
  auto me = t_queue.queue;
  return me && !me->handling.empty();
}

bool ReplyMessage(LRESULT result) {
  std::lock_guard<std::mutex> lock(g().mu);
  auto me = t_queue.queue;
  if (!me || me->handling.empty()) return false;
  auto call = me->handling.back();
  if (call->done) return false;
  call->result = result;
  call->done = true;
  finish_call(call);
  return true;
}

uint32_t message_thread_id() { return own_thread_id(); }

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT ms, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    std::lock_guard<std::mutex> lock(g().mu);
    auto w = find_local(hwnd);
    if (!w) return 0;
    q = w->queue;
  } else {
    q = current_queue();
  }
  std::lock_guard<std::mutex> lock(g().mu);
  if (!q || !q->alive) return 0;
  if (ms == 0) ms = 1;
  Timer* t = nullptr;
  for (auto& e : q->timers)
    if (e.hwnd == hwnd && e.id == id && (hwnd || id)) t = &e;
  if (!t) {
    if (!hwnd && id == 0) id = ++g().next_thread_timer;
    q->timers.push_back(Timer{});
    t = &q->timers.back();
  }
  t->hwnd = hwnd;
  t->id = id;
  t->interval = ms;
  t->due = plat::tick_count() + ms;
  t->proc = proc;
  wake(*q);
  return id ? id : 1;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  std::shared_ptr<ThreadQueue> q;
  std::lock_guard<std::mutex> lock(g().mu);
  if (hwnd) {
    auto w = find_local(hwnd);
    if (!w) return false;
    q = w->queue;
  } else {
    q = t_queue.queue;
  }
  if (!q) return false;
  auto before = q->timers.size();
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                  q->timers.end());
  return q->timers.size() != before;
}

}  // namespace plat

namespace plat {

bool message_posted(UINT msg) {
  std::lock_guard<std::mutex> lock(g().mu);
  for (const auto& [id, weak] : g().threads) {
    const std::shared_ptr<ui::ThreadQueue> q = weak.lock();
    if (!q) continue;
    for (const MSG& m : q->posted)
      if (m.message == msg) return true;
  }
  return false;
}

bool call_on_window_thread(HWND hwnd, void (*fn)(void*), void* ctx) {
  if (!fn || !hwnd || !ui::is_local_handle(hwnd)) return false;
  ui::ThreadCall call{fn, ctx};
  // No time-out: the caller's record must outlive the call.
  return ui::send_local(hwnd, ui::thread_call_message(), ui::kThreadCallTag, reinterpret_cast<LPARAM>(&call),
                        0xFFFFFFFFu, nullptr);
}

}  // namespace plat
