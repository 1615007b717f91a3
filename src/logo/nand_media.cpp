// The NAND media layer over the file-backed chip.
#include "logo/nand_media.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "logo/nand_ecc.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace {

constexpr uint8_t kDefaultMaker = 0xEC;
constexpr uint8_t kDefaultDevice = 0x75;
constexpr int kLockTries = 4;
// Sectors of a block that carry the bad-block mark.
constexpr uint32_t kMarkSectors[] = {0, 1};

struct Media {
  NandImage chip;
  plat::CriticalSection lock;
  bool up = false;
  uint32_t systemBlocks = FMD_SYSTEM_BLOCKS;
};
Media g_media;
thread_local uint32_t g_error = 0;

NandLogFn g_log = nullptr;
void* g_log_user = nullptr;

// The media lock: a few quick tries, yielding between them, then a wait.
class MediaLock {
 public:
  MediaLock() {
    for (int i = 0; i < kLockTries; ++i) {
      if (plat::try_enter_critical_section(&g_media.lock)) return;
      plat::sleep_ms(0);
    }
    plat::enter_critical_section(&g_media.lock);
  }
  ~MediaLock() { plat::leave_critical_section(&g_media.lock); }
};

uint32_t SectorsPerBlock() { return g_media.chip.header().pagesPerBlock; }
uint32_t SectorCount() { return g_media.chip.header().blocks * SectorsPerBlock(); }

bool Fail(uint32_t code) {
  g_error = code;
  return false;
}

// One sector with data: the page, its code checked and a single bit corrected.
bool ReadOne(uint32_t sector, uint8_t* data, uint8_t* spare) {
  uint8_t page[NAND_SMALL_PAGE], raw_spare[NAND_SMALL_SPARE];
  if (!g_media.chip.read_page(sector, page, raw_spare)) {
    nand_log("FMD: FMDReadSector timeout !!\r\n");
    return Fail(FMD_ERROR_TIMEOUT);
  }
  for (uint32_t chunk = 0; chunk < NAND_SMALL_PAGE / NAND_ECC_CHUNK; ++chunk) {
    const NandEccResult r =
        nand_ecc_correct(page + chunk * NAND_ECC_CHUNK, raw_spare + FMD_SPARE_ECC + chunk * NAND_ECC_CODE_BYTES);
    if (r == NandEccResult::kUncorrectable) {
      nand_log("FMD: FMDReadSector (0x%x) ECC check error !!\r\n", sector);
      return Fail(FMD_ERROR_READ_FAULT);
    }
  }
  std::memcpy(data, page, NAND_SMALL_PAGE);
  if (spare != nullptr) std::memcpy(spare, raw_spare, FMD_SPARE_BYTES);
  return true;
}

// The spare bytes alone; a chip that gives no data reads as erased.
bool ReadSpare(uint32_t sector, uint8_t* spare) {
  if (sector >= SectorCount()) return Fail(FMD_ERROR_INVALID_PARAMETER);
  uint8_t raw[NAND_SMALL_SPARE];
  if (!g_media.chip.read_page(sector, nullptr, raw)) std::memset(raw, 0xFF, sizeof raw);
  std::memcpy(spare, raw, FMD_SPARE_BYTES);
  return true;
}

bool WriteOne(uint32_t sector, const uint8_t* data, const uint8_t* spare) {
  uint8_t raw[NAND_SMALL_SPARE];
  std::memset(raw, 0xFF, sizeof raw);
  if (spare != nullptr) std::memcpy(raw, spare, FMD_SPARE_BYTES);
  if (data != nullptr) {
    for (uint32_t chunk = 0; chunk < NAND_SMALL_PAGE / NAND_ECC_CHUNK; ++chunk) {
      nand_ecc_compute(data + chunk * NAND_ECC_CHUNK, raw + FMD_SPARE_ECC + chunk * NAND_ECC_CODE_BYTES);
    }
  }
  if (!g_media.chip.program_page(sector, data, raw)) return Fail(FMD_ERROR_WRITE_FAULT);
  return true;
}

uint32_t StatusFrom(const uint8_t* spare) {
  if (spare[FMD_SPARE_BAD] != 0xFF) return FMD_BLOCK_BAD;
  uint32_t status = 0;
  if ((spare[FMD_SPARE_OEM] & 0x01) == 0) status |= FMD_BLOCK_RESERVED;
  if ((spare[FMD_SPARE_OEM] & 0x02) == 0) status |= FMD_BLOCK_READONLY;
  status |= (static_cast<uint32_t>(spare[FMD_SPARE_EXTRA]) | static_cast<uint32_t>(spare[FMD_SPARE_EXTRA + 1]) << 8)
            << 16;
  return status;
}

}  // namespace

