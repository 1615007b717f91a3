// Dated closures of the road links (`*:conditional`, osm_tags.h) as the
// road-event table "DEVEVADE" (DEVEVADE.CDX/.CDT): one row per road cell
// with closed links, keyed {cell id, 42}, whose UnitData is the cell's
// layer-42 block (stored uncompressed, UnzipSize its length), and the version
// row {0, -1} with the set's 32-byte data version text. The route search reads
// the blocks as the time sub-layer of its routing cells and bars a link inside
// its window; the engine's own road-event build can add to the table later.
//
// Block (all offsets from its start): +0 cell id, +4 the cell rectangle, +20
// and +24 the x and y step ((max - min) / 65535), +28 item table offset 148,
// +32 link-slot array offset 148 + 32 x (E + 1), +36 text offset -1, +40 int16
// group count 1, +42 int16 entry count E, +44 layer 42, +45 extended flag 1,
// +46 int16 group table offset 128, +48 and +76 -1, +80 int16 link slot count
// L (the cell's link count), +82 int16 -1, +84 -1, +100 the neighbour cells to
// the north, east, south and west; the group entry at 128 {-1, int16 27, 0,
// E + 1, 32 x (E + 1), 148}; item slots from 148, slot 0 unused and slot k
// describing entry k {int16 link, int16 48, int32 entry offset, int32 link id
// 0, +12 int8 1, +30 int8 1}; the link-slot array (int32 per link 0 .. L, the
// link's entry number, 0 none); the 48-byte entries, each a copy of its slot
// (with 32 at +4), +32 int32 type 2, +36 the packed window (bits 0-6 start year
// - 2000, 7-10 month, 11-15 day, 16-31 the end likewise), +40 int32 1 (barred
// inside the window), +44 0.
//
// A link takes the first window of its road; further windows of the road are
// counted and left out (a link has one entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr const char* kClosureTableFileNames[] = {"DEVEVADE.CDX", "DEVEVADE.CDT"};
inline constexpr int kLayerClosures = 42;

struct ClosureStats {
  std::size_t roads = 0;  // roads with dated closures
  std::size_t links = 0, cells = 0;
  std::size_t windows_left_out = 0;  // windows beyond a road's first
};

// The packed window of a road-event entry.
uint32_t pack_date_window(const DateWindow& w);

// Writes the road-event table of the links of roads with closures into `files`
// (nothing when no road has one).
bool write_closure_table(const MapModel& model, const NetworkLinks& links, const std::string& version,
                         std::map<std::string, std::vector<uint8_t>>& files, ClosureStats& stats, std::string& error);

}  // namespace mapc
