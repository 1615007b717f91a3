// OSM objects in buffers written out as text for comparison, libosmium's
// reading of a file, and a source compiled into a data set held in memory:
// the tests that check the compiler's own decoders against libosmium's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <osmium/io/any_input.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"

namespace mapc_test {

inline void dump_location(std::ostringstream& o, const osmium::Location& l) {
  if (l.is_defined())
    o << " @" << l.x() << "," << l.y();
  else
    o << " @-";
}

// Every object of the buffers with every attribute and sub-item, and where
// the buffers split.
inline std::string dump(const std::vector<osmium::memory::Buffer>& buffers, bool with_buffers = true) {
  std::ostringstream o;
  for (const auto& b : buffers) {
    if (with_buffers) o << "buffer " << b.committed() << "\n";
    for (const osmium::OSMObject& obj : b.select<osmium::OSMObject>()) {
      o << osmium::item_type_to_name(obj.type()) << " " << obj.id() << " v" << obj.version() << " c" << obj.changeset()
        << " t" << obj.timestamp().to_iso() << " u" << obj.uid() << " vis" << obj.visible() << " user[" << obj.user()
        << "]";
      if (obj.type() == osmium::item_type::node) dump_location(o, static_cast<const osmium::Node&>(obj).location());
      o << "\n";
      for (const osmium::memory::Item& item : obj) {
        if (item.type() == osmium::item_type::tag_list) {
          o << " tags";
          for (const osmium::Tag& t : reinterpret_cast<const osmium::TagList&>(item))
            o << " [" << t.key() << "=" << t.value() << "]";
        } else if (item.type() == osmium::item_type::way_node_list) {
          o << " nodes";
          for (const osmium::NodeRef& n : reinterpret_cast<const osmium::WayNodeList&>(item)) {
            o << " " << n.ref();
            dump_location(o, n.location());
          }
        } else if (item.type() == osmium::item_type::relation_member_list) {
          o << " members";
          for (const osmium::RelationMember& m : reinterpret_cast<const osmium::RelationMemberList&>(item))
            o << " " << osmium::item_type_to_char(m.type()) << m.ref() << "(" << m.role() << ")";
        }
        o << "\n";
      }
    }
  }
  return o.str();
}

inline bool read_with_libosmium(const std::string& path, std::vector<osmium::memory::Buffer>& out, std::string& error) {
  try {
    osmium::io::Reader reader{osmium::io::File{path}, osmium::osm_entity_bits::object, osmium::io::read_meta::no};
    while (osmium::memory::Buffer b = reader.read()) out.push_back(std::move(b));
    reader.close();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

// The files of the data set compiled from `path` through `decoder`, by name;
// the set is written below `dir` and removed again.
inline bool compiled_files(const std::string& path, mapc::SourceDecoder decoder, const std::filesystem::path& dir,
                           std::map<std::string, std::string>& files) {
  mapc::MapModel model;
  mapc::OsmReadStats stats;
  std::string err;
  if (!mapc::read_osm(path, model, stats, err, {}, decoder)) {
    ADD_FAILURE() << err;
    return false;
  }
  std::filesystem::remove_all(dir);
  mapc::WriteOptions opt;
  mapc::CompileStats cs;
  if (!mapc::compile_model(model, dir.string(), opt, cs, err)) {
    ADD_FAILURE() << err;
    return false;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  return true;
}

}  // namespace mapc_test
