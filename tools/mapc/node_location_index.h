// Node locations by id for the way pass. The locations are kept in the order
// they are set, as libosmium's sparse index keeps them (sorted when the
// source's ids are not ascending), and are found through a table of where
// each slot of 256 ids starts, so that a look-up searches a few entries
// instead of all of them. Look-ups give what the sparse index gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <osmium/index/index.hpp>
#include <osmium/index/map.hpp>
#include <osmium/osm/location.hpp>
#include <osmium/osm/types.hpp>
#include <vector>

namespace mapc {

class NodeLocationIndex final : public osmium::index::map::Map<osmium::unsigned_object_id_type, osmium::Location> {
 public:
  void set(osmium::unsigned_object_id_type id, osmium::Location location) override {
    entries_.push_back(Entry{id, location});
    table_ready_ = false;
  }
  void sort() override {
    std::sort(entries_.begin(), entries_.end());
    table_ready_ = false;
  }
  std::size_t size() const override { return entries_.size(); }
  std::size_t used_memory() const override {
    return entries_.capacity() * sizeof(Entry) + runs_.capacity() * sizeof(uint32_t) +
           slots_.capacity() * sizeof(std::size_t);
  }
  osmium::Location get(osmium::unsigned_object_id_type id) const override {
    const osmium::Location l = get_noexcept(id);
    if (l == osmium::Location{}) throw osmium::not_found{id};
    return l;
  }
  void clear() override {
    entries_.clear();
    runs_.clear();
    slots_.clear();
    table_ready_ = false;
  }
  osmium::Location get_noexcept(osmium::unsigned_object_id_type id) const noexcept override {
    if (!table_ready_) make_table();
    auto first = entries_.begin(), last = entries_.end();
    if (ascending_) {
      const uint64_t run = id >> kRunBits;
      if (run >= runs_.size() || runs_[run] == kNoRun) return osmium::Location{};
      const std::size_t slot = runs_[run] * (kSlots + 1) + ((id >> kSlotBits) & (kSlots - 1));
      first = entries_.begin() + static_cast<std::ptrdiff_t>(slots_[slot]);
      last = entries_.begin() + static_cast<std::ptrdiff_t>(slots_[slot + 1]);
    }
    const auto it = std::lower_bound(first, last, Entry{id, osmium::Location{}});
    return it != last && it->id == id ? it->location : osmium::Location{};
  }

 private:
  // Ids in runs of 2^16, each run that holds any cut into 256 slots of 256 ids.
  static constexpr int kRunBits = 16, kSlotBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << (kRunBits - kSlotBits);
  static constexpr uint32_t kNoRun = UINT32_MAX;
  struct Entry {
    osmium::unsigned_object_id_type id;
    osmium::Location location;
    bool operator<(const Entry& o) const { return id < o.id; }
  };

  // For ascending ids: the slot table of each run that holds any, where each
  // slot's entries start (a run's last value its end). Otherwise a look-up
  // searches all entries, as the sparse index does.
  void make_table() const noexcept {
    table_ready_ = true;
    ascending_ = std::is_sorted(entries_.begin(), entries_.end());
    runs_.clear();
    slots_.clear();
    if (!ascending_ || entries_.empty()) return;
    try {
      runs_.assign((entries_.back().id >> kRunBits) + 1, kNoRun);
      std::size_t at = 0;
      while (at < entries_.size()) {
        const uint64_t run = entries_[at].id >> kRunBits;
        runs_[run] = static_cast<uint32_t>(slots_.size() / (kSlots + 1));
        for (std::size_t k = 0; k <= kSlots; ++k) {
          const uint64_t from = (run << kRunBits) + (k << kSlotBits);
          while (at < entries_.size() && entries_[at].id < from) ++at;
          slots_.push_back(at);
        }
      }
    } catch (const std::bad_alloc&) {
      ascending_ = false;  // searched whole
      runs_.clear();
      slots_.clear();
    }
  }

  std::vector<Entry> entries_;
  mutable std::vector<uint32_t> runs_;      // by run: its slot table, or kNoRun
  mutable std::vector<std::size_t> slots_;  // kSlots + 1 per run that holds any
  mutable bool table_ready_ = false, ascending_ = false;
};

}  // namespace mapc