void nand_set_log(NandLogFn fn, void* user) {
  g_log = fn;
  g_log_user = user;
}

void nand_log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (g_log != nullptr) {
    g_log(line, g_log_user);
  } else {
    std::fputs(line, stderr);
  }
}

uint32_t FMD_LastError() { return g_error; }

std::string FMD_ImagePath() {
  const std::string configured = plat::config_value("nand.image");
  return configured.empty() ? plat::device_root() + "/NAND/nand.img" : configured;
}

uintptr_t FMD_Init(const char* image_path) {
  nand_log("FMD: +FMD_Init (%d, %d)\r\n", 0, 0);
  if (g_media.up) FMD_Deinit(reinterpret_cast<uintptr_t>(&g_media));
  const std::string path = image_path != nullptr ? image_path : FMD_ImagePath();
  std::string error;
  if (!plat::file_exists(path.c_str())) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) plat::create_directories(path.substr(0, slash).c_str());
    NandImage::create(path, kDefaultMaker, kDefaultDevice, FMD_SYSTEM_BLOCKS, &error);
  }
  if (!g_media.chip.open(path, &error)) {
    nand_log("FMD: %s: %s\r\n", path.c_str(), error.c_str());
    nand_log("FMD: +FMD_Init ErrorOut\r\n");
    return 0;
  }
  plat::init_critical_section(&g_media.lock);
  const NandImageHeader& h = g_media.chip.header();
  nand_log("pFlashID->dwMakerID=%x,%x,%x,%x\r\n", h.maker, h.device, 0, 0);
  g_media.systemBlocks = h.bootBlocks > FMD_SYSTEM_BLOCKS ? h.bootBlocks : FMD_SYSTEM_BLOCKS;
  g_media.up = true;
  nand_log("FMD: --FMD_Init\r\n");
  return reinterpret_cast<uintptr_t>(&g_media);
}

int FMD_Deinit(uintptr_t) {
  nand_log("FMD: ++FMD_Deinit\r\n");
  if (g_media.up) {
    plat::delete_critical_section(&g_media.lock);
    g_media.chip.close();
    g_media.up = false;
  }
  nand_log("FMD: --FMD_Deinit\r\n");
  return 1;
}

int FMD_GetInfo(FlashInfo* info) {
  if (info == nullptr || !g_media.up) return Fail(FMD_ERROR_INVALID_PARAMETER);
  const NandImageHeader& h = g_media.chip.header();
  info->flashType = 1;
  info->numBlocks = h.blocks;
  info->bytesPerBlock = h.pagesPerBlock * h.pageSize;
  info->sectorsPerBlock = static_cast<uint16_t>(h.pagesPerBlock);
  info->bytesPerSector = static_cast<uint16_t>(h.pageSize);
  return 1;
}

