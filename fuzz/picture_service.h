// The picture service over a 64 x 32 screen (a picture buffer of 1,024 bytes),
// shared by the picture-package and coded-picture targets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hml/hml.h"

namespace fuzz {

struct PictureService {
  static constexpr int32_t kWidth = 64, kHeight = 32;
  std::unique_ptr<uint64_t[]> buffer;
  uint32_t buffer_bytes = 0;
  std::unique_ptr<uint8_t[]> large{new uint8_t[8192]};

  // Starts the service on the first package; the answer of tmq_pic_Init.
  // Without a cache the picture buffer ends the block, so reading past it is seen.
  int32_t Start(const std::string& package, uint32_t cache_bytes) {
    buffer_bytes = tmq_pic_BufferSize(kWidth, kHeight, cache_bytes);
    buffer.reset(new uint64_t[(buffer_bytes + 7) / 8]());
    return tmq_pic_Init(kWidth, kHeight, package.c_str(), reinterpret_cast<uint8_t*>(buffer.get()), buffer_bytes,
                        large.get(), 8192);
  }
  ~PictureService() {
    tmq_pic_Close();
    tmq_pic_Detach();
  }
};

}  // namespace fuzz
