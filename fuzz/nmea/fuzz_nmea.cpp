// NMEA input from the receiver. The input is fed as receiver bytes through the
// stream splitter in chunks whose sizes come from the first byte, and each line
// of it is also handed to the single-sentence parsers with its exact length.
#include <cstring>
#include <vector>

#include "loc/nmea/nmea_sentences.h"

namespace {

int AcceptAll(int, const char*, int, int, TmqNmeaParser*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  const size_t chunk = 1 + data[0] % 97;
  TmqGpsFix fix;
  plat::SystemTime time = {};
  TmqNmeaParser parser;
  std::memset(&parser, 0, sizeof parser);
  parser.fix = &fix;
  parser.time = &time;
  tmq_hc_loc_ResetNmeaState(&fix);
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    tmq_hc_loc_FeedNmea(0, data + at, int(n), &parser, &AcceptAll);
  }
  // Each line alone, in a buffer of exactly its length.
  size_t start = 1;
  for (size_t i = 1; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    std::vector<char> line(data + start, data + i);
    const int length = int(line.size());
    TmqGpsFix one;
    tmq_hc_loc_ResetNmeaState(&one);
    TmqSatBlock block;
    std::memset(&block, 0, sizeof block);
    int16_t used[32];
    int16_t count = 0;
    tmq_hc_loc_ParseNmeaSentence(line.data(), length, &one, &time, 0);
    tmq_hc_loc_ParseGga(line.data(), length, &one);
    tmq_hc_loc_ParseGsa(line.data(), length, used, 32, &count);
    tmq_hc_loc_ParseGsv(line.data(), length, &block);
    start = i + 1;
  }
  return 0;
}
