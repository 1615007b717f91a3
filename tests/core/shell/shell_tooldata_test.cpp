// Every file the data tool writes, read back by the engine and by the
// independent reader, whose MD5 and DES are first held to the standard
// test vectors.
#include <cstring>
#include <random>
#include <sstream>

#include "independent_reader.h"
#include "shell_fixture.h"
#include "util/des.h"
#include "util/textconv.h"

namespace shelltest {
namespace {

// Holds the second reader's MD5 and DES to published vectors and its reordered DES to the engine's
// cipher, so that it can serve as a yardstick for the written files. The main test then writes the
// default set into a test tree and compares configuration, start-up resources and strings as both
// readers see them; help and version files are split in the test itself. The configuration has to
// be loaded before the data blocks are created from it. The last tests check the built device tree
// and the refusal of bad sources.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
// Takes two digits per byte and stops at the terminator, so the text needs an even number of
// digits and out half as many bytes.
void FromHex(const char* h, uint8_t* out) {
  for (size_t i = 0; h[2 * i]; ++i) out[i] = uint8_t(std::stoi(std::string(h + 2 * i, 2), nullptr, 16));
}

TEST(IndependentReader, Md5Rfc1321Vectors) {
  const struct {
    std::string in;
    const char* digest;
  } v[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : v) {
    auto d = indep::Md5(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size());
    EXPECT_EQ(Hex(d.data(), 16), c.digest) << c.in;
  }
}

TEST(IndependentReader, DesFipsVectorsAndTheSystemsOrder) {
  const struct {
    const char *key, *plain, *cipher;
  } v[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
      {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
  };
  for (const auto& c : v) {
    uint8_t key[8], plain[8], out[8], back[8];
    FromHex(c.key, key);
    FromHex(c.plain, plain);
    // The first flag selects deciphering, the second the system's own order; with both off this is
    // standard DES.
    indep::DesBlock(plain, key, false, false, out);
    EXPECT_EQ(Hex(out, 8), c.cipher);
    indep::DesBlock(out, key, true, false, back);
    EXPECT_EQ(Hex(back, 8), c.plain);
  }
  // The system's own order agrees with the engine's cipher both ways.
  std::mt19937 rng(11);
  // The fixed seed gives the same 32 keys and blocks on each run, so a failure can be repeated.
  for (int i = 0; i < 32; ++i) {
    uint8_t key[8], plain[8], mine[8], engine[8];
    for (int j = 0; j < 8; ++j) {
      key[j] = uint8_t(rng());
      plain[j] = uint8_t(rng());
    }
    indep::DesBlock(plain, key, false, true, mine);
    tmq_des_EncipherWithKey(engine, plain, 8, key);
    EXPECT_EQ(Hex(mine, 8), Hex(engine, 8));
  }
}

using ToolDataTest = ShellTest;

// The default set from data/shell, written by the tool into a device tree.
TEST_F(ToolDataTest, DefaultSetIsReadBackByEngineAndIndependentReader) {
  std::string error;
  const std::string data = dir_ + "/NaviData";
  ASSERT_TRUE(shelldata::write_all(NAVI_SOURCE_DIR "/data/shell", dir_, data, &error)) << error;
  uint8_t key[8];
  tmq_des_GetBuiltinKey(key);

  // Configuration.
  std::vector<uint8_t> record;
  ASSERT_TRUE(indep::ReadConfig(ReadBytes(Res("NaviConfig.dll")), key, &record, &error)) << error;
  ASSERT_EQ(record.size(), 1648u);
  ASSERT_EQ(tmq_hmi_LoadConfig(dir_.c_str(), "", 0), 0);
  // The engine normalises the record when it loads it, so the independently read one has to go
  // through the same step before the 1648 bytes can match.
  std::vector<uint8_t> normalised = record;
  tmq_hmi_NormaliseConfig(normalised.data(), dir_.c_str());
  EXPECT_EQ(0, std::memcmp(tmq_hmi_Config(), normalised.data(), 1648));
  EXPECT_EQ(tmq_hmi_CfgU16(hmi_cfg::kScreenWidth), 800);
  EXPECT_STREQ(tmq_hmi_CfgText(hmi_cfg::kDataRoot), "\\NaviData");
  EXPECT_EQ(tmq_hmi_CfgU16(hmi_cfg::kClassName), u'Q');

  // The configuration names the card's data folder; point it at this tree.
  std::snprintf(reinterpret_cast<char*>(tmq_hmi_Config() + hmi_cfg::kDataRoot), 128, "%s", data.c_str());
  tmq_hc_InitCreateParams(&params_);
  ASSERT_EQ(tmq_hmi_CreateDataBlocks(ctx_, &params_), 0);

  // Start-up resources, every resource set.
  const std::vector<uint8_t> startup = ReadBytes(Res("StartUpRes.dll"));
  indep::StartupFile sf;
  // Set 0 is read first for the number of tables and the texts.
  ASSERT_TRUE(indep::ReadStartup(startup, 0, key, &sf, &error)) << error;
  for (int set = 0; set < sf.tables; ++set) {
    // The engine picks its table at the open, so the set has to be chosen before it.
    tmq_hmi_Settings()[hmi_set::kResourceSet] = static_cast<uint8_t>(set);
    ASSERT_EQ(tmq_hmi_OpenStartupResources(), TMQ_HMI_RES_OK) << set;
    indep::StartupFile other;
    ASSERT_TRUE(indep::ReadStartup(startup, set, key, &other, &error));
    for (int i = 0; i < 12; ++i) {
      int32_t d[8];
      ASSERT_EQ(tmq_hmi_GetStartupPicture(d, i), 0);
      EXPECT_EQ(0, std::memcmp(d, other.descriptors[i], sizeof(d))) << set << "/" << i;
    }
  }
  // The engine now holds the last set while sf was read with set 0; the texts must agree all the
  // same, since they belong to the file and not to a set.
  for (int r = 0; r < 4; ++r)
    for (int t = 0; t < 2; ++t) EXPECT_EQ(std::u16string(tmq_hmi_StartupText(r, t)), sf.texts[r][t]) << r << t;
  EXPECT_EQ(sf.texts[0][0], u"Varnoth");

  // Strings: every number of the file, and one past it.
  const std::vector<uint8_t> strings = ReadBytes(Res("NaviString.dll"));
  ASSERT_EQ(tmq_hmi_OpenStrings(), 0);
  // The count is a little-endian 16-bit word at byte 16: the bytes 2C 01 would give 0x012C = 300.
  const int count = int(strings[16] | strings[17] << 8);
  // Keeps the loop below from passing on a nearly empty file.
  ASSERT_GT(count, 90);
  for (int k = 1; k <= count + 1; ++k) {
    std::string gbk;
    // A number the file does not hold gives false here and must give an empty text from the
    // engine.
    const bool present = indep::ReadString(strings, k, key, &gbk);
    char16_t wide[256] = {};
    tmq_port_GbkToWcs(gbk.c_str(), wide, 256);
    EXPECT_EQ(std::u16string(tmq_hmi_LoadString(k)), present ? std::u16string(wide) : u"") << k;
  }
  EXPECT_EQ(std::u16string(tmq_hmi_LoadString(17)), u"我的地址簿");
  // Every message a failed plan can show has its text: a box without one
  // tells the driver nothing.
  for (int k : {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 141, 146})
    EXPECT_NE(std::u16string(tmq_hmi_LoadString(k)), u"") << k;

  // Help layout: the written file's tip lines, split here, against the
  // engine's entries (identity, kind, anchor and size are kept as written).
  ASSERT_EQ(tmq_hmi_LoadHelpConfig(), 0);
  std::vector<std::vector<int>> lines;
  {
    const std::vector<uint8_t> help = ReadBytes(Res("NaviHelp.cfg"));
    std::istringstream in(std::string(help.begin(), help.end()));
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '[') continue;
      std::vector<int> v;
      std::istringstream fields(line);
      for (std::string f; std::getline(fields, f, ',');) v.push_back(std::stoi(f));
      ASSERT_EQ(v.size(), 9u) << line;
      lines.push_back(v);
    }
  }
  // Has to stop the test on a mismatch, because the loop below indexes the engine's entries by the
  // number of lines.
  ASSERT_EQ(tmq_hmi_PagesB()->helpCount, static_cast<int>(lines.size()));
  EXPECT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TmqHelpTip& t = tmq_hmi_PagesB()->help[i];
    // The remaining four fields are not kept as written: the engine turns them into position and
    // content size, so they cannot be compared one to one.
    EXPECT_EQ((std::vector<int>{t.id, t.kind, t.a, t.w, t.h}),
              (std::vector<int>{lines[i][0], lines[i][1], lines[i][2], lines[i][3], lines[i][4]}))
        << "tip " << i;
  }

