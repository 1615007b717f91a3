// The NAND media layer of the logo driver: a logical view of the flash as
// 512-byte sectors with 8 spare bytes, 32 sectors a block, over the
// file-backed chip. Every operation runs under the media lock; errors are left
// as system error codes (FMD_LastError).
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
uint32_t FMD_LastError();

// The debug output of the layer and the driver (standard error by default);
// tests collect the lines.
using NandLogFn = void (*)(const char* line, void* user);
void nand_set_log(NandLogFn fn, void* user);
void nand_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
