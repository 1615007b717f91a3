// Layer 20, the building models of the 3-D city: one block per level-2 cell
// that holds the anchor (the centre of the bounding box) of some building.
// The block (little-endian):
//   +0    the cell's block header (cell_builder.h), layer code 20, one group,
//         24 bytes reserved behind it
//   +68   offset of the model table
//   +76   the group table: one group of kind 20 (class 111), its records
//   records of 32 bytes: model id (1 + index into the model table), anchor
//         x, y (map units), min x, max x, min y, max y, building class (1 a
//         landmark, 2 a named building, 3 any other), 2 bytes 0, source kind
//         0 (the cell's own model table)
//   the model table: 44 bytes a model, each a source model header whose
//         offsets count from the model's own first byte, then the models'
//         tables: the name (UTF-8, at most 39 bytes), two textures (word 0,
//         id 1 the walls, id 2 the roofs: the city draws them in its wall
//         and roof colours), the parts, the roof triangles and the points
//         (x, y, z and a normal, 16.16).
//   a group of kind 21 (class 112), trees: one record, the tree model's id
//         (its entry in the model table), the number of points, 4 bytes 0,
//         then the points, 12 bytes each (x, y in map units, 4 bytes 0).
//         The trees are the source's single trees (`natural=tree`) and trees
//         set out over its woods on a grid; the tree model is a trunk (texture
//         id 3) under a pointed crown (texture id 4), of model class 12.
//   a group of kind 22 whose class is the pass kind of its models (10, flat
//         ground models), square models: records of 44 bytes: id (the source way's,
//         low 31 bits), longitude and latitude of the origin (map units), x0,
//         x1, y0, y1 of the square, a word whose bits 0-3 are the sub-kind (1
//         a pedestrian square), offset and size of its model file in the
//         block. The model file (little-endian, offsets from its start):
//         +8 label height 16.16, +12 bit 0 set (32-byte vertices) and the
//         name's offset in bits 7-31 (16-bit characters, ended by 0), +18
//         sub-mesh count (1), +20 index count, +24 vertex count, +32 index
//         array, +36 sub-mesh table, +40 vertex array; the one sub-mesh (16
//         bytes) of material kind 7 (style-coloured, untextured); vertices of
//         32 bytes, x, y, z at 0, 4, 8 in metres east and north of the origin
//         (16.16), s, t at 24, 28. The ground models are the source's
//         pedestrian squares (`highway=pedestrian` areas, `place=square`),
//         then the squares of the road structures, sub-kind 3 (the decks of
//         the bridges, road_surface_writer.h).
//   a second group of kind 22 of class 11 (3-D models): the landmarks
//         (building_heights.h), sub-kind 2, each a prism in a file of the
//         same layout: its roof ring at the building's height (vertices 0 to
//         n-1), its ground ring under it, the roof's and the walls' triangles
//         in one sub-mesh of material kind 0 (the building colour), x and y
//         in spherical-mercator metres from the anchor, the label height the
//         roof's. A landmark whose prism cannot be made is a building model.
//   a second group of kind 20 of class 10, the landmarks by their building
//         kind (stations, stadiums, churches, ...: building_heights.h): records
//         as the building models', building class 1, source kind 2 (a
//         drawable model fetched by its id), the id the source way's (low 31
//         bits). Their models lie in the block, found through its table:
//   +60   uint16 number of fetched landmark models  +64 offset of the table,
//         12 bytes an entry (model id, offset and size of its model).
//         A model is a drawable model: header (id, height 16.16, name word
//         with bit 0 set, class 11, two entries, index and vertex counts, -1,
//         the index, entry and vertex areas' offsets), the name (UTF-8, at
//         most 39 bytes), two entries (the walls, then the roof: word 0, the
//         offset of its texture record, index count, first triangle, 0), the
//         indices, the vertices (x, y, z, normal, s, t; 16.16, metres from
//         the anchor as the building models'), then the texture records
//         (count 1, the image's offset for model sets 1 and 2 (-1)) and the
//         images (id, format word of RGB 8-8-8 with width and height, byte
//         size, pixels): a storey of facade with a window repeated along the
//         walls every 4 m and up them every storey, and a roof.
//         A landmark whose model cannot be made is a 3-D square model.
// Model coordinates are spherical-mercator metres from the anchor, heights
// scaled alike (metres times the secant of the latitude), so the models stand
// on the GL map's ground in its units. A flat-roofed building is one part: its
// roof at the points' height (face set 2) and its outer walls (face set 4),
// storeys of 3.5 m reaching the ground. A pointed roof (building_heights.h) is
// a second part: a pyramid over the outline, its apex the one inner point.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kLayerCityModels = 20;
inline constexpr int16_t kGroupCityModels = 20;
inline constexpr std::size_t kCityModelRecordSize = 32;
inline constexpr std::size_t kCityModelHeaderSize = 44;
inline constexpr std::size_t kCityModelTableWord = 68;
inline constexpr std::size_t kCityModelReserved = 24;
inline constexpr std::size_t kCityNameBytes = 39;
inline constexpr int kCityMaxOutline = 1000;  // points of one outline (10-bit count)
inline constexpr uint8_t kCityClassLandmark = 1, kCityClassNamed = 2, kCityClassPlain = 3;
inline constexpr const char* kCityFileName = "MAP3DCTY.QVD";
inline constexpr int16_t kGroupCityTrees = 21, kGroupCitySquares = 22;
inline constexpr int32_t kCityTreeClass = 112, kCitySquareClass = 118;
inline constexpr int32_t kCitySquarePassGround = 10, kCitySquarePassModels = 11;
inline constexpr uint32_t kCitySubKindSquare = 1, kCitySubKindLandmark = 2;
inline constexpr uint32_t kCitySquareStyleColoured = 7, kCitySquareBuildingColour = 0;
inline constexpr std::size_t kCitySquareRecordSize = 44;
inline constexpr double kCityWoodTreeSpacing = 20.0;  // metres between the trees set out over a wood
inline constexpr std::size_t kCityTreesPerCell = 4000;
// The fetched landmark models.
inline constexpr int32_t kCityLandmarkGroupClass = 10;
inline constexpr uint8_t kCitySourceFetched = 2;
inline constexpr uint16_t kCityLandmarkModelClass = 11;
inline constexpr std::size_t kCityLandmarkCountAt = 60, kCityLandmarkTableAt = 64;
inline constexpr std::size_t kCityLandmarkTableEntry = 12, kCityLandmarkEntrySize = 16;
inline constexpr std::size_t kCityLandmarkRecordSize = 16;
inline constexpr uint32_t kCityLandmarkFacadeTexture = 9101, kCityLandmarkRoofTexture = 9102;
inline constexpr double kCityLandmarkFacadeMetres = 4.0, kCityLandmarkRoofMetres = 10.0;

