// The data engine over a compiled data set folder, for the tests that read a
// set back: its work area set up on construction, its files closed and the
// current engine cleared on destruction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "dal/base/data_files.h"
#include "dal/data_path/work_area_setup.h"

namespace mapc_test {

struct Engine {
  std::unique_ptr<uint64_t[]> mem;
  explicit Engine(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~Engine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

}  // namespace mapc_test
