// Reads an OpenStreetMap extract (PBF, or XML plain, .bz2 or .gz) into a map
// model through the tag table of osm_tags.h: the compiler's own decoders read
// PBF and plain and .bz2 XML, libosmium .gz and other forms, and libosmium's
// assembler builds the areas.
#pragma once

#include <cstdint>
#include <string>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/source_store.h"

namespace mapc {

struct OsmReadStats {
  std::size_t nodes = 0, ways = 0, relations = 0, areas_assembled = 0;
  // Features the source tags as something the map shows but that could not be
  // kept, by cause.
  std::size_t ways_without_geometry = 0;  // a road or line with fewer than two located points
  std::size_t areas_not_assembled = 0;    // an area or POI outline libosmium could not close into rings
  std::size_t rings_too_small = 0;        // an outer ring with fewer than three located points
  std::size_t relations_incomplete = 0;   // multipolygons with members missing from the extract
  // Administrative boundaries that could not be kept, by cause (the district file).
  std::size_t boundaries_bad_level = 0;      // `admin_level` missing or outside 2..11
  std::size_t boundaries_not_assembled = 0;  // rings that do not close
  std::size_t boundaries_incomplete = 0;     // members missing from the extract (also in relations_incomplete)
  std::size_t exit_refs_out_of_range = 0;    // `junction:ref` or an exit node's `ref` not 1-8 digits
  std::size_t lane_tags_out_of_range = 0;    // `lanes*` not 1-15, unknown `turn:lanes` words, over 15 lanes
  std::size_t limit_tags_out_of_range = 0;   // `maxheight`, `maxweight`, ... out of range or not understood
  std::size_t closures_not_understood = 0;   // closing `*:conditional` conditions that are no date range
  // Turn restrictions for cars: kept, and skipped by cause.
  std::size_t restrictions_kept = 0;
  // Turns forbidden to lorries alone: kept, and only_* ones left out.
  std::size_t lorry_restrictions_kept = 0, lorry_restrictions_only = 0;
  std::size_t restrictions_via_way = 0;     // a via way: the junction table holds node turns only
  std::size_t restrictions_incomplete = 0;  // a from, via or to member missing from the extract or no road
  std::size_t restrictions_malformed = 0;   // an unknown value, two from, via or to members, or a via
                                            // node that does not end the from or the to way
  // Enforcement relations (`type=enforcement`): kept as notices, without one
  // located device node (cut by the extract, or several), of kinds not
  // announced (`enforcement=check`, ...).
  std::size_t enforcements_kept = 0, enforcements_incomplete = 0, enforcements_other = 0;
  // Named multipolygon relations that are POIs: kept at their label point,
  // and those without a label node or any located member way in the extract.
  std::size_t poi_relations_kept = 0, poi_relations_without_geometry = 0;
  // Decoded source objects written to the scratch folder past the memory limit.
  std::size_t spilled_bytes = 0, spilled_buffers = 0;
  std::size_t dropped() const {
    return ways_without_geometry + areas_not_assembled + rings_too_small + relations_incomplete + boundaries_bad_level +
           boundaries_not_assembled + exit_refs_out_of_range + lane_tags_out_of_range + limit_tags_out_of_range +
           closures_not_understood + restrictions_via_way + restrictions_incomplete + restrictions_malformed +
           enforcements_incomplete;
  }
};

// Which decoder reads PBF and OSM XML (plain or .bz2): the compiler's own
// (pbf_reader.h, osm_xml_reader.h), or libosmium's input, which reads the same.
enum class SourceDecoder { own, libosmium };

// How much of the decoded source the reader keeps in memory: past
// `held_source_bytes` its buffers go to a spill file in `scratch` (removed
// with the folder) and are read back one at a time. The map read is the same
// either way. A source whose objects are out of order is sorted in memory
// whatever the limit.
struct ReadLimits {
  std::size_t held_source_bytes = SIZE_MAX;
  ScratchFolder* scratch = nullptr;
};

// The share of a memory budget (bytes) the decoded source may take.
std::size_t held_source_bytes(std::size_t budget);

// False with a clear message when the file cannot be read or is malformed.
// Features that cannot be kept are skipped and counted in stats.
bool read_osm(const std::string& path, MapModel& model, OsmReadStats& stats, std::string& error,
              const Progress& progress = {}, SourceDecoder decoder = SourceDecoder::own, const ReadLimits& limits = {});

}  // namespace mapc
