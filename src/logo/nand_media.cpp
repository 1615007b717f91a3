// The NAND media layer over the file-backed chip.
#include "logo/nand_media.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "logo/nand_bch.h"
#include "logo/nand_ecc.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "util/byte_io.h"

namespace {

// Serves a NAND flash image as numbered sectors, adding error codes on a write and checking them
// on a read, and keeps status marks for blocks. FMD_Init opens the image and sets the up flag in
// g_media. Later sector and block calls test that flag and their range, take the media lock, then
// reach the chip, mostly through ReadOne, ReadSpare or WriteOne. Those three pick the small-page
// or large-page path from the page size and take no lock, so their callers must hold it. Failures
// go through Fail, which keeps a code for the calling thread. FMD_Deinit ends the session.
constexpr uint8_t kDefaultMaker = 0xEC;
constexpr uint8_t kDefaultDevice = 0x75;
constexpr int kLockTries = 4;
// Sectors of a block that carry the bad-block mark.
constexpr uint32_t kMarkSectors[] = {0, 1};

// The lock exists only between a successful FMD_Init and FMD_Deinit, so up must be tested before a
// MediaLock is made.
struct Media {
  NandImage chip;
  plat::CriticalSection lock;
  bool up = false;
  uint32_t systemBlocks = FMD_SYSTEM_BLOCKS;
  SecureStoreState secure = SecureStoreState::kNotRead;
};
Media g_media;
// One code per thread. A success does not clear it, and a sector read that worked on a retry
// leaves the code of the failed try, so look at it only after a call has returned failure.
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

// A sector is one page of the chip, so the block and sector figures come straight from the image
// header and hold only while an image is open.
uint32_t SectorsPerBlock() { return g_media.chip.header().pagesPerBlock; }
uint32_t SectorCount() { return g_media.chip.header().blocks * SectorsPerBlock(); }
uint32_t SectorSize() { return g_media.chip.header().pageSize; }
bool LargePages() { return g_media.chip.header().pageSize != NAND_SMALL_PAGE; }

// Returns false so that callers can store the code and leave in one statement; in the functions
// that return int it becomes 0.
bool Fail(uint32_t code) {
  g_error = code;
  return false;
}

// ---- large pages: the controller's BCH code ----
//
// Physical spare area of a large page (128 bytes): the 8 spare bytes with the
// bad-block byte first, the code of each 512-byte part (13 bytes each), then
// the code of the 8 spare bytes, written with the page's data. A spare code
// of all ones (never written) or all zeros (voided by a later write of the
// spare bytes alone, which cannot set bits again) is not checked. Codes are
// computed over the inverted bits, so that an erased page is a clean word.
constexpr uint32_t kBchPart = 512;
constexpr uint32_t kBchCodeAt = FMD_SPARE_BYTES;
constexpr uint32_t kBchCodeBytes = 13;
// With 2048-byte pages this is 8 + 4 * 13 = 60, so the spare code fills bytes 60 to 72 of the 128.
constexpr uint32_t kSpareCodeAt = kBchCodeAt + (NAND_LARGE_PAGE / kBchPart) * kBchCodeBytes;
constexpr int kSpareErrorsTolerated = 4;
// Physical place of each logical spare byte.
constexpr uint8_t kPhysicalOf[FMD_SPARE_BYTES] = {1, 2, 3, 4, 5, 0, 6, 7};

// Logical byte 5, the bad-block mark, goes to physical byte 0; logical 0 to 4 move up by one, and
// 6 and 7 stay. No two bytes share a place, so ToLogical undoes it exactly.
void ToPhysical(const uint8_t* logical, uint8_t* physical) {
  for (uint32_t i = 0; i < FMD_SPARE_BYTES; ++i) physical[kPhysicalOf[i]] = logical[i];
}
void ToLogical(const uint8_t* physical, uint8_t* logical) {
  for (uint32_t i = 0; i < FMD_SPARE_BYTES; ++i) logical[i] = physical[kPhysicalOf[i]];
}

void Invert(const uint8_t* in, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~in[i]);
}

