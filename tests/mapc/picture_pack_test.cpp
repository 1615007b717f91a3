// Pictures packed by runs: every stream inflates with zlib to the pixels it
// was made of, whatever the picture holds.
#include "mapc/picture_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mapc/junction_pictures.h"
#include "mapc/zlib_pack.h"

namespace {

// zlib's own inflate, which refuses incomplete codes and bad check values.
bool inflates_to(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out(raw.size() + 16);
  uLongf n = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return false;
  out.resize(n);
  return out == raw;
}

std::vector<uint8_t> bytes_of(const std::vector<uint16_t>& px) {
  std::vector<uint8_t> raw;
  for (uint16_t p : px) {
    raw.push_back(static_cast<uint8_t>(p & 0xFF));
    raw.push_back(static_cast<uint8_t>(p >> 8));
  }
  return raw;
}

}  // namespace

TEST(PicturePack, EveryKindOfPictureInflatesToItsPixels) {
  constexpr std::size_t kRow = 2 * mapc::kPictureWidth;
  const std::size_t kSize = kRow * mapc::kPictureHeight;
  std::mt19937 rng(11);
  struct Case {
    std::string name;
    std::vector<uint8_t> raw;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"one byte", {7}});
  cases.push_back({"two bytes", {7, 9}});
  cases.push_back({"three equal bytes", {5, 5, 5}});
  cases.push_back({"flat", std::vector<uint8_t>(kSize, 0x42)});
  std::vector<uint8_t> noise(kSize);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  cases.push_back({"noise", noise});
  std::vector<uint8_t> stripes(kSize);  // columns change, rows repeat
  for (std::size_t i = 0; i < kSize; ++i) stripes[i] = static_cast<uint8_t>((i % kRow) * 7 / 3);
  cases.push_back({"stripes", stripes});
  std::vector<uint8_t> bands(kSize);  // runs of every length, of two-byte pixels
  for (std::size_t i = 0, run = 1; i < kSize; run = run % 700 + 1) {
    const uint8_t lo = static_cast<uint8_t>(rng()), hi = static_cast<uint8_t>(rng());
    for (std::size_t k = 0; k < run && i < kSize; ++k, i += 2) {
      bands[i] = lo;
      if (i + 1 < kSize) bands[i + 1] = hi;
    }
  }
  cases.push_back({"bands", bands});
  std::vector<uint8_t> few(kSize);  // a skewed use of one colour: long codes
  for (std::size_t i = 0; i < kSize; ++i) few[i] = rng() % 1000 == 0 ? static_cast<uint8_t>(rng()) : 0;
  cases.push_back({"rare bytes", few});
  for (bool night : {false, true}) {
    mapc::JunctionSketch sketch;
    sketch.approach = {{400000000, 80500000}, {400000000, 80510000}};  // northward, then two ways on
    sketch.exits = {{{400000000, 80510000}, {399997000, 80520000}}, {{400000000, 80510000}, {400004000, 80519000}}};
    cases.push_back({night ? "night picture" : "day picture", bytes_of(mapc::draw_junction_background(sketch, night))});
    cases.push_back({"arrow", bytes_of(mapc::draw_junction_arrow(sketch, 1, night))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t row : {kRow, std::size_t{0}, std::size_t{3}, std::size_t{40000}}) {
      const std::vector<uint8_t> packed = mapc::pack_picture(c.raw.data(), c.raw.size(), 2, row);
      EXPECT_TRUE(inflates_to(packed, c.raw)) << row;
    }
  }
  // A drawn picture comes out smaller than libdeflate's fastest level packs it.
  const std::vector<uint8_t>& drawn = cases[cases.size() - 2].raw;
  EXPECT_LT(mapc::pack_picture(drawn.data(), drawn.size(), 2, kRow).size(), mapc::zlib_pack(drawn, 1).size());
}
