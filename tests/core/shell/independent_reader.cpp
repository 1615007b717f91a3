/*
 * Unpacks binary containers held whole in memory, taking little-endian fields at fixed offsets and
 * checking lengths before bytes are used. Enciphered content goes through Decipher, which runs
 * DesBlock on eight bytes at a time; where a digest is stored with it, Md5 runs first, over the
 * bytes as stored. The picture formats are not enciphered, and their ranges are cut out through
 * Slice. A reader returns false at the first check that fails, with a reason in error where it
 * takes one, and its output may be partly filled by then.
 */
#include "independent_reader.h"

#include <cmath>
#include <cstring>

namespace indep {
namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 gives
// 513. The top byte is widened to unsigned first because shifting a value of 128 or more by 24
// would not fit a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
// The count must stay within 1 to 31, since a shift by 32 is undefined; Md5 passes 4 to 23.
uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// The first 28 entries fill the key half c, the rest d. No multiple of 8 occurs, so one bit of
// each key byte has no effect: the highest in the own order, the lowest in the textbook order.
const int kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                      35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                      46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries are at most 28 and draw on c; the last 24 are above 28 and draw on d.
const int kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                      26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                      51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left rotations per round. They add up to 28, a full turn of each key half.
const int kRot[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const int kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22,
                     14, 6,  64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                     27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Widens 32 bits to eight groups of six. Each group shares its outer bits with its neighbours,
// wrapping round at 32 and 1.
const int kEx[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                     12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                     22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const int kPerm[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Each box is four rows of 16 laid end to end, so the index is row * 16 + column.
const uint8_t kSbox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bits as a 64-entry vector, numbered 1..64 as FIPS 46-3 does.
using Bits = std::array<int, 65>;

// Entry 0 stays unused so that the tables' numbers from 1 index directly. A first byte of 0x01
// sets v[1] in the own order and v[8] in the textbook order.
Bits ToBits(const uint8_t b[8], bool own) {
  Bits v{};
  for (int k = 1; k <= 64; ++k) {
    const int byte = (k - 1) / 8, bit = (k - 1) % 8;
    v[k] = (b[byte] >> (own ? bit : 7 - bit)) & 1;
  }
  return v;
}

}  // namespace

std::array<uint8_t, 16> Md5(const uint8_t* data, size_t size) {
  static uint32_t k[64];
  static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                            14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  // The round constants are the whole part of |sin(i + 1)| * 2^32, with i + 1 in radians; the
  // first is 0xd76aa478.
  for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
  std::vector<uint8_t> m(data, data + size);
  // One 0x80 byte, zeros up to 56 modulo 64 and eight length bytes always end on a block boundary.
  // A 55-byte message still fits one block, while 56 bytes need a second.
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  const uint64_t bits = uint64_t(size) * 8;
  // The length is in bits and goes in lowest byte first.
  for (int i = 0; i < 8; ++i) m.push_back(uint8_t(bits >> (8 * i)));
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = Le32(&m[off + 4 * i]);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // Each group of 16 steps has its own mixing function and its own order of visiting the 16
      // words. Step 17, for example, takes word (5 * 17 + 1) % 16 = 6.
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
      // The old d is kept because it becomes the new a. f and the sum still need the old b, so b
      // is replaced only after c has taken it.
      const uint32_t t = d;
      d = c;
      c = b;
      b = b + Rotl(a + f + k[i] + w[g], r[i]);
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  std::array<uint8_t, 16> out;
  for (int i = 0; i < 16; ++i) out[i] = uint8_t(h[i / 4] >> (8 * (i % 4)));
  return out;
}

// Deciphering runs the same rounds with the subkeys in reverse. The input is fully read before out
// is written, so both may be the same buffer.
void DesBlock(const uint8_t in[8], const uint8_t key[8], bool decipher, bool own, uint8_t out[8]) {
  Bits kb = ToBits(key, own);
  int c[29], d[29];
  for (int i = 1; i <= 28; ++i) {
    c[i] = kb[kPc1[i - 1]];
    d[i] = kb[kPc1[i + 27]];
  }
  int sub[16][49];
  // All 16 subkeys are made up front so that the rounds can take them from either end. The
  // rotations carry over from round to round.
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kRot[round]; ++s) {
      const int c1 = c[1], d1 = d[1];
      for (int i = 1; i < 28; ++i) {
        c[i] = c[i + 1];
        d[i] = d[i + 1];
      }
      c[28] = c1;
      d[28] = d1;
    }
    for (int i = 1; i <= 48; ++i) {
      const int p = kPc2[i - 1];
      // Positions above 28 count on into d, so 41 means d[13].
      sub[round][i] = p <= 28 ? c[p] : d[p - 28];
    }
  }
  Bits b = ToBits(in, own);
  int l[33], r[33];
  for (int i = 1; i <= 32; ++i) {
    l[i] = b[kIp[i - 1]];
    r[i] = b[kIp[i + 31]];
  }
  for (int round = 0; round < 16; ++round) {
    // This choice alone separates the two directions.
    const int* ks = sub[decipher ? 15 - round : round];
    int x[49], s[33], f[33];
    for (int i = 1; i <= 48; ++i) x[i] = r[kEx[i - 1]] ^ ks[i];
    for (int box = 0; box < 8; ++box) {
      const int* g = x + 1 + 6 * box;
      // The outer two of the six bits give the row, the inner four the column. Bits 101101 give
      // row 3 and column 6, index 54, which is 1 in the first box.
      const int v = kSbox[box][(g[0] * 2 + g[5]) * 16 + g[1] * 8 + g[2] * 4 + g[3] * 2 + g[4]];
      // The own order also reverses the box's four output bits: a value of 1 sets the first of
      // them, where the textbook order sets the fourth.
      for (int j = 0; j < 4; ++j) s[1 + 4 * box + j] = own ? (v >> j) & 1 : (v >> (3 - j)) & 1;
    }
    for (int i = 1; i <= 32; ++i) f[i] = s[kPerm[i - 1]];
    // The new right half is the old left half XOR f, and the old right half moves left unchanged.
    for (int i = 1; i <= 32; ++i) {
      const int t = r[i];
      r[i] = l[i] ^ f[i];
      l[i] = t;
    }
  }
  // Output R16 L16 through the inverse of the initial permutation.
  int pre[65];
  // Putting r first undoes the swap of the last round; without that, running the subkeys backwards
  // would not restore the input.
  for (int i = 1; i <= 32; ++i) {
    pre[i] = r[i];
    pre[32 + i] = l[i];
  }
  int fin[65];
  // Storing at the table's position instead of reading from it inverts the permutation: bit 1 goes
  // back to place 58.
  for (int i = 1; i <= 64; ++i) fin[kIp[i - 1]] = pre[i];
  // The bits are ORed in below, so the output must start at zero.
  std::memset(out, 0, 8);
  for (int k = 1; k <= 64; ++k) {
    const int byte = (k - 1) / 8, bit = (k - 1) % 8;
    out[byte] = uint8_t(out[byte] | fin[k] << (own ? bit : 7 - bit));
  }
}

// Blocks are independent, with no chaining between them. A tail shorter than eight bytes is
// dropped: 20 bytes in give 16 out.
std::vector<uint8_t> Decipher(const uint8_t* data, size_t size, const uint8_t key[8]) {
  std::vector<uint8_t> out(size / 8 * 8);
  for (size_t i = 0; i + 8 <= size; i += 8) DesBlock(data + i, key, true, true, out.data() + i);
  return out;
}

bool ReadConfig(const std::vector<uint8_t>& f, const uint8_t key[8], std::vector<uint8_t>* record,
                std::string* error) {
  // The assignment binds tighter than the comma, so this stores the text and returns false. The
  // size check must come before the header fields are read.
  if (f.size() < 80) return *error = "short header", false;
  const int32_t version = int32_t(Le32(&f[48])), reclen = int32_t(Le32(&f[68])), len = int32_t(Le32(&f[72]));
  if (version <= 201110) return *error = "old version", false;
  if (int32_t(Le32(&f[76])) > 250) return *error = "limit", false;
  // Requires whole cipher blocks, so that Decipher drops nothing and the record length checked
  // next stays within the plain bytes.
  if (len <= 0 || len % 8 || size_t(80) + size_t(len) > f.size()) return *error = "payload length", false;
  if (reclen < 0 || reclen > 1648 || reclen > len) return *error = "record length", false;
  // The digest covers the payload as stored, still enciphered, so it is checked before
  // deciphering.
  auto digest = Md5(&f[80], size_t(len));
  if (std::memcmp(digest.data(), &f[52], 16) != 0) return *error = "digest", false;
  std::vector<uint8_t> plain = Decipher(&f[80], size_t(len), key);
  // The payload may be longer than the record; the surplus is cut off. The record is untouched if
  // any check fails.
  record->assign(plain.begin(), plain.begin() + reclen);
  return true;
}

bool ReadStartup(const std::vector<uint8_t>& f, int set, const uint8_t key[8], StartupFile* out, std::string* error) {
  // The header holds the file's own length, so a cut or extended file is refused at once.
  if (f.size() < 64 || Le32(&f[40]) != f.size()) return *error = "size", false;
  out->tables = int32_t(Le32(&f[60]));
  if (set < 0 || set >= out->tables || size_t(64 + 12 * set + 12) > f.size()) return *error = "set", false;
  // Set entries are 12 bytes from 64, with the table offset in their third word: set 2 has it at
  // 64 + 24 + 8 = 96.
  const uint32_t tableOffset = Le32(&f[64 + 12 * set + 8]);
  if (size_t(tableOffset) + 384 > f.size()) return *error = "table", false;
  // 384 bytes are 12 descriptors of eight 4-byte words.
  std::vector<uint8_t> table = Decipher(&f[tableOffset], 384, key);
  for (int i = 0; i < 12; ++i)
    for (int w = 0; w < 8; ++w) out->descriptors[i][w] = int32_t(Le32(&table[size_t(32 * i + 4 * w)]));
  const uint32_t count = Le32(&f[52]), textOffset = Le32(&f[56]);
  // At most four records fit the texts array. A 16-byte digest precedes them, and array rows past
  // count are left as they were.
  if (count > 4 || size_t(textOffset) + 16 + count * 112 > f.size()) return *error = "texts", false;
  auto digest = Md5(&f[textOffset + 16], count * 112);
  if (std::memcmp(digest.data(), &f[textOffset], 16) != 0) return *error = "text digest", false;
  std::vector<uint8_t> texts = Decipher(&f[textOffset + 16], count * 112, key);
  for (uint32_t r = 0; r < count; ++r)
    for (int t = 0; t < 2; ++t) {
      std::u16string s;
      // A 112-byte record holds a field of 24 UTF-16 units (48 bytes) and one of 32 (64 bytes). A
      // text ends at a zero unit or at the field's end, so a full field needs no terminator.
      const size_t base = r * 112 + (t ? 48 : 0);
      for (size_t i = 0; i < (t ? 32u : 24u); ++i) {
        const char16_t ch = char16_t(texts[base + 2 * i] | texts[base + 2 * i + 1] << 8);
        if (!ch) break;
        s.push_back(ch);
      }
      out->texts[r][t] = s;
    }
  return true;
}

bool ReadString(const std::vector<uint8_t>& f, int k, const uint8_t key[8], std::string* gbk) {
  if (f.size() < 32) return false;
  const int32_t count = int32_t(Le32(&f[16]));
  // Testing the end of entry k covers the whole entry: string 3 takes bytes 288 to 415.
  if (k < 1 || k > count || size_t(32) + size_t(k) * 128 > f.size()) return false;
  // The text stops at the first zero byte, or at 128 if there is none.
  std::vector<uint8_t> plain = Decipher(&f[32 + size_t(k - 1) * 128], 128, key);
  *gbk = std::string(reinterpret_cast<const char*>(plain.data()), strnlen(reinterpret_cast<const char*>(plain.data()), 128));
  return true;
}

namespace {
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool Slice(const std::vector<uint8_t>& f, uint64_t at, uint64_t n, std::vector<uint8_t>* out) {
  // Subtracting after the first test keeps the sum from overflowing. With 100 bytes, 8 from 96
  // fail because only 4 remain; an empty range at the very end passes.
  if (at > f.size() || n > f.size() - at) return false;
  out->assign(f.begin() + long(at), f.begin() + long(at + n));
  return true;
}
}  // namespace

// Package: digest at 0, index offset at 60, count at 64, extra digest length
// at 68; 24-byte index records (id, picture record offset, the record).
bool ReadPackage(const std::vector<uint8_t>& f, std::vector<StoredPicture>* out, std::string* error) {
  out->clear();
  if (f.size() < 80) return (*error = "short header", false);
  const uint32_t index = Le32(&f[60]), count = Le32(&f[64]), extra = Le32(&f[68]);
  std::vector<uint8_t> range;
  // The digested length counts 16 bytes per record, while the loop below steps by 24. The 64-bit
  // arithmetic keeps large counts from wrapping.
  if (!Slice(f, index, uint64_t(extra) + 16ull * count, &range)) return (*error = "digest range outside", false);
  const auto digest = Md5(range.data(), range.size());
  if (std::memcmp(digest.data(), f.data(), 16) != 0) return (*error = "index digest differs", false);
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> rec, pic;
    if (!Slice(f, index + 24ull * i, 24, &rec)) return (*error = "index outside", false);
    // The picture record holds width, height, data offset and data size, then at byte 12 a mark
    // that must be zero.
    if (!Slice(f, Le32(&rec[4]), 16, &pic)) return (*error = "picture record outside", false);
    StoredPicture p;
    p.key = Le32(&rec[0]);
    p.width = int16_t(Le16(&pic[0]));
    p.height = int16_t(Le16(&pic[2]));
    if (pic[12] != 0) return (*error = "compressed picture", false);
    if (!Slice(f, Le32(&pic[4]), Le32(&pic[8]), &p.bytes)) return (*error = "picture data outside", false);
    // Keys must rise strictly, compared as unsigned, so duplicates are refused too.
    if (!out->empty() && out->back().key >= p.key) return (*error = "index not sorted", false);
    out->push_back(std::move(p));
  }
  return true;
}

