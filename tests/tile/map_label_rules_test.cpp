// The map's labels as a driver reads them, drawn by the render tool's path on
// real data: glyphs whole in their cells; on compiled Sha Tin at 1:2000, 1:5000
// and 1:10000 no two labels overlap, no name stands twice within 300 px (of one kind), every
// text is the whole name its record holds and lies inside the window; the
// synthetic town's street names are written level, not one letter under
// another; and Monaco's harbour and sea are drawn as water.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "mapc/coastline.h"
#include "mapc/label_writer.h"
#include "mapc/osm_reader.h"
#include "render/label_glyphs.h"
#include "render/map_render.h"
#include "shatin_suite.h"
#include "support/shared_data.h"
#include "tile/label/styled_text.h"
#include "tile/tile.h"

namespace fs = std::filesystem;

namespace {

constexpr double kUnits = 3600000.0;

map_render::Options View(const std::string& data, double lat, double lon, int32_t scale) {
  map_render::Options o;
  o.dataDir = data;
  o.styleDir = NAVI_DEVICE_DATA_DIR;
  o.lat = lat;
  o.lon = lon;
  o.scale = scale;
  o.labels = true;
  return o;
}

// Wide letters keep both their sides: the ink of a letter that is the same on
// both sides is the same in both halves of its cell.
TEST(LabelGlyphs, WideLettersStayWholeInTheirCells) {
  const map_render::LabelGlyphFn render = map_render::LabelGlyphRenderer();
  if (render == nullptr) GTEST_SKIP() << "no FreeType font for label glyphs";
  for (int32_t size : {12, 14, 16, 18, 20, 24}) {
    for (char16_t c : std::u16string(u"MWOHUAVXmwo")) {
      SCOPED_TRACE(std::string(1, char(c)) + " at " + std::to_string(size) + " px");
      const char16_t text[2] = {c, 0};
      std::vector<uint8_t> buf(static_cast<size_t>(tmq_tile_GlyphBytes(text, size)));
      render(text, size, static_cast<int32_t>(buf.size()), buf.data());
      const int32_t adv = tmq_tile_GlyphAdvance(c, size);
      const bool bits = size < 20;
      const int32_t rowBytes = bits ? (adv + 7) / 8 : adv;
      double left = 0, right = 0;
      for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < adv; ++x) {
          const uint8_t* row = buf.data() + static_cast<size_t>(y) * rowBytes;
          const double ink = bits ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
          // The middle column of an odd cell counts half to each side.
          if (2 * x + 1 < adv) left += ink;
          else if (2 * x + 1 > adv) right += ink;
          else left += ink / 2, right += ink / 2;
        }
      ASSERT_GT(left + right, 0);
      if (c == u'm') {
        // Not the same on both sides, but with three stems, all in the cell.
        int most = 0;
        for (int32_t y = 0; y < size; ++y) {
          int runs = 0;
          bool in = false;
          for (int32_t x = 0; x < adv; ++x) {
            const uint8_t* row = buf.data() + static_cast<size_t>(y) * rowBytes;
            const bool ink = bits ? (row[x >> 3] & (0x80 >> (x & 7))) != 0 : row[x] >= 128;
            runs += ink && !in;
            in = ink;
          }
          most = std::max(most, runs);
        }
        EXPECT_EQ(most, 3);
        continue;
      }
      EXPECT_GT(std::min(left, right) / std::max(left, right), 0.6) << "ink left " << left << ", right " << right;
    }
  }
}

class ShaTinLabelRulesTest : public ShaTinSuite {
 protected:
  static void SetUpTestSuite() { CompileShaTin("label_rules", mapc::WriteOptions{}); }
};

struct Shown {
  int kind;
  std::u16string text;
  std::vector<std::array<int32_t, 4>> boxes;  // a road name: one per character
  std::array<int32_t, 4> box;
};

