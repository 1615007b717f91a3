// The scripted run's GPS receiver: the engine's port, mapped before anything
// plays, reads the logs as a receiver sends them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "launcher/gps_player.h"
#include "platform/config.h"
#include "platform/serial.h"
#include "support/scratch_dir.h"

namespace {

// What the port gives within ms, until the text holds `until`.
std::string ReadUntil(plat::SerialPort* port, const std::string& until, int ms) {
  std::string got;
  plat::serial_set_read_timeout(port, 100);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
    uint8_t buf[256];
    const int32_t n = plat::serial_read(port, buf, sizeof buf);
    if (n < 0) break;
    got.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  return got;
}

class GpsPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = navi_test::ScratchDir(std::string(NAVI_TEST_BINARY_DIR) + "/gps-player-" + std::to_string(getpid()));
    unsetenv("NAVI_GPS_PORT");
    unsetenv("NAVI_SERIAL_COM2");
    unsetenv("NAVI_SERIAL_COM3");
  }
  std::string Log(const std::string& name, const std::string& text) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string dir_;
};

TEST_F(GpsPlayerTest, ThePortIsMappedBeforeTheLogPlays) {
  plat::set_config_value("gps.port", nullptr);
  plat::set_config_value("serial.com2", nullptr);
  launcher::GpsPlayer gps;
  std::string error;
  ASSERT_TRUE(gps.Open(&error)) << error;
  // The default port now names the terminal, and the reader opens it before
  // anything is played (the engine starts before the script reaches gps).
  EXPECT_EQ(plat::serial_host_path("COM2:"), gps.path());
  plat::SerialPort* port = plat::serial_open("COM2:", 4800);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(ReadUntil(port, "$", 300), "");
  const std::string first =
      Log("a.nmea", "# a comment line is not sent\n$GPRMC,120000,A,2223.00,N,11411.00,E,0,0,010124,,*00\r\n");
  ASSERT_TRUE(gps.Play(first, 0, &error)) << error;
  EXPECT_EQ(ReadUntil(port, "\r\n", 3000), "$GPRMC,120000,A,2223.00,N,11411.00,E,0,0,010124,,*00\r\n");
  // A second log plays into the same port.
  ASSERT_TRUE(gps.Play(Log("b.nmea", "$GPGGA,120001,x\n"), 0, &error)) << error;
  EXPECT_EQ(ReadUntil(port, "\r\n", 3000), "$GPGGA,120001,x\r\n");
  EXPECT_FALSE(gps.Play(dir_ + "/missing.nmea", 0, &error));
  EXPECT_NE(error.find("missing.nmea"), std::string::npos) << error;
  plat::serial_close(port);
}

TEST_F(GpsPlayerTest, TheSettingNamesThePort) {
  const struct {
    const char* setting;
    const char* mapped_key;  // the setting that names the terminal afterwards
  } cases[] = {{"COM3:", "serial.com3"}, {"com3", "serial.com3"}, {"/dev/ttyUSB9", "gps.port"}};
  for (const auto& c : cases) {
    plat::set_config_value("gps.port", c.setting);
    plat::set_config_value("serial.com3", nullptr);
    launcher::GpsPlayer gps;
    std::string error;
    ASSERT_TRUE(gps.Open(&error)) << error;
    EXPECT_EQ(plat::config_value(c.mapped_key), gps.path()) << c.setting;
  }
  plat::set_config_value("gps.port", nullptr);
  plat::set_config_value("serial.com3", nullptr);
}

TEST_F(GpsPlayerTest, ARecordedPaceWaitsBetweenEpochs) {
  plat::set_config_value("gps.port", nullptr);
  launcher::GpsPlayer gps;
  std::string error;
  ASSERT_TRUE(gps.Open(&error)) << error;
  plat::SerialPort* port = plat::serial_open("COM2:", 4800);
  ASSERT_NE(port, nullptr);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(gps.Play(Log("p.nmea", "$GPRMC,120000,A\n$GPRMC,120001,A\n"), 1, &error)) << error;
  const std::string got = ReadUntil(port, "120001", 4000);
  EXPECT_NE(got.find("$GPRMC,120001,A\r\n"), std::string::npos) << got;
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  plat::serial_close(port);
}

}  // namespace