// The stored (inverted) code of bytes.
void BchStore(const uint8_t* bytes, size_t n, uint8_t* code) {
  // The buffer holds one part, so n may be at most 512. The callers pass 512 for page data or 8
  // for the spare bytes.
  uint8_t inverted[kBchPart];
  Invert(bytes, inverted, n);
  uint8_t computed[kBchCodeBytes];
  nand_bch_controller().encode(inverted, n * 8, computed);
  Invert(computed, code, kBchCodeBytes);
}

// The errors the code finds in bytes and their stored code: the count (-1
// more than it corrects) and the places.
int BchCheck(const uint8_t* bytes, size_t n, const uint8_t* code, std::vector<uint32_t>* places) {
  uint8_t inverted[kBchPart], inverted_code[kBchCodeBytes];
  Invert(bytes, inverted, n);
  Invert(code, inverted_code, kBchCodeBytes);
  return nand_bch_controller().decode(inverted, n * 8, inverted_code, places);
}

bool SpareCodeWritten(const uint8_t* physical) {
  bool ones = true, zeros = true;
  for (uint32_t i = 0; i < kBchCodeBytes; ++i) {
    ones = ones && physical[kSpareCodeAt + i] == 0xFF;
    zeros = zeros && physical[kSpareCodeAt + i] == 0x00;
  }
  return !ones && !zeros;
}

// The spare area's own check: errors found (0 when its code is not written),
// -1 more than the code corrects. Corrects the spare bytes when it can.
int CheckSpare(uint8_t* physical) {
  if (!SpareCodeWritten(physical)) return 0;
  std::vector<uint32_t> places;
  const int errors = BchCheck(physical, FMD_SPARE_BYTES, physical + kSpareCodeAt, &places);
  // A place is a bit number: 37 means byte 37 >> 3 = 4 and bit 37 & 7 = 5, mask 0x20. Inverting
  // bytes does not move bits, so the place found in the inverted copy fits the plain bytes. Places
  // from kCodePlace up lie in the code itself and need no repair here.
  for (uint32_t p : places)
    if (p < NandBch::kCodePlace) physical[p >> 3] ^= static_cast<uint8_t>(1u << (p & 7));
  return errors;
}

// Works on local copies and fills data and spare only at the end, so a failed read leaves the
// caller's buffers as they were.
bool ReadOneLarge(uint32_t sector, uint8_t* data, uint8_t* spare) {
  uint8_t page[NAND_LARGE_PAGE], raw[NAND_LARGE_SPARE];
  if (!g_media.chip.read_page(sector, page, raw)) {
    nand_log("FMD: FMDReadSector timeout !!\r\n");
    return Fail(FMD_ERROR_TIMEOUT);
  }
  // A 2048-byte page fills the first four counts; the others stay 0 and appear so in the log line.
  int counts[NAND_BCH_PARTS] = {};
  bool uncorrectable = false, any = false;
  std::vector<uint32_t> places[NAND_BCH_PARTS];
  for (uint32_t part = 0; part < NAND_LARGE_PAGE / kBchPart; ++part) {
    const int n = BchCheck(page + part * kBchPart, kBchPart, raw + kBchCodeAt + part * kBchCodeBytes, &places[part]);
    if (n < 0) uncorrectable = true;
    // A part beyond correction is logged as 0 errors; the uncorrectable flag carries the failure
    // instead.
    counts[part] = n < 0 ? 0 : n;
    any = any || n != 0;
  }
  if (any) {
    nand_log("ECC err bit=%d:%d:%d:%d:%d:%d:%d:%d. ", counts[0], counts[1], counts[2], counts[3], counts[4], counts[5],
             counts[6], counts[7]);
    if (uncorrectable) {
      nand_log(" bits error>8!\r\n");
      return Fail(FMD_ERROR_READ_FAULT);
    }
    nand_log("found data err...SectorAddr=%x\r\n", sector);
    int total = 0;
    // The verdict looks at the whole page, not one part: a page whose parts could each be
    // corrected may still hold too many errors to be believed. It is acted on after the bits are
    // flipped, and the page is then dropped.
    const bool good = nand_bch_correctable(counts, &total);
    for (uint32_t part = 0; part < NAND_LARGE_PAGE / kBchPart; ++part) {
      for (uint32_t p : places[part]) {
        // The wrong bit is in the stored code, so the data bytes are already right.
        if (p & NandBch::kCodePlace) {
          nand_log("ecc area err\r\n");
          continue;
        }
        // Places count from the start of their own part: place 37 in part 2 is byte 1024 + 4 of
        // the page, mask 0x20.
        page[part * kBchPart + (p >> 3)] ^= static_cast<uint8_t>(1u << (p & 7));
      }
    }
    nand_log(" correction done\r\n");
    if (!good) {
      nand_log("Assert:Total err bits:%d>18 or single 512 err>=7 bits, assume it can not correct!\r\n", total);
      return Fail(FMD_ERROR_DATA);
    }
  }
  const int spare_errors = CheckSpare(raw);
  if (spare_errors < 0 || spare_errors > kSpareErrorsTolerated) {
    nand_log(" bits error>4!SectorAddr=%x\r\n", sector);
    // When byte 0 holds a bad-block mark the sector is still handed over, so the caller can see
    // the mark in the spare bytes.
    if (raw[0] == 0xFF) return Fail(FMD_ERROR_READ_FAULT);
  }
  std::memcpy(data, page, NAND_LARGE_PAGE);
  if (spare != nullptr) ToLogical(raw, spare);
  return true;
}

