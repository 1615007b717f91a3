// A test suite over the Sha Tin extract, compiled once per suite into a scratch
// folder of the process. Its tests skip when the extract or the device's style
// files are absent.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "support/shared_data.h"

class ShaTinSuite : public ::testing::Test {
 protected:
  // Called from the suite's SetUpTestSuite with its compile options.
  static void CompileShaTin(const char* tag, const mapc::WriteOptions& opt) {
    const std::string source = navi_test::shared_data_path("osm/shatin.osm.bz2");
    if (!std::filesystem::exists(source)) return;
    model_ = new mapc::MapModel();
    mapc::OsmReadStats st;
    std::string err;
    if (!mapc::read_osm(source, *model_, st, err)) {
      ADD_FAILURE() << err;
      return;
    }
    dir_ = new std::string(std::string(NAVI_TEST_BINARY_DIR) + "/draw_tmp/" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(*dir_);
    mapc::CompileStats cs;
    if (!mapc::compile_model(*model_, *dir_, opt, cs, err)) ADD_FAILURE() << err;
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) std::filesystem::remove_all(*dir_);
    delete dir_;
    delete model_;
    dir_ = nullptr;
    model_ = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
    if (!std::filesystem::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll"))
      GTEST_SKIP() << "no style files";
    ASSERT_NE(model_, nullptr);
  }

  static inline mapc::MapModel* model_ = nullptr;
  static inline std::string* dir_ = nullptr;
};
