// Shared set-up of the engine-core tests: a counting host allocator, fake
// window-message slots and callbacks that record what creation reports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "core/os_services.h"
#include "core/port_api.h"

namespace coretest {

inline std::atomic<int> g_liveBlocks{0};
inline void* CountingAlloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p) ++g_liveBlocks;
  return p;
}
inline void CountingFree(void* p) {
  if (!p) return;
  --g_liveBlocks;
  std::free(p);
}

struct Posted {
  TmqWnd window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};
inline std::mutex g_postedMutex;
inline std::vector<Posted> g_posted;
inline int FakePost(TmqWnd w, uint32_t m, uintptr_t wp, intptr_t lp) {
  std::lock_guard<std::mutex> l(g_postedMutex);
  g_posted.push_back({w, m, wp, lp});
  return 1;
}
inline std::vector<Posted> PostedCopy() {
  std::lock_guard<std::mutex> l(g_postedMutex);
  return g_posted;
}

inline std::vector<int> g_stages;
inline std::vector<int> g_progress;
inline int g_failStage = -100;
// The data root of the engines the tests create: one folder per test process,
// since the engine writes its user files below it and test processes run side by side.
inline const std::string g_dataRootFolder = "/tmp/navi-data-" + std::to_string(getpid());
inline const std::string g_dataRootText = g_dataRootFolder + "\\";
inline const char* g_dataRoot = g_dataRootText.c_str();
// Removes the process's data root when the test program ends.
inline const struct DataRootCleanup {
  ~DataRootCleanup() {
    std::error_code ec;
    std::filesystem::remove_all(g_dataRootFolder, ec);
  }
} g_dataRootCleanup{};
inline int RecordStage(int step, TmqContext*, void* arg) {
  g_stages.push_back(step);
  if (step == 1 && arg) std::strcpy(static_cast<TmqPathRecord*>(arg)->dataRoot, g_dataRoot);
  if (step == 2 && arg) *static_cast<uint32_t*>(arg) = 1;
  return step == g_failStage ? -1 : 1;
}
inline void RecordProgress(int step, TmqContext*, void*) { g_progress.push_back(step); }

inline int UsedLocks() {
  TmqOsServices* os = tmq_port_GetOsServices();
  if (!os) return 0;
  int n = 0;
  for (uint32_t w : os->allocated) n += __builtin_popcount(w);
  return n;
}

inline char g_unitId[] = "UNIT-0001";
inline int g_recordB = 0;
inline TmqWnd const kNotifyWindow = reinterpret_cast<TmqWnd>(uintptr_t{0x1234});

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    g_liveBlocks = 0;
    g_posted.clear();
    g_stages.clear();
    g_progress.clear();
    g_failStage = -100;
    saved_ = *tmq_hc_Hooks();
    ctx_ = tmq_hc_GetContext();
    arenaName_ = "NaviMemDataMap-test-" + std::to_string(getpid());
    tmq_port_SetSharedArenaName(arenaName_.c_str());
  }
  void TearDown() override {
    tmq_hc_Destroy(ctx_);
    tmq_hc_ReleaseCore(ctx_);
    *tmq_hc_Hooks() = saved_;
    tmq_hc_ResetContextForTests();
  }

  // Core with the counting host allocator and the fake message slots.
  void InitCore() {
    TmqHostServices hs{};
    hs.alloc = CountingAlloc;
    hs.free = CountingFree;
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    core_ = ctx_->core;
    core_->portApi.postMessage = FakePost;
  }

  void DefaultParams(uint32_t setFlags, uint32_t clearFlags = 0) {
    tmq_hc_InitCreateParams(&params_);
    params_.screenWidth = 800;
    params_.screenHeight = 480;
    params_.messageBase = 1024;
    params_.notifyWindow = kNotifyWindow;
    params_.unitIdText = g_unitId;
    params_.hmiRecordB = &g_recordB;
    params_.dataHeapSize = 0x10000;
    params_.createFlags = (params_.createFlags | setFlags) & ~clearFlags;
  }

  int Create(uint32_t setFlags, uint32_t clearFlags = 0) {
    InitCore();
    DefaultParams(setFlags, clearFlags);
    return tmq_hc_Create(ctx_, &params_, RecordProgress, RecordStage);
  }

  // Creation over a data set folder (its path without the trailing slash).
  int CreateOverDataSet(const std::string& dir, uint32_t setFlags) {
    const std::string root = dir + "/";
    const char* savedRoot = g_dataRoot;
    g_dataRoot = root.c_str();
    const int created = Create(setFlags);
    g_dataRoot = savedRoot;
    return created;
  }

  TmqContext* ctx_ = nullptr;
  TmqCore* core_ = nullptr;
  TmqCreateParams params_{};
  TmqModuleHooks saved_{};
  std::string arenaName_;
};

}  // namespace coretest
