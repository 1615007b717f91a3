// Unpacking of whole zlib streams into a caller's buffer, as zlib's
// uncompress answers, without setting up an inflate state per stream.
#pragma once

#include <cstdint>

// Unpacks the zlib stream of `stored` bytes at `src` into `dest`, which has
// room for *size bytes; *size is then the bytes written. The stream may lie
// at the tail of `dest` itself as long as the unpacked bytes end before it.
// Answers as uncompress does: Z_OK when the stream ends inside the room,
// Z_BUF_ERROR when the room runs out first, Z_DATA_ERROR for a damaged or cut
// stream, Z_MEM_ERROR when no state could be set up.
int tmq_util_InflateWhole(uint8_t* dest, int32_t* size, const uint8_t* src, int32_t stored);
