#include "mapc/pbf_reader.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/timestamp.hpp>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "mapc/parallel_for.h"

namespace mapc {

namespace {

// Field numbers of the messages read (the OSM PBF format's fileformat.proto
// and osmformat.proto).
namespace blob_header {
constexpr uint32_t kType = 1, kDataSize = 3;
}
namespace blob {
constexpr uint32_t kRaw = 1, kRawSize = 2, kZlibData = 3;
}
namespace header_block {
constexpr uint32_t kRequiredFeatures = 4, kReplicationTimestamp = 32;
}
namespace primitive_block {
constexpr uint32_t kStringTable = 1, kGroup = 2, kGranularity = 17, kLatOffset = 19, kLonOffset = 20;
}
namespace string_table {
constexpr uint32_t kString = 1;
}
namespace primitive_group {
constexpr uint32_t kNodes = 1, kDense = 2, kWays = 3, kRelations = 4;
}
namespace node {
constexpr uint32_t kId = 1, kKeys = 2, kVals = 3, kLat = 8, kLon = 9;
}
namespace dense_nodes {
constexpr uint32_t kIds = 1, kLats = 8, kLons = 9, kKeysVals = 10;
}
namespace way {
constexpr uint32_t kId = 1, kKeys = 2, kVals = 3, kRefs = 8;
}
namespace relation {
constexpr uint32_t kId = 1, kKeys = 2, kVals = 3, kRoles = 8, kMemberIds = 9, kTypes = 10;
}

enum Wire : unsigned { kVarint = 0, kFixed64 = 1, kBytes = 2, kFixed32 = 5 };

constexpr std::size_t kBlobHeaderSizeBytes = 4;  // big-endian length before each blob header
constexpr uint64_t kMostBlobHeader = 64 * 1024;  // the format's limits
constexpr uint64_t kMostBlob = 32 * 1024 * 1024;
constexpr int64_t kDefaultGranularity = 100;  // nanodegrees per coordinate unit
constexpr int64_t kNanodegreesPerUnit = 100;  // a libosmium location counts 1e-7 degrees
constexpr std::size_t kMostString = osmium::max_osm_string_length;

struct PbfError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& what) { throw PbfError(what); }

constexpr std::size_t kMostVarintBytes = 10;

// A number of more than one byte, or one cut short.
[[gnu::noinline]] uint64_t read_long_varint(ByteReader& r) {
  // Where a whole number surely fits, it is read straight off the checked span.
  if (r.remaining() >= kMostVarintBytes) {
    const uint8_t* p = r.here();
    uint64_t v = 0;
    for (std::size_t i = 0; i < kMostVarintBytes; ++i) {
      v |= static_cast<uint64_t>(p[i] & 0x7Fu) << (7 * i);
      if ((p[i] & 0x80u) == 0) {
        r.skip(i + 1);
        return v;
      }
    }
    fail("a number runs over 64 bits");
  }
  uint64_t v = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (r.remaining() == 0) fail("a number is cut short");
    const uint8_t b = r.u8();
    v |= static_cast<uint64_t>(b & 0x7Fu) << shift;
    if ((b & 0x80u) == 0) return v;
  }
  fail("a number runs over 64 bits");
}

// Most numbers of a block (deltas, string indexes, tags) take one byte.
inline uint64_t read_varint(ByteReader& r) {
  if (r.remaining() > 0 && *r.here() < 0x80) {
    const uint8_t b = *r.here();
    r.skip(1);
    return b;
  }
  return read_long_varint(r);
}

int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Adds a delta as the format's writers do, wrapping instead of overflowing.
int64_t add_delta(int64_t base, int64_t delta) {
  return static_cast<int64_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(delta));
}

// The fields of one message, in turn.
class Message {
 public:
  explicit Message(ByteSpan span) : r_(span) {}
  bool next() {
    if (r_.remaining() == 0) return false;
    const uint64_t key = read_varint(r_);
    field_ = key >> 3;
    wire_ = static_cast<unsigned>(key & 7);
    return true;
  }
  bool is(uint64_t field, unsigned wire) const { return field_ == field && wire_ == wire; }
  uint64_t varint() { return read_varint(r_); }
  ByteSpan bytes() {
    const uint64_t n = read_varint(r_);
    if (n > r_.remaining()) fail("a field runs past its message");
    return r_.span(static_cast<std::size_t>(n));
  }
  void skip() {
    switch (wire_) {
      case kVarint:
        read_varint(r_);
        break;
      case kFixed64:
        r_.skip(8);
        break;
      case kBytes:
        bytes();
        break;
      case kFixed32:
        r_.skip(4);
        break;
      default:
        fail("unknown field type " + std::to_string(wire_));
    }
    if (!r_.ok()) fail("a field runs past its message");
  }

