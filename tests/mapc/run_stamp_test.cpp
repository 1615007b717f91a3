// The per-run stamp: a set whose install was cut short between two file moves
// (files of two runs side by side) is refused by the engine on open, while a
// whole set opens. The mixed sets are made as a killed install leaves them:
// one run's set with one file of another run's set moved over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/data_path/data_set_open.h"
#include "dal/data_path/work_area_setup.h"
#include "dal/road_network/road_records.h"
#include "mapc/dataset_writer.h"
#include "mapc/sketch_map.h"

namespace fs = std::filesystem;

namespace {

struct Opened {
  bool refused = true;
  int32_t notices = 0;  // notices found around the first road's start
};

// Opens the set in `dir` the way the engine does on first use.
Opened open_set(const std::string& dir, const mapc::MapPoint& at) {
  const int64_t size = tmq_dal_work_size() + 24 * static_cast<int64_t>(sizeof(TmqDalLevelIndex)) + (32 << 20);
  std::unique_ptr<uint64_t[]> mem(new uint64_t[static_cast<size_t>(size / 8 + 1)]());
  TmqDalSetup setup{mem.get(), size, dir.c_str(), nullptr, 0};
  EXPECT_EQ(tmq_dal_init(&setup, nullptr), 0);
  Opened o;
  TmqDalWork* w = tmq_dal_current();
  if (w != nullptr) {
    tmq_dal_open_data_set(w);
    o.refused = w->refused != 0;
    std::vector<TmqNoticeHit> hits(16);
    int32_t count = static_cast<int32_t>(hits.size());
    o.notices = tmq_dal_find_notices(at.x, at.y, 5000, -1, 0, 0, &count, hits.data()) == 0 ? count : 0;
  }
  tmq_dal_close_files();
  tmq_dal_set_current(nullptr);
  return o;
}

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

const char* const kFirst = R"(
map:
  A-----B-----C
        |
        D
roads:
  ABC name=Main class=primary
  BD name=Side
node B highway=traffic_signals
)";
const char* const kSecond = R"(
map:
  A-----B-----C-----E
        |
        D
roads:
  ABCE name=Main class=primary
  BD name=Side
node C highway=stop
node B highway=traffic_signals
)";

TEST(RunStamp, SetWithAFileOfAnotherRunIsRefused) {
  const fs::path a = fresh_dir("mapc_stamp_a"), b = fresh_dir("mapc_stamp_b");
  mapc::SketchMap sa, sb;
  std::string err;
  ASSERT_TRUE(mapc::compile_sketch(kFirst, a.string(), sa, err)) << err;
  ASSERT_TRUE(mapc::compile_sketch(kSecond, b.string(), sb, err)) << err;
  const mapc::MapPoint at = sa.nodes['B'];
  // Whole sets open and serve their data.
  for (const fs::path& d : {a, b}) {
    const Opened o = open_set(d.string(), at);
    EXPECT_FALSE(o.refused) << d;
    EXPECT_GT(o.notices, 0) << d;
  }
  // Recompiling the same source gives the same stamp: the set stays whole.
  {
    const fs::path again = fresh_dir("mapc_stamp_again");
    mapc::SketchMap s;
    ASSERT_TRUE(mapc::compile_sketch(kFirst, again.string(), s, err)) << err;
    const fs::path mixed = fresh_dir("mapc_stamp_same");
    fs::copy(a, mixed);
    fs::copy_file(again / mapc::kRoadFileName, mixed / mapc::kRoadFileName, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(open_set(mixed.string(), at).refused);
    fs::remove_all(again);
    fs::remove_all(mixed);
  }
  // One file of the other run, in either direction: refused, nothing served.
  const char* files[] = {mapc::kMainFileName,  mapc::kVersionFileName, mapc::kAreaFileName,
                         mapc::kRoadFileName,  mapc::kLabelFileName,   mapc::kNoticeFileName};
  for (const char* name : files) {
    for (int dir = 0; dir < 2; ++dir) {
      const fs::path& base = dir == 0 ? a : b;
      const fs::path& other = dir == 0 ? b : a;
      ASSERT_TRUE(fs::exists(other / name)) << name;
      const fs::path mixed = fresh_dir("mapc_stamp_mixed");
      fs::copy(base, mixed);
      fs::copy_file(other / name, mixed / name, fs::copy_options::overwrite_existing);
      const Opened o = open_set(mixed.string(), at);
      EXPECT_TRUE(o.refused) << name << " from the " << (dir == 0 ? "second" : "first") << " run";
      EXPECT_EQ(o.notices, 0) << name;
      fs::remove_all(mixed);
    }
  }
  // A notice file left over from an older run beside a set without one.
  {
    const fs::path plain = fresh_dir("mapc_stamp_plain");
    mapc::SketchMap s;
    ASSERT_TRUE(mapc::compile_sketch("map:\n  A---B\nroads:\n  AB name=Only\n", plain.string(), s, err)) << err;
    ASSERT_FALSE(fs::exists(plain / mapc::kNoticeFileName));
    EXPECT_FALSE(open_set(plain.string(), at).refused);
    fs::copy_file(a / mapc::kNoticeFileName, plain / mapc::kNoticeFileName);
    EXPECT_TRUE(open_set(plain.string(), at).refused);
    fs::remove_all(plain);
  }
  fs::remove_all(a);
  fs::remove_all(b);
}

}  // namespace
