#include "mapc/osm_reader.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <osmium/area/assembler.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/osm/area.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "mapc/coastline.h"
#include "mapc/node_location_index.h"
#include "mapc/building_heights.h"
#include "mapc/osm_tags.h"
#include "mapc/osm_xml_reader.h"
#include "mapc/parallel_for.h"
#include "mapc/pbf_reader.h"
#include "mapc/source_order.h"

namespace mapc {

namespace {

using IndexType = NodeLocationIndex;
using LocationHandler = osmium::handler::NodeLocationsForWays<IndexType>;

MapPoint to_point(const osmium::Location& l) { return MapPoint{degrees_to_units(l.lon()), degrees_to_units(l.lat())}; }

template <typename Ring>
std::vector<MapPoint> ring_points(const Ring& r) {
  std::vector<MapPoint> ring;
  ring.reserve(r.size());
  for (const auto& nr : r) {
    if (!nr.location().valid()) continue;
    MapPoint p = to_point(nr.location());
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  }
  while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
}

// Turns a ring counter-clockwise (ccw true) or clockwise.
void orient(std::vector<MapPoint>& ring, bool ccw) {
  double area2 = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[(i + 1) % ring.size()];
    area2 += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if ((area2 > 0) != ccw) std::reverse(ring.begin(), ring.end());
}

// Joins a hole into its outer ring through the nearest pair of vertices (the
// hole's first vertex and the outer vertex nearest to it), so that the single
// ring fills the area without the hole under both fill rules.
void splice_hole(std::vector<MapPoint>& outer, const std::vector<MapPoint>& hole) {
  std::size_t best = 0;
  double best_d = -1;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const double dx = static_cast<double>(outer[i].x) - hole[0].x;
    const double dy = static_cast<double>(outer[i].y) - hole[0].y;
    const double d = dx * dx + dy * dy;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  std::vector<MapPoint> out(outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  out.insert(out.end(), hole.begin(), hole.end());
  out.push_back(hole[0]);
  out.insert(out.end(), outer.begin() + static_cast<std::ptrdiff_t>(best), outer.end());
  outer.swap(out);
}

TagLookup lookup_of(const osmium::TagList& tags) {
  return [&tags](const char* key) { return tags.get_value_by_key(key); };
}

// The tags of one node, way or area, walked once: the classifiers ask for
// dozens of keys per object, and each walk of an osmium tag list measures
// every key and value again.
class TagTable {
 public:
  explicit TagTable(const osmium::TagList& tags) {
    pairs_.reserve(tags.size());
    for (const osmium::Tag& t : tags) pairs_.emplace_back(t.key(), t.value());
  }
  TagLookup lookup() const {
    return [this](const char* key) -> const char* {
      for (const auto& [k, v] : pairs_)
        if (k[0] == key[0] && std::strcmp(k, key) == 0) return v;
      return nullptr;
    };
  }

 private:
  std::vector<std::pair<const char*, const char*>> pairs_;
};

// Joins way pieces end to end into rings (reversing pieces as needed); the
// pieces that close no ring come out as open chains.
std::vector<std::vector<MapPoint>> join_pieces(std::vector<std::vector<MapPoint>> pieces) {
  std::vector<std::vector<MapPoint>> out;
  std::vector<bool> used(pieces.size(), false);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (used[i] || pieces[i].size() < 2) continue;
    used[i] = true;
    std::vector<MapPoint> ring = pieces[i];
    for (bool grown = true; grown && !(ring.size() > 2 && ring.front() == ring.back());) {
      grown = false;
      for (std::size_t j = 0; j < pieces.size() && !grown; ++j) {
        if (used[j] || pieces[j].size() < 2) continue;
        const std::vector<MapPoint>& q = pieces[j];
        if (q.front() == ring.back()) {
          ring.insert(ring.end(), q.begin() + 1, q.end());
        } else if (q.back() == ring.back()) {
          ring.insert(ring.end(), q.rbegin() + 1, q.rend());
        } else {
          continue;
        }
        used[j] = grown = true;
      }
    }
    out.push_back(std::move(ring));
  }
  return out;
}

bool closed_ring(const std::vector<MapPoint>& r) { return r.size() > 3 && r.front() == r.back(); }

double ring_area2(const std::vector<MapPoint>& r) {
  double a = 0;
  for (std::size_t i = 0; i + 1 < r.size(); ++i)
    a += static_cast<double>(r[i].x) * r[i + 1].y - static_cast<double>(r[i + 1].x) * r[i].y;
  return a;
}

bool inside_ring(const std::vector<MapPoint>& r, double x, double y) {
  bool in = false;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    const double xa = r[i].x, ya = r[i].y, xb = r[i + 1].x, yb = r[i + 1].y;
    if ((ya > y) != (yb > y) && x < xa + (y - ya) * (xb - xa) / (yb - ya)) in = !in;
  }
  return in;
}

// The label point of an area: the centroid of its largest outer ring when it
// lies inside the area (not in a hole), otherwise the middle of the widest
// stretch inside the area along the line through the centroid's latitude.
// Without a closed outer ring, the mean of the chains' points.
bool area_label_point(const std::vector<std::vector<MapPoint>>& outers,
                      const std::vector<std::vector<MapPoint>>& inners, MapPoint& out) {
  const std::vector<MapPoint>* best = nullptr;
  double best_area = 0;
  for (const auto& r : outers)
    if (closed_ring(r) && std::abs(ring_area2(r)) > best_area) best = &r, best_area = std::abs(ring_area2(r));
  if (best == nullptr) {
    double sx = 0, sy = 0;
    std::size_t n = 0;
    for (const auto& r : outers)
      for (const MapPoint& p : r) sx += p.x, sy += p.y, ++n;
    if (n == 0) return false;
    out = MapPoint{static_cast<int32_t>(std::lround(sx / n)), static_cast<int32_t>(std::lround(sy / n))};
    return true;
  }
  const std::vector<MapPoint>& r = *best;
  double cx = 0, cy = 0, a = 0;
  const double ox = r[0].x, oy = r[0].y;  // relative to a vertex: the products stay small
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    const double xa = r[i].x - ox, ya = r[i].y - oy, xb = r[i + 1].x - ox, yb = r[i + 1].y - oy;
    const double c = xa * yb - xb * ya;
    a += c, cx += (xa + xb) * c, cy += (ya + yb) * c;
  }
  if (a == 0) return false;
  cx = cx / (3 * a) + ox, cy = cy / (3 * a) + oy;
  std::vector<const std::vector<MapPoint>*> holes;
  for (const auto& h : inners)
    if (closed_ring(h)) holes.push_back(&h);
  auto in_area = [&](double x, double y) {
    if (!inside_ring(r, x, y)) return false;
    for (const auto* h : holes)
      if (inside_ring(*h, x, y)) return false;
    return true;
  };
  if (!in_area(cx, cy)) {
    // A latitude between vertices, so that no vertex lies on the line.
    const double y = std::floor(cy) + 0.5;
    std::vector<double> xs;
    auto crossings = [&](const std::vector<MapPoint>& ring) {
      for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double xa = ring[i].x, ya = ring[i].y, xb = ring[i + 1].x, yb = ring[i + 1].y;
        if ((ya > y) != (yb > y)) xs.push_back(xa + (y - ya) * (xb - xa) / (yb - ya));
      }
    };
    crossings(r);
    for (const auto* h : holes) crossings(*h);
    std::sort(xs.begin(), xs.end());
    double widest = -1;
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      if (xs[i + 1] - xs[i] > widest) widest = xs[i + 1] - xs[i], cx = (xs[i] + xs[i + 1]) / 2;
    if (widest < 0) return false;
    cy = y;
  }
  out = MapPoint{static_cast<int32_t>(std::lround(cx)), static_cast<int32_t>(std::lround(cy))};
  return true;
}

