// The map's traffic layer: the blocks built from the provider's link levels
// read back through the traffic drawing's own readers, and the source that
// keeps the provider's answers and holds off after it failed.
#include "tile/traffic/traffic_layer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/config.h"
#include "platform/traffic_link.h"
#include "tile/traffic/traffic_blocks.h"
#include "util/byte_io.h"

namespace {

std::vector<TmqMapPoint> Line(int32_t x, int32_t y, int32_t n) {
  std::vector<TmqMapPoint> p;
  for (int32_t i = 0; i < n; ++i) p.push_back({x + 10 * i, y + 3 * i});
  return p;
}

// A provider answering every call with the levels {link 2 jam, link 5 closed},
// counting the calls it answered.
class CountingProvider {
 public:
  explicit CountingProvider(const std::string& name) : path_(plat::runtime_dir() + "/" + name) {
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, path_.data(), path_.size());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&un), sizeof un), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int c = ::accept(fd_, nullptr, nullptr);
        uint8_t request[traffic_request::kSize];
        if (::recv(c, request, sizeof request, MSG_WAITALL) == static_cast<ssize_t>(sizeof request)) {
          std::vector<uint8_t> payload;
          ByteWriter w(&payload);
          w.i32(2), w.i32(kTrafficLevelJam), w.i32(5), w.i32(kTrafficLevelClosed);
          std::vector<uint8_t> reply;
          plat::traffic_link_write_reply(0, 2, payload.data(), payload.size(), &reply);
          ++calls;  // counted before the caller can see the answer
          ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(c);
      }
    });
  }
  ~CountingProvider() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_), fd_ = -1;
    ::unlink(path_.c_str());
  }
  std::string address() const { return "unix:" + path_; }
  std::atomic<int> calls{0};

 private:
  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(TrafficLayer, BlocksReadBackAsTheLinksWithTheirConditions) {
  // Link 9 is longer than one feature holds (511 points): it goes on in a second
  // feature from the point the first ended on. Link 4 has one point and is left out.
  const std::vector<TmqTrafficShapedLink> links = {
      {9, kTrafficLevelJam, Line(1000, 2000, 600)},
      {3, kTrafficLevelFree, Line(5000, 6000, 3)},
      {4, kTrafficLevelSlow, Line(7000, 7000, 1)},
      {7, kTrafficLevelClosed, Line(8000, 9000, 2)},
      {6, 99, Line(100, 100, 4)},  // an unknown level
  };
  std::vector<uint8_t> classBlock, lineBlock;
  tmq_tile_BuildTrafficBlocks(3907599, links, &classBlock, &lineBlock);

  TmqTrafficClass storage[8];
  TmqTrafficClassBlock classes;
  ASSERT_TRUE(tmq_tile_ReadTrafficClassBlock(classBlock.data(), static_cast<int32_t>(classBlock.size()), storage, 8,
                                             &classes));
  ASSERT_EQ(classes.count, 3);
  EXPECT_EQ(classes.records[0].id, 3u);
  EXPECT_EQ(TrafficCondition(classes.records[0].word), 0u);  // free: traffic rule 10011
  EXPECT_EQ(classes.records[1].id, 7u);
  EXPECT_EQ(TrafficCondition(classes.records[1].word), 5u);  // closed: 10016
  EXPECT_EQ(classes.records[2].id, 9u);
  EXPECT_EQ(TrafficCondition(classes.records[2].word), 4u);  // jam: 10015

  TmqTrafficLineBlock block;
  ASSERT_TRUE(tmq_tile_ReadTrafficLineBlock(lineBlock.data(), static_cast<int32_t>(lineBlock.size()), &block));
  EXPECT_FALSE(block.older);
  EXPECT_TRUE(block.usable);
  EXPECT_FALSE(block.points16);
  EXPECT_EQ(block.cellId, 3907599u);
  ASSERT_EQ(block.featureCount, 4);
  const struct {
    uint32_t link;
    int32_t count;
    int32_t firstX;
  } want[] = {{3, 3, 5000}, {7, 2, 8000}, {9, 511, 1000}, {9, 90, 1000 + 10 * 510}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TmqTrafficFeature f;
    ASSERT_TRUE(tmq_tile_ReadTrafficFeature(block, i, &f));
    EXPECT_EQ(f.classId, want[i].link);
    EXPECT_EQ(f.pointCount, want[i].count);
    int32_t x = 0, y = 0;
    tmq_tile_ReadTrafficPoint(block, f.pointOffset, 0, &x, &y);
    EXPECT_EQ(x, want[i].firstX);
    tmq_tile_ReadTrafficPoint(block, f.pointOffset, f.pointCount - 1, &x, &y);
    const TmqTrafficShapedLink& l = want[i].link == 3 ? links[1] : want[i].link == 7 ? links[3] : links[0];
    const size_t last = want[i].link == 9 && i == 2 ? 510 : l.points.size() - 1;
    EXPECT_EQ(x, l.points[last].x);
    EXPECT_EQ(y, l.points[last].y);
  }
}

