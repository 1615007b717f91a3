// The census walker: reads each word of a record and reports the empty ones.
#include <cstring>

#include "core/census.h"

namespace {

bool IsEmpty(const void* word, const void* const* standIns, size_t standInCount) {
  if (word == nullptr) return true;
  for (size_t i = 0; i < standInCount; ++i)
    if (standIns[i] == word) return true;
  return false;
}

// A null base reads as a null word, which is how a record that does not exist yet counts as wholly
// empty. The bytes are copied because the word may hold a function pointer or an object pointer.
const void* WordAt(const void* base, size_t offset) {
  if (base == nullptr) return nullptr;
  const void* word = nullptr;
  std::memcpy(&word, static_cast<const unsigned char*>(base) + offset, sizeof word);
  return word;
}

}  // namespace

// The count does not depend on out. A record whose locate is null or answers null adds its full
// size: 5 slots add 5.
int tmq_hc_CensusWalk(FILE* out, const TmqCensusRecord* records, size_t count, const void* const* standIns,
                      size_t standInCount) {
  int empty = 0;
  for (size_t r = 0; records != nullptr && r < count; ++r) {
    const TmqCensusRecord& rec = records[r];
    const void* base = rec.locate != nullptr ? rec.locate() : nullptr;
    if (rec.members == nullptr) {
      // Slot 3 is read at byte 24 where pointers take 8 bytes.
      for (size_t i = 0; i < rec.slots; ++i) {
        if (!IsEmpty(WordAt(base, i * sizeof(void*)), standIns, standInCount)) continue;
        ++empty;
        if (out != nullptr) std::fprintf(out, "%s %zu %s\n", rec.name, i, rec.owner);
      }
      continue;
    }
    for (size_t i = 0; i < rec.memberCount; ++i) {
      const TmqCensusMember& m = rec.members[i];
      if (!IsEmpty(WordAt(base, m.offset), standIns, standInCount)) continue;
      ++empty;
      const char* owner = rec.memberOwner != nullptr ? rec.memberOwner(m.name) : nullptr;
      if (out != nullptr) std::fprintf(out, "%s %s %s\n", rec.name, m.name, owner != nullptr ? owner : rec.owner);
    }
  }
  return empty;
}
