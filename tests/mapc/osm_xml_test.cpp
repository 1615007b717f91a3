// The compiler's own OpenStreetMap XML tokenizer reads what libosmium's
// expat-based input reads, object for object and buffer for buffer, fed
// whole or in pieces, refuses what is not well-formed, and the real extracts
// compile to the same data set through either reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <osmium/builder/attr.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/gzip_compression.hpp>
#include <osmium/io/xml_output.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <sstream>

#include "mapc/dataset_writer.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_xml_reader.h"
#include "osm_objects.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;
using mapc_test::compiled_files;
using mapc_test::dump;
using mapc_test::read_with_libosmium;

namespace {

// Gives `name` a path in one directory per process, so concurrent runs keep apart. The same name
// gives the same path each time, which is how later cases overwrite the file of earlier ones.
fs::path scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("mapc_xml_" + std::to_string(::getpid())) / name;
  // Creates the directory but not the file itself, so a name that nobody wrote to is still an
  // absent file. Every call brings the directory back if it was removed, and the cleanup calls use
  // a dummy name just to get at the parent path.
  fs::create_directories(dir.parent_path());
  return dir;
}

// The document fed to the tokenizer in pieces of `piece` bytes.
std::string dump_in_pieces(const std::string& doc, std::size_t piece) {
  // The tokenizer is constructed over this vector, and it is what gets dumped once the tokenizer
  // has finished.
  std::vector<osmium::memory::Buffer> out;
  mapc::OsmXmlTokenizer t(out);
  // Bytes handed over but not yet consumed. A tag split between two pieces can wait here until its
  // remainder is appended.
  std::vector<uint8_t> pending;
  for (std::size_t at = 0; at < doc.size();) {
    const std::size_t n = std::min(piece, doc.size() - at);
    pending.insert(pending.end(), doc.begin() + static_cast<std::ptrdiff_t>(at),
                   doc.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    // `feed` returns how many bytes from the front it used up, and may leave a tail. The last
    // argument is true only for the piece that reaches the end: 7 bytes in pieces of 3 give calls
    // after 3, 6 and 7 bytes, and just the third says so. An empty document never enters the loop.
    const std::size_t used = t.feed(pending.data(), pending.size(), at == doc.size());
    // Dropping exactly the used bytes keeps the unused tail at the front, so the next call sees it
    // followed directly by the new piece. Dropping more would lose input, dropping less would feed
    // it twice.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
  }
  // Comes after the last `feed` and before the dump, so that the dump covers the finished result.
  t.finish();
  return dump(out);
}

}  // namespace

