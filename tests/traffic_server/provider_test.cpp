// The events module's provider over the traffic link, against the traffic
// server: its operations answer from the feed, and once the server has ended
// they fail with the link's code and count nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "guide/traffic/link_provider.h"
#include "platform/config.h"
#include "platform/traffic_link.h"
#include "util/byte_io.h"

namespace {

uint8_t g_record[kTrafficSegmentBytes];
std::vector<int32_t> g_links;
// Stands in for the module's callback: notes the links and puts each segment
// at a route distance of its own.
int OnData(uint8_t* segments, int32_t count, const int32_t* links, int32_t linkCount) {
  g_links.assign(links, links + 2 * linkCount);
  for (int32_t i = 0; i < count; ++i)
    wr_i32(segments + i * kTrafficSegmentBytes + traffic_segment::kRouteDistance, 1000 * (i + 1));
  return 0;
}

}  // namespace

TEST(TrafficLinkProvider, AnswersFromTheServerAndFailsWithoutIt) {
  const std::string feed = plat::runtime_dir() + "/provider-feed.txt";
  const std::string socket = plat::runtime_dir() + "/traffic-provider.sock";
  std::ofstream(feed) << "500 7 slow\n500 2 jam\n";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::execl(NAVI_TRAFFIC_SERVER, NAVI_TRAFFIC_SERVER, "--feed", feed.c_str(), "--socket", socket.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  char line[16] = {};
  ASSERT_GT(::read(out[0], line, 6), 0);
  EXPECT_EQ(std::string(line), "ready\n");
  ::close(out[0]);

  tmq_traffic_ConfigureLinkProvider("unix:" + socket, 2000);
  TmqTrafficProvider* p = tmq_traffic_LinkProvider();
  ASSERT_NE(p->ops, nullptr);
  int32_t answer = -1;
  EXPECT_EQ(p->ops->status(p, 1, &answer), 0);
  EXPECT_EQ(answer, 4);  // data there
  // Without a data callback the request keeps the feed's segments as they came.
  EXPECT_EQ(p->ops->request(p, 1, 0, 1, 0), 0);
  EXPECT_EQ(p->ops->count(p, 1, 0), 0);  // the feed has no incident items
  ASSERT_EQ(p->ops->segmentCount(p), 2);
  uint8_t item[96];
  EXPECT_EQ(p->ops->readItem(p, 1, 0, item), -1);
  TmqTrafficSegment seg;
  ASSERT_EQ(p->ops->readSegment(p, 0, g_record), 0);
  ASSERT_TRUE(tmq_traffic_ReadSegment(g_record, sizeof g_record, &seg));
  EXPECT_EQ(seg.routeDistance, kTrafficOffRoute);
  EXPECT_EQ(p->ops->readSegment(p, 2, g_record), -1);
  // The registration record is kept; its data callback gets each request's
  // segments with their links, and what it writes into them is what the
  // segment reads give.
  intptr_t record[kTrafficRegistrationWords] = {};
  record[kTrafficRegistrationWords - 1] = reinterpret_cast<intptr_t>(&OnData);
  EXPECT_EQ(p->ops->setRegistration(p, record, nullptr), 0);
  intptr_t back[kTrafficRegistrationWords] = {};
  EXPECT_EQ(p->ops->getRegistration(p, back, nullptr), 0);
  EXPECT_EQ(back[kTrafficRegistrationWords - 1], record[kTrafficRegistrationWords - 1]);
  EXPECT_EQ(p->ops->request(p, 1, 0, 1, 0), 0);
  EXPECT_EQ(g_links, (std::vector<int32_t>{500, 2, 500, 7}));
  ASSERT_EQ(p->ops->segmentCount(p), 2);
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(p->ops->readSegment(p, i, g_record), 0);
    ASSERT_TRUE(tmq_traffic_ReadSegment(g_record, sizeof g_record, &seg));
    EXPECT_EQ(seg.key, static_cast<uint32_t>(i));
    EXPECT_EQ(tmq_traffic_SegLevel(seg), i == 0 ? kTrafficLevelJam : kTrafficLevelSlow);
    EXPECT_EQ(seg.routeDistance, 1000 * (i + 1));
  }

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(p->ops->status(p, 1, &answer), kTrafficLinkUnreachable);
  EXPECT_EQ(p->ops->request(p, 1, 0, 1, 0), kTrafficLinkUnreachable);
  EXPECT_EQ(p->ops->count(p, 1, 0), 0);
  EXPECT_EQ(p->ops->segmentCount(p), 0);  // a failed request keeps no segments
  EXPECT_EQ(p->ops->readSegment(p, 0, nullptr), kTrafficLinkBadArgument);
  tmq_traffic_ConfigureLinkProvider("", 300);
}
