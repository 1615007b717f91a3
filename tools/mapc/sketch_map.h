// Hand-drawn test maps: a small text picture of a road network turned into a
// map data set in one call, so that a test can build exactly the junction it
// needs.
//
// Grammar (one item per line; '#' starts a comment outside the picture):
//
//   origin LON LAT        degrees of the picture's top-left character
//                         (default 113.25 23.0833)
//   scale MX [MY]         metres per character column and per text row
//                         (default 10 and 20)
//   version TEXT          data version text (default "SKETCH")
//   map:                  the picture follows, verbatim, up to "roads:" or the end
//     A---B      letters A-Z and a-z are nodes, each used once;
//     |    \     '-' joins nodes in a row, '|' in a column, '/' and '\'
//     C     D    diagonally (one row and one column per character).
//   roads:                attribute lines, one road each:
//     A-B-D name="中山路 Zhongshan Road" class=primary oneway=yes ref=G4 speed=50
//       The road runs through the listed nodes, each consecutive pair joined by
//       a drawn line. class takes the highway values of the tag table
//       (motorway, trunk, primary, secondary, tertiary, residential, service,
//       motorway_link, ...); oneway is yes, no or -1; speed in km/h. Drawn lines
//       that no attribute line lists become unnamed residential roads.
//
// Errors (unknown keywords, lines that end without a node, stray line
// characters, duplicate nodes, roads through undrawn lines, lines listed twice,
// bad values) are reported with their line number.
#pragma once

#include <map>
#include <string>

#include "mapc/map_model.h"

namespace mapc {

struct SketchMap {
  MapModel model;
  std::map<char, MapPoint> nodes;  // map position of every node letter
};

bool parse_sketch(const std::string& text, SketchMap& out, std::string& error);
bool load_sketch_file(const std::string& path, MapModel& model, std::string& error);
// Parses the sketch and writes its data set into out_dir.
bool compile_sketch(const std::string& text, const std::string& out_dir, SketchMap& out,
                    std::string& error);

}  // namespace mapc
