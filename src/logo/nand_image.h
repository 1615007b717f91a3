// The file-backed NAND flash: a chip of the id table kept in an image file,
// small-page (512 + 16 spare bytes a page) or large-page (2048 + 128). The
// image starts with a 64-byte header (little-endian):
//   0  8  "NANDIMG1"
//   8  1  maker id          9  1  device id (one of the id table's chips)
//   12 4  block count       16 4  pages per block    20 4  page size    24 4  spare size
//   28 4  boot-area blocks (the system-block boundary)
//   32 4  offset of the defect table (one byte per block)
//   36 4  offset of the pages (page data, then its spare bytes, page after page)
//   40 4  index among the good blocks of the secure-store block (the boot
//         arguments' value)
// Page bytes are kept inverted, so that a sparse (zero) image reads as erased
// flash (0xFF). The defect table gives blocks physical faults for tests:
// stuck bits, failing program or erase, a weak bit, slow first reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

inline constexpr size_t NAND_IMAGE_HEADER_SIZE = 64;
inline constexpr size_t NAND_IMAGE_MAGIC_OFFSET = 0;
inline constexpr size_t NAND_IMAGE_MAGIC_SIZE = 8;
inline constexpr size_t NAND_IMAGE_MAKER_OFFSET = 8;
inline constexpr size_t NAND_IMAGE_DEVICE_OFFSET = 9;
inline constexpr size_t NAND_IMAGE_BLOCKS_OFFSET = 12;
inline constexpr size_t NAND_IMAGE_PAGES_OFFSET = 16;
inline constexpr size_t NAND_IMAGE_PAGE_SIZE_OFFSET = 20;
inline constexpr size_t NAND_IMAGE_SPARE_SIZE_OFFSET = 24;
inline constexpr size_t NAND_IMAGE_BOOT_BLOCKS_OFFSET = 28;
inline constexpr size_t NAND_IMAGE_DEFECTS_OFFSET = 32;
inline constexpr size_t NAND_IMAGE_DATA_OFFSET = 36;
inline constexpr size_t NAND_IMAGE_SECURE_INDEX_OFFSET = 40;
inline constexpr char NAND_IMAGE_MAGIC[] = "NANDIMG1";
inline constexpr uint32_t NAND_SMALL_PAGE = 512;
inline constexpr uint32_t NAND_SMALL_SPARE = 16;
inline constexpr uint32_t NAND_LARGE_PAGE = 2048;
inline constexpr uint32_t NAND_LARGE_SPARE = 128;
inline constexpr uint32_t NAND_MAX_PAGE = NAND_LARGE_PAGE;
inline constexpr uint32_t NAND_MAX_SPARE = NAND_LARGE_SPARE;

// Physical faults of a block.
enum class NandDefect : uint8_t {
  kNone = 0,
  kStuckBits = 1,     // bits of every page read back flipped, more than the code corrects
  kProgramFails = 2,  // the chip reports a failed program
  kEraseFails = 3,    // the chip reports a failed erase
  kWeakBit = 4,       // one bit of every page reads back flipped: corrected by the code
  kSlowReads = 5,     // the first two reads of every page time out
};

// One row of the flash id table.
struct NandChipInfo {
  uint8_t device;
  uint32_t sizeMb;
  uint32_t pageSize;
  uint32_t pagesPerBlock;
  uint8_t addressCycles;
  uint8_t busWidth;
};
// The chip of a maker and device id; null for an unknown maker or device.
const NandChipInfo* nand_find_chip(uint8_t maker, uint8_t device);

struct NandImageHeader {
  uint8_t maker = 0, device = 0;
  uint32_t blocks = 0, pagesPerBlock = 0, pageSize = 0, spareSize = 0, bootBlocks = 0;
  uint32_t defectOffset = 0, dataOffset = 0;
  uint32_t secureIndex = 0;
};
// Checks a header against the id table and the file's size: a known chip whose
// geometry matches the table, a defect table and pages inside the file. error
// says what is wrong.
bool nand_parse_image_header(const uint8_t* data, size_t size, uint64_t file_size, NandImageHeader* out,
                             std::string* error);
std::vector<uint8_t> nand_encode_image_header(const NandImageHeader& header);
// The header of a fresh image of the chip (defects right behind the header).
NandImageHeader nand_image_header_for(uint8_t maker, uint8_t device, uint32_t boot_blocks, uint32_t secure_index = 0);

class NandImage {
 public:
  NandImage() = default;
  ~NandImage();
  NandImage(const NandImage&) = delete;
  NandImage& operator=(const NandImage&) = delete;

  // Writes an erased image of the chip (sparse).
  static bool create(const std::string& path, uint8_t maker, uint8_t device, uint32_t boot_blocks, std::string* error,
                     uint32_t secure_index = 0);
  bool open(const std::string& path, std::string* error);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const NandImageHeader& header() const { return header_; }

  // Page operations of the chip. read fills page data and the whole spare area;
  // false on a read time-out. program clears bits (flash cannot set them) and
  // answers the chip's status: false when the program failed.
  bool read_page(uint32_t page, uint8_t* data, uint8_t* spare);
  bool program_page(uint32_t page, const uint8_t* data, const uint8_t* spare);
  bool erase_block(uint32_t block);
  NandDefect defect(uint32_t block) const;
  bool set_defect(uint32_t block, NandDefect kind);

 private:
  bool ReadRaw(uint64_t offset, uint8_t* out, size_t n);
  bool WriteRaw(uint64_t offset, const uint8_t* in, size_t n);
  uint64_t PageOffset(uint32_t page) const;

  int fd_ = -1;
  NandImageHeader header_;
  std::vector<uint8_t> defects_;
  std::map<uint32_t, int> reads_;  // reads so far of pages in slow blocks
  std::mutex mutex_;
};
