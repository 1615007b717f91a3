// The order of a source's objects. libosmium's location and relation handlers
// need nodes, then ways, then relations, each by rising id (negative ids first,
// as libosmium orders them) and no id twice; many exported extracts come in
// another order. Their objects are in memory anyway, so they are sorted there.
#pragma once

#include <cstddef>
#include <osmium/memory/buffer.hpp>
#include <vector>

namespace mapc {

// Whether the objects of the buffers are in that order.
bool source_in_order(const std::vector<osmium::memory::Buffer>& buffers);

struct SourceSortStats {
  std::size_t objects = 0;     // objects kept
  std::size_t duplicates = 0;  // older copies of an object dropped
};

// Puts the objects in that order, into new buffers that replace the old. Of
// several copies of one object (type and id) the highest version is kept, the
// later one in the source on a tie.
SourceSortStats sort_source(std::vector<osmium::memory::Buffer>& buffers);

}  // namespace mapc
