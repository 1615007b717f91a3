// The tables of a detail file read for a scan: reading them whole and working
// out each block number's entry once keeps a scan linear in the file's blocks
// (finding every block from the start of the tables made it quadratic).
#include "poi/detail_tables.h"

#include <algorithm>

#include "poi/poi_file_layout.h"

namespace L = poi_layout;

namespace poi_detail {
namespace {

// Reads the entries of a table in one read: those that read whole, up to
// `most`.
template <typename Entry, typename ReadEntry>
void read_table(TmqFile* file, int64_t at, int64_t most, int entry_size, ReadEntry read_entry,
                std::vector<uint8_t>* raw, std::vector<Entry>* out) {
  raw->resize(static_cast<size_t>(std::max<int64_t>(most, 0)) * static_cast<size_t>(entry_size));
  const int64_t got = raw->empty() ? 0 : tmq_file_read_at(file, at, raw->data(), std::ssize(*raw));
  const ByteSpan table(raw->data(), static_cast<size_t>(std::max<int64_t>(got, 0)));
  Entry e;
  for (int64_t k = 0; read_entry(table, k * entry_size, &e); ++k) out->push_back(e);
}

// Each listed number is given to the first group that holds it, then its
// entry is looked for in that group alone.
void find_entries(Tables* t) {
  // A run of entries with one number lists it once, and entries already in
  // order are not sorted: a damaged file may repeat one entry for megabytes.
  std::vector<int32_t>& listed = t->listed;
  listed.clear();
  bool in_order = true;
  for (const std::vector<TmqPoiBlockEntry>& entries : t->blocks)
    for (const TmqPoiBlockEntry& be : entries) {
      if (!listed.empty() && be.number == listed.back()) continue;
      in_order = in_order && (listed.empty() || be.number > listed.back());
      listed.push_back(be.number);
    }
  if (!in_order) {
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  }
  std::vector<size_t> owner(listed.size(), t->groups.size());
  Untaken unowned(listed.size());
  for (size_t g = 0; g < t->groups.size(); ++g) {
    const TmqPoiGroupEntry& ge = t->groups[g];
    for (size_t i = unowned.From(ListedFrom(*t, ge.first_block)); i < listed.size() && listed[i] <= ge.last_block;
         i = unowned.From(i + 1)) {
      owner[i] = g;
      unowned.Take(i);
    }
  }
  // Only the first of a group's run of entries with one number can be found;
  // entries in order find their number next to the one before.
  t->found.assign(listed.size(), nullptr);
  for (size_t g = 0; g < t->groups.size(); ++g) {
    const std::vector<TmqPoiBlockEntry>& entries = t->blocks[g];
    size_t i = 0;
    for (size_t k = 0; k < entries.size(); ++k) {
      const int32_t number = entries[k].number;
      if (k > 0 && number == entries[k - 1].number) continue;
      i = k > 0 && i + 1 < listed.size() && listed[i + 1] == number ? i + 1 : ListedFrom(*t, number);
      if (owner[i] == g && t->found[i] == nullptr) t->found[i] = &entries[k];
    }
  }
}

}  // namespace

void ReadTables(TmqFile* file, const TmqPoiDetailHeader& h, Tables* t) {
  t->groups.clear();
  t->blocks.clear();
  const int64_t file_size = std::max<int64_t>(0, tmq_file_size(file));
  std::vector<uint8_t> raw;
  read_table(file, h.group_table, std::min<int64_t>(h.group_count, file_size / L::detail::kGroupSize),
             L::detail::kGroupSize, tmq_poi_ReadGroupEntry, &raw, &t->groups);
  int64_t room = file_size / L::detail::kBlockSize;
  for (const TmqPoiGroupEntry& ge : t->groups) {
    std::vector<TmqPoiBlockEntry>& entries = t->blocks.emplace_back();
    read_table(file, ge.entries, std::min<int64_t>(ge.blocks, room), L::detail::kBlockSize, tmq_poi_ReadBlockEntry,
               &raw, &entries);
    room -= std::ssize(entries);
  }
  find_entries(t);
  t->valid = true;
}

size_t ListedFrom(const Tables& t, int32_t number) {
  return static_cast<size_t>(std::lower_bound(t.listed.begin(), t.listed.end(), number) - t.listed.begin());
}

Untaken::Untaken(size_t n) : next_(n + 1) {
  for (size_t i = 0; i <= n; ++i) next_[i] = i;
}

size_t Untaken::From(size_t i) {
  while (next_[i] != i) {
    next_[i] = next_[next_[i]];
    i = next_[i];
  }
  return i;
}

}  // namespace poi_detail
