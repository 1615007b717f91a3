// The map compiler's OpenStreetMap XML tokenizer. Input: an XML document, fed
// whole and then in pieces of a size its first byte gives (a token cut by a
// piece's end waits for the next); both feeds must agree on success and on
// the objects read.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "mapc/osm_xml_reader.h"

namespace {

// Feeds the document in pieces of `piece` bytes (all at once for 0); the
// number of objects read, or -1 when it is refused.
long Read(const uint8_t* data, size_t size, size_t piece) {
  std::vector<osmium::memory::Buffer> out;
  try {
    mapc::OsmXmlTokenizer t(out);
    std::vector<uint8_t> pending;
    size_t at = 0;
    for (;;) {
      const size_t n = piece == 0 ? size - at : std::min(piece, size - at);
      pending.insert(pending.end(), data + at, data + at + n);
      at += n;
      const bool last = at == size;
      const size_t used = t.feed(pending.data(), pending.size(), last);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
      if (last) break;
    }
    t.finish();
  } catch (const std::exception&) {
    return -1;
  }
  long objects = 0;
  for (const auto& b : out)
    for (auto it = b.begin(); it != b.end(); ++it) ++objects;
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  const size_t piece = 1 + data[0] % 61;
  const long whole = Read(data + 1, size - 1, 0);
  const long pieces = Read(data + 1, size - 1, piece);
  if (whole != pieces) __builtin_trap();
  return 0;
}
