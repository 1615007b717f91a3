/*
 * Expands the built-in runs of initials into a table from character to letter, either whole or cut
 * down to the characters that occur in the given places' names.
 */
#include "mapc/builtin_initials.h"

#include <cstring>

namespace mapc {

// Letter i of a run belongs to the character first + i. The end hint makes inserting cheap while
// the characters ascend.
InitialsTable builtin_initials() {
  InitialsTable table;
  for (int r = 0; r < kFirstInitialRunCount; ++r) {
    const InitialsRun& run = kFirstInitialRuns[r];
    const std::size_t n = std::strlen(run.letters);
    for (std::size_t i = 0; i < n; ++i)
      table.emplace_hint(table.end(), static_cast<char16_t>(run.first + i), std::string(1, run.letters[i]));
  }
  return table;
}

InitialsTable builtin_initials_of(const std::vector<Poi>& pois) {
  // One flag for each possible UTF-16 unit, so indexing by a char16_t cannot leave the vector.
  std::vector<bool> used(0x10000, false);
  for (const Poi& p : pois)
    for (char16_t c : p.name) used[c] = true;
  InitialsTable table;
  for (int r = 0; r < kFirstInitialRunCount; ++r) {
    const InitialsRun& run = kFirstInitialRuns[r];
    const std::size_t n = std::strlen(run.letters);
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<char16_t>(run.first + i);
      if (used[c]) table.emplace_hint(table.end(), c, std::string(1, run.letters[i]));
    }
  }
  return table;
}

}  // namespace mapc