uint32_t FMD_GetBlockStatus(uint32_t block) {
  if (!g_media.up || block >= g_media.chip.header().blocks) return FMD_BLOCK_UNKNOWN;
  MediaLock lock;
  const uint32_t first = block * SectorsPerBlock();
  uint8_t spare[FMD_SPARE_BYTES];
  uint8_t sector0[FMD_SPARE_BYTES];
  bool have0 = false;
  for (uint32_t s : kMarkSectors) {
    if (!ReadSpare(first + s, spare)) continue;
    if (spare[FMD_SPARE_BAD] != 0xFF) return FMD_BLOCK_BAD;
    if (s == 0) {
      std::memcpy(sector0, spare, sizeof spare);
      have0 = true;
    }
  }
  if (have0) return StatusFrom(sector0);
  if (ReadSpare(first, spare)) return StatusFrom(spare);
  nand_log("FMD: FMD_GetBlockStatus failed to read sector 0 info\r\n");
  if (!ReadSpare(first + 1, spare)) {
    nand_log("FMD: FMD_GetBlockStatus failed to read sector 1 info\r\n");
    return FMD_BLOCK_UNKNOWN;
  }
  static const uint8_t kErased[FMD_SPARE_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return std::memcmp(spare, kErased, sizeof spare) == 0 ? FMD_BLOCK_UNKNOWN : StatusFrom(spare);
}

int FMD_SetBlockStatus(uint32_t block, uint32_t status) {
  if (!g_media.up || block >= g_media.chip.header().blocks) return Fail(FMD_ERROR_INVALID_PARAMETER);
  MediaLock lock;
  if (block < g_media.systemBlocks) {
    nand_log("ERROR: FMD_SetBlockStatus attempt to write system block: %d!!!\r\n", static_cast<int>(block));
    return 0;
  }
  const uint32_t first = block * SectorsPerBlock();
  uint8_t spare[FMD_SPARE_BYTES];
  if (!ReadSpare(first, spare)) return 0;
  if (status & FMD_BLOCK_BAD) spare[FMD_SPARE_BAD] = static_cast<uint8_t>(status >> 8);
  if (status & FMD_BLOCK_READONLY) spare[FMD_SPARE_OEM] &= static_cast<uint8_t>(~0x02);
  if (status & FMD_BLOCK_RESERVED) spare[FMD_SPARE_OEM] &= static_cast<uint8_t>(~0x01);
  int result = 1;
  for (uint32_t s : kMarkSectors) {
    if (!WriteOne(first + s, nullptr, spare)) {
      nand_log("FMD: FMD_SetBlockStatus failed to write sector info\r\n");
      result = 0;
    }
  }
  return result;
}

int FMD_EraseBlock(uint32_t block) {
  if (!g_media.up || block >= g_media.chip.header().blocks) return Fail(FMD_ERROR_INVALID_PARAMETER);
  MediaLock lock;
  return g_media.chip.erase_block(block) ? 1 : Fail(FMD_ERROR_WRITE_FAULT);
}

int FMD_ReadSector(uint32_t first, uint8_t* data, uint8_t* spare, uint32_t count) {
  if (data == nullptr && spare == nullptr) {
    nand_log("FMD: -FMD_ReadSector FAILED\r\n");
    return Fail(FMD_ERROR_INVALID_PARAMETER);
  }
  if (!g_media.up || first >= SectorCount() || count > SectorCount() - first) {
    return Fail(FMD_ERROR_INVALID_PARAMETER);
  }
  MediaLock lock;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t sector = first + i;
    uint8_t* sector_spare = spare != nullptr ? spare + i * FMD_SPARE_BYTES : nullptr;
    if (data == nullptr) {
      if (!ReadSpare(sector, sector_spare)) {
        nand_log("!!!! Read sector 0x%x failed!\r\n", sector);
        return 0;
      }
      continue;
    }
    uint8_t* sector_data = data + i * NAND_SMALL_PAGE;
    if (!ReadOne(sector, sector_data, sector_spare)) {
      nand_log("!!! First Read sector 0x%x failed! Retry!!\r\n", sector);
      bool read = false;
      for (int retry = 0; retry < FMD_READ_RETRIES && !read; ++retry) {
        read = ReadOne(sector, sector_data, sector_spare);
        if (read) nand_log("!!! The %d times Read sector 0x%x successful!\r\n", retry, sector);
      }
      if (!read) {
        nand_log("!!! Retry read sector 0x%x five times, still failed!!!\r\n", sector);
        return 0;
      }
    }
  }
  return 1;
}

int KVX_WriteSector(uint32_t first, const uint8_t* data, const uint8_t* spare, uint32_t count) {
  if (data == nullptr && spare == nullptr) {
    nand_log("KVX: -KVX_WriteSector FAILED\r\n");
    return Fail(FMD_ERROR_INVALID_PARAMETER);
  }
  if (!g_media.up || first >= SectorCount() || count > SectorCount() - first) {
    return Fail(FMD_ERROR_INVALID_PARAMETER);
  }
  MediaLock lock;
  for (uint32_t i = 0; i < count; ++i) {
    if (!WriteOne(first + i, data != nullptr ? data + i * NAND_SMALL_PAGE : nullptr,
                  spare != nullptr ? spare + i * FMD_SPARE_BYTES : nullptr)) {
      nand_log("Write sector 0x%x failed!\r\n", first + i);
      return 0;
    }
  }
  return 1;
}

int NandFindGoodXBlock(uint32_t index, uint32_t* block) {
  FlashInfo info;
  if (!FMD_GetInfo(&info)) {
    nand_log("SecureStoreDrv:NandFindGoodXBlock: FMD_GetInfo failed!! PhysicalBlock = %d\r\n", static_cast<int>(index));
    return 0;
  }
  if (index >= info.numBlocks || block == nullptr) {
    nand_log("SecureStoreDrv:NandFindGoodXBlock: failed!! PhysicalBlock = %d\r\n", static_cast<int>(index));
    return 0;
  }
  MediaLock lock;
  uint32_t good = 0;
  for (uint32_t b = 0; b < info.numBlocks; ++b) {
    uint8_t spare[FMD_SPARE_BYTES];
    if (!ReadSpare(b * info.sectorsPerBlock, spare) || spare[FMD_SPARE_BAD] != 0xFF) continue;
    if (good++ == index) {
      *block = b;
      return 1;
    }
  }
  return 0;
}
