// Text style and font of a label class: the road-number rule under class +
// 1000000, the font's pixel size and colour, the perspective text style of
// software windows.
#include "tile/overlay/label_options.h"

#include <gtest/gtest.h>

#include <memory>

#include "tile/style/style_lookup.h"
#include "tile/style/style_tables.h"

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
