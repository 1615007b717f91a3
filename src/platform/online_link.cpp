// The link to a local online service over a Unix-domain socket: one
// connection, made at the first send and again after the service went away,
// one reader thread that takes the reply frames, hands each to the reply
// function and fails the requests whose time has run out. Only the reader
// thread closes the connection, so a send never writes to a closed socket.
#include "platform/online_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/config.h"
#include "util/byte_io.h"

namespace plat {

bool online_frame_parse_head(const uint8_t* bytes, size_t size, OnlineFrameHead* out) {
  const ByteSpan head(bytes, size);
  if (out == nullptr || !head.has(0, kOnlineFrameHead)) return false;
  if (head.u32(kOnlineFrameMagicAt) != kOnlineFrameMagic) return false;
  const uint32_t length = head.u32(kOnlineFrameLengthAt);
  if (length > kOnlineFrameMaxBody) return false;
  out->length = length;
  out->tag = head.u32(kOnlineFrameTagAt);
  out->word = head.i32(kOnlineFrameWordAt);
  return true;
}

void online_frame_append(std::vector<uint8_t>* out, uint32_t tag, int32_t word, const uint8_t* body, size_t size) {
  if (out == nullptr) return;
  ByteWriter w(out);
  w.u32(kOnlineFrameMagic);
  w.u32(static_cast<uint32_t>(size));
  w.u32(tag);
  w.i32(word);
  if (body != nullptr && size != 0) w.bytes(body, size);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
  void* user = nullptr;
  Clock::time_point deadline;
};

struct Failed {
  void* user;
};

}  // namespace

struct OnlineLink {
  std::string path;
  OnlineReplyFn reply = nullptr;
  std::chrono::milliseconds timeout{0};
  std::mutex lock;
  int fd = -1;
  bool broken = false;  // a send failed on fd: the reader closes it
  uint32_t next_tag = 1;
  std::map<uint32_t, Pending> pending;
  std::vector<uint8_t> in;  // bytes read and not yet a whole frame
  int wake[2] = {-1, -1};
  std::atomic<bool> stop{false};
  std::thread reader;
};

