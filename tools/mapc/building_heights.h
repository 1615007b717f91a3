// Heights of the buildings of the source: the `height` tag in metres (a
// number, optionally followed by "m"), else `building:levels` times 3 m (with
// `roof:levels` added), else a default by the `building` kind. Areas that are
// not buildings get 0. Written into the building area records of the area
// layer (cell_builder.h), whose 3-D map extrudes them.
#pragma once

#include <cstdint>

#include "mapc/osm_tags.h"

namespace mapc {

inline constexpr int kBuildingAreaClass = 111;  // the area class of buildings (osm_tags.h)
inline constexpr int kLevelMetres = 3;
inline constexpr int kMaxBuildingHeight = 1000;  // metres; taller values are taken as this

// The building's height in whole metres (1 to kMaxBuildingHeight), or 0 when
// the tags describe no building.
int16_t building_height(const TagLookup& tags);
// Whether the building's height is its own (`height` or `building:levels`
// tagged) rather than the default of its kind.
bool building_height_is_tagged(const TagLookup& tags);
// The height of an area of the class: that of its building for a building
// area, 0 for the others.
int16_t building_area_height(int area_class, const TagLookup& tags);

// Roof shapes of the 3-D city: flat (also untagged), or a pointed roof for
// every other `roof:shape` (gabled, hipped, pyramidal, dome, ...), drawn as a
// pyramid over the footprint.
inline constexpr uint8_t kRoofFlat = 0;
inline constexpr uint8_t kRoofPointed = 1;
uint8_t building_roof_shape(const TagLookup& tags);
// The height of a pointed roof in metres: `roof:height`, else `roof:levels`
// times 3 m, else 0 (the writer then takes a share of the footprint).
double building_roof_height(const TagLookup& tags);
// A notable building: one of the kinds that stand out (churches, temples,
// stations, stadiums, ...), or tagged `historic`, `tourism` (attraction,
// museum), `amenity=place_of_worship`, `wikidata` or `wikipedia`.
bool building_is_landmark(const TagLookup& tags);
// A landmark by its `building` kind alone (one of the notable kinds above):
// the city stands it as a textured landmark model fetched by its id.
bool building_is_notable_kind(const TagLookup& tags);

}  // namespace mapc
