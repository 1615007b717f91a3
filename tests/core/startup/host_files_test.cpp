// The host file functions (refusals, plug-in hooks, chunked reads and the
// I/O-error check) and the display colour table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/startup/colour_table.h"
#include "core/startup/host_files.h"
#include "core/startup/links.h"
#include "platform/clock.h"
#include "util/byte_io.h"
#include "util/des.h"

namespace {

// Exercises the host file functions and the colour table on real files in a temporary folder. The
// code under test reaches its configuration and plug-in hooks through links, which the fixture
// points at the two arrays here; a case steers behaviour by writing configuration bytes or hook
// slots before it calls. SetUp clears both arrays and the check counter, and TearDown withdraws
// the links, the I/O check and the colour table. A hook that handles a call supplies its result,
// and a call it declines goes on to the resource layer.
uint8_t g_config[1648];
const uint8_t* Config() { return g_config; }
TmqFn g_hooks[64];
TmqFn Hook(int slot) { return slot >= 0 && slot < 64 ? g_hooks[slot] : nullptr; }
int g_ioChecks = 0;
void CountIoCheck() { ++g_ioChecks; }

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-hostfiles-XXXXXX";
    // mkdtemp writes the final name into its argument, which is why the template is a local array
    // and not a string literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::memset(g_config, 0, sizeof(g_config));
    std::memset(g_hooks, 0, sizeof(g_hooks));
    g_ioChecks = 0;
    tmq_sys_StartupLinks()->config = &Config;
    tmq_sys_StartupLinks()->pluginHook = &Hook;
    tmq_ui_SetIoErrorCheck(&CountIoCheck);
  }
  void TearDown() override {
    tmq_ui_SetIoErrorCheck(nullptr);
    // The registered table is a local array of the test case, so the pointer must not outlive it.
    tmq_hmi_SetColourTable(nullptr, 0);
    tmq_sys_ResetStartupLinks();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // caller opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static void SetWord32(int offset, uint32_t v) { wr_u32(g_config + offset, v); }
  std::string dir_;
};