// Named multipolygon relations that are POIs. The relations are seen in a
// first walk over the source; the ways they name keep their points when the
// second walk meets them; the POIs are placed at the end: at the relation's
// `label` node, else at the label point of what the extract holds of its
// rings, so that a relation cut by the extract (an inner ring outside it)
// still gives its POI.
class PoiRelations : public osmium::handler::Handler {
 public:
  void relation(const osmium::Relation& r) {
    const char* type = r.tags().get_value_by_key("type");
    if (type == nullptr || std::strcmp(type, "multipolygon") != 0) return;
    const TagTable table(r.tags());
    const TagLookup tags = table.lookup();
    const int cls = classify_poi(tags);
    if (cls == 0) return;
    Pending p;
    p.poi.name = feature_name(tags);
    if (p.poi.name.empty()) return;
    language_names(tags, p.poi.name_zh, p.poi.name_en);
    p.poi.poi_class = cls;
    p.poi.details = poi_details(tags, cls);
    p.poi.source_id = r.id();
    p.poi.source_object = OsmObject::kRelation;
    for (const auto& m : r.members()) {
      const std::string_view role = m.role();
      if (m.type() == osmium::item_type::node && role == "label") {
        p.label = m.ref();
      } else if (m.type() == osmium::item_type::way) {
        (role == "inner" ? p.inner : p.outer).push_back(m.ref());
        points_.emplace(m.ref(), std::vector<MapPoint>{});
      }
    }
    ids_.insert(r.id());
    pending_.push_back(std::move(p));
  }
  // Whether a relation's POI is placed here (not from its assembled area).
  bool handles(int64_t relation_id) const { return ids_.count(relation_id) != 0; }
  void way_points(int64_t id, const std::vector<MapPoint>& pts) {
    auto it = points_.find(id);
    if (it != points_.end()) it->second = pts;
  }
  template <typename Locate>
  void resolve(const Locate& locate, MapModel& model, OsmReadStats& stats) {
    for (Pending& p : pending_) {
      bool placed = p.label != 0 && locate(p.label, p.poi.pos);
      if (!placed) {
        auto rings = [this](const std::vector<int64_t>& ids) {
          std::vector<std::vector<MapPoint>> pieces;
          for (int64_t id : ids)
            if (auto it = points_.find(id); it != points_.end() && !it->second.empty()) pieces.push_back(it->second);
          return join_pieces(std::move(pieces));
        };
        placed = area_label_point(rings(p.outer), rings(p.inner), p.poi.pos);
      }
      if (!placed) {
        ++stats.poi_relations_without_geometry;
        continue;
      }
      ++stats.poi_relations_kept;
      model.pois.push_back(std::move(p.poi));
    }
    pending_.clear();
    points_.clear();
  }

 private:
  struct Pending {
    Poi poi;
    int64_t label = 0;
    std::vector<int64_t> outer, inner;
  };
  std::vector<Pending> pending_;
  std::unordered_map<int64_t, std::vector<MapPoint>> points_;
  std::unordered_set<int64_t> ids_;
};

