#include "support/road_cell_builder.h"

#include <algorithm>

namespace road_fixture {
namespace {

// Block header (52 bytes).
constexpr size_t kHeaderSize = 52;
constexpr size_t kRectAt = 4;             // x0, y0, x1, y1
constexpr size_t kRecordsAt = 28;         // offset of the records
constexpr size_t kPointsAt = 32;          // offset of the shape points
constexpr size_t kTextAt = 36;            // offset of the text area
constexpr size_t kGroupCountAt = 40;      // record groups
constexpr size_t kRecordCountAt = 42;     // records
constexpr size_t kLayerAt = 44;
constexpr size_t kExtendedFlagAt = 45;    // 1: the extended header follows
constexpr size_t kGroupTableAt = 46;      // offset of the record group table
// Extended header (76 bytes, at +52).
constexpr size_t kExtAt = kHeaderSize;
constexpr size_t kExtendedSize = 76;
constexpr size_t kExtNetworkAt = kExtAt + 0;       // network table; topology table in layer 5
constexpr size_t kExtNodesAt = kExtAt + 4;         // node table
constexpr size_t kExtNodeLinksAt = kExtAt + 8;     // node-link table
constexpr size_t kExtTopoExtraAt = kExtAt + 16;    // topology extra entries (layer 5)
constexpr size_t kExtBorderNodesAt = kExtAt + 20;  // border-node table
constexpr size_t kExtBorderLinksAt = kExtAt + 24;  // border-link table
constexpr size_t kExtLinkCountAt = kExtAt + 28;
constexpr size_t kExtNodeCountAt = kExtAt + 30;
constexpr size_t kExtNodeLinkCountAt = kExtAt + 32;
constexpr size_t kExtNeighboursAt = kExtAt + 48;   // cell id of each side's neighbour
constexpr size_t kExtSideFlagsAt = kExtAt + 64;    // one byte a side
constexpr size_t kExtSideBasesAt = kExtAt + 68;    // one int16 a side
// Record group table entry (20 bytes).
constexpr size_t kGroupEntrySize = 20;
constexpr size_t kGroupCodeAt = 4;
constexpr size_t kGroupRecordsAt = 8;
constexpr size_t kGroupFirstAt = 16;
constexpr uint16_t kRoadGroupCode = 5;
// Road record (24 bytes).
constexpr size_t kRoadRecordSize = 24;
constexpr size_t kRecNumberAt = 0;
constexpr size_t kRecPointCountAt = 2;
constexpr size_t kRecBoxAt = 4;         // min u, min v, max u, max v
constexpr size_t kRecFlagsAt = 12;      // name length in bits 24-31
constexpr size_t kRecFirstPointAt = 16;
constexpr size_t kRecNameAt = 20;       // text-area offset, 0xFFFF none
constexpr size_t kRecAttrAt = 22;       // text-area offset, 0xFFFF none
// Table entry sizes; entry 0 of each link or node table is empty.
constexpr size_t kNetEntrySize = 12;
constexpr size_t kNodeSize = 16;
constexpr size_t kNodeLinkSize = 8;
constexpr size_t kTopoSize = 24;
// Sub-layer directory (after the extended header).
constexpr size_t kDirCountAt = 8;
constexpr size_t kDirEntriesAt = 16;
constexpr size_t kDirSize = 20;
constexpr size_t kDirEntrySize = 32;

struct Buf {
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { u8(static_cast<uint8_t>(v)), u8(static_cast<uint8_t>(v >> 8)); }
  void u32(uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  void put16(size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  void align4() {
    while (b.size() % 4) u8(0);
  }
};

// 52-byte block header, with the 76-byte extended header when asked.
Buf header(const Cell& c, uint8_t layer, bool extended) {
  Buf h;
  h.zeros(extended ? kHeaderSize + kExtendedSize : kHeaderSize);
  h.put32(kRectAt, static_cast<uint32_t>(c.x0));
  h.put32(kRectAt + 4, static_cast<uint32_t>(c.y0));
  h.put32(kRectAt + 8, static_cast<uint32_t>(c.x1));
  h.put32(kRectAt + 12, static_cast<uint32_t>(c.y1));
  h.b[kLayerAt] = layer;
  h.b[kExtendedFlagAt] = extended ? 1 : 0;
  return h;
}

std::vector<std::vector<std::pair<int, int>>> links_by_node(const Cell& c) {
  // (link number, orientation) of every node, in link order.
  std::vector<std::vector<std::pair<int, int>>> at(c.nodes.size() + 1);
  for (size_t i = 0; i < c.links.size(); ++i) {
    const Link& l = c.links[i];
    const int n = static_cast<int>(i + 1);
    if (l.start > 0 && static_cast<size_t>(l.start) <= c.nodes.size()) at[l.start].push_back({n, 0});
    if (l.end > 0 && static_cast<size_t>(l.end) <= c.nodes.size()) at[l.end].push_back({n, 1});
  }
  return at;
}

}  // namespace

std::map<int32_t, std::vector<uint8_t>> build_blocks(const Cell& c) {
  std::map<int32_t, std::vector<uint8_t>> out;
  const auto at = links_by_node(c);
  const uint16_t link_count = static_cast<uint16_t>(c.links.size());
  const uint16_t node_count = static_cast<uint16_t>(c.nodes.size());

  // Network block: network entries, nodes, node links, border tables.
  Buf n = header(c, 3, true);
  n.put32(kExtNetworkAt, static_cast<uint32_t>(n.size()));
  n.zeros(kNetEntrySize);
  for (const Link& l : c.links)
    for (uint32_t w : l.net) n.u32(w);
  n.put32(kExtNodesAt, static_cast<uint32_t>(n.size()));
  n.zeros(kNodeSize);
  uint16_t next_entry = 1;
  for (size_t k = 1; k <= c.nodes.size(); ++k) {
    const Node& node = c.nodes[k - 1];
    const uint32_t flags = static_cast<uint32_t>(node.side & 3) | (static_cast<uint32_t>(node.value & 0xF) << 2) |
                           (static_cast<uint32_t>(at[k].size() & 0x1F) << 6) | (node.border ? 1u << 16 : 0u) |
                           (static_cast<uint32_t>(k) << 17);
    n.u32(static_cast<uint32_t>(node.x));
    n.u32(static_cast<uint32_t>(node.y));
    n.u32(flags);
    n.u32(next_entry);
    next_entry = static_cast<uint16_t>(next_entry + at[k].size());
  }
  n.put32(kExtNodeLinksAt, static_cast<uint32_t>(n.size()));
  n.zeros(kNodeLinkSize);
  for (size_t k = 1; k <= c.nodes.size(); ++k)
    for (auto [link, orientation] : at[k]) {
      const Link& l = c.links[static_cast<size_t>(link - 1)];
      n.u16(0);
      n.u16(static_cast<uint16_t>(orientation == 0 ? l.end : l.start));
      n.u16(static_cast<uint16_t>((k << 1) | static_cast<unsigned>(orientation)));
      n.u16(static_cast<uint16_t>(link));
    }
  n.put32(kExtBorderNodesAt, static_cast<uint32_t>(n.size()));
  n.u16(0);
  for (const Node& node : c.nodes) n.u16(node.partner);
  n.align4();
  if (!c.border_links.empty()) {
    n.put32(kExtBorderLinksAt, static_cast<uint32_t>(n.size()));
    for (auto [node, cell] : c.border_links)
      n.u16(static_cast<uint16_t>(node)), n.u16(0), n.u32(static_cast<uint32_t>(cell));
  }
  n.put16(kExtLinkCountAt, link_count);
  n.put16(kExtNodeCountAt, node_count);
  n.put16(kExtNodeLinkCountAt, static_cast<uint16_t>(next_entry - 1));
  for (size_t s = 0; s < 4; ++s) {
    n.put32(kExtNeighboursAt + 4 * s, static_cast<uint32_t>(c.neighbour[s]));
    n.b[kExtSideFlagsAt + s] = c.side_flag[s];
    n.put16(kExtSideBasesAt + 2 * s, static_cast<uint16_t>(c.side_base[s]));
  }
  out[3] = n.b;

  // Display block: one record group of road records, shape points, text area.
  Buf d = header(c, 2, false);
  d.put16(kGroupCountAt, 1);
  const size_t group = d.size();
  d.put16(kGroupTableAt, static_cast<uint16_t>(group));
  d.zeros(kGroupEntrySize);
  d.put16(group + kGroupCodeAt, kRoadGroupCode);
  d.put32(group + kGroupRecordsAt, static_cast<uint32_t>(c.links.size()));
  d.put32(group + kGroupFirstAt, static_cast<uint32_t>(d.size()));
  const size_t records = d.size();
  d.zeros(kRoadRecordSize * c.links.size());
  auto slot = [&](size_t i) { return c.shuffled_records ? c.links.size() - 1 - i : i; };
  const size_t points = d.size();
  uint32_t first_point = 0;
  for (size_t i = 0; i < c.links.size(); ++i) {
    const Link& l = c.links[i];
    const size_t r = records + kRoadRecordSize * slot(i);
    uint16_t minu = 0xFFFF, minv = 0xFFFF, maxu = 0, maxv = 0;
    for (auto [u, v] : l.points) {
      d.u16(u), d.u16(v);
      minu = std::min(minu, u), minv = std::min(minv, v), maxu = std::max(maxu, u), maxv = std::max(maxv, v);
    }
    d.put16(r + kRecNumberAt, static_cast<uint16_t>(i + 1));
    d.put16(r + kRecPointCountAt, static_cast<uint16_t>(l.points.size()));
    d.put16(r + kRecBoxAt, minu), d.put16(r + kRecBoxAt + 2, minv);
    d.put16(r + kRecBoxAt + 4, maxu), d.put16(r + kRecBoxAt + 6, maxv);
    const int len = l.name_length >= 0 ? l.name_length : static_cast<int>(l.name.size());
    d.put32(r + kRecFlagsAt, (l.flags & 0x00FFFFFFu) | (static_cast<uint32_t>(len & 0xFF) << 24));
    d.put32(r + kRecFirstPointAt, first_point);
    d.put16(r + kRecAttrAt, 0xFFFF);
    first_point += static_cast<uint32_t>(l.points.size());
  }
  const size_t text = d.size();
  d.u16(0);  // offset 0 is not a name
  for (size_t i = 0; i < c.links.size(); ++i) {
    const Link& l = c.links[i];
    const size_t r = records + kRoadRecordSize * slot(i);
    if (!l.attr.empty()) {
      d.put16(r + kRecAttrAt, static_cast<uint16_t>(d.size() - text));
      for (uint8_t ch : l.attr) d.u8(ch);
      d.u16(0);
    }
    if (l.name_absent || l.name.empty()) {
      d.put16(r + kRecNameAt, 0xFFFF);
      continue;
    }
    d.put16(r + kRecNameAt, static_cast<uint16_t>(d.size() - text));
    for (uint8_t ch : l.name) d.u8(ch);
  }
  const size_t extra_text = d.size() - text;
  for (uint8_t ch : c.extra_text) d.u8(ch);
  d.u16(0);
  d.put32(kRecordsAt, static_cast<uint32_t>(records));
  d.put32(kPointsAt, static_cast<uint32_t>(points));
  d.put32(kTextAt, static_cast<uint32_t>(text));
  d.put16(kRecordCountAt, static_cast<uint16_t>(c.links.size()));
  out[2] = d.b;

  // Topology block: topology records (entry 0 unused) and extra entries.
  Buf t = header(c, 5, true);
  t.put32(kExtNetworkAt, static_cast<uint32_t>(t.size()));
  t.zeros(kTopoSize);
  int16_t extra_index = 0;
  int extra_size = 16;
  for (const Link& l : c.links) {
    if (!l.extra.empty()) extra_size = static_cast<int>(l.extra.size());
    t.u16(static_cast<uint16_t>(l.start));
    t.u16(static_cast<uint16_t>(l.end));
    t.u16(static_cast<uint16_t>(l.start_heading));
    t.u16(static_cast<uint16_t>(l.end_heading));
    t.u16(static_cast<uint16_t>(l.level2));
    t.u16(static_cast<uint16_t>(l.extra.empty() ? 0 : ++extra_index));
    t.u16(static_cast<uint16_t>(l.level4));
    t.u16(static_cast<uint16_t>(l.level5));
    t.u16(static_cast<uint16_t>(l.topo_flags));  // bits 0-15; bytes 18 and 19 are the values
    t.u8(l.start_value);
    t.u8(l.end_value);
    t.u32(static_cast<uint32_t>(l.road));
  }
  if (extra_index > 0) {
    t.put32(kExtTopoExtraAt, static_cast<uint32_t>(t.size()));
    t.zeros(static_cast<size_t>(extra_size));
    for (const Link& l : c.links) {
      if (l.extra.empty()) continue;
      std::vector<uint8_t> x = l.extra;
      // An offset of 0 in the entry's text field names the cell's extra text.
      const uint32_t w0 = static_cast<uint32_t>(x[0]) | (static_cast<uint32_t>(x[1]) << 8) |
                          (static_cast<uint32_t>(x[2]) << 16) | (static_cast<uint32_t>(x[3]) << 24);
      if ((w0 >> 8) == 0) {
        const uint32_t v = (w0 & 0xFF) | (static_cast<uint32_t>(extra_text) << 8);
        for (int k = 0; k < 4; ++k) x[static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
      }
      t.b.insert(t.b.end(), x.begin(), x.end());
    }
  }
  t.put16(kExtLinkCountAt, link_count);
  out[5] = t.b;
  return out;
}

std::vector<uint8_t> sublayer_block(int32_t layer, const std::vector<int32_t>& values_by_link) {
  Cell none;
  Buf b = header(none, static_cast<uint8_t>(layer), true);
  const size_t dir = b.size();
  b.zeros(kDirSize);
  b.put32(dir + kDirCountAt, 1);
  b.put32(dir + kDirEntriesAt, static_cast<uint32_t>(b.size()));
  b.zeros(kDirEntrySize);
  for (int32_t v : values_by_link) b.u32(static_cast<uint32_t>(v));
  return b.b;
}

std::vector<uint8_t> renumber_table(const std::vector<int32_t>& new_numbers) {
  Buf b;
  b.u32(static_cast<uint32_t>(new_numbers.size()));
  for (int32_t v : new_numbers) b.u32(static_cast<uint32_t>(v));
  return b.b;
}

}  // namespace road_fixture
