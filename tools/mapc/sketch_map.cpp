#include "mapc/sketch_map.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/osm_tags.h"

namespace mapc {

namespace {

bool is_node(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_line(char c) { return c == '-' || c == '|' || c == '/' || c == '\\'; }
// The OSM keys a road line may carry to close it to cars (osm_tags.h).
bool is_access_key(const std::string& k) {
  return k == "access" || k == "vehicle" || k == "motor_vehicle" || k == "motorcar" || k == "hgv";
}

// The lane keys a road line may carry (osm_tags.h classify_lanes); values
// holding '|' go in double quotes: turn:lanes="left|through".
bool is_lane_key(const std::string& k) {
  return k == "lanes" || k == "lanes:forward" || k == "lanes:backward" || k == "turn:lanes" ||
         k == "turn:lanes:forward" || k == "turn:lanes:backward";
}

// A table line has a '|' outside double quotes.
bool has_unquoted_bar(const std::string& s) {
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == '|' && !quoted) return true;
  }
  return false;
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string strip_comment(const std::string& s) {
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == '#' && !quoted) return s.substr(0, i);
  }
  return s;
}

bool parse_double(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == 0 && std::isfinite(v);
}

using Edge = std::pair<char, char>;
Edge edge_key(char a, char b) { return a < b ? Edge{a, b} : Edge{b, a}; }

// Splits "A-B name="x y" class=primary" into words, keeping quoted values whole.
bool split_words(const std::string& s, std::vector<std::string>& words) {
  std::string cur;
  bool quoted = false, any = false;
  for (char c : s) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    cur.push_back(c);
    any = true;
  }
  if (quoted) return false;
  if (any) words.push_back(cur);
  return true;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The cells of a road table line "| abc | yes | Main |", trimmed; the pipes
// at the line's ends are optional.
std::vector<std::string> table_cells(const std::string& line) {
  std::string s = trim(line);
  if (!s.empty() && s.front() == '|') s.erase(0, 1);
  if (!s.empty() && s.back() == '|') s.pop_back();
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = s.find('|', from);
    out.push_back(trim(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return out;
}

// The nodes of a road, written "A-B-C" or "abc".
bool parse_node_path(const std::string& path, std::vector<char>& seq) {
  const bool dashed = path.find('-') != std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (dashed && i % 2 == 1) {
      if (path[i] != '-') return false;
      continue;
    }
    if (!is_node(path[i])) return false;
    seq.push_back(path[i]);
  }
  return seq.size() >= 2 && !(dashed && path.size() % 2 == 0);
}

// "node B highway=traffic_signals direction=90": OSM tags on a drawn node;
// the tag table decides what the node becomes (a road notice, a barrier, a
// motorway exit).
bool parse_node_line(int ln, const std::string& text_line, SketchMap& out, std::string& error) {
  auto fail = [&](const std::string& m) {
    error = "line " + std::to_string(ln) + ": " + m;
    return false;
  };
  std::vector<std::string> words;
  if (!split_words(text_line, words) || words.size() < 3 || words[1].size() != 1)
    return fail("a node line is a node letter and its tags, like node B highway=traffic_signals");
  const auto node = out.nodes.find(words[1][0]);
  if (node == out.nodes.end()) return fail(std::string("node ") + words[1] + " is not drawn");
  std::map<std::string, std::string> tags;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) return fail("'" + words[i] + "' is no key=value tag");
    tags[words[i].substr(0, eq)] = words[i].substr(eq + 1);
  }
  const TagLookup lookup = [&tags](const char* key) -> const char* {
    const auto it = tags.find(key);
    return it == tags.end() ? nullptr : it->second.c_str();
  };
  if (is_exit_node(lookup)) {
    const char* ref = lookup("ref");
    const char* name = lookup("name");
    out.model.exits.push_back(MotorwayExit{node->second, ref ? utf8_to_utf16(ref) : std::u16string(),
                                           name ? utf8_to_utf16(name) : std::u16string(),
                                           static_cast<int64_t>(out.model.exits.size()) + 1});
    return true;
  }
  if (barrier_blocks_cars(lookup))
    out.model.barriers.push_back(Barrier{node->second, static_cast<int64_t>(out.model.barriers.size()) + 1});
  Notice notice;
  notice.type = classify_notice(lookup);
  if (notice.type == 0 && lookup("barrier") != nullptr) return true;  // a barrier only
  if (notice.type == 0) return fail("the tags of node " + words[1] + " make no road notice nor barrier");
  notice.pos = node->second;
  notice.heading = static_cast<uint16_t>(notice_heading(lookup("direction")));
  notice.maxspeed = static_cast<uint16_t>(parse_maxspeed(lookup("maxspeed")));
  notice.source_id = static_cast<int64_t>(out.model.notices.size()) + 1;
  out.model.notices.push_back(notice);
  return true;
}

}  // namespace

