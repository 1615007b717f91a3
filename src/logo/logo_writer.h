// The driver's logo write: a checked ".KVL" file goes into the NAND logo area
// (blocks 60 to 119), sector by sector, each read back and compared; a block
// whose sector reads back wrong is marked bad and the data goes to the next.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t NDF_LOGO_FIRST_BLOCK = 60;
inline constexpr uint32_t NDF_LOGO_BLOCK_LIMIT = 60;
inline constexpr uint32_t NDF_LOGO_SECTOR = 512;
inline constexpr uint32_t NDF_LOGO_SECTORS_PER_BLOCK = 32;
inline constexpr uint32_t NDF_BLOCK_CURSOR_END = 4096;

// Results of a logo update.
enum : uint32_t {
  NDF_LOGO_WRITTEN = 1,
  NDF_LOGO_BAD_TAGS = 2,
  NDF_LOGO_RGB565_FAILED = 3,
  NDF_LOGO_RGB888_FAILED = 4,
};

// The spare bytes of a logo sector: reserved word 0, OEM byte 0xFC (reserved
// and read-only), bad-block byte 0xFF (good), two bytes 0xFF.
extern const uint8_t NDF_LOGO_SPARE[8];

uint32_t NDF_UpdateLogo(const uint8_t* data, size_t size);
int NDF_WriteLogoArea(uint32_t first_block, const uint8_t* data, size_t length, uint32_t block_limit);
// The same with the buffer's size: the last sector takes the buffer's bytes
// behind the length (as far as there are any).
int NDF_WriteLogoAreaFrom(uint32_t first_block, const uint8_t* data, size_t length, size_t available,
                          uint32_t block_limit);
// The status word of the first block at or after the cursor that is not bad,
// the cursor moved there; 0 when none is left below block 4096.
uint32_t NDF_NextGoodBlock(uint32_t* cursor);

// The driver's write lock, created at initialisation.
void NDF_InitWriteLock();
void NDF_DeleteWriteLock();
