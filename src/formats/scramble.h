// Format decisions of the data sets this system writes and reads: the scrambling
// of stored map units (scramble types 5 to 8 of a package header), the four check
// bytes of a package header, and the scrambler of stored picture bytes.
//
// These definitions are part of every generated data set. The map data engine
// reads with them and every data-set writer writes with them; changing any
// constant below invalidates every data set made so far.
//
// Unit scrambling (types 5..8)
//   Every type is a byte-wise XOR with a keystream, so scrambling and
//   descrambling are the same operation. The keystream comes from the 32-bit
//   linear congruential generator  s = s * 1664525 + 1013904223  (mod 2^32),
//   stepped once before each byte; the key byte of position i is
//       type 5: (s >> 24)
//       type 6: (s >> 24)
//       type 7: (s >> 24) ^ (i & 0xFF)
//       type 8: (s >> 24)
//   with the start value s0 of the type:
//       type 5: 0x2F6B3C91
//       type 6: 0x9E3779B9
//       type 7: 0x7F4A7C15
//       type 8: 0xC2B2AE35 ^ length   (length = number of bytes scrambled, mod 2^32)
//   Any other type (0, negative, 1..4, 9 and above) leaves the bytes unchanged.
//   A stored unit is: raw bytes -> zlib compress -> scramble with the type.
//
// Package-header check bytes c0..c3 (over header bytes 0..2039, 204 rows of 10):
//   c0 = sum of all 2040 bytes                        (mod 256)
//   c1 = c0, then c1 ^= b for every byte in order
//   c2 = c1, then for every row r = 0..203 with x = XOR of the row's 10 bytes:
//          c2 = rotl8(c2, 1) ^ x;  c2 = (c2 + 0x35 + r) mod 256
//   c3 = c2, then c3 = (c3 - b) mod 256 for every byte in order
//   The header's check block (offset at header word 2044, size at word 2040,
//   1..1024 stored bytes) holds c0, c1, c2, c3 as its first four bytes after
//   descrambling with the header's type (byte 322) and inflating with zlib.
//
// Picture scrambler (32-bit key; key 0 = pictures stored unscrambled)
//   Byte-wise XOR with a xorshift32 keystream: s = key; before each byte
//   s ^= s << 13; s ^= s >> 17; s ^= s << 5; the key byte is (s & 0xFF).
//   Scrambling and descrambling are the same operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmt_scramble {

inline constexpr int kFirstUnitScrambleType = 5;
inline constexpr int kLastUnitScrambleType = 8;
inline constexpr std::size_t kHeaderCheckedBytes = 2040;
inline constexpr std::size_t kHeaderCheckRowBytes = 10;
inline constexpr uint8_t kC2Mix = 0x35;

}  // namespace fmt_scramble

// Scrambles or descrambles (the same operation) `length` bytes of a stored unit
// in place with the scramble type of its package header.
void tmq_fmt_scramble_unit(uint8_t* bytes, std::size_t length, int type);
inline void tmq_fmt_descramble_unit(uint8_t* bytes, std::size_t length, int type) {
  tmq_fmt_scramble_unit(bytes, length, type);
}

// True for the scramble types a valid package header may carry (5..8).
bool tmq_fmt_is_unit_scramble_type(int type);

// The four check bytes c0..c3 of the first 2040 bytes of a package header.
// `header` must hold at least 2040 bytes.
void tmq_fmt_header_checks(const uint8_t* header, uint8_t out[4]);

// Scrambles or descrambles (the same operation) stored picture bytes in place;
// key 0 leaves them unchanged.
void tmq_fmt_scramble_picture(uint32_t key, uint8_t* bytes, std::size_t length);
inline void tmq_fmt_descramble_picture(uint32_t key, uint8_t* bytes, std::size_t length) {
  tmq_fmt_scramble_picture(key, bytes, length);
}
