// The POI category files of a compiled set, which the search pages offer:
// "NAVITCBASE.dll" (magic "TFCB", 80-byte records) names the categories by
// the set's own POI class codes (TAGS.md), so a category search looks for
// exactly the classes the map's POI layer carries.
//
// Header (28 bytes): magic, 12 zero bytes, the record count, 4 zero bytes,
// the count of type-1 records. Record: class code (4), name (32 UTF-16
// units, terminated), parent code (4), level (2), sub-category count (2),
// type (4): 1 the category pages' class tree (the groups of TAGS.md, each
// class below its group), 2 the nearby pages' list (the groups with their
// classes below them: the type page's classes and types; among them the
// nine of the nearby page's buttons, which the logic file places in their
// order: fuel, parking, car repair, food, entertainment, then four named
// ones), 4 a class that a search of the nearby list's group entry (food,
// entertainment) takes in as well.
//
// "NAVITCLOGIC.dll" (magic "TFCL", 16-byte records: code, flag word, value,
// 4 zero bytes) gives those nine their fixed places in the lists' most-used
// section (flag bit 0, the place's byte offset in bits 1-15) and leaves their
// use uncounted, so the nearby page's buttons keep their categories however
// often each is searched. Its header is the category file's with the magic.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapc {

inline constexpr const char* kCategoryBaseFileName = "NAVITCBASE.dll";
inline constexpr const char* kCategoryLogicFileName = "NAVITCLOGIC.dll";

// The category file and the logic file of the POI classes of osm_tags.h,
// into `files` under their names.
void write_category_files(std::map<std::string, std::vector<uint8_t>>& files);

}  // namespace mapc
