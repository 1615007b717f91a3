#include "mapc/district_writer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "mapc/byte_buf.h"
#include "mapc/crossing_writer.h"

namespace mapc {

namespace {

using Ring = std::vector<MapPoint>;
using Piece = std::vector<Ring>;  // ring 0 outer, then holes

namespace df = district_file;

// Even-odd point in a closed ring.
bool in_ring(const Ring& r, int32_t x, int32_t y) {
  bool in = false;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const MapPoint& a = r[i];
    const MapPoint& b = r[j];
    if ((a.y > y) != (b.y > y)) {
      const double cx = a.x + static_cast<double>(b.x - a.x) * (static_cast<double>(y) - a.y) / (b.y - a.y);
      if (x < cx) in = !in;
    }
  }
  return in;
}

bool in_boundary(const Boundary& b, int32_t x, int32_t y) {
  for (const BoundaryPolygon& p : b.polygons) {
    if (!in_ring(p.outer, x, y)) continue;
    bool in_hole = false;
    for (const Ring& h : p.holes) in_hole = in_hole || in_ring(h, x, y);
    if (!in_hole) return true;
  }
  return false;
}

// Keeps the part of a closed ring on one side of an axis line (Sutherland-
// Hodgman): axis 0 cuts at x = at, axis 1 at y = at; low keeps the side below.
Ring clip(const Ring& r, int axis, int32_t at, bool low) {
  auto coord = [axis](const MapPoint& p) { return axis == 0 ? p.x : p.y; };
  auto inside = [&](const MapPoint& p) { return low ? coord(p) <= at : coord(p) >= at; };
  Ring out;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    const MapPoint& a = r[i];
    const MapPoint& b = r[i + 1];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) {
      const double t = static_cast<double>(at - coord(a)) / (coord(b) - coord(a));
      MapPoint c;
      if (axis == 0) c = {at, static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)))};
      else c = {static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x))), at};
      if (out.empty() || !(out.back() == c)) out.push_back(c);
    }
  }
  if (out.size() < 3) return {};
  out.push_back(out.front());
  return out;
}

// Cuts a polygon into pieces the engine can read, halving the box of the outer
// ring along its longer side until a piece fits.
void split(const Piece& piece, std::vector<Piece>& out, int depth) {
  std::size_t points = 0;
  for (const Ring& r : piece) points += r.size();
  if ((points <= df::kMaxOutlinePoints && piece.size() <= df::kMaxOutlineRings) || depth > 40) {
    if (depth <= 40) out.push_back(piece);
    return;
  }
  int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (const MapPoint& p : piece[0]) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  const int axis = (maxx - minx) >= (maxy - miny) ? 0 : 1;
  const int32_t at = axis == 0 ? minx + (maxx - minx) / 2 : miny + (maxy - miny) / 2;
  for (bool low : {true, false}) {
    Piece half;
    half.push_back(clip(piece[0], axis, at, low));
    if (half[0].size() < 4) continue;
    for (std::size_t k = 1; k < piece.size(); ++k) {
      Ring h = clip(piece[k], axis, at, low);
      if (h.size() >= 4) half.push_back(std::move(h));
    }
    split(half, out, depth + 1);
  }
}

struct Node {
  int32_t code = 0, parent = 0;
  int level = 0;
  std::u16string name, display;
  MapPoint ref;
  const Boundary* source = nullptr;
  std::vector<Piece> outline;  // for the fallback district
};

// Parent of a boundary: the one of the level above that holds most of its
// sampled vertices; null when none holds any.
const Boundary* parent_of(const Boundary& b, const std::vector<const Boundary*>& above) {
  std::vector<MapPoint> samples;
  for (const BoundaryPolygon& p : b.polygons) {
    const std::size_t step = std::max<std::size_t>(1, p.outer.size() / 32);
    for (std::size_t i = 0; i < p.outer.size(); i += step) samples.push_back(p.outer[i]);
  }
  const Boundary* best = nullptr;
  std::size_t best_n = 0;
  for (const Boundary* a : above) {
    std::size_t n = 0;
    for (const MapPoint& s : samples) n += in_boundary(*a, s.x, s.y) ? 1 : 0;
    if (n > best_n) best_n = n, best = a;
  }
  return best;
}

