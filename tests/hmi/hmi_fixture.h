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

namespace hmitest {

inline void* HostAlloc(size_t n) { return std::malloc(n ? n : 1); }
inline void HostFree(void* p) { std::free(p); }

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

class HmiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    ctx_ = tmq_hc_GetContext();
    TmqHostServices hs{};
    hs.alloc = HostAlloc;
    hs.free = HostFree;
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    core_ = ctx_->core;
    state_ = new TmqHcState{};
    core_->state = state_;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hmi-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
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
    tmq_ud_ResetFileSlots();
    tmq_hmi_ResetParams();
    tmq_hmi_ResetSettingsServices();
    core_->state = nullptr;
    delete state_;
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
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

  TmqContext* ctx_ = nullptr;
  TmqCore* core_ = nullptr;
  TmqHcState* state_ = nullptr;
  std::string dir_;
  std::vector<uint8_t> config_;
};

}  // namespace hmitest
