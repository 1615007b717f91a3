// The compiler's own PBF decoder reads what libosmium's PBF input reads,
// object for object, on one thread or several, refuses damaged and
// unsupported files as libosmium does, and the real extracts compile to the
// same data set through either decoder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapc/pbf_reader.h"
#include "osm_objects.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;
using mapc_test::dump;

namespace {

// Creates only the per-process parent directory, not the returned path itself, so a caller can use
// the path as a file or as a directory still to be made. The parent is the same for every name,
// which is why the tests clean up with an arbitrary one.
fs::path scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_pbf_" + std::to_string(::getpid())) / name;
  fs::create_directories(dir.parent_path());
  return dir;
}

// Protocol buffer fields, written by hand for the small files below.
std::string varint(uint64_t v) {
  // Seven bits to a byte, lowest first, with the top bit set on each byte but the last: 300
  // becomes AC 02. Zero still yields one byte.
  std::string s;
  for (; v >= 0x80; v >>= 7) s.push_back(static_cast<char>((v & 0x7F) | 0x80));
  s.push_back(static_cast<char>(v));
  return s;
}
// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. The shift to the left is done unsigned, the one to the right spreads the
// sign.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
std::string number(uint32_t field, uint64_t v) { return varint(field << 3) + varint(v); }
// Wire type 2, a length and then the content; it serves for strings, nested messages and packed
// arrays alike.
std::string bytes(uint32_t field, const std::string& s) { return varint((field << 3) | 2) + varint(s.size()) + s; }
// Gives the bare values without key or length, so the result still has to go through bytes().
std::string packed(const std::vector<uint64_t>& values) {
  std::string s;
  for (uint64_t v : values) s += varint(v);
  return s;
}
// Each value is stored as its difference from the one before, starting from 0: {1, 2, 3, 1} has
// the differences 1, 1, 1, -2 and is written as 2, 2, 2, 3.
std::string deltas(const std::vector<int64_t>& values) {
  std::vector<uint64_t> out;
  int64_t last = 0;
  for (int64_t v : values) out.push_back(zigzag(v - last)), last = v;
  return packed(out);
}

// A file of an uncompressed header blob and data blobs.
std::string pbf_file(const std::string& header, const std::vector<std::string>& blocks,
                     const char* data_type = "OSMData") {
  std::string file;
  const auto blob = [&file](const char* type, const std::string& content) {
    const std::string b = bytes(1, content);
    const std::string h = bytes(1, type) + number(3, b.size());
    // The size of the blob header comes first, as four bytes with the highest first; for kHeader's
    // blob that is 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<char>((h.size() >> shift) & 0xFF));
    file += h + b;
  };
  blob("OSMHeader", header);
  for (const std::string& b : blocks) blob(data_type, b);
  return file;
}

// Field 4 names a required feature and may repeat, so a test can append another one. Field 32 is
// the replication time in seconds, which the first test expects back as a date.
const std::string kHeader = bytes(4, "OsmSchema-V0.6") + bytes(4, "DenseNodes") + number(32, 1700000000);

std::string string_table(const std::vector<std::string>& strings) {
  std::string t;
  for (const std::string& s : strings) t += bytes(1, s);
  return bytes(1, t);
}

// The sample block refers to these by position, so inserting one shifts the meaning of every later
// index. Position 0 stays empty because a 0 ends a node's tags in the dense form.
const std::vector<std::string> kStrings = {"",         "highway", "residential", "name",         "Rue Grimaldi",
                                           "building", "yes",     "type",        "multipolygon", "outer"};

