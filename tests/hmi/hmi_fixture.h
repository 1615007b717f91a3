// Shared set-up of the HMI tests: a core with its platform table and an
// HMI-core state (the user-data file layer needs them), a fresh scratch
// folder as the parameter root, a configuration record, and the map view's
// position through the settings services.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/shell/config_fields.h"
#include "hmi/hmi.h"
#include "userdata/userdata.h"
#include "util/byte_io.h"
#include "ud_fixture.h"

namespace hmitest {


// A vehicle position inside the service area (Sha Tin, map units).
inline constexpr int32_t kShaTinX = 114 * 3600000 + 700000;
inline constexpr int32_t kShaTinY = 22 * 3600000 + 1400000;

struct MapView {
  int32_t x = kShaTinX, y = kShaTinY;
  TmqHmiMapMode mode{0x2, 0x18100085, 0, kShaTinX, kShaTinY};
};
inline MapView g_map;
inline int GetModeWords(TmqHmiMapMode* out) {
  out->word1 = g_map.mode.word1;
  out->word2 = g_map.mode.word2;
  out->word3 = g_map.mode.word3;
  return 0;
}
inline int GetPosition(int, int32_t* x, int32_t* y) {
  *x = g_map.x;
  *y = g_map.y;
  return 0;
}

// The engine-core set-up of the user-data tests, with the HMI's parameter
// record pointed at the test folder and its services reset.
class HmiTest : public udtest::UdTest {
 protected:
  void SetUp() override {
    udtest::UdTest::SetUp();
    config_.assign(hmi_cfg::kRecordSize, 0);
    tmq_hmi_ResetParams();
    tmq_hmi_ResetSettingsServices();
    g_map = MapView{};
    tmq_hmi_SettingsServices().getModeWords = GetModeWords;
    tmq_hmi_SettingsServices().getPosition = GetPosition;
    TmqHmiParams& p = tmq_hmi_Params();
    std::strncpy(p.root, dir_.c_str(), sizeof p.root - 1);
    p.config = config_.data();
  }
  void TearDown() override {
    tmq_hmi_ResetParams();
    tmq_hmi_ResetSettingsServices();
    udtest::UdTest::TearDown();
  }

  std::string Param(const std::string& name) const { return dir_ + "/NaviParamsFile/" + name; }
  bool Exists(const std::string& path) const { return ::access(path.c_str(), F_OK) == 0; }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.insert(out.end(), b, b + n);
    std::fclose(f);
    return out;
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  uint8_t* Settings() { return tmq_hmi_Params().settings; }

  std::vector<uint8_t> config_;
};

}  // namespace hmitest
