// The reader's store of decoded source buffers: what it keeps in memory and
// what it spills into its scratch folder come back the same and in order, a
// walk over the relations sees only the buffers that hold some, the order
// check sees ids falling, and the scratch folder goes with its object.
#include "mapc/source_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <osmium/builder/attr.hpp>
#include <vector>

#include "osm_objects.h"

namespace fs = std::filesystem;
using namespace osmium::builder::attr;  // NOLINT(google-build-using-namespace)

namespace {

// Nodes 1..n in buffers of `per` nodes, then one way and one relation buffer.
std::vector<osmium::memory::Buffer> source(int n, int per, bool falling = false) {
  std::vector<osmium::memory::Buffer> out;
  for (int first = 1; first <= n; first += per) {
    osmium::memory::Buffer b{4096, osmium::memory::Buffer::auto_grow::yes};
    for (int i = first; i < first + per && i <= n; ++i) {
      const int id = falling && i == n ? 1 : i;
      osmium::builder::add_node(b, _id(id), _location(7.4 + i * 1e-4, 43.7), _tag("note", std::to_string(i)));
    }
    out.push_back(std::move(b));
  }
  osmium::memory::Buffer w{4096, osmium::memory::Buffer::auto_grow::yes};
  osmium::builder::add_way(w, _id(10), _nodes({1, 2, 3}), _tag("highway", "residential"));
  out.push_back(std::move(w));
  osmium::memory::Buffer r{4096, osmium::memory::Buffer::auto_grow::yes};
  osmium::builder::add_relation(r, _id(20), _member(osmium::item_type::way, 10, "outer"), _tag("type", "multipolygon"));
  out.push_back(std::move(r));
  return out;
}

std::vector<osmium::memory::Buffer> copies(const std::vector<osmium::memory::Buffer>& in) {
  std::vector<osmium::memory::Buffer> out;
  for (const auto& b : in) {
    osmium::memory::Buffer c{std::max<std::size_t>(b.committed(), 64), osmium::memory::Buffer::auto_grow::yes};
    c.add_buffer(b);
    c.commit();
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

TEST(SourceStore, GivesBackWhatItKeptAndSpilled) {
  const fs::path scratch_dir = fs::temp_directory_path() / ("mapc_store_" + std::to_string(::getpid()));
  fs::remove_all(scratch_dir);
  const std::vector<osmium::memory::Buffer> in = source(500, 60);
  const std::string want = mapc_test::dump(in);
  struct Case {
    std::size_t held;
    bool spills;
  } cases[] = {{SIZE_MAX, false}, {3 * 4096 + 4096, true}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    {
      mapc::ScratchFolder scratch(scratch_dir.string());
      mapc::SourceStore store(c.held, &scratch);
      for (auto& b : copies(in)) store.add(std::move(b));
      EXPECT_TRUE(store.in_order());
      EXPECT_EQ(store.buffers(), in.size());
      EXPECT_EQ(store.spilled_buffers() > 0, c.spills);
      EXPECT_EQ(fs::exists(scratch_dir), c.spills);
      std::size_t relation_buffers = 0;
      store.walk(true, false, [&](osmium::memory::Buffer& b) {
        ++relation_buffers;
        EXPECT_EQ(b.select<osmium::Relation>().size(), 1u);
      });
      EXPECT_EQ(relation_buffers, 1u);
      std::vector<osmium::memory::Buffer> seen;
      store.walk(false, true, [&](osmium::memory::Buffer& b) {
        seen.emplace_back(std::max<std::size_t>(b.committed(), 64), osmium::memory::Buffer::auto_grow::yes);
        seen.back().add_buffer(b);
        seen.back().commit();
      });
      EXPECT_EQ(mapc_test::dump(seen), want);
      EXPECT_EQ(store.buffers(), 0u);
    }
    EXPECT_FALSE(fs::exists(scratch_dir));
  }
}

TEST(SourceStore, SeesIdsFallAndHandsAllBack) {
  const fs::path scratch_dir = fs::temp_directory_path() / ("mapc_store_fall_" + std::to_string(::getpid()));
  mapc::ScratchFolder scratch(scratch_dir.string());
  mapc::SourceStore store(0, &scratch);
  const std::vector<osmium::memory::Buffer> in = source(100, 30, true);
  for (auto& b : copies(in)) store.add(std::move(b));
  EXPECT_FALSE(store.in_order());
  EXPECT_EQ(mapc_test::dump(store.take_all()), mapc_test::dump(in));
  EXPECT_EQ(store.buffers(), 0u);
  // With no scratch folder to spill into, the store says so.
  mapc::ScratchFolder none;
  mapc::SourceStore nowhere(0, &none);
  std::vector<osmium::memory::Buffer> more = copies(in);
  EXPECT_THROW(nowhere.add(std::move(more.front())), std::runtime_error);
}