// Dense nodes (one tagged, one with an empty tag list, two without), a plain
// node, two ways and a relation; `way_key`, `member_type` and `lats` can be
// put out of range.
std::string sample_block(uint64_t way_key = 1, uint64_t member_type = 1, std::size_t lats = 4) {
  // In units of 1e-7 degree, so 437300000 is 43.73. At most four can be asked for through `lats`.
  const std::vector<int64_t> lat = {437300000, 437301000, 437302000, 437300500};
  // The tags of all dense nodes share one list in field 10: 3, 4 is name=Rue Grimaldi on node 1,
  // the first 0 ends that node, the second ends node 2 with no tags, and nothing is left for nodes
  // 3 and 4.
  const std::string dense =
      bytes(1, deltas({1, 2, 3, 4})) + bytes(8, deltas(std::vector<int64_t>(lat.begin(), lat.begin() + lats))) +
      bytes(9, deltas({74200000, 74201000, 74200000, 74199000})) + bytes(10, packed({3, 4, 0, 0}));
  const std::string node = number(1, zigzag(5)) + bytes(2, packed({5})) + bytes(3, packed({6})) +
                           number(8, zigzag(437303000)) + number(9, zigzag(74202000));
  // A way's id is a plain number where the node's is zigzag coded. Keys and values are parallel
  // lists, so key 1 pairs with value 2 and key 3 with value 4.
  const std::string way =
      number(1, 10) + bytes(2, packed({way_key, 3})) + bytes(3, packed({2, 4})) + bytes(8, deltas({1, 2, 3, 1}));
  const std::string bare_way = number(1, 11) + bytes(8, deltas({1, 3}));
  const std::string relation = number(1, 20) + bytes(2, packed({7})) + bytes(3, packed({8})) +
                               bytes(8, packed({9, 9})) + bytes(9, deltas({10, 11})) +
                               bytes(10, packed({member_type, 1}));
  // The string table has to stay in front, since the zero byte test swaps it as a prefix. Each
  // field 2 is a group of its own, and the granularity of 100 nanodegrees in field 17 fits the
  // units of the coordinates.
  return string_table(kStrings) + bytes(2, bytes(2, dense)) + bytes(2, bytes(1, node)) +
         bytes(2, bytes(3, way) + bytes(3, bare_way)) + bytes(2, bytes(4, relation)) + number(17, 100);
}

bool decode(const std::string& file, std::vector<osmium::memory::Buffer>& out, std::string& err, unsigned threads = 0) {
  mapc::PbfHeader header;
  return mapc::decode_osm_pbf(ByteSpan(reinterpret_cast<const uint8_t*>(file.data()), file.size()), out, header, err,
                              threads);
}