struct CityStats {
  std::size_t models = 0, landmarks = 0, named = 0, pointed_roofs = 0;
  std::size_t skipped = 0;  // outlines too long or not triangulable
  std::size_t trees = 0, squares = 0;
  std::size_t landmark_models = 0;  // landmarks written as 3-D square models
  std::size_t fetched_landmarks = 0;  // landmarks written as drawable models fetched by id
  std::size_t road_surfaces = 0;      // squares of road structures (road_surface_writer.h)
};

// The tree model (a source model, offsets from its first byte) for trees at
// latitude `lat_units` (map units).
std::vector<uint8_t> city_tree_model(int32_t lat_units);
// A square model file of one sub-mesh (material kind `material`, 7 the style
// colour) over the points (metres from the origin, at least one) and
// triangles, its texture coordinates spanning the points' box.
std::vector<uint8_t> city_square_file(const std::u16string& name, double labelHeight, uint32_t material,
                                      const std::vector<double>& xs, const std::vector<double>& ys,
                                      const std::vector<double>& zs, const std::vector<uint16_t>& tris);
// The model file of a ground square model: the square's outline flat on the
// ground in metres from the origin (ox, oy map units), named; empty when the
// outline cannot be triangulated.
std::vector<uint8_t> city_square_model(const Area& square, int32_t ox, int32_t oy);
// The 3-D square model of a landmark anchored at (ax, ay): empty when it has
// no height or its outline cannot be triangulated.
std::vector<uint8_t> city_landmark_model(const Area& building, int32_t ax, int32_t ay);
// The drawable landmark model of a building anchored at (ax, ay), carrying
// `model_id`: empty when it has no height, no positive id or no outline that
// triangulates.
std::vector<uint8_t> city_landmark_drawable(const Area& building, int32_t ax, int32_t ay, int32_t model_id);
// Points on a grid of `spacing` metres inside the ring (map units).
std::vector<MapPoint> points_inside(const std::vector<MapPoint>& ring, double spacing, std::size_t limit);

// The source model of one building anchored at (ax, ay): the bytes of its
// header and tables (offsets from its first byte); empty when the outline
// cannot be made a model.
std::vector<uint8_t> city_source_model(const Area& building, int32_t ax, int32_t ay);

// Ear-clipping triangulation of a simple ring (either orientation): three
// indices a triangle, counter-clockwise; empty when it fails.
std::vector<uint16_t> triangulate_ring(const std::vector<double>& xs, const std::vector<double>& ys);

// The bounding box (min x, max x, min y, max y) of a building's outline and
// its anchor, the box's centre: false without an outline or with the anchor
// outside the world.
bool city_box_of(const Area& area, int32_t box[4], int32_t& ax, int32_t& ay);
// The level-2 cell holding a point.
CellKey city_finest_cell(int32_t x, int32_t y);

struct RoadSurfaces;
// Adds the layer-20 block of every level-2 cell that anchors a building
// (those of the 3-D city set, city_set_writer.h, left out); with `surfaces`,
// (re)makes only the blocks of the cells that hold the centre of a road
// structure's square, its record following the other ground square models'.
void build_city_models(const MapModel& model, std::map<CellKey, CellBlocks>& cells, CityStats& stats,
                       const RoadSurfaces* surfaces = nullptr);

}  // namespace mapc
