// The link to a local online service: replies reach the request they answer,
// and every way a service can fail (absent, silent, gone, talking nonsense,
// answering too late) ends each request once, with the link's failure status,
// within the time-out.
#include "platform/online_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/config.h"

namespace {

using namespace std::chrono_literals;

// Echo answers properly and Silent reads without answering. Hangup closes the connection at the
// first whole frame, Garbage sends bytes that are no frame, and Late answers after 400 ms, twice
// the time-out its test sets.
enum class Mode { Echo, Silent, Hangup, Garbage, Late };

// A service of the test on a socket of the program's runtime folder.
class Service {
 public:
  // The socket is bound and listening before the thread starts. A link can therefore connect as
  // soon as the constructor returns, because the connection queues until run() accepts it.
  Service(const std::string& name, Mode mode) : path_(plat::runtime_dir() + "/" + name), mode_(mode) {
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    thread_ = std::thread([this] { run(); });
  }
  ~Service() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // There are two ways to end run(). If nobody connected, the shutdown of the listener wakes the
    // blocked accept; if a connection is being served, the loop sees stop_ on its next pass. The
    // join must come before the members go away, since the thread uses them.
    stop_ = true;
    thread_.join();
    ::unlink(path_.c_str());
  }

 private:
  void run() {
    // One connection is served in the life of a service, so each test case builds a service of its
    // own.
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::vector<uint8_t> in;
    uint8_t buf[4096];
    while (!stop_) {
      // The read does not block, so the loop gets back to stop_ about every 5 ms even when the
      // link sends nothing. Zero bytes mean that the link closed its end.
      const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) break;
      if (n < 0) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      in.insert(in.end(), buf, buf + n);
      plat::OnlineFrameHead head;
      // The stream keeps no frame borders: one read may bring several frames or a part of one.
      // Whole frames are taken off the front and a partial one stays in the buffer for the next
      // read. head.length is used only after the head was accepted.
      while (plat::online_frame_parse_head(in.data(), in.size(), &head) &&
             in.size() >= plat::kOnlineFrameHead + head.length) {
        // The body is copied out first because the erase below moves the remaining bytes to the
        // front.
        std::vector<uint8_t> body(in.begin() + plat::kOnlineFrameHead,
                                  in.begin() + static_cast<std::ptrdiff_t>(plat::kOnlineFrameHead + head.length));
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(plat::kOnlineFrameHead + head.length));
        std::vector<uint8_t> out;
        switch (mode_) {
          case Mode::Echo:
            // Answers with the request's own bytes, status = its type + 1.
            plat::online_frame_append(&out, head.tag, head.word + 1, body.data(), body.size());
            break;
          case Mode::Late:
            std::this_thread::sleep_for(400ms);
            plat::online_frame_append(&out, head.tag, 0, body.data(), body.size());
            break;
          case Mode::Garbage:
            out = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'r', 'a', 'm', 'e', '!', '!', '!', '!', '!'};
            break;
          case Mode::Hangup:
            ::close(fd);
            return;
          case Mode::Silent:
            break;
        }
        // The link may have closed already, and MSG_NOSIGNAL turns the SIGPIPE that would end the
        // whole test program into a plain error, which is ignored.
        if (!out.empty()) (void)!::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      }
    }
    ::close(fd);
  }

  std::string path_;
  Mode mode_;
  int listener_ = -1;
  // Atomic because the destructor sets it on the test's thread while run() reads it on its own.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// What the link handed back, by request.
struct Replies {
  // The lock covers got and total, which on_reply writes while a test may be waiting. Each request
  // keeps a list of replies, not just the last one, so that a request answered twice is noticed.
  std::mutex lock;
  std::condition_variable cv;
  std::map<intptr_t, std::vector<std::pair<int32_t, std::vector<uint8_t>>>> got;
  size_t total = 0;
  bool wait_for(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> held(lock);
    // The condition is checked before the first sleep, so replies that came before the call count
    // too. False means that fewer than n arrived within the limit.
    return cv.wait_for(held, limit, [&] { return total >= n; });
  }
};
// The user pointer of on_reply carries the request's number, so the callback finds the fixture's
// Replies through this global.
Replies* g_replies = nullptr;

