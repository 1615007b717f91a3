/*
 * Computes MD5 digests piece by piece and compares them with stored ones. A context carries the
 * running state, the message length in bits and the bytes that do not yet fill a 64-byte block.
 * Init sets it up, Update may then be called with pieces of varying size, and Final pads, writes
 * the digest and wipes the context. The helpers run that sequence on a context of their own, and
 * their check variants return 1 on a match and 0 on a mismatch or bad arguments.
 */
#include "util/md5.h"

#include <cstring>

#include "util/byte_io.h"

// One step of a round: a = b + ((a + f(b, c, d) + x + t) <<< s).
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);   \
  (a) = ((a) << (s)) | ((a) >> (32 - (s))); \
  (a) += (b)
// Picks bit by bit: c where b has a one, d where it has a zero.
#define MD5_F(b, c, d) (((b) & (c)) | (~(b) & (d)))
#define MD5_G(b, c, d) (((d) & (b)) | (~(d) & (c)))
#define MD5_H(b, c, d) ((b) ^ (c) ^ (d))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))

// Must run before the first Update. The four words are the starting values fixed by MD5.
void tmq_util_Md5Init(TmqMd5Context* ctx) {
  ctx->state[0] = 0x67452301u;
  ctx->state[1] = 0xefcdab89u;
  ctx->state[2] = 0x98badcfeu;
  ctx->state[3] = 0x10325476u;
  ctx->count[0] = ctx->count[1] = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

// The 64 steps written out: no branch or table index per step, so a digest
// over a large file costs the arithmetic alone, instrumented builds included.
void tmq_util_Md5Transform(uint32_t state[4], const uint8_t block[64]) {
  // The block is read as sixteen little-endian words. Copying them out lets block sit at any
  // alignment, which Update relies on when it passes pointers into the caller's data.
  uint32_t x[16];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(x, block, sizeof x);  // the words are little-endian, as the host's
#else
  for (int i = 0; i < 16; ++i) x[i] = rd_u32(block + i * 4);
#endif
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // Round 1 takes the words in order. The registers change roles from step to step instead of
  // their values being moved, so after four steps they are back in their first places.
  MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
  MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
  MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
  MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
  MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

  // Rounds 2 to 4 take the words in other orders: (5i + 1), (3i + 5) and 7i mod 16 at step i, so
  // this one begins with 1, 6, 11, 0.
  MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
  MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
  MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
  MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
  MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

  MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
  MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
  MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
  MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
  MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

  MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
  MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
  MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
  MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

// Null data is accepted with length 0. With 10 bytes waiting and 130 new ones, 54 complete the
// buffer, the next 64 are hashed straight from the input and the last 12 are kept for the next
// call.
void tmq_util_Md5Update(TmqMd5Context* ctx, const void* data, uint32_t length) {
  if (!ctx || (!data && length)) return;
  const auto* in = static_cast<const uint8_t*>(data);
  uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  const uint32_t bits = length << 3;
  ctx->count[0] += bits;
  // An unsigned sum smaller than what was added has wrapped, so the high word takes a carry. The
  // top three bits lost by length << 3 are added to it next.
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
  // The length is saved first, because the padding below goes through Update and raises count.
  uint8_t bits[8];
  for (int i = 0; i < 4; ++i) {
    bits[i] = uint8_t(ctx->count[0] >> (8 * i));
    bits[i + 4] = uint8_t(ctx->count[1] >> (8 * i));
  }
  static const uint8_t kPad[64] = {0x80};
  const uint32_t index = (ctx->count[0] >> 3) & 0x3F;
  // Padding ends at 56 mod 64, leaving 8 bytes for the length, and is at least one byte long to
  // hold the 0x80 mark. With 55 bytes waiting it is 1; with 56 it is 64, the whole of kPad.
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

// stored must point to 16 raw digest bytes, not to hex text.
int32_t tmq_util_Md5Check(const void* data, int32_t length, const uint8_t* stored) {
  uint8_t d[16];
  if (!stored || !tmq_util_Md5(data, length, d)) return 0;
  for (int i = 0; i < 16; ++i)
    if (d[i] != stored[i]) return 0;
  return 1;
}

// Gives the digest of the buffers joined end to end, without joining them; where the message is
// split does not matter. A null buffer is accepted with length 0, and a count of 0 gives the
// digest of an empty message.
uint8_t* tmq_util_Md5Parts(const void* const* buffers, const int32_t* lengths, int32_t count, uint8_t* out) {
  if (!buffers || !lengths || count < 0 || !out) return nullptr;
  TmqMd5Context ctx;
  tmq_util_Md5Init(&ctx);
  for (int32_t i = 0; i < count; ++i) {
    // The digest is written after the loop, so a bad part leaves out untouched.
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