MapPoint centre_of(const Boundary& b) {
  int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
  for (const BoundaryPolygon& p : b.polygons)
    for (const MapPoint& q : p.outer) {
      minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
      miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
    }
  return {static_cast<int32_t>((static_cast<int64_t>(minx) + maxx) / 2),
          static_cast<int32_t>((static_cast<int64_t>(miny) + maxy) / 2)};
}

std::u16string display_of(const std::u16string& name, const std::u16string& en) {
  if (en.empty()) return {};
  return cut_utf16(name + u" " + en, df::kDisplayUnits);
}

// Bounding box of everything the model holds, for a source without boundaries.
bool model_box(const MapModel& m, int32_t& minx, int32_t& miny, int32_t& maxx, int32_t& maxy) {
  minx = miny = INT32_MAX;
  maxx = maxy = INT32_MIN;
  auto add = [&](const MapPoint& p) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  };
  for (const Road& r : m.roads) for (const MapPoint& p : r.points) add(p);
  for (const Area& a : m.areas) for (const MapPoint& p : a.ring) add(p);
  for (const Line& l : m.lines) for (const MapPoint& p : l.points) add(p);
  for (const Poi& p : m.pois) add(p.pos);
  for (const Place& p : m.places) add(p.pos);
  return minx <= maxx;
}

// Regions with a code range of their own (TAGS.md, "Districts"): Hong Kong and
// Macau are cities of province 85 and drive on the left. Their coarse
// outlines (degrees) place a source that names no country.
struct RegionInfo {
  const char* country;
  int32_t city;
  const char16_t* name;
  const char16_t* name_en;
  std::vector<std::pair<double, double>> outline;  // lon, lat
};

constexpr int32_t kRegionProvinceNumber = 85;
constexpr int32_t kMaxRegionDistricts = 999;

const std::vector<RegionInfo>& regions() {
  static const std::vector<RegionInfo> table = {
      {"HK", 852000, u"香港", u"Hong Kong",
       {{113.82, 22.13}, {114.45, 22.13}, {114.45, 22.50}, {114.25, 22.56}, {114.22, 22.545}, {114.10, 22.535},
        {114.05, 22.51}, {113.99, 22.51}, {113.89, 22.45}, {113.82, 22.35}}},
      {"MO", 853000, u"澳门", u"Macau",
       {{113.528, 22.217}, {113.56, 22.217}, {113.60, 22.17}, {113.60, 22.11}, {113.545, 22.11}, {113.545, 22.17},
        {113.528, 22.185}}},
  };
  return table;
}

// Region index of a country code, -1 for any other country.
int region_of_country(const std::string& country) {
  for (std::size_t i = 0; i < regions().size(); ++i)
    if (country == regions()[i].country) return static_cast<int>(i);
  return -1;
}

// Region index of a map point by the coarse outlines, -1 outside them.
int region_of_point(const MapPoint& p) {
  for (std::size_t i = 0; i < regions().size(); ++i) {
    Ring r;
    for (const auto& [lon, lat] : regions()[i].outline)
      r.push_back({static_cast<int32_t>(std::lround(lon * 3600000.0)), static_cast<int32_t>(std::lround(lat * 3600000.0))});
    r.push_back(r.front());
    if (in_ring(r, p.x, p.y)) return static_cast<int>(i);
  }
  return -1;
}

