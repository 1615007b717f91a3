// Whole-buffer zlib streams: the packers are lent from one pool to whichever
// thread packs, with the scratch area each keeps between buffers.
#include "mapc/zlib_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mapc/parallel_for.h"

namespace {

std::vector<uint8_t> inflated(const std::vector<uint8_t>& packed, std::size_t size) {
  std::vector<uint8_t> out(size + 1);
  uLongf n = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return {};
  out.resize(n);
  return out;
}

}  // namespace

TEST(ZlibPack, SameStreamsOnOneThreadAndOnMany) {
  // Large and small buffers in turn, so that a packer's scratch area is grown
  // and then reused for less; some random (the bound exceeds the input),
  // some of runs.
  std::mt19937 rng(7);
  std::vector<std::vector<uint8_t>> inputs;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20, std::size_t{300}, std::size_t{150000},
                           std::size_t{5}, std::size_t{700000}, std::size_t{64}}) {
    for (int random = 0; random < 2; ++random) {
      std::vector<uint8_t> b(size);
      for (std::size_t i = 0; i < size; ++i)
        b[i] = random ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>((i / 97) & 0xFF);
      inputs.push_back(std::move(b));
    }
  }
  for (int level : {6, 9}) {
    SCOPED_TRACE(level);
    std::vector<std::vector<uint8_t>> alone, together(inputs.size() * 4);
    for (const auto& in : inputs) alone.push_back(mapc::zlib_pack(in, level));
    mapc::parallel_for(
        together.size(), [&](std::size_t i) { together[i] = mapc::zlib_pack(inputs[i % inputs.size()], level); }, 8);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_FALSE(alone[i].empty()) << i;
      EXPECT_EQ(inflated(alone[i], inputs[i].size()), inputs[i]) << i;
      for (std::size_t k = i; k < together.size(); k += inputs.size()) EXPECT_EQ(together[k], alone[i]) << i;
    }
  }
  EXPECT_TRUE(mapc::zlib_pack(inputs[2], -1).empty());
  EXPECT_TRUE(mapc::zlib_pack(inputs[2], 13).empty());
}
