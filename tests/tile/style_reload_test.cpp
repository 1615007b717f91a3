// Reloading the class records, shield glyph sets and frames, 72-byte records
// and icon records from a coded-picture file, and the style loads after it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/style_file_writer.h"
#include "tile/style/style.h"

namespace sfx = style_fixture;

namespace {

// A coded-picture file image with the seven section entries at the offsets the
// picture service hands (216, 228, ..., 276, 300) and the tables after them.
class CodedTables {
 public:
  CodedTables() : bytes_(400, 0) {}

  // Appends `count_in_file` records of `size` bytes filled by `fill` and points
  // place `place` (0-based) at them with the stated count.
  template <typename Fill>
  void Place(int place, int32_t stated_count, int count_in_file, int size, Fill fill) {
    const size_t at = bytes_.size();
    bytes_.resize(at + static_cast<size_t>(count_in_file) * size, 0);
    for (int i = 0; i < count_in_file; ++i) fill(i, &bytes_[at + static_cast<size_t>(i) * size]);
    Entry(place, 1, stated_count, static_cast<int32_t>(at));
  }
  void Entry(int place, int32_t marker, int32_t count, int32_t offset) {
    const int32_t values[] = {marker, count, offset};
    for (int k = 0; k < 3; ++k) {
      for (int b = 0; b < 4; ++b) {
        bytes_[kLocations[place] + 4 * k + b] = static_cast<uint8_t>(static_cast<uint32_t>(values[k]) >> (8 * b));
      }
    }
  }
  TmqStyleLocations Locations(bool icons) const {
    TmqStyleLocations l;
    for (int i = 0; i < 7; ++i) l.offsets[i] = kLocations[i];
    if (!icons) l.offsets[6] = -1;
    return l;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  static constexpr int32_t kLocations[7] = {216, 228, 240, 252, 264, 276, 300};

 private:
  std::vector<uint8_t> bytes_;
};

void Put16(uint8_t* p, int v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Class records in table form: class, fixed value, three values, fixed size, three sizes.
CodedTables FullTables(int32_t class_count = 3) {
  CodedTables c;
  c.Place(0, class_count, std::min(class_count, 700), 28, [](int i, uint8_t* r) {
    Put32(r, 5000 + i), Put32(r + 4, 1), Put16(r + 20, 12), Put16(r + 26, i == 1 ? 100 : 30);
  });
  c.Place(1, 1, 1, 320, [](int, uint8_t* r) { std::memset(r, 0x11, 320); });
  c.Place(2, 2, 2, 16, [](int i, uint8_t* r) { Put32(r, 0x00050000u | uint32_t(i)), Put16(r + 8, 30); });
  c.Place(3, 1, 1, 72, [](int, uint8_t* r) { r[71] = 0x72; });
  c.Place(4, 1, 1, 16, [](int, uint8_t* r) { Put32(r, 0x00030002u); });
  c.Place(5, 3, 3, 332, [](int i, uint8_t* r) { Put32(r, i >= 1 ? 0x8000u : 0u), r[44] = uint8_t(i + 1); });
  c.Place(6, 2, 2, 48, [](int i, uint8_t* r) { Put16(r, 40 + i), Put32(r + 44, 0xABCD0000u + i); });
  return c;
}

}  // namespace

TEST(StyleReload, CodedPictureTablesReplaceTheFileTables) {
  const CodedTables c = FullTables();
  auto t = std::make_unique<TmqStyleTables>();
  t->largestIcon = 20;
  const TmqStyleLocations loc = c.Locations(true);
  ASSERT_EQ(tmq_tile_ReloadResources(t.get(), c.bytes().data(), c.bytes().size(), &loc), 0);
  EXPECT_TRUE(t->tablesReplaced);
  EXPECT_EQ(t->classCount, 3);
  EXPECT_EQ(t->classes[2].classValue, 5002u);
  EXPECT_EQ(t->classes[0].fixedSize, 12);
  EXPECT_EQ(t->largestIcon, 100);
  EXPECT_EQ(t->glyphSetCount, 1);
  EXPECT_EQ(t->glyphSets[0].glyphs[39].bytes[7], 0x11);
  EXPECT_EQ(t->frameCount, 2);
  EXPECT_EQ(t->frames[1].Kind(), 1u);
  EXPECT_EQ(t->dirtyMask & 0x20u, 0x20u);
  EXPECT_EQ(t->pictureRecordCount, 1);
  EXPECT_EQ(t->pictureRecords[0].bytes[71], 0x72);
  EXPECT_EQ(t->frameAltCount, 1);
  EXPECT_EQ(t->glyphSetAltCount, 3);
  EXPECT_EQ(t->currentAltGlyphSet, 1);  // the first set with bit 15 of its flag word
  EXPECT_EQ(t->glyphSetsAlt[2].glyphs[0].bytes[0], 3);
  ASSERT_NE(tmq_tile_GetIconRecord(t.get(), 1), nullptr);
  EXPECT_EQ(tmq_tile_GetIconRecord(t.get(), 1)->groups[0].a, 41);
  EXPECT_EQ(tmq_tile_GetIconRecord(t.get(), 1)->groups[5].c, 0xABCD0001u);
  EXPECT_EQ(tmq_tile_GetIconRecord(t.get(), 2), nullptr);
  EXPECT_EQ(tmq_tile_GetIconRecord(t.get(), -1), nullptr);

  // Later style loads keep the class records, the glyph sets and the first frames.
  sfx::SymbolFile sym;
  sym.day = {1}, sym.night = {2};
  sym.frames = {{0, 0, 1, 1, -1}};
  sym.glyph_sets.resize(2);
  ASSERT_EQ(tmq_tile_LoadSymbolImage(t.get(), sfx::write_symbol_file(sym).data(), sfx::write_symbol_file(sym).size()),
            0);
  sfx::RenderFile ren;
  ren.scales2d = {1000};
  ren.classes = {{1, 0, 0, 0, 0, 0, 0}};
  const std::vector<uint8_t> render = sfx::write_render_file(ren);
  ASSERT_EQ(tmq_tile_LoadRenderImage(t.get(), render.data(), render.size()), 0);
  EXPECT_EQ(t->classCount, 3);
  EXPECT_EQ(t->classes[0].classValue, 5000u);
  EXPECT_EQ(t->glyphSetCount, 1);
  EXPECT_EQ(t->frameCount, 2);
}

TEST(StyleReload, RefusalsAndCapacity) {
  auto t = std::make_unique<TmqStyleTables>();
  // 600 class records: 512 are read, and the call fails.
  const CodedTables big = FullTables(600);
  const TmqStyleLocations loc = big.Locations(true);
  EXPECT_EQ(tmq_tile_ReloadResources(t.get(), big.bytes().data(), big.bytes().size(), &loc), -1);
  EXPECT_EQ(t->classCount, kStyleClassCapacity);
  EXPECT_FALSE(t->tablesReplaced);

  CodedTables c = FullTables();
  TmqStyleLocations bad = c.Locations(true);
  bad.offsets[3] = -1;
  EXPECT_EQ(tmq_tile_ReloadResources(t.get(), c.bytes().data(), c.bytes().size(), &bad), -1);
  EXPECT_EQ(tmq_tile_ReloadResources(t.get(), c.bytes().data(), c.bytes().size(), nullptr), -1);
  EXPECT_EQ(tmq_tile_ReloadResources(nullptr, c.bytes().data(), c.bytes().size(), &bad), -1);
  // A place's entry beyond the file's end.
  TmqStyleLocations far = c.Locations(true);
  far.offsets[2] = 1 << 20;
  EXPECT_EQ(tmq_tile_ReloadResources(t.get(), c.bytes().data(), c.bytes().size(), &far), -1);
  // A negative count.
  c.Entry(4, 1, -3, 400);
  const TmqStyleLocations loc2 = c.Locations(true);
  EXPECT_EQ(tmq_tile_ReloadResources(t.get(), c.bytes().data(), c.bytes().size(), &loc2), -1);
  EXPECT_FALSE(t->tablesReplaced);
  // Without icons (the seventh place -1) the icon table is not touched.
  const CodedTables ok = FullTables();
  const TmqStyleLocations no_icons = ok.Locations(false);
  ASSERT_EQ(tmq_tile_ReloadResources(t.get(), ok.bytes().data(), ok.bytes().size(), &no_icons), 0);
  EXPECT_EQ(t->iconCount, 0);
  EXPECT_TRUE(t->tablesReplaced);
}
