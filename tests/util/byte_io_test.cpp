#include "util/byte_io.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ByteIo, ReaderReadsLittleEndianFieldsInOrder) {
  const uint8_t bytes[] = {0x01, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xAA};
  ByteReader r(bytes, sizeof bytes);
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.i16(), -2);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 1u);
}

TEST(ByteIo, ReaderRefusesEveryReadPastTheEndAndStaysFailed) {
  const uint8_t bytes[] = {1, 2, 3};
  struct Case {
    const char* what;
    bool (*read)(ByteReader&);
  } cases[] = {
      {"u32 of 3 bytes", [](ByteReader& r) { return r.u32() == 0; }},
      {"skip 4", [](ByteReader& r) { return !r.skip(4); }},
      {"seek 4", [](ByteReader& r) { return !r.seek(4); }},
      {"bytes 4", [](ByteReader& r) { uint8_t out[4] = {9, 9, 9, 9}; return !r.bytes(out, 4) && out[0] == 9; }},
      {"span 4", [](ByteReader& r) { return r.span(4).size == 0; }},
  };
  for (const Case& c : cases) {
    ByteReader r(bytes, sizeof bytes);
    EXPECT_TRUE(c.read(r)) << c.what;
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.u8(), 0) << c.what << ": a failed reader reads nothing more";
  }
}

TEST(ByteIo, SpanChecksFieldsWithoutOverflow) {
  const uint8_t bytes[] = {0x10, 0x20, 0x30, 0x40};
  ByteSpan s(bytes, sizeof bytes);
  EXPECT_TRUE(s.has(0, 4));
  EXPECT_TRUE(s.has(4, 0));
  EXPECT_FALSE(s.has(1, 4));
  EXPECT_FALSE(s.has(-1, 1));
  EXPECT_FALSE(s.has(2, INT64_MAX));
  EXPECT_FALSE(s.has(INT64_MAX, 1));
  EXPECT_EQ(s.u16(2), 0x4030);
  EXPECT_EQ(s.u32(1, 7u), 7u);
  EXPECT_EQ(s.sub(1, 2).u16(0), 0x3020);
  EXPECT_EQ(s.sub(3, 2).size, 0u);
  EXPECT_EQ(ByteSpan(nullptr, 10).size, 0u);
}

TEST(ByteIo, WriterRoundTripsAndRefusesOverflowOfAFixedSpan) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.u8(7);
  w.i16(-3);
  w.u32(0xCAFEBABE);
  w.u64(0x0102030405060708ull);
  ByteReader r(out.data(), out.size());
  EXPECT_EQ(r.u8(), 7);
  EXPECT_EQ(r.i16(), -3);
  EXPECT_EQ(r.u32(), 0xCAFEBABEu);
  EXPECT_EQ(r.u64(), 0x0102030405060708ull);
  EXPECT_TRUE(r.ok());

  uint8_t fixed[5] = {};
  ByteWriter f(fixed, sizeof fixed);
  f.u32(0x11223344);
  f.u16(0x5566);  // one byte short: refused whole
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.pos(), 4u);
  EXPECT_EQ(fixed[4], 0);
}

}  // namespace
