/*
 * Checks whether objects already stand in sorted order, and otherwise rebuilds them into one
 * sorted buffer. Both paths rest on the same strict comparison of type and id, so a repeated
 * object counts as out of order in the check and as a duplicate in the sort. Sorting moves only
 * pointers; the objects kept are copied once, at the end.
 */
#include "mapc/source_order.h"

#include <algorithm>
#include <osmium/osm/object.hpp>
#include <osmium/osm/object_comparisons.hpp>

namespace mapc {

namespace {

struct Entry {
  const osmium::OSMObject* object;
  std::size_t position;  // in the source
};

// Type, then id in libosmium's order (0, negative ids by magnitude, positive ids).
bool before(const osmium::OSMObject& a, const osmium::OSMObject& b) {
  if (a.type() != b.type()) return a.type() < b.type();
  return osmium::id_order{}(a.id(), b.id());
}

}  // namespace

bool source_in_order(const std::vector<osmium::memory::Buffer>& buffers) {
  const osmium::OSMObject* last = nullptr;
  for (const auto& b : buffers)
    for (const auto& o : b.select<osmium::OSMObject>()) {
      if (last != nullptr && !before(*last, o)) return false;
      last = &o;
    }
  return true;
}

SourceSortStats sort_source(std::vector<osmium::memory::Buffer>& buffers) {
  SourceSortStats stats;
  std::vector<Entry> entries;
  std::size_t bytes = 0;
  for (const auto& b : buffers) {
    bytes += b.committed();
    for (const auto& o : b.select<osmium::OSMObject>()) entries.push_back(Entry{&o, entries.size()});
  }
  // Copies of one object end up together, the one kept last.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (before(*a.object, *b.object)) return true;
    if (before(*b.object, *a.object)) return false;
    if (a.object->version() != b.object->version()) return a.object->version() < b.object->version();
    return a.position < b.position;
  });
  osmium::memory::Buffer sorted{std::max<std::size_t>(bytes, 1024), osmium::memory::Buffer::auto_grow::yes};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const osmium::OSMObject& o = *entries[i].object;
    // In sorted entries, an object not before its successor has the same type and id, so it is the
    // copy to drop. Node 5 in versions 1, 3, 3 counts two duplicates and keeps the last 3.
    if (i + 1 < entries.size() && !before(o, *entries[i + 1].object)) {
      ++stats.duplicates;
      continue;
    }
    sorted.add_item(o);
    sorted.commit();
    ++stats.objects;
  }
  // The entries point into the old buffers, which must therefore live until the last copy is made.
  entries = {};
  buffers.clear();
  buffers.push_back(std::move(sorted));
  return stats;
}

}  // namespace mapc
