// Overlay feature layer: records and their parts read against the block, areas
// filled with the host's style, point labels laid out and recorded in the hit
// list (two-line names, the 1024-item limit), hook refusals, and the label box
// placements.
#include "tile/overlay/overlay_layer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "tile/test_window.h"
#include "tile/tile.h"
#include "util/byte_io.h"

namespace {

constexpr int kH = 100;
TmqMapPoint P(int32_t sx, int32_t sy) { return {sx, kH - sy}; }

struct Feature {
  uint32_t type;
  std::vector<TmqMapPoint> points;
  std::u16string name;
  int32_t id = 1;
  int16_t statedPoints = -1;  // -1: the number of points
  int32_t pointsAt = -2;      // -2: where they are written
  int16_t statedName = -1;
};

// A block of overlay records, then their points and names.
std::vector<uint8_t> Block(const std::vector<Feature>& features, std::vector<int64_t>* offsets) {
  std::vector<uint8_t> b(16 + kOverlayRecordSize * features.size());
  for (size_t i = 0; i < features.size(); ++i) {
    const Feature& f = features[i];
    const size_t at = 16 + kOverlayRecordSize * i;
    offsets->push_back(static_cast<int64_t>(at));
    wr_i16(&b[at + kOverlayPointCount], f.statedPoints >= 0 ? f.statedPoints : static_cast<int16_t>(f.points.size()));
    wr_i16(&b[at + kOverlayNameBytes], f.statedName >= 0 ? f.statedName : static_cast<int16_t>(2 * f.name.size()));
    wr_i32(&b[at + kOverlayId], f.id);
    wr_i32(&b[at + kOverlayId2], f.id + 1000);
    wr_u32(&b[at + kOverlayAttr], f.type);
    wr_i32(&b[at + kOverlayPointsAt], f.pointsAt != -2 ? f.pointsAt : static_cast<int32_t>(b.size()));
    for (const TmqMapPoint& p : f.points) {
      uint8_t q[8];
      wr_i32(q, p.x);
      wr_i32(q + 4, p.y);
      b.insert(b.end(), q, q + 8);
    }
    wr_i32(&b[at + kOverlayNameAt], static_cast<int32_t>(b.size()));
    for (char16_t c : f.name) {
      uint8_t q[2];
      wr_u16(q, c);
      b.insert(b.end(), q, q + 2);
    }
  }
  return b;
}

struct Texts {
  std::vector<std::u16string> lines;
  std::vector<std::pair<int32_t, int32_t>> at;
};

class OverlayLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    style_ = std::make_unique<TmqStyleTables>();
    r()->style = style_.get();
    ASSERT_EQ(tmq_tile_AllocLabelHits(&hits_, false), 0);
    view_.centreX = 100;
    view_.centreY = kH / 2;
    view_.screenCentreX = 100;
    view_.screenCentreY = kH / 2;
    view_.drawMapRect = {0, 0, 199, kH - 1};
    ctx_.renderer = r();
    ctx_.view = &view_;
    ctx_.hits = &hits_;
    ctx_.user = &texts_;
    ctx_.drawStyledText = [](void* u, int32_t, int32_t left, int32_t top, const char16_t* text, uint32_t, uint32_t,
                             uint32_t, int32_t, int) {
      static_cast<Texts*>(u)->lines.push_back(text);
      static_cast<Texts*>(u)->at.push_back({left, top});
      return 0;
    };
  }
  void TearDown() override { tmq_tile_FreeLabelHits(&hits_); }
  TmqTileRenderer* r() { return win_.renderer(); }
  int Run(const std::vector<Feature>& features, std::vector<int>* results = nullptr) {
    std::vector<int64_t> offsets;
    const std::vector<uint8_t> b = Block(features, &offsets);
    int last = 0;
    for (int64_t o : offsets) {
      last = tmq_tile_OnOverlayFeature(&ctx_, ByteSpan(b.data(), b.size()), o, 31, 5);
      if (results != nullptr) results->push_back(last);
    }
    return last;
  }

  TestWindow win_{2, 200, kH, 0};
  std::unique_ptr<TmqStyleTables> style_;
  TmqLabelHitList hits_;
  TmqTileView view_;
  TmqOverlayContext ctx_;
  Texts texts_;
};

