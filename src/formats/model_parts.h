// Format decisions of the 3-D model table "NAVI3DML" and the layer-43 table:
// row keys, the part list of a kind-4 row, and the gathered layer-27 block.
//
// These definitions are part of every generated data set. The map data engine
// reads with them and every data-set writer writes with them; changing any
// constant below invalidates every data set made so far.
//
// Row key of "NAVI3DML" (8 bytes, compared bytewise):
//   bytes 0..3  cell id (32-bit little-endian), or the part id of a listed part
//   byte  4     row kind: 1 layer 25, 2 layer 26, 3 layer 27 parts, 4 layer 31
//               (with the city-model file "NAVI3DC.QVD": 5 layer 27, 3 layer 31)
//   bytes 5..6  the 3-D variant: the low byte of the active 3-D set, then the
//               low byte of the active subset; 0, 0 for rows of every variant
//   byte  7     part number of a kind-3 row (0 for every other row)
// Columns: 1 a 32-bit value (read for layer 25), 2 the stored unit (blob),
// 3 its unpacked size (32-bit). A stored size equal to the unpacked size is a
// plain unit, any other is zlib-compressed and then scrambled with the data
// set's unit scramble type.
//
// Part list of a kind-4 row (column 2 as stored, never compressed; at most 131
// bytes, a longer one is refused with 208):
//   byte 0        n, the number of parts, 1..32
//   bytes 1..4n   n part ids, 32-bit little-endian, in block order
//   Bytes after the last id are ignored. n = 0 lists nothing (205); n above 32,
//   or fewer bytes than 1 + 4n, make the list unreadable (211).
// A listed part p is the row {p, 3, variant, 0}: a kind-3 row whose cell-id
// field holds the part id and whose part number is 0; looked up with the
// current variant, then with the variant bytes cleared (shared parts).
//
// Gathered layer-27 block: a 260-byte head, then the parts one after another.
//   From the cell's kind-3 rows: word 0 the value kept from layer 25, then per
//   part {part number, size in bytes} (32-bit each), unused pairs 0.
//   From a kind-4 part list:     word 0 the number of parts, then per part
//   {list index + 1, size in bytes}, unused pairs 0.
//
// Layer-43 table: the table "NAVIL43" beside "NAVI3DML" in the map folder, rows
// keyed {cell id, 43 << 24} (two 32-bit little-endian words), column 1 the
// unit as it is (never compressed).
//
// The 3-D model index "NAVI3DI.QVD" beside them opens with a 64-byte header of
// 32-bit words; word 4 (byte 16) the size of its index part, word 14 (byte 56)
// the readiness level of the 3-D data: the city's models are drawn from level
// 2 up. A writer without indexed areas writes the header alone (no area
// records, index part 64 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/byte_io.h"

namespace fmt_model_parts {

inline constexpr int kMaxParts = 32;
inline constexpr int32_t kMaxListBytes = 131;
inline constexpr int32_t kHeadBytes = 4 + 8 * kMaxParts;  // 260
inline constexpr uint8_t kPartRowKind = 3;
inline constexpr uint8_t kListRowKind = 4;
inline constexpr const char* kModelTable = "NAVI3DML";
inline constexpr const char* kLayer43Table = "NAVIL43";
inline constexpr const char* kIndexFile = "NAVI3DI.QVD";
inline constexpr int kIndexHeaderBytes = 64;
inline constexpr int kIndexPartBytesAt = 16;
inline constexpr int kIndexReadinessAt = 56;
inline constexpr int32_t kReadinessCityModels = 2;

// The two variant bytes of an active 3-D set and subset.
inline void variant_of(int set, int subset, uint8_t variant[2]) {
  variant[0] = static_cast<uint8_t>(set & 0xFF);
  variant[1] = static_cast<uint8_t>(subset & 0xFF);
}

// The 8-byte row key.
inline void row_key(int32_t id, int kind, const uint8_t variant[2], int part, uint8_t key[8]) {
  uint32_t u = static_cast<uint32_t>(id);
  for (int i = 0; i < 4; ++i) key[i] = static_cast<uint8_t>(u >> (8 * i));
  key[4] = static_cast<uint8_t>(kind);
  key[5] = variant[0];
  key[6] = variant[1];
  key[7] = static_cast<uint8_t>(part);
}

// Reads a part list: the number of ids (1..32) written to ids, 0 for an empty
// list, -1 when the bytes do not hold a list, -2 when it is longer than 131 bytes.
inline int read_part_list(const uint8_t* bytes, int32_t size, int32_t ids[kMaxParts]) {
  if (size > kMaxListBytes) return -2;
  if (bytes == nullptr || size < 1) return -1;
  int n = bytes[0];
  if (n > kMaxParts || 1 + 4 * static_cast<int32_t>(n) > size) return -1;
  ByteReader in(bytes + 1, static_cast<std::size_t>(size - 1));
  for (int i = 0; i < n; ++i) ids[i] = in.i32();
  return n;
}

// Writes a part list of n ids (0..32) into out (room for 131 bytes): its length,
// or 0 when n is out of range.
inline std::size_t write_part_list(const int32_t* ids, int n, uint8_t out[kMaxListBytes]) {
  if (n < 0 || n > kMaxParts || (n > 0 && ids == nullptr)) return 0;
  out[0] = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) {
    uint32_t u = static_cast<uint32_t>(ids[i]);
    for (int k = 0; k < 4; ++k) out[1 + 4 * i + k] = static_cast<uint8_t>(u >> (8 * k));
  }
  return 1 + 4 * static_cast<std::size_t>(n);
}

}  // namespace fmt_model_parts
