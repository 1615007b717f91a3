// The way pass's node location index finds what libosmium's sparse index
// finds, for ids ascending across run and slot borders, with gaps and ids
// never set, and for ids set out of order and then sorted.
#include "mapc/node_location_index.h"

#include <gtest/gtest.h>

#include <osmium/index/map/flex_mem.hpp>
#include <random>

namespace {

using Sparse = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;

void expect_same(const mapc::NodeLocationIndex& index, const Sparse& sparse, const std::vector<uint64_t>& probes) {
  for (uint64_t id : probes) {
    EXPECT_EQ(index.get_noexcept(id), sparse.get_noexcept(id)) << id;
  }
}

}  // namespace

TEST(NodeLocationIndex, FindsWhatTheSparseIndexFinds) {
  std::mt19937_64 rng(14);
  std::vector<uint64_t> ids = {1, 255, 256, 257, 65535, 65536, 65537, 131071, 1u << 24, (1ull << 33) + 5};
  for (int i = 0; i < 3000; ++i) ids.push_back(rng() % 300000);
  for (int i = 0; i < 300; ++i) ids.push_back(12000000000ull + rng() % 100000);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<uint64_t> probes = ids;
  for (uint64_t id : ids) probes.insert(probes.end(), {id + 1, id > 0 ? id - 1 : 0, id + 256, id + 65536});
  probes.insert(probes.end(), {0, 1ull << 40, UINT64_MAX});

  for (bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "set out of order" : "set ascending");
    std::vector<uint64_t> order = ids;
    if (shuffled) std::shuffle(order.begin(), order.end(), rng);
    mapc::NodeLocationIndex index;
    Sparse sparse;
    for (uint64_t id : order) {
      const osmium::Location l{static_cast<int32_t>(id % 1800000000), static_cast<int32_t>(id % 900000000)};
      index.set(id, l);
      sparse.set(id, l);
    }
    if (shuffled) {
      index.sort();
      sparse.sort();
    }
    expect_same(index, sparse, probes);
    EXPECT_EQ(index.size(), ids.size());
    EXPECT_THROW(index.get(ids.back() + 1), osmium::not_found);
    // A node set after the look-ups began is found too.
    index.set(ids.back() + 7, osmium::Location{3, 4});
    EXPECT_EQ(index.get(ids.back() + 7), (osmium::Location{3, 4}));
  }
  mapc::NodeLocationIndex empty;
  EXPECT_FALSE(empty.get_noexcept(5).valid());
}
