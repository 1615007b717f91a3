#include "mapc/notice_writer.h"

#include <algorithm>

#include "mapc/byte_buf.h"
#include "mapc/map_grid.h"

namespace mapc {
namespace {

// Field offsets of a notice record.
namespace rec {
constexpr std::size_t kX = 0, kY = 4, kType = 8, kHeading = 42;
}

// Block header as the other layers write it (cell_builder.cpp), one group.
std::vector<uint8_t> notice_block(const CellKey& key, const std::vector<const Notice*>& notices) {
  const CellRect r = cell_rect(key.level, key.col, key.row);
  ByteBuf b;
  b.u32(static_cast<uint32_t>(cell_id(key.level, key.col, key.row)));
  b.i32(r.x0);
  b.i32(r.y0);
  b.i32(r.x1);
  b.i32(r.y1);
  b.zeros(8);
  b.u32(0);  // items (set below)
  b.u32(0);  // points
  b.u32(0);  // text
  b.i16(1);  // group count
  b.i16(0);  // item count (set below)
  b.u8(static_cast<uint8_t>(kLayerNotices));
  b.u8(0);
  b.i16(static_cast<int16_t>(kBlockHeaderSize));
  b.zeros(4);
  const std::size_t group = b.size();
  b.zeros(kGroupEntrySize);
  const std::size_t first = b.size();
  for (const Notice* n : notices) {
    const std::size_t at = b.size();
    b.zeros(kNoticeRecordSize);
    b.put_i32(at + rec::kX, n->pos.x);
    b.put_i32(at + rec::kY, n->pos.y);
    b.put_i32(at + rec::kType, n->type);
    b.put_u16(at + rec::kHeading, n->heading);
  }
  b.put_i32(group, kGroupNotice);
  b.put_i16(group + 4, kGroupNotice);
  b.put_u16(group + 6, feature_band_attrs(kFinestLevel));
  b.put_u32(group + 8, static_cast<uint32_t>(notices.size()));
  b.put_i32(group + 12, kGroupNotice);
  b.put_u32(group + 16, static_cast<uint32_t>(first));
  b.put_u32(28, static_cast<uint32_t>(first));
  b.put_i16(42, static_cast<int16_t>(std::min<std::size_t>(notices.size(), 32767)));
  return std::move(b.bytes());
}

}  // namespace

void produce_notice_layer(const MapModel& model, std::map<CellKey, CellBlocks>& cells, NoticeStats& stats) {
  std::map<CellKey, std::vector<const Notice*>> by_cell;
  for (const Notice& n : model.notices) {
    if (n.pos.x < kWorldMinX || n.pos.x >= kWorldMaxX || n.pos.y < kWorldMinY || n.pos.y >= kWorldMaxY) {
      ++stats.outside;
      continue;
    }
    by_cell[{kFinestLevel, cell_column(kFinestLevel, n.pos.x), cell_row(kFinestLevel, n.pos.y)}].push_back(&n);
  }
  for (const auto& [key, list] : by_cell) {
    cells[key].layers[kLayerNotices] = notice_block(key, list);
    stats.written += list.size();
  }
}

}  // namespace mapc