// Region of each boundary: the country it names; else Hong Kong or Macau
// when the deepest shallower named boundary holding it names one of them, or
// when its box centre lies in their outline; else no special region.
std::vector<int> boundary_regions(const MapModel& model) {
  std::vector<int> region(model.boundaries.size(), -1);
  std::vector<const Boundary*> named;
  for (const Boundary& b : model.boundaries)
    if (!b.country.empty()) named.push_back(&b);
  for (std::size_t i = 0; i < model.boundaries.size(); ++i) {
    const Boundary& b = model.boundaries[i];
    if (!b.country.empty()) {
      region[i] = region_of_country(b.country);
      continue;
    }
    // The deepest level of named boundaries that holds it decides (a city
    // inside its country's boundary too).
    const Boundary* holder = nullptr;
    for (int level = b.admin_level - 1; level >= 1 && holder == nullptr; --level) {
      std::vector<const Boundary*> above;
      for (const Boundary* n : named)
        if (n->admin_level == level) above.push_back(n);
      if (!above.empty()) holder = parent_of(b, above);
    }
    // A holder naming another country does not decide: the country boundary
    // of China may hold Hong Kong and Macau.
    const int by_holder = holder != nullptr ? region_of_country(holder->country) : -1;
    region[i] = by_holder >= 0 ? by_holder : region_of_point(centre_of(b));
  }
  return region;
}

// The country of a source without boundaries: the one its nodes and ways
// name most often; else where the centre of its features lies.
int source_region(const MapModel& model, const MapPoint& centre) {
  const std::string* best = nullptr;
  std::size_t best_n = 0;
  for (const auto& [country, n] : model.countries)
    if (n > best_n) best_n = n, best = &country;
  if (best != nullptr) return region_of_country(*best);
  return region_of_point(centre);
}

Node make_node(int32_t code, int32_t parent, int level, const std::u16string& name, const std::u16string& en,
               MapPoint ref) {
  Node n;
  n.code = code;
  n.parent = parent;
  n.level = level;
  n.name = cut_utf16(name, df::kNameUnits);
  n.display = display_of(name, en);
  n.ref = ref;
  return n;
}

// The province and city records of a region.
void add_region_records(int region, MapPoint ref, const Boundary* own, std::vector<Node>& nodes,
                        bool& province_written) {
  if (!province_written) {
    nodes.push_back(make_node(kRegionProvince, kRootDistrictCode, 1, u"港澳", u"Hong Kong and Macau", ref));
    province_written = true;
  }
  const RegionInfo& r = regions()[static_cast<std::size_t>(region)];
  Node city = make_node(r.city, kRegionProvince, 2, r.name, r.name_en, ref);
  city.source = own;
  nodes.push_back(std::move(city));
}

// The tree of the boundaries outside Hong Kong and Macau (TAGS.md,
// "Districts").
void ordinary_tree(const std::vector<const Boundary*>& group, DistrictStats& stats, std::vector<Node>& nodes) {
  std::set<int> levels;
  for (const Boundary* b : group) levels.insert(b->admin_level);
  std::vector<int> tree_levels(levels.begin(), levels.end());
  if (tree_levels.size() > 3) tree_levels.resize(3);
  std::vector<std::vector<const Boundary*>> placed(tree_levels.size());
  for (std::size_t t = 0; t < tree_levels.size(); ++t) {
    struct Item {
      int32_t parent;
      const Boundary* b;
    };
    std::vector<Item> items;
    for (const Boundary* b : group) {
      if (b->admin_level != tree_levels[t]) continue;
      int32_t parent = kRootDistrictCode;
      if (t > 0) {
        const Boundary* p = parent_of(*b, placed[t - 1]);
        if (p == nullptr) {
          ++stats.boundaries_orphaned;
          continue;
        }
        parent = stats.code_of.at(p->source_id);
      }
      items.push_back({parent, b});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.parent != b.parent ? a.parent < b.parent : a.b->source_id < b.b->source_id;
    });
    int32_t last_parent = -1, n = 0;
    for (const Item& it : items) {
      n = it.parent == last_parent ? n + 1 : 1;
      last_parent = it.parent;
      int32_t code = -1;
      if (t == 0) {
        // Province numbers 11..99; 85 belongs to Hong Kong and Macau.
        const int32_t number = 10 + n + (10 + n >= kRegionProvinceNumber ? 1 : 0);
        if (number <= 99) code = number * 10000;
      } else if (n <= 99) {
        code = it.parent + (t == 1 ? 100 : 1) * n;
      }
      if (code < 0) {
        ++stats.boundaries_over_limit;
        continue;
      }
      Node node = make_node(code, it.parent, static_cast<int>(t) + 1, it.b->name, it.b->name_en, centre_of(*it.b));
      node.source = it.b;
      stats.code_of[it.b->source_id] = code;
      placed[t].push_back(it.b);
      nodes.push_back(std::move(node));
    }
  }
  for (const Boundary* b : group)
    if (std::find(tree_levels.begin(), tree_levels.end(), b->admin_level) == tree_levels.end())
      ++stats.boundaries_too_deep;
}