class ModelHandler : public osmium::handler::Handler {
 public:
  ModelHandler(MapModel& m, OsmReadStats& s, const Progress& p, PoiRelations& r)
      : model_(m), poi_relations_(r), stats_(s), progress_(p) {}

  void node(const osmium::Node& n) {
    if ((++stats_.nodes & 0xFFFFF) == 0 && progress_) progress_(std::to_string(stats_.nodes) + " nodes read");
    if (n.tags().empty() || !n.location().valid()) return;
    const TagTable table(n.tags());
    const TagLookup tags = table.lookup();
    note_country(tags);
    if (is_exit_node(tags)) {
      std::u16string number;
      const int rc = parse_branch_no(tags("ref"), number);
      if (rc > 0)
        exit_numbers_[n.id()] = number;
      else if (rc < 0)
        ++stats_.exit_refs_out_of_range;
      const char* ref = tags("ref");
      model_.exits.push_back(MotorwayExit{to_point(n.location()), ref ? utf8_to_utf16(ref) : std::u16string(),
                                          feature_name(tags), n.id()});
    }
    if (int cls = classify_place(tags); cls != 0) {
      Place p;
      p.pos = to_point(n.location());
      p.name = feature_name(tags);
      p.place_class = cls;
      p.source_id = n.id();
      if (!p.name.empty()) model_.places.push_back(std::move(p));
    }
    if (barrier_blocks_cars(tags)) model_.barriers.push_back(Barrier{to_point(n.location()), n.id()});
    if (const char* natural = tags("natural"); natural != nullptr && std::strcmp(natural, "tree") == 0)
      model_.trees.push_back(to_point(n.location()));
    if (const int mark = classify_road_mark(tags); mark != 0)
      model_.road_marks.push_back(RoadMark{to_point(n.location()), mark, n.id()});
    if (const int32_t type = classify_notice(tags); type != 0) {
      Notice notice;
      notice.pos = to_point(n.location());
      notice.type = type;
      notice.heading = static_cast<uint16_t>(notice_heading(tags("direction")));
      notice.maxspeed = static_cast<uint16_t>(parse_maxspeed(tags("maxspeed")));
      notice.source_id = n.id();
      model_.notices.push_back(notice);
    }
    if (int cls = classify_poi(tags); cls != 0) {
      Poi p;
      p.pos = to_point(n.location());
      p.name = feature_name(tags);
      language_names(tags, p.name_zh, p.name_en);
      p.poi_class = cls;
      p.details = poi_details(tags, cls);
      p.source_id = n.id();
      model_.pois.push_back(std::move(p));
    } else if (int extra = classify_extra_poi(tags); extra != 0) {
      Poi p;
      p.pos = to_point(n.location());
      p.name = feature_name(tags);
      language_names(tags, p.name_zh, p.name_en);
      p.poi_class = extra;
      p.details = poi_details(tags, extra);
      p.source_id = n.id();
      if (!p.name.empty()) model_.extra_pois.push_back(std::move(p));
    }
  }

  void way(const osmium::Way& w) {
    if ((++stats_.ways & 0x3FFFF) == 0 && progress_) progress_(std::to_string(stats_.ways) + " ways read");
    const TagTable table(w.tags());
    const TagLookup tags = table.lookup();
    note_country(tags);
    std::vector<MapPoint> pts;
    pts.reserve(w.nodes().size());
    for (const auto& nr : w.nodes()) {
      if (!nr.location().valid()) continue;
      MapPoint p = to_point(nr.location());
      if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
    }
    poi_relations_.way_points(w.id(), pts);
    Road road;
    const bool is_road = classify_road(tags, road);
    if (is_road) {
      classify_road_features(tags, road);
      stats_.lane_tags_out_of_range += static_cast<std::size_t>(classify_lanes(tags, road));
      stats_.limit_tags_out_of_range += static_cast<std::size_t>(classify_limits(tags, road));
      stats_.closures_not_understood += static_cast<std::size_t>(classify_closures(tags, road));
    }
    const int line_class = is_road ? 0 : classify_line(tags);
    if (pts.size() < 2) {
      if (is_road || line_class != 0) ++stats_.ways_without_geometry;
      return;
    }
    if (!is_road && line_class == 0 && pts.size() >= 4 && pts.front() == pts.back()) {
      if (const int raised = classify_raised_area(tags); raised != 0)
        model_.raised_areas.push_back(RaisedArea{{pts.begin(), pts.end() - 1}, raised, w.id()});
    }
    // An outline that does not close never reaches the area assembler.
    if (!is_road && line_class == 0 && !w.is_closed() && classify_area(tags) != 0) ++stats_.areas_not_assembled;
    if (is_road) {
      int rc = parse_branch_no(tags("junction:ref"), road.branch_no);
      if (rc < 0) ++stats_.exit_refs_out_of_range;
      if (rc == 0 && road.form == kFormSlip && !w.nodes().empty()) {
        auto it = exit_numbers_.find(w.nodes().front().ref());
        if (it != exit_numbers_.end()) road.branch_no = it->second;
      }
      road.points = pts;
      road.name = feature_name(tags);
      language_names(tags, road.name_zh, road.name_en);
      road.source_id = w.id();
      road_of_way_[w.id()] = model_.roads.size();
      model_.roads.push_back(std::move(road));
      return;
    }
    if (line_class != 0) {
      Line l;
      l.points = std::move(pts);
      l.name = feature_name(tags);
      l.display_class = line_class;
      l.source_id = w.id();
      model_.lines.push_back(std::move(l));
    }
  }

