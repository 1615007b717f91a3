// Shared set-up of the user-data tests: a core with its platform table, an
// HMI-core state whose user-data folder is a fresh scratch folder, and small
// file helpers on the host side.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "userdata/history/his_position_store.h"
#include "userdata/userdata.h"

namespace udtest {

inline void* HostAlloc(size_t n) { return std::malloc(n ? n : 1); }
inline void HostFree(void* p) { std::free(p); }

class UdTest : public ::testing::Test {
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
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ud-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
    ASSERT_LT(dir_.size(), 100u);
    std::strcpy(state_->userDataFolder, dir_.c_str());
  }
  void TearDown() override {
    tmq_ud_ResetFileSlots();
    // The history-position store keeps entries in the core's memory: it lets
    // go of them before the core is released, so no later test reads them.
    tmq_ud_hispos_Release(tmq_ud_hispos_GetState());
    core_->state = nullptr;
    delete state_;
    tmq_hc_ReleaseCore(ctx_);
    tmq_hc_ResetContextForTests();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The unit-style path the layer builds: folder + "\" + name.
  std::string UnitPath(const std::string& name) const { return dir_ + "\\" + name; }
  bool Exists(const std::string& name) const { return ::access(Path(name).c_str(), F_OK) == 0; }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(Path(name).c_str(), "rb");
    if (!f) return out;
    uint8_t b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.insert(out.end(), b, b + n);
    std::fclose(f);
    return out;
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    FILE* f = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  // Names in the folder other than the given ones (left-over temporary files).
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TmqContext* ctx_ = nullptr;
  TmqCore* core_ = nullptr;
  TmqHcState* state_ = nullptr;
  std::string dir_;
};

// A platform write slot that writes only the first half of what it is given,
// as a write cut short by a full card or a power cut would.
inline size_t HalfWrite(const void* buffer, size_t size, size_t count, void* file) {
  const size_t bytes = size * count / 2;
  std::fwrite(buffer, 1, bytes, static_cast<FILE*>(file));
  return 0;
}

}  // namespace udtest
