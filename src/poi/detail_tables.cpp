// The tables of a detail file read for its scans and lookups: reading them
// whole and working out each block number's entry once keeps a scan linear in
// the file's blocks (finding every block from the start of the tables made it
// quadratic).
#include "poi/detail_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "dal/table_store.h"
#include "poi/poi_file_layout.h"

namespace L = poi_layout;

namespace poi_detail {
namespace {

constexpr int32_t kWindowBytes = 65536;

// Reads the group entries that read whole from `bytes`, up to `most`. An
// entry whose bytes are those of the one before is left out: each number its
// range holds went to that one, which a scan also reaches first, and a damaged
// file may repeat one entry a hundred thousand times.
void read_groups(ByteSpan bytes, int64_t most, std::vector<TmqPoiGroupEntry>* out) {
  constexpr int kSize = L::detail::kGroupSize;
  for (int64_t k = 0; k < most && bytes.has(k * kSize, kSize); ++k) {
    if (k > 0 && std::memcmp(bytes.data + k * kSize, bytes.data + (k - 1) * kSize, kSize) == 0) continue;
    TmqPoiGroupEntry e;
    tmq_poi_ReadGroupEntry(bytes, k * kSize, &e);
    out->push_back(e);
  }
}

// Reads a group's block entries that read whole from `bytes`, up to `most`,
// and answers how many read. Of a run of entries with one number only the
// first is kept: a lookup finds no other, and a damaged file may repeat one
// entry for megabytes.
int64_t read_blocks(ByteSpan bytes, int64_t most, std::vector<TmqPoiBlockEntry>* out) {
  const size_t group_start = out->size();
  int64_t k = 0;
  for (; k < most && bytes.has(k * L::detail::kBlockSize, L::detail::kBlockSize); ++k) {
    const int64_t at = k * L::detail::kBlockSize;
    if (out->size() > group_start && bytes.i32(at + L::detail::kBlockNumber) == out->back().number) continue;
    TmqPoiBlockEntry e;
    tmq_poi_ReadBlockEntry(bytes, at, &e);
    out->push_back(e);
  }
  return k;
}

// Each listed number is given to the first group that holds it, then its
// entry is looked for in that group alone.
void find_entries(Tables* t) {
  // A run of entries with one number lists it once, and entries already in
  // order are not sorted.
  std::vector<int32_t>& listed = t->listed;
  listed.clear();
  bool in_order = true;
  for (const TmqPoiBlockEntry& be : t->entries) {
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
  size_t left = listed.size();
  for (size_t g = 0; g < t->groups.size() && left > 0; ++g) {
    const TmqPoiGroupEntry& ge = t->groups[g];
    for (size_t i = unowned.From(ListedFrom(*t, ge.first_block)); i < listed.size() && listed[i] <= ge.last_block;
         i = unowned.From(i + 1)) {
      owner[i] = g;
      unowned.Take(i);
      --left;
    }
  }
  // Only the first of a group's run of entries with one number can be found;
  // entries in order find their number next to the one before.
  t->found.assign(listed.size(), nullptr);
  for (size_t g = 0; g < t->groups.size(); ++g) {
    const TmqPoiBlockEntry* entries = t->entries.data() + t->first[g];
    const size_t count = t->first[g + 1] - t->first[g];
    size_t i = 0;
    for (size_t k = 0; k < count; ++k) {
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
  t->entries.clear();
  t->first.clear();
  const int64_t file_size = std::max<int64_t>(0, tmq_file_size(file));
  // The bytes from `at` on, up to `most` entries of `entry_size`, that the file holds.
  auto held = [file_size](int64_t at, int64_t most, int entry_size) {
    return at < file_size ? std::min(std::max<int64_t>(most, 0), (file_size - at) / entry_size) * entry_size : 0;
  };
  // Read into bytes left as they are: the table is read over them.
  const int64_t group_bytes = held(h.group_table, h.group_count, L::detail::kGroupSize);
  std::unique_ptr<uint8_t[]> groups(new uint8_t[static_cast<size_t>(group_bytes)]);
  const int64_t got = group_bytes == 0 ? 0 : tmq_file_read_at(file, h.group_table, groups.get(), group_bytes);
  read_groups(ByteSpan(groups.get(), static_cast<size_t>(std::max<int64_t>(got, 0))), h.group_count, &t->groups);
  groups.reset();
  std::vector<uint8_t> raw;
  // The block tables through one window: sound files keep them one after
  // another, and damaged groups often name the same table.
  std::vector<uint8_t> window_bytes(kWindowBytes);
  TmqDalReadWindow window{};
  tmq_dal_init_read_window(file, window_bytes.data(), kWindowBytes, &window);
  int64_t room = file_size / L::detail::kBlockSize;
  int64_t most = 0;
  for (const TmqPoiGroupEntry& ge : t->groups) most = std::min(room, most + std::max<int16_t>(ge.blocks, 0));
  t->entries.reserve(static_cast<size_t>(most));
  t->first.reserve(t->groups.size() + 1);
  for (const TmqPoiGroupEntry& ge : t->groups) {
    t->first.push_back(t->entries.size());
    const int64_t bytes = held(ge.entries, std::min<int64_t>(ge.blocks, room), L::detail::kBlockSize);
    if (bytes == 0) continue;
    raw.resize(static_cast<size_t>(bytes));
    if (tmq_dal_window_read(raw.data(), &window, ge.entries, static_cast<int32_t>(bytes)) != 1) continue;
    room -= read_blocks(ByteSpan(raw.data(), raw.size()), room, &t->entries);
  }
  t->first.push_back(t->entries.size());
  find_entries(t);
  t->valid = true;
}

// By hand rather than std::lower_bound: the library's copy the program keeps
// may be one built with comparison tracing, and a scan looks up every group.
size_t ListedFrom(const Tables& t, int32_t number) {
  size_t lo = 0, hi = t.listed.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (t.listed[mid] < number)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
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
