// Border crossing: the matching node of a border node in the neighbouring cell.
#include "dal/border_crossing.h"

#include <cstring>

#include "dal/byte_io.h"
#include "dal/data_files.h"

namespace {

constexpr int kBorderLinkSize = 8;

// Entry `index` of `width` bytes of a table inside [block, block + size), or
// null when it does not lie wholly inside.
const uint8_t* entry_at(const uint8_t* block, int32_t size, const uint8_t* table, int64_t index, int width) {
  return index < 0 ? nullptr : tmq_dal_span_in(block, size, table, index * width, width);
}

}  // namespace

bool tmq_dal_resolve_border(const TmqRoadCell* rc, int side, int32_t node, bool use_side_flags, int32_t* neighbour_cell,
                            int32_t* neighbour_node) {
  if (neighbour_cell) *neighbour_cell = -1;
  if (neighbour_node) *neighbour_node = 0;
  if (rc == nullptr || rc->cell == nullptr || side < 0 || side > 3 || node < 1 || node > rc->node_count) return false;
  const TmqDalCell* c = rc->cell;
  int32_t cell = -1, other = 0;
  if (use_side_flags && c->ext_bytes[side] != 0) {
    const int64_t index = static_cast<int64_t>(node) + c->ext_values2[side];
    const uint8_t* e = entry_at(rc->net_block, rc->net_size, rc->border_links, index, kBorderLinkSize);
    if (e == nullptr) return false;
    other = rd_i16(e);
    cell = rd_i32(e + 4);
  } else {
    const uint8_t* e = entry_at(rc->net_block, rc->net_size, rc->border_nodes, node, 2);
    if (e == nullptr) return false;
    other = rd_u16(e);
    cell = c->ext_values[side];
  }
  if (cell == 0 || cell == -1 || other <= 0) return false;
  if (neighbour_cell) *neighbour_cell = cell;
  if (neighbour_node) *neighbour_node = other;
  return true;
}

int tmq_dal_get_border_link(int32_t cell_id, int side, int32_t node, int32_t* neighbour_cell, int32_t* neighbour_node) {
  if (neighbour_cell) *neighbour_cell = -1;
  if (neighbour_node) *neighbour_node = 0;
  int own = 0;
  int rc = tmq_dal_cell_has_data(cell_id, &own);
  if (rc != 0) return rc;
  // The network tables alone (kind 4) hold the nodes and both border tables.
  TmqDalCell c;
  rc = tmq_dal_get_cell(cell_id, 4, &c);
  if (rc != 0) return rc;
  TmqRoadCell r;
  if (tmq_dal_road_cell(&c, &r)) tmq_dal_resolve_border(&r, side, node, own != 0, neighbour_cell, neighbour_node);
  tmq_dal_release_cell(&c);
  return 0;
}
