// The boot-logo file's tags and image header.
#include "logo/logo_file.h"

#include <cstring>

#include "logo/nand_media.h"
#include "util/byte_io.h"

// Decides whether a buffer is a usable logo file and how many bytes of it, counted from the file's
// start, are to be written. The checks run from the tags to the image header to its length word,
// and the first failure ends them. The result is built in a local and copied out at the end, so a
// refused file leaves *out untouched.
int NDF_CheckLogoHeader(const uint8_t* data, size_t size, TmqLogoFileHeader* out) {
  ByteSpan file(data, size);
  const bool maker_first = file.has(LOGO_MAKER_TAG_OFFSET, LOGO_TAG_SIZE) &&
                           std::memcmp(data + LOGO_MAKER_TAG_OFFSET, LOGO_MAKER_TAG, LOGO_TAG_SIZE) == 0;
  const bool maker_last =
      size >= LOGO_TAG_SIZE && std::memcmp(data + size - LOGO_TAG_SIZE, LOGO_MAKER_TAG, LOGO_TAG_SIZE) == 0;
  if (!maker_first || !maker_last) {
    nand_log("DRAVOUNE Fail! \r\n");
    return 0;
  }
  if (!file.has(LOGO_REGION_TAG_OFFSET, LOGO_REGION_TAG_SIZE) ||
      std::memcmp(data + LOGO_REGION_TAG_OFFSET, LOGO_REGION_TAG, LOGO_REGION_TAG_SIZE) != 0) {
    nand_log("LOGOKVX Fail! \r\n");
    return 0;
  }
  // Zeroed so that the last four imageHeader bytes are defined for the 20-byte header.
  TmqLogoFileHeader h{};
  const ByteSpan tag = file.sub(LOGO_FORMAT_TAG_OFFSET, LOGO_FORMAT_TAG_SIZE);
  const bool rgb888 = tag.size == LOGO_FORMAT_TAG_SIZE && (std::memcmp(tag.data, "8880", LOGO_FORMAT_TAG_SIZE) == 0 ||
                                                           std::memcmp(tag.data, "8888", LOGO_FORMAT_TAG_SIZE) == 0);
  // An RGB565 file has no separate format tag: its header starts at 16, where the tag would be.
  const size_t offset = rgb888 ? LOGO_RGB888_HEADER_OFFSET : LOGO_RGB565_HEADER_OFFSET;
  const size_t header_size = rgb888 ? LOGO_RGB888_HEADER_SIZE : LOGO_RGB565_HEADER_SIZE;
  const ByteSpan header = file.sub(static_cast<int64_t>(offset), static_cast<int64_t>(header_size));
  // A file too short for its image header holds no logo.
  if (header.size != header_size) {
    nand_log("Logo header short! \r\n");
    return 0;
  }
  h.format = rgb888 ? TMQ_LOGO_RGB888 : TMQ_LOGO_RGB565;
  std::memcpy(h.imageHeader, header.data, header_size);
  // The length word lies at file offset 16 + 12 = 28 for RGB565 and 20 + 16 = 36 for RGB888.
  h.dataLength = header.u32(4 * (rgb888 ? LOGO_RGB888_LENGTH_WORD : LOGO_RGB565_LENGTH_WORD));
  // Added in 64 bits: in 32 bits, 0xFFFFFFF0 + 16 would wrap to 0 and pass the size check.
  h.writeLength = uint64_t{h.dataLength} + offset;
  if (rgb888) nand_log("Logo24.data_len %x \r\n", h.dataLength);
  // The written part must lie in the file: a length past its end would write
  // whatever lies behind the file's bytes.
  if (h.writeLength > size) {
    nand_log("Logo data_len %x past the file end! \r\n", h.dataLength);
    return 0;
  }
  if (out != nullptr) *out = h;
  return 1;
}