 private:
  ByteReader r_;
  uint64_t field_ = 0;
  unsigned wire_ = 0;
};

// A packed repeated number field.
class Packed {
 public:
  Packed() = default;
  explicit Packed(ByteSpan span) : r_(span) {}
  bool empty() const { return r_.remaining() == 0; }
  uint64_t next() { return read_varint(r_); }
  int64_t next_sint64() { return unzigzag(next()); }
  int32_t next_int32() { return static_cast<int32_t>(next()); }
  uint32_t next_uint32() { return static_cast<uint32_t>(next()); }

 private:
  ByteReader r_;
};

// One data block taken apart: its string table and coordinate scale, its
// dense nodes as runs of their packed fields, its other objects as their
// messages, and the pieces (runs of a few thousand objects in block order)
// that are built into buffers on several threads.
struct Block {
  enum Kind : uint8_t { kDense, kNode, kWay, kRelation };
  struct Piece {
    Kind kind;
    std::size_t begin, end;  // into `messages`, or for dense nodes the run in `dense_runs`
  };
  // Where a run of dense nodes starts in its group's packed fields, with the
  // sums of the deltas before it.
  struct DenseRun {
    Packed ids, lats, lons, tags;
    int64_t id = 0, lat = 0, lon = 0;
    std::size_t count = 0;
  };
  std::vector<uint8_t> inflated;  // holds what the views below point into
  std::vector<std::string_view> strings;
  int32_t granularity = kDefaultGranularity;
  int64_t lat_offset = 0, lon_offset = 0;
  std::vector<DenseRun> dense_runs;
  std::vector<ByteSpan> messages;  // plain nodes, ways and relations
  std::vector<Piece> pieces;
};

constexpr std::size_t kPieceObjects = 4096;

// Reads the string table and scale, then the groups into pieces.
void take_apart(ByteSpan data, Block& b) {
  bool have_table = false;
  Message m(data);
  while (m.next()) {
    if (m.is(primitive_block::kStringTable, kBytes)) {
      if (have_table) fail("more than one string table in a block");
      have_table = true;
      Message t(m.bytes());
      while (t.next()) {
        if (!t.is(string_table::kString, kBytes)) {
          t.skip();
          continue;
        }
        const ByteSpan str = t.bytes();
        if (str.size > kMostString) fail("an overlong string in a string table");
        // Object texts are kept terminated by a zero byte and measured by it:
        // one inside a string would split a tag, and the last value would
        // then run past its list.
        if (std::memchr(str.data, 0, str.size) != nullptr) fail("a string with a zero byte in a string table");
        b.strings.emplace_back(reinterpret_cast<const char*>(str.data), str.size);
      }
    } else if (m.is(primitive_block::kGranularity, kVarint)) {
      b.granularity = static_cast<int32_t>(m.varint());
    } else if (m.is(primitive_block::kLatOffset, kVarint)) {
      b.lat_offset = static_cast<int64_t>(m.varint());
    } else if (m.is(primitive_block::kLonOffset, kVarint)) {
      b.lon_offset = static_cast<int64_t>(m.varint());
    } else {
      m.skip();
    }
  }
  Message blocks(data);
  while (blocks.next()) {
    if (!blocks.is(primitive_block::kGroup, kBytes)) {
      blocks.skip();
      continue;
    }
    Message g(blocks.bytes());
    while (g.next()) {
      Block::Kind kind;
      if (g.is(primitive_group::kDense, kBytes)) {
        Packed ids, lats, lons, tags;
        Message d(g.bytes());
        while (d.next()) {
          if (d.is(dense_nodes::kIds, kBytes))
            ids = Packed(d.bytes());
          else if (d.is(dense_nodes::kLats, kBytes))
            lats = Packed(d.bytes());
          else if (d.is(dense_nodes::kLons, kBytes))
            lons = Packed(d.bytes());
          else if (d.is(dense_nodes::kKeysVals, kBytes))
            tags = Packed(d.bytes());
          else
            d.skip();
        }
        // The nodes are walked here only to find where each run starts.
        Block::DenseRun run{ids, lats, lons, tags};
        const auto end_run = [&b](const Block::DenseRun& r) {
          b.pieces.push_back(Block::Piece{Block::kDense, b.dense_runs.size(), b.dense_runs.size() + 1});
          b.dense_runs.push_back(r);
        };
        int64_t id = 0, lat = 0, lon = 0;
        while (!ids.empty()) {
          if (run.count == kPieceObjects) {
            end_run(run);
            run = Block::DenseRun{ids, lats, lons, tags, id, lat, lon};
          }
          if (lats.empty() || lons.empty()) fail("dense nodes with fewer coordinates than ids");
          id = add_delta(id, ids.next_sint64());
          lon = add_delta(lon, lons.next_sint64());
          lat = add_delta(lat, lats.next_sint64());
          while (!tags.empty()) {
            if (tags.next_int32() == 0) break;
            if (tags.empty()) fail("a dense node key without its value");
            tags.next();
          }
          ++run.count;
        }
        if (run.count > 0) end_run(run);
        continue;
      }
      if (g.is(primitive_group::kNodes, kBytes))
        kind = Block::kNode;
      else if (g.is(primitive_group::kWays, kBytes))
        kind = Block::kWay;
      else if (g.is(primitive_group::kRelations, kBytes))
        kind = Block::kRelation;
      else {
        g.skip();
        continue;
      }
      // Runs of one kind in a row make one piece.
      const ByteSpan message = g.bytes();
      if (!b.pieces.empty() && b.pieces.back().kind == kind && b.pieces.back().end == b.messages.size() &&
          b.pieces.back().end - b.pieces.back().begin < kPieceObjects)
        ++b.pieces.back().end;
      else
        b.pieces.push_back(Block::Piece{kind, b.messages.size(), b.messages.size() + 1});
      b.messages.push_back(message);
    }
  }
}

