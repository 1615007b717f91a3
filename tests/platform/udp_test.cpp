// UDP datagrams on the loopback interface.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"

namespace {

TEST(PlatformUdp, LoopbackRoundTrip) {
  plat::UdpSocket* a = plat::udp_open("127.0.0.1", 0);
  plat::UdpSocket* b = plat::udp_open("127.0.0.1", 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(plat::udp_local_port(b), 0);
  const uint8_t notice[5] = {0xFF, 0x55, 0x00, 0x00, 0x00};
  ASSERT_EQ(plat::udp_send_to(a, "127.0.0.1", plat::udp_local_port(b), notice, sizeof(notice)), 5);
  uint8_t got[16] = {};
  std::string from;
  uint16_t from_port = 0;
  ASSERT_EQ(plat::udp_receive(b, got, sizeof(got), 2000, &from, &from_port), 5);
  EXPECT_EQ(0, std::memcmp(got, notice, 5));
  EXPECT_EQ(from, "127.0.0.1");
  EXPECT_EQ(from_port, plat::udp_local_port(a));
  // And back to the sender's port.
  const uint8_t reply[3] = {1, 2, 3};
  ASSERT_EQ(plat::udp_send_to(b, from.c_str(), from_port, reply, sizeof(reply)), 3);
  ASSERT_EQ(plat::udp_receive(a, got, sizeof(got), 2000), 3);
  EXPECT_EQ(got[2], 3);
  // The one-shot form reaches a bound socket too.
  ASSERT_EQ(plat::udp_send_datagram("127.0.0.1", plat::udp_local_port(b), notice, sizeof(notice)), 5);
  EXPECT_EQ(plat::udp_receive(b, got, sizeof(got), 2000), 5);
  plat::udp_close(a);
  plat::udp_close(b);
}

TEST(PlatformUdp, TimeoutsAndBadArgumentsGiveTheirAnswers) {
  plat::UdpSocket* s = plat::udp_open(nullptr, 0);
  ASSERT_NE(s, nullptr);
  uint8_t buf[4];
  EXPECT_EQ(plat::udp_receive(s, buf, sizeof(buf), 20), 0);
  EXPECT_EQ(plat::udp_send_to(s, "not an address", 7000, buf, sizeof(buf)), -1);
  EXPECT_EQ(plat::udp_send_to(nullptr, "127.0.0.1", 7000, buf, sizeof(buf)), -1);
  EXPECT_EQ(plat::udp_open("300.1.1.1", 0), nullptr);
  // A port in use cannot be bound twice.
  EXPECT_EQ(plat::udp_open("127.0.0.1", plat::udp_local_port(s)), nullptr);
  plat::udp_close(s);
}

}  // namespace
