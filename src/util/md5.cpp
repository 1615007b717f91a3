#include "util/md5.h"

#include <cstring>

#include "util/byte_io.h"

namespace {

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                        14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        4,  11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t Rotl(uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

}  // namespace

void tmq_util_Md5Init(TmqMd5Context* ctx) {
  ctx->state[0] = 0x67452301u;
  ctx->state[1] = 0xefcdab89u;
  ctx->state[2] = 0x98badcfeu;
  ctx->state[3] = 0x10325476u;
  ctx->count[0] = ctx->count[1] = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void tmq_util_Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = rd_u32(block + i * 4);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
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
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kT[i] + x[g], kS[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void tmq_util_Md5Update(TmqMd5Context* ctx, const void* data, uint32_t length) {
  if (!ctx || (!data && length)) return;
  const auto* in = static_cast<const uint8_t*>(data);
  uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  const uint32_t bits = length << 3;
  ctx->count[0] += bits;
  if (ctx->count[0] < bits) ctx->count[1]++;
  ctx->count[1] += length >> 29;
  uint32_t i = 0;
  const uint32_t part = 64 - index;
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
    bits[i] = uint8_t(ctx->count[0] >> (8 * i));
    bits[i + 4] = uint8_t(ctx->count[1] >> (8 * i));
  }
  static const uint8_t kPad[64] = {0x80};
  const uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  const uint32_t pad = index < 56 ? 56 - index : 120 - index;
  tmq_util_Md5Update(ctx, kPad, pad);
  tmq_util_Md5Update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(ctx->state[i] >> (8 * j));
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
  for (int i = 0; i < 16; ++i)
    if (d[i] != stored[i]) return 0;
  return 1;
}

uint8_t* tmq_util_Md5Parts(const void* const* buffers, const int32_t* lengths, int32_t count, uint8_t* out) {
  if (!buffers || !lengths || count < 0 || !out) return nullptr;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  for (int32_t i = 0; i < count; ++i) {
    if (lengths[i] < 0 || (!buffers[i] && lengths[i] > 0)) return nullptr;
    tmq_util_Md5Update(&ctx, buffers[i], static_cast<uint32_t>(lengths[i]));
  }
  tmq_util_Md5Final(out, &ctx);
  return out;
}

int32_t tmq_util_Md5PartsCheck(const void* const* buffers, const int32_t* lengths, int32_t count,
                               const uint8_t* stored) {
  uint8_t d[16];
  if (!stored || !tmq_util_Md5Parts(buffers, lengths, count, d)) return 0;
  for (int i = 0; i < 16; ++i)
    if (d[i] != stored[i]) return 0;
  return 1;
}
