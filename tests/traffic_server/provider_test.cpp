// The events module's provider over the traffic link, against the traffic
// server: its operations answer from the feed, and once the server has ended
// they fail with the link's code and count nothing.
#include "guide/traffic/link_provider.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/config.h"
#include "platform/traffic_link.h"

TEST(TrafficLinkProvider, AnswersFromTheServerAndFailsWithoutIt) {
  const std::string feed = plat::runtime_dir() + "/provider-feed.txt";
  const std::string socket = plat::runtime_dir() + "/traffic-provider.sock";
  std::ofstream(feed) << "500 2 jam\n";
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
  EXPECT_EQ(p->ops->request(p, 1, 0, 1, 0), 0);
  EXPECT_EQ(p->ops->count(p, 1, 0), 0);  // the feed has no incident items
  EXPECT_EQ(p->ops->segmentCount(p), 0);
  uint8_t item[96];
  EXPECT_EQ(p->ops->readItem(p, 1, 0, item), -1);
  // The registration record is kept for the module's data callback.
  intptr_t record[kTrafficRegistrationWords] = {};
  record[kTrafficRegistrationWords - 1] = 77;
  EXPECT_EQ(p->ops->setRegistration(p, record, nullptr), 0);
  intptr_t back[kTrafficRegistrationWords] = {};
  EXPECT_EQ(p->ops->getRegistration(p, back, nullptr), 0);
  EXPECT_EQ(back[kTrafficRegistrationWords - 1], 77);

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(p->ops->status(p, 1, &answer), kTrafficLinkUnreachable);
  EXPECT_EQ(p->ops->request(p, 1, 0, 1, 0), kTrafficLinkUnreachable);
  EXPECT_EQ(p->ops->count(p, 1, 0), 0);
  EXPECT_EQ(p->ops->segmentCount(p), 0);
  EXPECT_EQ(p->ops->readSegment(p, 0, nullptr), kTrafficLinkBadArgument);
  tmq_traffic_ConfigureLinkProvider("", 300);
}
