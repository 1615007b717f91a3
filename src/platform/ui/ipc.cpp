// Windows across processes. Every process with a top-level window listens on a
// Unix-domain socket "p<pid>.sock" in the user's runtime folder; peers connect
// to it for one request each (post, send, find, window operations, listing).
// The folder must belong to the user with mode 0700, and every connection's peer
// credentials must show the same user: anything else is refused. Wire records are
// little-endian and checked field by field before use.
//
// The same folder holds the registered-message table ("messages", guarded by
// "messages.lock") and the session's foreground window ("foreground").
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/config.h"
#include "ui/ui_internal.h"

namespace plat::ui {
namespace {

constexpr uint32_t kMagic = 0x4956414E;  // "NAVI"
constexpr uint16_t kVersion = 1;
constexpr uint32_t kMaxPayload = 4u << 20;
constexpr uint32_t kMaxCopyData = 4u << 20 >> 1;
constexpr uint32_t kMaxNameUnits = 1024;
constexpr uint32_t kMaxEnum = 65536;
constexpr uint32_t kRequestReadMs = 5000;
constexpr uint32_t kShortOpMs = 3000;

enum Kind : uint16_t {
  kPost = 1,
  kBroadcastPost = 2,
  kSend = 3,
  kBroadcastSend = 4,
  kFind = 5,
  kWindowOp = 6,
  kEnum = 7,
  kReplyBit = 0x8000,
};

// ---- little-endian record writer and checked reader ----
class Writer {
 public:
  void u8(uint8_t v) { b_.push_back(v); }
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  void i32(int32_t v) { put(static_cast<uint32_t>(v), 4); }
  void i64(int64_t v) { put(static_cast<uint64_t>(v), 8); }
  void bytes(const void* p, size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  void text(const std::u16string& s) {
    u32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) u16(c);
  }
  const std::vector<uint8_t>& data() const { return b_; }

 private:
  void put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> b_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool u8(uint8_t* v) {
    uint64_t t;
    if (!get(&t, 1)) return false;
    *v = static_cast<uint8_t>(t);
    return true;
  }
  bool u16(uint16_t* v) {
    uint64_t t;
    if (!get(&t, 2)) return false;
    *v = static_cast<uint16_t>(t);
    return true;
  }
  bool u32(uint32_t* v) {
    uint64_t t;
    if (!get(&t, 4)) return false;
    *v = static_cast<uint32_t>(t);
    return true;
  }
  bool u64(uint64_t* v) { return get(v, 8); }
  bool i32(int32_t* v) {
    uint32_t t;
    if (!u32(&t)) return false;
    *v = static_cast<int32_t>(t);
    return true;
  }
  bool i64(int64_t* v) {
    uint64_t t;
    if (!u64(&t)) return false;
    *v = static_cast<int64_t>(t);
    return true;
  }
  bool bytes(std::vector<uint8_t>* out, uint32_t n) {
    if (n > left()) return false;
    out->assign(p_ + pos_, p_ + pos_ + n);
    pos_ += n;
    return true;
  }
  bool text(std::u16string* s, uint32_t max_units) {
    uint32_t n;
    if (!u32(&n) || n > max_units || static_cast<uint64_t>(n) * 2 > left()) return false;
    s->resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t c = 0;
      u16(&c);  // the length was checked above, so this cannot fail
      (*s)[i] = static_cast<char16_t>(c);
    }
    return true;
  }
  size_t left() const { return n_ - pos_; }
  bool done() const { return pos_ == n_; }

