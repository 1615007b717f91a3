/*
 * Implements the keystreams for stored units and pictures, and the check bytes of a package
 * header. Both scramblers XOR in place and keep no state between calls, so a second call with the
 * same arguments restores the bytes. Each buffer must be passed whole from its first byte, because
 * the keystream restarts with every call.
 */
#include "formats/scramble.h"

namespace {

uint32_t unit_seed(int type, std::size_t length) {
  switch (type) {
    case 5: return 0x2F6B3C91u;
    case 6: return 0x9E3779B9u;
    case 7: return 0x7F4A7C15u;
    // The length is part of the seed, so descrambling needs exactly the byte count that was
    // scrambled.
    case 8: return 0xC2B2AE35u ^ static_cast<uint32_t>(length);
    default: return 0;
  }
}

}  // namespace

bool tmq_fmt_is_unit_scramble_type(int type) {
  return type >= fmt_scramble::kFirstUnitScrambleType && type <= fmt_scramble::kLastUnitScrambleType;
}

void tmq_fmt_scramble_unit(uint8_t* bytes, std::size_t length, int type) {
  if (bytes == nullptr || !tmq_fmt_is_unit_scramble_type(type)) return;
  uint32_t s = unit_seed(type, length);
  for (std::size_t i = 0; i < length; ++i) {
    s = s * 1664525u + 1013904223u;
    uint8_t k = static_cast<uint8_t>(s >> 24);
    if (type == 7) k ^= static_cast<uint8_t>(i & 0xFF);
    bytes[i] ^= k;
  }
}

void tmq_fmt_header_checks(const uint8_t* header, uint8_t out[4]) {
  using fmt_scramble::kHeaderCheckedBytes;
  using fmt_scramble::kHeaderCheckRowBytes;
  uint8_t c0 = 0;
  for (std::size_t i = 0; i < kHeaderCheckedBytes; ++i) c0 = static_cast<uint8_t>(c0 + header[i]);
  uint8_t c1 = c0;
  for (std::size_t i = 0; i < kHeaderCheckedBytes; ++i) c1 = static_cast<uint8_t>(c1 ^ header[i]);
  uint8_t c2 = c1;
  const std::size_t rows = kHeaderCheckedBytes / kHeaderCheckRowBytes;
  for (std::size_t r = 0; r < rows; ++r) {
    uint8_t x = 0;
    for (std::size_t j = 0; j < kHeaderCheckRowBytes; ++j) x ^= header[r * kHeaderCheckRowBytes + j];
    // The rotation makes c2 depend on the order of the rows, which the plain sum and XOR of the
    // other bytes cannot detect.
    c2 = static_cast<uint8_t>(((c2 << 1) | (c2 >> 7)) ^ x);
    c2 = static_cast<uint8_t>(c2 + fmt_scramble::kC2Mix + r);
  }
  uint8_t c3 = c2;
  for (std::size_t i = 0; i < kHeaderCheckedBytes; ++i) c3 = static_cast<uint8_t>(c3 - header[i]);
  out[0] = c0;
  out[1] = c1;
  out[2] = c2;
  out[3] = c3;
}

void tmq_fmt_scramble_picture(uint32_t key, uint8_t* bytes, std::size_t length) {
  // A xorshift state of 0 stays 0 forever, so key 0 could not produce a keystream anyway.
  if (key == 0 || bytes == nullptr) return;
  uint32_t s = key;
  for (std::size_t i = 0; i < length; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    bytes[i] ^= static_cast<uint8_t>(s & 0xFF);
  }
}