TEST(TrafficLayer, NoLinksGiveBlocksWithNothingToDraw) {
  std::vector<uint8_t> classBlock, lineBlock;
  tmq_tile_BuildTrafficBlocks(5, {}, &classBlock, &lineBlock);
  TmqTrafficLineBlock block;
  ASSERT_TRUE(tmq_tile_ReadTrafficLineBlock(lineBlock.data(), static_cast<int32_t>(lineBlock.size()), &block));
  EXPECT_FALSE(block.usable);
  EXPECT_EQ(block.featureCount, 0);
}

TEST(TrafficSource, KeepsAnswersAndHoldsOffAfterAFailure) {
  CountingProvider provider("traffic-source.sock");
  tmq_traffic_ConfigureSource(provider.address(), 3000, 60000, 60000);
  TmqTrafficLinkLevels levels;
  ASSERT_EQ(tmq_traffic_CellLevels(11, &levels), 0);
  const TmqTrafficLinkLevels want = {{2, kTrafficLevelJam}, {5, kTrafficLevelClosed}};
  EXPECT_EQ(levels, want);
  EXPECT_TRUE(tmq_traffic_SourceReached());
  // The kept answer serves the next frames without a call.
  ASSERT_EQ(tmq_traffic_CellLevels(11, &levels), 0);
  EXPECT_EQ(levels, want);
  EXPECT_EQ(provider.calls.load(), 1);
  ASSERT_EQ(tmq_traffic_CellLevels(12, &levels), 0);
  EXPECT_EQ(provider.calls.load(), 2);

  // Gone: the first call finds it unreachable, the next ones hold off at once.
  provider.Stop();
  EXPECT_EQ(tmq_traffic_CellLevels(13, &levels), kTrafficLinkUnreachable);
  EXPECT_TRUE(levels.empty());
  EXPECT_FALSE(tmq_traffic_SourceReached());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tmq_traffic_CellLevels(14, &levels), kTrafficLinkUnreachable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // A cell answered before stays usable while it is fresh.
  EXPECT_EQ(tmq_traffic_CellLevels(11, &levels), 0);
  EXPECT_EQ(levels, want);
  tmq_traffic_ConfigureSource("", 150, 4000, 3000);
}

TEST(TrafficSource, LevelsMapToConditionsAndPlannerWords) {
  const struct {
    int32_t level;
    int32_t condition;
    uint32_t state;
    int32_t speed;  // of a class speed of 60 km/h
  } cases[] = {{kTrafficLevelFree, 0, 4, 60},
               {kTrafficLevelSlow, 2, 1, 20},
               {kTrafficLevelJam, 4, 5, 5},
               {kTrafficLevelClosed, 5, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(tmq_traffic_LevelCondition(c.level), c.condition);
    const uint32_t w = tmq_traffic_LevelWord(c.level, 3, 60);
    EXPECT_EQ(w & 0x7F, static_cast<uint32_t>(c.speed));
    EXPECT_EQ((w >> 7) & 7, c.state);
    EXPECT_EQ(w >> 29, 3u);
  }
  EXPECT_EQ(tmq_traffic_LevelCondition(0), -1);
  EXPECT_EQ(tmq_traffic_LevelWord(0, 3, 60), 0u);
  EXPECT_EQ(tmq_traffic_LevelWord(kTrafficLevelJam, 3, 2) & 0x7F, 1u);  // never a speed of 0 on an open link
}
