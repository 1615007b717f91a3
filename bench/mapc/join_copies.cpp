// join_copies: writes N copies of an OpenStreetMap extract side by side into
// one file, the larger extracts of the map compiler's benchmark. Copy k is
// shifted k times the extract's width (plus a margin) east and its ids are
// moved past those of copy k-1, so the copies never share a node or touch,
// and the output lists nodes, ways and relations in ascending id order. The
// ids of each type (those present and those referred to) are numbered 1, 2,
// ... in their order first, so that they stay within planetsplitter's 32-bit
// way and relation ids.
//
//   join_copies IN.osm.pbf N OUT.osm.pbf
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm.hpp>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: join_copies IN N OUT\n");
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
    for (const auto& b : in)
      for (const osmium::OSMObject& o : b.select<osmium::OSMObject>()) {
        ids[slot(o.type())].push_back(o.id());
        if (o.type() == osmium::item_type::way)
          for (const osmium::NodeRef& nr : static_cast<const osmium::Way&>(o).nodes()) ids[0].push_back(nr.ref());
        if (o.type() == osmium::item_type::relation)
          for (const osmium::RelationMember& m : static_cast<const osmium::Relation&>(o).members())
            ids[slot(m.type())].push_back(m.ref());
        if (o.type() == osmium::item_type::node) {
          const auto& n = static_cast<const osmium::Node&>(o);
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
    }
    writer.close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "join_copies: %s\n", e.what());
    return 1;
  }
  return 0;
}