// The districts of Hong Kong or Macau: a lone boundary at the group's
// shallowest level that names the region is the region itself and outlines
// its city record; the shallowest level of the others gives the districts,
// city code + 1..999 in order of OSM id; deeper levels are not written.
void region_tree(int region, const std::vector<const Boundary*>& group, DistrictStats& stats,
                 std::vector<Node>& nodes, bool& province_written) {
  const RegionInfo& r = regions()[static_cast<std::size_t>(region)];
  const Boundary* own = nullptr;
  std::vector<const Boundary*> rest;
  int top = INT_MAX, at_top = 0;
  for (const Boundary* b : group) top = std::min(top, b->admin_level);
  for (const Boundary* b : group)
    if (b->admin_level == top) ++at_top, own = b;
  if (at_top != 1 || own->country != r.country) own = nullptr;
  int district_level = INT_MAX;
  for (const Boundary* b : group)
    if (b != own) rest.push_back(b), district_level = std::min(district_level, b->admin_level);
  std::sort(rest.begin(), rest.end(), [](const Boundary* a, const Boundary* b) { return a->source_id < b->source_id; });
  MapPoint ref = own != nullptr ? centre_of(*own) : rest.empty() ? MapPoint{} : centre_of(*rest.front());
  add_region_records(region, ref, own, nodes, province_written);
  if (own != nullptr) stats.code_of[own->source_id] = r.city;
  int32_t n = 0;
  for (const Boundary* b : rest) {
    if (b->admin_level != district_level) {
      ++stats.boundaries_too_deep;
      continue;
    }
    if (++n > kMaxRegionDistricts) {
      ++stats.boundaries_over_limit;
      continue;
    }
    Node node = make_node(r.city + n, r.city, 3, b->name, b->name_en, centre_of(*b));
    node.source = b;
    stats.code_of[b->source_id] = node.code;
    nodes.push_back(std::move(node));
  }
}

std::vector<Node> tree_of(const MapModel& model, DistrictStats& stats) {
  const std::vector<int> region = boundary_regions(model);
  std::vector<std::vector<const Boundary*>> groups(regions().size() + 1);  // last: the ordinary tree
  for (std::size_t i = 0; i < model.boundaries.size(); ++i)
    groups[region[i] < 0 ? regions().size() : static_cast<std::size_t>(region[i])].push_back(&model.boundaries[i]);
  std::vector<Node> nodes;
  ordinary_tree(groups.back(), stats, nodes);
  bool province_written = false;
  for (std::size_t g = 0; g < regions().size(); ++g)
    if (!groups[g].empty()) region_tree(static_cast<int>(g), groups[g], stats, nodes, province_written);
  return nodes;
}

// One district covering the whole source, named after its most important
// place, in the code range of the source's region.
std::vector<Node> fallback_tree(const MapModel& model) {
  const Place* best = nullptr;
  for (const Place& p : model.places)
    if (best == nullptr || p.place_class < best->place_class) best = &p;
  std::u16string name = best != nullptr ? cut_utf16(best->name, df::kNameUnits) : u"地图 Map";
  int32_t minx, miny, maxx, maxy;
  if (!model_box(model, minx, miny, maxx, maxy)) minx = miny = maxx = maxy = 0;
  Ring box = {{minx - 1, miny - 1}, {maxx + 1, miny - 1}, {maxx + 1, maxy + 1}, {minx - 1, maxy + 1},
              {minx - 1, miny - 1}};
  const MapPoint centre{static_cast<int32_t>((static_cast<int64_t>(minx) + maxx) / 2),
                        static_cast<int32_t>((static_cast<int64_t>(miny) + maxy) / 2)};
  const MapPoint ref = best != nullptr ? best->pos : centre;
  std::vector<Node> nodes;
  const int region = source_region(model, centre);
  if (region >= 0) {
    bool province_written = false;
    add_region_records(region, ref, nullptr, nodes, province_written);
    const int32_t city = regions()[static_cast<std::size_t>(region)].city;
    Node n = make_node(city + 1, city, 3, name, u"", ref);
    n.outline.push_back({box});
    nodes.push_back(std::move(n));
    return nodes;
  }
  const int32_t codes[] = {110000, 110100, 110101};
  for (int t = 0; t < 3; ++t) {
    Node n = make_node(codes[t], t == 0 ? kRootDistrictCode : codes[t - 1], t + 1, name, u"", ref);
    if (t == 2) n.outline.push_back({box});
    nodes.push_back(std::move(n));
  }
  return nodes;
}

}  // namespace

