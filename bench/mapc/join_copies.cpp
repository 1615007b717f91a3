// join_copies: writes N copies of an OpenStreetMap extract side by side into
// one file, the larger extracts of the map compiler's benchmark. Copy k is
// shifted k times the extract's width (plus a margin) east and its ids are
// moved past those of copy k-1, so the copies never share a node or touch,
// and the output lists nodes, ways and relations in ascending id order. The
// ids of each type (those present and those referred to) are numbered 1, 2,
// ... in their order first, so that they stay within planetsplitter's 32-bit
// way and relation ids.
//
// With --bridged, each copy is joined to the next by one two-way primary road
// from the eastmost node of the copy's two-way streets to the westmost node of
// the next copy's, both within the largest network those streets make, so
// that routes run across all the copies.
//
//   join_copies IN.osm.pbf N OUT.osm.pbf [--bridged]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <osmium/builder/attr.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

int main(int argc, char** argv) {
  const bool bridged = argc == 5 && std::string(argv[4]) == "--bridged";
  if (argc != 4 && !bridged) {
    std::fprintf(stderr, "usage: join_copies IN N OUT [--bridged]\n");
    return 2;
  }
  const int copies = std::atoi(argv[2]);
  if (copies < 1 || copies > 64) {
    std::fprintf(stderr, "join_copies: N must be 1 to 64\n");
    return 2;
  }
  try {
    osmium::io::Reader reader{argv[1], osmium::osm_entity_bits::object};
    osmium::io::Header header = reader.header();
    std::vector<osmium::memory::Buffer> in;
    while (osmium::memory::Buffer b = reader.read()) in.push_back(std::move(b));
    reader.close();
    // By type (node, way, relation): every id present or referred to, sorted.
    std::vector<int64_t> ids[3];
    const auto slot = [](osmium::item_type t) {
      return t == osmium::item_type::node ? 0 : t == osmium::item_type::way ? 1 : 2;
    };
    double west = 180, east = -180;
    // For the bridges: the node locations and the nodes of two-way streets.
    std::unordered_map<int64_t, osmium::Location> where;
    std::vector<int64_t> street_nodes;
    std::unordered_map<int64_t, int64_t> parent;  // union-find over the street nodes
    const auto root = [&](int64_t v) {
      while (parent[v] != v) v = parent[v] = parent[parent[v]];
      return v;
    };
    for (const auto& b : in)
      for (const osmium::OSMObject& o : b.select<osmium::OSMObject>()) {
        ids[slot(o.type())].push_back(o.id());
        if (o.type() == osmium::item_type::way)
          for (const osmium::NodeRef& nr : static_cast<const osmium::Way&>(o).nodes()) ids[0].push_back(nr.ref());
        if (o.type() == osmium::item_type::relation)
          for (const osmium::RelationMember& m : static_cast<const osmium::Relation&>(o).members())
            ids[slot(m.type())].push_back(m.ref());
        if (bridged && o.type() == osmium::item_type::way) {
          const char* h = o.tags()["highway"];
          const std::string kind = h != nullptr ? h : "";
          const char* one = o.tags()["oneway"];
          if ((kind == "primary" || kind == "secondary" || kind == "tertiary" || kind == "residential" ||
               kind == "unclassified") &&
              (one == nullptr || std::string(one) == "no") && o.tags()["junction"] == nullptr)
          {
            int64_t first = 0;
            for (const osmium::NodeRef& nr : static_cast<const osmium::Way&>(o).nodes()) {
              street_nodes.push_back(nr.ref());
              if (parent.find(nr.ref()) == parent.end()) parent[nr.ref()] = nr.ref();
              if (first == 0)
                first = nr.ref();
              else
                parent[root(nr.ref())] = root(first);
            }
          }
        }
        if (o.type() == osmium::item_type::node) {
          const auto& n = static_cast<const osmium::Node&>(o);
          if (bridged) where[o.id()] = n.location();
          if (n.location().valid())
            west = std::min(west, n.location().lon()), east = std::max(east, n.location().lon());
        }
      }
    for (auto& v : ids) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    const auto renumber = [&](osmium::item_type t, int64_t id, int k) {
      const auto& v = ids[slot(t)];
      const int64_t rank = std::lower_bound(v.begin(), v.end(), id) - v.begin() + 1;
      return rank + k * static_cast<int64_t>(v.size());
    };
    const double lon_step = (east - west) * 1.1 + 0.01;
    if (east + lon_step * (copies - 1) > 179) {
      std::fprintf(stderr, "join_copies: the copies would pass 180 degrees east\n");
      return 1;
    }
    int64_t east_node = 0, west_node = 0;
    if (bridged) {
      std::unordered_map<int64_t, int64_t> size;
      for (const int64_t id : street_nodes) ++size[root(id)];
      int64_t largest = 0, most = 0;
      for (const auto& [r, n] : size)
        if (n > most) most = n, largest = r;
      double most_east = -180, most_west = 180;
      for (const int64_t id : street_nodes) {
        if (root(id) != largest) continue;
        const auto at = where.find(id);
        if (at == where.end() || !at->second.valid()) continue;
        if (at->second.lon() > most_east) most_east = at->second.lon(), east_node = id;
        if (at->second.lon() < most_west) most_west = at->second.lon(), west_node = id;
      }
      if (east_node == 0 || west_node == 0) {
        std::fprintf(stderr, "join_copies: no two-way street to bridge from\n");
        return 1;
      }
    }
    header.set("generator", "join_copies");
    osmium::io::Writer writer{argv[3], header, osmium::io::overwrite::allow};
    for (const auto type : {osmium::item_type::node, osmium::item_type::way, osmium::item_type::relation}) {
      for (int k = 0; k < copies; ++k) {
        osmium::memory::Buffer out{std::size_t{1} << 20, osmium::memory::Buffer::auto_grow::yes};
        for (const auto& b : in)
          for (const osmium::OSMObject& o : b.select<osmium::OSMObject>()) {
            if (o.type() != type) continue;
            out.add_item(o);
            out.commit();
            auto& copy = *reinterpret_cast<osmium::OSMObject*>(out.data() + out.committed() - o.padded_size());
            copy.set_id(renumber(type, o.id(), k));
            if (type == osmium::item_type::node) {
              auto& n = static_cast<osmium::Node&>(copy);
              if (n.location().valid())
                n.set_location(osmium::Location{n.location().lon() + k * lon_step, n.location().lat()});
            } else if (type == osmium::item_type::way) {
              for (osmium::NodeRef& nr : static_cast<osmium::Way&>(copy).nodes())
                nr.set_ref(renumber(osmium::item_type::node, nr.ref(), k));
            } else {
              for (osmium::RelationMember& m : static_cast<osmium::Relation&>(copy).members())
                m.set_ref(renumber(m.type(), m.ref(), k));
            }
          }
        writer(std::move(out));
      }
      if (bridged && type == osmium::item_type::way) {
        osmium::memory::Buffer out{std::size_t{1} << 16, osmium::memory::Buffer::auto_grow::yes};
        using namespace osmium::builder::attr;  // NOLINT
        for (int k = 0; k + 1 < copies; ++k)
          osmium::builder::add_way(out, _id(static_cast<int64_t>(ids[1].size()) * copies + k + 1), _version(1),
                                   _nodes({renumber(osmium::item_type::node, east_node, k),
                                           renumber(osmium::item_type::node, west_node, k + 1)}),
                                   _tag("highway", "primary"), _tag("name", "Bridge " + std::to_string(k + 1)));
        writer(std::move(out));
      }
    }
    writer.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "join_copies: %s\n", e.what());
    return 1;
  }
  return 0;
}
