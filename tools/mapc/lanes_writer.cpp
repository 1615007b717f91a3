/*
 * Builds one lane block for each cell that has link ends with lanes. produce_lane_layer gathers
 * those ends in link order, asks LaneTargets for their connections and notes each end's record
 * number in an index; lane_block then lays everything out. Records and index are reserved as zeros
 * first and filled in later, because the lane data appended behind them varies in length.
 */
#include "mapc/lanes_writer.h"

#include <algorithm>
#include <array>

#include "mapc/byte_buf.h"
#include "mapc/lane_connections.h"
#include "mapc/map_grid.h"

namespace mapc {
namespace {

// Field offsets of a lane record and of the extended header.
namespace rec {
constexpr std::size_t kLink = 0, kNode = 2, kLaneCount = 16, kOtherLanes = 17, kData = 20, kDataLength = 30;
}
constexpr std::size_t kExtLinkCount = 28;

// `arrows` borrows the vector in the model's road, which must stay in place until the block is
// written.
struct LaneEnd {
  int link;
  int node;
  uint8_t lanes, other;
  const std::vector<uint8_t>* arrows;
  std::vector<LaneConnection> connections;
};

// `index[k]`: the lane-record numbers of link k's start and end ends.
std::vector<uint8_t> lane_block(const CellKey& key, const std::vector<LaneEnd>& ends,
                                const std::vector<std::array<int32_t, 2>>& index) {
  // Entry 0 of `index` belongs to no link, so the vector must hold at least that one and the count
  // is one less.
  const std::size_t link_count = index.size() - 1;
  ByteBuf b;
  write_block_header(b, key, kLayerLanes, 1, kExtendedHeaderSize, true);
  const std::size_t ext = kBlockHeaderSize;
  b.put_i16(ext + kExtLinkCount, static_cast<int16_t>(link_count));
  const std::size_t group = ext + kExtendedHeaderSize;
  const std::size_t first = b.size();
  const std::size_t count = ends.size() + 1;  // record 0 is blank
  b.zeros(count * kLaneRecordSize);
  const std::size_t index_at = b.size();
  b.zeros(index.size() * 8);
  for (std::size_t m = 1; m < count; ++m) {
    const LaneEnd& e = ends[m - 1];
    b.align(4);
    const std::size_t data = b.size();
    const std::size_t arrows = e.arrows->size();
    b.u32(static_cast<uint32_t>(arrows & 0xF));
    b.raw(e.arrows->data(), arrows);
    // Comes after the arrow bytes, because the connections' offset is taken from the buffer size,
    // and before the length below is measured.
    append_lane_connections(b, data, static_cast<uint32_t>(arrows & 0xF), e.connections);
    const std::size_t at = first + m * kLaneRecordSize;
    b.put_i16(at + rec::kLink, static_cast<int16_t>(e.link));
    b.put_i16(at + rec::kNode, static_cast<int16_t>(e.node));
    b.put_u8(at + rec::kLaneCount, e.lanes);
    b.put_u8(at + rec::kOtherLanes, e.other);
    b.put_i32(at + rec::kData, static_cast<int32_t>(data));
    // Covers word, arrows and connections: 3 arrows and 2 connections make 8 + 16 = 24 bytes.
    // Padding before the next end's data is not counted.
    b.put_i16(at + rec::kDataLength, static_cast<int16_t>(b.size() - data));
  }
  for (std::size_t l = 0; l < index.size(); ++l) {
    b.put_i32(index_at + 8 * l, index[l][0]);
    b.put_i32(index_at + 8 * l + 4, index[l][1]);
  }
  b.align(4);
  b.put_i32(group, kGroupLanes);
  b.put_i16(group + 4, kGroupLanes);
  b.put_u16(group + 6, feature_band_attrs(kFinestLevel));
  b.put_u32(group + 8, static_cast<uint32_t>(count));
  b.put_i32(group + 12, kGroupLanes);
  b.put_u32(group + 16, static_cast<uint32_t>(first));
  return std::move(b.bytes());
}

}  // namespace

void produce_lane_layer(const MapModel& model, const NetworkLinks& links, std::map<CellKey, CellBlocks>& cells,
                        LaneStats& stats) {
  // Built over all cells at once, as a link leaving a border node may belong to a neighbouring
  // cell.
  const LaneTargets targets(model, links);
  for (const auto& [key, list] : links) {
    // Ends with lanes, in link order, the start end (against) before the end
    // end (along).
    std::vector<LaneEnd> ends;
    std::vector<std::array<int32_t, 2>> index(list.size() + 1, {0, 0});
    for (std::size_t l = 0; l < list.size(); ++l) {
      const CompiledLink& k = list[l];
      const Road& road = model.roads[k.road];
      const RoadLanes& lanes = road.lanes;
      if (!lanes.any()) continue;
      const int link = static_cast<int>(l + 1);
      // Backward lanes arrive at the start node; a road one-way along its points has no traffic
      // that way.
      if (lanes.backward != 0 && road.oneway != kOneWayForward) {
        ends.push_back({link, k.start_node, lanes.backward, lanes.forward, &lanes.backward_arrows,
                        targets.of(key, l, false, lanes.backward_arrows)});
        // The size after the push is the record number, since ends[0] becomes record 1: a first
        // link with lanes both ways gets {1, 2}.
        index[l + 1][0] = static_cast<int32_t>(ends.size());
      }
      if (lanes.forward != 0 && road.oneway != kOneWayBackward) {
        ends.push_back({link, k.end_node, lanes.forward, lanes.backward, &lanes.forward_arrows,
                        targets.of(key, l, true, lanes.forward_arrows)});
        index[l + 1][1] = static_cast<int32_t>(ends.size());
      }
    }
    // Must precede cells[key] below, which would otherwise add an entry for a cell without lanes.
    if (ends.empty()) continue;

    std::vector<uint8_t> block = lane_block(key, ends, index);
    cells[key].layers[kLayerLanes] = std::move(block);
    ++stats.cells;
    stats.records += ends.size();
  }
}

}  // namespace mapc