TEST_F(HostFilesTest, PronunciationTablesAreRefusedWhateverElseThePathSays) {
  // The refused names are created on disk first, so a null handle for them means refusal and not a
  // missing file.
  const std::string present = Write("NAVIPRON.CDT", {1, 2, 3});
  Write("NAVIPRON.CDX", {1});
  Write("navipron.cdt", {1});
  Write("NAVIPRON.CDTX", {1});
  struct Case {
    std::string path;
    const char* mode;
    bool opens;
  } cases[] = {
      {present, "rb", false},
      {dir_ + "/NAVIPRON.CDX", "rb", false},
      {dir_ + "/NAVIPRON.CDT", "wb", false},
      {dir_ + "/NAVIPRON.CDTX", "rb", false},  // the refused name inside a longer one
      {dir_ + "/navipron.cdt", "rb", true},    // the refusal is by the exact spelling
      {dir_ + "/absent.bin", "rb", false},
      {dir_ + "/new.bin", "wb", true},
  };
  for (const Case& c : cases) {
    void* f = tmq_ui_FileOpen(c.path.c_str(), c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.path << " " << c.mode;
    if (f) tmq_ui_FileClose(f);
  }
  EXPECT_EQ(tmq_ui_FileOpen(nullptr, "rb"), nullptr);
}

int g_openCalls = 0;
// Hook convention: 0 means handled, with the outcome in the out parameter; anything else passes
// the call on. The handle 0xF11E is only a token to compare and is never dereferenced.
int OpenHook(const char* path, const char*, void** file) {
  ++g_openCalls;
  if (std::strstr(path, "from-plugin") == nullptr) return 1;  // not handled
  *file = reinterpret_cast<void*>(uintptr_t{0xF11E});
  return 0;
}
// Reports one item fewer than asked, so the 7 for a request of 8 can only have come from this
// hook.
int ReadHook(void*, size_t, size_t count, void* file, size_t* items) {
  if (file != reinterpret_cast<void*>(uintptr_t{0xF11E})) return 1;
  *items = count - 1;
  return 0;
}
int CloseHook(void* file, int* result) {
  *result = 0;
  // The result is written even for a foreign handle, so the return value alone tells whether the
  // close was handled.
  return file == reinterpret_cast<void*>(uintptr_t{0xF11E}) ? 0 : 1;
}

TEST_F(HostFilesTest, PluginHooksComeFirstAndPassOnWhatTheyDoNotHandle) {
  g_hooks[TMQ_HOOK_FILE_OPEN] = reinterpret_cast<TmqFn>(&OpenHook);
  g_hooks[TMQ_HOOK_FILE_READ] = reinterpret_cast<TmqFn>(&ReadHook);
  g_hooks[TMQ_HOOK_FILE_CLOSE] = reinterpret_cast<TmqFn>(&CloseHook);
  void* own = tmq_ui_FileOpen("from-plugin", "rb");
  EXPECT_EQ(own, reinterpret_cast<void*>(uintptr_t{0xF11E}));
  uint8_t buf[8];
  EXPECT_EQ(tmq_ui_FileRead(buf, 1, 8, own), 7u);
  EXPECT_EQ(tmq_ui_FileClose(own), 0);
  // A path the hook passes on reaches the resource layer.
  const std::string path = Write("plain.bin", {5, 6, 7, 8});
  void* f = tmq_ui_FileOpen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tmq_ui_FileRead(buf, 2, 2, f), 2u);
  EXPECT_EQ(buf[3], 8);
  EXPECT_EQ(tmq_ui_FileTell(f), 4);
  EXPECT_EQ(tmq_ui_FileSeek(f, 1, SEEK_SET), 0);
  EXPECT_EQ(tmq_ui_FileRead(buf, 1, 1, f), 1u);
  EXPECT_EQ(buf[0], 6);
  EXPECT_EQ(tmq_ui_FileClose(f), 0);
  // Both opens were offered to the hook, including the one it declined.
  EXPECT_EQ(g_openCalls, 2);
}

TEST_F(HostFilesTest, ChunkedReadsPauseAfterEachWholeChunkAndCountWholeItems) {
  std::vector<uint8_t> data(400);
  // The pattern repeats only every 256 bytes, so a 128-byte chunk copied to the wrong neighbouring
  // place would show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const std::string path = Write("chunks.bin", data);
  SetWord32(TMQ_CFG_READ_CHUNK, 128);
  wr_u16(g_config + TMQ_CFG_READ_PAUSE, 5);
  plat::install_fake_clock(1000, 0, true);
  void* f = tmq_ui_FileOpen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> got(400);
  // 100 items of 4 bytes: chunks of 128, 128 and 128 with a pause each, then 16.
  EXPECT_EQ(tmq_ui_FileRead(got.data(), 4, 100, f), 100u);
  // The pauses advance the fake clock instead of really waiting: 1000 plus three times 5 is 1015.
  // The last 16 bytes are no whole chunk and add nothing.
  EXPECT_EQ(plat::tick_count(), 1000u + 3 * 5);
  EXPECT_EQ(got, data);
  EXPECT_EQ(g_ioChecks, 0);
  // A short file: whole items only, and the I/O-error check runs when asked for.
  g_config[TMQ_CFG_IO_CHECK] = 1;
  tmq_ui_FileSeek(f, 390, SEEK_SET);
  // Ten bytes remain from offset 390: two whole items of 4, and the 2 bytes left over are not
  // counted.
  EXPECT_EQ(tmq_ui_FileRead(got.data(), 4, 100, f), 2u);
  EXPECT_EQ(g_ioChecks, 1);
  tmq_ui_FileClose(f);
  plat::uninstall_fake_clock();
}

