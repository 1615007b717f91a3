// Hand-drawn test maps: the grammar, its errors and the data set of a sketch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "mapc/dataset_checker.h"
#include "mapc/sketch_map.h"

namespace fs = std::filesystem;

// One text goes through both entry points: parse_sketch for the model in memory, then
// compile_sketch for the files on disk, which the checker reads back.
TEST(SketchMap, JunctionWithAttributes) {
  // Column and row positions in the drawing carry meaning: A, B and C stand at columns 0, 5 and
  // 10, and the bar, D and the backslash must line up with the nodes they join. Reindenting a row
  // would change or break the map.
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
  // Roads keep the order of the roads section, and lines that nobody listed follow. The indexes
  // below rely on that: 0 is A-B-C, 1 is B-D, 2 is the unlisted D-E.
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
  // Nodes drawn in one row share exactly the same y, so no tolerance is needed here. y grows
  // northwards, which makes D, two rows below B, the smaller one.
  EXPECT_EQ(sm.nodes['A'].y, sm.nodes['C'].y);
  EXPECT_LT(sm.nodes['D'].y, sm.nodes['B'].y);
  // A and C are 10 columns apart at 10 metres each, so 100 metres. With 3600000 units to a degree
  // and 111320 metres to a degree that is about 3234 units, and dividing by the cosine of the
  // latitude gives about 3515. The tolerance of 2 units leaves room for rounding to whole units.
  EXPECT_NEAR(sm.nodes['C'].x - sm.nodes['A'].x, 10 * 10 * 3600000.0 / 111320.0 / std::cos(23.0833 * M_PI / 180), 2);

  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("mapc_sketch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  mapc::SketchMap again;
  ASSERT_TRUE(mapc::compile_sketch(text, dir.string(), again, err)) << err;
  checker::DataSet ds;
  ASSERT_TRUE(checker::check_dataset(dir.string(), ds, err)) << err;
  // The road A-B-C is one road in the model but is split at B, where B-D leaves it, so its name
  // must turn up on two level 2 links. Other levels are filtered out and do not add to the count.
  int named = 0;
  for (const auto& r : ds.roads)
    if (r.level == 2 && r.name == u"中山路 Zhongshan Road") {
      ++named;
      EXPECT_EQ(r.attr, u"RouteNo=[S12]");
    }
  EXPECT_EQ(named, 2);  // a link on each side of the junction at B
  fs::remove_all(dir);
}

// A road table and letter-word roads give the same roads as attribute lines.
TEST(SketchMap, RoadTableAndLetterWords) {
  const std::string map = "map:\na----b----c\n     |\n     d---e\n";
  const std::string as_words =
      map + "roads:\nA-B-C\n"
            "a-b-c name=\"Main Street\" class=primary ref=G4\n"
            "b-d oneway=yes name=\"Side Street\" speed=30\n"
            "e-d oneway=-1 class=service speed=20\n";
  // The table states the same three roads. Empty cells must act like attributes that were never
  // written, and the last row shows that the outer bars may be left out.
  const std::string as_table = map +
                               "roads:\n"
                               "| nodes | oneway | class   | name        | ref | speed |\n"
                               "| abc   |        | primary | Main Street | G4  |       |\n"
                               "| bd    | yes    |         | Side Street |     | 30    |\n"
                               "  ed   | -1     | service |             |     | 20\n";
  mapc::SketchMap words, table;
  std::string err;
  // "A-B-C" names nodes that are not drawn: the letters are case-sensitive.
  ASSERT_FALSE(mapc::parse_sketch(as_words, words, err));
  EXPECT_NE(err.find("line 6: node A is not in the map"), std::string::npos) << err;
  // Cuts the bad line out of the text: five characters and its newline make 6. The same map object
  // is parsed into again after the failure, so the count of three roads below also shows that
  // nothing is left over from the first attempt.
  ASSERT_TRUE(mapc::parse_sketch(as_words.substr(0, as_words.find("A-B-C")) +
                                     as_words.substr(as_words.find("A-B-C") + 6),
                                 words, err))
      << err;
  ASSERT_TRUE(mapc::parse_sketch(as_table, table, err)) << err;
  ASSERT_EQ(table.model.roads.size(), 3u);
  ASSERT_EQ(words.model.roads.size(), 3u);
  // The listed roads cover the four drawn lines, so neither form gets a road by default and the
  // two lists can be compared index by index.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const mapc::Road &t = table.model.roads[i], &w = words.model.roads[i];
    EXPECT_EQ(t.points, w.points);
    EXPECT_EQ(t.name, w.name);
    EXPECT_EQ(t.route_no, w.route_no);
    EXPECT_EQ(t.road_class, w.road_class);
    EXPECT_EQ(t.display_class, w.display_class);
    EXPECT_EQ(t.speed_kmh, w.speed_kmh);
    EXPECT_EQ(t.oneway, w.oneway);
  }
  // Equal results could still be equally wrong, so the table's roads are also checked against
  // fixed values.
  const mapc::Road &main = table.model.roads[0], &side = table.model.roads[1], &lane = table.model.roads[2];
  EXPECT_EQ(main.name, u"Main Street");
  EXPECT_EQ(main.route_no, u"G4");
  ASSERT_EQ(main.points.size(), 3u);
  EXPECT_EQ(main.points[2], table.nodes['c']);
  EXPECT_EQ(side.oneway, mapc::kOneWayForward);
  EXPECT_EQ(side.speed_kmh, 30);
  // Digitised in the listed order, e to d, passable from d to e only.
  ASSERT_EQ(lane.points.size(), 2u);
  EXPECT_EQ(lane.points[0], table.nodes['e']);
  EXPECT_EQ(lane.oneway, mapc::kOneWayBackward);
  EXPECT_NE(lane.road_class, main.road_class);
}