// One piece of a block built into a buffer.
class PieceBuilder {
 public:
  explicit PieceBuilder(const Block& block) : b_(block) {}

  // The piece's objects in buffers of about 64 kB, as libosmium fills them:
  // a full buffer moves into a nested one, taken out here in order.
  std::vector<osmium::memory::Buffer> build(const Block::Piece& piece) {
    constexpr std::size_t kBufferSize = 64 * 1024;
    osmium::memory::Buffer buffer(kBufferSize, osmium::memory::Buffer::auto_grow::internal);
    if (piece.kind == Block::kDense) {
      add_dense_nodes(buffer, b_.dense_runs[piece.begin]);
    } else {
      for (std::size_t i = piece.begin; i < piece.end; ++i) {
        if (piece.kind == Block::kNode)
          add_node(buffer, b_.messages[i]);
        else if (piece.kind == Block::kWay)
          add_way(buffer, b_.messages[i]);
        else
          add_relation(buffer, b_.messages[i]);
        buffer.commit();
      }
    }
    std::vector<osmium::memory::Buffer> out;
    while (buffer.has_nested_buffers()) out.push_back(std::move(*buffer.get_last_nested()));
    out.push_back(std::move(buffer));
    return out;
  }

 private:
  std::string_view string_at(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= b_.strings.size())
      fail("a string index outside the block's table");
    return b_.strings[static_cast<std::size_t>(index)];
  }

  int32_t coordinate(int64_t c, int64_t offset) const {
    int64_t scaled = 0;
    if (__builtin_mul_overflow(c, static_cast<int64_t>(b_.granularity), &scaled) ||
        __builtin_add_overflow(scaled, offset, &scaled))
      fail("a coordinate out of range");
    return static_cast<int32_t>(scaled / kNanodegreesPerUnit);
  }
  osmium::Location location(int64_t lon, int64_t lat) const {
    return osmium::Location{coordinate(lon, b_.lon_offset), coordinate(lat, b_.lat_offset)};
  }

  void add_tags(osmium::builder::Builder& parent, Packed& keys, Packed& vals) const {
    if (keys.empty() || vals.empty()) return;
    osmium::builder::TagListBuilder tags{parent};
    do {
      const std::string_view k = string_at(keys.next_uint32()), v = string_at(vals.next_uint32());
      tags.add_tag(k.data(), k.size(), v.data(), v.size());
    } while (!keys.empty() && !vals.empty());
  }

  // A run of dense nodes, checked for its counts when it was found.
  void add_dense_nodes(osmium::memory::Buffer& buffer, Block::DenseRun run) const {
    for (std::size_t n = 0; n < run.count; ++n) {
      {
        osmium::builder::NodeBuilder builder{buffer};
        run.id = add_delta(run.id, run.ids.next_sint64());
        run.lon = add_delta(run.lon, run.lons.next_sint64());
        run.lat = add_delta(run.lat, run.lats.next_sint64());
        builder.object().set_id(run.id);
        builder.object().set_location(location(run.lon, run.lat));
        // Each node's keys and values up to a 0; once they run out, the
        // nodes get no tag list.
        if (!run.tags.empty()) {
          osmium::builder::TagListBuilder list{builder};
          while (!run.tags.empty()) {
            const int32_t k = run.tags.next_int32();
            if (k == 0) break;
            const std::string_view key = string_at(k), value = string_at(run.tags.next_int32());
            list.add_tag(key.data(), key.size(), value.data(), value.size());
          }
        }
      }
      buffer.commit();
    }
  }

  void add_node(osmium::memory::Buffer& buffer, ByteSpan data) const {
    osmium::builder::NodeBuilder builder{buffer};
    Packed keys, vals;
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    int64_t lat = kNone, lon = kNone;
    Message m(data);
    while (m.next()) {
      if (m.is(node::kId, kVarint))
        builder.object().set_id(unzigzag(m.varint()));
      else if (m.is(node::kKeys, kBytes))
        keys = Packed(m.bytes());
      else if (m.is(node::kVals, kBytes))
        vals = Packed(m.bytes());
      else if (m.is(node::kLat, kVarint))
        lat = unzigzag(m.varint());
      else if (m.is(node::kLon, kVarint))
        lon = unzigzag(m.varint());
      else
        m.skip();
    }
    if (lat == kNone || lon == kNone) fail("a node without its coordinates");
    builder.object().set_location(location(lon, lat));
    builder.set_user("", 0);
    add_tags(builder, keys, vals);
  }

  void add_way(osmium::memory::Buffer& buffer, ByteSpan data) const {
    osmium::builder::WayBuilder builder{buffer};
    Packed keys, vals, refs;
    Message m(data);
    while (m.next()) {
      if (m.is(way::kId, kVarint))
        builder.object().set_id(static_cast<int64_t>(m.varint()));
      else if (m.is(way::kKeys, kBytes))
        keys = Packed(m.bytes());
      else if (m.is(way::kVals, kBytes))
        vals = Packed(m.bytes());
      else if (m.is(way::kRefs, kBytes))
        refs = Packed(m.bytes());
      else
        m.skip();
    }
    builder.set_user("", 0);
    if (!refs.empty()) {
      osmium::builder::WayNodeListBuilder nodes{builder};
      int64_t ref = 0;
      while (!refs.empty()) {
        ref = add_delta(ref, refs.next_sint64());
        nodes.add_node_ref(ref);
      }
    }
    add_tags(builder, keys, vals);
  }

  void add_relation(osmium::memory::Buffer& buffer, ByteSpan data) const {
    osmium::builder::RelationBuilder builder{buffer};
    Packed keys, vals, roles, ids, types;
    Message m(data);
    while (m.next()) {
      if (m.is(relation::kId, kVarint))
        builder.object().set_id(static_cast<int64_t>(m.varint()));
      else if (m.is(relation::kKeys, kBytes))
        keys = Packed(m.bytes());
      else if (m.is(relation::kVals, kBytes))
        vals = Packed(m.bytes());
      else if (m.is(relation::kRoles, kBytes))
        roles = Packed(m.bytes());
      else if (m.is(relation::kMemberIds, kBytes))
        ids = Packed(m.bytes());
      else if (m.is(relation::kTypes, kBytes))
        types = Packed(m.bytes());
      else
        m.skip();
    }
    builder.set_user("", 0);
    if (!ids.empty()) {
      osmium::builder::RelationMemberListBuilder members{builder};
      int64_t ref = 0;
      while (!roles.empty() && !ids.empty() && !types.empty()) {
        const std::string_view role = string_at(roles.next_int32());
        const int32_t type = types.next_int32();
        if (type < 0 || type > 2) fail("an unknown relation member type");
        ref = add_delta(ref, ids.next_sint64());
        // Member types 0, 1, 2 are node, way and relation.
        members.add_member(static_cast<osmium::item_type>(type + 1), ref, role.data(), role.size());
      }
    }
    add_tags(builder, keys, vals);
  }

  const Block& b_;
};

