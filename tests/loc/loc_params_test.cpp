// The location parameter file: round trip, kept creation time, damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loc/module/loc_params.h"
#include "util/strings.h"

namespace {

TmqDateTime g_now = {2026, 3, 0, 14, 9, 26, 53, 0};
void fake_now(TmqDateTime* out) { *out = g_now; }

TmqLocParams sample_params(uint8_t seed) {
  TmqLocParams p;
  for (size_t i = 0; i < sizeof p.output; ++i) p.output[i] = static_cast<uint8_t>(seed + i);
  for (size_t i = 0; i < sizeof p.locate; ++i) p.locate[i] = static_cast<uint8_t>(seed * 3 + i * 7);
  return p;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LocParamsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tmq_util_SetLocalTimeSource(fake_now);
    path_ = std::string(NAVI_TEST_BINARY_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + kLocParamsFileName;
    std::remove(path_.c_str());
    std::remove((path_ + ".bad").c_str());
  }
  void TearDown() override {
    tmq_util_SetLocalTimeSource(nullptr);
    std::remove(path_.c_str());
    std::remove((path_ + ".bad").c_str());
  }
  std::string path_;
};

TEST_F(LocParamsFile, RoundTripsByteExact) {
  const TmqLocParams p = sample_params(5);
  ASSERT_EQ(tmq_hc_loc_SaveParamsFile(path_, p), kLocParamsOk);
  const std::vector<uint8_t> saved = file_bytes(path_);
  ASSERT_EQ(saved.size(), kLocParamsFileSize);
  TmqLocParams back;
  ASSERT_EQ(tmq_hc_loc_LoadParamsFile(path_, &back), kLocParamsOk);
  EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
  char created[16];
  ASSERT_EQ(tmq_hc_loc_DecodeParams(ByteSpan(saved.data(), saved.size()), nullptr, created), kLocParamsOk);
  const std::vector<uint8_t> again = tmq_hc_loc_EncodeParams(back, created, reinterpret_cast<const char*>(&saved[80]));
  EXPECT_EQ(again, saved);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[24])), "ZCloud Loc");
  EXPECT_EQ(std::string(created), "20260314092653");
}

// A second save keeps the first save's creation time and stamps the new write time.
TEST_F(LocParamsFile, SavingKeepsTheCreationTime) {
  ASSERT_EQ(tmq_hc_loc_SaveParamsFile(path_, sample_params(1)), kLocParamsOk);
  g_now.day = 15;
  ASSERT_EQ(tmq_hc_loc_SaveParamsFile(path_, sample_params(2)), kLocParamsOk);
  g_now.day = 14;
  const std::vector<uint8_t> bytes = file_bytes(path_);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[64])), "20260314092653");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[80])), "20260315092653");
}

// The copy a save killed before its commit left beside the file goes when
// the file is loaded at start-up.
TEST_F(LocParamsFile, LoadingRemovesACopyAKilledSaveLeft) {
  ASSERT_EQ(tmq_hc_loc_SaveParamsFile(path_, sample_params(4)), kLocParamsOk);
  const std::string left = path_ + ".tmp-999999999-0";  // its writer is gone
  write_bytes(left, {1, 2, 3});
  TmqLocParams p;
  EXPECT_EQ(tmq_hc_loc_LoadParamsFile(path_, &p), kLocParamsOk);
  EXPECT_TRUE(file_bytes(left).empty());
  EXPECT_NE(std::remove(left.c_str()), 0) << "removed";
}

TEST_F(LocParamsFile, NoFileChangesNothing) {
  TmqLocParams p = sample_params(9);
  EXPECT_EQ(tmq_hc_loc_LoadParamsFile(path_, &p), kLocParamsNoFile);
  EXPECT_EQ(p.output[0], 9);
}

// Damaged files are refused, the caller's values stay and the file is kept aside.
TEST_F(LocParamsFile, DamagedFilesAreRefusedAndKeptAside) {
  struct Case {
    const char* what;
    size_t offset;  // byte flipped; SIZE_MAX: the file cut short
    int result;
  } cases[] = {
      {"block 2 altered", kLocParamsHeaderSize + kLocParamsOutputSize + 10, kLocParamsBadData},
      {"block 1 altered", kLocParamsHeaderSize, kLocParamsBadData},
      {"header digest", 3, kLocParamsBadHeader},
      {"magic", 21, kLocParamsBadHeader},
      {"data offset", 105, kLocParamsBadHeader},
      {"cut short", SIZE_MAX, kLocParamsBadData},
  };
  for (const Case& c : cases) {
    std::remove((path_ + ".bad").c_str());  // a kept copy is never replaced by a later one
    ASSERT_EQ(tmq_hc_loc_SaveParamsFile(path_, sample_params(3)), kLocParamsOk);
    std::vector<uint8_t> bytes = file_bytes(path_);
    if (c.offset == SIZE_MAX) {
      bytes.resize(kLocParamsFileSize - 1);
    } else {
      bytes[c.offset] ^= 0x40;
    }
    write_bytes(path_, bytes);
    TmqLocParams p = sample_params(77);
    EXPECT_EQ(tmq_hc_loc_LoadParamsFile(path_, &p), c.result) << c.what;
    EXPECT_EQ(p.output[0], 77) << c.what;
    EXPECT_EQ(file_bytes(path_ + ".bad"), bytes) << c.what;
    EXPECT_TRUE(file_bytes(path_).empty()) << c.what;  // moved, not copied
  }
}

// Every truncation and every single-byte change of a valid file decodes without a
// crash and is refused.
TEST_F(LocParamsFile, EveryDamageIsRefused) {
  const std::vector<uint8_t> good = tmq_hc_loc_EncodeParams(sample_params(4), "20260314092653", "20260314092653");
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_NE(tmq_hc_loc_DecodeParams(ByteSpan(good.data(), n), nullptr, nullptr), kLocParamsOk) << n;
    std::vector<uint8_t> bad = good;
    bad[n] ^= 1;
    // The time texts lie under the header digest as well.
    EXPECT_NE(tmq_hc_loc_DecodeParams(ByteSpan(bad.data(), bad.size()), nullptr, nullptr), kLocParamsOk) << n;
  }
}

}  // namespace
