/*
 * Builds the bytes of notice cells and lane cells in two passes. A writer first adds up the sizes
 * of the parts and allocates one zero-filled buffer, then writes fields at absolute offsets
 * through Out, so bytes it does not write stay 0. The group table points to the records by offset
 * from the start of the cell. Both passes must agree on the sizes, because the buffer does not
 * grow.
 */
#include "support/road_records_fixture.h"

#include <algorithm>

namespace road_records_fixture {

namespace {

struct Out {
  std::vector<uint8_t>& b;
  // Goes through at(), so a write beyond the computed size throws std::out_of_range instead of
  // corrupting memory.
  void put8(size_t at, uint8_t v) { b.at(at) = v; }
  void put16(size_t at, uint16_t v) {
    put8(at, static_cast<uint8_t>(v));
    put8(at + 1, static_cast<uint8_t>(v >> 8));
  }
  void put32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) put8(at + k, static_cast<uint8_t>(v >> (8 * k)));
  }
};

constexpr size_t kHeader = 52;
constexpr size_t kExtended = 76;
constexpr size_t kGroupEntry = 20;
constexpr size_t kNotice = 44;
constexpr size_t kLane = 32;

void put_rect(Out& o, const std::array<int32_t, 4>& rect) {
  for (int k = 0; k < 4; ++k) o.put32(4 + 4 * static_cast<size_t>(k), static_cast<uint32_t>(rect[static_cast<size_t>(k)]));
}

}  // namespace

std::vector<uint8_t> write_notice_cell(const NoticeCell& cell) {
  size_t records = 0;
  for (const auto& g : cell.groups) records += g.second.size();
  const size_t table = kHeader;
  // Position of the next record, running on across the groups. With groups of 1 and 2 notices the
  // records start at 52 + 2 * 20 = 92, the second group's at 136, and the cell ends at 224.
  size_t at = table + kGroupEntry * cell.groups.size();
  std::vector<uint8_t> bytes(at + kNotice * records, 0);
  Out o{bytes};
  put_rect(o, cell.rect);
  o.put16(40, static_cast<uint16_t>(cell.groups.size()));
  o.put8(44, 33);
  o.put16(46, static_cast<uint16_t>(table));
  for (size_t g = 0; g < cell.groups.size(); ++g) {
    const auto& [code, notices] = cell.groups[g];
    const size_t e = table + kGroupEntry * g;
    o.put16(e + 4, static_cast<uint16_t>(code));
    o.put32(e + 8, static_cast<uint32_t>(notices.size()));
    // An empty group gets count 0 and the position where the next group's records would start.
    o.put32(e + 16, static_cast<uint32_t>(at));
    for (const Notice& n : notices) {
      o.put32(at, static_cast<uint32_t>(n.x));
      o.put32(at + 4, static_cast<uint32_t>(n.y));
      o.put32(at + 8, static_cast<uint32_t>(n.value8));
      o.put32(at + 12, n.value12);
      o.put32(at + 16, static_cast<uint32_t>(n.road_cell));
      o.put16(at + 20, static_cast<uint16_t>(n.road_record));
      o.put8(at + 22, static_cast<uint8_t>(n.direction));
      o.put8(at + 23, static_cast<uint8_t>(n.value23));
      o.put32(at + 24, static_cast<uint32_t>(n.value24));
      o.put32(at + 28, static_cast<uint32_t>(n.value28));
      o.put16(at + 32, static_cast<uint16_t>(n.value32));
      o.put16(at + 34, n.value34);
      o.put32(at + 36, static_cast<uint32_t>(n.value36));
      o.put16(at + 40, static_cast<uint16_t>(n.value40));
      o.put16(at + 42, n.heading);
      at += kNotice;
    }
  }
  return bytes;
}

std::vector<uint8_t> write_lane_cell(const LaneCell& cell) {
  const size_t table = kHeader + kExtended;
  const size_t first = table + kGroupEntry;
  const size_t count = cell.lanes.size() + 1;  // record 0 is blank
  const size_t index = first + kLane * count;
  const size_t area = index + 8 * cell.index.size();
  size_t end = area;
  // Data blocks are padded to 4 bytes, so 5 bytes take 8. The advance of data below must round the
  // same way, or offsets and buffer size would disagree.
  for (const Lane& l : cell.lanes) end += (l.data.size() + 3) / 4 * 4;
  std::vector<uint8_t> bytes(end, 0);
  Out o{bytes};
  put_rect(o, cell.rect);
  o.put16(40, 1);
  o.put8(44, 38);
  o.put8(45, 1);
  o.put16(46, static_cast<uint16_t>(table));
  // Written as given and not compared with the size of cell.index, so the two may differ.
  o.put16(kHeader + 28, static_cast<uint16_t>(cell.link_count));
  o.put16(table + 4, 26);
  o.put32(table + 8, static_cast<uint32_t>(count));
  o.put32(table + 16, static_cast<uint32_t>(first));
  size_t data = area;
  for (size_t m = 1; m < count; ++m) {
    const Lane& l = cell.lanes[m - 1];
    const size_t r = first + kLane * m;
    o.put16(r, static_cast<uint16_t>(l.value0));
    o.put16(r + 2, static_cast<uint16_t>(l.node));
    o.put32(r + 4, static_cast<uint32_t>(l.value4));
    o.put32(r + 8, static_cast<uint32_t>(l.value8));
    o.put32(r + 12, static_cast<uint32_t>(l.value12));
    o.put8(r + 16, static_cast<uint8_t>(l.lane_count));
    o.put8(r + 17, l.value17);
    o.put8(r + 18, l.value18);
    o.put8(r + 19, l.value19);
    // An override changes this field alone: the bytes still go to data and later blocks keep their
    // places. Without one, a lane with no data stores 0.
    o.put32(r + 20, static_cast<uint32_t>(l.data_offset.value_or(l.data.empty() ? 0 : static_cast<int32_t>(data))));
    o.put8(r + 24, l.value24);
    o.put8(r + 28, static_cast<uint8_t>(l.value28));
    o.put8(r + 29, static_cast<uint8_t>(l.value29));
    o.put16(r + 30, static_cast<uint16_t>(l.data_length.value_or(static_cast<int16_t>(l.data.size()))));
    for (size_t k = 0; k < l.data.size(); ++k) o.put8(data + k, l.data[k]);
    data += (l.data.size() + 3) / 4 * 4;
  }
  for (size_t k = 0; k < cell.index.size(); ++k) {
    o.put32(index + 8 * k, static_cast<uint32_t>(cell.index[k][0]));
    o.put32(index + 8 * k + 4, static_cast<uint32_t>(cell.index[k][1]));
  }
  return bytes;
}

std::vector<uint8_t> lane_data(const std::vector<uint8_t>& arrows, size_t extra, uint8_t seed) {
  std::vector<uint8_t> d(4 + arrows.size(), 0);
  // The count has 4 bits: 18 arrows store 2, though all 18 bytes follow.
  d[0] = static_cast<uint8_t>(arrows.size() & 0xF);
  d[1] = 0x50;  // upper bits of the word are not part of the count
  std::copy(arrows.begin(), arrows.end(), d.begin() + 4);
  // Filler that wraps modulo 256: seed 250 gives 250, 1, 8.
  for (size_t k = 0; k < extra; ++k) d.push_back(static_cast<uint8_t>(seed + 7 * k));
  return d;
}

}  // namespace road_records_fixture
