// The POI module over the real link to the local online server of our own
// (tools/online_server, started by the test in the program's runtime folder
// over its own Sha Tin data set): a category search gets the server's car
// parks into list 2 and a point query its names; a server that is gone, or
// that takes requests and never answers, fails the search within the
// time-out, never hangs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "platform/config.h"
#include "poi/module/poi_module.h"
#include "poi/online_module.h"
#include "poi/online_service.h"

namespace {

using namespace std::chrono_literals;

// Around the destination of the journeys' Sha Tin route, where the server's
// data set has four car parks within a kilometre.
constexpr TmqMapPoint kDestination{411115428, 80598348};
constexpr int32_t kParking = 1302;

// The server as a child process; "ready" on its output once it listens.
class Server {
 public:
  explicit Server(const std::string& extra) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string command = std::string("exec '") + NAVI_ONLINE_SERVER + "' --data '" + NAVI_ONLINE_DATA +
                                  "' --socket test-online.sock " + extra;
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::string(line) == "ready\n") {
        ready_ = true;
        break;
      }
    out_ = f;
  }
  ~Server() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  FILE* out_ = nullptr;
};

class PoiOnlineServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(NAVI_ONLINE_DATA "/NAVIMAP.QVD", R_OK) != 0) GTEST_SKIP() << "the online server's data set is absent";
    tmq_hc_ResetContextForTests();
    TmqHostServices hs{};
    hs.alloc = std::malloc;
    hs.free = std::free;
    ctx_ = tmq_hc_GetContext();
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    state_ = std::make_unique<TmqHcState>();
    ctx_->core->state = state_.get();
    plat::set_config_value("config.online", "1");
    plat::set_config_value("online.socket", "test-online.sock");
    plat::set_config_value("online.timeout_ms", "500");
    tmq_poi_StartOnline();
    ASSERT_NE(tmq_poi_GetOnlineService(), nullptr);
    ASSERT_EQ(tmq_poi_Init(), 0);
    ASSERT_TRUE(tmq_poi_OnlineSearchOn());
  }
  void TearDown() override {
    if (ctx_ == nullptr) return;
    tmq_poi_StopOnline();
    tmq_poi_Release();
    ctx_->core->state = nullptr;
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
  }
  // A category search for the car parks around the destination: the count
  // list 2 then has, and how long the search took to answer.
  int32_t search(std::chrono::milliseconds* took) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t sent = tmq_poi_SearchCategoryCodes(&kParking, 1, nullptr, 0, &kDestination, 1000);
    const int32_t count = sent > 0 ? tmq_poi_WaitOnlineList2(5000) : sent;
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return count;
  }
  TmqContext* ctx_ = nullptr;
  std::unique_ptr<TmqHcState> state_;
};

TEST_F(PoiOnlineServer, TheServersCarParksFillList2AndItNamesAPoint) {
  Server server("");
  ASSERT_TRUE(server.ready());
  std::chrono::milliseconds took{};
  ASSERT_EQ(search(&took), 4);
  for (int32_t i = 0; i < 4; ++i) {
    TmqPoiResult r;
    TmqPoiResultDetail d;
    ASSERT_EQ(tmq_poi_FetchCategoryResult(i, 0, &r, &d), 0);
    EXPECT_NE(std::u16string(r.name).find(u"Online Parking"), std::u16string::npos);
    EXPECT_EQ(r.class_code, static_cast<uint32_t>(kParking));
    if (i > 0) {
      TmqPoiResult before;
      ASSERT_EQ(tmq_poi_FetchCategoryResult(i - 1, 0, &before, &d), 0);
      EXPECT_LE(before.score, r.score) << "nearest first";
    }
  }
  char16_t name[32] = {};
  EXPECT_GE(tmq_poi_PointQuery(kTmqOnlineAskPlace, &kDestination, (300u << 16) | 300u, name, sizeof name, nullptr, 0),
            0);
  EXPECT_NE(std::u16string(name).find(u"Online Parking 1"), std::u16string::npos);
}

// Absent from the start, gone after an answer, silent: each search fails,
// each within the link's time-out.
TEST_F(PoiOnlineServer, AServerThatIsAbsentGoneOrSilentFailsTheSearchInTime) {
  std::chrono::milliseconds took{};
  EXPECT_EQ(search(&took), kTmqPoiModOnlineRefused);
  EXPECT_LT(took, 200ms);
  {
    Server server("");
    ASSERT_TRUE(server.ready());
    ASSERT_EQ(search(&took), 4);
    server.stop();
  }
  // The link finds the connection gone: refused, or failed when the send
  // still went out before the link saw the end.
  const int32_t after = search(&took);
  EXPECT_TRUE(after == kTmqPoiModOnlineRefused || after < 0) << after;
  EXPECT_LT(took, 1000ms);
  Server silent("--silent");
  ASSERT_TRUE(silent.ready());
  EXPECT_EQ(search(&took), -1);
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 2000ms);
  char16_t name[32] = {};
  // The link's failure (-3) or the waiting query's own time-out (-59).
  const int32_t named = tmq_poi_PointQuery(kTmqOnlineAskPlace, &kDestination, 300, name, sizeof name, nullptr, 0);
  EXPECT_TRUE(named == kTmqOnlineServiceFailed || named == kTmqOnlineTimedOut) << named;
  EXPECT_EQ(name[0], 0);
}

// The server's data set has no district database: it answers the
// district-table request with a failure, and the module is no longer
// waiting for it and holds no table.
TEST_F(PoiOnlineServer, ADistrictTableTheServerCannotGiveEndsThePendingRequest) {
  Server server("");
  ASSERT_TRUE(server.ready());
  TmqOnlineDistrictTable* t = tmq_poi_OnlineDistricts();
  t->used = true;
  ASSERT_TRUE(tmq_poi_AllocOnlineDistricts(t));
  EXPECT_EQ(tmq_poi_RequestOnlineDistricts(), kTmqPoiModUnchanged);
  EXPECT_EQ(tmq_poi_RequestOnlineDistricts(), kTmqPoiModUnchanged) << "a second request waits for the first";
  for (int i = 0; i < 100 && t->pending; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(t->pending);
  EXPECT_EQ(t->count, 0);
  tmq_poi_FreeOnlineDistricts(t);
  t->used = false;
}

}  // namespace