namespace {

void wake_reader(OnlineLink* l) {
  const uint8_t b = 1;
  if (l->wake[1] >= 0) (void)!::write(l->wake[1], &b, 1);
}

// Everything waiting fails: taken out under the lock, answered after it.
std::vector<Failed> take_all(OnlineLink* l) {
  std::vector<Failed> out;
  for (auto& [tag, p] : l->pending) out.push_back({p.user});
  l->pending.clear();
  return out;
}

void fail_each(OnlineLink* l, const std::vector<Failed>& failed, int32_t status) {
  for (const Failed& f : failed) l->reply(f.user, status, nullptr, 0);
}

// Closes the connection (reader thread only) and fails what it carried.
std::vector<Failed> drop_connection(OnlineLink* l) {
  if (l->fd >= 0) ::close(l->fd);
  l->fd = -1;
  l->broken = false;
  l->in.clear();
  return take_all(l);
}

int connect_to(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // A service that stops reading must not hold the sender: a write waits a
  // second at most.
  const timeval limit{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return fd;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The whole frames at the front of the input, handed out; false when the
// service sent something that is not a frame.
struct Answer {
  void* user;
  int32_t status;
  std::vector<uint8_t> body;
};
bool take_frames(OnlineLink* l, std::vector<Answer>* answers) {
  size_t at = 0;
  for (;;) {
    OnlineFrameHead head;
    const size_t left = l->in.size() - at;
    if (left < kOnlineFrameHead) break;
    if (!online_frame_parse_head(l->in.data() + at, left, &head)) return false;
    if (left - kOnlineFrameHead < head.length) break;
    const uint8_t* body = l->in.data() + at + kOnlineFrameHead;
    auto it = l->pending.find(head.tag);
    // A reply to a request that already failed (or that never was) is dropped.
    if (it != l->pending.end()) {
      answers->push_back({it->second.user, head.word, std::vector<uint8_t>(body, body + head.length)});
      l->pending.erase(it);
    }
    at += kOnlineFrameHead + head.length;
  }
  l->in.erase(l->in.begin(), l->in.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

void reader_loop(OnlineLink* l) {
  uint8_t buffer[16384];
  while (!l->stop.load()) {
    int fd;
    int wait_ms = 1000;
    std::vector<Failed> expired, dropped;
    {
      std::lock_guard<std::mutex> held(l->lock);
      if (l->broken) dropped = drop_connection(l);
      fd = l->fd;
      const Clock::time_point now = Clock::now();
      for (auto it = l->pending.begin(); it != l->pending.end();) {
        if (it->second.deadline <= now) {
          expired.push_back({it->second.user});
          it = l->pending.erase(it);
          continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.deadline - now).count();
        if (left + 1 < wait_ms) wait_ms = static_cast<int>(left + 1);
        ++it;
      }
    }
    fail_each(l, dropped, kOnlineLinkFailed);
    fail_each(l, expired, kOnlineLinkTimedOut);
    pollfd fds[2] = {{l->wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const int n = ::poll(fds, fd >= 0 ? 2 : 1, wait_ms);
    if (n <= 0) continue;
    if (fds[0].revents & POLLIN) {
      uint8_t drain[64];
      while (::read(l->wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (fd < 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    std::vector<Answer> answers;
    {
      std::lock_guard<std::mutex> held(l->lock);
      if (l->fd != fd) continue;
      if (got <= 0) {
        dropped = drop_connection(l);
      } else {
        l->in.insert(l->in.end(), buffer, buffer + got);
        if (!take_frames(l, &answers)) {
          // Not a frame: nothing more from this connection can be trusted.
          dropped = drop_connection(l);
        }
      }
    }
    for (const Answer& a : answers) l->reply(a.user, a.status, a.body.empty() ? nullptr : a.body.data(), a.body.size());
    fail_each(l, dropped, kOnlineLinkFailed);
  }
}

}  // namespace

OnlineLink* online_link_open(const char* socket_path, OnlineReplyFn reply, uint32_t timeout_ms) {
  if (socket_path == nullptr || socket_path[0] == 0 || reply == nullptr) return nullptr;
  auto* l = new OnlineLink;
  l->path = std::strchr(socket_path, '/') != nullptr ? std::string(socket_path) : runtime_dir() + "/" + socket_path;
  l->reply = reply;
  l->timeout = std::chrono::milliseconds(timeout_ms);
  if (::pipe2(l->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    delete l;
    return nullptr;
  }
  l->reader = std::thread(reader_loop, l);
  return l;
}

int32_t online_link_send(OnlineLink* link, int32_t request_type, const uint8_t* body, size_t size,
                         void* request_user) {
  if (link == nullptr || size > kOnlineFrameMaxBody || (body == nullptr && size != 0)) return kOnlineSendBadArgument;
  std::lock_guard<std::mutex> held(link->lock);
  if (link->broken) return kOnlineSendFailed;
  if (link->fd < 0) {
    link->fd = connect_to(link->path);
    if (link->fd < 0) return kOnlineSendNoService;
    link->in.clear();
  }
  const uint32_t tag = link->next_tag++;
  if (link->next_tag == 0) link->next_tag = 1;
  std::vector<uint8_t> frame;
  online_frame_append(&frame, tag, request_type, body, size);
  link->pending[tag] = Pending{request_user, Clock::now() + link->timeout};
  if (!write_all(link->fd, frame.data(), frame.size())) {
    link->pending.erase(tag);
    link->broken = true;
    wake_reader(link);
    return kOnlineSendFailed;
  }
  wake_reader(link);
  return kOnlineSendOk;
}

int32_t online_link_pending(OnlineLink* link) {
  if (link == nullptr) return 0;
  std::lock_guard<std::mutex> held(link->lock);
  return static_cast<int32_t>(link->pending.size());
}

void online_link_close(OnlineLink* link) {
  if (link == nullptr) return;
  link->stop.store(true);
  wake_reader(link);
  if (link->reader.joinable()) link->reader.join();
  std::vector<Failed> failed;
  {
    std::lock_guard<std::mutex> held(link->lock);
    failed = drop_connection(link);
  }
  fail_each(link, failed, kOnlineLinkFailed);
  ::close(link->wake[0]);
  ::close(link->wake[1]);
  delete link;
}

}  // namespace plat