  void relation(const osmium::Relation& r) {
    ++stats_.relations;
    if (is_stop_area(r)) {
      stop_area(r);
      return;
    }
    if (const int32_t type = classify_enforcement(lookup_of(r.tags())); type != 0) {
      enforcement(r, type);
      return;
    }
    RestrictionKind kind = classify_restriction(lookup_of(r.tags()));
    bool lorries = false;
    if (kind == kRestrictionNone) {
      // A turn forbidden to lorries alone; only_* turns for lorries are not
      // kept (the entries of a link bar named turns only).
      kind = classify_lorry_restriction(lookup_of(r.tags()));
      if (kind == kRestrictionNone) return;
      lorries = true;
      if (kind == kRestrictionOnly) {
        ++stats_.lorry_restrictions_only;
        return;
      }
    }
    if (kind == kRestrictionUnknown) {
      ++stats_.restrictions_malformed;
      return;
    }
    PendingRestriction p;
    p.only = kind == kRestrictionOnly;
    p.lorries = lorries;
    p.id = r.id();
    int from = 0, via = 0, to = 0;
    bool via_way = false;
    for (const auto& m : r.members()) {
      const std::string_view role = m.role();
      if (role == "from" && m.type() == osmium::item_type::way) {
        ++from;
        p.from = m.ref();
      } else if (role == "to" && m.type() == osmium::item_type::way) {
        ++to;
        p.to = m.ref();
      } else if (role == "via") {
        ++via;
        if (m.type() == osmium::item_type::way)
          via_way = true;
        else if (m.type() == osmium::item_type::node)
          p.via = m.ref();
      }
    }
    if (via_way) {
      ++stats_.restrictions_via_way;
      return;
    }
    // An extract cut through a restriction keeps the relation without the
    // members that lie outside.
    if (from == 0 || to == 0 || via == 0) {
      ++stats_.restrictions_incomplete;
      return;
    }
    if (from != 1 || to != 1 || via != 1) {
      ++stats_.restrictions_malformed;
      return;
    }
    pending_.push_back(p);
  }

  // Turns the restriction relations read into model restrictions once every
  // way is known; `locate` gives a node's position (false when the extract
  // lacks it).
  template <typename Locate>
  void resolve_restrictions(const Locate& locate) {
    for (const PendingRestriction& p : pending_) {
      const auto f = road_of_way_.find(p.from), t = road_of_way_.find(p.to);
      MapPoint via;
      if (f == road_of_way_.end() || t == road_of_way_.end() || !locate(p.via, via)) {
        ++stats_.restrictions_incomplete;
        continue;
      }
      TurnRestriction tr;
      tr.from_road = f->second;
      tr.to_road = t->second;
      tr.via = via;
      tr.only = p.only;
      tr.source_id = p.id;
      if (!near_end(model_.roads[tr.from_road].points, via, tr.from_near) ||
          !near_end(model_.roads[tr.to_road].points, via, tr.to_near)) {
        ++stats_.restrictions_malformed;
        continue;
      }
      if (p.lorries) {
        model_.lorry_restrictions.push_back(tr);
        ++stats_.lorry_restrictions_kept;
      } else {
        model_.restrictions.push_back(tr);
        ++stats_.restrictions_kept;
      }
    }
    pending_.clear();
  }

  // Enforcement relations: the device node becomes a notice (or names the
  // road of the notice its node already is), the `from` and `to` nodes the
  // road and the direction of travel it applies to.
  template <typename Locate>
  void resolve_enforcements(const Locate& locate) {
    std::unordered_map<int64_t, std::size_t> notice_of_node;
    for (std::size_t i = 0; i < model_.notices.size(); ++i) notice_of_node.emplace(model_.notices[i].source_id, i);
    for (const PendingEnforcement& p : enforcements_) {
      Notice n;
      if (!locate(p.device, n.pos)) {
        ++stats_.enforcements_incomplete;
        continue;
      }
      n.type = p.type;
      n.maxspeed = p.maxspeed;
      n.source_id = p.device;
      n.has_from = p.from != 0 && locate(p.from, n.from);
      n.has_to = n.has_from && p.to != 0 && locate(p.to, n.to);
      auto it = notice_of_node.find(p.device);
      if (it != notice_of_node.end()) {
        Notice& old = model_.notices[it->second];
        old.has_from = n.has_from, old.from = n.from, old.has_to = n.has_to, old.to = n.to;
        if (n.maxspeed != 0) old.maxspeed = n.maxspeed;
      } else {
        notice_of_node.emplace(p.device, model_.notices.size());
        model_.notices.push_back(n);
      }
      ++stats_.enforcements_kept;
    }
    enforcements_.clear();
  }

  // What one assembled area gives the model: pure, so that the areas are
  // worked out on several threads and added in order.
  struct AreaFeatures {
    std::vector<Area> areas;
    std::vector<Poi> pois;
    std::vector<Poi> extra_pois;
    std::vector<Boundary> boundaries;
    bool pois_from_relation = false;
    std::size_t not_assembled = 0, rings_too_small = 0, boundaries_bad_level = 0, boundaries_not_assembled = 0;
  };

