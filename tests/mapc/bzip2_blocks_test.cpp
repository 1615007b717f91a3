// The bzip2 block splitter: the blocks of a stream decode on their own to the
// bytes of the whole, streams it cannot split are left to the in-order
// decoder, a damaged block is reported, and a damaged file read as OSM XML
// gives the in-order decoder's message.
#include "mapc/bzip2_blocks.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapc/osm_xml_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostOut = 1 << 24;

// Text of OSM-like lines, the kind of data the compiler reads.
std::vector<uint8_t> sample_text(std::size_t size) {
  std::string s = "<osm version=\"0.6\">\n";
  for (unsigned i = 0; s.size() < size; ++i)
    s += "  <node id=\"" + std::to_string(i * 7919u % 100003u) + "\" lat=\"22.38" + std::to_string(i % 997) +
         "\" lon=\"114.1" + std::to_string(i * 31u % 1009u) + "\"/>\n";
  s.resize(size);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// bzip2 of `text` in blocks of 100 kB.
std::vector<uint8_t> compress(const std::vector<uint8_t>& text) {
  std::vector<uint8_t> out(text.size() + text.size() / 100 + 600);
  unsigned size = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(text.data())),
                                     static_cast<unsigned>(text.size()), 1, 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

ByteSpan span_of(const std::vector<uint8_t>& v) { return ByteSpan(v.data(), v.size()); }

}  // namespace

TEST(Bzip2Blocks, BlocksDecodeToTheWholeStream) {
  const std::vector<uint8_t> text = sample_text(450000);
  const std::vector<uint8_t> packed = compress(text);
  mapc::Bzip2Layout layout;
  ASSERT_TRUE(mapc::find_bzip2_blocks(span_of(packed), layout));
  EXPECT_EQ(layout.level, '1');
  ASSERT_GE(layout.blocks.size(), 4u);
  // Every block on its own, then all of them on one and on several threads.
  std::vector<uint8_t> joined;
  for (std::size_t i = 0; i < layout.blocks.size(); ++i) {
    const std::vector<uint8_t> stream = mapc::bzip2_block_stream(span_of(packed), layout, i);
    ASSERT_TRUE(mapc::bzip2_decompress_stream(span_of(stream), joined, kMostOut)) << "block " << i;
  }
  EXPECT_TRUE(joined == text);
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    mapc::Bzip2BlockDecoder decoder(span_of(packed), layout, threads);
    std::vector<uint8_t> out;
    std::size_t blocks = 0;
    while (decoder.next(out)) ++blocks;
    EXPECT_EQ(blocks, layout.blocks.size());
    EXPECT_TRUE(out == text);
  }
  // A decoder left before its last block stops its threads.
  mapc::Bzip2BlockDecoder early(span_of(packed), layout, 2);
  std::vector<uint8_t> first;
  EXPECT_TRUE(early.next(first));
}

TEST(Bzip2Blocks, LeavesWhatItCannotSplitToTheInOrderDecoder) {
  const std::vector<uint8_t> packed = compress(sample_text(250000));
  const std::vector<uint8_t> other = compress(sample_text(1000));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut short", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2)});
  cases.push_back({"cut in its combined CRC", std::vector<uint8_t>(packed.begin(), packed.end() - 2)});
  std::vector<uint8_t> two = packed;
  two.insert(two.end(), other.begin(), other.end());
  cases.push_back({"two streams", two});
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0);
  cases.push_back({"a byte after the stream", trailing});
  std::vector<uint8_t> crc = packed;
  crc[crc.size() - 2] ^= 0x10;
  cases.push_back({"a combined CRC that does not match", crc});
  std::vector<uint8_t> header = packed;
  header[3] = '0';
  cases.push_back({"a bad level digit", header});
  cases.push_back({"no bzip2", {'B', 'Z', 'h', '9', ' ', 'n', 'o'}});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    mapc::Bzip2Layout layout;
    EXPECT_FALSE(mapc::find_bzip2_blocks(span_of(c.bytes), layout)) << c.what;
  }
}

TEST(Bzip2Blocks, ReportsADamagedBlock) {
  const std::vector<uint8_t> text = sample_text(450000);
  std::vector<uint8_t> packed = compress(text);
  mapc::Bzip2Layout layout;
  ASSERT_TRUE(mapc::find_bzip2_blocks(span_of(packed), layout));
  ASSERT_GE(layout.blocks.size(), 3u);
  // A byte in the middle of the second block's data.
  const std::size_t at = static_cast<std::size_t>((layout.blocks[1] + layout.blocks[2]) / 16);
  packed[at] ^= 0x5A;
  ASSERT_TRUE(mapc::find_bzip2_blocks(span_of(packed), layout));
  {
    mapc::Bzip2BlockDecoder decoder(span_of(packed), layout, 4);
    std::vector<uint8_t> out;
    EXPECT_TRUE(decoder.next(out));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), text.begin()));
    EXPECT_THROW(decoder.next(out), mapc::Bzip2BlockError);
  }
  // Read as OSM XML, the file gives the in-order decoder's error.
  const fs::path dir = fs::temp_directory_path() / ("mapc_bzip2_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "damaged.osm.bz2").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  std::vector<osmium::memory::Buffer> buffers;
  std::string err;
  EXPECT_FALSE(mapc::read_osm_xml(path, true, buffers, err));
  EXPECT_NE(err.find("damaged"), std::string::npos) << err;
  fs::remove_all(dir);
}
