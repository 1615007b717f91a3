// Junction views of motorway exits: which picture guidance shows for each
// exit of a junction, and the pictures.
//
// A motorway exit node (MapModel::exits) gets a view when the road network
// has one node there in one road cell, with exactly one link arriving and 2 to
// 15 links leaving it, none of them the arriving one, each on a road of its
// own road id. Others are counted by cause in JunctionViewStats.
//
// Layer 7 (the type-3 file kJunctionFileName): one block per road cell with
// views. Its item table (header +28, count at +42) holds one 16-byte item per
// node of the cell (item i is node i; entry 0 blank): +0 int32 first view
// index, +4 int8 exit count, +8 int32 index of the item's first exit. The exit
// table follows the items: 16-byte exits, +4 int32 exit code (the road id of
// the link that leaves the node), +8 int32 exit selector (1, 2, ... in the
// item's exit order). Nodes without a view have no exits.
//
// Pictures (picture set 1, kPictureWidth x kPictureHeight, in
// kPictureFileName): per view a background and per exit an arrow, each in two
// kinds, kPictureKindDay and kPictureKindNight. Each is zlib-compressed RGB565
// (storage kind 0); its colour value is kPictureKeyColour, the colour of an
// arrow's transparent pixels. The head entry carries the run stamp at +0.
//
// Picture directory (40 bytes at 64 of the map file, its tables behind the
// map file's update list): one picture set, the two kinds, the view table
// (record 0: the display default 120; record 1: the table's size at +12; view
// index M from 2), the sub-entries, kind pairs and the name table. A view
// record: its picture id (kFirstViewPictureId + M), type 1, two kind pairs (the
// backgrounds), one sub-entry per exit and its alternate view (itself). A
// sub-entry: code = selector | turn class << 8 (the arrow kind; 0 straight on,
// 1 slight right, 6 slight left, ...), the day arrow's picture index and the
// arrow's kind pairs. The name record of an arrow picture holds its code text:
// the turn class digit and, when the exit node has one, a space and its name
// (else its `ref`), with any '*' left out (guidance reads the digit after a
// '*' as a second code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/junction_pictures.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int kLayerJunctionViews = 7;
inline constexpr const char* kJunctionFileName = "MAPJVIEW.QVD";
inline constexpr const char* kPictureFileName = "NAVIIMG01.QVD";
inline constexpr int32_t kPictureSetId = 1;
inline constexpr int32_t kPictureKindDay = 0;
inline constexpr int32_t kPictureKindNight = 1;
inline constexpr int32_t kFirstViewPictureId = 100;
inline constexpr std::size_t kPictureDirectoryAt = 64;
inline constexpr std::size_t kPictureDirectorySize = 40;
inline constexpr int kMaxJunctionExits = 15;

struct JunctionViewStats {
  std::size_t exits = 0;           // motorway exit nodes in the source
  std::size_t written = 0;         // views written
  std::size_t not_in_network = 0;  // no road-network node at the exit's position
  std::size_t on_border = 0;       // a node in more than one cell, or several nodes at the position
  std::size_t not_a_fork = 0;      // not one way in and 2 to 15 ways out
  std::size_t exits_alike = 0;     // two ways out on one road id
};

// A picture as stored: its zlib-compressed pixels and their unpacked size.
struct StoredPicture {
  std::vector<uint8_t> packed;
  int32_t unpacked = 0;
};

struct JunctionViewRecord {
  struct Arrow {
    uint32_t code = 0;
    int32_t picture[2] = {0, 0};  // by kind (day, night)
    std::u16string text;
  };
  int32_t background[2] = {0, 0};  // picture index by kind (day, night)
  std::vector<Arrow> arrows;       // by exit selector - 1
};

struct JunctionViewSet {
  std::vector<JunctionViewRecord> views;  // view index M = position + 2
  std::vector<StoredPicture> pictures;    // picture index = position + 1
  bool empty() const { return views.empty(); }
};

// Draws the views of the model's motorway exits, adds the layer-7 blocks of
// their road cells to `cells` and fills `set`.
void produce_junction_views(const MapModel& model, const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells,
                            JunctionViewSet& set, JunctionViewStats& stats);

// The directory's tables, to be placed at `base` of the map file, and the
// 40-byte directory (for kPictureDirectoryAt) that points at them.
std::vector<uint8_t> picture_directory_tables(const JunctionViewSet& set, uint32_t base,
                                              uint8_t directory[kPictureDirectorySize]);
// The picture file, with the run's stamp in its head.
std::vector<uint8_t> picture_file(const JunctionViewSet& set, uint32_t stamp);

}  // namespace mapc
