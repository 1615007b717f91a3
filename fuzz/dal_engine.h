// A data engine over its own block for the fuzz targets, opened on a folder
// (the map data set's folder; an empty folder for readers that need only the
// engine's heap and block cache).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dal/dal.h"

namespace fuzz {

struct DalEngine {
  static constexpr int64_t kHeapBytes = 3 << 20;
  // The least heap the engine lays out (its pool needs more than 512 KB).
  static constexpr int64_t kSmallHeapBytes = 1 << 20;
  TmqDalWork* work = nullptr;

  // heap_bytes (at most kHeapBytes): the engine clears its heap on every
  // start, so readers that keep little in it start faster on a smaller one.
  explicit DalEngine(const std::string& root, int64_t heap_bytes = kHeapBytes) {
    static const int64_t fixed = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + 64 * 1024;
    static std::unique_ptr<uint64_t[]> block(new uint64_t[size_t((fixed + kHeapBytes) / 8 + 1)]);
    const int64_t size = fixed + (heap_bytes < kHeapBytes ? heap_bytes : kHeapBytes);
    TmqDalSetup setup{block.get(), size, root.c_str(), nullptr, 0};
    if (tmq_dal_init(&setup, nullptr) == 0) work = tmq_dal_current();
  }
  ~DalEngine() {
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  DalEngine(const DalEngine&) = delete;
  DalEngine& operator=(const DalEngine&) = delete;
};

}  // namespace fuzz
