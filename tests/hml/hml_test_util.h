// Helpers of the resource-layer tests: scratch folders, files, programs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hml/hml.h"

namespace hmltest {

inline std::string MakeTempDir() {
  // mkdtemp overwrites the X's in place, so this must be an array and not a pointer to a literal.
  char tmpl[] = "/tmp/hml_test_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? std::string(d) : std::string();
}

inline void RemoveTree(const std::string& dir) {
  // The prefix check keeps `rm -rf` away from other folders, and from the empty string left when
  // MakeTempDir fails.
  if (dir.rfind("/tmp/hml_test_", 0) == 0) std::system(("rm -rf '" + dir + "'").c_str());
}

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the raw status of std::system, so compare it with 0 only. The redirection applies to the
// last command of a chain.
inline int Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// A file that cannot be opened gives the same empty vector as an empty file.
inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

inline bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a failed write. Its result counts
  // because buffered bytes may only reach the disk here.
  return std::fclose(f) == 0 && ok;
}

inline bool WriteText(const std::string& path, const std::string& text) {
  return WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Captures the layer's debug message boxes.
struct PopupLog {
  static std::vector<std::string>& texts() {
    // A function-local static gives this header one shared list without a definition in a source
    // file.
    static std::vector<std::string> t;
    return t;
  }
  static void sink(const char*, const char* text) { texts().push_back(text ? text : ""); }
  static void install() {
    texts().clear();
    TmqHmlHostOps ops{};
    ops.message_box = sink;
    tmq_hml_SetHostOps(&ops);
  }
  static bool saw(const std::string& s) {
    for (const auto& t : texts())
      if (t == s) return true;
    return false;
  }
};

// A fresh resource layer for every test.
class HmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layer is reset before the popup hook is installed, and the hook's list is emptied, so no
    // text from an earlier test remains.
    tmq_hml_ResetForTests();
    PopupLog::install();
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    RemoveTree(dir_);
    tmq_hml_SetHostOps(nullptr);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace hmltest