TEST_F(OverlayLayerTest, AreasTakeTheHostStyleAndRefusalsAreReturned) {
  const Feature square{kOverlayArea, {P(20, 20), P(60, 20), P(60, 60), P(20, 60), P(20, 20)}, u""};
  EXPECT_EQ(Run({square}), 0);
  EXPECT_EQ(win_.Get(40, 40) & ~1u, 0xF800u);  // default fill 0xFF0000FF: red
  win_.Fill(0);
  ctx_.areaStyleHook = [](const TmqOverlayFeatureInfo* info, TmqOverlayStyle* s) {
    EXPECT_EQ(info->classCode, 5);
    EXPECT_EQ(info->flags & 0xFF, kOverlayArea);
    s->colourA = 0xFF00FF00;
    return info->id == 2 ? 5 : 0;
  };
  Feature refused = square;
  refused.id = 2;
  std::vector<int> results;
  Run({refused, square}, &results);
  EXPECT_EQ(results, std::vector<int>({5, 0}));
  EXPECT_EQ(win_.Get(40, 40) & ~1u, 0x07E0u);
}

TEST_F(OverlayLayerTest, RecordsAndPartsAreCheckedAgainstTheBlock) {
  Feature many{kOverlayArea, {}, u""};
  for (int i = 0; i < 2003; ++i) many.points.push_back(P(20 + i % 40, 20 + (i / 40) % 40));
  Feature pastEnd{kOverlayArea, {P(20, 20), P(60, 20), P(60, 60)}, u""};
  pastEnd.pointsAt = 0x7FFFFFF0;
  Feature longName{kOverlayPoint, {P(100, 50)}, u"Pier"};
  longName.statedName = 30000;  // the name part would run past the block
  std::vector<int> results;
  Run({many, pastEnd, longName}, &results);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], kOverlayEmptyBox);  // no name, no image: nothing to lay out
  EXPECT_EQ(hits_.hitCount, 0);
  for (int x = 0; x < 200; x += 7) {
    for (int y = 0; y < kH; y += 7) ASSERT_EQ(win_.Get(x, y), 0u) << x << "," << y;
  }
  TmqOverlayRecord rec;
  EXPECT_FALSE(tmq_tile_ReadOverlayRecord(ByteSpan(nullptr, 0), 0, &rec));
}

TEST_F(OverlayLayerTest, PointLabelsGoIntoTheHitList) {
  // Placement 2 (right of the point), font code 0, no frame.
  ctx_.pointStyleHook = [](const TmqOverlayFeatureInfo* info, TmqOverlayStyle* s) {
    EXPECT_EQ(info->flags >> 17, 1u);  // point count
    s->valueA = 2 << 15;
    return 0;
  };
  ASSERT_EQ(Run({{kOverlayPoint, {P(100, 50)}, u"Sha Tin\nCentre", 7}}), 0);
  ASSERT_EQ(hits_.hitCount, 1);
  EXPECT_EQ(std::u16string(hits_.items[0].name), u"Sha Tin\nCentre");
  EXPECT_EQ(hits_.items[0].id, 7);
  EXPECT_EQ(hits_.items[0].id2, 1007);
  EXPECT_EQ(hits_.items[0].mapX, 100);
  EXPECT_EQ(texts_.lines, std::vector<std::u16string>({u"Sha Tin", u"Centre"}));
  EXPECT_EQ(texts_.at[0].first, 100);  // right of the point, no icon
  EXPECT_GT(texts_.at[1].second, texts_.at[0].second);
  // The box contains the point's right side: a tap there finds the label.
  TmqLabelHit found[2];
  int32_t cap = 2;
  ASSERT_EQ(tmq_tile_HitTestPoiIcons(&hits_, 101, 50, found, &cap), 0);
  EXPECT_EQ(cap, 1);

  // The 1025th label of a frame is drawn but not recorded.
  hits_.hitCount = kLabelHitCapacity - 1;
  texts_.lines.clear();
  Run({{kOverlayPoint, {P(50, 50)}, u"A", 8}, {kOverlayPoint, {P(60, 50)}, u"B", 9}});
  EXPECT_EQ(hits_.hitCount, kLabelHitCapacity);
  EXPECT_EQ(texts_.lines.size(), 2u);
}

