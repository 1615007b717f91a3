// Heights of the building areas from their tags.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mapc/building_heights.h"

namespace {

// The lookup keeps a reference to the map and hands out pointers into its strings, so the map must
// outlive it. A missing tag gives null, not an empty string.
mapc::TagLookup tags_of(const std::map<std::string, std::string>& m) {
  return [&m](const char* k) -> const char* {
    auto it = m.find(k);
    return it == m.end() ? nullptr : it->second.c_str();
  };
}

TEST(BuildingHeights, FromHeightLevelsOrKind) {
  struct Case {
    std::map<std::string, std::string> tags;
    int16_t height;
  };
  // A usable height wins and is rounded, 87.6 to 88. "tall" is not usable, so 30 levels at 3 each
  // give 90; roof levels count too, (4 + 1) * 3 = 15. Failing both, the kind decides. Results stay
  // within 1 to 1000, and "no" gives 0 whatever the height says.
  const Case cases[] = {
      {{{"building", "yes"}, {"height", "87.6"}}, 88},
      {{{"building", "yes"}, {"height", "12 m"}}, 12},
      {{{"building", "yes"}, {"height", "12m"}}, 12},
      {{{"building", "apartments"}, {"height", "tall"}, {"building:levels", "30"}}, 90},
      {{{"building", "yes"}, {"building:levels", "4"}, {"roof:levels", "1"}}, 15},
      {{{"building", "house"}}, 7},
      {{{"building", "apartments"}}, 45},
      {{{"building", "yes"}}, 10},
      {{{"building", "yes"}, {"height", "-3"}, {"building:levels", "x"}}, 10},
      {{{"building", "yes"}, {"height", "0.2"}}, 1},
      {{{"building", "yes"}, {"height", "5000"}}, 1000},
      {{{"building", "no"}, {"height", "20"}}, 0},
      {{{"landuse", "residential"}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mapc::building_height(tags_of(c.tags)), c.height) << testing::PrintToString(c.tags);
}

TEST(BuildingHeights, OnlyBuildingAreasCarryOne) {
  const std::map<std::string, std::string> tags = {{"building", "school"}, {"amenity", "school"}};
  // The tags are the same in both calls; only the area class differs.
  EXPECT_EQ(mapc::building_area_height(mapc::kBuildingAreaClass, tags_of(tags)), 15);
  EXPECT_EQ(mapc::building_area_height(113, tags_of(tags)), 0);  // drawn as a school ground
}

}  // namespace
