// Machine-scheme detection from the system text file, and the plug-in check.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/startup/machine_scheme.h"
#include "core/startup/startup.h"
#include "platform/config.h"

namespace {

class MachineSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/navi-scheme-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    mkdir((root_ + "/WINDOWS").c_str(), 0700);
    mkdir((root_ + "/prog").c_str(), 0700);
    saved_ = plat::device_root();
    plat::InitOptions o;
    o.device_root = root_.c_str();
    plat::init(&o);
  }
  void TearDown() override {
    plat::InitOptions o;
    o.device_root = saved_.c_str();
    plat::init(&o);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  void SysInfo(const std::string& text) { std::ofstream(root_ + "/WINDOWS/SYSINFO.TXT") << text; }
  std::string root_, saved_;
};

std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(*s);
  return out;
}

TEST_F(MachineSchemeTest, FirstLineOfTheSystemTextFileNamesTheScheme) {
  struct Case {
    const char* text;
    int found;
    const char* scheme;
  } cases[] = {
      {"SID = D003G004\n", 1, "D003G004"},
      {"  SID=D001G002\r\nSID=OTHER\n", 1, "D001G002"},
      {"SID = D003 G004\n", 1, "D003"},  // a blank inside the value cuts it
      {"SID = ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n", 1, "ABCDEFGHIJKLMNOPQRSTUVWXY"},  // 31 characters read
      {"KEY = D003G004\n", 0, ""},
      {"X=1\nSID=D003G004\n", 0, ""},  // only the first line counts
      {"SID=\n", 0, ""},               // the "=" at the end stays in the key
      {"SID = A = B\n", 1, "A"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SysInfo(c.text);
    char16_t name[32] = {u'x', 0};
    EXPECT_EQ(tmq_sys_ReadSysInfoSid(name), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(Narrow(name), c.scheme) << c.text;
    }
  }
  unlink((root_ + "/WINDOWS/SYSINFO.TXT").c_str());
  char16_t name[32];
  EXPECT_EQ(tmq_sys_ReadSysInfoSid(name), 0);
}

TEST_F(MachineSchemeTest, TheSchemesPluginFileMustExist) {
  SysInfo("SID = D003G004\n");
  const std::string folder = root_ + "/prog";
  char scheme[TMQ_SCHEME_BUFFER_SIZE];
  EXPECT_EQ(tmq_sys_FindSchemePlugin(folder.c_str(), scheme), 0);
  EXPECT_STREQ(scheme, "D003G004");
  const std::string file = folder + "/V" + std::to_string(tmq_sys_GetScreenDigit()) + "D003G004SCH.so";
  std::ofstream(file) << "x";
  EXPECT_EQ(tmq_sys_FindSchemePlugin(folder.c_str(), scheme), 1);
  EXPECT_STREQ(scheme, "D003G004");
}

}  // namespace
