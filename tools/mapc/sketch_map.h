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
//   roads:                one road a line, as attribute words or as a table:
//     A-B-D name="中山路 Zhongshan Road" class=primary oneway=yes ref=G4 speed=50
//     abd name=Main       the nodes may also be written as one word of letters
//     | nodes | oneway | class   | name         | ref | speed |
//     | abc   |        | primary | Main Street  | G4  |       |
//     | bd    | yes    |         | Side Street  |     | 30    |
//       A line holding '|' is a table line: the first one names the columns
//       (nodes first, then any of oneway, class, name, ref, speed, kind and
//       the access keys), each
//       further one is a road; an empty cell keeps the default, names need no
//       quotes; the pipes at a line's ends are optional, but a row whose
//       last cell is empty needs its closing one. Attribute lines and table
//       rows may be mixed.
//       The road runs through the listed nodes, each consecutive pair joined by
//       a drawn line, digitised in the order given. class takes the highway
//       values of the tag table (motorway, trunk, primary, secondary, tertiary,
//       residential, service, motorway_link, ...); oneway takes the OSM values
//       yes, 1, true, no, 0, false, -1 and reverse (-1 and reverse: passable
//       against the listed order only), by default yes for the classes that
//       imply it (motorways) and no otherwise; speed in km/h; access, vehicle,
//       motor_vehicle, motorcar and hgv take OSM values and close a road to
//       cars as the tag table does.
//       kind=N (1-15) gives the link kind the network entry carries in
//       place of the one the form and class give (special links are 4).
//       attr=N (1-15) gives the road record's attribute code in place of
//       the one tunnel gives (3 and 4: the two levels of a split road).
//       tunnel=yes, toll=yes and bridge=yes mark tunnels, tolled roads and bridges. lanes,
//       lanes:forward, lanes:backward, turn:lanes, turn:lanes:forward and
//       turn:lanes:backward take OSM values; a value with '|' is quoted in
//       an attribute line (turn:lanes="left|through") and cannot be given
//       in a table. maxheight, maxwidth, maxlength (metres) and maxweight
//       (tonnes) take OSM values and give the road's lorry limits.
//       Drawn lines that no road lists become unnamed residential roads.
//     no_left_turn A-B-C  a turn restriction (any no_* or only_* value):
//                         coming from A over B towards C is forbidden (no_*)
//                         or the one turn allowed from A at B (only_*)
//     hgv:no_left_turn A-B-C  the same turn forbidden to lorries alone
//                         (`restriction:hgv`)
//     node B highway=traffic_signals direction=90
//                         OSM tags on a drawn node, read through the tag
//                         table: a road notice (traffic signals, stop sign,
//                         speed camera with its maxspeed, level crossing,
//                         toll booth) or a barrier (node B barrier=bollard)
//                         or a motorway
//                         exit (node B highway=motorway_junction ref=3
//                         name=Fanling)
//
// Errors (unknown keywords, lines that end without a node, stray line
// characters, duplicate nodes, roads through undrawn lines, lines listed twice,
// unknown table columns, rows of the wrong width, bad values) are reported
// with their line number.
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
