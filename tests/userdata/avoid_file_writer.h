// Writes "AvoidedRoads.qvd" byte by byte from its layout, for the store's
// tests and the fuzz seeds (independent of the store's own writer).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "userdata/file/ud_header.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace udtest {

// One entry: a name, a flag word and its link count; the first-link index
// follows from the entries before it. The links are cell 1000 + the entry's
// index with link ids 0, 1, ..., unless `last` gives the last link's cell and
// link id.
struct EntrySpec {
  std::u16string name;
  uint32_t flags;  // without the link count
  uint32_t links;
  std::pair<uint32_t, uint32_t> last{0, 0};
};

// "AvoidedRoads.qvd" written from its layout.
std::vector<uint8_t> AvoidFile(const std::vector<EntrySpec>& entries, int16_t capacity, const std::string& map) {
  const size_t linkAt = 288 + size_t(capacity) * 396;
  uint32_t links = 0;
  for (const EntrySpec& e : entries) links += e.links;
  std::vector<uint8_t> f(linkAt + size_t(capacity) * 64 * 8, 0);
  uint8_t* h = f.data();
  std::memcpy(h + 100, map.data(), map.size());
  wr_i16(h + 228, static_cast<int16_t>(entries.size()));
  wr_i16(h + 230, capacity);
  wr_u32(h + 232, 288);
  wr_u32(h + 236, uint32_t(capacity) * 396);
  wr_u32(h + 256, links);
  wr_u32(h + 260, uint32_t(capacity) * 64);
  wr_u32(h + 264, static_cast<uint32_t>(linkAt));
  wr_u32(h + 268, uint32_t(capacity) * 64 * 8);
  uint32_t next = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = h + 288 + i * 396;
    for (size_t k = 0; k < entries[i].name.size(); ++k) wr_u16(e + 72 + 2 * k, entries[i].name[k]);
    wr_u32(e + 384, entries[i].flags | entries[i].links << 16);
    wr_u32(e + 392, next);
    for (uint32_t k = 0; k < entries[i].links; ++k) {
      wr_u32(h + linkAt + 8 * (next + k), 1000 + uint32_t(i));  // cell
      wr_u32(h + linkAt + 8 * (next + k) + 4, k);               // link
    }
    if (entries[i].last.first != 0 && entries[i].links > 0) {
      wr_u32(h + linkAt + 8 * (next + entries[i].links - 1), entries[i].last.first);
      wr_u32(h + linkAt + 8 * (next + entries[i].links - 1) + 4, entries[i].last.second);
    }
    next += entries[i].links;
  }
  tmq_util_Md5(h + 288, static_cast<int32_t>(entries.size() * 396), h + 240);
  tmq_util_Md5(h + linkAt, static_cast<int32_t>(links * 8), h + 272);
  tmq_ud_BuildHeader(h, "AvoidedRoads Rp", 288, 1, 0);
  return f;
}

}  // namespace udtest
