// OpenStreetMap XML (plain, .bz2 or .gz) read into libosmium buffers by a small
// tokenizer of its own: the general XML parser and its callbacks took as long
// as the rest of a compile. The buffers hold the same objects, in the same
// order and split at the same places, as libosmium's own XML input gives, so
// a source compiles to the same data set either way.
//
// Read: the <osm> (or <osmChange>) document with its nodes, ways, relations,
// tags, node refs and members, every object attribute, character and entity
// references, the XML declaration, comments, processing instructions and a
// document type without entities. Refused with a message: anything that is
// not well-formed, entity declarations, encodings other than UTF-8 (or its
// ASCII subset) and ISO-8859-1, and
// the elements libosmium refuses in the same places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <osmium/memory/buffer.hpp>
#include <string>
#include <vector>

#include "mapc/source_store.h"

namespace mapc {

// The tokenizer, fed the document in pieces of any size. feed() returns the
// bytes it used: a token that runs past the end of the piece is left for the
// next call (pass it again with more behind), unless `last`, where it is an
// error. Throws std::runtime_error (or libosmium's errors for bad values)
// with a message naming the fault.
class OsmXmlTokenizer {
 public:
  explicit OsmXmlTokenizer(std::vector<osmium::memory::Buffer>& out);
  explicit OsmXmlTokenizer(BufferSink& out);
  ~OsmXmlTokenizer();
  std::size_t feed(const uint8_t* data, std::size_t size, bool last);
  // Ends the document: fails when it is not complete.
  void finish();

 private:
  struct State;
  std::unique_ptr<BufferSink> vector_sink_;  // for the vector form
  std::unique_ptr<State> s_;
};

// How the document is packed in its file.
enum class XmlPacking { none, bzip2, gzip };

// Reads a whole file into buffers. False with a message when the file cannot
// be read, does not decompress or is not OSM XML.
bool read_osm_xml(const std::string& path, XmlPacking packing, std::vector<osmium::memory::Buffer>& out,
                  std::string& error);
// The same, handing each buffer to `out` as it fills.
bool read_osm_xml(const std::string& path, XmlPacking packing, BufferSink& out, std::string& error);
// Plain, or bzip2-compressed when `bzip2`.
inline bool read_osm_xml(const std::string& path, bool bzip2, std::vector<osmium::memory::Buffer>& out,
                         std::string& error) {
  return read_osm_xml(path, bzip2 ? XmlPacking::bzip2 : XmlPacking::none, out, error);
}
inline bool read_osm_xml(const std::string& path, bool bzip2, BufferSink& out, std::string& error) {
  return read_osm_xml(path, bzip2 ? XmlPacking::bzip2 : XmlPacking::none, out, error);
}

}  // namespace mapc
