// Hand-drawn test maps: the grammar, its errors and the data set of a sketch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "mapc/dataset_checker.h"
#include "mapc/sketch_map.h"

namespace fs = std::filesystem;

TEST(SketchMap, JunctionWithAttributes) {
  const std::string text =
      "# a T junction with a one-way side street\n"
      "scale 10\n"
      "map:\n"
      "A----B----C\n"
      "     |\n"
      "     D\n"
      "      \\\n"
      "       E\n"
      "roads:\n"
      "A-B-C name=\"中山路 Zhongshan Road\" class=primary ref=S12\n"
      "B-D oneway=yes class=residential name=\"Side Street\"\n";
  mapc::SketchMap sm;
  std::string err;
  ASSERT_TRUE(mapc::parse_sketch(text, sm, err)) << err;
  ASSERT_EQ(sm.nodes.size(), 5u);
  ASSERT_EQ(sm.model.roads.size(), 3u);  // two listed, D-E by default
  const mapc::Road& main = sm.model.roads[0];
  EXPECT_EQ(main.name, u"中山路 Zhongshan Road");
  EXPECT_EQ(main.route_no, u"S12");
  EXPECT_EQ(main.display_class, 14);
  ASSERT_EQ(main.points.size(), 3u);
  EXPECT_EQ(main.points[1], sm.nodes['B']);
  EXPECT_EQ(sm.model.roads[1].oneway, mapc::kOneWayForward);
  EXPECT_EQ(sm.model.roads[2].display_class, 20);
  // Ten metres per column eastwards, ten per row southwards.
  EXPECT_GT(sm.nodes['C'].x, sm.nodes['A'].x);
  EXPECT_EQ(sm.nodes['A'].y, sm.nodes['C'].y);
  EXPECT_LT(sm.nodes['D'].y, sm.nodes['B'].y);
  EXPECT_NEAR(sm.nodes['C'].x - sm.nodes['A'].x, 10 * 10 * 3600000.0 / 111320.0 / std::cos(23.0833 * M_PI / 180), 2);

  const fs::path dir = fs::temp_directory_path() / ("mapc_sketch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  mapc::SketchMap again;
  ASSERT_TRUE(mapc::compile_sketch(text, dir.string(), again, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(dir.string(), ds, err)) << err;
  int named = 0;
  for (const auto& r : ds.roads)
    if (r.level == 2 && r.name == u"中山路 Zhongshan Road") {
      ++named;
      EXPECT_EQ(r.attr, u"RouteNo=[S12]");
    }
  EXPECT_EQ(named, 2);  // a link on each side of the junction at B
  fs::remove_all(dir);
}

TEST(SketchMap, ErrorsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"map:\nA--B\n", nullptr},
      {"scale 0\nmap:\nA-B\n", "line 1: scale"},
      {"speed 3\nmap:\nA-B\n", "line 1: unknown keyword"},
      {"A-B\n", "line 1: unknown keyword"},
      {"origin 200 10\nmap:\nA-B\n", "line 1: origin"},
      {"map:\nA-- \n", "line 2: the line from A ends without a node"},
      {"map:\nA-B\n    |\n", "line 3: stray line character"},
      {"map:\nA-B-A\n", "line 2: node A appears twice"},
      {"map:\nA*B\n", "line 2: unexpected character"},
      {"map:\n\n", "line 2: the map has no nodes"},
      {"scale 10\n", "no map: section"},
      {"map:\nA-B  C\nroads:\nA-C\n", "line 4: no line is drawn between A and C"},
      {"map:\nA-B\nroads:\nA-B\nB-A\n", "line 5: the line B-A belongs to two roads"},
      {"map:\nA-B\nroads:\nA-B class=runway\n", "line 4: unknown road class"},
      {"map:\nA-B\nroads:\nA-B oneway=maybe\n", "line 4: oneway"},
      {"map:\nA-B\nroads:\nA-B colour=red\n", "line 4: unknown road attribute"},
      {"map:\nA-B\nroads:\nA-B name=\"open\n", "line 4: unbalanced quotes"},
      {"map:\nA-B\nroads:\nA-Z\n", "line 4: node Z is not in the map"},
      {"map:\nA-B\nroads:\nAB\n", "line 4: a road is a list of nodes"},
  };
  for (const Case& c : cases) {
    mapc::SketchMap sm;
    std::string err;
    const bool ok = mapc::parse_sketch(c.text, sm, err);
    if (!c.message) {
      EXPECT_TRUE(ok) << err;
      continue;
    }
    EXPECT_FALSE(ok) << c.text;
    EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err << "\nfor: " << c.text;
  }
}
