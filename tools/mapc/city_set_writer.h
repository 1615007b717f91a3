// The 3-D city set: the buildings whose height the source tags (`height` or
// `building:levels`), kept apart from the map's own building models of layer
// 20 (city_model_writer.h, which takes every other building).
//
// Layer 40 (read with request kind 27): one block per level-2 cell that holds
// the anchor (the centre of the bounding box) of some building of the set,
//   +0    the cell's block header (cell_builder.h), layer code 40, one group,
//         24 bytes reserved behind it (the model-table word at 68 stays 0:
//         the block holds no models of its own)
//   +76   the group table: one group of kind 20, class 111 (buildings)
//   records of 32 bytes as layer 20's: model id, anchor x, y (map units),
//         min x, max x, min y, max y, building class (2 named, 3 any other),
//         2 bytes 0, source kind 1 (a source model of the 3-D set)
// Model ids run from 1 over the whole set in cell order.
//
// The model table "NAVI3DML" (NAVI3DML.CDX/.CDT, formats/model_parts.h) holds
// each building's source model (city_source_model, the same bytes as a layer-20
// model) in a row of kind 1 (layer 25) keyed {model id, 1, variant 0 0, 0}:
// column 1 the value 0, column 2 the model packed and scrambled like a unit,
// column 3 its unpacked size. The data engine serves it to the city as the 3-D
// block of kind 1 of the model id.

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kLayerCitySet = 40;
inline constexpr uint8_t kCitySourceSet = 1;
inline constexpr int kCitySetModelKind = 1;  // row kind of layer 25, the source models
inline constexpr const char* kCitySetTableFileNames[] = {"NAVI3DML.CDX", "NAVI3DML.CDT"};

struct CitySetStats {
  std::size_t buildings = 0;  // models written
  std::size_t cells = 0;      // layer-40 blocks
  std::size_t skipped = 0;    // outlines that make no model
};

// Whether the building belongs to the 3-D city set rather than to layer 20:
// a building (not a landmark) whose height is tagged.
bool city_set_takes(const Area& area);

// Adds the layer-40 block of every level-2 cell that anchors a building of the
// set, and puts the model table's two files into `files`; false with the
// error when the table cannot be written.
bool build_city_set(const MapModel& model, std::map<CellKey, CellBlocks>& cells, int scramble_type,
                    int compression_level, std::map<std::string, std::vector<uint8_t>>& files, CitySetStats& stats,
                    std::string& error);

// The 3-D index "NAVI3DI.QVD" of a data set with a 3-D city (layer 20 or the
// set): its header alone, no indexed areas, and the readiness level 2 by
// which the city draws its models.
std::vector<uint8_t> city_index_file();

}  // namespace mapc
