#include "support/road_event_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "support/cell_block_format.h"

namespace road_event_fixture {

namespace {

struct Out {
  std::vector<uint8_t>& b;
  void put8(size_t at, uint8_t v) { b.at(at) = v; }
  void put16(size_t at, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    put8(at, static_cast<uint8_t>(u));
    put8(at + 1, static_cast<uint8_t>(u >> 8));
  }
  void put32(size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) put8(at + k, static_cast<uint8_t>(u >> (8 * k)));
  }
};

namespace cb = cell_block;

constexpr size_t kGroupTable = cb::kExtendedAt + cb::kExtendedSize;  // 128
constexpr size_t kRecord = rec::kSize;

}  // namespace

Block write_cell(const Cell& cell) {
  Block out;
  const size_t n = cell.records.size();
  const size_t first = kGroupTable + cb::kGroupEntrySize;
  const size_t table = first + kRecord * n;
  const size_t links = static_cast<size_t>(cell.link_count < 0 ? 0 : cell.link_count);
  std::vector<int32_t> elements = cell.table;
  if (elements.empty()) {
    elements.assign(links + 1, 0);
    for (size_t v = 1; v <= n; ++v) {
      const int16_t link = cell.records[v - 1].link;
      if (link >= 1 && static_cast<size_t>(link) <= links) elements[static_cast<size_t>(link)] = static_cast<int32_t>(v);
    }
  }
  const size_t area = table + 4 * elements.size();
  size_t end = area;
  if (cell.data_area)
    for (const Record& r : cell.records) end += (r.data.size() + 3) / 4 * 4;
  out.bytes.assign(end, 0);
  Out o{out.bytes};

  // Block header.
  for (int k = 0; k < 4; ++k) o.put32(cb::kRect + 4 * k, cell.rect[static_cast<size_t>(k)]);
  o.put32(cb::kTextArea, cell.data_area ? static_cast<int32_t>(area) : 0);
  o.put16(cb::kGroupCount, 1);  // one record group
  o.put8(cb::kLayer, 39);
  o.put8(cb::kExtended, 1);
  o.put16(cb::kGroupTable, static_cast<int16_t>(kGroupTable));
  // Extended header: the first count is the cell's link count.
  o.put16(cb::kExtFirstCount, cell.link_count);
  // Group 0: its record count and where its first record lies.
  o.put32(kGroupTable + cb::kGroupRecords, static_cast<int32_t>(n));
  o.put32(kGroupTable + cb::kGroupFirst, static_cast<int32_t>(first));

  size_t data_at = area;
  for (size_t v = 0; v < n; ++v) {
    const Record& r = cell.records[v];
    const size_t at = first + kRecord * v;
    int32_t offset = 0;
    if (cell.data_area && !r.data.empty()) {
      offset = static_cast<int32_t>(data_at);
      std::copy(r.data.begin(), r.data.end(), out.bytes.begin() + static_cast<std::ptrdiff_t>(data_at));
      data_at += (r.data.size() + 3) / 4 * 4;
    }
    out.data_offsets.push_back(offset);
    o.put16(at + rec::kLink, r.link);
    o.put8(at + rec::kEntries16, r.entries16);
    o.put8(at + rec::kEntries32, r.entries32);
    o.put8(at + rec::kItems, r.items);
    o.put32(at + rec::kValue, r.value);
    for (size_t k = 0; k < 4; ++k) o.put16(at + rec::kValues + 2 * k, r.values[k]);
    o.put32(at + rec::kData, r.data_offset.value_or(offset));
    o.put16(at + rec::kDataSize, r.data_size.value_or(static_cast<int16_t>(r.data.size())));
    o.put16(at + rec::kLast, r.last);
  }
  for (size_t k = 0; k < elements.size(); ++k) o.put32(table + 4 * k, elements[k]);
  out.table_offset = static_cast<int32_t>(table);
  return out;
}

