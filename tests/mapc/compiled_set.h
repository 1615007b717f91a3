// The data engine over a compiled data set and the road cells over a model's
// box, for the tests that read a compiled set back through the engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/base/data_files.h"
#include "dal/data_path/cell_listing.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/link_side_tables.h"
#include "mapc/map_model.h"

namespace mapc_test {

struct CompiledSet {
  std::unique_ptr<uint64_t[]> mem;
  explicit CompiledSet(const std::string& root) {
    const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (32 << 20);
    mem.reset(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
    TmqDalSetup setup{mem.get(), size, root.c_str(), nullptr, 0};
    EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  }
  ~CompiledSet() {
    tmq_dal_district_close();
    tmq_dal_close_trpolicy();
    tmq_dal_close_files();
    tmq_dal_set_current(nullptr);
  }
  CompiledSet(const CompiledSet&) = delete;
  CompiledSet& operator=(const CompiledSet&) = delete;
};

// The road cells over the model's box: the level-2 cells and their level-1 cells.
inline std::set<int32_t> road_cells(const mapc::MapModel& model) {
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const auto& r : model.roads)
    for (const auto& p : r.points)
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  std::vector<int32_t> ids(1 << 14);
  int count = static_cast<int>(ids.size());
  tmq_dal_list_cells(0, 2, x0 - 10, y0 - 10, x1 + 10, y1 + 10, &count, ids.data(), 1);
  ids.resize(static_cast<size_t>(std::max(count, 0)));
  std::set<int32_t> cells(ids.begin(), ids.end());
  for (int32_t id : ids) {
    int32_t cx0, cy0, cx1, cy1;
    tmq_dal_cell_rect(id, &cx0, &cy0, &cx1, &cy1);
    const int32_t w = (cx1 - cx0) / 4, h = (cy1 - cy0) / 4;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k)
        cells.insert(tmq_dal_cell_id_at(1, cx0 + k * w + w / 2, cy0 + r * h + h / 2, nullptr));
  }
  return cells;
}

// A UTF-16 text of at most `bytes` bytes, up to its terminator.
inline std::u16string utf16_at(const uint8_t* p, size_t bytes) {
  std::u16string s;
  for (size_t i = 0; i + 1 < bytes && (p[i] | p[i + 1]) != 0; i += 2)
    s.push_back(static_cast<char16_t>(p[i] | p[i + 1] << 8));
  return s;
}

}  // namespace mapc_test
