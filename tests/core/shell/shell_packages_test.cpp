// Data packages mounted at start-up: companion indexes rebuilt when the
// configuration allows it, packages mounted from their own directory when not.
#include <cstdlib>

#include "hml/hml_file.h"
#include "hml/porting.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class PackagesTest : public ShellTest {
 protected:
  // A stored zip of one member with the given text.
  std::string Package(const std::string& name, const std::string& member, const std::string& text) {
    const std::string src = dir_ + "/src_" + name;
    std::filesystem::create_directories(src);
    WriteText(src + "/" + member, text);
    const std::string out = dir_ + "/" + name;
    const std::string cmd = "cd '" + src + "' && zip -q -0 '" + out + "' '" + member + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return out;
  }
  std::string Member(const std::string& member) {
    TmqHmlFile* f = tmq_hml_Open(member.c_str());
    if (!f) return "";
    char buf[64] = {};
    tmq_hml_Read(buf, 1, sizeof(buf) - 1, f);
    tmq_hml_CloseLocked(f);
    return buf;
  }
};

TEST_F(PackagesTest, StaleCompanionIsRebuiltWhenRepairIsOn) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Debian's zip is not installed";
  Boot("repair_indexes 1\n");
  const std::string pkg = Package("data2.ndz", "repair_member.txt", "from data2");
  const std::string other = Package("other.ndz", "x.txt", std::string(5000, 'x'));
  const std::string companion = dir_ + "/data2_ndz.idx";
  ASSERT_EQ(tmq_port_BuildArchiveIndex(other.c_str(), companion.c_str()), 0);  // describes another package
  const auto stale = ReadBytes(companion);
  // The status kept is that of the last package, "patches.ndz", absent here;
  // only a failed mount after a rebuild would stop the start-up.
  EXPECT_NE(tmq_hmi_MountDataPackages(), TMQ_HMI_MOUNT_FAILED);
  EXPECT_EQ(Member("repair_member.txt"), "from data2");
  EXPECT_NE(ReadBytes(companion), stale);
}

TEST_F(PackagesTest, StaleCompanionIsLeftAloneWhenRepairIsOff) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Debian's zip is not installed";
  Boot("repair_indexes 0\n");
  const std::string pkg = Package("data3.ndz", "plain_member.txt", "from data3");
  const std::string other = Package("other.ndz", "x.txt", std::string(5000, 'x'));
  const std::string companion = dir_ + "/data3_ndz.idx";
  ASSERT_EQ(tmq_port_BuildArchiveIndex(other.c_str(), companion.c_str()), 0);
  const auto stale = ReadBytes(companion);
  tmq_hmi_MountDataPackages();
  EXPECT_EQ(Member("plain_member.txt"), "from data3");
  EXPECT_EQ(ReadBytes(companion), stale);
}

TEST_F(PackagesTest, IndexesOfTheDataRootAreBuiltWithoutMounting) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "Debian's zip is not installed";
  Boot("repair_indexes 1\n");
  EXPECT_EQ(tmq_hmi_MountNdzPackages(dir_.c_str(), 0, 1), -1);  // no package
  Package("pro.ndz", "pro_member.txt", "pro");
  EXPECT_EQ(tmq_hmi_MountNdzPackages(dir_.c_str(), 0, 1), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/pro_ndz.idx"));
  EXPECT_EQ(Member("pro_member.txt"), "");  // built, not mounted
  EXPECT_NE(tmq_hmi_MountProPackages(), TMQ_HMI_MOUNT_FAILED);
  EXPECT_EQ(Member("pro_member.txt"), "pro");
}

}  // namespace
}  // namespace shelltest