void on_reply(void* user, int32_t status, const uint8_t* body, size_t size) {
  std::lock_guard<std::mutex> held(g_replies->lock);
  // user is a number stored in a pointer and is never dereferenced. The body is copied into a
  // vector of the test's own, so the checks do not depend on the link's buffer.
  g_replies->got[reinterpret_cast<intptr_t>(user)].push_back({status, std::vector<uint8_t>(body, body + size)});
  ++g_replies->total;
  g_replies->cv.notify_all();
}

class OnlineLink : public ::testing::Test {
 protected:
  // The services' sockets lie in a runtime folder of the test's own, never in
  // one an earlier test of the process set up and removed.
  void SetUp() override {
    // on_reply uses g_replies without a null check. It must be set before a link opens, and links
    // must be closed before TearDown clears it.
    g_replies = &replies_;
    // The test does not create the subfolder "run" itself; init has to, or the bind in Service
    // would fail.
    runtime_ = dir_.path() + "/run";
    plat::InitOptions o;
    o.runtime_dir = runtime_.c_str();
    plat::init(&o);
  }
  void TearDown() override { g_replies = nullptr; }
  Replies replies_;
  plat_test::TempDir dir_;
  std::string runtime_;
};

const uint8_t kBody[] = {1, 2, 3, 4, 5};

TEST_F(OnlineLink, EachReplyReachesTheRequestItAnswers) {
  Service service("echo.sock", Mode::Echo);
  plat::OnlineLink* link = plat::online_link_open("echo.sock", on_reply, 2000);
  ASSERT_NE(link, nullptr);
  for (intptr_t r = 1; r <= 3; ++r)
    ASSERT_EQ(plat::online_link_send(link, static_cast<int32_t>(2000 + r), kBody, sizeof kBody,
                                     reinterpret_cast<void*>(r)),
              plat::kOnlineSendOk);
  ASSERT_TRUE(replies_.wait_for(3, 2s));
  for (intptr_t r = 1; r <= 3; ++r) {
    ASSERT_EQ(replies_.got[r].size(), 1u);
    // Echo adds one to the request's type: request 2 goes out as type 2002 and comes back with
    // status 2003, which is 2001 + 2. A reply handed to the wrong request would show a different
    // status.
    EXPECT_EQ(replies_.got[r][0].first, 2001 + r);
    EXPECT_EQ(replies_.got[r][0].second, std::vector<uint8_t>(kBody, kBody + sizeof kBody));
  }
  EXPECT_EQ(plat::online_link_pending(link), 0);
  plat::online_link_close(link);
}

TEST_F(OnlineLink, AnAbsentServiceRefusesTheSendAndNothingIsOwed) {
  plat::OnlineLink* link = plat::online_link_open("nobody.sock", on_reply, 500);
  ASSERT_NE(link, nullptr);
  // Opening works with nobody listening, and the send reports the missing service by its return
  // value. The callback is then not called at all, neither by the send nor by the close.
  EXPECT_EQ(plat::online_link_send(link, 2004, kBody, sizeof kBody, nullptr), plat::kOnlineSendNoService);
  EXPECT_EQ(plat::online_link_pending(link), 0);
  plat::online_link_close(link);
  EXPECT_EQ(replies_.total, 0u);
}

