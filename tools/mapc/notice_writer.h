// The road-notice layer (layer 33, file NAVINOTI.QVD): the notices of each
// level-2 cell in one record group of group code 25, 44 bytes a record:
//   +0 x, +4 y (int32 map units), +8 int32 notice type (osm_tags.h), +12
//   uint32 type mark (0), +16 int32 cell id and +20 int16 record number of the
//   road the notice lies on (0: not stored), +22 int8 direction on that road,
//   +42 uint16 heading in degrees 1..360 (0: not stored); other bytes zero.
// The engine takes a missing heading from the road record; without a road
// (not written yet) the heading stays 0.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mapc/cell_builder.h"
#include "mapc/map_model.h"

namespace mapc {

inline constexpr int kLayerNotices = 33;
inline constexpr int16_t kGroupNotice = 25;
inline constexpr std::size_t kNoticeRecordSize = 44;

struct NoticeStats {
  std::size_t written = 0;
  std::size_t outside = 0;  // positions outside the coordinate range
};

// Adds the notice blocks of the model's notices to the level-2 cells.
void produce_notice_layer(const MapModel& model, std::map<CellKey, CellBlocks>& cells, NoticeStats& stats);

}  // namespace mapc