bool SpareOnlyLarge(uint32_t sector, uint8_t* spare) {
  uint8_t raw[NAND_LARGE_SPARE];
  // All ones also means that no spare code was written, so CheckSpare finds 0 errors and the
  // sector reads as erased.
  if (!g_media.chip.read_page(sector, nullptr, raw)) std::memset(raw, 0xFF, sizeof raw);
  const int errors = CheckSpare(raw);
  if (errors != 0) {
    nand_log("ECC err bit=%d. ", errors < 0 ? kSpareErrorsTolerated + 1 : errors);
    if (errors > 0 && errors <= kSpareErrorsTolerated) return Fail(FMD_ERROR_READ_FAULT);
    nand_log(" bits error>4!SectorAddr=%x\r\n", sector);
    nand_log("v_pSMDFRegs->SmDirectRead=%x\r\n", raw[0]);
    if (raw[0] == 0xFF) return Fail(FMD_ERROR_READ_FAULT);
  }
  ToLogical(raw, spare);
  return true;
}

bool WriteOneLarge(uint32_t sector, const uint8_t* data, const uint8_t* spare) {
  uint8_t raw[NAND_LARGE_SPARE];
  // Programming can clear bits but not set them, so a byte left at 0xFF keeps what the chip
  // already holds. That is why a write of spare bytes alone does not disturb the codes of the page
  // data.
  std::memset(raw, 0xFF, sizeof raw);
  uint8_t logical[FMD_SPARE_BYTES];
  std::memset(logical, 0xFF, sizeof logical);
  if (spare != nullptr) std::memcpy(logical, spare, FMD_SPARE_BYTES);
  ToPhysical(logical, raw);
  if (data != nullptr) {
    for (uint32_t part = 0; part < NAND_LARGE_PAGE / kBchPart; ++part)
      BchStore(data + part * kBchPart, kBchPart, raw + kBchCodeAt + part * kBchCodeBytes);
    // Computed over the physical order, so it must follow ToPhysical; CheckSpare reads the bytes
    // in the same order.
    BchStore(raw, FMD_SPARE_BYTES, raw + kSpareCodeAt);
  } else {
    // The spare bytes change under a code written before: it no longer holds.
    std::memset(raw + kSpareCodeAt, 0x00, kBchCodeBytes);
  }
  if (!g_media.chip.program_page(sector, data, raw)) return Fail(FMD_ERROR_WRITE_FAULT);
  return true;
}

// ---- small pages: the SmartMedia Hamming code ----