// A blob's content, inflated into `space` where it is compressed.
ByteSpan blob_content(ByteSpan blob_bytes, std::vector<uint8_t>& space) {
  Message m(blob_bytes);
  ByteSpan zlib_data;
  int64_t raw_size = 0;
  bool compressed = false;
  while (m.next()) {
    if (m.is(blob::kRaw, kBytes)) {
      const ByteSpan raw = m.bytes();
      if (raw.size > kMostBlob) fail("a blob over the size limit");
      return raw;
    }
    if (m.is(blob::kRawSize, kVarint)) {
      raw_size = static_cast<int32_t>(m.varint());
      if (raw_size <= 0 || static_cast<uint64_t>(raw_size) > kMostBlob) fail("a blob over the size limit");
    } else if (m.is(blob::kZlibData, kBytes)) {
      zlib_data = m.bytes();
      compressed = true;
    } else {
      fail("a blob compressed other than with zlib");
    }
  }
  if (!compressed || raw_size == 0) fail("a blob without data");
  space.resize(static_cast<std::size_t>(raw_size));
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  const std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
  if (!inflater) fail("no memory to inflate a blob");
  std::size_t got = 0;
  if (libdeflate_zlib_decompress(inflater.get(), zlib_data.data, zlib_data.size, space.data(), space.size(), &got) !=
          LIBDEFLATE_SUCCESS ||
      got != space.size())
    fail("a blob does not inflate to its stated size");
  return ByteSpan(space.data(), space.size());
}

