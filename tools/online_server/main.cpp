// A local online service of our own: it listens on a Unix-domain socket in
// the runtime folder (NAVI_RUNTIME_DIR), takes the engine's online request
// records as link frames and answers them from a compiled data set of its
// own, so that what the engine hears "online" is not what its card holds.
//
//   online_server --data DIR [--style DIR] [--overlay FILE] [--socket NAME] [--delay MS] [--silent]
//
// With --style it also serves raster tiles of its data set drawn in that
// style, with --overlay the overlay features of the file.
// --delay answers each request that much later (a slow service); --silent
// reads requests and never answers (a service that hangs). It prints
// "ready" once it listens and one line for every request it answers.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "answers.h"
#include "blocks.h"
#include "core/online_data.h"
#include "platform/config.h"
#include "platform/online_link.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

struct Client {
  int fd = -1;
  std::vector<uint8_t> in;
};

int usage() {
  std::fprintf(stderr,
               "usage: online_server --data DIR [--style DIR] [--overlay FILE] [--socket NAME] [--delay MS] "
               "[--silent]\n");
  return 2;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Answers the whole frames a client sent; false when it sent something else.
bool serve(Client& c, int delay_ms, bool silent) {
  size_t at = 0;
  while (c.in.size() - at >= plat::kOnlineFrameHead) {
    plat::OnlineFrameHead head;
    if (!plat::online_frame_parse_head(c.in.data() + at, c.in.size() - at, &head)) return false;
    if (c.in.size() - at - plat::kOnlineFrameHead < head.length) break;
    const uint8_t* body = c.in.data() + at + plat::kOnlineFrameHead;
    online_server::Request request;
    std::string why;
    online_server::Reply reply;
    if (head.word == kTmqOnlineBlockRequest) {
      if (!silent) reply = online_server::AnswerBlocks(body, head.length);
    } else if (!online_server::ParseRequest(head.word, body, head.length, &request, &why)) {
      reply.status = 1;
      reply.summary = "refused: " + why;
    } else if (!silent) {
      reply = online_server::Answer(request);
    }
    at += plat::kOnlineFrameHead + head.length;
    if (silent) {
      std::printf("request %d taken, not answered\n", head.word);
      std::fflush(stdout);
      continue;
    }
    if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    std::vector<uint8_t> frame;
    plat::online_frame_append(&frame, head.tag, reply.status, reply.body.data(), reply.body.size());
    std::printf("request %d: %s\n", head.word, reply.summary.c_str());
    std::fflush(stdout);
    if (!write_all(c.fd, frame)) return false;
  }
  c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, style, overlay, socket_name = "online.sock";
  int delay_ms = 0;
  bool silent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--style" && i + 1 < argc) {
      style = argv[++i];
    } else if (a == "--overlay" && i + 1 < argc) {
      overlay = argv[++i];
    } else if (a == "--socket" && i + 1 < argc) {
      socket_name = argv[++i];
    } else if (a == "--delay" && i + 1 < argc) {
      delay_ms = std::atoi(argv[++i]);
    } else if (a == "--silent") {
      silent = true;
    } else {
      return usage();
    }
  }
  if (data.empty()) return usage();
  if (!online_server::OpenData(data)) {
    std::fprintf(stderr, "online_server: the data set %s does not open\n", data.c_str());
    return 1;
  }
  if (std::string error; !online_server::OpenBlocks(data, style, overlay, &error)) {
    std::fprintf(stderr, "online_server: %s\n", error.c_str());
    return 1;
  }
  // Only a socket in the user's own runtime folder (or a path given whole).
  const std::string path =
      socket_name.find('/') != std::string::npos ? socket_name : plat::runtime_dir() + "/" + socket_name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    std::fprintf(stderr, "online_server: the socket path is too long\n");
    return 1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 8) != 0) {
    std::fprintf(stderr, "online_server: cannot listen on %s\n", path.c_str());
    return 1;
  }
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<Client> clients;
  while (g_stop == 0) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 500) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back({fd, {}});
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Client& c = clients[i - 1];
      uint8_t buffer[16384];
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      bool keep = n > 0;
      if (keep) {
        c.in.insert(c.in.end(), buffer, buffer + n);
        keep = serve(c, delay_ms, silent);
      }
      if (!keep) {
        ::close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (const Client& c : clients) ::close(c.fd);
  ::close(listener);
  ::unlink(path.c_str());
  online_server::CloseBlocks();
  online_server::CloseData();
  return 0;
}
