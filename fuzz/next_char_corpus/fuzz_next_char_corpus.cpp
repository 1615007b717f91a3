// The next-character corpus "newtato.nlx" (the input is the file): loaded
// with a cache that holds small region texts or with one that does not (by
// the input's size), every region selected and searched for a few texts. Every answer must fit
// its room and be terminated.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "hmi/input/next_char_corpus.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchDir() + "/newtato.nlx";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  static const char16_t* const kTexts[] = {u"沙", u"沙田", u"\u0001", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  // One cache size per input, picked by its size (each reads the corpus through
  // its own refills; mutations reach both).
  {
    const int32_t kib = size % 2 == 0 ? 1 : 64;
    tmq_hwr_SetPredictCacheSize(kib);
    if (tmq_hwr_LoadPredictCorpus(path.c_str()) != 0) return 0;
    const uint16_t regions = size >= 10 ? rd_u16(data + hmi_corpus::kRegionCountAt) : 0;
    for (uint32_t i = 0; i < regions && i < 8; ++i) {
      const size_t at = hmi_corpus::kHeaderSize + static_cast<size_t>(i) * hmi_corpus::kRecordSize;
      if (at + 4 > size) break;
      if (tmq_hwr_SelectPredictRegion(rd_i32(data + at + hmi_corpus::kRecordCodeAt)) == nullptr) continue;
      for (const char16_t* text : kTexts) {
        for (int32_t room : {1, 2, 52}) {
          char16_t out[53];
          int32_t found = -1;
          const int32_t n = tmq_hwr_PredictNextChars(text, room, out, &found);
          if (n < 0 || n > room - 1 || out[n] != 0 || found < n || found > hmi_corpus::kMaxCandidates) std::abort();
        }
      }
    }
    tmq_hwr_FreePredictCorpus();
  }
  return 0;
}