  static AreaFeatures area_features(const osmium::Area& a) {
    AreaFeatures f;
    const TagTable table(a.tags());
    const TagLookup tags = table.lookup();
    boundary(a, tags, f);
    const int cls = classify_area(tags);
    const int poi = classify_poi(tags);
    const int extra = classify_extra_poi(tags);
    if (cls == 0 && poi == 0 && extra == 0) return f;
    double sx = 0, sy = 0;
    std::size_t n = 0;
    // A failed assembly still delivers the area, without rings.
    if (a.outer_rings().empty()) {
      ++f.not_assembled;
      return f;
    }
    for (const auto& outer : a.outer_rings()) {
      std::vector<MapPoint> ring = ring_points(outer);
      for (const auto& p : ring) {
        sx += p.x;
        sy += p.y;
        ++n;
      }
      if (cls == 0) continue;
      if (ring.size() < 3) {
        ++f.rings_too_small;
        continue;
      }
      // Holes are cut in with a keyhole bridge: area records hold one ring.
      orient(ring, true);
      for (const auto& inner : a.inner_rings(outer)) {
        std::vector<MapPoint> hole = ring_points(inner);
        if (hole.size() < 3) continue;
        orient(hole, false);
        splice_hole(ring, hole);
      }
      Area ar;
      ar.ring = std::move(ring);
      ar.name = feature_name(tags);
      ar.display_class = cls;
      ar.height = building_area_height(cls, tags);
      if (ar.height > 0) {
        ar.roof = building_roof_shape(tags);
        ar.roof_metres = static_cast<uint8_t>(std::lround(building_roof_height(tags)));
        ar.landmark = building_is_landmark(tags);
        ar.notable_kind = building_is_notable_kind(tags);
        ar.height_tagged = building_height_is_tagged(tags);
      }
      ar.source_id = a.orig_id();
      f.areas.push_back(std::move(ar));
    }
    if (poi != 0 && n > 0) {
      Poi p;
      p.pos = MapPoint{static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n)};
      p.name = feature_name(tags);
      p.poi_class = poi;
      p.details = poi_details(tags, poi);
      p.source_id = a.orig_id();
      p.source_object = a.from_way() ? OsmObject::kWay : OsmObject::kRelation;
      f.pois.push_back(std::move(p));
      f.pois_from_relation = !a.from_way();
    }
    if (extra != 0 && n > 0) {
      Poi p;
      p.pos = MapPoint{static_cast<int32_t>(sx / n), static_cast<int32_t>(sy / n)};
      p.name = feature_name(tags);
      language_names(tags, p.name_zh, p.name_en);
      p.poi_class = extra;
      p.details = poi_details(tags, extra);
      p.source_id = a.orig_id();
      if (!p.name.empty()) f.extra_pois.push_back(std::move(p));
    }
    return f;
  }

  void add_area(AreaFeatures&& f) {
    ++stats_.areas_assembled;
    stats_.areas_not_assembled += f.not_assembled;
    stats_.rings_too_small += f.rings_too_small;
    stats_.boundaries_bad_level += f.boundaries_bad_level;
    stats_.boundaries_not_assembled += f.boundaries_not_assembled;
    for (Boundary& b : f.boundaries) model_.boundaries.push_back(std::move(b));
    for (Area& a : f.areas) model_.areas.push_back(std::move(a));
    for (Poi& p : f.pois)
      if (!f.pois_from_relation || !poi_relations_.handles(p.source_id)) model_.pois.push_back(std::move(p));
    for (Poi& p : f.extra_pois) model_.extra_pois.push_back(std::move(p));
  }

 private:
  void note_country(const TagLookup& tags) {
    if (std::string c = country_of(tags); !c.empty()) ++model_.countries[c];
  }

  // An administrative boundary becomes a district outline: every outer ring
  // with its holes, closed.
  static void boundary(const osmium::Area& a, const TagLookup& tags, AreaFeatures& f) {
    const int level = classify_boundary(tags);
    if (level == 0) return;
    if (level < 0) {
      ++f.boundaries_bad_level;
      return;
    }
    Boundary b;
    b.admin_level = level;
    b.source_id = a.orig_id();
    boundary_names(tags, b.name, b.name_en);
    b.country = country_of(tags);
    auto closed = [](std::vector<MapPoint> r) {
      if (r.size() >= 3) r.push_back(r.front());
      return r;
    };
    for (const auto& outer : a.outer_rings()) {
      BoundaryPolygon poly;
      poly.outer = closed(ring_points(outer));
      if (poly.outer.size() < 4) continue;
      for (const auto& inner : a.inner_rings(outer)) {
        std::vector<MapPoint> hole = closed(ring_points(inner));
        if (hole.size() >= 4) poly.holes.push_back(std::move(hole));
      }
      b.polygons.push_back(std::move(poly));
    }
    if (b.polygons.empty()) {
      ++f.boundaries_not_assembled;
      return;
    }
    f.boundaries.push_back(std::move(b));
  }

  void enforcement(const osmium::Relation& r, int32_t type) {
    if (type < 0) {
      ++stats_.enforcements_other;
      return;
    }
    PendingEnforcement p;
    p.type = type;
    p.maxspeed = static_cast<uint16_t>(parse_maxspeed(lookup_of(r.tags())("maxspeed")));
    int devices = 0;
    for (const auto& m : r.members()) {
      if (m.type() != osmium::item_type::node) continue;
      const std::string_view role = m.role();
      if (role == "device")
        ++devices, p.device = m.ref();
      else if (role == "from")
        p.from = m.ref();
      else if (role == "to")
        p.to = m.ref();
    }
    // A relation cut by the extract keeps no device; one with several
    // devices is taken apart by nobody: both are counted.
    if (devices != 1) {
      ++stats_.enforcements_incomplete;
      return;
    }
    enforcements_.push_back(p);
  }

  static bool is_stop_area(const osmium::Relation& r) {
    const char* pt = r.tags().get_value_by_key("public_transport");
    return pt != nullptr && std::strcmp(pt, "stop_area") == 0;
  }

  // A stop area keeps its members for the POI search files, which make the
  // station's entrances and stops its parts.
  void stop_area(const osmium::Relation& r) {
    StopArea area;
    area.source_id = r.id();
    for (const auto& m : r.members()) {
      OsmObject object;
      if (m.type() == osmium::item_type::node)
        object = OsmObject::kNode;
      else if (m.type() == osmium::item_type::way)
        object = OsmObject::kWay;
      else if (m.type() == osmium::item_type::relation)
        object = OsmObject::kRelation;
      else
        continue;
      area.members.push_back(StopAreaMember{object, m.ref(), m.role()});
    }
    if (!area.members.empty()) model_.stop_areas.push_back(std::move(area));
  }

  struct PendingEnforcement {
    int64_t device = 0, from = 0, to = 0;
    int32_t type = 0;
    uint16_t maxspeed = 0;
  };

  // A restriction relation as read, before its ways are resolved.
  struct PendingRestriction {
    int64_t from = 0, via = 0, to = 0, id = 0;
    bool only = false;
    bool lorries = false;  // restriction:hgv
  };

  // The point next to `via` on a way that starts or ends there; false when
  // the way does not end at it (or both starts and ends there), which leaves
  // the side of the junction it names open.
  static bool near_end(const std::vector<MapPoint>& pts, const MapPoint& via, MapPoint& out) {
    if (pts.size() < 2) return false;
    const bool first = pts.front() == via, last = pts.back() == via;
    if (first == last) return false;
    out = first ? pts[1] : pts[pts.size() - 2];
    return true;
  }

  MapModel& model_;
  PoiRelations& poi_relations_;
  std::unordered_map<int64_t, std::size_t> road_of_way_;  // way id -> road index
  std::vector<PendingRestriction> pending_;
  std::vector<PendingEnforcement> enforcements_;
  std::unordered_map<int64_t, std::u16string> exit_numbers_;  // exit node id -> its number
  OsmReadStats& stats_;
  const Progress& progress_;
};

