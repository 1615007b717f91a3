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
  void AddForProgram(const std::string& dir) { program_dirs_.push_back(dir); }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    const bool keep = info.result() != nullptr && info.result()->Failed();
    std::error_code ec;
    if (!keep)
      for (const std::string& d : dirs_) std::filesystem::remove_all(d, ec);
    dirs_.clear();
  }

  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    std::error_code ec;
    if (!unit.Failed())
      for (const std::string& d : program_dirs_) std::filesystem::remove_all(d, ec);
    program_dirs_.clear();
  }

 private:
  std::vector<std::string> dirs_;
  std::vector<std::string> program_dirs_;  // shared by the tests of one program
};

// `dir` emptied and made, and removed at the end of the running test.
inline std::string ScratchDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  ScratchDirs::Get().Add(dir);
  return dir;
}

// `dir` emptied and made, and removed when the test program ends: for data that
// a suite builds once and its tests share (a folder removed after the first test
// would leave the later ones of the same process without their data).
inline std::string ProgramScratchDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  ScratchDirs::Get().AddForProgram(dir);
  return dir;
}

}  // namespace navi_test
