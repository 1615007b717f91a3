// Error-correcting codes of the NAND sectors: the SmartMedia Hamming code of
// small-page chips (22 bits per 256 bytes) and the limits of the controller's
// BCH correction on large-page chips.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t NAND_ECC_CHUNK = 256;     // bytes covered by one code
inline constexpr size_t NAND_ECC_CODE_BYTES = 3;  // 22 bits, stored in 3 bytes

// The code of 256 bytes.
void nand_ecc_compute(const uint8_t* data, uint8_t code[NAND_ECC_CODE_BYTES]);

enum class NandEccResult { kClean, kCodeError, kCorrected, kUncorrectable };
// Compares the stored code with the code of the data: one differing bit is an
// error in the stored code (accepted); the eleven-bit pattern of a single data
// bit is corrected in place; anything else cannot be corrected.
NandEccResult nand_ecc_correct(uint8_t* data, const uint8_t stored[NAND_ECC_CODE_BYTES]);

// The controller's BCH counts per 512-byte part of a page (eight parts): a
// page is good when the total is at most 18 and no part has more than 6.
inline constexpr int NAND_BCH_PARTS = 8;
inline constexpr int NAND_BCH_MAX_TOTAL = 18;
inline constexpr int NAND_BCH_MAX_PART = 6;
bool nand_bch_correctable(const int counts[NAND_BCH_PARTS], int* total);
