// Whole-file reads of host paths: the bytes of a file, a missing file told
// apart from one that cannot be read, and a file beyond the limit cut soon
// after it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/file.h"

namespace {

TEST(PlatformWholeFile, ReadsMissingUnreadableAndOversizedFiles) {
  plat_test::TempDir dir;
  const std::string small = dir.path() + "/small.bin", big = dir.path() + "/big.bin";
  std::ofstream(small, std::ios::binary) << std::string("\x01\x02\x00\x03", 4);
  std::ofstream(big, std::ios::binary) << std::string(300000, 'x');
  std::vector<uint8_t> out = {9};
  bool missing = true;
  ASSERT_TRUE(plat::read_whole_host_file(small, &out, &missing, 1 << 20));
  EXPECT_FALSE(missing);
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 1, 2, 0, 3}));  // appended to what was there

  out.clear();
  ASSERT_TRUE(plat::read_whole_host_file(big, &out, &missing, 1000));
  EXPECT_GT(out.size(), 1000u);
  EXPECT_LT(out.size(), 300000u);

  out.clear();
  EXPECT_FALSE(plat::read_whole_host_file(dir.path() + "/none.bin", &out, &missing, 1000));
  EXPECT_TRUE(missing);
  // A folder opens but cannot be read: not missing.
  EXPECT_FALSE(plat::read_whole_host_file(dir.path(), &out, &missing, 1000));
  EXPECT_FALSE(missing);
  EXPECT_TRUE(out.empty());
}

}  // namespace
