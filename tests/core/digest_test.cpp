// MD5 (RFC 1321 test suite), file-range digests and record identifiers.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/digest.h"
#include "core_fixture.h"
#include "platform/clock.h"
#include "util/byte_io.h"

using namespace coretest;

namespace {

// Expects exactly 16 bytes and gives 32 lowercase hex digits, so table digests must be lowercase
// to match.
std::string Hex(const uint8_t* d) {
  char s[33];
  // Each call writes two digits and a terminator that the next call overwrites; the last starts at
  // offset 30 and ends the text at s[32], hence 33 bytes.
  for (int i = 0; i < 16; ++i) std::snprintf(s + 2 * i, 3, "%02x", d[i]);
  return s;
}

// The text is measured with strlen, so an entry cannot hold an embedded zero byte.
struct Vector {
  const char* text;
  const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

}  // namespace

// The 62-character text leaves no room in its 64-byte block for the padding byte and 8-byte
// length, so padding runs into a second block; the 80-character one fills more than a block by
// itself.
TEST(Md5, Rfc1321Vectors) {
  for (const Vector& v : kVectors) {
    uint8_t d[16];
    ASSERT_EQ(tmq_util_Md5(v.text, int32_t(std::strlen(v.text)), d), d);
    EXPECT_EQ(Hex(d), v.digest) << '"' << v.text << '"';
  }
}

TEST(Md5, NullAndNegativeLeaveTheOutputAlone) {
  uint8_t d[16];
  // A known fill makes a stray write visible after the rejected calls.
  std::memset(d, 0x5A, 16);
  EXPECT_EQ(tmq_util_Md5(nullptr, 3, d), nullptr);
  EXPECT_EQ(tmq_util_Md5("abc", -1, d), nullptr);
  for (uint8_t b : d) EXPECT_EQ(b, 0x5A);
}

TEST(Md5, PartsAndChecks) {
  const void* parts[] = {"a", "bc"};
  const int32_t lengths[] = {1, 2};
  uint8_t whole[16], split[16];
  tmq_util_Md5("abc", 3, whole);
  ASSERT_NE(tmq_util_Md5Parts(parts, lengths, 2, split), nullptr);
  EXPECT_EQ(0, std::memcmp(whole, split, 16));
  EXPECT_EQ(tmq_util_Md5Check("abc", 3, whole), 1);
  EXPECT_EQ(tmq_util_Md5PartsCheck(parts, lengths, 2, whole), 1);
  // One flipped bit in the last byte fails only if the comparison covers all 16 bytes.
  whole[15] ^= 1;
  EXPECT_EQ(tmq_util_Md5Check("abc", 3, whole), 0) << "last byte differs";
}

TEST_F(CoreTest, FileRangeDigestThroughThePlatformTable) {
  InitCore();
  // The process id keeps test processes running at once from sharing a file.
  std::string path = std::string(NAVI_TEST_BINARY_DIR) + "/md5_range_" + std::to_string(getpid()) + ".bin";
  std::string body(5000, '\0');
  // As 7 is odd, the bytes take all 256 values before repeating, so a range starting one byte off
  // hashes different data.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
  void* file = tmq_port_FileOpen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  uint8_t expect[16], got[16];
  tmq_util_Md5(body.data() + 100, 3000, expect);  // spans several 1024-byte chunks
  ASSERT_EQ(tmq_util_Md5FileRange(file, 100, 3000, got), got);
  EXPECT_EQ(Hex(got), Hex(expect));
  EXPECT_EQ(tmq_util_Md5FileRangeCheck(file, 100, 3000, expect), 1);
  expect[15] ^= 0x80;
  EXPECT_EQ(tmq_util_Md5FileRangeCheck(file, 100, 3000, expect), 0);
  EXPECT_EQ(tmq_util_Md5FileRange(file, -1, 10, got), nullptr);
  tmq_port_FileClose(file);
  std::remove(path.c_str());
  // The base table reaches the same operations.
  uint8_t viaTable[16];
  ASSERT_NE(core_->baseApi.md5("abc", 3, viaTable), nullptr);
  EXPECT_EQ(Hex(viaTable), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(core_->baseApi.crc32(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

TEST_F(CoreTest, RecordIdentifiers) {
  plat::install_fake_clock(123456, 1767225600000LL);  // 2026-01-01 00:00:00 UTC
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  // sizeof counts the terminator, so 12 bytes are hashed; the computations below must use the same
  // length.
  const char data[] = "record body";
  char stamp[15] = {};
  uint32_t a = tmq_hc_MakeRecordId(stamp, data, sizeof data);
  uint32_t b = tmq_hc_MakeRecordId(nullptr, data, sizeof data);
  EXPECT_EQ(a, b) << "same millisecond, same data, same unit";
  EXPECT_EQ(std::strlen(stamp), 14u);
  EXPECT_EQ(std::string(stamp).substr(0, 4), "2026");

  // Independent computation: crc over the 32-byte zero-filled unit text, the
  // tick count as 4 little-endian bytes, then the data.
  uint8_t field[32] = {};
  // The terminator is not copied; the zero fill supplies the rest of the 32 bytes.
  std::memcpy(field, g_unitId, std::strlen(g_unitId));
  uint32_t c = core_->baseApi.crc32(0, field, 32);
  // The fake clock stands still until it is advanced, so this is the tick count the identifiers
  // above were made with.
  const uint32_t ticks = core_->portApi.tickCount();
  uint8_t le[4];
  wr_u32(le, ticks);
  // Passing the previous result back in continues the checksum, as if the pieces were one buffer;
  // their order therefore matters.
  c = core_->baseApi.crc32(c, le, 4);
  c = core_->baseApi.crc32(c, reinterpret_cast<const uint8_t*>(data), sizeof data);
  EXPECT_EQ(a, c);

  // Second form: the name and the tick count as decimal text.
  uint32_t c2 = core_->baseApi.crc32(0, field, 32);
  // Length 4 leaves out the name's terminator, and the decimal text below is likewise added
  // without one.
  c2 = core_->baseApi.crc32(c2, reinterpret_cast<const uint8_t*>("home"), 4);
  std::string t = std::to_string(ticks);
  c2 = core_->baseApi.crc32(c2, reinterpret_cast<const uint8_t*>(t.data()), uint32_t(t.size()));
  c2 = core_->baseApi.crc32(c2, reinterpret_cast<const uint8_t*>(data), sizeof data);
  EXPECT_EQ(tmq_hc_MakeRecordId2("home", data, sizeof data), c2);

  // CRC-32 always detects a change confined to 32 adjacent bits, so a new tick count is certain to
  // alter the identifier.
  plat::fake_clock_advance(1);
  EXPECT_NE(tmq_hc_MakeRecordId(nullptr, data, sizeof data), a) << "the next millisecond differs";
  plat::uninstall_fake_clock();
}

TEST_F(CoreTest, UnitTextBeyondItsTerminatorCountsAsZero) {
  ASSERT_EQ(Create(TMQ_CF_NO_WORKER), 0);
  // With the time fixed, the unit text is the only input that differs between the two identifiers.
  plat::install_fake_clock(5000, 1767225600000LL);
  // Static storage keeps the text valid after the test body returns, while the core state still
  // points to it. The differing bytes start at offset 10, inside the 32-byte field.
  static char textA[40] = "UNIT-0001\0garbage";
  static char textB[40] = "UNIT-0001\0other";
  core_->state->unitIdText = textA;
  uint32_t a = tmq_hc_MakeRecordId2("", "x", 1);
  core_->state->unitIdText = textB;
  uint32_t b = tmq_hc_MakeRecordId2("", "x", 1);
  EXPECT_EQ(a, b);
  EXPECT_STREQ(tmq_hc_GetDeviceIdText(), "UNIT-0001");
  plat::uninstall_fake_clock();
}