// Coded file: format mark at 44, descriptors of 12 bytes from 60 (count at
// +4, entries at +8); 16-byte entries (code, width, height, size, offset).
bool ReadCodedTable(const std::vector<uint8_t>& f, int descriptor, std::vector<StoredPicture>* out,
                    std::string* error) {
  out->clear();
  if (f.size() < 312) return (*error = "short header", false);
  if (Le32(&f[44]) != 0x0BFE3CFBu) return (*error = "not format 3", false);
  // The descriptor must be 1 to 13: the first lies at 60 and the last at 204, within the 312 bytes
  // checked above.
  const size_t d = 60 + 12 * size_t(descriptor - 1);
  const uint32_t count = Le32(&f[d + 4]), at = Le32(&f[d + 8]);
  for (uint32_t i = 0; i < count; ++i) {
    std::vector<uint8_t> e;
    if (!Slice(f, at + 16ull * i, 16, &e)) return (*error = "entry outside", false);
    StoredPicture p;
    p.key = Le32(&e[0]);
    p.width = int16_t(Le16(&e[4]));
    p.height = int16_t(Le16(&e[6]));
    // Here the size comes before the offset, the reverse of a package's picture record.
    if (!Slice(f, Le32(&e[12]), Le32(&e[8]), &p.bytes)) return (*error = "data outside", false);
    // Codes are compared as signed, unlike package ids: 0xFFFFFFFF counts as -1 and sorts before
    // 0.
    if (!out->empty() && int32_t(out->back().key) >= int32_t(p.key)) return (*error = "table not sorted", false);
    out->push_back(std::move(p));
  }
  return true;
}

}  // namespace indep
