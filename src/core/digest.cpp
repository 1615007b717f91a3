// Digests of file ranges and record identifiers; the MD5 steps when the shared
// utilities are not part of the build.
#include "core/digest.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "core/core_block.h"

#if !__has_include("util/md5.h") || !defined(NAVI_HAVE_UTIL)
#define TMQ_CORE_OWN_MD5 1
#endif

#ifdef TMQ_CORE_OWN_MD5
namespace {

constexpr uint32_t kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t rotl(uint32_t x, uint32_t c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

void tmq_util_Md5Init(TmqMd5Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->count[0] = ctx->count[1] = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void tmq_util_Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 | uint32_t{block[4 * i + 2]} << 16 |
           uint32_t{block[4 * i + 3]} << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + kK[i] + m[g], kS[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void tmq_util_Md5Update(TmqMd5Context* ctx, const void* data, uint32_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  uint32_t index = (ctx->count[0] >> 3) & 63;
  uint32_t bitsLow = ctx->count[0] + (length << 3);
  if (bitsLow < ctx->count[0]) ++ctx->count[1];
  ctx->count[0] = bitsLow;
  ctx->count[1] += length >> 29;
  uint32_t part = 64 - index;
  uint32_t i = 0;
  if (length >= part) {
    std::memcpy(ctx->buffer + index, in, part);
    tmq_util_Md5Transform(ctx->state, ctx->buffer);
    for (i = part; i + 63 < length; i += 64) tmq_util_Md5Transform(ctx->state, in + i);
    index = 0;
  }
  if (length > i) std::memcpy(ctx->buffer + index, in + i, length - i);
}

void tmq_util_Md5Final(uint8_t digest[16], TmqMd5Context* ctx) {
  uint8_t bits[8];
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<uint8_t>(ctx->count[0] >> (8 * i));
    bits[4 + i] = static_cast<uint8_t>(ctx->count[1] >> (8 * i));
  }
  static const uint8_t kPad[64] = {0x80};
  uint32_t index = (ctx->count[0] >> 3) & 63;
  uint32_t pad = index < 56 ? 56 - index : 120 - index;
  tmq_util_Md5Update(ctx, kPad, pad);
  tmq_util_Md5Update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(ctx->state[i] >> (8 * j));
  std::memset(ctx, 0, sizeof *ctx);
}

uint8_t* tmq_util_Md5(const void* data, int32_t length, uint8_t* out) {
  if (!data || length < 0 || !out) return nullptr;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  tmq_util_Md5Update(&ctx, data, static_cast<uint32_t>(length));
  tmq_util_Md5Final(out, &ctx);
  return out;
}

int32_t tmq_util_Md5Check(const void* data, int32_t length, const uint8_t* stored) {
  uint8_t d[16];
  if (!stored || !tmq_util_Md5(data, length, d)) return 0;
  return std::memcmp(d, stored, 16) == 0 ? 1 : 0;
}

uint8_t* tmq_util_Md5Parts(const void* const* buffers, const int32_t* lengths, int32_t count, uint8_t* out) {
  if (!buffers || !lengths || count < 0 || !out) return nullptr;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  for (int32_t i = 0; i < count; ++i) {
    if (!buffers[i] || lengths[i] < 0) return nullptr;
    tmq_util_Md5Update(&ctx, buffers[i], static_cast<uint32_t>(lengths[i]));
  }
  tmq_util_Md5Final(out, &ctx);
  return out;
}

int32_t tmq_util_Md5PartsCheck(const void* const* buffers, const int32_t* lengths, int32_t count,
                               const uint8_t* stored) {
  uint8_t d[16];
  if (!stored || !tmq_util_Md5Parts(buffers, lengths, count, d)) return 0;
  return std::memcmp(d, stored, 16) == 0 ? 1 : 0;
}
#endif  // TMQ_CORE_OWN_MD5

uint8_t* tmq_util_Md5FileRange(void* file, int32_t offset, int32_t length, uint8_t* out) {
  if (!file || !out || offset < 0 || length < 0) return nullptr;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  tmq_port_FileSeek(file, offset, SEEK_SET);
  uint8_t chunk[1024];
  int32_t left = length;
  while (left > 0) {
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
  return static_cast<uint32_t>(crc32(0, field, 32));
}

uint32_t tick() {
  TmqCore* core = tmq_hc_GetCore();
  return core && core->portApi.tickCount ? core->portApi.tickCount() : 0;
}

}  // namespace

uint32_t tmq_hc_MakeRecordId(char* stampOut, const void* data, uint32_t length) {
  uint32_t ticks = tick();
  uint32_t c = unit_crc();
  if (stampOut) {
    TmqSystemTime t{};
    TmqCore* core = tmq_hc_GetCore();
    if (core && core->portApi.localTime) core->portApi.localTime(&t);
    std::snprintf(stampOut, 15, "%04u%02u%02u%02u%02u%02u", t.year % 10000u, t.month % 100u, t.day % 100u,
                  t.hour % 100u, t.minute % 100u, t.second % 100u);
  }
  uint8_t le[4] = {static_cast<uint8_t>(ticks), static_cast<uint8_t>(ticks >> 8),
                   static_cast<uint8_t>(ticks >> 16), static_cast<uint8_t>(ticks >> 24)};
  c = static_cast<uint32_t>(crc32(c, le, 4));
  if (data && length) c = static_cast<uint32_t>(crc32(c, static_cast<const Bytef*>(data), length));
  return c;
}

uint32_t tmq_hc_MakeRecordId2(const char* name, const void* data, uint32_t length) {
  uint32_t c = unit_crc();
  if (name && name[0])
    c = static_cast<uint32_t>(crc32(c, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
  char text[32] = {};
  std::snprintf(text, sizeof text, "%u", tick());
  c = static_cast<uint32_t>(crc32(c, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
  if (data && length) c = static_cast<uint32_t>(crc32(c, static_cast<const Bytef*>(data), length));
  return c;
}