// One sector with data: the page, its code checked and a single bit corrected.
bool ReadOne(uint32_t sector, uint8_t* data, uint8_t* spare) {
  if (LargePages()) return ReadOneLarge(sector, data, spare);
  uint8_t page[NAND_SMALL_PAGE], raw_spare[NAND_SMALL_SPARE];
  if (!g_media.chip.read_page(sector, page, raw_spare)) {
    nand_log("FMD: FMDReadSector timeout !!\r\n");
    return Fail(FMD_ERROR_TIMEOUT);
  }
  // The two 3-byte codes lie at spare bytes 8 to 10 and 11 to 13. Correction happens in the local
  // page, so data receives nothing unless both halves pass.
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
  // The range test stands here because the block functions compute sector numbers themselves and
  // come in without a test of their own.
  if (sector >= SectorCount()) return Fail(FMD_ERROR_INVALID_PARAMETER);
  if (LargePages()) return SpareOnlyLarge(sector, spare);
  uint8_t raw[NAND_SMALL_SPARE];
  if (!g_media.chip.read_page(sector, nullptr, raw)) std::memset(raw, 0xFF, sizeof raw);
  std::memcpy(spare, raw, FMD_SPARE_BYTES);
  return true;
}

bool WriteOne(uint32_t sector, const uint8_t* data, const uint8_t* spare) {
  if (LargePages()) return WriteOneLarge(sector, data, spare);
  uint8_t raw[NAND_SMALL_SPARE];
  // Without data the code bytes stay 0xFF and so leave the stored codes alone; without spare the
  // logical bytes do the same.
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

// The secure-store record of the chip's good block of the boot arguments' index.
SecureStoreState ReadSecureStore(uint32_t index, uint8_t* record) {
  // The index counts good blocks, not physical ones. Both calls below take the media lock
  // themselves, so this runs without holding it, and both need g_media.up to be set already.
  uint32_t block = 0;
  if (!NandFindGoodXBlock(index, &block)) return SecureStoreState::kNoBlock;
  std::vector<uint8_t> sector(SectorSize());
  if (!FMD_ReadSector(block * SectorsPerBlock(), sector.data(), nullptr, 1)) return SecureStoreState::kUnreadable;
  const ByteSpan r(sector.data(), FMD_SECURE_RECORD_SIZE);
  if (r.u32(FMD_SECURE_SIGNATURE_AT) != FMD_SECURE_SIGNATURE) return SecureStoreState::kBadSignature;
  for (uint32_t i = 0; i < FMD_SECURE_CHECK_SIZE; ++i) {
    // The inverted byte is widened to int, so without the cast 0x5A would give 0xFFFFFFA5 and
    // never equal the stored 0xA5.
    if (static_cast<uint8_t>(~r.u8(FMD_SECURE_VALUE_AT + i)) != r.u8(FMD_SECURE_COMPLEMENT_AT + i))
      return SecureStoreState::kBadCheck;
  }
  std::memcpy(record, sector.data(), FMD_SECURE_RECORD_SIZE);
  return SecureStoreState::kValid;
}
uint8_t g_secureRecord[FMD_SECURE_RECORD_SIZE];

uint32_t StatusFrom(const uint8_t* spare) {
  // A bad mark hides every other flag: the result is FMD_BLOCK_BAD alone.
  if (spare[FMD_SPARE_BAD] != 0xFF) return FMD_BLOCK_BAD;
  uint32_t status = 0;
  // The flags are stored as cleared bits because an erased byte is 0xFF. For example, OEM byte
  // 0xFD with extra bytes 0x34 and 0x12 gives 0x12340004: read-only, with the extra bytes in the
  // upper half. An erased spare gives 0xFFFF0000, so test single bits and do not compare with 0.
  if ((spare[FMD_SPARE_OEM] & 0x01) == 0) status |= FMD_BLOCK_RESERVED;
  if ((spare[FMD_SPARE_OEM] & 0x02) == 0) status |= FMD_BLOCK_READONLY;
  status |= (static_cast<uint32_t>(spare[FMD_SPARE_EXTRA]) | static_cast<uint32_t>(spare[FMD_SPARE_EXTRA + 1]) << 8)
            << 16;
  return status;
}

}  // namespace

// The two pointers are stored without a lock, so set them before other threads start to log. A
// null function sends the lines to standard error again.
void nand_set_log(NandLogFn fn, void* user) {
  g_log = fn;
  g_log_user = user;
}

