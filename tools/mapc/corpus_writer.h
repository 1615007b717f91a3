// The next-character corpus "newtato.nlx" of a data set: one region per
// district of the set's district file, whose text holds the names of the
// POIs, places and roads lying in it (and in the districts below it), each
// name once, in code-point order. The search pages offer the characters
// that follow the typed text in the chosen city's names.
#pragma once

#include <cstdint>
#include <vector>

#include "mapc/map_model.h"

namespace mapc {

inline constexpr const char* kNextCharCorpusName = "newtato.nlx";

std::vector<uint8_t> write_next_char_corpus(const MapModel& model, const std::vector<uint8_t>& district_file);

}  // namespace mapc
