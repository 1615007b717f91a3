// The configuration container and record: load, normalisation, and damaged
// containers refused with the load's failure code.
#include <cstring>

#include "platform/config.h"
#include "shell_fixture.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace shelltest {
namespace {

std::vector<uint8_t> SampleRecord() {
  std::vector<uint8_t> record;
  std::string error;
  EXPECT_TRUE(shelldata::parse_config(BaseConfig("data_root \"\\NaviData\"\n@1280 u8 77\n"), &record, &error));
  return record;
}

void Redigest(std::vector<uint8_t>* c) {
  const int32_t len = rd_i32(c->data() + 72);
  if (len > 0 && size_t(80 + len) <= c->size()) tmq_util_Md5(c->data() + 80, len, c->data() + 52);
}

using ConfigTest = ShellTest;

TEST_F(ConfigTest, ContainerLoadsAndNormalises) {
  std::vector<uint8_t> record;
  std::string error;
  ASSERT_TRUE(shelldata::parse_config(BaseConfig("startup_flags 110\ncolour_depth 20\nsensor_mode 99\n"
                                                 "page_timer_factor 0\n@1236 i32 3\nvolume_hand_over 3\n"),
                                      &record, &error))
      << error;
  WriteBytes(Res("NaviConfig.dll"), shelldata::write_config_container(record));
  ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), 0);
  EXPECT_EQ(tmq_hmi_CfgU16(hmi_cfg::kScreenWidth), 800);
  EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kStartupFlags), 6);  // binary digits 110
  EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kColourDepth), 0);
  EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kSensorMode), 59);
  EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kPageTimerFactor), 100);
  EXPECT_EQ(tmq_hmi_CfgI32(hmi_cfg::kKbSize1), 3 * 1024);
  EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kVolumeFlag), 1);
  // Empty roots become the program folder.
  EXPECT_STREQ(tmq_hmi_CfgText(hmi_cfg::kDataRoot), dir_.c_str());
  EXPECT_STREQ(tmq_hmi_CfgText(hmi_cfg::kProgramRoot), dir_.c_str());
}

// A run's setting config.passed_route puts the map's passed-route mode over
// the unit's configured one; a value outside 0-2 leaves the configured one.
TEST_F(ConfigTest, ARunsPassedRouteSettingReplacesTheConfiguredMode) {
  const struct {
    const char* value;
    uint8_t mode;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 2}, {"-1", 2}, {"one", 2}, {"", 2}};
  std::vector<uint8_t> record;
  std::string error;
  ASSERT_TRUE(shelldata::parse_config(BaseConfig("@365 u8 2\n"), &record, &error)) << error;
  WriteBytes(Res("NaviConfig.dll"), shelldata::write_config_container(record));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    plat::set_config_value("config.passed_route", c.value);
    ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), 0);
    EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kPassedRouteMode), c.mode);
  }
  plat::set_config_value("config.passed_route", nullptr);
}

TEST_F(ConfigTest, NormalisationTable) {
  struct Case {
    int offset;
    uint8_t stored;
    uint8_t warning;
    uint8_t expected;
  } cases[] = {
      {hmi_cfg::kStartupFlags, 110, 0, 6}, {hmi_cfg::kStartupFlags, 110, 1, 4}, {hmi_cfg::kStartupFlags, 11, 0, 3},
      {hmi_cfg::kStartupFlags, 12, 0, 1},  {hmi_cfg::kStartupFlags, 101, 0, 5}, {hmi_cfg::kSensorMode, 21, 0, 21},
      {hmi_cfg::kSensorMode, 99, 0, 59},   {hmi_cfg::kSensorMode, 73, 0, 53},   {hmi_cfg::kSensorMode, 150, 0, 150},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> r(hmi_cfg::kRecordSize, 0);
    r[c.offset] = c.stored;
    r[hmi_cfg::kWarningSwitch] = c.warning;
    tmq_hmi_NormaliseConfig(r.data(), "/x");
    EXPECT_EQ(r[c.offset], c.expected) << c.offset << " " << int(c.stored);
  }
}

