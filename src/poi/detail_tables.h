// The group and block entries of a detail file, read once for the scans of
// it, and the block entry a lookup of each block number finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dal/base.h"
#include "poi/poi_files.h"

namespace poi_detail {

// Groups and block entries that follow one that does not read are left out,
// as a lookup stops there too; so are entries beyond the file's room for them:
// a sound file holds each entry once, and a damaged one whose groups all name
// one long table read it per group.
struct Tables {
  bool valid = false;
  std::vector<TmqPoiGroupEntry> groups;
  // The groups' block entries one after another: group g's are
  // entries[first[g]] up to entries[first[g + 1]]. One array, as a damaged
  // file may hold a hundred thousand groups of none.
  std::vector<TmqPoiBlockEntry> entries;
  std::vector<size_t> first;
  // Every block number an entry holds, in order, and the entry a lookup of it
  // finds (nullptr: none): a lookup takes the first group whose range holds
  // the number and the first of that group's entries with it.
  std::vector<int32_t> listed;
  std::vector<const TmqPoiBlockEntry*> found;
};

void ReadTables(TmqFile* file, const TmqPoiDetailHeader& h, Tables* t);
// The index in `listed` of the first number not below `number`.
size_t ListedFrom(const Tables& t, int32_t number);

// The indexes 0 .. n-1 not yet taken, the next one from any index found in
// near-constant time: ranges of damaged groups may overlap without bound.
class Untaken {
 public:
  explicit Untaken(size_t n);
  // The first index from i on not taken; n when none is left.
  size_t From(size_t i);
  void Take(size_t i) { next_[i] = i + 1; }

 private:
  std::vector<size_t> next_;
};

}  // namespace poi_detail