 private:
  bool get(uint64_t* v, int n) {
    if (left() < static_cast<size_t>(n)) return false;
    uint64_t r = 0;
    for (int i = 0; i < n; ++i) r |= static_cast<uint64_t>(p_[pos_ + i]) << (8 * i);
    pos_ += n;
    *v = r;
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

uint64_t hv(HWND h) { return reinterpret_cast<uintptr_t>(h); }
HWND hw(uint64_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

bool pid_alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// ---- runtime folder ----
std::string computed_runtime_dir() {
  std::string d = plat::runtime_dir();
  if (!d.empty()) return d;
  if (const char* e = std::getenv("NAVI_RUNTIME_DIR"); e && *e) return e;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return std::string(x) + "/navi";
  return "/tmp/navi-" + std::to_string(geteuid());
}

bool folder_is_private(const std::string& d, bool report) {
  struct stat st;
  if (lstat(d.c_str(), &st) != 0) return false;
  const bool ok = S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
  if (!ok && report) {
    static std::once_flag once;
    std::call_once(once, [&] {
      std::fprintf(stderr,
                   "platform: runtime folder %s is not a private folder of this user (owner %u, mode %o); "
                   "windows stay local to the process\n",
                   d.c_str(), static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_mode & 07777));
    });
  }
  return ok;
}

std::string checked_dir() {
  std::string d = computed_runtime_dir();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.empty()) return {};
  if (mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!folder_is_private(d, true)) return {};
  return d;
}

std::string socket_path(const std::string& dir, pid_t pid) { return dir + "/p" + std::to_string(pid) + ".sock"; }

bool fill_addr(sockaddr_un* a, const std::string& path) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  if (path.size() >= sizeof a->sun_path) return false;
  std::memcpy(a->sun_path, path.c_str(), path.size());
  return true;
}

void set_timeouts(int fd, uint32_t ms) {
  timeval tv{};
  if (ms != 0xFFFFFFFFu) {
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (ms == 0) tv.tv_usec = 1000;
  }
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool peer_is_same_user(int fd, pid_t expect_pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  if (cred.uid != geteuid()) return false;
  return expect_pid == 0 || cred.pid == expect_pid;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool read_all(int fd, uint8_t* p, size_t n) {
  while (n) {
    ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool write_frame(int fd, uint16_t kind, const std::vector<uint8_t>& payload) {
  Writer h;
  h.u32(kMagic);
  h.u16(kVersion);
  h.u16(kind);
  h.u32(static_cast<uint32_t>(payload.size()));
  std::vector<uint8_t> all = h.data();
  all.insert(all.end(), payload.begin(), payload.end());
  return write_all(fd, all.data(), all.size());
}

bool read_frame(int fd, uint16_t* kind, std::vector<uint8_t>* payload) {
  uint8_t head[12];
  if (!read_all(fd, head, sizeof head)) return false;
  Reader r(head, sizeof head);
  uint32_t magic, len;
  uint16_t version;
  r.u32(&magic);
  r.u16(&version);
  r.u16(kind);
  r.u32(&len);
  if (magic != kMagic || version != kVersion || len > kMaxPayload) return false;
  payload->resize(len);
  return len == 0 || read_all(fd, payload->data(), len);
}

// One request to the process pid; the answer's payload in *reply.
bool request(pid_t pid, uint16_t kind, const Writer& w, uint32_t timeout_ms, std::vector<uint8_t>* reply) {
  const std::string dir = checked_dir();
  if (dir.empty() || pid <= 0 || pid == getpid()) return false;
  const std::string path = socket_path(dir, pid);
  sockaddr_un addr;
  if (!fill_addr(&addr, path)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  set_timeouts(fd, timeout_ms);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    close(fd);
    if ((err == ECONNREFUSED || err == ENOENT) && !pid_alive(pid)) unlink(path.c_str());
    return false;
  }
  bool ok = peer_is_same_user(fd, pid) && write_frame(fd, kind, w.data());
  uint16_t rkind = 0;
  ok = ok && read_frame(fd, &rkind, reply) && rkind == (kind | kReplyBit);
  close(fd);
  return ok;
}

std::vector<pid_t> peers() {
  std::vector<pid_t> out;
  const std::string dir = checked_dir();
  if (dir.empty()) return out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (n[0] != 'p') continue;
    char* end = nullptr;
    long pid = std::strtol(n + 1, &end, 10);
    if (end == n + 1 || std::strcmp(end, ".sock") != 0 || pid <= 0 || pid > 0x3FFFFFFF) continue;
    if (pid == getpid()) continue;
    out.push_back(static_cast<pid_t>(pid));
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// A message's request body: the message, then its two parameters.
Writer message_request(UINT msg, WPARAM wp, LPARAM lp) {
  Writer w;
  w.u32(msg);
  w.u64(wp);
  w.i64(lp);
  return w;
}

// Hands the request to every peer, each answer awaited at most wait_ms.
void broadcast(uint16_t kind, const Writer& w, uint32_t wait_ms) {
  for (pid_t pid : peers()) {
    std::vector<uint8_t> reply;
    request(pid, kind, w, wait_ms, &reply);
  }
}

// Messages that carry a pointer in this process's address space must not come
// from another process: the receiver would dereference a foreign address.
bool remote_message_allowed(UINT msg) {
  if (msg >= WM_USER) return true;
  switch (msg) {
    case WM_NULL: case WM_MOVE: case WM_SIZE: case WM_ACTIVATE: case WM_SETFOCUS: case WM_KILLFOCUS:
    case WM_ENABLE: case WM_CLOSE: case WM_SHOWWINDOW: case WM_ACTIVATEAPP: case WM_COMMAND:
    case WM_SYSCOMMAND: case WM_HIBERNATE: case WM_COPYDATA:
      return true;
    default:
      return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
  }
}

// ---- serving requests ----
void serve(int fd) {
  set_timeouts(fd, kRequestReadMs);
  uint16_t kind = 0;
  std::vector<uint8_t> payload;
  if (!read_frame(fd, &kind, &payload)) return;
  Reader r(payload.data(), payload.size());
  Writer out;
  switch (kind) {
    case kPost: {
      uint64_t h, wp;
      uint32_t msg;
      int64_t lp;
      if (!r.u64(&h) || !r.u32(&msg) || !r.u64(&wp) || !r.i64(&lp) || !r.done()) return;
      bool ok = remote_message_allowed(msg) && msg != WM_COPYDATA && is_local_handle(hw(h)) &&
                local_post(hw(h), msg, wp, lp);
      out.u8(ok ? 1 : 0);
      break;
    }
    case kBroadcastPost: {
      uint32_t msg;
      uint64_t wp;
      int64_t lp;
      if (!r.u32(&msg) || !r.u64(&wp) || !r.i64(&lp) || !r.done()) return;
      const bool ok = remote_message_allowed(msg) && msg != WM_COPYDATA;
      if (ok) local_broadcast_post(msg, wp, lp);
      out.u8(ok ? 1 : 0);
      break;
    }
    case kSend: {
      uint64_t h, wp;
      uint32_t msg, timeout;
      int64_t lp;
      uint8_t has_data;
      if (!r.u64(&h) || !r.u32(&msg) || !r.u64(&wp) || !r.i64(&lp) || !r.u32(&timeout) || !r.u8(&has_data))
        return;
      COPYDATASTRUCT cds;
      std::vector<uint8_t> data;
      if (has_data) {
        uint64_t tag;
        uint32_t len;
        if (!r.u64(&tag) || !r.u32(&len) || len > kMaxCopyData || !r.bytes(&data, len)) return;
        cds.dwData = static_cast<uintptr_t>(tag);
        cds.cbData = len;
        cds.lpData = data.empty() ? nullptr : data.data();
      }
      if (!r.done()) return;
      LRESULT result = 0;
      bool ok = remote_message_allowed(msg) && is_local_handle(hw(h)) && (msg != WM_COPYDATA || has_data);
      if (ok) {
        if (msg == WM_COPYDATA) lp = reinterpret_cast<LPARAM>(&cds);
        ok = send_local(hw(h), msg, wp, lp, timeout, &result);
      }
      out.u8(ok ? 1 : 0);
      out.i64(result);
      break;
    }
    case kBroadcastSend: {
      uint32_t msg, timeout;
      uint64_t wp;
      int64_t lp;
      if (!r.u32(&msg) || !r.u64(&wp) || !r.i64(&lp) || !r.u32(&timeout) || !r.done()) return;
      const bool ok = remote_message_allowed(msg) && msg != WM_COPYDATA;
      if (ok)
        for (HWND h : local_enum()) send_local(h, msg, wp, lp, timeout, nullptr);
      out.u8(ok ? 1 : 0);
      break;
    }
    case kFind: {
      uint8_t flags;
      std::u16string cls, title;
      if (!r.u8(&flags) || !r.text(&cls, kMaxNameUnits) || !r.text(&title, kMaxNameUnits) || !r.done()) return;
      HWND h = local_find((flags & 1) ? &cls : nullptr, (flags & 2) ? &title : nullptr);
      out.u64(hv(h));
      break;
    }
    case kWindowOp: {
      uint64_t h;
      uint32_t op;
      int32_t arg;
      if (!r.u64(&h) || !r.u32(&op) || !r.i32(&arg) || !r.done()) return;
      int32_t result = 0;
      RECT rect;
      if (is_local_handle(hw(h))) {
        switch (op) {
          case 1: result = IsWindow(hw(h)) ? 1 : 0; break;
          case 2: result = local_show(hw(h), arg) ? 1 : 0; break;
          case 3: result = local_set_foreground(hw(h)) ? 1 : 0; break;
          case 4: result = IsWindowVisible(hw(h)) ? 1 : 0; break;
          case 5: result = BringWindowToTop(hw(h)) ? 1 : 0; break;
          case 6: result = GetWindowRect(hw(h), &rect) ? 1 : 0; break;
          default: return;
        }
      }
      out.i32(result);
      if (op == 6) {
        out.i32(rect.left);
        out.i32(rect.top);
        out.i32(rect.right);
        out.i32(rect.bottom);
      }
      break;
    }
    case kEnum: {
      if (!r.done()) return;
      auto list = local_enum();
      if (list.size() > kMaxEnum) list.resize(kMaxEnum);
      out.u32(static_cast<uint32_t>(list.size()));
      for (HWND h : list) out.u64(hv(h));
      break;
    }
    default: return;
  }
  set_timeouts(fd, kShortOpMs);
  write_frame(fd, static_cast<uint16_t>(kind | kReplyBit), out.data());
}

struct Listener {
  std::mutex mu;
  pid_t pid = 0;  // process that owns the running listener
  int fd = -1;
  std::string path;
};

Listener& listener() {
  static Listener* l = new Listener;
  return *l;
}

void remove_socket_at_exit() {
  Listener& l = listener();
  if (l.pid == getpid() && !l.path.empty()) unlink(l.path.c_str());
}

// Requests served at once; further connections wait in the listen backlog.
constexpr int kMaxHandlers = 64;
std::atomic<int> g_handlers{0};

// Owns the listening socket: it ends, and closes the socket, when the socket is
// shut down (the listener moved to another runtime folder) or fails.
void accept_loop(int fd) {
  for (;;) {
    int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        usleep(10000);
        continue;
      }
      close(fd);
      return;
    }
    if (!peer_is_same_user(c, 0)) {
      close(c);  // another user's process
      continue;
    }
    while (g_handlers.load() >= kMaxHandlers) usleep(1000);
    ++g_handlers;
    try {
      std::thread([c] {
        serve(c);
        close(c);
        --g_handlers;
      }).detach();
    } catch (...) {
      close(c);
      --g_handlers;
    }
  }
}

}  // namespace

bool ipc_start_listener() {
  Listener& l = listener();
  std::lock_guard<std::mutex> lock(l.mu);
  const std::string dir = checked_dir();
  const std::string path = dir.empty() ? std::string() : socket_path(dir, getpid());
  if (l.pid == getpid()) {
    if (path == l.path) return true;
    // The runtime folder changed since the listener started (the process was
    // pointed at another one): peers look for this process in the new folder
    // only, so the listener moves there. The old socket stops accepting; its
    // accept loop closes it.
    shutdown(l.fd, SHUT_RDWR);
    unlink(l.path.c_str());
    l.fd = -1;
    l.pid = 0;
    l.path.clear();
  }
  if (dir.empty()) return false;
  sockaddr_un addr;
  if (!fill_addr(&addr, path)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  unlink(path.c_str());  // left by an ended process with our pid
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 64) != 0) {
    close(fd);
    return false;
  }
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(remove_socket_at_exit);
  }
  l.fd = fd;
  l.pid = getpid();
  l.path = path;
  try {
    std::thread(accept_loop, fd).detach();
  } catch (...) {
    close(fd);
    l.fd = -1;
    l.pid = 0;
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool ipc_post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!remote_message_allowed(msg) || msg == WM_COPYDATA) return false;
  Writer w;
  w.u64(hv(hwnd));
  w.u32(msg);
  w.u64(wp);
  w.i64(lp);
  std::vector<uint8_t> reply;
  if (!request(handle_pid(hwnd), kPost, w, kShortOpMs, &reply)) return false;
  Reader r(reply.data(), reply.size());
  uint8_t ok = 0;
  return r.u8(&ok) && ok == 1;
}

void ipc_broadcast_post(UINT msg, WPARAM wp, LPARAM lp) {
  if (!remote_message_allowed(msg) || msg == WM_COPYDATA) return;
  Writer w = message_request(msg, wp, lp);
  broadcast(kBroadcastPost, w, kShortOpMs);
}

void ipc_broadcast_send(UINT msg, WPARAM wp, LPARAM lp, uint32_t timeout_ms) {
  if (!remote_message_allowed(msg) || msg == WM_COPYDATA) return;
  Writer w = message_request(msg, wp, lp);
  w.u32(timeout_ms);
  broadcast(kBroadcastSend, w, timeout_ms + kShortOpMs);
}

void ipc_send_async(const std::shared_ptr<SentCall>& call, uint32_t timeout_ms) {
  auto fail = [call] {
    std::lock_guard<std::mutex> lock(mu());
    call->failed = true;
    finish_call(call);
  };
  if (!remote_message_allowed(call->msg) || call->copy_data.size() > kMaxCopyData) {
    fail();
    return;
  }
  auto work = [call, timeout_ms] {
    Writer w;
    w.u64(hv(call->hwnd));
    w.u32(call->msg);
    w.u64(call->wparam);
    w.i64(call->msg == WM_COPYDATA ? 0 : call->lparam);
    w.u32(timeout_ms);
    w.u8(call->msg == WM_COPYDATA ? 1 : 0);
    if (call->msg == WM_COPYDATA) {
      w.u64(call->copy_tag);
      w.u32(static_cast<uint32_t>(call->copy_data.size()));
      w.bytes(call->copy_data.data(), call->copy_data.size());
    }
    std::vector<uint8_t> reply;
    // The receiver gives up after timeout_ms itself; the margin covers transport.
    const uint32_t io_ms = timeout_ms == 0xFFFFFFFFu ? 0xFFFFFFFFu : timeout_ms + kShortOpMs;
    bool ok = request(handle_pid(call->hwnd), kSend, w, io_ms, &reply);
    uint8_t status = 0;
    int64_t result = 0;
    Reader r(reply.data(), reply.size());
    ok = ok && r.u8(&status) && r.i64(&result) && r.done() && status == 1;
    std::lock_guard<std::mutex> lock(mu());
    if (ok) {
      call->result = static_cast<LRESULT>(result);
      call->done = true;
    } else {
      call->failed = true;
    }
    finish_call(call);
  };
  try {
    std::thread(work).detach();
  } catch (...) {
    fail();
  }
}

HWND ipc_find(const std::u16string* cls, const std::u16string* title) {
  if ((cls && cls->size() > kMaxNameUnits) || (title && title->size() > kMaxNameUnits)) return nullptr;
  Writer w;
  w.u8(static_cast<uint8_t>((cls ? 1 : 0) | (title ? 2 : 0)));
  w.text(cls ? *cls : std::u16string());
  w.text(title ? *title : std::u16string());
  for (pid_t pid : peers()) {
    std::vector<uint8_t> reply;
    if (!request(pid, kFind, w, kShortOpMs, &reply)) continue;
    Reader r(reply.data(), reply.size());
    uint64_t h = 0;
    // Only a handle of the answering process is believed.
    if (r.u64(&h) && r.done() && h && handle_pid(hw(h)) == pid) return hw(h);
  }
  return nullptr;
}

int ipc_window_op(HWND hwnd, int kind, int arg, RECT* rect) {
  const pid_t pid = handle_pid(hwnd);
  if (!pid_alive(pid)) return -1;
  Writer w;
  w.u64(hv(hwnd));
  w.u32(static_cast<uint32_t>(kind));
  w.i32(arg);
  std::vector<uint8_t> reply;
  if (!request(pid, kWindowOp, w, kShortOpMs, &reply)) return -1;
  Reader r(reply.data(), reply.size());
  int32_t result = 0;
  if (!r.i32(&result)) return -1;
  if (kind == 6) {
    RECT got;
    if (!r.i32(&got.left) || !r.i32(&got.top) || !r.i32(&got.right) || !r.i32(&got.bottom)) return -1;
    if (rect) *rect = clampr(got);
  }
  return r.done() ? result : -1;
}

std::vector<HWND> ipc_enum() {
  std::vector<HWND> out;
  Writer w;
  for (pid_t pid : peers()) {
    std::vector<uint8_t> reply;
    if (!request(pid, kEnum, w, kShortOpMs, &reply)) continue;
    Reader r(reply.data(), reply.size());
    uint32_t n = 0;
    if (!r.u32(&n) || n > kMaxEnum || static_cast<uint64_t>(n) * 8 != r.left()) continue;
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t h = 0;
      r.u64(&h);  // the reply's length was checked above
      if (h && handle_pid(hw(h)) == pid) out.push_back(hw(h));
    }
  }
  return out;
}

