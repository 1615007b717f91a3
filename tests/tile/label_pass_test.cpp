// Labels drawn by the software frame on real data: Sha Tin compiled with Chinese
// names and drawn by the render tool's path over many views. Road names sit on
// their roads in the configured language, labels change pixels only inside their
// own boxes and do change pixels there, shown labels do not overlap, and with the
// labels switched off the frame is drawn as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "render/label_glyphs.h"
#include "render/map_render.h"
#include "shatin_suite.h"
#include "support/shared_data.h"
#include "tile/tile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;

class ShaTinLabelDrawTest : public ShaTinSuite {
 protected:
  static void SetUpTestSuite() {
    mapc::WriteOptions opt;
    opt.label_language = mapc::LabelLanguage::kChinese;
    CompileShaTin("labels", opt);
  }
  static map_render::Options ViewAt(const mapc::MapPoint& p, int32_t scale, bool labels) {
    map_render::Options o;
    o.dataDir = *dir_;
    o.styleDir = NAVI_DEVICE_DATA_DIR;
    o.lat = p.y / kUnits;
    o.lon = p.x / kUnits;
    o.scale = scale;
    o.labels = labels;
    return o;
  }
  // Centres of the views: the middle points of every 40th named road.
  static std::vector<mapc::MapPoint> Centres() {
    std::vector<mapc::MapPoint> out;
    int k = 0;
    for (const mapc::Road& r : model_->roads)
      if (!r.name_zh.empty() && r.points.size() >= 2 && k++ % 40 == 0) out.push_back(r.points[r.points.size() / 2]);
    return out;
  }
};

double DistanceToRoad(const mapc::Road& r, int64_t x, int64_t y) {
  double best = 1e18;
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    const double ax = r.points[i].x, ay = r.points[i].y, bx = r.points[i + 1].x, by = r.points[i + 1].y;
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  return best;
}

// Screen boxes a label occupies: one per character of a road name, else its box.
std::vector<std::array<int32_t, 4>> Boxes(const TmqDrawnLabel& d) {
  const int32_t charSize = d.charSize;
  std::vector<std::array<int32_t, 4>> out;
  if (d.kind != 1) {
    out.push_back({d.box[0], d.box[1], d.box[2], d.box[3]});
    return out;
  }
  for (int i = 0; i < d.charCount; ++i) {
    const int32_t adv = tmq_tile_GlyphAdvance(d.text[i], charSize);
    out.push_back({d.charX[i] - adv / 2, d.charY[i] - charSize / 2, d.charX[i] - adv / 2 + adv - 1,
                   d.charY[i] - charSize / 2 + charSize - 1});
  }
  return out;
}

bool StrictlyOverlap(const std::array<int32_t, 4>& a, const std::array<int32_t, 4>& b) {
  return a[0] < b[2] && a[2] > b[0] && a[1] < b[3] && a[3] > b[1];
}

