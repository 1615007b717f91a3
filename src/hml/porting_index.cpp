// Companion index of a zip archive: a 12-byte header and a copy of the
// archive's tail from its central directory to its end.
#include <cstdio>
#include <cstring>

#include "hml/hml_sysfile.h"
#include "hml/hml_zip.h"
#include "hml/porting.h"
#include "platform/file.h"
#include "util/byte_io.h"

using namespace hml_zip;

namespace {

// Finds the archive's end record in its last bytes, follows it to the central directory, then
// streams everything from there into the companion behind a header with both file sizes. The
// archive is checked before the output is opened, so a bad archive leaves an existing companion
// untouched. Both buffers are static, so calls must not overlap.
uint8_t g_tail[8192];
uint8_t g_copy[8096];

}  // namespace

int32_t tmq_port_BuildArchiveIndex(const char* archive, const char* companion) {
  if (archive == nullptr || companion == nullptr) return -1;
  FILE* in = tmq_hml_SysOpen(archive, "rb");
  if (in == nullptr) return -1;
  const int64_t size = tmq_hml_SysSize(in);
  if (size <= 0) {
    std::fclose(in);
    return size == 0 ? -2 : -4;
  }
  if (size > 0xFFFFFFFFll) {  // the header holds 32-bit sizes
    std::fclose(in);
    return -4;
  }
  const uint32_t window = size < int64_t(sizeof g_tail) ? uint32_t(size) : uint32_t(sizeof g_tail);
  if (fseeko(in, off_t(size - window), SEEK_SET) != 0 || std::fread(g_tail, 1, window, in) != window) {
    std::fclose(in);
    return -4;
  }
  int64_t at = -1;
  // Scans backwards so the last signature wins. An end record further back than the 8192-byte
  // window, or a file shorter than kEndSize, ends in -5.
  for (int64_t i = int64_t(window) - kEndSize; i >= 0; --i)
    if (std::memcmp(g_tail + i, kEndSignature, 4) == 0) {
      at = i;
      break;
    }
  if (at < 0) {
    std::fclose(in);
    return -5;
  }
  const uint32_t dir = ByteSpan(g_tail, window).sub(at, kEndSize).u32(kEndDirectoryOffset);
  uint8_t sig[4];
  if (dir >= uint64_t(size) || fseeko(in, off_t(dir), SEEK_SET) != 0 || std::fread(sig, 1, 4, in) != 4) {
    std::fclose(in);
    return -6;
  }
  if (std::memcmp(sig, kCentralSignature, 4) != 0) {
    std::fclose(in);
    return -7;
  }
  // Written beside the target and renamed over it once complete.
  plat::SafeFile out;
  if (!out.open(companion)) {
    std::fclose(in);
    return -8;
  }
  const uint32_t companion_size = uint32_t(size) - dir + kCompanionHeaderSize;
  uint8_t hdr[kCompanionHeaderSize] = {'Z', 'I', 'D', 'X'};
  wr_u32(hdr + kCompanionArchiveSize, uint32_t(size));
  wr_u32(hdr + kCompanionSize, companion_size);
  // sig has already been read from the stream, so it is written first and the loop carries on at
  // dir + 4.
  bool ok = std::fwrite(hdr, 1, sizeof hdr, out.stream()) == sizeof hdr && std::fwrite(sig, 1, 4, out.stream()) == 4;
  uint64_t copied = 0;
  while (ok) {
    size_t n = std::fread(g_copy, 1, sizeof g_copy, in);
    if (n == 0) break;
    ok = std::fwrite(g_copy, 1, n, out.stream()) == n;
    copied += n;
  }
  std::fclose(in);
  if (!ok) {
    out.abort();
    return -8;
  }
  // A read error also ends the loop, so the count decides: size 1000 and dir 900 need 4 + 96 = 112
  // - 12 bytes.
  if (4 + copied != uint64_t(companion_size) - kCompanionHeaderSize) {
    out.abort();
    return -10;
  }
  if (!out.commit()) return -8;
  return 0;
}