std::vector<Shown> ShownLabels(TmqTileRenderer* r) {
  int n = 0;
  const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
  std::vector<Shown> out;
  for (int i = 0; i < n; ++i) {
    Shown s{d[i].kind, d[i].text, {}, {d[i].box[0], d[i].box[1], d[i].box[2], d[i].box[3]}};
    if (d[i].kind == 1) {
      for (int k = 0; k < d[i].charCount; ++k) {
        const int32_t adv = tmq_tile_GlyphAdvance(d[i].text[k], d[i].charSize);
        const int32_t l = d[i].charX[k] - adv / 2, t = d[i].charY[k] - d[i].charSize / 2;
        s.boxes.push_back({l, t, l + adv - 1, t + d[i].charSize - 1});
      }
    } else {
      s.boxes.push_back(s.box);
    }
    out.push_back(std::move(s));
  }
  return out;
}

double Gap(const std::array<int32_t, 4>& a, const std::array<int32_t, 4>& b) {
  const double gx = std::max({0, a[0] - b[2], b[0] - a[2]}), gy = std::max({0, a[1] - b[3], b[1] - a[3]});
  return std::hypot(gx, gy);
}

TEST_F(ShaTinLabelRulesTest, LabelsAreWholeApartAndNotRepeated) {
  // The names the compiler writes: whole names, cut only at the end of a word past 40 units.
  std::set<std::u16string> names;
  for (const mapc::Road& r : model_->roads) names.insert(mapc::cut_label_name(r.name, mapc::kLabelNameUnits));
  for (const mapc::Poi& p : model_->pois) names.insert(mapc::cut_label_name(p.name, mapc::kLabelNameUnits));
  for (const mapc::Road& r : model_->roads) names.insert(r.route_no);
  // Views over the town centre (Lek Yuen, Sha Tin station, the river) and along named roads.
  std::vector<std::pair<double, double>> centres = {{22.3842, 114.1930}, {22.3825, 114.1915}, {22.3810, 114.1870}};
  int k = 0;
  for (const mapc::Road& r : model_->roads)
    if (!r.name.empty() && r.points.size() >= 2 && k++ % 60 == 0)
      centres.push_back({r.points[r.points.size() / 2].y / kUnits, r.points[r.points.size() / 2].x / kUnits});
  map_render::MapRenderer m;
  std::string err;
  ASSERT_TRUE(m.Open(View(*dir_, centres[0].first, centres[0].second, 2000), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  int labels = 0, longPoiNames = 0, roadNames = 0;
  for (int32_t scale : {2000, 5000, 10000}) {
    for (const auto& [lat, lon] : centres) {
      ASSERT_TRUE(m.Draw(View(*dir_, lat, lon, scale), &err)) << err;
      const std::vector<Shown> shown = ShownLabels(r);
      labels += static_cast<int>(shown.size());
      for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& a = shown[i];
        const std::string what = "1:" + std::to_string(scale) + " at " + std::to_string(lat) + "," +
                                 std::to_string(lon) + ": " + mapc::utf16_to_utf8(a.text);
        EXPECT_TRUE(names.count(a.text)) << what << " is not a whole name";
        longPoiNames += a.kind == 0 && a.text.size() > 19;
        roadNames += a.kind == 1;
        for (const auto& b : a.boxes)
          EXPECT_TRUE(b[0] >= 0 && b[1] >= 0 && b[2] < 800 && b[3] < 480) << what << " runs off the window";
        for (size_t j = i + 1; j < shown.size(); ++j) {
          const Shown& o = shown[j];
          for (const auto& p : a.boxes)
            for (const auto& q : o.boxes)
              EXPECT_FALSE(p[0] < q[2] && p[2] > q[0] && p[1] < q[3] && p[3] > q[1])
                  << what << " overlaps " << mapc::utf16_to_utf8(o.text);
          if (a.kind == o.kind && a.text == o.text) {
            EXPECT_GE(Gap(a.box, o.box), 300.0) << what << " stands twice within 300 px";
          }
        }
      }
    }
  }
  printf("%d labels, %d road names, %d POI names over 19 characters\n", labels, roadNames, longPoiNames);
  EXPECT_GT(labels, 100);
  EXPECT_GT(longPoiNames, 10);
  EXPECT_GT(roadNames, 0);
}

// Street names of the synthetic town (half-width letters) along its north-south
// streets are written level, never one letter under another.
TEST(TownLabels, StreetNamesAreWrittenLevel) {
  const std::string data = NAVI_DEVICE_DATA_DIR;
  if (!fs::exists(data + "/quelvardnavisymbol.dll") || !fs::exists(data + "/NAVIMAP.QVD"))
    GTEST_SKIP() << "no default town in the device";
  map_render::MapRenderer m;
  std::string err;
  ASSERT_TRUE(m.Open(View(data, 23.0833, 113.25, 10000), &err)) << err;
  auto* r = static_cast<TmqTileRenderer*>(m.renderer());
  int roadNames = 0, levelNames = 0;
  for (int32_t scale : {5000, 10000, 20000})
    for (double dlat : {-0.01, 0.0, 0.01})
      for (double dlon : {-0.01, 0.0, 0.01}) {
        ASSERT_TRUE(m.Draw(View(data, 23.0833 + dlat, 113.25 + dlon, scale), &err)) << err;
        int n = 0;
        const TmqDrawnLabel* d = tmq_tile_DrawnLabels(r, &n);
        for (int i = 0; i < n; ++i) {
          if (d[i].kind != 1) continue;
          ++roadNames;
          bool level = true;
          for (int k = 1; k < d[i].charCount; ++k) {
            const bool halfWidth = d[i].text[k] < 256 && d[i].text[k - 1] < 256 && d[i].text[k] != u' ';
            // Two letters one under the other: their columns overlap, their rows do not.
            const bool stacked = std::abs(d[i].charX[k] - d[i].charX[k - 1]) < d[i].charSize / 2 &&
                                 std::abs(d[i].charY[k] - d[i].charY[k - 1]) >= d[i].charSize / 2;
            EXPECT_FALSE(halfWidth && stacked) << mapc::utf16_to_utf8(d[i].text) << " at 1:" << scale;
            level = level && d[i].charY[k] == d[i].charY[0];
          }
          levelNames += level;
        }
      }
  EXPECT_GT(roadNames, 10);
  EXPECT_GT(levelNames, 5);
}

// Monaco's harbour and the open sea are drawn in the water colour (blue above
// red), the town beside them in the land colour.
TEST(MonacoSea, HarbourAndSeaAreDrawnAsWater) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  if (!fs::exists(std::string(NAVI_DEVICE_DATA_DIR) + "/quelvardnavisymbol.dll")) GTEST_SKIP() << "no style files";
  mapc::MapModel model;
  mapc::OsmReadStats st;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/monaco.osm.pbf"), model, st, err)) << err;
  size_t seas = 0;
  for (const mapc::Area& a : model.areas) seas += a.display_class == mapc::kSeaAreaClass && a.source_id == 0;
  EXPECT_GE(seas, 1u);
  const std::string dir = std::string(NAVI_TEST_BINARY_DIR) + "/draw_tmp/monaco_sea_" + std::to_string(::getpid());
  fs::remove_all(dir);
  mapc::CompileStats cs;
  ASSERT_TRUE(mapc::compile_model(model, dir, mapc::WriteOptions{}, cs, err)) << err;
  struct Place {
    const char* name;
    double lat, lon;
    bool water;
  } places[] = {
      {"Port Hercule", 43.7347, 7.4240, true},
      {"the sea off Monte-Carlo", 43.7390, 7.4350, true},
      {"the sea off Fontvieille", 43.7255, 7.4240, true},
      {"Monaco-Ville", 43.7310, 7.4200, false},
  };
  map_render::MapRenderer m;
  ASSERT_TRUE(m.Open(View(dir, 43.7347, 7.4240, 10000), &err)) << err;
  for (const Place& p : places) {
    map_render::Options o = View(dir, p.lat, p.lon, 5000);
    o.labels = false;
    ASSERT_TRUE(m.Draw(o, &err)) << err;
    const map_render::Image img = m.Pixels();
    // The pixels round the centre, clear of a line or symbol there.
    int blue = 0, counted = 0;
    for (int32_t y = 230; y <= 250; y += 5)
      for (int32_t x = 390; x <= 410; x += 5) {
        const uint8_t* px = img.At(x, y);
        blue += px[2] > px[0] + 20;
        ++counted;
      }
    if (p.water) EXPECT_GT(blue, counted * 3 / 4) << p.name << " is not drawn as water";
    else EXPECT_LT(blue, counted / 4) << p.name << " is drawn as water";
  }
  fs::remove_all(dir);
}

}  // namespace
