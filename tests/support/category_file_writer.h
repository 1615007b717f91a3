// Writes the POI category add-on files ("NAVITCBASE.dll", "NAVIEXTRA.dll",
// "NAVITCLOGIC.dll", "NAVICS.DLL") from drawn records, for the tests and the
// fuzz seeds.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "hmi/poi_addon/category_files.h"

namespace category_fixture {

struct Category {
  int32_t code;
  std::u16string name;
  int32_t parent;
  int16_t level, subCount;
  int32_t type;
};
struct Logic {
  int32_t code;
  uint32_t flags, value;
};
struct Pair {
  int32_t code, second, kind;
};

// The header's record count is the records' unless `count` (any value but
// the default) says otherwise.
std::vector<uint8_t> CategoryFile(const std::vector<Category>& records, int32_t typeOneCount = -1,
                                  const char* magic = category_file::kCategoryMagic, int32_t count = INT32_MIN);
std::vector<uint8_t> LogicFile(const std::vector<Logic>& records);
std::vector<uint8_t> PairFile(const std::vector<Pair>& pairs);

}  // namespace category_fixture