void read_header_block(ByteSpan block, PbfHeader& header) {
  Message m(block);
  while (m.next()) {
    if (m.is(header_block::kRequiredFeatures, kBytes)) {
      const ByteSpan f = m.bytes();
      const std::string_view feature(reinterpret_cast<const char*>(f.data), f.size);
      if (feature != "OsmSchema-V0.6" && feature != "DenseNodes" && feature != "HistoricalInformation")
        fail("required feature not supported: " + std::string(feature));
    } else if (m.is(header_block::kReplicationTimestamp, kVarint)) {
      header.replication_timestamp = osmium::Timestamp{static_cast<int64_t>(m.varint())}.to_iso();
    } else {
      m.skip();
    }
  }
}

struct Blob {
  ByteSpan bytes;
  bool is_header = false;
};

// The blobs of the file in order, each checked for its type and size.
std::vector<Blob> split_blobs(ByteSpan file) {
  std::vector<Blob> blobs;
  ByteReader r(file);
  while (r.remaining() > 0) {
    uint32_t header_size = 0;
    for (std::size_t i = 0; i < kBlobHeaderSizeBytes; ++i) header_size = (header_size << 8) | r.u8();
    if (!r.ok()) fail("the file is cut short in a blob header");
    if (header_size > kMostBlobHeader) fail("a blob header over the size limit");
    const ByteSpan header = r.span(header_size);
    if (!r.ok()) fail("the file is cut short in a blob header");
    std::string_view type;
    int64_t data_size = -1;
    Message m(header);
    while (m.next()) {
      if (m.is(blob_header::kType, kBytes)) {
        const ByteSpan t = m.bytes();
        type = std::string_view(reinterpret_cast<const char*>(t.data), t.size);
      } else if (m.is(blob_header::kDataSize, kVarint)) {
        data_size = static_cast<int32_t>(m.varint());
      } else {
        m.skip();
      }
    }
    if (data_size < 0 || static_cast<uint64_t>(data_size) > kMostBlob) fail("a blob over the size limit");
    const bool is_header = blobs.empty();
    if (type != (is_header ? "OSMHeader" : "OSMData"))
      fail("a blob of an unexpected type (OSMHeader first, OSMData after it)");
    const ByteSpan bytes = r.span(static_cast<std::size_t>(data_size));
    if (!r.ok()) fail("the file is cut short in a blob");
    blobs.push_back(Blob{bytes, is_header});
  }
  if (blobs.empty()) fail("no PBF header");
  return blobs;
}

}  // namespace

