// A zlib stream of a picture's pixels, packed by runs. A junction picture is
// a few colours in long runs, its rows mostly like the row above: each byte
// repeats the one a pixel back or a row up. This packer looks only there
// (no hashing of every byte, as a general deflate level does) and codes what
// it finds with Huffman codes of the picture's own, in one block. Any inflater
// reads the stream; it is several times faster than libdeflate's level 1 on
// such pictures and comes out smaller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapc {

// The zlib stream of `size` bytes of pixels of `pixel_bytes` each, rows of
// `row_bytes` (both at most 32768; 0 leaves that distance out).
std::vector<uint8_t> pack_picture(const uint8_t* data, std::size_t size, std::size_t pixel_bytes,
                                  std::size_t row_bytes);

}  // namespace mapc
