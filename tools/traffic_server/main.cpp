// traffic_server: serves the link levels of a recorded traffic feed to the
// engine's traffic link, one request record and one reply record a connection.
//
//   traffic_server --feed FILE [--socket PATH | --tcp PORT] [--at HH:MM] [--delay-ms N]
//
// It listens on the Unix-domain socket "traffic.sock" in NAVI_RUNTIME_DIR (or
// PATH, or loopback TCP PORT), prints "ready" once it listens, re-reads the
// feed when the file changes and answers at the time of day (or the fixed
// time --at). --delay-ms holds every answer back, to try a slow provider.
// It keeps the position a vehicle without a route reported last and tells it
// the feed's road events around it.
// SIGTERM and SIGINT end it and remove the socket.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "feed.h"
#include "platform/config.h"
#include "platform/traffic_link.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

struct Options {
  std::string feed, socket;
  int tcp = 0;
  int at = -1;  // fixed minute of the day
  int delay_ms = 0;
};

int usage() {
  std::fprintf(stderr, "usage: traffic_server --feed FILE [--socket PATH | --tcp PORT] [--at HH:MM] [--delay-ms N]\n");
  return 2;
}

bool load(const std::string& path, TrafficFeed* feed, time_t* stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "traffic_server: cannot read %s\n", path.c_str());
    return false;
  }
  if (*stamp == st.st_mtime && stamp != nullptr && *stamp != 0) return true;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TrafficFeed fresh;
  std::string error;
  if (!traffic_feed_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &fresh, &error)) {
    std::fprintf(stderr, "traffic_server: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  *feed = std::move(fresh);
  *stamp = st.st_mtime;
  return true;
}

int minute_now(const Options& o) {
  if (o.at >= 0) return o.at;
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 60 + local.tm_min;
}

// Reads the request record, with a deadline of its own so a silent client does not stall the server.
bool read_request(int fd, uint8_t* out) {
  size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (got < traffic_request::kSize) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t n = ::recv(fd, out + got, traffic_request::kSize - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--feed" && more) o.feed = argv[++i];
    else if (a == "--socket" && more) o.socket = argv[++i];
    else if (a == "--tcp" && more) o.tcp = std::atoi(argv[++i]);
    else if (a == "--delay-ms" && more) o.delay_ms = std::atoi(argv[++i]);
    else if (a == "--at" && more) {
      const std::string t = argv[++i];
      if (t.size() != 5 || t[2] != ':') return usage();
      o.at = std::atoi(t.substr(0, 2).c_str()) * 60 + std::atoi(t.substr(3).c_str());
      if (o.at < 0 || o.at >= 1440) return usage();
    } else {
      return usage();
    }
  }
  if (o.feed.empty() || o.tcp < 0 || o.tcp > 65535 || o.delay_ms < 0) return usage();
  TrafficFeed feed;
  time_t stamp = 0;
  if (!load(o.feed, &feed, &stamp)) return 1;

  int listener = -1;
  if (o.tcp > 0) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(o.tcp));
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
      std::fprintf(stderr, "traffic_server: cannot listen on loopback port %d\n", o.tcp);
      return 1;
    }
  } else {
    if (o.socket.empty()) o.socket = plat::runtime_dir() + "/" + kTrafficSocketName;
    sockaddr_un un{};
    if (o.socket.size() >= sizeof un.sun_path) {
      std::fprintf(stderr, "traffic_server: socket path too long\n");
      return 1;
    }
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, o.socket.data(), o.socket.size());
    ::unlink(o.socket.c_str());  // a socket left by an earlier run
    listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&un), sizeof un) != 0) {
      std::fprintf(stderr, "traffic_server: cannot listen on %s\n", o.socket.c_str());
      return 1;
    }
    ::chmod(o.socket.c_str(), 0600);
  }
  if (::listen(listener, 16) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  std::printf("ready\n");
  std::fflush(stdout);

  TrafficReported reported;  // the vehicle's position as last reported, kept across connections
  while (!g_stop) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    uint8_t request[traffic_request::kSize];
    if (read_request(client, request)) {
      load(o.feed, &feed, &stamp);  // a feed that no longer parses keeps the last good one
      std::vector<uint8_t> reply;
      traffic_feed_answer(feed, request, sizeof request, minute_now(o), &reply, &reported);
      if (o.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.delay_ms));
      size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
    ::close(client);
  }
  ::close(listener);
  if (o.tcp == 0) ::unlink(o.socket.c_str());
  return 0;
}