// No expected objects are written down: libosmium's dump of the same file is the expectation, so a
// new case needs only a document that libosmium accepts. Each document is read by the own reader
// from a file, by libosmium from that file, and by the tokenizer from memory in pieces.
TEST(OsmXml, ReadsWhatLibosmiumReads) {
  // Several values sit on a limit. 2106-02-07T06:28:15Z is 4294967295 seconds after 1970, the
  // largest unsigned 32-bit number, and the next case is one second later; 1969-12-31T23:59:59Z is
  // one second before zero. Whatever libosmium makes of these is what the own reader has to give.
  const struct Case {
    const char* name;
    std::string doc;
  } cases[] = {
      {"objects with every attribute",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"t\">\n"
       " <bounds minlat=\"43.7\" minlon=\"7.4\" maxlat=\"43.8\" maxlon=\"7.5\"/>\n"
       " <node id=\"1\" version=\"3\" changeset=\"9\" timestamp=\"2024-05-01T10:20:30Z\" uid=\"7\" user=\"ann\""
       " lat=\"43.7311000\" lon=\"7.4197\" visible=\"true\"><tag k=\"amenity\" v=\"cafe\"/><tag k=\"name\" "
       "v=\"Port\"/></node>\n"
       " <node id=\"2\" lat=\"-0.0000001\" lon=\"-179.9999999\"/>\n"
       " <node id=\"3\"/>\n"
       " <way id=\"10\" version=\"1\"><nd ref=\"1\"/><nd ref=\"2\" lat=\"1.5\" lon=\"2.5\"/><tag k=\"highway\" "
       "v=\"primary\"/></way>\n"
       " <relation id=\"20\"><member type=\"way\" ref=\"10\" role=\"outer\"/><member type=\"node\" ref=\"1\"/>"
       "<member type=\"relation\" ref=\"21\" role=\"sub area\"/><tag k=\"type\" v=\"multipolygon\"/></relation>\n"
       "</osm>\n"},
      {"references and white space in values",
       "<osm version='0.6'><node id='1' lat='1' lon='2'>"
       "<tag k='name' v='Caf&#233; &quot;Mer&quot; &amp; &lt;Co&gt; &apos;x&apos; &#x1F600; &#x4e2d;'/>"
       "<tag k='note' v='a\tb\nc\r\nd\re&#10;f&#13;&#9;'/><tag k = \"spaced\"  v = \"yes\" />"
       "<tag k='' v=''/></node></osm>"},
      {"tags between node refs and members between tags",
       "<osm version=\"0.6\"><way id=\"5\"><tag k=\"a\" v=\"1\"/><nd ref=\"1\"/><tag k=\"b\" v=\"2\"/><nd "
       "ref=\"2\"/></way>"
       "<relation id=\"6\"><tag k=\"a\" v=\"1\"/><member type=\"n\" ref=\"1\" role=\"r\"/><tag k=\"b\" v=\"2\"/>"
       "<bounds/></relation></osm>"},
      {"comments, instructions, a document type and a byte-order mark",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE osm [<!ELEMENT osm ANY>]><!-- one -->\n"
       "<osm version=\"0.6\"><?app data?><!-- <node id=\"9\"/> --><node id=\"1\" lat=\"1\" lon=\"1\">  text  </node>"
       "<unknown a=\"b\"/><changeset id=\"4\"><tag k=\"c\" v=\"d\"/><discussion><comment><text>hi</text></comment>"
       "</discussion></changeset></osm >\n<!-- after -->\n"},
      {"change sections",
       "<osmChange version=\"0.6\"><create><node id=\"-1\" lat=\"1\" lon=\"2\"/></create>"
       "<modify><way id=\"3\"><nd ref=\"-1\"/></way></modify><delete><node id=\"4\"/><relation id=\"5\"/></delete>"
       "</osmChange>"},
      {"a document in ISO-8859-1",
       "<?xml version='1.0' encoding='iso-8859-1'?><osm version=\"0.6\"><node id=\"1\"><tag k=\"name\" "
       "v=\"Caf\xE9 \xA7\"/></node></osm>"},
      {"timestamps at the calendar's edges",
       "<osm version=\"0.6\"><node id=\"1\" timestamp=\"1900-01-01T00:00:00Z\"/>"
       "<node id=\"2\" timestamp=\"1970-01-01T00:00:00Z\"/><node id=\"3\" timestamp=\"2000-02-29T12:00:00Z\"/>"
       "<node id=\"4\" timestamp=\"2023-02-29T23:59:60Z\"/><node id=\"5\" timestamp=\"2100-03-01T00:00:01Z\"/>"
       "<node id=\"6\" timestamp=\"2024-12-31T23:59:59Z\"/><node id=\"7\" timestamp=\"2106-02-07T06:28:15Z\"/>"
       "<node id=\"8\" timestamp=\"2106-02-07T06:28:16Z\"/><node id=\"9\" timestamp=\"1969-12-31T23:59:59Z\"/>"
       "</osm>"},
      {"negative ids and large ones",
       "<osm version=\"0.6\"><node id=\"-12\" lat=\"90\" lon=\"180\"/><node id=\"4294967296123\" lat=\"-90\" "
       "lon=\"-180\"/><way id=\"-3\"><nd ref=\"-12\"/></way></osm>"},
      {"numbers in every form libosmium takes",
       "<osm version=\"0.6\"><node id=\"007\" version=\"4294967294\" changeset=\"0\" uid=\"-1\"/>"
       "<node id=\"999999999999999999\" version=\"+5\" uid=\"4294967294\"/>"
       "<node id=\"1000000000000000000\" changeset=\"00000000000000000012\"/><node id=\"+9\"/>"
       "<way id=\"5\"><nd ref=\"123456789012345678\"/><nd ref=\"1234567890123456789\"/><nd ref=\"+4\"/></way>"
       "<relation id=\"6\"><member type=\"node\" ref=\"0042\" role=\"\"/></relation></osm>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch("case.osm").string();
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before either reader opens it. Binary mode keeps the carriage returns and the bytes
    // above 0x7F as the case spells them.
    std::ofstream(path, std::ios::binary) << c.doc;
    std::vector<osmium::memory::Buffer> own, lib;
    std::string err;
    // `false` goes with an unpacked file; the bzip2 files further down are read with `true`.
    ASSERT_TRUE(mapc::read_osm_xml(path, false, own, err)) << err;
    ASSERT_TRUE(read_with_libosmium(path, lib, err)) << err;
    const std::string expected = dump(lib);
    EXPECT_EQ(dump(own), expected);
    // Pieces of one byte put a break at every position, so also inside the byte-order mark, a CR
    // LF pair, a character reference and the end of a comment. The larger sizes move the breaks
    // around, and with 64 some whole tags arrive together.
    for (std::size_t piece : {1, 2, 3, 7, 64}) EXPECT_EQ(dump_in_pieces(c.doc, piece), expected) << piece;
  }
  fs::remove_all(scratch("x").parent_path());
}

// Both readers must refuse each document, so a case that libosmium accepts fails here too: the own
// reader is not to be stricter than libosmium on these inputs.
TEST(OsmXml, RefusesWhatIsNotWellFormed) {
  // Some cases lie one step beyond a value the test above has accepted: version 4294967295 against
  // 4294967294, uid -2 against -1, and 1899-12-31T23:59:59Z against 1900-01-01T00:00:00Z. Moving a
  // limit in the reader therefore breaks one test or the other.
  const struct Case {
    const char* name;
    std::string doc;
  } cases[] = {
      {"empty", ""},
      {"no element", "<?xml version=\"1.0\"?><!-- nothing -->"},
      {"not closed", "<osm version=\"0.6\"><node id=\"1\"/>"},
      {"cut in a tag", "<osm version=\"0.6\"><node id=\"1\" lat=\"1"},
      {"mismatched end tag", "<osm version=\"0.6\"><node id=\"1\"></way></osm>"},
      {"junk after the document", "<osm version=\"0.6\"/><osm version=\"0.6\"/>"},
      {"text outside the document", "hello<osm version=\"0.6\"/>"},
      {"entity declaration", "<!DOCTYPE osm [<!ENTITY a \"aaaa\">]><osm version=\"0.6\"/>"},
      {"undefined entity", "<osm version=\"0.6\"><node id=\"1\"><tag k=\"a\" v=\"&nbsp;\"/></node></osm>"},
      {"reference to NUL", "<osm version=\"0.6\"><node id=\"1\"><tag k=\"a\" v=\"&#0;\"/></node></osm>"},
      {"less-than in a value", "<osm version=\"0.6\"><node id=\"1\"><tag k=\"a\" v=\"<\"/></node></osm>"},
      {"unquoted value", "<osm version=\"0.6\"><node id=1/></osm>"},
      {"no format version", "<osm/>"},
      {"other format version", "<osm version=\"0.5\"/>"},
      {"other document", "<html version=\"0.6\"/>"},
      {"element inside a tag", "<osm version=\"0.6\"><node id=\"1\"><tag k=\"a\" v=\"b\"><x/></tag></node></osm>"},
      {"unknown member type",
       "<osm version=\"0.6\"><relation id=\"1\"><member type=\"x\" ref=\"1\"/></relation></osm>"},
      {"member without ref", "<osm version=\"0.6\"><relation id=\"1\"><member type=\"way\"/></relation></osm>"},
      {"month 13", "<osm version=\"0.6\"><node id=\"1\" timestamp=\"2024-13-01T00:00:00Z\"/></osm>"},
      {"day 31 of April", "<osm version=\"0.6\"><node id=\"1\" timestamp=\"2024-04-31T00:00:00Z\"/></osm>"},
      {"hour 24", "<osm version=\"0.6\"><node id=\"1\" timestamp=\"2024-04-30T24:00:00Z\"/></osm>"},
      {"year before 1900", "<osm version=\"0.6\"><node id=\"1\" timestamp=\"1899-12-31T23:59:59Z\"/></osm>"},
      {"date only", "<osm version=\"0.6\"><node id=\"1\" timestamp=\"2024-05-01\"/></osm>"},
      {"junk after a timestamp", "<osm version=\"0.6\"><node id=\"1\" timestamp=\"2024-05-01T10:20:30Zx\"/></osm>"},
      {"version 2^32 - 1", "<osm version=\"0.6\"><node id=\"1\" version=\"4294967295\"/></osm>"},
      {"changeset too large", "<osm version=\"0.6\"><node id=\"1\" changeset=\"99999999999999999999\"/></osm>"},
      {"id with junk", "<osm version=\"0.6\"><node id=\"12a\"/></osm>"},
      {"empty id", "<osm version=\"0.6\"><node id=\"\"/></osm>"},
      {"negative uid", "<osm version=\"0.6\"><node id=\"1\" uid=\"-2\"/></osm>"},
      {"ref too large", "<osm version=\"0.6\"><way id=\"1\"><nd ref=\"99999999999999999999\"/></way></osm>"},
      {"bad coordinate", "<osm version=\"0.6\"><node id=\"1\" lat=\"1x\" lon=\"2\"/></osm>"},
      {"key too long",
       "<osm version=\"0.6\"><node id=\"1\"><tag k=\"" + std::string(2000, 'k') + "\" v=\"1\"/></node></osm>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch("bad.osm").string();
    std::ofstream(path, std::ios::binary) << c.doc;
    std::vector<osmium::memory::Buffer> own, lib;
    std::string err, lib_err;
    EXPECT_FALSE(mapc::read_osm_xml(path, false, own, err));
    // The message has to name the file, whatever the reason for the refusal.
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_FALSE(read_with_libosmium(path, lib, lib_err)) << "libosmium reads it too";
  }
  // A document in UTF-16 (which no OpenStreetMap tool writes) is refused
  // with its encoding named.
  std::vector<osmium::memory::Buffer> out;
  std::string err;
  const std::string utf16 = scratch("utf16.osm").string();
  // The bytes written are plain ASCII and just the declaration says UTF-16, so the refusal has to
  // come from the declared name, not from the look of the bytes.
  std::ofstream(utf16, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-16\"?><osm version=\"0.6\"/>";
  EXPECT_FALSE(mapc::read_osm_xml(utf16, false, out, err));
  EXPECT_NE(err.find("UTF-16"), std::string::npos) << err;
  // A bzip2 stream cut short, and bytes that are no bzip2 at all.
  if (navi_test::shared_data_present("osm/shatin.osm.bz2")) {
    std::ifstream in(navi_test::shared_data_path("osm/shatin.osm.bz2"), std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = scratch("cut.osm.bz2").string();
    // The first half keeps the valid start of the bzip2 stream and loses its end, so this
    // exercises running out of input, not a bad header.
    std::ofstream(path, std::ios::binary) << all.substr(0, all.size() / 2);
    EXPECT_FALSE(mapc::read_osm_xml(path, true, out, err));
    EXPECT_NE(err.find("cut short"), std::string::npos) << err;
  }
  const std::string path = scratch("noise.osm.bz2").string();
  // Starts with the signature of a bzip2 stream, so looking at the first four bytes alone would
  // not reveal the noise.
  std::ofstream(path, std::ios::binary) << "BZh9 not really";
  EXPECT_FALSE(mapc::read_osm_xml(path, true, out, err));
  // A gzip member cut short, and bytes that are no gzip at all.
  {
    const std::string gz = scratch("cut.osm.gz").string();
    {
      osmium::io::Writer writer{osmium::io::File{gz}, osmium::io::Header{}};
      // The buffer must be able to grow, as 2000 nodes do not fit into the initial 1024 bytes.
      osmium::memory::Buffer b{1024, osmium::memory::Buffer::auto_grow::yes};
      for (int i = 1; i <= 2000; ++i)
        osmium::builder::add_node(b, osmium::builder::attr::_id(i), osmium::builder::attr::_location(7.4, 43.7));
      writer(std::move(b));
      // Closing completes the gzip member on disk; the read of the whole file below depends on it.
      writer.close();
    }
    std::vector<osmium::memory::Buffer> whole;
    // Reading the intact file first shows that the later failure comes from the cut and not from
    // how the file was made.
    ASSERT_TRUE(mapc::read_osm_xml(gz, mapc::XmlPacking::gzip, whole, err)) << err;
    std::ifstream in(gz, std::ios::binary);
    // The whole file is copied into memory before the next statement truncates that same path.
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(gz, std::ios::binary | std::ios::trunc) << all.substr(0, all.size() / 2);
    out.clear();
    EXPECT_FALSE(mapc::read_osm_xml(gz, mapc::XmlPacking::gzip, out, err));
    EXPECT_NE(err.find("cut short"), std::string::npos) << err;
    // The two gzip signature bytes are followed by a space where the compression method belongs;
    // gzip defines only method 8, deflate. The space also ends the hex escape, which would
    // otherwise swallow following hex digits.
    std::ofstream(gz, std::ios::binary | std::ios::trunc) << "\x1f\x8b not really";
    EXPECT_FALSE(mapc::read_osm_xml(gz, mapc::XmlPacking::gzip, out, err));
    EXPECT_NE(err.find("gzip"), std::string::npos) << err;
  }
  // `scratch` creates only the directory, so this file does not exist and opening it has to fail.
  EXPECT_FALSE(mapc::read_osm_xml(scratch("absent.osm").string(), false, out, err));
  fs::remove_all(scratch("x").parent_path());
}

// Sha Tin as it comes (.bz2), Monaco and Andorra written out as XML by
// libosmium (escaped names, every attribute; plain, gzipped and bzipped): the
// own reader and libosmium's give the same objects, and the compiled sets are
// the same bytes.
TEST(OsmXml, ExtractsCompileToTheSameSetThroughEitherReader) {
  struct Source {
    const char* rel;
    const char* xml;  // the XML file the test writes, or nullptr to read rel as it is
  } sources[] = {{"osm/shatin.osm.bz2", nullptr},
                 {"osm/monaco.osm.pbf", "monaco.osm"},
                 {"osm/monaco.osm.pbf", "monaco.osm.gz"},
                 {"traces/andorra.osm.pbf", "andorra.osm.bz2"}};
  // Counts the sources really compared. Absent extracts are passed over one by one, and the test
  // is skipped only when none was there.
  std::size_t compared = 0;
  for (const Source& s : sources) {
    if (!navi_test::shared_data_present(s.rel)) continue;
    SCOPED_TRACE(s.rel);
    std::string path = navi_test::shared_data_path(s.rel);
    if (s.xml != nullptr) {
      const std::string xml = scratch(s.xml).string();
      // libosmium's writer does not overwrite an existing file unless told to, so a leftover has
      // to go first.
      fs::remove(xml);
      osmium::io::Reader reader{osmium::io::File{path}};
      // The output format and packing follow from the file name: .osm is plain XML, .osm.gz
      // gzipped and .osm.bz2 bzipped.
      osmium::io::Writer writer{osmium::io::File{xml}, reader.header()};
      while (osmium::memory::Buffer b = reader.read()) writer(std::move(b));
      // Closing writes out what is still queued and reports late errors, so it must precede
      // reading the file back.
      writer.close();
      reader.close();
      path = xml;
    }
    // Captures `path` by reference and is called after the switch to the written file, so it
    // judges the file that will be read: monaco.osm.gz gives gzip although its source is a .pbf.
    const auto ends = [&](const char* tail) {
      const std::size_t n = std::strlen(tail);
      return path.size() > n && path.compare(path.size() - n, n, tail) == 0;
    };
    const mapc::XmlPacking packing =
        ends(".bz2") ? mapc::XmlPacking::bzip2 : ends(".gz") ? mapc::XmlPacking::gzip : mapc::XmlPacking::none;
    std::vector<osmium::memory::Buffer> own, lib;
    std::string err;
    ASSERT_TRUE(mapc::read_osm_xml(path, packing, own, err)) << err;
    ASSERT_TRUE(read_with_libosmium(path, lib, err)) << err;
    // If the objects differ the test stops here, since comparing the compiled sets would tell
    // nothing more.
    ASSERT_EQ(dump(own), dump(lib));
    // Index 0 is the set compiled through the own reader, index 1 the one through libosmium, as
    // file name to contents. Both maps start empty for each source.
    std::map<std::string, std::string> sets[2];
    for (int k = 0; k < 2; ++k)
      ASSERT_TRUE(compiled_files(path, k == 0 ? mapc::SourceDecoder::own : mapc::SourceDecoder::libosmium,
                                 scratch(k == 0 ? "own_set" : "lib_set"), sets[k]));
    // Two empty sets would compare equal, so a minimum number of files is required first.
    ASSERT_GT(sets[0].size(), 10u);
    // Covers names and contents in both directions; a file found only in libosmium's set fails
    // here and not in the loop below.
    EXPECT_TRUE(sets[0] == sets[1]);
    // Names the files that differ. The `count` test comes first because `operator[]` would insert
    // an empty entry for a missing name.
    for (const auto& [name, bytes] : sets[0]) EXPECT_TRUE(sets[1].count(name) && sets[1][name] == bytes) << name;
    ++compared;
  }
  // Skipping returns before the cleanup, but with nothing compared `scratch` was never called
  // here, so this test has left no files.
  if (compared == 0) GTEST_SKIP() << "no extract in the shared data";
  fs::remove_all(scratch("x").parent_path());
}
