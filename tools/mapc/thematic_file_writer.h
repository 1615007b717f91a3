// Writes thematic data files ("NAVISUB.QVD") from a set of provinces,
// cities, projects and points: the compiler's places to visit
// (thematic_writer.h), the tests' drawn sets and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hmi/thematic/thematic_file.h"

namespace mapc::thematic {

struct Point {
  std::u16string name;
  int32_t id, district;
  std::u16string address = u"", phones = u"", zcode = u"123456789", description = u"";
  std::vector<uint8_t> picture = {};
};
struct Project {
  int32_t id;
  std::u16string name;
  std::vector<int32_t> districts;
  std::vector<Point> points;
  std::u16string description = u"";
  std::vector<uint8_t> picture = {};
};
struct City {
  int32_t code;
  std::u16string name, initials;
  int32_t points;
};
struct Province {
  int32_t code;
  std::u16string name, initials;
  std::vector<City> cities;
  std::vector<Project> projects;
};

// The file: header, the enciphered province table, then per province its
// cities, projects, district pairs and points.
std::vector<uint8_t> ThematicFile(const std::vector<Province>& provinces, int32_t magic = thematic_file::kMagic);

}  // namespace mapc::thematic
