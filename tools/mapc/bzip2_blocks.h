// A bzip2 file decoded block by block on several threads. bzip2 compresses
// blocks of up to 900 kB each on their own: every block starts with a 48-bit
// magic number at any bit position and carries its own CRC, and the stream
// ends with another magic number and a CRC over the block CRCs. Each block
// found is rebuilt as a stream of one block for libbz2, so the blocks decode
// at the same time and come out in order.
//
// The magic numbers can also occur by chance inside compressed data; a block
// split at such a place does not decode (or fails its CRC), which the decoder
// reports, and the caller then decodes the file in order instead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "util/byte_io.h"

namespace mapc {

// Where the blocks of a single-stream bzip2 file lie, in bits from its start.
struct Bzip2Layout {
  uint8_t level = 0;             // the block size in 100 kB, '1'..'9' as in the header
  std::vector<uint64_t> blocks;  // where each block's magic number starts
  uint64_t end = 0;              // where the end-of-stream magic number starts
};

// Finds the blocks of `data`. False when it is not one whole bzip2 stream with
// at least one block as far as its magic numbers show (a stream cut short,
// several streams one after another, a combined CRC that does not match the
// block CRCs): such files are left to the decoder that reads in order.
bool find_bzip2_blocks(ByteSpan data, Bzip2Layout& layout);

// Block `block` of `data` rebuilt as a bzip2 stream of its own.
std::vector<uint8_t> bzip2_block_stream(ByteSpan data, const Bzip2Layout& layout, std::size_t block);

// Decompresses one whole bzip2 stream into `out`; false when it is damaged,
// cut short or would give more than `max_out` bytes.
bool bzip2_decompress_stream(ByteSpan stream, std::vector<uint8_t>& out, std::size_t max_out);

// A block that did not decode.
struct Bzip2BlockError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decodes the blocks of `data` on up to `threads` threads (0: the core count,
// at most 8), one block ahead of the reader beyond those. `data` must
// outlive it.
class Bzip2BlockDecoder {
 public:
  Bzip2BlockDecoder(ByteSpan data, Bzip2Layout layout, unsigned threads = 0);
  ~Bzip2BlockDecoder();
  Bzip2BlockDecoder(const Bzip2BlockDecoder&) = delete;
  Bzip2BlockDecoder& operator=(const Bzip2BlockDecoder&) = delete;

  // Appends the next block's bytes to `out`; false after the last block.
  // Throws Bzip2BlockError when that block does not decode.
  bool next(std::vector<uint8_t>& out);

 private:
  struct Slot {
    std::vector<uint8_t> bytes;
    bool done = false, ok = false;
  };
  void decode(std::size_t block);

  ByteSpan data_;
  Bzip2Layout layout_;
  std::size_t window_;  // blocks decoded ahead of the reader at most
  std::vector<Slot> slots_;
  std::vector<std::vector<uint8_t>> spare_;  // buffers of blocks the reader has taken
  std::size_t taken_ = 0;  // blocks handed to the reader
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread runner_;
};

}  // namespace mapc
