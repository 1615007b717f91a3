// Settings of the layer and its UTF-8 / UTF-16 conversions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "child_process.h"
#include "platform/platform.h"

namespace {

TEST(PlatformConfig, SetValuesWinOverEnvironmentWhichWinsOverFallback) {
  // The setting "test.setting-x" is looked up under this name: in capitals, with the dot and the
  // dash as underscores and NAVI_ in front.
  setenv("NAVI_TEST_SETTING_X", "from-env", 1);
  EXPECT_EQ(plat::config_value("test.setting-x", "fallback"), "from-env");
  plat::set_config_value("test.setting-x", "from-init");
  EXPECT_EQ(plat::config_value("test.setting-x", "fallback"), "from-init");
  // A null value takes the setting away again, which lets the next source in order be seen.
  plat::set_config_value("test.setting-x", nullptr);
  unsetenv("NAVI_TEST_SETTING_X");
  EXPECT_EQ(plat::config_value("test.setting-x", "fallback"), "fallback");
  EXPECT_EQ(plat::config_value("test.setting-x"), "");
}

TEST(PlatformConfig, InitSetsFoldersAndRuntimeFolderIsPrivate) {
  plat_test::TempDir dir;
  // Neither run nor run/navi exists yet, so init has to create both levels.
  const std::string runtime = dir.path() + "/run/navi";
  plat::InitOptions o;
  // A relative root is made absolute from the current folder, and its closing slash is dropped.
  o.device_root = "relative/device/";
  o.runtime_dir = runtime.c_str();
  plat::init(&o);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(plat::device_root(), std::string(cwd) + "/relative/device");
  EXPECT_EQ(plat::runtime_dir(), runtime);
  struct stat st {};
  ASSERT_EQ(stat(runtime.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(plat::program_dir().empty());
  // A link in place of the folder is not followed.
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink(dir.path().c_str(), link.c_str()), 0);
  o.runtime_dir = link.c_str();
  plat::init(&o);
  const std::string used = plat::runtime_dir();
  EXPECT_NE(used, link);
  ASSERT_EQ(lstat(used.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The replacement folder was made by init, so the test removes it here; rmdir succeeds only if
  // it is empty.
  rmdir(used.c_str());
}

TEST(PlatformText, Utf16AndUtf8RoundTripAndRepairBadInput) {
  // The text mixes one-byte and three-byte characters with one that takes four bytes in UTF-8 and
  // a surrogate pair in UTF-16.
  const std::u16string text = u"Sha Tin \u6c99\u7530 \U0001F697";
  const std::string utf8 = plat::utf16_to_utf8(text);
  EXPECT_EQ(utf8, "Sha Tin \xE6\xB2\x99\xE7\x94\xB0 \xF0\x9F\x9A\x97");
  EXPECT_EQ(plat::utf8_to_utf16(utf8), text);
  const struct {
    std::string bad;
    std::u16string repaired;
  } cases[] = {
      {"a\xC3", u"a\uFFFD"},              // cut sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate in UTF-8
      {"\xFF", u"\uFFFD"},
  };
  // In the overlong and surrogate cases each byte is replaced by itself, so the three bytes ED A0
  // 80 give three replacement characters.
  for (const auto& c : cases) EXPECT_EQ(plat::utf8_to_utf16(c.bad), c.repaired);
  // The first half of a surrogate pair stands here without its second half; the closing 0 ends the
  // string.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(plat::utf16_to_utf8(lone), "x\xEF\xBF\xBDy");
  EXPECT_EQ(plat::utf16_to_utf8(static_cast<const char16_t*>(nullptr)), "");
}

}  // namespace