// Builds areas as libosmium's multipolygon manager does (closed ways and
// multipolygon or boundary relations that the filter takes), but assembles
// the closed ways, nearly all areas there are (buildings, land use), many
// buffers at a time on several threads: the assembler works on one way at a
// time. The areas come out in the order the manager gives them and reach the
// model before the next node does, as at the end of each buffer, so the model
// is the same.
class AreaManager : public osmium::relations::RelationsManager<AreaManager, false, true, false> {
 public:
  AreaManager(const osmium::area::Assembler::config_type& config, osmium::TagsFilter filter)
      : config_(config), filter_(std::move(filter)) {}

  bool new_relation(const osmium::Relation& relation) const {
    const char* type = relation.tags().get_value_by_key("type");
    if (type == nullptr || (std::strcmp(type, "multipolygon") != 0 && std::strcmp(type, "boundary") != 0) ||
        !osmium::tags::match_any_of(relation.tags(), filter_))
      return false;
    return std::any_of(relation.members().cbegin(), relation.members().cend(),
                       [](const osmium::RelationMember& m) { return m.type() == osmium::item_type::way; });
  }

  // A relation whose member ways are all read is assembled at once: the
  // manager lets go of its members afterwards.
  void complete_relation(const osmium::Relation& relation) {
    std::vector<const osmium::Way*> ways;
    ways.reserve(relation.members().size());
    for (const auto& member : relation.members())
      if (member.ref() != 0) ways.push_back(this->get_member_way(member.ref()));
    const std::size_t before = relation_areas_.committed();
    try {
      osmium::area::Assembler assembler{config_};
      assembler(relation, ways, relation_areas_);
    } catch (const osmium::invalid_location&) {
    }
    if (relation_areas_.committed() > before) pending_.push_back(Pending{nullptr, before});
  }

  // A closed way (four nodes at least, both ends located) left for later.
  void after_way(const osmium::Way& way) {
    if (way.nodes().size() <= 3 || !way.nodes().front().location() || !way.nodes().back().location()) return;
    if (!way.ends_have_same_location() || way.tags().has_tag("area", "no") ||
        osmium::tags::match_none_of(way.tags(), filter_))
      return;
    pending_.push_back(Pending{&way, 0});
  }

