// The first pinyin initial of every Chinese character that has a Mandarin
// reading, built into the compiler so that a run needs no Unihan file (reading
// and inflating Debian's compressed readings took half of a small extract's
// compile time). Regenerate tools/mapc/data/first_initials.cpp with
// `navi_textdata initials tools/mapc/data/first_initials.cpp`.
#pragma once

#include <vector>

#include "mapc/map_model.h"
#include "mapc/poi_search_writer.h"

namespace mapc {

// Characters first .. first + strlen(letters) - 1 have these first initials.
struct InitialsRun {
  char16_t first;
  const char* letters;
};

extern const InitialsRun kFirstInitialRuns[];
extern const int kFirstInitialRunCount;

// The built-in table as the POI search writer takes it (one letter each).
InitialsTable builtin_initials();

// The part of it for the characters the POIs' names hold: the search writer
// looks up no others, and the whole table is tens of thousands of entries.
InitialsTable builtin_initials_of(const std::vector<Poi>& pois);

}  // namespace mapc
