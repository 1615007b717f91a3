// The settings record "NaviParams.qvd" through power cuts and a full card: a
// writer killed at random moments leaves the old or the new settings, never
// a mix and never a file kept aside as damaged; with the card full a save
// leaves the file as it was.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "hmi_fixture.h"
#include "support/kill_loop.h"

using namespace hmitest;
namespace hs = hmi_settings;

namespace {

// Generation n lies in bytes of the pages' part of the record: a count, then
// the x values.
constexpr size_t kCountAt = 6300;
constexpr size_t kValuesAt = 6304;

class SettingsDurability : public HmiTest {
 protected:
  // Starts as a new run would: the record cleared, the same files.
  void NewRun() {
    tmq_hmi_ResetParams();
    TmqHmiParams& p = tmq_hmi_Params();
    std::strncpy(p.root, dir_.c_str(), sizeof p.root - 1);
    p.config = config_.data();
  }
  int WriteGeneration(int n) {
    uint8_t* s = Settings();
    s[kCountAt] = static_cast<uint8_t>(kill_loop::records_of(n));
    for (int i = 0; i < 3; ++i)
      wr_i32(s + kValuesAt + 4 * i, i < kill_loop::records_of(n) ? kill_loop::x_of(n, i) : 0);
    tmq_hmi_SaveNaviParams(kHmiSaveSettings);
    return 0;
  }
  int ReadGeneration() {
    NewRun();
    if (tmq_hmi_LoadNaviParams() != 0) return kill_loop::kMixed;
    const uint8_t* s = Settings();
    std::vector<int32_t> xs;
    for (int i = 0; i < s[kCountAt] && i < 3; ++i) xs.push_back(rd_i32(s + kValuesAt + 4 * i));
    return kill_loop::generation_of(xs);
  }
  bool SetAside() const { return Exists(Param("NaviParams.qvd.bad")); }
};

TEST_F(SettingsDurability, KilledWriterLeavesTheOldOrTheNewSettings) {
  kill_loop::Run("Settings", {[this] {
                                NewRun();
                                tmq_hmi_LoadNaviParams();
                              },
                              [this](int n) { return WriteGeneration(n); }, [this] { return ReadGeneration(); },
                              [this] { return SetAside(); }});
}

// A small card of its own over the parameter folder, filled to its last
// byte; skipped where the test may not mount.
TEST_F(SettingsDurability, FullCardKeepsTheSettings) {
  tmq_hmi_LoadNaviParams();
  const std::string folder = dir_ + "/NaviParamsFile";
  const std::string keep = dir_ + "/kept";
  std::filesystem::create_directories(keep);
  ASSERT_EQ(WriteGeneration(1), 0);
  for (const auto& e : std::filesystem::directory_iterator(folder))
    std::filesystem::copy(e.path(), keep / e.path().filename());
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small card here: " << std::strerror(errno);
  struct Unmount {
    const std::string& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{folder};
  for (const auto& e : std::filesystem::directory_iterator(keep))
    std::filesystem::copy(e.path(), folder / e.path().filename());
  const std::vector<uint8_t> before = Read(Param("NaviParams.qvd"));
  ASSERT_FALSE(before.empty());
  {
    std::FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<char> chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
    }
    std::fclose(f);
    f = std::fopen((folder + "/filler-tail").c_str(), "wb");
    if (f != nullptr) {
      while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
  }
  WriteGeneration(2);
  EXPECT_EQ(Read(Param("NaviParams.qvd")), before) << "the settings stay as they were";
  EXPECT_EQ(ReadGeneration(), 1);
  EXPECT_FALSE(SetAside());
  // With room again the next save goes through.
  std::filesystem::remove(folder + "/filler");
  std::filesystem::remove(folder + "/filler-tail");
  WriteGeneration(2);
  EXPECT_EQ(ReadGeneration(), 2);
}

}  // namespace
