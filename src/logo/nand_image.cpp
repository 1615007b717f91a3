// The file-backed NAND flash.
#include "logo/nand_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/byte_io.h"

namespace {

constexpr NandChipInfo kChips[] = {
    {0x75, 32, 512, 32, 3, 8},    {0x76, 64, 512, 32, 4, 8},    {0x79, 128, 512, 32, 4, 8},
    {0xAA, 256, 2048, 64, 5, 8},  {0xDA, 256, 2048, 64, 5, 8},  {0xAC, 512, 2048, 64, 5, 8},
    {0xDC, 512, 2048, 64, 5, 8},  {0xBA, 256, 2048, 64, 5, 16}, {0xCA, 256, 2048, 64, 5, 16},
    {0xC1, 128, 2048, 64, 4, 16}, {0xD3, 1024, 2048, 64, 5, 8}, {0xF1, 128, 2048, 64, 4, 8},
};
constexpr uint8_t kMakers[] = {0x2C, 0x98, 0xAD, 0xEC};

// The image's cap on a defect table or page offset (beyond any chip of the table).
constexpr uint64_t kMaxOffset = 1ull << 20;

}  // namespace

const NandChipInfo* nand_find_chip(uint8_t maker, uint8_t device) {
  bool known = false;
  for (uint8_t m : kMakers) known = known || m == maker;
  if (!known) return nullptr;
  for (const NandChipInfo& c : kChips) {
    if (c.device == device) return &c;
  }
  return nullptr;
}

bool nand_parse_image_header(const uint8_t* data, size_t size, uint64_t file_size, NandImageHeader* out,
                             std::string* error) {
  auto fail = [error](const char* why) {
    if (error != nullptr) *error = why;
    return false;
  };
  ByteSpan span(data, size);
  if (!span.has(0, NAND_IMAGE_HEADER_SIZE)) return fail("short header");
  if (std::memcmp(data + NAND_IMAGE_MAGIC_OFFSET, NAND_IMAGE_MAGIC, NAND_IMAGE_MAGIC_SIZE) != 0) {
    return fail("not a NAND image");
  }
  NandImageHeader h;
  h.maker = span.u8(NAND_IMAGE_MAKER_OFFSET);
  h.device = span.u8(NAND_IMAGE_DEVICE_OFFSET);
  h.blocks = span.u32(NAND_IMAGE_BLOCKS_OFFSET);
  h.pagesPerBlock = span.u32(NAND_IMAGE_PAGES_OFFSET);
  h.pageSize = span.u32(NAND_IMAGE_PAGE_SIZE_OFFSET);
  h.spareSize = span.u32(NAND_IMAGE_SPARE_SIZE_OFFSET);
  h.bootBlocks = span.u32(NAND_IMAGE_BOOT_BLOCKS_OFFSET);
  h.defectOffset = span.u32(NAND_IMAGE_DEFECTS_OFFSET);
  h.dataOffset = span.u32(NAND_IMAGE_DATA_OFFSET);
  h.secureIndex = span.u32(NAND_IMAGE_SECURE_INDEX_OFFSET);
  const NandChipInfo* chip = nand_find_chip(h.maker, h.device);
  if (chip == nullptr) return fail("unknown flash id");
  const uint32_t spare = chip->pageSize == NAND_SMALL_PAGE ? NAND_SMALL_SPARE : NAND_LARGE_SPARE;
  const uint64_t size_bytes = uint64_t{chip->sizeMb} << 20;
  if (h.pageSize != chip->pageSize || h.pagesPerBlock != chip->pagesPerBlock || h.spareSize != spare ||
      uint64_t{h.blocks} * h.pagesPerBlock * h.pageSize != size_bytes) {
    return fail("geometry differs from the flash id");
  }
  if (h.bootBlocks > h.blocks) return fail("boot area larger than the chip");
  if (h.defectOffset < NAND_IMAGE_HEADER_SIZE || h.defectOffset > kMaxOffset) return fail("bad defect table offset");
  if (uint64_t{h.dataOffset} < uint64_t{h.defectOffset} + h.blocks || h.dataOffset > kMaxOffset) {
    return fail("pages overlap the defect table");
  }
  const uint64_t pages = uint64_t{h.blocks} * h.pagesPerBlock;
  if (file_size < h.dataOffset + pages * (h.pageSize + h.spareSize)) return fail("image shorter than the chip");
  if (out != nullptr) *out = h;
  return true;
}