bool decode_osm_pbf(ByteSpan file, BufferSink& out, PbfHeader& header, std::string& error, unsigned threads,
                    const std::function<void(std::size_t)>& done_before) {
  try {
    const std::vector<Blob> blobs = split_blobs(file);
    std::vector<uint8_t> header_space;
    read_header_block(blob_content(blobs.front().bytes, header_space), header);
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // A batch of blocks at a time, so that the inflated blocks and the
    // buffers built of them stay within a few blocks per thread; the
    // buffers go to `out` batch by batch, in file order.
    const std::size_t batch = std::size_t{2} * threads;
    const std::size_t total = blobs.size() - 1;
    for (std::size_t first = 0; first < total; first += batch) {
      const std::size_t count = std::min(batch, total - first);
      // Blocks inflated and taken apart, then their pieces built, each on
      // several threads; the first fault in file order is the one reported.
      std::vector<Block> blocks(count);
      std::vector<std::exception_ptr> failures(count);
      parallel_for(
          count,
          [&](std::size_t i) {
            try {
              Block& b = blocks[i];
              const ByteSpan data = blob_content(blobs[first + i + 1].bytes, b.inflated);
              take_apart(data, b);
            } catch (...) {
              failures[i] = std::current_exception();
            }
          },
          threads);
      for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);
      struct Job {
        std::size_t block;
        Block::Piece piece;
      };
      std::vector<Job> jobs;
      std::vector<std::atomic<std::size_t>> unbuilt(count);  // pieces of each block still to build
      for (std::size_t i = 0; i < count; ++i) {
        for (const Block::Piece& p : blocks[i].pieces) jobs.push_back(Job{i, p});
        unbuilt[i] = blocks[i].pieces.size();
      }
      std::vector<std::vector<osmium::memory::Buffer>> built(jobs.size());
      failures.assign(jobs.size(), nullptr);
      // Each piece's buffers go to `out` as soon as the pieces before it are
      // built, by whichever thread completes the run, so that a batch's
      // buffers are not all in memory at once (a large block holds a third
      // of a small extract). Nothing follows a piece that failed.
      std::mutex handing;
      std::vector<char> ready(jobs.size(), 0);
      std::size_t next_out = 0;
      bool stopped = false;
      std::exception_ptr sink_failure;
      parallel_for(
          jobs.size(),
          [&](std::size_t i) {
            try {
              built[i] = PieceBuilder(blocks[jobs[i].block]).build(jobs[i].piece);
            } catch (...) {
              failures[i] = std::current_exception();
            }
            // A block's inflated data and arrays go once its last piece is built.
            if (--unbuilt[jobs[i].block] == 0) blocks[jobs[i].block] = Block{};
            const std::lock_guard<std::mutex> lock(handing);
            ready[i] = 1;
            for (; !stopped && next_out < jobs.size() && ready[next_out]; ++next_out) {
              if (failures[next_out]) {
                stopped = true;
                break;
              }
              try {
                for (osmium::memory::Buffer& b : built[next_out])
                  if (b.committed() > 0) out.add(std::move(b));
              } catch (...) {
                sink_failure = std::current_exception();
                stopped = true;
                break;
              }
              std::vector<osmium::memory::Buffer>().swap(built[next_out]);
            }
          },
          threads);
      for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);
      if (sink_failure) std::rethrow_exception(sink_failure);
      if (done_before && first + count < total)
        done_before(static_cast<std::size_t>(blobs[first + count + 1].bytes.data - file.data));
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

bool decode_osm_pbf(ByteSpan file, std::vector<osmium::memory::Buffer>& out, PbfHeader& header, std::string& error,
                    unsigned threads) {
  const std::size_t before = out.size();
  VectorSink sink(out);
  if (decode_osm_pbf(file, sink, header, error, threads)) return true;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
  return false;
}

bool read_osm_pbf(const std::string& path, BufferSink& out, PbfHeader& header, std::string& error) {
  // The file is mapped rather than read: the pages of the blocks decoded are
  // let go batch by batch, so a large file is never resident whole.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open it";
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "cannot open it";
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    return decode_osm_pbf(ByteSpan(), out, header, error);
  }
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    error = "a read error";
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(map);
  ::madvise(map, size, MADV_SEQUENTIAL);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const bool ok = decode_osm_pbf(ByteSpan(bytes, size), out, header, error, 0,
                                 [&](std::size_t before) { ::madvise(map, before / page * page, MADV_DONTNEED); });
  ::munmap(map, size);
  return ok;
}

bool read_osm_pbf(const std::string& path, std::vector<osmium::memory::Buffer>& out, PbfHeader& header,
                  std::string& error) {
  const std::size_t before = out.size();
  VectorSink sink(out);
  if (read_osm_pbf(path, sink, header, error)) return true;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
  return false;
}

}  // namespace mapc
