// The POIs' class symbols drawn over a read-back GL picture keep off the
// names the GL labels drew there; elsewhere, and in the software frame, they
// are drawn as before.
#include <gtest/gtest.h>

#include <memory>

#include "tile/draw/draw.h"
#include "tile/style/style_tables.h"
#include "tile/test_window.h"

namespace {

constexpr uint32_t kClass = 4321;
constexpr int kDisc = 0, kSquare = 1, kDiamond = 2;

struct Fixture {
  TestWindow t{2, 120, 60, 0};
  std::unique_ptr<TmqStyleTables> style = std::make_unique<TmqStyleTables>();
  explicit Fixture(int shape) {
    style->symbols[0] = TmqSymbolRecord{kClass, 1, -1, static_cast<int16_t>(shape), 0};
    style->symbolCount = 1;
    style->lineStyles[1] = TmqLineStyle{1, 12, -1, 0};
    style->dayColours[1] = 0xFF0000;
    t.renderer()->style = style.get();
    t.renderer()->glScene.nameBoxes = {{20, 20, 60, 34}};
  }
  int Changed(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += t.Get(x, y) != 0 ? 1 : 0;
    return n;
  }
};

TEST(SymbolsOverGlPicture, ASymbolAtANamesPlaceIsLeftOutAndTheNameStaysWhole) {
  const struct {
    bool overPicture;
    int shape;
    int32_t x, y;
    bool drawn;
  } cases[] = {
      {true, kDisc, 40, 27, false},    // on the name
      {true, kSquare, 40, 27, false},  // each shape
      {true, kDiamond, 40, 27, false},
      {true, kDisc, 66, 27, false},    // its edge reaches the name's
      {true, kDisc, 67, 27, true},     // a pixel apart
      {true, kDiamond, 67, 27, false}, // the diamond reaches further than the disc
      {true, kDisc, 90, 45, true},     // well apart
      {false, kDisc, 40, 27, true},    // the software frame's labels come after its symbols
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << k.shape << " at " << k.x << "," << k.y
                                    << (k.overPicture ? " over the GL picture" : " in the software frame"));
    Fixture f(k.shape);
    TmqGlSceneSettings::SymbolsOverPicture& pass = f.t.renderer()->glScene.symbolsOverPicture;
    pass.running = k.overPicture;
    ASSERT_EQ(tmq_tile_DrawPoiSymbol(f.t.renderer(), 0, k.x, k.y, static_cast<int32_t>(kClass)), 0);
    EXPECT_EQ(f.t.Get(k.x, k.y) != 0, k.drawn);
    if (k.overPicture) {
      EXPECT_EQ(f.Changed(20, 20, 60, 34), 0) << "a name pixel covered";
      EXPECT_EQ(pass.keptOff, k.drawn ? 0 : 1);
      EXPECT_EQ(pass.drawn.size(), k.drawn ? 1u : 0u);
    }
  }
}

}  // namespace
