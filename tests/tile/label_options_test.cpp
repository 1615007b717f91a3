// Label options: pool resets only on real changes, the size option, defaults,
// pool keys shared within a 5-degree band, and list iteration.
#include "tile/overlay/label_options.h"

#include <gtest/gtest.h>

#include <memory>

#include "tile/style/style_lookup.h"

namespace {

struct Pool {
  int resets = 0;
  int redraws = 0;
};

TmqLabelOptions Options(Pool* pool) {
  TmqLabelOptions o;
  o.user = pool;
  o.resetPool = [](void* u, int32_t bytes) {
    EXPECT_EQ(bytes, kLabelPoolBytes);
    ++static_cast<Pool*>(u)->resets;
    return 0;
  };
  o.requestRedraw = [](void* u) { ++static_cast<Pool*>(u)->redraws; };
  o.scaleToPixels = [](void*, int32_t v) { return 3 * v; };
  return o;
}

TEST(LabelOptions, PoolResetsOnlyWhenABitChanges) {
  Pool pool;
  TmqLabelOptions o = Options(&pool);
  ASSERT_EQ(tmq_tile_InitLabelOptions(&o), 0);
  EXPECT_EQ(o.options & 0x1F, 0xFu);
  EXPECT_EQ(pool.resets, 1);
  EXPECT_EQ(tmq_tile_SetLabelOption(&o, 2, 1), 0);  // already set
  EXPECT_EQ(pool.resets, 1);
  EXPECT_EQ(tmq_tile_SetLabelOption(&o, 2, 0), 0);
  EXPECT_EQ(pool.resets, 2);
  EXPECT_EQ(pool.redraws, 1);
  EXPECT_EQ(tmq_tile_SetLabelOption(&o, 7, 1), 0);
  int32_t v = -1;
  ASSERT_EQ(tmq_tile_GetLabelOption(&o, 7, &v), 0);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(tmq_tile_SetLabelOption(&o, 8, 12), 0);
  ASSERT_EQ(tmq_tile_GetLabelOption(&o, 8, &v), 0);
  EXPECT_EQ(v, 12);
  EXPECT_EQ((o.options >> 12) & 0x3FF, 36u);
  EXPECT_EQ(tmq_tile_GetLabelOption(&o, 3, &v), -1);
  TmqLabelOptions noPool;
  EXPECT_EQ(tmq_tile_SetLabelOption(&noPool, 9, 0), -1);
  EXPECT_EQ(tmq_tile_InitLabelOptions(&noPool), kLabelNoMemory);
}

TEST(LabelOptions, PoolKeysAndListIteration) {
  TmqTileView a, b;
  a.scale = b.scale = 5000;
  a.rotation = 1;
  b.rotation = 4;
  TmqLabelPoolKey ka, kb;
  tmq_tile_MakeLabelPoolKey(9, &a, &ka);
  tmq_tile_MakeLabelPoolKey(9, &b, &kb);
  EXPECT_EQ(ka.rotation, kb.rotation);
  a.rotation = -7;
  tmq_tile_MakeLabelPoolKey(9, &a, &ka);
  EXPECT_EQ(ka.rotation, -5);

  Pool pool;
  TmqLabelOptions o = Options(&pool);
  const uint32_t refs[] = {11, 12};
  const TmqLabelPoolEntry entry{{nullptr, refs, nullptr}, {0, 2, 0}};
  const uint32_t* r = nullptr;
  EXPECT_EQ(tmq_tile_NextLabelPoolRecord(&o, &r), -1);
  ASSERT_EQ(tmq_tile_OpenLabelPoolList(&o, &entry, 1), 0);
  ASSERT_EQ(tmq_tile_NextLabelPoolRecord(&o, &r), 0);
  EXPECT_EQ(*r, 11u);
  ASSERT_EQ(tmq_tile_NextLabelPoolRecord(&o, &r), 0);
  EXPECT_EQ(*r, 12u);
  EXPECT_EQ(tmq_tile_NextLabelPoolRecord(&o, &r), -1);
  EXPECT_EQ(o.poolCursor, 2);
  ASSERT_EQ(tmq_tile_OpenLabelPoolList(&o, &entry, 3), 0);
  EXPECT_EQ(tmq_tile_NextLabelPoolRecord(&o, &r), -1);
}

TEST(LabelOptions, WorkBufferIsTheCallersWhenLargeEnough) {
  Pool pool;
  TmqLabelOptions o = Options(&pool);
  static uint8_t big[kLabelWorkBytes];
  ASSERT_EQ(tmq_tile_PrepareLabelWork(&o, 4, big, kLabelWorkBytes), 0);
  EXPECT_EQ(o.workBuffer, big);
  EXPECT_EQ(o.workAreas[3], big + 200000 + 104000 + 546000);
  tmq_tile_ReleaseLabelWork(&o, big);
  EXPECT_EQ(o.workBuffer, nullptr);
  uint8_t small[16];
  ASSERT_EQ(tmq_tile_PrepareLabelWork(&o, 5, small, sizeof(small)), 0);
  EXPECT_NE(o.workBuffer, small);
  EXPECT_EQ(o.workOwner, 5);
  tmq_tile_ReleaseLabelWork(&o, small);
  EXPECT_EQ(o.workBuffer, nullptr);
}

}  // namespace

namespace {

TEST(LabelOptions, TextStyleAndFontOfAClass) {
  auto t = std::make_unique<TmqStyleTables>();
  t->labelRules[0] = TmqLabelRule{0, 1000042, 1, 2};
  t->labelRuleCount = 1;
  t->textStyles[0] = TmqTextStyle{1, 0, 0, 0};
  t->textStyles[1] = TmqTextStyle{5, 3, 0, 0};
  t->textStyles[2] = TmqTextStyle{10, 4, 0, 0};
  t->dayColours[3] = 0x123456;
  TmqTileView view;
  int32_t px = 0;
  uint32_t colour = 0;
  EXPECT_EQ(tmq_tile_GetLabelFont(t.get(), &view, true, 42, true, &px, &colour), 5);
  EXPECT_EQ(px, 20);
  EXPECT_EQ(colour, tmq_tile_GetColour(3, t.get()));
  view.flags = kViewKindPerspective << kViewKindShift;
  EXPECT_EQ(tmq_tile_GetLabelTextStyle(t.get(), &view, 1000042, true), &t->textStyles[2]);
  EXPECT_EQ(tmq_tile_GetLabelTextStyle(t.get(), &view, 1000042, false), &t->textStyles[1]);
}

}  // namespace
