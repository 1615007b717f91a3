// MD5 message digest (RFC 1321).
#include <cstring>

#include "hml/picture.h"

namespace {

// Step i of transform adds kK[i], so the order of the entries is part of the digest.
constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr uint32_t kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n has to stay between 1 and 31, because n = 0 would shift right by 32, which is undefined for a
// 32-bit value. The amounts in kS run from 4 to 23.
inline uint32_t rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void transform(uint32_t st[4], const uint8_t* p) {
  uint32_t m[16];
  // Joining the bytes lowest first makes the words independent of the host's byte order and lets p
  // have any alignment.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 | uint32_t(p[i * 4 + 3]) << 24;
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  // Each group of 16 steps visits the message words in another order through g: step 17 takes (5 *
  // 17 + 1) & 15 = 6.
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16) { f = (b & c) | (~b & d); g = i; }
    else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) & 15; }
    else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) & 15; }
    else { f = c ^ (b | ~d); g = (7 * i) & 15; }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + kK[i] + m[g], kS[i]);
    a = t;
  }
  st[0] += a; st[1] += b; st[2] += c; st[3] += d;
}

}  // namespace

void tmq_md5_Init(TmqMd5* m) {
  m->state[0] = 0x67452301; m->state[1] = 0xefcdab89; m->state[2] = 0x98badcfe; m->state[3] = 0x10325476;
  m->bytes = 0;
}

void tmq_md5_Update(TmqMd5* m, const void* data, uint32_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t have = uint32_t(m->bytes & 63);
  m->bytes += length;
  // A partly filled block is completed first. With 60 bytes held and 10 arriving, 4 complete the
  // block and the other 6 start the next one.
  if (have) {
    uint32_t take = 64 - have < length ? 64 - have : length;
    std::memcpy(m->block + have, p, take);
    p += take; length -= take; have += take;
    if (have < 64) return;
    transform(m->state, m->block);
  }
  for (; length >= 64; p += 64, length -= 64) transform(m->state, p);
  if (length) std::memcpy(m->block, p, length);
}

void tmq_md5_Final(TmqMd5* m, uint8_t digest[16]) {
  // Taken before padding, because the Update calls below also advance m->bytes.
  uint64_t bits = m->bytes * 8;
  uint8_t pad[72] = {0x80};
  uint32_t have = uint32_t(m->bytes & 63);
  // Padding ends at 56 bytes modulo 64, leaving room for the 8 length bytes: 55 held bytes need 1,
  // 56 need 64.
  uint32_t padlen = have < 56 ? 56 - have : 120 - have;
  tmq_md5_Update(m, pad, padlen);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (8 * i));
  // These 8 bytes fill the last block exactly, so Update transforms it and the state is final.
  tmq_md5_Update(m, len, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(m->state[i] >> (8 * j));
}
