// The NMEA log player's retiming: a log played faster than it was recorded
// carries times and speeds that agree with the pace its fixes arrive at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/serial.h"

namespace {

struct RetimeCase {
  const char* sentence;
  int64_t centiseconds;
  double speed;
  const char* expected;
};

class Retime : public ::testing::TestWithParam<RetimeCase> {};

std::string CaseName(const ::testing::TestParamInfo<RetimeCase>& info) {
  static const char* const kNames[] = {"RmcTimeAndSpeed", "GgaTime", "NoDecimalsAndSlower", "NoTimeField",
                                       "NotASentence"};
  return kNames[info.index];
}

TEST_P(Retime, RewritesTimeAndSpeed) {
  const RetimeCase c = GetParam();
  EXPECT_EQ(plat::serial_replay_retime(c.sentence, c.centiseconds, c.speed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, Retime,
    ::testing::Values(
        // RMC: time and speed over ground (knots) rewritten, checksum recomputed.
        RetimeCase{"$GNRMC,040004.00,A,2223.9009,N,11411.5572,E,7.78,228.7,030624,,,A*72", 1440125, 4,
                   "$GNRMC,040001.25,A,2223.9009,N,11411.5572,E,31.12,228.7,030624,,,A*4F"},
        // GGA: the time only.
        RetimeCase{"$GNGGA,040004.00,2223.9009,N,11411.5572,E,1,10,0.9,12.0,M,-2.5,M,,*55", 1440150, 4,
                   "$GNGGA,040001.50,2223.9009,N,11411.5572,E,1,10,0.9,12.0,M,-2.5,M,,*53"},
        // A time without decimals keeps none; slower than recorded scales down.
        RetimeCase{"$GPRMC,235959,A,2223.9009,N,11411.5572,E,10.0,90.0,030624,,,A", 8640000 + 100, 0.5,
                   "$GPRMC,000001,A,2223.9009,N,11411.5572,E,5.0,90.0,030624,,,A"},
        // No time field: the sentence as it is.
        RetimeCase{"$GNGSA,A,3,05,13,15,18,20,24,29,66,75,76,,,1.6,0.9,1.3*26", 1440150, 4,
                   "$GNGSA,A,3,05,13,15,18,20,24,29,66,75,76,,,1.6,0.9,1.3*26"},
        RetimeCase{"junk", 1440150, 4, "junk"}),
    CaseName);

// The player at four times the recorded pace: the fixes arrive a quarter of a
// second apart and say so.
TEST(SerialReplay, FasterPlayStampsThePace) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("navi_serial_replay_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string log = (dir / "log.nmea").string();
  {
    std::ofstream out(log);
    for (int s = 0; s < 4; ++s)
      out << "$GPRMC,12000" << s << ".00,A,2223.9009,N,11411.5572,E,10.00,90.0,030624,,,A\r\n";
  }
  plat::SerialReplay* replay = plat::serial_replay_start(log.c_str(), 4);
  ASSERT_NE(replay, nullptr);
  plat::SerialPort* port = plat::serial_open(plat::serial_replay_path(replay).c_str(), 9600);
  ASSERT_NE(port, nullptr);
  plat::serial_set_read_timeout(port, 200);
  std::string text;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until && text.find("120000.75") == std::string::npos) {
    char buffer[256];
    const int32_t n = plat::serial_read(port, reinterpret_cast<uint8_t*>(buffer), sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  plat::serial_close(port);
  plat::serial_replay_stop(replay);
  std::filesystem::remove_all(dir);
  for (const char* t : {"$GPRMC,120000.00,", "$GPRMC,120000.25,", "$GPRMC,120000.50,", "$GPRMC,120000.75,"})
    EXPECT_NE(text.find(t), std::string::npos) << t << " in " << text;
  EXPECT_NE(text.find(",40.00,90.0,"), std::string::npos) << text;
}

}  // namespace
