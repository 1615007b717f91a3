// The traffic link against providers that answer, that are not there, that
// are too slow and that answer garbage: each gives its failure code within the
// call's time-out, never a hang.
#include "platform/traffic_link.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "util/byte_io.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sockets' folder: in the test program's own runtime folder, made here,
// since other tests point the platform's runtime folder elsewhere and remove it.
std::string SocketDir() {
  const char* own = std::getenv("NAVI_RUNTIME_DIR");
  const std::string dir = (own != nullptr ? std::string(own) : plat::runtime_dir()) + "/tl";
  std::filesystem::create_directories(dir);
  return dir;
}

// A provider on a Unix socket of the test's runtime folder: `serve` gets each
// accepted connection (accept=false: it listens and never accepts).
class FakeProvider {
 public:
  // Binds and listens before the thread starts and before the constructor returns, so a client can
  // connect as soon as the object exists. An old socket file is removed first because bind fails
  // on a path that is already there.
  FakeProvider(const std::string& name, std::function<void(int)> serve, bool accept = true)
      : path_(SocketDir() + "/" + name), serve_(std::move(serve)) {
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, path_.data(), path_.size());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    // Without the thread the kernel still completes connections into the listen queue, so a client
    // connects and then hears nothing.
    if (accept) thread_ = std::thread([this] { Run(); });
  }
  // The thread is joined before the socket is closed, since Run still polls it. This takes up to
  // one 50 ms poll, or as long as a running serve call needs. Without a thread, joinable is false
  // and the join is skipped.
  ~FakeProvider() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  std::string address() const { return "unix:" + path_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short poll lets the loop look at the stop flag about every 50 ms; a blocking accept
      // could hold up the destructor for good.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      // Connections are served one at a time on this thread. The function only borrows the
      // descriptor, which is closed here after it returns.
      serve_(c);
      ::close(c);
    }
  }
  std::string path_;
  std::function<void(int)> serve_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Loops because a stream may deliver the request in pieces, and gives up when the peer closes or
// an error comes. Taking in the whole request matters for the cases that then close: on Linux,
// closing a Unix socket with unread data gives the peer a reset instead of a plain end of stream.
void ReadRequest(int fd) {
  uint8_t request[traffic_request::kSize];
  size_t got = 0;
  while (got < sizeof request) {
    const ssize_t n = ::recv(fd, request + got, sizeof request - got, 0);
    if (n <= 0) return;
    got += static_cast<size_t>(n);
  }
}

// MSG_NOSIGNAL keeps a late reply from ending the test program with SIGPIPE when the caller has
// already timed out and closed its end.
void Send(int fd, const std::vector<uint8_t>& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Builds a good reply with two entries, link 3 jammed and link 5 closed, the second one entry size
// further on. The faulty replies in the test are altered or shortened copies of it.
std::vector<uint8_t> LevelsReply() {
  std::vector<uint8_t> payload(2 * traffic_level_entry::kSize);
  wr_i32(payload.data() + traffic_level_entry::kLink, 3);
  wr_i32(payload.data() + traffic_level_entry::kLevel, kTrafficLevelJam);
  wr_i32(payload.data() + traffic_level_entry::kSize + traffic_level_entry::kLink, 5);
  wr_i32(payload.data() + traffic_level_entry::kSize + traffic_level_entry::kLevel, kTrafficLevelClosed);
  std::vector<uint8_t> reply;
  plat::traffic_link_write_reply(0, 2, payload.data(), payload.size(), &reply);
  return reply;
}

// One provider behaviour with the code the call must return; the name labels a failure in the test
// output.
struct Case {
  const char* name;
  std::function<void(int)> serve;
  int32_t expected;
};

}  // namespace

