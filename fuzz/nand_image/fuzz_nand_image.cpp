// Images of the file-backed flash: the header checked against the input's
// size and against a full chip's size; an accepted header is given its pages
// (the image extended, sparse, to the chip's size), opened by the media layer
// and walked: block marks, sectors with their codes (Hamming or BCH), the
// good-block search and the secure-store record.
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_util.h"
#include "logo/nand_image.h"
#include "logo/nand_media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  nand_set_log([](const char*, void*) {}, nullptr);
  NandImageHeader h;
  nand_parse_image_header(data, size, size, &h, nullptr);
  if (!nand_parse_image_header(data, size, 1ull << 40, &h, nullptr)) return 0;
  // One folder for the run: the image is written over in place.
  static const std::string image = fuzz::FreshDir("nand_image") + "/nand.img";
  if (!fuzz::WriteFile(image, data, size)) return 0;
  const uint64_t full = h.dataOffset + uint64_t{h.blocks} * h.pagesPerBlock * (h.pageSize + h.spareSize);
  if (size < full && truncate(image.c_str(), static_cast<off_t>(full)) != 0) return 0;
  if (FMD_Init(image.c_str()) == 0) return 0;
  FlashInfo info;
  FMD_GetInfo(&info);
  std::vector<uint8_t> sector(info.bytesPerSector);
  uint8_t spare[FMD_SPARE_BYTES];
  for (uint32_t block = 0; block < 4 && block < info.numBlocks; ++block) {
    FMD_GetBlockStatus(block);
    for (uint32_t s = 0; s < 2; ++s) FMD_ReadSector(block * info.sectorsPerBlock + s, sector.data(), spare, 1);
  }
  uint32_t good = 0;
  NandFindGoodXBlock(0, &good);
  uint8_t record[FMD_SECURE_RECORD_SIZE];
  FMD_SecureStore(record);
  FMD_Deinit(0);
  return 0;
}
