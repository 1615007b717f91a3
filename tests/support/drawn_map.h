// Drawn road networks for tests: an ASCII drawing plus a table of roads,
// compiled by the map compiler's own pipeline (tools/mapc, the sketch grammar
// of mapc/sketch_map.h) into a map data set the engine opens.
//
//   const drawn::DrawnSet set = drawn::DrawnMap(R"(
//       a----b----c
//            |
//            d----e
//   )", R"(
//       | nodes | name        | class   | oneway |
//       | abc   | Main Street | primary |        |
//       | bd    | Side Street |         | yes    |
//   )").compile();
//   engine_test::Engine e(set.dir, 8 << 20);
//   ... set.at('d') is the map position of node d ...
//
// The table may also be given as entries, {{"abc", {.name = "Main Street"}}, ...}
// (g++ 12 warns of the fields such an initializer leaves out: give them all,
// or use the text table).
//
// The drawing:
//   - letters a-z and A-Z are nodes, each used once (case matters);
//   - '-' joins nodes in a row, '|' in a column, '/' and '\' diagonally (one
//     row and one column a character); a line ends at a node, never in the
//     open, and lines do not cross (put a node where roads meet);
//   - one column is `metres_x` (default 10 m) eastwards, one row `metres_y`
//     (default 20 m) southwards; the drawing's common indentation and its
//     blank first and last lines are dropped, so the top-left character of
//     what remains lies at (`lon`, `lat`).
// The table, one row a road (the grammar's road table: columns nodes, then
// any of name, class, oneway, ref, speed (and toll, "yes" for a road of
// Options::tolls, in a table given as text); pipes at the ends optional, an
// empty cell keeps the default):
//   - nodes names the road's nodes in order ("abc": a to b to c), each
//     consecutive pair joined by a drawn line; the road is digitised in that
//     order, so oneway "yes" is passable from a to c only and "-1" from c to
//     a only;
//   - the other columns (the fields of Road) give the name (roads of one name share one road id), the road
//     class as the tag table's highway values (motorway, trunk, primary,
//     secondary, tertiary, residential, service, motorway_link, ...), the
//     route number (ref) and the speed in km/h; an empty field keeps the
//     default (residential, two-way, the class's speed);
//   - drawn lines no entry lists become unnamed residential roads, one each;
//   - lines such as "no_left_turn a-b-c" or "only_straight_on a-b-c" after
//     the table are turn restrictions (coming from a over b towards c);
//     "hgv:no_left_turn a-b-c" forbids the turn to lorries alone.
// The compiler cuts roads into links where they meet another road or
// themselves, at their ends and on road-cell borders: a road of three nodes
// not met at its middle node is one link. Give a link of its own a table entry
// of its own (same name, same road id) when a test needs it.
// The default origin lies inside one level-2 road cell (longitude 113.25 is a
// level-2 border: start a drawing there to cross one).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mapc/map_model.h"
#include "mapc/sketch_map.h"
#include "mapc/toll_source.h"

namespace drawn {

struct Road {
  std::string name;
  std::string road_class{};  // highway value; empty: residential
  std::string oneway{};      // "yes", "no" or "-1"; empty: "no" (motorways: "yes")
  std::string ref{};
  int speed = 0;  // km/h, 0: the class's speed
};

struct Options {
  double lon = 113.26, lat = 23.05;     // degrees of the top-left character
  double metres_x = 10, metres_y = 20;  // metres a column and a row
  std::string version = "DRAWN";        // data version text
  std::size_t max_road_records = 0;     // nonzero: denser cells go to level 1
  mapc::TollSource tolls{};             // toll tables of roads with toll=yes; none when empty
};

// The compiled data set: its folder and the drawing's nodes and roads.
struct DrawnSet {
  std::string dir;
  mapc::SketchMap map;
  // Map position of a node letter (a test failure and (0, 0) when not drawn).
  mapc::MapPoint at(char node) const;
};

class DrawnMap {
 public:
  DrawnMap(std::string drawing, std::vector<std::pair<std::string, Road>> roads = {}, Options options = {});
  // The roads as a text table, header line first.
  DrawnMap(std::string drawing, std::string table, Options options = {});

  // The same map with its top-left character at (lon, lat) degrees.
  DrawnMap at_origin(double lon, double lat) const {
    DrawnMap m = *this;
    m.options_.lon = lon, m.options_.lat = lat;
    return m;
  }
  // The sketch text handed to the compiler.
  std::string text() const;
  // The parsed drawing (a parse error is a test failure).
  mapc::SketchMap parse() const;
  // Compiles the data set into a fresh folder (under the test's temporary
  // folder unless `dir` is given); a failed compile is a test failure, the
  // returned set then has no dir.
  DrawnSet compile(const std::string& dir = "") const;

 private:
  std::string drawing_;
  std::vector<std::pair<std::string, Road>> roads_;
  std::string table_;
  Options options_;
};

}  // namespace drawn
