// Picture packages of the picture service. Input: one package file. Its MD5
// over the index is set right before the file is written (when the index lies
// inside the input), so that the index and the pictures behind it are reached.
// The package is opened twice (as first and as another package); every indexed
// picture is fetched with its data, and requests by descriptor are made.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "hml_quiet.h"
#include "picture_service.h"
#include "util/md5.h"

namespace {

// Header fields of a package.
constexpr size_t kDigest = 0, kIndexOffset = 60, kCount = 64, kExtra = 68, kHeaderBytes = 80;

void SetDigest(std::vector<uint8_t>& file) {
  const ByteSpan span(file.data(), file.size());
  if (!span.has(0, kHeaderBytes)) return;
  const uint64_t at = span.u32(kIndexOffset);
  const uint64_t len = uint64_t(span.u32(kExtra)) + uint64_t(span.u32(kCount)) * 16;
  if (!span.has(int64_t(at), int64_t(len)) || len > 0x7FFFFFFF) return;
  tmq_util_Md5(file.data() + at, int32_t(len), file.data() + kDigest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzz::FreshHmlLayer();
  const std::string dir = fuzz::FreshDir("package");
  std::vector<uint8_t> file(data, data + size);
  SetDigest(file);
  const std::string path = dir + "/main.pkg";
  if (!fuzz::WriteFile(path, file)) return 0;
  {
    fuzz::PictureService service;
    if (service.Start(path, 4096) == 0) {
      TmqPictureApi* s = tmq_pic_GetService();
      uint8_t *a = nullptr, *b = nullptr;
      uint32_t n = 0;
      tmq_pic_GetInfo(&a, &b, &n);
      tmq_pic_OpenAnotherPackage(path.c_str());
      for (int32_t package = 0; package < 2; ++package) {
        if (tmq_pic_SelectPackage(package) != package) continue;
        const int32_t count = s->entry_counts[package] < 512 ? s->entry_counts[package] : 512;
        for (int32_t i = 0; i < count; ++i) {
          const int32_t id = int32_t(s->indexes[package][i].id);
          TmqPicDescriptor d{};
          int32_t index = -1;
          if (tmq_pic_GetPicture(id, &index, 1, &d) == 0 && d.data != nullptr && d.size > 0) {
            volatile uint8_t last = d.data[0];
            (void)last;
          }
          tmq_pic_GetPicture(id, &index, 0, &d);
          TmqPicRequest r{id / 1000, int8_t(id % 11), int8_t(id % 5), int8_t(id % 3), int8_t(id % 7)};
          int32_t out_id = 0;
          tmq_pic_GetPictureByDesc(&r, &out_id, &index, 1, &d);
        }
      }
    }
  }
  fuzz::FreshHmlLayer();
  return 0;
}