TEST(TrafficLink, EachProviderFaultGivesItsCodeWithinTheTimeOut) {
  const std::vector<uint8_t> good = LevelsReply();
  std::vector<uint8_t> bad_magic = good;
  wr_u32(bad_magic.data() + traffic_reply::kMagic, 0x12345678);
  std::vector<uint8_t> too_long = good;
  // One above the largest payload allowed. Only the announced length changes; the bytes that
  // follow are still the two good entries.
  wr_u32(too_long.data() + traffic_reply::kLength, traffic_reply::kMaxPayload + 1);
  const Case cases[] = {
      {"answers", [&](int fd) { ReadRequest(fd), Send(fd, good); }, 0},
      {"never answers", [](int fd) { ReadRequest(fd), std::this_thread::sleep_for(std::chrono::milliseconds(700)); },
       kTrafficLinkPending},
      {"answers too late",
       [&](int fd) { ReadRequest(fd), std::this_thread::sleep_for(std::chrono::milliseconds(600)), Send(fd, good); },
       kTrafficLinkPending},
      {"closes without a reply", [](int fd) { ReadRequest(fd); }, kTrafficLinkBadReply},
      {"half a header",
       [&](int fd) { ReadRequest(fd), Send(fd, std::vector<uint8_t>(good.begin(), good.begin() + 7)); },
       kTrafficLinkBadReply},
      {"payload cut short",
       [&](int fd) { ReadRequest(fd), Send(fd, std::vector<uint8_t>(good.begin(), good.end() - 3)); },
       kTrafficLinkBadReply},
      {"not a reply record", [&](int fd) { ReadRequest(fd), Send(fd, bad_magic); }, kTrafficLinkBadReply},
      {"announces too much", [&](int fd) { ReadRequest(fd), Send(fd, too_long); }, kTrafficLinkBadReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new provider for each case. Its destructor joins the thread and removes the socket file at
    // the end of the round, so the same name can be used again; the slow cases also sleep to their
    // end there.
    FakeProvider provider("traffic-fake.sock", c.serve);
    plat::TrafficLinkReply reply;
    const auto start = Clock::now();
    EXPECT_EQ(plat::traffic_link_call(provider.address(), kTrafficOpCellLevels, 0, 42, 0, 300, &reply), c.expected);
    // The call may take 300 ms. The limit of 550 leaves room for a busy machine but stays below
    // the 600 ms of the late answer, so a call that waited for that answer would fail here.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(550));
    if (c.expected == 0) {
      std::vector<std::pair<int32_t, int32_t>> levels;
      plat::traffic_link_parse_levels(reply.payload.data(), reply.payload.size(), &levels);
      const std::vector<std::pair<int32_t, int32_t>> want = {{3, kTrafficLevelJam}, {5, kTrafficLevelClosed}};
      EXPECT_EQ(levels, want);
      EXPECT_EQ(reply.value, 2);
    }
  }
}

TEST(TrafficLink, AProviderThatIsNotThereIsUnreachableAtOnce) {
  const std::string gone = SocketDir() + "/traffic-gone.sock";
  ::unlink(gone.c_str());
  // A socket file left behind by a provider that ended refuses the connection.
  const std::string stale = SocketDir() + "/traffic-stale.sock";
  {
    // Its destructor removes the file again, so the stale file is made by hand in the next block.
    FakeProvider ended("traffic-stale.sock", [](int) {}, false);
  }
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, stale.data(), stale.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    ::close(fd);  // bound, never listened: the file stays, nobody answers
  }
  // Three ways to find nobody: no file, a file without a listener, and a loopback port. Port 1 is
  // a well-formed address, so it must count as unreachable and not as a bad argument.
  for (const std::string& address : {"unix:" + gone, "unix:" + stale, std::string("tcp:1")}) {
    SCOPED_TRACE(address);
    plat::TrafficLinkReply reply;
    const auto start = Clock::now();
    EXPECT_EQ(plat::traffic_link_call(address, kTrafficOpStatus, 1, 0, 0, 2000, &reply), kTrafficLinkUnreachable);
    // Far below the 2000 ms allowed to the call, which shows that the failure is reported at once
    // and not by running out of time.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  }
  ::unlink(stale.c_str());
}

TEST(TrafficLink, AProviderThatListensButNeverAcceptsTimesOut) {
  FakeProvider stuck("traffic-stuck.sock", [](int) {}, false);
  plat::TrafficLinkReply reply;
  const auto start = Clock::now();
  EXPECT_EQ(plat::traffic_link_call(stuck.address(), kTrafficOpStatus, 1, 0, 0, 250, &reply), kTrafficLinkPending);
  const auto took = Clock::now() - start;
  // The lower limit, a little under the 250 ms time-out, proves that the call really waited for a
  // reply and did not give up early.
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST(TrafficLink, AddressesOtherThanASocketOrLoopbackPortAreRefused) {
  plat::TrafficLinkReply reply;
  // Empty, of another scheme, or with a port that is missing, zero, above 65535 or followed by a
  // letter; the last has no path.
  for (const char* address : {"", "http://example", "tcp:", "tcp:0", "tcp:70000", "tcp:12x", "unix:"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(plat::traffic_link_call(address, kTrafficOpStatus, 1, 0, 0, 100, &reply), kTrafficLinkBadArgument);
  }
  // The address is well formed, so the missing reply object is what must be refused, before any
  // attempt to connect could give the unreachable code.
  EXPECT_EQ(plat::traffic_link_call("unix:/x", kTrafficOpStatus, 1, 0, 0, 100, nullptr), kTrafficLinkBadArgument);
}

TEST(TrafficLink, TheDefaultAddressIsTheSocketInTheRuntimeFolder) {
  // Setting null clears the value, so the default applies; the same call at the end keeps the port
  // from staying set for later tests.
  plat::set_config_value("traffic.address", nullptr);
  EXPECT_EQ(plat::traffic_link_address(), "unix:" + plat::runtime_dir() + "/traffic.sock");
  plat::set_config_value("traffic.address", "tcp:4711");
  EXPECT_EQ(plat::traffic_link_address(), "tcp:4711");
  plat::set_config_value("traffic.address", nullptr);
}

TEST(TrafficLink, LevelEntriesOutsideTheirRangesAreLeftOut) {
  std::vector<uint8_t> payload;
  ByteWriter w(&payload);
  // Only the first and last entries are valid. Between them stand a link of 0, a level of 0 and a
  // level of 9, each of which must be dropped without stopping the entries after it.
  for (auto [link, level] : {std::pair{1, kTrafficLevelFree}, {0, kTrafficLevelJam}, {2, 0}, {3, 9},
                             {4, kTrafficLevelSlow}})
    w.i32(link), w.i32(level);
  // Five entries of 8 bytes and this one make 41 bytes, so the parser must stop after 40 and not
  // read past the end.
  w.u8(7);  // a cut entry at the end
  std::vector<std::pair<int32_t, int32_t>> levels;
  plat::traffic_link_parse_levels(payload.data(), payload.size(), &levels);
  const std::vector<std::pair<int32_t, int32_t>> want = {{1, kTrafficLevelFree}, {4, kTrafficLevelSlow}};
  EXPECT_EQ(levels, want);
}
