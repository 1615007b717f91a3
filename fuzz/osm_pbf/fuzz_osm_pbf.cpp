// The map compiler's PBF decoder. Input: a PBF file. Decoded on one thread
// and on three, the two must both refuse it or give the same buffers, byte
// for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapc/pbf_reader.h"

namespace {

// The bytes of every buffer read, one after another, or "refused".
std::string Read(const uint8_t* data, size_t size, unsigned threads) {
  std::vector<osmium::memory::Buffer> out;
  mapc::PbfHeader header;
  std::string error;
  if (!mapc::decode_osm_pbf(ByteSpan(data, size), out, header, error, threads)) return "refused";
  std::string bytes;
  for (const auto& b : out) bytes.append(reinterpret_cast<const char*>(b.data()), b.committed());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  if (Read(data, size, 1) != Read(data, size, 3)) __builtin_trap();
  return 0;
}
