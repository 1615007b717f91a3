// The map compiler's PBF decoder. Input: a PBF file. Decoded on one thread
// and on three, the two must agree on success and on the objects read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapc/pbf_reader.h"

namespace {

// The number of objects read, or -1 when the file is refused.
long Read(const uint8_t* data, size_t size, unsigned threads) {
  std::vector<osmium::memory::Buffer> out;
  mapc::PbfHeader header;
  std::string error;
  if (!mapc::decode_osm_pbf(ByteSpan(data, size), out, header, error, threads)) return -1;
  long objects = 0;
  for (const auto& b : out)
    for (auto it = b.begin(); it != b.end(); ++it) ++objects;
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  if (Read(data, size, 1) != Read(data, size, 3)) __builtin_trap();
  return 0;
}
