// Whole-stream unpacking answers as zlib's uncompress does, also from the tail
// of its own buffer (as the POI readers unpack), and one stream's failure
// leaves nothing behind for the next.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "util/inflate.h"

namespace {

TEST(InflateWhole, AnswersAsUncompressInPlaceAndAfterFailures) {
  std::vector<uint8_t> plain(3000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * i % 251);
  uLongf packed_size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> packed(packed_size);
  ASSERT_EQ(compress(packed.data(), &packed_size, plain.data(), plain.size()), Z_OK);
  packed.resize(packed_size);
  // A zlib stream ends in a four-byte Adler-32 check: cut loses all of it and one byte of packed
  // data, tail_cut loses a single check byte while the packed data stays whole.
  const std::vector<uint8_t> cut(packed.begin(), packed.end() - 5), tail_cut(packed.begin(), packed.end() - 1);
  std::vector<uint8_t> flipped = packed;
  flipped[packed.size() / 2] ^= 0x55;
  const std::vector<uint8_t> empty, junk = {0x12, 0x34, 0x56};
  uLongf nothing_size = compressBound(0);
  std::vector<uint8_t> nothing(nothing_size);
  ASSERT_EQ(compress(nothing.data(), &nothing_size, plain.data(), 0), Z_OK);
  nothing.resize(nothing_size);
  // room is the output capacity. Too little of it gives Z_BUF_ERROR, yet none at all gives
  // Z_DATA_ERROR, as does input that ends early. The order counts: the last case unpacks a good
  // stream again after seven failed ones, so state left over from a failure would show.
  struct Case {
    const char* what;
    const std::vector<uint8_t>* stream;
    int32_t room;
    int code;
  } cases[] = {
      {"exact room", &packed, 3000, Z_OK},
      {"more room", &packed, 5000, Z_OK},
      {"one byte short", &packed, 2999, Z_BUF_ERROR},
      {"no room", &packed, 0, Z_DATA_ERROR},
      {"cut stream", &cut, 3000, Z_DATA_ERROR},
      {"check value cut", &tail_cut, 5000, Z_DATA_ERROR},
      {"damaged stream", &flipped, 3000, Z_DATA_ERROR},
      {"no stream", &empty, 3000, Z_DATA_ERROR},
      {"not a stream", &junk, 3000, Z_DATA_ERROR},
      {"empty stream, no room", &nothing, 0, Z_OK},
      {"after failures", &packed, 3000, Z_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t n = static_cast<int32_t>(c.stream->size());
    // The stream at the tail of the buffer it unpacks into.
    std::vector<uint8_t> buffer(size_t(c.room + n) + 1, 0xEE);
    // Output may fill the first room bytes, right up to where the stream begins. The condition
    // keeps memcpy from getting the empty vector's data(), which may be null.
    if (n > 0) std::memcpy(buffer.data() + c.room, c.stream->data(), size_t(n));
    // Capacity going in, unpacked length coming out, as with got below.
    int32_t size = c.room;
    EXPECT_EQ(tmq_util_InflateWhole(buffer.data(), &size, buffer.data() + c.room, n), c.code);
    // uncompress on its own copies.
    std::vector<uint8_t> out(size_t(c.room) + 1);
    uLongf got = static_cast<uLongf>(c.room);
    EXPECT_EQ(uncompress(out.data(), &got, c.stream->data(), static_cast<uLong>(n)), c.code);
    if (c.code == Z_OK) {
      ASSERT_EQ(size, static_cast<int32_t>(got));
      // The empty stream also answers Z_OK, but with 0 bytes, so the comparison with plain is for
      // packed alone.
      if (c.stream == &packed) {
        ASSERT_EQ(size, 3000);
        EXPECT_EQ(std::memcmp(buffer.data(), plain.data(), plain.size()), 0);
      }
    }
  }
}

}  // namespace
