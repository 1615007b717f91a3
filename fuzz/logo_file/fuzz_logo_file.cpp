// Boot-logo files ".KVL" as the logo driver takes them: the tags and image
// header checked, then the whole update into the logo area of a file-backed
// flash (created once per process).
#include <string>

#include "fuzz_util.h"
#include "logo/logo_file.h"
#include "logo/logo_writer.h"
#include "logo/nand_image.h"
#include "logo/nand_media.h"

namespace {

bool FlashUp() {
  static const bool up = [] {
    nand_set_log([](const char*, void*) {}, nullptr);
    const std::string dir = fuzz::FreshDir("logo_flash");
    const std::string image = dir + "/nand.img";
    return NandImage::create(image, 0xEC, 0x75, 8, nullptr) && FMD_Init(image.c_str()) != 0;
  }();
  return up;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16) || !FlashUp()) return 0;
  TmqLogoFileHeader header;
  NDF_CheckLogoHeader(data, size, &header);
  NDF_UpdateLogo(data, size);
  return 0;
}
