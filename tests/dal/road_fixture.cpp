#include "road_fixture.h"

#include <algorithm>
#include <cstring>

#include "dal/data_path/work_area_setup.h"

namespace road_fixture {
namespace {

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
  h.zeros(extended ? 128 : 52);
  h.put32(4, static_cast<uint32_t>(c.x0));
  h.put32(8, static_cast<uint32_t>(c.y0));
  h.put32(12, static_cast<uint32_t>(c.x1));
  h.put32(16, static_cast<uint32_t>(c.y1));
  h.b[44] = layer;
  h.b[45] = extended ? 1 : 0;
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

std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> g_blocks;

void provide(int32_t cell, int32_t layer, const uint8_t** block, int32_t* size) {
  auto it = g_blocks.find({cell, layer});
  if (it == g_blocks.end()) {
    *block = nullptr;
    *size = 0;
    return;
  }
  *block = it->second.data();
  *size = static_cast<int32_t>(it->second.size());
}

}  // namespace

std::map<int32_t, std::vector<uint8_t>> build_blocks(const Cell& c) {
  std::map<int32_t, std::vector<uint8_t>> out;
  const auto at = links_by_node(c);
  const uint16_t link_count = static_cast<uint16_t>(c.links.size());
  const uint16_t node_count = static_cast<uint16_t>(c.nodes.size());

  // Network block: network entries, nodes, node links, border tables.
  Buf n = header(c, 3, true);
  const size_t e = 52;
  n.put32(e + 0, static_cast<uint32_t>(n.size()));
  n.zeros(12);
  for (const Link& l : c.links)
    for (uint32_t w : l.net) n.u32(w);
  n.put32(e + 4, static_cast<uint32_t>(n.size()));
  n.zeros(16);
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
  n.put32(e + 8, static_cast<uint32_t>(n.size()));
  n.zeros(8);
  for (size_t k = 1; k <= c.nodes.size(); ++k)
    for (auto [link, orientation] : at[k]) {
      const Link& l = c.links[static_cast<size_t>(link - 1)];
      n.u16(0);
      n.u16(static_cast<uint16_t>(orientation == 0 ? l.end : l.start));
      n.u16(static_cast<uint16_t>((k << 1) | static_cast<unsigned>(orientation)));
      n.u16(static_cast<uint16_t>(link));
    }
  n.put32(e + 20, static_cast<uint32_t>(n.size()));
  n.u16(0);
  for (const Node& node : c.nodes) n.u16(node.partner);
  n.align4();
  if (!c.border_links.empty()) {
    n.put32(e + 24, static_cast<uint32_t>(n.size()));
    for (auto [node, cell] : c.border_links)
      n.u16(static_cast<uint16_t>(node)), n.u16(0), n.u32(static_cast<uint32_t>(cell));
  }
  n.put16(e + 28, link_count);
  n.put16(e + 30, node_count);
  n.put16(e + 32, static_cast<uint16_t>(next_entry - 1));
  for (int s = 0; s < 4; ++s) {
    n.put32(e + 48 + 4 * s, static_cast<uint32_t>(c.neighbour[s]));
    n.b[e + 64 + s] = c.side_flag[s];
    n.put16(e + 68 + 2 * s, static_cast<uint16_t>(c.side_base[s]));
  }
  out[3] = n.b;

  // Display block: one record group of road records, shape points, text area.
  Buf d = header(c, 2, false);
  d.put16(40, 1);
  d.put16(46, static_cast<uint16_t>(d.size()));
  d.zeros(20);
  d.put16(52 + 4, 5);
  d.put32(52 + 8, static_cast<uint32_t>(c.links.size()));
  d.put32(52 + 16, static_cast<uint32_t>(d.size()));
  const size_t records = d.size();
  d.zeros(24 * c.links.size());
  auto slot = [&](size_t i) { return c.shuffled_records ? c.links.size() - 1 - i : i; };
  const size_t points = d.size();
  uint32_t first_point = 0;
  for (size_t i = 0; i < c.links.size(); ++i) {
    const Link& l = c.links[i];
    const size_t r = records + 24 * slot(i);
    uint16_t minu = 0xFFFF, minv = 0xFFFF, maxu = 0, maxv = 0;
    for (auto [u, v] : l.points) {
      d.u16(u), d.u16(v);
      minu = std::min(minu, u), minv = std::min(minv, v), maxu = std::max(maxu, u), maxv = std::max(maxv, v);
    }
    d.put16(r, static_cast<uint16_t>(i + 1));
    d.put16(r + 2, static_cast<uint16_t>(l.points.size()));
    d.put16(r + 4, minu), d.put16(r + 6, minv), d.put16(r + 8, maxu), d.put16(r + 10, maxv);
    const int len = l.name_length >= 0 ? l.name_length : static_cast<int>(l.name.size());
    d.put32(r + 12, (l.flags & 0x00FFFFFFu) | (static_cast<uint32_t>(len & 0xFF) << 24));
    d.put32(r + 16, first_point);
    d.put16(r + 22, 0xFFFF);
    first_point += static_cast<uint32_t>(l.points.size());
  }
  const size_t text = d.size();
  d.u16(0);  // offset 0 is not a name
  for (size_t i = 0; i < c.links.size(); ++i) {
    const Link& l = c.links[i];
    const size_t r = records + 24 * slot(i);
    if (!l.attr.empty()) {
      d.put16(r + 22, static_cast<uint16_t>(d.size() - text));
      for (uint8_t ch : l.attr) d.u8(ch);
      d.u16(0);
    }
    if (l.name_absent || l.name.empty()) {
      d.put16(r + 20, 0xFFFF);
      continue;
    }
    d.put16(r + 20, static_cast<uint16_t>(d.size() - text));
    for (uint8_t ch : l.name) d.u8(ch);
  }
  const size_t extra_text = d.size() - text;
  for (uint8_t ch : c.extra_text) d.u8(ch);
  d.u16(0);
  d.put32(28, static_cast<uint32_t>(records));
  d.put32(32, static_cast<uint32_t>(points));
  d.put32(36, static_cast<uint32_t>(text));
  d.put16(42, static_cast<uint16_t>(c.links.size()));
  out[2] = d.b;

  // Topology block: topology records (entry 0 unused) and extra entries.
  Buf t = header(c, 5, true);
  t.put32(52, static_cast<uint32_t>(t.size()));
  t.zeros(24);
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
    t.put32(52 + 16, static_cast<uint32_t>(t.size()));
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
  t.put16(52 + 28, link_count);
  out[5] = t.b;
  return out;
}

void install(const std::vector<Cell>& cells) {
  g_blocks.clear();
  for (const Cell& c : cells)
    for (auto& [layer, bytes] : build_blocks(c)) g_blocks[{c.id, layer}] = bytes;
  tmq_dal_current()->state.cell_provider = provide;
}

void install_blocks(const Blocks& blocks) {
  g_blocks = blocks;
  tmq_dal_current()->state.cell_provider = provide;
}

std::vector<uint8_t>* installed(int32_t cell, int32_t layer) {
  auto it = g_blocks.find({cell, layer});
  return it == g_blocks.end() ? nullptr : &it->second;
}

std::vector<uint8_t> sublayer_block(int32_t layer, const std::vector<int32_t>& values_by_link) {
  Cell none;
  Buf b = header(none, static_cast<uint8_t>(layer), true);
  b.zeros(20);  // directory: +8 entry count, +16 offset of the entries
  b.put32(128 + 8, 1);
  b.put32(128 + 16, static_cast<uint32_t>(b.size()));
  b.zeros(32);
  for (int32_t v : values_by_link) b.u32(static_cast<uint32_t>(v));
  return b.b;
}

std::vector<uint8_t> renumber_table(const std::vector<int32_t>& new_numbers) {
  Buf b;
  b.u32(static_cast<uint32_t>(new_numbers.size()));
  for (int32_t v : new_numbers) b.u32(static_cast<uint32_t>(v));
  return b.b;
}

void remove() {
  if (TmqDalWork* w = tmq_dal_current()) w->state.cell_provider = nullptr;
  g_blocks.clear();
}

}  // namespace road_fixture