TEST_F(ConfigTest, DamagedContainersAreRefused) {
  const std::vector<uint8_t> good = shelldata::write_config_container(SampleRecord());
  struct Case {
    const char* what;
    int field;      // header field to overwrite, -1 none
    int32_t value;
    bool redigest;
    size_t truncate;  // 0 keeps the length
    int flip;         // payload byte to flip, -1 none
  } cases[] = {
      {"short header", -1, 0, false, 40, -1},
      {"truncated payload", -1, 0, false, 500, -1},
      {"old version", 48, 201110, false, 0, -1},
      {"limit above 250", 76, 251, false, 0, -1},
      {"digest mismatch", -1, 0, false, 0, 100},
      {"record longer than the record", 68, 1649, false, 0, -1},
      {"record longer than the payload", 68, 1648, true, 0, -1},  // payload cut to 1640 below
      {"negative payload", 72, -8, false, 0, -1},
      {"huge payload", 72, 0x7FFFFFF8, false, 0, -1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (std::string(c.what) == "record longer than the payload") {
      wr_i32(bad.data() + 72, 1640);
      bad.resize(80 + 1640);
    }
    if (c.field >= 0) wr_i32(bad.data() + c.field, c.value);
    if (c.redigest) Redigest(&bad);
    if (c.flip >= 0) bad[80 + c.flip] ^= 0x40;
    if (c.truncate) bad.resize(c.truncate);
    WriteBytes(Res("NaviConfig.dll"), bad);
    EXPECT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), TMQ_HMI_CONFIG_INVALID) << c.what;
    // The record stays allocated and zero.
    ASSERT_NE(tmq_hmi_Config(), nullptr);
    EXPECT_EQ(tmq_hmi_CfgU16(hmi_cfg::kScreenWidth), 0) << c.what;
  }
  std::filesystem::remove(Res("NaviConfig.dll"));
  EXPECT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), TMQ_HMI_CONFIG_INVALID);
}

// A payload whose length is not a whole number of cipher blocks is read
// within its buffers (the sanitizers see any byte past them).
TEST_F(ConfigTest, PayloadNotAMultipleOfEightStaysInsideItsBuffers) {
  const std::vector<uint8_t> record = SampleRecord();
  std::vector<uint8_t> c = shelldata::write_config_container(record);
  const int32_t len = 1645;
  wr_i32(c.data() + 72, len);
  wr_i32(c.data() + 68, len);
  c.resize(80 + len);
  Redigest(&c);
  WriteBytes(Res("NaviConfig.dll"), c);
  ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), 0);
  // The whole blocks decipher as written.
  std::vector<uint8_t> normalised = record;
  tmq_hmi_NormaliseConfig(normalised.data(), dir_.c_str());
  EXPECT_EQ(0, std::memcmp(tmq_hmi_Config(), normalised.data(), 1640));
}

TEST_F(ConfigTest, PathFileIsTerminatedAndLosesItsLineEnd) {
  const std::string other = dir_ + "/elsewhere";
  WriteBytes(other + "/my.cfg", shelldata::write_config_container(SampleRecord()));
  WriteText(dir_ + "/NaviConfig.qvd", other + "/my.cfg\r\n");
  char buffer[128];
  std::memset(buffer, 'x', sizeof(buffer));
  ASSERT_EQ(tmq_hmi_ReadConfigPath(buffer, sizeof(buffer), dir_.c_str()), 1);
  EXPECT_EQ(std::string(buffer), other + "/my.cfg");
  ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), 0);
  EXPECT_EQ(tmq_hmi_CfgU8(1280), 77);

  // A path longer than the buffer is cut inside it, never left unterminated.
  WriteText(dir_ + "/NaviConfig.qvd", std::string(300, 'a') + "\n");
  std::memset(buffer, 'x', sizeof(buffer));
  ASSERT_EQ(tmq_hmi_ReadConfigPath(buffer, sizeof(buffer), dir_.c_str()), 1);
  EXPECT_EQ(std::strlen(buffer), 127u);
  // An empty path file counts as absent.
  WriteText(dir_ + "/NaviConfig.qvd", "");
  EXPECT_EQ(tmq_hmi_ReadConfigPath(buffer, sizeof(buffer), dir_.c_str()), 0);
}

TEST_F(ConfigTest, SchemeContainerAndSchemeFields) {
  // No scheme container: the common one is read and the scheme fields hold
  // the given scheme.
  WriteBytes(Res("NaviConfig.dll"), shelldata::write_config_container(SampleRecord()));
  ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "D003G004", 1), 0);
  EXPECT_STREQ(tmq_hmi_CfgText(hmi_cfg::kSchemeName), "D003G004");
  EXPECT_EQ(tmq_hmi_CfgU8(hmi_cfg::kSchemeSwitch), 1);
  EXPECT_EQ(tmq_hmi_CfgU8(1280), 77);
  // A scheme container beside the program wins.
  std::vector<uint8_t> own = SampleRecord();
  own[1280] = 78;
  WriteBytes(dir_ + "/CFGD003G004.dll", shelldata::write_config_container(own));
  ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "D003G004", 1), 0);
  EXPECT_EQ(tmq_hmi_CfgU8(1280), 78);
}

}  // namespace
}  // namespace shelltest
