// Writes route data files for the catalogue tests from a readable route: its
// segments, each a list of links, each link a list of shape items with their
// points and names. The writer lays the bytes out from the file description
// on its own (it shares no code with the reader).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace route_files {

struct Item {
  std::vector<std::pair<int32_t, int32_t>> points;
  std::u16string name;
  uint32_t record[3];
  uint32_t flags = 0x100;  // the record's flag word
};
struct Link {
  int16_t index;
  uint32_t cell;
  int32_t nodeX, nodeY;
  uint32_t word1, word2;
  std::vector<Item> items;
};
struct Segment {
  std::vector<Link> links;
  int32_t startX, startY;
};
struct Route {
  std::vector<Segment> segments;
  std::vector<uint8_t> block64;    // data block of type 64 (kind 7), empty for none
  std::vector<uint8_t> block1024;  // data block of type 1024 (kind 10)
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void Append32(std::vector<uint8_t>& b, uint32_t v) { Put32(b, b.size(), v); }
inline void Append16(std::vector<uint8_t>& b, uint32_t v) { Put16(b, b.size(), v); }

// The route item's bytes after its 24-byte header.
inline std::vector<uint8_t> RoutePayload(const Route& r) {
  std::vector<uint8_t> p(16, 0);
  Put16(p, 0, static_cast<uint16_t>(r.segments.size()));
  Put16(p, 2, 0x5A5A);
  Put32(p, 4, 0x11223344);
  Put32(p, 8, 0x55667788);
  for (const Segment& s : r.segments) {
    std::vector<uint8_t> seg(72, 0);
    Put32(seg, 0, uint32_t(s.startX));
    Put32(seg, 4, uint32_t(s.startY));
    Put32(seg, 64, uint32_t(s.links.size()) << 18 | 7);  // link count in the top 14 bits, a start node id
    p.insert(p.end(), seg.begin(), seg.end());
  }
  for (const Segment& s : r.segments)
    for (const Link& l : s.links) {
      std::vector<uint8_t> e(24, 0);
      Put16(e, 0, uint16_t(l.index));
      Put16(e, 2, 3);
      Put32(e, 4, l.word1);
      Put32(e, 8, l.word2);
      Put32(e, 12, uint32_t(l.nodeX));
      Put32(e, 16, uint32_t(l.nodeY));
      Put32(e, 20, l.cell);
      p.insert(p.end(), e.begin(), e.end());
    }
  return p;
}

// The shape item's bytes after its 24-byte header (the 48-byte header's last
// 24 bytes first).
inline std::vector<uint8_t> ShapePayload(const Route& r) {
  std::vector<const Link*> links;
  std::vector<const Item*> items;
  for (const Segment& s : r.segments)
    for (const Link& l : s.links) {
      links.push_back(&l);
      for (const Item& i : l.items) items.push_back(&i);
    }
  const size_t L = links.size(), R = items.size();
  const size_t pointArea = 48 + 8 * L + 12 * R + 20 * R;
  size_t totalPoints = 0;
  for (const Item* i : items) totalPoints += i->points.size();
  const size_t nameArea = pointArea + 8 * totalPoints;
  std::vector<uint8_t> p(24, 0);  // offsets below count from the item start, 24 bytes before p
  auto at = [](size_t itemOffset) { return itemOffset - 24; };
  Put16(p, at(24), 0);  // 8-byte points
  Put16(p, at(26), uint32_t(L));
  Put16(p, at(28), uint32_t(R));
  Put32(p, at(40), uint32_t(pointArea));
  Put32(p, at(44), uint32_t(nameArea));
  for (const Link* l : links) {
    Append16(p, uint32_t(l->items.size()));
    Append16(p, uint32_t(l->index));
    Append32(p, 0);  // the reader works the indexes out itself
  }
  for (const Item* i : items)
    for (uint32_t w : i->record) Append32(p, w);
  size_t firstPoint = 0, nameOffset = 0;
  for (const Item* i : items) {
    Append32(p, i->flags);
    Append32(p, uint32_t(firstPoint));
    Append32(p, uint32_t(nameOffset));
    Append32(p, uint32_t(i->points.size()));
    Append32(p, uint32_t(i->name.size() * 2));
    firstPoint += i->points.size();
    nameOffset += i->name.size() * 2;
  }
  for (const Item* i : items)
    for (auto [x, y] : i->points) Append32(p, uint32_t(x)), Append32(p, uint32_t(y));
  for (const Item* i : items)
    for (char16_t c : i->name) Append16(p, c);
  return p;
}

struct FileItem {
  uint32_t typeBit, code, kind;
  std::vector<uint8_t> payload;
};

// Lays out a whole file from its items (in ascending type-bit order).
inline std::vector<uint8_t> FileOf(const std::vector<FileItem>& items) {
  std::vector<uint8_t> f(100, 0xEE);  // file header: not interpreted
  std::vector<uint8_t> dirHeader(60, 0);
  uint32_t presence = 0;
  for (const FileItem& i : items) presence |= i.typeBit;
  Put32(dirHeader, 0, presence);
  f.insert(f.end(), dirHeader.begin(), dirHeader.end());
  size_t offset = 60 + 12 * items.size();  // from the end of the file header
  std::vector<uint8_t> body;
  for (const FileItem& i : items) {
    const size_t size = 24 + i.payload.size();
    Append32(f, i.code);
    Append32(f, uint32_t(offset));
    Append32(f, uint32_t(size));
    std::vector<uint8_t> h(24, 0);
    Put32(h, 4, i.kind);
    Put32(h, 16, uint32_t(i.payload.size()));
    body.insert(body.end(), h.begin(), h.end());
    body.insert(body.end(), i.payload.begin(), i.payload.end());
    offset += size;
  }
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

inline std::vector<uint8_t> FileOf(const Route& r) {
  std::vector<FileItem> items{{1, 1, 1, RoutePayload(r)}, {2, 2, 2, ShapePayload(r)}};
  if (!r.block64.empty()) items.push_back({64, 7, 7, r.block64});
  if (!r.block1024.empty()) items.push_back({1024, 10, 10, r.block1024});
  return FileOf(items);
}

}  // namespace route_files