bool parse_sketch(const std::string& text, SketchMap& out, std::string& error) {
  out = SketchMap{};
  double origin_lon = 113.25, origin_lat = 23.0833, mx = 10, my = 20;
  std::string version = "SKETCH";
  std::vector<std::string> picture;
  int picture_line = 0;
  std::vector<std::pair<int, std::string>> road_lines;
  enum { kHead, kMap, kRoads } section = kHead;

  std::istringstream in(text);
  std::string raw;
  int lineno = 0;
  auto fail = [&](int line, const std::string& msg) {
    error = "sketch line " + std::to_string(line) + ": " + msg;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineno;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = trim(strip_comment(raw));
    if (section == kMap) {
      if (trim(raw) == "roads:") {
        section = kRoads;
        continue;
      }
      picture.push_back(raw);
      continue;
    }
    if (line.empty()) continue;
    if (line == "map:") {
      if (picture_line) return fail(lineno, "a second map: section");
      section = kMap;
      picture_line = lineno + 1;
      continue;
    }
    if (line == "roads:") {
      section = kRoads;
      continue;
    }
    if (section == kRoads) {
      road_lines.push_back({lineno, line});
      continue;
    }
    std::istringstream ls(line);
    std::string kw;
    ls >> kw;
    std::vector<std::string> args;
    for (std::string a; ls >> a;) args.push_back(a);
    if (kw == "origin") {
      if (args.size() != 2 || !parse_double(args[0], origin_lon) || !parse_double(args[1], origin_lat) ||
          std::fabs(origin_lon) > 179 || std::fabs(origin_lat) > 79)
        return fail(lineno, "origin needs a longitude and a latitude in degrees");
    } else if (kw == "scale") {
      if (args.empty() || args.size() > 2 || !parse_double(args[0], mx) ||
          (args.size() == 2 && !parse_double(args[1], my)) || mx <= 0 || my <= 0 || mx > 10000 ||
          my > 10000)
        return fail(lineno, "scale needs one or two positive sizes in metres");
      if (args.size() == 1) my = mx;
    } else if (kw == "version") {
      if (args.size() != 1 || args[0].size() > 31) return fail(lineno, "version needs one word of at most 31 bytes");
      version = args[0];
    } else {
      return fail(lineno, "unknown keyword '" + kw + "'");
    }
  }
  if (!picture_line) {
    error = "sketch: no map: section";
    return false;
  }

  // Nodes of the picture.
  const double units_y = 3600000.0 / 111320.0;
  const double units_x = units_y / std::cos(origin_lat * M_PI / 180.0);
  const int32_t ox = degrees_to_units(origin_lon), oy = degrees_to_units(origin_lat);
  auto at = [&](int r, int c) -> char {
    if (r < 0 || r >= static_cast<int>(picture.size())) return ' ';
    if (c < 0 || c >= static_cast<int>(picture[r].size())) return ' ';
    return picture[r][c];
  };
  std::map<char, std::pair<int, int>> cells;
  for (int r = 0; r < static_cast<int>(picture.size()); ++r)
    for (int c = 0; c < static_cast<int>(picture[r].size()); ++c) {
      const char ch = picture[r][c];
      if (is_node(ch)) {
        if (cells.count(ch)) return fail(picture_line + r, std::string("node ") + ch + " appears twice");
        cells[ch] = {r, c};
        out.nodes[ch] = MapPoint{ox + static_cast<int32_t>(std::lround(c * mx * units_x)),
                                 oy - static_cast<int32_t>(std::lround(r * my * units_y))};
      } else if (ch != ' ' && ch != '\t' && !is_line(ch)) {
        return fail(picture_line + r, std::string("unexpected character '") + ch + "' in the map");
      }
    }
  if (cells.empty()) return fail(picture_line, "the map has no nodes");

  // Trace the drawn lines from every node.
  struct Dir {
    int dr, dc;
    char line;
  };
  const Dir dirs[] = {{0, 1, '-'}, {0, -1, '-'}, {1, 0, '|'}, {-1, 0, '|'},
                      {1, 1, '\\'}, {-1, -1, '\\'}, {1, -1, '/'}, {-1, 1, '/'}};
  std::set<Edge> edges;
  std::set<std::pair<int, int>> used;
  for (const auto& [node, pos] : cells) {
    for (const Dir& d : dirs) {
      int r = pos.first + d.dr, c = pos.second + d.dc;
      if (at(r, c) != d.line) continue;
      while (at(r, c) == d.line) {
        used.insert({r, c});
        r += d.dr;
        c += d.dc;
      }
      const char end = at(r, c);
      if (!is_node(end))
        return fail(picture_line + r - d.dr, std::string("the line from ") + node + " ends without a node");
      if (end == node) return fail(picture_line + r, "a line joins a node to itself");
      edges.insert(edge_key(node, end));
    }
  }
  for (int r = 0; r < static_cast<int>(picture.size()); ++r)
    for (int c = 0; c < static_cast<int>(picture[r].size()); ++c)
      if (is_line(picture[r][c]) && !used.count({r, c}))
        return fail(picture_line + r, "stray line character at column " + std::to_string(c + 1));

  // Road lines: attribute lines and table rows, each one road.
  std::set<Edge> listed;
  std::map<Edge, std::size_t> road_of_edge;
  std::vector<std::pair<int, std::string>> turn_lines;  // turn restrictions, resolved once every road is known
  int64_t id = 1;
  std::vector<std::string> columns;  // the road table's header, once seen
  for (const auto& [ln, text_line] : road_lines) {
    std::vector<std::string> words;
    Attributes attrs;
    if (text_line.rfind("no_", 0) == 0 || text_line.rfind("only_", 0) == 0 || text_line.rfind("hgv:no_", 0) == 0) {
      turn_lines.push_back({ln, text_line});
      continue;
    }
    if (text_line.rfind("node ", 0) == 0) {
      if (!parse_node_line(ln, text_line, out, error)) return false;
      continue;
    }
    if (has_unquoted_bar(text_line)) {
      const std::vector<std::string> cellv = table_cells(text_line);
      if (columns.empty()) {
        for (const std::string& c : cellv)
          if (c != "nodes" && c != "name" && c != "class" && c != "oneway" && c != "ref" && c != "speed" &&
              c != "kind" && c != "attr" && c != "tunnel" && c != "toll" && c != "bridge" && !is_access_key(c) &&
              !is_lane_key(c) && !is_limit_key(c))
            return fail(ln, "unknown road table column '" + c + "'");
        if (cellv.empty() || cellv[0] != "nodes") return fail(ln, "the road table's first column is nodes");
        columns = cellv;
        continue;
      }
      if (cellv.size() != columns.size())
        return fail(ln, "the row has " + std::to_string(cellv.size()) + " cells, the header " +
                            std::to_string(columns.size()));
      words.push_back(cellv[0]);
      for (std::size_t i = 1; i < cellv.size(); ++i)
        if (!cellv[i].empty()) attrs.push_back({columns[i], cellv[i]});
    } else {
      if (!split_words(text_line, words) || words.empty()) return fail(ln, "unbalanced quotes");
      for (std::size_t i = 1; i < words.size(); ++i) {
        const auto eq = words[i].find('=');
        if (eq == std::string::npos) return fail(ln, "expected key=value, found '" + words[i] + "'");
        attrs.push_back({words[i].substr(0, eq), words[i].substr(eq + 1)});
      }
    }
    std::vector<char> seq;
    if (!parse_node_path(words[0], seq)) return fail(ln, "a road is a list of nodes like A-B-C or abc");
    Road road;
    const RoadTagInfo* info = road_tag_info("residential");
    std::string oneway;  // not given: as the class implies (motorways one-way)
    std::map<std::string, std::string> access;  // access, vehicle, ... as OSM tags them
    std::map<std::string, std::string> lane_tags;  // lanes, turn:lanes, ...
    int speed = 0, link_kind = 0;
    for (const auto& [k, v] : attrs) {
      if (k == "name") {
        road.name = utf8_to_utf16(v);
      } else if (k == "class") {
        info = road_tag_info(v);
        if (!info) return fail(ln, "unknown road class '" + v + "'");
      } else if (k == "oneway") {
        if (v != "yes" && v != "1" && v != "true" && v != "no" && v != "0" && v != "false" && v != "-1" &&
            v != "reverse")
          return fail(ln, "oneway is yes, 1, true, no, 0, false, -1 or reverse");
        oneway = v;
      } else if (is_access_key(k)) {
        access[k] = v;
      } else if (is_lane_key(k)) {
        lane_tags[k] = v;
      } else if (is_limit_key(k)) {
        access[k] = v;
      } else if (k == "ref") {
        road.route_no = utf8_to_utf16(v);
      } else if (k == "speed") {
        speed = parse_maxspeed(v.c_str());
        if (speed == 0) return fail(ln, "speed needs km/h from 1 to 250");
      } else if (k == "kind") {
        link_kind = std::atoi(v.c_str());
        if (link_kind < 1 || link_kind > 15 || v.find_first_not_of("0123456789") != std::string::npos)
          return fail(ln, "kind is a link kind from 1 to 15");
      } else if (k == "attr") {
        road.attribute = std::atoi(v.c_str());
        if (road.attribute < 1 || road.attribute > 15 || v.find_first_not_of("0123456789") != std::string::npos)
          return fail(ln, "attr is a road attribute code from 1 to 15");
      } else if (k == "tunnel" || k == "toll" || k == "bridge") {
        if (v != "yes" && v != "no") return fail(ln, k + " is yes or no");
        (k == "tunnel" ? road.tunnel : k == "toll" ? road.toll : road.bridge) = v == "yes";
      } else {
        return fail(ln, "unknown road attribute '" + k + "'");
      }
    }
    for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
      if (!cells.count(seq[i]) || !cells.count(seq[i + 1]))
        return fail(ln, std::string("node ") + (cells.count(seq[i]) ? seq[i + 1] : seq[i]) + " is not in the map");
      const Edge e = edge_key(seq[i], seq[i + 1]);
      if (!edges.count(e)) return fail(ln, std::string("no line is drawn between ") + seq[i] + " and " + seq[i + 1]);
      if (!listed.insert(e).second)
        return fail(ln, std::string("the line ") + seq[i] + "-" + seq[i + 1] + " belongs to two roads");
      road_of_edge[e] = out.model.roads.size();
    }
    road.road_class = info->road_class;
    road.form = info->form;
    road.display_class = info->display_class;
    road.speed_kmh = speed ? speed : info->default_speed;
    road.link_kind = link_kind;
    road.oneway = oneway_of(oneway.empty() ? nullptr : oneway.c_str(), info->implied_oneway);
    const TagLookup access_lookup = [&access](const char* key) -> const char* {
      const auto it = access.find(key);
      return it == access.end() ? nullptr : it->second.c_str();
    };
    classify_access(access_lookup, road);
    const TagLookup lane_lookup = [&lane_tags](const char* key) -> const char* {
      const auto it = lane_tags.find(key);
      return it == lane_tags.end() ? nullptr : it->second.c_str();
    };
    if (classify_limits(access_lookup, road) != 0)
      return fail(ln, "maxheight, maxwidth and maxlength take metres, maxweight tonnes");
    if (classify_lanes(lane_lookup, road) != 0)
      return fail(ln, "lanes take 1 to 15, turn:lanes the OSM arrow words (at most 15 lanes)");
    for (char c : seq) road.points.push_back(out.nodes[c]);
    road.source_id = id++;
    out.model.roads.push_back(std::move(road));
  }
  const RoadTagInfo* def = road_tag_info("residential");
  for (const Edge& e : edges) {
    if (listed.count(e)) continue;
    Road road;
    road.road_class = def->road_class;
    road.form = def->form;
    road.display_class = def->display_class;
    road.speed_kmh = def->default_speed;
    road.points = {out.nodes[e.first], out.nodes[e.second]};
    road.source_id = id++;
    road_of_edge[e] = out.model.roads.size();
    out.model.roads.push_back(std::move(road));
  }
  // Turn restrictions: "no_left_turn A-B-C" forbids coming from A over B
  // towards C; "only_..." keeps that turn as the only one from A at B;
  // "hgv:no_..." forbids it to lorries alone.
  int64_t turn_id = 1;
  for (const auto& [ln, text_line] : turn_lines) {
    std::vector<std::string> words;
    if (!split_words(text_line, words) || words.size() != 2)
      return fail(ln, "a turn restriction is a value and three nodes, like no_left_turn A-B-C");
    std::vector<char> seq;
    if (!parse_node_path(words[1], seq) || seq.size() != 3)
      return fail(ln, "a turn restriction names three nodes: from, via and to, like A-B-C");
    const auto from = road_of_edge.find(edge_key(seq[0], seq[1])), to = road_of_edge.find(edge_key(seq[1], seq[2]));
    if (from == road_of_edge.end() || to == road_of_edge.end())
      return fail(ln, std::string("no line is drawn between ") +
                          (from == road_of_edge.end() ? std::string{seq[0], '-', seq[1]}
                                                      : std::string{seq[1], '-', seq[2]}));
    TurnRestriction tr;
    tr.from_road = from->second;
    tr.from_near = out.nodes[seq[0]];
    tr.via = out.nodes[seq[1]];
    tr.to_road = to->second;
    tr.to_near = out.nodes[seq[2]];
    tr.only = words[0].rfind("only_", 0) == 0;
    tr.source_id = turn_id++;
    (words[0].rfind("hgv:", 0) == 0 ? out.model.lorry_restrictions : out.model.restrictions).push_back(tr);
  }
  out.model.version = version;
  return true;
}

bool load_sketch_file(const std::string& path, MapModel& model, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  SketchMap sm;
  if (!parse_sketch(ss.str(), sm, error)) return false;
  model = std::move(sm.model);
  return true;
}

bool compile_sketch(const std::string& text, const std::string& out_dir, SketchMap& out,
                    std::string& error) {
  if (!parse_sketch(text, out, error)) return false;
  WriteOptions opt;
  opt.version = out.model.version;
  opt.road_network = true;
  CompileStats stats;
  return compile_model(out.model, out_dir, opt, stats, error);
}

}  // namespace mapc