  // The areas of the objects walked since the last call, turned into
  // features by `collect` on several threads and handed to `add` in order.
  // The ways must still be in memory.
  template <typename Features, typename Collect, typename Add>
  void deliver(const Collect& collect, const Add& add) {
    if (pending_.empty()) return;
    constexpr std::size_t kChunk = 128;
    const std::size_t chunks = (pending_.size() + kChunk - 1) / kChunk;
    std::vector<std::vector<Features>> results(chunks);
    std::vector<std::exception_ptr> failures(chunks);
    parallel_for(chunks, [&](std::size_t c) {
      try {
        osmium::memory::Buffer local{std::size_t{1} << 16, osmium::memory::Buffer::auto_grow::yes};
        for (std::size_t i = c * kChunk; i < std::min(pending_.size(), (c + 1) * kChunk); ++i) {
          const Pending& p = pending_[i];
          if (p.way == nullptr) {
            results[c].push_back(collect(relation_areas_.get<osmium::Area>(p.relation_area)));
            continue;
          }
          const std::size_t before = local.committed();
          try {
            osmium::area::Assembler assembler{config_};
            assembler(*p.way, local);
          } catch (const osmium::invalid_location&) {
          }
          if (local.committed() > before) results[c].push_back(collect(local.get<osmium::Area>(before)));
        }
      } catch (...) {
        failures[c] = std::current_exception();
      }
    });
    for (const std::exception_ptr& e : failures)
      if (e) std::rethrow_exception(e);
    for (auto& chunk : results)
      for (Features& f : chunk) add(std::move(f));
    pending_.clear();
    relation_areas_.clear();
  }

 private:
  // A closed way to assemble, or (way null) the offset of a relation's area.
  struct Pending {
    const osmium::Way* way;
    std::size_t relation_area;
  };
  const osmium::area::Assembler::config_type& config_;
  osmium::TagsFilter filter_;
  std::vector<Pending> pending_;
  osmium::memory::Buffer relation_areas_{std::size_t{1} << 16, osmium::memory::Buffer::auto_grow::yes};
};

std::string version_from(const osmium::io::Header& header, const std::string& path) {
  std::string ts = header.get("osmosis_replication_timestamp");
  if (ts.empty()) ts = header.get("timestamp");
  std::string stem = std::filesystem::path(path).stem().string();
  const auto dot = stem.find('.');
  if (dot != std::string::npos) stem = stem.substr(0, dot);
  std::string v = "OSM " + stem;
  if (ts.size() >= 10) v += " " + ts.substr(0, 10);
  return cut_utf8(v, 31);
}

}  // namespace

// A 1024th (1 MB of the default 1 GB): the node locations, the model and the
// compile's tables, which stay in memory, take the rest, and a buffer walked
// from the spill file costs only a write and a read through the page cache
// (no slower in measurement than holding the whole source, which on a small
// extract was most of the run's peak).
std::size_t held_source_bytes(std::size_t budget) { return budget / 1024; }

