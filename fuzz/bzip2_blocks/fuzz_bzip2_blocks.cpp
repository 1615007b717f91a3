// The map compiler's bzip2 block splitter. Input: a bzip2 file. Where its
// blocks are found, they are decoded by the block decoder; where both that
// and the whole stream decode in order, they must give the same bytes.
//
// The decoder runs with one thread: its own thread then decodes the blocks in
// turn and the reader here takes them as they come, the window and order as
// with more threads. Two threads started per input (their stacks' page faults
// an eighth of the run) left the target under 500 inputs a second; the pool
// of several threads is tested on its own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapc/bzip2_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  constexpr size_t kMostOut = 1 << 23;
  const ByteSpan source(data, size);
  mapc::Bzip2Layout layout;
  if (!mapc::find_bzip2_blocks(source, layout)) return 0;
  // The decoder below cuts out and decodes every block (up to the first that
  // does not decode) as the blocks would be one by one.
  std::vector<uint8_t> whole, by_blocks;
  const bool whole_ok = mapc::bzip2_decompress_stream(source, whole, kMostOut);
  bool blocks_ok = true;
  try {
    mapc::Bzip2BlockDecoder decoder(source, layout, 1);
    while (decoder.next(by_blocks)) {
    }
  } catch (const mapc::Bzip2BlockError&) {
    blocks_ok = false;
  }
  if (whole_ok && blocks_ok && whole != by_blocks) __builtin_trap();
  return 0;
}