// ---- small files of the runtime folder ----
namespace {

bool replace_file(const std::string& path, const std::vector<uint8_t>& data) {
  const std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = data.empty() || write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// Reads a small private file of the folder (at most max bytes).
bool read_private_file(const std::string& path, size_t max, std::vector<uint8_t>* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || static_cast<size_t>(st.st_size) > max) {
    close(fd);
    return false;
  }
  out->resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out->size()) {
    ssize_t r = read(fd, out->data() + got, out->size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  out->resize(got);
  return true;
}

}  // namespace

uint64_t ipc_read_foreground() {
  const std::string dir = checked_dir();
  if (dir.empty()) return 0;
  std::vector<uint8_t> data;
  if (!read_private_file(dir + "/foreground", 64, &data)) return 0;
  Reader r(data.data(), data.size());
  uint64_t h = 0;
  if (!r.u64(&h) || !r.done()) return 0;
  return h;
}

void ipc_write_foreground(uint64_t hwnd) {
  const std::string dir = checked_dir();
  if (dir.empty()) return;
  Writer w;
  w.u64(hwnd);
  replace_file(dir + "/foreground", w.data());
}

namespace {

// ---- registered messages ----
// The table is a text file, one "<id in hex> <name as hex UTF-16 units>" a line;
// unreadable lines are skipped. Names compare ignoring ASCII case.
struct Registered {
  std::mutex mu;
  std::map<std::u16string, UINT> cache;  // by lower-case name
  UINT next_local = WM_REGISTERED_FIRST;  // without a runtime folder
};

Registered& reg() {
  static Registered* r = new Registered;
  return *r;
}

std::u16string lower16(const std::u16string& s) {
  std::u16string r = s;
  for (auto& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return r;
}

std::string hex_name(const std::u16string& s) {
  std::string out;
  char buf[5];
  for (char16_t c : s) {
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

bool parse_line(const std::string& line, UINT* id, std::u16string* name) {
  const size_t sp = line.find(' ');
  if (sp == std::string::npos || sp == 0 || sp > 4) return false;
  auto hexval = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  uint32_t v = 0;
  for (size_t i = 0; i < sp; ++i) {
    int d = hexval(line[i]);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (v < WM_REGISTERED_FIRST || v > WM_REGISTERED_LAST) return false;
  const std::string h = line.substr(sp + 1);
  if (h.empty() || h.size() % 4 != 0 || h.size() / 4 > kMaxNameUnits) return false;
  name->clear();
  for (size_t i = 0; i < h.size(); i += 4) {
    uint32_t c = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = hexval(h[i + k]);
      if (d < 0) return false;
      c = c * 16 + static_cast<uint32_t>(d);
    }
    name->push_back(static_cast<char16_t>(c));
  }
  *id = v;
  return true;
}

UINT register_in_folder(const std::string& dir, const std::u16string& name) {
  const std::string lock_path = dir + "/messages.lock";
  int lfd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lfd < 0) return 0;
  struct stat st;
  if (fstat(lfd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(lfd);
    return 0;
  }
  while (flock(lfd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(lfd);
      return 0;
    }
  }
  const std::string path = dir + "/messages";
  std::vector<uint8_t> data;
  read_private_file(path, 16u << 20, &data);
  const std::u16string key = lower16(name);
  UINT found = 0, highest = 0;
  std::string text(data.begin(), data.end());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    UINT id;
    std::u16string n;
    if (parse_line(text.substr(pos, nl - pos), &id, &n)) {
      if (!found && lower16(n) == key) found = id;
      highest = std::max(highest, id);
    }
    pos = nl + 1;
  }
  if (!found) {
    const UINT next = highest ? highest + 1 : WM_REGISTERED_FIRST;
    if (next <= WM_REGISTERED_LAST) {
      if (!text.empty() && text.back() != '\n') text += '\n';
      char idbuf[8];
      std::snprintf(idbuf, sizeof idbuf, "%04x", next);
      text += std::string(idbuf) + " " + hex_name(name) + "\n";
      if (replace_file(path, std::vector<uint8_t>(text.begin(), text.end()))) found = next;
    }
  }
  flock(lfd, LOCK_UN);
  close(lfd);
  return found;
}

}  // namespace
}  // namespace plat::ui

namespace plat {

UINT RegisterWindowMessage(const char16_t* name) {
  using namespace plat::ui;
  if (!name || !name[0]) return 0;
  std::u16string n = name;
  if (n.size() > kMaxNameUnits) return 0;
  const std::u16string key = lower16(n);
  std::lock_guard<std::mutex> lock(reg().mu);
  auto it = reg().cache.find(key);
  if (it != reg().cache.end()) return it->second;
  UINT id = 0;
  const std::string dir = checked_dir();
  if (!dir.empty()) {
    id = register_in_folder(dir, n);
  } else if (reg().next_local <= WM_REGISTERED_LAST) {
    id = reg().next_local++;
  }
  if (id) reg().cache[key] = id;
  return id;
}

std::string ui_runtime_dir() { return plat::ui::checked_dir(); }

}  // namespace plat
