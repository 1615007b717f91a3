// Digests of file ranges and record identifiers over the shared utilities'
// MD5.
#include "core/digest.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "core/core_block.h"
#include "util/byte_io.h"

// Computes MD5 digests over byte ranges of an open file, and 32-bit record ids by chaining zlib
// CRC-32 steps. The range check recomputes a digest and compares its 16 bytes with a stored one.
// Both id makers start from the CRC of the unit identifier, then mix in the tick count and the
// caller's data, so equal data at different ticks enters with different input.
uint8_t* tmq_util_Md5FileRange(void* file, int32_t offset, int32_t length, uint8_t* out) {
  if (!file || !out || offset < 0 || length < 0) return nullptr;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  tmq_port_FileSeek(file, offset, SEEK_SET);
  uint8_t chunk[1024];
  int32_t left = length;
  while (left > 0) {
    // A length of 2500 is hashed as 1024, 1024 and 452 bytes; a length of 0 skips the loop and
    // gives the MD5 of empty input.
    int32_t n = left < 1024 ? left : 1024;
    // A short read (range past the end of the file) leaves zeros in the chunk,
    // never stale bytes from an earlier chunk.
    std::memset(chunk, 0, static_cast<size_t>(n));
    tmq_port_FileRead(chunk, static_cast<size_t>(n), 1, file);
    tmq_util_Md5Update(&ctx, chunk, static_cast<uint32_t>(n));
    left -= n;
  }
  tmq_util_Md5Final(out, &ctx);
  return out;
}

int32_t tmq_util_Md5FileRangeCheck(void* file, int32_t offset, int32_t length, const uint8_t* stored) {
  uint8_t d[16];
  // A result of 0 covers refused arguments as well as a mismatch.
  if (!stored || !tmq_util_Md5FileRange(file, offset, length, d)) return 0;
  for (int i = 0; i < 16; ++i)
    if (d[i] != stored[i]) return 0;
  return 1;
}

// ---- record identifiers ----

const char* tmq_hc_GetDeviceIdText() {
  TmqCore* core = tmq_hc_GetCore();
  if (!core || !core->state || !core->state->unitIdText) return "";
  return core->state->unitIdText;
}

namespace {

uint32_t unit_crc() {
  // The identifier text in a zero-filled 32-byte field (at most 31 characters).
  uint8_t field[32] = {};
  const char* text = tmq_hc_GetDeviceIdText();
  std::strncpy(reinterpret_cast<char*>(field), text, 31);
  // All 32 bytes are hashed, padding included, so changing the field size would change the seed of
  // both id makers.
  return static_cast<uint32_t>(crc32(0, field, 32));
}

uint32_t tick() {
  TmqCore* core = tmq_hc_GetCore();
  return core && core->portApi.tickCount ? core->portApi.tickCount() : 0;
}

}  // namespace

// The stamp is only handed back; it does not enter the id.
uint32_t tmq_hc_MakeRecordId(char* stampOut, const void* data, uint32_t length) {
  uint32_t ticks = tick();
  uint32_t c = unit_crc();
  if (stampOut) {
    TmqSystemTime t{};
    TmqCore* core = tmq_hc_GetCore();
    if (core && core->portApi.localTime) core->portApi.localTime(&t);
    // The remainders cap the field widths: 4 + 5 * 2 = 14 digits, plus the terminator, fill the 15
    // bytes exactly.
    std::snprintf(stampOut, 15, "%04u%02u%02u%02u%02u%02u", t.year % 10000u, t.month % 100u, t.day % 100u,
                  t.hour % 100u, t.minute % 100u, t.second % 100u);
  }
  uint8_t le[4];
  wr_u32(le, ticks);
  c = static_cast<uint32_t>(crc32(c, le, 4));
  // zlib's crc32 answers its initial value for a null buffer, so without the null test the running
  // CRC would be lost.
  if (data && length) c = static_cast<uint32_t>(crc32(c, static_cast<const Bytef*>(data), length));
  return c;
}

uint32_t tmq_hc_MakeRecordId2(const char* name, const void* data, uint32_t length) {
  uint32_t c = unit_crc();
  if (name && name[0])
    c = static_cast<uint32_t>(crc32(c, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
  char text[32] = {};
  // Here the tick enters as decimal text without its terminator: 1500 adds four characters, not
  // the four-byte word tmq_hc_MakeRecordId hashes.
  std::snprintf(text, sizeof text, "%u", tick());
  c = static_cast<uint32_t>(crc32(c, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
  if (data && length) c = static_cast<uint32_t>(crc32(c, static_cast<const Bytef*>(data), length));
  return c;
}
