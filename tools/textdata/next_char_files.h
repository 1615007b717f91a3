// Writers of the next-character prediction files from place names: the
// corpus "newtato.nlx" (one text per region, the names one after the other)
// and the table file "tatotblx.pak" (per region, for each character the
// pairs of characters that follow it in the names and, per pair, the
// characters after them, most frequent first).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace textdata {

struct PredictRegion {
  uint32_t code = 0;
  std::vector<std::u16string> names;
};

// The region's text: its names in the given order, each followed by a space.
std::u16string CorpusText(const std::vector<std::u16string>& names);
// Regions in any order; they are written in ascending order of code.
std::vector<uint8_t> WriteCorpusFile(const std::vector<PredictRegion>& regions);
// The corpus of the given region texts, as they stand.
std::vector<uint8_t> WriteCorpusTexts(std::vector<std::pair<uint32_t, std::u16string>> texts);
std::vector<uint8_t> WritePredictTableFile(const std::vector<PredictRegion>& regions);

}  // namespace textdata
