// Random damage of every file the start-up shell reads: each reader answers
// one of its documented codes (and never runs outside its buffers, which the
// sanitizers of the test build check). The damage starts from the files the
// data tool writes, so that it reaches past the first checks; where a digest
// guards the data, half the damaged copies get a correct digest again.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "core/startup/colour_table.h"
#include "core/startup/links.h"
#include "core/startup/startup.h"
#include "hml/hml_host.h"
#include "hml/porting.h"
#include "platform/config.h"
#include "shell_fixture.h"
#include "util/byte_io.h"
#include "util/des.h"
#include "util/md5.h"

namespace shelltest {
namespace {

constexpr int kRounds = 200;

// One damaged copy: a few bytes changed, a 32-bit word replaced by an extreme
// value, the file cut short, or bytes appended.
std::vector<uint8_t> Damage(const std::vector<uint8_t>& good, std::mt19937& rng) {
  std::vector<uint8_t> f = good;
  if (f.empty()) return f;
  auto at = [&](size_t span) { return static_cast<size_t>(rng() % (f.size() > span ? f.size() - span + 1 : 1)); };
  switch (rng() % 4) {
    case 0:
      for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n; ++i)
        f[at(1)] ^= static_cast<uint8_t>(1 + rng() % 255);
      break;
    case 1:
      if (f.size() >= 4) {
        static const uint32_t kExtreme[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 0, 1};
        // Words at 4-byte boundaries are where the headers keep their counts and offsets.
        const size_t pos = at(4) & ~size_t{3};
        wr_u32(f.data() + pos, kExtreme[rng() % 6]);
      }
      break;
    case 2:
      f.resize(rng() % f.size());
      break;
    default:
      for (int i = 0, n = 1 + static_cast<int>(rng() % 64); i < n; ++i) f.push_back(static_cast<uint8_t>(rng()));
      break;
  }
  return f;
}

using DamageTest = ShellTest;

TEST_F(DamageTest, ConfigurationContainerAnswersZeroOrMinusOne) {
  std::vector<uint8_t> record;
  std::string error;
  ASSERT_TRUE(shelldata::parse_config(BaseConfig(), &record, &error)) << error;
  const std::vector<uint8_t> good = shelldata::write_config_container(record);
  std::mt19937 rng(1);
  std::set<int> seen;
  for (int i = 0; i < kRounds; ++i) {
    std::vector<uint8_t> f = Damage(good, rng);
    // The digest at byte 52 covers the payload from byte 80 (its length at byte 72).
    if (i % 2 && f.size() >= 80) {
      const int64_t length = rd_i32(f.data() + 72);
      if (length >= 0 && 80 + length <= static_cast<int64_t>(f.size()))
        tmq_util_Md5(f.data() + 80, static_cast<int32_t>(length), f.data() + 52);
    }
    uint8_t out[hmi_cfg::kRecordSize + 16];
    std::memset(out, 0xA5, sizeof(out));
    const int r = tmq_hmi_ParseConfigContainer(f.data(), f.size(), out);
    ASSERT_TRUE(r == 0 || r == -1) << i << ": " << r;
    for (size_t k = hmi_cfg::kRecordSize; k < sizeof(out); ++k) ASSERT_EQ(out[k], 0xA5) << "written past the record";
    WriteBytes(Res("NaviConfig.dll"), f);
    const int load = tmq_hmi_LoadConfig(dir_.c_str(), "", 0);
    ASSERT_TRUE(load == TMQ_HMI_CONFIG_OK || load == TMQ_HMI_CONFIG_INVALID) << i << ": " << load;
    seen.insert(load);
  }
  EXPECT_EQ(seen.size(), 2u) << "the damage both passed and failed the checks";
}

// The start-up resources: open answers 0, 2, 3 or 4; pictures, texts and the
// drawing of the screen and progress work on whatever the open left.
TEST_F(DamageTest, StartupResourcesAnswerTheirCodes) {
  Boot();
  shelldata::StartupSource source;
  std::string error;
  ASSERT_TRUE(
      shelldata::parse_startup("sets 2\npicture 0 8 8 102030\npicture 1 16 8 405060\npicture 2 4 4 708090\n"
                               "text 0 FIRST \"Varnoth\"\ntext 0 SECOND \"1.0\"\n",
                               &source, &error))
      << error;
  const std::vector<uint8_t> good = shelldata::write_startup_resources(source);
  std::mt19937 rng(2);
  std::set<int> seen;
  for (int i = 0; i < kRounds; ++i) {
    std::vector<uint8_t> f = Damage(good, rng);
    // The texts' digest: record count at byte 52, digest offset at byte 56, texts after it.
    if (i % 2 && f.size() >= 64) {
      const int64_t count = rd_i32(f.data() + 52), offset = rd_i32(f.data() + 56);
      if (count >= 0 && count <= 64 && offset >= 0 && offset + 16 + count * 112 <= static_cast<int64_t>(f.size()))
        tmq_util_Md5(f.data() + offset + 16, static_cast<int32_t>(count * 112), f.data() + offset);
    }
    WriteBytes(Res("StartUpRes.dll"), f);
    for (uint8_t set : {0, 1}) {
      tmq_hmi_Settings()[hmi_set::kResourceSet] = set;
      const int r = tmq_hmi_OpenStartupResources();
      ASSERT_TRUE(r == TMQ_HMI_RES_OK || r == TMQ_HMI_RES_MISSING || r == TMQ_HMI_RES_SIZE || r == TMQ_HMI_RES_TABLE)
          << i << ": " << r;
      seen.insert(r);
      int32_t d[8];
      for (int k = 0; k < TMQ_STARTUP_PICTURES; ++k) ASSERT_EQ(tmq_hmi_GetStartupPicture(d, k), 0);
      for (int k = 0; k < TMQ_STARTUP_PICTURES; ++k) {
        const int drawn = tmq_hmi_DrawStartupPicture(0, 0, k);
        ASSERT_TRUE(drawn >= 0 && drawn <= 2) << drawn;
      }
      for (int rec = 0; rec < TMQ_STARTUP_TEXT_RECORDS; ++rec)
        for (int t = 0; t < 2; ++t)
          if (const char16_t* text = tmq_hmi_StartupText(rec, t)) {
            ASSERT_LT(std::char_traits<char16_t>::length(text), size_t{TMQ_STARTUP_TEXT_RECORD});
          }
      tmq_hmi_DrawStartupScreen();
      for (int step = 0; step <= 12; ++step) tmq_hmi_OnStartProgress(step, ctx_, nullptr);
      tmq_hmi_CloseStartupResources();
    }
  }
  EXPECT_TRUE(seen.count(TMQ_HMI_RES_OK) && seen.size() >= 3);
}

// Strings: every number gives a text of at most 127 bytes, or the empty text.
TEST_F(DamageTest, StringResourcesGiveATextOrNone) {
  Boot();
  std::map<int, std::string> texts;
  std::string error;
  ASSERT_TRUE(shelldata::parse_strings("1 one\n2 two\n17 address book\n40 forty\n", &texts, &error)) << error;
  const std::vector<uint8_t> good = shelldata::write_string_resources(texts);
  std::mt19937 rng(3);
  for (int i = 0; i < kRounds; ++i) {
    WriteBytes(Res("NaviString.dll"), Damage(good, rng));
    ASSERT_EQ(tmq_hmi_OpenStrings(), 0);
    for (int n : {-1, 0, 1, 2, 17, 40, 41, 1000, INT32_MAX}) {
      const char16_t* text = tmq_hmi_LoadString(n);
      ASSERT_NE(text, nullptr);
      ASSERT_LT(std::char_traits<char16_t>::length(text), size_t{TMQ_STRING_TEXT}) << n;
      if (n < 1) {
        ASSERT_EQ(text[0], 0) << n;
      }
    }
    tmq_hmi_CloseStrings();
  }
}

// The help layout and the version files are text: at most 16 tips, a version
// of at most 7 characters, counts from the file or nothing.
TEST_F(DamageTest, HelpLayoutAndVersionFilesKeepTheirBounds) {
  Boot();
  std::string help, error;
  ASSERT_TRUE(shelldata::check_help("[help]\n1,0,3,40,20,10,10,16,16\n2,1,0,40,20,700,10,16,16\n", &help, &error))
      << error;
  const std::vector<uint8_t> goodHelp(help.begin(), help.end());
  const std::string line = shelldata::version_line("1512A01", 3, 4096);
  const std::vector<uint8_t> goodVersion(line.begin(), line.end());
  std::mt19937 rng(4);
  for (int i = 0; i < kRounds; ++i) {
    const std::vector<uint8_t> h = Damage(goodHelp, rng);
    TmqHelpTip tips[TMQ_HELP_TIPS + 1];
    tips[TMQ_HELP_TIPS].id = 0x5A5A;
    const int n = tmq_hmi_ParseHelpConfig(reinterpret_cast<const char*>(h.data()), h.size(), tips, TMQ_HELP_TIPS);
    ASSERT_TRUE(n >= 0 && n <= TMQ_HELP_TIPS) << n;
    ASSERT_EQ(tips[TMQ_HELP_TIPS].id, 0x5A5A) << "written past the tips";
    WriteBytes(Res("NaviHelp.cfg"), h);
    const int load = tmq_hmi_LoadHelpConfig();
    ASSERT_TRUE(load == 0 || load == 2) << load;
    ASSERT_TRUE(tmq_hmi_PagesB()->helpCount >= 0 && tmq_hmi_PagesB()->helpCount <= TMQ_HELP_TIPS);

    WriteBytes(dir_ + "/patches.ver", Damage(goodVersion, rng));
    char version[TMQ_VERSION_TEXT + 1];
    version[TMQ_VERSION_TEXT] = 'x';
    int32_t count = -5, size = -5;
    const int fields = tmq_hmi_ReadVersionFile("patches.ver", version, &count, &size);
    ASSERT_TRUE(fields >= 0 && fields <= 3) << fields;
    ASSERT_EQ(version[TMQ_VERSION_TEXT], 'x') << "written past the version text";
    if (fields >= 1) {
      ASSERT_LT(std::strlen(version), size_t{TMQ_VERSION_TEXT});
    }
  }
}

// The GL configuration: read (1) or refused (0), refused files leave software
// rendering.
TEST_F(DamageTest, GlConfigurationIsReadOrRefused) {
  Boot();
  std::vector<uint8_t> good(124 + 8, 0);
  wr_u32(good.data(), 0xEF9037C3u);
  wr_u32(good.data() + 20, 104);
  good[24] = 1;
  good[39] = 2;
  good[40] = 1;
  good[44] = 1;
  good[51] = 7;
  good[52] = 9;
  const std::string lines = "1 2 3 4 5 6\n0.5 0.25 -1 0 0 8\n";
  good.insert(good.end(), lines.begin(), lines.end());
  std::mt19937 rng(5);
  std::set<int> seen;
  for (int i = 0; i < kRounds; ++i) {
    const std::vector<uint8_t> f = Damage(good, rng);
    TmqHmiGlRecord gl{};
    const int r = tmq_hmi_ParseGlConfig(f.data(), f.size(), &gl);
    ASSERT_TRUE(r == 0 || r == 1) << r;
    seen.insert(r);
    if (r == 1) tmq_sys_Free(gl.block);
  }
  EXPECT_EQ(seen.size(), 2u);
}

// The colour table: the number of entries taken, or -1 with the table untouched.
TEST_F(DamageTest, ColourTableTakesItsCountOrNothing) {
  constexpr int kEntries = 20, kCapacity = 24;
  std::vector<uint8_t> plain(kEntries * colour_file::kEntrySize);
  for (size_t k = 0; k < plain.size(); ++k) plain[k] = static_cast<uint8_t>(k * 7);
  std::vector<uint8_t> good(colour_file::kHeaderSize + plain.size());
  wr_u32(good.data() + colour_file::kCount, kEntries);
  tmq_des_Encipher(good.data() + colour_file::kHeaderSize, plain.data(), static_cast<int32_t>(plain.size()));
  std::mt19937 rng(6);
  std::set<int32_t> seen;
  for (int i = 0; i < kRounds; ++i) {
    const std::vector<uint8_t> f = Damage(good, rng);
    uint32_t table[kCapacity + 1];
    std::fill(std::begin(table), std::end(table), 0xC0FFEEu);
    const int32_t r = tmq_hmi_DecodeColourTable(f.data(), f.size(), table, kCapacity);
    ASSERT_TRUE(r >= -1 && r <= kCapacity) << r;
    seen.insert(r < 0 ? -1 : 0);
    for (int k = std::max(r, 0); k <= kCapacity; ++k) ASSERT_EQ(table[k], 0xC0FFEEu) << "entry " << k << " of " << r;
  }
  EXPECT_EQ(seen.size(), 2u);
}

// A damaged configuration container stops the start-up at stage 3 with the
// failure box, as a missing one does (the driver's clean end after a stage-3
// failure is the missing container's test).
std::string g_program;
const char* ProgramFile() { return g_program.c_str(); }

TEST_F(DamageTest, DamagedConfigurationShowsTheFailureBoxAtStage3) {
  std::vector<uint8_t> record;
  std::string error;
  ASSERT_TRUE(shelldata::parse_config(BaseConfig(), &record, &error)) << error;
  const std::vector<uint8_t> good = shelldata::write_config_container(record);
  // The engine's program folder is that of its module file.
  g_program = dir_ + "/Varnoth";
  TmqHmlHostOps ops{};
  ops.module_file_name = &ProgramFile;
  tmq_hml_SetHostOps(&ops);
  ASSERT_EQ(std::string(tmq_port_GetProgramFolder()), dir_);
  WriteBytes(Res("NaviConfig.dll"), good);
  EXPECT_EQ(tmq_hmi_OnLifeCycle(3, ctx_, nullptr), 1);
  EXPECT_TRUE(plat::msgbox_records().empty());
  const struct {
    const char* what;
    size_t at;
    uint8_t flip;
  } cases[] = {{"payload unlike its digest", 100, 0x10},
               {"version 201110 or older", 50, 0x03},
               {"record length beyond the record", 70, 0x10}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] ^= c.flip;
    WriteBytes(Res("NaviConfig.dll"), bad);
    plat::msgbox_clear_records();
    EXPECT_EQ(tmq_hmi_OnLifeCycle(3, ctx_, nullptr), -1) << c.what;
    const auto boxes = plat::msgbox_records();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].text, plat::utf8_to_utf16(kHmiTextConfigBroken));
    EXPECT_EQ(boxes[0].caption, plat::utf8_to_utf16(kHmiTextCaption));
  }
  tmq_hml_SetHostOps(nullptr);
}

}  // namespace
}  // namespace shelltest
