// The fuzz targets' memory files answer as stdio answers over the same file:
// reads of whole and partial items, seeks before, inside and past the end, and
// tells after each.
#include "memory_port_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_util.h"

namespace {

TEST(MemoryPortFiles, AnswerAsStdioDoes) {
  const std::string path = fuzz::ScratchDir() + "/memory_port_file.bin";
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(fuzz::WriteFile(path, bytes));
  TmqPortApi api{};
  fuzz::MemoryPortFiles::Install(&api);
  void* mem = api.open(path.c_str(), "rb");
  FILE* real = std::fopen(path.c_str(), "rb");
  ASSERT_NE(mem, nullptr);
  ASSERT_NE(real, nullptr);
  struct Step {
    int32_t offset;
    int origin;
    size_t size, count;
  };
  const Step steps[] = {
      {0, SEEK_SET, 1, 16},     {10, SEEK_CUR, 4, 3},    {-20, SEEK_END, 8, 4},  // a partial last item
      {2000, SEEK_SET, 1, 4},   {-1, SEEK_SET, 1, 4},    {-5000, SEEK_CUR, 1, 1},
      {999, SEEK_SET, 2, 1},    {0, SEEK_END, 1, 1},     {5, 7, 1, 1},           // an unknown origin
      {-1000, SEEK_END, 100, 10},
  };
  for (const Step& s : steps) {
    const int want_seek = std::fseek(real, s.offset, s.origin) == 0 ? 0 : -1;
    EXPECT_EQ(api.seek(mem, s.offset, s.origin), want_seek) << s.offset;
    std::vector<uint8_t> a(s.size * s.count, 0xEE), b(s.size * s.count, 0xEE);
    EXPECT_EQ(api.read(a.data(), s.size, s.count, mem), std::fread(b.data(), s.size, s.count, real)) << s.offset;
    EXPECT_EQ(a, b) << s.offset;
    EXPECT_EQ(api.tell(mem), std::ftell(real)) << s.offset;
  }
  EXPECT_EQ(api.write(bytes.data(), 1, 1, mem), 0u);
  EXPECT_EQ(api.close(mem), 0);
  std::fclose(real);
  EXPECT_EQ(fuzz::MemoryPortFiles::OpenCount(), 0);
  EXPECT_EQ(api.open(path.c_str(), "r+b"), nullptr);
  EXPECT_EQ(api.open((path + ".missing").c_str(), "rb"), nullptr);
}

}  // namespace