std::vector<uint8_t> record_data(size_t size, const std::vector<std::array<int32_t, 4>>& entries, uint8_t seed) {
  std::vector<uint8_t> d(size);
  uint32_t x = 0x9E3779B9u ^ seed;
  for (auto& c : d) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<uint8_t>(x);
  }
  auto put = [&](size_t at, uint32_t v, int width) {
    if (at + static_cast<size_t>(width) > size) return;
    for (int k = 0; k < width; ++k) d[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  };
  put(data::kValueA, 0x1234u + seed, 2);
  put(data::kSize, static_cast<uint32_t>(size), 2);
  put(data::kValueB, 0xABCD0000u + seed, 4);
  for (size_t e = 0; e < entries.size(); ++e)
    for (size_t k = 0; k < 4; ++k)
      put(data::kEntries + data::kEntrySize * e + 4 * k, static_cast<uint32_t>(entries[e][k]), 4);
  return d;
}

SideRecord chain_record(int16_t link, int32_t value, int8_t count, int32_t next, uint16_t x, uint16_t y) {
  SideRecord r;
  r.link = link, r.value = value, r.count = count, r.word12 = next;
  r.word16 = static_cast<int32_t>(static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
  return r;
}

SideRecord toll_record(int16_t link, int32_t first, int32_t second, int32_t third) {
  SideRecord r;
  r.link = link, r.value = first, r.word12 = second, r.word16 = third;
  return r;
}

Block write_side_cell(const SideCell& cell) {
  // No extended header: the group table lies at 60 and the records start at
  // 80, so that the link count the engine derives from the block size
  // ((size - 28 x records - 80) / 4) counts the table's elements.
  constexpr size_t kSideRecord = 28;
  constexpr size_t kSideGroupTable = 60;
  constexpr size_t kSideFirst = 80;
  Block out;
  const size_t n = cell.records.size();
  const size_t table = kSideFirst + kSideRecord * n;
  const size_t links = static_cast<size_t>(cell.link_count < 0 ? 0 : cell.link_count);
  std::vector<int32_t> elements = cell.table;
  if (elements.empty()) {
    elements.assign(links + 1, 0);
    for (size_t v = n; v >= 1; --v) {
      const int16_t link = cell.records[v - 1].link;
      if (link >= 1 && static_cast<size_t>(link) <= links) elements[static_cast<size_t>(link)] = static_cast<int32_t>(v);
    }
  }
  const size_t end = table + 4 * elements.size();
  out.bytes.assign(end, 0);
  Out o{out.bytes};
  for (int k = 0; k < 4; ++k) o.put32(cb::kRect + 4 * k, cell.rect[static_cast<size_t>(k)]);
  o.put16(cb::kGroupCount, 1);
  o.put16(cb::kItemCount, static_cast<int16_t>(n));
  o.put8(cb::kLayer, static_cast<uint8_t>(cell.layer));
  o.put16(cb::kGroupTable, static_cast<int16_t>(kSideGroupTable));
  o.put32(kSideGroupTable + cb::kGroupRecords, cell.group_count.value_or(static_cast<int32_t>(n)));
  o.put32(kSideGroupTable + cb::kGroupFirst, static_cast<int32_t>(kSideFirst));
  for (size_t v = 0; v < n; ++v) {
    const SideRecord& r = cell.records[v];
    const size_t at = kSideFirst + kSideRecord * v;
    o.put32(at + side::kValue, r.value);
    o.put16(at + side::kLink, r.link);
    o.put8(at + side::kCount, static_cast<uint8_t>(r.count));
    o.put32(at + side::kWord12, r.word12);
    o.put32(at + side::kWord16, r.word16);
  }
  for (size_t k = 0; k < elements.size(); ++k) o.put32(table + 4 * k, elements[k]);
  out.table_offset = static_cast<int32_t>(table);
  out.bytes.resize(end - std::min(cell.cut, end));
  return out;
}

std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& bytes) {
  uLongf room = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(room);
  if (compress2(out.data(), &room, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK)
    throw std::runtime_error("deflate failed");
  out.resize(room);
  return out;
}

}  // namespace road_event_fixture