// Silent, gone, nonsense and too late: each request ends once, failed, and
// no sooner than a silent service's time-out asks.
TEST_F(OnlineLink, AFailingServiceFailsEveryRequestOnceWithinTheTimeOut) {
  struct Case {
    const char* socket;
    Mode mode;
  } cases[] = {{"silent.sock", Mode::Silent},
               {"hangup.sock", Mode::Hangup},
               {"garbage.sock", Mode::Garbage},
               {"late.sock", Mode::Late}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.socket);
    // All four cases share the fixture's Replies, so the replies of the previous case are cleared.
    // Its link is closed by then and can add no more.
    replies_.got.clear();
    replies_.total = 0;
    Service service(c.socket, c.mode);
    plat::OnlineLink* link = plat::online_link_open(c.socket, on_reply, 200);
    ASSERT_NE(link, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(plat::online_link_send(link, 2006, kBody, sizeof kBody, reinterpret_cast<void*>(7)),
              plat::kOnlineSendOk);
    ASSERT_TRUE(replies_.wait_for(1, 2s));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 1500ms);
    if (c.mode == Mode::Silent || c.mode == Mode::Late) {
      // Only these two modes have to run into the 200 ms time-out, with 10 ms of slack; a hangup
      // or garbage may fail the request at once.
      EXPECT_GE(took, 190ms);
    }
    // A late answer that arrives after the failure is dropped.
    std::this_thread::sleep_for(400ms);
    // The failure came at about 200 ms and the sleep adds 400 ms, so the late answer, sent about
    // 400 ms after the request, has had time to arrive. One entry means that it was not delivered
    // as a second reply.
    ASSERT_EQ(replies_.got[7].size(), 1u);
    EXPECT_EQ(replies_.got[7][0].first, plat::kOnlineLinkFailed);
    EXPECT_TRUE(replies_.got[7][0].second.empty());
    EXPECT_EQ(plat::online_link_pending(link), 0);
    plat::online_link_close(link);
  }
}

TEST_F(OnlineLink, ClosingFailsWhatStillWaits) {
  Service service("closing.sock", Mode::Silent);
  // With a time-out of a minute, the failures seen below can come only from the close.
  plat::OnlineLink* link = plat::online_link_open("closing.sock", on_reply, 60000);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(plat::online_link_send(link, 2004, kBody, sizeof kBody, reinterpret_cast<void*>(1)), plat::kOnlineSendOk);
  ASSERT_EQ(plat::online_link_send(link, 2004, kBody, sizeof kBody, reinterpret_cast<void*>(2)), plat::kOnlineSendOk);
  EXPECT_EQ(plat::online_link_pending(link), 2);
  plat::online_link_close(link);
  // The total is read without waiting: online_link_close must have made both callbacks before it
  // returns.
  ASSERT_EQ(replies_.total, 2u);
  EXPECT_EQ(replies_.got[1][0].first, plat::kOnlineLinkFailed);
  EXPECT_EQ(replies_.got[2][0].first, plat::kOnlineLinkFailed);
}

TEST_F(OnlineLink, FrameHeadsAreCheckedBeforeTheyAreBelieved) {
  std::vector<uint8_t> frame;
  // The negative word shows that the sign survives the trip through the frame.
  plat::online_frame_append(&frame, 9, -3, kBody, sizeof kBody);
  plat::OnlineFrameHead head;
  ASSERT_TRUE(plat::online_frame_parse_head(frame.data(), frame.size(), &head));
  EXPECT_EQ(head.length, sizeof kBody);
  EXPECT_EQ(head.tag, 9u);
  EXPECT_EQ(head.word, -3);
  EXPECT_FALSE(plat::online_frame_parse_head(frame.data(), plat::kOnlineFrameHead - 1, &head));
  std::vector<uint8_t> bad = frame;
  // One flipped bit in the first byte is enough to have the head refused.
  bad[0] ^= 1;
  EXPECT_FALSE(plat::online_frame_parse_head(bad.data(), bad.size(), &head));
  bad = frame;
  bad[7] = 0x7F;  // a body far above the limit
  EXPECT_FALSE(plat::online_frame_parse_head(bad.data(), bad.size(), &head));
}

}  // namespace