void nand_log(const char* format, ...) {
  // Longer lines are cut to 511 characters.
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
  // A second call closes the running session first, so the lock and the chip are not set up twice.
  if (g_media.up) FMD_Deinit(reinterpret_cast<uintptr_t>(&g_media));
  const std::string path = image_path != nullptr ? image_path : FMD_ImagePath();
  std::string error;
  if (!plat::file_exists(path.c_str())) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) plat::create_directories(path.substr(0, slash).c_str());
    // A failed creation is not reported here; it shows when the open below fails.
    NandImage::create(path, kDefaultMaker, kDefaultDevice, FMD_SYSTEM_BLOCKS, &error);
  }
  if (!g_media.chip.open(path, &error)) {
    nand_log("FMD: %s: %s\r\n", path.c_str(), error.c_str());
    nand_log("FMD: +FMD_Init ErrorOut\r\n");
    return 0;
  }
  // Set up only after the open has succeeded, so the error return above has no lock to remove.
  plat::init_critical_section(&g_media.lock);
  const NandImageHeader& h = g_media.chip.header();
  nand_log("pFlashID->dwMakerID=%x,%x,%x,%x\r\n", h.maker, h.device, 0, 0);
  // Must come before ReadSecureStore, whose block search and sector read both refuse to work while
  // the layer is down.
  g_media.up = true;
  // The secure store's result is kept for its users; the logo path goes on either way.
  g_media.secure = ReadSecureStore(h.secureIndex, g_secureRecord);
  // The header can enlarge the protected area but not shrink it: 4 boot blocks still give 8, and
  // 12 give 12.
  g_media.systemBlocks = h.bootBlocks > FMD_SYSTEM_BLOCKS ? h.bootBlocks : FMD_SYSTEM_BLOCKS;
  nand_log("FMD: --FMD_Init\r\n");
  return reinterpret_cast<uintptr_t>(&g_media);
}

int FMD_Deinit(uintptr_t) {
  nand_log("FMD: ++FMD_Deinit\r\n");
  // The handle is ignored and a call while the layer is down changes nothing. The lock is deleted
  // here, so no other thread may still be inside a media call.
  if (g_media.up) {
    plat::delete_critical_section(&g_media.lock);
    g_media.chip.close();
    g_media.up = false;
    g_media.secure = SecureStoreState::kNotRead;
  }
  nand_log("FMD: --FMD_Deinit\r\n");
  return 1;
}