std::string write(const std::string& name, const std::string& bytes) {
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before the path is returned. An existing file of that name is overwritten.
  const std::string path = scratch(name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(OsmPbf, ReadsWhatLibosmiumReads) {
  const std::string path = write("sample.osm.pbf", pbf_file(kHeader, {sample_block(), sample_block()}));
  std::vector<osmium::memory::Buffer> own, lib;
  std::string err;
  mapc::PbfHeader header;
  ASSERT_TRUE(mapc::read_osm_pbf(path, own, header, err)) << err;
  EXPECT_EQ(header.replication_timestamp, "2023-11-14T22:13:20Z");
  ASSERT_TRUE(mapc_test::read_with_libosmium(path, lib, err)) << err;
  EXPECT_EQ(dump(own, false), dump(lib, false));
  // Two dumps that both lack the tags would also be equal, so one known tag is looked for.
  EXPECT_NE(dump(own, false).find("[name=Rue Grimaldi]"), std::string::npos);
  // The extracts, on one thread and on several.
  for (const char* rel : {"osm/monaco.osm.pbf", "traces/andorra.osm.pbf"}) {
    if (!navi_test::shared_data_present(rel)) continue;
    SCOPED_TRACE(rel);
    const std::string file = read_all(navi_test::shared_data_path(rel));
    // The reader appends to the vector, so the sample's objects must go first.
    lib.clear();
    ASSERT_TRUE(mapc_test::read_with_libosmium(navi_test::shared_data_path(rel), lib, err)) << err;
    const std::string expected = dump(lib, false);
    for (unsigned threads : {1u, 4u}) {
      own.clear();
      ASSERT_TRUE(decode(file, own, err, threads)) << err;
      // Compared as a bool so that a failure does not print both dumps of a whole extract.
      EXPECT_TRUE(dump(own, false) == expected) << threads << " threads";
    }
  }
  fs::remove_all(scratch("x").parent_path());
}

// Each case is refused by both decoders, the own one with a message naming
// the fault.
TEST(OsmPbf, RefusesWhatLibosmiumRefuses) {
  const std::string good = pbf_file(kHeader, {sample_block()});
  std::string bad_zlib = pbf_file(kHeader, {});
  {
    const std::string blob = number(2, 1000) + bytes(3, "not zlib at all");
    const std::string h = bytes(1, "OSMData") + number(3, blob.size());
    // One byte holds the size here, as the header is only 11 bytes long.
    bad_zlib += std::string{0, 0, 0, static_cast<char>(h.size())} + h + blob;
  }
  std::string huge_header = good;
  // The second of the four size bytes counts 65536 each, so 0x7F adds 8323072 to the true size.
  huge_header[1] = 0x7F;  // a blob header size of about 8 MB
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"empty", "", "no PBF header"},
      {"cut inside a blob", good.substr(0, good.size() - 5), "cut short"},
      {"cut inside a blob header", good.substr(0, 2), "cut short"},
      {"a blob header over its limit", huge_header, "size limit"},
      {"data blobs of the wrong type", pbf_file(kHeader, {sample_block()}, "OSMHeader"), "unexpected type"},
      {"a blob that does not inflate", bad_zlib, "inflate"},
      {"a key outside the string table", pbf_file(kHeader, {sample_block(99)}), "string index"},
      {"a member type 3", pbf_file(kHeader, {sample_block(1, 3)}), "member type"},
      {"dense nodes short of latitudes", pbf_file(kHeader, {sample_block(1, 1, 3)}), "fewer coordinates"},
      {"an unknown required feature", pbf_file(kHeader + bytes(4, "Teleportation"), {}), "Teleportation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<osmium::memory::Buffer> out;
    std::string err;
    EXPECT_FALSE(decode(c.file, out, err));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    std::string lib_err;
    out.clear();
    const bool lib_read = mapc_test::read_with_libosmium(write("case.osm.pbf", c.file), out, lib_err);
    // libosmium takes an empty file for one without objects.
    if (!c.file.empty()) {
      EXPECT_FALSE(lib_read) << "libosmium reads it";
    }
  }
  fs::remove_all(scratch("x").parent_path());
}

// A zero byte inside a key, value or role would split the text the object
// keeps terminated: the file is refused, on one thread and on several.
TEST(OsmPbf, RefusesAStringWithAZeroByte) {
  const struct {
    std::size_t index;  // in kStrings: a tag value, a role
    // The lengths are given explicitly because a plain literal would end at its first zero byte.
    std::string text;
  } cases[] = {{4, std::string("Rue\0Grimaldi", 12)}, {4, std::string("\0", 1)}, {9, std::string("ou\0ter", 6)}};
  for (const auto& c : cases) {
    std::vector<std::string> strings = kStrings;
    strings[c.index] = c.text;
    std::string block = sample_block();
    const std::string table = string_table(kStrings);
    ASSERT_EQ(block.compare(0, table.size(), table), 0);
    // Only the table is exchanged; the objects refer to strings by index, so they stay valid
    // although the lengths differ.
    block = string_table(strings) + block.substr(table.size());
    for (unsigned threads : {1u, 3u}) {
      std::vector<osmium::memory::Buffer> out;
      std::string err;
      EXPECT_FALSE(decode(pbf_file(kHeader, {block}), out, err, threads)) << threads << " threads";
      EXPECT_NE(err.find("zero byte"), std::string::npos) << err;
    }
  }
}

TEST(OsmPbf, ExtractsCompileToTheSameSetThroughEitherDecoder) {
  std::size_t compared = 0;
  for (const char* rel : {"osm/monaco.osm.pbf", "traces/andorra.osm.pbf"}) {
    if (!navi_test::shared_data_present(rel)) continue;
    SCOPED_TRACE(rel);
    std::map<std::string, std::string> sets[2];
    for (int k = 0; k < 2; ++k)
      ASSERT_TRUE(mapc_test::compiled_files(navi_test::shared_data_path(rel),
                                            k == 0 ? mapc::SourceDecoder::own : mapc::SourceDecoder::libosmium,
                                            scratch(k == 0 ? "own_set" : "lib_set"), sets[k]));
    // Guards against two nearly empty sets passing as equal.
    ASSERT_GT(sets[0].size(), 10u);
    // The count comes first so that a missing name is not inserted by the lookup, which would
    // spoil the size comparison below. That comparison catches files found only in the second set.
    for (const auto& [name, content] : sets[0]) EXPECT_TRUE(sets[1].count(name) && sets[1][name] == content) << name;
    EXPECT_EQ(sets[0].size(), sets[1].size());
    ++compared;
  }
  if (compared == 0) GTEST_SKIP() << "no PBF extract in the shared data";
  fs::remove_all(scratch("x").parent_path());
}
