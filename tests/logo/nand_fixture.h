// A fresh file-backed flash for each test, brought up by the media layer, and
// the layer's log lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "logo/nand_image.h"
#include "logo/nand_media.h"
#include "platform/config.h"

namespace logo_test {

class Flash : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-logo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    image_ = root_ + "/nand.img";
    plat::InitOptions o;
    o.device_root = root_.c_str();
    plat::init(&o);
    plat::set_config_value("nand.image", image_.c_str());
    nand_set_log([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                 &log_);
    std::string error;
    ASSERT_TRUE(NandImage::create(image_, 0xEC, 0x75, 8, &error)) << error;
  }
  void TearDown() override {
    FMD_Deinit(0);
    nand_set_log(nullptr, nullptr);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  void Up() { ASSERT_NE(FMD_Init(image_.c_str()), 0u); }
  // Gives a block a physical fault in the image (the layer must be down).
  void Defect(uint32_t block, NandDefect kind) {
    NandImage chip;
    std::string error;
    ASSERT_TRUE(chip.open(image_, &error)) << error;
    ASSERT_TRUE(chip.set_defect(block, kind));
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : log_) {
      if (l == line) return true;
    }
    return false;
  }
  std::string root_, image_;
  std::vector<std::string> log_;
};

}  // namespace logo_test
