// The map's online layers' readers: tile images decoded from PNG blocks, and
// overlay blocks (the overlay records of a tile) written and walked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tile/blit/icon_blit.h"
#include "tile/overlay/overlay_block.h"
#include "tile/overlay/overlay_layer.h"
#include "tile/overlay/tile_png.h"

namespace {

// 3 x 2 RGBA: red, half-transparent green, clear blue; then 1,2,3,4 / 5,6,7,8 / 9,10,11,12.
const uint8_t kRgba3x2[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x00, 0x00, 0x00, 0x1e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x08, 0x1b, 0x40, 0x14, 0x03, 0x23, 0x13, 0x33, 0x0b, 0x2b, 0x1b, 0x3b, 0x07, 0x27, 0x17, 0x37, 0x0f, 0x00, 0x5c, 0x34, 0x04, 0xcb, 0x01, 0xc3, 0x25, 0x81, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 2 x 1 RGB without alpha: 10,20,30 and 40,50,60.
const uint8_t kRgb2x1[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xe0, 0x12, 0x91, 0xd3, 0x30, 0xb2, 0x01, 0x00, 0x02, 0x37, 0x00, 0xd3, 0x5b, 0x56, 0x51, 0xd8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

TEST(TilePng, DecodesToRgbaAndRefusesWhatDoesNotFitOrIsDamaged) {
  std::vector<uint8_t> buffer(64, 0xEE);
  int32_t format = 0, w = 0, h = 0;
  ASSERT_EQ(tmq_tile_DecodePngTile(kRgba3x2, sizeof kRgba3x2, buffer.data(), 64, &format, &w, &h), 0);
  EXPECT_EQ(format, kImageRgba);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const uint8_t first[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(buffer.data(), first, sizeof first), 0);
  EXPECT_EQ(buffer[23], 12);
  EXPECT_EQ(buffer[24], 0xEE);  // nothing written past the image
  // An image without alpha comes out opaque.
  ASSERT_EQ(tmq_tile_DecodePngTile(kRgb2x1, sizeof kRgb2x1, buffer.data(), 64, &format, &w, &h), 0);
  const uint8_t rgb[] = {10, 20, 30, 255, 40, 50, 60, 255};
  EXPECT_EQ(std::memcmp(buffer.data(), rgb, sizeof rgb), 0);
  // 3 x 2 needs 24 bytes; a shorter buffer is refused untouched.
  std::vector<uint8_t> small(23, 0xEE);
  EXPECT_EQ(tmq_tile_DecodePngTile(kRgba3x2, sizeof kRgba3x2, small.data(), 23, &format, &w, &h), -2);
  EXPECT_EQ(small[0], 0xEE);
  // Cut short, with a broken data chunk, or no PNG at all.
  EXPECT_EQ(tmq_tile_DecodePngTile(kRgba3x2, 60, buffer.data(), 64, &format, &w, &h), -1);
  std::vector<uint8_t> broken(kRgba3x2, kRgba3x2 + sizeof kRgba3x2);
  broken[45] ^= 0xFF;
  EXPECT_EQ(tmq_tile_DecodePngTile(broken.data(), static_cast<int32_t>(broken.size()), buffer.data(), 64, &format, &w,
                                   &h),
            -1);
  const uint8_t text[] = "Online tile not here yet";
  EXPECT_EQ(tmq_tile_DecodePngTile(text, sizeof text, buffer.data(), 64, &format, &w, &h), -1);
}

namespace {

struct Visit {
  int32_t kind;
  TmqOverlayRecord record;
  std::u16string name;
};

int Collect(void* ctx, ByteSpan block, int64_t offset, int32_t kind, int32_t) {
  Visit v{kind, {}, {}};
  EXPECT_TRUE(tmq_tile_ReadOverlayRecord(block, offset, &v.record));
  char16_t name[kOverlayNameChars + 1] = {};
  tmq_tile_OverlayName(block, v.record, name, kOverlayNameChars);
  v.name = name;
  static_cast<std::vector<Visit>*>(ctx)->push_back(v);
  return 0;
}

}  // namespace

TEST(OverlayBlock, FeaturesComeBackInTheirGroupKindsAndSkipsHold) {
  std::vector<TmqOverlayFeature> features(3);
  features[0] = {1, 10, 1, {{0, 0}, {100, 0}, {100, 100}}, u""};
  features[1] = {2, 11, 1, {{0, 0}, {50, 50}}, u""};
  features[2] = {3, 12, 1, {{20, 30}}, u"Online Parking"};
  const std::vector<uint8_t> block = tmq_tile_WriteOverlayBlock(features);
  const ByteSpan span(block.data(), block.size());
  std::vector<Visit> seen;
  EXPECT_EQ(tmq_tile_ForEachOverlayRecord(span, 0, Collect, &seen), 3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, 31);
  EXPECT_EQ(seen[0].record.pointCount, 3);
  EXPECT_EQ(seen[1].kind, 32);
  EXPECT_EQ(seen[2].kind, 33);
  EXPECT_EQ(seen[2].record.id, 12);
  EXPECT_EQ(seen[2].name, u"Online Parking");
  EXPECT_EQ(tmq_tile_OverlayPoint(span, seen[2].record, 0).y, 30);
  // The layer's rounds: skipping kinds 31 and 33 leaves the line.
  seen.clear();
  EXPECT_EQ(tmq_tile_ForEachOverlayRecord(span, 0x08 | 0x20, Collect, &seen), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].record.id, 11);
}

TEST(OverlayBlock, CountsBeyondTheBlockAndStrangeTypesAreLeftOut) {
  std::vector<TmqOverlayFeature> features(2);
  features[0] = {3, 1, 1, {{1, 1}}, u"A"};
  features[1] = {3, 2, 1, {{2, 2}}, u"B"};
  std::vector<uint8_t> block = tmq_tile_WriteOverlayBlock(features);
  std::vector<Visit> seen;
  // A count far beyond the records the block holds is cut to them.
  wr_u32(block.data(), 100000);
  EXPECT_EQ(tmq_tile_ForEachOverlayRecord(ByteSpan(block.data(), block.size()), 0, Collect, &seen), 2);
  // A record of a type the layer does not know is passed over.
  block[kOverlayBlockHead + kOverlayAttr] = 9;
  seen.clear();
  EXPECT_EQ(tmq_tile_ForEachOverlayRecord(ByteSpan(block.data(), block.size()), 0, Collect, &seen), 1);
  // A block shorter than its head has nothing.
  EXPECT_EQ(tmq_tile_ForEachOverlayRecord(ByteSpan(block.data(), 7), 0, Collect, &seen), 0);
}
