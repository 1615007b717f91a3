// Sources whose objects are out of order (ways before their nodes, ids falling,
// relations first, an object listed twice) compile to the same data set as the
// same objects in order; the newest copy of an object is the one kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <osmium/io/any_output.hpp>
#include <osmium/osm/object.hpp>

#include "mapc/osm_reader.h"
#include "mapc/source_order.h"
#include "osm_objects.h"
#include "support/shared_data.h"

namespace fs = std::filesystem;

namespace {

// Owns one folder per process for the length of a test. The destructor removes it even when an
// ASSERT returns early, so paths handed out by write are valid only while the object lives.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("mapc_order_" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  // The name may contain folders, which are created first. The stream is a temporary that closes
  // at the end of its statement, so the text is on disk before the path is returned.
  std::string write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

std::string doc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n" + body + "</osm>\n";
}

// Nodes 1 to 4 are the corners of a rectangle and node 5 lies north of node 4. The ways and the
// relation below refer to these ids, so the pieces can be joined in any order by doc.
const char* const kNodes = R"(  <node id="1" lat="43.700" lon="7.400"/>
  <node id="2" lat="43.700" lon="7.404"/>
  <node id="3" lat="43.704" lon="7.404"/>
  <node id="4" lat="43.704" lon="7.400"/>
  <node id="5" lat="43.708" lon="7.400"/>
)";
const char* const kWay10 = R"(  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/><tag k="name" v="Low"/></way>
)";
const char* const kWay11 = R"(  <way id="11"><nd ref="4"/><nd ref="5"/><tag k="highway" v="tertiary"/><tag k="name" v="High"/></way>
)";
// A closed ring without tags: it starts and ends at node 1 and counts as neither road nor area by
// itself. It becomes an area only through the relation that names it as outer way.
const char* const kWay12 = R"(  <way id="12"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/></way>
)";
const char* const kRelation = R"(  <relation id="20"><member type="way" ref="12" role="outer"/>
    <tag k="type" v="multipolygon"/><tag k="landuse" v="grass"/></relation>
)";

// The roads of a model by source way: name and points.
std::map<int64_t, std::string> roads_of(const mapc::MapModel& m) {
  // Keyed by way id, so two models compare equal whatever order their roads were stored in.
  std::map<int64_t, std::string> out;
  for (const mapc::Road& r : m.roads) {
    std::string s;
    // Keeps the low byte of each unit, which is enough for the ASCII names used in this test.
    for (const char16_t c : r.name) s += static_cast<char>(c);
    for (const mapc::MapPoint& p : r.points) s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    out[r.source_id] = s;
  }
  return out;
}

bool read(const std::string& path, mapc::MapModel& model, std::string& err) {
  mapc::OsmReadStats stats;
  return mapc::read_osm(path, model, stats, err);
}

}  // namespace

TEST(SourceOrder, ObjectsInAnyOrderReadAsInOrder) {
  Scratch s;
  mapc::MapModel sorted;
  std::string err;
  // The ordered document is the yardstick: ways 10 and 11 give two roads, way 12 with relation 20
  // one area. These counts are asserted first, so that the comparisons below cannot pass on empty
  // models.
  ASSERT_TRUE(read(s.write("sorted/a.osm", doc(std::string(kNodes) + kWay10 + kWay11 + kWay12 + kRelation)), sorted,
                   err))
      << err;
  ASSERT_EQ(sorted.roads.size(), 2u);
  ASSERT_EQ(sorted.areas.size(), 1u);
  const struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"way ids falling", std::string(kNodes) + kWay12 + kWay11 + kWay10 + kRelation},
      {"ways before their nodes", std::string(kWay11) + kWay10 + kWay12 + kNodes + kRelation},
      {"the relation first", std::string(kRelation) + kWay10 + kNodes + kWay12 + kWay11},
      {"node ids falling",
       std::string(R"(  <node id="5" lat="43.708" lon="7.400"/>
  <node id="3" lat="43.704" lon="7.404"/>
  <node id="4" lat="43.704" lon="7.400"/>
  <node id="2" lat="43.700" lon="7.404"/>
  <node id="1" lat="43.700" lon="7.400"/>
)") + kWay10 + kWay11 + kWay12 + kRelation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mapc::MapModel m;
    ASSERT_TRUE(read(s.write(std::string("shuffled/") + c.name + "/a.osm", doc(c.body)), m, err)) << err;
    EXPECT_EQ(roads_of(m), roads_of(sorted));
    // Areas are compared by number only, while roads must match in name and in each coordinate.
    EXPECT_EQ(m.areas.size(), sorted.areas.size());
  }
}

