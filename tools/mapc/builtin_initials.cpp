#include "mapc/builtin_initials.h"

#include <cstring>

namespace mapc {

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

}  // namespace mapc