int FMD_GetInfo(FlashInfo* info) {
  if (info == nullptr || !g_media.up) return Fail(FMD_ERROR_INVALID_PARAMETER);
  const NandImageHeader& h = g_media.chip.header();
  info->flashType = 1;
  info->numBlocks = h.blocks;
  // 32 * 512 = 16384 on a small-page chip and 64 * 2048 = 131072 on a large-page one, which is why
  // this field is wider than the two below.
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
  // A mark in either sector makes the block bad, while the other flags come from sector 0 alone.
  for (uint32_t s : kMarkSectors) {
    if (!ReadSpare(first + s, spare)) continue;
    if (spare[FMD_SPARE_BAD] != 0xFF) return FMD_BLOCK_BAD;
    if (s == 0) {
      std::memcpy(sector0, spare, sizeof spare);
      have0 = true;
    }
  }
  if (have0) return StatusFrom(sector0);
  // Sector 0 could not be read in the loop, so it gets one more try before sector 1 is asked.
  if (ReadSpare(first, spare)) return StatusFrom(spare);
  nand_log("FMD: FMD_GetBlockStatus failed to read sector 0 info\r\n");
  if (!ReadSpare(first + 1, spare)) {
    nand_log("FMD: FMD_GetBlockStatus failed to read sector 1 info\r\n");
    return FMD_BLOCK_UNKNOWN;
  }
  static const uint8_t kErased[FMD_SPARE_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // With sector 0 unreadable, an erased sector 1 proves nothing about the block, so the answer is
  // unknown rather than good.
  return std::memcmp(spare, kErased, sizeof spare) == 0 ? FMD_BLOCK_UNKNOWN : StatusFrom(spare);
}

int FMD_SetBlockStatus(uint32_t block, uint32_t status) {
  if (!g_media.up || block >= g_media.chip.header().blocks) return Fail(FMD_ERROR_INVALID_PARAMETER);
  MediaLock lock;
  // A refused system block returns 0 without setting an error code.
  if (block < g_media.systemBlocks) {
    nand_log("ERROR: FMD_SetBlockStatus attempt to write system block: %d!!!\r\n", static_cast<int>(block));
    return 0;
  }
  const uint32_t first = block * SectorsPerBlock();
  uint8_t spare[FMD_SPARE_BYTES];
  if (!ReadSpare(first, spare)) return 0;
  // Bits 8 to 15 of the status become the mark byte: a plain status of 2 writes 0x00. Flags are
  // merged into the spare bytes just read, and since programming cannot set bits, this call adds
  // marks but cannot take them back.
  if (status & FMD_BLOCK_BAD) spare[FMD_SPARE_BAD] = static_cast<uint8_t>(status >> 8);
  if (status & FMD_BLOCK_READONLY) spare[FMD_SPARE_OEM] &= static_cast<uint8_t>(~0x02);
  if (status & FMD_BLOCK_RESERVED) spare[FMD_SPARE_OEM] &= static_cast<uint8_t>(~0x01);
  int result = 1;
  for (uint32_t s : kMarkSectors) {
    // Null data leaves the page contents alone. A failure does not end the loop, so the other
    // sector can still receive the mark.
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
  // Written as a subtraction because first + count could wrap: 10 + 0xFFFFFFFF is 9 and would
  // pass. Testing first beforehand keeps the subtraction from going below 0. A count of 0 succeeds
  // and reads nothing.
  if (!g_media.up || first >= SectorCount() || count > SectorCount() - first) {
    return Fail(FMD_ERROR_INVALID_PARAMETER);
  }
  MediaLock lock;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t sector = first + i;
    uint8_t* sector_spare = spare != nullptr ? spare + i * FMD_SPARE_BYTES : nullptr;
    // Reads of spare bytes alone are not retried; the first failure ends the call.
    if (data == nullptr) {
      if (!ReadSpare(sector, sector_spare)) {
        nand_log("!!!! Read sector 0x%x failed!\r\n", sector);
        return 0;
      }
      continue;
    }
    // Widened before multiplying, since 2048-byte sectors pass 4 GB at an index of 2097152.
    uint8_t* sector_data = data + size_t{i} * SectorSize();
    if (!ReadOne(sector, sector_data, sector_spare)) {
      nand_log("!!! First Read sector 0x%x failed! Retry!!\r\n", sector);
      bool read = false;
      // Up to 5 tries after the first, so 6 in all. When they fail the call stops, and sectors
      // read earlier stay in the caller's buffers.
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
    // Nothing is erased beforehand, so the target has to be erased by the caller for new data to
    // take. On failure the sectors already written stay written.
    if (!WriteOne(first + i, data != nullptr ? data + size_t{i} * SectorSize() : nullptr,
                  spare != nullptr ? spare + i * FMD_SPARE_BYTES : nullptr)) {
      nand_log("Write sector 0x%x failed!\r\n", first + i);
      return 0;
    }
  }
  return 1;
}

SecureStoreState FMD_SecureStore(uint8_t* record) {
  // Copies what FMD_Init kept and does not touch the chip, so a later change of the record shows
  // only after the next FMD_Init. In any other state record is left alone.
  if (g_media.secure == SecureStoreState::kValid && record != nullptr)
    std::memcpy(record, g_secureRecord, FMD_SECURE_RECORD_SIZE);
  return g_media.secure;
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
  // Taken after FMD_GetInfo, which needs no lock, and held for the whole search so that marks
  // cannot change between blocks.
  MediaLock lock;
  uint32_t good = 0;
  for (uint32_t b = 0; b < info.numBlocks; ++b) {
    uint8_t spare[FMD_SPARE_BYTES];
    // Only the mark of sector 0 counts here, and a block whose spare bytes fail to read is passed
    // over like a bad one.
    if (!ReadSpare(b * info.sectorsPerBlock, spare) || spare[FMD_SPARE_BAD] != 0xFF) continue;
    // With block 1 bad, index 0 is block 0, index 1 is block 2 and index 2 is block 3.
    if (good++ == index) {
      *block = b;
      return 1;
    }
  }
  return 0;
}