TEST(SourceOrder, TheNewestCopyOfAnObjectIsKept) {
  Scratch s;
  const std::string older =
      R"(  <way id="11" version="1"><nd ref="4"/><nd ref="5"/><tag k="highway" v="tertiary"/><tag k="name" v="Old"/></way>
)";
  const std::string newer =
      R"(  <way id="11" version="2"><nd ref="4"/><nd ref="5"/><tag k="highway" v="tertiary"/><tag k="name" v="New"/></way>
)";
  // The newer copy comes last in one document and first in the other, with way 10 between the
  // copies. A reader that simply kept the first or the last copy would give "Old" for one of them,
  // so the version number has to decide.
  for (const std::string& body : {std::string(kNodes) + older + kWay10 + newer, std::string(kNodes) + newer + kWay10 + older}) {
    mapc::MapModel m;
    std::string err;
    ASSERT_TRUE(read(s.write("twice/a.osm", doc(body)), m, err)) << err;
    const auto roads = roads_of(m);
    ASSERT_EQ(roads.size(), 2u);
    // roads_of puts the name in front of the points, so the first three letters tell the copies
    // apart.
    EXPECT_EQ(roads.at(11).substr(0, 3), "New");
  }
}

TEST(SourceOrder, OrderCheckAndSortFollowLibosmium) {
  // Ids 0 first, negative ids by magnitude, then positive ones; nodes, ways, relations.
  Scratch s;
  // Both ways precede nodes they use, the node ids are mixed, and the relation stands before the
  // last way. That makes six objects and no repeated id within a type.
  const std::string path = s.write("ids/a.osm", doc(R"(  <way id="-2"><nd ref="-1"/><nd ref="7"/></way>
  <node id="7" lat="1" lon="1"/>
  <node id="-3" lat="1" lon="1"/>
  <node id="-1" lat="1" lon="1"/>
  <relation id="5"/>
  <way id="4"><nd ref="7"/><nd ref="-1"/></way>
)"));
  std::vector<osmium::memory::Buffer> buffers;
  std::string err;
  ASSERT_TRUE(mapc_test::read_with_libosmium(path, buffers, err)) << err;
  EXPECT_FALSE(mapc::source_in_order(buffers));
  // Sorts in place: the same buffers are checked for order before and after, and then walked to
  // list what they hold.
  const mapc::SourceSortStats st = mapc::sort_source(buffers);
  EXPECT_EQ(st.objects, 6u);
  EXPECT_EQ(st.duplicates, 0u);
  EXPECT_TRUE(mapc::source_in_order(buffers));
  std::vector<std::string> order;
  for (const auto& b : buffers)
    for (const auto& o : b.select<osmium::OSMObject>())
      order.push_back(std::string(osmium::item_type_to_name(o.type())) + std::to_string(o.id()));
  // Node -1 comes before node -3 although -3 is the smaller number, because negative ids go by
  // magnitude. Node 7 follows them as a positive id.
  EXPECT_EQ(order, (std::vector<std::string>{"node-1", "node-3", "node7", "way-2", "way4", "relation5"}));
}

TEST(SourceOrder, AShuffledRealExtractCompilesToTheSameDataSet) {
  const std::string rel = "traces/andorra.osm.pbf";
  NAVI_REQUIRE_SHARED_DATA(rel);
  Scratch s;
  std::vector<osmium::memory::Buffer> buffers;
  std::string err;
  ASSERT_TRUE(mapc_test::read_with_libosmium(navi_test::shared_data_path(rel), buffers, err)) << err;
  // These pointers lead into the buffers, which must stay alive and unchanged until both files are
  // written.
  std::vector<const osmium::OSMObject*> objects;
  for (const auto& b : buffers)
    for (const auto& o : b.select<osmium::OSMObject>()) objects.push_back(&o);
  // The same objects as XML, once in order and once backwards (relations,
  // then ways, then nodes, each by falling id).
  const auto write = [&](const fs::path& path, bool backwards) {
    fs::create_directories(path.parent_path());
    osmium::io::Writer writer{osmium::io::File{path.string(), "osm"}};
    // Starts at one mebibyte and grows as needed; a buffer of fixed size would throw once the
    // extract no longer fitted.
    osmium::memory::Buffer out{std::size_t{1} << 20, osmium::memory::Buffer::auto_grow::yes};
    const auto add = [&](const osmium::OSMObject* o) {
      // An added item becomes part of the buffer's readable content only when it is committed.
      out.add_item(*o);
      out.commit();
    };
    if (backwards)
      std::for_each(objects.rbegin(), objects.rend(), add);
    else
      std::for_each(objects.begin(), objects.end(), add);
    writer(std::move(out));
    // Closing explicitly finishes the file before it is compiled and lets a write error surface as
    // an exception, which the writer's destructor would swallow.
    writer.close();
  };
  // The two files share a name and differ only in folder, since the file name goes into the
  // version text of the data set and would otherwise make the output differ.
  const fs::path in_order = s.dir / "in_order" / "andorra.osm";
  const fs::path backwards = s.dir / "backwards" / "andorra.osm";
  write(in_order, false);
  write(backwards, true);
  std::map<std::string, std::string> a, b;
  ASSERT_TRUE(mapc_test::compiled_files(in_order.string(), mapc::SourceDecoder::own, s.dir / "set_a", a));
  ASSERT_TRUE(mapc_test::compiled_files(backwards.string(), mapc::SourceDecoder::own, s.dir / "set_b", b));
  // Two empty results would also be equal, so the comparison needs at least one file.
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  // With equal counts, finding each name of the first set in the second proves that both hold the
  // same files. The count test comes first because at throws on a name that is absent.
  for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name << " differs";
}
