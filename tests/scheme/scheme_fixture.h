// A private unit for the scheme tests: a device root with "NaviResFile", its
// own runtime folder (window lookups see only this test's windows) and a
// headless screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/display.h"

namespace scheme_test {

class SchemeUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-scheme-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    mkdir((root_ + "/NaviResFile").c_str(), 0700);
    mkdir((root_ + "/run").c_str(), 0700);
    plat::InitOptions o;
    o.device_root = root_.c_str();
    o.runtime_dir = (root_ + "/run").c_str();
    const std::string run = root_ + "/run";
    o.runtime_dir = run.c_str();
    plat::init(&o);
    plat::DisplayConfig c;
    c.backend = plat::DisplayBackend::headless;
    plat::display_configure(c);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::string SysInfoPath() const { return root_ + "/NaviResFile/SYSINFO.qvd"; }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // A name unique to this test process, for named events.
  std::string Unique(const char* stem) {
    static int serial = 0;
    return std::string(stem) + "_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
  }

  std::string root_;
};

}  // namespace scheme_test