  // Version files: each written line split at its commas here, against the engine.
  for (const char* name : {"patches.ver", "camera.ver", "closure.ver"}) {
    const std::vector<uint8_t> bytes = ReadBytes(data + "/" + name);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string version, count, size;
    // std::getline also accepts a last field that ends with the file, so the closing comma is left
    // to the engine's count of 3.
    ASSERT_TRUE(std::getline(in, version, ',') && std::getline(in, count, ',') && std::getline(in, size, ',')) << name;
    int32_t n = -1, sizeField = -1;
    char engine[TMQ_VERSION_TEXT] = {};
    EXPECT_EQ(tmq_hmi_ReadVersionFile(name, engine, &n, &sizeField), 3) << name;
    EXPECT_EQ(std::string(engine), version) << name;
    EXPECT_EQ(n, std::stoi(count)) << name;
    EXPECT_EQ(sizeField, std::stoi(size)) << name;
  }
  int32_t n = 0, size = 0;
  char version[TMQ_VERSION_TEXT] = {};
  EXPECT_EQ(tmq_hmi_ReadVersionFile("camera.ver", version, &n, &size), 3);
  EXPECT_STREQ(version, "1512001");
  EXPECT_EQ(size, 1024);
}

// The build's device tree holds the same files.
TEST(ToolData, DeviceTreeHoldsTheDefaultSet) {
  for (const char* f :
       {"/NaviResFile/NaviConfig.dll", "/NaviResFile/StartUpRes.dll", "/NaviResFile/NaviString.dll",
        "/NaviResFile/NaviHelp.cfg", "/NaviResFile/QuelvardNaviMain.dll", "/NaviResFile/QuelvardNaviMain1.dll",
        "/quelvardpicsymbol.dll", "/NaviData/Navi3DCfg.dll", "/NaviData/patches.ver"})
    EXPECT_TRUE(std::filesystem::exists(std::string(NAVI_DEVICE_DIR) + f)) << f;
}

TEST(ToolData, SourceErrorsNameTheirLine) {
  std::vector<uint8_t> record;
  std::string error;
  // The first line is valid, so the message must point at the second.
  EXPECT_FALSE(shelldata::parse_config("screen_width 800\nno_such_field 1\n", &record, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
  // The 52 characters take 104 bytes as UTF-16, more than the 64 of the field.
  EXPECT_FALSE(shelldata::parse_config("class_name \"a name that is far too long for its sixty-four bytes\"\n", &record,
                                       &error));
  std::map<int, std::string> texts;
  // String numbers start at 1 and picture indexes end at 11, so 0 here and 12 below are the
  // nearest values outside.
  EXPECT_FALSE(shelldata::parse_strings("0 zero\n", &texts, &error));
  shelldata::StartupSource s;
  EXPECT_FALSE(shelldata::parse_startup("picture 12 1 1 000000\n", &s, &error));
  std::string help;
  // Three fields where a tip line has nine.
  EXPECT_FALSE(shelldata::check_help("1,2,3\n", &help, &error));
}

}  // namespace
}  // namespace shelltest