// A motorway is one-way unless its line says otherwise, as in OpenStreetMap.
TEST(SketchMap, MotorwaysAreOneWayByDefault) {
  // The cases cover the default, an explicit value overriding it in both ways, and a class to
  // which the default does not apply.
  struct Case {
    const char* attrs;
    mapc::OneWay want;
  } cases[] = {{"class=motorway", mapc::kOneWayForward},
               {"class=motorway oneway=no", mapc::kTwoWay},
               {"class=motorway oneway=-1", mapc::kOneWayBackward},
               {"class=primary", mapc::kTwoWay}};
  for (const Case& c : cases) {
    mapc::SketchMap sm;
    std::string err;
    ASSERT_TRUE(mapc::parse_sketch(std::string("map:\nA-B\nroads:\nA-B ") + c.attrs + "\n", sm, err)) << err;
    // The listed road uses up the only drawn line, so a second road here would mean that A-B was
    // also added by default.
    ASSERT_EQ(sm.model.roads.size(), 1u);
    EXPECT_EQ(sm.model.roads[0].oneway, c.want) << c.attrs;
  }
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
      {"map:\nA-B\nroads:\nA\n", "line 4: a road is a list of nodes"},
      {"map:\nA-B\nroads:\nA-B-\n", "line 4: a road is a list of nodes"},
      {"map:\nA-B\nroads:\nA-B2\n", "line 4: a road is a list of nodes"},
      {"map:\nA-B\nroads:\n| nodes | colour |\n", "line 4: unknown road table column 'colour'"},
      {"map:\nA-B\nroads:\n| name | nodes |\n", "line 4: the road table's first column is nodes"},
      {"map:\nA-B\nroads:\n| nodes | name |\n| AB |\n", "line 5: the row has 1 cells, the header 2"},
      {"map:\nA-B\nroads:\n| nodes | class |\n| AB | runway |\n", "line 5: unknown road class"},
      {"map:\nA-B-C\nroads:\n| nodes | name |\n| AB | x |\nB-C\n| CB | y |\n", "line 7: the line C-B belongs"},
      {"map:\nA-B-C\nroads:\nno_u_turn A-B-A\n", nullptr},
      {"map:\nA-B-C\nroads:\nA-B tunnel=maybe\n", "line 4: tunnel is yes or no"},
      {"map:\nA-B-C\nroads:\nno_left_turn A-B\n", "line 4: a turn restriction names three nodes"},
      {"map:\nA-B  C\nroads:\nonly_left_turn A-B-C\n", "line 4: no line is drawn between B-C"},
      {"map:\nA-B-C\nroads:\nno_left_turn A-B-C x\n", "line 4: a turn restriction is a value and three nodes"},
  };
  // Each case gets a fresh map and error text, and the checks do not stop the loop, so one run
  // reports each sketch that fails.
  for (const Case& c : cases) {
    mapc::SketchMap sm;
    std::string err;
    const bool ok = mapc::parse_sketch(c.text, sm, err);
    if (!c.message) {
      EXPECT_TRUE(ok) << err;
      continue;
    }
    EXPECT_FALSE(ok) << c.text;
    // The expected text is a part of the message, usually with its line number. The wording after
    // that part may change without breaking the test.
    EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err << "\nfor: " << c.text;
  }
}
