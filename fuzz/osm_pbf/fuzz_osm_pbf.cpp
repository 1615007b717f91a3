// The map compiler's PBF decoder. Input: a PBF file. Decoded on one thread
// and on three, the two must both refuse it or give the same objects, field
// for field (the buffers' padding bytes are not part of the objects).
#include <cstddef>
#include <cstdint>
#include <osmium/osm.hpp>
#include <string>
#include <vector>

#include "mapc/pbf_reader.h"

namespace {

template <typename T>
void put(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put_text(std::string& s, const char* text) {
  s += text;
  s += '\0';
}

// Every object's type, id, tags, location, node references and members.
std::string Read(const uint8_t* data, size_t size, unsigned threads) {
  std::vector<osmium::memory::Buffer> out;
  mapc::PbfHeader header;
  std::string error;
  if (!mapc::decode_osm_pbf(ByteSpan(data, size), out, header, error, threads)) return "refused";
  std::string s;
  for (auto& b : out) {
    for (auto it = b.begin<osmium::OSMObject>(); it != b.end<osmium::OSMObject>(); ++it) {
      const osmium::OSMObject& o = *it;
      put(s, static_cast<uint16_t>(o.type()));
      put(s, o.id());
      for (const osmium::Tag& t : o.tags()) {
        put_text(s, t.key());
        put_text(s, t.value());
      }
      if (o.type() == osmium::item_type::node) {
        const osmium::Location l = static_cast<const osmium::Node&>(o).location();
        put(s, l.x());
        put(s, l.y());
      } else if (o.type() == osmium::item_type::way) {
        for (const osmium::NodeRef& n : static_cast<const osmium::Way&>(o).nodes()) put(s, n.ref());
      } else if (o.type() == osmium::item_type::relation) {
        for (const osmium::RelationMember& m : static_cast<const osmium::Relation&>(o).members()) {
          put(s, m.ref());
          put(s, static_cast<uint16_t>(m.type()));
          put_text(s, m.role());
        }
      }
    }
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  if (Read(data, size, 1) != Read(data, size, 3)) __builtin_trap();
  return 0;
}