bool read_osm(const std::string& path, MapModel& model, OsmReadStats& stats, std::string& error,
              const Progress& progress, SourceDecoder decoder, const ReadLimits& limits) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot read " + path + ": no such file";
    return false;
  }
  try {
    const osmium::io::File file{path};
    osmium::TagsFilter filter{false};
    for (const char* key :
         {"landuse", "natural", "leisure", "amenity", "building", "waterway", "place", "tourism", "shop"})
      filter.add_rule(true, osmium::TagMatcher{key});
    filter.add_rule(true, osmium::TagMatcher{"highway", "pedestrian"});
    // Stations drawn as outlines without any other area tag.
    for (const char* value : {"station", "halt", "tram_stop"})
      filter.add_rule(true, osmium::TagMatcher{"railway", value});
    filter.add_rule(true, osmium::TagMatcher{"public_transport", "station"});
    filter.add_rule(true, osmium::TagMatcher{"boundary", "administrative"});
    osmium::area::Assembler::config_type config;
    AreaManager mp_manager{config, filter};
    IndexType index;
    LocationHandler locations{index};
    locations.ignore_errors();
    PoiRelations poi_relations;
    ModelHandler handler{model, stats, progress, poi_relations};
    auto& second_pass = mp_manager.handler();
    // Parsed once and walked twice (the relations first, then nodes, ways
    // and areas): a second decoding of the whole source costs more than
    // keeping its objects, in memory or, past the limit, in a spill file.
    if (progress) progress("reading " + path);
    SourceStore store(limits.held_source_bytes, limits.scratch);
    const bool own_pbf = decoder == SourceDecoder::own && file.format() == osmium::io::file_format::pbf &&
                         file.compression() == osmium::io::file_compression::none;
    const bool own_xml = decoder == SourceDecoder::own && file.format() == osmium::io::file_format::xml &&
                         (file.compression() == osmium::io::file_compression::none ||
                          file.compression() == osmium::io::file_compression::bzip2 ||
                          file.compression() == osmium::io::file_compression::gzip);
    if (own_pbf) {
      PbfHeader pbf_header;
      std::string why;
      if (!read_osm_pbf(path, store, pbf_header, why)) {
        error = "cannot read " + path + ": " + why;
        return false;
      }
      osmium::io::Header header;
      if (!pbf_header.replication_timestamp.empty())
        header.set("osmosis_replication_timestamp", pbf_header.replication_timestamp);
      model.version = version_from(header, path);
    } else if (own_xml) {
      // An XML document's header holds no time stamp.
      model.version = version_from(osmium::io::Header{}, path);
      const XmlPacking packing = file.compression() == osmium::io::file_compression::bzip2  ? XmlPacking::bzip2
                                 : file.compression() == osmium::io::file_compression::gzip ? XmlPacking::gzip
                                                                                           : XmlPacking::none;
      if (!read_osm_xml(path, packing, store, error)) return false;
    } else {
      osmium::io::Reader reader{file, osmium::osm_entity_bits::object, osmium::io::read_meta::no};
      model.version = version_from(reader.header(), path);
      while (osmium::memory::Buffer b = reader.read()) store.add(std::move(b));
      reader.close();
    }
    // Exported extracts often list their objects out of order (ways before the
    // nodes they use, ids unsorted, an object twice); the handlers below need
    // them sorted.
    if (!store.in_order()) {
      if (progress) progress("sorting the objects of " + path + " by type and id");
      std::vector<osmium::memory::Buffer> buffers = store.take_all();
      const SourceSortStats sorted = sort_source(buffers);
      for (auto& b : buffers) store.add(std::move(b));
      buffers.clear();
      if (progress && sorted.duplicates > 0)
        progress("kept the newest of " + std::to_string(sorted.duplicates) + " objects listed more than once");
    }
    stats.spilled_bytes = store.spilled_bytes();
    stats.spilled_buffers = store.spilled_buffers();
    if (progress && stats.spilled_buffers > 0)
      progress("kept " + std::to_string(store.buffers() - stats.spilled_buffers) +
               " buffers of the source in memory, " + std::to_string(stats.spilled_buffers) + " (" +
               std::to_string((stats.spilled_bytes + 1023) >> 10) + " kB) in the scratch folder");
    store.walk(true, false, [&](osmium::memory::Buffer& b) { osmium::apply(b, mp_manager, poi_relations); });
    mp_manager.prepare_for_lookup();
    if (progress) progress("assembling nodes, ways and areas");
    // The closed ways of each buffer are assembled, many together, once the
    // buffer is walked, while its ways are still there; the areas reach the
    // model in the order they would at the end of each buffer.
    const auto deliver_areas = [&] {
      mp_manager.deliver<ModelHandler::AreaFeatures>(
          ModelHandler::area_features, [&handler](ModelHandler::AreaFeatures&& f) { handler.add_area(std::move(f)); });
    };
    store.walk(false, true, [&](osmium::memory::Buffer& b) {
      osmium::apply(b, locations, handler, second_pass);
      deliver_areas();
    });
    const auto locate = [&index](int64_t id, MapPoint& out) {
      const osmium::Location l = index.get_noexcept(static_cast<osmium::unsigned_object_id_type>(id));
      if (!l.valid()) return false;
      out = to_point(l);
      return true;
    };
    handler.resolve_restrictions(locate);
    handler.resolve_enforcements(locate);
    poi_relations.resolve(locate, model, stats);
    mp_manager.for_each_incomplete_relation([&stats](const osmium::relations::RelationHandle& h) {
      ++stats.relations_incomplete;
      if (classify_boundary(lookup_of(h->tags())) != 0) ++stats.boundaries_incomplete;
    });
  } catch (const std::exception& e) {
    error = "cannot read " + path + ": " + e.what();
    return false;
  }
  if (stats.nodes == 0 && stats.ways == 0) {
    error = "cannot read " + path + ": it holds no OpenStreetMap data";
    return false;
  }
  add_sea_areas(model);  // the sea the coastline ways bound, as water areas
  // The feature lists grew by doubling: what they hold is kept, not the room.
  model.areas.shrink_to_fit();
  model.lines.shrink_to_fit();
  model.roads.shrink_to_fit();
  model.pois.shrink_to_fit();
  // The source's buffers and the node locations are gone: the pages they
  // held go back to the system rather than staying with the allocator, so
  // that the compile's own memory is what counts from here on.
  ::malloc_trim(0);
  if (progress)
    progress(
        "read " + std::to_string(stats.nodes) + " nodes, " + std::to_string(stats.ways) +
        " ways: " + std::to_string(model.roads.size()) + " roads, " + std::to_string(model.areas.size()) + " areas, " +
        std::to_string(model.lines.size()) + " lines, " + std::to_string(model.pois.size()) + " POIs, " +
        std::to_string(model.places.size()) + " places" +
        (stats.dropped()
             ? "; skipped " + std::to_string(stats.ways_without_geometry) + " ways without geometry, " +
                   std::to_string(stats.areas_not_assembled) + " areas that do not close, " +
                   std::to_string(stats.rings_too_small) + " rings under three points, " +
                   std::to_string(stats.relations_incomplete) + " multipolygons with members missing, " +
                   std::to_string(stats.boundaries_bad_level) + " boundaries with a bad admin_level, " +
                   std::to_string(stats.boundaries_not_assembled) + " boundaries that do not close, " +
                   std::to_string(stats.exit_refs_out_of_range) + " exit numbers out of range, " +
                   std::to_string(stats.lane_tags_out_of_range) + " lane tags out of range, " +
                   std::to_string(stats.limit_tags_out_of_range) + " lorry limits out of range, " +
                   std::to_string(stats.closures_not_understood) + " conditional closures that are no date range, " +
                   std::to_string(stats.restrictions_via_way) + " turn restrictions over a via way, " +
                   std::to_string(stats.restrictions_incomplete) + " turn restrictions with members missing, " +
                   std::to_string(stats.restrictions_malformed) + " malformed turn restrictions"
             : "") +
        "; " + std::to_string(stats.restrictions_kept) + " turn restrictions, " +
        std::to_string(model.barriers.size()) + " barriers closed to cars, " + std::to_string(stats.enforcements_kept) +
        " enforcement relations (" + std::to_string(stats.enforcements_incomplete) + " without their device, " +
        std::to_string(stats.enforcements_other) + " of other kinds)");
  return true;
}

}  // namespace mapc