std::vector<uint8_t> nand_encode_image_header(const NandImageHeader& h) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.bytes(NAND_IMAGE_MAGIC, NAND_IMAGE_MAGIC_SIZE);
  w.u8(h.maker);
  w.u8(h.device);
  w.u16(0);
  w.u32(h.blocks);
  w.u32(h.pagesPerBlock);
  w.u32(h.pageSize);
  w.u32(h.spareSize);
  w.u32(h.bootBlocks);
  w.u32(h.defectOffset);
  w.u32(h.dataOffset);
  w.u32(h.secureIndex);
  w.zeros(NAND_IMAGE_HEADER_SIZE - out.size());
  return out;
}

NandImageHeader nand_image_header_for(uint8_t maker, uint8_t device, uint32_t boot_blocks, uint32_t secure_index) {
  NandImageHeader h;
  const NandChipInfo* chip = nand_find_chip(maker, device);
  h.maker = maker;
  h.device = device;
  if (chip == nullptr) return h;
  h.pageSize = chip->pageSize;
  h.pagesPerBlock = chip->pagesPerBlock;
  h.spareSize = h.pageSize == NAND_SMALL_PAGE ? NAND_SMALL_SPARE : NAND_LARGE_SPARE;
  h.secureIndex = secure_index;
  h.blocks = static_cast<uint32_t>((uint64_t{chip->sizeMb} << 20) / (uint64_t{h.pageSize} * h.pagesPerBlock));
  h.bootBlocks = boot_blocks;
  h.defectOffset = NAND_IMAGE_HEADER_SIZE;
  // Pages start on a 4 KiB boundary behind the defect table.
  h.dataOffset = static_cast<uint32_t>((NAND_IMAGE_HEADER_SIZE + h.blocks + 4095) / 4096 * 4096);
  return h;
}

NandImage::~NandImage() { close(); }