TEST_F(ShaTinLabelDrawTest, RoadNamesFollowTheirRoadsInChinese) {
  std::map<std::u16string, std::vector<const mapc::Road*>> byName;
  for (const mapc::Road& r : model_->roads)
    if (!r.name_zh.empty()) byName[mapc::cut_utf16(r.name_zh, 40)].push_back(&r);
  map_render::MapRenderer m;
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  ASSERT_TRUE(m.Open(ViewAt(centres[0], 10000, true), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  int roadNames = 0, poiNames = 0, shields = 0;
  for (int32_t scale : {5000, 10000, 20000}) {
    for (const mapc::MapPoint& c : centres) {
      ASSERT_TRUE(m.Draw(ViewAt(c, scale, true), &err)) << err;
      int n = 0;
      const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
      for (int i = 0; i < n; ++i) {
        if (d[i].kind == 0) ++poiNames;
        if (d[i].kind == 2) ++shields;
        if (d[i].kind != 1) continue;
        ++roadNames;
        const auto it = byName.find(d[i].text);
        ASSERT_NE(it, byName.end()) << "road name not in Chinese: " << mapc::utf16_to_utf8(d[i].text);
        // Every character within 10 m of a road of that name: on the road's line
        // as drawn (the label records' places are taken along the road at
        // compile time, the road layer's offers follow the level's simplified
        // line).
        for (int k = 0; k < d[i].charCount; ++k) {
          double best = 1e18;
          for (const mapc::Road* road : it->second) best = std::min(best, DistanceToRoad(*road, d[i].mapX[k], d[i].mapY[k]));
          EXPECT_LT(best, 340.0) << mapc::utf16_to_utf8(d[i].text) << " character " << k;
        }
        // Neighbouring characters are a pitch apart on the screen, not piled up.
        for (int k = 1; k < d[i].charCount; ++k)
          EXPECT_GT(std::abs(d[i].charX[k] - d[i].charX[k - 1]) + std::abs(d[i].charY[k] - d[i].charY[k - 1]), 4);
      }
    }
  }
  printf("drawn: %d road names, %d POI names, %d shields\n", roadNames, poiNames, shields);
  EXPECT_GT(roadNames, 20);
  EXPECT_GT(poiNames, 20);
  EXPECT_GT(shields, 0);
}

TEST_F(ShaTinLabelDrawTest, ShownLabelsDoNotOverlap) {
  map_render::MapRenderer m;
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  ASSERT_TRUE(m.Open(ViewAt(centres[0], 10000, true), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  int views = 0, checked = 0;
  for (int32_t scale : {4000, 8000, 10000, 15000, 25000}) {
    for (const mapc::MapPoint& c : centres) {
      ASSERT_TRUE(m.Draw(ViewAt(c, scale, true), &err)) << err;
      ++views;
      int n = 0;
      const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          ++checked;
          for (const auto& a : Boxes(d[i]))
            for (const auto& b : Boxes(d[j]))
              ASSERT_FALSE(StrictlyOverlap(a, b))
                  << "scale " << scale << ": " << mapc::utf16_to_utf8(d[i].text) << " / " << mapc::utf16_to_utf8(d[j].text);
        }
    }
  }
  printf("%d views, %d label pairs checked\n", views, checked);
  EXPECT_GT(checked, 100);
}

// Labels change the frame only inside their boxes (a pixel of halo around each
// character), and each label changes pixels there.
TEST_F(ShaTinLabelDrawTest, NamesAreDrawnInsideTheirBoxes) {
  if (map_render::LabelGlyphRenderer() == nullptr) GTEST_SKIP() << "no FreeType font for label glyphs";
  map_render::MapRenderer m;  // one at a time: the data engine is the process's
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  ASSERT_TRUE(m.Open(ViewAt(centres[0], 10000, false), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  int drawnWithInk = 0, labels = 0;
  for (size_t v = 0; v < centres.size() && v < 6; ++v) {
    ASSERT_TRUE(m.Draw(ViewAt(centres[v], 10000, false), &err)) << err;
    const map_render::Image a = m.Pixels();
    ASSERT_TRUE(m.Draw(ViewAt(centres[v], 10000, true), &err)) << err;
    const map_render::Image b = m.Pixels();
    int n = 0;
    const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
    std::vector<uint8_t> inside(static_cast<size_t>(a.width) * a.height, 0);
    for (int i = 0; i < n; ++i) {
      int changed = 0;
      for (int32_t y = std::max(0, d[i].box[1] - 2); y <= std::min(a.height - 1, d[i].box[3] + 2); ++y)
        for (int32_t x = std::max(0, d[i].box[0] - 2); x <= std::min(a.width - 1, d[i].box[2] + 2); ++x) {
          inside[static_cast<size_t>(y) * a.width + x] = 1;
          changed += !std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y));
        }
      const bool onScreen = d[i].box[0] >= 0 && d[i].box[1] >= 0 && d[i].box[2] < a.width && d[i].box[3] < a.height;
      if (!onScreen) continue;
      ++labels;
      drawnWithInk += changed > 0;
    }
    for (int32_t y = 0; y < a.height; ++y)
      for (int32_t x = 0; x < a.width; ++x)
        if (!inside[static_cast<size_t>(y) * a.width + x]) {
          ASSERT_TRUE(std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y))) << "pixel " << x << "," << y << " outside labels";
        }
  }
  EXPECT_GT(labels, 10);
  EXPECT_EQ(drawnWithInk, labels);
}

// POI names are measured and drawn in the font their class's style names at the
// view, not a size copied into the engine.
TEST_F(ShaTinLabelDrawTest, PoiNamesTakeTheirStyleFontSize) {
  map_render::MapRenderer m;
  std::string err;
  const mapc::MapPoint c = Centres()[0];
  ASSERT_TRUE(m.Open(ViewAt(c, 10000, true), &err)) << err;
  ASSERT_TRUE(m.Draw(ViewAt(c, 10000, true), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  const TmqTileView* v = r->windows[m.window()].view;
  int n = 0, checked = 0;
  const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
  for (int i = 0; i < n; ++i) {
    if (d[i].kind != 0) continue;
    const TmqTextStyle* t = tmq_tile_GetLabelTextStyle(r->style, v, d[i].classCode, true);
    ASSERT_NE(t, nullptr);
    const int32_t pixels = tmq_tile_GetFontSize(r->style, t->size);
    if (pixels <= 0) continue;
    const int outline = t->effect == 2 || t->effect == 4 ? 1 : (t->effect == 5 ? 2 : 0);
    EXPECT_EQ(d[i].box[3] - d[i].box[1] + 1, pixels + 2 * outline) << mapc::utf16_to_utf8(d[i].text);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Every drawn label has its own class's label rule at the view (road names and
// numbers under the display class + 1000000): a class that falls back to the
// style's hidden text at this scale is not labelled, and road names are drawn in
// their rule's font size.
TEST_F(ShaTinLabelDrawTest, LabelsFollowTheirClassRuleAtTheView) {
  map_render::MapRenderer m;
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  ASSERT_TRUE(m.Open(ViewAt(centres[0], 10000, true), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  std::map<int, int> byKind;
  for (int32_t scale : {5000, 10000, 20000, 40000}) {
    for (size_t c = 0; c < centres.size(); c += 2) {
      ASSERT_TRUE(m.Draw(ViewAt(centres[c], scale, true), &err)) << err;
      const TmqTileView* v = r->windows[m.window()].view;
      int n = 0;
      const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
      for (int i = 0; i < n; ++i) {
        const uint32_t key = static_cast<uint32_t>(d[i].classCode) + (d[i].kind == 0 ? 0u : 1000000u);
        const TmqLabelRule* rule = tmq_tile_FindLabelRule(r->style, v->ruleRow12, key, v->scaleStep, 0);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->classValue, key) << "scale " << scale << ": " << mapc::utf16_to_utf8(d[i].text);
        if (d[i].kind == 1) {
          const TmqTextStyle* t = tmq_tile_GetTextStyle(r->style, rule->textStyle);
          EXPECT_EQ(d[i].charSize, tmq_tile_GetFontSize(r->style, t->size));
        }
        ++byKind[d[i].kind];
      }
    }
  }
  EXPECT_GT(byKind[0], 10);
  EXPECT_GT(byKind[1], 10);
}

// Tilted views get their labels from the frame's label step: names at their
// projected points, none overlapping another, pixels changed only inside the
// labels' boxes, and no road name whose characters close up into each other.
TEST_F(ShaTinLabelDrawTest, TiltedViewsShowLabelsWithoutOverlap) {
  map_render::MapRenderer m;
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  auto tilted = [&](const mapc::MapPoint& c, bool labels) {
    map_render::Options o = ViewAt(c, 10000, labels);
    o.pitch = 40;
    return o;
  };
  ASSERT_TRUE(m.Open(tilted(centres[0], true), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  int drawn = 0, roadNames = 0;
  for (size_t v = 0; v < centres.size() && v < 6; ++v) {
    ASSERT_TRUE(m.Draw(tilted(centres[v], false), &err)) << err;
    const map_render::Image a = m.Pixels();
    int n = -1;
    tmq_tile_DrawnLabels(r, &n);
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(m.Draw(tilted(centres[v], true), &err)) << err;
    const map_render::Image b = m.Pixels();
    const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
    drawn += n;
    for (int i = 0; i < n; ++i) roadNames += d[i].kind == 1;
    std::vector<uint8_t> inside(static_cast<size_t>(a.width) * a.height, 0);
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j)
        for (const auto& p : Boxes(d[i]))
          for (const auto& q : Boxes(d[j])) ASSERT_FALSE(StrictlyOverlap(p, q)) << mapc::utf16_to_utf8(d[i].text);
      const std::vector<std::array<int32_t, 4>> chars = Boxes(d[i]);
      for (size_t k = 1; d[i].kind == 1 && k < chars.size(); ++k) {
        const int32_t across = std::min(chars[k][2], chars[k - 1][2]) - std::max(chars[k][0], chars[k - 1][0]);
        const int32_t down = std::min(chars[k][3], chars[k - 1][3]) - std::max(chars[k][1], chars[k - 1][1]);
        EXPECT_FALSE(across > d[i].charSize / 4 + 1 && down > d[i].charSize / 4 + 1) << mapc::utf16_to_utf8(d[i].text);
      }
      for (int32_t y = std::max(0, d[i].box[1] - 2); y <= std::min(a.height - 1, d[i].box[3] + 2); ++y)
        for (int32_t x = std::max(0, d[i].box[0] - 2); x <= std::min(a.width - 1, d[i].box[2] + 2); ++x)
          inside[static_cast<size_t>(y) * a.width + x] = 1;
    }
    for (int32_t y = 0; y < a.height; ++y)
      for (int32_t x = 0; x < a.width; ++x)
        if (!inside[static_cast<size_t>(y) * a.width + x]) {
          ASSERT_TRUE(std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y))) << "pixel " << x << "," << y;
        }
  }
  printf("tilted views: %d labels, %d road names\n", drawn, roadNames);
  EXPECT_GT(drawn, 10);
  EXPECT_GT(roadNames, 0);
}

// The label records' shields follow the display's road-number mode (display word
// 0 bits 2-3, taken as the label engine's shield option: its bit 0), frame after
// frame on one renderer, the names staying as they are.
TEST_F(ShaTinLabelDrawTest, ShieldsFollowTheRoadNumberMode) {
  map_render::MapRenderer m;
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  ASSERT_TRUE(m.Open(ViewAt(centres[0], 10000, true), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  TmqTileView* v = r->windows[m.window()].view;
  struct Case {
    uint32_t mode;
    bool shields;
  } cases[] = {{1, true}, {0, false}, {2, false}, {3, true}, {0, false}, {1, true}};
  for (const Case& c : cases) {
    int shields = 0, names = 0;
    for (const mapc::MapPoint& p : centres) {
      ASSERT_TRUE(m.Draw(ViewAt(p, 10000, true), &err)) << err;
      r->display.labelFlags = (r->display.labelFlags & ~(3u << 2)) | c.mode << 2;
      ASSERT_EQ(tmq_tile_DrawPlacedLabels(r, v, m.window()), 0);
      int n = 0;
      const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
      for (int i = 0; i < n; ++i) {
        shields += d[i].kind == 2;
        names += d[i].kind == 1;
      }
    }
    EXPECT_EQ(shields > 0, c.shields) << "mode " << c.mode << ": " << shields << " shields";
    EXPECT_GT(names, 20) << "mode " << c.mode;
  }
}

// With the display flags' label bits clear the pass draws nothing.
TEST_F(ShaTinLabelDrawTest, LabelsOffLeaveTheFrameAsItWas) {
  map_render::MapRenderer m;
  std::string err;
  const mapc::MapPoint c = Centres()[0];
  ASSERT_TRUE(m.Open(ViewAt(c, 10000, false), &err)) << err;
  ASSERT_TRUE(m.Draw(ViewAt(c, 10000, false), &err)) << err;
  int n = -1;
  tmq_tile_DrawnLabels(static_cast<TmqTileRenderer*>(m.renderer()), &n);
  EXPECT_EQ(n, 0);
}

}  // namespace

namespace {

// The halo takes the halo colour of the label's text style: white by day, black
// by night in the default style (the text itself is dark by day, light by night).
TEST_F(ShaTinLabelDrawTest, HaloIsDrawnInTheStylesHaloColourByDayAndNight) {
  map_render::MapRenderer m;
  std::string err;
  const std::vector<mapc::MapPoint> centres = Centres();
  ASSERT_TRUE(m.Open(ViewAt(centres[0], 10000, false), &err)) << err;
  for (bool night : {false, true}) {
    int nearWhite = 0, nearBlack = 0;
    for (size_t v = 0; v < centres.size() && v < 4; ++v) {
      map_render::Options plain = ViewAt(centres[v], 10000, false), labelled = ViewAt(centres[v], 10000, true);
      plain.night = labelled.night = night;
      ASSERT_TRUE(m.Draw(plain, &err)) << err;
      const map_render::Image a = m.Pixels();
      ASSERT_TRUE(m.Draw(labelled, &err)) << err;
      const map_render::Image b = m.Pixels();
      // Pixels of road names and POI names (their boxes and halo), none of a shield
      // (white numbers on a plate by day and night).
      std::vector<uint8_t> named(static_cast<size_t>(a.width) * a.height, 0);
      int n = 0;
      const TmqDrawnLabel* d = tmq_tile_DrawnLabels(static_cast<TmqTileRenderer*>(m.renderer()), &n);
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
          if ((d[i].kind == 2) != (pass == 1)) continue;
          for (const auto& box : Boxes(d[i]))
            for (int32_t y = std::max(0, box[1] - 2); y <= std::min(a.height - 1, box[3] + 2); ++y)
              for (int32_t x = std::max(0, box[0] - 2); x <= std::min(a.width - 1, box[2] + 2); ++x)
                named[static_cast<size_t>(y) * a.width + x] = pass == 0 ? 1 : 0;
        }
      for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
          const uint8_t* p = b.At(x, y);
          if (!named[static_cast<size_t>(y) * a.width + x]) continue;
          if (std::equal(a.At(x, y), a.At(x, y) + 3, p)) continue;  // not drawn by a label
          nearWhite += p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
          nearBlack += p[0] <= 16 && p[1] <= 16 && p[2] <= 16;
        }
    }
    if (night) {
      EXPECT_GT(nearBlack, 100) << "night halo";
      EXPECT_EQ(nearWhite, 0) << "no white halo by night";
    } else {
      EXPECT_GT(nearWhite, 100) << "day halo";
      EXPECT_EQ(nearBlack, 0) << "no black halo by day";
    }
  }
}

}  // namespace
