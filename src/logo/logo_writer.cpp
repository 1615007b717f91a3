// The logo write with read-back check and bad-block handling.
#include "logo/logo_writer.h"

#include <cstring>
#include <vector>

#include "logo/logo_file.h"
#include "logo/nand_media.h"
#include "platform/sync.h"

const uint8_t NDF_LOGO_SPARE[8] = {0x00, 0x00, 0x00, 0x00, 0xFC, 0xFF, 0xFF, 0xFF};

namespace {

plat::CriticalSection g_write_lock;
bool g_write_lock_up = false;

// One data block into the block at the cursor: 1 written and verified, 0 a
// sector read back wrong (the block is bad), -1 the write failed.
int WriteBlock(uint32_t block, const uint8_t* data, size_t available, size_t offset, uint32_t sectors,
               uint8_t* readback) {
  for (uint32_t i = 0; i < sectors; ++i) {
    // The last sector takes the bytes that follow the logo in the buffer and,
    // past the buffer's end, erased bytes.
    uint8_t sector[NDF_LOGO_SECTOR];
    std::memset(sector, 0xFF, sizeof sector);
    const size_t at = offset + size_t{i} * NDF_LOGO_SECTOR;
    if (at < available) {
      std::memcpy(sector, data + at, available - at < sizeof sector ? available - at : sizeof sector);
    }
    const uint32_t number = block * NDF_LOGO_SECTORS_PER_BLOCK + i;
    if (!KVX_WriteSector(number, sector, NDF_LOGO_SPARE, 1)) return -1;
    uint8_t spare[8];
    std::memset(spare, 0, sizeof spare);
    // A sector that cannot be read back counts as a mismatch, whatever the
    // buffer still holds from the sector before.
    const bool read = FMD_ReadSector(number, readback, spare, 1) != 0;
    if (!read || std::memcmp(readback, sector, NDF_LOGO_SECTOR) != 0 ||
        std::memcmp(spare, NDF_LOGO_SPARE, sizeof spare) != 0) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

void NDF_InitWriteLock() {
  if (!g_write_lock_up) plat::init_critical_section(&g_write_lock);
  g_write_lock_up = true;
}

void NDF_DeleteWriteLock() {
  if (g_write_lock_up) plat::delete_critical_section(&g_write_lock);
  g_write_lock_up = false;
}

uint32_t NDF_NextGoodBlock(uint32_t* cursor) {
  for (;;) {
    if (*cursor >= NDF_BLOCK_CURSOR_END) return 0;
    const uint32_t status = FMD_GetBlockStatus(*cursor);
    if (status != FMD_BLOCK_BAD) return status;
    ++*cursor;
  }
}

int NDF_WriteLogoArea(uint32_t first_block, const uint8_t* data, size_t length, uint32_t block_limit) {
  return NDF_WriteLogoAreaFrom(first_block, data, length, length, block_limit);
}

int NDF_WriteLogoAreaFrom(uint32_t first_block, const uint8_t* data, size_t length, size_t available,
                          uint32_t block_limit) {
  if (available < length) length = available;
  // The logo area is laid out in 512-byte sectors, 32 a block: a large-page
  // chip's sectors would not fit the buffers and the area would be misplaced.
  FlashInfo info{};
  if (!FMD_GetInfo(&info) || info.bytesPerSector != NDF_LOGO_SECTOR ||
      info.sectorsPerBlock != NDF_LOGO_SECTORS_PER_BLOCK) {
    nand_log("NDF: the logo needs 512-byte sectors, 32 a block\r\n");
    return 0;
  }
  NDF_InitWriteLock();
  plat::CriticalSectionLock lock(&g_write_lock);
  const uint64_t sectors = (uint64_t{length} + NDF_LOGO_SECTOR - 1) / NDF_LOGO_SECTOR;
  const uint64_t blocks = (sectors + NDF_LOGO_SECTORS_PER_BLOCK - 1) / NDF_LOGO_SECTORS_PER_BLOCK;
  if (blocks == 0) return 1;
  std::vector<uint8_t> readback(NDF_LOGO_SECTOR, 0);
  uint32_t cursor = first_block;
  for (uint64_t b = 0; b < blocks;) {
    if (NDF_NextGoodBlock(&cursor) == 0) return 0;
    if (cursor >= first_block + block_limit) return 0;
    if (!FMD_EraseBlock(cursor)) return 0;
    const bool last = b + 1 == blocks;
    const uint32_t in_block = last && sectors % NDF_LOGO_SECTORS_PER_BLOCK != 0
                                  ? static_cast<uint32_t>(sectors % NDF_LOGO_SECTORS_PER_BLOCK)
                                  : NDF_LOGO_SECTORS_PER_BLOCK;
    const size_t offset = static_cast<size_t>(b * NDF_LOGO_SECTORS_PER_BLOCK * NDF_LOGO_SECTOR);
    const int r = WriteBlock(cursor, data, available, offset, in_block, readback.data());
    if (r < 0) return 0;
    if (r == 0) {
      FMD_EraseBlock(cursor);
      FMD_SetBlockStatus(cursor, FMD_BLOCK_BAD);
      ++cursor;
      continue;  // the same data block again, into the next good block
    }
    ++cursor;
    ++b;
  }
  return 1;
}

uint32_t NDF_UpdateLogo(const uint8_t* data, size_t size) {
  TmqLogoFileHeader h;
  if (NDF_CheckLogoHeader(data, size, &h) != 1) return NDF_LOGO_BAD_TAGS;
  const bool rgb888 = h.format == TMQ_LOGO_RGB888;
  nand_log(rgb888 ? "write RGB 888 Logo.data_len:%x\r\n" : "write RGB 565 Logo.data_len:%x\r\n", h.dataLength);
  if (!NDF_WriteLogoAreaFrom(NDF_LOGO_FIRST_BLOCK, data, static_cast<size_t>(h.writeLength), size,
                             NDF_LOGO_BLOCK_LIMIT)) {
    nand_log("Updata fail!\n");
    return rgb888 ? NDF_LOGO_RGB888_FAILED : NDF_LOGO_RGB565_FAILED;
  }
  nand_log("Updata OK!\n");
  return NDF_LOGO_WRITTEN;
}
