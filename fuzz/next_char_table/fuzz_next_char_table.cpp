// The next-character table file "tatotblx.pak" (the input is the file):
// every region selected and asked for one-, two- and three-character texts.
// Every answer must fit its room and be terminated.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hmi/input/next_char_corpus.h"
#include "hmi/input/next_char_table.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps fuzzer processes running side by side from overwriting each other's
  // table; within one process the name stays fixed.
  static const std::string path = "/tmp/fuzz_tatotblx_" + std::to_string(getpid()) + ".pak";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  namespace T = hmi_predict_table;
  static const char16_t* const kTexts[] = {u"沙", u"沙田", u"沙田第", u"\u0001\u0002", u"aaaa"};
  if (tmq_hwr_LoadPredictTable(path.c_str()) == 0) {
    const ByteSpan file{data, size};
    const uint32_t regions = file.u32(T::kRegionCountAt);
    for (uint32_t i = 0; i < regions && i < 8; ++i) {
      const int64_t at = T::kHeaderSize + static_cast<int64_t>(i) * T::kRegionSize;
      // The region count comes from the input, so it may promise more records than the file holds;
      // the walk stops at the first one cut short.
      if (!file.has(at, T::kRegionSize)) break;
      if (tmq_hwr_SelectPredictRegion(file.i32(at + T::kRegionCodeAt)) == nullptr) continue;
      for (const char16_t* text : kTexts)
        for (int32_t room : {1, 2, 52}) {
          char16_t out[53] = {};
          // Starting at -1 makes a call that leaves the count unset abort below, since found would
          // be less than any n of 0 or more.
          int32_t found = -1;
          const int32_t n = tmq_hwr_PredictNextChars(text, room, out, &found);
          // Room includes the terminator: with room 2, n may be 0 or 1 and out[n] must be zero;
          // with room 1, n must be 0 and the terminator is not checked.
          if (n < 0 || (room < 2 && n != 0) || (room >= 2 && (n > room - 1 || out[n] != 0)) || found < n ||
              found > T::kResultPairs)
            std::abort();
        }
    }
  }
  tmq_hwr_FreePredictTable();
  std::remove(path.c_str());
  return 0;
}
