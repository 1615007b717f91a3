// The NAND media layer of the logo driver: a logical view of the flash as
// sectors with 8 spare bytes over the file-backed chip: 512-byte sectors, 32 a
// block, on a small-page chip; on a large-page chip the sector is its 2048-byte
// page and the block its 64 pages, guarded by the controller's BCH code. Every operation runs under the media lock;
// errors are left as system error codes (FMD_LastError).
#pragma once

#include <cstdint>
#include <string>

#include "logo/nand_image.h"

inline constexpr uint32_t FMD_SPARE_BYTES = 8;  // logical spare bytes of a sector
inline constexpr uint32_t FMD_SPARE_OEM = 4;    // bit 0 clear: reserved block, bit 1 clear: read-only
inline constexpr uint32_t FMD_SPARE_BAD = 5;    // 0xFF: good
inline constexpr uint32_t FMD_SPARE_EXTRA = 6;  // bytes 6 and 7
inline constexpr uint32_t FMD_SPARE_ECC = 8;    // physical: two 3-byte codes behind the logical bytes

// Block status words.
inline constexpr uint32_t FMD_BLOCK_BAD = 2;
inline constexpr uint32_t FMD_BLOCK_UNKNOWN = 1;
inline constexpr uint32_t FMD_BLOCK_READONLY = 4;
inline constexpr uint32_t FMD_BLOCK_RESERVED = 8;
inline constexpr uint32_t FMD_SYSTEM_BLOCKS = 8;  // blocks 0-7 are always system blocks

// System error codes left by the layer.
inline constexpr uint32_t FMD_ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t FMD_ERROR_READ_FAULT = 30;
inline constexpr uint32_t FMD_ERROR_DATA = 23;
inline constexpr uint32_t FMD_ERROR_TIMEOUT = 258;
inline constexpr uint32_t FMD_ERROR_WRITE_FAULT = 20;
inline constexpr int FMD_READ_RETRIES = 5;

// The secure-store record the boot loader keeps at the start of the first
// sector of the good block whose index the boot arguments give (32 bytes,
// little-endian): a signature word, the store's own words, and a value
// followed by its complement.
inline constexpr uint32_t FMD_SECURE_RECORD_SIZE = 32;
inline constexpr uint32_t FMD_SECURE_SIGNATURE_AT = 0;    // u32
inline constexpr uint32_t FMD_SECURE_WORDS_AT = 4;        // 12 bytes, the store's
inline constexpr uint32_t FMD_SECURE_VALUE_AT = 16;       // 8 bytes
inline constexpr uint32_t FMD_SECURE_COMPLEMENT_AT = 24;  // 8 bytes, each the value's complemented
inline constexpr uint32_t FMD_SECURE_CHECK_SIZE = 8;
inline constexpr uint32_t FMD_SECURE_SIGNATURE = 0x52545353;  // "SSTR"
enum class SecureStoreState { kNotRead, kValid, kNoBlock, kUnreadable, kBadSignature, kBadCheck };

struct FlashInfo {
  uint32_t flashType;  // 1: NAND
  uint32_t numBlocks;
  uint32_t bytesPerBlock;
  uint16_t sectorsPerBlock;
  uint16_t bytesPerSector;
};

// The flash image: the setting "nand.image" (environment NAVI_NAND_IMAGE),
// else "<device root>/NAND/nand.img". An absent image is created as an erased
// 32 MB chip with an 8-block boot area.
std::string FMD_ImagePath();
// Brings the layer up over the image; a non-zero handle, or 0 after the log
// line "FMD: +FMD_Init ErrorOut".
uintptr_t FMD_Init(const char* image_path);
int FMD_Deinit(uintptr_t handle);
int FMD_GetInfo(FlashInfo* info);
uint32_t FMD_GetBlockStatus(uint32_t block);
int FMD_SetBlockStatus(uint32_t block, uint32_t status);
int FMD_EraseBlock(uint32_t block);
int FMD_ReadSector(uint32_t first, uint8_t* data, uint8_t* spare, uint32_t count);
int KVX_WriteSector(uint32_t first, const uint8_t* data, const uint8_t* spare, uint32_t count);
int NandFindGoodXBlock(uint32_t index, uint32_t* block);
// What FMD_Init found of the secure-store record; record (32 bytes, or null)
// gets it when it is valid. The logo path does not depend on it.
SecureStoreState FMD_SecureStore(uint8_t* record);
uint32_t FMD_LastError();

// The debug output of the layer and the driver (standard error by default);
// tests collect the lines.
using NandLogFn = void (*)(const char* line, void* user);
void nand_set_log(NandLogFn fn, void* user);
void nand_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
