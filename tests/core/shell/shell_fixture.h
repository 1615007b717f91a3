// Set-up of the start-up shell tests: a core over a host allocator that can be
// told to fail, a scratch program folder, recorded message boxes, and the
// writers of the shell's files (tools/shelldata).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "core/shell/shell.h"
#include "core/startup/links.h"
#include "formats/scramble.h"
#include "hml/picture.h"
#include "platform/msgbox.h"
#include "shelldata.h"
#include "support/map_format_fields.h"
#include "util/byte_io.h"

namespace shelltest {

// Allocations through the host allocator; the n-th from now fails when set.
inline std::atomic<int> g_failIn{0};
inline void* HostAlloc(size_t n) {
  if (g_failIn > 0 && --g_failIn == 0) return nullptr;
  return std::malloc(n ? n : 1);
}
inline void HostFree(void* p) { std::free(p); }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The smallest map file the data engine takes: a header of format 3 whose
// check block matches it, listing no files.
inline std::vector<uint8_t> MapFileBytes() {
  namespace mh = test_fields::map_header;
  constexpr int kScramble = 5;
  std::vector<uint8_t> file(mh::kSize, 0);
  std::memcpy(&file[mh::kVersion], "1512A01", 7);
  file[mh::kScrambleType] = kScramble;
  file[mh::kFormat] = 3;
  uint8_t checks[4];
  tmq_fmt_header_checks(file.data(), checks);
  std::vector<uint8_t> block(1024, 0);
  std::memcpy(block.data(), checks, sizeof checks);
  uLongf packedLength = compressBound(block.size());
  std::vector<uint8_t> packed(packedLength);
  compress(packed.data(), &packedLength, block.data(), block.size());
  packed.resize(packedLength);
  tmq_fmt_scramble_unit(packed.data(), packed.size(), kScramble);
  wr_i32(&file[mh::kCheckBlockSize], static_cast<int32_t>(packed.size()));
  wr_i32(&file[mh::kCheckBlockOffset], mh::kSize);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// A configuration source with the folders pointed at the scratch folder.
inline std::string BaseConfig(const std::string& extra = "") {
  return "screen_width 800\nscreen_height 480\npicture_extra_kb 500\nprogress_x 114\nprogress_y 400\n"
         "class_name \"QUELVARD_NAVIGATION\"\nwindow_title \"Varnoth\"\n" +
         extra;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_hc_ResetContextForTests();
    tmq_hmi_FreeConfig();
    g_failIn = 0;
    static std::atomic<int> counter{0};
    dir_ = (std::filesystem::temp_directory_path() /
            ("navi_shell_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
               .string();
    std::filesystem::create_directories(dir_ + "/NaviResFile");
    ctx_ = tmq_hc_GetContext();
    TmqHostServices hs{};
    hs.alloc = HostAlloc;
    hs.free = HostFree;
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    plat::msgbox_set_headless(true);
    plat::msgbox_clear_records();
  }
  void TearDown() override {
    g_failIn = 0;
    tmq_hmi_CloseStrings();
    tmq_hmi_CloseStartupResources();
    tmq_hmi_FreeDataBlocks(ctx_);
    tmq_hc_ReleaseCore(ctx_);
    tmq_hmi_FreeConfig();
    tmq_hc_ResetContextForTests();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Res(const char* name) const { return dir_ + "/NaviResFile/" + name; }

  // Writes a configuration container from a source and loads it.
  int LoadConfigText(const std::string& source) {
    std::vector<uint8_t> record;
    std::string error;
    EXPECT_TRUE(shelldata::parse_config(source, &record, &error)) << error;
    WriteBytes(Res("NaviConfig.dll"), shelldata::write_config_container(record));
    return tmq_hmi_LoadConfig(dir_.c_str(), "", 0);
  }
  // Configuration, data blocks.
  void Boot(const std::string& extra = "") {
    ASSERT_EQ(LoadConfigText(BaseConfig(extra) + "data_root \"" + dir_ + "\"\n"), 0);
    tmq_hc_InitCreateParams(&params_);
    ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx_, &params_), 0);
  }

  // The tool's default set, then a configuration pointing the data root here;
  // the core runs over the host file functions of stage 5, as in a start-up.
  void WriteDefaultSet(const std::string& config = "") {
    TmqHostServices hs{};
    ASSERT_EQ(tmq_hmi_OnLifeCycle(5, ctx_, &hs), 1);
    tmq_hc_ReleaseCore(ctx_);
    ASSERT_EQ(tmq_hc_InitCore(ctx_, 0, &hs), 0);
    std::string error;
    ASSERT_TRUE(shelldata::write_all(NAVI_SOURCE_DIR "/data/shell", dir_, dir_ + "/NaviData", &error)) << error;
    Boot(config);
    tmq_hmi_InstallShell();
  }

  std::string dir_;
  TmqContext* ctx_ = nullptr;
  TmqCreateParams params_{};
};

// A shell test that starts the page manager: the tear-down releases it, ends
// the engine's life cycle and detaches the picture service before the shell's.
class PageManagerShellTest : public ShellTest {
 protected:
  void TearDown() override {
    if (ctx_->pageManager) {
      if (TmqPageManagerOps* pm = tmq_sys_PageManagerOps(); pm && pm->op[TMQ_PM_RELEASE])
        reinterpret_cast<TmqPmReleaseFn>(pm->op[TMQ_PM_RELEASE])();
      ctx_->pageManager = nullptr;
    }
    tmq_hmi_OnLifeCycle(22, ctx_, nullptr);
    tmq_pic_Detach();
    tmq_sys_ResetStartupLinks();
    ShellTest::TearDown();
  }
};

}  // namespace shelltest
