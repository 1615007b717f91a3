// Hamming code of 256-byte chunks: 16 line-parity bits (a pair per bit of the
// byte index) and 6 column-parity bits (a pair per bit of the bit index).
#include "logo/nand_ecc.h"

#include <bitset>

namespace {

int Parity(uint32_t v) { return static_cast<int>(std::bitset<32>(v).count() & 1u); }

// Bits 0-15 line parity (2k: index bit k clear, 2k+1: set), bits 16-21 column
// parity (16+2k: bit-index bit k clear, 17+2k: set).
uint32_t Code(const uint8_t* data) {
  uint32_t code = 0;
  uint8_t columns = 0;
  for (uint32_t i = 0; i < NAND_ECC_CHUNK; ++i) {
    columns ^= data[i];
    if (!Parity(data[i])) continue;
    for (int k = 0; k < 8; ++k) code ^= 1u << (2 * k + ((i >> k) & 1u));
  }
  for (int bit = 0; bit < 8; ++bit) {
    if (((columns >> bit) & 1u) == 0) continue;
    for (int k = 0; k < 3; ++k) code ^= 1u << (16 + 2 * k + ((bit >> k) & 1));
  }
  return code;
}

// The code is stored inverted, so that erased data (code 0) has an erased code.
uint32_t Unpack(const uint8_t b[NAND_ECC_CODE_BYTES]) {
  const uint32_t stored =
      static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16;
  return ~stored & 0x3FFFFFu;
}

}  // namespace

void nand_ecc_compute(const uint8_t* data, uint8_t code[NAND_ECC_CODE_BYTES]) {
  const uint32_t c = ~Code(data);
  code[0] = static_cast<uint8_t>(c);
  code[1] = static_cast<uint8_t>(c >> 8);
  code[2] = static_cast<uint8_t>(c >> 16);  // the two bits above the code stay erased
}

NandEccResult nand_ecc_correct(uint8_t* data, const uint8_t stored[NAND_ECC_CODE_BYTES]) {
  const uint32_t diff = Code(data) ^ Unpack(stored);
  if (diff == 0) return NandEccResult::kClean;
  const int bits = static_cast<int>(std::bitset<32>(diff).count());
  if (bits == 1) return NandEccResult::kCodeError;
  // A single data bit flips exactly one bit of every pair.
  for (int pair = 0; pair < 11; ++pair) {
    if (((diff >> (2 * pair)) & 3u) == 0 || ((diff >> (2 * pair)) & 3u) == 3) return NandEccResult::kUncorrectable;
  }
  uint32_t index = 0, bit = 0;
  for (int k = 0; k < 8; ++k) index |= ((diff >> (2 * k + 1)) & 1u) << k;
  for (int k = 0; k < 3; ++k) bit |= ((diff >> (17 + 2 * k)) & 1u) << k;
  data[index] ^= static_cast<uint8_t>(1u << bit);
  return NandEccResult::kCorrected;
}

bool nand_bch_correctable(const int counts[NAND_BCH_PARTS], int* total) {
  int sum = 0;
  bool ok = true;
  for (int i = 0; i < NAND_BCH_PARTS; ++i) {
    sum += counts[i];
    ok = ok && counts[i] <= NAND_BCH_MAX_PART;
  }
  if (total != nullptr) *total = sum;
  return ok && sum <= NAND_BCH_MAX_TOTAL;
}
