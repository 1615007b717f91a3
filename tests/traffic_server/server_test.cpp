// The traffic server program through the engine's link: it says "ready" once
// it listens in the runtime folder, answers from its feed, picks up a changed
// feed, and a server started slow times the link out; ended, it is unreachable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/config.h"
#include "platform/traffic_link.h"
#include "support/scratch_dir.h"

namespace {

// The server as a child process; its first line must be "ready".
class Server {
 public:
  // The child points its standard output at the pipe and becomes the server, while the parent
  // waits for the first line, so a constructed Server has either said "ready" or failed to. The
  // fixed --at 08:30 gives the feed's time windows the same answer at whatever hour the test runs.
  Server(const std::string& feed, const std::string& socket, int delay_ms = 0) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string delay = std::to_string(delay_ms);
      ::execl(NAVI_TRAFFIC_SERVER, NAVI_TRAFFIC_SERVER, "--feed", feed.c_str(), "--socket", socket.c_str(), "--at",
              "08:30", "--delay-ms", delay.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[64] = {};
    // The parent has closed its copy of the write end, so a child that exits without printing
    // gives end of file here and leaves ready_ false instead of blocking the read.
    ready_ = f != nullptr && std::fgets(line, sizeof line, f) != nullptr && std::string(line) == "ready\n";
    if (f) std::fclose(f);
  }
  ~Server() { Stop(); }
  // May be called twice: a test ends the server itself, and the destructor's later call finds pid_
  // at -1 and returns. Waiting for the child means the process is gone, not merely signalled, when
  // this returns.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// An empty list can mean a cell without levels or a failed call; status tells the two apart.
std::vector<std::pair<int32_t, int32_t>> Levels(const std::string& address, int32_t cell, int32_t* status) {
  plat::TrafficLinkReply reply;
  *status = plat::traffic_link_call(address, kTrafficOpCellLevels, 0, cell, 0, 1000, &reply);
  std::vector<std::pair<int32_t, int32_t>> levels;
  if (*status == 0) plat::traffic_link_parse_levels(reply.payload.data(), reply.payload.size(), &levels);
  return levels;
}

}  // namespace

TEST(TrafficServer, ServesItsFeedUntilItEnds) {
  const std::string dir = navi_test::ScratchDir(plat::runtime_dir() + "/traffic_server");
  const std::string feed = dir + "/feed.txt", socket = plat::runtime_dir() + "/traffic-test.sock";
  std::ofstream(feed) << "500 2 jam\n500 4 slow 08:00-09:00\n500 6 closed 10:00-11:00\n";
  Server server(feed, socket);
  ASSERT_TRUE(server.ready());
  using L = std::vector<std::pair<int32_t, int32_t>>;
  int32_t status = 0;
  // At 08:30 link 4's window 08:00-09:00 is open and link 6's 10:00-11:00 is not, so two of the
  // three lines answer.
  EXPECT_EQ(Levels("unix:" + socket, 500, &status), (L{{2, kTrafficLevelJam}, {4, kTrafficLevelSlow}}));
  EXPECT_EQ(status, 0);
  // A changed feed is read again (its time stamp moves on).
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // Opening the stream truncates the file, so link 4 must leave the answer along with its line.
  std::ofstream(feed) << "500 2 free\n";
  EXPECT_EQ(Levels("unix:" + socket, 500, &status), (L{{2, kTrafficLevelFree}}));
  server.Stop();
  Levels("unix:" + socket, 500, &status);
  EXPECT_EQ(status, kTrafficLinkUnreachable);
}

TEST(TrafficServer, ASlowServerTimesTheLinkOut) {
  const std::string dir = navi_test::ScratchDir(plat::runtime_dir() + "/traffic_server_slow");
  const std::string feed = dir + "/feed.txt", socket = plat::runtime_dir() + "/traffic-slow.sock";
  std::ofstream(feed) << "500 2 jam\n";
  Server server(feed, socket, 1500);
  ASSERT_TRUE(server.ready());
  plat::TrafficLinkReply reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(plat::traffic_link_call("unix:" + socket, kTrafficOpStatus, 1, 0, 0, 300, &reply), kTrafficLinkPending);
  // The server holds its answer for 1500 ms and the call allows 300. A bound of 800 lies between
  // them, so passing it shows that the link gave up by itself and did not wait for the late
  // answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

TEST(TrafficServer, AFeedThatDoesNotParseStopsTheServerWithTheReason) {
  const std::string dir = navi_test::ScratchDir(plat::runtime_dir() + "/traffic_server_bad");
  const std::string feed = dir + "/feed.txt";
  std::ofstream(feed) << "500 2 jam\n500 x slow\n";
  const std::string command = std::string(NAVI_TRAFFIC_SERVER) + " --feed " + feed + " --socket " +
                              plat::runtime_dir() + "/traffic-bad.sock 2>&1";
  // popen reads standard output alone; the 2>&1 in the command brings in a reason written to the
  // error stream.
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  EXPECT_NE(std::string(line).find("line 2: bad link index"), std::string::npos) << line;
  // pclose waits for the command and returns its wait status, so a server that ended with exit
  // code 0 would fail here.
  EXPECT_NE(::pclose(p), 0);
}
