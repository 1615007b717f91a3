// Reads an OpenStreetMap extract (PBF, or XML plain, .bz2 or .gz) with
// libosmium into a map model through the tag table of osm_tags.h.
#pragma once

#include <string>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"

namespace mapc {

struct OsmReadStats {
  std::size_t nodes = 0, ways = 0, relations = 0, areas_assembled = 0;
};

// False with a clear message when the file cannot be read or is malformed.
bool read_osm(const std::string& path, MapModel& model, OsmReadStats& stats, std::string& error,
              const Progress& progress = {});

}  // namespace mapc