// Builds a 32-byte header with the count at offset 16, followed by the enciphered entries. The
// count is a separate argument so that a header can claim more than the payload holds.
std::vector<uint8_t> ColourFile(uint32_t count, const std::vector<uint32_t>& entries) {
  // The cipher works on 8-byte blocks, so the size is rounded up: 3 entries take 12 bytes and
  // become 16.
  std::vector<uint8_t> plain((entries.size() * 4 + 7) / 8 * 8, 0);
  for (size_t i = 0; i < entries.size(); ++i) wr_u32(plain.data() + 4 * i, entries[i]);
  std::vector<uint8_t> file(32, 0);
  wr_u32(file.data() + 16, count);
  std::vector<uint8_t> cipher(plain.size());
  if (!plain.empty()) tmq_des_Encipher(cipher.data(), plain.data(), static_cast<int32_t>(plain.size()));
  file.insert(file.end(), cipher.begin(), cipher.end());
  return file;
}

// The file without its last byte.
std::vector<uint8_t> Cut(std::vector<uint8_t> file) {
  if (!file.empty()) file.pop_back();
  return file;
}

TEST_F(HostFilesTest, ColourTableLoadsAndRefusesCountsBeyondTheTable) {
  // Copied without a terminator; the zeroes from SetUp end the string.
  std::memcpy(g_config + TMQ_CFG_PROGRAM_ROOT, dir_.c_str(), dir_.size());
  mkdir((dir_ + "/NaviResFile").c_str(), 0700);
  const std::vector<uint32_t> colours{0xFF0000, 0x00FF00, 0x0000FF};  // odd count: a padded last block
  std::ofstream(dir_ + "/NaviResFile/NaviColor2.dll", std::ios::binary)
      .write(reinterpret_cast<const char*>(ColourFile(3, colours).data()), 32 + 16);
  uint32_t table[4] = {1, 1, 1, 1};
  tmq_hmi_SetColourTable(table, 4);
  EXPECT_EQ(tmq_hmi_LoadColourTable(2), 0);
  EXPECT_EQ(table[0], 0xFF0000u);
  EXPECT_EQ(table[2], 0x0000FFu);
  // The file lists three colours, so the fourth entry keeps its earlier value.
  EXPECT_EQ(table[3], 1u);

  // The count 0x40000001 is chosen for its size in bytes: times 4 it wraps to 4 in 32 bits, which
  // would look like a tiny table. It must be refused all the same.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t result;
  } cases[] = {
      {"count beyond the table", ColourFile(5, {1, 2, 3, 4, 5}), -1},
      {"count far beyond the table", ColourFile(0x40000001, {1, 2}), -1},
      {"payload cut short", Cut(ColourFile(4, {1, 2, 3, 4})), -1},
      {"header cut short", std::vector<uint8_t>(20, 0), -1},
      {"empty table", ColourFile(0, {}), 0},
      {"full table", ColourFile(4, {9, 8, 7, 6}), 4},
  };
  for (const Case& c : cases) {
    uint32_t t[4] = {1, 1, 1, 1};
    // Success returns the number of entries, so an empty table gives 0 and only a negative value
    // is a refusal.
    EXPECT_EQ(tmq_hmi_DecodeColourTable(c.file.data(), c.file.size(), t, 4), c.result) << c.what;
    if (c.result < 0) {
      EXPECT_EQ(t[0], 1u) << c.what << ": the table must stay as it was";
    }
  }
  // File names: the set, set 0, and the scheme's file.
  char name[300];
  ASSERT_EQ(tmq_hmi_ColourTableFileName(0, name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), dir_ + "\\NaviResFile\\NaviColor.dll");
  g_config[TMQ_CFG_SCHEME_FILES] = 1;
  g_config[TMQ_CFG_SCHEME_PLUGIN] = 1;
  std::memcpy(g_config + TMQ_CFG_SCHEME, "D003G004", 8);
  // With both scheme switches on, the scheme's name replaces the set number: the 3 does not appear
  // in the result.
  ASSERT_EQ(tmq_hmi_ColourTableFileName(3, name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), dir_ + "\\NaviResFile\\COLORD003G004.dll");
  EXPECT_EQ(tmq_hmi_ColourTableFileName(3, name, 10), -1);
}

}  // namespace