TEST_F(OverlayLayerTest, LabelBoxPlacements) {
  // Icon 10 x 6, text block 20 x 8 at screen point (100, 50).
  struct Case {
    int32_t placement;
    TmqWindowRect box;
    int32_t left, top;
  } cases[] = {
      {1, {90, 47, 109, 60}, 90, 53},
      {2, {95, 46, 124, 53}, 105, 46},
      {4, {75, 46, 104, 53}, 75, 46},
      {5, {90, 39, 109, 52}, 90, 39},
      {0, {90, 46, 109, 53}, 90, 46},
  };
  for (const Case& c : cases) {
    TmqOverlayLabelBox lb;
    tmq_tile_PlaceOverlayLabel(100, 50, 10, 6, 20, 8, c.placement, &lb);
    EXPECT_EQ(lb.box.left, c.box.left) << c.placement;
    EXPECT_EQ(lb.box.top, c.box.top) << c.placement;
    EXPECT_EQ(lb.box.right, c.box.right) << c.placement;
    EXPECT_EQ(lb.box.bottom, c.box.bottom) << c.placement;
    EXPECT_EQ(lb.textLeft, c.left) << c.placement;
    EXPECT_EQ(lb.textTop, c.top) << c.placement;
  }
}

// A screen point at the ends of the int range (a map point projected far
// outside the view) gives a box held to the range, never a sum past it.
TEST_F(OverlayLayerTest, LabelBoxAtTheEndsOfTheRangeStaysInIt) {
  struct Case {
    int32_t x, y, placement;
    TmqWindowRect box;
    int32_t left, top;
  } cases[] = {
      {INT32_MIN, INT32_MIN, 0, {INT32_MIN, INT32_MIN, INT32_MIN + 9, INT32_MIN + 3}, INT32_MIN, INT32_MIN},
      {INT32_MIN, INT32_MIN, 4, {INT32_MIN, INT32_MIN, INT32_MIN + 4, INT32_MIN + 3}, INT32_MIN, INT32_MIN},
      {INT32_MAX, INT32_MAX, 1, {INT32_MAX - 10, INT32_MAX - 3, INT32_MAX, INT32_MAX}, INT32_MAX - 10, INT32_MAX},
      {INT32_MAX, INT32_MAX, 2, {INT32_MAX - 5, INT32_MAX - 4, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX - 4},
      {INT32_MIN, INT32_MAX, 5, {INT32_MIN, INT32_MAX - 11, INT32_MIN + 9, INT32_MAX}, INT32_MIN, INT32_MAX - 11},
  };
  for (const Case& c : cases) {
    TmqOverlayLabelBox lb;
    tmq_tile_PlaceOverlayLabel(c.x, c.y, 10, 6, 20, 8, c.placement, &lb);
    EXPECT_EQ(lb.box.left, c.box.left) << c.placement;
    EXPECT_EQ(lb.box.top, c.box.top) << c.placement;
    EXPECT_EQ(lb.box.right, c.box.right) << c.placement;
    EXPECT_EQ(lb.box.bottom, c.box.bottom) << c.placement;
    EXPECT_EQ(lb.textLeft, c.left) << c.placement;
    EXPECT_EQ(lb.textTop, c.top) << c.placement;
  }
}

TEST_F(OverlayLayerTest, LayerRoundsDrawKindsInOrderAndResetTheHitList) {
  static std::vector<uint32_t> rounds;
  rounds.clear();
  hits_.hitCount = 12;
  // One cell, whose walks tell the rounds' skip flags.
  ctx_.queryCells = [](void*, const TmqTileView*, int layer, TmqOverlayCellFn visit, void* ctx) {
    EXPECT_EQ(layer, kOverlayLayer);
    TmqOverlayCell cell;
    cell.walk = [](const TmqOverlayCell*, uint32_t skip, TmqOverlayRecordFn, void*, bool* complete) {
      rounds.push_back(skip);
      *complete = true;
      return 0;
    };
    return visit(ctx, &cell);
  };
  EXPECT_EQ(tmq_tile_DrawOverlayLayer(&ctx_), 0);
  EXPECT_EQ(rounds, std::vector<uint32_t>({0x30, 0x28, 0x18}));
  EXPECT_EQ(hits_.hitCount, 0);
  // The rounds of skipped kinds are left out: a GL window's areas and lines,
  // then its labels over the picture.
  const struct {
    uint32_t skipKinds;
    std::vector<uint32_t> rounds;
  } kCases[] = {{kOverlaySkipPoints, {0x30, 0x28}}, {kOverlaySkipAreas | kOverlaySkipLines, {0x18}}};
  for (const auto& c : kCases) {
    rounds.clear();
    ctx_.skipKinds = c.skipKinds;
    EXPECT_EQ(tmq_tile_DrawOverlayLayer(&ctx_), 0);
    EXPECT_EQ(rounds, c.rounds) << c.skipKinds;
  }
}

}  // namespace