std::vector<uint8_t> write_district_file(const MapModel& model, DistrictStats& stats, const InitialsTable& initials) {
  std::vector<Node> nodes = tree_of(model, stats);
  if (nodes.empty()) {
    stats.warning = model.boundaries.empty()
                        ? "the source has no administrative boundaries: one district covers the map"
                        : "no administrative boundary could be placed: one district covers the map";
    nodes = fallback_tree(model);
  }
  Node root;
  root.code = kRootDistrictCode;
  root.name = u"全部 All";
  nodes.insert(nodes.begin(), std::move(root));
  std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
    return a.level != b.level ? a.level < b.level : a.code < b.code;
  });

  ByteBuf f;
  f.zeros(df::kHeaderSize);
  const std::size_t records = f.size();
  f.zeros(df::kRecordBytes * nodes.size());
  f.put_u32(df::kRecords, static_cast<uint32_t>(records));
  f.put_u16(df::kRecordCount, static_cast<uint16_t>(nodes.size()));
  f.put_u16(df::kRecordSize, static_cast<uint16_t>(df::kRecordBytes));

  std::map<int32_t, std::pair<std::size_t, std::size_t>> kids;  // parent -> first index, count
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    auto it = kids.find(nodes[i].parent);
    if (it == kids.end()) kids[nodes[i].parent] = {i, 1};
    else ++it->second.second;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& d = nodes[i];
    const std::size_t r = records + i * df::kRecordBytes;
    f.put_i32(r + df::kCode, d.code);
    f.put_i32(r + df::kParent, d.parent);
    for (std::size_t k = 0; k < d.name.size(); ++k) f.put_u16(r + df::kName + 2 * k, d.name[k]);
    f.put_u8(r + df::kLevel, static_cast<uint8_t>(d.level));
    if (auto k = kids.find(d.code); k != kids.end()) {
      f.put_u16(r + df::kChildren, static_cast<uint16_t>(k->second.second));
      f.put_u16(r + df::kFirstChild, static_cast<uint16_t>(k->second.first));
    }
    f.put_i32(r + df::kRefX, d.ref.x);
    f.put_i32(r + df::kRefY, d.ref.y);
  }
  stats.districts = nodes.size();

  // Code index.
  const std::size_t index = f.size();
  std::vector<std::pair<int32_t, int32_t>> by_code;
  for (std::size_t i = 0; i < nodes.size(); ++i) by_code.emplace_back(nodes[i].code, static_cast<int32_t>(i));
  std::sort(by_code.begin(), by_code.end());
  for (const auto& [code, rec] : by_code) {
    f.i32(code);
    f.i32(rec);
  }
  f.put_u32(df::kIndex, static_cast<uint32_t>(index));
  f.put_u32(df::kIndexSize, static_cast<uint32_t>(df::kIndexEntry * by_code.size()));

  // Outlines, finest level first.
  std::vector<std::pair<int32_t, Piece>> entries;
  for (int level = 3; level >= 1; --level)
    for (const Node& d : nodes) {
      if (d.level != level) continue;
      std::vector<Piece> pieces = d.outline;
      if (d.source != nullptr)
        for (const BoundaryPolygon& p : d.source->polygons) {
          Piece whole{p.outer};
          whole.insert(whole.end(), p.holes.begin(), p.holes.end());
          split(whole, pieces, 0);
        }
      for (Piece& p : pieces) entries.emplace_back(d.code, std::move(p));
    }
  const std::size_t boxes = f.size();
  f.zeros(df::kBoxEntry * entries.size());
  f.put_u32(df::kBoxes, static_cast<uint32_t>(boxes));
  f.put_u32(df::kBoxesSize, static_cast<uint32_t>(df::kBoxEntry * entries.size()));
  stats.outlines = entries.size();

  // Search letters and display texts, outside the records: the letters of the
  // shown name (its initials, then its Latin letters run together and word by
  // word), which typed initials and Latin names are matched against, then the
  // display text.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& d = nodes[i];
    const std::string letters = crossing_search_name(d.display.empty() ? d.name : d.display, initials);
    if (letters.empty() && d.display.empty()) continue;
    const std::size_t r = records + i * df::kRecordBytes;
    const std::size_t t = f.size();
    for (char c : letters) f.u8(static_cast<uint8_t>(c));
    for (char16_t c : d.display) f.u16(c);
    if (!d.display.empty()) f.u16(0);
    f.put_u8(r + df::kOutsideFlag, 1);
    f.put_u16(r + df::kInlineText, static_cast<uint16_t>(d.name.size() * 2 + 2));
    f.put_u32(r + df::kOutsideText, static_cast<uint32_t>(t));
    f.put_u32(r + df::kOutsideLength, static_cast<uint32_t>(letters.size()));
    f.put_u8(r + df::kDisplayLength, static_cast<uint8_t>(d.display.size() * 2));
  }

  for (std::size_t e = 0; e < entries.size(); ++e) {
    const Piece& o = entries[e].second;
    const std::size_t at = f.size();
    f.zeros(df::kOutlinePoints);
    f.put_u16(at + df::kOutlineRings, static_cast<uint16_t>(o.size()));
    int32_t minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    std::size_t points = 0;
    for (std::size_t k = 0; k < o.size(); ++k) {
      f.put_u16(at + df::kOutlineRingPoints + 2 * k, static_cast<uint16_t>(o[k].size()));
      for (const MapPoint& p : o[k]) {
        f.i32(p.x);
        f.i32(p.y);
        if (k == 0) {
          minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
          miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
        }
      }
      points += o[k].size();
    }
    const std::size_t b = boxes + df::kBoxEntry * e;
    f.put_i32(b + df::kBoxCode, entries[e].first);
    f.put_i32(b + df::kBoxMinX, minx);
    f.put_i32(b + df::kBoxMinY, miny);
    f.put_i32(b + df::kBoxMaxX, maxx);
    f.put_i32(b + df::kBoxMaxY, maxy);
    f.put_u32(b + df::kBoxOutline, static_cast<uint32_t>(at));
    f.put_u32(b + df::kBoxOutlineSize, static_cast<uint32_t>(df::kOutlinePoints + df::kPointBytes * points));
  }
  return std::move(f.bytes());
}

std::map<int32_t, DistrictRecord> read_district_records(const std::vector<uint8_t>& file) {
  std::map<int32_t, DistrictRecord> out;
  const ByteView v(file);
  uint32_t records;
  int16_t count, size;
  if (!v.u32(df::kRecords, records) || !v.i16(df::kRecordCount, count) || !v.i16(df::kRecordSize, size) ||
      size < static_cast<int16_t>(df::kRecordBytes))
    return out;
  for (int16_t i = 0; i < count; ++i) {
    const std::size_t r = records + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
    int32_t code;
    DistrictRecord d;
    uint8_t level;
    if (!v.i32(r + df::kCode, code) || !v.i32(r + df::kParent, d.parent) || !v.u8(r + df::kLevel, level)) break;
    d.level = level;
    for (std::size_t u = 0; u < df::kNameUnits; ++u) {
      uint16_t ch;
      if (!v.u16(r + df::kName + 2 * u, ch) || ch == 0) break;
      d.name.push_back(static_cast<char16_t>(ch));
    }
    out[code] = std::move(d);
  }
  return out;
}

bool drives_on_left(const MapPoint& p) { return region_of_point(p) >= 0; }

}  // namespace mapc
