// The road-notice layer (layer 33, file NAVINOTI.QVD): the notices of each
// level-2 cell in one record group of group code 25, 44 bytes a record:
//   +0 x, +4 y (int32 map units), +8 int32 notice type (osm_tags.h), +12
//   uint32 type mark (0), +16 int32 cell id and +20 int16 record number of the
//   road the notice lies on (0: not stored), +22 int8 direction on that road,
//   +42 uint16 heading in degrees 1..360 (0: not stored); other bytes zero.
// The road is the link nearest to the notice (to its enforcement relation's
// `from` node when it has one) within kNoticeRoadReach metres, preferring
// links open to cars; its road cell and record number (record i of a road
// cell is link i). The direction byte is 0 when the notice applies along the
// link's points: its heading within 90 degrees of the link there, or its
// relation's `to` node further along; without either, 0 unless the link is
// one-way against its points. The engine takes a missing heading from that
// road.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"
#include "mapc/road_network.h"

namespace mapc {

inline constexpr int kLayerNotices = 33;
inline constexpr int16_t kGroupNotice = 25;
inline constexpr std::size_t kNoticeRecordSize = 44;

inline constexpr double kNoticeRoadReach = 30.0;

struct NoticeStats {
  std::size_t written = 0;
  std::size_t outside = 0;  // positions outside the coordinate range
  std::size_t on_road = 0;  // written with the road they lie on
  std::size_t off_road = 0; // no road within reach (or no road network)
};

// The road a notice lies on: its road cell (null, cell id 0: none), record
// number (link number in the cell), direction byte, and where on the link's
// points it lies (segment index plus the fraction along that segment).
struct NoticeRoad {
  const CellKey* key = nullptr;
  int32_t cell = 0;
  int16_t record = 0;
  int8_t direction = 0;
  double along = 0;
};
NoticeRoad locate_notice_road(const MapModel& model, const NetworkLinks& links, const Notice& notice);

// Adds the notice blocks of the model's notices to the level-2 cells; with
// the compiled links (null: none) each notice gets its road.
void produce_notice_layer(const MapModel& model, std::map<CellKey, CellBlocks>& cells, NoticeStats& stats,
                          const NetworkLinks* links = nullptr);

}  // namespace mapc
