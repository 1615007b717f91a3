// OpenStreetMap PBF read into libosmium buffers by a decoder of its own: the
// protocol buffer wire format taken apart by hand, the blobs inflated with
// libdeflate and the data blocks decoded on several threads. The buffers hold
// the objects libosmium's PBF input gives without metadata (ids, locations,
// tags, node lists, members; no versions, times or users), one buffer for
// each data block in file order, so a source compiles to the same data set
// either way.
//
// Read: raw and zlib blobs, plain and dense nodes, ways, relations, the
// header's replication time stamp. Refused with a message: a file cut inside
// a blob, blob headers or blobs over their size limits, other compressions,
// unknown required features, string indexes outside a block's table, member
// types other than node, way and relation, and malformed messages.
#pragma once

#include <cstdint>
#include <functional>
#include <osmium/memory/buffer.hpp>
#include <string>
#include <vector>

#include "mapc/source_store.h"
#include "util/byte_io.h"

namespace mapc {

struct PbfHeader {
  std::string replication_timestamp;  // ISO 8601, empty when the header has none
};

// Decodes a whole PBF file held in memory on up to `threads` threads (0: the
// core count, at most 8). False with a message naming the fault.
bool decode_osm_pbf(ByteSpan file, std::vector<osmium::memory::Buffer>& out, PbfHeader& header, std::string& error,
                    unsigned threads = 0);

// The same, handing the buffers to `out` in file order as they are built, a
// few blocks per thread at a time; after each batch `done_before` is told the
// offset below which the file's bytes are no longer read.
bool decode_osm_pbf(ByteSpan file, BufferSink& out, PbfHeader& header, std::string& error, unsigned threads = 0,
                    const std::function<void(std::size_t)>& done_before = {});

// Reads and decodes the file at `path`.
bool read_osm_pbf(const std::string& path, std::vector<osmium::memory::Buffer>& out, PbfHeader& header,
                  std::string& error);
bool read_osm_pbf(const std::string& path, BufferSink& out, PbfHeader& header, std::string& error);

}  // namespace mapc
