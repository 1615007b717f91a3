// Scratch folders of one test: made empty when asked for and removed when the
// test ends, unless it failed (then they stay for a look). Without this every
// run leaves its data sets behind, hundreds of megabytes a suite run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace navi_test {

class ScratchDirs : public ::testing::EmptyTestEventListener {
 public:
  // The one remover, added to gtest's listeners on first use.
  static ScratchDirs& Get() {
    static ScratchDirs* self = [] {
      auto* r = new ScratchDirs;  // owned by gtest's listener list
      ::testing::UnitTest::GetInstance()->listeners().Append(r);
      return r;
    }();
    return *self;
  }
  void Add(const std::string& dir) { dirs_.push_back(dir); }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    const bool keep = info.result() != nullptr && info.result()->Failed();
    std::error_code ec;
    if (!keep)
      for (const std::string& d : dirs_) std::filesystem::remove_all(d, ec);
    dirs_.clear();
  }

 private:
  std::vector<std::string> dirs_;
};

// `dir` emptied and made, and removed at the end of the running test.
inline std::string ScratchDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  ScratchDirs::Get().Add(dir);
  return dir;
}

}  // namespace navi_test
