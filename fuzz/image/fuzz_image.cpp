// PNG and JPEG images read through the resource layer. Input: one image file,
// PNG when it starts with the PNG signature, else JPEG. PNG is decoded from the
// engine file handle and from memory (whole, by rows, first colour); JPEG is
// read through the layer's file open, then decoded 1:1 and fitted to a target.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "hml_quiet.h"

namespace {

constexpr uint64_t kMaxPixels = 1u << 20;

void Png(const std::string& path, const uint8_t* data, size_t size) {
  int32_t w = 0, h = 0, type = 0;
  const int32_t n = static_cast<int32_t>(size);
  if (tmq_hml_DecodePng(data, n, TQHML_SRC_MEMORY, nullptr, 0, &w, &h, &type) == 0 && w > 0 && h > 0 &&
      uint64_t(w) * uint64_t(h) <= kMaxPixels) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    tmq_hml_DecodePng(data, n, TQHML_SRC_MEMORY, out.data(), uint32_t(out.size()), &w, &h, &type);
    void* fh = tmq_hml_HostFileOpen(path.c_str(), "rb");
    if (fh != nullptr) {
      tmq_hml_DecodePng(fh, n, TQHML_SRC_FILE, out.data(), uint32_t(out.size()), &w, &h, &type);
      tmq_hml_HostFileClose(fh);
    }
    // A target one row short.
    tmq_hml_DecodePng(data, n, TQHML_SRC_MEMORY, out.data(), uint32_t(out.size() / 2), &w, &h, &type);
  }
  uint8_t sink = 0;
  tmq_hml_DecodePngRows(data, n, TQHML_SRC_MEMORY,
                        [](const uint8_t* row, int32_t, int32_t width, int32_t, void* u) -> int32_t {
                          if (row != nullptr && width > 0) *static_cast<uint8_t*>(u) ^= row[width - 1];
                          return 0;
                        },
                        &sink);
  tmq_hml_PngFirstColour(data, n, TQHML_SRC_MEMORY);
}

void Jpeg(const std::string& path) {
  TmqHmlFile* f = tmq_hml_Open(path.c_str());
  if (f == nullptr) return;
  std::vector<uint8_t> bytes(size_t(tmq_hml_GetSize(f) > 0 ? tmq_hml_GetSize(f) : 0));
  const size_t got = bytes.empty() ? 0 : tmq_hml_Read(bytes.data(), 1, bytes.size(), f);
  tmq_hml_CloseLocked(f);
  bytes.resize(got);
  int32_t w = 0, h = 0;
  if (tmq_hml_JpegInfo(bytes.data(), uint32_t(bytes.size()), &w, &h) != 0) return;
  if (w > 0 && h > 0 && uint64_t(w) * uint64_t(h) <= kMaxPixels) {
    std::vector<uint16_t> px(size_t(w) * size_t(h));
    tmq_hml_JpegToRgb565(bytes.data(), uint32_t(bytes.size()), px.data(), uint32_t(px.size() * 2), 1, &w, &h);
  }
  std::vector<uint16_t> fit(64 * 48);
  int32_t sw = 0, sh = 0;
  tmq_hml_JpegToRgb565Scaled(bytes.data(), uint32_t(bytes.size()), fit.data(), 64, 48, &sw, &sh, 1, 1, 48, 10, 40, 80,
                             35, 0x0841);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzz::FreshHmlLayer();
  const std::string dir = fuzz::FreshDir("image");
  const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
  const std::string path = dir + (png ? "/image.png" : "/image.jpg");
  if (!fuzz::WriteFile(path, data, size)) return 0;
  if (png) Png(path, data, size);
  else Jpeg(path);
  fuzz::FreshHmlLayer();
  return 0;
}