bool NandImage::create(const std::string& path, uint8_t maker, uint8_t device, uint32_t boot_blocks, std::string* error,
                       uint32_t secure_index) {
  const NandImageHeader h = nand_image_header_for(maker, device, boot_blocks, secure_index);
  const uint64_t total = h.dataOffset + uint64_t{h.blocks} * h.pagesPerBlock * (uint64_t{h.pageSize} + h.spareSize);
  std::string why;
  // The header is checked like any image before it is written.
  std::vector<uint8_t> bytes = nand_encode_image_header(h);
  if (!nand_parse_image_header(bytes.data(), bytes.size(), total, nullptr, &why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  bytes.resize(h.defectOffset + h.blocks, 0);  // no defects
  bool ok = ::ftruncate(fd, static_cast<off_t>(total)) == 0 &&
            ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  if (!ok && error != nullptr) *error = std::strerror(errno);
  ::close(fd);
  return ok;
}

bool NandImage::open(const std::string& path, std::string* error) {
  close();
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  uint8_t head[NAND_IMAGE_HEADER_SIZE];
  NandImageHeader h;
  if (size < 0 || ::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
      !nand_parse_image_header(head, sizeof head, static_cast<uint64_t>(size), &h, error)) {
    if (error != nullptr && error->empty()) *error = "short header";
    ::close(fd);
    return false;
  }
  std::vector<uint8_t> defects(h.blocks);
  if (::pread(fd, defects.data(), defects.size(), h.defectOffset) != static_cast<ssize_t>(defects.size())) {
    if (error != nullptr) *error = "short defect table";
    ::close(fd);
    return false;
  }
  fd_ = fd;
  header_ = h;
  defects_ = std::move(defects);
  reads_.clear();
  return true;
}

void NandImage::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  defects_.clear();
}

uint64_t NandImage::PageOffset(uint32_t page) const {
  return header_.dataOffset + uint64_t{page} * (header_.pageSize + header_.spareSize);
}

bool NandImage::ReadRaw(uint64_t offset, uint8_t* out, size_t n) {
  if (::pread(fd_, out, n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n)) return false;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  return true;
}

bool NandImage::WriteRaw(uint64_t offset, const uint8_t* in, size_t n) {
  std::vector<uint8_t> inverted(in, in + n);
  for (uint8_t& b : inverted) b = static_cast<uint8_t>(~b);
  return ::pwrite(fd_, inverted.data(), n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
}

NandDefect NandImage::defect(uint32_t block) const {
  return block < defects_.size() ? static_cast<NandDefect>(defects_[block]) : NandDefect::kNone;
}

bool NandImage::set_defect(uint32_t block, NandDefect kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0 || block >= header_.blocks) return false;
  const uint8_t b = static_cast<uint8_t>(kind);
  if (::pwrite(fd_, &b, 1, header_.defectOffset + block) != 1) return false;
  defects_[block] = b;
  return true;
}

bool NandImage::read_page(uint32_t page, uint8_t* data, uint8_t* spare) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t pages = header_.blocks * header_.pagesPerBlock;
  if (fd_ < 0 || page >= pages) return false;
  const NandDefect d = defect(page / header_.pagesPerBlock);
  if (d == NandDefect::kSlowReads && reads_[page]++ < 2) return false;
  // The spare bytes alone (block marks, the good-block search) are read alone:
  // the defects below change only data bytes.
  if (data == nullptr && spare != nullptr) return ReadRaw(PageOffset(page) + header_.pageSize, spare, header_.spareSize);
  std::vector<uint8_t> raw(header_.pageSize + header_.spareSize);
  if (!ReadRaw(PageOffset(page), raw.data(), raw.size())) return false;
  if (d == NandDefect::kStuckBits) {
    // Two bits defeat the small page's Hamming code, nine the large page's BCH.
    const int stuck = header_.pageSize == NAND_SMALL_PAGE ? 2 : 9;
    for (int i = 0; i < stuck; ++i) raw[i] ^= 0x01;
  } else if (d == NandDefect::kWeakBit) {
    raw[7] ^= 0x08;
  }
  if (data != nullptr) std::memcpy(data, raw.data(), header_.pageSize);
  if (spare != nullptr) std::memcpy(spare, raw.data() + header_.pageSize, header_.spareSize);
  return true;
}

bool NandImage::program_page(uint32_t page, const uint8_t* data, const uint8_t* spare) {
  std::lock_guard<std::mutex> lock(mutex_);
  const uint32_t pages = header_.blocks * header_.pagesPerBlock;
  if (fd_ < 0 || page >= pages) return false;
  if (defect(page / header_.pagesPerBlock) == NandDefect::kProgramFails) return false;
  std::vector<uint8_t> raw(header_.pageSize + header_.spareSize);
  if (!ReadRaw(PageOffset(page), raw.data(), raw.size())) return false;
  // Programming only clears bits; a null part stays as it is (all ones programmed).
  for (uint32_t i = 0; data != nullptr && i < header_.pageSize; ++i) raw[i] &= data[i];
  for (uint32_t i = 0; spare != nullptr && i < header_.spareSize; ++i) raw[header_.pageSize + i] &= spare[i];
  return WriteRaw(PageOffset(page), raw.data(), raw.size());
}

bool NandImage::erase_block(uint32_t block) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0 || block >= header_.blocks) return false;
  if (defect(block) == NandDefect::kEraseFails) return false;
  const uint64_t length = uint64_t{header_.pagesPerBlock} * (header_.pageSize + header_.spareSize);
  // Erased flash is all ones: zeros in the inverted image.
  std::vector<uint8_t> zeros(length, 0);
  return ::pwrite(fd_, zeros.data(), zeros.size(), static_cast<off_t>(PageOffset(block * header_.pagesPerBlock))) ==
         static_cast<ssize_t>(zeros.size());
}
