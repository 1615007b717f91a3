// Writes the thematic data file ("NAVISUB.QVD", thematic_file_writer.h) from
// the places to visit of a map model (osm_tags.h `is_visitor_class`): per
// province of the district file, one project per kind of place (museums,
// attractions, viewpoints, parks and gardens) that has places there, its
// points the named places with their address, phone numbers and a
// description from their tags (opening hours, website, encyclopaedia
// article), listed by name. A point's position is its location code; its district is the
// city (level 2) holding it, and the province's cities are those with
// points. Places outside every city or the location codes' area, and a second
// place of the same name in one project, are left out. No pictures: the
// source has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"
#include "mapc/poi_search_writer.h"
#include "hmi/thematic/thematic_file.h"  // kThematicFileName

namespace mapc {

struct ThematicStats {
  std::size_t points = 0;    // points written
  std::size_t projects = 0;  // projects written, all provinces together
  std::size_t outside = 0;   // places outside every city or the location codes' area
  std::size_t repeated = 0;  // places of a name their project already holds
};

// Adds the file to `files` when the model has at least one point for it.
void write_thematic_file(const MapModel& model, const std::vector<uint8_t>& district_file,
                         const InitialsTable& initials, std::map<std::string, std::vector<uint8_t>>& files,
                         ThematicStats& stats);

}  // namespace mapc
