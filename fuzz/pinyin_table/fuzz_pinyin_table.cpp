// The pinyin table NAVIPY.QVD. Input: the table's 80-byte header followed by
// its unpacked body. The target packs the body with zlib and sets the header's
// total size, unpacked size and MD5 as the table writer does, so that the
// fuzzer works on the body's fields rather than on compressed bytes; the file
// is then loaded from its folder and queried.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "util/md5.h"
#include "util/pinyin.h"

namespace {

// Header fields the target fills in.
constexpr size_t kTotal = 40, kUnpacked = 48, kDigest = 52;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size <= kTmqPinyinHeaderSize || size > (17u << 20)) return 0;
  const uint8_t* body = data + kTmqPinyinHeaderSize;
  const size_t body_size = size - kTmqPinyinHeaderSize;
  uLongf packed_size = compressBound(uLong(body_size));
  std::vector<uint8_t> file(kTmqPinyinHeaderSize + packed_size);
  std::memcpy(file.data(), data, kTmqPinyinHeaderSize);
  // Stored blocks: the reader's unpacking is the system zlib either way, and
  // packing without compression costs a copy.
  if (compress2(file.data() + kTmqPinyinHeaderSize, &packed_size, body, uLong(body_size), Z_NO_COMPRESSION) != Z_OK)
    return 0;
  file.resize(kTmqPinyinHeaderSize + packed_size);
  wr_u32(file.data() + kTotal, uint32_t(file.size()));
  wr_u32(file.data() + kUnpacked, uint32_t(body_size));
  tmq_util_Md5(file.data() + kTmqPinyinHeaderSize, int32_t(packed_size), file.data() + kDigest);
  const std::string dir = fuzz::FreshDir("pinyin");
  if (!fuzz::WriteFile(dir + "/NAVIPY.QVD", file)) return 0;
  tmq_util_UnloadPinyinData();
  tmq_util_SetPinyinDataDir(dir.c_str());
  tmq_util_LoadPinyinData();
  if (tmq_util_PinyinLoaded()) {
    char out[64];
    for (uint32_t code = 0; code <= 0xFFFF; code += 61) tmq_util_GetPinyin(code, out, sizeof out);
    for (uint32_t code : {0x4E00u, 0x4E2Du, 0x957Fu, 0x6C99u, 0x9FA5u, 0xFFFFu, 0x10000u}) {
      tmq_util_GetPinyin(code, out, 4);
      tmq_util_GetPinyin(code, out, sizeof out);
    }
    const char16_t* names[] = {u"\u5317\u6C99\u7530", u"\u5E7F\u4E1C", u"\u957F\u6C99A1", u"\u4E2D"};
    for (const char16_t* a : names) {
      tmq_util_GetPinyinInitial(a, out, sizeof out);
      tmq_util_GetPinyinInitial(a, out, 4);
      for (const char16_t* b : names) {
        tmq_util_WcsCmpPinyin(a, b);
        tmq_util_WcsCmpPinyinInitial(a, b);
      }
      int32_t pos[64];
      int32_t n = 0;
      for (int32_t type : {0, 1, 2}) {
        tmq_util_FindMatchRanges(a, u"st", type, pos, &n);
        tmq_util_FindMatchRanges(a, u"changsha", type, pos, &n);
      }
      tmq_util_WcsFindPinyin(a, u"CS");
    }
  }
  tmq_util_UnloadPinyinData();
  return 0;
}
