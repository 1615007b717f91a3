#include "util/inflate.h"

#include <zlib.h>

namespace {

// One inflate state per thread, reset for each stream: readers unpack a part
// per block or unit they read, and uncompress sets a state up and takes it
// down each time (two allocations, one of them the 32 KB window an unpacking
// in one call never uses).
struct KeptInflate {
  z_stream z{};
  bool ready = false;
  ~KeptInflate() {
    if (ready) inflateEnd(&z);
  }
  bool reset() {
    if (ready) return inflateReset(&z) == Z_OK;
    z = z_stream{};
    ready = inflateInit(&z) == Z_OK;
    return ready;
  }
};

}  // namespace

int tmq_util_InflateWhole(uint8_t* dest, int32_t* size, const uint8_t* src, int32_t stored) {
  const int32_t room = *size;
  *size = 0;
  if (dest == nullptr || src == nullptr || room < 0 || stored < 0) return Z_STREAM_ERROR;
  thread_local KeptInflate kept;
  if (!kept.reset()) return Z_MEM_ERROR;
  z_stream& z = kept.z;
  // No room: only an empty stream fits, which uncompress tells with a byte of
  // its own.
  uint8_t spare = 0;
  z.next_in = const_cast<Bytef*>(src);
  z.avail_in = static_cast<uInt>(stored);
  z.next_out = room > 0 ? dest : &spare;
  z.avail_out = room > 0 ? static_cast<uInt>(room) : 1;
  const int rc = inflate(&z, Z_FINISH);
  if (room == 0) return rc == Z_STREAM_END && z.total_out == 0 ? Z_OK : Z_DATA_ERROR;
  *size = static_cast<int32_t>(z.total_out);
  if (rc == Z_STREAM_END) return Z_OK;
  // As uncompress: a stream that wants a dictionary, or whose input ran out
  // with room left, is damaged; out of room is a short buffer.
  if (rc == Z_NEED_DICT || (rc == Z_BUF_ERROR && z.avail_out > 0)) return Z_DATA_ERROR;
  return rc == Z_OK ? Z_BUF_ERROR : rc;
}
