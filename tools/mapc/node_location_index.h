// Node locations by id for the way pass, held compactly: the ids come
// ascending (the reader sorts a source that is out of order), so they are
// kept in blocks of up to 64, each block's first id in full and the others as
// 32-bit offsets from it, beside their locations, in chunks that are never
// moved or copied as the index grows. That is 12 bytes and a little a node
// instead of 16, without the growing vector's moment of holding its old and
// new arrays at once. Ids set out of order wait in a map of their own until
// sort() merges them in. A directory by stretches of ids, made when the
// look-ups begin, narrows a look-up to a block or two. Look-ups give what
// libosmium's sparse index gives; like it, the index is not for look-ups from
// several threads at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <osmium/index/index.hpp>
#include <osmium/index/map.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>
#include <utility>
#include <vector>

namespace mapc {

class NodeLocationIndex final : public osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location> {
 public:
  using Id = osmium::unsigned_object_id_type;

  void set(Id id, osmium::Location location) override {
    if (count_ > 0 && id <= last_id_) {
      late_.emplace(id, location);
      return;
    }
    const bool new_block = starts_.empty() || count_ - starts_.back() == kBlock || id - bases_.back() > UINT32_MAX;
    if (new_block) {
      starts_.push_back(count_);
      bases_.push_back(id);
    }
    if ((count_ & (kChunk - 1)) == 0) {
      locations_.push_back(std::make_unique<osmium::Location[]>(kChunk));
      offsets_.push_back(std::make_unique<uint32_t[]>(kChunk));
    }
    dir_ready_ = false;
    locations_[count_ >> kChunkBits][count_ & (kChunk - 1)] = location;
    offsets_[count_ >> kChunkBits][count_ & (kChunk - 1)] = static_cast<uint32_t>(id - bases_.back());
    ++count_;
    last_id_ = id;
  }

  // Merges the ids set out of order in.
  void sort() override {
    if (late_.empty()) return;
    std::vector<std::pair<Id, osmium::Location>> all;
    all.reserve(count_ + late_.size());
    for (std::size_t b = 0; b < starts_.size(); ++b)
      for (std::size_t i = starts_[b]; i < block_end(b); ++i) all.emplace_back(bases_[b] + offset(i), location(i));
    all.insert(all.end(), late_.begin(), late_.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    clear();
    for (const auto& [id, l] : all) set(id, l);
  }

  std::size_t size() const override { return count_ + late_.size(); }
  std::size_t used_memory() const override {
    return locations_.size() * kChunk * (sizeof(osmium::Location) + sizeof(uint32_t)) +
           starts_.capacity() * sizeof(std::size_t) + bases_.capacity() * sizeof(Id) +
           late_.size() * (sizeof(Id) + sizeof(osmium::Location) + 32);
  }
  osmium::Location get(Id id) const override {
    const osmium::Location l = get_noexcept(id);
    if (l == osmium::Location{}) throw osmium::not_found{id};
    return l;
  }
  void clear() override {
    locations_.clear();
    offsets_.clear();
    starts_.clear();
    bases_.clear();
    late_.clear();
    dir_.clear();
    dir_ready_ = false;
    count_ = 0;
    last_id_ = 0;
  }
  osmium::Location get_noexcept(Id id) const noexcept override {
    if (!late_.empty()) {
      const auto it = late_.find(id);
      if (it != late_.end()) return it->second;
    }
    if (bases_.empty() || id < bases_.front()) return osmium::Location{};
    if (!dir_ready_) make_dir();
    // The block is the last whose first id is at most `id`: one of those
    // starting in the id's stretch, or the one before them.
    auto from = bases_.begin(), to = bases_.end();
    if (!dir_.empty()) {
      const std::size_t k = static_cast<std::size_t>(id >> dir_shift_);
      if (k + 1 < dir_.size()) {
        from = bases_.begin() + (dir_[k] > 0 ? dir_[k] - 1 : 0);
        to = bases_.begin() + dir_[k + 1];
      } else {
        from = bases_.end() - 1;
      }
    }
    const std::size_t b = static_cast<std::size_t>(std::upper_bound(from, to, id) - bases_.begin()) - 1;
    if (id - bases_[b] > UINT32_MAX) return osmium::Location{};
    const uint32_t want = static_cast<uint32_t>(id - bases_[b]);
    std::size_t lo = starts_[b], hi = block_end(b);
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (offset(mid) < want)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo < block_end(b) && offset(lo) == want ? location(lo) : osmium::Location{};
  }

 private:
  static constexpr std::size_t kBlock = 64;
  static constexpr int kChunkBits = 16;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  // For each stretch of 2^dir_shift_ ids, the first block that starts in it
  // or later: about two stretches a block. Made when the look-ups begin.
  void make_dir() const noexcept {
    dir_ready_ = true;
    dir_.clear();
    dir_shift_ = 8;
    while ((last_id_ >> dir_shift_) > 2 * bases_.size() + 1024) ++dir_shift_;
    try {
      const std::size_t stretches = static_cast<std::size_t>(last_id_ >> dir_shift_) + 2;
      dir_.resize(stretches);
      std::size_t b = 0;
      for (std::size_t k = 0; k < stretches; ++k) {
        const Id start = static_cast<Id>(k) << dir_shift_;
        while (b < bases_.size() && bases_[b] < start) ++b;
        dir_[k] = static_cast<uint32_t>(b);
      }
    } catch (const std::bad_alloc&) {
      dir_.clear();  // the blocks searched whole
    }
  }

  std::size_t block_end(std::size_t b) const { return b + 1 < starts_.size() ? starts_[b + 1] : count_; }
  uint32_t offset(std::size_t i) const { return offsets_[i >> kChunkBits][i & (kChunk - 1)]; }
  osmium::Location location(std::size_t i) const { return locations_[i >> kChunkBits][i & (kChunk - 1)]; }

  std::vector<std::unique_ptr<osmium::Location[]>> locations_;  // kChunk a piece
  std::vector<std::unique_ptr<uint32_t[]>> offsets_;            // from the block's first id
  std::vector<std::size_t> starts_;                             // where each block starts
  std::vector<Id> bases_;                                       // each block's first id
  std::map<Id, osmium::Location> late_;                         // set out of order, before sort()
  mutable std::vector<uint32_t> dir_;  // by stretch of ids: the first block starting there or later
  mutable int dir_shift_ = 8;
  mutable bool dir_ready_ = false;
  std::size_t count_ = 0;
  Id last_id_ = 0;
};

}  // namespace mapc
